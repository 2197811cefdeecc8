// PostScript fills: a page is written and interpreted, and what it paints is sent to the port as it comes: paths as
// shapes, and images, with what the interpreter turned into pixels, as image handles.
#include "vekgfx/fill/postscript_fill.h"

#include <algorithm>
#include <ranges>

#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/postscript/fill_page.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/host/locks.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/postscript/interpreter.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace VekGfx {
namespace {

namespace ps = vek::postscript;

constexpr double kUnitsPerInch = 254000;

// Shadings and pattern colours become pixels as fine as the port's, over what the box shows of the page.
ps::Raster RasterFor(IUDI& port, const tagRECT& box) {
    const tagSIZE pixels = AskDeviceSize(port, box);
    const int64_t width = std::abs(int64_t{box.right} - box.left);
    constexpr double kFallbackDotsPerInch = 300;
    const double dotsPerInch = pixels.cx > 0 && width > 0 ? pixels.cx * kUnitsPerInch / width : kFallbackDotsPerInch;
    const auto [x, y] = kPostScriptPageCenter;
    return {dotsPerInch, TamMath::Translated(box, x, y)};
}

bool InterpretFill(const TOV_PSFILL& fill, const tagRECT& box, const ps::Raster& raster, ps::PageSink& sink) {
    const vek::ScopedTempFile file = WritePostScriptFillFile(fill, box);
    return file.id() != 0 && ps::Interpret(TMPGetTmpFileName(file.id()), sink, raster);
}

// One fill at a time, from the first question to the port to the last clip taken off it.
TamUtils::ThreadLock& InterpreterLock() {
    static TamUtils::ThreadLock lock;
    return lock;
}

const MATRIX kIntoDocument = TamMath::ConstructTranslationMatrix(-kPostScriptPageCenter.x, -kPostScriptPageCenter.y);

TOV_OUTLINE OutlineOf(const ps::Pen& pen, const CLR_COLORSPEC& color) {
    TOV_OUTLINE outline(color, pen.width);
    outline.cap = static_cast<LineCap>(pen.cap);
    outline.join = static_cast<LineJoin>(pen.join);
    outline.SetMiterLimitRatio(pen.miterLimit);
    return outline;
}

// An image that is being filled row by row, and its mask. Ports smooth the pixels of an image that they enlarge, so
// samples that are to stay sharp are repeated until each is about a device pixel, or as many of them as fit, and the
// bits of the mask with them.
class IncomingImage {
public:
    IncomingImage(const ps::Image& image, double dotsPerInch) : m_image(image) {
        if (image.interpolate)
            return;
        constexpr double kLargestRaster = double{1 << 26};
        const double bytes = static_cast<double>(image.RowBytes()) * image.height;
        const double room = std::max(1.0, std::sqrt(kLargestRaster / std::max(bytes, 1.0)));
        const auto repeat = [&](double across) {
            return static_cast<int32_t>(std::clamp(std::floor(across * dotsPerInch / kUnitsPerInch), 1.0, room));
        };
        m_repeatX = repeat(std::hypot(image.toPage.m11, image.toPage.m21));
        m_repeatY = repeat(std::hypot(image.toPage.m12, image.toPage.m22));
    }

    bool Allocate() {
        const uint32_t dotsPerInch = DotsPerInch();
        R_IMG_ENUM type = kRasterBGR;
        switch (m_image.samples) {
            case ps::Samples::Stencil: type = kRasterMono; break;
            case ps::Samples::Gray: type = kRasterGray; break;
            case ps::Samples::Indexed: type = kRasterPaletted8; break;
            case ps::Samples::Rgb: break;
            case ps::Samples::Cmyk: type = kRasterCMYK; break;
            case ps::Samples::Spots: break;
        }
        if (m_image.samples == ps::Samples::Spots) {
            m_handle = SpotImage(dotsPerInch);
            m_plates.resize(m_image.spots.size());
            return m_handle && UDIIMGGetBaseDeviceNImage(m_handle.get(), m_plates.data());
        }
        const vek::PalettePtr palette = PaletteOf(m_image);
        if (m_image.samples == ps::Samples::Indexed && !palette)
            return false;
        m_handle.reset(UDIIMGCreate(type, palette.get(), Width(), Height(), dotsPerInch, dotsPerInch));
        if (m_image.masked)
            m_mask.reset(
                UDIIMGCreateRIMAGEEx(kRasterMono, nullptr, Width(), Height(), dotsPerInch, dotsPerInch, kRasterTiled));
        return m_handle && UDIIMGGetBaseImage(m_handle.get()) && (!m_image.masked || m_mask);
    }

