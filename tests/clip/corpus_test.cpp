// The third-party polygon cases, scaled up to document units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "support/path_oracle.h"
#include "support/platform/paths.h"
#include "vekgfx/clip.h"

namespace {

using namespace ClipperLib;
using namespace support;
using VekCrv::Polycurve;

// Runs polygon clipping cases from text files through WeldPaths and through Clipper, and compares
// the two outcomes. CorpusCase turns one file's text into a map of settings and a map of paths.
// The test picks the operation and the fill rule from the settings, then checks open subjects by
// the length that is kept and closed subjects by area. Open and closed subjects are welded
// separately against the same second object.
constexpr int kScale = 254;

/// A file has lines of "KEY: value", and headings that are followed by one polygon a line.
struct CorpusCase {
    explicit CorpusCase(std::string text) {
        std::ranges::replace(text, ',', ' ');
        std::istringstream lines(text);
        std::string heading;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<tagPOINT> corners;
            // Digits, minus signs and spaces sort below 'A', so only headings get in here. The
            // colon stays in the key, as in "FILLRULE:". A heading without a value leaves an empty
            // string and a failed stream, so the loop below reads no points from it.
            if (!line.empty() && line[0] >= 'A') {
                words >> heading;
                words >> values[heading];
            }
            // Commas are spaces by now, so "10,20 30,40" gives (2540, 5080) and (7620, 10160).
            for (int x = 0, y = 0; words >> x >> y;)
                corners.push_back({x * kScale, y * kScale});
            if (!corners.empty())
                paths[heading].PushBack(heading == "SUBJECTS_OPEN" ? PolylinePath(corners) : PolygonPath(corners));
        }
    }

    std::map<std::string, std::string> values;
    std::map<std::string, Polycurve> paths;
};

double LengthOfLines(const Polycurve& lines, const Polycurve& clip, ClipType op) {
    Clipper clipper;
    clipper.AddPaths(ToPolygons(lines), ptSubject, false);
    clipper.AddPaths(ToPolygons(clip), ptClip, true);
    // Clipper returns open paths only through a PolyTree; its Execute into Paths throws once open
    // subjects were added.
    PolyTree tree;
    clipper.Execute(op, tree);
    Paths kept;
    OpenPathsFromPolyTree(tree, kept);
    double length = 0;
    for (const Path& line : kept) {
        for (size_t i = 1; i < line.size(); ++i)
            length += std::hypot(line[i].X - line[i - 1].X, line[i].Y - line[i - 1].Y);
    }
    return length;
}

TEST(PolygonCorpus, AgreesWithClipper) {
    const std::vector<std::string> files = CorpusFiles("polygons", ".txt");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    const std::map<std::string, std::pair<uint32_t, ClipType>> operations{
        {"UNION", {kClipUnion, ctUnion}},
        {"INTERSECTION", {kClipIntersection, ctIntersection}},
        {"DIFFERENCE", {kClipDifference, ctDifference}}};

    int compared = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CorpusCase c(ReadFile(file));
        const bool nonZero = c.values["FILLRULE:"] == "NONZERO";
        if (!nonZero && c.values["FILLRULE:"] != "EVENODD")
            continue;
        ++compared;
        // An operation outside the table throws here, so such a file fails the test instead of
        // being passed over.
        const auto [op, oracleOp] = operations.at(c.values["CLIPTYPE:"]);
        // Nonzero operands are united by themselves first, while even-odd ones go in as they are.
        const auto area = [&](const Polycurve& path) { return nonZero ? WeldPaths({path}, kClipUnion).path : path; };
        const Polycurve& subject = c.paths["SUBJECTS"];
        const Polycurve& clip = c.paths["CLIPS"];
        // A lone start node keeps an empty second object from being no object at all.
        const Polycurve second = JoinedPaths({area(clip), Polycurve(PolygonPath({{0, 0}}).view().slice(0, 1))});

        // Looking up a missing heading adds an empty path. That leaves the references to subject
        // and clip valid, because a map never moves its entries.
        if (const Polycurve& lines = c.paths["SUBJECTS_OPEN"]; !lines.empty()) {
            Polycurve result = WeldPaths({lines, second}, op).path;
            const double length = LengthOfLines(lines, clip, oracleOp);
            EXPECT_NEAR(result.ExtractOpenSubpaths().GetLength(), length, length * 0.001);
        }
        const Paths expected =
            OracleOp(ToPolygons(subject), ToPolygons(clip), oracleOp, nonZero ? pftNonZero : pftEvenOdd);
        const Polycurve result = WeldPaths({area(subject), second}, op).path;
        EXPECT_TRUE(HasOnlyClosedRings(result));
        EXPECT_LE(AreaBetween(ToPolygons(result), expected), OracleArea(expected) * 0.01);
    }
    // Files with another fill rule were skipped before the count, so this tells how many really
    // reached the comparison.
    RecordProperty("compared", compared);
}

}  // namespace
