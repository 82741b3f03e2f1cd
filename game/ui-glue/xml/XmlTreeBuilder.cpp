#include "game/ui-glue/xml/XmlTreeBuilder.h"

#include <stdexcept>

namespace Game
{
void AppendXmlEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
}

XmlTreeNode::XmlTreeNode(std::string name) : tag(std::move(name))
{
    if (tag.empty())
        throw std::invalid_argument("an element needs a tag");
}

const std::string* XmlTreeNode::GetAttribute(const std::string& name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// Values keep the characters the parser decoded ('<', '>' and quotes included): refusing them
// would refuse well-formed documents, and decoding references again would turn "&amp;lt;" into '<'.
void XmlTreeNode::AddAttribute(std::string name, std::string value)
{
    if (name.empty())
        throw std::invalid_argument("an attribute needs a name");
    if (GetAttribute(name) != nullptr)
        throw std::invalid_argument("the element '" + tag + "' has the attribute '" + name + "' twice");
    attributes.emplace_back(std::move(name), std::move(value));
}

XmlTreeNode& XmlTreeNode::AddChild(XmlTreeNode child)
{
    children.push_back(std::move(child));
    return children.back();
}

void XmlTreeNode::AppendText(const std::string& more)
{
    if (text)
        *text += more;
    else
        text = more;
}

std::string XmlTreeNode::ToXml() const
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
    for (const XmlTreeNode& child : children)
        out += child.ToXml();
    return out + "</" + tag + ">";
}

void XmlTreeBuilder::LoadXml(std::string_view document)
{
    root.reset();
    nodeStack.clear();
    Parse(document, *this);
}

std::optional<XmlTreeNode> XmlTreeBuilder::TakeRoot()
{
    nodeStack.clear();
    return std::exchange(root, std::nullopt);
}

void XmlTreeBuilder::OnStartTag(const std::string& name, const XmlAttributeList& list)
{
    XmlTreeNode* node;
    if (!root)
        node = &root.emplace(name);
    else if (nodeStack.empty())
        throw std::invalid_argument("a second top-level element '" + name + "'");
    else
        node = &nodeStack.back()->AddChild(XmlTreeNode(name));
    nodeStack.push_back(node);
    for (size_t i = 0; i < list.Count(); ++i)
        node->AddAttribute(list.GetName(i), list.GetValue(i));
}

void XmlTreeBuilder::OnEndTag(const std::string&)
{
    if (!nodeStack.empty())
        nodeStack.pop_back();
}

// Text belongs to the element it stands in: handing it to the child closed just before would
// overwrite that child's own text and leave the parent without its text.
void XmlTreeBuilder::OnChars(const std::string& text)
{
    // Text after the root's end tag is refused: taking it as the root's text would discard the root's own text.
    if (nodeStack.empty())
        throw std::invalid_argument("text outside the root element");
    nodeStack.back()->AppendText(text);
}
} // namespace Game
