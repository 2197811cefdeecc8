// Measuring a file whose header gives no rectangle, and reading only the header and the resolution.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "import/metafile/orb/player.h"
#include "vekplatform/math/matrix.h"

namespace vek::orb {
namespace {

/// Boxes here have top the smaller y.
struct ExtentsState {
    // Factor for each length passed to Measure. 1.0 keeps file units, and a resolution record of
    // 500 makes it 2.0.
    double scale = 1.0;
    int32_t penWidth = 0;
    bool outline = false;
    bool clip = false;
    tagRECT clipRect{};
    tagRECT* target = nullptr;
};

// One state serves the whole measuring pass, because the callbacks below ignore their user
// pointer. PrepareExtents has to reset it before a pass, and one pass has to end before another is
// prepared.
ExtentsState g_extents;

// The clamp comes before the cast, because converting a double outside the range of int32_t is
// undefined. With scale 0.5, a length of 3 becomes 1.5 + 0.5 and gives 2.
int32_t Measure(int64_t v) {
    const double scaled = v * g_extents.scale + 0.5;
    return static_cast<int32_t>(
        std::clamp(scaled, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Joins the box of these points to the target, and does nothing when no target was prepared.
// Points must already have gone through Measure.
void Add(std::initializer_list<tagPOINT> points) {
    if (!g_extents.target)
        return;
    // Starts inside out, so that the first point sets all four sides.
    tagRECT box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const tagPOINT& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    // The pen reaches half its width past the points on each side: a pen of 5 adds 2. The sums are
    // made in 64 bits and then limited.
    if (g_extents.outline) {
        // Points near the ends of the range stay there rather than wrap round.
        const int64_t half = g_extents.penWidth / 2;
        const auto widened = [](int64_t v) {
            return static_cast<int32_t>(
                std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        };
        box = {widened(box.left - half), widened(box.top - half), widened(box.right + half),
               widened(box.bottom + half)};
    }
    tagRECT& t = *g_extents.target;
    // A target with left beyond right counts as empty and is replaced, not joined. The caller has
    // to start it that way, or its initial values become part of the result.
    if (t.left > t.right) {
        t = box;
        return;
    }
    t = {std::min(t.left, box.left), std::min(t.top, box.top), std::max(t.right, box.right),
         std::max(t.bottom, box.bottom)};
}

// Takes x and y as the middle of the box. The halves are whole numbers, so a width of 5 reaches 2
// to either side.
void AddBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rotation) {
    x = Measure(x);
    y = Measure(y);
    w = Measure(w);
    h = Measure(h);
    // The corners of the largest boxes stay at the ends of the range rather than wrap round.
    const auto at = [](int64_t v) {
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    const int32_t left = at(int64_t{x} - w / 2);
    const int32_t right = at(int64_t{x} + w / 2);
    const int32_t top = at(int64_t{y} + h / 2);
    const int32_t bottom = at(int64_t{y} - h / 2);
    tagPOINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // All four corners are turned, since after a rotation any of them may be the outermost.
    if (rotation != 0) {
        MATRIX turn;
        UTLRotateMatrixAround(turn, ToMillionths(rotation), x, y);
        for (tagPOINT& p : corners)
            p = turn.TransformPoint(p);
    }
    Add({corners[0], corners[1], corners[2], corners[3]});
}

// Every callback set here returns 0, so measuring by itself does not stop the playing. The lambdas
// capture nothing, which lets them convert to plain function pointers; what they learn goes into
// g_extents.
const ORBXCALLBACKFUNCTIONTABLE kExtentsTable = [] {
    ORBXCALLBACKFUNCTIONTABLE t;
    t.count = 39;
    t.resolution = [](int32_t n, void*) {
        // Zero keeps the earlier scale and avoids a division by zero.
        if (n != 0)
            g_extents.scale = 1000.0 / n;
        return ORBResult{0};
    };
    t.noOutline = [](void*) {
        g_extents.outline = false;
        return ORBResult{0};
    };
    // Only the presence of an outline matters for the extents, since it makes Add widen the box;
    // the colour is dropped.
    t.uniformOutline = [](int32_t, int32_t, int32_t, int32_t, const char*, int16_t, void*) {
        g_extents.outline = true;
        return ORBResult{0};
    };
    t.dashes = [](int32_t, const int32_t*, void*) {
        g_extents.outline = true;
        return ORBResult{0};
    };
    // Measured at the scale in force now. A later resolution record does not convert a width
    // already stored.
    t.width = [](int32_t w, void*) {
        g_extents.penWidth = Measure(w);
        return ORBResult{0};
    };
    t.clip = [](const tagRECT* r, void*) {
        g_extents.clip = true;
        if (r)
            g_extents.clipRect = *r;
        return ORBResult{0};
    };
    t.rectangle = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t rotation, void*) {
        AddBox(x, y, w, h, rotation);
        return ORBResult{0};
    };
    // The start and end angles are left out, so an arc is measured as its whole ellipse.
    t.ellipse = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t, int32_t, int32_t rotation, void*) {
        AddBox(x, y, w, h, rotation);
        return ORBResult{0};
    };
    // Control points count like end points. A Bézier curve stays within the hull of its points, so
    // the box may be too large but does not cut the curve.
    t.curve = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t, void*) {
        Add({{Measure(x1), Measure(y1)}, {Measure(x2), Measure(y2)}, {Measure(x3), Measure(y3)}});
        return ORBResult{0};
    };
    t.line = [](int32_t x, int32_t y, int32_t, void*) {
        Add({{Measure(x), Measure(y)}});
        return ORBResult{0};
    };
    t.move = [](int32_t x, int32_t y, void*) {
        Add({{Measure(x), Measure(y)}});
        return ORBResult{0};
    };
    t.image = [](int32_t, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t, int32_t, int32_t,
                 const uint8_t*, void*) {
        // An image has no pen, so the outline is switched off while its corners are added and then
        // restored for the shapes that follow.
        const bool outline = g_extents.outline;
        g_extents.outline = false;
        Add({{Measure(left), Measure(top)}, {Measure(right), Measure(bottom)}});
        g_extents.outline = outline;
        return ORBResult{0};
    };
    t.text = [](int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t, int32_t, int32_t,
                const char* text, void*) {
        x = Measure(x);
        y = Measure(y);
        size = Measure(size);
        int64_t longest = 0;
        int64_t lines = 0;
        int64_t current = 0;
        int64_t line = 1;
        for (const char c : std::string_view(text ? text : "")) {
            if (c == '\n') {
                ++line;
                // Control characters take no room. The cast keeps bytes from 128 up from looking
                // negative where char is signed.
                current = 0;
            } else if (static_cast<unsigned char>(c) >= ' ') {
                longest = std::max(longest, ++current);
                lines = line;
            }
        }
        // An estimate without the font: about one size for a character's width and two for a
        // line's height, less one. Three characters of size 10 give (2 * 3 - 1) * 10 / 2 = 25, and
        // two lines give 30.
        const int64_t half = (2 * longest - 1) * size / 2;
        tagPOINT a{x, y};
        tagPOINT b{static_cast<int32_t>(x + half), static_cast<int32_t>(y + (2 * lines - 1) * size)};
        // Alignment 2 moves the text back by half its estimated width and 3 by all of it: 12 or 25
        // for a width of 25.
        const int64_t shift = alignment == 2 ? half / 2 : alignment == 3 ? half : 0;
        a.x = static_cast<int32_t>(a.x - shift);
        b.x = static_cast<int32_t>(b.x - shift);
        if (angle != 0) {
            MATRIX turn;
            UTLRotateMatrixAround(turn, ToMillionths(angle), x, y);
            a = turn.TransformPoint(a);
            b = turn.TransformPoint(b);
        }
        Add({a, b});
        return ORBResult{0};
    };
    t.textBox = [](int32_t x1, int32_t y1, int32_t, int32_t, int32_t, int32_t, int32_t x4, int32_t y4, const char*,
                   void*) {
        Add({{Measure(x1), Measure(y1)}, {Measure(x4), Measure(y4)}});
        return ORBResult{0};
    };
    t.character = [](int32_t, int32_t, int32_t, int32_t, signed char, void*) { return ORBResult{0}; };
    t.clipRegion = [](int32_t, void*) { return ORBResult{0}; };
    t.textWithWidths = [](int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const int32_t*, const tagPOINT*,
                          void*) { return ORBResult{0}; };
    return t;
}();

}  // namespace

const ORBXCALLBACKFUNCTIONTABLE& ExtentsTable() {
    return kExtentsTable;
}

// Has to run before each measuring pass, as it also clears the scale, pen and outline of the
// previous one. The target is only pointed to, so it must outlive the pass.
void PrepareExtents(tagRECT* target) {
    g_extents = {};
    g_extents.target = target;
}

// The header and the resolution may come in either order. Whichever arrives second returns
// kPlayStop, which ends the reading once both are known.
ORBResult ExtentsHeader(int32_t, tagRECT* rect, void* user) {
    auto* c = static_cast<ORBPlayerContext*>(user);
    if (!c || !rect)
        return kPlayFailed;
    // Swaps the caller's rectangle in place, not just the copy kept in the context.
    std::swap(rect->top, rect->bottom);
    c->extents = *rect;
    c->extentsRect = true;
    return c->extentsResolution ? kPlayStop : ORBResult{0};
}

ORBResult ExtentsResolution(int32_t unitsPerInch, void* user) {
    auto* c = static_cast<ORBPlayerContext*>(user);
    if (!c)
        return kPlayFailed;
    SetResolution(*c, unitsPerInch);
    // Set even when the value was zero and SetResolution left the scale alone: the record has been
    // seen, and that is what the stop waits for.
    c->extentsResolution = true;
    return c->extentsRect ? kPlayStop : ORBResult{0};
}

}  // namespace vek::orb
