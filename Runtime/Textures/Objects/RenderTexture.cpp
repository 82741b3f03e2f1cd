/*
 * Turns a description (size, formats, samples, mip maps) into device surfaces and takes them down
 * again. Create checks the description against the device capabilities, makes the colour, optional
 * resolve and depth surfaces, then applies the sampling settings; Release destroys the surfaces
 * but keeps the description, so Create can follow again. The setters refuse changes while surfaces
 * exist. OnAfterLoad puts each texture in a global linked list, which CleanupBeforeDestroy takes
 * it out of, and a global byte count follows the surfaces that exist.
 */
#include "Runtime/Textures/Objects/RenderTexture.h"

#include <algorithm>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Head of a doubly linked list threaded through m_Prev and m_Next of the textures themselves; the
// list owns nothing.
RenderTexture* g_FirstRenderTexture = nullptr;
int64_t g_RenderTextureBytes = 0;

// Bytes per pixel of the colour formats; formats 1 and 3 hold nothing when the device
// stores them as native depth.
const int kColorBytesPerPixel[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};


void RegisterRenderTextureClass()
{
    EnsureClassRegistered(Texture::kClassId);
    RegisterClass(RenderTexture::kClassId, Texture::kClassId, "RenderTexture", sizeof(RenderTexture),
                  &ProduceObjectOf<RenderTexture>, false);
}

// Takes a negative count when surfaces go. The total is kept even without a device, and the
// statistics get the whole total rather than the change.
void AddRenderTextureBytes(int64_t bytes)
{
    g_RenderTextureBytes += bytes;
    if (IsGfxDeviceCreated())
        GetGfxDevice().GetCurrentStats().SetRenderTextureBytes(g_RenderTextureBytes);
}
}

void RegisterRenderTextureClasses()
{
    if (!HasClassRegistration(RenderTexture::kClassId))
        AddClassRegistration(RenderTexture::kClassId, &RegisterRenderTextureClass);
}

// One shared record, handed out by mutable reference. Create, IsEnabled and the size estimate read
// it on each call, so a change takes effect at the next call.
RenderTextureCapabilities& GetRenderTextureCapabilities()
{
    static RenderTextureCapabilities capabilities;
    return capabilities;
}

RenderTexture* GetFirstRenderTexture()
{
    return g_FirstRenderTexture;
}

RenderTexture* GetNextRenderTexture(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetNextInList() : nullptr;
}

int64_t GetRenderTextureMemoryBytes()
{
    return g_RenderTextureBytes;
}

RenderTexture::RenderTexture(MemoryLabel label, int mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    // The second ID is reserved for the texture's whole life, though Create uses it only when the
    // depth buffer can be sampled beside the colour.
    EnsureTextureID(m_SecondaryTexID);
}

RenderTexture::~RenderTexture()
{
    // Cleanup may already have run by now. The link flag, the zeroed ID and the cleared handles
    // keep this class's steps from unlinking or freeing twice.
    RenderTexture::CleanupBeforeDestroy();
}

