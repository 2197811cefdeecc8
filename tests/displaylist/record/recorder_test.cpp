// Recordings read back with the plain walker of the tests: chunk tiling, record tiling, patched structure values,
// the index, sharing, limits and failing streams.
#include "displaylist/record/recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "displaylist/play/play_support.h"
#include "displaylist/riff_walker.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/path_oracle.h"
#include "support/platform/failing_stream.h"
#include "support/platform/fonts.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/label_templates.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/keyed_block.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/extent_port.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/text/encoding.h"

namespace {

using test_riff::Chunk;
using test_riff::U16;
using test_riff::U32;

// Where one record lies in the file. `size` covers the header too, so `start + size` is the next
// record, and `operands` is the first byte behind the header, 4 or 8 bytes after `start`.
struct Record {
    size_t start = 0;
    size_t size = 0;
    int16_t code = 0;  ///< as stored
    size_t operands = 0;
};

/// The records that tile a chunk's data; fails the test on a loose byte.
std::vector<Record> RecordsOf(const std::vector<uint8_t>& bytes, const Chunk& chunk) {
    std::vector<Record> records;
    size_t at = chunk.dataStart;
    // The records have to fill the chunk exactly. The walk moves by each stored size alone, so a
    // wrong size shows up as a record that leaves the chunk or as an end that is not met.
    const size_t end = chunk.dataStart + chunk.size;
    while (at < end) {
        Record record;
        record.start = at;
        const uint16_t head = U16(bytes, at);
        // A first word of 0xFFFF marks the long form: a 32-bit size follows at +2, the code at +6
        // and the operands at +8. In the short form the first word is the size itself, with the
        // code at +2 and the operands at +4.
        if (head == 0xFFFF) {
            record.size = U32(bytes, at + 2);
            record.code = static_cast<int16_t>(U16(bytes, at + 6));
            record.operands = at + 8;
        } else {
            record.size = head;
            record.code = static_cast<int16_t>(U16(bytes, at + 2));
            record.operands = at + 4;
        }
        // The smallest record is a bare short header of 4 bytes, and records keep an even length.
        EXPECT_GE(record.size, 4u);
        EXPECT_EQ(record.size % 2, 0u);
        // The walk has to stop here: a size of 0 would never move `at`, and one that runs past the
        // chunk would read bytes of its neighbours as records.
        if (record.size < 4 || at + record.size > end) {
            ADD_FAILURE() << "record at " << at << " leaves its chunk";
            break;
        }
        records.push_back(record);
        at += record.size;
    }
    EXPECT_EQ(at, end);
    return records;
}

// The 16-bit form stores its codes negated, so a rectangle lies in the file as -68 and comes back
// as 68. With this the tests can compare both forms with one list of codes.
int Code(const Record& record, bool form16) {
    return form16 ? -record.code : record.code;
}

/// The command codes of the records, as the recorder was asked for them.
std::vector<int> CodesOf(const std::vector<Record>& records, bool form16) {
    std::vector<int> codes;
    for (const Record& record : records)
        codes.push_back(Code(record, form16));
    return codes;
}

// Different levels give different colours, so a test can tell how many entries the colour table
// must hold from the levels it uses.
CLR_COLORSPEC Grey(int level) {
    const auto value = static_cast<uint8_t>(level);
    return CLR_COLORSPEC::MakeRGB(value, value, value);
}

// One recorder together with the bytes it writes. The usual path is to construct it, `Send`
// messages, then call `Finish` once and read `bytes`. `stream` writes through a reference to
// `bytes`, so the vector is declared first, and `recorder` comes last so that it is destroyed
// before both.
struct Recording {
    explicit Recording(bool form16, size_t lead = 0, TamUtils::Stream target = {}, uint32_t byteOrder = 0) {
        // A target that is passed in replaces the memory stream. `bytes` then stays empty, so such
        // a recording is ended with `recorder->Destroy()` and not with `Finish`, which would walk
        // those empty bytes.
        stream = target ? target : TamUtils::MemStream::CreateOnRef(bytes);
        // Bytes written ahead of the recording move its outer chunk away from position 0. Offsets
        // in the file count from that chunk, so an offset of 100 after a lead of 6 is byte 106 of
        // `bytes`; `At` does that sum.
        const std::vector<uint8_t> leading(lead, 0xEE);
        stream.Write(leading.data(), leading.size());
        start = lead;
        params.stream = stream;
        params.byteOrder = byteOrder;
        params.coordinateForm = form16 ? UDI_BUDI_PORT_PARAM::kCoordinates16 : UDI_BUDI_PORT_PARAM::kCoordinates32;
        recorder = std::make_unique<CBUDIRecorder>(params);
    }
    // The answer is that of the single message. A failure can also be kept by the recorder and
    // come back from `Destroy`, though not each refusal is kept; the tests below show which ones
    // are.
    UDI_RC Send(UDIMSG_TYPE id, void* payload = nullptr) { return recorder->ObjectConductor(id, payload); }
    /// `expected` is the first failure of the recording.
    Chunk Finish(UDI_RC expected = UDIRC_OK) {
        // Destroying the recorder completes the file, so the index, the tables and the patched
        // values can be read only after this. A recording with a failure must still leave chunks
        // that tile, which is why the walk is done whatever `expected` is.
        EXPECT_EQ(recorder->Destroy(), expected);
        std::string error;
        const auto riff = test_riff::WalkFile(bytes, start, error);
        EXPECT_TRUE(riff) << error;
        return riff.value_or(Chunk{});
    }
    /// A file offset from the start of the outer chunk.
    size_t At(uint32_t offset) const { return start + offset; }

    // What the recorder wrote, leading bytes included. Positions in a `Chunk` or a `Record` index
    // this vector directly and need no `At`.
    std::vector<uint8_t> bytes;
    TamUtils::Stream stream;
    size_t start = 0;
    // Handed to the recorder's constructor, which may change it: a big-endian request is found as
    // 0 here afterwards.
    UDI_BUDI_PORT_PARAM params;
    std::unique_ptr<CBUDIRecorder> recorder;
};

// Finds the chunk whose header begins at `start`, searching each child before its later siblings.
// Offsets in the file name headers and not data, which makes this the test that an offset is
// right. The answer points into `parent`, so it lives no longer than that tree; null means that no
// chunk starts there.
const Chunk* ChildAt(const Chunk& parent, size_t start) {
    for (const Chunk& child : parent.children) {
        if (child.start == start)
            return &child;
        if (const Chunk* found = ChildAt(child, start))
            return found;
    }
    return nullptr;
}

/// The entries of the master index, by code.
std::map<uint16_t, uint32_t> MasterIndex(const Recording& file, const Chunk& riff) {
    // The offset of the master index is in the header chunk at byte 84.
    const size_t header = riff.Find("cont")->dataStart;
    const Chunk* index = ChildAt(riff, file.At(U32(file.bytes, header + 84)));
    EXPECT_TRUE(index && index->id == "ixmr");
    std::map<uint16_t, uint32_t> entries;
    if (!index)
        return entries;
    // The number of entries is at +4 and the entries start at +6, each a 16-bit code and a 32-bit
    // offset. Entry 2, for example, lies at 6 + 6 * 2 = 18. The offsets are returned as stored, so
    // callers still have to pass them through `At`, unless they hold `kNoOffset`.
    const uint16_t present = U16(file.bytes, index->dataStart + 4);
    for (uint16_t i = 0; i < present; ++i) {
        const size_t at = index->dataStart + 6 + 6 * i;
        entries[U16(file.bytes, at)] = U32(file.bytes, at + 2);
    }
    return entries;
}

TEST(ClassicRecorder, AnEmptyRecordingIsComplete) {
    for (const bool form16 : {true, false}) {
        // Ten leading bytes prove that a file which holds nothing still counts its offsets from
        // its own start.
        Recording file(form16, 10);
        // The byte order that is asked for is not taken: the recorder sets the caller's field back
        // to 0 and writes the little-endian outer tag.
        Recording bigEndianAsked(form16, 0, {}, budi::kByteOrderBigEndian);
        const Chunk riff = file.Finish();
        ASSERT_EQ(riff.id, "RIFF");
        EXPECT_EQ(riff.form, "ZUL1");
        // A list chunk is named by its form, since its id is the same for each list, and a plain
        // chunk by its id. The colour and screen tables and the index are there even though
        // nothing was drawn.
        std::vector<std::string> ids;
        for (const Chunk& child : riff.children)
            ids.push_back(child.form.empty() ? child.id : child.form);
        EXPECT_EQ(ids, (std::vector<std::string>{"cont", "rclr", "rscr", "indx", "INFO"}));
        const size_t header = riff.Find("cont")->dataStart;
        const Chunk* info = ChildAt(riff, file.At(U32(file.bytes, header + 88)));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->form, "INFO");
        // Byte 92 of the header names the thumbnail, and there is none.
        EXPECT_EQ(U32(file.bytes, header + 92), budi::kNoOffset);
        // Missing things are told in two ways. The pages and the layer indexes keep their entries
        // with `kNoOffset`, while the procedures and the extent have no entry at all, so a reader
        // has to be ready for both.
        const auto master = MasterIndex(file, riff);
        EXPECT_EQ(master.at(budi::kMasterPages), budi::kNoOffset);
        EXPECT_EQ(master.at(budi::kMasterLayerIndexes), budi::kNoOffset);
        EXPECT_FALSE(master.contains(budi::kMasterProcedures));
        EXPECT_FALSE(master.contains(budi::kMasterExtent));
        EXPECT_EQ(ChildAt(riff, file.At(master.at(budi::kMasterColors)))->id, "rclr");

        EXPECT_EQ(bigEndianAsked.params.byteOrder, 0u);
        EXPECT_EQ(std::string(bigEndianAsked.bytes.begin(), bigEndianAsked.bytes.begin() + 4), "RIFF");
    }
}

/// A page with a layer that holds a group of one rectangle, then an ellipse and a curve, then a curve that opens a
/// page of its own.
struct Scene {
    // The members below hold pointers to one another: `bundle` to the fill and the outline, each
    // shape to `bundle` and to its box. They must stay declared in this order, and a `Scene` must
    // not be copied, since the copy would point into the original.
    TOV_FILL fill{Grey(10)};
    // A pen of 300 reaches 150 beyond the shape. That is less than one unit of 254 in the 16-bit
    // form, so the pen shows in the group's box there as a value cut toward zero.
    TOV_OUTLINE outline{Grey(20), 300};
    DISPATTRIB bundle{&fill, &outline};
    // The coordinates of the boxes are multiples of 254, so that dividing them for the 16-bit form
    // loses nothing: 7620 becomes 30 and -1270 becomes -5.
    tagRECT rectBox{0, 2540, 2540, 0};
    tagRECT ellipseBox{-5080, 1270, -2540, -1270};
    tagRECT curveBox{254, 7620, 5080, 2540};
    UDI_RECTANGLE rectangle{&bundle, 1270, 1270, 2540, 2540, 254, 90'000'000, &rectBox};
    UDI_ELLIPSE ellipse{&bundle, -3810, 0, 2540, 2540, 0, 0, 0, 0, &ellipseBox};
    // The curve takes the raw pointers of these two vectors, so neither may grow once `curve` is
    // built. The last node repeats the first point and carries 0x09, which closes the figure.
    std::vector<tagPOINT> points{{254, 2540}, {5080, 2540}, {5080, 7620}, {254, 2540}};
    std::vector<NODETYPE> types{0x00, 0x01, 0x01, 0x09};
    UDI_POLYCURVE curve{&bundle, 4, points.data(), types.data(), &curveBox};
    UDIBeginLayerStruct layer{u"Ink"};

    // Nothing here asks for the second page: the last curve is sent after the page has ended, and
    // the recorder has to open and close a page for it.
    void Send(Recording& file) {
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_BEGINLAYER, &layer), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_BEGINGROUP), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &rectangle), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDGROUP), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ELLIPSE, &ellipse), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDLAYER), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
    }
};

/// Reads `count` lengths of the file's form at `at`.
std::vector<int32_t> Lengths(const std::vector<uint8_t>& bytes, size_t at, size_t count, bool form16) {
    // Lengths take two bytes in the 16-bit form and four in the 32-bit one. Both are widened as
    // signed values, so a stored 0xFFEC comes back as -20. The caller compares with numbers that
    // are already divided by 254 where the form asks for it.
    std::vector<int32_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(form16 ? static_cast<int16_t>(U16(bytes, at + 2 * i))
                                : static_cast<int32_t>(U32(bytes, at + 4 * i)));
    return values;
}

// An image's matrix acts about the left-bottom corner of the part that is drawn, so the page reaches as far as the
// picture does.
TEST(ClassicRecorder, APageHoldsAScaledOrTurnedImageWhereItIsDrawn) {
    // The picture is 20000 wide and 10000 high with its left-bottom corner at (10000, 10000),
    // which stays in place. Doubling takes the right edge to 10000 + 40000 = 50000 and the top to
    // 30000. A quarter turn puts the height to the left of the corner, from 0 to 10000, and the
    // width above it, up to 30000.
    const struct {
        MATRIX matrix;
        std::vector<int32_t> box;
    } cases[] = {
        {MATRIX(), {10000, 20000, 30000, 10000}},
        {TamMath::ConstructScaleMatrix(2, 2), {10000, 30000, 50000, 10000}},
        {TamMath::ConstructRotationMatrix(std::numbers::pi / 2), {0, 30000, 10000, 10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Recording file(false);
        const udi::ImagePtr picture = support::ImageOf(support::Picture(4, 2, {10, 20, 30}));
        tagRECT whole{10000, 20000, 30000, 10000};
        // With the crop equal to the whole picture, the corner of the drawn part is the corner of
        // the picture.
        tagRECT crop = whole;
        tagRECT box = whole;
        MATRIX matrix = c.matrix;
        // `box` stays the untransformed rectangle in each case. A recorder that trusted it would
        // store the first case's box three times.
        UDI_IMAGE image(nullptr, {picture.get(), kImageKindOrdinary, &whole, &matrix, &crop}, &box);
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_IMAGE, &image), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        const Chunk riff = file.Finish();
        const Chunk* page = riff.Find("page");
        ASSERT_TRUE(page);
        // The begin-page record leads the page: tag, number, flags, box.
        const size_t operands = page->dataStart + (U16(file.bytes, page->dataStart) == 0xFFFF ? 8 : 4);
        // Past the header of the first field, 3 bytes, lie the page number in 2 and the flags in
        // 4; the box comes after them.
        EXPECT_EQ(Lengths(file.bytes, operands + 3 + 6, 4, false), c.box);
    }
}

TEST(ClassicRecorder, StructuresArePatchedWithWhatTheyHold) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16 ? "16-bit" : "32-bit");
        // The six leading bytes make an offset that was counted from the stream's start, and not
        // from the file's, miss its chunk.
        Recording file(form16, 6);
        Scene scene;
        scene.Send(file);
        const Chunk riff = file.Finish();
        std::vector<const Chunk*> pages;
        riff.CollectAll("page", pages);
        ASSERT_EQ(pages.size(), 2u);

        const std::vector<Record> records = RecordsOf(file.bytes, *pages[0]);
        const std::vector<int> codes = CodesOf(records, form16);
        // Begin page, begin layer, begin group, rectangle, end group, ellipse, curve, end layer,
        // end page. The checks below use the places in this list: `records[1]` is the layer and
        // `records[2]` the group.
        EXPECT_EQ(codes, (std::vector<int>{9, 11, 13, 68, 14, 66, 67, 12, 10}));
        for (const Record& record : records)
            EXPECT_EQ(record.code < 0, form16);

        // The begin-page record: number, flags, box, end offset, children, records.
        const size_t tag = form16 ? 0 : 3;
        const size_t page = records[0].operands + tag;
        EXPECT_EQ(U16(file.bytes, page), 1);
        EXPECT_EQ(U32(file.bytes, page + 2), 0u);
        const auto pageBox = Lengths(file.bytes, page + 6, 4, form16);
        const int32_t scale = form16 ? 254 : 1;
        // The union of the shapes' boxes without their pens: the ellipse gives left and bottom,
        // the curve top and right. In 16-bit units that is -20, 30, 20, -5.
        EXPECT_EQ(pageBox, (std::vector<int32_t>{-5080 / scale, 7620 / scale, 5080 / scale, -1270 / scale}));
        // What follows the box could not be known when the record was written: the offset of the
        // end in 4 bytes, the number of children in 2 and the number of records in 4. The recorder
        // fills them in when the page ends.
        const size_t afterBox = page + 6 + (form16 ? 8 : 16);
        EXPECT_EQ(file.At(U32(file.bytes, afterBox)), records.back().start) << "the end-page record";
        // Just the direct children count, so the group inside the layer does not raise the page's
        // number.
        EXPECT_EQ(U16(file.bytes, afterBox + 4), 1) << "one layer";
        EXPECT_EQ(U32(file.bytes, afterBox + 6), 9u) << "every record of the page";

        // The layer counts what lies between its records; the group knows its box and end.
        const size_t layer = records[1].operands + tag;
        EXPECT_EQ(U16(file.bytes, layer), 1);
        EXPECT_EQ(U16(file.bytes, layer + 2), 1);
        // Both records of the layer itself are in this count: 11, 13, 68, 14, 66, 67 and 12 make
        // 7.
        EXPECT_EQ(U32(file.bytes, layer + 8), 7u);
        // The group holds the rectangle with the outer half of its pen of 300; the caller's box stays.
        EXPECT_EQ(
            (std::vector<int32_t>{scene.rectBox.left, scene.rectBox.top, scene.rectBox.right, scene.rectBox.bottom}),
            (std::vector<int32_t>{0, 2540, 2540, 0}));
        // Unlike the page, the group includes the pen, 150 on each side of a box from 0 to 2540.
        // In the 16-bit form -150 is cut to 0 and 2690 to 10. The end is told differently too: a
        // page names its end record, a group the record after its end.
        const size_t group = records[2].operands + tag;
        EXPECT_EQ(Lengths(file.bytes, group, 4, form16),
                  (std::vector<int32_t>{-150 / scale, 2690 / scale, 2690 / scale, -150 / scale}));
        const size_t afterGroupBox = group + (form16 ? 8 : 16);
        EXPECT_EQ(U16(file.bytes, afterGroupBox), 0);
        EXPECT_EQ(U32(file.bytes, afterGroupBox + 2), 3u);
        EXPECT_EQ(file.At(U32(file.bytes, afterGroupBox + 6)), records[5].start) << "just after the end-group";

        // The second page began by itself.
        const std::vector<Record> automatic = RecordsOf(file.bytes, *pages[1]);
        // Begin page, the curve and end page.
        ASSERT_EQ(automatic.size(), 3u);
        EXPECT_EQ(U16(file.bytes, automatic[0].operands + tag), 2);
        // Flag 1 marks a page that a shape opened, as against one that was asked for.
        EXPECT_EQ(U32(file.bytes, automatic[0].operands + tag + 2), 1u);

        // The index names the pages, their layers and their lists.
        const auto master = MasterIndex(file, riff);
        const Chunk* pageIndex = ChildAt(riff, file.At(master.at(budi::kMasterPages)));
        ASSERT_TRUE(pageIndex);
        ASSERT_EQ(pageIndex->id, "ixpg");
        ASSERT_EQ(U16(file.bytes, pageIndex->dataStart), 2);
        // Behind the number of entries the 32-bit index also stores the size of one entry, which
        // moves the first entry by two bytes. The same two bytes turn up in the other indexes
        // below.
        const size_t entry = pageIndex->dataStart + 2 + (form16 ? 0 : 2);
        if (!form16) {
            EXPECT_EQ(U16(file.bytes, pageIndex->dataStart + 2), 16) << "the size of an entry";
        }
        // An entry starts with the offset of the page chunk, then that of its layer index; the
        // offset of its reference list is at +12.
        EXPECT_EQ(ChildAt(riff, file.At(U32(file.bytes, entry))), pages[0]);
        const Chunk* layers = ChildAt(riff, file.At(U32(file.bytes, entry + 4)));
        ASSERT_TRUE(layers);
        ASSERT_EQ(layers->id, "ixlr");
        EXPECT_EQ(U16(file.bytes, layers->dataStart), 1);
        EXPECT_EQ(U16(file.bytes, layers->dataStart + 2), 1);
        const size_t layerEntry = layers->dataStart + 4 + (form16 ? 0 : 2);
        EXPECT_EQ(file.At(U32(file.bytes, layerEntry)), records[1].start);
        // The layer's name is stored with its length, 3, and no terminator, in one byte per
        // character. It follows the offset of the layer's begin record.
        EXPECT_EQ(U16(file.bytes, layerEntry + 4), 3);
        EXPECT_EQ(std::string(file.bytes.begin() + layerEntry + 6, file.bytes.begin() + layerEntry + 9), "Ink");
        const Chunk* list = ChildAt(riff, file.At(U32(file.bytes, entry + 12)));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->id, "rlst");
        EXPECT_EQ(U16(file.bytes, list->dataStart), 1);
        EXPECT_EQ(U16(file.bytes, list->dataStart + 2), budi::kItemTableReference);
        EXPECT_EQ(U16(file.bytes, list->dataStart + 4), budi::kKindLayer);
        // A second way to the same chunk: a table with one value per page that leads to the page's
        // layer index, without going through the page index.
        const Chunk* perPage = ChildAt(riff, file.At(master.at(budi::kMasterLayerIndexes)));
        ASSERT_TRUE(perPage);
        EXPECT_EQ(perPage->id, "ixtl");
        const size_t values = perPage->dataStart + (form16 ? 4 : 6);
        EXPECT_EQ(U16(file.bytes, perPage->dataStart + (form16 ? 2 : 4)), budi::kKindLayerIndex);
        EXPECT_EQ(ChildAt(riff, file.At(U32(file.bytes, values))), layers);

        const size_t header = riff.Find("cont")->dataStart;
        // The header sums up the whole file. Its box always has 32-bit fields, yet the values are
        // in the units of the file, so a 16-bit recording still shows them divided by 254. The
        // second page's curve lies inside the first page's box and does not widen it.
        EXPECT_EQ(U32(file.bytes, header + 112), 12u) << "two pages of 9 and 3 records";
        EXPECT_EQ(Lengths(file.bytes, header + 96, 4, false),
                  (std::vector<int32_t>{-5080 / scale, 7620 / scale, 5080 / scale, -1270 / scale}));
    }
}

