// Damaged files and failing streams end in a result code or a null handle: no crash, hang or huge allocation.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>

#include "support/failing_allocation.h"
#include "support/fills.h"
#include "support/meshes.h"
#include "support/platform/failing_stream.h"
#include "support/platform/fonts.h"
#include "support/strokes.h"
#include "tagged_files.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/memory/handle.h"

namespace {

using namespace tagged_test;

/// Pages of shapes with outlines, a fill message and a release, so that every kind of record is there to damage.
void SendScene(IUDI& port) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    DISPATTRIB bundle(&fill, &outline);
    tagRECT box{0, 10000, 20000, 0};
    const std::vector<tagPOINT> points{{0, 0}, {20000, 0}, {20000, 10000}, {0, 0}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    // Each page's background is a two-colour tile, whose image record comes before the page's record.
    TOV_FILL tiles = support::MakeMonoBitmapFill(TovFillType::MonoBitmapFixed, 5, 3, [](int x, int y) { return x > y; },
                                                 {400, 300, 0, 0, 0, 0});
    for (int page = 0; page < 2; ++page) {
        UDIBeginPageStruct begin;
        begin.name = u"page";
        begin.fill = &tiles;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        UDI_POLYCURVE curve(&bundle, 4, points.data(), types.data(), &box);
        port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
        UDI_FILL message{&fill, &outline, &box};
        port.ObjectConductor(UDIMSG_BEGINFILL, &message);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    }
}

/// A layer, a group with properties, a tint, a table with a cell, user data and an embedded object: records whose
/// payloads hold lists, counts and sizes.
void SendStructure(IUDI& port) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 120, 200));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 254);
    CLR_COLORSPEC color = CLR_COLORSPEC::MakeRGB(1, 2, 3);
    UDIBeginLayerStruct layer;
    layer.name = u"layer", layer.color = &color;
    port.ObjectConductor(UDIMSG_BEGINLAYER, &layer);
    tagRECT box{0, 10000, 20000, 0};
    std::vector<LOOPING_FRAME> frames{{1, 2}, {LOOPING_FRAME::kEnd, 0}};
    OBJECT_PROP properties;
    properties.bbox = &box, properties.name = u"group", properties.loopingFrames = frames.data();
    properties.namedEntries = {{u"a", {1, 2}, 3}, {u"b", {4, 5}, 6}};
    port.ObjectConductor(UDIMSG_BEGINGROUP, &properties);
    TINT tint{.kind = TintKind::Multiply, .color = color, .amount = 500};
    port.ObjectConductor(UDIMSG_PUSHTINT, &tint);
    UDI_TABLE table;
    table.background = &fill, table.leftBorder = table.bottomBorder = &outline, table.bounds = table.frame = box;
    table.columnCount = table.rowCount = 1;
    port.ObjectConductor(UDIMSG_BEGINTABLE, &table);
    UDI_TABLECELL cell;
    cell.background = &fill, cell.topBorder = &outline, cell.bounds = cell.frame = box;
    port.ObjectConductor(UDIMSG_BEGINTABLECELL, &cell);
    UDI_TABLECELLTEXT insets{10, 20, 30, 40};
    port.ObjectConductor(static_cast<UDIMSG_TYPE>(58), &insets);
    port.ObjectConductor(UDIMSG_ENDTABLECELLTEXT, nullptr);
    port.ObjectConductor(UDIMSG_ENDTABLECELL, nullptr);
    UDI_ENDTABLE end;
    port.ObjectConductor(UDIMSG_ENDTABLE, &end);
    port.ObjectConductor(UDIMSG_POPTINT, nullptr);
    port.ObjectConductor(UDIMSG_ENDGROUP, nullptr);
    UDIODMPROPERTY userData[2] = {{u"name", u"value"}, {u"other", nullptr, 2}};
    UDIODMDATA data{2, userData};
    port.ObjectConductor(static_cast<UDIMSG_TYPE>(25), &data);
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    UDIOLEObjectStruct object{box, sizeof bytes, bytes, 0};
    port.ObjectConductor(static_cast<UDIMSG_TYPE>(13), &object);
    port.ObjectConductor(UDIMSG_ENDLAYER, nullptr);
}

