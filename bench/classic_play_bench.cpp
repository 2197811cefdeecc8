// Playing a classic display list of filled shapes into a port that does nothing, against Skia reading a serialised
// picture of the same shapes and playing it into a canvas that draws nothing.
#include <cstring>

#include "displaylist/play/player.h"
#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkData.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPicture.h"
#include "include/core/SkPictureRecorder.h"
#include "include/core/SkStream.h"
#include "include/utils/SkNullCanvas.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/shapes.h"

namespace {

// The file, the Skia picture and the closing check share this count, so a single shape lost in
// playing fails the benchmark.
constexpr int kShapes = 100'000;
constexpr int32_t kSide = 2540;
// Shapes wrap after 300 columns and stay in the same row: shape 301 has i % 300 = 1 and lies on
// shape 1 at x = 2540. The page is 300 * 2540 = 762000 wide.
constexpr int kPerRow = 300;

/// Little-endian bytes of a 32-bit classic display list.
class FileBytes {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void Text(std::string_view text, size_t width) {
        // The field takes exactly `width` bytes: shorter text is followed by zeros and longer text
        // is cut. Text that fills its field has no terminator, as with the four-letter chunk
        // names.
        const size_t at = bytes.size();
        bytes.resize(at + width, 0);
        std::memcpy(bytes.data() + at, text.data(), std::min(width, text.size()));
    }
    /// Starts a chunk; `End` patches its size and pads it.
    size_t Begin(std::string_view id) {
        // The returned index is where the content starts, so the size lies at start - 4 and the
        // name at start - 8. `End` relies on this distance of four.
        Text(id, 4);
        U32(0);
        return bytes.size();
    }
    void End(size_t start) {
        // The size is taken before padding and leaves out the eight header bytes. Content of 5
        // bytes is recorded as 5 although 6 follow, which is how RIFF chunks are read.
        const auto size = static_cast<uint32_t>(bytes.size() - start);
        std::memcpy(bytes.data() + start - 4, &size, 4);
        if (size % 2 == 1)
            U8(0);
    }
    /// A tag whose content `content` writes.
    template <class Content>
    void Tag(uint8_t id, Content content) {
        U8(id);
        // An index, not a pointer, marks the size field, because `content` appends and may move
        // the buffer. The size can be filled in only after nested tags have written theirs.
        const size_t at = bytes.size();
        U16(0);
        content();
        // The extra 1 counts the id byte in front of `at`. Three bytes of content give 1 + 2 + 3 =
        // 6. The whole tag must fit in 16 bits.
        const auto size = static_cast<uint16_t>(bytes.size() - at + 1);
        std::memcpy(bytes.data() + at, &size, 2);
    }
    /// A command whose operands `operands` writes, padded to an even size.
    template <class Operands>
    void Command(int16_t code, Operands operands) {
        const size_t at = bytes.size();
        U16(0);
        U16(static_cast<uint16_t>(code));
        operands();
        if ((bytes.size() - at) % 2 == 1)
            U8(0);
        // Unlike a chunk's size, this one covers its own field, the code and the padding byte, so
        // it is taken last. A command without operands has size 4.
        const auto size = static_cast<uint16_t>(bytes.size() - at);
        std::memcpy(bytes.data() + at, &size, 2);
    }

