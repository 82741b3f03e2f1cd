// movra-xuiatlas: packs PNG sprites into one atlas PNG and writes the sprite records of the
// interface atlas that draws from it.
//
// Usage:
//   movra-xuiatlas pack [--padding N] [--max SIZE] [--border NAME=L,B,R,T]... --out ATLAS.png
//                  --sprites SPRITES.txt NAME=IN.png...
// SPRITES.txt holds one record a line, "name:N;x:X;y:Y;width:W;height:H;borderLeft:L;...", in
// atlas pixels with y from the top: the list form movra-demodata reads into an atlas's
// sprite list. A command line no subcommand can take (a bad value, a missing output or input,
// a duplicate sprite name, a border that is malformed or names no sprite) is refused with one
// line and status 2; unreadable or empty PNGs, borders that do not fit inside their sprite
// and sprites that do not fit into the largest allowed atlas with one line naming them and
// status 1. Nothing is written then.
//
//   movra-xuiatlas tight [--cell N] [--alpha A] [--group X,Y,W,H]... --out DATA.bytes IN.png
// writes a sprite's tight data: quads over the cells (N x N pixels, default 4) that hold a
// pixel with alpha above A (default 0), runs of cells in a row merged into one quad. A
// group rectangle (pixels, y from the top) gathers the quads of the cells whose centre lies
// inside it into its own group (the first rectangle that holds it); the other quads form
// group 0. Layout, little-endian: the sprite rectangle (four floats: 0, 0, width, height),
// the group count (int32), 12 unused bytes; then per group its point count (int32) and the
// points (two floats each, from (0, 0) at the bottom-left to (1, 1) at the top-right), four a
// quad, corners bottom-left, top-left, top-right, bottom-right.
//
//   movra-xuiatlas font [--size N] [--chars TEXT] [--width W] --out PAGE.png --bmfont FILE FONT.ttf
// bakes the characters of TEXT (UTF-8; default the printable ASCII range) of a TrueType font
// at N pixels (default 24) with FreeType into one page, glyphs in rows W pixels wide
// (default 256) with one blank pixel between them, white with the glyph's coverage as
// alpha, and writes a bitmap-font text descriptor: an info, a common (line height, base,
// page size, one page), a page line naming PAGE.png by its file name, a char line per
// character (x, y from the page's top, size, offsets from the line top, advance, page 0,
// every channel) and the font's kerning pairs among the characters. A character the font
// lacks is left out with a note on the standard error.
//   --glyphs TABLE.txt [--sprite NAME] writes (instead of or beside --bmfont) the glyph table of
// a toolkit font whose texture is the page packed as sprite NAME of an atlas (movra-xuiatlas
// pack NAME=PAGE.png), in the form movra-demodata reads as object:TABLE.txt:glyphs: a first line
// with the table's character size (N), base, page size and sprite name, then a line per glyph
// with its place in the page (from the top), offsets, advance, every channel and its kerning
// pairs (the previous character and the adjustment).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tools/atlas/AtlasImages.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-xuiatlas pack [--padding N] [--max SIZE] [--border NAME=L,B,R,T]... --out ATLAS.png "
                          "--sprites SPRITES.txt NAME=IN.png... | movra-xuiatlas tight [--cell N] [--alpha A] "
                          "[--group X,Y,W,H]... --out DATA.bytes IN.png | movra-xuiatlas font [--size N] [--chars TEXT] "
                          "[--width W] --out PAGE.png (--bmfont FILE | --glyphs TABLE.txt [--sprite NAME])... FONT.ttf";

