// The active render target: binding render textures or the back buffer, resolving
// multisampled textures when they stop being targets, discards, grabs and the global
// shader texture.
#include <algorithm>

#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

// Binds render textures or the back buffer as the device's colour and depth targets. SetActive
// picks the surfaces of one texture and passes them to SetActiveBuffers, which resolves
// multisampled targets that are leaving, switches the device and then rewrites s_Bound and
// s_BoundCount. The next switch reads that record to learn which textures to resolve, so it has to
// match what was bound last. The other functions act on the surfaces of a single texture and leave
// the record alone.
bool RenderTexture::s_Enabled = true;
RenderTexture* RenderTexture::s_Bound[4] = {nullptr, nullptr, nullptr, nullptr};
int RenderTexture::s_BoundCount = 0;

// Null means an index outside 0 to 3, an unused slot, the back buffer, or a surface that was bound
// without naming its texture.
RenderTexture* RenderTexture::GetBoundTexture(int index)
{
    return index >= 0 && index < 4 ? s_Bound[index] : nullptr;
}

int RenderTexture::GetBoundCount()
{
    return s_BoundCount;
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
        ReleaseAll();
    s_Enabled = enabled;
}

// The back buffer is bound first, so outgoing multisampled targets are resolved while their
// surfaces still exist. The loop reads a texture's successor after releasing it, so Release has to
// leave the texture linked in the list.
void RenderTexture::ReleaseAll()
{
    SetActive(nullptr, 0, -1, 0);
    for (RenderTexture* texture = GetFirstRenderTexture(); texture != nullptr; texture = GetNextRenderTexture(texture))
        texture->Release();
}

// Null stands for no texture, for disabled render textures and for a failed Create. SetActive
// turns each of these into the back buffer, so a texture that can't be created doesn't stop
// drawing.
RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (texture == nullptr || !IsEnabled())
        return nullptr;
    if (texture->IsCreated() || texture->Create())
        return texture;
    return nullptr;
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Bound[0];
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    texture = CreateIfNeeded(texture);
    RenderSurfaceHandle color, depth;
    if (texture != nullptr)
    {
        color = texture->m_ColorHandle;
        depth = texture->m_DepthHandle;
        if (!texture->HasMipMap())
            mipLevel = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTexture* textures[1] = {texture};
    return SetActiveBuffers(1, &color, depth, textures, mipLevel, face, flags);
}

// Returns true only if the record was rewritten; false means there is no device or the same
// texture target was bound again. The textures array may be null, but colors must hold at least
// one entry, because a count of 0 is raised to 1.
bool RenderTexture::SetActiveBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* const* textures, int mipLevel, int face, uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    // Held draws belong to the target they were made on.
    FlushPendingDraws();
    GfxDevice& device = GetGfxDevice();
    count = std::clamp(count, 1, 4);
    RenderSurfaceHandle newColors[4];
    for (int i = 0; i < count; ++i)
        newColors[i] = colors[i];
    RenderTexture* newTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i)
        newTextures[i] = textures != nullptr ? textures[i] : nullptr;
    // While render textures are off, the request is redirected to the back buffer in slot 0 and
    // the other slots are emptied.
    if (!IsEnabled())
    {
        for (int i = 0; i < count; ++i)
        {
            newColors[i] = RenderSurfaceHandle();
            newTextures[i] = nullptr;
        }
        newColors[0] = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    // The first colour surface decides between texture and back buffer, and its size limits the
    // mip level. An empty first handle is treated like the back buffer, with a reference size of 1
    // by 1.
    const RenderSurfaceBase* first = newColors[0].object;
    const bool toTexture = first != nullptr && !first->backBuffer && newColors[0] != device.GetBackBufferColorSurface();
    const int refWidth = toTexture ? first->width : 1;
    const int refHeight = toTexture ? first->height : 1;
    mipLevel = std::clamp(mipLevel, 0, std::max(CalculateMipMapCount3D(refWidth, refHeight, 1) - 1, 0));

    // These have to be read before the device switches, because they are compared with the new
    // surfaces afterwards.
    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();

    // Multisampled textures that stop being targets (or all of them, when asked) are resolved.
    for (int i = 0; i < s_BoundCount && i < 4; ++i)
    {
        RenderTexture* bound = s_Bound[i];
        if (bound == nullptr || bound->m_AntiAliasing < 2 || !bound->m_ResolveHandle.IsValid())
            continue;
        const RenderSurfaceHandle current = bound->m_ColorHandle;
        // The search covers all new slots, so a texture that only moves isn't resolved: going from
        // {A} to {B, A} keeps A unresolved unless kFlagForceResolve is given.
        const bool stays = std::find(newColors, newColors + count, current) != newColors + count;
        if (!stays || (flags & kFlagForceResolve))
            device.ResolveColorSurface(bound->m_ColorHandle, bound->m_ResolveHandle);
    }

    // The device numbers its flags differently: 4 becomes 1, 8 becomes 2 and 2 becomes 8. Passing
    // 4 | 8 = 12 thus arrives as 3. kFlagDontSetViewport isn't forwarded, as it is handled below.
    uint32_t deviceFlags = 0;
    if (flags & kFlagDontRestoreColor)
        deviceFlags |= 1;
    if (flags & kFlagDontRestoreDepth)
        deviceFlags |= 2;
    if (flags & kFlagForceResolve)
        deviceFlags |= 8;
    device.SetRenderTargetsWithFlags(count, newColors, depth, mipLevel, face, deviceFlags);

    // Binding the same texture again keeps the viewport the caller may have set. The back buffer
    // doesn't take this exit, so its viewport is taken anew from the window rectangle.
    if (newColors[0] == previousColor && depth == previousDepth && toTexture)
        return false;

    // After this the count is at least 1 even for the back buffer, whose entry is null. To tell
    // whether a texture is bound, test the entry, not the count.
    for (int i = 0; i < 4; ++i)
        s_Bound[i] = i < count ? newTextures[i] : nullptr;
    s_BoundCount = count;

    if (!(flags & kFlagDontSetViewport))
    {
        if (toTexture)
        {
            // The viewport shrinks with the mip level but never below one pixel: a 256 by 4
            // texture at level 3 gets 32 by 1.
            device.SetViewport(0, 0, std::max(refWidth >> mipLevel, 1), std::max(refHeight >> mipLevel, 1));
        }
        else
        {
            const RectInt32 window = FlipRectForDevice(device, RectfToRectInt(GetRenderManager().GetWindowRect()));
            device.SetViewport(window.x, window.y, window.width, window.height);
        }
    }
    RenderTexture* target = toTexture ? newTextures[0] : nullptr;
    device.SetInvertProjection(target != nullptr && target->m_InvertProjection &&
                               !GetRenderTextureCapabilities().bottomUpTextures);
    return true;
}

