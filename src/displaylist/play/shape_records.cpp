// Attribute bundles and the plain shapes of the classic display list: poly-curves, B-splines, rectangles and ellipses.
//
// A bundle is a flag byte and the records that it announces: fill, outline, lens, container. The outline itself is
// stored in the reference lists; a record only names an entry of the outline list.
#include <algorithm>
#include <cmath>
#include <limits>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredI32;
using budi::StoredU16;

using namespace budi::attribute_parts;

// Tags of a 32-bit fill record and of its uniform part.
constexpr uint8_t kTagFillType = 1;
// Tag numbers have meaning only inside the tag list being read. Value 1 is the fill type here, the
// colour and screen in a uniform fill, and the whole tile block in a tiling.
constexpr uint8_t kTagFillMatrix = 2;
constexpr uint8_t kTagSecondFillMatrix = 3;
constexpr uint8_t kTagUniform = 1;
constexpr uint8_t kTagHatch = 4;
constexpr uint8_t kTagUnmirroredFill = 5;
// Pattern, texture and PostScript fills share these two numbers. The second one holds another box
// for a pattern, the two names for a texture and the function name for a PostScript fill.
constexpr uint8_t kTagPatternPart = 1;
constexpr uint8_t kTagSecondPatternBox = 2;

// Tags of a 32-bit outline record.
constexpr uint8_t kTagOutlineNumber = 1;
constexpr uint8_t kTagDashUnit = 2;
// The numbers do not follow the order of the cases in ReadOutline; the value in the file decides.
constexpr uint8_t kTagWideLine = 3;
constexpr uint8_t kTagMiter = 4;
constexpr uint8_t kTagStartArrow = 5;
constexpr uint8_t kTagEndArrow = 6;
constexpr uint8_t kTagStrokePosition = 7;

// Tags of a 32-bit arrowhead.
constexpr uint8_t kTagArrowShape = 1;
constexpr uint8_t kTagArrowName = 2;

// Tags of 32-bit shape records.
constexpr uint8_t kTagBundle = 1;
constexpr uint8_t kTagShape = 2;
constexpr uint8_t kTagBox = 3;
constexpr uint8_t kTagKeepFill = 4;
constexpr uint8_t kTagSpline = 5;

// Highest stored code. The readers add one to reach the type value, so the codes 0 to 3 become the
// types 1 to 4.
constexpr uint16_t kLastFountainCode = 3;
constexpr uint16_t kLastBlendMode = 3;
// Used where the file gives no rate: in the whole short form, and in a tagged record without the
// fountain tag.
constexpr int16_t kDefaultBlendRate = 50;
constexpr uint8_t kTagFountain = 1;
constexpr uint8_t kTagFountainColors = 2;

// Width and stretch of the placeholder outline that a bundle gets when its flag byte announces
// none.
constexpr int32_t kDefaultOutlineWidth = 50;
constexpr int16_t kDefaultOutlineStretch = 100;

/// Whether a node-type byte closes its subpath; bytes of 64 and above do not count.
bool ClosesSubpath(NODETYPE type) {
    // For example, 0x08 closes and 0x00 does not; 0x48 has the closing bit too, but as 72 it is
    // past the limit and does not count.
    return type < 64 && (type & 0x08) != 0;
}

}  // namespace

namespace {

/// Copies the entry that a 1-based reference names; 350 for 0 or an entry that the table does not hold.
template <class Table, class Value>
UDI_RC CopyReferenced(CBUDIInput& input, const Table& table, Value& value) {
    // The value is assigned only after the lookup has succeeded, so a failed read leaves the
    // caller's value as it was.
    uint16_t number = 0;
    if (input.ReadU16(number) != UDIRC_OK)
        return UDIRC_IOERROR;
    const Value* entry = table.GetNumbered(number);
    if (!entry)
        return UDIRC_IOERROR;
    value = *entry;
    return UDIRC_OK;
}

}  // namespace

UDI_RC CBUDIReader::ReadColorRef(CLR_COLORSPEC& color) {
    return CopyReferenced(m_input, m_tables.colors, color);
}

UDI_RC CBUDIReader::ReadScreenRef(CLR_SCREENSPEC& screen) {
    return CopyReferenced(m_input, m_tables.screens, screen);
}

UDI_RC CBUDIReader::ReadUniformFill(TOV_FILL& fill) {
    // Both forms store the same two references, colour first and then screen. The tagged form only
    // wraps them in a tag, so one lambda serves both.
    const auto read = [&] {
        return ReadColorRef(fill.GetUniform().color) == UDIRC_OK ? ReadScreenRef(fill.GetUniform().screen)
                                                                 : UDIRC_IOERROR;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == kTagUniform ? FromResult(read()) : TagResult::kUnknown; });
}

