// The raster sub-ports into which the bitmap-compositing filter draws a group under a group lens, and the records
// that describe them.
#pragma once

#include <cstdint>
#include <memory>

#include "vekgfx/core/lens.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/udi.h"
#include "vekgfx/rip/params.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx {

/// The parameters of one sub-port. `kind` is the type of port made from them: a canvas port over the raster that it
/// creates, a raster port that delivers into `raster.workingImage`, or a separation port that delivers a handle with
/// a plate for every ink into `raster.workingHandle`.
struct SubPortParams {
    SubPortParams() { raster.Reset(); }
    SubPortParams(const SubPortParams&) = delete;
    SubPortParams& operator=(const SubPortParams&) = delete;
    /// Frees what the port delivered and left here.
    ~SubPortParams();

    /// The picture that the port drew, as a new handle without a mask; null when there is none.
    udi::ImagePtr TakeResult();
    /// The size and the document area of that picture.
    tagSIZE Size() const;
    tagRECT MappingRect() const;

    UDIPORT_TYPE kind = kPortTypeNone;
    UDI_RIP_PORT_PARAM raster;
    UDI_SKIA_PARAM canvas;
};

/// The raster area of a group lens, as the target reports it.
struct GroupLayer {
    UDI_RIP_PORT_PARAM params;
    tagRECT visibleRect{};     ///< The part of the group that is rasterised.
    tagRECT backgroundRect{};  ///< What the background covers.
    udi::ImagePtr background;
    UDI_RC status = UDIRC_NOTHANDLED;  ///< `UDIRC_OK` when the layer can be built.
};

/// An open group lens: its lens, its two sub-ports and the background under the group.
///
/// A group on a canvas first goes into sub-port B alone. Sub-port A, with the background, is made only once the group
/// draws something that depends on what lies below it (a merge mode, an overprint, a question about the pixels
/// below) or changes the state of the ports (a clip, a transform, a bracket). Until then the group's picture alone is
/// its result, and the background is never taken out of anything.
struct GroupLensRecord {
    GroupLensRecord() = default;
    GroupLensRecord(const GroupLensRecord&) = delete;
    GroupLensRecord& operator=(const GroupLensRecord&) = delete;
    ~GroupLensRecord();

    TOV_LENS lens;
    MATRIX lensTransform;
    IUDI* subPortA = nullptr;  ///< The group over the background. Owned.
    IUDI* subPortB = nullptr;  ///< The group alone, on a transparent raster. Owned.
    udi::ImagePtr background;
    SubPortParams paramsA;
    SubPortParams paramsB;
    tagRECT groupRect{};
    ColorSystem::ColorContext context;
    /// The group lens on whose sub-port A this one lies; null when it lies on the chain below.
    GroupLensRecord* enclosing = nullptr;
};

/// Gives raster parameters the format and colour model that keep pixels of the RIP port type `reportedType`, which
/// a port answered; RGB for a type without its own.
void ChooseRasterFormat(UDI_RIP_PORT_PARAM& params, int64_t reportedType);

/// The process family of spot-ink images composed in `space`; None for a space that has none.
DeviceN_Process_Type DeviceNBaseTypeOfSpace(ClrColorType space);

/// Ends and deletes a sub-port, which must have no parent. Its picture stays in its parameters.
void DestroyGroupSubPort(IUDI*& port);

/// Makes a sub-port for `target` from `params`, and draws `image`, which may be null, into it first. `transparent`
/// gives it a raster that starts transparent. Null when no port can be made.
///
/// `reusable`, which may be null, is a canvas sub-port made from `params` before, whose picture has been taken: it
/// is answered again, cleared and moved to the new place, when the new port would differ from it in nothing else, and
/// is destroyed otherwise. The answer is owned by the caller either way.
IUDI* CreateGroupSubPortFromParams(IUDI& target, SubPortParams& params, const ColorSystem::ColorContext& context,
                                   UDIIMG* image, const tagRECT& imageRect, const tagRECT& visibleRect,
                                   bool transparent, IUDI* reusable = nullptr);

}  // namespace VekGfx
