// The player's handlers: records that set the current attributes, open structures, or draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "import/metafile/orb/player.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/encoding.h"

namespace vek::orb {
namespace {

constexpr int32_t kLeastWidth = 762;
// The size of a BITMAPINFOHEADER, followed by the two four-byte colour entries of a one-bit
// bitmap.
constexpr uint16_t kBitmapHeader = 40;
constexpr size_t kBitmapColors = 8;

/// A length of the file in document units.
int32_t Doc(const ORBPlayerContext& c, int32_t v) {
    // Scaling comes first and the change of unit second. At scale 2.0 a length of 100 becomes 200
    // and then 50800.
    return ToDocument(Scaled(c, v));
}

// Turns a port's result into the player's; anything but UDIRC_OK goes through ORB2UDI_MapResult.
ORBResult Mapped(UDI_RC result) {
    return result == UDIRC_OK ? ORBResult{0} : ORB2UDI_MapResult(result);
}

// Without a port the message is dropped and counts as sent, so the handlers still keep their state
// up to date.
ORBResult Send(ORBPlayerContext& c, UDIMSG_TYPE id, void* payload) {
    return c.port ? Mapped(c.port->ObjectConductor(id, payload)) : ORBResult{0};
}

// A name found in the spot palette wins and takes the tint. An empty or unknown name falls back to
// the four components, for which the tint has no meaning.
CLR_COLORSPEC FileColor(int32_t c, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint) {
    // Components run from 0 to 255 in the file and become whole percentages: 128 gives 50.2 and so
    // 50. Values outside the range are held at 0 or 100.
    auto percent = [](int32_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 100.0 / 255.0), 0L, 100L)); };
    if (name && *name) {
        const std::u16string wide = TamUtils::DataEncoding::AnsiDecode(name);
        if (const auto id = WClrPaletteMgr::Instance()->GetPantoneID(kSpotPalette, wide))
            return CLR_COLORSPEC::MakePANTONE(*id, static_cast<uint16_t>(std::clamp<int>(tint, 0, 100)));
    }
    return CLR_COLORSPEC::MakeCMYK(percent(c), percent(m), percent(y), percent(k));
}

/// A bitmap fill gives its memory back before the fill changes.
void ReleaseFill(ORBPlayerContext& c) {
    // The current kind is what tells that there is a bitmap to clear, so this has to run before
    // SetType or an assignment changes it.
    if (c.fill.GetType() == TovFillType::MonoBitmap)
        c.fill.GetMonoBitmap().Clear();
}

// Finds the context behind the user pointer and runs the handler's body on it. Without a context
// the body does not run and the record fails, so the bodies need no null check of their own.
template <typename F>
ORBResult With(void* user, F&& f) {
    ORBPlayerContext* c = ContextOf(user);
    return c ? f(*c) : kPlayFailed;
}

/// The upward box around the corners of `r` as `m` maps them.
tagRECT BoxUnder(const MATRIX& m, const tagRECT& r) {
    const tagPOINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // Starts inside out for a box whose top is the larger y: top begins at the smallest value and
    // bottom at the largest.
    tagRECT out{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (const tagPOINT& corner : corners) {
        const tagPOINT p = m.TransformPoint(corner);
        out.left = std::min(out.left, p.x);
        out.right = std::max(out.right, p.x);
        out.top = std::max(out.top, p.y);
        out.bottom = std::min(out.bottom, p.y);
    }
    return out;
}

// Takes x and y as the middle and the angle in millionths of a degree. Halves are rounded up, so a
// width of 5 reaches 3 to each side and the box is never smaller than the shape.
tagRECT RotatedBoxBounds(int32_t x, int32_t y, int32_t width, int32_t height, int32_t angle) {
    const int64_t hw = (int64_t{width} + 1) / 2;
    const int64_t hh = (int64_t{height} + 1) / 2;
    const tagRECT box{Saturate(x - hw), Saturate(y + hh), Saturate(x + hw), Saturate(y - hh)};
    if (angle == 0)
        return box;
    MATRIX turn;
    UTLRotateMatrixAround(turn, angle, x, y);
    return BoxUnder(turn, box);
}

// The bundle is given the addresses of the context's fill and outline, so it is built afresh for
// each drawing and must not outlive the handler.
DISPATTRIB Bundle(ORBPlayerContext& c) {
    return DISPATTRIB(&c.fill, &c.outline);
}

// Attributes.

ORBResult Header(int32_t, tagRECT* rect, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        if (rect) {
            // Swaps the caller's rectangle in place before keeping a copy. A null rectangle leaves
            // the stored header unchanged and still succeeds.
            std::swap(rect->top, rect->bottom);
            c.header = *rect;
        }
        return ORBResult{0};
    });
}

ORBResult OverFill(int32_t flag, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // A flag of 0 puts the outline behind the fill; any other value puts it in front.
        c.outline.SetBehindFill(flag == 0);
        return ORBResult{0};
    });
}

ORBResult Resolution(int32_t unitsPerInch, void* user) {
    return With(user, [&](ORBPlayerContext& c) { return SetResolution(c, unitsPerInch); });
}

ORBResult NoFill(void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // Must come before SetType, because ReleaseFill looks at the old kind to decide whether a
        // bitmap has to go.
        ReleaseFill(c);
        c.fill.SetType(TovFillType::None);
        return ORBResult{0};
    });
}

ORBResult UniformFill(int32_t cy, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        ReleaseFill(c);
        // The assignment replaces the whole fill object, so a bitmap it owned has to be released
        // first.
        c.fill = TOV_FILL(FileColor(cy, m, y, k, name, tint));
        return ORBResult{0};
    });
}

