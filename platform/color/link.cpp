/*
 * Builds the links between colour profiles and caches them at two levels. A new link chooses its
 * formulas and transform, then converts paper white once to learn whether white must be restored
 * on later calls. Callers reach links through a small cache of their own thread, which needs no
 * lock; a miss there goes to the process-wide cache, which takes a mutex and builds the link if it
 * has none. Links are not changed once built, so threads share them by shared pointer.
 */
#include "color/link.h"

#include <algorithm>
#include <array>
#include <bit>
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

// RGB bytes lie blue first, so cyan, ink 0, governs byte 2, and yellow, ink 2, governs byte 0.
void PlainCmykToRgb(const uint8_t* cmyk, uint8_t* rgb, size_t count) {
    for (; count > 0; --count, cmyk += 4, rgb += 3) {
        for (size_t ink = 0; ink < 3; ++ink)
            rgb[2 - ink] = Multiply(kFull - cmyk[ink], kFull - cmyk[3]);
    }
}

// Takes out as much black as the brightest channel allows and scales the inks to what is left,
// rounding to nearest. Bytes 50, 100, 200 give no cyan, half of kFull magenta, three quarters
// yellow and kFull - 200 black. Pure black would divide by zero, hence the test.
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

}  // namespace

Link::Link(const LinkKey& key) : m_from(ProfileModel(key.from)), m_to(ProfileModel(key.to)) {
    m_usable = ChooseStages(key);
    if (!m_usable)
        return;

    // Starts zeroed because the comparison with Paper covers the whole array, including channels
    // that the destination model lacks.
    Channels white{};
    Chunk first;
    Chunk second;
    RunStages(Paper(m_from).data(), white.data(), 1, first, second);
    m_missesWhite = white != Paper(m_to);
    m_onePixel.transformOnly = m_transform && !m_before && !m_after;
    if (!m_missesWhite)
        return;

    // The mask covers just the channels of the source model. For a three-channel source the fourth
    // byte is masked out, so a stray value there cannot hide paper.
    Channels channels{};
    std::fill_n(channels.begin(), ChannelCount(m_from), kFull);
    m_onePixel.sourceChannels = std::bit_cast<uint32_t>(channels);
    m_onePixel.sourcePaper = std::bit_cast<uint32_t>(Paper(m_from));
    m_onePixel.paper = Paper(m_to);
}

void Link::RunStagesOnOne(const Channels& source, Channels& result) const {
    Channels first;
    Channels second;
    RunStages(source.data(), result.data(), 1, first.data(), second.data());
}

bool Link::ChooseStages(const LinkKey& key) {
    const ColorProfile* srgb = DefaultProfile(ColorModel::Rgb);
    const ColorProfile* gray = DefaultProfile(ColorModel::Grayscale);
    // Grey goes to black ink alone, whatever the profiles and intent; a transform could mix it
    // from all four inks.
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
    // Compared after sRGB has stood in for plain CMYK. Plain CMYK to sRGB thus has sRGB at both
    // ends and needs the formula alone, while plain CMYK to another profile runs the formula and
    // then a transform.
    if (from == to)
        return true;
    m_transform = IccTransform(SpaceOf(from), SpaceOf(to), key.intent, key.oneAtATime);
    return static_cast<bool>(m_transform);
}

namespace {

struct CachedLink {
    LinkKey key;  // Lab to Lab, which nobody asks for, while the entry is empty
    std::shared_ptr<const Link> link;
};

/// The links of the process, the most recently fetched first.
class SharedCache {
public:
    // The link is built under the lock, so two threads that miss the same key do not both pay for
    // it. On a miss the last entry, the least recently fetched, is overwritten. The rotation then
    // brings the entry to the front: A B C becomes C A B when C is fetched.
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
    const std::shared_ptr<const Link>& Fetch(const LinkKey& key) {
        for (const CachedLink& entry : m_entries) {
            if (entry.key == key)
                return entry.link;
        }
        static Lasting<SharedCache> shared;
        // Slots are refilled in turn, regardless of hits: the ninth miss replaces the link of the
        // first. The returned reference therefore holds only until a later Fetch on this thread.
        CachedLink& entry = m_entries[m_fetched++ % m_entries.size()];
        entry = {key, shared->Fetch(key)};
        return entry.link;
    }

private:
    std::array<CachedLink, kThreadCacheSize> m_entries;
    size_t m_fetched = 0;
};

ThreadCache& TheThreadCache() {
    thread_local ThreadCache cache;
    return cache;
}

}  // namespace

// Returns a copy of the pointer, so the link outlives its eviction from either cache for as long
// as the caller holds it.
std::shared_ptr<const Link> FetchLink(const LinkKey& key) {
    return TheThreadCache().Fetch(key);
}

bool ApplyLink(const LinkKey& key, const uint8_t* source, uint8_t* destination, size_t count) {
    return TheThreadCache().Fetch(key)->Apply(source, destination, count);
}

}  // namespace vek::color
