#pragma once
// Registries through which the rest of the engine reaches optional modules (physics,
// raycasting, terrain, audio, animation, 2D physics, animation-state networking). Each
// module installs its implementation at start-up; a null answer means the module is absent.
// The box routines serve the raycaster's batched queries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"

namespace Movra
{
class Component;
}
class Mesh;
struct Matrix4x4f;
// A cooked physics mesh, a cooked data stream and a height field: the physics module's own
// types.
struct PhysicsMesh;
struct PhysicsCookedStream;
struct PhysicsHeightField;
class SkinnedMeshFollower;

// A heightmap's grid as the physics module takes it: rows x columns samples, row r and column c
// at r * columns + c (height in bits 0-15, material in 16-22 and 24-30, bit 23 set).
struct PhysicsHeightFieldDesc
{
    int rows = 0;
    int columns = 0;
    const uint32_t* samples = nullptr;
    size_t sampleCount = 0;
};
namespace tressel
{
struct Object;
}

// A rigid body's simulated state as networking synchronises it.
struct RigidbodyStateRecord
{
    Vector3f position;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
    Vector3f velocity;
    Vector3f angularVelocity;
};

// The operations of each interface are added by the module that implements it.
class IPhysics
{
public:
    virtual ~IPhysics() {}
    // Sets a capsule collider's height through its own setter (primitive creation).
    virtual void SetCapsuleHeight(Movra::Component& /*collider*/, float /*height*/) {}
    // A Rigidbody's state: set through its position, rotation and velocity setters, read from
    // its actor. Other components are ignored (read as zero).
    virtual void SetRigidbodyState(Movra::Component& /*body*/, const RigidbodyStateRecord& /*state*/) {}
    virtual void GetRigidbodyState(Movra::Component& /*body*/, RigidbodyStateRecord& state) { state = {}; }
    virtual Vector3f GetRigidbodyVelocity(Movra::Component& /*body*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The managed collision argument of a collision message, built from the native record the
    // message carries, or null.
    virtual tressel::Object* MakeScriptCollision(void* /*record*/) { return nullptr; }
    // The instance ID a collider refers to as its material, and a mesh collider as its mesh
    // (0 for none or for other components).
    virtual int32_t GetColliderMaterialReference(Movra::Component& /*collider*/) { return 0; }
    virtual int32_t GetMeshColliderMeshReference(Movra::Component& /*collider*/) { return 0; }

    // Collision meshes of a Mesh: kind 0 is a triangle mesh, kind 1 a convex mesh. What the
    // module makes it takes back through the matching release; null means nothing was made.
    // CookMesh appends the cooked mesh to the caller's stream: a scale kind other than 0 bakes
    // the matrix into the positions, and its odd-negative bit (4) turns the triangles over.
    virtual bool CookMesh(Mesh& /*mesh*/, int /*kind*/, const Matrix4x4f& /*matrix*/, int /*scaleKind*/,
                          PhysicsCookedStream& /*stream*/)
    {
        return false;
    }
    virtual PhysicsMesh* CreateNxMesh(Mesh& /*mesh*/, int /*kind*/, const Matrix4x4f& /*matrix*/, int /*scaleKind*/)
    {
        return nullptr;
    }
    // A new stream cooked with the identity and scale kind 0.
    virtual PhysicsCookedStream* CookMeshToStream(Mesh& /*mesh*/, int /*kind*/) { return nullptr; }
    virtual PhysicsMesh* CreateMeshFromStream(int /*kind*/, const PhysicsCookedStream& /*stream*/) { return nullptr; }
    virtual void ReleaseTriangleMesh(PhysicsMesh* /*mesh*/) {}
    virtual void ReleaseConvexMesh(PhysicsMesh* /*mesh*/) {}
    virtual void FreeCookedStream(PhysicsCookedStream* /*stream*/) {}
    // The main scene's gravity; (0, 0, 0) without physics.
    virtual Vector3f GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
    // A heightmap's height field, null for a grid the kit refuses; released by the module
    // (null is ignored).
    virtual void ReleaseHeightField(PhysicsHeightField* /*field*/) {}
    virtual PhysicsHeightField* CreateHeightField(const PhysicsHeightFieldDesc& /*desc*/) { return nullptr; }
    // Reloads an existing height field from a new grid, in place; false (the field unchanged)
    // for a grid the kit refuses.
    virtual bool LoadHeightField(PhysicsHeightField* /*field*/, const PhysicsHeightFieldDesc& /*desc*/)
    {
        return false;
    }
    // Hands a skinned mesh's vertices, skinned for the cloth step, to the skinned cloth that
    // follows it (normals and tangents may be null).
    virtual void SetSkinnedClothData(SkinnedMeshFollower& /*cloth*/, void* /*positions*/, void* /*normals*/,
                                     void* /*tangents*/, int /*stride*/)
    {
    }
};

