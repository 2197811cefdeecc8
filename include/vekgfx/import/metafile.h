// Playing Windows metafiles into a port.
//
// The players keep their own model of the device context that the records act on, and turn every drawing record into
// poly-curves, images, text and clipping regions in document units on the port. A play keeps all of its state to
// itself, so plays on different ports may run at the same time.
//
// Results: 0 every record was played; 1 the play stopped before the end (a record was malformed, memory ran short,
// the port refused a drawing, or the metafile could not be walked to its end); 2 the file could not be opened; 3 memory
// ran out outside any record; 5 the port refused the colour context and nothing was drawn. Clipping regions that the
// play pushed are popped before it returns.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/geometry.h"

class IUDI;

/// Plays the enhanced metafile at `fileName` with its picture frame on `destination` (document units, top above
/// bottom). A non-zero `keepAspect` scales both axes alike. `codePage` converts 8-bit text; 0 for the system's.
/// `reserved` is not used.
VEKGFX_API uint32_t EMF2UDI_PlayEMFFromFileName(IUDI* port, const char16_t* fileName, const tagRECT* destination,
                                                uint32_t keepAspect, void* reserved, uint32_t codePage);

/// The same for a metafile that the caller owns and keeps.
VEKGFX_API uint32_t EMF2UDI_PlayEMFFromEnhMetaFileHandle(IUDI* port, HENHMETAFILE metafile, const tagRECT* destination,
                                                         uint32_t keepAspect);

/// Plays the classic metafile at `fileName`, with or without a placeable head, on `destination`; an enhanced
/// metafile is played as `EMF2UDI_PlayEMFFromEnhMetaFileHandle` would. A non-zero `keepAspect` scales both axes
/// alike. A record that is malformed, or names an object or saved state that does not exist, also gives 2.
VEKGFX_API uint32_t WMF2UDI_PlayWMFFromFileName(IUDI* port, const char16_t* fileName, const tagRECT* destination,
                                                uint32_t keepAspect);

/// The same for a name that the call may not keep.
VEKGFX_API uint32_t WMF2UDI_PlayWMFFromFileNameEx(IUDI* port, const char16_t* fileName, const tagRECT* destination,
                                                  uint32_t keepAspect);

/// The same for a classic metafile that the caller owns and keeps. The result is the code of the record that stopped
/// the play: 2 malformed, 3 memory ran short, 4 the port refused a drawing; 2 also for a metafile that cannot be
/// walked to its end.
VEKGFX_API uint32_t WMF2UDI_PlayWMFFromMetaFileHandle(IUDI* port, HMETAFILE metafile, const tagRECT* destination,
                                                      uint32_t keepAspect);
