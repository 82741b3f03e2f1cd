/*
 * Keeps a particle buffer's parallel arrays in step: sizing, copying and swapping run over every
 * array in use, so one index stays one particle throughout. The optional arrays take part only
 * once an Enable method or SetAccumulatorCount has switched them on, and their flags and count
 * steer the branches in the other methods. AppendFrom writes into a buffer that was resized
 * beforehand. AdoptStorage slices a caller's block by the arrays enabled at that moment, so
 * enabling comes first.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <utility>

// Shrinking leaves the old values in storage and growing again exposes them: after sizes 10, 3 and
// 10, entries 3 to 9 still hold their earlier data. Code that adds particles has to write their
// fields itself.
void ParticleSystemParticles::Resize(size_t n)
{
    position.resize(n);
    velocity.resize(n);
    animatedVelocity.resize(n);
    rotation.resize(n);
    if (usesRotationalSpeed)
        rotationalSpeed.resize(n);
    size.resize(n);
    color.resize(n);
    randomSeed.resize(n);
    lifetime.resize(n);
    startLifetime.resize(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize(n);
    for (int i = 0; i < accumulatorCount; ++i)
        emitAccumulator[i].resize(n);
}

void ParticleSystemParticles::CopyParticle(size_t destination, size_t source)
{
    position[destination] = position[source];
    velocity[destination] = velocity[source];
    animatedVelocity[destination] = animatedVelocity[source];
    rotation[destination] = rotation[source];
    if (usesRotationalSpeed)
        rotationalSpeed[destination] = rotationalSpeed[source];
    size[destination] = size[source];
    color[destination] = color[source];
    randomSeed[destination] = randomSeed[source];
    lifetime[destination] = lifetime[source];
    startLifetime[destination] = startLifetime[source];
    if (usesAxisOfRotation)
        axisOfRotation[destination] = axisOfRotation[source];
    for (int i = 0; i < accumulatorCount; ++i)
        emitAccumulator[i][destination] = emitAccumulator[i][source];
}

void ParticleSystemParticles::SwapParticles(size_t a, size_t b)
{
    std::swap(position[a], position[b]);
    std::swap(velocity[a], velocity[b]);
    std::swap(animatedVelocity[a], animatedVelocity[b]);
    std::swap(rotation[a], rotation[b]);
    if (usesRotationalSpeed)
        std::swap(rotationalSpeed[a], rotationalSpeed[b]);
    std::swap(size[a], size[b]);
    std::swap(color[a], color[b]);
    std::swap(randomSeed[a], randomSeed[b]);
    std::swap(lifetime[a], lifetime[b]);
    std::swap(startLifetime[a], startLifetime[b]);
    if (usesAxisOfRotation)
        std::swap(axisOfRotation[a], axisOfRotation[b]);
    for (int i = 0; i < accumulatorCount; ++i)
        std::swap(emitAccumulator[i][a], emitAccumulator[i][b]);
}

namespace
{
template <class T>
void CopyRange(ParticleArray<T>& to, const ParticleArray<T>& from, size_t offset, size_t count)
{
    // With nothing to copy, offset may lie past the end of the target, so no pointer is formed
    // from it.
    if (count == 0)
        return;
    std::copy(from.data(), from.data() + count, to.data() + offset);
}
} // namespace

void ParticleSystemParticles::AppendFrom(const ParticleSystemParticles& other, size_t offset, bool withAxis,
                                         bool withAccumulators)
{
    // The count is cut to the room behind offset, and the comparison keeps the unsigned
    // subtraction from wrapping. With 10 entries here and 5 in other, offset 8 copies 2 and offset
    // 12 copies none.
    const size_t count = std::min(other.GetCount(), GetCount() > offset ? GetCount() - offset : 0);
    CopyRange(position, other.position, offset, count);
    CopyRange(velocity, other.velocity, offset, count);
    CopyRange(animatedVelocity, other.animatedVelocity, offset, count);
    CopyRange(rotation, other.rotation, offset, count);
    if (usesRotationalSpeed)
    {
        // A source without this array yields zeros, so the appended range does not keep stale
        // speeds.
        if (other.usesRotationalSpeed)
            CopyRange(rotationalSpeed, other.rotationalSpeed, offset, count);
        else
            std::fill(rotationalSpeed.data() + offset, rotationalSpeed.data() + offset + count, 0.0f);
    }
    CopyRange(size, other.size, offset, count);
    CopyRange(color, other.color, offset, count);
    CopyRange(randomSeed, other.randomSeed, offset, count);
    CopyRange(lifetime, other.lifetime, offset, count);
    CopyRange(startLifetime, other.startLifetime, offset, count);
    if (withAxis && usesAxisOfRotation)
    {
        if (other.usesAxisOfRotation)
            CopyRange(axisOfRotation, other.axisOfRotation, offset, count);
        else
            std::fill(axisOfRotation.data() + offset, axisOfRotation.data() + offset + count, Vector3f(0, 0, 1));
    }
    if (withAccumulators)
    {
        for (int i = 0; i < accumulatorCount; ++i)
        {
            if (i < other.accumulatorCount)
                CopyRange(emitAccumulator[i], other.emitAccumulator[i], offset, count);
            else
                std::fill(emitAccumulator[i].data() + offset, emitAccumulator[i].data() + offset + count, 0.0f);
        }
    }
}

void ParticleSystemParticles::EnableAxisOfRotation()
{
    // A repeated call also sets every axis back to (0, 1, 0).
    usesAxisOfRotation = true;
    axisOfRotation.resize(GetCount());
    axisOfRotation.fill(Vector3f(0, 1, 0));
}

void ParticleSystemParticles::EnableRotationalSpeed()
{
    usesRotationalSpeed = true;
    rotationalSpeed.resize(GetCount());
    rotationalSpeed.fill(0.0f);
}

void ParticleSystemParticles::SetAccumulatorCount(int n)
{
    n = std::clamp(n, 0, static_cast<int>(kMaxAccumulators));
    // Lowering the count leaves the upper arrays as they are, and Resize then skips them. They are
    // therefore sized and zeroed again when the count rises.
    for (int i = accumulatorCount; i < n; ++i)
    {
        emitAccumulator[i].resize(GetCount());
        emitAccumulator[i].fill(0.0f);
    }
    accumulatorCount = n;
}

void ParticleSystemParticles::SetCollisionEventsEnabled(bool enabled)
{
    // Both event lists are emptied only on the change from enabled to disabled; repeating the
    // current state touches nothing.
    if (collisionEventsEnabled && !enabled)
    {
        collisionEvents[0].clear();
        collisionEvents[1].clear();
    }
    collisionEventsEnabled = enabled;
}

void ParticleSystemParticles::AdoptStorage(void* block, size_t capacity)
{
    float* cursor = static_cast<float*>(block);
    // Every element is a whole number of four-byte units, so one float cursor can walk all slices.
    // With capacity 100, position takes floats 0 to 299 and velocity starts at 300. An array that
    // is not enabled takes no space, and the later ones move up.
    auto take = [&](auto& array, size_t floatsPerValue) {
        using Value = std::remove_reference_t<decltype(array[0])>;
        array.Adopt(reinterpret_cast<Value*>(cursor), capacity);
        cursor += floatsPerValue * capacity;
    };
    take(position, 3);
    take(velocity, 3);
    take(animatedVelocity, 3);
    take(rotation, 1);
    if (usesRotationalSpeed)
        take(rotationalSpeed, 1);
    take(size, 1);
    take(color, 1);
    take(randomSeed, 1);
    take(lifetime, 1);
    take(startLifetime, 1);
    if (usesAxisOfRotation)
        take(axisOfRotation, 3);
    for (int i = 0; i < accumulatorCount; ++i)
        take(emitAccumulator[i], 1);
}
