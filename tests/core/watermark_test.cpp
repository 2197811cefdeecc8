// The one-line form of a watermark reference.
#include "vekgfx/core/watermark.h"

#include <gtest/gtest.h>

using enum UDI_WATERMARKSTATUS;

// Checks the text form of a watermark both ways: building joins the URL, a `#` and the status
// number, and parsing splits them again. A text can parse and still leave the outputs alone, as
// status 2 does, so each case states both results.
TEST(Watermark, IsBuiltOnlyFromAValidUrl) {
    EXPECT_EQ((UDI_WATERMARKENTITY{u"mark:a/b", Unknown}.BuildContentDefinition()), u"mark:a/b#-1");
    EXPECT_EQ((UDI_WATERMARKENTITY{u"no url", On}.BuildContentDefinition()), u"");
}

TEST(Watermark, ParsingSetsTheResultsOnlyForAKnownStatus) {
    const struct {
        const char16_t* text;
        bool parses;
        bool sets;
    } cases[] = {
        {u"mark:a#1", true, true}, {u"mark:a#2", true, false},  {u"mark:a#-2", true, false}, {u"mark:a#", false, false},
        {u"mark:a", false, false}, {u"no url#1", false, false}, {nullptr, false, false},
    };
    for (const auto& [text, parses, sets] : cases) {
        // Fresh values for each case, so that outputs left untouched can be told from outputs set.
        UDI_WATERMARKENTITY mark{u"before", Off};
        EXPECT_EQ(UDI_WATERMARKENTITY::ParseContentDefinition(text, mark.url, mark.status), parses);
        EXPECT_EQ(mark.url, sets ? u"mark:a" : u"before");
        EXPECT_EQ(mark.status, sets ? On : Off);
    }
}
