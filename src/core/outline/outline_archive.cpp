// The stored form of an outline. The main block is all that the oldest readers know, so it holds a narrowed colour and
// dash pattern; the exact ones, and all later fields, have blocks of their own that come before it.
#include <exception>

#include "core/outline/outline_parts.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekgfx/core/outline.h"

using namespace VekGfx;

namespace {

// These numbers stand in stored files and tell the reader what a block holds, so an existing one
// must keep its meaning. They share one sequence with kOutlineMainTag, which is 1.
constexpr uint32_t kColorTag = 2;
constexpr uint32_t kMiterAngleTag = 3;
constexpr uint32_t kArrowPlacementsTag = 4;
constexpr uint32_t kDashesTag = 5;
constexpr uint32_t kStrokePositionTag = 7;
constexpr uint32_t kDashAdjustTag = 8;
constexpr uint32_t kArrowMatrixTag = 9;
constexpr uint32_t kVariableWidthTag = 10;
constexpr uint32_t kIdentifierTag = 11;

constexpr uint32_t kWidelineFollows = 1;

template <class... Field>
void WriteFieldsBlock(udi::OutputArchive& archive, uint32_t tag, const Field&... fields) {
    archive.WriteBlock(tag, [&] { archive.Write(fields...); });
}

template <class... Record>
void WriteRecordsBlock(udi::OutputArchive& archive, uint32_t tag, const Record&... records) {
    // The fold writes the records from left to right, each with its own main block and end tag.
    // The reader has to load them in the same order.
    archive.WriteBlock(tag, [&] { (SaveNested(archive, records), ...); });
}

// The main block has no tags between its fields, so ReadMain must read exactly this order and
// these types. A new field belongs in a block of its own.
void WriteMainFields(udi::OutputArchive& archive, const TOV_OUTLINE& outline) {
    CLR_COLORSPEC_125X narrowColor;
    outline.color.SaveIn12(narrowColor, archive.GetColorContext());
    TOV_DOTDASHSPEC16 narrowDashes;
    // The conversion gets a pointer to this copy and can adjust the unit to the narrowed pattern,
    // while the outline itself stays const.
    uint32_t narrowDashUnit = outline.dashUnit;
    CNVVEK_DotDash32To16(&outline.dashes, &narrowDashes, &narrowDashUnit);

    archive.Write(outline.type, outline.cap, outline.join, outline.width, outline.stretch, outline.nibAngle);
    archive.Write(outline.penMatrix, narrowColor, outline.screen, narrowDashes);
    SaveHandle(archive, outline.startArrowhead);
    SaveHandle(archive, outline.endArrowhead);
    // This word tells the reader whether a nested wideline record comes next within the main
    // block.
    archive.Write(narrowDashUnit, outline.wideline ? kWidelineFollows : 0u);
    if (outline.wideline)
        SaveNested(archive, *outline.wideline);
}

class OutlineReader {
public:
    OutlineReader(udi::InputArchive& archive, TOV_OUTLINE& outline) : m_archive(archive), m_outline(outline) {}

    /// Reads the whole sequence, and answers whether it had a main block.
    bool ReadBlocks() {
        // Answering false for a tag makes the archive skip that block, so a file with unknown
        // blocks can still be read.
        m_archive.ForEachBlock([this](uint32_t tag, uint32_t /*length*/) { return ReadBlock(tag); });
        return m_hasMain;
    }

private:
    bool ReadBlock(uint32_t tag) {
        switch (tag) {
            case kOutlineMainTag: ReadMain(); break;
            // The flag takes the result of the load, not the mere presence of the block. If the
            // exact colour could not be read from it, ReadMain falls back on the narrowed one.
            case kColorTag: m_hasExactColor = LoadNested(m_archive, m_outline.color); break;
            case kMiterAngleTag: m_archive.Read(m_outline.miterAngle); break;
            case kArrowPlacementsTag: ReadArrowPlacements(); break;
            case kDashesTag: m_hasExactDashes = m_archive.Read(m_outline.dashes, m_outline.dashUnit); break;
            case kStrokePositionTag: m_archive.Read(m_outline.strokePosition); break;
            case kDashAdjustTag: m_archive.Read(m_outline.dashAdjust); break;
            case kArrowMatrixTag: m_archive.Read(m_outline.arrowMatrix); break;
            case kVariableWidthTag: m_outline.variableWidth.LoadFrom(m_archive); break;
            case kIdentifierTag: m_archive.Read(m_outline.identifier); break;
            default: return false;
        }
        return true;
    }

