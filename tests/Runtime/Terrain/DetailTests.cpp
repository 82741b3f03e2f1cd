// Detail placement: the seeded generator, the dither at fractional densities, repeatable
// patches, prototype meshes with several sub-meshes, billboard corners and bounds, the vertex
// stop, refused prototypes and refused stored patches; the detail renderer's window, caches,
// wave time and camera axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDetailRenderer.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace DetailTests
{
// The published xorshift128 step, written out independently of the engine's.
struct ReferenceXorshift
{
    // The oldest word is s[0] and the newest s[3]. Four zero words would give zeros for good, so a
    // seeding has to leave at least one word nonzero.
    uint32_t s[4];
    uint32_t Next()
    {
        // Next mixes the oldest word into the newest and moves the rest down one place. The three
        // copies must run in this order. At the last assignment s[3] still holds its old value,
        // which now also sits in s[2].
        uint32_t t = s[0];
        t ^= t << 11;
        t ^= t >> 8;
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t;
        return s[3];
    }
};

// The fixture captures the console and keeps the instance id of what its helpers create, so a test
// can drop its raw pointers and leave destruction to TearDown.
class DetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console text outlives a single test, so it is emptied before the hook goes in.
        // Otherwise a search for an error could find one printed by an earlier test.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Ids are looked up again instead of storing pointers, so an object that is already gone
        // is skipped. Newest goes first: the meshes and materials of MeshPrototype are destroyed
        // before the game object that refers to them, because that object was noted first.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == Movra::GameObject::kClassId ? DestroyObjectImmediately(object)
                                                                   : DestroyObjectNoChecks(object);
        // The hook comes off last, so messages printed while the objects are destroyed still go to
        // the captured text.
        SetConsoleOutputHook(nullptr);
    }
    template <class T>
    T* Make(int classId)
    {
        // A wrong class id makes the cast yield null. The check is an EXPECT because the fatal
        // ASSERT forms return without a value and cannot be used in a function that returns a
        // pointer.
        auto* object = dynamic_cast<T*>(ProduceObject(classId, 0, 40, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // A 64 x 64 terrain of gentle hills with one patch of 8 x 8 cells.
    TerrainData* NewTerrain(int patchCount = 1)
    {
        // patchCount is the number of patches along one side, so 2 gives four patches. The 64 m
        // width does not change with it: four patches a side are 16 m each.
        TerrainData* data = Make<TerrainData>(TerrainData::kClassId);
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(1, Vector3f(2.0f, 10.0f, 2.0f));
        // The samples swing between 4000 and 12000, well inside int16_t. The uneven ground matters
        // to the tests that compare feet and bounds with the heights.
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(8000 + 4000 * std::sin(x * 0.3) * std::cos(y * 0.2)));
        map.RecomputeAllPatches();
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetPatchCount(patchCount);
        details.SetPatchSamples(8);
        // The patches start without layers, so a patch stays empty until FillLayer writes to it. A
        // patchCount of 0 leaves the list itself empty.
        details.GetPatches().assign(static_cast<size_t>(patchCount * patchCount), DetailPatch());
        return data;
    }
    Texture2D* NewTexture()
    {
        Texture2D* texture = Make<Texture2D>(Texture2D::kClassId);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        return texture;
    }
    // A billboard prototype drawn with the texture.
    static DetailPrototype Billboard(Texture2D* texture, int mode = 0)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        prototype.usePrototypeMesh = 0;
        prototype.renderMode = mode;
        // Equal minimum and maximum leave no room for a random size, so tests can expect exact
        // corners: half a metre to each side and 2 up.
        prototype.minWidth = prototype.maxWidth = 1.0f;
        prototype.minHeight = prototype.maxHeight = 2.0f;
        return prototype;
    }
    // Layer 0 of patch 0 with every cell holding count.
    static void FillLayer(DetailDatabase& details, int count, int patch = 0)
    {
        DetailPatch& p = details.GetPatches()[static_cast<size_t>(patch)];
        // The layer list is replaced, not extended, so one layer remains with 8 x 8 = 64 counts. A
        // count is stored in a byte: 255 is the largest that survives the cast, and 256 would
        // become 0.
        p.layerIndices = {0};
        p.numberOfObjects.assign(64, static_cast<uint8_t>(count));
    }
    // A game object with a mesh of three sub-meshes (three triangles each) and the materials.
    Movra::GameObject* MeshPrototype(int materials)
    {
        Movra::GameObject* gameObject = CreateGameObject("Detail", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Noted before the mesh and the materials, which puts the game object after them in
        // TearDown's reverse walk.
        m_Made.push_back(gameObject->GetInstanceID());
        Mesh* mesh = Make<Mesh>(Mesh::kClassId);
        std::vector<Vector3f> vertices;
        for (int i = 0; i < 9; ++i)
            vertices.push_back(Vector3f(static_cast<float>(i % 3), static_cast<float>(i / 3), 0.0f));
        const std::vector<Vector2f> uvs(9, Vector2f(0.5f, 0.5f));
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetUV(0, uvs.data(), uvs.size());
        // The three sub-meshes must exist before the loop fills them by number.
        mesh->SetSubMeshCount(3, false);
        for (int sub = 0; sub < 3; ++sub)
        {
            // Each sub-mesh takes its own three vertices as one triangle: sub-mesh 1 uses 3, 4 and
            // 5. The whole mesh therefore has nine vertices and nine indices, the numbers the
            // prototype test counts.
            const uint16_t indices[3] = {static_cast<uint16_t>(sub * 3), static_cast<uint16_t>(sub * 3 + 1),
                                         static_cast<uint16_t>(sub * 3 + 2)};
            mesh->SetSubMeshIndices(indices, 3, sub, kTopologyTriangles, kIndices16Bit);
        }
        auto* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId));
        filter->SetMesh(mesh);
        auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
        // The slots are made first, then filled one by one. Their number is what tells an accepted
        // prototype from a refused one in the test.
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterial(i, Make<Material>(Material::kClassId)->GetInstanceID());
        return gameObject;
    }
    // The cells (column, row) holding an instance, read back from the instances' second uvs.
    static std::set<std::pair<int, int>> OccupiedCells(Mesh& mesh)
    {
        std::vector<Vector2f> uv2(static_cast<size_t>(mesh.GetVertexCount()));
        mesh.GetUV(1, uv2.data());
        std::set<std::pair<int, int>> cells;
        // The second uv is the position across the whole terrain from 0 to 1, so times 8 gives the
        // cell on a terrain of one patch: 0.40 becomes 3.2, column 3. With more patches the factor
        // would not fit. The set folds the four vertices of a billboard into one entry.
        for (const Vector2f& uv : uv2)
            cells.insert({static_cast<int>(uv.x * 8.0f), static_cast<int>(uv.y * 8.0f)});
        return cells;
    }
    // Hands a built mesh to TearDown and passes it through. Null is let through too, so the caller
    // can wrap BuildPatchMesh directly and assert on the result afterwards.
    Mesh* Keep(Mesh* mesh)
    {
        if (mesh != nullptr)
            m_Made.push_back(mesh->GetInstanceID());
        return mesh;
    }
    std::vector<int32_t> m_Made;
};

