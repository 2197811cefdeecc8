// What `IUDI::CanDoEffect` asks a chain: can it draw this by itself? Where it cannot, a filter emulates the effect.
//
// The argument is null unless one is named. Numbered ids have a telling alias.
#pragma once

#include <cstdint>

enum UDIEFFECT : uint32_t {
    /// Lenses other than bitmap lenses. Argument: the `TOV_LENS`, or null.
    UDIEFFECT_LENS = 1,
    /// One clipping region that replaces the clip.
    UDIEFFECT_ID2 = 2,
    kEffectClipRegion = UDIEFFECT_ID2,
    /// Shapes with container content.
    UDIEFFECT_CONTAINER = 3,
    /// Argument: the `TOV_FILL`, or null for every fill.
    UDIEFFECT_FILL = 4,
    /// A stack of clipping regions.
    UDIEFFECT_ID5 = 5,
    kEffectClipStack = UDIEFFECT_ID5,
    /// Uniformly filled text. Argument: the text `MATRIX`, or null.
    UDIEFFECT_ID6 = 6,
    kEffectFilledText = UDIEFFECT_ID6,
    UDIEFFECT_ID7 = 7,
    kEffectOutlinedText = UDIEFFECT_ID7,
    /// Text with a fountain or tiled fill.
    UDIEFFECT_ID8 = 8,
    kEffectPatternedText = UDIEFFECT_ID8,
    UDIEFFECT_ID9 = 9,
    kEffectImage = UDIEFFECT_ID9,
    /// Images with a clip path (`UDIMSG_POLYCURVEIMAGE`).
    UDIEFFECT_ID10 = 10,
    kEffectClippedImage = UDIEFFECT_ID10,
    UDIEFFECT_ID11 = 11,
    kEffectPatternFill = UDIEFFECT_ID11,
    UDIEFFECT_TINT = 12,
    /// Argument: a `udi::TransformedShape`, or null.
    UDIEFFECT_GLOBALTRANSFO = 13,
    /// `IUDI::PolyCurveFill` of any path.
    UDIEFFECT_ID14 = 14,
    kEffectUniformPathFill = UDIEFFECT_ID14,
    UDIEFFECT_MAPPINGMODE = 15,
    /// Argument: the `TOV_OUTLINE`.
    UDIEFFECT_OUTLINE = 17,
    UDIEFFECT_ID18 = 18,
    kEffectMaskedImage = UDIEFFECT_ID18,
    /// Argument: the raster type as a 32-bit value, or null for every type.
    UDIEFFECT_ID19 = 19,
    kEffectImageType = UDIEFFECT_ID19,
    /// Tile sizes in percent of the object. Argument: the `TOV_FILL`, or null.
    UDIEFFECT_ID20 = 20,
    kEffectRelativeTiles = UDIEFFECT_ID20,
    /// Structured text, so that the positioned characters that repeat it can be left out.
    UDIEFFECT_ID21 = 21,
    kEffectTextStream = UDIEFFECT_ID21,
    UDIEFFECT_ID22 = 22,
    kEffectMetafile = UDIEFFECT_ID22,
    UDIEFFECT_ID23 = 23,
    kEffectEnhancedMetafile = UDIEFFECT_ID23,
    /// Rotated, skewed and mirrored images.
    UDIEFFECT_ID24 = 24,
    kEffectSkewedImage = UDIEFFECT_ID24,
    /// Images with an alpha mask.
    UDIEFFECT_ID25 = 25,
    kEffectSoftMask = UDIEFFECT_ID25,
    /// Takes the last replacing region as it is, and reports its own clip box.
    UDIEFFECT_ID26 = 26,
    kEffectReplayedClip = UDIEFFECT_ID26,
    /// Shapes shown in draft quality.
    UDIEFFECT_ID27 = 27,
    kEffectDraftShapes = UDIEFFECT_ID27,
    /// Argument: the `TOV_LENS`, or null.
    UDIEFFECT_ID28 = 28,
    kEffectBitmapLens = UDIEFFECT_ID28,
    /// Filling open subpaths. Argument: the `TOV_FILL`.
    UDIEFFECT_ID29 = 29,
    kEffectOpenPathFill = UDIEFFECT_ID29,
    UDIEFFECT_ID30 = 30,
    kEffectMesh = UDIEFFECT_ID30,
    /// Meshes reduced to plain patches. Argument: the patch count as a 32-bit value, or null.
    UDIEFFECT_ID31 = 31,
    kEffectSimpleMesh = UDIEFFECT_ID31,
    /// A reference to a symbol, without its content.
    UDIEFFECT_ID32 = 32,
    kEffectSymbolReference = UDIEFFECT_ID32,
    /// Turned round: 1 demands that geometry arrive already transformed.
    UDIEFFECT_ID47 = 47,
    kEffectNeedsTransformedShapes = UDIEFFECT_ID47,
    /// The pieces of a stroke one at a time, not welded.
    UDIEFFECT_ID48 = 48,
    kEffectStrokePieces = UDIEFFECT_ID48,
    /// Text with any uniform fill and outline, under any matrix.
    UDIEFFECT_ID49 = 49,
    kEffectStyledText = UDIEFFECT_ID49,
    /// Turned round: 1 demands that an image's opacity be folded into its mask.
    UDIEFFECT_ID51 = 51,
    kEffectOpacityInMask = UDIEFFECT_ID51,
    /// Keeps the plates of spot inks.
    UDIEFFECT_ID52 = 52,
    kEffectSpotInks = UDIEFFECT_ID52,
    /// Text under a lens. Argument: the `TOV_LENS`, or null.
    UDIEFFECT_ID53 = 53,
    kEffectTextLens = UDIEFFECT_ID53,
    UDIEFFECT_ID54 = 54,
    kEffectBSpline = UDIEFFECT_ID54,
    /// Turned round: 1 says that the port cannot apply a merge mode. Argument: the mode as a 32-bit value.
    UDIEFFECT_ID55 = 55,
    kEffectNeedsMergeComposited = UDIEFFECT_ID55,
    /// Turned round: 1 demands that objects in DeviceN colours be expanded. Argument: the `DISPATTRIB`, or null.
    UDIEFFECT_ID56 = 56,
    kEffectNeedsDeviceNExpanded = UDIEFFECT_ID56,
    UDIEFFECT_TABLE = 57,
    /// Argument: the `TOV_VISUAL`.
    UDIEFFECT_VISUAL = 59,
    UDIEFFECT_COLORCONVERSION = 60,
    /// Meshes as they are, where they would otherwise be rasterised.
    UDIEFFECT_ID61 = 61,
    kEffectUnconvertedMesh = UDIEFFECT_ID61,
    /// A lens visual drawn as its children alone. Argument: the `TOV_FILL`.
    UDIEFFECT_ID68 = 68,
    kEffectLensFill = UDIEFFECT_ID68,
    /// Argument: the `UDIGROUPLENS`, or null.
    UDIEFFECT_ID69 = 69,
    kEffectGroupLens = UDIEFFECT_ID69,
    /// Argument: the name of the model format, a `char16_t` string.
    UDIEFFECT_ID70 = 70,
    kEffectModel3D = UDIEFFECT_ID70,
    /// Asked by hosts; the measuring and recording ports refuse it.
    UDIEFFECT_ID71 = 71,
    kEffectHostRendering = UDIEFFECT_ID71,
    /// Text in fonts that a plain glyph renderer cannot show.
    UDIEFFECT_ID73 = 73,
    kEffectSpecialFonts = UDIEFFECT_ID73,
    /// Asked by hosts; the canvas ports accept it.
    UDIEFFECT_ID74 = 74,
    kEffectCanvasDrawing = UDIEFFECT_ID74,

    // Asked only by hosts; the engine's back ends just answer them.
    UDIEFFECT_ID36 = 36,
    UDIEFFECT_ID37 = 37,
    UDIEFFECT_ID43 = 43,
    UDIEFFECT_ID44 = 44,
    UDIEFFECT_ID50 = 50,
    UDIEFFECT_ID58 = 58,
    UDIEFFECT_ID63 = 63,
    UDIEFFECT_ID64 = 64,
    UDIEFFECT_ID65 = 65,
};

namespace udi {

/// The kind of object that would be sent under a global transform: the argument of `UDIEFFECT_GLOBALTRANSFO`.
enum class TransformedShape : int32_t { PolyCurve = 2, Rectangle = 3, Ellipse = 4, TextFrame = 5 };

}  // namespace udi
