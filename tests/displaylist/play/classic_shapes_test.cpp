// Shapes with their fills and outlines, played from classic display lists of both widths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"
#include "displaylist/play/player.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/io/base_io.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;
using ::testing::ElementsAre;

/// What one form needs to write a shape: the operands of its bundle and geometry.
class ShapeWriter {
public:
    // The form alone decides how values are laid out. In the wide form the parts of a record sit
    // in numbered tags and each run of tags is closed by EndTags; in the narrow form the same
    // values follow one another bare. Both branches of a method have to describe the same shape,
    // because the tests hold the two forms to one set of expectations.
    explicit ShapeWriter(ClassicFile::Form form) : m_wide(form == ClassicFile::kWide) {}

    /// A bundle with a uniform fill of colour 1 and screen 1 when `filled`, and outline 1 when `outlined`.
    void Bundle(Bytes& b, bool filled, bool outlined, uint8_t extraFlags = 0) const {
        // The first byte says which parts follow: 0x01 a fill, 0x02 an outline, 0x04 a lens, and
        // 0x10, used by tests further down, a container. With fill, outline and lens it is 1 | 2 |
        // 4 = 7. Of `extraFlags` only 0x04 gets its part written below; another bit would announce
        // data that this method does not supply.
        b.U8(static_cast<uint8_t>((filled ? 1 : 0) | (outlined ? 2 : 0) | extraFlags));
        if (filled) {
            if (m_wide) {
                Commands::Tag(b, 1, [](Bytes& t) {
                    // The leading 1 is the fill type, uniform, and the nested tag holds the colour
                    // and the screen. Two EndTags are needed, one for the run inside the fill and
                    // one for the run around it; with one missing, the outline's tags would be
                    // taken for more of the fill.
                    t.U16(1);
                    Commands::Tag(t, 1, [](Bytes& u) { u.U16(1).U16(1); });
                    Commands::EndTags(t);
                });
                Commands::EndTags(b);
            } else {
                // The same three values without tags: fill type, colour, screen.
                b.U16(1).U16(1).U16(1);
            }
        }
        if (outlined) {
            if (m_wide) {
                // Tag 1 carries the number of the outline, counted from 1. The record also plays
                // without tags 4 and 7, as the bundles with tag 1 alone in later tests show.
                Commands::Tag(b, 1, [](Bytes& t) { t.U16(1); });
                Commands::Tag(b, 4, [](Bytes& t) { t.I32(0); });
                Commands::Tag(b, 7, [](Bytes& t) { t.U16(1); });
                Commands::EndTags(b);
            } else {
                b.U16(1);
            }
        }
        if ((extraFlags & 0x04) != 0) {
            // A magnifying lens of twice the size, whose object is procedure 7.
            if (m_wide) {
                // Lens kind 2, magnification 20 in tenths, then the object. The lens is a third
                // run of tags after those of the fill and the outline, so it closes its own run.
                Commands::Tag(b, 1, [](Bytes& t) { t.U8(2).U16(20).U16(7); });
                Commands::EndTags(b);
            } else {
                b.U8(2).U16(20).U16(7);
            }
        }
    }

    // Writes in the file's byte order, 32 bits wide or 16 bits narrow. The narrow branch casts, so
    // a value outside -32768 to 32767 would wrap without notice; coordinates for the narrow form
    // have to stay in that range.
    void Coords(Bytes& b, std::initializer_list<int32_t> values) const {
        for (int32_t v : values)
            m_wide ? (void)b.I32(v) : (void)b.I16(static_cast<int16_t>(v));
    }

    // Writes command 67 with an outline in every case and a fill on request. One count, taken from
    // `points`, covers both arrays, so `types` must have as many entries as `points`; otherwise
    // the reader takes the box from the wrong bytes. In the tests type 0 starts a figure, 1 draws
    // a line and 9, which is 1 with the bit 8 added, draws a line and closes the figure.
    void PolyCurve(Commands& page, std::vector<std::pair<int32_t, int32_t>> points, std::vector<uint8_t> types,
                   const tagRECT& box, bool filled = true) const {
        page.Command(67, [&](Bytes& b) {
            const auto geometry = [&](Bytes& g) {
                g.U16(static_cast<uint16_t>(points.size()));
                for (const auto& [x, y] : points)
                    Coords(g, {x, y});
                for (uint8_t t : types)
                    g.U8(t);
            };
            // The coordinates of a curve and its box follow the file's byte order in both forms,
            // unlike those of the wide rectangle and ellipse, which are written with StoredI32.
            const auto rect = [&](Bytes& r) { Coords(r, {box.left, box.top, box.right, box.bottom}); };
            if (!m_wide) {
                Bundle(b, filled, true);
                geometry(b);
                rect(b);
                return;
            }
            // The narrow form relies on the order bundle, points, box. The wide form gives each of
            // the three its own tag and ends the run, and the bundle's inner tags stay inside tag
            // 1, so their numbers do not clash with 2 and 3.
            Commands::Tag(b, 1, [&](Bytes& t) { Bundle(t, filled, true); });
            Commands::Tag(b, 2, geometry);
            Commands::Tag(b, 3, rect);
            Commands::EndTags(b);
        });
    }

    // Writes command 68: centre (10, 20), size 30 by 40, corner radius, rotation and then the box.
    // The size does not have to agree with `box`; the tests check the two separately.
    void Rectangle(Commands& page, const tagRECT& box, uint8_t extraFlags = 0) const {
        page.Command(68, [&](Bytes& b) {
            if (!m_wide) {
                Bundle(b, true, true, extraFlags);
                Coords(b, {10, 20, 30, 40});
                b.I32(2);    // corner radius
                b.I32(450);  // tenths of a degree
                Coords(b, {box.left, box.top, box.right, box.bottom});
                return;
            }
            Commands::Tag(b, 1, [&](Bytes& t) { Bundle(t, true, true, extraFlags); });
            Commands::Tag(b, 2, [&](Bytes& t) {
                // The wide form stores radius and angle in the units that the player hands out, so
                // they are converted here: a radius of 2 narrow units is 2 * 254 = 508, and 450
                // tenths of a degree are 45000000 millionths. Centre, size and box are left in
                // file units. StoredI32 keeps the bytes the same in a big-endian file too.
                for (int32_t v : {10, 20, 30, 40, 2 * 254, 45000000, box.left, box.top, box.right, box.bottom})
                    t.StoredI32(v);
            });
            Commands::EndTags(b);
        });
    }

    // Writes command 66 with a bundle byte of 0, that is, neither fill nor outline. After the
    // centre (5, 6) and the size 7 by 8 come start angle, end angle and rotation of 10, 20 and 30
    // degrees, then one byte for the pie flag, then the box.
    void Ellipse(Commands& page, const tagRECT& box) const {
        page.Command(66, [&](Bytes& b) {
            if (!m_wide) {
                b.U8(0);
                Coords(b, {5, 6, 7, 8});
                b.I32(100).I32(200).I32(300).U8(1);
                Coords(b, {box.left, box.top, box.right, box.bottom});
                return;
            }
            // A bundle without parts has no run of tags to close, so this tag holds the zero byte
            // and no EndTags.
            Commands::Tag(b, 1, [&](Bytes& t) { t.U8(0); });
            Commands::Tag(b, 2, [&](Bytes& t) {
                // The same angles as in the narrow branch, in millionths of a degree: 100 tenths
                // become 10000000. The pie flag is a single byte between the two groups of 32-bit
                // values, which is why the values are written by two loops.
                for (int32_t v : {5, 6, 7, 8, 10000000, 20000000, 30000000})
                    t.StoredI32(v);
                t.U8(1);
                for (int32_t v : {box.left, box.top, box.right, box.bottom})
                    t.StoredI32(v);
            });
            Commands::EndTags(b);
        });
    }

private:
    bool m_wide;
};

/// Reference lists for one red colour, one screen and one outline: style 2 with round caps and bevel joins, a pen
/// of width 4 and a dash pattern of two lengths.
void AddOutlineLists(ClassicFile& file, ClassicFile::Form form, bool bigEndian) {
    // The lists are built in buffers of their own, so `bigEndian` has to match the byte order that
    // `file` was made with. The order of the ReferenceList calls matters as well: the pens are the
    // fourth list added here and the outlines the seventh, and a later test replaces them by the
    // positions 3 and 6.
    const bool wide = form == ClassicFile::kWide;
    // Writes one entry of a list: bare in the narrow form, or as tag 1 of a run that ends at once
    // in the wide form. The count in front of the entries is written by the caller and must agree
    // with the number of calls.
    const auto entry = [&](Bytes& list, const std::function<void(Bytes&)>& content) {
        if (!wide)
            return content(list);
        Commands::Tag(list, 1, content);
        Commands::EndTags(list);
    };
    Bytes colors(bigEndian);
    colors.U16(1);
    // The colours do not go through `entry`, because the wide form splits a colour over two tags
    // where the narrow form has five bytes in a row. The last three bytes are the 255, 0, 0 that
    // the tests expect back as pure red.
    if (wide) {
        Commands::Tag(colors, 1, [](Bytes& t) { t.U8(5).U8(5); });
        Commands::Tag(colors, 2, [](Bytes& t) { t.U8(255).U8(0).U8(0); });
        Commands::EndTags(colors);
    } else {
        colors.U8(5).U8(5).U8(255).U8(0).U8(0);
    }
    file.ReferenceList(21, "rclr", colors.data);
    Bytes screens(bigEndian);
    screens.U16(1);
    // The wide form keeps the fixed part of a screen and of a pen as stored, whatever the file's byte order.
    entry(screens, [&](Bytes& t) {
        // Both branches describe a screen with a frequency of 60 and an angle of 45 degrees,
        // 45000000 in the wide form and 450 tenths in the narrow one.
        if (wide)
            t.StoredU16(0).StoredU16(60).StoredU32(0).StoredI32(45000000);
        else
            t.U16(0).U16(60).U32(0).I32(450);
        t.U8(0);
    });
    file.ReferenceList(18, "rscr", screens.data);
    Bytes styles(bigEndian);
    styles.U16(1);
    // The first byte is the outline type 2; the second holds both the cap and the join, so
    // changing it affects the expectations for either.
    entry(styles, [](Bytes& t) { t.U8(2).U8(0x21); });
    file.ReferenceList(16, "rott", styles.data);
    Bytes pens(bigEndian);
    pens.I16(1);
    entry(pens, [&](Bytes& t) {
        // The width comes out the same for both forms, 4 * 254 = 1016: the wide form stores the
        // product and the narrow form the 4 that the player scales. That is why the tests compare
        // pen widths without their scale factor. The U16 that ends the entry names a colour.
        if (wide)
            t.StoredI32(4 * 254).StoredU16(100).StoredI32(0);
        else
            t.I16(4).U16(100).I32(0);
        t.U16(1);
    });
    file.ReferenceList(19, "rpen", pens.data);
    Bytes dashes(bigEndian);
    dashes.U16(1);
    // Two lengths, 3 and 1, after their count.
    entry(dashes, [](Bytes& t) { t.U16(2).U16(3).U16(1); });
    file.ReferenceList(20, "rdot", dashes.data);
    Bytes pairs(bigEndian);
    // One arrowhead pair with both ends 0. References count from 1, so 0 means that the end has no
    // arrowhead.
    pairs.I16(1).U16(0).U16(0);
    file.ReferenceList(17, "rota", pairs.data);
    Bytes outlines(bigEndian);
    // Outline 1 names the first entry of the other lists, the fifth of its six references being
    // the pen. Outline 2 names nothing, and a test further down uses it for an outline that draws
    // nothing. A new outline has to go after these two, since the tests refer to them by number.
    outlines.U16(2);
    entry(outlines, [](Bytes& t) { t.U16(1).U16(1).U16(1).U16(1).U16(1).U16(1); });
    entry(outlines, [](Bytes& t) { t.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0); });
    file.ReferenceList(15, "rotl", outlines.data);
}

