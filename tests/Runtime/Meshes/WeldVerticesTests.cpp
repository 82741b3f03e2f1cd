/*
 * Feeds WeldVertices small hand-made meshes and checks the three containers it works on. Vertices
 * and indices are changed in place: equal positions shrink to the first one seen, and the indices
 * follow. The remap receives, for each old vertex, its slot in the shrunken array, so old data can
 * be looked up through it. The return value tells whether anything was welded, which is why the
 * calls expect true or false according to their input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/WeldVertices.h"

namespace
{
struct WeldCase
{
    const char* label;
    Vector3f a;
    Vector3f b;
};

// Equal as floats means welded, whatever the signs of the zeros; the hash keeps them in
// one bucket.
const WeldCase kSignedZeroCases[] = {
    {"x", Vector3f(0.0f, 1.0f, 2.0f), Vector3f(-0.0f, 1.0f, 2.0f)},
    {"y", Vector3f(3.0f, 0.0f, 2.0f), Vector3f(3.0f, -0.0f, 2.0f)},
    {"z", Vector3f(3.0f, 1.0f, 0.0f), Vector3f(3.0f, 1.0f, -0.0f)},
    {"all", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(-0.0f, -0.0f, -0.0f)},
    {"x and z", Vector3f(0.0f, 5.0f, 0.0f), Vector3f(-0.0f, 5.0f, -0.0f)},
};
} // namespace

TEST(WeldVerticesTest, PositiveAndNegativeZeroWeld)
{
    for (const WeldCase& entry : kSignedZeroCases)
    {
        // The unrelated vertex in the middle shows that survivors keep their order: the third
        // vertex folds into slot 0, the second stays in slot 1, and so 0 1 2 becomes 0 1 0.
        std::vector<Vector3f> vertices = {entry.a, Vector3f(9.0f, 9.0f, 9.0f), entry.b};
        std::vector<uint16_t> indices = {0, 1, 2};
        std::vector<int> remap;
        EXPECT_TRUE(WeldVertices(vertices, indices, remap)) << entry.label;
        ASSERT_EQ(vertices.size(), 2u) << entry.label;
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 0})) << entry.label;
        EXPECT_EQ(remap, (std::vector<int>{0, 1, 0})) << entry.label;
    }
}

TEST(WeldVerticesTest, NoDuplicatesLeavesEverythingUntouched)
{
    const std::vector<Vector3f> original = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                            Vector3f(0, 0, 1), Vector3f(1, 1, 1)};
    const std::vector<uint16_t> originalIndices = {0, 1, 2, 2, 3, 4};
    std::vector<Vector3f> vertices = original;
    std::vector<uint16_t> indices = originalIndices;
    std::vector<int> remap;
    EXPECT_FALSE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(vertices, original);
    EXPECT_EQ(indices, originalIndices);

    std::vector<Vector3f> none;
    std::vector<uint16_t> noIndices;
    // The remap is passed on from the call above without clearing it, so an empty mesh has to
    // leave it empty whatever it held.
    EXPECT_FALSE(WeldVertices(none, noIndices, remap));
    EXPECT_TRUE(remap.empty());
}

// A cube made of 24 vertices (four per face, as a mesh with per-face normals has them)
// welds to its 8 corners, kept in first-seen order, and every triangle keeps its corners.
TEST(WeldVerticesTest, PerFaceCubeWeldsToItsCorners)
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float side : {-0.5f, 0.5f})
        {
            const uint16_t first = static_cast<uint16_t>(vertices.size());
            for (float u : {-0.5f, 0.5f})
            {
                for (float v : {-0.5f, 0.5f})
                {
                    Vector3f p;
                    p[axis] = side;
                    p[(axis + 1) % 3] = u;
                    p[(axis + 2) % 3] = v;
                    vertices.push_back(p);
                }
            }
            // The corners were pushed with v running fastest, so corners 1 and 2 are opposite each
            // other and both triangles share that diagonal.
            for (uint16_t corner : {0, 1, 2, 2, 1, 3})
                indices.push_back(static_cast<uint16_t>(first + corner));
        }
    }
    const std::vector<Vector3f> before = vertices;
    const std::vector<uint16_t> indicesBefore = indices;
    std::vector<int> remap;
    ASSERT_TRUE(WeldVertices(vertices, indices, remap));
    ASSERT_EQ(vertices.size(), 8u);
    // This has to stop the test on a mismatch, since the loop below reads remap[i] for each old
    // vertex.
    ASSERT_EQ(remap.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(vertices[static_cast<size_t>(remap[i])], before[i]) << i;
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(vertices[indices[i]], before[indicesBefore[i]]) << i;
    // First-seen order: the first face's four corners keep slots 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(remap[static_cast<size_t>(i)], i);
}

TEST(WeldVerticesTest, IndexPastTheVerticesIsLeftAlone)
{
    std::vector<Vector3f> vertices = {Vector3f(1, 2, 3), Vector3f(1, 2, 3)};
    std::vector<uint16_t> indices = {1, 0, 7};
    std::vector<int> remap;
    // The duplicate is still welded, turning index 1 into 0, while 7 has no entry among two
    // vertices and must come through unchanged.
    EXPECT_TRUE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 0, 7}));
}
