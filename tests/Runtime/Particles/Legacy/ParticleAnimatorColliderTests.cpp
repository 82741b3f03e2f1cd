// The animator (ageing, colour ramp, forces, growth, self-destruction) and the world collider
// (one ray per moving particle, bounce, energy loss, kill speed, layer mask).
#include "Runtime/Core/ModuleInterfaces.h"
#include "tests/Runtime/Particles/Legacy/LegacyParticleTestSupport.h"

using LegacyParticleTests::LegacyParticleTest;

namespace
{
Particle MakeParticle(const Vector3f& position, const Vector3f& velocity, float energy, float size = 1.0f)
{
    Particle particle{};
    particle.position = position;
    particle.velocity = velocity;
    particle.energy = energy;
    particle.startEnergy = energy;
    particle.size = size;
    particle.color = 0xFFFFFFFFu;
    return particle;
}
} // namespace

TEST_F(LegacyParticleTest, TheRampBlendsBetweenNeighbouringColours)
{
    GameObject* holder = MakeHolder({"ParticleAnimator"});
    auto* animator = Get<ParticleAnimator>(holder);
    animator->colorAnimation[0] = 0xFFFFFFFFu;
    animator->colorAnimation[1] = 0x00000000u;
    LegacyParticleArray particles{MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 3.0f),
                            MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 3.0f)};
    particles[1].startEnergy = 0.0f;
    ParticleEmitterInfo info;
    animator->Update(particles, info, 0.1f);
    // Energy 2.9 of 3: t = 3.8667, k = 3, f = 221 between colorAnimation[1] and [0].
    EXPECT_EQ(particles[0].color, 0xDCDCDCDCu);
    // A zero start energy reads the ramp's last slot: colorAnimation[0], nearly whole.
    EXPECT_EQ(particles[1].color & 0xFFu, BlendParticleColor(0, 0xFFFFFFFFu, 255) & 0xFFu);
}

TEST_F(LegacyParticleTest, AgeingRemovesEveryDeadParticleAndForcesMoveTheRest)
{
    GameObject* holder = MakeHolder({"ParticleAnimator"});
    auto* animator = Get<ParticleAnimator>(holder);
    animator->force = Vector3f(0, -10, 0);
    animator->sizeGrow = -1.0f;
    LegacyParticleArray particles{MakeParticle(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.05f),
                            MakeParticle(Vector3f(5, 0, 0), Vector3f(1, 0, 0), 2.0f),
                            MakeParticle(Vector3f(9, 0, 0), Vector3f(1, 0, 0), 0.05f)};
    ParticleEmitterInfo info;
    info.maxParticleSize = 1.0f;
    animator->Update(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 1u) << "both deaths, the last record's too";
    EXPECT_NEAR(particles[0].position.x, 5.1f, 1e-5f);
    EXPECT_NEAR(particles[0].velocity.y, -1.0f, 1e-5f);
    EXPECT_EQ(particles[0].size, 0.0f) << "sizeGrow -1 empties the size at once";
    EXPECT_EQ(info.maxEmitterParticleSize, 1.0f) << "negative growth keeps the largest size";
    EXPECT_NEAR(info.aabb.min.x, 5.1f, 1e-5f);

    animator->stopSimulation = true;
    animator->Update(particles, info, 0.1f);
    EXPECT_NEAR(particles[0].position.x, 5.1f, 1e-5f) << "stopped particles neither age nor move";
}

TEST_F(LegacyParticleTest, DampingIsClampedByEveryTransfer)
{
    GameObject* holder = MakeHolder({"ParticleAnimator"});
    auto* animator = Get<ParticleAnimator>(holder);
    for (const auto& [stored, expected] : {std::pair{2.0f, 1.0f}, std::pair{-0.5f, 0.0f}, std::pair{0.25f, 0.25f}})
    {
        animator->damping = stored;
        animator->stopSimulation = true;
        animator->SetAutodestruct(true);
        const MemoryStreamBytes bytes = Store(*animator);
        GameObject* other = MakeHolder({"ParticleAnimator"});
        auto* copy = Get<ParticleAnimator>(other);
        ASSERT_TRUE(Load(*copy, bytes));
        EXPECT_EQ(copy->damping, expected) << stored;
        EXPECT_TRUE(copy->stopSimulation);
        EXPECT_EQ(copy->GetAutodestructState(), 1);
    }
}

