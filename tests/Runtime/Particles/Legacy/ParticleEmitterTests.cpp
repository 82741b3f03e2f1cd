// The emitters: how many particles are born and when, their start values, the emitter's own
// movement, the update list, and where the ellipsoid and mesh emitters place particles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "tests/Runtime/Particles/Legacy/LegacyParticleTestSupport.h"

using LegacyParticleTests::LegacyParticleTest;

TEST_F(LegacyParticleTest, TheRateCarriesItsRemainderAndTinyStepsChangeNothing)
{
    EllipsoidParticleEmitter* emitter = PointEmitter();
    ASSERT_TRUE(emitter->IsListed());
    EXPECT_STREQ(GetMemoryLabelName(emitter->GetParticles().get_allocator().GetLabel()), "Particles");
    ParticleEmitter::UpdateAllWithDelta(0.016f);
    EXPECT_EQ(emitter->GetParticles().size(), 0u);
    EXPECT_NEAR(emitter->GetEmissionRemainder(), 0.8f, 1e-5f);
    ParticleEmitter::UpdateAllWithDelta(0.00005f);
    EXPECT_NEAR(emitter->GetEmissionRemainder(), 0.8f, 1e-5f) << "a step below 0.0001 s does nothing";
    ParticleEmitter::UpdateAllWithDelta(0.016f);
    EXPECT_EQ(emitter->GetParticles().size(), 1u);
    EXPECT_NEAR(emitter->GetEmissionRemainder(), 0.6f, 1e-5f);
    // No animator: the particles never age or move.
    EXPECT_NEAR(emitter->GetParticles()[0].energy, 3.0f + 0.016f + 0.001f, 1e-5f);
    EXPECT_EQ(emitter->GetParticles()[0].color, 0xFFFFFFFFu);
    EXPECT_NEAR(emitter->GetParticles()[0].size, 0.1f, 1e-6f);
}

TEST_F(LegacyParticleTest, OneShotBurstsOnlyIntoAnEmptyArrayAndTheCapHolds)
{
    EllipsoidParticleEmitter* burst = PointEmitter();
    burst->m_OneShot = true;
    burst->minEmission = burst->maxEmission = 10.4f;
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_EQ(burst->GetParticles().size(), 10u) << "room truncate(10.4 + 0.5) = 10";
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_EQ(burst->GetParticles().size(), 10u) << "no burst while particles live";

    EllipsoidParticleEmitter* flood = PointEmitter();
    flood->minEmission = flood->maxEmission = 20000.0f;
    flood->minEnergy = flood->maxEnergy = 1.0f;
    for (int frame = 0; frame < 3; ++frame)
        ParticleEmitter::UpdateAllWithDelta(1.0f);
    EXPECT_EQ(flood->GetParticles().size(), static_cast<size_t>(kMaxLegacyParticles));
}

