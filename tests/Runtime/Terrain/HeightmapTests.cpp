// Heights, normals, patch errors, bounds and indexing of the heightmap against the formulas
// written out here, and the stitched patch triangles and their cached strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Terrain/Heightmap.h"

namespace HeightmapTests
{
// A heightmap of 16 * 2^levels + 1 samples per side filled by f(x, y).
template <class F>
void Fill(Heightmap& map, int levels, const Vector3f& scale, F f)
{
    // The resolution goes first because the loop bounds below are read back from the map: levels =
    // 1 gives 33 samples per side, levels = 2 gives 65.
    map.SetResolution(levels, scale);
    for (int x = 0; x < map.GetWidth(); ++x)
        for (int y = 0; y < map.GetHeightCount(); ++y)
            map.SetSample(x, y, static_cast<int16_t>(f(x, y)));
    // Errors and bounds are derived from the samples, so they are computed once, after the last
    // sample is in place. A test that changes samples later has to recompute them itself.
    map.RecomputeAllPatches();
}

// With at most 65 samples per side the values stay between 2000 and 16368, so the cast to int16_t
// in Fill loses nothing. The 37 * x ramp keeps the x and y directions from looking alike.
int Wavy(int x, int y) { return static_cast<int>(8000 + 6000 * std::sin(x * 0.37) * std::cos(y * 0.23) + 37 * x); }

// The two-triangle height the cell split gives, written from the formula.
float ExpectedHeight(const Heightmap& map, float u, float v)
{
    // Clamping the indices lets a lookup at x + 1 or y + 1 on the last row or column read the
    // border sample again.
    auto h = [&](int x, int y) {
        x = std::clamp(x, 0, map.GetWidth() - 1);
        y = std::clamp(y, 0, map.GetHeightCount() - 1);
        return static_cast<float>(map.GetRawSample(x, y)) * map.GetScale().y / 32766.0f;
    };
    const float fx = u * static_cast<float>(map.GetWidth() - 1);
    const float fy = v * static_cast<float>(map.GetHeightCount() - 1);
    // The cast cuts toward zero, which is the same as rounding down for the u and v of 0 to 1 that
    // reach this helper.
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    const float dx = fx - static_cast<float>(x);
    const float dy = fy - static_cast<float>(y);
    // The diagonal from (x, y) to (x + 1, y + 1) splits the cell, and dx > dy picks the triangle
    // that holds (x + 1, y). For dx = 0.75 and dy = 0.25 the weights come to 0.25 for h(x, y), 0.5
    // for h(x + 1, y) and 0.25 for h(x + 1, y + 1).
    if (dx > dy)
        return h(x, y) + dx * (h(x + 1, y) - h(x, y)) + dy * (h(x + 1, y + 1) - h(x + 1, y));
    return h(x, y) + dx * (h(x + 1, y + 1) - h(x, y + 1)) + dy * (h(x, y + 1) - h(x, y));
}
} // namespace HeightmapTests

using namespace HeightmapTests;

TEST(Heightmap, InterpolatedHeightsFollowTheCellSplit)
{
    Heightmap map(nullptr);
    Fill(map, 1, Vector3f(2.0f, 50.0f, 3.0f), Wavy);
    // A fixed seed gives the same 500 points in each run, so a failing pair can be met again.
    uint32_t seed = 12345;
    for (int k = 0; k < 500; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed fit a float exactly, and dividing them by 2^24 gives a
        // value from 0 up to but not including 1. The end point 1 is therefore checked separately
        // below.
        const float u = static_cast<float>(seed >> 8) / 16777216.0f;
        seed = seed * 1664525u + 1013904223u;
        const float v = static_cast<float>(seed >> 8) / 16777216.0f;
        EXPECT_NEAR(map.GetInterpolatedHeight(u, v), ExpectedHeight(map, u, v), 1e-4f) << u << " " << v;
    }
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.0f, 0.0f), map.GetHeight(0, 0));
    // At 1.0 the cell is 32 with a fraction of 0, so the neighbours at 33 are clamped and carry no
    // weight.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(1.0f, 1.0f), map.GetHeight(32, 32));
    // dx = dy takes the second formula: on the diagonal both agree with (x,y)-(x+1,y+1).
    const float half = 0.5f / 32.0f;
    // Half a cell along both axes gives dx = dy = 0.5. The second formula then reduces to half of
    // each diagonal corner, and the sample at (0, 1) cancels out.
    const float diagonal = 0.5f * (map.GetHeight(0, 0) + map.GetHeight(1, 1));
    EXPECT_NEAR(map.GetInterpolatedHeight(half, half), diagonal, 1e-4f);
}

