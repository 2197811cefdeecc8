// The bytes of a stored file, read by a walker of its own: header, records held to the lengths of the record table,
// resources before the records that name them, directory and trailer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/preferences.h"
#include "support/fills.h"
#include "support/images.h"
#include "tagged_files.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/technical.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/host/progress.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace tagged_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint64_t U64(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

std::string Code(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

struct Record {
    std::string tag;
    uint32_t index;
    size_t offset;  ///< Of the body.
    std::vector<uint8_t> body;
};

/// The directory's chunks, and the records of a stored file in file order.
struct Walk {
    std::map<std::string, std::vector<uint8_t>> chunks;
    std::vector<std::string> chunkOrder;
    std::vector<uint64_t> table;
    std::vector<Record> records;
};

Walk WalkStoredFile(const std::vector<uint8_t>& bytes) {
    Walk walk;
    const uint64_t directory = U64(bytes, bytes.size() - 8);
    EXPECT_EQ(Code(U32(bytes, directory)), "META");
    for (size_t at = directory + 8; U32(bytes, at) != 0; at += 8 + U32(bytes, at + 4)) {
        walk.chunkOrder.push_back(Code(U32(bytes, at)));
        walk.chunks[Code(U32(bytes, at))].assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + U32(bytes, at + 4));
    }
    const std::vector<uint8_t>& index = walk.chunks["indx"];
    for (uint32_t i = 0; i < U32(index, 0); ++i)
        walk.table.push_back(U64(index, 4 + 8 * i));
    for (size_t at = walk.table[0]; at < directory;) {
        Record record{Code(U32(bytes, at)), U32(bytes, at + 4), at + 8, {}};
        EXPECT_LT(record.index, walk.table.size());
        const uint64_t length = walk.table.at(record.index);
        record.body.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        at += 8 + length;
        walk.records.push_back(std::move(record));
    }
    return walk;
}

WrittenFile ShapeScene(bool compressed) {
    const WriteOptions options{
        .compressed = compressed, .keywords = u"k", .notes = u"n", .previewExtent = {0, 10000, 20000, 0}};
    return WriteFile(options, [](IUDI& port) {
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
        TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
        DISPATTRIB bundle(&fill, &outline);
        tagRECT box{0, 10000, 20000, 0};
        for (int page = 0; page < 3; ++page) {
            UDIBeginPageStruct begin;
            begin.width = 21000 + page;
            port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
            for (int shape = 0; shape < 3; ++shape) {
                UDI_RECTANGLE rectangle(&bundle, &box, &box);
                rectangle.width = 1000 * (shape + 1), rectangle.height = 500 * (page + 1);
                port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
            }
            // Two messages that the file does not carry: the first releases the page's resources, the second has
            // nothing left to release.
            EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr), UDIRC_NOTHANDLED);
            EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr), UDIRC_NOTHANDLED);
            port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        }
    });
}

