// The zoom filter: the geometry in clips, and in the messages that give a drawing its structure.
#include "filter/payload_copies.h"
#include "filter/zoom/zoom_filter.h"
#include "port/owned_region.h"
#include "port/send.h"
#include "vekgfx/core/object_properties.h"

using namespace VekGfx;

namespace {

/// Changes a shallow copy of a record, and points it at zoomed copies, which last as long as this object, of what it
/// borrows.
class RecordZoomer {
public:
    // The matrix is held by reference and has to outlive this object. The message is kept because
    // one record type can serve several messages that need different treatment.
    RecordZoomer(const MATRIX& zoom, UDIMSG_TYPE message) : m_zoom(zoom), m_message(message) {}

    void Zoom(UDI_CLIPPINGREGION& clip) { Replace(clip.region); }
    void Zoom(UDI_TEXTFRAME& frame) { Replace(frame.matrix); }
    void Zoom(UDIBEGINSYMBOL& symbol) { Replace(symbol.bbox); }
    void Zoom(UDIBEGINREFSYMBOL& reference) { ZoomPlacement(reference); }
    void Zoom(UDIOLEObjectStruct& object) { Zoom(object.bounds); }

    void Zoom(UDIBEGINTWEEN& tween) {
        if (!tween.steps)
            return;
        // The steps are borrowed from the sender, so the whole array is copied before any step is
        // changed. `m_copies` keeps the array alive after this method returns.
        auto& steps = m_copies.Copy(std::vector<UDITWEEN>(tween.steps, tween.steps + tween.count));
        for (UDITWEEN& step : steps)
            ZoomPlacement(step);
        tween.steps = steps.data();
    }

    void Zoom(OBJECT_PROP& properties) {
        for (OBJECT_PROP::NamedEntry& entry : properties.namedEntries)
            Zoom(entry);
        // Of the messages that carry this record, only the start of a group has its box zoomed.
        // The start of an object passes its box on as it came.
        if (m_message == UDIMSG_BEGINGROUP)
            Replace(properties.bbox);
    }

    void Zoom(UDI_CONNECTOR& connector) {
        Zoom(connector.start);
        Zoom(connector.end);
    }

private:
    void Zoom(OBJECT_PROP::NamedEntry& entry) const { entry.point = m_zoom.TransformPoint(entry.point); }
    // The result is again upright, so a rotation enlarges it: a square of 10 by 10 turned by 45
    // degrees gets a box of about 14 by 14.
    void Zoom(tagRECT& rect) const { rect = TamMath::GetTransformedBBox(rect, m_zoom); }
    // The order matters. A shift by 10 followed by doubling takes 0 to 20, while doubling followed
    // by the shift takes it to 10. CZoomFilter::Zoomed multiplies the same way round.
    void Zoom(MATRIX& matrix) const { matrix = m_zoom * matrix; }

    // Lenses of other kinds go down unchanged.
    void Zoom(TOV_LENS& lens) const {
        if (lens.kind == LensKind::Bitmap)
            ZoomLensBox(lens.bitmap, m_zoom);
    }

    void Zoom(UDIRGN& region) {
        OwnedRegion closed;
        // `m_copies` owns the result before it is filled, so what `region` is assigned from lasts
        // until the record has been sent. The closed copy is needed only for the transformation
        // and ends with this method.
        OwnedRegion& zoomed = m_copies.Adopt(std::make_unique<OwnedRegion>());
        if (!UDIRGNCopyClosed(&region, closed.put()) || !UDIRGNTransform(closed.get(), zoomed.put(), &m_zoom))
            throw std::bad_alloc();
        region = *zoomed;
    }

    template <typename Placed>
    void ZoomPlacement(Placed& placed) {
        constexpr size_t kTransparency = 1;
        Replace(placed.matrix);
        Replace(placed.clipRegion);
        // Only the lens at this index is rewritten; the others in the array stay as they are.
        Replace(placed.lenses[kTransparency]);
    }

    template <typename Member>
    void Replace(Member*& member) {
        member = m_copies.Edited(member, [this](Member& copy) { Zoom(copy); });
    }

    const MATRIX& m_zoom;
    UDIMSG_TYPE m_message;
    PayloadCopies m_copies;
};

template <UDIMSG_TYPE Id>
UDI_RC SendZoomed(IUDI& filter, const MATRIX& zoom, void* payload) {
    // Has to live until SendDown returns, because `copy` then points at what the zoomer holds. The
    // sender's payload itself is only read.
    RecordZoomer zoomer(zoom, Id);
    PayloadType<Id> copy = *PayloadOf<Id>(payload);
    zoomer.Zoom(copy);
    return SendDown<Id>(filter, copy);
}

}  // namespace

// The last stop for a message: an empty answer travels back through Rewrite to ObjectConductor,
// which passes the payload on unzoomed.
std::optional<UDI_RC> CZoomFilter::RewriteStructure(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_ADDCLIPPINGREGION: return SendZoomed<UDIMSG_ADDCLIPPINGREGION>(*this, m_zoom, payload);
        case UDIMSG_TEXTFRAME: return SendZoomed<UDIMSG_TEXTFRAME>(*this, m_zoom, payload);
        case UDIMSG_BEGINSYMBOL: return SendZoomed<UDIMSG_BEGINSYMBOL>(*this, m_zoom, payload);
        case UDIMSG_BEGINREFSYMBOL: return SendZoomed<UDIMSG_BEGINREFSYMBOL>(*this, m_zoom, payload);
        case UDIMSG_BEGINTWEEN: return SendZoomed<UDIMSG_BEGINTWEEN>(*this, m_zoom, payload);
        case UDIMSG_BEGINTWEEN2: return SendZoomed<UDIMSG_BEGINTWEEN2>(*this, m_zoom, payload);
        case UDIMSG_OLEOBJECT: return SendZoomed<UDIMSG_OLEOBJECT>(*this, m_zoom, payload);
        case UDIMSG_BEGINGROUP: return SendZoomed<UDIMSG_BEGINGROUP>(*this, m_zoom, payload);
        case UDIMSG_BEGINOBJECT: return SendZoomed<UDIMSG_BEGINOBJECT>(*this, m_zoom, payload);
        case UDIMSG_BEGINCONNECTOR: return SendZoomed<UDIMSG_BEGINCONNECTOR>(*this, m_zoom, payload);
        case UDIMSG_ENDCONNECTOR: return SendZoomed<UDIMSG_ENDCONNECTOR>(*this, m_zoom, payload);
        default: return std::nullopt;
    }
}
