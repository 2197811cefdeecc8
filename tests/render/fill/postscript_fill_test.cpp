// User functions, and PostScript fills through the real interpreter.
#include "vekgfx/fill/postscript_fill.h"

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "render/fill/postscript/fill_page.h"
#include "support/platform/host.h"
#include "support/platform/paths.h"
#include "support/platform/picture_match.h"
#include "support/platform/temp_folder.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/fill/user_functions.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/postscript/interpreter.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

namespace {

using namespace support;
using namespace testing;
using TamUtils::DataEncoding::Utf8Encode;

constexpr tagRECT kInchBox{0, 254000, 254000, 0};

std::span<const uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Keys keep their ids for the life of the process, so a test's own procedures come after the shipped ones.
class PostScriptFill : public Test {
protected:
    void Start(const std::string& more = "") {
        folder.Add(u"userproc.ps", BytesOf(ReadFile(SourcePath("data/userproc.ps")) + more));
        ASSERT_EQ(UFNStartupPSUserFnMan(), 1);
    }
    void TearDown() override { UFNShutdownPSUserFnMan(); }

    static TOV_PSFILL WithDefaults(const char16_t* key) {
        TOV_PSFILL fill{.functionId = UFNGetIDFromString(key)};
        uint16_t defaults[kUserFunctionMaxParameters];
        fill.parameterCount = static_cast<int16_t>(UFNGetParms(fill.functionId, defaults, nullptr));
        std::ranges::copy(defaults, fill.parameters.begin());
        return fill;
    }

    static std::string PageOf(const TOV_PSFILL& fill, const tagRECT& box) {
        const vek::ScopedTempFile file = VekGfx::WritePostScriptFillFile(fill, box);
        return ReadFile(Utf8Encode(TMPGetTmpFileName(file.id())));
    }

    bool Runs(const std::string& program, const vek::postscript::Limits& limits = {}) const {
        return vek::postscript::Interpret(folder.Add(u"page.ps", BytesOf(program)), limits).has_value();
    }

    TempFolder folder;
    ScopedHostSettings settings{{.languageCustomFolder = folder.Path()}};
};

TEST_F(PostScriptFill, ListsProceduresAndGivesTheirCode) {
    Start(
        "%@Fill\r\n/Seven%\xC9"
        "clat, 7, a=1, b=40000, c=3, d=4, e e=5, f=6, g=7\r\n{} def\r\n"
        "%@s\n/Minus %A very long name that is cut, -2\n{}");
    EXPECT_EQ(UFNStartupPSUserFnMan(), 0);
    UFNShutdownPSUserFnMan();

    std::vector<std::u16string> listed;
    const auto collect = [](uint16_t, const char16_t* name, void* list) {
        static_cast<std::vector<std::u16string>*>(list)->push_back(name);
        return 1;
    };
    EXPECT_EQ(UFNEnumUserFunctions(kUserFunctionFill, collect, &listed), 1);
    EXPECT_THAT(listed, ElementsAre(u"Bricks", u"Dots", u"\u00C9clat", u"Scales", u"Waves"));

    const uint16_t seven = UFNGetIDFromString(u"F/Seven");
    const uint16_t minus = UFNGetIDFromString(u"S/Minus");
    EXPECT_EQ(UFNGetIDFromPositionInList(kUserFunctionSpot, 0), minus);
    EXPECT_EQ(UFNGetPositionInListFromID(kUserFunctionFill | kUserFunctionSpot, seven), 3);
    uint16_t defaults[kUserFunctionMaxParameters];
    char16_t names[kUserFunctionMaxParameters][kUserFunctionNameSize];
    EXPECT_EQ(UFNGetParms(seven, defaults, names), 5);
    EXPECT_THAT(defaults, ElementsAre(1, 0, 3, 4, 5));
    EXPECT_EQ(std::u16string(names[4]), u"ee");
    EXPECT_EQ(UFNGetParms(minus, defaults, names), 0);
    EXPECT_EQ(UFNGetDisplayName(minus, names[0]), 20);

    const vek::OwnedBlock block(UFNGetPostScriptCode(seven));
    const vek::LockedBlock locked(block.get());
    ASSERT_TRUE(locked);
    const std::string code = reinterpret_cast<const char*>(&locked.bytes()[2]);
    EXPECT_THAT(code, AllOf(StartsWith("/Seven%"), EndsWith("g=7\r\n{} def\r\n%@")));
    EXPECT_EQ(locked.bytes()[0], code.size() - 2);
    EXPECT_EQ(UFNGetPostScriptCode(99), nullptr);
}

TEST_F(PostScriptFill, CodeTooShortForItsMarkHasLengthZero) {
    Start("%@Fill\n\n");
    const vek::OwnedBlock block(UFNGetPostScriptCode(UFNGetIDFromString(u"F")));
    const vek::LockedBlock locked(block.get());
    ASSERT_TRUE(locked);
    EXPECT_THAT(locked.bytes().first(3), ElementsAre(0, 0, 0));
}

TEST_F(PostScriptFill, PageNamesBoxParametersAndProcedure) {
    Start();
    const TOV_PSFILL fill{UFNGetIDFromString(u"F/Bricks"), 900, {150, 3, 25, 100, -7}};
    EXPECT_THAT(PageOf(fill, {-1079500, 1397000, 1079500, -1397000}),
                AllOf(HasSubstr("\r%%BoundingBox: -1 -1 613 793\r"), HasSubstr("\n150 11 25 100 -7 5 /Bricks @P\r")));
    EXPECT_FALSE(VekGfx::WritePostScriptFillProgram(fill, kInchBox, {}));
}

class ShippedProcedure : public PostScriptFill, public WithParamInterface<const char16_t*> {};

TEST_P(ShippedProcedure, LooksAsGhostscriptDrawsIt) {
    constexpr int kSide = 320;
    Start();
    const TOV_PSFILL fill = WithDefaults(GetParam());
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    SkiaPort port(kSide, kSide);
    ASSERT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);

