/*
 * Draws mesh renderers singly or in runs, and keeps a renderer's link to its mesh and its scaled
 * copy current. RenderMultiple resolves entries into MeshRunEntry values, grows a run while
 * neighbouring entries are compatible, and passes it to the dynamic, static or one-by-one routine.
 * GetMeshForRendering picks the mesh to draw; the message handlers steer it through the scale and
 * mesh dirty flags, which it consumes at a later draw. The mesh is remembered by instance ID, and
 * UpdateCachedMesh moves the user registration when that ID changes. The class functions at the
 * top hook the handlers, the collector traversal and the batch routine into the engine.
 */
#include "Runtime/Meshes/MeshRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/Transform.h"

namespace MeshRendererUnit
{
// Dynamic batching limits: per mesh, and per batch.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
// Vertex count times channel count may not pass this. With 3 channels a 300-vertex sub-mesh just
// fits (900); with 5 channels the ceiling drops to 180 vertices.
constexpr uint32_t kDynamicBatchMaxVertexChannelProducts = 900;
// Exclusive for a growing run: a total that would reach 65536 is refused, so the highest vertex
// number still fits a 16-bit index.
constexpr uint32_t kDynamicBatchMaxVertices = 65536;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;

// The receiver must have been an Object pointer when it became void*, because the static_cast
// restores exactly that type. An object of another class yields null, and the handlers below then
// do nothing.
MeshRenderer* MeshRendererOf(void* receiver)
{
    return dynamic_cast<MeshRenderer*>(static_cast<Object*>(receiver));
}

void OnMeshRendererTransformChanged(void* receiver, int, MessageData& data)
{
    if (MeshRenderer* renderer = MeshRendererOf(receiver))
        renderer->OnTransformChanged(data.data.intValue);
}

void OnMeshRendererBoundsChanged(void* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = MeshRendererOf(receiver))
        renderer->OnMeshBoundsChanged();
}

void OnMeshRendererMeshDeleted(void* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = MeshRendererOf(receiver))
        renderer->OnMeshDeleted();
}

void OnMeshRendererMeshChanged(void* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = MeshRendererOf(receiver))
        renderer->OnMeshChanged();
}

void RegisterMeshRendererRecord()
{
    // The base record has to exist before the derived class names it as its parent, so it is
    // registered here on demand.
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(MeshRenderer::kClassId, Renderer::kClassId, MeshRenderer::GetClassStringStatic(),
                  sizeof(MeshRenderer), &ProduceObjectOf<MeshRenderer>, false);
}

// What a mesh renderer keeps alive in an unused-asset collection: its game object, its
// materials and its static batch root; the light probe anchor does not keep a transform.
void MarkMeshRendererReferences(Object* object, GenerateIDFunctor& functor)
{
    // The cast is unchecked: this routine is registered under MeshRenderer's class ID, so it
    // expects no other kind of object.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
    functor.GenerateInstanceID(renderer->GetGameObjectPtr().GetInstanceID(), 0);
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        functor.GenerateInstanceID(renderer->GetMaterialID(i), 0);
    functor.GenerateInstanceID(renderer->GetStaticBatchRootID(), 0);
}

void InitializeMeshRendererClass()
{
    RegisterCollectorTraversal(MeshRenderer::kClassId, &MarkMeshRendererReferences);
    // The parameter type is int because the handler reads data.data.intValue as the change flags.
    RegisterMessageHandler(MeshRenderer::kClassId, kTransformChanged, &OnMeshRendererTransformChanged,
                           kMessageParameterInt);
    RegisterMessageHandler(MeshRenderer::kClassId, kDidModifyBounds, &OnMeshRendererBoundsChanged,
                           kDidModifyBounds.parameterType);
    RegisterMessageHandler(MeshRenderer::kClassId, kDidDeleteMesh, &OnMeshRendererMeshDeleted,
                           kDidDeleteMesh.parameterType);
    RegisterMessageHandler(MeshRenderer::kClassId, kDidModifyMesh, &OnMeshRendererMeshChanged,
                           kDidModifyMesh.parameterType);
    // Keyed by the same renderer type that the MeshRenderer constructor passes to Renderer.
    SetRenderMultipleFunction(kRendererMesh, &MeshRenderer::RenderMultiple);
}

