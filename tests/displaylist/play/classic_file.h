// Classic display lists put together byte by byte, for the player's tests.
//
//     ClassicFile file(ClassicFile::kWide);
//     file.Page([&](Commands& page) { page.BeginPage({0, 100, 100, 0}); page.EndPage(); });
//     const std::vector<uint8_t> bytes = file.Bytes();
//
// Nothing here shares code with the recorder: the layout is written out as the file format describes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vekplatform/math/geometry.h"

namespace classic_test {

/// Bytes in a chosen order. "Stored" values are always least significant byte first.
class Bytes {
public:
    explicit Bytes(bool bigEndian = false) : m_bigEndian(bigEndian) {}

    Bytes& U8(uint8_t value) {
        data.push_back(value);
        return *this;
    }
    Bytes& U16(uint16_t value) { return Unit(value, 2); }
    Bytes& I16(int16_t value) { return Unit(static_cast<uint16_t>(value), 2); }
    Bytes& U32(uint32_t value) { return Unit(value, 4); }
    Bytes& I32(int32_t value) { return Unit(static_cast<uint32_t>(value), 4); }
    Bytes& F64(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return Unit(bits, 8);
    }
    Bytes& StoredU16(uint16_t value) { return Stored(value, 2); }
    Bytes& StoredU32(uint32_t value) { return Stored(value, 4); }
    Bytes& StoredI32(int32_t value) { return Stored(static_cast<uint32_t>(value), 4); }
    Bytes& Text(std::string_view text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    /// `text` in a field of `width` bytes, padded with zeros.
    Bytes& Field(std::string_view text, size_t width) {
        Text(text.substr(0, width));
        data.resize(data.size() + width - std::min(width, text.size()), 0);
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    bool bigEndian() const { return m_bigEndian; }
    size_t size() const { return data.size(); }

    std::vector<uint8_t> data;

private:
    Bytes& Unit(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = m_bigEndian ? 8 * (width - 1 - i) : 8 * i;
            data.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    Bytes& Stored(uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            data.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }

    bool m_bigEndian;
};

/// The commands of a page or procedure: each a size, a code and its operands, padded to an even size.
class Commands {
public:
    Commands(bool wide, bool bigEndian) : bytes(bigEndian), m_wide(wide), m_bigEndian(bigEndian) {}

    /// A command whose operands `operands` writes. The 16-bit form stores the code negated.
    Commands& Command(int16_t code, const std::function<void(Bytes&)>& operands = {}) {
        Bytes body(m_bigEndian);
        if (operands)
            operands(body);
        return Raw(code, body.data, true);
    }
    /// A command with these exact operand bytes; `pad` false leaves out the pad byte of an odd size.
    Commands& Raw(int16_t code, const std::vector<uint8_t>& operands, bool pad = true) {
        Bytes header(m_bigEndian);
        size_t size = 4 + operands.size();
        if (pad && size % 2 == 1)
            ++size;
        header.I16(static_cast<int16_t>(size)).I16(m_wide ? code : static_cast<int16_t>(-code));
        bytes.Append(header.data).Append(operands);
        bytes.data.resize(bytes.size() + (size - 4 - operands.size()), 0);
        return *this;
    }
    /// A header of this exact size field.
    Commands& Header(int16_t size, int16_t code) {
        bytes.I16(size).I16(code);
        return *this;
    }

    /// A tag: id, stored u16 size counting the three header bytes, content.
    static void Tag(Bytes& body, uint8_t id, const std::function<void(Bytes&)>& content) {
        Bytes inner(body.bigEndian());
        content(inner);
        body.U8(id).StoredU16(static_cast<uint16_t>(3 + inner.size())).Append(inner.data);
    }
    static void EndTags(Bytes& body) { body.U8(255); }

    /// A coordinate in file units of a width.
    void Coord(Bytes& body, int32_t value) const {
        if (m_wide)
            body.I32(value);
        else
            body.I16(static_cast<int16_t>(value));
    }

    /// A begin-page record; `mapping`, when given, is the source and target of the page's mapping.
    Commands& BeginPage(const tagRECT& box, uint32_t flags = 0, bool unknownTag = false,
                        std::optional<std::pair<tagRECT, tagRECT>> mapping = std::nullopt) {
        const auto mapped = [&](Bytes& m) {
            m.U8(mapping ? 1 : 0);
            if (!mapping)
                return;
            for (const tagRECT& rect : {mapping->first, mapping->second}) {
                for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom})
                    Coord(m, v);
            }
        };
        return Command(9, [&](Bytes& body) {
            if (!m_wide) {
                body.U16(0).U32(flags);
                for (int32_t v : {box.left, box.top, box.right, box.bottom})
                    Coord(body, v);
                body.U32(0).U16(0).U32(0).U16(1);
                mapped(body);
                return;
            }
            Tag(body, 1, [&](Bytes& t) {
                t.StoredU16(0).StoredU32(flags);
                for (int32_t v : {box.left, box.top, box.right, box.bottom})
                    t.StoredI32(v);
                t.StoredU32(0).StoredU16(0).StoredU32(0);
            });
            Tag(body, 2, [](Bytes& t) { t.U16(1); });
            if (unknownTag)
                Tag(body, 77, [](Bytes& t) { t.U32(0xDEADBEEF); });
            Tag(body, 3, mapped);
            Tag(body, 4, [](Bytes& t) { t.U32(8500).U32(11000); });
            EndTags(body);
        });
    }
    Commands& EndPage() { return Command(10); }
    /// A jump to `target`, an offset from the file's start; the condition only in the 32-bit form.
    Commands& Jump(int16_t code, uint32_t target, uint32_t condition = 0) {
        return Command(code, [&](Bytes& body) {
            if (!m_wide) {
                body.U32(target);
                return;
            }
            Tag(body, 1, [&](Bytes& t) { t.U32(target); });
            if (condition != 0)
                Tag(body, 2, [&](Bytes& t) { t.U32(condition); });
            EndTags(body);
        });
    }
    /// Global transform of a translation, given in document units.
    Commands& AddTransform(double dx, double dy) {
        return Command(94, [&](Bytes& body) {
            const auto matrix = [&](Bytes& m) {
                const double stored = m_wide ? 1.0 : 254.0;
                m.U16(2).F64(2.0).F64(0.0).F64(0.0).F64(3.0).F64(dx / stored).F64(dy / stored);
            };
            if (!m_wide)
                return matrix(body);
            Tag(body, 1, matrix);
            EndTags(body);
        });
    }
    Commands& PushMapping(const tagRECT& source, const tagRECT& target) {
        return Command(91, [&](Bytes& body) {
            const auto rects = [&](Bytes& r) {
                for (const tagRECT& rect : {source, target}) {
                    for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom})
                        Coord(r, v);
                }
            };
            if (!m_wide)
                return rects(body);
            Tag(body, 1, rects);
            EndTags(body);
        });
    }

