// The archives in which attribute records, visual effects and payloads store themselves: tagged blocks, a colour
// context for the colours in them, and a remapper for the pointers.
#pragma once

#include <cstdint>

#include "vekgfx/core/ptr_remapper.h"
#include "vekgfx/export.h"
#include "vekplatform/color/color_archive.h"

namespace udi {

/// The remapper and the IO must outlive the archive.
class VEKGFX_API OutputArchive : public TamClr::OutputArchive {
public:
    OutputArchive(PtrRemapper& remapper, TamUtils::Serialization::IBaseIO& io,
                  const TamClr::ColorArchiveContext& colorContext);
    OutputArchive(const OutputArchive&) = default;
    ~OutputArchive() override;

    OutputArchive& Bytes(const void* data, size_t size) {
        WriteBytes(data, size);
        return *this;
    }

    /// Writes a reference in the remapper's form and returns the good flag.
    bool SavePtr(const MappedPtr& reference);
    PtrRemapper& GetRemapper() const { return m_remapper; }

private:
    PtrRemapper& m_remapper;
};

/// The remapper and the IO must outlive the archive.
class VEKGFX_API InputArchive : public TamClr::InputArchive {
public:
    InputArchive(PtrRemapper& remapper, TamUtils::Serialization::IBaseIO& io,
                 const TamClr::ColorArchiveContext& colorContext);
    InputArchive(const InputArchive&) = default;
    ~InputArchive() override;

    InputArchive& Bytes(void* data, size_t size) {
        ReadBytes(data, size);
        return *this;
    }

    /// Reads a reference in the remapper's form and returns the good flag.
    bool LoadPtr(MappedPtr& reference);
    PtrRemapper& GetRemapper() const { return m_remapper; }

private:
    PtrRemapper& m_remapper;
};

/// An archive that writes for a given file version. A record whose form depends on it asks with dynamic_cast.
class VEKGFX_API OutputArchiveVersioned : public OutputArchive {
public:
    OutputArchiveVersioned(PtrRemapper& remapper, TamUtils::Serialization::IBaseIO& io,
                           const TamClr::ColorArchiveContext& colorContext, uint16_t fileVersion);
    OutputArchiveVersioned(const OutputArchiveVersioned&) = default;
    ~OutputArchiveVersioned() override;

    uint16_t GetFileVersion() const { return m_fileVersion; }

private:
    uint16_t m_fileVersion;
};

/// An archive that reads a file of a known version.
class VEKGFX_API InputArchiveVersioned : public InputArchive {
public:
    InputArchiveVersioned(PtrRemapper& remapper, TamUtils::Serialization::IBaseIO& io,
                          const TamClr::ColorArchiveContext& colorContext, uint16_t fileVersion);
    InputArchiveVersioned(const InputArchiveVersioned&) = default;
    ~InputArchiveVersioned() override;

    uint16_t GetFileVersion() const { return m_fileVersion; }

private:
    uint16_t m_fileVersion;
};

}  // namespace udi
