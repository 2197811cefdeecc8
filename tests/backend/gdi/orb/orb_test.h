// Writing text metafiles through the port, for the tests of the writer and of the player.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backend/gdi/orb/orb_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/io/stream.h"

namespace orb_test {

/// What a port wrote, and how it ended.
struct Written {
    std::string text;
    uint16_t status = 0;
    UDI_RC closed = UDIRC_OK;
};

/// Settings that write paths with their curves.
inline ORBWriterSettings CurveSettings() {
    ORBWriterSettings s;
    s.curves = 1;
    s.compoundFills = 1;
    return s;
}

/// Opens a port on `stream`, lets `draw` send to it, and closes it. A chain may change what reaches the back end;
/// `bare` sends to the back end alone.
inline Written WriteWith(TamUtils::Stream stream, ORBWriterSettings settings, const tagRECT* bounds,
                         const std::function<void(IUDI*)>& draw, bool bare = false) {
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.bounds = const_cast<tagRECT*>(bounds);
    params.stream = stream;
    Written out;
    if (bare) {
        CORBGlue port(&params);
        draw(&port);
        out.closed = port.Destroy();
    } else {
        IUDI* port = UDICreatePort(UDIPORT_ORB, &params, {});
        EXPECT_NE(port, nullptr);
        if (!port)
            return {};
        draw(port);
        out.closed = UDIDestroyPort(port);
    }
    out.status = params.status;
    std::vector<uint8_t> bytes;
    stream.Rewind();
    stream.ReadToEnd(bytes);
    out.text.assign(bytes.begin(), bytes.end());
    return out;
}

inline Written Write(ORBWriterSettings settings, const std::function<void(IUDI*)>& draw,
                     tagRECT bounds = {0, 0, 500, 500}) {
    return WriteWith(TamUtils::MemStream::Create(), settings, &bounds, draw);
}

/// To the back end alone.
inline Written WriteBare(ORBWriterSettings settings, const std::function<void(IUDI*)>& draw,
                         tagRECT bounds = {0, 0, 500, 500}) {
    return WriteWith(TamUtils::MemStream::Create(), settings, &bounds, draw, true);
}

/// Sends a poly-curve.
inline UDI_RC SendPath(IUDI* port, DISPATTRIB* bundle, std::vector<tagPOINT> points, std::vector<NODETYPE> types) {
    tagRECT box{};
    UDI_POLYCURVE shape(bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box);
    return port->ObjectConductor(UDIMSG_POLYCURVE, &shape);
}

}  // namespace orb_test
