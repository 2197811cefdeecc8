// A display list of either form written again in the classic form with 16-bit coordinates: its first page played
// into a recorder of that form.
#include <algorithm>
#include <memory>

#include "displaylist/player_handle.h"
#include "port/guarded.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/port_type.h"

HGLOBAL GFXBUDI16FromBUDIStream(TamUtils::Stream stream, const ColorSystem::ColorContext& colorContext) {
    return VekGfx::GuardedOr<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
        const VekGfx::PlayerHandle player(BUDI_StartPlayer(stream, nullptr, nullptr, nullptr));
        if (!player)
            return nullptr;
        std::vector<uint8_t> recorded;
        UDI_BUDI_PORT_PARAM params;
        params.stream = TamUtils::MemStream::CreateOnRef(recorded);
        params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates16;
        udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(colorContext)));
        if (!recorder)
            return nullptr;
        const UDI_RC played = BUDI_PlayPage(player.get(), 1, recorder.get());
        // The recording is complete only once its port is gone.
        if (UDIDestroyPort(recorder.release()) != UDIRC_OK || played != UDIRC_OK || recorded.empty())
            return nullptr;

        HGLOBAL block = GlobalAlloc(recorded.size());
        auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
        if (!bytes) {
            GlobalFree(block);
            return nullptr;
        }
        std::ranges::copy(recorded, bytes);
        GlobalUnlock(block);
        return block;
    });
}