// What a single ray cast hit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    float distance = 0.0f;
    int32_t colliderInstanceID = 0;
    // The collider's rigid body, or the collider itself when it has none.
    int32_t bodyInstanceID = 0;
};

// One segment of a batch: start, end and a value of the caller's that the cast does not read.
struct RaycastSegment
{
    Vector3f start;
    Vector3f end;
    int32_t userValue = 0;
};

// A batch result: the segment's index and its nearest hit.
struct BatchRaycastHit
{
    int32_t segmentIndex = 0;
    RaycastHit hit;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // True when a collider on a layer of the mask lies on the ray (origin, unit direction)
    // within the distance; the hit record then describes the nearest one.
    virtual bool Raycast(const Vector3f& /*origin*/, const Vector3f& /*direction*/, float /*distance*/,
                         uint32_t /*layerMask*/, RaycastHit& /*hit*/)
    {
        return false;
    }
    // Every collider on the ray within the distance, once each, unsorted; the count.
    virtual int RaycastAll(const Vector3f& /*origin*/, const Vector3f& /*direction*/, float /*distance*/,
                           uint32_t /*layerMask*/, std::vector<RaycastHit>& hits)
    {
        hits.clear();
        return 0;
    }
    // Each segment from start to end against the colliders of the mask (static ones only
    // when asked), triggers never hit; one result per segment that hits, its nearest hit,
    // appended in segment order. At most 256 colliders around the segments are considered.
    // May be called from several threads at once. The number of results appended.
    virtual int BatchRaycast(const RaycastSegment* /*segments*/, size_t /*count*/,
                             std::vector<BatchRaycastHit>& /*results*/, uint32_t /*layerMask*/, bool /*staticOnly*/)
    {
        return 0;
    }
};

class Object;
class Camera;
struct SceneNode;
struct AABB;
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // Heightmap facts of a TerrainData for its collider: the kit height field (null without
    // physics), the kit material index and the terrain size.
    virtual void* GetHeightField(Object* /*terrainData*/) { return nullptr; }
    virtual int GetMaterialIndex(Object* /*terrainData*/) { return 0; }
    virtual Vector3f GetTerrainSize(Object* /*terrainData*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The world height under a point of a terrain at the position; false outside it.
    virtual bool GetInterpolatedHeight(Object* /*terrainData*/, const Vector3f& /*position*/,
                                       const Vector3f& /*point*/, float& /*height*/)
    {
        return false;
    }
    // Camera culling: every terrain the mask draws is culled and drawn for the camera.
    virtual void CullAllTerrains(Camera& /*camera*/, uint32_t /*cullingMask*/) {}
    // The trees' mesh renderers of the terrains drawn for the camera, to be culled with the
    // scene's renderers: nodes and world bounds, index for index, valid until the camera's
    // next cull.
    virtual void AddTreeRenderersToCulling(Camera& /*camera*/, const SceneNode*& nodes, const AABB*& bounds,
                                           int& count)
    {
        nodes = nullptr;
        bounds = nullptr;
        count = 0;
    }
};

