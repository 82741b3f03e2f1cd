#pragma once
// The sixteen modules of a particle system with their stored fields, defaults and
// consistency checks, in the order the system stores them. Each module's transfer begins with
// "enabled" and an alignment. The emission and initial modules also count and start particles
// here; the behaviour of the others belongs to their own update code.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleCollision.h"
#include "Runtime/Particles/Rand.h"

class Mesh;
class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemRuntimeState;
struct ParticleEmissionBatch;
struct Matrix4x4f;
class Transform;

namespace ParticleClamp
{
// NaN counts as the lower bound: damaged data never leaves a field outside its range.
inline float AtLeast(float v, float lo)
{
    return v >= lo ? v : lo;
}
inline float Between(float v, float lo, float hi)
{
    return v >= lo ? (v <= hi ? v : hi) : lo;
}
inline int Between(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace ParticleClamp

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool isEnabled) : enabled(isEnabled) {}
    virtual ~ParticleSystemModule() = default;

    template <class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};

// A speed range (minimum, maximum) stored as a "Vector2f".
struct SpeedRange
{
    float x = 0.0f;
    float y = 1.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// The physics gravity that the initial module scales; (0, 0, 0) until the physics module
// installs its query.
void SetParticleGravityQuery(Vector3f (*query)());
bool HasParticleGravityQuery();

class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }
    // The most particles one system may hold, whatever its data asks for.
    static constexpr int kParticleLimit = 100000;

    InitialModule();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enabled = true;
        TransferBase(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }
    void CheckConsistency();
    void ResetSeed(const ParticleSystemSettings& settings);
    void Start(const ParticleSystemSettings& settings, ParticleSystemParticles& ps, const Matrix4x4f& matrix,
               size_t fromIndex, float cycleTime);
    // Appends the particles of a closed-form emission batch that are still alive at its age.
    void StartFromBatch(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                        ParticleSystemParticles& ps, const ParticleEmissionBatch& batch);
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state) const;
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
    Rand random;
};

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }
    ShapeModule() : ParticleSystemModule(true) {}
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
    }
    void CheckConsistency();
    void ResetSeed(const ParticleSystemSettings& settings);
    // Links the mesh and rebuilds its cache (the owner reseeds every module's generator).
    void OnAfterLoad(ParticleSystem& owner);
    // Places and aims particles [fromIndex, count) of a fresh emission.
    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& matrix, size_t fromIndex, float cycleTime);
    // Offset p (scaled, then turned by the matrix) added to the position; the speed kept along
    // direction d; the axis of rotation from d (or from the offset).
    void ApplyEmission(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& ps, size_t index,
                       Vector3f offset, Vector3f direction, bool withRandomDirection);
    // The box of the predicted bounds from the shape: its own extent (scaled), widened by the
    // travel a particle may make from it at the low and high start travel a and b.
    void GetBounds(Vector3f& lo, Vector3f& hi, const Vector3f& scale, float lowTravel, float highTravel) const;

    // Mesh emission: the caches are built on the main thread; emission reads only them.
    struct MeshVertex
    {
        Vector3f position;
        Vector3f normal;
        ColorRGBA32 color;
    };
    struct MeshTriangle
    {
        float area;
        uint16_t indices[3];
    };
    void LinkMesh(ParticleSystem& owner);
    void UnlinkMesh();
    void ForgetMesh();
    // A mesh destroyed without telling its users is forgotten too (main thread, before jobs).
    void ForgetMeshIfDestroyed();
    void RebuildMeshCache();
    bool HasResolvedMesh() const { return m_MeshID != 0; }
    const std::vector<MeshVertex>& GetVertexCache() const { return m_Vertices; }
    const std::vector<MeshTriangle>& GetTriangleCache() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }

    int32_t type = 4;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    int32_t placementMode = 0;
    PPtr<Mesh> mesh;
    bool randomDirection = false;
    Rand random;

