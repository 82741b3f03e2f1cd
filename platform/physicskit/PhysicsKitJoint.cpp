/*
 * Turns joint descriptors into Bullet hinge and six-axis constraints, keeps them current from step
 * to step and hands back the ones that broke. CreateJoint checks a descriptor, looks up its
 * bodies, stores the joint in the scene's KitJointSet and binds it; a later change stores the new
 * descriptor and binds again from scratch. Before a step the set refreshes what depends on step
 * length or body pose: break thresholds, hinge motors and springs, distance frames. Bullet
 * disables a constraint that breaks, and TakeBrokenJoints collects those and frees their handles.
 * The PhysicsKitScene methods hold the scene lock while they work; the set itself does no locking.
 */
#include "platform/physicskit/PhysicsKitJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physicskit/PhysicsKitSceneAccess.h"

namespace physicskit
{
namespace
{
constexpr float kJointPi = 3.1415927f;

bool KitJointFinite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool KitJointUnit(const float* v)
{
    const float l = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return std::isfinite(l) && std::fabs(l - 1.0f) < 1e-3f;
}

// NaN fails both comparisons, so it is refused along with values outside 0 to 1.
bool KitJointRestitutionOk(float r) { return r >= 0.0f && r <= 1.0f; }

// Written as >= tests so that a NaN in any of the three is refused. The default forceLimit of
// FLT_MAX passes.
bool KitJointDriveOk(const KitJointDrive& d) { return d.spring >= 0.0f && d.damping >= 0.0f && d.forceLimit >= 0.0f; }

btVector3 KitJointVec(const float* v) { return btVector3(v[0], v[1], v[2]); }

// Columns c0, c1, c2.
btMatrix3x3 KitJointColumns(const btVector3& c0, const btVector3& c1, const btVector3& c2)
{
    // btMatrix3x3 takes its nine numbers row by row, so the columns are fed in transposed.
    return btMatrix3x3(c0.x(), c1.x(), c2.x(), c0.y(), c1.y(), c2.y(), c0.z(), c1.z(), c2.z());
}

// The frame of one slot: x along the axis, y along the normal for the six-axis joint; the hinge
// turns about its frame's z, so there the axis goes last.
btTransform KitJointFrame(const KitJointDesc& desc, int slot)
{
    // Both column orders are right-handed, but only for a unit axis and normal at right angles,
    // which ValidateKitJointDesc ensures before a joint is bound. With axis (1,0,0) and normal
    // (0,1,0) the third vector is (0,0,1); the hinge basis then has the columns (0,1,0), (0,0,1),
    // (1,0,0).
    const btVector3 axis = KitJointVec(desc.localAxis[slot]);
    const btVector3 normal = KitJointVec(desc.localNormal[slot]);
    const btVector3 third = axis.cross(normal);
    btMatrix3x3 basis = desc.type == KitJointType::Revolute ? KitJointColumns(normal, third, axis)
                                                              : KitJointColumns(axis, normal, third);
    return btTransform(basis, KitJointVec(desc.localAnchor[slot]));
}

// Angles of a rotation taken as x, then y, then z (the six-axis constraint's order).
btVector3 KitJointEulerXYZ(const btQuaternion& q)
{
    // For a rotation built as X * Y * Z, element [0][2] is the sine of the y angle. Rounding can
    // push it slightly past 1, where asin would give NaN, hence the clamp.
    const btMatrix3x3 m(q);
    const btScalar s = std::clamp(m[0][2], btScalar(-1), btScalar(1));
    // Away from y = +-90 degrees the x and z angles follow from ratios in which cos y cancels. A
    // quarter turn about x has m[1][2] = -1 and m[2][2] = 0, so x = atan2(1, 0) = pi/2 and the
    // others are 0.
    if (std::fabs(s) < 0.9999f)
        return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(s), std::atan2(-m[0][1], m[0][0]));
    // Near y = +-90 degrees cos y vanishes and x and z turn about the same line, so only their
    // combination is known. z is set to 0 and x takes the whole turn.
    return btVector3(std::atan2(m[2][1], m[1][1]), std::asin(s), 0.0f);
}
} // namespace