bool RenderTexture::CleanupBeforeDestroy()
{
    // Release deals with this texture as the first bound target; the loop after it covers the
    // other three slots.
    Release();
    // A texture bound beside the first target must not stay in the record once it is gone.
    for (int i = 1; i < 4; ++i)
        if (s_Bound[i] == this)
            s_Bound[i] = nullptr;
    // The flag is needed because a texture alone in the list has two null neighbours, just like
    // one that was never linked. Unlinking the latter would overwrite the head and lose the whole
    // list.
    if (m_Linked)
    {
        if (m_Prev != nullptr)
            m_Prev->m_Next = m_Next;
        else
            g_FirstRenderTexture = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
        m_Linked = false;
    }
    if (m_SecondaryTexID != 0 && IsGfxDeviceCreated())
        GetGfxDevice().FreeTextureID(m_SecondaryTexID);
    m_SecondaryTexID = 0;
    return Texture::CleanupBeforeDestroy();
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // The texture base's own Transfer is bypassed. The order of the fields is the stored order,
    // and the alignment after the flags must stay before the settings. Dimension, volume depth and
    // random write are not transferred here.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

bool RenderTexture::IsEnabled()
{
    return GetRenderTextureCapabilities().supported && s_Enabled;
}

bool RenderTexture::IsPowerOfTwo() const
{
    return ::IsPowerOfTwo(m_Width) && ::IsPowerOfTwo(m_Height);
}

// True when the colour format itself stands for depth and the device can store it so. Create then
// gives the main texture ID to the depth surface instead of the colour surface.
bool RenderTexture::IsNativeDepthTarget() const
{
    const RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    return (m_ColorFormat == kRTFormatShadowMap && caps.nativeShadowMaps) ||
           (m_ColorFormat == kRTFormatDepth && caps.nativeDepthTextures);
}

// Estimates the bytes for one sample. For 256 x 256 with 4-byte colour, mip maps and 24-bit depth:
// colour is 262144, the mips add a third (87381), and depth adds 4 bytes a pixel (262144), 611669
// in all. Depth is counted for one plain image, whatever the faces or slices.
int64_t RenderTexture::GetMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                     int dimension, bool mipMap)
{
    const RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    // A format outside the table is counted as 4 bytes instead of reading past its end.
    int64_t colorBpp = colorFormat >= 0 && colorFormat < kRTFormatCount ? kColorBytesPerPixel[colorFormat] : 4;
    if ((colorFormat == kRTFormatDepth && caps.nativeDepthTextures) ||
        (colorFormat == kRTFormatShadowMap && caps.nativeShadowMaps))
        colorBpp = 0;
    const int64_t pixels = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    int64_t bytes = colorBpp * pixels;
    if (dimension == kTexDimCube)
        bytes *= 6;
    else if (dimension == kTexDim3D)
        bytes *= volumeDepth;
    // Each level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (caps.mipMaps && mipMap)
        bytes += bytes / 3;
    const int depthBpp = depthFormat == kDepthFormat16 ? 2 : (depthFormat == kDepthFormat24 ? 4 : 0);
    return bytes + pixels * depthBpp;
}

int RenderTexture::GetRuntimeMemorySize() const
{
    const int64_t bytes = static_cast<int64_t>(m_AntiAliasing) *
                          GetMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                        m_MipMap);
    // The sum is made in 64 bits and capped, so a huge texture reports INT32_MAX instead of
    // wrapping to a negative size.
    return static_cast<int>(std::min<int64_t>(bytes, INT32_MAX));
}

void RenderTexture::RefreshTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    // A zero side leaves the former texel size in place, since the setters accept 0 and the
    // division would fail.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

void RenderTexture::OnAfterLoad(int)
{
    // Stored values may be out of range: a width of 0 becomes 1, and 16 samples become 8.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square and the width decides: 256 x 128 becomes 256 x 256. This comes before
    // the power-of-two test below, which looks at both sides.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Wrap mode 0 survives only for power-of-two sizes, and the next test takes it from depth
    // formats as well.
    if (!IsPowerOfTwo() && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    if (IsRenderTextureFormatFilterRestricted(m_ColorFormat) && !GetRenderTextureCapabilities().halfFloatLinearFilter)
        m_TextureSettings.m_FilterMode = 0;
    // Loading can happen again for a texture already in the list. Without unlinking it first, a
    // texture at the head would become its own successor and walks of the list would never end.
    if (m_Linked)
    {
        if (m_Prev != nullptr)
            m_Prev->m_Next = m_Next;
        else
            g_FirstRenderTexture = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Prev = m_Prev;
    }
    m_Prev = nullptr;
    // New entries go to the front, so the list runs from the latest loaded to the earliest.
    m_Next = g_FirstRenderTexture;
    if (g_FirstRenderTexture != nullptr)
        g_FirstRenderTexture->m_Prev = this;
    g_FirstRenderTexture = this;
    m_Linked = true;
    RefreshTexelSize();
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthIsSampleable)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetDeviceColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace);
    // Sampleable depth is a second device texture with its own ID, so it needs the same settings
    // applied separately.
    if (m_DepthIsSampleable)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

