// The payloads of a reviewer's comments.
#pragma once

#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/text/string.h"

struct UDI_COMMENTDATA {
    using Text = TamPlatform::TamStringT<char16_t>;

    UDI_COMMENTDATA() = default;
    /// A copy of `*other`, or an empty comment for null.
    explicit UDI_COMMENTDATA(const UDI_COMMENTDATA* other) : UDI_COMMENTDATA(other ? *other : UDI_COMMENTDATA()) {}

    Text author;
    Text text;
    Text date;
    Text subject;
    Text status;
    tagRECT bounds{};
    Text id;
    Text parentId;
};

/// A path that carries a comment.
struct UDI_COMMENT_POLYCURVE : UDI_POLYCURVEDATA, UDI_COMMENTDATA {
    UDI_COMMENT_POLYCURVE() = default;
    /// Either argument may be null, which leaves that half empty.
    UDI_COMMENT_POLYCURVE(const UDI_POLYCURVEDATA* path, const UDI_COMMENTDATA* comment)
        : UDI_POLYCURVEDATA(path ? *path : UDI_POLYCURVEDATA()), UDI_COMMENTDATA(comment) {}
};