    bool AddRows(int32_t first, int32_t count, std::span<const uint8_t> pixels, std::span<const uint8_t> mask) {
        _RIMAGE* raster = UDIIMGGetBaseImage(m_handle.get());
        const size_t rowBytes = m_image.RowBytes();
        for (int32_t row = 0; row < count; ++row) {
            Widen(pixels.subspan(static_cast<size_t>(row) * rowBytes, rowBytes));
            if (!m_plates.empty()) {
                if (!AddPlateRows((first + row) * m_repeatY))
                    return false;
                continue;
            }
            for (int32_t copy = 0; copy < m_repeatY; ++copy) {
                if (!RIPSetImageData(raster, 0, (first + row) * m_repeatY + copy, Width(), 1,
                                     static_cast<int32_t>(m_row.size()), m_row))
                    return false;
            }
        }
        if (!m_mask)
            return true;
        const size_t maskRowBytes = m_image.MaskRowBytes();
        for (int32_t row = 0; row < count; ++row) {
            WidenBits(mask.subspan(static_cast<size_t>(row) * maskRowBytes, maskRowBytes), true);
            for (int32_t copy = 0; copy < m_repeatY; ++copy) {
                if (!RIPSetImageData(m_mask.get(), 0, (first + row) * m_repeatY + copy, Width(), 1,
                                     static_cast<int32_t>(m_row.size()), m_row))
                    return false;
            }
        }
        return true;
    }

    /// Answers the port's result.
    UDI_RC Draw(IUDI& port, const MATRIX& intoDocument) {
        if (m_mask && !UDIIMGSetMaskFromHPEXIMG(m_handle.get(), m_mask.get()))
            return UDIRC_NOMEMORY;
        // A blank spot-ink image starts smooth.
        if (m_image.interpolate)
            m_handle->flags |= kImageSmooth;
        else
            m_handle->flags &= ~kImageSmooth;
        // The pixels lie on a grid of whole units, large enough for the integer rectangles of an image payload.
        const double unit = UnitOfGrid();
        tagRECT whole{0, vek::Round(Height() * unit), vek::Round(Width() * unit), 0};
        const MATRIX ofPixels{1 / (unit * m_repeatX), 0, 0, 0, 1 / (unit * m_repeatY), 0};
        MATRIX toDocument = intoDocument * m_image.toPage * ofPixels;
        const bool stencil = m_image.samples == ps::Samples::Stencil;
        const TOV_FILL none;
        const TOV_OUTLINE ink(m_image.color, kInkOutlineWidth);
        DISPATTRIB bundle(&none, stencil ? &ink : nullptr);
        tagRECT box = TamMath::GetTransformedBBox(whole, toDocument);
        return UDIDrawImage(&port, &bundle, m_handle.get(), stencil ? kImageKindOneBit : kImageKindOrdinary, &whole,
                            &toDocument, &whole, &box, 0, nullptr);
    }

private:
    // Only the outline's colour counts.
    static constexpr int32_t kInkOutlineWidth = 254;

    // A blank image with a plate for each spot ink, as the colour library names it.
    udi::ImagePtr SpotImage(uint32_t dotsPerInch) const {
        auto space = std::make_unique<WClrColorSpaceDeviceN>();
        space->EnableUniqueColorPlates(true);
        const ColorSystem::ColorContext context;
        for (const ps::SpotInk& ink : m_image.spots) {
            std::u16string name(ink.name.begin(), ink.name.end());
            for (char16_t& c : name)
                c = static_cast<uint8_t>(c);
            const auto [cyan, magenta, yellow, black] = ink.cmyk;
            const std::optional<CLR_COLORSPEC> spot = WClrPaletteMgr::Instance()->FindOrAddSpotColor(
                name, CLR_COLORSPEC::MakeCMYK255(cyan, magenta, yellow, black));
            if (!spot || space->AddColorPlate(*spot, context) < 0)
                return nullptr;
        }
        if (space->GetNumPlates() != static_cast<int>(m_image.spots.size()))
            return nullptr;
        const std::vector<R_IMG_ENUM> types(m_image.spots.size(), kRasterGray);
        return udi::ImagePtr(
            UDIIMGCreateDeviceN(space.release(), types.data(), Width(), Height(), dotsPerInch, dotsPerInch));
    }

