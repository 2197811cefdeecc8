// XML documents: elements with attributes and text. Entities from outside the document are never resolved.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

class WXmlNode;
using WXmlNodeList = std::vector<WXmlNode>;

/// A reference to an element, good while the element is in its document. On an invalid node every query gives an
/// empty answer and every change fails.
class VEKPLATFORM_API WXmlNode {
public:
    WXmlNode() = default;

    bool IsValid() const { return m_node != nullptr; }
    std::u16string GetName() const;

    /// The child elements with this name, in document order.
    WXmlNodeList GetChildren(std::u16string_view name) const;
    /// Adds an element behind the other children; invalid on failure.
    WXmlNode AppendChild(std::u16string_view name) const;
    bool RemoveChild(const WXmlNode& child) const;

    /// Empty when the element has no such attribute.
    std::u16string GetAttribute(std::u16string_view name) const;
    bool SetAttribute(std::u16string_view name, std::u16string_view value) const;

    std::u16string GetText() const;
    bool SetText(std::u16string_view text) const;

private:
    friend class WXmlDoc;
    explicit WXmlNode(pugi::xml_node_struct* node) : m_node(node) {}

    pugi::xml_node_struct* m_node = nullptr;
};

class VEKPLATFORM_API WXmlDoc {
public:
    WXmlDoc();
    ~WXmlDoc();

    /// Replaces the document. Text that is not well formed, or nests hundreds deep, gives false and an empty document.
    bool LoadFromString(std::u16string_view text);
    /// The document on one line, with the declaration that it was loaded with.
    std::u16string SaveToString() const;
    /// Invalid for an empty document.
    WXmlNode GetRootNode() const;

private:
    std::unique_ptr<pugi::xml_document> m_document;
};