    size_t size() const { return bytes.size(); }

    Bytes bytes;

private:
    bool m_wide;
    bool m_bigEndian;
};

/// A whole file: RIFF header, header chunk, pages and procedures, their indices and the master index.
class ClassicFile {
public:
    enum Form { kNarrow, kWide };

    explicit ClassicFile(Form form, bool bigEndian = false) : m_wide(form == kWide), m_bigEndian(bigEndian) {}

    Commands NewCommands() const { return Commands(m_wide, m_bigEndian); }

    /// Adds a page; `fill` writes its commands.
    void Page(const std::function<void(Commands&)>& fill) {
        Commands commands = NewCommands();
        fill(commands);
        m_pages.push_back(commands.bytes.data);
    }
    /// Adds a procedure whose commands follow a header that holds `commandCount`.
    void Procedure(const std::function<void(Commands&)>& fill) {
        Commands commands = NewCommands();
        fill(commands);
        m_procedures.push_back(commands.bytes.data);
    }
    /// Adds a reference-list chunk `code` of body `body`, named in the master index under `id`.
    void ReferenceList(int16_t id, std::string code, std::vector<uint8_t> body) {
        m_lists.push_back({id, std::move(code), std::move(body)});
    }
    /// Adds a "plns" chunk of `kind` whose stretch runs from `start` to `end` (offsets from the file's start).
    void StoredStretch(int16_t kind, uint32_t start, uint32_t end) { m_stretches.push_back({kind, start, end}); }

