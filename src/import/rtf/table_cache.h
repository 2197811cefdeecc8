// The content of a table while it is read. A table's begin message needs its column and row counts, which are known
// only at its end, and a row's cells may be defined only after their text; so the table, and each cell of a row that
// is not defined yet, is recorded first and written to the real port at the end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/geometry.h"

namespace vek::rtf {

/// Paddings that a document does not give.
inline constexpr int32_t kUnsetPadding = 0x15000000;
/// The width of a cell that a row leaves undefined.
inline constexpr int32_t kDefaultCellWidth = 254000;
/// The pages of one list of cells recorded before their row's definition: well within what a display list numbers.
inline constexpr uint32_t kCellListPages = 4096;

/// One cell of a row definition.
struct CRTF_CellDefinition {
    enum Side : size_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

    CRTF_CellDefinition();

    int32_t width = kDefaultCellWidth;
    int32_t verticalAlignment = 0;  ///< 0 top, 1 centre, 2 bottom.
    uint8_t mergeFirst = 0;
    uint8_t mergeContinue = 0;
    TOV_FILL fill;
    int32_t backgroundColor = -1;  ///< Entries of the colour table; -1 for none.
    int32_t foregroundColor = -1;
    int32_t shading = 0;  ///< Of the foreground over the background, in hundredths of a percent.
    std::array<TOV_OUTLINE, 4> borders;
    std::array<bool, 4> bordersDefined{};
    std::array<int32_t, 4> paddings{kUnsetPadding, kUnsetPadding, kUnsetPadding, kUnsetPadding};
};

struct CRTF_RowDefinition {
    uint8_t heightMode = 1;  ///< 1 exact or unset, 0 at least.
    int32_t height = 0;
    int32_t gap = 0;  ///< Twice the half gap between cells.
    std::vector<std::shared_ptr<CRTF_CellDefinition>> cells;
};

/// A picture drawn into a recording. The list keeps its drawing but not the brackets around it, which carry the
/// picture's record for the port; they travel beside the list, placed by the text streams that came before them.
struct CRTF_InlinePicture {
    uint32_t streamEnds = 0;  ///< The text streams ended in the list before the picture.
    bool clipped = false;     ///< Drawn inside a clip of its own, which the list holds, as metafiles are.
    TOVTXTFrameInfo record;
};

/// One display list in memory: a recorder writes it while the document is read, then it is played back.
struct CRTF_DisplayListCache {
    CRTF_DisplayListCache() = default;
    CRTF_DisplayListCache(const CRTF_DisplayListCache&) = delete;
    CRTF_DisplayListCache& operator=(const CRTF_DisplayListCache&) = delete;
    ~CRTF_DisplayListCache() { ReleaseCache(); }

    /// Destroys the recorder when there is one and releases the stream.
    void ReleaseCache();

    std::vector<uint8_t> data;
    TamUtils::Stream stream;
    IUDI* recorder = nullptr;    ///< The top of the recorder's chain, owned.
    IUDI* pageFilter = nullptr;  ///< The cached-table filter in the recorder's chain, when it has one.
    uint32_t pages = 0;          ///< The pages that the writer began in the list.
    uint32_t streamEnds = 0;     ///< Text streams ended in the list so far.
    std::vector<CRTF_InlinePicture> pictures;
};

/// A cell recorded before its row's definition: one page of one of the table's lists of such cells.
struct CRTF_CachedCell {
    uint32_t list = 0;            ///< Of the writer's cell lists.
    uint32_t page = 0;            ///< From 1.
    uint32_t firstStreamEnd = 0;  ///< The text streams that the list ended before the cell.
    uint32_t streamEnds = 0;      ///< Those that the cell ended.
    size_t firstPicture = 0;      ///< The list's pictures before the cell's own.
    size_t pictures = 0;
    bool closed = false;  ///< Its page is ended and it can be played.
};

/// Sits directly below a port that receives a recorded table and keeps the recording's page and layer brackets
/// from the rest of the chain.
class CZULCachedTableFilter final : public IUDI {
public:
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_TYPE{}; }
};

