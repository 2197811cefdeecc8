// The colours of a lens, and its stored form: nested blocks that all have the tag 0, with no end block.
#include "vekgfx/core/lens.h"

#include <utility>

#include "core/record_fields.h"
#include "vekgfx/core/fill.h"

using VekGfx::LoadNested;
using VekGfx::SaveNested;

namespace {

// Walks the colours of a lens and reads and writes it as nested blocks. The lens's kind decides
// which part is live, and colour walks, saving and loading all pick the part through it. Each
// SaveIn has a LoadFrom that must read the same fields in the same order, because every block has
// the same tag and so gives no hint about its content. A change to one side therefore needs the
// same change on the other.
constexpr uint32_t kLensTag = 0;

/// Calls `visit` with the part that the lens's kind names, if any.
template <class Lens, class Visitor>
void VisitLivePart(Lens& lens, Visitor&& visit) {
    switch (lens.kind) {
        case LensKind::Glass: return visit(lens.glass);
        case LensKind::Magnify: return visit(lens.magnify);
        case LensKind::Fisheye: return visit(lens.fisheye);
        case LensKind::Wireframe: return visit(lens.wireframe);
        case LensKind::Bitmap: return visit(lens.bitmap);
        default: return;
    }
}

// Result of the colour walk of the live part. A kind without colours, such as Magnify, gives true,
// the same as a walk that ran to its end.
template <class Lens, class Callback>
bool IterateLiveColors(Lens& lens, const Callback& callback) {
    switch (lens.kind) {
        case LensKind::Glass: return lens.glass.IterateColors(callback);
        case LensKind::Wireframe: return lens.wireframe.IterateColors(callback);
        case LensKind::Bitmap: return lens.bitmap.IterateColors(callback);
        default: return true;
    }
}

// When the block does not open, the content is not read and the fields keep their values. The
// result is the state of the archive after reading, so a failure inside `readContent` shows up
// here too.
template <class ReadContent>
bool LoadLensBlock(udi::InputArchive& archive, ReadContent&& readContent) {
    if (archive.BeginTag(kLensTag))
        readContent();
    return archive.IsOK();
}

}  // namespace

bool TOV_LENS::IterateColors(const udi::ColorEditor& edit) {
    return IterateLiveColors(*this, edit);
}

bool TOV_LENS::IterateColors(const udi::ColorVisitor& visit) const {
    return IterateLiveColors(*this, visit);
}

bool BITMAP_LENS::IterateColors(const udi::ColorEditor& edit) {
    // A missing fill has no colours to edit and counts as success.
    return !fill || fill->IterateColors(edit);
}

bool BITMAP_LENS::IterateColors(const udi::ColorVisitor& visit) const {
    // A const lens does not make the fill behind its pointer const, so as_const is what selects
    // the read-only overload.
    return !fill || std::as_const(*fill).IterateColors(visit);
}

bool TOV_LENS::SaveIn(udi::OutputArchive& archive) const {
    return archive.WriteBlock(kLensTag, [&] {
        // The kind goes first because loading needs it to know which part follows.
        archive.Write(kind);
        VisitLivePart(*this, [&](const auto& part) { SaveNested(archive, part); });
        archive.Write(hostFlags);
        SaveNested(archive, viewpoint);
        archive.Write(paintBackground);
    });
}

bool TOV_LENS::LoadFrom(udi::InputArchive& archive) {
    // The object is not part of the stored form, so the caller has to supply it again after
    // loading. It is cleared even when the load then fails.
    object = nullptr;
    return LoadLensBlock(archive, [&] {
        archive.Read(kind);
        // Depends on the kind read just above; the part must be the one that was saved, or all
        // later fields shift.
        VisitLivePart(*this, [&](auto& part) { LoadNested(archive, part); });
        archive.Read(hostFlags);
        LoadNested(archive, viewpoint);
        archive.Read(paintBackground);
    });
}

bool GLASS_LENS::SaveIn(udi::OutputArchive& archive) const {
    return archive.WriteBlock(kLensTag, [&] {
        archive.Write(mode, rate);
        SaveNested(archive, color);
        // Both colours are stored whatever the mode, so the block has the same sequence for all
        // glass lenses.
        SaveNested(archive, secondColor);
    });
}

bool GLASS_LENS::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] {
        archive.Read(mode, rate);
        LoadNested(archive, color);
        LoadNested(archive, secondColor);
    });
}

bool MAGNIFY_LENS::SaveIn(udi::OutputArchive& archive) const {
    // Even a single number gets its own block, so TOV_LENS can treat all parts alike.
    return archive.WriteBlock(kLensTag, [&] { archive.Write(magnification); });
}

bool MAGNIFY_LENS::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] { archive.Read(magnification); });
}

bool FISHEYE_LENS::SaveIn(udi::OutputArchive& archive) const {
    return archive.WriteBlock(kLensTag, [&] { archive.Write(rate); });
}

bool FISHEYE_LENS::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] { archive.Read(rate); });
}

bool WIREFRAME::SaveIn(udi::OutputArchive& archive) const {
    return archive.WriteBlock(kLensTag, [&] {
        // Each mode is stored directly before its colour, outline first and then fill.
        archive.Write(outlineMode);
        SaveNested(archive, outlineColor);
        archive.Write(fillMode);
        SaveNested(archive, fillColor);
    });
}

bool WIREFRAME::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] {
        archive.Read(outlineMode);
        LoadNested(archive, outlineColor);
        archive.Read(fillMode);
        LoadNested(archive, fillColor);
    });
}

bool BITMAP_LENS::SaveIn(udi::OutputArchive& archive) const {
    return archive.WriteBlock(kLensTag, [&] {
        // This flag tells the loader whether a fill block comes next; without it, the loader could
        // take the following fields for a fill.
        archive.Write(fill != nullptr);
        if (fill)
            SaveNested(archive, *fill);
        archive.Write(hasBox, box, hasEditData, editFlags, editKind, editPoints[0], editPoints[1]);
        archive.Write(startPercent, endPercent, mergeMode, target);
    });
}

bool BITMAP_LENS::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] {
        if (archive.ReadValue<bool>()) {
            // Loads into a new fill, because the current one is held by a shared pointer and may
            // be in use elsewhere.
            SetFill(std::make_shared<TOV_FILL>());
            LoadNested(archive, *fill);
        }
        // These two reads mirror the two writes in SaveIn, field for field.
        archive.Read(hasBox, box, hasEditData, editFlags, editKind, editPoints[0], editPoints[1]);
        archive.Read(startPercent, endPercent, mergeMode, target);
    });
}

bool LENS_VIEWPOINT::SaveIn(udi::OutputArchive& archive) const {
    // The point is stored even when the viewpoint is disabled, so it survives a save and load.
    return archive.WriteBlock(kLensTag, [&] { archive.Write(enabled, point); });
}

bool LENS_VIEWPOINT::LoadFrom(udi::InputArchive& archive) {
    return LoadLensBlock(archive, [&] { archive.Read(enabled, point); });
}
