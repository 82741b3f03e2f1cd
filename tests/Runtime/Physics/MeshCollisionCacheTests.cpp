/*
 * Checks that a mesh's collision data is cooked once per kind, kept in the mesh's cache and given
 * back to the physics module with the mesh. A counting module stands in during each test and
 * forwards to the real cooking, so both the calls and the resulting geometry can be checked. Data
 * takes two routes: a request to the cache cooks at once, or the threaded load step cooks byte
 * streams that the main-thread step turns into meshes. Other tests call the cooking functions
 * directly for welding, strips, scales and refused input, and read errors from the captured
 * console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitCooking.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace MeshCollisionCacheTests
{
// Counts what the cache asks of the physics module, over the module's own cooking.
class CountingPhysics : public IPhysics
{
public:
    PhysicsMesh* CreateNxMesh(Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind) override
    {
        // The kind is used as an index here and in the other counters: 0 for triangles, 1 for
        // convex. Any other value would run past the two slots.
        ++cooked[kind];
        return CreatePhysicsMesh(mesh, kind, matrix, scaleKind);
    }
    PhysicsCookedStream* CookMeshToStream(Mesh& mesh, int kind) override
    {
        ++streamed[kind];
        return CookPhysicsMeshStream(mesh, kind);
    }
    PhysicsMesh* CreateMeshFromStream(int kind, const PhysicsCookedStream& stream) override
    {
        ++fromStream[kind];
        return PhysicsMeshFromStream(kind, stream);
    }
    void ReleaseTriangleMesh(PhysicsMesh* mesh) override
    {
        // A mesh must come back through the release call of its own kind. The delete below ends
        // its life, so a second release of the same pointer would be a double delete.
        EXPECT_EQ(mesh->kind, 0);
        ++released[0];
        delete mesh;
    }
    void ReleaseConvexMesh(PhysicsMesh* mesh) override
    {
        EXPECT_EQ(mesh->kind, 1);
        ++released[1];
        delete mesh;
    }
    void FreeCookedStream(PhysicsCookedStream* stream) override
    {
        ++freed;
        // Streams made by CookMeshToStream are handed back here, once each; the load test compares
        // this count with the number of streams cooked.
        delete stream;
    }
    int cooked[2] = {};
    int streamed[2] = {};
    int fromStream[2] = {};
    int released[2] = {};
    int freed = 0;
};

class MeshCollisionCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous module is kept so that teardown can put it back; the installed one is a
        // member of the fixture and dies with it.
        m_Previous = GetPhysicsInterface();
        SetPhysicsInterface(&m_Physics);
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Meshes go while the counting module is still installed, because destroying a mesh
        // releases its collision meshes through the current module.
        for (Mesh* mesh : m_Meshes)
            DestroyObjectNoChecks(mesh);
        SetPhysicsInterface(m_Previous);
        SetConsoleOutputHook(nullptr);
    }
    // Two triangles over four corners, with the shared corners given twice (six vertices);
    // one corner lifted out of the plane so the corners also have a hull.
    Mesh* NewQuad()
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Meshes.push_back(mesh);
        // Vertices 0 and 3 are the same corner, as are 2 and 4, so welding brings six down to
        // four.
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 1),
                                      Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 6);
        const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
        mesh->SetSubMeshIndices(indices, 6, 0, kTopologyTriangles, kIndices16Bit);
        return mesh;
    }
    void MoveFirstVertex(Mesh& mesh)
    {
        // Works on a copy and writes it back through SetVertices, the call that lets the mesh
        // notice the change. Vertex 0 moves to x = -1 and no longer coincides with vertex 3.
        std::vector<Vector3f> positions = mesh.GetVertices();
        positions[0].x -= 1.0f;
        mesh.SetVertices(positions.data(), positions.size());
    }
    CountingPhysics m_Physics;
    IPhysics* m_Previous = nullptr;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshCollisionCacheTest, OnlyAMeshWithCollisionMeshesTurnsDirtyWhenItsGeometryChanges)
{
    Mesh* mesh = NewQuad();
    // With no collision mesh cooked yet, neither an edit nor a load has anything to make stale.
    MoveFirstVertex(*mesh);
    mesh->OnAfterLoad(0);
    EXPECT_FALSE(mesh->IsPhysicsStale());

    // The first request cooks the mesh and leaves it clean; from now on an edit has something to
    // outdate.
    PhysicsMesh* triangles = mesh->GetCollisionCache().GetTriangleMesh(*mesh);
    ASSERT_NE(triangles, nullptr);
    EXPECT_FALSE(mesh->IsPhysicsStale());
    MoveFirstVertex(*mesh);
    EXPECT_TRUE(mesh->IsPhysicsStale());
}

TEST_F(MeshCollisionCacheTest, EachKindIsCookedOnceAndReleasedWithTheMesh)
{
    Mesh* mesh = NewQuad();
    MeshCollisionCache& cache = mesh->GetCollisionCache();
    PhysicsMesh* triangles = cache.GetTriangleMesh(*mesh);
    PhysicsMesh* convex = cache.GetConvexMesh(*mesh);
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(convex, nullptr);
    // Asking again must return the same pointers and leave the counts at 1.
    EXPECT_EQ(cache.GetTriangleMesh(*mesh), triangles);
    EXPECT_EQ(cache.GetConvexMesh(*mesh), convex);
    EXPECT_EQ(m_Physics.cooked[0], 1);
    EXPECT_EQ(m_Physics.cooked[1], 1);
    // The shared corners are welded: four positions, the triangles kept.
    EXPECT_EQ(triangles->vertices.size(), 4u);
    // Welded corners are numbered by first appearance: 0, 1, 2 stay, 3 becomes 0, 4 becomes 2 and
    // 5 becomes 3.
    EXPECT_EQ(triangles->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    DestroyObjectNoChecks(mesh);
    // The mesh was destroyed just above, so its pointer must leave the list or teardown would
    // destroy it a second time.
    m_Meshes.clear();
    EXPECT_EQ(m_Physics.released[0], 1);
    EXPECT_EQ(m_Physics.released[1], 1);
}

TEST_F(MeshCollisionCacheTest, PreCookRequestsBecomeMeshesAtTheMainThreadLoadStep)
{
    struct Case
    {
        int usageFlags;
        bool triangles;
        bool convex;
    };
    // In the usage flags 4 asks for triangles and 2 for convex, so 6 asks for both and 0 for
    // neither.
    for (const Case& c : {Case{0, false, false}, Case{4, true, false}, Case{2, false, true}, Case{6, true, true}})
    {
        SCOPED_TRACE(c.usageFlags);
        // Zeroes the counters for this round. The assignment keeps the object's address, so the
        // installed interface pointer stays valid.
        m_Physics = CountingPhysics();
        Mesh* mesh = NewQuad();
        mesh->m_MeshUsageFlags = c.usageFlags;
        // This step makes streams but no meshes; they wait in the cache for the main-thread step.
        mesh->OnAfterLoadThreaded();
        EXPECT_EQ(m_Physics.streamed[0], c.triangles ? 1 : 0);
        EXPECT_EQ(m_Physics.streamed[1], c.convex ? 1 : 0);
        EXPECT_EQ(mesh->GetCollisionCache().HasWaitingStreams(), c.triangles || c.convex);

        // Bit 1 of the load mode turns the streams into meshes and frees them; bit 0 set
        // leaves the new meshes clean.
        mesh->OnAfterLoad(3);
        MeshCollisionCache& cache = mesh->GetCollisionCache();
        EXPECT_FALSE(cache.HasWaitingStreams());
        EXPECT_EQ(m_Physics.freed, (c.triangles ? 1 : 0) + (c.convex ? 1 : 0));
        EXPECT_EQ(cache.HasTriangleMesh(), c.triangles);
        EXPECT_EQ(cache.HasConvexMesh(), c.convex);
        EXPECT_FALSE(mesh->IsPhysicsStale());
        // Served from the stream, not cooked again.
        if (c.triangles)
        {
            EXPECT_EQ(cache.GetTriangleMesh(*mesh)->vertices.size(), 4u);
        }
        EXPECT_EQ(m_Physics.cooked[0], 0);

        // An ordinary load (bit 0 clear) marks existing meshes stale.
        mesh->OnAfterLoad(0);
        EXPECT_EQ(mesh->IsPhysicsStale(), c.triangles || c.convex);
    }
}

TEST_F(MeshCollisionCacheTest, StreamsThatAreCutOrOfAnotherKindMakeNoMesh)
{
    Mesh* mesh = NewQuad();
    // Called directly and not through the cache, so the test owns the stream and the mesh made
    // from it and deletes both.
    PhysicsCookedStream* stream = CookPhysicsMeshStream(*mesh, 0);
    ASSERT_NE(stream, nullptr);
    PhysicsMesh* whole = PhysicsMeshFromStream(0, *stream);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->vertices.size(), 4u);
    EXPECT_EQ(whole->vertices[2].y, 1.0f);
    delete whole;

    struct Case
    {
        const char* name;
        int kind;
        size_t keep;
        int index;
        const char* error;
    };
    const size_t size = stream->bytes.size();
    // Each case spoils one thing: a triangle stream read as convex, one cut to 11 bytes, one
    // lacking its last byte, and one of full length with a bad index.
    for (const Case& c : {Case{"kind", 1, size, -1, "of kind 0, not 1"},
                          Case{"header", 0, 11, -1, "truncated"},
                          Case{"short", 0, size - 1, -1, "truncated"},
                          Case{"index", 0, size, 9, "index 9 past its 4 vertices"}})
    {
        SCOPED_TRACE(c.name);
        TestConsoleText().clear();
        PhysicsCookedStream cut;
        cut.bytes.assign(stream->bytes.begin(), stream->bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        // The stream ends with its last 16-bit index, low byte first. Overwriting the byte at size
        // - 2 turns that index from 3 into 9, while the four vertices allow 0 to 3.
        if (c.index >= 0)
            cut.bytes[size - 2] = static_cast<uint8_t>(c.index);
        EXPECT_EQ(PhysicsMeshFromStream(c.kind, cut), nullptr);
        EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << TestConsoleText();
    }
    delete stream;
}

TEST_F(MeshCollisionCacheTest, AMeshWithoutTrianglesCooksNothingAndStaysClean)
{
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Meshes.push_back(mesh);
    EXPECT_EQ(mesh->GetCollisionCache().GetTriangleMesh(*mesh), nullptr);
    EXPECT_EQ(mesh->GetCollisionCache().GetConvexMesh(*mesh), nullptr);
    // A load would mark existing collision meshes stale, but the failed requests left none.
    mesh->OnAfterLoad(0);
    EXPECT_FALSE(mesh->IsPhysicsStale());
}
// The cooked triangles' face normals, from the kit mesh a stream makes.
std::vector<Vector3f> CookedNormals(const Mesh& mesh, const Matrix4x4f& matrix, int scaleKind, size_t* indexCount = nullptr)
{
    std::shared_ptr<const physicskit::KitMesh> kit = CookAndCreateKitMesh(mesh, false, matrix, scaleKind);
    std::vector<Vector3f> normals;
    // A failed cook gives an empty list and leaves indexCount untouched, so the caller has to
    // initialise it.
    if (kit == nullptr)
        return normals;
    const auto& v = kit->GetVertices();
    const auto& i = kit->GetIndices();
    if (indexCount != nullptr)
        *indexCount = i.size();
    for (size_t k = 0; k + 2 < i.size(); k += 3)
    {
        const Vector3f a(v[i[k]].x, v[i[k]].y, v[i[k]].z);
        const Vector3f b(v[i[k + 1]].x, v[i[k + 1]].y, v[i[k + 1]].z);
        const Vector3f c(v[i[k + 2]].x, v[i[k + 2]].y, v[i[k + 2]].z);
        // The normal follows the winding: swapping two corners of a triangle would turn its sign,
        // which lets the tests see a flip.
        normals.push_back(Normalize(Cross(b - a, c - a)));
    }
    return normals;
}

TEST_F(MeshCollisionCacheTest, CollisionDataTakesListsAndStripsWeldsAndRefusesOtherPrimitives)
{
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Meshes.push_back(mesh);
    // A quad in the xy plane given twice over: corners 4..7 repeat corners 0..3 exactly.
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                  Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(positions, 8);
    const uint16_t list[] = {0, 1, 2, 2, 1, 3};
    // The same quad as a strip, its stitching triangles degenerate.
    const uint16_t strip[] = {4, 5, 6, 7, 7};
    struct Case
    {
        const char* name;
        const uint16_t* indices;
        uint32_t count;
        int topology;
        bool made;
        size_t triangles;
        const char* error;
    };
    for (const Case& c : {Case{"list", list, 6, kTopologyTriangles, true, 2, nullptr},
                          Case{"strip", strip, 5, kTopologyTriangleStrip, true, 2, nullptr},
                          Case{"one triangle", list, 3, kTopologyTriangles, true, 2, nullptr},
                          Case{"lines", list, 6, kTopologyLines, false, 0, "Failed to extract collision data: non-triangle mesh."}})
    {
        SCOPED_TRACE(c.name);
        TestConsoleText().clear();
        // The vertices stay for all cases; only the indices and their topology are replaced.
        ASSERT_TRUE(mesh->SetSubMeshIndices(c.indices, c.count, 0, c.topology, kIndices16Bit));
        std::vector<Vector3f> welded;
        std::vector<uint16_t> indices;
        std::vector<int> remap;
        ASSERT_EQ(ExtractCollisionMeshData(*mesh, welded, indices, remap), c.made);
        if (c.error != nullptr)
        {
            EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << TestConsoleText();
            // Lines are refused, so there is no welded output to look at.
            continue;
        }
        EXPECT_EQ(welded.size(), 4u) << "the repeated corners merge";
        // remap leads from an original vertex to its welded one: vertex 7 repeats corner 3.
        EXPECT_EQ(remap[7], 3);
        // The strip gives the list's triangles once the corners are welded; one triangle is
        // cooked as the same triangle twice.
        size_t cookedIndices = 0;
        const std::vector<Vector3f> normals = CookedNormals(*mesh, Matrix4x4f(), kNoScaleTransform, &cookedIndices);
        // For the single triangle the extracted three indices become six once cooked, so it
        // expects two triangles like the others.
        EXPECT_EQ(cookedIndices, c.triangles * 3);
        for (const Vector3f& n : normals)
            EXPECT_NEAR(n.z, 1.0f, 1e-6f) << "every triangle keeps the quad's winding";
        if (c.topology == kTopologyTriangleStrip)
        {
            // Sorting compares how often each corner is used, whatever corner a triangle starts
            // from; the winding is already covered by the normals above.
            std::vector<uint16_t> sorted = indices;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<uint16_t>{0, 1, 1, 2, 2, 3}));
        }
    }
}

TEST_F(MeshCollisionCacheTest, AMirroringScaleFlipsTheCookedWinding)
{
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Meshes.push_back(mesh);
    const Vector3f positions[] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1)};
    mesh->SetVertices(positions, 4);
    // Wound so that the normals point to +y: for 0, 2, 1 the edges are (2, 0, 2) and (2, 0, 0),
    // whose cross product is (0, 4, 0).
    const uint16_t up[] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(up, 6, kTopologyTriangles));
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    Matrix4x4f stretch;
    stretch.SetScale(Vector3f(2, 1, 3));
    struct Case
    {
        const char* name;
        const Matrix4x4f* matrix;
        int scaleKind;
        float normalY;
        float cornerX;
    };
    // The first case passes the mirror matrix with a kind that says no scale, so corner 0 must
    // stay at x = -1. Stretching by 2 takes it to -2, mirroring to 1. Mirroring alone would turn
    // the normals to -y; the odd negative flag makes the cooking reverse the winding, so they
    // still point up.
    for (const Case& c : {Case{"unscaled", &mirror, kNoScaleTransform, 1.0f, -1.0f},
                          Case{"stretched", &stretch, kNonUniformScaleTransform, 1.0f, -2.0f},
                          Case{"mirrored", &mirror, kNonUniformScaleTransform | kOddNegativeScaleTransform, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.name);
        const std::vector<Vector3f> normals = CookedNormals(*mesh, *c.matrix, c.scaleKind);
        ASSERT_EQ(normals.size(), 2u);
        for (const Vector3f& n : normals)
            EXPECT_NEAR(n.y, c.normalY, 1e-6f) << "the floor faces up";
        // Cooked again because CookedNormals returns no vertices, and the corner's position is
        // needed to see whether the matrix was applied.
        std::shared_ptr<const physicskit::KitMesh> kit = CookAndCreateKitMesh(*mesh, false, *c.matrix, c.scaleKind);
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->GetVertices()[0].x, c.cornerX) << "the scale is baked in only for a scaled kind";
    }
}

TEST_F(MeshCollisionCacheTest, AMeshWithoutVertexDataInMemoryCooksNothing)
{
    Mesh* mesh = NewQuad();
    // The quad was complete until now, so the refusal comes from the freed vertex data and not
    // from a mesh that was never filled.
    mesh->GetVertexData().FreeData();
    TestConsoleText().clear();
    // Starts empty and must still be empty after the failure, so no partial bytes are left for a
    // caller to use.
    std::vector<uint8_t> stream;
    EXPECT_FALSE(CookMeshToStream(*mesh, false, Matrix4x4f(), kNoScaleTransform, stream));
    EXPECT_TRUE(stream.empty());
    EXPECT_NE(TestConsoleText().find(
                  "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"),
              std::string::npos)
        << TestConsoleText();
    // The request through the cache fails in the same way, with null in place of a mesh.
    EXPECT_EQ(mesh->GetCollisionCache().GetConvexMesh(*mesh), nullptr);
}
} // namespace MeshCollisionCacheTests
