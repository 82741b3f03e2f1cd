#pragma once
// ParticleSystem: the component that simulates one particle effect. It owns its stored
// settings, sixteen modules and two particle buffers; every frame each playing system emits,
// ages and moves its particles in one job on the worker threads. ParticleSystemRenderer holds
// the renderer's settings and mesh slots; every main-thread change to either waits for the
// jobs first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

class Mesh;
class ParticleSystemRenderer;
struct ParticleRenderData;

// The stored settings of a system: cycle, delay, speed, seed and the four switches.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
    void CheckConsistency();
};

class ParticleSystem;

// One sub-emitter of a frame update: its emission settings, for birth its cycle (start delay and
// duration), and the system.
struct ParticleSubEmitterEntry
{
    EmissionData emission;
    float startDelay = 0.0f;
    float duration = 0.0f;
    ParticleSystem* system = nullptr;
};

// A sub-emission queued for the main thread; position and velocity are in world space.
struct ParticleSubEmission
{
    ParticleSystemEmissionState emission;
    Vector3f position;
    Vector3f velocity;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t totalCount = 0;
    int32_t rateCount = 0;
    float step = 0.0f;
    float time = 0.0f;
    float age = 0.0f;
};

// What a system's update keeps between frames; never stored.
struct ParticleSystemRuntimeState
{
    float accumulatedTime = 0.0f;
    float delayRemaining = 0.0f;
    bool playing = false;
    bool restartOnPlay = true;
    bool emissionStopped = false;
    // Rays still available in this frame, and the first particle of the next ray window.
    int64_t collisionBudgetThisStep = 0;
    int64_t rayCursor = 0;
    // The collision planes of this frame, in the simulation space.
    std::vector<ParticleCollisionPlane> collisionPlanes;
    // Sub-emitters resolved for this frame update, by kind (birth, collision, death), and the
    // sub-emissions queued by the update job for the main thread.
    std::vector<ParticleSubEmitterEntry> subEmitters[3];
    std::vector<ParticleSubEmission> pendingSubEmissions;
    // The emission batches of a closed-form pass.
    std::vector<ParticleEmissionBatch> batches;
    size_t pendingCapacity = 0;
    // This frame's collision figures, for the trace.
    int64_t raysGranted = 0;
    int64_t raysCast = 0;
    int64_t cacheHits = 0;
    int32_t messagesSent = 0;
    bool isSubEmitter = false;
    bool inFrameUpdate = false;
    bool supportsClosedForm = true;
    bool closedFormBlocked = false;
    bool culled = false;
    double culledTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    Vector3f boundsMin;
    Vector3f boundsMax;
    float time = 0.0f;
    ParticleSystemEmissionState emission;
    // What the renderer draws with, taken on the main thread for the jobs to read.
    int32_t renderMode = 0;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    // The last frame's update, for the trace: steps run and the job group (0 none, 1 plain,
    // 2 collision).
    int32_t lastSteps = 0;
    int32_t lastJobGroup = 0;
    // The wind zones as the external forces module saw them at the start of this frame.
    std::vector<WindZoneSnapshot> windZones;

    ParticleSystemRuntimeState();
};

class ParticleSystem : public Component
{
public:
    static constexpr int kClassId = 198;
    static const char* GetClassStringStatic() { return "ParticleSystem"; }
    ParticleSystem(MemoryLabel label, int mode);
    ~ParticleSystem() override;
    void Reset() override;
    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    void WillDestroyComponent() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The frame: prepare every listed system and start its job; wait for the plain group and
    // finish every system; the frame's end (stopped systems leave the list).
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs();
    // The same with a given frame delta time, for callers that drive time themselves.
    static void BeginUpdateAllWithDelta(float dt);
    static bool IsUpdatePending();

    void Play(bool withPrewarm = true);
    void Stop();
    void Clear(bool finish = true);
    // Restarts and runs the given span of time at once, in fixed steps.
    void Simulate(float seconds);
    // The span of time that can still matter for a jump of T seconds and the cycle time it
    // starts at; false when nothing would be alive or the step cannot be represented.
    bool ComputeSimulationWindow(float seconds, float& span, float& startTime);
    // The longest chain of sub-emitter lifetimes below this system, added to x; each system of
    // a chain counts once, so chains leading back to a system already on them end.
    float GetMaxSubEmitterLifetime(float x) const;

