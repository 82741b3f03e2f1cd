// How MeshRenderer cuts a run of entries into dynamic batches, static batches and single
// draws, seen from a device that records what it is asked to do.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"

namespace
{
// The tests read this record to see how a run was cut. The device pushes totals when a dynamic
// batch begins and its kind when that batch ends, so element n of the three dynamic vectors
// belongs to the same batch, and the size of any of them is the number of dynamic batches. Draws
// made entry by entry are counted by the buffers, not by the device's batch calls.
struct BatchLog
{
    int singleDraws = 0;
    // Per single draw: how many properties were pending on the device.
    std::vector<size_t> pendingProperties;
    // The vertex and index limits handed over at the start of a batch, one element a batch. An
    // empty vector therefore means that no dynamic batch was begun.
    std::vector<uint32_t> dynamicVertexTotals;
    std::vector<uint32_t> dynamicIndexTotals;
    std::vector<uint32_t> dynamicKinds;
    int dynamicMeshes = 0;
    int staticBatches = 0;
    int staticMeshes = 0;
    // The channel mask arrives with the end of a static batch, so a batch that begins but never
    // ends would raise staticBatches and leave this vector short.
    std::vector<uint32_t> staticChannelMasks;
};

// Counts draws that go straight to a mesh's own buffer. It holds references into the device that
// made it, log included, so it may be used only while that device is alive.
class SingleDrawVBO : public RecordingVBO
{
public:
    SingleDrawVBO(BatchLog& log, GfxDevice& device) : m_Log(log), m_Device(device) {}
    void DrawVBO(const ShaderChannelBindings&, uint32_t, uint32_t, int, uint32_t, uint32_t) override
    {
        ++m_Log.singleDraws;
        // A draw consumes the pending properties, as the devices do.
        PropertyBlock& pending = const_cast<PropertyBlock&>(m_Device.GetPendingMaterialProperties());
        // The count has to be taken before the block is cleared, or it would be zero for every
        // draw.
        m_Log.pendingProperties.push_back(pending.entries.size());
        // Emptying the block makes the next count show what was handed over since this draw.
        // Without it, properties set once for a whole run would look as if they had been set again
        // for its later entries.
        pending.Clear();
    }

private:
    BatchLog& m_Log;
    GfxDevice& m_Device;
};

class BatchRecordingDevice : public RecordingGfxDevice
{
public:
    // Buffers asked of this device are counting ones, which is how single draws of ordinary meshes
    // reach the log.
    VBO* CreateVBO() override
    {
        VBO* vbo = new SingleDrawVBO(log, *this);
        LinkVBO(*this, vbo);
        return vbo;
    }
    // The batching overrides note their arguments and then call GfxDevice by name, so the base
    // batching still runs and its result can be checked too, as the first batching test does
    // through dynamicVBO.
    void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int topology) override
    {
        log.dynamicVertexTotals.push_back(maxVertices);
        log.dynamicIndexTotals.push_back(maxIndices);
        GfxDevice::BeginDynamicBatching(bindings, channelMask, maxVertices, maxIndices, topology);
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                          uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                          uint32_t indexCount) override
    {
        ++log.dynamicMeshes;
        GfxDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, firstIndexByte, indexCount);
    }
    void EndDynamicBatching(uint32_t transformType) override
    {
        // The transform type is known to the device only here, at the end of the batch, because
        // the begin call does not carry it.
        log.dynamicKinds.push_back(transformType);
        GfxDevice::EndDynamicBatching(transformType);
    }
    void BeginStaticBatching(const ShaderChannelBindings& bindings, int topology) override
    {
        ++log.staticBatches;
        GfxDevice::BeginStaticBatching(bindings, topology);
    }
    void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                         uint32_t firstIndexByte, uint32_t indexCount) override
    {
        ++log.staticMeshes;
        GfxDevice::StaticBatchMesh(firstVertex, vertexCount, indices, firstIndexByte, indexCount);
    }
    void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, uint32_t transformType, uint32_t channelMask) override
    {
        log.staticChannelMasks.push_back(channelMask);
        GfxDevice::EndStaticBatching(vbo, matrix, transformType, channelMask);
    }
    BatchLog log;
};

