// Enhanced metafiles as input: the picture frame, played into the chain at its own size.
#include <fstream>
#include <iterator>
#include <vector>

#include "formats.h"
#include "vekgfx/import/metafile.h"

namespace play {
namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr int32_t kFrameToDocument = 100;       // Hundredths of a millimetre to document units.

class EnhancedMetafile : public Input {
public:
    explicit EnhancedMetafile(HENHMETAFILE metafile) : m_metafile(metafile) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(metafile, &header);
        const tagRECT& frame = header.rclFrame;
        const int32_t width = std::max(1, (frame.right - frame.left) * kFrameToDocument);
        const int32_t height = std::max(1, (frame.bottom - frame.top) * kFrameToDocument);
        m_bounds = {0, height, width, 0};
    }
    ~EnhancedMetafile() override { DeleteEnhMetaFile(m_metafile); }

    tagRECT Bounds() override { return m_bounds; }

    void Play(IUDI* port) override {
        const uint32_t result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, m_metafile, &m_bounds, 0);
        if (result != 0)
            throw Failure("the metafile played only in part (result " + std::to_string(result) + ")");
    }

private:
    HENHMETAFILE m_metafile;
    tagRECT m_bounds{};
};

}  // namespace

std::unique_ptr<Input> OpenEnhancedMetafile(const Options& options) {
    std::ifstream file(options.input, std::ios::binary);
    if (!file)
        return nullptr;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ENHMETAHEADER header{};
    if (bytes.size() < 44 || !vek::metafile::ReadEmfHeader(bytes, header) || header.dSignature != kEmfSignature)
        return nullptr;
    if (options.page != 1)
        throw Failure("a metafile has only one page");
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    if (!metafile)
        throw Failure("the metafile cannot be read");
    return std::make_unique<EnhancedMetafile>(metafile);
}

}  // namespace play
