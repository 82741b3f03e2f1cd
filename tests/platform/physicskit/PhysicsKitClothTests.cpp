// The kit's cloth: cooking and its refusals, a square cloth pinned at two corners hanging within
// its bounds, a cloth draped on a box, tearing that adds vertices whose parents are in range,
// skinned particles held within their maximum distance, pressure, sleep and the descriptor checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physicskit/PhysicsKitCloth.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// A grid of n × n vertices in the XZ plane (y = height) with the given spacing, corner (0, 0).
struct Grid
{
    std::vector<KitVec3> points;
    // Three entries per triangle, each an index into points.
    std::vector<uint16_t> indices;
};

// Vertices are stored row by row, so the one at column x and row z has index z * n + x; for n = 3,
// column 1 of row 2 is vertex 7. The indices are 16 bits wide, which limits n to 256.
Grid MakeGrid(int n, float spacing, float height)
{
    Grid g;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            g.points.push_back({x * spacing, height, z * spacing});
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            const auto i = static_cast<uint16_t>(z * n + x);
            const auto right = static_cast<uint16_t>(i + 1), down = static_cast<uint16_t>(i + n),
                       diagonal = static_cast<uint16_t>(i + n + 1);
            // Splits each square in two along the line from right to down. Both triangles wind the
            // same way, with normals towards +y, so the cloth has one consistent upper side.
            g.indices.insert(g.indices.end(), {i, down, right, right, down, diagonal});
        }
    return g;
}

// Goes through both stages, cooking to bytes and creating a mesh from them. Returns null when the
// cooker refuses, which a test would then see as a descriptor without a mesh.
std::shared_ptr<KitClothMesh> Cook(const Grid& g, bool tearable)
{
    KitClothMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(g.points.size());
    desc.numTriangles = static_cast<uint32_t>(g.indices.size() / 3);
    desc.points = g.points.data();
    desc.triangles = g.indices.data();
    // The flag has to match the uint16_t element type of Grid::indices, since the descriptor only
    // carries a bare pointer to them.
    desc.flags = kKitClothMesh16BitIndices | (tearable ? kKitClothMeshTearable : 0u);
    std::vector<uint8_t> bytes;
    if (!CookClothMesh(desc, bytes))
        return nullptr;
    return KitClothMesh::Create(bytes.data(), bytes.size());
}

// The receive buffers a cloth writes into, sized for tearing to double everything.
struct Buffers
{
    // The cloth writes into these through raw pointers. They must outlive its simulation and must
    // not be resized while a cloth uses them.
    std::vector<KitVec3> positions, normals;
    std::vector<uint16_t> indices, parents;
    // Written by the cloth as well. They start at zero, so a zero after a step shows that the
    // cloth wrote nothing.
    uint32_t vertexCount = 0, indexCount = 0, parentCount = 0;

    // Points the descriptor at the buffers and sets the limits. Calling it again restores limits
    // that a test has changed, and with the same grid the vectors keep their storage.
    void Fill(KitClothDesc& desc, const Grid& g)
    {
        // A 4 × 4 grid has 16 points and gets room for 32.
        positions.resize(g.points.size() * 2);
        normals.resize(g.points.size() * 2);
        indices.resize(g.indices.size() * 2);
        parents.resize(g.points.size() * 2);
        desc.meshData.positions = positions.data();
        desc.meshData.normals = normals.data();
        desc.meshData.maxVertices = static_cast<uint32_t>(positions.size());
        desc.meshData.numVertices = &vertexCount;
        desc.meshData.indices = indices.data();
        desc.meshData.maxIndices = static_cast<uint32_t>(indices.size());
        desc.meshData.numIndices = &indexCount;
        desc.meshData.parentIndices = parents.data();
        desc.meshData.maxParentIndices = static_cast<uint32_t>(parents.size());
        desc.meshData.numParentIndices = &parentCount;
    }
};

