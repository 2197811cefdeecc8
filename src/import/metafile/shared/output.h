// What the two metafile players share: their result codes, the node bytes of the paths they build, the messages that
// carry their shapes, clips and images to the port, and the two-colour patterns of their brushes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/result.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/dc/metafile_format.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/font/font_style.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/text/character.h"

struct UDIIMG;
struct _RIMAGE;
struct HACCFONT__;
using HACCFONT = HACCFONT__*;
struct DISPATTRIB;

namespace VekGfx::metafile {

/// The answers of a play and of each record handler.
enum PlayResult : uint32_t {
    kPlayed = 0,
    kStopped = 1,              ///< A record stopped the play, or the metafile could not be walked to its end.
    kBadInput = 2,             ///< A record, or the file, is malformed or cannot be read.
    kNoMemory = 3,             ///< Also the port's answer of out of memory.
    kPortRefused = 4,          ///< Any other answer of the port but success.
    kColorContextRefused = 5,  ///< The port stopped at the colour context; nothing was drawn.
};

/// The player's code for the port's answer.
uint32_t FromPortResult(UDI_RC result);

/// What `play` answers, or out of memory when it runs out of it: no exception leaves a player.
template <typename Play>
uint32_t AnswerOrNoMemory(Play&& play) noexcept {
    try {
        return play();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const std::length_error&) {
        return kNoMemory;
    } catch (...) {
        return kBadInput;
    }
}

// Node bytes of the paths that the players build.
inline constexpr NODETYPE kNodeMove = 0x04;
inline constexpr NODETYPE kNodeMoveClosed = 0x0C;
inline constexpr NODETYPE kNodeLine = 0x44;
inline constexpr NODETYPE kNodeLineClosed = 0x48;
inline constexpr NODETYPE kNodeControl = 0xC0;
inline constexpr NODETYPE kNodeCurve = 0x84;
inline constexpr NODETYPE kNodeCurveClosed = 0x88;
inline constexpr NODETYPE kNodeClosedBit = 0x08;
inline constexpr NODETYPE kNodeKindMask = 0xC0;

inline bool IsMove(NODETYPE type) {
    return (type & kNodeKindMask) == 0;
}

/// The node closed: a start keeps its user bit beside the closed one, the end of a segment trades it for that.
inline NODETYPE Closed(NODETYPE type) {
    constexpr NODETYPE kUserBit = 0x04;
    return IsMove(type) ? type | kNodeClosedBit : (type & ~kUserBit) | kNodeClosedBit;
}

/// A path in the making: points and their node bytes, in step.
struct PathBuffer {
    void Clear() {
        points.clear();
        types.clear();
    }
    void Add(tagPOINT point, NODETYPE type) {
        points.push_back(point);
        types.push_back(type);
    }
    size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }

    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
};

/// Puts the closed bit on the first node, on each start of a subpath and the node before it, and on the last node.
void CloseSubpaths(PathBuffer& path);

/// The steps of the idiom that masks a drawing: exclusive-or, the mask drawn, exclusive-or again, and copy mode to
/// end it.
enum class MaskPhase : uint32_t {
    Idle = 0,
    FirstXor = 1,
    Mask = 2,
    SecondXor = 3,
};

/// The part of a device context that both players keep alike; a save copies it and a restore brings it back.
struct DeviceStateBase {
    uint32_t textAlign = 0;
    uint32_t rop2 = R2_COPYPEN;
    uint32_t mapMode = MM_TEXT;
    uint32_t backgroundMode = OPAQUE;
    uint32_t polyFillMode = ALTERNATE;
    uint32_t stretchMode = 1;
    COLORREF textColor = 0;
    COLORREF backgroundColor = 0xFFFFFF;
    tagPOINT position{};
    tagPOINT windowOrigin{};
    tagSIZE windowExtent{1, 1};
    tagPOINT viewportOrigin{};
    tagSIZE viewportExtent{1, 1};
    bool keepAspect = false;
    uint32_t clipDepth = 0;  ///< Regions on the port that this play pushed, while this state was current.
    MaskPhase maskPhase = MaskPhase::Idle;
    uint32_t maskDepth = 0;  ///< The depth at which the mask phase began.
};

/// The kinds of the objects of a metafile's table.
enum class ObjectKind : uint32_t {
    Unused = 0,
    Pen = 16,
    Brush = 32,
    Font = 48,
    ExtendedPen = 64,
    Deleted = 254,
    Unkept = 255,  ///< A palette or a region: it takes an index but is not kept.
};

/// A colour of a device context as the engine's colour.
CLR_COLORSPEC ColorOf(COLORREF color);

/// Sends a poly-curve with the fill and the outline (either may be null) and the loose box of its points. An empty
/// path sends nothing.
uint32_t SendPolyCurve(IUDI& port, std::span<const tagPOINT> points, std::span<const NODETYPE> types,
                       const TOV_FILL* fill, const TOV_OUTLINE* outline);

/// Pushes a closed region of the path, with emulation allowed and without anti-aliasing.
uint32_t SendClipRegion(IUDI& port, std::span<const tagPOINT> points, std::span<const NODETYPE> types,
                        UDICLIPMODE mode);