// Returns the first reason found, as a string literal the caller need not free. Beyond the shared
// frame and break checks, only the fields of the descriptor's own type are looked at, so leftover
// values for another kind of joint do not matter. Whether the actors exist is not known here;
// KitJointBodies tests that.
const char* ValidateKitJointDesc(const KitJointDesc& desc)
{
    // Any negative index means the world. A joint needs at least one real actor, since world to
    // world would have nothing to move.
    if (desc.actor[0] < 0 && desc.actor[1] < 0)
        return "both actor slots are empty";
    for (int slot = 0; slot < 2; ++slot)
    {
        if (!KitJointUnit(desc.localAxis[slot]) || !KitJointUnit(desc.localNormal[slot]))
            return "local axis and normal must be unit vectors";
        const float* a = desc.localAxis[slot];
        const float* n = desc.localNormal[slot];
        if (std::fabs(a[0] * n[0] + a[1] * n[1] + a[2] * n[2]) > 1e-3f)
            return "local axis and normal must be perpendicular";
        if (!KitJointFinite3(desc.localAnchor[slot]))
            return "local anchor is not finite";
    }
    // Only NaN is refused. Infinity is allowed and ends up as an unbreakable joint in BeforeStep.
    if (std::isnan(desc.maxForce) || std::isnan(desc.maxTorque))
        return "break force is not a number";
    switch (desc.type)
    {
    case KitJointType::Revolute:
        if (!KitJointRestitutionOk(desc.limitLow.restitution) || !KitJointRestitutionOk(desc.limitHigh.restitution))
            return "limit restitution must lie between 0 and 1";
        if (desc.motorMaxForce < 0.0f)
            return "motor force must not be negative";
        if (desc.spring < 0.0f || desc.damper < 0.0f)
            return "spring and damper must not be negative";
        return nullptr;
    case KitJointType::Distance:
        if (desc.minDistance < 0.0f || desc.maxDistance < 0.0f)
            return "distances must not be negative";
        if (desc.distanceSpring < 0.0f || desc.distanceDamper < 0.0f)
            return "spring and damper must not be negative";
        // The order matters only when both ends are enabled. With one flag set, the other distance
        // is ignored by SetupDistance and may hold anything not negative.
        if ((desc.distanceFlags & kKitDistanceMinEnabled) != 0 && (desc.distanceFlags & kKitDistanceMaxEnabled) != 0 &&
            desc.minDistance > desc.maxDistance)
            return "minimum distance exceeds maximum distance";
        return nullptr;
    case KitJointType::D6:
    {
        const int motions[6] = {desc.xMotion, desc.yMotion, desc.zMotion, desc.twistMotion, desc.swing1Motion,
                                desc.swing2Motion};
        for (int m : motions)
            if (m < kKitD6Locked || m > kKitD6Free)
                return "unknown motion";
        // Leaves room for a pi that was rounded up on its way into a float.
        const float epsilon = 1e-6f;
        if (desc.swing1Motion == kKitD6Limited &&
            (desc.swing1Limit.value < 0.0f || desc.swing1Limit.value > kJointPi + epsilon))
            return "swing limit must lie between 0 and pi";
        if (desc.swing2Motion == kKitD6Limited &&
            (desc.swing2Limit.value < 0.0f || desc.swing2Limit.value > kJointPi + epsilon))
            return "swing limit must lie between 0 and pi";
        // Testing the low end against -pi, the high end against pi and low against high bounds
        // both values on both sides.
        if (desc.twistMotion == kKitD6Limited &&
            (desc.twistLimitLow.value < -kJointPi - epsilon || desc.twistLimitHigh.value > kJointPi + epsilon ||
             desc.twistLimitLow.value > desc.twistLimitHigh.value))
            return "twist limits must lie between -pi and pi, low first";
        // The slerp drive is applied to the three angular axes alike, so a locked one would fight
        // it.
        if ((desc.d6Flags & kKitD6SlerpDrive) != 0 &&
            (desc.twistMotion == kKitD6Locked || desc.swing1Motion == kKitD6Locked ||
             desc.swing2Motion == kKitD6Locked))
            return "a slerp drive needs every angular motion unlocked";
        // These are checked whatever the motions are, so even a free axis needs a sane
        // restitution, spring and damping.
        const KitSoftLimit* limits[5] = {&desc.linearLimit, &desc.swing1Limit, &desc.swing2Limit, &desc.twistLimitLow,
                                         &desc.twistLimitHigh};
        for (const KitSoftLimit* l : limits)
            if (!KitJointRestitutionOk(l->restitution) || l->spring < 0.0f || l->damping < 0.0f)
                return "soft limit restitution must lie between 0 and 1, spring and damping not negative";
        const KitJointDrive* drives[6] = {&desc.xDrive,     &desc.yDrive,     &desc.zDrive,
                                          &desc.swingDrive, &desc.twistDrive, &desc.slerpDrive};
        for (const KitJointDrive* d : drives)
            if (!KitJointDriveOk(*d))
                return "drive spring, damping and force limit must not be negative";
        if (desc.linearLimit.value < 0.0f)
            return "linear limit must not be negative";
        return nullptr;
    }
    }
    // Reached when the type holds a number that is none of the three enumerators, for instance one
    // cast from stored data.
    return "unknown joint type";
}