namespace
{
using AtlasImages::kLargestSide;
using AtlasImages::LoadTexture;
using AtlasImages::NewTexture;
using AtlasImages::TexturePtr;

int Fail(const std::string& message)
{
    fprintf(stderr, "movra-xuiatlas: %s\n", message.c_str());
    return 1;
}

int Refuse(const std::string& what)
{
    return movra::tools::RefuseCommandLine("movra-xuiatlas", what);
}

// "--cell takes a whole number from 1 to 1024, not abc", or "... needs ..." when the value is missing.
int RefuseValue(int argc, char** argv, int at, const std::string& expected)
{
    return movra::tools::RefuseValue("movra-xuiatlas", argc, argv, at, expected);
}

bool ParseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

struct SpriteInput
{
    std::string name;
    std::string path;
    int border[4] = {0, 0, 0, 0}; // left, bottom, right, top
    int width = 0;
    int height = 0;
};

// "L,B,R,T" as four whole numbers of 0 or more.
bool ParseBorder(const std::string& text, int (&border)[4])
{
    size_t start = 0;
    for (int k = 0; k < 4; ++k)
    {
        const size_t comma = text.find(',', start);
        if ((k < 3) != (comma != std::string::npos))
            return false;
        if (!ParseInt(text.substr(start, k < 3 ? comma - start : std::string::npos), border[k]) || border[k] < 0)
            return false;
        start = comma + 1;
    }
    return true;
}

int Pack(int argc, char** argv)
{
    int padding = 0, maximum = 2048;
    std::string out, spritesOut;
    std::vector<SpriteInput> inputs;
    std::map<std::string, size_t> byName;
    struct Border
    {
        std::string name, text;
        int values[4] = {0, 0, 0, 0};
    };
    std::vector<Border> borders;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--padding")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], padding) || padding < 0)
                return RefuseValue(argc, argv, i, "a whole number of 0 or more");
            ++i;
        }
        else if (arg == "--max")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], maximum) || maximum < 1 || maximum > kLargestSide)
                return RefuseValue(argc, argv, i, "a whole number from 1 to 16384");
            ++i;
        }
        else if (arg == "--out" || arg == "--sprites")
        {
            if (i + 1 >= argc)
                return RefuseValue(argc, argv, i, arg == "--out" ? "ATLAS.png" : "SPRITES.txt");
            (arg == "--out" ? out : spritesOut) = argv[++i];
        }
        else if (arg == "--border")
        {
            Border border;
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || !ParseBorder(value.substr(equals + 1), border.values))
                return RefuseValue(argc, argv, i, "NAME=L,B,R,T, four whole numbers of 0 or more");
            border.name = value.substr(0, equals);
            border.text = value.substr(equals + 1);
            borders.push_back(border);
            ++i;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return Refuse("unexpected argument " + arg);
        else
        {
            const size_t equals = arg.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size())
                return Refuse("a sprite takes NAME=IN.png, not " + arg);
            SpriteInput input;
            input.name = arg.substr(0, equals);
            input.path = arg.substr(equals + 1);
            if (input.name.find_first_of(";:\n") != std::string::npos)
                return Refuse("the sprite name " + input.name + " holds ';', ':' or a line break");
            if (!byName.emplace(input.name, inputs.size()).second)
                return Refuse("the sprite name " + input.name + " is given twice");
            inputs.push_back(input);
        }
    }
    if (out.empty())
        return Refuse("pack needs --out ATLAS.png");
    if (spritesOut.empty())
        return Refuse("pack needs --sprites SPRITES.txt");
    if (inputs.empty())
        return Refuse("pack needs a sprite NAME=IN.png");
    for (const Border& border : borders)
        if (byName.find(border.name) == byName.end())
            return Refuse("the border " + border.name + "=" + border.text + " names no sprite");

    StartClassSystem([] { RegisterTextureClasses(); });
    std::vector<TexturePtr> owned(inputs.size());
    std::vector<Texture2D*> textures;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::string error;
        if (!LoadTexture(inputs[i].path, owned[i], error))
            return Fail("sprite " + inputs[i].name + ": " + error);
        inputs[i].width = owned[i]->GetDataWidth();
        inputs[i].height = owned[i]->GetDataHeight();
        textures.push_back(owned[i].get());
    }
    for (const Border& border : borders)
    {
        SpriteInput& input = inputs[byName.at(border.name)];
        std::copy(std::begin(border.values), std::end(border.values), std::begin(input.border));
        if (input.border[0] + input.border[2] > input.width || input.border[1] + input.border[3] > input.height)
            return Fail("the border of " + border.name + " (" + border.text + ") is larger than the " +
                        std::to_string(input.width) + " x " + std::to_string(input.height) + " sprite");
    }
    for (const SpriteInput& input : inputs)
        if (input.width + 2 * padding > maximum || input.height + 2 * padding > maximum)
            return Fail("the sprite " + input.name + " (" + std::to_string(input.width) + " x " +
                        std::to_string(input.height) + ") does not fit into an atlas of at most " +
                        std::to_string(maximum) + " x " + std::to_string(maximum) + "; nothing written");

    TexturePtr atlas = NewTexture();
    atlas->SetName("atlas");
    std::vector<Rectf> rects(inputs.size());
    if (!PackTextures(atlas.get(), maximum, static_cast<int>(textures.size()), textures.data(), rects.data(), padding,
                      false, false))
        return Fail("the sprites do not fit into an atlas of at most " + std::to_string(maximum) + " x " +
                    std::to_string(maximum) + "; nothing written");

    const int width = atlas->GetDataWidth(), height = atlas->GetDataHeight();
    std::string records;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const SpriteInput& input = inputs[i];
        // The packer answers in atlas units from the lower-left corner; records count pixels
        // from the top.
        const int x = static_cast<int>(std::lround(rects[i].x * width));
        const int bottom = static_cast<int>(std::lround(rects[i].y * height));
        const int y = height - bottom - input.height;
        records += "name:" + input.name + ";x:" + std::to_string(x) + ";y:" + std::to_string(y) +
                   ";width:" + std::to_string(input.width) + ";height:" + std::to_string(input.height) +
                   ";borderLeft:" + std::to_string(input.border[0]) + ";borderBottom:" +
                   std::to_string(input.border[1]) + ";borderRight:" + std::to_string(input.border[2]) +
                   ";borderTop:" + std::to_string(input.border[3]) + "\n";
    }

    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ImageReference pixels(width, height, width * 4, kTexFormatRGBA32, rgba.data());
    ImageReference level;
    if (!atlas->GetWriteImageReference(level, 0, 0) || !pixels.BlitImage(level))
        return Fail("the atlas could not be read back");
    // The records first, through a temporary name, so that a failed write leaves no atlas
    // without its records.
    const std::string temporary = spritesOut + ".part";
    {
        movra::tools::MakeOutputFolder(temporary);
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << records;
        if (!file.flush())
        {
            std::remove(temporary.c_str());
            return Fail(spritesOut + ": cannot write the sprite records");
        }
    }
    std::string error;
    movra::tools::MakeOutputFolder(out);
    if (!WritePNGFile(pixels, out, error))
    {
        std::remove(temporary.c_str());
        return Fail(out + ": " + error);
    }
    if (std::rename(temporary.c_str(), spritesOut.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Fail(spritesOut + ": cannot write the sprite records");
    }
    return 0;
}
}