bool Finite(const KitVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(PhysicsKitCloth, CookingKeepsTheMeshAndRefusesBadInput)
{
    // Nine vertices and four squares, which makes eight triangles and 24 indices.
    const Grid g = MakeGrid(3, 1.0f, 0.0f);
    const auto mesh = Cook(g, true);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Points().size(), 9u);
    EXPECT_EQ(mesh->Indices().size(), g.indices.size());
    EXPECT_TRUE(mesh->IsTearable());

    KitClothMeshDesc desc;
    desc.numVertices = 9;
    desc.numTriangles = 8;
    desc.points = g.points.data();
    std::vector<uint16_t> bad = g.indices;
    // Valid indices run from 0 to 8, so 9 is the first one out of range.
    bad[4] = 9;
    desc.triangles = bad.data();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(CookClothMesh(desc, bytes)) << "an index past the vertices";
    // A refused mesh leaves no bytes that could be taken for a cooked one.
    EXPECT_TRUE(bytes.empty());
    // The descriptor is reused, so each fault is put right before the next one goes in. Otherwise
    // a refusal could come from the earlier fault.
    desc.triangles = g.indices.data();
    desc.numTriangles = 0;
    EXPECT_FALSE(CookClothMesh(desc, bytes)) << "no triangles";
    std::vector<KitVec3> nan = g.points;
    nan[2].y = NAN;
    desc.numTriangles = 8;
    desc.points = nan.data();
    EXPECT_FALSE(CookClothMesh(desc, bytes)) << "a point that is not finite";
    desc.points = g.points.data();
    // With every fault removed the same descriptor cooks, and its bytes are the intact starting
    // point for the two damaged ones below.
    ASSERT_TRUE(CookClothMesh(desc, bytes));
    EXPECT_FALSE(KitClothMesh::Create(bytes.data(), bytes.size() - 1)) << "truncated";
    // The length is right again and only the first byte differs, so the size can't be what gives
    // it away.
    bytes[0] ^= 0xFF;
    EXPECT_FALSE(KitClothMesh::Create(bytes.data(), bytes.size())) << "not a cooked cloth";
}

TEST(PhysicsKitCloth, DescriptorsThatCannotWorkAreRefused)
{
    const Grid g = MakeGrid(4, 0.25f, 0.0f);
    KitClothScene scene;
    Buffers buffers;
    KitClothDesc desc;
    EXPECT_EQ(scene.CreateCloth(desc), nullptr) << "no mesh";
    desc.mesh = Cook(g, false);
    EXPECT_EQ(scene.CreateCloth(desc), nullptr) << "no receive buffers";
    buffers.Fill(desc, g);
    // Three vertices of room for a cloth of 16.
    desc.meshData.maxVertices = 3;
    EXPECT_EQ(scene.CreateCloth(desc), nullptr) << "buffers too small";
    // Brings back the proper limits, so that the thickness is the only thing wrong in the next
    // attempt.
    buffers.Fill(desc, g);
    desc.thickness = 0.0f;
    EXPECT_EQ(scene.CreateCloth(desc), nullptr);
    desc.thickness = 0.01f;
    desc.flags |= kKitClothTearable;
    // The mesh was cooked without the tearable flag. Mesh and cloth must both ask for tearing.
    EXPECT_EQ(scene.CreateCloth(desc), nullptr) << "tearable needs a tearable mesh";
    desc.flags &= ~kKitClothTearable;
    KitCloth* cloth = scene.CreateCloth(desc);
    ASSERT_NE(cloth, nullptr);
    // Sixteen particles are those of this one cloth, so the refused descriptors left nothing in
    // the scene.
    EXPECT_EQ(scene.GetParticleCount(), 16u);
    EXPECT_EQ(buffers.vertexCount, 0u) << "nothing written before the first step";
    scene.Simulate(0.01f);
    EXPECT_EQ(buffers.vertexCount, 16u);
    // Nine squares of six indices each, 54 in all.
    EXPECT_EQ(buffers.indexCount, g.indices.size());
    // The scene keeps the list of cloths, and releasing takes the cloth out of it. The pointer is
    // not used after this.
    scene.ReleaseCloth(cloth);
    EXPECT_TRUE(scene.GetCloths().empty());
}

