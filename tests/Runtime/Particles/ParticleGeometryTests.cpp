// Particle quads and mesh choice: billboard corners, the on-screen size limit, stretched
// particles at rest, sheet frames with their neighbours, bent normals and the mesh pick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// One particle at position with size, rotation and velocity, white.
struct GeometryParticle
{
    // Quad generation reads sizes from a separate array, so the particle carries its colour and
    // size beside ps. Tests pass all three together with the range [0, 1).
    ParticleSystemParticles ps;
    std::vector<ColorRGBA32> colors{ColorRGBA32(255, 255, 255, 255)};
    std::vector<float> sizes;
    GeometryParticle(const Vector3f& position, float size, float rotation = 0.0f, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        // The arrays need their one element before the writes below can index into them.
        ps.Resize(1);
        ps.position[0] = position;
        ps.velocity[0] = velocity;
        ps.animatedVelocity[0] = Vector3f(0, 0, 0);
        ps.rotation[0] = rotation;
        ps.size[0] = size;
        // The size goes into ps.size and into the array handed to GenerateParticleQuads, so both
        // agree.
        sizes.push_back(size);
    }
};

// Runs the real parameter computation on an input where just the tested values vary; the other
// fields keep the defaults of ParticleGeometryInput. The default maximum of 100 allows 100 × 200 ×
// 10 / 100 = 2000 units at depth -10, far above the sizes used here, so clamping shows up only in
// a test that lowers it.
ParticleGeometryParams GeometryParams(int mode, float maxSize = 100.0f, float normalDirection = 1.0f, int tilesX = 1,
                              int tilesY = 1)
{
    ParticleGeometryInput input;
    input.renderMode = mode;
    input.farClip = 100.0f;
    input.farPlaneViewportWidth = 200.0f;
    input.maxParticleSize = maxSize;
    input.normalDirection = normalDirection;
    input.tilesX = tilesX;
    input.tilesY = tilesY;
    ParticleGeometryParams params;
    ComputeParticleGeometryParams(input, params);
    return params;
}

// Compares component by component with an absolute tolerance of 1e-4; it serves for normals as
// well as positions.
void ExpectCorner(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
} // namespace

TEST(ParticleGeometryTest, ABillboardOfSizeFourHasItsCornersTwoUnitsOut)
{
    // A size is a full edge length, so size 4 puts the corners at ±2 around the centre and leaves
    // the depth at -10.
    GeometryParticle one(Vector3f(0, 0, -10), 4.0f);
    const ParticleGeometryParams params = GeometryParams(0);
    ParticleQuadVertex quad[4];
    // The null pointer stands where sheet frames would go, which gives every vertex the full
    // texture and a blend of 0.
    GenerateParticleQuads(params, one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    const Vector3f expected[4] = {{-2, 2, -10}, {2, 2, -10}, {2, -2, -10}, {-2, -2, -10}};
    for (int j = 0; j < 4; ++j)
        ExpectCorner(quad[j].position, expected[j], "corner");
    // Without a sheet the whole texture: (left, top), (right, top), (right, bottom), (left, bottom).
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_FLOAT_EQ(quad[j].uv[0], uv[j][0]);
        EXPECT_FLOAT_EQ(quad[j].uv[1], uv[j][1]);
        EXPECT_FLOAT_EQ(quad[j].tangent[2], 0.0f) << "no blend";
        EXPECT_EQ(quad[j].color, ColorRGBA32(255, 255, 255, 255));
    }
}

