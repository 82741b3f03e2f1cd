/*
 * Generates the built-in shapes in code and maps their type numbers to names and back.
 * BuildPrimitiveMesh picks a generator, which appends vertices and triangle indices to a temporary
 * Geometry, and then copies the result into the mesh's vertex channels and index buffer. The
 * curved sides, flat faces and plane are laid out as vertex grids joined by one routine, so they
 * share its winding; the cylinder's caps are fans.
 */
#include "Runtime/Meshes/PrimitiveMeshes.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/VertexData.h"

namespace PrimitiveMeshesUnit
{
// Indexed directly by the primitive type, so the order has to follow the enumeration from sphere
// to quad. The names do not share one prefix and are matched as whole strings.
const char* const kPrimitiveMeshNames[] = {"New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx",
                                           "Cube.fbx",       "New-Plane.fbx",   "Quad.fbx"};
constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24;
constexpr int kRings = 16;

// Positions, normals and uvs are parallel arrays of equal length, which holds as long as vertices
// are added through Add.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;

    // Returns the new vertex's index in 16 bits. The largest shape here, the capsule, has 18 * 25
    // = 450 vertices, far below the limit of 65536.
    uint16_t Add(const Vector3f& p, const Vector3f& n, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint16_t>(positions.size() - 1);
    }
    // A grid of rows x columns vertices, already added from first, joined into quads.
    void JoinGrid(uint16_t first, int rows, int columns)
    {
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c)
            {
                // a and b are neighbours in one row, d and e lie below them in the next. With
                // first 0 and 25 columns, row 1 and column 2 give a = 27, b = 28, d = 52, e = 53.
                // The cross product of a-to-b and a-to-d points to the visible side, so rows must
                // be added top down and columns left to right as seen from there.
                const uint16_t a = static_cast<uint16_t>(first + r * columns + c);
                const uint16_t b = static_cast<uint16_t>(a + 1);
                const uint16_t d = static_cast<uint16_t>(a + columns);
                const uint16_t e = static_cast<uint16_t>(d + 1);
                indices.insert(indices.end(), {a, b, d, b, e, d});
            }
    }
};

// Latitude rings from the top pole down; the upper half is lifted by halfBody and the
// lower half lowered by it, with the equator ring doubled when halfBody is not 0, so a
// capsule's straight body lies between the two equators.
void AddRoundBody(Geometry& g, float radius, float halfBody)
{
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    std::vector<std::pair<float, float>> rows; // polar angle, y offset
    for (int r = 0; r <= kRings; ++r)
    {
        // With 16 rings, r = 8 is the equator. The sphere gets 17 rows, the capsule 18, because
        // its equator appears once at each offset.
        const float phi = kPi * static_cast<float>(r) / kRings;
        if (r * 2 < kRings)
            rows.push_back({phi, halfBody});
        else if (r * 2 > kRings)
            rows.push_back({phi, -halfBody});
        else
        {
            rows.push_back({phi, halfBody});
            if (halfBody != 0.0f)
                rows.push_back({phi, -halfBody});
        }
    }
    const float height = 2.0f * (radius + halfBody);
    for (const auto& [phi, offset] : rows)
        for (int s = 0; s <= kSegments; ++s)
        {
            const float theta = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const Vector3f n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            const Vector3f p(n.x * radius, n.y * radius + offset, n.z * radius);
            // v runs from 0 at the bottom to 1 at the top by height: for the capsule height is 2 *
            // (0.5 + 0.5) = 2, and its equator at y = 0.5 gets v = 0.75.
            g.Add(p, n, Vector2f(static_cast<float>(s) / kSegments, (p.y + height * 0.5f) / height));
        }
    g.JoinGrid(first, static_cast<int>(rows.size()), kSegments + 1);
}

void AddCylinder(Geometry& g)
{
    const float radius = 0.5f;
    const uint16_t side = static_cast<uint16_t>(g.positions.size());
    for (int row = 0; row < 2; ++row)
    {
        const float y = row == 0 ? 1.0f : -1.0f;
        for (int s = 0; s <= kSegments; ++s)
        {
            const float theta = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const Vector3f n(std::cos(theta), 0.0f, std::sin(theta));
            g.Add(Vector3f(n.x * radius, y, n.z * radius), n,
                  Vector2f(static_cast<float>(s) / kSegments, row == 0 ? 1.0f : 0.0f));
        }
    }
    g.JoinGrid(side, 2, kSegments + 1);
    for (int cap = 0; cap < 2; ++cap)
    {
        const float y = cap == 0 ? 1.0f : -1.0f;
        const Vector3f n(0.0f, y, 0.0f);
        // The caps have vertices of their own, as their normals point along y while the side's
        // point outwards; sharing them would round off the edge's shading.
        const uint16_t centre = g.Add(Vector3f(0.0f, y, 0.0f), n, Vector2f(0.5f, 0.5f));
        for (int s = 0; s <= kSegments; ++s)
        {
            const float theta = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const float c = std::cos(theta);
            const float sn = std::sin(theta);
            g.Add(Vector3f(c * radius, y, sn * radius), n, Vector2f(0.5f + c * 0.5f, 0.5f + sn * 0.5f));
        }
        for (int s = 0; s < kSegments; ++s)
        {
            // The rim follows its centre directly. At s = 23, b is centre + 25, the repeated
            // closing vertex, so no wrap-around is needed.
            const uint16_t a = static_cast<uint16_t>(centre + 1 + s);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            // The two caps face opposite ways, so their triangles run in opposite directions.
            if (cap == 0)
                g.indices.insert(g.indices.end(), {centre, b, a});
            else
                g.indices.insert(g.indices.end(), {centre, a, b});
        }
    }
}

