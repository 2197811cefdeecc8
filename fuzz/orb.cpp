// Text metafiles played into ports, and their extents.
#include "vekgfx/orb.h"
#include "harness/ports.h"
#include "harness/target.h"
#include "vekplatform/io/stream.h"

VEKGFX_FUZZ_TARGET(orb) {
    tagRECT extents{};
    ORB2UDI_PlayExtentsFromFile(TamUtils::MemStream::OpenOnRef(bytes), &extents);
    fuzz::PlayIntoPorts([&](IUDI& port) { ORB2UDI_PlayFromFile(&port, TamUtils::MemStream::OpenOnRef(bytes)); });
}
