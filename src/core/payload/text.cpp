// The text payloads.
#include "vekgfx/core/payload/text.h"

#include "vekgfx/core/payload/character_buffer.h"
#include "vekgfx/core/payload/paragraph.h"

namespace {

// Builds the text payloads and resets or converts the character records they are made of. ListOf
// turns an array and its count into an owned list, which is empty for a null array or a count
// below one, and UDI_SIMPLETEXT fills its lists through UDI_DRAWCHARS. The two Clear methods build
// on each other: the attributes leave their list levels to the levels' own Clear.
template <typename Entry>
std::vector<Entry> ListOf(const Entry* entries, int32_t count) {
    return entries && count > 0 ? std::vector<Entry>(entries, entries + count) : std::vector<Entry>();
}

}  // namespace

// Everything comes from the other style first, then the given bundle replaces the one copied with
// it.
UDI_TEXTSTYLE::UDI_TEXTSTYLE(DISPATTRIB* bundle, const UDI_TEXTSTYLE& other) : UDI_TEXTSTYLE(other) {
    attrib = bundle;
}

UDI_DRAWCHARS::UDI_DRAWCHARS(int32_t count, const CGlbChar* chars, const tagPOINT* charPositions,
                             const std::shared_ptr<ITamGlyphCluster>* glyphClusters)
    : characters(ListOf(chars, count)),
      positions(ListOf(charPositions, count)),
      clusters(ListOf(glyphClusters, count)) {}

UDI_DRAWCHARS::UDI_DRAWCHARS(const UDI_DRAWCHARS& other)
    : characters(other.characters), positions(other.positions), clusters(other.clusters) {}

UDI_SIMPLETEXT::UDI_SIMPLETEXT(DISPATTRIB* bundle, int32_t font, FONTSTYLE style, int32_t emSize, int32_t charAngle,
                               const CGlbChar* chars, int32_t count, MATRIX* transform, const tagPOINT* charPositions,
                               tagRECT* box, bool glyphs)
    : UDI_DRAWCHARS(count, chars, charPositions), matrix(transform), bbox(box) {
    attrib = bundle;
    fontId = font;
    fontStyle = style;
    size = emSize;
    angle = charAngle;
    glyphIndices = glyphs;
}

TOV_TXT_CharInfo::TOV_TXT_CharInfo(const TOV_TXT_CharInfo& other) {
    *this = other;
    // Comes after the assignment, so that the clone is what the new record ends up with.
    inlineDrawing = other.inlineDrawing.Clone();
}

namespace {

// A cleared character keeps the host's lasting marks, which belong to where it is stored rather than to its code.
CGlbChar Cleared(CGlbChar character) {
    character.SetFromUnicode(0);
    return character;
}

}  // namespace

void TOV_TXT_ListLevels::Clear() {
    // The bullets are set aside before the reset, which would wipe their marks, and put back with
    // their character code at zero.
    std::array<CGlbChar, kCapacity> bullets;
    for (uint32_t i = 0; i < kCapacity; ++i)
        bullets[i] = Cleared(levels[i].bullet);
    *this = {};
    for (uint32_t i = 0; i < kCapacity; ++i)
        levels[i].bullet = bullets[i];
}

void TOV_TXT_Attributes::Clear() {
    const CGlbChar leader = Cleared(tabs.leader);
    // The levels are moved out and cleared on their own, so that the reset of the whole record
    // does not take the bullets' marks with it.
    TOV_TXT_ListLevels levels = std::move(list);
    levels.Clear();
    *this = {};
    tabs.leader = leader;
    list = std::move(levels);
}

WideToGlbCharBuffer::WideToGlbCharBuffer(const char16_t* text, int64_t length, uint32_t, bool terminate) {
    if (!text || length < 0)
        return;
    const std::u16string_view source(text, static_cast<size_t>(length));
    // Five units with a terminator need six places. The conversion below is given five, so it
    // cannot write over the last one.
    const size_t capacity = source.size() + (terminate ? 1 : 0);
    // Running out of memory throws std::bad_alloc, which the exported calls' handlers answer as a failure.
    if (capacity > kInlineCapacity)
        m_heap.resize(capacity);
    // The heap buffer stays empty when the text fits inline, so its emptiness tells which buffer
    // is in use. The pointer is taken after the resize, which allocates the storage.
    m_characters = m_heap.empty() ? m_inline.data() : m_heap.data();
    // Both buffers start as zero characters, so the terminator is in place.
    m_count = CGlbChar::WCharToGlbChar_Buff(source, {m_characters, source.size()});
}
