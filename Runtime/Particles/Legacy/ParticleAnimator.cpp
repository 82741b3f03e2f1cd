/*
 * Moves an emitter's live particles forward by one frame and destroys the game object once its
 * particles have run out, if so configured. Update deals with the empty array first, then clears
 * the bounding box and lets Simulate age, colour, push and grow each particle while rebuilding
 * that box. Dead particles are removed during the same pass.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <cmath>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

uint32_t BlendParticleColor(uint32_t c0, uint32_t c1, uint32_t f)
{
    // Blends two channels in one multiplication with weight f / 256; the mask drops what spills
    // over. Going from 255 to 0 with f = 128 gives 127.
    const uint32_t redBlue =
        ((c0 & 0x00FF00FFu) + ((f * ((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    // Shifted down before the multiplication, so the product is already back in place. From 0 to
    // 255 with f = 255 gives 254.
    const uint32_t greenAlpha =
        ((c0 & 0xFF00FF00u) + f * (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return redBlue | greenAlpha;
}

ParticleAnimator::ParticleAnimator(MemoryLabel label, int mode) : Component(label, mode) {}

bool ParticleAnimator::IsAutodestructDue(const ParticleEmitterInfo& info) const
{
    if (m_AutodestructState == 0 || !IsWorldPlaying())
        return false;
    // State 2 means particles have been seen. In state 1 the emitter must have been on and be off
    // now, so one that has not started yet is kept.
    return m_AutodestructState == 2 || (info.hadEverEmitOn && !info.isEmitOn);
}

void ParticleAnimator::Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    if (particles.empty())
    {
        GameObject* gameObject = GetGameObject();
        // The flag keeps later empty frames from queueing the object again.
        if (IsAutodestructDue(info) && !m_DestroyQueued && gameObject != nullptr)
        {
            m_DestroyQueued = true;
            QueueDelayedDestroy(gameObject, -100.0f);
        }
        return;
    }
    // Comes before the stop test, so paused particles count as seen too.
    if (m_AutodestructState == 1)
        m_AutodestructState = 2;
    if (stopSimulation)
        return;
    // Simulate only enlarges the box, so the old extent must go first.
    info.aabb.Reset();
    Simulate(particles, info, dt);
    // Largest size at the end of the longest life: size 2, growth 0.5 and energy 2 give 2 * 1.5^2
    // = 4.5. Shrinking particles are largest at the start.
    info.maxEmitterParticleSize =
        sizeGrow >= 0.0f ? info.maxParticleSize * std::pow(sizeGrow + 1.0f, info.maxEnergy) : info.maxParticleSize;
}

void ParticleAnimator::Simulate(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    const Vector3f forceStep = force * dt;
    const Vector3f randomStep = rndForce * dt;
    // A power of dt makes damping independent of the frame rate: 0.5 over two half-second steps is
    // still 0.5.
    const float keep = std::pow(damping, dt);
    const float growth = std::pow(sizeGrow + 1.0f, dt);
    Vector3f axis;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Both axes are brought into the space the particles are simulated in before they are added.
    if (info.useWorldSpace)
        axis = worldRotationAxis + (transform != nullptr ? transform->TransformDirection(localRotationAxis) : localRotationAxis);
    else
        axis = localRotationAxis + (transform != nullptr ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis);
    const Vector3f w = axis * dt;
    // Reversed because remaining energy falls with age: a new particle reads the end of the table,
    // which is colorAnimation[0].
    const uint32_t table[5] = {colorAnimation[4], colorAnimation[3], colorAnimation[2], colorAnimation[1],
                               colorAnimation[0]};
    Rand& generator = ParticleEmitter::AnimatorRand();

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& particle = particles[i];
        particle.energy -= dt;
        if (particle.energy <= 0.0f)
        {
            // The last particle fills the gap and i stays put, so it is aged this frame as well.
            // The order of particles is not kept.
            particle = particles.back();
            particles.pop_back();
            continue;
        }
        if (m_DoesAnimateColor)
        {
            float t = particle.energy * 4.0f / particle.startEnergy;
            // A zero start energy gives infinity (or NaN for 0/0): both read as the last slot.
            if (!(t <= 3.99999f))
                t = 3.99999f;
            if (t < 0.0f)
                t = 0.0f;
            const int k = static_cast<int>(t);
            const uint32_t f = static_cast<uint32_t>((t - static_cast<float>(k)) * 255.0f + 0.5f);
            particle.color = BlendParticleColor(table[k], table[k + 1], f);
        }
        Vector3f velocity = particle.velocity;
        for (int a = 0; a < 3; ++a)
        {
            const float r = generator.GetFloat();
            // The random part runs from +step at r = 0 to -step at r = 1: step 2 with r = 0.25
            // adds 1.
            velocity[a] = (forceStep[a] + keep * velocity[a]) + (randomStep[a] * (1.0f - r) - randomStep[a] * r);
        }
        velocity = velocity + Cross(w, velocity);
        particle.velocity = velocity;
        particle.position = particle.position + velocity * dt;
        particle.size *= growth;
        info.aabb.Encapsulate(particle.position);
        particle.rotation += particle.angularVelocity * dt;
        ++i;
    }
}
