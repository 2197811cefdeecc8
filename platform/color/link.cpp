#include "color/link.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "color/icc.h"
#include "color/process_color.h"
#include "memory/lasting.h"
#include "vekplatform/color/color_profile.h"

namespace vek::color {
namespace {

using ColorSystem::ColorProfile;

// A transform takes up to some hundred kilobytes. One drawing uses a handful.
constexpr size_t kSharedCacheSize = 32;
constexpr size_t kThreadCacheSize = 8;

using Formula = void (*)(const uint8_t* source, uint8_t* destination, size_t count);

void GrayToBlackInk(const uint8_t* gray, uint8_t* cmyk, size_t count) {
    for (size_t i = 0; i < count; ++i, cmyk += 4) {
        std::fill_n(cmyk, 3, 0);
        cmyk[3] = kFull - gray[i];
    }
}

void GrayToRgb(const uint8_t* gray, uint8_t* rgb, size_t count) {
    for (size_t i = 0; i < count; ++i, rgb += 3)
        std::fill_n(rgb, 3, gray[i]);
}

void PlainCmykToRgb(const uint8_t* cmyk, uint8_t* rgb, size_t count) {
    for (; count > 0; --count, cmyk += 4, rgb += 3) {
        for (size_t ink = 0; ink < 3; ++ink)
            rgb[2 - ink] = Multiply(kFull - cmyk[ink], kFull - cmyk[3]);
    }
}

void RgbToPlainCmyk(const uint8_t* rgb, uint8_t* cmyk, size_t count) {
    for (; count > 0; --count, rgb += 3, cmyk += 4) {
        const int most = std::max({rgb[0], rgb[1], rgb[2]});
        for (size_t ink = 0; ink < 3; ++ink)
            cmyk[ink] = most == 0 ? 0 : static_cast<uint8_t>(((most - rgb[2 - ink]) * kFull + most / 2) / most);
        cmyk[3] = static_cast<uint8_t>(kFull - most);
    }
}

const ColorProfile* DefaultProfile(ColorModel model) {
    return ColorContext::GetApplicationDefaultColorContext().GetColorProfile(model);
}

ColorModel ProfileModel(const ColorProfile* profile) {
    return profile ? profile->GetColorModel() : ColorModel::Lab;
}

bool IsPlainCmyk(const ColorProfile* profile) {
    return ProfileModel(profile) == ColorModel::Cmyk && profile->GetIccData().empty();
}

IccSpace SpaceOf(const ColorProfile* profile) {
    return {ProfileModel(profile), profile ? profile->GetIccData() : std::span<const uint8_t>()};
}

/// Up to three stages: a formula, a transform and another formula.
class Link {
public:
    explicit Link(const LinkKey& key) : m_from(ProfileModel(key.from)), m_to(ProfileModel(key.to)) {
        m_usable = ChooseStages(key);
        if (!m_usable)
            return;

        Channels white{};
        RunStages(Paper(m_from).data(), white.data(), 1);
        m_missesWhite = white != Paper(m_to);
    }

    bool Apply(const uint8_t* source, uint8_t* destination, size_t count) const {
        if (!m_usable)
            return false;
        RunStages(source, destination, count);
        if (m_missesWhite)
            RestoreWhite(source, destination, count);
        if (m_keepsNeutrals)
            RestoreNeutrals(source, destination, count);
        return true;
    }

private:
    bool ChooseStages(const LinkKey& key) {
        const ColorProfile* srgb = DefaultProfile(ColorModel::Rgb);
        const ColorProfile* gray = DefaultProfile(ColorModel::Grayscale);
        if (m_from == ColorModel::Grayscale && m_to == ColorModel::Cmyk) {
            m_before = GrayToBlackInk;
            return true;
        }
        if (key.from == gray && key.to == srgb) {
            m_before = GrayToRgb;
            return true;
        }
        m_keepsNeutrals = key.from == srgb && key.to == gray;

        // The plain formula is stated in sRGB.
        m_before = IsPlainCmyk(key.from) ? PlainCmykToRgb : nullptr;
        m_after = IsPlainCmyk(key.to) ? RgbToPlainCmyk : nullptr;
        const ColorProfile* from = m_before ? srgb : key.from;
        const ColorProfile* to = m_after ? srgb : key.to;
        if (from == to)
            return true;
        m_transform = IccTransform(SpaceOf(from), SpaceOf(to), key.intent);
        return static_cast<bool>(m_transform);
    }

