// A fountain is a table of colours and a function that gives each point of the plane a place in it. The spread is built
// into the table: a reflected fountain holds its colours twice, and then only repeats.
//
// Smoothing looks at the corners of each pixel, and samples the inside only of those whose corners differ visibly.
// That finds the edges of every kind of fountain, and the seams of repeating ones, in one way.
#include "vekplatform/raster/fountain.h"

#include <algorithm>
#include <cstring>
#include <numbers>
#include <utility>

#include "raster/draw/brush.h"
#include "raster/image/image.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/raster/rasterizer.h"

using namespace vek;
using namespace vek::raster;
using TamMath::Vector2d;

namespace {

using Type = ClrFountainFillType;

constexpr int32_t kDefaultSteps = 256;
constexpr int32_t kMaxSteps = 4096;   // more cannot be told apart in bytes
constexpr double kStepsPerPixel = 4;  // nor can more than these
constexpr int kVisibleJump = 6;       // in levels; smaller edges are not smoothed
constexpr int kSamplesAcross = 4;     // of a pixel on an edge
constexpr double kFarthestPlace = 1 << 29;

// The angle of (x, y) in turns, from 0 to 1, to within two millionths. Several times faster than atan2.
double Turns(double x, double y) {
    const double across = std::abs(x);
    const double up = std::abs(y);
    const double slope = std::min(across, up) / std::max({across, up, std::numeric_limits<double>::min()});
    const double square = slope * slope;
    const double radians =
        slope * (0.9998660 + square * (-0.3302995 + square * (0.1801410 + square * (-0.0851330 + square * 0.0208351))));
    double turns = radians * (0.5 / std::numbers::pi);
    turns = up > across ? 0.25 - turns : turns;
    turns = x < 0 ? 0.5 - turns : turns;
    return y < 0 ? 1 - turns : turns;
}

// How far through the table the point (x, y) of the fountain's own frame lies.
template <Type kType>
double Parameter(double x, double y) {
    if constexpr (kType == Type::Linear)
        return x;
    else if constexpr (kType == Type::Radial)
        return std::sqrt(x * x + y * y);
    else if constexpr (kType == Type::Conical)
        return Turns(x, y);
    else
        return std::max(std::abs(x), std::abs(y));
}

bool DifferVisibly(const Pixel& a, const Pixel& b) {
    for (int c = 0; c < kMaxChannels; ++c) {
        if (std::abs(a[c] - b[c]) > kVisibleJump)
            return true;
    }
    return false;
}

// The fountain's frame, in which a linear one runs from x = 0 to 1 and the others have unit axes.
MATRIX Frame(Type type, const RIPFountainVector& vector) {
    const Vector2d axis = vector[1] - vector[0];
    if (type == Type::Linear)
        return TamMath::ConstructMatrix(2 * axis, TamMath::Perpendicular(axis), vector[0] - axis);
    return TamMath::ConstructMatrix(axis, vector[2] - vector[0], vector[0]);
}

int32_t StepCount(Type type, int32_t asked, const MATRIX& frame) {
    const int32_t steps = asked < 1 ? kDefaultSteps : std::min(asked, kMaxSteps);
    if (type == Type::Conical)
        return steps;
    const double length = type == Type::Linear ? TamMath::Length(frame.XAxis()) : frame.GetMaximumMatrixVectorScale();
    return std::min(steps, std::max(Saturate(std::ceil(length * kStepsPerPixel)), 2));
}

// Empty when a colour cannot be converted.
std::vector<Pixel> RampPixels(const CLR_FOUNTCOLOR_ARRAY& stops, int32_t steps, const PixelFormat& format,
                              const ColorSystem::ColorContext& context) {
    std::vector<Pixel> ramp;
    ramp.reserve(2 * static_cast<size_t>(steps));
    for (const CLR_COLORSPEC& color : CMGMakeInterColorSpecs(stops, steps, context, format.model == PixelModel::Ink)) {
        const std::optional<Pixel> pixel = ColorToPixel(color, format, context);
        if (!pixel)
            return {};
        ramp.push_back(*pixel);
    }
    return ramp;
}

// The colour at a parameter p is table[floor(p * scale + bias)], the index being clamped or wrapped.
struct Ramp {
    std::vector<Pixel> table;
    double scale;
    double bias = 0;
    bool wraps;

    Ramp(std::vector<Pixel> colors, Type type, uint32_t spread)
        : table(std::move(colors)),
          scale(static_cast<double>(table.size())),
          wraps(spread == kFountainReflect || spread == kFountainRepeat) {
        if (type == Type::Radial || type == Type::Rectangular)
            std::ranges::reverse(table);
        if (type == Type::Conical)
            ArrangeWedges(spread);
        else if (spread == kFountainReflect)
            AppendReversed(0);
    }

