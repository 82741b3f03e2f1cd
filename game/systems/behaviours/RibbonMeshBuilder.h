#pragma once
// RibbonMeshBuilder: a closed vertical band through a list of points (from 1 below to 2
// above each point), put into the mesh of a game object's mesh filter. The texture
// repeats every 5 units of the path's ground length; the last quad closes the band back
// to the first point.
#include <cstdint>
#include <vector>

#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct GameObject;
}

namespace Game
{
namespace RibbonMeshBuilder
{
// The most points one band takes: 2 vertices per point must fit a 16-bit index mesh.
inline constexpr int32_t kMaxPoints = 32767;

struct Band
{
    std::vector<MovraEngine::Vector3> vertices;
    std::vector<MovraEngine::Vector2> uvs;
    std::vector<int32_t> triangles;
};
// The band of the points; empty for fewer than 2.
Band MakeBand(const std::vector<MovraEngine::Vector3>& points);
// Fewer than 2 points: nothing. A game object without a mesh filter throws the run
// time's null-reference exception.
void Build(MovraEngine::GameObject* go, const std::vector<MovraEngine::Vector3>& points);
} // namespace RibbonMeshBuilder
} // namespace Game
