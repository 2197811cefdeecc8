// vekgfx-play: plays a drawing into a port and saves what comes out.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "formats.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/fill/user_functions.h"
#include "vekplatform/host/scope_exit.h"

namespace play {
namespace {

// Parses the command line into Options, finds the first format that accepts the input, and plays
// that into the writer chosen by the output's ending. The tables of formats drive the parsing, the
// search and the usage text alike. The writer works on a draft file, which is renamed over the
// output only after it has returned without throwing. Bad arguments end with the usage text and
// code 2, failures in the run with a message and code 1.
constexpr int kExitFailed = 1;
constexpr int kExitBadArguments = 2;
constexpr int32_t kMaxSize = 16384;

void PrintUsage() {
    std::string ports;
    for (const PixelPort& port : PixelPorts())
        ports.append(ports.empty() ? "" : "|").append(port.name);

    std::string text =
        "usage: vekgfx-play [--port " + ports + "] [--size PIXELS] [--page N] [--form 16|32|64] INPUT OUTPUT\n";
    text += "INPUT is\n";
    for (const InputFormat& format : InputFormats())
        text.append("  ").append(format.description).append("\n");
    text += "OUTPUT ends in\n";
    for (const OutputFormat& format : OutputFormats())
        text.append("  ").append(format.ending).append("  ").append(format.description).append("\n");
    std::fputs(text.c_str(), stderr);
}

// The number must fill the whole text: "12x" stops at the x and is refused, as are an empty text
// and a number too large for 32 bits. A number out of range is stored before it is refused, so
// value counts only when the result is true.
bool ParseCount(std::string_view text, int32_t most, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= most;
}

bool ParseOption(std::string_view name, std::string_view value, Options& options) {
    if (name == "--port")
        return FindPixelPort(options.port = value) != nullptr;
    if (name == "--size")
        return ParseCount(value, kMaxSize, options.size);
    if (name == "--page")
        return ParseCount(value, INT32_MAX, options.page);
    // The text is compared before it is parsed, so "032" is refused although it would parse as 32.
    if (name == "--form")
        return (value == "16" || value == "32" || value == "64") && ParseCount(value, INT32_MAX, options.form);
    return false;
}

std::optional<Options> ParseArguments(const std::vector<std::string_view>& arguments) {
    Options options;
    std::vector<std::string_view> files;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Stepping i takes the option's value along, whatever it looks like. An option at the very
        // end has no value and fails before arguments[i] is read.
        if (!argument.starts_with("--"))
            files.push_back(argument);
        else if (++i == arguments.size() || !ParseOption(argument, arguments[i], options))
            return std::nullopt;
    }
    if (files.size() != 2 || !FindOutputFormat(files[1]))
        return std::nullopt;
    options.input = files[0];
    options.output = files[1];
    return options;
}

// Reads errno, so it must be called before anything else can change it.
Failure SystemFailure(const std::string& what) {
    return Failure(what + ": " + std::strerror(errno));
}

std::unique_ptr<Input> OpenInput(const Options& options) {
    // The first format that returns an input wins. One that throws ends the search, since it has
    // recognised the file as its own.
    for (const InputFormat& format : InputFormats()) {
        if (std::unique_ptr<Input> input = format.open(options))
            return input;
    }
    // An opener may also return null because the file cannot be read, so that cause is reported
    // first.
    if (access(options.input.c_str(), R_OK) != 0)
        throw SystemFailure("cannot read " + options.input);
    throw Failure(options.input + " is of no format that can be played");
}

/// A new, empty file beside `output`, with the rights that any new file would get.
std::string CreateDraft(const std::string& output) {
    std::string path = output + ".XXXXXX";
    // mkstemp replaces the six X in place, so path holds the real name afterwards.
    const int file = mkstemp(path.data());
    if (file < 0)
        throw SystemFailure("cannot write " + output);
    // The mask can be read only by setting it, so it is put back at once. mkstemp gives rights to
    // the owner alone; with a mask of 022 the draft gets 0666 without 022, which is 0644.
    const mode_t withheld = umask(0);
    umask(withheld);
    fchmod(file, DEFFILEMODE & ~withheld);
    close(file);
    return path;
}

/// The output is replaced only by a whole file.
void Run(const Options& options) {
    if (!UDIInitialize(/*wantFonts=*/1))
        throw Failure("cannot start the engine");
    // Locals are destroyed in reverse order: the input goes first, then the procedures, and the
    // engine last.
    const vek::ScopeExit shutDown(UDIShutdown);
    UFNStartupPSUserFnMan();
    const vek::ScopeExit forgetProcedures(UFNShutdownPSUserFnMan);

    const std::unique_ptr<Input> input = OpenInput(options);
    const std::string draft = CreateDraft(options.output);
    vek::ScopeExit discard([&] { std::remove(draft.c_str()); });
    // Never null here, because ParseArguments has refused any output without a known ending.
    FindOutputFormat(options.output)->write(*input, options, draft);
    if (std::rename(draft.c_str(), options.output.c_str()) != 0)
        throw SystemFailure("cannot write " + options.output);
    // From here the draft's name is gone; on every earlier way out the guard removes the file.
    discard.dismiss();
}

}  // namespace
}  // namespace play

int main(int argc, char** argv) {
    const std::optional<play::Options> options = play::ParseArguments({argv + 1, argv + argc});
    if (!options) {
        play::PrintUsage();
        return play::kExitBadArguments;
    }
    try {
        play::Run(*options);
        return 0;
    } catch (const std::exception& failure) {
        // By now unwinding has removed the draft and shut the engine down.
        std::fprintf(stderr, "vekgfx-play: %s\n", failure.what());
        return play::kExitFailed;
    }
}
