// The particle renderer on a recording device: batches and chunks, sorting, the stored
// clamps, children drawn by their parent's renderer, the mesh cache, refused chunks and the
// trace's per-renderer line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

namespace
{
// Installs a recording device as the global one, so whatever the renderers draw ends up in
// device.dynamicVBO, where the tests read the request counts, the last chunk's sizes and the raw
// vertices.
class ParticleRendererTest : public ParticleTests::ParticleSceneTest
{
protected:
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        SetGfxDevice(&device);
        // With an identity view, world positions are also view positions. The tests can then read
        // depth straight from z: a particle at -5 lies five units in front of the camera.
        device.SetViewMatrix(Matrix4x4f());
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(camera);
        // The default channels suit billboards. Tests that draw meshes replace this mask with
        // their own.
        bindings.sourceMap = kParticleQuadChannelMask;
    }
    void TearDown() override
    {
        // The camera is cleared first, so the render manager does not point at the Eye object
        // while the base class takes the scene down. The device goes last and stays installed
        // during that, but it must be uninstalled here because it is a member of this fixture.
        GetRenderManager().SetCurrentCamera(nullptr);
        ParticleSceneTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A quiet system holding n particles laid out along -z from z0, each of size 1, white.
    ParticleSystem* SystemWith(size_t n, float z0 = -5.0f, const char* name = "Particles", GameObject** holder = nullptr)
    {
        // The particles are placed last, so that neither Quiet nor Stop acts on them.
        ParticleSystem* system = MakeSystem(name, holder);
        Quiet(*system);
        system->Stop();
        Fill(*system, n, z0);
        return system;
    }
    // Each particle lies 0.001 farther away than the one before: from z0 = -5 the second is at
    // -5.001 and the third at -5.002. The distinct depths let a test tell from a vertex which
    // particle it belongs to.
    static void Fill(ParticleSystem& system, size_t n, float z0)
    {
        ParticleSystemParticles& ps = system.GetParticles();
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            ps.position[i] = Vector3f(0, 0, z0 - 0.001f * static_cast<float>(i));
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.rotation[i] = 0.0f;
            ps.size[i] = 1.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.randomSeed[i] = static_cast<uint32_t>(i);
            ps.lifetime[i] = 1.0f;
            ps.startLifetime[i] = 2.0f;
        }
    }
    // Gives null when the object has no renderer, which holds for a child whose renderer a test
    // has destroyed.
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        return dynamic_cast<ParticleSystemRenderer*>(
            system.GetGameObject()->FindComponentExact(ParticleSystemRenderer::kClassId));
    }
    static BatchInstanceData EntryOf(ParticleSystemRenderer* renderer)
    {
        return BatchInstanceData{Matrix4x4f(), renderer, 0, 0};
    }
    // Copies the first vertices of the recorded chunk out of its raw bytes. A particle has four,
    // so the corners of particle i start at index 4 * i. The result is a copy and has to be
    // fetched again after another Render.
    std::vector<ParticleQuadVertex> Quads(size_t particles) const
    {
        std::vector<ParticleQuadVertex> out(4 * particles);
        EXPECT_GE(device.dynamicVBO.vertices.size(), out.size() * sizeof(ParticleQuadVertex));
        std::memcpy(out.data(), device.dynamicVBO.vertices.data(), out.size() * sizeof(ParticleQuadVertex));
        return out;
    }

    RecordingGfxDevice device;
    ShaderChannelBindings bindings;
    Camera* camera = nullptr;
};
} // namespace

