// The payloads of flowing text: a stream holds frames and paragraphs, and a paragraph character formats and runs.
//
// The engine does not lay this text out; it carries it to programs that do. The records own their lists, but nothing
// that they point at. Fields called `host...` are carried unread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/font/font_style.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/language.h"
#include "vekplatform/text/string.h"

struct TOV_FILL;
struct TOV_OUTLINE;

/// Shared by the sender of a text stream and the port that lays it out.
struct TOVTXTFrameInfo {
    tagRECT textArea{};           ///< The port may fill it when the stream begins.
    tagRECT pictureRect{};        ///< Where the current inline picture goes.
    uint32_t pictureWrapped = 0;  ///< Non-zero: that picture was moved back to the top of the text area.
    uint32_t hostValue = 0;
};

struct UDI_TEXTSTREAM {
    int32_t streamKind = 0;
    TOVTXTFrameInfo* frameInfo = nullptr;
};

struct TXT_Columns {
    static constexpr int32_t kCapacity = 8;

    struct Column {
        int32_t width = 0;
        int32_t gutter = 0;
    };

    int32_t count = 0;
    uint32_t equalWidths = 0;
    int32_t rightToLeft = 0;
    std::array<Column, kCapacity> entries{};
};

enum TXT_VJustify : uint32_t {
    kVJustifyTop = 0,
    kVJustifyCenter = 1,
    kVJustifyBottom = 2,
    kVJustifyFull = 3,
};

/// A frame through which the stream flows.
struct UDI_TEXTFRAME {
    TXT_Columns columns;
    MATRIX* matrix = nullptr;
    UDI_POLYCURVEDATA path;  ///< The shape of a frame that is no rectangle.
    int32_t height = 0;      ///< The first size value: bottom minus top, so negative.
    int32_t width = 0;       ///< The second size value; 0 where the columns give the width.
    uint32_t hostValue = 0;
    TOV_FILL* fill = nullptr;
    TOV_OUTLINE* outline = nullptr;
    TOVTXTFrameInfo* frameInfo = nullptr;
    TXT_VJustify verticalJustify = kVJustifyTop;
    int32_t hostFlag = 0;
    std::array<const char16_t*, 3> hostTexts{};
};

struct UDI_PAGE_HEADERFOOTER {
    enum class Pages : uint32_t { All = 0, First = 1, Left = 2, Right = 3 };

    TamPlatform::TamStringT<char16_t> name;
    TOVTXTFrameInfo* frameInfo = nullptr;
    int32_t distance = 0;  ///< From the edge of the page.
    Pages pages = Pages::All;
};

/// A format that the runs of the paragraph name by its number, counted from 0 in the order of sending.
struct VEKGFX_API TOV_TXT_CharInfo {
    /// The bits of `flags`: which fields differ from the paragraph's.
    enum Flag : uint32_t {
        kFont = 0x1,
        kStyle = 0x2,
        kSize = 0x4,
        kAngle = 0x8,
        kFill = 0x10,
        kOutline = 0x20,
        kBackgroundFill = 0x40,
        kVerticalShift = 0x80,
        kHorizontalShift = 0x100,
        kBookmark = 0x200,
        kHyperlink = 0x400,
        kInlineDrawing = 0x800,
        kField = 0x1000,
        kLanguage = 0x2000,
        kFeatures = 0x4000,
    };

    /// Text that the receiver may compute anew.
    struct Field {
        static constexpr uint32_t kPageNumber = 100;
        static constexpr uint32_t kOther = 500;

        uint32_t type = 0;
        const CGlbChar* displayText = nullptr;  ///< Ends with a zero character, like `hostText`.
        const CGlbChar* hostText = nullptr;
        uint32_t hostValue = 0;
    };

    TOV_TXT_CharInfo() = default;
    /// The copy reads `inlineDrawing` at a position of its own.
    TOV_TXT_CharInfo(const TOV_TXT_CharInfo& other);
    TOV_TXT_CharInfo& operator=(const TOV_TXT_CharInfo&) = default;

    uint32_t flags = 0;
    int32_t fontId = 0;
    FONTSTYLE fontStyle = 0;
    int32_t size = 0;
    int32_t angle = 0;
    TOV_FILL* fill = nullptr;
    TOV_OUTLINE* outline = nullptr;
    TOV_FILL* backgroundFill = nullptr;
    int32_t verticalShift = 0;    ///< The first shift value, in percent of the size.
    int32_t horizontalShift = 0;  ///< The second: extra character spacing, in percent of the size.
    const char16_t* bookmark = nullptr;
    const char16_t* hyperlink = nullptr;
    TamUtils::Stream inlineDrawing;  ///< A display list that stands in place of the character.
    Field field;
    CGlbLang language;
    std::vector<vek::FontFeature> features;
    std::vector<vek::FontVariationAxis> variations;
};

/// Moves and turns a character away from its place on the line.
struct TOV_TXT_FITTEXTSHIFT {
    int32_t vertical = 0;
    int32_t horizontal = 0;
    int32_t angle = 0;
};

/// A run of a paragraph. Each array has `count` entries.
struct UDI_CHARACTERS {
    int32_t count = 0;
    const CGlbChar* characters = nullptr;
    int32_t* charInfoIndices = nullptr;
    TOV_TXT_FITTEXTSHIFT* fitShifts = nullptr;  ///< For text on a path; may be null.
};

struct UDIRANGEKERNING {
    uint64_t hostValue = 0;
};

/// How text is fitted to a path.
struct FITTEXTDATA {
    std::array<int32_t, 8> hostValues{};
    std::array<uint8_t, 2> hostFlags{};
};

struct UDIBEGINTEXTONAPATH {
    const FITTEXTDATA* fit = nullptr;
    uint64_t pathId = 0;  ///< Only the low 32 bits count.
};

/// How text flows round the object that follows.
struct UDI_WRAPTEXT {
    uint32_t wrapStyle = 0;
    int32_t distance = 0;
};
