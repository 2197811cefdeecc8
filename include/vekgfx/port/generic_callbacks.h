// The creation record of the generic port: a back end written as a table of plain functions.
#pragma once

#include <cstdint>

#include "vekgfx/port/message_id.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"

class CLR_COLORSPEC;
class WCoonsMesh;
class WCoonsPatchMesh;
struct DISPATTRIB;
struct HMEM__;
struct MATRIX;
struct TOV_HTMLFORMOBJECTDATA;
struct UDIIMG;
struct UDIWAVESOUND;

/// The caller keeps the table alive as long as the port. Every callback may be null and gets `userData` first; the
/// other arguments are the fields of the message's payload. What has no callback, and any message that a callback
/// answers with `UDIRC_NOTHANDLED`, is handled as by any back end (see `CUDIGlue`).
struct UDX_GENERIC_CALLBACKS {
    using Polygon = UDI_RC (*)(void* user, const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color);
    using Curve = UDI_RC (*)(void* user, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                             const CLR_COLORSPEC* color);
    using Transform = UDI_RC (*)(void* user, MATRIX* matrix);
    /// Answers non-zero for success.
    using Item = int (*)(void* user, HMEM__* item);

    void (*start)(void* user) = nullptr;  ///< When the port is made.
    void (*end)(void* user) = nullptr;    ///< When it is deleted.
    int (*canDoEffect)(void* user, uint32_t effect, void* argument) = nullptr;
    void* reservedAfterCanDoEffect = nullptr;
    UDI_RC(*image)
    (void* user, DISPATTRIB* attrib, UDIIMG* image, uint32_t kind, tagRECT* imageRect, MATRIX* matrix,
     tagRECT* cropRect, tagRECT* box, uint32_t fileId, const char16_t* name) = nullptr;
    UDI_RC (*formObject)(void* user, TOV_HTMLFORMOBJECTDATA* data, tagRECT* bounds, int32_t hostValue) = nullptr;
    UDI_RC(*ellipse)
    (void* user, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
     int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, tagRECT* box, tagRECT* box2) = nullptr;
    UDI_RC(*polyCurve)
    (void* user, DISPATTRIB* attrib, uint32_t count, const tagPOINT* points, const NODETYPE* types, tagRECT* box,
     tagRECT* box2) = nullptr;
    int (*rectVisible)(void* user, tagRECT* rect) = nullptr;
    UDI_RC(*rectangle)
    (void* user, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
     int32_t cornerRadius, int32_t rotation, tagRECT* box, tagRECT* box2) = nullptr;
    void* reservedAfterRectangle = nullptr;
    int (*mustPreprocessLens)(void* user) = nullptr;
    Transform setGlobalTransform = nullptr;
    Transform addGlobalTransform = nullptr;
    UDI_RC (*restoreGlobalTransform)(void* user) = nullptr;
    Polygon polyFill = nullptr;
    Polygon polyLine = nullptr;
    Curve polyCurveFill = nullptr;
    Item drawItem = nullptr;
    Item drawBelowItem = nullptr;
    Curve polyCurveLine = nullptr;
    UDI_RC(*polyCurveImage)
    (void* user, DISPATTRIB* attrib, UDIIMG* image, uint32_t kind, uint32_t count, const tagPOINT* points,
     const NODETYPE* types, tagRECT* imageRect, MATRIX* matrix, tagRECT* cropRect, tagRECT* box, uint32_t fileId,
     const char16_t* name) = nullptr;
    void* reservedAfterPolyCurveImage = nullptr;
    /// Every request without a callback of its own. The port still answers for its modes, callback data, clip box,
    /// visibility and mapping where this answers 0.
    int64_t (*request)(void* user, UDI_REQUEST_TYPE id, void* a, void* b) = nullptr;
    UDI_RC(*mesh)
    (void* user, DISPATTRIB* attrib, WCoonsMesh* renderMesh, const WCoonsPatchMesh* model, uint32_t count,
     const tagPOINT* points, const NODETYPE* types, tagRECT* box) = nullptr;
    UDI_RC (*waveSound)(void* user, UDIWAVESOUND* sound) = nullptr;
    /// Every message for which the table has no field, and form objects, items and the fill mode while theirs is null.
    UDI_RC (*otherMessage)(void* user, UDIMSG_TYPE id, void* payload) = nullptr;
    void (*setFillMode)(void* user, UDIFILLMODE mode) = nullptr;
    int (*getFillMode)(void* user) = nullptr;
    void* userData = nullptr;
};
