// Lenses and containers of the attribute bundles of the classic display list.
//
// The 16-bit form stores a lens in an old compact form, which the legacy converter brings up to date; the 32-bit form
// stores every kind in tags, the transparency of a bitmap lens with a whole fill. A lens names its object, and a
// container its content, by a procedure number, which the player's callbacks play. The writer numbers procedures up
// to 65534, so all 16 bits of such a number count, in both forms.
#include <array>

#include "displaylist/classic/format.h"
#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekgfx/core/legacy_lens.h"
#include "vekgfx/core/lens.h"
#include "vekplatform/color/tint.h"

namespace {

using budi::StoredI32;
using budi::StoredU16;

using namespace budi::lens_tags;

// Stored modes above these limits are read as mode 0 instead of failing the lens.
constexpr uint8_t kLastGlassMode = 10;
constexpr uint8_t kLastWireframeMode = 2;

/// The kind of a stored lens code; codes 3 and 4 name kinds that no reader takes.
std::optional<LensKind> KindOfCode(uint8_t code) {
    constexpr std::array<std::optional<LensKind>, 8> kKinds = {
        LensKind::None, LensKind::Glass,   LensKind::Magnify,   std::nullopt,
        std::nullopt,   LensKind::Fisheye, LensKind::Wireframe, LensKind::Bitmap,
    };
    // The stored code is the index, so 5 gives Fisheye, while 8 and above lie outside the table
    // and give no kind.
    return code < kKinds.size() ? kKinds[code] : std::nullopt;
}

// Puts a procedure number into a handle-typed field. The result is a number in disguise and must
// not be dereferenced or freed; `intptr_t` widens it to pointer size first.
HMEM ObjectNumber(int64_t number) {
    return reinterpret_cast<HMEM>(static_cast<intptr_t>(number));
}

}  // namespace

UDI_RC CBUDIReader::ReadLens(std::unique_ptr<TOV_LENS>& lens) {
    // The lens is built apart and handed over only when complete, so after a failure the caller's
    // `lens` is still what it was.
    auto read = std::make_unique<TOV_LENS>();
    UDI_RC result = IsTagged() ? ReadWideLens(*read) : ReadNarrowLens(*read);
    if (result != UDIRC_OK)
        return UDIRC_IOERROR;
    lens = std::move(read);
    return UDIRC_OK;
}

// Reads the code, then the parameters of a Glass or Magnify lens, then its object number. The
// other accepted kinds take only the code byte from the stream and reach the converter with object
// number 0.
UDI_RC CBUDIReader::ReadNarrowLens(TOV_LENS& lens) {
    uint8_t code = 0;
    if (m_input.ReadU8(code) != UDIRC_OK)
        return UDIRC_IOERROR;
    const std::optional<LensKind> kind = KindOfCode(code);
    if (!kind)
        return UDIRC_IOERROR;
    // Starts from zeros, so the converter sees defined values in the fields that the lens's kind
    // does not fill.
    TOV_LENS_5 legacy{};
    legacy.kind = *kind;
    CLR_COLORSPEC color;
    uint16_t number = 0;
    if (*kind == LensKind::Glass) {
        uint8_t mode = 0;
        uint16_t rate = 0;
        if (m_input.ReadU8(mode) != UDIRC_OK || m_input.ReadU16(rate) != UDIRC_OK || ReadColorRef(color) != UDIRC_OK)
            return UDIRC_IOERROR;
        legacy.glass.mode = static_cast<TintKind>(mode <= kLastGlassMode ? mode : 0);
        // The rate is read as plain bits and gets its sign back here: 0xFFFF becomes -1.
        legacy.glass.rate = static_cast<int16_t>(rate);
    } else if (*kind == LensKind::Magnify) {
        uint16_t amount = 0;
        if (m_input.ReadU16(amount) != UDIRC_OK)
            return UDIRC_IOERROR;
        legacy.magnification = static_cast<int16_t>(amount);
    }
    // All 16 bits of the object's number count.
    if ((*kind == LensKind::Glass || *kind == LensKind::Magnify) && m_input.ReadU16(number) != UDIRC_OK)
        return UDIRC_IOERROR;
    legacy.object = number;
    CNVTOV_Lens5ToXX(&legacy, &lens);
    // The colour never went into the legacy record, so it has to be set after the converter has
    // filled `lens`.
    if (*kind == LensKind::Glass)
        lens.glass.color = color;
    return UDIRC_OK;
}

