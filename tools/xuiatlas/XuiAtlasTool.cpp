// movra-xuiatlas: packs PNG sprites into one atlas PNG and writes the sprite records of the
// interface atlas that draws from it.
//
// Usage:
//   movra-xuiatlas pack [--padding N] [--max SIZE] [--border NAME=L,B,R,T]... --out ATLAS.png
//                  --sprites SPRITES.txt NAME=IN.png...
// SPRITES.txt holds one record a line, "name:N;x:X;y:Y;width:W;height:H;borderLeft:L;...", in
// atlas pixels with y from the top: the list form movra-demodata reads into an atlas's
// sprite list. Unreadable or empty PNGs, duplicate names, borders that are negative, name no
// sprite or do not fit inside their sprite, and sprites that do not fit into the largest
// allowed atlas are refused with one line naming them and status 1; nothing is written then.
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

int Usage()
{
    return Fail("usage: movra-xuiatlas pack [--padding N] [--max SIZE] [--border NAME=L,B,R,T]... --out ATLAS.png "
                "--sprites SPRITES.txt NAME=IN.png... | movra-xuiatlas tight [--cell N] [--alpha A] "
                "[--group X,Y,W,H]... --out DATA.bytes IN.png");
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
    std::vector<std::pair<std::string, std::string>> borders;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--padding" || arg == "--max" || arg == "--out" || arg == "--sprites" ||
                                arg == "--border";
        if (takesValue && i + 1 >= argc)
            return Usage();
        if (arg == "--padding")
        {
            if (!ParseInt(argv[++i], padding) || padding < 0)
                return Fail("the padding must be a whole number of 0 or more");
        }
        else if (arg == "--max")
        {
            if (!ParseInt(argv[++i], maximum) || maximum < 1 || maximum > kLargestSide)
                return Fail("the maximum atlas size must be a whole number from 1 to 16384");
        }
        else if (arg == "--out")
            out = argv[++i];
        else if (arg == "--sprites")
            spritesOut = argv[++i];
        else if (arg == "--border")
        {
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return Fail("bad border \"" + value + "\": expected NAME=L,B,R,T");
            borders.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
        {
            const size_t equals = arg.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size())
                return Fail("bad sprite \"" + arg + "\": expected NAME=IN.png");
            SpriteInput input;
            input.name = arg.substr(0, equals);
            input.path = arg.substr(equals + 1);
            if (input.name.find_first_of(";:\n") != std::string::npos)
                return Fail("bad sprite name \"" + input.name + "\": no ';', ':' or line breaks");
            if (!byName.emplace(input.name, inputs.size()).second)
                return Fail("the sprite name " + input.name + " is given twice");
            inputs.push_back(input);
        }
    }
    if (out.empty() || spritesOut.empty() || inputs.empty())
        return Usage();

    StartClassSystem([] { RegisterTextureClasses(); });
    std::vector<TexturePtr> owned(inputs.size());
    std::vector<Texture2D*> textures;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::string error;
        if (!LoadTexture(inputs[i].path, owned[i], error))
            return Fail(inputs[i].name + " (" + inputs[i].path + "): " + error);
        inputs[i].width = owned[i]->GetDataWidth();
        inputs[i].height = owned[i]->GetDataHeight();
        textures.push_back(owned[i].get());
    }
    for (const auto& [name, text] : borders)
    {
        auto found = byName.find(name);
        if (found == byName.end())
            return Fail("the border " + name + "=" + text + " names no sprite");
        SpriteInput& input = inputs[found->second];
        if (!ParseBorder(text, input.border))
            return Fail("bad border of " + name + ": \"" + text + "\" needs four whole numbers of 0 or more");
        if (input.border[0] + input.border[2] > input.width || input.border[1] + input.border[3] > input.height)
            return Fail("the border of " + name + " (" + text + ") is larger than the " +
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
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << records;
        if (!file.flush())
        {
            std::remove(temporary.c_str());
            return Fail(spritesOut + ": cannot write the sprite records");
        }
    }
    std::string error;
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
        const bool takesValue = arg == "--cell" || arg == "--alpha" || arg == "--group" || arg == "--out";
        if (takesValue && i + 1 >= argc)
            return Usage();
        if (arg == "--cell")
        {
            if (!ParseInt(argv[++i], cell) || cell < 1 || cell > 1024)
                return Fail("the cell size must be a whole number from 1 to 1024");
        }
        else if (arg == "--alpha")
        {
            if (!ParseInt(argv[++i], alpha) || alpha < 0 || alpha > 254)
                return Fail("the alpha threshold must be a whole number from 0 to 254");
        }
        else if (arg == "--group")
        {
            const std::string value = argv[++i];
            int rect[4] = {0, 0, 0, 0};
            if (!ParseBorder(value, rect) || rect[2] < 1 || rect[3] < 1)
                return Fail("bad group \"" + value + "\": expected X,Y,W,H, whole numbers, W and H of 1 or more");
            groups.push_back({rect[0], rect[1], rect[2], rect[3]});
        }
        else if (arg == "--out")
            out = argv[++i];
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else if (input.empty())
            input = arg;
        else
            return Usage();
    }
    if (out.empty() || input.empty())
        return Usage();

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!ReadPNGFile(input, rgba, width, height, error))
        return Fail(input + ": " + error);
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

int main(int argc, char** argv)
{
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "pack")
        return Pack(argc, argv);
    if (command == "tight")
        return Tight(argc, argv);
    return Usage();
}
