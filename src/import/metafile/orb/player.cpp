// The ways into the player, and the record loop that reads a file into the record table.
#include "import/metafile/orb/player.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "port/guarded.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/memory/handle.h"

namespace vek::orb {
namespace {

/// The player that a caller drives.
ORBPlayerContext* g_current = nullptr;
tagRECT g_header{};
/// Whether the header's rectangle was measured from the records, and so is in thousandths of an inch already.
bool g_headerMeasured = false;
bool g_drawn = false;

constexpr size_t kColorNameSize = kOrbNameSize;
constexpr size_t kFontNameSize = 100;
constexpr size_t kTextSize = 400;
constexpr int kMaxDashes = 10;
constexpr int64_t kMaxBitmapBytes = 65536;
constexpr size_t kPathGrowth = 200;
constexpr int32_t kMaxImageSide = 1 << 24;

/// What a loop needs of the tokens and records of one run.
class RecordLoop {
public:
    RecordLoop(OrbReader& in, const ORBXCALLBACKFUNCTIONTABLE& table, void* user)
        : m_in(in), m_table(table), m_user(user), m_pathMode(table.path != nullptr) {}

    ORBResult Run(bool (*hook)(uint64_t percent), uint64_t size);

private:
    template <auto Slot, typename... Args>
    ORBResult Call(Args... args) {
        const auto slot = m_table.*Slot;
        return slot ? slot(args..., m_user) : ORBResult{0};
    }
    template <auto Slot>
    bool Has() const {
        return m_table.*Slot != nullptr;
    }
    bool Numbers(int32_t* values, int n) {
        for (int i = 0; i < n; ++i)
            if (!m_in.ReadNumber(values[i]))
                return false;
        return true;
    }
    /// Handles one token; a result other than 0 ends the loop. `dropped` tells that no slot was called.
    ORBResult Record(int32_t token, bool& ended);
    ORBResult Color(ORBSlotColor ORBXCALLBACKFUNCTIONTABLE::*slot);
    ORBResult MonoBitmap();
    ORBResult Fountain();
    ORBResult TextWithWidths();
    ORBResult Image(int32_t bits);
    ORBResult VectorFill();
    void AppendPath(const tagPOINT& p, NODETYPE type);
    void ClosePath();