// Reads the tagged form, in which the order of tags matters: the second colour needs a Glass kind
// read before it, and merge mode and target need the transparency before them. A tag that comes
// too early fails the lens.
UDI_RC CBUDIReader::ReadWideLens(TOV_LENS& lens) {
    // The background is painted unless a background tag says otherwise.
    lens.paintBackground = 1;
    bool kindRead = false;
    bool transparency = false;
    // Looks up a colour by its number in the colour table, which therefore has to be filled before
    // lenses are read. A number without an entry fails the lens.
    const auto referenced = [&](uint16_t number, CLR_COLORSPEC& color) {
        const CLR_COLORSPEC* entry = m_tables.colors.GetNumbered(number);
        if (!entry)
            return false;
        color = *entry;
        return true;
    };
    return ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagLensKind: {
                uint8_t code = 0;
                const std::optional<LensKind> kind = m_input.ReadU8(code) == UDIRC_OK ? KindOfCode(code) : std::nullopt;
                // An explicit None is refused here, although the narrow form accepts it.
                if (!kind || *kind == LensKind::None)
                    return TagResult::kFailed;
                lens.kind = *kind;
                kindRead = true;
                switch (*kind) {
                    case LensKind::Glass: {
                        // Byte 0 is the mode, 1 to 2 the rate, 3 to 4 the colour number and 5 to 6
                        // the object number. The fields are packed, so they are picked out by
                        // offset and not through a struct.
                        uint8_t block[7];
                        if (!m_input.Read(block, sizeof(block)) || !referenced(StoredU16(block + 3), lens.glass.color))
                            return TagResult::kFailed;
                        lens.glass.mode = static_cast<TintKind>(block[0] <= kLastGlassMode ? block[0] : 0);
                        lens.glass.rate = static_cast<int16_t>(StoredU16(block + 1));
                        // Both colours start out equal. A second-colour tag later in the record
                        // replaces this one, and without that tag they stay the same.
                        lens.glass.secondColor = lens.glass.color;
                        lens.object = ObjectNumber(StoredU16(block + 5));
                        return TagResult::kRead;
                    }
                    case LensKind::Magnify:
                    case LensKind::Fisheye: {
                        uint16_t values[2];
                        if (m_input.ReadShorts(values, 2) != UDIRC_OK)
                            return TagResult::kFailed;
                        // Both kinds store an amount and then an object number; only the field
                        // that receives the amount differs.
                        int16_t& amount = *kind == LensKind::Magnify ? lens.magnify.magnification : lens.fisheye.rate;
                        amount = static_cast<int16_t>(values[0]);
                        lens.object = ObjectNumber(values[1]);
                        return TagResult::kRead;
                    }
                    case LensKind::Wireframe: {
                        // Outline mode at 0, outline colour at 1, fill mode at 3, fill colour at 4
                        // and object number at 6. Both colours must resolve before any mode is
                        // set.
                        uint8_t block[8];
                        if (!m_input.Read(block, sizeof(block)) ||
                            !referenced(StoredU16(block + 1), lens.wireframe.outlineColor) ||
                            !referenced(StoredU16(block + 4), lens.wireframe.fillColor))
                            return TagResult::kFailed;
                        const auto mode = [](uint8_t stored) {
                            return static_cast<WIREFRAME::Mode>(stored <= kLastWireframeMode ? stored : 0);
                        };
                        lens.wireframe.outlineMode = mode(block[0]);
                        lens.wireframe.fillMode = mode(block[3]);
                        lens.object = ObjectNumber(StoredU16(block + 6));
                        return TagResult::kRead;
                    }
                    // Only Bitmap gets here, as None was refused above. It has no data under this
                    // tag; its contents come with the transparency tag.
                    default: return TagResult::kRead;
                }
            }
            case kTagLensSecondColor:
                if (!kindRead || lens.kind != LensKind::Glass)
                    return TagResult::kFailed;
                return FromResult(ReadColorRef(lens.glass.secondColor));
            case kTagLensViewpoint: {
                // Host flags, the enabled value, then x and y. All four are read as unsigned
                // units, and the coordinates are turned back to signed below, so 0xFFFFFFFF is -1.
                uint32_t values[4];
                if (m_input.ReadLongs(values, 4) != UDIRC_OK)
                    return TagResult::kFailed;
                lens.hostFlags = values[0];
                lens.viewpoint.enabled = values[1];
                const auto coordinate = [&](uint32_t stored) {
                    const auto value = static_cast<int32_t>(stored);
                    // At scale 1.0 the stored coordinate is taken as it is, without a trip through
                    // the scaling.
                    return m_scale == 1.0 ? value : Scaled(value);
                };
                lens.viewpoint.point = {coordinate(values[2]), coordinate(values[3])};
                return TagResult::kRead;
            }
            case kTagLensBackground: {
                uint8_t paint = 0;
                if (m_input.ReadU8(paint) != UDIRC_OK)
                    return TagResult::kFailed;
                lens.paintBackground = paint;
                return TagResult::kRead;
            }
            case kTagLensTransparency: {
                // The transparency settles the kind by itself, so a record needs no kind tag for a
                // bitmap lens, and an earlier kind is overridden.
                lens.kind = LensKind::Bitmap;
                transparency = true;
                return FromResult(ReadTransparency(lens.bitmap, lens));
            }
            case kTagLensMergeMode:
            case kTagLensTarget: {
                uint32_t value = 0;
                // The flag is tested first, so a tag without a preceding transparency fails before
                // its value is read.
                if (!transparency || m_input.ReadU32(value) != UDIRC_OK)
                    return TagResult::kFailed;
                if (id == kTagLensMergeMode)
                    lens.bitmap.mergeMode = value;
                else
                    lens.bitmap.target = static_cast<LensTarget>(value);
                return TagResult::kRead;
            }
            default: return TagResult::kUnknown;
        }
    });
}