// Owns the joints of one Bullet world. A handle is the index of a slot in m_Joints; a released
// slot stays in the vector as null and its index is handed out again. The world keeps raw pointers
// to the constraints, so each one is taken out of it before being destroyed, and the world must
// outlive the set.
class KitJointSet
{
public:
    // A joint is in one of three states: in the world and enabled (simulating), in the world but
    // disabled by Bullet (broken, waiting for TakeBroken), or out of the world with unbound set
    // because an actor went away. The body pointers are not owned, and null stands for the world.
    struct Joint
    {
        KitJointDesc desc;
        std::unique_ptr<btTypedConstraint> constraint;
        btRigidBody* bodies[2] = {nullptr, nullptr};
        bool inWorld = false;
        bool unbound = false;
        // The impulse that breaks the joint at the current step length.
        float breakImpulse = SIMD_INFINITY;
        // The distance joint's line, kept while the anchors meet.
        btVector3 lastDirection{1.0f, 0.0f, 0.0f};
    };

    explicit KitJointSet(btDiscreteDynamicsWorld& world) : m_World(world) {}
    ~KitJointSet()
    {
        for (auto& joint : m_Joints)
            if (joint)
                Unbind(*joint);
    }
    KitJointSet(const KitJointSet&) = delete;
    KitJointSet& operator=(const KitJointSet&) = delete;

    // Gives null for kNoKitJoint, an index past the end and a slot that has been released. A
    // handle kept after release can find a newer joint in the same slot.
    Joint* Find(KitJointHandle handle) const
    {
        if (handle < 0 || handle >= static_cast<KitJointHandle>(m_Joints.size()))
            return nullptr;
        return m_Joints[static_cast<size_t>(handle)].get();
    }

    // Takes the most recently freed slot first: after adding 0, 1 and 2 and removing 1, the next
    // joint gets handle 1. The joint is only stored here; Bind puts it in the world.
    KitJointHandle Add(std::unique_ptr<Joint> joint)
    {
        KitJointHandle handle;
        if (!m_Free.empty())
        {
            handle = m_Free.back();
            m_Free.pop_back();
            m_Joints[static_cast<size_t>(handle)] = std::move(joint);
        }
        else
        {
            handle = static_cast<KitJointHandle>(m_Joints.size());
            m_Joints.push_back(std::move(joint));
        }
        ++m_Count;
        return handle;
    }

    void Remove(KitJointHandle handle)
    {
        Joint* joint = Find(handle);
        if (joint == nullptr)
            return;
        Unbind(*joint);
        m_Joints[static_cast<size_t>(handle)].reset();
        m_Free.push_back(handle);
        --m_Count;
    }

    // Removal comes before the reset because the world and the two bodies still refer to the
    // constraint. Calling it on a joint that is not in the world does no harm, which Bind relies
    // on.
    void Unbind(Joint& joint)
    {
        if (joint.inWorld)
            m_World.removeConstraint(joint.constraint.get());
        joint.inWorld = false;
        joint.constraint.reset();
    }

