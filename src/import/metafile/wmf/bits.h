// Playing a classic metafile held in memory, as documents embed their pictures: kept for the RTF reader in
// src/import/rtf.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/math/geometry.h"

class IUDI;

/// Plays the records of `bits` (with or without a placeable head) on `destination`, keeping the aspect. Always 0: a
/// damaged picture is drawn as far as it goes and must not stop what embeds it.
uint32_t WMF2UDI_PlayWMFBits(IUDI* port, std::span<const uint8_t> bits, const tagRECT* destination);

/// The metafile in `bits` from its header on: a placeable head, known by its first byte, is passed over.
std::span<const uint8_t> SkipPlaceableHead(std::span<const uint8_t> bits);