// A null texture means the back buffer, which converts to sRGB whenever the colour space is linear
// (1). A texture also needs its own sRGB flag, and in any other colour space the conversion is off
// for both.
void RenderTexture::ApplySRGBWrite(RenderTexture* texture)
{
    if (!IsGfxDeviceCreated())
        return;
    const bool linear = GetActiveColorSpace() == 1;
    GetGfxDevice().SetSRGBWrite(linear && (texture == nullptr || texture->m_SRGB));
}

// A null texture selects the back buffer, while a texture without surfaces does nothing. The
// device call made here is RefreshSurfaceFlags; the device's own DiscardContents is what
// MarkRestoreExpected calls.
void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (texture != nullptr)
    {
        if (!texture->IsCreated())
            return;
        if (color)
        {
            if (texture->m_ColorHandle.IsValid())
                device.RefreshSurfaceFlags(texture->m_ColorHandle);
            if (texture->m_ResolveHandle.IsValid())
                device.RefreshSurfaceFlags(texture->m_ResolveHandle);
        }
        if (depth && texture->m_DepthHandle.IsValid())
            device.RefreshSurfaceFlags(texture->m_DepthHandle);
        return;
    }
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    RenderSurfaceHandle backDepth = device.GetBackBufferDepthSurface();
    if (color && backColor.IsValid())
        device.RefreshSurfaceFlags(backColor);
    if (depth && backDepth.IsValid())
        device.RefreshSurfaceFlags(backDepth);
}

void RenderTexture::MarkRestoreExpected(RenderTexture* texture)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DiscardContents(texture->m_ColorHandle);
    device.DiscardContents(texture->m_DepthHandle);
    device.DiscardContents(texture->m_ResolveHandle);
}

void RenderTexture::GrabPixels(int left, int bottom, int width, int height)
{
    if (!IsCreated())
        Create();
    // A multisampled texture receives the pixels in its resolve surface, the one holding a single
    // sample per pixel. If Create failed, the handle is invalid and the next test ends the grab.
    const RenderSurfaceHandle destination = m_AntiAliasing > 1 ? m_ResolveHandle : m_ColorHandle;
    if (!destination.IsValid() || !IsGfxDeviceCreated())
        return;
    // A negative origin cuts off the part outside: left -10 with width 100 becomes left 0 with
    // width 90. A rectangle wholly outside ends up with a width or height of 0 or less and is
    // dropped below.
    if (left < 0)
    {
        width += left;
        left = 0;
    }
    if (bottom < 0)
    {
        height += bottom;
        bottom = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(destination, m_DepthHandle, left, bottom, width, height);
    device.GetCurrentStats().AddScreenGrab();
}

void RenderTexture::SetGlobalShaderProperty(int propertyNameID)
{
    Prismel::PropertySheet& sheet = Prismel::GetGlobalProperties();
    sheet.SetTextureWithScaleOffset(propertyNameID, this, 1.0f, 1.0f, 0.0f, 0.0f);
    // The texture slot also carries a matrix. It is set to identity together with its flag, so
    // that the two agree and no earlier matrix applies to this texture.
    if (Prismel::TexEnv* env = sheet.GetOrCreateTexEnv(propertyNameID))
    {
        env->matrix.SetIdentity();
        env->identityMatrix = true;
    }
}

bool RenderTexture::SupportsStencil(RenderTexture* texture)
{
    if (!GetRenderTextureCapabilities().stencil)
        return false;
    // A null texture asks about the back buffer. Without a device the format counts as 0, so the
    // answer is false; only formats above kDepthFormat16 carry stencil.
    const int depthFormat = texture != nullptr
                                ? texture->m_DepthFormat
                                : (IsGfxDeviceCreated() ? GetGfxDevice().GetFramebufferDepthFormat() : 0);
    return depthFormat > 1;
}

void SetRenderTargetYFlip(RenderTexture* texture, bool flip)
{
    if (texture == nullptr || GetRenderTextureCapabilities().bottomUpTextures)
        return;
    // Taking the absolute value first makes repeated calls harmless: from -0.25, flipping gives
    // 0.25, and flipping again still gives 0.25.
    const float height = std::abs(texture->GetTexelSizeY());
    texture->SetTexelSize(texture->GetTexelSizeX(), flip ? height : -height);
}