// The loading thread's view of objects it read and has not published: it answers them by identifier.
class LoadingThreadObjects : public IPersistentManager
{
public:
    // Reading gives nothing, so an unpublished object can be had from this manager through
    // LoadObjectFromAnyThread alone.
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t id) override
    {
        ++asked;
        auto found = pending.find(id);
        return found != pending.end() ? found->second : nullptr;
    }
    bool IsObjectAvailable(int32_t id) override { return pending.count(id) != 0; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t, int32_t&, int32_t&) override { return false; }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}

    // The map does not own its objects. Erasing an entry makes the manager stop answering for that
    // id, and the test still has to destroy the object.
    std::map<int32_t, Object*> pending;
    int asked = 0;
};
} // namespace DetailTests

using namespace DetailTests;

TEST_F(DetailTest, GeneratorFollowsXorshift128)
{
    // The generator's resting state and the seeding of one cell.
    for (uint32_t seed : {0u, 1u, 1013u * 7u + 5u, 0xFFFFFFFFu})
    {
        DetailRandom random;
        random.Seed(seed);
        // Each state word is the previous one times 1812433253 plus 1, wrapped to 32 bits. Seed 0
        // thus still gives a usable state, since its second word is 1. The largest seed exercises
        // the wrap.
        ReferenceXorshift reference{{seed, seed * 1812433253u + 1u, 0, 0}};
        reference.s[2] = reference.s[1] * 1812433253u + 1u;
        reference.s[3] = reference.s[2] * 1812433253u + 1u;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(random.Next(), reference.Next()) << "seed " << seed << " output " << i;
    }
    DetailRandom resting;
    // A generator that was never seeded must match Seed(0): 0 * 1812433253 + 1 = 1, then
    // 1812433254, then 1900727103 after the wrap.
    ReferenceXorshift reference{{0u, 1u, 1812433254u, 1900727103u}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(resting.Next(), reference.Next());
    DetailRandom fraction;
    fraction.Seed(3);
    for (int i = 0; i < 100; ++i)
    {
        // The range is half open. A fraction of exactly 1 would push a position computed from it
        // into the next cell.
        const float f = fraction.NextFraction();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}

TEST_F(DetailTest, DensityFollowsTheDither)
{
    TerrainData* data = NewTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture())};
    FillLayer(details, 1);
    details.RefreshPrototypesAndAtlas();

    Mesh* full = Keep(details.BuildPatchMesh(0, 0, 0, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(full, nullptr);
    // One instance in each of the 64 cells at four vertices apiece: full density drops nothing.
    EXPECT_EQ(full->GetVertexCount(), 64 * 4);

    Mesh* half = Keep(details.BuildPatchMesh(0, 0, 0, 128.0f, 128.0f, 0.5f));
    ASSERT_NE(half, nullptr);
    std::set<std::pair<int, int>> expected;
    // At density 0.5 a cell with one object keeps it from dither entry 33 upwards. Cell (1, 0) has
    // exactly 33 and stays, while an entry of 32 would drop out.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            if (DetailDatabase::DitherEntry(c, r) >= 33)
                expected.insert({c, r});
    EXPECT_EQ(half->GetVertexCount(), static_cast<int>(expected.size()) * 4);
    // The vertex count alone would also fit a wrong choice of cells, so the cells themselves are
    // compared.
    EXPECT_EQ(OccupiedCells(*half), expected);
    // 49 at (0, 1) against 33 at (1, 0) fixes the argument order, column first; swapped arguments
    // would show here. The last check asks for a cell beyond the first eight.
    EXPECT_EQ(DetailDatabase::DitherEntry(0, 1), 49);
    EXPECT_EQ(DetailDatabase::DitherEntry(1, 0), 33);
    EXPECT_EQ(DetailDatabase::DitherEntry(15, 15), 22);
}

TEST_F(DetailTest, SamePatchIsBuiltTheSameAndSitsOnTheHeights)
{
    TerrainData* data = NewTerrain(2);
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture(), 2)};
    // Patch 3 is column 1, row 1 of the 2 x 2 grid. Three objects in each of 64 cells make 192
    // instances, so random placement has plenty of chances to differ between two builds.
    FillLayer(details, 3, 3);
    details.RefreshPrototypesAndAtlas();
    Mesh* first = Keep(details.BuildPatchMesh(1, 1, 2, 128.0f, 128.0f, 1.0f));
    Mesh* second = Keep(details.BuildPatchMesh(1, 1, 2, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The comparison is exact, without a tolerance. Building must depend on the patch alone and
    // not on random state left over from the previous build.
    EXPECT_EQ(first->GetVertices(), second->GetVertices());
    std::vector<ColorRGBA32> a(static_cast<size_t>(first->GetVertexCount()));
    std::vector<ColorRGBA32> b(a.size());
    first->GetColors32(a.data());
    second->GetColors32(b.data());
    EXPECT_TRUE(a == b);
    // Instances lie in the patch's quarter and their feet (the quad's lower vertices) on the heights.
    std::vector<Vector2f> uv2(a.size());
    first->GetUV(1, uv2.data());
    const std::vector<Vector3f> vertices = first->GetVertices();
    // Four vertices make one billboard, so the step visits the first vertex of each instance, a
    // lower corner. Patch (1, 1) of two a side starts at 0.5 on both axes.
    for (size_t i = 0; i < uv2.size(); i += 4)
    {
        EXPECT_GE(uv2[i].x, 0.5f);
        EXPECT_GE(uv2[i].y, 0.5f);
        EXPECT_NEAR(vertices[i].y, data->GetHeightmap().GetInterpolatedHeight(uv2[i].x, uv2[i].y), 1e-3f);
    }
    // Other patches are empty.
    EXPECT_EQ(details.BuildPatchMesh(0, 0, 2, 128.0f, 128.0f, 1.0f), nullptr);
    EXPECT_TRUE(details.IsPatchEmpty(0, 0));
    EXPECT_FALSE(details.IsPatchEmpty(1, 1));
}

TEST_F(DetailTest, BillboardCornersAndBounds)
{
    TerrainData* data = NewTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture())};
    FillLayer(details, 1);
    details.RefreshPrototypesAndAtlas();
    Mesh* mesh = Keep(details.BuildPatchMesh(0, 0, 0, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(mesh, nullptr);
    const VertexData& vertexData = mesh->GetVertexData();
    ASSERT_TRUE(vertexData.HasChannel(kVertexChannelTangent));
    StrideIterator<Vector4f> tangent = vertexData.GetChannelIterator<Vector4f>(kVertexChannelTangent);
    // The tangent's x and y hold a corner's offset from the instance: lower left, upper left,
    // upper right, lower right. Width 1 gives -0.5 and 0.5, height 2 gives 0 and 2.
    const float corners[4][2] = {{-0.5f, 0.0f}, {-0.5f, 2.0f}, {0.5f, 2.0f}, {0.5f, 0.0f}};
    for (int i = 0; i < mesh->GetVertexCount(); ++i)
    {
        EXPECT_FLOAT_EQ(tangent[i].x, corners[i % 4][0]);
        EXPECT_FLOAT_EQ(tangent[i].y, corners[i % 4][1]);
    }
    // The limits start inside out, so the first vertex replaces both of them.
    Vector3f low(1e9f, 1e9f, 1e9f);
    Vector3f high(-1e9f, -1e9f, -1e9f);
    for (const Vector3f& v : mesh->GetVertices())
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], v[axis]);
            high[axis] = std::max(high[axis], v[axis]);
        }
    const AABB& bounds = mesh->GetLocalAABB();
    // The stored positions do not include the corner offsets, so a box around them alone would cut
    // billboards off at the edge. On x and z it must reach 2 further on each side.
    EXPECT_NEAR(bounds.GetExtent().x, (high.x - low.x) / 2 + 2.0f, 1e-3f);
    EXPECT_NEAR(bounds.GetExtent().z, (high.z - low.z) / 2 + 2.0f, 1e-3f);
    // Centre and extent both grow by 1, which lifts the top by 2 and leaves the bottom where it
    // is. Positions from 3 to 5 give centre 5 and extent 2, so the box runs from 3 to 7.
    EXPECT_NEAR(bounds.GetExtent().y, (high.y - low.y) / 2 + 1.0f, 1e-3f);
    EXPECT_NEAR(bounds.GetCenter().y, (high.y + low.y) / 2 + 1.0f, 1e-3f);
}

