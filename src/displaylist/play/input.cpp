// The byte source of the classic player.
#include "displaylist/play/input.h"

#include <algorithm>
#include <cstring>

#include "displaylist/classic/format.h"

// Members are initialised in the order the class declares them, so `m_stream` copies the handle
// before `m_io` moves it away. With the two declarations swapped, `m_stream` would copy a
// moved-from stream.
CBUDIInput::CBUDIInput(TamUtils::Stream stream)
    : m_stream(stream), m_io(std::make_unique<CBUDIMMIO>(std::move(stream), budi::kByteOrderNative)) {
    const uint64_t position = m_io->GetPosition();
    // A stream that cannot tell its position gets base 0, which makes relative and absolute
    // positions the same.
    m_base = position == TamUtils::kBadPosition ? 0 : position;
}

CBUDIInput::~CBUDIInput() {
    // The callback's context is the raw `m_io` pointer, so it is detached while that object still
    // exists.
    m_io->SetByteOrderCallback(nullptr, nullptr);
}

UDI_RC CBUDIInput::SetByteOrder(uint32_t byteOrder) {
    // The flag steers `ReadUnits` and the callback serves the chunk reader. Both have to change
    // together, or units and chunk sizes would be read in different orders.
    m_swapping = !budi::IsNativeByteOrder(byteOrder);
    if (m_swapping)
        m_io->SetByteOrderCallback(&BUDIReadCallback, m_io.get());
    else
        m_io->SetByteOrderCallback(nullptr, nullptr);
    return UDIRC_OK;
}

bool CBUDIInput::Read(void* buffer, size_t size) {
    return size == 0 || m_io->Read(buffer, size) == size;
}

UDI_RC CBUDIInput::ReadUnits(void* values, uint32_t count, uint32_t width) {
    // The count is widened before the multiplication, so with a 64-bit `size_t` even the largest
    // count of 8-byte units does not wrap.
    const size_t bytes = size_t{count} * width;
    if (!Read(values, bytes))
        return UDIRC_IOERROR;
    if (m_swapping) {
        auto* unit = static_cast<uint8_t*>(values);
        // Each unit is reversed in place: with a width of 4, the bytes 01 02 03 04 become 04 03 02
        // 01.
        for (uint32_t i = 0; i < count; ++i, unit += width)
            std::reverse(unit, unit + width);
    }
    return UDIRC_OK;
}

int64_t CBUDIInput::GetPosition() const {
    const uint64_t position = m_io->GetPosition();
    // A position before the base also counts as unknown, since the unsigned subtraction below
    // would wrap to a huge value.
    if (position == TamUtils::kBadPosition || position < m_base)
        return -1;
    return static_cast<int64_t>(position - m_base);
}

int64_t CBUDIInput::Seek(int64_t offset, int origin) {
    int64_t target = 0;
    if (origin == 0) {
        target = offset;
    } else if (origin == 1) {
        const int64_t position = GetPosition();
        if (position < 0)
            return -1;
        target = position + offset;
    } else {
        return GetPosition();
    }
    if (target < 0)
        return -1;
    const uint64_t absolute = m_base + static_cast<uint64_t>(target);
    // Success means landing exactly on the target: with base 100 and target 20, the stream must
    // report 120.
    if (m_io->Seek(static_cast<int64_t>(absolute), TamUtils::SeekOrigin::Begin) != absolute)
        return -1;
    return target;
}

bool CBUDIInput::CanRead(uint64_t bytes) const {
    const uint64_t position = m_io->GetPosition();
    const uint64_t size = m_stream.GetSize();
    // Comparing with `size - position` avoids a sum that could wrap, and the test before it keeps
    // the subtraction from wrapping. At position 990 of 1000, 10 bytes fit and 11 do not.
    return position != TamUtils::kBadPosition && position <= size && bytes <= size - position;
}

