#pragma once
// Texture: the abstract base of every texture object. It owns the sampling settings
// (GLTextureSettings), the device's texture ID, colour space, texel size and UV scale, and the
// process-wide anisotropy settings and master texture limit that act on every loaded texture.
#include <cstdint>

#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/TexEnvTexture.h"

class ImageReference;

struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;      // 0: none
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    // Filter to 0..2, wrap to 0..1.
    void CheckConsistency();
    // Sends filter, wrap and the effective anisotropy to the current device.
    void Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const;
    // The anisotropy the device receives under the current limits.
    int GetEffectiveAniso() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// What the texture classes need to know of the device beyond its common capability record:
// non-power-of-two support (0 none, 1 without mip maps and clamped only, 2 full), whether
// compressed formats need power-of-two sizes short of full support, DXT, volume and R16 textures.
struct TextureCapabilities
{
    int nonPowerOfTwoSupport = 2;
    bool compressedNeedsPowerOfTwo = false;
    bool dxtFormats = false;
    bool volumeTextures = true;
    bool r16Textures = false;
};
TextureCapabilities& GetTextureCapabilities();

// Texture environments showing a texture are its users: they follow its mip bias and UV scale.
class Texture : public NamedObject, public Prismel::TexEnvTexture
{
public:
    static constexpr int kClassId = 27;
    static const char* GetClassStringStatic() { return "Texture"; }
    Texture(MemoryLabel label, int mode);
    ~Texture() override;

    bool CleanupBeforeDestroy() override;
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void SetDefaultValues() override
    {
        m_LightmapFormat = 0;
        m_ColorSpace = 0;
    }
    int GetClassIdOfInstance() const override { return kClassId; }

    virtual int GetDimension() const = 0;
    virtual bool ExtractImage(ImageReference& destination, int imageIndex) = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool IsNonPowerOfTwoSizeUsable() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual int CountGLMipmaps() const = 0;
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    void SetColorSpace(int mode);
    void SetColorSpaceNoApply(int mode) { m_ColorSpace = mode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    void SetLightmapFormat(int format);
    int GetLightmapFormat() const { return m_LightmapFormat; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    // Passes the new scale on to the environments showing this texture.
    void SetUVScale(float x, float y);

    TextureID GetTexEnvTextureID() const override { return GetTextureID(); }
    int GetTexEnvDimension() const override { return GetDimension(); }
    float GetTexEnvMipBias() const override { return m_TextureSettings.m_MipBias; }
    float GetTexEnvUVScaleX() const override { return m_UVScaleX; }
    float GetTexEnvUVScaleY() const override { return m_UVScaleY; }
    void GetTexEnvTexelSize(float out[4]) const override
    {
        out[0] = m_TexelSizeX;
        out[1] = m_TexelSizeY;
        out[2] = static_cast<float>(GetDataWidth());
        out[3] = static_cast<float>(GetDataHeight());
    }

    // Process-wide settings.
    static void SetGlobalAnisotropicFilteringLimits(int minimum, int maximum);
    static void SetAnisotropicFilteringMode(int mode, bool force = false);
    static int GetAnisotropicFilteringMode();
    // Stores both limits as given; reports those outside 1..16.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void SetMasterTextureLimit(int limit, bool reload);
    static int GetMasterTextureLimit();
    // Unloads and/or uploads every loaded texture (after the device lost its context); unloading
    // detaches every texture environment.
    static void ReloadAll(bool unload, bool load, bool forceUnload);
    // Procedural textures are reloaded through their materials, which regenerate them; the
    // procedural module installs that reload.
    typedef void (*ProceduralReloadFunction)(bool unload, bool load);
    static void SetProceduralReloadFunction(ProceduralReloadFunction function);
    static bool HasProceduralReloadFunction();
    static bool HasNonPowerOfTwoSupport(bool withMipMaps);

protected:
    static void EnsureTextureID(TextureID& id);
    // The colour space the device receives: the stored one in linear rendering, else 0.
    int GetDeviceColorSpace() const;
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;
};

// Texture2D and the classes built on it; call before RegisterAllClasses.
void RegisterTextureClasses();
