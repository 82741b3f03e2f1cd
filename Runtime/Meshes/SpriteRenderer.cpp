/*
 * Registers the sprite renderer class, prepares each renderer's bounds, transform and texture
 * block, and draws sprites singly or in runs. Class initialisation installs RenderMultiple as the
 * draw function for runs, a callback that finds the default material once graphics are up, and the
 * animation binding; cleanup takes all three back. A sprite change, from SetSprite or from
 * loading, marks the bounds dirty and refills the property block, while the colour is read at draw
 * time. Both draw paths go through ResolveSpriteEntry, which brings the sprite's UVs up to date
 * before its geometry is read.
 */
#include "Runtime/Meshes/SpriteRenderer.h"

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/MaterialColor.h"
#include "Runtime/Textures/Objects/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

namespace SpriteRendererUnit
{
// Held as an instance ID instead of a pointer; written by FindDefaultSpriteMaterial and zeroed
// again at class cleanup.
int32_t g_DefaultSpriteMaterial = 0;
SpriteRendererAnimationBinding* g_SpriteBinding = nullptr;

// The name is built on the first call and kept for the life of the process, so later calls only
// return a reference.
const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

const FastPropertyName& MainTexTexelSizeName()
{
    static const FastPropertyName name("_MainTex_TexelSize");
    return name;
}

// The base class record has to exist before the derived one names it as its parent, so Renderer is
// registered first if nobody has done so yet.
void RegisterSpriteRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(SpriteRenderer::kClassId, Renderer::kClassId, SpriteRenderer::GetClassStringStatic(),
                  sizeof(SpriteRenderer), &ProduceObjectOf<SpriteRenderer>, false);
}

void InitializeSpriteRendererClass()
{
    // Both calls are made for their side effect: the property names are created here and not in
    // the middle of the first property block update.
    MainTexName();
    MainTexTexelSizeName();
    SetRenderMultipleFunction(kRendererSprite, &SpriteRenderer::RenderMultiple);
    GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks].Register(&FindDefaultSpriteMaterial);
    // The null check keeps a repeated initialisation from leaking the first binding or registering
    // a second one.
    if (g_SpriteBinding == nullptr)
    {
        g_SpriteBinding = new SpriteRendererAnimationBinding();
        AnimationBindingRegistry::Get().Register(SpriteRenderer::kClassId, kBindSpriteRendererSprite, g_SpriteBinding);
    }
}

// Undoes the initialisation. The binding is unregistered before it is deleted, so the registry is
// not left holding a freed pointer, and the global is nulled so that a later initialisation
// creates a new one.
void CleanupSpriteRendererClass()
{
    SetRenderMultipleFunction(kRendererSprite, nullptr);
    GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks].Unregister(&FindDefaultSpriteMaterial);
    g_DefaultSpriteMaterial = 0;
    if (g_SpriteBinding != nullptr)
    {
        AnimationBindingRegistry::Get().Unregister(kBindSpriteRendererSprite, g_SpriteBinding);
        delete g_SpriteBinding;
        g_SpriteBinding = nullptr;
    }
}

