// The player of 64-bit display lists: it opens the directory through the trailer, then interprets the records of
// the prolog and the pages into messages on a port.
//
// A file is untrusted. Every index is checked against the record table, every record is held to its recorded
// length, jumps only lead forward, nesting is bounded, and counts never allocate ahead of the data that they cover.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "displaylist/tagged/archives.h"
#include "vekgfx/displaylist/player.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_style_sheet.h"
#include "vekplatform/io/stream.h"

struct DISPATTRIB;
struct HMEM__;

namespace TamUtl {
class ITaskProgress;
}

namespace udi::tagged {

/// Fill nodes loaded from short records, found again by the bytes of a record: a writer records each use of a fill
/// anew, so the same record comes again and again, and one loaded node serves all of its copies.
class SharedNodes {
public:
    /// The records that are looked up are at most this long, and at most this many of them are kept.
    static constexpr size_t kLongestRecord = 4096;
    static constexpr size_t kMostKept = 1024;

    /// The frame of the node loaded from a record of exactly these bytes; null when none is kept.
    const FramePtr* Find(std::span<const uint8_t> record) const;
    /// Keeps `frame` for the record; once `kMostKept` are kept, those are forgotten first.
    void Add(std::span<const uint8_t> record, FramePtr frame);
    void Clear();

private:
    struct Entry {
        uint64_t hash = 0;
        std::vector<uint8_t> record;
        FramePtr frame;
    };
    /// Twice as many places as entries, so that a search meets few others; a place holds an entry's number plus
    /// one, or 0.
    static constexpr size_t kPlaces = 2 * kMostKept;

    static uint64_t Hash(std::span<const uint8_t> record);

    std::vector<Entry> m_entries;
    std::array<uint16_t, kPlaces> m_places{};
};

class CBUDIPlayer64 final : public IBUDIPlayer, private BUDIInputArchive::FontMapper {
public:
    CBUDIPlayer64(TamUtils::Stream stream, TamUtl::ITaskProgress* progress, const TamClr::ColorStyleSheet* styleSheet,
                  BUDIMapFontsMode fontsMode);
    ~CBUDIPlayer64() override;

    bool IsOpen() override;
    void SetMode(int32_t, uint32_t) override {}
    UDI_RC PlayFile(void* port) override;
    UDI_RC PlayPage(int32_t page, void* port) override;
    /// This player draws stored items through the callbacks that it installs itself.
    UDI_RC PlayStoredItem(int16_t, uint16_t, uint32_t, void*) override { return UDIRC_OK; }
    int32_t GetPageCount() override;
    int32_t GetSkippedTagCount() override;
    UDI_RC GetExtents(int32_t page, tagRECT* extent) override;
    UDI_RC GetTruePageSize(int32_t page, tagRECT* size) override;
    UDI_RC GetPreviewExtent(tagRECT* extent) override;
    UDI_RC CheckTextInZUL(int* hasText, int* hasGraphics) override;
    UDI_RC GetColorContext(ColorSystem::ColorContext& context) override;

    const std::u16string& Keywords() const { return m_keywords; }
    const std::u16string& Notes() const { return m_notes; }
    BUDIInputArchive& Archive() { return *m_archive; }
    /// The style sheet that the file recorded last; null when it has none.
    std::unique_ptr<TamClr::ColorStyleSheet> ReadStyleSheet();
    /// The bytes of the last thumbnail that the file recorded; false when it has none.
    bool ReadThumbnail(std::vector<uint8_t>& image);

    /// Plays the out-of-line block at a record index, for a port that asks its caller to draw an item: the callbacks
    /// that the player installs on the port while it plays. 1 when the block played, 0 otherwise.
    static int PlayStoredBlock(void* port, void* item, void* player);
    static int PlayStoredItem(IUDI* port, HMEM__* item, void* player);

private:
    /// A font of the file, named as the font table names it.
    struct DocumentFont {
        int32_t font = 0;
        std::u16string name;
        uint8_t charSet = 0;
        uint32_t style = 0;
        bool hasStyle = false;
        bool embedded = false;
    };
    /// Font number, whether a style is given, and the style.
    using FontKey = std::tuple<int32_t, bool, uint32_t>;

