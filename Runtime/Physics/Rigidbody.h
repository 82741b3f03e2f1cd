#pragma once
// Rigidbody: the component that makes its game object a simulated body. It owns one dynamic
// actor of the physics kit; every collider of its subtree (down to the next body) puts its
// shape on that actor. The actor lives in the main scene while the game object is active and
// in the holding scene otherwise; the body pushes its serialised fields into it.
#include <cstdint>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"

namespace physicskit
{
class PhysicsKitScene;
}

class Rigidbody;
class Transform;
using Movra::GameObject;

// Pose before the last fixed step, for interpolating between steps.
struct RigidbodyInterpolation
{
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Rigidbody* body = nullptr;
    int teleported = 1;
};

class Rigidbody : public Component
{
public:
    static constexpr int kClassId = 54;
    static const char* GetClassStringStatic() { return "Rigidbody"; }
    static constexpr float kWakeUpCounter = 0.39999998f;

    Rigidbody(MemoryLabel label, int mode) : Component(label, mode) {}
    ~Rigidbody() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void SetDefaultValues() override;
    void CheckConsistency() override;
    void SupportedMessagesDidChange(uint32_t mask) override { SetMessageInterestMask(mask); }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Mass, "m_Mass", 0x800);
        transfer.Transfer(m_Drag, "m_Drag", 0x800);
        transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
        transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Align();
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }

    // Makes sure the actor exists in the main scene (true) or the holding scene (false).
    void CreateActor(bool activeScene);
    void ReleaseActor(bool recreateColliders);
    bool HasActor() const { return m_Actor >= 0 && m_Scene != nullptr; }
    int32_t GetActor() const { return m_Actor; }
    physicskit::PhysicsKitScene* GetScene() const { return m_Scene; }
    bool IsInMainScene() const { return m_InMainScene; }

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }

    void UpdateMassDistribution();
    void UpdateInterpolationRecord();
    RigidbodyInterpolation* GetInterpolationRecord() const { return m_Interpolation; }
    void SetMessageInterestMask(uint32_t mask);
    void OnTransformChanged(int flags);
    // The animator's root-motion record: delta position, target rotation, gravity weight.
    void ApplyBuiltinRootMotion(const Vector3f& deltaPosition, const Quaternionf& targetRotation,
                                float gravityWeight, bool& applied);

    void SetPoseFromTransform();
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void MovePosition(const Vector3f& p);
    void MoveRotation(const Quaternionf& q);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& v);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& v);
    void AddForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    // The same in the body's own axes (its actor's rotation).
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    bool IsTransformDriven() const { return m_TransformDriven != 0; }
    Transform* GetTransformComponent();
    // Hierarchy depth list (0..63) the body is filed in, -1 when in none.
    int GetDepthBucket() const { return m_DepthBucket; }
    void SetDepthBucket(int bucket) { m_DepthBucket = bucket; }
    void UpdateDepthListEntry();

private:
    void PushFields();

    int32_t m_Actor = -1;
    physicskit::PhysicsKitScene* m_Scene = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InMainScene = false;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    uint8_t m_Interpolate = 0;
    int32_t m_TransformDriven = 0;
    int m_DepthBucket = -1;
    RigidbodyInterpolation* m_Interpolation = nullptr;
};

// The body whose actor carries the shapes of the game object: its own or the nearest
// ancestor's; ignore is passed over (a body going away).
Rigidbody* FindOwningRigidbody(GameObject* gameObject, const Rigidbody* ignore = nullptr);
// The body that owns a kit actor of the main scene, or null.
Rigidbody* RigidbodyOfActor(physicskit::PhysicsKitScene* scene, int32_t actor);

void RegisterRigidbodyMessageHandlers();