/// Writes one table: its rows and cells go into the table cache while the document is read, and the whole table
/// to the real port at its end.
class CRTF_TableWriter {
public:
    /// Starts a recording in `cache`: a recorder of the classic display list in memory.
    static bool OpenCache(CRTF_DisplayListCache& cache);
    /// Ends the recording of `cache` and opens its list for reading.
    static bool CloseCacheForReading(CRTF_DisplayListCache& cache);
    /// Opens `cache` in a new record, begins the recording's page and puts a cached-table filter below the recorder,
    /// so that the page messages of what is recorded into it stay out. The recorder is the port to write to.
    static bool OpenRecording(std::unique_ptr<CRTF_DisplayListCache>& cache);

    /// Begins the recording of a cell of a row not defined yet, as a new page of the cell list. Its recorder is the
    /// port to write to.
    bool OpenCachedCell();
    /// Ends the page of the cell that `OpenCachedCell` began.
    bool CloseCachedCell();
    bool BeginCell();
    bool EndCell();
    bool NextCell(IUDI*& readerPort);
    bool EndRow(IUDI*& readerPort, std::shared_ptr<CRTF_RowDefinition> definition);
    bool ReplayCachedCells();
    bool WriteTable(IUDI*& readerPort, tagRECT* result);
    void Reset(IUDI*& readerPort);

    IUDI* port = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    uint32_t rowCells = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::shared_ptr<CRTF_RowDefinition> rowDefinition;
    uint32_t cellIndex = 0;
    std::unique_ptr<CRTF_DisplayListCache> tableCache;
    /// Every cell of the table that came before its row's definition, each on a page of its own, in the order of
    /// the document; a list takes `kCellListPages` at most. The lists are kept until the table is written, and each
    /// page is played there straight after the begin-text message of its cell.
    std::vector<std::unique_ptr<CRTF_DisplayListCache>> cellLists;
    /// The cells of the row being recorded before its definition, in cell order.
    std::vector<CRTF_CachedCell> cellCaches;
    /// For each cell of the cell lists that the table holds: the number (from 0) of the table's begin-text message
    /// after which it is played, and where it lies.
    struct KeptCell {
        uint32_t cellText = 0;
        uint32_t list = 0;
        uint32_t page = 0;
    };
    std::vector<KeptCell> keptCells;
    /// The cells whose text the table cache has begun so far.
    uint32_t cellTexts = 0;

    /// The recorder of the whole table, or null.
    IUDI* Recorder() const { return tableCache ? tableCache->recorder : nullptr; }
    /// The recorder of the cell being recorded before its row's definition, or null.
    IUDI* CellRecorder() const { return cellLists.empty() ? nullptr : cellLists.back()->recorder; }
    /// The cache that `recorder` writes, or null when it is none of this table's.
    CRTF_DisplayListCache* CacheRecordedBy(const IUDI* recorder) const;

private:
    const CRTF_CellDefinition* CurrentCell() const;
};

/// The table that the reader is in: the definition of the row being read and the writer of the whole.
struct CRTF_Table {
    bool rowOpen = false;
    bool cellTextOpen = false;
    bool discardingText = false;  ///< In a cell merged into the one before, whose text has no place.
    int32_t rowLeft = 0;
    int32_t previousRight = 0;
    CRTF_TableWriter writer;
    std::shared_ptr<CRTF_RowDefinition> row = std::make_shared<CRTF_RowDefinition>();
    int32_t cellIndex = -1;
    int32_t cellAlignment = 0;      ///< Vertical, of the cell whose text is open.
    TOV_OUTLINE* border = nullptr;  ///< The border that the border words define.
    bool* borderDefined = nullptr;

    /// The definition at the current index, made when it does not exist yet; null while no index is set.
    CRTF_CellDefinition* CurrentDefinition();
    void SelectBorder(size_t side);
};

}  // namespace vek::rtf
