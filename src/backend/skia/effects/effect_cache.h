// The compiled runtime effects of the process. Each key is compiled once, and kept until the application closes its
// last document. Any thread may ask.
#pragma once

#include <cstdint>
#include <functional>

#include "include/effects/SkRuntimeEffect.h"

namespace VekGfx::skia {

/// Compiles the effect of a key. It runs under its cache's lock, so it must not ask for another effect.
using EffectFactory = std::function<SkRuntimeEffect::Result(uint32_t key)>;

// Each kind has keys of its own. Null when the factory fails, which the next call then tries again.
sk_sp<SkRuntimeEffect> GetCachedShaderEffect(uint32_t key, const EffectFactory& factory);
sk_sp<SkRuntimeEffect> GetCachedColorFilterEffect(uint32_t key, const EffectFactory& factory);
sk_sp<SkRuntimeEffect> GetCachedBlenderEffect(uint32_t key, const EffectFactory& factory);

}  // namespace VekGfx::skia
