// The base of the visual effects. Each draws one layer of an object's appearance over its path: a fill, an outline,
// a halo, or a lens over what its children draw. The visuals of a bundle thus form a forest.
//
// A visual caches what it takes from the bundle, so its const updates change it: one thread at a time may use it.
// Lists of visuals borrow their entries, and may hold nulls, which are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/host/guid.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct DISPATTRIB;
struct TOV_FILL;
struct TOV_LENS;
struct TOV_OUTLINE;

namespace TamUtils::Serialization {
template <class Base>
class ClassMgr;
}

namespace VekCrv {
template <typename Point>
class PolycurveT;
}

/// The entry of a bundle's list of fills, outlines or lenses that a visual follows.
template <class Resource>
struct TOV_VISUAL_RESOURCE {
    static constexpr uint32_t kPrimary = 0;
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    /// Null when the list has no such entry.
    const Resource* In(const std::vector<const Resource*>& list) const {
        return index < list.size() ? list[index] : nullptr;
    }

    uint32_t index = kPrimary;
};

struct VEKGFX_API TOV_VISUAL {
    using List = std::vector<const TOV_VISUAL*>;
    using Visitor = TamUtils::Delegate<void(const TOV_VISUAL*)>;

    virtual ~TOV_VISUAL() = default;

    /// A copy that the caller owns. It shares the children, and its caches are empty.
    virtual TOV_VISUAL* Clone() const = 0;

    /// Refresh the caches of this visual and then those of its children: what it takes from the bundle, or that and
    /// what it takes from the port and the shape's boxes.
    virtual void UpdateAttributeCache(const DISPATTRIB* bundle) const;
    virtual void UpdateRenderCache(IUDI* port, const DISPATTRIB* bundle, tagRECT* bbox, tagRECT* bbox2) const;

    /// Draws the layer as plain messages to `port` or to its child. A null `bbox2` means `bbox`.
    virtual UDI_RC Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::PolycurveT<tagPOINT>& path, tagRECT* bbox,
                          tagRECT* bbox2) = 0;
    /// Non-zero when the chain from `port` down draws this visual by itself.
    virtual int CanDoEffect(IUDI* port) const;
    /// Non-zero when the caller should send the children in place of rendering this visual.
    virtual int JustSendChildren(IUDI* /*port*/, const DISPATTRIB* /*bundle*/) const { return 0; }
    /// The box of what the visual draws over `path`.
    virtual UDI_RC GetBBox(const VekCrv::PolycurveT<tagPOINT>& path, tagRECT& box) = 0;
    /// Non-zero when the visual involves a lens, which must be tracked before it can be drawn.
    virtual int RequiresPreprocessing() const { return 0; }
    /// Whether `point` hits what the visual adds around the given path.
    virtual bool IsPointInVisualArea(const tagPOINT& point, const tagPOINT* points, const NODETYPE* types, int count,
                                     double tolerance) const = 0;

    /// Null for a class that has no children.
    virtual const List* GetChildren() const { return nullptr; }
    virtual List* GetChildrenWrite() { return nullptr; }

    /// Walk the colours that this visual owns, not those of its children.
    virtual bool IterateColors(const udi::ColorEditor& edit) = 0;
    virtual bool IterateColors(const udi::ColorVisitor& visit) const = 0;

    /// Both return the archive's good flag. Caches and children are not stored, and a field whose block is absent
    /// keeps its value.
    virtual bool SaveIn(udi::OutputArchive& archive) const = 0;
    virtual bool LoadFrom(udi::InputArchive& archive) = 0;
    /// The identifier of the class, under which SerialMgr makes another.
    virtual TamUtils::Guid SerialID() const = 0;

    /// Hand out the fills and outlines that the visual owns, so that a writer can rewrite their references.
    virtual void ForEachFillResource(const TamUtils::Delegate<void(TOV_FILL*)>& /*edit*/) const {}
    virtual void ForEachOutlineResource(const TamUtils::Delegate<void(TOV_OUTLINE*)>& /*edit*/) const {}

    /// A bundle built it for a simple attribute.
    virtual bool IsGeneratedBySimple() const { return false; }
    /// The bundle's simple attributes draw the same.
    virtual bool IsSimpleRenderable() const { return false; }
    /// The object must not be drawn through its simple attributes.
    virtual bool BlockSimpleRendering() const { return false; }

    /// The two updates for this visual alone. True lets them go on into the children.
    virtual bool UpdateAttributeCacheInternal(const DISPATTRIB* /*bundle*/) const { return true; }
    virtual bool UpdateRenderCacheInternal(IUDI* /*port*/, const DISPATTRIB* bundle, tagRECT* /*bbox*/,
                                           tagRECT* /*bbox2*/) const {
        return UpdateAttributeCacheInternal(bundle);
    }

    /// Visit every visual of the trees in `list`, which may be null, or of this one: children before their parent.
    static void ForEachVisualInTree(const List* list, const Visitor& visit);
    void ForEachVisualInTree(const Visitor& visit) const;

    /// The classes that archives can hold, by their identifiers.
    static TamUtils::Serialization::ClassMgr<TOV_VISUAL>& SerialMgr();

protected:
    TOV_VISUAL() = default;
    TOV_VISUAL(const TOV_VISUAL&) = default;
    TOV_VISUAL& operator=(const TOV_VISUAL&) = default;
};