TEST(Heightmap, QueriesOutsideTheGridClampOrExtrapolate)
{
    Heightmap map(nullptr);
    Fill(map, 0, Vector3f(1.0f, 100.0f, 1.0f), [](int x, int y) { return 1000 * x + 10 * y; });
    // u above 1: both samples of the cell clamp to the last row.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(1.5f, 0.0f), map.GetHeight(16, 0));
    // Between -1 and 0 cells the integer part is 0 and the negative fraction extrapolates.
    const float u = -0.5f / 16.0f;
    // u = -0.5 / 16 scales to -0.5 cells, which the cast turns into cell 0 with dx = -0.5. As dx
    // is not above dy = 0, the second formula applies and the slope along x comes from the samples
    // at y = 1. Here that slope is 1000 raw units, so the height is 500 raw units below h00, about
    // -1.53.
    const float h00 = map.GetHeight(0, 0);
    const float h01 = map.GetHeight(0, 1);
    const float h11 = map.GetHeight(1, 1);
    EXPECT_NEAR(map.GetInterpolatedHeight(u, 0.0f), h00 + (-0.5f) * (h11 - h01), 1e-4f);
    EXPECT_LT(map.GetInterpolatedHeight(u, 0.0f), h00);
    // Further below, the samples clamp to the edge.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(-3.0f, 0.0f), h00);
    // Direct sample reads clamp each index by itself: -5 becomes 0 and 99 becomes 16.
    EXPECT_FLOAT_EQ(map.GetHeight(-5, 99), map.GetHeight(0, 16));
}

TEST(Heightmap, SampleValue32766IsTheFullHeight)
{
    Heightmap map(nullptr);
    // 32766, not the int16_t maximum of 32767, is the divisor that turns raw samples into heights,
    // so this value must give exactly scale.y.
    Fill(map, 0, Vector3f(1.0f, 30.0f, 1.0f), [](int, int) { return 32766; });
    EXPECT_FLOAT_EQ(map.GetHeight(3, 4), 30.0f);
    // The size counts cells, not samples: 17 samples per side span 16 cells of one unit.
    EXPECT_EQ(map.GetSize(), Vector3f(16.0f, 30.0f, 16.0f));
}

TEST(Heightmap, SobelNormalsMatchTheStencil)
{
    Heightmap map(nullptr);
    // Three different scales make a mix-up of the x and z spacing, or a missing height scale, show
    // in the normals.
    const Vector3f scale(2.0f, 40.0f, 0.5f);
    Fill(map, 1, scale, Wavy);
    // GetHeight clamps its indices, so the stencil can be written without special cases at x = 0
    // and y = 0, where the neighbours at -1 lie off the grid.
    auto h = [&](int x, int y) { return map.GetHeight(x, y); };
    for (int x = 0; x < map.GetWidth(); x += 5)
        for (int y = 0; y < map.GetHeightCount(); y += 3)
        {
            const float gx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2 * h(x - 1, y) -
                              h(x - 1, y + 1)) /
                             scale.x;
            const float gy = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2 * h(x, y - 1) -
                              h(x + 1, y - 1)) /
                             scale.z;
            // The 1-2-1 weights add up to 4 and the two rows lie two cells apart, so gx and gy are
            // 8 times the slope. The upward part must then be 8 too, and 64 is its square. A slope
            // of 1 along x gives gx = 8 and a normal of about (-0.707, 0.707, 0).
            const float length = std::sqrt(gx * gx + 64.0f + gy * gy);
            const Vector3f n = map.GetSobelNormal(x, y);
            EXPECT_NEAR(n.x, -gx / length, 1e-5f);
            EXPECT_NEAR(n.y, 8.0f / length, 1e-5f);
            EXPECT_NEAR(n.z, -gy / length, 1e-5f);
        }
}