TEST_F(DetailTest, PatchMeshStopsAtFiftyThousandVertices)
{
    TerrainData* data = NewTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture())};
    // 255 objects in 64 cells are 16320 billboards, or 65280 vertices, which is more than the
    // limit allows.
    FillLayer(details, 255);
    details.RefreshPrototypesAndAtlas();
    int vertices = 0;
    int indices = 0;
    // The count and the build have to stop at the same instance. The mesh below is checked against
    // these numbers, six indices for each four vertices.
    details.CountPatchGeometry(details.GetPatches()[0], 0, 1.0f, vertices, indices);
    EXPECT_EQ(vertices, DetailDatabase::kMaxPatchVertices);
    EXPECT_EQ(indices, DetailDatabase::kMaxPatchVertices / 4 * 6);
    Mesh* mesh = Keep(details.BuildPatchMesh(0, 0, 0, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), DetailDatabase::kMaxPatchVertices);
    EXPECT_EQ(mesh->GetTotalIndexCount(), static_cast<uint32_t>(indices));
}

TEST_F(DetailTest, PrototypeMeshesNeedOneMaterialAndGiveEverySubMesh)
{
    TerrainData* data = NewTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    DetailPrototype single;
    single.usePrototypeMesh = 1;
    single.renderMode = 1;
    single.prototype = PPtr<Movra::GameObject>(MeshPrototype(1));
    // A copy that differs in its game object alone, so the second material is the one reason for
    // the different result.
    DetailPrototype two = single;
    two.prototype = PPtr<Movra::GameObject>(MeshPrototype(2));
    details.GetDetailPrototypes() = {single, two};
    FillLayer(details, 1);
    details.RefreshPrototypesAndAtlas();
    // The refused prototype keeps an empty slot. Layers name prototypes by number, and removing
    // the slot would shift those after it.
    ASSERT_EQ(details.GetPrototypeGeometry().size(), 2u);
    EXPECT_EQ(details.GetPrototypeGeometry()[0].triangles.size(), 9u);
    // MeshPrototype sets no normals, and the geometry is expected to have one pointing straight up
    // for each of the nine vertices.
    EXPECT_EQ(details.GetPrototypeGeometry()[0].normals, std::vector<Vector3f>(9, Vector3f(0, 1, 0)));
    EXPECT_TRUE(details.GetPrototypeGeometry()[1].vertices.empty());

    Mesh* mesh = Keep(details.BuildPatchMesh(0, 0, 1, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 64 * 9);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 64u * 9u);
    // The layer of the two-material prototype places nothing, in any mode.
    details.GetPatches()[0].layerIndices = {1};
    // The counts from FillLayer are still 1 in each cell, so the null result comes from the
    // prototype and not from an empty layer.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(details.BuildPatchMesh(0, 0, mode, 128.0f, 128.0f, 1.0f), nullptr);
}

