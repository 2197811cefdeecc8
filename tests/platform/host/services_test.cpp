// Identifiers, delegates, settings, application events and libraries.
#include <gmock/gmock.h>

#include "support/platform/host.h"
#include "support/platform/paths.h"
#include "vekplatform/host/application.h"
#include "vekplatform/host/delegate.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/host/guid.h"
#include "vekplatform/host/interprocess.h"
#include "vekplatform/host/library.h"
#include "vekplatform/io/image_decoders.h"
#include "vekplatform/math/units.h"
#include "vekplatform/text/encoding.h"

// An empty body is enough: the test hands the application only addresses, and the elements of an
// array have different ones.
class IPexorCmn_Doc {};

namespace {

using namespace TamUtils;
using testing::ElementsAre;

TEST(Guid, TextFillsLittleEndianFieldsAndThenBytes) {
    // Braces and mixed case are accepted. The first three fields are stored low byte first, so
    // 03020100 becomes 0, 1, 2, 3, while the last eight bytes keep the order of the text.
    const Guid guid(u"{03020100-0504-0706-0809-0A0b0C0d0E0f}");
    EXPECT_THAT(guid.ToBytes(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    EXPECT_EQ(Guid::FromBytes(guid.ToBytes()), guid);
    EXPECT_EQ(guid.ToString(), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    // The order is that of the bytes and not of the numbers: 0x100 is stored as 00 01 00 00 and
    // comes before 0x001, stored as 01 00 00 00.
    EXPECT_LT(Guid(0x100, 0, 0, {}), Guid(0x001, 0, 0, {}));
    EXPECT_NE(Guid::Generate(), Guid::Generate());
}

TEST(Guid, MalformedTextThrows) {
    // In turn: nothing at all, a letter that is no hexadecimal digit, one digit too few, one too
    // many, and a wrong separator. They all end in the same message.
    for (const std::string_view text :
         {"", "0302010g-0504-0706-0809-0a0b0c0d0e0f", "03020100-0504-0706-0809-0a0b0c0d0e0",
          "03020100-0504-0706-0809-0a0b0c0d0e0f0", "03020100+0504-0706-0809-0a0b0c0d0e0f"}) {
        EXPECT_THAT([&] { Guid{text}; },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq("Invalid hexadecimal digit used")));
    }
}

TEST(Delegate, CopyCallsTheTargetAndNotTheDelegateItCameFrom) {
    struct Adder {
        void AddTo(int& value) const { value += amount; }
        int amount;
    };
    const Adder adder{3};
    const auto twice = [](int& value) { value *= 2; };

    auto delegate = Delegate<void(int&)>::Bind<&Adder::AddTo>(adder);
    const Delegate<void(int&)> copy = delegate;
    delegate = twice;
    int value = 1;
    // The copy still adds 3 and the reassigned delegate doubles: (1 + 3) * 2 = 8. A copy that went
    // through the delegate would double twice and give 4.
    copy(value);
    delegate(value);
    EXPECT_EQ(value, 8);
}

TEST(HostSettings, FoldersEndInASeparatorAndFollowTheDataFolder) {
    // The relative path is appended without a separator, so the file is found only if the folder
    // already ends in one.
    EXPECT_THAT(support::ReadFile(DataEncoding::Utf8Encode(INIGetProgramsDir()) + "../CMakeCache.txt"),
                testing::HasSubstr("VekGfx"));
    EXPECT_THAT(DataEncoding::Utf8Encode(INIGetDataDir()), testing::EndsWith("/share/vekgfx/"));

    // One folder is given with its final separator and one without: the first must not get a
    // second, the other must get its own.
    const support::ScopedHostSettings settings({.programsFolder = u"/p/", .dataFolder = u"/d"});
    EXPECT_EQ(INIGetProgramsDir(), u"/p/");
    EXPECT_EQ(INIGetLangRelCustomDir(), u"/d/");
    EXPECT_EQ(GetUserProfileCustomDir(), u"/d/custom/");
}

TEST(HostSettings, QueriesFollowTheSettings) {
    // The metric query is negated so that the defaults make each answer false and the settings
    // below turn each one to true. An answer that ignored its setting would fail one of the two
    // checks.
    const auto answers = [] {
        return std::vector<bool>{PexIsRTLWindow(), !UNITIsMetric(), WBoxID::IsInitialized(),
                                 FeatureManagement::FeatureSet().IsEnabled("A"), TamUtl::GetKeyContext().IsKeyDown(18)};
    };
    EXPECT_THAT(answers(), testing::Each(false));
    const support::ScopedHostSettings settings({.rightToLeftWindow = true,
                                                .metricUnits = false,
                                                .identityInitialized = true,
                                                .enabledFeatures = {"A"},
                                                .heldKeys = {TamUtl::kAltKey}});
    EXPECT_THAT(answers(), testing::Each(true));
}

TEST(Interprocess, SurvivesAnUnpairedShutdownAndCanBeUnavailable) {
    // No initialize came before this shutdown. It must leave no debt behind, or the next
    // CPSInitialize would not get the service running.
    CPSShutdown();
    EXPECT_TRUE(CPSInitialize());
    EXPECT_TRUE(CPSIsRunning());
    CPSShutdown();
    const support::ScopedHostSettings settings({.interprocessAvailable = false});
    EXPECT_FALSE(CPSInitialize());
    EXPECT_FALSE(CPSIsRunning());
}

TEST(Application, SubscribersSeeTheClosingDocumentStillOpen) {
    using namespace TamComponent;
    AppInterface& application = *GetAppInterface();
    std::vector<size_t> openCounts;
    // The handler counts the open documents at the moment of the event, which shows whether the
    // closing one is still among them.
    Subscription subscription =
        SubscribeToAppEvent(kCloseDocumentEvent, [&] { openCounts.push_back(application.GetOpenDocuments().size()); });
    const IPexorCmn_Doc documents[3];
    for (const IPexorCmn_Doc& document : documents)
        application.OpenDocument(&document);

    RaiseAppEvent("Other");
    // The first close sees 3 documents. The second names a document that is no longer open and
    // raises nothing, and the third sees 2.
    for (const size_t index : {0, 0, 1})
        application.CloseDocument(&documents[index]);
    // Without the subscription the last close goes unrecorded; otherwise a 1 would follow the 3
    // and the 2.
    subscription.reset();
    application.CloseDocument(&documents[2]);
    EXPECT_THAT(openCounts, ElementsAre(3, 2));
}

TEST(Library, OpensBuiltInAndSystemLibraries) {
    // The folder does not have to exist, since the library is built in. Its function has the very
    // address that this program links to.
    TamLibrary library(u"/nowhere/VekCpr.dll");
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetFunction<decltype(&CPRGetInfoJPEG)>("CPRGetInfoJPEG"), &CPRGetInfoJPEG);
    // A built-in library answers only for its own functions and does not fall back to the
    // system's, where cos could be found.
    EXPECT_EQ(library.GetProcAddress("cos"), nullptr);

    ASSERT_TRUE(library.Load(u"libm.so.6"));
    EXPECT_EQ(library.GetFunction<double (*)(double)>("cos")(0.0), 1.0);

    EXPECT_FALSE(library.Load(u"no-such-library"));
    EXPECT_FALSE(library.Load(u""));
    // After a failed Load the object finds nothing, not even a function of the library it held
    // first.
    EXPECT_EQ(library.GetProcAddress("CPRGetInfoJPEG"), nullptr);
}

}  // namespace
