// The payloads that give a document its structure: pages, layers, symbols and the objects of other programs.
//
// They own nothing that they point at. Fields called `host...` mean something only to the sender and to the program
// that finally receives the stream: the engine carries and stores them unread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/port/modes.h"
#include "vekplatform/math/geometry.h"

class CLR_COLORSPEC;
struct FORM;
struct MATRIX;
struct OBJECT_PROP;
struct TOV_FILL;
struct TOV_LENS;
struct UDIRGN;

struct UDIDocLayoutInfo {
    static constexpr uint32_t kLabelLayout = 8;

    tagSIZE pageSize{};
    uint32_t layoutKind = 0;
    FORM* labelForm = nullptr;  ///< The sheet of labels, for `kLabelLayout`.
};

struct UDIBeginPageStruct {
    const char16_t* name = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t hostValue = 0;
    TOV_FILL* fill = nullptr;  ///< The page's background.
    tagRECT margins{};         ///< The distance from each edge.
};

struct UDIACTIVEPAGEDATA {
    uint32_t page = 0;
};

struct UDIBeginLayerStruct {
    const char16_t* name = nullptr;
    uint32_t visible = 0;
    uint32_t printable = 0;
    uint32_t locked = 0;
    CLR_COLORSPEC* color = nullptr;  ///< The colour that marks the layer on screen.
    std::array<uint32_t, 3> hostValues{};
};

struct UDIGuidelineStruct {
    uint32_t orientation = 0;
    int32_t position = 0;
};

struct UDI_DOC_PROPERTY {
    const char16_t* name = nullptr;
    const char16_t* value = nullptr;
};

/// Opens the definition of a symbol.
struct UDIBEGINSYMBOL {
    uint32_t libraryId = 0;
    uint32_t symbolId = 0;
    tagRECT* bbox = nullptr;
    const char16_t* name = nullptr;
    uint32_t hostValue = 0;
};

/// Opens one use of a symbol.
struct UDIBEGINREFSYMBOL {
    uint32_t libraryId = 0;
    uint32_t symbolId = 0;
    const char16_t* name = nullptr;
    MATRIX* matrix = nullptr;
    UDICLIPMODE* clipMode = nullptr;
    UDIRGN* clipRegion = nullptr;
    std::array<TOV_LENS*, 3> lenses{};  ///< The second is the transparency.
    OBJECT_PROP* properties = nullptr;
    uint32_t hostValue = 0;
};

/// An embedded object of another program.
struct UDIOLEObjectStruct {
    tagRECT bounds{};
    uint32_t size = 0;
    void* data = nullptr;
    uint32_t hostValue = 0;
};

/// A component object of the host.
struct UDI_COMPOBJECT {
    const char16_t* className = nullptr;
    const char16_t* content = nullptr;
};

/// One field of the data that a user attaches to an object.
struct UDIODMPROPERTY {
    const char16_t* name = nullptr;
    const char16_t* value = nullptr;
    uint32_t valueType = 0;
    std::array<const char16_t*, 5> hostTexts{};
    bool hostFlag = false;
};

struct UDIODMDATA {
    uint32_t count = 0;
    UDIODMPROPERTY* properties = nullptr;
};

/// Private data of an import or export filter.
struct UDIFILTERDATA {
    uint32_t filterId = 0;
    uint32_t dataKind = 0;
    uint32_t size = 0;
    void* data = nullptr;
};

/// Brackets an object that controls an effect.
struct UDICONTROLOBJDATA {
    std::vector<uint64_t> linkIds;
};

/// Brackets the objects that such an effect makes.
struct UDILINKGROUPOBJDATA {
    uint32_t linkId = 0;
};
