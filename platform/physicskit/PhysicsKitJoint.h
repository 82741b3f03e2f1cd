#pragma once
// The kit's joints: one descriptor for the three kinds (revolute, distance and the six-axis
// D6 joint), each tying actor slot 0 to actor slot 1 (kNoKitActor is the world) through a
// frame per slot (anchor, axis, normal in that actor's space, or in world space for the
// world). A joint breaks when its constraint needs more than maxForce (or maxTorque) for a
// step; broken joints are collected by PhysicsKitScene::TakeBrokenJoints.
#include <cfloat>
#include <cstdint>

namespace physicskit
{
using KitJointHandle = int32_t;
inline constexpr KitJointHandle kNoKitJoint = -1;

enum class KitJointType : int
{
    Revolute = 1,
    Distance = 6,
    D6 = 9,
};

// Joint flags: bit 0 lets the two bodies collide with each other, bit 1 is visualisation.
enum KitJointFlag : uint32_t
{
    kKitJointCollisionEnabled = 1,
    kKitJointVisualization = 2,
};

// The state a live joint answers.
enum KitJointState : int
{
    kKitJointUnbound = 0,
    kKitJointSimulating = 1,
    kKitJointBroken = 2,
};

enum KitRevoluteFlag : uint32_t
{
    kKitRevoluteLimitEnabled = 1,
    kKitRevoluteMotorEnabled = 2,
    kKitRevoluteSpringEnabled = 4,
};

enum KitDistanceFlag : uint32_t
{
    kKitDistanceMaxEnabled = 1,
    kKitDistanceMinEnabled = 2,
    kKitDistanceSpringEnabled = 4,
};

// D6 motions.
enum KitD6Motion : int
{
    kKitD6Locked = 0,
    kKitD6Limited = 1,
    kKitD6Free = 2,
};

// D6 flags: bit 0 drives the rotation by the slerp drive instead of twist and swing.
enum KitD6Flag : uint32_t
{
    kKitD6SlerpDrive = 1,
};

struct KitJointLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct KitSoftLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

// driveType bits: 1 position, 2 velocity.
struct KitJointDrive
{
    int driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = FLT_MAX;
};

struct KitJointDesc
{
    KitJointType type = KitJointType::D6;
    int32_t actor[2] = {-1, -1};
    float localNormal[2][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    float localAxis[2][3] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    float localAnchor[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float maxForce = FLT_MAX;
    float maxTorque = FLT_MAX;
    int64_t userData = 0;
    uint32_t jointFlags = kKitJointVisualization;

    // Revolute.
    KitJointLimit limitLow;
    KitJointLimit limitHigh;
    float motorVelTarget = FLT_MAX;
    float motorMaxForce = 0.0f;
    bool motorFreeSpin = false;
    float spring = 0.0f;
    float damper = 0.0f;
    float springTargetValue = 0.0f;
    uint32_t revoluteFlags = 0;

    // Distance.
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float distanceSpring = 0.0f;
    float distanceDamper = 0.0f;
    float distanceTargetValue = 0.0f;
    uint32_t distanceFlags = 0;

    // D6.
    int xMotion = kKitD6Free;
    int yMotion = kKitD6Free;
    int zMotion = kKitD6Free;
    int swing1Motion = kKitD6Free;
    int swing2Motion = kKitD6Free;
    int twistMotion = kKitD6Free;
    KitSoftLimit linearLimit;
    KitSoftLimit swing1Limit;
    KitSoftLimit swing2Limit;
    KitSoftLimit twistLimitLow;
    KitSoftLimit twistLimitHigh;
    KitJointDrive xDrive;
    KitJointDrive yDrive;
    KitJointDrive zDrive;
    KitJointDrive swingDrive;
    KitJointDrive twistDrive;
    KitJointDrive slerpDrive;
    float drivePosition[3] = {0.0f, 0.0f, 0.0f};
    // x, y, z, w.
    float driveOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float driveLinearVelocity[3] = {0.0f, 0.0f, 0.0f};
    float driveAngularVelocity[3] = {0.0f, 0.0f, 0.0f};
    uint32_t d6Flags = 0;
    float gearRatio = 1.0f;

    // Revolute and D6.
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;

    // The kit's defaults for a kind (they differ in the revolute joint's projection distance).
    static KitJointDesc Defaults(KitJointType type)
    {
        KitJointDesc desc;
        desc.type = type;
        if (type == KitJointType::Revolute)
            desc.projectionDistance = 1.0f;
        return desc;
    }
};

// One broken joint of the last steps: its handle (already released by the kit), its user
// data and the impulse that broke it.
struct KitBrokenJoint
{
    KitJointHandle joint = kNoKitJoint;
    int64_t userData = 0;
    float impulse = 0.0f;
};

// Why a descriptor is refused, or null for a valid one.
const char* ValidateKitJointDesc(const KitJointDesc& desc);
} // namespace physicskit