/// A rectangle of either form whose bundle `bundle` writes.
void RectangleWith(Commands& page, bool wide, const std::function<void(Bytes&)>& bundle) {
    // Centre (10, 20), size 30 by 40, no radius, no rotation and the box {0, 50, 50, 0}. The
    // geometry is fixed, so a test that uses this function varies nothing but the bundle. `bundle`
    // has to write the layout of the form that `wide` selects.
    page.Command(68, [&](Bytes& b) {
        if (!wide) {
            bundle(b);
            b.I16(10).I16(20).I16(30).I16(40).I32(0).I32(0).I16(0).I16(50).I16(50).I16(0);
            return;
        }
        Commands::Tag(b, 1, bundle);
        Commands::Tag(b, 2, [](Bytes& t) {
            for (int32_t v : {10, 20, 30, 40, 0, 0, 0, 50, 50, 0})
                t.StoredI32(v);
        });
        Commands::EndTags(b);
    });
}

/// A file of those lists and one page of the shapes that `draw` writes.
std::vector<uint8_t> ShapesFile(ClassicFile::Form form,
                                const std::function<void(const ShapeWriter&, Commands&)>& draw) {
    // The file is little-endian, in agreement with the `false` handed to AddOutlineLists. `draw`
    // runs between the begin and the end of the page, so it should write shapes and no page
    // commands.
    ClassicFile file(form);
    AddOutlineLists(file, form, false);
    const ShapeWriter shapes(form);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        draw(shapes, page);
        page.EndPage();
    });
    return file.Bytes();
}

// `scale` is the number of document units in one file unit: 254 for the narrow form and 1 for the
// wide one. A coordinate of 50 is thus expected as 12700 or as 50.
struct ShapeCase {
    ClassicFile::Form form;
    bool bigEndian;
    int32_t scale;
};

// This fixture serves TEST_P alone. The plain tests below share its name without a clash, because
// the parameterized ones are registered under the instantiation's prefix, as
// Classic/ClassicShapes.
class ClassicShapes : public ::testing::TestWithParam<ShapeCase> {};

// Seven shapes are written and six are expected back, with the colour context added after the
// start of the page. The checks address messages by position, so a shape added in the middle moves
// the indexes 2 to 7 used below.
TEST_P(ClassicShapes, PlayWithTheirFillsAndOutlines) {
    const ShapeCase& c = GetParam();
    ClassicFile file(c.form, c.bigEndian);
    AddOutlineLists(file, c.form, c.bigEndian);
    const ShapeWriter shapes(c.form);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        shapes.Rectangle(page, {0, 50, 50, 0});
        shapes.Ellipse(page, {0, 50, 50, 0});
        shapes.PolyCurve(page, {{0, 0}, {10, 0}, {10, 10}}, {0, 1, 9}, {0, 10, 10, 0});
        shapes.PolyCurve(page, {{0, 0}, {10, 0}, {10, 10}}, {0, 1, 0x41}, {0, 10, 10, 0});
        // The box has its left edge at 10 and its right edge at 0. Only this shape is dropped; the
        // ones after it still play.
        shapes.PolyCurve(page, {{0, 0}, {10, 10}}, {0, 9}, {10, 10, 0, 0});  // turned inside out: left out
        shapes.Rectangle(page, {0, 50, 50, 0}, 0x04);                        // with a lens
        shapes.PolyCurve(page, {{0, 0}, {10, 0}, {10, 10}}, {0, 1, 1}, {0, 10, 10, 0}, false);
        page.EndPage();
    });
    classic_test::ViewerPort port;
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    // The exact sequence also proves that no message appears for the inverted curve: the list goes
    // from the second poly-curve straight to the rectangle with the lens.
    EXPECT_THAT(port.log->Ids(),
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_RECTANGLE, UDIMSG_ELLIPSE,
                            UDIMSG_POLYCURVE, UDIMSG_POLYCURVE, UDIMSG_RECTANGLE, UDIMSG_POLYCURVE, UDIMSG_ENDPAGE));
    const auto& messages = port.log->messages;

    // Following the references: the bundle names outline 1, which names style, pen, dashes and
    // screen, and the values below come from those entries. Colour, angle and width are the same
    // for the four parameter sets; the box alone depends on `scale`.
    const support::RecordedMessage& rectangle = messages[2];
    ASSERT_TRUE(rectangle.fill && rectangle.outline && rectangle.box);
    EXPECT_EQ(rectangle.fill->GetType(), TovFillType::Uniform);
    EXPECT_EQ(rectangle.fill->GetUniform().color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(rectangle.outline->type, 2);
    EXPECT_EQ(rectangle.outline->cap, LineCap::Round);
    EXPECT_EQ(rectangle.outline->join, LineJoin::Bevel);
    EXPECT_EQ(rectangle.outline->width, 4 * 254);
    EXPECT_EQ(rectangle.outline->stretch, 100);
    EXPECT_EQ(rectangle.outline->screen.frequency, 60);
    EXPECT_EQ(rectangle.outline->screen.angle, 45000000);
    EXPECT_EQ(rectangle.outline->dashes.count, 2);
    EXPECT_EQ(*rectangle.box, (tagRECT{0, 50 * c.scale, 50 * c.scale, 0}));

    // The bundle byte of the ellipse is 0, so what arrives are defaults. The width of 50 shows it:
    // it is the same at both scales, as no value in the file stands behind it.
    const support::RecordedMessage& ellipse = messages[3];
    ASSERT_TRUE(ellipse.fill && ellipse.outline);
    EXPECT_TRUE(ellipse.fill->IsNone()) << "a bundle without records gets no fill";
    EXPECT_EQ(ellipse.outline->type, kOutlineNone);
    EXPECT_EQ(ellipse.outline->width, 50);

    // Message 4 ends in type 9 and is closed, so it keeps its fill. Message 5 has the same points
    // but ends in 0x41, which does not close the figure, and its fill is withheld although the
    // bundle holds one.
    const support::RecordedMessage& closed = messages[4];
    ASSERT_EQ(closed.points.size(), 3u);
    EXPECT_EQ(closed.points[2], (tagPOINT{10 * c.scale, 10 * c.scale}));
    ASSERT_TRUE(closed.fill);
    EXPECT_EQ(closed.fill->GetType(), TovFillType::Uniform);
    EXPECT_FALSE(messages[5].fill) << "a curve that closes nothing is drawn without its fill";
    EXPECT_TRUE(messages[5].outline);

    // The lens fields are unscaled in both forms. The object is a small number carried in a
    // pointer-sized field, so it has to be compared as an integer and not dereferenced.
    ASSERT_TRUE(messages[6].lens);
    EXPECT_EQ(messages[6].lens->kind, LensKind::Magnify);
    EXPECT_EQ(messages[6].lens->magnify.magnification, 20);
    EXPECT_EQ(reinterpret_cast<intptr_t>(messages[6].lens->object), 7) << "the object is a procedure number";
    EXPECT_FALSE(messages[7].fill) << "an open curve has no fill at all, not even the empty one";
}

// Each form runs in both byte orders. `scale` has to go with the form, 254 with kNarrow and 1 with
// kWide, and does not depend on the byte order.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicShapes,
                         ::testing::Values(ShapeCase{ClassicFile::kNarrow, false, 254},
                                           ShapeCase{ClassicFile::kNarrow, true, 254},
                                           ShapeCase{ClassicFile::kWide, false, 1},
                                           ShapeCase{ClassicFile::kWide, true, 1}));

// Checks the geometry that the first test leaves out, using the values that ShapeWriter puts into
// its rectangle and ellipse.
TEST(ClassicShapes, ShapeValuesKeepTheirUnits) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const std::vector<uint8_t> bytes = ShapesFile(form, [](const ShapeWriter& shapes, Commands& page) {
            shapes.Rectangle(page, {0, 50, 50, 0});
            shapes.Ellipse(page, {0, 50, 50, 0});
        });
        classic_test::ViewerPort port;
        UDI_RECTANGLEDATA rectangle;
        UDI_ELLIPSEDATA ellipse;
        // The geometry is copied out of the payload while the message is being handled, so the
        // checks after playback do not depend on how long the payload lives.
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_RECTANGLE)
                rectangle = *static_cast<UDI_RECTANGLE*>(payload);
            if (id == UDIMSG_ELLIPSE)
                ellipse = *static_cast<UDI_ELLIPSE*>(payload);
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        // Positions and sizes scale with the form: a width of 30 becomes 30 * 254 = 7620 or stays
        // 30. The radius does not take part, because the wide form already stores it as 508, and
        // the angles come out in millionths of a degree from either form.
        const int32_t scale = form == ClassicFile::kWide ? 1 : 254;
        EXPECT_EQ(rectangle.width, 30 * scale);
        EXPECT_EQ(rectangle.cornerRadius, 2 * 254) << "the radius is a length";
        EXPECT_EQ(rectangle.rotation, 45000000);
        EXPECT_EQ(ellipse.centerX, 5 * scale);
        EXPECT_EQ(ellipse.height, 8 * scale);
        EXPECT_EQ(ellipse.startAngle, 10000000);
        EXPECT_EQ(ellipse.rotation, 30000000);
        EXPECT_EQ(ellipse.pie, 1);
    }
}

}  // namespace

