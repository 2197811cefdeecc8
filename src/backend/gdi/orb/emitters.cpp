// The record emitters that write the text metafile: one function a slot of the record table.
#include <array>
#include <charconv>
#include <cstring>

#include "backend/gdi/orb/writer.h"

namespace vek::orb {
namespace {

/// Collects the bytes of a record and hands them to the stream in pieces of bounded size.
class Output {
public:
    // Replaces the stream without draining first. Bytes still in the buffer would go to the new
    // stream, so change it between records, after End has emptied the buffer.
    void SetStream(TamUtils::Stream stream) { m_stream = std::move(stream); }

    // Drops whatever is still buffered and clears an earlier write failure, so each record reports
    // its own result.
    void Begin() {
        m_used = 0;
        m_ok = true;
    }
    void Put(std::string_view text) {
        // Text may be longer than the buffer. With an empty buffer, 5000 bytes are copied as 4096,
        // drained, and then the remaining 904 are copied.
        while (!text.empty()) {
            if (m_used == m_buffer.size())
                Drain();
            const size_t n = std::min(text.size(), m_buffer.size() - m_used);
            std::memcpy(m_buffer.data() + m_used, text.data(), n);
            m_used += n;
            text.remove_prefix(n);
        }
    }
    void Byte(char c) {
        if (m_used == m_buffer.size())
            Drain();
        m_buffer[m_used++] = c;
    }
    /// " %d".
    void Int(int64_t value) {
        // A blank and the longest 64-bit number, a sign and 19 digits, take 21 bytes. Reserving 24
        // means to_chars cannot run out of room, which is why its error code is not checked.
        if (m_buffer.size() - m_used < 24)
            Drain();
        m_buffer[m_used++] = ' ';
        const auto done = std::to_chars(m_buffer.data() + m_used, m_buffer.data() + m_buffer.size(), value);
        m_used = static_cast<size_t>(done.ptr - m_buffer.data());
    }
    void Hex(uint8_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        if (m_buffer.size() - m_used < 2)
            Drain();
        // The high half goes first, so 0xA5 is written as a5.
        m_buffer[m_used++] = kDigits[value >> 4];
        m_buffer[m_used++] = kDigits[value & 15];
    }
    void Line() { Put("\r\n"); }
    /// 0, or the write-failure code.
    ORBResult End() {
        // The last piece has to be written before the result is known. A failure in an earlier
        // piece shows up here as well, because m_ok stays false until the next Begin.
        Drain();
        return m_ok ? 0 : static_cast<ORBResult>(kOrbWriteFailed);
    }

private:
    void Drain() {
        // After one failed write the later pieces of the record are dropped. The buffer is emptied
        // regardless, so the writing methods can carry on without checking for errors.
        if (m_used != 0 && m_ok)
            m_ok = m_stream.Write(m_buffer.data(), m_used);
        m_used = 0;
    }