// A page that holds a shape or a text group with visual effects says so in its flags.
TEST(ClassicRecorder, APageWithVisualEffectsSaysSoInItsFlags) {
    for (const bool form16 : {true, false}) {
        // The run without effects proves that the flag comes from the visuals and not from the
        // rectangle or the text group, which are the same in both runs.
        for (const bool effects : {false, true}) {
            SCOPED_TRACE(testing::Message() << form16 << " " << effects);
            Recording file(form16);
            TOV_VISUAL_FILL glow(false, false);
            glow.GetFill() = TOV_FILL(Grey(50));
            DISPATTRIB bundle;
            // The visual is attached by address, so `glow` is declared before the bundle and
            // outlives it.
            if (effects) {
                bundle.LeaveSimpleForm();
                bundle.CurrentVisuals().push_back(&glow);
            }
            tagRECT box{0, 2540, 2540, 0};
            UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
            ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &square), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
            // A text group with them on a page of its own.
            ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
            UDI_TEXTGROUP group(&bundle, nullptr, &box);
            ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
            const Chunk riff = file.Finish();
            // Each page begins with its begin-page record: its header, its number, then its flags.
            size_t pages = 0;
            for (const Chunk& page : riff.children) {
                if (page.id != "page")
                    continue;
                ++pages;
                // The page number takes two bytes behind the header, so the flags start at 4 + 2
                // in the 16-bit form and 4 + 3 + 2 in the 32-bit one. The value 2 also shows that
                // the page was asked for, since flag 1 is missing.
                EXPECT_EQ(U32(file.bytes, page.dataStart + 4 + (form16 ? 0 : 3) + 2), effects ? 2u : 0u);
            }
            EXPECT_EQ(pages, 2u);
        }
    }
}

TEST(ClassicRecorder, LensesNameTheStretchBelowThemAndTablesTileTheirPage) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16 ? "16-bit" : "32-bit");
        // Begun after leading bytes, so that every offset is checked against the start of the file.
        Recording file(form16, 6);
        Scene scene;
        // Kept in a local because the bundle takes its address; the lens has to be alive when the
        // rectangle is sent.
        TOV_LENS lens;
        lens.kind = LensKind::Magnify;
        lens.magnify.magnification = 30;
        DISPATTRIB withLens(&scene.fill, nullptr);
        withLens.SetPrimaryLens(&lens);
        UDI_RECTANGLE magnifier{&withLens, 1270, 1270, 2540, 2540, 0, 0, &scene.rectBox};
        // The table comes after the lens, so it cannot be part of the stretch that the lens looks
        // at.
        UDI_TABLE table;
        table.background = &scene.fill;
        table.leftBorder = &scene.outline;
        table.bounds = table.frame = scene.rectBox;
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_BEGINLAYER, &scene.layer), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ELLIPSE, &scene.ellipse), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &magnifier), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_BEGINTABLE, &table), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDTABLE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDLAYER), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        const Chunk riff = file.Finish();

        std::vector<const Chunk*> pages;
        riff.CollectAll("page", pages);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<Record> records = RecordsOf(file.bytes, *pages[0]);
        // The 16-bit form answers OK to both table messages and writes no record for them. Codes
        // 113 and 114 appear in the 32-bit form alone.
        const std::vector<int> tables = form16 ? std::vector<int>{} : std::vector<int>{113, 114};
        std::vector<int> expected{9, 11, 66, 68};
        expected.insert(expected.end(), tables.begin(), tables.end());
        expected.insert(expected.end(), {12, 10});
        EXPECT_EQ(CodesOf(records, form16), expected);
        const size_t tag = form16 ? 0 : 3;
        // The flags lie behind the page number and the layer number, two bytes each. They are
        // known only after the lens was met, so this value too is filled in later.
        EXPECT_EQ(U32(file.bytes, records[1].operands + tag + 4), 2u) << "the layer holds a lens";

        // One stored block: the stretch from the layer's begin record up to the record with the lens.
        std::vector<const Chunk*> blocks;
        riff.CollectAll("plns", blocks);
        ASSERT_EQ(blocks.size(), 1u);
        // The block begins with a fixed part of 14 bytes: the kind of the structure, its page and
        // its number in 2 bytes each, then the offsets of where the stretch starts and stops. The
        // box of the lens follows, and records fill the rest.
        const size_t block = blocks[0]->dataStart;
        EXPECT_EQ(U16(file.bytes, block), budi::kKindLayer);
        EXPECT_EQ(U16(file.bytes, block + 2), 1) << "the layer's page";
        EXPECT_EQ(U16(file.bytes, block + 4), 1) << "the layer";
        EXPECT_EQ(file.At(U32(file.bytes, block + 6)), records[1].start);
        // The stretch stops at the start of the rectangle that carries the lens, so the lens does
        // not look at itself. It covers the layer's begin record and the ellipse.
        EXPECT_EQ(file.At(U32(file.bytes, block + 10)), records[3].start);
        const int32_t scale = form16 ? 254 : 1;
        EXPECT_EQ(Lengths(file.bytes, block + 14, 4, form16), (std::vector<int32_t>{0, 2540 / scale, 2540 / scale, 0}));
        // This chunk is made up by hand so that `RecordsOf` can walk the records behind the fixed
        // part and the box: 22 bytes are skipped in the 16-bit form and 30 in the 32-bit one.
        const Chunk stored{"plns", "", blocks[0]->start, block + 14 + (form16 ? 8 : 16),
                           static_cast<uint32_t>(blocks[0]->size - 14 - (form16 ? 8 : 16))};
        EXPECT_EQ(CodesOf(RecordsOf(file.bytes, stored), form16), std::vector<int>{18});
    }
}

TEST(ClassicRecorder, ClipsTransformsAndMappingsShapeTheExtent) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16 ? "16-bit" : "32-bit");
        Recording file(form16);
        // A square of 100 mapped to one of 200 doubles each coordinate. Together with the shift of
        // 1000, which is applied first, a point x ends at (x + 1000) * 2.
        tagRECT logical{0, 100, 100, 0};
        tagRECT target{0, 200, 200, 0};
        UDI_MAPPINGMODE mapping{&logical, &target};
        MATRIX shift{1, 0, 1000, 0, 1, 0};
        UDIRGN rect = UDIRGN::OfRect({0, 2540, 2540, 0});
        UDIRGN band = UDIRGN::OfXRange(0, 254);
        UDI_CLIPPINGREGION rectClip;
        rectClip.region = &rect;
        UDI_CLIPPINGREGION bandClip;
        bandClip.region = &band;
        tagRECT insideBox{100, 5000, 200, -5000};  // far beyond the rectangle, which bounds it
        UDI_RECTANGLE inside(nullptr, 150, 0, 100, 10000, 0, 0, &insideBox);
        tagRECT acrossBox{-254, 1270, 508, -1270};  // cut to the band when the band ends
        UDI_ELLIPSE across(nullptr, 127, 0, 762, 2540, 0, 0, 0, 0, &acrossBox);

        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_PUSHMAPPINGMODE, &mapping), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ADDGLOBALTRANSFO, &shift), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ADDCLIPPINGREGION, &rectClip), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &inside), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_REMOVELASTCLIPPINGREGION), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ADDCLIPPINGREGION, &bandClip), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ELLIPSE, &across), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_REMOVELASTCLIPPINGREGION), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RESTORELASTGLOBALTRANSFO), UDIRC_OK);
        // The restore without a transform to take back is accepted and recorded as well, so the
        // codes hold 95 twice.
        ASSERT_EQ(file.Send(UDIMSG_RESTORELASTGLOBALTRANSFO), UDIRC_OK) << "an unmatched restore";
        ASSERT_EQ(file.Send(UDIMSG_POPMAPPINGMODE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        const Chunk riff = file.Finish();

        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const std::vector<int> codes = CodesOf(records, form16);
        // 91 and 92 enclose the mapping, 94 and 95 the transform, 88 and 89 each clip. The shapes
        // 68 and 66 lie inside the clip that bounds them.
        EXPECT_EQ(codes, (std::vector<int>{9, 91, 94, 88, 68, 89, 88, 66, 89, 95, 95, 92, 10}));

        // Clip records: a rectangle as left, top, right, bottom; an x band under the code of the other band.
        const size_t tag = form16 ? 0 : 3;
        EXPECT_EQ(U16(file.bytes, records[3].operands + tag), 3);
        const int32_t scale = form16 ? 254 : 1;
        EXPECT_EQ(Lengths(file.bytes, records[3].operands + tag + 2, 4, form16),
                  (std::vector<int32_t>{0, 2540 / scale, 2540 / scale, 0}));
        EXPECT_EQ(U16(file.bytes, records[6].operands + tag), 2);

        // The rectangle clip adds its own box, the band what was drawn inside it, both through the transform
        // and the mapping.
        const size_t page = records[0].operands + tag;
        // The rectangle clip from 0 to 2540 gives x from 2000 to 7080 and y from 0 to 5080. The
        // band keeps x from 0 to 254 of the ellipse, which is 2000 to 2508, with y from -2540 to
        // 2540. Their union is the expected box, in 16-bit units 7, 20, 27, -10.
        EXPECT_EQ(Lengths(file.bytes, page + 6, 4, form16),
                  (std::vector<int32_t>{2000 / scale, 5080 / scale, 7080 / scale, -2540 / scale}));
        EXPECT_EQ(U32(file.bytes, page + 2), 0u) << "no transform or mapping at the end";

        // The page's list names the transform and mapping records.
        const auto master = MasterIndex(file, riff);
        const Chunk* pageIndex = ChildAt(riff, file.At(master.at(budi::kMasterPages)));
        ASSERT_TRUE(pageIndex);
        const size_t entry = pageIndex->dataStart + 2 + (form16 ? 0 : 2);
        const Chunk* list = ChildAt(riff, file.At(U32(file.bytes, entry + 12)));
        ASSERT_TRUE(list);
        std::vector<int> listed;
        // The items here are 8 bytes long, with the type first and the offset of the record at +4.
        // The order is that of the records, and the clips are not named.
        for (uint16_t i = 0; i < U16(file.bytes, list->dataStart); ++i) {
            const size_t item = list->dataStart + 2 + 8 * i;
            ASSERT_EQ(U16(file.bytes, item), budi::kItemTransform);
            const uint32_t offset = U32(file.bytes, item + 4);
            const auto found = std::ranges::find(records, file.At(offset), &Record::start);
            ASSERT_NE(found, records.end()) << offset;
            listed.push_back(Code(*found, form16));
        }
        EXPECT_EQ(listed, (std::vector<int>{91, 94, 95, 95, 92}));
    }
}

// A page says that a global transform or a mapping is in force when one was set on it and not taken back before its
// end; a mapping that it begins under counts as set, a transform does not, since the page's own matrix holds it.
TEST(ClassicRecorder, PageFlagsNameTheTransformsAndMappingsLeftInForce) {
    tagRECT logical{0, 100, 100, 0};
    tagRECT target{0, 200, 200, 0};
    UDI_MAPPINGMODE mapping{&logical, &target};
    MATRIX shift{1, 0, 1000, 0, 1, 0};
    using Steps = std::vector<std::pair<UDIMSG_TYPE, void*>>;
    // 16 stands for a mapping and 8 for a transform, given for page one and page two. In the case
    // with a second transform, the restore on page two brings back the one from page one, and that
    // page reports 8. Where a transform is added first on its own page and restored there, as in
    // the last case, the flag is clear.
    const struct {
        const char* name;
        Steps first;
        Steps second;
        uint32_t flags[2];
    } cases[] = {
        {"a mapping kept, then taken back",
         {{UDIMSG_PUSHMAPPINGMODE, &mapping}},
         {{UDIMSG_POPMAPPINGMODE, nullptr}},
         {16, 0}},
        {"a mapping kept over both", {{UDIMSG_PUSHMAPPINGMODE, &mapping}}, {}, {16, 16}},
        {"a transform kept", {{UDIMSG_ADDGLOBALTRANSFO, &shift}}, {}, {8, 0}},
        {"a transform kept, then another added and restored",
         {{UDIMSG_ADDGLOBALTRANSFO, &shift}},
         {{UDIMSG_ADDGLOBALTRANSFO, &shift}, {UDIMSG_RESTORELASTGLOBALTRANSFO, nullptr}},
         {8, 8}},
        {"a transform and a mapping taken back on their page",
         {{UDIMSG_ADDGLOBALTRANSFO, &shift},
          {UDIMSG_PUSHMAPPINGMODE, &mapping},
          {UDIMSG_POPMAPPINGMODE, nullptr},
          {UDIMSG_RESTORELASTGLOBALTRANSFO, nullptr}},
         {},
         {0, 0}},
    };
    for (const bool form16 : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (form16 ? ", 16-bit" : ", 32-bit"));
            Recording file(form16);
            // Both pages are recorded in one file, so what the first leaves in force is what the
            // second begins under.
            for (const Steps* steps : {&c.first, &c.second}) {
                ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
                for (const auto& [id, payload] : *steps)
                    ASSERT_EQ(file.Send(id, payload), UDIRC_OK);
                ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
            }
            const Chunk riff = file.Finish();
            std::vector<const Chunk*> pages;
            riff.CollectAll("page", pages);
            ASSERT_EQ(pages.size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                const std::vector<Record> records = RecordsOf(file.bytes, *pages[i]);
                EXPECT_EQ(U32(file.bytes, records[0].operands + (form16 ? 0 : 3) + 2), c.flags[i]) << "page " << i + 1;
            }
        }
    }
}

