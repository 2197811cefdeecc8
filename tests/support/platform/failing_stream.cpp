// A memory stream with a bad stretch.
#include "support/platform/failing_stream.h"

#include <algorithm>

namespace support {
namespace {

// Reads and writes go to the inner stream, cut short at m_firstBadByte by GoodPart, while position
// and size pass straight through, so seeking into the bad stretch does not fail by itself.
class BrokenStream final : public TamUtils::IStream {
public:
    BrokenStream(TamUtils::Stream inner, uint64_t firstBadByte)
        : m_inner(std::move(inner)), m_firstBadByte(firstBadByte) {}

    // The size is first cut to what the inner stream has left, so running off the end of the data
    // does not mark a failure here; only reaching the bad byte does.
    size_t Read(void* data, size_t size) override {
        return m_inner.Read(data, GoodPart(std::min<uint64_t>(size, m_inner.GetRemaining())));
    }

    bool Write(const void* data, size_t size) override {
        const size_t good = GoodPart(size);
        return m_inner.Write(data, good) && good == size;
    }

    bool SetPosition(uint64_t position) override { return m_inner.SetPosition(position); }
    uint64_t GetPosition() const override { return m_inner.GetPosition(); }
    uint64_t GetSize() const override { return m_inner.GetSize(); }
    std::shared_ptr<IStream> Clone() override {
        return std::make_shared<BrokenStream>(m_inner.Clone(), m_firstBadByte);
    }

private:
    // With a first bad byte of 10, a request for 5 bytes at position 8 has room for 2: it marks
    // the failure and answers 2. The inner min keeps the unsigned subtraction from wrapping when
    // the position is already past 10.
    size_t GoodPart(size_t size) {
        const uint64_t room = m_firstBadByte - std::min(m_firstBadByte, GetPosition());
        if (size > room)
            MarkFailed();
        return std::min<uint64_t>(size, room);
    }

    TamUtils::Stream m_inner;
    uint64_t m_firstBadByte;
};

}  // namespace

TamUtils::Stream FailingStream(uint64_t firstBadByte, std::vector<uint8_t> bytes) {
    return TamUtils::Stream(
        std::make_shared<BrokenStream>(TamUtils::MemStream::Create(std::move(bytes)), firstBadByte));
}

std::vector<uint8_t> BytesOf(const TamUtils::Stream& stream) {
    const TamUtils::Stream copy = stream.Clone();
    std::vector<uint8_t> bytes;
    copy.Rewind();
    copy.ReadToEnd(bytes);
    return bytes;
}

}  // namespace support