// A 16 × 16 cloth of 1.5 m pinned at its two corners on x = 0 by two small static boxes.
TEST(PhysicsKitCloth, ASquarePinnedAtTwoCornersHangsWithinItsBounds)
{
    const int n = 16;
    const float spacing = 0.1f;
    const float side = spacing * (n - 1);
    const Grid g = MakeGrid(n, spacing, 2.0f);
    PhysicsKitScene world;
    KitShapeDesc pin;
    pin.kind = KitShapeKind::Box;
    // The half size of 0.03 is less than the spacing of 0.1, so each box contains its corner
    // vertex and no neighbour. That is where the attached count of 2 comes from.
    pin.halfExtents = {0.03f, 0.03f, 0.03f};
    const KitShapeHandle a = world.CreateShape(pin, {0.0f, 2.0f, 0.0f}, {}, 1, 1);
    const KitShapeHandle b = world.CreateShape(pin, {0.0f, 2.0f, side}, {}, 1, 2);
    ASSERT_NE(a, kNoKitShape);
    ASSERT_NE(b, kNoKitShape);
    KitClothScene scene(&world);
    Buffers buffers;
    KitClothDesc desc;
    desc.mesh = Cook(g, false);
    buffers.Fill(desc, g);
    // With collision off, the pin boxes act on the cloth through the attachments alone and don't
    // push its particles away.
    desc.flags = kKitClothGravity | kKitClothBending | kKitClothDamping | kKitClothDisableCollision;
    desc.dampingCoefficient = 0.2f;
    desc.bendingStiffness = 0.5f;
    KitCloth* cloth = scene.CreateCloth(desc);
    ASSERT_NE(cloth, nullptr);
    cloth->AttachToShape(world, a, 0);
    // One corner is attached plainly and the other two-way, so both kinds have to hold the cloth.
    cloth->AttachToShape(world, b, kKitClothAttachTwoWay);
    EXPECT_EQ(cloth->GetAttachedParticleCount(), 2);
    // Five seconds of simulated time, for the swing to die down before the shape is measured.
    for (int step = 0; step < 300; ++step)
        scene.Simulate(1.0f / 60.0f);
    ASSERT_EQ(buffers.vertexCount, static_cast<uint32_t>(n * n));
    float lowest = 10.0f;
    for (uint32_t i = 0; i < buffers.vertexCount; ++i)
    {
        const KitVec3& p = buffers.positions[i];
        ASSERT_TRUE(Finite(p)) << i;
        ASSERT_TRUE(Finite(buffers.normals[i])) << i;
        // It hangs below its pins, never higher, never further out than its side allows.
        EXPECT_LE(p.y, 2.0f + 0.01f) << i;
        // The side is 1.5, so the floor is 2 - 1.8 = 0.2. That leaves the cloth 20 percent of
        // stretch.
        EXPECT_GE(p.y, 2.0f - side * 1.2f) << i;
        EXPECT_GE(p.z, -0.05f) << i;
        EXPECT_LE(p.z, side + 0.05f) << i;
        EXPECT_LE(std::fabs(p.x), side * 1.1f) << i;
        lowest = std::min(lowest, p.y);
    }
    // The bounds above would also accept a cloth that never moved. This one wants a point below 2
    // - 1.05 = 0.95.
    EXPECT_LT(lowest, 2.0f - side * 0.7f) << "the free edge fell";
    // The pinned corners stayed on their boxes.
    EXPECT_NEAR(buffers.positions[0].y, 2.0f, 1e-4f);
    // Vertex n * (n - 1) = 240 is the first of the last row, the corner at x = 0 and z = side that
    // the second box holds.
    EXPECT_NEAR(buffers.positions[static_cast<size_t>(n * (n - 1))].z, side, 1e-4f);
}

