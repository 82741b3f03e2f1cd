// Where particles start: the analytic shapes (clamps, directions, scale, axis of rotation,
// draws per particle, distributions against NumPy), the shape's box in the predicted bounds,
// and mesh emission from the vertex and triangle caches as the mesh changes and goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

using ParticleTests::ParticleSceneTest;

namespace ShapeTests
{
// n fresh particles at the origin flying along +z at speed 2, as the initial module leaves them.
void ShapeFresh(ParticleSystemParticles& ps, size_t n)
{
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(0, 0, 2);
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.color[i] = ColorRGBA32(200, 100, 50, 255);
        ps.randomSeed[i] = static_cast<uint32_t>(i);
        ps.lifetime[i] = ps.startLifetime[i] = 1.0f;
        ps.size[i] = 1.0f;
        ps.rotation[i] = 0.0f;
    }
}

// Shapes n particles with the module as it stands; the emitter's scale is given.
void ShapeEmit(ShapeModule& shape, ParticleSystemParticles& ps, size_t n, const Vector3f& scale = Vector3f(1, 1, 1))
{
    ShapeFresh(ps, n);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    state.emitterScale = scale;
    shape.Start(settings, state, ps, Matrix4x4f(), 0, 0.0f);
}

Vector3f ShapeDirection(const ParticleSystemParticles& ps, size_t i)
{
    return ps.velocity[i] / 2.0f;
}

int ShapeDraws(const ShapeModule& shape, uint32_t seed)
{
    Rand reference(seed);
    for (int n = 0; n < 16; ++n)
    {
        if (reference == shape.random)
            return n;
        reference.Get();
    }
    return -1;
}
} // namespace ShapeTests

using namespace ShapeTests;

TEST(ParticleShapeTest, StoredValuesAreClampedIntoTheirRanges)
{
    ShapeModule shape;
    shape.type = 12;
    shape.angle = 120.0f;
    shape.radius = 0.0f;
    shape.length = -1.0f;
    shape.boxY = -2.0f;
    shape.placementMode = 7;
    shape.CheckConsistency();
    EXPECT_EQ(shape.type, 9);
    EXPECT_EQ(shape.angle, 90.0f);
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.length, 0.0f);
    EXPECT_EQ(shape.boxY, 0.0f);
    EXPECT_EQ(shape.placementMode, 2);
}

TEST(ParticleShapeTest, EachShapeTakesItsNumberOfDrawsPerParticle)
{
    struct Case
    {
        int type;
        int draws;
        int drawsWithRandomDirection;
    };
    const Case cases[] = {{0, 3, 5}, {1, 2, 4}, {2, 3, 5}, {3, 2, 4}, {4, 2, 4},
                          {5, 3, 5}, {7, 1, 3}, {8, 3, 5}, {9, 2, 4}};
    for (const Case& c : cases)
        for (bool randomDirection : {false, true})
        {
            ShapeModule shape;
            shape.type = c.type;
            shape.randomDirection = randomDirection;
            shape.random.Seed(91);
            ParticleSystemParticles ps;
            ShapeEmit(shape, ps, 1);
            EXPECT_EQ(ShapeDraws(shape, 91), randomDirection ? c.drawsWithRandomDirection : c.draws)
                << "shape " << c.type << (randomDirection ? " with random direction" : "");
        }
    // Without a mesh the mesh shape leaves particles alone and draws nothing.
    ShapeModule mesh;
    mesh.type = 6;
    mesh.random.Seed(91);
    ParticleSystemParticles ps;
    ShapeEmit(mesh, ps, 3);
    EXPECT_EQ(ShapeDraws(mesh, 91), 0);
    EXPECT_EQ(ps.position[2], Vector3f(0, 0, 0));
    EXPECT_EQ(ps.velocity[2], Vector3f(0, 0, 2));
}

