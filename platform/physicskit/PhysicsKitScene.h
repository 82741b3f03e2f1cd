#pragma once
// The physics kit's scene: box, sphere, capsule and triangle-mesh shapes placed by a pose,
// static or on a dynamic actor, each in one group (a bit of a 32-bit mask), with shape flags,
// a material index and a caller's number; actors stepped by a fixed delta with contact and
// trigger reports compared step to step;
// ray casts, capsule sweeps and box overlap queries filtered by a mask of active groups;
// the scene's gravity, group collision table, actor-group pair flags and materials.
// Every operation takes the scene's own lock, so queries may come from several threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physicskit/PhysicsKitJoint.h"
#include "platform/physicskit/PhysicsKitServices.h"

namespace physicskit
{
class KitWheelSet;

struct KitVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation as a unit quaternion.
struct KitQuat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

enum class KitShapeKind
{
    Box,
    Sphere,
    Capsule,
    // Triangles in the shape's own frame, sizes applied; rays meet either face. On a moving
    // body it takes queries only (it has no inside to collide with).
    TriangleMesh,
    // A terrain's height field (PhysicsKitHeightField.h), sample (0, 0) at the shape's pose.
    HeightField,
    // The convex hull of meshVertices (shape's own frame, sizes applied): solid, so it can ride
    // on a moving body; at least four points not all in one plane.
    ConvexHull,
};

struct KitHeightFieldShape;
class KitMesh;

// Shape flags the engine sets.
enum KitShapeFlag : uint32_t
{
    kKitTriggerOnEnter = 1,
    kKitTriggerOnLeave = 2,
    kKitTriggerOnStay = 4,
    kKitTriggerFlags = 7,
    kKitDisableRaycasting = 64,
    kKitDynamicDynamicCCD = 0x2000,
};

// Mesh flags of a triangle-mesh shape.
enum KitMeshFlag : uint32_t
{
    kKitMeshSmoothSphereCollisions = 1,
};

// A continuous-collision skeleton: a small closed triangle mesh in the shape's own frame
// inside the shape, three indices per triangle.
struct KitCCDSkeleton
{
    std::vector<KitVec3> vertices;
    std::vector<uint32_t> indices;
};

// Sizes in world units. A capsule's height is its whole length, caps included, along its
// axis (0 x, 1 y, 2 z); a height below twice the radius makes it a sphere.
struct KitShapeDesc
{
    KitShapeKind kind = KitShapeKind::Box;
    KitVec3 halfExtents;
    float radius = 0.0f;
    float height = 0.0f;
    int axis = 1;
    std::vector<KitVec3> meshVertices;
    std::vector<uint32_t> meshIndices;
    std::shared_ptr<const KitHeightFieldShape> heightField;
    // A cooked kit mesh (PhysicsKitCooking.h) for TriangleMesh and ConvexHull: shapes share
    // it, and meshVertices and meshIndices are then ignored.
    std::shared_ptr<const KitMesh> cookedMesh;
    // KitMeshFlag bits, kept with a triangle-mesh or convex shape.
    uint32_t meshFlags = 0;
    // Kept with the shape and released with it; null for none.
    std::shared_ptr<const KitCCDSkeleton> ccdSkeleton;
};

struct KitRayHit
{
    KitVec3 point;
    KitVec3 normal;
    float distance = 0.0f;
    int64_t userData = 0;
};

// A sweep's first contact: the fraction of the motion travelled before it.
struct KitSweepHit
{
    KitVec3 point;
    KitVec3 normal;
    float fraction = 0.0f;
    // The hit triangle's index among the mesh's triangles as described; 0 on other shapes.
    uint32_t faceID = 0;
    int64_t userData = 0;
};

struct KitBounds
{
    KitVec3 min;
    KitVec3 max;
};

// Material 0 is the scene's default and always exists.
struct KitMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    KitVec3 dirOfAnisotropy{1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int frictionCombineMode = 0;
    int restitutionCombineMode = 0;
};

// Material flags.
enum KitMaterialFlag : uint32_t
{
    kKitMaterialAnisotropic = 1,
    kKitMaterialDisableFriction = 16,
};

using KitShapeHandle = int32_t;
inline constexpr KitShapeHandle kNoKitShape = -1;
using KitActorHandle = int32_t;
inline constexpr KitActorHandle kNoKitActor = -1;

// Body flags the engine sets on a dynamic actor.
enum KitBodyFlag : uint32_t
{
    kKitBodyDisableGravity = 1,
    kKitBodyFrozenPosX = 2,
    kKitBodyFrozenPosY = 4,
    kKitBodyFrozenPosZ = 8,
    kKitBodyFrozenRotX = 16,
    kKitBodyFrozenRotY = 32,
    kKitBodyFrozenRotZ = 64,
    kKitBodyFrozen = 0x7e,
    kKitBodyKinematic = 128,
};

// A dynamic actor's state: what a new actor starts with, and what a live one saves when it
// moves to another scene.
struct KitBodyDesc
{
    float mass = 1.0f;
    KitVec3 inertia{1.0f, 1.0f, 1.0f};
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    uint32_t flags = 0;
    KitVec3 linearVelocity;
    KitVec3 angularVelocity;
    bool sleeping = false;
    // Continuous collision: the motion above which a step is swept (0 off).
    bool continuous = false;
};

// Contact events of a pair of actors.
enum KitContactEvent : uint32_t
{
    kKitStartTouch = 2,
    kKitEndTouch = 4,
    kKitTouch = 8,
};

struct KitContactPoint
{
    KitShapeHandle shape0 = kNoKitShape;
    KitShapeHandle shape1 = kNoKitShape;
    KitVec3 point;
    // Points from the second actor towards the first.
    KitVec3 normal;
};

// One step's report of a pair: actor0/actor1 are kNoKitActor for a static shape, whose
// handle is then firstShape0/firstShape1.
struct KitContactReport
{
    uint32_t events = 0;
    KitActorHandle actor0 = kNoKitActor;
    KitActorHandle actor1 = kNoKitActor;
    KitShapeHandle firstShape0 = kNoKitShape;
    KitShapeHandle firstShape1 = kNoKitShape;
    KitVec3 normalForce;
    KitVec3 frictionForce;
    KitVec3 relativeVelocity;
    std::vector<KitContactPoint> points;
};

// Trigger status: 1 enter, 2 leave, 4 stay.
struct KitTriggerReport
{
    KitShapeHandle trigger = kNoKitShape;
    KitShapeHandle other = kNoKitShape;
    uint32_t status = 0;
};

// The longest ray the kit casts: Bullet works in single precision, and end points near the
// largest float overflow its arithmetic.
inline constexpr float kKitLongestRay = 1e18f;

// Why the kit refused to create a shape.
enum class KitRefusal
{
    None,
    // The descriptor's geometry or pose is not usable.
    Descriptor,
    // A static shape's own actor would exceed the scene's actor limit.
    ActorLimit,
};

class PhysicsKitScene
{
public:
    PhysicsKitScene();
    ~PhysicsKitScene();
    PhysicsKitScene(const PhysicsKitScene&) = delete;
    PhysicsKitScene& operator=(const PhysicsKitScene&) = delete;