TEST(PhysicsKitCloth, AClothFallsOntoABoxAndRestsOnItsThickness)
{
    // The box static, or a kinematic actor's shape moved there by the scene's last step.
    for (const bool onActor : {false, true})
    {
        // Adds the name of the current round to failure messages, which would otherwise look alike
        // for both.
        SCOPED_TRACE(onActor ? "an actor's box" : "a static box");
        const Grid g = MakeGrid(8, 0.1f, 1.0f);
        PhysicsKitScene world;
        KitShapeDesc table;
        table.kind = KitShapeKind::Box;
        table.halfExtents = {2.0f, 0.25f, 2.0f};
        if (onActor)
        {
            KitBodyDesc body;
            body.flags = kKitBodyKinematic;
            // The actor starts well below, so the cloth can only land at the right height if the
            // cloth scene sees the pose after the move.
            const KitActorHandle actor = world.CreateActor(body, {0.0f, -5.0f, 0.0f}, {}, 1);
            ASSERT_NE(world.CreateShape(table, {}, {}, 0, 1, 0, 0, actor), kNoKitShape);
            world.MoveActorGlobalPose(actor, {0.0f, 0.25f, 0.0f}, {});
            // The move is carried out by this step. Without it the box's top would still be at
            // -4.75, out of the place where the cloth is expected to rest.
            world.Simulate(0.02f);
        }
        else
        {
            ASSERT_NE(world.CreateShape(table, {0.0f, 0.25f, 0.0f}, {}, 0, 1), kNoKitShape);
        }
        // Created after the world has its box in place, and stepped on its own from here on. The
        // world does not move again.
        KitClothScene scene(&world);
        Buffers buffers;
        KitClothDesc desc;
        desc.mesh = Cook(g, false);
        desc.thickness = 0.02f;
        buffers.Fill(desc, g);
        ASSERT_NE(scene.CreateCloth(desc), nullptr);
        for (int step = 0; step < 120; ++step)
            scene.Simulate(1.0f / 60.0f);
        for (uint32_t i = 0; i < buffers.vertexCount; ++i)
        {
            // The box's top is at 0.25 + 0.25 = 0.5, and the cloth rests one thickness above it,
            // at 0.52.
            EXPECT_NEAR(buffers.positions[i].y, 0.5f + desc.thickness, 0.01f) << i;
            // The absolute value leaves open which side of the cloth faces up.
            EXPECT_NEAR(std::fabs(buffers.normals[i].y), 1.0f, 0.05f) << "flat on the box";
        }
    }
}

TEST(PhysicsKitCloth, TearingAddsVerticesWhoseParentsAreInRange)
{
    // Pinned along one edge, the other edge pulled hard: the cloth tears.
    const int n = 6;
    const Grid g = MakeGrid(n, 0.1f, 1.0f);
    PhysicsKitScene world;
    KitShapeDesc bar;
    bar.kind = KitShapeKind::Box;
    // The bar reaches from -0.35 to 0.85 in x but only 0.02 either way in z. It therefore holds
    // the whole first row, six vertices, and nothing of the second row at z = 0.1.
    bar.halfExtents = {0.6f, 0.02f, 0.02f};
    const KitShapeHandle top = world.CreateShape(bar, {0.25f, 1.0f, 0.0f}, {}, 1, 1);
    KitClothScene scene(&world);
    Buffers buffers;
    KitClothDesc desc;
    desc.mesh = Cook(g, true);
    buffers.Fill(desc, g);
    desc.flags = kKitClothGravity | kKitClothTearable | kKitClothDisableCollision;
    desc.tearFactor = 1.2f;
    // Pulls along +z, away from the held row, so the strain runs through the length of the cloth.
    desc.externalAcceleration = {0.0f, 0.0f, 400.0f};
    // Few solver passes and half the stiffness leave the edges stretched after a step, which
    // tearing needs. A stiffer setup could pull them back in time.
    desc.solverIterations = 2;
    desc.stretchingStiffness = 0.5f;
    KitCloth* cloth = scene.CreateCloth(desc);
    ASSERT_NE(cloth, nullptr);
    cloth->AttachToShape(world, top, 0);
    EXPECT_EQ(cloth->GetAttachedParticleCount(), n);
    for (int step = 0; step < 30; ++step)
        scene.Simulate(1.0f / 60.0f);
    const uint32_t original = static_cast<uint32_t>(n * n);
    ASSERT_GT(buffers.vertexCount, original) << "it tore";
    // The buffers hold 72 vertices, twice the 36 at the start, and tearing must stop within that.
    ASSERT_LE(buffers.vertexCount, buffers.positions.size());
    // Parents are reported for the original vertices too, so the array can be indexed directly by
    // vertex number.
    EXPECT_EQ(buffers.parentCount, buffers.vertexCount);
    // A parent always has the lower index. Someone copying per-vertex data in rising order will
    // find the parent's entry already filled, even when that parent came from a tear itself.
    for (uint32_t v = original; v < buffers.vertexCount; ++v)
        EXPECT_LT(buffers.parents[v], v) << "a new vertex comes from an older one";
    // Tearing rewrites the triangles, so their indices have to stay within the grown vertex count.
    for (uint32_t i = 0; i < buffers.indexCount; ++i)
        EXPECT_LT(buffers.indices[i], buffers.vertexCount);
    for (uint32_t i = 0; i < buffers.vertexCount; ++i)
        EXPECT_TRUE(Finite(buffers.positions[i])) << i;
}

