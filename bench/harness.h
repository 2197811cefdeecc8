// Benchmarks measure ratios, not times: our code and a peer do the same work in turns within one run.
//
//     const bench::Registration kFill("raster/fill", [] {
//         ...prepare both sides...
//         const bench::Times times = bench::Compare([&] { ...ours... }, [&] { ...the peer... });
//         bench::Require(...both drew the picture..., "the pictures differ");
//         return times;
//     });
//
// A benchmark named ".../growth" compares a large size of our own work with a small one in the same way.
#pragma once

#include <functional>
#include <string_view>

namespace bench {

/// Median seconds of one run of each side.
struct Times {
    double ours;
    double peer;
};

/// Runs both sides once to warm up, then `rounds` times in turns.
Times Compare(const std::function<void()>& ours, const std::function<void()>& peer, int rounds = 5);

/// Fails the benchmark with `complaint` unless `condition` holds. Use it to make sure that both sides did the work.
void Require(bool condition, std::string_view complaint);

/// Makes a benchmark known to the runner; define one at namespace scope.
struct Registration {
    Registration(std::string_view name, std::function<Times()> run);
};

}  // namespace bench
