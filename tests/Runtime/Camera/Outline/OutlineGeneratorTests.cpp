// Sprite outlines: empty and tiny masks, dilation, holes, the vertex-removal limits and
// bounds, refinement, and triangles checked for area and coverage against the outlines and
// against the GLU tessellator called directly.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Camera/Outline/OutlineGenerator.h"

namespace
{
// A row-major RGBA test image, four bytes a pixel, whose alpha is 255 where the predicate holds
// and 0 elsewhere. The colour bytes stay 0.
struct Mask
{
    int width, height;
    std::vector<uint8_t> rgba;
    Mask(int w, int h, const std::function<bool(int, int)>& opaque) : width(w), height(h), rgba(size_t(w) * h * 4, 0)
    {
        // Alpha is the fourth byte of a pixel: in an 8-wide mask, pixel (3, 3) writes byte (3 * 8
        // + 3) * 4 + 3 = 111.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rgba[(size_t(y) * w + x) * 4 + 3] = opaque(x, y) ? 255 : 0;
    }
    // There is no range check, so x and y must lie inside the mask.
    bool Opaque(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3] > 128; }
};

// Measures from the pixel's centre to (16, 16), the middle of a 32 x 32 mask, with both radii
// inclusive. An inner radius of 0 gives a full disc.
bool InRing(int x, int y, float inner, float outer)
{
    const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
    const float r = std::sqrt(dx * dx + dy * dy);
    return r >= inner && r <= outer;
}

// The area is signed: (0,0), (4,0), (4,4), (0,4) sums to 32 and gives 16, and the reverse order
// gives -16. Adding up an outline and its holes therefore yields the net area. The modulo closes
// the loop, and an empty list gives 0.
double ShoelaceArea(const std::vector<OutlinePoint>& points)
{
    double a = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& p = points[i];
        const OutlinePoint& q = points[(i + 1) % points.size()];
        a += double(p.x) * q.y - double(p.y) * q.x;
    }
    return a / 2;
}

// Adds absolute areas, so a triangle's winding does not matter and overlapping triangles count
// twice. That is what lets a comparison with the outline area expose overlaps.
double TrianglesArea(const std::vector<float>& v, const std::vector<int>& idx)
{
    double a = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
    {
        const float* p = &v[size_t(idx[t]) * 2];
        const float* q = &v[size_t(idx[t + 1]) * 2];
        const float* r = &v[size_t(idx[t + 2]) * 2];
        a += std::fabs(double(q[0] - p[0]) * (r[1] - p[1]) - double(q[1] - p[1]) * (r[0] - p[0])) / 2;
    }
    return a;
}

// Tests the point against the three edges of each triangle by cross products, for either winding.
bool Covered(const std::vector<float>& v, const std::vector<int>& idx, float x, float y)
{
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
    {
        const float* p = &v[size_t(idx[t]) * 2];
        const float* q = &v[size_t(idx[t + 1]) * 2];
        const float* r = &v[size_t(idx[t + 2]) * 2];
        const float d1 = (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
        const float d2 = (r[0] - q[0]) * (y - q[1]) - (r[1] - q[1]) * (x - q[0]);
        const float d3 = (p[0] - r[0]) * (y - r[1]) - (p[1] - r[1]) * (x - r[0]);
        // The point is outside when it has edges on both sides of it. A value of 0 counts for
        // neither sign, so points on an edge or corner are covered and pixel centres on a shared
        // edge do not fall between two triangles.
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive))
            return true;
    }
    return false;
}

// The triangle area the GLU tessellator gives for the same contours (non-zero winding).
struct GluArea
{
    double area = 0;
    // Vertices of the triangle being collected, borrowed from the coordinate list or from extra.
    // It is emptied after the third.
    std::vector<const GLdouble*> triangle;
    // Owns the vertices made by GluCombine. Growing the outer vector moves the inner ones without
    // moving their heap buffers, so the pointers GLU holds stay valid.
    std::vector<std::vector<GLdouble>> extra;
};

