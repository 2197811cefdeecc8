// The visual filter: which visuals of a shape the child draws, which render themselves, and when the plain shape
// follows.
#include <gmock/gmock.h>

#include <string>

#include "filter/visual/visual_filter.h"
#include "port/send.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/visual.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using namespace VekGfx;

/// A visual with a letter, which the child draws or not as the test says. Rendering itself, it sends one shape whose
/// fill names its letter in the red channel.
class ScriptedVisual final : public TOV_VISUAL {
public:
    struct Traits {
        bool childDraws = false;
        bool simple = false;
        bool blocks = false;
        UDI_RC renders = UDIRC_OK;
    };

    ScriptedVisual(char letter, Traits traits, List children = {})
        : m_letter(letter), m_traits(traits), m_children(std::move(children)) {}

    char Letter() const { return m_letter; }
    const tagRECT& RenderedBox() const { return m_renderedBox; }

    TOV_VISUAL* Clone() const override { return new ScriptedVisual(*this); }
    UDI_RC Render(IUDI* port, DISPATTRIB* /*bundle*/, const VekCrv::Polycurve& path, tagRECT* bbox,
                  tagRECT* /*bbox2*/) override {
        m_renderedBox = TamMath::GetPointsBBox(vek::PathView(path).points);
        if (m_traits.renders != UDIRC_OK)
            return m_traits.renders;
        const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(m_letter), 0, 0));
        DISPATTRIB own(&fill, nullptr);
        return Send(*port, UDI_POLYCURVE(&own, path, bbox));
    }
    int CanDoEffect(IUDI* /*port*/) const override { return m_traits.childDraws; }
    int JustSendChildren(IUDI* /*port*/, const DISPATTRIB* /*bundle*/) const override { return !m_children.empty(); }
    UDI_RC GetBBox(const VekCrv::Polycurve& path, tagRECT& box) override {
        box = TamMath::GetPointsBBox(vek::PathView(path).points);
        return UDIRC_OK;
    }
    bool IsPointInVisualArea(const tagPOINT&, const tagPOINT*, const NODETYPE*, int, double) const override {
        return false;
    }
    const List* GetChildren() const override { return &m_children; }
    bool IterateColors(const udi::ColorEditor&) override { return true; }
    bool IterateColors(const udi::ColorVisitor&) const override { return true; }
    bool SaveIn(udi::OutputArchive&) const override { return true; }
    bool LoadFrom(udi::InputArchive&) override { return true; }
    TamUtils::Guid SerialID() const override { return {}; }
    bool IsSimpleRenderable() const override { return m_traits.simple; }
    bool BlockSimpleRendering() const override { return m_traits.blocks; }

private:
    char m_letter;
    Traits m_traits;
    List m_children;
    tagRECT m_renderedBox{};
};

class VisualFilter : public testing::Test {
protected:
    VisualFilter() {
        m_filter.InsertChildPort(m_backEnd);
        m_backEnd->script.onMessage = [this](UDIMSG_TYPE id, void* payload) { Note(id, payload); };
    }

    /// What reached the back end: "=" the payload as sent, "d" and a letter a visual drawn by the child, "r" and a
    /// letter a visual that rendered itself, "p" the plain shape; each a poly-curve unless a rectangle follows it
    /// ("#").
    void Note(UDIMSG_TYPE id, void* payload) {
        const DISPATTRIB* bundle = id == UDIMSG_RECTANGLE ? PayloadOf<UDIMSG_RECTANGLE>(payload)->attrib
                                                          : PayloadOf<UDIMSG_POLYCURVE>(payload)->attrib;
        if (payload == m_sent) {
            m_arrived += '=';
        } else if (!bundle->CurrentVisuals().empty()) {
            const auto& visuals = bundle->CurrentVisuals();
            m_arrived += visuals.size() == 1 ? "d" : "d*";
            m_arrived += static_cast<const ScriptedVisual*>(visuals[0])->Letter();
        } else if (const TOV_FILL* fill = bundle->GetPrimaryFill(); fill && fill->GetUniform().color == kPlain) {
            m_arrived += 'p';
        } else {
            m_arrived += 'r';
            m_arrived += static_cast<char>(fill->GetUniform().color.GetRed());
        }
        if (id == UDIMSG_RECTANGLE)
            m_arrived += '#';
    }

    template <typename Shape>
    UDI_RC Draw(Shape& shape, TOV_VISUAL::List visuals) {
        m_bundle.VisualElements() = std::move(visuals);
        shape.attrib = &m_bundle;
        m_sent = &shape;
        m_arrived.clear();
        return Send(m_filter, shape);
    }

    UDI_RC DrawCurve(TOV_VISUAL::List visuals) {
        UDI_POLYCURVE shape(&m_bundle, vek::PathView(m_path), &m_box);
        return Draw(shape, std::move(visuals));
    }

