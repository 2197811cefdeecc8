// What a context draws on: pixels, or the recorder of a metafile.
//
// The context has dealt with mappings, paths, saves and the current position, so a target sees only finished
// primitives in pixels, each with the state that it is drawn in. A recorder writes whatever in that state differs from
// what it wrote last.
#pragma once

#include <span>
#include <string_view>

#include "dc/state.h"

namespace vek::dc {

/// Lines and cubics. A closed subpath ends on its first point.
struct Shape {
    PathView path;
    bool fill = false;    ///< With the brush, by the fill mode. Set even when the brush is null.
    bool stroke = false;  ///< With the pen, afterwards. Likewise.
};

/// Each rectangle runs from the edges (left, top) to the edges (right, bottom), whichever way that is, and is not
/// empty.
struct Blit {
    /// The truth table, whose bit 4 x brush + 2 x source + destination is the result.
    uint8_t table() const { return static_cast<uint8_t>(operation >> 16); }
    bool readsSource() const { return ((table() >> 2 ^ table()) & 0x33) != 0; }
    bool readsBrush() const { return ((table() >> 4 ^ table()) & 0x0F) != 0; }

    tagRECT destination{};
    uint32_t operation = SRCCOPY;
    const Bitmap* source = nullptr;            ///< Null unless the operation reads it.
    tagRECT sourceRect{};                      ///< May reach outside the source, where nothing is drawn.
    std::optional<COLORREF> sourceBackground;  ///< Of the context that the source belongs to.
};

/// Text that starts on its baseline at `origin`, whatever the state's font and alignment say.
struct Text {
    LOGFONTW font;
    tagPOINT origin{};
    std::u16string_view units;
    std::span<const int32_t> advances;  ///< One for each unit.
    bool glyphIndices = false;
};

/// What widening a path by its pen came to. `TooLarge` when even what lies near the device would make too large an
/// outline.
enum class Widening { Widened, Nothing, TooLarge };

class Target {
public:
    virtual ~Target() = default;

    /// What can be drawn on.
    virtual tagRECT Bounds() const = 0;
    /// Null for a recorder.
    virtual Bitmap* Pixels() { return nullptr; }

    virtual bool Draw(const State& state, const Shape& shape) = 0;
    virtual bool Draw(const State& state, const Blit& blit) = 0;
    virtual bool Draw(const State& state, const Text& text) = 0;
    virtual bool DrawPixel(const State& state, tagPOINT point, COLORREF color) = 0;
    /// With the brush from a pixel, by FLOODFILLBORDER or FLOODFILLSURFACE of the colour.
    virtual bool FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) = 0;

    /// The context saved its state, or went back by `count` saves; a recorder writes both, pixels ignore them.
    virtual void Saved() {}
    virtual void Restored(int /*count*/) {}
};

}  // namespace vek::dc
