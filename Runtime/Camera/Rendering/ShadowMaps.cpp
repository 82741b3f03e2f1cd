/*
 * Draws the shadow map of one light and softens the screen-space shadow image made from such maps.
 * RenderLightShadowMaps leads: it picks splits and a layout, takes a texture from the pool, culls
 * and collects casters, then draws them once for a spot light, per cube face for a point light or
 * per cascade for a directional light. Culling yields node indices, which become ShadowCaster
 * records that own a range of ShadowCasterPart entries; the bits of a caster's mask say which
 * draws it takes part in. BlurScreenSpaceShadows is a separate step that swaps its source for a
 * blurred texture.
 */
#include "Runtime/Camera/Rendering/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RenderTrace.h"
#include "base/Logging.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialColor.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"

namespace ShadowMapsUnit
{
// Reset at the start of each RenderLightShadowMaps call, so after an early return it describes
// that failed attempt and not the last map drawn.
ShadowMapReport g_LastReport;
// Grows only when a map is finished; early returns do not count.
int g_MapsDrawn = 0;

// These values index the frustum plane arrays, the skip flags and kClipNormals alike, so their
// order must match the order of the planes passed in: 4 is near and 5 is far.
enum
{
    kLeft,
    kRight,
    kBottom,
    kTop,
    kNear,
    kFar
};

// Outward axes of the clip cube, in the order of the enum above. Adding three of them from
// different axes gives a cube corner: left + bottom + far is (-1, -1, 1).
const Vector3f kClipNormals[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                  Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

// Full projective transform with the divide by w. A point whose w is almost zero has no usable
// image and comes back as the origin, so callers never see infinities from the divide by zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// For affine matrices only: the bottom row is ignored and there is no divide by w.
Vector3f TransformPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Maps clip space to 0..1 on every axis.
Matrix4x4f ClipToTexture()
{
    Matrix4x4f b;
    // Scale and offset of one half send -1 to 0 and 1 to 1. The remaining elements are those of a
    // default-constructed matrix.
    b.Get(0, 0) = b.Get(1, 1) = b.Get(2, 2) = 0.5f;
    b.Get(0, 3) = b.Get(1, 3) = b.Get(2, 3) = 0.5f;
    return b;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Works on a copy, since Multiply changes its left operand in place. In the chains below, the
    // rightmost matrix acts on a point first.
    Matrix4x4f out = a;
    out.Multiply(b);
    return out;
}

void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    // A name unknown to the built-in table is skipped silently. A device must exist here.
    if (BuiltinShaderParams::Find(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

void SetProjectionParams(float nearPlane, float farPlane)
{
    // The property name is looked up once, on the first call; near goes into y and far into z.
    static const FastPropertyName s_Name("_ShadowProjectionParams");
    Prismel::GetGlobalProperties().SetVector(s_Name.index, 0.0f, nearPlane, farPlane, 0.0f);
}

bool MeetsPlanes(const AABB& box, const Plane* planes, int count)
{
    return IntersectAABBPlanes(box, planes, count);
}

// Sutherland-Hodgman against one plane, keeping the inner side; crossing points are also
// appended to created.
bool ClipPolygonByPlane(const std::vector<Vector3f>& in, const Plane& plane, std::vector<Vector3f>& out,
                        std::vector<Vector3f>& created)
{
    // Cleared before any return, so a rejected polygon leaves nothing of the previous face behind.
    // Fewer than three points enclose no area.
    out.clear();
    if (in.size() <= 2)
        return false;
    const size_t n = in.size();
    for (size_t k = 0; k < n; ++k)
    {
        const Vector3f& a = in[k];
        // The modulo closes the polygon, joining the last point to the first.
        const Vector3f& b = in[(k + 1) % n];
        const bool aIn = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bIn = plane.GetDistanceToPoint(b) >= 0.0f;
        Vector3f crossing;
        // Each edge emits only its end point, so a kept corner is written once. Inside to inside
        // gives b, inside to outside the crossing, outside to inside the crossing and then b, and
        // outside to outside nothing.
        if (aIn && bIn)
            out.push_back(b);
        else if (aIn != bIn)
        {
            if (IntersectSegmentPlane(a, b, plane, crossing))
            {
                out.push_back(crossing);
                created.push_back(crossing);
            }
            if (bIn)
                out.push_back(b);
        }
    }
    return !out.empty();
}

Vector3f AxisOf(const Matrix4x4f& m, int column)
{
    // In a rotation matrix, columns 0, 1 and 2 are the rotated right, up and forward axes.
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}

const Renderer* OwnerOf(const BaseRenderer* renderer)
{
    return dynamic_cast<const Renderer*>(renderer);
}

bool CastsShadows(const BaseRenderer* renderer, bool& lightmapped)
{
    // Set on every path, so the caller may read it whatever is returned. Intermediate renderers
    // count as not lightmapped, and a renderer of neither kind casts nothing.
    lightmapped = false;
    if (const Renderer* owner = OwnerOf(renderer))
    {
        lightmapped = owner->HasLightmapIndex();
        return owner->GetCastShadows();
    }
    if (const IntermediateRenderer* intermediate = dynamic_cast<const IntermediateRenderer*>(renderer))
        return intermediate->GetCastShadows();
    return false;
}

// Adds the plane that runs from the light through the edge shared by faces a and b. Face c only
// gives the direction along that edge: its two ends are the corners on the c side and on the
// opposite side. At most one plane is added, and the caller must have made sure that out has room
// for it.
void AddSilhouettePlane(int a, int b, int c, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                        const Vector3f& eye, bool directional, const Vector3f& light, float nearFraction,
                        float farFraction, Plane* out, int& count)
{
    const Vector3f base = kClipNormals[a] + kClipNormals[b];
    // For left, bottom and far the ends are (-1, -1, -1) and (-1, -1, 1), the edge from the near
    // plane to the far one.
    const Vector3f clip[2] = {base - kClipNormals[c], base + kClipNormals[c]};
    Vector3f ends[2];
    for (int i = 0; i < 2; ++i)
    {
        const Vector3f world = ProjectPoint(clipToWorld, clip[i]);
        // Corners are slid along their ray from the eye, so the edge matches a shortened frustum:
        // a far fraction of 0.1 puts a far corner at a tenth of its distance. Corners with
        // negative clip z use the near fraction.
        const float t = clip[i].z < 0.0f ? nearFraction : farFraction;
        ends[i] = eye + (world - eye) * t;
    }
    Vector3f normal;
    if (directional)
    {
        const Vector3f edge = ends[1] - ends[0];
        const float length = Magnitude(edge);
        const Vector3f direction = length > 0.0f ? edge / length : Vector3f(0, 0, 0);
        // For parallel light the plane holds the edge and the light direction.
        normal = Cross(direction, light);
        const float n = Magnitude(normal);
        // An edge nearly parallel to the light gives no stable normal. Leaving the plane out only
        // lets more casters through.
        if (n < 0.001f)
            return;
        normal = normal / n;
    }
    else
    {
        // For a light with a position the plane goes through both ends of the edge and the light
        // itself.
        normal = Cross(ends[1] - ends[0], light - ends[0]);
        const float n = Magnitude(normal);
        // The light lies on the line of the edge, or the edge has no length, so there is no plane.
        if (n <= 0.0f)
            return;
        normal = normal / n;
    }
    float distance = -Dot(normal, ends[0]);
    // The cross product may point either way. The summed normals of the two faces point into the
    // frustum, so the plane is flipped to keep that side positive.
    if (Dot(normal, frustum[a].normal + frustum[b].normal) < 0.0f)
    {
        normal = -normal;
        distance = -distance;
    }
    out[count++] = Plane(normal, distance);
}

// One draw: caster and part are indices into the vectors given to RenderShadowCasters, and key
// alone sets the order.
struct SortEntry
{
    uint64_t key;
    int caster;
    int part;
};
} // namespace ShadowMapsUnit

const ShadowMapReport& GetLastShadowMapReport()
{
    // The reference is to the live global, so its contents change with the next
    // RenderLightShadowMaps call.
    return ShadowMapsUnit::g_LastReport;
}

int GetShadowMapsDrawnCount()
{
    return ShadowMapsUnit::g_MapsDrawn;
}

// An inside-out box: any finite box merged into it by minimum and maximum replaces it completely,
// so growing needs no first-element case.
MinMaxAABB EmptyBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
}

bool IsEmptyBounds(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    // One corner at its starting infinity on all three axes is enough to count as empty.
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

void GrowBounds(MinMaxAABB& box, const AABB& by)
{
    // Converts the centre and half-size form to corners: centre 5 with extent 2 covers 3 to 7.
    const Vector3f lo = by.m_Center - by.m_Extent;
    const Vector3f hi = by.m_Center + by.m_Extent;
    box.m_Min = Vector3f(std::min(box.m_Min.x, lo.x), std::min(box.m_Min.y, lo.y), std::min(box.m_Min.z, lo.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, hi.x), std::max(box.m_Max.y, hi.y), std::max(box.m_Max.z, hi.z));
}

MinMaxAABB UnionBounds(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Two empty inputs give an empty box, and one empty input gives the other box unchanged.
    MinMaxAABB out = EmptyBounds();
    if (!IsEmptyBounds(a))
        out = a;
    if (!IsEmptyBounds(b))
    {
        out.m_Min = Vector3f(std::min(out.m_Min.x, b.m_Min.x), std::min(out.m_Min.y, b.m_Min.y),
                             std::min(out.m_Min.z, b.m_Min.z));
        out.m_Max = Vector3f(std::max(out.m_Max.x, b.m_Max.x), std::max(out.m_Max.y, b.m_Max.y),
                             std::max(out.m_Max.z, b.m_Max.z));
    }
    return out;
}

// Finds the sphere through four points from determinants of the rows (x² + y² + z², x, y, z, 1).
// Returns false for coplanar points and then leaves center and radius untouched. For (0,0,0),
// (2,0,0), (0,2,0) and (0,0,2), a is -8 and dx is -16, so the centre's x is -16 / -16 = 1; y and z
// are the same, and the radius is the square root of 3.
bool CircumsphereOfFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              Vector3f& center, float& radius)
{
    const Vector3f p[4] = {p0, p1, p2, p3};
    // Double precision, since the squared lengths multiply into large terms that mostly cancel.
    double m[4][5];
    for (int i = 0; i < 4; ++i)
    {
        const double x = p[i].x, y = p[i].y, z = p[i].z;
        m[i][0] = x * x + y * y + z * z;
        m[i][1] = x;
        m[i][2] = y;
        m[i][3] = z;
        m[i][4] = 1.0;
    }
    // Determinant of the 4 x 4 made of the listed columns.
    auto det = [&m](int c0, int c1, int c2, int c3) {
        const int cols[4] = {c0, c1, c2, c3};
        double a[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                a[r][c] = m[r][cols[c]];
        // Expansion along the first row: each entry times the 3 x 3 minor without its column, with
        // alternating signs.
        double d = 0.0;
        for (int c = 0; c < 4; ++c)
        {
            double minor[3][3];
            for (int r = 1; r < 4; ++r)
                for (int k = 0, j = 0; k < 4; ++k)
                    if (k != c)
                        minor[r - 1][j++] = a[r][k];
            const double m3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                              minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                              minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
            d += (c % 2 == 0 ? 1.0 : -1.0) * a[0][c] * m3;
        }
        return d;
    };
    const double a = det(1, 2, 3, 4);
    // a grows with the volume of the tetrahedron; zero means a flat one, and the divisions below
    // would fail.
    if (a == 0.0)
        return false;
    const double dx = det(0, 2, 3, 4);
    // The sign alternates with the column that was left out, which is why only dy is negated.
    const double dy = -det(0, 1, 3, 4);
    const double dz = det(0, 1, 2, 4);
    const double c = det(0, 1, 2, 3);
    const double cx = dx / (2.0 * a), cy = dy / (2.0 * a), cz = dz / (2.0 * a);
    center = Vector3f(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz));
    // Rounding can push a tiny squared radius below zero, so it is held at 0 before the root.
    radius = static_cast<float>(std::sqrt(std::max(0.0, cx * cx + cy * cy + cz * cz - c / a)));
    return true;
}

// Tries small spheres before the general one: first the sphere with segment 5-7 as its diameter,
// then the one on 0-3, each accepted only if it also holds the other pair. Otherwise the sphere
// passes through all four points. Only corners 0, 3, 5 and 7 take part.
void BoundingSphereOfSlice(const Vector3f corners[8], Vector3f& center, float& radius)
{
    auto inside = [](const Vector3f& c, float r2, const Vector3f& p) { return SqrMagnitude(p - c) <= r2; };
    // For a slice whose far face is wide compared with its depth, the sphere centred on that face
    // already holds the near corners.
    Vector3f c = (corners[5] + corners[7]) * 0.5f;
    float r2 = SqrMagnitude(corners[5] - c);
    if (inside(c, r2, corners[0]) && inside(c, r2, corners[3]))
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    c = (corners[0] + corners[3]) * 0.5f;
    r2 = SqrMagnitude(corners[0] - c);
    if (inside(c, r2, corners[5]) && inside(c, r2, corners[7]))
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    if (!CircumsphereOfFourPoints(corners[0], corners[3], corners[5], corners[7], center, radius))
    {
        // Coplanar corners (a degenerate slice): the sphere around the far diagonal.
        center = (corners[0] + corners[7]) * 0.5f;
        radius = Magnitude(corners[7] - center);
    }
}

// Cuts the slice to the box and returns the remaining corners, each followed by the point where a
// ray from it towards the light leaves the box. The points thus also cover the part of the box
// between the slice and the light. An empty result means that the slice misses the box.
void ClipSliceToBoxTowardsLight(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                std::vector<Vector3f>& out)
{
    using ShadowMapsUnit::ClipPolygonByPlane;
    out.clear();
    // The six quads of the slice by corner index. Each corner belongs to three faces and so
    // appears several times in the result, which does no harm where only minima and maxima are
    // taken.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    std::vector<std::vector<Vector3f>> faces(6);
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i)
            faces[static_cast<size_t>(f)].push_back(corners[kFaces[f][i]]);
    // The normals point into the box, so a point is inside where all distances are at least 0; the
    // first plane measures y - min.y.
    const Plane planes[6] = {Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
                             Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
                             Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z)};
    for (int p = 0; p < 6; ++p)
    {
        std::vector<std::vector<Vector3f>> next;
        std::vector<Vector3f> created;
        std::vector<Vector3f> clipped;
        // A face that is entirely outside is dropped; the others go on to the next plane in their
        // clipped form.
        for (const std::vector<Vector3f>& face : faces)
            if (ClipPolygonByPlane(face, planes[p], clipped, created))
                next.push_back(clipped);
        // The cut leaves an opening, so the crossing points are added as a further face for the
        // later planes to clip. After the last plane this is not needed, as those points are
        // already in the clipped faces.
        if (p < 5 && !created.empty())
            next.push_back(created);
        faces.swap(next);
    }
    if (faces.empty())
        return;
    size_t total = 0;
    for (const std::vector<Vector3f>& face : faces)
        total += face.size();
    // Each corner writes at most two points.
    out.reserve(total * 2);
    // Rays run against the light's travel, back towards its source.
    const Vector3f d = -lightDirection;
    const float lo[3] = {box.m_Min.x, box.m_Min.y, box.m_Min.z};
    const float hi[3] = {box.m_Max.x, box.m_Max.y, box.m_Max.z};
    const float dir[3] = {d.x, d.y, d.z};
    for (const std::vector<Vector3f>& face : faces)
        for (const Vector3f& p : face)
        {
            out.push_back(p);
            const float origin[3] = {p.x, p.y, p.z};
            // Slab test: the ray is inside the box between the largest entry and the smallest exit
            // over the three axes. Entry starts at 0 because nothing behind the corner counts.
            float entry = 0.0f;
            float exit = 1e30f;
            bool rejected = false;
            for (int axis = 0; axis < 3 && !rejected; ++axis)
            {
                if (std::fabs(dir[axis]) <= 1e-10f)
                {
                    // A ray parallel to this pair of faces never crosses them, so only its start
                    // position can rule it out; this also avoids a divide by zero.
                    rejected = origin[axis] < lo[axis] || origin[axis] > hi[axis];
                    continue;
                }
                float t0 = (lo[axis] - origin[axis]) / dir[axis];
                float t1 = (hi[axis] - origin[axis]) / dir[axis];
                if (t0 > t1)
                    std::swap(t0, t1);
                entry = std::max(entry, t0);
                exit = std::min(exit, t1);
                rejected = entry > exit || entry > 1e30f;
            }
            // With light going straight down, a box from y = 0 to 10 and a corner at y = 2, the y
            // axis gives t from -2 to 8, so a second point is added at y = 10.
            if (!rejected)
                out.push_back(p + d * exit);
        }
}

