// The colour options of the application as a whole.
#pragma once

#include <atomic>

#include "vekplatform/color/color_context.h"
#include "vekplatform/export.h"

namespace ColorSystem {

class ColorSettings {
public:
    VEKPLATFORM_API static ColorSettings& GetApplicationColorSettings();

    /// Whether spots that have to become process colours go by their CMYK numbers. Off by default.
    bool GetUseCmykPaletteNumbersForSpotColors() const { return m_useCmykNumbers; }
    void SetUseCmykPaletteNumbersForSpotColors(bool use) { m_useCmykNumbers = use; }

    /// The model to hand to ColorConverter::SetConvertSpotColors.
    ColorModel GetSpotColorModel() const { return m_useCmykNumbers ? ColorModel::Cmyk : ColorModel::Rgb; }

private:
    std::atomic<bool> m_useCmykNumbers = false;
};

}  // namespace ColorSystem
