// The reference lists that outlines are put together from: screens, pens, dot-dash patterns, styles and the outline
// list, whose entries name one entry of each of the others.
#include <algorithm>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekgfx/core/legacy/records.h"
#include "vekgfx/core/outline/dash.h"
#include "vekgfx/fill/user_functions.h"
#include "vekplatform/color/screen_spec.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredI32;
using budi::StoredU16;

// Shared by all the tagged lists below: the tag that holds an entry's main values.
constexpr uint8_t kTagEntry = 1;
constexpr uint8_t kTagScreenFunction = 2;
constexpr uint16_t kLastScreenType = 3;
/// The longest spot-function name that is kept, in bytes.
constexpr size_t kMaxFunctionName = 149;

/// The outline kinds that a style's low four bits may give; anything else is taken as drawing nothing.
bool IsStoredOutlineKind(uint8_t type) {
    // Only the low four bits decide: 0x12 passes as kind 2, while 0x03 is refused because it
    // combines two kinds.
    const uint8_t kind = type & 0x0F;
    return kind == 1 || kind == 2 || kind == 4 || kind == 8;
}

ClrScreenType ScreenTypeOf(uint16_t type) {
    // An unknown type is read as type 0 and does not fail the screen.
    return static_cast<ClrScreenType>(type <= kLastScreenType ? type : 0);
}

}  // namespace

// Turns a stored spot-function name into the id under which the function is known. An id of 0
// means that the name is unknown and fails the read; `id` is overwritten in that case too.
UDI_RC CBUDIReader::ReadUserFunctionName(uint16_t& id) {
    std::string name;
    if (ReadCountedText(name) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The limit counts stored bytes, so the cut comes before decoding. The whole text has been
    // read by then, and the stream stands behind it even when the name is shortened.
    if (name.size() > kMaxFunctionName)
        name.resize(kMaxFunctionName);
    // Cuts at the first zero byte: six bytes with a zero at index 3 leave three. Without a zero,
    // `find` returns the largest `size_t`, and the minimum keeps the full size.
    name.resize(std::min(name.size(), name.find('\0')));
    const std::u16string wide = TamUtils::DataEncoding::AnsiDecode(name);
    id = UFNGetIDFromString(wide.c_str());
    return id != 0 ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadScreen(CLR_SCREENSPEC& screen) {
    if (!IsTagged()) {
        uint16_t type = 0;
        uint32_t second = 0;
        uint8_t overprint = 0;
        if (m_input.ReadU16(type) != UDIRC_OK || m_input.ReadU16(screen.frequency) != UDIRC_OK ||
            m_input.ReadU32(second) != UDIRC_OK || ReadAngles(&screen.angle, 1) != UDIRC_OK ||
            m_input.ReadU8(overprint) != UDIRC_OK)
            return UDIRC_IOERROR;
        screen.type = ScreenTypeOf(type);
        // Four bytes are stored but only the low 16 bits are kept: 0x00010005 gives 5.
        screen.userFunction = static_cast<uint16_t>(second);
        screen.overprint = overprint;
        // For this type a name follows the fixed fields, and its id replaces the number just
        // stored. Leaving the name unread would put the next entry out of step.
        if (screen.type == ClrScreenType::PostScriptFunction)
            return ReadUserFunctionName(screen.userFunction);
        return UDIRC_OK;
    }
    // The entry tag has to come before the function tag, because the type it sets decides whether
    // a name is taken. For any other screen type the function tag is reported as unknown.
    return ReadTags([&](uint8_t id) {
        if (id == kTagEntry) {
            // Type, frequency, value, angle and overprint, as stored.
            uint8_t block[13];
            if (!m_input.Read(block, sizeof(block)))
                return TagResult::kFailed;
            screen.type = ScreenTypeOf(StoredU16(block));
            screen.frequency = StoredU16(block + 2);
            // The value fills bytes 4 to 7, of which two are used, so the angle starts at 8 and
            // the overprint byte is at 12.
            screen.userFunction = StoredU16(block + 4);
            screen.angle = StoredI32(block + 8);
            screen.overprint = block[12];
            return TagResult::kRead;
        }
        if (id == kTagScreenFunction && screen.type == ClrScreenType::PostScriptFunction)
            return FromResult(ReadUserFunctionName(screen.userFunction));
        return TagResult::kUnknown;
    });
}

UDI_RC CBUDIReader::ReadScreenList() {
    uint16_t count = 0;
    // Each entry takes at least one byte, so a count of 500 with 100 bytes left is refused before
    // any entry is made.
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 1))
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        // An entry starts from zeros, not from the default screen: a wide entry without its values stays zero.
        CLR_SCREENSPEC screen;
        screen.angle = 0;
        screen.frequency = 0;
        // The slot is made before the record is read but filled only after success. A failed read
        // therefore leaves the slot in the table without the partial values.
        CLR_SCREENSPEC* entry = m_tables.screens.GetOrCreate(i);
        if (ReadScreen(screen) != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = screen;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadPenList() {
    // The writer numbers pens up to 65534, so the count has no sign.
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 1))
        return UDIRC_IOERROR;
    // Reads the values of one pen for either form. Width, stretch and angle are stored
    // differently, but the matrix follows them in both, so its read is shared.
    const auto readPen = [&](BUDIPenEntry& pen) {
        int32_t width = 0;
        int32_t angle = 0;
        uint16_t stretch = 0;
        if (!IsTagged()) {
            if (ReadCoord(width) != UDIRC_OK || m_input.ReadU16(stretch) != UDIRC_OK ||
                ReadAngles(&angle, 1) != UDIRC_OK)
                return UDIRC_IOERROR;
        } else {
            // Width, stretch and angle, as stored.
            uint8_t block[10];
            if (!m_input.Read(block, sizeof(block)))
                return UDIRC_IOERROR;
            // The block bypasses `ReadCoord`, so the width is scaled here; the angle likewise
            // bypasses `ReadAngles` and is taken as stored.
            width = m_scale == 1.0 ? StoredI32(block) : Scaled(StoredI32(block));
            stretch = StoredU16(block + 4);
            angle = StoredI32(block + 6);
        }
        if (ReadMatrix(pen.matrix, &pen.transformKind) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The casts keep the bits of negative values: -1 becomes 0xFFFFFFFF.
        pen.width = static_cast<uint32_t>(width);
        pen.stretch = stretch;
        pen.angle = static_cast<uint32_t>(angle);
        return UDIRC_OK;
    };
    for (uint16_t i = 0; i < count; ++i) {
        // An entry starts from zeros, its transform included: a wide entry without its values stays zero.
        BUDIPenEntry pen{};
        pen.transformKind = 0;
        pen.matrix = {0, 0, 0, 0, 0, 0};
        UDI_RC result = UDIRC_OK;
        if (!IsTagged()) {
            result = readPen(pen);
        } else {
            // The narrow form has no tags, so there the pen's values stand directly in the list;
            // here they are expected under the entry tag.
            result =
                ReadTags([&](uint8_t id) { return id == kTagEntry ? FromResult(readPen(pen)) : TagResult::kUnknown; });
        }
        BUDIPenEntry* entry = m_tables.outlines.pens.GetOrCreate(i);
        if (result != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = pen;
    }
    return UDIRC_OK;
}

// Reads a count and that many 16-bit lengths, then has the legacy converter widen them into the
// entry.
UDI_RC CBUDIReader::ReadDotDash(BUDIDotDashEntry& pattern) {
    const auto read = [&] {
        uint16_t count = 0;
        if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 2))
            return UDIRC_IOERROR;
        // All stored lengths are read, even those beyond the limit, so that the stream ends up
        // behind the pattern. The surplus is dropped only afterwards.
        std::vector<int16_t> lengths(count);
        if (m_input.ReadShorts(lengths.data(), count) != UDIRC_OK)
            return UDIRC_IOERROR;
        TOV_DOTDASHSPEC16 legacy{};
        // The clamp protects the fixed array that `copy_n` fills. A count one above `kMaxLengths`
        // keeps `kMaxLengths` lengths and loses the last.
        legacy.count = std::min<uint16_t>(count, TOV_DOTDASHSPEC::kMaxLengths);
        std::copy_n(lengths.begin(), legacy.count, legacy.lengths.begin());
        TOV_DOTDASHSPEC converted;
        CNVVEK_DotDash16To32(&legacy, &converted);
        // Takes the clamped count, not the stored one, so it never exceeds the lengths that were
        // kept.
        pattern.count = legacy.count;
        std::copy(converted.lengths.begin(), converted.lengths.end(), pattern.lengths.begin());
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == kTagEntry ? FromResult(read()) : TagResult::kUnknown; });
}

