#pragma once
// Texture2D: a texture whose texels the engine holds on the CPU, one image (or six for a cube
// map) each with an optional mip chain, in any texture format. Creation, reading with record
// checks, upload (with block rounding, non-power-of-two handling and the master texture limit),
// the pending-upload queue of the loading thread, and PNG / JPEG loading.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Runtime/Textures/ImageDecoding.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

// Flags of Texture2D::InitTexture.
enum
{
    kTextureInitMipMap = 1,
    kTextureInitKeepData = 4,
    kTextureInitDeviceFlag = 8,
};

// Sides above this are refused by InitTexture and by reading.
enum { kMaxTextureSide = 10000 };

class Texture2D : public Texture, public ImageDecodeTarget
{
public:
    static constexpr int kClassId = 28;
    static const char* GetClassStringStatic() { return "Texture2D"; }
    Texture2D(MemoryLabel label, int mode);
    ~Texture2D() override;

    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    void OnAfterLoadThreaded() override;
    void SetDefaultValues() override;
    int GetRuntimeMemorySize() const override { return static_cast<int>(sizeof(Texture2D)); }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference& destination, int imageIndex) override
    {
        return ExtractImage(destination, true, imageIndex);
    }
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNonPowerOfTwoSizeUsable() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountGLMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    virtual void UploadTexture(bool forceNew);
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount,
                             intptr_t nativeTexture = 0);
    virtual void RebuildMipMapsAndUpload();
    virtual void UploadUnchanged() { UploadTexture(false); }
    virtual void RebuildMipMaps();

    // The decoders' view of the texture.
    int GetTextureFormat() const override { return m_TextureFormat; }
    bool InitTexture(int width, int height, int format, bool mipMaps, int imageCount) override
    {
        return InitTexture(width, height, format, mipMaps ? kTextureInitMipMap : 0, imageCount, 0);
    }
    bool GetImageReference(ImageReference& image, int imageIndex, int mipLevel) override
    {
        return GetWriteImageReference(image, imageIndex, mipLevel);
    }

    int CountMipmaps() const;
    // False without CPU data or for a compressed format; the caller checks image and level.
    bool GetWriteImageReference(ImageReference& image, int imageIndex, int mipLevel) const;
    bool ExtractImage(ImageReference& destination, bool bilinear, int imageIndex) const;

    // PNG or JPEG bytes (or the error image) as the texture's pixels, uploaded. False only when
    // the texture could not take even the error image.
    bool LoadImage(const uint8_t* data, size_t size, int compressionRequest, bool markNonReadable);

    // Pixel access and read-back. Each checks readability, image and level and reports what is
    // wrong; GetPixel and GetPixelBilinear answer opaque white when a check fails.
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int level,
                   int image);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBAf* output, int image) const;
    bool GetPixels32(int level, ColorRGBA32* output) const;
    void SetPixels32(int level, const ColorRGBA32* colors, int colorCount);
    // Reads the active render target into the texture, clipped to both the target and the texture.
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                    bool flip, bool rebuildMipMaps);
    bool EncodeToPNG(DynamicByteArray& output);
    bool EncodeToJPG(DynamicByteArray& output, int quality);
    bool Resize(int width, int height, int format, bool hasMipMap);
    void Compress(bool highQuality);
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);

    // Main thread: uploads what the loading thread queued.
    static void ProcessPendingUploads();
    // A loading thread that reads textures it has already queued (a terrain packing its detail
    // atlas from them) holds this meanwhile: no upload runs, and so no upload frees the pixels
    // it reads. Take it before the queue's own lock, never while holding that.
    static std::unique_lock<std::mutex> HoldPendingUploads();
    // Number of textures waiting in the queue.
    static size_t CountPendingUploads();

    uint8_t* GetRawImageData() const { return m_ImageData; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsDataReleased() const { return m_DataReleased; }
    void SetDataReleased(bool released) { m_DataReleased = released; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static int GetGLTextureSize(int size, bool hasMipMap, int format);

protected:
    uint8_t* AllocateTextureData(size_t bytes, int format, bool fill) const;
    void FreeTextureData(uint8_t* data) const;
    void FreeImageData();
    void SetTextureData(int width, int height, int format, int imageSize, uint8_t* data, int flags, int imageCount);
    void UpdatePowerOfTwoFlag();
    void UpdateGLSize();
    void UnloadDeviceTextures();
    int ChooseSourceLevel(int width, int height) const;
    bool CheckImageIndex(int image, const char* operation) const;
    bool CheckMipLevel(int level) const;
    // The view of one level of one image, with its error reported.
    bool GetLevelView(ImageReference& view, int image, int level) const;
    bool EncodeToImageFormat(DynamicByteArray& output, bool png, int quality);

    void TransferImageData(BinaryWriteTransfer& transfer);
    void TransferImageData(BinaryReadTransfer& transfer);
    void TransferImageData(PPtrRemapTransfer&) {}
    void TransferImageData(TypeTreeBuildTransfer& transfer);
    // The fields just read describe a texture this build can hold; false with the error.
    bool CheckReadRecord(size_t storedBytes) const;

    uint8_t* m_ImageData = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTexFormatARGB32;
    int32_t m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID = 0;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_DataReleased = false;
};

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", 1);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    TransferImageData(transfer);
}