TEST_F(DetailTest, BadStoredDetailsAreRefusedOrSkipped)
{
    TerrainData* data = NewTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture())};
    FillLayer(details, 2);
    details.RefreshPrototypesAndAtlas();
    // A layer naming a prototype that does not exist is skipped.
    details.GetPatches()[0].layerIndices = {0, 9};
    // Two layers need 2 * 64 = 128 counts. The added half also holds 2, so if layer 9 were drawn
    // the mesh would have twice the vertices expected below.
    details.GetPatches()[0].numberOfObjects.resize(128, 2);
    EXPECT_TRUE(details.ValidatePatches());
    Mesh* mesh = Keep(details.BuildPatchMesh(0, 0, 0, 128.0f, 128.0f, 1.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 64 * 2 * 4);

    // Counts shorter than two layers need: refused with one error.
    details.GetPatches()[0].numberOfObjects.resize(100);
    // 100 counts cannot cover two layers of 64. The whole database is emptied, not just the bad
    // patch, and the patch count falls to 0 along with the list so the two still agree.
    EXPECT_FALSE(details.ValidatePatches());
    EXPECT_EQ(details.GetPatchCount(), 0);
    EXPECT_TRUE(details.GetPatches().empty());
    EXPECT_NE(TestConsoleText().find("the details are ignored"), std::string::npos);

    // Fewer patches than the patch count asks for.
    TestConsoleText().clear();
    // The text was cleared just before, so the message found at the end belongs to this second
    // refusal.
    TerrainData* other = NewTerrain(2);
    other->GetDetailDatabase().GetPatches().resize(3);
    EXPECT_FALSE(other->GetDetailDatabase().ValidatePatches());
    // Patch (1, 1) would be number 3 in a list cut to three entries. After the refusal the call
    // must give null instead of reaching past the end.
    EXPECT_EQ(other->GetDetailDatabase().BuildPatchMesh(1, 1, 2, 128.0f, 128.0f, 1.0f), nullptr);
    EXPECT_NE(TestConsoleText().find("the details are ignored"), std::string::npos);
}