private:
    void PlaceOnMesh(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& ps, size_t index);

    // The linked mesh by instance ID (0: none), so that a destroyed mesh reads as none.
    int32_t m_MeshID = 0;
    ParticleSystem* m_Owner = nullptr;
    std::vector<MeshVertex> m_Vertices;
    std::vector<MeshTriangle> m_Triangles;
    float m_TotalArea = 0.0f;
    Vector3f m_MeshBoundsMin{0, 0, 0};
    Vector3f m_MeshBoundsMax{0, 0, 0};
};

// Registers the particle system's handlers of its shape mesh's change and deletion messages.
void InitializeParticleShapeMessages();

// Modules with an "inWorldSpace" switch work in their own space; this gives the matrix that
// turns their vectors into the simulation space (false and the identity when the two are the
// same), and in the two-matrix form also the way back.
bool GetModuleSpaceConversion(const ParticleSystemSettings& settings, bool inWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation);
bool GetModuleSpaceConversion(const ParticleSystemSettings& settings, bool inWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation, Matrix4x4f& toModule);

enum EmissionType
{
    kEmissionTime = 0,
    kEmissionDistance = 1,
};

// The emission settings a count is made from; also copied per frame for sub-emitters.
struct EmissionData
{
    int32_t type = kEmissionTime;
    MinMaxCurve rate;
    float burstTime[4] = {0, 0, 0, 0};
    uint16_t burstParticleCount[4] = {30, 30, 30, 30};
    uint8_t burstCount = 0;
};

// Fractional emission carried between steps.
// Particles emitted by one step of a closed-form pass: when (cycle time at the step's end),
// how long ago, and how the rate particles were spaced within the step.
struct ParticleEmissionBatch
{
    float time = 0.0f;
    float age = 0.0f;
    float accumulator = 0.0f;
    float spacing = 0.0f;
    int32_t count = 0;
    uint64_t rateCount = 0;
};

struct ParticleSystemEmissionState
{
    float emissionInterval = 0.0f;
    float accumulator = 0.0f;
    void Clear()
    {
        emissionInterval = 0.0f;
        accumulator = 0.0f;
    }
};

class EmissionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "EmissionModule"; }
    EmissionModule() : ParticleSystemModule(true) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(data.type, "m_Type");
        transfer.Transfer(data.rate, "rate");
        transfer.Transfer(data.burstParticleCount[0], "cnt0");
        transfer.Transfer(data.burstParticleCount[1], "cnt1");
        transfer.Transfer(data.burstParticleCount[2], "cnt2");
        transfer.Transfer(data.burstParticleCount[3], "cnt3");
        transfer.Transfer(data.burstTime[0], "time0");
        transfer.Transfer(data.burstTime[1], "time1");
        transfer.Transfer(data.burstTime[2], "time2");
        transfer.Transfer(data.burstTime[3], "time3");
        transfer.Transfer(data.burstCount, "m_BurstCount");
        transfer.Align();
    }
    void CheckConsistency();

    // Counts for one step from cycle time t0 to t1 (time mode) or for the emitter's travel
    // (distance mode); total includes the bursts. Counts never exceed room: the caller's free
    // space, applied in floating point so that any rate converts safely.
    static void ComputeEmissionCount(ParticleSystemEmissionState& state, const EmissionData& data,
                                     const Vector3f& emitterVelocity, float t0, float t1, float dt, float length,
                                     size_t room, size_t& totalCount, size_t& rateCount);

    EmissionData data;
};

class SizeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeModule"; }
    SizeModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
    // Scales the render sizes [first, end) by the curve at each particle's age.
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);
    MinMaxCurve curve;
};

class RotationModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationModule"; }
    RotationModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
    // Adds the angular speed at each particle's age to its rotational speed.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end);
    // Adds the rotation gained since birth to every particle.
    void ApplyClosedForm(ParticleSystemParticles& ps) const;
    MinMaxCurve curve;
};

class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }
    ColorModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    // Tints the render colours [first, end) by the gradient at each particle's age.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end);
    MinMaxGradient gradient;
};

class UVModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "UVModule"; }
    UVModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    void CheckConsistency();
    void GetTiles(int& outTilesX, int& outTilesY) const
    {
        outTilesX = tilesX;
        outTilesY = tilesY;
    }
    // The sheet position in 0..1 of particles [first, end).
    void Update(const ParticleSystemParticles& ps, float* frames, size_t first, size_t end);

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "VelocityModule"; }
    VelocityModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    // Adds the curves' velocity to the animated velocity of [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t first, size_t end);
    // The displacement since birth into positions and the current value into animated velocity.
    void ApplyClosedForm(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleSystemParticles& ps);
    // Every displacement of a whole life of at most maxLifetime, in the system's local space.
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& localToWorld, float maxLifetime) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};

class ForceModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ForceModule"; }
    ForceModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    // Adds force × dt to the velocity of [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t first, size_t end, float dt);
    // The velocity and position gained since birth.
    void ApplyClosedForm(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleSystemParticles& ps);
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& localToWorld, float maxLifetime) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    Rand random;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    ExternalForcesModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    // The frame's snapshot of every wind zone (main thread), and its release.
    void PrepareZones(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    static void ReleaseZones(ParticleSystemRuntimeState& state);
    // Adds the zones' pushes × dt to the velocity of [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t first, size_t end, float dt) const;
    float multiplier = 1.0f;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    ClampVelocityModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    void CheckConsistency();
    // Slows the total velocity of [first, end) towards the limits, writing only velocity.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t first, size_t end);
    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range", 0x200000);
    }
    void CheckConsistency();
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);
    MinMaxCurve curve;
    SpeedRange range;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range", 0x200000);
    }
    void CheckConsistency();
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& ps, size_t first, size_t end);
    MinMaxCurve curve;
    SpeedRange range;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
    }
    void CheckConsistency();
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end);
    MinMaxGradient gradient;
    SpeedRange range;
};

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    enum { kPlaneCount = 6 };
    CollisionModule() : ParticleSystemModule(false) { collidesWith.m_Bits = 0xFFFFFFFFu; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kPlaneCount; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }
    void CheckConsistency();
    // The planes of this frame in the simulation space, from the plane transforms (main thread).
    void PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    static void ReleasePlanes(ParticleSystemRuntimeState& state);
    // Collides particles [first, count) of the step with the planes or the world; may kill.
    void Update(ParticleSystem& system, ParticleSystemParticles& ps, size_t first, float dt);
    // Plane hits of particles [first, count): the first plane each centre is within radius of
    // or behind. Answers the number of hits.
    size_t FindPlaneHits(ParticleCollisionHit* hits, const ParticleSystemRuntimeState& state,
                         const ParticleSystemParticles& ps, size_t first, float radius) const;
    // The contact response of every particle from first on that has a hit; kills shrink the buffer.
    void Respond(const ParticleCollisionStep& step, ParticleSystem& system, ParticleSystemParticles& ps,
                 ParticleCollisionHit* hits, size_t first, float dt) const;
    // Puts particle i back on the near side of the contact, reflects its motion, and does the
    // contact's sub-emission, energy loss and event; v is its total velocity.
    void Bounce(ParticleSystem& system, ParticleSystemParticles& ps, size_t i, const ParticleCollisionStep& step,
                const Vector3f& v, const ParticleCollisionContact& contact) const;
    // World ray casts of one step: the rays cast and the particles left to the cache.
    void FindWorldHits(ParticleCollisionHit* hits, const ParticleSystemSettings& settings,
                       const ParticleSystemRuntimeState& state, const ParticleSystemParticles& ps, size_t first,
                       size_t windowStart, int64_t budget, float dt, size_t& raysCast, size_t& cacheLookups);
    void LookupCachedHits(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                          const ParticleSystemParticles& ps, ParticleCollisionHit* hits, size_t first, size_t end,
                          float dt, size_t& cacheHits) const;

    // Surfaces of earlier world hits (type 1 with quality above 0).
    CollisionVoxelCache cache;
    int32_t type = 0;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    PPtr<Transform> planes[kPlaneCount];
};

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    SubModule() : ParticleSystemModule(false) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }
    // The resolving references of a kind (0 birth, 1 collision, 2 death), first then second;
    // the count (0 to 2). The index of a sub-emitter is its place in this list.
    int GetSubEmitters(int kind, ParticleSystem* out[2]) const;
    int CountSubEmitters(int kind) const;
    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};
