// The port's copy of a text group's attributes.
#include "backend/skia/text/text_state.h"

namespace VekGfx::skia {
namespace {

/// A copy of `original` in `storage`; null for null.
template <typename Record>
Record* Keep(std::optional<Record>& storage, const Record* original) {
    // The pointer leads into `storage`, which is a member of the bundle. A copied bundle would
    // point into the original, hence the deleted copy operations.
    return original ? &storage.emplace(*original) : nullptr;
}

}  // namespace

// A null source leaves the bundle in its default state.
TextBundle::TextBundle(const DISPATTRIB* source) {
    if (!source)
        return;
    m_bundle = DISPATTRIB(Keep(m_fill, source->GetPrimaryFill()), Keep(m_outline, source->GetPrimaryOutline()),
                          Keep(m_lens, source->GetPrimaryLens()));
    // Copying the lens copied only the pointer to its fill, which still leads to the sender's
    // record. It is redirected to a copy of the bundle's own.
    if (m_lens && m_lens->IsTransparency())
        m_lens->bitmap.fill = Keep(m_lensFill, m_lens->bitmap.fill);

    m_bundle.fillMatrix = Keep(m_fillMatrix, source->fillMatrix);
    m_bundle.lensMatrix = Keep(m_lensMatrix, source->lensMatrix);
    m_bundle.overlayHatch = Keep(m_hatch, source->overlayHatch);
    // The link holds pointers too, so it is rebuilt around copies of both colours rather than
    // copied whole.
    if (const TOV_URL* link = source->url) {
        m_bundle.url = &m_link.emplace(TOV_URL{.hatchColor = Keep(m_linkHatchColor, link->hatchColor),
                                               .fillColor = Keep(m_linkFillColor, link->fillColor),
                                               .followShape = link->followShape});
    }
}

}  // namespace VekGfx::skia
