// Tables and extrusions that the classic recorder writes, played back: their values in the 32-bit form, their
// absence from the 16-bit form, and the picture of a table drawn through a whole chain.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "displaylist/riff_walker.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port.h"
#include "vekgfx/port/message_id.h"

namespace {

using support::PixelGrid;

/// What a table message carried, copied while its payload was alive.
struct Played {
    UDIMSG_TYPE id{};
    // The copy is shallow: pointers inside these payload structs are only good during the message
    // callback. What they point at is therefore copied into the optionals and vectors further
    // down, and checks made after playback read those copies.
    std::optional<UDI_TABLE> table;
    std::optional<UDI_TABLECELL> cell;
    std::optional<UDI_TABLECELLTEXT> text;
    std::optional<TOV_FILL> background;
    // Empty for messages that have no box. Otherwise it holds four entries in the order left, top,
    // right, bottom, with nullopt standing for a null pointer.
    std::vector<std::optional<TOV_OUTLINE>> borders;
    std::optional<MATRIX> matrix;
    std::optional<UDI_EXTRUDE> extrude;
    std::optional<MATRIX3D> transform;
    std::vector<uint16_t> lights;
};

// Follows the box's pointers, so it has to run inside the message callback. A null background or
// matrix leaves the optional empty, which lets a test tell "not sent" from "sent with a default
// value".
void CopyBox(const udi::TableBox& box, Played& played) {
    if (box.background)
        played.background = *box.background;
    if (box.matrix)
        played.matrix = *box.matrix;
    // An absent border still pushes an entry, so the index keeps naming the side: 0 left, 1 top, 2
    // right, 3 bottom.
    for (const TOV_OUTLINE* border : {box.leftBorder, box.topBorder, box.rightBorder, box.bottomBorder})
        played.borders.push_back(border ? std::optional<TOV_OUTLINE>(*border) : std::nullopt);
}

/// Plays `bytes` whole and keeps the table and extrusion messages.
std::vector<Played> PlayTables(const std::vector<uint8_t>& bytes) {
    std::vector<Played> played;
    classic_test::ViewerPort port;
    // Runs once per played message. It copies what the payload points at before returning and
    // appends to `played` in playing order, so a position in the result is a position in the
    // stream.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        Played message{id};
        switch (id) {
            case UDIMSG_BEGINTABLE:
                message.table = *static_cast<UDI_TABLE*>(payload);
                CopyBox(*message.table, message);
                break;
            case UDIMSG_BEGINTABLECELL:
                message.cell = *static_cast<UDI_TABLECELL*>(payload);
                CopyBox(*message.cell, message);
                break;
            case UDIMSG_BEGINTABLECELLTEXT: message.text = *static_cast<UDI_TABLECELLTEXT*>(payload); break;
            case UDIMSG_EXTRUDE: {
                const auto& extrude = *static_cast<UDI_EXTRUDE*>(payload);
                message.extrude = extrude;
                // Read without a null check: an extrusion that is played has to carry a transform.
                message.transform = *extrude.transform;
                // The index has the same unsigned 16-bit type as the count, so lists longer than
                // 32767 are walked to their end.
                for (uint16_t i = 0; i < extrude.lightCount; ++i)
                    message.lights.push_back(extrude.lights[i].hostValue);
                break;
            }
            // These are kept by id alone, so that the tests can check the nesting of begin and end
            // messages.
            case UDIMSG_ENDTABLE:
            case UDIMSG_BEGINTABLEROW:
            case UDIMSG_ENDTABLEROW:
            case UDIMSG_ENDTABLECELL:
            case UDIMSG_ENDTABLECELLTEXT:
            case UDIMSG_ID64: break;
            // Returns before the push, so messages that are not about tables or extrusions don't
            // shift the positions the tests index by.
            default: return;
        }
        played.push_back(std::move(message));
    };
    // An EXPECT is used because gtest's ASSERT macros return without a value and so can't stand in
    // a function that returns the vector.
    EXPECT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    return played;
}