    static inline const CLR_COLORSPEC kPlain = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    CVisualFilter m_filter;
    RecordingBackEnd* m_backEnd = new RecordingBackEnd;
    TOV_FILL m_fill{kPlain};
    DISPATTRIB m_bundle{&m_fill, nullptr};
    tagRECT m_box{0, 1000, 2000, 0};
    VekCrv::Polycurve m_path = [this] {
        VekCrv::Polycurve path;
        path.CreateRectangleSubpath(m_box);
        return path;
    }();
    const void* m_sent = nullptr;
    std::string m_arrived;
};

TEST_F(VisualFilter, DrawsWhatTheChildCannotAndThePlainShapeUnlessSomethingForbidsIt) {
    ScriptedVisual simple('S', {.childDraws = true, .simple = true});
    ScriptedVisual drawn('A', {.childDraws = true});
    ScriptedVisual rendered('B', {});
    ScriptedVisual refusedSimple('T', {.simple = true});
    ScriptedVisual blocking('X', {.childDraws = true, .blocks = true});
    ScriptedVisual container('C', {}, {&drawn, nullptr, &rendered});
    const struct {
        const char* name;
        TOV_VISUAL::List visuals;
        bool childDrawsVisuals;  ///< Its answer to the request for visuals.
        std::string arrives;
    } cases[] = {
        {"all drawn below", {&simple, nullptr, &drawn}, false, "="},
        {"a simple visual that the child refuses is drawn by the plain shape", {&refusedSimple, &drawn}, false, "="},
        {"one renders itself", {nullptr, &simple, &drawn, &rendered}, false, "dArBp"},
        {"a child that draws visuals gets the simple ones as well", {&simple, &drawn, &rendered}, true, "dSdArB"},
        {"a blocking visual sends the simple ones down too", {&simple, &blocking, &refusedSimple}, false, "dSdXrT"},
        {"a container is replaced by its children", {&container, &simple}, false, "dArBp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_backEnd->script.Answer(UDIREQ_CANDRAWVISUALS, c.childDrawsVisuals);
        EXPECT_EQ(DrawCurve(c.visuals), UDIRC_OK);
        EXPECT_EQ(m_arrived, c.arrives);
    }
    EXPECT_TRUE(m_bundle.CurrentVisuals().size() == 2 && m_bundle.GetPrimaryFill() == &m_fill)
        << "the caller's bundle keeps its visuals and fill";
}

TEST_F(VisualFilter, FailuresStopTheWalkAndComeBack) {
    ScriptedVisual drawn('A', {.childDraws = true});
    ScriptedVisual later('D', {.childDraws = true});
    ScriptedVisual rendered('B', {});
    ScriptedVisual failing('F', {.renders = UDIRC_FAILED});

    // A visual that the child fails stops the walk, but the plain shape still follows, and the failure is answered.
    m_backEnd->script.FailAt(UDIMSG_POLYCURVE, UDIRC_STOPPED, 0);
    EXPECT_EQ(DrawCurve({&drawn, &later, &rendered}), UDIRC_STOPPED);
    EXPECT_EQ(m_arrived, "dAp");

    // A child that passes a visual on has not failed it: the walk goes on, so that no visual is lost.
    m_backEnd->script.results.clear();
    m_backEnd->script.FailAt(UDIMSG_POLYCURVE, UDIRC_NOTHANDLED, 0);
    EXPECT_EQ(DrawCurve({&drawn, &later, &rendered}), UDIRC_OK);
    EXPECT_EQ(m_arrived, "dAdDrBp");

    // One that fails to render itself is the answer, and nothing follows it.
    m_backEnd->script.results.clear();
    EXPECT_EQ(DrawCurve({&drawn, &failing, &later}), UDIRC_FAILED);
    EXPECT_EQ(m_arrived, "dA");
}

TEST_F(VisualFilter, ARectangleGoesDownAsARectangleAndRendersWithItsCurve) {
    ScriptedVisual drawn('A', {.childDraws = true});
    ScriptedVisual rendered('B', {});
    UDI_RECTANGLE rectangle(&m_bundle, 100, 200, 400, 300, 0, 0, nullptr);
    EXPECT_EQ(Draw(rectangle, {&drawn, &rendered}), UDIRC_OK);
    EXPECT_EQ(m_arrived, "dA#rBp#");
    EXPECT_EQ(rendered.RenderedBox(), (tagRECT{-100, 350, 300, 50}));
}

TEST_F(VisualFilter, ClaimsVisualsWhateverTheChildSays) {
    m_backEnd->script.Refuse({UDIEFFECT_VISUAL});
    EXPECT_EQ(m_filter.CanDoEffect(UDIEFFECT_VISUAL, nullptr), 1);
    EXPECT_EQ(m_filter.CanDoEffect(UDIEFFECT_FILL, &m_fill), m_backEnd->CanDoEffect(UDIEFFECT_FILL, &m_fill));
}

}  // namespace