TEST(PhysicsKitCloth, SkinnedParticlesStayWithinTheirMaximumDistance)
{
    const int n = 5;
    const Grid g = MakeGrid(n, 0.1f, 1.0f);
    KitClothScene scene;
    Buffers buffers;
    KitClothDesc desc;
    desc.mesh = Cook(g, false);
    buffers.Fill(desc, g);
    desc.flags = kKitClothGravity | kKitClothDisableCollision;
    KitCloth* cloth = scene.CreateCloth(desc);
    ASSERT_NE(cloth, nullptr);
    std::vector<KitClothConstrainCoefficients> coefficients(g.points.size());
    std::vector<KitVec3> up(g.points.size(), KitVec3{0.0f, 1.0f, 0.0f});
    // The limits repeat as 0, 0.02, 0.04 and 0.06, so fixed particles and ones with some room sit
    // side by side in the same cloth.
    for (size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i].maxDistance = i == 0 ? 0.0f : 0.02f * static_cast<float>(i % 4);
    // The skin is the grid's starting shape. 12 is the stride in bytes, three floats per vector.
    cloth->SetConstrainPositions(g.points.data(), 12, static_cast<uint32_t>(g.points.size()));
    cloth->SetConstrainNormals(up.data(), 12, static_cast<uint32_t>(up.size()));
    cloth->SetConstrainCoefficients(coefficients.data(), static_cast<uint32_t>(coefficients.size()));
    for (int step = 0; step < 60; ++step)
        scene.Simulate(1.0f / 60.0f);
    for (size_t i = 0; i < g.points.size(); ++i)
    {
        const KitVec3& p = buffers.positions[i];
        const float d =
            std::sqrt((p.x - g.points[i].x) * (p.x - g.points[i].x) + (p.y - g.points[i].y) * (p.y - g.points[i].y) +
                      (p.z - g.points[i].z) * (p.z - g.points[i].z));
        EXPECT_LE(d, coefficients[i].maxDistance + 1e-5f) << i;
    }
    // Particle 3 has 0.06 of room. Its sinking shows that the limits hold a moving cloth, not one
    // that is frozen in place.
    EXPECT_LT(buffers.positions[3].y, 1.0f - 0.01f) << "a particle with room sank";

    // A backstop sphere behind the skin keeps particles on the normal's side.
    for (auto& c : coefficients)
        c = {0.3f, 0.0f, 0.5f, 0.0f};
    // Each particle may now travel 0.3, so gravity would pull it well below the skin if the sphere
    // were not there. Those that sank in the first half start inside the sphere and have to be
    // pushed out again.
    cloth->SetConstrainCoefficients(coefficients.data(), static_cast<uint32_t>(coefficients.size()));
    for (int step = 0; step < 60; ++step)
        scene.Simulate(1.0f / 60.0f);
    for (size_t i = 0; i < g.points.size(); ++i)
    {
        // The sphere's centre 0.5 below the skin point, its surface through it.
        const KitVec3& p = buffers.positions[i];
        const float dx = p.x - g.points[i].x, dy = p.y - (g.points[i].y - 0.5f), dz = p.z - g.points[i].z;
        // A particle 0.06 straight below its skin point would be just 0.44 from the centre and
        // fail.
        EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f - 1e-4f) << i;
    }
}