bool IsResultCode(UDI_RC result) {
    switch (result) {
        case UDIRC_OK:
        case UDIRC_STOPPED:
        case UDIRC_BADINDEX:
        case UDIRC_TOOMANYUNKNOWN:
        case UDIRC_NOPAYLOAD:
        case UDIRC_IOERROR:
        case UDIRC_NOMEMORY: return true;
        default: return false;
    }
}

/// Plays the whole file and each page; a file that opens must answer with one of the player's codes.
void PlayDamaged(const std::vector<uint8_t>& bytes) {
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    if (!handle)
        return;
    auto* backEnd = new support::RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    EXPECT_TRUE(IsResultCode(BUDI_PlayFile(handle, port.get())));
    for (int page = 1; page <= std::min(BUDI_GetPageCount(handle), 4); ++page) {
        EXPECT_TRUE(IsResultCode(BUDI_PlayPage(handle, page, port.get())));
        tagRECT size;
        BUDI_GetTruePageSize(handle, page, &size);
    }
    BUDI_TermPlayer(handle);
}

TEST(TaggedHostile, EveryTruncationEndsInACode) {
    const WrittenFile file = WriteFile({}, SendScene);
    ASSERT_EQ(PlayFile(file.bytes).result, UDIRC_OK);
    for (size_t length = 0; length < file.bytes.size(); ++length)
        PlayDamaged(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + length));
}

TEST(TaggedHostile, MutatedFilesEndInACode) {
    for (const auto& [send, rounds] : {std::pair{&SendScene, 1500}, std::pair{&SendStructure, 600}})
        for (const bool compressed : {false, true}) {
            const WrittenFile file = WriteFile({.compressed = compressed}, send);
            ASSERT_EQ(PlayFile(file.bytes).result, UDIRC_OK);
            std::mt19937 random(compressed ? 7 : 3);
            for (int round = 0; round < rounds; ++round) {
                std::vector<uint8_t> bytes = file.bytes;
                const int changes = 1 + round % 4;
                for (int change = 0; change < changes; ++change) {
                    const size_t at = random() % bytes.size();
                    // Small numbers and all-ones words are the values that upset counts and indices most.
                    switch (random() % 3) {
                        case 0: bytes[at] = static_cast<uint8_t>(random()); break;
                        case 1: bytes[at] ^= 1u << (random() % 8); break;
                        default: std::memset(bytes.data() + at, 0xFF, std::min<size_t>(4, bytes.size() - at)); break;
                    }
                }
                PlayDamaged(bytes);
            }
        }
}

/// A text style, a run whose positions are fewer than its characters, and simple text, in the sans-serif font; then
/// a mesh.
void SendTextAndMesh(IUDI& port) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 90, 0));
    DISPATTRIB bundle(&fill, nullptr);
    UDI_TEXTSTYLE style;
    style.attrib = &bundle;
    style.fontId = support::FontNumber(support::kSansFont), style.size = 2000;
    style.variations.resize(2);
    port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style);
    UDI_DRAWCHARS run;
    run.characters = CGlbChar::WStrToGlbStr(u"abc");
    run.positions = {{0, 0}};
    port.ObjectConductor(UDIMSG_DRAWCHARS, &run);
    const std::vector<CGlbChar> word = CGlbChar::WStrToGlbStr(u"Hi");
    const tagPOINT at[2] = {{0, 0}, {1000, 0}};
    UDI_SIMPLETEXT text(&bundle, style.fontId, 0, 2000, 0, word.data(), 2, nullptr, at, nullptr, false);
    port.ObjectConductor(UDIMSG_SIMPLETEXT, &text);
    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(tagRECT{0, 3000, 3000, 0});
    WCoonsPatchMesh mesh = support::MeshOver(contour, {2, 1});
    support::PaintMotley(mesh);
    CMeshDrawing drawing(nullptr, nullptr, &mesh, contour, nullptr);
    port.ObjectConductor(UDIMSG_MESHOBJECT, &drawing);
    // Flowing text: a frame, a paragraph with tabs and list levels, and a format with an inline drawing.
    UDI_TEXTFRAME frame;
    frame.columns.count = 2;
    port.ObjectConductor(UDIMSG_TEXTFRAME, &frame);
    TOV_TXT_Attributes paragraph;
    paragraph.fill = &fill;
    paragraph.tabs.count = 3;
    paragraph.list.levelCount = 2;
    paragraph.list.levels[1].numberText = u"1.";
    port.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &paragraph);
    TOV_TXT_CharInfo info;
    info.fontId = style.fontId;
    info.inlineDrawing = TamUtils::MemStream::Create({1, 2, 3, 4, 5});
    port.ObjectConductor(UDIMSG_CHARINFO, &info);
}

