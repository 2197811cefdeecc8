// Lenses and containers of the attribute references, and the stored blocks that say what lies below a lens.
//
// A lens acts on what was drawn before the record that carries it. The record's start is noted in the reference list
// of the page, layer or procedure that holds it, and a stored block, entered in the procedure table, names the
// stretch from the start of that scope up to the record; readers play the stretch when the lens asks for what lies
// below it. The stored blocks are written once the content is complete, each in a chunk of its own.
//
// A container names its content by a procedure that the caller's draw-below-item function draws.
#include <algorithm>

#include "displaylist/classic/format.h"
#include "displaylist/record/writer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/legacy_lens.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/ptr_remapper.h"
#include "vekplatform/color/tint.h"

namespace {

using namespace budi::lens_tags;

/// What a glass lens stands for when the form cannot hold the lens itself.
constexpr uint16_t kStandInRate = 500;

/// The stored code of a lens kind.
uint8_t LensCode(LensKind kind) {
    switch (kind) {
        case LensKind::Glass: return 1;
        case LensKind::Magnify: return 2;
        case LensKind::Fisheye: return 5;
        case LensKind::Wireframe: return 6;
        // A transparency reads as a glass lens to those who know no transparency; its fill follows in a tag.
        case LensKind::Bitmap: return 1;
        default: return 0;
    }
}

/// The stored byte of a merge mode of a glass lens.
uint8_t MergeModeCode(TintKind mode, bool form16) {
    const auto value = static_cast<uint32_t>(mode);
    const uint32_t last = form16 ? static_cast<uint32_t>(TintKind::Subtract) : static_cast<uint32_t>(kLastTintKind);
    return value >= 1 && value <= last ? static_cast<uint8_t>(value) : 0;
}

/// The stored byte of a wireframe lens's mode: the known modes, else the first.
uint8_t WireframeModeCode(WIREFRAME::Mode mode) {
    const auto value = static_cast<uint32_t>(mode);
    return value <= 2 ? static_cast<uint8_t>(value) : 0;
}

/// Whether the older form keeps a glass lens of this merge mode as it is.
bool FitsShortForm(TintKind mode) {
    return mode <= TintKind::Monotone || mode == TintKind::Subtract;
}

CLR_COLORSPEC StandInColor() {
    CLR_COLORSPEC black;
    black.SetCMYKBlack();
    return black;
}

}  // namespace

bool CBUDIWriter::CanRecordLens(const TOV_LENS* lens, bool form16) {
    if (!lens || lens->IsNone())
        return true;
    if (!form16)
        return LensCode(lens->kind) != 0 && (lens->kind != LensKind::Bitmap || lens->bitmap.fill != nullptr);
    // The short form knows glass lenses of the older merge modes and magnifiers; every other lens goes in as the
    // glass that stands in for it.
    return LensCode(lens->kind) != 0;
}