    bool Open(const BUDIMapFontsMode& fontsMode);
    bool ReadFontTable(bool extended);
    /// Finds a font of this process for each of the file's; false when the file cannot be shown here.
    bool MapDocumentFonts(BUDIMapFontsMode mode);
    bool MapFontStyle(uint32_t* font, uint32_t* style) override;
    bool ReadDirectory();
    UDI_RC Play(uint32_t firstIndex, IUDI& port);
    void InterpretRecords(IUDI& port);
    /// False at the end of the data, and false with the archive failed for a header cut short.
    bool ReadRecordHeader(uint32_t& tag, uint32_t& index);
    /// Acts on one record; answers where to jump for a jump that is taken.
    std::optional<uint32_t> Act(uint32_t tag, uint32_t index, IUDI& port);
    /// Plays the records at the position under `index` and goes back to where the read was.
    bool PlayBlock(uint64_t index, IUDI& port);
    void JumpTo(uint64_t index);
    void SkipRecord(uint32_t index);
    void SkipUnknown(uint32_t index);
    void PlayMessageRecord(IUDI& port);
    void PlayStyleSheetMessage(IUDI& port);
    void HoldUntilEnd(uint32_t id);
    void ReadShapeResource(uint32_t index);
    /// The frame of the shape under `index`, loaded again from its record when it was let go; `UDIRC_BADINDEX` when
    /// the slot holds no shape.
    FramePtr ShapeFrame(uint32_t index);
    void ReadAttributeNode(uint32_t index);
    void ReadNodeRecord(uint32_t index);
    void PlayDrawRecord(IUDI& port);
    void ApplyAttributeSet(DISPATTRIB& bundle, const std::vector<uint32_t>& nodes, std::vector<FramePtr>& keepAlive);
    void ReadArrowheadResource(uint32_t index);
    void ReadImageResource(uint32_t index);
    /// Loads a record that keeps an object under its index; false for a record of another kind.
    bool ReadResourceRecord(uint32_t tag, uint32_t index);
    void ReleaseResources();
    void InstallStyleSheet(IUDI& port);
    /// The attribute set of the text messages that follow.
    void ReadTextAttributeSet();
    void ApplyTextAttributeSet(uint32_t id, void* payload);
    void ReportProgress(uint32_t index);

    TamUtils::Stream m_stream;
    std::u16string m_keywords;
    std::u16string m_notes;
    uint32_t m_targetVersion = 0;
    tagRECT m_previewExtent{};
    uint32_t m_hasText = 0;
    uint32_t m_hasGraphics = 0;
    std::vector<DocumentFont> m_fonts;
    std::vector<DocumentFont> m_fontsEx;
    std::map<FontKey, FontKey> m_fontMap;
    std::vector<uint32_t> m_textAttributes;
    std::unique_ptr<DecompressIO> m_input;
    TamUtl::ITaskProgress* m_progress;
    std::unique_ptr<BUDIInputArchive> m_archive;
    std::vector<uint32_t> m_pages;
    std::vector<tagRECT> m_pageExtents;
    ColorSystem::ColorContext m_colorContext;
    const TamClr::ColorStyleSheet* m_callerStyleSheet;
    std::vector<std::unique_ptr<TamClr::ColorStyleSheet>> m_styleSheets;
    bool m_opened = false;
    uint32_t m_skipped = 0;
    uint32_t m_unreadable = 0;
    uint32_t m_recordsRead = 0;
    uint32_t m_progressStart = 0;
    uint32_t m_progressEnd = 0;
    uint32_t m_nesting = 0;
    /// Where the current play or block last moved the input to; a jump must lead beyond it.
    uint64_t m_lastSeek = 0;
    /// Scopes, calls and stored blocks that are running.
    uint32_t m_depth = 0;
    /// The frames of bracket-opening messages, with the id of the message that closes each.
    std::vector<std::pair<uint32_t, FramePtr>> m_heldFrames;
    SharedNodes m_sharedNodes;
    bool m_nodeWithoutChildren = false;
    std::vector<uint8_t> m_nodeBytes;
    /// The lists of a draw record, kept for the next one at the same level of nesting.
    struct DrawLists {
        std::vector<uint32_t> nodes;
        std::vector<uint32_t> alternativeNodes;
        std::vector<FramePtr> keepAlive;
    };
    std::deque<DrawLists> m_drawLists;  ///< A deque, so that a nested draw leaves the outer lists in place.
    size_t m_drawDepth = 0;
};

}  // namespace udi::tagged
