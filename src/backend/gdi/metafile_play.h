// Playing classic and enhanced metafiles into a rectangle of a device context.
#pragma once

#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/geometry.h"

struct __CGIDC;

namespace VekGfx::gdi {

/// Loads a classic metafile from `path`, placeable or plain, or takes `metafile`, and plays it stretched over
/// `target` in document units; the metafile is deleted either way. False when there is none, or it cannot be played.
bool PlayMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HMETAFILE metafile, const tagRECT* target);

/// The same for an enhanced metafile, whose target is in hundredths of document units.
bool PlayEnhMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HENHMETAFILE metafile, const tagRECT* target);

}  // namespace VekGfx::gdi
