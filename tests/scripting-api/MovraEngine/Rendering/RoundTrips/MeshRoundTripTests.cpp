// The managed mesh over the real mesh bodies: channel arrays are copies, the second name of
// the second texture coordinates reads and writes the same channel, bone weights keep their
// values, and the overloads pass their fixed arguments.
#include <gtest/gtest.h>

#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"

namespace
{
using MovraEngine::Mesh;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Callers name T because a nested brace list gives the compiler nothing to deduce it from. The
// array is allocated at the list's length before it is filled, so i stays in range, and an empty
// list gives an array of length zero.
template <class T>
tressel::ArrayOf<T>* ArrayOfValues(std::initializer_list<T> values)
{
    auto* array = tressel::NewArrayOf<T>(tressel::ClassOf<T>(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        array->Items()[i++] = value;
    return array;
}

Mesh* NewMesh()
{
    Mesh* mesh = Mesh::New();
    // The handle is not stored, so nothing in these tests gives it back.
    tressel::NewGCHandle(mesh);
    return mesh;
}

TEST(MeshRoundTripTest, ChannelArraysAreCopies)
{
    Mesh* mesh = NewMesh();
    EXPECT_TRUE(mesh->get_isReadable());
    EXPECT_EQ(mesh->get_isReadable(), mesh->get_canAccess());
    mesh->set_vertices(ArrayOfValues<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    tressel::ArrayOf<Vector3>* vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->length, 3u);
    // This changes only the array in hand. Vertex 1 must still read x = 1 from the mesh until
    // set_vertices below hands the edited array back, after which it reads 9.
    vertices->Items()[1] = Vector3(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(mesh->get_vertices()->Items()[1].x, 1.0f);
    // Even with no change in between, two reads give two different array objects.
    EXPECT_NE(mesh->get_vertices(), mesh->get_vertices());
    mesh->set_vertices(vertices);
    EXPECT_EQ(mesh->get_vertices()->Items()[1].x, 9.0f);
    EXPECT_EQ(mesh->get_vertexCount(), 3);
}

TEST(MeshRoundTripTest, Uv2AliasIsTheSecondTextureChannel)
{
    Mesh* mesh = NewMesh();
    mesh->set_vertices(ArrayOfValues<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Written through one name and read through the other, then the reverse. The empty first
    // channel at the end shows that neither write landed there.
    mesh->set_uv2Alias(ArrayOfValues<Vector2>({{0.25f, 0.5f}, {1, 0}, {0, 1}}));
    ASSERT_EQ(mesh->get_uv2()->length, 3u);
    EXPECT_EQ(mesh->get_uv2()->Items()[0].y, 0.5f);
    mesh->set_uv2(ArrayOfValues<Vector2>({{0.75f, 0.5f}, {1, 0}, {0, 1}}));
    EXPECT_EQ(mesh->get_uv2Alias()->Items()[0].x, 0.75f);
    EXPECT_EQ(mesh->get_uv()->length, 0u);
}

TEST(MeshRoundTripTest, BoneWeightsAndTrianglesComeBackEqual)
{
    Mesh* mesh = NewMesh();
    mesh->set_vertices(ArrayOfValues<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    MovraEngine::BoneWeight weight;
    weight.m_Weight0 = 0.75f;
    weight.m_Weight1 = 0.25f;
    weight.m_BoneIndex1 = 3;
    mesh->set_boneWeights(ArrayOfValues<MovraEngine::BoneWeight>({weight, weight, weight}));
    tressel::ArrayOf<MovraEngine::BoneWeight>* back = mesh->get_boneWeights();
    ASSERT_EQ(back->length, 3u);
    // The last of three equal elements is compared, so a wrong element stride would show up here,
    // where element 0 would hide it.
    EXPECT_TRUE(MovraEngine::BoneWeight::op_Equality(back->Items()[2], weight));
    // Equal values must also hash equally, or hashed collections would fail to find them.
    EXPECT_EQ(back->Items()[2].GetHashCode(), weight.GetHashCode());

    mesh->set_triangles(ArrayOfValues<int32_t>({0, 1, 2}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    ASSERT_EQ(mesh->GetTriangles(0)->length, 3u);
    EXPECT_EQ(mesh->GetTriangles(0)->Items()[2], 2);
    // Clear () keeps the vertex layout but drops the data.
    mesh->Clear();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
}
} // namespace
