// Runs a PostScript page and reports what it paints: paths, and images with their samples.
//
// The interpreter is Ghostscript ("gs" on the search path), in a process of its own that can neither reach the user's
// files nor start a command, and that is stopped when it passes its limits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/export.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/vector.h"

namespace vek::postscript {

/// The index of no clip.
inline constexpr int kUnclipped = -1;

struct Clip {
    VekCrv::Polycurve path;
    bool evenOdd = false;
    int outer = kUnclipped;  ///< The clip that this one narrows; it comes earlier in the list.
};

/// A round pen without dashes. Other pens arrive as the areas that they cover.
struct Pen {
    int32_t width = 0;
    int cap = 0;   ///< 0 butt, 1 round, 2 square.
    int join = 0;  ///< 0 miter, 1 round, 2 bevel.
    double miterLimit = 10;
};

/// One stroked or filled path. The subpaths of a filled one are closed.
struct Mark {
    VekCrv::Polycurve path;
    CLR_COLORSPEC color;
    std::optional<Pen> pen;
    bool evenOdd = false;
    int clip = kUnclipped;
};

enum class Samples {
    Stencil,  ///< One bit a pixel, the leftmost in the top bit; a set bit is painted in the image's colour.
    Gray,     ///< One byte a pixel.
    Indexed,  ///< One byte a pixel, an entry of the image's palette.
    Rgb,      ///< Three bytes a pixel.
    Cmyk,     ///< Four bytes a pixel: cyan, magenta, yellow and black ink, 0 for none.
    Spots,    ///< One byte a pixel for each of the image's spot inks, in their order: the amount of it, 0 for none.
};

/// An ink that is not one of the four process inks, and the CMYK inks, from 0 to 255, that its solid tint prints as.
/// A tint of it prints as that much of each of them.
struct SpotInk {
    std::string name;  ///< As the page names it, any bytes.
    std::array<uint8_t, 4> cmyk{};
};

/// A sampled image, or paint that the interpreter turned into pixels at the page's resolution.
struct VEKPLATFORM_API Image {
    int32_t width = 0;
    int32_t height = 0;
    Samples samples = Samples::Rgb;
    bool masked = false;  ///< Only the pixels that its mask sets were painted.
    bool interpolate = false;
    /// From the grid of samples (one unit a sample, row 0 first) to document units from the left-bottom corner.
    MATRIX toPage;
    CLR_COLORSPEC color;  ///< That of a stencil.
    /// The entries of an indexed image, one after the other: RGB, or CMYK inks, from 0 to 255.
    std::vector<uint8_t> palette;
    bool paletteOfInks = false;
    std::vector<SpotInk> spots;  ///< The inks of Spots samples.
    int clip = kUnclipped;

    size_t RowBytes() const;
    int32_t PaletteEntries() const { return static_cast<int32_t>(palette.size() / (paletteOfInks ? 4 : 3)); }
    size_t MaskRowBytes() const { return masked ? (static_cast<size_t>(width) + 7) / 8 : 0; }
};

/// A colour of a blend, and where it lies: from 0 at the start of an axial blend to 1 at its end, or from 0 at the
/// centre of a radial one to 1 on its outer circle.
struct BlendStop {
    double at = 0;
    CLR_COLORSPEC color;
};

/// A blend between colours along a line, or round a centre; the last colours go on beyond its ends.
struct Blend {
    bool radial = false;
    TamMath::Vector2d from;        ///< The start, or the centre.
    TamMath::Vector2d to;          ///< The end, or where the circle's x axis meets the outer circle.
    TamMath::Vector2d across;      ///< Where the circle's y axis meets the outer circle; nothing for a line.
    std::vector<BlendStop> stops;  ///< In order, two or more.
    int clip = kUnclipped;
};

/// Coordinates are document units from the left-bottom corner of the page. Text has become paths.
/// Each call answers false to stop the page, which then fails.
class PageSink {
public:
    virtual ~PageSink() = default;
    /// `clips` holds every clip met so far; the mark's clip is one of them.
    virtual bool Draw(const Mark& mark, std::span<const Clip> clips) = 0;
    virtual bool BeginImage(const Image& image, std::span<const Clip> clips) = 0;
    /// The next whole rows of the image begun last, and the same rows of its mask when it has one.
    virtual bool AddRows(int32_t first, int32_t count, std::span<const uint8_t> pixels,
                         std::span<const uint8_t> mask) = 0;
    /// Every row has come.
    virtual bool EndImage() = 0;
    /// Paints the whole clip.
    virtual bool DrawBlend(const Blend& blend, std::span<const Clip> clips) = 0;
};

struct Limits {
    int milliseconds = 20'000;
    size_t outputBytes = size_t{256} << 20;
};

/// What the interpreter turns into pixels itself (shadings, but for the blends that a fountain holds, and shading
/// patterns and tiling patterns of too many cells), and how finely. The area also bounds the cells of a tiling pattern.
struct Raster {
    double dotsPerInch = 300;
    tagRECT area{};  ///< What can be seen, in document units from the left-bottom corner of the page.
};

/// Runs the page and hands what it paints to `sink` as it comes. False when the file cannot be read, the interpreter
/// is missing, a limit is passed, the page has an error, or the sink stops it; the sink may have had part of the page.
/// An image is refused before anything is allocated for it when its size could not come through the output limit.
VEKPLATFORM_API bool Interpret(std::u16string_view path, PageSink& sink, const Raster& raster,
                               const Limits& limits = {});

}  // namespace vek::postscript
