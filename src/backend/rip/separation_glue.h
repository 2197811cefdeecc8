// The separation raster port, which renders the stream into printing plates: one of process colour, one for each
// spot ink, and one each for registration marks and transparency, made when a colour first needs them.
//
// Every colour is split into what it paints on each plate. A colour that overprints leaves the plates on which it has
// no ink as they were; any other knocks them out. When the port goes, its plates become a spot-ink handle in the
// record, or, for a composite result, one process-colour image into which they are all printed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "backend/rip/bands.h"
#include "backend/rip/common_glue.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/color/device_n.h"

struct RIPImagePlacement;
struct TOV_FOUNTAINFILL;

namespace VekGfx::rip {
struct ImageTarget;
}

namespace udi {
struct AreaImageRequest;
}

class CRIPSepGlue final : public CRIPCommonGlue {
public:
    using CRIPCommonGlue::ObjectConductor;
    using CRIPCommonGlue::Request;

    /// Invalid for a format whose compositing model does not match it, for an empty image, and when memory runs out.
    explicit CRIPSepGlue(UDI_RIP_PORT_PARAM& params);
    /// Delivers the plates into the record's handle.
    ~CRIPSepGlue() override;

    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RIPSEPARATION; }
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

    /// Makes the plates that `color` needs, and paints every plate with what the colour puts on it.
    UDI_RC ClearDestination(const CLR_COLORSPEC& color) override;

