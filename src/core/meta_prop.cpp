// Packing and unpacking name/value lists.
#include "vekgfx/core/meta_prop.h"

#include <algorithm>
#include <cstdlib>

#include "vekgfx/core/archive.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"

namespace {

using OptionalText = std::optional<std::u16string>;

// Packs name/value pairs into one byte block and reads them back. The block is a pair count
// followed by a name and a value for each pair, each text with its length in front.
constexpr uint32_t kPackedFormTag = 0;
constexpr size_t kSmallestPairSize = 2 * sizeof(int32_t);

// The length includes the terminator, so "ab" is stored as 3, an empty text as 1, and an absent
// one as 0.
void WriteText(vek::ByteWriter& writer, const OptionalText& text) {
    if (text)
        writer.U32(text->size() + 1).Utf16(*text).U16(0);
    else
        writer.U32(0);
}

OptionalText ReadText(vek::ByteReader& reader) {
    const int32_t length = reader.I32();
    if (length == 0)
        return std::nullopt;
    std::u16string text = reader.FixedUtf16(length);
    // A text shorter than its stated length contained a terminator: length 3 should yield "ab"
    // with size 2. Size 3 means there was none, and the reader is marked as failed.
    const bool terminated = text.size() < static_cast<size_t>(length);
    if (!terminated)
        reader.Fail();
    return text;
}

}  // namespace

void WMetaProp::Resize(int count) {
    pairs.resize(std::max(count, 0));
}

std::vector<uint8_t> WMetaProp::Packed() const {
    vek::ByteWriter writer;
    writer.U32(pairs.size());
    for (const Pair& pair : pairs) {
        WriteText(writer, pair.name);
        WriteText(writer, pair.value);
    }
    return writer.Take();
}

// The block comes from malloc, so the caller releases it with free. On failure the result is null
// and the size 0.
void* WMetaProp::Pack(uint32_t* size) const {
    const std::vector<uint8_t> bytes = Packed();
    auto* block = static_cast<uint8_t*>(bytes.size() <= UINT32_MAX ? std::malloc(bytes.size()) : nullptr);
    if (block)
        std::ranges::copy(bytes, block);
    if (size)
        *size = block ? bytes.size() : 0;
    return block;
}

int WMetaProp::Unpack(std::span<const uint8_t> block) {
    vek::ByteReader reader(block);
    const int32_t count = reader.I32();
    // Even two absent texts take 8 bytes, so an impossible count is rejected before memory is
    // reserved for it.
    if (!reader.Require(count, kSmallestPairSize))
        return -1;

    // Fills a separate list, so a damaged block leaves the present pairs untouched.
    std::vector<Pair> unpacked(count);
    for (Pair& pair : unpacked) {
        pair.name = ReadText(reader);
        pair.value = ReadText(reader);
    }
    if (!reader.ok())
        return -1;
    pairs = std::move(unpacked);
    return count;
}

bool WMetaProp::LoadFrom(udi::InputArchive& archive) {
    uint32_t tag = 0;
    uint32_t length = 0;
    std::vector<uint8_t> block;
    // The block is read whatever its form, so that the reader of a form it does not know goes on after it.
    return archive.Read(tag, length) && archive.ReadArray(block, length) && tag == kPackedFormTag && Unpack(block) >= 0;
}
