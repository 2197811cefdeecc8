// Dragging nodes, control points and segments, and the continuity of the nodes that this must keep.
#include "curve/edge.h"
#include "curve/editor/joint.h"
#include "vekplatform/curve/node_editor.h"

using namespace vek;
using namespace VekCrv;

namespace {

/// A segment held closer to an end than this, in parameter, would fling its control points far away.
constexpr double kNearestGrip = 0.02;

/// The geometry of a path under edit.
class Editor {
public:
    Editor(std::span<tagPOINT> points, std::span<const NODETYPE> types) : m_points(points), m_types(types) {}

    void MoveEnabledNodes(Vector2d offset, bool leaveControls) {
        ForEachJoint(m_types, [&](const Joint& joint) {
            if (joint.IsEnabled(m_types))
                MoveJoint(joint, offset, leaveControls);
        });
        if (!leaveControls)
            FollowLines();
    }

    void MoveControl(size_t control, Vector2d offset) {
        Move(control, offset);
        const bool leavesNode = IsOnCurve(m_types[control - 1]);
        const Joint joint(m_types, leavesNode ? control - 1 : control + 1);
        const std::optional<size_t> opposite = leavesNode ? joint.before : joint.after;
        const NODETYPE continuity = NodeContinuity(m_types[joint.arrival]);
        if (continuity == 0 || !opposite)
            return;

        if (!IsHandle(m_types, opposite)) {
            // The line on the other side fixes the direction; the handle can only slide along it.
            const Vector2d direction = Unit(-Arm(joint, *opposite));
            if (direction != Vector2d{})
                SetArm(joint, control, direction * std::max(Dot(Arm(joint, control), direction), 0.0));
        } else if (continuity == kNodeSymmetrical) {
            SetArm(joint, *opposite, -Arm(joint, control));
        } else {
            PointAwayFrom(joint, *opposite, control);
        }
    }

    void MoveSegment(const Segment& segment, double t, Vector2d offset, bool leaveControls) {
        if (!segment.isCubic()) {
            MoveJoint(Joint(m_types, segment.first), offset, leaveControls);
            MoveJoint(Joint(m_types, segment.last), offset, leaveControls);
            if (!leaveControls)
                FollowLines();
            return;
        }
        // The least movement of the two control points that takes the point at t along by the offset.
        const double first = 3 * t * (1 - t) * (1 - t);
        const double second = 3 * t * t * (1 - t);
        const Vector2d unit = offset / (first * first + second * second);
        MoveControl(segment.first + 1, unit * first);
        MoveControl(segment.first + 2, unit * second);
    }

    /// Turns the handles of `joint` into one line, and with `symmetrical` makes them equally long.
    void Straighten(const Joint& joint, bool symmetrical) {
        if (!joint.before || !joint.after || !IsHandle(m_types, joint.before) || !IsHandle(m_types, joint.after)) {
            FollowLine(joint);
            return;
        }
        const Vector2d in = -Arm(joint, *joint.before);
        const Vector2d out = Arm(joint, *joint.after);
        const Vector2d bisector = Unit(Unit(in) + Unit(out));
        const Vector2d direction = bisector != Vector2d{} ? bisector : Perpendicular(Unit(in));
        const double mean = (Length(in) + Length(out)) / 2;
        SetArm(joint, *joint.before, direction * -(symmetrical ? mean : Length(in)));
        SetArm(joint, *joint.after, direction * (symmetrical ? mean : Length(out)));
    }

private:
    void Move(size_t entry, Vector2d offset) { m_points[entry] = ToPoint(ToVector(m_points[entry]) + offset); }

    Vector2d Arm(const Joint& joint, size_t entry) const {
        return ToVector(m_points[entry]) - ToVector(m_points[joint.arrival]);
    }

    /// Rounds the arm and not its end, so that opposite arms stay exactly opposite.
    void SetArm(const Joint& joint, size_t entry, Vector2d arm) {
        m_points[entry] = ToPoint(ToVector(m_points[joint.arrival]) + ToVector(ToPoint(arm)));
    }

    void PointAwayFrom(const Joint& joint, size_t handle, size_t other) {
        if (const Vector2d direction = Unit(-Arm(joint, other)); direction != Vector2d{})
            SetArm(joint, handle, direction * Length(Arm(joint, handle)));
    }

