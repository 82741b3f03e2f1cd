#pragma once
// WorldParticleCollider: bounces the particles of the emitter on the same game object off the
// physics world, one ray per moving particle along its path of the frame.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// A 32-bit layer mask stored as one "m_Bits" value.
struct ParticleLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class WorldParticleCollider : public Component
{
public:
    static constexpr int kClassId = 76;
    static const char* GetClassStringStatic() { return "WorldParticleCollider"; }
    WorldParticleCollider(MemoryLabel label, int mode);
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Collisions of the frame; the "OnParticleCollision" messages go out after the walk, in
    // hit order, so a handler that destroys or clears the emitter never cuts the walk short.
    void Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    ParticleLayerMask m_CollidesWith;
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Transfer(m_BounceFactor, "m_BounceFactor");
        transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
        transfer.Transfer(m_CollidesWith, "m_CollidesWith");
        transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
        transfer.Align();
        transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
    }
}