// Reads a count and that many stops of four bytes. A failure midway can leave the fountain partly
// filled; ReadFill builds its fill aside and drops it in that case.
UDI_RC CBUDIReader::ReadFountainColors(TOV_FOUNTAINFILL& fountain) {
    uint16_t count = 0;
    constexpr uint32_t kStopBytes = 4;
    // The fountain takes its count as a signed 16-bit number, so more than 32767 stops are refused
    // instead of turning negative. CanRead is asked before the buffer is allocated, so that a
    // damaged count does not reserve memory for data that the file cannot hold.
    if (m_input.ReadU16(count) != UDIRC_OK || count > std::numeric_limits<int16_t>::max() ||
        !CanRead(count, kStopBytes))
        return UDIRC_IOERROR;
    std::vector<uint8_t> stops(size_t{count} * kStopBytes);
    if (!m_input.Read(stops.data(), stops.size()))
        return UDIRC_IOERROR;
    // The count goes in before the loop, because the colours are then set by index.
    fountain.SetNumColors(static_cast<int16_t>(count));
    for (uint16_t i = 0; i < count; ++i) {
        // With three stops the buffer has 12 bytes, and stop 2 starts at byte 8. Its first two
        // bytes name an entry of the colour table, the next two give its position.
        const uint8_t* stop = stops.data() + size_t{i} * kStopBytes;
        const CLR_COLORSPEC* color = m_tables.colors.GetNumbered(StoredU16(stop));
        if (!color)
            return UDIRC_IOERROR;
        fountain.SetColor(i, *color, StoredU16(stop + 2));
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadFountainFill(TOV_FOUNTAINFILL& fountain) {
    // The short form is a fixed run of fields with the colours directly behind it. Everything up
    // to the blend word is read and checked before the fountain is touched.
    if (!IsTagged()) {
        uint16_t code = 0;
        uint16_t padding = 0;
        int32_t angle = 0;
        int32_t offsets[2];
        uint16_t steps = 0;
        uint16_t blend = 0;
        CLR_SCREENSPEC screen;
        if (m_input.ReadU16(code) != UDIRC_OK || code > kLastFountainCode || ReadScreenRef(screen) != UDIRC_OK ||
            m_input.ReadU16(padding) != UDIRC_OK || ReadAngles(&angle, 1) != UDIRC_OK ||
            ReadInts(offsets, 2) != UDIRC_OK || m_input.ReadU16(steps) != UDIRC_OK ||
            m_input.ReadU16(blend) != UDIRC_OK || blend > kLastBlendMode)
            return UDIRC_IOERROR;
        fountain.SetType(static_cast<ClrFountainFillType>(code + 1));
        fountain.SetScreenSpec(screen);
        fountain.SetPadding(static_cast<int16_t>(padding));
        fountain.SetAngle(angle);
        // The offsets are present in the file for linear fountains as well and have to be read to
        // stay in step, but they are not applied to that type.
        if (fountain.GetType() != ClrFountainFillType::Linear) {
            fountain.SetCenterOffsetX(offsets[0]);
            fountain.SetCenterOffsetY(offsets[1]);
        }
        // The short form's step count of 1 is turned into 0; other counts pass unchanged. The
        // tagged form below takes its count as stored.
        fountain.SetNumSteps(steps == 1 ? 0 : static_cast<int16_t>(steps));
        fountain.SetFlags(0);
        fountain.SetBlendRateValue(kDefaultBlendRate);
        if (ReadFountainColors(fountain) != UDIRC_OK)
            return UDIRC_IOERROR;
        // In both forms the blend mode is set only after the colours are in place.
        fountain.SetLegacyBlendMode(static_cast<TovFountainFillBlendMode>(blend));
        return UDIRC_OK;
    }
    // Both values are kept outside the tag loop and applied when it has ended, so it does not
    // matter whether the colours or the fountain block come first. Without a fountain block, mode
    // 0 and the default rate apply.
    uint16_t blend = 0;
    int16_t rate = kDefaultBlendRate;
    const UDI_RC result = ReadTags([&](uint8_t id) {
        if (id == kTagFountainColors)
            return FromResult(ReadFountainColors(fountain));
        if (id != kTagFountain)
            return TagResult::kUnknown;
        // Layout by byte offset: code 0, screen 2, padding 4, angle 6, centre offsets 10 and 14,
        // steps 18, blend mode 20, rate 24. The word at 22 is read with the block but not used.
        uint8_t block[26];
        if (!m_input.Read(block, sizeof(block)))
            return TagResult::kFailed;
        const auto word = [&](size_t at) { return StoredU16(block + at); };
        const uint16_t code = word(0);
        const CLR_SCREENSPEC* screen = m_tables.screens.GetNumbered(word(2));
        blend = word(20);
        // All three checks stand before the first setter, so a bad code, screen or blend mode
        // changes nothing in the fountain.
        if (code > kLastFountainCode || !screen || blend > kLastBlendMode)
            return TagResult::kFailed;
        fountain.SetType(static_cast<ClrFountainFillType>(code + 1));
        fountain.SetScreenSpec(*screen);
        fountain.SetPadding(static_cast<int16_t>(word(4)));
        // Turns by the difference between the stored and the present angle. A fountain at 200 with
        // a stored 900 is turned by 700.
        fountain.RotateBy(StoredI32(block + 6) - fountain.GetAngle());
        if (fountain.GetType() != ClrFountainFillType::Linear) {
            fountain.SetCenterOffsetX(StoredI32(block + 10));
            fountain.SetCenterOffsetY(StoredI32(block + 14));
        }
        fountain.SetNumSteps(static_cast<int16_t>(word(18)));
        rate = static_cast<int16_t>(word(24));
        return TagResult::kRead;
    });
    if (result != UDIRC_OK)
        return UDIRC_IOERROR;
    fountain.SetLegacyBlendMode(static_cast<TovFountainFillBlendMode>(blend));
    fountain.SetFlags(0);
    fountain.SetBlendRateValue(rate);
    return UDIRC_OK;
}

// Reads the tile's size, offsets and flags in either form. In the tagged form the tiling has a tag
// list of its own, nested in the one of the pattern that holds it.
UDI_RC CBUDIReader::ReadTiling(TOV_TILING& tiling) {
    // Takes the four words in file order: x offset, y offset, row offset, flags. Offsets are
    // signed, so the stored 0xFFFF becomes -1.
    const auto set = [&](const uint16_t* values) {
        tiling.xOffset = static_cast<int16_t>(values[0]);
        tiling.yOffset = static_cast<int16_t>(values[1]);
        tiling.rowOffset = static_cast<int16_t>(values[2]);
        // The short form knows only the low six bits.
        constexpr uint16_t kShortFormBits = 0x3F;
        // In the short form a stored 0x0145 is cut to 0x05 before it is converted, while the
        // tagged form passes all 16 bits on.
        tiling.flags = TOV_TILING::FromStoredFlags(IsTagged() ? values[3] : values[3] & kShortFormBits);
    };
    if (!IsTagged()) {
        uint16_t values[4];
        if (ReadCoord(tiling.width) != UDIRC_OK || ReadCoord(tiling.height) != UDIRC_OK ||
            m_input.ReadShorts(values, 4) != UDIRC_OK)
            return UDIRC_IOERROR;
        set(values);
        return UDIRC_OK;
    }
    return ReadTags([&](uint8_t id) {
        if (id != kTagUniform)
            return TagResult::kUnknown;
        // The tile's size, three offsets and the flag word, as stored.
        uint8_t block[16];
        // The block is read raw, past ReadCoord, so the file's scale has to be applied by hand to
        // the two sizes. The offsets and flags are not lengths of that kind and stay unscaled.
        if (!m_input.Read(block, sizeof(block)))
            return TagResult::kFailed;
        const auto coordinate = [&](const uint8_t* at) {
            return m_scale == 1.0 ? StoredI32(at) : Scaled(StoredI32(at));
        };
        tiling.width = coordinate(block);
        tiling.height = coordinate(block + 4);
        // The four words stand at bytes 8, 10, 12 and 14, behind the two 32-bit sizes.
        uint16_t values[4];
        for (size_t i = 0; i < 4; ++i)
            values[i] = StoredU16(block + 8 + 2 * i);
        set(values);
        return TagResult::kRead;
    });
}

// Reads the part that colour bitmap, vector and texture fills have in common: a pattern number,
// the tiling and a box.
UDI_RC CBUDIReader::ReadPatternFill(TOV_VECTORFILL& pattern) {
    const auto read = [&] {
        int16_t number = 0;
        if (m_input.ReadI16(number) != UDIRC_OK || ReadTiling(pattern.tiling) != UDIRC_OK ||
            ReadRect(pattern.mappingRect) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The handle field receives the stored number itself, not the address of a block. It must
        // not be locked or freed as memory while it holds this number. The cast goes through a
        // signed type, so a negative number keeps its sign.
        pattern.data = reinterpret_cast<HMEM>(static_cast<intptr_t>(number));
        pattern.draw = nullptr;
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagPatternPart: return FromResult(read());
            // The content box exists only in the tagged form; a short record leaves that member of
            // the pattern untouched.
            case kTagSecondPatternBox: return FromResult(ReadRect(pattern.contentRect));
            default: return TagResult::kUnknown;
        }
    });
}

// The record has no tags of its own. Its fields follow each other directly, so each one must be
// read in full, even when part of it is not kept, or the next would start at the wrong byte.
UDI_RC CBUDIReader::ReadTextureInfo(TOV_TXRINFO& info) {
    uint8_t first = 0;
    uint32_t second = 0;
    uint16_t third = 0;
    if (m_input.ReadU8(first) != UDIRC_OK || m_input.ReadU32(second) != UDIRC_OK || m_input.ReadU16(third) != UDIRC_OK)
        return UDIRC_IOERROR;
    info.id = first;
    // Only the low half of the 32-bit value is kept: 0x00012345 becomes 0x2345.
    info.hostValues = {static_cast<uint16_t>(second), third};
    for (TOV_TXRINFO::Name& name : info.names) {
        std::string narrow;
        if (ReadCountedText(narrow) != UDIRC_OK)
            return UDIRC_IOERROR;
        // Cuts at the first zero, or at the capacity less one, whichever comes first. When the
        // text has no zero, find returns the largest possible size and so drops out of the
        // minimum.
        narrow.resize(std::min({narrow.size(), narrow.find('\0'), TOV_TXRINFO::kNameCapacity - 1}));
        const std::u16string wide = TamUtils::DataEncoding::AnsiDecode(narrow);
        // The name is cleared first and at most size minus one units are copied, so it ends with a
        // zero even when the text fills it.
        name.fill(u'\0');
        std::copy_n(wide.begin(), std::min(wide.size(), name.size() - 1), name.begin());
    }
    uint16_t count = 0;
    constexpr uint32_t kParameterBytes = 8;
    // The check covers the count as stored, not the count that is kept, because the loop below
    // reads all the parameters.
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, kParameterBytes))
        return UDIRC_IOERROR;
    // Parameters beyond those that the record holds are read and dropped.
    info.parameterCount = std::min(count, TOV_TXRINFO::kMaxParameters);
    // The loop runs to the stored count, since whatever follows in the stream starts only after
    // the last parameter.
    for (uint16_t i = 0; i < count; ++i) {
        TOV_TXRINFO::Parameter parameter{};
        if (m_input.ReadShorts(parameter.data(), parameter.size()) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (i < TOV_TXRINFO::kMaxParameters)
            info.parameters[i] = parameter;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadTextureFill(TOV_TEXTUREFILL& texture) {
    if (!IsTagged())
        return ReadPatternFill(texture) == UDIRC_OK ? ReadTextureInfo(texture.info) : UDIRC_IOERROR;
    return ReadTags([&](uint8_t id) {
        // The tag holds the pattern and then the texture's own fields. ReadPatternFill reads a
        // nested tag list here, and the fields of ReadTextureInfo start right behind the end of
        // that list.
        if (id == kTagPatternPart)
            return FromResult(ReadPatternFill(texture) == UDIRC_OK ? ReadTextureInfo(texture.info) : UDIRC_IOERROR);
        if (id != kTagSecondPatternBox)
            return TagResult::kUnknown;
        // These are the same names in 16-bit units, and they replace the narrow ones. The tag is
        // expected after the pattern part; in the opposite order ReadTextureInfo would overwrite
        // them.
        for (TOV_TXRINFO::Name& name : texture.info.names) {
            uint32_t units = 0;
            // A length equal to the capacity is already refused, so at least one zero remains
            // behind the longest accepted name.
            if (m_input.ReadU32(units) != UDIRC_OK || units >= TOV_TXRINFO::kNameCapacity)
                return TagResult::kFailed;
            // An empty wide name carries no text and keeps the name decoded from the narrow form.
            if (units == 0)
                continue;
            // The units go through a local array, so a read that fails leaves the earlier name
            // intact.
            std::array<uint16_t, TOV_TXRINFO::kNameCapacity> read{};
            if (m_input.ReadShorts(read.data(), units) != UDIRC_OK)
                return TagResult::kFailed;
            name.fill(u'\0');
            std::copy_n(read.begin(), units, name.begin());
        }
        return TagResult::kRead;
    });
}

UDI_RC CBUDIReader::ReadPostScriptFill(TOV_PSFILL& fill) {
    // Two words that are read and dropped come before the count. The count must fit a signed
    // 16-bit number, and its values must fit the remaining data.
    const auto readValues = [&] {
        uint16_t unused[2];
        uint16_t count = 0;
        if (m_input.ReadShorts(unused, 2) != UDIRC_OK || m_input.ReadU16(count) != UDIRC_OK ||
            count > static_cast<uint16_t>(INT16_MAX) || !CanRead(count, 2))
            return UDIRC_IOERROR;
        // Parameters beyond those that the record holds are read and dropped.
        fill.parameterCount = static_cast<int16_t>(std::min<uint16_t>(count, TOV_PSFILL::kMaxParameters));
        // Each value is read even when it is past the capacity: in the short form the function
        // name follows directly behind the last one.
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t value = 0;
            if (m_input.ReadU16(value) != UDIRC_OK)
                return UDIRC_IOERROR;
            if (i < TOV_PSFILL::kMaxParameters)
                fill.parameters[i] = static_cast<int16_t>(value);
        }
        return UDIRC_OK;
    };
    // The short form stores the values first and the function name second. In the tagged form each
    // has its own tag, and either may come first.
    if (!IsTagged())
        return readValues() == UDIRC_OK ? ReadUserFunctionName(fill.functionId) : UDIRC_IOERROR;
    return ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagPatternPart: return FromResult(readValues());
            case kTagSecondPatternBox: return FromResult(ReadUserFunctionName(fill.functionId));
            default: return TagResult::kUnknown;
        }
    });
}

