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
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
                "--sprites SPRITES.txt NAME=IN.png...");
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

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != "pack")
        return Usage();
    return Pack(argc, argv);
}
