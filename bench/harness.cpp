// The benchmark runner: vekgfx-bench [PREFIX].
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

// Collects the benchmarks in a map, then times and prints those whose names begin with the
// argument. Registrations at namespace scope fill the map before main starts, in no fixed order
// across files, so it is a local static that the first caller creates; main then meets the
// benchmarks sorted by name. A failed Require throws, and RunAndReport turns that into a line on
// stderr.
std::map<std::string, std::function<Times()>>& Benchmarks() {
    static std::map<std::string, std::function<Times()>> benchmarks;
    return benchmarks;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::ranges::sort(values);
    // For five values this is the third; for an even count it is the upper of the middle two. At
    // least one value is needed.
    return values[values.size() / 2];
}

bool RunAndReport(const std::string& name, const std::function<Times()>& run) {
    try {
        const auto [ours, peer] = run();
        std::printf("%s %.6f %.6f %.3f\n", name.c_str(), ours, peer, ours / peer);
        std::fflush(stdout);
        return true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s failed: %s\n", name.c_str(), failure.what());
        return false;
    }
}

}  // namespace

Times Compare(const std::function<void()>& ours, const std::function<void()>& peer, int rounds) {
    ours();
    peer();
    std::vector<double> ourTimes;
    std::vector<double> peerTimes;
    // Taking turns spreads a slow spell of the machine over both sides.
    for (int round = 0; round < rounds; ++round) {
        ourTimes.push_back(SecondsOf(ours));
        peerTimes.push_back(SecondsOf(peer));
    }
    return {Median(ourTimes), Median(peerTimes)};
}

void Require(bool condition, std::string_view complaint) {
    if (!condition)
        throw std::runtime_error(std::string(complaint));
}

Registration::Registration(std::string_view name, std::function<Times()> run) {
    // A name that is already taken keeps its first benchmark; emplace drops the second.
    Benchmarks().emplace(name, std::move(run));
}

}  // namespace bench

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "";
    bool matched = false;
    bool succeeded = true;
    for (const auto& [name, run] : bench::Benchmarks()) {
        if (!name.starts_with(prefix))
            continue;
        matched = true;
        succeeded &= bench::RunAndReport(name, run);
    }
    if (!matched)
        std::fprintf(stderr, "No benchmark's name starts with '%s'.\n", prefix.c_str());
    return matched && succeeded ? 0 : 1;
}