// Dispatches on the type that the caller has already set, and reads straight into the matching
// part of the fill. A type without a case reads nothing and succeeds, leaving the stream right
// behind the type number.
UDI_RC CBUDIReader::ReadFillPart(TOV_FILL& fill) {
    switch (fill.GetType()) {
        case TovFillType::Uniform: return ReadUniformFill(fill);
        case TovFillType::Fountain: return ReadFountainFill(fill.GetFountain());
        case TovFillType::PostScript: return ReadPostScriptFill(fill.GetPostScript());
        case TovFillType::ColorBitmap: return ReadPatternFill(fill.GetColorBitmap());
        case TovFillType::Vector: return ReadPatternFill(fill.GetVector());
        case TovFillType::Texture: return ReadTextureFill(fill.GetTexture());
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return ReadBitmapFill(fill.GetMonoBitmap());
        // A hatch only follows a vector pattern in its own tag.
        case TovFillType::Hatch: return UDIRC_IOERROR;
        default: return UDIRC_OK;
    }
}

UDI_RC CBUDIReader::ReadFill(BUDIAttributes& attributes) {
    // The fill is built aside and handed to the attributes only on success. The matrices are
    // written into the attributes at once, so after a failure the attributes must be dropped as a
    // whole, as ReadAttributeBundle does.
    auto fill = std::make_unique<TOV_FILL>();
    const auto readTyped = [&](TOV_FILL& into) {
        uint16_t type = 0;
        if (m_input.ReadU16(type) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The type must be set before ReadFillPart runs, because that method chooses its reader by
        // it.
        into.SetType(static_cast<TovFillType>(type));
        return ReadFillPart(into);
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = readTyped(*fill);
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFillType: return FromResult(readTyped(*fill));
                case kTagFillMatrix:
                case kTagSecondFillMatrix: {
                    // Both matrices are read alike and differ only in where they go. A later tag
                    // with the same number replaces the earlier matrix.
                    auto& slot = id == kTagFillMatrix ? attributes.fillMatrix : attributes.secondFillMatrix;
                    slot = std::make_unique<MATRIX>();
                    return FromResult(ReadMatrix(*slot));
                }
                // Depends on the order of tags: the vector type (1) and the fill matrix (2) must
                // precede the hatch (4). The hatch begins with a matrix of its own, which
                // overwrites the one read before.
                case kTagHatch: {
                    // A hatch is stored as a vector pattern whose tile it draws, followed by its lines.
                    if (fill->GetType() != TovFillType::Vector || !attributes.fillMatrix ||
                        ReadMatrix(*attributes.fillMatrix) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The change of type comes before GetHatch, so that the hatch lines are read
                    // into a fill of the right kind.
                    fill->SetType(TovFillType::Hatch);
                    return FromResult(ReadHatchFill(fill->GetHatch()));
                }
                case kTagUnmirroredFill: {
                    // The tile as it was given, in place of the one that holds its mirror images.
                    auto given = std::make_unique<TOV_FILL>();
                    // The tag repeats a full fill, type number included. Only a fill with a tiling
                    // is accepted, and it replaces the whole fill read so far, not just its tile.
                    if (readTyped(*given) != UDIRC_OK || !given->GetTOVTiling())
                        return TagResult::kFailed;
                    fill = std::move(given);
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    if (result != UDIRC_OK)
        return UDIRC_IOERROR;
    attributes.fill = std::move(fill);
    return UDIRC_OK;
}

// Reads the node count, all the points, all the node types and the shortening length, in this
// order, and builds a curve block from them. The caller's block is set only on success.
UDI_RC CBUDIReader::ReadArrowheadContent(vek::OwnedBlock& block) {
    // An arrowhead without nodes is kept as it was written: an outline end that draws nothing there.
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK)
        return UDIRC_IOERROR;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types(count);
    int32_t shorten = 0;
    if (ReadPoints(points, count) != UDIRC_OK || !m_input.Read(types.data(), count) || ReadCoord(shorten) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The block is allocated for exactly this many nodes, and the types and points below fill it
    // by the same count. The file data was read before, so a short read allocates no block.
    vek::OwnedBlock made(UUTL_AllocCurveBlock(count));
    const vek::LockedBlock locked(made.get());
    auto* head = locked.as<TOV_ARROWHEAD>();
    if (!head)
        return UDIRC_IOERROR;
    // ReadCoord has already applied the file's scale to this length, just as ReadPoints did to the
    // nodes.
    head->shortenLength = shorten;
    std::copy(types.begin(), types.end(), head->NodeTypes().begin());
    for (uint16_t i = 0; i < count; ++i)
        head->SetPoint(i, points[i]);
    block = std::move(made);
    return UDIRC_OK;
}

// Loads an arrowhead at its first use and keeps it in its table entry. The returned handle still
// belongs to that entry, so the caller must not free it. Null means that the number is unknown or
// the arrowhead cannot be read.
HMEM CBUDIReader::LoadArrowhead(uint16_t number) {
    BUDIMemEntry* entry = m_tables.arrowheads.GetNumbered(number);
    if (!entry)
        return nullptr;
    if (entry->block)
        return entry->block.get();
    // The content lies elsewhere in the file, so the present position is noted first and restored
    // below. Outlines are read in the middle of other records, which go on from here.
    const int64_t position = m_input.GetPosition();
    // Numbers that failed once are remembered, so that many outlines with the same damaged
    // arrowhead do not seek and parse it again each time.
    if (position < 0 || m_unreadableArrowheads.contains(number))
        return nullptr;
    if (entry->storedValue == budi::kNoOffset || !m_input.SeekTo(entry->storedValue)) {
        m_unreadableArrowheads.insert(number);
        return nullptr;
    }
    vek::OwnedBlock block;
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = ReadArrowheadContent(block);
    } else {
        // Host value and name are collected during the tag loop and written into the block
        // afterwards, when it is locked. If the name tag is absent, the block gets 0 and an empty
        // name.
        uint32_t hostValue = 0;
        std::u16string name;
        result = ReadTags([&](uint8_t id) {
            if (id == kTagArrowShape)
                return FromResult(ReadArrowheadContent(block));
            if (id != kTagArrowName)
                return TagResult::kUnknown;
            // The name belongs to a shape that must come first.
            if (!block || m_input.ReadU32(hostValue) != UDIRC_OK || m_input.ReadCountedWideString(name) != UDIRC_OK)
                return TagResult::kFailed;
            return TagResult::kRead;
        });
        if (result == UDIRC_OK && block) {
            const vek::LockedBlock locked(block.get());
            auto* head = locked.as<TOV_ARROWHEAD>();
            head->hostValue = hostValue;
            // A name that is too long is cut to leave one unit free at the end.
            const size_t kept = std::min(name.size(), head->name.size() - 1);
            std::copy_n(name.begin(), kept, head->name.begin());
        }
    }
    // The position is restored before the result is looked at, so the caller's record can go on
    // after a failed arrowhead too.
    m_input.SeekTo(position);
    if (result != UDIRC_OK || !block) {
        m_unreadableArrowheads.insert(number);
        return nullptr;
    }
    entry->block = std::move(block);
    return entry->block.get();
}

// Gathers an outline from the reference lists: the entry names a style, a pen, a dash pattern, a
// pair of arrowheads, a colour and a screen, each by its number in its own table.
UDI_RC CBUDIReader::BuildOutlineFromList(uint16_t number, TOV_OUTLINE& outline) {
    const BUDIOutlineEntry* entry = m_tables.outlines.GetNumbered(number);
    if (!entry)
        return UDIRC_IOERROR;
    // The writer stores an outline that draws nothing as the entry of zeros, which names no other entry.
    if (*entry == BUDIOutlineEntry{}) {
        // Only the type is set; the remaining members keep the values that they had on entry.
        outline.type = kOutlineNone;
        return UDIRC_OK;
    }
    // All six references are resolved before the outline is changed. One missing entry fails the
    // whole outline rather than giving a half-filled one.
    const BUDIOutlineStyleEntry* style = m_tables.outlines.styles.GetNumbered(entry->style);
    const BUDIPenEntry* pen = m_tables.outlines.pens.GetNumbered(entry->pen);
    const BUDIDotDashEntry* dashes = m_tables.outlines.dotDashes.GetNumbered(entry->dotDash);
    const BUDIArrowPairEntry* arrows = m_tables.outlines.arrowheadPairs.GetNumbered(entry->arrowheadPair);
    const CLR_COLORSPEC* color = m_tables.colors.GetNumbered(entry->color);
    const CLR_SCREENSPEC* screen = m_tables.screens.GetNumbered(entry->screen);
    if (!style || !pen || !dashes || !arrows || !color || !screen)
        return UDIRC_IOERROR;
    for (const auto& [number, slot] :
         {std::pair{arrows->start, &outline.startArrowhead}, std::pair{arrows->end, &outline.endArrowhead}}) {
        // Zero means that this end has no arrowhead, which is no error. Any other number has to
        // load, or the outline fails.
        if (number == 0)
            continue;
        *slot = LoadArrowhead(number);
        if (!*slot)
            return UDIRC_IOERROR;
    }
    outline.type = style->type;
    // One value packs both codes: the low four bits are the cap, the bits above them the join. For
    // example, 0x21 gives cap 1 and join 2.
    outline.cap = static_cast<LineCap>(style->values & 0x0F);
    outline.join = static_cast<LineJoin>(style->values >> 4);
    outline.width = static_cast<int32_t>(pen->width);
    outline.stretch = static_cast<int16_t>(pen->stretch);
    outline.nibAngle = static_cast<int32_t>(pen->angle);
    outline.penMatrix = pen->matrix;
    outline.color = *color;
    outline.screen = *screen;
    // The count is limited to the capacity, but the copy below takes the entry's whole length
    // array. The outline's array must therefore stay at least as long as the entry's.
    outline.dashes.count = static_cast<uint16_t>(std::min<uint32_t>(dashes->count, TOV_DOTDASHSPEC::kMaxLengths));
    std::copy(dashes->lengths.begin(), dashes->lengths.end(), outline.dashes.lengths.begin());
    return UDIRC_OK;
}

// Works only inside a handler of ReadTags, because it relies on the start and size of the tag
// being read.
UDI_RC CBUDIReader::ReadArrowAttrib(TOV_ARROWATTRIB& placement) {
    // Worked out before the archive reads: a tag that starts at 1000 with size 60 ends at 1060.
    // The archive draws on the same stream and moves its position, so reading resumes from this
    // computed end.
    const int64_t tagEnd = GetTagStart() + GetTagSize();
    TamUtils::Serialization::StreamIO io(m_input.GetStream());
    TamClr::InputArchive archive(io);
    const bool loaded = archive.BeginNullTag() && placement.LoadFrom(archive);
    // The archive fills the rest of the tag, whatever it managed to read.
    if (!loaded || GetTagSize() < budi::kShortTagHeader || !m_input.SeekTo(tagEnd))
        return UDIRC_IOERROR;
    return UDIRC_OK;
}

// The short form is just the number of a list entry. The tagged form adds what the lists do not
// hold, such as the dash unit, the miter limit and the placement of the arrowheads. The caller's
// pointer changes only on success.
UDI_RC CBUDIReader::ReadOutline(std::unique_ptr<TOV_OUTLINE>& outline) {
    auto read = std::make_unique<TOV_OUTLINE>();
    uint16_t number = 0;
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = m_input.ReadU16(number);
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagOutlineNumber: return FromResult(m_input.ReadU16(number));
                case kTagDashUnit: return FromResult(m_input.ReadU32(read->dashUnit));
                case kTagMiter: {
                    int32_t miter = 0;
                    if (m_input.ReadI32(miter) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The limit goes through its setter, unlike the dash unit, which is read
                    // straight into its member.
                    read->SetMiterLimit(miter);
                    return TagResult::kRead;
                }
                case kTagStartArrow: return FromResult(ReadArrowAttrib(read->startArrowPlacement));
                case kTagEndArrow: return FromResult(ReadArrowAttrib(read->endArrowPlacement));
                case kTagStrokePosition: {
                    uint16_t position = 0;
                    if (m_input.ReadU16(position) != UDIRC_OK)
                        return TagResult::kFailed;
                    read->strokePosition = static_cast<StrokePosition>(position);
                    return TagResult::kRead;
                }
                case kTagWideLine: return FromResult(ReadWideLine(*read));
                default: return TagResult::kUnknown;
            }
        });
    }
    // The entry is looked up after the tag list has ended. Loading an arrowhead leaves the current
    // position for a while and may read a tag list of its own, so it is kept out of the handlers.
    if (result != UDIRC_OK || BuildOutlineFromList(number, *read) != UDIRC_OK)
        return UDIRC_IOERROR;
    outline = std::move(read);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadWideLine(TOV_OUTLINE& outline) {
    constexpr uint16_t kKindBits = 0x7;
    // The low three bits hold the kind of line and are replaced; the higher bits stay. A type of
    // 0x12 keeps 0x10, and the new kind is added to that.
    outline.type = static_cast<uint16_t>((outline.type & ~kKindBits) | kOutlineWideline);
    uint32_t kind = 0;
    if (m_input.ReadU32(kind) != UDIRC_OK || kind != TOV_VARO_WIDELINE::kType)
        return UDIRC_IOERROR;
    // The outline takes ownership at once, so an early return leaks nothing. The plain pointer
    // stays usable as long as the outline keeps this object.
    auto* line = new TOV_VARO_WIDELINE;
    outline.wideline.reset(line);
    uint32_t count = 0;
    // An entry takes five values and two flag bytes at least.
    constexpr uint32_t kSmallestEntry = 22;
    // The count is checked against 22 bytes for each entry, which is five 32-bit values and two
    // flag bytes, before room for the entries is made.
    if (m_input.ReadU32(line->threadWidth) != UDIRC_OK || m_input.ReadU32(line->gridPositions) != UDIRC_OK ||
        m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, kSmallestEntry))
        return UDIRC_IOERROR;
    line->SetNumberOfWidelineEntry(count);
    // Reads a list whose length was stored earlier. The length is checked before the vector grows,
    // and an oversized one returns false with the vector unchanged.
    const auto readValues = [&](std::vector<int32_t>& values, uint64_t count) {
        if (!CanRead(count, 4))
            return false;
        values.assign(count, 0);
        return m_input.ReadLongs(values.data(), static_cast<uint32_t>(count)) == UDIRC_OK;
    };
    for (TOV_VARO_WIDELINE_ENTRY& entry : line->entries) {
        uint32_t values[5];
        // The first byte tells whether a cyclical part follows, the second whether a style part
        // follows. Any value but zero counts as yes.
        uint8_t parts[2];
        if (m_input.ReadLongs(values, 5) != UDIRC_OK || !m_input.Read(parts, sizeof(parts)))
            return UDIRC_IOERROR;
        entry.position = static_cast<int32_t>(values[0]);
        entry.span = static_cast<int32_t>(values[1]);
        entry.widthDivisor = values[2];
        entry.capCode = values[3];
        entry.joinCode = values[4];
        if (parts[0] != 0) {
            // Switching the part on has to come first, since the next line dereferences it.
            entry.SetCyclical(true);
            TOV_VARO_CYCLICAL_LINE& cyclical = *entry.cyclical;
            uint32_t styles = 0;
            // Each byte announces one of two lists that depend on the same number of styles: the
            // profile with one value per style, the figures with two. With 3 styles that is 3 and
            // 6 values.
            uint8_t lists[2];
            if (m_input.ReadU32(styles) != UDIRC_OK || m_input.ReadU32(cyclical.periodFactor) != UDIRC_OK ||
                m_input.ReadU32(cyclical.hostValue) != UDIRC_OK || !m_input.Read(lists, sizeof(lists)))
                return UDIRC_IOERROR;
            if (lists[0] != 0 && !readValues(cyclical.profile, styles))
                return UDIRC_IOERROR;
            // The product is formed in 64 bits. In 32 bits, 0x80000000 styles would wrap to a
            // length of zero and pass as an empty list.
            if (lists[1] != 0 && !readValues(cyclical.figures, uint64_t{styles} * 2))
                return UDIRC_IOERROR;
        }
        if (parts[1] != 0) {
            entry.SetStyle(true);
            TOV_VARO_WIDELINE_STYLE& style = *entry.style;
            uint32_t lengths = 0;
            uint8_t flags[2];
            // The flag bytes stand behind the lengths, so they can be found only once the whole
            // list has been read.
            if (m_input.ReadU32(lengths) != UDIRC_OK || !readValues(style.lengths, lengths) ||
                !m_input.Read(flags, sizeof(flags)))
                return UDIRC_IOERROR;
            style.hollow = flags[0];
            style.bar = flags[1];
        }
    }
    return UDIRC_OK;
}

