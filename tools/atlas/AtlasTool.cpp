// movra-atlas: packs PNG images into one atlas PNG and prints each input's rectangle.
//
// Usage:
//   movra-atlas [--padding N] [--max SIZE] --out ATLAS.png IN.png...
// Prints one line per input: "IN.png x y width height", in atlas units with x, y the
// lower-left corner. A command line it cannot take (a bad value, a missing --out or input)
// is refused with one line and status 2; unreadable or empty inputs, images over 16384
// pixels a side and inputs that do not fit with one line and status 1. The atlas is then not
// written.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tools/atlas/AtlasImages.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-atlas [--padding N] [--max SIZE] --out ATLAS.png IN.png...";

namespace
{
using AtlasImages::kLargestSide;
using AtlasImages::LoadTexture;
using AtlasImages::NewTexture;
using AtlasImages::TexturePtr;

int Fail(const std::string& message)
{
    fprintf(stderr, "movra-atlas: %s\n", message.c_str());
    return 1;
}

int Refuse(const std::string& what)
{
    return movra::tools::RefuseCommandLine("movra-atlas", what);
}

bool ParseInt(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-atlas", kUsage); status >= 0)
        return status;
    int padding = 0, maximum = 2048;
    std::string out;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--padding")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], padding) || padding < 0)
                return movra::tools::RefuseValue("movra-atlas", argc, argv, i, "a whole number of 0 or more");
            ++i;
        }
        else if (arg == "--max")
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], maximum) || maximum < 1)
                return movra::tools::RefuseValue("movra-atlas", argc, argv, i, "a whole number of 1 or more");
            ++i;
        }
        else if (arg == "--out")
        {
            if (i + 1 >= argc)
                return movra::tools::RefuseValue("movra-atlas", argc, argv, i, "ATLAS.png");
            out = argv[++i];
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return Refuse("unexpected argument " + arg);
        else
            inputs.push_back(arg);
    }
    if (out.empty())
        return Refuse("needs --out ATLAS.png");
    if (inputs.empty())
        return Refuse("needs an image to pack");

    StartClassSystem([] { RegisterTextureClasses(); });
    std::vector<TexturePtr> owned(inputs.size());
    std::vector<Texture2D*> textures;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::string error;
        if (!LoadTexture(inputs[i], owned[i], error))
            return Fail(error);
        textures.push_back(owned[i].get());
    }
    TexturePtr atlas = NewTexture();
    atlas->SetName("atlas");
    std::vector<Rectf> rects(inputs.size());
    if (!PackTextures(atlas.get(), maximum, static_cast<int>(textures.size()), textures.data(), rects.data(), padding,
                      false, false))
        return Fail("the images do not fit into an atlas of at most " + std::to_string(maximum) + " x " +
                    std::to_string(maximum) + " after 100 shrink rounds; nothing written");

    const int width = atlas->GetDataWidth(), height = atlas->GetDataHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ImageReference pixels(width, height, width * 4, kTexFormatRGBA32, rgba.data());
    ImageReference level;
    if (!atlas->GetWriteImageReference(level, 0, 0) || !pixels.BlitImage(level))
        return Fail("the atlas could not be read back");
    std::string error;
    movra::tools::MakeOutputFolder(out);
    if (!WritePNGFile(pixels, out, error))
        return Fail(out + ": " + error);
    for (size_t i = 0; i < inputs.size(); ++i)
        printf("%s %.6g %.6g %.6g %.6g\n", inputs[i].c_str(), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return 0;
}
