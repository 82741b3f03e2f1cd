#pragma once
// Merges vertices whose positions are exactly equal before a mesh is handed to the
// physics module: positions only are compared, so vertices that differ in normals or
// texture coordinates but share a position become one.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector3.h"

// True when some vertices merged: the vertex list then holds the kept vertices in their
// first-seen order, every index is replaced by its vertex's new position, and remap[i]
// gives the new position of old vertex i. False leaves vertices and indices untouched
// (remap is still filled, as the identity).
bool WeldVertices(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices, std::vector<int>& remap);