// Reads the rest of a hatch after ReadFill has taken its matrix: background, screen, flags,
// scales, names and lines. It is called only for tagged records, so the outline of each line is a
// nested tag list.
UDI_RC CBUDIReader::ReadHatchFill(TOV_HATCHFILL& hatch) {
    uint8_t hasColor = 0;
    if (m_input.ReadU8(hasColor) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Only the value 1 brings a colour reference with it. With any other value no reference is
    // read, and the background is marked as invalid.
    if (hasColor == 1) {
        if (ReadColorRef(hatch.background) != UDIRC_OK)
            return UDIRC_IOERROR;
    } else {
        hatch.background = CLR_COLORSPEC::MakeINVALID();
    }
    double scales[2];
    uint32_t count = 0;
    if (ReadScreenRef(hatch.screen) != UDIRC_OK || m_input.ReadU32(hatch.flags) != UDIRC_OK ||
        m_input.ReadDoubles(scales, 2) != UDIRC_OK)
        return UDIRC_IOERROR;
    hatch.lengthScale = scales[0];
    hatch.penWidthScale = scales[1];
    // The names have a fixed length in the file and no count before them; every unit of the array
    // is read, whatever the text's length.
    for (TOV_HATCHFILL::Name& name : hatch.names) {
        if (m_input.ReadShorts(name.data(), static_cast<uint32_t>(name.size())) != UDIRC_OK)
            return UDIRC_IOERROR;
    }
    // A line takes four values, an angle and at least an outline's end tag.
    constexpr uint32_t kSmallestLine = 21;
    // The smallest line takes 16 bytes of values, 4 of angle and 1 for the end tag, which makes
    // 21. The check stands before the line array is sized by a count from the file.
    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, kSmallestLine))
        return UDIRC_IOERROR;
    // A hatch without lines paints only its background.
    hatch.SetHatchArraySize(count);
    for (TOV_HATCHLINE& line : hatch.lines) {
        uint32_t values[4];
        std::unique_ptr<TOV_OUTLINE> outline;
        if (m_input.ReadLongs(values, 4) != UDIRC_OK || ReadAngles(&line.angle, 1) != UDIRC_OK ||
            ReadOutline(outline) != UDIRC_OK)
            return UDIRC_IOERROR;
        line.origin = {static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1])};
        line.stagger = static_cast<int32_t>(values[2]);
        line.spacing = static_cast<int32_t>(values[3]);
        // The outline is copied into the line. ReadOutline has set the pointer whenever it reports
        // success, so it is not null here.
        line.outline = *outline;
    }
    return UDIRC_OK;
}

