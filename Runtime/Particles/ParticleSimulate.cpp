// Jumping a system ahead in time: prewarm and the catch-up after culling run one pass of the
// normal update over just the span that can still leave live particles.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystem.h"
#include "base/Logging.h"

// Splits a jump of seconds into a stretch that is skipped and a last span that Simulate really
// runs. It sets the cycle time and the emission accumulator as they stand at the start of that
// span. With a step of 0.5, a longest lifetime of 3 and a cycle of 5, a jump of 10.2 gives a span
// of 3.2; the 7 seconds before it are skipped and the cycle time starts at 2. When it returns
// false, Simulate leaves the system empty.
bool ParticleSystem::ComputeSimulationWindow(float seconds, float& span, float& startTime)
{
    const float f = ComputeSubStep(true, 0.0f);
    float lo, hi;
    m_InitialModule.startLifetime.FindMinMax(lo, hi);
    const float L = std::max(lo, hi);
    const float D = m_Settings.lengthInSec;
    // Emission ends after D and the last particle lives at most L longer: with D = 5 and L = 3
    // nothing is left at 9 seconds.
    if (!m_Settings.looping && L + D < seconds)
        return false;
    const float longest = m_SubModule->enabled ? std::max(L, GetMaxSubEmitterLifetime(L)) : L;
    // Putting the odd remainder into the span leaves a skipped stretch of whole steps.
    const float e = std::fmod(seconds, f);
    span = e + longest;
    float skipped = seconds - longest - e;
    float sign = 1.0f;
    float g = 0.0f;
    // Without prewarm there is no time before the start, so neither the span nor the skipped
    // stretch may reach back past it.
    if (!m_Settings.prewarm)
        span = std::min(e + longest, seconds);
    if (!m_Settings.prewarm && skipped < 0.0f)
    {
        skipped = 0.0f;
    }
    else
    {
        sign = skipped < 0.0f ? -1.0f : 1.0f;
        g = std::fabs(skipped);
        // Raised by whole cycles at once: adding a cycle to a huge value may change nothing.
        if (skipped < 0.0f && D > 0.0f)
        {
            // Prewarm may begin before time zero. With seconds = 1, a lifetime of 3 and a cycle of
            // 5, skipped is -2 and one cycle lifts it to 3; running 3 seconds from there ends at 1
            // in the next cycle.
            const double cycles = std::ceil(-static_cast<double>(skipped) / D);
            skipped = static_cast<float>(static_cast<double>(skipped) + cycles * D);
            if (skipped < 0.0f)
                skipped += D;
        }
    }
    m_State.time = D > 0.0f ? std::fmod(skipped, D) : 0.0f;
    const float a = skipped;
    const float b = g + skipped;
    // Checks that a step still changes a float of this size, as the loop below could not advance
    // otherwise. The negated form also rejects NaN.
    if (!(a + f > a && b + f != b && b <= b + f))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }
    // A throwaway state: the loop discards the counts and keeps only the accumulator they leave
    // behind.
    ParticleSystemEmissionState scratch;
    if (m_EmissionModule.enabled && b > a + 1e-4f)
    {
        // At least one step once the span is longer than the tolerance, even a span shorter
        // than the step.
        float x = a;
        do
        {
            size_t total = 0, rate = 0;
            EmissionModule::ComputeEmissionCount(scratch, m_EmissionModule.data, Vector3f(0, 0, 0), std::fmod(x, D),
                                                 std::fmod(x + f, D), f, D, 1000000, total, rate);
            x += f;
        } while (x + f + 1e-4f < b);
    }
    // After a start before time zero the complement is taken, so 0.3 becomes 0.7.
    m_State.emission.accumulator = (sign < 0.0f ? 1.0f - scratch.accumulator : scratch.accumulator) + 1e-4f;
    startTime = m_State.time;
    return true;
}

