#pragma once
// The static batching combiner: which game objects qualify, in which order they are
// combined (by material, then lightmap), where batches are cut (64,000 vertices), and how
// each renderer is pointed at its part of the combined mesh. Merging vertices and indices
// is native (StaticBatchingUtility's two internal calls).
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct MeshSubsetCombineUtility : tressel::Object
{
    // One source mesh of a batch.
    struct MeshInstance
    {
        int32_t meshInstanceID = 0;
        // From the mesh's space into the batch root's space.
        Matrix4x4 transform;
        Vector4 lightmapTilingOffset;
    };
    // One source sub-mesh of a batch.
    struct SubMeshInstance
    {
        int32_t meshInstanceID = 0;
        // Vertices of the batch before this mesh.
        int32_t vertexOffset = 0;
        int32_t gameObjectInstanceID = 0;
        int32_t subMeshIndex = 0;
        Matrix4x4 transform;
    };
};

struct StaticBatchCombiner : tressel::Object
{
    // The most vertices one combined mesh holds (below what 16-bit indices address).
    static constexpr int32_t kMaxBatchVertices = 64000;

    // Every live game object at or below the root (all of them without a root), only the
    // static-batchable ones with the flag, combined under the root.
    static void CombineRoot(GameObject* staticBatchRoot, bool staticOnly);
    static void Combine(tressel::ArrayOf<GameObject*>* gameObjects, GameObject* staticBatchRoot);
    static void MakeBatch(tressel::List<MeshSubsetCombineUtility::MeshInstance>* meshes,
                          tressel::List<MeshSubsetCombineUtility::SubMeshInstance>* subsets,
                          tressel::List<GameObject*>* subsetGameObjects, Transform* staticBatchRootTransform,
                          int32_t batchIndex);
    // The ordering of the combine: shared material's instance ID, then lightmap index.
    static int32_t CompareGameObjects(GameObject* a, GameObject* b);
};
} // namespace MovraEngine
