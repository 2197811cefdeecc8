// Display lists played somewhere other than where they were drawn: one page of a temporary file mapped into a
// caller's rectangle, and a whole file laid along each stroke of a set.
#include <memory>

#include "displaylist/player_handle.h"
#include "filter/skeletal/skeletal_filter.h"
#include "port/guarded.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/keyed_block.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/curve/stroke_map.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/temp_file.h"

namespace {

bool HasArea(const tagRECT& rect) {
    return rect.left != rect.right && rect.top != rect.bottom;
}

/// The part of a stroke that the picture covers; an end outside the stroke, or a range that is empty, gives way to
/// the whole stroke.
std::pair<double, double> StrokeRange(double start, double end) {
    const double from = start >= 0 && start < 1 ? start : 0;
    const double to = end > 0 && end <= 1 ? end : 1;
    return from < to ? std::pair{from, to} : std::pair{0.0, 1.0};
}

UDI_RC PlayOnce(const TamUtils::Stream& stream, IUDI& port) {
    const VekGfx::PlayerHandle player(BUDI_StartPlayer(stream, nullptr, nullptr, nullptr));
    return player ? BUDI_PlayFile(player.get(), &port) : UDIRC_FAILED;
}

}  // namespace

UDI_RC BUDI_PreviewTempFileToPort(unsigned int tempFile, int page, tagRECT* dest, void* port) {
    if (tempFile == 0 || !dest || !port)
        return UDIRC_FAILED;
    try {
        const TamUtils::Stream stream = TMPOpenTmpFile(tempFile);
        if (!stream)
            return UDIRC_FAILED;
        const VekGfx::PlayerHandle player(BUDI_StartPlayer(stream, nullptr, nullptr, nullptr));
        if (!player)
            return UDIRC_FAILED;
        tagRECT source{};
        if (const UDI_RC result = BUDI_GetPreviewExtent(player.get(), &source))
            return result;
        // A file that records no preview extent has nothing to map from.
        if (!HasArea(source))
            return UDIRC_FAILED;

        IUDI& target = VekGfx::PortOf(port);
        UDI_MAPPINGMODE mapping{&source, dest};
        if (const UDI_RC result = target.ObjectConductor(UDIMSG_PUSHMAPPINGMODE, &mapping))
            return result;
        const vek::ScopeExit popMapping([&] { target.ObjectConductor(UDIMSG_POPMAPPINGMODE, nullptr); });

        BUDITempFileRef block;
        block.tempFileId = tempFile;
        const UDI_RC begun = target.ObjectConductor(kMsgBeginKeyedBlock, &block);
        const vek::ScopeExit endBlock([&] {
            if (block.reference != 0)
                target.ObjectConductor(kMsgEndKeyedBlock, &block);
        });
        // A drawing port does not handle the bracket, which only a recorder keeps.
        if (begun != UDIRC_OK && begun != UDIRC_NOTHANDLED)
            return begun;
        return BUDI_PlayPage(player.get(), page, port);
    } catch (...) {
        return UDIRC_IOERROR;
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
UDI_RC GFXMapToStroke(TamUtils::Stream displayList, tagRECT sourceBox, void* portParams, CRV_STROKE* strokes,
                      double parameter, void** portOut, double start, double end) {
    if (!displayList || !portParams || !strokes || (strokes->count != 0 && !strokes->strokes))
        return UDIRC_IOERROR;
    try {
        const uint64_t position = displayList.GetPosition();
        const udi::PortPtr port(
            UDICreatePort(UDIPORT_GENERIC, portParams, udi::PortColorContext(ColorSystem::ColorContext())));
        if (!port || !port->GetChildPort())
            return UDIRC_IOERROR;
        const auto [from, to] = StrokeRange(start, end);
        auto* filter = new CSkeletalFilter(sourceBox, parameter, from, to);
        port->InsertChildPort(filter);
        const vek::ScopeExit forgetPort([&] {
            if (portOut)
                *portOut = nullptr;
        });

        UDI_RC answer = strokes->count == 0 ? UDIRC_IOERROR : UDIRC_OK;
        for (uint32_t i = 0; i < strokes->count; ++i) {
            filter->SetStroke(&strokes->strokes[i]);
            if (portOut)
                *portOut = port.get();
            const UDI_RC result = PlayOnce(displayList, *port);
            displayList.SetPosition(position);
            // Every stroke is played; the first one that fails gives the answer.
            if (answer == UDIRC_OK && result != UDIRC_OK)
                answer = result;
        }
        return answer;
    } catch (...) {
        return UDIRC_IOERROR;
    }
}