TEST_F(ParticleRendererTest, ARendererIsOfKindEightAndItsStoredSettingsAreClamped)
{
    ParticleSystemRenderer* renderer = RendererOf(*MakeSystem());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), 8);
    // The render loop finds the batch function by renderer kind, so the entry for kind 8 has to
    // lead to this class.
    EXPECT_EQ(GetRenderMultipleFunction(8), &ParticleSystemRenderer::RenderMultiple);
    EXPECT_FLOAT_EQ(renderer->GetNormalDirection(), 1.0f);
    EXPECT_FLOAT_EQ(renderer->GetMaxParticleSize(), 0.5f);
    EXPECT_FLOAT_EQ(renderer->GetLengthScale(), 2.0f);
    // The normal direction is held between 0 and 1: 1.5 ends as 1 and, further down, -0.5 ends as
    // 0. For the particle size only the lower end is tried, where -1 ends as 0.
    renderer->SetNormalDirection(1.5f);
    renderer->SetMaxParticleSize(-1.0f);
    renderer->CheckConsistency();
    EXPECT_FLOAT_EQ(renderer->GetNormalDirection(), 1.0f);
    EXPECT_FLOAT_EQ(renderer->GetMaxParticleSize(), 0.0f);
    renderer->SetNormalDirection(-0.5f);
    renderer->CheckConsistency();
    EXPECT_FLOAT_EQ(renderer->GetNormalDirection(), 0.0f);
    renderer->SetSortingFudge(3.5f);
    EXPECT_FLOAT_EQ(renderer->GetSortingDistanceBias(), 3.5f) << "the fudge reaches the render loop's sorting";
}

TEST_F(ParticleRendererTest, OneRendererDrawsAllItsParticlesInOneQuadChunk)
{
    ParticleSystem* system = SystemWith(3);
    RendererOf(*system)->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 1);
    EXPECT_EQ(device.dynamicVBO.lastMask, kParticleQuadChannelMask);
    EXPECT_EQ(device.dynamicVBO.lastKind, kDrawQuads);
    // Four vertices for each of the three particles.
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 12u);
    EXPECT_EQ(device.dynamicVBO.draws, 1);
    const std::vector<ParticleQuadVertex> quads = Quads(3);
    EXPECT_NEAR(quads[0].position.x, -0.5f, 1e-5f) << "size 1: half a unit out";
    EXPECT_NEAR(quads[0].position.z, -5.0f, 1e-4f);
    EXPECT_EQ(RendererOf(*system)->GetLastDrawCount(), 1);
}

TEST_F(ParticleRendererTest, NothingIsDrawnWithoutACameraOrWithoutParticles)
{
    ParticleSystem* empty = SystemWith(0);
    RendererOf(*empty)->Render(0, bindings);
    // The check is on requests and not on draws: an empty system must return before it asks the
    // device for vertex memory. The counter is not reset, so the second check covers both renders.
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 0);
    ParticleSystem* some = SystemWith(2);
    GetRenderManager().SetCurrentCamera(nullptr);
    RendererOf(*some)->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 0);
}

TEST_F(ParticleRendererTest, RenderersShareAChunkWhileTheirTotalStaysBelow5334)
{
    // counts holds the particles of each renderer in drawing order. lastVertices describes the
    // final chunk alone, since the device records each release over the previous one: two chunks
    // of 3000 particles leave 12000, not 24000. batches is the growth of the device's batch
    // statistic, which counts only draws shared by several renderers.
    struct Case
    {
        std::vector<size_t> counts;
        int chunks;
        uint32_t lastVertices;
        int batches;
    } cases[] = {
        {{3000, 3000}, 2, 12000, 0},          // 6000 does not fit: each alone
        {{6000}, 2, 4 * 667, 0},              // one large system in chunks of 5333
        {{1000, 2000, 2333}, 1, 4 * 5333, 1}, // exactly 5333 share one draw
        {{100, 6000, 100}, 4, 400, 0},        // the large one cuts the run in three
    };
    // Traced for the last case: 100 particles go out alone because 6100 would not fit, the 6000
    // are split into 5333 and 667, and the final 100 start a new chunk. That makes four chunks,
    // the last with 400 vertices. In the third case 1000 + 2000 + 2333 is exactly 5333, so one
    // chunk takes them all.
    for (const Case& c : cases)
    {
        std::vector<BatchInstanceData> entries;
        std::vector<GameObject*> holders;
        for (size_t n : c.counts)
        {
            GameObject* holder = nullptr;
            entries.push_back(EntryOf(RendererOf(*SystemWith(n, -5.0f, "Particles", &holder))));
            holders.push_back(holder);
        }
        // A fresh recorder starts the chunk and draw counts at zero for each case. The batch
        // statistic lives in the device's frame stats and keeps growing, so it is compared by
        // difference.
        device.dynamicVBO = RecordingDynamicVBO();
        const int batchesBefore = device.GetFrameStats().GetBatchStats().batches;
        ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
        EXPECT_EQ(device.dynamicVBO.chunkRequests, c.chunks) << c.counts.size() << " renderers";
        EXPECT_EQ(device.dynamicVBO.draws, c.chunks);
        EXPECT_EQ(device.dynamicVBO.releasedVertices, c.lastVertices);
        EXPECT_EQ(device.GetFrameStats().GetBatchStats().batches - batchesBefore, c.batches);
        for (GameObject* holder : holders)
            holder->SetActivation(false);
    }
}

