// RTF documents: the text arrives as text streams, paragraphs and runs, which only a listing shows; a picture of
// them needs a host that lays the text out.
#include <fstream>

#include "formats.h"
#include "vekgfx/rtf.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/text/encoding.h"

namespace play {
namespace {

class RtfDocument final : public Input {
public:
    explicit RtfDocument(std::string path) : m_path(std::move(path)) {}

    /// Letter paper, as the reader assumes for a document that gives no size.
    tagRECT Bounds() override { return {0, 2794000, 2159000, 0}; }

    void Play(IUDI* port) override {
        ArchiveCreator archive(TamUtils::DataEncoding::Utf8Decode(m_path), ArchiveCreator::Preset::ReadFile);
        if (!archive.IsArchiveValid())
            throw Failure("cannot read " + m_path);
        RTF_PLAYPARAMS params;
        params.port = port;
        params.stream = archive.GetStreamObject();
        if (const uint32_t result = RTF2UDI_PlayRTFFromFile(&params); result != kRtfPlayed)
            throw Failure(m_path + " could not be played (result " + std::to_string(result) + ")");
    }

private:
    std::string m_path;
};

}  // namespace

std::unique_ptr<Input> OpenRtf(const Options& options) {
    std::ifstream file(options.input, std::ios::binary);
    char head[5] = {};
    if (!file.read(head, 5) || std::string_view(head, 5) != "{\\rtf")
        return nullptr;
    if (options.page != 1)
        throw Failure("only the first page of a document can be chosen");
    return std::make_unique<RtfDocument>(options.input);
}

}  // namespace play
