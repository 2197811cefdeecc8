// Opening a classic display list, and its queries.
#include "displaylist/play/player.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "displaylist/classic/format.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/math/rounding.h"

namespace {

// A RIFF header takes 12 bytes and a chunk header 8, which makes 20.
constexpr uint32_t kHeaderSkip = 20;  // the RIFF header and the header chunk's own header
constexpr size_t kHeaderTextBytes = 62;
constexpr size_t kHeaderDroppedBytes = 64;
constexpr double kInchesPerMetre = 0.0254;
constexpr double kMetresPerDocumentUnit = 1e-7;

/// The leading decimal digits of a text field of `width` bytes.
uint32_t ParseDecimal(const uint8_t* field, size_t width) {
    // The value is held in 64 bits and capped at the 32-bit maximum after each digit, so the next
    // multiplication by 10 cannot overflow however long the field is. A field "12a" gives 12, and
    // one that does not begin with a digit gives 0.
    uint64_t value = 0;
    for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min<uint64_t>(value * 10 + (field[i] - '0'), std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(value);
}

/// A text field of `width` bytes, up to its first zero byte if it has one.
std::string_view TextField(const uint8_t* field, size_t width) {
    // The view points into the field itself, so it is valid only as long as the buffer is. A field
    // that fills its whole width needs no zero byte.
    const auto* text = reinterpret_cast<const char*>(field);
    const void* zero = std::memchr(text, 0, width);
    return {text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : width};
}

/// A header coordinate in document units.
int32_t Scaled(int32_t value, double factor) {
    return vek::Saturate(value * factor);
}

}  // namespace

// Returns null for a missing stream as well as for a display list that cannot be opened, so a
// caller that gets a player has one whose header and indices have been read.
std::unique_ptr<IBUDIPlayer> BUDICreateClassicPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                                                     const BUDIMapFontsMode& fontsMode) {
    if (!stream)
        return nullptr;
    auto player = std::make_unique<CBUDIPlayer>(std::move(stream), progress, fontsMode);
    if (!player->IsOpen())
        return nullptr;
    return player;
}

// Opens the display list at once; IsOpen tells whether that worked. The color context is set
// before Open and is therefore available even if opening fails.
CBUDIPlayer::CBUDIPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress, const BUDIMapFontsMode& fontsMode)
    : m_stream(std::move(stream)), m_progress(progress), m_fontsMode(fontsMode) {
    m_colorContext.context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    m_open = Open();
    if (!m_open) {
        // The reader was built on the tables, so it goes first. The queries below test m_open or
        // these pointers before they use them.
        m_reader.reset();
        m_tables.reset();
    }
}

CBUDIPlayer::~CBUDIPlayer() = default;

// The order is fixed: the header gives the byte order, the coordinate size and the scale, and
// without these the right reader cannot be created. The master index then gives the offsets from
// which ReadIndices works.
bool CBUDIPlayer::Open() {
    m_input = std::make_unique<CBUDIInput>(m_stream);
    if (ReadHeader() != UDIRC_OK)
        return false;
    m_tables = std::make_unique<CBUDIXRefTables>();
    if (m_sixteenBit)
        m_reader = std::make_unique<CBUDI16Reader>(*m_input, *m_tables, m_factor);
    else
        m_reader = std::make_unique<CBUDI32Reader>(*m_input, *m_tables, m_factor);
    // The fourth header value is the offset of the master index.
    if (m_reader->ReadMasterIndex(m_headerValues[3], m_masterIndex) != UDIRC_OK || ReadIndices() != UDIRC_OK)
        return false;
    // Summing reads the header of each procedure, so it is done only when there is a progress
    // object to report to.
    if (m_progress)
        SumProgressTotal();
    return true;
}