    OrbReader& m_in;
    const ORBXCALLBACKFUNCTIONTABLE& m_table;
    void* m_user;
    bool m_pathMode;
    bool m_firstPathToken = true;
    /// One entry for each tile being played: the braces opened inside it and not yet closed.
    std::vector<int64_t> m_tileBraces;
    ORBPathBuffer m_path;
    ORBResult m_last = 0;
};

ORBResult RecordLoop::Run(bool (*hook)(uint64_t percent), uint64_t size) {
    for (;;) {
        int32_t token = m_in.ReadToken();
        if (m_firstPathToken && token >= kTokCurve && token <= kTokMove) {
            token = kTokMove;
            m_firstPathToken = false;
        }
        bool ended = token == kTokEnd;
        const ORBResult result = ended ? ORBResult{0} : Record(token, ended);
        if (result != 0)
            return result;
        if (hook && size != 0 && !hook(m_in.Position() * 100 / size))
            return kPlayNothingDrawn;
        if (ended)
            return m_last;
    }
}

ORBResult RecordLoop::Color(ORBSlotColor ORBXCALLBACKFUNCTIONTABLE::*slot) {
    int32_t v[4];
    if (!Numbers(v, 4))
        return 0;
    char name[kColorNameSize] = {};
    const auto fn = m_table.*slot;
    if (m_in.ReadString(name, sizeof name)) {
        int32_t tint = 100;
        m_in.ReadNumber(tint);
        return m_last = fn ? fn(v[0], v[1], v[2], v[3], name, static_cast<int16_t>(tint), m_user) : 0;
    }
    return m_last = fn ? fn(v[0], v[1], v[2], v[3], nullptr, 0, m_user) : 0;
}

ORBResult RecordLoop::MonoBitmap() {
    int32_t v[16];
    if (!Numbers(v, 16))
        return 0;
    const int64_t width = v[14];
    const int64_t height = v[15];
    const int64_t size = (width + 31) / 32 * height * 4;
    if (size >= kMaxBitmapBytes)
        return 0;
    // A bitmap of no size, or of a negative one, has no block to go into. A negative size pair that makes a positive
    // size is left to the fill, which refuses it.
    if (size <= 0)
        return kPlaySystemMemory;
    HMEM block = MEMMANAlloc(static_cast<size_t>(size));
    auto* bytes = static_cast<uint8_t*>(block ? MEMMANLock(block) : nullptr);
    if (!bytes) {
        if (block)
            MEMMANFree(block);
        return kPlaySystemMemory;
    }
    std::memset(bytes, 0, static_cast<size_t>(size));
    if (m_in.PeekAfterBlanks() == '<')
        m_in.ReadHexData(bytes, static_cast<size_t>(size), 3, false, false);
    MEMMANUnlock(block);
    m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::monoBitmapFill>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                                              v[9], v[10], v[11], v[12], v[13], v[14], v[15], block);
    MEMMANFree(block);
    return m_last;
}

ORBResult RecordLoop::Fountain() {
    int32_t v[8];
    if (!Numbers(v, 8))
        return 0;
    const int32_t count = v[7];
    if (count < 1 || static_cast<uint64_t>(count) > m_in.Remaining())
        return kPlaySystemMemory;
    std::vector<ORBFountainStop> stops(static_cast<size_t>(count));
    std::vector<bool> named(stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        ORBFountainStop& s = stops[i];
        if (!m_in.ReadNumber(s.c) || !m_in.ReadNumber(s.m) || !m_in.ReadNumber(s.y) || !m_in.ReadNumber(s.k))
            return kPlayBadFile;
        // A spot's name and tint may stand before the position.
        if (m_in.ReadString(s.name, sizeof s.name)) {
            named[i] = true;
            m_in.ReadNumber(s.tint);
        }
        if (!m_in.ReadNumber(s.position))
            return kPlayBadFile;
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        if (named[i])
            continue;
        if (!m_in.ReadString(stops[i].name, sizeof stops[i].name))
            break;
        m_in.ReadNumber(stops[i].tint);
    }
    return m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::fountainFill>(v[0], v[1], v[2], v[3], v[4], v[5],
                                                                   static_cast<int16_t>(v[6]), count,
                                                                   static_cast<const ORBFountainStop*>(stops.data()));
}

ORBResult RecordLoop::TextWithWidths() {
    int32_t size = 0;
    char text[kTextSize] = {};
    size_t written = 0;
    if (!m_in.ReadNumber(size) || !m_in.ReadString(text, sizeof text, &written))
        return kPlayBadFile;
    const size_t n = std::strlen(text);
    std::vector<int32_t> angles(n);
    std::vector<tagPOINT> points(std::max<size_t>(n, 1));
    // The angles of a text that was cut are stepped over with it, so that they are not taken for points.
    for (size_t i = 0; i < std::max(n, written); ++i) {
        int32_t angle = 0;
        if (!m_in.ReadNumber(angle))
            return kPlayBadFile;
        if (i < n)
            angles[i] = angle;
    }
    for (size_t i = 0; i < n; ++i)
        if (!m_in.ReadNumber(points[i].x) || !m_in.ReadNumber(points[i].y))
            return kPlayBadFile;
    m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::textWithWidths>(size, 0, 0, 0, 0, static_cast<const char*>(text),
                                                              static_cast<const int32_t*>(angles.data()),
                                                              static_cast<const tagPOINT*>(points.data()));
    if (Has<&ORBXCALLBACKFUNCTIONTABLE::textWithWidths>())
        g_drawn = true;
    return m_last;
}

ORBResult RecordLoop::Image(int32_t bits) {
    int32_t v[7];
    if (!Numbers(v, 7))
        return 0;
    const int32_t width = v[4];
    const int32_t height = v[5];
    const bool packed = v[6] != 0;
    // Rows are read only for an image of some size, and only where the table takes them; the image slot answers for
    // one of no size, and a measuring pass reads no rows.
    const bool readsRows = Has<&ORBXCALLBACKFUNCTIONTABLE::row>() && width > 0 && height > 0;
    const int64_t rowSize = readsRows ? (int64_t{bits} * width + 31) / 32 * 4 : 0;
    if (readsRows) {
        // The rows must be in the file before their memory is taken: a packet of two bytes gives at most 129 units.
        const int64_t leastPerRow = packed ? (rowSize + 386) / 387 * 4 : rowSize;
        if (width > kMaxImageSide || height > kMaxImageSide || rowSize * height > std::numeric_limits<int32_t>::max() ||
            static_cast<uint64_t>(leastPerRow) * static_cast<uint64_t>(height) > m_in.Remaining())
            return kPlaySystemMemory;
    }
    std::vector<uint8_t> palette(768);
    if (bits == 8)
        m_in.ReadHexData(palette.data(), palette.size(), 3, false, false);
    m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::image>(bits, v[0], v[1], v[2], v[3], width, height, v[6],
                                                     static_cast<const uint8_t*>(palette.data()));
    if (m_last != 0)
        return m_last;
    if (readsRows) {
        const bool binary = m_in.PeekAfterBlanks() == '[';
        m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::beginRows>(kOrbRowsHex);
        if (m_last != 0)
            return m_last;
        std::vector<uint8_t> row(static_cast<size_t>(rowSize));
        for (int32_t i = 1; i <= height; ++i) {
            const int flags = (i == 1 ? 1 : 0) | (i == height ? 2 : 0);
            std::fill(row.begin(), row.end(), 0);
            if (binary)
                m_in.ReadArray(row.data(), row.size(), flags);
            else
                m_in.ReadHexData(row.data(), row.size(), flags, packed, bits == 24);
            m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::row>(kOrbRowsHex, static_cast<const uint8_t*>(row.data()),
                                                           static_cast<int32_t>(row.size()));
            if (m_last != 0)
                return m_last;
        }
        Call<&ORBXCALLBACKFUNCTIONTABLE::endRows>(kOrbRowsHex);
    }
    if (Has<&ORBXCALLBACKFUNCTIONTABLE::image>())
        g_drawn = true;
    return 0;
}

ORBResult RecordLoop::VectorFill() {
    int32_t v[10];
    if (!Numbers(v, 10))
        return kPlayBadFile;
    // The keyword opens the tile; a brace after its numbers may stand there too.
    m_in.TakeAfterBlanks('{');
    if (Has<&ORBXCALLBACKFUNCTIONTABLE::beginVectorFill>()) {
        m_tileBraces.push_back(0);
        return m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::beginVectorFill>(
                   v[0], v[1], v[2], v[3], v[4], static_cast<int16_t>(v[5]), v[6], v[7], v[8], v[9]);
    }
    for (int depth = 1; depth > 0;) {
        const int32_t t = m_in.ReadToken();
        if (t == kTokEnd)
            break;
        if (t == kTokOpenBrace) {
            ++depth;
        } else if (t == kTokCloseBrace) {
            --depth;
        } else if (t == kTokVectorFill) {
            int32_t ignored[10];
            Numbers(ignored, 10);
            m_in.TakeAfterBlanks('{');
            ++depth;
        }
    }
    return m_last = Call<&ORBXCALLBACKFUNCTIONTABLE::uniformFill>(0, 0, 0, 128, static_cast<const char*>(nullptr),
                                                                  int16_t{0});
}

void RecordLoop::AppendPath(const tagPOINT& p, NODETYPE type) {
    if (m_path.points.capacity() < m_path.points.size() + 3) {
        m_path.points.reserve(m_path.points.capacity() + kPathGrowth);
        m_path.types.reserve(m_path.types.capacity() + kPathGrowth);
    }
    m_path.points.push_back(p);
    m_path.types.push_back(type);
}

void RecordLoop::ClosePath() {
    auto& types = m_path.types;
    auto& points = m_path.points;
    size_t start = types.size();
    while (start > 0 && types[start - 1] >= kNodeLineEnd)
        --start;
    if (start == 0)
        return;  // No subpath to close.
    --start;
    if (types.size() - start < 3)
        return;
    if (points.back().x != points[start].x || points.back().y != points[start].y)
        AppendPath(points[start], 0x44);
    types[start] = static_cast<NODETYPE>((types[start] | kNodeClosed) & ~kNodeJoint);
    types.back() |= kNodeClosed;
}

ORBResult RecordLoop::Record(int32_t token, bool& ended) {
    using T = ORBXCALLBACKFUNCTIONTABLE;
    int32_t v[8];
    switch (token) {
        case kTokHeader:
        case kTokUnknown: return 0;
        case kTokOpenBrace:
            // Inside a tile a brace pair is matched, as it is when the tile is stepped over.
            if (!m_tileBraces.empty())
                ++m_tileBraces.back();
            return 0;
        case kTokOverFill:
        case kTokResolution:
        case kTokMiterLimit:
        case kTokJoin:
        case kTokCap: {
            if (!m_in.ReadNumber(v[0]))
                return 0;
            const auto slot = token == kTokOverFill     ? &T::overFill
                              : token == kTokResolution ? &T::resolution
                              : token == kTokMiterLimit ? &T::miterLimit
                              : token == kTokJoin       ? &T::lineJoin
                                                        : &T::lineCap;
            return m_last = (m_table.*slot) ? (m_table.*slot)(v[0], m_user) : 0;
        }
        case kTokNoFill: return m_last = Call<&T::noFill>();
        case kTokNoOutline: return m_last = Call<&T::noOutline>();
        case kTokGroup: return m_last = Call<&T::beginGroup>();
        case kTokEndGroup: return m_last = Call<&T::endGroup>();
        case kTokEvenOdd: return m_last = Call<&T::evenOdd>();
        case kTokUniformFill: return Color(&T::uniformFill);
        case kTokUniformOutline: return Color(&T::uniformOutline);
        case kTokMonoBitmap: return MonoBitmap();
        case kTokDashes: {
            int32_t count = 0;
            if (!m_in.ReadNumber(count) || count < 0)
                return 0;
            int32_t dashes[kMaxDashes] = {};
            const int n = std::min(count, kMaxDashes);
            if (!Numbers(dashes, n))
                return 0;
            return m_last = Call<&T::dashes>(n, static_cast<const int32_t*>(dashes));
        }
        case kTokWidth:
            if (!m_in.ReadNumber(v[0]))
                return 0;
            return m_last = Call<&T::width>(std::max(v[0], 3));
        case kTokClip: {
            if (!Numbers(v, 4))
                return 0;
            const tagRECT r{v[0], v[1], v[2], v[3]};
            return m_last = Call<&T::clip>(&r);
        }
        case kTokRectangle:
            if (!Numbers(v, 6))
                return 0;
            m_last = Call<&T::rectangle>(v[0], v[1], v[2], v[3], v[4], v[5]);
            g_drawn = g_drawn || Has<&T::rectangle>();
            return m_last;
        case kTokEllipse:
            if (!Numbers(v, 8))
                return 0;
            m_last = Call<&T::ellipse>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            g_drawn = g_drawn || Has<&T::ellipse>();
            return m_last;
        case kTokCurve:
        case kTokCuspCurve:
            if (!Numbers(v, 6))
                return 0;
            if (m_pathMode) {
                AppendPath({v[0], v[1]}, 0xC4);
                AppendPath({v[2], v[3]}, 0xC4);
                AppendPath({v[4], v[5]}, token == kTokCurve ? 0x94 : 0x84);
                m_last = 0;
            } else {
                m_last = Call<&T::curve>(v[0], v[1], v[2], v[3], v[4], v[5], token == kTokCuspCurve ? 1 : 0);
            }
            g_drawn = g_drawn || Has<&T::curve>();
            return m_last;
        case kTokLine:
        case kTokCuspLine:
            if (!Numbers(v, 2))
                return 0;
            if (m_pathMode) {
                AppendPath({v[0], v[1]}, token == kTokLine ? 0x54 : 0x44);
                m_last = 0;
            } else {
                m_last = Call<&T::line>(v[0], v[1], token == kTokCuspLine ? 1 : 0);
            }
            g_drawn = g_drawn || Has<&T::line>();
            return m_last;
        case kTokMove:
            if (!Numbers(v, 2))
                return 0;
            if (m_pathMode) {
                AppendPath({v[0], v[1]}, 0x04);
                return m_last = 0;
            }
            return m_last = Call<&T::move>(v[0], v[1]);
        case kTokClose:
            if (m_pathMode) {
                ClosePath();
                return m_last = 0;
            }
            return m_last = Call<&T::close>();
        case kTokPathEnd:
            if (m_pathMode) {
                m_last = Call<&T::path>(static_cast<const tagPOINT*>(m_path.points.data()),
                                        static_cast<const NODETYPE*>(m_path.types.data()),
                                        static_cast<int32_t>(m_path.points.size()));
                m_path.Clear();
                g_drawn = true;
                return m_last;
            }
            return m_last = Call<&T::pathEnd>();
        case kTokImage1: return Image(1);
        case kTokImage8: return Image(8);
        case kTokImage24: return Image(24);
        case kTokFont: {
            char face[kFontNameSize] = {};
            if (!m_in.ReadString(face, sizeof face) || !Numbers(v, 3))
                return 0;
            return m_last = Call<&T::font>(static_cast<const char*>(face), v[0], v[1], v[2]);
        }
        case kTokText: {
            char text[kTextSize] = {};
            if (!Numbers(v, 8) || !m_in.ReadString(text, sizeof text))
                return 0;
            m_last = Call<&T::text>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], static_cast<const char*>(text));
            g_drawn = g_drawn || Has<&T::text>();
            return m_last;
        }
        case kTokTextBox: {
            char text[kTextSize] = {};
            if (!Numbers(v, 8))
                return 0;
            auto same = [&](int a, int b) { return v[a] == v[b] && v[a + 1] == v[b + 1]; };
            if (same(0, 2) || same(4, 6) || same(0, 4) || same(2, 6))
                return 0;
            if (!m_in.ReadString(text, sizeof text))
                return 0;
            m_last = Call<&T::textBox>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], static_cast<const char*>(text));
            g_drawn = g_drawn || Has<&T::textBox>();
            return m_last;
        }
        case kTokChar:
            if (!Numbers(v, 5))
                return 0;
            m_last = Call<&T::character>(v[0], v[1], v[2], v[3], static_cast<signed char>(v[4] & 0xFF));
            g_drawn = g_drawn || Has<&T::character>();
            return m_last;
        case kTokClipRegion:
            if (!m_in.ReadNumber(v[0]))
                return 0;
            return m_last = Call<&T::clipRegion>(v[0]);
        case kTokFountain: return Fountain();
        case kTokLayer: {
            char name[kColorNameSize] = {};
            if (!m_in.ReadString(name, sizeof name))
                return kPlayBadFile;
            return m_last = Call<&T::layer>(static_cast<const char*>(name));
        }
        case kTokPenShape:
            if (!Numbers(v, 2))
                return kPlayBadFile;
            return m_last = Call<&T::penShape>(static_cast<int16_t>(v[0]), v[1]);
        case kTokTextWithWidths: return TextWithWidths();
        case kTokVectorFill: return VectorFill();
        case kTokTextGroup:
            if (!Numbers(v, 4))
                return 0;
            Call<&T::beginTextGroup>(v[0], v[1], v[2], v[3]);
            return m_last = 0;
        case kTokEndTextGroup: Call<&T::endTextGroup>(); return m_last = 0;
        case kTokCloseBrace:
            if (!m_tileBraces.empty()) {
                if (m_tileBraces.back() > 0) {
                    --m_tileBraces.back();
                    return 0;
                }
                m_tileBraces.pop_back();
                return m_last = Call<&T::endVectorFill>();
            }
            ended = true;
            return 0;
        default: return 0;
    }
}

