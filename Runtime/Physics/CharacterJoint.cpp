/*
 * Turns the stored settings of two six-axis joints into kit joint descriptors and hands these to
 * the physics scene. CheckConsistency repairs, clamps or reports loaded values. Create then starts
 * from the default D6 descriptor, calls SaveLiveJoint on it, writes motions, limits and drives
 * over it, and goes on if FinalizeDesc agrees. CalculateGlobalHingeSpace works out the world-space
 * anchor and axes; for CharacterJoint it also leaves m_ConfigurationSpace behind, which the end of
 * Create reads. Angles are stored in degrees and become radians on their way into the descriptor.
 */
#include "Runtime/Physics/CharacterJoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace CharacterJointUnit
{
// The angle alone is converted: 180 degrees becomes about 3.14159, while bounciness, spring and
// damper pass unchanged. A linear limit must not come through here, since its value is a distance.
physicskit::KitSoftLimit KitAngularLimit(const SoftJointLimit& limit)
{
    return physicskit::KitSoftLimit{JointDegreesToRadians(limit.limit), limit.bounciness, limit.spring, limit.damper};
}

// The four values are matched by position, so their order has to follow that of KitJointDrive.
physicskit::KitJointDrive KitDrive(const JointDrive& drive)
{
    return physicskit::KitJointDrive{drive.mode, drive.positionSpring, drive.positionDamper, drive.maximumForce};
}

// The caller provides room for three floats; the descriptor's target arrays are filled this way.
void CopyFloats(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The twist limits in radians, low first: records whose low exceeds the high are exchanged whole.
void SetTwist(physicskit::KitJointDesc& desc, const SoftJointLimit& low, const SoftJointLimit& high)
{
    physicskit::KitSoftLimit a = KitAngularLimit(low);
    physicskit::KitSoftLimit b = KitAngularLimit(high);
    // A low of 70 and a high of -20 degrees arrive as about 1.22 and -0.35 radians and are
    // swapped, so the descriptor gets -0.35 as its low. Spring and bounciness travel with their
    // angle. The joint's members keep their order, as a and b are copies.
    if (a.value > b.value)
        std::swap(a, b);
    desc.twistLimitLow = a;
    desc.twistLimitHigh = b;
}

// Axis a (or x when too short) and the second axis made orthonormal to it.
void JointAxes(const Vector3f& axis, const Vector3f& second, Vector3f& a, Vector3f& n)
{
    a = axis;
    // The test is on the squared length, so the shortest accepted axis is about 0.0032 long:
    // (0.003, 0, 0) gives 0.000009 and is replaced by x, (0.004, 0, 0) gives 0.000016 and is kept.
    if (SqrMagnitude(a) < 0.00001f)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    n = second;
    // The work happens in the two out parameters, so the stored axes keep the values they were
    // given and can be orthonormalized afresh on the next call.
    OrthoNormalize(&a, &n);
}
} // namespace CharacterJointUnit

namespace CharacterJointUnit
{
// The largest finite float. It stands as the upper bound where a value needs to be no less than 0
// and nothing more, and as the replacement for a bad maximum force.
constexpr float kNoBound = std::numeric_limits<float>::max();

// A stored soft limit: its angle (or distance) not a number becomes `fallback`; bounciness,
// spring and damper as the kit takes them.
void CheckSoftLimit(const StoredValueCheck& check, SoftJointLimit& limit, const std::string& field, float fallback)
{
    // The range is left to the caller, because it depends on the use: CharacterJoint clamps its
    // angles afterwards, and ConfigurableJoint tests its linear limit for being negative.
    check.Finite(limit.limit, (field + ".limit").c_str(), fallback);
    CheckJointKitValue(check, limit.bounciness, 0.0f, 1.0f, (field + ".bounciness").c_str(), 0.0f);
    CheckJointKitValue(check, limit.spring, 0.0f, kNoBound, (field + ".spring").c_str(), 0.0f);
    CheckJointKitValue(check, limit.damper, 0.0f, kNoBound, (field + ".damper").c_str(), 0.0f);
}

// The fallbacks match a fresh JointDrive: 0 for spring and damper, the largest float for the
// force. A stored mode of 6 lies outside 0 to 3 and has 6 & 3 = 2 as its replacement, which keeps
// the velocity bit.
void CheckDrive(const StoredValueCheck& check, JointDrive& drive, const std::string& field)
{
    // The kit reads the two low bits of the mode (1 position, 2 velocity): the same two are kept.
    check.Within(drive.mode, 0, 3, (field + ".mode").c_str(), drive.mode & 3);
    CheckJointKitValue(check, drive.positionSpring, 0.0f, kNoBound, (field + ".positionSpring").c_str(), 0.0f);
    CheckJointKitValue(check, drive.positionDamper, 0.0f, kNoBound, (field + ".positionDamper").c_str(), 0.0f);
    CheckJointKitValue(check, drive.maximumForce, 0.0f, kNoBound, (field + ".maximumForce").c_str(), kNoBound);
}
} // namespace CharacterJointUnit

// The fallback numbers repeat those of SetDefaultValues (-20, 70, 40 and 0 degrees), so a damaged
// limit ends up as it would in a new joint. Change the two places together.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    // The clamps hold finite limits within what the kit takes; one that is not a number gets
    // its default first, as the clamps cannot place it.
    const StoredValueCheck check(*this);
    check.FiniteVector(m_SwingAxis, "m_SwingAxis", Vector3f(0.0f, 1.0f, 0.0f));
    CharacterJointUnit::CheckSoftLimit(check, m_LowTwistLimit, "m_LowTwistLimit", -20.0f);
    CharacterJointUnit::CheckSoftLimit(check, m_HighTwistLimit, "m_HighTwistLimit", 70.0f);
    CharacterJointUnit::CheckSoftLimit(check, m_Swing1Limit, "m_Swing1Limit", 40.0f);
    CharacterJointUnit::CheckSoftLimit(check, m_Swing2Limit, "m_Swing2Limit", 0.0f);
    // Twist angles carry a sign and span -180 to 180, while a swing is a single opening angle from
    // 0 to 180. A twist of 200 becomes 180 and a swing of -10 becomes 0. Whether low is below high
    // is not settled here but in SetTwist.
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

// Values are treated in two ways. Vectors, limits, drives, the target rotation and the projection
// are repaired in place, while a motion outside 0 to 2 or a negative linear limit is reported and
// keeps its value.
void ConfigurableJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    using CharacterJointUnit::CheckDrive;
    using CharacterJointUnit::CheckSoftLimit;
    const StoredValueCheck check(*this);
    check.FiniteVector(m_SecondaryAxis, "m_SecondaryAxis", Vector3f(0.0f, 1.0f, 0.0f));
    // The table holds copies of the six motions next to their field names, so the loop below can
    // report a value but not change the member.
    const std::pair<int32_t, const char*> motions[] = {
        {m_XMotion, "m_XMotion"},           {m_YMotion, "m_YMotion"},           {m_ZMotion, "m_ZMotion"},
        {m_AngularXMotion, "m_AngularXMotion"}, {m_AngularYMotion, "m_AngularYMotion"},
        {m_AngularZMotion, "m_AngularZMotion"}};
    for (const auto& [motion, field] : motions)
    {
        // A stored 3 or -1 is reported under the name of its own field; the other motions are
        // still looked at.
        if (motion < 0 || motion > 2)
            check.Report(field, std::to_string(motion), "be 0 (locked), 1 (limited) or 2 (free)",
                         "the physics kit refuses the joint");
    }
    CheckSoftLimit(check, m_LinearLimit, "m_LinearLimit", 0.0f);
    // Comes after CheckSoftLimit, so a limit that was not a number is already 0 here and raises no
    // second report. A limit of -1 is reported and stays -1.
    if (m_LinearLimit.limit < 0.0f)
        check.Report("m_LinearLimit.limit", StoredValueCheck::Number(m_LinearLimit.limit), "be at least 0",
                     "the physics kit refuses the joint");
    CheckSoftLimit(check, m_LowAngularXLimit, "m_LowAngularXLimit", 0.0f);
    CheckSoftLimit(check, m_HighAngularXLimit, "m_HighAngularXLimit", 0.0f);
    CheckSoftLimit(check, m_AngularYLimit, "m_AngularYLimit", 0.0f);
    CheckSoftLimit(check, m_AngularZLimit, "m_AngularZLimit", 0.0f);
    check.FiniteVector(m_TargetPosition, "m_TargetPosition", Vector3f(0.0f, 0.0f, 0.0f));
    check.FiniteVector(m_TargetVelocity, "m_TargetVelocity", Vector3f(0.0f, 0.0f, 0.0f));
    check.FiniteVector(m_TargetAngularVelocity, "m_TargetAngularVelocity", Vector3f(0.0f, 0.0f, 0.0f));
    Quaternionf& q = m_TargetRotation;
    // One bad component discards the whole rotation, since the other three mean nothing without
    // it. The length is not looked at.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    {
        // Reported before the assignment, so the message shows the damaged numbers and not the
        // identity.
        check.Report("m_TargetRotation", FormatString("(%g, %g, %g, %g)", q.x, q.y, q.z, q.w), "be finite",
                     "the identity rotation is used instead");
        q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
    CheckDrive(check, m_XDrive, "m_XDrive");
    CheckDrive(check, m_YDrive, "m_YDrive");
    CheckDrive(check, m_ZDrive, "m_ZDrive");
    CheckDrive(check, m_AngularXDrive, "m_AngularXDrive");
    CheckDrive(check, m_AngularYZDrive, "m_AngularYZDrive");
    CheckDrive(check, m_SlerpDrive, "m_SlerpDrive");
    // Distance and angle need to be finite and no more; the fallbacks are those of
    // SetDefaultValues.
    check.Finite(m_ProjectionDistance, "m_ProjectionDistance", 0.1f);
    check.Finite(m_ProjectionAngle, "m_ProjectionAngle", 5.0f);
}