TEST(ClassicRecorder, AGroupHoldsAsFarAsTheOutlinesOfItsShapesAndTextReach) {
    // Half the pen is 12700. The square from 0 to 254000 must therefore reach from -12700 to
    // 266700, and the ellipse from -139700 to 139700 across.
    constexpr int32_t kPen = 25400;
    TOV_OUTLINE outline(Grey(0), kPen);
    outline.join = LineJoin::Round;  // round joins reach half the pen beyond every corner, no further
    DISPATTRIB bundle(nullptr, &outline);
    const VekCrv::Polycurve square = support::BoxPath(0, 0, 254000, 254000);
    tagRECT squareBox{0, 254000, 254000, 0};
    UDI_POLYCURVE curve(&bundle, square, &squareBox);
    tagRECT ellipseBox{-127000, 0, 127000, -254000};
    UDI_ELLIPSE ellipse(&bundle, 0, -127000, 254000, 254000, 0, 0, 0, 0, &ellipseBox);
    const struct {
        const char* name;
        UDIMSG_TYPE id;
        void* payload;
        tagRECT drawn;
    } cases[] = {
        {"curve", UDIMSG_POLYCURVE, &curve, squareBox},
        {"ellipse", UDIMSG_ELLIPSE, &ellipse, ellipseBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recording file(false);
        // The group is sent without a page; the recorder opens one, and the group's begin record
        // is searched for instead of being taken by its place.
        ASSERT_EQ(file.Send(UDIMSG_BEGINGROUP), UDIRC_OK);
        ASSERT_EQ(file.Send(c.id, c.payload), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDGROUP), UDIRC_OK);
        const Chunk riff = file.Finish();
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const auto group = std::ranges::find(records, budi::BUDICMD_BEGINGROUP, &Record::code);
        ASSERT_NE(group, records.end());
        const std::vector<int32_t> box = Lengths(file.bytes, group->operands + 3, 4, false);
        const std::vector<int32_t> stroked{c.drawn.left - kPen / 2, c.drawn.top + kPen / 2, c.drawn.right + kPen / 2,
                                           c.drawn.bottom - kPen / 2};
        // Within the flattening of the stroke.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], stroked[i], 254) << i;
    }

    // Text reaches as far as the measuring port lets the outline of a glyph's corner reach.
    Recording file(false);
    // The shapes above used round joins, for which half the pen is exact. With a miter the reach
    // depends on the angle of the corner, and for text it is estimated from the box alone.
    outline.join = LineJoin::Miter;
    tagRECT textBox{0, 254000, 254000, 0};
    UDI_TEXTGROUP text(&bundle, nullptr, &textBox);
    ASSERT_EQ(file.Send(UDIMSG_BEGINGROUP), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &text), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDGROUP), UDIRC_OK);
    const Chunk riff = file.Finish();
    const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
    const auto group = std::ranges::find(records, budi::BUDICMD_BEGINGROUP, &Record::code);
    ASSERT_NE(group, records.end());
    tagRECT reach{};
    // The expected box is computed by the same measuring port, so the numbers are not repeated
    // here. The comparison is exact, since no stroke is flattened for text.
    ASSERT_EQ(CUDIExtent(nullptr).AdjustBBox(&outline, &textBox, &reach), UDIRC_OK);
    EXPECT_LT(reach.left, -kPen / 2) << "a miter reaches beyond half the pen";
    EXPECT_EQ(Lengths(file.bytes, group->operands + 3, 4, false),
              (std::vector<int32_t>{reach.left, reach.top, reach.right, reach.bottom}));
}

TEST(ClassicRecorder, BandsClosedWithoutTheirRemovalStillAddWhatTheyHold) {
    // A band that its group's end or a clear closes adds what was drawn inside it, cut to the band, as a band
    // removed by its own message does; otherwise the page's box would miss that content.
    struct Case {
        const char* what;
        bool inGroup;
        UDIMSG_TYPE closing;
    };
    const Case cases[] = {
        {"removed by its own message", false, UDIMSG_REMOVELASTCLIPPINGREGION},
        {"closed by its group's end", true, UDIMSG_ENDGROUP},
        {"closed by a clear", false, UDIMSG_CLEARCLIPPING},
        {"closed by a clear inside a group", true, UDIMSG_CLEARCLIPPING},
    };
    for (const bool form16 : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (form16 ? ", 16-bit" : ", 32-bit"));
            Recording file(form16);
            // The band keeps x from 0 to 2540 of a rectangle that reaches from -2540 to 7620, and
            // leaves y alone. The page's box must be 0, 5080, 2540, 2540 in each case, in 16-bit
            // units 0, 20, 10, 10.
            UDIRGN band = UDIRGN::OfXRange(0, 2540);
            UDI_CLIPPINGREGION clip;
            clip.region = &band;
            tagRECT across{-2540, 5080, 7620, 2540};
            UDI_RECTANGLE shape(nullptr, 2540, 3810, 10160, 2540, 0, 0, &across);
            ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
            if (c.inGroup) {
                ASSERT_EQ(file.Send(UDIMSG_BEGINGROUP), UDIRC_OK);
            }
            ASSERT_EQ(file.Send(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
            ASSERT_EQ(file.Send(c.closing), UDIRC_OK);
            // A clear closes the band but not the group, which has to be ended before its page.
            // When the group's end was the closing message, a second one must not be sent.
            if (c.inGroup && c.closing != UDIMSG_ENDGROUP) {
                ASSERT_EQ(file.Send(UDIMSG_ENDGROUP), UDIRC_OK);
            }
            ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
            const Chunk riff = file.Finish();
            const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
            const size_t page = records[0].operands + (form16 ? 0 : 3);
            const int32_t scale = form16 ? 254 : 1;
            EXPECT_EQ(Lengths(file.bytes, page + 6, 4, form16),
                      (std::vector<int32_t>{0, 5080 / scale, 2540 / scale, 2540 / scale}));
        }
    }
}

TEST(ClassicRecorder, StateRecordsOnlyInPagesAndOnlyInThe32BitForm) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        // These messages carry their value in the payload pointer itself, not behind it.
        const auto value = [](uintptr_t number) { return reinterpret_cast<void*>(number); };
        const UDIMSG_TYPE ids[] = {UDIMSG_SETDRAWMODE, UDIMSG_SETFILLMODE, UDIMSG_PUSHSNAPMODE,
                                   UDIMSG_POPSNAPMODE, UDIMSG_ID86,        UDIMSG_ID87};
        const uintptr_t values[] = {3, 2, 1, 0, 0x01020304, 0};
        // Outside a page the modes are accepted but leave no record. The check asks for no failure
        // instead of `UDIRC_OK`, so another answer that is not a failure passes as well.
        for (size_t i = 0; i < std::size(ids); ++i)
            ASSERT_FALSE(IsFailure(file.Send(ids[i], value(values[i])))) << "outside a page";
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        for (size_t i = 0; i < std::size(ids); ++i)
            ASSERT_FALSE(IsFailure(file.Send(ids[i], value(values[i])))) << ids[i];
        const Chunk riff = file.Finish();
        // The first child is the header chunk, so the page comes straight after it.
        ASSERT_EQ(riff.children[1].id, "page") << "nothing loose before the page";
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const std::vector<int> codes = CodesOf(records, form16);
        const std::vector<int> expected =
            form16 ? std::vector<int>{9, 10} : std::vector<int>{9, 105, 106, 123, 124, 125, 126, 10};
        EXPECT_EQ(codes, expected);
        if (!form16) {
            // Draw and fill modes are stored one less than their value, in a tagged field: 3
            // becomes 2. The snap mode and the 32-bit value further down have no field header and
            // are stored as they are, directly at the operands.
            EXPECT_EQ(file.bytes[records[1].operands + 3], 2) << "draw mode 3";
            EXPECT_EQ(file.bytes[records[2].operands + 3], 1) << "fill mode 2";
            EXPECT_EQ(file.bytes[records[3].operands], 1);
            EXPECT_EQ(U32(file.bytes, records[5].operands), 0x01020304u);
        }
    }
}

// The port keeps a draw or fill mode even when its record cannot be written, and says that the record failed.
TEST(ClassicRecorder, AModeWhoseRecordFailsIsKeptAndReported) {
    const auto value = [](uintptr_t number) { return reinterpret_cast<void*>(number); };
    for (const UDIMSG_TYPE id : {UDIMSG_SETDRAWMODE, UDIMSG_SETFILLMODE}) {
        const UDI_REQUEST_TYPE asked = id == UDIMSG_SETDRAWMODE ? UDIREQ_GETDRAWMODE : UDIREQ_GETFILLMODE;
        Recording whole(false);
        ASSERT_EQ(whole.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        // Two recordings of the same messages give the same bytes, so the length measured here is
        // the position at which the mode's record would begin in the second one. The stream below
        // fails from there on: the page still begins, and the mode is the first thing that cannot
        // be written.
        const size_t before = whole.bytes.size();
        ASSERT_EQ(whole.Send(id, value(3)), UDIRC_OK);
        // If the record were held back, the failure would show up at a later message and the test
        // would blame the wrong call.
        ASSERT_GT(whole.bytes.size(), before) << "the record goes out at once";
        whole.Finish();

        Recording file(false, 0, support::FailingStream(before));
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        EXPECT_EQ(file.Send(id, value(3)), UDIRC_WRITEFAILED) << id;
        // The state and the file part ways here: later requests see mode 3, although no record of
        // it exists.
        EXPECT_EQ(file.recorder->Request(asked, nullptr, nullptr), 3) << id;
        EXPECT_EQ(file.recorder->Destroy(), UDIRC_WRITEFAILED);
    }
}

TEST(ClassicRecorder, KeyedBlocksAndThePagesInsideThem) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        tagRECT box{0, 254, 254, 0};
        UDI_RECTANGLE shape(nullptr, 127, 127, 254, 254, 0, 0, &box);
        // `tempFileId` is the caller's key, and `reference` is filled in by the recorder with the
        // block's number. The same key gets the same number again, 1 here.
        BUDITempFileRef first{.tempFileId = 7};
        BUDITempFileRef again{.tempFileId = 7};
        BUDITempFileRef wrong{.tempFileId = 9, .reference = 5};
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        // This refusal does not count as a failure of the recording: `Destroy` answers with the
        // later `UDIRC_FAILED`.
        EXPECT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_BADNESTING) << "a page in a page needs a keyed block";
        ASSERT_EQ(file.Send(kMsgBeginKeyedBlock, &first), UDIRC_OK);
        EXPECT_EQ(first.reference, 1u);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        // Inside a keyed block a page may begin within a page. It leaves no records of its own:
        // its rectangle becomes the second 68 of the outer page.
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK) << "ends only the page inside";
        ASSERT_EQ(file.Send(kMsgEndKeyedBlock, &first), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgBeginKeyedBlock, &again), UDIRC_OK);
        EXPECT_EQ(again.reference, 1u) << "a repeated key";
        // An end with the wrong key answers a failure but closes the open block all the same. That
        // is why the next end finds no block, and why the codes still hold a 23 for the second 22.
        EXPECT_EQ(file.Send(kMsgEndKeyedBlock, &wrong), UDIRC_FAILED);
        EXPECT_EQ(file.Send(kMsgEndKeyedBlock, &first), UDIRC_FAILED) << "no block is open";
        EXPECT_EQ(file.Send(kMsgEndKeyedBlock, nullptr), UDIRC_BADPARAM);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        EXPECT_EQ(file.recorder->Destroy(), UDIRC_FAILED) << "the first failure";
        std::string error;
        const auto riff = test_riff::WalkFile(file.bytes, 0, error);
        ASSERT_TRUE(riff) << error;
        std::vector<const Chunk*> pages;
        riff->CollectAll("page", pages);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<Record> records = RecordsOf(file.bytes, *pages[0]);
        const std::vector<int> codes = CodesOf(records, form16);
        // 22 and 23 enclose each block. The second one is empty, and neither refused end added a
        // record.
        EXPECT_EQ(codes, (std::vector<int>{9, 22, 68, 68, 23, 22, 23, 10}));
        EXPECT_EQ(U32(file.bytes, records[1].operands + (form16 ? 0 : 3)), 1u) << "the block's number";
    }
}

/// Records a rectangle filled with `fill` and answers where the only entry of the file's list `chunk` starts; 0 when
/// the list does not hold one entry.
size_t RecordListEntry(Recording& file, TOV_FILL& fill, const char* chunk) {
    // The bundle has no outline, so no second colour or screen gets into the lists that are
    // counted.
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 100, 100, 0};
    UDI_RECTANGLE shape(&bundle, 50, 50, 100, 100, 0, 0, &box);
    EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    // The recording is complete after this and takes no further messages, so a `Recording` can be
    // used for one call of this function.
    const Chunk riff = file.Finish();
    const Chunk* list = riff.Find(chunk);
    // 0 can stand for failure because each file starts with its outer chunk, so no entry lies at
    // position 0.
    if (!list || U16(file.bytes, list->dataStart) != 1)
        return 0;
    return list->dataStart + 2;
}

// A uniform fill of the colour is enough to enter it in the colour table.
size_t RecordColourEntry(Recording& file, const CLR_COLORSPEC& color) {
    TOV_FILL fill(color);
    return RecordListEntry(file, fill, "rclr");
}

TEST(ClassicRecorder, ColourEntriesHoldTheClassicValueAndInTheLongFormTheWholeColour) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        CLR_COLORSPEC color = CLR_COLORSPEC::MakeRGB(10, 20, 30);
        color.SetPaletteType(7);
        size_t at = RecordColourEntry(file, color);
        ASSERT_NE(at, 0u);
        if (form16) {
            // The short entry has a fixed layout: the model, the palette, then the value bytes.
            // Palette 7 cannot be told in this form and is stored as 5.
            const std::vector<uint8_t> entry(file.bytes.begin() + at, file.bytes.begin() + at + 5);
            // The value bytes of an RGB colour lie in reverse order in memory, and the file turns them round.
            EXPECT_EQ(entry, (std::vector<uint8_t>{5, 5, 10, 20, 30})) << "an unknown palette becomes 5";
            continue;
        }
        ASSERT_EQ(file.bytes[at], 10);
        // Field 10 holds the whole colour as the colour library writes it. Its size counts the
        // three bytes of its own header, so the content is `archived` - 3 bytes long and the next
        // field starts at `at + archived`.
        const uint16_t archived = U16(file.bytes, at + 1);
        const std::span<const uint8_t> block(file.bytes.data() + at + 3, archived - 3u);
        TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(block));
        TamClr::InputArchive archive(io);
        CLR_COLORSPEC read;
        ASSERT_TRUE(archive.BeginNullTag() && read.LoadFrom(archive));
        EXPECT_EQ(read, color);
        at += archived;
        // Palette 7 is known to readers of the indexed level, which find the colour again in a field of their own.
        const std::vector<uint8_t> rest(file.bytes.begin() + at, file.bytes.begin() + at + 20);
        // Field 1 is 5 bytes long and gives the model and palette 5; field 2 is 6 bytes long and
        // gives the three value bytes. Field 3 repeats the colour in 8 bytes with its real
        // palette, 7. 255 ends the entry.
        EXPECT_EQ(rest, (std::vector<uint8_t>{1, 5, 0, 5, 7, 2, 6, 0, 10, 20, 30, 3, 8, 0, 5, 7, 10, 20, 30, 255}));
    }
}

/// The content of the field with tag `id` among the tagged fields from `at`; 0 when there is none.
size_t FieldContent(const std::vector<uint8_t>& bytes, size_t at, uint8_t id) {
    // The fields lie one behind another, each a byte of tag, a 16-bit size and its content. The
    // size includes these 3 header bytes and is what the walk moves by, so the fields have to be
    // well formed. The tags need not be sorted.
    while (at < bytes.size() && bytes[at] != budi::kTagEnd) {
        if (bytes[at] == id)
            return at + budi::kShortTagHeader;
        at += U16(bytes, at + 1);
    }
    return 0;
}

TEST(ClassicRecorder, WideColourEntriesKeepTheirOwnClassicModel) {
    // Only a colour of a later level is brought to the classic models; a YIQ or Lab colour of no palette or of one
    // of the first palettes is a classic colour of the 32-bit form as it stands. The 16-bit form has the first
    // nine models only.
    struct Case {
        // Palette 0 is stored as 5, while 2 and 3 are kept. The Lab colour appears twice on
        // purpose: as model 12 in the 32-bit form, and under one of the models 1 to 9 in the
        // 16-bit form, which has no Lab.
        ClrColorType type;
        CLR_COLORSPEC::Value value;
        ClrPaletteType palette;
        bool form16;
        std::vector<uint8_t> classic;  ///< model, palette and value; empty where any of the first nine models will do
    };
    const Case cases[] = {
        {ClrColorType::Lab, {200, 10, 246}, 0, false, {12, 5, 200, 10, 246, 0}},
        {ClrColorType::Yiq, {90, 140, 120}, 3, false, {11, 3, 90, 140, 120, 0}},
        {ClrColorType::Cmyk, {1, 2, 3, 4}, 2, false, {2, 2, 1, 2, 3, 4}},
        // A colour of no palette keeps its value; the custom palette stands for none.
        {ClrColorType::Cmyk, {1, 2, 3, 4}, 0, false, {2, 5, 1, 2, 3, 4}},
        {ClrColorType::Lab, {200, 10, 246}, 0, true, {}},
    };
    for (const Case& c : cases) {
        Recording file(c.form16);
        CLR_COLORSPEC color(c.type, c.value);
        color.SetPaletteType(c.palette);
        const size_t at = RecordColourEntry(file, color);
        ASSERT_NE(at, 0u);
        // The 16-bit entry has no tagged fields; its first byte is the model. Which of the nine is
        // chosen is left open.
        if (c.form16) {
            EXPECT_GE(file.bytes[at], 1);
            EXPECT_LE(file.bytes[at], 9);
            continue;
        }
        const size_t head = FieldContent(file.bytes, at, 1);
        const size_t value = FieldContent(file.bytes, at, 2);
        ASSERT_NE(head, 0u);
        ASSERT_NE(value, 0u);
        // The model and the palette come from field 1 and the four value bytes from field 2, put
        // together as the cases list them.
        const std::vector<uint8_t> classic{file.bytes[head],      file.bytes[head + 1],  file.bytes[value],
                                           file.bytes[value + 1], file.bytes[value + 2], file.bytes[value + 3]};
        EXPECT_EQ(classic, c.classic) << static_cast<int>(c.type);
    }
}

TEST(ClassicRecorder, ALayersColourIsStoredThroughTheRecordersColourContext) {
    Recording file(false);
    UDI_COLORCONTEXT context;
    // The blending model of this context has to be set before the layer begins, since the layer's
    // colour is converted when its record is written.
    context.context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    context.context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    ASSERT_EQ(file.Send(UDIMSG_SETSOURCECOLORCONTEXT, &context), UDIRC_OK);
    // A colour without a classic model of its own takes the one that the colours of the document blend in.
    CLR_COLORSPEC color(ClrColorType::Xyz, CLR_COLORSPEC::Value{128, 150, 100});
    UDIBeginLayerStruct layer{u"Marked"};
    layer.color = &color;
    ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_BEGINLAYER, &layer), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDLAYER), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
    const Chunk riff = file.Finish();
    const Chunk* page = riff.Find("page");
    ASSERT_TRUE(page);
    const std::vector<Record> records = RecordsOf(file.bytes, *page);
    const auto begin = std::ranges::find(records, budi::BUDICMD_BEGINLAYER, &Record::code);
    ASSERT_NE(begin, records.end());
    // The layer keeps its states and its colour together in field 5. The colour is again a run of
    // tagged fields, nested in that content, so the same search works on it.
    const size_t display = FieldContent(file.bytes, begin->operands, 5);
    ASSERT_NE(display, 0u);
    // Three bytes of states, then the colour's fields.
    const size_t model = FieldContent(file.bytes, display + 3, 1);
    ASSERT_NE(model, 0u);
    // The XYZ colour came out as CMYK, which is the blending model that was set and not a fixed
    // default.
    EXPECT_EQ(file.bytes[model], static_cast<uint8_t>(ClrColorType::Cmyk255));
}

