#pragma once
// Image filters and blits: the per-camera chain of functions that receive the camera's image
// as a source render texture and write a destination (after the opaque geometry, and at the
// end of the camera), with intermediate textures from the temporary pool; and the blit, a
// full-screen quad from a source texture into a destination with a material.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Behaviour;
class Material;
class Object;
class RenderTexture;
class Texture;

struct ImageFilter
{
    // Source and destination are render textures; null stands for the back buffer.
    typedef void (*Function)(Behaviour* object, void* source, void* destination);
    Behaviour* object = nullptr;
    Function function = nullptr;
    bool outputLDR = false;
    bool afterOpaque = false;
};

class ImageFilters
{
public:
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Behaviour* object, ImageFilter::Function function);
    // Takes the filters that behaviours registered for this camera, in component order.
    void SyncWithRegistry(Object* camera);
    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_Final; }
    bool HasFilters() const { return !m_AfterOpaque.empty() || !m_Final.empty(); }

    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetLastTarget() const { return m_LastDestination; }
    RenderTexture* GetTargetAfterOpaque(bool force, bool direct) const;
    void Prepare(bool force, bool hdr, int antiAliasing);
    void DoRender(RenderTexture* destination, bool force, bool afterOpaque, bool direct, bool hdr);
    // True when Prepare could not take its targets: the chain is skipped this render.
    bool IsSkipped() const { return m_Skipped; }

    static RenderTexture* GetTemporaryTarget(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                             bool halfHeight);
    RenderTexture* SwitchToLDRTarget(RenderTexture* texture, bool linear);
    void ReleaseTarget(RenderTexture*& texture);

    // The material of plain copies ("Hidden/BlitCopy"), made on first use; null while the
    // shader is missing.
    static Material* GetBlitMaterial();
    // Draws source into destination (null: the back buffer) with "Hidden/BlitCopy".
    static void Blit(Texture* source, RenderTexture* destination);
    // Pass -1 draws every pass of the material.
    static void BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass,
                             bool bindDestination);

private:
    void Release(RenderTexture* texture);

    std::vector<ImageFilter> m_AfterOpaque;
    std::vector<ImageFilter> m_Final;
    RenderTexture* m_FirstTarget = nullptr;
    RenderTexture* m_SecondTarget = nullptr;
    RenderTexture* m_LastDestination = nullptr;
    bool m_Skipped = false;
};

// The colour and depth surfaces of a render texture (made first when it has none), or the back
// buffer's for null. While a filter runs, the chain destination of the chain source's size
// answers the source's depth surface, so the filters' output keeps the scene's depth.
void GetRenderTextureSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);
// Binds the texture (null: the back buffer) as the single target, with the depth surface
// GetRenderTextureSurfaces answers, and applies its sRGB write mode.
void SetBlitRenderTarget(RenderTexture* texture, uint32_t flags);

// The component index of the object in its game object (-1 without one), which orders filters.
int GetComponentIndexInGameObject(Object* object);
void DrawFullScreenQuad(bool flip, float uScale, float vScale);