namespace {

// Writes one rectangle per form with a fountain of two stops and expects the same fill from both,
// apart from the number of steps.
TEST(ClassicShapes, FountainFillsKeepTheirStops) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const bool wide = form == ClassicFile::kWide;
        ClassicFile file(form);
        AddOutlineLists(file, form, false);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            const auto fountain = [&](Bytes& f) {
                if (!wide) {
                    // The angle is 900 tenths of a degree, which is to arrive as 90000000. The
                    // count of the stops follows the file's byte order while the stops themselves
                    // are written as stored; each is a colour number followed by a position, here
                    // 0 and 100.
                    f.U16(1).U16(1).U16(10).I32(900).I16(20).I16(30).U16(1).U16(0);
                    f.U16(2).StoredU16(1).StoredU16(0).StoredU16(1).StoredU16(100);
                    return;
                }
                // The wide form keeps the fixed part in tag 1, with one value more at its end than
                // the narrow form has, and the stops in tag 2. The angle is already in millionths
                // of a degree.
                Commands::Tag(f, 1, [](Bytes& t) {
                    t.StoredU16(1).StoredU16(1).StoredU16(10).StoredI32(90000000).StoredI32(20).StoredI32(30);
                    t.StoredU16(1).StoredU16(0).StoredU16(1).StoredU16(50);
                });
                Commands::Tag(f, 2, [](Bytes& t) { t.U16(2).StoredU16(1).StoredU16(0).StoredU16(1).StoredU16(100); });
                Commands::EndTags(f);
            };
            // The bundle byte 1 announces a fill and nothing else, and the 2 is the type of a
            // fountain fill. The type stands in front of the fountain's own tags and inside the
            // tag of the fill.
            const auto bundle = [&](Bytes& t) {
                t.U8(1);
                if (!wide) {
                    t.U16(2);
                    fountain(t);
                    return;
                }
                Commands::Tag(t, 1, [&](Bytes& f) {
                    f.U16(2);
                    fountain(f);
                });
                Commands::EndTags(t);
            };
            RectangleWith(page, wide, bundle);
            page.EndPage();
        });
        classic_test::ViewerPort port;
        ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u) << wide;
        ASSERT_TRUE(rectangles[0].fill);
        const TOV_FOUNTAINFILL& fountain = rectangles[0].fill->GetFountain();
        EXPECT_EQ(rectangles[0].fill->GetType(), TovFillType::Fountain);
        EXPECT_EQ(fountain.GetType(), ClrFountainFillType::Radial);
        EXPECT_EQ(fountain.GetAngle(), 90000000);
        EXPECT_EQ(fountain.GetNumSteps(), wide ? 1 : 0) << "the 16-bit form takes one step as none";
        ASSERT_EQ(fountain.GetNumColors(), 2);
        EXPECT_EQ(fountain.GetColors()[1].position, 100);
        EXPECT_EQ(fountain.GetColors()[1].color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    }
}

}  // namespace

namespace {

// The undamaged file holds the reference lists and one shape of each geometry, so that damage can
// fall on any of these readers. Nothing is asserted about what gets drawn; the judgement on each
// copy lies in PlayDamagedCopies.
TEST(ClassicShapes, DamagedListsAndShapesEndInAResult) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const std::vector<uint8_t> good = ShapesFile(form, [](const ShapeWriter& shapes, Commands& page) {
            shapes.Rectangle(page, {0, 50, 50, 0});
            shapes.Ellipse(page, {0, 50, 50, 0});
            shapes.PolyCurve(page, {{0, 0}, {10, 0}, {10, 10}}, {0, 1, 9}, {0, 10, 10, 0});
        });
        classic_test::PlayDamagedCopies(good, form == ClassicFile::kWide ? 32 : 16, 2000);
    }
}

}  // namespace

namespace {

/// A file of the outline lists whose arrowhead 1 `shape` writes (in the wide form with the tag that `name` writes,
/// when given), whose arrowhead pair 1 is (`start`, `end`), and whose page draws `curves` open lines with outline 1.
/// The arrowhead's offset is known after a first pass.
std::vector<uint8_t> ArrowheadFile(ClassicFile::Form form, const std::function<void(Bytes&)>& shape,
                                   const std::function<void(Bytes&)>& name, uint16_t start, uint16_t end, int curves) {
    // `shape` and `name` write bare contents, and this function adds the tags that the wide form
    // needs. `name` is ignored for the narrow form, which has no place for it.
    const bool wide = form == ClassicFile::kWide;
    Bytes arrowhead;
    if (wide) {
        Commands::Tag(arrowhead, 1, shape);
        if (name)
            Commands::Tag(arrowhead, 2, name);
        Commands::EndTags(arrowhead);
    } else {
        shape(arrowhead);
    }
    ClassicFile file(form);
    // These two have to be added before the outline lists: the code below addresses them as list
    // 0, the arrowhead, and list 1, the table of offsets, which stays empty for now.
    file.ReferenceList(0, "rarw", arrowhead.data);
    file.ReferenceList(6, "ixtl", {});
    AddOutlineLists(file, form, false);
    Bytes pairs;
    pairs.I16(1).U16(start).U16(end);
    // AddOutlineLists has already added a list of pairs with no arrowheads. This one of the same
    // type comes later and has to take its place, or outline 1 would keep its empty ends.
    file.ReferenceList(17, "rota", pairs.data);
    const ShapeWriter shapes(form);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        for (int i = 0; i < curves; ++i)
            shapes.PolyCurve(page, {{0, 0}, {10, 0}}, {0, 1}, {0, 10, 10, 0}, false);
        page.EndPage();
    });
    // The result is dropped on purpose: building the file once fixes where the list bodies lie,
    // and ListBody can then tell the offset of the arrowhead.
    file.Bytes();
    Bytes offsets;
    // One offset entry, with one more field in the wide form. Filling list 1 must not move the
    // body of list 0, or the offset just written would be stale; this holds as long as the
    // arrowhead list lies in front of the table. The second call to Bytes then gives the finished
    // file.
    offsets.U16(1);
    if (wide)
        offsets.U16(4);
    offsets.U16(6).U32(file.ListBody(0));
    file.SetListBody(1, offsets.data);
    return file.Bytes();
}

// Two curves use outline 1, whose ends both name arrowhead 1. The handles seen in the two messages
// are compared to show that they share one block.
TEST(ClassicShapes, ArrowheadsAreReadOnceAndLentToTheOutlines) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const bool wide = form == ClassicFile::kWide;
        // Three nodes at (0, 0), (10, 5) and (0, 10), their types, and a shorten length of 4. The
        // count covers points and types alike, so a change to the nodes has to touch all three
        // places.
        const auto shape = [&](Bytes& a) {
            a.U16(3);
            for (int32_t v : {0, 0, 10, 5, 0, 10})
                wide ? (void)a.I32(v) : (void)a.I16(static_cast<int16_t>(v));
            a.U8(0).U8(1).U8(9);
            wide ? (void)a.I32(4) : (void)a.I16(4);
        };
        // The 3 counts the UTF-16 units that follow, including the closing zero, so the name reads
        // "Ax".
        const auto name = [](Bytes& t) { t.U32(77).U32(3).U16('A').U16('x').U16(0); };
        const std::vector<uint8_t> bytes = ArrowheadFile(form, shape, name, 1, 1, 2);

        classic_test::ViewerPort port;
        std::vector<HMEM> heads;
        std::vector<int32_t> shortens;
        std::vector<std::u16string> names;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_POLYCURVE)
                return;
            const TOV_OUTLINE* outline = static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryOutline();
            heads.push_back(outline->startArrowhead);
            // The handle refers to a block lent for the playback, so it is locked and read inside
            // the handler. The start handle is recorded for comparison while the contents are read
            // through the end handle.
            const vek::LockedBlock block(outline->endArrowhead);
            const auto* head = block.as<TOV_ARROWHEAD>();
            // FitsIn is asked before a node is touched, since the block has to be large enough for
            // the nodes it declares. A block that fails the check leaves -1, which no expected
            // value equals. What is recorded despite the vector's name is the y of the second
            // node, 5 * 254 = 1270 in the narrow form.
            shortens.push_back(head && head->FitsIn(block.bytes().size()) ? head->GetPoint(1).y : -1);
            names.emplace_back(head ? head->name.data() : u"");
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK) << wide;
        ASSERT_EQ(heads.size(), 2u) << wide;
        EXPECT_NE(heads[0], nullptr);
        EXPECT_EQ(heads[0], heads[1]) << "one block, read once";
        EXPECT_EQ(shortens[0], 5 * (wide ? 1 : 254));
        EXPECT_EQ(names[0], wide ? u"Ax" : u"");
    }
}

// Covers a count of 0: the shape has neither points nor types, and the shorten length follows the
// count directly. The pair names this arrowhead at the start and 0 at the end.
TEST(ClassicShapes, AnArrowheadWithoutNodesIsLentAsItWasWritten) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const bool wide = form == ClassicFile::kWide;
        const auto shape = [&](Bytes& a) {
            a.U16(0);
            wide ? (void)a.I32(4) : (void)a.I16(4);
        };
        const std::vector<uint8_t> bytes = ArrowheadFile(form, shape, {}, 1, 0, 1);

        // The player is kept in a local variable here. The outlines copied below hold handles lent
        // by it, and they are read and drawn after PlayFile has returned, so the player has to
        // live until the end of the loop body.
        const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
        ASSERT_TRUE(player);
        classic_test::ViewerPort viewer;
        std::vector<TOV_OUTLINE> outlines;
        viewer.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_POLYCURVE)
                outlines.push_back(*static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryOutline());
        };
        ASSERT_EQ(player->PlayFile(&viewer), UDIRC_OK) << wide;
        ASSERT_EQ(outlines.size(), 1u) << wide;
        const vek::LockedBlock block(outlines[0].startArrowhead);
        const auto* head = block.as<TOV_ARROWHEAD>();
        ASSERT_TRUE(head) << wide;
        EXPECT_EQ(head->nodeCount, 0) << wide;
        EXPECT_EQ(head->shortenLength, 4 * (wide ? 1 : 254)) << wide;

        // It draws nothing at its end of the line.
        TOV_OUTLINE plain = outlines[0];
        // Taking the handle out of a copy gives a second outline that differs in nothing but the
        // arrowhead, so a difference between the two pictures can come from it alone.
        plain.startArrowhead = nullptr;
        VekCrv::Polycurve line;
        line.MoveTo(support::SkiaPort::At(4, 16));
        line.LineTo(support::SkiaPort::At(28, 16));
        std::vector<support::Picture> pictures;
        // The order of the list fixes the meaning of the pictures: 0 is drawn with the arrowhead
        // and 1 without.
        for (const TOV_OUTLINE* outline : {&outlines[0], &plain}) {
            const support::SkiaPort port(32, 32);
            ASSERT_EQ(support::DrawShape(port, line, nullptr, outline), UDIRC_OK) << wide;
            pictures.push_back(port.Pixels());
        }
        EXPECT_EQ(pictures[0].At(16, 16), (support::Rgba{255, 0, 0, 255})) << wide;
        // The line draws up to its end as without the arrowhead, short of the few units that it is pulled back.
        const auto covered = [](const support::Picture& picture) {
            // Reduces a picture to drawn or not drawn per pixel, with the limit at half coverage.
            // Slight differences in the antialiased edge are ignored, while a missing or an added
            // piece of line still shows.
            std::vector<bool> covered;
            for (const support::Rgba& pixel : picture.pixels)
                covered.push_back(pixel.alpha > 128);
            return covered;
        };
        EXPECT_EQ(covered(pictures[0]), covered(pictures[1])) << wide;
    }
}

