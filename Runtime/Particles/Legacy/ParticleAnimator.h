#pragma once
// ParticleAnimator: ages the particles of the emitter on the same game object, tints them
// through a five-colour ramp, pushes, damps, turns, grows and spins them, and can destroy its
// game object once the particles are gone. The emitter's update drives it.
#include <cstdint>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// A 32-bit colour word stored under a "ColorRGBA" node (red in the low byte).
struct ParticleColorWord
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba");
    }
};

// c0 blended toward c1 by f in 0..255, channel pairs at once.
uint32_t BlendParticleColor(uint32_t c0, uint32_t c1, uint32_t f);

class ParticleAnimator : public Component
{
public:
    static constexpr int kClassId = 12;
    static const char* GetClassStringStatic() { return "ParticleAnimator"; }
    ParticleAnimator(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);
    bool IsAutodestructDue(const ParticleEmitterInfo& info) const;
    // 0 off, 1 on, 2 armed (particles were seen).
    int GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestruct(bool on) { m_AutodestructState = on ? (m_AutodestructState != 0 ? m_AutodestructState : 1) : 0; }

    bool m_DoesAnimateColor = true;
    uint32_t colorAnimation[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    Vector3f worldRotationAxis;
    Vector3f localRotationAxis;
    float sizeGrow = 0.0f;
    Vector3f rndForce;
    Vector3f force;
    float damping = 1.0f;
    bool stopSimulation = false;

private:
    void Simulate(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);
    int32_t m_AutodestructState = 0;
    // The destruction is asked for once; the object goes at the next delayed-call pass.
    bool m_DestroyQueued = false;
};

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
    {
        damping = damping < 0.0f ? 0.0f : (damping > 1.0f ? 1.0f : damping);
        return;
    }
    else
    {
        transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
        transfer.Align();
        static const char* const kNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                              "colorAnimation[3]", "colorAnimation[4]"};
        for (int i = 0; i < 5; ++i)
        {
            ParticleColorWord word;
            word.rgba = colorAnimation[i];
            transfer.Transfer(word, kNames[i], 0x800);
            if constexpr (TransferFunction::kIsReading)
                colorAnimation[i] = word.rgba;
        }
        transfer.Transfer(worldRotationAxis, "worldRotationAxis", 0x200000);
        transfer.Transfer(localRotationAxis, "localRotationAxis", 0x200000);
        transfer.Transfer(sizeGrow, "sizeGrow", 0x800);
        transfer.Transfer(rndForce, "rndForce", 0x800 | 0x200000);
        transfer.Transfer(force, "force", 0x800 | 0x200000);
        transfer.Transfer(damping, "damping", 0x800);
        damping = damping < 0.0f ? 0.0f : (damping > 1.0f ? 1.0f : damping);
        transfer.Transfer(stopSimulation, "stopSimulation", 1);
        bool autodestruct = m_AutodestructState != 0;
        transfer.Transfer(autodestruct, "autodestruct");
        if constexpr (TransferFunction::kIsReading)
            SetAutodestruct(autodestruct);
    }
}