TEST(TaggedFile, HeaderRecordsDirectoryAndTrailerAgree) {
    const WrittenFile file = ShapeScene(false);
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    const std::vector<uint8_t>& bytes = file.bytes;
    const std::string title = "Pexor Binary Meta File";
    std::vector<uint8_t> header{'Z', 'U', 'L', '3', 27, 0, 0, 0, 22, 0, 0, 0};
    header.insert(header.end(), title.begin(), title.end());
    header.insert(header.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_THAT(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 43), ElementsAreArray(header));

    const Walk walk = WalkStoredFile(bytes);
    EXPECT_EQ(walk.table[0], 43u);
    EXPECT_EQ(walk.table[1], 0u);
    EXPECT_EQ(walk.table[2], 0u);
    // The prolog, its end, then per page a scope with begin, shapes, release, end and return, and the top's return.
    std::vector<std::string> kinds;
    for (const Record& record : walk.records)
        kinds.push_back(record.tag);
    std::vector<std::string> expected{"RCRS", "RET!"};
    for (int page = 0; page < 3; ++page) {
        expected.insert(expected.end(), {"RCRS", "UDIM"});
        for (int shape = 0; shape < 3; ++shape)
            expected.insert(expected.end(), {"ATTR", "ATTR", "POLY", "DRAW"});
        expected.insert(expected.end(), {"FREE", "UDIM", "RET!"});
    }
    expected.push_back("RET!");
    EXPECT_EQ(kinds, expected);

    // Every index that a draw or a release names belongs to a record before it.
    std::set<uint32_t> seen;
    for (const Record& record : walk.records) {
        if (record.tag == "DRAW" || record.tag == "FREE") {
            const size_t list = record.tag == "DRAW" ? 12 : 8;
            const uint32_t count = U32(record.body, list);
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_TRUE(seen.contains(U32(record.body, list + 4 + 4 * i))) << record.tag;
            }
            if (record.tag == "DRAW") {
                EXPECT_TRUE(seen.contains(U32(record.body, 8)));
            }
        }
        seen.insert(record.index);
    }
    // The release names the nine shapes' resources of its page, in the order in which they were written.
    const auto release = std::ranges::find(walk.records, std::string("FREE"), &Record::tag);
    ASSERT_NE(release, walk.records.end());
    EXPECT_EQ(U32(release->body, 8), 9u);

    // Pages are positions just after their scope's record, and the first entry is the prolog's.
    const std::vector<uint8_t>& pages = walk.chunks.at("page");
    ASSERT_EQ(U32(pages, 0), 4u);
    std::vector<uint64_t> scopeEnds;
    for (const Record& record : walk.records)
        if (record.tag == "RCRS")
            scopeEnds.push_back(record.offset);
    for (uint32_t page = 0; page < 4; ++page)
        EXPECT_EQ(walk.table.at(U32(pages, 4 + 4 * page)), scopeEnds[page]);

    // Page extents: the union first, then each page's own; the later pages have taller shapes.
    const std::vector<uint8_t>& extents = walk.chunks.at("pgsz");
    ASSERT_EQ(U32(extents, 0), 4u);
    const auto top = [&](uint32_t entry) { return static_cast<int32_t>(U32(extents, 4 + 16 * entry + 4)); };
    EXPECT_LT(top(1), top(2));
    EXPECT_LT(top(2), top(3));
    EXPECT_EQ(top(0), top(3));
    EXPECT_THAT(walk.chunkOrder, ElementsAre("vers", "targ", "prod", "note", "keyw", "bbox", "indx", "page", "pgsz",
                                             "text", "vect", "font", "fntx"));
    EXPECT_EQ(walk.chunks.at("keyw"), (std::vector<uint8_t>{1, 0, 0, 0, 'k'}));
    EXPECT_EQ(walk.chunks.at("targ"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(walk.chunks.at("vers"), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(walk.chunks.at("prod"),
              (std::vector<uint8_t>{10, 0, 0, 0, 'V', 'e', 'k', 'G', 'f', 'x', ' ', '1', '.', '0'}));
    EXPECT_EQ(walk.chunks.at("vect"), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(walk.chunks.at("text"), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// An outline that readers before 2000 cannot draw: the native shape, the outline as a shape of its own and the sets
// of both, then the jump on the version over the fallback's draws to the native draw, and the jump after it.
TEST(TaggedFile, VersionAlternativesLieAroundTheNativeDraw) {
    TOV_OUTLINE dashes(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    dashes.ModifyType(kOutlineSolid, false);
    dashes.ModifyType(kOutlineDotDash, true);
    dashes.dashes.count = 2;
    dashes.dashes.lengths[0] = 3, dashes.dashes.lengths[1] = 2;
    dashes.SetDashAdjust(TOV_DASH_ADJUST::Stretch);
    const WrittenFile file = WriteOutlinedSquare(1999, dashes);
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    const Walk walk = WalkStoredFile(file.bytes);
    std::string kinds;
    std::map<uint32_t, size_t> at;  // record index to its place in the walk
    for (size_t i = 0; i < walk.records.size(); ++i) {
        const Record& record = walk.records[i];
        kinds += (kinds.empty() ? "" : " ") + record.tag;
        at[record.index] = i;
    }
    EXPECT_EQ(kinds, "RCRS ATTR ATTR POLY POLY ATTR ATTR JGEQ DRAW DRAW JMP! DRAW RET! RET!");
    ASSERT_EQ(walk.records.size(), 14u);
    const auto named = [&](size_t place, size_t operand) { return at.at(U32(walk.records[place].body, operand)); };
    // The fallback draws the square with the set without outline, then the outline with its own set; the native
    // draw, the square with its own set.
    EXPECT_EQ(named(8, 8), 3u);
    EXPECT_EQ(named(8, 16), 6u);
    EXPECT_EQ(named(9, 8), 4u);
    EXPECT_EQ(named(9, 16), 5u);
    EXPECT_EQ(named(11, 8), 3u);
    EXPECT_EQ(named(11, 16), 1u);
    const auto position = [&](size_t place, size_t operand) {
        return walk.table.at(U32(walk.records[place].body, operand));
    };
    EXPECT_EQ(U32(walk.records[7].body, 0), 2000u);
    EXPECT_EQ(position(7, 4), walk.records[11].offset - 8);
    EXPECT_EQ(position(10, 0), walk.records[12].offset - 8);
}

// Two pictures of one shape, the first of which is not drawn: each still gets a block that ends, and the jump over
// them leads to the record after them.
TEST(TaggedFile, PicturesAfterOneThatFailsGetEmptyBlocks) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    params.compressionOff = 1;
    int drawn = 0;
    params.callbacks.userData = &drawn;
    params.callbacks.drawVector = [](void*, void*, void* count) {
        ++*static_cast<int*>(count);
        return 0;
    };
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    ASSERT_NE(port, nullptr);
    int firstItem = 0;
    int secondItem = 0;
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    pattern.GetVector().data = reinterpret_cast<HMEM>(&firstItem);
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(pattern));
    lens.bitmap.fill->GetVector().data = reinterpret_cast<HMEM>(&secondItem);
    DISPATTRIB bundle(&pattern, nullptr, &lens);
    tagRECT box{0, 1000, 1000, 0};
    UDI_RECTANGLE shape(&bundle, &box, &box);
    shape.width = shape.height = 1000;
    EXPECT_EQ(port->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_PICTURENOTDRAWN);
    EXPECT_EQ(UDIDestroyPort(port), UDIRC_OK);
    EXPECT_EQ(drawn, 1);

    const Walk walk = WalkStoredFile(bytes);
    const auto jump = std::ranges::find(walk.records, std::string("JMP!"), &Record::tag);
    ASSERT_NE(jump, walk.records.end());
    ASSERT_GE(walk.records.end() - jump, 4);
    EXPECT_EQ(jump[1].tag, "RET!");
    EXPECT_EQ(jump[2].tag, "RET!");
    EXPECT_EQ(walk.table.at(U32(jump->body, 0)), jump[3].offset - 8);
    // The blocks are named by the indices that the fills hold, in the order of the shape's attribute nodes.
    std::set<uint64_t> blocks;
    for (size_t i = 3; i < walk.table.size(); ++i)
        if (walk.table[i] == jump[1].offset - 8 || walk.table[i] == jump[2].offset - 8)
            blocks.insert(walk.table[i]);
    EXPECT_EQ(blocks.size(), 2u);
}

TEST(TaggedFile, MessageBodiesAreLaidOutByte_For_Byte) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(1), nullptr);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(2), nullptr);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(83), reinterpret_cast<void*>(uintptr_t{1}));
        UDIBUTTONSOUND sound;
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(10), &sound);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(10), nullptr);
        UDI_CONNECTORLABEL label;
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(75), &label);
        UDI_FILL fill;
        port.ObjectConductor(UDIMSG_BEGINFILL, &fill);
        double value = 1.5;
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(85), &value);
        UDI_PAGE_HEADERFOOTER header;
        header.name = u"h", header.distance = 4, header.pages = UDI_PAGE_HEADERFOOTER::Pages::Left;
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(77), &header);
        // The application port sends no mapping with a rectangle missing, so this goes to the recorder itself.
        IUDI* recorder = &port;
        while (recorder->GetChildPort())
            recorder = recorder->GetChildPort();
        tagRECT target{1, 2, 3, 4};
        UDI_MAPPINGMODE mapping{nullptr, &target};
        recorder->ObjectConductor(UDIMSG_PUSHMAPPINGMODE, &mapping);
    });
    const Walk walk = WalkStoredFile(file.bytes);
    std::vector<std::vector<uint8_t>> bodies;
    for (const Record& record : walk.records)
        if (record.tag == "UDIM")
            bodies.push_back(record.body);
    EXPECT_THAT(
        bodies,
        ElementsAre(
            std::vector<uint8_t>{1, 0, 0, 0, 0}, std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            std::vector<uint8_t>{83, 0, 0, 0, 1, 0, 0, 0}, std::vector<uint8_t>{10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
            std::vector<uint8_t>{10, 0, 0, 0, 0},
            // An empty label; a fill message with none of its three fields.
            std::vector<uint8_t>{75, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0},
            std::vector<uint8_t>{81, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
            // A number: its presence and its 8 bytes, without a tag.
            std::vector<uint8_t>{85, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
            // The name, no frame, the distance and the pages.
            std::vector<uint8_t>{77, 0, 0, 0, 1, 0, 0, 0, 0, 14, 0, 0, 0, 1, 0, 0, 0, 'h', 0, 4, 0, 0, 0, 2, 0, 0, 0},
            // No first rectangle, then the second.
            std::vector<uint8_t>{108, 0, 0, 0, 1, 0, 0, 0, 0, 18, 0, 0, 0, 0, 1, 1,
                                 0,   0, 0, 2, 0, 0, 0, 3, 0, 0,  0, 4, 0, 0, 0}));
}

/// The bodies of the "UDIM" records that `send` makes, in file order.
std::vector<std::vector<uint8_t>> MessageBodies(const std::function<void(IUDI&)>& send) {
    const WrittenFile file = WriteFile({}, send);
    std::vector<std::vector<uint8_t>> bodies;
    for (const Record& record : WalkStoredFile(file.bytes).records)
        if (record.tag == "UDIM")
            bodies.push_back(record.body);
    return bodies;
}

/// The u32 values of a little-endian byte string.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (const uint32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    return bytes;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Records whose file order differs from the order of their fields, or whose length depends on a value.
TEST(TaggedFile, StructureRecordsKeepTheirOwnFieldOrder) {
    const auto bodies = MessageBodies([](IUDI& port) {
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(1), nullptr);
        UDIBeginLayerStruct layer;
        layer.visible = 1, layer.printable = 2, layer.locked = 3, layer.hostValues = {4, 5, 6};
        port.ObjectConductor(UDIMSG_BEGINLAYER, &layer);
        UDICONTROLOBJDATA control;
        control.linkIds = {(uint64_t{1} << 32) + 1};
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(42), &control);
        UDIDocLayoutInfo layout;
        layout.pageSize = {9, 10}, layout.layoutKind = 7;
        port.ObjectConductor(UDIMSG_BEGINDOCUMENT, &layout);
        layout.layoutKind = UDIDocLayoutInfo::kLabelLayout;
        port.ObjectConductor(UDIMSG_BEGINDOCUMENT, &layout);
        UDIBEGINREFSYMBOL symbol;
        symbol.hostValue = 7;
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(3), &symbol);
    });
    const std::vector<uint8_t> present{1};
    const std::vector<uint8_t> absent{0};
    EXPECT_THAT(bodies, ElementsAre(Joined({Words({1}), absent}),
                                    // The fifth value goes before the first.
                                    Joined({Words({14}), present, Words({0, 29, 0, 5, 1, 2, 3, 4, 6}), absent}),
                                    // Only the low half of a value is kept.
                                    Joined({Words({42}), present, Words({0, 8, 1, 1})}),
                                    // Only a layout of labels has room for its sheet.
                                    Joined({Words({100}), present, Words({0, 12, 9, 10, 7})}),
                                    Joined({Words({100}), present, Words({0, 13, 9, 10, 8}), absent}),
                                    // Two sibling tags, the later one first.
                                    Joined({Words({3}), present, Words({1, 4, 7}), Words({0, 19, 0, 0, 0}), absent,
                                            absent, absent, absent, absent, absent, absent})));
}

