/*
 * Generates the closed meshes of light volumes in code: an icosphere, an icosahedron and a
 * pyramid. BuildLightVolumeMesh fills a scratch Volume, corrects its winding, scales the two round
 * shapes until their flat faces enclose the unit sphere, and hands the arrays to the mesh. Scaling
 * has to follow subdivision, because each split changes the face planes. The two lookups translate
 * between a type number and its name.
 */
#include "Runtime/Camera/Rendering/LightVolumeMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/Mesh.h"

namespace LightVolumeMeshesUnit
{
// Indexed by the volume type, so the order has to follow the type values.
const char* const kLightVolumeMeshNames[] = {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"};

struct Volume
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
};

// Indices are 16-bit, which limits a volume to 65536 vertices; the icosphere grows from 12 to 42
// to 162.
uint16_t AddVertex(Volume& v, const Vector3f& p)
{
    v.positions.push_back(p);
    return static_cast<uint16_t>(v.positions.size() - 1);
}

void MakeIcosahedron(Volume& v)
{
    // With t the golden ratio, these twelve points are the corners of a regular icosahedron;
    // normalising puts them on the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f corners[12] = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const Vector3f& c : corners)
        AddVertex(v, Normalize(c));
    const uint16_t faces[60] = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    v.indices.assign(faces, faces + 60);
}

// Splits every triangle into four, the new corners pushed out onto the unit sphere.
void Subdivide(Volume& v)
{
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
    auto middle = [&](uint16_t a, uint16_t b) {
        // Two triangles sharing an edge can name it in opposite directions, so the key is sorted:
        // 5-11 and 11-5 find one vertex. Without sharing, the first split would give 72 vertices
        // instead of 42.
        const std::pair<uint16_t, uint16_t> key(std::min(a, b), std::max(a, b));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const uint16_t index = AddVertex(v, Normalize((v.positions[a] + v.positions[b]) * 0.5f));
        middles.emplace(key, index);
        return index;
    };
    std::vector<uint16_t> split;
    split.reserve(v.indices.size() * 4);
    for (size_t i = 0; i + 2 < v.indices.size(); i += 3)
    {
        const uint16_t a = v.indices[i], b = v.indices[i + 1], c = v.indices[i + 2];
        const uint16_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, each keeping the parent's winding.
        split.insert(split.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    v.indices.swap(split);
}

void MakePyramid(Volume& v)
{
    // The apex is at the origin and the square base at z = 1 reaches 1 to each side, a 90 degree
    // opening.
    AddVertex(v, Vector3f(0, 0, 0));
    AddVertex(v, Vector3f(-1, -1, 1));
    AddVertex(v, Vector3f(1, -1, 1));
    AddVertex(v, Vector3f(1, 1, 1));
    AddVertex(v, Vector3f(-1, 1, 1));
    v.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
}

// Turns every triangle so that (b - a) x (c - a) points away from `inside`, the way the
// primitive meshes face outwards.
void FaceOutwards(Volume& v, const Vector3f& inside)
{
    for (size_t i = 0; i + 2 < v.indices.size(); i += 3)
    {
        const Vector3f& a = v.positions[v.indices[i]];
        const Vector3f& b = v.positions[v.indices[i + 1]];
        const Vector3f& c = v.positions[v.indices[i + 2]];
        // For the pyramid's first face the cross product is (0, 2, 2) and the centre lies at (0,
        // -0.67, 0.17) from the inside point; the dot product is -1, so 0, 1, 2 becomes 0, 2, 1.
        if (Dot(Cross(b - a, c - a), (a + b + c) * (1.0f / 3.0f) - inside) < 0.0f)
            std::swap(v.indices[i + 1], v.indices[i + 2]);
    }
}

// Grows the volume about the origin until no face plane lies nearer than 1.
void EncloseUnitSphere(Volume& v)
{
    // Starting at 1 means the volume never shrinks. The icosahedron's faces lie about 0.795 from
    // the origin, which gives a scale near 1.26.
    float nearest = 1.0f;
    for (size_t i = 0; i + 2 < v.indices.size(); i += 3)
    {
        const Vector3f& a = v.positions[v.indices[i]];
        const Vector3f n = Normalize(Cross(v.positions[v.indices[i + 1]] - a, v.positions[v.indices[i + 2]] - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    // A hair more than needed, so the light's last pixels are never cut by rounding.
    const float scale = 1.001f / nearest;
    for (Vector3f& p : v.positions)
        p = p * scale;
}
} // namespace LightVolumeMeshesUnit

const char* GetLightVolumeMeshName(int type)
{
    if (type < kLightVolumeIcosphere || type > kLightVolumePyramid)
        return nullptr;
    return LightVolumeMeshesUnit::kLightVolumeMeshNames[type];
}

int FindLightVolumeMeshType(const std::string& name)
{
    for (int type = kLightVolumeIcosphere; type <= kLightVolumePyramid; ++type)
        if (name == LightVolumeMeshesUnit::kLightVolumeMeshNames[type])
            return type;
    return -1;
}

bool BuildLightVolumeMesh(int type, Mesh& mesh)
{
    using namespace LightVolumeMeshesUnit;
    Volume v;
    switch (type)
    {
    case kLightVolumeIcosphere:
        MakeIcosahedron(v);
        Subdivide(v);
        Subdivide(v);
        break;
    case kLightVolumeIcosahedron: MakeIcosahedron(v); break;
    case kLightVolumePyramid: MakePyramid(v); break;
    default: return false;
    }
    // The pyramid's side planes pass through the origin, where the test would give 0 and decide
    // nothing, so it needs a point within the body.
    FaceOutwards(v, type == kLightVolumePyramid ? Vector3f(0, 0, 0.5f) : Vector3f(0, 0, 0));
    // For the same reason the pyramid is not scaled: its nearest plane distance is 0, and the
    // scale would divide by it.
    if (type != kLightVolumePyramid)
        EncloseUnitSphere(v);
    mesh.Clear(false);
    mesh.SetVertices(v.positions.data(), v.positions.size());
    // On failure the mesh has already been cleared and given the new vertices, so its former
    // content is gone.
    if (!mesh.SetIndices(v.indices.data(), v.indices.size(), kTopologyTriangles))
        return false;
    mesh.RecalculateBounds();
    return true;
}
