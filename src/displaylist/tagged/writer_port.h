// The back end that records the port stream into a 64-bit display list.
//
// Each message becomes a record. A shape is split into a shape resource, attribute-node resources for the trees of
// its bundle and a draw record that joins them; every resource goes on the release list, which a release record
// empties when the stream sends something that the file does not carry. Pages are scopes, so that a reader can
// play one alone, and the directory at the end gives the record table, the pages and their extents.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "displaylist/tagged/archives.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/glue.h"

struct TOV_OUTLINE;
struct TOV_VISUAL;
struct UDI_COLORSTYLESHEET;
struct UDI_SHAPE;

namespace udi {
struct Thumbnail;
}

namespace udi::tagged {

struct MessageForm;

class CBUDI64Glue final : public CUDIGlue {
public:
    /// The port writes nothing that a reader could open until `Destroy`.
    explicit CBUDI64Glue(const UDI_BUDI_PORT_PARAM& params);
    ~CBUDI64Glue() override;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    /// Closes the scopes and writes the directory and the trailer. 301 when any write of the file failed.
    UDI_RC Destroy() override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RECORDER; }

private:
    UDI_RC Record(UDIMSG_TYPE id, void* payload);
    void NoteFlags(UDIMSG_TYPE id);
    /// The attribute set of a text message, in a record before the message's.
    void WriteTextAttributeSet(const DISPATTRIB* bundle);
    /// An image message, after a record that holds its image.
    void WriteImageMessage(UDIMSG_TYPE id, const void* payload);
    void BeginPage(const UDIBeginPageStruct* page);
    void EndPage();
    void WriteThumbnail(const Thumbnail* thumbnail);
    void WriteStyleSheet(const UDI_COLORSTYLESHEET& record);
    /// Draws each picture that the last record queued into a block of its own, behind a jump.
    void FlushPendingPictures();
    UDI_RC DrawPicture(const PendingPicture& picture);
    void WriteMessage(const MessageForm& form, const void* payload);
    /// A shape's outline, recorded as a filled shape of its own for readers that cannot draw it.
    struct OutlineShape {
        uint32_t shape = 0;
        std::vector<uint32_t> attributes;
        bool behindFill = false;
        uint32_t needed = 0;  ///< The oldest reader version that draws the outline itself.
    };

    void WriteShape(UDIMSG_TYPE id, const UDI_SHAPE& shape);
    uint32_t WriteShapeResource(UDIMSG_TYPE id, const UDI_SHAPE& shape);
    /// With an alternative set, readers that know the newer tag take the first set and older ones the second.
    void WriteDrawRecord(uint32_t shape, const std::vector<uint32_t>& attributes,
                         const std::vector<uint32_t>* alternative = nullptr);
    std::optional<OutlineShape> WriteOutlineAsShape(UDIMSG_TYPE id, const UDI_SHAPE& shape);
    /// For readers that cannot mirror alternate tiles, an attribute set whose fill holds the mirrored tiles
    /// themselves. Shapes get one only for readers older than outlines; a shape's outline that needs a stroke
    /// position is then left out of it.
    std::optional<std::vector<uint32_t>> WriteMirroredPatternAlternative(const DISPATTRIB* bundle, bool forShape);
    uint32_t NeededVersion(const TOV_OUTLINE& outline);
    std::vector<uint32_t> WriteAttributeSet(const DISPATTRIB* bundle);
    uint32_t WriteAttributeNode(const TOV_VISUAL& node, uint32_t depth);
    void WriteDirectory();
    void StartExtentPort();

    UDI_BUDI_PORT_PARAM m_params;
    std::unique_ptr<CompressIO> m_io;
    std::unique_ptr<BUDIOutputArchive> m_archive;
    std::vector<uint32_t> m_pages;
    std::deque<tagRECT> m_pageExtents;  ///< The extent port widens the last one, so they must not move.
    PortPtr m_extentPort;
    uint32_t m_openPages = 0;
    uint32_t m_hasText = 0;
    uint32_t m_hasGraphics = 0;
    uint32_t m_pictureNesting = 0;
    bool m_writeFailed = false;  ///< A record could not reach the output.
    /// Fills made for alternatives, whose pictures may be drawn after the record that names them.
    std::vector<std::unique_ptr<TOV_FILL>> m_ownedFills;
    /// The words of the last draw record, kept for the room they have.
    std::vector<uint32_t> m_drawRecord;
};

}  // namespace udi::tagged
