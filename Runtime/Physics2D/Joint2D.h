/*
 * Declares the 2D joint components and the small settings structs they serialise. A kind supplies
 * Create, and where needed DestroyJoint to save state or TuneSpring to renew its spring, while
 * Joint2D keeps the Box2D pointer and decides when these run. Transfer is layered: a class passes
 * its base's fields through first and then its own, so data order follows the class hierarchy.
 */
#pragma once
// 2D joints. Joint2D owns one Box2D joint per component between the body of the rigid body on
// its own game object and the connected rigid body's body (the ground body when none); it is
// made when the component is enabled on an active object, destroyed when disabled or
// deactivated, and made afresh whenever the bodies it joins change. AnchoredJoint2D adds the
// two anchors; the five kinds fill their Box2D definitions.
#include <cstdint>

#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/Behaviour.h"

// Forward declarations keep Box2D out of the files that include this one; inline code here can
// therefore pass these pointers on but not look inside them.
class b2Body;
class b2Joint;
class b2World;
struct b2JointDef;
struct b2Vec2;
class Rigidbody2D;

// A reference to a 2D rigid body.
struct Rigidbody2DRef
{
    // 0 means no rigid body.
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<Rigidbody2D>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
    // Looks the object up anew on every call and may return null, so a reference to an object that
    // has gone does not dangle.
    Rigidbody2D* Resolve() const;
};

// Motor settings shared by hinge, slider and wheel. They take effect when the component's
// m_UseMotor is set.
struct JointMotor2D
{
    // CheckConsistency keeps it between -1000000 and 1000000; the sign picks the direction.
    float m_MotorSpeed = 0.0f;
    // Never negative after CheckConsistency. Hinge and wheel hand it to Box2D as a torque, the
    // slider as a force.
    float m_MaximumMotorForce = 10000.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// Hinge limits in degrees, measured from the joint's reference angle and not from the world's
// axes.
struct JointAngleLimit2D
{
    float m_LowerAngle = 0.0f;
    // May lie below m_LowerAngle; HingeJoint2D::Create swaps the two in its definition.
    float m_UpperAngle = 359.0f;
    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

// How far the slider may travel along its axis, in world length units. With both left at 0 and
// limits switched on, it cannot slide at all.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

// The wheel's spring: how fast it swings, how quickly it settles and the axis it works along.
struct JointSuspension2D
{
    // Kept between 0 and 1: 0 swings on undamped, 1 is critical damping and settles without
    // overshoot.
    float m_DampingRatio = 0.7f;
    // In Hz, so the feel stays alike for light and heavy bodies; stiffness is worked out from it
    // and the mass.
    float m_Frequency = 2.0f;
    // Direction of the suspension axis in degrees from the own body's x axis; 90 points along its
    // y axis.
    float m_Angle = 90.0f;
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

class Joint2D : public Behaviour
{
public:
    static constexpr int kClassId = 230;
    static const char* GetClassStringStatic() { return "Joint2D"; }
    Joint2D(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    ~Joint2D() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // A subclass has to redefine kClassId and override this too. The constant is merely hidden, so
    // without the override an instance would report its base's ID.
    int GetClassIdOfInstance() const override { return kClassId; }

    // Fills the kind's definition and hands it to CreateJointFromDef.
    virtual void Create() = 0;
    // Forget state matters to the kinds that keep their reference angle.
    virtual void DestroyJoint(bool forgetState);
    // Springs given in Hz: Box2D's stiffness and damping follow the masses that move along
    // the spring, which change with the bodies' masses and the anchors' turn.
    virtual void TuneSpring() {}

    // The calls run in the order of the serialised layout; moving one changes how binary data is
    // read. Align follows the lone bool so that the four-byte reference after it starts on an
    // aligned position.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_CollideConnected, "m_CollideConnected");
        transfer.Align();
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
    }

    void Recreate(bool forgetState);
    // Overwrites the definition's bodies, user data and collide flag, so a Create need not set
    // them. On failure the component is left without a new joint.
    void CreateJointFromDef(b2JointDef& definition);
    // Creates the rigid body's Box2D body if needed; null when the object has no Rigidbody2D.
    b2Body* GetOwnBody();
    b2Body* GetConnectedBody();
    // Null when the world that held it has gone.
    b2Joint* GetBox2DJoint() const;
    // Box2D destroyed the joint along with one of its bodies.
    void ForgetBox2DJoint() { m_Box2DJoint = nullptr; }

    int32_t GetConnectedRigidBody() const { return m_ConnectedRigidBody.instanceID; }
    // Stores the ID and nothing more: a live joint stays on its present bodies until Recreate
    // runs. SetCollideConnected works the same way, unlike SetAnchor, which rebuilds at once.
    void SetConnectedRigidBody(int32_t instanceID) { m_ConnectedRigidBody.instanceID = instanceID; }
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide) { m_CollideConnected = collide; }

protected:
    bool HasActiveGameObject();
    // Whether a joint may be made: an active own object, and a connected rigid body (when set)
    // on an active object.
    bool MayCreate();
    // In radians, and 0 when there is no body. Together with ConnectedAngle it gives the reference
    // angle of hinge and slider.
    float OwnAngle();
    float ConnectedAngle();