TEST_F(DetailTest, RendererWindowCachesAndCameraAxes)
{
    TerrainData* data = NewTerrain(4);
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture(), 2)};
    for (int p = 0; p < 16; ++p)
        FillLayer(details, 1, p);
    TerrainDetailRenderer renderer(data->GetInstanceID(), -1, Vector3f(0, 0, 0));
    TerrainDetailRenderer::View view;
    view.position = Vector3f(0.0f, 5.0f, 0.0f);
    // An identity clip matrix sees the unit cube only: nothing passes the frustum, but the
    // window's patches get their meshes.
    DetailRenderStats stats = renderer.RenderView(view, nullptr, 0, true, 10.0f, 1.0f);
    EXPECT_EQ(stats.drawnMeshes, 0);
    EXPECT_EQ(renderer.GetFrameCounter(), 1);
    EXPECT_EQ(renderer.GetWaveTime(), 0.0f);
    // The terrain is 64 m wide: centre column 0, half width ceil(4 * 10 / 64) + 1 = 2, so
    // columns and rows 0..2. Billboards are not built without a supported billboard shader.
    EXPECT_EQ(renderer.GetCache(2).size(), 9u);
    EXPECT_EQ(renderer.GetCache(0).size(), 0u);
    // A wide view draws the window's patches within the distance: only the corner patch.
    view.worldToClip.Get(0, 0) = view.worldToClip.Get(1, 1) = view.worldToClip.Get(2, 2) = 0.001f;
    // Scaled by 0.001, even 64 m lands at 0.064 in clip space, so the frustum lets the patches
    // through and distance decides. Patches are 16 m wide: the corner one touches the viewer,
    // while the next begins at 16 m, beyond the 10 m limit.
    stats = renderer.RenderView(view, nullptr, 0, true, 10.0f, 1.0f);
    EXPECT_EQ(stats.drawnMeshes, 1);
    // Moving away: the old window's meshes are dropped at the end of the draw.
    view.position = Vector3f(64.0f, 5.0f, 64.0f);
    renderer.RenderView(view, nullptr, 0, true, 10.0f, 1.0f);
    // An empty cache would let the loop below pass without checking anything. By the same window
    // arithmetic the centre is now 4, and 4 - 2 = 2 is the first column and row left.
    ASSERT_FALSE(renderer.GetCache(2).empty());
    for (const auto& entry : renderer.GetCache(2))
    {
        EXPECT_GE(entry.second.column, 2);
        EXPECT_GE(entry.second.row, 2);
    }
    // Without collecting, every patch keeps a mesh.
    renderer.RenderView(view, nullptr, 0, false, 10.0f, 1.0f);
    // 16 is the full 4 x 4 grid: with collecting off, patches outside the window are built and
    // kept as well.
    EXPECT_EQ(renderer.GetCache(2).size(), 16u);
    renderer.ClearCaches();
    EXPECT_EQ(renderer.GetCache(2).size(), 0u);

    // The wave properties: mode 1 never waves.
    const PropertyBlock& vertexLit = renderer.GetProperties(1);
    const PropertyBlock& waving = renderer.GetProperties(2);
    const FastPropertyName wave("_WaveAndDistance");
    // Finds the property by its name index and reads the third of its four floats, at offset + 2.
    // A missing property gives -1, which matches neither expected value.
    auto third = [&](const PropertyBlock& block) {
        for (const PropertyBlockEntry& entry : block.entries)
            if (entry.nameID == wave.index)
                return block.values[static_cast<size_t>(entry.offset) + 2];
        return -1.0f;
    };
    EXPECT_EQ(third(vertexLit), 0.0f);
    EXPECT_FLOAT_EQ(third(waving), 3.0f);

    Vector3f right;
    Vector3f up;
    ComputeDetailCameraAxes(Quaternionf::Identity(), right, up);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    // The sign of the right axis is left open; it just has to lie along x with length 1.
    EXPECT_NEAR(std::fabs(right.x), 1.0f, 1e-6f);
    // Looking straight down: world up lies along the view axis.
    ComputeDetailCameraAxes(Quaternionf(std::sin(0.7853982f), 0.0f, 0.0f, std::cos(0.7853982f)), right, up);
    // Exactly zero is expected, not merely small. Rounding can leave a tiny remainder here, and
    // normalising that would turn it into a full-length axis in a random direction.
    EXPECT_EQ(Magnitude(up), 0.0f);
    EXPECT_EQ(Magnitude(right), 0.0f);
}