uint32_t SendRemoveLastClip(IUDI& port);
uint32_t SendClearClip(IUDI& port);

/// Draws the image through the placement matrix with the crop; one-bit images go as two-colour images.
uint32_t SendImage(IUDI& port, UDIIMG* image, const tagRECT& imageRect, const tagRECT& sourceRect,
                   const MATRIX& placement, const TOV_FILL* fill, const TOV_OUTLINE* outline, bool oneBit);

/// A block of the memory manager, freed with its last owner. Fills borrow it through `handle`.
class MemoryBlock {
public:
    explicit MemoryBlock(std::span<const uint8_t> bytes);
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    bool valid() const { return m_handle != nullptr; }
    HMEM handle() const { return m_handle; }
    std::span<const uint8_t> bytes() const { return m_bytes; }

private:
    HMEM m_handle = nullptr;
    std::vector<uint8_t> m_bytes;
};

/// A brush pattern: a BITMAPINFO with its colour table, followed by the rows, ready for a fill.
using PatternBlock = std::shared_ptr<const MemoryBlock>;

/// A brush as the fill is made from it.
struct BrushRecord {
    uint32_t style = BS_SOLID;
    COLORREF color = 0;
    int64_t hatch = 0;
    uint32_t usage = DIB_RGB_COLORS;
    PatternBlock pattern;       ///< Shared by every state that names the brush.
    bool twoColorRows = false;  ///< The pattern is one-bit with rows packed for a two-colour fill.
};

/// The 8 x 8 hatch of `hatch` as a one-bit pattern of lines in `color` (entry 0) on white (entry 1), rows padded to
/// 16 bits. The two diagonals are exchanged, as the vertical mirror of the players' mapping turns them over.
std::vector<uint8_t> MakeHatchPattern(uint32_t hatch, COLORREF color);

/// Re-packs the rows of a one-bit pattern from 32-bit to 16-bit padding and sets its image size; other depths stay.
/// False when the pattern does not hold what its header says.
bool PackMonoRows(std::vector<uint8_t>& pattern);

/// Readies a one-bit pattern of a metafile for a two-colour fill, which reads its rows top first: a pattern stored
/// bottom first is turned over, one stored top first gets a positive height, and the rows are packed. Other depths
/// stay as they came. False when the pattern does not hold what its header says.
bool PackMonoPattern(std::vector<uint8_t>& pattern);

/// The byte count of a pattern's header and colour table; 0 when its header is not whole.
size_t PatternHeaderSize(std::span<const uint8_t> pattern);

/// Makes `fill` a two-colour bitmap fill that borrows `pattern`, its colours the pattern's first two colour entries.
void MakeMonoBitmapFill(TOV_FILL& fill, const MemoryBlock& pattern);

/// A full turn in millionths of a degree, the unit of arc angles.
inline constexpr int64_t kFullTurn = 360'000'000;

/// An arc of the ellipse in `box` from `start` to `end` (millionths of a degree, growing with y down): the centre,
/// the arc's start, a cubic for each piece of at most a quarter turn, and the centre again, all as moves but the
/// pieces.
void MakeArc(PathBuffer& arc, const tagRECT& box, int64_t start, int64_t end);

/// The rounded rectangle in `box` whose corners are quarters of an ellipse `cornerWidth` by `cornerHeight`, as a
/// closed path of 17 nodes that starts at the end of the top left corner. A corner ellipse larger than the box is
/// limited to it, so that the sides never run backwards.
void MakeRoundRect(PathBuffer& shape, const tagRECT& box, int64_t cornerWidth, int64_t cornerHeight);

/// The dash pattern of a pen style, in pen widths; empty for the styles without dashes.
std::span<const uint32_t> DashesOf(uint32_t style);

/// Outlines of zero width are drawn as hairlines of 0.003 inch.
inline constexpr int32_t kHairline = 762;
/// A pixel of the screen that classic metafiles are drawn for, 1/96 inch, in document units.
inline constexpr int32_t kScreenPixel = 2646;

/// A dashed hairline, or an outline thinner, becomes a hairline whose dashes count in `pixel`, the document units of
/// a pixel of the device that the metafile was made for: counted in so thin a width, the dashes would run together.
void FitThinDashes(TOV_OUTLINE& outline, int32_t pixel);

/// The ground of the two-colour fill of a hatched brush: in opaque mode its gaps take `background`; in transparent
/// mode the fill becomes the hatch's lines alone, in the same directions and spacing, and the gaps are not painted.
void SetHatchGround(TOV_FILL& fill, uint32_t hatch, COLORREF lineColor, uint32_t backgroundMode, COLORREF background);

// Text alignment flags and the em of a font without a height.
inline constexpr uint32_t kTextAlignRight = 2;
inline constexpr uint32_t kTextAlignCenter = 6;
inline constexpr uint32_t kTextAlignBottom = 8;
inline constexpr int32_t kDefaultFontEm = 333;

