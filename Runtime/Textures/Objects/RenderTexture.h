#pragma once
// RenderTexture: a texture the device renders into. It keeps only a description (size,
// formats, anti-aliasing, dimension, mip and sRGB flags) until its first use creates the
// device surfaces under its texture IDs; binding it as the device's target, resolving,
// discarding and grabbing live here too, beside the list of every render texture.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Objects/Texture.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

// Colour formats of render textures (the stored number).
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 21,
};

// Depth formats: none, 16-bit depth, 24-bit depth with 8-bit stencil.
enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};

// Surface flags handed to the device.
enum
{
    kSurfaceCreateMipmap = 2,
    kSurfaceCreateSRGB = 4,
    kSurfaceCreateShadowmap = 8,
    kSurfaceCreateRandomWrite = 16,
    kSurfaceCreateDepthHint = 32,
    kSurfaceCreateNeverUsed = 64,
    kSurfaceCreateAutoGenMips = 128,
};

// Flags of RenderTexture::SetActiveBuffers.
enum
{
    kFlagDontSetViewport = 1,
    kFlagForceResolve = 2,
    kFlagDontRestoreColor = 4,
    kFlagDontRestoreDepth = 8,
};

// What render textures need of the device, copied from its capability record at graphics
// start-up; tests fill it themselves to reach the refusals.
struct RenderTextureCapabilities
{
    bool supported = true;
    bool cubeMaps = true;
    bool volumes = false;
    bool volumeTextures = false;
    int maxSize = 4096;
    bool formats[kRTFormatCount] = {true, false, false, false, true, true, true, true, false, true};
    // Non-power-of-two sizes of render textures: 0 none.
    int nonPowerOfTwo = 2;
    bool mipMaps = false;
    bool noCubeMipMaps = false;
    bool noVolumeMipMaps = false;
    bool multisample = false;
    bool resolvesItself = false;
    bool nativeDepthTextures = false;
    bool nativeShadowMaps = false;
    bool stencil = true;
    bool sampleableDepth = false;
    bool noSampleableDepthQuirk = false;
    bool halfFloatLinearFilter = true;
    // Textures are addressed from the bottom row: bound targets need no vertical flip.
    bool bottomUpTextures = true;
};
RenderTextureCapabilities& GetRenderTextureCapabilities();

class RenderTexture : public Texture
{
public:
    static constexpr int kClassId = 84;
    static const char* GetClassStringStatic() { return "RenderTexture"; }
    RenderTexture(MemoryLabel label, int mode);
    ~RenderTexture() override;

    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    int GetRuntimeMemorySize() const override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference&, int) override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountGLMipmaps() const override { return 1; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    static bool IsEnabled();
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    // Bytes of the surfaces of such a texture (one sample); 64-bit: cube and volume targets
    // pass 2^31 easily.
    static int64_t GetMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                 int dimension, bool mipMap);

    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool enable);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_RandomWrite; }
    bool IsPowerOfTwo() const;
    bool GetCreatedFromScript() const { return m_CreatedFromScript; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
    bool GetDepthHint() const { return m_DepthHint; }
    void SetDepthHint(bool hint) { m_DepthHint = hint; }
    bool IsDepthSampleable() const { return m_DepthIsSampleable; }
    TextureID GetDepthTextureID() const { return m_SecondaryTexID; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolveSurfaceHandle() const { return m_ResolveHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    int GetAccountedBytes() const { return m_AccountedBytes; }
    RenderTexture* GetNextInList() const { return m_Next; }

    // Binding (the device's active target).
    static void SetEnabled(bool enabled);
    static void ReleaseAll();
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int face = -1, uint32_t flags = 0);
    static bool SetActiveBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* const* textures, int mipLevel, int face, uint32_t flags);
    static RenderTexture* GetActive();
    static void ApplySRGBWrite(RenderTexture* texture);
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    static void DiscardAllContents(RenderTexture* texture) { DiscardContents(texture, true, true); }
    static void MarkRestoreExpected(RenderTexture* texture);
    void GrabPixels(int left, int bottom, int width, int height);
    void SetGlobalShaderProperty(int propertyNameID);
    static bool SupportsStencil(RenderTexture* texture);
    // The render textures recorded as bound colour targets (four entries) and their count.
    static RenderTexture* GetBoundTexture(int index);
    static int GetBoundCount();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RefreshTexelSize();
    void DestroySurfaces();
    bool IsNativeDepthTarget() const;

    // The render-texture switch and the record of the render textures bound as colour
    // targets (SetActiveBuffers writes it, Release of the first one clears it).
    static bool s_Enabled;
    static RenderTexture* s_Bound[4];
    static int s_BoundCount;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = kDepthFormat24;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_RandomWrite = false;
    bool m_CreatedFromScript = false;
    bool m_DepthHint = false;
    bool m_InvertProjection = true;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolveHandle;
    RenderSurfaceHandle m_DepthHandle;
    int32_t m_AccountedBytes = 0;
    bool m_DepthIsSampleable = false;
    bool m_Linked = false;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;

    friend void SetRenderTargetYFlip(RenderTexture* texture, bool flip);
};

// Unless textures are addressed from the bottom row, a positive texel height when `flip`,
// else a negative one. Every device of this system addresses them from the bottom, so
// neither device ever flips (the back buffer never flips either).
void SetRenderTargetYFlip(RenderTexture* texture, bool flip);
// Every render texture, most recently loaded first.
RenderTexture* GetFirstRenderTexture();
RenderTexture* GetNextRenderTexture(RenderTexture* texture);
// The render-texture memory the created textures hold (the device statistic).
int64_t GetRenderTextureMemoryBytes();
// The render-texture classes (render texture, lightmap settings, light probe group); the
// texture classes' registration calls it.
void RegisterRenderTextureClasses();
