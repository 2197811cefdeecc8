/*
 * Turns a mesh fill into an image by drawing its plates into rasters and wrapping them, with an
 * optional mask, in one image. RasterizeCoonsMesh builds a MeshRasterizer for a single run, whose
 * constructor sets up the mesh, colour context and mapping that the drawing steps share. Rasterize
 * then takes the spot or the process path, and may flatten a DeviceN result into process colours.
 * A step that fails throws a result code, which the guard around the run turns into the return
 * value.
 */
#include "mesh/render/rasterizer.h"

#include "image/engine_use.h"
#include "port/guarded.h"
#include "vekgfx/image.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/rasterizer.h"
#include "vekplatform/raster/render_state.h"

namespace {

using ColorSystem::ColorContext;
using Plate = DeviceN_Plate_Type;

/// Its steps throw the `UDI_RC` of a failure.
class MeshRasterizer {
public:
    MeshRasterizer(const CMeshDrawing& mesh, const MeshRasterSettings& settings)
        : m_mesh(nullptr, mesh.renderMesh, nullptr, mesh.Path(), nullptr), m_settings(settings) {
        if (!mesh.renderMesh && mesh.model) {
            // DrawSelectedPlate needs a render form, so a payload with just a model gets one here.
            // `m_ownForm` owns it and `m_mesh` borrows the pointer.
            m_ownForm.reset(mesh.model->CreateCoonsMesh(false));
            m_mesh.renderMesh = m_ownForm.get();
        }
        m_state.colorContext = settings.context ? *settings.context : ColorContext::GetApplicationDefaultColorContext();
        if (const std::optional<UDX_MAP_MODE>& map = settings.mapping) {
            Require(RIPSetMapMode(&m_state, map->logicalExtent.cx, map->logicalExtent.cy, map->deviceExtent.cx,
                                  map->deviceExtent.cy),
                    UDIRC_NOMEMORY);
            RIPSetLogOriginPoint(&m_state, map->logicalOrigin);
            RIPSetDevOriginPoint(&m_state, map->deviceOrigin);
        } else {
            // The top of the device rectangle is the highest row, and both ends are inclusive: a
            // 200 by 100 image gives left 0, top 99, right 199, bottom 0.
            RIPSetContextMap(&m_state, {0, settings.size.cy - 1, settings.size.cx - 1, 0}, settings.rect);
        }
    }

    udi::ImagePtr Rasterize() {
        udi::ImagePtr image = m_mesh.IsDeviceN() ? SpotImage() : ProcessImage();
        if (m_settings.keepDeviceN || !image->deviceN)
            return image;
        udi::ImagePtr flat(
            UDIIMGOverprintDeviceN(image.get(), m_state.colorContext, IsCmyk() ? kRasterCMYK : kRasterBGR));
        // If flattening yields nothing, the DeviceN image is returned as it is and the run still
        // succeeds.
        return flat ? std::move(flat) : std::move(image);
    }

private:
    static void Require(bool condition, UDI_RC failure = UDIRC_FAILED) {
        if (!condition)
            throw failure;
    }

    bool IsCmyk() const { return m_mesh.GetRenderingColorModel() == ClrColorType::Cmyk255; }

    // Plates and masks all get their size and tiling here, which lets them be combined pixel by
    // pixel.
    vek::RasterPtr NewRaster(R_IMG_ENUM type, const CLR_COLORSPEC& background) const {
        vek::RasterPtr raster(RIPCreateImageEx(type, m_settings.size.cx, m_settings.size.cy, 0, 0,
                                               m_settings.tiled ? kRasterTiled : kRasterSingleTile, &background));
        Require(raster != nullptr, UDIRC_NOMEMORY);
        return raster;
    }

