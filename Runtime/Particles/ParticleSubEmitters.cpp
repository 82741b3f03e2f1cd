// Sub-emitters: systems that emit from a parent's particles at birth, collision and death.
// Inside the parent's frame job the emissions are queued and carried out on the main thread;
// outside it (a direct simulation) they go at once into the sub-emitter's secondary buffer.
#include <algorithm>
#include <cmath>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/TimeManager.h"

namespace ParticleSubEmitterUnit
{
// Limits only the counts in EstimateSubEmissionCapacity. The queue's real limit is
// m_State.pendingCapacity.
constexpr size_t kMaxPendingSubEmissions = 1024;
// The largest finite float, so the age test in UpdateBirthSubEmitters does not run out for a
// looping sub-emitter.
constexpr float kLoopingDuration = 3.4028235e38f;

Vector3f SubEmitterPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Leaves out the translation column that SubEmitterPoint adds, as a velocity has no place in
// space.
Vector3f SubEmitterVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}
} // namespace ParticleSubEmitterUnit

using namespace ParticleSubEmitterUnit;

// Kind 0 is birth, 1 collision and 2 death; other values give 0. Results are packed to the front:
// if only the second slot resolves, its system lands in out[0]. The index kept in a queued record
// is a place in this packed order, not a slot number. Entries of out past the returned count stay
// unset.
int SubModule::GetSubEmitters(int kind, ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* pair = nullptr;
    const PPtr<ParticleSystem> birth[2] = {subEmitterBirth, subEmitterBirth1};
    const PPtr<ParticleSystem> collision[2] = {subEmitterCollision, subEmitterCollision1};
    const PPtr<ParticleSystem> death[2] = {subEmitterDeath, subEmitterDeath1};
    if (kind == 0)
        pair = birth;
    else if (kind == 1)
        pair = collision;
    else if (kind == 2)
        pair = death;
    if (pair == nullptr)
        return 0;
    int found = 0;
    for (int i = 0; i < 2; ++i)
    {
        if (pair[i].IsNull())
            continue;
        if (ParticleSystem* system = pair[i].Get())
            out[found++] = system;
    }
    return found;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[2];
    return GetSubEmitters(kind, systems);
}

// Builds the lists that the trigger methods read. Each entry copies the sub-emitter's emission
// data, so counting emissions does not reach into the other system. The return value is the number
// of entries made.
size_t ParticleSystem::PrepareSubEmitters()
{
    // Cleared before the enabled check, so a module that was switched off leaves no old entries to
    // trigger.
    for (std::vector<ParticleSubEmitterEntry>& entries : m_State.subEmitters)
        entries.clear();
    if (!m_SubModule->enabled)
        return 0;
    size_t made = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        ParticleSystem* systems[2];
        const int found = m_SubModule->GetSubEmitters(kind, systems);
        for (int i = 0; i < found; ++i)
        {
            ParticleSystem* sub = systems[i];
            ParticleSubEmitterEntry entry;
            entry.emission = sub->m_EmissionModule.data;
            // Only birth emission follows the parent's age. Collisions and deaths are single
            // events that TriggerSubEmitters handles with a fixed time window.
            if (kind == 0)
            {
                entry.startDelay = sub->m_Settings.startDelay;
                entry.duration = sub->m_Settings.looping ? kLoopingDuration : sub->m_Settings.lengthInSec;
            }
            entry.system = sub;
            sub->m_State.emissionStopped = true;
            sub->m_State.closedFormBlocked = true;
            sub->m_State.isSubEmitter = true;
            m_State.subEmitters[kind].push_back(entry);
            ++made;
        }
    }
    return made;
}

// Estimates room for the queue by supposing that each live particle may add a record in each
// sub-step, and that none die. From 10 particles, with 2 steps of 3 new ones, the sum is 13 + 16 =
// 29, and 29 + 5 + 16 makes 50.
size_t ParticleSystem::EstimateSubEmissionCapacity(float dt) const
{
    size_t n = m_Particles.GetCount();
    const float step = ComputeSubStep(false, dt);
    // The second test is written so that NaN ends here too, as do zero and negative steps, before
    // the division below.
    if (step > dt || !(step > 0.0f))
        return 5 + n;
    // A copy, so the estimate does not advance the system's real emission.
    ParticleSystemEmissionState emission = m_State.emission;
    const int steps = static_cast<int>(std::min(std::ceil(dt / step), 1000.0f));
    size_t sum = 0;
    float t = m_State.time;
    for (int k = 0; k < steps; ++k)
    {
        size_t total = 0, rate = 0;
        if (m_EmissionModule.enabled)
            EmissionModule::ComputeEmissionCount(emission, m_EmissionModule.data, m_State.emitterVelocity, t,
                                                 std::fmod(t + step, m_Settings.lengthInSec), step,
                                                 m_Settings.lengthInSec, kMaxPendingSubEmissions, total, rate);
        t = std::fmod(t + step, m_Settings.lengthInSec);
        n += total;
        sum += n;
    }
    return sum + 5 + n;
}