TEST(ClassicRecorder, TheColourContextIsNamedOnlyOnceOneIsGiven) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        // Starts null so that the refused request can be seen to leave it alone. A request without
        // a place for the answer gives 0 as well.
        const ColorSystem::ColorContext* named = nullptr;
        EXPECT_EQ(file.recorder->Request(UDIREQ_GETCOLORCONTEXT, &named, nullptr), 0) << form16;
        EXPECT_EQ(named, nullptr);
        EXPECT_EQ(file.recorder->Request(UDIREQ_GETCOLORCONTEXT, nullptr, nullptr), 0);
        UDI_COLORCONTEXT context;
        context.context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
        context.context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
        ASSERT_EQ(file.Send(UDIMSG_SETSOURCECOLORCONTEXT, &context), UDIRC_OK);
        // The answer changes to 1, and the pointer names a context with the CMYK blending that was
        // sent, not the application's default. It is read before the recording is finished.
        EXPECT_EQ(file.recorder->Request(UDIREQ_GETCOLORCONTEXT, &named, nullptr), 1);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->GetBlendingColorModel(), ColorSystem::ColorModel::Cmyk);
        file.Finish();
    }
}

TEST(ClassicRecorder, ALayerWhoseRecordIsRefusedIsNotIndexed) {
    // A name that no counted string holds.
    const std::u16string longName(40000, u'n');
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16 ? "16-bit" : "32-bit");
        Recording file(form16);
        // The message holds a bare pointer to the characters, so `longName` is declared outside
        // the loop and outlives it.
        UDIBeginLayerStruct refused{longName.c_str()};
        UDIBeginLayerStruct kept{u"Ink"};
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        // The refused layer opens nothing, so it needs no end: the one end-layer below belongs to
        // the layer that was kept.
        EXPECT_EQ(file.Send(UDIMSG_BEGINLAYER, &refused), UDIRC_WRITEFAILED);
        EXPECT_EQ(file.Send(UDIMSG_BEGINLAYER, &kept), UDIRC_OK);
        EXPECT_EQ(file.Send(UDIMSG_ENDLAYER), UDIRC_OK);
        EXPECT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        const Chunk riff = file.Finish(UDIRC_WRITEFAILED);
        const Chunk* page = riff.Find("page");
        ASSERT_TRUE(page);
        const std::vector<Record> records = RecordsOf(file.bytes, *page);
        const int16_t code = form16 ? -budi::BUDICMD_BEGINLAYER : budi::BUDICMD_BEGINLAYER;
        const auto begin = std::ranges::find(records, code, &Record::code);
        ASSERT_NE(begin, records.end());
        // The number is not used up by the refusal; the kept layer is 1 and not 2.
        EXPECT_EQ(U16(file.bytes, begin->operands + (form16 ? 0 : 3) + 2), 1) << "the first layer of its page";

        // The page's layer index names that one layer, at its record.
        const auto master = MasterIndex(file, riff);
        ASSERT_TRUE(master.contains(budi::kMasterPages));
        const Chunk* pageIndex = ChildAt(riff, file.At(master.at(budi::kMasterPages)));
        ASSERT_TRUE(pageIndex);
        // The offset of the layer index is the second value of the page's entry: 2 + 4 = 6 in the
        // 16-bit form, and 8 where the size of an entry is stored too.
        const Chunk* layers = ChildAt(riff, file.At(U32(file.bytes, pageIndex->dataStart + (form16 ? 6 : 8))));
        ASSERT_TRUE(layers);
        ASSERT_EQ(layers->id, "ixlr");
        EXPECT_EQ(U16(file.bytes, layers->dataStart), 1);
        EXPECT_EQ(file.At(U32(file.bytes, layers->dataStart + (form16 ? 4 : 6))), begin->start);
    }
}

TEST(ClassicRecorder, APageThatTheTableRefusesOpensNoChunk) {
    Recording file(false);
    // Fills the page table to its last entry; these pages are empty, so nothing but their number
    // matters.
    for (uint32_t page = 1; page <= budi::kMaxEntries; ++page) {
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
    }
    EXPECT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_WRITEFAILED);
    // No page is open now, and ending one is still answered with OK.
    EXPECT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
    const Chunk riff = file.Finish(UDIRC_WRITEFAILED);
    std::vector<const Chunk*> pages;
    riff.CollectAll("page", pages);
    // The two checks belong together: the refused page left no chunk beside the others, and none
    // nested in the last of them.
    EXPECT_EQ(pages.size(), budi::kMaxEntries);
    EXPECT_TRUE(std::ranges::all_of(pages, [](const Chunk* page) { return page->children.empty(); }));
    ASSERT_TRUE(riff.Find("cont"));
    EXPECT_TRUE(MasterIndex(file, riff).contains(budi::kMasterPages));
}

TEST(ClassicRecorder, LongColourEntriesAddTheFieldOfTheirLevel) {
    // `tags` are the fields that follow field 10 in their stored order, and `last` is compared
    // from the size of the last field on. An empty `last` or `ink` leaves out the check that goes
    // with it.
    struct Case {
        const char* name;
        CLR_COLORSPEC color;
        std::vector<int> tags;  ///< after the whole colour
        /// The content of the last field, from its start.
        std::vector<uint8_t> last;
        /// For an ink stored by name: the name and the model of the process colour that follows it.
        std::string ink = {};
        uint8_t processModel = 0;
    };
    // Sets the type and writes the raw value bytes directly, which allows types for which the test
    // uses no `Make` function.
    const auto typed = [](ClrColorType type, std::vector<uint8_t> value) {
        CLR_COLORSPEC color;
        color.SetType(type);
        std::ranges::copy(value, color.GetValue().begin());
        return color;
    };
    const auto withoutPalette = [](CLR_COLORSPEC color) {
        color.SetPaletteType(kNoPalette);
        return color;
    };
    // The inks are added to the palette manager of the whole process. They stay there after this
    // test, so their names must not be used for other colours elsewhere.
    const std::optional<CLR_COLORSPEC> ink =
        WClrPaletteMgr::Instance()->FindOrAddSpotColor(u"Level Ink", CLR_COLORSPEC::MakeCMYK(0, 50, 100, 0));
    ASSERT_TRUE(ink);
    // An ink that looks like a colour with an alpha channel, which the fields name as plain RGB.
    const std::optional<CLR_COLORSPEC> clearInk =
        WClrPaletteMgr::Instance()->FindOrAddSpotColor(u"Clear Ink", CLR_COLORSPEC::MakeRGBA(10, 20, 30, 128));
    ASSERT_TRUE(clearInk);
    // Two inks, a process colour and the named spot, stored as separate plates. The colour has no
    // value of its own that a classic model could hold, so its entry gets a field 9.
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    space.AddColorPlate(CLR_COLORSPEC::MakeCMYK(10, 20, 30, 0), ColorSystem::ColorContext());
    space.AddColorPlate(*ink, ColorSystem::ColorContext());
    const CLR_COLORSPEC inks = CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN(space));
    // A spot of a palette that only later readers know, which they know by its name.
    constexpr ClrPaletteType kLatePalette = 30;
    // The entry is registered under palette 30 and fetched again by its id 4, so that the colour
    // under test is what the manager itself hands out.
    WClrPaletteEntry late{.id = 4, .name = u"Late Spot", .baseColor = CLR_COLORSPEC::MakeCMYK(10, 20, 30, 40)};
    late.version = 1400;
    WClrPaletteMgr::Instance()->AddPaletteColor(kLatePalette, late);
    const std::optional<CLR_COLORSPEC> lateSpot = WClrPaletteMgr::Instance()->GetPaletteColor(kLatePalette, 4);
    ASSERT_TRUE(lateSpot);
    // An index and the second CMYK type are stored under each other's model byte.
    const Case cases[] = {
        {"rgb", CLR_COLORSPEC::MakeRGB(10, 20, 30), {1, 2}, {6, 0, 10, 20, 30}},
        {"index", typed(ClrColorType::Index, {7, 0}), {1, 2, 3}, {7, 0, 17, 5, 7, 0}},
        {"cmyk", typed(ClrColorType::Cmyk255Alt, {1, 2, 3, 4}), {1, 2, 3}, {9, 0, 13, 5, 1, 2, 3, 4}},
        {"no palette", withoutPalette(typed(ClrColorType::Index, {7, 0})), {1, 2}, {}},
        {"named ink", *ink, {1, 2, 7, 5}, {}, "Level Ink", 2},
        {"late spot", *lateSpot, {1, 2, 7, 6}, {}, "Late Spot", 5},
        {"clear ink", *clearInk, {1, 2, 7, 5}, {}, "Clear Ink", 5},
        {"spot inks", inks, {1, 2, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording file(false);
        const size_t entry = RecordColourEntry(file, c.color);
        ASSERT_NE(entry, 0u);
        size_t at = entry;
        ASSERT_EQ(file.bytes[at], 10);
        // Steps over the whole colour, which the earlier tests read, to the fields for readers
        // that cannot take it.
        at += U16(file.bytes, at + 1);
        std::vector<int> tags;
        size_t last = at;
        // The step is never less than a field's header, and at most 16 tags are collected, so a
        // damaged entry ends the loop instead of hanging the test.
        for (; file.bytes.at(at) != budi::kTagEnd && tags.size() < 16;
             at += std::max<size_t>(U16(file.bytes, at + 1), 3)) {
            tags.push_back(file.bytes[at]);
            last = at;
        }
        EXPECT_EQ(tags, c.tags);
        if (!c.last.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(file.bytes.begin() + static_cast<ptrdiff_t>(last) + 1,
                                           file.bytes.begin() + static_cast<ptrdiff_t>(last + 1 + c.last.size())),
                      c.last);
        }
        if (c.name == std::string("spot inks")) {
            // The model byte, the palette byte, then the inks as the colour library stores them.
            EXPECT_EQ(file.bytes[last + 3], 26);
            const size_t end = last + U16(file.bytes, last + 1);
            const std::span<const uint8_t> block(file.bytes.data() + last + 5, end - (last + 5));
            TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(block));
            TamClr::InputArchive archive(io);
            WClrColorDeviceN read;
            ASSERT_TRUE(archive.BeginNullTag() && read.LoadFrom(archive));
            EXPECT_EQ(CLR_COLORSPEC::MakeDEVICEN(read), c.color);
        }
        // Readers that cannot take the whole colour read it from the field of its level.
        std::vector<uint8_t> withoutWhole = file.bytes;
        // Turns tag 10 of the whole colour into 11. The player then has to build the colour from
        // the fields behind it, which is the path being tested.
        withoutWhole[entry] = 11;
        classic_test::ViewerPort port;
        ASSERT_EQ(classic_test::PlayWhole(withoutWhole, port), UDIRC_OK);
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u);
        ASSERT_TRUE(rectangles[0].fill);
        const CLR_COLORSPEC& read = rectangles[0].fill->GetUniform().color;
        // A colour without a field of its level comes back as its classic value.
        const bool classic = c.tags.size() == 2;
        if (c.ink.empty())
            EXPECT_EQ(ColorsAreSimilar(read, c.color), !classic || c.color.GetType() <= ClrColorType::Gray);
        else
            EXPECT_EQ(WClrPaletteMgr::Instance()->GetColorName(read), TamUtils::DataEncoding::AnsiDecode(c.ink));
        if (!c.ink.empty()) {
            // The name, then the ink by name over its process colour, as a named ink of the custom palette.
            const size_t named = last + 3;
            EXPECT_EQ(file.bytes[named], 22);
            EXPECT_EQ(file.bytes[named + 1], 5);
            const uint32_t length = U32(file.bytes, named + 5);
            EXPECT_EQ(std::string(file.bytes.begin() + static_cast<ptrdiff_t>(named + 9),
                                  file.bytes.begin() + static_cast<ptrdiff_t>(named + 9 + length)),
                      c.ink);
            EXPECT_EQ(file.bytes[named + 9 + length], c.processModel);
            EXPECT_EQ(file.bytes[named + 10 + length], 5);
        }
    }
}

TEST(ClassicRecorder, TintsKeepTheirColoursAsRgb) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        TINT tint;
        tint.owner = 0x1234;
        tint.kind = TintKind::FallingHueRamp;
        tint.color = CLR_COLORSPEC::MakeRGB(255, 0, 0);
        tint.secondColor = CLR_COLORSPEC::MakeRGB(0, 0, 255);
        tint.amount = 500;
        // The tint is taken without opening a page, unlike a shape, so the page later holds four
        // records: begin, push, pop and end.
        ASSERT_EQ(file.Send(UDIMSG_PUSHTINT, &tint), UDIRC_OK) << "outside a page: kept, not written";
        ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_PUSHTINT, &tint), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POPTINT), UDIRC_OK);
        const Chunk riff = file.Finish();
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        ASSERT_EQ(records.size(), 4u);
        const size_t at = records[1].operands + (form16 ? 0 : 3);
        // The kind is the first byte. The 16-bit form cannot name this one and stores 0.
        EXPECT_EQ(file.bytes[at], form16 ? 0 : 10) << "the 16-bit form has fewer kinds";
        // Each colour is three 16-bit parts from +2 on. The 32-bit form adds a second colour at
        // +8, whose blue is at +12, and so its values start at +14; without it they start at +8.
        EXPECT_EQ(U16(file.bytes, at + 2), 255);
        EXPECT_EQ(U16(file.bytes, at + 4), 0);
        const size_t values = at + (form16 ? 8 : 14);
        if (!form16) {
            EXPECT_EQ(U16(file.bytes, at + 12), 255) << "the blue of the second colour";
        }
        EXPECT_EQ(U16(file.bytes, values), 500);
        // The owner lies six bytes behind the amount.
        EXPECT_EQ(U32(file.bytes, values + 6), 0x1234u);
        EXPECT_EQ(Code(records[2], form16), 104);
    }
}

TEST(ClassicRecorder, MarkedPartsEndWhereTheirMarksSay) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        tagRECT box{0, 254, 254, 0};
        UDI_RECTANGLE shape(nullptr, 127, 127, 254, 254, 0, 0, &box);
        udi::ExpandedPart expanded{UDIMSG_BEGINTABLE};
        udi::ExpandedPart native{UDIMSG_EXTRUDE};
        udi::ExpandedPart unknown{UDIMSG_POLYCURVE};
        // Neither a kind that cannot be marked nor a missing payload opens a page or writes a
        // mark. Both count as failures of the recording, unlike a page that is refused for its
        // nesting, so `Finish` is told to expect this answer.
        EXPECT_EQ(file.Send(UDIMSG_BEGINEXPANDED, &unknown), UDIRC_NOPAYLOAD);
        EXPECT_EQ(file.Send(kMsgBeginNativePart, nullptr), UDIRC_NOPAYLOAD);
        ASSERT_EQ(file.Send(UDIMSG_BEGINEXPANDED, &expanded), UDIRC_OK) << "begins a page";
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        // The end messages write no record. They fill in the offset of the mark that the begin
        // message left.
        ASSERT_EQ(file.Send(UDIMSG_ENDEXPANDED, &expanded), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgBeginNativePart, &native), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgEndNativePart, &native), UDIRC_OK);
        const Chunk riff = file.Finish(UDIRC_NOPAYLOAD);
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const std::vector<int> codes = CodesOf(records, form16);
        // The mark for an expanded part, 112, exists in the 32-bit form alone; the mark for a
        // native part, 111, is in both. This is also why the native mark is the third record in
        // one form and the fourth in the other.
        const std::vector<int> expected =
            form16 ? std::vector<int>{9, 68, 111, 68, 10} : std::vector<int>{9, 112, 68, 111, 68, 10};
        ASSERT_EQ(codes, expected);
        // Each mark holds the offset just behind what it covers.
        const size_t tag = form16 ? 0 : 3;
        const size_t nativeMark = form16 ? 2 : 3;
        // The mark covers one rectangle, so its offset is the start of the record two places on:
        // here the end of the page.
        EXPECT_EQ(file.At(U32(file.bytes, records[nativeMark].operands + tag)), records[nativeMark + 2].start);
        if (!form16) {
            EXPECT_EQ(file.At(U32(file.bytes, records[1].operands + tag)), records[3].start);
            // Behind the offset comes a second tagged field with the kind of part that was marked.
            EXPECT_EQ(U32(file.bytes, records[1].operands + tag + 4 + 3), 2u) << "a table";
            EXPECT_EQ(U32(file.bytes, records[3].operands + tag + 4 + 3), 3u) << "an extrusion";
        }
    }
}

TEST(ClassicRecorder, ScreensOfSpotFunctionsCarryTheFunctionsName) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        CLR_SCREENSPEC screen;
        screen.type = ClrScreenType::PostScriptFunction;
        screen.userFunction = 4000;  // known to no table
        screen.frequency = 85;
        screen.overprint = 1;
        // The screen goes in with the fill. The list has to hold one entry, so no default screen
        // may be entered beside it.
        TOV_FILL fill(Grey(3), screen);
        const size_t entry = RecordListEntry(file, fill, "rscr");
        ASSERT_NE(entry, 0u);
        size_t at = entry + (form16 ? 0 : 3);
        // The fixed part is 13 bytes: type and frequency in 2 each, the function and the angle in
        // 4 each, and the overprint byte.
        EXPECT_EQ(U16(file.bytes, at), 3);
        EXPECT_EQ(U16(file.bytes, at + 2), 85);
        EXPECT_EQ(U32(file.bytes, at + 4), 4000u);
        // The angle is the default of 45 degrees. The 32-bit form counts millionths of a degree,
        // the 16-bit form tenths.
        EXPECT_EQ(U32(file.bytes, at + 8), form16 ? 450u : 45'000'000u) << "the angle in tenths of a degree";
        EXPECT_EQ(file.bytes[at + 12], 1);
        // The name follows the fixed part, in the 32-bit form behind a field header of its own.
        // Function 4000 has no name, so the stored length is 1 for the terminator alone.
        at += 13 + (form16 ? 0 : 3);
        EXPECT_EQ(U16(file.bytes, at), 1) << "an empty name with its terminator";
        EXPECT_EQ(file.bytes[at + 2], 0);
        if (!form16) {
            EXPECT_EQ(file.bytes[at - 3], 2) << "in a field of its own";
            EXPECT_EQ(file.bytes[at + 3], 255);
        }
    }
}