    // Builds the Bullet constraint for the joint's descriptor and bodies and adds it.
    void Bind(Joint& joint)
    {
        Unbind(joint);
        const KitJointDesc& desc = joint.desc;
        // An empty slot uses Bullet's shared fixed body. It has no mass and sits at the origin, so
        // that slot's frame is read directly as world space.
        btRigidBody& a = joint.bodies[0] != nullptr ? *joint.bodies[0] : btTypedConstraint::getFixedBody();
        btRigidBody& b = joint.bodies[1] != nullptr ? *joint.bodies[1] : btTypedConstraint::getFixedBody();
        const btTransform frameA = KitJointFrame(desc, 0);
        const btTransform frameB = KitJointFrame(desc, 1);
        if (desc.type == KitJointType::Revolute)
        {
            auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB, false);
            if ((desc.revoluteFlags & kKitRevoluteLimitEnabled) != 0)
            {
                // Bullet wraps angles into (-pi, pi]: a range of a whole turn or more is no limit.
                const float low = desc.limitLow.value;
                const float high = desc.limitHigh.value;
                // Only a range that is open at both ends is dropped. A range of -4 to 1 is still a
                // limit and is clamped to -pi to 1.
                if (!(low <= -kJointPi && high >= kJointPi))
                    hinge->setLimit(std::clamp(low, -kJointPi, kJointPi), std::clamp(high, -kJointPi, kJointPi), 1.0f,
                                    0.3f, 1.0f - 0.5f * std::max(desc.limitLow.restitution, desc.limitHigh.restitution));
            // Limits are corrected within a step or two, so a swing overshoots them little.
            hinge->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, 5);
            }
            joint.constraint = std::move(hinge);
        }
        else
        {
            auto six = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB);
            if (desc.type == KitJointType::Distance)
                SetupDistance(joint, *six);
            else
                SetupD6(desc, *six);
            joint.constraint = std::move(six);
        }
        // Feedback has to be on for getAppliedImpulse, which TakeBroken reads.
        joint.constraint->enableFeedback(true);
        // Bullet's second argument disables collisions between the linked bodies, so the flag is
        // inverted.
        m_World.addConstraint(joint.constraint.get(), (desc.jointFlags & kKitJointCollisionEnabled) == 0);
        joint.inWorld = true;
        // A sleeping body would not respond to a new or changed joint.
        if (joint.bodies[0] != nullptr)
            joint.bodies[0]->activate(true);
        if (joint.bodies[1] != nullptr)
            joint.bodies[1]->activate(true);
        // Sets the break threshold, motor and distance frames at once, so the constraint is
        // complete before the next step. It must follow inWorld = true, as BeforeStep skips joints
        // outside the world. No torque is applied here, since this may run between steps.
        BeforeStep(joint, m_LastDelta, false);
    }

    static void SetupDistance(const Joint& joint, btGeneric6DofSpring2Constraint& six)
    {
        const KitJointDesc& desc = joint.desc;
        // A bound whose flag is off is replaced by one that never acts: 0 below, a huge number
        // above. With only the minimum enabled at 2, the x range is 2 to BT_LARGE_FLOAT.
        const float low = (desc.distanceFlags & kKitDistanceMinEnabled) != 0 ? desc.minDistance : 0.0f;
        const float high = (desc.distanceFlags & kKitDistanceMaxEnabled) != 0 ? desc.maxDistance : BT_LARGE_FLOAT;
        // Across the line the bodies move freely: the frames turn with it every step.
        six.setLinearLowerLimit(btVector3(low, 1.0f, 1.0f));
        six.setLinearUpperLimit(btVector3(high, -1.0f, -1.0f));
        // For this constraint a lower limit above the upper one means a free axis, so the joint
        // leaves rotation alone.
        six.setAngularLowerLimit(btVector3(1.0f, 1.0f, 1.0f));
        six.setAngularUpperLimit(btVector3(-1.0f, -1.0f, -1.0f));
        // Only switches the spring on. Its rest length depends on the current distance and is set
        // by AlignDistance.
        if ((desc.distanceFlags & kKitDistanceSpringEnabled) != 0 && desc.distanceSpring > 0.0f)
        {
            six.enableSpring(0, true);
            six.setStiffness(0, desc.distanceSpring);
            six.setDamping(0, desc.distanceDamper);
        }
    }

    static void SetupD6(const KitJointDesc& desc, btGeneric6DofSpring2Constraint& six)
    {
        const int linear[3] = {desc.xMotion, desc.yMotion, desc.zMotion};
        for (int i = 0; i < 3; ++i)
        {
            // Starts as free (low above high); equal values of 0 lock the axis. A limited motion
            // with value 0.5 gives -0.5 to 0.5 on each limited axis separately, so the bodies move
            // within a box, not a sphere.
            float low = 1.0f;
            float high = -1.0f;
            if (linear[i] == kKitD6Locked)
                low = high = 0.0f;
            else if (linear[i] == kKitD6Limited)
            {
                low = -desc.linearLimit.value;
                high = desc.linearLimit.value;
            }
            six.setLimit(i, low, high);
            six.setBounce(i, desc.linearLimit.restitution);
        }
        struct AngularAxis
        {
            int motion;
            float low;
            float high;
            float bounce;
        };
        // The order matches the constraint's angular axes 3, 4 and 5: twist about x, swing1 about
        // y, swing2 about z. Swings are symmetric about 0 while twist has its own two ends. An
        // axis takes a single bounce, so the livelier twist end decides.
        const AngularAxis angular[3] = {
            {desc.twistMotion, desc.twistLimitLow.value, desc.twistLimitHigh.value,
             std::max(desc.twistLimitLow.restitution, desc.twistLimitHigh.restitution)},
            {desc.swing1Motion, -desc.swing1Limit.value, desc.swing1Limit.value, desc.swing1Limit.restitution},
            {desc.swing2Motion, -desc.swing2Limit.value, desc.swing2Limit.value, desc.swing2Limit.restitution},
        };
        for (int i = 0; i < 3; ++i)
        {
            float low = 1.0f;
            float high = -1.0f;
            if (angular[i].motion == kKitD6Locked)
                low = high = 0.0f;
            else if (angular[i].motion == kKitD6Limited)
            {
                low = angular[i].low;
                high = angular[i].high;
            }
            six.setLimit(3 + i, low, high);
            six.setBounce(3 + i, angular[i].bounce);
        }
        const KitJointDrive* linearDrives[3] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
        for (int i = 0; i < 3; ++i)
            ApplyDrive(six, i, *linearDrives[i], desc.drivePosition[i], desc.driveLinearVelocity[i]);
        // The constraint takes one target angle per axis, so the target orientation is split in
        // its own x, y, z order.
        const btVector3 target = KitJointEulerXYZ(btQuaternion(desc.driveOrientation[0], desc.driveOrientation[1],
                                                               desc.driveOrientation[2], desc.driveOrientation[3]));
        const bool slerp = (desc.d6Flags & kKitD6SlerpDrive) != 0;
        // Twist has a drive of its own and both swings share one; the slerp flag replaces all
        // three with the slerp drive.
        const KitJointDrive* angularDrives[3] = {slerp ? &desc.slerpDrive : &desc.twistDrive,
                                                 slerp ? &desc.slerpDrive : &desc.swingDrive,
                                                 slerp ? &desc.slerpDrive : &desc.swingDrive};
        for (int i = 0; i < 3; ++i)
            ApplyDrive(six, 3 + i, *angularDrives[i], target[i], desc.driveAngularVelocity[i]);
    }

    // Bit 1 of driveType makes the axis a spring towards position, bit 2 a motor towards velocity;
    // 3 gives both and 0 leaves the axis undriven. Nothing is switched off here, because Bind
    // always starts from a new constraint. forceLimit goes to the motor alone.
    static void ApplyDrive(btGeneric6DofSpring2Constraint& six, int index, const KitJointDrive& drive, float position,
                           float velocity)
    {
        if ((drive.driveType & 1) != 0)
        {
            six.enableSpring(index, true);
            six.setStiffness(index, drive.spring);
            six.setDamping(index, drive.damping);
            six.setEquilibriumPoint(index, position);
        }
        if ((drive.driveType & 2) != 0)
        {
            six.enableMotor(index, true);
            six.setTargetVelocity(index, velocity);
            six.setMaxMotorForce(index, drive.forceLimit);
        }
    }

    // Forces (the hinge spring) only right before a step: Bullet clears them after it.
    void BeforeStep(Joint& joint, float dt, bool applyForces)
    {
        // A broken joint is left as it is, so breakImpulse keeps the value that broke it until
        // TakeBroken reads it.
        if (!joint.inWorld || !joint.constraint->isEnabled())
            return;
        const KitJointDesc& desc = joint.desc;
        // Bullet compares impulses, so the force limit is multiplied by the step: 500 at 0.02 s
        // gives 10. There is one threshold per constraint, hence the smaller of force and torque.
        // An infinite product, such as FLT_MAX with a step of 2 s, becomes SIMD_INFINITY.
        const float limit = std::min(desc.maxForce, desc.maxTorque) * dt;
        joint.breakImpulse = std::isfinite(limit) ? limit : SIMD_INFINITY;
        joint.constraint->setBreakingImpulseThreshold(joint.breakImpulse);
        if (desc.type == KitJointType::Revolute)
        {
            // The casts here hold because Bind picks the constraint class from desc.type and
            // LoadJointDesc refuses a change of type.
            auto& hinge = static_cast<btHingeConstraint&>(*joint.constraint);
            // The default motorVelTarget is FLT_MAX, about 3.4e38, and means that no speed was
            // asked for; the motor then stays off even with its flag set. The hinge expects a
            // maximum impulse, so the force is multiplied by dt.
            if ((desc.revoluteFlags & kKitRevoluteMotorEnabled) != 0 && desc.motorVelTarget < 3.0e38f)
                hinge.enableAngularMotor(true, desc.motorVelTarget, desc.motorMaxForce * dt);
            else
                hinge.enableMotor(false);
            if ((desc.revoluteFlags & kKitRevoluteSpringEnabled) != 0 && (desc.spring > 0.0f || desc.damper > 0.0f) && applyForces)
                ApplyHingeSpring(joint, hinge);
        }
        else if (desc.type == KitJointType::Distance)
        {
            AlignDistance(joint, static_cast<btGeneric6DofSpring2Constraint&>(*joint.constraint));
        }
    }

    // Bullet's hinge has no spring: a torque about the axis pulls towards the target angle.
    static void ApplyHingeSpring(const Joint& joint, btHingeConstraint& hinge)
    {
        const KitJointDesc& desc = joint.desc;
        btRigidBody& a = hinge.getRigidBodyA();
        btRigidBody& b = hinge.getRigidBodyB();
        // The hinge axis in world space: column z of slot 0's frame, turned by body a.
        const btVector3 axis = a.getWorldTransform().getBasis() * hinge.getAFrame().getBasis().getColumn(2);
        const btScalar angle = hinge.getHingeAngle();
        // Only the relative turning about the axis is damped. With a damper of 2 and a speed of 3,
        // the damping part is -6 about the axis on b and +6 on a.
        const btScalar speed = (b.getAngularVelocity() - a.getAngularVelocity()).dot(axis);
        const btVector3 torque = axis * (desc.spring * (desc.springTargetValue - angle) - desc.damper * speed);
        // Equal and opposite torques go to real bodies only; the shared fixed body is left
        // untouched. Activation comes first because a sleeping body would not be moved by the
        // torque.
        if (joint.bodies[1] != nullptr)
        {
            b.activate(true);
            b.applyTorque(torque);
        }
        if (joint.bodies[0] != nullptr)
        {
            a.activate(true);
            a.applyTorque(-torque);
        }
    }

    // The distance joint turns its frames so their x runs from one anchor to the other: the
    // linear x limit is then the distance, y and z stay locked at 0.
    static void AlignDistance(Joint& joint, btGeneric6DofSpring2Constraint& six)
    {
        const btRigidBody& a = six.getRigidBodyA();
        const btRigidBody& b = six.getRigidBodyB();
        const btVector3 anchorA = KitJointVec(joint.desc.localAnchor[0]);
        const btVector3 anchorB = KitJointVec(joint.desc.localAnchor[1]);
        const btVector3 worldA = a.getWorldTransform() * anchorA;
        const btVector3 worldB = b.getWorldTransform() * anchorB;
        btVector3 line = worldB - worldA;
        const btScalar length = line.length();
        // Anchors that nearly coincide give no usable direction and would divide by almost zero.
        // The previous direction is kept then, or world x if there has never been one.
        if (length > 1e-6f)
            joint.lastDirection = line / length;
        const btVector3 x = joint.lastDirection;
        btVector3 y, z;
        btPlaneSpace1(x, y, z);
        const btMatrix3x3 world = KitJointColumns(x, y, z);
        // The transpose of a rotation is its inverse, so this expresses the shared world basis in
        // each body's space. Both frames then point the same way in the world, and the x offset
        // between them equals the distance.
        const btMatrix3x3 localA = a.getWorldTransform().getBasis().transpose() * world;
        const btMatrix3x3 localB = b.getWorldTransform().getBasis().transpose() * world;
        six.setFrames(btTransform(localA, anchorA), btTransform(localB, anchorB));
        const KitJointDesc& desc = joint.desc;
        if ((desc.distanceFlags & kKitDistanceSpringEnabled) != 0 && desc.distanceSpring > 0.0f)
        {
            const float low = (desc.distanceFlags & kKitDistanceMinEnabled) != 0 ? desc.minDistance : 0.0f;
            // The rest length is the current distance clamped into the allowed range. For 1 to 3,
            // a distance of 5 rests at 3 and is pulled in, 0.5 rests at 1 and is pushed out, and 2
            // rests at 2 with no stretch. Without a maximum the current length serves as the upper
            // end. std::max covers a length below the minimum, since std::clamp needs low <= high.
            const float high = (desc.distanceFlags & kKitDistanceMaxEnabled) != 0 ? desc.maxDistance : length;
            six.setEquilibriumPoint(0, std::clamp(length, low, std::max(low, high)));
        }
    }

    void BeforeStepAll(float dt)
    {
        // A step of 0 is not remembered: it would turn the break thresholds into 0. Such a call
        // still refreshes the joints with the last real step length, but applies no spring torque.
        if (dt > 0.0f)
            m_LastDelta = dt;
        for (auto& joint : m_Joints)
            if (joint)
                BeforeStep(*joint, m_LastDelta, dt > 0.0f);
    }

    // Has to run while the body still exists, because removing a constraint from the world also
    // touches its bodies. The joint keeps its slot, handle and descriptor and reports
    // kKitJointUnbound until it is released. Body must not be null, as null marks a world slot and
    // would match joints tied to the world.
    void ActorReleased(btRigidBody* body)
    {
        for (auto& joint : m_Joints)
            if (joint && (joint->bodies[0] == body || joint->bodies[1] == body))
            {
                Unbind(*joint);
                // Both pointers go, including the surviving body's, so nothing here can dangle if
                // that one is released later. The unbound flag is needed because null alone would
                // read as the world.
                joint->bodies[0] = joint->bodies[1] = nullptr;
                joint->unbound = true;
            }
    }

    std::vector<KitBrokenJoint> TakeBroken()
    {
        std::vector<KitBrokenJoint> broken;
        for (size_t i = 0; i < m_Joints.size(); ++i)
        {
            Joint* joint = m_Joints[i].get();
            // Enabled means intact; a joint outside the world has not broken, only lost an actor.
            if (joint == nullptr || !joint->inWorld || joint->constraint->isEnabled())
                continue;
            // Bullet keeps only one row's impulse; the one that broke it reached the threshold.
            const float impulse = std::max(std::fabs(joint->constraint->getAppliedImpulse()),
                                           std::max(joint->breakImpulse, 0.0f));
            // The record is filled before Remove, which destroys the joint. Remove leaves a null
            // slot and does not shrink the vector, so the index loop stays valid.
            broken.push_back(KitBrokenJoint{static_cast<KitJointHandle>(i), joint->desc.userData, impulse});
            Remove(static_cast<KitJointHandle>(i));
        }
        return broken;
    }

    int Count() const { return m_Count; }

