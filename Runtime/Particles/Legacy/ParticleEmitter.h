#pragma once
// The older particle components' emitters. An emitter owns its game object's particle array
// and tells the animator, collider and renderer on the same object what they need to know
// (ParticleEmitterInfo); the two concrete emitters differ only in where particles are born.
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Rand.h"
#include "Runtime/Scene/Transform.h"

class Mesh;
class ParticleAnimator;

// One legacy particle; color is RGBA bytes in memory order (red in the low byte of the word).
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    uint32_t color;
};

typedef std::vector<Particle, STLAllocator<Particle>> LegacyParticleArray;

// The emitter's particle array is charged to 12 "Particles".
constexpr MemoryLabel kLegacyParticleLabel = 12;

// Box around particle positions, kept as min and max while particles are walked.
struct ParticleBox
{
    Vector3f min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    Vector3f max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()};

    void Reset() { *this = ParticleBox(); }
    void Encapsulate(const Vector3f& p)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (p[axis] < min[axis])
                min[axis] = p[axis];
            if (p[axis] > max[axis])
                max[axis] = p[axis];
        }
    }
    bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

struct ParticleEmitterInfo
{
    ParticleBox aabb;
    float maxParticleSize = 0.0f;
    float maxEmitterParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    bool hadEverEmitOn = false;
    bool isEmitOn = false;
};

enum { kMaxLegacyParticles = 16250 };

class ParticleEmitter : public Component
{
public:
    static constexpr int kClassId = 88;
    static const char* GetClassStringStatic() { return "ParticleEmitter"; }
    ParticleEmitter(MemoryLabel label, int mode);
    ~ParticleEmitter() override;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void Deactivate(int operation) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The per-frame entry of the player loop: the time manager's delta time.
    static void UpdateAll();
    // The same walk with a given delta time (also what InitParticles reads as the frame's).
    static void UpdateAllWithDelta(float dt);
    static size_t GetUpdateListSize();
    // Run after every frame's walk of the list (the trace).
    static void SetAfterUpdateHook(void (*hook)());
    // Calls the function on every listed emitter in list order (it must not unlist any).
    template <class Function>
    static void ForEachListed(Function&& function)
    {
        for (ParticleEmitter* emitter = FirstListed(); emitter != nullptr; emitter = emitter->m_ListNext)
            function(*emitter);
    }
    static ParticleEmitter* FirstListed();
    // The delta time of the frame being updated.
    static float GetFrameDeltaTime();

    void Update(float dt);
    void EmitForFrame(float dt);
    void EmitParticles(unsigned count, float inverseDt);
    void ComputeEmissionFrame(float inverseDt, Vector3f& baseVelocity, Matrix3x3f& emissionMatrix);
    void InitParticleEnergy(Rand& generator, Particle& particle, float dt) const;
    void ResetEmitterPosition();
    void ClearParticles() { m_Particles.clear(); }
    void UpdateManagerState(bool listed);
    bool IsListed() const { return m_Listed; }

    virtual void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                               const Matrix3x3f& emissionMatrix, size_t firstIndex) = 0;

    LegacyParticleArray& GetParticles() { return m_Particles; }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }
    const Vector3f& GetCurrentEmitterPosition() const { return m_CurrentEmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

    // The four process-wide generators and their seeding (program start and every level load,
    // where each generator's class re-seeds its own).
    static Rand& EmitterRand();
    static Rand& EllipsoidRand();
    static Rand& MeshRand();
    static Rand& AnimatorRand();
    // The emitter, ellipsoid and mesh generators together.
    static void ReseedEmitterGenerators();
    static void ReseedEmitterGenerator();
    static void ReseedEllipsoidGenerator();
    static void ReseedMeshGenerator();
    static void ReseedAnimatorGenerator();

    // Settings, public as plain data: scripts and tests set them directly.
    bool m_Enabled = true;
    bool m_Emit = true;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity;
    Vector3f localVelocity;
    Vector3f rndVelocity;
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity;
    float angularVelocity = 0.0f;
    float rndAngularVelocity = 0.0f;
    bool rndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

protected:
    // The steps shared by both emitters, each drawing from the given generator.
    Vector3f PathPosition(Rand& generator, const Vector3f& baseVelocity, float dt) const;
    Vector3f RandomVelocity(Rand& generator, const Matrix3x3f& emissionMatrix) const;
    void FinishParticle(Rand& generator, Particle& particle);

    Vector3f m_CurrentEmitterPosition;
    Vector3f m_PreviousEmitterPosition;
    LegacyParticleArray m_Particles{STLAllocator<Particle>(kLegacyParticleLabel)};
    ParticleEmitterInfo m_Info;
    float m_EmissionRemainder = 0.0f;
    bool m_FirstEmission = true;

private:
    bool m_Listed = false;
    ParticleEmitter* m_ListPrevious = nullptr;
    ParticleEmitter* m_ListNext = nullptr;
};