// Restarts the system, then advances it in one pass of the normal update. Afterwards it holds its
// particles but is no longer playing and is off the list.
void ParticleSystem::Simulate(float seconds)
{
    ResetModuleSeeds();
    m_State.restartOnPlay = true;
    m_State.emissionStopped = true;
    Clear(true);
    Play(false);
    ReadTransform();
    if (m_State.delayRemaining > 0.0f)
    {
        // Taken before delayRemaining is overwritten. A delay of 3 uses up a jump of 2 and keeps
        // 1; a jump of 5 leaves 2 seconds to simulate.
        const float left = seconds - m_State.delayRemaining;
        m_State.delayRemaining = std::max(m_State.delayRemaining - seconds, 0.0f);
        seconds = std::max(left, 0.0f);
    }
    float span = 0.0f, startTime = 0.0f;
    if (!ComputeSimulationWindow(seconds, span, startTime))
    {
        m_State.restartOnPlay = true;
        m_State.emissionStopped = true;
        Clear(true);
        return;
    }
    const bool closedForm = CanUseClosedForm();
    m_State.playing = true;
    m_State.emissionStopped = false;
    // Sends sub-emissions straight into the sub-emitters' secondary buffers instead of the frame
    // queue, see TriggerSubEmitter.
    m_State.inFrameUpdate = false;
    PrepareUpdate(true, span);
    Update(m_Particles, true, closedForm, 0, span);
    EndUpdate();
    m_State.playing = false;
    m_State.restartOnPlay = false;
    RemoveFromList();
}

// Stores what RebuildClosedForm needs to recreate these particles later. The count is cut to the
// room left: with 90 held, a limit of 100 and 30 wanted, the batch gets 10.
void ParticleSystem::RecordEmissionBatch(size_t rateCount, size_t totalCount, float cycleTime, float step)
{
    size_t held = 0;
    for (const ParticleEmissionBatch& batch : m_State.batches)
        held += static_cast<size_t>(batch.count);
    const size_t limit = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    const size_t upTo = std::min(limit, totalCount + held);
    if (upTo <= held)
        return;
    ParticleEmissionBatch batch;
    batch.time = cycleTime;
    batch.age = 0.0f;
    batch.accumulator = m_State.emission.accumulator;
    batch.spacing = m_State.emission.emissionInterval * step;
    batch.count = static_cast<int32_t>(upTo - held);
    batch.rateCount = rateCount;
    m_State.batches.push_back(batch);
}

// Recomputes the particles from their batches and ages rather than moving the old ones on, so no
// error builds up from frame to frame.
void ParticleSystem::RebuildClosedForm()
{
    ParticleSystemParticles& ps = m_Particles;
    ps.Resize(0);
    Matrix4x4f matrix;
    if (!m_Settings.moveWithTransform)
        matrix = m_State.localToWorld;
    const Vector3f g = m_InitialModule.GetGravity(m_Settings, m_State);
    std::vector<ParticleEmissionBatch>& batches = m_State.batches;
    for (size_t b = 0; b < batches.size();)
    {
        const ParticleEmissionBatch batch = batches[b];
        const size_t from = ps.GetCount();
        m_InitialModule.StartFromBatch(m_Settings, m_State, ps, batch);
        const size_t to = ps.GetCount();
        if (to == from)
        {
            // Everything of this batch has died: the last batch takes its place.
            batches[b] = batches.back();
            batches.pop_back();
            continue;
        }
        if (m_ShapeModule.enabled)
            m_ShapeModule.Start(m_Settings, m_State, ps, matrix, from, batch.time);
        const float x = batch.time / m_Settings.lengthInSec;
        for (size_t i = from; i < to; ++i)
        {
            const size_t l = i - from;
            // Must follow the shape, which sets the direction and keeps the velocity's length. The
            // draw depends on the particle's own seed, so a rebuild gives it the same speed again.
            const float w = m_InitialModule.startSpeed.EvaluateStart(
                x, Rand::GetSeededFloat(ps.randomSeed[i], 0x96AA4DE3u));
            ps.velocity[i] *= w;
            // Particles emitted by rate are spread over the step: age 1, accumulator 0.5 and
            // spacing 0.1 put particle 2 at 1.25. Those past rateCount share the batch's age.
            const float u = static_cast<uint64_t>(l) < batch.rateCount
                                ? batch.age + (static_cast<float>(l) + batch.accumulator) * batch.spacing
                                : batch.age;
            // The position needs the velocity from before gravity, so it comes first. With speed
            // 2, gravity -10 and u = 1 the particle moves by -3 and ends at speed -8.
            ps.position[i] += ps.velocity[i] * u + g * (0.5f * u * u);
            ps.velocity[i] += g * u;
        }
        ++b;
    }
    if (m_RotationModule->enabled)
        m_RotationModule->ApplyClosedForm(ps);
    if (m_VelocityModule->enabled)
        m_VelocityModule->ApplyClosedForm(m_Settings, m_State, ps);
    if (m_ForceModule->enabled)
        m_ForceModule->ApplyClosedForm(m_Settings, m_State, ps);
}
