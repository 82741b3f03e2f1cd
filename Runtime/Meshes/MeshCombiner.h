#pragma once
// Combining meshes: the vertices of several meshes, each with a transform, concatenated
// into one mesh, and their chosen sub-meshes' triangles into one sub-mesh or one per input.
// Scripts combine into a mesh of their own; static batching combines scenery once.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"

class Mesh;

// One input of a combination.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform;
    // uv2 scale x, y and offset x, y.
    float lightmapScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // Base vertex of the instance when indices are combined with instance offsets.
    int32_t vertexOffset = 0;
};

namespace StaticBatchingUtility
{
// 16-bit indices address at most this many combined vertices.
constexpr uint32_t kMaxCombinedVertices = 65535;

// Whether the instance takes part: a mesh with a vertex block and the chosen sub-mesh.
bool IsValidInstance(const CombineInstance& instance);
// Vertices of the valid instances, in order.
uint32_t CountCombinedVertices(const std::vector<CombineInstance>& instances);

// Fills target with the valid instances' vertices (all of each mesh's vertices), named
// `name`. False, with an error and target unchanged, past kMaxCombinedVertices.
bool CombineVertices(const std::vector<CombineInstance>& instances, const char* name, Mesh& target, bool useMatrices);
// One sub-mesh of all triangles (merge) or one per instance.
void CombineIndices(const std::vector<CombineInstance>& instances, Mesh& target, bool mergeSubMeshes,
                    bool useInstanceVertexOffsets);
// The instance's triangles with its base vertex added (reversed under a mirroring transform)
// into out; answers their count. runningOffset advances by the mesh's vertex count.
uint32_t CopyInstanceIndices(std::vector<uint32_t>& temporary, const CombineInstance& instance,
                             bool useInstanceVertexOffset, uint32_t& runningOffset, uint16_t* out);
} // namespace StaticBatchingUtility