    // The widened row of every ink into its plate, as often as rows repeat.
    bool AddPlateRows(int32_t firstRow) {
        const size_t inks = m_plates.size();
        m_plateRow.resize(static_cast<size_t>(Width()));
        for (size_t ink = 0; ink < inks; ++ink) {
            for (size_t x = 0; x < m_plateRow.size(); ++x)
                m_plateRow[x] = m_row[x * inks + ink];
            for (int32_t copy = 0; copy < m_repeatY; ++copy) {
                if (!RIPSetImageData(m_plates[ink], 0, firstRow + copy, Width(), 1, Width(), m_plateRow))
                    return false;
            }
        }
        return true;
    }

    // The colours of an indexed image as the interpreter gave them: RGB, or inks of CMYK.
    static vek::PalettePtr PaletteOf(const ps::Image& image) {
        if (image.samples != ps::Samples::Indexed)
            return nullptr;
        const int32_t entries = image.PaletteEntries();
        vek::PalettePtr palette(RIPCreatePalette(image.paletteOfInks ? kPaletteCMYK : kPaletteRGB, entries));
        for (int32_t i = 0; palette && i < entries; ++i) {
            const uint8_t* entry = &image.palette[static_cast<size_t>(i) * (image.paletteOfInks ? 4 : 3)];
            const bool set =
                image.paletteOfInks
                    ? RIPSetPaletteEntry(palette.get(), i, CMYKDATA{entry[0], entry[1], entry[2], entry[3]})
                    : RIPSetPaletteEntry(palette.get(), i, RGBDATA{entry[2], entry[1], entry[0]});
            if (!set)
                return nullptr;
        }
        return palette;
    }

    int32_t Width() const { return m_image.width * m_repeatX; }
    int32_t Height() const { return m_image.height * m_repeatY; }

    // One row as the raster holds it: BGR for RGB, inks in their order, clear bits for the ink of a stencil, each
    // sample repeated.
    void Widen(std::span<const uint8_t> row) {
        if (m_image.samples == ps::Samples::Stencil) {
            WidenBits(row, false);
            return;
        }
        const bool rgb = m_image.samples == ps::Samples::Rgb;
        const size_t channels = rgb                                     ? 3
                                : m_image.samples == ps::Samples::Cmyk  ? 4
                                : m_image.samples == ps::Samples::Spots ? m_image.spots.size()
                                                                        : 1;
        m_row.resize(static_cast<size_t>(Width()) * channels);
        for (int32_t x = 0; x < Width(); ++x) {
            const uint8_t* from = &row[static_cast<size_t>(x / m_repeatX) * channels];
            uint8_t* to = &m_row[static_cast<size_t>(x) * channels];
            for (size_t channel = 0; channel < channels; ++channel)
                to[channel] = from[rgb ? channels - 1 - channel : channel];
        }
    }