// How much of a dimension's kind-dependent block is kept depends on its kind; the third flag byte comes last.
TEST(TaggedFile, DimensionsKeepAsMuchOfTheirBlockAsTheirKindUses) {
    const std::array<uint8_t, 4> kinds{2, 0, 1, 3};
    const auto bodies = MessageBodies([&](IUDI& port) {
        for (const uint8_t kind : kinds) {
            UDIDIMENSIONOBJECT dimension;
            dimension.hostFlags[2] = 0xEE, dimension.kind = kind, dimension.kindData = {0x1211, 0x22};
            port.ObjectConductor(static_cast<UDIMSG_TYPE>(146), &dimension);
        }
    });
    ASSERT_EQ(bodies.size(), kinds.size());
    const size_t block = 4 + 1 + 8 + 7 + 2 * 4 + 8 + 8 * 8 + 8 * 4 + 8 + 1;
    EXPECT_EQ(bodies[0].size(), block + 3 + 1 + 8 + 4 + 1);
    EXPECT_EQ(bodies[1].size(), bodies[0].size() + 16);
    EXPECT_EQ(bodies[2].size(), bodies[0].size() + 8);
    EXPECT_EQ(bodies[3].size(), bodies[0].size() + 2);
    for (const auto& body : bodies)
        EXPECT_EQ(body.back(), 0xEE);
    // Kind 0 keeps its second word first.
    EXPECT_EQ(U64(bodies[1], block), 0x22u);
    EXPECT_EQ(U64(bodies[1], block + 8), 0x1211u);
    EXPECT_EQ(U64(bodies[2], block), 0x1211u);
    EXPECT_EQ(bodies[3][block], 0x11);
    EXPECT_EQ(bodies[3][block + 1], 0x12);
}