TEST(TaggedHostile, MutatedTextAndMeshFilesEndInACode) {
    // A file that names fonts opens only while the engine runs with fonts.
    ASSERT_EQ(UDIInitialize(1), 1);
    const WrittenFile file = WriteFile({}, SendTextAndMesh);
    size_t positions = 0;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_DRAWCHARS)
            positions = static_cast<UDI_DRAWCHARS*>(payload)->positions.size();
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    // Receivers take a position for each character: the missing ones are added.
    EXPECT_EQ(positions, 3u);
    std::mt19937 random(11);
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = file.bytes;
        const size_t at = 43 + random() % (bytes.size() - 43);
        std::memset(bytes.data() + at, round % 2 ? 0xFF : static_cast<int>(random() & 0xFF),
                    std::min<size_t>(1 + round % 4, bytes.size() - at));
        PlayDamaged(bytes);
    }
    for (size_t length = 0; length < file.bytes.size(); length += 3)
        PlayDamaged(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + length));
    UDIShutdown();
    TOVShutDownGraphicsEngine();
}

/// A stored file in which the record whose tag is `tag`, the `occurrence`th of them, gets `patch` at `offset` of its
/// body.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const char (&tag)[5], int occurrence, size_t offset,
                             uint32_t patch) {
    uint32_t code = 0;
    std::memcpy(&code, tag, 4);
    for (size_t at = 43; at + 8 <= bytes.size(); ++at) {
        uint32_t found = 0;
        std::memcpy(&found, bytes.data() + at, 4);
        if (found == code && occurrence-- == 0) {
            std::memcpy(bytes.data() + at + 8 + offset, &patch, 4);
            return bytes;
        }
    }
    ADD_FAILURE() << "no record " << tag;
    return bytes;
}

/// Where a poly-curve's point count lies in its shape record: the record's tag, the serial id and the frame's length,
/// the tags of the shape, its base and its head, the bundle (its tag, four presence bytes and an empty name), two
/// boxes with their presence bytes, and the data tag.
constexpr size_t kPolyPointCount = 8 + 4 + 4 + 8 + 8 + 8 + 1 + (8 + 4 + 4) + 2 * (1 + 16) + 8;

TEST(TaggedHostile, WrongIndicesKindsAndCountsAreRefused) {
    const WrittenFile file = WriteFile({}, SendScene);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        UDI_RC expected;
    };
    const std::vector<Case> cases{
        // The draw names its shape by the index of an attribute node, then by one beyond the table.
        {"node for shape", Patched(file.bytes, "DRAW", 0, 8, 3), UDIRC_BADINDEX},
        {"index beyond table", Patched(file.bytes, "DRAW", 0, 8, 0xFFFFFFF0), UDIRC_BADINDEX},
        {"huge node count", Patched(file.bytes, "DRAW", 0, 12, 0x7FFFFFFF), UDIRC_IOERROR},
        {"huge point count", Patched(file.bytes, "POLY", 0, kPolyPointCount, 0x40000000), UDIRC_IOERROR},
        // The count stays, and the points and node types are absent.
        {"count without points", Patched(file.bytes, "POLY", 0, kPolyPointCount + 4, 0), UDIRC_IOERROR},
        {"release beyond table", Patched(file.bytes, "FREE", 0, 12, 0xFFFF), UDIRC_BADINDEX},
        // The image record's first chunk loses its tag.
        {"unreadable image", Patched(file.bytes, "BMPD", 0, 0, 0x12345678), UDIRC_IOERROR},
    };
    for (const Case& test : cases) {
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(test.bytes), nullptr, nullptr, nullptr);
        ASSERT_NE(handle, nullptr) << test.what;
        auto* backEnd = new support::RecordingBackEnd;
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        EXPECT_EQ(BUDI_PlayFile(handle, port.get()), test.expected) << test.what;
        BUDI_TermPlayer(handle);
    }
}

