/*
 * Builds triangle strips from index lists, expands them again and checks that the same triangles
 * come back with the same winding. Fixed cases pin the exact strips and expansions, while shuffled
 * grids with flipped and missing faces test the round trip. Because stripping may reorder faces
 * and start them at another vertex, the grid checks compare multisets of canonical triangles. When
 * meshoptimizer is available, its expansion serves as a second opinion on the project's own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "Runtime/Meshes/TriangleStrips.h"

#if MESH_TEST_HAS_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace
{
using Triangle = std::array<uint32_t, 3>;

// A triangle with its winding, started at its smallest vertex.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Rotating keeps the winding while sorting would lose it: (2, 0, 1) becomes (0, 1, 2), but (0,
    // 2, 1) stays as it is and counts as a different triangle.
    Triangle t = {a, b, c};
    while (t[0] != std::min({a, b, c}))
        t = {t[1], t[2], t[0]};
    return t;
}

std::multiset<Triangle> TriangleSet(const std::vector<uint32_t>& list)
{
    // A multiset, so a triangle that is lost or emitted twice is noticed even when an equal one
    // exists.
    std::multiset<Triangle> set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        set.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return set;
}

std::vector<uint32_t> Expand(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> out;
    AppendTrianglesFromStrip(strip.data(), strip.size(), out);
    return out;
}

struct StripCase
{
    const char* name;
    std::vector<uint32_t> list;
    std::vector<uint32_t> strip;
};
} // namespace

TEST(TriangleStrips, BuildsTheDocumentedStrips)
{
    // Separate pieces are joined by repeated indices. In 2 0 1 1 5 5 5 3 4 the windows between the
    // two faces all repeat an index and vanish, and 5 3 4 starts at position 6, an even one, so
    // its winding is kept. Faces that run their shared edge in the same direction cannot follow
    // each other directly and are joined like separate ones.
    const StripCase cases[] = {
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        {"two joined triangles", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {"shared edge running the same way", {0, 1, 2, 1, 2, 3}, {2, 0, 1, 1, 3, 3, 3, 1, 2}},
        {"count 7 ignores the last index", {0, 1, 2, 2, 1, 3, 9}, {3, 2, 1, 0}},
        {"count 1", {5}, {}},
        {"count 2", {5, 6}, {}},
    };
    for (const StripCase& c : cases)
    {
        // The stale 99 must disappear: the result replaces the old contents.
        std::vector<uint32_t> out = {99};
        EXPECT_TRUE(StripifyTriangles(c.list.data(), c.list.size(), out)) << c.name;
        EXPECT_EQ(out, c.strip) << c.name;
        EXPECT_EQ(out.capacity(), out.size()) << c.name;
    }
}

TEST(TriangleStrips, RefusesEmptyListsAndEdgesOfThreeFaces)
{
    std::vector<uint32_t> out = {1, 2, 3};
    EXPECT_FALSE(StripifyTriangles(nullptr, 0, out));
    EXPECT_TRUE(out.empty());
    // The edge between 0 and 1 belongs to all three faces. The refusal also empties the output, so
    // no stale indices remain.
    const std::vector<uint32_t> threeFaces = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    out = {7};
    EXPECT_FALSE(StripifyTriangles(threeFaces.data(), threeFaces.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(TriangleStrips, ExpandsStripsSkippingDegenerateTriangles)
{
    struct ExpandCase
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
    // Every second window is flipped, and degenerate windows count towards that order. In 0 1 2 2
    // 3 4 the last window starts at position 3, an odd one, so 2 3 4 comes out as 3 2 4.
    const ExpandCase cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1, 1, 2}, {}},
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const ExpandCase& c : cases)
    {
        EXPECT_EQ(Expand(c.strip), c.triangles);
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), c.strip.size()), c.triangles.size() / 3);
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        // The three spare elements keep the buffer non-empty even when no triangle is expected.
        // The return value counts indices, not triangles.
        std::vector<uint16_t> out16(c.triangles.size() + 3);
        EXPECT_EQ(StripToTriangles(strip16.data(), strip16.size(), out16.data()), c.triangles.size());
        EXPECT_EQ(std::vector<uint32_t>(out16.begin(), out16.begin() + static_cast<long>(c.triangles.size())),
                  c.triangles);
        // Appending must leave the 7 in front untouched, here with 16-bit input and 32-bit output.
        std::vector<uint32_t> appended = {7};
        AppendTrianglesFromStrip(strip16.data(), strip16.size(), appended);
        ASSERT_EQ(appended.size(), c.triangles.size() + 1);
        EXPECT_TRUE(std::equal(c.triangles.begin(), c.triangles.end(), appended.begin() + 1));
    }
}

namespace
{
// A grid of quads, some faces wound the other way, some triangles dropped, shuffled.
std::vector<uint32_t> MakeGrid(uint32_t seed, int size)
{
    std::mt19937 random(seed);
    std::vector<Triangle> faces;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Each row holds size + 1 vertices: in a grid of size 4, the quad at x = 1, y = 2 has
            // a = 11, b = 12, c = 16 and d = 17. The swaps below make some neighbours run a shared
            // edge the same way, which forces joins.
            const uint32_t a = uint32_t(y * (size + 1) + x), b = a + 1, c = a + uint32_t(size + 1), d = c + 1;
            Triangle t1 = {a, b, c}, t2 = {b, d, c};
            if (random() % 5 == 0)
                std::swap(t1[1], t1[2]);
            if (random() % 7 == 0)
                std::swap(t2[0], t2[1]);
            if (random() % 9 != 0)
                faces.push_back(t1);
            faces.push_back(t2);
        }
    std::shuffle(faces.begin(), faces.end(), random);
    std::vector<uint32_t> list;
    for (const Triangle& t : faces)
        list.insert(list.end(), t.begin(), t.end());
    return list;
}
} // namespace

TEST(TriangleStrips, BuiltStripsGiveBackEveryTriangleWithItsWinding)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        const std::vector<uint32_t> list = MakeGrid(seed, 3 + int(seed));
        std::vector<uint32_t> strip;
        ASSERT_TRUE(StripifyTriangles(list.data(), list.size(), strip)) << seed;
        EXPECT_EQ(TriangleSet(Expand(strip)), TriangleSet(list)) << seed;
    }
}

TEST(TriangleStrips, IndependentExpansionAgrees)
{
#if MESH_TEST_HAS_MESHOPTIMIZER
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        const std::vector<uint32_t> list = MakeGrid(seed + 20, 5);
        std::vector<uint32_t> strip;
        ASSERT_TRUE(StripifyTriangles(list.data(), list.size(), strip));
        // The buffer is first sized to the worst case, then cut to the number of indices written.
        // The restart value ~0u does not occur in these strips, so only degenerate triangles
        // separate the pieces.
        std::vector<uint32_t> reference(meshopt_unstripifyBound(strip.size()));
        reference.resize(meshopt_unstripify(reference.data(), strip.data(), strip.size(), ~0u));
        EXPECT_EQ(TriangleSet(reference), TriangleSet(list)) << seed;
        EXPECT_EQ(TriangleSet(reference), TriangleSet(Expand(strip))) << seed;
    }
    const std::vector<uint32_t> documented[] = {{2, 0, 1, 1, 5, 5, 5, 3, 4}, {0, 1, 2, 2, 3, 4}, {0, 1, 1, 2}};
    for (const std::vector<uint32_t>& strip : documented)
    {
        std::vector<uint32_t> reference(meshopt_unstripifyBound(strip.size()));
        reference.resize(meshopt_unstripify(reference.data(), strip.data(), strip.size(), ~0u));
        EXPECT_EQ(TriangleSet(reference), TriangleSet(Expand(strip)));
    }
#else
    // Without the library the test fails instead of passing with nothing compared.
    FAIL() << "libmeshoptimizer-dev is not installed (scripts/setup.sh installs it)";
#endif
}