// When render textures are disabled, existing surfaces are left alone. Past that point the old
// surfaces go first, so a later failure leaves the texture without them. The size and depth format
// may be adjusted here, and the adjusted values stay in the description.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    DestroySurfaces();
    const RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorString("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo() || m_Width != m_Height))
    {
        ErrorString("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    auto sizeSupported = [&caps](int w, int h) { return w <= caps.maxSize && h <= caps.maxSize; };
    if (!sizeSupported(m_Width, m_Height))
    {
        if (!IsPowerOfTwo())
        {
            ErrorString("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // The halving below never takes a side under 4, so with a limit of 3 or less the loop
        // would not end.
        if (caps.maxSize <= 3)
        {
            ErrorString("RenderTexture.Create failed: maxRenderTextureSize is too small");
            return false;
        }
        // Both sides halve together: with a limit of 2048, 8192 x 1024 goes to 4096 x 512 and then
        // 2048 x 256. The floor of 4 can alter the proportions of very narrow textures.
        while (!sizeSupported(m_Width, m_Height))
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range is tested first because the format is then used as an index into the capability
    // table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !caps.formats[m_ColorFormat])
    {
        ErrorString("RenderTexture.Create failed: format unsupported.");
        return false;
    }
    if (!IsPowerOfTwo() && caps.nonPowerOfTwo == 0)
    {
        ErrorString("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.cubeMaps || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorString("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.volumeTextures || !caps.volumes))
    {
        ErrorString("RenderTexture.Create failed: volume texture not supported.");
        return false;
    }
    const bool nativeDepth = IsNativeDepthTarget();
    // Such a target keeps its content only in the depth surface, so it can't do without a depth
    // format.
    if (nativeDepth && m_DepthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        m_DepthFormat = kDepthFormat16;
    }
    // Only 2D textures are multisampled. The count is settled before the mip map decision, which
    // demands a single sample.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (m_Dimension != kTexDim2D || !caps.multisample)
        samples = 1;
    const bool mipMap = m_MipMap && caps.mipMaps && !(m_Dimension == kTexDimCube && caps.noCubeMipMaps) &&
                        !(m_Dimension == kTexDim3D && caps.noVolumeMipMaps) && IsPowerOfTwo() && samples == 1;

    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    TextureID colorID = 0, resolveID = 0, depthID = 0;
    bool makeResolve = false;
    m_DepthIsSampleable = false;
    // The main texture ID goes to the surface that will be sampled: depth for a native depth
    // target with one sample, the resolve surface when the device doesn't resolve by itself,
    // otherwise colour. An ID of 0 marks a surface made without one.
    if (nativeDepth)
    {
        depthID = samples == 1 ? m_TexID : 0;
    }
    else
    {
        if (samples > 1 && !caps.resolvesItself)
        {
            makeResolve = true;
            resolveID = m_TexID;
        }
        else
        {
            colorID = m_TexID;
        }
        // Depth can be read through the second ID only for a single-sampled 2D texture that has a
        // depth format, on a device that allows it.
        if (m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != kDepthFormatNone && caps.sampleableDepth &&
            !caps.noSampleableDepthQuirk)
        {
            depthID = m_SecondaryTexID;
            m_DepthIsSampleable = true;
        }
    }
    uint32_t colorFlags = 0;
    if (mipMap)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (m_RandomWrite)
        colorFlags |= kSurfaceCreateRandomWrite;
    // The colour surface is still created for a native depth target, only flagged as never used,
    // because the check after creation wants both handles valid. Depth gets the same treatment
    // below when there is no depth format.
    if (nativeDepth)
        colorFlags |= kSurfaceCreateNeverUsed;
    m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                    m_ColorFormat, colorFlags);
    if (makeResolve)
        m_ResolveHandle = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth,
                                                          m_Dimension, m_ColorFormat, colorFlags);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kSurfaceCreateShadowmap;
    if (m_DepthHint)
        depthFlags |= kSurfaceCreateDepthHint;
    if (depthID == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceCreateNeverUsed;
    m_DepthHandle =
        device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);
    // The byte count is updated only after this check, so a failed attempt adds nothing to the
    // total.
    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid())
    {
        ErrorString("RenderTexture.Create failed");
        DestroySurfaces();
        m_DepthIsSampleable = false;
        return false;
    }
    // The amount is remembered so that DestroySurfaces takes off exactly what was added, even if
    // the estimate would differ by then.
    m_AccountedBytes = GetRuntimeMemorySize();
    AddRenderTextureBytes(m_AccountedBytes);
    if (m_CreatedFromScript)
    {
        device.SetSurfaceFlags(m_ColorHandle, 2, static_cast<uint32_t>(-4));
        device.SetSurfaceFlags(m_DepthHandle, 2, static_cast<uint32_t>(-4));
    }
    SetColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    // The size may have been halved above, which makes the earlier texel size wrong.
    RefreshTexelSize();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated() && !m_ResolveHandle.IsValid())
        return;
    AddRenderTextureBytes(-static_cast<int64_t>(m_AccountedBytes));
    m_AccountedBytes = 0;
    // Without a device there is nothing to destroy the surfaces through, so the handles are just
    // dropped; the byte count has already been corrected.
    if (!IsGfxDeviceCreated())
    {
        m_ColorHandle = m_ResolveHandle = m_DepthHandle = RenderSurfaceHandle();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (m_ColorHandle.IsValid())
        device.DestroyRenderSurface(m_ColorHandle);
    if (m_ResolveHandle.IsValid())
        device.DestroyRenderSurface(m_ResolveHandle);
    if (m_DepthHandle.IsValid())
        device.DestroyRenderSurface(m_DepthHandle);
    // Empty handles make a second call return at the top, so nothing is destroyed or subtracted
    // twice.
    m_ColorHandle = m_ResolveHandle = m_DepthHandle = RenderSurfaceHandle();
}

void RenderTexture::Release()
{
    // Releasing the active target is reported but still carried out. All four slots are emptied
    // first, so the record doesn't keep pointing at a texture whose surfaces are gone.
    if (s_Bound[0] == this)
    {
        ErrorString("Releasing render texture that is set to be RenderTexture.active!");
        std::fill(s_Bound, s_Bound + 4, nullptr);
        s_BoundCount = 1;
    }
    DestroySurfaces();
}

// Setters: the description can change only while no surface exists.

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorString("Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Width = width;
    RefreshTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorString("Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Height = height;
    RefreshTexelSize();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorString("Setting depth of render texture that is loaded not supported!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorString("Changing format of render texture that is loaded not supported!");
        return;
    }
    // The default is settled now, not in Create: the description holds the concrete format, and a
    // later change of the device's default doesn't reach it.
    if (format == kRTFormatDefault)
        format = IsGfxDeviceCreated() ? GetGfxDevice().GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    // Equality is tested before the created check, so setting the present value again raises no
    // error on a live texture.
    if (m_Dimension == dimension)
        return;
    if (IsCreated())
    {
        ErrorString("Setting dimension of already created render texture is not supported!");
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (m_VolumeDepth == depth)
        return;
    if (IsCreated())
    {
        ErrorString("Setting volume depth of already created render texture is not supported!");
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Stricter than the clamp used on loading: 3 is refused here, while a loaded 3 stays within
    // the range 1 to 8.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorString("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (m_AntiAliasing == samples)
        return;
    if (IsCreated())
    {
        ErrorString("Setting anti-aliasing of already created render texture is not supported!");
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    const RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    // The result depends on the present dimension, so the dimension should be set first. Comparing
    // the effective value also means that asking for mip maps on a device without them changes
    // nothing and raises no error.
    const bool effective = mipMap && caps.mipMaps && !(m_Dimension == kTexDimCube && caps.noCubeMipMaps) &&
                           !(m_Dimension == kTexDim3D && caps.noVolumeMipMaps);
    if (effective == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorString("Setting mipmap mode of render texture that is loaded not supported!");
        return;
    }
    m_MipMap = effective;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (m_GenerateMips == generate)
        return;
    if (IsCreated())
    {
        ErrorString("Can't change mipmap generation of already created RenderTexture");
        return;
    }
    // Turning generation off is overruled while mip maps and a depth format are both set. The test
    // sees only the present values, so the order of the setter calls matters.
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ErrorString("Changing srgb mode of render texture that is loaded not supported!");
        return;
    }
    const int hdr = IsGfxDeviceCreated() ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    // The flag is decided once, from the colour space and format in force at this call. The
    // default HDR format never gets it here, and a format set afterwards doesn't revise the
    // choice.
    m_SRGB = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (m_RandomWrite == enable)
        return;
    if (IsCreated())
    {
        ErrorString("Can't change random write mode of already created render texture!");
        return;
    }
    m_RandomWrite = enable;
}
