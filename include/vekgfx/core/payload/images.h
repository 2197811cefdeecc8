// The payloads that carry pictures: images, mesh fills, metafiles and thumbnails. They own nothing.
#pragma once

#include <cstdint>

#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/effect_id.h"

struct UDIIMG;
class WCoonsMesh;
class WCoonsPatchMesh;

/// How an image is to be drawn. The first three kinds take their colours from the bundle's outline and fill.
enum UDIIMAGEKIND : uint32_t {
    kImageKindStencil = 0,
    kImageKindOneBitEps = 1,
    kImageKindOneBit = 2,
    kImageKindColorBitmap = 3,
    kImageKindEps = 4,
    kImageKindOrdinary = 5,
};

struct UDI_IMAGEDATA {
    UDIIMG* image = nullptr;
    uint32_t kind = kImageKindStencil;  ///< A `UDIIMAGEKIND`.
    tagRECT* imageRect = nullptr;       ///< Where the whole image lies, before `matrix`.
    MATRIX* matrix = nullptr;           ///< Acts about the left-bottom corner of `cropRect`. Null: the identity.
    tagRECT* cropRect = nullptr;        ///< The part of `imageRect` that is drawn. Null: all of it.
    uint32_t fileId = 0;                ///< The temporary file that holds the image's source; 0 for none.
    const char16_t* name = nullptr;
};

struct VEKGFX_API UDI_IMAGE : UDI_SHAPEATTRIB, UDI_IMAGEDATA {
    UDI_IMAGE() = default;
    UDI_IMAGE(DISPATTRIB* bundle, const UDI_IMAGEDATA& data, tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPEATTRIB(bundle, box, secondBox), UDI_IMAGEDATA(data) {}
};

/// An image seen through a path. Without nodes it is not clipped.
struct VEKGFX_API UDI_POLYCURVEIMAGE : UDI_IMAGE, UDI_POLYCURVEDATA {
    UDI_POLYCURVEIMAGE() = default;
    explicit UDI_POLYCURVEIMAGE(const UDI_IMAGE& picture, vek::PathView path = {})
        : UDI_IMAGE(picture), UDI_POLYCURVEDATA(Over(path)) {}
};

/// A mesh fill inside its contour. What travels down a chain is a `CMeshDrawing`, which derives from this.
struct VEKGFX_API UDI_MESHOBJECTDATA : UDI_SHAPEATTRIB, UDI_POLYCURVEDATA {
    UDI_MESHOBJECTDATA() = default;
    UDI_MESHOBJECTDATA(DISPATTRIB* bundle, WCoonsMesh* patches, const WCoonsPatchMesh* editable, uint32_t nodeCount,
                       const tagPOINT* nodePoints, const NODETYPE* types, tagRECT* box)
        : UDI_SHAPEATTRIB(bundle, box),
          UDI_POLYCURVEDATA{nodeCount, nodePoints, types},
          renderMesh(patches),
          model(editable) {}

    WCoonsMesh* renderMesh = nullptr;        ///< The patches to draw; may be null while `model` is set.
    const WCoonsPatchMesh* model = nullptr;  ///< The editable mesh; may be null.
    uint32_t effect = kEffectMesh;           ///< Under which a chain is asked whether it draws this payload.
    uint32_t fallbackEffect = kEffectSimpleMesh;
};

/// A Windows or enhanced metafile, given by its file or by its handle.
struct UDI_METAFILE {
    const char16_t* path = nullptr;
    void* handle = nullptr;
    tagRECT* target = nullptr;
    void* hostData = nullptr;  ///< Passed on unread.
};

namespace udi {

/// Payload of `UDIMSG_THUMBNAIL`.
struct Thumbnail {
    void* data = nullptr;
    int32_t size = 0;
};

/// Argument of `kReqAreaImage`, which asks a raster back end for what it has drawn.
struct AreaImageRequest {
    /// What a separation port does with its spot plates; other ports ignore it.
    enum class Mode : uint32_t { Plain = 0, FlattenInks = 1, AccumulatedColor = 2 };

    const tagRECT* area = nullptr;  ///< Logical units. Null asks for everything.
    tagRECT* extent = nullptr;      ///< Receives the rectangle that the image covers; may be null.
    Mode mode = Mode::Plain;
    UDIIMG* image = nullptr;  ///< Receives one reference, which the asker releases.
};

}  // namespace udi