    Rigidbody2DRef m_ConnectedRigidBody;
    bool m_CollideConnected = false;
    // The memory belongs to the Box2D world. Go through GetBox2DJoint unless the joint is known to
    // be in the current world.
    b2Joint* m_Box2DJoint = nullptr;
    // World generation in which m_Box2DJoint was made; it has no meaning while that pointer is
    // null.
    uint32_t m_JointWorld = 0;
};

// Still abstract, as it leaves Create to the five kinds.
class AnchoredJoint2D : public Joint2D
{
public:
    static constexpr int kClassId = 229;
    static const char* GetClassStringStatic() { return "AnchoredJoint2D"; }
    AnchoredJoint2D(MemoryLabel label, int mode) : Joint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Joint2D::Transfer(transfer);
        transfer.Transfer(m_Anchor, "m_Anchor", 0x200000);
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x200000);
    }

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    // Returns the anchor as stored, before the transform's scale is applied.
    Vector2f GetAnchor() const { return m_Anchor.Get(); }
    Vector2f GetConnectedAnchor() const { return m_ConnectedAnchor.Get(); }

protected:
    // The anchors scaled by the lossy world scales of the own and the connected transform.
    void GetLocalAnchors(b2Vec2& anchorA, b2Vec2& anchorB);

    // In the own object's unscaled local space; m_ConnectedAnchor is the same for the connected
    // object. CheckConsistency resets an anchor that is not finite to the origin.
    StoredVector2f m_Anchor;
    StoredVector2f m_ConnectedAnchor;
};

// Holds two anchors at a set distance, or within it.
class DistanceJoint2D : public AnchoredJoint2D
{
public:
    static constexpr int kClassId = 232;
    static const char* GetClassStringStatic() { return "DistanceJoint2D"; }
    DistanceJoint2D(MemoryLabel label, int mode) : AnchoredJoint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
        transfer.Align();
    }

    // Kept between 0.005 and 1000000 by CheckConsistency, so the length does not reach 0. A direct
    // write reaches Box2D at the next Create.
    float m_Distance = 1.0f;
    // True makes a rope that can go slack, false a rigid rod.
    bool m_MaxDistanceOnly = false;
};

// Lets two bodies turn about a shared point, with an optional motor and angle limits.
class HingeJoint2D : public AnchoredJoint2D
{
public:
    static constexpr int kClassId = 233;
    static const char* GetClassStringStatic() { return "HingeJoint2D"; }
    HingeJoint2D(MemoryLabel label, int mode) : AnchoredJoint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    // Saves or forgets the reference angle before the joint goes.
    void DestroyJoint(bool forgetState) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_AngleLimits, "m_AngleLimits");
    }

    JointMotor2D m_Motor;
    JointAngleLimit2D m_AngleLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    // Neither this flag nor the angle goes through Transfer, so they last as long as the component
    // and are measured again after a fresh load.
    bool m_HasSavedReferenceAngle = false;
    float m_SavedReferenceAngle = 0.0f;
};

// Lets two bodies slide along one axis without turning against each other.
class SliderJoint2D : public AnchoredJoint2D
{
public:
    static constexpr int kClassId = 234;
    static const char* GetClassStringStatic() { return "SliderJoint2D"; }
    SliderJoint2D(MemoryLabel label, int mode) : AnchoredJoint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    void DestroyJoint(bool forgetState) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is stated ahead of the base class's fields, before any data passes.
        transfer.SetVersion(2);
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Angle, "m_Angle");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    }

    // Slide direction in degrees, in the own body's frame.
    float m_Angle = 0.0f;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    // As in HingeJoint2D: while true, Create uses the saved angle in place of the bodies' present
    // angles.
    bool m_HasSavedReferenceAngle = false;
    float m_SavedReferenceAngle = 0.0f;
};

// A distance joint with give: it pulls and pushes the anchors towards m_Distance.
class SpringJoint2D : public AnchoredJoint2D
{
public:
    static constexpr int kClassId = 231;
    static const char* GetClassStringStatic() { return "SpringJoint2D"; }
    SpringJoint2D(MemoryLabel label, int mode) : AnchoredJoint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    void TuneSpring() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
    }

    float m_Distance = 1.0f;
    // Limited to 0 to 1; at the default of 0 the spring swings on undamped.
    float m_DampingRatio = 0.0f;
    // In Hz. Above 0 the joint is a soft spring without length limits; at exactly 0 Create makes a
    // rigid rod.
    float m_Frequency = 1.0f;
};

// Holds a wheel on a sprung axis while leaving it free to spin. The component sits on the carrying
// body and the wheel is the connected one.
class WheelJoint2D : public AnchoredJoint2D
{
public:
    static constexpr int kClassId = 235;
    static const char* GetClassStringStatic() { return "WheelJoint2D"; }
    WheelJoint2D(MemoryLabel label, int mode) : AnchoredJoint2D(label, mode) {}
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    void TuneSpring() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Suspension, "m_Suspension");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
    }

    // The spring values are read again at each tuning, so a change reaches a live joint then; the
    // angle is read in Create alone.
    JointSuspension2D m_Suspension;
    JointMotor2D m_Motor;
    bool m_UseMotor = false;
};

// Re-tunes every spring joint of the world; called before each step.
void TuneJointSprings(b2World& world);