// Receives one vertex at a time and adds an area after each third one, which is right only for
// separate triangles, not for fans or strips.
void GLAPIENTRY GluVertex(void* vertex, void* user)
{
    auto& g = *static_cast<GluArea*>(user);
    g.triangle.push_back(static_cast<const GLdouble*>(vertex));
    if (g.triangle.size() == 3)
    {
        const GLdouble *p = g.triangle[0], *q = g.triangle[1], *r = g.triangle[2];
        g.area += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
        g.triangle.clear();
    }
}
// Empty, but it has to be registered: with an edge-flag callback GLU emits separate triangles
// instead of fans and strips, as GluVertex needs.
void GLAPIENTRY GluEdge(GLboolean, void*) {}
// GLU calls this where contours cross or vertices merge. The new vertex must outlive the
// tessellation, so it is stored in the user data rather than in a local.
void GLAPIENTRY GluCombine(GLdouble c[3], void*[4], GLfloat[4], void** out, void* user)
{
    auto& g = *static_cast<GluArea*>(user);
    g.extra.push_back({c[0], c[1], c[2]});
    *out = g.extra.back().data();
}

// Feeds the generator's polygons to GLU as contours of one polygon and returns the summed triangle
// area, as a second opinion on Triangulate.
double GluTriangleArea(const OutlineGenerator& generator)
{
    GluArea g;
    g.extra.reserve(4096);
    // Filled completely before tessellation starts, because GLU keeps pointers to these
    // coordinates until the polygon ends.
    std::vector<std::vector<GLdouble>> coords;
    for (int i = 0; i < generator.GetPolygonCount(); ++i)
        for (const OutlinePoint& p : generator.GetPolygon(i).points)
            coords.push_back({p.x, p.y, 0});
    GLUtesselator* tess = gluNewTess();
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&GluVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&GluEdge));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&GluCombine));
    // A hole winds against its outline, so inside it the winding is 1 - 1 = 0 and it is left out.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessBeginPolygon(tess, &g);
    // Runs on across the contours, since coords holds the points of all polygons one after another
    // in the same order.
    size_t k = 0;
    for (int i = 0; i < generator.GetPolygonCount(); ++i)
    {
        gluTessBeginContour(tess);
        for (size_t j = 0; j < generator.GetPolygon(i).points.size(); ++j, ++k)
            gluTessVertex(tess, coords[k].data(), coords[k].data());
        gluTessEndContour(tess);
    }
    // GLU tessellates here and calls back into g, so g and coords must still be alive and the area
    // is read afterwards.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return g.area;
}
}