// Puts the recording device in place of the global one for the length of a test. The fixture owns
// the device as a plain member, so the global pointer has to be taken back before the fixture is
// destroyed.
class MeshRendererBatching : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        // This comes before any test body makes a mesh, so the buffers of those meshes are created
        // by the recording device.
        SetGfxDevice(&device);
        // Three channels are bound. The vertex limit test counts on that number: 300 vertices
        // times 3 channels give its 900.
        bindings.sourceMap = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0;
    }
    // The order matters: test objects and the shared static index buffer are released while the
    // device is still installed, and only then is the global pointer cleared.
    void TearDown() override
    {
        MeshDrawingTest::TearDown();
        FreeStaticBatchIndexBuffer();
        SetGfxDevice(nullptr);
    }
    void Draw(const std::vector<BatchInstanceData>& entries)
    {
        // A fresh log for each call lets a test draw several times and read the counts of the last
        // call alone.
        device.log = BatchLog();
        MeshRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
    }

    BatchRecordingDevice device;
    ShaderChannelBindings bindings;
};
} // namespace

TEST_F(MeshRendererBatching, TheDrawManyRoutineIsInstalledForMeshRenderers)
{
    // The table entry for mesh renderers must be the very function the other tests call directly,
    // or they would be testing a path that drawing does not take.
    EXPECT_EQ(GetRenderMultipleFunction(kRendererMesh), &MeshRenderer::RenderMultiple);
}

TEST_F(MeshRendererBatching, OneQualifyingEntryIsANormalDrawAndTwoMakeABatch)
{
    Mesh* cube = Cube();
    MeshRenderer* a = AddRenderer(cube, Vector3f(0, 0, 0));
    MeshRenderer* b = AddRenderer(cube, Vector3f(2, 0, 0));
    // A run of one gains nothing from batching, so it must reach the mesh's own buffer and leave
    // the dynamic totals empty.
    Draw({EntryOf(a)});
    EXPECT_EQ(device.log.singleDraws, 1);
    EXPECT_TRUE(device.log.dynamicIndexTotals.empty());

    Draw({EntryOf(a), EntryOf(b)});
    EXPECT_EQ(device.log.singleDraws, 0);
    ASSERT_EQ(device.log.dynamicIndexTotals.size(), 1u);
    // The totals are sums over the run, not the size of the shared mesh: the same cube listed
    // twice counts twice, in vertices as in indices.
    EXPECT_EQ(device.log.dynamicVertexTotals[0], 2u * uint32_t(cube->GetVertexCount()));
    EXPECT_EQ(device.log.dynamicIndexTotals[0], 2u * cube->GetTotalIndexCount());
    EXPECT_EQ(device.log.dynamicMeshes, 2);
    // Two meshes went in, but the dynamic buffer is drawn once.
    EXPECT_EQ(device.dynamicVBO.draws, 1);
    // The second cube's vertices went in moved by its matrix.
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 2u * uint32_t(cube->GetVertexCount()));
}

// Strips sharing one buffer need extra indices to join them. The first strip counts one more than
// it has and a later one three more: 10 + 1 = 11 and 20 + 3 = 23, together 34.
TEST_F(MeshRendererBatching, TwoStripsMakeABatchOf34Indices)
{
    MeshRenderer* a = AddRenderer(MeshWithIndices(12, 10, kTopologyTriangleStrip), Vector3f(0, 0, 0));
    MeshRenderer* b = AddRenderer(MeshWithIndices(12, 20, kTopologyTriangleStrip), Vector3f(1, 0, 0));
    Draw({EntryOf(a), EntryOf(b)});
    ASSERT_EQ(device.log.dynamicIndexTotals.size(), 1u);
    EXPECT_EQ(device.log.dynamicIndexTotals[0], 34u);
}

