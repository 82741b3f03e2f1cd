/*
 * Holds a volume texture's pixels in one CPU block and copies them whole to the device.
 * InitTexture and the reading TransferImageData are the two places that give m_Data a new block;
 * both check its size with CalculateDataSize and release the old block and device texture before
 * installing it, so the size fields and m_Data keep agreeing. Upload sends the block to the
 * device, and Apply can rebuild the mip levels just before that. m_Uploaded records whether there
 * is a device texture to delete.
 */
#include "Runtime/Textures/Objects/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

namespace
{
// The allocation and the frees of m_Data all go through this one label, so a change here reaches
// them together.
constexpr MemoryLabel kVolumeTextureLabel = 13;
// Bounds the sides in InitTexture and in loaded records. The load error text spells out 1024 and
// has to change with it.
constexpr int kMaxVolumeSide = 1024;

// Returns a block the caller must free, or null. It is one pixel longer than asked, and m_DataSize
// does not count that spare pixel. A new texture is filled so that its bytes are defined; loading
// passes false because the stored pixels overwrite them.
uint8_t* AllocateVolumeData(size_t bytes, int format, bool fill)
{
    const size_t extra = static_cast<size_t>(std::max(0, GetBytesPerPixel(format)));
    uint8_t* data = static_cast<uint8_t*>(MOVRA_MALLOC_ALIGNED(kVolumeTextureLabel, bytes + extra, 32));
    if (data != nullptr && fill)
        memset(data, 205, bytes + extra);
    return data;
}

}

Texture3D::~Texture3D()
{
    Texture3D::CleanupBeforeDestroy();
}

bool Texture3D::CleanupBeforeDestroy()
{
    // The destructor comes through here too, possibly after an explicit cleanup. FreeData and
    // DeleteDeviceTexture reset their state, so a second pass finds nothing of theirs to release.
    FreeData();
    DeleteDeviceTexture();
    return Texture::CleanupBeforeDestroy();
}

void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        MOVRA_FREE(kVolumeTextureLabel, m_Data);
    m_Data = nullptr;
}

void Texture3D::DeleteDeviceTexture()
{
    if (m_Uploaded && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even when the device is gone, so the next Upload counts as a first one.
    m_Uploaded = false;
}

size_t Texture3D::CalculateDataSize(int width, int height, int depth, int format, bool mipMaps)
{
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    size_t bytes = 0;
    // Each side halves per level and stops at 1. For 4 x 4 x 2 at four bytes a pixel, three levels
    // add up to 128 + 16 + 4 = 148 bytes.
    for (int i = 0; i < levels; ++i)
        bytes += static_cast<size_t>(GetBytesPerPixel(format)) * static_cast<size_t>(std::max(1, width >> i)) *
                 static_cast<size_t>(std::max(1, height >> i)) * static_cast<size_t>(std::max(1, depth >> i));
    return bytes;
}

int Texture3D::CountGLMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool hasMipMap)
{
    // A side of 0 passes (it holds one pixel a level); negative sides fail here or below.
    const auto notPowerOfTwo = [](int side) { return (side & (side - 1)) != 0; };
    // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 48 & 47 is
    // 32 and fails.
    if (notPowerOfTwo(width) || notPowerOfTwo(height) || notPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if (static_cast<unsigned>(width) > kMaxVolumeSide || height < 0 || height > kMaxVolumeSide || depth < 0 ||
        depth > kMaxVolumeSide)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    const size_t bytes = CalculateDataSize(width, height, depth, format, hasMipMap);
    // The size must fit the 32 bits of m_DataSize. 1024 x 1024 x 1024 at four bytes a pixel is
    // 4294967296, one more than the limit, and is refused.
    if (bytes > 0xFFFFFFFFu)
        return false;
    // Allocated before the old block is released, so every failure return leaves the texture as it
    // was.
    uint8_t* data = AllocateVolumeData(bytes, format, true);
    if (data == nullptr)
        return false;
    FreeData();
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = static_cast<uint32_t>(format);
    m_MipMap = hasMipMap;
    m_Data = data;
    m_DataSize = static_cast<uint32_t>(bytes);
    // A side of 0 counts as 1 pixel: the texel size stays finite.
    SetTexelSize(1.0f / static_cast<float>(std::max(1, width)), 1.0f / static_cast<float>(std::max(1, height)));
    return true;
}

bool Texture3D::ExtractImage(ImageReference& destination, int)
{
    if (m_Data == nullptr)
        return false;
    // Wraps the first depth slice of the top level without copying it; the blit then scales it to
    // the destination's size. The image index is ignored.
    const ImageReference slice(m_Width, m_Height, static_cast<int>(GetRowBytes(m_Width, GetTextureFormat())),
                               GetTextureFormat(), m_Data);
    destination.BlitImage(slice, ImageBlitMode::BilinearScale);
    return true;
}

void Texture3D::OnAfterLoad(int mode)
{
    // Modes 0 and 4 upload only when there is data. Other modes call Upload regardless, which
    // returns by itself when m_Data is null.
    if ((mode & ~4) != 0 || m_Data != nullptr)
        Upload(false);
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    // The CPU pixels stay, so UploadToGfxDevice can build the device texture again from them.
    DeleteDeviceTexture();
}

void Texture3D::RebuildMipMaps()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Rewrites the smaller levels inside m_Data only, which is why Apply rebuilds before it
    // uploads and not after.
    GenerateMipChain(m_Data, m_Width, m_Height, m_Depth, GetTextureFormat());
}

