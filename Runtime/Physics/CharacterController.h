#pragma once
// CharacterController: a collider that moves a capsule through the scene by sweeping it,
// sliding along obstacles, climbing steps up to its step offset and refusing slopes steeper
// than its limit (the kit's capsule controller). Its shape is a static capsule standing for
// it in the scene; each move reports every shape touched as "OnControllerColliderHit",
// writes the result back to the transform and keeps the collision flags and velocity.
// Root motion arrives through "OnAnimatorMoveBuiltin", which adds gravity and moves.
#include <cstdint>
#include <memory>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Physics/Collider.h"

namespace physicskit
{
class KitCapsuleController;
}

class CharacterController;

// One shape a move touched.
struct ControllerHit
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// What the animator hands the controller with "OnAnimatorMoveBuiltin".
struct AnimatorMoveArgs
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    bool applied = false;
};

// Makes the scripts' hit object for a message (0 without scripting); set by the bindings.
using ScriptControllerHitMaker = intptr_t (*)(CharacterController& controller, const ControllerHit& hit);
void SetScriptControllerHitMaker(ScriptControllerHitMaker maker);

class CharacterController : public Collider
{
public:
    static constexpr int kClassId = 143;
    static const char* GetClassStringStatic() { return "CharacterController"; }

    CharacterController(MemoryLabel label, int mode);
    ~CharacterController() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Reset() override;
    void Deactivate(int operation) override;
    bool SupportsMaterial() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    ColliderBounds GetBounds() override;
    void Create() override;
    void TransformChanged(int flags) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
        transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
        transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
        transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    // Moves by a world displacement; the collision flags (1 sides, 2 above, 4 below).
    uint32_t Move(const Vector3f& motion);
    // Adds gravity to the root motion's step and moves.
    void ApplyRootMotion(AnimatorMoveArgs& args);

    void SetRadius(float radius);
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetStepOffset(float value) { m_StepOffset = value; }
    float GetStepOffset() const { return m_StepOffset; }
    void SetSkinWidth(float value) { m_SkinWidth = value; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetMinMoveDistance(float value) { m_MinMoveDistance = value; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetCenter() const { return m_Center; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetVerticalSpeed(float value) { m_VerticalSpeed = value; }
    bool HasController() const { return m_Controller != nullptr; }
    const physicskit::KitCapsuleController* GetKitController() const { return m_Controller.get(); }

    // The kit's capsule from the fields and the transform's scale: radius and the cylinder
    // between the caps.
    void ScaledCapsule(float& radius, float& height);
    // The kit's slope limit: the cosine of the angle, 0 when negative.
    float KitSlopeLimit() const;
    Vector3f WorldCenter();

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;

private:
    void ReleaseController();
    void ResizeController();

    std::unique_ptr<physicskit::KitCapsuleController> m_Controller;
    float m_MinMoveDistance = 0.0f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    bool m_CollisionsEnabled = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    uint32_t m_CollisionFlags = 0;
    // Set while a move writes the transform: that change is no teleport.
    bool m_Moving = false;
};

void RegisterCharacterControllerMessageHandlers();
