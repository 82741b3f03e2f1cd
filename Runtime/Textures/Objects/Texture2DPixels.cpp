// Texture2D's CPU pixel access, screen read-back, encoding, resizing and Apply.
#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// GetPixel and GetPixelBilinear return this after a failed check, so only the logged error tells a
// caller that the white pixel is not a real one.
const ColorRGBAf kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
const char kUnsupportedEditFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
}

// The data pointer alone decides the answer; m_IsReadable merely picks which error is logged. A
// texture whose flag was cleared by Apply still passes for as long as m_ImageData is set.
bool Texture2D::CheckReadable() const
{
    if (m_ImageData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObject(FormatString("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        ErrorStringObject(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       GetName()),
                          GetInstanceID());
    return false;
}

// Guards the address arithmetic in the callers, which multiply the index by m_CompleteImageSize.
// With m_ImageCount at 6, indices 0 to 5 pass. The operation name only goes into the message.
bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    if (image >= 0 && image < m_ImageCount)
        return true;
    ErrorStringObject(FormatString("%s called on an undefined image (valid values are 0 - %d", operation,
                                   m_ImageCount - 1),
                      GetInstanceID());
    return false;
}

// The level becomes a shift count and a mip chain length in SetPixels and GetPixels, so it is
// checked before either is computed: shifting by a negative count is undefined in C++.
bool Texture2D::CheckMipLevel(int level) const
{
    if (level >= 0 && level < CountMipmaps())
        return true;
    ErrorStringObject("Invalid mip level", GetInstanceID());
    return false;
}

// Fills view and returns true, or logs and returns false, in which case the callers do not touch
// view. A compressed format gets its own message naming the formats that can be edited.
bool Texture2D::GetLevelView(ImageReference& view, int image, int level) const
{
    if (GetWriteImageReference(view, image, level))
        return true;
    ErrorStringObject(IsCompressedTextureFormat(m_TextureFormat) ? kUnsupportedEditFormat
                                                                  : "Unable to retrieve image reference",
                      GetInstanceID());
    return false;
}

// Changes level 0 of the CPU copy. Nothing here uploads, so the change has to be followed by Apply
// to reach the device. The coordinates are not range-checked here but handed on with the wrap
// mode.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    ImageReference view;
    if (!CheckReadable() || !CheckImageIndex(image, "SetPixel") || !GetLevelView(view, image, 0))
        return;
    view.SetPixel(x, y, m_TextureSettings.m_WrapMode, color);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                          int level, int image)
{
    // An empty block returns quietly even on an unreadable texture or with a bad level, because
    // this test comes before the checks.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckReadable() || !CheckMipLevel(level) || !CheckImageIndex(image, "SetPixels"))
        return;
    // Each side halves per level and stops at 1. A 256 x 4 texture at level 3 gives a width of 32
    // and a height of max(1, 0) = 1.
    const int width = std::max(1, m_Width >> level), height = std::max(1, m_Height >> level);
    // Skips whole images first, then the levels in front of the wanted one. In a 4 x 4 RGBA32
    // texture, level 1 starts 4 * 4 * 4 = 64 bytes into its image. Widening to size_t before
    // multiplying keeps a large image offset from overflowing int.
    uint8_t* data = m_ImageData + static_cast<size_t>(image) * static_cast<size_t>(m_CompleteImageSize) +
                    CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, level);
    ImageReference::SetPixels(data, width, height, m_TextureFormat, x, y, blockWidth, blockHeight, colorCount, colors);
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixel"))
        return kOpaqueWhite;
    const uint8_t* data = m_ImageData + static_cast<size_t>(image) * static_cast<size_t>(m_CompleteImageSize);
    const ColorRGBA32 c =
        ImageReference::GetPixel(data, m_Width, m_Height, m_TextureFormat, m_TextureSettings.m_WrapMode, x, y);
    // Bytes map to 0..1: 255 becomes 1.0 and 51 becomes 0.2. The value has passed through eight
    // bits per channel, so finer steps are lost.
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixelBilinear"))
        return kOpaqueWhite;
    const uint8_t* data = m_ImageData + static_cast<size_t>(image) * static_cast<size_t>(m_CompleteImageSize);
    return ImageReference::GetPixelBilinear(data, m_Width, m_Height, m_TextureFormat, m_TextureSettings.m_WrapMode, u,
                                            v);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBAf* output,
                          int image) const
{
    // Asking for no pixels counts as success and leaves output untouched.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckReadable() || !CheckMipLevel(level) || !CheckImageIndex(image, "GetPixels"))
        return false;
    const int width = std::max(1, m_Width >> level), height = std::max(1, m_Height >> level);
    const uint8_t* data = m_ImageData + static_cast<size_t>(image) * static_cast<size_t>(m_CompleteImageSize) +
                          CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, level);
    return ImageReference::GetPixels(data, width, height, m_TextureFormat, x, y, blockWidth, blockHeight, output);
}

