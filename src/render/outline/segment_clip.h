// Cutting a straight segment to a rectangle, which the stroke builders and the metafile players share.
#pragma once

#include "vekplatform/math/geometry.h"

/// Cuts a segment to `rect`. False, with the points unchanged, when it lies outside.
bool ClipSegmentToRect(tagPOINT& p0, tagPOINT& p1, const tagRECT& rect);
