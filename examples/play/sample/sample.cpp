// The built-in document: a poster with a banner, and a panel for each thing that the engine draws.
#include <cmath>

#include "formats.h"
#include "sample/panels.h"
#include "vekgfx/port.h"

namespace play {
namespace {

using namespace sample;

struct Panel {
    std::u16string_view caption;
    void (*draw)(const Sheet& sheet);
};

/// In reading order. The page grows to hold them.
constexpr Panel kPanels[] = {
    {u"Bézier curves", DrawCurves},
    {u"Rectangles and pies", DrawFigures},
    {u"Clips and transforms", DrawClips},
    {u"Caps and joins", DrawCapsAndJoins},
    {u"Dashes", DrawDashes},
    {u"Calligraphic nibs", DrawNibs},
    {u"Arrowheads", DrawArrowheads},
    {u"Widths and positions", DrawWidthsAndPositions},
    {u"Fountain fills", DrawFountains},
    {u"Blends and spreads", DrawFountainBlends},
    {u"Pattern fills", DrawPatterns},
    {u"Hatches", DrawHatches},
    {u"PostScript fills", DrawProcedures},
    {u"Images", DrawImages},
    {u"Transparency", DrawTransparency},
    {u"Merge modes", DrawMergeModes},
    {u"Mesh fills", DrawMeshes},
    {u"Text", DrawText},
    {u"Tables", DrawTable},
};

constexpr double kGutter = 20;
constexpr double kCaptionHeight = 16;
constexpr double kBannerHeight = 150;
// One card with its gutter and caption strip: 220 by 176.
constexpr Point kCellSize = kPanelSize + Point{kGutter, kGutter + kCaptionHeight};

class Sample final : public Input {
public:
    /// With `pageFromDocument` the document's layout opens the page, as the classic display list has it, which
    /// takes no page of its own after that.
    explicit Sample(bool pageFromDocument) : m_pageFromDocument(pageFromDocument) {}

    // The origin is the lower left corner, so the height stands in the second place, as the top.
    tagRECT Bounds() override { return {0, Length(m_size.y), Length(m_size.x), 0}; }

    // Reads only constant members and so can be repeated with the same result. Document, page and
    // layer are opened from the outside in, and a call that fails ends the drawing through Check.
    void Play(IUDI* port) override {
        const UDIDocLayoutInfo layout{.pageSize = {Length(m_size.x), Length(m_size.y)}};
        Check(UDIBeginDocument(port, &layout));
        // Skipped when the layout has already opened the page. The page is ended below in either
        // case.
        if (!m_pageFromDocument)
            Check(UDIBeginPage(port));
        Check(UDIBeginLayer(port, u"Poster"));

        const Sheet page(port, {0, 0});
        // The paper comes first because what follows is painted over it.
        page.Draw(page.Rectangle({0, 0}, m_size), {Solid(kPaper)});
        DrawBanner(Sheet(port, {0, m_size.y - kBannerHeight}), {m_size.x, kBannerHeight});
        for (int i = 0; i < kCount; ++i)
            DrawPanel(Sheet(port, PanelOrigin(i)), kPanels[i]);

        Check(UDIEndLayer(port));
        Check(UDIEndPage(port));
    }

private:
    static constexpr int kCount = std::size(kPanels);

    // Heights grow upwards while the panels are read downwards, so the rows are counted from the
    // bottom. With 19 panels in 5 columns and 4 rows, panel 0 has three rows below it and starts
    // at (20, 564); panel 18 starts at (680, 36).
    Point PanelOrigin(int index) const {
        const int rowsBelow = m_rows - 1 - index / m_columns;
        return {kGutter + index % m_columns * kCellSize.x, kGutter + kCaptionHeight + rowsBelow * kCellSize.y};
    }

    static void DrawPanel(const Sheet& sheet, const Panel& panel) {
        sheet.DrawRoundedBox(kPanelCenter, kPanelSize, 8, 0, {Solid(kWhite), Pen(Mix(kPaper, kInk, 0.12), 0.8)});
        // The negative height puts the caption below the card, in the strip that kCaptionHeight
        // reserves.
        sheet.Write(panel.caption, {4, 2 - kCaptionHeight}, {.size = 11, .style = vek::kFontBold}, {Solid(kInk)});
        panel.draw(sheet);
    }

    const bool m_pageFromDocument;
    // Members are initialized in the order of their declaration, and each of the next two uses
    // those before it, so this order must stay. For 19 panels they come to 5 columns, 4 rows and a
    // page of 1120 by 874.
    const int m_columns = static_cast<int>(std::ceil(std::sqrt(kCount)));
    const int m_rows = (kCount + m_columns - 1) / m_columns;
    const Point m_size{kGutter + m_columns * kCellSize.x, kGutter + m_rows* kCellSize.y + kBannerHeight};
};

}  // namespace

// Null means that the input is not the sample, while a wrong page of the sample is an error.
std::unique_ptr<Input> OpenSample(const Options& options) {
    if (options.input != "sample")
        return nullptr;
    if (options.page != 1)
        throw Failure("the sample has only one page");
    const OutputFormat* output = FindOutputFormat(options.output);
    // An output of no known format counts as not classic. A display list with a form of 32 gives
    // true, and a PNG gives false whatever the form.
    const bool classicList = output && output->write == WriteDisplayList && options.form != 64;
    return std::make_unique<Sample>(classicList);
}

}  // namespace play