// The output needs room for the whole level, lw * lh entries, because it is wrapped as tightly
// packed RGBA32 rows. Formats that give a view are converted by a blit; compressed ones are
// decoded, straight into output when the size allows and otherwise through a padded scratch image.
bool Texture2D::GetPixels32(int level, ColorRGBA32* output) const
{
    const int lw = std::max(1, m_Width >> level), lh = std::max(1, m_Height >> level);
    ImageReference out(lw, lh, lw * 4, kTexFormatRGBA32, output);
    ImageReference view;
    if (GetWriteImageReference(view, 0, level))
        return out.BlitImage(view, ImageBlitMode::Copy);
    if (m_ImageData == nullptr || !IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int m = std::max(1, GetTextureFormatMinimumSize(m_TextureFormat));
    // Rounds each side up to a multiple of m, with at least one whole m. With m = 4, a side of 2
    // gives 4, 6 gives (6 + 3) / 4 * 4 = 8, and 8 stays 8.
    const int dw = (std::max(lw, m) + m - 1) / m * m, dh = (std::max(lh, m) + m - 1) / m * m;
    const uint8_t* level0 = m_ImageData + CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, level);
    const TextureDataBuffer levelData{level0, CalculateImageSize(lw, lh, m_TextureFormat)};
    if (dw == lw && dh == lh)
    {
        DecompressNativeTextureFormatFromBuffer(m_TextureFormat, lw, lh, levelData, lw, lh,
                                                reinterpret_cast<uint8_t*>(output));
        return true;
    }
    // Output has no room for the padded size, so the decoder writes to a scratch image and only
    // the lw x lh part at the origin is copied.
    Image decoded(dw, dh, kTexFormatRGBA32);
    if (decoded.GetImageData() != nullptr &&
        DecompressNativeTextureFormatFromBuffer(m_TextureFormat, lw, lh, levelData, dw, dh, decoded.GetImageData()))
        out.BlitImage(decoded.ClipImage(0, 0, lw, lh), ImageBlitMode::Copy);
    return true;
}

void Texture2D::SetPixels32(int level, const ColorRGBA32* colors, int colorCount)
{
    ImageReference view;
    // A count that does not match exactly is dropped without an error: an 8 x 8 level takes 64
    // colours, no more and no fewer. Equality also keeps the blit below from reading beyond the
    // caller's array.
    if (!GetWriteImageReference(view, 0, level) || colorCount != view.GetWidth() * view.GetHeight())
        return;
    ImageReference source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<ColorRGBA32*>(colors));
    view.BlitImage(source, ImageBlitMode::Copy);
}