    const std::string page = Utf8Encode(folder.Add(u"page.ps", BytesOf(PageOf(fill, box) + "showpage\r")));
    const std::string output = Utf8Encode(folder.Path(u"page.ppm"));
    const std::string command = vek::Printf(
        "gs -q -dBATCH -sDEVICE=ppmraw -dGraphicsAlphaBits=4 -r%d -g%dx%d -o '%s' -c '-306 -396 translate' -f '%s'",
        254000 / SkiaPort::kPixel, kSide, kSide, output.c_str(), page.c_str());
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string ppm = ReadFile(output);
    const auto pixels = BytesOf(ppm).last(3 * kSide * kSide);
    const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
        const uint8_t* rgb = &pixels[3 * ((kSide - 1 - y) * kSide + x)];
        return Rgba{rgb[0], rgb[1], rgb[2]};
    });
    EXPECT_TRUE(PicturesMatch(port.Pixels().Flattened(), expected, {.levels = 8, .radius = 1, .outliers = 0.005}));
}

INSTANTIATE_TEST_SUITE_P(, ShippedProcedure, Values(u"F/Dots", u"F/Bricks", u"F/Waves", u"F/Scales"));

TEST_F(PostScriptFill, ClipsAreBalancedAlsoWhenThePortRefuses) {
    Start();
    const TOV_PSFILL fill = WithDefaults(u"F/Scales");
    RecordingBackEnd port;
    port.script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 2);
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 0);
    EXPECT_THAT(port.log->Only(UDIMSG_POLYCURVE), SizeIs(3));
    EXPECT_THAT(port.log->Only(UDIMSG_ADDCLIPPINGREGION), SizeIs(1));
    EXPECT_THAT(port.log->Only(UDIMSG_REMOVELASTCLIPPINGREGION), SizeIs(1));
}

TEST_F(PostScriptFill, UnknownProcedureOrMissingInterpreterSendsNothing) {
    Start();
    // The folder of temporary files stays while the manager is up, so what is left in it shows.
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const std::filesystem::path temporaries = [] {
        const vek::ScopedTempFile probe(VekGfx::WritePostScriptFillFile({}, kInchBox));
        return std::filesystem::path(Utf8Encode(TMPGetTmpFileName(probe.id()))).parent_path();
    }();
    ASSERT_TRUE(std::filesystem::is_empty(temporaries));

    RecordingBackEnd port;
    const TOV_PSFILL unknown{.functionId = 99};
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &unknown, &kInchBox), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));

    const vek::ScopeExit restore([path = std::string(std::getenv("PATH"))] { setenv("PATH", path.c_str(), 1); });
    setenv("PATH", Utf8Encode(folder.Path()).c_str(), 1);
    const TOV_PSFILL dots = WithDefaults(u"F/Dots");
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));
    EXPECT_THAT(port.log->messages, IsEmpty());
}