/// The messages of one table of one cell with text, and an extrusion, straight to the recorder.
struct Messages {
    // The payloads point at members of this same object. Build it in place and keep it alive while
    // sending; a copy would still point into the object it was copied from. The values mostly
    // differ from field to field, so that two swapped fields show up in the comparison.
    Messages() {
        table.matrix = &tableMatrix;
        table.background = &tableFill;
        table.leftBorder = &thick;
        table.topBorder = &invisible;
        // No right border is set, while the top one is set to an outline that draws nothing. The
        // round trip has to keep these two cases apart.
        table.bottomBorder = &thick;
        table.bounds = {0, 20000, 40000, 0};
        table.frame = {100, 19900, 39900, 100};
        table.collapsedBorders = 1;
        table.columnCount = 3;
        table.rowCount = 2;
        table.cellSpacingX = 254;
        table.cellSpacingY = 508;
        table.hostValue = 77;
        cell.background = &cellFill;
        cell.rightBorder = &thick;
        cell.bounds = {0, 10000, 20000, 0};
        cell.frame = {100, 9900, 19900, 100};
        cell.autoWidth = 1;
        // Comes back as 1, because only zero or not zero survives the file.
        cell.heightMode = 2;
        cell.rowSpan = 1;
        cell.columnSpan = 2;
        text = {254, 508, 762, 1016};
        // Gives -3000, -2000, -1000, 0, 1000 and so on. The cast comes before the subtraction so
        // that the first entries are reached in signed arithmetic and negative values are covered
        // too.
        for (size_t i = 0; i < transform.values.size(); ++i)
            transform.values[i] = static_cast<int32_t>(i * 1000) - 3000;
        extrude.transform = &transform;
        extrude.rotation = {1000000, -2000000, 3000000};
        extrude.vanishingPoint = {5000, -6000};
        extrude.depth = 40000;
        extrude.extrudeKind = 3;
        // Has to match the length of the `lights` array, since readers of the payload walk that
        // many entries.
        extrude.lightCount = 2;
        extrude.lights = lights;
        extrude.colorMode = 1;
        extrude.colors = {CLR_COLORSPEC::MakeRGB(255, 0, 0), CLR_COLORSPEC::MakeRGB(0, 255, 0),
                          CLR_COLORSPEC::MakeRGB(0, 0, 255)};
        extrude.hostOptions = {5, 6};
        extrude.bevelDepth = 700;
        extrude.bevelAngle = 45000000;
        extrude.bevelColor = CLR_COLORSPEC::MakeRGB(10, 20, 30);
        extrude.hostValue = 9;
    }

    // Sends the messages in properly nested order, with a null payload for those that carry no
    // data. The const_cast is needed because ObjectConductor takes a plain void pointer. Success
    // is expected for each message, also from the 16-bit recorder, which accepts the tables
    // without keeping them.
    void SendTo(IUDI& port) const {
        for (auto [id, payload] :
             std::initializer_list<std::pair<UDIMSG_TYPE, const void*>>{{UDIMSG_BEGINTABLE, &table},
                                                                        {UDIMSG_BEGINTABLEROW, nullptr},
                                                                        {UDIMSG_BEGINTABLECELL, &cell},
                                                                        {UDIMSG_BEGINTABLECELLTEXT, &text},
                                                                        {UDIMSG_ENDTABLECELLTEXT, nullptr},
                                                                        {UDIMSG_ENDTABLECELL, nullptr},
                                                                        {UDIMSG_ENDTABLEROW, nullptr},
                                                                        {UDIMSG_ENDTABLE, nullptr},
                                                                        {UDIMSG_EXTRUDE, &extrude},
                                                                        {UDIMSG_ID64, nullptr}})
            EXPECT_EQ(port.ObjectConductor(id, const_cast<void*>(payload)), UDIRC_OK) << id;
    }

    // Members are initialized before the constructor's body runs, so the pointers taken there
    // refer to finished objects. The third and sixth numbers are the offsets that come back as dx
    // and dy.
    MATRIX tableMatrix{1.0, 0.0, 2540.0, 0.0, 1.0, -2540.0};
    TOV_FILL tableFill{CLR_COLORSPEC::MakeRGB(200, 200, 0)};
    TOV_FILL cellFill{CLR_COLORSPEC::MakeRGB(0, 100, 200)};
    TOV_OUTLINE thick{CLR_COLORSPEC::MakeRGB(0, 0, 0), 1016};
    TOV_OUTLINE invisible;  ///< draws nothing
    UDI_TABLE table;
    UDI_TABLECELL cell;
    UDI_TABLECELLTEXT text;
    MATRIX3D transform;
    UDI_EXTRUDELIGHT lights[2] = {{11}, {12}};
    UDI_EXTRUDE extrude;
};

