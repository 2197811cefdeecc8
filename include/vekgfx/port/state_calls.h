// The calls that change the state of a chain and ask it questions. `handle` must be a port.
#pragma once

#include <cstdint>
#include <memory>

#include "vekgfx/export.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/udi.h"

struct MATRIX;
struct TINT;
struct UDIRGN;

namespace ColorSystem {
class ColorContext;
class ColorConverter;
class ProofColorSettings;
}  // namespace ColorSystem

/// The index of one of the values that an application port keeps. All but the first are the caller's own.
enum UDIGPL : uint32_t {
    kPortLongObjectCount = 0,  ///< Grows by 2 with each object, and by 1 while lenses are tracked.
    kPortLongCount = 16,
};

// Each of these sends one message and gives the chain's result. Pushes and pops must nest.

/// With `allowEmulation` a filter may clip in place of a back end that cannot.
VEKGFX_API UDI_RC UDIAddClippingRegion(void* handle, UDIRGN* region, UDICLIPMODE mode, int32_t allowEmulation,
                                       UDICLIPALIASING aliasing);
VEKGFX_API UDI_RC UDIRemoveLastClippingRegion(void* handle);
VEKGFX_API UDI_RC UDIClearClipping(void* handle);
VEKGFX_API UDI_RC UDISetGlobalTransfo(void* handle, MATRIX* matrix);
VEKGFX_API UDI_RC UDIAddGlobalTransfo(void* handle, MATRIX* matrix);
VEKGFX_API UDI_RC UDIRestoreLastGlobalTransfo(void* handle);
VEKGFX_API UDI_RC UDIPushTint(void* handle, TINT* tint);
VEKGFX_API UDI_RC UDIPopTint(void* handle);
/// Shows `logical` of the following drawing in `target`, which is in the current logical units.
VEKGFX_API UDI_RC UDIPushMappingMode(void* handle, tagRECT* logical, tagRECT* target);
VEKGFX_API UDI_RC UDIPopMappingMode(void* handle);
/// Lets the chain's filters copy themselves into the chain `tilePort`. Does nothing when either is null.
VEKGFX_API UDI_RC UDIAddFilteringToTilePort(void* handle, void* tilePort);

// Colour. The setters act only on an application port, and then send the source context down the chain again.

VEKGFX_API void UDISetColorContexts(void* handle, const ColorSystem::ColorContext& source,
                                    const ColorSystem::ColorContext& output);
/// The settings, which may be null, must outlive their use by the port.
VEKGFX_API void UDISetProofColorSettings(void* handle, const ColorSystem::ProofColorSettings* settings);
/// An empty converter leaves the port's as it is.
VEKGFX_API void UDISetColorConverter(void* handle, std::shared_ptr<ColorSystem::ColorConverter> converter);
/// The context into which the chain converts colours, or null. It stays the port's.
VEKGFX_API const ColorSystem::ColorContext* UDIGetColorContext(void* handle);

// Callbacks and modes.

/// `previous`, when given, first receives the callbacks that are being replaced.
VEKGFX_API UDI_RC UDISetCallbackData(void* handle, const TOV_CALLBACK_DATA* callbacks, TOV_CALLBACK_DATA* previous);
/// 0, with the record untouched, when no port keeps callbacks.
VEKGFX_API int UDIGetCallbackData(void* handle, TOV_CALLBACK_DATA* callbacks);
/// Both answer the previous mode.
VEKGFX_API UDIDRAWMODE UDISetDrawMode(void* handle, UDIDRAWMODE mode);
VEKGFX_API UDIFILLMODE UDISetFillMode(void* handle, UDIFILLMODE mode);
VEKGFX_API UDIDRAWMODE UDIGetDrawMode(void* handle);
VEKGFX_API UDIFILLMODE UDIGetFillMode(void* handle);

// Questions. Rectangles are in logical units.

/// The size of `rect` in device pixels; zero for null.
VEKGFX_API tagSIZE UDIGetBitmapDevSize(void* handle, tagRECT* rect);
VEKGFX_API int UDIQueryRectVisible(void* handle, tagRECT* rect);
/// 0, with `box` untouched, when the chain knows of no clip box.
VEKGFX_API int UDIGetClipBox(void* handle, tagRECT* box);
/// Whether lenses need a tracking pass before the drawing pass.
VEKGFX_API int UDIMustPreprocessLens(void* handle);
/// Whether that pass is running; false for a null handle.
VEKGFX_API bool UDIIsPreprocessingLenses(void* handle);
/// The type of the back end.
VEKGFX_API UDIPORT_TYPE UDIGetPortType(void* handle);

// Between logical units and device pixels; the two arrays may be the same.

VEKGFX_API void UDILogToDev(void* handle, int count, const tagPOINT* from, tagPOINT* to);
VEKGFX_API void UDIDevToLog(void* handle, int count, const tagPOINT* from, tagPOINT* to);
VEKGFX_API void UDILogToDev(void* handle, int count, const TamMath::Vector2d* from, TamMath::Vector2d* to);
VEKGFX_API void UDIDevToLog(void* handle, int count, const TamMath::Vector2d* from, TamMath::Vector2d* to);

/// Any port but an application port, and any index from `kPortLongCount` on, reads 0 and stores nothing.
VEKGFX_API int64_t UDIGetPortLong(void* handle, UDIGPL index);
VEKGFX_API void UDISetPortLong(void* handle, UDIGPL index, int64_t value);

// The three operations of `IUDI`, for what has no call of its own.

VEKGFX_API UDI_RC UDIObjectConductor(void* handle, UDIMSG_TYPE id, void* payload);
VEKGFX_API int64_t UDIRequest(void* handle, UDI_REQUEST_TYPE id, void* a, void* b);
VEKGFX_API int UDICanDoEffect(void* handle, uint32_t effect, void* argument);