// Copies the pattern bits into a new one-bit DIB block and hands that block to the fill. The
// caller's handle is only locked and read, so the caller still has to free it.
ORBResult MonoBitmapFill(int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset, int32_t mirror,
                         int32_t rowOffset, int32_t c1, int32_t m1, int32_t y1, int32_t k1, int32_t c2, int32_t m2,
                         int32_t y2, int32_t k2, int32_t width, int32_t height, HMEM bits, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        ReleaseFill(c);
        // From here on every early return leaves the context with no fill instead of a half-built
        // one.
        c.fill.SetType(TovFillType::None);
        if (width <= 0 || height <= 0)
            return kPlayNoMemory;
        // DIB rows are padded to four bytes: a width of 33 gives (33 + 31) / 32 * 4 = 8. The
        // 64-bit arithmetic keeps large sizes from overflowing before the check below.
        const int64_t rowSize = (int64_t{width} + 31) / 32 * 4;
        const int64_t size = rowSize * height;
        const auto* source = static_cast<const uint8_t*>(bits ? MEMMANLock(bits) : nullptr);
        // The source must lock and hold at least the computed number of bytes, or the copy would
        // read past its end.
        if (!source || size > std::numeric_limits<int32_t>::max() || static_cast<size_t>(size) > MEMMANSize(bits)) {
            // Only a successful lock is undone, since this branch is also reached when there was
            // no handle or the lock failed.
            if (source)
                MEMMANUnlock(bits);
            return kPlayNoMemory;
        }
        HMEM block = MEMMANAlloc(static_cast<size_t>(size) + kBitmapHeader + kBitmapColors);
        auto* dib = static_cast<uint8_t*>(block ? MEMMANLock(block) : nullptr);
        if (!dib) {
            // The source is still locked here and must be unlocked on this way out too. A block
            // that was allocated but could not be locked is freed as well.
            MEMMANUnlock(bits);
            if (block)
                MEMMANFree(block);
            return kPlayNoMemory;
        }
        // Only the header and colours need clearing, as the pixel rows are overwritten in full.
        // The header fields not set below stay zero, which for the compression field means plain
        // rows.
        std::memset(dib, 0, kBitmapHeader + kBitmapColors);
        const uint32_t header = kBitmapHeader;
        const uint16_t planes = 1;
        const uint16_t depth = 1;
        const auto imageSize = static_cast<uint32_t>(size);
        // The offsets are those of BITMAPINFOHEADER: size 0, width 4, height 8, planes 12, bit
        // count 14, image size 20. Going through memcpy avoids any demand on the block's
        // alignment.
        std::memcpy(dib, &header, 4);
        std::memcpy(dib + 4, &width, 4);
        std::memcpy(dib + 8, &height, 4);
        std::memcpy(dib + 12, &planes, 2);
        std::memcpy(dib + 14, &depth, 2);
        std::memcpy(dib + 20, &imageSize, 4);
        // The rows are copied as they are, so the file's bits must already have the padding
        // computed above.
        std::memcpy(dib + kBitmapHeader + kBitmapColors, source, static_cast<size_t>(size));
        MEMMANUnlock(block);
        MEMMANUnlock(bits);
        TOV_MONOBMPFILL& mono = c.fill.GetMonoBitmap();
        mono.Clear();
        mono.bitmap = block;
        // Ownership passes to the fill here, which is why this handler does not free the block
        // after success. ReleaseFill gives it back later.
        mono.ownsBitmap = true;
        mono.tiling.width = tileWidth;
        mono.tiling.height = tileHeight;
        mono.tiling.xOffset = static_cast<int16_t>(xOffset);
        mono.tiling.yOffset = static_cast<int16_t>(yOffset);
        mono.tiling.rowOffset = static_cast<int16_t>(rowOffset);
        mono.tiling.flags = mirror != 0 ? 1 : 0;
        mono.foreground = FileColor(c1, m1, y1, k1, nullptr, 0);
        mono.background = FileColor(c2, m2, y2, k2, nullptr, 0);
        // Set last, so that the fill only counts as a bitmap once its block, tiling and colours
        // are in place.
        c.fill.SetType(TovFillType::MonoBitmap);
        return 0;
    });
}

ORBResult NoOutline(void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // Writes the whole type, unlike SetOutlineKind, which keeps the bits outside the kind. The
        // colour goes back to black.
        c.outline.type = kOutlineNone;
        c.outline.color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
        return ORBResult{0};
    });
}

/// The kind changes; whether the outline lies behind the fill stays.
void SetOutlineKind(TOV_OUTLINE& outline, uint16_t kind) {
    // Clears only the kind bits and puts in the new ones. The cast is needed because the operators
    // promote to int.
    outline.type = static_cast<uint16_t>((outline.type & ~kOutlineKindMask) | kind);
}

ORBResult UniformOutline(int32_t cy, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // Makes the line solid even after a Dashes record. A file that wants dashes in this colour
        // has to send them after the colour.
        SetOutlineKind(c.outline, kOutlineSolid);
        c.outline.color = FileColor(cy, m, y, k, name, tint);
        return ORBResult{0};
    });
}

ORBResult Dashes(int32_t count, const int32_t* lengths, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // Checked before anything changes, so a refused record leaves the outline as it was.
        if (count < 0 || (count > 0 && !lengths))
            return kPlayFailed;
        c.outline.dashUnit = 0;
        // An empty pattern turns dashing off again and is not an error.
        if (count == 0) {
            SetOutlineKind(c.outline, kOutlineSolid);
            c.outline.dashes.count = 0;
            return 0;
        }
        SetOutlineKind(c.outline, kOutlineDotDash);
        // Lengths beyond the fixed array of the outline are dropped without an error.
        const int n = std::min<int>(count, TOV_DOTDASHSPEC::kMaxLengths);
        c.outline.dashes.count = static_cast<uint16_t>(n);
        for (int i = 0; i < n; ++i)
            c.outline.dashes.lengths[i] = static_cast<uint32_t>(lengths[i]);
        return 0;
    });
}

ORBResult Join(int32_t join, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // A value outside 0 to 2 is not cast to the enumeration; the earlier join stays and the
        // record still succeeds.
        if (join >= 0 && join <= 2)
            c.outline.join = static_cast<LineJoin>(join);
        return ORBResult{0};
    });
}

ORBResult Cap(int32_t cap, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // As with joins, an unknown cap keeps the earlier one and does not stop the playing.
        if (cap >= 0 && cap <= 2)
            c.outline.cap = static_cast<LineCap>(cap);
        return ORBResult{0};
    });
}

ORBResult Width(int32_t width, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // At scale 1.0, a width of 10 becomes 2540, while 0, 1 and 2 all end at the floor of 762.
        // The floor is applied after the change of unit, because it is in document units.
        c.outline.width = std::max(Doc(c, width), kLeastWidth);
        return ORBResult{0};
    });
}

ORBResult Clip(const tagRECT* rect, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        if (!rect)
            return kPlayFailed;
        // Kept in scaled file units, not document units. SetResolution can then convert it to a
        // new scale, and WholePath multiplies it by 254 when it is used.
        c.clip = {Scaled(c, rect->left), Scaled(c, rect->top), Scaled(c, rect->right), Scaled(c, rect->bottom)};
        return 0;
    });
}