// Checks and reads the header in two parts. The text part is plain bytes and can be read in any
// byte order; it names the order that has to be set before the binary part that follows.
UDI_RC CBUDIPlayer::ReadHeader() {
    uint8_t text[kHeaderTextBytes];
    if (!m_input->SeekTo(kHeaderSkip) || !m_input->Read(text, sizeof(text)))
        return UDIRC_IOERROR;
    // The signature starts at the second byte of the text and is compared without a terminator.
    if (std::memcmp(text + 1, budi::kSignature.data(), budi::kSignature.size()) != 0)
        return UDIRC_IOERROR;
    const std::string_view platform = TextField(text + budi::kHeaderPlatformOffset, budi::kHeaderPlatformWidth);
    if (BUDIByteOrderFromOSName(budi::kPlatforms.size(), platform) == budi::kByteOrderUnknown)
        return UDIRC_IOERROR;
    const uint32_t coordinateSize =
        ParseDecimal(text + budi::kHeaderCoordinateSizeOffset, budi::kHeaderCoordinateSizeWidth);
    // The coordinate size in bytes selects the form of the whole display list: 2 leads to the
    // 16-bit reader and 4 to the 32-bit one. An unreadable field parses as 0 and is refused here.
    if (coordinateSize != 2 && coordinateSize != 4)
        return UDIRC_IOERROR;
    m_byteOrder = ParseDecimal(text + budi::kHeaderByteOrderOffset, budi::kHeaderByteOrderWidth);
    // The writer's native order 0 is little-endian, as 2 is.
    if (m_byteOrder == budi::kByteOrderNative)
        m_byteOrder = budi::kByteOrderLittleEndian;
    m_sixteenBit = coordinateSize == 2;
    m_majorVersion =
        static_cast<uint16_t>(ParseDecimal(text + budi::kHeaderMajorVersionOffset, budi::kHeaderVersionWidth));
    m_minorVersion =
        static_cast<uint16_t>(ParseDecimal(text + budi::kHeaderMinorVersionOffset, budi::kHeaderVersionWidth));
    if (m_input->SetByteOrder(m_byteOrder) != UDIRC_OK)
        return UDIRC_IOERROR;

    uint16_t units = 0;
    double scale = 0.0;
    if (m_input->ReadU16(units) != UDIRC_OK || m_input->ReadDoubles(&scale, 1) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The factor turns stored coordinates into document units of 1e-7 metres; for inches, 0.0254
    // metres each are applied first. A scale of 0.001 inches gives 0.0254 * 0.001 / 1e-7 = 254
    // units for each stored step.
    m_factor = (units == budi::kUnitInches ? kInchesPerMetre : 1.0) * scale / kMetresPerDocumentUnit;
    // The scale comes from the input and can be anything. The finite test is needed besides the
    // comparison, because NaN <= 0.0 is false.
    if (!std::isfinite(m_factor) || m_factor <= 0.0)
        return UDIRC_IOERROR;

    int32_t box[4];
    uint8_t dropped[kHeaderDroppedBytes];
    // The fields follow each other without tags: the header values, the box, the number of
    // commands and a run of bytes that is read only to be sure that the header is complete.
    if (m_input->ReadLongs(m_headerValues.data(), static_cast<uint32_t>(m_headerValues.size())) != UDIRC_OK ||
        m_input->ReadLongs(box, 4) != UDIRC_OK || m_input->ReadU32(m_commandCount) != UDIRC_OK ||
        !m_input->Read(dropped, sizeof(dropped)))
        return UDIRC_IOERROR;
    m_box = {Scaled(box[0], m_factor), Scaled(box[1], m_factor), Scaled(box[2], m_factor), Scaled(box[3], m_factor)};
    return UDIRC_OK;
}

// Offsets go into the tables before anything that uses them. MapFonts in particular walks the font
// table that ReadOffsetLists fills, so it has to come after it.
UDI_RC CBUDIPlayer::ReadIndices() {
    if (ReadPages() != UDIRC_OK || ReadProcedures() != UDIRC_OK || ReadOffsetLists() != UDIRC_OK ||
        ReadFiles() != UDIRC_OK || MapFonts() != UDIRC_OK)
        return UDIRC_IOERROR;
    return ReadReferenceLists();
}

UDI_RC CBUDIPlayer::ReadReferenceLists() {
    // Ties an entry of the master index to the chunk it points at and to the reader method for its
    // content. A further list of this kind needs only another row.
    struct List {
        uint16_t id;
        uint32_t chunkNumber;
        UDI_RC (CBUDIReader::*read)();
    };
    static constexpr List kLists[] = {
        {budi::kMasterColors, budi::kChunkColors, &CBUDIReader::ReadColorList},
        {budi::kMasterScreens, budi::kChunkScreens, &CBUDIReader::ReadScreenList},
        {budi::kMasterOutlines, budi::kChunkOutlines, &CBUDIReader::ReadOutlineList},
        {budi::kMasterOutlineStyles, budi::kChunkOutlineStyles, &CBUDIReader::ReadOutlineStyleList},
        {budi::kMasterArrowheadPairs, budi::kChunkArrowheadPairs, &CBUDIReader::ReadArrowPairList},
        {budi::kMasterPens, budi::kChunkPens, &CBUDIReader::ReadPenList},
        {budi::kMasterDotDashes, budi::kChunkDotDashes, &CBUDIReader::ReadDotDashList},
    };
    for (const List& list : kLists) {
        const uint32_t offset = m_masterIndex.OffsetOf(list.id);
        // An offset of 0 means that the display list has no such list, which is not an error.
        if (offset == 0)
            continue;
        const int64_t position = m_input->GetPosition();
        if (m_input->EnterChunk(list.chunkNumber, offset) != UDIRC_OK)
            return UDIRC_IOERROR;
        const UDI_RC result = ((*m_reader).*list.read)();
        // LeaveChunk stands first so that the chunk is left even when reading the list failed. The
        // input then returns to where it stood before the list.
        if (m_input->LeaveChunk(list.chunkNumber) != UDIRC_OK || result != UDIRC_OK || !m_input->SeekTo(position))
            return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// Fills the page table and the layers of each page. A display list without a page index is
// accepted and has no pages.
UDI_RC CBUDIPlayer::ReadPages() {
    const uint32_t offset = m_masterIndex.OffsetOf(budi::kMasterPages);
    if (offset == 0)
        return UDIRC_OK;
    std::vector<BUDIPageIndexEntry> pages;
    if (m_reader->ReadPageIndex(offset, pages) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Each page has a chunk of its own: an index that names one chunk for two pages is not sound.
    std::set<uint32_t> chunks;
    // The index counts from 0 and pages from 1: three entries become pages 3, 2 and 1, in that
    // order. InitPage has to return the number asked for, otherwise the table and the index would
    // no longer agree.
    for (size_t i = pages.size(); i-- > 0;) {
        const auto number = static_cast<uint32_t>(i + 1);
        const BUDIPageIndexEntry& page = pages[i];
        if (!chunks.insert(page.pageOffset).second ||
            m_tables->pages.InitPage(number, page.pageOffset) != static_cast<int32_t>(number))
            return UDIRC_IOERROR;
        BUDIPageEntry& entry = *m_tables->pages.GetNumbered(number);
        entry.storedValue = page.layerIndexOffset;
        entry.pageValue = page.thirdValue;
        entry.listOffset = page.fourthValue;
        // Both values stand for a page without a layer index; its other values have already been
        // stored by then.
        if (page.layerIndexOffset == 0 || page.layerIndexOffset == budi::kNoOffset)
            continue;
        BUDILayerIndex layers;
        if (m_reader->ReadLayerIndex(page.layerIndexOffset, layers) != UDIRC_OK)
            return UDIRC_IOERROR;
        for (const BUDILayerIndexEntry& layer : layers.entries) {
            const uint16_t layerNumber = m_tables->pages.AddLayer(number, layer.name, layer.secondValue);
            if (layerNumber == budi::kNoEntry)
                return UDIRC_IOERROR;
            entry.layers->GetNumbered(layerNumber)->listOffset = layer.value;
        }
    }
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer::ReadProcedures() {
    const uint32_t offset = m_masterIndex.OffsetOf(budi::kMasterProcedures);
    if (offset == 0)
        return UDIRC_OK;
    std::vector<BUDIProcIndexEntry> procedures;
    if (m_reader->ReadProcedureIndex(offset, procedures) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Unlike pages, procedures are created by their position counted from 0. The second value of
    // each index entry is the chunk offset, which SumProgressTotal and CheckTextInZUL later take
    // from storedValue to find the procedure.
    for (size_t i = procedures.size(); i-- > 0;) {
        BUDIProcEntry* entry = m_tables->procedures.GetOrCreate(static_cast<int64_t>(i));
        if (!entry)
            return UDIRC_IOERROR;
        entry->storedValue = procedures[i].second;
        entry->tagValue = procedures[i].first;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer::ReadOffsetLists() {
    // Bitmaps, arrowheads and fonts have the same kind of index, a plain list of offsets, so one
    // generic function fills all three tables. A missing index leaves its table empty and counts
    // as success.
    const auto read = [&](uint16_t id, auto& table) {
        const uint32_t offset = m_masterIndex.OffsetOf(id);
        if (offset == 0)
            return UDIRC_OK;
        BUDIOffsetList list;
        if (m_reader->ReadOffsetList(offset, list) != UDIRC_OK)
            return UDIRC_IOERROR;
        for (size_t i = list.offsets.size(); i-- > 0;) {
            auto* entry = table.GetOrCreate(static_cast<int64_t>(i));
            if (!entry)
                return UDIRC_IOERROR;
            entry->storedValue = list.offsets[i];
        }
        return UDIRC_OK;
    };
    if (read(budi::kMasterBitmaps, m_tables->bitmaps) != UDIRC_OK ||
        read(budi::kMasterArrowheads, m_tables->arrowheads) != UDIRC_OK ||
        read(budi::kMasterFonts, m_tables->fonts) != UDIRC_OK)
        return UDIRC_IOERROR;
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer::ReadFiles() {
    const uint32_t offset = m_masterIndex.OffsetOf(budi::kMasterFiles);
    if (offset == 0)
        return UDIRC_OK;
    std::vector<BUDIFileIndexEntry> files;
    if (m_reader->ReadFileIndex(offset, files) != UDIRC_OK)
        return UDIRC_IOERROR;
    for (size_t i = files.size(); i-- > 0;) {
        BUDIFileEntry* entry = m_tables->files.GetOrCreate(static_cast<int64_t>(i));
        if (!entry)
            return UDIRC_IOERROR;
        entry->storedValue = files[i].offset;
        entry->useCount = files[i].value;
    }
    return UDIRC_OK;
}

// Maps all the fonts in one session: each font is entered into the list, the whole list is mapped
// in one call, and the results are then copied into the font table. Without fonts no session is
// begun.
UDI_RC CBUDIPlayer::MapFonts() {
    const uint16_t count = m_tables->fonts.GetCount();
    if (count == 0)
        return UDIRC_OK;
    const std::shared_ptr<vek::FontMappingList> list = CFMBeginMapFonts();
    if (!list)
        return UDIRC_IOERROR;
    const int64_t position = m_input->GetPosition();
    // The work sits in a function of its own so that each early return still passes through
    // CFMEndMapFonts and the return to the old position below.
    const UDI_RC result = [&] {
        for (uint16_t number = 1; number <= count; ++number) {
            if (m_reader->MapFont(*list, number) != UDIRC_OK)
                return UDIRC_IOERROR;
        }
        if (CFMMapFontsEx(*list, m_fontsMode.mode) != 0)
            return UDIRC_IOERROR;
        for (uint16_t number = 1; number <= count; ++number) {
            BUDIFontEntry* entry = m_tables->fonts.GetNumbered(number);
            int32_t font = 0;
            FONTSTYLE style = 0;
            if (!entry)
                return UDIRC_IOERROR;
            // A font without a mapping is not an error; its entry keeps the id and style it had.
            if (CFMGetFontMapping(*list, entry->mappingHandle, font, style)) {
                entry->fontId = static_cast<uint32_t>(font);
                entry->style = style;
            }
        }
        return UDIRC_OK;
    }();
    CFMEndMapFonts(*list);
    if (position >= 0)
        m_input->SeekTo(position);
    return result;
}

// Adds the commands of the procedures to the number from the header. It is only an estimate for
// the progress display: the first procedure header that cannot be read ends the sum, and the
// display list still opens.
void CBUDIPlayer::SumProgressTotal() {
    const int64_t position = m_input->GetPosition();
    uint64_t total = m_commandCount;
    for (const BUDIProcEntry& procedure : m_tables->procedures) {
        BUDIProcedureHeader header;
        header.chunkOffset = procedure.storedValue;
        if (m_reader->ReadProcedureHeader(header) != UDIRC_OK)
            break;
        m_reader->CloseProcedure();
        total += header.fourthValue;
    }
    // The sum is capped at the 32-bit maximum instead of wrapping around to a small number.
    m_progressTotal = static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
    // A step is five percent of the total, computed in 64 bits because the product can exceed 32.
    // A total of 200 gives 10; a total below 20 gives 0.
    m_progressStep = static_cast<uint32_t>(uint64_t{m_progressTotal} * 5 / 100);
    if (position >= 0)
        m_input->SeekTo(position);
}

// Mode 1 changes only the argument and keeps the current mode; any other value replaces both.
void CBUDIPlayer::SetMode(int32_t mode, uint32_t argument) {
    if (mode != 1)
        m_mode = mode;
    m_modeArgument = argument;
}

int32_t CBUDIPlayer::GetPageCount() {
    // The tables are gone when opening failed, and the count is then 0.
    return m_tables ? m_tables->pages.GetCount() : 0;
}

int32_t CBUDIPlayer::GetSkippedTagCount() {
    return m_reader ? m_reader->GetSkippedTagCount() : 0;
}

// Page 0 stands for the whole display list and gives the box from the header. For a real page the
// box is read from the first command of its chunk. The position and the end offset are saved and
// put back, so the query can be made between other reads.
UDI_RC CBUDIPlayer::GetExtents(int32_t page, tagRECT* extent) {
    if (!m_open || !extent || page < 0)
        return UDIRC_IOERROR;
    if (page == 0) {
        *extent = m_box;
        return UDIRC_OK;
    }
    const BUDIPageEntry* entry = m_tables->pages.GetNumbered(static_cast<uint32_t>(page));
    const int64_t position = m_input->GetPosition();
    if (!entry || position < 0 || m_input->EnterChunk(budi::kChunkPage, entry->pageOffset) != UDIRC_OK)
        return UDIRC_IOERROR;
    const int64_t endOffset = m_reader->GetEndOffset();
    m_reader->SetEndOffset(-1);
    BUDICommand command;
    BUDIPageRecord record;
    UDI_RC result = m_reader->ReadCommand(command);
    if (result == UDIRC_OK) {
        // The first command of a page has to be the one that begins it; anything else fails the
        // query. DropCommand runs in either case, because ReadCommand has succeeded and its
        // command is still open.
        if (command.code != budi::BUDICMD_BEGINPAGE || m_reader->ReadBeginPage(record) != UDIRC_OK)
            result = UDIRC_IOERROR;
        m_reader->DropCommand();
    }
    m_reader->SetEndOffset(endOffset);
    m_input->LeaveChunk(budi::kChunkPage);
    m_input->SeekTo(position);
    // The caller's rectangle is written only on success.
    if (result == UDIRC_OK)
        *extent = record.box;
    return result;
}

// Prefers the extent chunk, whose coordinates are scaled by the same factor as the header box.
// Without that chunk the answer is the header box, by way of page 0.
UDI_RC CBUDIPlayer::GetPreviewExtent(tagRECT* extent) {
    if (!m_open || !extent)
        return UDIRC_IOERROR;
    const uint32_t offset = m_masterIndex.OffsetOf(budi::kMasterExtent);
    if (offset == 0)
        return GetExtents(0, extent);
    int32_t box[4];
    if (m_input->EnterChunk(budi::kChunkExtent, offset) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = m_input->ReadLongs(box, 4);
    if (m_input->LeaveChunk(budi::kChunkExtent) != UDIRC_OK || result != UDIRC_OK)
        return UDIRC_IOERROR;
    *extent = {Scaled(box[0], m_factor), Scaled(box[1], m_factor), Scaled(box[2], m_factor), Scaled(box[3], m_factor)};
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer::GetColorContext(ColorSystem::ColorContext& context) {
    context = m_colorContext.context;
    return UDIRC_OK;
}

// Looks through the pages first and the procedures after them, and stops as soon as both kinds
// have been found. The answers are set to 0 before anything is checked; after a failed scan they
// hold what had been found up to then.
UDI_RC CBUDIPlayer::CheckTextInZUL(int* hasText, int* hasGraphics) {
    if (hasText)
        *hasText = 0;
    if (hasGraphics)
        *hasGraphics = 0;
    if (!m_open || !hasText || !hasGraphics)
        return UDIRC_IOERROR;
    // Each answer holds when any page or procedure has that kind of command.
    bool text = false;
    bool graphics = false;
    const auto publish = [&] {
        *hasText = text ? 1 : 0;
        *hasGraphics = graphics ? 1 : 0;
    };
    const int64_t endOffset = m_reader->GetEndOffset();
    m_reader->SetEndOffset(-1);
    UDI_RC result = UDIRC_OK;
    for (uint32_t page = 1; page <= m_tables->pages.GetCount() && !(text && graphics); ++page) {
        const BUDIPageEntry* entry = m_tables->pages.GetNumbered(page);
        if (m_input->EnterChunk(budi::kChunkPage, entry->pageOffset) != UDIRC_OK) {
            result = UDIRC_IOERROR;
            break;
        }
        result = ScanTextAndGraphics(budi::BUDICMD_ENDPAGE, text, graphics);
        m_input->LeaveChunk(budi::kChunkPage);
        if (result != UDIRC_OK)
            break;
    }
    for (const BUDIProcEntry& procedure : m_tables->procedures) {
        // Also keeps the procedures from being scanned after a page has failed, so that the error
        // is not overwritten by a later success.
        if (result != UDIRC_OK || (text && graphics))
            break;
        BUDIProcedureHeader header;
        header.chunkOffset = procedure.storedValue;
        if (m_reader->ReadProcedureHeader(header) != UDIRC_OK)
            continue;
        // A procedure whose header cannot be read is passed over, whereas a failed scan ends the
        // search with an error.
        result = ScanTextAndGraphics(budi::BUDICMD_ENDPROCEDURE, text, graphics);
        m_reader->CloseProcedure();
    }
    m_reader->SetEndOffset(endOffset);
    publish();
    return result;
}

// Reads commands up to endCode and sets a flag for each kind it meets. The flags are never cleared
// here, so findings add up over several calls.
UDI_RC CBUDIPlayer::ScanTextAndGraphics(uint32_t endCode, bool& hasText, bool& hasGraphics) {
    const auto isText = [](uint32_t code) {
        switch (code) {
            case budi::BUDICMD_BEGINTEXTSTREAM:
            case budi::BUDICMD_ENDTEXTSTREAM:
            case budi::BUDICMD_DRAWCHARS:
            case budi::BUDICMD_BEGINTEXTOBJECT:
            case budi::BUDICMD_ENDTEXTOBJECT:
            case budi::BUDICMD_BEGINTEXTGROUP:
            case budi::BUDICMD_ENDTEXTGROUP:
            case budi::BUDICMD_TEXTSTYLE:
            case budi::BUDICMD_SETTEXTSTYLE:
            case budi::BUDICMD_SIMPLETEXT:
            case budi::BUDICMD_TEXTFRAME:
            case budi::BUDICMD_BEGINPARAGRAPH:
            case budi::BUDICMD_ENDPARAGRAPH:
            case budi::BUDICMD_CHARINFO:
            case budi::BUDICMD_CHARACTERS: return true;
            default: return false;
        }
    };
    // A range test: it depends on the numbering of the command codes, and any code placed between
    // the ellipse and the image counts as graphics.
    const auto isGraphics = [](uint32_t code) { return code >= budi::BUDICMD_ELLIPSE && code <= budi::BUDICMD_IMAGE; };
    BUDICommand command;
    if (m_reader->ReadCommand(command) != UDIRC_OK)
        return UDIRC_IOERROR;
    bool metSomething = false;
    for (;;) {
        if (command.atEnd)
            break;
        if (isText(command.code))
            hasText = metSomething = true;
        if (isGraphics(command.code))
            hasGraphics = metSomething = true;
        bool moved = false;
        // These two marks can send the reader elsewhere. PlayJump decides that, and only a jump
        // that succeeded and was really taken counts as moved.
        if (command.code == budi::BUDICMD_NATIVEMARK || command.code == budi::BUDICMD_FALLBACKMARK) {
            Flow flow = Flow::kNext;
            moved = PlayJump(command.code, flow) == UDIRC_OK && flow == Flow::kJumped;
        }
        // After a jump the input already stands at the place to continue from, so the command is
        // only let go. In all other cases it is ended in the usual way.
        const UDI_RC moveResult = moved ? m_reader->DropCommand() : m_reader->EndCommand();
        // Tested before moveResult, so reaching the end code counts even if ending that last
        // command failed.
        if (command.code == endCode) {
            metSomething = true;
            break;
        }
        if (moveResult != UDIRC_OK || (hasText && hasGraphics) || m_reader->ReadCommand(command) != UDIRC_OK)
            break;
    }
    // Succeeds if text, graphics or the end code was met. A page that has neither kind but reaches
    // its end is fine, and so is one that breaks off after a text command; one that breaks off
    // before any of these is an error.
    return metSomething ? UDIRC_OK : UDIRC_IOERROR;
}