TEST(ParticleGeometryTest, APositiveRotationTurnsTheBillboardClockwise)
{
    // Size 2 gives corners at ±1, and the angle is π/2 in radians. Vertex 0 starts at (-1, 1) and
    // vertex 1 at (1, 1).
    GeometryParticle one(Vector3f(0, 0, -10), 2.0f, 1.5707964f);
    ParticleQuadVertex quad[4];
    GenerateParticleQuads(GeometryParams(0), one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    // A quarter turn clockwise brings the top-left corner to the top-right.
    ExpectCorner(quad[0].position, Vector3f(1, 1, -10), "vertex 0");
    // The second vertex confirms a turn and not a mirror image: (1, 1) goes to (1, -1), as a
    // clockwise quarter turn demands.
    ExpectCorner(quad[1].position, Vector3f(1, -1, -10), "vertex 1");
}

TEST(ParticleGeometryTest, TheSizeIsLimitedByTheViewWidthAtTheParticlesDepth)
{
    // Far plane 100, viewport 200 wide there, maximum 0.5: at depth -10 the size is at most 10.
    const ParticleGeometryParams params = GeometryParams(0, 0.5f);
    // The view width shrinks linearly with depth: 200 × 10 / 100 = 20 units at depth -10, and half
    // of that is 10.
    EXPECT_FLOAT_EQ(ParticleMaxSizeAt(params, -10.0f), 10.0f);
    // Size 50 exceeds the limit of 10, so the quad is built with size 10 and its top-right corner
    // lies 5 units out on both axes.
    GeometryParticle one(Vector3f(0, 0, -10), 50.0f);
    ParticleQuadVertex quad[4];
    GenerateParticleQuads(params, one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    ExpectCorner(quad[1].position, Vector3f(5, 5, -10), "half size 5");

    // A maximum of 0 draws every particle with size 0.
    GenerateParticleQuads(GeometryParams(0, 0.0f), one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    // Vertices 0 and 2 are diagonal opposites, so their meeting proves that width and height both
    // vanished.
    ExpectCorner(quad[0].position, quad[2].position, "collapsed");
}

TEST(ParticleGeometryTest, AStretchedParticleAtRestIsAZeroLengthQuad)
{
    // The velocity defaults to zero, so there is no direction to stretch along. Vertices 0 and 1
    // are head and tail of one long side, 3 and 2 those of the other.
    GeometryParticle resting(Vector3f(1, 2, -10), 2.0f);
    ParticleQuadVertex quad[4];
    GenerateParticleQuads(GeometryParams(1), resting.ps, resting.colors.data(), resting.sizes.data(), nullptr, 0, 1, quad);
    ExpectCorner(quad[0].position, quad[1].position, "head and tail meet");
    ExpectCorner(quad[2].position, quad[3].position, "head and tail meet");

    // Moving along x by 1 unit a second with length scale 2: the tail lies 2 × size behind.
    GeometryParticle moving(Vector3f(0, 0, -10), 1.0f, 0.0f, Vector3f(1, 0, 0));
    // The length scale is not set by GeometryParams, so the expected -2 depends on the default of
    // ParticleGeometryInput. The head stays at the particle and the tail trails against the
    // motion.
    GenerateParticleQuads(GeometryParams(1), moving.ps, moving.colors.data(), moving.sizes.data(), nullptr, 0, 1, quad);
    EXPECT_NEAR(quad[0].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(quad[1].position.x, -2.0f, 1e-4f);
    // Heads 0 and 3 sit on opposite sides; the absolute value leaves open which of them is the
    // upper one.
    EXPECT_NEAR(std::fabs(quad[0].position.y - quad[3].position.y), 1.0f, 1e-4f) << "the width is the size";
}

TEST(ParticleGeometryTest, SheetFramesRunLeftToRightFromTheTopRowDown)
{
    // A sheet of 4 × 2 has 8 frames, each 0.25 wide and 0.5 high in texture space.
    const ParticleGeometryParams params = GeometryParams(0, 100.0f, 1.0f, 4, 2);
    const float frame = 0.5f;
    const ParticleSheetFrame f = ComputeParticleSheetFrame(params, &frame, 0);
    // f = 8 × 0.5 = 4: column 0 of row 1.
    EXPECT_FLOAT_EQ(f.left, 0.0f);
    EXPECT_FLOAT_EQ(f.right, 0.25f);
    // Texture v grows upwards while rows count downwards, so row 1 of 2 covers v from 0 to 0.5 and
    // row 0 covers 0.5 to 1.
    EXPECT_FLOAT_EQ(f.bottom, 0.0f);
    EXPECT_FLOAT_EQ(f.top, 0.5f);
    EXPECT_FLOAT_EQ(f.nextLeft, 0.25f) << "the next frame is column 1 of row 1";
    EXPECT_FLOAT_EQ(f.nextRight, 0.5f);
    EXPECT_FLOAT_EQ(f.nextBottom, 0.0f);
    EXPECT_FLOAT_EQ(f.blend, 0.0f);

    const float between = 0.0625f; // f = 0.5: frame 0 halfway to frame 1
    const ParticleSheetFrame g = ComputeParticleSheetFrame(params, &between, 0);
    EXPECT_FLOAT_EQ(g.left, 0.0f);
    EXPECT_FLOAT_EQ(g.top, 1.0f);
    EXPECT_FLOAT_EQ(g.bottom, 0.5f);
    // The blend is the fraction of f above its whole frame: 0.5 - 0 = 0.5, where f = 4 above gave
    // 0.
    EXPECT_FLOAT_EQ(g.blend, 0.5f);
}

TEST(ParticleGeometryTest, ASheetOfOneRowSpansTheWholeHeight)
{
    // A row count of 0 counts as 1.
    for (int rows : {1, 0})
    {
        SCOPED_TRACE(rows);
        // With zero rows taken literally there would be no frames and no finite inverse, so the
        // parameters must already hold 1 before a frame is computed.
        const ParticleGeometryParams params = GeometryParams(0, 100.0f, 1.0f, 4, rows);
        EXPECT_EQ(params.tilesY, 1);
        EXPECT_FLOAT_EQ(params.frames, 4.0f);
        EXPECT_FLOAT_EQ(params.invTilesY, 1.0f);
        const float frame = 0.5f; // f = 2: column 2 of the only row
        const ParticleSheetFrame f = ComputeParticleSheetFrame(params, &frame, 0);
        EXPECT_FLOAT_EQ(f.left, 0.5f);
        EXPECT_FLOAT_EQ(f.right, 0.75f);
        EXPECT_FLOAT_EQ(f.bottom, 0.0f);
        EXPECT_FLOAT_EQ(f.top, 1.0f);
        EXPECT_FLOAT_EQ(f.nextLeft, 0.75f);
        EXPECT_FLOAT_EQ(f.nextBottom, 0.0f);
        const float last = 0.875f; // f = 3.5: the last frame; the next is one row below the sheet
        const ParticleSheetFrame g = ComputeParticleSheetFrame(params, &last, 0);
        EXPECT_FLOAT_EQ(g.left, 0.75f);
        EXPECT_FLOAT_EQ(g.bottom, 0.0f);
        EXPECT_FLOAT_EQ(g.top, 1.0f);
        EXPECT_FLOAT_EQ(g.nextLeft, 0.0f);
        // The column wraps from 3 to 0 and the row moves on by one. A row is 1 high here, so its
        // bottom is 0 - 1 = -1, without wrapping or clamping.
        EXPECT_FLOAT_EQ(g.nextBottom, -1.0f);
        EXPECT_FLOAT_EQ(g.blend, 0.5f);
    }
}

TEST(ParticleGeometryTest, NormalsFaceTheViewerOrBendToTheCorners)
{
    GeometryParticle one(Vector3f(0, 0, -10), 2.0f);
    ParticleQuadVertex quad[4];
    // Direction 1 gives all four vertices the same normal, +z, which points back at a viewer
    // looking down -z.
    GenerateParticleQuads(GeometryParams(0, 100.0f, 1.0f), one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    for (int j = 0; j < 4; ++j)
        ExpectCorner(quad[j].normal, Vector3f(0, 0, 1), "flat");
    // Direction 0 removes the part facing the viewer, so the normals lie in the quad's plane and
    // point outwards along its diagonals.
    GenerateParticleQuads(GeometryParams(0, 100.0f, 0.0f), one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    // This is 1/√2, which makes (±d, ±d, 0) a unit vector. The table below follows the vertex
    // order of the positions, starting at the top left.
    const float d = 0.70710677f;
    const Vector3f corners[4] = {{-d, d, 0}, {d, d, 0}, {d, -d, 0}, {-d, -d, 0}};
    for (int j = 0; j < 4; ++j)
        ExpectCorner(quad[j].normal, corners[j], "bent to the corner");
}

TEST(ParticleGeometryTest, HorizontalQuadsLieInTheWorldsGroundPlane)
{
    GeometryParticle one(Vector3f(0, 0, -10), 2.0f);
    ParticleQuadVertex quad[4];
    // No view matrix is set in the input, so view axes and world axes coincide and the ground
    // plane is simply y = 0.
    GenerateParticleQuads(GeometryParams(2), one.ps, one.colors.data(), one.sizes.data(), nullptr, 0, 1, quad);
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(quad[j].position.y, 0.0f, 1e-5f) << "y stays 0 under an identity view";
        // The distance from centre to corner is half the size, 2 / 2 = 1. A billboard of the same
        // size has its corners √2 away.
        EXPECT_NEAR(Magnitude(quad[j].position - Vector3f(0, 0, -10)), 1.0f, 1e-4f) << "corners at distance half";
    }
}

TEST(ParticleGeometryTest, TheMeshIsPickedByTheRandomValueAndTheLargestDrawTakesTheLast)
{
    struct Case
    {
        // The value q splits into equal shares whose upper end is included: with 2 meshes 0.5
        // still gives mesh 0 and 0.51 gives mesh 1. At q = 1 the index must stay at meshes - 1, or
        // it would run past the mesh list.
        float q;
        int meshes;
        int expected;
    } cases[] = {{0.0f, 2, 0}, {0.5f, 2, 0}, {0.51f, 2, 1}, {1.0f, 2, 1}, {1.0f, 4, 3}, {0.3f, 4, 1}, {0.7f, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseParticleMeshForValue(c.q, c.meshes), c.expected) << c.q << " of " << c.meshes;
    EXPECT_LT(ChooseParticleMesh(12345u, 3), 3);
}

TEST(ParticleGeometryTest, MeshVertexFormatsFollowTheShadersNormalAndTangentBits)
{
    struct Case
    {
        // Only bits 2 (normal) and 32 (tangent) reach the mask, and a tangent brings the normal
        // along: 1 | 32 becomes 34. The sizes grow from 24 by 12 for the normal and by 16 more for
        // the tangent.
        uint32_t required;
        uint32_t mask;
        int size;
    } cases[] = {{1 | 4 | 8, 0, 24}, {1 | 2 | 4 | 8, 2, 36}, {1 | 32, 34, 52}, {47, 34, 52}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParticleMeshFormatMask(c.required), c.mask) << c.required;
        EXPECT_EQ(ParticleMeshVertexSize(c.mask), c.size) << c.required;
    }
    // ParticleMeshFormatMask turns a lone tangent request into 34, so mask 32 has to be passed in
    // directly to see the size of 0.
    EXPECT_EQ(ParticleMeshVertexSize(32), 0) << "no layout for a tangent without a normal";
}