    // A new shape at the pose in group (0..31); kNoKitShape for a size that is not finite
    // or is negative, or a pose that is not finite. On an actor the pose is relative to it.
    // A static shape comes with an actor of its own, refused when the scene holds as many
    // actors as its limit allows; refusal (when given) says why no shape was made.
    KitShapeHandle CreateShape(const KitShapeDesc& desc, const KitVec3& position, const KitQuat& rotation,
                               int group, int64_t userData, uint32_t flags = 0, int materialIndex = 0,
                               KitActorHandle actor = kNoKitActor, KitRefusal* refusal = nullptr);
    // The shape's actor, kNoKitActor for a static shape.
    KitActorHandle GetShapeActor(KitShapeHandle shape) const;
    // Pose of a shape on an actor, relative to the actor.
    void SetShapeLocalPose(KitShapeHandle shape, const KitVec3& position, const KitQuat& rotation);

    // The most actors (dynamic ones and the own actors of static shapes) the scene holds;
    // 0, the default, for no limit. Actors already there stay when it is lowered.
    void SetActorLimit(int limit);
    int GetActorLimit() const;
    // A dynamic actor at the pose, without shapes; its user data is the caller's number.
    // kNoKitActor for a pose that is not finite or when the actor limit is reached.
    KitActorHandle CreateActor(const KitBodyDesc& desc, const KitVec3& position, const KitQuat& rotation,
                               int64_t userData);
    // Releases the actor; its shapes must have been released first (remaining ones go too).
    void ReleaseActor(KitActorHandle actor);
    bool SaveActorDesc(KitActorHandle actor, KitBodyDesc& desc) const;
    int64_t GetActorUserData(KitActorHandle actor) const;
    // The actor's shapes in the order they were added.
    std::vector<KitShapeHandle> GetActorShapes(KitActorHandle actor) const;
    void SetActorGlobalPose(KitActorHandle actor, const KitVec3& position, const KitQuat& rotation);
    void SetActorGlobalPosition(KitActorHandle actor, const KitVec3& position);
    void SetActorGlobalRotation(KitActorHandle actor, const KitQuat& rotation);
    // A kinematic actor's target for the next step; a dynamic one is placed.
    void MoveActorGlobalPose(KitActorHandle actor, const KitVec3& position, const KitQuat& rotation);
    void GetActorGlobalPose(KitActorHandle actor, KitVec3& position, KitQuat& rotation) const;
    // The pose of an awake actor under one lock; false (and nothing written) for a sleeping or
    // missing one.
    bool GetAwakeActorGlobalPose(KitActorHandle handle, KitVec3& position, KitQuat& rotation) const;
    void SetActorLinearVelocity(KitActorHandle actor, const KitVec3& velocity);
    KitVec3 GetActorLinearVelocity(KitActorHandle actor) const;
    void SetActorAngularVelocity(KitActorHandle actor, const KitVec3& velocity);
    KitVec3 GetActorAngularVelocity(KitActorHandle actor) const;
    // Force modes: 0 force, 1 impulse, 2 velocity change, 3 acceleration. Kinematic actors
    // take none.
    void AddActorForce(KitActorHandle actor, const KitVec3& force, int mode, bool wake);
    void AddActorTorque(KitActorHandle actor, const KitVec3& torque, int mode, bool wake);
    void SetActorMass(KitActorHandle actor, float mass);
    float GetActorMass(KitActorHandle actor) const;
    void SetActorMassSpaceInertia(KitActorHandle actor, const KitVec3& inertia);
    KitVec3 GetActorMassSpaceInertia(KitActorHandle actor) const;
    // Mass and inertia from the actor's solid shapes for the total mass.
    void UpdateActorMassFromShapes(KitActorHandle actor, float totalMass);
    void SetActorDamping(KitActorHandle actor, float linear, float angular);
    void RaiseActorFlag(KitActorHandle actor, uint32_t flag);
    void ClearActorFlag(KitActorHandle actor, uint32_t flag);
    bool ReadActorFlag(KitActorHandle actor, uint32_t flag) const;
    void SetActorContinuous(KitActorHandle actor, bool continuous);
    void WakeActor(KitActorHandle actor);
    void PutActorToSleep(KitActorHandle actor);
    bool IsActorSleeping(KitActorHandle actor) const;
    // Actor group 0..31: chooses contact reports through the pair flags.
    void SetActorGroup(KitActorHandle actor, int group);
    // The actor group of a static shape (its own actor's): chooses, with the other side's group,
    // which contact events the pair reports. Shapes on an actor report with the actor's group.
    void SetStaticShapeActorGroup(KitShapeHandle shape, int group);
    int GetStaticShapeActorGroup(KitShapeHandle shape) const;
    int GetActorGroup(KitActorHandle actor) const;
    int GetDynamicActorCount() const;
    void SetSolverIterationCount(int count);
    void SetMaxAngularVelocity(float value);
    void SetSleepThresholds(float linear, float angular);