// Builds the volume of casters whose shadow can fall into the frustum. It keeps the faces through
// which light leaves, drops those through which it enters, since casters may stand beyond them,
// and closes the gap with planes along the edges between the two kinds. A skipped face adds no
// plane of its own, but still decides which edges are silhouettes. Returns the number of planes
// written, at most kMaxCullingPlanes; running out of room only makes the culling looser.
int BuildCasterCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                             int lightType, const Vector3f& lightVector, const bool skip[6], float nearFraction,
                             float farFraction, Plane out[kMaxCullingPlanes])
{
    using namespace ShadowMapsUnit;
    const bool directional = lightType == kLightDirectional;
    bool lit[6] = {};
    bool valid[6] = {};
    Plane planes[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = frustum[i];
        bool kept = false;
        if (directional)
        {
            // With inward normals, light going straight down gives -1 for the bottom plane, which
            // is kept, and 1 for the top plane, which is dropped, so casters above the frustum
            // survive.
            lit[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            valid[i] = true;
            kept = lit[i];
        }
        else
        {
            // Signed distance of the light from this face, positive on the inner side. A light
            // well outside means that light enters through the face, so the face is dropped.
            const float e = Dot(planes[i].normal, lightVector) + planes[i].distance;
            if (e <= -0.01f)
            {
                lit[i] = false;
                valid[i] = true;
            }
            else
            {
                lit[i] = true;
                // Within 0.01 of the face the side is uncertain, so the plane is kept but no
                // silhouette is built from it.
                valid[i] = e >= 0.01f;
                // A light just outside would lie beyond its own plane. At e = -0.005 the plane
                // moves out by 0.005 and then passes through the light.
                if (e < 0.0f)
                    planes[i].distance -= e;
                kept = true;
            }
        }
        if (kept && !skip[i] && count < kMaxCullingPlanes)
            out[count++] = planes[i];
    }
    // Ring order around the frustum, so that each side and the next one share an edge; opposite
    // sides never meet here.
    const int sides[4] = {kLeft, kBottom, kRight, kTop};
    for (int k = 0; k < 4 && count < kMaxCullingPlanes; ++k)
    {
        const int a = sides[k];
        const int b = sides[(k + 1) % 4];
        // Only an edge between a kept and a dropped face is on the outline seen from the light.
        if (!skip[a] && lit[a] != lit[b] && valid[a] && valid[b])
            AddSilhouettePlane(a, b, kFar, planes, clipToWorld, eye, directional, lightVector, nearFraction,
                               farFraction, out, count);
    }
    const int caps[2] = {kNear, kFar};
    for (int cap : caps)
    {
        if (skip[cap])
            continue;
        for (int k = 0; k < 4 && count < kMaxCullingPlanes; ++k)
        {
            // The edge between a cap and a side runs towards the neighbouring side, so that
            // neighbour gives the edge direction.
            const int s = sides[k];
            if (lit[cap] != lit[s] && valid[cap] && valid[s])
                AddSilhouettePlane(cap, s, sides[(k + 1) % 4], planes, clipToWorld, eye, directional, lightVector,
                                   nearFraction, farFraction, out, count);
        }
    }
    return count;
}

// The tests that depend on the renderer and its layer, run after the scene culling. Cheap
// rejections come first, and without parameters the layer distances are not looked at.
bool IsShadowCasterCandidate(const ShadowCasterTest& test, const SceneNode& node, const AABB& bounds)
{
    bool lightmapped = false;
    if (node.renderer == nullptr || !ShadowMapsUnit::CastsShadows(node.renderer, lightmapped))
        return false;
    if (test.excludeLightmapped && lightmapped)
        return false;
    // The range check must come before the shift, as a shift by 32 or more or by a negative count
    // is undefined.
    if (node.layer < 0 || node.layer >= 32 || (test.layerMask & (1u << node.layer)) == 0)
        return false;
    if (test.parameters == nullptr)
        return true;
    const CameraCullingParameters& p = *test.parameters;
    const float distance = p.layerCullDistances[node.layer];
    // A distance of 0 means that the layer has no limit of its own.
    if (distance == 0.0f)
        return true;
    // The spherical form compares only the centre of the box with the limit, without allowing for
    // its size.
    if (p.sphericalLayerCulling)
        return SqrMagnitude(bounds.m_Center - p.viewPosition) <= distance * distance;
    // The flat form reuses the normal of the far shadow plane and places it at the layer's own
    // distance, so a box that still reaches across is kept.
    const Plane plane(p.shadowPlanes[5].normal, distance + p.viewPlaneOffset);
    return IntersectAABBPlanes(bounds, &plane, 1);
}

// Fills each list with indices into the matching node set of parameters.cull. A coarse pass culls
// against the planes of the shadow volume; a second pass tests each node against the layer rules
// and the true shape of a point or spot light. The lists are cleared first, so they are empty when
// there is no culling data.
void CullShadowCasters(const Light& light, const ShadowCullingParameters& parameters, bool excludeLightmapped,
                       std::vector<int32_t> lists[kVisibleListCount])
{
    for (int set = 0; set < kVisibleListCount; ++set)
        lists[set].clear();
    if (parameters.cull == nullptr)
        return;
    Transform* transform = GetTransformOf(const_cast<Light&>(light).GetGameObject());
    const Vector3f forward = light.GetWorldForward();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : light.GetWorldPosition();
    const int type = light.GetType();
    const bool skip[6] = {};
    // A copy, so the planes, mask and light direction set below do not change the camera's own
    // culling data.
    SceneCullingParameters cull = *parameters.cull;
    // Directional lights pass the direction they shine in, the others their position;
    // BuildCasterCullingPlanes reads the vector according to the type. The far corners are pulled
    // in by the shadow distance ratio.
    cull.cullingPlaneCount =
        BuildCasterCullingPlanes(parameters.shadowPlanes, parameters.clipToWorld, parameters.viewPosition, type,
                                 type == kLightDirectional ? forward : position, skip, 1.0f,
                                 parameters.shadowDistanceRatio, cull.cullingPlanes);
    // A caster must be on a layer that both the light and the camera show; without a camera the
    // light's mask decides alone.
    const uint32_t cameraMask = parameters.camera != nullptr ? parameters.camera->GetCullingMask() : ~0u;
    cull.cullingMask = light.GetCullingMask() & cameraMask;
    // Switched off in the scene culling because IsShadowCasterCandidate applies the layer
    // distances itself.
    cull.layerCullMode = kLayerCullNone;
    cull.lightDir = -forward;
    CullResults found;
    // Behind the occlusion data only the casters that can shadow what the camera saw matter.
    if (type == kLightDirectional && cull.useOcclusionCulling && cull.occlusionData != nullptr &&
        parameters.cameraVisible != nullptr)
        CullShadowCastersWithOcclusion(cull, parameters.cameraVisible, found);
    else
        CullNodeSetsByFrustum(cull, found);

    ShadowCasterTest test;
    test.layerMask = cull.cullingMask;
    test.excludeLightmapped = excludeLightmapped;
    test.parameters = &parameters;
    Plane spotPlanes[6];
    Matrix4x4f spotMatrix;
    if (type == kLightSpot)
    {
        // Cotangent of half the cone angle, converted from degrees: a 90 degree spot gives 1 / tan
        // 45° = 1.
        const float cotangent = 1.0f / std::tan(light.GetSpotAngle() * 0.5f * 3.14159265f / 180.0f);
        spotMatrix.SetPerspectiveCotan(cotangent, 0.0001f, light.GetRange());
        Matrix4x4f flip;
        // The projection looks down -z while the light shines along +z, so z is mirrored between
        // the two.
        flip.SetScale(Vector3f(1, 1, -1));
        spotMatrix.Multiply(flip);
        spotMatrix.Multiply(light.GetWorldToLightMatrix());
        ExtractProjectionPlanes(spotMatrix, spotPlanes);
    }
    for (int set = 0; set < kVisibleListCount; ++set)
    {
        const CullingNodeSet& nodes = cull.sets[set];
        for (int32_t index : found.visible[set])
        {
            // Indices outside the node set are ignored and never reach the lists.
            if (index < 0 || index >= nodes.count)
                continue;
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            if (!IsShadowCasterCandidate(test, node, bounds))
                continue;
            if (type == kLightPoint && !IntersectAABBSphere(bounds, position, light.GetRange()))
                continue;
            if (type == kLightSpot)
            {
                // The world box is tested first because it is cheap, but it is loose around a
                // rotated object.
                if (!IntersectAABBFrustum(bounds, spotPlanes))
                    continue;
                const TransformInfo& info = node.renderer->GetTransformInfo();
                // With the object's world matrix appended, the extracted planes are in object
                // space, where the local box fits tightly. This drops objects whose world box
                // touches the cone only with an empty corner.
                Matrix4x4f local = spotMatrix;
                local.Multiply(info.worldMatrix);
                Plane localPlanes[6];
                ExtractProjectionPlanes(local, localPlanes);
                if (!IntersectAABBFrustum(info.localAABB, localPlanes))
                    continue;
            }
            lists[set].push_back(index);
        }
    }
}

// Turns node indices into casters, adding one part per material slot that can draw a shadow. The
// output vectors are appended to, not cleared. casterBounds grows only for casters of directional
// lights that meet the camera's culling planes, so it stays empty for spot and point lights.
void CollectShadowCasters(const Light& light, const ShadowCullingParameters& parameters,
                          const std::vector<int32_t> lists[kVisibleListCount], MinMaxAABB& casterBounds,
                          std::vector<ShadowCaster>& casters, std::vector<ShadowCasterPart>& parts)
{
    if (parameters.cull == nullptr)
        return;
    const bool directional = light.GetType() == kLightDirectional;
    Shader* replacement = static_cast<Shader*>(const_cast<void*>(parameters.replacementShader));
    const Prismel::Shader* replacementRuntime = replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    for (int set = 0; set < kVisibleListCount; ++set)
    {
        const CullingNodeSet& nodes = parameters.cull->sets[set];
        for (int32_t index : lists[set])
        {
            if (index < 0 || index >= nodes.count)
                continue;
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            BaseRenderer* renderer = node.renderer;
            const bool meetsView = directional && IntersectAABBPlanes(bounds, parameters.cullingPlanes, 6);
            // Parts of one caster are stored in one run; first marks where it begins and endPart
            // where it stops.
            const int first = static_cast<int>(parts.size());
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                const int32_t id = renderer->GetMaterialID(slot);
                Material* material = id != 0 ? dynamic_cast<Material*>(PPtrResolve(id)) : nullptr;
                if (material == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
                    continue;
                int sub = 0;
                if (replacementRuntime != nullptr)
                {
                    if (parameters.replacementTagSet)
                    {
                        // The replacement's sub-shader is chosen by the tag value of the
                        // material's own shader. A slot without the tag, or with a value the
                        // replacement lacks, casts no shadow.
                        const int value = shader->GetRuntimeShader()->FindSubShaderByTag(parameters.replacementTag, 1);
                        if (value < 0)
                            continue;
                        sub = replacementRuntime->FindSubShaderIndexWithTagValue(parameters.replacementTag, value);
                        if (sub < 0)
                            continue;
                    }
                    shader = replacement;
                }
                else
                    sub = shader->GetActiveSubShaderIndex();
                // No shadow caster pass means that this slot draws nothing into the map.
                if (shader->GetShadowCasterPass(sub) == nullptr)
                    continue;
                ShadowCasterPart part;
                part.subsetIndex = renderer->GetSubsetIndex(slot);
                part.subShaderIndex = sub;
                part.shader = shader;
                part.material = material;
                parts.push_back(part);
            }
            // No slot added a part, so the caster is dropped and does not affect the bounds
            // either.
            if (static_cast<int>(parts.size()) == first)
                continue;
            ShadowCaster caster;
            // Points into the scene's node array, so that array must not move or shrink until the
            // casters are drawn.
            caster.node = &node;
            caster.bounds = bounds;
            caster.firstPart = first;
            caster.endPart = static_cast<int>(parts.size());
            // Bit 0 alone: the single draw of a spot light uses index 0. Point lights and cascades
            // write their own masks later.
            caster.mask = 1;
            casters.push_back(caster);
            if (meetsView)
                GrowBounds(casterBounds, bounds);
        }
    }
}

// Clears, in each caster's mask, the bits of the cascades it cannot shadow. It needs the cascades
// already placed, as it reads their spheres and depths.
void AssignCastersToCascades(std::vector<ShadowCaster>& casters, const ShadowCascade* cascades, int cascadeCount,
                             const Quaternionf& lightRotation, const Vector3f& lightForward,
                             const ShadowCullingParameters& parameters)
{
    const QualitySettings* quality = GetQualitySettings();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    // With one cascade and no sphere fit there is nothing to separate, so the masks keep bit 0
    // from CollectShadowCasters.
    if (projection == 0 && cascadeCount <= 1)
        return;
    Matrix4x4f rotation;
    rotation.SetTR(Vector3f(0, 0, 0), lightRotation);
    const Vector3f right = ShadowMapsUnit::AxisOf(rotation, 0);
    const Vector3f up = ShadowMapsUnit::AxisOf(rotation, 1);
    struct CascadeTest
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f;
        Plane planes[kMaxCullingPlanes];
        int planeCount = 0;
    };
    CascadeTest tests[4];
    // tests has four entries, so cascades past the fourth are not considered.
    const int count = std::min(cascadeCount, 4);
    for (int k = 0; k < count; ++k)
    {
        const ShadowCascade& cascade = cascades[k];
        if (!cascade.used)
            continue;
        CascadeTest& t = tests[k];
        if (projection == 1)
        {
            // The sphere is projected along the light onto the plane of right and up, where it
            // becomes a circle. Depth along the light is ignored, since a caster far up the light
            // still throws its shadow there.
            t.x = Dot(cascade.sphereCenter, right);
            t.y = Dot(cascade.sphereCenter, up);
            t.radius = cascade.sphereRadius;
        }
        if (cascadeCount > 1)
        {
            Plane planes[6];
            for (int i = 0; i < 6; ++i)
                planes[i] = parameters.shadowPlanes[i];
            const float nearClip = parameters.camera != nullptr ? parameters.camera->GetNear() : parameters.projectionNear;
            planes[4].distance += cascade.nearDepth - nearClip;
            // Moves the far plane from the shadow distance to the end of this cascade: with 100
            // and 30 the change is -70.
            planes[5].distance += cascade.farDepth - parameters.shadowDistance;
            // The side planes were already applied when the casters were culled, as were the outer
            // ends of the first and last cascade. Only the limits between cascades are new.
            bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
            // The clip corners lie on the projection's own planes, so depths are turned into
            // multiples of those: a cascade ending at 30 under a far plane of 1000 gives 0.03. A
            // zero plane distance falls back to 1.
            const float nearFraction = parameters.projectionNear != 0.0f ? cascade.nearDepth / parameters.projectionNear : 1.0f;
            const float farFraction = parameters.projectionFar != 0.0f ? cascade.farDepth / parameters.projectionFar : 1.0f;
            t.planeCount = BuildCasterCullingPlanes(planes, parameters.clipToWorld, parameters.viewPosition,
                                                    kLightDirectional, lightForward, skip, nearFraction, farFraction,
                                                    t.planes);
        }
    }
    for (ShadowCaster& caster : casters)
    {
        // Starts with every bit set and only removes some. Bits of unused cascades stay set, but
        // those are never drawn.
        caster.mask = 0xFFFFFFFFu;
        for (int k = 0; k < count; ++k)
        {
            if (!cascades[k].used)
                continue;
            const uint32_t bit = 1u << k;
            if (projection == 1)
            {
                const float dx = Dot(caster.bounds.m_Center, right) - tests[k].x;
                const float dy = Dot(caster.bounds.m_Center, up) - tests[k].y;
                // Two circles further apart than their radii added cannot touch: a distance of 12
                // against 3 + 8 clears the bit. The half diagonal of the box serves as the
                // caster's radius.
                if (std::sqrt(dx * dx + dy * dy) > Magnitude(caster.bounds.m_Extent) + tests[k].radius)
                    caster.mask &= ~bit;
            }
            // The plane test is skipped when the circles have already ruled the cascade out.
            if (cascadeCount > 1 && (caster.mask & bit) &&
                !IntersectAABBPlanes(caster.bounds, tests[k].planes, tests[k].planeCount))
                caster.mask &= ~bit;
        }
    }
}