TEST_F(LegacyParticleTest, AutodestructAsksOnceTheBurstIsGoneAndFiresNoSecondBurst)
{
    GameObject* holder = nullptr;
    EllipsoidParticleEmitter* emitter = PointEmitter(&holder, {"ParticleAnimator"});
    emitter->m_OneShot = true;
    emitter->minEmission = emitter->maxEmission = 5.0f;
    emitter->minEnergy = emitter->maxEnergy = 0.05f;
    auto* animator = Get<ParticleAnimator>(holder);
    animator->SetAutodestruct(true);
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_EQ(emitter->GetParticles().size(), 5u);
    EXPECT_EQ(animator->GetAutodestructState(), 2) << "armed by the first particles";
    int bursts = 1;
    for (int frame = 0; frame < 10; ++frame)
    {
        const bool wasEmpty = emitter->GetParticles().empty();
        ParticleEmitter::UpdateAllWithDelta(0.02f);
        if (wasEmpty && !emitter->GetParticles().empty())
            ++bursts;
    }
    EXPECT_EQ(bursts, 1);
    EXPECT_TRUE(emitter->GetParticles().empty());
    // The tests run without a delayed-call manager: the destruction request reports that.
    EXPECT_NE(TestConsoleText().find("Delayed destruction needs the DelayedCallManager"), std::string::npos);
    EXPECT_EQ(TestConsoleText().find("ParticleAnimator"), std::string::npos) << "the animator itself reports nothing";
}

namespace
{
// A wall across the x axis at x = wallX facing −x, on layer mask bit 0; counts its rays.
class WallRaycast : public IRaycast
{
public:
    explicit WallRaycast(float wallX) : m_WallX(wallX) {}
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHit& hit) override
    {
        ++rays;
        if ((layerMask & 1u) == 0 || direction.x <= 0.0f)
            return false;
        const float along = (m_WallX - origin.x) / direction.x;
        if (along < 0.0f || along > distance)
            return false;
        hit.point = origin + direction * along;
        hit.normal = Vector3f(-1, 0, 0);
        hit.distance = along;
        hit.colliderInstanceID = 0;
        return true;
    }
    int rays = 0;

private:
    float m_WallX;
};

class RaycastScope
{
public:
    explicit RaycastScope(IRaycast* raycast) : m_Saved(GetRaycastInterface()) { SetRaycastInterface(raycast); }
    ~RaycastScope() { SetRaycastInterface(m_Saved); }

private:
    IRaycast* m_Saved;
};
} // namespace

TEST_F(LegacyParticleTest, ACollidingParticleIsReflectedAndPutInFrontOfTheWall)
{
    WallRaycast wall(0.5f);
    RaycastScope scope(&wall);
    GameObject* holder = MakeHolder({"WorldParticleCollider"});
    auto* collider = Get<WorldParticleCollider>(holder);
    ParticleEmitterInfo info;
    // Size 2, moved 0.1 this frame from x = 0: the ray of 1.1 reaches the wall 0.5 away.
    LegacyParticleArray particles{MakeParticle(Vector3f(0.1f, 0, 0), Vector3f(1, 0, 0), 1.0f, 2.0f),
                            MakeParticle(Vector3f(0, 3, 0), Vector3f(0, 0, 0), 1.0f, 2.0f)};
    collider->Update(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_NEAR(particles[0].position.x, 0.5f - 1.02f, 1e-5f);
    EXPECT_NEAR(particles[0].velocity.x, -0.5f, 1e-6f);
    EXPECT_EQ(wall.rays, 1) << "a particle at rest casts no ray";
}

TEST_F(LegacyParticleTest, BounceLossKillSpeedAndMaskDecideWhatSurvives)
{
    WallRaycast wall(0.5f);
    RaycastScope scope(&wall);
    GameObject* holder = MakeHolder({"WorldParticleCollider"});
    auto* collider = Get<WorldParticleCollider>(holder);
    struct Case
    {
        float bounce, loss, killSpeed;
        uint32_t mask;
        size_t survivors;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, ~0u, 1}, // stops on the surface and stays
        {0.0f, 0.0f, 0.1f, ~0u, 0}, // stops and is slower than the kill speed
        {0.5f, 1.0f, 0.0f, ~0u, 0}, // the hit takes all its energy
        {0.5f, 0.5f, 0.0f, ~0u, 1},
        {0.5f, 1.0f, 0.0f, 0u, 1},  // mask 0 hits nothing
    };
    for (const Case& c : cases)
    {
        collider->m_BounceFactor = c.bounce;
        collider->m_CollisionEnergyLoss = c.loss;
        collider->m_MinKillVelocity = c.killSpeed;
        collider->m_CollidesWith.m_Bits = c.mask;
        ParticleEmitterInfo info;
        LegacyParticleArray particles{MakeParticle(Vector3f(0.1f, 0, 0), Vector3f(1, 0, 0), 1.0f, 2.0f)};
        collider->Update(particles, info, 0.1f);
        EXPECT_EQ(particles.size(), c.survivors) << c.bounce << " " << c.loss << " " << c.killSpeed << " " << c.mask;
    }
}

