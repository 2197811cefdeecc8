// The archive forms of interactive and animated content: actions, animation steps, web form objects, 3-D models and
// extrusions.
// Steps and models name images, which the port records before the message that names them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "displaylist/tagged/field_forms.h"
#include "displaylist/tagged/paragraph_forms.h"
#include "vekgfx/core/meta_prop.h"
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
    ElementTag(io, [&] {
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
    ElementTag(io, [&] {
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

/// A record that a payload points at, behind a presence byte, in the form that `body` describes.
template <class T, class Io, class Pointer, class Body>
void OptionalRecord(Io& io, Pointer*& pointer, Body&& body) {
    if constexpr (Io::kLoading) {
        pointer = nullptr;
        if (!io.ReadPresence())
            return;
        T* read = io.Archive().template AddNew<T>();
        body(*read);
        if (io.Archive().IsOK())
            pointer = read;
    } else {
        io.WritePresence(pointer);
        if (pointer)
            body(*static_cast<T*>(pointer));
    }
}

/// What the action's data points at depends on its kind; a kind without data, or one that is not known, stores none.
template <class Io>
void PayloadForm(Io& io, UDIACTION& action) {
    using Kind = UDIACTION::Kind;
    io.Tag(0, [&] {
        EnumValue(io, action.kind);
        io.Value(action.hostValues[0]), io.Value(action.hostValues[1]);
        if constexpr (Io::kLoading)
            action.data = nullptr;
        switch (action.kind) {
            case Kind::OpenUrl: {
                auto* url = static_cast<TOV_URL*>(action.data);
                io.OptionalUrl(url);
                action.data = url;
                break;
            }
            case Kind::GoToFrame: {
                auto* frame = static_cast<uint32_t*>(action.data);
                io.Optional(frame);
                action.data = frame;
                break;
            }
            case Kind::GoToLabel:
            case Kind::SetTarget: {
                const auto* text = static_cast<const char16_t*>(action.data);
                io.WideString(text);
                action.data = const_cast<char16_t*>(text);
                break;
            }
            case Kind::SetLabel:
                OptionalRecord<UDISETLABELACTION>(io, action.data, [&](UDISETLABELACTION& label) {
                    io.Tag(0, [&] { io.Value(label.frame), io.WideString(label.label); });
                });
                break;
            case Kind::UnloadMovie: {
                auto* level = static_cast<int32_t*>(action.data);
                io.Optional(level);
                action.data = level;
                break;
            }
            case Kind::LoadMovie:
                OptionalRecord<UDILOADMOVIEACTION>(io, action.data, [&](UDILOADMOVIEACTION& movie) {
                    io.Tag(0, [&] {
                        UrlForm(io, movie.url);
                        io.WideString(movie.target);
                        io.Value(movie.hostValues[0]), io.Value(movie.hostValues[1]);
                    });
                });
                break;
            case Kind::WaitForLoad:
                OptionalRecord<UDIWAITFORLOAD>(io, action.data, [&](UDIWAITFORLOAD& wait) {
                    io.Tag(0, [&] { io.WideString(wait.target), io.WideString(wait.label), io.Value(wait.frame); });
                });
                break;
            case Kind::Show:
                OptionalRecord<UDISHOWACTION>(io, action.data, [&](UDISHOWACTION& show) {
                    io.Tag(0, [&] { io.WideString(show.target), io.Value(show.visible); });
                });
                break;
            default: break;
        }
    });
}

/// A list of names and values in its packed form. One whose block was read but does not unpack, or is of a form that
/// this reader does not know, is left out and the form goes on after it; one whose block cannot be read fails the load.
template <class Io>
void MetaPropertyForm(Io& io, WMetaProp*& property) {
    if constexpr (Io::kLoading) {
        property = nullptr;
        if (!io.ReadPresence())
            return;
        auto read = std::make_unique<WMetaProp>();
        if (!read->LoadFrom(io.Archive()))
            return;
        property = io.Archive().AddResource(std::move(read));
    } else {
        io.WritePresence(property);
        if (!property)
            return;
        const std::vector<uint8_t> packed = property->Packed();
        io.Tag(0, [&] { io.Bytes(packed.data(), packed.size()); });
    }
}

template <class Io>
void PayloadForm(Io& io, UDIFORMOBJECT& object) {
    io.Tag(0, [&] {
        OptionalRecord<TOV_HTMLFORMOBJECTDATA>(io, object.data, [&](TOV_HTMLFORMOBJECTDATA& data) {
            io.Tag(0, [&] {
                for (WMetaProp*& property : data.properties)
                    MetaPropertyForm(io, property);
            });
        });
        io.Optional(object.bounds);
        io.Value(object.hostValue);
    });
}

/// Receivers take as many lights as the count says, so a loaded count without its lights fails the load.
template <class Io>
void PayloadForm(Io& io, UDI_EXTRUDE& extrusion) {
    io.Tag(0, [&] {
        OptionalRecord<MATRIX3D>(io, extrusion.transform, [&](MATRIX3D& transform) {
            io.Tag(0, [&] {
                for (int32_t& value : transform.values)
                    io.Value(value);
            });
        });
        for (int32_t& angle : extrusion.rotation)
            io.Value(angle);
        io.Value(extrusion.vanishingPoint);
        io.Value(extrusion.depth);
        io.Value(extrusion.extrudeKind);
        io.Value(extrusion.lightCount);
        const auto lightForm = [&](UDI_EXTRUDELIGHT& light) { ElementTag(io, [&] { io.Value(light.hostValue); }); };
        if constexpr (Io::kLoading) {
            extrusion.lights = nullptr;
            if (io.ReadPresence() && extrusion.lightCount > 0) {
                std::vector<UDI_EXTRUDELIGHT>* lights = io.Archive().AddValue(std::vector<UDI_EXTRUDELIGHT>());
                for (uint16_t light = 0; light < extrusion.lightCount && io.Archive().IsOK(); ++light)
                    lightForm(lights->emplace_back());
                extrusion.lights = lights->data();
            }
            if (extrusion.lightCount > 0 && !extrusion.lights)
                io.Archive().Fail();
        } else {
            io.WritePresence(extrusion.lights);
            for (uint16_t light = 0; extrusion.lights && light < extrusion.lightCount; ++light)
                lightForm(extrusion.lights[light]);
        }
        io.Value(extrusion.colorMode);
        for (CLR_COLORSPEC& color : extrusion.colors)
            io.InlineColor(color);
        io.Value(extrusion.hostOptions[0]), io.Value(extrusion.hostOptions[1]);
        io.Value(extrusion.bevelDepth), io.Value(extrusion.bevelAngle);
        io.InlineColor(extrusion.bevelColor);
        io.Value(extrusion.hostValue);
    });
}

}  // namespace udi::tagged