TEST(TaggedFile, RectangleRegionsKeepTheirEdgesTopFirst) {
    UDIRGN region = UDIRGN::OfRect({1, 2, 3, 4});
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        UDI_CLIPPINGREGION clip;
        clip.region = &region;
        port.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip);
    });
    const Walk walk = WalkStoredFile(file.bytes);
    const auto message = std::ranges::find(walk.records, std::string("UDIM"), &Record::tag);
    ASSERT_NE(message, walk.records.end());
    // Id, presence, the tag of the smoothing mode, then the tag of the rest: presence, the region's tag, its kind,
    // and the tag of its edges.
    const size_t edges = 4 + 1 + 12 + 8 + 1 + 8 + 4 + 8;
    ASSERT_GE(message->body.size(), edges + 16);
    EXPECT_EQ(U32(message->body, edges - 12), 3u);
    EXPECT_EQ((std::array{U32(message->body, edges), U32(message->body, edges + 4), U32(message->body, edges + 8),
                          U32(message->body, edges + 12)}),
              (std::array<uint32_t, 4>{2, 1, 4, 3}));
}

// A text message's attribute set goes in a record of its own before the message's; a later release names the set's
// roots, not that record. Each style sheet moves the table's entry for it to its own record.
TEST(TaggedFile, TextAttributeSetsAndStyleSheetsGetRecordsOfTheirOwn) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        UDI_COLORSTYLESHEET sheet;
        for (int sheets = 0; sheets < 2; ++sheets)
            EXPECT_EQ(port.ObjectConductor(UDIMSG_COLORSTYLESHEET, &sheet), UDIRC_OK);
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 90, 0));
        DISPATTRIB bundle(&fill, nullptr);
        EXPECT_EQ(SendSimpleText(port, bundle), UDIRC_OK);
        EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr), UDIRC_NOTHANDLED);
    });
    const Walk walk = WalkStoredFile(file.bytes);
    std::vector<const Record*> sheets;
    const Record* set = nullptr;
    const Record* release = nullptr;
    bool setBeforeText = false;
    for (const Record& record : walk.records) {
        if (record.tag == "CSTY")
            sheets.push_back(&record);
        if (record.tag == "CVIS")
            set = &record;
        if (record.tag == "UDIM" && U32(record.body, 0) == UDIMSG_SIMPLETEXT)
            setBeforeText = set != nullptr;
        if (record.tag == "FREE")
            release = &record;
    }
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(walk.table.at(2), sheets[1]->offset - 8);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(setBeforeText);
    ASSERT_NE(release, nullptr);
    // Both hold a tag of version 0 with a list of record indices.
    const auto list = [](const Record& record) {
        std::set<uint32_t> indices;
        for (uint32_t entry = 0; entry < U32(record.body, 8); ++entry)
            indices.insert(U32(record.body, 12 + 4 * entry));
        return indices;
    };
    const std::set<uint32_t> roots = list(*set);
    const std::set<uint32_t> released = list(*release);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_TRUE(released.contains(*roots.begin()));
    EXPECT_FALSE(released.contains(set->index));
}

// Scopes follow the pages that were begun: an end without its begin closes none, since that would end the prolog
// early and hide everything after it, and pages left open are closed with the top level, so that the directory
// still follows the last return.
TEST(TaggedFile, ScopesCloseOnlyThePagesThatWereBegun) {
    const auto rectangle = [](IUDI& port, int32_t width) {
        tagRECT box{0, 1000, width, 0};
        UDI_RECTANGLE shape(nullptr, &box, &box);
        shape.width = width, shape.height = 1000;
        port.ObjectConductor(UDIMSG_RECTANGLE, &shape);
    };
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        UDIBeginPageStruct begin;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        rectangle(port, 1000);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        rectangle(port, 2000);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    std::vector<std::string> kinds;
    for (const Record& record : WalkStoredFile(file.bytes).records)
        kinds.push_back(record.tag);
    EXPECT_THAT(kinds, ElementsAre("RCRS", "UDIM", "RET!", "RCRS", "UDIM", "POLY", "DRAW", "UDIM", "RET!", "RCRS",
                                   "UDIM", "POLY", "DRAW", "RET!", "RET!"));

    const Playback whole = PlayFile(file.bytes);
    EXPECT_EQ(whole.result, UDIRC_OK);
    EXPECT_EQ(whole.log->Only(UDIMSG_RECTANGLE).size(), 2u);
    EXPECT_EQ(whole.log->Only(UDIMSG_ENDPAGE).size(), 2u);
    for (const int page : {1, 2}) {
        const Playback alone = PlayFile(file.bytes, page);
        EXPECT_EQ(alone.result, UDIRC_OK);
        const auto rectangles = alone.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u) << page;
        ASSERT_TRUE(rectangles[0].box);
        EXPECT_EQ(rectangles[0].box->right, 1000 * page);
    }
}

// Each thumbnail moves the table's entry for it to its own record; the creation field or the preference leaves them
// out, and the entry stays 0.
TEST(TaggedFile, ThumbnailsAreLeftOutWhenTheCallerOrThePreferenceSaysSo) {
    for (const int leftOutBy : {0, 1, 2}) {
        SCOPED_TRACE(leftOutBy);
        VekGfx::GetPreferences().noThumbnailsInZul.SetValue(leftOutBy == 2);
        uint8_t picture[3] = {7, 8, 9};
        const WrittenFile file = WriteFile({.noThumbnail = leftOutBy == 1}, [&](IUDI& port) {
            for (int32_t size = 2; size <= 3; ++size) {
                udi::Thumbnail thumbnail{picture, size};
                EXPECT_EQ(port.ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_OK);
            }
        });
        VekGfx::GetPreferences().noThumbnailsInZul.SetValue(false);
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        const Walk walk = WalkStoredFile(file.bytes);
        std::vector<const Record*> thumbnails;
        for (const Record& record : walk.records)
            if (record.tag == "THUM")
                thumbnails.push_back(&record);
        if (leftOutBy != 0) {
            EXPECT_TRUE(thumbnails.empty());
            EXPECT_EQ(walk.table[1], 0u);
            continue;
        }
        ASSERT_EQ(thumbnails.size(), 2u);
        EXPECT_EQ(thumbnails[1]->body, (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}));
        EXPECT_EQ(walk.table[1], thumbnails[1]->offset - 8);
    }
}