TEST(Heightmap, FlatGroundHasUpNormalsAndNoError)
{
    Heightmap map(nullptr);
    Fill(map, 2, Vector3f(1.0f, 10.0f, 1.0f), [](int, int) { return 5000; });
    for (int y = 0; y < map.GetHeightCount(); y += 7)
        EXPECT_EQ(map.GetSobelNormal(3, y), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(map.GetInterpolatedNormal(0.3f, 0.7f), Vector3f(0.0f, 1.0f, 0.0f));
    // With two levels there are 4, 2 and 1 patches per side, and the pair (p, p) walks the
    // diagonal of each level.
    for (int level = 0; level <= 2; ++level)
        for (int p = 0; p < (1 << (2 - level)); ++p)
            EXPECT_EQ(map.GetPatchError(p, p, level), 0.0f);
}

TEST(Heightmap, PatchIndexingAndCounts)
{
    Heightmap zero(nullptr);
    zero.SetResolution(0, Vector3f(1, 1, 1));
    EXPECT_EQ(zero.GetTotalPatchCount(), 1);
    EXPECT_EQ(zero.GetPrecomputedError().size(), 1u);
    Heightmap two(nullptr);
    two.SetResolution(2, Vector3f(1, 1, 1));
    // Each level has a quarter of the patches of the one before: 16 + 4 + 1 = 21. The min/max
    // array holds two entries per patch, hence 42.
    EXPECT_EQ(two.GetTotalPatchCount(), 21);
    EXPECT_EQ(two.GetPrecomputedError().size(), 21u);
    EXPECT_EQ(two.GetMinMaxPatchHeights().size(), 42u);
    // Levels are stored one after another from the finest, and inside a level the index is y *
    // patches per side + x. Level 1 starts at 16, so (1, 1, 1) is 16 + 1 * 2 + 1 = 19, and (3, 2,
    // 0) is 2 * 4 + 3 = 11.
    EXPECT_EQ(two.GetPatchIndex(1, 1, 1), 19);
    EXPECT_EQ(two.GetPatchIndex(0, 0, 2), 20);
    EXPECT_EQ(two.GetPatchIndex(3, 2, 0), 11);
    EXPECT_TRUE(two.IsConsistent());
}

TEST(Heightmap, PatchErrorIsTheLargestDeviationFromTheCoarseGrid)
{
    Heightmap map(nullptr);
    Fill(map, 2, Vector3f(1.0f, 20.0f, 1.0f), Wavy);
    // A level 0 patch uses each sample it covers, so it has nothing to deviate from.
    EXPECT_EQ(map.ComputePatchError(1, 1, 0), 0.0f);
    for (int level = 1; level <= 2; ++level)
    {
        // A patch has 17 x 17 vertices at each level, and step is the number of samples from one
        // vertex to the next.
        const int step = 1 << level;
        for (int px = 0; px < (1 << (2 - level)); ++px)
        {
            // The patches are taken along the other diagonal, (0, 1) and (1, 0) on level 1, so
            // exchanged x and y or a wrong patch offset would change the result.
            const int py = (1 << (2 - level)) - 1 - px;
            float g[17][17];
            for (int i = 0; i < 17; ++i)
                for (int j = 0; j < 17; ++j)
                    g[i][j] = map.GetHeight((px * 16 + i) * step, (py * 16 + j) * step);
            float expected = 0.0f;
            for (int i = 0; i <= 16 * step; ++i)
                for (int j = 0; j <= 16 * step; ++j)
                {
                    // Apart from rounding this is i / step, the position in coarse cells. With
                    // step = 2, i = 3 gives 1.5, halfway between coarse rows 1 and 2.
                    const float s = 17.0f * (static_cast<float>(i) * (1.0f / (17.0f * step)));
                    const float t = 17.0f * (static_cast<float>(j) * (1.0f / (17.0f * step)));
                    const int r = std::min(static_cast<int>(s), 16);
                    const int c = std::min(static_cast<int>(t), 16);
                    const float fs = s - r;
                    const float ft = t - c;
                    // At i = 16 * step the position reaches row 16, the last one of g, so the
                    // following row is capped to stay inside the array.
                    const int r1 = std::min(r + 1, 16);
                    const int c1 = std::min(c + 1, 16);
                    // The coarse surface is blended bilinearly over the whole cell here, unlike
                    // the two-triangle split that GetInterpolatedHeight uses.
                    const float b = (1 - ft) * ((1 - fs) * g[r][c] + fs * g[r1][c]) +
                                    ft * ((1 - fs) * g[r][c1] + fs * g[r1][c1]);
                    expected = std::max(expected, std::fabs(map.GetHeight(px * 16 * step + i, py * 16 * step + j) - b));
                }
            EXPECT_FLOAT_EQ(map.GetPatchError(px, py, level), expected) << level << " " << px;
            // A zero would let the comparison above pass on a patch without any relief.
            EXPECT_GT(expected, 0.0f);
        }
    }
}

TEST(Heightmap, PatchBoundsSpanTheCoarseSamples)
{
    Heightmap map(nullptr);
    Fill(map, 1, Vector3f(2.0f, 64.0f, 4.0f), [](int x, int y) { return 100 * x + y; });
    const AABB bounds = map.GetPatchBounds(1, 0, 0);
    // x from 16 * 2 to 32 * 2, z from 0 to 16 * 4; heights of samples (16..32, 0..16).
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 48.0f);
    // The extent is half the size: x runs from 32 to 64, which gives centre 48 and extent 16.
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 16.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 32.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.z, 32.0f);
    // The heights grow along both axes, so the patch's lowest sample is its first corner and its
    // highest the opposite one, raw values 1600 and 3216.
    const float lo = map.GetHeight(16, 0);
    const float hi = map.GetHeight(32, 16);
    EXPECT_NEAR(bounds.m_Center.y, (lo + hi) / 2, 1e-3f);
    EXPECT_NEAR(bounds.m_Extent.y, (hi - lo) / 2, 1e-3f);
}