ORBResult Fountain(int32_t angle, int32_t cx, int32_t cy, int32_t padding, int32_t kind, int32_t steps, int16_t blend,
                   int32_t count, const ORBFountainStop* stops, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // Refused before the old fill is released, so a bad record leaves the fill as it was.
        if (count < 0 || (count > 0 && !stops))
            return kPlayFailed;
        ReleaseFill(c);
        cx = Scaled(c, cx);
        cy = Scaled(c, cy);
        padding = Scaled(c, padding);
        TOV_FOUNTAINFILL& f = c.fill.GetFountain();
        c.fill.SetType(TovFillType::Fountain);
        switch (kind) {
            case 0: f.SetType(ClrFountainFillType::Linear); break;
            case 1: f.SetType(ClrFountainFillType::Radial); break;
            case 3: f.SetType(ClrFountainFillType::Conical); break;
            case 4: f.SetType(ClrFountainFillType::Rectangular); break;
            // Any other kind, 2 included, leaves the type that the fountain already has.
            default: break;
        }
        f.GetScreenSpec() = {};
        // Limited before the cast to 16 bits: 40000 becomes 32767 and does not wrap to a negative
        // padding. The step count below is treated the same way.
        f.SetPadding(static_cast<int16_t>(std::clamp(padding, -32768, 32767)));
        // RotateBy turns by an amount, while the record gives the final angle, so only the
        // difference is passed. With the fill at 30 degrees and a record of 450, it is 45000000 -
        // 30000000 = 15000000.
        f.RotateBy(Saturate(int64_t{ToMillionths(angle)} - f.GetAngle()));
        // A linear fountain has no centre to offset, so its stored offsets are not touched.
        if (!f.IsLinear()) {
            f.SetCenterOffsetX(cx);
            f.SetCenterOffsetY(cy);
        }
        f.SetNumSteps(static_cast<int16_t>(std::clamp(steps, -32768, 32767)));
        f.SetNumColors(static_cast<int16_t>(std::min(count, 32767)));
        f.SetBlendRateMethod(ClrBlendRateMethod::Linear);
        for (int i = 0; i < f.GetNumColors(); ++i) {
            const ORBFountainStop& s = stops[i];
            char name[kOrbNameSize];
            // A name that fills its field may have no terminator. The copy forces one into the
            // last byte, because FileColor reads up to a zero.
            std::memcpy(name, s.name, kOrbNameSize);
            name[kOrbNameSize - 1] = 0;
            CLR_FOUNTCOLOR& entry = f.GetColor(i);
            entry.color = FileColor(s.c, s.m, s.y, s.k, name, static_cast<int16_t>(s.tint));
            // Positions are percentages along the blend; those outside 0 to 100 are moved to the
            // nearer end.
            entry.position = static_cast<uint16_t>(std::clamp(s.position, 0, 100));
            entry.midpoint = CLR_FOUNTCOLOR::kCenteredMidpoint;
        }
        f.SetLegacyBlendMode(static_cast<TovFountainFillBlendMode>(blend));
        return 0;
    });
}

// Layers do not nest: an open one is ended before the next begins. If the port refuses the end,
// the new layer is not begun and the old one still counts as open.
ORBResult Layer(const char* name, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        if (c.layerOpen) {
            if (const ORBResult r = Send(c, UDIMSG_ENDLAYER, nullptr); r != 0)
                return r;
            c.layerOpen = false;
        }
        // Has to stay alive until the message has been sent, as the layer structure only points to
        // its characters.
        const std::u16string wide = TamUtils::DataEncoding::AnsiDecode(name ? name : "");
        UDIBeginLayerStruct layer;
        layer.name = wide.c_str();
        layer.visible = 1;
        layer.printable = 1;
        const ORBResult r = Send(c, UDIMSG_BEGINLAYER, &layer);
        // Remembers the layer only if the port accepted it, so that no end is later sent for a
        // layer that never began.
        c.layerOpen = r == 0;
        return r;
    });
}

ORBResult PenShape(int16_t stretch, int32_t angle, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // The stretch is taken over as it stands; only the angle changes its unit.
        c.outline.stretch = stretch;
        c.outline.nibAngle = ToMillionths(angle);
        return ORBResult{0};
    });
}

// Begin and end go straight to the port. No depth is kept here, so proper pairing depends on the
// records.
ORBResult BeginGroup(void* user) {
    return With(user, [&](ORBPlayerContext& c) { return Send(c, UDIMSG_BEGINGROUP, nullptr); });
}

ORBResult EndGroup(void* user) {
    return With(user, [&](ORBPlayerContext& c) { return Send(c, UDIMSG_ENDGROUP, nullptr); });
}

// The four numbers of the record are not passed on; the port gets a default description.
ORBResult BeginTextGroup(int32_t, int32_t, int32_t, int32_t, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        UDITEXTINFO info;
        return Send(c, UDIMSG_BEGINTEXTOBJECT, &info);
    });
}

ORBResult EndTextGroup(void* user) {
    return With(user, [&](ORBPlayerContext& c) { return Send(c, UDIMSG_ENDTEXTOBJECT, nullptr); });
}

// For records that are accepted without effect. It does not look for a context, so it succeeds
// even where the other handlers would fail.
ORBResult Nothing(void*) {
    return 0;
}

// Geometry.

ORBResult Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, int32_t rotation, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        // The parameters are captured by reference and overwritten with their converted values.
        // RotatedBoxBounds must therefore come after the conversions, since it needs document
        // units and millionths.
        x = Doc(c, x);
        y = Doc(c, y);
        w = Doc(c, w);
        h = Doc(c, h);
        corner = Doc(c, corner);
        rotation = ToMillionths(rotation);
        tagRECT box = RotatedBoxBounds(x, y, w, h, rotation);
        DISPATTRIB bundle = Bundle(c);
        // The shape refers to the bundle and the box on this stack frame, so both have to live
        // until Send returns.
        UDI_RECTANGLE shape(&bundle, x, y, w, h, corner, rotation, &box, &box);
        return Send(c, UDIMSG_RECTANGLE, &shape);
    });
}

