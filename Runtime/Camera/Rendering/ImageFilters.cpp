/*
 * Runs a camera's image filters, which each read one texture and write the next. Filters sit in
 * two lists, after-opaque and final, ordered by component position. Prepare borrows two targets
 * from the pool, DoRender runs the list of one stage, and its final stage gives both targets back.
 * Copies go through BlitMaterial, which binds a destination, sets the matrices and draws a quad.
 * The global g_Chain tells the binding and drawing functions which chain is running, so that they
 * can share its depth and keep to the camera's rectangle.
 */
#include "Runtime/Camera/Rendering/ImageFilters.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/Texture.h"

namespace ImageFiltersUnit
{
// The two flags are not reset, so Prepare logs each of its messages once and not on every call.
bool g_LoggedUnsupported = false;
bool g_LoggedNoPool = false;
int32_t g_BlitMaterial = 0;

// Describes the DoRender call in progress. The running flag is true only while a filter or the
// forced copy draws; GetRenderTextureSurfaces and BlitMaterial act differently only then.
struct ChainState
{
    bool running = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
ChainState g_Chain;

bool CanUseRenderTextures()
{
    // Targets take the size of the camera's rectangle, which need not be a power of two.
    return RenderTexture::IsEnabled() && GetRenderTextureCapabilities().nonPowerOfTwo != 0;
}

Material* GetBlitMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
        return nullptr;
    // The kept material follows the shader found: once the one it was made with is destroyed
    // (a reload, a new device) it would draw with the default shader instead.
    Material* material = g_BlitMaterial != 0 ? dynamic_cast<Material*>(PPtrResolve(g_BlitMaterial)) : nullptr;
    if (material != nullptr)
    {
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    g_BlitMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Inserts after the last filter whose component index is not higher, so filters run in component
// order and equal ones in the order added. With indices 1, 3, 5, a new 3 goes between 3 and 5, and
// a new 0 goes first.
void InsertOrdered(std::vector<ImageFilter>& list, const ImageFilter& filter)
{
    const int index = GetComponentIndexInGameObject(reinterpret_cast<Object*>(filter.object));
    auto position = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (GetComponentIndexInGameObject(reinterpret_cast<Object*>(it->object)) <= index)
            position = it + 1;
    list.insert(position, filter);
}
} // namespace ImageFiltersUnit

// Gives -1 for null, for an object that is no component and for a component without a resolved
// game object. Such filters sort to the front.
int GetComponentIndexInGameObject(Object* object)
{
    Component* component = dynamic_cast<Component*>(object);
    GameObject* gameObject = component != nullptr && component->GetGameObjectIfResolved() != nullptr
                                 ? component->GetGameObject()
                                 : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    ImageFiltersUnit::InsertOrdered(filter.afterOpaque ? m_AfterOpaque : m_Final, filter);
}

void ImageFilters::RemoveImageFilter(Behaviour* object, ImageFilter::Function function)
{
    // Object and function must both match, so other filters of the same behaviour stay. The stage
    // is not given, so both lists are searched.
    auto same = [&](const ImageFilter& f) { return f.object == object && f.function == function; };
    m_AfterOpaque.erase(std::remove_if(m_AfterOpaque.begin(), m_AfterOpaque.end(), same), m_AfterOpaque.end());
    m_Final.erase(std::remove_if(m_Final.begin(), m_Final.end(), same), m_Final.end());
}

void ImageFilters::SyncWithRegistry(Object* camera)
{
    // The lists are rebuilt from nothing: filters added earlier through AddImageFilter stay only
    // if the registry holds them too.
    m_AfterOpaque.clear();
    m_Final.clear();
    for (const ImageEffectEntry& entry : GetRenderObjectCallbacks().imageEffects)
    {
        if (entry.camera != camera || entry.behaviour == nullptr || !entry.behaviour->GetEnabled())
            continue;
        ImageFilter filter;
        filter.object = entry.behaviour;
        filter.function = entry.filter;
        filter.outputLDR = entry.transformsToLDR;
        filter.afterOpaque = entry.opaque;
        AddImageFilter(filter);
    }
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool force, bool direct) const
{
    // Has to mirror the choice of destination in DoRender. With both lists filled and neither
    // force nor direct set, the after-opaque result is in the second target; with direct alone
    // set, the first is returned.
    if (m_AfterOpaque.empty() || (m_Final.empty() && !force) || (direct && !force))
        return m_FirstTarget;
    return m_SecondTarget;
}

// Borrows a texture of the current camera's viewport size, which has to go back through Release.
// Null means no pool, no camera, an empty rectangle or a pool that gave nothing.
RenderTexture* ImageFilters::GetTemporaryTarget(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                                bool halfHeight)
{
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (pool == nullptr || camera == nullptr)
        return nullptr;
    const RectInt32 rect = RectfToRectInt(camera->GetScreenViewportRect());
    // Halving rounds down: 5 becomes 2, and 1 becomes 0, which the size test rejects.
    const int width = halfWidth ? rect.width / 2 : rect.width;
    const int height = halfHeight ? rect.height / 2 : rect.height;
    if (width <= 0 || height <= 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    RenderTexture* texture = pool->GetTempBuffer(width, height, depth ? kDepthFormat24 : kDepthFormatNone, format, 0,
                                                 linear && !hdr ? 2 : 1, antiAliasing);
    if (texture != nullptr)
        SetRenderTargetYFlip(texture, true);
    return texture;
}

void ImageFilters::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
        pool->ReleaseTempBuffer(texture);
}

void GetRenderTextureSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    // Null stands for the back buffer throughout these functions.
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return;
    }
    if (!texture->IsCreated())
        texture->Create();
    color = texture->GetColorSurfaceHandle();
    depth = texture->GetDepthSurfaceHandle();
    const ImageFiltersUnit::ChainState& chain = ImageFiltersUnit::g_Chain;
    RenderTexture* source = chain.source;
    // While a filter writes the chain's destination, that target borrows the depth of the chain's
    // source. Sizes must be equal, as colour and depth are bound together: a 1024x768 destination
    // with a 512x384 source keeps its own depth.
    if (chain.running && texture == chain.destination && source != nullptr && source != texture &&
        source->GetWidth() == texture->GetWidth() && source->GetHeight() == texture->GetHeight())
    {
        if (!source->IsCreated())
            source->Create();
        depth = source->GetDepthSurfaceHandle();
    }
}

