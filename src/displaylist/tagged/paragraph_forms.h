// The archive forms of flowing text: streams and their frames, paragraph attributes with their tab table and list
// levels, and the character formats that the runs of a paragraph name.
//
// The fixed tables of a record (64 tabs, eight columns, nine list levels) bound what a load keeps: entries beyond
// them are read and dropped, so a file can neither overrun a table nor leave a count that promises more entries than
// the table holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "displaylist/tagged/text_forms.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"

namespace udi::tagged {

/// A 32-bit enumeration or language as its number.
template <class Io, class Enum>
void EnumValue(Io& io, Enum& value) {
    auto number = static_cast<uint32_t>(value);
    io.Value(number);
    value = static_cast<Enum>(number);
}

template <class Io>
void LanguageValue(Io& io, CGlbLang& language) {
    uint32_t packed = language.Packed();
    io.Value(packed);
    language = CGlbLang(packed);
}

template <class Io>
void FrameInfoForm(Io& io, TOVTXTFrameInfo& info) {
    io.Tag(0, [&] {
        io.Value(info.textArea), io.Value(info.pictureRect);
        io.Value(info.pictureWrapped), io.Value(info.hostValue);
    });
}

template <class Io>
void OptionalFrameInfo(Io& io, TOVTXTFrameInfo*& info) {
    if constexpr (Io::kLoading) {
        info = nullptr;
        if (!io.ReadPresence())
            return;
        auto* read = io.Archive().template AddNew<TOVTXTFrameInfo>();
        FrameInfoForm(io, *read);
        if (io.Archive().IsOK())
            info = read;
    } else {
        io.WritePresence(info);
        if (info)
            FrameInfoForm(io, *info);
    }
}

template <class Io>
void PayloadForm(Io& io, UDI_TEXTSTREAM& stream) {
    io.Tag(0, [&] {
        io.Value(stream.streamKind);
        OptionalFrameInfo(io, stream.frameInfo);
    });
}

/// Reads or writes the entries of a fixed table whose count the record holds: a loaded count is that of the entries
/// kept, 0 for a negative one.
template <class Io, class Count, class Table, class Entry>
void TableEntries(Io& io, Count& count, Table& table, Entry&& entryForm) {
    constexpr auto kCapacity = static_cast<int64_t>(std::tuple_size_v<Table>);
    if constexpr (Io::kLoading) {
        const int64_t stored = count;
        count = 0;
        typename Table::value_type dropped{};
        for (int64_t entry = 0; entry < stored && io.Archive().IsOK(); ++entry) {
            const bool kept = entry < kCapacity;
            entryForm(kept ? table[static_cast<size_t>(entry)] : dropped);
            if (kept && io.Archive().IsOK())
                count = static_cast<Count>(entry + 1);
        }
    } else {
        const int64_t written = std::clamp<int64_t>(count, 0, kCapacity);
        for (int64_t entry = 0; entry < written; ++entry)
            entryForm(table[static_cast<size_t>(entry)]);
    }
}

/// The two values stand after the entries in the file although they come first in the record.
template <class Io>
void ColumnsForm(Io& io, TXT_Columns& columns) {
    io.Tag(0, [&] {
        int32_t count = std::clamp(columns.count, 0, TXT_Columns::kCapacity);
        io.Value(count);
        TableEntries(io, count, columns.entries, [&](TXT_Columns::Column& column) {
            ElementTag(io, [&] { io.Value(column.width), io.Value(column.gutter); });
        });
        if constexpr (Io::kLoading)
            columns.count = count;
        io.Value(columns.equalWidths), io.Value(columns.rightToLeft);
    });
}

/// The file keeps only the frame path's first point and node type. Receivers read as many as the count says, so a
/// loaded frame has a count of at most 1, and 0 unless both are there.
template <class Io>
void PayloadForm(Io& io, UDI_TEXTFRAME& frame) {
    io.Tag(0, [&] {
        ColumnsForm(io, frame.columns);
        io.Optional(frame.matrix);
        io.Value(frame.path.count);
        if constexpr (Io::kLoading) {
            const tagPOINT* point = nullptr;
            const NODETYPE* type = nullptr;
            io.Array(1, point);
            io.Array(1, type);
            frame.path.points = point;
            frame.path.nodeTypes = type;
            frame.path.count = point && type ? std::min<uint32_t>(frame.path.count, 1) : 0;
        } else {
            io.Array(1, frame.path.points);
            io.Array(1, frame.path.nodeTypes);
        }
        io.Value(frame.height), io.Value(frame.width), io.Value(frame.hostValue);
        io.OptionalFill(frame.fill);
        io.OptionalOutline(frame.outline);
        OptionalFrameInfo(io, frame.frameInfo);
        EnumValue(io, frame.verticalJustify);
        io.Value(frame.hostFlag);
        for (const char16_t*& text : frame.hostTexts)
            io.WideString(text);
    });
}

/// Three fonts, one for each kind of script. With a mode of 0 only the first is stored, and a load keeps the other
/// two as the record had them. All three go through the file's font table.
template <class Io>
void FontSetForm(Io& io, FontSet& fonts) {
    io.Tag(0, [&] {
        io.Value(fonts.hasScriptFonts);
        io.Value(fonts.fontIds[0]), io.Value(fonts.sizes[0]), io.Value(fonts.styles[0]);
        if (fonts.hasScriptFonts != 0) {
            io.Value(fonts.fontIds[1]), io.Value(fonts.fontIds[2]);
            io.Value(fonts.sizes[1]), io.Value(fonts.sizes[2]);
            io.Value(fonts.styles[1]), io.Value(fonts.styles[2]);
        }
    });
    for (size_t script = 0; script < FontSet::kScriptCount; ++script)
        io.Font(fonts.fontIds[script], fonts.styles[script]);
}

template <class Io>
void SpacingForm(Io& io, ParagraphSpacing& spacing) {
    io.Tag(1, [&] { EnumValue(io, spacing.unit); });
    io.Tag(0, [&] {
        for (int32_t* value :
             {&spacing.betweenScripts, &spacing.character, &spacing.word, &spacing.line, &spacing.before,
              &spacing.after, &spacing.maxWord, &spacing.minWord, &spacing.maxCharacter})
            io.Value(*value);
    });
}

template <class Io>
void DecorationsForm(Io& io, std::array<TextDecoration, 12>& decorations) {
    io.Tag(0, [&] {
        for (TextDecoration& line : decorations)
            io.Tag(0, [&] { io.Value(line.absolute), io.Value(line.position), io.Value(line.thickness); });
    });
}

template <class Io>
void TabTableForm(Io& io, TabTable& tabs) {
    io.Tag(0, [&] {
        io.Value(tabs.leaderSpacing);
        io.Value(tabs.leader);
        auto count = static_cast<uint16_t>(std::clamp<int16_t>(tabs.count, 0, TabTable::kCapacity));
        io.Value(count);
        auto entries = static_cast<int32_t>(static_cast<int16_t>(count));
        TableEntries(io, entries, tabs.stops, [&](TabStop& stop) {
            ElementTag(io, [&] {
                io.Value(stop.hasLeader);
                EnumValue(io, stop.alignment);
                io.Value(stop.position);
            });
        });
        if constexpr (Io::kLoading)
            tabs.count = static_cast<int16_t>(entries);
    });
}

template <class Io>
void ListLevelHeadForm(Io& io, ListLevel& level) {
    io.Value(level.hangingIndent);
    FontSetForm(io, level.fonts);
    io.Value(level.bullet);
    FitShiftForm(io, level.shift);
    io.OptionalFill(level.fill);
    io.OptionalOutline(level.outline);
    io.Value(level.textGap);
}

/// The newer tag carries the current level, the tail of level 0 and all of the other levels; the older one the
/// count and the head of level 0. Ports index the levels with the current level, so one outside them becomes 0.
template <class Io>
void ListLevelsForm(Io& io, TOV_TXT_ListLevels& list) {
    io.Tag(1, [&] {
        io.Value(list.currentLevel);
        ListLevel& first = list.levels[0];
        for (uint8_t& flag : first.hostFlags)
            io.Value(flag);
        io.Value(first.hostValue);
        io.String(first.numberText);
        for (size_t level = 1; level < TOV_TXT_ListLevels::kCapacity; ++level) {
            ListLevel& entry = list.levels[level];
            ListLevelHeadForm(io, entry);
            for (uint8_t& flag : entry.hostFlags)
                io.Value(flag);
            io.Value(entry.hostValue);
            io.String(entry.numberText);
        }
    });
    io.Tag(0, [&] {
        io.Value(list.levelCount);
        ListLevelHeadForm(io, list.levels[0]);
    });
    if constexpr (Io::kLoading) {
        if (list.currentLevel >= TOV_TXT_ListLevels::kCapacity)
            list.currentLevel = 0;
    }
}

/// Paragraph attributes travel as an optional field, whose presence byte is the payload's.
template <class Io>
void PayloadForm(Io& io, TOV_TXT_Attributes& paragraph) {
    io.Tag(2, [&] { RangeEntriesForm(io, paragraph.variations); });
    io.Tag(1, [&] { VectorForm(io, paragraph.features); });
    io.Tag(0, [&] {
        io.OptionalFill(paragraph.fill);
        io.OptionalOutline(paragraph.outline);
        io.OptionalFill(paragraph.backgroundFill);
        FontSetForm(io, paragraph.fonts);
        FitShiftForm(io, paragraph.shift);
        EnumValue(io, paragraph.alignment);
        SpacingForm(io, paragraph.spacing);
        DecorationsForm(io, paragraph.decorations);
        TabTableForm(io, paragraph.tabs);
        ListLevelsForm(io, paragraph.list);
        ParagraphIndents& indents = paragraph.indents;
        io.Tag(0, [&] {
            io.Value(indents.left), io.Value(indents.firstLine), io.Value(indents.right), io.Value(indents.hostValue);
        });
        Hyphenation& hyphens = paragraph.hyphenation;
        io.Tag(0, [&] {
            io.Value(hyphens.automatic), io.Value(hyphens.breakCapitalized), io.Value(hyphens.breakAllCapitals);
            io.Value(hyphens.minWordLength), io.Value(hyphens.minCharactersBefore);
            io.Value(hyphens.minCharactersAfter), io.Value(hyphens.hotZone);
        });
        DropCap& dropCap = paragraph.dropCap;
        io.Tag(0, [&] {
            io.Value(dropCap.enabled), io.Value(dropCap.inMargin), io.Value(dropCap.lineCount),
                io.Value(dropCap.textGap);
        });
        io.Tag(0, [&] { io.Value(dropCap.hostValue); });
        io.Value(paragraph.rightToLeft);
        LanguageValue(io, paragraph.language);
    });
}

/// A character format. Its inline drawing is a stream recorded out of line, and its font goes through the file's
/// font table.
template <class Io>
void PayloadForm(Io& io, TOV_TXT_CharInfo& info) {
    io.Tag(1, [&] { RangeEntriesForm(io, info.variations); });
    io.Tag(0, [&] {
        io.Value(info.flags), io.Value(info.fontId), io.Value(info.fontStyle);
        io.Value(info.size), io.Value(info.angle);
        io.OptionalFill(info.fill);
        io.OptionalOutline(info.outline);
        io.OptionalFill(info.backgroundFill);
        io.Value(info.verticalShift), io.Value(info.horizontalShift);
        io.WideString(info.bookmark);
        io.WideString(info.hyperlink);
        io.EmbeddedStream(info.inlineDrawing);
        TOV_TXT_CharInfo::Field& field = info.field;
        io.Tag(0, [&] {
            io.Value(field.type);
            io.GlyphString(field.displayText);
            io.GlyphString(field.hostText);
            io.Value(field.hostValue);
        });
        LanguageValue(io, info.language);
        VectorForm(io, info.features);
    });
    io.Font(info.fontId, info.fontStyle);
}

}  // namespace udi::tagged