private:
    btDiscreteDynamicsWorld& m_World;
    std::vector<std::unique_ptr<Joint>> m_Joints;
    std::vector<KitJointHandle> m_Free;
    // Joints held, including broken ones not yet collected and unbound ones. The size of m_Joints
    // would also count free slots.
    int m_Count = 0;
    // Last positive step length. The starting value serves joints bound before the first step.
    float m_LastDelta = 0.02f;
};

// make_shared stores the deleter with the object, so a holder that sees only a declaration of
// KitJointSet can still destroy it.
std::shared_ptr<KitJointSet> MakeKitJointSet(btDiscreteDynamicsWorld& world)
{
    return std::make_shared<KitJointSet>(world);
}

// Neither this nor KitJointsActorReleased takes the scene lock, so the caller has to keep them
// from overlapping with the PhysicsKitScene methods below. It belongs right before the world is
// stepped.
void KitJointsBeforeStep(KitJointSet& joints, float dt) { joints.BeforeStepAll(dt); }

void KitJointsActorReleased(KitJointSet& joints, btRigidBody* body) { joints.ActorReleased(body); }

namespace
{
// Fills in the bodies, leaving null for a world slot. Fails for an actor without a body, and for
// the same body in both slots, which would constrain it against itself.
bool KitJointBodies(const PhysicsKitScene& scene, const KitJointDesc& desc, btRigidBody* bodies[2])
{
    for (int slot = 0; slot < 2; ++slot)
    {
        bodies[slot] = nullptr;
        if (desc.actor[slot] < 0)
            continue;
        bodies[slot] = KitSceneAccess::Body(scene, desc.actor[slot]);
        if (bodies[slot] == nullptr)
            return false;
    }
    return bodies[0] != bodies[1];
}

void ReportRefusedJoint(const char* reason)
{
    std::string message = "Physics kit: joint descriptor refused (";
    message += reason;
    message += ")";
    // Callers hold the non-recursive scene lock at this point, so whatever receives the message
    // must not call back into the joint methods.
    ReportKitMessage(KitMessageLevel::Warning, message.c_str());
}
} // namespace

