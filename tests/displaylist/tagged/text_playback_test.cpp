// Text played from a display list: the same pixels as sent directly, and fonts found again by their names.
#include <gtest/gtest.h>

#include "skia_match.h"
#include "support/fills.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"

namespace {

using namespace tagged_test;
using support::PixelGrid;

/// The upper bits of a font style belong to the caller, and pass through a file untouched.
constexpr FONTSTYLE kCallerBit = 0x40000;

/// A word in one text message, and when asked a style with one character run after it.
void SendText(IUDI& port, int32_t font, bool withRun) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(20, 20, 140));
    DISPATTRIB bundle(&fill, nullptr);
    const std::vector<CGlbChar> word = CGlbChar::WStrToGlbStr(u"Rfg");
    const tagPOINT positions[3] = {PixelGrid::At(4, 40), PixelGrid::At(24, 40), PixelGrid::At(36, 40)};
    tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
    UDI_SIMPLETEXT text(&bundle, font, vek::kFontNormal | kCallerBit, PixelGrid::Length(24), 0, word.data(), 3, nullptr,
                        positions, &box, false);
    port.ObjectConductor(UDIMSG_SIMPLETEXT, &text);
    if (!withRun)
        return;

    TOV_FILL red(CLR_COLORSPEC::MakeRGB(200, 30, 30));
    DISPATTRIB redBundle(&red, nullptr);
    UDI_TEXTSTYLE style;
    style.attrib = &redBundle;
    style.fontId = font, style.fontStyle = vek::kFontNormal | kCallerBit, style.size = PixelGrid::Length(16);
    port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style);
    const std::vector<CGlbChar> small = CGlbChar::WStrToGlbStr(u"ab");
    const tagPOINT smallAt[2] = {PixelGrid::At(8, 10), PixelGrid::At(20, 10)};
    UDI_DRAWCHARS run(2, small.data(), smallAt);
    port.ObjectConductor(UDIMSG_DRAWCHARS, &run);
}

/// A file that names fonts opens only while the engine runs with fonts.
class TaggedText : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(UDIInitialize(1), 1); }
    void TearDown() override {
        UDIShutdown();
        TOVShutDownGraphicsEngine();
    }
};

TEST_F(TaggedText, PlayedTextDrawsWhatTheDirectOneDraws) {
    const int32_t font = support::FontNumber(support::kSerifFont);
    ExpectPlayedLikeDirect([&](IUDI& port) { SendText(port, font, false); }, 100.0);
}

TEST_F(TaggedText, FontsGoByName) {
    const int32_t written = support::FontNumber(support::kSerifFont);
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        SendText(port, written, true);
        // A paragraph names a font for each kind of script, and a character format one of its own.
        TOV_TXT_Attributes paragraph;
        paragraph.fonts.hasScriptFonts = 1;
        paragraph.fonts.fontIds.fill(written);
        paragraph.fonts.styles.fill(vek::kFontNormal | kCallerBit);
        port.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &paragraph);
        TOV_TXT_CharInfo info;
        info.fontId = written, info.fontStyle = vek::kFontNormal | kCallerBit;
        port.ObjectConductor(UDIMSG_CHARINFO, &info);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    // With fewer families the same face has another number, and the file's numbers mean nothing.
    vek::LimitFontFamilies({u"Liberation Serif"});
    vek::FontFaceRecord face;
    ASSERT_TRUE(CFMGetFaceFromFamily(support::kSerifFont, 0, face));
    const int32_t here = face.font;
    ASSERT_NE(here, written);
    std::vector<std::pair<int32_t, FONTSTYLE>> fonts;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_SIMPLETEXT || id == UDIMSG_SETTEXTSTYLE) {
            const auto* style =
                id == UDIMSG_SIMPLETEXT ? static_cast<UDI_SIMPLETEXT*>(payload) : static_cast<UDI_TEXTSTYLE*>(payload);
            fonts.emplace_back(style->fontId, style->fontStyle);
        }
        if (id == UDIMSG_BEGINPARAGRAPH) {
            const udi::FontSet& set = static_cast<TOV_TXT_Attributes*>(payload)->fonts;
            for (size_t script = 0; script < udi::FontSet::kScriptCount; ++script)
                fonts.emplace_back(set.fontIds[script], set.styles[script]);
        }
        if (id == UDIMSG_CHARINFO) {
            const auto* info = static_cast<TOV_TXT_CharInfo*>(payload);
            fonts.emplace_back(info->fontId, info->fontStyle);
        }
    });
    support::UseFixedFonts();
    EXPECT_EQ(played.result, UDIRC_OK);
    const std::pair<int32_t, FONTSTYLE> expected{here, vek::kFontNormal | kCallerBit};
    EXPECT_EQ(fonts, (std::vector(6, expected)));
}

}  // namespace
