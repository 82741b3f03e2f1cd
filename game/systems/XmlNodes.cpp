/*
 * Parses XML text with libxml2 and copies the element tree into plain nodes that own their
 * strings. The libxml2 document is freed before Parse returns, so callers never hold its memory.
 * The lookup methods return pointers into a node, valid only while that node lives unchanged.
 */
#include "game/systems/XmlNodes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace Game
{
namespace
{
std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Recurses once per nesting level and keeps elements only: text and comments between the tags are
// dropped.
XmlNode Convert(xmlNode* element)
{
    XmlNode node;
    node.tag = Text(element->name);
    for (xmlAttr* a = element->properties; a != nullptr; a = a->next)
    {
        // Joins the pieces of the value with entities replaced, and returns an allocated string
        // that has to be freed here after copying.
        xmlChar* value = xmlNodeListGetString(element->doc, a->children, 1);
        node.attributes.emplace_back(Text(a->name), Text(value));
        xmlFree(value);
    }
    for (xmlNode* child = element->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            node.children.push_back(Convert(child));
    return node;
}

void Quiet(void*, const char*, ...) {}
} // namespace

const std::string* XmlNode::Attribute(const std::string& name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// Looks at direct children only; among several with the same tag the first in document order wins.
const XmlNode* XmlNode::FirstChild(const std::string& tagName) const
{
    for (const XmlNode& child : children)
        if (child.tag == tagName)
            return &child;
    return nullptr;
}

std::optional<XmlNode> XmlNode::Parse(const std::string& text, std::string& error)
{
    xmlSetGenericErrorFunc(nullptr, &Quiet);
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "config.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
    {
        const xmlError* last = xmlGetLastError();
        error = last && last->message ? last->message : "the text is not well-formed XML";
        // libxml2 messages usually end in a newline, which would break the caller's log line.
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        return std::nullopt;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    std::optional<XmlNode> result;
    if (root != nullptr)
        result = Convert(root);
    else
        error = "the document has no root element";
    xmlFreeDoc(doc);
    return result;
}
} // namespace Game
