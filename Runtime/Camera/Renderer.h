#pragma once
// Renderer: the component base of everything that draws a game object. It owns what every
// drawable has in common (material slots, the static-batching sub-mesh table, lightmap
// index and tiling, shadow flags, light-probe and sorting settings, its bounds) and its
// membership in the renderer scene. A renderer that becomes eligible only joins the
// pending list; the list is worked off just before cameras cull. It leaves at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyBlock.h"

// The lightmap tiling and offset: UV scale (x, y) and offset (z, w).
struct LightmapTilingOffset
{
    float x = 1.0f;
    float y = 1.0f;
    float z = 0.0f;
    float w = 0.0f;

    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

class LODGroup;

// Bit of the game object's supported-message mask: a receiver for "OnWillRenderObject".
enum { kSupportsOnWillRenderObject = 1 << 4 };

class Renderer : public Component, public BaseRenderer
{
public:
    static constexpr int kClassId = 25;
    static const char* GetClassStringStatic() { return "Renderer"; }
    Renderer(int rendererType, MemoryLabel label, int mode);
    ~Renderer() override;
    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Material slots hold instance identifiers; 0 is an empty slot. SetMaterial and
    // GetMaterialID do not check the index: callers check it against the count.
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    void SetMaterialCount(int count);
    void SetMaterial(int index, int32_t materialID) { m_Materials[static_cast<size_t>(index)] = PPtr<Material>(materialID); }
    int32_t GetMaterialID(int index) const override { return m_Materials[static_cast<size_t>(index)].GetInstanceID(); }
    // This renderer's own copy of the slot's material (the default material for an empty
    // slot), made on first use and stored back in the slot, which is added when missing.
    // Null for a negative index or when no material can be made.
    Material* GetMaterialInstance(int index);

    int GetSubsetIndex(int index) const override;
    virtual void SetSubsetIndex(int index, uint32_t value);
    void ClearSubsetIndices();
    // A renderer drawn from a static batch has a sub-mesh table.
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }

    bool GetEnabled() const { return m_Enabled; }
    // Stores the flag and re-evaluates scene membership.
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    // Enabled, visible and on a game object active in the hierarchy.
    bool IsEligibleForScene();

    // Scene membership.
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    virtual void UpdateSceneRegistration();
    void UpdatePendingRegistration(bool active);
    bool IsPendingRegistration() const;
    static void ProcessPendingSceneRegistrations();
    static int GetPendingRegistrationCount();

    void MarkTransformDirty();
    void OnLayersChanged();
    int GetLayer() const override;
    Renderer* AsRendererComponent() override { return this; }
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    Transform* GetTransformForRendering();

    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // -1 for none (stored as 255); 0 to 255 are kept, anything else logs and stores none.
    int GetLightmapIndex() const override { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    void SetLightmapIndex(int index);
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    bool HasLightmapIndex() const { return m_LightmapIndex != 255; }

    const LightmapTilingOffset& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const LightmapTilingOffset& value) { m_LightmapTilingOffset = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool value) { m_UseLightProbes = value; }
    int32_t GetLightProbeAnchorID() const { return m_LightProbeAnchor.GetInstanceID(); }
    void SetLightProbeAnchorID(int32_t transformID) { m_LightProbeAnchor = PPtr<Transform>(transformID); }
    // The light-probe cell found last for this renderer, where the next search starts.
    int32_t GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    void SetLastLightProbeTetIndex(int32_t index) { m_LastLightProbeTetIndex = index; }
    // The transform a statically batched renderer draws with; stored as given, unchecked.
    void SetStaticBatchRootID(int32_t transformID) { m_StaticBatchRoot = PPtr<Transform>(transformID); }
    int32_t GetStaticBatchRootID() const { return m_StaticBatchRoot.GetInstanceID(); }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // The sorting layer's unique ID as stored in files; its value is the layer's position
    // relative to the default layer, as the tag manager lists them.
    uint32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(uint32_t id);
    // The layer's user ID, the one scripts see: 0 for the default layer and for a stored ID
    // that names no layer. Setting an unknown user ID selects the default layer.
    uint32_t GetSortingLayerUserID() const;
    void SetSortingLayerUserID(uint32_t userID);
    // The layer's name (empty outside the list); an empty or unknown name selects the default.
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    // The sorting key: the sorting-layer value in the low 16 bits, the order in the high 16.
    uint32_t GetSortingData() const { return m_SortingKey; }
    // Derives the layer value from the unique ID and rebuilds the key.
    void UpdateSortingKey();

    // The renderer's property block, created empty on first use. Whoever writes into it
    // recomputes the hash afterwards.
    PropertyBlock& GetCustomProperties();
    void ClearPropertyBlock();
    // MurmurHash2 of the block's value words; 0 without a block.
    void ComputeCustomPropertiesHash();

    // The local bounds, refreshed by UpdateLocalAABB when they were marked dirty.
    const AABB& GetLocalAABB();
    // Marks the bounds for refresh and queues the scene node (once) for the next culling.
    void SetBoundsDirty();

protected:
    // Mesh-holding subclasses fill the local bounds; this base leaves them as they are.
    virtual void UpdateLocalAABB() {}
    AABB& LocalAABB() { return m_LocalAABB; }

private:
    void UpdateSubsetTableToMaterialCount();
    void LeaveScene();
    void UnlinkPending();

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    Renderer* m_PendingPrevious = nullptr;
    Renderer* m_PendingNext = nullptr;
    LODGroup* m_LODGroup = nullptr;
    bool m_LocalAABBDirty = true;

    uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;
    int32_t m_LastLightProbeTetIndex = -1;
    LightmapTilingOffset m_LightmapTilingOffset;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_LightProbeAnchor;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
    uint32_t m_SortingKey = 0;
    AABB m_LocalAABB;
    std::unique_ptr<PropertyBlock> m_OwnedProperties;
};

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001 | 0x200000);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        UpdateSortingKey();
}

// Adds the class registration of Renderer (class ID 25, abstract).
void RegisterRendererClass();