UDI_RC CBUDIInput::Enter(BUDIChunkPtr (CBUDISYSIO::*find)(const BUDICHUNK*, uint32_t), uint32_t chunkNumber,
                         int64_t offset) {
    if (offset != -1 && !SeekTo(offset))
        return UDIRC_IOERROR;
    // The search is bounded by the innermost open chunk, or by none at the top level. A failed
    // search leaves the stack as it was, but the seek above may already have moved the position.
    BUDIChunkPtr chunk = ((*m_io).*find)(m_chunks.empty() ? nullptr : m_chunks.back().get(), chunkNumber);
    if (!chunk)
        return UDIRC_IOERROR;
    m_chunks.push_back(std::move(chunk));
    return UDIRC_OK;
}

UDI_RC CBUDIInput::EnterChunk(uint32_t chunkNumber, int64_t offset) {
    return Enter(&CBUDISYSIO::FindChunk, chunkNumber, offset);
}

UDI_RC CBUDIInput::EnterImageList(int64_t offset) {
    return Enter(&CBUDISYSIO::FindList, budi::kChunkImage, offset);
}

int64_t CBUDIInput::GetChunkEnd() const {
    if (m_chunks.empty() || m_chunks.back()->dataOffset < m_base)
        return -1;
    // The chunk holds an absolute offset: with base 100, data at 120 and size 50, the end is 70.
    return static_cast<int64_t>(m_chunks.back()->dataOffset - m_base + m_chunks.back()->size);
}

UDI_RC CBUDIInput::LeaveChunk(uint32_t chunkNumber) {
    if (m_chunks.empty())
        return UDIRC_IOERROR;
    // Ownership is taken out before the pop, because `pop_back` destroys the element and `Ascend`
    // needs the chunk.
    BUDIChunkPtr chunk = std::move(m_chunks.back());
    m_chunks.pop_back();
    if (!m_io->IsChunk(*chunk, chunkNumber))
        return UDIRC_IOERROR;
    return m_io->Ascend(std::move(chunk)) == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
}

bool CBUDIInput::CopyTo(const TamUtils::Stream& target, uint64_t size) {
    constexpr size_t kTransferSize = 8192;
    const int64_t position = GetPosition();
    const int64_t end = GetChunkEnd();
    // `end < position` is ruled out first, so the difference is never negative when it is cast to
    // unsigned.
    if (!target || position < 0 || end < position || size > static_cast<uint64_t>(end - position))
        return false;
    if (m_transfer.empty())
        m_transfer.resize(kTransferSize);
    // A size of 20000 goes over as blocks of 8192, 8192 and 3616. If a block fails, the earlier
    // ones are already in the target.
    for (uint64_t left = size; left > 0;) {
        const size_t block = static_cast<size_t>(std::min<uint64_t>(left, m_transfer.size()));
        if (!Read(m_transfer.data(), block) || !target.Write(m_transfer.data(), block))
            return false;
        left -= block;
    }
    return true;
}

UDI_RC CBUDIInput::ReadCountedString(std::string& text) {
    int16_t length = 0;
    // The length is checked against the rest of the stream before `text` is resized, so a refused
    // length leaves `text` unchanged.
    if (ReadI16(length) != UDIRC_OK || length < 0 || !CanRead(static_cast<uint64_t>(length)))
        return UDIRC_IOERROR;
    text.resize(static_cast<size_t>(length));
    return Read(text.data(), text.size()) ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIInput::ReadCountedWideString(std::u16string& text) {
    text.clear();
    uint32_t count = 0;
    if (ReadU32(count) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (count == 0)
        return UDIRC_OK;
    if (!CanRead(uint64_t{count} * 2))
        return UDIRC_IOERROR;
    std::u16string characters(count, u'\0');
    if (ReadShorts(characters.data(), count) != UDIRC_OK || characters.back() != u'\0')
        return UDIRC_IOERROR;
    // The text ends at the first zero, not the last: `a`, 0, `b`, 0 gives "a". The check above
    // guarantees that `find` meets a zero.
    characters.resize(characters.find(u'\0'));
    text = std::move(characters);
    return UDIRC_OK;
}