TEST_F(MeshRendererBatching, IndexLimitsOfTheFirstEntryAndOfTheRun)
{
    // 31998 strip indices count as 31999 and may start a batch; 31999 count as 32000 and may not.
    MeshRenderer* under = AddRenderer(MeshWithIndices(300, 31998, kTopologyTriangleStrip), Vector3f(0, 0, 0));
    // With 300 vertices and 3 channels, the meshes stay at the product of 900 that still batches,
    // so here it is the index count that decides.
    MeshRenderer* at = AddRenderer(MeshWithIndices(300, 31999, kTopologyTriangleStrip), Vector3f(0, 0, 0));
    MeshRenderer* small = AddRenderer(MeshWithIndices(3, 3, kTopologyTriangleStrip), Vector3f(0, 0, 0));
    // The first entry cannot start a batch, so it is drawn alone. That leaves the small strip as a
    // run of one, which is a single draw as well.
    Draw({EntryOf(at), EntryOf(small)});
    EXPECT_TRUE(device.log.dynamicIndexTotals.empty());
    EXPECT_EQ(device.log.singleDraws, 2);
    // The first strip may start a batch, but its twin does not fit behind it. The same renderer
    // may stand in a list twice.
    Draw({EntryOf(under), EntryOf(under)});
    EXPECT_TRUE(device.log.dynamicIndexTotals.empty()) << "31999 + 31998 + 3 passes 32000";

    // Lines: 31998 + 2 reaches 32000 exactly and batches; the next 2 start a new run.
    MeshRenderer* lines = AddRenderer(MeshWithIndices(300, 31998, kTopologyLines), Vector3f(0, 0, 0));
    MeshRenderer* pair = AddRenderer(MeshWithIndices(2, 2, kTopologyLines), Vector3f(0, 0, 0));
    // Lines need no joining indices, so their counts add up plainly: 31998 + 2 = 32000 still fits,
    // and the third entry would make 32002. It is left as a run of one, hence the one single draw
    // below. The limit is exclusive for starting a batch and inclusive for filling it.
    Draw({EntryOf(lines), EntryOf(pair), EntryOf(pair)});
    ASSERT_EQ(device.log.dynamicIndexTotals.size(), 1u);
    EXPECT_EQ(device.log.dynamicIndexTotals[0], 32000u);
    EXPECT_EQ(device.log.singleDraws, 1);
}

TEST_F(MeshRendererBatching, VertexChannelProductsDecide)
{
    // Two of these have 600 indices together, far below the index limit, so only the vertex side
    // can refuse the batch.
    Mesh* big = MeshWithIndices(300, 300, kTopologyTriangles);
    MeshRenderer* a = AddRenderer(big, Vector3f(0, 0, 0));
    MeshRenderer* b = AddRenderer(big, Vector3f(1, 0, 0));
    Draw({EntryOf(a), EntryOf(b)});
    EXPECT_EQ(device.log.dynamicIndexTotals.size(), 1u) << "300 x 3 channels = 900";
    // Only the bindings change between the two draws, the mesh stays the same. The decision thus
    // follows the channels that are bound for the draw.
    bindings.sourceMap |= kShaderChannelMaskColor | kShaderChannelMaskTexCoord1;
    Draw({EntryOf(a), EntryOf(b)});
    EXPECT_TRUE(device.log.dynamicIndexTotals.empty()) << "300 x 5 channels = 1500";
    EXPECT_EQ(device.log.singleDraws, 2);
}