void SetBlitRenderTarget(RenderTexture* texture, uint32_t flags)
{
    // A texture that cannot be made is no target: the back buffer stands in, as for binding.
    texture = RenderTexture::CreateIfNeeded(texture);
    RenderSurfaceHandle color, depth;
    GetRenderTextureSurfaces(texture, color, depth);
    RenderTexture* const textures[1] = {texture};
    RenderTexture::SetActiveBuffers(1, &color, depth, textures, 0, -1, flags);
    // Sets sRGB writing to suit the new target; DoRender switches it off again when its chain
    // ends.
    RenderTexture::ApplySRGBWrite(texture);
}

RenderTexture* ImageFilters::SwitchToLDRTarget(RenderTexture* texture, bool linear)
{
    if (texture == nullptr)
        return nullptr;
    // The new texture is taken while the old one is still held, so the pool cannot hand the same
    // one back.
    RenderTexture* fresh = GetTemporaryTarget(false, false, linear, 1, false, false);
    Release(texture);
    // If the old texture was one of the chain's two targets, the member has to follow, or the
    // final stage would release it a second time.
    if (m_FirstTarget == texture)
        m_FirstTarget = fresh;
    else if (m_SecondTarget == texture)
        m_SecondTarget = fresh;
    return fresh;
}

void ImageFilters::ReleaseTarget(RenderTexture*& texture)
{
    Release(texture);
    // The members are compared before the argument is cleared, since the pointer value is what
    // finds them.
    if (m_FirstTarget == texture)
        m_FirstTarget = nullptr;
    if (m_SecondTarget == texture)
        m_SecondTarget = nullptr;
    texture = nullptr;
}