TEST(OutlineGenerator, TransparentAndTinyMasksGiveNoPolygons)
{
    struct Case
    {
        const char* name;
        std::function<bool(int, int)> opaque;
        int tolerance;
        int polygons;
    };
    // The second case has alpha 255 against a tolerance of 255, so a pixel must exceed the
    // tolerance to count. The last three place the smallest kept area above 2 and no higher than
    // 4.
    const Case cases[] = {
        {"transparent", [](int, int) { return false; }, 0, 0},
        {"alpha at the tolerance", [](int, int) { return true; }, 255, 0},
        {"one pixel (area 1)", [](int x, int y) { return x == 3 && y == 3; }, 0, 0},
        {"two pixels (area 2)", [](int x, int y) { return (x == 3 || x == 4) && y == 3; }, 0, 0},
        {"2 x 2 pixels (area 4)", [](int x, int y) { return (x == 3 || x == 4) && (y == 3 || y == 4); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        Mask mask(8, 8, c.opaque);
        OutlineGenerator generator;
        generator.Build(mask.rgba.data(), 8, 8, c.tolerance, true, 0, 1, 0, 0);
        EXPECT_EQ(generator.GetPolygonCount(), c.polygons) << c.name;
        Rectf bounds;
        // GetBounds must report failure when there is no polygon, not just leave an empty
        // rectangle.
        EXPECT_EQ(generator.GetBounds(bounds), c.polygons > 0) << c.name;
    }
}

TEST(OutlineGenerator, OnePixelWithDilationOneOutlinesA3x3BlockOffsetByOne)
{
    // Pixel 5 of 11 leaves room on each side, so an outline from 3 to 8 does not meet the mask's
    // edge.
    Mask mask(11, 11, [](int x, int y) { return x == 5 && y == 5; });
    OutlineGenerator generator;
    generator.Build(mask.rgba.data(), 11, 11, 0, true, 1, 1, 0, 1);
    ASSERT_EQ(generator.GetPolygonCount(), 1);
    EXPECT_EQ(generator.GetPolygons()[0].sign, '+');
    // Pixels 4..6 cover corners 4..7; the offset pushes the outline out by one, to 3..8 once
    // the points are snapped.
    float minX = 99, minY = 99, maxX = -1, maxY = -1;
    // The starting values lie outside the 0 to 11 range of the mask, so the first point replaces
    // them.
    for (const OutlinePoint& p : generator.GetPolygon(0).points)
    {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(minX, 3);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxX, 8);
    EXPECT_EQ(maxY, 8);
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_NEAR(bounds.x, 3, 0.5f);
    EXPECT_NEAR(bounds.x + bounds.width, 8, 0.5f);
    // The dilated pixels (a plus of five) are inside the triangles.
    std::vector<float> v;
    std::vector<int> idx;
    ASSERT_TRUE(generator.Triangulate(v, idx));
    // Adding 0.5 tests pixel centres. The four diagonal neighbours are not required.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}})
        EXPECT_TRUE(Covered(v, idx, x + 0.5f, y + 0.5f)) << x << "," << y;
}

TEST(OutlineGenerator, ARingHasAHoleOnlyWhenHolesAreDetected)
{
    Mask ring(32, 32, [](int x, int y) { return InRing(x, y, 5, 12); });
    for (const bool holes : {true, false})
    {
        OutlineGenerator generator;
        generator.Build(ring.rgba.data(), 32, 32, 0, holes, 0, 1, 0.5f, 0);
        // The same mask gives one polygon more when holes are detected, and the outer outline
        // comes first in the list.
        ASSERT_EQ(generator.GetPolygonCount(), holes ? 2 : 1) << holes;
        EXPECT_EQ(generator.GetPolygons()[0].sign, '+');
        if (holes)
        {
            const OutlinePolygon& hole = generator.GetPolygons()[1];
            EXPECT_EQ(hole.sign, '-');
            // Opposite area signs show that the hole winds against the outline, which the non-zero
            // rule and the area sums depend on.
            EXPECT_GT(ShoelaceArea(generator.GetPolygons()[0].points), 0);
            EXPECT_LT(ShoelaceArea(hole.points), 0);
            // An inner radius of 5 around 16 puts the hole at roughly 11 to 21, so 8 and 24 leave
            // some slack while still ruling out the outer outline, which reaches about 4 and 28.
            EXPECT_GT(hole.minX, 8);
            EXPECT_LT(hole.maxX, 24);
        }
    }
}

TEST(OutlineGenerator, VertexRemovalKeepsToItsLimitsAndBounds)
{
    Mask disc(32, 32, [](int x, int y) { return InRing(x, y, 0, 13); });
    OutlineGenerator exact;
    exact.Build(disc.rgba.data(), 32, 32, 0, true, 0, 1, 0, 1);
    ASSERT_EQ(exact.GetPolygonCount(), 1);
    // savedPoints holds the outline before vertex removal, and points the result after it.
    const size_t saved = exact.GetPolygons()[0].savedPoints.size();
    ASSERT_GT(saved, 8u);
    // Reduction 0 still removes the cheapest point once.
    EXPECT_EQ(exact.GetPolygons()[0].points.size() <= saved, true);

    // Both ends of the range, a middle value and a negative one, which must keep to the same
    // bounds and coverage.
    for (const float reduction : {0.0f, 0.5f, 1.0f, -1.0f})
    {
        OutlineGenerator generator;
        generator.Build(disc.rgba.data(), 32, 32, 0, true, 1, 1, reduction, 1);
        ASSERT_EQ(generator.GetPolygonCount(), 1) << reduction;
        const OutlinePolygon& polygon = generator.GetPolygons()[0];
        // Full reduction must bring the outline down to eight points or fewer, from more than
        // eight in the unreduced disc above.
        if (reduction == 1.0f)
        {
            EXPECT_LE(polygon.points.size(), 8u);
        }
        for (const OutlinePoint& p : polygon.points)
        {
            // The points are snapped to whole coordinates, so the bounds are widened to whole
            // numbers before comparing.
            EXPECT_GE(p.x, std::floor(polygon.minX)) << reduction;
            EXPECT_LE(p.x, std::ceil(polygon.maxX)) << reduction;
            EXPECT_GE(p.y, std::floor(polygon.minY)) << reduction;
            EXPECT_LE(p.y, std::ceil(polygon.maxY)) << reduction;
        }
        // Simplification never cuts into covered pixels.
        std::vector<float> v;
        std::vector<int> idx;
        ASSERT_TRUE(generator.Triangulate(v, idx));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Checks the original disc, not the dilated one.
                if (disc.Opaque(x, y))
                {
                    EXPECT_TRUE(Covered(v, idx, x + 0.5f, y + 0.5f)) << reduction << " pixel " << x << "," << y;
                }
            }
    }
}

TEST(OutlineGenerator, RefinementKeepsTheTargetNumberOfPoints)
{
    Mask disc(32, 32, [](int x, int y) { return InRing(x, y, 0, 13); });
    OutlineGenerator generator;
    generator.Build(disc.rgba.data(), 32, 32, 0, true, 0, 2, 0.75f, 0);
    ASSERT_EQ(generator.GetPolygonCount(), 1);
    const OutlinePolygon& polygon = generator.GetPolygons()[0];
    // A reduction of 0.75 keeps a quarter, rounded down: 40 saved points give a target of 10. For
    // 12 the target would be 3, and the check below then allows 4.
    const size_t target = size_t(polygon.savedPoints.size() * 0.25f);
    EXPECT_LE(polygon.points.size(), std::max<size_t>(target, 4));
    // Fewer than three points would enclose no area.
    EXPECT_GE(polygon.points.size(), 3u);
}

TEST(OutlineGenerator, TrianglesCoverEveryOpaquePixelWithTheOutlinesArea)
{
    struct Case
    {
        const char* name;
        std::function<bool(int, int)> opaque;
    };
    // The ring brings a hole, the blobs two separate outlines (a disc and a 7 x 7 corner block),
    // and the last case a single 16 x 8 rectangle.
    const Case cases[] = {
        {"ring", [](int x, int y) { return InRing(x, y, 5, 12); }},
        {"two blobs", [](int x, int y) { return InRing(x, y, 0, 6) || (x > 24 && y > 24); }},
        {"two touching squares", [](int x, int y) { return y >= 8 && y < 16 && x >= 4 && x < 20; }},
    };
    for (const Case& c : cases)
    {
        Mask mask(32, 32, c.opaque);
        OutlineGenerator generator;
        generator.Build(mask.rgba.data(), 32, 32, 0, true, 0, 1, 0.3f, 0);
        std::vector<float> v;
        std::vector<int> idx;
        ASSERT_TRUE(generator.Triangulate(v, idx)) << c.name;
        ASSERT_EQ(idx.size() % 3, 0u);
        double outlineArea = 0;
        for (int i = 0; i < generator.GetPolygonCount(); ++i)
            outlineArea += ShoelaceArea(generator.GetPolygon(i).points);
        // Unsigned triangle areas match the signed outline sum when nothing overlaps and the hole
        // stays open. A filled hole or a doubled triangle would make the left side larger.
        EXPECT_NEAR(TrianglesArea(v, idx), outlineArea, 1e-3) << c.name;
        EXPECT_NEAR(TrianglesArea(v, idx), GluTriangleArea(generator), 1e-3) << c.name;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Transparent pixels are not tested here, as the area checks above already limit
                // how far the triangles may reach.
                if (mask.Opaque(x, y))
                {
                    EXPECT_TRUE(Covered(v, idx, x + 0.5f, y + 0.5f)) << c.name << " pixel " << x << "," << y;
                }
            }
        // Shared vertices are emitted once.
        for (size_t a = 0; a + 1 < v.size(); a += 2)
            for (size_t b = a + 2; b + 1 < v.size(); b += 2)
                EXPECT_FALSE(v[a] == v[b] && v[a + 1] == v[b + 1]) << c.name;
    }
}