TEST_F(ParticleRendererTest, ARefusedChunkEndsTheBatchesDrawing)
{
    std::vector<BatchInstanceData> entries;
    // Without the refusal this list would need two chunks: 3000 alone, since 6000 is too many,
    // then 3000 + 10 together. A single request therefore shows that the second group was not
    // tried.
    for (size_t n : {3000u, 3000u, 10u})
        entries.push_back(EntryOf(RendererOf(*SystemWith(n))));
    device.dynamicVBO.refuse = true;
    ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 1) << "nothing more is tried this frame";
    EXPECT_EQ(device.dynamicVBO.draws, 0);
}

TEST_F(ParticleRendererTest, SortingByDistanceDrawsTheFarthestFirstEvenFarAway)
{
    ParticleSystem* system = SystemWith(5);
    ParticleSystemParticles& ps = system->GetParticles();
    // Depths beyond 53,687 units would overflow a 32-bit key of 40000 × z.
    const float z[5] = {-2.0f, -90000.0f, -60000.0f, -7.0f, 70000.0f};
    for (size_t i = 0; i < 5; ++i)
        ps.position[i] = Vector3f(0, 0, z[i]);
    // Called directly with an identity matrix and without render data, so only the particle arrays
    // are reordered.
    ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, kParticleSortByDistance, nullptr);
    // The order follows signed view depth and not absolute distance. The particle at 70000 is
    // behind the camera and comes last; by absolute distance it would be second, between 90000 and
    // 60000.
    const float expected[5] = {-90000.0f, -60000.0f, -7.0f, -2.0f, 70000.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(ps.position[i].z, expected[i]) << i;
}

TEST_F(ParticleRendererTest, SortingByAgeMovesTheRenderDataWithTheParticles)
{
    ParticleSystemParticles ps;
    ps.Resize(300); // more than the records kept on the stack
    ParticleRenderData data;
    // Both arrays need one element per particle, because the sort moves them along with the
    // particle arrays.
    data.color.resize(300);
    data.size.resize(300);
    for (size_t i = 0; i < 300; ++i)
    {
        ps.startLifetime[i] = 10.0f;
        // 37 and 300 have no common factor, so the remainder takes each value from 0 to 299 once.
        // The lifetimes are shuffled without ties and stay below the start lifetime of 10: i = 1
        // gives 37 / 30, while i = 9 gives 333 - 300 = 33, hence 33 / 30.
        ps.lifetime[i] = static_cast<float>((i * 37) % 300) / 30.0f;
        // The size repeats the lifetime in both the particles and the render data. After sorting,
        // a pair that no longer matches shows that the two were moved differently.
        ps.size[i] = ps.lifetime[i];
        data.size[i] = ps.lifetime[i];
    }
    ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, kParticleSortOldestInFront, &data);
    for (size_t i = 1; i < 300; ++i)
    {
        EXPECT_GE(ps.lifetime[i - 1], ps.lifetime[i]) << "youngest (longest left) first";
        EXPECT_EQ(data.size[i], ps.size[i]) << "the render data follows its particle";
    }
    // The input is now in exactly the opposite order, left that way by the first sort.
    ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, kParticleSortYoungestInFront, &data);
    for (size_t i = 1; i < 300; ++i)
        EXPECT_LE(ps.lifetime[i - 1], ps.lifetime[i]) << "oldest first";
}

