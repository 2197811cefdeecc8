// The hyperlink of an object, with the colours in which an editor marks linked objects.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"

class CLR_COLORSPEC;

/// Any pointer may be null. Copying the record shares what it points at; the engine only stores the texts.
struct TOV_URL {
    const char16_t* address = nullptr;
    const char16_t* target = nullptr;
    CLR_COLORSPEC* hatchColor = nullptr;  ///< A cross hatch of this colour is drawn over the object.
    CLR_COLORSPEC* fillColor = nullptr;   ///< Replaces the object's fill.
    uint32_t followShape = 0;             ///< Non-zero: the marks cover the object's path, not its box.
    const char16_t* description = nullptr;
    const char16_t* hostText = nullptr;  ///< Classic display lists do not hold it.
};

/// A copy with texts and colours of its own, for TOV_URL_Delete; null for null.
VEKGFX_API TOV_URL* TOV_URL_Copy(const TOV_URL* source);

/// Deletes a record whose parts came from `new` and `new[]`, with all of them, and nulls the pointer. Takes null.
VEKGFX_API void TOV_URL_Delete(TOV_URL*& url);