ORBResult Ellipse(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t end, int32_t kind,
                  int32_t rotation, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        x = Doc(c, x);
        y = Doc(c, y);
        w = Doc(c, w);
        h = Doc(c, h);
        rotation = ToMillionths(rotation);
        // This is the box of the complete ellipse; the start and end angles do not narrow it for
        // an arc.
        tagRECT box = RotatedBoxBounds(x, y, w, h, rotation);
        DISPATTRIB bundle = Bundle(c);
        UDI_ELLIPSE shape(&bundle, x, y, w, h, ToMillionths(start), ToMillionths(end), kind, rotation, &box, &box);
        return Send(c, UDIMSG_ELLIPSE, &shape);
    });
}

ORBResult WholePath(const tagPOINT* points, const NODETYPE* types, int32_t count, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // A path without points draws nothing and is not an error.
        if (count < 1 || !points || !types)
            return 0;
        std::vector<tagPOINT> p;
        std::vector<NODETYPE> t;
        p.reserve(static_cast<size_t>(count) + 1);
        t.reserve(static_cast<size_t>(count) + 1);
        // A path has to begin with a start node. If it does not, its first point is doubled and
        // the copy becomes the start by losing the top two bits of its type: 0x54 gives 0x14. This
        // is the extra place reserved above.
        if (!IsStart(types[0])) {
            p.push_back(points[0]);
            t.push_back(static_cast<NODETYPE>(types[0] & 0x3F));
        }
        p.insert(p.end(), points, points + count);
        t.insert(t.end(), types, types + count);
        for (tagPOINT& q : p)
            q = {Scaled(c, q.x), Scaled(c, q.y)};
        // The transform acts in file units; then document units.
        if (!c.transform.IsIdentity())
            c.transform.TransformPoints(p);
        // Inside out at first, with top as the larger y, and then filled in the same pass that
        // changes the points to document units.
        tagRECT box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
        for (tagPOINT& q : p) {
            q = {ToDocument(q.x), ToDocument(q.y)};
            box.left = std::min(box.left, q.x);
            box.right = std::max(box.right, q.x);
            box.top = std::max(box.top, q.y);
            box.bottom = std::min(box.bottom, q.y);
        }
        // The clip counts only when all four sides are nonzero, so an all-zero rectangle cuts
        // nothing.
        if (c.clip.left && c.clip.top && c.clip.right && c.clip.bottom) {
            const tagRECT clip{ToDocument(c.clip.left), ToDocument(c.clip.top), ToDocument(c.clip.right),
                               ToDocument(c.clip.bottom)};
            const tagRECT before = box;
            box.left = std::max(box.left, clip.left);
            box.top = std::min(box.top, clip.top);
            box.right = std::min(box.right, clip.right);
            box.bottom = std::max(box.bottom, clip.bottom);
            // Points are moved only if the clip changed the box. They are pushed to the edge, not
            // cut: x = 500 against a right side of 300 becomes 300. The min and max matter when
            // the path lies wholly outside, as for x from 400 to 500 here: left 400 then exceeds
            // right 300, and std::clamp needs its limits in order.
            if (std::memcmp(&before, &box, sizeof box) != 0)
                for (tagPOINT& q : p)
                    q = {std::clamp(q.x, std::min(box.left, box.right), std::max(box.left, box.right)),
                         std::clamp(q.y, std::min(box.bottom, box.top), std::max(box.bottom, box.top))};
        }
        DISPATTRIB bundle = Bundle(c);
        UDI_POLYCURVE shape(&bundle, static_cast<uint32_t>(p.size()), p.data(), t.data(), &box, &box);
        return Send(c, UDIMSG_POLYCURVE, &shape);
    });
}

// Only asks whether n more points fit under the limit; the caller does the adding. Call it before
// touching either vector.
bool Grow(ORBPathBuffer& path, size_t n) {
    return path.points.size() + n <= kMaxCallbackPathPoints;
}

// Points are stored in plain file units. Scaling waits for WholePath, so the resolution in force
// when the path ends applies to all of it.
ORBResult Curve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t cusp, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        if (!Grow(c.path, 3))
            return kPlayNoMemory;
        c.path.points.insert(c.path.points.end(), {{x1, y1}, {x2, y2}, {x3, y3}});
        // Each point needs exactly one type, because PathEnd passes only the number of points for
        // both arrays. The two control nodes are 0xC0, and the end node has bit 0x10 set unless
        // the cusp value is 1.
        c.path.types.insert(c.path.types.end(), {0xC0, 0xC0, static_cast<NODETYPE>(cusp == 1 ? 0x84 : 0x94)});
        return 0;
    });
}

ORBResult Line(int32_t x, int32_t y, int32_t cusp, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        if (!Grow(c.path, 1))
            return kPlayNoMemory;
        c.path.points.push_back({x, y});
        // As in Curve, bit 0x10 is left out only for a cusp value of 1.
        c.path.types.push_back(cusp == 1 ? 0x44 : 0x54);
        return 0;
    });
}

ORBResult Move(int32_t x, int32_t y, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // A full buffer refuses a move even where it would only replace the one before.
        if (!Grow(c.path, 1))
            return kPlayNoMemory;
        // Two moves in a row leave one start node: a move to (0,0) followed by one to (5,5) keeps
        // only (5,5). Otherwise empty subpaths would pile up in the buffer.
        if (!c.path.types.empty() && c.path.types.back() < kNodeLineEnd) {
            c.path.points.back() = {x, y};
            return 0;
        }
        c.path.points.push_back({x, y});
        c.path.types.push_back(0x04);
        return 0;
    });
}

ORBResult Close(void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        auto& types = c.path.types;
        auto& points = c.path.points;
        // Closing needs at least one line or curve after the last move. The buffer stays as it was
        // when this is refused.
        if (types.empty() || types.back() < kNodeLineEnd)
            return kPlayNoMemory;
        // Walks back over the segments of the last subpath. For a move and two lines, start goes
        // from 3 to 1, and the decrement further down makes it 0, the index of the move.
        size_t start = types.size();
        while (start > 0 && types[start - 1] >= kNodeLineEnd)
            --start;
        if (start == 0)
            return kPlayNoMemory;  // Lines without a move: there is no subpath to close.
        --start;
        // A closing line is added only if the path does not already end on its start, which avoids
        // a segment of no length.
        if (points[start].x != points.back().x || points[start].y != points.back().y) {
            if (!Grow(c.path, 1))
                return kPlayNoMemory;
            points.push_back(points[start]);
            types.push_back(0x4C);
        }
        // Works on the last node, so any closing line must already have been added. The end loses
        // its joint bits, and the start takes over the end's continuity bits, so that both sides
        // of the seam agree.
        types.back() = static_cast<NODETYPE>((types.back() & ~kNodeJoint) | kNodeClosed);
        types[start] = static_cast<NODETYPE>((types[start] & ~kNodeContinuityMask) |
                                             (types.back() & kNodeContinuityMask) | kNodeClosed);
        return 0;
    });
}