void CleanupMeshRendererClass()
{
    RegisterCollectorTraversal(MeshRenderer::kClassId, nullptr);
    SetRenderMultipleFunction(kRendererMesh, nullptr);
}

// One entry of a run, resolved once.
struct MeshRunEntry
{
    const BatchInstanceData* entry = nullptr;
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // A copy, not a pointer into the mesh; it stays default-constructed when the mesh has no
    // sub-meshes.
    SubMesh subMesh;
    int subMeshIndex = 0;
    // Channels both uploaded by the mesh and read by the shader. Entries must agree on this to
    // share a batch.
    uint32_t channels = 0;
    // The sub-mesh's indices, one more for a strip (the join of the next one).
    uint32_t indexCount = 0;
    // Instance ID of the combined mesh, or 0 when the renderer is not in a static batch.
    int32_t staticBatchID = 0;
};

// False for an entry that draws nothing: no mesh, no vertex buffer, or a static-batch
// sub-mesh entry past the mesh's last sub-mesh.
bool ResolveMeshRunEntry(const BatchInstanceData& entry, const ShaderChannelBindings& bindings, MeshRunEntry& out)
{
    // Start from defaults, so nothing from an earlier resolve survives an early return.
    out = MeshRunEntry();
    out.entry = &entry;
    // A null renderer also comes out of the cast as null, so one check covers both cases.
    out.renderer = dynamic_cast<MeshRenderer*>(entry.renderer);
    if (out.renderer == nullptr)
        return false;
    // This may build or refresh the scaled copy, so from here on mesh can be that private copy and
    // not the shared mesh.
    out.mesh = out.renderer->GetMeshForRendering();
    if (out.mesh == nullptr)
        return false;
    out.vbo = out.mesh->GetMeshBuffer(bindings.sourceMap);
    if (out.vbo == nullptr)
        return false;
    out.staticBatchID = out.renderer->GetStaticBatchMeshID();
    const int count = out.mesh->GetSubMeshCount();
    // Not clamped: the last sub-mesh of a combined mesh is another renderer's part.
    if (out.staticBatchID != 0 && (entry.subsetIndex < 0 || entry.subsetIndex >= count))
        return false;
    out.channels = out.mesh->GetUploadedChannels() & bindings.sourceMap;
    // More materials than sub-meshes draw the last sub-mesh again: with 2 sub-meshes, entry 2 is
    // clamped to sub-mesh 1. For a static batch the range check above has already made the clamp a
    // no-op.
    out.subMeshIndex = count > 0 ? std::clamp(entry.subsetIndex, 0, count - 1) : 0;
    if (count > 0)
        out.subMesh = out.mesh->GetSubMesh(out.subMeshIndex);
    out.indexCount = out.subMesh.indexCount + (out.subMesh.topology == kTopologyTriangleStrip ? 1u : 0u);
    return true;
}

// Small meshes kept on the CPU with plain float streams are cheaper to transform than to draw alone.
// The batch reads the CPU vertices too, so a mesh without them is drawn on its own.
bool QualifiesForDynamicBatch(const MeshRunEntry& run, const ShaderChannelBindings& bindings)
{
    const Mesh& mesh = *run.mesh;
    // Counts the shader's requested channels among the lowest six bits of the map, whether or not
    // this mesh has them.
    const uint32_t channelCount = static_cast<uint32_t>(std::popcount(bindings.sourceMap & 0x3Fu));
    return mesh.m_StreamCompression == 0 && !mesh.GetIndexBuffer().empty() &&
           mesh.GetVertexData().GetDataPtr() != nullptr && run.subMesh.vertexCount <= kDynamicBatchMaxMeshVertices &&
           run.subMesh.vertexCount * channelCount <= kDynamicBatchMaxVertexChannelProducts;
}

// Index budget for an entry that joins an existing run. A strip reserves 3 more for the join,
// while the first entry reserved 1: strips of 10 and 8 indices count as 11 + 11 = 22.
uint32_t FurtherIndexCount(const MeshRunEntry& run)
{
    return run.subMesh.indexCount + (run.subMesh.topology == kTopologyTriangleStrip ? 3u : 0u);
}