TEST(ClassicShapes, NamesInFillsEndWithTheirRecord) {
    // Rectangles whose PostScript fills name a function of more bytes than their records hold, and bytes enough
    // after them in the file.
    ClassicFile file(ClassicFile::kNarrow);
    // The record declares a name of 30000 bytes but ends after a few dozen. Reading each of the
    // 300 names in full would take 300 * 30000 = 9000000 bytes.
    AddOutlineLists(file, ClassicFile::kNarrow, false);
    constexpr int kRectangles = 300;
    constexpr int16_t kNameBytes = 30000;
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        for (int i = 0; i < kRectangles; ++i)
            RectangleWith(page, false, [](Bytes& b) { b.U8(1).U16(6).U16(0).U16(0).U16(0).I16(kNameBytes); });
        page.EndPage();
    });
    // Adds 60000 zero bytes to the file, so a read past a record would find data and succeed.
    // Without them the end of the file could stop such a read and hide it from the count below.
    file.ReferenceList(0, "pads", std::vector<uint8_t>(2 * kNameBytes, 0));
    const std::vector<uint8_t> bytes = file.Bytes();
    classic_test::ViewerPort port;
    const uint64_t read = classic_test::BytesReadPlaying(bytes, port);
    // The fill cannot be completed, so its rectangle is left out. The limit of twice the file size
    // lies far below the 9000000 bytes that reading the names would cost.
    EXPECT_TRUE(port.log->Only(UDIMSG_RECTANGLE).empty());
    EXPECT_LT(read, 2 * bytes.size()) << "no name is read past its record";
}

TEST(ClassicShapes, PenListsBeyondTheSignedRangeKeepTheirPens) {
    ClassicFile file(ClassicFile::kNarrow);
    AddOutlineLists(file, ClassicFile::kNarrow, false);
    // 0x8001 is 32769, which a signed 16-bit reader would see as -32767, both as the count of the
    // list and as the reference in the outline. The pens are numbered from 1, so this is also the
    // number of the last one.
    constexpr uint16_t kPens = 0x8001;
    Bytes pens;
    pens.U16(kPens);
    for (uint32_t i = 1; i <= kPens; ++i)
        pens.I16(i == kPens ? 7 : 4).U16(100).I32(0).U16(1);
    // Position 3 is the pen list and position 6 the outline list, in the order in which
    // AddOutlineLists adds them. The new outline list holds one entry whose fifth reference, the
    // pen, is the last pen.
    file.SetListBody(3, pens.data);
    Bytes outlines;
    outlines.U16(1).U16(1).U16(1).U16(1).U16(1).U16(kPens).U16(1);
    file.SetListBody(6, outlines.data);
    const ShapeWriter shapes(ClassicFile::kNarrow);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        shapes.Rectangle(page, {0, 50, 50, 0});
        page.EndPage();
    });
    classic_test::ViewerPort port;
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
    ASSERT_EQ(rectangles.size(), 1u);
    ASSERT_TRUE(rectangles[0].outline);
    EXPECT_EQ(rectangles[0].outline->width, 7 * 254) << "the last pen";
}

// Uses the wide form, whose arrowheads consist of tags, so that the shape can be intact while the
// record around it is not.
TEST(ClassicShapes, AnArrowheadThatCannotBeReadIsNotReadAgain) {
    // A large arrowhead whose tags break off after its shape: every outline that names it fails.
    ClassicFile file(ClassicFile::kWide);
    constexpr uint16_t kNodes = 4000;
    Bytes arrowhead;
    Commands::Tag(arrowhead, 1, [&](Bytes& a) {
        a.U16(kNodes);
        for (uint16_t i = 0; i < kNodes; ++i)
            a.I32(i).I32(0);
        // Appends the 4000 node types in one go, each with the value 1. With the points at 8 bytes
        // each, the shape comes to 2 + 32000 + 4000 + 4 = 36006 bytes.
        a.data.resize(a.size() + kNodes, 1);
        a.I32(4);
    });
    arrowhead.U8(77).StoredU16(0);  // a tag whose size does not cover its header
    file.ReferenceList(0, "rarw", arrowhead.data);
    file.ReferenceList(6, "ixtl", {});
    // The same steps as in ArrowheadFile: arrowhead and offset table first, then the usual lists,
    // then the pairs that replace the empty ones. They are repeated here because that function
    // would end the arrowhead's tags properly.
    AddOutlineLists(file, ClassicFile::kWide, false);
    Bytes pairs;
    pairs.I16(1).U16(1).U16(0);
    file.ReferenceList(17, "rota", pairs.data);
    const ShapeWriter shapes(ClassicFile::kWide);
    constexpr int kCurves = 30;
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        for (int i = 0; i < kCurves; ++i)
            shapes.PolyCurve(page, {{0, 0}, {10, 0}}, {0, 1}, {0, 10, 10, 0}, false);
        page.EndPage();
    });
    // As in ArrowheadFile, a first build is needed before the offset of the arrowhead can be asked
    // for.
    file.Bytes();
    Bytes offsets;
    offsets.U16(1).U16(4).U16(6).StoredU32(file.ListBody(0));
    file.SetListBody(1, offsets.data);
    const std::vector<uint8_t> bytes = file.Bytes();

    classic_test::ViewerPort port;
    const uint64_t read = classic_test::BytesReadPlaying(bytes, port);
    // The 30 curves fail because of their outline. Reading the arrowhead for each would take over
    // a million bytes, 30 * 36006, against a limit of twice a file that is not much larger than
    // one arrowhead. A failed read therefore has to be remembered as well as a successful one.
    EXPECT_TRUE(port.log->Only(UDIMSG_POLYCURVE).empty());
    EXPECT_LT(read, 2 * bytes.size()) << "the arrowhead is read once, not for each of the " << kCurves << " curves";
}

}  // namespace

namespace {

/// A 32-bit file with the usual lists and one rectangle whose bundle `bundle` writes.
std::vector<uint8_t> RectangleFile(ClassicFile::Form form, const std::function<void(Bytes&)>& bundle) {
    ClassicFile file(form);
    AddOutlineLists(file, form, false);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        RectangleWith(page, form == ClassicFile::kWide, bundle);
        page.EndPage();
    });
    return file.Bytes();
}

std::vector<uint8_t> WideRectangleFile(const std::function<void(Bytes&)>& bundle) {
    return RectangleFile(ClassicFile::kWide, bundle);
}

/// The rectangles that a file plays, with their attributes copied.
std::vector<support::RecordedMessage> PlayedRectangles(const std::vector<uint8_t>& bytes) {
    // Uses EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. An empty result with a successful playback means that the record itself was
    // refused.
    classic_test::ViewerPort port;
    EXPECT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    return port.log->Only(UDIMSG_RECTANGLE);
}

/// A hatch over a vector pattern: `fillType` is the pattern's type, `lines` the number of line families.
void HatchBundle(Bytes& b, uint16_t fillType, uint32_t lines, bool hasBackground = true) {
    // Writes the wide form alone. A `fillType` of 10 gets a vector pattern of procedure 3; any
    // other value gets the two references of a uniform fill, so 1 is the one other type that the
    // contents fit.
    b.U8(1);
    Commands::Tag(b, 1, [&](Bytes& f) {
        f.U16(fillType);
        if (fillType == 10) {
            Commands::Tag(f, 1, [](Bytes& p) {
                p.I16(3);
                Commands::Tag(p, 1, [](Bytes& t) { t.I32(500).I32(600).U16(0).U16(0).U16(0).U16(0); });
                Commands::EndTags(p);
                p.I32(0).I32(10).I32(10).I32(0);
            });
            Commands::EndTags(f);
        } else {
            Commands::Tag(f, 1, [](Bytes& u) { u.U16(1).U16(1); });
            Commands::EndTags(f);
        }
    });
    Commands::Tag(b, 2, [](Bytes& m) { m.U16(1); });
    Commands::Tag(b, 4, [&](Bytes& h) {
        // The fields have no tags of their own and depend on their order: the matrix with its
        // offsets 100 and 200, a flag for the background with its colour if set, the screen, the
        // flags, then the scales of length and pen width. Without a background the colour must be
        // absent too, or the reader would take it for the screen.
        h.U16(2).F64(1).F64(0).F64(0).F64(1).F64(100).F64(200);
        if (hasBackground)
            h.U8(1).U16(1);  // background: colour 1
        else
            h.U8(0);
        h.U16(1).U32(TOV_HATCHFILL::kOriginFollowsMatrix).F64(2.0).F64(0.5);
        // The names take a fixed 64 UTF-16 units, whatever is in them. Here the first unit is H
        // and the rest are zero.
        for (int i = 0; i < 64; ++i)
            h.U16(i == 0 ? u'H' : 0);
        h.U32(lines);
        for (uint32_t i = 0; i < lines; ++i) {
            // Origin (1, 2), stagger 3, spacing and angle of a line. The spacing grows with the
            // index, 400 for the first and 401 for the second, so mixed-up lines are noticed. Each
            // line then ends with tags of its own that name outline 1.
            h.U32(1).U32(2).U32(3).U32(400 + i).I32(45000000);
            Commands::Tag(h, 1, [](Bytes& o) { o.U16(1); });
            Commands::EndTags(h);
        }
    });
    Commands::EndTags(b);
}

