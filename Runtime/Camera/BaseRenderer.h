#pragma once
// What the render loops' batching needs of a renderer: its kind and how it draws one
// sub-mesh with a pass's channel bindings. The renderers of the mesh, sprite and particle
// modules derive from it.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/AABB.h"

struct ShaderChannelBindings;
struct PropertyBlock;

enum RendererType
{
    kRendererNone = 0,
    kRendererMesh = 1,
    kRendererSprite = 4,
    kRendererParticleSystem = 8,
};

// What culling copies of a renderer into each visible node.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale = 1.0f;
    int32_t transformType = 0;
};

class Renderer;

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType) : m_RendererType(rendererType) {}
    virtual ~BaseRenderer() = default;

    virtual void Render(int subsetIndex, const ShaderChannelBindings& bindings) = 0;
    // The particle system renderer's render mode (4 draws mesh particles); 0 for others.
    virtual int GetParticleRenderMode() const { return 0; }
    // Refreshes m_TransformInfo; renderers with fixed transform information keep it.
    virtual void UpdateTransformInfo() {}
    virtual void BecameVisible() { m_IsVisible = true; }
    virtual void BecameInvisible() { m_IsVisible = false; }
    virtual int GetLayer() const { return 0; }
    virtual float GetSortingDistanceBias() const { return 0.0f; }
    virtual int GetMaterialCount() const { return 0; }
    virtual int32_t GetMaterialID(int) const { return 0; }
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual uint16_t GetMeshSortID() const { return 0; }
    virtual int16_t GetDistanceSortingOrder() const { return 0; }
    // The sorting key (layer value low 16 bits, order high 16) of a renderer that is not a
    // Renderer component, such as a one-frame renderer; a Renderer answers its own.
    virtual uint32_t GetOwnSortingData() const { return 0; }
    // The lightmap the renderer draws with, -1 for none.
    virtual int GetLightmapIndex() const { return -1; }
    // The Renderer component this is, or null: what the culling loops ask per renderer,
    // answered without a cast through the type information.
    virtual Renderer* AsRendererComponent() { return nullptr; }
    const Renderer* AsRendererComponent() const { return const_cast<BaseRenderer*>(this)->AsRendererComponent(); }

    int GetRendererType() const { return m_RendererType; }
    // Between the became-visible and the became-invisible calls.
    bool IsVisibleInScene() const { return m_IsVisible; }

    // Brings the transform information up to date when either dirty flag is set.
    const TransformInfo& GetTransformInfo();
    void GetWorldAABB(AABB& out) { out = GetTransformInfo().worldAABB; }
    bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }

    // The renderer's own property values handed to the device with each of its draws; null
    // when it has none. Draws with different hashes never share a batch.
    const PropertyBlock* GetCustomPropertiesForDraw() const { return m_CustomProperties; }
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }

protected:
    int32_t m_RendererType;
    bool m_IsVisible = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    const PropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
};

// One draw waiting in a BatchRenderer.
struct BatchInstanceData
{
    Matrix4x4f xform;
    BaseRenderer* renderer;
    int32_t subsetIndex;
    uint32_t xformType;
};

// The draw-many routine of a renderer kind; the mesh, sprite and particle modules install
// theirs. Without one the entries are drawn one by one.
typedef void (*RenderMultipleFunction)(const BatchInstanceData* entries, size_t count,
                                       const ShaderChannelBindings& bindings);
void SetRenderMultipleFunction(int rendererType, RenderMultipleFunction function);
RenderMultipleFunction GetRenderMultipleFunction(int rendererType);

// Sets the device's world matrix and transform type for one object.
void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType);

// Hands the renderer's property block, when it has one, to the device for its next draw.
void SetupCustomProperties(const BaseRenderer& renderer);
