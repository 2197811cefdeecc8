// Record bytes: strings, row codes, and a stream that breaks anywhere.
#include "backend/gdi/orb/orb_test.h"
#include "backend/gdi/orb/writer.h"
#include "import/metafile/orb/reader.h"
#include "support/platform/failing_stream.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"

namespace orb_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct CodecCase {
    int32_t bits;
    Bytes row;
    Bytes encoded;
};

TEST(OrbCodec, EncodesAndDecodesRows) {
    const Bytes a200(200, 9);
    Bytes distinct(130);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i);
    Bytes distinctEncoded{0x7F};
    distinctEncoded.insert(distinctEncoded.end(), distinct.begin(), distinct.begin() + 128);
    distinctEncoded.insert(distinctEncoded.end(), {0x01, 128, 129});
    const CodecCase cases[] = {
        {8, {7, 7, 7}, {0xFE, 7}},
        {8, a200, {0x81, 9, 0xB9, 9}},
        {8, {'A', 'B', 'C', 'D', 'D'}, {3, 'A', 'B', 'C', 'D', 0, 'D'}},
        {8, {'A', 'B', 'B'}, {1, 'A', 'B', 0, 'B'}},
        {8, distinct, distinctEncoded},
        {24, {1, 2, 3, 1, 2, 3}, {0xFF, 1, 2, 3}},
    };
    for (const CodecCase& c : cases) {
        Bytes out(c.row.size() * 2);
        out.resize(PackBitsEncodeRow(c.bits, c.row.data(), static_cast<ptrdiff_t>(c.row.size()), out.data()));
        EXPECT_EQ(out, c.encoded);
        const size_t padded = (c.row.size() + 3) / 4 * 4;
        Bytes back(padded, 0xEE);
        EXPECT_EQ(PackBitsDecodeRow(c.bits, out.data(), out.size(), back.data(), back.size()), padded);
        Bytes expected = c.row;
        expected.resize(padded, 0);
        EXPECT_EQ(back, expected);
    }
    // Decoding stops at both ends.
    const Bytes repeat{0x80, 5};
    Bytes many(129);
    EXPECT_EQ(PackBitsDecodeRow(8, repeat.data(), repeat.size(), many.data(), many.size()), 129u);
    EXPECT_EQ(many, Bytes(129, 5));
    const Bytes cut{0x05, 1, 2};
    Bytes small(2, 0xEE);
    EXPECT_EQ(PackBitsDecodeRow(8, cut.data(), cut.size(), small.data(), small.size()), 2u);
    EXPECT_EQ(small, (Bytes{1, 2}));
}

std::string Emit(const std::function<void(const ORBXCALLBACKFUNCTIONTABLE&)>& emit) {
    TamUtils::Stream stream = TamUtils::MemStream::Create();
    vek::orb::ORBSetEmitterStream(stream);
    emit(vek::orb::ORBFileTable());
    vek::orb::ORBSetEmitterStream({});
    Bytes bytes;
    stream.Rewind();
    stream.ReadToEnd(bytes);
    return {bytes.begin(), bytes.end()};
}

std::string ReadBack(const std::string& record) {
    vek::orb::OrbReader in(TamUtils::MemStream::Create(Bytes(record.begin(), record.end())));
    in.ReadToken();
    int32_t n = 0;
    for (int i = 0; i < 8; ++i)
        in.ReadNumber(n);
    char text[400] = {};
    EXPECT_TRUE(in.ReadString(text, sizeof text));
    return text;
}

TEST(OrbRecords, StringsWrapAndReadBackUnchanged) {
    auto text = [](const std::string& body) {
        return Emit(
            [&](const ORBXCALLBACKFUNCTIONTABLE& t) { t.text(1, 2, 3, 4, 1, 0, 100, 100, body.c_str(), nullptr); });
    };
    EXPECT_EQ(text("\"ab\""), "@t 1 2 3 4 1 0 100 100 \"\\\"ab\\\"\"\r\n");
    EXPECT_EQ(text(""), "@t 1 2 3 4 1 0 100 100 \"\"\r\n");
    const std::string plain(200, 'x');
    EXPECT_EQ(text(plain), "@t 1 2 3 4 1 0 100 100 \"" + std::string(78, 'x') + "\\\r\n" + std::string(78, 'x') +
                               "\\\r\n" + std::string(44, 'x') + "\"\r\n");
    EXPECT_EQ(text("a\r\nb"), "@t 1 2 3 4 1 0 100 100 \"a\r\nb\"\r\n");
    // Escapes at every place of a line break come back as they went.
    for (size_t at = 70; at < 82; ++at) {
        std::string body(399, 'y');
        body[at] = '"';
        body[at + 1] = '\\';
        body[at + 80] = '\\';
        EXPECT_EQ(ReadBack(text(body)), body) << at;
    }
}

