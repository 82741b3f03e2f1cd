// The atlas tools' image input: PNG files read into readable textures for the texture packer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace AtlasImages
{
// The largest side of an input image and of the atlas.
inline constexpr int kLargestSide = 16384;

struct TextureDeleter
{
    void operator()(Texture2D* t) const { DestroyObjectNoChecks(t); }
};
using TexturePtr = std::unique_ptr<Texture2D, TextureDeleter>;

inline TexturePtr NewTexture()
{
    return TexturePtr(static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault)));
}

// The PNG as a readable ARGB32 texture, rows bottom-up as the engine keeps them.
// Its errors name the file.
inline bool LoadTexture(const std::string& path, TexturePtr& texture, std::string& error)
{
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!ReadPNGFile(path, rgba, width, height, error))
        return false;
    if (width <= 0 || height <= 0)
    {
        error = path + ": the image is empty";
        return false;
    }
    if (width > kLargestSide || height > kLargestSide)
    {
        error = path + ": the image is larger than 16384 pixels a side";
        return false;
    }
    texture = NewTexture();
    texture->SetName(path.c_str());
    if (!texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
    {
        error = path + ": the image is too large for a texture";
        return false;
    }
    ImageReference view;
    texture->GetWriteImageReference(view, 0, 0);
    view.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()));
    view.FlipImageY();
    return true;
}
} // namespace AtlasImages