TEST(ClassicShapes, HatchesReplaceTheirPatternAndKeepTheirLines) {
    classic_test::ViewerPort port;
    std::optional<MATRIX> fillMatrix;
    // The matrix is reached through the attributes of the payload, so it is copied while the
    // message is handled.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_RECTANGLE && static_cast<UDI_RECTANGLE*>(payload)->attrib->fillMatrix)
            fillMatrix = *static_cast<UDI_RECTANGLE*>(payload)->attrib->fillMatrix;
    };
    ASSERT_EQ(classic_test::PlayWhole(WideRectangleFile([](Bytes& b) { HatchBundle(b, 10, 2); }), port), UDIRC_OK);
    const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
    ASSERT_EQ(rectangles.size(), 1u);
    ASSERT_TRUE(rectangles[0].fill);
    const TOV_FILL& fill = *rectangles[0].fill;
    ASSERT_EQ(fill.GetType(), TovFillType::Hatch);
    // The fill arrives as a hatch although its record says vector pattern, because tag 4 replaces
    // the pattern. The second line is the one inspected: its values are right only if the first
    // was read at its exact length.
    const TOV_HATCHFILL& hatch = fill.GetHatch();
    EXPECT_EQ(hatch.background, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(hatch.flags, TOV_HATCHFILL::kOriginFollowsMatrix);
    EXPECT_EQ(hatch.lengthScale, 2.0);
    EXPECT_EQ(hatch.penWidthScale, 0.5);
    EXPECT_EQ(hatch.names[0][0], u'H');
    ASSERT_EQ(hatch.lines.size(), 2u);
    EXPECT_EQ(hatch.lines[1].origin, (tagPOINT{1, 2}));
    EXPECT_EQ(hatch.lines[1].stagger, 3);
    EXPECT_EQ(hatch.lines[1].spacing, 401);
    EXPECT_EQ(hatch.lines[1].angle, 45000000);
    EXPECT_EQ(hatch.lines[1].outline.width, 4 * 254) << "each line has the outline it names";
    EXPECT_EQ(hatch.lines[1].outline.color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    ASSERT_TRUE(fillMatrix);
    EXPECT_EQ(fillMatrix->dx, 100.0) << "the hatch's own matrix";

    // Three variations follow: no lines at all, no background, and a uniform fill under the hatch.
    // The first two still give a rectangle and the last one does not.
    const auto empty = PlayedRectangles(WideRectangleFile([](Bytes& b) { HatchBundle(b, 10, 0); }));
    ASSERT_EQ(empty.size(), 1u) << "a hatch without lines is accepted";
    EXPECT_TRUE(empty[0].fill && empty[0].fill->GetHatch().lines.empty());
    const auto bare = PlayedRectangles(WideRectangleFile([](Bytes& b) { HatchBundle(b, 10, 1, false); }));
    ASSERT_EQ(bare.size(), 1u) << "a hatch without a background reads its screen next";
    EXPECT_TRUE(bare[0].fill && bare[0].fill->GetHatch().background.IsInvalid());
    EXPECT_EQ(bare[0].fill->GetHatch().lines.size(), 1u);
    EXPECT_TRUE(PlayedRectangles(WideRectangleFile([](Bytes& b) { HatchBundle(b, 1, 1); })).empty())
        << "only a vector pattern turns into a hatch";
}

TEST(ClassicShapes, WideLinesKeepTheirThreads) {
    // Returns a bundle writer for the given kind of wide line. The returned lambda holds `kind` by
    // value, since it runs after this call has ended.
    const auto outline = [](uint32_t kind) {
        return [kind](Bytes& b) {
            b.U8(2);
            Commands::Tag(b, 1, [](Bytes& t) { t.U16(1); });
            Commands::Tag(b, 3, [&](Bytes& w) {
                // Kind, thread width 7, 3 grid positions and 2 threads. Each thread is five
                // numbers and two flags; the first sets both flags and is followed by a cyclical
                // part and a style part, the second sets neither and has nothing after it.
                w.U32(kind).U32(7).U32(3).U32(2);
                w.U32(0).U32(1).U32(2).U32(3).U32(4).U8(1).U8(1);
                // The cyclical part has a count of 2, which covers two profile values, 10 and -20,
                // and twice as many figures, 1 to 4. The style part that follows has its own count
                // of 2 for the lengths 5 and 6.
                w.U32(2).U32(9).U32(10).U8(1).U8(1).I32(10).I32(-20).I32(1).I32(2).I32(3).I32(4);
                w.U32(2).I32(5).I32(6).U8(1).U8(0);
                w.U32(5).U32(6).U32(7).U32(8).U32(9).U8(0).U8(0);
            });
            Commands::EndTags(b);
        };
    };
    classic_test::ViewerPort port;
    std::unique_ptr<TOV_VARO_WIDELINE> read;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_RECTANGLE)
            return;
        const TOV_OUTLINE* played = static_cast<UDI_RECTANGLE*>(payload)->attrib->GetPrimaryOutline();
        // The type is checked before the cast, as an outline may carry another kind of wide line
        // or none. The line belongs to the outline being played, so a clone is kept for the
        // checks; if nothing matches, `read` stays empty and the assertion below fails.
        if (played && played->wideline && played->wideline->GetType() == TOV_VARO_WIDELINE::kType)
            read.reset(static_cast<TOV_VARO_WIDELINE*>(played->wideline->Clone()));
    };
    ASSERT_EQ(classic_test::PlayWhole(WideRectangleFile(outline(1)), port), UDIRC_OK);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->threadWidth, 7u);
    EXPECT_EQ(read->gridPositions, 3u);
    ASSERT_EQ(read->entries.size(), 2u);
    const TOV_VARO_WIDELINE_ENTRY& first = read->entries[0];
    EXPECT_EQ(first.span, 1);
    EXPECT_EQ(first.joinCode, 4u);
    ASSERT_TRUE(first.cyclical && first.style);
    EXPECT_THAT(first.cyclical->profile, ElementsAre(10, -20));
    EXPECT_THAT(first.cyclical->figures, ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(first.cyclical->periodFactor, 9u);
    EXPECT_THAT(first.style->lengths, ElementsAre(5, 6));
    EXPECT_EQ(first.style->hollow, 1u);
    EXPECT_EQ(first.style->bar, 0u);
    EXPECT_FALSE(read->entries[1].cyclical || read->entries[1].style);
    // The second thread starts at position 5, which comes out right only if both optional parts of
    // the first were read to their exact end.
    EXPECT_EQ(read->entries[1].position, 5);

    EXPECT_TRUE(PlayedRectangles(WideRectangleFile(outline(2))).empty()) << "an unknown kind fails the record";
}

}  // namespace

namespace {

/// A one-bit bitmap 40 pixels wide, its rows padded to 16 bits, as a packed bitmap without its file header. The
/// header declares `declaredRows` rows; the bits of `rows` follow.
std::vector<uint8_t> TwoColourTile(int32_t declaredRows, int rows) {
    // A 40-byte header, two palette entries of 4 bytes and rows of 6 bytes: 40 pixels need 5
    // bytes, and padding to 16 bits makes it 6. Two rows thus give 48 + 12 = 60 bytes.
    // `declaredRows` and `rows` are separate so that a test can declare more than it stores.
    Bytes dib;
    dib.StoredU32(40).StoredI32(40).StoredI32(declaredRows).StoredU16(1).StoredU16(1).StoredU32(0);
    dib.StoredU32(0).StoredU32(0).StoredU32(0).StoredU32(2).StoredU32(0);
    dib.StoredU32(0x00000000).StoredU32(0x00FFFFFF);
    for (int row = 0; row < rows; ++row) {
        // Mixing in the row number makes neighbouring rows differ, so a repeated or swapped row is
        // noticed. The cast drops what exceeds a byte for rows beyond 255.
        for (uint8_t bits : {0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x00})
            dib.U8(static_cast<uint8_t>(bits ^ row));
    }
    return dib.data;
}

/// A file of the usual lists, a bitmap list holding `tile` and a page of `rectangles` rectangles filled with it.
std::vector<uint8_t> BitmapFillFile(ClassicFile::Form form, const std::vector<uint8_t>& tile, bool bigEndian = false,
                                    int rectangles = 2) {
    // Builds the file in two passes like ArrowheadFile, but with the bitmap as a LIST of two
    // chunks, "info" and "data".
    const bool wide = form == ClassicFile::kWide;
    ClassicFile file(form, bigEndian);
    Bytes list(bigEndian);
    list.Text("imag");
    Bytes info(bigEndian);
    if (wide) {
        Commands::Tag(info, 1, [&](Bytes& t) {
            t.StoredU16(8).StoredU16(0).StoredU32(static_cast<uint32_t>(tile.size() + 14)).StoredU32(0);
        });
        Commands::Tag(info, 9, [](Bytes& t) { t.U8(0); });
        Commands::EndTags(info);
    } else {
        info.U16(8).U16(0).U32(static_cast<uint32_t>(tile.size() + 14)).U32(0);
    }
    list.Text("info").U32(static_cast<uint32_t>(info.size())).Append(info.data);
    // RIFF chunks start at even offsets, so an odd chunk is followed by one zero byte that its
    // size does not count. Without it the reader would look for "data" one byte too early.
    if (info.size() % 2 == 1)
        list.U8(0);
    Bytes data(bigEndian);
    // Puts the 14-byte file header in front of the tile. The pixels start at 14 + 40 + 8 = 62,
    // after file header, bitmap header and palette. The tiles used here have even sizes, so this
    // chunk needs no padding byte.
    data.Text("BM").StoredU32(static_cast<uint32_t>(tile.size() + 14)).StoredU32(0).StoredU32(62).Append(tile);
    list.Text("data").U32(static_cast<uint32_t>(data.size())).Append(data.data);
    // The image has to be list 0 and the offset table list 1, since the positions are used below.
    file.ReferenceList(0, "LIST", list.data);
    file.ReferenceList(5, "ixtl", {});
    AddOutlineLists(file, form, bigEndian);
    const auto bundle = [&](Bytes& b) {
        b.U8(1);
        // The wide form keeps the tiling as stored, whatever the file's byte order.
        const auto tiling = [&](Bytes& t) {
            // The tile size is given in file units: 2 by 3 in the narrow form become 508 by 762,
            // while 500 and 600 of the wide form stay as they are. The offsets and the flags are
            // the same in both.
            if (wide)
                t.StoredI32(500).StoredI32(600).StoredU16(10).StoredU16(20).StoredU16(30).StoredU16(0x0002);
            else
                t.I16(2).I16(3).U16(10).U16(20).U16(30).U16(0x0002);
        };
        const auto part = [&](Bytes& p) {
            p.U16(1);
            if (wide) {
                Commands::Tag(p, 1, tiling);
                Commands::EndTags(p);
            } else {
                tiling(p);
            }
            p.U16(1).U16(1).U16(1);
        };
        if (!wide) {
            // 7 is the fill type of a two-colour bitmap. The part names bitmap 1, gives the tiling
            // and ends with three more references, each to a first entry.
            b.U16(7);
            part(b);
            return;
        }
        Commands::Tag(b, 1, [&](Bytes& f) {
            f.U16(7);
            Commands::Tag(f, 1, part);
            Commands::EndTags(f);
        });
        Commands::EndTags(b);
    };
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        for (int i = 0; i < rectangles; ++i)
            RectangleWith(page, wide, bundle);
        page.EndPage();
    });
    // As with the arrowheads, this build only serves to find out where the list bodies lie.
    file.Bytes();
    Bytes offsets(bigEndian);
    offsets.U16(1);
    if (wide)
        offsets.U16(4);
    offsets.U16(5);
    // The entries of the wide form are stored as they are, whatever the file's byte order.
    wide ? (void)offsets.StoredU32(file.ListBody(0) - 8) : (void)offsets.U32(file.ListBody(0) - 8);
    file.SetListBody(1, offsets.data);
    return file.Bytes();
}