// Counts and sizes of payloads that the data after them does not cover fail the load without allocating for them.
TEST(TaggedHostile, PayloadCountsBeyondTheirDataAreRefused) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        OBJECT_PROP properties;
        properties.namedEntries = {{u"start", {1, 2}, 3}};
        port.ObjectConductor(UDIMSG_BEGINGROUP, &properties);
        port.ObjectConductor(UDIMSG_ENDGROUP, nullptr);
        UDIODMPROPERTY property{u"name", u"value"};
        UDIODMDATA data{1, &property};
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(25), &data);
        uint8_t bytes[5] = {1, 2, 3, 4, 5};
        UDIOLEObjectStruct object{{0, 1, 2, 3}, sizeof bytes, bytes, 0};
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(13), &object);
    });
    ASSERT_EQ(PlayFile(file.bytes).result, UDIRC_OK);
    // After the id, the presence byte and the tag: the group's properties up to the count of its named entries, the
    // count of the user data, and the embedded object's rectangle before its size.
    constexpr size_t kNamedEntryCount = 4 + 1 + 8 + 3 + 48 + 48 + 8 + 4 + 16 + 8 + 5 + 4;
    constexpr size_t kPropertyCount = 4 + 1 + 8;
    constexpr size_t kObjectSize = 4 + 1 + 8 + 16;
    // The record after the group begins with what reads as a tag of a lower version, which a reader puts back.
    std::vector<uint8_t> entries = Patched(file.bytes, "UDIM", 0, kNamedEntryCount, 0x7FFFFFFF);
    const auto code = [&](auto from) {
        return std::search(from, entries.end(), std::begin("UDIM"), std::end("UDIM") - 1);
    };
    const auto next = code(code(entries.begin() + 43) + 4);
    ASSERT_NE(next, entries.end());
    std::fill_n(next, 4, 0xFF);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"named entries", Patched(file.bytes, "UDIM", 0, kNamedEntryCount, 0x7FFFFFFF)},
        {"named entries before a lower tag", entries},
        {"user data", Patched(file.bytes, "UDIM", 2, kPropertyCount, 0x7FFFFFFF)},
        {"embedded object", Patched(file.bytes, "UDIM", 3, kObjectSize, 0xFFFFFFF0)},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(PlayFile(bytes).result, UDIRC_IOERROR) << what;
}

TEST(TaggedHostile, AnEmbeddedStreamThatIsNotOneIsRefused) {
    ASSERT_EQ(UDIInitialize(1), 1);
    std::vector<uint8_t> bytes = WriteFile({}, SendTextAndMesh).bytes;
    EXPECT_EQ(PlayFile(bytes).result, UDIRC_OK);
    const auto stream = std::search(bytes.begin(), bytes.end(), std::begin("MBED"), std::end("MBED") - 1);
    ASSERT_NE(stream, bytes.end());
    std::copy_n("XXXX", 4, stream);
    EXPECT_EQ(PlayFile(bytes).result, UDIRC_IOERROR);
    UDIShutdown();
    TOVShutDownGraphicsEngine();
}