TEST(ParticleShapeTest, DirectionsAndOffsetsOfTheAnalyticShapes)
{
    ParticleSystemParticles ps;
    {
        // A flat box puts every particle at x = 0, all flying along +z.
        ShapeModule box;
        box.type = 5;
        box.boxX = 0.0f;
        ShapeEmit(box, ps, 200);
        for (size_t i = 0; i < ps.GetCount(); ++i)
        {
            EXPECT_EQ(ps.position[i].x, 0.0f);
            EXPECT_EQ(ShapeDirection(ps, i), Vector3f(0, 0, 1));
        }
    }
    {
        // A cone of angle 0 flies straight up from anywhere on its disk.
        ShapeModule cone;
        cone.type = 4;
        cone.angle = 0.0f;
        cone.radius = 2.0f;
        for (bool randomDirection : {false, true})
        {
            cone.randomDirection = randomDirection;
            ShapeEmit(cone, ps, 200);
            for (size_t i = 0; i < ps.GetCount(); ++i)
            {
                EXPECT_LE(std::hypot(ps.position[i].x, ps.position[i].y), 2.0f + 1e-5f);
                EXPECT_NEAR(ShapeDirection(ps, i).z, 1.0f, 1e-6f);
            }
        }
    }
    {
        // At 90 degrees without random direction the rim flies sideways, outwards.
        ShapeModule cone;
        cone.type = 4;
        cone.angle = 90.0f;
        ShapeEmit(cone, ps, 500);
        int rim = 0;
        for (size_t i = 0; i < ps.GetCount(); ++i)
        {
            const Vector3f p = ps.position[i];
            const Vector3f d = ShapeDirection(ps, i);
            EXPECT_NEAR(d.z, 0.0f, 1e-4f);
            if (std::hypot(p.x, p.y) > 0.9f)
            {
                ++rim;
                EXPECT_NEAR(d.x, p.x / std::hypot(p.x, p.y), 1e-4f);
                EXPECT_NEAR(d.y, p.y / std::hypot(p.x, p.y), 1e-4f);
            }
        }
        EXPECT_GT(rim, 50);
        // The disk's centre has no sideways direction: it keeps the axis. A generator whose
        // second draw is 1.0 puts the particle there (k = √Range(0, 1) = 0); the volume cone
        // takes the same first two draws.
        for (int type : {4, 8})
        {
            ShapeModule flat;
            flat.type = type;
            flat.angle = 90.0f;
            flat.random = Rand(0, 0, 0, 0x007FFFFFu);
            ShapeEmit(flat, ps, 1);
            EXPECT_NEAR(std::hypot(ps.position[0].x, ps.position[0].y), 0.0f, 1e-6f) << "shape " << type;
            EXPECT_EQ(ShapeDirection(ps, 0), Vector3f(0, 0, 1)) << "shape " << type;
        }
        // With angle 45 the direction leans out by the particle's distance from the centre.
        cone.angle = 45.0f;
        ShapeEmit(cone, ps, 50);
        for (size_t i = 0; i < ps.GetCount(); ++i)
        {
            const float k = std::hypot(ps.position[i].x, ps.position[i].y);
            const Vector3f d = ShapeDirection(ps, i);
            EXPECT_NEAR(std::hypot(d.x, d.y) / d.z, k, 1e-4f);
        }
    }
    {
        // The rim of a circle cone, and a volume cone reaching up to its length.
        ShapeModule circle;
        circle.type = 7;
        circle.radius = 1.5f;
        ShapeEmit(circle, ps, 100);
        for (size_t i = 0; i < ps.GetCount(); ++i)
            EXPECT_NEAR(std::hypot(ps.position[i].x, ps.position[i].y), 1.5f, 1e-5f);
        ShapeModule volume;
        volume.type = 8;
        volume.length = 3.0f;
        volume.angle = 0.0f;
        ShapeEmit(volume, ps, 200);
        for (size_t i = 0; i < ps.GetCount(); ++i)
        {
            EXPECT_GE(ps.position[i].z, 0.0f);
            EXPECT_LE(ps.position[i].z, 3.0f);
        }
    }
}