// m_RotationDrive is not part of Transfer, so its 50, 5 and 20 come from here and not from stored
// data. The swing axis is not touched: its member initializer already gives it the y axis.
void CharacterJoint::SetDefaultValues()
{
    Joint::SetDefaultValues();
    m_RotationDrive = JointRotationDrive{50.0f, 5.0f, 20.0f};
    m_LowTwistLimit = SoftJointLimit{-20.0f, 0.0f, 0.0f, 0.0f};
    m_HighTwistLimit = SoftJointLimit{70.0f, 0.0f, 0.0f, 0.0f};
    m_Swing1Limit = SoftJointLimit{40.0f, 0.0f, 0.0f, 0.0f};
    m_Swing2Limit = SoftJointLimit{0.0f, 0.0f, 0.0f, 0.0f};
}

// Fixes the joint type in one place. Create, ApplyAxesAndAnchors and SetEnableCollision all start
// from this descriptor.
physicskit::KitJointDesc CharacterJoint::MakeDefaultDesc() const
{
    return physicskit::KitJointDesc::Defaults(physicskit::KitJointType::D6);
}

// Besides filling the three out parameters, each call rewrites m_ConfigurationSpace from the
// current transform, so calling it merely to read the axes changes state that Create uses.
void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a, s;
    CharacterJointUnit::JointAxes(m_Axis, m_SwingAxis, a, s);
    Transform* transform = GetOwnTransform();
    // Stays the identity without a transform, so the conjugate below leaves the frame as it is.
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (transform != nullptr)
    {
        // The anchor is a place and goes through the point transform; the two axes are directions
        // and go through TransformDirection.
        anchor = transform->TransformPointFrom(m_Anchor);
        axis = transform->TransformDirection(a);
        normal = transform->TransformDirection(s);
        rotation = transform->GetRotation();
    }
    else
    {
        anchor = m_Anchor;
        axis = a;
        normal = s;
    }
    // Rows X, N, K map world directions into the joint frame.
    Matrix3x3f frame;
    // The matrix is a rotation, and ToQuaternion meaningful, as long as axis and normal are of
    // unit length and at right angles. JointAxes sets them up that way, and the cross product
    // supplies the third row.
    frame.SetBasisTransposed(axis, normal, Cross(axis, normal));
    m_ConfigurationSpace = frame.ToQuaternion() * Conjugate(rotation);
}

