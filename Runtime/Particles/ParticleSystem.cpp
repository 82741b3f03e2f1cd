/*
 * Keeps the particle systems that play or hold particles in one global list and carries them
 * through each frame. BeginUpdateAll prepares the listed systems on the calling thread and then
 * runs Update for each, as a job where possible; Update cuts the frame into sub-steps that age,
 * move, kill and emit particles. SyncJobs waits for the jobs and runs EndUpdate, which flushes
 * sub-emissions and hands the box to the renderer. EndUpdateAll then sends collision messages and
 * drops systems that have run dry. Between begin and end the jobs own the particle buffers, so
 * code that changes a system calls SyncJobs first.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Concurrency/JobScheduler.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

namespace ParticleSystemUnit
{
// Systems that are simulated or still hold particles, in the order they joined.
std::vector<ParticleSystem*>& List()
{
    // Allocated on the heap and not deleted, so the list still exists when systems are destroyed
    // late in program exit and unlink themselves.
    static std::vector<ParticleSystem*>* s_List = [] {
        auto* list = new std::vector<ParticleSystem*>();
        list->reserve(32);
        return list;
    }();
    return *s_List;
}

bool g_Trace = false;
unsigned (*g_TraceFrameSource)() = nullptr;
// True from the moment jobs are about to be submitted until SyncJobs has waited for them. While it
// is false, SyncJobs returns at once, so it can be called freely.
bool g_UpdatePending = false;
// The group SyncJobs still has to wait for, -1 when there is none. The collision group needs no
// such variable, as BeginUpdateAllWithDelta waits for it itself.
JobGroupID g_PlainGroup = -1;
// Delta of the latest begin call. The end of the frame reads it to tell whether the frame was long
// enough to have been simulated at all.
float g_FrameDelta = 0.0f;
uint32_t g_AutomaticSeed = 4919;
constexpr uint32_t kStartSpeedSalt = 0x96AA4DE3u;

void RegisterParticleSystemRecord()
{
    // RegisterClass names the base class by ID, so the base record is made first when it does not
    // exist yet.
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(ParticleSystem::kClassId, Component::kClassId, ParticleSystem::GetClassStringStatic(),
                  sizeof(ParticleSystem), &ProduceObjectOf<ParticleSystem>, false);
}

void RegisterParticleSystemRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(ParticleSystemRenderer::kClassId, Renderer::kClassId, ParticleSystemRenderer::GetClassStringStatic(),
                  sizeof(ParticleSystemRenderer), &ProduceObjectOf<ParticleSystemRenderer>, false);
}

Vector3f Translation(const Matrix4x4f& m)
{
    // The translation is the fourth column, rows 0 to 2.
    return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}

void Expand(Vector3f& lo, Vector3f& hi, const Vector3f& p)
{
    lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

float Largest(const MinMaxCurve& curve)
{
    // Gives the upper limit of a curve, which the bounds code uses as the worst case for lifetime
    // and size.
    float lo, hi;
    curve.FindMinMax(lo, hi);
    return std::max(lo, hi);
}
} // namespace ParticleSystemUnit

using namespace ParticleSystemUnit;

void ParticleSystemSettings::CheckConsistency()
{
    // The length is a divisor in EmitParticles and the modulus in Update, so it must stay above
    // zero.
    lengthInSec = ParticleClamp::Between(lengthInSec, 0.1f, 100000.0f);
    startDelay = ParticleClamp::AtLeast(startDelay, 0.0f);
    speed = ParticleClamp::AtLeast(speed, 0.0f);
}

ParticleSystemRuntimeState::ParticleSystemRuntimeState()
{
    // An inverted, empty box: the first point merged into it would become both corners.
    // UpdateBounds replaces both values outright.
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

// The module objects made here are dereferenced without null checks in the rest of the code, so
// each one has to exist as long as the system does.
ParticleSystem::ParticleSystem(MemoryLabel label, int mode)
    : Component(label, mode), m_SizeModule(new SizeModule()), m_RotationModule(new RotationModule()),
      m_ColorModule(new ColorModule()), m_UVModule(new UVModule()), m_VelocityModule(new VelocityModule()),
      m_ForceModule(new ForceModule()), m_ExternalForcesModule(new ExternalForcesModule()),
      m_ClampVelocityModule(new ClampVelocityModule()), m_SizeBySpeedModule(new SizeBySpeedModule()),
      m_RotationBySpeedModule(new RotationBySpeedModule()), m_ColorBySpeedModule(new ColorBySpeedModule()),
      m_CollisionModule(new CollisionModule()), m_SubModule(new SubModule())
{
}

ParticleSystem::~ParticleSystem()
{
    // A job may still be writing this system's buffers.
    SyncJobs();
    // Has to follow SyncJobs, which still walks the list. A pointer left behind would be used by
    // the next frame after the object is gone.
    RemoveFromList();
}

void ParticleSystem::WillDestroyComponent()
{
    SyncJobs();
}

void ParticleSystem::Reset()
{
    Component::Reset();
    GameObject* gameObject = GetGameObject();
    // An existing renderer is kept as it is, so resetting a system twice does not add a second
    // one.
    if (gameObject == nullptr || gameObject->FindComponentExact(ParticleSystemRenderer::kClassId) != nullptr)
        return;
    std::string error;
    Component* added = AddComponentToGameObject(*gameObject, ParticleSystemRenderer::kClassId, nullptr, &error);
    if (auto* renderer = dynamic_cast<ParticleSystemRenderer*>(added))
    {
        // Slot 0 has to exist before it is written below; a renderer that already has more slots
        // keeps them.
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, 0);
    }
    else if (!error.empty())
    {
        LogStringMsg("%s", error.c_str());
    }
}

uint32_t ParticleSystem::NextAutomaticSeed()
{
    // Incremented before use, so consecutive calls give different seeds: the first returns 4920,
    // the next 4921.
    return ++g_AutomaticSeed;
}

void ParticleSystem::ResetModuleSeeds()
{
    m_InitialModule.ResetSeed(m_Settings);
    m_ShapeModule.ResetSeed(m_Settings);
}

size_t ParticleSystem::GetUpdateListSize()
{
    return List().size();
}

ParticleSystem* ParticleSystem::GetListedSystem(size_t index)
{
    // An index past the end gives null, so a caller can walk the list even if it shrinks
    // meanwhile.
    return index < List().size() ? List()[index] : nullptr;
}

bool ParticleSystem::IsUpdatePending()
{
    return g_UpdatePending;
}

void ParticleSystem::AddToList()
{
    // m_ListIndex is -1 while the system is unlisted and its position in the list otherwise. The
    // test keeps a system from being listed, and therefore updated, twice.
    if (m_ListIndex >= 0)
        return;
    m_ListIndex = static_cast<int32_t>(List().size());
    List().push_back(this);
}

void ParticleSystem::RemoveFromList()
{
    if (m_ListIndex < 0)
        return;
    std::vector<ParticleSystem*>& list = List();
    const size_t index = static_cast<size_t>(m_ListIndex);
    if (index < list.size() && list[index] == this)
    {
        // The last entry fills the gap, so removal takes constant time but changes the order. With
        // [A, B, C], removing A gives [C, B] and C's index becomes 0. When the removed system is
        // itself the last entry, the next line writes its own index back, which is why -1 is
        // stored only at the end.
        list[index] = list.back();
        list[index]->m_ListIndex = static_cast<int32_t>(index);
        list.pop_back();
    }
    m_ListIndex = -1;
}

ParticleSystemRenderer* ParticleSystem::GetRenderer()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    return dynamic_cast<ParticleSystemRenderer*>(gameObject->FindComponentExact(ParticleSystemRenderer::kClassId));
}

void ParticleSystem::ReadTransform()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Without a transform the matrices from the last successful read stay in force.
    if (transform == nullptr)
        return;
    m_State.localToWorld = transform->GetLocalToWorldMatrixNoScale();
    m_State.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    const Matrix3x3f rs = transform->GetWorldRotationAndScale();
    m_State.emitterScale = Vector3f(rs.Get(0, 0), rs.Get(1, 1), rs.Get(2, 2));
}

void ParticleSystem::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    ResetModuleSeeds();
    m_ShapeModule.OnAfterLoad(*this);
    GameObject* gameObject = GetGameObject();
    // Seeds and shape are set up in any case, but a load with mode 0, or on an inactive or absent
    // object, goes no further and neither plays nor lists the system.
    if (mode == 0 || gameObject == nullptr || !gameObject->IsActive())
        return;
    ReadTransform();
    m_State.closedFormBlocked = false;
    if (IsWorldPlaying() && m_Settings.playOnAwake && mode != 16)
        Play(true);
    // Particles that are already present get the system listed even if it was not told to play.
    // After Play this usually changes nothing, as AddToList ignores a listed system.
    if (m_Particles.GetCount() > 0 || m_State.playing)
        AddToList();
}

void ParticleSystem::Deactivate(int operation)
{
    // The jobs must be finished before Clear resizes the arrays they write to.
    SyncJobs();
    Component::Deactivate(operation);
    m_State.restartOnPlay = true;
    // Set before Clear, which drops the playing flag only when emission has stopped.
    m_State.emissionStopped = true;
    Clear(false);
    RemoveFromList();
}

void ParticleSystem::Play(bool withPrewarm)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // A sub-emitter is only marked as playing and listed. It skips the delay, prewarm and culling
    // below, and a second call while it plays has no effect.
    if (m_State.isSubEmitter)
    {
        if (m_State.playing)
            return;
        m_State.playing = true;
        m_State.restartOnPlay = true;
        AddToList();
        return;
    }
    m_State.emissionStopped = false;
    m_State.playing = true;
    // Time, loop count and emission state are rewound only when a restart was asked for, by Stop
    // or by the end of a non-looping run for instance. Otherwise Play resumes where the system
    // stands.
    if (m_State.restartOnPlay)
    {
        // Prewarm takes the place of the start delay: with it set, startDelay is not read here,
        // even if the system does not loop and so is not simulated ahead.
        if (!m_Settings.prewarm)
            m_State.delayRemaining = m_Settings.startDelay;
        else if (withPrewarm && m_Settings.looping)
            Simulate(0.0f);
        // Written after Simulate, so that whatever clock and emission state it leaves behind is
        // replaced by a fresh start.
        m_State.playing = true;
        m_State.time = 0.0f;
        m_State.loopCount = 0;
        m_State.accumulatedTime = 0.0f;
        m_State.emission.Clear();
        m_State.closedFormBlocked = false;
    }
    // A system nobody sees goes straight back to the culled state with a new time stamp, provided
    // its particles can be computed later from elapsed time.
    if (m_State.culled && CanUseClosedForm())
    {
        Cull();
        return;
    }
    AddToList();
}

void ParticleSystem::Stop()
{
    // Living particles are left to finish their lives. EndUpdateAll clears the playing flag and
    // unlists the system once the last one is gone.
    m_State.restartOnPlay = true;
    m_State.emissionStopped = true;
}

void ParticleSystem::Clear(bool finish)
{
    m_State.batches.clear();
    m_Particles.Resize(0);
    m_SecondaryParticles.Resize(0);
    // With emission stopped and no particles left there is nothing more to simulate. If emission
    // is still on, the system stays listed and fills up again.
    if (m_State.emissionStopped)
    {
        m_State.playing = false;
        RemoveFromList();
    }
    // Callers outside the frame pass true so that the renderer gets the empty box at once; callers
    // that unlist the system or stop drawing it pass false.
    if (finish)
    {
        UpdateBounds();
        EndUpdate();
    }
}

void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State.culled = true;
    // The particles can be dropped because OnRendererBecameVisible recreates them from the elapsed
    // time. The playing flag survives unless emission has stopped, and that is what later tells
    // the system to resume.
    Clear(false);
    TimeManager* time = GetTimeManagerPtr();
    m_State.culledTime = time != nullptr ? time->GetCurTime() : 0.0;
    RemoveFromList();
}

void ParticleSystem::OnRendererBecameInvisible()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsInScene() && !m_State.culled && CanUseClosedForm())
        Cull();
}

void ParticleSystem::OnRendererBecameVisible()
{
    if (!m_State.culled)
        return;
    // Cleared before Play is called below, which would otherwise cull the system again.
    m_State.culled = false;
    if (!m_State.emissionStopped && m_State.playing && IsWorldPlaying() && CanUseClosedForm())
    {
        TimeManager* time = GetTimeManagerPtr();
        const double now = time != nullptr ? time->GetCurTime() : m_State.culledTime;
        // Simulates the whole run up to now: time spent culled, plus full loops, plus the position
        // in the current loop. With a length of 5, two loops done, a time of 1.5 and 10 seconds
        // out of sight, that is 10 + 10 + 1.5 = 21.5 seconds.
        Simulate(static_cast<float>(now - m_State.culledTime) + m_State.loopCount * m_Settings.lengthInSec +
                 m_State.time);
        Play(true);
    }
}

void ParticleSystem::EnsureRotationalSpeed()
{
    // Both buffers get the optional array, because MergeSecondaryBuffer appends one to the other
    // and they have to carry the same data.
    if (!m_Particles.UsesRotationalSpeed())
        m_Particles.EnableRotationalSpeed();
    if (!m_SecondaryParticles.UsesRotationalSpeed())
        m_SecondaryParticles.EnableRotationalSpeed();
}

void ParticleSystem::EnsureAxisOfRotation()
{
    if (!m_Particles.UsesAxisOfRotation())
        m_Particles.EnableAxisOfRotation();
    if (!m_SecondaryParticles.UsesAxisOfRotation())
        m_SecondaryParticles.EnableAxisOfRotation();
}

void ParticleSystem::GetTileCounts(int& tilesX, int& tilesY) const
{
    // With the module off the texture counts as a single tile, so callers can divide by these
    // values without asking whether it is enabled.
    tilesX = m_UVModule->enabled ? m_UVModule->tilesX : 1;
    tilesY = m_UVModule->enabled ? m_UVModule->tilesY : 1;
}

bool ParticleSystem::ComputeSupportsClosedForm() const
{
    // The closed form computes a particle from its age alone, so anything that depends on the path
    // taken rules it out. Particles that do not move with the transform depend on where the
    // emitter was at their birth.
    if (!m_Settings.moveWithTransform)
        return false;
    const int16_t lifetimeMode = m_InitialModule.startLifetime.minMaxState;
    if (lifetimeMode != kMMCScalar && lifetimeMode != kMMCCurve)
        return false;
    // Emission by distance depends on how the emitter moved, which elapsed time alone cannot tell.
    if (m_EmissionModule.data.type == kEmissionDistance)
        return false;
    if (m_ExternalForcesModule->enabled || m_ClampVelocityModule->enabled || m_RotationBySpeedModule->enabled ||
        m_CollisionModule->enabled || m_SubModule->enabled)
        return false;
    if (m_RotationModule->enabled && !m_RotationModule->curve.IsPolynomialPairPossible())
        return false;
    if (m_VelocityModule->enabled &&
        !(m_VelocityModule->x.IsPolynomialPairPossible() && m_VelocityModule->y.IsPolynomialPairPossible() &&
          m_VelocityModule->z.IsPolynomialPairPossible()))
        return false;
    // Forces need curves that can be integrated as polynomials, and a force drawn anew each frame
    // has no such integral.
    if (m_ForceModule->enabled &&
        (!(m_ForceModule->x.IsPolynomialPairPossible() && m_ForceModule->y.IsPolynomialPairPossible() &&
           m_ForceModule->z.IsPolynomialPairPossible()) ||
         m_ForceModule->randomizePerFrame))
        return false;
    return true;
}

bool ParticleSystem::CanUseClosedForm()
{
    // A mode set since the last update counts at once.
    if (ParticleSystemRenderer* renderer = GetRenderer())
        m_State.renderMode = renderer->GetRenderMode();
    return ClosedFormAllowed();
}

bool ParticleSystem::ClosedFormAllowed() const
{
    // The length of a stretched particle follows from its current velocity, so UpdateBounds has to
    // measure the real particles.
    if (m_State.renderMode == kParticleRenderStretched)
        return false;
    // Reads only values held by the system itself, with no renderer lookup, so that the job can
    // call it through UpdateBounds.
    return m_State.supportsClosedForm && !m_State.closedFormBlocked;
}

float ParticleSystem::ComputeSubStep(bool fixedStep, float scaledTime)
{
    // A fixed step ignores the amount of time to cover; RunSteps carries what is left over.
    if (fixedStep)
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    }
    if (scaledTime <= 0.03f)
        return scaledTime;
    // Splits the time into equal steps of at most 0.03. For 0.1, the ceiling of 3.33 is 4, which
    // gives four steps of 0.025 with nothing left over apart from rounding.
    return scaledTime / std::ceil(scaledTime / 0.03f);
}

// --- The frame ---

void* ParticleSystem::UpdateJob(void* userData)
{
    // Runs on a worker, or directly on the calling thread if there is no scheduler or it refuses
    // the job. Budget and delta are read from the system, so both must be stored before
    // submission.
    auto* system = static_cast<ParticleSystem*>(userData);
    system->Update(system->m_Particles, false, false, system->m_CollisionBudget, system->m_JobDeltaTime);
    return nullptr;
}

void ParticleSystem::BeginUpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    BeginUpdateAllWithDelta(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void ParticleSystem::BeginUpdateAllWithDelta(float dt)
{
    // A frame still pending (a caller that skipped the end of the last one) is finished first.
    SyncJobs();
    // Must come after SyncJobs, which tests the previous frame's value: a tiny new delta written
    // earlier would make it return without ending that frame. It is also stored before the early
    // return, so that EndUpdateAll sees a skipped frame as skipped.
    g_FrameDelta = dt;
    // Written as a negated comparison so that NaN is rejected along with deltas that are too
    // small.
    if (!(dt >= 1e-4f))
        return;
    std::vector<ParticleSystem*>& list = List();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        GameObject* gameObject = system->GetGameObject();
        if (gameObject == nullptr || !gameObject->IsActive())
        {
            // The index is not advanced, because removal moves the last system into this slot and
            // it still has to be prepared.
            system->RemoveFromList();
            continue;
        }
        system->m_State.inFrameUpdate = true;
        system->PrepareUpdate(false, dt);
        ++i;
    }
    // Runs once all systems are prepared and before the count below, which sorts them by the
    // budget they were given.
    DistributeRaycastBudget();
    g_UpdatePending = true;

    int collisionJobs = 0;
    for (ParticleSystem* system : list)
        if (system->m_CollisionBudget > 0)
            ++collisionJobs;
    // Each group is opened with the exact number of jobs it will receive, so this count and the
    // choice made at submission must use the same test. Ten systems of which three have a budget
    // give groups of 3 and 7.
    const int plainJobs = static_cast<int>(list.size()) - collisionJobs;
    JobScheduler* scheduler = GetJobScheduler();
    JobGroupID collisionGroup = -1;
    JobGroupID plainGroup = -1;
    if (scheduler != nullptr && collisionJobs > 0)
        collisionGroup = scheduler->BeginGroup(collisionJobs);
    if (scheduler != nullptr && plainJobs > 0)
        plainGroup = scheduler->BeginGroup(plainJobs);
    for (ParticleSystem* system : list)
    {
        system->m_JobDeltaTime = dt;
        const bool collides = system->m_CollisionBudget >= 1;
        system->m_State.lastJobGroup = collides ? 2 : 1;
        if (scheduler == nullptr ||
            !scheduler->SubmitJob(collides ? collisionGroup : plainGroup, &ParticleSystem::UpdateJob, system, nullptr))
            UpdateJob(system);
    }
    // Jobs that may cast rays are finished before this function returns, so they do not overlap
    // with what the caller does next. The plain jobs go on running until SyncJobs.
    if (collisionGroup >= 0)
        scheduler->WaitForGroup(collisionGroup);
    g_PlainGroup = plainGroup;
}

void ParticleSystem::SyncJobs()
{
    if (!g_UpdatePending)
        return;
    JobScheduler* scheduler = GetJobScheduler();
    if (g_PlainGroup >= 0 && scheduler != nullptr)
        scheduler->WaitForGroup(g_PlainGroup);
    g_PlainGroup = -1;
    if (!(g_FrameDelta >= 1e-4f))
        return;
    // Cleared before the loop, so that a SyncJobs call made from within EndUpdate returns at once
    // instead of starting over.
    g_UpdatePending = false;
    std::vector<ParticleSystem*>& list = List();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->EndUpdate();
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    if (g_FrameDelta >= 1e-4f)
    {
        // Messages may run scripts that change the list: the systems are taken by ID first.
        std::vector<int32_t> senders;
        for (ParticleSystem* system : List())
        {
            GameObject* gameObject = system->GetGameObject();
            if (gameObject != nullptr && gameObject->IsActive() && system->m_CollisionModule->collisionMessages)
                senders.push_back(system->GetInstanceID());
        }
        for (int32_t id : senders)
        {
            // A message handled earlier in this loop may have destroyed the system; its ID then
            // finds nothing and it is skipped.
            auto* system = dynamic_cast<ParticleSystem*>(FindObjectByInstanceId(id));
            if (system == nullptr)
                continue;
            ParticleSystemParticles& ps = system->m_Particles;
            // Two event lists take turns, the index going 0, 1, 0. The newly current one is
            // emptied for coming events, while the one used until now stays intact as messages are
            // sent.
            ps.currentCollisionEvents = 1 - ps.currentCollisionEvents;
            ps.collisionEvents[ps.currentCollisionEvents].clear();
            system->SendCollisionMessages();
        }
    }
    // Placed after the messages, so that their count is included, and before the clean-up below,
    // so that a system which has just run dry still shows up once.
    if (g_Trace && g_FrameDelta >= 1e-4f)
    {
        const unsigned frame = g_TraceFrameSource != nullptr ? g_TraceFrameSource() : 0;
        ConsolePrintf("%s%s", DescribeParticleSystems(frame).c_str(), DescribeParticleRenderers(frame).c_str());
    }
    std::vector<ParticleSystem*>& list = List();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        // Only stopped systems leave. One that still emits may have no particles for a moment and
        // has to stay listed to produce the next ones.
        if (system->m_Particles.GetCount() == 0 && system->m_State.playing && system->m_State.emissionStopped)
        {
            system->m_State.playing = false;
            system->RemoveFromList();
            continue;
        }
        ++i;
    }
}

void ParticleSystem::PrepareUpdate(bool, float dt)
{
    // Taken before ReadTransform overwrites the matrix, as the difference gives the emitter's
    // velocity. Moving from x = 1 to x = 1.5 in 0.02 seconds gives 25 units per second.
    const Vector3f oldTranslation = Translation(m_State.localToWorld);
    ReadTransform();
    if (m_State.playing && dt > 1e-4f)
        m_State.emitterVelocity = m_Settings.moveWithTransform
                                      ? Vector3f(0, 0, 0)
                                      : (Translation(m_State.localToWorld) - oldTranslation) / dt;
    MergeSecondaryBuffer();
    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        // Copied from the renderer here so that the job can work without looking it up.
        m_State.renderMode = renderer->GetRenderMode();
        m_State.velocityScale = renderer->GetVelocityScale();
        m_State.lengthScale = renderer->GetLengthScale();
        // Optional arrays are enabled here, before the jobs start, so that their presence does not
        // change during the steps.
        if (m_State.renderMode == kParticleRenderMesh)
            EnsureAxisOfRotation();
    }
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
        EnsureRotationalSpeed();
    // Zones, and the collision planes further down, are gathered before the jobs run and released
    // in EndUpdate.
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->PrepareZones(m_Settings, m_State);
    m_ShapeModule.ForgetMeshIfDestroyed();
    if (m_SubModule->enabled)
    {
        const int births = m_SubModule->CountSubEmitters(0);
        if (births > 0)
        {
            // One accumulator for each birth sub-emitter, in both buffers, so that a particle
            // keeps its emission remainders when it is merged.
            m_Particles.SetAccumulatorCount(births);
            m_SecondaryParticles.SetAccumulatorCount(births);
        }
    }
    const size_t entries = PrepareSubEmitters();
    m_State.pendingSubEmissions.clear();
    m_State.pendingCapacity = 0;
    // Limits how many sub-emissions the job may record. Three entries estimated at 500 each would
    // be 1500 and are cut to 1024. Outside the frame update the capacity stays 0.
    if (m_State.inFrameUpdate && entries > 0)
        m_State.pendingCapacity = std::min<size_t>(1024, entries * EstimateSubEmissionCapacity(dt));
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreparePlanes(m_Settings, m_State);
    m_State.messagesSent = 0;
    m_StepsThisFrame = 0;
    m_State.lastSteps = 0;
}

size_t ParticleSystem::GetEmissionRoom(const ParticleSystemParticles& ps) const
{
    const size_t limit = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    // Compared before subtracting because the values are unsigned: 1200 particles under a limit of
    // 1000 must give 0, not a huge number. A negative limit counts as 0.
    return ps.GetCount() < limit ? limit - ps.GetCount() : 0;
}

void ParticleSystem::Update(ParticleSystemParticles& ps, bool fixedStep, bool closedForm, int32_t collisionBudget,
                            float dt)
{
    m_State.collisionBudgetThisStep = collisionBudget;
    // The frame time scaled by playback speed. With speed 2 and a delta of 0.02 this is 0.04,
    // which ComputeSubStep cuts into two steps of 0.02.
    const float d = std::max(m_Settings.speed, 0.0f) * dt;
    const float step = ComputeSubStep(fixedStep, d);
    // Speed 0 ends up here, so a paused system keeps its particles and its last box untouched. NaN
    // is caught as well.
    if (!(step >= 1e-5f))
        return;
    if (m_State.playing)
    {
        m_State.accumulatedTime += d;
        // Emission by distance happens once for the whole frame rather than in each sub-step,
        // since the emitter velocity is an average over the frame. The step passed on is therefore
        // d, which spreads the births over all of it.
        if (m_EmissionModule.data.type == kEmissionDistance)
        {
            const float length = m_Settings.lengthInSec;
            const float target = m_State.time + m_State.accumulatedTime;
            // From time 4.9 with 0.3 to go and a length of 5, a looping system ends at 0.2 and any
            // other stops at 5.
            const float t = m_Settings.looping ? std::fmod(target, length) : std::min(target, length);
            size_t total = 0, rate = 0;
            if (m_EmissionModule.enabled)
                EmissionModule::ComputeEmissionCount(m_State.emission, m_EmissionModule.data, m_State.emitterVelocity,
                                                     m_State.time, t, d, length, GetEmissionRoom(ps), total, rate);
            Emit(ps, rate, total, t, d, 0);
        }
        RunSteps(ps, step, closedForm);
        if (closedForm)
            RebuildClosedForm();
    }
    UpdateBounds();
}

void ParticleSystem::AdvanceTime(float dt)
{
    m_State.time += dt;
    // Recorded sub-emissions are flushed only after the jobs, so they have to age along with the
    // system until then.
    for (ParticleSubEmission& record : m_State.pendingSubEmissions)
        record.age += dt;
    if (m_Settings.looping)
    {
        if (m_State.time > m_Settings.lengthInSec)
        {
            // One subtraction is enough as long as a step is shorter than the length, and the
            // remainder is kept: 5.01 with a length of 5 becomes 0.01, not 0.
            m_State.time -= m_Settings.lengthInSec;
            m_State.loopCount += 1;
        }
    }
    else
    {
        m_State.time = std::min(m_Settings.lengthInSec, m_State.time);
    }
}

void ParticleSystem::RunSteps(ParticleSystemParticles& ps, float step, bool closedForm)
{
    ParticleSystemRuntimeState& state = m_State;
    if (state.delayRemaining > 0.0f)
    {
        // Computed before the delay is overwritten. With 0.01 of delay left and 0.04 accumulated,
        // the delay ends and 0.03 remains to be simulated; with a delay of 0.5 all 0.04 is used up
        // and the loop does not run.
        const float left = state.accumulatedTime - state.delayRemaining;
        state.delayRemaining = std::max(state.delayRemaining - state.accumulatedTime, 0.0f);
        state.accumulatedTime = std::max(left, 0.0f);
    }
    const float atEntry = state.accumulatedTime;
    const float stepsInFrame = std::floor(atEntry / step);
    int k = 0;
    // Time shorter than one step stays in accumulatedTime for the next frame.
    while (state.accumulatedTime >= step)
    {
        const float t0 = state.time;
        AdvanceTime(step);
        const float t1 = state.time;
        // Tested before emission, so the step that reaches the end of a non-looping system emits
        // nothing by rate or burst. Particles already alive go on.
        if (!m_Settings.looping && t1 >= m_Settings.lengthInSec)
        {
            state.restartOnPlay = true;
            state.emissionStopped = true;
        }
        // In closed form only the batches grow older; Update rebuilds the particles from them
        // after the last step.
        if (closedForm)
            for (ParticleEmissionBatch& batch : state.batches)
                batch.age += step;
        else
            StepParticles(ps, 0, step);
        // Existing particles are stepped first, because EmitParticles ages the new ones itself and
        // they would otherwise be moved twice in the same step.
        if (m_EmissionModule.data.type != kEmissionDistance && !state.emissionStopped)
        {
            size_t total = 0, rate = 0;
            if (m_EmissionModule.enabled)
                EmissionModule::ComputeEmissionCount(state.emission, m_EmissionModule.data, state.emitterVelocity, t0, t1,
                                                     step, m_Settings.lengthInSec, GetEmissionRoom(ps), total, rate);
            // Number of steps that still follow in this frame: with four steps it is 3, 2, 1, 0.
            // EmitParticles uses it to move births back along the emitter's path, since the matrix
            // already holds the position at the end of the frame.
            const float later = std::max(stepsInFrame - static_cast<float>(k) - 1.0f, 0.0f);
            if (closedForm)
                RecordEmissionBatch(rate, total, t1, step);
            else
                Emit(ps, rate, total, t1, step, static_cast<int>(std::min(later, 1e6f)));
        }
        state.accumulatedTime -= step;
        // Particles that arrived in the second buffer during this step join now, so the next step
        // moves them too. When another buffer is being stepped, the system's own is left alone.
        if (&ps == &m_Particles)
            MergeSecondaryBuffer();
        ++k;
        ++m_StepsThisFrame;
        // The next step passes m_State to the external forces, and its box would otherwise still
        // describe the particles before this step.
        if (!closedForm && state.accumulatedTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds();
    }
    state.lastSteps = m_StepsThisFrame;
}

void ParticleSystem::UpdateModules(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt)
{
    // Works on the range from fromIndex up to but not including toIndex, so it serves whole
    // buffers as well as a single newborn particle. The order matters: velocity is limited after
    // the forces have acted, and rotation by speed then sees the limited value.
    m_InitialModule.Update(m_Settings, m_State, ps, fromIndex, toIndex, dt);
    if (m_RotationModule->enabled)
        m_RotationModule->Update(ps, fromIndex, toIndex);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(m_Settings, m_State, ps, fromIndex, toIndex);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(m_Settings, m_State, ps, fromIndex, toIndex, dt);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(m_Settings, m_State, ps, fromIndex, toIndex, dt);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(m_Settings, m_State, ps, fromIndex, toIndex);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(m_Settings, m_State, ps, fromIndex, toIndex);
}

void ParticleSystem::StepParticles(ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    UpdateModules(ps, fromIndex, ps.GetCount(), dt);
    size_t count = ps.GetCount();
    // Raw array pointers keep the loops free of the view checks; a kill may move storage, so
    // the pointer is read again after one.
    float* life = ps.lifetime.data();
    for (size_t i = fromIndex; i < count;)
    {
        life[i] -= dt;
        // A lifetime of exactly 0 survives this step. After a kill the index stays, because the
        // slot has to be checked again with whatever particle it now holds.
        if (life[i] < 0.0f)
        {
            KillParticle(ps, i, count);
            life = ps.lifetime.data();
            continue;
        }
        ++i;
    }
    // Trims the arrays to the survivors before the position and velocity pointers are taken, so
    // these refer to the final storage.
    ps.Resize(count);
    Vector3f* position = ps.position.data();
    const Vector3f* velocity = ps.velocity.data();
    const Vector3f* animated = ps.animatedVelocity.data();
    // Velocities were updated by the modules above, so the move uses the new velocity. The
    // animated part is added for the move only and does not build up in the stored velocity.
    for (size_t i = fromIndex; i < count; ++i)
        position[i] += (velocity[i] + animated[i]) * dt;
    if (ps.UsesRotationalSpeed())
    {
        float* rotation = ps.rotation.data();
        const float* spin = ps.rotationalSpeed.data();
        for (size_t i = fromIndex; i < count; ++i)
            rotation[i] += spin[i] * dt;
    }
    if (m_SubModule->enabled && !m_State.subEmitters[0].empty())
        UpdateBirthSubEmitters(ps, fromIndex, ps.GetCount(), dt);
    // Comes last because collisions are checked against the positions reached in this step.
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(*this, ps, fromIndex, dt);
}

void ParticleSystem::Emit(ParticleSystemParticles& ps, size_t rateCount, size_t totalCount, float cycleTime,
                          float step, int laterSteps)
{
    if (totalCount == 0)
        return;
    const size_t from = ps.GetCount();
    const size_t limit = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    // Births beyond the particle limit are dropped, not postponed. With a limit of 1000, 990 alive
    // and 25 requested, only 10 are added.
    const size_t to = std::min(limit, from + totalCount);
    if (to <= from)
        return;
    ps.Resize(to);
    Matrix4x4f matrix;
    if (!m_Settings.moveWithTransform)
        matrix = m_State.localToWorld;
    // The rate count is capped to what fits. Rate particles take the first slots and burst
    // particles the rest, which is how EmitParticles tells them apart.
    EmitParticles(m_State.emission, matrix, ps, from, std::min(rateCount, to - from), m_State.emitterVelocity, step,
                  cycleTime, laterSteps);
}

void ParticleSystem::EmitParticles(ParticleSystemEmissionState& emission, const Matrix4x4f& matrix,
                                   ParticleSystemParticles& ps, size_t fromIndex, size_t rateCount,
                                   const Vector3f& emitterVelocity, float step, float cycleTime, int laterSteps)
{
    m_InitialModule.Start(m_Settings, ps, matrix, fromIndex, cycleTime);
    if (m_ShapeModule.enabled)
        m_ShapeModule.Start(m_Settings, m_State, ps, matrix, fromIndex, cycleTime);
    size_t count = ps.GetCount();
    // Position in the cycle from 0 to 1, used to evaluate the start speed curve.
    const float x = cycleTime / m_Settings.lengthInSec;
    for (size_t i = fromIndex; i < count; ++i)
    {
        const float r = Rand::GetSeededFloat(ps.randomSeed[i], kStartSpeedSalt);
        const float speed = m_InitialModule.startSpeed.EvaluateStart(x, r);
        // The velocity left by the start modules is scaled by the drawn speed, and only then is
        // the inherited emitter velocity added, so that part is not scaled.
        ps.velocity[i] *= speed;
        ps.velocity[i] += emitterVelocity * m_InitialModule.inheritVelocity;
    }
    for (size_t i = fromIndex; i < count;)
    {
        const size_t j = i - fromIndex;
        float fraction = 0.0f;
        // Spreads rate particles over the step: the fraction says how long before its end each was
        // born. With accumulator 0.25 and interval 0.1, the particle at j = 3 is 0.325 of a step
        // old. Burst particles keep 0 and are born at the end.
        if (j < rateCount)
            fraction = std::clamp((static_cast<float>(j) + emission.accumulator) * emission.emissionInterval, 0.0f, 1.0f);
        const float aged = fraction * step;
        UpdateModules(ps, i, i + 1, aged);
        // Moves the birth back to where the emitter was. At velocity 10, step 0.02, fraction 0.5
        // and two later steps, that is 10 * 2.5 * 0.02 = 0.5 units.
        ps.position[i] -= emitterVelocity * ((fraction + static_cast<float>(laterSteps)) * step);
        ps.lifetime[i] -= aged;
        // A particle whose whole life fits into the time since its birth is removed before it is
        // ever seen.
        if (ps.lifetime[i] < 0.0f)
        {
            KillParticle(ps, i, count);
            continue;
        }
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * (fraction * step);
        if (ps.UsesRotationalSpeed())
            ps.rotation[i] += fraction * ps.rotationalSpeed[i] * step;
        // Particles born at the very end of the step have no elapsed time in which to emit, so
        // they are passed over.
        if (m_SubModule->enabled && !m_State.subEmitters[0].empty() && aged > 0.0f)
            UpdateBirthSubEmitters(ps, i, i + 1, aged);
        ++i;
    }
    ps.Resize(count);
}

void ParticleSystem::MergeSecondaryBuffer()
{
    const size_t s = m_SecondaryParticles.GetCount();
    if (s == 0)
        return;
    const size_t m = m_Particles.GetCount();
    // Room is made first, then the second buffer is copied in from index m on. Emptying it
    // afterwards keeps the same particles from being added twice.
    m_Particles.Resize(m + s);
    m_Particles.AppendFrom(m_SecondaryParticles, m, m_Particles.UsesAxisOfRotation(),
                           m_Particles.GetAccumulatorCount() > 0);
    m_SecondaryParticles.Resize(0);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemParticles& ps = m_Particles;
    const size_t count = ps.GetCount();
    if (count == 0)
    {
        // Without particles the box shrinks to the origin and replaces the inverted one from
        // construction.
        m_State.boundsMin = m_State.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    Vector3f lo, hi;
    // Also the job body: the mode taken before the jobs began, which setting it waits for.
    if (ClosedFormAllowed())
    {
        // Predicted from the start values, so that the closed form can skip measuring.
        const float life = Largest(m_InitialModule.startLifetime);
        float sl, sh;
        m_InitialModule.startSpeed.FindMinMax(sl, sh);
        // Starts at the origin and reaches along z as far as a particle can fly: a longest life of
        // 5 and speeds of 2 to 3 give 10 and 15. The speed's lower limit is included because it
        // may be negative.
        lo = hi = Vector3f(0, 0, 0);
        Expand(lo, hi, Vector3f(0, 0, life * sl));
        Expand(lo, hi, Vector3f(0, 0, life * sh));
        if (m_ShapeModule.enabled)
            m_ShapeModule.GetBounds(lo, hi, m_State.emitterScale, life * sl, life * sh);
        const Vector3f g = m_InitialModule.GetGravity(m_Settings, m_State);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Distance fallen in the longest life, half g times t squared: with -9.81 and 2
            // seconds it is -19.62. Only the side it points to is extended, as young particles are
            // still near the start.
            const float fall = 0.5f * g[axis] * life * life;
            if (fall > 0.0f)
                hi[axis] += fall;
            else
                lo[axis] += fall;
        }
        // Module displacement boxes add corner to corner.
        Vector3f dlo, dhi;
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->GetDisplacementBounds(dlo, dhi, m_State.localToWorld, life);
            lo += dlo;
            hi += dhi;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->GetDisplacementBounds(dlo, dhi, m_State.localToWorld, life);
            lo += dlo;
            hi += dhi;
        }
    }
    else
    {
        lo = hi = ps.position[0];
        const bool stretched = m_State.renderMode == kParticleRenderStretched;
        for (size_t i = 0; i < count; ++i)
        {
            Expand(lo, hi, ps.position[i]);
            if (!stretched)
                continue;
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            const float sq = SqrMagnitude(v);
            // Guards the division by the speed; a particle that hardly moves has no direction to
            // stretch in.
            if (sq > 1e-5f)
                Expand(lo, hi, ps.position[i] - ps.velocity[i] * (m_State.velocityScale +
                                                                   m_State.lengthScale * ps.size[i] / std::sqrt(sq)));
        }
    }
    // Particles have a size around their centre, so the box grows by a margin based on the largest
    // one. Start size 2 gives 1.42, and a size curve peaking at 1.5 raises it to 2.13.
    float margin = 0.71f * Largest(m_InitialModule.startSize);
    if (m_SizeModule->enabled)
        margin *= Largest(m_SizeModule->curve);
    if (m_SizeBySpeedModule->enabled)
        margin *= Largest(m_SizeBySpeedModule->curve);
    // Curves may yield negative sizes, and a negative margin would shrink the box instead of
    // growing it.
    margin = std::max(margin, 0.0f);
    m_State.boundsMin = lo - Vector3f(margin, margin, margin);
    m_State.boundsMax = hi + Vector3f(margin, margin, margin);
}

void ParticleSystem::EndUpdate()
{
    // Flushed first: a system that is its own sub-emitter still steps in its zones and planes.
    if (!m_State.pendingSubEmissions.empty())
        FlushSubEmissions();
    // Emptied only after the flush above, which still works with this frame's sub-emitters.
    for (std::vector<ParticleSubEmitterEntry>& entries : m_State.subEmitters)
        entries.clear();
    ExternalForcesModule::ReleaseZones(m_State);
    CollisionModule::ReleasePlanes(m_State);
    // The flush may have put new particles into the second buffer, so they are merged before the
    // renderer's box is worked out.
    MergeSecondaryBuffer();
    m_State.inFrameUpdate = false;
    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        // The renderer also draws its renderer-less descendants: its box holds theirs too.
        AABB box;
        renderer->UpdateHierarchyBounds(*this, box, true);
        renderer->SetParticleBounds(box);
    }
}

void SetParticleTrace(bool enabled)
{
    g_Trace = enabled;
}

void SetParticleTraceFrameSource(unsigned (*source)())
{
    g_TraceFrameSource = source;
}

bool IsParticleTraceEnabled()
{
    return g_Trace;
}

std::string DescribeParticleSystems(unsigned frame)
{
    std::string text;
    for (ParticleSystem* system : List())
    {
        const ParticleSystemRuntimeState& state = system->GetState();
        static const char* const kGroups[] = {"none", "plain", "collision"};
        // An unexpected value falls back to 0, so the table of names is not read out of range.
        const int group = state.lastJobGroup >= 0 && state.lastJobGroup <= 2 ? state.lastJobGroup : 0;
        text += FormatString("particle-trace frame %u system \"%s\" count %zu playing %d steps %d group %s "
                             "bounds %.3f,%.3f,%.3f %.3f,%.3f,%.3f\n",
                             frame, system->GetName(), system->GetParticleCount(), state.playing ? 1 : 0,
                             state.lastSteps, kGroups[group], state.boundsMin.x, state.boundsMin.y, state.boundsMin.z,
                             state.boundsMax.x, state.boundsMax.y, state.boundsMax.z);
        if (system->GetCollisionModule().enabled)
        {
            // Removes the line break so that the ray figures continue on the same line of the
            // trace.
            text.pop_back();
            text += FormatString(" rays granted %lld cast %lld cache %lld messages %d\n",
                                 static_cast<long long>(state.raysGranted), static_cast<long long>(state.raysCast),
                                 static_cast<long long>(state.cacheHits), state.messagesSent);
        }
    }
    return text;
}

void RegisterParticleClasses()
{
    // A repeated call ends here, so classes and hooks are set up once.
    if (HasClassRegistration(ParticleSystem::kClassId))
        return;
    AddClassRegistration(ParticleSystem::kClassId, &ParticleSystemUnit::RegisterParticleSystemRecord,
                         &InitializeParticleShapeMessages);
    AddClassRegistration(ParticleSystemRenderer::kClassId, &ParticleSystemUnit::RegisterParticleSystemRendererRecord,
                         &InitializeParticleSystemRendererClass, nullptr, &CleanupParticleSystemRendererClass);
    // The player loop reaches the particle code through these pointers, in the order begin, then
    // end, with a sync whenever other code needs the jobs finished.
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.particlesBeginUpdateAll = &ParticleSystem::BeginUpdateAll;
    hooks.particlesEndUpdateAll = &ParticleSystem::EndUpdateAll;
    hooks.particlesSyncJobs = &ParticleSystem::SyncJobs;
    SetParticleSyncJobsFunction(&ParticleSystem::SyncJobs);
}