TEST(ParticleShapeTest, AScaledEmitterSpreadsPositionsButKeepsTheSphereDirections)
{
    ShapeModule sphere;
    sphere.type = 1;
    sphere.radius = 1.5f;
    ParticleSystemParticles ps;
    ShapeEmit(sphere, ps, 300, Vector3f(2, 1, 1));
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        const Vector3f p = ps.position[i];
        const Vector3f unscaled(p.x / 2.0f, p.y, p.z);
        EXPECT_NEAR(Magnitude(unscaled), 1.5f, 1e-4f) << "on the ellipsoid";
        const Vector3f d = ShapeDirection(ps, i);
        EXPECT_NEAR(d.x, unscaled.x / 1.5f, 1e-4f);
        EXPECT_NEAR(d.y, unscaled.y / 1.5f, 1e-4f);
        EXPECT_NEAR(d.z, unscaled.z / 1.5f, 1e-4f);
        EXPECT_NEAR(Magnitude(ps.velocity[i]), 2.0f, 1e-5f) << "the speed stays";
    }
}

TEST(ParticleShapeTest, TheAxisOfRotationFollowsTheDirectionOrElseTheOffset)
{
    ShapeModule shape;
    ParticleSystemParticles ps;
    ShapeFresh(ps, 3);
    ps.EnableAxisOfRotation();
    const Matrix4x4f identity;
    const Vector3f one(1, 1, 1);
    // Along z the direction gives no axis; the offset (0, 0, R) neither: (0, 1, 0).
    shape.ApplyEmission(identity, one, ps, 0, Vector3f(0, 0, 2), Vector3f(0, 0, 1), false);
    EXPECT_EQ(ps.axisOfRotation[0], Vector3f(0, 1, 0));
    // An offset off the axis gives (−p.y, p.x, 0).
    shape.ApplyEmission(identity, one, ps, 1, Vector3f(2, 0, 0), Vector3f(0, 0, 1), false);
    EXPECT_EQ(ps.axisOfRotation[1], Vector3f(0, 1, 0));
    // A direction along x turns about z: (0, 0, 1) × x = (0, 1, 0).
    shape.ApplyEmission(identity, one, ps, 2, Vector3f(0, 0, 0), Vector3f(3, 0, 0), false);
    EXPECT_EQ(ps.axisOfRotation[2], Vector3f(0, 1, 0));
    EXPECT_EQ(ps.velocity[2], Vector3f(2, 0, 0));
}

TEST(ParticleShapeTest, TheShapeBoxOfThePredictedBounds)
{
    struct Case
    {
        const char* name;
        int type;
        bool randomDirection;
        float a, b;
        Vector3f lo, hi;
    };
    // Radius 2, cone angle 90 (sin 1), length 5, box 1 x 2 x 3.
    const Case cases[] = {
        {"sphere at rest", 0, false, 0, 0, {-2, -2, -2}, {2, 2, 2}},
        {"hemisphere travelling", 2, false, 1, 3, {-5, -5, 0}, {5, 5, 5}},
        {"box travelling up", 5, false, 1, 3, {-0.5f, -1, -1.5f}, {0.5f, 1, 4.5f}},
        {"disk, random direction", 4, true, 1, 3, {-5, -5, 0}, {5, 5, 3}},
        {"box, random direction both ways", 5, true, -1, -3, {-3.5f, -4, -4.5f}, {3.5f, 4, 4.5f}},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        shape.type = c.type;
        shape.radius = 2.0f;
        shape.angle = 90.0f;
        shape.boxX = 1.0f;
        shape.boxY = 2.0f;
        shape.boxZ = 3.0f;
        shape.randomDirection = c.randomDirection;
        Vector3f lo(0, 0, 0), hi(0, 0, 0);
        shape.GetBounds(lo, hi, Vector3f(1, 1, 1), c.a, c.b);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-5f) << c.name << " axis " << k;
            EXPECT_NEAR(hi[k], c.hi[k], 1e-5f) << c.name << " axis " << k;
        }
    }
    // The emitter's scale widens the shape's own box.
    ShapeModule sphere;
    sphere.type = 0;
    Vector3f lo, hi;
    sphere.GetBounds(lo, hi, Vector3f(2, 1, 3), 0, 0);
    EXPECT_EQ(lo, Vector3f(-2, -1, -3));
    EXPECT_EQ(hi, Vector3f(2, 1, 3));
}

