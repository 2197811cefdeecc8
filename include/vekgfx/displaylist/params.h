// The creation record of the port that records the stream into a display-list file (`UDIPORT_RECORDER`).
#pragma once

#include <cstdint>
#include <string>

#include "vekgfx/port/callback_data.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/geometry.h"

namespace ColorSystem {
class ColorContext;
}

/// The port writes into `stream`, whose file starts at the stream's position when the port is made, and keeps its
/// own reference to it. The record is read once, when the port is made, and stays the caller's.
///
/// `coordinateForm` picks the file: the classic form with 32-bit coordinates (the default), the classic form with
/// 16-bit coordinates (as in a record that was zeroed), or the 64-bit tagged form. The fields after `colorContext`
/// serve the tagged form only.
struct UDI_BUDI_PORT_PARAM {
    /// The numbers of `coordinateForm`. Any value other than these two long forms records 16-bit coordinates.
    static constexpr uint32_t kCoordinates16 = 0;
    static constexpr uint32_t kCoordinates32 = 1;
    static constexpr uint32_t kTagged64 = 2;
    /// The `targetVersion` of a file that need only be read by this version of the engine.
    static constexpr uint32_t kCurrentVersion = 0xFFFFFFFF;

    /// Answers whether the port can draw `effect` itself, in place of `defaultAnswer`, which is its own.
    using CapabilityCallback = uint32_t (*)(void* context, uint32_t effect, void* argument, uint32_t defaultAnswer);

    TamUtils::Stream stream;
    /// Draws what a file keeps as procedures: pattern pictures, items below a lens, container contents.
    TOV_CALLBACK_DATA callbacks;
    /// The byte order of a classic file; the recorder always writes its native one.
    uint32_t byteOrder = 0;
    uint32_t coordinateForm = kCoordinates32;
    std::u16string notes;
    std::u16string keywords;
    /// The extent of a preview of the document; all zeros for none.
    tagRECT previewExtent{};
    /// Borrowed, may be null. When given, it stands for the document's colours in place of every context that the
    /// stream sends.
    const ColorSystem::ColorContext* colorContext = nullptr;

    void* capabilityContext = nullptr;
    /// Null: the port answers capability queries by itself.
    CapabilityCallback capabilityCallback = nullptr;
    /// Non-zero: the records are stored, not compressed.
    uint32_t compressionOff = 0;
    uint32_t hostReserved = 0;
    /// The oldest version of the engine that must be able to read the file.
    uint32_t targetVersion = kCurrentVersion;
    /// Non-zero: no thumbnail is written.
    uint32_t noThumbnail = 0;
};