// Draws the parts of all casters that carry this cascade's bit and returns how many were handed to
// the batcher. The caller must already have set the render target, the viewport and the light's
// matrices. Draws are sorted by state so that the pass changes seldom.
int RenderShadowCasters(int cascade, const std::vector<ShadowCaster>& casters,
                        const std::vector<ShadowCasterPart>& parts, const ShadowCullingParameters& parameters)
{
    using ShadowMapsUnit::SortEntry;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    // Batching may change the view and world matrices, so both are put back at the end.
    device.GetViewMatrix(savedView);
    device.GetWorldMatrix(savedWorld);
    device.SetInverseScaleFactor(1.0f);
    std::vector<SortEntry> entries;
    entries.reserve(parts.size());
    const uint32_t bit = 1u << cascade;
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCaster& caster = casters[c];
        if ((caster.mask & bit) == 0)
            continue;
        BaseRenderer* renderer = caster.node->renderer;
        const TransformInfo& info = renderer->GetTransformInfo();
        // Depth comes from the shadowWorldToClip matrix in the parameters, the same for all
        // cascades, and only orders draws that share all other key fields.
        const Vector3f clip = ShadowMapsUnit::ProjectPoint(parameters.shadowWorldToClip, caster.bounds.m_Center);
        const float depth = std::max(clip.z, 0.0f);
        // Depth is packed into 14 bits: 0.5 becomes 8191, and anything past 1 is pinned to 16383.
        // Negative depth was raised to 0 above, as a negative float must not be cast to unsigned.
        const uint32_t depthBits = depth > 1.0f ? 16383u : static_cast<uint32_t>(depth * 16383.0f) & 0x3FFFu;
        for (int p = caster.firstPart; p < caster.endPart; ++p)
        {
            const ShadowCasterPart& part = parts[static_cast<size_t>(p)];
            // Low half of the key: mesh ID from bit 16, transform type in bits 14 and 15, depth
            // below. Only the lower 16 bits of the mesh ID survive the shift.
            const uint32_t low = (static_cast<uint32_t>(renderer->GetMeshSortID()) << 16) |
                                 ((static_cast<uint32_t>(info.transformType) & 3u) << 14) | depthBits;
            // The material state fills the upper 32 bits, so it outranks mesh, transform type and
            // depth in the sort.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(part.material->GetStateKey())) << 32) | low;
            entries.push_back({key, static_cast<int>(c), p});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
    device.GetFrameStats().AddShadowCasters(static_cast<int>(entries.size()));
    BatchRenderer batcher;
    const ShaderChannelBindings* bindings = nullptr;
    uint64_t lastKey = 0;
    bool first = true;
    int drawn = 0;
    for (const SortEntry& entry : entries)
    {
        const ShadowCaster& caster = casters[static_cast<size_t>(entry.caster)];
        const ShadowCasterPart& part = parts[static_cast<size_t>(entry.part)];
        BaseRenderer* renderer = caster.node->renderer;
        // Masks out the 14 depth bits. Entries that differ only in depth form one group and share
        // one pass setup.
        const uint64_t group = entry.key & ~static_cast<uint64_t>(0x3FFF);
        if (first || group != lastKey)
        {
            // Draws already queued belong to the old pass and must go out before the state
            // changes.
            batcher.Flush();
            bindings = part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex);
            lastKey = group;
            first = false;
        }
        // The pass could not be set, so the entire group is passed over.
        if (bindings == nullptr)
            continue;
        const TransformInfo& info = renderer->GetTransformInfo();
        batcher.Add(renderer, part.subsetIndex, bindings, info.worldMatrix, static_cast<uint32_t>(info.transformType));
        ++drawn;
    }
    // The last batch must be sent before the saved matrices return.
    batcher.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    return drawn;
}

