// A colour seen as a list of 8-bit channels, for code that interpolates colours of one space channel by channel.
#pragma once

#include <cstdint>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

/// The channels are R, G, B (and A); C, M, Y, K; grey; L, a + 128, b + 128; the six inks; the density of a spot; or
/// the plates of a DeviceN colour in order, a Process plate counting 3 or 4. Percentages are scaled to 0..255.
/// Other types have no channels. The colour must outlive the accessor.
class VEKPLATFORM_API ConstChannelAccessor {
public:
    explicit ConstChannelAccessor(const CLR_COLORSPEC& color) : m_color(color) {}

    int size() const;
    /// 0 for a channel out of range.
    uint8_t get(int channel) const;

private:
    const CLR_COLORSPEC& m_color;
};

class VEKPLATFORM_API ChannelAccessor : public ConstChannelAccessor {
public:
    explicit ChannelAccessor(CLR_COLORSPEC& color) : ConstChannelAccessor(color), m_color(color) {}

    /// Does nothing for a channel out of range.
    void set(int channel, uint8_t value);

private:
    CLR_COLORSPEC& m_color;
};