/// A stored file put together record by record, for the kinds and jumps that the writer never makes.
class HandMadeFile {
public:
    HandMadeFile() {
        const std::string title = "Pexor Binary Meta File";
        m_bytes.Text("ZUL3").U32(27).U32(22).Text(title).U8(0).U32(0).U32(0);
        m_table = {m_bytes.size(), 0, 0};
    }
    uint32_t Reserve() {
        m_table.push_back(0);
        return static_cast<uint32_t>(m_table.size() - 1);
    }
    void Mark(uint32_t index) { m_table[index] = m_bytes.size(); }
    void Record(const char* kind, std::initializer_list<uint32_t> body) {
        const uint32_t index = Reserve();
        m_bytes.Text(std::string_view(kind, 4)).U32(index);
        for (const uint32_t value : body)
            m_bytes.U32(value);
        m_table[index] = 4 * body.size();
    }
    /// A record whose header names `index`, whatever the table holds for it.
    void RecordNamed(const char* kind, uint32_t index, std::initializer_list<uint32_t> body) {
        m_bytes.Text(std::string_view(kind, 4)).U32(index);
        for (const uint32_t value : body)
            m_bytes.U32(value);
    }
    /// A message without payload.
    void Message(uint32_t id) { Record("UDIM", {id, 0, 0}); }
    /// A record of another file, under its own index, for which the table makes room.
    void Copy(const ::Record& record) {
        while (m_table.size() <= record.index)
            Reserve();
        m_bytes.Text(record.tag).U32(record.index).Bytes(record.body);
        m_table[record.index] = record.body.size();
    }
    std::vector<uint8_t> Finish(uint32_t prologStart) {
        const uint64_t directory = m_bytes.size();
        const uint32_t index = Reserve();
        m_bytes.Text("META").U32(index);
        const size_t body = m_bytes.size();
        m_bytes.Text("page").U32(8).U32(1).U32(prologStart);
        m_bytes.Text("indx")
            .U32(4 + 8 * static_cast<uint32_t>(m_table.size()))
            .U32(static_cast<uint32_t>(m_table.size()));
        const size_t entries = m_bytes.size();
        for (size_t entry = 0; entry < m_table.size(); ++entry)
            m_bytes.U64(m_table[entry]);
        m_bytes.U32(0).U32(0);
        // The directory's own length, patched into the table now that it is known, as a reader only skips it.
        const uint64_t length = m_bytes.size() - body;
        std::vector<uint8_t> bytes = m_bytes.Take();
        std::memcpy(bytes.data() + entries + 8 * index, &length, 8);
        const uint8_t* trailer = reinterpret_cast<const uint8_t*>(&directory);
        bytes.insert(bytes.end(), trailer, trailer + 8);
        return bytes;
    }

private:
    vek::ByteWriter m_bytes;
    std::vector<uint64_t> m_table;
};

// A reader follows every kind of record: a call plays its block and comes back, a version jump is taken from the
// reader's own version on, nothing and unknown kinds pass, and a stop ends the play with 50.
TEST(TaggedFile, HandMadeControlRecordsPlayAsTheirKindsSay) {
    HandMadeFile file;
    const uint32_t called = file.Reserve();
    const uint32_t newer = file.Reserve();
    const uint32_t current = file.Reserve();
    const uint32_t after = file.Reserve();
    const uint32_t prolog = file.Reserve();
    file.Record("RCRS", {});
    file.Mark(prolog);
    file.Message(2);
    file.Record("NOOP", {});
    file.Record("XXXX", {0xDEAD});
    file.Record("CALL", {called});
    file.Record("JGEQ", {2501, newer});
    file.Message(4);
    file.Record("JGEQ", {2500, current});
    file.Message(7);
    file.Mark(newer);
    file.Mark(current);
    file.Record("JMP!", {after});
    file.Mark(called);
    file.Message(9);
    file.Record("RET!", {});
    file.Mark(after);
    file.Message(15);
    file.Record("STOP", {});
    file.Message(21);
    file.Record("RET!", {});
    file.Record("RET!", {});
    const std::vector<uint8_t> bytes = file.Finish(prolog);

    const Playback played = PlayFile(bytes);
    EXPECT_EQ(played.result, UDIRC_STOPPED);
    EXPECT_EQ(played.skipped, 1);
    std::vector<uint32_t> ids;
    for (const auto& message : played.log->messages)
        if (message.id != UDIMSG_SETCALLBACKDATA)
            ids.push_back(message.id);
    EXPECT_THAT(ids, ElementsAre(2u, 9u, 4u, 15u));
}

// Jumps are records like the others: a version jump that is not taken is held to its table length, so that the
// longer one of a later writer leaves the read on the next record, and a jump that is taken must be a record of the
// table whose length covers what it holds.
TEST(TaggedFile, JumpRecordsKeepToTheirTableEntries) {
    // Messages 2, 4 and 7, with the jump between the first two and its target before the last.
    const auto fileAround = [](const std::function<void(HandMadeFile&, uint32_t)>& writeJump) {
        HandMadeFile file;
        const uint32_t prolog = file.Reserve();
        const uint32_t target = file.Reserve();
        file.Record("RCRS", {});
        file.Mark(prolog);
        file.Message(2);
        writeJump(file, target);
        file.Message(4);
        file.Mark(target);
        file.Message(7);
        file.Record("RET!", {});
        file.Record("RET!", {});
        return file.Finish(prolog);
    };

    const Playback played = PlayFile(fileAround([](HandMadeFile& file, uint32_t target) {
        file.Record("JGEQ", {2600, target, 0xBEEF});
    }));
    EXPECT_EQ(played.result, UDIRC_OK);
    std::vector<uint32_t> ids;
    for (const auto& message : played.log->messages)
        if (message.id != UDIMSG_SETCALLBACKDATA)
            ids.push_back(message.id);
    EXPECT_THAT(ids, ElementsAre(2u, 4u, 7u));

    for (const bool inTable : {false, true}) {
        SCOPED_TRACE(inTable ? "an entry shorter than the jump" : "an index beyond the table");
        const auto jump = [&](HandMadeFile& file, uint32_t target) {
            file.RecordNamed("JMP!", inTable ? file.Reserve() : 1000, {target});
        };
        EXPECT_EQ(PlayFile(fileAround(jump)).result, UDIRC_BADINDEX);
    }

    // A jump that is taken counts for the progress as any record of the play does.
    class Percents final : public TamUtl::ITaskProgress {
    public:
        void ReportProgress(uint32_t percent) override { reported.push_back(percent); }
        bool IsCancelled() override { return false; }
        std::vector<uint32_t> reported;
    } progress;
    const std::vector<uint8_t> bytes =
        fileAround([](HandMadeFile& file, uint32_t target) { file.Record("JMP!", {target}); });
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), &progress, nullptr, nullptr);
    ASSERT_TRUE(handle);
    const udi::PortPtr port(UDICreatePort(new support::RecordingBackEnd, {}));
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
    BUDI_TermPlayer(handle);
    // Thirteen entries: three reserved, two positions, and records 5 to 12; the jump, 7, passes over message 4, 8.
    EXPECT_THAT(progress.reported, ElementsAre(0u, 600u / 13, 700u / 13, 900u / 13));
}

