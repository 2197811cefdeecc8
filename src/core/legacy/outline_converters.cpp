// The legacy forms of outlines, dash patterns and arrowheads.
#include <algorithm>
#include <cstddef>

#include "core/legacy/narrowing.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"

using namespace VekGfx;

namespace {

/// The unused byte between the node types and the points of a 16-bit arrowhead.
constexpr size_t kArrowheadGap = 1;

// Converts outlines, dash patterns and arrowheads between 16-bit and wider forms. An outline
// conversion clears the target, copies the plain fields with a limited dash count, then converts
// width, angle, colours and dash lengths. Dash lengths too large for 16 bits are all divided by
// one factor, which is returned so that the caller can enlarge the dash unit to match. An
// arrowhead has a variable size, so it is built in a byte buffer and then copied into a newly
// allocated block.
uint16_t UsableDashCount(uint16_t claimed) {
    return std::min(claimed, TOV_DOTDASHSPEC::kMaxLengths);
}

/// Starts an outline of the other form with the fields that keep their values.
template <class From, class To>
void CopyPlainOutlineFields(const From& from, To& to) {
    // Has to come first, since it erases the whole target, dash lengths included.
    ZeroRecord(to);
    to.type = from.type;
    to.cap = from.cap;
    to.join = from.join;
    to.stretch = from.stretch;
    to.penMatrix = std::bit_cast<decltype(to.penMatrix)>(from.penMatrix);
    to.dashes.count = UsableDashCount(from.dashes.count);
    to.startArrowhead = from.startArrowhead;
    to.endArrowhead = from.endArrowhead;
}

std::vector<uint8_t> NarrowArrowhead(const TOV_ARROWHEAD32& head, uint16_t pointOffset) {
    const auto* block = reinterpret_cast<const uint8_t*>(&head);
    vek::ByteWriter writer;
    writer.Write(TOV_ARROWHEAD16{CNVCoord32To16(head.shortenLength), head.nodeCount, pointOffset, 0});
    // The node types, one byte per node, follow the header directly.
    writer.Bytes(block + sizeof head, head.nodeCount).Zeros(kArrowheadGap);

    // The point offset counts from the nodeCount field, not from the start of the record.
    vek::ByteReader points(block + offsetof(TOV_ARROWHEAD32, nodeCount) + head.pointOffset,
                           head.nodeCount * sizeof(POINT32));
    // Each point is two coordinates, read and written one number at a time, so a point shrinks
    // from 8 bytes to 4.
    while (!points.atEnd())
        writer.I16(CNVCoord32To16(points.I32()));
    return writer.Take();
}

}  // namespace

// Writes the lengths but not the count; the callers here set the target's count beforehand.
double CNVTOV_DotDash32To16(const TOV_DOTDASHSPEC32* from, TOV_DOTDASHSPEC16* to) {
    if (!from || !to)
        return 1.0;
    const int count = UsableDashCount(from->count);
    double factor = 1.0;
    // Starting from 1.0 means that short patterns are never stretched. A longest length of 65534
    // gives 65534 / 32767 = 2, and a length of 1000 beside it then becomes 500, which keeps the
    // proportions.
    for (int i = 0; i < count; ++i)
        factor = std::max(factor, from->lengths[i] / double{INT16_MAX});
    for (int i = 0; i < count; ++i)
        to->lengths[i] = static_cast<int16_t>(vek::Saturate(from->lengths[i] / factor));
    return factor;
}

void CNVTOV_DotDash16To32(const TOV_DOTDASHSPEC16* from, TOV_DOTDASHSPEC32* to) {
    if (!from || !to)
        return;
    for (int i = 0; i < UsableDashCount(from->count); ++i)
        to->lengths[i] = from->lengths[i];
}

double CNVVEK_DotDash32To16(const TOV_DOTDASHSPEC* from, TOV_DOTDASHSPEC16* to, uint32_t* dashUnit) {
    if (!from || !to)
        return 1.0;
    TOV_DOTDASHSPEC32 wide{.count = UsableDashCount(from->count)};
    for (int i = 0; i < wide.count; ++i)
        wide.lengths[i] = static_cast<int32_t>(from->lengths[i]);
    *to = {.count = wide.count};
    const double factor = CNVTOV_DotDash32To16(&wide, to);
    // Length times unit is preserved: 65534 at unit 10 becomes 32767 at unit 20.
    if (dashUnit)
        *dashUnit = vek::Saturate<uint32_t>(*dashUnit * factor);
    return factor;
}

void CNVVEK_DotDash16To32(const TOV_DOTDASHSPEC16* from, TOV_DOTDASHSPEC* to) {
    if (!from || !to)
        return;
    *to = {.count = UsableDashCount(from->count)};
    std::copy_n(from->lengths.begin(), to->count, to->lengths.begin());
}

void CNVTOV_Outline32To16(const TOV_OUTLINE32* from, TOV_OUTLINE16* to) {
    if (!from || !to)
        return;
    CopyPlainOutlineFields(*from, *to);
    to->width = CNVCoord32To16(from->width);
    to->nibAngle = NarrowAngle(from->nibAngle);
    to->color = Narrow(from->color);
    to->screen = Narrow(from->screen);
    CNVTOV_DotDash32To16(&from->dashes, &to->dashes);
}

void CNVTOV_Outline16To32(const TOV_OUTLINE16* from, TOV_OUTLINE32* to) {
    if (!from || !to)
        return;
    CopyPlainOutlineFields(*from, *to);
    to->width = CNVCoord16To32(from->width);
    to->nibAngle = WidenAngle(from->nibAngle);
    to->color = Widen(from->color);
    to->screen = Widen(from->screen);
    CNVTOV_DotDash16To32(&from->dashes, &to->dashes);
}

// The caller receives the block, with `to` pointing into it. On failure the result is null, and
// neither `to` nor `size` is written.
HMEM CNVTOV_ArrowHead32To16(const TOV_ARROWHEAD32* from, TOV_ARROWHEAD16** to, int* size) {
    if (!from || !to)
        return nullptr;
    const size_t pointsStart = sizeof(TOV_ARROWHEAD16) + from->nodeCount + kArrowheadGap;
    const size_t pointOffset = pointsStart - offsetof(TOV_ARROWHEAD16, nodeCount);
    // The header stores this offset in 16 bits, so an arrowhead with too many nodes is refused
    // before anything is built.
    if (pointOffset > UINT16_MAX)
        return nullptr;

    const std::vector<uint8_t> bytes = NarrowArrowhead(*from, static_cast<uint16_t>(pointOffset));
    HMEM block = nullptr;
    void* address = nullptr;
    if (!MEMMANAllocLock(&block, &address, bytes.size()))
        return nullptr;
    std::memcpy(address, bytes.data(), bytes.size());
    *to = static_cast<TOV_ARROWHEAD16*>(address);
    if (size)
        *size = static_cast<int>(bytes.size());
    return block;
}