TEST_F(LegacyParticleTest, TheEmittersMovementIsPassedOnAndSpreadAlongItsPath)
{
    GameObject* holder = nullptr;
    EllipsoidParticleEmitter* emitter = PointEmitter(&holder);
    emitter->minEmission = emitter->maxEmission = 500.0f;
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    const size_t first = emitter->GetParticles().size();
    ASSERT_EQ(first, 10u);
    for (const Particle& particle : emitter->GetParticles())
        EXPECT_EQ(particle.velocity, Vector3f(0, 0, 0)) << "the first emission starts from rest";

    TransformOf(holder)->SetPosition(Vector3f(1, 0, 0));
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    ASSERT_GT(emitter->GetParticles().size(), first);
    for (size_t i = first; i < emitter->GetParticles().size(); ++i)
    {
        const Particle& particle = emitter->GetParticles()[i];
        EXPECT_NEAR(particle.velocity.x, 2.5f, 1e-4f);
        EXPECT_GE(particle.position.x, 0.0f);
        EXPECT_LE(particle.position.x, 1.0f + 2.5f * 0.02f + 1e-5f);
    }

    // Emission off while moving: the positions are not followed, so switching on again
    // passes the whole movement on.
    emitter->m_Emit = false;
    TransformOf(holder)->SetPosition(Vector3f(2, 0, 0));
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    TransformOf(holder)->SetPosition(Vector3f(4, 0, 0));
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    const size_t before = emitter->GetParticles().size();
    emitter->m_Emit = true;
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    ASSERT_GT(emitter->GetParticles().size(), before);
    EXPECT_NEAR(emitter->GetParticles().back().velocity.x, 3.0f / 0.02f * 0.05f, 1e-3f);
    EXPECT_NEAR(emitter->GetPreviousEmitterPosition().x, 1.0f, 1e-6f);

    // Local space: the movement adds nothing and both positions are zero.
    emitter->m_UseWorldSpace = false;
    TransformOf(holder)->SetPosition(Vector3f(9, 0, 0));
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_EQ(emitter->GetCurrentEmitterPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(emitter->GetParticles().back().velocity, Vector3f(0, 0, 0));
}

TEST_F(LegacyParticleTest, NegativeEnergiesClampAndTheParticleLivesOneFrame)
{
    EllipsoidParticleEmitter* emitter = PointEmitter();
    emitter->minEnergy = emitter->maxEnergy = -1.0f;
    emitter->m_OneShot = true;
    emitter->minEmission = emitter->maxEmission = 3.0f;
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_EQ(emitter->GetInfo().maxEnergy, 0.0f);
    ASSERT_EQ(emitter->GetParticles().size(), 3u);
    EXPECT_EQ(emitter->GetParticles()[0].startEnergy, 0.0f);
    EXPECT_NEAR(emitter->GetParticles()[0].energy, 0.021f, 1e-6f);
}

TEST_F(LegacyParticleTest, DeactivationLeavesTheListAndActivationRejoinsAtItsEnd)
{
    GameObject* holder = nullptr;
    EllipsoidParticleEmitter* emitter = PointEmitter(&holder);
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_TRUE(emitter->GetInfo().hadEverEmitOn);
    const size_t listed = ParticleEmitter::GetUpdateListSize();
    holder->SetActivation(false);
    EXPECT_FALSE(emitter->IsListed());
    EXPECT_FALSE(emitter->GetInfo().hadEverEmitOn);
    EXPECT_EQ(ParticleEmitter::GetUpdateListSize(), listed - 1);
    holder->SetActivation(true);
    EXPECT_TRUE(emitter->IsListed());
    ParticleEmitter* last = nullptr;
    ParticleEmitter::ForEachListed([&](ParticleEmitter& each) { last = &each; });
    EXPECT_EQ(last, emitter);
}

TEST_F(LegacyParticleTest, TheEllipsoidPlacesInsideOnTheSurfaceOrOnThePath)
{
    EllipsoidParticleEmitter* emitter = PointEmitter();
    emitter->m_OneShot = true;
    emitter->minEmission = emitter->maxEmission = 200.0f;
    emitter->tangentVelocity = Vector3f(1, 1, 1);
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    for (const Particle& particle : emitter->GetParticles())
    {
        EXPECT_EQ(particle.position, Vector3f(0, 0, 0)) << "a zero ellipsoid";
        EXPECT_EQ(particle.velocity, Vector3f(0, 0, 0)) << "no tangent terms at the centre";
    }

    EllipsoidParticleEmitter* shell = PointEmitter();
    shell->m_OneShot = true;
    shell->minEmission = shell->maxEmission = 200.0f;
    shell->m_Ellipsoid = Vector3f(2, 3, 4);
    shell->m_MinEmitterRange = 1.0f;
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    ASSERT_EQ(shell->GetParticles().size(), 200u);
    for (const Particle& particle : shell->GetParticles())
    {
        const Vector3f& p = particle.position;
        EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y / 9 + p.z * p.z / 16, 1.0f, 1e-4f);
    }
}