// The wide form also runs big-endian, because it mixes values in the file's order with values kept
// as stored, and a tile read in the wrong order would fail here.
TEST(ClassicShapes, TwoColourTilesAreReadOnceAndLentWithTheirBits) {
    for (const auto& [form, bigEndian] : {std::pair{ClassicFile::kNarrow, false}, std::pair{ClassicFile::kWide, false},
                                          std::pair{ClassicFile::kWide, true}}) {
        const bool wide = form == ClassicFile::kWide;
        const std::vector<uint8_t> tile = TwoColourTile(2, 2);
        classic_test::ViewerPort port;
        std::vector<HMEM> bitmaps;
        std::vector<std::vector<uint8_t>> bits;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_RECTANGLE)
                return;
            const TOV_FILL* fill = static_cast<UDI_RECTANGLE*>(payload)->attrib->GetPrimaryFill();
            bitmaps.push_back(fill->GetMonoBitmap().bitmap);
            // The bits are copied while the message is handled, since the bitmap is lent:
            // `ownsBitmap` is expected to be false, and the handle may be compared afterwards but
            // not read.
            const vek::LockedBlock block(fill->GetMonoBitmap().bitmap);
            bits.emplace_back(block.bytes().begin(), block.bytes().end());
        };
        ASSERT_EQ(classic_test::PlayWhole(BitmapFillFile(form, tile, bigEndian), port), UDIRC_OK) << wide;
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 2u) << wide << bigEndian;
        const TOV_FILL& fill = *rectangles[0].fill;
        EXPECT_EQ(fill.GetType(), TovFillType::MonoBitmap);
        EXPECT_FALSE(fill.GetMonoBitmap().ownsBitmap);
        EXPECT_EQ(fill.GetMonoBitmap().tiling.width, wide ? 500 : 2 * 254);
        EXPECT_EQ(fill.GetMonoBitmap().tiling.height, wide ? 600 : 3 * 254);
        EXPECT_EQ(fill.GetMonoBitmap().tiling.xOffset, 10);
        EXPECT_EQ(fill.GetMonoBitmap().tiling.rowOffset, 30);
        EXPECT_EQ(fill.GetMonoBitmap().tiling.flags, TOV_TILING::kMirrorBoth);
        EXPECT_EQ(fill.GetMonoBitmap().foreground, CLR_COLORSPEC::MakeRGB(255, 0, 0));
        ASSERT_EQ(bitmaps.size(), 2u);
        EXPECT_EQ(bitmaps[0], bitmaps[1]) << "one block, read once";
        // The chunk holds 14 + 60 bytes, and the block is to hold the last 60, with no conversion
        // of the rows and no extra bytes.
        EXPECT_EQ(bits[0], tile) << "the bitmap after its file header, unchanged";
    }
}

TEST(ClassicShapes, TwoColourTilesShorterThanTheyDeclareFailTheirRecords) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        std::vector<uint8_t> cut = TwoColourTile(2, 2);
        cut.resize(30);  // inside the header
        // Three rows need 48 + 18 = 66 bytes where 60 are stored; -3 needs as many, since a
        // negative height only turns the row order round. The third tile has no rows, and the last
        // breaks off at 30 bytes, before its 40-byte header is complete. Playback succeeds in each
        // case and just the rectangles are missing.
        for (const auto& tile : {TwoColourTile(3, 2), TwoColourTile(-3, 2), TwoColourTile(0, 0), cut}) {
            classic_test::ViewerPort port;
            ASSERT_EQ(classic_test::PlayWhole(BitmapFillFile(form, tile), port), UDIRC_OK);
            EXPECT_TRUE(port.log->Only(UDIMSG_RECTANGLE).empty()) << tile.size();
        }
    }
}

TEST(ClassicShapes, ATwoColourTileThatCannotBeReadIsNotReadAgain) {
    // A large tile that declares one row more than it holds: every fill that names it fails.
    constexpr int kRows = 2000;
    constexpr int kRectangles = 30;
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        // 2000 rows of 6 bytes make a tile of 12048 bytes that declares 2001. Reading it for each
        // of the 30 rectangles would take about 360000 bytes, far above twice the size of the
        // file.
        const std::vector<uint8_t> bytes = BitmapFillFile(form, TwoColourTile(kRows + 1, kRows), false, kRectangles);
        classic_test::ViewerPort port;
        const uint64_t read = classic_test::BytesReadPlaying(bytes, port);
        EXPECT_TRUE(port.log->Only(UDIMSG_RECTANGLE).empty());
        EXPECT_LT(read, 2 * bytes.size()) << "the tile is read once, not for each of the " << kRectangles << " fills";
    }
}

TEST(ClassicShapes, ATileChunkLargerThanTheFileAllocatesNothing) {
    // The "data" chunk of the tile claims far more than the file holds: nothing may be read or allocated for it.
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const std::vector<uint8_t> tile = TwoColourTile(2, 2);
        std::vector<uint8_t> bytes = BitmapFillFile(form, tile);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        size_t data = text.find("data");
        // The four letters could also occur elsewhere in the file, so the search goes on until the
        // chunk's contents, 8 bytes further, start with the BM of the bitmap file header.
        while (data != std::string_view::npos && text.substr(data + 8, 2) != "BM")
            data = text.find("data", data + 1);
        ASSERT_NE(data, std::string_view::npos);
        constexpr uint32_t kClaimed = 64u << 20;
        // Overwrites the size field, which lies 4 bytes after the chunk name, with 64 MiB. The
        // length of `bytes` does not change, so `text` stays valid. The value is written in the
        // byte order of the machine, which has to be that of the little-endian file.
        std::memcpy(bytes.data() + data + 4, &kClaimed, sizeof(kClaimed));
        const auto stream = std::make_shared<classic_test::CountingStream>(bytes);
        const auto player = BUDICreateClassicPlayer(TamUtils::Stream(stream), nullptr, {});
        ASSERT_TRUE(player);
        classic_test::ViewerPort port;
        EXPECT_EQ(player->PlayFile(&port), UDIRC_OK);
        EXPECT_TRUE(port.log->Only(UDIMSG_RECTANGLE).empty());
        // The largest single read has to stay within the size of the file. Trusting the claimed
        // size would show here as a request of 67108864 bytes.
        EXPECT_LE(stream->largestRead, bytes.size());
    }
}

}  // namespace

namespace {

/// Notes at each report whether the port is tracking lenses.
class TrackingProgress final : public TamUtl::ITaskProgress {
public:
    // The port is borrowed and has to outlive this object.
    explicit TrackingProgress(IUDI* port) : m_port(port) {}
    // The amount of progress is ignored; the call serves as a probe that samples the state of the
    // port at that moment of the playback.
    void ReportProgress(uint32_t) override { tracking.push_back(UDIIsPreprocessingLenses(m_port)); }
    bool IsCancelled() override { return false; }

    std::vector<bool> tracking;

private:
    IUDI* m_port;
};

TEST(ClassicShapes, PagesGoToTheLensTrackerFirstWhenThePortAsks) {
    // 32 pixels of 400 units: a red rectangle over the left half of the picture, or over the right half where the
    // page's mapping moves it there; the pass to the tracker takes the mapping off with the page's end.
    using Mapping = std::optional<std::pair<tagRECT, tagRECT>>;
    // Each case gives a mapping and two pixel columns, one that must be red and one that must not.
    // Without a mapping the rectangle covers 0 to 6400 units, or columns 0 to 15. The mapping
    // moves it by 6400 units, which is 16 pixels, to columns 16 to 31.
    const struct {
        Mapping mapping;
        int red, clear;
    } cases[] = {{std::nullopt, 4, 28},
                 {std::pair{tagRECT{0, 12800, 12800, 0}, tagRECT{6400, 12800, 19200, 0}}, 20, 4}};
    for (const auto& test : cases) {
        ClassicFile file(ClassicFile::kWide);
        // The page holds three commands: its begin, the rectangle and its end.
        file.commandCount = 3;
        AddOutlineLists(file, ClassicFile::kWide, false);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 12800, 12800, 0}, 0, false, test.mapping);
            page.Command(68, [&](Bytes& b) {
                Commands::Tag(b, 1, [](Bytes& t) {
                    t.U8(1);
                    Commands::Tag(t, 1, [](Bytes& f) {
                        f.U16(1);
                        Commands::Tag(f, 1, [](Bytes& u) { u.U16(1).U16(1); });
                        Commands::EndTags(f);
                    });
                    Commands::EndTags(t);
                });
                Commands::Tag(b, 2, [](Bytes& t) {
                    // Centre (3200, 6400), size 6400 by 12800, no radius or rotation, and a box
                    // that matches: the left half of the page at its full height.
                    for (int32_t v : {3200, 6400, 6400, 12800, 0, 0, 0, 12800, 6400, 0})
                        t.StoredI32(v);
                });
                Commands::EndTags(b);
            });
            page.EndPage();
        });
        support::SkiaPort port(32, 32);
        // A precondition of the test: if the port did not ask for the pass, the expected sequence
        // of reports below could not come about.
        ASSERT_NE(port->Request(UDIREQ_MUSTPREPROCESSLENS, nullptr, nullptr), 0) << "the port asks for the pre-pass";
        // The port, the progress and the player are declared in the order in which they depend on
        // one another. They are destroyed in reverse, so the player goes before the progress it
        // was given, and that before its port.
        TrackingProgress progress(port);
        const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(file.Bytes()), &progress, {});
        ASSERT_TRUE(player);
        ASSERT_EQ(player->PlayFile(port.get()), UDIRC_OK);
        EXPECT_THAT(progress.tracking, ElementsAre(true, true, false, false))
            << "the rectangle and the end of the page go to the tracker, and then again to be drawn";
        EXPECT_FALSE(UDIIsPreprocessingLenses(port)) << "the tracker was ended";
        const support::Picture pixels = port.Pixels();
        EXPECT_EQ(pixels.At(test.red, 16), (support::Rgba{255, 0, 0, 255})) << "the page is drawn after the pre-pass";
        EXPECT_NE(pixels.At(test.clear, 16), (support::Rgba{255, 0, 0, 255}));
    }
}

}  // namespace

