// A device context on pixels for tests, and ways to look at it.
#pragma once

#include <string>
#include <vector>

#include "support/platform/picture.h"
#include "vekplatform/dc/cgi.h"

namespace support {

/// White pixels, with the identity mapping.
class PixelDevice {
public:
    PixelDevice(int width, int height, const vek::DeviceTraits& traits = {});

    HDC handle() const { return m_dc.handle; }
    __CGIDC* cgi() { return &m_dc; }

    /// Selects an object and keeps it until the device ends.
    void Use(HGDIOBJ object);

    Picture picture() const;

    /// A string a row, from the top: '.' is white, '#' black, 'r', 'g' and 'b' are the primaries and '?' is anything
    /// else.
    std::vector<std::string> rows() const;

private:
    __CGIDC m_dc;
    std::vector<vek::OwnedGdi<HGDIOBJ>> m_objects;
};

}  // namespace support