TEST(TaggedHostile, JumpsBackwardsAreRefused) {
    // A version jump that leads back to the first record would play the file for ever.
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    outline.strokePosition = StrokePosition::Outside;
    const WrittenFile file = WriteOutlinedSquare(1600, outline);
    ASSERT_EQ(PlayFile(file.bytes).result, UDIRC_OK);
    EXPECT_EQ(PlayFile(Patched(file.bytes, "JGEQ", 0, 4, 0)).result, UDIRC_BADINDEX);
    // The jump over the native record, which an old reader takes, back to the start.
    std::vector<uint8_t> old = Patched(file.bytes, "JGEQ", 0, 0, 2600);
    ASSERT_EQ(PlayFile(old).result, UDIRC_OK);
    EXPECT_EQ(PlayFile(Patched(old, "JMP!", 0, 0, 0)).result, UDIRC_BADINDEX);
}

TEST(TaggedHostile, ScopesNestedWithoutEndEndInACode) {
    // The thumbnail's bytes, and the head of its record, become a quarter of a million scopes that never close,
    // with the rest of the file after them.
    constexpr size_t kScopes = 1 << 18;
    std::vector<uint8_t> scopes;
    for (size_t i = 0; i < kScopes; ++i)
        scopes.insert(scopes.end(), {'R', 'C', 'R', 'S', 0, 0, 0, 0});
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        udi::Thumbnail thumbnail{scopes.data(), static_cast<int32_t>(scopes.size())};
        ASSERT_EQ(port.ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail), UDIRC_OK);
        SendScene(port);
    });
    std::vector<uint8_t> bytes = file.bytes;
    const auto record = std::search(bytes.begin(), bytes.end(), std::begin("THUM"), std::end("THUM") - 1);
    ASSERT_NE(record, bytes.end());
    std::copy_n(scopes.begin(), 16, record);
    const Playback played = PlayFile(bytes);
    EXPECT_TRUE(IsResultCode(played.result)) << played.result;
    // The scene inside them still plays.
    EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), 2u);
    PlayDamaged(bytes);
}

// A release that names an arrowhead alone leaves it to the outline that was loaded with it.
TEST(TaggedHostile, AReleasedArrowheadStaysWithItsOutline) {
    const vek::OwnedBlock arrowhead = support::LopsidedArrowhead();
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 254);
    outline.endArrowhead = arrowhead.get();
    DISPATTRIB bundle(&fill, &outline);
    const std::vector<tagPOINT> points{{0, 0}, {20000, 0}, {20000, 10000}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44};
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        for (int shape = 0; shape < 2; ++shape) {
            UDI_POLYCURVE curve(&bundle, 3, points.data(), types.data(), nullptr);
            port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
            port.ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr);
        }
    });
    // The first release keeps only its first index, the first shape's arrowhead, and the second draw names the first
    // shape and its attribute set.
    std::vector<uint8_t> bytes = Patched(file.bytes, "FREE", 0, 8, 1);
    const auto body = [&](int occurrence) {
        const std::string tag = "DRAW";
        auto at = bytes.begin();
        for (int i = 0; i <= occurrence; ++i)
            at = std::search(i == 0 ? at : at + 1, bytes.end(), tag.begin(), tag.end());
        return at + 8;
    };
    std::copy_n(body(0) + 8, 16, body(1) + 8);
    const std::vector<uint8_t> expected = [&] {
        const vek::LockedBlock block(arrowhead.get());
        return std::vector<uint8_t>(block.bytes().begin(), block.bytes().end());
    }();
    std::vector<std::vector<uint8_t>> played;
    const Playback playback = PlayFile(bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_POLYCURVE)
            return;
        const TOV_OUTLINE* drawn = static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryOutline();
        const vek::LockedBlock block(drawn ? drawn->endArrowhead : nullptr);
        played.emplace_back(block.bytes().begin(), block.bytes().end());
    });
    EXPECT_EQ(playback.result, UDIRC_OK);
    EXPECT_EQ(played, (std::vector{expected, expected}));
}

