// A link converts packed pixels from one profile to another: by lcms2 where both ends have ICC data, by formula where
// not, and with the exceptions that printing asks for. Links are costly to build, so they are cached.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "color/icc.h"
#include "color/process_color.h"
#include "vekplatform/color/color_context.h"

namespace vek::color {

/// The most pixels that one call converts; buffers between the stages of a conversion hold this many.
inline constexpr size_t kChunkPixels = 512;

/// Room for a chunk of pixels of any working model.
using Chunk = uint8_t[kChunkPixels * 4];

/// A null profile stands for Lab.
struct LinkKey {
    const ColorSystem::ColorProfile* from = nullptr;
    const ColorSystem::ColorProfile* to = nullptr;
    ColorSystem::RenderingIntent intent{};
    /// For a caller that converts one pixel at a time; such links have transforms of their own.
    bool oneAtATime = false;

    bool operator==(const LinkKey&) const = default;
};

/// Up to three stages: a formula, a transform and another formula. May be used from several threads at once.
class Link {
public:
    explicit Link(const LinkKey& key);

    /// Converts up to kChunkPixels pixels between two buffers that do not overlap.
    /// False, with nothing written, when lcms2 cannot join the profiles.
    bool Apply(const uint8_t* source, uint8_t* destination, size_t count) const {
        if (!m_usable)
            return false;
        Chunk first;
        Chunk second;
        RunStages(source, destination, count, first, second);
        return Restore(source, destination, count);
    }

    /// Converts one pixel; the channels past those of the destination's model stay zero.
    /// False, with `result` unchanged, when lcms2 cannot join the profiles.
    [[gnu::always_inline]] bool ApplyOne(const Channels& source, Channels& result) const {
        Channels converted{};
        if (m_onePixel.transformOnly) [[likely]]
            m_transform.Apply(source.data(), converted.data(), 1);
        else if (m_usable)
            RunStagesOnOne(source, converted);
        else
            return false;
        if ((std::bit_cast<uint32_t>(source) & m_onePixel.sourceChannels) == m_onePixel.sourcePaper)
            converted = m_onePixel.paper;
        if (m_keepsNeutrals && source[0] == source[1] && source[1] == source[2])
            converted[0] = source[0];
        result = converted;
        return true;
    }

private:
    using Formula = void (*)(const uint8_t* source, uint8_t* destination, size_t count);

    bool ChooseStages(const LinkKey& key);
    void RunStagesOnOne(const Channels& source, Channels& result) const;

    /// `first` and `second` hold the pixels between the stages.
    void RunStages(const uint8_t* source, uint8_t* destination, size_t count, uint8_t* first, uint8_t* second) const {
        if (m_before) {
            uint8_t* result = m_transform || m_after ? first : destination;
            m_before(source, result, count);
            source = result;
        }
        if (m_transform) {
            uint8_t* result = m_after ? second : destination;
            m_transform.Apply(source, result, count);
            source = result;
        }
        if (m_after)
            m_after(source, destination, count);
    }

    bool Restore(const uint8_t* source, uint8_t* destination, size_t count) const {
        if (m_missesWhite)
            RestoreWhite(source, destination, count);
        if (m_keepsNeutrals)
            RestoreNeutrals(source, destination, count);
        return true;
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
    /// What a single pixel needs, worked out when the link is made.
    struct OnePixel {
        /// Whether lcms2 does all of the work.
        bool transformOnly = false;
        /// Which bits of a source that is paper are set, among those of its channels, where the link misses paper.
        /// No source matches while the masks are as they are here.
        uint32_t sourceChannels = 0;
        uint32_t sourcePaper = 1;
        Channels paper{};
    } m_onePixel;
};

/// The link of `key`, kept for the calling thread and shared with the others. Never null.
std::shared_ptr<const Link> FetchLink(const LinkKey& key);

/// Converts up to kChunkPixels pixels between two different profiles and two buffers that do not overlap.
/// False, with nothing written, when lcms2 cannot join the profiles.
bool ApplyLink(const LinkKey& key, const uint8_t* source, uint8_t* destination, size_t count);

}  // namespace vek::color