// Writes the settings over the descriptor, submits it, and then gives the drive its reference
// orientation. That last step needs the joint handle, so it cannot move ahead of SubmitDesc.
void CharacterJoint::Create()
{
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    // Comes before the assignments below, so the stored settings win over whatever it puts into
    // the descriptor.
    SaveLiveJoint(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = physicskit::kKitD6Locked;
    CharacterJointUnit::SetTwist(desc, m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = CharacterJointUnit::KitAngularLimit(m_Swing1Limit);
    desc.swing2Limit = CharacterJointUnit::KitAngularLimit(m_Swing2Limit);
    // The three angular motions are limited whatever the angles are; a limit of 180 is still a
    // limit and not a free motion.
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physicskit::kKitD6Limited;
    CharacterJointUnit::CopyFloats(desc.driveAngularVelocity, m_DriveAngularVelocity);
    // Mode 1 is the position bit and 0 switches the drive off. Spring, damper and force are filled
    // in either case.
    const physicskit::KitJointDrive drive{m_RotationDriveEnabled ? 1 : 0, m_RotationDrive.spring,
                                          m_RotationDrive.damper, m_RotationDrive.maximumForce};
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
    desc.d6Flags = physicskit::kKitD6SlerpDrive;
    // The 0 is the slot of the joint's own actor. On failure nothing is submitted and
    // m_CreationRotation keeps its former value.
    if (!FinalizeDesc(desc, 0))
        return;
    SubmitDesc(desc);
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    Transform* transform = GetOwnTransform();
    // SubmitDesc returns nothing, so the handle tells whether a joint exists whose drive can be
    // oriented.
    if (m_Joint == physicskit::kNoKitJoint || scene == nullptr || transform == nullptr)
        return;
    Quaternionf q = transform->GetRotation();
    // A quaternion of nearly zero length cannot be normalized without dividing by almost nothing;
    // below 0.00001 the identity takes its place.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    m_CreationRotation = length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : Normalize(q);
    // Expresses the inverse of the creation rotation in joint space by conjugating it with
    // m_ConfigurationSpace. For a body created unrotated the middle factor is the identity, the
    // outer two cancel, and the drive orientation is the identity as well.
    const Quaternionf drive3 = m_ConfigurationSpace * Conjugate(m_CreationRotation) * Conjugate(m_ConfigurationSpace);
    scene->SetJointDriveOrientation(m_Joint, physicskit::KitQuat{drive3.x, drive3.y, drive3.z, drive3.w});
}

// Edits the live joint instead of rebuilding it: the current descriptor is read back, SetupAxes
// changes the parts named by the change flags, and the result is loaded again. Nothing happens
// while the joint is not live and active.
void CharacterJoint::ApplyAxesAndAnchors(int changes)
{
    if (!IsLiveAndActive())
        return;
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    // Without the joint's current descriptor a load would overwrite its limits and drives with
    // defaults, so the joint is left alone.
    if (!scene->SaveJointDesc(m_Joint, desc))
        return;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physicskit::kKitD6Limited;
    SetupAxes(desc, changes);
    scene->LoadJointDesc(m_Joint, desc);
}

// The member is stored in every case. A live joint also has its descriptor read, altered in one
// flag and loaded back.
void CharacterJoint::SetEnableCollision(bool value)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    // The order of the tests matters: the scene is checked before it is called, and SaveJointDesc
    // fills desc as a side effect of the condition.
    if (m_Joint != physicskit::kNoKitJoint && scene != nullptr && scene->SaveJointDesc(m_Joint, desc))
    {
        desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physicskit::kKitD6Limited;
        // One bit is set or cleared; the other flags read from the live joint stay as they are.
        if (value)
            desc.jointFlags |= physicskit::kKitJointCollisionEnabled;
        else
            desc.jointFlags &= ~static_cast<uint32_t>(physicskit::kKitJointCollisionEnabled);
        scene->LoadJointDesc(m_Joint, desc);
    }
    m_EnableCollision = value;
}

// The axis is stored as given. JointAxes makes a copy perpendicular to m_Axis whenever the hinge
// space is computed.
void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    ApplyAxesAndAnchors(kChangeAxes);
}