// The player lets a shape go once the next one is read, keeping only its record: a draw that names it later has it
// loaded again, and sends what the first draw sent. Under an index that was released or used again there is
// nothing to draw.
TEST(TaggedFile, AShapeDrawnAgainAfterOthersSendsWhatItSentFirst) {
    const WrittenFile written = WriteFile({}, [](IUDI& port) {
        const std::array<tagPOINT, 4> first{{{0, 0}, {4000, 0}, {4000, 3000}, {0, 0}}};
        const std::array<tagPOINT, 3> second{{{-100, 50}, {-900, 700}, {-100, 50}}};
        const std::array<NODETYPE, 4> types{vek::kNodeStart, vek::kNodeLineEnd, vek::kNodeLineEnd, vek::kNodeLineEnd};
        TOV_FILL red(CLR_COLORSPEC::MakeRGB(200, 0, 0));
        TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 200));
        DISPATTRIB redBundle(&red, nullptr);
        DISPATTRIB blueBundle(&blue, nullptr);
        std::ranges::copy(std::u16string_view(u"named"), blueBundle.name.begin());
        tagRECT firstBox{0, 3000, 4000, 0};
        tagRECT secondBox{-900, 700, -100, 50};
        UDI_POLYCURVE one(&redBundle, first.size(), first.data(), types.data(), &firstBox);
        UDI_POLYCURVE two(&blueBundle, second.size(), second.data(), types.data(), &secondBox);
        port.ObjectConductor(UDIMSG_POLYCURVE, &one);
        port.ObjectConductor(UDIMSG_POLYCURVE, &two);
    });
    ASSERT_EQ(written.destroyResult, UDIRC_OK);
    std::vector<Record> drawing;
    for (const Record& record : WalkStoredFile(written.bytes).records)
        if (record.tag == "ATTR" || record.tag == "POLY" || record.tag == "DRAW")
            drawing.push_back(record);
    ASSERT_EQ(drawing.size(), 6u);
    ASSERT_EQ(drawing[1].tag, "POLY");
    ASSERT_EQ(drawing[2].tag, "DRAW");
    const uint32_t firstShape = drawing[1].index;
    const Record& drawFirst = drawing[2];
    // An arrowhead of one node whose record is as long as the first shape's, as a record under its index must be.
    vek::ByteWriter arrowhead;
    const size_t nameLength = drawing[1].body.size() - 25;
    arrowhead.U32(1).I32(0).U32(0).U32(static_cast<uint32_t>(nameLength)).Text(std::string(nameLength, 'a'));
    arrowhead.I32(0).I32(0).U8(vek::kNodeStart);
    const std::vector<uint8_t> arrowheadRecord = arrowhead.Take();

    // What follows the two shapes: nothing; the second shape again and again, whose copies pile up until those that
    // are still named move to a store of their own; a release of the first; or another record under its index.
    enum class After { Nothing, Churn, Release, Reuse };
    const auto play = [&](After after) {
        HandMadeFile file;
        const uint32_t prolog = file.Reserve();
        file.Record("RCRS", {});
        file.Mark(prolog);
        for (const Record& record : drawing)
            file.Copy(record);
        for (int copy = 0; after == After::Churn && copy < 8000; ++copy)
            file.Copy(drawing[4]);
        if (after == After::Release)
            file.Record("FREE", {0, 8, 1, firstShape});
        if (after == After::Reuse)
            file.Copy({"ARRW", firstShape, 0, arrowheadRecord});
        file.Copy(drawFirst);
        file.Copy(drawFirst);
        file.Record("RET!", {});
        file.Record("RET!", {});
        return PlayFile(file.Finish(prolog));
    };

    for (const After after : {After::Nothing, After::Churn}) {
        const Playback again = play(after);
        EXPECT_EQ(again.result, UDIRC_OK);
        const std::vector<support::RecordedMessage> shapes = again.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(shapes.size(), 4u);
        EXPECT_THAT(shapes[0].points,
                    ElementsAre(tagPOINT{0, 0}, tagPOINT{4000, 0}, tagPOINT{4000, 3000}, tagPOINT{0, 0}));
        EXPECT_EQ(shapes[1].points.size(), 3u);
        for (const size_t later : {2, 3}) {
            EXPECT_EQ(shapes[later].points, shapes[0].points);
            EXPECT_EQ(shapes[later].nodeTypes, shapes[0].nodeTypes);
            EXPECT_EQ(shapes[later].box, shapes[0].box);
            ASSERT_TRUE(shapes[later].fill.has_value());
            EXPECT_EQ(shapes[later].fill->GetUniform().color, CLR_COLORSPEC::MakeRGB(200, 0, 0));
        }
    }

    for (const After after : {After::Release, After::Reuse}) {
        const Playback refused = play(after);
        EXPECT_EQ(refused.result, UDIRC_BADINDEX);
        EXPECT_EQ(refused.log->Only(UDIMSG_POLYCURVE).size(), 2u);
    }
}

/// Inflates raw deflate data from `offset` until the stream ends or the data does.
std::vector<uint8_t> InflateFrom(const std::vector<uint8_t>& bytes, size_t offset, size_t end) {
    z_stream zip{};
    EXPECT_EQ(inflateInit2(&zip, -15), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    zip.next_in = const_cast<uint8_t*>(bytes.data() + offset);
    zip.avail_in = static_cast<uInt>(end - offset);
    zip.next_out = out.data();
    zip.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&zip, Z_SYNC_FLUSH);
    EXPECT_TRUE(result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) << result;
    out.resize(zip.total_out);
    inflateEnd(&zip);
    return out;
}

