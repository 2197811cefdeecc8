// The back end that records the message stream into a classic display-list file, in the 16- or 32-bit form.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/record/writer.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/extent_port.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/color_context.h"

struct UDI_BSPLINE;
struct UDI_CLIPPINGREGION;
struct UDI_IMAGE;
struct UDI_POLYCURVEIMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_MAPPINGMODE;
struct UDI_SHAPEATTRIB;
struct UDI_RIP_PORT_PARAM;
struct BUDITempFileRef;
namespace udi {
struct AreaImageRequest;
struct ExpandedPart;
struct Thumbnail;
}  // namespace udi
struct UDIBeginLayerStruct;
struct OBJECT_PROP;
struct UDIBeginPageStruct;
struct UDIDocLayoutInfo;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;
struct UDI_DRAWCHARS;
struct UDI_SIMPLETEXT;
struct UDI_TEXTSTREAM;
struct UDI_TEXTFRAME;
struct UDI_CHARACTERS;
struct TOV_TXT_Attributes;
struct TOV_TXT_CharInfo;

/// The file starts at the stream's position when the port is made and is complete once `Destroy` has answered.
/// Pages open by themselves for drawing that comes outside one. The byte order is always the machine's own.
class CBUDIRecorder final : public CUDIGlue {
public:
    /// Writes the header at once; a failure there shows in the answers of later messages and of `Destroy`.
    explicit CBUDIRecorder(UDI_BUDI_PORT_PARAM& params);
    ~CBUDIRecorder() override;

    using IUDI::ObjectConductor;
    using IUDI::Request;

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    /// What the file can hold. Kinds of content that are not recorded yet are refused, so that the stages before
    /// this port break them down into what is.
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RECORDER; }
    /// Ends the open page, writes the tables, the index and the notes, and completes the header. Answers the first
    /// failure of the whole recording, else 0.
    UDI_RC Destroy() override;
    /// As a source colour context with all three profiles.
    void SetOutputColorContext(const ColorSystem::ColorContext& context) override;