    // Wedges are centred on the first axis, and where they turn back the last one is not repeated.
    void ArrangeWedges(uint32_t spread) {
        if (spread == kFountainReflect)
            AppendReversed(1);
        scale = static_cast<double>(table.size()) * (spread == kFountainRepeat ? 2 : 1);
        bias = 0.5;
        wraps = true;
    }

    void AppendReversed(size_t skippedAtEachEnd) {
        for (size_t i = table.size() - skippedAtEachEnd; i > skippedAtEachEnd; --i)
            table.push_back(table[i - 1]);
    }

    bool HasVisibleEdge() const {
        return std::ranges::adjacent_find(table, DifferVisibly) != table.end() ||
               (wraps && DifferVisibly(table.front(), table.back()));
    }
};

class FountainBrush final : public Brush {
public:
    FountainBrush(Type type, MATRIX frame, Ramp ramp, int channels, bool smooth, const tagRECT& limit)
        : m_ramp(std::move(ramp)), m_channels(channels), m_limit(limit), m_locate(Locator(type)) {
        if (frame.Invert()) {
            m_toFrame = frame;
        } else {
            const auto steps = static_cast<size_t>(m_ramp.scale);
            m_ramp.table = {m_ramp.table[std::min(steps, m_ramp.table.size()) - 1]};
        }
        m_smooth = smooth && m_ramp.HasVisibleEdge();
    }

    void Paint(Compositor& compositor, int32_t x, int32_t y, int32_t count, const uint8_t* coverage) override {
        const tagRECT run = RRectOverlap(RRectAt(x, y, count, 1), m_limit);
        if (RIPIsRRectEmpty(run))
            return;
        count = RRectWidth(run);
        uint8_t* span = m_span.Get(count, m_channels);
        Shade(run.left, y, count, span);
        if (m_smooth)
            SmoothEdges(run.left, y, count, span);
        compositor.DrawSpan(run.left, y, count, span, coverage ? coverage + (run.left - x) : nullptr);
    }

private:
    // Writes the table indices of `count` points, which lie `step` pixels apart along x.
    using Locate = void (FountainBrush::*)(Vector2d start, double step, int32_t count, uint32_t* indices) const;

    static Locate Locator(Type type) {
        switch (type) {
            case Type::Linear: return &FountainBrush::LocateIn<Type::Linear>;
            case Type::Radial: return &FountainBrush::LocateIn<Type::Radial>;
            case Type::Conical: return &FountainBrush::LocateIn<Type::Conical>;
            default: return &FountainBrush::LocateIn<Type::Rectangular>;
        }
    }

    template <Type kType>
    void LocateIn(Vector2d start, double step, int32_t count, uint32_t* indices) const {
        const Vector2d first = m_toFrame.TransformPoint(start);
        const Vector2d along = m_toFrame.XAxis() * step;
        const auto size = static_cast<uint32_t>(m_ramp.table.size());
        const double scale = m_ramp.scale;
        // Whole periods are added so that places before the start are positive too.
        const double bias = m_ramp.bias + (m_ramp.wraps ? std::floor(kFarthestPlace / size) * size : 0);
        const double last = m_ramp.wraps ? 2 * kFarthestPlace : size - 1;

        for (int32_t i = 0; i < count; ++i) {
            const double place = Parameter<kType>(first.x + i * along.x, first.y + i * along.y) * scale + bias;
            indices[i] = static_cast<int32_t>(std::min(last, std::max(0.0, place)));  // in this order NaN gives 0
        }
        if (m_ramp.wraps)
            Wrap({indices, static_cast<size_t>(count)}, size);
    }

    // Neighbours mostly lie in the same period, which saves dividing.
    static void Wrap(std::span<uint32_t> indices, uint32_t size) {
        uint32_t periodStart = 0;
        for (uint32_t& index : indices) {
            if (index - periodStart >= size)
                periodStart = index / size * size;
            index -= periodStart;
        }
    }

    const uint32_t* LocateRow(Vector2d start, int32_t count, std::vector<uint32_t>& indices) const {
        indices.resize(std::max<size_t>(indices.size(), count));
        (this->*m_locate)(start, 1, count, indices.data());
        return indices.data();
    }

    void Shade(int32_t x, int32_t y, int32_t count, uint8_t* span) {
        const uint32_t* indices = LocateRow({x + 0.5, y + 0.5}, count, m_indices);
        const Pixel* table = m_ramp.table.data();
        WithChannels(m_channels, [=](auto channels) {
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(span + i * channels, &table[indices[i]], sizeof(Pixel));
        });
    }

