#pragma once
// TerrainCollider: the collider of a terrain, one static height-field shape built from the
// heightmap of its TerrainData, placed at the terrain's position without rotation or scale,
// and, while the world plays, one static capsule for every tree whose prefab has a capsule
// collider. It takes no material and releases its shapes when the data is destroyed.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialize/SerializeTraits.h"

class TerrainData;

// A TerrainData reference whose two fields carry meta flag 1.
struct TerrainDataRef
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<TerrainData>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

class TerrainCollider : public Collider
{
public:
    static constexpr int kClassId = 154;
    static const char* GetClassStringStatic() { return "TerrainCollider"; }
    TerrainCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
    ~TerrainCollider() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    bool SupportsMaterial() const override { return false; }
    void Create() override;
    void DestroyShape() override;
    void Deactivate(int operation) override;
    void SetEnabled(bool enabled) override;
    void TransformChanged(int flags) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_TerrainData, "m_TerrainData", 1);
        transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
    }

    // Rebuilds the shape over the heightmap (after a load or a change of data).
    void Create(const void* ignoredBody);
    void SetTerrainData(int32_t instanceID);
    int32_t GetTerrainDataID() const { return m_TerrainData.instanceID; }
    TerrainData* GetTerrainData() const;
    void OnTerrainChanged(int flags);
    // The heightmap is going away: this collider is no longer in its list.
    void ForgetHeightmapLink() { m_LinkedTerrainData = 0; }
    const Vector3f& GetInverseTerrainSize() const { return m_InverseTerrainSize; }
    // The point's place over the terrain: its x and z from the terrain's corner over its size.
    bool TexCoordAtPoint(const Vector3f& point, Vector2f& uv) override;
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    // One capsule per tree whose prototype's prefab has a capsule collider, each on a static
    // actor of its own; all of them are released again when one cannot be made.
    void CreateTreeColliders();
    // The kit shapes of the trees' capsules, in tree order.
    const std::vector<int32_t>& GetTreeShapes() const { return m_TreeShapes; }

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;

private:
    void ReleaseEverything();
    void ReleaseTreeShapes();
    void Unlink();

    TerrainDataRef m_TerrainData;
    bool m_CreateTreeColliders = true;
    // The TerrainData whose heightmap lists this collider, 0 when not linked.
    int32_t m_LinkedTerrainData = 0;
    Vector3f m_InverseTerrainSize{1.0f, 1.0f, 1.0f};
    std::vector<int32_t> m_TreeShapes;
    // The scene the tree shapes were made in.
    physicskit::PhysicsKitScene* m_TreeScene = nullptr;
};

// The handler of "OnTerrainChanged" for terrain colliders.
void RegisterTerrainColliderMessages();
