// movra-xuitext FONT W H MAXLINES TEXT [--glyphs]
//
// Lays a markup text out with the interface toolkit's text engine and prints what a label
// would draw: the wrapped lines, whether the whole text fits, and the printed quads (four
// corners, their texture coordinates and colours) as JSON. FONT is TTF:SIZE; the font is
// baked on the spot with FreeType into a glyph table (glyph rectangles packed in rows of a
// 256-pixel-wide texture, offsets from the line top, advances and the kerning pairs the
// text uses). --glyphs also lists every baked glyph's advance and kerning.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/UnicodeText.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "tools/ToolCommandLine.h"

// Control runs one way through main: check the arguments, bake the font, point the text engine's
// static settings at the result, wrap, build quads, print. Bake leaves its table in a file-level
// pointer, and the engine reaches it through small accessor functions instead of a real font
// object. Baking must therefore come before wrapping. The engine's settings are static too, so
// they are all filled in before ApplySettings, WrapLines and PrintQuads run in that order. Bad
// arguments stop the run before any font is opened.
constexpr char kUsage[] = "usage: movra-xuitext TTF:SIZE WIDTH HEIGHT MAXLINES TEXT [--glyphs]\n";

namespace
{
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr int kTextureWidth = 256;

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Accepts the text only if strtol consumes all of it: "12px" stops at 'p' and an empty string
// moves nothing, so both fail. errno is cleared first because strtol sets it on overflow but does
// not reset it on success. The range check comes before the cast, so the long fits an int. On
// failure value keeps its old contents.
bool ParseInt(const char* text, int minimum, int maximum, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string EncodeUtf8(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text)
    {
        const uint32_t c = u;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            // Two-byte form: 0xE9 gives 0xC3 from its top bits and 0xA9 from its low six.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            // Three-byte form: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Null until Bake has opened the font. It sits at file level so the accessors set in main can read
// it without capturing anything.
XUI::GlyphTable* g_Table = nullptr;

// Bakes the characters of the text (and the dashes of underline and strike-through) into a
// glyph table; false with the reason when the font cannot be read.
bool Bake(const std::string& path, int size, const std::u16string& text, std::string& error)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "cannot start FreeType";
        return false;
    }
    // The second call runs only if the face opened. A width of 0 tells FreeType to use the same
    // value as the height. Closing the library also releases a face that opened but could not be
    // sized.
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
    {
        FT_Done_FreeType(library);
        error = "cannot read the font " + path;
        return false;
    }
    // The set drops duplicates and sorts by code, so packing depends on which characters occur,
    // not on their order in the text.
    std::set<char16_t> codes(text.begin(), text.end());
    codes.insert(u'_');
    codes.insert(u'-');
    codes.insert(u'|');
    g_Table = XUI::GlyphTable::New();
    // FreeType metrics are in 1/64 pixel, and adding 32 rounds to the nearest pixel: 928 (14.5
    // pixels) gives 960 >> 6 = 15.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    g_Table->lineSize = size;
    g_Table->baseline = ascender;
    g_Table->textureWidth = kTextureWidth;
    int penX = 1, penY = 1, rowHeight = 0;
    for (char16_t code : codes)
    {
        // Control codes such as the newline, and characters the font lacks (glyph index 0), are
        // skipped and take no room in the texture.
        if (code < 32 || FT_Get_Char_Index(face, code) == 0)
            continue;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const int w = static_cast<int>(slot->bitmap.width);
        const int h = static_cast<int>(slot->bitmap.rows);
        // Keeps one free texel after each glyph. With penX at 250, a width of 5 ends exactly at
        // 256 and stays, while a width of 6 starts a new row below the tallest glyph of this one.
        if (penX + w + 1 > kTextureWidth)
        {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        XUI::GlyphEntry* g = g_Table->GetGlyph(code, true);
        g->x = penX;
        g->y = penY;
        g->width = w;
        g->height = h;
        g->offsetX = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, the table downwards from the line top:
        // ascender 15 and top 11 give 4.
        g->offsetY = ascender - slot->bitmap_top;
        g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    // Smallest power of two that holds the last row and its gap: penY 40 with rowHeight 14 needs
    // 55, so 64.
    int height = 1;
    while (height < penY + rowHeight + 1)
        height *= 2;
    g_Table->textureHeight = height;
    if (FT_HAS_KERNING(face))
        for (size_t i = 1; i < text.size(); ++i)
        {
            // Kerning is stored on the right-hand glyph, keyed by the character before it.
            // Characters without a table entry are passed over.
            XUI::GlyphEntry* g = g_Table->GetGlyph(text[i]);
            if (g == nullptr || text[i - 1] < 32)
                continue;
            FT_Vector delta{};
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, text[i - 1]), FT_Get_Char_Index(face, text[i]),
                               FT_KERNING_DEFAULT, &delta) == 0 &&
                delta.x != 0)
                g->SetKerning(text[i - 1], static_cast<int32_t>(delta.x >> 6));
        }
    // The table holds plain copies of the metrics, so the face can go now.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

std::string Hex(Color32 c)
{
    char out[16];
    std::snprintf(out, sizeof(out), "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return out;
}

// %g drops trailing zeros and keeps six significant digits: 12.0 prints as 12, 0.5 as 0.5.
std::string Number(float v)
{
    char out[32];
    std::snprintf(out, sizeof(out), "%g", static_cast<double>(v));
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    // A negative status means carry on; zero or above is the exit code.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-xuitext", kUsage); status >= 0)
        return status;
    if (argc == 1)
        return Usage();
    if (argc != 6 && argc != 7)
        return movra::tools::RefuseCommandLine("movra-xuitext", "takes TTF:SIZE WIDTH HEIGHT MAXLINES TEXT, not " +
                                                                    std::to_string(argc - 1) + " arguments");
    const bool listGlyphs = argc == 7 && std::string(argv[6]) == "--glyphs";
    if (argc == 7 && !listGlyphs)
        return movra::tools::RefuseCommandLine("movra-xuitext", std::string("unexpected argument ") + argv[6]);
    const std::string font = argv[1];
    // Splits at the last colon, so a path may hold colons itself: "C:/a.ttf:18" gives size 18.
    const size_t colon = font.rfind(':');
    int size = 0, width = 0, height = 0, maxLines = 0;
    if (colon == std::string::npos)
        return movra::tools::RefuseCommandLine("movra-xuitext", "the font " + font + " has no :SIZE");
    if (!ParseInt(font.c_str() + colon + 1, 1, 512, size))
        return movra::tools::RefuseCommandLine("movra-xuitext", "the font size takes 1 to 512, not " +
                                                                    font.substr(colon + 1));
    if (!ParseInt(argv[2], 1, 1000000, width))
        return movra::tools::RefuseCommandLine("movra-xuitext", std::string("WIDTH takes 1 to 1000000, not ") + argv[2]);
    if (!ParseInt(argv[3], 1, 1000000, height))
        return movra::tools::RefuseCommandLine("movra-xuitext", std::string("HEIGHT takes 1 to 1000000, not ") + argv[3]);
    if (!ParseInt(argv[4], 0, 100000, maxLines))
        return movra::tools::RefuseCommandLine("movra-xuitext",
                                               std::string("MAXLINES takes 0 to 100000, not ") + argv[4]);
    std::u16string text;
    if (!ConvertStringToUtf16Array(argv[5], text))
    {
        std::fprintf(stderr, "movra-xuitext: the text is not UTF-8\n");
        return 1;
    }

    XUI::RegisterToolkitClasses();
    tressel::Initialize("movra-xuitext");
    std::string error;
    if (!Bake(font.substr(0, colon), size, text, error))
    {
        std::fprintf(stderr, "movra-xuitext: %s\n", error.c_str());
        return 1;
    }

    using XUI::XUIText;
    XUIText::fontAccess.glyphTable = [](XUI::UIFont*) { return g_Table; };
    XUIText::fontAccess.hasSymbols = [](XUI::UIFont*) { return false; };
    // The full unit rectangle makes the baked table cover the whole texture, with no atlas offset.
    XUIText::fontAccess.uvRect = [](XUI::UIFont*) { return MovraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f); };
    XUIText::fontAccess.textureWidth = [](XUI::UIFont*) { return g_Table->textureWidth; };
    XUIText::fontAccess.textureHeight = [](XUI::UIFont*) { return g_Table->textureHeight; };
    // Any non-null handle selects the bitmap font; the accessors above answer for it.
    static int fontTag = 0;
    // This is the address of an int, so it may be compared or passed on but must not be
    // dereferenced as a font.
    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&fontTag);
    XUIText::fontSize = g_Table->lineSize;
    XUIText::rectWidth = width;
    XUIText::rectHeight = height;
    XUIText::maxLines = maxLines;
    XUIText::parseMarkup = true;
    XUIText::alignment = XUIText::Left;
    XUIText::ApplySettings();

