#pragma once
// The scratch card's quad for the surface's suite and its benchmark: corners at ±halfWidth and
// ±halfHeight, texture coordinates 0..1 from its lower left.
#include <cstdint>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"

namespace ScratchCard
{
inline MovraEngine::Mesh* NewQuadMesh(float halfWidth, float halfHeight)
{
    using MovraEngine::Vector2;
    using MovraEngine::Vector3;
    MovraEngine::Mesh* mesh = MovraEngine::Mesh::New();
    auto* positions = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
    auto* uvs = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 4);
    auto* triangles = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 6);
    const Vector3 corners[] = {
        {-halfWidth, -halfHeight, 0}, {halfWidth, -halfHeight, 0}, {halfWidth, halfHeight, 0}, {-halfWidth, halfHeight, 0}};
    const Vector2 coords[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int32_t order[] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
    {
        positions->Items()[i] = corners[i];
        uvs->Items()[i] = coords[i];
    }
    for (int i = 0; i < 6; ++i)
        triangles->Items()[i] = order[i];
    mesh->set_vertices(positions);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    return mesh;
}
} // namespace ScratchCard
