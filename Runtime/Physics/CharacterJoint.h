/*
 * Declares two joint components, the limit and drive records they are built from, and the Transfer
 * functions that fix the order of their stored fields. Both classes plug into Joint by overriding
 * its virtual methods for defaults, checks, hinge space and creation. The setters for limits,
 * motions, drives and targets change the member alone, and Create carries the values into the kit;
 * the axis setters go on to ApplyAxesAndAnchors at once. Angles are held in degrees throughout.
 */
#pragma once
// CharacterJoint, the ragdoll joint: linear motion locked, the twist about the axis limited
// between two angles and the two swings each limited by one angle, with a rotation drive that
// stays off. ConfigurableJoint exposes the whole six-axis joint: a motion per degree of
// freedom, soft limits, drives with targets, projection, world-space axes and swapped bodies.
// Both are kit six-axis joints with a second axis.
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Physics/Joint.h"

// One record for two units: limit is in degrees for a twist or swing and a distance for
// m_LinearLimit. SetDefaultValues fills the record by position, as in {-20, 0, 0, 0}, so the order
// of the fields matters beyond Transfer.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order in which the values meet the stream, so a new
        // field cannot be slipped in between without changing the stored layout.
        transfer.Transfer(limit, "limit", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
    }
};

// A mode of 0 is off, 1 drives towards the target position, 2 towards the target velocity and 3
// does both. A fresh record is off but already has the largest force, so turning a drive on does
// not require setting maximumForce.
struct JointDrive
{
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    // The largest finite float, the same number CheckDrive falls back to when the stored force is
    // damaged.
    float maximumForce = 3.4028235e38f;

    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before the first field is transferred, as it describes the layout of the fields that
        // follow.
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
    }
};

// Spring, damper and maximum force of the character joint's rotation drives.
struct JointRotationDrive
{
    // The fields have no Transfer and start at zero; CharacterJoint::SetDefaultValues gives them
    // their working values.
    float spring = 0.0f;
    float damper = 0.0f;
    float maximumForce = 0.0f;
};

// The limits and the swing axis are stored settings. m_ConfigurationSpace and m_CreationRotation
// are results left by CalculateGlobalHingeSpace and Create; they are not transferred and hold the
// identity until those have run.
class CharacterJoint : public Joint
{
public:
    static constexpr int kClassId = 144;
    static const char* GetClassStringStatic() { return "CharacterJoint"; }

    CharacterJoint(MemoryLabel label, int mode) : Joint(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void SetEnableCollision(bool value) override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void ApplyAxesAndAnchors(int changes) override;
    virtual void SetSwingAxis(const Vector3f& axis);
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Starts at Component and takes Joint's own fields in pieces, so that the axis and limits
        // of this class sit between the anchors and the break values. The rotation drive and its
        // switch are left out of the stored data.
        Component::Transfer(transfer);
        TransferConnectedBody(transfer);
        TransferAnchors(transfer, true);
        transfer.Transfer(m_SwingAxis, "m_SwingAxis", 0x200000);
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
        TransferBreak(transfer);
    }