    // Ray budget of the frame over every listed system, from the quality level's budget.
    static void DistributeRaycastBudget();
    static void DistributeRaycastBudget(int budget);
    bool TakesPartInRaycasts();
    // "OnParticleCollision" from the list filled last, once per body.
    void SendCollisionMessages();
    int32_t GetCollisionBudget() const { return m_CollisionBudget; }
    int32_t GetCollisionFrameCountdown() const { return m_CollisionFrameCountdown; }

    // Removes a particle (the last one moves into its place), firing its death sub-emitters.
    void KillParticle(ParticleSystemParticles& ps, size_t index, size_t& count);
    // Sub-emitters of the kind (0 birth, 1 collision, 2 death) for one particle.
    void TriggerSubEmitter(ParticleSystemEmissionState& emission, const ParticleSubEmitterEntry& entry,
                           ParticleSystemParticles& ps, int kind, int index, size_t particle, float time, float step,
                           float length);
    void TriggerSubEmitters(ParticleSystemParticles& ps, int kind, size_t particle);
    void GetParentWorldMotion(const ParticleSystemParticles& ps, size_t particle, Vector3f& position,
                              Vector3f& velocity) const;
    void EmitFromSubEmission(const ParticleSubEmission& record, bool toSecondary);
    void FlushSubEmissions();
    // Closed form: the batches a pass records, then every survivor computed from its age.
    void RecordEmissionBatch(size_t rateCount, size_t totalCount, float cycleTime, float step);
    void RebuildClosedForm();

    void PrepareUpdate(bool fixedStep, float dt);
    // The simulation of one frame of this system; the job body.
    void Update(ParticleSystemParticles& ps, bool fixedStep, bool closedForm, int32_t collisionBudget, float dt);
    void EndUpdate();
    void UpdateBounds();
    void MergeSecondaryBuffer();
    // Asks the renderer what it draws now (main thread).
    bool CanUseClosedForm();
    bool ComputeSupportsClosedForm() const;
    void OnRendererBecameVisible();
    void OnRendererBecameInvisible();
    void EnsureRotationalSpeed();
    void EnsureAxisOfRotation();
    void GetTileCounts(int& tilesX, int& tilesY) const;
    // Fills the render copies of particles [first, end) from their stored colours and sizes,
    // shaped by the colour, size, texture sheet and by-speed modules.
    void PrepareRenderData(const ParticleSystemParticles& ps, ParticleRenderData& data, size_t first,
                           size_t end, bool withFrames);

    static float ComputeSubStep(bool fixedStep, float scaledTime);
    static uint32_t NextAutomaticSeed();

    size_t GetParticleCount() const { return m_Particles.GetCount(); }
    ParticleSystemParticles& GetParticles() { return m_Particles; }
    ParticleSystemParticles& GetSecondaryParticles() { return m_SecondaryParticles; }
    ParticleSystemSettings& GetSettings() { return m_Settings; }
    ParticleSystemRuntimeState& GetState() { return m_State; }
    const ParticleSystemRuntimeState& GetState() const { return m_State; }

    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return m_State.emissionStopped; }
    float GetTime() const { return m_State.time; }
    bool IsInUpdateList() const { return m_ListIndex >= 0; }
    static size_t GetUpdateListSize();
    static ParticleSystem* GetListedSystem(size_t index);

    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }

    // The collision budget of this frame (rays granted to the job); a budget of at least 1
    // puts the job in the collision group.
    void SetCollisionBudget(int32_t budget) { m_CollisionBudget = budget; }

