// Shared handles of the raster library's images and render states.
//
// Handles that share an object may be copied and released on different threads; the object itself is not guarded.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "vekplatform/raster/types.h"

namespace ColorSystem {
class ColorContext;
}

namespace udi {

/// `Pointer` is a pointer to something that `vek::RasterDeleter` destroys. A new handle is empty.
template <typename Pointer>
class RCObj {
public:
    Pointer get() const { return m_holder ? m_holder->object : nullptr; }
    explicit operator bool() const { return m_holder != nullptr; }

    /// Refers to `object`, or to nothing for null. An owned object, which no other holder may own, is destroyed when
    /// its last handle goes. False, with the handle unchanged and the object still the caller's, when there is no room.
    bool Attach(Pointer object, bool owned = true) {
        try {
            m_holder = object ? std::make_shared<Holder>(object, owned) : nullptr;
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

protected:
    /// Gives up the ownership, if this is the only handle of an owned object, and says whether it did.
    bool Disown() { return m_holder.use_count() == 1 && std::exchange(m_holder->owned, false); }

private:
    struct Holder {
        Holder(Pointer held, bool isOwned) : object(held), owned(isOwned) {}
        Holder(const Holder&) = delete;
        ~Holder() {
            if (owned)
                vek::RasterDeleter()(object);
        }

        Pointer object;
        bool owned;
    };

    std::shared_ptr<Holder> m_holder;
};

using CRS = RCObj<_RS*>;

class CRimage : public RCObj<_RIMAGE*> {
public:
    /// Makes an image that the handle owns; a paletted one has 8 bits and takes `palette`.
    /// False, with the handle unchanged, when it cannot be made.
    bool Create(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                const ColorSystem::ColorContext* context, __RPALETTE* palette, R_MEM_ENUM memoryKind);

    /// An image for the caller to destroy, or null. The only handle of an owned image gives that very image, and
    /// goes on referring to it; any other gives a duplicate and becomes empty.
    [[nodiscard]] _RIMAGE* Detach();
};

}  // namespace udi
