/*
 * Checks the routines that write mesh and sprite vertices, transformed by a matrix, into one
 * tightly packed output buffer. MakeVertices supplies repeatable input, Sources exposes a chosen
 * set of its channels as strided pointers, and the tests read the output bytes back at computed
 * offsets. Expected values come either from a matrix simple enough to work out by hand or from the
 * generic routine, which serves as the reference for the tuned ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Meshes/BatchTransforms.h"

namespace
{
// Interleaved input of every channel: position, normal, color, uv, uv2, tangent (60 bytes).
struct FullVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
    float uv2[2];
    float tangent[4];
};
static_assert(sizeof(FullVertex) == 60, "packed input");

// Byte offset of each channel in FullVertex, indexed by its bit in the channel mask: color is bit
// 2 at 24, tangent is bit 5 at 44.
const size_t kChannelOffsets[6] = {0, 12, 24, 28, 36, 44};

std::vector<FullVertex> MakeVertices(size_t count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<FullVertex> vertices(count);
    for (FullVertex& v : vertices)
    {
        for (float& f : v.position)
            f = value(random);
        for (float& f : v.normal)
            f = value(random);
        for (uint8_t& b : v.color)
            b = static_cast<uint8_t>(random());
        for (float& f : v.uv)
            f = value(random);
        for (float& f : v.uv2)
            f = value(random);
        for (float& f : v.tangent)
            f = value(random);
    }
    return vertices;
}

// Fills in the channels whose bit is set and resets the others, so an array can be reused with
// another mask. The sources point into vertices, which must outlive them and must not be resized
// meanwhile.
void Sources(const std::vector<FullVertex>& vertices, uint32_t mask, StridedSource out[6])
{
    for (int c = 0; c < 6; ++c)
    {
        out[c] = StridedSource();
        if (mask & (1u << c))
        {
            out[c].data = reinterpret_cast<const uint8_t*>(vertices.data()) + kChannelOffsets[c];
            out[c].stride = sizeof(FullVertex);
        }
    }
}

// Maps (x, y, z) to (-scale * y + 1, scale * x + 2, scale * z + 3). With a scale of 2, (1, 0, 0)
// becomes (1, 4, 3). Elements not set here keep their values from the default matrix.
Matrix4x4f RotateScaleTranslate(float scale)
{
    Matrix4x4f m;
    // A rotation of 90 degrees about z, scaled, moved by (1, 2, 3).
    m.Get(0, 0) = 0.0f;
    m.Get(1, 0) = scale;
    m.Get(0, 1) = -scale;
    m.Get(1, 1) = 0.0f;
    m.Get(2, 2) = scale;
    m.Get(0, 3) = 1.0f;
    m.Get(1, 3) = 2.0f;
    m.Get(2, 3) = 3.0f;
    return m;
}

// Copies the bytes because the buffer holds uint8_t values, not float objects.
float Read(const std::vector<uint8_t>& out, size_t offset)
{
    float f;
    memcpy(&f, out.data() + offset, 4);
    return f;
}
} // namespace

TEST(BatchTransforms, OutputStridesFollowThePresentChannels)
{
    const std::vector<FullVertex> vertices = MakeVertices(1);
    StridedSource sources[6];
    Sources(vertices, 0x1 | 0x8, sources);
    // Position takes 12 bytes and uv 8.
    EXPECT_EQ(BatchVertexStride(sources), 20u);
    Sources(vertices, 0x3F, sources);
    EXPECT_EQ(BatchVertexStride(sources), 60u);
}

TEST(BatchTransforms, UniformScaleMovesPositionsAndKeepsDirectionLengths)
{
    const std::vector<FullVertex> vertices = MakeVertices(4);
    StridedSource sources[6];
    Sources(vertices, 0x3F, sources);
    std::vector<uint8_t> out(60 * 4);
    TransformVertices(sources, out.data(), RotateScaleTranslate(2.0f), 4, false);
    for (size_t v = 0; v < 4; ++v)
    {
        const FullVertex& in = vertices[v];
        const size_t base = v * 60;
        EXPECT_NEAR(Read(out, base + 0), -2.0f * in.position[1] + 1.0f, 1e-5f);
        EXPECT_NEAR(Read(out, base + 4), 2.0f * in.position[0] + 2.0f, 1e-5f);
        EXPECT_NEAR(Read(out, base + 8), 2.0f * in.position[2] + 3.0f, 1e-5f);
        // The direction matrix divides by the scale: normals keep their length.
        EXPECT_NEAR(Read(out, base + 12), -in.normal[1], 1e-5f);
        EXPECT_NEAR(Read(out, base + 16), in.normal[0], 1e-5f);
        EXPECT_NEAR(Read(out, base + 20), in.normal[2], 1e-5f);
        EXPECT_EQ(memcmp(out.data() + base + 24, in.color, 4), 0);
        EXPECT_EQ(Read(out, base + 28), in.uv[0]);
        EXPECT_EQ(Read(out, base + 40), in.uv2[1]);
        EXPECT_NEAR(Read(out, base + 44), -in.tangent[1], 1e-5f);
        // The tangent's w is not a direction component, so it must come through exactly, like
        // color and the texture coordinates.
        EXPECT_EQ(Read(out, base + 56), in.tangent[3]);
    }
}

TEST(BatchTransforms, ZeroFirstColumnKeepsTheUnscaledBlock)
{
    std::vector<FullVertex> vertices = MakeVertices(1);
    StridedSource sources[6];
    Sources(vertices, 0x3, sources);
    Matrix4x4f m;
    // The first column is now all zero and has no length to divide by. The normal's y therefore
    // keeps the factor 3 instead of being brought back to its own length.
    m.Get(0, 0) = 0.0f;
    m.Get(1, 1) = 3.0f;
    std::vector<uint8_t> out(24);
    TransformVertices(sources, out.data(), m, 1, false);
    EXPECT_EQ(Read(out, 12), 0.0f);
    EXPECT_NEAR(Read(out, 16), 3.0f * vertices[0].normal[1], 1e-5f);
}

TEST(BatchTransforms, TunedRoutinesMatchTheGenericOneForEveryChannelSet)
{
    // 37 is not a multiple of 2, 4 or 8, so a routine that takes vertices in such groups also has
    // a remainder to handle.
    const std::vector<FullVertex> vertices = MakeVertices(37);
    const Matrix4x4f m = RotateScaleTranslate(1.5f);
    for (uint32_t mask = 1; mask < 64; ++mask)
    {
        StridedSource sources[6];
        Sources(vertices, mask, sources);
        const size_t stride = BatchVertexStride(sources);
        std::vector<uint8_t> tuned(stride * vertices.size()), generic(stride * vertices.size()),
            multi(stride * vertices.size());
        TransformVertices(sources, tuned.data(), m, uint32_t(vertices.size()), false);
        TransformVertices(sources, multi.data(), m, uint32_t(vertices.size()), true);
        TransformVerticesGeneric(sources, generic.data(), m, uint32_t(vertices.size()));
        // The comparison is byte for byte: even a difference in the last bit of a float fails, so
        // the routines must round alike.
        EXPECT_EQ(tuned, generic) << "mask " << mask;
        EXPECT_EQ(multi, generic) << "mask " << mask;
    }
}

TEST(BatchTransforms, SpriteVerticesGetTheMatrixAxesAsNormalAndTangent)
{
    const float sprite[2][5] = {{1, 2, 3, 0.25f, 0.75f}, {-1, 0, 0, 1, 0}};
    const uint32_t color = 0x11223344u;
    struct Case
    {
        bool normal, tangent;
        size_t stride;
    };
    // Position, color and uv take 24 bytes, a normal adds 12 and a tangent 16. A tangent without a
    // normal is not written, so that case stays at 24.
    const Case cases[] = {{false, false, 24}, {false, true, 24}, {true, false, 36}, {true, true, 52}};
    for (const Case& c : cases)
    {
        // The eight extra bytes keep the 0xCD fill, which shows a write past the second vertex.
        std::vector<uint8_t> out(c.stride * 2 + 8, 0xCD);
        TransformSpriteVertices(sprite, sprite + 2, Matrix4x4f(), out.data(), color, c.normal, c.tangent);
        EXPECT_EQ(out[c.stride * 2], 0xCD) << "wrote past two vertices";
        EXPECT_EQ(Read(out, c.stride + 0), -1.0f);
        // Offset of the color within the first vertex: 12 behind the position, or 24 when a normal
        // comes between.
        size_t at = 12;
        if (c.normal)
        {
            EXPECT_EQ(Read(out, at), 0.0f);
            EXPECT_EQ(Read(out, at + 8), -1.0f);
            at += 12;
        }
        uint32_t packed;
        memcpy(&packed, out.data() + at, 4);
        EXPECT_EQ(packed, color);
        EXPECT_EQ(Read(out, at + 4), 0.25f);
        EXPECT_EQ(Read(out, at + 8), 0.75f);
        if (c.normal && c.tangent)
        {
            // The tangent follows the uv pair; its x is 12 bytes after the color and its w 24.
            EXPECT_EQ(Read(out, at + 12), 1.0f);
            EXPECT_EQ(Read(out, at + 24), -1.0f);
        }
    }
}