    TamUtils::Stream m_stream;
    std::array<char, 4096> m_buffer{};
    // Number of bytes waiting in the buffer, from 0 up to its full size; a full buffer is drained
    // by the next write.
    size_t m_used = 0;
    bool m_ok = true;
};

// Row layout of the current image. WriteImage fills it, and WriteBeginRows and WriteRow read it,
// so the image record has to come before its rows.
struct ImageState {
    int32_t bits = 0;
    int64_t rowBytes = 0;     ///< Unpadded.
    int64_t paddedBytes = 0;  ///< Of all rows together.
};

// The emitters share this one output and the image state below, so records must be written one
// after another, not nested or from several threads.
Output g_out;
ImageState g_image;

// Starts a record in the shared output. The caller adds its values and must finish with Done or
// End, or the buffered bytes are lost at the next Begin.
Output& Record(std::string_view keyword) {
    g_out.Begin();
    g_out.Put(keyword);
    return g_out;
}

ORBResult Done() {
    g_out.Line();
    return g_out.End();
}

/// A blank, the text in quotes, with its line breaks kept and long lines continued.
void ORBWriteQuotedString(Output& out, std::string_view text) {
    constexpr int kLineLimit = 78;
    out.Put(" \"");
    int onLine = 0;
    auto wrapIfFull = [&] {
        if (onLine >= kLineLimit) {
            out.Put("\\\r\n");
            onLine = 0;
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.Line();
            onLine = 0;
            // Two different break characters in a row, CR LF or LF CR, count as one break. Two
            // equal ones, such as LF LF, are two breaks and leave an empty line.
            if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
                ++i;
        } else if (c == '"' || c == '\\') {
            wrapIfFull();
            out.Byte('\\');
            out.Byte(c);
            onLine += 2;
        } else {
            wrapIfFull();
            out.Byte(c);
            ++onLine;
        }
    }
    out.Byte('"');
}

void Color(Output& out, int32_t c, int32_t m, int32_t y, int32_t k, const char* name, int32_t density) {
    out.Int(c);
    out.Int(m);
    out.Int(y);
    out.Int(k);
    // Without a name the density is left out too, so the record ends after the four components.
    if (name && *name) {
        ORBWriteQuotedString(out, name);
        out.Int(density);
    }
}

ORBResult ColorRecord(std::string_view keyword, int32_t c, int32_t m, int32_t y, int32_t k, const char* name,
                      int32_t density) {
    Color(Record(keyword), c, m, y, k, name, density);
    return Done();
}

ORBResult TextRecord(std::string_view keyword, std::initializer_list<int32_t> values, const char* text) {
    Output& out = Record(keyword);
    for (int32_t v : values)
        out.Int(v);
    ORBWriteQuotedString(out, text ? text : "");
    return Done();
}

ORBResult Plain(std::string_view keyword) {
    Record(keyword);
    return Done();
}

ORBResult Value(std::string_view keyword, int32_t value) {
    Record(keyword).Int(value);
    return Done();
}

ORBResult Values(std::string_view keyword, std::initializer_list<int32_t> values) {
    Output& out = Record(keyword);
    for (int32_t v : values)
        out.Int(v);
    return Done();
}

ORBResult ORBWriteHeader(int32_t, tagRECT* rect, void*) {
    const tagRECT r = rect ? *rect : tagRECT{};
    return Values("@PexorMF", {kOrbVersion, r.left, r.top, r.right, r.bottom});
}

ORBResult WriteMonoBitmap(int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset, int32_t mirror,
                          int32_t rowOffset, int32_t c1, int32_t m1, int32_t y1, int32_t k1, int32_t c2, int32_t m2,
                          int32_t y2, int32_t k2, int32_t width, int32_t height, HMEM bits, void*) {
    Output& out = Record("@mbF");
    for (const int32_t value :
         {tileWidth, tileHeight, xOffset, yOffset, mirror, rowOffset, c1, m1, y1, k1, c2, m2, y2, k2, width, height})
        out.Int(value);
    // Rows are padded to 32 bits: a width of 33 gives 8 bytes a row, and with a height of 10 the
    // size is 80. Widening to 64 bits first keeps the sum and product from overflowing 32 bits.
    const int64_t size = width > 0 && height > 0 ? (int64_t{width} + 31) / 32 * 4 * height : 0;
    const auto* bytes = static_cast<const uint8_t*>(bits ? MEMMANLock(bits) : nullptr);
    const int64_t held = bytes ? static_cast<int64_t>(MEMMANSize(bits)) : 0;
    out.Put(" <");
    for (int64_t i = 0; i < size; i += 4) {
        out.Byte(' ');
        // Bytes beyond the memory block, or all of them when it could not be locked, are written
        // as 00, so the data has the length the dimensions call for.
        for (int64_t j = i; j < i + 4; ++j)
            out.Hex(j < size && j < held ? bytes[j] : 0);
    }
    if (bytes)
        MEMMANUnlock(bits);
    out.Put(" >");
    out.Line();
    return Done();
}

ORBResult WriteDashes(int32_t count, const int32_t* lengths, void*) {
    Output& out = Record("@dt");
    out.Int(count);
    for (int32_t i = 0; i < count && lengths; ++i)
        out.Int(lengths[i]);
    return Done();
}

ORBResult WriteImage(int32_t bits, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                     int32_t height, int32_t compressed, const uint8_t* palette, void*) {
    // Checked before anything is written or stored, so a rejected depth leaves the output and the
    // previous image's layout untouched.
    if (bits != 1 && bits != 8 && bits != 24)
        return static_cast<ORBResult>(kOrbBadDepth);
    g_image.bits = bits;
    // Bits are rounded up to whole bytes, and rows to multiples of four. At 24 bits a width of 10
    // gives 30 bytes, padded to 32; with a height of 5 the total is 160.
    g_image.rowBytes = (int64_t{bits} * width + 7) / 8;
    g_image.paddedBytes = (g_image.rowBytes + 3) / 4 * 4 * height;
    Output& out = Record(bits == 1 ? "@b1" : bits == 8 ? "@b8" : "@b24");
    for (int32_t v : {left, top, right, bottom, width, height, compressed})
        out.Int(v);
    out.Line();
    if (bits == 8) {
        out.Put(" <");
        // A missing palette is written as zeros, which keeps the block at its full length.
        for (int i = 0; i < 768; ++i)
            out.Hex(palette ? palette[i] : 0);
        out.Put(" >");
    }
    // Uses End instead of Done because the line break after the values is already written, and the
    // row block follows with its own opening bracket.
    return out.End();
}

ORBResult WriteBeginRows(int32_t mode, void*) {
    Output& out = Record(mode == kOrbRowsBinary ? " [" : " <");
    if (mode == kOrbRowsBinary) {
        // The reader takes the byte count in two halves.
        out.Int(static_cast<int32_t>((g_image.paddedBytes >> 16) & 0xFFFF));
        // The low half follows the high one: 100000 bytes are written as 1 and 34464.
        out.Int(static_cast<int32_t>(g_image.paddedBytes & 0xFFFF));
        // Exactly one blank parts the count from the raw bytes. A line break here would be taken
        // for image data.
        out.Byte(' ');
    }
    return out.End();
}

ORBResult WriteRow(int32_t mode, const uint8_t* row, int32_t length, void*) {
    g_out.Begin();
    // Padding that brings the row to a multiple of four: 30 bytes lack 2. The outer remainder
    // turns 4 into 0 for rows that already fit.
    const int64_t missing = (4 - g_image.rowBytes % 4) % 4;
    if (mode == kOrbRowsBinary) {
        // The padding is worked out from the image's width, not from length, so in the binary and
        // plain hex modes length should be the unpadded row size.
        g_out.Put({reinterpret_cast<const char*>(row), static_cast<size_t>(length)});
        for (int64_t i = 0; i < missing; ++i)
            g_out.Byte(0);
        return g_out.End();
    }
    for (int32_t i = 0; i < length; ++i)
        g_out.Hex(row[i]);
    if (mode == kOrbRowsHex) {
        for (int64_t i = 0; i < missing; ++i)
            g_out.Put("00");
    } else if (missing != 0) {
        if (g_image.bits == 24) {
            // One literal unit, of which the reader keeps only the bytes the padded row still lacks.
            g_out.Put("00");
            for (int64_t i = 0; i < missing; ++i)
                g_out.Put("00");
        } else {
            // In the remaining mode the padding is itself a run: a control byte, then the byte to
            // repeat. For 3 missing bytes the control is -2, written fe, meaning three copies; for
            // 1 it is 00, a single literal byte.
            g_out.Hex(static_cast<uint8_t>(1 - missing));
            g_out.Put("00");
        }
    }
    return g_out.End();
}

ORBResult WriteEndRows(int32_t mode, void*) {
    Record(mode == kOrbRowsBinary ? " ]" : " >");
    return Done();
}

ORBResult WriteFountain(int32_t angle, int32_t cx, int32_t cy, int32_t padding, int32_t kind, int32_t steps,
                        int16_t blend, int32_t count, const ORBFountainStop* stops, void*) {
    Output& out = Record("@fF");
    for (int32_t v : {angle, cx, cy, padding, kind, steps, int32_t{blend}, count})
        out.Int(v);
    for (int32_t i = 0; i < count && stops; ++i) {
        const ORBFountainStop& s = stops[i];
        // A stop takes up four components, then a name and tint if it is named, then its position,
        // so stops can differ in their number of fields.
        Color(out, s.c, s.m, s.y, s.k, s.name, s.tint);
        out.Int(s.position);
    }
    return Done();
}

ORBResult WriteTextWithWidths(int32_t size, int32_t, int32_t, int32_t, int32_t, const char* text, const int32_t* angles,
                              const tagPOINT* points, void*) {
    const std::string_view body = text ? text : "";
    Output& out = Record("@tx");
    out.Int(size);
    out.Line();
    ORBWriteQuotedString(out, body);
    out.Line();
    // Both arrays need one entry for each byte of the text, not for each character. Null text
    // counts as empty, and then neither array is read.
    for (size_t i = 0; i < body.size(); ++i)
        out.Int(angles[i]);
    out.Line();
    for (size_t i = 0; i < body.size(); ++i) {
        out.Int(points[i].x);
        out.Int(points[i].y);
    }
    return Done();
}

// Built once during static initialisation. The lambdas capture nothing, so that they convert to
// plain function pointers; their state lives in the file's globals, and the trailing pointer
// argument is ignored.
const ORBXCALLBACKFUNCTIONTABLE kFileTable = [] {
    ORBXCALLBACKFUNCTIONTABLE t;
    t.count = kOrbSlotCount;
    t.header = ORBWriteHeader;
    t.overFill = [](int32_t v, void*) { return Value("@FO", v); };
    t.resolution = [](int32_t v, void*) { return Value("@mp", v); };
    t.noFill = [](void*) { return Plain("@xF"); };
    t.uniformFill = [](int32_t c, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint, void*) {
        return ColorRecord("@uF", c, m, y, k, name, tint);
    };
    t.monoBitmapFill = WriteMonoBitmap;
    t.noOutline = [](void*) { return Plain("@xO"); };
    t.uniformOutline = [](int32_t c, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint, void*) {
        return ColorRecord("@uO", c, m, y, k, name, tint);
    };
    t.dashes = WriteDashes;
    t.miterLimit = [](int32_t v, void*) { return Value("@ml", v); };
    t.lineJoin = [](int32_t v, void*) { return Value("@lj", v); };
    t.lineCap = [](int32_t v, void*) { return Value("@lc", v); };
    t.width = [](int32_t v, void*) { return Value("@wd", v); };
    t.clip = [](const tagRECT* r, void*) {
        // A null rectangle is written as four zeros, so the record keeps its number of fields.
        const tagRECT c = r ? *r : tagRECT{};
        return Values("@clp", {c.left, c.top, c.right, c.bottom});
    };
    t.rectangle = [](int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t c, int32_t a, void*) {
        return Values("@r", {cx, cy, w, h, c, a});
    };
    t.ellipse = [](int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a1, int32_t a2, int32_t k, int32_t a3, void*) {
        return Values("@e", {cx, cy, w, h, a1, a2, k, a3});
    };
    t.curve = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t cusp, void*) {
        // The cusp flag is carried by the keyword's case and not written as a number; lines below
        // do the same.
        return Values(cusp ? "@C" : "@c", {x1, y1, x2, y2, x3, y3});
    };
    t.line = [](int32_t x, int32_t y, int32_t cusp, void*) { return Values(cusp ? "@L" : "@l", {x, y}); };
    t.move = [](int32_t x, int32_t y, void*) { return Values("@m", {x, y}); };
    t.close = [](void*) { return Plain("@cl"); };
    t.pathEnd = [](void*) { return Plain("@p"); };
    t.image = WriteImage;
    t.font = [](const char* face, int32_t unused, int32_t weight, int32_t italic, void*) {
        Output& out = Record("@f");
        ORBWriteQuotedString(out, face ? face : "");
        out.Int(unused);
        out.Int(weight);
        out.Int(italic);
        return Done();
    };
    t.text = [](int32_t x, int32_t y, int32_t size, int32_t angle, int32_t a, int32_t b, int32_t c, int32_t d,
                const char* text, void*) {
        return TextRecord("@t", {x, y, size, angle, a, b, c, d}, text);
    };
    t.textBox = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                   const char* text, void*) {
        return TextRecord("@tb", {x1, y1, x2, y2, x3, y3, x4, y4}, text);
    };
    t.character = [](int32_t x, int32_t y, int32_t size, int32_t angle, signed char code, void*) {
        // The code is signed, so bytes above 127 come out negative: 0xE9 is written as -23.
        return Values("@ch", {x, y, size, angle, int32_t{code}});
    };
    t.beginGroup = [](void*) { return Plain("@u"); };
    t.endGroup = [](void*) { return Plain("@U"); };
    t.openBody = [](void*) { return Plain("{"); };
    t.closeBody = [](void*) { return Plain("}"); };
    t.evenOdd = [](void*) { return Plain("@eoc"); };
    t.fountainFill = WriteFountain;
    t.penShape = [](int16_t stretch, int32_t angle, void*) { return Values("@ps", {int32_t{stretch}, angle}); };
    t.textWithWidths = WriteTextWithWidths;
    t.beginVectorFill = [](int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset, int32_t rowOffset,
                           int16_t flags, int32_t left, int32_t top, int32_t right, int32_t bottom, void*) {
        // The flags are a tiling's sixteen bits, and are written as such.
        return Values("@vF", {tileWidth, tileHeight, xOffset, yOffset, rowOffset, int32_t{static_cast<uint16_t>(flags)},
                              left, top, right, bottom});
    };
    t.endVectorFill = [](void*) {
        // Done adds a second line break, so a blank line follows this brace, unlike the one from
        // closeBody.
        Record("}").Line();
        return Done();
    };
    t.beginTextGroup = [](int32_t l, int32_t top, int32_t r, int32_t b, void*) {
        return Values("@Ts", {l, top, r, b});
    };
    t.endTextGroup = [](void*) { return Plain("@Te"); };
    // For one image the calls run image, beginRows, row for each line, endRows, with the same mode
    // passed throughout so that brackets and row encoding agree.
    t.beginRows = WriteBeginRows;
    t.row = WriteRow;
    t.endRows = WriteEndRows;
    return t;
}();

}  // namespace

// The table has static storage, so the reference stays valid after the call and may be kept.
const ORBXCALLBACKFUNCTIONTABLE& ORBFileTable() {
    return kFileTable;
}

// Call this before the first record: the table's functions take no stream and write to whichever
// was set last.
void ORBSetEmitterStream(TamUtils::Stream stream) {
    g_out.SetStream(std::move(stream));
}

}  // namespace vek::orb
