// The byte that accompanies each point of a poly-curve: what kind of point it is, and its flags.
#pragma once

#include <cstdint>

using NODETYPE = uint8_t;

namespace vek {

// The kind. A line takes one entry after its start; a cubic takes two control points and a curve end.
inline constexpr NODETYPE kNodeKindMask = 0xC0;
inline constexpr NODETYPE kNodeStart = 0x00;
inline constexpr NODETYPE kNodeLineEnd = 0x40;
inline constexpr NODETYPE kNodeCurveEnd = 0x80;
inline constexpr NODETYPE kNodeControl = 0xC0;

// The continuity. A node with neither bit is a cusp.
inline constexpr NODETYPE kNodeContinuityMask = 0x30;
inline constexpr NODETYPE kNodeSmooth = 0x10;
inline constexpr NODETYPE kNodeSymmetrical = 0x20;

/// On the first and the last node of a closed subpath, which repeats its first point.
inline constexpr NODETYPE kNodeClosed = 0x08;
/// Marks the joint of two pieces. Generated paths have it on every on-curve node but a closing one.
inline constexpr NODETYPE kNodeJoint = 0x04;
/// The same bit as an editor reads it: the node is shown to the user and can be picked.
inline constexpr NODETYPE kNodeUser = kNodeJoint;
/// On the start node of a letter's first subpath. The letter runs to the next such node.
inline constexpr NODETYPE kNodeLetter = 0x02;
/// The node is selected for editing.
inline constexpr NODETYPE kNodeEnabled = 0x01;

// The whole bytes of generated paths.
inline constexpr NODETYPE kOpenStartNode = kNodeStart | kNodeJoint;                  // 0x04
inline constexpr NODETYPE kClosedStartNode = kNodeStart | kNodeJoint | kNodeClosed;  // 0x0C
inline constexpr NODETYPE kLineNode = kNodeLineEnd | kNodeJoint;                     // 0x44
inline constexpr NODETYPE kClosingLineNode = kNodeLineEnd | kNodeClosed;             // 0x48
inline constexpr NODETYPE kCurveNode = kNodeCurveEnd | kNodeJoint;                   // 0x84
inline constexpr NODETYPE kClosingCurveNode = kNodeCurveEnd | kNodeClosed;           // 0x88

constexpr NODETYPE NodeKind(NODETYPE type) {
    return type & kNodeKindMask;
}

constexpr NODETYPE NodeContinuity(NODETYPE type) {
    return type & kNodeContinuityMask;
}

constexpr bool IsStart(NODETYPE type) {
    return NodeKind(type) == kNodeStart;
}

constexpr bool IsLineEnd(NODETYPE type) {
    return NodeKind(type) == kNodeLineEnd;
}

constexpr bool IsCurveEnd(NODETYPE type) {
    return NodeKind(type) == kNodeCurveEnd;
}

constexpr bool IsControl(NODETYPE type) {
    return NodeKind(type) == kNodeControl;
}

constexpr bool IsOnCurve(NODETYPE type) {
    return !IsControl(type);
}

constexpr bool IsClosed(NODETYPE type) {
    return (type & kNodeClosed) != 0;
}

constexpr bool IsUserNode(NODETYPE type) {
    return (type & kNodeUser) != 0;
}

constexpr bool IsLetterStart(NODETYPE type) {
    return IsStart(type) && (type & kNodeLetter) != 0;
}

constexpr bool IsEnabled(NODETYPE type) {
    return (type & kNodeEnabled) != 0;
}

/// `type` with the bits of `flags` set or cleared.
constexpr NODETYPE WithNodeFlags(NODETYPE type, NODETYPE flags, bool on = true) {
    return static_cast<NODETYPE>(on ? type | flags : type & ~flags);
}

constexpr NODETYPE WithoutNodeFlags(NODETYPE type, NODETYPE flags) {
    return WithNodeFlags(type, flags, false);
}

/// `type` turned into another kind, its flags kept.
constexpr NODETYPE WithNodeKind(NODETYPE type, NODETYPE kind) {
    return WithNodeFlags(WithoutNodeFlags(type, kNodeKindMask), kind);
}

/// `type` as the last node of a closed subpath.
constexpr NODETYPE AsClosingNode(NODETYPE type) {
    return WithNodeFlags(WithoutNodeFlags(type, kNodeJoint), kNodeClosed);
}

}  // namespace vek
