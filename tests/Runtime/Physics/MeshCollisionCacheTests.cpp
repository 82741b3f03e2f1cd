#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace MeshCollisionCacheTests
{
// Counts what the cache asks of the physics module, over the module's own cooking.
class CountingPhysics : public IPhysics
{
public:
    PhysicsMesh* CookMesh(Mesh& mesh, int kind, const Matrix4x4f& transform) override
    {
        ++cooked[kind];
        return CookPhysicsMesh(mesh, kind, transform);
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
        m_Previous = GetPhysicsInterface();
        SetPhysicsInterface(&m_Physics);
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroyObjectNoChecks(mesh);
        SetPhysicsInterface(m_Previous);
        SetConsoleOutputHook(nullptr);
    }
    // Two triangles over four corners, with the shared corners given twice (six vertices).
    Mesh* NewQuad()
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Meshes.push_back(mesh);
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                      Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 6);
        const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
        mesh->SetSubMeshIndices(indices, 6, 0, kTopologyTriangles, kIndices16Bit);
        return mesh;
    }
    void MoveFirstVertex(Mesh& mesh)
    {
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
    MoveFirstVertex(*mesh);
    mesh->OnAfterLoad(0);
    EXPECT_FALSE(mesh->IsPhysicsStale());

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
    EXPECT_EQ(cache.GetTriangleMesh(*mesh), triangles);
    EXPECT_EQ(cache.GetConvexMesh(*mesh), convex);
    EXPECT_EQ(m_Physics.cooked[0], 1);
    EXPECT_EQ(m_Physics.cooked[1], 1);
    // The shared corners are welded: four positions, the triangles kept.
    EXPECT_EQ(triangles->vertices.size(), 4u);
    EXPECT_EQ(triangles->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    DestroyObjectNoChecks(mesh);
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
    for (const Case& c : {Case{0, false, false}, Case{4, true, false}, Case{2, false, true}, Case{6, true, true}})
    {
        SCOPED_TRACE(c.usageFlags);
        m_Physics = CountingPhysics();
        Mesh* mesh = NewQuad();
        mesh->m_MeshUsageFlags = c.usageFlags;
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
    for (const Case& c : {Case{"kind", 1, size, -1, "of kind 0, not 1"},
                          Case{"header", 0, 11, -1, "truncated"},
                          Case{"short", 0, size - 1, -1, "truncated"},
                          Case{"index", 0, size, 9, "index 9 past its 4 vertices"}})
    {
        SCOPED_TRACE(c.name);
        TestConsoleText().clear();
        PhysicsCookedStream cut;
        cut.bytes.assign(stream->bytes.begin(), stream->bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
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
    mesh->OnAfterLoad(0);
    EXPECT_FALSE(mesh->IsPhysicsStale());
}
} // namespace MeshCollisionCacheTests
