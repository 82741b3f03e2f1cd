// movra-richtext: what the rich-text engine makes of a markup file, with the default device
// (text of n units is 8n by 16 pixels, an image 32 by 32).
//   parse FILE                      the chunk list
//   layout --width W [--punct] FILE the lines, their chunks with positions, and the links
//   hit --width W X Y FILE          the link under a point
// --quiet prints nothing but the engine's messages (a check of the demo texts).
// A warning or error of the engine is written to stderr and makes the exit status 1.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/MarkupChunks.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "platform/tressel/Runtime.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: movra-richtext parse FILE\n"
                          "       movra-richtext layout --width W [--punct] [--quiet] FILE\n"
                          "       movra-richtext hit --width W X Y FILE\n";

using namespace MarkupEngine;

namespace
{
struct CountingLogger : RichLogger
{
    int problems = 0;
    void Log(int32_t level, const std::string& message) override
    {
        static const char* const kLevels[] = {"info", "info", "warning", "error"};
        std::fprintf(stderr, "richtext: %s: %s\n", level >= 0 && level <= 3 ? kLevels[level] : "log",
                     message.c_str());
        if (level >= kLogWarning)
            ++problems;
    }
};

int Usage()
{
    std::fprintf(stderr, kUsage);
    return 2;
}

bool ReadFile(const std::string& path, std::u16string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "movra-richtext: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string whole = bytes.str();
    // A file cut inside a tag would lay the tag's start out as text; the markup is not whole.
    const size_t open = whole.rfind('<');
    if (open != std::string::npos && whole.find('>', open) == std::string::npos && open + 1 < whole.size() &&
        (std::isalpha(static_cast<unsigned char>(whole[open + 1])) || whole[open + 1] == '/'))
    {
        const size_t lineStart = whole.rfind('\n', open);
        const size_t line = static_cast<size_t>(std::count(whole.begin(), whole.begin() + open, '\n')) + 1;
        const size_t column = open - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
        std::fprintf(stderr, "movra-richtext: %s ends inside the tag that starts at line %zu, column %zu\n", path.c_str(),
                     line, column);
        return false;
    }
    text = RichUtf16(whole);
    return true;
}

bool ParseInt(const char* text, int32_t& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -1000000 || parsed > 1000000)
    {
        std::fprintf(stderr, "movra-richtext: not a whole number: %s\n", text);
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

std::string Quoted(std::u16string_view text)
{
    std::string out = "\"";
    for (char c : RichUtf8(text))
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string LinkText(const LinkInfo& link)
{
    return "link " + std::to_string(link.number) + " " + (link.target ? Quoted(*link.target) : "null");
}

void PrintChunk(const DrawChunk& chunk, const LinkInfo* link, const std::string& indent)
{
    std::string kind;
    std::string detail;
    if (const auto* effect = dynamic_cast<const EffectTextDrawChunk*>(&chunk))
    {
        kind = effect->effectKind == kEffectOutline ? "outline" : "shadow";
        detail = " " + Quoted(effect->text) + " " + effect->color.ToString();
    }
    else if (const auto* text = dynamic_cast<const TextDrawChunk*>(&chunk))
    {
        kind = "text";
        detail = " " + Quoted(text->text) + " " + text->color.ToString();
    }
    else if (dynamic_cast<const ImageDrawChunk*>(&chunk))
        kind = "image";
    else if (dynamic_cast<const EmbeddedObjectDrawChunk*>(&chunk))
        kind = "widget";
    else
        kind = "block";
    std::string font;
    if (chunk.font)
        font = " font " + RichUtf8(chunk.font->face) + " " + std::to_string(chunk.font->size) +
               (chunk.font->bold ? " bold" : "") + (chunk.font->italic ? " italic" : "");
    if (const auto* text = dynamic_cast<const TextDrawChunk*>(&chunk); text && text->decorations)
        detail += std::string((text->decorations & kDecorationUnderline) ? " underline" : "") +
                  ((text->decorations & kDecorationStrike) ? " strike" : "");
    std::printf("%s%s at %d,%d size %dx%d space %d%s%s%s\n", indent.c_str(), kind.c_str(), chunk.x, chunk.y,
                chunk.width, chunk.height, chunk.trailingSpace, detail.c_str(), font.c_str(),
                link ? (" " + LinkText(*link)).c_str() : "");
}

void PrintDocument(const RichTextDocument& document, const std::string& indent)
{
    const LayoutCompiler* compiler = document.Compiler();
    const auto& lines = compiler->Lines();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const LayoutLine& line = *lines[i];
        std::printf("%sline %zu at y %d height %d width %d of %d%s\n", indent.c_str(), i, line.y, line.height,
                    line.usedWidth, line.maximumWidth, line.wrapped ? " wrapped" : "");
        for (const DrawChunk* chunk : line.Chunks())
        {
            PrintChunk(*chunk, compiler->LinkOf(chunk), indent + "  ");
            if (const auto* block = dynamic_cast<const BlockDrawChunk*>(chunk))
                PrintDocument(*block->document, indent + "    ");
        }
    }
}

int Parse(const std::u16string& text)
{
    Core::Reader reader;
    reader.SetSource(text);
    MarkupChunkList* list = MarkupChunkListPool::Take();
    list->Read(reader);
    for (MarkupChunk* chunk : list->get_List())
    {
        if (const auto* tag = dynamic_cast<const MarkupTag*>(chunk))
        {
            std::string line = std::string("tag ") + (tag->closing ? "/" : "") + RichUtf8(tag->name);
            for (const auto& [name, value] : tag->Attributes())
                line += " " + RichUtf8(name) + "=" + Quoted(value);
            if (tag->selfClosing)
                line += " (self-closing)";
            std::printf("%s\n", line.c_str());
        }
        else
            std::printf("text %s\n", Quoted(static_cast<const MarkupText*>(chunk)->text).c_str());
    }
    list->Dispose();
    return 0;
}

int Layout(const std::u16string& text, int32_t width, bool punctuation)
{
    RichTextDocument* document = RichTextSettings::TakeDocument();
    document->Compile(text, width, false, punctuation);
    std::printf("document %d x %d, %zu lines\n", document->CompiledWidth(), document->CompiledHeight(),
                document->Compiler()->Lines().size());
    PrintDocument(*document, "");
    for (const LayoutLine* line : document->Compiler()->Lines())
        for (const DrawChunk* chunk : line->Chunks())
            if (const LinkInfo* link = document->Compiler()->LinkOf(chunk))
                std::printf("%s at %d,%d size %dx%d\n", LinkText(*link).c_str(), chunk->x, chunk->y, chunk->width,
                            chunk->height);
    document->Dispose();
    return 0;
}

int Hit(const std::u16string& text, int32_t width, int32_t x, int32_t y)
{
    RichTextDocument* document = RichTextSettings::TakeDocument();
    document->Compile(text, width, false, false);
    const LinkInfo* link = document->GetLinkInfo(x, y);
    if (link)
        std::printf("%s\n", LinkText(*link).c_str());
    else
        std::printf("no link at %d,%d\n", x, y);
    document->Dispose();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-richtext", kUsage); status >= 0)
        return status;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string command = args[0];
    int32_t width = -1;
    bool punctuation = false;
    bool quiet = false;
    std::vector<std::string> rest;
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--width" && i + 1 < args.size())
        {
            if (!ParseInt(args[++i].c_str(), width))
                return 2;
        }
        else if (args[i] == "--punct")
            punctuation = true;
        else if (args[i] == "--quiet")
            quiet = true;
        else
            rest.push_back(args[i]);
    }
    if (quiet && std::freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    // The engine's messages are formatted by the managed run time.
    tressel::Initialize("movra-richtext");
    auto logger = std::make_shared<CountingLogger>();
    RichTextSettings::set_logger(logger);
    std::u16string text;
    int status = 0;
    if (command == "parse" && rest.size() == 1)
    {
        if (!ReadFile(rest[0], text))
            return 1;
        status = Parse(text);
    }
    else if (command == "layout" && rest.size() == 1 && width >= 0)
    {
        if (!ReadFile(rest[0], text))
            return 1;
        status = Layout(text, width, punctuation);
    }
    else if (command == "hit" && rest.size() == 3 && width >= 0)
    {
        int32_t x = 0;
        int32_t y = 0;
        if (!ParseInt(rest[0].c_str(), x) || !ParseInt(rest[1].c_str(), y))
            return 2;
        if (!ReadFile(rest[2], text))
            return 1;
        status = Hit(text, width, x, y);
    }
    else
        return movra::tools::RefuseArguments("movra-richtext", kUsage, argc, argv, {"parse", "layout", "hit"});
    return status != 0 ? status : (logger->problems > 0 ? 1 : 0);
}