KitJointHandle PhysicsKitScene::CreateJoint(const KitJointDesc& desc)
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    if (const char* reason = ValidateKitJointDesc(desc))
    {
        ReportRefusedJoint(reason);
        return kNoKitJoint;
    }
    auto joint = std::make_unique<KitJointSet::Joint>();
    if (!KitJointBodies(*this, desc, joint->bodies))
    {
        ReportRefusedJoint("unknown actor, or the same actor in both slots");
        return kNoKitJoint;
    }
    joint->desc = desc;
    KitJointSet& joints = KitSceneAccess::Joints(*this);
    // The unique_ptr is moved away on the next line, but the joint itself stays where it is on the
    // heap, so this reference remains valid for Bind.
    KitJointSet::Joint& placed = *joint;
    const KitJointHandle handle = joints.Add(std::move(joint));
    joints.Bind(placed);
    return handle;
}

void PhysicsKitScene::ReleaseJoint(KitJointHandle handle)
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    // An unknown or already released handle is ignored. Broken and unbound joints can be released
    // this way too.
    KitSceneAccess::Joints(*this).Remove(handle);
}

// Leaves desc untouched when the handle is unknown. Broken and unbound joints still answer with
// their stored descriptor.
bool PhysicsKitScene::SaveJointDesc(KitJointHandle handle, KitJointDesc& desc) const
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    const KitJointSet::Joint* joint = KitSceneAccess::Joints(*this).Find(handle);
    if (joint == nullptr)
        return false;
    desc = joint->desc;
    return true;
}

