// Conversion of colours and raster lines from one colour context into another, optionally through a proofing device.
//
// Results are those of lcms2 for the same profiles and intent, with these exceptions: white and no ink convert into
// each other exactly, grey becomes black ink only, and six inks are CMYK with empty orange and green.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

namespace ColorSystem {

/// A converter is a small value that costs nothing to make: the transforms behind it are built on first use and
/// cached for the process. Its const members may be called from several threads.
class VEKPLATFORM_API ColorConverter {
public:
    /// Converts between the models of one context.
    explicit ColorConverter(const ColorContext& context) : m_source(context), m_destination(context) {}
    /// A profile that `destination` lacks is taken from `source`; the intent is that of `destination`, if valid.
    ColorConverter(const ColorContext& source, const ColorContext& destination)
        : m_source(source), m_destination(destination) {}
    /// As above, by way of the device of `proof` when that is not null and its context is valid.
    ColorConverter(const ColorContext& source, const ProofColorSettings* proof, const ColorContext& destination);

    static std::shared_ptr<ColorConverter> Create(const ColorContext& source, const ProofColorSettings* proof,
                                                  const ColorContext& destination);

    const ColorContext& GetSourceColorContext() const { return m_source; }
    const ColorContext& GetDestinationColorContext() const { return m_destination; }

    /// Whether the two-argument Convert turns spots and DeviceN colours into process colours, and into which model
    /// (CMYK, or else RGB). Off by default.
    void SetConvertSpotColors(bool convert, ColorModel model);

    /// Converts into the destination's own space (see GetTargetType). A colour whose model and profile already fit
    /// is not touched; nor are spots, registration and invalid colours, and a DeviceN colour keeps its plates.
    /// `result` may be `color`. False, with `result` unchanged, when no transform can be built.
    bool Convert(const CLR_COLORSPEC& color, CLR_COLORSPEC& result) const;

    /// Converts any valid colour into the process type `type`. `result` may be `color`. False, with `result`
    /// unchanged, for an invalid colour and for a spot, Index, Registration or DeviceN type other than its own.
    bool Convert(const CLR_COLORSPEC& color, ClrColorType type, CLR_COLORSPEC& result) const;

    /// The device colour (red in the low byte); black for a colour that cannot be converted.
    uint32_t ConvertToCOLORREF(const CLR_COLORSPEC& color) const;

    /// The type that colours or pixels of the process type `type` have in the destination: the same when that has a
    /// profile for their model, else Rgb or Cmyk255, by its blending model.
    ClrColorType GetTargetType(ClrColorType type) const;

    /// Converts `count` packed pixels. The formats are Rgb, Rgba, Bgra, Gray, Lab, LabOffset, the three CMYK types
    /// (all four bytes of 0 to 255 here) and SixInk (six bytes, 255 for no ink). Alpha is carried over, or is 255.
    /// The buffers may be the same when the pixels do not grow. False, with nothing written, for other formats.
    bool ConvertPixels(const uint8_t* source, ClrColorType sourceFormat, uint8_t* destination,
                       ClrColorType destinationFormat, size_t count) const;

    /// ConvertPixels for `height` lines of `width` pixels; strides are in bytes and may be negative.
    bool ConvertRasterLines(const uint8_t* source, ClrColorType sourceFormat, ptrdiff_t sourceStride,
                            uint8_t* destination, ClrColorType destinationFormat, ptrdiff_t destinationStride,
                            size_t width, size_t height) const;

    /// Bytes in one pixel of a raster format; 0 for a type that is none.
    static size_t GetPixelSize(ClrColorType format);

private:
    friend class Route;

    ColorContext m_source;
    ColorContext m_destination;
    ColorContext m_proof;
    std::optional<ColorModel> m_spotModel;
};

using SimpleColorConverter = ColorConverter;

struct DisplayColorConverter {
    /// A converter from `context` to the display, through `proof` when given. CMYK and grey results are those of the
    /// proofing device, or else of `context`.
    VEKPLATFORM_API static std::shared_ptr<ColorConverter> Create(const ColorContext& context,
                                                                  const ProofColorSettings* proof);
};

}  // namespace ColorSystem

/// Base of the objects that carry a whole document from one context into another.
class CColorConverterBase {
public:
    CColorConverterBase(const ColorSystem::ColorContext& source, const ColorSystem::ColorContext& destination)
        : m_converter(source, destination) {}
    virtual ~CColorConverterBase() = default;

    const ColorSystem::ColorContext& GetSourceColorContext() const { return m_converter.GetSourceColorContext(); }
    const ColorSystem::ColorContext& GetDestinationColorContext() const {
        return m_converter.GetDestinationColorContext();
    }
    const ColorSystem::ColorConverter& GetColorConverter() const { return m_converter; }

private:
    ColorSystem::ColorConverter m_converter;
};
