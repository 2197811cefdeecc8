// Metafiles as input: the picture frame, or the placeable box or window of a classic one, played into the chain at
// its own size. A classic one that gives no size is measured by playing it once.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "formats.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/port_type.h"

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

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kDocumentPerInch = 254000;
constexpr double kScreenDpi = 96;

class WindowsMetafile : public Input {
public:
    WindowsMetafile(std::u16string path, tagRECT bounds) : m_path(std::move(path)), m_bounds(bounds) {}

    tagRECT Bounds() override { return m_bounds; }

    void Play(IUDI* port) override {
        const uint32_t result = WMF2UDI_PlayWMFFromFileName(port, m_path.c_str(), &m_bounds, 0);
        if (result != 0)
            throw Failure("the metafile played only in part (result " + std::to_string(result) + ")");
    }

private:
    std::u16string m_path;
    tagRECT m_bounds{};
};

/// The page of a classic metafile that gives no size: from its origin to the far corner of what it draws at the
/// screen's 96 dots to the inch, or Letter paper when it draws nothing there.
tagRECT MeasuredPage(const std::u16string& path) {
    // Far more room than any drawing takes; the player sizes its window to the screen's pixels in it.
    constexpr int32_t kRoom = 100 * static_cast<int32_t>(kDocumentPerInch);
    constexpr tagRECT kLetter{0, 2794000, 2159000, 0};
    tagRECT box{};
    const udi::PortPtr measure(UDICreatePort(UDIPORT_BBOX, &box, {}));
    const tagRECT room{0, kRoom, kRoom, 0};
    if (!measure || WMF2UDI_PlayWMFFromFileName(measure.get(), path.c_str(), &room, 0) != 0 || box.left > box.right ||
        box.bottom > box.top || box.right < 1 || box.bottom > kRoom - 1)
        return kLetter;
    return {0, kRoom - box.bottom, box.right, 0};
}

}  // namespace

std::unique_ptr<Input> OpenWindowsMetafile(const Options& options) {
    if (!options.input.ends_with(".wmf"))
        return nullptr;
    std::ifstream file(options.input, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (options.page != 1)
        throw Failure("a metafile has only one page");
    // The size: the placeable box at its resolution, else the first window extent in screen pixels.
    double width = 0, height = 0;
    uint32_t key = 0;
    if (bytes.size() >= sizeof(PLACEABLEHEADER))
        std::memcpy(&key, bytes.data(), sizeof key);
    if (key == kPlaceableKey) {
        PLACEABLEHEADER placeable{};
        std::memcpy(&placeable, bytes.data(), sizeof placeable);
        const double inch = placeable.inch != 0 ? placeable.inch : 1440;
        width = std::abs(placeable.right - placeable.left) * kDocumentPerInch / inch;
        height = std::abs(placeable.bottom - placeable.top) * kDocumentPerInch / inch;
        bytes.erase(bytes.begin(), bytes.begin() + sizeof(PLACEABLEHEADER));
    }
    if (width == 0 || height == 0) {
        vek::metafile::WalkWmf(bytes, [&](const vek::metafile::Record& record) {
            if (record.type != META_SETWINDOWEXT)
                return true;
            width = std::abs(record.Param(1)) * kDocumentPerInch / kScreenDpi;
            height = std::abs(record.Param(0)) * kDocumentPerInch / kScreenDpi;
            return false;
        });
    }
    const std::u16string path(options.input.begin(), options.input.end());
    if (width < 1 || height < 1) {
        const tagRECT drawn = MeasuredPage(path);
        width = drawn.right;
        height = drawn.top;
    }
    return std::make_unique<WindowsMetafile>(path,
                                             tagRECT{0, static_cast<int32_t>(height), static_cast<int32_t>(width), 0});
}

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