// The flag byte comes first, and the announced parts follow in a fixed order: fill, outline, lens,
// container. Parts have no length that would allow skipping, so one that fails ends the whole
// bundle. The result reaches the caller only when it is complete.
UDI_RC CBUDIReader::ReadAttributeBundle(std::unique_ptr<BUDIAttributes>& attributes) {
    auto read = std::make_unique<BUDIAttributes>();
    uint8_t flags = 0;
    if (m_input.ReadU8(flags) != UDIRC_OK)
        return UDIRC_IOERROR;
    if ((flags & kHasFill) != 0 && ReadFill(*read) != UDIRC_OK)
        return UDIRC_IOERROR;
    if ((flags & kHasOutline) != 0 && ReadOutline(read->outline) != UDIRC_OK)
        return UDIRC_IOERROR;
    if ((flags & kHasLens) != 0 && ReadLens(read->lens) != UDIRC_OK)
        return UDIRC_IOERROR;
    if ((flags & kHasContainer) != 0 && ReadContainer(read->container) != UDIRC_OK)
        return UDIRC_IOERROR;
    // After a successful read both outline and fill exist, even if the file named neither. The
    // outline made here draws nothing but has a usual width and stretch; lens and container may
    // remain null.
    if (!read->outline) {
        read->outline = std::make_unique<TOV_OUTLINE>();
        read->outline->type = kOutlineNone;
        read->outline->width = kDefaultOutlineWidth;
        read->outline->stretch = kDefaultOutlineStretch;
    }
    if (!read->fill)
        read->fill = std::make_unique<TOV_FILL>();
    // The bundle holds plain pointers to objects that the attributes own. Whoever replaces or
    // removes a part later must update the bundle as well, or it points to freed memory.
    read->bundle.SetSimpleFill(read->fill.get());
    read->bundle.SetSimpleOutline(read->outline.get());
    if (read->lens)
        read->bundle.SetSimpleLens(read->lens.get());
    read->bundle.container = read->container.get();
    read->bundle.fillMatrix = read->fillMatrix.get();
    // The matrix from the third fill tag goes into this member of the bundle; it is null when the
    // record had no such tag.
    read->bundle.lensMatrix = read->secondFillMatrix.get();
    attributes = std::move(read);
    return UDIRC_OK;
}

