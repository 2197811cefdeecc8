// Archives that carry what colours need in order to be written and read.
#pragma once

#include "vekplatform/color/color_context.h"
#include "vekplatform/io/archive.h"

namespace TamClr {

class ColorStyleSheet;

/// Neither pointer is owned, and either may be null.
struct ColorArchiveContext {
    const ColorSystem::ColorContext* colorContext = nullptr;
    const ColorStyleSheet* styleSheet = nullptr;

    /// The archive's context, or the application's default when it has none.
    const ColorSystem::ColorContext& GetColorContext() const {
        return colorContext ? *colorContext : ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    }
};

class VEKPLATFORM_API OutputArchive : public TamUtils::Serialization::OutputArchive, public ColorArchiveContext {
public:
    explicit OutputArchive(TamUtils::Serialization::IBaseIO& io, const ColorArchiveContext& context = {})
        : TamUtils::Serialization::OutputArchive(io), ColorArchiveContext(context) {}
};

class VEKPLATFORM_API InputArchive : public TamUtils::Serialization::InputArchive, public ColorArchiveContext {
public:
    explicit InputArchive(TamUtils::Serialization::IBaseIO& io, const ColorArchiveContext& context = {})
        : TamUtils::Serialization::InputArchive(io), ColorArchiveContext(context) {}
};

}  // namespace TamClr