private:
    void AddToList();
    void RemoveFromList();
    void Cull();
    // As CanUseClosedForm, with the render mode of the last look at the renderer.
    bool ClosedFormAllowed() const;
    void ReadTransform();
    void RunSteps(ParticleSystemParticles& ps, float step, bool closedForm);
    void StepParticles(ParticleSystemParticles& ps, size_t fromIndex, float dt);
    void UpdateModules(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt);
    void AdvanceTime(float dt);
    void Emit(ParticleSystemParticles& ps, size_t rateCount, size_t totalCount, float cycleTime, float step,
              int laterSteps);
    void EmitParticles(ParticleSystemEmissionState& emission, const Matrix4x4f& matrix, ParticleSystemParticles& ps,
                       size_t fromIndex, size_t rateCount, const Vector3f& emitterVelocity, float step,
                       float cycleTime, int laterSteps);
    size_t PrepareSubEmitters();
    size_t EstimateSubEmissionCapacity(float dt) const;
    void UpdateBirthSubEmitters(ParticleSystemParticles& ps, size_t first, size_t end, float dt);
    size_t GetEmissionRoom(const ParticleSystemParticles& ps) const;
    void ResetModuleSeeds();
    template <class TransferFunction>
    void CheckAfter(TransferFunction&, void (ParticleSystem::*check)());
    void CheckSettings() { m_Settings.CheckConsistency(); }
    void CheckInitial() { m_InitialModule.CheckConsistency(); }
    void CheckShape() { m_ShapeModule.CheckConsistency(); }
    void CheckEmission() { m_EmissionModule.CheckConsistency(); }
    void CheckUV() { m_UVModule->CheckConsistency(); }
    void CheckClampVelocity() { m_ClampVelocityModule->CheckConsistency(); }
    void CheckSizeBySpeed() { m_SizeBySpeedModule->CheckConsistency(); }
    void CheckRotationBySpeed() { m_RotationBySpeedModule->CheckConsistency(); }
    void CheckColorBySpeed() { m_ColorBySpeedModule->CheckConsistency(); }
    void CheckCollision() { m_CollisionModule->CheckConsistency(); }
    ParticleSystemRenderer* GetRenderer();
    static void* UpdateJob(void* system);

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_SecondaryParticles;
    ParticleSystemSettings m_Settings;
    ParticleSystemRuntimeState m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    float m_JobDeltaTime = 1.0f;
    int32_t m_CollisionQualitySeen = 0;
    int32_t m_CollisionFrameInterval = 0;
    int32_t m_CollisionFrameCountdown = 0;
    int32_t m_CollisionBudget = 0;
    int32_t m_ListIndex = -1;
    // Steps run by the current frame's update.
    int32_t m_StepsThisFrame = 0;
};

template <class TransferFunction>
void ParticleSystem::CheckAfter(TransferFunction&, void (ParticleSystem::*check)())
{
    (this->*check)();
}

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    m_Settings.Transfer(transfer);
    CheckAfter(transfer, &ParticleSystem::CheckSettings);
    transfer.Transfer(m_InitialModule, "InitialModule");
    CheckAfter(transfer, &ParticleSystem::CheckInitial);
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    CheckAfter(transfer, &ParticleSystem::CheckShape);
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    CheckAfter(transfer, &ParticleSystem::CheckEmission);
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    CheckAfter(transfer, &ParticleSystem::CheckUV);
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    CheckAfter(transfer, &ParticleSystem::CheckClampVelocity);
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    CheckAfter(transfer, &ParticleSystem::CheckSizeBySpeed);
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    CheckAfter(transfer, &ParticleSystem::CheckRotationBySpeed);
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    CheckAfter(transfer, &ParticleSystem::CheckColorBySpeed);
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    CheckAfter(transfer, &ParticleSystem::CheckCollision);
    transfer.Transfer(*m_SubModule, "SubModule");
    if constexpr (TransferFunction::kIsReading)
    {
        m_State.supportsClosedForm = ComputeSupportsClosedForm();
        m_State.closedFormBlocked = true;
    }
}

// The player's particle trace: at the end of every frame's update, one line per listed system
// with its name, particle count, playing flag, steps run, job group and bounds.
void SetParticleTrace(bool enabled);
// The frame number the trace prints (the shell's frame); null: 0.
void SetParticleTraceFrameSource(unsigned (*source)());
bool IsParticleTraceEnabled();
// The trace lines of every listed system (also what the trace prints).
std::string DescribeParticleSystems(unsigned frame);

// Adds the class registrations of ParticleSystem (198) and ParticleSystemRenderer (199).
void RegisterParticleClasses();

#include "Runtime/Particles/ParticleSystemRenderer.h"