    // A row of bits, each repeated; `keep` leaves them as they are, else a set bit becomes a clear one.
    void WidenBits(std::span<const uint8_t> row, bool keep) {
        m_row.assign((static_cast<size_t>(Width()) + 7) / 8, keep ? 0x00 : 0xFF);
        for (int32_t x = 0; x < Width(); ++x) {
            const int32_t from = x / m_repeatX;
            if (row[static_cast<size_t>(from / 8)] & (0x80 >> (from % 8)))
                m_row[static_cast<size_t>(x / 8)] ^= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }

    uint32_t DotsPerInch() const {
        const double across = std::hypot(m_image.toPage.m11, m_image.toPage.m21) / m_repeatX;
        return across > 0 ? static_cast<uint32_t>(std::clamp(kUnitsPerInch / across, 1.0, 100000.0)) : 72;
    }

    double UnitOfGrid() const {
        const double across = std::max(std::hypot(m_image.toPage.m11, m_image.toPage.m21) / m_repeatX,
                                       std::hypot(m_image.toPage.m12, m_image.toPage.m22) / m_repeatY);
        const double widest = std::max(Width(), Height());
        constexpr double kLargestSide = 1 << 30;
        return std::clamp(std::round(across), 1.0, std::max(1.0, std::floor(kLargestSide / widest)));
    }

    ps::Image m_image;
    int32_t m_repeatX = 1;
    int32_t m_repeatY = 1;
    udi::ImagePtr m_handle;
    vek::RasterPtr m_mask;
    std::vector<uint8_t> m_row;
    std::vector<_RIMAGE*> m_plates;  ///< Of a spot-ink image, owned by its handle.
    std::vector<uint8_t> m_plateRow;
};

// Sends what the page paints, and keeps the port's clips and fill mode in step with it.
class PageSender final : public ps::PageSink {
public:
    PageSender(IUDI& port, const tagRECT& box, double dotsPerInch)
        : m_port(port), m_box(box), m_dotsPerInch(dotsPerInch) {}
    PageSender(const PageSender&) = delete;
    PageSender& operator=(const PageSender&) = delete;
    ~PageSender() override { PopClipsDownTo(0); }

    bool Draw(const ps::Mark& mark, std::span<const ps::Clip> clips) override {
        Start();
        return SelectClip(mark.clip, clips) && SendPath(mark);
    }

    bool BeginImage(const ps::Image& image, std::span<const ps::Clip> clips) override {
        Start();
        m_image.emplace(image, m_dotsPerInch);
        return SelectClip(image.clip, clips);
    }

    // The raster is made when its first rows have come, not on the claim alone.
    bool AddRows(int32_t first, int32_t count, std::span<const uint8_t> pixels,
                 std::span<const uint8_t> mask) override {
        return m_image && (first > 0 || m_image->Allocate()) && m_image->AddRows(first, count, pixels, mask);
    }

    bool EndImage() override {
        if (!m_image)
            return false;
        const UDI_RC result = m_image->Draw(m_port, kIntoDocument);
        m_image.reset();
        return !IsFailure(result);
    }

    // The blend fills what the page's clips leave of the fill's box. A radial fountain's first stop lies on its edge.
    bool DrawBlend(const ps::Blend& blend, std::span<const ps::Clip> clips) override {
        Start();
        if (!SelectClip(blend.clip, clips))
            return false;
        tagRECT area = m_box;
        for (int clip = blend.clip; clip != ps::kUnclipped; clip = clips[clip].outer) {
            VekCrv::Polycurve path = clips[clip].path;
            path.TransformPoints(kIntoDocument);
            if (!TamMath::IntersectRect(area, VekCrv::GetTightBBox(path)))
                return true;
        }
        const TamMath::Vector2d move = kIntoDocument.Origin();
        const TamMath::Bounds bounds{static_cast<double>(area.left), static_cast<double>(area.top),
                                     static_cast<double>(area.right), static_cast<double>(area.bottom)};
        TOV_FILL fill;
        fill.SetType(TovFillType::Fountain);
        TOV_FOUNTAINFILL& fountain = fill.GetFountain();
        fountain.SetType(blend.radial ? ClrFountainFillType::Radial : ClrFountainFillType::Linear);
        const auto position = [&](double at) {
            return static_cast<uint16_t>(vek::Round((blend.radial ? 1 - at : at) * CLR_FOUNTCOLOR::kEndPosition));
        };
        if (blend.radial) {
            for (const ps::BlendStop& stop : std::views::reverse(blend.stops))
                fountain.GetColors().Append(stop.color, position(stop.at));
        } else {
            for (const ps::BlendStop& stop : blend.stops)
                fountain.GetColors().Append(stop.color, position(stop.at));
        }
        // The circles become ellipses under a matrix that stretches or slants the page.
        fountain.SetAnisotropic(blend.radial);
        const bool placed =
            blend.radial
                ? SetPlanarFillParams(fountain, blend.from + move, blend.to + move, blend.across + move, bounds, {})
                : SetLinearFillParams(fountain, blend.from + move, blend.to + move, {}, bounds, MATRIX());
        if (!placed)
            return false;
        SelectRule(false);
        const TOV_OUTLINE none;
        DISPATTRIB bundle(&fill, &none);
        const VekCrv::RectanglePath rectangle = VekCrv::BuildRectangle(area);
        return !IsFailure(Send(m_port, UDI_POLYCURVE(&bundle, rectangle, &area, &area)));
    }

private:
    // The port hears nothing before the page paints.
    void Start() {
        if (!m_modeOfCaller)
            m_modeOfCaller.emplace(m_port, m_mode);
    }