UDI_RC CBUDIReader::ReadDotDashList() {
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 1))
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        // Starts from zeros, so a tagged entry without its values becomes a pattern with count 0.
        BUDIDotDashEntry pattern{};
        BUDIDotDashEntry* entry = m_tables.outlines.dotDashes.GetOrCreate(i);
        if (ReadDotDash(pattern) != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = pattern;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadOutlineStyleList() {
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 1))
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        // Byte 0 holds the type, whose low four bits are the outline kind; byte 1 is passed on
        // unchecked.
        uint8_t bytes[2] = {};
        UDI_RC result = UDIRC_OK;
        if (!IsTagged()) {
            result = m_input.Read(bytes, sizeof(bytes)) ? UDIRC_OK : UDIRC_IOERROR;
        } else {
            result = ReadTags([&](uint8_t id) {
                if (id != kTagEntry)
                    return TagResult::kUnknown;
                return m_input.Read(bytes, sizeof(bytes)) ? TagResult::kRead : TagResult::kFailed;
            });
            // Also covers a tagged entry without values: its zero type has no valid kind and
            // becomes 1. The whole byte is replaced, so 0x13 turns into 1 and loses its high bits,
            // while byte 1 stays.
            if (!IsStoredOutlineKind(bytes[0]))
                bytes[0] = 1;
        }
        BUDIOutlineStyleEntry* entry = m_tables.outlines.styles.GetOrCreate(i);
        if (result != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = {bytes[0], bytes[1]};
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadOutlineList() {
    // The index of an entry is its place in this list, as in the lists above, so entries have to
    // be read in order and none skipped.
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 1))
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        // Six 16-bit numbers in stored order, all zero when a tagged entry lacks its values.
        uint16_t values[6] = {};
        UDI_RC result = UDIRC_OK;
        if (!IsTagged()) {
            // Read as units and not as raw bytes, so that the numbers arrive in the machine's byte
            // order.
            result = m_input.ReadShorts(values, 6);
        } else {
            result = ReadTags([&](uint8_t id) {
                return id == kTagEntry ? FromResult(m_input.ReadShorts(values, 6)) : TagResult::kUnknown;
            });
        }
        // The numbers are stored without looking up what they name, so this list does not depend
        // on the others being read first.
        BUDIOutlineEntry* entry = m_tables.outlines.GetOrCreate(i);
        if (result != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = {values[0], values[1], values[2], values[3], values[4], values[5]};
    }
    return UDIRC_OK;
}