// A block keeps its node count and the offset of its points in 16 bits, so a recorded arrowhead of more nodes than
// that allows is refused as unreadable, however completely its nodes were stored.
TEST(TaggedHostile, AnArrowheadOfMoreNodesThanABlockHoldsIsRefused) {
    for (const size_t count : {TOV_ARROWHEAD::kMaxNodes, TOV_ARROWHEAD::kMaxNodes + 1}) {
        SCOPED_TRACE(count);
        // Made by hand: the allocator refuses the larger count, and its point offset wraps to 0.
        const vek::OwnedBlock arrowhead(MEMMANAlloc(TOV_ARROWHEAD::BlockSize(count)));
        {
            const vek::LockedBlock block(arrowhead.get());
            auto* head = block.as<TOV_ARROWHEAD>();
            ASSERT_NE(head, nullptr);
            head->nodeCount = static_cast<uint16_t>(count);
            head->pointOffset = static_cast<uint16_t>(TOV_ARROWHEAD::PointOffset(count));
            std::ranges::fill(head->NodeTypes(), NODETYPE{0x44});
            head->NodeTypes()[0] = 0x0C;
        }
        TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 254);
        outline.endArrowhead = arrowhead.get();
        DISPATTRIB bundle(nullptr, &outline);
        const std::vector<tagPOINT> points{{0, 0}, {20000, 0}};
        const std::vector<NODETYPE> types{0x0C, 0x44};
        const WrittenFile file = WriteFile({}, [&](IUDI& port) {
            UDI_POLYCURVE curve(&bundle, 2, points.data(), types.data(), nullptr);
            port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
        });
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        size_t played = 0;
        const Playback playback = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
            const TOV_OUTLINE* drawn =
                id == UDIMSG_POLYCURVE ? static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryOutline() : nullptr;
            const vek::LockedBlock block(drawn ? drawn->endArrowhead : nullptr);
            if (const auto* head = block.as<TOV_ARROWHEAD>())
                played = head->nodeCount;
        });
        if (count == TOV_ARROWHEAD::kMaxNodes) {
            EXPECT_EQ(playback.result, UDIRC_OK);
            EXPECT_EQ(played, count);
        } else {
            EXPECT_EQ(playback.result, UDIRC_IOERROR);
        }
    }
}

// However the writing of a mesh runs out of memory, the message or the finished file says so.
TEST(TaggedHostile, AMeshThatRunsOutOfMemoryIsNeverRecordedAsWhole) {
    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(tagRECT{0, 3000, 3000, 0});
    WCoonsPatchMesh mesh = support::MeshOver(contour, {2, 1});
    support::PaintMotley(mesh);
    CMeshDrawing drawing(nullptr, nullptr, &mesh, contour, nullptr);
    for (int allowed = 0;; ++allowed) {
        UDI_RC answer = UDIRC_OK;
        bool failed = false;
        const WrittenFile file = WriteFile({}, [&](IUDI& port) {
            const support::FailingAllocation failing(allowed);
            answer = port.ObjectConductor(UDIMSG_MESHOBJECT, &drawing);
            failed = failing.Failed();
        });
        if (!failed) {
            EXPECT_EQ(answer, UDIRC_OK);
            EXPECT_EQ(file.destroyResult, UDIRC_OK);
            EXPECT_EQ(PlayFile(file.bytes).result, UDIRC_OK);
            break;
        }
        EXPECT_TRUE(answer != UDIRC_OK || file.destroyResult != UDIRC_OK) << "allocation " << allowed;
    }
}

TEST(TaggedHostile, AStreamThatFailsAtAnyByteIsReported) {
    const WrittenFile good = WriteFile({}, SendScene);
    for (uint64_t bad = 0; bad < good.bytes.size(); bad += 7) {
        UDI_BUDI_PORT_PARAM params;
        params.stream = support::FailingStream(bad);
        params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
        params.compressionOff = 1;
        IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
        if (!port)
            continue;
        SendScene(*port);
        EXPECT_EQ(UDIDestroyPort(port), UDIRC_WRITEFAILED) << bad;
    }
}

}  // namespace
