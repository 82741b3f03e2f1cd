#pragma once
// Textures whose pixels change while they play: a CPU image buffer uploaded to the device
// (with one spare column and row that repeat the video's edge when the device texture is
// larger than the video), or frames handed in by the platform. Every video texture is on one
// list that the audio module walks each frame, at level loads and at quit.
#include <cstdint>
#include <vector>

#include "Runtime/Textures/Objects/Texture.h"

class BaseVideoTexture : public Texture
{
public:
    BaseVideoTexture(MemoryLabel label, int mode);
    ~BaseVideoTexture() override;

    // A plain 2D texture of the video's size without mip maps.
    int GetDimension() const override;
    bool ExtractImage(ImageReference& destination, int imageIndex) override;
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool HasMipMap() const override { return false; }
    int GetRuntimeMemorySize() const override { return m_DataWidth * m_DataHeight * 4; }
    int CountGLMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Sizes the video, its device texture (rounded up to powers of two without NPOT support)
    // and, when readable, its image buffer; then makes the device texture.
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() { return m_ImageBuffer; }
    virtual void UpdateFrame() = 0;
    virtual void Play() { m_Playing = true; }
    virtual void Pause() { m_Playing = false; }
    virtual void Stop() { m_Playing = false; }
    virtual bool IsPlaying() const { return m_Playing; }
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual int GetBufferTextureFormat() const;
    virtual bool CanSetReadable(bool readable) const { return readable; }

    // The image buffer's spare row and column filled from the video's edge, then uploaded.
    void UploadImage();
    bool IsUpdated() const { return m_Updated; }
    void SetUpdated(bool updated) { m_Updated = updated; }
    bool IsReadable() const { return m_Readable; }
    void SetReadable(bool readable);
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }

    // The per-frame walk: every texture's updated flag cleared, the playing ones updated.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static const std::vector<BaseVideoTexture*>& GetVideoTextures();

protected:
    void CreateDeviceTexture(bool uploadImage);
    // Pixels of the buffer format to the device: the whole texture (sub = false) or a part of
    // it at (x, y). The device has no B, G, R, A upload, so those are swapped to R, G, B, A.
    void UploadPixels(const uint32_t* pixels, int width, int height, bool sub, int x = 0, int y = 0);
    // Frees the image buffer the way it was allocated (with or without the spare row).
    void FreeImageBuffer();
    // A buffer of exactly width x height pixels without a spare row (frames read into memory).
    bool AllocatePlainBuffer(int width, int height);

    uint32_t* m_ImageBuffer = nullptr;
    int32_t m_DataWidth = 16;
    int32_t m_DataHeight = 16;
    int32_t m_PaddedWidth = 16;
    int32_t m_PaddedHeight = 16;
    int32_t m_BufferWidth = 0;
    int32_t m_BufferHeight = 0;
    bool m_Playing = false;
    bool m_Updated = false;
    bool m_Readable = true;

private:
    // The start of the allocation: one row before the image buffer when it has a spare row.
    uint32_t* m_Allocation = nullptr;
};
