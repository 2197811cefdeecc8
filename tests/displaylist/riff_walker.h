// A plain RIFF walker for tests: it knows chunk headers, pad bytes and list forms, and nothing of the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_riff {

struct Chunk {
    std::string id;    ///< "RIFF", "LIST" or the chunk's code
    std::string form;  ///< the form of an outer or list chunk
    size_t start = 0;  ///< the offset of the header
    size_t dataStart = 0;
    uint32_t size = 0;
    std::vector<Chunk> children;

    /// The first child with this code or form, searched depth first.
    const Chunk* Find(const std::string& code) const {
        for (const Chunk& child : children) {
            if (child.id == code || child.form == code)
                return &child;
            if (const Chunk* found = child.Find(code))
                return found;
        }
        return nullptr;
    }
    void CollectAll(const std::string& code, std::vector<const Chunk*>& found) const {
        for (const Chunk& child : children) {
            if (child.id == code || child.form == code)
                found.push_back(&child);
            child.CollectAll(code, found);
        }
    }
};

inline uint32_t U32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian = false) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{bytes.at(at + i)} << (bigEndian ? 8 * (3 - i) : 8 * i);
    return value;
}

inline uint16_t U16(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian = false) {
    return static_cast<uint16_t>(bigEndian ? bytes.at(at) << 8 | bytes.at(at + 1)
                                           : bytes.at(at) | bytes.at(at + 1) << 8);
}

/// Parses the chunks that tile `[begin, end)`; `error` describes the first fault. Lists and outer chunks are
/// entered; `containers` names the plain chunks that hold chunks of their own between records, which are left alone.
inline bool Walk(const std::vector<uint8_t>& bytes, size_t begin, size_t end, bool bigEndian,
                 std::vector<Chunk>& chunks, std::string& error) {
    size_t at = begin;
    while (at < end) {
        if (end - at < 8) {
            error = "loose bytes at " + std::to_string(at);
            return false;
        }
        Chunk chunk;
        chunk.start = at;
        chunk.id.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at) + 4);
        chunk.size = U32(bytes, at + 4, bigEndian);
        chunk.dataStart = at + 8;
        const size_t dataEnd = chunk.dataStart + chunk.size;
        if (dataEnd > end) {
            error = "chunk " + chunk.id + " at " + std::to_string(at) + " runs past its parent";
            return false;
        }
        if (chunk.id == "RIFF" || chunk.id == "RIFX" || chunk.id == "LIST") {
            if (chunk.size < 4) {
                error = "list without form at " + std::to_string(at);
                return false;
            }
            chunk.form.assign(bytes.begin() + static_cast<ptrdiff_t>(chunk.dataStart),
                              bytes.begin() + static_cast<ptrdiff_t>(chunk.dataStart) + 4);
            if (!Walk(bytes, chunk.dataStart + 4, dataEnd, bigEndian, chunk.children, error))
                return false;
        }
        at = dataEnd;
        if (chunk.size & 1) {
            if (at >= end || bytes[at] != 0) {
                error = "missing pad byte after " + chunk.id;
                return false;
            }
            ++at;
        }
        chunks.push_back(std::move(chunk));
    }
    return true;
}

/// The outer chunk of a file that starts at `begin` and fills the rest of `bytes`.
inline std::optional<Chunk> WalkFile(const std::vector<uint8_t>& bytes, size_t begin, std::string& error) {
    if (bytes.size() < begin + 12) {
        error = "too short";
        return std::nullopt;
    }
    const bool bigEndian = bytes[begin] == 'R' && bytes[begin + 3] == 'X';
    std::vector<Chunk> chunks;
    if (!Walk(bytes, begin, bytes.size(), bigEndian, chunks, error))
        return std::nullopt;
    if (chunks.size() != 1) {
        error = "more than one outer chunk";
        return std::nullopt;
    }
    return chunks.front();
}

}  // namespace test_riff
