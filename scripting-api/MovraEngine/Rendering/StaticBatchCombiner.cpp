/*
 * Merges the meshes of many game objects into larger combined meshes, so that objects with the
 * same material end up next to each other. CombineRoot gathers candidates from the scene and hands
 * them to Combine, which sorts them, skips unsuitable ones and collects mesh and sub-mesh records
 * until the vertex limit is reached. MakeBatch then has the native side build the combined mesh
 * and points each renderer at its part of it. The subset list and the list of game objects run in
 * parallel: entry i of both describes sub-mesh i of the combined mesh.
 */
#include "scripting-api/MovraEngine/Rendering/StaticBatchCombiner.h"

#include <algorithm>
#include <string>

#include "base/FormatString.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::List;
using MeshInstance = MeshSubsetCombineUtility::MeshInstance;
using SubMeshInstance = MeshSubsetCombineUtility::SubMeshInstance;

namespace
{
// Has no members of its own to declare; it is registered as the enclosing class of the two records
// below, whose names carry it before the slash.
ClassDef<MeshSubsetCombineUtility> s_MeshSubsetCombineUtility(kEngineImageName, "MovraEngine",
                                                              "MeshSubsetCombineUtility", nullptr,
                                                              tressel::kTypeSealed);
// Arrays of this record go to the native vertex merge, so the field order under sequential layout
// is part of that interface.
ClassDef<MeshInstance> s_MeshInstance(kEngineImageName, "MovraEngine", "MeshSubsetCombineUtility/MeshInstance",
                                      [](ClassBuilder<MeshInstance>& c) {
    c.Field("meshInstanceID", &MeshInstance::meshInstanceID);
    c.Field("transform", &MeshInstance::transform);
    c.Field("lightmapTilingOffset", &MeshInstance::lightmapTilingOffset);
}, tressel::kTypeSequentialLayout | tressel::kTypeSealed);
// Arrays of this record go to the native index merge; as above, the field order must not change on
// one side alone.
ClassDef<SubMeshInstance> s_SubMeshInstance(kEngineImageName, "MovraEngine",
                                            "MeshSubsetCombineUtility/SubMeshInstance",
                                            [](ClassBuilder<SubMeshInstance>& c) {
    c.Field("meshInstanceID", &SubMeshInstance::meshInstanceID);
    c.Field("vertexOffset", &SubMeshInstance::vertexOffset);
    c.Field("gameObjectInstanceID", &SubMeshInstance::gameObjectInstanceID);
    c.Field("subMeshIndex", &SubMeshInstance::subMeshIndex);
    c.Field("transform", &SubMeshInstance::transform);
}, tressel::kTypeSequentialLayout | tressel::kTypeSealed);

ClassDef<StaticBatchCombiner> s_StaticBatchCombiner(kEngineImageName, "MovraEngine", "StaticBatchCombiner",
                                                    [](ClassBuilder<StaticBatchCombiner>& c) {
    c.Method<&StaticBatchCombiner::CombineRoot>("CombineRoot");
    c.Method<&StaticBatchCombiner::Combine>("Combine");
    c.Method<&StaticBatchCombiner::MakeBatch>("MakeBatch");
    c.Method<&StaticBatchCombiner::CompareGameObjects>("CompareGameObjects");
}, kStaticClass);

constexpr const char* kCombinedMeshName = "Combined Mesh";
constexpr const char* kSceneRootName = "scene";

// The test uses the engine's own conversion to bool rather than a plain pointer comparison, and an
// object that fails it yields null.
MeshFilter* MeshFilterOf(GameObject* gameObject)
{
    return MovraEngine::Object::op_Implicit(gameObject) ? gameObject->GetComponent<MeshFilter>() : nullptr;
}

// Looks up the base class Renderer, so derived renderers qualify as well. A renderer that fails
// the engine's bool conversion is turned into a plain null, which lets callers compare with
// nullptr alone.
Renderer* RendererOf(MeshFilter* filter)
{
    if (!MovraEngine::Object::op_Implicit(filter))
        return nullptr;
    Renderer* renderer = AsInstance<Renderer>(filter->GetComponent(TypeOfClass<Renderer>()));
    return MovraEngine::Object::op_Implicit(renderer) ? renderer : nullptr;
}

// Compares instead of subtracting, because a difference can overflow: -2000000000 against
// 2000000000 gives -1 here, while their difference does not fit 32 bits.
int32_t CompareInts(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Copies count elements rather than handing out the list's backing array, which can be longer than
// the list. The result is also independent of the list, which Combine clears between batches.
template <class T>
ArrayOf<T>* ListToArray(List<T>* list)
{
    const int32_t count = tressel::ListCount(list);
    auto* array = tressel::NewArrayOf<T>(tressel::ClassOf<T>(), count);
    for (int32_t i = 0; i < count; ++i)
        array->Items()[i] = list->items->Items()[i];
    return array;
}

// The first batch has no number and later ones count from 2: without a root, index 0 gives
// "Combined Mesh (root: scene)" and index 1 gives "Combined Mesh (root: scene) 2".
std::string CombinedMeshName(Transform* root, int32_t batchIndex)
{
    const std::string rootName =
        MovraEngine::Object::op_Implicit(root) ? tressel::StringToUtf8(root->get_name()) : std::string(kSceneRootName);
    std::string name = FormatString("%s (root: %s)", kCombinedMeshName, rootName.c_str());
    if (batchIndex > 0)
        name += FormatString(" %d", batchIndex + 1);
    return name;
}
} // namespace

int32_t StaticBatchCombiner::CompareGameObjects(GameObject* a, GameObject* b)
{
    // The same object on both sides is equal without any component lookup.
    if (a == b)
        return 0;
    Renderer* ra = RendererOf(MeshFilterOf(a));
    Renderer* rb = RendererOf(MeshFilterOf(b));
    auto materialID = [](Renderer* renderer) {
        // A missing renderer and a missing material both count as ID 0, so such objects sort
        // together.
        if (renderer == nullptr)
            return 0;
        Material* material = renderer->get_sharedMaterial();
        return MovraEngine::Object::op_Implicit(material) ? material->GetInstanceID() : 0;
    };
    const int32_t byMaterial = CompareInts(materialID(ra), materialID(rb));
    if (byMaterial != 0)
        return byMaterial;
    // Reached only when the material IDs are equal. An object without a renderer takes -1 and so
    // sorts before lightmap 0.
    return CompareInts(ra != nullptr ? ra->get_lightmapIndex() : -1, rb != nullptr ? rb->get_lightmapIndex() : -1);
}

void StaticBatchCombiner::CombineRoot(GameObject* staticBatchRoot, bool staticOnly)
{
    // The search covers all game objects, not just those under the root; the loop below narrows
    // the result down.
    ArrayOf<MovraEngine::Object*>* found = MovraEngine::Object::FindObjectsOfType(TypeOfClass<GameObject>());
    const bool hasRoot = MovraEngine::Object::op_Implicit(staticBatchRoot);
    Transform* rootTransform = hasRoot ? staticBatchRoot->get_transform() : nullptr;
    List<GameObject*>* kept = tressel::NewList<GameObject*>();
    const int32_t count = found != nullptr ? static_cast<int32_t>(found->length) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = AsInstance<GameObject>(found->Items()[i]);
        if (!MovraEngine::Object::op_Implicit(gameObject))
            continue;
        if (hasRoot)
        {
            Transform* transform = gameObject->get_transform();
            // The equality test lets the root itself through, and IsChildOf lets through what
            // hangs below it.
            if (!MovraEngine::Object::op_Equality(transform, rootTransform) && !transform->IsChildOf(rootTransform))
                continue;
        }
        if (staticOnly && !gameObject->get_isStaticBatchable())
            continue;
        tressel::ListAdd(kept, gameObject);
    }
    // The root is passed on even when there is none; Combine then works in world space.
    Combine(ListToArray(kept), staticBatchRoot);
}