/// An arrowhead block of a triangle, with its points where the head says.
vek::OwnedBlock Triangle() {
    constexpr size_t kCount = 4;
    // The head, the points and the node types share one block whose size depends on the number of
    // nodes, so the offset of the points has to be stored in the head as well.
    std::vector<uint8_t> bytes(TOV_ARROWHEAD::BlockSize(kCount));
    auto* head = reinterpret_cast<TOV_ARROWHEAD*>(bytes.data());
    head->shortenLength = 2540;
    head->hostValue = 9;
    head->name[0] = u'A';
    head->nodeCount = kCount;
    head->pointOffset = static_cast<uint16_t>(TOV_ARROWHEAD::PointOffset(kCount));
    // Three corners and the first one again; the last node type, 0x09, closes the figure.
    const tagPOINT points[kCount] = {{0, 254}, {508, 0}, {0, -254}, {0, 254}};
    const NODETYPE types[kCount] = {0x00, 0x01, 0x01, 0x09};
    for (size_t i = 0; i < kCount; ++i) {
        head->SetPoint(i, points[i]);
        head->NodeTypes()[i] = types[i];
    }
    // The returned block owns a copy, since the local vector ends with this function.
    return vek::OwnedBlock::CopyOf(bytes);
}

/// A line with a triangle at its end.
struct ArrowedLine {
    // `Ending` is static because it runs while the members are still being built. Their order
    // matters: the arrowhead block first, then the outline that holds its handle, then the bundle,
    // and `line` last, which points at the others. The struct must therefore not be copied, and
    // the block has to stay alive as long as the outline is used.
    static TOV_OUTLINE Ending(HMEM arrowhead) {
        TOV_OUTLINE outline(Grey(0), 254);
        outline.endArrowhead = arrowhead;
        return outline;
    }
    vek::OwnedBlock arrow = Triangle();
    TOV_OUTLINE outline = Ending(arrow.get());
    DISPATTRIB bundle{nullptr, &outline};
    tagRECT box{0, 254, 2540, 0};
    std::vector<tagPOINT> points{{0, 0}, {2540, 0}};
    std::vector<NODETYPE> types{0x00, 0x01};
    UDI_POLYCURVE line{&bundle, 2, points.data(), types.data(), &box};
};

TEST(ClassicRecorder, ArrowheadsAreWrittenOnceAndIndexed) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        ArrowedLine arrowed;
        UDI_POLYCURVE& line = arrowed.line;
        // The recorder says that it can store the outline itself, so the arrowhead is not left to
        // be drawn as a shape by somebody else.
        ASSERT_EQ(file.recorder->CanDoEffect(UDIEFFECT_OUTLINE, &arrowed.outline), 1);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &line), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &line), UDIRC_OK);
        const Chunk riff = file.Finish();
        const Chunk* arrows = riff.Find("rarw");
        ASSERT_TRUE(arrows);
        const auto master = MasterIndex(file, riff);
        const Chunk* index = ChildAt(riff, file.At(master.at(budi::kMasterArrowheads)));
        ASSERT_TRUE(index);
        ASSERT_EQ(index->id, "ixtl");
        ASSERT_EQ(U16(file.bytes, index->dataStart), 1) << "one arrowhead for both lines";
        const size_t kindAt = index->dataStart + (form16 ? 2 : 4);
        EXPECT_EQ(U16(file.bytes, kindAt), budi::kKindArrowhead);
        // The index leads to the entry inside the arrowhead chunk and not to the chunk. The first
        // entry starts where the chunk's data does.
        const size_t entry = file.At(U32(file.bytes, kindAt + 2));
        EXPECT_EQ(entry, arrows->dataStart) << "the first entry starts the chunk";
        const size_t count = entry + (form16 ? 0 : 3);
        ASSERT_EQ(U16(file.bytes, count), 4);
        const int32_t scale = form16 ? 254 : 1;
        // The entry has the number of nodes, then the points. The first point, (0, 254), is (0, 1)
        // in the 16-bit form.
        EXPECT_EQ(Lengths(file.bytes, count + 2, 2, form16), (std::vector<int32_t>{0, 254 / scale}));
        // Behind the count lie four points of 4 or 8 bytes, then one byte per node type, then the
        // length by which the line is shortened, 2540, or 10 in 16-bit units.
        const size_t typesAt = count + 2 + 4 * (form16 ? 4 : 8);
        EXPECT_EQ(file.bytes[typesAt + 3], 0x09);
        EXPECT_EQ(Lengths(file.bytes, typesAt + 4, 1, form16), (std::vector<int32_t>{2540 / scale}));
        const Chunk* pairs = riff.Find("rota");
        ASSERT_TRUE(pairs);
        const size_t pair = pairs->dataStart + 2;  // the pairs follow the count bare, in both forms
        // A pair names the arrowhead at the start and the one at the end, counted from 1; 0 means
        // none. This line has one at its end.
        EXPECT_EQ(U16(file.bytes, pair), 0);
        EXPECT_EQ(U16(file.bytes, pair + 2), 1);
    }
}

// The index lists its tables in a fixed order: the bitmap blocks come before the arrowheads.
TEST(ClassicRecorder, TheIndexListsBitmapBlocksBeforeArrowheads) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16);
        Recording file(form16);
        ArrowedLine arrowed;
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &arrowed.line), UDIRC_OK);
        // A checkerboard of 8 by 8 makes the recorder store a bitmap block, although the line with
        // the arrowhead was sent before it. An index in the order of use would list the arrowhead
        // first.
        TOV_FILL bitmap = support::MakeMonoBitmapFill(
            TovFillType::MonoBitmap, 8, 8, [](int x, int y) { return (x + y) % 2 == 0; }, {2540, 2540, 0, 0, 0, 0});
        DISPATTRIB patterned(&bitmap, nullptr);
        tagRECT box{0, 2540, 2540, 0};
        UDI_RECTANGLE square(&patterned, 1270, 1270, 2540, 2540, 0, 0, &box);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &square), UDIRC_OK);
        const Chunk riff = file.Finish();
        const Chunk* index = nullptr;
        // The list chunks share one id, so the index is found by its form.
        for (const Chunk& child : riff.children)
            index = child.form == "indx" ? &child : index;
        ASSERT_TRUE(index);
        std::vector<std::string> listed;
        for (const Chunk& child : index->children) {
            const bool table = child.id == "ixtl";
            // Tables share one id as well and are told apart by the kind stored in them: behind
            // the count, and in the 32-bit form also behind the size of an entry.
            listed.push_back(table ? "ixtl " + std::to_string(U16(file.bytes, child.dataStart + (form16 ? 2 : 4)))
                                   : child.id);
        }
        EXPECT_EQ(listed, (std::vector<std::string>{"ixlr", "ixtl 3", "ixpg", "ixtl 5", "ixtl 6", "ixmr"}));
        const auto master = MasterIndex(file, riff);
        // The addresses can be compared because `ChildAt` answers with a chunk of the same tree.
        EXPECT_EQ(ChildAt(riff, file.At(master.at(budi::kMasterBitmaps))), &index->children[3]);
        EXPECT_EQ(ChildAt(riff, file.At(master.at(budi::kMasterArrowheads))), &index->children[4]);
    }
}

// An arrowhead belongs to the keyed block that draws it: the lines of one block share it, another block has its own.
TEST(ClassicRecorder, EachKeyedBlockHasArrowheadsOfItsOwn) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        ArrowedLine arrowed;
        UDI_POLYCURVE& line = arrowed.line;
        // The two keys differ, so the blocks do. The same arrowhead block is used for the three
        // lines, and the index must hold two entries: one for the first block's two lines and one
        // for the second block.
        BUDITempFileRef first{.tempFileId = 5};
        BUDITempFileRef second{.tempFileId = 6};
        ASSERT_EQ(file.Send(kMsgBeginKeyedBlock, &first), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &line), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &line), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgEndKeyedBlock, &first), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgBeginKeyedBlock, &second), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &line), UDIRC_OK);
        ASSERT_EQ(file.Send(kMsgEndKeyedBlock, &second), UDIRC_OK);
        const Chunk riff = file.Finish();
        const auto master = MasterIndex(file, riff);
        const Chunk* index = ChildAt(riff, file.At(master.at(budi::kMasterArrowheads)));
        ASSERT_TRUE(index);
        EXPECT_EQ(U16(file.bytes, index->dataStart), 2) << form16;
    }
}

/// Opens a text group over `box` with a style of `font` at `size`, of glyphs when `glyphs`.
void BeginText(Recording& file, DISPATTRIB& bundle, tagRECT& box, int32_t font, int32_t size, bool glyphs = false,
               FONTSTYLE fontStyle = 0) {
    // The group is left open for the caller to fill and to end. A failed assertion in here leaves
    // just this function, and the calling test goes on.
    UDI_TEXTGROUP group(&bundle, nullptr, &box);
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
    UDI_TEXTSTYLE style;
    style.attrib = &bundle;
    style.fontId = font;
    style.fontStyle = fontStyle;
    style.size = size;
    style.glyphIndices = glyphs;
    ASSERT_EQ(file.Send(UDIMSG_SETTEXTSTYLE, &style), UDIRC_OK);
}

TEST(ClassicRecorder, TextStreamsArePatchedAndTheirFontsDescribedOnce) {
    const int32_t font = CFMGetDefaultFontNum();
    ASSERT_NE(font, vek::kNoFont);
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16 ? "16-bit" : "32-bit");
        Recording file(form16);
        TOV_FILL fill(Grey(0));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 25400, 25400, 0};
        // The text group and the stream name the same font, through a style, a paragraph and a
        // character format, and must share one description of it.
        BeginText(file, bundle, box, font, 2540);
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
        UDI_TEXTSTREAM stream;
        ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
        UDI_TEXTFRAME frame;
        ASSERT_EQ(file.Send(UDIMSG_TEXTFRAME, &frame), UDIRC_OK);
        TOV_TXT_Attributes paragraph;
        paragraph.fonts.fontIds.fill(font);
        ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
        TOV_TXT_CharInfo info;
        info.flags = TOV_TXT_CharInfo::kFont;
        info.fontId = font;
        ASSERT_EQ(file.Send(UDIMSG_CHARINFO, &info), UDIRC_OK);
        const std::vector<CGlbChar> text = CGlbChar::WStrToGlbStr(u"ab");
        // Both characters use format 0, the one sent just before.
        std::vector<int32_t> indices{0, 0};
        std::vector<TOV_TXT_FITTEXTSHIFT> shifts(2);
        UDI_CHARACTERS characters{2, text.data(), indices.data(), shifts.data()};
        ASSERT_EQ(file.Send(UDIMSG_CHARACTERS, &characters), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
        const Chunk riff = file.Finish();

        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const std::vector<int> codes = CodesOf(records, form16);
        // The narrow form keeps each character's shift as a format of its own, before the run.
        std::vector<int> expected{9, 72, 85, 73, 111, 20, 98, 99, 101};
        if (form16)
            expected.insert(expected.end(), {101, 101});
        expected.insert(expected.end(), {102, 100, 21, 10});
        EXPECT_EQ(codes, expected);
        const auto begin = std::ranges::find(codes, budi::BUDICMD_BEGINTEXTSTREAM) - codes.begin();
        // Behind the record's header, the field header of the 32-bit form, two further bytes and
        // the box lie the numbers that are filled in at the end of the stream.
        const size_t fields = records[static_cast<size_t>(begin)].start + (form16 ? 6 : 9) + (form16 ? 8 : 16);
        EXPECT_EQ(U16(file.bytes, fields), 1) << "frames";
        EXPECT_EQ(U16(file.bytes, fields + 2), 1) << "paragraphs";
        // The stream counts its own begin and end: 20, 98, 99, 101, 102, 100 and 21 make 7. The
        // 16-bit form has one more format for each of the two characters, hence 9.
        EXPECT_EQ(U32(file.bytes, fields + 4), form16 ? 9u : 7u) << "records of the stream";

        // One description for the style, the paragraph and the format, indexed and named by the master index.
        const Chunk* fonts = riff.Find("rfnt");
        ASSERT_TRUE(fonts);
        const auto master = MasterIndex(file, riff);
        const Chunk* index = ChildAt(riff, file.At(master.at(budi::kMasterFonts)));
        ASSERT_TRUE(index);
        ASSERT_EQ(index->id, "ixtl");
        EXPECT_EQ(U16(file.bytes, index->dataStart), 1);
        const size_t kindAt = index->dataStart + (form16 ? 2 : 4);
        EXPECT_EQ(U16(file.bytes, kindAt), budi::kKindFont);
        EXPECT_EQ(file.At(U32(file.bytes, kindAt + 2)), fonts->dataStart);
        vek::FontFaceRecord face;
        ASSERT_TRUE(CFMGetFace(font, face));
        const size_t name = fonts->dataStart + (form16 ? 0 : 3);
        const std::string narrow(face.name.begin(), face.name.end());
        // The stored length counts the terminator, so it is one more than the name.
        EXPECT_EQ(U16(file.bytes, name), narrow.size() + 1);
        EXPECT_EQ(std::string(file.bytes.begin() + static_cast<ptrdiff_t>(name) + 2,
                              file.bytes.begin() + static_cast<ptrdiff_t>(name + 2 + narrow.size())),
                  narrow);
    }
}

TEST(ClassicRecorder, AFontDescriptionStoresTheStyleWithItsFieldsMoved) {
    const int32_t font = CFMGetDefaultFontNum();
    ASSERT_NE(font, vek::kNoFont);
    vek::FontFaceRecord face;
    ASSERT_TRUE(CFMGetFace(font, face));
    // The style lies behind the name, so its place depends on the length of the default font's
    // name, with one byte for the terminator.
    const size_t nameLength = std::string(face.name.begin(), face.name.end()).size() + 1;
    // Each field moves as a whole; the top bit is dropped and bit 0 of the stored value is always clear.
    const struct {
        // Bits 0 to 17 move up by 14, bits 18 to 20 down by 7, bits 27 and 28 down by 24 and bit
        // 30 down by 28. So 7 << 18 becomes 7 << 11, and 0x3FFFF becomes 0xFFFFC000.
        uint32_t style;
        uint32_t stored;
    } cases[] = {{1u, 1u << 14},
                 {1u << 30, 1u << 2},
                 {1u << 31, 0},
                 {0x3FFFFu, 0xFFFFC000u},
                 {7u << 18 | 3u << 27, 7u << 11 | 3u << 3}};
    for (const auto& [style, stored] : cases) {
        Recording file(false);
        TOV_FILL fill(Grey(0));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 25400, 25400, 0};
        // The font is described as soon as a style names it; the group needs no characters for
        // that.
        BeginText(file, bundle, box, font, 2540, false, style);
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
        const Chunk riff = file.Finish();
        const Chunk* fonts = riff.Find("rfnt");
        ASSERT_TRUE(fonts) << style;
        // The 32-bit form's tag header, the counted name with its terminator, then the style.
        EXPECT_EQ(U32(file.bytes, fonts->dataStart + 3 + 2 + nameLength), stored) << std::hex << style;
    }
}

// A shaped frame is as high as its path, whose points the long form keeps after a 16-bit count, as its player reads
// every point list.
TEST(ClassicRecorder, AShapedTextFrameKeepsItsPathBehindA16BitCount) {
    Recording file(false);
    UDI_TEXTSTREAM stream;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    std::vector<tagPOINT> points{{0, 0}, {2540, 5080}, {5080, -2540}};
    std::vector<NODETYPE> types{0x00, 0x01, 0x09};
    UDI_TEXTFRAME frame;
    frame.columns.count = 1;
    frame.columns.entries[0] = {5080, 0};
    frame.path = {3, points.data(), types.data()};
    // The height and the width given here are decoys: the path decides. Its box runs from -2540 to
    // 5080, so the stored height is -2540 - 5080 = -7620, and the width is stored as 0.
    frame.height = -100;
    frame.width = 200;
    ASSERT_EQ(file.Send(UDIMSG_TEXTFRAME, &frame), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
    const Chunk riff = file.Finish();
    const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
    const auto record =
        std::ranges::find_if(records, [](const Record& r) { return r.code == budi::BUDICMD_TEXTFRAME; });
    ASSERT_NE(record, records.end());
    // Maps each field's tag to where its content starts, 3 bytes behind the tag. The loop is
    // bounded in the same way as the one for the colour entries.
    std::map<int, size_t> tags;
    for (size_t at = record->operands; file.bytes.at(at) != budi::kTagEnd && tags.size() < 16;
         at += std::max<size_t>(U16(file.bytes, at + 1), 3))
        tags[file.bytes[at]] = at + 3;
    ASSERT_TRUE(tags.contains(2) && tags.contains(4));
    // The sizes: the bottom minus the top of the path's box, and 0.
    EXPECT_EQ(Lengths(file.bytes, tags[2], 2, false), (std::vector<int32_t>{-7620, 0}));
    // Field 4 is the path: two bytes of count, three points of 8 bytes, then the node types. The
    // third type is therefore at 2 + 24 + 2.
    EXPECT_EQ(U16(file.bytes, tags[4]), 3);
    EXPECT_EQ(Lengths(file.bytes, tags[4] + 2, 6, false), (std::vector<int32_t>{0, 0, 2540, 5080, 5080, -2540}));
    EXPECT_EQ(file.bytes[tags[4] + 2 + 24 + 2], 0x09);

    std::vector<tagPOINT> played;
    classic_test::ViewerPort port;
    // The points are copied while the message is handled, because they reach the test just through
    // its payload. They have to equal the points that were recorded.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_TEXTFRAME) {
            const auto* shaped = static_cast<UDI_TEXTFRAME*>(payload);
            played.assign(shaped->path.points, shaped->path.points + shaped->path.count);
        }
    };
    ASSERT_EQ(classic_test::PlayWhole(file.bytes, port), UDIRC_OK);
    EXPECT_EQ(played, points);
}

// A record that cannot be finished is dropped whole: no reader finds half a paragraph, or a frame without its kind.
TEST(ClassicRecorder, ARecordRefusedHalfWayLeavesNothingOfItself) {
    const int32_t font = CFMGetDefaultFontNum();
    ASSERT_NE(font, vek::kNoFont);
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16);
        Recording file(form16);
        UDI_TEXTSTREAM stream;
        ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
        TOV_TXT_Attributes paragraph;
        paragraph.fonts.fontIds.fill(font);
        // No stored value exists for this alignment. The refusal comes after the record was begun,
        // so what was already put together has to be thrown away.
        paragraph.alignment = udi::ParagraphAlignment{6};
        EXPECT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_WRITEFAILED);
        UDI_TEXTFRAME frame;
        frame.verticalJustify = static_cast<TXT_VJustify>(4);
        // The 16-bit form accepts a frame with this justification, and its record is there; the
        // 32-bit form refuses it and leaves none.
        EXPECT_EQ(file.Send(UDIMSG_TEXTFRAME, &frame), form16 ? UDIRC_OK : UDIRC_WRITEFAILED);
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
        // The stream could still be ended and the file still tiles, so a refused record does not
        // stop the recording.
        const Chunk riff = file.Finish(UDIRC_WRITEFAILED);
        const std::vector<int> codes = CodesOf(RecordsOf(file.bytes, *riff.Find("page")), form16);
        EXPECT_EQ(std::ranges::count(codes, budi::BUDICMD_BEGINPARAGRAPH), 0);
        EXPECT_EQ(std::ranges::count(codes, budi::BUDICMD_TEXTFRAME), form16 ? 1 : 0);
    }
}