TEST(ClassicTables, TablesCellsAndExtrusionsComeBackWithTheirValues) {
    const Messages sent;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_TABLE, nullptr), 1);
    // The effect's number itself travels in the pointer argument; it is not an address to read
    // from.
    EXPECT_EQ(recorder->Request(UDIREQ_TABLESUPPORT, reinterpret_cast<void*>(uintptr_t{UDIEFFECT_TABLE}), nullptr), 1)
        << "the table filter above still draws the tables";
    sent.SendTo(*recorder);
    // Destroy finishes the file and reports whether writing succeeded, so `bytes` is looked at
    // only after it.
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    std::string error;
    EXPECT_TRUE(test_riff::WalkFile(bytes, 0, error)) << error;

    const std::vector<Played> played = PlayTables(bytes);
    const std::vector<UDIMSG_TYPE> order = {
        UDIMSG_BEGINTABLE,       UDIMSG_BEGINTABLEROW, UDIMSG_BEGINTABLECELL, UDIMSG_BEGINTABLECELLTEXT,
        UDIMSG_ENDTABLECELLTEXT, UDIMSG_ENDTABLECELL,  UDIMSG_ENDTABLEROW,    UDIMSG_ENDTABLE,
        UDIMSG_EXTRUDE,          UDIMSG_ID64};
    std::vector<UDIMSG_TYPE> ids;
    for (const Played& message : played)
        ids.push_back(message.id);
    // Stops the test on a mismatch, because the checks below index `played` by position and
    // dereference the optional that belongs to that message: 0 table, 2 cell, 3 cell text, 8
    // extrusion.
    ASSERT_EQ(ids, order);

    const Played& table = played[0];
    EXPECT_EQ(table.table->collapsedBorders, 1u);
    EXPECT_EQ(table.table->columnCount, 3u);
    EXPECT_EQ(table.table->rowCount, 2u);
    EXPECT_EQ(table.table->cellSpacingX, 254);
    EXPECT_EQ(table.table->cellSpacingY, 508);
    EXPECT_EQ(table.table->hostValue, 77u);
    EXPECT_EQ(table.table->bounds, sent.table.bounds);
    EXPECT_EQ(table.table->frame, sent.table.frame);
    ASSERT_TRUE(table.matrix);
    EXPECT_EQ(table.matrix->dx, 2540.0);
    EXPECT_EQ(table.matrix->dy, -2540.0);
    ASSERT_TRUE(table.background);
    EXPECT_EQ(table.background->GetUniform().color, sent.tableFill.GetUniform().color);
    ASSERT_EQ(table.borders.size(), 4u);
    ASSERT_TRUE(table.borders[0] && table.borders[3]);
    // The width may differ by one unit after the round trip: 1015 to 1017 is accepted for the 1016
    // sent.
    EXPECT_NEAR(table.borders[0]->width, sent.thick.width, 1);
    EXPECT_TRUE(table.borders[1]) << "a border that draws nothing is still named";
    EXPECT_FALSE(table.borders[2]);

    const Played& cell = played[2];
    EXPECT_EQ(cell.cell->autoWidth, 1u);
    EXPECT_EQ(cell.cell->heightMode, 1u) << "a flag";
    EXPECT_EQ(cell.cell->rowSpan, 1u);
    EXPECT_EQ(cell.cell->columnSpan, 2u);
    EXPECT_EQ(cell.cell->frame, sent.cell.frame);
    EXPECT_FALSE(cell.matrix);
    ASSERT_TRUE(cell.background);
    EXPECT_EQ(cell.background->GetUniform().color, sent.cellFill.GetUniform().color);
    ASSERT_EQ(cell.borders.size(), 4u);
    // Only the right border was given to the cell, so only index 2 is filled.
    EXPECT_TRUE(!cell.borders[0] && !cell.borders[1] && cell.borders[2] && !cell.borders[3]);

    const UDI_TABLECELLTEXT& text = *played[3].text;
    EXPECT_EQ(text.leftInset, 254);
    EXPECT_EQ(text.topInset, 508);
    EXPECT_EQ(text.rightInset, 762);
    EXPECT_EQ(text.bottomInset, 1016);

    const Played& extrude = played[8];
    EXPECT_EQ(extrude.transform->values, sent.transform.values);
    EXPECT_EQ(extrude.extrude->rotation, sent.extrude.rotation);
    EXPECT_EQ(extrude.extrude->vanishingPoint, sent.extrude.vanishingPoint);
    EXPECT_EQ(extrude.extrude->depth, 40000u);
    EXPECT_EQ(extrude.extrude->extrudeKind, 3);
    EXPECT_EQ(extrude.lights, (std::vector<uint16_t>{11, 12}));
    EXPECT_EQ(extrude.extrude->colorMode, 1);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(extrude.extrude->colors[i], sent.extrude.colors[i]) << i;
    EXPECT_EQ(extrude.extrude->hostOptions, sent.extrude.hostOptions);
    EXPECT_EQ(extrude.extrude->bevelDepth, 700u);
    EXPECT_EQ(extrude.extrude->bevelAngle, 45000000);
    EXPECT_EQ(extrude.extrude->bevelColor, sent.extrude.bevelColor);
    EXPECT_EQ(extrude.extrude->hostValue, 9);
}