void DrawRunOneByOne(const std::vector<MeshRunEntry>& run, const ShaderChannelBindings& bindings, float inverseScale,
                     const PropertyBlock* properties)
{
    GfxDevice& device = GetGfxDevice();
    for (const MeshRunEntry& item : run)
    {
        // A draw consumes the device's pending properties: each draw is handed them again.
        if (properties != nullptr)
            device.SetMaterialProperties(*properties);
        // Set again for each draw, since a dynamic batch earlier in the same RenderMultiple call
        // leaves the factor at 1.
        device.SetInverseScaleFactor(inverseScale);
        SetupObjectMatrix(item.entry->xform, item.entry->xformType);
        DrawVBOSubMesh(*item.vbo, *item.mesh, bindings, item.subMeshIndex);
    }
}

void DrawRunDynamic(const std::vector<MeshRunEntry>& run, const ShaderChannelBindings& bindings, uint32_t vertexTotal,
                    uint32_t indexTotal)
{
    GfxDevice& device = GetGfxDevice();
    // The first entry speaks for the whole run. RenderMultiple admits an entry only if its
    // channels, topology and transform kind match, so the values taken from here hold for the
    // others too.
    const MeshRunEntry& first = run.front();
    // The fence number is needed inside the loop, before the fence exists. It stays right only if
    // no other fence is inserted between here and the InsertCPUFence call at the end.
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginDynamicBatching(bindings, first.channels, vertexTotal, indexTotal, first.subMesh.topology);
    for (const MeshRunEntry& item : run)
    {
        VertexBufferData vertices;
        item.mesh->GetVertexBufferData(vertices, first.channels);
        IndexBufferData indices;
        item.mesh->GetIndexBufferData(indices);
        // An entry with nothing to contribute is left out of the batch and its mesh gets no fence;
        // the rest of the run goes on.
        if (indices.indices == nullptr || item.subMesh.vertexCount == 0 || item.subMesh.indexCount == 0)
            continue;
        item.mesh->SetRenderFence(fence);
        // Each part brings its own matrix, which is what lets objects at different places share
        // one draw.
        device.DynamicBatchMesh(item.entry->xform, vertices, item.subMesh.firstVertex, item.subMesh.vertexCount,
                                indices, item.subMesh.firstByte, item.subMesh.indexCount);
    }
    // The vertices are in world space now: a uniform scale is no longer the object's to undo.
    uint32_t kind = first.entry->xformType;
    // Clears the low two bits of the kind before setting the non-uniform flag, so the two scale
    // flags are not reported together.
    if ((kind & kUniformScaleTransform) != 0)
        kind = (kind & ~3u) | kNonUniformScaleTransform;
    device.SetInverseScaleFactor(1.0f);
    device.EndDynamicBatching(kind);
    device.InsertCPUFence();
}

void DrawRunStatic(const std::vector<MeshRunEntry>& run, const ShaderChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    const MeshRunEntry& first = run.front();
    device.BeginStaticBatching(bindings, first.subMesh.topology);
    // Fetched once, because the entries of a static run share one combined mesh and differ only in
    // the range they draw from it.
    IndexBufferData indices;
    first.mesh->GetIndexBufferData(indices);
    for (const MeshRunEntry& item : run)
        device.StaticBatchMesh(item.subMesh.firstVertex, item.subMesh.vertexCount, indices, item.subMesh.firstByte,
                               item.subMesh.indexCount);
    // One matrix serves the whole run: the combined mesh holds its parts in world space, so the
    // first entry's transform stands for all of them.
    device.EndStaticBatching(*first.vbo, first.entry->xform, first.entry->xformType, first.mesh->GetUploadedChannels());
    first.mesh->SetRenderFence(device.InsertCPUFence());
}
} // namespace MeshRendererUnit

MeshRenderer::~MeshRenderer()
{
    // The scaled copy belongs to this renderer alone, so it goes with it. The shared mesh is
    // merely left, by dropping this renderer from its user list so that it is not notified after
    // destruction.
    DestroyScaledMesh();
    if (Mesh* mesh = GetCachedMesh())
        mesh->RemoveObjectUser(this);
}

void MeshRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int operation)
{
    Renderer::Deactivate(operation);
    // The copy is not needed while inactive; GetMeshForRendering falls back to the shared mesh
    // until the scale is marked dirty again.
    DestroyScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int index, uint32_t value)
{
    Renderer::SetSubsetIndex(index, value);
    DestroyScaledMesh();
}

void MeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& bindings)
{
    Mesh* mesh = GetMeshForRendering();
    if (mesh == nullptr)
        return;
    // Not clamped: the last sub-mesh of a combined mesh is another renderer's part.
    if (IsStaticBatched() && (subsetIndex < 0 || subsetIndex >= mesh->GetSubMeshCount()))
        return;
    if (const PropertyBlock* properties = GetCustomPropertiesForDraw(); properties != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().SetMaterialProperties(*properties);
    DrawMeshSubset(bindings, *mesh, subsetIndex);
}

// Walks the entries in order and greedily extends a run from the current one, so only neighbours
// are joined and draw order is kept. An entry that cannot be resolved ends the run before it and
// is then skipped: for A B X C D with X lacking a mesh, A B and C D become two separate runs.
void MeshRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& bindings)
{
    using namespace MeshRendererUnit;
    if (entries == nullptr || count == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before anything is drawn, because a dynamic batch sets the device's factor to 1 while
    // one-by-one draws must be given this original value.
    const float inverseScale = device.GetBuiltinParamValues().GetInstanceVectorParam()[3];
    // The first entry's property block serves every entry of the call.
    const PropertyBlock* properties =
        entries[0].renderer != nullptr ? entries[0].renderer->GetCustomPropertiesForDraw() : nullptr;
    if (properties != nullptr)
        device.SetMaterialProperties(*properties);
    std::vector<MeshRunEntry> run;
    run.reserve(count);
    size_t i = 0;
    while (i < count)
    {
        MeshRunEntry first;
        if (!ResolveMeshRunEntry(entries[i], bindings, first))
        {
            ++i;
            continue;
        }
        run.assign(1, first);
        const uint32_t kind = entries[i].xformType;
        size_t end = i + 1;
        if (first.staticBatchID == 0)
        {
            // An index count of exactly the limit is refused for the first entry, whereas a later
            // total may reach it. Line strips are excluded from dynamic batching and are drawn
            // alone.
            const bool dynamic = QualifiesForDynamicBatch(first, bindings) && first.indexCount < kDynamicBatchMaxIndices &&
                                 first.subMesh.topology != kTopologyLineStrip;
            if (!dynamic)
            {
                DrawRunOneByOne(run, bindings, inverseScale, properties);
                i = end;
                continue;
            }
            // Running totals, passed on to BeginDynamicBatching as the size of the batch, so they
            // must grow in step with the run.
            uint32_t vertexTotal = first.subMesh.vertexCount;
            uint32_t indexTotal = first.indexCount;
            for (; end < count; ++end)
            {
                MeshRunEntry next;
                // The order of the tests matters: next holds usable values only after
                // ResolveMeshRunEntry succeeds, and QualifiesForDynamicBatch dereferences its
                // mesh. With triangle sub-meshes of 1000 indices, 32 entries fill the limit of
                // 32000 and the 33rd starts a new run.
                if (entries[end].xformType != kind || !ResolveMeshRunEntry(entries[end], bindings, next) ||
                    next.staticBatchID != 0 || next.subMesh.topology != first.subMesh.topology ||
                    !QualifiesForDynamicBatch(next, bindings) ||
                    vertexTotal + next.subMesh.vertexCount >= kDynamicBatchMaxVertices ||
                    indexTotal + FurtherIndexCount(next) > kDynamicBatchMaxIndices || next.channels != first.channels)
                    break;
                vertexTotal += next.subMesh.vertexCount;
                indexTotal += FurtherIndexCount(next);
                run.push_back(next);
            }
            // A run without vertices or indices is passed over before any batch is opened on the
            // device.
            if (vertexTotal == 0 || indexTotal == 0)
            {
                i = end;
                continue;
            }
            // A batch of one would gain nothing, so a lone entry takes the ordinary draw.
            if (run.size() >= 2)
                DrawRunDynamic(run, bindings, vertexTotal, indexTotal);
            else
                DrawRunOneByOne(run, bindings, inverseScale, properties);
        }
        else
        {
            uint32_t indexTotal = first.indexCount;
            for (; end < count; ++end)
            {
                MeshRunEntry next;
                // A static run must stay within one vertex buffer, since the batch ends with a
                // single draw from the first entry's. There is no vertex limit here, only the
                // index limit, as no vertices are copied.
                if (entries[end].xformType != kind || !ResolveMeshRunEntry(entries[end], bindings, next) ||
                    next.staticBatchID != first.staticBatchID || next.subMesh.topology != first.subMesh.topology ||
                    next.vbo != first.vbo || next.channels != first.channels ||
                    indexTotal + FurtherIndexCount(next) > GetStaticBatchIndexLimit())
                    break;
                indexTotal += FurtherIndexCount(next);
                run.push_back(next);
            }
            // DrawRunStatic gathers its indices from the CPU index buffer; when the mesh keeps
            // none, the entries are drawn one by one.
            if (run.size() >= 2 && !first.mesh->GetIndexBuffer().empty())
                DrawRunStatic(run, bindings);
            else
                DrawRunOneByOne(run, bindings, inverseScale, properties);
        }
        // end is at least i + 1, so the loop moves forward even when no neighbour could join.
        i = end;
    }
}

void MeshRenderer::SetSharedMesh(int32_t meshID)
{
    m_MeshRef.SetInstanceID(meshID);
    UpdateCachedMesh();
}

Mesh* MeshRenderer::GetCachedMesh()
{
    // Resolved by identifier at each use, so a deleted mesh reads as none.
    return m_CachedMeshID != 0 ? static_cast<Mesh*>(ObjectIfDerived(FindObjectByInstanceId(m_CachedMeshID), Mesh::kClassId))
                               : nullptr;
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshRef.Get();
    const int32_t meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    // Assigning the same mesh again changes nothing: static batch indices, dirty flags and user
    // registration stay as they are.
    if (meshID == m_CachedMeshID)
        return;
    // Must be looked up before m_CachedMeshID is overwritten, or the old mesh would keep this
    // renderer as a user.
    Mesh* previous = GetCachedMesh();
    // Leaving one mesh for another also leaves any static batch built from the old one.
    if (m_CachedMeshID != 0)
    {
        ClearSubsetIndices();
        SetBoundsDirty();
    }
    // Both flags are needed to refresh an existing copy: the first gets GetMeshForRendering past
    // its early return, the second stops it from reusing a copy made from the old mesh under the
    // same scale.
    m_ScaleDirty = true;
    m_MeshChanged = true;
    m_CachedMeshID = meshID;
    MarkTransformDirty();
    if (previous != nullptr)
        previous->RemoveObjectUser(this);
    if (mesh != nullptr)
        mesh->AddObjectUser(this);
}

void MeshRenderer::DestroyScaledMesh()
{
    if (!m_ScaledMesh)
        return;
    // ScaledMeshCopy holds a plain pointer, so resetting the unique_ptr frees just the holder. The
    // mesh object has to be destroyed first.
    if (m_ScaledMesh->mesh != nullptr)
        DestroyObjectNoChecks(m_ScaledMesh->mesh);
    m_ScaledMesh.reset();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        return nullptr;
    // The usual path: nothing changed since the last call, so the transform is not touched. A
    // static batch also stops here, its parts being in world space already.
    if (!m_ScaleDirty || IsStaticBatched())
        return m_ScaledMesh ? m_ScaledMesh->mesh : mesh;
    m_ScaleDirty = false;
    Transform* transform = GetTransformForRendering();
    Matrix4x4f world;
    Matrix4x4f scaleMatrix;
    float uniformScale = 1.0f;
    const int kind = transform != nullptr ? transform->CalculateMatrixAndScale(world, scaleMatrix, uniformScale) : 0;
    // A uniform scale needs no copy, and without CPU vertices there is nothing to transform; in
    // both cases an older copy is dropped and the shared mesh is drawn.
    if ((kind & kNonUniformScaleTransform) == 0 || mesh->GetVertexData().GetDataPtr() == nullptr)
    {
        DestroyScaledMesh();
        m_MeshChanged = false;
        return mesh;
    }
    // The scale was marked dirty but came out the same within 0.00001, for instance after being
    // set and restored, so the vertices need not be transformed again.
    if (m_ScaledMesh && !m_MeshChanged && CompareApproximately(m_ScaledMesh->scaleMatrix, scaleMatrix, 0.00001f))
        return m_ScaledMesh->mesh;
    if (!m_ScaledMesh)
    {
        Mesh* copy = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, mesh->GetMemoryLabel(), kCreateObjectDefault));
        if (copy == nullptr)
            return mesh;
        copy->SetDefaultValues();
        copy->SetHideFlags(13);
        copy->OnAfterLoad(4);
        m_ScaledMesh = std::make_unique<ScaledMeshCopy>();
        m_ScaledMesh->mesh = copy;
    }
    m_MeshChanged = false;
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    // The copy object is reused and refilled in place, so later scale changes do not create
    // another mesh.
    m_ScaledMesh->mesh->CopyTransformed(*mesh, scaleMatrix);
    return m_ScaledMesh->mesh;
}

