// From text to glyphs, and from clusters back to text.
#include <gmock/gmock.h>

#include "support/platform/fonts.h"
#include "vekplatform/font/font_informer.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/glyphs.h"

namespace {

using namespace support;
using namespace vek;

// Checks how text becomes glyphs in drawing order, and how clusters of glyphs turn back into
// characters with places. The shaping tests make an informer from an open font and pass it text;
// the resulting indices are translated back into characters or examined with their advances. The
// cluster test needs no font, as it builds its clusters by hand.
TEST(Shaping, GlyphsComeJoinedAndInDrawingOrder) {
    // This font maps the joined forms and the ligatures, so a glyph can be named by its character.
    const OwnedFont font = OpenFont(nullptr, FontInfo(1000, kArabicFont));
    const auto informer = CFMCreateFontInformer(font.get());
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"", u""},
        {u"fit 12", u"\uFB01t 12"},
        {u"\u05D0\u05D1 \u05D2", u"\u05D2 \u05D1\u05D0"},
        {u"\u0628\u0628\u0628", u"\uFE90\uFE92\uFE91"},
        {u"\u0644\u0627", u"\uFEFB"},
        {u"\u05D0 3.14% (\u05D1)!", u"!(\u05D1) 3.14% \u05D0"},
        {u"\u05D0 ab cd \u05D1", u"\u05D1 ab cd \u05D0"},
        {u"ab \u05D0 12 \u05D1 cd.", u"ab \u05D1 12 \u05D0 cd."},
    };
    for (const auto& [text, expected] : cases) {
        std::u16string shown;
        for (const ShapedGlyph& glyph : informer->Shape(text))
            shown += CFMGetUnicodeCharForGlyphIndex(font.get(), glyph.index);
        EXPECT_EQ(shown, expected);
    }
}

TEST(Shaping, AdvancesAreTheFontsAndMarksTakeNoRoom) {
    OwnedFont font = OpenFont(nullptr, FontInfo(5000, kArabicFont));
    // The second position is where the space starts, hence the letter's width. It is taken now
    // because the informer has to work on its own once the handle is reset.
    const int32_t letterWidth = SetText(font.get(), u"\u05D1 ").positions[1].x;
    const auto informer = CFMCreateFontInformer(font.get());
    font.reset();

    const std::vector<ShapedGlyph> glyphs = informer->Shape(u"\u05D0 \u05D1\u05B8");
    ASSERT_EQ(glyphs.size(), 4u);
    // Right-to-left drawing puts the last letter and its mark first, with the mark ahead of the
    // letter. The letter's textIndex of 2 still counts from the start of the text.
    EXPECT_EQ(glyphs[0].advance, 0);
    EXPECT_EQ(glyphs[1].advance, letterWidth);
    EXPECT_EQ(glyphs[1].textIndex, 2u);
    EXPECT_EQ(glyphs[2].index, 3);
    // The halves come in the wrong order and form no pair, so each one gives a glyph.
    EXPECT_EQ(informer->Shape(u"\xDC00\xD800").size(), 2u);
}

TEST(GlyphClusters, CharactersShareTheirClustersWidthAlongTheBaseline) {
    // One character drawn as two glyphs: the cluster appears twice in a row below, but its text is
    // taken once, at the first position.
    const auto twoGlyphs = std::make_shared<TextCluster>(u"é", 50);
    const std::shared_ptr<ITamGlyphCluster> clusters[] = {std::make_shared<TextCluster>(u"ffi", 90), twoGlyphs,
                                                          twoGlyphs, std::make_shared<TextCluster>(u"\U0001D538x", 0),
                                                          nullptr};
    const tagPOINT positions[] = {{0, 0}, {0, 100}, {0, 110}, {0, 200}, {0, 300}};
    // Holds a stale character, which must not survive in the result.
    std::vector<CGlbChar> text{{u'?'}};
    std::vector<tagPOINT> places;

    EXPECT_EQ(CFMGetGlbCharsFromGlyphClusters(clusters, positions, text, places, 80, 90'000'000), 4u);
    EXPECT_EQ(CGlbChar::GlbStrToWStr(text), u"ffié\U0001D538x");
    // The width is shared among a cluster's characters: 90 / 3 = 30 for "ffi". The cluster of
    // width 0 uses the 80 passed in, 80 / 2 = 40, and both halves of its surrogate pair have the
    // same place. The quarter turn lays the steps along y.
    EXPECT_EQ(places, (std::vector<tagPOINT>{{0, 0}, {0, 30}, {0, 60}, {0, 100}, {0, 200}, {0, 200}, {0, 240}}));

    // With one position just one cluster is handled, and without an angle the steps run along x.
    EXPECT_EQ(CFMGetGlbCharsFromGlyphClusters(clusters, std::span(positions, 1), text, places), 1u);
    EXPECT_EQ(places, (std::vector<tagPOINT>{{0, 0}, {30, 0}, {60, 0}}));
}

}  // namespace