TEST_F(MeshRendererBatching, MirroredEntriesStartNewRunsAndUniformScaleBecomesNonUniform)
{
    Mesh* cube = Cube();
    MeshRenderer* plain = AddRenderer(cube, Vector3f(0, 0, 0));
    MeshRenderer* plain2 = AddRenderer(cube, Vector3f(1, 0, 0));
    // The negative x scale turns the winding round, which gives this entry another transform type
    // than its neighbours.
    MeshRenderer* mirrored = AddRenderer(cube, Vector3f(2, 0, 0), Vector3f(-1, 1, 1));
    ASSERT_NE(EntryOf(mirrored).xformType, EntryOf(plain).xformType);
    // The two plain cubes would batch with each other, but the mirrored one stands between them.
    // Entries are taken in list order and not regrouped, so this makes three runs of one.
    Draw({EntryOf(plain), EntryOf(mirrored), EntryOf(plain2)});
    EXPECT_TRUE(device.log.dynamicIndexTotals.empty());
    EXPECT_EQ(device.log.singleDraws, 3);

    MeshRenderer* big1 = AddRenderer(cube, Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    MeshRenderer* big2 = AddRenderer(cube, Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    // The low two bits of the transform type hold the kind of scale. Masking them keeps the
    // comparison clear of the other bits.
    ASSERT_EQ(EntryOf(big1).xformType & 3u, uint32_t(kUniformScaleTransform));
    Draw({EntryOf(big1), EntryOf(big2)});
    ASSERT_EQ(device.log.dynamicKinds.size(), 1u);
    // Both entries came in as uniformly scaled, yet the batch as a whole is closed as non-uniform.
    EXPECT_EQ(device.log.dynamicKinds[0] & 3u, uint32_t(kNonUniformScaleTransform));
}

TEST_F(MeshRendererBatching, NonUniformScaleDrawsAPrivateCopyUntilUniformAgain)
{
    Mesh* cube = Cube();
    // Only y is stretched, so the copy must show y doubled and x untouched, as the two vertex
    // checks below confirm.
    MeshRenderer* renderer = AddRenderer(cube, Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    Mesh* drawn = renderer->GetMeshForRendering();
    ASSERT_NE(drawn, cube);
    ASSERT_EQ(drawn, renderer->GetScaledMesh());
    ASSERT_EQ(drawn->GetVertexCount(), cube->GetVertexCount());
    EXPECT_FLOAT_EQ(drawn->GetVertices()[0].y, 2.0f * cube->GetVertices()[0].y);
    EXPECT_FLOAT_EQ(drawn->GetVertices()[0].x, cube->GetVertices()[0].x);
    EXPECT_EQ(renderer->GetMeshForRendering(), drawn) << "unchanged scale keeps the copy";
    // The ID is kept because the copy is destroyed further down. After that its pointer must not
    // be followed, but the ID can still be looked up.
    const int32_t copyID = drawn->GetInstanceID();

    // A scale of 3 on all axes is uniform again, so the renderer goes back to the shared mesh and
    // the private copy is gone from the object table.
    dynamic_cast<Transform*>(renderer->GetGameObject()->GetTransform())->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(renderer->GetMeshForRendering(), cube);
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(copyID), nullptr);
}

TEST_F(MeshRendererBatching, StaticBatchPartsDrawAsOneBatch)
{
    Mesh* cube = Cube();
    std::vector<CombineInstance> instances(3);
    for (int k = 0; k < 3; ++k)
    {
        instances[size_t(k)].mesh = cube;
        // The instances sit at x = 0, 2 and 4. The bounds check on the third part relies on this.
        instances[size_t(k)].transform.SetTranslate(Vector3f(float(k) * 2.0f, 0, 0));
    }
    Mesh* combined = NewMesh();
    ASSERT_TRUE(StaticBatchingUtility::CombineVertices(instances, "Combined", *combined, true));
    // With these flags the instances are not merged into one index run: each keeps a sub-mesh of
    // its own, which the count of 3 confirms.
    StaticBatchingUtility::CombineIndices(instances, *combined, false, false);
    ASSERT_EQ(combined->GetSubMeshCount(), 3);
    combined->OnAfterLoad(4);
    std::vector<MeshRenderer*> parts;
    for (int k = 0; k < 3; ++k)
    {
        // The parts stand at the origin because the combined vertices already contain the
        // translations. Moving the renderers too would shift them twice.
        MeshRenderer* part = AddRenderer(combined, Vector3f(0, 0, 0));
        part->SetSubsetIndex(0, uint32_t(k));
        // Bounds are cached, so they have to be marked stale after the subset changes. The third
        // part then reports the centre of its own sub-mesh, x = 4, and not that of the whole
        // combined mesh.
        part->SetBoundsDirty();
        parts.push_back(part);
    }
    EXPECT_EQ(parts[0]->GetStaticBatchMeshID(), combined->GetInstanceID());
    EXPECT_EQ(parts[1]->GetStaticBatchIndex(), combined->GetInstanceID());
    EXPECT_EQ(parts[2]->GetMeshID(), combined->GetMeshID());
    EXPECT_NE(combined->GetMeshID(), 0u);
    EXPECT_FLOAT_EQ(parts[2]->GetLocalAABB().m_Center.x, 4.0f);
    // Part k is listed with index k, so the run asks for sub-meshes 0, 1 and 2 of one mesh, and
    // these can go out together.
    Draw({EntryOf(parts[0], 0), EntryOf(parts[1], 1), EntryOf(parts[2], 2)});
    EXPECT_EQ(device.log.staticBatches, 1);
    EXPECT_EQ(device.log.staticMeshes, 3);
    EXPECT_EQ(device.log.singleDraws, 0);
    EXPECT_EQ(device.log.staticChannelMasks, std::vector<uint32_t>{combined->GetUploadedChannels()});
    EXPECT_NE(combined->GetUploadedChannels(), 0u);

    // An entry past the last sub-mesh draws nothing and leaves the bounds as they were.
    const AABB before = parts[2]->GetLocalAABB();
    // The combined mesh has sub-meshes 0 to 2, so 9 is out of range. Marking the bounds dirty
    // forces the renderer to face that range when it works them out again.
    parts[2]->SetSubsetIndex(0, 9);
    parts[2]->SetBoundsDirty();
    EXPECT_EQ(parts[2]->GetLocalAABB(), before);
    Draw({EntryOf(parts[2], 9)});
    EXPECT_EQ(device.log.singleDraws, 0);
    // The direct call does not go through Draw, so the log is not reset and the zero below covers
    // both ways of drawing.
    parts[2]->Render(9, bindings);
    EXPECT_EQ(device.log.singleDraws, 0);
}

TEST_F(MeshRendererBatching, EntriesWithoutMeshesAreSkipped)
{
    GameObject* empty = Track(CreateGameObject("Empty", "MeshRenderer", nullptr));
    auto* renderer = dynamic_cast<MeshRenderer*>(empty->FindComponentExact(MeshRenderer::kClassId));
    MeshRenderer* drawn = AddRenderer(Cube(), Vector3f(0, 0, 0));
    // The renderer without a mesh stands both before and after the real one, so skipping is tested
    // at the start and at the end of a run. One drawable entry remains, which is a single draw.
    Draw({EntryOf(renderer), EntryOf(drawn), EntryOf(renderer)});
    EXPECT_EQ(device.log.singleDraws, 1);
    EXPECT_EQ(renderer->GetMeshID(), 0u);
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererBatching, MeshChangesReachTheRenderer)
{
    Mesh* mesh = MeshWithIndices(4, 6, kTopologyTriangles);
    MeshRenderer* renderer = AddRenderer(mesh, Vector3f(0, 0, 0), Vector3f(1, 3, 1));
    Mesh* copy = renderer->GetMeshForRendering();
    ASSERT_NE(copy, mesh);
    const Vector3f far[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)};
    // Vertex 1 is given at (0, 1, 0) and the renderer scales y by 3, so the refilled copy must
    // hold (0, 3, 0).
    mesh->SetVertices(far, 4);
    EXPECT_EQ(renderer->GetMeshForRendering(), copy) << "the copy is refilled, not replaced";
    EXPECT_EQ(copy->GetVertices()[1], Vector3f(0, 3, 0));
    // The renderer must let go of the destroyed mesh by itself. Nobody calls it in between, and
    // afterwards it answers null where it would otherwise keep a dangling pointer.
    DestroyObjectNoChecks(mesh);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetMeshForRendering(), nullptr);
}