TEST(ClassicRecorder, ARunOfGlyphsKeepsTheTextOfItsClusters) {
    Recording file(false);
    TOV_FILL fill(Grey(0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 25400, 254000, 0};
    // The last argument makes the style one of glyphs, so the characters of the run are glyph
    // numbers and carry no text by themselves.
    BeginText(file, bundle, box, CFMGetDefaultFontNum(), 25400, true);
    // A ligature and a plain glyph, as a sender of shaped text gives them.
    const std::shared_ptr<ITamGlyphCluster> clusters[] = {std::make_shared<support::TextCluster>(u"fi", 500),
                                                          std::make_shared<support::TextCluster>(u"x", 300)};
    const CGlbChar glyphs[] = {CGlbChar::FromGlyphIndex(36), CGlbChar::FromGlyphIndex(37)};
    const tagPOINT positions[] = {{0, 0}, {500, 0}};
    UDI_DRAWCHARS run(2, glyphs, positions, clusters);
    ASSERT_EQ(file.Send(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
    const Chunk riff = file.Finish();
    const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
    const auto chars = std::ranges::find(records, budi::BUDICMD_DRAWCHARS, &Record::code);
    ASSERT_NE(chars, records.end());
    // Field 2 keeps the text as a 32-bit count of 16-bit units. Here it holds 3 units for 2
    // glyphs.
    const size_t text = FieldContent(file.bytes, chars->operands, 2);
    ASSERT_NE(text, 0u);
    std::u16string units;
    for (uint32_t i = 0; i < U32(file.bytes, text); ++i)
        units.push_back(static_cast<char16_t>(U16(file.bytes, text + 4 + 2 * i)));
    EXPECT_EQ(units, u"fix");
}

TEST(ClassicRecorder, OneThumbnailLiesBetweenPages) {
    Recording file(false);
    uint8_t picture[] = {1, 2, 3};
    udi::Thumbnail thumbnail{picture, 3};
    udi::Thumbnail empty{picture, 0};
    ASSERT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_OK);
    // The answer is OK, but nothing is stored and the one place is not used up, as the third
    // attempt shows.
    EXPECT_EQ(file.Send(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_OK) << "ignored inside a page";
    ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
    EXPECT_EQ(file.Send(UDIMSG_THUMBNAIL, &empty), UDIRC_THUMBNAILREFUSED);
    EXPECT_EQ(file.Send(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_OK);
    EXPECT_EQ(file.Send(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_THUMBNAILREFUSED) << "a second one";
    // Neither refusal counts against the recording, so it ends without a failure.
    const Chunk riff = file.Finish();
    std::vector<const Chunk*> thumbnails;
    riff.CollectAll("DISP", thumbnails);
    ASSERT_EQ(thumbnails.size(), 1u);
    // Four bytes of a leading number and the three bytes of the picture, without padding in the
    // size.
    EXPECT_EQ(thumbnails[0]->size, 7u);
    EXPECT_EQ(U32(file.bytes, thumbnails[0]->dataStart), 8u);
    EXPECT_EQ(file.bytes[thumbnails[0]->dataStart + 6], 3);
    const size_t header = riff.Find("cont")->dataStart;
    // This is the header field that holds `kNoOffset` in a file without a thumbnail.
    EXPECT_EQ(ChildAt(riff, file.At(U32(file.bytes, header + 92))), thumbnails[0]);
}

TEST(ClassicRecorder, FillsThatCannotBeStoredAreNotHandled) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        TOV_FILL fountain;
        fountain.SetType(TovFillType::Fountain);
        fountain.GetFountain().InsertColor(0, Grey(30), 0);
        fountain.GetFountain().InsertColor(1, Grey(40), 100);
        // The bitmap fill has its type but no picture, so there is nothing to store.
        TOV_FILL bitmap;
        bitmap.SetType(TovFillType::MonoBitmap);
        tagRECT box{0, 100, 100, 0};
        DISPATTRIB graded(&fountain, nullptr);
        DISPATTRIB patterned(&bitmap, nullptr);
        UDI_RECTANGLE first(&graded, 50, 50, 100, 100, 0, 0, &box);
        UDI_RECTANGLE second(&patterned, 50, 50, 100, 100, 0, 0, &box);
        EXPECT_EQ(file.recorder->CanDoEffect(UDIEFFECT_FILL, &fountain), 1);
        EXPECT_EQ(file.recorder->CanDoEffect(UDIEFFECT_FILL, &bitmap), 0);
        // The fountain record has the older model only: the stages above draw a fountain that spreads beyond its
        // stops, or a conical one.
        for (const auto& change : std::initializer_list<std::function<void(TOV_FOUNTAINFILL&)>>{
                 [](TOV_FOUNTAINFILL& f) { f.SetSpreadMethod(TovFountainFillSpreadMethod::Reflect); },
                 [](TOV_FOUNTAINFILL& f) { f.SetSpreadMethod(TovFountainFillSpreadMethod::Repeat); },
                 [](TOV_FOUNTAINFILL& f) { f.SetType(ClrFountainFillType::Conical); }}) {
            // Each change starts from a copy of the fountain that is accepted, so the refusal is
            // due to that change alone.
            TOV_FILL newer = fountain;
            change(newer.GetFountain());
            EXPECT_EQ(file.recorder->CanDoEffect(UDIEFFECT_FILL, &newer), 0);
        }
        EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &first), UDIRC_OK);
        // A shape that is not handled is passed back to the sender and is no failure: the
        // recording ends with OK, and the page holds the first rectangle alone.
        EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &second), UDIRC_NOTHANDLED);
        const Chunk riff = file.Finish();
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        ASSERT_EQ(records.size(), 3u);
        // The 16-bit record has one byte of flags and then the fill. In the 32-bit one a field
        // header comes before the flags and another before the fill, 7 bytes together.
        const size_t fill = records[1].operands + (form16 ? 1 : 3 + 1 + 3);
        EXPECT_EQ(file.bytes[records[1].operands + (form16 ? 0 : 3)], 1) << "a fill follows";
        EXPECT_EQ(U16(file.bytes, fill), 2) << "a fountain";
        // The two stops, and nothing from the refused shapes.
        EXPECT_EQ(U16(file.bytes, riff.Find("rclr")->dataStart), 2);
    }
}

