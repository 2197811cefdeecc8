// The flat calls on lens lists and their caches.
#include <algorithm>
#include <new>

#include "filter/lens/lens_list.h"
#include "port/guarded.h"
#include "vekgfx/port/lens_calls.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

CLensList* ListOf(void* list) {
    return static_cast<CLensList*>(list);
}

/// The same area with left below right and bottom below top.
tagRECT Ordered(const tagRECT& r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

}  // namespace

void* UDILNSCreateLensList() {
    return new (std::nothrow) CLensList;
}

UDI_RC UDILNSDestroyLensList(void* list) {
    delete ListOf(list);
    return UDIRC_OK;
}

void* UDILNSCopyLensList(void* list) {
    if (!list)
        return nullptr;
    return GuardedOr<void*>(nullptr, [&] { return new CLensList(*ListOf(list)); });
}

UDI_RC UDILNSMapObjRectToImageRect(void* list, const tagRECT* objectRect, int (*callback)(tagRECT* rect, void* user),
                                   void* user) {
    if (!list || !objectRect || !callback)
        return UDIRC_OK;
    for (const auto& node : ListOf(list)->GetNodes()) {
        if (!node->m_hasGeometricLayer || node->m_layers.empty())
            continue;
        tagRECT seen = *objectRect;
        node->m_layers.MapRect(seen);
        seen = Ordered(seen);
        if (TamMath::IntersectRect(seen, node->m_bounds))
            callback(&seen, user);
    }
    return UDIRC_OK;
}

void* UDILNSCreateBitmapLensCache() {
    return new (std::nothrow) uint8_t(0);
}

void* UDILNSCopyBitmapLensCache(void* cache) {
    if (!cache)
        return nullptr;
    return new (std::nothrow) uint8_t(*static_cast<uint8_t*>(cache));
}

UDI_RC UDILNSDestroyBitmapLensCache(void* cache) {
    delete static_cast<uint8_t*>(cache);
    return UDIRC_OK;
}

UDI_RC UDILNSEndBitmapLensNode(void* list) {
    if (list)
        ListOf(list)->ResetCursor();
    return UDIRC_OK;
}
