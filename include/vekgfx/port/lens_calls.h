// Lenses other than transparencies are drawn in two passes over the same document. Between
// `UDIBeginLensTracker` and `UDIEndLensTrackerAndEngageLenses` the document is sent once and nothing is drawn; the
// port records which objects are lenses. In the pass that follows each lens repaints what lies below it, which the
// port asks for through the draw-item callback with the address of the lens's item.
//
// A lens list is an opaque handle. Callers that keep one across passes make it, and its bitmap lens cache, here.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/math/geometry.h"

class CLR_COLORSPEC;

extern "C" {

/// A new empty list; null when there is no room.
VEKGFX_API void* UDILNSCreateLensList();
/// Takes null.
VEKGFX_API UDI_RC UDILNSDestroyLensList(void* list);
/// A list with copies of the nodes, in order, without the compositing rectangles; null for null.
VEKGFX_API void* UDILNSCopyLensList(void* list);
/// Calls `callback` with `user` for each lens that moves what lies below it and shows part of `objectRect` there:
/// the part, as the lens shows it. The callback's answers are not read. Answers 0.
VEKGFX_API UDI_RC UDILNSMapObjRectToImageRect(void* list, const tagRECT* objectRect,
                                              int (*callback)(tagRECT* rect, void* user), void* user);
/// The cache that travels with a list: one byte, made 0. Null when there is no room.
VEKGFX_API void* UDILNSCreateBitmapLensCache();
/// Null for null.
VEKGFX_API void* UDILNSCopyBitmapLensCache(void* cache);
/// Takes null. Answers 0.
VEKGFX_API UDI_RC UDILNSDestroyBitmapLensCache(void* cache);
/// Starts the list's walk again from its first lens. Takes null.
VEKGFX_API UDI_RC UDILNSEndBitmapLensNode(void* list);
}

// These answer 100 for a handle that is not a whole chain, and 200 for a call that the present state refuses: a second
// tracking pass, an end without a start, a list without its cache or a cache without its list, or any of them while a
// display list is played into a chain that holds a split filter or a lens manager.

/// With a null list and cache the port makes its own, and frees them when the drawing pass ends.
VEKGFX_API UDI_RC UDIBeginLensTracker(void* handle, void* list, void* cache);
/// `shadowColor`, which may be null, is the background of the lens shadows. `reserved` is taken and not used.
VEKGFX_API UDI_RC UDIEndLensTrackerAndEngageLenses(void* handle, uint64_t reserved, const CLR_COLORSPEC* shadowColor);
/// Draws with the lenses of a list that an earlier tracking pass filled. Engaging the same list and cache again does
/// nothing until the list is tracked anew.
VEKGFX_API UDI_RC UDIEngageLenses(void* handle, void* list, void* cache, const CLR_COLORSPEC* shadowColor);
/// The next lens object has its own item drawn again through the draw-item callback. Answers 1; 0 for a handle
/// that is not a whole chain.
VEKGFX_API int UDILensFreezePort(void* handle);
/// Whether that freeze holds: until the lens item has been drawn again. False for a handle that is not a whole chain.
VEKGFX_API bool UDIIsLensFreezePort(void* handle);
