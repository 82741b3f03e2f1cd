#pragma once
// Vertex normals from triangles: each vertex gets the normalised sum of the face normals of
// its triangles, weighted by their areas.
#include <cstddef>
#include <cstdint>

// Positions and normals are 3-float vectors at the given byte strides. Triangles naming a
// vertex at or past vertexCount are left out; a vertex in no triangle gets (0, 0, 0).
void CalculateVertexNormals(const void* positions, size_t positionStride, const uint32_t* indices, int vertexCount,
                            int triangleCount, void* normals, size_t normalStride);