// A background is stored whenever one is given, a fill of no kind too, so that it comes back as it was sent.
TEST(ClassicTables, ABackgroundOfNoFillComesBackAsSent) {
    Messages sent;
    // A default fill has no kind, yet its pointer is not null. The assertion below keeps the test
    // meaningful should that default change.
    const TOV_FILL nothing;
    ASSERT_EQ(nothing.GetType(), TovFillType::None);
    sent.table.background = const_cast<TOV_FILL*>(&nothing);
    // The counterpart: a null background has to come back as absent, not as a fill of no kind.
    sent.cell.background = nullptr;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    sent.SendTo(*recorder);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    const std::vector<Played> played = PlayTables(bytes);
    ASSERT_GE(played.size(), 3u);
    ASSERT_EQ(played[0].id, UDIMSG_BEGINTABLE);
    ASSERT_TRUE(played[0].background);
    EXPECT_EQ(played[0].background->GetType(), TovFillType::None);
    ASSERT_EQ(played[2].id, UDIMSG_BEGINTABLECELL);
    EXPECT_FALSE(played[2].background);
}

// The 16-bit recorder reports no table support but still answers the messages with success. The
// file stays well formed and has a page, and playing it yields no table or extrusion message.
TEST(ClassicTables, TheShortFormKeepsNoTablesButBeginsItsPage) {
    const Messages sent;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates16);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_TABLE, nullptr), 0);
    sent.SendTo(*recorder);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    std::string error;
    const std::optional<test_riff::Chunk> file = test_riff::WalkFile(bytes, 0, error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->Find("page")) << "the messages begin the automatic page";
    EXPECT_TRUE(PlayTables(bytes).empty());
}

// A default extrusion has no transform and is refused as a failed write, whereas a table without a
// payload gets a code of its own. The write failure is remembered: Destroy returns it even though
// the later call failed differently. The bytes still have to parse as a complete file.
TEST(ClassicTables, AnExtrusionWithoutItsTransformFailsAndLeavesTheFileWhole) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    UDI_EXTRUDE extrude;
    EXPECT_EQ(recorder->ObjectConductor(UDIMSG_EXTRUDE, &extrude), UDIRC_WRITEFAILED);
    EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BEGINTABLE, nullptr), UDIRC_NOPAYLOAD);
    EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED);
    std::string error;
    EXPECT_TRUE(test_riff::WalkFile(bytes, 0, error)) << error;
}