template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Enabled, "m_Enabled", 1);
        transfer.Transfer(m_Emit, "m_Emit", 0x800);
        transfer.Align();
        transfer.Transfer(minSize, "minSize", 0x800);
        transfer.Transfer(maxSize, "maxSize", 0x800);
        transfer.Transfer(minEnergy, "minEnergy", 0x800);
        transfer.Transfer(maxEnergy, "maxEnergy", 0x800);
        transfer.Transfer(minEmission, "minEmission", 0x800);
        transfer.Transfer(maxEmission, "maxEmission", 0x800);
        transfer.Transfer(worldVelocity, "worldVelocity", 0x800 | 0x200000);
        transfer.Transfer(localVelocity, "localVelocity", 0x800 | 0x200000);
        transfer.Transfer(rndVelocity, "rndVelocity", 0x800 | 0x200000);
        transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
        transfer.Transfer(tangentVelocity, "tangentVelocity", 0x200000);
        transfer.Transfer(angularVelocity, "angularVelocity", 0x800);
        transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", 0x800);
        transfer.Transfer(rndRotation, "rndRotation", 0x800);
        transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
        transfer.Transfer(m_OneShot, "m_OneShot");
    }
}

class EllipsoidParticleEmitter : public ParticleEmitter
{
public:
    static constexpr int kClassId = 15;
    static const char* GetClassStringStatic() { return "EllipsoidParticleEmitter"; }
    EllipsoidParticleEmitter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& emissionMatrix,
                       size_t firstIndex) override;

    Vector3f m_Ellipsoid{1.0f, 1.0f, 1.0f};
    float m_MinEmitterRange = 0.0f;
};

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Align();
        transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800 | 0x200000);
        transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
    }
}

class MeshParticleEmitter : public ParticleEmitter
{
public:
    static constexpr int kClassId = 87;
    static const char* GetClassStringStatic() { return "MeshParticleEmitter"; }
    MeshParticleEmitter(MemoryLabel label, int mode);
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& emissionMatrix,
                       size_t firstIndex) override;

    // Takes the mesh of the game object's mesh filter.
    void SetMesh(int32_t meshInstanceID) { m_Mesh.SetInstanceID(meshInstanceID); }
    int32_t GetMeshID() const { return m_Mesh.GetInstanceID(); }
    int32_t GetVertexCursor() const { return m_VertexCursor; }
    void SetVertexCursor(int32_t cursor) { m_VertexCursor = cursor; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

private:
    PPtr<Mesh> m_Mesh;
    int32_t m_VertexCursor = 0;
};

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        return;
    }
    else
    {
        transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
        transfer.Transfer(m_Systematic, "m_Systematic");
        transfer.Align();
        transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
        transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
        transfer.Transfer(m_Mesh, "m_Mesh");
    }
}

// Hands a mesh filter's mesh to the mesh emitter of the same game object, if there is one.
void PassMeshToParticleEmitter(Movra::GameObject& gameObject, int32_t meshInstanceID);