TEST(TaggedFile, CompressedRecordsInflateAfreshAtEveryRecordedPosition) {
    const WrittenFile stored = ShapeScene(false);
    const WrittenFile compressed = ShapeScene(true);
    ASSERT_EQ(compressed.destroyResult, UDIRC_OK);
    EXPECT_EQ(compressed.bytes[34], 1);
    EXPECT_LT(compressed.bytes.size(), stored.bytes.size());
    const Walk walk = WalkStoredFile(stored.bytes);

    // The page list of the compressed file leads to positions from which zlib alone reads that page's records.
    std::vector<uint8_t> plainPages;
    const uint64_t directory = U64(compressed.bytes, compressed.bytes.size() - 8);
    const std::vector<uint8_t> meta = InflateFrom(compressed.bytes, directory, compressed.bytes.size() - 8);
    ASSERT_GE(meta.size(), 8u);
    EXPECT_EQ(Code(U32(meta, 0)), "META");
    Walk packed;
    for (size_t at = 8; U32(meta, at) != 0; at += 8 + U32(meta, at + 4))
        packed.chunks[Code(U32(meta, at))].assign(meta.begin() + at + 8, meta.begin() + at + 8 + U32(meta, at + 4));
    const std::vector<uint8_t>& index = packed.chunks["indx"];
    for (uint32_t i = 0; i < U32(index, 0); ++i)
        packed.table.push_back(U64(index, 4 + 8 * i));
    EXPECT_EQ(packed.table.size(), walk.table.size());

    const std::vector<uint8_t>& pages = packed.chunks.at("page");
    for (uint32_t page = 1; page < U32(pages, 0); ++page) {
        const uint32_t start = U32(pages, 4 + 4 * page);
        const std::vector<uint8_t> inflated = InflateFrom(compressed.bytes, packed.table.at(start), directory);
        // The same records follow as in the stored file, from the same page start on.
        const size_t storedStart = walk.table.at(start);
        const size_t length = std::min<size_t>(inflated.size(), 200);
        ASSERT_GE(inflated.size(), 8u);
        EXPECT_TRUE(std::equal(inflated.begin(), inflated.begin() + length, stored.bytes.begin() + storedStart));
    }

    // Each page plays alone and in any order, compressed as stored.
    for (const int page : {3, 1, 2}) {
        const Playback fromCompressed = PlayFile(compressed.bytes, page);
        EXPECT_EQ(fromCompressed.result, UDIRC_OK);
        EXPECT_EQ(fromCompressed.log->Only(UDIMSG_RECTANGLE).size(), 3u);
    }
}

}  // namespace

namespace {

// White in the bottom row of a tile four rows high, which a bitmap stores first.
bool BottomOfFour(int, int y) {
    return y == 3;
}

/// The rows of the raster in the image record's body.
std::vector<std::vector<uint8_t>> StoredRows(const std::vector<uint8_t>& body) {
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(body));
    TamClr::InputArchive archive(io);
    UDIIMG* read = nullptr;
    EXPECT_TRUE(UDIIMGReadFromArchive(read, archive));
    const udi::ImagePtr image(read);
    std::vector<std::vector<uint8_t>> rows;
    if (!image)
        return rows;
    const _RIMAGE* raster = UDIIMGGetBaseImage(image.get());
    EXPECT_EQ(RIPGetImageType(raster), kRasterMono);
    for (int32_t y = 0; y < RIPGetHeight(raster); ++y) {
        const uint8_t* row = RIPGetImageDataPtr(raster, 0, y);
        rows.emplace_back(row, row + (RIPGetWidth(raster) + 7) / 8);
    }
    return rows;
}

TEST(TaggedFile, ImagesGoInRecordsBeforeTheMessagesThatNameThem) {
    // A tile whose first stored row differs from the others shows which way up its image was stored.
    TOV_FILL tiles = support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 3, 4, BottomOfFour, {100, 100, 0, 0, 0, 0});
    const udi::ImagePtr picture = support::ImageOf(support::DrawPicture(2, 2, [](int x, int) {
        return support::Rgba{uint8_t(x * 255), 0, 0};
    }));
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        UDIBeginPageStruct begin;
        begin.fill = &tiles;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        tagRECT placed{0, 2000, 2000, 0};
        UDI_IMAGE image(nullptr, {.image = picture.get(), .kind = kImageKindOrdinary, .imageRect = &placed}, nullptr);
        port.ObjectConductor(UDIMSG_IMAGE, &image);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    const Walk walk = WalkStoredFile(file.bytes);
    std::vector<const Record*> images;
    std::vector<const Record*> messages;
    for (const Record& record : walk.records) {
        if (record.tag == "BMPD")
            images.push_back(&record);
        if (record.tag == "UDIM")
            messages.push_back(&record);
    }
    ASSERT_EQ(images.size(), 2u);
    ASSERT_EQ(messages.size(), 3u);
    // The tile's record comes just before the page's, the picture's just before its message's.
    EXPECT_LT(images[0]->offset, messages[0]->offset);
    EXPECT_LT(messages[0]->offset, images[1]->offset);
    EXPECT_LT(images[1]->offset, messages[1]->offset);
    EXPECT_EQ(images[0]->offset + images[0]->body.size() + 8, messages[0]->offset);
    // The image message: id, presence, its tag, the tag of the shape fields with three absent fields, the data tag,
    // then the image's presence byte and the index of its record.
    const std::vector<uint8_t>& body = messages[1]->body;
    EXPECT_EQ(U32(body, 0), 92u);
    EXPECT_EQ(body[4], 1);
    EXPECT_THAT(std::vector<uint8_t>(body.begin() + 13 + 8, body.begin() + 13 + 8 + 3), ElementsAre(0, 0, 0));
    EXPECT_EQ(body[32], 1);
    EXPECT_EQ(U32(body, 33), images[1]->index);
    // The release names both image records.
    const auto release = std::ranges::find(walk.records, std::string("FREE"), &Record::tag);
    ASSERT_NE(release, walk.records.end());
    EXPECT_THAT(std::vector<uint32_t>({U32(release->body, 12), U32(release->body, 16)}),
                ElementsAre(images[0]->index, images[1]->index));
    // The tile's image has the bitmap's rows in the order in which the bitmap stores them: the set bits of its first
    // row are white.
    EXPECT_THAT(StoredRows(images[0]->body), ElementsAre(std::vector<uint8_t>{0xE0}, std::vector<uint8_t>{0},
                                                         std::vector<uint8_t>{0}, std::vector<uint8_t>{0}));
}