TEST_F(DetailTest, DrawnDetailMeshesTakeTheRenderersLightmapIndex)
{
    TerrainData* data = NewTerrain(4);
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetDetailPrototypes() = {Billboard(NewTexture(), 2)};
    for (int p = 0; p < 16; ++p)
        FillLayer(details, 1, p);
    Movra::GameObject* viewer = CreateGameObject("Viewer", "Transform", "Camera", nullptr);
    m_Made.push_back(viewer->GetInstanceID());
    auto* camera = dynamic_cast<Camera*>(viewer->FindComponentDerived(Camera::kClassId));
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        int given;
        int expected;
    };
    const Case cases[] = {{-1, -1}, {0, 0}, {5, 5}};
    // The constructor gets 7, which is none of the expected values, so the index found on the
    // drawn node must come from SetLightmapIndex.
    for (const Case& c : cases)
    {
        TerrainDetailRenderer renderer(data->GetInstanceID(), 7, Vector3f(0, 0, 0));
        renderer.SetLightmapIndex(c.given);
        TerrainDetailRenderer::View view;
        view.position = Vector3f(0.0f, 5.0f, 0.0f);
        view.worldToClip.Get(0, 0) = view.worldToClip.Get(1, 1) = view.worldToClip.Get(2, 2) = 0.001f;
        // The camera lives through all three cases and collects the drawn meshes in its list.
        // Without the clear, the second case would find two nodes and might read the first one's
        // index.
        camera->GetIntermediateRenderers().ClearFrom(0);
        ASSERT_EQ(renderer.RenderView(view, camera, 0, true, 10.0f, 1.0f).drawnMeshes, 1) << c.given;
        const IntermediateRendererList& drawn = camera->GetIntermediateRenderers();
        ASSERT_EQ(drawn.nodes.size(), 1u) << c.given;
        EXPECT_EQ(drawn.nodes[0].renderer->GetLightmapIndex(), c.expected) << c.given;
    }
    // The last case's node is still listed although its renderer is gone. The list is emptied
    // before TearDown destroys the objects.
    camera->GetIntermediateRenderers().ClearFrom(0);
}