int32_t MeshRenderer::GetStaticBatchMeshID()
{
    if (!IsStaticBatched())
        return 0;
    Mesh* mesh = GetCachedMesh();
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshID()
{
    Mesh* mesh = GetCachedMesh();
    return mesh != nullptr ? mesh->GetMeshID() : 0;
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return const_cast<MeshRenderer*>(this)->GetStaticBatchMeshID();
}

uint16_t MeshRenderer::GetMeshSortID() const
{
    // Keeps the low 16 bits, so different meshes can share a sort ID: 1 and 65537 both give 1.
    // Equal values do not prove equal meshes.
    return static_cast<uint16_t>(const_cast<MeshRenderer*>(this)->GetMeshID());
}

void MeshRenderer::OnTransformChanged(int changeFlags)
{
    // Moving or rotating leaves the scaled copy valid; only a scale change makes the next draw
    // compare matrices.
    if ((changeFlags & kScaleChanged) != 0)
        m_ScaleDirty = true;
    MarkTransformDirty();
}

void MeshRenderer::OnMeshBoundsChanged()
{
    MarkTransformDirty();
}

void MeshRenderer::OnMeshDeleted()
{
    // Forgetting the ID is enough to detach: GetCachedMesh then returns null and drawing stops.
    m_CachedMeshID = 0;
    SetBoundsDirty();
}

void MeshRenderer::OnMeshChanged()
{
    m_MeshChanged = true;
    m_ScaleDirty = true;
    MarkTransformDirty();
}

void MeshRenderer::UpdateLocalAABB()
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
    {
        LocalAABB() = AABB();
        return;
    }
    if (!IsStaticBatched())
    {
        LocalAABB() = mesh->GetLocalAABB();
        return;
    }
    // A statically batched renderer covers the sub-meshes its material slots name; an entry
    // past the mesh's last sub-mesh adds nothing, and with none valid the bounds stay.
    const MeshSubMeshes& subMeshes = mesh->GetSubMeshes();
    bool any = false;
    Vector3f low;
    Vector3f high;
    // Without materials, slot 0 is still consulted, so the renderer can take its bounds from that
    // entry.
    const int slots = std::max(GetMaterialCount(), 1);
    for (int slot = 0; slot < slots; ++slot)
    {
        const int index = GetSubsetIndex(slot);
        if (index < 0 || static_cast<size_t>(index) >= subMeshes.size())
            continue;
        const AABB& box = subMeshes[static_cast<size_t>(index)].localAABB;
        const Vector3f boxLow = box.m_Center - box.m_Extent;
        const Vector3f boxHigh = box.m_Center + box.m_Extent;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The first valid box seeds low and high, which hold no meaningful value until then;
            // later boxes widen them.
            low[axis] = any ? std::min(low[axis], boxLow[axis]) : boxLow[axis];
            high[axis] = any ? std::max(high[axis], boxHigh[axis]) : boxHigh[axis];
        }
        any = true;
    }
    // Back from corners to centre and extent: boxes spanning 0 to 2 and 5 to 6 on an axis give low
    // 0 and high 6, hence centre 3 and extent 3.
    if (any)
        LocalAABB() = AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

void RegisterMeshRendererClass()
{
    AddClassRegistration(MeshRenderer::kClassId, &MeshRendererUnit::RegisterMeshRendererRecord,
                         &MeshRendererUnit::InitializeMeshRendererClass, nullptr,
                         &MeshRendererUnit::CleanupMeshRendererClass);
}
