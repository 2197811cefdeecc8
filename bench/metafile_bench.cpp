// The metafile players: the enhanced corpus played to pictures against a converter to SVG and a renderer of that, the
// classic corpus against a converter straight to pictures, both as whole processes, and the growth of a long
// metafile whose pens and brushes change with every polygon.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "import/metafile/emf_builder.h"
#include "support/platform/paths.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"

extern char** environ;

namespace {

using support::EmfBuilder;
using support::SkiaPort;

constexpr int kPictureSide = 400;

/// Runs a program found on the path with these arguments, as they are, and answers whether it succeeded.
bool Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// A metafile of `count` small polygons, each with a pen and a brush of its own that replace the last ones.
std::vector<uint8_t> Churn(int count) {
    EmfBuilder emf({0, 0, 999, 999}, {0, 0, 26400, 26400}, 8);
    for (int i = 0; i < count; ++i) {
        const int32_t x = (i * 37) % 990;
        const int32_t y = (i * 91) % 990;
        const int32_t pen = 1 + i % 2;
        const int32_t brush = 3 + i % 2;
        emf.Record(38, {pen, 0, 1 + i % 3, 0, static_cast<int32_t>((i * 2654435761u) & 0xFFFFFF)});
        emf.Record(39, {brush, 0, static_cast<int32_t>((i * 40503u) & 0xFFFFFF), 0});
        emf.Record(37, {pen});
        emf.Record(37, {brush});
        emf.Record(40, {1 + (i + 1) % 2});
        emf.Record(40, {3 + (i + 1) % 2});
        emf.Record(3, {0, 0, 0, 0, 3, x, y, x + 8, y, x + 4, y + 8});
    }
    return emf.Finish();
}

uint32_t PlayInto(SkiaPort& port, HENHMETAFILE metafile) {
    const tagRECT destination = SkiaPort::Rect(0, 0, kPictureSide, kPictureSide);
    return EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0);
}

/// The files of the corpus folder played to pictures of the same size by `vekgfx-play`, the player beside this
/// program as a host would run it, and by `peer`, which is given each file and the picture's side.
bench::Times RaceOverCorpus(std::string_view folder, std::string_view ending,
                            const std::function<void(const std::string&, const std::string&)>& peer) {
    const std::vector<std::string> files = support::CorpusFiles(folder, ending);
    bench::Require(!files.empty(), "no corpus");
    const std::string self = support::OutputPath("metafile-play.png");
    const std::string side = std::to_string(kPictureSide);
    const std::string player = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vekgfx-play").string();
    const auto ours = [&] {
        for (const std::string& file : files)
            Run({player, "--size", side, file, self});
    };
    const auto theirs = [&] {
        for (const std::string& file : files)
            peer(file, side);
    };
    bench::Require(Run({player, "--size", side, files.front(), self}), "vekgfx-play is not beside the benchmarks");
    return bench::Compare(ours, theirs, 3);
}

const bench::Registration kCorpus("metafile/emf", [] {
    const std::string svg = support::OutputPath("metafile-peer.svg");
    const std::string png = support::OutputPath("metafile-peer.png");
    return RaceOverCorpus("emf", ".emf", [&](const std::string& file, const std::string& side) {
        if (Run({"emf2svg-conv", "-i", file, "-o", svg}))
            Run({"rsvg-convert", "-w", side, svg, "-o", png});
    });
});

const bench::Registration kClassicCorpus("metafile/wmf", [] {
    const std::string png = support::OutputPath("metafile-peer.png");
    return RaceOverCorpus("wmf", ".wmf", [&](const std::string& file, const std::string& side) {
        Run({"wmf2gd", "--maxwidth=" + side, "--maxheight=" + side, "--maxpect", "-t", "png", "-o", png, file});
    });
});

const bench::Registration kGrowth("metafile/growth", [] {
    const std::vector<uint8_t> large = Churn(100000);
    const std::vector<uint8_t> small = Churn(10000);
    const auto play = [](const std::vector<uint8_t>& bytes) {
        HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
        SkiaPort port(kPictureSide, kPictureSide);
        bench::Require(metafile && PlayInto(port, metafile) == 0, "the metafile did not play");
        DeleteEnhMetaFile(metafile);
    };
    return bench::Compare([&] { play(large); }, [&] { play(small); });
});

}  // namespace
