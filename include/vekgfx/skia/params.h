// The creation record of the port that draws on a Skia canvas (`UDIPORT_SKIA`).
#pragma once

#include <cstdint>

#include "include/core/SkRefCnt.h"
#include "include/core/SkSurface.h"
#include "vekgfx/port/callback_data.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/geometry.h"

class SkCanvas;
struct _RIMAGE;

/// The port keeps a pointer to the record, which must outlive it and whose settings must not change meanwhile.
///
/// The port draws on `canvas` when there is one; else into a raster that it creates; else, without `createRaster`,
/// into `raster`. With none of these to draw on, no port is made.
struct UDI_SKIA_PARAM {
    /// The byte order of a pixel. The numbers are those of `SkColorType`.
    enum class ColorType : int32_t { Rgba = 4, Bgra = 6 };
    /// The numbers are those of `SkAlphaType`.
    enum class AlphaType : int32_t { Opaque = 1, Premultiplied = 2, Unpremultiplied = 3 };

    /// The part of the document that fills `width` x `height` pixels. Its bottom lands on row 0, as in every raster
    /// image; with `noFlip` its top does, as on a screen.
    tagRECT sourceRect{};
    bool noFlip = false;
    TOV_CALLBACK_DATA callbacks;

    /// A single-tile RGBA or BGRA image, whose clip rectangle is honoured. The port stores a raster that it creates
    /// here, transparent at first; either way it is the caller's to destroy.
    _RIMAGE* raster = nullptr;
    bool createRaster = true;
    ColorType colorType = ColorType::Bgra;
    int32_t width = 0;
    int32_t height = 0;

    /// Borrowed. Its matrix and clip stay in force, and it is left as it was found.
    SkCanvas* canvas = nullptr;
    /// The surface of `canvas`, which lets the chain read back what it has drawn. The record holds a reference, which
    /// its copies share and a move hands on.
    sk_sp<SkSurface> surface;

    bool antiAliasing = true;
    /// Images get hard edges and are not smoothed, whatever `antiAliasing` says.
    bool antiAliasingOverride = false;
    /// Shapes are shown as thin lines, and images in faint grey.
    bool wireframe = false;
    /// Off: a pattern stands in for PostScript fills.
    bool interpretsPostScript = true;
    /// Text of at most this many pixels is drawn as bars.
    int32_t greekingThreshold = 0;

    /// What the pixels mean. Without a valid one they are in the context of the drawing.
    ColorSystem::ColorContext colorContext;
    AlphaType alphaType = AlphaType::Premultiplied;

    /// Images are drawn from their full resolution, not from the level that fits.
    bool fullSizeImages = false;
    /// Thin outlines become lines of one pixel.
    bool hairlines = true;
    /// The canvas itself draws every fountain, pattern and mesh, some of which filters would otherwise rasterise.
    bool extendedRendering = false;
    /// Effects are rasterised at no more than `effectResolution` pixels an inch; a resolution of 0 is no limit.
    bool limitEffectResolution = false;
    uint32_t effectResolution = 0;
};