void ImageFilters::Prepare(bool force, bool hdr, int antiAliasing)
{
    // Prepare has to come before DoRender, which returns at once while this flag is set.
    m_Skipped = false;
    if (!HasFilters() && !force)
        return;
    if (!ImageFiltersUnit::CanUseRenderTextures())
    {
        if (!ImageFiltersUnit::g_LoggedUnsupported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        ImageFiltersUnit::g_LoggedUnsupported = true;
        m_Skipped = true;
        return;
    }
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Of the two targets only this one is made with depth; a filter writing to the second can
    // borrow it through g_Chain.
    m_FirstTarget = GetTemporaryTarget(true, hdr, linear, antiAliasing, false, false);
    bool hdr2 = hdr;
    // One after-opaque filter with LDR output is enough to make the second target LDR, since that
    // target receives the stage's result: in HDR, flags of false and true give LDR.
    for (const ImageFilter& filter : m_AfterOpaque)
        hdr2 = hdr2 && !filter.outputLDR;
    m_SecondTarget = GetTemporaryTarget(false, hdr2, linear, antiAliasing, false, false);
    // A chain without its textures would write to the screen: it is skipped instead.
    if (m_FirstTarget == nullptr || m_SecondTarget == nullptr)
    {
        if (!ImageFiltersUnit::g_LoggedNoPool)
            ErrorString("Image filters skipped: no temporary render texture for the filter chain");
        ImageFiltersUnit::g_LoggedNoPool = true;
        // One of the two may have been made, so both are released; Release ignores null.
        Release(m_FirstTarget);
        Release(m_SecondTarget);
        m_FirstTarget = m_SecondTarget = nullptr;
        m_Skipped = true;
    }
}

// Runs one stage by swapping two textures: a filter reads current and writes spare, and what it
// read becomes the next spare. Three filters from S to D go S to T, T to S, S to D, so one extra
// texture is enough. Only the last filter writes the destination.
void ImageFilters::DoRender(RenderTexture* destination, bool force, bool afterOpaque, bool direct, bool hdr)
{
    if (m_Skipped || !ImageFiltersUnit::CanUseRenderTextures())
        return;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Stands as the result if nothing is drawn; a stage that writes replaces it with its
    // destination.
    m_LastDestination = RenderTexture::GetActive();
    RenderTexture* source = nullptr;
    if (afterOpaque)
    {
        source = m_FirstTarget;
        // The second target is used when a final stage is to read the result or force is set;
        // otherwise the caller's destination stays.
        if ((!m_Final.empty() && !direct) || force)
            destination = m_SecondTarget;
    }
    else
        source = GetTargetAfterOpaque(force, direct);

    // Kept so that a DoRender started from inside a filter leaves the outer chain's state as it
    // was.
    const ImageFiltersUnit::ChainState saved = ImageFiltersUnit::g_Chain;
    ImageFiltersUnit::g_Chain = {false, source, destination};
    // The loop works on a copy, so a filter that adds or removes filters while it runs does not
    // disturb it.
    std::vector<ImageFilter> list = afterOpaque ? m_AfterOpaque : m_Final;
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    // The spare texture the last filter leaves unused, and that filter's source.
    RenderTexture* leftSpare = nullptr;
    RenderTexture* lastSource = nullptr;
    bool chainHDR = hdr;
    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < list.size(); ++i)
    {
        RenderTexture* target = destination;
        if (i + 1 < list.size())
        {
            // From the first filter with LDR output on, new spares are LDR. The last filter is
            // left out, as it writes the given destination. A null spare passes through and is
            // made just below.
            if (list[i].outputLDR && chainHDR)
            {
                spare = SwitchToLDRTarget(spare, linear);
                chainHDR = false;
            }
            if (spare == nullptr)
                spare = GetTemporaryTarget(false, chainHDR, linear, 1, false, false);
            target = spare;
            if (target == nullptr)
            {
                ErrorString("Image filters skipped: no temporary render texture for the filter chain");
                lastSource = current;
                break;
            }
        }
        else
        {
            leftSpare = spare;
            lastSource = current;
        }
        // Must be set before the surfaces are looked up, because the depth returned depends on it.
        ImageFiltersUnit::g_Chain.running = true;
        // The filter writes its target whole: earlier contents need not be kept, except a
        // depth it shares with the chain source or the back buffer, which is only discarded.
        RenderSurfaceHandle color, depth;
        GetRenderTextureSurfaces(target, color, depth);
        if (color.IsValid() && color != device.GetBackBufferColorSurface())
            device.RefreshSurfaceFlags(color);
        if (depth.IsValid())
        {
            RenderSurfaceHandle sourceColor, sourceDepth;
            if (source != nullptr)
                GetRenderTextureSurfaces(source, sourceColor, sourceDepth);
            if ((source != nullptr && depth == sourceDepth) || depth == device.GetBackBufferDepthSurface())
                device.DiscardContents(depth);
            else
                device.RefreshSurfaceFlags(depth);
        }
        list[i].function(list[i].object, static_cast<Object*>(current), static_cast<Object*>(target));
        ImageFiltersUnit::g_Chain.running = false;
        RenderTexture* next = current;
        // In a chain that started in HDR, a borrowed texture read by an LDR filter may still be
        // HDR, so it goes back instead of serving as the next spare. The chain's own two targets
        // are kept.
        if (list[i].outputLDR && hdr && !chainHDR && current != m_FirstTarget && current != m_SecondTarget)
        {
            Release(current);
            next = nullptr;
            // It has been released already and must not go back again after the loop.
            if (lastSource == current)
                lastSource = nullptr;
        }
        spare = next;
        if (spare != nullptr)
            SetRenderTargetYFlip(spare, true);
        current = target;
    }
    bool wrote = !list.empty();
    // With no final filter, a forced chain still has to bring the picture to its destination, so
    // it is copied.
    if (list.empty() && !afterOpaque && force)
    {
        // Lands in the camera's own rectangle of the back buffer, as a chain's last filter does.
        ImageFiltersUnit::g_Chain.running = true;
        Blit(source, destination);
        ImageFiltersUnit::g_Chain.running = false;
        wrote = true;
    }
    if (wrote)
        m_LastDestination = destination;
    // Both the last filter's source and the spare it left go back: with an odd number of
    // filters they are different textures.
    auto returnToPool = [&](RenderTexture* texture) {
        // The two targets are held by members and the destination belongs to the caller; only
        // extra textures borrowed in the loop go back here.
        if (texture != nullptr && texture != m_FirstTarget && texture != m_SecondTarget && texture != destination)
            Release(texture);
    };
    // In the three-filter example, S is the last source and T the spare; with two filters it is
    // the other way round. T goes back in both cases.
    returnToPool(lastSource);
    if (leftSpare != lastSource)
        returnToPool(leftSpare);
    // The after-opaque stage keeps both targets, because the final stage still reads one of them.
    if (!afterOpaque)
    {
        // The second target returns to the pool now, so the member must not go on pointing to it.
        if (m_LastDestination == m_SecondTarget)
            m_LastDestination = nullptr;
        Release(m_FirstTarget);
        Release(m_SecondTarget);
        m_FirstTarget = m_SecondTarget = nullptr;
    }
    GetGfxDevice().SetSRGBWrite(false);
    ImageFiltersUnit::g_Chain = saved;
}

