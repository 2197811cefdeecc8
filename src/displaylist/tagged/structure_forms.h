// The archive forms of the payloads that give a document its structure (groups and objects with their properties,
// layers, documents, symbols, embedded objects, user data and filter data), of tints, and of technical drawings
// and tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "displaylist/tagged/field_forms.h"
#include "displaylist/tagged/model_forms.h"
#include "displaylist/tagged/paragraph_forms.h"
#include "vekgfx/core/label_templates.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/technical.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/tint.h"

namespace udi::tagged {

/// A block of bytes whose size the record holds. Without data the size is written as 0, since the bytes that the
/// size announces would not follow; a size that the file does not cover fails the load.
template <class Io>
void SizedBytesForm(Io& io, uint32_t& size, void*& data) {
    // The payload gets a pointer into a vector handed to the archive, so it doesn't own the bytes.
    // Clearing data first means that each way out before a full read leaves it null.
    if constexpr (Io::kLoading) {
        data = nullptr;
        io.Value(size);
        // The status is tested before the size is used, since a failed read says nothing reliable
        // about how many bytes follow. A size of 0 is a valid empty block and adds no vector.
        if (!io.Archive().IsOK() || size == 0)
            return;
        auto* read = io.Archive().AddValue(std::vector<uint8_t>());
        if (io.Archive().ReadArray(*read, size))
            data = read->data();
        else
            size = 0;
    } else {
        // Saving works on a copy, so the caller's size stays as it was. A size of 12 with null
        // data is stored as 0 with no bytes after it, and reads back as null and 0.
        const uint32_t stored = data ? size : 0;
        io.Value(stored);
        if (stored > 0)
            io.Bytes(data, stored);
    }
}

// Object properties and both ends of a connector go through this one form, so a change to its
// fields or their order alters both records.
template <class Io>
void NamedEntryForm(Io& io, OBJECT_PROP::NamedEntry& entry) {
    ElementTag(io, [&] { io.String(entry.name), io.Value(entry.point), io.Value(entry.hostValue); });
}

// One body serves both directions: the order of the calls is the order of the fields in the
// record. Moving, adding or dropping a call changes what is read as well as what is written.
template <class Io>
void PayloadForm(Io& io, OBJECT_PROP& properties) {
    io.Tag(0, [&] {
        io.Optional(properties.bbox);
        io.OptionalUrl(properties.url);
        OptionalRecord<PDF_OUTLINE>(io, properties.documentOutline, [&](PDF_OUTLINE& outline) {
            io.Tag(0, [&] { io.WideString(outline.title), io.Value(outline.hostValue); });
        });
        // No count is stored for these values, so the length of the member is itself part of the
        // layout.
        for (uint32_t& value : properties.hostValues)
            io.Value(value);
        io.Value(properties.hostMatrix);
        io.Value(properties.hostId);
        io.WideString(properties.name);
        io.Value(properties.hostWords[0]), io.Value(properties.hostWords[1]);
        io.WideString(properties.hostTexts[0]), io.WideString(properties.hostTexts[1]);
        FrameListForm(io, properties.loopingFrames);
        io.Value(properties.hostFlags);
        // When saving, this is the true number of entries; when loading, the call below overwrites
        // it with the stored number.
        auto count = static_cast<uint32_t>(properties.namedEntries.size());
        io.Value(count);
        if constexpr (Io::kLoading) {
            // The list grows as the entries arrive.
            properties.namedEntries.clear();
            // The loop also ends once the archive has failed, so a huge count in a short record
            // doesn't run to its end. The reference from emplace_back is used only within its own
            // round, before the list can grow again.
            for (uint32_t entry = 0; entry < count && io.Archive().IsOK(); ++entry)
                NamedEntryForm(io, properties.namedEntries.emplace_back());
        } else {
            for (OBJECT_PROP::NamedEntry& entry : properties.namedEntries)
                NamedEntryForm(io, entry);
        }
    });
}

/// The colour library's own form, without a tag.
template <class Io>
void PayloadForm(Io& io, TINT& tint) {
    // The tint reads and writes itself on the archive directly. Loading passes its result to the
    // archive's check, whereas saving has no result to pass on here.
    if constexpr (Io::kLoading)
        io.Archive().Check(tint.LoadFrom(io.Archive()));
    else
        tint.SaveIn(io.Archive());
}

// Both ends are always in the record, start before end, with no presence mark to tell that one is
// absent.
template <class Io>
void PayloadForm(Io& io, UDI_CONNECTOR& connector) {
    io.Tag(0, [&] {
        io.String(connector.name);
        NamedEntryForm(io, connector.start);
        NamedEntryForm(io, connector.end);
    });
}

template <class Io>
void PayloadForm(Io& io, UDI_PAGE_HEADERFOOTER& header) {
    io.Tag(0, [&] {
        io.String(header.name);
        OptionalFrameInfo(io, header.frameInfo);
        io.Value(header.distance);
        // The enumeration travels as a 32-bit number through a local, which keeps the stored width
        // independent of the enumeration's own type. The cast back matters when loading; when
        // saving it assigns the value that was already there.
        auto pages = static_cast<uint32_t>(header.pages);
        io.Value(pages);
        header.pages = static_cast<UDI_PAGE_HEADERFOOTER::Pages>(pages);
    });
}

/// The file keeps the fifth value before the first.
template <class Io>
void PayloadForm(Io& io, UDIBeginLayerStruct& layer) {
    // The order here is that of the file, not of the array: element 1 comes straight after the
    // name, elements 0 and 2 only after the three switches.
    io.Tag(0, [&] {
        io.WideString(layer.name);
        io.Value(layer.hostValues[1]);
        io.Value(layer.visible), io.Value(layer.printable), io.Value(layer.locked);
        io.Value(layer.hostValues[0]), io.Value(layer.hostValues[2]);
        io.OptionalColor(layer.color);
    });
}

/// The sheet's layout as sixteen 16-bit values, the last three in a tag of their own, then its name, which comes back
/// cut to 18 characters.
template <class Io>
void LabelFormForm(Io& io, FORM& form) {
    // The layout is copied to an array of 16-bit values, so that each one passes through the
    // archive by itself; the assertion stops the build if the two sizes ever differ.
    std::array<uint16_t, 16> values{};
    static_assert(sizeof(values) == sizeof(form.layout));
    std::memcpy(values.data(), form.layout, sizeof(values));
    io.Tag(0, [&] {
        for (size_t value = 0; value < 13; ++value)
            io.Value(values[value]);
        // Values 13 to 15 lie in a tag nested inside the outer one, and the name follows after
        // that tag has closed. Both loops together cover the sixteen values once.
        io.Tag(0, [&] {
            for (size_t value = 13; value < 16; ++value)
                io.Value(values[value]);
        });
        if constexpr (Io::kLoading) {
            std::u16string name;
            io.String(name);
            // Clearing the whole field first pads a short name with zeros and leaves nothing of an
            // earlier one. A name of 20 characters keeps its first 18, one of 5 is copied whole.
            std::ranges::fill(form.name, u'\0');
            name.copy(form.name, std::min<size_t>(name.size(), 18));
        } else {
            // The search is bounded by the array: a name that fills it without a terminator gives
            // the end, and so the full length.
            const auto length = static_cast<size_t>(std::ranges::find(form.name, u'\0') - std::begin(form.name));
            io.String(std::u16string(form.name, length));
        }
    });
    // Only loading copies the values back, once the tags are done; saving leaves the form
    // untouched.
    if constexpr (Io::kLoading)
        std::memcpy(form.layout, values.data(), sizeof(values));
}

/// Only a layout of labels carries its sheet.
template <class Io>
void PayloadForm(Io& io, UDIDocLayoutInfo& layout) {
    io.Tag(0, [&] {
        io.Value(layout.pageSize);
        // The kind must pass before the test below, because on loading it has just come from the
        // file and decides whether a sheet follows. For other kinds loading sets the pointer to
        // null, while saving leaves out a sheet that is set and doesn't touch it.
        io.Value(layout.layoutKind);
        if (layout.layoutKind == UDIDocLayoutInfo::kLabelLayout)
            OptionalRecord<FORM>(io, layout.labelForm, [&](FORM& form) { LabelFormForm(io, form); });
        else if constexpr (Io::kLoading)
            layout.labelForm = nullptr;
    });
}

template <class Io>
void PayloadForm(Io& io, UDIBEGINSYMBOL& symbol) {
    io.Tag(0, [&] {
        io.Value(symbol.libraryId), io.Value(symbol.symbolId);
        io.Optional(symbol.bbox);
        io.WideString(symbol.name);
        io.Value(symbol.hostValue);
    });
}

/// Two sibling tags: the trailing value, added later, comes first.
template <class Io>
void PayloadForm(Io& io, UDIBEGINREFSYMBOL& symbol) {
    // This tag is closed before the main one opens, so the two lie side by side and the value
    // isn't part of the main tag's content.
    io.Tag(1, [&] { io.Value(symbol.hostValue); });
    io.Tag(0, [&] {
        io.Value(symbol.libraryId), io.Value(symbol.symbolId);
        io.WideString(symbol.name);
        io.Optional(symbol.matrix);
        io.Optional(symbol.clipMode);
        io.OptionalRegion(symbol.clipRegion);
        // The loop takes references to the pointers, so that a lens that is loaded lands in the
        // payload's own list. The number of lenses isn't stored.
        for (TOV_LENS*& lens : symbol.lenses)
            io.OptionalLens(lens);
        OptionalRecord<OBJECT_PROP>(io, symbol.properties,
                                    [&](OBJECT_PROP& properties) { PayloadForm(io, properties); });
    });
}

template <class Io>
void PayloadForm(Io& io, UDIOLEObjectStruct& object) {
    io.Tag(0, [&] {
        io.Value(object.bounds);
        SizedBytesForm(io, object.size, object.data);
        io.Value(object.hostValue);
    });
}

template <class Io>
void PropertyForm(Io& io, UDIODMPROPERTY& property) {
    // Each property therefore takes up two tags in a row, the flag's and then the element's, and
    // the list repeats that pair for every property.
    io.Tag(1, [&] { io.Value(property.hostFlag); });
    ElementTag(io, [&] {
        io.WideString(property.name), io.WideString(property.value);
        io.Value(property.valueType);
        for (const char16_t*& text : property.hostTexts)
            io.WideString(text);
    });
}

/// Without properties the count is written as 0; the list read back grows as the properties arrive.
template <class Io>
void PayloadForm(Io& io, UDIODMDATA& data) {
    io.Tag(0, [&] {
        if constexpr (Io::kLoading) {
            data.properties = nullptr;
            uint32_t count = 0;
            io.Value(count);
            // The payload's count stays 0 until all properties have been read, so that an early
            // return or a failure leaves a null list with a matching count.
            data.count = 0;
            // The presence mark is read before the count is tested, so it is consumed even when
            // the count is 0. Swapping the two conditions would leave it unread in that case.
            if (!io.ReadPresence() || count == 0)
                return;
            auto* read = io.Archive().AddValue(std::vector<UDIODMPROPERTY>());
            for (uint32_t property = 0; property < count && io.Archive().IsOK(); ++property)
                PropertyForm(io, read->emplace_back());
            // The pointer is taken only after the last property has arrived, since a growing
            // vector moves its elements and an earlier pointer would dangle.
            if (io.Archive().IsOK()) {
                data.properties = read->data();
                data.count = count;
            }
        } else {
            // A null list with a count of 3 is written as 0 and marked absent, and the loop below
            // then never touches the pointer.
            const uint32_t count = data.properties ? data.count : 0;
            io.Value(count);
            io.WritePresence(data.properties);
            for (uint32_t property = 0; property < count; ++property)
                PropertyForm(io, data.properties[property]);
        }
    });
}

template <class Io>
void PayloadForm(Io& io, UDIFILTERDATA& filter) {
    io.Tag(0, [&] {
        io.Value(filter.filterId), io.Value(filter.dataKind);
        SizedBytesForm(io, filter.size, filter.data);
    });
}

/// Only the low halves of the values are kept, and the player reads them without passing them on.
template <class Io>
void PayloadForm(Io& io, UDICONTROLOBJDATA& control) {
    io.Tag(0, [&] {
        auto count = static_cast<uint32_t>(control.linkIds.size());
        io.Value(count);
        if constexpr (Io::kLoading) {
            // The list stays empty after loading. Each stored value is read into a local only to
            // move past it.
            control.linkIds.clear();
            for (uint32_t value = 0; value < count && io.Archive().IsOK(); ++value) {
                uint32_t low = 0;
                io.Value(low);
            }
        } else {
            // The cast drops the upper 32 bits: 0x100000002 is written as 2.
            for (const uint64_t value : control.linkIds)
                io.Value(static_cast<uint32_t>(value));
        }
    });
}

/// What a table and a cell share; the values that follow differ.
template <class Io>
void TableBoxForm(Io& io, udi::TableBox& box) {
    // These fields open no tag of their own, so they lie directly in the tag of the table or cell
    // that calls this form. A field added here shifts what follows in both records.
    io.Optional(box.matrix);
    io.OptionalFill(box.background);
    io.OptionalOutline(box.leftBorder), io.OptionalOutline(box.topBorder);
    io.OptionalOutline(box.rightBorder), io.OptionalOutline(box.bottomBorder);
    io.Value(box.bounds), io.Value(box.frame);
}

template <class Io>
void PayloadForm(Io& io, UDI_TABLE& table) {
    io.Tag(0, [&] {
        TableBoxForm(io, table);
        io.Value(table.collapsedBorders), io.Value(table.columnCount), io.Value(table.rowCount);
        io.Value(table.cellSpacingX), io.Value(table.cellSpacingY), io.Value(table.hostValue);
    });
}

template <class Io>
void PayloadForm(Io& io, UDI_TABLECELL& cell) {
    io.Tag(0, [&] {
        TableBoxForm(io, cell);
        io.Value(cell.autoWidth), io.Value(cell.heightMode), io.Value(cell.rowSpan), io.Value(cell.columnSpan);
    });
}

template <class Io>
void PayloadForm(Io& io, UDI_TABLECELLTEXT& text) {
    io.Tag(0, [&] {
        io.Value(text.leftInset), io.Value(text.topInset), io.Value(text.rightInset), io.Value(text.bottomInset);
    });
}

template <class Io>
void PayloadForm(Io& io, UDIBlendPath& path) {
    io.Tag(0, [&] {
        for (int32_t& value : path.hostValues)
            io.Value(value);
    });
}

template <class Io>
void PayloadForm(Io& io, UDIEndDimensionStruct& dimension) {
    io.Tag(0, [&] {
        // Points, format values and texts are stored without counts, so both directions rely on
        // the members having the same lengths.
        for (tagPOINT& point : dimension.points)
            io.Value(point);
        io.OptionalOutline(dimension.outline);
        for (uint32_t& value : dimension.hostFormat)
            io.Value(value);
        for (const char16_t*& text : dimension.texts)
            io.WideString(text);
        io.Value(dimension.hostStyle);
        io.Value(dimension.textBox.left), io.Value(dimension.textBox.top);
        io.Value(dimension.textBox.right), io.Value(dimension.textBox.bottom);
        io.Value(dimension.hostValue);
    });
}

/// The kind decides how much of its block is kept; the third flag byte closes the record.
template <class Io>
void PayloadForm(Io& io, UDIDIMENSIONOBJECT& dimension) {
    io.Tag(0, [&] {
        // Flag 2 is left out here and passes as the very last value of the record, so the flags
        // can't be turned into one plain loop.
        for (const size_t flag : {0, 1, 3, 4, 5, 6, 7})
            io.Value(dimension.hostFlags[flag]);
        io.WideString(dimension.affixes[0]), io.WideString(dimension.affixes[1]);
        io.Value(dimension.hostValue);
        for (uint64_t& value : dimension.hostNumbers)
            io.Value(value);
        for (const char16_t*& text : dimension.hostTexts)
            io.WideString(text);
        io.Value(dimension.hostFormat);
        // The kind has to pass before the switch, which on loading depends on the value just read.
        io.Value(dimension.kind);
        switch (dimension.kind) {
            // Kind 0 is the one that keeps both numbers, the second before the first.
            case 0: io.Value(dimension.kindData[1]), io.Value(dimension.kindData[0]); break;
            case 1:
            case 5:
            case 6: io.Value(dimension.kindData[0]); break;
            case 3: {
                // Kind 3 packs two bytes into the first number, the low byte first. 0x0201 is
                // written as 1 and then 2, and loading joins them again as 1 | (2 << 8) = 0x0201.
                // Bits above the lowest 16 aren't stored.
                auto first = static_cast<uint8_t>(dimension.kindData[0]);
                auto second = static_cast<uint8_t>(dimension.kindData[0] >> 8);
                io.Value(first), io.Value(second);
                if constexpr (Io::kLoading)
                    dimension.kindData[0] = first | (uint64_t{second} << 8);
                break;
            }
            // Other kinds store nothing here, and loading leaves their kind data as it was.
            default: break;
        }
        for (TOV_OUTLINE*& outline : dimension.outlines)
            io.OptionalOutline(outline);
        OptionalRecord<TOV_TXT_Attributes>(io, dimension.textAttributes,
                                           [&](TOV_TXT_Attributes& attributes) { PayloadForm(io, attributes); });
        io.Value(dimension.hostPlacement);
        io.Value(dimension.hostOptions);
        io.Value(dimension.hostFlags[2]);
    });
}

template <class Io>
void PayloadForm(Io& io, UDIENDCALLOUT& callout) {
    io.Tag(0, [&] {
        for (uint32_t& value : callout.hostValues)
            io.Value(value);
        // The halo is an optional record with its own tag inside the callout's, and its colour
        // lies inline in that tag.
        OptionalRecord<UDICALLOUTHALO>(io, callout.halo, [&](UDICALLOUTHALO& halo) {
            io.Tag(0, [&] {
                io.Value(halo.width);
                io.InlineColor(halo.color);
                io.Value(halo.hostValues[0]), io.Value(halo.hostValues[1]);
            });
        });
    });
}

}  // namespace udi::tagged
