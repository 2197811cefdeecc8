// Playing classic and enhanced metafiles into a rectangle of a device context.
#pragma once

#include "vekgfx/port/message_id.h"
#include "vekgfx/port/result.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct UDI_METAFILE;
struct __CGIDC;

namespace VekGfx::gdi {

/// Loads a classic metafile from `path`, placeable or plain, or takes `metafile`, and plays it stretched over
/// `target` in document units; the metafile is deleted either way. False when there is none, or it cannot be played.
bool PlayMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HMETAFILE metafile, const tagRECT* target);

/// The same for an enhanced metafile, whose target is in hundredths of document units.
bool PlayEnhMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HENHMETAFILE metafile, const tagRECT* target);

/// The same for an enhanced metafile converted from a classic one, which keeps the classic one's target in whole
/// document units.
bool PlayConvertedEnhMetaFile(__CGIDC* dc, HENHMETAFILE metafile, const tagRECT* target);

/// Hands a metafile that `port` converted and could not play to the port below it, with message 124 for a classic
/// one and 125 for an enhanced one. The port below takes the copy; without one it is deleted here. The caller's own
/// metafile is gone by then, so the message is never left unhandled for another handler to play: 100 instead of 202.
UDI_RC PassOnConverted(IUDI& port, UDIMSG_TYPE id, UDI_METAFILE& copy);

}  // namespace VekGfx::gdi
