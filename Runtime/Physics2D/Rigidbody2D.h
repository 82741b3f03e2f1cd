#pragma once
// Rigidbody2D: a game object's moving body in the 2D world (dynamic, or kinematic), placed at
// its transform's world X and Y and rotation about Z. The manager steps it and writes its pose
// back; it follows transform changes made from outside physics, turns root motion into
// velocities, and keeps its own mass whatever the size of its colliders.
#include <cstdint>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics2D/Physics2DManager.h"

class b2Body;
namespace Movra
{
class GameObject;
}

struct Pose2D
{
    Vector3f position;
    Quaternionf rotation;
};

// What the animator's root motion hands a body.
struct RootMotion2D
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 0.0f;
    uint8_t handled = 0;
};

class Rigidbody2D : public Component
{
public:
    static constexpr int kClassId = 50;
    static const char* GetClassStringStatic() { return "Rigidbody2D"; }
    Rigidbody2D(MemoryLabel label, int mode);
    ~Rigidbody2D() override;
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Deactivate(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_FixedAngle, "m_FixedAngle");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Align();
    }

    // The Box2D body, null before it is made (or after its world went).
    b2Body* GetBody() const;
    void CreateBody();
    // The active rigid body on the game object when not the ignored one, else the nearest such
    // above it, else null.
    static Rigidbody2D* FindForCollider(Movra::GameObject& gameObject, Rigidbody2D* ignored);
    void RecreateColliders();
    // Sets the body's mass data from m_Mass: triggers ignored, inertia scaled to the mass.
    void ApplyMassData();

    void EndAngularOverride();
    void ResetInvalidBody();
    // Turns the body to the angle (radians) the short way within one fixed step.
    void MoveRotation(float angle);
    void OnTransformChanged(int flags);
    void OnAnimatorMove(RootMotion2D& motion);

    void SetMass(float mass);
    void SetLinearDrag(float drag);
    void SetAngularDrag(float drag);
    void SetGravityScale(float scale);
    void SetIsKinematic(bool kinematic);
    void SetFixedAngle(bool fixed);
    void SetInterpolation(int mode);
    void SetSleepingMode(int mode);
    void SetCollisionDetection(int mode);

    float GetMass() const { return m_Mass; }
    float GetGravityScale() const { return m_GravityScale; }
    bool GetIsKinematic() const { return m_IsKinematic; }
    int GetInterpolation() const { return m_Interpolate; }
    int GetSleepingMode() const { return m_SleepingMode; }
    int GetCollisionDetection() const { return m_CollisionDetection; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    bool GetFixedAngle() const { return m_FixedAngle; }

    // Box2D's active flag on an existing body.
    bool IsBodyActive() const;
    // An existing body with Box2D's awake flag clear.
    bool IsSleeping() const;

    Rigidbody2DLink m_DepthLink;
    Rigidbody2DLink m_InterpolationLink;
    Pose2D m_PreviousPose;
    Pose2D m_CurrentPose;
    Pose2D m_WrittenPose;
    float m_SavedAngularVelocity = 0.0f;
    bool m_AngularOverridePending = false;
    bool m_WritingTransform = false;
    bool m_HasPreviousPose = false;

private:
    void WakeBody();
    void RecreateJoints(bool forgetState);

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_FixedAngle = false;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    uint8_t m_SleepingMode = 1;
    uint8_t m_CollisionDetection = 0;
    b2Body* m_Body = nullptr;
    uint32_t m_BodyWorld = 0;
};

void RegisterRigidbody2DMessageHandlers();
