// Software clipping of text: characters that may cross the clip become shapes, one glyph at a time.
#include "port/app_port.h"
#include "port/clip_manager/clip_manager.h"
#include "port/send.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

/// About a point. The box of a simple text is generous, so it may stick out of the clip by this much.
constexpr int kTextBoxSlack = 3528;

template <typename Attribute>
void KeepCopy(const Attribute* source, std::optional<Attribute>& copy) {
    if (source)
        copy.emplace(*source);
}

template <typename Attribute>
const Attribute* AddressOrNull(const std::optional<Attribute>& attribute) {
    return attribute ? &*attribute : nullptr;
}

}  // namespace

void CClipMgr::TextState::Begin(const DISPATTRIB* bundle, const MATRIX* transform, const tagRECT* textBox) {
    DISPATTRIB& kept = group.emplace(bundle).get();
    if (bundle) {
        kept.name = bundle->name;
        kept.hostValues = bundle->hostValues;
    }
    fill.reset();
    outline.reset();
    TakeAttributes(bundle);
    matrix = transform ? *transform : MATRIX();
    box = textBox ? std::optional(*textBox) : std::nullopt;
}

void CClipMgr::TextState::TakeAttributes(const DISPATTRIB* bundle) {
    KeepCopy(SimpleFillOrNull(bundle), fill);
    KeepCopy(SimpleOutlineOrNull(bundle), outline);
}

UDI_RC CClipMgr::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    m_text.Begin(group.attrib, group.matrix, group.bbox);
    return SendDown<UDIMSG_BEGINTEXTGROUP>(*this, group);
}

UDI_RC CClipMgr::OnEndTextGroup() {
    m_text.font.reset();
    return SendDown<UDIMSG_ENDTEXTGROUP>(*this);
}

bool CClipMgr::DrawsTextItself() const {
    // A frozen port has lens items drawn again glyph by glyph, so their text must arrive as shapes.
    const auto* top = dynamic_cast<const udi::CAppPort*>(GetTopPort());
    if (top && top->IsLensFreezePort())
        return true;
    // Text without a box may lie anywhere.
    return m_text.box ? MustCut(*m_text.box) : m_clipper == Clipper::Software;
}

UDI_RC CClipMgr::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    m_text.TakeAttributes(style.attrib);
    if (!DrawsTextItself())
        return SendDown(*this, style);
    OpenFont(style);
    return UDIRC_OK;
}

UDI_RC CClipMgr::OnDrawChars(const UDI_DRAWCHARS& run) {
    return DrawsTextItself() ? DrawGlyphs(run) : SendDown(*this, run);
}

UDI_RC CClipMgr::OnSimpleText(const UDI_SIMPLETEXT& text) {
    const bool fits =
        text.bbox && (!MustCut(*text.bbox) || !MustCut(TamMath::Inflated(*text.bbox, -kTextBoxSlack, -kTextBoxSlack)));
    if (m_clipper != Clipper::Software || fits)
        return SendDown(*this, text);

    m_text.Begin(text.attrib, text.matrix, text.bbox);
    OpenFont(text);
    const UDI_RC result = DrawGlyphs(text);
    m_text.font.reset();
    return result;
}

void CClipMgr::OpenFont(const UDI_TEXTSTYLE& style) {
    m_text.angle = style.angle;
    m_text.font = vek::OpenFont(nullptr, {style.fontId, style.fontStyle, style.size, style.angle}, &m_text.matrix,
                                CFMAxesVector2Map(style.variations));
}

UDI_RC CClipMgr::DrawGlyphs(const UDI_DRAWCHARS& run) {
    UDI_RC result = UDIRC_OK;
    for (size_t i = 0; i < run.characters.size() && result == UDIRC_OK; ++i)
        result = DrawGlyph(run.characters[i], i < run.positions.size() ? run.positions[i] : tagPOINT{});
    return result;
}

UDI_RC CClipMgr::DrawGlyph(CGlbChar character, tagPOINT position) {
    VekCrv::Polycurve glyph = CTEXTGetCharOutline(m_text.font.get(), character, m_text.angle, m_text.matrix, position);
    // A blank, or a glyph that the font cannot give.
    if (glyph.empty())
        return CFMGetCharOutline(m_text.font.get(), character, glyph) ? UDIRC_OK : UDIRC_CLIPFAILED;

    DISPATTRIB bundle = m_text.group ? m_text.group->get() : DISPATTRIB();
    bundle.SetSimpleFill(AddressOrNull(m_text.fill));
    bundle.SetSimpleOutline(AddressOrNull(m_text.outline));
    tagRECT box = m_text.box ? *m_text.box : VekCrv::GetLooseBBox(glyph.points());
    tagRECT unmeasured{};
    return OnPolyCurve(UDI_POLYCURVE(&bundle, glyph, &box, &unmeasured));
}