// When particles are simulated in the emitter's space, they are brought to world space here,
// because a sub-emitter has its own transform. EmitFromSubEmission converts back if it needs to.
void ParticleSystem::GetParentWorldMotion(const ParticleSystemParticles& ps, size_t particle, Vector3f& position,
                                          Vector3f& velocity) const
{
    position = ps.position[particle];
    velocity = ps.velocity[particle] + ps.animatedVelocity[particle];
    if (m_Settings.moveWithTransform)
    {
        position = SubEmitterPoint(m_State.localToWorld, position);
        velocity = SubEmitterVector(m_State.localToWorld, velocity);
    }
}

// Works out how many particles one parent particle sets off in this step, then passes them on or
// queues them. The emission state is changed through the reference even when the count is zero,
// which lets the caller keep the part not yet emitted.
void ParticleSystem::TriggerSubEmitter(ParticleSystemEmissionState& emission, const ParticleSubEmitterEntry& entry,
                                       ParticleSystemParticles& ps, int kind, int index, size_t particle, float time,
                                       float step, float length)
{
    ParticleSubEmission record;
    GetParentWorldMotion(ps, particle, record.position, record.velocity);
    size_t total = 0, rate = 0;
    EmissionModule::ComputeEmissionCount(emission, entry.emission, record.velocity, time, std::min(length, time + step),
                                         step, length, 100000, total, rate);
    if (total == 0)
        return;
    // Copied after the count, so EmitParticles later receives the state as this step left it.
    record.emission = emission;
    record.kind = kind;
    record.index = index;
    record.totalCount = static_cast<int32_t>(total);
    record.rateCount = static_cast<int32_t>(rate);
    record.step = step;
    record.time = time;
    if (!m_State.inFrameUpdate)
    {
        if (entry.system != nullptr)
            entry.system->EmitFromSubEmission(record, true);
        return;
    }
    // The list's room was fixed at the frame start; what does not fit is dropped.
    if (m_State.pendingSubEmissions.size() < m_State.pendingCapacity)
        m_State.pendingSubEmissions.push_back(record);
}

void ParticleSystem::TriggerSubEmitters(ParticleSystemParticles& ps, int kind, size_t particle)
{
    const std::vector<ParticleSubEmitterEntry>& entries = m_State.subEmitters[kind];
    for (size_t k = 0; k < entries.size(); ++k)
    {
        // A new state for each entry, so nothing carries over from one collision or death to the
        // next.
        ParticleSystemEmissionState emission;
        TriggerSubEmitter(emission, entries[k], ps, kind, static_cast<int>(k), particle, 0.0f, 0.0001f, 1.0f);
    }
}

// Lets the particles from first up to end feed the birth sub-emitters. Each particle has its own
// accumulator per sub-emitter, and entries without an accumulator array are skipped.
void ParticleSystem::UpdateBirthSubEmitters(ParticleSystemParticles& ps, size_t first, size_t end, float dt)
{
    const std::vector<ParticleSubEmitterEntry>& entries = m_State.subEmitters[0];
    const size_t usable = std::min<size_t>(entries.size(), static_cast<size_t>(ps.GetAccumulatorCount()));
    for (size_t i = 0; i < usable; ++i)
    {
        const ParticleSubEmitterEntry& entry = entries[i];
        for (size_t j = first; j < end; ++j)
        {
            // The age at the start of the step, as lifetime counts down. A start lifetime of 5
            // with 3 left and dt = 0.1 gives 1.9; a delay of 0.5 then makes the emission time 1.4.
            // A particle born during the step would come out negative and is taken as 0.
            const float age = ps.startLifetime[j] - ps.lifetime[j] - dt;
            const float a = std::max(age, 0.0f) - entry.startDelay;
            if (!(a >= 0.0f && a < entry.duration))
                continue;
            ParticleSystemEmissionState emission;
            emission.accumulator = ps.emitAccumulator[i][j];
            TriggerSubEmitter(emission, entry, ps, 0, static_cast<int>(i), j, a, dt, entry.duration);
            // Written back so that fractions of a particle add up over the steps; otherwise a low
            // rate might not reach a whole one.
            ps.emitAccumulator[i][j] = emission.accumulator;
        }
    }
}

// The dead particle's place is taken by the last one, so order is not kept, and a caller going
// through the buffer must look at the same index again. Killing 1 of 5 moves particle 4 into slot
// 1 and makes count 4. The buffer is not resized here, and count must be at least 1.
void ParticleSystem::KillParticle(ParticleSystemParticles& ps, size_t index, size_t& count)
{
    // Has to come before the copy, which overwrites the position and velocity that the death
    // emission starts from.
    TriggerSubEmitters(ps, 2, index);
    ps.CopyParticle(index, count - 1);
    --count;
}