ORBResult PathEnd(void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        ORBResult r = 0;
        if (!c.path.points.empty()) {
            // The points are moved out and the buffer cleared before the callback runs, so it
            // finds an empty path in the context. The clear is needed because a moved-from vector
            // has no guaranteed contents.
            const ORBPathBuffer path = std::move(c.path);
            c.path.Clear();
            // Goes through the context's table and not straight to WholePath, so a replaced entry
            // receives the path. With no entry the path is dropped and counts as played.
            r = c.table.path ? c.table.path(path.points.data(), path.types.data(),
                                            static_cast<int32_t>(path.points.size()), user)
                             : ORBResult{0};
        }
        // Also throws away whatever the callback may have added, so the next path starts empty
        // whatever the result was.
        c.path.Clear();
        return r;
    });
}

// Images.

ORBResult Image(int32_t bits, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height,
                int32_t, const uint8_t* palette, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // Only one image is open at a time. Releasing the old one before the checks means that a
        // refused image leaves none behind, and the rows that follow fail instead of landing in
        // the previous picture.
        ReleaseImage(c);
        if (bits != 1 && bits != 8 && bits != 24)
            return kPlayFailed;
        if (width <= 0 || height <= 0)
            return kPlayNoMemory;  // No image can be made of it.
        ORBImageState& im = c.image;
        left = Doc(c, left);
        right = Doc(c, right);
        top = Doc(c, top);
        bottom = Doc(c, bottom);
        // The larger y is the top, whichever way round the file has it.
        im.dest = {left, std::max(top, bottom), right, std::min(top, bottom)};
        im.bits = bits;
        im.width = width;
        im.height = height;
        im.rowsWritten = 0;
        // Bytes of a row padded to four: 24 bits at a width of 3 give (72 + 31) / 32 * 4 = 12.
        im.rowSize = (int64_t{bits} * width + 31) / 32 * 4;
        __RPALETTE* table = nullptr;
        R_IMG_ENUM type = bits == 1 ? kRasterMono : bits == 24 ? kRasterBGR : kRasterPaletted;
        // Only 8-bit images get a palette, with 256 entries.
        if (type == kRasterPaletted) {
            table = RIPCreatePalette(kPaletteRGB, 1 << bits);
            if (!table)
                return kPlayNoMemory;
            // The three bytes of an entry are passed on in reverse order. Without a palette in the
            // record all entries are zero.
            for (int i = 0; i < (1 << bits); ++i)
                RIPSetPaletteEntry(
                    table, i,
                    RGBDATA{palette ? palette[3 * i + 2] : uint8_t(0), palette ? palette[3 * i + 1] : uint8_t(0),
                            palette ? palette[3 * i] : uint8_t(0)});
        }
        im.image = UDIIMGCreateEx(type, table, width, height, 0, 0, kRasterTiled);
        // Destroyed before the result is tested, so it does not leak when the image could not be
        // made.
        if (table)
            RIPDestroyPalette(table);
        if (!im.image)
            return kPlayNoMemory;
        // Taken from the image and not released by itself; ReleaseImage destroys only the image,
        // and this pointer must not be used after that.
        im.raster = UDIIMGGetBaseImage(im.image);
        if (!im.raster) {
            ReleaseImage(c);
            return kPlayFailed;
        }
        return 0;
    });
}

ORBResult BeginRows(int32_t mode, void* user) {
    return With(user, [&](ORBPlayerContext& c) {
        if (mode == kOrbRowsPacked && c.image.rowSize > 0)
            c.image.rowBuffer.assign(static_cast<size_t>(c.image.rowSize), 0);
        return ORBResult{0};
    });
}

ORBResult Row(int32_t mode, const uint8_t* row, int32_t length, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        ORBImageState& im = c.image;
        // Needs an image that was opened successfully, and refuses rows beyond its height.
        if (!im.image || !row || length < 0 || im.rowsWritten >= im.height)
            return kPlayFailed;
        std::vector<uint8_t> decoded;
        if (mode == kOrbRowsPacked) {
            // Zeroed to a full row first, so packed data that ends early leaves the remaining
            // pixels at zero.
            decoded.assign(static_cast<size_t>(im.rowSize), 0);
            const size_t n =
                PackBitsDecodeRow(im.bits, row, static_cast<size_t>(length), decoded.data(), decoded.size());
            decoded.resize(std::max(n, decoded.size()));
        } else {
            // A plain row must hold all its pixels but need not be padded: 9 pixels of one bit
            // need 2 bytes.
            if ((int64_t{im.bits} * im.width + 7) / 8 > length)
                return kPlayFailed;
            decoded.assign(row, row + length);
        }
        // Swaps the outer two bytes of each pixel to change between red-first and blue-first
        // order. The bound stops before an incomplete group of three.
        if (im.bits == 24)
            for (size_t i = 0; i + 2 < decoded.size(); i += 3)
                std::swap(decoded[i], decoded[i + 2]);
        // The first row received gets the highest index: in an image of 10 rows they go to 9, 8
        // and so on down to 0.
        const int32_t y = im.height - 1 - im.rowsWritten;
        if (!RIMAGESetRow(im.raster, im.bits, static_cast<int32_t>(decoded.size()), y, im.width, decoded, &c.colors)) {
            // One bad row gives up the whole image, so later rows and EndRows fail as well.
            ReleaseImage(c);
            return kPlayFailed;
        }
        ++im.rowsWritten;
        return 0;
    });
}