// Checks the request, clips the rectangle, then has the device write into level 0 of the CPU copy
// through view. Rejected arguments are logged and leave the pixels untouched; a rectangle clipped
// to nothing just returns.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, bool flip, bool rebuildMipMaps)
{
    if (!CheckReadable())
        return;
    // Only the destination corner has to lie inside the texture; a rectangle running past the far
    // edges is accepted here and trimmed later.
    if (destinationX < 0 || destinationY < 0 || destinationX >= GetDataWidth() || destinationY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceHandle target = device.GetActiveRenderColorSurface(0);
    const bool renderTextureActive = target.IsValid() && !target.object->backBuffer;
    // This logs but does not return: the read still goes ahead if the remaining checks pass.
    if (!device.IsInsideFrame() && !renderTextureActive)
        ErrorString("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                       m_ImageCount - 1),
                          GetInstanceID());
        return;
    }
    const int renderer = device.GetRenderer();
    const bool alphaAllowed = renderer == 8 || renderer == 11 || renderer == 16;
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32 &&
        !(alphaAllowed && m_TextureFormat == kTexFormatAlpha8))
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", GetInstanceID());
        return;
    }
    ImageReference view;
    if (!GetWriteImageReference(view, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // Without a render texture the rectangle is in the coordinates of the window the game draws in.
    if (!renderTextureActive)
    {
        const Rectf& window = GetRenderManager().GetWindowRect();
        sourceX = static_cast<int>(static_cast<float>(sourceX) + window.x);
        sourceY = static_cast<int>(static_cast<float>(sourceY) + window.y);
    }
    // Clip to the render target and to the texture; nothing left means nothing to read.
    if (sourceX < 0)
    {
        // A sourceX of -10 with a width of 100 becomes 0 and 90. The destination corner is not
        // moved, so the first pixel read lands at destinationX.
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    if (target.IsValid())
    {
        width = std::min(width, target.object->width - sourceX);
        height = std::min(height, target.object->height - sourceY);
    }
    // A texture 256 wide with destinationX at 200 has room for 56 columns, so a width of 100 is
    // cut to 56.
    width = std::min(width, GetDataWidth() - destinationX);
    height = std::min(height, GetDataHeight() - destinationY);
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(view, sourceX, sourceY, width, height, destinationX, destinationY);
    // Mirrors just the clipped rectangle, so pixels around it keep their place. It has to come
    // before the mip rebuild, or the smaller levels would be made from unflipped rows.
    if (flip)
        view.ClipImage(destinationX, destinationY, width, height).FlipImageY();
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMaps();
}

// Encodes level 0 of the first image. The quality reaches only the JPG converter, which is why
// EncodeToPNG can pass 0.
bool Texture2D::EncodeToImageFormat(DynamicByteArray& output, bool png, int quality)
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject(kUnsupportedEditFormat, GetInstanceID());
        return false;
    }
    ImageReference view;
    if (!GetWriteImageReference(view, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return false;
    }
    const bool encoded = png ? ConvertImageToPNGBuffer(view, output) : ConvertImageToJPGBuffer(view, output, quality);
    if (!encoded)
        ErrorStringObject(FormatString("Failed to encode to %s", png ? "PNG" : "JPG"), GetInstanceID());
    return encoded;
}

bool Texture2D::EncodeToPNG(DynamicByteArray& output)
{
    return CheckReadable() && EncodeToImageFormat(output, true, 0);
}

bool Texture2D::EncodeToJPG(DynamicByteArray& output, int quality)
{
    return CheckReadable() && EncodeToImageFormat(output, false, quality);
}

bool Texture2D::Resize(int width, int height, int format, bool hasMipMap)
{
    // Tests the flag rather than m_ImageData, unlike CheckReadable, so a texture that Apply made
    // unreadable is refused even if its pixels are still in memory.
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, hasMipMap ? kTextureInitMipMap : 0, 1, 0);
}

void Texture2D::Compress(bool)
{
    if (!m_IsReadable)
        ErrorStringObject(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                       "readable in the Texture Import Settings.",
                                       GetName()),
                          GetInstanceID());
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Both flags are set before the upload below, so the upload runs with them already in
        // place.
        m_IsReadable = false;
        m_DataReleased = true;
    }
    // Compressed formats go out with the levels they have, even when updateMipMaps is set.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipMaps)
        RebuildMipMapsAndUpload();
    else
        UploadUnchanged();
}