private:
    /// What a colour paints on one plate.
    struct PlatePaint {
        CLR_COLORSPEC color;
        bool hasInk = true;
    };

    /// Switches overprinting for one drawing, and back when it goes.
    class OverprintScope {
    public:
        /// `own` is the object's flag; with none of its own, `color` may still overprint by its black. Drawing inside
        /// an outline (`isPiece`) leaves the outline's state as it found it, whatever set that state.
        OverprintScope(CRIPSepGlue& port, bool own, const CLR_COLORSPEC* color, bool isPiece = false);
        OverprintScope(const OverprintScope&) = delete;
        ~OverprintScope();

    private:
        CRIPSepGlue& m_port;
        bool m_active;
        bool m_outer;
        bool m_isPiece;
    };

    UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) override;
    UDI_RC DrawImage(const UDI_IMAGE& image) override;
    UDI_RC PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) override;
    void AttachClip() override;
    /// A clip goes on plates: those of registration colour, when there are none yet.
    bool PrepareClipTargets() override;
    bool HasDestination() const override { return !m_plates.empty(); }
    UDI_RC OnBeginOutline(const UDI_OUTLINE& outline) override;
    UDI_RC OnEndOutline() override;
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group) override;
    UDI_RC OnEndTextGroup() override;
    /// Process black, which prints on the process plate alone.
    CLR_COLORSPEC TextBarColor() const override { return CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100); }

    bool CreatePlateSpace();
    bool AddTransparencyPlate();
    vek::RasterPtr CreateComposite(tagSIZE size) const;
    R_IMG_ENUM ProcessImageType() const;
    CLR_COLORSPEC ProcessWhite() const;

    // Plates.

    /// The plates that `colors` print on are there; 200 for an invalid colour, 100 when a plate or its image cannot
    /// be made. Running out of memory otherwise throws, which the port's callers answer with 201.
    UDI_RC EnsurePlates(std::span<const CLR_COLORSPEC> colors);
    UDI_RC EnsurePlates(const CLR_COLORSPEC& color) { return EnsurePlates(std::span(&color, 1)); }
    /// The plates of `first`, which may be null, and of `colors`, in that order.
    UDI_RC EnsurePlatesWith(const CLR_COLORSPEC* first, std::span<const CLR_COLORSPEC> colors);
    UDI_RC EnsurePlatesFor(const UDIIMG& image);
    /// The plates of what a bundle's outline and fill print with, the outline's first. Without a bundle there is
    /// nothing to go by: 200.
    UDI_RC EnsurePlatesFor(const DISPATTRIB* bundle);
    /// An image for the plate at `index` of `space`, with the registration `marks` drawn so far, which may be null.
    vek::RasterPtr CreatePlateImage(const WClrColorSpaceDeviceN& space, int index, const _RIMAGE* marks) const;
    DeviceN_Plate_Type PlateType(int index) const;
    int PlateCount() const { return static_cast<int>(m_plates.size()); }
    /// The plate of the transparency, or null.
    _RIMAGE* TransparencyPlate() const;
    /// The transparency that painting `plate` takes into account; null for the transparency itself.
    _RIMAGE* TransparencyFor(const _RIMAGE* plate) const;
    /// Whether there are plates beside those of registration and transparency.
    bool HasInkPlates() const;

    /// Nothing when the colour cannot be split.
    std::optional<PlatePaint> PaintFor(const CLR_COLORSPEC& color, int index) const;
    /// Whether the plate is left alone by the drawing in progress.
    bool Skips(const PlatePaint& paint) const { return m_overprinting && !paint.hasInk; }

    // Overprinting.

    bool OverprintApplies() const;
    /// Whether `color` overprints by itself, as the host or the black threshold decide.
    bool OverprintsByItself(const CLR_COLORSPEC* color) const;
    void SetOverprinting(bool on);

    // Drawing.

    UDI_RC DrawShape(const UDI_POLYCURVE& shape);
    UDI_RC DrawFill(const UDI_POLYCURVE& shape) override;
    /// The fills of complex fills make the plates of the shape's `outline` too, which may be null, before their own.
    UDI_RC DrawFountain(vek::PathView path, const CLR_COLORSPEC* outline, const TOV_FOUNTAINFILL& fountain,
                        const tagRECT& box, bool overprints);
    UDI_RC DrawPostScriptPlaceholder(vek::PathView path, const CLR_COLORSPEC* outline);
    /// Puts what `render(index, buffer, band)` puts at the origin of `buffer` on `plates[index]`, where the path
    /// covers `area`, band by band.
    using BandRenderer = std::function<bool(size_t index, _RIMAGE* buffer, const tagRECT& band)>;
    UDI_RC PaintInBands(vek::PathView path, const tagRECT& area, std::span<_RIMAGE* const> plates,
                        const BandRenderer& render);
    /// Paints an editor's mark straight onto every plate, whatever the colour would overprint.
    UDI_RC PaintMark(const Primitive& mark, const CLR_COLORSPEC& color);
    /// Paints every plate through the coverage image, and clears it again.
    UDI_RC PaintCoverage(const tagRECT& pixels, const CLR_COLORSPEC& color);
    /// `duotoneChannels`, for a duotone separated into plates, holds a bit for each CMYK channel that its process
    /// inks print in.
    UDI_RC DrawImageOnPlates(const UDI_IMAGE& payload, UDIIMG& image, const RIPImagePlacement& placement,
                             std::optional<uint32_t> duotoneChannels = std::nullopt);
    /// The process plate of a duotone that overprints: only the channels of its inks.
    UDI_RC OverprintDuotoneProcess(UDIIMG& picture, const RIPImagePlacement& placement,
                                   const VekGfx::rip::ImageTarget& target, uint32_t channels);
    /// Whether `image` merges with the colours below it in a way that must be worked out in process colour.
    bool MergesWithWhatLiesBelow(const UDIIMG& image) const;
    UDI_RC FlattenUnder(const UDI_IMAGE& payload, UDIIMG& image, const RIPImagePlacement& placement);
    /// Whether `image` lets what lies below show through while overprinting is on.
    bool IsTranslucentOverprint(const UDI_IMAGE& payload, const UDIIMG& image) const;
    UDI_RC DrawTranslucentOverprint(const UDI_IMAGE& payload, UDIIMG& image, const RIPImagePlacement& placement);
    /// Copies of the plates under the device rectangle `area`, one for each plate; null for the transparency plate.
    bool CopyPlates(const tagRECT& area, std::vector<vek::RasterPtr>& copies) const;
    /// Clears every plate under the image.
    UDI_RC KnockOut(const UDI_IMAGE& payload, const UDIIMG& image, const RIPImagePlacement& placement);
    /// Whether the image puts ink on plate `index`.
    bool HasInkOn(const UDIIMG& image, int index) const;
    /// The part of `image` inside the clip box, with `placement` changed to it; null where cropping does not pay.
    udi::ImagePtr CropToClip(UDIIMG& image, RIPImagePlacement& placement);
    /// What plate `index` shows of `image`; null where it takes none of its ink and `blankless` is set.
    udi::ImagePtr PictureFor(UDIIMG& image, int index, bool blankless) const;
    /// The six ink plates of a spot-ink image printed into the port's process colour.
    udi::ImagePtr SixInksAsProcess(const UDIIMG& image) const;
    /// One of the six inks of the process colours in `colors`.
    udi::ImagePtr ChannelPicture(const UDIIMG& image, const _RIMAGE* colors, DeviceN_Plate_Type type) const;
    udi::ImagePtr BlankPicture(const UDIIMG& image, DeviceN_Plate_Type type) const;

    // Results.

    /// Consumes the plates.
    UDIIMG* BuildResult();
    /// The plates printed over each other into `composite`, which is created when null.
    bool Overprint(vek::RasterPtr& composite, const WClrColorSpaceDeviceN& space,
                   std::span<const _RIMAGE* const> plates) const;
    /// The context in which plates are printed into a composite of `type`.
    ColorSystem::ColorContext CompositeContext(R_IMG_ENUM type) const;
    void UnmergeBackground(_RIMAGE* image, const _RIMAGE* alpha) const;
    /// The handle in the record's composite type, when it has no spot inks. `overprinted` tells a composite from a
    /// handle of the process plate alone.
    UDIIMG* ConvertedResult(UDIIMG* handle, bool overprinted) const;
    int64_t AnswerAreaImage(udi::AreaImageRequest* request);

    bool m_sixInk = false;
    bool m_overprinting = false;
    bool m_inText = false;
    std::unique_ptr<WClrColorSpaceDeviceN> m_space;
    std::vector<vek::RasterPtr> m_plates;  ///< One for each plate of the space, in its order.
    vek::RasterPtr m_composite;            ///< For a composite result.
    vek::RasterPtr m_coverage;             ///< With transparency: all zero between drawings.
    VekGfx::rip::FillBands m_fillBands;    ///< For fountains and PostScript fills.
    R_IMG_ENUM m_flatType = kRasterBGR;    ///< Into which spot-ink images are printed that cannot be separated.
};