TEST(ParticleShapeTest, PositionsFollowTheirReferenceDistributions)
{
    // Chi-squared over 10 equally likely bins has 9 degrees of freedom: 27.9 is its 99.9 %
    // point; with the fixed seed the statistics are fixed numbers well inside it.
    const float kBound = 27.9f;
    struct Case
    {
        const char* kind;
        int type;
    };
    for (const Case& c : {Case{"sphere", 0}, Case{"surface", 1}, Case{"box", 5}})
    {
        ShapeModule shape;
        shape.type = c.type;
        shape.radius = 1.5f;
        shape.boxX = 2.0f;
        shape.boxY = 1.0f;
        shape.boxZ = 3.0f;
        shape.random.Seed(20240611);
        ParticleSystemParticles ps;
        ShapeEmit(shape, ps, 10000);
        const std::string path = ::testing::TempDir() + "shape-" + c.kind + ".txt";
        {
            std::ofstream out(path);
            out.precision(9);
            for (size_t i = 0; i < ps.GetCount(); ++i)
                out << ps.position[i].x << ' ' << ps.position[i].y << ' ' << ps.position[i].z << '\n';
        }
        std::string problem;
        const std::vector<std::string> lines = ParticleTests::RunPython(
            "tests/Runtime/Particles/fixtures/motion_oracle.py chi2 " + std::string(c.kind) + " " + path +
                " 1.5 2 1 3",
            true, problem);
        std::remove(path.c_str());
        ASSERT_EQ(lines.size(), 1u) << problem;
        std::istringstream in(lines[0]);
        float statistics[3];
        in >> statistics[0] >> statistics[1] >> statistics[2];
        RecordProperty(std::string("chi2-") + c.kind, lines[0]);
        for (int k = 0; k < 3; ++k)
        {
            if (std::string(c.kind) == "surface" && k == 0)
                EXPECT_LT(statistics[0], 5.0f) << "every surface point lies on the sphere (deviation x 1e6)";
            else
                EXPECT_LT(statistics[k], kBound) << c.kind << " variable " << k;
        }
    }
}

namespace ShapeTests
{
class ParticleShapeMeshTest : public ParticleSceneTest
{
protected:
    Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices,
                   int topology = kTopologyTriangles)
    {
        auto* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetIndices(indices.data(), indices.size(), topology);
        mesh->RecalculateBounds();
        return mesh;
    }
    // The system's shape module emitting from the mesh in the given placement.
    ShapeModule& UseMesh(ParticleSystem& system, Mesh* mesh, int placement)
    {
        ShapeModule& shape = system.GetShapeModule();
        shape.type = 6;
        shape.placementMode = placement;
        shape.mesh = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
        shape.OnAfterLoad(system);
        return shape;
    }
};
} // namespace ShapeTests

TEST_F(ParticleShapeMeshTest, TrianglesAreChosenByTheirArea)
{
    ParticleSystem* system = MakeSystem();
    // Areas 3 and 1; the larger one comes first in the cache.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}}, {3, 4, 5, 0, 1, 2});
    ShapeModule& shape = UseMesh(*system, mesh, 2);
    ASSERT_EQ(shape.GetTriangleCache().size(), 2u);
    EXPECT_FLOAT_EQ(shape.GetTriangleCache()[0].area, 3.0f);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 4.0f);
    ParticleSystemParticles ps;
    ShapeEmit(shape, ps, 8000);
    int inLarger = 0;
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        const Vector3f p = ps.position[i];
        inLarger += p.x < 5.0f ? 1 : 0;
        // Inside its triangle.
        const float u = p.x < 5.0f ? p.x / 3.0f + p.y / 2.0f : (p.x - 10.0f) + p.y / 2.0f;
        EXPECT_LE(u, 1.0f + 1e-5f);
        EXPECT_GE(p.y, -1e-6f);
    }
    EXPECT_NEAR(inLarger / 8000.0, 0.75, 0.02);
}

