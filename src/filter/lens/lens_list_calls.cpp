// The flat calls on lens lists and their caches.
#include <algorithm>
#include <new>

#include "filter/lens/lens_list.h"
#include "port/guarded.h"
#include "port/lens_chain.h"
#include "vekgfx/port/lens_calls.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

CLensList* ListOf(void* list) {
    return static_cast<CLensList*>(list);
}

const CLensList* ListOf(const void* list) {
    return static_cast<const CLensList*>(list);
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
    // The copy is a new list that the caller owns; it must go back through UDILNSDestroyLensList.
    return GuardedOr<void*>(nullptr, [&] { return new CLensList(*ListOf(list)); });
}

UDI_RC UDILNSMapObjRectToImageRect(void* list, const tagRECT* objectRect, int (*callback)(tagRECT* rect, void* user),
                                   void* user) {
    // A missing argument is answered with UDIRC_OK and no callback, the same as when no lens shows
    // the object.
    if (!list || !objectRect || !callback)
        return UDIRC_OK;
    for (const auto& node : ListOf(list)->GetNodes()) {
        if (!node->m_hasGeometricLayer || node->m_layers.empty())
            continue;
        tagRECT seen = *objectRect;
        node->m_layers.MapRect(seen);
        seen = TamMath::Upward(seen);
        // The callback runs once for each node that the mapped rectangle meets, so one object can
        // be reported several times, by several lenses or by the combined nodes of one.
        if (TamMath::IntersectRect(seen, node->m_bounds))
            callback(&seen, user);
    }
    return UDIRC_OK;
}

void* UDILNSCreateBitmapLensCache() {
    // The cache is a single byte on the heap, starting at 0; the destroy call deletes it as the
    // same type.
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

std::vector<tagRECT> VekGfx::CoveredLensRects(const void* list) {
    return ListOf(list)->CoveredRects();
}

size_t VekGfx::LensCount(const void* list) {
    return ListOf(list)->size();
}

void VekGfx::CombineOverlappingLenses(void* handle, const uint8_t* cache, const ColorSystem::ColorContext* context) {
    CLensList& list = *ListOf(handle);
    // Fewer than two nodes leave nothing to overlap.
    if (list.size() < 2)
        return;
    const std::unique_ptr<CLensList> combined = list.BuildLensOnLensNodes(context);
    if (!combined)
        return;
    uint32_t count = 0;
    // The nested nodes are built before anything is merged: MergeNodes takes the nodes out of the
    // combined list, which this step still has to read, and the list itself must still hold only
    // its single lenses.
    const std::unique_ptr<CLensList> nested = list.BuildNestedLensOnLensNodes(combined.get(), cache, count, 0, context);
    list.MergeNodes(*combined);
    if (nested)
        list.MergeNodes(*nested);
}

uint64_t VekGfx::LensListGeneration(const void* list) {
    return ListOf(list)->Generation();
}

uint64_t VekGfx::NextLensListGeneration(void* list) {
    return ListOf(list)->NextGeneration();
}
