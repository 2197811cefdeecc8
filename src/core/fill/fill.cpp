// The fill record as a whole: its life cycle, and the queries that go to whichever area is live.
#include "vekgfx/core/fill.h"

#include <new>
#include <utility>

#include "core/fill/live_area.h"
#include "core/fill/pattern_resources.h"
#include "vekplatform/color/convert.h"

using VekGfx::VisitLiveArea;

TOV_FILL::TOV_FILL() = default;
TOV_FILL::TOV_FILL(const TOV_FILL& other) = default;
TOV_FILL::~TOV_FILL() = default;

TOV_FILL::TOV_FILL(const CLR_COLORSPEC& color, const CLR_SCREENSPEC& screen)
    : m_type(TovFillType::Uniform), m_uniform{color, screen} {}

// Copies only the area that the type selects. The other areas keep what they held, out of reach of
// the queries that go by type: a uniform fill assigned over a hatch leaves the old hatch lines in
// memory until `Clear`.
TOV_FILL& TOV_FILL::operator=(const TOV_FILL& other) {
    if (this == &other)
        return *this;
    // The type is set first because it decides which area of both fills the visit below pairs up.
    m_type = other.m_type;
    m_identifier = other.m_identifier;
    VisitLiveArea(
        m_type, [](auto& area, const auto& source) { area = source; }, *this, other);
    return *this;
}

// Clears every area rather than just the live one, because assignment can leave old contents in
// the others.
void TOV_FILL::Clear() {
    m_type = TovFillType::None;
    m_uniform.Clear();
    m_fountain.Clear();
    m_monoBitmap.Clear();
    m_colorBitmap.Clear();
    m_vector.Clear();
    m_texture.Clear();
    m_postScript.Clear();
    m_hatch.Clear();
}

// Deletes the temporary file and the vector data behind a picture, then clears the record. The
// order matters: `GetPicture` goes by the type, which `Clear` sets to `None`, so after it the file
// could no longer be found. Another fill that names the same file loses it too; `HasSameTempFile`
// tells whether two do.
void TOV_FILL::FreeMemoryAndClear() {
    if (TOV_VECTORFILL* picture = GetPicture()) {
        // A vector picture's file is deleted as a plain temporary file; those of colour bitmaps
        // and textures go through the image file call.
        if (m_type == TovFillType::Vector)
            TMPDeleteTmpFile(picture->tempFile);
        else
            VekGfx::DeleteImageFile(picture->tempFile);
        TOV_VECTORFILL::DeleteVectorData(&picture->data);
    }
    Clear();
}

const TOV_VECTORFILL* TOV_FILL::GetPicture() const {
    switch (m_type) {
        case TovFillType::ColorBitmap: return &m_colorBitmap;
        case TovFillType::Vector: return &m_vector;
        case TovFillType::Texture: return &m_texture;
        default: return nullptr;
    }
}

TOV_VECTORFILL* TOV_FILL::GetPicture() {
    // Casting the const away is sound because this overload is only reached through a fill that is
    // not const.
    return const_cast<TOV_VECTORFILL*>(std::as_const(*this).GetPicture());
}

const TOV_TILING* TOV_FILL::GetTOVTiling() const {
    if (IsMonoBitmap())
        return &m_monoBitmap.tiling;
    const TOV_VECTORFILL* picture = GetPicture();
    // Null for the types that have neither a mono bitmap nor a picture, such as a uniform fill.
    return picture ? &picture->tiling : nullptr;
}

TOV_TILING* TOV_FILL::GetTOVTiling() {
    return const_cast<TOV_TILING*>(std::as_const(*this).GetTOVTiling());
}

int TOV_FILL::IsOverprinted() const {
    const auto overprintOf = [](const CLR_SCREENSPEC& screen) { return static_cast<int>(screen.overprint); };
    switch (m_type) {
        case TovFillType::Uniform: return overprintOf(m_uniform.screen);
        case TovFillType::Fountain: return overprintOf(m_fountain.GetScreenSpec());
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return overprintOf(m_monoBitmap.screen);
        case TovFillType::Hatch: return overprintOf(m_hatch.screen);
        // Pictures and PostScript fills have no screen that is asked here, so they count as not
        // overprinted.
        default: return 0;
    }
}

int TOV_FILL::IsDeviceN() const {
    // The visitor answers false at a DeviceN colour, which makes the iteration answer false and
    // this function 1. A type without colours iterates to true and so gives 0.
    return !IterateColors([](const CLR_COLORSPEC& color) { return !color.IsDeviceN(); });
}

int TOV_FILL::FlattenDeviceN(const ColorSystem::ColorContext& context) {
    IterateColors([&](CLR_COLORSPEC& color) {
        if (color.IsDeviceN())
            WClrConvert::ConvertToBasicType(color, context);
        // Answering true keeps the iteration going, so that the colours after a converted one are
        // converted as well.
        return true;
    });
    return 1;
}

bool TOV_FILL::IterateColors(const udi::ColorEditor& edit) {
    switch (m_type) {
        case TovFillType::Uniform: return m_uniform.IterateColors(edit);
        case TovFillType::Fountain: return m_fountain.IterateColors(edit);
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return m_monoBitmap.IterateColors(edit);
        case TovFillType::Hatch: return m_hatch.IterateColors(edit);
        // Having no colours to visit counts as a finished iteration, not as a failure.
        default: return true;
    }
}

// Shares the dispatch of the editing overload. The cast changes nothing in the fill because each
// colour is only handed on to the visitor.
bool TOV_FILL::IterateColors(const udi::ColorVisitor& visit) const {
    return const_cast<TOV_FILL*>(this)->IterateColors([&](CLR_COLORSPEC& color) { return visit(color); });
}

bool HasSameTempFile(const TOV_FILL* a, const TOV_FILL* b) {
    if (!a || !b || a->GetType() != b->GetType())
        return false;
    // The types are equal by now, so if `a` has a picture then `b` has one too, and only `a` needs
    // the test.
    return a->GetPicture() && a->GetPicture()->tempFile == b->GetPicture()->tempFile;
}

TOV_FILL* TOVCreateFillInstance() {
    return new (std::nothrow) TOV_FILL;
}

// The caller's pointer is null before the fill is destroyed, so a second call with it does
// nothing.
void TOVDeleteFillInstance(TOV_FILL*& fill) {
    delete std::exchange(fill, nullptr);
}

void TOVCopyFill(TOV_FILL* destination, const TOV_FILL* source) {
    *destination = *source;
}

// Resizes the hatch to `count` lines and returns the first. Null means that the fill is missing or
// not a hatch, that memory ran out, or that `count` is 0. The lines belong to the fill, and the
// pointer lasts only until they are resized or cleared.
TOV_HATCHLINE* TOVAllocateHatchFillLines(TOV_FILL* fill, uint32_t count) {
    if (!fill || fill->GetType() != TovFillType::Hatch)
        return nullptr;
    TOV_HATCHFILL& hatch = fill->GetHatch();
    try {
        hatch.SetHatchArraySize(count);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return hatch.lines.empty() ? nullptr : hatch.lines.data();
}