/// A table of two cells with backgrounds and borders, sent through the exported calls' chain.
void DrawTable(IUDI& port) {
    TOV_FILL tableFill(CLR_COLORSPEC::MakeRGB(250, 230, 120));
    TOV_FILL left(CLR_COLORSPEC::MakeRGB(40, 120, 220));
    TOV_FILL right(CLR_COLORSPEC::MakeRGB(220, 60, 60));
    TOV_OUTLINE border(CLR_COLORSPEC::MakeRGB(0, 0, 0), PixelGrid::Length(2));
    UDI_TABLE table;
    table.background = &tableFill;
    // One outline serves all four sides; it and the fills are locals that outlive the calls below.
    table.leftBorder = table.topBorder = table.rightBorder = table.bottomBorder = &border;
    table.bounds = table.frame = PixelGrid::Rect(8, 8, 56, 40);
    UDI_TABLECELL first;
    first.background = &left;
    first.bottomBorder = &border;
    first.bounds = first.frame = PixelGrid::Rect(12, 12, 32, 36);
    // Copying keeps the shared bottom border; only the background and the place change. The cells
    // meet at x = 32.
    UDI_TABLECELL second = first;
    second.background = &right;
    second.bounds = second.frame = PixelGrid::Rect(32, 12, 52, 36);
    ASSERT_EQ(port.ObjectConductor(UDIMSG_BEGINTABLE, &table), UDIRC_OK);
    for (UDI_TABLECELL* cell : {&first, &second}) {
        ASSERT_EQ(port.ObjectConductor(UDIMSG_BEGINTABLECELL, cell), UDIRC_OK);
        ASSERT_EQ(port.ObjectConductor(UDIMSG_ENDTABLECELL, nullptr), UDIRC_OK);
    }
    ASSERT_EQ(port.ObjectConductor(UDIMSG_ENDTABLE, nullptr), UDIRC_OK);
}

TEST(ClassicTables, APlayedTableLooksAsTheTableDrawnDirectly) {
    ASSERT_EQ(UDIInitialize(1), 1);
    support::SkiaPort direct(64, 48);
    DrawTable(*direct.get());
    // The table covers 48 by 32 pixels, 1536 in all, and ten may be missing. Without this check
    // two empty pictures would match and the test would pass.
    ASSERT_GT(support::CoveredArea(direct.Pixels()), 48 * 32 - 10) << "the table is drawn";

    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    // Created through the exported call rather than as a bare CBUDIRecorder, so the table filter
    // sits above the recorder and its drawing goes into the file as well.
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    ASSERT_NE(recorder, nullptr);
    DrawTable(*recorder);
    ASSERT_EQ(UDIDestroyPort(recorder), UDIRC_OK);

    // The borders and backgrounds come from the table records; what the filter drew for readers without tables is
    // jumped over, so nothing is drawn twice.
    support::SkiaPort played(64, 48);
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_PlayFile(player, played.get()), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);
    EXPECT_TRUE(support::PicturesMatch(played.Pixels(), direct.Pixels(), {.levels = 2, .radius = 0, .outliers = 0}));
    // Begin and end of the table plus begin and end of two cells: 2 + 2 * 2 = 6. DrawTable sends
    // no row or text messages.
    EXPECT_EQ(PlayTables(bytes).size(), 6u);
    UDIShutdown();
    TOVShutDownGraphicsEngine();
}

}  // namespace

namespace {

// The file counts an extrusion's lights in 16 bits without a sign, so that every count the payload holds comes back.
TEST(ClassicTables, ExtrusionsOfMoreThan32767LightsComeBackWithAllOfThem) {
    // The counts lie on both sides of the signed 16-bit limit: read as signed, 32768 would become
    // -32768 and 40000 would become -25536.
    for (const uint16_t count : {uint16_t{32767}, uint16_t{32768}, uint16_t{40000}}) {
        Messages sent;
        std::vector<UDI_EXTRUDELIGHT> lights(count);
        // Each light carries its own index, so the last one played must hold count - 1, for
        // example 39999, which shows that the list was neither cut short nor shifted.
        for (uint16_t i = 0; i < count; ++i)
            lights[i].hostValue = i;
        sent.extrude.lightCount = count;
        sent.extrude.lights = lights.data();
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_EXTRUDE, &sent.extrude), UDIRC_OK) << count;
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK) << count;
        recorder.reset();

        const std::vector<Played> played = PlayTables(bytes);
        ASSERT_EQ(played.size(), 1u) << count;
        ASSERT_EQ(played[0].lights.size(), count);
        EXPECT_EQ(played[0].lights.back(), count - 1);
        // Fields other than the lights are compared too, to show that a long list leaves them
        // intact.
        EXPECT_EQ(played[0].extrude->bevelColor, sent.extrude.bevelColor) << count;
        EXPECT_EQ(played[0].extrude->hostValue, 9) << count;
    }
}

}  // namespace
