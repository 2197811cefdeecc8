// Preference objects, their store and its texts.
#include "vekplatform/host/preference.h"

#include <gtest/gtest.h>

#include "support/platform/host.h"

namespace {

using Number = CAppPrefObject<unsigned int>;
using support::ScopedPreference;

class Preference : public testing::Test {
protected:
    // The name that an object made from u"Test" and u"Key" has in the store. It must stand before
    // unset, because members are initialized in the order they are declared and unset is built
    // from it.
    const std::u16string name = u"Test/Key";
    const ScopedPreference unset{name, std::nullopt};
    CAppPrefManager& manager = CAppPrefManager::GetInstance();
    // Store and manager belong to the one instance that all tests of the process share, so a test
    // has to put back whatever else it changes there.
    TamPref::Store& store = manager.GetStore();
};

TEST_F(Preference, NumberTextConvertsOrGivesTheDefault) {
    const Number number(u"Test", u"Key", 300);
    // A minus sign wraps as 32-bit arithmetic does: -1294967296 + 4294967296 = 3000000000. A
    // number that needs more than 32 bits, a leading blank or a trailing letter gives the default
    // of 300 instead of a partial result.
    const std::pair<const char16_t*, unsigned> cases[] = {
        {u"72", 72},
        {u"+72", 72},
        {u"-1", 4294967295},
        {u"4294967295", 4294967295},
        {u"-1294967296", 3000000000},
        {u"", 300},
        {u"+", 300},
        {u"72a", 300},
        {u" 72", 300},
        {u"4294967296", 300},
    };
    for (const auto& [text, value] : cases) {
        store.SetText(name, text);
        EXPECT_EQ(number.GetValue(), value);
    }
}

TEST_F(Preference, BadTextGivesTheInstallationsDefaultWhenThereIsOne) {
    const CAppPrefObject<bool> flag(u"Test", u"Key", false);
    store.SetText(name, u"true");
    EXPECT_FALSE(flag.GetValue());
    // The installation's default outranks the one given to the constructor, so the same bad text
    // now reads as true instead of false.
    store.SetDefaultText(name, u"1");
    store.SetText(name, u"true");
    EXPECT_TRUE(flag.GetValue());
    store.SetDefaultText(name, std::nullopt);
}

TEST_F(Preference, ObjectsOfOneNameShareAValueThatTheLastWritesBack) {
    {
        // The inner block ends the life of this object, and only that writes the text. The
        // temporary on the next line dies earlier, but first still holds the value, so the store
        // has no text yet.
        Number first(u"Test", u"Key", 300);
        first.SetValue(3000000000);
        EXPECT_EQ(Number(u"Test", u"Key", 1).GetValue(), 3000000000);
        EXPECT_EQ(store.GetText(name), std::nullopt);
    }
    // The text is the signed form of the same 32 bits: 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(store.GetText(name), u"-1294967296");
    // Text alone is not enough for Read: no object of the name is alive here, and it throws
    // although GetText has just found the text.
    EXPECT_THROW(store.Read(name), TamPref::PrefNotFound);
    EXPECT_EQ(Number(u"Test", u"Key", 300).GetValue(), 3000000000);
}

TEST_F(Preference, DetachedObjectGivesItsDefaultAndIgnoresChanges) {
    Number number(u"Test", u"Key", 300);
    number.SetValue(72);
    manager.DetachAll(true);
    // The 5 is dropped for good: after AttachAll the object has the 72 from before the detachment.
    number.SetValue(5);
    EXPECT_EQ(number.GetValue(), 300u);
    EXPECT_EQ(number.GetValueOr(9), 9u);
    manager.AttachAll();
    EXPECT_EQ(number.GetValue(), 72u);
}

TEST_F(Preference, OnlyARealChangeIsAnnounced) {
    int changes = 0;
    manager.SetChangeListener([&](const IAppPrefObject& object) { changes += object.GetName() == name; });
    Number number(u"Test", u"Key", 300);
    // Setting 300 repeats the default and the second 72 repeats the first, so one announcement is
    // left.
    for (const unsigned value : {300, 72, 72})
        number.SetValue(value);
    // The listener refers to the local counter and has to be gone before the test returns.
    manager.SetChangeListener({});
    EXPECT_EQ(changes, 1);
}

TEST_F(Preference, RefusedValueReadsAsTheDefault) {
    struct Even : TamPref::BaseValidator<unsigned int> {
        bool Accepts(unsigned value, unsigned) const override { return value % 2 == 0; }
    };
    // 7 is well-formed text, so it is the validator that turns it into the default here.
    store.SetText(name, u"7");
    Number number(u"Test", u"Key", 300, std::make_shared<Even>());
    EXPECT_EQ(number.GetValue(), 300u);
    number.SetValue(8);
    EXPECT_EQ(number.GetValue(), 8u);
}

TEST_F(Preference, CallbacksOfTheNamedTypesReadAndChangeTheObject) {
    Number number(u"Test", u"Key", 300);
    IAppPrefObject& object = number;
    const TamUtils::Any getter = object.GetGetterCallback();
    const TamUtils::Any fallbackGetter = object.GetFallbackGetterCallback();
    const TamUtils::Any setter = object.GetSetterCallback();
    // The any_casts below need exactly these types and throw on others.
    ASSERT_EQ(getter.type(), object.GetGetterType());
    ASSERT_EQ(setter.type(), object.GetSetterType());
    const auto get = std::any_cast<Number::Getter>(getter);
    const auto getOr = std::any_cast<Number::FallbackGetter>(fallbackGetter);
    const auto set = std::any_cast<Number::Setter>(setter);

    set(72);
    EXPECT_EQ(number.GetValue(), 72u);
    EXPECT_EQ(get(), 72u);
    EXPECT_EQ(getOr(9), 72u);
    // The callbacks follow the object's state at the time of the call: detached, one gives the
    // default of 300 and the other the caller's 9.
    manager.DetachAll(false);
    EXPECT_EQ(get(), 300u);
    EXPECT_EQ(getOr(9), 9u);
    manager.AttachAll();
}

}  // namespace