TEST_F(LegacyParticleTest, TheColliderDefaultsAndStoredFormRoundTrip)
{
    GameObject* holder = MakeHolder({"WorldParticleCollider"});
    auto* collider = Get<WorldParticleCollider>(holder);
    EXPECT_EQ(collider->m_BounceFactor, 0.5f);
    EXPECT_EQ(collider->m_CollidesWith.m_Bits, 0xFFFFFFFFu);
    collider->m_BounceFactor = 0.25f;
    collider->m_CollisionEnergyLoss = 0.5f;
    collider->m_CollidesWith.m_Bits = 6;
    collider->m_SendCollisionMessage = true;
    collider->m_MinKillVelocity = 3.0f;
    const MemoryStreamBytes bytes = Store(*collider);
    auto* copy = Get<WorldParticleCollider>(MakeHolder({"WorldParticleCollider"}));
    ASSERT_TRUE(Load(*copy, bytes));
    EXPECT_EQ(copy->m_BounceFactor, 0.25f);
    EXPECT_EQ(copy->m_CollisionEnergyLoss, 0.5f);
    EXPECT_EQ(copy->m_CollidesWith.m_Bits, 6u);
    EXPECT_TRUE(copy->m_SendCollisionMessage);
    EXPECT_EQ(copy->m_MinKillVelocity, 3.0f);
}

namespace
{
// What the pipeline-component handler below saw: the senders' argument and the particles
// the emitter still held when the message arrived; it then clears them.
std::vector<int32_t> g_CollisionArguments;
std::vector<size_t> g_ParticlesAtMessage;
ParticleEmitter* g_EmitterToClear = nullptr;

void ClearOnCollision(void*, int, MessageData& data)
{
    Object* argument = static_cast<Object*>(data.data.pointer);
    g_CollisionArguments.push_back(argument != nullptr ? argument->GetInstanceID() : 0);
    if (g_EmitterToClear != nullptr)
    {
        g_ParticlesAtMessage.push_back(g_EmitterToClear->GetParticles().size());
        g_EmitterToClear->ClearParticles();
    }
}
} // namespace

TEST_F(LegacyParticleTest, CollisionMessagesGoOutAfterTheWalkToBothObjects)
{
    // The wall's collider is the Pipeline component of a game object of its own.
    GameObject* wallObject = MakeHolder({"Pipeline"}, "Wall");
    Component* wallCollider = dynamic_cast<Component*>(wallObject->FindComponentExact(Pipeline::kClassId));
    class IdWall : public WallRaycast
    {
    public:
        IdWall(float x, int32_t id) : WallRaycast(x), m_ID(id) {}
        bool Raycast(const Vector3f& o, const Vector3f& d, float l, uint32_t m, RaycastHit& hit) override
        {
            const bool found = WallRaycast::Raycast(o, d, l, m, hit);
            hit.colliderInstanceID = m_ID;
            return found;
        }

    private:
        int32_t m_ID;
    } wall(0.5f, wallCollider->GetInstanceID());
    RaycastScope scope(&wall);
    static const bool registered = [] {
        RegisterMessageHandler(Pipeline::kClassId, kOnParticleCollision, &ClearOnCollision, kOnParticleCollision.parameterType);
        BuildMessageDispatchTables();
        return true;
    }();
    (void)registered;

    GameObject* holder = nullptr;
    EllipsoidParticleEmitter* emitter = PointEmitter(&holder, {"WorldParticleCollider", "Pipeline"});
    emitter->m_Emit = false;
    auto* collider = Get<WorldParticleCollider>(holder);
    collider->m_SendCollisionMessage = true;
    LegacyParticleArray& particles = emitter->GetParticles();
    for (int i = 0; i < 3; ++i)
        particles.push_back(MakeParticle(Vector3f(0.1f, static_cast<float>(i), 0), Vector3f(1, 0, 0), 1.0f, 2.0f));
    g_CollisionArguments.clear();
    g_ParticlesAtMessage.clear();
    g_EmitterToClear = emitter;
    collider->Update(particles, emitter->GetInfo(), 0.1f);
    g_EmitterToClear = nullptr;
    // Three hits, each telling the emitter's object about the wall and the wall about the
    // emitter's object; the first handler already sees all three particles bounced.
    ASSERT_EQ(g_CollisionArguments.size(), 6u);
    EXPECT_EQ(g_CollisionArguments[0], wallObject->GetInstanceID());
    EXPECT_EQ(g_CollisionArguments[1], holder->GetInstanceID());
    ASSERT_FALSE(g_ParticlesAtMessage.empty());
    EXPECT_EQ(g_ParticlesAtMessage[0], 3u);
    EXPECT_TRUE(particles.empty());
}