// Clears the relative-size flag of bitmap and vector tiles; other fills, textures among them, are
// left alone. A null fill is allowed.
void CBUDIReader::ClearTileBit4(TOV_FILL* fill) {
    if (!fill)
        return;
    if (fill->IsMonoBitmap())
        fill->GetMonoBitmap().tiling.flags &= static_cast<uint16_t>(~TOV_TILING::kRelativeSize);
    else if (fill->GetType() == TovFillType::Vector)
        fill->GetVector().tiling.flags &= static_cast<uint16_t>(~TOV_TILING::kRelativeSize);
}

// Runs in the short forms of curve, rectangle and ellipse, once the box has been read. The
// relative-size flag stays set after the conversion, so a second call would take the percentages
// for document units and convert them again.
void CBUDIReader::ScaleTileToBox(BUDIAttributes& attributes, const tagRECT& box) {
    TOV_FILL* fill = attributes.fill.get();
    if (!fill)
        return;
    const bool texture = fill->GetType() == TovFillType::Texture;
    // Leaves before GetTOVTiling is dereferenced for fills of other types.
    if (!fill->IsMonoBitmap() && fill->GetType() != TovFillType::Vector && !texture)
        return;
    TOV_TILING& tiling = *fill->GetTOVTiling();
    if (!tiling.HasRelativeSize())
        return;
    // The sides are widened to double before the subtraction, which could otherwise overflow for
    // boxes with far corners. A box stored with swapped sides gives a negative extent, which
    // percent evens out.
    const double width = static_cast<double>(box.right) - box.left;
    const double height = static_cast<double>(box.top) - box.bottom;
    if (width == 0 || height == 0) {
        // Nothing to take a share of: the tile keeps its size in document units. A texture keeps its flag.
        ClearTileBit4(fill);
        return;
    }
    // A texture without a tile size covers the whole box, which is 100 percent each way.
    if (texture && tiling.width == 0 && tiling.height == 0) {
        tiling.width = 100;
        tiling.height = 100;
        return;
    }
    // The file holds the tile's size in document units; the fill wants it in percent of the box.
    const auto percent = [](int32_t size, double extent) {
        // A tile of 500 in a box 2000 wide gives 25; one of 100 in 300 gives 33, as the fraction
        // is cut off. A share too large for 32 bits is held at the limit, because converting it
        // directly would be undefined.
        const double share = std::trunc(std::abs(size / extent * 100));
        return share >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : static_cast<int32_t>(share);
    };
    tiling.width = percent(tiling.width, width);
    tiling.height = percent(tiling.height, height);
}