ORBResult ReadHeader(ORBSlotHeader handler, OrbReader& in, void* user) {
    int32_t token;
    do
        token = in.ReadToken();
    while (token == kTokOpenBrace);
    if (token != kTokHeader)
        return kPlayBadFile;
    int32_t version = 0;
    int32_t r[4];
    if (!in.ReadNumber(version) || !in.ReadNumber(r[0]) || !in.ReadNumber(r[1]) || !in.ReadNumber(r[2]) ||
        !in.ReadNumber(r[3]))
        return kPlayBadFile;
    g_header = {r[0], r[1], r[2], r[3]};
    g_headerMeasured = false;
    if (g_header.left == g_header.right) {
        if (!handler)
            return 0;
        g_header = {std::numeric_limits<int32_t>::max(), -std::numeric_limits<int32_t>::max(),
                    -std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
        PrepareExtents(&g_header);
        const uint64_t position = in.Position();
        const ORBResult result = RecordLoop(in, ExtentsTable(), nullptr).Run(nullptr, 0);
        in.Seek(position);
        if (result != 0)
            return kPlayBadFile;
        if (g_header.left > g_header.right)
            g_header = {0, 1, 0, 1};
        std::swap(g_header.top, g_header.bottom);
        g_headerMeasured = true;
    }
    if (!handler)
        return 0;
    return handler(version, &g_header, user);
}

bool KeepGoing(uint64_t) {
    return true;
}

/// Creates a context on a port, with the player's table, and lets the port know nothing else of it.
std::unique_ptr<ORBPlayerContext> CreatePlayer(IUDI* port) {
    auto context = std::make_unique<ORBPlayerContext>();
    context->port = port;
    FillPlayerTable(context->table);
    context->callbacks.drawVector = ORB2UDI_DrawVectorCallback;
    context->callbacks.userData = context.get();
    // The port's answers do not matter. Only callbacks that could be saved are replaced, so that they can be put back.
    if (port) {
        context->callbacksSaved = VekGfx::GuardedOr(false, [&] {
            port->Request(UDIREQ_GETCALLBACKDATA, &context->savedCallbacks, nullptr);
            return true;
        });
        if (context->callbacksSaved)
            VekGfx::Guarded([&] { return port->ObjectConductor(UDIMSG_SETCALLBACKDATA, &context->callbacks); });
    }
    return context;
}

void DestroyPlayer(std::unique_ptr<ORBPlayerContext> context) {
    if (!context)
        return;
    // A file that ends inside a tile leaves its recorders open; the port below them is the caller's.
    CloseOpenTiles(*context);
    ReleaseImage(*context);
    // Each step is taken whatever the one before met, so that the port never keeps a callback into this context.
    IUDI* port = context->port;
    if (context->layerOpen && port)
        VekGfx::Guarded([&] { return port->ObjectConductor(UDIMSG_ENDLAYER, nullptr); });
    if (port && context->callbacksSaved) {
        VekGfx::GuardedOr<int64_t>(0,
                                   [&] { return port->Request(UDIREQ_GETCALLBACKDATA, &context->callbacks, nullptr); });
        VekGfx::Guarded([&] { return port->ObjectConductor(UDIMSG_SETCALLBACKDATA, &context->savedCallbacks); });
    }
    context->patterns.clear();
}

}  // namespace

