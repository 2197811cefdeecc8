// Shaping a line run by run.
#include "vekplatform/font/font_informer.h"

#include "font/handle.h"
#include "font/text_runs.h"

namespace vek::font {
namespace {

// Shapes text with a handle's face, taking the runs in visual order, and turns each glyph's
// advance and offset from font units into document units.
class Informer final : public FontInformer {
public:
    explicit Informer(const HACCFONT__& font) : m_font(font) {}

    std::vector<ShapedGlyph> Shape(std::u16string_view text) const override {
        std::vector<ShapedGlyph> line;
        for (const TextRun& run : SplitIntoVisualRuns(text)) {
            for (ShapedGlyph glyph : m_font.face->Shape(text, run)) {
                glyph.advance = m_font.Scaled(glyph.advance);
                glyph.offset = {m_font.Scaled(glyph.offset.x), m_font.Scaled(glyph.offset.y)};
                line.push_back(glyph);
            }
        }
        return line;
    }

private:
    // A copy that shares the face, so the informer stays usable after the handle it was made from
    // is released.
    HACCFONT__ m_font;
};

}  // namespace
}  // namespace vek::font

std::unique_ptr<vek::FontInformer> CFMCreateFontInformer(HACCFONT font) {
    return font ? std::make_unique<vek::font::Informer>(*font) : nullptr;
}
