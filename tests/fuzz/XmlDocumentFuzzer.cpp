// Bytes as an XML document read by the game's own reader into a tree. A document either
// gives a tree whose XML text reads back into the same tree, or fails with one of the two
// errors the reader documents; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/ui-glue/xml/XmlTreeBuilder.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// The tree as text, with text made only of whitespace left out: written back as XML it
// reads as ignorable whitespace.
std::string Canonical(const Game::XmlTreeNode& node)
{
    std::string out = "<" + node.GetTag();
    for (const auto& [name, value] : node.GetAttributes())
        out += " " + name + "=[" + value + "]";
    out += ">";
    const std::optional<std::string>& text = node.GetText();
    if (text && text->find_first_not_of(" \t\r\n") != std::string::npos)
        out += "[" + *text + "]";
    for (const Game::XmlTreeNode& child : node.GetChildren())
        out += Canonical(child);
    return out + "</>";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Game::XmlTreeBuilder builder;
    try
    {
        builder.LoadXml(text);
    }
    catch (const Game::XmlParseError& e)
    {
        if (e.Line < 1 || e.Column < 0)
            __builtin_trap();
        return 0;
    }
    catch (const std::invalid_argument&)
    {
        return 0;
    }
    if (builder.GetRoot() == nullptr)
        return 0;
    const std::string once = builder.GetRoot()->ToXml();
    Game::XmlTreeBuilder again;
    again.LoadXml(once);
    if (again.GetRoot() == nullptr || Canonical(*again.GetRoot()) != Canonical(*builder.GetRoot()))
        __builtin_trap();
    return 0;
}
