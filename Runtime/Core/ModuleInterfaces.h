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
// A cooked physics mesh and a cooked data stream: the physics module's own types.
struct PhysicsMesh;
struct PhysicsCookedStream;

// The operations of each interface are added by the module that implements it.
class IPhysics
{
public:
    virtual ~IPhysics() {}
    // Sets a capsule collider's height through its own setter (primitive creation).
    virtual void SetCapsuleHeight(Movra::Component& /*collider*/, float /*height*/) {}

    // Collision meshes of a Mesh: kind 0 is a triangle mesh, kind 1 a convex mesh. What the
    // module makes it takes back through the matching release; null means nothing was made.
    virtual PhysicsMesh* CookMesh(Mesh& /*mesh*/, int /*kind*/, const Matrix4x4f& /*transform*/) { return nullptr; }
    virtual PhysicsCookedStream* CookMeshToStream(Mesh& /*mesh*/, int /*kind*/) { return nullptr; }
    virtual PhysicsMesh* CreateMeshFromStream(int /*kind*/, const PhysicsCookedStream& /*stream*/) { return nullptr; }
    virtual void ReleaseTriangleMesh(PhysicsMesh* /*mesh*/) {}
    virtual void ReleaseConvexMesh(PhysicsMesh* /*mesh*/) {}
    virtual void FreeCookedStream(PhysicsCookedStream* /*stream*/) {}
    // The main scene's gravity; (0, 0, 0) without physics.
    virtual Vector3f GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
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

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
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
    virtual void* GetCustomFilterUnit(void* /*filter*/) { return nullptr; }
    virtual void SetUnitBypass(void* /*unit*/, bool /*bypass*/) {}
    virtual void AwakeAudioManager(int /*mode*/) {}
};

class IAnimation
{
public:
    virtual ~IAnimation() {}
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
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
// Nothing in this system reads the 2D physics interface back.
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