// One unit face of a box centred on the origin, facing along normal, wound as the grids.
void AddFace(Geometry& g, const Vector3f& normal, const Vector3f& right, const Vector3f& up)
{
    const Vector3f centre = normal * 0.5f;
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 2; ++u)
        {
            const float su = u == 0 ? -0.5f : 0.5f;
            // The upper row comes first, as JoinGrid expects. The winding agrees with normal only
            // when normal equals up cross right, a rule the calls in AddCube and AddQuad keep.
            const float sv = v == 0 ? 0.5f : -0.5f;
            g.Add(centre + right * su + up * sv, normal, Vector2f(static_cast<float>(u), 1.0f - static_cast<float>(v)));
        }
    g.JoinGrid(first, 2, 2);
}

void AddCube(Geometry& g)
{
    // Six separate faces give 24 vertices, so each corner exists three times, once for each
    // normal.
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddFace(g, -z, x, y);
    AddFace(g, z, -x, y);
    AddFace(g, x, z, y);
    AddFace(g, -x, -z, y);
    AddFace(g, y, x, z);
    AddFace(g, -y, x, -z);
}

void AddPlane(Geometry& g)
{
    const int cells = 10;
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    for (int r = 0; r <= cells; ++r)
        for (int c = 0; c <= cells; ++c)
        {
            const float u = static_cast<float>(c) / cells;
            const float v = static_cast<float>(r) / cells;
            // Ten cells a side need 11 * 11 = 121 vertices. z falls from 5 to -5 as r grows, which
            // makes the upper side, along +y, the visible one.
            g.Add(Vector3f(u * 10.0f - 5.0f, 0.0f, 5.0f - v * 10.0f), Vector3f(0, 1, 0), Vector2f(u, 1.0f - v));
        }
    g.JoinGrid(first, cells + 1, cells + 1);
}

void AddQuad(Geometry& g)
{
    // AddFace places the face at z = -0.5 and the loop moves it to 0. The loop covers all
    // positions in g, so g must hold nothing else.
    AddFace(g, Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    // The quad lies in the xy plane through the origin.
    for (Vector3f& p : g.positions)
        p.z = 0.0f;
}
} // namespace PrimitiveMeshesUnit

const char* GetPrimitiveMeshName(int type)
{
    using namespace PrimitiveMeshesUnit;
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    return kPrimitiveMeshNames[type];
}

int FindPrimitiveMeshType(const std::string& name)
{
    using namespace PrimitiveMeshesUnit;
    // An exact, case-sensitive comparison; -1 means that no primitive has the name.
    for (int type = kPrimitiveSphere; type <= kPrimitiveQuad; ++type)
        if (name == kPrimitiveMeshNames[type])
            return type;
    return -1;
}

bool BuildPrimitiveMesh(int type, Mesh& mesh)
{
    using namespace PrimitiveMeshesUnit;
    Geometry g;
    switch (type)
    {
    case kPrimitiveSphere: AddRoundBody(g, 0.5f, 0.0f); break;
    case kPrimitiveCapsule: AddRoundBody(g, 0.5f, 0.5f); break;
    case kPrimitiveCylinder: AddCylinder(g); break;
    case kPrimitiveCube: AddCube(g); break;
    case kPrimitivePlane: AddPlane(g); break;
    case kPrimitiveQuad: AddQuad(g); break;
    default: return false;
    }
    const uint32_t count = static_cast<uint32_t>(g.positions.size());
    // An unknown type has already returned, leaving the mesh untouched. From here its old contents
    // are gone, even if SetIndices fails and the result is false.
    mesh.Clear(false);
    mesh.ResizeVerticesDefault(count, kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0);
    VertexData& data = mesh.GetVertexData();
    // Fetched after the resize, which creates the three channels these iterators walk.
    StrideIterator<Vector3f> positions = data.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<Vector3f> normals = data.GetChannelIterator<Vector3f>(kVertexChannelNormal);
    StrideIterator<Vector2f> uvs = data.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = g.positions[i];
        normals[i] = g.normals[i];
        uvs[i] = g.uvs[i];
    }
    if (!mesh.SetIndices(g.indices.data(), g.indices.size(), kTopologyTriangles))
        return false;
    // Done last because the bounds depend on the positions copied above.
    mesh.RecalculateBounds();
    return true;
}
