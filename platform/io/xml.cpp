// XML on pugixml, which keeps UTF-8 and knows no entities but the predefined ones.
#include "vekplatform/io/xml.h"

#include <pugixml.hpp>

#include "vekplatform/text/encoding.h"

using TamUtils::DataEncoding::Utf8Decode;
using TamUtils::DataEncoding::Utf8Encode;

namespace {

/// Removing a node recurses over its descendants, so a deep one would overflow the stack.
constexpr int kDeepestNesting = 256;

bool IsNestedTooDeeply(pugi::xml_document& document) {
    struct DepthCheck final : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node&) override { return depth() <= kDeepestNesting; }
    } check;
    return !document.traverse(check);
}

}  // namespace

std::u16string WXmlNode::GetName() const {
    return Utf8Decode(pugi::xml_node(m_node).name());
}

WXmlNodeList WXmlNode::GetChildren(std::u16string_view name) const {
    const std::string wanted = Utf8Encode(name);
    WXmlNodeList children;
    for (const pugi::xml_node child : pugi::xml_node(m_node).children(wanted.c_str()))
        children.push_back(WXmlNode(child.internal_object()));
    return children;
}

WXmlNode WXmlNode::AppendChild(std::u16string_view name) const {
    return WXmlNode(pugi::xml_node(m_node).append_child(Utf8Encode(name).c_str()).internal_object());
}

bool WXmlNode::RemoveChild(const WXmlNode& child) const {
    return pugi::xml_node(m_node).remove_child(pugi::xml_node(child.m_node));
}

std::u16string WXmlNode::GetAttribute(std::u16string_view name) const {
    return Utf8Decode(pugi::xml_node(m_node).attribute(Utf8Encode(name).c_str()).value());
}

bool WXmlNode::SetAttribute(std::u16string_view name, std::u16string_view value) const {
    pugi::xml_node node(m_node);
    const std::string key = Utf8Encode(name);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute)
        attribute = node.append_attribute(key.c_str());
    return attribute.set_value(Utf8Encode(value).c_str());
}

std::u16string WXmlNode::GetText() const {
    return Utf8Decode(pugi::xml_node(m_node).text().get());
}

bool WXmlNode::SetText(std::u16string_view text) const {
    return pugi::xml_node(m_node).text().set(Utf8Encode(text).c_str());
}

WXmlDoc::WXmlDoc() : m_document(std::make_unique<pugi::xml_document>()) {}

WXmlDoc::~WXmlDoc() = default;

bool WXmlDoc::LoadFromString(std::u16string_view text) {
    const std::string bytes = Utf8Encode(text);
    constexpr unsigned kOptions = pugi::parse_default | pugi::parse_declaration;
    if (m_document->load_buffer(bytes.data(), bytes.size(), kOptions, pugi::encoding_utf8) &&
        !IsNestedTooDeeply(*m_document))
        return true;
    m_document->reset();
    return false;
}

std::u16string WXmlDoc::SaveToString() const {
    struct Collector final : pugi::xml_writer {
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
        std::string text;
    } collector;
    m_document->save(collector, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return Utf8Decode(collector.text);
}

WXmlNode WXmlDoc::GetRootNode() const {
    return WXmlNode(m_document->document_element().internal_object());
}