    void SmoothEdges(int32_t x, int32_t y, int32_t count, uint8_t* span) {
        // Row upon row, the upper corners of one are the lower corners of the next.
        const bool follows = std::exchange(m_nextRun, RRectAt(x, y + 1, count, 1)) == RRectAt(x, y, count, 1);
        if (follows)
            m_indices.swap(m_upperIndices);
        const uint32_t* lower = follows ? m_indices.data() : LocateRow(TamMath::ToVector({x, y}), count + 1, m_indices);
        const uint32_t* upper = LocateRow(TamMath::ToVector({x, y + 1}), count + 1, m_upperIndices);
        const Pixel* table = m_ramp.table.data();
        const auto differ = [table](uint32_t a, uint32_t b) { return a != b && DifferVisibly(table[a], table[b]); };
        for (int32_t i = 0; i < count; ++i) {
            if (differ(lower[i], upper[i + 1]) || differ(upper[i], lower[i + 1]))
                Supersample(x + i, y, span + i * m_channels);
        }
    }

    // Each row of samples is shifted a little, so that upright edges get as many shades as slanted ones.
    void Supersample(int32_t x, int32_t y, uint8_t* pixel) const {
        constexpr int kSamples = kSamplesAcross * kSamplesAcross;
        std::array<int, kMaxChannels> sums{};
        for (int row = 0; row < kSamplesAcross; ++row) {
            std::array<uint32_t, kSamplesAcross> indices;
            const Vector2d start{x + (row + 0.5) / kSamples, y + (row + 0.5) / kSamplesAcross};
            (this->*m_locate)(start, 1.0 / kSamplesAcross, kSamplesAcross, indices.data());
            for (const uint32_t index : indices) {
                for (int c = 0; c < kMaxChannels; ++c)
                    sums[c] += m_ramp.table[index][c];
            }
        }
        for (int c = 0; c < m_channels; ++c)
            pixel[c] = static_cast<uint8_t>((sums[c] + kSamples / 2) / kSamples);
    }

    Ramp m_ramp;
    int m_channels;
    tagRECT m_limit;
    Locate m_locate;
    MATRIX m_toFrame;
    bool m_smooth;
    std::vector<uint32_t> m_indices, m_upperIndices;
    tagRECT m_nextRun = kEmptyRRect;
    SpanBuffer m_span;
};

struct Fountain {
    Type type;
    const CLR_FOUNTCOLOR_ARRAY& stops;
    int32_t steps;
    const RIPFountainVector& vector;
    uint32_t flags;

    bool IsValid() const {
        const auto isFinite = [](Vector2d point) { return std::isfinite(point.x) && std::isfinite(point.y); };
        return type >= Type::Linear && type <= Type::Rectangular && std::ranges::all_of(vector, isFinite);
    }

    // Null for a fountain that cannot be drawn.
    std::shared_ptr<Brush> MakeBrush(const _RS& state, const PixelFormat& format, const tagRECT& limit) const {
        if (!IsValid())
            return nullptr;
        const MATRIX frame = Frame(type, vector);
        std::vector<Pixel> colors = RampPixels(stops, StepCount(type, steps, frame), format, state.colorContext);
        if (colors.empty())
            return nullptr;
        const bool smooth = ((flags & kFountainSmooth) || state.smoothingLevel != 0) && format.isContinuous();
        return std::make_shared<FountainBrush>(type, frame, Ramp(std::move(colors), type, flags & kFountainSpreadBits),
                                               format.channels(), smooth, limit);
    }
};

}  // namespace

bool RIPVectorFountainFill(const _RS* state, ClrFountainFillType type, const CLR_FOUNTCOLOR_ARRAY& colors,
                           int32_t steps, _RIMAGE* image, const tagRECT& rect, const RIPFountainVector& vector,
                           uint32_t flags) {
    if (!TamMath::RectsMeet(rect, RasterRect(image)))
        return false;
    return UnlessOutOfMemory([&] {
        const std::shared_ptr<Brush> brush =
            Fountain{type, colors, steps, vector, flags}.MakeBrush(StateOrDefault(state), image->format(), rect);
        if (!brush)
            return false;
        Compositor compositor(*image);
        brush->PaintRect(compositor, rect);
        return true;
    });
}

RasterizerPtr RIPGetFFRasterizer(const _RS* state, ClrFountainFillType type, const CLR_FOUNTCOLOR_ARRAY& colors,
                                 int32_t steps, _RIMAGE* image, const tagRECT& rect, const RIPFountainVector& vector,
                                 uint32_t flags) {
    if (!TamMath::RectsMeet(rect, RasterRect(image)))
        return nullptr;
    const _RS& settings = StateOrDefault(state);
    return UnlessOutOfMemory([&] {
        const PixelFormat format = Compositor(*image, {.rop = settings.rop}).sourceFormat();
        const std::shared_ptr<Brush> brush =
            Fountain{type, colors, steps, vector, flags}.MakeBrush(settings, format, rect);
        return brush ? std::make_unique<CRasterizerContext>(*image, settings, brush) : nullptr;
    });
}
