/*
 * Pairs a CPU pixel block with a device texture and stores both the description and the pixels
 * through Transfer. InitTexture or loading sets up the block, callers may edit it through
 * GetImageData, and the device sees the edits only after Apply or Upload. Transfer handles the
 * size, format and mip fields before the pixels, because the reading side checks the pixel count
 * against them. The sparse class has the same Texture interface but holds no pixels, so its
 * extract, upload and unload methods have nothing to act on.
 */
#pragma once
// Texture3D: a volume texture whose texels (with an optional 3D mip chain) are uploaded whole;
// SparseTexture: a texture that carries only its description, never given device storage here.
#include <cstdint>

#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

class Texture3D : public Texture
{
public:
    static constexpr int kClassId = 117;
    static const char* GetClassStringStatic() { return "Texture3D"; }
    Texture3D(MemoryLabel label, int mode) : Texture(label, mode) {}
    ~Texture3D() override;

    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override
    {
        // The base defaults come first, so the texture settings end up as Reset leaves them.
        Texture::SetDefaultValues();
        m_TextureSettings.Reset();
    }
    int GetRuntimeMemorySize() const override { return static_cast<int>(m_DataSize); }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return kTexDim3D; }
    bool ExtractImage(ImageReference& destination, int imageIndex) override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountGLMipmaps() const override;
    void UnloadFromGfxDevice(bool force) override;
    // Asks for a new device texture even if one was uploaded before, unlike Apply.
    void UploadToGfxDevice() override { Upload(true); }

    bool InitTexture(int width, int height, int depth, int format, bool hasMipMap);
    void Apply(bool updateMipMaps);
    void RebuildMipMaps();
    void Upload(bool forceNew);

    int GetDepth() const { return m_Depth; }
    int GetTextureFormat() const { return static_cast<int>(m_Format); }
    // Borrowed pointer, null without pixels. InitTexture, loading and cleanup free the block, so
    // it must not be kept across them.
    uint8_t* GetImageData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    // Bytes of a chain of that size and format (levels as CountGLMipmaps would count them).
    static size_t CalculateDataSize(int width, int height, int depth, int format, bool mipMaps);

    // The order of these calls is the stored layout, so moving or adding one changes how existing
    // data is read. The pixels come last because their reader relies on the fields above.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Width, "m_Width", 16);
        transfer.Transfer(m_Height, "m_Height", 16);
        transfer.Transfer(m_Depth, "m_Depth", 16);
        transfer.Transfer(m_Format, "m_Format", 16);
        transfer.Transfer(m_MipMap, "m_MipMap", 16);
        // Pads after the bool so that m_DataSize starts on an aligned position.
        transfer.Align();
        transfer.Transfer(m_DataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        TransferImageData(transfer);
    }

private:
    void FreeData();
    void DeleteDeviceTexture();
    void TransferImageData(BinaryWriteTransfer& transfer);
    void TransferImageData(BinaryReadTransfer& transfer);
    // Pixels hold no object references, so there is nothing to remap.
    void TransferImageData(PPtrRemapTransfer&) {}
    void TransferImageData(TypeTreeBuildTransfer& transfer);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    // Being unsigned, a negative stored value turns into a huge one and fails the same upper-bound
    // test as other bad formats.
    uint32_t m_Format = kTexFormatARGB32;
    // Owned block with the levels back to back, largest first; null until InitTexture or a load
    // succeeds.
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    // True from a completed Upload until DeleteDeviceTexture; without it no delete call is made
    // for m_TexID.
    bool m_Uploaded = false;
};

class SparseTexture : public Texture
{
public:
    static constexpr int kClassId = 171;
    static const char* GetClassStringStatic() { return "SparseTexture"; }
    SparseTexture(MemoryLabel label, int mode) : Texture(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference&, int) override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    // A count of 1 is the top level alone and so means no mip chain. The count is taken as loaded,
    // not worked out from the sides.
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountGLMipmaps() const override { return m_MipCount; }
    // Nothing here gives a sparse texture device storage.
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Unlike the volume texture, this stores the mip count itself and the colour space, and no
    // pixel block follows.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_MipCount, "m_MipCount");
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MipCount = 1;
    uint32_t m_Format = kTexFormatARGB32;
};
