/*
 * Creates, stores, draws and frees renderers that live for one frame. The Add functions allocate a
 * renderer from its class's block pool, fix its matrix, bounds, material and mesh, and append it
 * to a camera's list or the scene's intermediate arrays. At draw time the mesh is looked up again
 * by identifier, so a renderer whose mesh has gone draws nothing. IntermediateRendererList owns
 * what it holds: clearing it deletes the renderers, and their blocks return to the pool or the
 * heap by size.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <new>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "base/Logging.h"

namespace IntermediateRendererUnit
{
// Null while no module has installed a hook; this code only stores it and hands it out.
StandaloneRenderHook g_StandaloneRenderHook = nullptr;

const int kRendererPoolChunkBytes = 65536;
const MemoryLabel kRendererPoolLabel = 62; // "PoolAlloc"

// Made on first use and kept to the end of the process: renderers on lists destroyed at exit
// still return their blocks.
FixedSizeAllocator& RendererPool(FixedSizeAllocator*& pool, const char* name, size_t blockSize)
{
    // The pointer comes in by reference so that the new pool lands in the caller's global. Name
    // and block size count only on the call that creates it.
    if (pool == nullptr)
        pool = new FixedSizeAllocator(name, static_cast<int>(blockSize), kRendererPoolChunkBytes, kRendererPoolLabel);
    return *pool;
}

FixedSizeAllocator* g_MeshRendererPool = nullptr;
FixedSizeAllocator* g_SortedMeshRendererPool = nullptr;

FixedSizeAllocator& MeshRendererPool()
{
    return RendererPool(g_MeshRendererPool, "MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer));
}

FixedSizeAllocator& SortedMeshRendererPool()
{
    return RendererPool(g_SortedMeshRendererPool, "MeshIntermediateRendererWithDistanceSortingOrder",
                        sizeof(MeshIntermediateRendererWithDistanceSortingOrder));
}

// A larger class derived from a pooled kind takes its memory from the general allocator; the
// sized delete sends every block back where its size says it came from.
void* TakeRendererBlock(FixedSizeAllocator& pool, size_t size)
{
    // ReturnRendererBlock repeats this test, and the two must stay alike: a heap block given to
    // the pool, or a pool block given to the heap, would corrupt memory.
    if (size > static_cast<size_t>(pool.GetBlockSize()))
        return ::operator new(size);
    void* block = pool.Allocate(size);
    // An operator new that may throw must not return null, so an empty-handed pool is turned into
    // the standard exception.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void ReturnRendererBlock(FixedSizeAllocator& pool, void* block, size_t size)
{
    if (size > static_cast<size_t>(pool.GetBlockSize()))
        ::operator delete(block);
    else
        pool.Deallocate(block);
}

void AddTo(MeshIntermediateRenderer* renderer, int layer, Camera* camera)
{
    // With a camera the renderer goes to that camera's list alone; without one it joins the
    // scene's arrays.
    if (camera != nullptr)
    {
        camera->GetIntermediateRenderers().Add(renderer, layer);
        return;
    }
    RendererScene& scene = GetRendererScene();
    AABB bounds;
    // The world box is read once, here, so the renderer must be initialized before it is added.
    renderer->GetWorldAABB(bounds);
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    // Node and box are pushed as a pair, because the two arrays are matched by index.
    scene.GetIntermediateNodes().push_back(node);
    scene.GetIntermediateBounds().push_back(bounds);
}
} // namespace IntermediateRendererUnit

void IntermediateRenderer::SetLightmapIndex(int index)
{
    // 255 is the stored mark for no lightmap, so 254 is the highest index that reads back as
    // itself; 255 reads back as -1. Values below -1 take the error branch too.
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = static_cast<uint8_t>(index);
    else
    {
        m_LightmapIndex = 255;
        ErrorString("Lightmap index must be less than 256");
    }
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_MaterialID = materialID;
    // The unsigned cast catches negatives with the same test: -1 becomes a huge number and ends as
    // layer 0. This keeps the shift in GetLayerMask within 32 bits.
    m_Layer = static_cast<unsigned>(layer) < 32u ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = worldMatrix;
    // ClassifyScale is handed this variable, so the inverse can only be computed after the call. A
    // scale of 2 gives 0.5.
    float scale = 1.0f;
    m_TransformInfo.transformType = worldMatrix.ClassifyScale(scale, 1e-5f);
    m_TransformInfo.invScale = 1.0f / scale;
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.worldAABB = TransformAABB(localBounds, worldMatrix);
    BecameVisible();
    // The matrix and both boxes above are already final, so the flags are cleared and nothing is
    // left to recompute.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void SetStandaloneRenderHook(StandaloneRenderHook hook)
{
    IntermediateRendererUnit::g_StandaloneRenderHook = hook;
}

StandaloneRenderHook GetStandaloneRenderHook()
{
    return IntermediateRendererUnit::g_StandaloneRenderHook;
}

void IntermediateRenderer::SetCustomProperties(const PropertyBlock& block)
{
    // The copy frees the caller from keeping its block alive. A second call replaces the first
    // copy, and the plain pointer must then be set again, as the next line does.
    m_OwnedProperties = std::make_unique<PropertyBlock>(block);
    m_CustomProperties = m_OwnedProperties.get();
    // FNV-1a over the values: equal blocks give equal hashes, so their draws may share a batch.
    uint32_t hash = 2166136261u;
    // The raw bytes are hashed, not the numbers: 0.0 and -0.0 compare equal but hash differently.
    // A block without values keeps the starting constant.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block.values.data());
    for (size_t i = 0; i < block.values.size() * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    m_CustomPropertiesHash = hash;
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, Mesh* mesh, const AABB& localBounds,
                                          int32_t materialID, int layer, bool castShadows, bool receiveShadows,
                                          int subMeshIndex)
{
    m_MeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    // Joining the mesh's users list lets the mesh reach this renderer through OnMeshDestroyed.
    // Without a mesh the node is unlinked, in case an earlier call had linked it.
    if (mesh != nullptr)
        mesh->GetMeshUsers().AddToFront(m_MeshUserNode);
    else
        m_MeshUserNode.Unlink();
    // On a mesh with two sub-meshes, index 5 becomes 0. A mesh with none also ends at 0, which
    // Render then rejects because 0 >= 0.
    if (mesh != nullptr && (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount()))
        subMeshIndex = 0;
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(worldMatrix, localBounds, materialID, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::OnMeshDestroyed()
{
    // The renderer stays on its list and keeps its bounds; with identifier 0, GetMesh returns null
    // and Render does nothing.
    m_MeshID = 0;
    m_MeshUserNode.Unlink();
}

void* MeshIntermediateRenderer::operator new(size_t size)
{
    // A derived class without its own operator arrives here with its larger size, which is why the
    // size is passed on.
    return IntermediateRendererUnit::TakeRendererBlock(IntermediateRendererUnit::MeshRendererPool(), size);
}

void MeshIntermediateRenderer::operator delete(void* block, size_t size)
{
    IntermediateRendererUnit::ReturnRendererBlock(IntermediateRendererUnit::MeshRendererPool(), block, size);
}

int MeshIntermediateRenderer::GetPoolChunkCount()
{
    // Asking for the count creates the pool if no renderer has been made yet.
    return IntermediateRendererUnit::MeshRendererPool().GetChunkCount();
}

void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t size)
{
    // Without its own pair of operators this class would inherit the base's and draw on the other
    // pool.
    return IntermediateRendererUnit::TakeRendererBlock(IntermediateRendererUnit::SortedMeshRendererPool(), size);
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block, size_t size)
{
    IntermediateRendererUnit::ReturnRendererBlock(IntermediateRendererUnit::SortedMeshRendererPool(), block, size);
}

int MeshIntermediateRendererWithDistanceSortingOrder::GetPoolChunkCount()
{
    return IntermediateRendererUnit::SortedMeshRendererPool().GetChunkCount();
}

Mesh* MeshIntermediateRenderer::GetMesh() const
{
    // The lookup runs on every call, and the cast gives null if the identifier belongs to another
    // kind of object.
    return m_MeshID != 0 ? dynamic_cast<Mesh*>(FindObjectByInstanceId(m_MeshID)) : nullptr;
}

void MeshIntermediateRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    // The loop has set the world matrix and the pass; without a mesh nothing is drawn.
    if (Mesh* mesh = GetMesh())
    {
        // A mesh that lost sub-meshes since the renderer was made would be drawn past its ranges.
        if (m_SubMeshIndex >= mesh->GetSubMeshCount())
            return;
        // The properties have to reach the device before the draw that uses them.
        if (m_CustomProperties != nullptr && IsGfxDeviceCreated())
            GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
        DrawMeshSubset(bindings, *mesh, m_SubMeshIndex);
    }
}

void IntermediateRendererList::Add(BaseRenderer* renderer, int layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    AABB box;
    renderer->GetWorldAABB(box);
    // From here on the list owns the renderer: ClearFrom deletes it, so callers must not, and
    // adding it twice would delete it twice.
    nodes.push_back(node);
    bounds.push_back(box);
}

void IntermediateRendererList::ClearFrom(size_t first)
{
    // The renderers are deleted before the nodes pointing to them are dropped. With five nodes and
    // a first of 2, nodes 2, 3 and 4 go while 0 and 1 stay.
    for (size_t i = first; i < nodes.size(); ++i)
        delete nodes[i].renderer;
    // A start past the end never lengthens the lists: the added nodes would have no renderer.
    if (first < nodes.size())
    {
        nodes.resize(first);
        bounds.resize(first);
    }
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& worldMatrix, Mesh* mesh, int32_t materialID,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    renderer->Initialize(worldMatrix, mesh, mesh != nullptr ? mesh->GetLocalAABB() : AABB(), materialID, layer,
                         castShadows, receiveShadows, subMeshIndex);
    // Passes the layer read back from the renderer, not the argument, because Initialize may have
    // replaced an invalid one with 0. The returned pointer is only borrowed, since the list
    // deletes the renderer.
    IntermediateRendererUnit::AddTo(renderer, renderer->GetLayer(), camera);
    return renderer;
}

MeshIntermediateRenderer* AddMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                                      int16_t sortingOrder, const AABB& localBounds,
                                                                      int32_t materialID, int layer, bool castShadows,
                                                                      bool receiveShadows, int subMeshIndex,
                                                                      Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRendererWithDistanceSortingOrder(sortingOrder);
    // The bounds used for culling are the caller's here, not the mesh's own.
    renderer->Initialize(worldMatrix, mesh, localBounds, materialID, layer, castShadows, receiveShadows, subMeshIndex);
    IntermediateRendererUnit::AddTo(renderer, renderer->GetLayer(), camera);
    return renderer;
}