// What one entry of a run draws: its renderer, the sprite and its geometry counts.
struct SpriteRunEntry
{
    // Stays null when the entry's renderer is of another class; it can be set even though
    // ResolveSpriteEntry returned false for want of a sprite.
    SpriteRenderer* renderer = nullptr;
    // Borrowed from the sprite, so it must not be kept beyond the draw that resolved it.
    const SpriteRenderData* data = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// False when the entry draws nothing; a sprite whose indices reach past its vertices counts
// as one without geometry.
bool ResolveSpriteEntry(const BatchInstanceData& entry, SpriteRunEntry& out)
{
    // Clears whatever an earlier entry left in the output, so both counts are zero on each path
    // that returns before they are filled in.
    out = SpriteRunEntry();
    out.renderer = dynamic_cast<SpriteRenderer*>(entry.renderer);
    Sprite* sprite = out.renderer != nullptr ? out.renderer->GetSprite() : nullptr;
    if (sprite == nullptr)
        return false;
    SpriteRenderData& data = sprite->GetRenderData();
    // UVs a texture re-upload flagged would stay stale until the sprite is loaded again: they
    // are recomputed here, after the queued draws that still read them.
    if (data.uvsDirty)
        sprite->WaitOnRenderThreadUse();
    data.UpdateUVs();
    out.data = &data;
    // A sprite without usable geometry still resolves, with both counts at zero. Callers therefore
    // have to test indexCount as well as the return value.
    if (!sprite->HasValidMesh() || data.indices.size() * sizeof(uint16_t) < 2)
        return true;
    out.vertexCount = static_cast<uint32_t>(data.vertices.size());
    out.indexCount = static_cast<uint32_t>(data.indices.size());
    return true;
}

// Draws entries that share one set of custom properties, taken from the first entry. The totals
// must cover the geometry of each entry that is appended, because the dynamic batch is opened with
// these sizes before any vertices are written.
void DrawSpriteBatch(const BatchInstanceData* entries, size_t count, uint32_t vertexTotal, uint32_t indexTotal,
                     const ShaderChannelBindings& bindings)
{
    if (count == 0 || indexTotal == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SetupCustomProperties(*entries[0].renderer);
    const uint32_t channels = Sprite::GetRenderChannels(bindings.sourceMap);
    // The fence number is fetched before the batch and stamped on each sprite drawn; the matching
    // fence is inserted after the batch ends. That ties a sprite to the draws still using its
    // data, which ResolveSpriteEntry waits for before it recomputes dirty UVs.
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginDynamicBatching(bindings, channels, vertexTotal, indexTotal, kPrimitiveTriangles);
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRunEntry run;
        // RenderMultiple leaves entries without a sprite or without geometry inside the range it
        // passes, so they are filtered out again here.
        if (!ResolveSpriteEntry(entries[i], run) || run.indexCount == 0)
            continue;
        run.renderer->GetSprite()->SetRenderFence(fence);
        device.DynamicBatchVertices(entries[i].xform, run.data->vertices.data(), run.vertexCount,
                                    run.data->indices.data(), run.indexCount, run.renderer->GetPackedTint());
    }
    device.SetInverseScaleFactor(1.0f);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
} // namespace SpriteRendererUnit

// Both properties are written in either case, so a block that is reused for a sprite without a
// texture does not keep the previous texture or its size.
void SetSpriteTextureProperties(PropertyBlock& block, Texture2D* texture)
{
    using namespace SpriteRendererUnit;
    if (texture != nullptr)
    {
        block.SetTexture(static_cast<int>(MainTexName().index), kTexDim2D, static_cast<uint32_t>(texture->GetTextureID()));
        const float texel[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
        block.SetVector(static_cast<int>(MainTexTexelSizeName().index), texel);
    }
    else
    {
        block.SetTexture(static_cast<int>(MainTexName().index), kTexDim2D, 0);
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        block.SetVector(static_cast<int>(MainTexTexelSizeName().index), zero);
    }
}

int32_t GetDefaultSpriteMaterialID()
{
    return SpriteRendererUnit::g_DefaultSpriteMaterial;
}

// Stores 0 when the resource is missing, so a failed lookup also clears an ID found earlier.
void FindDefaultSpriteMaterial()
{
    Object* material = GetBuiltinResourceTable().GetResource(Material::kClassId, "Sprites-Default.mat");
    SpriteRendererUnit::g_DefaultSpriteMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, int mode) : Renderer(kRendererSprite, label, mode)
{
    SetCastShadows(false);
    SetReceiveShadows(false);
}

void SpriteRenderer::Reset()
{
    Renderer::Reset();
    SetMaterialCount(1);
    SetMaterial(0, GetDefaultSpriteMaterialID());
}

// Loading fills in the sprite reference without going through SetSprite, so the two follow-up
// steps of that method are repeated here.
void SpriteRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    SetBoundsDirty();
    UpdatePropertyBlock();
}

// Setting the sprite already in place costs only the ID comparison, which matters when an
// animation curve writes the same value repeatedly.
void SpriteRenderer::SetSprite(int32_t spriteID)
{
    if (m_Sprite.GetInstanceID() == spriteID)
        return;
    m_Sprite = PPtr<Sprite>(spriteID);
    SetBoundsDirty();
    UpdatePropertyBlock();
}

void SpriteRenderer::UpdatePropertyBlock()
{
    Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    SetSpriteTextureProperties(GetCustomProperties(), sprite->GetRenderData().texture.Get());
    // The hash is derived from the block's contents, so it has to be recomputed after they have
    // been written.
    ComputeCustomPropertiesHash();
}

// Alpha is left unconverted because it is coverage, not a colour intensity. In linear space a
// green of 0.5 becomes roughly 0.21 before packing, while an alpha of 0.5 stays 0.5.
uint32_t SpriteRenderer::GetPackedTint() const
{
    ColorRGBAf tint = m_Color;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        tint.r = GammaToLinearSpace(tint.r);
        tint.g = GammaToLinearSpace(tint.g);
        tint.b = GammaToLinearSpace(tint.b);
    }
    return ToColorRGBA32(tint).GetUInt32();
}

// Without a sprite the box collapses to a point at the local origin.
void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_Sprite.Get();
    LocalAABB() = sprite != nullptr ? sprite->CalculateBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Recomputes the matrix and the local box only while their dirty flags are set, but derives the
// world box on each call, since a change to either input moves it.
void SpriteRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        Transform* transform = GetTransformForRendering();
        info.invScale = 1.0f;
        int kind = 0;
        if (transform != nullptr)
            kind = transform->CalculateLocalToWorldMatrix(info.worldMatrix);
        else
            info.worldMatrix.SetIdentity();
        // Sprites are flat: whatever the scale, the device treats it as non-uniform.
        info.transformType = (kind & ~3) | kNonUniformScaleTransform;
    }
    if (m_BoundsDirty)
        info.localAABB = GetLocalAABB();
    info.worldAABB = TransformAABB(info.localAABB, info.worldMatrix);
}

void SpriteRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    // Wraps this renderer as a batch entry only to share the resolve step; the entry's matrix is
    // never read.
    const BatchInstanceData self{Matrix4x4f(), this, 0, 0};
    SpriteRendererUnit::SpriteRunEntry run;
    if (!SpriteRendererUnit::ResolveSpriteEntry(self, run) || run.indexCount == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t channels = Sprite::GetRenderChannels(bindings.sourceMap);
    void* vertices = nullptr;
    void* indices = nullptr;
    // A refused chunk skips the draw, before any property or device state has been touched.
    if (!vbo.GetChunk(channels, run.vertexCount, run.indexCount, kDrawIndexedTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    // The identity matrix keeps the vertices in local space, unlike the batched path, which passes
    // each entry's own transform.
    Matrix4x4f identity;
    identity.SetIdentity();
    TransformAndAppendBatchVertices(static_cast<uint8_t*>(vertices), static_cast<uint16_t*>(indices), channels, identity,
                                    run.data->vertices.data(), run.vertexCount, run.data->indices.data(),
                                    run.indexCount, GetPackedTint(), 0);
    vbo.ReleaseChunk(run.vertexCount, run.indexCount);
    SetupCustomProperties(*this);
    vbo.DrawChunk(bindings);
}

// Walks the run once, extending the range from start to i until the next sprite would pass the
// index limit. With 1200, 800 and 100 indices, the first two add up to 2000 and stay together; the
// third would make 2100, so the first two are drawn and a new batch opens at the third with a
// total of 100.
void SpriteRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& bindings)
{
    using namespace SpriteRendererUnit;
    if (entries == nullptr || count == 0 || !IsGfxDeviceCreated())
        return;
    size_t start = 0;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRunEntry run;
        if (!ResolveSpriteEntry(entries[i], run))
            continue;
        if (indexTotal + run.indexCount <= kSpriteBatchMaxIndices)
        {
            indexTotal += run.indexCount;
            vertexTotal += run.vertexCount;
            continue;
        }
        if (indexTotal == 0)
        {
            // Too large for any batch: drawn alone, and the next entry starts afresh.
            DrawSpriteBatch(entries + start, i - start + 1, run.vertexCount, run.indexCount, bindings);
            // Entries from start up to this one had no indices, so drawing the whole range still
            // draws just this sprite.
            start = i + 1;
            continue;
        }
        DrawSpriteBatch(entries + start, i - start, vertexTotal, indexTotal, bindings);
        // The entry that did not fit was not part of the draw above; it opens the next range and
        // its counts seed the totals. If it exceeds the limit by itself, the next resolved entry
        // forces it out alone.
        start = i;
        indexTotal = run.indexCount;
        vertexTotal = run.vertexCount;
    }
    // The last range has no following entry to trigger its draw. A zero total means that nothing
    // drawable is pending.
    if (indexTotal != 0)
        DrawSpriteBatch(entries + start, count - start, vertexTotal, indexTotal, bindings);
}

// The curve value is a sprite's instance ID; a target of another class is ignored.
void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int value) const
{
    if (SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(bound.targetObject))
        renderer->SetSprite(value);
}

int SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const SpriteRenderer* renderer = dynamic_cast<const SpriteRenderer*>(bound.targetObject);
    return renderer != nullptr ? renderer->GetSpriteID() : 0;
}

bool SpriteRendererAnimationBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                                    GenericBinding& binding) const
{
    if (!pptrCurve || attribute != "m_Sprite")
        return false;
    // The binding drives a single property, so the attribute number carries no further choice.
    binding.attribute = 0;
    return true;
}

int SpriteRendererAnimationBinding::ResolveTarget(Object& target, const GenericBinding&, BoundCurve&) const
{
    // A target that is no sprite renderer is refused: binding it would report as bound a curve
    // that can never swap a sprite.
    return dynamic_cast<SpriteRenderer*>(&target) != nullptr ? Sprite::kClassId : kBindNoValue;
}

// The renderer bindings' shared path conversions: neither direction names anything.
std::string SpriteRendererAnimationBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return std::string();
}

std::string SpriteRendererAnimationBinding::CurveAttributeToSerializedPath(const BoundCurve&) const
{
    return std::string();
}

SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return SpriteRendererUnit::g_SpriteBinding;
}

void RegisterSpriteRendererClass()
{
    AddClassRegistration(SpriteRenderer::kClassId, &SpriteRendererUnit::RegisterSpriteRendererRecord,
                         &SpriteRendererUnit::InitializeSpriteRendererClass, nullptr,
                         &SpriteRendererUnit::CleanupSpriteRendererClass);
}