namespace
{
// A mesh of four vertices at (i, 10 i, 0), two triangles, with or without normals along the
// diagonal (1, 1, 0).
Mesh* FourVertexMesh(LegacyParticleTest& test, Mesh* mesh, bool normals)
{
    std::vector<Vector3f> vertices;
    for (int i = 0; i < 4; ++i)
        vertices.push_back(Vector3f(static_cast<float>(i), 10.0f * i, 0));
    mesh->SetVertices(vertices.data(), vertices.size());
    if (normals)
    {
        std::vector<Vector3f> up(4, Vector3f(0.70710677f, 0.70710677f, 0));
        mesh->SetNormals(up.data(), up.size());
    }
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, kTopologyTriangles));
    (void)test;
    return mesh;
}
} // namespace

TEST_F(LegacyParticleTest, SystematicMeshEmissionCarriesItsCursor)
{
    GameObject* holder = MakeHolder({"MeshParticleEmitter"});
    auto* emitter = Get<MeshParticleEmitter>(holder);
    Mesh* mesh = FourVertexMesh(*this, dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), false);
    emitter->SetMesh(mesh->GetInstanceID());
    emitter->m_Systematic = true;
    emitter->m_InterpolateTriangles = true;
    emitter->m_MinNormalVelocity = emitter->m_MaxNormalVelocity = 5.0f;
    emitter->SetVertexCursor(3);
    emitter->EmitParticles(6, 1.0f);
    ASSERT_EQ(emitter->GetParticles().size(), 6u);
    const int expected[] = {3, 0, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(emitter->GetParticles()[i].position, Vector3f(static_cast<float>(expected[i]), 10.0f * expected[i], 0));
        EXPECT_EQ(emitter->GetParticles()[i].velocity, Vector3f(0, 0, 0)) << "no normals, no normal velocity";
    }
    EXPECT_EQ(emitter->GetVertexCursor(), 1);

    emitter->ClearParticles();
    emitter->SetVertexCursor(10);
    emitter->EmitParticles(1, 1.0f);
    EXPECT_EQ(emitter->GetParticles()[0].position, Vector3f(0, 0, 0)) << "a cursor past the end starts again";
}

TEST_F(LegacyParticleTest, MeshEmissionUsesScaledPositionsAndNormalVelocity)
{
    GameObject* holder = MakeHolder({"MeshParticleEmitter"});
    TransformOf(holder)->SetLocalScale(Vector3f(2, 1, 1));
    auto* emitter = Get<MeshParticleEmitter>(holder);
    Mesh* mesh = FourVertexMesh(*this, dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), true);
    emitter->SetMesh(mesh->GetInstanceID());
    emitter->m_MinNormalVelocity = emitter->m_MaxNormalVelocity = 5.0f;
    emitter->EmitParticles(20, 1.0f);
    ASSERT_EQ(emitter->GetParticles().size(), 20u);
    for (const Particle& particle : emitter->GetParticles())
    {
        const float vertex = particle.position.y / 10.0f;
        EXPECT_FLOAT_EQ(particle.position.x, 2.0f * vertex) << "positions take the scale";
        // The inverse transpose of the scale: (1, 1, 0) turns to (0.5, 1, 0), normalised.
        EXPECT_NEAR(particle.velocity.x, 5.0f * 0.4472136f, 1e-4f);
        EXPECT_NEAR(particle.velocity.y, 5.0f * 0.8944272f, 1e-4f);
    }

    // Inside triangles: each point is a blend of the triangle's corners.
    emitter->ClearParticles();
    emitter->m_InterpolateTriangles = true;
    emitter->EmitParticles(20, 1.0f);
    for (const Particle& particle : emitter->GetParticles())
    {
        EXPECT_GE(particle.position.y, -1e-4f);
        EXPECT_LE(particle.position.y, 30.0f + 1e-4f);
    }
}

