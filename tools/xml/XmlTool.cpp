// movra-xml FILE: prints the element tree of an XML file as the game reads it, one element a
// line (tag and attributes), its text on a line of its own, indented by depth. "-" reads the
// standard input. A document that does not parse prints "FILE:LINE:COLUMN: error: MESSAGE"
// on the standard error and exits with 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/ui-glue/xml/XmlTreeBuilder.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: movra-xml FILE (- for the standard input)\n";

namespace
{
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    Game::AppendXmlEscaped(out, text);
    return out + "\"";
}

void Print(const Game::XmlTreeNode& node, int depth)
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string line = indent + node.GetTag();
    for (const auto& [name, value] : node.GetAttributes())
        line += " " + name + "=" + Quoted(value);
    std::cout << line << "\n";
    if (node.GetText())
        std::cout << indent << "  text " << Quoted(*node.GetText()) << "\n";
    for (const Game::XmlTreeNode& child : node.GetChildren())
        Print(child, depth + 1);
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-xml", kUsage); status >= 0)
        return status;
    if (argc != 2)
    {
        std::cerr << kUsage;
        return 2;
    }
    const std::string path = argv[1];
    std::string text;
    if (path == "-")
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    else
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::cerr << path << ": error: cannot open the file\n";
            return 1;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    Game::XmlTreeBuilder builder;
    try
    {
        builder.LoadXml(text);
    }
    catch (const Game::XmlParseError& e)
    {
        std::cerr << path << ":" << e.Line << ":" << e.Column << ": error: " << e.Message() << "\n";
        return 1;
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << path << ":" << builder.GetLine() << ":" << builder.GetColumn() << ": error: " << e.what()
                  << "\n";
        return 1;
    }
    if (builder.GetRoot() == nullptr)
    {
        std::cerr << path << ": error: the document has no root element\n";
        return 1;
    }
    Print(*builder.GetRoot(), 0);
    return 0;
}
