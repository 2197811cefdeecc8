// The record writer of the classic display list.
#include "displaylist/record/writer.h"

#include "vekgfx/core/fill.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/text/encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The 16-bit form keeps angles in tenths of a degree.
constexpr double kAngle16PerMicrodegree = 0.00001;

using budi::ByteReversed;

/// A 32-bit integer from a double that may lie outside its range, wrapping as a 64-bit integer would be cut.
int32_t WrapToInt32(double value) {
    // NaN and infinities become 0 here, before the integer conversions below, for which C++
    // defines no result on such values.
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    // A double beyond the 64-bit range has no defined conversion either, so the limit sits just
    // inside 2^63. Below it the low 32 bits are kept: 4294967297.0 gives 1, and 3000000000.0 gives
    // -1294967296.
    if (truncated >= 9.2e18 || truncated <= -9.2e18)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated))));
}

}  // namespace

// The start position is taken once, here, and the offsets handed out later are measured from it,
// so the stream may already hold other data in front.
CBUDIWriter::CBUDIWriter(const TamUtils::Stream& stream, uint32_t byteOrder, CBUDIXRefTables& tables, bool form16)
    : m_io(stream, byteOrder),
      m_start(stream.GetPosition()),
      m_swap(!budi::IsNativeByteOrder(byteOrder)),
      m_tables(tables),
      m_form16(form16),
      m_byteOrder(byteOrder) {
    // The callback holds the address of the buffer inside this object. The deleted copy
    // operations, which also rule out moves, keep that address valid as long as the writer lives.
    if (m_swap) {
        m_swapBuffer.emplace(m_io);
        m_io.SetByteOrderCallback(BUDISwapBuffer::WriteCallback, &*m_swapBuffer);
    }
}

// Each fill is told to release what it holds before the vector's owning pointers delete the fill
// objects themselves.
CBUDIWriter::~CBUDIWriter() {
    for (const std::unique_ptr<TOV_FILL>& fill : m_createdFills)
        fill->FreeMemoryAndClear();
}

// Must agree with the header that `EndRecord` writes: a 16-bit size and a 16-bit code in the short
// form, and a 16-bit mark, a 32-bit size and a 16-bit code in the long form. A fitting record
// counts as short, because its final form is unknown until it ends.
uint32_t CBUDIWriter::HeaderSizeOf(BUDIRecordForm form) {
    switch (form) {
        case BUDIRecordForm::Long: return budi::kLongHeaderSize;
        case BUDIRecordForm::Bare: return 0;
        default: return budi::kShortHeaderSize;
    }
}

// With a record open, the stream position says nothing about the next byte, since the operands are
// still in memory. The answer is then worked out from the record's own start, so it also holds for
// a record nested in another.
uint32_t CBUDIWriter::GetOffset() const {
    if (m_records.empty())
        return static_cast<uint32_t>(m_io.GetPosition() - m_start);
    // A record whose form is not fixed is counted with the short header while it is open.
    const OpenRecord& innermost = m_records.back();
    return static_cast<uint32_t>(innermost.start + HeaderSizeOf(innermost.form) + innermost.bytes.size());
}

// The one exit for record data: bytes go to the innermost open record, or to the stream when none
// is open. The bytes must already be in the file's order, because nothing is turned here. A
// partial write to the stream counts as a failure.
UDI_RC CBUDIWriter::Emit(const void* data, size_t size) {
    if (vek::ByteWriter* bytes = RecordBytes()) {
        bytes->Bytes(data, size);
        return UDIRC_OK;
    }
    return m_io.Write(data, size) == size ? UDIRC_OK : UDIRC_WRITEFAILED;
}

template <class T>
UDI_RC CBUDIWriter::WriteValues(std::span<const T> values) {
    if (values.empty())
        return UDIRC_OK;
    if (!m_swap)
        return Emit(values.data(), values.size_bytes());
    // The caller's values are read-only, so they are turned in a copy, which then goes out in one
    // piece.
    std::vector<T> reversed(values.begin(), values.end());
    for (T& value : reversed)
        value = ByteReversed(value);
    return Emit(reversed.data(), reversed.size() * sizeof(T));
}