namespace {

TEST(ClassicShapes, WideLensesAndContainersComeBackWithTheirParts) {
    // Each lambda writes a bundle with one part. The flag byte is 0x04 for a lens and 0x10 for a
    // container, and there is no fill or outline. Here the fields are kind 1, mode 11, rate 500,
    // colour 1 and object 3.
    const auto glass = [](Bytes& b) {
        b.U8(0x04);
        Commands::Tag(b, 1, [](Bytes& t) { t.U8(1).U8(11).StoredU16(500).StoredU16(1).StoredU16(3); });
        Commands::EndTags(b);
    };
    const auto transparency = [](Bytes& b) {
        b.U8(0x04);
        // Tag 5 holds a complete fill with its own tags, followed in the same tag by untagged
        // fields, among them the start and end percentages 10 and 90. Tag 6 adds the merge mode
        // and needs tag 5 in front of it.
        Commands::Tag(b, 5, [](Bytes& t) {
            Commands::Tag(t, 1, [](Bytes& f) {
                f.U16(1);
                Commands::Tag(f, 1, [](Bytes& u) { u.U16(1).U16(1); });
                Commands::EndTags(f);
            });
            Commands::EndTags(t);
            t.U8(0).U8(0).F64(10).F64(90).I16(4);
        });
        Commands::Tag(b, 6, [](Bytes& t) { t.U32(5); });
        Commands::EndTags(b);
    };
    const auto container = [](Bytes& b) {
        b.U8(0x10);
        Commands::Tag(b, 1, [](Bytes& t) { t.I16(9).U8(1); });
        Commands::EndTags(b);
    };
    // Records of nothing but their end tag.
    const auto bareLens = [](Bytes& b) {
        b.U8(0x04);
        Commands::EndTags(b);
    };
    const auto bareContainer = [](Bytes& b) {
        b.U8(0x10);
        Commands::EndTags(b);
    };
    classic_test::ViewerPort port;
    std::vector<TOV_CONTAINER> containers;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_RECTANGLE && static_cast<UDI_RECTANGLE*>(payload)->attrib->container)
            containers.push_back(*static_cast<UDI_RECTANGLE*>(payload)->attrib->container);
    };
    // One port plays all five files, so its log gathers their rectangles in this order and
    // `rectangles[3]` belongs to the bare lens. Only two bundles have a container, so those are
    // `containers[0]` and `containers[1]`. The lambdas differ in type and are wrapped in
    // std::function to fit into one list.
    for (const auto& bundle : {std::function<void(Bytes&)>(glass), std::function<void(Bytes&)>(transparency),
                               std::function<void(Bytes&)>(container), std::function<void(Bytes&)>(bareLens),
                               std::function<void(Bytes&)>(bareContainer)})
        ASSERT_EQ(classic_test::PlayWhole(WideRectangleFile(bundle), port), UDIRC_OK);
    const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
    ASSERT_EQ(rectangles.size(), 5u);
    ASSERT_TRUE(rectangles[0].lens && rectangles[1].lens);
    const TOV_LENS& tint = *rectangles[0].lens;
    EXPECT_EQ(tint.kind, LensKind::Glass);
    EXPECT_EQ(tint.glass.mode, TintKind{}) << "a mode beyond the known ones";
    EXPECT_EQ(tint.glass.rate, 500);
    EXPECT_EQ(tint.glass.color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(tint.glass.secondColor, tint.glass.color) << "without a second colour of its own";
    EXPECT_EQ(reinterpret_cast<intptr_t>(tint.object), 3);
    EXPECT_EQ(tint.paintBackground, 1u);
    const TOV_LENS& bitmap = *rectangles[1].lens;
    EXPECT_EQ(bitmap.kind, LensKind::Bitmap);
    ASSERT_TRUE(bitmap.bitmap.fill);
    EXPECT_EQ(bitmap.bitmap.fill->GetType(), TovFillType::Uniform);
    EXPECT_EQ(bitmap.bitmap.endPercent, 90.0);
    EXPECT_EQ(bitmap.bitmap.mergeMode, 5u);
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(reinterpret_cast<intptr_t>(containers[0].content), 9);
    EXPECT_EQ(containers[0].hostFlag, 1u);
    EXPECT_EQ(containers[0].drawsShape, 1u);
    // A record without tags still yields its part, filled with defaults: a lens of no kind that
    // paints its background, and further down a container with content 0 that draws its shape.
    ASSERT_TRUE(rectangles[3].lens);
    EXPECT_EQ(rectangles[3].lens->kind, LensKind::None);
    EXPECT_EQ(rectangles[3].lens->paintBackground, 1u);
    EXPECT_EQ(reinterpret_cast<intptr_t>(containers[1].content), 0);
    EXPECT_EQ(containers[1].hostFlag, 0u);
    EXPECT_EQ(containers[1].drawsShape, 1u);

    // Lenses that the form does not hold, and parts out of order, fail their records.
    for (const auto& refused :
         {std::vector<uint8_t>{0}, std::vector<uint8_t>{3}, std::vector<uint8_t>{4}, std::vector<uint8_t>{8}}) {
        const auto bundle = [&](Bytes& b) {
            b.U8(0x04);
            Commands::Tag(b, 1, [&](Bytes& t) { t.Append(refused).U16(0).U16(0); });
            Commands::EndTags(b);
        };
        // The file itself still plays, as PlayedRectangles checks; it is the rectangle that is
        // missing.
        EXPECT_TRUE(PlayedRectangles(WideRectangleFile(bundle)).empty()) << int{refused[0]};
    }
    EXPECT_TRUE(PlayedRectangles(WideRectangleFile([](Bytes& b) {
                    b.U8(0x04);
                    Commands::Tag(b, 6, [](Bytes& t) { t.U32(5); });
                    Commands::EndTags(b);
                })).empty())
        << "a merge mode before its transparency";
}

}  // namespace

namespace {

TEST(ClassicShapes, NarrowLensesNameTheirObjectWithAllSixteenBits) {
    // The writer numbers the procedures of lenses up to 65534, so the high byte of the number counts.
    const auto narrowRectangle = [](const std::function<void(Bytes&)>& lens) {
        return PlayedRectangles(RectangleFile(ClassicFile::kNarrow, [&](Bytes& b) {
            b.U8(0x04);
            lens(b);
        }));
    };
    // 0x0132 is 306. If the high byte were lost, the object would be 0x32, or 50, and the
    // comparison would fail.
    const auto glass = narrowRectangle([](Bytes& b) { b.U8(1).U8(11).U16(500).U16(1).U16(0x0132); });
    ASSERT_EQ(glass.size(), 1u);
    ASSERT_TRUE(glass[0].lens);
    EXPECT_EQ(glass[0].lens->kind, LensKind::Glass);
    EXPECT_EQ(glass[0].lens->glass.mode, TintKind{}) << "a mode beyond the known ones";
    EXPECT_EQ(glass[0].lens->glass.rate, 500);
    EXPECT_EQ(glass[0].lens->glass.color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(reinterpret_cast<intptr_t>(glass[0].lens->object), 0x132);
    const auto magnify = narrowRectangle([](Bytes& b) { b.U8(2).U16(20).U16(0x0132); });
    ASSERT_EQ(magnify.size(), 1u);
    ASSERT_TRUE(magnify[0].lens);
    EXPECT_EQ(magnify[0].lens->kind, LensKind::Magnify);
    EXPECT_EQ(reinterpret_cast<intptr_t>(magnify[0].lens->object), 0x132);
}

TEST(ClassicShapes, LensesAndContainersNameProceduresBeyond32767) {
    // A procedure number above 32767 names that procedure in both forms, whatever kind of lens or container names it.
    constexpr uint16_t kNumber = 40000;
    const auto wideLens = [](const std::function<void(Bytes&)>& tags) {
        // Captures by value, so the returned function keeps a copy of `tags`. The argument is
        // often a temporary that is gone when the bundle is written.
        return [=](Bytes& b) {
            b.U8(0x04);
            tags(b);
            Commands::EndTags(b);
        };
    };
    const auto kindTag = [&](const std::function<void(Bytes&)>& fields) {
        return wideLens([=](Bytes& b) { Commands::Tag(b, 1, fields); });
    };
    // `container` tells where the number has to turn up, in the container's content or in the
    // lens's object. `name` labels the failures.
    struct Case {
        const char* name;
        ClassicFile::Form form;
        std::function<void(Bytes&)> bundle;
        bool container;
    };
    const Case cases[] = {
        {"glass", ClassicFile::kWide,
         kindTag([&](Bytes& t) { t.U8(1).U8(1).StoredU16(500).StoredU16(1).StoredU16(kNumber); }), false},
        {"magnify", ClassicFile::kWide, kindTag([&](Bytes& t) { t.U8(2).U16(20).U16(kNumber); }), false},
        {"fisheye", ClassicFile::kWide, kindTag([&](Bytes& t) { t.U8(5).U16(20).U16(kNumber); }), false},
        {"wireframe", ClassicFile::kWide,
         kindTag([&](Bytes& t) { t.U8(6).U8(1).StoredU16(1).U8(1).StoredU16(1).StoredU16(kNumber); }), false},
        {"bitmap", ClassicFile::kWide, wideLens([&](Bytes& b) {
             Commands::Tag(b, 5, [&](Bytes& t) {
                 Commands::Tag(t, 1, [](Bytes& f) {
                     f.U16(1);
                     Commands::Tag(f, 1, [](Bytes& u) { u.U16(1).U16(1); });
                     Commands::EndTags(f);
                 });
                 Commands::EndTags(t);
                 t.U8(0).U8(0).F64(10).F64(90).U16(kNumber);
             });
         }),
         false},
        {"narrow container", ClassicFile::kNarrow, [&](Bytes& b) { b.U8(0x10).U16(kNumber).U8(1); }, true},
        {"wide container", ClassicFile::kWide,
         [&](Bytes& b) {
             b.U8(0x10);
             Commands::Tag(b, 1, [&](Bytes& t) { t.U16(kNumber).U8(1); });
             Commands::EndTags(b);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        classic_test::ViewerPort port;
        std::vector<TOV_CONTAINER> containers;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_RECTANGLE && static_cast<UDI_RECTANGLE*>(payload)->attrib->container)
                containers.push_back(*static_cast<UDI_RECTANGLE*>(payload)->attrib->container);
        };
        // Each case gets a port of its own, so the log and `containers` hold the results of that
        // case alone.
        ASSERT_EQ(classic_test::PlayWhole(RectangleFile(c.form, c.bundle), port), UDIRC_OK);
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u);
        if (c.container) {
            ASSERT_EQ(containers.size(), 1u);
            EXPECT_EQ(reinterpret_cast<intptr_t>(containers[0].content), kNumber);
        } else {
            ASSERT_TRUE(rectangles[0].lens);
            EXPECT_EQ(reinterpret_cast<intptr_t>(rectangles[0].lens->object), kNumber);
        }
    }
}

TEST(ClassicShapes, AnOutlineEntryOfZerosDrawsNoOutline) {
    // The writer stores an outline that draws nothing as an entry that names no other entry.
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const bool wide = form == ClassicFile::kWide;
        // Outline 2 of AddOutlineLists is the entry with six zeros. The record does name an
        // outline, so the rectangle has to arrive with one, of the type kOutlineNone, and not
        // without any.
        const auto rectangles = PlayedRectangles(RectangleFile(form, [&](Bytes& b) {
            b.U8(0x02);
            if (!wide)
                return (void)b.U16(2);
            Commands::Tag(b, 1, [](Bytes& t) { t.U16(2); });
            Commands::EndTags(b);
        }));
        ASSERT_EQ(rectangles.size(), 1u) << wide;
        ASSERT_TRUE(rectangles[0].outline);
        EXPECT_EQ(rectangles[0].outline->type, kOutlineNone) << wide;
    }
}