private:
    /// One open structure, with what its closing record needs.
    struct StructureFrame {
        enum Kind : uint32_t {
            kDocument = 0,
            kPage = 9,
            kLayer = 11,
            kGroup = 13,
            kProcedure = 17,
            kTextStream = 20,
            kClip = 88,
            kMapping = 91,  ///< a transform frame: its matrix maps what lies above it
            kTransform = 94,
        };

        bool IsTransform() const { return kind == kMapping || kind == kTransform; }

        uint32_t kind = kDocument;
        MATRIX matrix;
        uint32_t groupCount = 0;
        /// Extent of what the structure holds, with y growing upward; starts empty.
        tagRECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        uint32_t offset = 0;  ///< where the closing record patches the begin record
        uint16_t childCount = 0;
        uint32_t recordCount = 0;
        /// For a clip to a band: the band, to which the content's extent is cut when the clip ends.
        std::optional<UDIRGN> band;
        tagRECT clipBox{};  ///< for a clip: the box of its region
    };

    static constexpr uint32_t kPageBegunAutomatically = 1;
    static constexpr uint32_t kPageVisualEffects = 2;  ///< a record on the page carries visual effects
    static constexpr uint32_t kPageTransformed = 8;
    static constexpr uint32_t kPageMapped = 16;

    UDI_RC BeginPage(bool automatic, const UDIBeginPageStruct* page);
    UDI_RC EndPage();
    UDI_RC BeginDocument(const UDIDocLayoutInfo* layout);
    /// Takes the context for the file, unless the creation record gave the document's own, and writes it when the
    /// first page waits for it.
    UDI_RC SetColorContext(const UDI_COLORCONTEXT& context);
    UDI_RC BeginLayer(const UDIBeginLayerStruct* layer);
    UDI_RC EndLayer();
    UDI_RC BeginGroup(const OBJECT_PROP* properties);
    UDI_RC EndGroup();
    UDI_RC EnsurePage();
    /// Whether the picture of a pattern fill can be drawn into its procedure: by its own function or the caller's.
    bool CanDrawPicture(const TOV_FILL* fill) const;
    /// Whether records go into a page or a procedure, not between chunks.
    bool InContent() const { return m_page != 0 || m_procedureDepth > 0; }
    UDI_RC BeginProcedure(uint32_t kind, uint16_t number, uint32_t& chunkOffset);
    UDI_RC EndProcedure(uint32_t kind, uint16_t number);
    /// Writes procedure `number`, drawn by its own function or the caller's.
    UDI_RC WriteVectorProcedure(uint16_t number);
    /// Writes procedure `number`, the content of a container, drawn by the caller's draw-below-item function.
    UDI_RC WriteBelowItemProcedure(uint16_t number);
    /// Writes procedure `number`, which holds the lines of a hatch over the box of its tile.
    UDI_RC WriteHatchProcedure(uint16_t number);
    /// Ends a procedure drawn for a pattern, with `drawn` the answer of what drew it.
    UDI_RC EndPatternProcedure(uint16_t number, int drawn, uint32_t outerSection);
    /// Writes the procedures that records refer to and that have no chunk yet; with `marked`, behind a mark that
    /// readers of the page jump over.
    UDI_RC FlushPending(bool marked);
    /// Writes the image lists of the two-colour tiles and images that records name and that have none yet.
    UDI_RC FlushImages(bool marked);
    UDI_RC RecordImage(UDI_IMAGE* image);
    UDI_RC RecordMesh(const UDI_MESHOBJECTDATA* mesh);
    /// The picture of a mesh as the chain would draw it, over `area`, the part of its contour inside its box;
    /// null when it has none, or with `clippedAway` when nothing of the contour lies inside the box.
    udi::ImagePtr MeshPicture(const UDI_MESHOBJECTDATA& mesh, tagRECT& area, bool& clippedAway);
    UDI_RC AddClipRegion(const UDI_CLIPPINGREGION* clip);
    UDI_RC RemoveLastClipRegion();
    UDI_RC ClearClipping();
    UDI_RC AddGlobalTransform(const MATRIX* matrix);
    UDI_RC RestoreGlobalTransform();
    UDI_RC PushMappingMode(const UDI_MAPPINGMODE* mapping);
    UDI_RC PopMappingMode();
    UDI_RC WriteThumbnail(const udi::Thumbnail* thumbnail);
    /// Opens or closes a part that a filter made of one message, which readers that know the message skip or play.
    UDI_RC BeginMarkedPart(udi::ExpandedPart* part, bool native);
    UDI_RC EndMarkedPart(const udi::ExpandedPart* part, bool native);
    UDI_RC BeginNestedPage();
    UDI_RC EndNestedPage();
    UDI_RC BeginKeyedBlock(BUDITempFileRef* block);
    UDI_RC EndKeyedBlock(const BUDITempFileRef* block);
    /// A table, row, cell, cell text or extrusion message, which begins the automatic page first.
    UDI_RC RecordTablePart(UDIMSG_TYPE id, void* payload);
    /// Writes a record of the state that follows, inside a page only: outside one it would be bytes that no reader
    /// sees. The state itself is kept either way.
    template <class Write>
    UDI_RC RecordState(Write write);
    /// Ends the clip regions above the innermost frame of `kind`, or above all with `throughAll`, writing their
    /// removals when `writeRemovals`.
    UDI_RC CloseClipRegions(uint32_t kind, bool throughAll, bool writeRemovals);
    void RemoveTransformFrame(uint32_t kind);
    /// The innermost frame that is no transform; null when none.
    StructureFrame* CurrentFrame();
    template <class Shape, class Write>
    UDI_RC RecordShape(const Shape* shape, Write write);
    /// A B-spline as the curve of its Bezier form, which also keeps the spline's own points where the form can.
    UDI_RC RecordBSpline(const UDI_BSPLINE* spline);
    /// An image inside a curve: the curve as a clip around the image.
    UDI_RC RecordPolyCurveImage(UDI_POLYCURVEIMAGE* image);
    /// Before a shape whose outline is a wide line: the same drawing as plain filled curves, for readers that draw
    /// no wide lines, behind a mark that the others jump over.
    UDI_RC WriteWideLineFallback(const DISPATTRIB& bundle, std::span<const tagPOINT> points,
                                 std::span<const NODETYPE> types, const tagRECT& box);
    UDI_RC Finish();
    /// For a group composed before it reaches the file: what lies below it, which the file does not keep.
    int64_t AnswerAreaImage(udi::AreaImageRequest* request) const;
    /// For a group composed before it reaches the file: the raster that `area` is composed in.
    int64_t DescribeRaster(UDI_RIP_PORT_PARAM* params, const tagRECT* area);

    // Text.
    /// `box` grown as far as the outline of the bundle, if any, can reach round the characters.
    tagRECT WithOutline(const tagRECT& box, const DISPATTRIB* bundle);
    UDI_RC BeginTextGroup(const UDI_TEXTGROUP* group);
    UDI_RC RecordTextStyle(const UDI_TEXTSTYLE* style);
    UDI_RC RecordDrawChars(const UDI_DRAWCHARS* run);
    UDI_RC RecordSimpleText(const UDI_SIMPLETEXT* text);
    /// Messages that only belong inside a text group, which go where the group went.
    UDI_RC RecordInTextGroup(UDIMSG_TYPE id, void* payload);
    UDI_RC BeginTextStream(const UDI_TEXTSTREAM* stream);
    UDI_RC EndTextStream();
    UDI_RC BeginParagraph(TOV_TXT_Attributes* paragraph);
    UDI_RC EndParagraph();
    UDI_RC RecordCharInfo(const TOV_TXT_CharInfo* info);
    UDI_RC RecordCharacters(const UDI_CHARACTERS* characters);
    UDI_RC RecordTextFrame(const UDI_TEXTFRAME* frame);

    void PushStructure(uint32_t kind, uint32_t offset);
    /// Takes the innermost frame of `kind` off the stack, merging its box and count into the frame around it.
    std::optional<StructureFrame> PopStructure(uint32_t kind, bool mergeExtent = true);
    void ExtendExtent(const tagRECT& box);
    /// Adds `box` to the innermost structure among the first `depth` frames of the stack, through the transforms
    /// on the way.
    void ExtendExtentBelow(size_t depth, const tagRECT& box);
    /// A band bounds one axis only: when its frame, which stood `depth` frames deep, goes, what was drawn inside it
    /// counts for the structure around it, cut to the band.
    void MergeBandContent(const StructureFrame& band, size_t depth);
    void Count();
    /// Marks the page or procedure being written when `bundle` carries visual effects.
    void NoteVisualEffects(const DISPATTRIB* bundle);
    /// Keeps the first failure, for `Destroy`.
    UDI_RC Note(UDI_RC result);
    /// The message's work, without the guard of `ObjectConductor`.
    UDI_RC Record(UDIMSG_TYPE id, void* payload);

    std::unique_ptr<CBUDIXRefTables> m_tables;
    std::unique_ptr<CBUDIWriter> m_writer;
    /// Measures how far the stroke of a shape reaches.
    CUDIExtent m_extentPort;
    std::vector<StructureFrame> m_structures;
    std::u16string m_notes;
    std::u16string m_keywords;
    uint16_t m_page = 0;
    uint16_t m_layer = 0;
    uint32_t m_groupCount = 0;
    /// For each begin-group that was refused and not yet ended, how many groups were open when it came.
    std::vector<uint32_t> m_refusedGroups;
    uint32_t m_pageFlags = 0;
    std::vector<uint32_t> m_savedPageFlags;  ///< the flags of what lies around each open procedure
    uint32_t m_procedureDepth = 0;
    /// The kind of procedure or resource being written; no page begins by itself while it is not 0.
    uint32_t m_section = 0;
    uint16_t m_firstPendingProcedure = 1;  ///< procedures before it all have their chunks
    uint16_t m_firstPendingBitmap = 1;     ///< two-colour tiles before it all have their image lists
    uint16_t m_firstPendingFile = 1;       ///< images before it all have their image lists
    /// A keyed block: the key the caller gave, its place in the table, and the number that marks its content.
    struct KeyedBlock {
        uint32_t key = 0;
        uint32_t index = 0;
        uint32_t blockNumber = 0;
    };
    static constexpr uint32_t kNoBlock = UINT32_MAX;

    std::vector<KeyedBlock> m_keyedBlocks;
    /// The open keyed blocks, and for each page begun inside a page a copy of the block around it.
    std::vector<KeyedBlock> m_blockStack;
    uint32_t m_nextBlockNumber = 1;
    uint32_t m_currentBlock = 0;
    uint16_t m_nestedPages = 0;
    uint32_t m_extentOffset = 0;
    uint32_t m_thumbnailOffset = budi::kNoOffset;
    std::vector<MATRIX> m_globalTransforms;  ///< each the product of those before it
    std::vector<BUDIMapping> m_mappings;
    /// The colours of the document, when its creator named them, in place of every context that the stream sends.
    std::optional<ColorSystem::ColorContext> m_documentColors;
    std::optional<UDI_COLORCONTEXT> m_ownContext;
    bool m_firstPageBegun = false;
    bool m_contextPending = false;
    UDI_RC m_failure = UDIRC_OK;
    bool m_destroyed = false;
    /// A message broke off half way, when memory ran out or a callback threw: what the recorder keeps of the file
    /// may be half updated, so it writes nothing more and every later message answers `m_failure`.
    bool m_brokenOff = false;

    /// The font of the runs of the open text group.
    struct TextStyle {
        int32_t fontId = 0;
        FONTSTYLE style = 0;
        int32_t size = 0;
        int32_t angle = 0;
        bool glyphs = false;  ///< The runs are glyph indices.
    };
    TextStyle m_textStyle;
    /// The bundle, matrix and box of the open text group, which its runs are drawn with.
    const DISPATTRIB* m_textBundle = nullptr;
    MATRIX m_textMatrix;
    tagRECT m_textBox{};
    /// The open text groups, each true when it was left to the port below, with what it holds.
    std::vector<bool> m_textGroups;
    /// The open text stream.
    struct TextStream {
        bool open = false;
        bool paragraphOpen = false;
        uint32_t beginOffset = 0;
        uint16_t frameCount = 0;
        uint16_t paragraphCount = 0;
        udi::FontSet paragraphFonts;
    };
    TextStream m_textStream;
};