namespace
{
void PutTightInt(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

void PutTightFloat(std::string& out, float value)
{
    uint32_t raw = 0;
    std::memcpy(&raw, &value, 4);
    PutTightInt(out, raw);
}

int Tight(int argc, char** argv)
{
    int cell = 4, alpha = 0;
    std::string out, input;
    std::vector<std::array<int, 4>> groups;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--cell")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], cell) || cell < 1 || cell > 1024)
                return RefuseValue(argc, argv, i, "a whole number from 1 to 1024");
            ++i;
        }
        else if (arg == "--alpha")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], alpha) || alpha < 0 || alpha > 254)
                return RefuseValue(argc, argv, i, "a whole number from 0 to 254");
            ++i;
        }
        else if (arg == "--group")
        {
            int rect[4] = {0, 0, 0, 0};
            if (i + 1 >= argc || !ParseBorder(argv[i + 1], rect) || rect[2] < 1 || rect[3] < 1)
                return RefuseValue(argc, argv, i, "X,Y,W,H, whole numbers, W and H of 1 or more");
            groups.push_back({rect[0], rect[1], rect[2], rect[3]});
            ++i;
        }
        else if (arg == "--out")
        {
            if (i + 1 >= argc)
                return RefuseValue(argc, argv, i, "DATA.bytes");
            out = argv[++i];
        }
        else if ((arg.size() > 1 && arg[0] == '-') || !input.empty())
            return Refuse("unexpected argument " + arg);
        else
            input = arg;
    }
    if (out.empty())
        return Refuse("tight needs --out DATA.bytes");
    if (input.empty())
        return Refuse("tight needs an image IN.png");

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!ReadPNGFile(input, rgba, width, height, error))
        return Fail(error);
    if (width <= 0 || height <= 0)
        return Fail(input + ": the image is empty");
    for (const auto& g : groups)
        if (g[0] + g[2] > width || g[1] + g[3] > height)
            return Fail("the group " + std::to_string(g[0]) + "," + std::to_string(g[1]) + "," + std::to_string(g[2]) +
                        "," + std::to_string(g[3]) + " lies outside the " + std::to_string(width) + " x " +
                        std::to_string(height) + " image");

    // Cells counted from the bottom row up; -1 marks a transparent cell, else its group.
    const int columns = (width + cell - 1) / cell, rows = (height + cell - 1) / cell;
    std::vector<int> cellGroup(static_cast<size_t>(columns) * static_cast<size_t>(rows), -1);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const int x0 = column * cell, x1 = std::min(width, x0 + cell);
            const int yBottom = row * cell, yTop = std::min(height, yBottom + cell);
            bool opaque = false;
            for (int y = yBottom; y < yTop && !opaque; ++y)
                for (int x = x0; x < x1 && !opaque; ++x)
                    opaque = rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + 3] > alpha;
            if (!opaque)
                continue;
            const float cx = (x0 + x1) * 0.5f, cy = height - (yBottom + yTop) * 0.5f;
            int group = 0;
            for (size_t g = 0; g < groups.size() && group == 0; ++g)
                if (cx >= groups[g][0] && cx < groups[g][0] + groups[g][2] && cy >= groups[g][1] &&
                    cy < groups[g][1] + groups[g][3])
                    group = static_cast<int>(g) + 1;
            cellGroup[static_cast<size_t>(row) * columns + column] = group;
        }

    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    std::string data;
    for (float value : {0.0f, 0.0f, fw, fh})
        PutTightFloat(data, value);
    PutTightInt(data, static_cast<uint32_t>(groups.size() + 1));
    data.append(12, '\0');
    for (int group = 0; group <= static_cast<int>(groups.size()); ++group)
    {
        std::vector<float> points;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns;)
            {
                if (cellGroup[static_cast<size_t>(row) * columns + column] != group)
                {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < columns && cellGroup[static_cast<size_t>(row) * columns + end] == group)
                    ++end;
                const float x0 = column * cell / fw, x1 = std::min(width, end * cell) / fw;
                const float y0 = row * cell / fh, y1 = std::min(height, (row + 1) * cell) / fh;
                for (float value : {x0, y0, x0, y1, x1, y1, x1, y0})
                    points.push_back(value);
                column = end;
            }
        PutTightInt(data, static_cast<uint32_t>(points.size() / 2));
        for (float value : points)
            PutTightFloat(data, value);
    }

    // Written under a temporary name and renamed, so that a failed write leaves no partial data.
    const std::string temporary = out + ".part";
    {
        movra::tools::MakeOutputFolder(temporary);
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << data;
        if (!file.flush())
        {
            std::remove(temporary.c_str());
            return Fail(out + ": cannot write the tight data");
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Fail(out + ": cannot write the tight data");
    }
    return 0;
}
} // namespace