TEST(ClassicShapes, AnOutlineWhoseArrowPlacementDoesNotLoadFailsItsShapeAlone) {
    TOV_ARROWATTRIB placement;
    placement.SetLength(300);
    std::vector<uint8_t> stored;
    {
        // Lets the library write a placement with a length of 300 into `stored`. The inner scope
        // ends the archive and its stream before the bytes are used.
        TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(stored));
        TamClr::OutputArchive archive(io);
        ASSERT_TRUE(archive.BeginNullTag() && placement.SaveIn(archive) && archive.EndTag());
    }
    std::vector<uint8_t> broken = stored;
    // The first four bytes stay and the rest is overwritten, so the broken copy has the same size
    // as the good one and differs in its contents alone.
    std::fill(broken.begin() + 4, broken.end(), 0xFF);
    const auto outlined = [](Bytes& b, const std::vector<uint8_t>& start) {
        b.U8(0x02);
        Commands::Tag(b, 1, [](Bytes& t) { t.U16(1); });
        // Tag 5 of an outline holds the placement of the start arrowhead; an empty vector leaves
        // the tag out.
        if (!start.empty())
            Commands::Tag(b, 5, [&](Bytes& t) { t.Append(start); });
        Commands::EndTags(b);
    };
    ClassicFile file(ClassicFile::kWide);
    AddOutlineLists(file, ClassicFile::kWide, false);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        // The broken record comes first, so the two after it show that its failure does not carry
        // over. Three rectangles are written and two expected, the first with the stored placement
        // and the second without one.
        for (const std::vector<uint8_t>& start : {broken, stored, std::vector<uint8_t>{}})
            RectangleWith(page, true, [&](Bytes& b) { outlined(b, start); });
        page.EndPage();
    });
    const auto rectangles = PlayedRectangles(file.Bytes());
    ASSERT_EQ(rectangles.size(), 2u) << "the shape whose placement does not load is left out";
    ASSERT_TRUE(rectangles[0].outline && rectangles[1].outline);
    EXPECT_EQ(rectangles[0].outline->startArrowPlacement.GetLength(), 300);
    EXPECT_EQ(rectangles[1].outline->type, 2) << "a failed placement leaves later records as they were";
}

}  // namespace

namespace {

/// A bundle with a vector pattern of procedure 3 whose tile is `width` by `height` file units, with `flags`.
void PatternBundle(Bytes& b, bool wide, int32_t width, int32_t height, uint16_t flags) {
    // Writes in the file's byte order at the width of the form. In the narrow form the values have
    // to fit 16 bits.
    const auto coords = [&](Bytes& t, std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            wide ? (void)t.I32(v) : (void)t.I16(static_cast<int16_t>(v));
    };
    // Procedure number, tiling and the pattern's own box. In the wide form the tiling alone sits
    // in a tag, and the box follows after the end of that run.
    const auto part = [&](Bytes& p) {
        p.I16(3);
        const auto tiling = [&](Bytes& t) {
            coords(t, {width, height});
            t.U16(0).U16(0).U16(0).U16(flags);
        };
        if (wide) {
            Commands::Tag(p, 1, tiling);
            Commands::EndTags(p);
        } else {
            tiling(p);
        }
        coords(p, {0, 10, 10, 0});
    };
    b.U8(1);
    if (!wide) {
        b.U16(10);
        part(b);
        return;
    }
    Commands::Tag(b, 1, [&](Bytes& f) {
        f.U16(10);
        Commands::Tag(f, 1, part);
        Commands::EndTags(f);
    });
    Commands::EndTags(b);
}

TEST(ClassicShapes, RelativeTilesOfTheNarrowFormBecomePercentOfTheBox) {
    constexpr uint16_t kRelative = TOV_TILING::kRelativeSize;
    // One row of the table below. `code` selects the command that carries the fill, and with it
    // the geometry written around it.
    struct Case {
        const char* what;
        bool wide;
        uint8_t code;  // 66 ellipse, 67 poly-curve, 68 rectangle, 72 text group
        tagRECT box;
        int32_t tileX, tileY;
        uint16_t flags;
        TOV_TILING expected;  // only size and flags are compared
    };
    // A tile of 500 by -300 file units is 127000 by 76200 document units in the narrow form; a box of 1000 by 400
    // file units is 254000 by 101600. So the tile is |127000 / 254000| = 50 % wide and |76200 / 101600| = 75 % high.
    const Case cases[] = {
        {"rectangle", false, 68, {0, 400, 1000, 0}, 500, -300, kRelative, {50, 75, 0, 0, 0, kRelative}},
        {"ellipse", false, 66, {-500, 0, 500, -400}, 500, -300, kRelative, {50, 75, 0, 0, 0, kRelative}},
        {"poly-curve", false, 67, {0, 400, 1000, 0}, 500, -300, kRelative, {50, 75, 0, 0, 0, kRelative}},
        {"text group", false, 72, {0, 400, 1000, 0}, 500, -300, kRelative, {50, 75, 0, 0, 0, kRelative}},
        {"box of no width", false, 68, {7, 400, 7, 0}, 500, -300, kRelative, {127000, -76200, 0, 0, 0, 0}},
        {"absolute tile", false, 68, {0, 400, 1000, 0}, 500, -300, 0, {127000, -76200, 0, 0, 0, 0}},
        {"32-bit form", true, 68, {0, 400, 1000, 0}, 500, -300, kRelative, {500, -300, 0, 0, 0, kRelative}},
    };
    for (const Case& c : cases) {
        const auto form = c.wide ? ClassicFile::kWide : ClassicFile::kNarrow;
        const std::vector<uint8_t> bytes = ShapesFile(form, [&](const ShapeWriter& shapes, Commands& page) {
            const auto bundle = [&](Bytes& b) { PatternBundle(b, c.wide, c.tileX, c.tileY, c.flags); };
            const auto box = [&](Bytes& b) { shapes.Coords(b, {c.box.left, c.box.top, c.box.right, c.box.bottom}); };
            page.Command(c.code, [&](Bytes& b) {
                if (c.wide) {
                    Commands::Tag(b, 1, bundle);
                    // This is the geometry of a rectangle. The one wide case uses code 68; a wide
                    // case with another code would need a layout of its own here.
                    Commands::Tag(b, 2, [&](Bytes& t) {
                        for (int32_t v : {10, 20, 30, 40, 0, 0, c.box.left, c.box.top, c.box.right, c.box.bottom})
                            t.StoredI32(v);
                    });
                    Commands::EndTags(b);
                    return;
                }
                // The narrow order is bundle, then the geometry of the particular command, then
                // the box. The box stands at the end of all four records, so it is written once,
                // after the conditions.
                bundle(b);
                if (c.code == 68)
                    b.I16(10).I16(20).I16(30).I16(40).I32(0).I32(0);
                if (c.code == 66)
                    b.I16(10).I16(20).I16(30).I16(40).I32(0).I32(0).I32(0).U8(0);
                if (c.code == 67)
                    b.U16(3).I16(0).I16(0).I16(10).I16(0).I16(10).I16(10).U8(0).U8(1).U8(9);
                if (c.code == 72)
                    b.U16(1);  // the identity
                box(b);
            });
            // Code 72 opens a text group, and 73 closes it before the page ends.
            if (c.code == 72)
                page.Command(73, [](Bytes&) {});
        });
        classic_test::ViewerPort port;
        std::optional<TOV_TILING> tiling;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            const bool shape =
                id == UDIMSG_RECTANGLE || id == UDIMSG_ELLIPSE || id == UDIMSG_POLYCURVE || id == UDIMSG_BEGINTEXTGROUP;
            if (!shape)
                return;
            // The four messages have different payloads but share the attributes, so they are read
            // through the common UDI_SHAPEATTRIB. The type is checked before GetVector is called,
            // and if no vector fill arrives, `tiling` stays empty and the assertion below reports
            // the case.
            const TOV_FILL* fill = static_cast<UDI_SHAPEATTRIB*>(payload)->attrib->GetPrimaryFill();
            if (fill && fill->GetType() == TovFillType::Vector)
                tiling = fill->GetVector().tiling;
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK) << c.what;
        ASSERT_TRUE(tiling) << c.what;
        EXPECT_EQ(tiling->width, c.expected.width) << c.what;
        EXPECT_EQ(tiling->height, c.expected.height) << c.what;
        EXPECT_EQ(tiling->flags, c.expected.flags) << c.what;
    }
}

}  // namespace
