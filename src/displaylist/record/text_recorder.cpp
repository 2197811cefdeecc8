// How the recorder keeps text: positioned runs inside text groups, simple text, and the structured text of streams.
//
// A run is recorded in the font of the last style of its group; under a wide-line outline, the outlines of its glyphs
// come first as plain curves, behind a mark that readers who draw wide lines jump over. A stream's records come behind
// a mark that readers who lay out no streams may take as where the stream begins; the mark covers nothing, so the
// positioned text that follows a stream is played by every reader.
#include <vector>

#include "displaylist/record/recorder.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/font/glyph_cluster.h"

tagRECT CBUDIRecorder::WithOutline(const tagRECT& box, const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    tagRECT grown = box;
    if (outline && !outline->IsNone() && m_extentPort.AdjustBBox(outline, &box, &grown) != UDIRC_OK)
        return box;
    return grown;
}

UDI_RC CBUDIRecorder::BeginTextGroup(const UDI_TEXTGROUP* group) {
    if (!group || !group->bbox)
        return UDIRC_WRITEFAILED;
    // What the file cannot keep is left to the port below, and the group's content with it.
    if (!CBUDIWriter::CanRecordAttributes(group->attrib, m_writer->Is16Bit()) ||
        !CanDrawPicture(SimpleFillOrNull(group->attrib))) {
        m_textGroups.push_back(true);
        return UDIRC_NOTHANDLED;
    }
    if (const UDI_RC result = EnsurePage())
        return result;
    m_textGroups.push_back(false);
    const MATRIX identity;
    const tagRECT box = *group->bbox;
    m_textBundle = group->attrib;
    m_textMatrix = group->matrix ? *group->matrix : identity;
    m_textBox = box;
    if (m_writer->WriteBeginTextGroup(group->attrib, group->matrix ? *group->matrix : identity, box) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    ExtendExtent(WithOutline(box, group->attrib));
    NoteVisualEffects(group->attrib);
    Count();
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::RecordInTextGroup(UDIMSG_TYPE id, void* payload) {
    const bool leftBelow = !m_textGroups.empty() && m_textGroups.back();
    if (id == UDIMSG_ENDTEXTGROUP && !m_textGroups.empty()) {
        m_textGroups.pop_back();
        m_textBundle = nullptr;
    }
    if (leftBelow)
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    UDI_RC written = UDIRC_OK;
    switch (id) {
        case UDIMSG_ENDTEXTGROUP: written = m_writer->WriteEndTextGroup(); break;
        case UDIMSG_BEGINTEXTOBJECT:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            written = m_writer->WriteBeginTextObject(*static_cast<const UDITEXTINFO*>(payload));
            break;
        default: written = m_writer->WriteEndTextObject(); break;
    }
    if (written != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::RecordTextStyle(const UDI_TEXTSTYLE* style) {
    if (!style)
        return UDIRC_NOPAYLOAD;
    if ((!m_textGroups.empty() && m_textGroups.back()) ||
        !CBUDIWriter::CanRecordAttributes(style->attrib, m_writer->Is16Bit()) ||
        !CanDrawPicture(SimpleFillOrNull(style->attrib)))
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    m_textStyle = {style->fontId, style->fontStyle, style->size, style->angle, style->glyphIndices};
    if (m_writer->WriteSetTextStyle(*style) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    NoteVisualEffects(style->attrib);
    Count();
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::RecordDrawChars(const UDI_DRAWCHARS* run) {
    if (!run)
        return UDIRC_NOPAYLOAD;
    if (!m_textGroups.empty() && m_textGroups.back())
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    BUDIDrawCharsData data;
    std::vector<CGlbChar> clusterText;
    std::vector<tagPOINT> clusterPlaces;
    if (run->characters.empty() || !m_textStyle.glyphs) {
        data.characters = run->characters;
        data.positions = run->positions;
    } else {
        // Glyphs are kept with the text they stand for, which readers without the font can draw.
        data.glyphs = true;
        data.glyphEntries = run->characters;
        data.glyphPositions = run->positions;
        if (!run->clusters.empty() && run->clusterCharacters.empty()) {
            // A run as callers send it carries its clusters alone, which know the text they stand for.
            CFMGetGlbCharsFromGlyphClusters(run->clusters, run->positions, clusterText, clusterPlaces, m_textStyle.size,
                                            m_textStyle.angle);
            data.characters = clusterText;
            data.positions = clusterPlaces;
        } else if (!run->clusters.empty() && run->clusterCharacters.size() == run->characters.size()) {
            data.characters = run->clusterCharacters;
            data.positions = run->positions;
        } else if (run->clusterPositions.size() >= run->clusterCharacters.size()) {
            data.characters = run->clusterCharacters;
            data.positions = run->clusterPositions;
        }
    }
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(m_textBundle);
    if (outline && outline->GetVaroWideline()) {
        // The glyphs' outlines as curves, for readers that draw no wide lines.
        const vek::OwnedFont font = vek::OpenFont(
            nullptr, {m_textStyle.fontId, m_textStyle.style, m_textStyle.size, m_textStyle.angle}, &m_textMatrix);
        if (!font)
            return UDIRC_FAILED;
        VekCrv::Polycurve curve;
        for (size_t i = 0; i < run->characters.size() && i < run->positions.size(); ++i)
            curve.PushBack(CTEXTGetCharOutline(font.get(), run->characters[i], m_textStyle.angle, m_textMatrix,
                                               run->positions[i]));
        if (const UDI_RC result = WriteWideLineFallback(*m_textBundle, curve.points(), curve.types(), m_textBox))
            return result;
    }
    if (m_writer->WriteDrawChars(data) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::RecordSimpleText(const UDI_SIMPLETEXT* text) {
    if (!text)
        return UDIRC_NOPAYLOAD;
    const DISPATTRIB* bundle = text->UDI_TEXTSTYLE::attrib;
    if (!CBUDIWriter::CanRecordAttributes(bundle, m_writer->Is16Bit()) || !CanDrawPicture(SimpleFillOrNull(bundle)))
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    if (!text->bbox)
        return UDIRC_WRITEFAILED;
    if (text->glyphIndices) {
        // The record keeps characters only, so glyphs go as a group of their own with a run that keeps them.
        tagRECT box = *text->bbox;
        UDI_TEXTGROUP group(const_cast<DISPATTRIB*>(bundle), text->matrix, &box);
        BUDI_TRY(BeginTextGroup(&group));
        UDI_TEXTSTYLE style(const_cast<DISPATTRIB*>(bundle), *text);
        BUDI_TRY(RecordTextStyle(&style));
        BUDI_TRY(RecordDrawChars(text));
        return RecordInTextGroup(UDIMSG_ENDTEXTGROUP, nullptr);
    }
    if (m_writer->WriteSimpleText(*text, *text->bbox) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    ExtendExtent(WithOutline(*text->bbox, bundle));
    NoteVisualEffects(bundle);
    Count();
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::BeginTextStream(const UDI_TEXTSTREAM* stream) {
    if (m_textStream.open)
        return UDIRC_WRITEFAILED;
    m_textStream = {};
    if (const UDI_RC result = EnsurePage())
        return result;
    // The mark says where the stream begins and covers nothing, so every reader plays what follows the stream.
    constexpr uint32_t kTextKind = 1;
    uint32_t mark = 0;
    if (m_writer->WriteSkipMark(mark, kTextKind, true) != UDIRC_OK || m_writer->PatchLong(mark) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    uint32_t beginOffset = 0;
    if (m_writer->WriteBeginTextStream(stream ? stream->streamKind : 0, beginOffset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    PushStructure(StructureFrame::kTextStream, beginOffset);
    Count();
    m_textStream.open = true;
    m_textStream.beginOffset = beginOffset;
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::EndTextStream() {
    if (!m_textStream.open)
        return UDIRC_OK;
    Count();
    // The stream's box stays its own: the positioned text that repeats it adds to the extent.
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kTextStream, false);
    const TextStream stream = m_textStream;
    m_textStream = {};
    if (!frame)
        return UDIRC_WRITEFAILED;
    m_writer->ResetCodePages();
    BUDITextStreamValues values;
    values.beginOffset = stream.beginOffset;
    const bool empty = frame->box.left > frame->box.right || frame->box.bottom > frame->box.top;
    values.box = empty ? tagRECT{} : frame->box;
    values.frameCount = stream.frameCount;
    values.paragraphCount = stream.paragraphCount;
    values.recordCount = frame->recordCount;
    return m_writer->WriteEndTextStream(values) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIRecorder::BeginParagraph(TOV_TXT_Attributes* paragraph) {
    if (!m_textStream.open || m_textStream.paragraphOpen || !paragraph)
        return UDIRC_WRITEFAILED;
    // The stream's begin record counts its paragraphs in 16 bits.
    if (m_textStream.paragraphCount == UINT16_MAX)
        return UDIRC_WRITEFAILED;
    m_writer->ResetCodePages();
    m_writer->SetCodePagesFromFonts(*paragraph);
    if (m_writer->WriteBeginParagraph(*paragraph) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    ++m_textStream.paragraphCount;
    m_textStream.paragraphOpen = true;
    m_textStream.paragraphFonts = paragraph->fonts;
    Count();
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::EndParagraph() {
    if (!m_textStream.open || !m_textStream.paragraphOpen)
        return UDIRC_WRITEFAILED;
    m_writer->ResetCodePages();
    if (m_writer->WriteEndParagraph() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    m_textStream.paragraphOpen = false;
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::RecordCharInfo(const TOV_TXT_CharInfo* info) {
    if (!m_textStream.paragraphOpen || !info)
        return UDIRC_WRITEFAILED;
    m_writer->PushRunCodePage(*info);
    if (m_writer->WriteCharInfo(*info, &m_textStream.paragraphFonts, &m_colorContext) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::RecordCharacters(const UDI_CHARACTERS* characters) {
    if (!m_textStream.paragraphOpen || !characters)
        return UDIRC_WRITEFAILED;
    uint32_t extraRecords = 0;
    const UDI_RC written = m_writer->WriteCharacters(*characters, extraRecords);
    if (StructureFrame* frame = CurrentFrame())
        frame->recordCount += extraRecords + (written == UDIRC_OK ? 1 : 0);
    return written == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIRecorder::RecordTextFrame(const UDI_TEXTFRAME* frame) {
    if (!m_textStream.open || !frame || m_textStream.frameCount == UINT16_MAX)
        return UDIRC_WRITEFAILED;
    if (m_writer->WriteTextFrame(*frame) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    ++m_textStream.frameCount;
    return UDIRC_OK;
}
