// The legacy particle renderer: frame table, bounds and scene membership, the quads of each
// drawing mode built in view space, and the object bounds queries; stored forms of the
// older components round-trip.
#include <cmath>

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/ObjectBounds.h"
#include "tests/Runtime/Particles/Legacy/LegacyParticleTestSupport.h"

using LegacyParticleTests::LegacyParticleTest;

namespace
{
// Energy equal to startEnergy puts the particle at its birth; a test that needs an older one
// lowers energy afterwards. Rotation stays zero unless set.
Particle QuadParticle(const Vector3f& position, float size, const Vector3f& velocity = Vector3f(0, 0, 0))
{
    Particle particle{};
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.energy = particle.startEnergy = 1.0f;
    particle.color = 0xFF0000FFu;
    return particle;
}

// With an identity view, world positions are also view positions, so expected corners can be read
// straight off the particle. The camera looks along -z, hence the negative z of the particles in
// the tests.
LegacyQuadSettings IdentityView(int mode)
{
    LegacyQuadSettings settings;
    settings.view.SetIdentity();
    settings.stretchMode = mode;
    return settings;
}

// Area of the quad's corners in the plane of the two chosen axes.
float QuadArea(const LegacyParticleVertex* quad, int a, int b)
{
    // Sums the cross products of neighbouring corners and halves the total. A 2 × 2 square gives 8
    // and so an area of 4. The sign follows the winding, which the absolute value removes.
    float area = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = quad[i].position;
        // The modulo joins the last corner back to the first; without it the outline would stay
        // open.
        const Vector3f& q = quad[(i + 1) % 4].position;
        area += p[a] * q[b] - q[a] * p[b];
    }
    return std::fabs(area) * 0.5f;
}
} // namespace

