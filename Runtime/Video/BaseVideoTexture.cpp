/*
 * Keeps the shared list of video textures and moves pixels from each one's CPU buffer to its
 * device texture. InitVideoMemory fixes three nested sizes, the video (data), the buffer with its
 * spare edge, and the padded device texture, then allocates the buffer and creates the texture.
 * After that, new pixels written to the buffer reach the device through UploadImage, which
 * replaces only the buffer's part of the texture. UpdateVideoTextures drives this by clearing the
 * updated flag and calling UpdateFrame on playing textures. Buffer and device texture are released
 * separately.
 */
#include "Runtime/Video/BaseVideoTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"

namespace
{
// A function-local static is built on first use, so the list exists before the first constructor
// adds to it.
std::vector<BaseVideoTexture*>& VideoTextureList()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}

// Smallest power of two not below the value: 640 gives 1024, 512 stays 512, and 1 or less gives 1.
// The cap at 1 << 30 ends the loop before the shift would overflow an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

constexpr uint32_t kOpaqueFill = 255u;
} // namespace

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, int mode) : Texture(label, mode)
{
    SetUVScale(1.0f, 1.0f);
    VideoTextureList().push_back(this);
}

// Leaving the list here keeps the static walks from meeting a dead pointer. The device texture is
// deleted only while a device exists, as the device may be gone before the last texture.
BaseVideoTexture::~BaseVideoTexture()
{
    FreeImageBuffer();
    std::vector<BaseVideoTexture*>& list = VideoTextureList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_TexID != 0 && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
}

int BaseVideoTexture::GetDimension() const
{
    return kTexDim2D;
}

int BaseVideoTexture::GetBufferTextureFormat() const
{
    return kTexFormatARGB32;
}

// CanSetReadable can refuse the change; its default accepts only true, so a false is ignored
// unless a subclass overrides it. Only the flag changes here: the buffer follows at the next
// InitVideoMemory.
void BaseVideoTexture::SetReadable(bool readable)
{
    if (CanSetReadable(readable))
        m_Readable = readable;
}

// Frees through m_Allocation because m_ImageBuffer may point one row into the block. Both pointers
// are cleared, so a second call, such as the destructor's after ReleaseVideoMemory, does nothing.
void BaseVideoTexture::FreeImageBuffer()
{
    if (m_Allocation != nullptr)
        FreeWithLabel(m_Allocation, GetMemoryLabel());
    m_Allocation = nullptr;
    m_ImageBuffer = nullptr;
}