/// What text is placed by: the em, the ascent and the widest character of a font on the screen.
struct FontMetrics {
    int32_t em = 333;
    int32_t ascent = 333;
    int32_t maxCharWidth = 0;
    bool known = false;  ///< Read from the font; else em and ascent are its height, or 333 for none.
};
FontMetrics MetricsOf(const LOGFONTW& font);

/// The em of a font's record: its height without the sign, or 333 for a height of 0.
int32_t FontEm(const LOGFONTW& font);

/// An escapement of `tenths` of a degree as the turn of whole degrees in millionths, brought within one turn, which
/// turns alike and keeps any value a file gives from overflowing.
int32_t EscapementAngle(int64_t tenths);

/// A font of the default character set takes that of the face it maps to.
void TakeMappedCharSet(LOGFONTW& font);

/// The face name up to its terminator.
std::u16string_view FaceName(const LOGFONTW& font);

/// A sum of coordinates that hostile records may take beyond 32 bits, held to 32.
int32_t SaturatedSum(int64_t a, int64_t b, int64_t c = 0);

/// The box of the characters' extents at their positions, y up; empty without a font.
tagRECT TextExtent(HACCFONT font, std::span<const CGlbChar> characters, std::span<const tagPOINT> positions);

/// The extent (y up from the baseline at `origin`) cut by `clip`, a rectangle of the logical frame, whose y runs down
/// unless the window turns it over (`mirrored`). A cut that leaves nothing keeps the extent whole: the port still
/// clips the text, and an empty box would hide it.
tagRECT CutTextExtent(const tagRECT& extent, const tagRECT& clip, tagPOINT origin, bool mirrored);

/// Places the characters after the first by the font's advances, or by `shapedAdvances` when the text was shaped. A
/// space or a carriage return (or the glyph of one) starts the advances anew behind it, at the previous position
/// moved by its own width (none for a space), the space's width (a shaped space's own advance) and `extraAt` of the
/// count of such breaks so far.
void PlaceByAdvances(HACCFONT font, std::span<const CGlbChar> characters, std::span<const int32_t> widths,
                     std::span<tagPOINT> positions, const std::function<int64_t(uint32_t)>& extraAt,
                     std::span<const int32_t> shapedAdvances = {});

/// The character sets of Hebrew and Arabic fonts, whose text runs from right to left.
bool IsRightToLeftCharSet(uint8_t charSet);

/// Text in a right-to-left character set, on a port other than the generic one and outside windows set up for East
/// Asian languages, becomes the glyphs that the font shapes it into, in the order they are seen. Answers each glyph's
/// advance; empty, with the characters left as they were, when the text is not shaped.
std::vector<int32_t> ShapeRightToLeft(IUDI& port, HACCFONT font, uint8_t charSet, std::vector<CGlbChar>& characters);

/// The loose box of the text's extent (y up from the baseline) carried into document units by `m`, which maps the
/// text's logical frame: y down, or y up when the window turns the picture's y axis over (`mirrored`).
tagRECT MappedTextBox(const tagRECT& extent, const MATRIX& m, bool mirrored);

/// 1 when two neighbouring characters lie further apart than the widest character; 0 without the font's metrics.
int32_t GapFlag(std::span<const tagPOINT> positions, const FontMetrics& metrics);

/// Makes the bundle of text: a uniform fill in `color` and no outline, both kept in the given records.
void PaintText(DISPATTRIB& bundle, TOV_FILL& fill, TOV_OUTLINE& outline, COLORREF color);

/// What text is sent with: its font, size, bundle and box.
struct TextSend {
    IUDI& port;
    DISPATTRIB& bundle;
    int32_t fontId;
    FONTSTYLE style;
    int32_t size;
    int32_t spaced;
    tagRECT bounds;
};

/// Sends the characters as one run, `matrix` moved to the first position and the others made relative to it.
UDI_RC SendTextRun(TextSend& send, MATRIX matrix, std::span<tagPOINT> positions, std::span<const CGlbChar> characters);

/// Sends each character alone at (0, 0), `matrix` moved to its position, passing over `breakCharacter` when there is
/// one. The answer for the last character sent; `refused` hears each refusal before it.
UDI_RC SendCharacters(TextSend& send, const MATRIX& matrix, std::span<const tagPOINT> positions,
                      std::span<const CGlbChar> characters, std::optional<CGlbChar> breakCharacter,
                      const std::function<void(UDI_RC)>& refused);

/// The window-to-viewport scale in single precision; a window extent of 0 counts as 1, and keep-aspect takes the
/// smaller factor on both axes.
std::pair<float, float> WindowScale(tagSIZE window, tagSIZE viewport, bool keepAspect);

/// The matrix that puts the source rectangle's top row on `p1` and stretches it over `w` by `h` document units, with
/// both rectangles (extents in a frame of pixels, y up) moved to the source's corner. A raster without a resolution
/// gets the one at which its source fills the destination.
MATRIX PlaceImage(_RIMAGE* raster, tagPOINT p1, int64_t w, int64_t h, int32_t cxSrc, int32_t cySrc, tagRECT& source,
                  tagRECT& whole);

/// Destroys a raster image that a player made.
struct DestroyRaster {
    void operator()(_RIMAGE* raster) const;
};

}  // namespace VekGfx::metafile
