#pragma once
// LowerResBlitTexture: the texture through which the shell presents a frame rendered below the
// screen's resolution. It has no surfaces of its own: the presenting code enters its offscreen
// colour buffer under this texture's ID, sets the size, and blits it to the back buffer.
#include "Runtime/Textures/Objects/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, int mode) : Texture(label, mode) {}
    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference&, int) override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    int CountGLMipmaps() const override { return 1; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // The size of the offscreen frame, with the texel size that follows from it (its vertical
    // part negative for a frame whose rows run top down).
    void SetSize(int width, int height, bool flipped = false);

private:
    int m_Width = 0;
    int m_Height = 0;
};

// Lets the screen manager make the texture on first use (hide flags 13, load mode 4).
void InstallLowerResBlitTextureFactory();
