// Display lists: the drawing recorded into a file in the form that --form names.
#include "formats.h"
#include "vekgfx/displaylist/port_param.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/io/stream.h"

namespace play {

// Records an input as a display list: it creates the stream, picks the coordinate form, plays the
// input into a recorder port and flushes.
void WriteDisplayList(Input& input, const Options& options, const std::string& path) {
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::FileStream::Create(std::u16string(path.begin(), path.end()));
    // The message names the user's output, because path is the draft that Run made.
    if (!params.stream)
        throw Failure("cannot write " + options.output);
    switch (options.form) {
        case 16: params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates16; break;
        case 32: params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32; break;
        default: params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64; break;
    }
    PlayAndClose(input, OpenPort(UDIPORT_RECORDER, &params));
    // Flushing after playback lets a late write error still fail the run.
    if (!params.stream.Flush())
        throw Failure("cannot write " + options.output);
}

}  // namespace play
