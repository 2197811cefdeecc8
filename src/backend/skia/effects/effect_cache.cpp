// The three caches of runtime effects, and the listener that empties them.
#include "backend/skia/effects/effect_cache.h"

#include <mutex>
#include <unordered_map>

#include "vekplatform/host/application.h"

namespace VekGfx::skia {
namespace {

class EffectCache {
public:
    /// Compiles under the lock, so that threads that miss the same key do not each pay for it.
    sk_sp<SkRuntimeEffect> Get(uint32_t key, const EffectFactory& factory) {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_effects.find(key); found != m_effects.end())
            return found->second;
        sk_sp<SkRuntimeEffect> effect = factory(key).effect;
        if (effect)
            m_effects.emplace(key, effect);
        return effect;
    }

    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_effects.clear();
    }

private:
    std::mutex m_mutex;
    std::unordered_map<uint32_t, sk_sp<SkRuntimeEffect>> m_effects;
};

/// Holds the caches, and listens for as long as there are any.
class SkCacheGuard {
public:
    static SkCacheGuard& Instance() {
        static SkCacheGuard guard;
        return guard;
    }

    EffectCache shaders;
    EffectCache colorFilters;
    EffectCache blenders;

private:
    SkCacheGuard() { InitEventMap(); }

    void InitEventMap() {
        m_subscription =
            TamComponent::SubscribeToAppEvent(TamComponent::kCloseDocumentEvent, [this] { OnCloseDocument(); });
    }

    void OnCloseDocument() {
        // The closing document still counts as open.
        const TamComponent::AppInterface* application = TamComponent::GetAppInterface();
        if (!application || application->GetOpenDocuments().size() > 1)
            return;
        for (EffectCache* cache : {&shaders, &colorFilters, &blenders})
            cache->Clear();
    }

    TamComponent::Subscription m_subscription;
};

}  // namespace

sk_sp<SkRuntimeEffect> GetCachedShaderEffect(uint32_t key, const EffectFactory& factory) {
    return SkCacheGuard::Instance().shaders.Get(key, factory);
}

sk_sp<SkRuntimeEffect> GetCachedColorFilterEffect(uint32_t key, const EffectFactory& factory) {
    return SkCacheGuard::Instance().colorFilters.Get(key, factory);
}

sk_sp<SkRuntimeEffect> GetCachedBlenderEffect(uint32_t key, const EffectFactory& factory) {
    return SkCacheGuard::Instance().blenders.Get(key, factory);
}

}  // namespace VekGfx::skia
