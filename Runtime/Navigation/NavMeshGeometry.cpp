// Geometry helpers of the navigation core and its labelled allocation entry points.
#include <atomic>
#include <cfloat>
#include <cstring>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshTypes.h"

namespace
{
// Counts calls to allocate and reallocate, including ones that return null. Frees do not lower it,
// so it is not a number of live blocks. Relaxed ordering is enough because no other data is
// published through it.
std::atomic<uint64_t> g_NavAllocations{0};

MemoryLabel NavigationLabel()
{
    // The label is searched by name once, on first use, and then kept. If no label has that name,
    // label 0 is used, so allocation still works.
    static const MemoryLabel label = [] {
        for (MemoryLabel i = 0; i < kMemoryLabelCount; ++i)
        {
            if (std::strcmp(GetMemoryLabelName(i), "Navigation") == 0)
                return i;
        }
        return MemoryLabel(0);
    }();
    return label;
}
}

void* nmAllocNav(size_t size)
{
    g_NavAllocations.fetch_add(1, std::memory_order_relaxed);
    // A size of 0 is raised to 1, so a null result means lack of memory and not an empty request.
    // Callers must check for null.
    return AllocateWithLabel(size == 0 ? 1 : size, 16, NavigationLabel(), kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
}

void* nmReallocNav(void* block, size_t size)
{
    g_NavAllocations.fetch_add(1, std::memory_order_relaxed);
    return ReallocateWithLabel(block, size == 0 ? 1 : size, 16, NavigationLabel(),
                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void nmFreeNav(void* block)
{
    // Null is accepted, so callers may free a block that was never allocated.
    if (block != nullptr)
        FreeWithLabel(block, NavigationLabel());
}

uint64_t nmNavAllocationCount()
{
    return g_NavAllocations.load(std::memory_order_relaxed);
}

// Finds which region of the triangle p projects into, testing corners and edges before the face,
// and returns the nearest point there. All three axes count.
void nmClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    nmVsub(ab, b, a);
    nmVsub(ac, c, a);
    nmVsub(ap, p, a);
    const float d1 = nmVdot(ab, ap);
    const float d2 = nmVdot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        nmVcopy(out, a);
        return;
    }
    float bp[3];
    nmVsub(bp, p, b);
    const float d3 = nmVdot(ab, bp);
    const float d4 = nmVdot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        nmVcopy(out, b);
        return;
    }
    // vc is the unscaled weight of corner c. When it is not positive, p lies beyond edge ab, and
    // the signs of d1 and d3 confirm that the projection falls between a and b. With d1 = 1 and d3
    // = -3, v is 0.25.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        nmVmad(out, a, ab, v);
        return;
    }
    float cp[3];
    nmVsub(cp, p, c);
    const float d5 = nmVdot(ab, cp);
    const float d6 = nmVdot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        nmVcopy(out, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        nmVmad(out, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        nmVsub(bc, c, b);
        nmVmad(out, b, bc, w);
        return;
    }
    // Only the face is left, so the three weights are scaled to sum to 1. For a = (0,0,0), b =
    // (4,0,0), c = (0,0,4) and p = (1,5,1), they are 128, 64 and 64, giving v = w = 0.25 and the
    // point (1,0,1).
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    out[0] = a[0] + ab[0] * v + ac[0] * w;
    out[1] = a[1] + ab[1] * v + ac[1] * w;
    out[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Cuts the segment against each edge of a convex polygon in the xz plane, narrowing tmin and tmax.
// Crossing a square from x = 0 to 2 with a segment from x = -1 to 3 leaves 0.25 to 0.75. The
// vertices must keep the winding that the signs below expect.
bool nmClipSegmentByPolygon2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax)
{
    const float eps = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    float dir[3];
    nmVsub(dir, p1, p0);
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        float edge[3], diff[3];
        nmVsub(edge, &verts[i * 3], &verts[j * 3]);
        nmVsub(diff, p0, &verts[j * 3]);
        const float n = nmVperp2D(edge, diff);
        const float d = nmVperp2D(dir, edge);
        // The segment runs along this edge, so it is either wholly outside it or not limited by
        // it. A segment of zero length takes this path for every edge and becomes a point test.
        if (std::fabs(d) < eps)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / d;
        // A negative d means the segment enters across this edge, otherwise it leaves. The edge is
        // recorded by its first vertex j; -1 remains when that end was not cut.
        if (d < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

float nmPointSegmentDistSqr2D(const float* p, const float* a, const float* b, float& t)
{
    const float pqx = b[0] - a[0];
    const float pqz = b[2] - a[2];
    float dx = p[0] - a[0];
    float dz = p[2] - a[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    // A segment of zero length has no direction, so t is 0 and the distance is measured to a.
    if (d > 0.0f)
        t /= d;
    else
        t = 0.0f;
    // Clamping keeps the nearest point on the segment. For a = (0,0), b = (4,0), p = (6,3) in xz,
    // t goes from 1.5 to 1 and the squared distance is 4 + 9 = 13.
    t = nmClampf(t, 0.0f, 1.0f);
    dx = a[0] + t * pqx - p[0];
    dz = a[2] + t * pqz - p[2];
    return dx * dx + dz * dz;
}

bool nmTriangleHeightAt(const float* p, const float* a, const float* b, const float* c, float& h)
{
    float v0[3], v1[3], v2[3];
    nmVsub(v0, c, a);
    nmVsub(v1, b, a);
    nmVsub(v2, p, a);
    const float dot00 = nmVdot2D(v0, v0);
    const float dot01 = nmVdot2D(v0, v1);
    const float dot02 = nmVdot2D(v0, v2);
    const float dot11 = nmVdot2D(v1, v1);
    const float dot12 = nmVdot2D(v1, v2);
    const float denom = dot00 * dot11 - dot01 * dot01;
    // A triangle with no area in the xz plane, such as a vertical one, has no single height. It is
    // rejected and h is left untouched.
    if (denom == 0.0f)
        return false;
    const float inv = 1.0f / denom;
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    const float eps = 1e-4f;
    // The small tolerance lets a point on an edge shared by two triangles hit despite rounding.
    // Here u weighs c and v weighs b: with only c raised, by 2, u = 0.25 adds 0.5 to a's height.
    if (u >= -eps && v >= -eps && (u + v) <= 1 + eps)
    {
        h = a[1] + v0[1] * u + v1[1] * v;
        return true;
    }
    return false;
}

bool nmPointInConvexPolygon(const float* p, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* cur = &verts[i * 3];
        const float* prev = &verts[j * 3];
        // One edge with p on its outer side settles it; points on an edge count as inside. The
        // winding matters: (0,0), (0,2), (2,2), (2,0) in xz contains (1,1), but the reverse order
        // does not.
        if ((cur[2] - prev[2]) * (p[0] - prev[0]) < (cur[0] - prev[0]) * (p[2] - prev[2]))
            return false;
    }
    return true;
}

bool nmPolygonEdgeDistances(const float* p, const float* verts, int nverts, float* ed, float* et)
{
    bool inside = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Each edge crossed by a ray from p flips the result. The two strict tests must differ,
        // which counts a shared vertex once and rules out division by zero on level edges.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        // Results are stored under the edge's first vertex, so ed and et need nverts entries. The
        // distances are squared.
        ed[j] = nmPointSegmentDistSqr2D(p, vj, vi, et[j]);
    }
    return inside;
}

namespace
{
void ProjectPolygon(const float* axis, const float* poly, int npoly, float& rmin, float& rmax)
{
    rmin = rmax = nmVdot2D(axis, &poly[0]);
    for (int i = 1; i < npoly; ++i)
    {
        const float d = nmVdot2D(axis, &poly[i * 3]);
        rmin = d < rmin ? d : rmin;
        rmax = d > rmax ? d : rmax;
    }
}

bool Separated(const float* a, int na, const float* b, int nb, const float* n)
{
    float amin, amax, bmin, bmax;
    ProjectPolygon(n, a, na, amin, amax);
    ProjectPolygon(n, b, nb, bmin, bmax);
    const float eps = 1e-4f;
    // Ranges that merely touch count as separate: for 0 to 2 and 2 to 4, 1.9999 is below 2. The
    // axis is not normalised, so the tolerance applies to values scaled by edge length.
    return bmax < amin + eps || amax - eps < bmin;
}
}

// Convex polygons are apart exactly when some edge normal of either one separates them, so both
// edge loops are needed before returning true.
bool nmPolygonsOverlap2D(const float* a, int na, const float* b, int nb)
{
    for (int i = 0, j = na - 1; i < na; j = i++)
    {
        const float n[3] = {a[i * 3 + 2] - a[j * 3 + 2], 0, -(a[i * 3] - a[j * 3])};
        if (Separated(a, na, b, nb, n))
            return false;
    }
    for (int i = 0, j = nb - 1; i < nb; j = i++)
    {
        const float n[3] = {b[i * 3 + 2] - b[j * 3 + 2], 0, -(b[i * 3] - b[j * 3])};
        if (Separated(a, na, b, nb, n))
            return false;
    }
    return true;
}

// Numbers the eight outer regions in a ring from 0 at +x through 2 at +z, so opposite sides differ
// by 4; 255 means inside. The minimum border is inside and the maximum outside, so for a box from
// 0 to 10, x = 10 with z = 5 gives 0.
int nmClassifyOutside(const float* p, const float* bmin, const float* bmax)
{
    const bool xp = p[0] >= bmax[0];
    const bool zp = p[2] >= bmax[2];
    const bool xn = p[0] < bmin[0];
    const bool zn = p[2] < bmin[2];
    if (xp)
    {
        if (zp)
            return 1;
        if (zn)
            return 7;
        return 0;
    }
    if (xn)
    {
        if (zp)
            return 3;
        if (zn)
            return 5;
        return 4;
    }
    if (zp)
        return 2;
    if (zn)
        return 6;
    return 255;
}
