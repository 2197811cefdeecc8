// Running another program as a filter. Its input is a file in memory, so that only its output needs watching.
#include "postscript/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "vekplatform/host/scope_exit.h"

namespace vek::postscript {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor, with any negative value meaning none. Close swaps in -1 before closing, so
// that the destructor does not close the same number a second time, when it may belong to another
// file.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }

    int get() const { return m_descriptor; }
    void Close() {
        if (m_descriptor >= 0)
            close(std::exchange(m_descriptor, -1));
    }

private:
    int m_descriptor;
};

// A write may take only part of the bytes, or be interrupted, so the loop goes on with what is
// left. The rewind is needed because the child's copy of the descriptor shares this file position
// and would otherwise start at the end.
bool Store(const Descriptor& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return false;
        bytes.remove_prefix(written < 0 ? 0 : static_cast<size_t>(written));
    }
    return lseek(file.get(), 0, SEEK_SET) == 0;
}

// The texts are not copied, so they must outlive the spawn call that reads the list.
std::vector<char*> NullTerminated(std::span<const char* const> texts) {
    std::vector<char*> list;
    for (const char* text : texts)
        list.push_back(const_cast<char*>(text));
    list.push_back(nullptr);
    return list;
}

std::optional<pid_t> Spawn(std::span<const char* const> arguments, std::span<const char* const> environment,
                           const Descriptor& input, const Descriptor& output) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return std::nullopt;
    const ScopeExit destroy([&] { posix_spawn_file_actions_destroy(&actions); });
    pid_t child = 0;
    // The child carries out these actions in the order they are added. Closing everything above
    // standard error must come last, after input and output have been copied down to 0 and 1.
    const bool started = posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO) == 0 &&
                         posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO) == 0 &&
                         posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                         posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
                         posix_spawnp(&child, arguments.front(), &actions, nullptr, NullTerminated(arguments).data(),
                                      NullTerminated(environment).data()) == 0;
    return started ? std::optional(child) : std::nullopt;
}

// Hands the output on as it comes; false when it passes the limits, fails, or is refused.
bool ReadToEnd(const Descriptor& source, size_t maxBytes, Clock::time_point deadline, const OutputSink& consume) {
    std::array<char, 1 << 16> chunk;
    for (size_t total = 0; total <= maxBytes;) {
        // Rounded up, so that the last fraction of a millisecond still polls instead of counting
        // as a timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watch{source.get(), POLLIN, 0};
        const int ready = left > 0 ? poll(&watch, 1, static_cast<int>(left)) : 0;
        if (ready == 0)
            break;
        const ssize_t count = ready > 0 ? read(source.get(), chunk.data(), chunk.size()) : -1;
        // Zero bytes mean that every writer has closed the pipe, which is the one good way out of
        // this loop.
        if (count == 0)
            return true;
        if (count > 0) {
            total += static_cast<size_t>(count);
            if (total > maxBytes || !consume(std::string_view(chunk.data(), static_cast<size_t>(count))))
                break;
        } else if (errno != EINTR) {
            break;
        }
    }
    return false;
}

enum class Ending { Succeeded, Failed, StillRunning };

// A child may close its output and go on, so even this wait has its deadline.
Ending AwaitEnd(pid_t child, Clock::time_point deadline) {
    constexpr useconds_t kPause = 500;
    // The child is looked at once even if reading has used up the whole deadline.
    do {
        int status = 0;
        if (const pid_t ended = waitpid(child, &status, WNOHANG); ended != 0)
            return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ending::Succeeded : Ending::Failed;
        usleep(kPause);
    } while (Clock::now() < deadline);
    return Ending::StillRunning;
}

// The wait after the kill collects the child, which would otherwise stay behind as a zombie.
void Stop(pid_t child) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool RunFilter(std::span<const char* const> arguments, std::span<const char* const> environment, std::string_view input,
               const Limits& limits, const OutputSink& consume) {
    const Descriptor inputFile(memfd_create("input", MFD_CLOEXEC));
    std::array<int, 2> ends{};
    if (!Store(inputFile, input) || pipe2(ends.data(), O_CLOEXEC) != 0)
        return false;
    const Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);

    const std::optional<pid_t> child = Spawn(arguments, environment, inputFile, writing);
    if (!child)
        return false;
    ScopeExit stop([&] { Stop(*child); });
    // The parent's copy of the writing end must go before reading starts; while it is open, the
    // pipe never reports its end.
    writing.Close();

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.milliseconds);
    const bool read = ReadToEnd(reading, limits.outputBytes, deadline, consume);
    // Output that was refused or late counts as still running, so the guard kills and collects the
    // child. Once AwaitEnd has seen the end, the guard must be dismissed, as the process number
    // may by then belong to another program.
    const Ending ending = read ? AwaitEnd(*child, deadline) : Ending::StillRunning;
    if (ending != Ending::StillRunning)
        stop.dismiss();
    return ending == Ending::Succeeded;
}

}  // namespace vek::postscript