bool PhysicsKitScene::LoadJointDesc(KitJointHandle handle, const KitJointDesc& desc)
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    KitJointSet& joints = KitSceneAccess::Joints(*this);
    KitJointSet::Joint* joint = joints.Find(handle);
    // Type and actors are fixed for a joint's lifetime, as its body pointers are not looked up
    // again. An unbound joint is refused because its null pointers would tie it to the world.
    // These refusals are silent; only an invalid descriptor is reported.
    if (joint == nullptr || joint->unbound || desc.type != joint->desc.type || desc.actor[0] != joint->desc.actor[0] ||
        desc.actor[1] != joint->desc.actor[1])
        return false;
    if (const char* reason = ValidateKitJointDesc(desc))
    {
        ReportRefusedJoint(reason);
        return false;
    }
    // Must be read before Bind, which would replace the disabled constraint with a new, enabled
    // one. The descriptor is stored either way, so the break report carries the new userData.
    const bool broken = joint->inWorld && !joint->constraint->isEnabled();
    joint->desc = desc;
    // A broken joint stays broken: the break report still has to find it.
    if (!broken)
        joints.Bind(*joint);
    return true;
}

int PhysicsKitScene::GetJointState(KitJointHandle handle) const
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    const KitJointSet::Joint* joint = KitSceneAccess::Joints(*this).Find(handle);
    // An unknown handle gives the same answer as a joint that lost its actor.
    if (joint == nullptr || !joint->inWorld)
        return kKitJointUnbound;
    return joint->constraint->isEnabled() ? kKitJointSimulating : kKitJointBroken;
}