// Draws the image and lets it go. The number of rows written is not compared with the height, so a
// picture with fewer rows is still drawn.
ORBResult EndRows(int32_t, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        ORBImageState& im = c.image;
        if (!im.image) {
            ReleaseImage(c);
            return kPlayFailed;
        }
        const int64_t w = int64_t{im.dest.right} - im.dest.left;
        const int64_t h = int64_t{im.dest.top} - im.dest.bottom;
        // A resolution is worked out only when the image lacks one and the target has an area to
        // divide by. 300 pixels across 254000 units give 300 * 1e10 / 254000, cut to 11811023. The
        // limit keeps tiny targets within 32 bits.
        if ((RIPGetHRes(im.raster) == 0 || RIPGetVRes(im.raster) == 0) && w != 0 && h != 0) {
            RIPSetHRes(im.raster, static_cast<uint32_t>(std::min<double>(
                                      std::abs(im.width * 1e10 / static_cast<double>(w)), 4294967295.0)));
            RIPSetVRes(im.raster, static_cast<uint32_t>(std::min<double>(
                                      std::abs(im.height * 1e10 / static_cast<double>(h)), 4294967295.0)));
        }
        // The result is held so that the image is released whether or not the drawing succeeded.
        const UDI_RC result = c.port ? UDIUTLDrawImageFromUDIIMG(c.port, im.image, &im.dest, nullptr) : UDIRC_OK;
        ReleaseImage(c);
        return Mapped(result);
    });
}

// Text.

ORBResult Font(const char* name, int32_t, int32_t weight, int32_t italic, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        // Clears bits 0 to 28 of the old style and keeps the top three, after which exactly one of
        // the four flags below is set. Only a weight of exactly 700 counts as bold: 600 without
        // italic gives 0x40.
        uint32_t style = c.style & ~0x1FFC0000u & ~0x3FFFFu;
        if (weight == 700 && italic == 0)
            style |= 0x1000;
        else if (weight == 700)
            style |= 0x2000;
        else if (italic)
            style |= 0x80;
        else
            style |= 0x40;
        std::u16string wide = TamUtils::DataEncoding::AnsiDecode(name ? name : "");
        if (wide.size() > 31)
            wide.resize(31);
        // The mapping works on copies, so when no font is found the context keeps its earlier face
        // and style together.
        int32_t face = c.face;
        FONTSTYLE mapped = style;
        if (!CFMMapFont(wide, PexGetCharSet(), style, face, mapped))
            return kPlayFailed;
        c.face = face;
        c.style = mapped;
        return 0;
    });
}

/// Sends the text as one message, or one a character when their angles differ.
ORBResult DrawText(ORBPlayerContext& c, int32_t size, tagRECT box, std::string_view text, const int32_t* angles,
                   const tagPOINT* positions) {
    // Two bytes may form one character, so there can be fewer characters than bytes. The angle and
    // position arrays must hold an entry for each character, unless they are null, which stands
    // for zeros.
    const std::vector<CGlbChar> chars = CGlbChar::MBStrToGlbStr(text, GetACP());
    if (chars.empty())
        return 0;
    DISPATTRIB bundle = Bundle(c);
    const size_t n = chars.size();
    std::vector<tagPOINT> at(n);
    std::vector<int32_t> angle(n);
    for (size_t i = 0; i < n && i < text.size(); ++i) {
        at[i] = positions ? positions[i] : tagPOINT{};
        angle[i] = angles ? angles[i] : 0;
    }
    const bool same = std::all_of(angle.begin(), angle.end(), [&](int32_t a) { return a == angle[0]; });
    if (n < 2 || same) {
        // Points to the context's transform, so a TransformScope set up by the caller has to last
        // until this function returns.
        UDI_SIMPLETEXT message(&bundle, c.face, c.style, size, angle[0], chars.data(), static_cast<int32_t>(n),
                               &c.transform, at.data(), &box, false);
        return Send(c, UDIMSG_SIMPLETEXT, &message);
    }
    for (size_t i = 0; i < n; ++i) {
        UDI_SIMPLETEXT message(&bundle, c.face, c.style, size, angle[i], &chars[i], 1, &c.transform, &at[i], &box,
                               false);
        // The first refusal ends the run; the characters before it have already been sent.
        if (const ORBResult r = Send(c, UDIMSG_SIMPLETEXT, &message); r != 0)
            return r;
    }
    return 0;
}

/// Positions from the pair spacings of the font, and the box of the characters' cells.
struct Layout {
    std::vector<tagPOINT> positions;
    tagRECT cells{};  ///< In text space, top the larger y.
    // The sum of the character widths, used for centred and right-aligned text. It stays 0 if the
    // widths cannot be had.
    int32_t advance = 0;
};

// Uses the same code page as DrawText, so that its positions match the characters DrawText makes
// of the same text. No value comes back when the font cannot be made or a character cannot be
// measured.
std::optional<Layout> LayOut(const ORBPlayerContext& c, int32_t size, std::string_view text) {
    const std::vector<CGlbChar> chars = CGlbChar::MBStrToGlbStr(text, GetACP());
    const OwnedFont font(VEKFNTGetFontEngine()->CreateFont(nullptr, {c.face, c.style, size, 0}));
    if (!font)
        return std::nullopt;
    Layout out;
    out.positions.resize(chars.size());
    // Left and right start at the origin, so the box always takes it in; top and bottom start
    // inside out and are set by the first character.
    out.cells = {0, std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max()};
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) {
            int32_t spacing = 0;
            if (!CFMGetNormalCharSpacing(font.get(), chars[i - 1], chars[i], spacing))
                return std::nullopt;
            // Each spacing adds to the position before it: spacings of 10 and 12 put three
            // characters at 0, 10 and 22.
            out.positions[i] = {out.positions[i - 1].x + spacing, 0};
        }
        tagRECT e{};
        if (!CFMGetCharExtents(font.get(), chars[i], e))
            return std::nullopt;
        out.cells.right = std::max(out.cells.right, out.positions[i].x + e.right);
        out.cells.top = std::max(out.cells.top, e.top);
        // The sign is turned because the cells have y upward: an extent of 3 below the baseline
        // becomes -3.
        out.cells.bottom = std::min(out.cells.bottom, -e.bottom);
    }
    std::vector<int32_t> widths(chars.size());
    if (!chars.empty() && CFMGetCharWidths(font.get(), chars, widths))
        for (int32_t w : widths)
            out.advance += w;
    // Without characters, top and bottom would still hold their inside-out starting values.
    if (chars.empty())
        out.cells = {};
    return out;
}

// Text is laid out at the origin; this turns it there and then moves it to x, y. The other way
// round, the rotation would swing the position about the origin too.
MATRIX Placed(int32_t angle, int32_t x, int32_t y) {
    MATRIX m;
    UTLRotateMatrix(m, angle);
    UTLTranslateMatrix(m, x, y);
    return m;
}