ORBPlayerContext* ContextOf(void* user) {
    return user ? static_cast<ORBPlayerContext*>(user) : g_current;
}

ORBResult ORB2UDI_PlayStream(TamUtils::Stream stream, const ORBXCALLBACKFUNCTIONTABLE& table, void* user) {
    if (!stream.IsValid())
        return kPlayBadFile;
    const uint64_t position = stream.GetPosition();
    const uint64_t size = stream.GetSize();
    // Running out of memory while reading ends the play as the loop's own allocations do when they fail.
    ORBResult result = VekGfx::GuardedOr(kPlaySystemMemory, [&] {
        OrbReader in(stream);
        if (!in.Seek(position))
            return kPlayCannotSeek;
        ORBResult played = ReadHeader(table.header, in, user);
        if (played == 0) {
            g_drawn = false;
            const uint64_t entry = in.Position();
            played = RecordLoop(in, table, user).Run(KeepGoing, size);
            in.Seek(entry);
            if (played == 0 && !g_drawn)
                played = kPlayNothingDrawn;
        }
        return played;
    });
    if (!stream.SetPosition(position))
        result = kPlayCannotSeek;
    return result;
}

namespace {

/// Reads the file's rectangle: from its header, or measured from its records when the header has none.
int PlayExtents(TamUtils::Stream stream, tagRECT* rect) {
    auto context = std::make_unique<ORBPlayerContext>();
    context->table.count = kOrbSlotCount;
    context->table.header = ExtentsHeader;
    context->table.resolution = ExtentsResolution;
    const ORBResult result = ORB2UDI_PlayStream(std::move(stream), context->table, context.get());
    if ((result != 0 && result != kPlayStop) || !context->extentsRect || !rect)
        return 0;
    tagRECT r = context->extents;
    if (context->resolutionActive && !g_headerMeasured) {
        auto scale = [&](int32_t v) { return Scaled(*context, v); };
        r = {scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
    }
    *rect = r;
    return 1;
}

}  // namespace

}  // namespace vek::orb