TEST_F(ParticleRendererTest, AChildWithoutARendererIsDrawnAfterItsParentsParticles)
{
    GameObject* parentObject = nullptr;
    ParticleSystem* parent = SystemWith(2, -5.0f, "Parent", &parentObject);
    GameObject* childObject = nullptr;
    ParticleSystem* child = SystemWith(3, -8.0f, "Child", &childObject);
    childObject->FindComponentExact(ParticleSystemRenderer::kClassId);
    // Without a renderer of its own, the child falls to the nearest work of its parent's renderer.
    // The system Own keeps its renderer and serves as the contrast.
    DestroyObjectImmediately(RendererOf(*child));
    dynamic_cast<Transform*>(childObject->GetTransform())->SetParent(dynamic_cast<Transform*>(parentObject->GetTransform()));
    GameObject* ownObject = nullptr;
    SystemWith(4, -9.0f, "Own", &ownObject);
    dynamic_cast<Transform*>(ownObject->GetTransform())->SetParent(dynamic_cast<Transform*>(parentObject->GetTransform()));

    // Two of the parent and three of the child make five; the four of Own are left out.
    EXPECT_EQ(ParticleSystemRenderer::CountHierarchyParticles(*parent, true), 5u) << "the child with a renderer is its own";
    RendererOf(*parent)->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 20u);
    // The gathered list has the parent's particles at 0 and 1 and the child's at 2 to 4, so the
    // child's first quad starts at vertex 8.
    std::vector<ParticleQuadVertex> quads = Quads(5);
    EXPECT_NEAR(quads[4 * 1].position.z, -5.001f, 1e-4f) << "the parent's own particles first";
    EXPECT_NEAR(quads[4 * 2].position.z, -8.0f, 1e-4f) << "then the child's";
    EXPECT_EQ(parent->GetParticleCount(), 2u) << "the gathered copy leaves the systems alone";

    // Sorting has to work on the gathered list as a whole and not system by system. The farthest
    // particle is the child's third, at -8 - 0.002 = -8.002, and it moves ahead of the parent's.
    RendererOf(*parent)->SetSortMode(kParticleSortByDistance);
    RendererOf(*parent)->Render(0, bindings);
    quads = Quads(5);
    EXPECT_NEAR(quads[0].position.z, -8.002f, 1e-4f) << "sorted: the farthest of all first";
}

TEST_F(ParticleRendererTest, TheBoundsHoldTheRendererLessDescendants)
{
    GameObject* parentObject = nullptr;
    ParticleSystem* parent = SystemWith(1, -5.0f, "Parent", &parentObject);
    GameObject* childObject = nullptr;
    ParticleSystem* child = SystemWith(1, -8.0f, "Child", &childObject);
    DestroyObjectImmediately(RendererOf(*child));
    dynamic_cast<Transform*>(childObject->GetTransform())->SetParent(dynamic_cast<Transform*>(parentObject->GetTransform()));
    // The bounds are set by hand, so the result does not depend on a simulation step. Together the
    // boxes run from (-1, -1, -1) to (4, 3, 1), which gives the centre (1.5, 1, 0) and, as half
    // the size, the extent (2.5, 2, 1).
    parent->GetState().boundsMin = Vector3f(-1, -1, -1);
    parent->GetState().boundsMax = Vector3f(1, 1, 1);
    child->GetState().boundsMin = Vector3f(2, 0, 0);
    child->GetState().boundsMax = Vector3f(4, 3, 1);
    AABB box;
    RendererOf(*parent)->UpdateHierarchyBounds(*parent, box, true);
    EXPECT_EQ(box.GetCenter(), Vector3f(1.5f, 1, 0));
    EXPECT_EQ(box.GetExtent(), Vector3f(2.5f, 2, 1));
}