TEST_F(MeshRendererBatching, JoiningAStaticBatchEndsTheScaledCopy)
{
    Mesh* cube = Cube();
    MeshRenderer* renderer = AddRenderer(cube, Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    Mesh* copy = renderer->GetMeshForRendering();
    ASSERT_NE(copy, cube);
    const int32_t copyID = copy->GetInstanceID();
    // Subset 0 of a mesh with one sub-mesh is enough to count as joining. From here on the
    // renderer answers with the shared mesh even though its scale is still (1, 2, 1).
    renderer->SetSubsetIndex(0, 0);
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr) << "the copy goes at the call, not at the next draw";
    EXPECT_EQ(FindObjectByInstanceId(copyID), nullptr);
    EXPECT_EQ(renderer->GetMeshForRendering(), cube);
}

TEST_F(MeshRendererBatching, EveryEntryDrawnOnItsOwnGetsTheRunsProperties)
{
    // Line strips never batch: both entries are drawn one by one.
    Mesh* strip = MeshWithIndices(8, 8, kTopologyLineStrip);
    MeshRenderer* a = AddRenderer(strip, Vector3f(0, 0, 0));
    MeshRenderer* b = AddRenderer(strip, Vector3f(2, 0, 0));
    for (MeshRenderer* renderer : {a, b})
    {
        renderer->GetCustomProperties().AddFloat(FastPropertyName("_Tint").index, 0.5f);
        // The hash is worked out after the property is added so that it covers it. Both renderers
        // end up with equal properties.
        renderer->ComputeCustomPropertiesHash();
    }
    Draw({EntryOf(a), EntryOf(b)});
    EXPECT_EQ(device.log.singleDraws, 2);
    // The first draw empties the pending block, so the second 1 proves that the properties were
    // handed over again for the second entry.
    EXPECT_EQ(device.log.pendingProperties, (std::vector<size_t>{1, 1}));
    // A single entry hands its own properties too.
    Draw({EntryOf(b)});
    EXPECT_EQ(device.log.pendingProperties, (std::vector<size_t>{1}));
}

TEST_F(MeshRendererBatching, ADrawNowMeshHandsItsPropertiesToItsDraw)
{
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(Matrix4x4f(), Cube(), 0, 0, false, false, 0, nullptr);
    PropertyBlock block;
    block.AddFloat(FastPropertyName("_Tint").index, 0.5f);
    renderer->SetCustomProperties(block);
    // This test draws without the fixture's Draw, so it resets the log itself.
    device.log = BatchLog();
    renderer->Render(0, bindings);
    EXPECT_EQ(device.log.pendingProperties, (std::vector<size_t>{1}));
    // The renderer was registered with the scene, which outlives the test, so it is removed here
    // while its mesh still exists.
    GetRendererScene().ClearIntermediateRenderers();
}