    vek::RasterPtr BlankPlate(Plate type) const {
        if (type == Plate::Spot)
            return NewRaster(kRasterInk, CLR_COLORSPEC::MakeGRAY(0));
        // An opacity plate starts at 255, so pixels that the mesh does not paint count as opaque
        // when the mask is multiplied.
        if (type != Plate::Process)
            return NewRaster(kRasterCoverage, CLR_COLORSPEC::MakeGRAY(255));
        if (IsCmyk())
            return NewRaster(kRasterCMYK, CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
        const RIPType port = m_settings.portType;
        return NewRaster(port == kRipTypeRgba   ? kRasterRGBA
                         : port == kRipTypeBgra ? kRasterBGRA
                                                : kRasterBGR,
                         CLR_COLORSPEC::MakeRGB(255, 255, 255));
    }

    vek::RasterPtr CreateMeshColorImage(int plate, Plate type) {
        vek::RasterPtr raster = BlankPlate(type);
        // The selection is state in `m_mesh`, and drawing the soft mask changes it too, so
        // selecting and drawing must stay together.
        m_mesh.SelectPlate(plate);
        Require(m_mesh.DrawSelectedPlate(&m_state, raster.get()), UDIRC_NOMEMORY);
        return raster;
    }

    // Null means that no mask was asked for; a failure throws. The contour is filled with 255 on
    // 0, and the mesh's opacity is then multiplied in.
    vek::RasterPtr CreateMeshMaskImage() {
        if (!m_settings.makeMask)
            return nullptr;
        const auto [width, height] = m_settings.size;
        vek::RasterPtr mask = NewRaster(kRasterCoverage, CLR_COLORSPEC::MakeGRAY(0));
        CRasterizerContext rasterizer(*mask, m_state);
        rasterizer.SetColor(CLR_COLORSPEC::MakeGRAY(255));
        rasterizer.SetAntiAliasing(m_settings.antiAlias);
        rasterizer.SetWinding(m_settings.fillMode != kFillModeAlternate);
        rasterizer.SetOffsetHalfPixel(false);
        Require(rasterizer.PolyFill(m_mesh.Path()), UDIRC_NOMEMORY);

        if (m_mesh.HasSoftMask()) {
            const vek::RasterPtr opacity = CreateMeshColorImage(m_mesh.GetPlateIndex(Plate::SoftMask), Plate::SoftMask);
            RIPMultSoftMaskEx(mask.get(), 0, 0, opacity.get(), 0, 0, width, height);
        }
        if (m_settings.keepGrayMask)
            return mask;
        // The cut to one bit comes last, so that it acts on coverage and opacity together.
        // Coverage 200 with opacity 128 gives about 100, which is under the threshold of 128
        // although the coverage alone is over it.
        vek::RasterPtr bits = NewRaster(kRasterMono, CLR_COLORSPEC::MakeGRAY(0));
        RIPSetBWImgFromGrayImg(bits.get(), 0, 0, mask.get(), 0, 0, width, height, 128);
        return bits;
    }

    udi::ImagePtr ProcessImage() {
        // A negative index for the process plate is raised to 0, so the first plate is drawn
        // instead.
        vek::RasterPtr colors = CreateMeshColorImage(std::max(m_mesh.GetPlateIndex(Plate::Process), 0), Plate::Process);
        vek::RasterPtr mask = CreateMeshMaskImage();
        udi::ImagePtr image(UDIIMGCreateFromPEXIMG(colors.get(), mask.get()));
        // The smart pointers still own both rasters at this point, so a failure here frees them.
        Require(image != nullptr);
        // The image owns the rasters now.
        static_cast<void>(colors.release());
        static_cast<void>(mask.release());
        return image;
    }

    // Colour space and rasters are matched by position, so a plate must enter both in the same
    // step. The soft mask enters neither, as CreateMeshMaskImage draws it into the mask.
    udi::ImagePtr SpotImage() {
        auto space = std::make_unique<WClrColorSpaceDeviceN>(
            DeviceN_Process_Layout::Packed, IsCmyk() ? DeviceN_Process_Type::Cmyk : DeviceN_Process_Type::Rgb);
        std::vector<vek::RasterPtr> plates;
        for (int plate = 0; plate < m_mesh.GetNumPlates(); ++plate) {
            Plate type{};
            CLR_COLORSPEC ink;
            Require(m_mesh.GetPlateDetails(plate, type, ink));
            if (type == Plate::SoftMask)
                continue;
            const int slot = type == Plate::Spot ? space->AddColorPlate(type, ink, m_state.colorContext)
                                                 : space->AddColorPlate(type);
            // Skipped soft masks make slots differ from plate indices. With process, soft mask and
            // spot at 0, 1 and 2, the spot plate must get slot 1, because one raster has been
            // stored before it.
            Require(slot == std::ssize(plates));
            plates.push_back(CreateMeshColorImage(plate, type));
        }

        vek::RasterPtr mask = CreateMeshMaskImage();
        std::vector<_RIMAGE*> rasters;
        rasters.reserve(plates.size());
        for (const vek::RasterPtr& plate : plates)
            rasters.push_back(plate.get());
        udi::ImagePtr image(VekGfx::WrapSpotPlates(space.get(), rasters.data(), mask.get(), true));
        Require(image != nullptr);
        // The image owns the space and the rasters now.
        static_cast<void>(space.release());
        static_cast<void>(mask.release());
        for (vek::RasterPtr& plate : plates)
            static_cast<void>(plate.release());
        return image;
    }

    CMeshDrawing m_mesh;
    // Set when the source payload has a model but no render form.
    std::unique_ptr<WCoonsMesh> m_ownForm;
    // Held by reference, so the settings must outlive the rasterizer.
    const MeshRasterSettings& m_settings;
    _RS m_state;
};

}  // namespace

UDI_RC RasterizeCoonsMesh(const CMeshDrawing& mesh, UDIIMG** result, const MeshRasterSettings& settings) {
    *result = nullptr;
    // `*result` is assigned after Rasterize has returned, so it stays null when a step throws.
    return VekGfx::Guarded([&] {
        *result = MeshRasterizer(mesh, settings).Rasterize().release();
        return UDIRC_OK;
    });
}

bool WCoonsMesh::Rasterize(UDIIMG*& result, bool keepDeviceN, RIPType portType, const tagRECT& rect,
                           const tagSIZE& size, bool tiled, const ColorContext& context) const {
    const MeshRasterSettings settings{.rect = rect,
                                      .size = size,
                                      .context = &context,
                                      .portType = portType,
                                      .keepDeviceN = keepDeviceN,
                                      .tiled = tiled};
    // The contour is empty, which is enough because `makeMask` stays off and the path is filled
    // for the mask alone.
    return RasterizeCoonsMesh(CMeshDrawing(nullptr, this, nullptr, {}, nullptr), &result, settings) == UDIRC_OK;
}