TEST_F(ParticleRendererTest, OnlyMeshesOfOneSubMeshAreCachedAndMeshModeNeedsOne)
{
    ParticleSystem* system = SystemWith(3);
    ParticleSystemRenderer* renderer = RendererOf(*system);
    renderer->SetRenderMode(kParticleRenderMesh);
    // Two triangles over four vertices. The six indices are what the cache is later expected to
    // hold.
    static const uint16_t kTwoTriangles[6] = {0, 1, 2, 2, 1, 3};
    Mesh* box = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(box->SetIndices(kTwoTriangles, 6, kTopologyTriangles));
    Mesh* twoParts = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(twoParts->SetIndices(kTwoTriangles, 6, kTopologyTriangles));
    twoParts->SetSubMeshCount(2, false);
    Mesh* none = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    none->SetSubMeshCount(0, false);
    // A mesh with two submeshes and one with none fill the first two slots. Neither may enter the
    // cache, so slot numbers and cache positions differ from here on: slot 2 becomes cached mesh
    // 0.
    renderer->SetMeshSlot(0, twoParts->GetInstanceID());
    renderer->SetMeshSlot(1, none->GetInstanceID());
    renderer->RebuildMeshCache();
    EXPECT_EQ(renderer->GetCachedMeshCount(), 0);
    renderer->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 0) << "no cached mesh: nothing drawn";

    renderer->SetMeshSlot(2, box->GetInstanceID());
    renderer->RebuildMeshCache();
    ASSERT_EQ(renderer->GetCachedMeshCount(), 1);
    EXPECT_EQ(renderer->GetCachedMesh(0), box) << "packed at the front";
    const size_t boxIndices = renderer->GetCachedIndices(0).size();
    ASSERT_EQ(boxIndices, 6u);
    // The mesh is drawn with the channels asked for by the bindings: 1 + 4 + 8 is the 13 expected
    // in the recorded mask.
    bindings.sourceMap = 1 | 4 | 8;
    renderer->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 1);
    EXPECT_EQ(device.dynamicVBO.lastMask, 13u);
    EXPECT_EQ(device.dynamicVBO.lastKind, kDrawIndexedTriangles);
    // Each of the three particles gets a full copy of the mesh's vertices and of its six indices.
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 3u * static_cast<uint32_t>(box->GetVertexCount()));
    EXPECT_EQ(device.dynamicVBO.releasedIndices, 3u * boxIndices);
    // Position 6 holds the first index of the second copy. It must be shifted by one mesh's vertex
    // count, or the second particle would be drawn with the vertices of the first.
    EXPECT_EQ(device.dynamicVBO.indices[boxIndices], renderer->GetCachedIndices(0)[0] + box->GetVertexCount())
        << "the second particle's indices follow the first's vertices";

    // A mesh going away empties its slot; one destroyed without telling its users reads as none.
    box->CleanupBeforeDestroy();
    // The count drops without another RebuildMeshCache, so the cleanup call alone has to reach the
    // renderer.
    EXPECT_EQ(renderer->GetCachedMeshCount(), 0);
    DestroyObjectNoChecks(box);
    Mesh* quiet = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(quiet->SetIndices(kTwoTriangles, 6, kTopologyTriangles));
    renderer->SetMeshSlot(2, quiet->GetInstanceID());
    renderer->RebuildMeshCache();
    ASSERT_EQ(renderer->GetCachedMeshCount(), 1);
    // This time CleanupBeforeDestroy is left out. The renderer gets no notice and has to find out
    // for itself that the cached mesh no longer exists.
    DestroyObjectNoChecks(quiet);
    EXPECT_EQ(renderer->GetCachedMeshCount(), 0);
    // The recorder is replaced because the earlier mesh draw left its request count at 1.
    device.dynamicVBO = RecordingDynamicVBO();
    renderer->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 0);
}

