#include "Runtime/Textures/Objects/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Blitter.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

Cubemap::Cubemap(MemoryLabel label, int mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int, intptr_t nativeTexture)
{
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::UploadTexture(bool forceNew)
{
    if (m_ImageData == nullptr)
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    // The device reads six faces of the GL size: anything else would read past the data.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        return;
    }
    if (m_Width == 0 || !IsGfxDeviceCreated())
        return;
    EnsureTextureID(m_TexID);
    const uint32_t flags = (forceNew || !m_Uploaded) ? 1u : 0u;
    GetGfxDevice().UploadTextureCube(m_TexID, m_ImageData, 6 * m_CompleteImageSize, m_CompleteImageSize, GetGLWidth(),
                                     m_TextureFormat, CountGLMipmaps(), flags, GetDeviceColorSpace());
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMaps()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageCount != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int i = 0; i < 6; ++i)
        GenerateMipChain(m_ImageData + static_cast<size_t>(i) * static_cast<size_t>(m_CompleteImageSize), m_Width,
                         m_Width, 1, m_TextureFormat);
}

void GetCubemapFaceDirection(int face, int k, int j, int size, float direction[3])
{
    struct FaceAxes
    {
        int u, v, major;
        float signU, signV, signMajor;
    };
    static const FaceAxes kFaces[6] = {
        {2, 1, 0, -1, -1, 1}, {2, 1, 0, 1, -1, -1}, {0, 2, 1, 1, 1, 1},
        {0, 2, 1, 1, -1, -1}, {0, 1, 2, 1, -1, 1},  {0, 1, 2, -1, -1, -1},
    };
    const FaceAxes& f = kFaces[face];
    direction[f.u] = f.signU * (2.0f * static_cast<float>(k) / static_cast<float>(size) - 1.0f);
    direction[f.v] = f.signV * (2.0f * static_cast<float>(j) / static_cast<float>(size) - 1.0f);
    direction[f.major] = f.signMajor;
}