TEST(Heightmap, InvalidPatchesAreRecomputedAndListed)
{
    Heightmap map(nullptr);
    Fill(map, 1, Vector3f(1.0f, 20.0f, 1.0f), Wavy);
    const float error = map.GetPatchError(0, 0, 1);
    // With one level the four fine patches take entries 0 to 3, so entry 4 is the single patch of
    // level 1. An infinite error marks a patch as invalid.
    map.GetPrecomputedError()[4] = std::numeric_limits<float>::infinity();
    std::vector<int> invalid;
    map.RecomputeInvalidPatches(invalid);
    EXPECT_EQ(invalid, std::vector<int>{4});
    EXPECT_FLOAT_EQ(map.GetPatchError(0, 0, 1), error);
    // The list still holds the 4 from the first call. It comes back empty only if the call clears
    // it and the repaired error counts as valid again.
    map.RecomputeInvalidPatches(invalid);
    EXPECT_TRUE(invalid.empty());
}

TEST(Heightmap, InconsistentSizesAreDetected)
{
    Heightmap map(nullptr);
    map.SetResolution(1, Vector3f(1, 1, 1));
    EXPECT_TRUE(map.IsConsistent());
    map.GetHeights().pop_back();
    EXPECT_FALSE(map.IsConsistent());
    // Setting the resolution again restores the array sizes, so the next check sees only the extra
    // error entry.
    map.SetResolution(1, Vector3f(1, 1, 1));
    map.GetPrecomputedError().push_back(0.0f);
    EXPECT_FALSE(map.IsConsistent());
    map.Clear();
    // A cleared map has no samples to clamp to, so both kinds of query must answer 0 without
    // reading the array.
    EXPECT_EQ(map.GetHeight(3, 3), 0.0f);
    EXPECT_EQ(map.GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
}

TEST(Heightmap, PatchVerticesCarryPositionsCoordinatesAndNormals)
{
    Heightmap map(nullptr);
    Fill(map, 1, Vector3f(2.0f, 30.0f, 3.0f), Wavy);
    std::vector<TerrainVertex> vertices(289);
    map.FillPatchVertices(1, 0, 0, nullptr, vertices.data());
    // Vertices are stored as x * 17 + y. Local vertex (5, 7) of patch (1, 0) is sample (16 + 5, 7)
    // = (21, 7), and its coordinates are divided by the 32 cells of the whole map, not by the
    // patch size.
    const TerrainVertex& v = vertices[5 * 17 + 7];
    EXPECT_FLOAT_EQ(v.position.x, 21.0f * 2.0f);
    EXPECT_FLOAT_EQ(v.position.z, 7.0f * 3.0f);
    EXPECT_FLOAT_EQ(v.position.y, map.GetHeight(21, 7));
    EXPECT_NEAR(v.u, 21.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(v.v, 7.0f / 32.0f, 1e-6f);
    EXPECT_EQ(v.normal, map.GetSobelNormal(21, 7));
    // On level 1 the vertices are two samples apart, so the last one is sample 32, at 32 * 2.0 =
    // 64 units and coordinate 1.
    map.FillPatchVertices(0, 0, 1, nullptr, vertices.data());
    EXPECT_FLOAT_EQ(vertices[16 * 17 + 16].position.x, 64.0f);
    EXPECT_NEAR(vertices[16 * 17 + 16].u, 1.0f, 1e-6f);
}

TEST(Heightmap, HeightFieldSamplesCarryTheMaterialTwice)
{
    Heightmap map(nullptr);
    Fill(map, 0, Vector3f(1, 1, 1), [](int x, int y) { return x == 2 && y == 3 ? -2 : 77; });
    std::vector<uint32_t> samples;
    map.BuildHeightFieldSamples(samples);
    ASSERT_EQ(samples.size(), 289u);
    // The low 16 bits are the signed raw sample, so -2 reads fffe and 77 reads 004d. The upper
    // half must be the same in both, untouched by the sign of the height.
    EXPECT_EQ(samples[2 * 17 + 3], 0x0080fffeu);
    EXPECT_EQ(samples[0], 0x0080004du);
}

namespace HeightmapTests
{
struct MaskCase
{
    // A set bit keeps all the vertices of one side and a clear bit drops every other one. Bits 0
    // to 3 stand for x = 0, x = 16, y = 16 and y = 0.
    int mask;
    // A full patch has 16 * 16 * 2 = 512 triangles and each clear side takes away 8, so mask 5
    // with two clear sides has 496.
    size_t triangles;
};
} // namespace HeightmapTests

class PatchTriangles : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(PatchTriangles, CoverThePatchOnceWithMatchingEdges)
{
    const MaskCase c = GetParam();
    std::vector<uint32_t> indices;
    BuildPatchTriangles(c.mask, indices);
    ASSERT_EQ(indices.size(), c.triangles * 3);
    // Every triangle keeps one winding (clockwise in the x, y plane) and the areas add up to
    // the whole patch.
    double area = 0.0;
    // Counts each edge in the direction its triangle runs through it. Neighbours with the same
    // winding run through their shared edge in opposite directions.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t k = 0; k < indices.size(); k += 3)
    {
        const int ax = static_cast<int>(indices[k] / 17), ay = static_cast<int>(indices[k] % 17);
        const int bx = static_cast<int>(indices[k + 1] / 17), by = static_cast<int>(indices[k + 1] % 17);
        const int cx = static_cast<int>(indices[k + 2] / 17), cy = static_cast<int>(indices[k + 2] % 17);
        // This is twice the signed area. The corners (0, 0), (0, 1), (1, 0) give 1, so the
        // triangle adds 0.5; zero would be a degenerate triangle and a negative value a flipped
        // one.
        const int cross = (by - ay) * (cx - ax) - (bx - ax) * (cy - ay);
        EXPECT_GT(cross, 0) << "triangle " << k / 3;
        area += cross * 0.5;
        for (int e = 0; e < 3; ++e)
            ++directed[{indices[k + e], indices[k + (e + 1) % 3]}];
    }
    EXPECT_DOUBLE_EQ(area, 256.0);
    for (const auto& [edge, count] : directed)
    {
        // The same direction twice would mean overlapping triangles or a changed winding.
        EXPECT_EQ(count, 1);
        // An inner edge is met once each way; an outer edge only once.
        const bool reverse = directed.count({edge.second, edge.first}) != 0;
        const int x0 = static_cast<int>(edge.first / 17), y0 = static_cast<int>(edge.first % 17);
        const int x1 = static_cast<int>(edge.second / 17), y1 = static_cast<int>(edge.second % 17);
        // An edge is outer when both ends lie on the same border line. This also holds for the
        // edges two cells long on a clear side.
        const bool outer = (x0 == x1 && (x0 == 0 || x0 == 16)) || (y0 == y1 && (y0 == 0 || y0 == 16));
        EXPECT_EQ(reverse, !outer);
    }
    // A clear side uses only every other edge vertex.
    std::set<uint32_t> used(indices.begin(), indices.end());
    for (int side = 0; side < 4; ++side)
    {
        if ((c.mask & (1 << side)) != 0)
            continue;
        for (int e = 1; e < 16; e += 2)
        {
            // Sides 0 and 1 fix x and let e run along y; sides 2 and 3 fix y and let e run along
            // x.
            const int x = side == 0 ? 0 : side == 1 ? 16 : e;
            const int y = side == 2 ? 16 : side == 3 ? 0 : e;
            EXPECT_EQ(used.count(static_cast<uint32_t>(x * 17 + y)), 0u) << side << " " << e;
        }
    }
}

// Masks 31 and 16 expect the counts of 15 and 0, because bits above the fourth have no effect.
INSTANTIATE_TEST_SUITE_P(Masks, PatchTriangles,
                         ::testing::Values(MaskCase{15, 512}, MaskCase{14, 504}, MaskCase{0, 480}, MaskCase{5, 496},
                                           MaskCase{10, 496}, MaskCase{31, 512}, MaskCase{16, 480}));

TEST(PatchStrips, EachMaskStripHoldsItsTriangles)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        const PatchIndexStrip strip = GetPatchIndexStrip(mask);
        ASSERT_GT(strip.count, 0);
        std::vector<uint32_t> list;
        BuildPatchTriangles(mask, list);
        std::vector<uint32_t> fromStrip;
        // Topology 1 is a triangle strip that has to be unrolled; otherwise the indices are
        // already a plain list.
        if (strip.topology == 1)
            AppendTrianglesFromStrip(strip.indices, static_cast<size_t>(strip.count), fromStrip);
        else
            fromStrip.assign(strip.indices, strip.indices + strip.count);
        auto canonical = [](const std::vector<uint32_t>& tris) {
            std::multiset<std::vector<uint32_t>> out;
            for (size_t k = 0; k + 2 < tris.size(); k += 3)
            {
                std::vector<uint32_t> t{tris[k], tris[k + 1], tris[k + 2]};
                // Rotation puts the smallest index first without changing the winding: {5, 2, 9}
                // becomes {2, 9, 5}, while its mirror image {5, 9, 2} becomes {2, 5, 9} and stays
                // different. The multiset then ignores the order of the triangles but still counts
                // duplicates.
                std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
                out.insert(t);
            }
            return out;
        };
        EXPECT_EQ(canonical(fromStrip), canonical(list)) << "mask " << mask;
        // The strip is made once and shared: a mask above 15 gives the same array.
        EXPECT_EQ(GetPatchIndexStrip(mask + 16).indices, strip.indices);
    }
    // The cached arrays are released only after the last comparison, since strip.indices points at
    // the shared data.
    ReleasePatchIndexStrips();
}
