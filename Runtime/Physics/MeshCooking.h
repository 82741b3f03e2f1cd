#pragma once
// The physics module's cooking, until a simulation takes its place: a cooked mesh keeps the
// mesh's triangles with welded positions, and a cooked stream is the same data as bytes
// (kind, vertex count and index count as 32-bit values, then the positions and the 16-bit
// indices), so a mesh made from a stream equals the one cooked directly.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector3.h"

class Mesh;
struct Matrix4x4f;

struct PhysicsMesh
{
    int kind = 0;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
};

struct PhysicsCookedStream
{
    std::vector<uint8_t> bytes;
};

// Null for a mesh without triangles.
PhysicsMesh* CookPhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& transform);
PhysicsCookedStream* CookPhysicsMeshStream(const Mesh& mesh, int kind);
// Null, with an error, for bytes of another kind or not in the cooked form.
PhysicsMesh* PhysicsMeshFromStream(int kind, const PhysicsCookedStream& stream);