UDI_RC CBUDIReader::ReadPoints(std::vector<tagPOINT>& points, uint32_t count) {
    // A point takes two 32-bit coordinates in the tagged form and two 16-bit ones in the short
    // form, hence 8 or 4 bytes.
    if (!CanRead(count, IsTagged() ? 8 : 4))
        return UDIRC_IOERROR;
    // Coordinates come in pairs, x before y, so point 2 is made from values 4 and 5. The caller's
    // vector is resized only after the read has succeeded.
    std::vector<int32_t> values(size_t{count} * 2);
    if (ReadCoords(values.data(), static_cast<uint32_t>(values.size())) != UDIRC_OK)
        return UDIRC_IOERROR;
    points.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = {values[2 * i], values[2 * i + 1]};
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadPolyCurveData(std::vector<tagPOINT>& points, std::vector<NODETYPE>& nodeTypes) {
    // The writer counts points in 16 bits without a sign, so that curves of up to 65535 points keep them all.
    uint16_t count = 0;
    // A curve without points is an error here, unlike an arrowhead without nodes.
    if (m_input.ReadU16(count) != UDIRC_OK || count == 0 || ReadPoints(points, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The node types follow as one block behind all the points, one byte for each point.
    nodeTypes.resize(count);
    return m_input.Read(nodeTypes.data(), count) ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadPolyCurve(BUDIShapeRecord& record) {
    // Starting from an empty record keeps parts of an earlier shape from surviving where the file
    // omits a tag.
    record = BUDIShapeRecord{};
    bool keepFill = false;
    // The short form has a fixed order of bundle, curve and box. The tile can be scaled only at
    // the end, since it needs both the bundle and the box.
    if (!IsTagged()) {
        if (ReadAttributeBundle(record.attributes) != UDIRC_OK ||
            ReadPolyCurveData(record.points, record.nodeTypes) != UDIRC_OK || ReadRect(record.box) != UDIRC_OK)
            return UDIRC_IOERROR;
        ScaleTileToBox(*record.attributes, record.box);
    } else {
        const UDI_RC result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagBundle: return FromResult(ReadAttributeBundle(record.attributes));
                case kTagShape: return FromResult(ReadPolyCurveData(record.points, record.nodeTypes));
                case kTagBox: return FromResult(ReadRect(record.box));
                // The tag's presence is the whole message and no content is read. It keeps the
                // fill of an open curve. It matters for a record with spline points alone too:
                // that has no node types, so none of them closes a subpath and the fill would be
                // dropped.
                case kTagKeepFill: keepFill = true; return TagResult::kRead;
                case kTagSpline: {
                    uint16_t count = 0;
                    if (m_input.ReadU16(count) != UDIRC_OK || count == 0 ||
                        ReadPoints(record.splinePoints, count) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The flags are one byte each in the file. They are read into a byte buffer
                    // and then converted one by one to the element type of the record.
                    std::vector<uint8_t> flags(count);
                    if (!m_input.Read(flags.data(), count))
                        return TagResult::kFailed;
                    record.splineFlags.assign(flags.begin(), flags.end());
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
        // A record without its bundle or points has nothing to draw with.
        if (result != UDIRC_OK || !record.attributes || (record.points.empty() && record.splinePoints.empty()))
            return UDIRC_IOERROR;
    }
    // A curve that closes no subpath has nothing to fill.
    if (!keepFill && record.attributes->fill &&
        std::none_of(record.nodeTypes.begin(), record.nodeTypes.end(), ClosesSubpath))
        record.attributes->DropFill();
    return UDIRC_OK;
}

// Shared tagged reader for rectangles and ellipses. The lengths point to the centre and size
// members inside the record; decode takes the values that differ between the shapes and returns
// the offset at which the box starts.
UDI_RC CBUDIReader::ReadWideShape(BUDIShapeRecord& record, size_t blockSize, const std::array<int32_t*, 4>& lengths,
                                  const std::function<size_t(const uint8_t*)>& decode) {
    bool hasShape = false;
    const UDI_RC result = ReadTags([&](uint8_t id) {
        if (id == kTagBundle)
            return FromResult(ReadAttributeBundle(record.attributes));
        if (id != kTagShape)
            return TagResult::kUnknown;
        // The block size must not exceed this buffer. The two callers use 40 and 45 bytes.
        std::array<uint8_t, 64> block;
        if (!m_input.Read(block.data(), blockSize))
            return TagResult::kFailed;
        // The block starts with the centre and the size, and ends with the box; the values between are the shape's.
        for (size_t i = 0; i < lengths.size(); ++i)
            *lengths[i] = StoredI32(block.data() + 4 * i);
        // The box takes 16 bytes from the returned offset: 24 + 16 = 40 for a rectangle and 29 +
        // 16 = 45 for an ellipse, which is just the block size in both cases.
        const size_t boxAt = decode(block.data());
        record.box = {StoredI32(block.data() + boxAt), StoredI32(block.data() + boxAt + 4),
                      StoredI32(block.data() + boxAt + 8), StoredI32(block.data() + boxAt + 12)};
        // Tells a record whose shape tag was missing from a shape whose values are all zero.
        hasShape = true;
        return TagResult::kRead;
    });
    if (result != UDIRC_OK || !record.attributes || !hasShape)
        return UDIRC_IOERROR;
    // Only the centre and the size follow the file's scale; angles, corner and box are stored as they are.
    if (m_scale != 1.0) {
        // The scale is applied after the tag loop, so each length is scaled once, even if the
        // shape tag occurs twice.
        for (int32_t* length : lengths)
            *length = Scaled(*length);
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadRectangle(BUDIShapeRecord& record) {
    record = BUDIShapeRecord{};
    // The reference is taken to a member of the caller's record, so the lambda below and the
    // length pointers write directly into it.
    UDI_RECTANGLEDATA& data = record.rectangle;
    if (!IsTagged()) {
        int32_t values[4];
        int32_t corner = 0;
        // The order of the calls is the order in the file. The corner is read as a plain 32-bit
        // value, so the scale that ReadCoords gives the other lengths is applied to it separately
        // below.
        if (ReadAttributeBundle(record.attributes) != UDIRC_OK || ReadCoords(values, 4) != UDIRC_OK ||
            m_input.ReadI32(corner) != UDIRC_OK || ReadAngles(&data.rotation, 1) != UDIRC_OK ||
            ReadRect(record.box) != UDIRC_OK)
            return UDIRC_IOERROR;
        data.centerX = values[0];
        data.centerY = values[1];
        data.width = values[2];
        data.height = values[3];
        // The writer stores the corner radius in file units, like the other lengths.
        data.cornerRadius = Scaled(corner);
        ScaleTileToBox(*record.attributes, record.box);
        return UDIRC_OK;
    }
    // Four lengths (16 bytes), corner (4), rotation (4) and box (16).
    constexpr size_t kBlock = 40;
    return ReadWideShape(record, kBlock, {&data.centerX, &data.centerY, &data.width, &data.height},
                         [&](const uint8_t* block) {
                             data.cornerRadius = StoredI32(block + 16);
                             data.rotation = StoredI32(block + 20);
                             return 24;
                         });
}

UDI_RC CBUDIReader::ReadEllipse(BUDIShapeRecord& record) {
    record = BUDIShapeRecord{};
    UDI_ELLIPSEDATA& data = record.ellipse;
    if (!IsTagged()) {
        int32_t values[4];
        // Start angle, end angle and rotation, in this order.
        int32_t angles[3];
        uint8_t kind = 0;
        if (ReadAttributeBundle(record.attributes) != UDIRC_OK || ReadCoords(values, 4) != UDIRC_OK ||
            ReadAngles(angles, 3) != UDIRC_OK || m_input.ReadU8(kind) != UDIRC_OK || ReadRect(record.box) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The member order differs from the file order: the kind byte goes before the rotation,
        // although it is read after all three angles.
        data = {values[0], values[1], values[2], values[3], angles[0], angles[1], kind, angles[2]};
        ScaleTileToBox(*record.attributes, record.box);
        return UDIRC_OK;
    }
    // Four lengths (16 bytes), three angles (12), the pie byte (1) and the box (16).
    constexpr size_t kBlock = 45;
    return ReadWideShape(record, kBlock, {&data.centerX, &data.centerY, &data.width, &data.height},
                         [&](const uint8_t* block) {
                             data.startAngle = StoredI32(block + 16);
                             data.endAngle = StoredI32(block + 20);
                             data.rotation = StoredI32(block + 24);
                             // This single byte puts the box at the odd offset 29. Its values are
                             // therefore picked out by StoredI32 from a byte address rather than
                             // read through an integer pointer.
                             data.pie = block[28];
                             return 29;
                         });
}