void StaticBatchCombiner::Combine(ArrayOf<GameObject*>* gameObjects, GameObject* staticBatchRoot)
{
    if (gameObjects == nullptr)
        tressel::RaiseNullReference("gameObjects");
    Transform* rootTransform = MovraEngine::Object::op_Implicit(staticBatchRoot) ? staticBatchRoot->get_transform() : nullptr;
    // With the identity matrix the combined vertices stay in world space; with a root they are
    // relative to it.
    const Matrix4x4 rootInverse =
        rootTransform != nullptr ? rootTransform->get_worldToLocalMatrix() : Matrix4x4::get_identity();

    // Sorted on a copy: the caller's array keeps its order. The copy is a managed array, so
    // the collector sees the objects it holds.
    const int32_t count = static_cast<int32_t>(gameObjects->length);
    auto* sorted = tressel::NewArrayOf<GameObject*>(tressel::ClassOf<GameObject>(), count);
    std::copy_n(gameObjects->Items(), count, sorted->Items());
    // Sorting puts objects with equal material and lightmap next to each other, so a batch holds
    // them as neighbouring subsets. The sort is stable, so equal objects keep the order of the
    // input array.
    std::stable_sort(sorted->Items(), sorted->Items() + count,
                     [](GameObject* a, GameObject* b) { return CompareGameObjects(a, b) < 0; });

    // These two and the three lists describe the batch being filled. Except for batchIndex, they
    // must be reset together whenever a batch is closed.
    int32_t batchIndex = 0;
    int32_t vertexCount = 0;
    List<MeshInstance>* meshes = tressel::NewList<MeshInstance>();
    List<SubMeshInstance>* subsets = tressel::NewList<SubMeshInstance>();
    List<GameObject*>* subsetGameObjects = tressel::NewList<GameObject*>();
    for (int32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = sorted->Items()[i];
        MeshFilter* filter = MeshFilterOf(gameObject);
        if (filter == nullptr)
            continue;
        Mesh* mesh = filter->get_sharedMesh();
        if (!MovraEngine::Object::op_Implicit(mesh) || !mesh->get_canAccess())
            continue;
        Renderer* renderer = RendererOf(filter);
        // A static batch index other than 0 means the renderer already belongs to a batch, so a
        // repeated combine leaves it alone.
        if (renderer == nullptr || !renderer->get_enabled() || renderer->get_staticBatchIndex() != 0)
            continue;

        const int32_t meshVertexCount = mesh->get_vertexCount();
        // Checked before the mesh is added: 60000 vertices plus 5000 would exceed 64000, so the
        // open batch is closed first, while a sum of exactly 64000 still fits. A mesh that is over
        // the limit by itself ends up alone in its batch, and MakeBatch leaves it unmerged.
        if (vertexCount + meshVertexCount > kMaxBatchVertices)
        {
            MakeBatch(meshes, subsets, subsetGameObjects, rootTransform, batchIndex);
            tressel::ListClear(meshes);
            tressel::ListClear(subsets);
            tressel::ListClear(subsetGameObjects);
            // Counts each cut, including one where MakeBatch merged nothing, so the numbers in
            // mesh names can have gaps.
            ++batchIndex;
            vertexCount = 0;
        }

        MeshInstance instance;
        instance.meshInstanceID = mesh->GetInstanceID();
        // Read from right to left: mesh space to world space, then world space to root space.
        instance.transform = rootInverse * filter->get_transform()->get_localToWorldMatrix();
        instance.lightmapTilingOffset = renderer->get_lightmapTilingOffset();
        tressel::ListAdd(meshes, instance);

        ArrayOf<Material*>* materials = renderer->get_sharedMaterials();
        int32_t materialCount = materials != nullptr ? static_cast<int32_t>(materials->length) : 0;
        const int32_t subMeshCount = mesh->get_subMeshCount();
        if (subMeshCount > materialCount)
        {
            Debug::LogWarning(
                tressel::NewString(FormatString("Mesh '%s' has more sub-meshes (%d) than its renderer has materials "
                                                "(%d); the sub-meshes without a material are not batched.",
                                                tressel::StringToUtf8(mesh->get_name()).c_str(), subMeshCount,
                                                materialCount)
                                       .c_str()),
                renderer);
            // The renderer's material array is extended to one slot per sub-mesh, and the added
            // slots stay null.
            auto* lengthened = tressel::NewArrayOf<Material*>(tressel::ClassOf<Material>(), subMeshCount);
            for (int32_t m = 0; m < materialCount; ++m)
                tressel::SetArrayElementRef(lengthened, m, materials->Items()[m]);
            renderer->set_sharedMaterials(lengthened);
        }
        // materialCount still holds the length before the extension. With three sub-meshes and two
        // materials, two subsets are added and the third sub-mesh is left out.
        const int32_t batched = std::min(materialCount, subMeshCount);
        for (int32_t j = 0; j < batched; ++j)
        {
            SubMeshInstance subset;
            subset.meshInstanceID = instance.meshInstanceID;
            // All sub-meshes of one mesh share this offset, since vertexCount moves on only after
            // the loop. Meshes of 100 and 50 vertices get offsets 0 and 100.
            subset.vertexOffset = vertexCount;
            subset.gameObjectInstanceID = gameObject->GetInstanceID();
            subset.subMeshIndex = j;
            subset.transform = instance.transform;
            // The two lists must grow together, because MakeBatch reads both with one index.
            tressel::ListAdd(subsets, subset);
            tressel::ListAdd(subsetGameObjects, gameObject);
        }
        vertexCount += meshVertexCount;
    }
    // The loop closes a batch only when the next mesh does not fit, so the last one is still open
    // here.
    MakeBatch(meshes, subsets, subsetGameObjects, rootTransform, batchIndex);
}