// Returns a pool texture that the caller has to release, or null when the light gets no shadow
// map: no receivers, no fitting layout or memory, no texture, or no casters. On success, matrices
// holds the world-to-texture transforms of a spot light or of the cascades, and out, if given,
// receives the parameters with the split data filled in. On failure out is not written.
RenderTexture* RenderLightShadowMaps(const CameraCullingParameters& cameraParameters, const VisibleLight& visible,
                                     const MinMaxAABB& receiverBounds, Matrix4x4f matrices[4],
                                     ShadowCullingParameters* out)
{
    using namespace ShadowMapsUnit;
    g_LastReport = ShadowMapReport();
    // Without receivers no shadow would be seen, so nothing is allocated.
    if (IsEmptyBounds(receiverBounds) || visible.light == nullptr)
        return nullptr;
    const Light& light = *visible.light;
    const int type = light.GetType();
    g_LastReport.lightType = type;
    Camera* camera = cameraParameters.camera;
    ShadowCullingParameters parameters;
    // Copies the camera part into the larger shadow structure; the shadow fields are filled in
    // below.
    static_cast<CameraCullingParameters&>(parameters) = cameraParameters;
    const QualitySettings* qualitySettings = GetQualitySettings();
    // Without quality settings a default object is used; binding it to the reference keeps it
    // alive until the function returns.
    const QualitySetting& quality = qualitySettings != nullptr ? qualitySettings->GetCurrent() : QualitySetting();
    const float shadowDistance = qualitySettings != nullptr ? qualitySettings->GetShadowDistance() : 0.0f;
    const ShadowCapabilities caps = GetShadowCapabilities();
    // Shift 0 belongs to resolution 3, and each lower resolution adds one.
    parameters.resolutionShift = 3 - light.GetShadowResolution();
    const bool perspective = camera != nullptr && !camera->GetOrthographic();
    const float nearClip = camera != nullptr ? camera->GetNear() : cameraParameters.projectionNear;
    // Only a directional light seen by a perspective camera may be split into cascades.
    const ShadowSplits splits = ComputeShadowSplits(type == kLightDirectional && perspective, quality.shadowCascades,
                                                    caps, nearClip, shadowDistance);
    parameters.splitCount = splits.count;
    std::copy(splits.distances, splits.distances + 5, parameters.splitDistances);
    std::copy(splits.fractions, splits.fractions + 5, parameters.splitFractions);
    for (int k = 0; k < 4; ++k)
    {
        parameters.splitSpheres[k][0] = parameters.splitSpheres[k][1] = parameters.splitSpheres[k][2] = 0.0f;
        // A squared radius of minus infinity can hold no point, so splits that are never placed
        // are never chosen by a distance test.
        parameters.splitSpheres[k][3] = -std::numeric_limits<float>::infinity();
    }
    // Entries past the split count get a defined value, as the caller's array always has four.
    for (int k = splits.count; k < 4; ++k)
        matrices[k].SetZero();

    ShadowMapLayout layout;
    if (!ChooseShadowMapLayout(type, light.GetShadowResolution(), splits.count, cameraParameters.targetSize[0],
                               cameraParameters.targetSize[1], visible.screenRect, caps, layout))
        return nullptr;
    const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    // The budget is 30 percent of the video memory left over, in KB. With 1024 MB in total and 200
    // MB in use that is (1048576 - 204800) * 0.3, or 253132 KB.
    const int64_t usedKB = (static_cast<int64_t>(stats.GetScreenBytes()) + stats.GetRenderTextureBytes()) / 1024;
    const int64_t budget = static_cast<int64_t>(
        static_cast<double>(static_cast<int64_t>(caps.videoMemoryMB * 1024.0f) - usedKB) * 0.3);
    if (!FitShadowMapToBudget(layout, budget))
        return nullptr;
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    if (pool == nullptr)
        return nullptr;
    // From here on, each failing return must give the texture back to the pool.
    RenderTexture* texture = pool->GetTempBuffer(layout.width, layout.height, kDepthFormat16, layout.format,
                                                 layout.cube ? static_cast<uint32_t>(kRTPoolCubemap) : 0u, 1, 1);
    if (texture == nullptr)
        return nullptr;
    // Filtering is for the native shadow map format only, and then for screen-space shadows or
    // shadow type 2, unless the capabilities rule it out.
    const bool filtered = layout.format == kRTFormatShadowMap &&
                          (caps.screenSpaceShadows || light.GetShadows().m_Type == 2) && !caps.noShadowMapFiltering;
    texture->SetFilterMode(filtered ? 1 : 0);
    texture->ApplySettings();
    if (!texture->IsCreated() && !texture->Create())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }

    std::vector<int32_t> lists[kVisibleListCount];
    CullShadowCasters(light, parameters, parameters.cull != nullptr && parameters.cull->excludeLightmappedShadowCasters,
                      lists);
    RendererScene& scene = GetRendererScene();
    // Casters are reported to the scene as visible even if the camera does not see them, and
    // before their materials are read below.
    scene.MarkVisibleAndNotify(lists[kStaticRenderers].data(), static_cast<int>(lists[kStaticRenderers].size()),
                               lists[kDynamicRenderers].data(), static_cast<int>(lists[kDynamicRenderers].size()));
    MinMaxAABB casterBounds = EmptyBounds();
    std::vector<ShadowCaster> casters;
    std::vector<ShadowCasterPart> parts;
    casters.reserve(64);
    parts.reserve(64);
    CollectShadowCasters(light, parameters, lists, casterBounds, casters, parts);
    // An empty map would shadow nothing, so the light goes without one and the texture returns to
    // the pool.
    if (casters.empty())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    g_LastReport.width = layout.width;
    g_LastReport.height = layout.height;
    g_LastReport.casters = static_cast<int>(casters.size());

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // Wireframe would leave holes in the depth. No return lies between this line and the one that
    // restores the setting.
    device.SetWireframe(false);
    // Spot and point lights always land here, and so do directional lights whose casters all stand
    // outside the view.
    if (IsEmptyBounds(casterBounds))
        casterBounds = receiverBounds;
    Transform* transform = GetTransformOf(const_cast<Light&>(light).GetGameObject());
    const Vector3f lightPosition = transform != nullptr ? transform->GetPosition() : light.GetWorldPosition();
    const Quaternionf lightRotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
    Matrix4x4f rotation;
    rotation.SetTR(Vector3f(0, 0, 0), lightRotation);
    const Vector3f right = AxisOf(rotation, 0);
    const Vector3f up = AxisOf(rotation, 1);
    const Vector3f forward = AxisOf(rotation, 2);
    // Clears to the farthest depth, so texels without a caster shadow nothing.
    const float clearColor[4] = {1, 1, 1, 1};
    const float bias = light.GetShadows().m_Bias;
    const Matrix4x4f clipToTexture = ClipToTexture();

    if (type == kLightSpot)
    {
        RenderTexture::SetActive(texture, 0, -1, 12);
        device.Clear(7, clearColor, 1.0f, 0);
        Matrix4x4f view;
        // Same mirroring of z as in CullShadowCasters: the light shines along +z and the
        // projection looks down -z.
        view.SetScale(Vector3f(1, 1, -1));
        view.Multiply(light.GetWorldToLightMatrix());
        // The planes follow the light's range: range 10 gives 0.4 to 10. Casters nearer than 4
        // percent of the range are clipped.
        const float nearPlane = light.GetRange() * 0.04f;
        const float farPlane = light.GetRange();
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(1.0f / std::tan(light.GetSpotAngle() * 0.5f * 3.14159265f / 180.0f),
                                       nearPlane, farPlane);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        SetCameraClipPlanes(device);
        SetBuiltinVector("movra_LightShadowBias", bias, 0, 0, 0);
        // Read from right to left: world to light view, to clip space, to 0..1 texture
        // coordinates.
        matrices[0] = Product(Product(clipToTexture, projection), view);
        SetProjectionParams(nearPlane, farPlane);
        g_LastReport.cascades = 1;
        RenderShadowCasters(0, casters, parts, parameters);
    }
    else if (type == kLightPoint)
    {
        // A point light passes on its position and the inverse of its range; this branch writes no
        // texture matrices.
        SetBuiltinVector("_LightPositionRange", lightPosition.x, lightPosition.y, lightPosition.z,
                         1.0f / light.GetRange());
        // Axes of the six cube faces in the order +x, -x, +y, -y, +z, -z. Entry i of the three
        // tables describes face i, so they must be changed together.
        static const Vector3f kLook[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                          Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
        static const Vector3f kRight[6] = {Vector3f(0, 0, -1), Vector3f(0, 0, 1), Vector3f(1, 0, 0),
                                           Vector3f(1, 0, 0),  Vector3f(1, 0, 0), Vector3f(-1, 0, 0)};
        static const Vector3f kUp[6] = {Vector3f(0, -1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1),
                                        Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(0, -1, 0)};
        // One percent of the range but at most 0.01: range 10 gives 0.01 and range 0.5 gives
        // 0.005.
        const float nearPlane = std::min(light.GetRange() * 0.01f, 0.01f);
        // Slightly beyond the range, so that a surface exactly at the range is not clipped.
        const float farPlane = light.GetRange() * 1.01f;
        Matrix4x4f projection;
        // Six square views of 90 degrees cover all directions without gaps or overlap.
        projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face, 12);
            device.Clear(7, clearColor, 1.0f, 0);
            Matrix4x4f view;
            // The rows of the view matrix are the face's axes, with the look direction negated
            // because views look down -z.
            const Vector3f rows[3] = {kRight[face], kUp[face], -kLook[face]};
            for (int r = 0; r < 3; ++r)
            {
                view.Get(r, 0) = rows[r].x;
                view.Get(r, 1) = rows[r].y;
                view.Get(r, 2) = rows[r].z;
                // Moves the light to the origin of the view.
                view.Get(r, 3) = -Dot(rows[r], lightPosition);
            }
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view);
            SetCameraClipPlanes(device);
            SetProjectionParams(nearPlane, farPlane);
            Plane facePlanes[6];
            ExtractProjectionPlanes(Product(projection, view), facePlanes);
            // The mask is rewritten for each face with bit 0 alone, which is why every face draws
            // with index 0. Only the four side planes are tested, as distance was handled by the
            // sphere test in CullShadowCasters.
            for (ShadowCaster& caster : casters)
                caster.mask = IntersectAABBPlanes(caster.bounds, facePlanes, 4) ? 1u : 0u;
            RenderShadowCasters(0, casters, parts, parameters);
        }
        g_LastReport.cascades = 6;
    }
    else
    {
        RenderTexture::SetActive(texture, 0, -1, 12);
        device.Clear(7, clearColor, 1.0f, 0);
        const CascadeGrid grid = GetCascadeGrid(splits.count);
        // Each cascade gets an equal tile of the texture, and the texel size used for snapping
        // comes from the tile.
        const int tileWidth = layout.width / grid.columns;
        const int tileHeight = layout.height / grid.rows;
        ShadowCascade cascades[4];
        // Mode 1 fits a sphere around each slice, mode 0 fits the slice cut to the receivers, and
        // other values fit the plain slice.
        const int projectionMode = quality.shadowProjection;
        Matrix4x4f cameraProjection;
        Matrix4x4f cameraToWorld;
        float projectionNear = cameraParameters.projectionNear;
        float projectionFar = cameraParameters.projectionFar;
        if (camera != nullptr)
        {
            cameraProjection = camera->GetProjectionMatrix();
            cameraToWorld = camera->GetCameraToWorldMatrix();
        }
        Matrix4x4f inverseProjection;
        cameraProjection.Invert(inverseProjection);
        float reach = 1.0f;
        if (projectionMode == 1 && camera != nullptr)
        {
            // A far corner in view space; c says how much longer the way to the corner is than the
            // depth of the far plane.
            const Vector3f corner = ProjectPoint(inverseProjection, Vector3f(1, 1, 1));
            const float c = projectionFar != 0.0f ? Magnitude(corner) / projectionFar : 1.0f;
            const float m = c * c;
            const float k = ShadowSphereOffsetFactor(*camera);
            // Solves for the depth, in shadow distances, at which a frustum corner meets a sphere
            // of radius 1 - k centred k down the view axis. For k = 0 it is simply 1 / c: with c =
            // 1.25 the corners reach the shadow distance at a depth of 0.8, so the splits end
            // there.
            reach = m > 0.0f ? (k + std::sqrt(std::max(0.0f, k * k + (1 - k) * (1 - k) * m - k * k * m))) / m : 1.0f;
        }
        Vector3f frustum[8];
        // Sphere fitting works in view space, where turning the camera leaves the slice unchanged.
        // The other modes take the corners in world space.
        GetFrustumCorners(projectionMode == 1 ? inverseProjection : cameraParameters.clipToWorld, frustum);
        // Three cascades draw in a 1 x 1 grid: only the first one is placed.
        const int visited = grid.columns * grid.rows;
        int k = 0;
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column, ++k)
            {
                ShadowCascade& cascade = cascades[k];
                cascade.textureMatrix.SetIdentity();
                const float range = projectionFar - projectionNear;
                // The shadow distance as a fraction of the projection's depth: near 0, far 1000,
                // distance 100 and reach 0.8 give 0.08.
                const float r = range != 0.0f ? (shadowDistance * reach - projectionNear) / range : 0.0f;
                // Shadows end at or before the near plane, so the cascade stays unused and is not
                // drawn.
                if (r <= 1e-5f)
                    continue;
                Vector3f slice[8];
                // The split fractions are scaled by r, so all the slices together span only the
                // shadowed depth.
                GetFrustumSliceCorners(frustum, r * splits.fractions[k], r * splits.fractions[k + 1], slice);
                cascade.nearDepth = projectionNear + range * r * splits.fractions[k];
                cascade.farDepth = projectionNear + range * r * splits.fractions[k + 1];
                std::vector<Vector3f> clipped;
                if (projectionMode == 0)
                {
                    ClipSliceToBoxTowardsLight(slice, forward, receiverBounds, clipped);
                    if (clipped.empty())
                    {
                        // The slice holds no receivers. The cascade gets harmless placeholder
                        // matrices, and used stays false.
                        cascade.lightMatrix.SetIdentity();
                        cascade.projection.SetOrthoLike(-1, 1, -1, 1, 0.1f, 10.0f);
                        continue;
                    }
                }
                const Vector3f casterMin = casterBounds.m_Min;
                const Vector3f casterMax = casterBounds.m_Max;
                const Vector3f casterCenter = (casterMin + casterMax) * 0.5f;
                const float h = Magnitude(casterMax - casterMin) * 0.5f;
                // A provisional light position behind the casters; it only serves as the origin
                // for the measurements that follow.
                Vector3f position = casterCenter - forward * (h * 1.2f);
                // Depth must cover both: casters in front of the receivers would be clipped
                // otherwise, and so would the receivers behind them.
                const MinMaxAABB all = UnionBounds(casterBounds, receiverBounds);
                const Vector3f corners[8] = {
                    Vector3f(all.m_Min.x, all.m_Min.y, all.m_Min.z), Vector3f(all.m_Max.x, all.m_Min.y, all.m_Min.z),
                    Vector3f(all.m_Max.x, all.m_Max.y, all.m_Min.z), Vector3f(all.m_Min.x, all.m_Max.y, all.m_Min.z),
                    Vector3f(all.m_Min.x, all.m_Min.y, all.m_Max.z), Vector3f(all.m_Max.x, all.m_Min.y, all.m_Max.z),
                    Vector3f(all.m_Max.x, all.m_Max.y, all.m_Max.z), Vector3f(all.m_Min.x, all.m_Max.y, all.m_Max.z)};
                float lo = std::numeric_limits<float>::infinity(), hi = -lo;
                for (const Vector3f& p : corners)
                {
                    // Projecting the eight corners onto the light direction gives the depth range
                    // of the joined box.
                    const float d = Dot(p - position, forward);
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                const float depthHalf = (hi - lo) * 0.5f;
                const float depthMid = (hi + lo) * 0.5f;
                float rightLo = 0, rightHi = 0, upLo = 0, upHi = 0;
                if (projectionMode == 1)
                {
                    Vector3f center;
                    float radius = 0.0f;
                    BoundingSphereOfSlice(slice, center, radius);
                    // The sphere may reach deeper than its slice, so the far depth becomes its
                    // deepest point, capped at the shadow distance. View-space z is negative ahead
                    // of the camera, hence the absolute value.
                    cascade.farDepth = std::min(shadowDistance, std::fabs(center.z) + radius);
                    const Vector3f world = TransformPoint(cameraToWorld, center);
                    cascade.sphereCenter = world;
                    cascade.sphereRadius = radius;
                    const float x = Dot(world - position, right);
                    const float y = Dot(world - position, up);
                    // The width is always the sphere's diameter, so the texel size does not change
                    // when the camera turns.
                    rightLo = x - radius;
                    rightHi = x + radius;
                    upLo = y - radius;
                    upHi = y + radius;
                }
                else
                {
                    // Only mode 0 uses the clipped points; otherwise the eight slice corners are
                    // measured.
                    const Vector3f* points = projectionMode == 0 ? clipped.data() : slice;
                    const size_t count = projectionMode == 0 ? clipped.size() : 8;
                    rightLo = upLo = std::numeric_limits<float>::infinity();
                    rightHi = upHi = -rightLo;
                    for (size_t i = 0; i < count; ++i)
                    {
                        const float x = Dot(points[i] - position, right);
                        const float y = Dot(points[i] - position, up);
                        rightLo = std::min(rightLo, x);
                        rightHi = std::max(rightHi, x);
                        upLo = std::min(upLo, y);
                        upHi = std::max(upHi, y);
                    }
                }
                const float width = rightHi - rightLo;
                const float height = upHi - upLo;
                // Moves the position to the middle of the measured box on all three light axes.
                position = position + forward * depthMid + up * ((upLo + upHi) * 0.5f) + right * ((rightLo + rightHi) * 0.5f);
                // Whole texels, so that the shadow edges do not crawl as the camera moves.
                const double texelX = static_cast<double>(width) / tileWidth;
                const double texelY = static_cast<double>(height) / tileHeight;
                // With a width of 20 over 1024 texels, a texel is 0.01953. A position of 5.03
                // leaves a remainder of about 0.0105 and is moved back to 5.0195, exactly 257
                // texels.
                const double snapX = texelX > 0.0 ? std::fmod(static_cast<double>(Dot(right, position)), texelX) : 0.0;
                const double snapY = texelY > 0.0 ? std::fmod(static_cast<double>(Dot(up, position)), texelY) : 0.0;
                position = position - right * static_cast<float>(snapX) - up * static_cast<float>(snapY);
                // Backs off from the middle so that the contents start at the near plane. With
                // half a depth of 50 the position is 55 behind the middle, the planes are 5 and
                // 110, and the contents lie between 5 and 105.
                position = position - forward * (depthHalf * 1.1f);
                cascade.projectionNear = depthHalf * 0.1f;
                cascade.projectionFar = depthHalf * 2.2f;
                cascade.projection.SetOrthoLike(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f,
                                                cascade.projectionNear, cascade.projectionFar);
                cascade.lightMatrix.SetPositionAndBasis(position, right, up, forward);
                // The view looks down -z, so its forward column is negated before inverting.
                // lightMatrix keeps the true forward axis.
                Matrix4x4f looking = cascade.lightMatrix;
                looking.Get(0, 2) = -forward.x;
                looking.Get(1, 2) = -forward.y;
                looking.Get(2, 2) = -forward.z;
                looking.InvertAffine(cascade.view);
                cascade.viewProjection = Product(cascade.projection, cascade.view);
                cascade.textureMatrix = Product(clipToTexture, cascade.viewProjection);
                cascade.used = true;
                if (cascade.sphereRadius > 0.0f)
                {
                    parameters.splitSpheres[k][0] = cascade.sphereCenter.x;
                    parameters.splitSpheres[k][1] = cascade.sphereCenter.y;
                    parameters.splitSpheres[k][2] = cascade.sphereCenter.z;
                    // Stored squared, so a distance test needs no square root.
                    parameters.splitSpheres[k][3] = cascade.sphereRadius * cascade.sphereRadius;
                }
                else
                {
                    parameters.splitSpheres[k][0] = parameters.splitSpheres[k][1] = parameters.splitSpheres[k][2] = 0.0f;
                    // Without a sphere the radius is made so large that any point in a normal
                    // scene falls inside.
                    parameters.splitSpheres[k][3] = 1e18f;
                }
            }
        // Cascades past the grid were never set up, so neither the masks nor the draw loop may
        // touch them.
        const int placed = std::min(visited, splits.count);
        // Runs between the two loops because the masks need every cascade placed, and the drawing
        // needs the masks.
        AssignCastersToCascades(casters, cascades, placed, lightRotation, forward, parameters);
        k = 0;
        for (int row = 0; row < grid.rows && k < placed; ++row)
            for (int column = 0; column < grid.columns && k < placed; ++column, ++k)
            {
                const ShadowCascade& cascade = cascades[k];
                if (!cascade.used)
                {
                    // The slot still gets a defined matrix although nothing is drawn for it.
                    matrices[k].SetIdentity();
                    continue;
                }
                device.SetProjectionMatrix(cascade.projection);
                device.SetViewMatrix(cascade.view);
                SetCameraClipPlanes(device);
                // The projection is read back so that the bias uses the depth scale of the matrix
                // the device really holds.
                Matrix4x4f held;
                device.GetProjectionMatrix(held);
                // Element (2, 2) scales view depth to clip depth, so the bias keeps the same size
                // in the scene whatever the depth range of the cascade.
                SetBuiltinVector("movra_LightShadowBias", -bias * held.Get(2, 2), 1, 0, 0);
                SetProjectionParams(cascade.projectionNear, cascade.projectionFar);
                // The cascade's 0..1 coordinates are squeezed into its tile last, so one texture
                // serves all cascades.
                matrices[k] = Product(CascadeTileTransform(column, row, grid), cascade.textureMatrix);
                int viewport[4];
                CascadeTileViewport(column, row, grid, layout.width, layout.height, splits.count, viewport);
                device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
                // k selects the mask bit, so it must be the index AssignCastersToCascades used for
                // this cascade.
                RenderShadowCasters(k, casters, parts, parameters);
                ++g_LastReport.cascades;
            }
    }
    device.SetWireframe(wireframe);
    // Copied only now, since the split spheres are filled in while the cascades are placed.
    if (out != nullptr)
        *out = parameters;
    ++g_MapsDrawn;
    if (IsRenderTraceEnabled())
    {
        const GameObject* owner = const_cast<Light&>(light).GetGameObject();
        ConsolePrintf("  shadow map of light \"%s\" (type %d): %dx%d, %d %s, %d casters\n",
                      owner != nullptr ? owner->GetName() : "", type, layout.width, layout.height,
                      g_LastReport.cascades, type == kLightPoint ? "faces" : "cascades", g_LastReport.casters);
    }
    return texture;
}

