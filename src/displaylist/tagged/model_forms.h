// The archive forms of animation steps and of 3-D models. Both name images, which the port records before the
// message that names them.
#pragma once

#include <cstdint>
#include <vector>

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/region.h"

namespace udi::tagged {

/// The entries up to and including the one that ends the list. Receivers read until that one, so a loaded list
/// without it fails the load.
template <class Io>
void FrameListForm(Io& io, LOOPING_FRAME*& frames) {
    if constexpr (Io::kLoading) {
        frames = nullptr;
        uint32_t count = 0;
        io.Value(count);
        if (!io.ReadPresence() || count == 0)
            return;
        std::vector<LOOPING_FRAME>* read = io.Archive().AddValue(std::vector<LOOPING_FRAME>());
        if (!io.Archive().ReadArray(*read, count))
            return;
        if (read->back().frame != LOOPING_FRAME::kEnd) {
            io.Archive().Fail();
            return;
        }
        frames = read->data();
    } else {
        uint32_t count = 0;
        if (frames) {
            while (frames[count].frame != LOOPING_FRAME::kEnd)
                ++count;
            ++count;
        }
        io.Value(count);
        io.Array(count, static_cast<const LOOPING_FRAME* const&>(frames));
    }
}

template <class Io>
void TweenForm(Io& io, UDITWEEN& tween) {
    io.Tag(0, [&] {
        io.Optional(tween.bbox);
        io.Value(tween.frame);
        io.Optional(tween.matrix);
        FrameListForm(io, tween.loopingFrames);
        io.OptionalRegion(tween.clipRegion);
        io.Optional(tween.clipMode);
        for (TOV_LENS*& lens : tween.lenses)
            io.OptionalLens(lens);
        io.ImageReference(tween.image);
    });
}

/// The steps are read one by one, so a count that the data does not cover fails without a large allocation.
template <class Io>
void PayloadForm(Io& io, UDIBEGINTWEEN& begin) {
    io.Tag(0, [&] {
        io.Value(begin.count);
        if constexpr (Io::kLoading) {
            begin.steps = nullptr;
            if (!io.ReadPresence() || begin.count == 0)
                return;
            std::vector<UDITWEEN>* steps = io.Archive().AddValue(std::vector<UDITWEEN>());
            for (uint32_t step = 0; step < begin.count && io.Archive().IsOK(); ++step)
                TweenForm(io, steps->emplace_back());
            if (io.Archive().IsOK())
                begin.steps = steps->data();
        } else {
            io.WritePresence(begin.steps);
            for (uint32_t step = 0; begin.steps && step < begin.count; ++step)
                TweenForm(io, begin.steps[step]);
        }
    });
    // Receivers take as many steps as the count says.
    if constexpr (Io::kLoading) {
        if (begin.count > 0 && !begin.steps)
            io.Archive().Fail();
    }
}

template <class Io>
void ModelViewForm(Io& io, UDI_MODEL3D::View& view) {
    io.Tag(0, [&] {
        io.String(view.name);
        io.Value(view.hostId);
        for (uint64_t& value : view.hostCamera)
            io.Value(value);
        io.Value(view.hostFlags[0]), io.Value(view.hostFlags[1]);
        for (uint64_t& value : view.hostValues)
            io.Value(value);
    });
}

/// The model's data is a stream recorded out of line.
template <class Io>
void PayloadForm(Io& io, UDI_MODEL3D& model) {
    io.Tag(0, [&] {
        io.WideString(model.format);
        io.EmbeddedStream(model.data);
        io.Optional(model.bounds);
        io.ImageReference(model.preview);
        auto count = static_cast<uint32_t>(model.views.size());
        io.Value(count);
        if constexpr (Io::kLoading) {
            model.views.clear();
            for (uint32_t view = 0; view < count && io.Archive().IsOK(); ++view)
                ModelViewForm(io, model.views.emplace_back());
        } else {
            for (UDI_MODEL3D::View& view : model.views)
                ModelViewForm(io, view);
        }
    });
}

}  // namespace udi::tagged