void Texture3D::Apply(bool updateMipMaps)
{
    if (updateMipMaps)
        RebuildMipMaps();
    Upload(false);
}

void Texture3D::Upload(bool forceNew)
{
    if (!GetTextureCapabilities().volumeTextures || !IsGfxDeviceCreated() || m_Data == nullptr)
        return;
    EnsureTextureID(m_TexID);
    // The bit is set for a forced upload and for the first one since the device texture was
    // deleted; later uploads pass 0.
    const uint32_t flags = (forceNew || !m_Uploaded) ? 1u : 0u;
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, static_cast<int>(m_DataSize), m_Width, m_Height, m_Depth,
                                   GetTextureFormat(), CountGLMipmaps(), flags);
    ApplySettings();
    m_Uploaded = true;
}

void Texture3D::TransferImageData(BinaryWriteTransfer& transfer)
{
    const uint32_t bytes = m_Data != nullptr ? m_DataSize : 0;
    transfer.WriteInt32(static_cast<int32_t>(bytes));
    if (bytes > 0)
        transfer.WriteRawAligned(bytes, m_Data);
}

void Texture3D::TransferImageData(BinaryReadTransfer& transfer)
{
    int32_t stored = 0;
    transfer.ReadInt32(&stored);
    // Transfer has already overwritten the size fields, so they no longer describe the old block.
    // It is released even if the record then turns out to be unusable.
    FreeData();
    DeleteDeviceTexture();
    const char* problem = nullptr;
    const int format = GetTextureFormat();
    // A damaged record would have the upload and the slice blit read past the data.
    if (!transfer.CheckStoredCount(stored, 1))
        problem = "its image data is damaged";
    else if (m_Format > 9 || !IsValidTextureFormat(format))
        problem = "its texture format is invalid";
    else if (m_Width < 0 || m_Width > kMaxVolumeSide || m_Height < 0 || m_Height > kMaxVolumeSide || m_Depth < 0 ||
             m_Depth > kMaxVolumeSide)
        problem = "its width, height or depth is outside 0..1024";
    else if (static_cast<size_t>(stored) != CalculateDataSize(m_Width, m_Height, m_Depth, format, m_MipMap))
        problem = "its data size does not match its size, format and mip maps";
    uint8_t* data = nullptr;
    if (problem == nullptr && stored > 0)
    {
        data = AllocateVolumeData(static_cast<size_t>(stored), format, false);
        if (data == nullptr)
            problem = "there is no memory for its data";
        else
            transfer.ReadRawAligned(static_cast<size_t>(stored), data);
    }
    if (problem != nullptr)
    {
        ErrorStringObject(FormatString("Texture3D '%s' is loaded without pixels: %s", GetName(), problem),
                          GetInstanceID());
        if (data != nullptr)
            MOVRA_FREE(kVolumeTextureLabel, data);
        data = nullptr;
        // Zero sides and no mips match the null m_Data, so nothing later trusts a size without
        // pixels behind it. A valid format is kept.
        m_Width = m_Height = m_Depth = 0;
        m_DataSize = 0;
        m_MipMap = false;
        if (m_Format > 9 || !IsValidTextureFormat(GetTextureFormat()))
            m_Format = kTexFormatARGB32;
    }
    m_Data = data;
    // The count stored with the pixels replaces the m_DataSize value that Transfer read as a
    // separate field.
    m_DataSize = data != nullptr ? static_cast<uint32_t>(stored) : 0;
    SetTexelSize(1.0f / static_cast<float>(std::max(1, m_Width)), 1.0f / static_cast<float>(std::max(1, m_Height)));
}

void Texture3D::TransferImageData(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferTypelessData("image data", 0);
}
