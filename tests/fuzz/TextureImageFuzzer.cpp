// PNG and JPEG bytes as a script hands them to LoadImage: decoded into a texture's storage (or
// the error image), then encoded again as PNG.
#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/ImageDecoding.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
class FuzzTexture : public ImageDecodeTarget
{
public:
    Image image;
    bool mipMaps = false;

    int GetDataWidth() const override { return image.GetWidth(); }
    int GetDataHeight() const override { return image.GetHeight(); }
    int GetTextureFormat() const override { return image.GetFormat(); }
    bool HasMipMap() const override { return mipMaps; }
    bool InitTexture(int width, int height, int format, bool mips, int) override
    {
        image = Image(width, height, format);
        mipMaps = mips;
        return image.GetImageData() != nullptr;
    }
    bool GetImageReference(ImageReference& out, int, int) override
    {
        out = image;
        return image.GetImageData() != nullptr;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTexture texture;
    if (size > 0 && (data[0] & 1) != 0)
        texture.InitTexture(4, 4, kTexFormatARGB32, true, 1);
    if (LoadImageIntoTexture(texture, data, size, 0))
    {
        DynamicByteArray png;
        ConvertImageToPNGBuffer(texture.image, png);
    }
    return 0;
}