    // One step of exactly dt seconds (0: contacts and triggers are found, nothing moves);
    // then the step's reports replace the last ones.
    void Simulate(float dt);
    const std::vector<KitContactReport>& GetContactReports() const;
    const std::vector<KitTriggerReport>& GetTriggerReports() const;
    // Replaces the shape's geometry (sizes changed); false for an unknown handle or bad sizes.
    bool SetShapeGeometry(KitShapeHandle shape, const KitShapeDesc& desc);
    void SetShapePose(KitShapeHandle shape, const KitVec3& position, const KitQuat& rotation);
    void SetShapeGroup(KitShapeHandle shape, int group);
    void SetShapeFlags(KitShapeHandle shape, uint32_t flags);
    uint32_t GetShapeFlags(KitShapeHandle shape) const;
    void SetShapeMaterial(KitShapeHandle shape, int materialIndex);
    int GetShapeMaterial(KitShapeHandle shape) const;
    int64_t GetShapeUserData(KitShapeHandle shape) const;
    // The mesh flags the shape was made with (0 for an unknown handle).
    uint32_t GetShapeMeshFlags(KitShapeHandle shape) const;
    // The shape's continuous-collision skeleton, null for none.
    std::shared_ptr<const KitCCDSkeleton> GetShapeCCDSkeleton(KitShapeHandle shape) const;
    // Replaces the skeleton; the old one is released.
    void SetShapeCCDSkeleton(KitShapeHandle shape, std::shared_ptr<const KitCCDSkeleton> skeleton);
    // The shape's world box; false for an unknown handle.
    bool GetShapeWorldBounds(KitShapeHandle shape, KitBounds& bounds) const;
    void ReleaseShape(KitShapeHandle shape);
    int GetShapeCount() const;

