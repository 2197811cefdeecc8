// The engine's archives.
#include "vekgfx/core/archive.h"

namespace udi {

using TamClr::ColorArchiveContext;
using TamUtils::Serialization::IBaseIO;

// Ties each archive to a pointer remapper, so that saving or loading a mapped pointer goes through
// the remapper while plain data goes through the base archive. The remapper gets the archive
// itself and so can write or read through it in the middle of a call. The versioned archives add
// only a file version to this.
OutputArchive::OutputArchive(PtrRemapper& remapper, IBaseIO& io, const ColorArchiveContext& colorContext)
    : TamClr::OutputArchive(io, colorContext), m_remapper(remapper) {}

OutputArchive::~OutputArchive() = default;

bool OutputArchive::SavePtr(const MappedPtr& reference) {
    m_remapper.SavePtr(*this, reference);
    // The outcome is the archive's own state, as the remapper's call yields none here.
    return IsOK();
}

InputArchive::InputArchive(PtrRemapper& remapper, IBaseIO& io, const ColorArchiveContext& colorContext)
    : TamClr::InputArchive(io, colorContext), m_remapper(remapper) {}

InputArchive::~InputArchive() = default;

bool InputArchive::LoadPtr(MappedPtr& reference) {
    m_remapper.LoadPtr(*this, reference);
    return IsOK();
}

OutputArchiveVersioned::OutputArchiveVersioned(PtrRemapper& remapper, IBaseIO& io,
                                               const ColorArchiveContext& colorContext, uint16_t fileVersion)
    : OutputArchive(remapper, io, colorContext), m_fileVersion(fileVersion) {}

OutputArchiveVersioned::~OutputArchiveVersioned() = default;

InputArchiveVersioned::InputArchiveVersioned(PtrRemapper& remapper, IBaseIO& io,
                                             const ColorArchiveContext& colorContext, uint16_t fileVersion)
    : InputArchive(remapper, io, colorContext), m_fileVersion(fileVersion) {}

InputArchiveVersioned::~InputArchiveVersioned() = default;

}  // namespace udi