    /// The offset from the file's start at which the commands of page `n` (0-based) begin: after the page chunk's
    /// header. Known only after `Bytes`.
    uint32_t PageCommands(size_t n) const { return m_pageOffsets.at(n) + 8; }
    uint32_t PageOffset(size_t n) const { return m_pageOffsets.at(n); }
    /// The offset of the body of reference list `n` (0-based, in the order added). Known only after `Bytes`.
    uint32_t ListBody(size_t n) const { return m_listOffsets.at(n) + 8; }
    /// Replaces the body of reference list `n`.
    void SetListBody(size_t n, std::vector<uint8_t> body) { m_lists.at(n).body = std::move(body); }

    /// Master-index entries to store as given, in place of the ones the file would get.
    std::vector<std::pair<int16_t, uint32_t>> masterOverrides;
    /// The table size that the master index gives.
    uint16_t masterTableSize = 25;
    tagRECT box{0, 1000, 2000, 0};
    std::string platform = "Windows 3.1";
    std::string coordinateSize;  ///< empty: that of the form
    std::string byteOrderText;   ///< empty: that of the byte order
    /// A 32-bit page-index entry size other than 16.
    uint16_t pageEntrySize = 16;
    uint16_t procedureEntrySize = 8;
    /// The layer-index offset of every page-index entry; -1 names none.
    uint32_t layerIndexOffset = 0xFFFFFFFF;
    /// The header's count of commands, on which progress reports are based.
    uint32_t commandCount = 0;

