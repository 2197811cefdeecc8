// The stretches of the knife that run inside the shape are its chords. With the shape's rings turned so that the area
// lies on their left, a face is traced by following a ring to the next end of a chord, crossing over, and so on.
// A face lies left of the knife when it runs along its chords in the knife's direction.
#include "vekplatform/curve/slice.h"

#include <numeric>

#include "curve/edge.h"

namespace VekCrv {
namespace {

/// The knife is lengthened by this at both ends, as rounding can leave an end just short of the boundary.
constexpr double kKnifeOvershoot = 3;
/// The knife is moved by this, which takes it off every node and side of the shape without showing in the result.
constexpr Vector2d kKnifeNudge{0.0137, 0.0089};

/// A place on a chain.
struct Place {
    size_t edge;
    double t;

    friend auto operator<=>(const Place&, const Place&) = default;
};

struct Crossing {
    Place onKnife;
    size_t ring;
    Place onRing;
};

struct Loop {
    Chain ring;
    double leftness = 0;  ///< Positive for the left side of the knife.
    bool touchesKnife = false;
};

/// Appends the part of `chain` from `from` to `to`, going past the chain's end if `to` does not come later.
void AppendPart(const Chain& chain, Place from, Place to, Chain& out) {
    while (from.edge != to.edge || from.t >= to.t) {
        out.push_back(chain[from.edge].Subsection(from.t, 1));
        from = {(from.edge + 1) % chain.size(), 0};
        if (from == to)
            return;
    }
    out.push_back(chain[from.edge].Subsection(from.t, to.t));
}

Chain PrepareKnife(vek::PathView path) {
    Chain knife = path.empty() ? Chain() : ToChain(*vek::Subpaths(path).begin());
    if (knife.empty())
        return knife;
    const Edge first = knife.front();
    const Edge last = knife.back();
    knife.insert(knife.begin(), Edge::Line(first.start() - first.Direction(0) * kKnifeOvershoot, first.start()));
    knife.push_back(Edge::Line(last.end(), last.end() + last.Direction(1) * kKnifeOvershoot));
    for (Edge& edge : knife) {
        for (Vector2d* point : {&edge.curve.p0, &edge.curve.p1, &edge.curve.p2, &edge.curve.p3})
            *point += kKnifeNudge;
    }
    return knife;
}

class Slicer {
public:
    Slicer(vek::PathView shape, vek::PathView knife) : m_knife(PrepareKnife(knife)) {
        for (const vek::Subpath& subpath : vek::Subpaths(shape)) {
            if (Chain ring = ToRing(subpath); !ring.empty())
                m_rings.push_back(std::move(ring));
        }
        OrientRings(m_rings);
        FindChords(FindCrossings());
    }

    /// The traced faces and the rings that were not cut; nothing when there is no chord.
    std::vector<Loop> Loops() const {
        if (m_chords.empty())
            return {};
        std::vector<Loop> loops = TraceFaces();
        for (size_t ring = 0; ring < m_rings.size(); ++ring) {
            if (std::ranges::count(m_ends, ring, &Crossing::ring) == 0)
                loops.push_back({m_rings[ring], Leftness(m_rings[ring].front().start())});
        }
        return loops;
    }

private:
    std::vector<Crossing> FindCrossings() const {
        std::vector<Crossing> crossings;
        for (size_t k = 0; k < m_knife.size(); ++k) {
            for (size_t ring = 0; ring < m_rings.size(); ++ring) {
                for (size_t e = 0; e < m_rings[ring].size(); ++e) {
                    for (const auto& [t, knifeT] : m_rings[ring][e].Intersections(m_knife[k]))
                        crossings.push_back({{k, knifeT}, ring, {e, t}});
                }
            }
        }
        std::ranges::sort(crossings, {}, &Crossing::onKnife);
        return crossings;
    }

    bool Contains(Vector2d point) const {
        return std::ranges::count_if(m_rings, [&](const Chain& ring) { return RingContains(ring, point); }) % 2 == 1;
    }

