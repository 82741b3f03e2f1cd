#pragma once
// XmlNode: the small XML node tree the game systems read their configuration files into
// (tag, attributes in document order, child elements), parsed with libxml2 without
// network access or entity expansion.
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

    // Null when absent.
    const std::string* Attribute(const std::string& name) const;
    const XmlNode* FirstChild(const std::string& tagName) const;

    // The root element; nothing (and the reason in `error`) for text that does not parse.
    static std::optional<XmlNode> Parse(const std::string& text, std::string& error);
};
} // namespace Game