TEST_F(ParticleShapeMeshTest, VerticesEdgesAndTheirNormalsAndColours)
{
    ParticleSystem* system = MakeSystem();
    const std::vector<Vector3f> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Mesh* mesh = MakeMesh(corners, {0, 1, 2, 1, 3, 2});
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    mesh->SetNormals(normals.data(), normals.size());
    ShapeModule& shape = UseMesh(*system, mesh, 0);
    ASSERT_EQ(shape.GetVertexCache().size(), 4u);

    // Vertex placement takes vertex u mod 4 of one draw; the normal is the direction; a mesh
    // without colours leaves the colour (a tint of 255 multiplies by exactly 1).
    Rand predicted = shape.random;
    ParticleSystemParticles ps;
    ShapeEmit(shape, ps, 64);
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        EXPECT_EQ(ps.position[i], corners[predicted.Get() % 4]) << i;
        EXPECT_EQ(ShapeDirection(ps, i), Vector3f(0, 0, 1));
        EXPECT_EQ(ps.color[i], ColorRGBA32(200, 100, 50, 255));
    }

    // Edge placement lands on an edge from the third vertex, never on the first edge.
    shape.placementMode = 1;
    ShapeEmit(shape, ps, 2000);
    int onFirstEdge = 0;
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        const Vector3f p = ps.position[i];
        const bool lower = p.x + p.y <= 1.0f + 1e-5f; // triangle (0, 1, 2), else (1, 3, 2)
        if (lower)
        {
            EXPECT_TRUE(std::fabs(p.x) < 1e-5f || std::fabs(p.x + p.y - 1.0f) < 1e-5f) << p.x << ' ' << p.y;
            onFirstEdge += p.y < 1e-6f ? 1 : 0;
        }
        else
        {
            EXPECT_TRUE(std::fabs(p.y - 1.0f) < 1e-5f || std::fabs(p.x + p.y - 1.0f) < 1e-5f) << p.x << ' ' << p.y;
            onFirstEdge += std::fabs(p.x - 1.0f) < 1e-6f ? 1 : 0;
        }
    }
    EXPECT_EQ(onFirstEdge, 0);

    // Vertex colours of 127 halve the channel: (c × 128) >> 8.
    const std::vector<ColorRGBA32> grey(4, ColorRGBA32(127, 127, 127, 255));
    mesh->SetColors32(grey.data(), grey.size());
    shape.placementMode = 2;
    ShapeEmit(shape, ps, 16);
    for (size_t i = 0; i < ps.GetCount(); ++i)
        EXPECT_EQ(ps.color[i], ColorRGBA32(100, 50, 25, 255));
}

TEST_F(ParticleShapeMeshTest, TheCacheFollowsTheMeshAsItChangesAndGoes)
{
    ParticleSystem* system = MakeSystem();
    std::vector<Vector3f> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Mesh* mesh = MakeMesh(corners, {0, 1, 2});
    ShapeModule& shape = UseMesh(*system, mesh, 0);
    ASSERT_TRUE(shape.HasResolvedMesh());

    // Moved vertices reach the cache before the next emission.
    for (Vector3f& v : corners)
        v.x += 10.0f;
    mesh->SetVertices(corners.data(), corners.size());
    ParticleSystemParticles ps;
    ShapeEmit(shape, ps, 20);
    for (size_t i = 0; i < ps.GetCount(); ++i)
        EXPECT_GE(ps.position[i].x, 10.0f);

    // A strip becomes its triangles; lines give no mesh emission.
    const std::vector<Vector3f> quad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(quad.data(), quad.size());
    const uint16_t strip[] = {0, 1, 2, 3};
    mesh->SetIndices(strip, 4, kTopologyTriangleStrip);
    EXPECT_EQ(shape.GetTriangleCache().size(), 2u);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 1.0f);
    const uint16_t lines[] = {0, 1, 2, 3};
    mesh->SetIndices(lines, 4, kTopologyLines);
    EXPECT_TRUE(shape.GetTriangleCache().empty());
    EXPECT_TRUE(shape.GetVertexCache().empty());

    // A deleted mesh leaves the module without one: particles keep the initial placement.
    mesh->SetIndices(strip, 4, kTopologyTriangleStrip);
    ASSERT_FALSE(shape.GetTriangleCache().empty());
    mesh->CleanupBeforeDestroy();
    DestroyObjectNoChecks(mesh);
    EXPECT_FALSE(shape.HasResolvedMesh());
    EXPECT_TRUE(shape.GetTriangleCache().empty());
    const Rand before = shape.random;
    ShapeEmit(shape, ps, 5);
    EXPECT_EQ(shape.random, before);
    EXPECT_EQ(ps.position[4], Vector3f(0, 0, 0));
}