    void ReadArrowPlacements() {
        // Left unread, the second placement would be taken for the outline's own main block.
        if (LoadNested(m_archive, m_outline.startArrowPlacement))
            m_outline.endArrowPlacement.LoadFrom(m_archive);
    }

    void ReadMain() {
        // This records that the block was present, even if a read below fails. LoadFrom then takes
        // its answer from the archive's state.
        m_hasMain = true;
        CLR_COLORSPEC_125X narrowColor;
        TOV_DOTDASHSPEC16 narrowDashes{};
        m_archive.Read(m_outline.type, m_outline.cap, m_outline.join, m_outline.width, m_outline.stretch);
        m_archive.Read(m_outline.nibAngle, m_outline.penMatrix, narrowColor, m_outline.screen, narrowDashes);
        LoadHandle(m_archive, m_outline.startArrowhead);
        LoadHandle(m_archive, m_outline.endArrowhead);
        const auto narrowDashUnit = m_archive.ReadValue<uint32_t>();

        // SaveIn puts the exact colour and dashes ahead of the main block, so both flags are
        // settled by now. Without these checks the narrowed values would overwrite the exact ones.
        if (!m_hasExactColor)
            m_outline.color = narrowColor;
        if (!m_hasExactDashes)
            TakeNarrowDashes(narrowDashes, narrowDashUnit);
        if (m_archive.ReadValue<uint32_t>() == kWidelineFollows) {
            // The file does not name a class for the wideline, so what is loaded is always a
            // TOV_VARO_WIDELINE. The outline takes ownership of it.
            m_outline.wideline.reset(GfxCreateTOV_VARO_WIDELINE());
            m_outline.wideline->LoadFrom(m_archive);
        }
    }

    // The pattern comes by value, so its count can be corrected here without touching the caller's
    // copy.
    void TakeNarrowDashes(TOV_DOTDASHSPEC16 dashes, uint32_t dashUnit) {
        m_outline.dashUnit = dashUnit;
        // A count from the file beyond kMaxLengths is taken as an empty pattern; it is not cut
        // down to the limit.
        if (dashes.count > TOV_DOTDASHSPEC::kMaxLengths)
            dashes.count = 0;
        // This relies on ReadMain having read `type` already. The dash unit above is taken for
        // every kind of outline.
        if (m_outline.IsDotDashLine())
            CNVVEK_DotDash16To32(&dashes, &m_outline.dashes);
    }

    udi::InputArchive& m_archive;
    TOV_OUTLINE& m_outline;
    bool m_hasMain = false;
    bool m_hasExactColor = false;
    bool m_hasExactDashes = false;
};

}  // namespace

// Optional blocks are written only for values that differ from the default, since LoadFrom clears
// the outline first and so supplies the rest. The main block has to come last, after the exact
// colour and dashes.
bool TOV_OUTLINE::SaveIn(udi::OutputArchive& archive) const {
    if (!identifier.IsNull())
        WriteFieldsBlock(archive, kIdentifierTag, identifier);
    if (HasVariableWidth())
        WriteRecordsBlock(archive, kVariableWidthTag, variableWidth);
    if (!arrowMatrix.IsIdentity())
        WriteFieldsBlock(archive, kArrowMatrixTag, arrowMatrix);
    if (IsDashAdjusted())
        WriteFieldsBlock(archive, kDashAdjustTag, dashAdjust);
    if (strokePosition != StrokePosition::Centered)
        WriteFieldsBlock(archive, kStrokePositionTag, strokePosition);
    if (IsDotDashLine())
        WriteFieldsBlock(archive, kDashesTag, dashes, dashUnit);
    // One changed placement is enough to write both, because the reader takes the first record for
    // the start and the second for the end.
    if (!startArrowPlacement.IsDefault() || !endArrowPlacement.IsDefault())
        WriteRecordsBlock(archive, kArrowPlacementsTag, startArrowPlacement, endArrowPlacement);
    WriteFieldsBlock(archive, kMiterAngleTag, miterAngle);
    WriteRecordsBlock(archive, kColorTag, color);
    // This also writes the end tag, so no block may follow, and the answer is that of writing the
    // tag.
    return SaveOutlinePart(archive, [&] { WriteMainFields(archive, *this); });
}

bool TOV_OUTLINE::LoadFrom(udi::InputArchive& archive) {
    Clear();
    try {
        if (OutlineReader(archive, *this).ReadBlocks())
            return archive.IsOK();
    } catch (const std::exception&) {
        // An exception from reading ends here and becomes a failed archive, so the caller learns
        // of it from the state and the answer.
        archive.Fail();
    }
    // Reached after an exception or when there was no main block. In the second case the fields
    // from other blocks are dropped, and the archive is not marked as failed here.
    Clear();
    return false;
}
