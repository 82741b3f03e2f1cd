/*
 * Turns a path into two rows of vertices joined by quads and loads them into a mesh. MakeBand does
 * the pure geometry in vectors; Build checks the object, then copies the three lists into run-time
 * arrays. Fewer than two points leave the existing mesh untouched.
 */
#include "game/systems/behaviours/RibbonMeshBuilder.h"

#include <cmath>

#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game::RibbonMeshBuilder
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

Band MakeBand(const std::vector<Vector3>& points)
{
    Band band;
    const size_t n = points.size();
    if (n < 2)
        return band;
    // n points give n quads, the closing one included, at six indices each: three points make 6
    // vertices and 18 indices.
    band.vertices.resize(2 * n);
    band.uvs.resize(2 * n);
    band.triangles.resize(6 * n);
    float walked = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3& p = points[i];
        if (i > 0)
        {
            // Height is left out, so a climb adds no length: 10 units along the ground give u = 2,
            // two texture repeats.
            const float dx = p.x - points[i - 1].x;
            const float dz = p.z - points[i - 1].z;
            walked += std::sqrt(dx * dx + dz * dz);
        }
        band.vertices[2 * i] = Vector3(p.x, p.y - 1.0f, p.z);
        band.vertices[2 * i + 1] = Vector3(p.x, p.y + 2.0f, p.z);
        const float u = walked * 0.2f;
        band.uvs[2 * i] = Vector2(u, 0.0f);
        band.uvs[2 * i + 1] = Vector2(u, 1.0f);
    }
    for (size_t i = 1; i < n; ++i)
    {
        const int32_t a = static_cast<int32_t>(2 * (i - 1));
        // Even indices are the lower edge, odd ones the upper. For i = 2, a is 2 and the triangles
        // are 2,3,4 and 3,5,4.
        const int32_t quad[6] = {a, a + 1, a + 2, a + 1, a + 3, a + 2};
        for (int k = 0; k < 6; ++k)
            band.triangles[6 * (i - 1) + k] = quad[k];
    }
    // Same winding as the other quads, with vertices 0 and 1 as the far side: for three points f
    // is 4, giving 4,5,0 and 5,1,0.
    const int32_t f = static_cast<int32_t>(2 * (n - 1));
    const int32_t closing[6] = {f, f + 1, 0, f + 1, 1, 0};
    for (int k = 0; k < 6; ++k)
        band.triangles[6 * (n - 1) + k] = closing[k];
    return band;
}

namespace
{
template <class T>
tressel::ArrayOf<T>* ToArray(const std::vector<T>& items)
{
    auto* array = tressel::NewArrayOf<T>(tressel::ClassOf<T>(), static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array->Items()[i] = items[i];
    return array;
}
} // namespace

void Build(MovraEngine::GameObject* go, const std::vector<Vector3>& points)
{
    if (points.size() < 2)
        return;
    if (go == nullptr)
        tressel::RaiseNullReferenceEmpty();
    Band band = MakeBand(points);
    auto* filter = go->GetComponent<MovraEngine::MeshFilter>();
    if (filter == nullptr)
        tressel::RaiseNullReferenceEmpty();
    MovraEngine::Mesh* mesh = filter->get_mesh();
    if (mesh == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The old data goes first and the triangles come last, since their indices refer to the
    // vertices just set.
    mesh->Clear();
    mesh->set_vertices(ToArray(band.vertices));
    mesh->set_uv(ToArray(band.uvs));
    mesh->set_triangles(ToArray(band.triangles));
}
} // namespace Game::RibbonMeshBuilder