// Unknown records are skipped until more than 1024 of them make up more than nine in ten of the records read so far,
// the scope that opens the play among them.
TEST(TaggedFile, TooManyUnknownRecordsEndThePlay) {
    struct Case {
        int known;
        int unknown;
        UDI_RC result;
    };
    const Case cases[] = {
        {0, 1024, UDIRC_OK},                // 1024 of 1025
        {112, 1025, UDIRC_TOOMANYUNKNOWN},  // 1025 of 1138
        {113, 1025, UDIRC_OK},              // 1025 of 1139
    };
    for (const Case& test : cases) {
        HandMadeFile file;
        const uint32_t prolog = file.Reserve();
        file.Record("RCRS", {});
        file.Mark(prolog);
        for (int i = 0; i < test.known; ++i)
            file.Record("NOOP", {});
        for (int i = 0; i < test.unknown; ++i)
            file.Record("XXXX", {7});
        file.Record("RET!", {});
        file.Record("RET!", {});
        const Playback played = PlayFile(file.Finish(prolog));
        EXPECT_EQ(played.result, test.result) << test.known << " known, " << test.unknown << " unknown";
    }
}

}  // namespace

/// The four values of entry `entry` of a "pgsz" chunk.
std::array<int32_t, 4> PageExtent(const std::vector<uint8_t>& chunk, uint32_t entry) {
    std::array<int32_t, 4> edges{};
    for (uint32_t i = 0; i < 4; ++i)
        edges[i] = static_cast<int32_t>(U32(chunk, 4 + 16 * entry + 4 * i));
    return edges;
}

// Without a page the prolog is the only scope; the optional chunks stay out when their values are empty or the box
// is not a valid one.
TEST(TaggedFile, ADocumentWithoutPagesHasOnlyItsProlog) {
    constexpr std::array<int32_t, 4> kEmpty{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const tagRECT box : {tagRECT{0, 10, 10, 10}, tagRECT{10, 10, 10, 0}, tagRECT{}}) {
        const WrittenFile file = WriteFile({.previewExtent = box}, [](IUDI&) {});
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        const Walk walk = WalkStoredFile(file.bytes);
        std::vector<std::string> kinds;
        for (const Record& record : walk.records)
            kinds.push_back(record.tag);
        EXPECT_THAT(kinds, ElementsAre("RCRS", "RET!", "RET!"));
        EXPECT_THAT(walk.chunkOrder,
                    ElementsAre("vers", "targ", "prod", "indx", "page", "pgsz", "text", "vect", "font", "fntx"));
        EXPECT_EQ(U32(walk.chunks.at("page"), 0), 1u);
        const std::vector<uint8_t>& extents = walk.chunks.at("pgsz");
        ASSERT_EQ(extents.size(), 4u + 16u);
        EXPECT_EQ(U32(extents, 0), 1u);
        EXPECT_EQ(PageExtent(extents, 0), kEmpty);
        EXPECT_EQ(walk.table[1], 0u);
        EXPECT_EQ(walk.table[2], 0u);
        EXPECT_EQ(walk.table.back(), 0u) << "the directory's own entry";
    }
}

// A directory without its record table opens and answers from what it holds; what needs a record answers 257.
TEST(TaggedFile, ADirectoryWithoutItsRecordTableOpensButPlaysNothing) {
    WrittenFile file = WriteFile({.keywords = u"blue"}, [](IUDI& port) {
        UDIBeginPageStruct page;
        page.width = 2000;
        page.height = 1000;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    uint64_t directory = 0;
    std::memcpy(&directory, file.bytes.data() + file.bytes.size() - 8, 8);
    const auto table = std::search(file.bytes.begin() + static_cast<std::ptrdiff_t>(directory), file.bytes.end(),
                                   std::begin("indx"), std::begin("indx") + 4);
    ASSERT_NE(table, file.bytes.end());
    *table = 'x';  // an unknown chunk, which the reader skips

    std::u16string keywords;
    std::u16string notes;
    EXPECT_TRUE(BUDI_GetKeywordsAndNotes(TamUtils::MemStream::OpenOnRef(file.bytes), keywords, notes));
    EXPECT_EQ(keywords, u"blue");
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(file.bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_GetPageCount(handle), 1);
    tagRECT size{};
    EXPECT_EQ(BUDI_GetTruePageSize(handle, 1, &size), UDIRC_BADINDEX);
    auto* backEnd = new support::RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_BADINDEX);
    EXPECT_EQ(BUDI_PlayPage(handle, 1, port.get()), UDIRC_BADINDEX);
    BUDI_TermPlayer(handle);
}

// A page with nothing drawn keeps the empty extent and leaves the union alone; what the prolog draws counts in it.
TEST(TaggedFile, TheUnionOfThePageExtentsTakesInTheProlog) {
    const auto rectangle = [](IUDI& port, tagRECT box) {
        UDI_RECTANGLE shape(nullptr, &box, &box);
        shape.width = box.right - box.left, shape.height = box.top - box.bottom;
        port.ObjectConductor(UDIMSG_RECTANGLE, &shape);
    };
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        rectangle(port, {-5000, 900, -4000, 100});
        UDIBeginPageStruct begin;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        rectangle(port, {0, 1000, 500, 0});
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    });
    const Walk walk = WalkStoredFile(file.bytes);
    EXPECT_EQ(U32(walk.chunks.at("page"), 0), 3u);
    const std::vector<uint8_t>& extents = walk.chunks.at("pgsz");
    ASSERT_EQ(U32(extents, 0), 3u);
    EXPECT_EQ(PageExtent(extents, 1), (std::array<int32_t, 4>{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}));
    EXPECT_EQ(PageExtent(extents, 2), (std::array<int32_t, 4>{0, 1000, 500, 0}));
    EXPECT_EQ(PageExtent(extents, 0), (std::array<int32_t, 4>{-5000, 1000, 500, 0}));
}