// All six motions start at 2 (free), so a new joint holds nothing until a motion is locked or
// limited. The secondary axis gets its y value here, as its member initializer is zero.
void ConfigurableJoint::SetDefaultValues()
{
    Joint::SetDefaultValues();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit{};
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive{};
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

physicskit::KitJointDesc ConfigurableJoint::MakeDefaultDesc() const
{
    return physicskit::KitJointDesc::Defaults(physicskit::KitJointType::D6);
}

void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a, n;
    CharacterJointUnit::JointAxes(m_Axis, m_SecondaryAxis, a, n);
    Transform* transform = GetOwnTransform();
    // The anchor is taken as local to the transform even when m_ConfiguredInWorldSpace is set;
    // that flag concerns the two axes and not the anchor.
    anchor = transform != nullptr ? transform->TransformPointFrom(m_Anchor) : m_Anchor;
    if (m_ConfiguredInWorldSpace || transform == nullptr)
    {
        axis = a;
        normal = n;
        return;
    }
    axis = transform->TransformDirection(a);
    normal = transform->TransformDirection(n);
}

// Fills the descriptor completely, then tries to reload the existing kit joint with it. A new
// joint is created if there was none, if the reload is refused, or if the joint is broken after
// it.
void ConfigurableJoint::Create()
{
    using CharacterJointUnit::KitAngularLimit;
    using CharacterJointUnit::KitDrive;
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    SaveLiveJoint(desc);
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    // Angular x is the kit's twist, y its first swing and z its second. The limits follow the same
    // mapping, while both swings share the one m_AngularYZDrive.
    desc.twistMotion = m_AngularXMotion;
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    // A distance, so it is copied field by field instead of passing through KitAngularLimit.
    desc.linearLimit = physicskit::KitSoftLimit{m_LinearLimit.limit, m_LinearLimit.bounciness, m_LinearLimit.spring,
                                                m_LinearLimit.damper};
    desc.swing1Limit = KitAngularLimit(m_AngularYLimit);
    desc.swing2Limit = KitAngularLimit(m_AngularZLimit);
    CharacterJointUnit::SetTwist(desc, m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = KitDrive(m_XDrive);
    desc.yDrive = KitDrive(m_YDrive);
    desc.zDrive = KitDrive(m_ZDrive);
    desc.swingDrive = KitDrive(m_AngularYZDrive);
    desc.twistDrive = KitDrive(m_AngularXDrive);
    desc.slerpDrive = KitDrive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // The angle is stored in degrees (5 becomes about 0.087 radians); the projection distance
    // above needs no conversion.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any mode other than 0 selects the slerp drive. The flags are assigned and not merged, so
    // flags brought in by SaveLiveJoint do not survive.
    desc.d6Flags = m_RotationDriveMode != 0 ? physicskit::kKitD6SlerpDrive : 0u;
    CharacterJointUnit::CopyFloats(desc.drivePosition, m_TargetPosition);
    desc.driveOrientation[0] = m_TargetRotation.x;
    desc.driveOrientation[1] = m_TargetRotation.y;
    desc.driveOrientation[2] = m_TargetRotation.z;
    desc.driveOrientation[3] = m_TargetRotation.w;
    CharacterJointUnit::CopyFloats(desc.driveLinearVelocity, m_TargetVelocity);
    CharacterJointUnit::CopyFloats(desc.driveAngularVelocity, m_TargetAngularVelocity);
    // With swapped bodies the own actor sits in slot 1; fresh frames are written there directly.
    if (!FinalizeDesc(desc, m_SwapBodies ? 1 : 0))
        return;
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    // The state is asked after the load, because a reload that succeeds can still leave the joint
    // broken.
    if (m_Joint != physicskit::kNoKitJoint && scene->LoadJointDesc(m_Joint, desc) &&
        scene->GetJointState(m_Joint) != physicskit::kKitJointBroken)
        return;
    if (m_Joint != physicskit::kNoKitJoint)
    {
        // Broken after the reload, or refused: replaced by a new kit joint.
        scene->ReleaseJoint(m_Joint);
        m_Joint = physicskit::kNoKitJoint;
    }
    m_Joint = scene->CreateJoint(desc);
}

// This class does not override ApplyAxesAndAnchors, so Joint's version carries the new axis on.
// The axis is stored as given and made orthonormal in JointAxes.
void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    ApplyAxesAndAnchors(kChangeAxes);
}