    void MoveJoint(const Joint& joint, Vector2d offset, bool leaveControls) {
        Move(joint.departure, offset);
        m_points[joint.arrival] = m_points[joint.departure];
        for (const auto entry : {joint.before, joint.after}) {
            if (!leaveControls && entry && IsHandle(m_types, entry))
                Move(*entry, offset);
        }
    }

    /// Between a line and a cubic, turns the cubic's handle into the direction of the line.
    void FollowLine(const Joint& joint) {
        if (!joint.before || !joint.after || IsHandle(m_types, joint.before) == IsHandle(m_types, joint.after))
            return;
        if (IsHandle(m_types, joint.before))
            PointAwayFrom(joint, *joint.before, *joint.after);
        else
            PointAwayFrom(joint, *joint.after, *joint.before);
    }

    /// A line turns when one of its ends moves, and the smooth nodes at both ends must turn with it.
    void FollowLines() {
        ForEachJoint(m_types, [&](const Joint& joint) {
            if (NodeContinuity(m_types[joint.arrival]) != 0)
                FollowLine(joint);
        });
    }

    std::span<tagPOINT> m_points;
    std::span<const NODETYPE> m_types;
};

/// The continuity bits that `joint` can have of those that are `wanted`.
NODETYPE PossibleContinuity(std::span<const NODETYPE> types, const Joint& joint, CRV_CONTINUITY wanted) {
    const int handles = IsHandle(types, joint.before) + IsHandle(types, joint.after);
    if (wanted == CRV_CONTINUITY::Cusp || handles == 0)
        return 0;
    const bool besideLine = handles == 1 && joint.before && joint.after;
    return wanted == CRV_CONTINUITY::Symmetrical && !besideLine ? kNodeSymmetrical : kNodeSmooth;
}

}  // namespace

bool CRV_NodeEditSetContEnabled(PathSpan path, CRV_CONTINUITY continuity) {
    if (continuity < CRV_CONTINUITY::Cusp || continuity > CRV_CONTINUITY::Symmetrical)
        return false;
    Editor editor(path.points, path.types);
    ForEachJoint(path.types, [&](const Joint& joint) {
        if (!joint.IsEnabled(path.types))
            return;
        const NODETYPE bits = PossibleContinuity(path.types, joint, continuity);
        for (const size_t node : {joint.arrival, joint.departure})
            path.types[node] = WithNodeFlags(WithoutNodeFlags(path.types[node], kNodeContinuityMask), bits);
        if (bits != 0)
            editor.Straighten(joint, bits == kNodeSymmetrical);
    });
    return true;
}

CRV_MOVINGINFO::CRV_MOVINGINFO(PathView path, int node, int segmentEnd, double t) : m_types(path.types), m_t(t) {
    if (!IsValidCurve(m_types))
        return;
    if (segmentEnd != -1) {
        if (SegmentEndingAt(path, segmentEnd) && !std::isnan(t)) {
            m_grip = Grip::Segment;
            m_node = segmentEnd;
        }
    } else if (node >= 0 && std::cmp_less(node, path.size())) {
        m_node = node;
        if (IsControl(m_types[node]))
            m_grip = Grip::Control;
        else if (std::ranges::any_of(m_types, [](NODETYPE type) { return IsOnCurve(type) && IsEnabled(type); }))
            m_grip = Grip::Nodes;
    }
}

void CRV_MOVINGINFO::MoveEnabledCurve(tagPOINT* points, int dx, int dy, bool leaveControls) const {
    if (!points)
        return;
    Editor editor({points, m_types.size()}, m_types);
    const Vector2d offset = ToVector({dx, dy});
    switch (m_grip) {
        case Grip::Nothing: break;
        case Grip::Nodes: editor.MoveEnabledNodes(offset, leaveControls); break;
        case Grip::Control: editor.MoveControl(m_node, offset); break;
        case Grip::Segment:
            // The grip was taken only where the node types end a segment here, and they are the same.
            if (const auto segment =
                    SegmentEndingAt({points, m_types.data(), m_types.size()}, static_cast<int>(m_node)))
                editor.MoveSegment(*segment, std::clamp(m_t, kNearestGrip, 1 - kNearestGrip), offset, leaveControls);
            break;
    }
}
