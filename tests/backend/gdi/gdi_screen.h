// A 24-bit memory device context for the device-context ports, with the pixel grid of the Skia test port.
#pragma once

#include <span>

#include "support/platform/picture.h"
#include "support/skia_port.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"

namespace support {

/// White pixels under document units of `PixelGrid`, y up; row 0 of the picture is the bottom one.
class GdiScreen : public PixelGrid {
public:
    GdiScreen(int width, int height) : m_width(width), m_height(height) {
        m_bitmap.reset(
            CreateDIBSection({.bmiHeader = {.biWidth = width, .biHeight = height, .biBitCount = 24}}, m_bits));
        std::fill(m_bits.begin(), m_bits.end(), uint8_t{255});
        SelectObject(dc()->handle, m_bitmap.get());
        CgiSetMapMode(dc(), MM_ANISOTROPIC);
        CgiSetWindowExt(dc(), kPixel, kPixel);
        CgiSetViewportExt(dc(), 1, -1);
        CgiSetViewportOrg(dc(), 0, height);
        TOVInitGraphicState(&state, dc());
        state.portRect = Rect(0, 0, width, height);
    }

    __CGIDC* dc() const { return m_dc.get(); }
    HDC handle() const { return m_dc->handle; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    /// A display-port chain on the screen; null when none can be made.
    IUDI* CreatePort(uint32_t type = UDIPORT_DISPLAY) {
        return UDICreatePort(type, &state,
                             udi::PortColorContext(ColorSystem::ColorContext::GetApplicationDefaultColorContext()));
    }

    Picture Pixels() const {
        const size_t stride = (static_cast<size_t>(m_width) * 3 + 3) / 4 * 4;
        return DrawPicture(m_width, m_height, [&](int x, int y) {
            const uint8_t* bgr = &m_bits[y * stride + 3 * x];
            return Rgba{bgr[2], bgr[1], bgr[0]};
        });
    }
    std::span<uint8_t> Bits() { return m_bits; }

    TOV_GRAPHICSTATE state;

private:
    int m_width;
    int m_height;
    std::span<uint8_t> m_bits;
    vek::OwnedGdi<HBITMAP> m_bitmap;
    vek::OwnedCgiDC m_dc{CgiCreateCompatibleDC(nullptr)};
};

/// Destroys a chain at the end of a scope.
struct PortHandle {
    explicit PortHandle(IUDI* created) : port(created) {}
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;
    ~PortHandle() {
        if (port)
            UDIDestroyPort(port);
    }
    IUDI* get() const { return port; }
    operator IUDI*() const { return port; }
    IUDI* operator->() const { return port; }
    IUDI* port;
};

}  // namespace support