std::string CBUDIWriter::NarrowText(std::u16string_view text) {
    return TamUtils::DataEncoding::AnsiEncode(text);
}

UDI_RC CBUDIWriter::WriteBytes(std::span<const uint8_t> bytes) {
    return bytes.empty() ? UDIRC_OK : Emit(bytes.data(), bytes.size());
}

UDI_RC CBUDIWriter::WriteShorts(std::span<const uint16_t> values) {
    return WriteValues(values);
}

UDI_RC CBUDIWriter::WriteLongs(std::span<const uint32_t> values) {
    return WriteValues(values);
}

UDI_RC CBUDIWriter::WriteDoubles(std::span<const double> values) {
    return WriteValues(values);
}

UDI_RC CBUDIWriter::WriteCountedString(std::span<const uint8_t> bytes) {
    // The limit is that of a short record, well under what the 16-bit length could express. It is
    // tested first so that a refused string leaves no length behind.
    if (bytes.size() > budi::kMaxShortRecord)
        return UDIRC_WRITEFAILED;
    if (const UDI_RC result = WriteShort(static_cast<uint16_t>(bytes.size())))
        return result;
    return WriteBytes(bytes);
}

// The terminator is part of the stored length: "abc" is written as the length 4 and four bytes,
// and an empty text as the length 1 and a zero byte.
UDI_RC CBUDIWriter::WriteString(std::string_view text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return WriteCountedString(bytes);
}

UDI_RC CBUDIWriter::WriteWideString(const std::u16string* text) {
    // A null text and an empty one stay distinct in the file: null is the count 0 with nothing
    // after it, empty is the count 1 followed by the terminator.
    if (!text)
        return WriteLong(0);
    if (const UDI_RC result = WriteLong(static_cast<uint32_t>(text->size() + 1)))
        return result;
    if (const UDI_RC result = WriteShorts({reinterpret_cast<const uint16_t*>(text->data()), text->size()}))
        return result;
    return WriteShort(0);
}

UDI_RC CBUDIWriter::WriteBools(std::span<const uint32_t> values) {
    // Records write a few flags at a time, and many records are written.
    std::array<uint8_t, 64> bytes;
    // Goes through the flags in blocks the size of the stack buffer, so no heap memory is needed
    // here: 100 flags go out as 64 bytes and then 36.
    while (!values.empty()) {
        const size_t count = std::min(values.size(), bytes.size());
        std::ranges::transform(values.first(count), bytes.begin(), [](uint32_t value) { return value != 0 ? 1 : 0; });
        if (const UDI_RC result = WriteBytes(std::span(bytes).first(count)))
            return result;
        values = values.subspan(count);
    }
    return UDIRC_OK;
}

// The shared end of the three open methods. A null chunk means that creating it failed; in that
// case `offset` is not touched and the stack of open chunks stays as it was.
UDI_RC CBUDIWriter::OpenAnyChunk(BUDIChunkPtr chunk, uint32_t* offset) {
    if (!chunk)
        return UDIRC_WRITEFAILED;
    // The start has to be read before the chunk is moved into the stack on the next statement,
    // which leaves `chunk` null.
    if (offset)
        *offset = static_cast<uint32_t>(CBUDISYSIO::GetChunkStart(*chunk) - m_start);
    m_chunks.push_back(std::move(chunk));
    return UDIRC_OK;
}

// Chunks are created directly in the stream, while an open record still waits in memory. A chunk
// opened now would land in front of a record begun before it, so this is refused; the other open
// and close methods refuse for the same reason.
UDI_RC CBUDIWriter::OpenRiff(uint32_t chunkNumber, uint32_t* offset) {
    if (IsRecordOpen())
        return UDIRC_WRITEFAILED;
    return OpenAnyChunk(m_io.CreateRiff(chunkNumber), offset);
}

UDI_RC CBUDIWriter::OpenList(uint32_t chunkNumber, uint32_t* offset) {
    if (IsRecordOpen())
        return UDIRC_WRITEFAILED;
    return OpenAnyChunk(m_io.CreateList(chunkNumber), offset);
}