UDI_RC CBUDIWriter::AddMemoryReference(uint32_t value, const tagRECT* box, uint32_t tagValue, uint16_t& number) {
    const BUDIScope* scope = GetCurrentScope();
    if (!scope)
        return UDIRC_WRITEFAILED;
    StoredBlock block;
    block.scopeKind = static_cast<uint16_t>(scope->kind);
    block.parent = scope->kind == budi::kKindLayer ? static_cast<uint16_t>(scope->parent) : UINT16_MAX;
    block.scopeIndex = scope->index;
    block.callerValue = value;
    block.box = box ? *box : tagRECT{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    // Where the stretch starts: the value of a keyed block around the record, else the start of the scope.
    block.scopeValue = m_scopes.back().isValue ? m_scopes.back().value : 0;
    if (block.scopeValue == 0) {
        if (scope->kind == budi::kKindLayer) {
            const BUDIPageEntry* page = m_tables.pages.GetNumbered(scope->parent);
            const BUDILayerEntry* layer = page && page->layers ? page->layers->GetNumbered(scope->index) : nullptr;
            if (!layer)
                return UDIRC_WRITEFAILED;
            block.scopeValue = static_cast<uint32_t>(layer->layerValue);
        } else if (scope->kind == budi::kKindPage) {
            const BUDIPageEntry* page = m_tables.pages.GetNumbered(scope->index);
            if (!page)
                return UDIRC_WRITEFAILED;
            block.scopeValue = page->pageOffset;
        } else {
            const BUDIProcEntry* procedure = m_tables.procedures.GetNumbered(scope->index);
            if (!procedure)
                return UDIRC_WRITEFAILED;
            block.scopeValue = procedure->storedValue;
        }
    }
    // Every record is a block of its own: the key is the record's start, which no other record shares.
    const uint64_t key = (uint64_t{1} << 32) | value;
    number = m_tables.procedures.AddProcedure({}, 0, key, budi::kKindLens, tagValue);
    if (number == budi::kNoEntry || number < 1)
        return UDIRC_WRITEFAILED;
    m_storedBlocks.emplace_back(number, block);
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::AddStretchBelowRecord(const tagRECT& box, uint16_t& number) {
    if (m_records.empty())
        return UDIRC_WRITEFAILED;
    // What lies below is what came before the record being written.
    const uint32_t recordStart = m_records.back().start;
    BUDI_TRY(AddItemToScope(kItemRecordBelow, recordStart));
    return AddMemoryReference(recordStart, &box, BlockKey(), number);
}

UDI_RC CBUDIWriter::WriteStoredBlocks() {
    for (const auto& [number, block] : m_storedBlocks) {
        BUDIProcEntry* entry = m_tables.procedures.GetNumbered(number);
        if (!entry)
            return UDIRC_WRITEFAILED;
        if (entry->storedValue != budi::kNoOffset)
            continue;
        uint32_t offset = 0;
        BUDI_TRY(OpenChunk(budi::kChunkStoredBlock, &offset));
        const uint16_t head[] = {block.scopeKind, block.parent, block.scopeIndex};
        BUDI_TRY(WriteShorts(head));
        const uint32_t values[] = {block.scopeValue, block.callerValue};
        BUDI_TRY(WriteLongs(values));
        BUDI_TRY(WriteRects({&block.box, 1}));
        BUDI_TRY(WriteEmptyRecord(budi::BUDICMD_ENDPROCEDURE));
        BUDI_TRY(PopChunk(budi::kChunkStoredBlock));
        entry->storedValue = offset;
    }
    m_storedBlocks.clear();
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteLens(const TOV_LENS& lens, const tagRECT& box) {
    if (!CanRecordLens(&lens, m_form16))
        return UDIRC_WRITEFAILED;
    uint16_t number = 0;
    BUDI_TRY(AddStretchBelowRecord(box, number));

    if (m_form16) {
        TOV_LENS_5 legacy{};
        udi::NoPtrRemapper remapper;
        CNVTOV_LensXXTo5(&lens, &legacy, remapper);
        const LensKind kind = legacy.kind;
        BUDI_TRY(WriteByte(LensCode(kind)));
        if (kind == LensKind::Magnify) {
            const int16_t magnification = legacy.magnification;
            BUDI_TRY(WriteShort(static_cast<uint16_t>(magnification)));
        } else {
            const TOV_LENS_5::Glass glass = legacy.glass;
            BUDI_TRY(WriteByte(MergeModeCode(glass.mode, true)));
            BUDI_TRY(WriteShort(static_cast<uint16_t>(glass.rate)));
            const bool kept = lens.kind == LensKind::Glass && FitsShortForm(lens.glass.mode);
            BUDI_TRY(WriteColorRef(kept ? lens.glass.color : StandInColor()));
        }
        return WriteShort(number);
    }

    BUDI_TRY(BeginTag(kTagLensKind));
    BUDI_TRY(WriteByte(LensCode(lens.kind)));
    switch (lens.kind) {
        case LensKind::Glass:
            BUDI_TRY(WriteByte(MergeModeCode(lens.glass.mode, false)));
            BUDI_TRY(WriteShort(static_cast<uint16_t>(lens.glass.rate)));
            BUDI_TRY(WriteColorRef(lens.glass.color));
            break;
        case LensKind::Magnify: BUDI_TRY(WriteShort(static_cast<uint16_t>(lens.magnify.magnification))); break;
        case LensKind::Fisheye: BUDI_TRY(WriteShort(static_cast<uint16_t>(lens.fisheye.rate))); break;
        case LensKind::Wireframe:
            BUDI_TRY(WriteByte(WireframeModeCode(lens.wireframe.outlineMode)));
            BUDI_TRY(WriteColorRef(lens.wireframe.outlineColor));
            BUDI_TRY(WriteByte(WireframeModeCode(lens.wireframe.fillMode)));
            BUDI_TRY(WriteColorRef(lens.wireframe.fillColor));
            break;
        default:
            BUDI_TRY(WriteByte(0));
            BUDI_TRY(WriteShort(kStandInRate));
            BUDI_TRY(WriteColorRef(StandInColor()));
            break;
    }
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(EndTag());
    if (lens.kind == LensKind::Glass) {
        // The second colour counts only for the ramps; the others repeat the first.
        const bool ramp = lens.glass.mode == TintKind::Ramp || lens.glass.mode == TintKind::RisingHueRamp ||
                          lens.glass.mode == TintKind::FallingHueRamp;
        BUDI_TRY(BeginTag(kTagLensSecondColor));
        BUDI_TRY(WriteColorRef(ramp ? lens.glass.secondColor : lens.glass.color));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginTag(kTagLensViewpoint));
    const uint32_t flags[] = {lens.hostFlags, lens.viewpoint.enabled};
    BUDI_TRY(WriteLongs(flags));
    const int32_t point[] = {lens.viewpoint.point.x, lens.viewpoint.point.y};
    BUDI_TRY(WriteLengths(point));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(kTagLensBackground));
    const uint32_t paint[] = {lens.paintBackground};
    BUDI_TRY(WriteBools(paint));
    BUDI_TRY(EndTag());
    if (lens.kind == LensKind::Bitmap) {
        const BITMAP_LENS& bitmap = lens.bitmap;
        BUDI_TRY(BeginTag(kTagLensTransparency));
        BUDI_TRY(WriteFill(*bitmap.fill, box, nullptr, nullptr));
        BUDI_TRY(WriteByte(bitmap.hasBox != 0 ? 1 : 0));
        if (bitmap.hasBox != 0)
            BUDI_TRY(WriteRects({&bitmap.box, 1}));
        BUDI_TRY(WriteByte(bitmap.hasEditData != 0 ? 1 : 0));
        if (bitmap.hasEditData != 0) {
            BUDI_TRY(WriteLong(bitmap.editFlags));
            BUDI_TRY(WriteShort(bitmap.editKind));
            BUDI_TRY(WritePoints(bitmap.editPoints));
        }
        const double percents[] = {bitmap.startPercent, bitmap.endPercent};
        BUDI_TRY(WriteDoubles(percents));
        BUDI_TRY(WriteShort(number));
        BUDI_TRY(EndTag());
        BUDI_TRY(BeginTag(kTagLensMergeMode));
        BUDI_TRY(WriteLong(bitmap.mergeMode));
        BUDI_TRY(EndTag());
        BUDI_TRY(BeginTag(kTagLensTarget));
        BUDI_TRY(WriteLong(static_cast<uint32_t>(bitmap.target)));
        BUDI_TRY(EndTag());
    }
    return WriteTagByte();
}

UDI_RC CBUDIWriter::WriteContainer(const TOV_CONTAINER& container) {
    const auto content = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(container.content));
    uint16_t number = 0;
    if (AddProcedureReference(budi::kProcedureBelowItem, {}, content, content, BlockKey(), number) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginField(kTagContainer));
    BUDI_TRY(WriteShort(number));
    const uint32_t flag[] = {container.hostFlag};
    BUDI_TRY(WriteBools(flag));
    BUDI_TRY(EndField());
    return EndFields();
}