// The old buffer goes first, even when the new size is empty and the answer is false.
// m_BufferWidth and m_BufferHeight are left as they were, though UploadImage and ExtractImage read
// their row width from them.
bool BaseVideoTexture::AllocatePlainBuffer(int width, int height)
{
    FreeImageBuffer();
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (pixels == 0)
        return false;
    m_Allocation = static_cast<uint32_t*>(AllocateWithLabel(pixels * 4, 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
    m_ImageBuffer = m_Allocation;
    return m_ImageBuffer != nullptr;
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    FreeImageBuffer();
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    m_DataWidth = width;
    m_DataHeight = height;
    const bool npot = HasNonPowerOfTwoSupport(false);
    m_PaddedWidth = npot ? width : NextPowerOfTwo(width);
    m_PaddedHeight = npot ? height : NextPowerOfTwo(height);
    // The spare column and row exist only where the padded size leaves room. Without NPOT support,
    // 640 x 360 pads to 1024 x 512 with a 641 x 361 buffer, while 512 x 256 needs no padding and
    // gets no spare.
    m_BufferWidth = std::min(width + 1, m_PaddedWidth);
    m_BufferHeight = std::min(height + 1, m_PaddedHeight);
    FreeImageBuffer();
    if (m_Readable)
    {
        // The first row of the allocation is spare; the image is the rows after it.
        const uint64_t rows = static_cast<uint64_t>(m_BufferHeight) + 1;
        // The limit is 2^30 pixels, 4 GiB at four bytes each. After a failure the buffer stays
        // null and CreateDeviceTexture uploads a blank image instead.
        if (m_BufferHeight < 0 || rows > UINT32_MAX)
            ErrorString("integer overflow in addition");
        else if (m_BufferWidth <= 0 || rows * static_cast<uint64_t>(m_BufferWidth) > (UINT64_C(1) << 32) / 4)
            ErrorString("integer overflow in multiplication");
        else
        {
            const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(m_BufferWidth);
            m_Allocation =
                static_cast<uint32_t*>(AllocateWithLabel(pixels * 4, 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
            if (m_Allocation != nullptr)
            {
                std::fill(m_Allocation, m_Allocation + pixels, kOpaqueFill);
                // For the 641 x 361 buffer, 362 rows are allocated and the image starts 641 pixels
                // in. Row -1 of the image is therefore valid memory.
                m_ImageBuffer = m_Allocation + m_BufferWidth;
            }
        }
    }
    CreateDeviceTexture(false);
}

void BaseVideoTexture::CreateDeviceTexture(bool uploadImage)
{
    // Maps texture coordinates 0 to 1 onto the video's part of the padded texture: 640 of 1024
    // gives 0.625. It is set before the device test so that it holds without a device too.
    SetUVScale(m_PaddedWidth > 0 ? static_cast<float>(m_DataWidth) / static_cast<float>(m_PaddedWidth) : 1.0f,
               m_PaddedHeight > 0 ? static_cast<float>(m_DataHeight) / static_cast<float>(m_PaddedHeight) : 1.0f);
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    EnsureTextureID(m_TexID);
    const int colorSpace = GetDeviceColorSpace();
    if (m_Readable && m_PaddedWidth > 0 && m_PaddedHeight > 0)
    {
        const size_t padded = static_cast<size_t>(m_PaddedWidth) * static_cast<size_t>(m_PaddedHeight);
        // Only a buffer of the full padded size can be uploaded as the whole texture; a smaller
        // one would be read past its end. Otherwise a blank image defines the texture, and the
        // buffer is laid over it on request.
        const bool exact = m_ImageBuffer != nullptr && m_BufferWidth == m_PaddedWidth && m_BufferHeight == m_PaddedHeight;
        std::vector<uint32_t> blank;
        const uint32_t* pixels = m_ImageBuffer;
        if (!exact)
        {
            blank.assign(padded, kOpaqueFill);
            pixels = blank.data();
        }
        device.DeleteTexture(m_TexID);
        UploadPixels(pixels, m_PaddedWidth, m_PaddedHeight, false);
        if (!exact && uploadImage)
            UploadImage();
        m_Updated = true;
    }
    device.SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, false, colorSpace);
}

void BaseVideoTexture::UploadImage()
{
    if (m_ImageBuffer == nullptr)
    {
        // Without a buffer, a texture that is not readable counts as updated, while a readable one
        // does not.
        m_Updated = !m_Readable;
        return;
    }
    const int width = m_BufferWidth;
    // Repeating the edge keeps filtered sampling at the video's border from blending in the blank
    // padding. For 640 x 360, row 360 copies row 359 and column 640 copies column 639.
    if (m_DataHeight < m_BufferHeight && m_DataHeight > 0)
        std::memcpy(m_ImageBuffer + static_cast<size_t>(m_DataHeight) * width,
                    m_ImageBuffer + static_cast<size_t>(m_DataHeight - 1) * width, static_cast<size_t>(width) * 4);
    if (m_DataWidth < m_BufferWidth && m_DataWidth > 0)
        for (int y = 0; y < m_BufferHeight; ++y)
        {
            uint32_t* row = m_ImageBuffer + static_cast<size_t>(y) * width;
            row[m_DataWidth] = row[m_DataWidth - 1];
        }
    UploadPixels(m_ImageBuffer, m_BufferWidth, m_BufferHeight, true);
    m_Updated = true;
}

void BaseVideoTexture::UploadPixels(const uint32_t* pixels, int width, int height, bool sub, int x, int y)
{
    if (!IsGfxDeviceCreated() || pixels == nullptr || width <= 0 || height <= 0)
        return;
    int format = GetBufferTextureFormat();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Declared outside the branch because pixels may point into it until the upload call. Swapping
    // into a copy leaves the caller's buffer in its own format.
    std::vector<uint32_t> swapped;
    if (format == kTexFormatBGRA32)
    {
        swapped.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t p = pixels[i];
            // Exchanges the lowest and third bytes and keeps the other two: 0x11223344 becomes
            // 0x11443322.
            swapped[i] = (p & 0xFF00FF00u) | ((p & 0x00FF0000u) >> 16) | ((p & 0x000000FFu) << 16);
        }
        pixels = swapped.data();
        format = kTexFormatRGBA32;
    }
    GfxDevice& device = GetGfxDevice();
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    const int size = static_cast<int>(count * 4);
    if (sub)
        device.UploadTextureSubData2D(m_TexID, bytes, size, 0, x, y, width, height, format, GetDeviceColorSpace());
    else
        device.UploadTexture2D(m_TexID, kTexDim2D, bytes, size, width, height, format, 1, 1, 0, 0,
                               GetDeviceColorSpace());
}

bool BaseVideoTexture::ExtractImage(ImageReference& destination, int)
{
    uint32_t* buffer = GetImageBuffer();
    if (buffer == nullptr)
        return false;
    // The row stride includes the spare column, while the image size does not: a 640-pixel row in
    // a 641-pixel buffer steps 2564 bytes. With no buffer width set, rows are taken as tightly
    // packed.
    const int rowWidth = m_BufferWidth > 0 ? m_BufferWidth : m_DataWidth;
    ImageReference source(m_DataWidth, m_DataHeight, rowWidth * 4, GetBufferTextureFormat(), buffer);
    destination.BlitImage(source, ImageBlitMode::Copy);
    return true;
}

const std::vector<BaseVideoTexture*>& BaseVideoTexture::GetVideoTextures()
{
    return VideoTextureList();
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // Walks a copy because UpdateFrame may create a texture, which would grow the shared list and
    // invalidate the loop's iterators. A texture added that way is first visited in the next walk.
    const std::vector<BaseVideoTexture*> list = VideoTextureList();
    for (BaseVideoTexture* texture : list)
    {
        // Cleared before UpdateFrame, since UploadImage sets it again when a new frame arrives.
        texture->m_Updated = false;
        if (texture->IsPlaying())
            texture->UpdateFrame();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    const std::vector<BaseVideoTexture*> list = VideoTextureList();
    for (BaseVideoTexture* texture : list)
        texture->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    const std::vector<BaseVideoTexture*> list = VideoTextureList();
    for (BaseVideoTexture* texture : list)
        texture->Stop();
}
