// The questions that `IUDI::Request` asks of a chain. An answer of 0 means "no" or "nobody knows".
//
// `a` and `b` are the request's two arguments; those not mentioned are null. Numbered ids have a telling alias.
#pragma once

#include <cstdint>

enum UDI_REQUEST_TYPE : int32_t {
    /// Bands of a fountain fill that names no step count.
    UDIREQ_ID1 = 1,
    kReqFountainSteps = UDIREQ_ID1,
    /// Quality level for drawing images.
    UDIREQ_ID2 = 2,
    kReqBitmapQuality = UDIREQ_ID2,
    /// Text smaller than this many device pixels is drawn as bars.
    UDIREQ_ID3 = 3,
    kReqGreekingThreshold = UDIREQ_ID3,
    /// Whether fills may reach the port as raster images.
    UDIREQ_ID4 = 4,
    kReqTakesRasterImages = UDIREQ_ID4,
    /// Whether `LogToDev` gives a meaningful pixel scale.
    UDIREQ_ID5 = 5,
    kReqHasDeviceScale = UDIREQ_ID5,
    /// For hosts' own ports; the engine never asks it.
    UDIREQ_ID6 = 6,
    /// Width of a hairline in device pixels.
    UDIREQ_HAIRLINEWIDTH = 7,
    /// For hosts' own ports; the engine never asks it.
    UDIREQ_ID8 = 8,
    /// a: `tagRECT` out, the port's rectangle cut to the device's clip box.
    UDIREQ_VISIBLECLIPRECT = 9,
    /// a: `tagSIZE` out, the size in device pixels of the logical `tagRECT` at b. A chain always answers.
    UDIREQ_BITMAPDEVSIZE = 10,
    /// Whether lens shadows need a silhouette raster too.
    UDIREQ_ID11 = 11,
    kReqWantsSilhouette = UDIREQ_ID11,
    /// Whether the port takes one-bit masks and clip curves on composited images.
    UDIREQ_ID12 = 12,
    kReqTakesOneBitMasks = UDIREQ_ID12,
    /// Whether PostScript fills are interpreted, not shown as a placeholder pattern.
    UDIREQ_ID13 = 13,
    kReqInterpretsPostScript = UDIREQ_ID13,
    /// Whether the port draws pattern-filled text through a text mask.
    UDIREQ_ID14 = 14,
    kReqMasksTextFills = UDIREQ_ID14,
    /// Whether composited pixels are to be cut out of the accumulation raster.
    UDIREQ_ID15 = 15,
    kReqWantsExtractedPixels = UDIREQ_ID15,
    /// The pixel format that a raster port for this device would have.
    UDIREQ_RIPPORTTYPE = 16,
    /// Whether one-bit images are to be coloured before they reach the port.
    UDIREQ_ID18 = 18,
    kReqWantsColoredMonoImages = UDIREQ_ID18,
    /// Pixels an inch at which the device wants the `UDIIMG` at b; 0 for no preference.
    UDIREQ_ID19 = 19,
    kReqImageResolution = UDIREQ_ID19,
    /// Whether the port anti-aliases. It has nothing to do with wireframe, despite its name.
    UDIREQ_ISWIREFRAME = 20,
    kReqIsAntiAliased = UDIREQ_ISWIREFRAME,
    /// Whether the objects' own overprint flags count.
    UDIREQ_ID22 = 22,
    kReqHonorsOverprint = UDIREQ_ID22,
    /// Whether black overprints by itself.
    UDIREQ_ID23 = 23,
    kReqOverprintsBlack = UDIREQ_ID23,
    /// a: `int32_t` in and out, the black level in percent from which it does.
    UDIREQ_ID24 = 24,
    kReqBlackOverprintThreshold = UDIREQ_ID24,
    /// Whether the port converts the colours of images itself; its images are not screened.
    UDIREQ_ID25 = 25,
    kReqConvertsImageColors = UDIREQ_ID25,
    /// a: `int32_t` out, the colour model in which the port composites.
    UDIREQ_ID26 = 26,
    kReqCompositingSpace = UDIREQ_ID26,
    /// a: `UDI_RIP_PORT_PARAM` out, for a raster port over the logical `tagRECT` at b (null: everything).
    UDIREQ_ID27 = 27,
    kReqRasterPortParams = UDIREQ_ID27,
    /// a: `CLR_COLORSPEC` out.
    UDIREQ_GETPAGECOLOR = 29,
    /// a: `const ColorSystem::ColorContext*` out.
    UDIREQ_GETCOLORCONTEXT = 30,
    /// a: `std::shared_ptr<ColorSystem::ColorConverter>` out.
    UDIREQ_GETCOLORCONVERTER = 31,
    /// a: `const ColorSystem::ProofColorSettings*` out.
    UDIREQ_GETPROOFCOLORSETTINGS = 32,
    /// The flag of `kMsgLimitEffectResolution`.
    UDIREQ_ID33 = 33,
    kReqLimitsEffectResolution = UDIREQ_ID33,
    /// Whether the port takes `UDIMSG_CLIPSHAPE`.
    UDIREQ_ID34 = 34,
    kReqTakesClipShapes = UDIREQ_ID34,
    /// a: `UDI_CLIP_SHAPE` out, the one in force; 0 when there is none.
    UDIREQ_ID35 = 35,
    kReqClipShape = UDIREQ_ID35,
    /// a: `TOV_CALLBACK_DATA` out, whose vector callback sends `UDIMSG_DRAWVECTORCALLBACK` to the answering port.
    UDIREQ_GETDRAWVECTORCALLBACK = 36,
    /// a: `TOV_CALLBACK_DATA` out.
    UDIREQ_GETCALLBACKDATA = 37,
    /// a: `tagRECT` out, in logical units.
    UDIREQ_GETCLIPBOX = 38,
    /// Whether any of the logical `tagRECT` at a can be seen.
    UDIREQ_RECTVISIBLE = 39,
    /// The `UDIDRAWMODE`.
    UDIREQ_GETDRAWMODE = 40,
    /// The `UDIFILLMODE`.
    UDIREQ_GETFILLMODE = 41,
    /// Whether lenses need a tracking pass.
    UDIREQ_MUSTPREPROCESSLENS = 42,
    /// Whether a clip manager has handed its effective region to the port below it.
    UDIREQ_ID43 = 43,
    kReqChildHoldsClip = UDIREQ_ID43,
    /// Whether a clip manager is cutting shapes itself.
    UDIREQ_ID44 = 44,
    kReqClipsInSoftware = UDIREQ_ID44,
    /// a: `UDX_MAP_MODE` out.
    UDIREQ_GETMAPPINGMODE = 45,
    /// a: `udi::AreaImageRequest`, for an image of what has been drawn so far.
    UDIREQ_MAPRECTS = 46,
    kReqAreaImage = UDIREQ_MAPRECTS,
    /// Whether the port wants the table messages beside their expansion. a: the value `UDIEFFECT_TABLE`.
    UDIREQ_TABLESUPPORT = 47,
    /// Whether vector-pattern tiles are rendered without transparency.
    UDIREQ_ID48 = 48,
    kReqOpaquePatternTiles = UDIREQ_ID48,
    /// Whether outlines with arrowheads are to arrive as separate shapes.
    UDIREQ_ID49 = 49,
    kReqWantsArrowheadsExpanded = UDIREQ_ID49,
    /// a: `TamClr::ColorStyleSheet*` out, which replaces the sheet at b that a player is about to install.
    UDIREQ_COLORSTYLESHEET = 50,
    /// Whether the port draws visual effects.
    UDIREQ_CANDRAWVISUALS = 51,
    /// Whether the port embeds fonts, so that text in a font that forbids it must become shapes.
    UDIREQ_ID52 = 52,
    kReqEmbedsFonts = UDIREQ_ID52,
    /// Whether images are drawn from their full resolution, not from the best-sized level.
    UDIREQ_ID54 = 54,
    kReqWantsFullSizeImages = UDIREQ_ID54,
    /// Whether the port's target has an alpha channel.
    UDIREQ_ID56 = 56,
    kReqHasTransparency = UDIREQ_ID56,
    /// Whether the port draws a pattern tile.
    UDIREQ_ID57 = 57,
    kReqIsPatternTile = UDIREQ_ID57,
    /// For hosts' own ports; the engine never asks it.
    UDIREQ_ID58 = 58,
    /// Whether colour filtering is active.
    UDIREQ_COLORFILTERACTIVE = 59,
};