// Runs on the sub-emitter, not the parent. It turns the record's world position and velocity into
// an emission matrix, emits into the chosen buffer and ages the new particles to catch up.
void ParticleSystem::EmitFromSubEmission(const ParticleSubEmission& record, bool toSecondary)
{
    if (record.totalCount <= 0)
        return;
    const float length = Magnitude(record.velocity);
    const Vector3f direction = length > 1e-5f ? record.velocity / length : Vector3f(0, 0, 0);
    // Moves the up vector with the direction: flight along z gets y as up, flight in the xy plane
    // gets z. If LookRotation fails, the identity rotation stays.
    const float z = std::fabs(direction.z);
    Quaternionf rotation(0, 0, 0, 1);
    Quaternionf look;
    if (Quaternionf::LookRotation(direction, Vector3f(0, z, 1.0f - z), look))
        rotation = look;
    Matrix4x4f matrix;
    matrix.SetTR(record.position, rotation);
    Vector3f velocity = record.velocity;
    if (m_Settings.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(m_State.worldToLocal, matrix, local);
        matrix = local;
        velocity = SubEmitterVector(m_State.worldToLocal, velocity);
    }
    float time = record.time;
    // A parent can outlive the sub-emitter's cycle: at time 7 with a length of 5 the emission is
    // taken at 2.
    if (m_Settings.looping)
        time = std::fmod(time, m_Settings.lengthInSec);
    ParticleSystemParticles& ps = toSecondary ? m_SecondaryParticles : m_Particles;
    // Must be read before the buffer grows, as it decides below whether the system has to be
    // started.
    const bool wasEmpty = m_Particles.GetCount() == 0 && m_SecondaryParticles.GetCount() == 0;
    const size_t from = ps.GetCount();
    const size_t limit = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    // With 95 particles, a limit of 100 and 20 wanted, 5 are added. If the buffer is already at
    // the limit or over it, to is not above from, and nothing is resized or emitted.
    const size_t to = std::min(limit, from + static_cast<size_t>(record.totalCount));
    if (to > from)
    {
        ps.Resize(to);
        ParticleSystemEmissionState emission = record.emission;
        EmitParticles(emission, matrix, ps, from, std::min<size_t>(static_cast<size_t>(record.rateCount), to - from),
                      velocity, record.step, time, 0);
    }
    GameObject* gameObject = GetGameObject();
    if (wasEmpty && ps.GetCount() > 0 && gameObject != nullptr && gameObject->IsActive())
    {
        m_State.playing = true;
        // The system plays to move these particles on, while its own emission stays off.
        m_State.emissionStopped = true;
        AddToList();
    }
    TimeManager* timeManager = GetTimeManagerPtr();
    const float f = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
    // Only the new particles are stepped. An age of 0.05 with f = 0.02 makes two steps and drops
    // the remaining 0.01; the lower limit on f keeps the loop from running endlessly.
    if (f > 1e-4f && to > from)
        for (float age = record.age; age >= f; age -= f)
            StepParticles(ps, from, f);
}

// Carries out the emissions queued by TriggerSubEmitter, this time into the main buffers.
void ParticleSystem::FlushSubEmissions()
{
    std::vector<ParticleSubEmission> pending;
    // The records are moved out first, so anything queued during the loop cannot disturb the
    // iteration.
    pending.swap(m_State.pendingSubEmissions);
    for (const ParticleSubEmission& record : pending)
    {
        ParticleSystem* systems[2];
        const int found = m_SubModule->GetSubEmitters(record.kind, systems);
        // The sub-emitters are looked up again here, so the stored index may no longer be in
        // range.
        if (record.index >= 0 && record.index < found)
            systems[record.index]->EmitFromSubEmission(record, false);
    }
    // clear() keeps the allocated memory, and the swap hands it back for the next frame. If new
    // records have arrived meanwhile, their list is kept instead.
    pending.clear();
    if (m_State.pendingSubEmissions.empty())
        m_State.pendingSubEmissions.swap(pending);
}

// Finds the longest run of lifetimes along any path of sub-emitters: x = 2, a child of 3 and a
// grandchild of 4 give 9. Without sub-emitters the result is 0, not x, so ComputeSimulationWindow
// takes the larger of the result and its own lifetime.
float ParticleSystem::GetMaxSubEmitterLifetime(float x) const
{
    std::vector<const ParticleSystem*> chain;
    chain.push_back(this);
    struct Walk
    {
        static float Below(const ParticleSystem& system, float x, std::vector<const ParticleSystem*>& chain)
        {
            float result = 0.0f;
            const SubModule& sub = *system.m_SubModule;
            for (int kind = 0; kind < 3; ++kind)
            {
                ParticleSystem* systems[2];
                const int found = sub.GetSubEmitters(kind, systems);
                for (int i = 0; i < found; ++i)
                {
                    const ParticleSystem* child = systems[i];
                    // A system already on the chain ends it: each counts once.
                    if (std::find(chain.begin(), chain.end(), child) != chain.end())
                        continue;
                    float lo, hi;
                    child->m_InitialModule.startLifetime.FindMinMax(lo, hi);
                    const float b = std::max(lo, hi) + x;
                    chain.push_back(child);
                    const float c = Below(*child, b, chain);
                    // Removed again after the descent, so the same system can still be counted on
                    // another branch. Only a loop back into the current path is cut.
                    chain.pop_back();
                    result = std::max(result, std::max(b, c));
                }
            }
            return result;
        }
    };
    return Walk::Below(*this, x, chain);
}
