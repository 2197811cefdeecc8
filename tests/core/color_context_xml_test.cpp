/*
 * Saves colour contexts as XML subtrees under a root node, one for each id, and reads them back.
 * The first test writes several contexts into one document, checks the tree with a second parser,
 * pugixml, and then loads from the same root. The second feeds handwritten trees to the loader and
 * compares three results: the return value, the flag for known profile names, and what has reached
 * the context. A load that fails may still have set a profile, but not the colour model or the
 * intent.
 */
#include "core/color_context_xml.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <tuple>

#include "vekplatform/color/color_profile.h"
#include "vekplatform/text/encoding.h"

namespace {

using namespace ColorSystem;

TEST(ColorContextXml, SavesOneTreeForEachIdAndLoadsItBack) {
    ColorContext context;
    context.SetColorProfile(*ColorProfileManager().GetColorProfile(kSrgbProfileName));
    context.SetColorProfile(*ColorProfileManager().GetColorProfile(kPlainCmykProfileName));
    context.SetBlendingColorModel(ColorModel::Cmyk);
    context.SetRenderingIntent(RenderingIntent::Saturation);

    WXmlDoc document;
    ASSERT_TRUE(document.LoadFromString(VekGfx::kColorContextDocument));
    const WXmlNode root = document.GetRootNode();
    // The same id is saved twice, first with an empty context. The outline below has a single tree
    // for it, holding the second content, so a save replaces and does not append.
    EXPECT_TRUE(SaveColorContextToXml(root, {}, u"") && SaveColorContextToXml(root, context, u""));
    EXPECT_TRUE(SaveColorContextToXml(root, {}, u"proof"));
    EXPECT_FALSE(SaveColorContextToXml(WXmlNode(), context, u""));

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(TamUtils::DataEncoding::Utf8Encode(document.SaveToString()).c_str()));
    std::string outline;
    for (const pugi::xpath_node& found : parsed.select_nodes("/BUDIColorContext//*")) {
        const pugi::xml_node node = found.node();
        // Name, id and own text, parted by slashes. A missing id and an empty one look alike here.
        outline += std::string(node.name()) + '/' + node.attribute("id").value() + '/' + node.text().get() + ' ';
    }
    EXPECT_EQ(outline,
              "ColorContext// ColorProfile/Rgb/sRGB ColorProfile/Cmyk/Plain CMYK ColorModel//Cmyk "
              "RenderingIntent//Saturation ColorContext/proof/ ColorModel//Rgb RenderingIntent//RelativeColorimetric ");

    ColorContext loaded;
    EXPECT_FALSE(LoadColorContextFromXml(root, loaded, u"other"));
    EXPECT_TRUE(LoadColorContextFromXml(root, loaded, u""));
    EXPECT_TRUE(loaded == context);
}

TEST(ColorContextXml, OnlyTheLastProfileDecidesALoad) {
    const std::u16string known = u"<ColorProfile id='Rgb'>sRGB</ColorProfile>";
    const std::u16string missing = u"<ColorProfile id='Cmyk'>gone</ColorProfile>";
    const std::u16string missingTwin = u"<ColorProfile id='Rgb'>gone</ColorProfile>";
    const std::u16string model = u"<ColorModel>Cmyk</ColorModel>";
    const std::u16string intent = u"<RenderingIntent>Perceptual</RenderingIntent>";
    // Whether every name was known tells whether the same tree always loads the same way.
    const std::tuple<std::u16string, bool, bool> cases[] = {
        {missing + known + model + intent, true, false},
        {known + missingTwin + model + intent, true, false},
        {known + missing + model + intent, false, false},
        {known + model + u"<RenderingIntent>Vivid</RenderingIntent>", false, true},
        {known + intent, false, true},
    };
    for (const auto& [content, loads, allKnown] : cases) {
        WXmlDoc document;
        ASSERT_TRUE(document.LoadFromString(u"<r><ColorContext>" + content + u"</ColorContext></r>"));
        ColorContext context;
        // Starts as the opposite of what is expected, so a load that never writes the flag is
        // caught.
        bool everyNameKnown = !allKnown;
        EXPECT_EQ(LoadColorContextFromXml(document.GetRootNode(), context, u"", &everyNameKnown), loads);
        EXPECT_EQ(everyNameKnown, allKnown);
        EXPECT_NE(context.GetRgbColorProfile(), nullptr);
        EXPECT_EQ(context.BlendsInCmyk(), loads);
        EXPECT_EQ(context.GetRenderingIntent() == RenderingIntent::Perceptual, loads);
    }
}

}  // namespace
