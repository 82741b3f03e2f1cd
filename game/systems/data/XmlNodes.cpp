#include "game/systems/data/XmlNodes.h"

#include <stdexcept>

#include "game/ui-glue/xml/XmlTreeBuilder.h"

namespace Game
{
namespace
{
XmlNode TakeOver(XmlTreeNode& source)
{
    XmlNode node;
    node.tag = source.GetTag();
    node.attributes = source.GetAttributes();
    node.text = source.GetText();
    node.children.reserve(source.GetChildren().size());
    for (XmlTreeNode& child : source.GetChildren())
        node.children.push_back(TakeOver(child));
    return node;
}
} // namespace

const std::string* XmlNode::Attribute(const std::string& name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

const XmlNode* XmlNode::FirstChild(const std::string& tagName) const
{
    for (const XmlNode& child : children)
        if (child.tag == tagName)
            return &child;
    return nullptr;
}

std::string XmlNode::ToXml() const
{
    std::string out = "<" + tag;
    for (const auto& [name, value] : attributes)
    {
        out += " " + name + "=\"";
        AppendXmlEscaped(out, value);
        out += "\"";
    }
    if (!text && children.empty())
        return out + "/>";
    out += ">";
    if (text)
        AppendXmlEscaped(out, *text);
    for (const XmlNode& child : children)
        out += child.ToXml();
    return out + "</" + tag + ">";
}

std::optional<XmlNode> XmlNode::Parse(const std::string& text, std::string& error)
{
    XmlTreeBuilder builder;
    try
    {
        builder.LoadXml(text);
    }
    catch (const XmlParseError& e)
    {
        error = e.what();
        return std::nullopt;
    }
    catch (const std::invalid_argument& e)
    {
        error = std::string(e.what()) + " (line " + std::to_string(builder.GetLine()) + ", column " +
                std::to_string(builder.GetColumn()) + ")";
        return std::nullopt;
    }
    std::optional<XmlTreeNode> root = builder.TakeRoot();
    if (!root)
    {
        error = "the document has no root element";
        return std::nullopt;
    }
    return TakeOver(*root);
}
} // namespace Game