    std::vector<uint8_t> Bytes() {
        classic_test::Bytes file(m_bigEndian);
        file.Text("RIFF").StoredU32(0).Text("ZUL1");
        const size_t headerAt = file.size() + 8;
        Chunk(file, "cont", Header());
        m_pageOffsets.clear();
        for (const auto& page : m_pages) {
            m_pageOffsets.push_back(static_cast<uint32_t>(file.size()));
            Chunk(file, "page", page);
        }
        std::vector<uint32_t> procedureOffsets;
        for (const auto& procedure : m_procedures) {
            procedureOffsets.push_back(static_cast<uint32_t>(file.size()));
            classic_test::Bytes body(m_bigEndian);
            if (m_wide) {
                body.U32(0);
                Commands::Tag(body, 1, [&](classic_test::Bytes& t) {
                    t.StoredU32(0).StoredI32(0).StoredI32(0).StoredI32(0).StoredI32(0).StoredU32(0).StoredU16(0);
                    t.StoredU32(1);
                });
                Commands::EndTags(body);
            } else {
                body.U16(0).U16(0).U32(0).I16(0).I16(0).I16(0).I16(0).U32(0).U16(0).U32(1);
            }
            body.Append(procedure);
            Chunk(file, "proc", body.data);
        }
        m_stretchOffsets.clear();
        for (const Stretch& stretch : m_stretches) {
            m_stretchOffsets.push_back(static_cast<uint32_t>(file.size()));
            classic_test::Bytes body(m_bigEndian);
            body.I16(stretch.kind).U16(0).U16(0).U32(stretch.start).U32(stretch.end);
            for (int i = 0; i < 4; ++i)
                m_wide ? (void)body.I32(0) : (void)body.I16(0);
            Chunk(file, "plns", body.data);
        }

        std::vector<std::pair<int16_t, uint32_t>> master;
        m_listOffsets.clear();
        for (const List& list : m_lists) {
            m_listOffsets.push_back(static_cast<uint32_t>(file.size()));
            master.emplace_back(list.id, m_listOffsets.back());
            Chunk(file, list.code, list.body);
        }
        if (!m_pages.empty()) {
            master.emplace_back(2, static_cast<uint32_t>(file.size()));
            classic_test::Bytes index(m_bigEndian);
            index.U16(static_cast<uint16_t>(m_pages.size()));
            for (uint32_t offset : m_pageOffsets) {
                if (m_wide) {
                    index.StoredU16(pageEntrySize)
                        .StoredU32(offset)
                        .StoredU32(layerIndexOffset)
                        .StoredU32(0)
                        .StoredU32(0);
                    index.data.resize(index.size() + (pageEntrySize > 16 ? pageEntrySize - 16 : 0), 0xEE);
                } else {
                    index.U32(offset).U32(layerIndexOffset).U32(0).U32(0);
                }
            }
            Chunk(file, "ixpg", index.data);
        }
        if (!m_procedures.empty() || !m_stretches.empty()) {
            master.emplace_back(4, static_cast<uint32_t>(file.size()));
            classic_test::Bytes index(m_bigEndian);
            std::vector<uint32_t> offsets = procedureOffsets;
            offsets.insert(offsets.end(), m_stretchOffsets.begin(), m_stretchOffsets.end());
            index.U16(static_cast<uint16_t>(offsets.size()));
            for (uint32_t offset : offsets) {
                if (m_wide) {
                    index.StoredU16(procedureEntrySize).StoredU32(0).StoredU32(offset);
                    index.data.resize(index.size() + (procedureEntrySize > 8 ? procedureEntrySize - 8 : 0), 0);
                } else {
                    index.U32(0).U32(offset);
                }
            }
            Chunk(file, "ixpc", index.data);
        }
        for (const auto& entry : masterOverrides) {
            std::erase_if(master, [&](const auto& e) { return e.first == entry.first; });
            master.push_back(entry);
        }
        const auto masterAt = static_cast<uint32_t>(file.size());
        classic_test::Bytes index(m_bigEndian);
        index.U16(1).U16(masterTableSize).U16(static_cast<uint16_t>(master.size()));
        for (const auto& [id, offset] : master)
            index.StoredU16(static_cast<uint16_t>(id)).StoredU32(offset);
        Chunk(file, "ixmr", index.data);

        // The master-index offset goes into the header, in the file's byte order.
        classic_test::Bytes offset(m_bigEndian);
        offset.U32(masterAt);
        std::memcpy(file.data.data() + headerAt + 84, offset.data.data(), 4);
        const auto riffSize = static_cast<uint32_t>(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file.data[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
        return file.data;
    }

private:
    struct List {
        int16_t id;
        std::string code;
        std::vector<uint8_t> body;
    };
    struct Stretch {
        int16_t kind;
        uint32_t start;
        uint32_t end;
    };

    std::vector<uint8_t> Header() const {
        classic_test::Bytes header(m_bigEndian);
        header.Field("{Pexor Binary Meta File}", 32).Field(platform, 16);
        header.Field(byteOrderText.empty() ? (m_bigEndian ? "4" : "2") : byteOrderText, 4);
        header.Field(coordinateSize.empty() ? (m_wide ? "4" : "2") : coordinateSize, 2);
        header.Field(m_wide ? "2" : "1", 4).Field("0", 4);
        header.U16(m_wide ? 35 : 64).F64(m_wide ? 1e-7 : 0.001);
        header.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
        header.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom);
        header.U32(commandCount);
        header.data.resize(header.size() + 64, 0);
        return header.data;
    }

    void Chunk(classic_test::Bytes& file, std::string_view id, const std::vector<uint8_t>& body) const {
        file.Text(id).U32(static_cast<uint32_t>(body.size())).Append(body);
        if (body.size() % 2 == 1)
            file.U8(0);
    }

    bool m_wide;
    bool m_bigEndian;
    std::vector<std::vector<uint8_t>> m_pages;
    std::vector<std::vector<uint8_t>> m_procedures;
    std::vector<Stretch> m_stretches;
    std::vector<List> m_lists;
    std::vector<uint32_t> m_listOffsets;
    std::vector<uint32_t> m_pageOffsets;
    std::vector<uint32_t> m_stretchOffsets;
};

}  // namespace classic_test