TEST_F(LegacyParticleTest, MeshesWithoutUsableTrianglesPlaceAtVerticesOrOnThePath)
{
    GameObject* holder = MakeHolder({"MeshParticleEmitter"});
    auto* emitter = Get<MeshParticleEmitter>(holder);
    emitter->m_InterpolateTriangles = true;
    // No mesh: on the emitter's path.
    emitter->EmitParticles(4, 1.0f);
    ASSERT_EQ(emitter->GetParticles().size(), 4u);
    EXPECT_EQ(emitter->GetParticles()[3].position, Vector3f(0, 0, 0));

    // A strip of degenerate triangles only: vertices instead of an endless search.
    Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    FourVertexMesh(*this, mesh, false);
    const uint16_t strip[] = {0, 0, 1, 1, 2, 2};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, kTopologyTriangleStrip));
    emitter->SetMesh(mesh->GetInstanceID());
    emitter->ClearParticles();
    emitter->EmitParticles(8, 1.0f);
    ASSERT_EQ(emitter->GetParticles().size(), 8u);
    for (const Particle& particle : emitter->GetParticles())
    {
        EXPECT_GT(particle.energy, 0.0f);
        EXPECT_FLOAT_EQ(particle.position.y, 10.0f * particle.position.x) << "exactly at a vertex";
    }
}

TEST_F(LegacyParticleTest, AStripSearchKeepsDrawingEndsUntilItReachesItsGoodTriangle)
{
    GameObject* holder = MakeHolder({"MeshParticleEmitter"});
    auto* emitter = Get<MeshParticleEmitter>(holder);
    emitter->m_InterpolateTriangles = true;
    Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    FourVertexMesh(*this, mesh, false);
    // Only the strip's first triangle (end index 2) is whole; every later end is degenerate.
    std::vector<uint16_t> strip(400, 2);
    strip[0] = 0;
    strip[1] = 1;
    ASSERT_TRUE(mesh->SetIndices(strip.data(), static_cast<uint32_t>(strip.size()), kTopologyTriangleStrip));
    emitter->SetMesh(mesh->GetInstanceID());
    const uint32_t span = static_cast<uint32_t>(strip.size()) - 2;
    int longestSearch = 0;
    for (int emission = 0; emission < 3; ++emission)
    {
        SCOPED_TRACE(emission);
        Rand probe = ParticleEmitter::MeshRand();
        emitter->ClearParticles();
        emitter->EmitParticles(1, 1.0f);
        ASSERT_EQ(emitter->GetParticles().size(), 1u);
        // The draws the search makes: the energy, then ends until one scans forward to end index 2.
        probe.GetFloat();
        int draws = 1;
        while (probe.Get() % span + 2 != 2)
            ++draws;
        longestSearch = std::max(longestSearch, draws);
        float a = probe.GetFloat();
        float b = probe.GetFloat();
        if (a + b > 1.0f)
        {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const float c = 1.0f - a - b;
        const Vector3f& position = emitter->GetParticles()[0].position;
        EXPECT_NEAR(position.x, b + 2.0f * c, 1e-5f);
        EXPECT_NEAR(position.y, 10.0f * b + 20.0f * c, 1e-4f);
    }
    EXPECT_GT(longestSearch, 64) << "the stream needs more than 64 ends to reach the triangle";
}

TEST_F(LegacyParticleTest, EachGeneratorsClassPutsItsOwnReseedIntoTheLevelLoadList)
{
    const GlobalCallbackList& list = GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks];
    const GlobalCallback expected[] = {&ParticleEmitter::ReseedEmitterGenerator,
                                       &ParticleEmitter::ReseedEllipsoidGenerator,
                                       &ParticleEmitter::ReseedMeshGenerator, &ParticleEmitter::ReseedAnimatorGenerator};
    for (GlobalCallback reseed : expected)
    {
        int entries = 0;
        for (int i = 0; i < GlobalCallbackList::kMaxCallbacks; ++i)
            entries += list.Get(i) == reseed ? 1 : 0;
        EXPECT_EQ(entries, 1);
    }

    Rand* generators[] = {&ParticleEmitter::EmitterRand(), &ParticleEmitter::EllipsoidRand(),
                          &ParticleEmitter::MeshRand(), &ParticleEmitter::AnimatorRand()};
    const uint32_t seeds[] = {5, 3, 4, 2};
    for (Rand* generator : generators)
        generator->Get();
    RunGlobalCallbackList(kAfterLevelLoadedCallbacks);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(generators[i]->Get(), Rand(seeds[i]).Get()) << "generator " << i;
}
