/*
 * Turns fuzz bytes into paths. ByteSource hands out numbers from the front of the input, and
 * ReadPath feeds them to a Builder, which keeps points and types in step and remembers where the
 * open subpath starts. The source never fails but yields zeros at its end, so only the loops ask
 * whether it is empty.
 */
#include "harness/paths.h"

namespace fuzz {

uint8_t ByteSource::U8() {
    if (m_bytes.empty())
        return 0;
    const uint8_t value = m_bytes.front();
    m_bytes = m_bytes.subspan(1);
    return value;
}

uint16_t ByteSource::U16() {
    // Read in a statement of its own, since the operands of `|` may be evaluated in either order
    // and the low byte must come first: 0x34, 0x12 give 0x1234.
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t ByteSource::U32() {
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
}

namespace {

class Builder {
public:
    Builder(ByteSource& source, int shift) : m_source(source), m_shift(shift) {}

    tagPOINT Point() {
        const auto x = static_cast<int16_t>(m_source.U16());
        const auto y = static_cast<int16_t>(m_source.U16());
        // Multiplied as 32-bit numbers, which has room to spare: -32768 at shift 15 is
        // -1073741824.
        return {static_cast<int32_t>(x) * (1 << m_shift), static_cast<int32_t>(y) * (1 << m_shift)};
    }

    void Add(tagPOINT point, NODETYPE type) {
        path.points.push_back(point);
        path.types.push_back(type);
    }

    /// Ends the open subpath, closing it back to its start when asked and when it has a piece.
    void End(bool close) {
        if (m_start == SIZE_MAX)
            return;
        // A start alone gets no closing node; three nodes become four, the last a copy of the
        // first.
        if (close && path.points.size() > m_start + 1) {
            path.types[m_start] |= vek::kNodeClosed;
            Add(path.points[m_start], vek::kClosingLineNode);
        }
        m_start = SIZE_MAX;
    }

    void Start() {
        m_start = path.points.size();
        Add(Point(), vek::kOpenStartNode);
    }

    bool Open() const { return m_start != SIZE_MAX; }

    Path path;

private:
    ByteSource& m_source;
    int m_shift;
    size_t m_start = SIZE_MAX;
};

}  // namespace

Path ReadPath(ByteSource& source, size_t maxNodes) {
    const uint8_t header = source.U8();
    // Shifts of 0 to 15 bits reach from the unit to the edge of what 32 bits hold.
    Builder builder(source, header & 15);
    if (header & 0x80) {
        while (!source.Empty() && builder.path.points.size() < maxNodes) {
            const NODETYPE type = source.U8();
            builder.Add(builder.Point(), type);
        }
        return std::move(builder.path);
    }
    // One command adds at most four nodes: an implied start and the three of a cubic.
    while (!source.Empty() && builder.path.points.size() + 4 <= maxNodes) {
        const uint8_t command = source.U8();
        // Tested before the mask, as 0xFF & 3 would make it a line.
        if (command == 0xFF)
            break;  // the end of this path, so that another may follow
        switch (command & 3) {
            case 0:
                builder.End(command & 4);
                builder.Start();
                break;
            case 1:
            case 3:
                if (!builder.Open())
                    builder.Start();
                builder.Add(builder.Point(), vek::kLineNode);
                break;
            default:
                if (!builder.Open())
                    builder.Start();
                builder.Add(builder.Point(), vek::kNodeControl);
                builder.Add(builder.Point(), vek::kNodeControl);
                builder.Add(builder.Point(), vek::kCurveNode);
                break;
        }
    }
    builder.End(header & 0x40);
    return std::move(builder.path);
}

}  // namespace fuzz