    void RunStages(const uint8_t* source, uint8_t* destination, size_t count) const {
        Chunk firstResult;
        Chunk secondResult;
        if (m_before) {
            uint8_t* result = m_transform || m_after ? firstResult : destination;
            m_before(source, result, count);
            source = result;
        }
        if (m_transform) {
            uint8_t* result = m_after ? secondResult : destination;
            m_transform.Apply(source, result, count);
            source = result;
        }
        if (m_after)
            m_after(source, destination, count);
    }

    /// Paper must not be given a veil of ink, as the absolute intent would.
    void RestoreWhite(const uint8_t* source, uint8_t* destination, size_t count) const {
        const Channels sourceWhite = Paper(m_from);
        const Channels white = Paper(m_to);
        const size_t sourceSize = ChannelCount(m_from);
        const size_t size = ChannelCount(m_to);
        for (; count > 0; --count, source += sourceSize, destination += size) {
            if (source[0] == sourceWhite[0] && std::memcmp(source, sourceWhite.data(), sourceSize) == 0)
                std::memcpy(destination, white.data(), size);
        }
    }

    /// Masks and opacities travel as RGB greys, and must come back with the very level that they had.
    static void RestoreNeutrals(const uint8_t* rgb, uint8_t* gray, size_t count) {
        for (size_t i = 0; i < count; ++i, rgb += 3) {
            if (rgb[0] == rgb[1] && rgb[1] == rgb[2])
                gray[i] = rgb[0];
        }
    }

    ColorModel m_from;
    ColorModel m_to;
    Formula m_before = nullptr;
    IccTransform m_transform;
    Formula m_after = nullptr;
    bool m_usable = false;
    bool m_missesWhite = false;
    bool m_keepsNeutrals = false;
};

struct CachedLink {
    LinkKey key;  // Lab to Lab, which nobody asks for, while the entry is empty
    std::shared_ptr<const Link> link;
};

/// The links of the process, the most recently fetched first.
class SharedCache {
public:
    std::shared_ptr<const Link> Fetch(const LinkKey& key) {
        const std::lock_guard lock(m_mutex);
        auto entry = std::ranges::find(m_entries, key, &CachedLink::key);
        if (entry == m_entries.end())
            *--entry = {key, std::make_shared<const Link>(key)};
        std::rotate(m_entries.begin(), entry, entry + 1);
        return m_entries.front().link;
    }

private:
    std::mutex m_mutex;
    std::array<CachedLink, kSharedCacheSize> m_entries;
};

/// The links that one thread used last. Every shape converts a colour, and must not take a lock for it.
class ThreadCache {
public:
    const Link& Fetch(const LinkKey& key) {
        for (const CachedLink& entry : m_entries) {
            if (entry.key == key)
                return *entry.link;
        }
        static Lasting<SharedCache> shared;
        CachedLink& entry = m_entries[m_fetched++ % m_entries.size()];
        entry = {key, shared->Fetch(key)};
        return *entry.link;
    }

private:
    std::array<CachedLink, kThreadCacheSize> m_entries;
    size_t m_fetched = 0;
};

}  // namespace

bool ApplyLink(const LinkKey& key, const uint8_t* source, uint8_t* destination, size_t count) {
    thread_local ThreadCache cache;
    return cache.Fetch(key).Apply(source, destination, count);
}

}  // namespace vek::color
