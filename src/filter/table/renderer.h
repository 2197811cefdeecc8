// Table renderers turn the structure of one table into groups, clips, transforms, backgrounds and borders.
#pragma once

#include <map>
#include <unordered_set>
#include <vector>

#include "filter/table/border_line.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/port/udi.h"

namespace VekGfx::Table {

/// Draws what it can: the port's answers are not looked at.
class Renderer {
public:
    explicit Renderer(IUDI& port) : m_port(port) {}
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    void BeginTable(const UDI_TABLE& table);
    virtual void EndTable();
    void BeginCell(const UDI_TABLECELL& cell);
    virtual void EndCell();
    bool IsInCell() const { return m_inCell; }

protected:
    /// What is kept of a table or cell until its end. A border is null where there is none.
    struct Box {
        const TOV_OUTLINE* left = nullptr;
        const TOV_OUTLINE* top = nullptr;
        const TOV_OUTLINE* right = nullptr;
        const TOV_OUTLINE* bottom = nullptr;
        tagRECT bounds{};
        tagRECT frame{};
        bool transformed = false;
    };

    /// Draws the open line through `stations`, which are values of y if it is vertical and else of x.
    void DrawBorderLine(bool vertical, int32_t position, std::span<const int32_t> stations, const TOV_OUTLINE& outline,
                        tagRECT bounds);

    IUDI& m_port;
    Box m_table;
    Box m_cell;

private:
    Box Keep(const udi::TableBox& box);
    void DrawCellBackground(const udi::TableBox& box);

    /// Mixes fields that equal outlines always share.
    struct OutlineHash {
        std::size_t operator()(const TOV_OUTLINE& outline) const;
    };

    /// One of each border that the table has had so far, without arrowheads.
    std::unordered_set<TOV_OUTLINE, OutlineHash> m_outlines;
    bool m_inCell = false;
};

/// Every cell has a border of its own, and so has the table.
class SeparatedRenderer final : public Renderer {
public:
    using Renderer::Renderer;

    void EndTable() override;
    void EndCell() override;

private:
    void DrawSeparatedBorder(const Box& box);
};

/// Where borders lie on one another the strongest is drawn, once, when the table ends.
class CollapsedRenderer final : public Renderer {
public:
    using Renderer::Renderer;

    void EndTable() override;
    void EndCell() override;

private:
    /// A border of a table or cell, kept until the table ends. The lines are built then, one after another, so that
    /// each lies together in memory, in whatever order the cells came.
    struct Side {
        int32_t start;
        int32_t end;
        const TOV_OUTLINE* outline;
    };
    using Sides = std::map<int32_t, std::vector<Side>>;
    using Lines = std::map<int32_t, BorderLine>;

    void Record(const Box& box);
    /// Lets the sides on each line meet in the order in which they came, and gives up the sides.
    static Lines BuildLines(Sides& sides);
    void DrawLines(bool vertical, const Lines& lines, const Lines& crossing);

    Sides m_horizontal;  ///< By y.
    Sides m_vertical;    ///< By x.
};

}  // namespace VekGfx::Table
