// Numbered lists: the levels of each list as the list table gives them, the counters of each list while the
// document is read, and the destinations that read the two list tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "properties.h"

namespace vek::rtf {

class CRTF_ListInstance;
class CRTF_Reader;

/// One piece of a level's number text.
class CRTF_ListLevelToken {
public:
    virtual ~CRTF_ListLevelToken() = default;
    virtual std::u16string GetText(const CRTF_ListInstance& instance) const = 0;
};

class CRTF_ListLevelTokenCharacter final : public CRTF_ListLevelToken {
public:
    explicit CRTF_ListLevelTokenCharacter(char16_t character) : m_character(character) {}
    std::u16string GetText(const CRTF_ListInstance&) const override { return std::u16string(1, m_character); }

private:
    char16_t m_character;
};

/// The counter of a level, written in a numbering system.
class CRTF_ListLevelTokenLevelPlaceHolder final : public CRTF_ListLevelToken {
public:
    CRTF_ListLevelTokenLevelPlaceHolder(uint32_t level, uint32_t format) : m_level(level), m_format(format) {}
    std::u16string GetText(const CRTF_ListInstance& instance) const override;

private:
    uint32_t m_level;
    uint32_t m_format;
};

/// The number text of `value` in the system of a `\levelnfc` code.
std::u16string FormatListNumber(int32_t value, uint32_t format);

struct CRTF_ListLevel {
    std::vector<std::shared_ptr<CRTF_ListLevelToken>> tokens;
    CRTF_Properties properties;
    int32_t startAt = 1;
    std::u16string followText = u"\t";
};

using LevelTable = std::map<uint32_t, std::shared_ptr<CRTF_ListLevel>>;

/// The numbering state of one list, shared by all its paragraphs.
class CRTF_ListInstance {
public:
    explicit CRTF_ListInstance(std::shared_ptr<const LevelTable> levels) : m_levels(std::move(levels)) {}

    /// The number text of the requested level, with its follow text; advances the counters.
    std::u16string GetListText();
    /// Writes that text at the start of a list paragraph, formatted as the level says over `paragraph`. False when
    /// the port refused it.
    bool WriteListText(CRTF_Reader& reader, const CRTF_Properties& paragraph);
    void SetLevel(int32_t level);
    int32_t Counter(uint32_t level) const;
    const CRTF_ListLevel* Level(int32_t level) const;

    int32_t requestedLevel = 0;

private:
    std::map<int32_t, int32_t> m_counters;
    int32_t m_currentLevel = -1;
    std::shared_ptr<const LevelTable> m_levels;
};

}  // namespace vek::rtf