namespace
{
// The code points of a UTF-8 text; false for a malformed one.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& out)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        uint32_t code = extra == 0 ? lead : lead & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

struct BakedGlyph
{
    uint32_t code = 0;
    FT_UInt index = 0;
    int x = 0, y = 0, width = 0, height = 0, offsetX = 0, offsetY = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

struct FreeTypeLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

int Font(int argc, char** argv)
{
    int size = 24, pageWidth = 256;
    std::string chars, out, descriptorOut, glyphsOut, spriteName, fontPath;
    bool charsGiven = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size")
        {
            if (!hasValue || !ParseInt(argv[i + 1], size) || size < 4 || size > 256)
                return RefuseValue(argc, argv, i, "a whole number from 4 to 256");
            ++i;
        }
        else if (arg == "--width")
        {
            if (!hasValue || !ParseInt(argv[i + 1], pageWidth) || pageWidth < 16 || pageWidth > 4096)
                return RefuseValue(argc, argv, i, "a whole number from 16 to 4096");
            ++i;
        }
        else if (arg == "--sprite")
        {
            const std::string name = hasValue ? argv[i + 1] : "";
            if (name.empty() || name.find_first_of(";:\n") != std::string::npos)
                return RefuseValue(argc, argv, i, "a sprite name without ';', ':' or line breaks");
            spriteName = argv[++i];
        }
        else if (arg == "--chars" || arg == "--out" || arg == "--bmfont" || arg == "--glyphs")
        {
            if (!hasValue)
                return RefuseValue(argc, argv, i, arg == "--chars" ? "TEXT" : arg == "--out" ? "PAGE.png" : "a file");
            (arg == "--chars" ? chars : arg == "--out" ? out : arg == "--bmfont" ? descriptorOut : glyphsOut) = argv[++i];
            charsGiven = charsGiven || arg == "--chars";
        }
        else if ((!arg.empty() && arg[0] == '-') || !fontPath.empty())
            return Refuse("unexpected argument " + arg);
        else
            fontPath = arg;
    }
    if (out.empty())
        return Refuse("font needs --out PAGE.png");
    if (descriptorOut.empty() && glyphsOut.empty())
        return Refuse("font needs --bmfont FILE or --glyphs TABLE.txt");
    if (!spriteName.empty() && glyphsOut.empty())
        return Refuse("--sprite names the glyph table's sprite: it needs --glyphs TABLE.txt");
    if (fontPath.empty())
        return Refuse("font needs a font FONT.ttf");
    std::vector<uint32_t> codes;
    if (!charsGiven)
        for (uint32_t c = 32; c < 127; ++c)
            codes.push_back(c);
    else if (!DecodeUtf8(chars, codes))
        return Refuse("--chars is not UTF-8 text");
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.empty())
        return Refuse("--chars names no character");

    FreeTypeLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0)
        return Fail("FreeType could not start");
    if (FT_New_Face(ft.library, fontPath.c_str(), 0, &ft.face) != 0)
        return Fail(fontPath + ": not a font FreeType can read");
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)) != 0)
        return Fail(fontPath + ": the font has no size " + std::to_string(size));
    const int ascender = static_cast<int>(ft.face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(ft.face->size->metrics.descender >> 6);
    const int lineHeight = static_cast<int>((ft.face->size->metrics.height + 63) >> 6);

    std::vector<BakedGlyph> glyphs;
    int penX = 0, penY = 0, rowHeight = 0;
    for (uint32_t code : codes)
    {
        BakedGlyph g;
        g.code = code;
        g.index = FT_Get_Char_Index(ft.face, code);
        if (g.index == 0)
        {
            fprintf(stderr, "movra-xuiatlas: %s has no glyph for U+%04X; left out\n", fontPath.c_str(), code);
            continue;
        }
        if (FT_Load_Glyph(ft.face, g.index, FT_LOAD_RENDER) != 0)
            return Fail(fontPath + ": the glyph for U+" + std::to_string(code) + " does not render");
        const FT_GlyphSlot slot = ft.face->glyph;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.offsetX = slot->bitmap_left;
        g.offsetY = ascender - slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (g.width > pageWidth - 2)
            return Fail("the glyph for U+" + std::to_string(code) + " is wider than the page");
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int row = 0; row < g.height; ++row)
            std::memcpy(g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width),
                        slot->bitmap.buffer + static_cast<ptrdiff_t>(row) * slot->bitmap.pitch,
                        static_cast<size_t>(g.width));
        if (g.width > 0 && g.height > 0)
        {
            if (penX + g.width + 1 > pageWidth)
            {
                penX = 0;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            g.x = penX;
            g.y = penY;
            penX += g.width + 1;
            rowHeight = std::max(rowHeight, g.height);
        }
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty())
        return Fail(fontPath + ": none of the characters has a glyph; nothing written");
    int pageHeight = 16;
    while (pageHeight < penY + rowHeight)
        pageHeight *= 2;
    if (pageHeight > kLargestSide)
        return Fail("the glyphs do not fit into one page; nothing written");

    // Engine images keep their rows bottom-up: row 0 of the buffer is the page's last.
    std::vector<uint8_t> rgba(static_cast<size_t>(pageWidth) * static_cast<size_t>(pageHeight) * 4, 0);
    for (const BakedGlyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
            {
                const size_t at = (static_cast<size_t>(pageHeight - 1 - (g.y + row)) * static_cast<size_t>(pageWidth) +
                                   static_cast<size_t>(g.x + col)) * 4;
                rgba[at] = rgba[at + 1] = rgba[at + 2] = 255;
                rgba[at + 3] = g.coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width) +
                                          static_cast<size_t>(col)];
            }

    const size_t slash = out.find_last_of('/');
    const std::string pageName = slash == std::string::npos ? out : out.substr(slash + 1);
    std::string text;
    const std::string familyName = ft.face->family_name != nullptr ? ft.face->family_name : "font";
    text += "info face=\"" + familyName + "\" size=" + std::to_string(size) +
            " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    text += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(ascender) +
            " scaleW=" + std::to_string(pageWidth) + " scaleH=" + std::to_string(pageHeight) + " pages=1 packed=0\n";
    text += "page id=0 file=\"" + pageName + "\"\n";
    text += "chars count=" + std::to_string(glyphs.size()) + "\n";
    for (const BakedGlyph& g : glyphs)
        text += "char id=" + std::to_string(g.code) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
                " width=" + std::to_string(g.width) + " height=" + std::to_string(g.height) + " xoffset=" +
                std::to_string(g.offsetX) + " yoffset=" + std::to_string(g.offsetY) + " xadvance=" +
                std::to_string(g.advance) + " page=0 chnl=15\n";
    std::string kernings;
    int kerningCount = 0;
    // Per glyph, in the glyph table's form: the kerning pairs with it as the second character.
    std::vector<std::string> pairs(glyphs.size());
    if (FT_HAS_KERNING(ft.face))
        for (const BakedGlyph& first : glyphs)
            for (size_t k = 0; k < glyphs.size(); ++k)
            {
                const BakedGlyph& second = glyphs[k];
                FT_Vector delta{};
                if (FT_Get_Kerning(ft.face, first.index, second.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const int amount = static_cast<int>(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
                if (amount == 0)
                    continue;
                kernings += "kerning first=" + std::to_string(first.code) + " second=" +
                            std::to_string(second.code) + " amount=" + std::to_string(amount) + "\n";
                ++kerningCount;
                pairs[k] += (pairs[k].empty() ? "" : ",") + std::to_string(first.code) + "," + std::to_string(amount);
            }
    text += "kernings count=" + std::to_string(kerningCount) + "\n" + kernings;
    (void)descender;

    std::string table = "lineSize:" + std::to_string(size) + ";baseline:" + std::to_string(ascender) +
                        ";textureWidth:" + std::to_string(pageWidth) + ";textureHeight:" + std::to_string(pageHeight) +
                        (spriteName.empty() ? "" : ";atlasSpriteName:" + spriteName) + "\n";
    for (size_t k = 0; k < glyphs.size(); ++k)
    {
        const BakedGlyph& g = glyphs[k];
        table += "index:" + std::to_string(g.code) + ";x:" + std::to_string(g.x) + ";y:" + std::to_string(g.y) +
                 ";width:" + std::to_string(g.width) + ";height:" + std::to_string(g.height) + ";offsetX:" +
                 std::to_string(g.offsetX) + ";offsetY:" + std::to_string(g.offsetY) + ";advance:" +
                 std::to_string(g.advance) + ";channel:15" + (pairs[k].empty() ? "" : ";kerning:" + pairs[k]) + "\n";
    }

    // The text outputs first, through temporary names, so that a failed write leaves no page
    // without them.
    std::vector<std::pair<std::string, const std::string*>> outputs;
    if (!descriptorOut.empty())
        outputs.emplace_back(descriptorOut, &text);
    if (!glyphsOut.empty())
        outputs.emplace_back(glyphsOut, &table);
    auto removeTemporaries = [&outputs]
    {
        for (const auto& [path, content] : outputs)
            std::remove((path + ".part").c_str());
    };
    for (const auto& [path, content] : outputs)
    {
        movra::tools::MakeOutputFolder(path);
        std::ofstream file(path + ".part", std::ios::binary | std::ios::trunc);
        file << *content;
        if (!file.flush())
        {
            removeTemporaries();
            return Fail(path + ": cannot write it");
        }
    }
    std::string error;
    ImageReference pixels(pageWidth, pageHeight, pageWidth * 4, kTexFormatRGBA32, rgba.data());
    movra::tools::MakeOutputFolder(out);
    if (!WritePNGFile(pixels, out, error))
    {
        removeTemporaries();
        return Fail(out + ": " + error);
    }
    for (const auto& [path, content] : outputs)
        if (std::rename((path + ".part").c_str(), path.c_str()) != 0)
        {
            removeTemporaries();
            return Fail(path + ": cannot write it");
        }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-xuiatlas", kUsage); status >= 0)
        return status;
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "font")
        return Font(argc, argv);
    if (command == "pack")
        return Pack(argc, argv);
    if (command == "tight")
        return Tight(argc, argv);
    return movra::tools::RefuseCommand("movra-xuiatlas", kUsage, argc, argv);
}