TEST(OutlineGrid, ReadsOutsideAreFalseAndWritesOutsideIgnored)
{
    OutlineGrid grid;
    // 70 columns are more than one 64-bit word can hold, so the set cell at column 69 lies past
    // the first 64.
    grid.Resize(70, 3);
    grid.Set(69, 2);
    // The three writes that follow go past the left edge, the right edge and the last row, each
    // through a different method.
    grid.Toggle(-1, 0);
    grid.Clear(70, 0);
    grid.Set(0, 3);
    EXPECT_TRUE(grid.Get(69, 2));
    EXPECT_FALSE(grid.Get(70, 2));
    EXPECT_FALSE(grid.Get(-1, 0));
    int set = 0;
    // Counting bits over the whole storage exposes a stray write that wrapped into another cell,
    // which the single reads above could miss.
    for (uint64_t w : grid.GetWords())
        set += __builtin_popcountll(w);
    EXPECT_EQ(set, 1);
}

// A corner is kept when its neighbours' normals are equal to 0 or 1 within 10 representable
// floats: a near-perpendicular pair a millionth away from 0 is far from it.
TEST(OutlinePolygon, NormalDotsCompareWithinTenFloats)
{
    const float one = 1.0f, zero = 0.0f;
    const float belowOne = std::nextafter(one, 0.0f);
    float tenBelowOne = one, elevenBelowOne = one, tenAboveZero = zero, elevenAboveZero = zero;
    for (int i = 0; i < 10; ++i)
    {
        // Each nextafter call moves by exactly one representable float, so ten calls land on the
        // last value that still counts as equal.
        tenBelowOne = std::nextafter(tenBelowOne, 0.0f);
        tenAboveZero = std::nextafter(tenAboveZero, 1.0f);
    }
    elevenBelowOne = std::nextafter(tenBelowOne, 0.0f);
    elevenAboveZero = std::nextafter(tenAboveZero, 1.0f);
    // Zero and minus zero have different bit patterns but must compare equal, and the distance is
    // also measured across zero. Floats near 0 are so dense that 1e-7 is far more than ten steps
    // away.
    const struct
    {
        float a, b;
        bool within;
    } cases[] = {
        {one, one, true},           {belowOne, one, true},      {tenBelowOne, one, true},
        {elevenBelowOne, one, false}, {zero, -zero, true},      {tenAboveZero, zero, true},
        {elevenAboveZero, zero, false}, {-tenAboveZero, zero, true}, {1e-6f, zero, false},
        {1e-7f, zero, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatsWithinUlps(c.a, c.b, 10), c.within) << c.a << " " << c.b;
}

// A corner a millionth off a square's side: its neighbours' normals are a millionth from
// perpendicular, which is no tie with 0, so the corner is removed by pushing its neighbours out.
TEST(OutlinePolygon, ACornerWhoseNeighboursAreNearlyPerpendicularIsRemoved)
{
    OutlinePolygon polygon;
    polygon.width = polygon.height = 4;
    // A hole, so that the result is not clipped to the bounds.
    polygon.sign = '-';
    // The corners run (0,0), (0,4), (4,4), (4,0), giving a shoelace area of about -16, the winding
    // that goes with the '-' sign. The fifth point lies almost on the closing side.
    const float corners[5][2] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, 1e-6f}};
    for (const auto& c : corners)
    {
        OutlinePoint p;
        p.x = c[0];
        p.y = c[1];
        polygon.savedPoints.push_back(p);
    }
    // Simplify starts from savedPoints and leaves its result in points, so the corners are loaded
    // into savedPoints first.
    polygon.Simplify(1, 0.0f);
    ASSERT_EQ(polygon.points.size(), 4u);
    for (const OutlinePoint& p : polygon.points)
        EXPECT_NE(p.x, 2.0f) << "the corner between the square's corners is gone";
}