void PhysicsKitScene::SetJointDriveOrientation(KitJointHandle handle, const KitQuat& rotation)
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    KitJointSet& joints = KitSceneAccess::Joints(*this);
    KitJointSet::Joint* joint = joints.Find(handle);
    if (joint == nullptr || joint->desc.type != KitJointType::D6)
        return;
    // Stored even if the joint is broken or unbound, so SaveJointDesc returns it. A simulating
    // joint is rebuilt, because the target becomes axis angles only in SetupD6; the rebuild also
    // wakes both bodies.
    joint->desc.driveOrientation[0] = rotation.x;
    joint->desc.driveOrientation[1] = rotation.y;
    joint->desc.driveOrientation[2] = rotation.z;
    joint->desc.driveOrientation[3] = rotation.w;
    if (joint->inWorld && joint->constraint->isEnabled())
        joints.Bind(*joint);
}

// Each break is reported once, in handle order. The handles are free again on return, so a caller
// should match joints by userData or drop its stored handles before creating new ones.
std::vector<KitBrokenJoint> PhysicsKitScene::TakeBrokenJoints()
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    return KitSceneAccess::Joints(*this).TakeBroken();
}

int PhysicsKitScene::GetJointCount() const
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*this));
    return KitSceneAccess::Joints(*this).Count();
}
} // namespace physicskit