TEST_F(ParticleShapeMeshTest, AMeshDestroyedSilentlyIsForgottenAtTheNextFrame)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ShapeModule& shape = UseMesh(*system, mesh, 2);
    ASSERT_TRUE(shape.HasResolvedMesh());
    DestroyObjectNoChecks(mesh);
    Frame(0.02f);
    EXPECT_FALSE(shape.HasResolvedMesh());
    EXPECT_TRUE(shape.GetVertexCache().empty());
}

TEST_F(ParticleShapeMeshTest, TrianglesNamingMissingVerticesAreDropped)
{
    ParticleSystem* system = MakeSystem();
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2});
    // Fewer vertices than the indices name: the second triangle points past the end.
    mesh->ResizeVerticesDefault(3, mesh->GetAvailableChannels());
    ShapeModule& shape = UseMesh(*system, mesh, 2);
    ASSERT_EQ(shape.GetVertexCache().size(), 3u);
    ASSERT_EQ(shape.GetTriangleCache().size(), 1u);
    EXPECT_NE(TestConsoleText().find("does not have"), std::string::npos) << TestConsoleText();
    ParticleSystemParticles ps;
    ShapeEmit(shape, ps, 100);
    for (size_t i = 0; i < ps.GetCount(); ++i)
        EXPECT_LE(ps.position[i].x + ps.position[i].y, 1.0f + 1e-5f);
}

TEST_F(ParticleShapeMeshTest, ZeroAreaMeshesPlaceOnTheirFirstTriangle)
{
    ParticleSystem* system = MakeSystem();
    // Two collapsed triangles (all points on a line): total area 0.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}}, {0, 1, 2, 1, 2, 3});
    ShapeModule& shape = UseMesh(*system, mesh, 2);
    ASSERT_EQ(shape.GetTriangleCache().size(), 2u);
    EXPECT_EQ(shape.GetTotalArea(), 0.0f);
    ParticleSystemParticles ps;
    ShapeEmit(shape, ps, 50);
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        EXPECT_GE(ps.position[i].x, 0.0f);
        EXPECT_LE(ps.position[i].x, 2.0f) << "the first triangle spans 0..2";
    }
}

TEST_F(ParticleShapeMeshTest, PredictedBoundsHoldTheShapeAndTheMotionModules)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    EmissionData& emission = system->GetEmissionModule().data;
    emission.burstCount = 1;
    emission.burstTime[0] = 0.0f;
    emission.burstParticleCount[0] = 20;
    system->GetInitialModule().startSpeed.scalar = 0.0f;
    system->GetInitialModule().startSpeed.BuildOptimizedCurves();
    system->GetInitialModule().startLifetime.scalar = 2.0f;
    system->GetInitialModule().startLifetime.BuildOptimizedCurves();
    ShapeModule& shape = system->GetShapeModule();
    shape.type = 0;
    shape.radius = 3.0f;
    VelocityModule& velocity = system->GetVelocityModule();
    velocity.enabled = true;
    velocity.x.scalar = 1.0f;
    velocity.y.scalar = 0.0f;
    velocity.z.scalar = 0.0f;
    for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z})
        c->isOptimized = c->BuildOptimizedCurves();
    system->Play(false);
    ASSERT_TRUE(system->CanUseClosedForm());
    Frame(0.02f);
    ASSERT_EQ(system->GetParticleCount(), 20u);
    // Sphere of radius 3, the velocity module's 1 unit a second over 2 s along x, and the
    // margin of 0.71 × the start size 1.
    const ParticleSystemRuntimeState& state = system->GetState();
    EXPECT_NEAR(state.boundsMin.x, -3.71f, 1e-4f);
    EXPECT_NEAR(state.boundsMax.x, 5.71f, 1e-4f);
    EXPECT_NEAR(state.boundsMin.y, -3.71f, 1e-4f);
    EXPECT_NEAR(state.boundsMax.z, 3.71f, 1e-4f);
}
