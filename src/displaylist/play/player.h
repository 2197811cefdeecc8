// The player of the classic display list.
//
// Opening reads the header, the master index and the page, layer, procedure, image-file and offset indices into the
// reference tables. Playing walks the commands of a page, procedure or stored stretch and turns each into port
// messages. A damaged file either does not open or plays as far as it can, ending with a result code; nothing that
// the file says can make the player loop, recurse or allocate beyond what the file's bytes can hold.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/input.h"
#include "displaylist/play/reader.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/displaylist/player.h"
#include "vekplatform/host/progress.h"
#include "vekplatform/io/stream.h"

class IUDI;

/// The classic player on `stream`, which stands at the start of a RIFF "ZUL1" file; null when the file cannot be
/// opened. `progress` may be null and must outlive the player.
std::unique_ptr<IBUDIPlayer> BUDICreateClassicPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                                                     const BUDIMapFontsMode& fontsMode);

class CBUDIPlayer final : public IBUDIPlayer {
public:
    /// Plays at most this many nested command runs: stored items inside stored items.
    static constexpr uint32_t kMaxNesting = 16;
    /// A run ends once this many of its commands have failed or were unknown.
    static constexpr uint32_t kMaxUnknownCommands = 512;

    CBUDIPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress, const BUDIMapFontsMode& fontsMode);
    ~CBUDIPlayer() override;

    bool IsOpen() override { return m_open; }
    void SetMode(int32_t mode, uint32_t argument) override;
    UDI_RC PlayFile(void* port) override;
    UDI_RC PlayPage(int32_t page, void* port) override;
    UDI_RC PlayStoredItem(int16_t item, uint16_t secondItem, uint32_t kind, void* port) override;
    int32_t GetPageCount() override;
    int32_t GetSkippedTagCount() override;
    UDI_RC GetExtents(int32_t page, tagRECT* extent) override;
    UDI_RC GetTruePageSize(int32_t page, tagRECT* size) override { return GetExtents(page, size); }
    UDI_RC GetPreviewExtent(tagRECT* extent) override;
    UDI_RC CheckTextInZUL(int* hasText, int* hasGraphics) override;
    UDI_RC GetColorContext(ColorSystem::ColorContext& context) override;

    /// The tables that opening filled in.
    const CBUDIXRefTables& GetTables() const { return *m_tables; }

    /// The header's values, for the queries of the playback interface.
    uint16_t GetMajorVersion() const { return m_majorVersion; }
    bool IsSixteenBit() const { return m_sixteenBit; }
    double GetCoordinateFactor() const { return m_factor; }

private:
    /// The state of one run of commands.
    struct Run {
        uint32_t endCode = 0;
        bool colorContextSent = false;
        bool textStreamEnded = false;
        bool skippingTextObject = false;
        bool textStreamSkipAllowed = false;
        uint32_t unknownCommands = 0;
        /// For each clip record of this run still open, whether the port took its clip: only those are removed.
        std::vector<bool> clipsAdded;
    };

    /// What a handled command leaves behind besides its result.
    enum class Flow {
        kNext,      ///< go on at the command's end
        kJumped,    ///< the command moved the position itself
        kLeftPage,  ///< the page is not shown and its chunk has been left
    };

    bool Open();
    UDI_RC ReadHeader();
    UDI_RC ReadIndices();
    UDI_RC ReadPages();
    UDI_RC ReadProcedures();
    UDI_RC ReadOffsetLists();
    UDI_RC ReadFiles();
    UDI_RC ReadReferenceLists();
    /// Maps every font of the font table onto an installed font.
    UDI_RC MapFonts();
    void SumProgressTotal();

    UDI_RC PlayCommands(uint32_t endCode, IUDI& port);
    /// Notes that memory ran out, which ends every run of the play with 201.
    UDI_RC OutOfMemory();
    UDI_RC RunCommands(Run& run, IUDI& port);
    UDI_RC PlayCommand(const BUDICommand& command, Run& run, IUDI& port, Flow& flow);
    UDI_RC PlayBeginPage(Run& run, IUDI& port, Flow& flow);
    UDI_RC PlayEndPage(IUDI& port);
    /// Plays the rest of the page into the lens tracker, and comes back to where it stood.
    UDI_RC PlayLensPrePass(const BUDIPageRecord& record, IUDI& port);
    UDI_RC PlayJump(uint32_t code, Flow& flow);
    UDI_RC PlayMappingMode(IUDI& port);
    UDI_RC PlayShape(uint32_t code, IUDI& port);
    UDI_RC PlayBeginLayer(IUDI& port);
    UDI_RC PlayText(uint32_t code, IUDI& port);
    UDI_RC PlayImage(IUDI& port);
    /// Whether a shape of this box is left out: it is turned inside out on an axis that is not mirrored, or the port
    /// does not show it.
    bool IsCulled(const tagRECT& box, IUDI& port);
    UDI_RC PlayLensItem(uint32_t firstOffset, uint32_t secondOffset, IUDI& port);
    UDI_RC ReadPlns(uint32_t offset, BUDIPlnsRecord& record);
    /// The offset of the first command of a stored stretch at `offset`, past a page's header and its begin-page
    /// record when a page chunk stands there.
    int64_t StretchStart(uint32_t offset);
    bool ReportProgress();
    UDI_RC ScanTextAndGraphics(uint32_t endCode, bool& hasText, bool& hasGraphics);
    bool Is32BitOnly(uint32_t code) const;

    TamUtils::Stream m_stream;
    std::unique_ptr<CBUDIInput> m_input;
    std::unique_ptr<CBUDIXRefTables> m_tables;
    std::unique_ptr<CBUDIReader> m_reader;
    TamUtl::ITaskProgress* m_progress;
    BUDIMapFontsMode m_fontsMode;
    bool m_open = false;

    // From the header.
    double m_factor = 1.0;
    uint32_t m_byteOrder = 0;
    bool m_sixteenBit = false;
    uint16_t m_majorVersion = 0;
    uint16_t m_minorVersion = 0;
    std::array<uint32_t, 6> m_headerValues{};
    tagRECT m_box{};
    uint32_t m_commandCount = 0;
    BUDIMasterIndex m_masterIndex;

    // Kept between plays.
    UDI_COLORCONTEXT m_colorContext;
    bool m_cullX = true;
    bool m_cullY = true;
    uint32_t m_mappingPushes = 0;
    uint32_t m_tintPushes = 0;
    uint32_t m_pageFlags = 0;
    bool m_pageLeft = false;
    int32_t m_mode = kModeIdle;
    uint32_t m_modeArgument = 0;
    bool m_lensItemPlaying = false;
    tagRECT m_lensItemRect{};

    // Progress.
    uint32_t m_progressMark = 0;
    uint32_t m_progressStep = 0;
    uint32_t m_progressCounter = 0;
    uint32_t m_progressTotal = 0;

    /// The bundles of the open text groups: the group's own, and the one of the text style last set in it. The ports
    /// draw with them until the group ends.
    struct TextGroup {
        std::unique_ptr<BUDIAttributes> group;
        std::unique_ptr<BUDIAttributes> style;
    };
    std::vector<TextGroup> m_textGroups;

    uint32_t m_nesting = 0;
    std::vector<uint16_t> m_itemsPlaying;
    /// Memory ran out during the present play, also inside a stored item that a port asked for.
    bool m_outOfMemory = false;
};
