// Pattern tiles: their records are recorded into a display list in memory, which is played back whenever a port
// asks for the pattern's picture.
#include <algorithm>

#include "import/metafile/orb/player.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/port_type.h"
#include "vekgfx/port/udi.h"

namespace vek::orb {
namespace {

int16_t Short(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

/// Ends the recording of the innermost open tile and gives the context its port back.
void StopRecording(ORBPlayerContext& c, ORBPatternRecord& record) {
    if (record.recorder)
        UDIDestroyPort(record.recorder);
    record.recorder = nullptr;
    c.port = record.savedPort;
    record.stream.Release();
}

ORBResult BeginTile(int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset, int32_t rowOffset,
                    int16_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom, void* user) {
    ORBPlayerContext* c = ContextOf(user);
    if (!c)
        return kPlayFailed;
    // The list owns the record before the context's port is switched to its recorder, so that nothing that fails on
    // the way leaves the context drawing into a recorder that is gone.
    c->patterns.push_front(ORBPatternPtr(new ORBPatternRecord));
    ORBPatternRecord* record = c->patterns.front().get();
    record->savedPort = c->port;
    record->stream = TamUtils::MemStream::CreateOnRef(record->data);
    // The tile keeps the default long coordinates: short ones would wrap whatever lies more than 32 inches out.
    UDI_BUDI_PORT_PARAM params;
    params.stream = record->stream;
    params.callbacks = c->callbacks;
    record->recorder = UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(c->colors));
    if (!record->recorder) {
        c->patterns.pop_front();
        return kPlayFailed;
    }
    record->fill.SetType(TovFillType::Vector);
    TOV_VECTORFILL& vector = record->fill.GetVector();
    vector.data = reinterpret_cast<HMEM>(record);
    vector.tiling.width = tileWidth;
    vector.tiling.height = tileHeight;
    vector.tiling.xOffset = Short(xOffset);
    vector.tiling.yOffset = Short(yOffset);
    vector.tiling.rowOffset = Short(rowOffset);
    vector.tiling.flags = static_cast<uint16_t>(flags);
    vector.mappingRect = {left, top, right, bottom};
    c->port = record->recorder;
    return 0;
}

ORBResult EndTile(void* user) {
    ORBPlayerContext* c = ContextOf(user);
    if (!c || c->patterns.empty() || c->patterns.front()->complete)
        return kPlayFailed;
    ORBPatternRecord& record = *c->patterns.front();
    record.complete = true;
    StopRecording(*c, record);
    c->patterns.splice(c->patterns.end(), c->patterns, c->patterns.begin());
    if (c->fill.GetType() == TovFillType::MonoBitmap)
        c->fill.GetMonoBitmap().Clear();
    c->fill = record.fill;
    return 0;
}

}  // namespace

void FillTileSlots(ORBXCALLBACKFUNCTIONTABLE& table) {
    table.beginVectorFill = kGuarded<BeginTile>;
    table.endVectorFill = kGuarded<EndTile>;
}

void CloseOpenTiles(ORBPlayerContext& c) {
    while (!c.patterns.empty() && !c.patterns.front()->complete) {
        StopRecording(c, *c.patterns.front());
        c.patterns.pop_front();
    }
}

void ORB2UDI_DestroyPattern(ORBPatternRecord* record) {
    if (!record)
        return;
    if (record->recorder)
        UDIDestroyPort(record->recorder);
    // The fill's data is this record, not a block of its own.
    record->fill.Clear();
    delete record;
}

int ORB2UDI_DrawVectorCallback(void* port, void* patternData, void* user) {
    const ORBPlayerContext* c = ContextOf(user);
    if (!c || !port)
        return 0;
    const auto found = std::find_if(c->patterns.begin(), c->patterns.end(),
                                    [&](const auto& record) { return record.get() == patternData; });
    if (found == c->patterns.end() || !(*found)->complete)
        return 0;
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef((*found)->data), nullptr, nullptr, nullptr);
    if (!player)
        return 0;
    const UDI_RC result = BUDI_PlayFile(player, port);
    BUDI_TermPlayer(player);
    return result == UDIRC_OK ? 1 : 0;
}

}  // namespace vek::orb
