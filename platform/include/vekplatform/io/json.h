// JSON values, which the engine only carries between text and their owners. Text is UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace Json {

class Value;

/// Replaces `value` by the one in `text`. Text that is no JSON, or is nested more than 256 deep, gives false and
/// leaves `value` alone.
VEKPLATFORM_API bool Parse(std::string_view text, Value& value);

/// The value as text, with members in order of name: indented when `formatted`, else without any white space.
VEKPLATFORM_API std::string ValueToString(const Value& value, bool formatted);

/// An immutable value, cheap to copy. A new one is the empty object.
class VEKPLATFORM_API Value {
public:
    bool IsObject() const;
    bool operator==(const Value& other) const;

private:
    friend bool Parse(std::string_view, Value&);
    friend std::string ValueToString(const Value&, bool);

    struct Tree;
    const Tree& tree() const;

    std::shared_ptr<const Tree> m_tree;
};

}  // namespace Json