// Reads untagged fields in a fixed order: fill, optional box, optional edit data, two percentages
// and the object number. Nothing marks where a field starts, so each presence byte must be obeyed
// exactly or all later fields shift.
UDI_RC CBUDIReader::ReadTransparency(BITMAP_LENS& bitmap, TOV_LENS& lens) {
    // The fill's own matrices are not kept; the lens holds the fill through its shared reference alone.
    BUDIAttributes read;
    if (ReadFill(read) != UDIRC_OK)
        return UDIRC_IOERROR;
    bitmap.SetFill(std::shared_ptr<TOV_FILL>(std::move(read.fill)));
    uint8_t hasBox = 0;
    if (m_input.ReadU8(hasBox) != UDIRC_OK)
        return UDIRC_IOERROR;
    bitmap.hasBox = hasBox;
    if (hasBox != 0 && ReadRect(bitmap.box) != UDIRC_OK)
        return UDIRC_IOERROR;
    uint8_t hasEditData = 0;
    if (m_input.ReadU8(hasEditData) != UDIRC_OK)
        return UDIRC_IOERROR;
    bitmap.hasEditData = hasEditData;
    if (hasEditData != 0) {
        // Flags take bytes 0 to 3 and the kind 4 to 5. Four 32-bit coordinates follow at 6, 10, 14
        // and 18, which makes 22 bytes; they form the points (6, 10) and (14, 18).
        uint8_t block[22];
        if (!m_input.Read(block, sizeof(block)))
            return UDIRC_IOERROR;
        const auto coordinate = [&](size_t at) {
            const int32_t value = StoredI32(block + at);
            return m_scale == 1.0 ? value : Scaled(value);
        };
        bitmap.editFlags = static_cast<uint32_t>(StoredI32(block));
        bitmap.editKind = StoredU16(block + 4);
        bitmap.editPoints = {tagPOINT{coordinate(6), coordinate(10)}, tagPOINT{coordinate(14), coordinate(18)}};
    }
    double percents[2];
    uint16_t number = 0;
    if (m_input.ReadDoubles(percents, 2) != UDIRC_OK || m_input.ReadU16(number) != UDIRC_OK)
        return UDIRC_IOERROR;
    bitmap.startPercent = percents[0];
    bitmap.endPercent = percents[1];
    // The object number of a bitmap lens comes last and goes to the lens itself, not to `bitmap`.
    lens.object = ObjectNumber(number);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadContainer(std::unique_ptr<TOV_CONTAINER>& container) {
    // Unlike in `ReadLens`, the caller's pointer is replaced at once, so after a failure it holds
    // a container that may be only partly filled.
    container = std::make_unique<TOV_CONTAINER>();
    // Both forms store the same three bytes, a 16-bit content number and a flag; the tagged form
    // merely wraps them in a tag.
    const auto read = [&] {
        uint16_t content = 0;
        uint8_t flag = 0;
        if (m_input.ReadU16(content) != UDIRC_OK || m_input.ReadU8(flag) != UDIRC_OK)
            return UDIRC_IOERROR;
        container->content = ObjectNumber(content);
        container->hostFlag = flag;
        return UDIRC_OK;
    };
    // Set for both forms, since neither stores a value for it.
    container->drawsShape = 1;
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == kTagContainer ? FromResult(read()) : TagResult::kUnknown; });
}
