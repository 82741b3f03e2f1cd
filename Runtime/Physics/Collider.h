#pragma once
// Collider: the component base of every 3D collider. It owns one shape in the physics
// kit's main scene, on the actor of the nearest rigid body up its hierarchy or on a static
// actor of its own, and keeps the shape's trigger flags, material, layer group and pose in
// step with the component as it is enabled, activated, moved, scaled or changed.
// Subclasses describe the shape.
#include <cstdint>
#include <memory>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"

namespace physicskit
{
class PhysicsKitScene;
struct KitShapeDesc;
struct KitCCDSkeleton;
class KitMesh;
} // namespace physicskit

// A reference to a physic material.
struct PhysicMaterialRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

class PhysicMaterial;
class Rigidbody;

// A world box as centre and extents.
struct ColliderBounds
{
    Vector3f center;
    Vector3f extents;
};

class Collider : public Component
{
public:
    static constexpr int kClassId = 56;
    static const char* GetClassStringStatic() { return "Collider"; }
    // Flag a collider adds to transform changes when one of its own parameters changed.
    static constexpr int kColliderParameterChanged = static_cast<int>(0x80000000u);

    Collider(MemoryLabel label, int mode) : Component(label, mode) {}
    ~Collider() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material", 2048);
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 2048);
        transfer.Transfer(m_Enabled, "m_Enabled", 257);
        transfer.Align();
    }

    // Wheel and terrain colliders answer false.
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetEnabled(bool enabled);
    virtual void SetIsTrigger(bool trigger);
    // World bounds of the shape; without a shape, the position with zero extents.
    virtual ColliderBounds GetBounds();
    // The texture coordinate of a world point of the surface, for colliders whose surface maps
    // onto its texture by position alone; false for the others.
    virtual bool TexCoordAtPoint(const Vector3f& /*point*/, Vector2f& /*uv*/) { return false; }
    // Re-creates the shape from the component's state.
    virtual void Create();
    // The same for the owning body's collision-detection change: nothing but the shape's
    // flags differ, so a mesh collider keeps its cooked mesh.
    // Only a collider that has a shape builds it again.
    virtual void Recreate()
    {
        if (HasShape())
            Create();
    }
    // The same, passing over a body that is going away.
    void CreateIgnoring(const Rigidbody* ignore);
    // The body whose actor carries the shape, or null for a static shape.
    Rigidbody* GetAttachedRigidbody() const;
    // Handles a transform change (Transform change flags, plus kColliderParameterChanged).
    virtual void TransformChanged(int flags);

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Stored even where materials are not supported; that case logs an error.
    void SetMaterial(int32_t materialID);
    int32_t GetMaterialReference() const { return m_Material.instanceID; }
    PhysicMaterial* GetMaterial() const;
    // The kit index of the material, 0 (the default) when there is none.
    int GetMaterialIndex() const;

    // When there is no shape, the game object is active and the collider enabled: Create.
    void EnsureShape();
    virtual void DestroyShape();
    bool HasShape() const { return m_Shape >= 0 && m_Scene != nullptr; }
    int32_t GetShapeHandle() const { return HasShape() ? m_Shape : -1; }
    // The layer changed: the shape follows it into its group.
    void LayersChanged();
    // A static shape's actor group follows the game object's message interest (stay: 2,
    // enter or exit: 1, else 0); a body's shapes report with the body's group.
    void SupportedMessagesDidChange(uint32_t mask) override;
    void SetMessageInterestMask(uint32_t mask);
    // The shape's trigger and ray-cast flags from the component and the manager's setting.
    void UpdateShapeFlags();
    // A small closed mesh inside the shape, in the shape's own frame, its sizes times the
    // factor, for continuous collision; null for kinds without one.
    virtual std::shared_ptr<const physicskit::KitCCDSkeleton> CreateCCDSkeleton(float /*factor*/) { return nullptr; }
    // A shape on a continuous body gets a new skeleton for its new sizes.
    void UpdateCCDSkeleton();
    // The factor skeletons are asked with.
    static constexpr float kCCDSkeletonFactor = 0.5f;

protected:
    // The subclass's shape in world sizes and its world pose; false when it has none.
    virtual bool DescribeShape(physicskit::KitShapeDesc& /*desc*/, Vector3f& /*position*/, Quaternionf& /*rotation*/)
    {
        return false;
    }
    // The kit refused the described shape (the error is logged already).
    virtual void ShapeCreationFailed() {}
    bool IsActiveAndEnabled();
    // Builds the shape from DescribeShape; logs why when it cannot.
    void CreateShape();
    // Moves the static shape to the transform, or resizes it too.
    void UpdateStaticShape(bool geometry);
    physicskit::PhysicsKitScene* LiveScene() const;
    // For colliders whose stream holds the enabled flag without the material and trigger.
    template <class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled", 257);
    }
    // The body a re-creation passes over, while it runs.
    const Rigidbody* GetIgnoredBody() const { return m_IgnoreBody; }
    void ClearIsTrigger() { m_IsTrigger = false; }

private:
    PhysicMaterialRef m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    // Places the body-attached shape relative to its body.
    void UpdateAttachedShape(bool geometry);

    int32_t m_Shape = -1;
    physicskit::PhysicsKitScene* m_Scene = nullptr;
    int32_t m_BodyID = 0;
    const Rigidbody* m_IgnoreBody = nullptr;
};

// Collider message handlers and class set-up of the module.
void RegisterColliderMessageHandlers();