TEST_F(LegacyParticleTest, TheFrameTableRunsLeftToRightFromTheTopRow)
{
    GameObject* holder = MakeHolder({"ParticleRenderer"});
    auto* renderer = Get<ParticleRenderer>(holder);
    EXPECT_EQ(renderer->GetRendererType(), kRendererLegacyParticle);
    EXPECT_FALSE(renderer->GetVisible());
    renderer->m_UVAnimation.xTile = 4;
    renderer->m_UVAnimation.yTile = 2;
    renderer->BuildUVFrames();
    ASSERT_EQ(renderer->GetFrameCount(), 8);
    const ParticleFrameRect& first = renderer->GetFrames()[0];
    const ParticleFrameRect& fifth = renderer->GetFrames()[5];
    // Each frame is 1/4 wide and 1/2 high. v grows upwards, so the top row starts at v = 0.5.
    // Frame 5 is column 1 of the second row: u = 0.25, v = 0.
    EXPECT_EQ((std::vector<float>{first.u, first.v, first.width, first.height}), (std::vector<float>{0, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ((std::vector<float>{fifth.u, fifth.v, fifth.width, fifth.height}), (std::vector<float>{0.25f, 0, 0.25f, 0.5f}));

    renderer->m_UVAnimation.xTile = renderer->m_UVAnimation.yTile = 1;
    renderer->BuildUVFrames();
    EXPECT_EQ(renderer->GetFrameCount(), 0) << "one frame needs no table";

    // Tile counts are raised to at least 1, and cycles and the size share to at least 0, so the
    // divisions by tile count have no zero to meet.
    renderer->m_UVAnimation.xTile = 0;
    renderer->m_UVAnimation.yTile = -3;
    renderer->m_UVAnimation.cycles = -2.0f;
    renderer->m_MaxParticleSize = -1.0f;
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->m_UVAnimation.xTile, 1);
    EXPECT_EQ(renderer->m_UVAnimation.yTile, 1);
    EXPECT_EQ(renderer->m_UVAnimation.cycles, 0.0f);
    EXPECT_EQ(renderer->m_MaxParticleSize, 0.0f);

    // A large sheet keeps every frame: 128 x 64 is 8192 frames, the last at the bottom right.
    renderer->m_UVAnimation.xTile = 128;
    renderer->m_UVAnimation.yTile = 64;
    renderer->BuildUVFrames();
    ASSERT_EQ(renderer->GetFrameCount(), 8192);
    const ParticleFrameRect& last = renderer->GetFrames()[8191];
    // Frame 8191 is column 127 of row 63, which gives u = 127/128 and v = 0.
    EXPECT_EQ((std::vector<float>{last.u, last.v, last.width, last.height}),
              (std::vector<float>{127.0f / 128.0f, 0, 1.0f / 128.0f, 1.0f / 64.0f}));
    // The missing warning has to be checked here, before the oversized table below writes it to
    // the same console text.
    EXPECT_EQ(TestConsoleText().find("texture tiles are more than"), std::string::npos);

    // Tile counts whose product overflows the frame count are cut to the largest table, with one warning.
    renderer->m_UVAnimation.xTile = 100000;
    renderer->m_UVAnimation.yTile = 100000;
    // 100000 × 100000 is 10,000,000,000, more than a 32-bit int holds. The table is built twice so
    // that the search at the end can show the second build adds no second warning.
    renderer->BuildUVFrames();
    renderer->BuildUVFrames();
    EXPECT_EQ(renderer->GetFrameCount(), static_cast<int>(kMaxLegacyParticleFrames));
    const std::string& text = TestConsoleText();
    const size_t warning = text.find("texture tiles are more than");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_EQ(text.find("texture tiles are more than", warning + 1), std::string::npos);
}

TEST_F(LegacyParticleTest, BoundsArePaddedByTheLargestSizeAndTheRendererFollowsItsParticles)
{
    GameObject* holder = nullptr;
    EllipsoidParticleEmitter* emitter = PointEmitter(&holder, {"ParticleRenderer"});
    auto* renderer = Get<ParticleRenderer>(holder);
    TransformOf(holder)->SetPosition(Vector3f(1, 2, 3));
    renderer->UpdateSceneRegistration();
    EXPECT_FALSE(renderer->GetVisible()) << "no particles, nothing shown";
    AABB box;
    EXPECT_FALSE(GetObjectWorldBounds(*holder, box));

    // A single burst of four particles of size 2. Equal minimum and maximum leave no random
    // spread, so the expected box is exact.
    emitter->m_OneShot = true;
    emitter->minEmission = emitter->maxEmission = 4.0f;
    emitter->maxSize = emitter->minSize = 2.0f;
    // The update only lists the renderer as pending. It enters the scene when the pending
    // registrations are processed, so the checks must follow in this order.
    ParticleEmitter::UpdateAllWithDelta(0.02f);
    EXPECT_TRUE(renderer->IsPendingRegistration()) << "the emitter's update lists the renderer";
    Renderer::ProcessPendingSceneRegistrations();
    EXPECT_TRUE(renderer->GetVisible());
    EXPECT_TRUE(renderer->IsInScene());
    ASSERT_TRUE(GetObjectWorldBounds(*holder, box));
    EXPECT_NEAR(box.GetCenter().x, 1.0f, 1e-5f);
    // The particles sit on one point, so the extent is padding alone: half the diagonal of a
    // square of side 2, √(1² + 1²) ≈ 1.414. A quad turned to any angle still fits inside.
    EXPECT_NEAR(box.GetExtent().x, 2.0f * 0.70710677f, 1e-5f);
    ASSERT_TRUE(GetObjectLocalBounds(*holder, box));
    EXPECT_NEAR(box.GetCenter().x, 0.0f, 1e-5f);
    EXPECT_NEAR(GetWorldBoundsFromScript(holder).GetExtent().y, 2.0f * 0.70710677f, 1e-5f);

    emitter->ClearParticles();
    // Clearing the particles is followed by a direct registration update, which takes the renderer
    // out at once without the pending list.
    renderer->UpdateSceneRegistration();
    EXPECT_FALSE(renderer->IsInScene()) << "the last particle gone, the renderer leaves";
}

TEST_F(LegacyParticleTest, ObjectBoundsFallBackToTheMeshAndToZero)
{
    Mesh* mesh = MakeBoxMesh(0, Vector3f(1, 0, 0), Vector3f(2, 2, 2));
    GameObject* holder = MakeHolder({"MeshFilter", "MeshRenderer"});
    Get<MeshFilter>(holder)->SetMesh(mesh);
    TransformOf(holder)->SetLocalScale(Vector3f(3, 3, 3));
    // A hidden renderer still yields bounds, so the queries below do not depend on visibility.
    Get<MeshRenderer>(holder)->SetVisible(false);
    AABB box;
    ASSERT_TRUE(GetObjectLocalBounds(*holder, box));
    // The mesh is made from a full size of 2, while AABB takes a centre and a half size, hence 1.
    // Scaling by 3 turns centre 1 into 3 and extent 1 into 3.
    EXPECT_EQ(box, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_TRUE(GetObjectWorldBounds(*holder, box));
    EXPECT_EQ(box, AABB(Vector3f(3, 0, 0), Vector3f(3, 3, 3))) << "through the transform, scale included";

    GameObject* bare = MakeHolder({});
    EXPECT_FALSE(GetObjectLocalBounds(*bare, box));
    EXPECT_FALSE(GetObjectWorldBounds(*bare, box));
    // The two queries above report failure through their result. The script form has no such
    // result and gives a zero box at the origin, for a null object as well.
    EXPECT_EQ(GetWorldBoundsFromScript(bare), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(GetWorldBoundsFromScript(nullptr), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(LegacyParticleTest, BillboardsAreLimitedToAShareOfTheViewportWidth)
{
    LegacyQuadSettings settings = IdentityView(kLegacyBillboard);
    // A quarter of a viewport 200 pixels wide gives a limit of 50. At depth 10 with the far plane
    // at 100 that comes to 50 × 10 / 100 = 5 units.
    settings.sizeLimit = 0.25f * 200.0f;
    settings.farPlane = 100.0f;
    const Particle particles[] = {QuadParticle(Vector3f(0, 0, -10), 20.0f), QuadParticle(Vector3f(0, 0, -10), 1.0f)};
    LegacyParticleVertex vertices[8];
    BuildLegacyParticleQuads(settings, particles, 2, vertices);
    // The particle of size 20 is cut to 5, while the one of size 1 is under the limit and keeps
    // its size. Vertices 4 to 7 belong to the second particle.
    EXPECT_NEAR(vertices[1].position.x - vertices[0].position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(vertices[5].position.x - vertices[4].position.x, 1.0f, 1e-5f);
    EXPECT_EQ(vertices[0].normal, Vector3f(0, 0, 1));
    EXPECT_EQ(vertices[0].color, 0xFF0000FFu);
    // Corners run top left, top right, bottom right, bottom left, with v = 1 at the top. Corners 0
    // and 2 are therefore opposite ends of the texture.
    EXPECT_EQ((std::vector<float>{vertices[0].u, vertices[0].v, vertices[2].u, vertices[2].v}),
              (std::vector<float>{0, 1, 1, 0}));

    // A mode outside the table draws as a billboard.
    settings.stretchMode = 9;
    LegacyParticleVertex odd[8];
    BuildLegacyParticleQuads(settings, particles, 2, odd);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(odd[i].position, vertices[i].position);
}

TEST_F(LegacyParticleTest, StretchedParticlesFollowTheirVelocity)
{
    LegacyQuadSettings settings = IdentityView(kLegacyStretchForward);
    settings.lengthScale = 2.0f;
    // Without velocity there is no direction to stretch along, so the quad folds to zero width. It
    // still fills its four vertices, which keeps the vertex count at four per particle.
    const Particle resting[] = {QuadParticle(Vector3f(1, 1, -5), 0.5f)};
    LegacyParticleVertex line[4];
    BuildLegacyParticleQuads(settings, resting, 1, line);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(line[i].position.x, 1.0f) << "at rest: a vertical line";
    EXPECT_FLOAT_EQ(line[0].position.y - line[3].position.y, 0.5f);

    const Particle moving[] = {QuadParticle(Vector3f(0, 0, -5), 0.5f, Vector3f(3, 0, 0))};
    LegacyParticleVertex quad[4];
    BuildLegacyParticleQuads(settings, moving, 1, quad);
    // The speed of 3 does not enter the length here; the velocity only gives the direction.
    EXPECT_NEAR(quad[1].position.x, 1.0f, 1e-5f) << "length scale 2 × size 0.5 along the velocity";
    EXPECT_NEAR(quad[0].position.y - quad[3].position.y, 0.5f, 1e-5f);

    settings.stretchMode = kLegacyStretchBackward;
    BuildLegacyParticleQuads(settings, moving, 1, quad);
    EXPECT_NEAR(quad[1].position.x, -1.0f, 1e-5f) << "backward: the tail trails the particle";
}

TEST_F(LegacyParticleTest, TheSortedBillboardOrdersBackToFrontAndKeepsIt)
{
    Matrix4x4f view;
    view.SetIdentity();
    std::vector<Particle> particles;
    // The particles go in nearest first, the exact reverse of the wanted order, so a sort that did
    // nothing would fail. Afterwards z runs from -5 up to 0.
    for (int i = 0; i < 6; ++i)
        particles.push_back(QuadParticle(Vector3f(0, 0, -static_cast<float>(i)), 1.0f));
    std::vector<float> keys;
    SortLegacyParticlesByDepth(view, particles.data(), particles.size(), keys);
    for (size_t i = 0; i + 1 < particles.size(); ++i)
        EXPECT_LT(particles[i].position.z, particles[i + 1].position.z);
}

TEST_F(LegacyParticleTest, ARotatedPlaneQuadCoversHalfTheArea)
{
    LegacyQuadSettings settings = IdentityView(kLegacyHorizontal);
    Particle particles[] = {QuadParticle(Vector3f(0, 0, -10), 2.0f), QuadParticle(Vector3f(5, 0, -10), 2.0f)};
    // A rotated quad has the particle size as its diagonal, not its side. With size 2 the side is
    // √2 and the area 2, against 2 × 2 = 4 for the unrotated one. The angle itself does not change
    // the area.
    particles[1].rotation = 0.3f;
    LegacyParticleVertex vertices[8];
    BuildLegacyParticleQuads(settings, particles, 2, vertices);
    EXPECT_NEAR(QuadArea(vertices, 0, 2), 4.0f, 1e-4f);
    EXPECT_NEAR(QuadArea(vertices + 4, 0, 2), 2.0f, 1e-4f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(vertices[i].position.y, 0.0f) << "flat in the x-z plane";
}

TEST_F(LegacyParticleTest, SheetFramesCycleOverTheParticlesLife)
{
    GameObject* holder = MakeHolder({"ParticleRenderer"});
    auto* renderer = Get<ParticleRenderer>(holder);
    renderer->m_UVAnimation.xTile = 4;
    renderer->m_UVAnimation.cycles = 2.5f;
    renderer->BuildUVFrames();
    LegacyQuadSettings settings = IdentityView(kLegacyBillboard);
    // The settings only borrow the renderer's table, so BuildUVFrames must not run again before
    // the quads are built.
    settings.frames = renderer->GetFrames().data();
    settings.frameCount = renderer->GetFrameCount();
    settings.cycles = 2.5f;
    Particle particles[] = {QuadParticle(Vector3f(0, 0, -1), 1.0f), QuadParticle(Vector3f(0, 0, -1), 1.0f)};
    // Energy counts down from startEnergy, so 0.5 of 1 is half way through life. Four tiles × 2.5
    // cycles make 10 steps. Corner 3 is on the left edge, so its u is the left edge of the frame.
    particles[1].energy = 0.5f;
    LegacyParticleVertex vertices[8];
    BuildLegacyParticleQuads(settings, particles, 2, vertices);
    EXPECT_FLOAT_EQ(vertices[3].u, 0.0f) << "birth shows frame 0";
    EXPECT_FLOAT_EQ(vertices[7].u, 0.25f) << "half life: frame 5 of 10 steps, modulo 4 = 1";
}

TEST_F(LegacyParticleTest, TheOlderComponentsStoredFormsRoundTrip)
{
    GameObject* holder = MakeHolder({"EllipsoidParticleEmitter", "ParticleRenderer", "Pipeline"});
    auto* ellipsoid = Get<EllipsoidParticleEmitter>(holder);
    ellipsoid->maxEmission = 7.0f;
    ellipsoid->rndVelocity = Vector3f(1, 2, 3);
    ellipsoid->m_OneShot = true;
    ellipsoid->m_Ellipsoid = Vector3f(4, 5, 6);
    ellipsoid->m_MinEmitterRange = 0.5f;
    // The target is a fresh component, so a value that was not stored and read back would show up
    // as its default.
    auto* copy = Get<EllipsoidParticleEmitter>(MakeHolder({"EllipsoidParticleEmitter"}));
    ASSERT_TRUE(Load(*copy, Store(*ellipsoid)));
    EXPECT_EQ(copy->maxEmission, 7.0f);
    EXPECT_EQ(copy->rndVelocity, Vector3f(1, 2, 3));
    EXPECT_TRUE(copy->m_OneShot);
    EXPECT_EQ(copy->m_Ellipsoid, Vector3f(4, 5, 6));
    EXPECT_EQ(copy->m_MinEmitterRange, 0.5f);

    GameObject* meshHolder = MakeHolder({"MeshParticleEmitter"});
    auto* mesh = Get<MeshParticleEmitter>(meshHolder);
    mesh->m_Systematic = true;
    mesh->m_MaxNormalVelocity = 3.0f;
    mesh->SetMesh(1234);
    auto* meshCopy = Get<MeshParticleEmitter>(MakeHolder({"MeshParticleEmitter"}));
    ASSERT_TRUE(Load(*meshCopy, Store(*mesh)));
    EXPECT_TRUE(meshCopy->m_Systematic);
    // Never set on the source, so it must stay false beside the true m_Systematic; a mix-up of the
    // two flags would show here.
    EXPECT_FALSE(meshCopy->m_InterpolateTriangles);
    EXPECT_EQ(meshCopy->m_MaxNormalVelocity, 3.0f);

    auto* renderer = Get<ParticleRenderer>(holder);
    renderer->m_StretchParticles = 3;
    renderer->m_LengthScale = 4.0f;
    renderer->m_UVAnimation.xTile = 2;
    renderer->m_UVAnimation.cycles = 3.0f;
    auto* rendererCopy = Get<ParticleRenderer>(MakeHolder({"ParticleRenderer"}));
    ASSERT_TRUE(Load(*rendererCopy, Store(*renderer)));
    EXPECT_EQ(rendererCopy->m_StretchParticles, 3);
    EXPECT_EQ(rendererCopy->m_LengthScale, 4.0f);
    EXPECT_EQ(rendererCopy->m_UVAnimation.xTile, 2);
    EXPECT_EQ(rendererCopy->m_UVAnimation.cycles, 3.0f);

    // The pipeline holds only the component part.
    Component* pipeline = dynamic_cast<Component*>(holder->FindComponentExact(Pipeline::kClassId));
    ASSERT_NE(pipeline, nullptr);
    EXPECT_STREQ(pipeline->GetClassName(), "Pipeline");
    Component* pipelineCopy = dynamic_cast<Component*>(MakeHolder({"Pipeline"})->FindComponentExact(Pipeline::kClassId));
    ASSERT_TRUE(Load(*pipelineCopy, Store(*pipeline)));

    // The mesh filter hands its mesh on to the mesh emitter.
    std::string error;
    // Added to the object that already carries the mesh emitter. SetMesh on the filter must then
    // replace the id 1234 that the emitter was given earlier.
    auto* filter = dynamic_cast<MeshFilter*>(AddComponentByClassName(*meshHolder, "MeshFilter", &error));
    ASSERT_NE(filter, nullptr) << error;
    Mesh* shared = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    filter->SetMesh(shared);
    EXPECT_EQ(mesh->GetMeshID(), shared->GetInstanceID());
}