/// A pattern's picture: two squares, of which the second is filled with the pattern that the data names, if any.
int DrawPicture(void* target, void* data, void* user) {
    // `user` is the counter of the test, so the number of calls shows how often the recorder asked
    // for a picture.
    ++*static_cast<int*>(user);
    TOV_FILL red(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    TOV_FILL inner;
    inner.SetType(TovFillType::Vector);
    // The handle 7 is never followed here; it just has to be non-null and different from the outer
    // one. Since the choice depends on null alone, a picture drawn for 7 would name 7 again, and
    // it is the recorder that has to draw a known pattern once and stop.
    inner.GetVector().data = static_cast<HMEM>(data) == nullptr ? nullptr : reinterpret_cast<HMEM>(uintptr_t{7});
    inner.GetVector().tiling = {2540, 2540, 0, 0, 0, 0};
    DISPATTRIB plain(&red, nullptr);
    DISPATTRIB patterned(data ? &inner : &red, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    auto* port = static_cast<IUDI*>(target);
    UDI_RECTANGLE first(&plain, 1270, 1270, 2540, 2540, 0, 0, &box);
    UDI_RECTANGLE second(&patterned, 1270, 1270, 2540, 2540, 0, 0, &box);
    // The second square is not sent when the first is refused, and the picture then counts as not
    // drawn.
    return port->ObjectConductor(UDIMSG_RECTANGLE, &first) == UDIRC_OK &&
           port->ObjectConductor(UDIMSG_RECTANGLE, &second) == UDIRC_OK;
}

/// A pattern's picture that also sends a thumbnail, noting the answer.
int DrawPictureWithThumbnail(void* target, void*, void* user) {
    // Static, so that the bytes are still there after the call has returned.
    static uint8_t picture[] = {1, 2, 3};
    udi::Thumbnail thumbnail{picture, 3};
    auto* port = static_cast<IUDI*>(target);
    *static_cast<UDI_RC*>(user) = port->ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail);
    TOV_FILL red(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    DISPATTRIB plain(&red, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    UDI_RECTANGLE square(&plain, 1270, 1270, 2540, 2540, 0, 0, &box);
    // The thumbnail's answer is noted for the test but does not decide the result, so the pattern
    // is recorded even though the thumbnail is refused.
    return port->ObjectConductor(UDIMSG_RECTANGLE, &square) == UDIRC_OK;
}

TEST(ClassicRecorder, AThumbnailInsideAProcedureIsRefused) {
    Recording file(false);
    UDI_RC answer = UDIRC_OK;
    TOV_CALLBACK_DATA callbacks;
    callbacks.drawVector = &DrawPictureWithThumbnail;
    callbacks.userData = &answer;
    // The callbacks have to be set before the shape: the picture is asked for when the shape with
    // the pattern is sent.
    ASSERT_EQ(file.Send(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    pattern.GetVector().data = reinterpret_cast<HMEM>(uintptr_t{3});
    pattern.GetVector().tiling = {25400, 25400, 0, 0, 0, 0};
    DISPATTRIB bundle(&pattern, nullptr);
    tagRECT box{0, 254000, 254000, 0};
    UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
    ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    EXPECT_EQ(answer, UDIRC_THUMBNAILREFUSED);
    // The rectangle opened a page by itself. It has to be closed first, since a thumbnail inside a
    // page is ignored with OK and the next check would prove nothing.
    ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
    uint8_t picture[] = {4, 5};
    udi::Thumbnail thumbnail{picture, 2};
    EXPECT_EQ(file.Send(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_OK) << "the file's one thumbnail is still to come";
    const Chunk riff = file.Finish();
    std::vector<const Chunk*> thumbnails;
    riff.CollectAll("DISP", thumbnails);
    EXPECT_EQ(thumbnails.size(), 1u);
}

TEST(ClassicRecorder, PatternPicturesAreProceduresBehindSkipMarks) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16);
        Recording file(form16);
        // Two shapes with pattern 3, which names pattern 7, must add up to two calls. The second
        // shape uses the procedure that is already in the file.
        int drawn = 0;
        TOV_CALLBACK_DATA callbacks;
        callbacks.drawVector = &DrawPicture;
        callbacks.userData = &drawn;
        ASSERT_EQ(file.Send(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
        // The outer picture holds a shape filled with an inner one, whose own picture holds no pattern.
        TOV_FILL outer;
        outer.SetType(TovFillType::Vector);
        outer.GetVector().data = reinterpret_cast<HMEM>(uintptr_t{3});
        outer.GetVector().tiling = {25400, 25400, 0, 0, 0, 0};
        DISPATTRIB bundle(&outer, nullptr);
        tagRECT box{0, 254000, 254000, 0};
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        EXPECT_EQ(drawn, 2) << "each picture once";
        const Chunk riff = file.Finish();
        const Chunk& page = *riff.Find("page");

        // The page's records, with the jump of each skip mark taken: what lies between is chunks of procedures, each
        // with the list of what it refers to.
        std::vector<int> codes;
        std::vector<size_t> procedures;
        // Records and whole chunks are mixed in the page's data, so `RecordsOf` cannot walk it.
        // The mark tells where the records go on, and the chunks between are stepped over by 8
        // bytes of header and their size.
        for (size_t at = page.dataStart; at < page.dataStart + page.size;) {
            const int16_t stored = static_cast<int16_t>(U16(file.bytes, at + 2));
            const int code = form16 ? -stored : stored;
            codes.push_back(code);
            if (code != budi::BUDICMD_NATIVEMARK) {
                at += U16(file.bytes, at);
                continue;
            }
            const size_t target = file.At(U32(file.bytes, at + 4 + (form16 ? 0 : 3)));
            for (size_t chunk = at + U16(file.bytes, at); chunk < target; chunk += 8 + U32(file.bytes, chunk + 4)) {
                const std::string id(file.bytes.begin() + chunk, file.bytes.begin() + chunk + 4);
                // A reference list must not come before the procedure it belongs to, so the first
                // chunk behind a mark has to be a procedure.
                ASSERT_TRUE(id == "proc" || (id == "rlst" && !procedures.empty())) << id;
                if (id == "proc")
                    procedures.push_back(chunk);
            }
            at = target;
        }
        // The mark follows the first rectangle, whose pattern it brings. The second rectangle
        // needs none.
        EXPECT_EQ(codes, (std::vector<int>{budi::BUDICMD_BEGINPAGE, budi::BUDICMD_RECTANGLE, budi::BUDICMD_NATIVEMARK,
                                           budi::BUDICMD_RECTANGLE, budi::BUDICMD_ENDPAGE}));
        // The outer picture's chunk holds the inner one behind a mark of its own.
        ASSERT_EQ(procedures.size(), 1u);
        // Built by hand from the chunk's header at this offset: 8 bytes of id and size, then the
        // data.
        Chunk outerChunk{"proc", "", procedures[0], procedures[0] + 8, U32(file.bytes, procedures[0] + 4), {}};
        size_t at = outerChunk.dataStart;
        std::vector<int> inside;
        size_t innerChunk = 0;
        while (at < outerChunk.dataStart + outerChunk.size) {
            const int code =
                form16 ? -static_cast<int16_t>(U16(file.bytes, at + 2)) : static_cast<int16_t>(U16(file.bytes, at + 2));
            inside.push_back(code);
            const size_t next = at + U16(file.bytes, at);
            if (code == budi::BUDICMD_NATIVEMARK) {
                // The inner procedure starts directly behind the mark's record, and the mark's
                // offset leads past it to the next record.
                innerChunk = next;
                at = file.At(U32(file.bytes, at + 4 + (form16 ? 0 : 3)));
            } else {
                at = next;
            }
        }
        EXPECT_EQ(at, outerChunk.dataStart + outerChunk.size);
        // The mark comes after the square that names the inner pattern, so a reader meets the
        // shape first and the procedure next, as on the page.
        EXPECT_EQ(inside,
                  (std::vector<int>{budi::BUDICMD_BEGINPROCEDURE, budi::BUDICMD_RECTANGLE, budi::BUDICMD_RECTANGLE,
                                    budi::BUDICMD_NATIVEMARK, budi::BUDICMD_ENDPROCEDURE}));
        ASSERT_NE(innerChunk, 0u);
        EXPECT_EQ(std::string(file.bytes.begin() + innerChunk, file.bytes.begin() + innerChunk + 4), "proc");
        const Chunk innerProc{"proc", "", innerChunk, innerChunk + 8, U32(file.bytes, innerChunk + 4), {}};
        const std::vector<Record> innerRecords = RecordsOf(file.bytes, innerProc);
        ASSERT_EQ(CodesOf(innerRecords, form16),
                  (std::vector<int>{budi::BUDICMD_BEGINPROCEDURE, budi::BUDICMD_RECTANGLE, budi::BUDICMD_RECTANGLE,
                                    budi::BUDICMD_ENDPROCEDURE}));
        // The begin record names its end record and counts the records after it: the two shapes and the end.
        const size_t fields = innerRecords[0].operands + (form16 ? 0 : 3) + 4 + (form16 ? 8 : 16);
        EXPECT_EQ(file.At(U32(file.bytes, fields)), innerRecords[3].start);
        EXPECT_EQ(U32(file.bytes, fields + 6), 3u);
        // A procedure is a structure closed inside the one around it: the page holds the outer picture, which holds
        // the inner one.
        const size_t outerFields = outerChunk.dataStart + 4 + (form16 ? 0 : 3) + 4 + (form16 ? 8 : 16);
        EXPECT_EQ(U16(file.bytes, outerFields + 4), 1) << "the outer picture's children";
        EXPECT_EQ(U16(file.bytes, fields + 4), 0) << "the inner picture's children";
        // On a page 6 bytes lie before the box instead of 4. The page has one child although two
        // procedures lie in its data, because the inner one belongs to the outer.
        const size_t pageFields = page.dataStart + 4 + (form16 ? 0 : 3) + 6 + (form16 ? 8 : 16);
        EXPECT_EQ(U16(file.bytes, pageFields + 4), 1) << "the page's children";

        // The procedure index names both chunks in the order of their numbers: the outer picture first.
        const std::map<uint16_t, uint32_t> master = MasterIndex(file, riff);
        ASSERT_TRUE(master.contains(budi::kMasterProcedures));
        const Chunk* index = ChildAt(riff, file.At(master.at(budi::kMasterProcedures)));
        ASSERT_TRUE(index && index->id == "ixpc");
        ASSERT_EQ(U16(file.bytes, index->dataStart), 2);
        // An entry holds the offset of the reference list, then that of the procedure chunk; the
        // 32-bit form has two bytes more.
        const size_t entry = form16 ? 8 : 10;
        const size_t first = index->dataStart + 2 + (form16 ? 0 : 2);
        EXPECT_EQ(file.At(U32(file.bytes, first + 4)), procedures[0]);
        EXPECT_EQ(file.At(U32(file.bytes, first + entry + 4)), innerChunk);
        // Each names the list of what it refers to; the outer one's holds the inner procedure.
        for (const size_t at : {first, first + entry}) {
            const size_t list = file.At(U32(file.bytes, at));
            EXPECT_EQ(std::string(file.bytes.begin() + list, file.bytes.begin() + list + 4), "rlst");
        }
        const size_t outerList = file.At(U32(file.bytes, first)) + 8;
        bool namesInner = false;
        // The items have two sizes, 6 bytes for a reference to a table and 8 for others, so the
        // list has to be walked item by item. Sought is a reference to procedure 2, the inner
        // picture.
        for (uint16_t i = 0, at = 2; i < U16(file.bytes, outerList); ++i) {
            const uint16_t type = U16(file.bytes, outerList + at);
            const uint16_t kind = U16(file.bytes, outerList + at + 2);
            namesInner |= type == budi::kItemTableReference && kind == budi::kProcedureVector &&
                          U16(file.bytes, outerList + at + 4) == 2;
            at += type == budi::kItemTableReference ? 6 : 8;
        }
        EXPECT_TRUE(namesInner);
    }
}

/// Sends `*count` plain squares into `port`; non-zero when all were taken.
int DrawSquares(IUDI* port, const int* count) {
    // A count of 0 sends nothing and still answers 1, so an empty picture counts as drawn and not
    // as a failure.
    TOV_FILL red(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    DISPATTRIB plain(&red, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    UDI_RECTANGLE square(&plain, 1270, 1270, 2540, 2540, 0, 0, &box);
    for (int i = 0; i < *count; ++i) {
        if (port->ObjectConductor(UDIMSG_RECTANGLE, &square) != UDIRC_OK)
            return 0;
    }
    return 1;
}

/// The codes of the records from `at` to `end` with the jump of each mark taken, and per mark the procedure chunks
/// that it jumps over.
struct MarkedContent {
    // `procedures` has one list per mark, in the order of the marks in `codes`; a mark that covers
    // no procedure still has its empty list.
    std::vector<int> codes;
    std::vector<std::vector<size_t>> procedures;
};
MarkedContent MarkedContentOf(const Recording& file, size_t at, size_t end, bool form16) {
    MarkedContent content;
    while (at < end) {
        // The code is taken from +2 and the size from the first word, so the records walked here
        // must have the short header.
        const int16_t stored = static_cast<int16_t>(U16(file.bytes, at + 2));
        const int code = form16 ? -stored : stored;
        content.codes.push_back(code);
        if (code != budi::BUDICMD_NATIVEMARK) {
            at += U16(file.bytes, at);
            continue;
        }
        const size_t target = file.At(U32(file.bytes, at + 4 + (form16 ? 0 : 3)));
        content.procedures.emplace_back();
        // Other chunks, such as reference lists, are stepped over without being noted.
        for (size_t chunk = at + U16(file.bytes, at); chunk < target; chunk += 8 + U32(file.bytes, chunk + 4)) {
            if (std::string(file.bytes.begin() + chunk, file.bytes.begin() + chunk + 4) == "proc")
                content.procedures.back().push_back(chunk);
        }
        at = target;
    }
    return content;
}

// A shape whose pattern and container content both wait to be drawn: the content below items is written first, then
// the pattern, each kind behind a mark of its own; content that draws shapes flushes the pattern inside itself.
TEST(ClassicRecorder, PendingProceduresAreWrittenKindByKindBehindMarksOfTheirOwn) {
    for (const bool form16 : {true, false}) {
        for (const int squares : {0, 2}) {
            SCOPED_TRACE(testing::Message() << form16 << " " << squares);
            Recording file(form16);
            TOV_CALLBACK_DATA callbacks;
            // The callbacks are plain function pointers, so these lambdas cannot capture. The
            // number of squares comes in through the user data, and the pattern's own number is a
            // static.
            callbacks.drawVector = [](void* target, void*, void*) {
                static const int one = 1;
                return DrawSquares(static_cast<IUDI*>(target), &one);
            };
            callbacks.drawBelowItem = [](IUDI* target, HMEM, void* user) {
                return DrawSquares(target, static_cast<const int*>(user));
            };
            // The callbacks read the number and do not write it, so taking the const away does no
            // harm.
            callbacks.userData = const_cast<int*>(&squares);
            ASSERT_EQ(file.Send(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
            TOV_FILL pattern;
            pattern.SetType(TovFillType::Vector);
            pattern.GetVector().data = reinterpret_cast<HMEM>(uintptr_t{3});
            pattern.GetVector().tiling = {25400, 25400, 0, 0, 0, 0};
            // The handle 2 is just a name for the content; the callback that draws it does not
            // look at it.
            TOV_CONTAINER content{reinterpret_cast<HMEM>(intptr_t{2}), 1};
            DISPATTRIB bundle(&pattern, nullptr);
            bundle.container = &content;
            tagRECT box{0, 254000, 254000, 0};
            UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
            ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
            const Chunk riff = file.Finish();
            const Chunk& page = *riff.Find("page");

            // The pattern was named first, so it is procedure 1; the content is procedure 2.
            const std::map<uint16_t, uint32_t> master = MasterIndex(file, riff);
            const Chunk* index = ChildAt(riff, file.At(master.at(budi::kMasterProcedures)));
            ASSERT_TRUE(index && index->id == "ixpc");
            ASSERT_EQ(U16(file.bytes, index->dataStart), 2);
            // The entries lie in the order of the procedures' numbers, which need not be the order
            // of the chunks in the file: the content is written first but is number 2.
            const size_t first = index->dataStart + 2 + (form16 ? 0 : 2);
            const size_t patternChunk = file.At(U32(file.bytes, first + 4));
            const size_t contentChunk = file.At(U32(file.bytes, first + (form16 ? 8 : 10) + 4));

            const MarkedContent onPage = MarkedContentOf(file, page.dataStart, page.dataStart + page.size, form16);
            // Walks the inside of the content's chunk, behind its 8 bytes of header, in the same
            // way as the page.
            const MarkedContent inContent =
                MarkedContentOf(file, contentChunk + 8, contentChunk + 8 + U32(file.bytes, contentChunk + 4), form16);
            using Chunks = std::vector<std::vector<size_t>>;
            const std::vector<int> square(squares, budi::BUDICMD_RECTANGLE);
            std::vector<int> contentCodes{budi::BUDICMD_BEGINPROCEDURE};
            contentCodes.insert(contentCodes.end(), square.begin(), square.end());
            // Without squares nothing inside the content calls for the pattern, which then waits
            // until the content is written and gets the second mark on the page.
            if (squares == 0) {
                EXPECT_EQ(onPage.codes,
                          (std::vector<int>{budi::BUDICMD_BEGINPAGE, budi::BUDICMD_RECTANGLE, budi::BUDICMD_NATIVEMARK,
                                            budi::BUDICMD_NATIVEMARK, budi::BUDICMD_ENDPAGE}));
                EXPECT_EQ(onPage.procedures, (Chunks{{contentChunk}, {patternChunk}}));
                EXPECT_TRUE(inContent.procedures.empty());
            } else {
                EXPECT_EQ(onPage.codes, (std::vector<int>{budi::BUDICMD_BEGINPAGE, budi::BUDICMD_RECTANGLE,
                                                          budi::BUDICMD_NATIVEMARK, budi::BUDICMD_ENDPAGE}));
                EXPECT_EQ(onPage.procedures, (Chunks{{contentChunk}}));
                // The content's first square flushes the pattern that waits, behind a mark of the content's own.
                contentCodes.insert(contentCodes.begin() + 2, budi::BUDICMD_NATIVEMARK);
                EXPECT_EQ(inContent.procedures, (Chunks{{patternChunk}}));
            }
            contentCodes.push_back(budi::BUDICMD_ENDPROCEDURE);
            EXPECT_EQ(inContent.codes, contentCodes);
        }
    }
}

TEST(ClassicRecorder, APictureThatIsNotDrawnFailsTheRecording) {
    for (const bool form16 : {true, false}) {
        Recording file(form16);
        TOV_CALLBACK_DATA callbacks;
        // The callback answers 0, which says that the picture was not drawn. The shape must then
        // fail, since its record would name a pattern that the file does not hold.
        callbacks.drawVector = [](void*, void*, void*) { return 0; };
        ASSERT_EQ(file.Send(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
        TOV_FILL pattern;
        pattern.SetType(TovFillType::Vector);
        pattern.GetVector().data = reinterpret_cast<HMEM>(uintptr_t{5});
        DISPATTRIB bundle(&pattern, nullptr);
        tagRECT box{0, 2540, 2540, 0};
        UDI_RECTANGLE shape(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
        EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_WRITEFAILED);
        EXPECT_EQ(file.recorder->Destroy(), UDIRC_WRITEFAILED);
    }
    // Without any way to draw the picture, the shape is left to the stages before the recorder.
    Recording file(false);
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    // With no callback the answer is known beforehand. The shape comes back as not handled, and
    // the recording itself ends without a failure.
    EXPECT_EQ(file.recorder->CanDoEffect(UDIEFFECT_FILL, &pattern), 0);
    DISPATTRIB bundle(&pattern, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    UDI_RECTANGLE shape(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
    EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_NOTHANDLED);
    file.Finish();
}

TEST(ClassicRecorder, AWideLineIsPrecededByPlainCurvesBehindAMark) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        Recording file(false);
        TOV_OUTLINE outline(Grey(0), 25400);
        outline.ModifyType(kOutlineWideline, true);
        outline.SetBehindFill(behind);
        auto* line = new TOV_VARO_WIDELINE;
        // The outline owns the wide line from here on; `line` stays usable for filling it in, as
        // long as the outline lives.
        outline.wideline.reset(line);
        // The pen is divided into 100 positions and has one band, which starts at 20 and spans 60,
        // so it covers 20 to 80.
        line->gridPositions = 100;
        line->SetNumberOfWidelineEntry(1);
        line->entries[0].position = 20;
        line->entries[0].span = 60;
        TOV_FILL fill(Grey(200));
        DISPATTRIB bundle(&fill, &outline);
        tagRECT box{0, 254000, 254000, 0};
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        const Chunk riff = file.Finish();
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const std::vector<int> codes = CodesOf(records, false);
        ASSERT_GE(codes.size(), 5u);
        EXPECT_EQ(codes[1], budi::BUDICMD_FALLBACKMARK);
        EXPECT_EQ(codes[codes.size() - 2], budi::BUDICMD_RECTANGLE);
        // The mark leads to the native record; between them lie curves, and the clips that shape the band's
        // threads. The fill's curve comes first unless the outline lies behind it.
        EXPECT_EQ(file.At(U32(file.bytes, records[1].operands + 3)), records[codes.size() - 2].start);
        std::vector<size_t> curves;
        // Leaves out the begin-page record and the mark at the front, and the native rectangle and
        // the end-page record at the back.
        for (size_t i = 2; i + 2 < records.size(); ++i) {
            if (codes[i] == budi::BUDICMD_POLYCURVE)
                curves.push_back(i);
        }
        ASSERT_GE(curves.size(), 2u);
        // The attribute flags of the fill's curve announce a fill and no outline.
        const auto flagsOf = [&](size_t i) { return file.bytes[records[i].operands + 3]; };
        EXPECT_EQ(flagsOf(behind ? curves.back() : curves.front()), 1);
    }
}

TEST(ClassicRecorder, AnOutlinesFieldsKeepTheirStoredOrder) {
    // The miter limit comes before the bands of a wide line, out of numerical order.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        Recording file(false);
        TOV_OUTLINE outline(Grey(0), 25400);
        // The wide line adds field 3, and it has to appear between 4 and 7. A reader or writer
        // that sorted the tags would change the file.
        if (wide) {
            outline.ModifyType(kOutlineWideline, true);
            auto* line = new TOV_VARO_WIDELINE;
            outline.wideline.reset(line);
            line->gridPositions = 100;
            line->SetNumberOfWidelineEntry(1);
            line->entries[0].position = 20;
            line->entries[0].span = 60;
        }
        DISPATTRIB bundle(nullptr, &outline);
        tagRECT box{0, 254000, 254000, 0};
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        const Chunk riff = file.Finish();
        const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
        const auto rectangle =
            std::ranges::find_if(records, [](const Record& record) { return record.code == budi::BUDICMD_RECTANGLE; });
        ASSERT_NE(rectangle, records.end());
        // Behind the header of the record's first field and the flags byte of its attributes.
        ASSERT_EQ(file.bytes[rectangle->operands + 3], 2) << "an outline alone";
        std::vector<int> tags;
        // Starts behind the field header and the flags byte, and is bounded by the size of a
        // header and by 16 tags, so that a wrong size cannot keep it running.
        for (size_t at = rectangle->operands + 4; file.bytes.at(at) != budi::kTagEnd && tags.size() < 16;
             at += std::max<size_t>(U16(file.bytes, at + 1), 3))
            tags.push_back(file.bytes[at]);
        EXPECT_EQ(tags, wide ? (std::vector<int>{1, 2, 4, 3, 7}) : (std::vector<int>{1, 2, 4, 7}));
    }
}

// A hatch whose lines cannot be laid out, under a matrix that flattens them, fails its shape: an empty procedure in
// the file would play as the shape without its lines.
TEST(ClassicRecorder, AHatchWhoseLinesCannotBeDrawnFailsItsShape) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Recording file(false);
        TOV_FILL fill;
        fill.SetType(TovFillType::Hatch);
        fill.GetHatch().SetHatchArraySize(1);
        // One set of lines. The hatch is the same in both runs, so the matrix alone decides
        // whether the lines can be laid out.
        fill.GetHatch().lines[0] = {{0, 0}, 0, 12700, 45000000, TOV_OUTLINE(Grey(0), 1270)};
        // A matrix of zeros sends each point to the origin; the default one leaves the hatch as it
        // is.
        MATRIX placement = flat ? MATRIX{0.0, 0.0, 0.0, 0.0, 0.0, 0.0} : MATRIX{};
        DISPATTRIB bundle(&fill, nullptr);
        bundle.fillMatrix = &placement;
        tagRECT box{0, 25400, 25400, 0};
        UDI_RECTANGLE square(&bundle, 12700, 12700, 25400, 25400, 0, 0, &box);
        // The failure is reported for the shape at once and kept for the end of the recording too.
        EXPECT_EQ(file.Send(UDIMSG_RECTANGLE, &square), flat ? UDIRC_WRITEFAILED : UDIRC_OK);
        EXPECT_EQ(file.recorder->Destroy(), flat ? UDIRC_WRITEFAILED : UDIRC_OK);
    }
}

TEST(ClassicRecorder, AHatchWithoutABoxIsNoFillThatNamesTheIdentity) {
    Recording file(false);
    TOV_FILL fill;
    fill.SetType(TovFillType::Hatch);
    fill.GetHatch().SetHatchArraySize(1);
    fill.GetHatch().lines[0] = {{0, 0}, 0, 12700, 45000000, TOV_OUTLINE(Grey(0), 1270)};
    DISPATTRIB bundle(&fill, nullptr);
    std::vector<tagPOINT> points{{0, 0}, {2540, 0}, {2540, 2540}};
    std::vector<NODETYPE> types{0x00, 0x01, 0x01};
    // The missing box is the point of this test: the curve is still recorded, but without a box
    // the hatch becomes no fill at all instead of a failure.
    UDI_POLYCURVE curve(&bundle, 3, points.data(), types.data(), nullptr);
    ASSERT_EQ(file.Send(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
    const Chunk riff = file.Finish();
    const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
    const auto record =
        std::ranges::find_if(records, [](const Record& r) { return r.code == budi::BUDICMD_POLYCURVE; });
    ASSERT_NE(record, records.end());
    // Behind the header of the record's first field and the flags byte of its attributes: the fill's fields.
    const size_t first = record->operands + 4;
    ASSERT_EQ(file.bytes[first - 1], 1) << "a fill alone";
    std::vector<int> tags;
    for (size_t at = first; file.bytes.at(at) != budi::kTagEnd && tags.size() < 16;
         at += std::max<size_t>(U16(file.bytes, at + 1), 3))
        tags.push_back(file.bytes[at]);
    EXPECT_EQ(tags, (std::vector<int>{1, 2}));
    EXPECT_EQ(U16(file.bytes, first + 3), 0) << "no fill";
    // The matrix is the second field, so it begins one field size after the first; its kind comes
    // behind the 3 bytes of header. It is the identity, named as such and not written out in
    // numbers.
    const size_t matrix = first + U16(file.bytes, first + 1);
    EXPECT_EQ(U16(file.bytes, matrix + 3), budi::kMatrixIdentity);
    classic_test::ViewerPort port;
    ASSERT_EQ(classic_test::PlayWhole(file.bytes, port), UDIRC_OK);
    const auto played = port.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(played.size(), 1u);
    // The shape itself must survive the lost fill, point by point.
    EXPECT_EQ(played[0].points, points);
}

TEST(ClassicRecorder, CharactersUnderAWideLineArePrecededByTheirGlyphsAsCurves) {
    Recording file(false);
    TOV_OUTLINE outline(Grey(0), 2540);
    outline.ModifyType(kOutlineWideline, true);
    auto* line = new TOV_VARO_WIDELINE;
    outline.wideline.reset(line);
    line->gridPositions = 100;
    line->SetNumberOfWidelineEntry(1);
    line->entries[0].position = 20;
    line->entries[0].span = 60;
    TOV_FILL fill(Grey(200));
    DISPATTRIB bundle(&fill, &outline);
    tagRECT box{0, 254000, 254000, 0};
    UDI_TEXTGROUP group(&bundle, nullptr, &box);
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
    UDI_TEXTSTYLE style;
    style.attrib = &bundle;
    style.fontId = CFMGetDefaultFontNum();
    style.size = 127000;
    ASSERT_EQ(file.Send(UDIMSG_SETTEXTSTYLE, &style), UDIRC_OK);
    // Two letters whose outlines are drawn, so that at least two curves have to lie between the
    // mark and the characters.
    const std::vector<CGlbChar> text = CGlbChar::WStrToGlbStr(u"HI");
    const std::vector<tagPOINT> positions{{0, 0}, {100000, 0}};
    UDI_DRAWCHARS run(2, text.data(), positions.data());
    ASSERT_EQ(file.Send(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
    const Chunk riff = file.Finish();
    const std::vector<Record> records = RecordsOf(file.bytes, *riff.Find("page"));
    const std::vector<int> codes = CodesOf(records, false);
    const auto mark = std::ranges::find(codes, budi::BUDICMD_FALLBACKMARK) - codes.begin();
    const auto chars = std::ranges::find(codes, budi::BUDICMD_DRAWCHARS) - codes.begin();
    ASSERT_LT(mark, chars);
    // The mark leads past the curves of the glyphs to the characters.
    EXPECT_GE(std::count(codes.begin() + mark, codes.begin() + chars, budi::BUDICMD_POLYCURVE), 2);
    // The offset is compared with the start of the characters' record: a reader that knows wide
    // lines jumps there, and another one draws the curves on its way.
    EXPECT_EQ(file.At(U32(file.bytes, records[static_cast<size_t>(mark)].operands + 3)),
              records[static_cast<size_t>(chars)].start);

    // Without the font there are no glyphs to draw: the run fails as a failure, not as a write that went wrong.
    Recording unknown(false);
    ASSERT_EQ(unknown.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
    style.fontId = vek::kNoFont;
    unknown.Send(UDIMSG_SETTEXTSTYLE, &style);
    // Here alone the answer is checked; the style and the end of the group may answer as they
    // like.
    EXPECT_EQ(unknown.Send(UDIMSG_DRAWCHARS, &run), UDIRC_FAILED);
    unknown.Send(UDIMSG_ENDTEXTGROUP);
    unknown.recorder->Destroy();
}

TEST(ClassicRecorder, TheDocumentLayoutOpensThePageThatItLiesIn) {
    for (const bool form16 : {true, false}) {
        SCOPED_TRACE(form16);
        Recording file(form16);
        FORM labels{};
        // Distinct bytes show that the layout is copied in order. The counter is a single byte, so
        // the layout has to stay shorter than 256 bytes for this loop to end.
        for (uint8_t i = 0; i < sizeof(labels.layout); ++i)
            labels.layout[i] = i;
        std::ranges::copy(std::u16string_view(u"Sheet"), labels.name);
        UDIDocLayoutInfo layout{
            .pageSize = {2159000, 2794000}, .layoutKind = UDIDocLayoutInfo::kLabelLayout, .labelForm = &labels};
        ASSERT_EQ(file.Send(UDIMSG_BEGINDOCUMENT, &layout), UDIRC_OK);
        // The document's message opened the page, because its record has to lie in one. The
        // refused second begin is no failure of the recording.
        EXPECT_EQ(file.Send(UDIMSG_BEGINPAGE), UDIRC_BADNESTING) << "the page is open already";
        ASSERT_EQ(file.Send(UDIMSG_ENDPAGE), UDIRC_OK);
        const Chunk riff = file.Finish();
        std::vector<const Chunk*> pages;
        riff.CollectAll("page", pages);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<Record> records = RecordsOf(file.bytes, *pages[0]);
        const size_t tag = form16 ? 0 : 3;
        EXPECT_EQ(U32(file.bytes, records[0].operands + tag + 2), 1u) << "begun by itself";
        // The 16-bit form has no record for the layout, yet the page is opened all the same.
        if (form16) {
            EXPECT_EQ(CodesOf(records, form16), (std::vector<int>{budi::BUDICMD_BEGINPAGE, budi::BUDICMD_ENDPAGE}));
            continue;
        }
        ASSERT_EQ(CodesOf(records, form16),
                  (std::vector<int>{budi::BUDICMD_BEGINPAGE, budi::BUDICMD_DOCUMENTLAYOUT, budi::BUDICMD_ENDPAGE}));
        // Tag 1: a flag for the sheet, the size and the kind, the sheet's words and its name; tag 2: the name wide.
        std::vector<uint8_t> expected = {1, 0, 0, 1};
        for (const uint32_t value : {2159000u, 2794000u, UDIDocLayoutInfo::kLabelLayout})
            for (int shift = 0; shift < 32; shift += 8)
                expected.push_back(static_cast<uint8_t>(value >> shift));
        expected.insert(expected.end(), std::begin(labels.layout), std::end(labels.layout));
        // Both names without a terminator.
        for (const uint8_t byte : std::initializer_list<uint8_t>{5, 0, 'S', 'h', 'e', 'e', 't'})
            expected.push_back(byte);
        const auto size1 = static_cast<uint16_t>(expected.size());
        expected[1] = static_cast<uint8_t>(size1);
        expected[2] = static_cast<uint8_t>(size1 >> 8);
        // The second field is 17 bytes long: 3 of header, 4 for the count of 5 characters and 10
        // for the characters at two bytes each.
        for (const uint8_t byte : std::initializer_list<uint8_t>{2, 17, 0, 5, 0, 0, 0})
            expected.push_back(byte);
        for (const char16_t unit : std::u16string_view(u"Sheet")) {
            expected.push_back(static_cast<uint8_t>(unit));
            expected.push_back(0);
        }
        expected.push_back(budi::kTagEnd);
        const Record& layoutRecord = records[1];
        std::vector<uint8_t> written(file.bytes.begin() + layoutRecord.operands,
                                     file.bytes.begin() + layoutRecord.start + layoutRecord.size);
        // A record has an even length, so one zero byte may follow the end of the fields. It is
        // padding and is taken off before the comparison.
        if (written.size() == expected.size() + 1 && written.back() == 0)
            written.pop_back();
        EXPECT_EQ(written, expected);
    }
}

TEST(ClassicRecorder, SharedColoursAndOutlinesAreEnteredOnce) {
    for (const bool form16 : {true, false}) {
        std::vector<std::vector<uint8_t>> files;
        // The same messages are recorded twice to compare the files byte by byte, so nothing that
        // changes between runs may get into a file.
        for (int run = 0; run < 2; ++run) {
            Recording file(form16);
            std::vector<TOV_FILL> fills;
            for (int i = 0; i < 100; ++i)
                fills.emplace_back(Grey(i + 1));
            std::vector<TOV_OUTLINE> outlines;
            // Forty widths from 100 to 490 in one colour. That colour, `Grey(1)`, is also the
            // first of the fills, so the colour table holds 100 entries and not 101.
            for (int i = 0; i < 40; ++i)
                outlines.emplace_back(Grey(1), 100 + 10 * i);
            tagRECT box{0, 100, 100, 0};
            // The bundles are new objects for each shape, and the entries are shared because the
            // fills and outlines behind them are equal.
            for (int i = 0; i < 10000; ++i) {
                DISPATTRIB bundle(&fills[i % 100], &outlines[i % 40]);
                UDI_RECTANGLE shape(&bundle, 50, 50, 100, 100, 0, 0, &box);
                ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
            }
            const Chunk riff = file.Finish();
            EXPECT_EQ(U16(file.bytes, riff.Find("rclr")->dataStart), 100);
            EXPECT_EQ(U16(file.bytes, riff.Find("rotl")->dataStart), 40);
            EXPECT_EQ(U16(file.bytes, riff.Find("rpen")->dataStart), 40);
            EXPECT_EQ(U16(file.bytes, riff.Find("rscr")->dataStart), 1);
            // One record per rectangle, and the begin and the end of the page that the first
            // rectangle opened.
            EXPECT_EQ(RecordsOf(file.bytes, *riff.Find("page")).size(), 10002u);
            files.push_back(file.bytes);
        }
        EXPECT_EQ(files[0], files[1]) << "recordings of one stream are alike";
    }
}

TEST(ClassicRecorder, LongCurvesTakeTheLongFormAndTooLongOnesFail) {
    struct Case {
        uint32_t points;
        UDI_RC result;
        bool long16;  ///< framed in the long form, by the point count's estimate, in each form
        bool long32;
    };
    // The switch to the long header comes well before the 16-bit size is used up. With 9 bytes for
    // a point and its node type in the 32-bit form, 3359 points are 30231 bytes; with 5 bytes in
    // the 16-bit form, 6045 points are 30225. The last two cases are the largest 16-bit point
    // count and one more, which cannot be stored.
    const Case cases[] = {{3358, UDIRC_OK, false, false},
                          {3359, UDIRC_OK, false, true},
                          {6044, UDIRC_OK, false, true},
                          {6045, UDIRC_OK, true, true},
                          {7282, UDIRC_OK, true, true},
                          {65535, UDIRC_OK, true, true},
                          {65536, UDIRC_WRITEFAILED, false, false}};
    for (const bool form16 : {true, false}) {
        for (const Case& c : cases) {
            Recording file(form16);
            std::vector<tagPOINT> points(c.points, tagPOINT{254, 254});
            std::vector<NODETYPE> types(c.points, 0x01);
            types[0] = 0x00;
            tagRECT box{0, 254, 254, 0};
            UDI_POLYCURVE curve(nullptr, c.points, points.data(), types.data(), &box);
            EXPECT_EQ(file.Send(UDIMSG_POLYCURVE, &curve), c.result) << c.points;
            // A shape after the refused curve has to be recorded as usual, while the end still
            // reports the first failure.
            UDI_RECTANGLE after(nullptr, 0, 0, 254, 254, 0, 0, &box);
            ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &after), UDIRC_OK);
            EXPECT_EQ(file.recorder->Destroy(), c.result) << "the first failure";
            std::string error;
            const auto riff = test_riff::WalkFile(file.bytes, 0, error);
            ASSERT_TRUE(riff) << error;
            const std::vector<Record> records = RecordsOf(file.bytes, *riff->Find("page"));
            const std::vector<int> codes = CodesOf(records, form16);
            const bool written = c.result == UDIRC_OK;
            // The refused curve leaves no record, not even its header.
            EXPECT_EQ(codes, written ? (std::vector<int>{9, 67, 68, 10}) : (std::vector<int>{9, 68, 10}));
            if (written) {
                // Behind the flags byte of the attributes, and in the 32-bit form the headers of two fields.
                const size_t count = records[1].operands + (form16 ? 1 : 3 + 1 + 3);
                EXPECT_EQ(U16(file.bytes, count), static_cast<uint16_t>(c.points));
                // A first word of 0xFFFF is the mark of the long header.
                EXPECT_EQ(U16(file.bytes, records[1].start) == 0xFFFF, form16 ? c.long16 : c.long32) << c.points;
            }
        }
    }
}

TEST(ClassicRecorder, FailingStreamsAreReported) {
    const auto record = [](Recording& file) {
        Scene scene;
        // Keeps the first answer that is not OK and falls back on that of `Destroy`, since a write
        // can also fail when the index and the tables are written at the end.
        UDI_RC first = UDIRC_OK;
        const UDIMSG_TYPE ids[] = {UDIMSG_BEGINPAGE, UDIMSG_RECTANGLE, UDIMSG_ELLIPSE, UDIMSG_ENDPAGE};
        void* payloads[] = {nullptr, &scene.rectangle, &scene.ellipse, nullptr};
        for (size_t i = 0; i < std::size(ids); ++i) {
            const UDI_RC result = file.Send(ids[i], payloads[i]);
            if (first == UDIRC_OK)
                first = result;
        }
        const UDI_RC destroyed = file.recorder->Destroy();
        return first != UDIRC_OK ? first : destroyed;
    };
    for (const bool form16 : {true, false}) {
        // The complete recording gives the number of bytes, so that the failing positions below
        // lie inside the file.
        Recording whole(form16);
        ASSERT_EQ(record(whole), UDIRC_OK);
        // Tries a failure at each thirteenth byte, from the very first on. Because 13 is odd, the
        // positions fall on even and odd bytes alike, so also inside the values of two and four
        // bytes.
        for (uint64_t bad = 0; bad < whole.bytes.size(); bad += 13) {
            Recording file(form16, 0, support::FailingStream(bad));
            EXPECT_EQ(record(file), UDIRC_WRITEFAILED) << bad;
        }
    }
}

TEST(ClassicRecorder, ThePortFactoryBuildsBothForms) {
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params;
        params.stream = TamUtils::MemStream::CreateOnRef(bytes);
        params.coordinateForm = form;
        {
            // The port lives in a block of its own: the file is completed when it is destroyed,
            // and the bytes may be read only after that.
            const udi::PortPtr port(UDICreatePort(UDIPORT_RECORDER, &params, {}));
            ASSERT_TRUE(port);
            TOV_FILL fill(Grey(5));
            DISPATTRIB bundle(&fill, nullptr);
            tagRECT box{0, 100, 100, 0};
            UDI_RECTANGLE shape(&bundle, 50, 50, 100, 100, 0, 0, &box);
            EXPECT_EQ(port->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        }
        std::string error;
        const auto riff = test_riff::WalkFile(bytes, 0, error);
        ASSERT_TRUE(riff) << error;
        const Chunk* header = riff->Find("cont");
        ASSERT_TRUE(header);
        // The header names the coordinate form with a character, the number of bytes in a
        // coordinate.
        EXPECT_EQ(bytes[header->dataStart + 52], form == UDI_BUDI_PORT_PARAM::kCoordinates16 ? '2' : '4');
        EXPECT_TRUE(riff->Find("page"));
    }
}

/// The records of a 32-bit page, with the jump of each skip mark taken over the chunks that it covers.
std::vector<Record> RecordsJumpingMarks(const Recording& file, const Chunk& page) {
    // The mark itself stays in the list, and the next record is the one its offset names. The
    // offset is read 3 bytes into the operands, behind a field header, so this works for the
    // 32-bit form alone. Both header forms are understood.
    std::vector<Record> records;
    for (size_t at = page.dataStart; at < page.dataStart + page.size;) {
        Record record;
        record.start = at;
        const bool isLong = U16(file.bytes, at) == 0xFFFF;
        record.size = isLong ? U32(file.bytes, at + 2) : U16(file.bytes, at);
        record.code = static_cast<int16_t>(U16(file.bytes, at + (isLong ? 6 : 2)));
        record.operands = at + (isLong ? 8 : 4);
        records.push_back(record);
        // A size below the smallest header would keep the walk in place for ever.
        if (record.size < 4) {
            ADD_FAILURE() << "a record of " << record.size << " bytes at " << at;
            break;
        }
        at = record.code == budi::BUDICMD_NATIVEMARK ? file.At(U32(file.bytes, record.operands + 3)) : at + record.size;
    }
    return records;
}

TEST(ClassicRecorder, AMeshIsFollowedByThePictureAndOutlineThatItsRecordAnnounces) {
    // A closed rectangle of 254000 by 127000 whose last point repeats the first.
    const tagPOINT contour[] = {{0, 0}, {0, 127000}, {254000, 127000}, {254000, 0}, {0, 0}};
    const NODETYPE types[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                              vek::kClosingLineNode};
    const WCoonsPatchMesh model = support::MeshOver(vek::PathView(contour, types, 5), {2, 2});
    // `answer` is the answer to the mesh message, and `codes` are the records that have to follow,
    // with the marks between them left out.
    struct Case {
        const char* name;
        bool outlined;
        bool throughChain;
        tagRECT box;
        UDI_RC answer;
        std::vector<int> codes;  ///< from the mesh record on
    };
    const tagRECT whole{0, 127000, 254000, 0};
    const Case cases[] = {
        {"outlined",
         true,
         false,
         whole,
         UDIRC_OK,
         {budi::BUDICMD_MESHOBJECT, budi::BUDICMD_IMAGE, budi::BUDICMD_POLYCURVE}},
        {"outlined, through a chain",
         true,
         true,
         whole,
         UDIRC_OK,
         {budi::BUDICMD_MESHOBJECT, budi::BUDICMD_IMAGE, budi::BUDICMD_POLYCURVE}},
        {"without an outline", false, false, whole, UDIRC_OK, {budi::BUDICMD_MESHOBJECT, budi::BUDICMD_IMAGE}},
        {"box beside the contour",
         true,
         false,
         {300000, 127000, 400000, 0},
         UDIRC_WRITEFAILED,
         {budi::BUDICMD_MESHOBJECT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording file(false);
        TOV_FILL fill(Grey(0));
        TOV_OUTLINE outline(Grey(0), 2540);
        DISPATTRIB bundle(&fill, c.outlined ? &outline : nullptr);
        tagRECT box = c.box;
        // The mesh is made by the model's library and has to be given back through its own
        // function, so the pointer carries that function as its deleter.
        const std::unique_ptr<WCoonsMesh, void (*)(WCoonsMesh*)> render(model.CreateCoonsMesh(false),
                                                                        &WCoonsPatchMesh::DeleteCoonsMesh);
        ASSERT_TRUE(render);
        if (c.throughChain) {
            // The chain takes over the recorder, which leaves `file.recorder` empty. `Finish`
            // cannot be used on this path; the port is destroyed instead, and the file is walked
            // directly below.
            const udi::PortPtr port(UDICreatePort(file.recorder.release(), {}));
            ASSERT_TRUE(port);
            EXPECT_EQ(UDIDrawMeshObject(port.get(), &bundle, render.get(), &model, 5, contour, types, &box), c.answer);
            EXPECT_EQ(port->Destroy(), UDIRC_OK);
        } else {
            UDI_MESHOBJECTDATA mesh(&bundle, render.get(), &model, 5, contour, types, &box);
            EXPECT_EQ(file.Send(UDIMSG_MESHOBJECT, &mesh), c.answer);
        }
        std::string error;
        const std::optional<Chunk> riff =
            c.throughChain ? test_riff::WalkFile(file.bytes, 0, error) : std::optional(file.Finish(c.answer));
        ASSERT_TRUE(riff) << error;
        const Chunk* page = riff->Find("page");
        ASSERT_TRUE(page);
        const std::vector<Record> records = RecordsJumpingMarks(file, *page);
        std::vector<int> codes = CodesOf(records, false);
        const auto mesh = std::ranges::find(codes, budi::BUDICMD_MESHOBJECT);
        ASSERT_NE(mesh, codes.end());
        const size_t at = records[static_cast<size_t>(mesh - codes.begin())].operands;
        EXPECT_EQ(FieldContent(file.bytes, at, 4) != 0, c.codes.size() > 1) << "the mark of the stand-ins";
        // The image lists lie behind marks between the records.
        std::erase(codes, budi::BUDICMD_NATIVEMARK);
        // Compares from the mesh record up to, but not including, the end-page record.
        EXPECT_EQ(std::vector<int>(std::ranges::find(codes, budi::BUDICMD_MESHOBJECT), codes.end() - 1), c.codes);

        // The player draws the mesh alone.
        classic_test::ViewerPort viewer;
        ASSERT_EQ(classic_test::PlayWhole(file.bytes, viewer), UDIRC_OK);
        EXPECT_EQ(viewer.log->Only(UDIMSG_MESHOBJECT).size(), 1u);
        EXPECT_TRUE(viewer.log->Only(UDIMSG_IMAGE).empty());
        EXPECT_TRUE(viewer.log->Only(UDIMSG_POLYCURVE).empty());
        if (c.codes.size() == 1)
            continue;
        // Where the mark is not understood, the picture and the outline are drawn.
        std::vector<uint8_t> unmarked = file.bytes;
        unmarked[FieldContent(file.bytes, at, 4) - budi::kShortTagHeader] = 0x7F;
        classic_test::ViewerPort older;
        std::optional<tagRECT> placed;
        older.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            const auto* image = static_cast<const UDI_IMAGE*>(payload);
            // The message is checked before the payload is followed: the pointer is cast for each
            // message, but it is an image for this one alone.
            if (id == UDIMSG_IMAGE && image->image && image->imageRect)
                placed = TamMath::Upward(*image->imageRect);
        };
        ASSERT_EQ(classic_test::PlayWhole(unmarked, older), UDIRC_OK);
        ASSERT_EQ(older.log->Only(UDIMSG_IMAGE).size(), 1u);
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->left <= 0 && placed->bottom <= 0 && placed->right >= 254000 && placed->top >= 127000)
            << "the picture covers the contour";
        // The list holds the mesh and the image, and the outline's curve if there is one: 3 - 2 =
        // 1 with an outline, 2 - 2 = 0 without.
        EXPECT_EQ(older.log->Only(UDIMSG_POLYCURVE).size(), c.codes.size() - 2);
    }
}

}  // namespace