    void SelectRule(bool evenOdd) {
        const UDIFILLMODE mode = evenOdd ? kFillModeAlternate : kFillModeWinding;
        if (std::exchange(m_mode, mode) != mode)
            Send<UDIMSG_SETFILLMODE>(m_port, mode);
    }

    void PopClipsDownTo(size_t depth) {
        for (; m_pushed.size() > depth; m_pushed.pop_back())
            Send<UDIMSG_REMOVELASTCLIPPINGREGION>(m_port);
    }

    // An inner clip has a higher index than those round it, so the pushed ones are sorted.
    bool SelectClip(int clip, std::span<const ps::Clip> clips) {
        std::vector<int> missing;
        for (; clip != ps::kUnclipped && !std::ranges::binary_search(m_pushed, clip); clip = clips[clip].outer)
            missing.push_back(clip);
        PopClipsDownTo(std::ranges::upper_bound(m_pushed, clip) - m_pushed.begin());
        m_pushed.reserve(m_pushed.size() + missing.size());
        for (; !missing.empty(); missing.pop_back()) {
            const ps::Clip& next = clips[missing.back()];
            SelectRule(next.evenOdd);
            VekCrv::Polycurve path = next.path;
            path.TransformPoints(kIntoDocument);
            if (PushClip(m_port, UDIRGN::OverPath(path), kClipModeIntersect) != UDIRC_OK)
                return false;
            m_pushed.push_back(missing.back());
        }
        return true;
    }

    bool SendPath(const ps::Mark& mark) {
        const TOV_FILL fill = mark.pen ? TOV_FILL() : TOV_FILL(mark.color);
        const TOV_OUTLINE outline = mark.pen ? OutlineOf(*mark.pen, mark.color) : TOV_OUTLINE();
        if (!mark.pen)
            SelectRule(mark.evenOdd);
        DISPATTRIB bundle(&fill, &outline);
        VekCrv::Polycurve path = mark.path;
        path.TransformPoints(kIntoDocument);
        tagRECT box = VekCrv::GetTightBBox(path);
        // As far as the longest miter, or the corner of a square cap, can reach.
        const int32_t reach = mark.pen ? vek::Round(outline.width * std::max(mark.pen->miterLimit / 2, 1.0)) : 0;
        tagRECT outlinedBox = TamMath::Inflated(box, reach, reach);
        return !IsFailure(Send(m_port, UDI_POLYCURVE(&bundle, path, &box, &outlinedBox)));
    }

    IUDI& m_port;
    tagRECT m_box;
    double m_dotsPerInch;
    UDIFILLMODE m_mode = kFillModeWinding;
    std::optional<ScopedFillMode> m_modeOfCaller;
    std::vector<int> m_pushed;
    std::optional<IncomingImage> m_image;
};

}  // namespace
}  // namespace VekGfx

int LoadPostScriptFillInterpreter(IUDI* port, const TOV_PSFILL* fill, const tagRECT* box) {
    if (!port || !fill || !box)
        return 0;
    const TamUtils::WriteLock lock(VekGfx::InterpreterLock());
    return VekGfx::GuardedOr(0, [&] {
        const tagRECT upward = TamMath::Upward(*box);
        const vek::postscript::Raster raster = VekGfx::RasterFor(*port, upward);
        VekGfx::PageSender sender(*port, upward, raster.dotsPerInch);
        return VekGfx::InterpretFill(*fill, upward, raster, sender);
    });
}
