// Opening a 64-bit display list and interpreting its records.
#include "displaylist/tagged/player.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "displaylist/tagged/color_forms.h"
#include "displaylist/tagged/format.h"
#include "displaylist/tagged/message_forms.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/host/progress.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/class_registry.h"
#include "vekplatform/io/wire.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/text/language.h"

namespace udi::tagged {

namespace {

/// Empties what an earlier attribute set left in the bundle, keeping the context that the record itself holds.
void ClearAttributeLists(DISPATTRIB& bundle) {
    // A bundle just loaded has nothing to empty.
    if (bundle.IsSimple() && bundle.Fills().empty() && bundle.Outlines().empty() && bundle.Lenses().empty() &&
        bundle.CurrentVisuals().empty())
        return;
    const DISPATTRIB_CONTEXT context = bundle;
    bundle.Clear();
    static_cast<DISPATTRIB_CONTEXT&>(bundle) = context;
}

/// Unknown records beyond this many end the play when they are nearly all that it has read.
constexpr uint32_t kToleratedUnknown = 1024;
constexpr double kUnknownShare = 0.9;

}  // namespace

uint64_t SharedNodes::Hash(std::span<const uint8_t> record) {
    // Two lanes of eight bytes each, mixed by multiplication, then folded together; the rest is padded with zeros.
    constexpr uint64_t kOdd[] = {0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9};
    uint64_t lanes[2] = {kOdd[0] ^ record.size(), kOdd[1]};
    const auto mix = [&](size_t lane, uint64_t word) {
        lanes[lane] = (lanes[lane] ^ word) * kOdd[lane];
        lanes[lane] ^= lanes[lane] >> 31;
    };
    size_t at = 0;
    for (; at + 16 <= record.size(); at += 16) {
        mix(0, vek::LoadField<uint64_t>(record.data() + at));
        mix(1, vek::LoadField<uint64_t>(record.data() + at + 8));
    }
    uint8_t rest[16]{};
    std::copy(record.begin() + static_cast<std::ptrdiff_t>(at), record.end(), rest);
    mix(0, vek::LoadField<uint64_t>(rest));
    mix(1, vek::LoadField<uint64_t>(rest + 8));
    const uint64_t folded = (lanes[0] ^ (lanes[1] >> 17) ^ (lanes[1] << 47)) * kOdd[2];
    return folded ^ (folded >> 29);
}

const FramePtr* SharedNodes::Find(std::span<const uint8_t> record) const {
    const uint64_t hash = Hash(record);
    for (size_t place = hash % kPlaces; m_places[place] != 0; place = (place + 1) % kPlaces) {
        const Entry& entry = m_entries[m_places[place] - 1];
        if (entry.hash == hash && std::ranges::equal(entry.record, record))
            return &entry.frame;
    }
    return nullptr;
}

void SharedNodes::Add(std::span<const uint8_t> record, FramePtr frame) {
    if (m_entries.size() >= kMostKept)
        Clear();
    const uint64_t hash = Hash(record);
    size_t place = hash % kPlaces;
    while (m_places[place] != 0)
        place = (place + 1) % kPlaces;
    m_entries.push_back({hash, {record.begin(), record.end()}, std::move(frame)});
    m_places[place] = static_cast<uint16_t>(m_entries.size());
}

void SharedNodes::Clear() {
    m_entries.clear();
    m_places.fill(0);
}

CBUDIPlayer64::CBUDIPlayer64(TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                             const TamClr::ColorStyleSheet* styleSheet, BUDIMapFontsMode fontsMode)
    : m_stream(std::move(stream)), m_progress(progress), m_callerStyleSheet(styleSheet) {
    m_input = std::make_unique<DecompressIO>(m_stream);
    m_archive = std::make_unique<BUDIInputArchive>(*m_input, TamClr::ColorArchiveContext{nullptr, styleSheet});
    m_archive->SetFontMapper(this);
    try {
        m_opened = Open(fontsMode);
    } catch (...) {
        m_opened = false;
    }
}

CBUDIPlayer64::~CBUDIPlayer64() = default;

bool CBUDIPlayer64::Open(const BUDIMapFontsMode& fontsMode) {
    BUDIInputArchive& in = *m_archive;
    uint32_t key = 0;
    uint32_t length = 0;
    std::string title;
    uint8_t compressed = 0;
    if (!in.Read(key, length) || key != kFileKey || !in.ReadUTF8String(title) || !in.Read(compressed))
        return false;
    if (!in.ForEachBlock([](uint32_t, uint32_t) { return false; }))
        return false;

    uint64_t directory = 0;
    const uint64_t size = m_stream.GetSize();
    if (size < kHeaderSize + 8 ||
        m_input->Seek(static_cast<int64_t>(size - 8), TamUtils::SeekOrigin::Begin) != size - 8)
        return false;
    if (!in.Read(directory) || directory >= size - 8 ||
        m_input->Seek(static_cast<int64_t>(directory), TamUtils::SeekOrigin::Begin) != directory)
        return false;
    if (compressed)
        m_input->SetCompression(true);
    if (!ReadDirectory())
        return false;
    // The extended table supersedes the plain one.
    if (!m_fontsEx.empty())
        m_fonts.clear();
    return MapDocumentFonts(fontsMode);
}

bool CBUDIPlayer64::ReadFontTable(bool extended) {
    BUDIInputArchive& in = *m_archive;
    std::vector<DocumentFont>& fonts = extended ? m_fontsEx : m_fonts;
    uint32_t count = 0;
    if (!in.Read(count))
        return false;
    // Entries are added as they are read, so a count that the data does not cover allocates nothing large.
    fonts.clear();
    for (uint32_t entry = 0; entry < count && in.IsOK(); ++entry) {
        DocumentFont font;
        if (!in.BeginTag(0))
            return in.Fail();
        in.Read(font.font);
        in.ReadWideString(font.name);
        in.Read(font.charSet);
        if (extended) {
            uint8_t embedded = 0;
            uint8_t hasPanose = 0;
            std::array<uint8_t, 10> panose{};
            in.Read(font.style, embedded, hasPanose);
            if (hasPanose)
                in.ReadBytes(panose.data(), panose.size());
            font.style &= kFontStyleMask;
            font.hasStyle = true;
            font.embedded = embedded != 0;
        }
        if (in.IsOK())
            fonts.push_back(std::move(font));
    }
    return in.IsOK();
}

bool CBUDIPlayer64::MapDocumentFonts(BUDIMapFontsMode mode) {
    const std::vector<DocumentFont>& fonts = m_fontsEx.empty() ? m_fonts : m_fontsEx;
    if (fonts.empty())
        return true;
    if (!TOVAreFontsAllowed())
        return false;
    const std::shared_ptr<vek::FontMappingList> list = CFMBeginMapFonts();
    if (!list)
        return false;
    std::vector<int32_t> ids;
    ids.reserve(fonts.size());
    for (const DocumentFont& font : fonts)
        ids.push_back(CFMAddFontInfoToBeMapped(*list, font.name, font.charSet, font.style));
    if (std::ranges::none_of(m_fontsEx, &DocumentFont::embedded))
        mode.mode = CFMGetReplaceFontsModeSilentCounterpart(mode.mode);
    if (CFMMapFontsEx(*list, mode.mode) != 0) {
        CFMEndMapFonts(*list);
        return false;
    }
    for (size_t entry = 0; entry < fonts.size(); ++entry) {
        int32_t mapped = -1;
        FONTSTYLE mappedStyle = 0;
        if (!CFMGetFontMapping(*list, ids[entry], mapped, mappedStyle))
            continue;
        const DocumentFont& font = fonts[entry];
        m_fontMap.emplace(FontKey{font.font, font.hasStyle, font.hasStyle ? font.style : 0},
                          FontKey{mapped, font.hasStyle, mappedStyle & kFontStyleMask});
    }
    CFMEndMapFonts(*list);
    return true;
}

bool CBUDIPlayer64::MapFontStyle(uint32_t* font, uint32_t* style) {
    const auto number = static_cast<int32_t>(*font);
    if (!m_fontMap.empty()) {
        const FontKey key =
            m_fonts.empty() ? FontKey{number, true, *style & kFontStyleMask} : FontKey{number, false, 0};
        const auto found = m_fontMap.find(key);
        if (found == m_fontMap.end())
            return false;
        const auto& [mapped, hasStyle, mappedStyle] = found->second;
        // The bits above the face's style are the caller's and stay.
        if (hasStyle)
            *style = (*style & ~kFontStyleMask) | mappedStyle;
        *font = static_cast<uint32_t>(mapped);
        return true;
    }
    vek::FontFaceRecord face;
    if (CFMGetFace(number, face))
        return false;
    // A font unknown here is replaced by one for the language of the character set that its number holds.
    CGlbLang language;
    language.SetFromCharSet(static_cast<uint8_t>(*font >> 16));
    int32_t found = number;
    if (!CFMFindFontForLanguageID(language.GetWinLangID(), found))
        return false;
    *font = static_cast<uint32_t>(found);
    return true;
}

bool CBUDIPlayer64::ReadDirectory() {
    BUDIInputArchive& in = *m_archive;
    uint32_t key = 0;
    uint32_t index = 0;
    if (!in.Read(key, index) || key != kDirectory)
        return false;
    in.ForEachBlock([&](uint32_t chunk, uint32_t) {
        switch (chunk) {
            case kChunkText: in.Read(m_hasText); return true;
            case kChunkGraphics: in.Read(m_hasGraphics); return true;
            case kChunkTarget: in.Read(m_targetVersion); return true;
            case kChunkBox: in.Read(m_previewExtent); return true;
            case kChunkKeywords: in.ReadWideString(m_keywords); return true;
            case kChunkNotes: in.ReadWideString(m_notes); return true;
            case kChunkPages: in.ReadList(m_pages); return true;
            case kChunkPageExtents: {
                uint32_t count = 0;
                in.Read(count) && in.ReadArray(m_pageExtents, count);
                return true;
            }
            case kChunkIndex: in.ReadRecordTable(); return true;
            case kChunkFonts: ReadFontTable(false); return true;
            case kChunkFontsEx: ReadFontTable(true); return true;
            default: return false;
        }
    });
    // A file without pages still has its prolog, which plays.
    if (m_pages.empty())
        m_pages.push_back(kIndexStart);
    // A directory without a record table still opens: its queries answer, and a play fails for want of the record.
    return in.IsOK();
}

bool CBUDIPlayer64::IsOpen() {
    return m_opened && m_archive->IsOK();
}

int32_t CBUDIPlayer64::GetPageCount() {
    return m_pages.empty() ? 0 : static_cast<int32_t>(m_pages.size() - 1);
}

int32_t CBUDIPlayer64::GetSkippedTagCount() {
    return static_cast<int32_t>(m_skipped + m_unreadable);
}

UDI_RC CBUDIPlayer64::GetExtents(int32_t page, tagRECT* extent) {
    if (!extent || page < 0 || static_cast<size_t>(page) >= m_pageExtents.size())
        return UDIRC_NOPAYLOAD;
    *extent = m_pageExtents[page];
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer64::GetPreviewExtent(tagRECT* extent) {
    if (extent)
        *extent = m_previewExtent;
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer64::CheckTextInZUL(int* hasText, int* hasGraphics) {
    if (hasText)
        *hasText = static_cast<int>(m_hasText);
    if (hasGraphics)
        *hasGraphics = static_cast<int>(m_hasGraphics);
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer64::GetColorContext(ColorSystem::ColorContext& context) {
    context = m_colorContext;
    return UDIRC_OK;
}

UDI_RC CBUDIPlayer64::GetTruePageSize(int32_t page, tagRECT* size) {
    if (!IsOpen() || !size || page < 1 || page > GetPageCount())
        return UDIRC_NOPAYLOAD;
    BUDIInputArchive& in = *m_archive;
    in.PushResourceFrame();
    UDI_RC result = UDIRC_OK;
    try {
        in.SeekToEntry(m_pages[page]);
        uint32_t tag = 0;
        uint32_t index = 0;
        // The resources that the begin-page names, such as the tile of its background, come before it.
        while (in.Read(tag, index) && tag != kMessage) {
            in.PushResourceFrame();
            const vek::ScopeExit pop([&] { in.PopFrame(); });
            if (!ReadResourceRecord(tag, index) || !in.IsOK())
                throw UDIRC_IOERROR;
        }
        uint32_t id = 0;
        uint8_t present = 0;
        if (!in.Read(id, present) || tag != kMessage || id != UDIMSG_BEGINPAGE || !present)
            throw UDIRC_IOERROR;
        UDIBeginPageStruct record;
        FormReader io(in);
        PageForm(io, record);
        if (!in.IsOK())
            throw UDIRC_IOERROR;
        *size = {-(record.width / 2), record.height / 2, record.width / 2, -(record.height / 2)};
    } catch (UDI_RC code) {
        result = code;
    } catch (...) {
        result = UDIRC_IOERROR;
    }
    in.PopFrame();
    in.SetOK(true);
    return result;
}

bool CBUDIPlayer64::ReadThumbnail(std::vector<uint8_t>& image) {
    BUDIInputArchive& in = *m_archive;
    if (in.TableSize() <= kIndexThumbnail || in.GetRecordPosition(kIndexThumbnail) == 0)
        return false;
    in.SeekToEntry(kIndexThumbnail);
    uint32_t tag = 0;
    uint32_t index = 0;
    uint32_t version = 0;
    uint32_t size = 0;
    if (!in.Read(tag, index, version, size) || tag != kThumbnail || version != 0)
        return false;
    return in.ReadArray(image, size) && size > 0;
}

UDI_RC CBUDIPlayer64::PlayFile(void* port) {
    m_progressStart = 0;
    m_progressEnd = static_cast<uint32_t>(m_archive->TableSize());
    if (m_progress)
        m_progress->ReportProgress(0);
    m_nesting = 0;
    return port ? Play(kIndexStart, *static_cast<IUDI*>(port)) : UDIRC_BADPARAM;
}

UDI_RC CBUDIPlayer64::PlayPage(int32_t page, void* port) {
    m_styleSheets.clear();
    m_archive->styleSheet = m_callerStyleSheet;
    if (page < 1 || page > GetPageCount())
        return UDIRC_NOPAYLOAD;
    if (!port)
        return UDIRC_BADPARAM;
    m_progressStart = m_pages[page];
    m_progressEnd = static_cast<size_t>(page) + 1 < m_pages.size() ? m_pages[page + 1]
                                                                   : static_cast<uint32_t>(m_archive->TableSize());
    if (m_progress)
        m_progress->ReportProgress(0);
    IUDI& target = *static_cast<IUDI*>(port);
    m_nesting = 1;
    if (const UDI_RC prolog = Play(m_pages[0], target); prolog != UDIRC_OK)
        return prolog;
    m_nesting = 0;
    return Play(m_pages[page], target);
}

UDI_RC CBUDIPlayer64::Play(uint32_t firstIndex, IUDI& port) {
    if (!IsOpen())
        return UDIRC_NOPAYLOAD;
    TOV_CALLBACK_DATA saved{};
    port.Request(UDIREQ_GETCALLBACKDATA, &saved, nullptr);
    TOV_CALLBACK_DATA own{};
    own.drawVector = &CBUDIPlayer64::PlayStoredBlock;
    own.drawBelowItem = own.drawItem = own.drawContainerFill = &CBUDIPlayer64::PlayStoredItem;
    own.userData = this;
    port.ObjectConductor(UDIMSG_SETCALLBACKDATA, &own);
    m_skipped = m_unreadable = m_recordsRead = 0;

    UDI_RC result = UDIRC_OK;
    const size_t frames = m_archive->FrameDepth();
    try {
        m_archive->SeekToEntry(firstIndex);
        m_lastSeek = m_archive->GetRecordPosition(firstIndex);
        m_depth = 0;
        InterpretRecords(port);
        if (!m_archive->IsOK())
            result = UDIRC_IOERROR;
    } catch (UDI_RC code) {
        result = code;
    } catch (...) {
        result = UDIRC_IOERROR;
    }
    while (m_archive->FrameDepth() > frames)
        m_archive->PopFrame();
    const UDI_RC restored = static_cast<UDI_RC>(port.ObjectConductor(UDIMSG_SETCALLBACKDATA, &saved));
    return result != UDIRC_OK ? result : (restored == UDIRC_NOTHANDLED ? UDIRC_OK : restored);
}

int CBUDIPlayer64::PlayStoredItem(IUDI* port, HMEM__* item, void* player) {
    return PlayStoredBlock(port, item, player);
}

int CBUDIPlayer64::PlayStoredBlock(void* port, void* item, void* player) {
    auto* self = static_cast<CBUDIPlayer64*>(player);
    const auto index = reinterpret_cast<uintptr_t>(item);
    if (!self || !port || index == 0 || index >= self->m_archive->TableSize())
        return 0;
    try {
        return self->PlayBlock(index, *static_cast<IUDI*>(port)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool CBUDIPlayer64::PlayBlock(uint64_t index, IUDI& port) {
    BUDIInputArchive& in = *m_archive;
    if (m_depth >= kMaxNesting)
        return false;
    const uint64_t position = in.GetRecordPosition(index);
    in.DiscardPushedBack();
    // Whatever happens inside, the outer play goes on from where it was, at its own level and with its frames.
    const uint64_t lastSeek = m_lastSeek;
    const size_t frames = in.FrameDepth();
    const vek::ScopeExit restore([&] {
        m_input->EndBlock();
        in.DiscardPushedBack();
        while (in.FrameDepth() > frames)
            in.PopFrame();
        m_lastSeek = lastSeek;
        --m_nesting;
        --m_depth;
    });
    ++m_nesting;
    ++m_depth;
    if (m_input->BeginBlock(position) != position)
        return false;
    m_lastSeek = position;
    InterpretRecords(port);
    return in.IsOK();
}

void CBUDIPlayer64::InterpretRecords(IUDI& port) {
    BUDIInputArchive& in = *m_archive;
    DecompressIO& input = *m_input;
    // A scope plays on at the same level until its return, so it is only counted: pages left open nest as deep as
    // the file likes without costing stack.
    uint64_t openScopes = 0;
    for (;;) {
        uint32_t tag = 0;
        uint32_t index = 0;
        if (!ReadRecordHeader(tag, index))
            return;
        ++m_recordsRead;
        if (tag == kReturn) {
            if (openScopes == 0)
                return;
            --openScopes;
            continue;
        }
        if (tag == kScope) {
            ++openScopes;
            continue;
        }
        const uint64_t start = input.GetByteCount();
        in.PushResourceFrame();
        const std::optional<uint32_t> target = Act(tag, index, port);
        const uint64_t consumed = input.GetByteCount() - in.GetPushedBackSize() - start;
        if (target) {
            JumpTo(*target);
            // The jump's own record is held to its length like any other; the read then goes on at the target.
            if (consumed > in.GetRecordPosition(index))
                throw UDIRC_BADINDEX;
            ReportProgress(index);
            in.PopFrame();
            continue;
        }
        const uint64_t length = in.GetRecordPosition(index);
        if (consumed > length)
            throw UDIRC_BADINDEX;
        if (consumed < length) {
            in.DiscardPushedBack();
            if (!in.SkipTag64(length - consumed))
                throw UDIRC_IOERROR;
        }
        ReportProgress(index);
        in.PopFrame();
        if (!in.IsOK())
            throw UDIRC_IOERROR;
    }
}

bool CBUDIPlayer64::ReadRecordHeader(uint32_t& tag, uint32_t& index) {
    BUDIInputArchive& in = *m_archive;
    if (!in.IsOK())
        return false;
    // Data that ends cleanly between two records ends the play as a last return would; a header cut short is a
    // read failure.
    uint8_t header[8];
    size_t have = 0;
    if (in.GetPushedBackSize() == 0) {
        while (have < sizeof(header)) {
            size_t done = 0;
            const bool read = m_input->Read(header + have, sizeof(header) - have, done);
            have += done;
            if (!read || done == 0)
                break;
        }
        if (have == 0)
            return false;
        if (have < sizeof(header))
            return in.Fail();
        tag = vek::LoadField<uint32_t>(header);
        index = vek::LoadField<uint32_t>(header + 4);
        return true;
    }
    return in.Read(tag, index);
}

std::optional<uint32_t> CBUDIPlayer64::Act(uint32_t tag, uint32_t index, IUDI& port) {
    BUDIInputArchive& in = *m_archive;
    switch (tag) {
        case kJump: {
            uint32_t target = 0;
            if (!in.Read(target))
                throw UDIRC_IOERROR;
            return target;
        }
        case kVersionJump: {
            uint32_t version = 0;
            uint32_t target = 0;
            if (!in.Read(version, target))
                throw UDIRC_IOERROR;
            // A reader below the version plays the fallback that follows.
            if (kReaderVersion >= version)
                return target;
            return std::nullopt;
        }
        case kCall: {
            uint32_t target = 0;
            if (!in.Read(target))
                throw UDIRC_IOERROR;
            in.GetRecordPosition(target);
            if (!PlayBlock(target, port))
                throw m_depth >= kMaxNesting ? UDIRC_BADINDEX : UDIRC_IOERROR;
            return std::nullopt;
        }
        case kStop: throw UDIRC_STOPPED;
        case kNothing: return std::nullopt;
        case kThumbnail:
        case kDirectory:
        case kEmbeddedStream: SkipRecord(index); return std::nullopt;
        case kMessage: PlayMessageRecord(port); return std::nullopt;
        case kDraw: PlayDrawRecord(port); return std::nullopt;
        case kRelease: ReleaseResources(); return std::nullopt;
        case kStyleSheet: InstallStyleSheet(port); return std::nullopt;
        case kTextAttributes: ReadTextAttributeSet(); return std::nullopt;
        default:
            if (!ReadResourceRecord(tag, index))
                SkipUnknown(index);
            return std::nullopt;
    }
}

bool CBUDIPlayer64::ReadResourceRecord(uint32_t tag, uint32_t index) {
    switch (tag) {
        case kShape: ReadShapeResource(index); return true;
        case kAttributeNode: ReadAttributeNode(index); return true;
        case kArrowhead: ReadArrowheadResource(index); return true;
        case kImage: ReadImageResource(index); return true;
        default: return false;
    }
}

void CBUDIPlayer64::JumpTo(uint64_t index) {
    // Every jump that a writer makes leads forward; one that does not could loop for ever.
    const uint64_t position = m_archive->GetRecordPosition(index);
    if (position <= m_lastSeek)
        throw UDIRC_BADINDEX;
    m_archive->SeekToEntry(index);
    m_lastSeek = position;
}

void CBUDIPlayer64::SkipRecord(uint32_t index) {
    const uint64_t length = m_archive->GetRecordPosition(index);
    if (!m_archive->SkipTag64(length))
        throw UDIRC_IOERROR;
}

void CBUDIPlayer64::SkipUnknown(uint32_t index) {
    ++m_skipped;
    SkipRecord(index);
    if (m_skipped > kToleratedUnknown &&
        static_cast<double>(m_skipped) / static_cast<double>(m_recordsRead) > kUnknownShare)
        throw UDIRC_TOOMANYUNKNOWN;
}

void CBUDIPlayer64::ReportProgress(uint32_t index) {
    if (!m_progress || m_nesting != 0 || m_progressEnd <= m_progressStart)
        return;
    m_progress->ReportProgress((index - m_progressStart) * 100u / (m_progressEnd - m_progressStart));
}

void CBUDIPlayer64::PlayMessageRecord(IUDI& port) {
    BUDIInputArchive& in = *m_archive;
    uint32_t id = 0;
    if (!in.Read(id))
        throw UDIRC_IOERROR;
    if (id == UDIMSG_COLORSTYLESHEET) {
        PlayStyleSheetMessage(port);
        return;
    }
    const std::optional<MessageForm> form = FindMessageForm(id);
    if (!form) {
        ++m_skipped;
        return;
    }
    void* payload = nullptr;
    switch (form->framing) {
        case Framing::None: break;
        case Framing::Value: {
            int32_t value = 0;
            in.Read(value);
            payload = reinterpret_cast<void*>(static_cast<intptr_t>(value));
            break;
        }
        case Framing::Count: {
            uint32_t value = 0;
            in.Read(value);
            payload = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
            break;
        }
        case Framing::Payload: {
            FormReader io(in);
            payload = form->load(io);
            break;
        }
    }
    if (!in.IsOK())
        throw UDIRC_IOERROR;
    ApplyTextAttributeSet(id, payload);
    port.ObjectConductor(static_cast<UDIMSG_TYPE>(id), payload);
    if (id == UDIMSG_SETSOURCECOLORCONTEXT && payload)
        m_colorContext = static_cast<const UDI_COLORCONTEXT*>(payload)->context;
    HoldUntilEnd(id);
}

void CBUDIPlayer64::PlayStyleSheetMessage(IUDI& port) {
    // Our writer keeps the sheet in a record of its own, but a message record of it plays too. Ports may hold on to
    // the sheet, so it stays as long as those of that record do.
    BUDIInputArchive& in = *m_archive;
    uint8_t present = 0;
    if (!in.Read(present))
        throw UDIRC_IOERROR;
    UDI_COLORSTYLESHEET* record = nullptr;
    if (present) {
        FormReader io(in);
        std::unique_ptr<TamClr::ColorStyleSheet> sheet = LoadStyleSheet(io);
        if (!in.IsOK())
            throw UDIRC_IOERROR;
        record = in.AddNew<UDI_COLORSTYLESHEET>();
        if (sheet) {
            record->sheet = sheet.get();
            m_styleSheets.push_back(std::move(sheet));
        }
    }
    port.ObjectConductor(UDIMSG_COLORSTYLESHEET, record);
}

void CBUDIPlayer64::ReadTextAttributeSet() {
    BUDIInputArchive& in = *m_archive;
    m_textAttributes.clear();
    std::vector<uint32_t> fallback;
    // The alternative list is for readers that do not know the first one; an empty first list still holds.
    const bool first = in.BeginTag(1);
    if (first)
        in.ReadList(m_textAttributes);
    if (in.IsOK() && in.BeginTag(0))
        in.ReadList(fallback);
    if (!in.IsOK())
        throw UDIRC_IOERROR;
    if (!first)
        m_textAttributes = std::move(fallback);
}

void CBUDIPlayer64::ApplyTextAttributeSet(uint32_t id, void* payload) {
    DISPATTRIB* bundle = nullptr;
    if (id == UDIMSG_BEGINTEXTGROUP && payload)
        bundle = static_cast<UDI_TEXTGROUP*>(payload)->attrib;
    else if (id == UDIMSG_SETTEXTSTYLE && payload)
        bundle = static_cast<UDI_TEXTSTYLE*>(payload)->attrib;
    else if (id == UDIMSG_SIMPLETEXT && payload)
        bundle = static_cast<UDI_SIMPLETEXT*>(payload)->attrib;
    if (!bundle)
        return;
    std::vector<FramePtr> keepAlive;
    ClearAttributeLists(*bundle);
    ApplyAttributeSet(*bundle, m_textAttributes, keepAlive);
    // The message's frame keeps the nodes that its bundle now holds.
    for (FramePtr& frame : keepAlive)
        m_archive->AddResource(std::make_unique<FramePtr>(std::move(frame)));
}

void CBUDIPlayer64::HoldUntilEnd(uint32_t id) {
    // Ports keep pointers into the payloads that begin these brackets until the bracket ends.
    static constexpr std::pair<uint32_t, uint32_t> kBrackets[] = {
        {UDIMSG_BEGINOUTLINE, UDIMSG_ENDOUTLINE},
        {UDIMSG_BEGINGROUPLENS, UDIMSG_ENDGROUP},
        {UDIMSG_BEGINTEXTGROUP, UDIMSG_ENDTEXTGROUP},
    };
    for (const auto& [begin, end] : kBrackets) {
        if (id == begin)
            m_heldFrames.push_back({end, m_archive->CurrentFramePtr()});
        if (id == end) {
            const auto held = std::ranges::find(m_heldFrames.rbegin(), m_heldFrames.rend(), end,
                                                &std::pair<uint32_t, FramePtr>::first);
            if (held != m_heldFrames.rend())
                m_heldFrames.erase(std::next(held).base());
        }
    }
}

namespace {

/// Reads the tags of a shape record up to its end tag. The first tag that makes a shape makes the one that the
/// current frame then holds; `unreadable` counts the tags before it that make none.
UDI_SHAPE* ReadShapeTags(BUDIInputArchive& in, uint32_t& unreadable) {
    UDI_SHAPE* made = nullptr;
    in.ForEachBlock([&](uint32_t, uint32_t) {
        if (made)
            return false;
        uint32_t serial = 0;
        uint32_t length = 0;
        if (!in.Read(serial, length))
            return true;
        std::unique_ptr<UDI_SHAPE> shape = UDI_SHAPE::SerialMgr().Create(static_cast<UDIMSG_TYPE>(serial));
        if (!shape) {
            ++unreadable;
            in.SkipTag(length);
            return true;
        }
        FormReader io(in);
        ShapeForm(io, *shape);
        if (!in.IsOK())
            throw UDIRC_IOERROR;
        if (shape->attrib)
            shape->attrib->name.back() = 0;
        made = in.AddResource(std::move(shape));
        return true;
    });
    return made;
}

}  // namespace

void CBUDIPlayer64::ReadShapeResource(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    if (index >= in.TableSize())
        throw UDIRC_BADINDEX;
    const std::span<const uint8_t> record = in.CopyRecord(in.GetRecordPosition(index));
    UDI_SHAPE* made = ReadShapeTags(in, m_unreadable);
    // The colours of a link load against the style sheet of the moment, so a shape with one stays loaded.
    const bool reloadable = made && !(made->attrib && made->attrib->url);
    in.KeepShape(index, made, reloadable ? record : std::span<const uint8_t>());
}

FramePtr CBUDIPlayer64::ShapeFrame(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    if (FramePtr frame = in.FindFrame(index)) {
        if (!frame->object || frame->kind != ResourceKind::Shape)
            throw UDIRC_BADINDEX;
        return frame;
    }
    const std::span<const uint8_t> record = in.ShapeRecord(index);
    if (record.empty())
        throw UDIRC_BADINDEX;
    // The record loaded once already, so it loads the same shape again, into a frame of its own that the draw holds.
    DecompressIO input(TamUtils::MemStream::OpenOnRef(record));
    BUDIInputArchive again(input, in);
    again.SetFontMapper(this);
    uint32_t unreadable = 0;
    UDI_SHAPE* shape = ReadShapeTags(again, unreadable);
    if (!shape || !again.IsOK())
        throw UDIRC_IOERROR;
    ResourceFrame& frame = again.CurrentFrame();
    frame.object = shape;
    frame.kind = ResourceKind::Shape;
    return again.CurrentFramePtr();
}

void CBUDIPlayer64::ReadAttributeNode(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    if (index >= in.TableSize())
        throw UDIRC_BADINDEX;
    // A writer records each use of a fill anew, so the same small fill record comes again and again: one loaded
    // node serves all of its copies.
    std::span<const uint8_t> bytes;
    if (const uint64_t length = in.GetRecordPosition(index); length > 0 && length <= SharedNodes::kLongestRecord) {
        // The buffer only grows, so that its bytes are not cleared for each record.
        if (m_nodeBytes.size() < length)
            m_nodeBytes.resize(SharedNodes::kLongestRecord);
        if (!in.ReadBytes(m_nodeBytes.data(), length))
            throw UDIRC_IOERROR;
        bytes = std::span(m_nodeBytes).first(length);
        if (const FramePtr* shared = m_sharedNodes.Find(bytes)) {
            in.ShareFrame(index, *shared);
            return;
        }
        if (!m_input->Unread(bytes.size()))
            m_input->PutBack(bytes);
    }
    const bool shareable = !bytes.empty();
    ReadNodeRecord(index);
    if (!shareable)
        return;
    const FramePtr frame = in.GetFrame(index);
    const auto* fill = dynamic_cast<const TOV_VISUAL_FILL*>(static_cast<const TOV_VISUAL*>(frame->object));
    // Only a fill node that names no other record reads the same wherever it stands: no tile, and no hatch lines,
    // whose outlines may name arrowheads.
    if (!fill || fill->GetFill().IsMonoBitmap() || fill->GetFill().GetType() == TovFillType::Hatch ||
        !m_nodeWithoutChildren)
        return;
    m_sharedNodes.Add(bytes, frame);
}

void CBUDIPlayer64::ReadNodeRecord(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    m_nodeWithoutChildren = false;
    if (!in.BeginTag(0))
        return;
    std::vector<uint32_t> children;
    TamUtils::Guid guid{};
    uint32_t length = 0;
    if (!in.ReadList(children) || !in.ReadBytes(&guid, sizeof(guid)) || !in.Read(length))
        throw UDIRC_IOERROR;
    m_nodeWithoutChildren = children.empty();
    std::unique_ptr<TOV_VISUAL> node = TOV_VISUAL::SerialMgr().Create(guid);
    TOV_VISUAL* kept = nullptr;
    if (!node) {
        ++m_unreadable;
        in.SkipTag(length);
    } else if (!node->LoadFrom(in)) {
        throw UDIRC_IOERROR;
    } else {
        // A lens visual hands out the fill of its transparency here too, made its own first.
        node->ForEachFillResource([&](TOV_FILL* fill) { in.ResolveFillResources(*fill); });
        node->ForEachOutlineResource([&](TOV_OUTLINE* outline) { in.ResolveOutlineResources(*outline); });
        kept = in.AddResource(std::move(node));
        if (TOV_VISUAL::List* list = kept->GetChildrenWrite()) {
            for (const uint32_t child : children) {
                // Each child's frame joins this record's, so that the tree stays whole after a release.
                const FramePtr frame = in.GetFrame(child);
                if (frame->kind != ResourceKind::AttributeNode && frame->object)
                    throw UDIRC_BADINDEX;
                if (frame->object) {
                    list->push_back(static_cast<const TOV_VISUAL*>(frame->object));
                    in.AddResource(std::make_unique<FramePtr>(frame));
                }
            }
        }
    }
    in.KeepFrame(index, kept, ResourceKind::AttributeNode);
}

void CBUDIPlayer64::PlayDrawRecord(IUDI& port) {
    BUDIInputArchive& in = *m_archive;
    // A draw can run inside another one's message, through a picture callback, so each level has its own lists.
    if (m_drawLists.size() <= m_drawDepth)
        m_drawLists.emplace_back();
    DrawLists& lists = m_drawLists[m_drawDepth];
    ++m_drawDepth;
    const vek::ScopeExit leave([&] {
        --m_drawDepth;
        m_drawLists[m_drawDepth].keepAlive.clear();
    });
    uint32_t shapeIndex = 0;
    std::vector<uint32_t>& nodes = lists.nodes;
    nodes.clear();
    bool native = false;
    if (in.BeginTag(1)) {
        native = in.Read(shapeIndex) && in.ReadList(nodes);
    }
    if (in.BeginTag(0)) {
        uint32_t alternative = 0;
        std::vector<uint32_t>& alternativeNodes = lists.alternativeNodes;
        if (in.Read(alternative) && in.ReadList(alternativeNodes) && !native) {
            shapeIndex = alternative;
            nodes.swap(alternativeNodes);
        }
    }
    if (!in.IsOK())
        throw UDIRC_IOERROR;
    // The draw holds the frames that it uses, so a release during the message cannot take them away.
    FramePtr shapeFrame = ShapeFrame(shapeIndex);
    auto* shape = static_cast<UDI_SHAPE*>(shapeFrame->object);
    std::vector<FramePtr>& keepAlive = lists.keepAlive;
    keepAlive.clear();
    keepAlive.push_back(std::move(shapeFrame));
    if (shape->attrib) {
        ClearAttributeLists(*shape->attrib);
        ApplyAttributeSet(*shape->attrib, nodes, keepAlive);
    }
    port.ObjectConductor(shape->SerialID(), shape);
}

namespace {

/// `dynamic_cast` to a class of visuals that attribute sets hold. A node of exactly one of those classes, as nearly
/// all are, is told by the address of its type's description alone, which this library holds once for each: none of
/// them derives from another. Any other node, or a description held elsewhere too, goes the long way.
template <class Visual>
const Visual* AsVisual(const TOV_VISUAL* node) {
    if (!node)
        return nullptr;
    const std::type_info* type = &typeid(*node);
    if (type == &typeid(Visual))
        return static_cast<const Visual*>(node);
    if (type == &typeid(TOV_VISUAL_FILL) || type == &typeid(TOV_VISUAL_OUTLINE) || type == &typeid(TOV_VISUAL_LENS))
        return nullptr;
    return dynamic_cast<const Visual*>(node);
}

/// A lens whose first fill child is a fountain with a translucent stop stands for that fill, which the bundle's own
/// visuals then draw; any other lens is the bundle's lens.
bool IsTranslucentLens(const TOV_VISUAL& lens) {
    const TOV_VISUAL::List* children = lens.GetChildren();
    if (!children)
        return false;
    for (const TOV_VISUAL* child : *children) {
        if (const auto* fill = AsVisual<TOV_VISUAL_FILL>(child))
            return TOV_VISUAL_LENS::HasTransparency(&fill->GetFill());
    }
    return false;
}

}  // namespace

void CBUDIPlayer64::ApplyAttributeSet(DISPATTRIB& bundle, const std::vector<uint32_t>& nodes,
                                      std::vector<FramePtr>& keepAlive) {
    BUDIInputArchive& in = *m_archive;
    bool outlineSeen = false;
    bool outlineApplied = false;
    bool fillApplied = false;
    const auto applyOutline = [&](const TOV_VISUAL_OUTLINE& visual) {
        auto& outline = const_cast<TOV_OUTLINE&>(visual.GetOutline());
        outline.ModifyType(kOutlineBehindFill, false);
        bundle.SetSimpleOutline(&outline);
        outlineSeen = true;
    };
    const auto applyFill = [&](const TOV_VISUAL_FILL& visual) {
        bundle.SetSimpleFill(&visual.GetFill());
        if (outlineSeen)
            if (TOV_OUTLINE* primary = bundle.GetSimpleOutlineAndModifyIt())
                primary->ModifyType(kOutlineBehindFill, true);
    };
    // The fills and outlines below a lens, in their order with those of the lenses nested in it, which apply like
    // their parent's but never count as applied; `marks` says whether the lens's own do.
    const auto applyChildren = [&](const TOV_VISUAL& lens, bool marks, bool nested, const auto& self) -> void {
        for (const TOV_VISUAL* child : *lens.GetChildren()) {
            if (const auto* fill = AsVisual<TOV_VISUAL_FILL>(child)) {
                applyFill(*fill);
                fillApplied = fillApplied || marks;
            } else if (const auto* outline = AsVisual<TOV_VISUAL_OUTLINE>(child)) {
                applyOutline(*outline);
                outlineApplied = outlineApplied || marks;
            } else if (const auto* inner = AsVisual<TOV_VISUAL_LENS>(child); inner && !nested && inner->GetChildren()) {
                if (!IsTranslucentLens(*inner))
                    bundle.SetSimpleLens(&inner->GetLens());
                self(*inner, false, true, self);
            }
        }
    };
    for (const uint32_t index : nodes) {
        const FramePtr& frame = in.GetFrame(index);
        if (!frame->object)
            continue;
        if (frame->kind != ResourceKind::AttributeNode)
            throw UDIRC_BADINDEX;
        keepAlive.push_back(frame);
        const auto* node = static_cast<const TOV_VISUAL*>(frame->object);
        if (const auto* outline = AsVisual<TOV_VISUAL_OUTLINE>(node)) {
            applyOutline(*outline);
            outlineApplied = true;
        } else if (const auto* fill = AsVisual<TOV_VISUAL_FILL>(node)) {
            applyFill(*fill);
            fillApplied = true;
        } else if (const auto* lens = AsVisual<TOV_VISUAL_LENS>(node); lens && lens->GetChildren()) {
            const bool translucent = IsTranslucentLens(*lens);
            if (!translucent)
                bundle.SetSimpleLens(&lens->GetLens());
            applyChildren(*lens, translucent, false, applyChildren);
        } else {
            bundle.VisualElements(false);
            bundle.CurrentVisuals().push_back(node);
        }
    }
    // A transparency acts on what the set applied last at the top: the outline, else the fill, else both.
    if (TOV_LENS* lens = bundle.GetSimpleLensAndModifyIt(); lens && lens->kind == LensKind::Bitmap) {
        lens->bitmap.target = LensTarget::FillAndOutline;
        if (bundle.GetPrimaryFill() && bundle.GetPrimaryOutline()) {
            if (outlineApplied)
                lens->bitmap.target = LensTarget::Fill;
            else if (fillApplied)
                lens->bitmap.target = LensTarget::Outline;
        }
    }
}

void CBUDIPlayer64::ReadArrowheadResource(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    if (index >= in.TableSize())
        throw UDIRC_BADINDEX;
    uint32_t count = 0;
    int32_t shortenLength = 0;
    uint32_t hostValue = 0;
    std::u16string name;
    if (!in.Read(count, shortenLength, hostValue))
        throw UDIRC_IOERROR;
    if (count > TOV_ARROWHEAD::kMaxNodes)
        throw UDIRC_IOERROR;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    if (!in.ReadWideString(name) || !in.ReadArray(points, count) || !in.ReadArray(types, count))
        throw UDIRC_IOERROR;
    std::unique_ptr<HMEM__, BlockRelease> block(UUTL_AllocCurveBlock(count));
    {
        const vek::LockedBlock locked(block.get());
        auto* head = locked.as<TOV_ARROWHEAD>();
        if (!head)
            throw UDIRC_NOMEMORY;
        head->shortenLength = shortenLength;
        head->hostValue = hostValue;
        name.copy(head->name.data(), std::min(name.size(), head->name.size() - 1));
        std::ranges::copy(types, head->NodeTypes().begin());
        for (uint32_t node = 0; node < count; ++node)
            head->SetPoint(node, points[node]);
    }
    in.KeepFrame(index, in.AddResource(std::move(block)), ResourceKind::Arrowhead);
}

void CBUDIPlayer64::ReadImageResource(uint32_t index) {
    BUDIInputArchive& in = *m_archive;
    if (index >= in.TableSize())
        throw UDIRC_BADINDEX;
    UDIIMG* read = nullptr;
    const bool complete = UDIIMGReadFromArchive(read, in);
    ImagePtr image(read);
    if (!complete || !image)
        throw UDIRC_IOERROR;
    in.KeepFrame(index, in.AddResource(std::move(image)), ResourceKind::Image);
}

void CBUDIPlayer64::InstallStyleSheet(IUDI& port) {
    FormReader io(*m_archive);
    std::unique_ptr<TamClr::ColorStyleSheet> sheet = LoadStyleSheet(io);
    if (!m_archive->IsOK())
        return;
    // A record without a sheet, as the writer makes of a message without one, takes the sheet away; the caller's
    // sheet still stands for it.
    auto* installed = const_cast<TamClr::ColorStyleSheet*>(m_callerStyleSheet ? m_callerStyleSheet : sheet.get());
    // Ports may hold on to an installed sheet, so every sheet that a play loads stays until the next page's play.
    if (sheet)
        m_styleSheets.push_back(std::move(sheet));
    TamClr::ColorStyleSheet* answered = nullptr;
    // A port that answers decides, also for none.
    if (port.Request(UDIREQ_COLORSTYLESHEET, static_cast<void*>(&answered), installed) != 0)
        installed = answered;
    m_archive->styleSheet = installed;
    // Colours load against the sheet, so fills loaded before it no longer stand for their records.
    m_sharedNodes.Clear();
    UDI_COLORSTYLESHEET record{installed};
    port.ObjectConductor(UDIMSG_COLORSTYLESHEET, &record);
}

std::unique_ptr<TamClr::ColorStyleSheet> CBUDIPlayer64::ReadStyleSheet() {
    BUDIInputArchive& in = *m_archive;
    if (in.TableSize() <= kIndexStyleSheet || in.GetRecordPosition(kIndexStyleSheet) == 0)
        return nullptr;
    in.SeekToEntry(kIndexStyleSheet);
    uint32_t tag = 0;
    uint32_t index = 0;
    if (!in.Read(tag, index) || tag != kStyleSheet)
        return nullptr;
    FormReader io(in);
    return LoadStyleSheet(io);
}

void CBUDIPlayer64::ReleaseResources() {
    BUDIInputArchive& in = *m_archive;
    std::vector<uint32_t> released;
    if (in.BeginTag(0) && !in.ReadList(released))
        throw UDIRC_IOERROR;
    for (const uint32_t index : released)
        in.ReleaseSlot(index);
}

}  // namespace udi::tagged