    std::u16string wrapped;
    const bool fits = XUIText::WrapLines(text, wrapped);
    auto* verts = XUI::GrowList<Vector3>::New();
    auto* uvs = XUI::GrowList<Vector2>::New();
    auto* cols = XUI::GrowList<Color32>::New();
    XUIText::PrintQuads(wrapped, verts, uvs, cols, MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));

    // Starts with one line, so "a\nb" gives two and a trailing newline adds an empty one. Empty
    // output is cleared below to count as zero lines.
    std::vector<std::u16string> lines(1);
    for (char16_t c : wrapped)
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    if (wrapped.empty())
        lines.clear();
    std::printf("lines: %zu\n", lines.size());
    for (const std::u16string& line : lines)
        std::printf("| %s\n", EncodeUtf8(line).c_str());
    std::printf("fits: %s\n", fits ? "true" : "false");
    if (listGlyphs)
        for (int32_t i = 0; i < g_Table->glyphs->size; ++i)
        {
            XUI::GlyphEntry* g = g_Table->glyphs->items->Items()[i];
            std::printf("glyph %d advance %d", g->index, g->advance);
            // The list is flat, previous character then amount, so k steps by two and k + 1 guards
            // the second read.
            if (g->kerning != nullptr)
                for (int32_t k = 0; k + 1 < g->kerning->size; k += 2)
                    std::printf(" kerning %d %d", g->kerning->items->Items()[k], g->kerning->items->Items()[k + 1]);
            std::printf("\n");
        }
    std::printf("quads: [");
    // Four consecutive vertices form a quad, and uvs and cols are read at the same indices, so the
    // three lists must stay parallel. With 8 vertices q takes 0 and 1; an incomplete group at the
    // end is not printed.
    for (int32_t q = 0; q * 4 + 3 < verts->count; ++q)
    {
        std::printf("%s\n  {\"v\": [", q == 0 ? "" : ",");
        for (int k = 0; k < 4; ++k)
        {
            const Vector3 v = verts->items->Items()[q * 4 + k];
            std::printf("%s[%s, %s]", k == 0 ? "" : ", ", Number(v.x).c_str(), Number(v.y).c_str());
        }
        std::printf("], \"uv\": [");
        for (int k = 0; k < 4; ++k)
        {
            const Vector2 u = uvs->items->Items()[q * 4 + k];
            std::printf("%s[%s, %s]", k == 0 ? "" : ", ", Number(u.x).c_str(), Number(u.y).c_str());
        }
        std::printf("], \"colors\": [");
        for (int k = 0; k < 4; ++k)
            std::printf("%s\"%s\"", k == 0 ? "" : ", ", Hex(cols->items->Items()[q * 4 + k]).c_str());
        std::printf("]}");
    }
    // Without vertices the brackets close on the same line, as an empty JSON array.
    std::printf("%s]\n", verts->count > 0 ? "\n" : "");
    return 0;
}