UDI_RC CBUDIWriter::OpenChunk(uint32_t chunkNumber, uint32_t* offset) {
    if (IsRecordOpen())
        return UDIRC_WRITEFAILED;
    return OpenAnyChunk(m_io.CreatePlainChunk(chunkNumber), offset);
}

UDI_RC CBUDIWriter::PopChunk(uint32_t chunkNumber) {
    if (m_chunks.empty() || IsRecordOpen())
        return UDIRC_WRITEFAILED;
    BUDIChunkPtr chunk = std::move(m_chunks.back());
    m_chunks.pop_back();
    // The number is compared with that of the innermost chunk, so opens and closes that are not
    // properly nested show up as a failure at the close.
    if (!m_io.IsChunk(*chunk, chunkNumber))
        return UDIRC_WRITEFAILED;
    return m_io.Ascend(std::move(chunk));
}

// Open records must be ended or abandoned first, or nothing is closed. A count at or above the
// number of open chunks does nothing and succeeds.
UDI_RC CBUDIWriter::CloseChunksTo(size_t count) {
    if (IsRecordOpen())
        return UDIRC_WRITEFAILED;
    UDI_RC result = UDIRC_OK;
    while (m_chunks.size() > count) {
        BUDIChunkPtr chunk = std::move(m_chunks.back());
        m_chunks.pop_back();
        // A failed close does not stop the loop, so the outer chunks still get their turn. The
        // first failure is the one reported.
        if (const UDI_RC closed = m_io.Ascend(std::move(chunk)); closed != UDIRC_OK && result == UDIRC_OK)
            result = closed;
    }
    return result;
}

UDI_RC CBUDIWriter::BeginRecord(int16_t code, BUDIRecordForm form) {
    OpenRecord record;
    // Taken before the record is pushed, because `GetOffset` would otherwise measure from the new
    // record itself.
    record.start = GetOffset();
    // The sign of the code tells the two forms apart: code 20 is stored as -20 in the 16-bit form
    // and as 20 in the 32-bit form.
    record.code = m_form16 ? static_cast<int16_t>(-code) : code;
    record.form = form;
    m_records.push_back(std::move(record));
    return UDIRC_OK;
}

void CBUDIWriter::AbandonRecord() {
    if (!m_records.empty())
        m_records.pop_back();
}

// Turns the gathered operands into a finished record: chooses the header, pads, and sends the
// result on with a single `Emit`. A record nested in another therefore becomes part of the
// operands of the outer one.
UDI_RC CBUDIWriter::EndRecord() {
    if (m_records.empty())
        return UDIRC_WRITEFAILED;
    // The record leaves the stack before anything is emitted. Were it still there, `Emit` would
    // append the framed bytes to the record's own operands.
    OpenRecord record = std::move(m_records.back());
    m_records.pop_back();
    // A bare record goes out without header or padding and is left out of the record count.
    if (record.form == BUDIRecordForm::Bare)
        return Emit(record.bytes.bytes().data(), record.bytes.size());

    const size_t operands = record.bytes.size();
    const size_t shortSize = budi::kShortHeaderSize + operands;
    // The padding byte is counted in the test. With a limit of 32767 bytes, a record of exactly
    // 32767 would be padded to 32768 and so no longer fits; the largest short record has 32766
    // bytes.
    const bool fitsShort = shortSize + (shortSize & 1) <= budi::kMaxShortRecord;
    if (record.form == BUDIRecordForm::Short && !fitsShort)
        return UDIRC_WRITEFAILED;
    const bool isLong = record.form == BUDIRecordForm::Long || !fitsShort;
    const size_t header = isLong ? budi::kLongHeaderSize : budi::kShortHeaderSize;
    const size_t unpadded = header + operands;
    const size_t size = unpadded + (unpadded & 1);
    // The long header holds the size in 32 bits, so a larger record is refused before the cast
    // could cut it.
    if (size > UINT32_MAX)
        return UDIRC_WRITEFAILED;

    vek::ByteWriter framed;
    framed.Reserve(size);
    // The header is built in memory and passed to `Emit` as plain bytes, so its values are turned
    // to the file's order here. The operands were turned when they were written and are copied
    // unchanged.
    const auto put16 = [&](uint16_t value) { framed.U16(m_swap ? ByteReversed(value) : value); };
    if (isLong) {
        put16(budi::kLongFormMark);
        framed.U32(m_swap ? ByteReversed(static_cast<uint32_t>(size)) : static_cast<uint32_t>(size));
    } else {
        put16(static_cast<uint16_t>(size));
    }
    put16(static_cast<uint16_t>(record.code));
    framed.Bytes(record.bytes.bytes());
    // Adds one zero byte after an odd total and none after an even one. The size in the header
    // includes it: 5 operand bytes behind a 4-byte header are stored as a record of 10 bytes.
    framed.Zeros(size - unpadded);
    ++m_recordCount;
    return Emit(framed.bytes().data(), framed.size());
}

