// Streams over memory: a vector that grows, or borrowed bytes that are only read.
#include <sys/mman.h>
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "vekplatform/io/stream.h"
#include "vekplatform/memory/huge_pages.h"

namespace TamUtils {
namespace {

class MemoryStream : public IStream {
public:
    bool SetPosition(uint64_t position) final {
        m_position = position;
        return true;
    }
    uint64_t GetPosition() const final { return m_position; }

protected:
    size_t ReadFrom(std::span<const uint8_t> bytes, void* data, size_t size) {
        if (m_position >= bytes.size() || size == 0)
            return 0;
        size = std::min(size, bytes.size() - m_position);
        std::memcpy(data, bytes.data() + m_position, size);
        m_position += size;
        return size;
    }

    uint64_t m_position = 0;
};

class ViewStream final : public MemoryStream {
public:
    explicit ViewStream(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Read(void* data, size_t size) override { return ReadFrom(m_bytes, data, size); }
    std::span<const uint8_t> ReadInPlace(size_t size) override {
        if (m_position >= m_bytes.size())
            return {};
        const std::span<const uint8_t> lent =
            m_bytes.subspan(m_position, std::min<uint64_t>(size, m_bytes.size() - m_position));
        m_position += lent.size();
        return lent;
    }
    bool Write(const void*, size_t) override { return false; }
    uint64_t GetSize() const override { return m_bytes.size(); }
    std::shared_ptr<IStream> Clone() override { return std::make_shared<ViewStream>(*this); }

private:
    std::span<const uint8_t> m_bytes;
};

class VectorStream final : public MemoryStream {
public:
    explicit VectorStream(std::shared_ptr<std::vector<uint8_t>> bytes) : m_bytes(std::move(bytes)) {}

    size_t Read(void* data, size_t size) override { return ReadFrom(*m_bytes, data, size); }
    uint64_t GetSize() const override { return m_bytes->size(); }
    std::shared_ptr<IStream> Clone() override { return std::make_shared<VectorStream>(*this); }

    bool Write(const void* data, size_t size) override {
        std::vector<uint8_t>& bytes = *m_bytes;
        const auto* source = static_cast<const uint8_t*>(data);
        try {
            if (m_position == bytes.size()) {
                if (bytes.capacity() - bytes.size() < size)
                    Grow(bytes, size);
                bytes.insert(bytes.end(), source, source + size);
            } else {
                bytes.resize(std::max(bytes.size(), m_position + size));
                std::copy_n(source, size, bytes.data() + m_position);
            }
        } catch (const std::exception&) {
            return false;
        }
        m_position += size;
        return true;
    }

private:
    /// Makes room for at least `size` more bytes: eight times the room for a stream of one to 64 MiB, twice for
    /// others. Each step copies what was written and has the system hand out fresh pages for the copy, so a large
    /// stream that grew by doubling would have touched about twice its size in memory. Room that is never written
    /// costs only addresses, since the system hands out pages as they are first touched; the larger steps stop at
    /// half a gibibyte, and a system that will not give that much gets the doubling. The new memory is given huge
    /// pages before the bytes are copied into it, since a large stream is mostly written once from end to end.
    static void Grow(std::vector<uint8_t>& bytes, size_t size) {
        constexpr size_t kLargeStream = 0x100000;
        constexpr size_t kLastLargeStep = 0x4000000;
        const size_t needed = bytes.size() + size;
        std::vector<uint8_t> larger;
        if (bytes.capacity() >= kLargeStream && bytes.capacity() < kLastLargeStep) {
            try {
                larger.reserve(std::max(needed, 8 * bytes.capacity()));
            } catch (const std::bad_alloc&) {
            }
        }
        if (larger.capacity() < needed)
            larger.reserve(std::max(needed, 2 * bytes.capacity()));
        vek::AdviseHugePages(larger.data(), larger.capacity());
        larger.assign(bytes.begin(), bytes.end());
        bytes.swap(larger);
    }

    std::shared_ptr<std::vector<uint8_t>> m_bytes;
};

}  // namespace

Stream MemStream::Create(std::vector<uint8_t> bytes) {
    return Stream(std::make_shared<VectorStream>(std::make_shared<std::vector<uint8_t>>(std::move(bytes))));
}

Stream MemStream::CreateOnRef(std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::shared_ptr<std::vector<uint8_t>> borrowed(std::shared_ptr<void>(), &bytes);
    return Stream(std::make_shared<VectorStream>(std::move(borrowed)));
}

Stream MemStream::OpenOnRef(std::span<const uint8_t> bytes) {
    return Stream(std::make_shared<ViewStream>(bytes));
}

}  // namespace TamUtils