    // The nearest shape of an active group that the ray (origin, direction) meets within the
    // distance; shapes that disable ray casting are passed through. An infinite distance
    // reaches kKitLongestRay.
    bool RaycastClosest(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
                        KitRayHit& hit) const;
    // Every such shape, once each, in the kit's report order (not sorted).
    void RaycastAll(const KitVec3& origin, const KitVec3& direction, float distance, uint32_t activeGroups,
                    std::vector<KitRayHit>& hits) const;
    // The ray against one shape, whatever its group and flags.
    bool RaycastShape(KitShapeHandle shape, const KitVec3& origin, const KitVec3& direction, float distance,
                      KitRayHit& hit) const;
    // The first shape of an active group that a capsule from p1 to p2 of the radius meets
    // while it moves by motion.
    bool LinearCapsuleSweep(const KitVec3& p1, const KitVec3& p2, float radius, const KitVec3& motion,
                            uint32_t activeGroups, KitSweepHit& hit) const;
    // Up to maxShapes shapes of an active group whose world boxes meet the box, in the
    // kit's order; the count written. Every shape is static until bodies exist.
    int OverlapAABBShapes(const KitBounds& box, uint32_t activeGroups, bool staticOnly, KitShapeHandle* shapes,
                          int maxShapes) const;

    void SetGravity(const KitVec3& gravity);
    KitVec3 GetGravity() const;
    // Whether shapes of groups a and b (0..31) collide; every pair does at first.
    void SetGroupCollisionFlag(int a, int b, bool collide);
    bool GetGroupCollisionFlag(int a, int b) const;
    // Contact-report flags of actor groups a and b (0..31).
    void SetActorGroupPairFlags(int a, int b, uint32_t flags);
    uint32_t GetActorGroupPairFlags(int a, int b) const;

    // A new material's index, -1 when none can be made.
    int CreateMaterial(const KitMaterialDesc& desc);
    // Index 0 cannot be released.
    void ReleaseMaterial(int index);
    bool LoadMaterial(int index, const KitMaterialDesc& desc);
    bool SaveMaterial(int index, KitMaterialDesc& desc) const;
    int GetMaterialCount() const;

    int GetActorCount() const;
    int GetStaticShapeCount() const;

    // Joints (PhysicsKitJoint.h): kNoKitJoint when the descriptor is refused (the reason goes
    // to the output stream) or names an actor the scene does not hold.
    KitJointHandle CreateJoint(const KitJointDesc& desc);
    void ReleaseJoint(KitJointHandle joint);
    // The descriptor the joint was last given; false for an unknown handle.
    bool SaveJointDesc(KitJointHandle joint, KitJointDesc& desc) const;
    // Applies a descriptor of the same kind and actors to a live joint; false when refused.
    bool LoadJointDesc(KitJointHandle joint, const KitJointDesc& desc);
    // A KitJointState; kKitJointUnbound for an unknown handle or a joint whose actor went.
    int GetJointState(KitJointHandle joint) const;
    void SetJointDriveOrientation(KitJointHandle joint, const KitQuat& rotation);
    // Joints broken by the steps since the last call; the kit has released each of them.
    std::vector<KitBrokenJoint> TakeBrokenJoints();
    int GetJointCount() const;

    // The scene's wheels (PhysicsKitWheel.h), run before each step; a released shape stops
    // being a wheel.
    KitWheelSet& Wheels();

private:
    friend struct KitSceneAccess;
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    std::unique_ptr<KitWheelSet> m_Wheels;
};

// The kit's SDK: numbered float parameters and the scenes made from it.
class PhysicsKitSDK
{
public:
    static constexpr uint32_t kVersion = 0x2080300;
    static constexpr int kParameterCount = 128;
    // Null for another version (reported to the output stream). The allocator and output stream,
    // when given, serve the kit from now on (PhysicsKitServices.h).
    static std::unique_ptr<PhysicsKitSDK> Create(uint32_t version, const KitAllocator* allocator = nullptr,
                                                 KitOutputStream output = nullptr);
    // Unknown numbers are ignored and read as 0.
    void SetParameter(int parameter, float value);
    float GetParameter(int parameter) const;

private:
    PhysicsKitSDK();
    float m_Parameters[kParameterCount];
};
} // namespace physicskit