TEST(OrbRecords, RowsArePaddedToFourBytes) {
    auto rows = [](int32_t bits, int32_t width, int32_t mode, Bytes row) {
        return Emit([&](const ORBXCALLBACKFUNCTIONTABLE& t) {
            t.image(bits, 0, 0, 1, 1, width, 2, mode == kOrbRowsPacked, nullptr, nullptr);
            t.beginRows(mode, nullptr);
            if (mode == kOrbRowsPacked) {
                Bytes packed(row.size() * 2);
                packed.resize(PackBitsEncodeRow(bits, row.data(), static_cast<ptrdiff_t>(row.size()), packed.data()));
                row = packed;
            }
            t.row(mode, row.data(), static_cast<int32_t>(row.size()), nullptr);
        });
    };
    const std::string header8 = "@b8 0 0 1 1 3 2 0\r\n <" + std::string(1536, '0') + " > <";
    EXPECT_EQ(rows(8, 3, kOrbRowsHex, {1, 2, 3}), header8 + "01020300");
    const std::string packed8 = "@b8 0 0 1 1 3 2 1\r\n <" + std::string(1536, '0') + " > <";
    EXPECT_EQ(rows(8, 3, kOrbRowsPacked, {7, 7, 7}), packed8 + "fe070000");
    // A 24-bit row of one pixel lacks one byte: the packet that gives it is a literal of that byte.
    EXPECT_EQ(rows(24, 1, kOrbRowsPacked, {1, 2, 3}),
              "@b24 0 0 1 1 1 2 1\r\n <00010203"
              "0000");
    EXPECT_EQ(rows(24, 2, kOrbRowsPacked, {1, 2, 3, 4, 5, 6}),
              "@b24 0 0 1 1 2 2 1\r\n <01010203040506"
              "000000");
    // Binary rows say how many bytes follow.
    EXPECT_EQ(rows(24, 1, kOrbRowsBinary, {1, 2, 3}), std::string("@b24 0 0 1 1 1 2 0\r\n [ 0 8 \x01\x02\x03\0", 31));
}

TEST(OrbRecords, AStreamThatBreaksAnywhereIsReported) {
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 254);
    // Pattern fills open and close a block before their shape; without a content callback the shape stays out.
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    UDIIMG* image = UDIIMGCreateEx(kRasterBGR, nullptr, 2, 2, 0, 0, kRasterTiled);
    ORBWriterSettings settings = CurveSettings();
    settings.nativeShapes = 1;
    settings.patternFills = 1;
    settings.images24 = 1;
    std::vector<UDI_RC> answers;
    // Where the file stands after each message, in a run that writes it whole.
    TamUtils::Stream measured;
    std::vector<size_t> ends;
    auto answer = [&](UDI_RC result) {
        answers.push_back(result);
        if (measured.IsValid())
            ends.push_back(support::BytesOf(measured).size());
    };
    auto draw = [&](IUDI* port) {
        DISPATTRIB bundle(&fill, &outline);
        DISPATTRIB patterned(&pattern, nullptr);
        tagRECT box{};
        UDI_RECTANGLE rect(&bundle, 0, 0, 2540, 2540, 0, 0, &box);
        tagRECT place{0, 2540, 2540, 0};
        UDI_IMAGEDATA data;
        data.image = image;
        data.kind = kImageKindOrdinary;
        data.imageRect = &place;
        UDI_IMAGE picture(&patterned, data, &place);
        answer(port->ObjectConductor(UDIMSG_BEGINGROUP, nullptr));
        answer(SendPath(port, &bundle, {{0, 0}, {25400, 0}, {25400, 25400}},
                        {vek::kClosedStartNode, vek::kLineNode, vek::kClosingLineNode}));
        answer(port->ObjectConductor(UDIMSG_RECTANGLE, &rect));
        answer(SendPath(port, &patterned, {{0, 0}, {25400, 0}, {25400, 25400}},
                        {vek::kClosedStartNode, vek::kLineNode, vek::kClosingLineNode}));
        answer(port->ObjectConductor(UDIMSG_IMAGE, &picture));
        answer(port->ObjectConductor(UDIMSG_ENDGROUP, nullptr));
    };
    const tagRECT bounds{0, 0, 100, 100};
    measured = TamUtils::MemStream::Create();
    const size_t length = WriteWith(measured, settings, &bounds, draw, true).text.size();
    measured = {};
    ASSERT_EQ(ends.size(), answers.size());
    for (uint64_t n = 0; n <= length; ++n) {
        answers.clear();
        const Written file = WriteWith(support::FailingStream(n), settings, &bounds, draw, true);
        ASSERT_EQ(answers.size(), ends.size());
        // A message succeeds exactly when all that it writes fits before the break.
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i] == UDIRC_OK, ends[i] <= n) << n << " " << i;
            EXPECT_TRUE(answers[i] == UDIRC_OK || answers[i] == 700 || answers[i] == 701) << n << " " << answers[i];
        }
        if (n < length) {
            EXPECT_TRUE(answers.back() != UDIRC_OK || (file.closed == 700 && file.status == kOrbWriteFailed)) << n;
        }
    }
    UDIIMGDestroy(image);
}

}  // namespace
}  // namespace orb_test