/// Replaces the context's transform for one record.
struct TransformScope {
    TransformScope(ORBPlayerContext& context, const MATRIX& text) : c(context), saved(context.transform) {
        // The text matrix acts first and the context's transform on its result, the same product
        // that the handlers use for their boxes.
        c.transform = saved * text;
    }
    // Restores the transform on every way out of the handler, early returns included.
    ~TransformScope() { c.transform = saved; }
    ORBPlayerContext& c;
    MATRIX saved;
};

ORBResult Text(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t, int32_t, int32_t,
               const char* text, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        const std::string_view body = text ? text : "";
        if (body.empty())
            return 0;
        x = Doc(c, x);
        y = Doc(c, y);
        size = Doc(c, size);
        angle = ToMillionths(angle);
        const std::optional<Layout> layout = LayOut(c, size, body);
        if (!layout)
            return kPlayFailed;
        if (alignment == 2)
            x = Saturate(int64_t{x} - layout->advance / 2);
        else if (alignment == 3)
            x = Saturate(int64_t{x} - layout->advance);
        const MATRIX placed = Placed(angle, x, y);
        // Has to come before the scope below. Once the scope has put the placement into
        // c.transform, this product would apply it twice.
        const tagRECT box = BoxUnder(c.transform * placed, layout->cells);
        const TransformScope scope(c, placed);
        // The matrix already turns the whole run, so the characters themselves get angle 0 and
        // DrawText sends a single message.
        std::vector<int32_t> angles(body.size(), 0);
        return DrawText(c, size, box, body, angles.data(), layout->positions.data());
    });
}

ORBResult TextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                  const char* text, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        const std::string_view body = text ? text : "";
        if (body.empty())
            return 0;
        // Three corners settle the frame: the first to the second gives the baseline, the first to
        // the third the side. The distance along the baseline gives only a direction and does not
        // stretch the text.
        const tagPOINT p1{Doc(c, x1), Doc(c, y1)};
        const tagPOINT p2{Doc(c, x2), Doc(c, y2)};
        const tagPOINT p3{Doc(c, x3), Doc(c, y3)};
        (void)x4;
        (void)y4;
        // The differences are taken as doubles, since two int32_t coordinates can lie further
        // apart than an int32_t can hold.
        const TamMath::Vector2d base{double(p2.x) - p1.x, double(p2.y) - p1.y};
        const TamMath::Vector2d up{double(p3.x) - p1.x, double(p3.y) - p1.y};
        const int32_t a = TamMath::DRAWANGLE::VectorToAngle(base);
        // The upright frame: turned back by the baseline's angle, its height is the size.
        const double cosA = std::cos(TamMath::DRAWANGLE::ToRadians(a));
        const double sinA = std::sin(TamMath::DRAWANGLE::ToRadians(a));
        const double upX = up.x * cosA + up.y * sinA;
        const double upY = -up.x * sinA + up.y * cosA;
        const int32_t size = Saturate(std::abs(upY));
        // A frame without height has nothing to show. Returning here also keeps the division by
        // upY below from dividing by zero.
        if (size == 0)
            return 0;
        const std::optional<Layout> layout = LayOut(c, size, body);
        if (!layout)
            return kPlayFailed;
        // The text stands upright on the baseline. A frame that hangs below it, as the frame of mirrored text does,
        // leans the text the way that the frame's mirror image above the baseline leans.
        MATRIX text;
        // The lean is the sideways shift for each unit of height. Corners (0,0), (200,0) and
        // (50,100) give angle 0, upX 50 and upY 100, so the size is 100 and the lean 0.5.
        text.m12 = upX / std::abs(upY);
        // The lean acts first, in upright text space, and then the turned text is moved to the
        // first corner.
        MATRIX turned = Placed(a, p1.x, p1.y) * text;
        const tagRECT box = BoxUnder(c.transform * turned, layout->cells);
        const TransformScope scope(c, turned);
        std::vector<int32_t> angles(body.size(), 0);
        return DrawText(c, size, box, body, angles.data(), layout->positions.data());
    });
}

ORBResult Character(int32_t x, int32_t y, int32_t size, int32_t angle, signed char code, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        x = Doc(c, x);
        y = Doc(c, y);
        size = Doc(c, size);
        angle = ToMillionths(angle);
        // The cast keeps the bits of the signed code, so values from 128 up are read through the
        // code page like the bytes of a string.
        const char bytes[1] = {static_cast<char>(code)};
        const std::optional<Layout> layout = LayOut(c, size, {bytes, 1});
        if (!layout)
            return kPlayFailed;
        const MATRIX placed = Placed(angle, x, y);
        const tagRECT box = BoxUnder(c.transform * placed, layout->cells);
        const TransformScope scope(c, placed);
        const int32_t noAngle = 0;
        const tagPOINT origin{};
        return DrawText(c, size, box, {bytes, 1}, &noAngle, &origin);
    });
}

ORBResult TextWithWidths(int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                         const int32_t* angles, const tagPOINT* points, void* user) {
    return With(user, [&](ORBPlayerContext& c) -> ORBResult {
        const std::string_view body = text ? text : "";
        if (body.empty())
            return 0;
        // Both arrays are read once for each byte of the text, so they need at least that many
        // entries.
        if (!angles || !points)
            return kPlayFailed;
        size = Scaled(c, size);
        tagRECT box{Doc(c, left), Doc(c, top), Doc(c, right), Doc(c, bottom)};
        const tagPOINT p0{Doc(c, points[0].x), Doc(c, points[0].y)};
        std::vector<tagPOINT> offsets(body.size());
        std::vector<int32_t> turned(body.size());
        bool level = true;
        for (size_t i = 0; i < body.size(); ++i) {
            // Offsets are counted from the first character. The subtraction is done in 64 bits,
            // because the difference of two int32_t values may not fit in one.
            offsets[i] = {Saturate(int64_t{Doc(c, points[i].x)} - p0.x), Saturate(int64_t{Doc(c, points[i].y)} - p0.y)};
            turned[i] = ToMillionths(angles[i]);
            level = level && offsets[i].y == 0;
        }
        // With all characters on one baseline the run goes out under a single placement, and
        // DrawText splits it only if the angles differ.
        if (level) {
            const TransformScope scope(c, Placed(0, p0.x, p0.y));
            return DrawText(c, size, box, body, turned.data(), offsets.data());
        }
        for (size_t i = 0; i < body.size(); ++i) {
            // Adding the offset to p0 gives the character's own point. The scope ends with each
            // turn of the loop; otherwise the placements would build up from one character to the
            // next.
            const TransformScope scope(c, Placed(turned[i], p0.x + offsets[i].x, p0.y + offsets[i].y));
            const int32_t noAngle = 0;
            const tagPOINT origin{};
            if (const ORBResult r = DrawText(c, size, box, body.substr(i, 1), &noAngle, &origin); r != 0)
                return r;
        }
        return 0;
    });
}

}  // namespace