TEST_F(DetailTest, PatchCountZeroStillAdvancesTheCounter)
{
    TerrainData* data = NewTerrain(0);
    TerrainDetailRenderer renderer(data->GetInstanceID(), -1, Vector3f(0, 0, 0));
    TerrainDetailRenderer::View view;
    renderer.RenderView(view, nullptr, 0, true, 50.0f, 1.0f);
    renderer.RenderView(view, nullptr, 0, true, 50.0f, 1.0f);
    // Both calls count even though there is no patch to draw, and the caches of the three modes
    // stay empty.
    EXPECT_EQ(renderer.GetFrameCounter(), 2);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_TRUE(renderer.GetCache(mode).empty());
}

// The loading thread packs the atlas from the listed textures, also from one it read itself and
// has not published; the first draw then only registers and uploads it (it packs nothing
// again: the texture it could not find keeps its rectangle). A listed texture that cannot be had
// leaves the atlas to the first draw.
TEST_F(DetailTest, TheLoadingThreadPacksTheAtlasFromTexturesItHasNotPublished)
{
    IPersistentManager* saved = GetPersistentManagerPtr();
    LoadingThreadObjects loading;
    SetPersistentManager(&loading);
    for (bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "every texture there" : "one texture missing");
        TerrainData* data = NewTerrain();
        Texture2D* published = NewTexture();
        constexpr int32_t kPendingId = 900002;
        // Created without registration, the texture has an id but cannot be found in the object
        // map. It is not in m_Made either, so the end of the loop has to destroy it.
        auto* pending =
            dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, kPendingId, 40, kCreateObjectNoRegistration));
        ASSERT_NE(pending, nullptr);
        pending->InitTexture(8, 4, kTexFormatRGBA32, 0, 1, 0);
        ASSERT_EQ(FindObjectByInstanceId(kPendingId), nullptr);
        loading.pending.clear();
        if (readable)
            loading.pending[kPendingId] = pending;
        DetailDatabase& details = data->GetDetailDatabase();
        details.GetDetailPrototypes() = {Billboard(published), Billboard(pending)};
        // The second entry is given by id alone, so the loading code has to ask the persistent
        // manager for that texture. In the unreadable case the manager has no entry and the
        // packing is put off.
        details.GetPreloadTextureAtlasData() = {PPtr<Texture2D>(published), PPtr<Texture2D>(kPendingId)};
        FillLayer(details, 1);
        data->OnAfterLoadThreaded();
        EXPECT_EQ(details.IsAtlasPackedWhileLoading(), readable);
        Texture2D* atlas = details.GetAtlas();
        if (readable)
        {
            ASSERT_NE(atlas, nullptr);
            // Out of the object map while it is the loading thread's: the first draw publishes it.
            EXPECT_EQ(FindObjectByInstanceId(atlas->GetInstanceID()), nullptr);
            ASSERT_EQ(details.GetAtlasRects().size(), 2u);
            EXPECT_GT(details.GetAtlasRects()[1].width, details.GetAtlasRects()[0].width) << "8 wide against 4";
        }
        else
        {
            EXPECT_EQ(atlas, nullptr);
            // Integration publishes the texture before the first draw, which packs both.
            LockObjectMap();
            // The map is shared between threads, so registration happens under its lock.
            Object::RegisterInstanceId(pending);
            UnlockObjectMap();
        }
        // From here the manager answers for nothing. In the readable case the pending texture is
        // now out of reach, so packing again would lose its rectangle; the width check further
        // down would show that.
        loading.pending.clear();
        details.UpdateIfDirty();
        ASSERT_NE(details.GetAtlas(), nullptr);
        if (readable)
        {
            // The same object as before the update: the first draw took over the loading thread's
            // atlas and did not make a new one.
            EXPECT_EQ(details.GetAtlas(), atlas);
        }
        EXPECT_NE(details.GetAtlas()->GetInstanceID(), 0);
        EXPECT_EQ(FindObjectByInstanceId(details.GetAtlas()->GetInstanceID()), details.GetAtlas());
        EXPECT_FALSE(details.IsDirty());
        EXPECT_EQ(details.IsAtlasPackedWhileLoading(), readable);
        ASSERT_EQ(details.GetAtlasRects().size(), 2u);
        EXPECT_GT(details.GetAtlasRects()[1].width, 0.0f);
        // The rectangles map the first prototype's uvs into the atlas.
        const Rectf rect = details.GetAtlasRects()[0];
        const std::vector<Vector2f>& uvs = details.GetPrototypeGeometry()[0].uvs;
        ASSERT_EQ(uvs.size(), 4u);
        // Corner 2 is the upper right one, so its uv must be the far corner of the rectangle: x +
        // width and y + height.
        EXPECT_FLOAT_EQ(uvs[2].x, rect.x + rect.width);
        EXPECT_FLOAT_EQ(uvs[2].y, rect.y + rect.height);
        // The way of destroying follows the registration: in the readable case the texture never
        // entered the object map, in the other it did. It has to be gone before the next round,
        // which creates a texture with the same id.
        if (readable)
            DestroyObjectNoChecks(pending);
        else
            DestroyObjectImmediately(pending);
    }
    // Restored before loading, a local of this test, goes out of scope, since the global holds its
    // address.
    SetPersistentManager(saved);
}
