/*
 * Turns the stored settings of hinge and spring joints into kit joint descriptions. Both Create
 * methods start from the kit's defaults, call SaveLiveJoint, write the component's own values over
 * the description and submit it only if FinalizeDesc agrees. Limits that are out of order or range
 * are put right in the description, not in the stored fields.
 */
#include "Runtime/Physics/HingeJoint.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

namespace HingeJointUnit
{
// The kit takes hinge limits within one turn either way; the stored value is kept.
float ClampHingeLimit(float degrees)
{
    // A limit of 400 becomes 360 and one of -500 becomes -360. A NaN fails both comparisons and
    // comes back unchanged, so it is CheckConsistency that has to deal with it.
    if (degrees < -360.0f || degrees > 360.0f)
    {
        ErrorString("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.");
        return degrees < -360.0f ? -360.0f : 360.0f;
    }
    return degrees;
}
} // namespace HingeJointUnit

void HingeJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    constexpr float kNoBound = std::numeric_limits<float>::max();
    const StoredValueCheck check(*this);
    // Limits beyond one turn are the kit step's own report; one that is not a number has no turn.
    check.Finite(m_Limits.min, "m_Limits.min", 0.0f);
    check.Finite(m_Limits.max, "m_Limits.max", 0.0f);
    CheckJointKitValue(check, m_Limits.minBounce, 0.0f, 1.0f, "m_Limits.minBounce", 0.0f);
    CheckJointKitValue(check, m_Limits.maxBounce, 0.0f, 1.0f, "m_Limits.maxBounce", 0.0f);
    CheckJointKitValue(check, m_Spring.spring, 0.0f, kNoBound, "m_Spring.spring", 0.0f);
    CheckJointKitValue(check, m_Spring.damper, 0.0f, kNoBound, "m_Spring.damper", 0.0f);
    // Target angle and motor speed may be negative, for the other direction, so they are asked
    // only to be finite.
    check.Finite(m_Spring.targetPosition, "m_Spring.targetPosition", 0.0f);
    check.Finite(m_Motor.targetVelocity, "m_Motor.targetVelocity", 0.0f);
    CheckJointKitValue(check, m_Motor.force, 0.0f, kNoBound, "m_Motor.force", 0.0f);
}

physicskit::KitJointDesc HingeJoint::MakeDefaultDesc() const
{
    return physicskit::KitJointDesc::Defaults(physicskit::KitJointType::Revolute);
}

void HingeJoint::Create()
{
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    SaveLiveJoint(desc);
    desc.motorVelTarget = JointDegreesToRadians(m_Motor.targetVelocity);
    desc.motorMaxForce = m_Motor.force;
    desc.motorFreeSpin = m_Motor.freeSpin != 0;

    const float min = JointDegreesToRadians(HingeJointUnit::ClampHingeLimit(m_Limits.min));
    const float max = JointDegreesToRadians(HingeJointUnit::ClampHingeLimit(m_Limits.max));
    physicskit::KitJointLimit low{min, m_Limits.minBounce, m_Limits.minHardness};
    physicskit::KitJointLimit high{max, m_Limits.maxBounce, m_Limits.maxHardness};
    // Whole limits are swapped, so bounce and hardness stay with their angle: a stored minimum of
    // 90 and maximum of -30 give a low limit of -30 with the maximum's bounce.
    if (min > max)
        std::swap(low, high);
    desc.limitLow = low;
    desc.limitHigh = high;

    desc.spring = m_Spring.spring;
    desc.damper = m_Spring.damper;
    desc.springTargetValue = JointDegreesToRadians(m_Spring.targetPosition);

    // Motor, limit and spring values are filled in above even when switched off; these bits tell
    // the kit which of them are enabled.
    desc.revoluteFlags = (m_UseMotor ? physicskit::kKitRevoluteMotorEnabled : 0u) |
                         (m_UseLimits ? physicskit::kKitRevoluteLimitEnabled : 0u) |
                         (m_UseSpring ? physicskit::kKitRevoluteSpringEnabled : 0u);
    if (FinalizeDesc(desc, 0))
        SubmitDesc(desc);
}

void SpringJoint::SetDefaultValues()
{
    Joint::SetDefaultValues();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    constexpr float kNoBound = std::numeric_limits<float>::max();
    const StoredValueCheck check(*this);
    // The last argument of each check repeats the value from SetDefaultValues, so the two need to
    // change together.
    CheckJointKitValue(check, m_Spring, 0.0f, kNoBound, "m_Spring", 2.0f);
    CheckJointKitValue(check, m_Damper, 0.0f, kNoBound, "m_Damper", 0.2f);
    CheckJointKitValue(check, m_MinDistance, 0.0f, kNoBound, "m_MinDistance", 0.0f);
    CheckJointKitValue(check, m_MaxDistance, 0.0f, kNoBound, "m_MaxDistance", 0.5f);
}

physicskit::KitJointDesc SpringJoint::MakeDefaultDesc() const
{
    return physicskit::KitJointDesc::Defaults(physicskit::KitJointType::Distance);
}

void SpringJoint::Create()
{
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    SaveLiveJoint(desc);
    desc.distanceSpring = m_Spring;
    desc.distanceDamper = m_Damper;
    // Stored distances of 3 and 1 give the range 1 to 3, whichever field holds the larger.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    // Added to the default flags, where the hinge replaces its own; both distance limits and the
    // spring are always on.
    desc.distanceFlags |= physicskit::kKitDistanceMaxEnabled | physicskit::kKitDistanceMinEnabled |
                          physicskit::kKitDistanceSpringEnabled;
    if (FinalizeDesc(desc, 0))
        SubmitDesc(desc);
}
