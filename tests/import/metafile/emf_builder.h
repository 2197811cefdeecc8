// Enhanced metafiles written byte by byte from the published record layouts, for the player's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace support {

class EmfBuilder {
public:
    /// A header with these bounds (pixels) and frame (hundredths of a millimetre, one to a pixel of the reference
    /// device), and `handles` object entries.
    EmfBuilder(std::initializer_list<int32_t> bounds = {0, 0, 999, 999},
               std::initializer_list<int32_t> frame = {0, 0, 999, 999}, uint16_t handles = 64,
               std::u16string_view description = {}) {
        Begin(1);
        for (int32_t v : bounds)
            I32(v);
        for (int32_t v : frame)
            I32(v);
        U32(0x464D4520);  // " EMF"
        U32(0x10000);
        U32(0);  // bytes, filled in at the end
        U32(0);  // records
        U16(handles);
        U16(0);
        U32(description.empty() ? 0 : static_cast<uint32_t>(description.size() + 2));
        U32(description.empty() ? 0 : 108);
        U32(0);  // palette entries
        // A reference device whose pixel is a hundredth of a millimetre, so that the default frame is the bounds.
        I32(1000), I32(1000), I32(10), I32(10);
        U32(0), U32(0), U32(0);
        I32(10000), I32(10000);
        for (char16_t c : description)
            U16(c);
        if (!description.empty())
            U16(0), U16(0);
        End();
    }

    /// Gives the header a reference device of `pixels` over `millimetres`, across and down.
    EmfBuilder& ReferenceDevice(int32_t pixels, int32_t millimetres) {
        const int32_t fields[] = {pixels, pixels, millimetres, millimetres};
        std::memcpy(m_bytes.data() + 72, fields, sizeof fields);
        const int32_t micrometres[] = {millimetres * 1000, millimetres * 1000};
        std::memcpy(m_bytes.data() + 100, micrometres, sizeof micrometres);
        return *this;
    }

    /// Makes the header the older one, which ends after the reference device's millimetres, with `description`
    /// right behind it where the later fields would lie. Call it before any other record.
    EmfBuilder& OlderHeader(std::u16string_view description) {
        constexpr uint32_t kOlderHeaderSize = 88;
        m_bytes.resize(kOlderHeaderSize);
        const uint32_t fields[] = {static_cast<uint32_t>(description.size() + 2), kOlderHeaderSize};
        std::memcpy(m_bytes.data() + 60, fields, sizeof fields);
        for (char16_t c : description)
            U16(c);
        U16(0), U16(0);
        --m_records;
        return End();
    }

    /// Starts a record; fields follow, and `End` sets its size.
    EmfBuilder& Begin(uint32_t type) {
        m_start = m_bytes.size();
        U32(type);
        U32(0);
        return *this;
    }
    EmfBuilder& End() {
        while ((m_bytes.size() - m_start) % 4)
            m_bytes.push_back(0);
        const auto size = static_cast<uint32_t>(m_bytes.size() - m_start);
        std::memcpy(m_bytes.data() + m_start + 4, &size, 4);
        ++m_records;
        return *this;
    }
    /// A record of 32-bit fields.
    EmfBuilder& Record(uint32_t type, std::initializer_list<int32_t> fields) {
        Begin(type);
        for (int32_t v : fields)
            I32(v);
        return End();
    }

    EmfBuilder& U32(uint32_t v) { return Put(&v, 4); }
    EmfBuilder& I32(int32_t v) { return Put(&v, 4); }
    EmfBuilder& U16(uint16_t v) { return Put(&v, 2); }
    EmfBuilder& F32(float v) { return Put(&v, 4); }
    EmfBuilder& Bytes(const void* data, size_t size) { return Put(data, size); }

    /// Ends the metafile and gives its bytes.
    std::vector<uint8_t> Finish() {
        Record(14, {0, 0, 20});  // EMR_EOF
        const auto size = static_cast<uint32_t>(m_bytes.size());
        std::memcpy(m_bytes.data() + 48, &size, 4);
        std::memcpy(m_bytes.data() + 52, &m_records, 4);
        return m_bytes;
    }

private:
    EmfBuilder& Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return *this;
    }

    std::vector<uint8_t> m_bytes;
    size_t m_start = 0;
    uint32_t m_records = 0;
};

}  // namespace support