void StaticBatchCombiner::MakeBatch(List<MeshInstance>* meshes, List<SubMeshInstance>* subsets,
                                    List<GameObject*>* subsetGameObjects, Transform* staticBatchRootTransform,
                                    int32_t batchIndex)
{
    // A single mesh stays as it is.
    if (tressel::ListCount(meshes) < 2)
        return;
    const std::string name = CombinedMeshName(staticBatchRootTransform, batchIndex);
    // The vertices come first, because this call returns the mesh that the index merge then fills.
    Mesh* combined = StaticBatchingUtility::InternalCombineVertices(ListToArray(meshes), tressel::NewString(name.c_str()));
    StaticBatchingUtility::InternalCombineIndices(ListToArray(subsets), combined);
    const int32_t count = tressel::ListCount(subsets);
    for (int32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = tressel::ListAt(subsetGameObjects, i);
        // The lookups are used without null checks, because Combine lists only objects for which
        // it found both a filter and a renderer.
        MeshFilter* filter = MeshFilterOf(gameObject);
        // The filter loses its source mesh here, so this has to follow both merges. An object with
        // several subsets passes through again and gets the same mesh.
        filter->set_sharedMesh(combined);
        Renderer* renderer = RendererOf(filter);
        // Maps the renderer's own sub-mesh to its position in the combined mesh. An object whose
        // two sub-meshes are subsets 3 and 4 gets the pairs (0, 3) and (1, 4).
        renderer->SetSubsetIndex(tressel::ListAt(subsets, i).subMeshIndex, i);
        renderer->set_staticBatchRootTransform(staticBatchRootTransform);
        // Switched off and on so that the engine takes up the new mesh and subset.
        renderer->set_enabled(false);
        renderer->set_enabled(true);
    }
}

namespace detail
{
// Called by the rendering registration so that the linker keeps this object file and its static
// class definitions.
void LinkStaticBatchCombiner() {}
} // namespace detail
} // namespace MovraEngine