Material* ImageFilters::GetBlitMaterial()
{
    return ImageFiltersUnit::GetBlitMaterial();
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    Material* material = ImageFiltersUnit::GetBlitMaterial();
    if (material == nullptr)
        return;
    BlitMaterial(source, destination, material, -1, true);
}

// Expects the projection set by LoadFullScreenOrtho. With flip, bottom and top exchange their v:
// for sv = 1 the bottom edge gets 1 and the top 0.
void DrawFullScreenQuad(bool flip, float su, float sv)
{
    GfxDevice& device = GetGfxDevice();
    const float vb = flip ? sv : 0.0f;
    const float vt = flip ? 0.0f : sv;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, vb, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, vt, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(su, vt, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(su, vb, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

// The material must not be null. A null source leaves the material's texture as it is, and pass -1
// draws all passes.
void ImageFilters::BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass,
                                bool bindDestination)
{
    GfxDevice& device = GetGfxDevice();
    // Only a frame opened here is closed here; ending one that was already open would cut off the
    // caller's drawing.
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    BindBuiltinValuesForPasses();
    RenderTexture* active = RenderTexture::GetActive();
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    // Without bindDestination the quad goes to the target already bound, unless the active one is
    // multisampled: then the destination is bound anyway, with the flag that forces a resolve.
    if (multisampled || bindDestination)
    {
        SetBlitRenderTarget(destination, multisampled ? kFlagForceResolve : 0);
        // A camera's chain that ends on the back buffer writes its own rectangle, not the
        // whole window (a corner camera would otherwise cover the screen).
        if (destination == nullptr && ImageFiltersUnit::g_Chain.running)
        {
            const RectInt32 viewport = GetRenderManager().GetCurrentViewport();
            device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }
    float su = 1.0f, sv = 1.0f;
    bool flip = false;
    if (source != nullptr)
    {
        static FastPropertyName s_MainTex("_MainTex");
        // The source stays set in the material after the draw, so the next blit with that material
        // replaces it.
        if (material->HasProperty(s_MainTex.index))
            material->SetTexture(s_MainTex.index, source);
        flip = source->GetTexelSizeY() < 0.0f;
        // A lightmap kept in a padded device texture: the coordinates end where its image ends.
        if (source->GetLightmapFormat() == 6 && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            // An image 100 wide in a texture 128 wide gives su = 0.78125, which keeps the padding
            // out of the picture.
            su = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGLWidth());
            sv = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGLHeight());
        }
    }
    {
        // The matrices go back before the frame ends.
        GfxMatrixStateSaver saved(device);
        LoadFullScreenOrtho(device);
        const int count = material->GetPassCount();
        if (pass == -1)
        {
            // Each pass draws its own quad over the one before; a pass that cannot be set is left
            // out.
            for (int p = 0; p < count; ++p)
                if (material->SetPass(p) != nullptr)
                    DrawFullScreenQuad(flip, su, sv);
        }
        else if (pass >= 0 && pass < count)
        {
            if (material->SetPass(pass) != nullptr)
                DrawFullScreenQuad(flip, su, sv);
        }
        else
            ErrorString("Invalid pass number for Graphics.Blit");
    }
    if (began)
        device.EndFrame();
}
