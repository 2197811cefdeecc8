// JSON on nlohmann-json.
#include "vekplatform/io/json.h"

#include <nlohmann/json.hpp>

namespace Json {
namespace {

/// Writing and comparing a value recurse, so a deep one would overflow the stack.
constexpr int kDeepestNesting = 256;

// Counts open brackets in one pass without recursion and stops at the 257th level, before the
// parser builds anything. Brackets inside strings do not count, and a backslash there skips the
// next character, so an escaped quote does not end the string. Malformed text is left to the
// parser.
bool IsNestedTooDeeply(std::string_view text) {
    int64_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size() && depth <= kDeepestNesting; ++i) {
        const char c = text[i];
        if (c == '"')
            inString = !inString;
        else if (inString)
            i += c == '\\' ? 1 : 0;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
    }
    return depth > kDeepestNesting;
}

}  // namespace

struct Value::Tree {
    nlohmann::json root;
};

const Value::Tree& Value::tree() const {
    // Stands in for a value without a tree, which is therefore an object and equals a parsed "{}".
    static const Tree kEmptyObject{nlohmann::json::object()};
    return m_tree ? *m_tree : kEmptyObject;
}

bool Value::IsObject() const {
    return tree().root.is_object();
}

bool Value::operator==(const Value& other) const {
    return tree().root == other.tree().root;
}

bool Parse(std::string_view text, Value& value) {
    if (IsNestedTooDeeply(text))
        return false;
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded())
        return false;
    // Replaces the pointer and not the tree's content, so others that share the old tree keep it.
    // On failure the value stays as it was.
    value.m_tree = std::make_shared<const Value::Tree>(Value::Tree{std::move(root)});
    return true;
}

std::string ValueToString(const Value& value, bool formatted) {
    constexpr int kIndent = 4;
    constexpr int kCompact = -1;
    return value.tree().root.dump(formatted ? kIndent : kCompact);
}

}  // namespace Json
