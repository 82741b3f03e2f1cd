#pragma once
// XmlTreeBuilder: a SimpleXmlParser that is its own handler and builds the whole document as
// a tree of XmlTreeNode. Values are stored exactly as the parser decoded them; text is
// appended to the element it appears in, also after a child element's end tag. Rule
// violations (a second top-level element, text outside the root, a repeated attribute name)
// throw std::invalid_argument; syntax errors throw XmlParseError. After either, GetRoot
// still returns the tree built so far.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ui-glue/xml/SimpleXmlParser.h"

namespace Game
{
class XmlTreeNode
{
public:
    explicit XmlTreeNode(std::string tag);

    const std::string& GetTag() const { return tag; }
    const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return attributes; }
    // Null when the node has no such attribute.
    const std::string* GetAttribute(const std::string& name) const;
    // Throws std::invalid_argument for an empty name or one the node already has.
    void AddAttribute(std::string name, std::string value);

    const std::vector<XmlTreeNode>& GetChildren() const { return children; }
    std::vector<XmlTreeNode>& GetChildren() { return children; }
    XmlTreeNode& AddChild(XmlTreeNode child);

    // Nothing when the element holds no text.
    const std::optional<std::string>& GetText() const { return text; }
    void AppendText(const std::string& more);

    // The node as XML text: text first, then the children, with the five special
    // characters written as references.
    std::string ToXml() const;

private:
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlTreeNode> children;
    std::optional<std::string> text;
};

class XmlTreeBuilder : public SimpleXmlParser, private XmlContentHandler
{
public:
    void LoadXml(std::string_view document);
    const XmlTreeNode* GetRoot() const { return root ? &*root : nullptr; }
    // Hands the tree over (nothing before a document).
    std::optional<XmlTreeNode> TakeRoot();

private:
    void OnStartParsing(SimpleXmlParser&) override {}
    void OnEndParsing(SimpleXmlParser&) override {}
    void OnStartTag(const std::string& name, const XmlAttributeList& attributes) override;
    void OnEndTag(const std::string& name) override;
    void OnProcessingInstruction(const std::string&, const std::string&) override {}
    void OnChars(const std::string& text) override;
    void OnIgnorableWhitespace(const std::string&) override {}

    std::optional<XmlTreeNode> root;
    // Open elements, innermost last. A node's children grow only while it is the innermost,
    // so the pointers to its ancestors stay valid.
    std::vector<XmlTreeNode*> nodeStack;
};

void AppendXmlEscaped(std::string& out, const std::string& text);
} // namespace Game