    void FindChords(const std::vector<Crossing>& crossings) {
        for (size_t i = 1; i < crossings.size(); ++i) {
            if (crossings[i - 1].onKnife == crossings[i].onKnife)
                continue;
            Chain chord;
            AppendPart(m_knife, crossings[i - 1].onKnife, crossings[i].onKnife, chord);
            if (!Contains(chord[chord.size() / 2].curve.At(0.5)))
                continue;
            m_chords.push_back(std::move(chord));
            m_ends.insert(m_ends.end(), {crossings[i - 1], crossings[i]});
            ++i;  // The knife is outside again until the next crossing.
        }
    }

    /// For each end of a chord, the one that follows it on its ring.
    std::vector<size_t> FollowingEnds() const {
        std::vector<size_t> order(m_ends.size());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::sort(order, {}, [&](size_t end) { return std::pair(m_ends[end].ring, m_ends[end].onRing); });

        std::vector<size_t> following(order.size());
        for (size_t i = 0, firstOfRing = 0; i < order.size(); ++i) {
            const bool lastOfRing = i + 1 == order.size() || m_ends[order[i + 1]].ring != m_ends[order[i]].ring;
            following[order[i]] = order[lastOfRing ? std::exchange(firstOfRing, i + 1) : i + 1];
        }
        return following;
    }

    std::vector<Loop> TraceFaces() const {
        const std::vector<size_t> following = FollowingEnds();
        std::vector<bool> traced(m_ends.size());
        std::vector<Loop> faces;
        for (size_t start = 0; start < m_ends.size(); ++start) {
            Loop face{.touchesKnife = true};
            for (size_t end = start; !traced[end]; end = following[end] ^ 1) {
                traced[end] = true;
                const size_t arrival = following[end];
                AppendPart(m_rings[m_ends[end].ring], m_ends[end].onRing, m_ends[arrival].onRing, face.ring);
                AppendChord(arrival, face);
            }
            if (!face.ring.empty())
                faces.push_back(std::move(face));
        }
        return faces;
    }

    void AppendChord(size_t fromEnd, Loop& face) const {
        Chain chord = m_chords[fromEnd / 2];
        const bool forward = fromEnd % 2 == 0;
        if (!forward)
            ReverseChain(chord);
        for (const Edge& edge : chord) {
            face.leftness += forward ? edge.Length() : -edge.Length();
            face.ring.push_back(edge);
        }
    }

    /// The side of the knife on which `point` lies, seen from its nearest place.
    double Leftness(Vector2d point) const {
        double nearest = std::numeric_limits<double>::max();
        double leftness = 0;
        for (const Edge& edge : m_knife) {
            const double t = edge.curve.FindClosestParameter(point);
            if (const Vector2d away = point - edge.curve.At(t); Length(away) < nearest) {
                nearest = Length(away);
                leftness = Cross(edge.Direction(t), away);
            }
        }
        return leftness;
    }

    Chain m_knife;
    std::vector<Chain> m_rings;
    std::vector<Chain> m_chords;
    std::vector<Crossing> m_ends;  ///< Chord i runs from end 2i to end 2i + 1.
};

/// A hole goes with the smallest face around it, wherever the knife passes.
void GiveHolesToFaces(std::vector<Loop>& loops) {
    for (Loop& hole : loops) {
        if (RingArea(hole.ring) >= 0)
            continue;
        double smallest = std::numeric_limits<double>::max();
        for (const Loop& face : loops) {
            const double area = RingArea(face.ring);
            if (area > 0 && area < smallest && RingContains(face.ring, hole.ring.front().curve.At(0.5))) {
                smallest = area;
                hole.leftness = face.leftness;
            }
        }
    }
}

}  // namespace

bool Slice(vek::PathView shape, vek::PathView knife, Polycurve& left, Polycurve& right) {
    std::vector<Loop> loops = Slicer(shape, knife).Loops();
    GiveHolesToFaces(loops);

    Polycurve leftPart;
    Polycurve rightPart;
    const auto distribute = [&](bool touchingKnife) {
        for (const Loop& loop : loops) {
            if (loop.touchesKnife == touchingKnife)
                AppendRing(loop.leftness > 0 ? leftPart : rightPart, loop.ring);
        }
    };
    distribute(true);
    if (leftPart.empty() || rightPart.empty())
        return false;
    distribute(false);
    left = std::move(leftPart);
    right = std::move(rightPart);
    return true;
}

}  // namespace VekCrv