TEST(PhysicsKitCloth, SleepingAndStaticClothsStayWhereTheyAre)
{
    const Grid g = MakeGrid(4, 0.1f, 1.0f);
    KitClothScene scene;
    Buffers buffers;
    KitClothDesc desc;
    desc.mesh = Cook(g, false);
    buffers.Fill(desc, g);
    KitCloth* cloth = scene.CreateCloth(desc);
    ASSERT_NE(cloth, nullptr);
    cloth->PutToSleep();
    EXPECT_TRUE(cloth->IsSleeping());
    scene.Simulate(0.1f);
    EXPECT_EQ(buffers.vertexCount, 0u) << "a sleeping cloth writes nothing";
    cloth->WakeUp(0.4f);
    // The flag is added to the current ones, so gravity and the other settings are still there
    // when it is taken off again.
    cloth->SetFlags(cloth->GetFlags() | kKitClothStatic);
    scene.Simulate(0.1f);
    EXPECT_EQ(buffers.vertexCount, 0u) << "nor does a static one";
    cloth->SetFlags(cloth->GetFlags() & ~kKitClothStatic);
    scene.Simulate(0.1f);
    // The same cloth writes its buffers as soon as it is awake and no longer static, so the zeros
    // above came from those two states.
    EXPECT_EQ(buffers.vertexCount, 16u);
    EXPECT_LT(buffers.positions[5].y, 1.0f);
    scene.SetGravity({0.0f, 0.0f, 0.0f});
    // By now the cloth has fallen and has speed. Speed left over from that would move it in the
    // next step even without gravity, so the exact height below shows that placing also stops it.
    cloth->SetPositions(g.points.data(), 12, static_cast<uint32_t>(g.points.size()));
    scene.Simulate(0.1f);
    EXPECT_FLOAT_EQ(buffers.positions[5].y, 1.0f) << "placed and stopped, no gravity";
}

TEST(PhysicsKitCloth, PressureHoldsAClosedClothsVolume)
{
    // A closed box of eight corners and twelve outward triangles.
    Grid box;
    // The three bits of k choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // binary 101, which gives (0.5, -0.5, 0.5).
    for (int k = 0; k < 8; ++k)
        box.points.push_back({(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f});
    box.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // Builds a new scene and cloth for each call and returns the enclosed volume after one second.
    // The pressure value is set in both runs, so the flag is the only difference between them.
    auto volumeAfter = [&](uint32_t flags) {
        KitClothScene scene;
        scene.SetGravity({0.0f, 0.0f, 0.0f});
        Buffers buffers;
        KitClothDesc desc;
        desc.mesh = Cook(box, false);
        buffers.Fill(desc, box);
        desc.flags = flags;
        desc.pressure = 2.0f;
        desc.stretchingStiffness = 0.2f;
        EXPECT_NE(scene.CreateCloth(desc), nullptr);
        for (int step = 0; step < 60; ++step)
            scene.Simulate(1.0f / 60.0f);
        float v = 0.0f;
        for (size_t t = 0; t < box.indices.size(); t += 3)
        {
            const KitVec3 &a = buffers.positions[box.indices[t]], &b = buffers.positions[box.indices[t + 1]],
                          &c = buffers.positions[box.indices[t + 2]];
            // a · (b × c) is six times the signed volume of the tetrahedron between the origin and
            // the triangle. Summed over a closed surface with consistent winding, the parts
            // outside cancel, and the unit box gives 6 / 6 = 1.
            v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
        }
        // The absolute value makes the result independent of the winding direction.
        return std::fabs(v / 6.0f);
    };
    EXPECT_NEAR(volumeAfter(0), 1.0f, 1e-3f) << "without pressure nothing moves";
    EXPECT_GT(volumeAfter(kKitClothPressure), 1.3f) << "pressure 2 inflates it";
}
} // namespace