int32_t Scaled(const ORBPlayerContext& context, int32_t value) {
    // Without an active resolution the value passes through untouched, with no trip through
    // floating point.
    return context.resolutionActive ? Saturate(value * context.scale) : value;
}

// Widened to 64 bits and held at the ends of the range: 1000 gives 254000, and 8454660 is the
// largest value that is not cut off.
int32_t ToDocument(int64_t fileUnits) {
    return Saturate(fileUnits * 254);
}

// Tenths of a degree become millionths: 900 gives 90000000. Anything above 21474 is held at the
// largest int32_t.
int32_t ToMillionths(int32_t tenths) {
    return Saturate(int64_t{tenths} * 100000);
}

// Applies to values converted from now on and to the stored clip. Outline widths are already in
// document units and stay as they are.
ORBResult SetResolution(ORBPlayerContext& c, int32_t unitsPerInch) {
    if (unitsPerInch == 0)
        return 0;  // Leaves the resolution as it was.
    if (c.resolutionActive) {
        // The clip is first brought back to the units of the file. At 500 units per inch a side of
        // 100 is stored as 200; going to 250, it returns to 100 and then becomes 400.
        const double back = 1.0 / c.scale;
        c.clip = {Saturate(c.clip.left * back), Saturate(c.clip.top * back), Saturate(c.clip.right * back),
                  Saturate(c.clip.bottom * back)};
    }
    // Put back first, since 1000 units per inch needs no scaling and leaves through the next
    // return in this state.
    c.resolutionActive = false;
    c.scale = 1.0;
    if (unitsPerInch == 1000)
        return 0;
    c.resolutionActive = true;
    c.scale = 1000.0 / unitsPerInch;
    // Must follow the two assignments above, because Scaled reads both of them.
    c.clip = {Scaled(c, c.clip.left), Scaled(c, c.clip.top), Scaled(c, c.clip.right), Scaled(c, c.clip.bottom)};
    return 0;
}

// May be called with no image open. It resets the whole image state, row count and sizes included,
// so that nothing carries over to the next image.
void ReleaseImage(ORBPlayerContext& c) {
    if (c.image.image)
        UDIIMGDestroy(c.image.image);
    c.image = {};
}

// Width, nib and colour are given values even though there is no outline yet, because
// UniformOutline sets only the kind and the colour.
ORBPlayerContext::ORBPlayerContext() {
    outline.type = kOutlineNone;
    outline.width = kLeastWidth;
    outline.stretch = TOV_OUTLINE::kRoundNib;
    outline.color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
}

// Playing may end between Image and EndRows, or with a bitmap fill still set, so both are released
// here.
ORBPlayerContext::~ORBPlayerContext() {
    ReleaseImage(*this);
    ReleaseFill(*this);
}

void FillPlayerTable(ORBXCALLBACKFUNCTIONTABLE& t) {
    // Clears the table first, so a slot that is not assigned below does not keep an entry from an
    // earlier use.
    t = {};
    t.count = kOrbSlotCount;
    t.header = kGuarded<Header>;
    t.overFill = kGuarded<OverFill>;
    t.resolution = kGuarded<Resolution>;
    t.noFill = kGuarded<NoFill>;
    t.uniformFill = kGuarded<UniformFill>;
    t.monoBitmapFill = kGuarded<MonoBitmapFill>;
    t.noOutline = kGuarded<NoOutline>;
    t.uniformOutline = kGuarded<UniformOutline>;
    t.dashes = kGuarded<Dashes>;
    // Miter limits are accepted and have no effect on the outline.
    t.miterLimit = [](int32_t, void*) { return ORBResult{0}; };
    t.lineJoin = kGuarded<Join>;
    t.lineCap = kGuarded<Cap>;
    t.width = kGuarded<Width>;
    t.clip = kGuarded<Clip>;
    t.rectangle = kGuarded<Rectangle>;
    t.ellipse = kGuarded<Ellipse>;
    t.curve = kGuarded<Curve>;
    t.line = kGuarded<Line>;
    t.move = kGuarded<Move>;
    t.close = kGuarded<Close>;
    t.pathEnd = kGuarded<PathEnd>;
    t.image = kGuarded<Image>;
    t.font = kGuarded<Font>;
    t.text = kGuarded<Text>;
    t.textBox = kGuarded<TextBox>;
    t.character = kGuarded<Character>;
    t.beginGroup = kGuarded<BeginGroup>;
    t.endGroup = kGuarded<EndGroup>;
    t.openBody = Nothing;
    t.closeBody = Nothing;
    t.clipRegion = [](int32_t, void*) { return ORBResult{0}; };
    t.evenOdd = Nothing;
    t.fountainFill = kGuarded<Fountain>;
    t.layer = kGuarded<Layer>;
    t.penShape = kGuarded<PenShape>;
    t.textWithWidths = kGuarded<TextWithWidths>;
    // PathEnd calls this slot with the collected points, which is how moves, lines and curves
    // reach the port.
    t.path = kGuarded<WholePath>;
    t.beginTextGroup = kGuarded<BeginTextGroup>;
    t.endTextGroup = kGuarded<EndTextGroup>;
    t.beginRows = kGuarded<BeginRows>;
    t.row = kGuarded<Row>;
    t.endRows = kGuarded<EndRows>;
    FillTileSlots(t);
}

ORBResult ORB2UDI_MapResult(UDI_RC result) {
    // Compares plain numbers, which lets codes be listed without their enumerators. A code that is
    // not listed counts as a general failure, so a new port result does not pass for success.
    switch (static_cast<int>(result)) {
        case 0: return 0;
        case 50:
        case 202:
        case 353: return kPlayStop;
        case 200:
        case 300:
        case 502: return kPlayBadArgument;
        case 201:
        case 302: return kPlayNoMemory;
        case 257:
        case 259:
        case 351:
        case 352: return kPlayBadData;
        case 301: return kPlayWriteFailure;
        case 303: return kPlayNothingDrawn;
        case 350: return kPlayReadFailure;
        default: return kPlayFailed;
    }
}

}  // namespace vek::orb
