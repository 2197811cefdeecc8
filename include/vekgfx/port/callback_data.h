// The functions through which a chain asks its caller to draw content that only the caller knows.
#pragma once

#include <cstdint>

class IUDI;
struct HMEM__;

/// Every callback may be null, gets `userData` as its last argument and answers non-zero for success.
struct TOV_CALLBACK_DATA {
    /// `target` is the port to draw into, or a device context where the record belongs to a graphic state.
    using DrawVector = int (*)(void* target, void* patternData, void* userData);
    using DrawItem = int (*)(IUDI* topPort, HMEM__* item, void* userData);
    using DrawSymbol = int (*)(IUDI* topPort, uint32_t libraryId, uint32_t symbolId, void* userData);

    DrawVector drawVector = nullptr;       ///< Draws the picture of a pattern fill.
    DrawItem drawBelowItem = nullptr;      ///< Draws what lies below an item, or inside a container.
    DrawItem drawItem = nullptr;           ///< Draws the item itself.
    DrawItem drawContainerFill = nullptr;  ///< Draws the content of a fill for the text-metafile writer.
    DrawSymbol drawSymbol = nullptr;       ///< Draws a referenced symbol for a port that cannot keep references.
    void* userData = nullptr;
};

/// Payload of `UDIMSG_DRAWVECTORCALLBACK`: the first two arguments of a vector callback.
struct UDIDRAWVECTORCALLBACK {
    void* target = nullptr;
    void* patternData = nullptr;
};
