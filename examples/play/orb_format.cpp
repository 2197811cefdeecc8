// Text metafiles: written by the port of type 8, and read back by the player.
#include <string>

#include "formats.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/text/encoding.h"

namespace play {
namespace {

// Reads and writes text metafiles through one stream type. Opening goes by the file's ending alone
// and keeps the stream in the Input, which uses it for bounds and for playback. When the file
// itself yields no bounds, they are measured by playing it into a bounding-box port. Writing
// converts the input's bounds for the header, then plays the input into the port and checks both
// its status and the flush.
std::u16string Wide(const std::string& path) {
    return TamUtils::DataEncoding::Utf8Decode(path);
}

bool EndsWithOrb(const std::string& path) {
    // Without this test the subtraction below would wrap around for a shorter path.
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".orb";
}

class OrbFile final : public Input {
public:
    explicit OrbFile(TamUtils::Stream stream) : m_stream(std::move(stream)) {}

    tagRECT Bounds() override {
        tagRECT box{};
        if (!ORB2UDI_PlayExtentsFromFile(m_stream, &box)) {
            // Without a resolution record the header's rectangle is in thousandths of an inch.
            box = MeasuredBounds();
        }
        return box;
    }

    // A false result covers both damage and an empty drawing, so the message names both.
    void Play(IUDI* port) override {
        if (!ORB2UDI_PlayFromFile(port, m_stream))
            throw Failure("the text metafile is damaged, or draws nothing");
    }

private:
    tagRECT MeasuredBounds() {
        tagRECT box{};
        const udi::PortPtr measure(UDICreatePort(UDIPORT_BBOX, &box, {}));
        if (measure)
            ORB2UDI_PlayFromFile(measure.get(), m_stream);
        // The comparisons are strict, so a drawing of no width or no height, such as a single
        // straight line, still passes.
        if (box.left > box.right || box.bottom > box.top)
            throw Failure("the text metafile draws nothing");
        return box;
    }

    TamUtils::Stream m_stream;
};

}  // namespace

std::unique_ptr<Input> OpenOrb(const Options& options) {
    // Null only for another ending. A file that has the ending but cannot be opened throws, which
    // ends the search through the formats.
    if (!EndsWithOrb(options.input))
        return nullptr;
    TamUtils::Stream stream = TamUtils::FileStream::OpenForRead(Wide(options.input));
    if (!stream)
        throw Failure("cannot open " + options.input);
    return std::make_unique<OrbFile>(std::move(stream));
}

void WriteOrb(Input& input, const Options&, const std::string& path) {
    TamUtils::Stream stream = TamUtils::FileStream::Create(Wide(path));
    if (!stream)
        throw Failure("cannot write " + path);
    ORBWriterSettings settings{.calligraphicOutlines = 1,
                               .coloredImages = 1,
                               .images8 = 1,
                               .images24 = 1,
                               .packedRows = 1,
                               .monoBitmapFills = 1,
                               .fountainFills = 1,
                               .curves = 1,
                               .compoundFills = 1,
                               .nativeShapes = 1,
                               .textRecords = 1,
                               .rotatedText = 1};
    // The header holds the bounds in thousandths of an inch, as the records do.
    const tagRECT box = input.Bounds();
    // Document units are 254000 to the inch, so 254 of them make a thousandth: a Letter width of
    // 2159000 becomes 8500. The division drops any remainder towards zero.
    tagRECT bounds{box.left / 254, box.top / 254, box.right / 254, box.bottom / 254};
    UDI_ORB_PORT_PARAM params;
    // The port is given pointers to these locals, so they must stay in place until playback is
    // over.
    params.settings = &settings;
    params.bounds = &bounds;
    params.stream = stream;
    PlayAndClose(input, OpenPort(UDIPORT_ORB, &params));
    // The status is read only after playback. The flush is tried only when it is 0, so code 0 in
    // the message means that the flush failed.
    if (params.status != 0 || !stream.Flush())
        throw Failure("cannot write " + path + " (code " + std::to_string(params.status) + ")");
}

}  // namespace play