UDI_RC CBUDIWriter::WriteEmptyRecord(int16_t code) {
    if (const UDI_RC result = BeginRecord(code, BUDIRecordForm::Short))
        return result;
    return EndRecord();
}

// Writes the tag and a zero length as a placeholder, and remembers where the field starts so that
// `EndTagOf` can fill in the length. Fields may be nested; they are closed innermost first.
UDI_RC CBUDIWriter::BeginTagOf(uint8_t tag, bool isLong) {
    if (m_records.empty())
        return UDIRC_WRITEFAILED;
    OpenRecord& record = m_records.back();
    const size_t start = record.bytes.size();
    record.fields.push_back({start, isLong});
    // When there is no room for the field's header, neither the field nor a part of its header stays behind.
    vek::ScopeExit undo([&] {
        record.fields.pop_back();
        record.bytes.Truncate(start);
    });
    record.bytes.U8(tag);
    if (isLong)
        record.bytes.U32(0);
    else
        record.bytes.U16(0);
    // Reached only when the whole field header is in place; leaving earlier, by an exception, runs
    // the undo above.
    undo.dismiss();
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::BeginTag(uint8_t tag) {
    return BeginTagOf(tag, false);
}

UDI_RC CBUDIWriter::BeginTag32(uint8_t tag) {
    return BeginTagOf(tag, true);
}

// The closing call must match the width of the opening one, since that decides how many bytes were
// reserved for the length. On a mismatch the field stays open and the record is unchanged.
UDI_RC CBUDIWriter::EndTagOf(bool isLong) {
    if (m_records.empty() || m_records.back().fields.empty() || m_records.back().fields.back().isLong != isLong)
        return UDIRC_WRITEFAILED;
    OpenRecord& record = m_records.back();
    const size_t start = record.fields.back().start;
    record.fields.pop_back();
    // The length counts from the tag, so it includes the tag and the length itself: a short field
    // with 4 bytes of content gets 1 + 2 + 4 = 7, a long one 1 + 4 + 4 = 9.
    const size_t length = record.bytes.size() - start;
    // A short field longer than its length field keeps the low 16 bits: readers take such fields by content.
    if (isLong) {
        const auto value = static_cast<uint32_t>(length);
        // The length lies one byte past the start, right behind the tag.
        record.bytes.Patch(start + 1, m_swap ? ByteReversed(value) : value);
    } else {
        const auto value = static_cast<uint16_t>(length);
        record.bytes.Patch(start + 1, m_swap ? ByteReversed(value) : value);
    }
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::EndTag() {
    return EndTagOf(false);
}

UDI_RC CBUDIWriter::EndTag32() {
    return EndTagOf(true);
}

// The offset is relative to the writer's start, and the seek succeeds only if the stream reports
// exactly the position asked for.
bool CBUDIWriter::SeekTo(uint32_t offset) {
    const uint64_t target = m_start + offset;
    return m_io.Seek(static_cast<int64_t>(target), TamUtils::SeekOrigin::Begin) == target;
}

// Replaces bytes without changing any size. The bytes must already be in the file's order, which
// `PatchShortAt` and `PatchLongAt` see to.
UDI_RC CBUDIWriter::PatchBytesAt(uint32_t offset, std::span<const uint8_t> bytes) {
    // Inside a record that is still being gathered the bytes are patched in memory.
    for (OpenRecord& record : m_records) {
        const uint32_t header = HeaderSizeOf(record.form);
        // The whole range has to lie within the operands of one open record; its header does not
        // exist yet and cannot be patched. Operands of nested records are held separately, so the
        // outer records are searched too.
        if (offset >= record.start + header && offset + bytes.size() <= record.start + header + record.bytes.size()) {
            for (size_t i = 0; i < bytes.size(); ++i)
                record.bytes.Patch(offset - record.start - header + i, bytes[i]);
            return UDIRC_OK;
        }
    }
    const uint64_t end = m_io.GetPosition();
    // Only bytes that have reached the stream may be overwritten. Without this test a patch could
    // run past the end and write new bytes there.
    if (end == TamUtils::kBadPosition || m_start + offset + bytes.size() > end)
        return UDIRC_WRITEFAILED;
    if (!SeekTo(offset) || m_io.Write(bytes.data(), bytes.size()) != bytes.size())
        return UDIRC_WRITEFAILED;
    // Puts the stream back at its end. Later writes append at the current position and would
    // otherwise overwrite what follows the patch.
    return m_io.Seek(static_cast<int64_t>(end), TamUtils::SeekOrigin::Begin) == end ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIWriter::PatchShortAt(uint32_t offset, uint16_t value) {
    const uint16_t stored = m_swap ? ByteReversed(value) : value;
    uint8_t bytes[2];
    std::memcpy(bytes, &stored, sizeof(bytes));
    return PatchBytesAt(offset, bytes);
}

UDI_RC CBUDIWriter::PatchLongAt(uint32_t offset, uint32_t value) {
    const uint32_t stored = m_swap ? ByteReversed(value) : value;
    uint8_t bytes[4];
    std::memcpy(bytes, &stored, sizeof(bytes));
    return PatchBytesAt(offset, bytes);
}

// Called once the content to be skipped is written, so that the current offset is the first byte
// behind it.
UDI_RC CBUDIWriter::PatchLong(uint32_t offset) {
    return PatchLongAt(offset, GetOffset());
}

// Truncates toward zero, then keeps the low 16 bits: 1000 gives 3 and -1000 gives -3, while
// 10160100 gives 40000, which wraps to -25536. Callers that need the true value must check the
// range beforehand.
int16_t CBUDIWriter::ToCoordinate16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(WrapToInt32(value * (1.0 / budi::kUnitsPerCoordinate16))));
}

// The angle comes in millionths of a degree: 12345678, or 12.345678 degrees, gives 123. The
// fraction is dropped, not rounded.
uint32_t CBUDIWriter::ToAngle16(int32_t angle) {
    return static_cast<uint32_t>(WrapToInt32(angle * kAngle16PerMicrodegree));
}

UDI_RC CBUDIWriter::WriteLengths(std::span<const int32_t> values) {
    if (!m_form16)
        return WriteLongs({reinterpret_cast<const uint32_t*>(values.data()), values.size()});
    std::vector<uint16_t> stored(values.size());
    std::ranges::transform(values, stored.begin(),
                           [](int32_t value) { return static_cast<uint16_t>(ToCoordinate16(value)); });
    return WriteShorts(stored);
}

// Unlike lengths, angles take 32 bits in both forms; only their unit differs.
UDI_RC CBUDIWriter::WriteAngles(std::span<const int32_t> angles) {
    if (!m_form16)
        return WriteLongs({reinterpret_cast<const uint32_t*>(angles.data()), angles.size()});
    std::vector<uint32_t> stored(angles.size());
    std::ranges::transform(angles, stored.begin(), ToAngle16);
    return WriteLongs(stored);
}

// Flattens the points to x, y pairs so that `WriteLengths` can choose the width and unit for the
// form in one place.
UDI_RC CBUDIWriter::WritePoints(std::span<const tagPOINT> points) {
    std::vector<int32_t> values;
    values.reserve(points.size() * 2);
    for (const tagPOINT& point : points) {
        values.push_back(point.x);
        values.push_back(point.y);
    }
    return WriteLengths(values);
}

UDI_RC CBUDIWriter::WriteRects(std::span<const tagRECT> rects) {
    std::vector<int32_t> values;
    values.reserve(rects.size() * 4);
    for (const tagRECT& rect : rects) {
        values.insert(values.end(), {rect.left, rect.top, rect.right, rect.bottom});
    }
    return WriteLengths(values);
}

UDI_RC CBUDIWriter::WriteMatrix(const MATRIX& matrix) {
    // An identity matrix is stored as its type alone, with no values after it.
    if (matrix.IsIdentity())
        return WriteShort(budi::kMatrixIdentity);
    if (const UDI_RC result = WriteShort(budi::kMatrixSixValues))
        return result;
    // The linear part column by column, then the translation; the 16-bit form keeps the translation in its own unit.
    const double unit = m_form16 ? budi::kUnitsPerCoordinate16 : 1.0;
    const double values[] = {matrix.m11, matrix.m21, matrix.m12, matrix.m22, matrix.dx / unit, matrix.dy / unit};
    return WriteDoubles(values);
}

UDI_RC CBUDIWriter::PushScope(uint32_t kind, uint16_t index, uint16_t parent) {
    // A kind of 0 is a request to leave the innermost scope, not to enter one.
    if (kind == 0) {
        PopScope();
        return UDIRC_OK;
    }
    BUDIScope scope;
    scope.kind = kind;
    // Only a layer is tied to a page; for other kinds the `parent` argument is ignored.
    scope.parent = kind == budi::kKindLayer ? parent : UINT32_MAX;
    scope.index = index;
    m_scopes.push_back(scope);
    return UDIRC_OK;
}

// Removes the top entry whether it is a scope or a value, so values pushed inside a scope must be
// popped before it.
void CBUDIWriter::PopScope() {
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

// The entry keeps kind 0 and is marked as a value, which makes `GetCurrentScope` and `PopScopesTo`
// look past it to the real scope below.
void CBUDIWriter::PushScopeValue(uint16_t first, uint32_t value) {
    BUDIScope scope;
    scope.isValue = true;
    scope.value = value;
    scope.index = first;
    m_scopes.push_back(scope);
}

void CBUDIWriter::PopScopesTo(uint32_t kind) {
    const auto found = std::find_if(m_scopes.rbegin(), m_scopes.rend(),
                                    [kind](const BUDIScope& scope) { return !scope.isValue && scope.kind == kind; });
    // A reverse iterator's base lies one element behind the one it refers to, hence the step back.
    // With page, layer and value on the stack, popping to the layer kind leaves only the page.
    if (found != m_scopes.rend())
        m_scopes.erase(std::prev(found.base()), m_scopes.end());
}

// The pointer refers into the scope stack and must not be kept across a push or pop.
const BUDIScope* CBUDIWriter::GetCurrentScope() const {
    const auto found =
        std::find_if(m_scopes.rbegin(), m_scopes.rend(), [](const BUDIScope& scope) { return !scope.isValue; });
    return found == m_scopes.rend() ? nullptr : &*found;
}

UDI_RC CBUDIWriter::AddItemToScope(uint16_t code, uint32_t value) {
    const BUDIScope* scope = GetCurrentScope();
    if (!scope)
        return UDIRC_OK;
    // A layer's entry is found by its page together with its index; other kinds are looked up with
    // page 0.
    const uint32_t page = scope->kind == budi::kKindLayer ? scope->parent : 0;
    const BUDIRefItem item{code, 0, value};
    return m_tables.AddItem(scope->kind, page, scope->index, item) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIWriter::AddReferenceToScope(uint16_t kind, uint16_t number) {
    const BUDIScope* scope = GetCurrentScope();
    if (!scope)
        return UDIRC_OK;
    const uint32_t page = scope->kind == budi::kKindLayer ? scope->parent : 0;
    // The item type set here is what later makes `WriteReferenceList` store the number in 16 bits.
    const BUDIRefItem item{budi::kItemTableReference, kind, number};
    return m_tables.AddItem(scope->kind, page, scope->index, item) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIWriter::WriteFileHeader(uint32_t* masterIndexField) {
    uint32_t offset = 0;
    if (const UDI_RC result = OpenChunk(budi::kChunkHeader, &offset))
        return result;
    char signature[budi::kHeaderSignatureWidth + 1];
    std::snprintf(signature, sizeof(signature), "{%s}", std::string(budi::kSignature).c_str());
    // The native order is no order that a file can name, so it is recorded as little-endian.
    const uint32_t storedOrder = m_byteOrder == budi::kByteOrderNative ? budi::kByteOrderLittleEndian : m_byteOrder;

    vek::ByteWriter header;
    header.FixedText(signature, budi::kHeaderSignatureWidth);
    header.FixedText(budi::PlatformNameOf(m_byteOrder), budi::kHeaderPlatformWidth);
    header.FixedText(std::to_string(storedOrder), budi::kHeaderByteOrderWidth);
    header.FixedText(m_form16 ? "2" : "4", budi::kHeaderCoordinateSizeWidth);
    header.FixedText(m_form16 ? "1" : "2", budi::kHeaderVersionWidth);
    header.FixedText("0", budi::kHeaderVersionWidth);
    const std::span<const uint8_t> text = header.bytes();
    if (const UDI_RC result = WriteBytes(text))
        return result;
    const uint16_t unit = m_form16 ? budi::kUnitInches : budi::kUnitMetres;
    const double scale = m_form16 ? budi::kUnitScale16 : budi::kUnitScale32;
    // Placeholders for values not known yet. `CompleteFileHeader` later overwrites eight
    // consecutive 32-bit fields, from the master index on.
    const uint32_t counts[] = {0, 0, 0, 0, budi::kNoOffset, budi::kNoOffset, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> reserved(64, 0);
    UDI_RC result = WriteShort(unit);
    if (result == UDIRC_OK)
        result = WriteDoubles({&scale, 1});
    if (result == UDIRC_OK)
        result = WriteLongs(counts);
    if (result == UDIRC_OK)
        result = WriteBytes(reserved);
    if (result != UDIRC_OK)
        return result;
    // The chunk's offset is that of its 8-byte header, an identifier and a size, so the field's
    // distance within the data is counted from behind it.
    m_headerFields = offset + 8 + budi::kHeaderMasterIndexOffset;
    if (masterIndexField)
        *masterIndexField = m_headerFields;
    return PopChunk(budi::kChunkHeader);
}

UDI_RC CBUDIWriter::CompleteFileHeader(uint32_t masterIndex, uint32_t info, uint32_t thumbnail,
                                       const tagRECT& documentBox, uint32_t recordCount) {
    // Zero means that no header has been written. It cannot be a real field offset, because the
    // chunk header alone puts the fields further in.
    if (m_headerFields == 0)
        return UDIRC_WRITEFAILED;
    const uint32_t fields = m_headerFields;
    int32_t box[] = {documentBox.left, documentBox.top, documentBox.right, documentBox.bottom};
    // The box is brought to the file's unit but stays in 32-bit fields, so it does not wrap at 16
    // bits: 10160100 is stored as 40000 here, where `ToCoordinate16` would give -25536.
    if (m_form16) {
        for (int32_t& value : box)
            value = WrapToInt32(value * GetCoordScale());
    }
    uint32_t values[] = {masterIndex,
                         info,
                         thumbnail,
                         static_cast<uint32_t>(box[0]),
                         static_cast<uint32_t>(box[1]),
                         static_cast<uint32_t>(box[2]),
                         static_cast<uint32_t>(box[3]),
                         recordCount};
    for (size_t i = 0; i < std::size(values); ++i) {
        if (const UDI_RC result = PatchLongAt(static_cast<uint32_t>(fields + 4 * i), values[i]))
            return result;
    }
    return UDIRC_OK;
}

uint32_t CBUDIWriter::WriteMasterIndex(std::array<uint32_t, budi::kMasterIndexEntries>& offsets) {
    uint32_t offset = 0;
    if (OpenChunk(budi::kChunkMasterIndex, &offset) != UDIRC_OK)
        return budi::kNoOffset;
    // The index's own entry is filled in before the entries are counted, so the count includes it.
    // The caller's array keeps the change.
    offsets[budi::kMasterSelf] = offset;
    const auto present = static_cast<uint16_t>(std::ranges::count_if(offsets, [](uint32_t value) { return value; }));
    const uint16_t head[] = {budi::kMasterIndexVersion, budi::kMasterIndexEntries, present};
    UDI_RC result = WriteShorts(head);
    // An offset of 0 stands for an absent chunk. The test must match the one behind `present`, or
    // the stored count would differ from the number of pairs: with one other entry set, the count
    // is 2 and two pairs of code and offset follow.
    for (uint16_t code = 0; code < offsets.size() && result == UDIRC_OK; ++code) {
        if (offsets[code] == 0)
            continue;
        result = WriteShort(code);
        if (result == UDIRC_OK)
            result = WriteLong(offsets[code]);
    }
    if (result != UDIRC_OK || PopChunk(budi::kChunkMasterIndex) != UDIRC_OK)
        return budi::kNoOffset;
    return offset;
}

// Writes a list once and then drops it from the tables, leaving the entry with the offset of the
// chunk.
UDI_RC CBUDIWriter::WriteReferenceList(uint32_t kind, uint32_t page, uint32_t number) {
    const BUDIItemList* list = m_tables.GetItemList(kind, page, number);
    if (!list || list->empty())
        return UDIRC_OK;
    const std::span<const BUDIRefItem> items = list->items();
    // The number of items is stored in 16 bits, so a longer list is refused before the chunk is
    // opened.
    if (items.size() > UINT16_MAX)
        return UDIRC_WRITEFAILED;
    uint32_t offset = 0;
    UDI_RC result = OpenChunk(budi::kChunkReferenceList, &offset);
    if (result == UDIRC_OK)
        result = WriteShort(static_cast<uint16_t>(items.size()));
    for (const BUDIRefItem& item : items) {
        if (result != UDIRC_OK)
            break;
        const uint16_t head[] = {item.type, item.code};
        result = WriteShorts(head);
        if (result == UDIRC_OK) {
            // A table reference takes 6 bytes, as its value is an entry number that fits 16 bits;
            // any other item takes 8.
            result = item.type == budi::kItemTableReference ? WriteShort(static_cast<uint16_t>(item.value))
                                                            : WriteLong(item.value);
        }
    }
    if (result == UDIRC_OK && m_tables.SetEntryValue(kind, page, number, offset) != UDIRC_OK)
        result = UDIRC_WRITEFAILED;
    if (result != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // The list may go only now: `items` is a view of its contents and is read by the loop above.
    // After a failure it is kept.
    m_tables.ReleaseItemList(kind, page, number);
    return PopChunk(budi::kChunkReferenceList);
}

// `offset` is set as soon as the chunk is open, even if a later write fails, so it is meaningful
// only when the result is `UDIRC_OK`.
UDI_RC CBUDIWriter::WriteThumbnail(std::span<const uint8_t> data, uint32_t& offset) {
    UDI_RC result = OpenChunk(budi::kChunkThumbnail, &offset);
    if (result == UDIRC_OK)
        result = WriteLong(8);
    if (result == UDIRC_OK)
        result = WriteBytes(data);
    if (result == UDIRC_OK)
        result = PopChunk(budi::kChunkThumbnail);
    return result == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIWriter::WriteInfoText(uint32_t chunkNumber, std::u16string_view text) {
    std::string narrow = NarrowText(text);
    // Commas and line breaks both become semicolons, so "a,b" and two lines "a" and "b" are stored
    // alike.
    std::ranges::replace(narrow, ',', ';');
    std::ranges::replace(narrow, '\n', ';');
    // The text and its terminator, padded to the largest multiple of 32 bytes that does not pass them by 33.
    const size_t withTerminator = narrow.size() + 1;
    // Leaves at least three zero bytes behind the text: 29 characters give 63 / 32 = 1 block of 32
    // bytes, while 30 give 64 / 32 = 2 blocks, or 64 bytes.
    const size_t total = (withTerminator + 33) / 32 * 32;
    std::vector<uint8_t> bytes(narrow.begin(), narrow.end());
    bytes.resize(total, 0);
    UDI_RC result = OpenChunk(chunkNumber);
    if (result == UDIRC_OK)
        result = WriteBytes(bytes);
    if (result == UDIRC_OK)
        result = PopChunk(chunkNumber);
    return result;
}