TEST_F(ParticleRendererTest, ADeletedMeshLeavesTheOthersDrawn)
{
    ParticleSystem* system = SystemWith(2);
    ParticleSystemRenderer* renderer = RendererOf(*system);
    renderer->SetRenderMode(kParticleRenderMesh);
    static const uint16_t kTwoTriangles[6] = {0, 1, 2, 2, 1, 3};
    Mesh* first = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(first->SetIndices(kTwoTriangles, 6, kTopologyTriangles));
    Mesh* second = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(second->SetIndices(kTwoTriangles, 6, kTopologyTriangles));
    renderer->SetMeshSlot(0, first->GetInstanceID());
    renderer->SetMeshSlot(1, second->GetInstanceID());
    renderer->RebuildMeshCache();
    ASSERT_EQ(renderer->GetCachedMeshCount(), 2);
    // The cache is not rebuilt after this. The second mesh has to move from position 1 to 0 at
    // once, and its index list has to move with it, as the next checks show.
    first->CleanupBeforeDestroy();
    DestroyObjectNoChecks(first);
    EXPECT_EQ(renderer->GetCachedMesh(0), second);
    EXPECT_EQ(renderer->GetCachedIndices(0).size(), 6u);
    bindings.sourceMap = 1 | 4 | 8;
    renderer->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.chunkRequests, 1) << "the remaining mesh is still drawn";
}

TEST_F(ParticleRendererTest, TheTraceReportsDrawsAndBatchesPerRenderer)
{
    ParticleSystem* a = SystemWith(10, -5.0f, "TraceA");
    ParticleSystem* b = SystemWith(10, -5.0f, "TraceB");
    a->Play(false);
    b->Play(false);
    const BatchInstanceData entries[2] = {EntryOf(RendererOf(*a)), EntryOf(RendererOf(*b))};
    // The 20 particles fit into one chunk, so the two renderers share a single draw. The trace
    // still gives each of them one draw and one batch.
    ParticleSystemRenderer::RenderMultiple(entries, 2, bindings);
    // The argument appears in the text as the frame number. Describing the renderers also clears
    // their counters, so a second call for the same frame would no longer show these draws.
    const std::string text = DescribeParticleRenderers(7);
    EXPECT_NE(text.find("particle-trace frame 7 renderer \"TraceA\" mode billboard draws 1 batches 1"), std::string::npos)
        << text;
    EXPECT_NE(text.find("renderer \"TraceB\" mode billboard draws 1 batches 1"), std::string::npos) << text;
    EXPECT_EQ(RendererOf(*a)->GetLastDrawCount(), 0) << "the counters start again";
}

TEST_F(ParticleRendererTest, TheSceneUpdateShowsARendererWithASystemAndDropsOneWithout)
{
    ParticleSystem* system = SystemWith(2);
    ParticleSystemRenderer* renderer = RendererOf(*system);
    ASSERT_NE(renderer, nullptr);
    // Creating the renderer already queued it. Emptying the queue here makes sure that the pending
    // state seen after the frame comes from the system's update.
    Renderer::ProcessPendingSceneRegistrations();
    ASSERT_TRUE(renderer->IsInScene());
    ASSERT_FALSE(renderer->IsPendingRegistration());
    // The system's finished update hands over its bounds and asks for the scene update.
    system->Play(false);
    Frame(0.02f);
    EXPECT_TRUE(renderer->IsPendingRegistration());
    // The queue is emptied again before the renderer is hidden, so that its return to the scene
    // can only come from the direct UpdateSceneRegistration call.
    Renderer::ProcessPendingSceneRegistrations();
    renderer->SetVisible(false);
    ASSERT_FALSE(renderer->IsInScene());
    renderer->UpdateSceneRegistration();
    EXPECT_TRUE(renderer->GetVisible()) << "its system makes it visible again";
    EXPECT_TRUE(renderer->IsInScene());

    // Without a system there is nothing to draw: the renderer leaves the list of renderers
    // updated before culling.
    GameObject* lone = Track(CreateGameObject("Lone", "ParticleSystemRenderer", nullptr));
    auto* orphan = dynamic_cast<ParticleSystemRenderer*>(lone->FindComponentExact(ParticleSystemRenderer::kClassId));
    ASSERT_NE(orphan, nullptr);
    ASSERT_EQ(lone->FindComponentExact(ParticleSystem::kClassId), nullptr);
    // No system exists to ask for the update, so the renderer is put on the pending list by hand.
    // UpdateSceneRegistration then has to take it off; otherwise it would be visited again before
    // each culling.
    orphan->UpdatePendingRegistration(true);
    ASSERT_TRUE(orphan->IsPendingRegistration());
    orphan->UpdateSceneRegistration();
    EXPECT_FALSE(orphan->IsPendingRegistration());
}