// The audio module as the rest of the engine sees it (the player loop, pausing, level loading,
// script behaviours); every operation does nothing until the module installs itself.
class Object;
class AudioDownload;
class IAudio
{
public:
    virtual ~IAudio() {}
    virtual void SetPause(bool /*paused*/) {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void StopVideoTextures() {}
    virtual void UpdateVideoTextures() {}
    virtual void PauseVideoTextures() {}
    // A new clip fed by the download, or null when it cannot take it.
    virtual Object* CreateAudioClipFromWebStream(AudioDownload* /*download*/, bool /*is3D*/, bool /*stream*/,
                                                 bool /*compressed*/, int /*type*/)
    {
        return nullptr;
    }
    // A new clip of the encoded bytes named after the path's last component, or null.
    virtual Object* CreateAudioClipFromMemory(const std::string& /*path*/, const uint8_t* /*bytes*/,
                                              size_t /*length*/)
    {
        return nullptr;
    }
    virtual bool IsSupportedDownloadType(const std::string& /*extension*/) { return false; }
    virtual void* GetOrCreateCustomFilterUnit(void* /*filter*/) { return nullptr; }
    virtual void* CreateCustomFilter(Object* /*behaviour*/) { return nullptr; }
    // The behaviour's custom filter when it has one; the module keeps filters by instance ID.
    virtual void* FindCustomFilter(Object* /*behaviour*/) { return nullptr; }
    // Deletes the behaviour's custom filter (its unit with it), when it has one.
    virtual void DeleteCustomFilter(Object* /*behaviour*/) {}
    virtual void* GetCustomFilterUnit(void* /*filter*/) { return nullptr; }
    virtual void SetUnitBypass(void* /*unit*/, bool /*bypass*/) {}
    virtual void AwakeAudioManager(int /*mode*/) {}
};

namespace Kelvo
{
struct SkeletonPose;
}
class Object;

// What a skinned mesh hands a bone-matrix job: the Animator's global skeleton pose, the skeleton
// node of each bone, the base matrix, the bind poses and the output, `count` of each.
struct BoneMatrixJobRecord
{
    const Kelvo::SkeletonPose* globalPose;
    const uint16_t* nodeIndices;
    const Matrix4x4f* baseMatrix;
    const Matrix4x4f* bindPoses;
    Matrix4x4f* output;
    int32_t count;
};

// The animation module as skinned meshes reach it: the bones of an Animator whose transform
// hierarchy was stripped come from its skeleton pose. `animator` is an Animator component.
class IAnimation
{
public:
    using BoneMatrixJob = void* (*)(void* record);
    virtual const Kelvo::SkeletonPose* GetGlobalSkeletonPose(Object& animator) = 0;
    virtual bool GetBoneMatrices(Object& animator, const uint16_t* nodeIndices, int count, Matrix4x4f* out) = 0;
    virtual BoneMatrixJob GetBoneMatrixJob() = 0;
    virtual bool MapBoneHashes(Object& animator, const uint32_t* hashes, int count, int16_t* nodeIndices) = 0;
    virtual ~IAnimation() {}
};

class Animation;
// One legacy animation state as networking exchanges it.
struct NetworkAnimationState
{
    bool enabled;
    float weight;
    float time;
};

// The component handed in is a legacy Animation (class 111 or derived): callers check its
// class first.
class IAnimationStateNetworkProvider
{
public:
    // The component's state count (its states built first), then one record per state.
    virtual int GetStateCount(Movra::Component& /*animation*/) { return 0; }
    virtual void WriteStates(Movra::Component& /*animation*/, NetworkAnimationState* /*records*/, int /*count*/) {}
    virtual void ReadStates(Movra::Component& /*animation*/, const NetworkAnimationState* /*records*/, int /*count*/) {}

protected:
    // The animation module frees its provider by its own type, never through this interface.
    ~IAnimationStateNetworkProvider() = default;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    // The managed argument of a 2D collision message, built from the native record the
    // message carries, or null.
    virtual tressel::Object* MakeScriptCollision2D(void* /*record*/) { return nullptr; }
};

IPhysics* GetPhysicsInterface();
void SetPhysicsInterface(IPhysics* physics);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
ITerrainManager* GetTerrainManagerInterface();
void SetTerrainManagerInterface(ITerrainManager* terrain);
IAudio* GetAudioInterface();
void SetAudioInterface(IAudio* audio);
IAnimation* GetAnimationInterface();
void SetAnimationInterface(IAnimation* animation);
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IPhysics2D* GetPhysics2DInterface();
void SetPhysics2DInterface(IPhysics2D* physics2D);

// A box as the raycaster batches it: a caller's number and two corners (28 bytes).
struct BoxRecord
{
    int32_t id;
    Vector3f min;
    Vector3f max;
};

// A box as centre and half extents (24 bytes).
struct CenterExtentBox
{
    Vector3f center;
    Vector3f extents;
};

// Smallest and largest coordinate per axis over both corners of every record;
// no records give +infinity as the minimum and -infinity as the maximum.
void BoundsOfBoxRecords(const BoxRecord* records, size_t count, Vector3f& outMin, Vector3f& outMax);
// True at the first box that overlaps the record on every axis (touching counts).
bool BoxOverlapsAnyBox(const BoxRecord& record, const CenterExtentBox* boxes, size_t count);

static_assert(sizeof(BoxRecord) == 28, "box records are 28 bytes");
static_assert(sizeof(CenterExtentBox) == 24, "centre boxes are 24 bytes");