    std::vector<uint8_t> bytes;

private:
    void Put(uint32_t v, int width) {
        // Shifting puts the lowest byte first whatever the machine: 0x0102 with width 2 becomes 02
        // 01.
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

/// `count` red circles in a row of pages' width, each filled with colour 1 and drawn without an outline.
std::vector<uint8_t> MakeFile(const VekCrv::CirclePath& circle, int count) {
    // Positions are known only once the parts are written, so the order matters: header, page, the
    // lists, then the index that names them. Two header fields hold zero until the end, when they
    // are patched.
    FileBytes f;
    f.Text("RIFF", 4);
    f.U32(0);
    f.Text("ZUL1", 4);
    const size_t header = f.Begin("cont");
    f.Text("{Pexor Binary Meta File}", 32);
    f.Text("Windows 3.1", 16);
    f.Text("2", 4);
    f.Text("4", 2);
    f.Text("2", 4);
    f.Text("0", 4);
    f.U16(35);
    double scale = 1e-7;
    uint64_t bits = 0;
    // The double is copied bit for bit and then written as two 32-bit halves, the low half first,
    // which gives its eight bytes in little-endian order.
    std::memcpy(&bits, &scale, 8);
    f.U32(static_cast<uint32_t>(bits));
    f.U32(static_cast<uint32_t>(bits >> 32));
    // The position 12 bytes further on is the fourth of the six zero words that follow. Adding or
    // removing a header field between here and there moves the target of the later patch.
    const size_t masterField = f.bytes.size() + 12;
    for (int i = 0; i < 6; ++i)
        f.U32(0);
    for (int32_t v : {0, kSide, kPerRow * kSide, 0})
        f.I32(v);
    f.U32(static_cast<uint32_t>(count));
    f.Text("", 64);
    f.End(header);

    // This offset points to the chunk's name, whereas pageStart points to its content, eight bytes
    // later. The page index needs the former and `End` the latter.
    const auto page = static_cast<uint32_t>(f.bytes.size());
    const size_t pageStart = f.Begin("page");
    f.Command(9, [&] {
        f.Tag(1, [&] {
            f.U16(0);
            f.U32(0);
            for (int32_t v : {0, kSide, kPerRow * kSide, 0})
                f.I32(v);
            f.U32(0);
            f.U16(0);
            f.U32(0);
        });
        f.U8(255);
    });
    for (int i = 0; i < count; ++i) {
        // The geometry is written in absolute coordinates, so the shift goes into the points and
        // into the box below alike.
        const int32_t x = (i % kPerRow) * kSide;
        f.Command(67, [&] {
            f.Tag(1, [&] {
                f.U8(1);
                f.Tag(1, [&] {
                    f.U16(1);
                    f.Tag(1, [&] {
                        f.U16(1);
                        f.U16(1);
                    });
                    f.U8(255);
                });
                f.U8(255);
            });
            f.Tag(2, [&] {
                // The points come first, eight bytes apiece, and then one type byte for each. With
                // n points the tag's size is 9n + 5, which its 16-bit field must hold.
                f.U16(static_cast<uint16_t>(circle.points.size()));
                for (const tagPOINT& p : circle.points) {
                    f.I32(p.x + x);
                    f.I32(p.y);
                }
                for (NODETYPE type : circle.types)
                    f.U8(type);
            });
            f.Tag(3, [&] {
                for (int32_t v : {x, kSide, x + kSide, 0})
                    f.I32(v);
            });
            f.U8(255);
        });
    }
    f.Command(10, [] {});
    f.End(pageStart);

    // Writes one chunk and returns the offset of its name, which the master index stores.
    const auto list = [&](std::string_view id, auto body) {
        const auto offset = static_cast<uint32_t>(f.bytes.size());
        const size_t start = f.Begin(id);
        body();
        f.End(start);
        return offset;
    };
    const uint32_t colors = list("rclr", [&] {
        f.U16(1);
        f.Tag(1, [&] {
            f.U8(5);
            f.U8(5);
        });
        f.Tag(2, [&] {
            f.U8(200);
            f.U8(0);
            f.U8(0);
        });
        f.U8(255);
    });
    const uint32_t screens = list("rscr", [&] {
        f.U16(1);
        f.Tag(1, [&] {
            f.U16(0);
            f.U16(60);
            f.U32(0);
            f.I32(45'000'000);
            f.U8(0);
        });
        f.U8(255);
    });
    const uint32_t pages = list("ixpg", [&] {
        f.U16(1);
        // The entry size of 16 is that of the four 32-bit words below. It must change with them.
        f.U16(16);
        for (uint32_t v : {page, 0xFFFFFFFFu, 0u, 0u})
            f.U32(v);
    });
    const uint32_t master = list("ixmr", [&] {
        f.U16(1);
        f.U16(25);
        // The number of id and offset pairs that follow; it has to match the list in the loop.
        f.U16(3);
        for (const auto& [id, offset] : {std::pair{2, pages}, std::pair{21, colors}, std::pair{18, screens}}) {
            f.U16(static_cast<uint16_t>(id));
            f.U32(offset);
        }
    });
    std::memcpy(f.bytes.data() + masterField, &master, 4);
    // The outer size leaves out the first eight bytes, the name and the size field itself, and so
    // can be computed only when nothing more will be appended.
    const auto riff = static_cast<uint32_t>(f.bytes.size() - 8);
    std::memcpy(f.bytes.data() + 4, &riff, 4);
    return f.bytes;
}

/// Takes every message and draws nothing; it sees every shape and wants no lens pre-pass.
class NullPort final : public IUDI {
public:
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override {
        if (id == UDIREQ_RECTVISIBLE)
            return 1;
        if (id == UDIREQ_MUSTPREPROCESSLENS)
            return 0;
        // Other requests get the base class's answer.
        return IUDI::Request(id, a, b);
    }
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void*) override {
        // Other messages are accepted as well but not counted, so the total can be compared with
        // the number of shapes in the file.
        shapes += id == UDIMSG_POLYCURVE ? 1 : 0;
        return UDIRC_OK;
    }
    using IUDI::ObjectConductor;
    using IUDI::Request;

    // One port serves all runs, so the caller sets this to zero before playing.
    int shapes = 0;
};

const bench::Registration kPlay("classic/play", [] {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle({kSide / 2, kSide / 2}, kSide / 2);
    const std::vector<uint8_t> file = MakeFile(circle, kShapes);

    SkPathBuilder builder;
    const auto at = [](tagPOINT p) { return SkPoint::Make(static_cast<float>(p.x), static_cast<float>(p.y)); };
    builder.moveTo(at(circle.points[0]));
    // Point 0 starts the path, and then points go in threes, two controls and an end: 1 to 3, 4 to
    // 6 and so on. The bound on p + 2 keeps the last group whole.
    for (size_t p = 1; p + 2 < circle.points.size(); p += 3)
        builder.cubicTo(at(circle.points[p]), at(circle.points[p + 1]), at(circle.points[p + 2]));
    const SkPath path = builder.close().detach();
    SkPaint paint(SkColors::kRed);
    SkPictureRecorder recorder;
    SkCanvas* canvas = recorder.beginRecording(SkRect::MakeWH(float{kPerRow} * kSide, static_cast<float>(kSide)));
    for (int i = 0; i < kShapes; ++i) {
        canvas->save();
        // Gives the shape the same place as x does in `MakeFile`.
        canvas->translate(static_cast<float>((i % kPerRow) * kSide), 0);
        canvas->drawPath(path, paint);
        canvas->restore();
    }
    // Recording and serialising are done before the clock starts; Skia's timed side begins with
    // the finished bytes, as ours does with the file.
    SkDynamicMemoryWStream stream;
    recorder.finishRecordingAsPicture()->serialize(&stream, nullptr);
    const sk_sp<SkData> serialised = stream.detachAsData();

    NullPort port;
    int played = 0;
    const bench::Times times = bench::Compare(
        [&] {
            port.shapes = 0;
            // A new player is made for each run, so opening the file is part of the measured time,
            // just as the peer rebuilds its picture from the data.
            const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::OpenOnRef(file), nullptr, {});
            bench::Require(player && player->PlayFile(&port) == UDIRC_OK, "the file did not play");
            played = port.shapes;
        },
        [&] {
            const sk_sp<SkPicture> picture = SkPicture::MakeFromData(serialised.get());
            const std::unique_ptr<SkCanvas> nothing = SkMakeNullCanvas();
            picture->playback(nothing.get());
        });
    // Checked after timing, on the count that the last run left.
    bench::Require(played == kShapes, "shapes were lost on the way");
    return times;
});

}  // namespace