// A page that could not be written whole is not kept, so it is not run.
TEST_F(PostScriptFill, AShortWriteLeavesNoPage) {
    Start();
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const std::filesystem::path temporaries = [] {
        const vek::ScopedTempFile probe(VekGfx::WritePostScriptFillFile({}, kInchBox));
        return std::filesystem::path(Utf8Encode(TMPGetTmpFileName(probe.id()))).parent_path();
    }();

    RecordingBackEnd port;
    const TOV_PSFILL dots = WithDefaults(u"F/Dots");
    // Cut just before the call that paints, the rest of the page would run, and draw nothing.
    const std::string page = PageOf(dots, kInchBox);
    const size_t painting = page.rfind("DoPSFill\r");
    ASSERT_NE(painting, std::string::npos);
    ASSERT_TRUE(Runs(page.substr(0, painting)));
    {
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{painting, limit.rlim_max};
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const vek::ScopeExit restore([&] {
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, previous);
        });
        EXPECT_EQ(VekGfx::WritePostScriptFillFile(dots, kInchBox).id(), 0u);
        EXPECT_TRUE(std::filesystem::is_empty(temporaries));
        EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 0);
    }
    EXPECT_THAT(port.log->messages, IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 1);
}

TEST_F(PostScriptFill, ParametersChangeThePicture) {
    constexpr int kSide = 96;
    Start();
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    const auto draw = [&](int16_t spacing, int16_t size) {
        TOV_PSFILL fill = WithDefaults(u"F/Dots");
        fill.parameters[0] = spacing;
        fill.parameters[1] = size;
        SkiaPort port(kSide, kSide);
        EXPECT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);
        return port.Pixels().Flattened();
    };
    const Picture defaults = draw(120, 70);
    EXPECT_TRUE(PicturesMatch(draw(120, 70), defaults));
    EXPECT_FALSE(PicturesMatch(draw(300, 70), defaults, {.levels = 8, .radius = 1, .outliers = 0.05}));
    EXPECT_FALSE(PicturesMatch(draw(120, 20), defaults, {.levels = 8, .radius = 1, .outliers = 0.05}));
}

// Ports on different threads may fill at the same time; the calls into the interpreter take turns.
TEST_F(PostScriptFill, ThreadsFillAtTheSameTime) {
    constexpr int kSide = 64;
    Start();
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    const std::array<const char16_t*, 4> procedures{u"F/Dots", u"F/Bricks", u"F/Waves", u"F/Scales"};
    const auto draw = [&](const char16_t* key) {
        const TOV_PSFILL fill = WithDefaults(key);
        SkiaPort port(kSide, kSide);
        EXPECT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);
        return port.Pixels().Flattened();
    };
    std::array<Picture, procedures.size()> results;
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < procedures.size(); ++i)
            threads.emplace_back([&, i] { results[i] = draw(procedures[i]); });
    }
    for (size_t i = 0; i < procedures.size(); ++i)
        EXPECT_TRUE(PicturesMatch(results[i], draw(procedures[i]))) << i;
}

TEST_F(PostScriptFill, ProceduresAreConfined) {
    const std::string secret = Utf8Encode(folder.Add(u"secret", BytesOf("text")));
    EXPECT_TRUE(Runs("0 0 9 9 rectfill"));
    EXPECT_FALSE(Runs("(" + secret + ") (r) file"));
    EXPECT_FALSE(Runs("(%pipe%true) (r) file"));
    EXPECT_FALSE(Runs("{} loop", {.milliseconds = 200}));
    EXPECT_FALSE(Runs("{0 0 9 9 rectfill} loop", {.outputBytes = 10000}));
}

TEST_F(PostScriptFill, ClipsFollowTheGraphicsState) {
    const auto page = vek::postscript::Interpret(folder.Add(u"page.ps", BytesOf(R"(
        /square {0 0 72 72 rectfill} def
        0 0 50 50 rectclip square
        save gsave 10 10 50 50 rectclip square restore square
        initclip 0 1 0 0 setcmykcolor [2] 0 setdash 0 0 moveto 7 0 lineto stroke)")));
    ASSERT_TRUE(page);
    ASSERT_THAT(page->marks, SizeIs(4));
    using vek::postscript::Mark;
    EXPECT_THAT(page->marks, ElementsAre(Field(&Mark::clip, 0), Field(&Mark::clip, 1), Field(&Mark::clip, 0),
                                         Field(&Mark::clip, vek::postscript::kUnclipped)));
    EXPECT_EQ(page->clips[1].outer, 0);
    EXPECT_EQ(VekCrv::GetTightBBox(page->marks[0].path), kInchBox);
    EXPECT_EQ(page->marks[3].color, CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
    EXPECT_THAT(page->marks[3].path.GetSubPaths(), SizeIs(2));
}

}  // namespace
