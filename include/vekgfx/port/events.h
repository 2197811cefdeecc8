// What the callback port hands to its caller: the stream as numbered events.
//
// An event, and everything that it points at, is valid only during the callback. The fields of the event records are
// those of the message's payload.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/port/modes.h"

struct UDIRGN;

namespace udi {

/// Beside each id stands what the event's data points at. The others have none.
enum class EventId : uint32_t {
    BeginPage = 2,  ///< `UDIBeginPageStruct` or null. A page with a fill comes as `Other`.
    EndPage = 3,
    BeginGroup = 4,  ///< `OBJECT_PROP` or null
    EndGroup = 5,
    BeginTextStream = 6,  ///< `UDI_TEXTSTREAM`
    EndTextStream = 7,
    BeginObject = 8,  ///< `OBJECT_PROP` or null
    EndObject = 9,
    BeginDocument = 10,    ///< `UDIDocLayoutInfo`
    DrawChars = 12,        ///< `DrawCharsEvent`
    Ellipse = 13,          ///< `EllipseEvent`
    PolyCurve = 14,        ///< `PolyCurveEvent`
    Rectangle = 15,        ///< `RectangleEvent`
    Image = 16,            ///< `ImageEvent`, also for an image with a clip path, which is left out
    BeginTextObject = 17,  ///< `UDITEXTINFO`
    EndTextObject = 18,
    BeginTextGroup = 19,  ///< `TextGroupEvent`
    EndTextGroup = 20,
    TextStyle = 21,   ///< `TextStyleEvent`
    SimpleText = 23,  ///< `SimpleTextEvent`
    AddClip = 25,     ///< `ClipEvent`
    RemoveLastClip = 26,
    ClearClipping = 27,
    PushMapping = 28,  ///< `MappingEvent`
    PopMapping = 29,
    TextFrame = 33,       ///< `TextFrameEvent`
    BeginParagraph = 34,  ///< `TOV_TXT_Attributes`
    EndParagraph = 35,
    CharInfo = 36,    ///< `TOV_TXT_CharInfo`
    Characters = 37,  ///< `CharactersEvent`
    FillModeUnknown = 40,
    FillModeAlternate = 41,
    FillModeWinding = 42,
    FillModeHost = 43,
    Thumbnail = 44,  ///< `ThumbnailEvent`
    PushTint = 45,   ///< `TINT`
    PopTint = 46,
    Mesh = 47,  ///< `MeshEvent`
    WaveSound = 48,
    Other = 49,    ///< `OtherEvent`
    Model3D = 50,  ///< `UDI_MODEL3D`
};

struct PolyCurveEvent {
    DISPATTRIB* attrib;
    uint32_t count;
    const tagPOINT* points;
    const NODETYPE* nodeTypes;
    tagRECT* bbox;
    tagRECT* bbox2;
};

struct RectangleEvent {
    DISPATTRIB* attrib;
    UDI_RECTANGLEDATA shape;
    tagRECT* bbox;
    tagRECT* bbox2;
};

struct EllipseEvent {
    DISPATTRIB* attrib;
    UDI_ELLIPSEDATA shape;
    tagRECT* bbox;
    tagRECT* bbox2;
};

struct ImageEvent {
    DISPATTRIB* attrib;
    tagRECT* imageRect;
    tagRECT* cropRect;
    tagRECT* bbox;
    MATRIX* matrix;
    uint16_t kind;
    UDIIMG* image;
    uint32_t fileId;
};

struct MeshEvent {
    DISPATTRIB* attrib;
    WCoonsMesh* renderMesh;
    uint32_t count;
    const tagPOINT* points;
    const NODETYPE* nodeTypes;
    tagRECT* bbox;
};

struct ClipEvent {
    UDIRGN* region;
    UDICLIPMODE mode;
    uint32_t reserved = 0;
};

struct MappingEvent {
    tagRECT logical;
    tagRECT target;
};

struct TextGroupEvent {
    DISPATTRIB* attrib;
    MATRIX* matrix;
    tagRECT* bbox;
};

struct EventFont {
    int32_t fontId;
    FONTSTYLE style;
    int32_t size;
    int32_t angle;
};

struct TextStyleEvent {
    DISPATTRIB* attrib;
    EventFont font;
    std::vector<vek::FontFeature> features;
    bool glyphIndices;
};

struct DrawCharsEvent {
    uint32_t count;
    const CGlbChar* characters;
    const tagPOINT* positions;
};

struct SimpleTextEvent {
    DISPATTRIB* attrib;
    EventFont font;
    MATRIX* matrix;
    const tagPOINT* positions;
    const CGlbChar* characters;
    uint32_t count;
    tagRECT* bbox;
};

struct TextFrameEvent {
    const UDI_TEXTFRAME* frame;
    int32_t height;
    int32_t width;
    MATRIX* matrix;
    TXT_VJustify verticalJustify;
    int32_t hostFlag;
    UDI_POLYCURVEDATA path;
    std::array<const char16_t*, 3> hostTexts;
};

struct CharactersEvent {
    const CGlbChar* characters;
    int32_t* charInfoIndices;
    uint64_t count;
    TOV_TXT_FITTEXTSHIFT* fitShifts;
    uint64_t reserved = 0;
};

struct ThumbnailEvent {
    void* data;
    int32_t size;
    uint16_t reserved = 0;
};

/// A message that has no event of its own.
struct OtherEvent {
    UDIMSG_TYPE message;
    void* payload;
};

}  // namespace udi

struct XUDI_EVENT {
    void* data;
    udi::EventId id;
};

/// The creation record of the callback port, which copies it.
struct XUDI_PORT_PARAM {
    void (*callback)(XUDI_EVENT* event, void* userData) = nullptr;
    void* userData = nullptr;
};