    // The getters return references into the joint, so a value held by reference follows later
    // setter calls and must not outlive the joint.
    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    // Stored; the kit joint takes them at the next Create.
    void SetLowTwistLimit(const SoftJointLimit& value) { m_LowTwistLimit = value; }
    // Stored as given. The clamp to -180 to 180 belongs to CheckConsistency, and a high below the
    // low is sorted out in the descriptor by SetTwist.
    void SetHighTwistLimit(const SoftJointLimit& value) { m_HighTwistLimit = value; }
    void SetSwing1Limit(const SoftJointLimit& value) { m_Swing1Limit = value; }
    void SetSwing2Limit(const SoftJointLimit& value) { m_Swing2Limit = value; }
    // Reflects the transform as it was at the latest CalculateGlobalHingeSpace, not as it is now.
    const Quaternionf& GetConfigurationSpace() const { return m_ConfigurationSpace; }
    const Quaternionf& GetCreationRotation() const { return m_CreationRotation; }

protected:
    physicskit::KitJointDesc MakeDefaultDesc() const override;

private:
    // No method of this class sets it to true, so Create passes drive mode 0.
    bool m_RotationDriveEnabled = false;
    // The body's normalized rotation when Create last completed with a kit joint. The drive
    // orientation is derived from it.
    Quaternionf m_CreationRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_DriveAngularVelocity{0.0f, 0.0f, 0.0f};
    // The joint frame combined with the inverse of the body's rotation; rewritten on each hinge
    // space calculation.
    Quaternionf m_ConfigurationSpace{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_SwingAxis{0.0f, 1.0f, 0.0f};
    JointRotationDrive m_RotationDrive;
    // The four limits are all zero until SetDefaultValues or a transfer fills them, which would
    // hold the joint rigid.
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

// Adds to Joint a setting for each part of the kit's six-axis descriptor. It builds and replaces
// the kit joint in its own Create, and leaves ApplyAxesAndAnchors and SetEnableCollision to the
// base class.
class ConfigurableJoint : public Joint
{
public:
    static constexpr int kClassId = 153;
    static const char* GetClassStringStatic() { return "ConfigurableJoint"; }

    ConfigurableJoint(MemoryLabel label, int mode) : Joint(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    virtual void SetSecondaryAxis(const Vector3f& axis);
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order here differs from that of the members: the targets are interleaved with the
        // drives. It is the stored order, so regrouping the calls to match the declarations would
        // change the layout.
        Component::Transfer(transfer);
        TransferConnectedBody(transfer);
        TransferAnchors(transfer, true);
        transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis", 0x200000);
        transfer.Transfer(m_XMotion, "m_XMotion");
        transfer.Transfer(m_YMotion, "m_YMotion");
        transfer.Transfer(m_ZMotion, "m_ZMotion");
        transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
        transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
        transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
        transfer.Transfer(m_TargetPosition, "m_TargetPosition", 0x200000);
        transfer.Transfer(m_TargetVelocity, "m_TargetVelocity", 0x200000);
        transfer.Transfer(m_XDrive, "m_XDrive");
        transfer.Transfer(m_YDrive, "m_YDrive");
        transfer.Transfer(m_ZDrive, "m_ZDrive");
        transfer.Transfer(m_TargetRotation, "m_TargetRotation", 0x200000);
        transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity", 0x200000);
        transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
        transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
        transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
        transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
        transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
        transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
        transfer.Transfer(m_SwapBodies, "m_SwapBodies");
        // The two bools above can leave the stream between alignment steps; this pads it before
        // the break values follow.
        transfer.Align();
        TransferBreak(transfer);
    }

    // Motions: 0 locked, 1 limited, 2 free. Stored; the kit joint takes them at the next Create.
    void SetMotions(int x, int y, int z, int angularX, int angularY, int angularZ)
    {
        // All six are stored unchecked. CheckConsistency reports values outside 0 to 2.
        m_XMotion = x;
        m_YMotion = y;
        m_ZMotion = z;
        m_AngularXMotion = angularX;
        m_AngularYMotion = angularY;
        m_AngularZMotion = angularZ;
    }
    // The limit field is a distance here, and Create passes it on without the conversion from
    // degrees.
    void SetLinearLimit(const SoftJointLimit& value) { m_LinearLimit = value; }
    // The pair may come in either order: with low 30 and high -30 the members stay so, and
    // SetTwist exchanges the records in the descriptor.
    void SetAngularXLimits(const SoftJointLimit& low, const SoftJointLimit& high)
    {
        m_LowAngularXLimit = low;
        m_HighAngularXLimit = high;
    }
    void SetAngularYLimit(const SoftJointLimit& value) { m_AngularYLimit = value; }
    void SetAngularZLimit(const SoftJointLimit& value) { m_AngularZLimit = value; }
    void SetXDrive(const JointDrive& value) { m_XDrive = value; }
    void SetAngularXDrive(const JointDrive& value) { m_AngularXDrive = value; }
    void SetSlerpDrive(const JointDrive& value) { m_SlerpDrive = value; }
    // Create distinguishes 0 from everything else: any other value sets the slerp drive flag.
    void SetRotationDriveMode(int value) { m_RotationDriveMode = value; }
    // The angle is given in degrees, and Create turns it into radians.
    void SetProjection(int mode, float distance, float angleDegrees)
    {
        m_ProjectionMode = mode;
        m_ProjectionDistance = distance;
        m_ProjectionAngle = angleDegrees;
    }
    // Affects the two axes. The anchor is still transformed from the object's local space.
    void SetConfiguredInWorldSpace(bool value) { m_ConfiguredInWorldSpace = value; }
    void SetSwapBodies(bool value) { m_SwapBodies = value; }
    void SetTargetPosition(const Vector3f& value) { m_TargetPosition = value; }
    // Copied into the descriptor as it is, so a caller should pass a rotation of unit length.
    void SetTargetRotation(const Quaternionf& value) { m_TargetRotation = value; }
    void SetTargetVelocity(const Vector3f& value) { m_TargetVelocity = value; }
    void SetTargetAngularVelocity(const Vector3f& value) { m_TargetAngularVelocity = value; }
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    bool GetSwapBodies() const { return m_SwapBodies; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }

protected:
    physicskit::KitJointDesc MakeDefaultDesc() const override;
    // Must agree with the slot Create passes to FinalizeDesc, where the joint's own actor goes to
    // slot 1 when the bodies are swapped. Both read the same member.
    bool FramesSwapped() const override { return m_SwapBodies; }

private:
    // 2 is free, so an untouched joint restrains no axis.
    int32_t m_XMotion = 2;
    int32_t m_YMotion = 2;
    int32_t m_ZMotion = 2;
    int32_t m_AngularXMotion = 2;
    int32_t m_AngularYMotion = 2;
    int32_t m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    // Serves both angular y and z, since the kit takes a single swing drive for the two.
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    // Passed to the kit in every case; m_RotationDriveMode decides whether the slerp flag is set.
    JointDrive m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    // In degrees, unlike the distance above it.
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_TargetVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    // Zero until SetDefaultValues or loading gives it a value.
    Vector3f m_SecondaryAxis{0.0f, 0.0f, 0.0f};
};
