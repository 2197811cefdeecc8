// Pages and sections. A page begins before the first text and again where a forced break or a change of the page's
// size, margins or header distances demands it; each section flows through a frame of its columns.
#include <algorithm>

#include "reader.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rounding.h"

namespace vek::rtf {
namespace {

// Bounds the column indexes taken from the document before they reach the column arrays.
constexpr int32_t kMaxColumns = TXT_Columns::kCapacity;
constexpr int32_t kDefaultHeaderDistance = 127000;

}  // namespace

// Columns are not compared: a section that differs in them alone can go on down the same page.
bool SectionSettings::ChangesPage(const SectionSettings& other) const {
    return pageWidth != other.pageWidth || pageHeight != other.pageHeight || left != other.left || top != other.top ||
           right != other.right || bottom != other.bottom || headerDistance != other.headerDistance ||
           footerDistance != other.footerDistance;
}

// Records settings and pending breaks without sending anything to the port; PreparePage acts on
// them when content next needs a page. False means the word is not one of these.
bool CRTF_Reader::HandleSection(const CRTF_Token& token) {
    const int32_t n = token.parameter;
    SectionSettings& s = m_section;
    switch (token.hash) {
        case "\\sectd"_rtf: {
            s = SectionSettings{};
            return true;
        }
        case "\\pgwsxn"_rtf: s.pageWidth = TwipsToUnits(n); return true;
        case "\\pghsxn"_rtf: s.pageHeight = TwipsToUnits(n); return true;
        case "\\marglsxn"_rtf: s.left = TwipsToUnits(n); return true;
        case "\\margtsxn"_rtf: s.top = TwipsToUnits(n); return true;
        case "\\margrsxn"_rtf: s.right = TwipsToUnits(n); return true;
        case "\\margbsxn"_rtf: s.bottom = TwipsToUnits(n); return true;
        case "\\cols"_rtf:
            // Repeating the current count keeps the widths already given, and a count above the
            // capacity is ignored. Another count discards widths, gutters and the chosen column.
            // Zero or less is stored, and SendTextFrame makes one column of it.
            if (n > kMaxColumns || n == s.columnCount)
                return true;
            s.columns = {};
            s.equalColumns = 1;
            s.currentColumn = -1;
            s.columnCount = n;
            return true;
        case "\\colno"_rtf:
            if (n <= kMaxColumns)
                s.currentColumn = std::max(n, 0) - 1;
            return true;
        case "\\colw"_rtf:
        case "\\colsr"_rtf:
            if (s.currentColumn >= 0 && s.currentColumn < kMaxColumns) {
                auto& column = s.columns[static_cast<size_t>(s.currentColumn)];
                (token.hash == "\\colw"_rtf ? column.width : column.gutter) = TwipsToUnits(n);
            }
            return true;
        case "\\colsx"_rtf:
            // Reaches the columns counted so far, so it takes effect after \cols; a later \cols
            // with a different count clears these gutters.
            for (int32_t i = 0; i < std::min(s.columnCount, kMaxColumns); ++i)
                s.columns[static_cast<size_t>(i)].gutter = TwipsToUnits(n);
            return true;
        case "\\headery"_rtf: s.headerDistance = TwipsToUnitsCut(n); return true;
        case "\\footery"_rtf: s.footerDistance = TwipsToUnitsCut(n); return true;
        case "\\sect"_rtf: m_sectionBreakPending = true; return true;
        case "\\page"_rtf:
            // A page break takes the path of a section break, and the extra flag makes PreparePage
            // end the page even when its geometry is unchanged.
            m_sectionBreakPending = true;
            m_pageBreakForced = true;
            return true;
        default: return false;
    }
}

bool CRTF_Reader::BeginPage() {
    UDIBeginPageStruct page;
    page.margins = {PageValue(m_section.left, m_marginLeft), PageValue(m_section.top, m_marginTop),
                    PageValue(m_section.right, m_marginRight), PageValue(m_section.bottom, m_marginBottom)};
    if (!SendToPort(UDIMSG_BEGINPAGE, &page))
        return false;
    if (!m_pageBegun) {
        // An empty stream asks the port for the text area of the page, where pictures stack from the top.
        m_frameInfo = {};
        UDI_TEXTSTREAM stream{0, &m_frameInfo};
        if (!SendToPort(UDIMSG_BEGINTEXTSTREAM, &stream))
            return false;
        SendStreamEnd();
        // An empty rectangle at the top edge of the text area. DrawPicture puts the top of a
        // picture at the bottom of the one before, so the first starts at the top.
        m_frameInfo.pictureRect = m_frameInfo.textArea;
        m_frameInfo.pictureRect.bottom = m_frameInfo.textArea.top;
    }
    // Set after the port has accepted the page, so when the first page fails the next PreparePage
    // tries to begin it again.
    m_pageBegun = true;
    return true;
}

bool CRTF_Reader::SendTextFrame() {
    // The sums run in 64 bits, so extreme sizes and margins cannot overflow before Saturate brings
    // them back to 32 bits.
    const int64_t width = PageValue(m_section.pageWidth, m_pageWidth);
    const int64_t height = PageValue(m_section.pageHeight, m_pageHeight);
    const int64_t left = PageValue(m_section.left, m_marginLeft);
    const int64_t top = PageValue(m_section.top, m_marginTop);
    const int64_t right = PageValue(m_section.right, m_marginRight);
    const int64_t bottom = PageValue(m_section.bottom, m_marginBottom);
    const int64_t room = width - left - right;

    UDI_TEXTFRAME frame;
    const int32_t count = std::min(m_section.columnCount, kMaxColumns);
    frame.columns.equalWidths = m_section.equalColumns;
    // Without a usable count the text gets one column across the whole room between the side
    // margins.
    if (count < 1) {
        frame.columns.count = 1;
        frame.columns.entries[0] = {Saturate(room), 0};
    } else {
        frame.columns.count = count;
        auto& columns = frame.columns.entries;
        for (int32_t i = 0; i < count; ++i)
            columns[static_cast<size_t>(i)] = m_section.columns[static_cast<size_t>(i)];
        // What remains for columns without a width, after the given widths and the gutters between
        // columns; the gutter of the last column takes no room. With a room of 9000, widths 2000,
        // 0 and 0 and gutters of 500, 6000 is left for two columns.
        int64_t free = room;
        int32_t unsized = 0;
        for (int32_t i = 0; i < count; ++i) {
            free -= columns[static_cast<size_t>(i)].width;
            if (i + 1 < count)
                free -= columns[static_cast<size_t>(i)].gutter;
            unsized += columns[static_cast<size_t>(i)].width == 0;
        }
        // The unsized columns share the rest equally, 3000 each in that example. The test on
        // `unsized` also keeps the division from having a zero divisor.
        for (int32_t i = 0; unsized > 0 && i < count; ++i) {
            if (columns[static_cast<size_t>(i)].width == 0)
                columns[static_cast<size_t>(i)].width = Saturate(free / unsized);
        }
        const bool alike = std::all_of(columns.begin(), columns.begin() + count, [&](const auto& column) {
            return column.width == columns[0].width && column.gutter == columns[0].gutter;
        });
        // Columns that differ in width or gutter are replaced by equal ones with the first gutter.
        // The 2000, 3000 and 3000 of the example become (9000 - 2 * 500) / 3 = 2666 each.
        if (!alike && count >= 2) {
            const int32_t gutter = columns[0].gutter;
            const int32_t each = Saturate((room - int64_t{count - 1} * gutter) / count);
            for (int32_t i = 0; i < count; ++i)
                columns[static_cast<size_t>(i)] = {each, gutter};
            frame.columns.equalWidths = 1;
        }
    }
    MATRIX identity = UTLGetIdentityMatrix();
    // Points at a local, so the matrix is valid just for the duration of this call.
    frame.matrix = &identity;
    // Negative, because y decreases down the page: a height of 10000 with margins of 1000 above
    // and below gives -8000.
    frame.height = Saturate(top + bottom - height);
    frame.frameInfo = &m_frameInfo;
    if (!SendToPort(UDIMSG_TEXTFRAME, &frame))
        return false;
    // The accepted frame already carries the current settings, so they become the base for the
    // next comparison and no break remains due.
    m_previousSection = m_section;
    m_sectionBreakPending = false;
    return true;
}

// Brings the port to a page that matches the current section, and to an open text stream if
// `openStream` asks for one. Headers and footers pass false because they open a stream of their
// own.
bool CRTF_Reader::PreparePage(bool openStream) {
    if (!m_pageBegun) {
        if (!BeginPage())
            return false;
        return !openStream || BeginTextStream();
    }
    if (m_sectionBreakPending) {
        m_sectionBreakPending = false;
        // The stream belongs to the old section and has to end before the page does.
        if (m_textStreamOpen && !EndTextStream())
            return false;
        // Without a forced break or a change of geometry the new section continues on this page,
        // and just the stream is renewed.
        if (m_pageBreakForced || m_section.ChangesPage(m_previousSection)) {
            if (!SendToPort(UDIMSG_ENDPAGE, nullptr) || !BeginPage())
                return false;
            m_pageBreakForced = false;
        }
        m_previousSection = m_section;
    }
    // A stream that is still open is kept, so repeated calls within a section send nothing.
    return !openStream || m_textStreamOpen || BeginTextStream();
}

bool CRTF_Reader::StartHeaderFooter(CRTF_HeaderFooter::Kind kind, UDI_PAGE_HEADERFOOTER::Pages pages) {
    // A header belongs to a page: the page, and a section break that is due, come first.
    if (!PreparePage(false) || !EndTextStream())
        return false;
    const int32_t given = kind == CRTF_HeaderFooter::kHeader ? m_section.headerDistance : m_section.footerDistance;
    // An unset distance is a special value, so a distance of zero given by the document is
    // respected.
    const int32_t distance = given == SectionSettings::kUnsetDistance ? kDefaultHeaderDistance : given;
    auto object = std::make_shared<CRTF_HeaderFooter>(kind, pages, distance);
    object->Begin(*this);
    UDI_PAGE_HEADERFOOTER payload;
    payload.frameInfo = &m_frameInfo;
    payload.distance = distance;
    payload.pages = pages;
    // When the port refuses the header or footer, its group is skipped and the object is dropped
    // without entering m_nested.
    if (!SendToPort(kind == CRTF_HeaderFooter::kHeader ? UDIMSG_BEGINPAGEHEADER : UDIMSG_BEGINPAGEFOOTER, &payload))
        return SkipGroup();
    if (!BeginTextStream())
        return false;
    m_nested.push_back(std::move(object));
    return true;
}

bool CRTF_HeaderFooter::End(CRTF_Reader& reader) {
    // A table in a header or footer ends with it.
    if (reader.m_table && !reader.NestedHoldsTable() && !(reader.CloseTable() && reader.FinishTable()))
        reader.m_tableFailed = true;
    // The order mirrors the start: the inner stream ends, then the header or footer, and then the
    // body text gets a stream again.
    if (!reader.EndTextStream())
        return false;
    UDI_PAGE_HEADERFOOTER payload;
    // Distance and pages repeat the values sent at the start, kept in the object because the
    // section settings may have changed since.
    payload.frameInfo = reader.FrameInfo();
    payload.distance = m_distance;
    payload.pages = m_pages;
    const bool sent = reader.SendToPort(m_kind == kHeader ? UDIMSG_ENDPAGEHEADER : UDIMSG_ENDPAGEFOOTER, &payload);
    // The body stream is reopened first, so this happens even when the port refused the end
    // message; the result still reports the refusal.
    return reader.BeginTextStream() && sent;
}

}  // namespace vek::rtf