namespace ShadowMapsUnit
{
// Kept by instance ID: a destroyed material is made again on the next call.
int32_t g_BlurMaterial = 0;
int32_t g_RotatedBlurMaterial = 0;

// Returns the material kept in slot, making it on first use and storing its ID there. It gives
// null when the mapper or the shader is missing, and the slot is then left as it was.
Material* BlurMaterial(int32_t& slot, const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    // The kept material follows the shader found (the one it was made with may be gone).
    Material* material = slot != 0 ? dynamic_cast<Material*>(PPtrResolve(slot)) : nullptr;
    if (material != nullptr)
    {
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    // A failed creation stores 0, so the next call tries again.
    slot = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace ShadowMapsUnit

float ScreenShadowBlurScale(float softness, float windowWidth, float windowHeight)
{
    // The blur widens with the window area, from 1 at 640 x 480 or less up to 2. At 800 x 600 the
    // factor is 480000 / 307200 = 1.5625, so a softness of 4 becomes 6.25.
    return softness * std::clamp(windowWidth * windowHeight / (640.0f * 480.0f), 1.0f, 2.0f);
}

// Takes over source: on success it goes back to the pool and a new blurred texture is returned,
// otherwise source itself is returned. The caller must go on with the returned texture only and
// release that one. farDistance is used as a divisor and must not be 0.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* source, float farDistance, float softness, float softnessFade)
{
    using namespace ShadowMapsUnit;
    if (source == nullptr)
        return nullptr;
    Material* rotated = BlurMaterial(g_RotatedBlurMaterial, "Hidden/Shadow-ScreenBlurRotated");
    Material* plain = BlurMaterial(g_BlurMaterial, "Hidden/Shadow-ScreenBlur");
    Material* material = nullptr;
    // The rotated blur is preferred when its shader is supported, with the softness reduced to 80
    // percent; otherwise the plain one is used, which may be null.
    if (rotated != nullptr && rotated->GetShader() != nullptr && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        softness *= 0.8f;
    }
    else
        material = plain;
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    // Neither blur: the shadows stay as collected rather than drawn with no material.
    if (material == nullptr || pool == nullptr)
        return source;
    static const FastPropertyName s_BlurParams("movra_ShadowBlurParams");
    // Scales depth differences by the far distance: a far distance of 100 gives 0.002 and 0.04
    // times the fade.
    Prismel::GetGlobalProperties().SetVector(s_BlurParams.index, 0.2f / farDistance, 4.0f / farDistance * softnessFade,
                                             0.0f, 0.0f);
    // Point sampling, so each tap reads one stored value.
    source->SetFilterMode(0);
    source->ApplySettings();
    RenderTexture* target = pool->GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, 0, 1);
    if (target == nullptr)
        return source;
    RenderTexture::SetActive(target, 0, -1, 12);
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const Rectf window = GetRenderManager().GetWindowRect();
    const float s = ScreenShadowBlurScale(softness, window.width, window.height);
    // Eight scattered sample offsets, each component between -1 and 1, which are scaled below.
    static const float kTaps[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                      {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                                      {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};
    static const char* const kNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                          "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
    for (int i = 0; i < 8; ++i)
    {
        MaterialColor offset;
        // Turns the offset from texels into texture coordinates, so the blur width in texels does
        // not depend on the size of source.
        offset.r = kTaps[i][0] * s * source->GetTexelSizeX();
        offset.g = kTaps[i][1] * s * source->GetTexelSizeY();
        material->SetColor(FastPropertyName(kNames[i]).index, offset);
    }
    static const FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, source);
    // Restores the device matrices when it goes out of scope, which undoes the full-screen
    // projection set below on the way out.
    GfxMatrixStateSaver saved(device);
    const float clear[4] = {1, 0, 1, 0};
    device.Clear(1, clear, 1.0f, 0);
    LoadFullScreenOrtho(device);
    // One quad over the unit square with matching texture coordinates copies the whole source
    // through the blur.
    if (material->SetPass(0) != nullptr)
    {
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
        device.ImmediateVertex(1.0f, 0.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
        device.ImmediateVertex(1.0f, 1.0f, 0.0f);
        device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
        device.ImmediateVertex(0.0f, 1.0f, 0.0f);
        device.ImmediateEnd();
    }
    // Released only after the quad that reads it has been drawn.
    pool->ReleaseTempBuffer(source);
    device.SetWireframe(wireframe);
    return target;
}