using namespace vek::orb;

int ORB2UDI_PlayFromFile(void* port, TamUtils::Stream stream) {
    return VekGfx::GuardedOr(0, [&] {
        std::unique_ptr<ORBPlayerContext> context = CreatePlayer(static_cast<IUDI*>(port));
        const ORBResult result = ORB2UDI_PlayStream(std::move(stream), context->table, context.get());
        DestroyPlayer(std::move(context));
        return result == 0 ? 1 : 0;
    });
}

int ORB2UDI_PlayExtentsFromFile(TamUtils::Stream stream, tagRECT* rect) {
    return VekGfx::GuardedOr(0, [&] { return PlayExtents(std::move(stream), rect); });
}

ORBXCALLBACKFUNCTIONTABLE* ORB2UDI_StartPlayFromCallbacks(void* port) {
    if (g_current)
        return nullptr;
    g_current =
        VekGfx::GuardedOr<ORBPlayerContext*>(nullptr, [&] { return CreatePlayer(static_cast<IUDI*>(port)).release(); });
    return g_current ? &g_current->table : nullptr;
}

int ORB2UDI_EndPlayFromCallbacks() {
    if (!g_current)
        return 0;
    ORBPlayerContext* context = std::exchange(g_current, nullptr);
    DestroyPlayer(std::unique_ptr<ORBPlayerContext>(context));
    return 1;
}
