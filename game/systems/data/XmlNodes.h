#pragma once
// XmlNode: the small XML node tree the game systems read their configuration files into
// (tag, attributes in document order, child elements, text), taken over from the game's own
// reader (XmlTreeBuilder): no document types, no entities beyond the five predefined ones.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
struct XmlNode
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlNode> children;
    // Nothing when the element holds no text.
    std::optional<std::string> text;

    // Null when absent.
    const std::string* Attribute(const std::string& name) const;
    const XmlNode* FirstChild(const std::string& tagName) const;
    // The element as XML text (text first, then the children).
    std::string ToXml() const;

    // The root element; nothing (and the reason in `error`) for text that does not parse.
    static std::optional<XmlNode> Parse(const std::string& text, std::string& error);
};
} // namespace Game
