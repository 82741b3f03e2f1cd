// Skinned mesh renderers skinned through the OpenGL ES 2.0 and 3.0 devices on Mesa: the
// frame pass and drawing-time skinning run CPU jobs that write into the mapped skin buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
class SkinnedMeshMesa : public MeshDrawingTests::MeshDrawingTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        m_Started = true;
    }
    void TearDown() override
    {
        // Renderers free their skin buffers through the device: before it goes.
        MeshDrawingTest::TearDown();
        if (m_Started)
            prismel_device::Stop();
    }
    Transform* Bone(const Vector3f& position)
    {
        GameObject* bone = Track(CreateGameObject("Bone", "Transform", nullptr));
        Transform* t = dynamic_cast<Transform*>(bone->GetTransform());
        t->SetLocalPosition(position);
        return t;
    }
    // Positions of the skin buffer's stream 0 (positions and normals, 24 bytes a vertex).
    static std::vector<Vector3f> SkinnedPositions(VBO& vbo, int count)
    {
        std::vector<Vector3f> positions;
        VertexStreamMapping mapping;
        if (!vbo.MapVertexStream(mapping, 0))
            return positions;
        for (int v = 0; v < count; ++v)
        {
            Vector3f p;
            memcpy(&p, static_cast<const uint8_t*>(mapping.pointer) + size_t(v) * size_t(mapping.stride), sizeof(p));
            positions.push_back(p);
        }
        vbo.UnmapVertexStream(0);
        return positions;
    }
    bool m_Started = false;
};
} // namespace

TEST_P(SkinnedMeshMesa, TheFramePassAndDrawTimeSkinningFillTheSkinBuffer)
{
    Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(points, 3);
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh->SetNormals(normals, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, kTopologyTriangles);
    std::vector<BoneInfluence> skin(3);
    skin[1].boneIndex[0] = 1;
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    mesh->SetSkin(skin);
    mesh->GetBindPose().assign(2, Matrix4x4f());
    mesh->GetBindPose()[1].SetTranslate(Vector3f(0, -1, 0));

    GameObject* holder = Track(CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr));
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);
    Transform* upper = Bone(Vector3f(0, 1, 0));
    renderer->SetBones({Bone(Vector3f(0, 0, 0))->GetInstanceID(), upper->GetInstanceID()});

    // Made visible by culling: skinned at its first draw, on the CPU.
    renderer->BecameVisible();
    ASSERT_TRUE(renderer->NeedsSkin());
    ASSERT_TRUE(renderer->SkinImmediately(kVertexMaskVertex | kVertexMaskNormal));
    ASSERT_NE(renderer->GetSkinBuffer(), nullptr);
    EXPECT_FALSE(renderer->NeedsSkin());
    // The ES 3 device maps its streams write-only (the old contents invalidated), so the
    // skinned bytes are read back from the ES 2 device's client copy only.
    const bool readable = GetParam() == 2;
    std::vector<Vector3f> skinned;
    if (readable)
    {
        skinned = SkinnedPositions(*renderer->GetSkinBuffer(), 3);
        ASSERT_EQ(skinned.size(), 3u);
        EXPECT_EQ(skinned[1], Vector3f(0, 1, 0));
    }

    // The frame pass skins every renderer of the skin list.
    upper->SetLocalPosition(Vector3f(2, 3, 0));
    std::vector<SkinnedMeshRenderer*> done;
    SkinnedMeshRenderer::UpdateAll(true, &done);
    ASSERT_EQ(done, std::vector<SkinnedMeshRenderer*>{renderer});
    if (readable)
    {
        skinned = SkinnedPositions(*renderer->GetSkinBuffer(), 3);
        ASSERT_EQ(skinned.size(), 3u);
        EXPECT_EQ(skinned[0], Vector3f(0, 0, 0));
        EXPECT_EQ(skinned[1], Vector3f(2, 3, 0));
        EXPECT_EQ(skinned[2], Vector3f(1, 0, 0));
    }

    // Off screen: out of the list, not skinned by the pass.
    renderer->BecameInvisible();
    done.clear();
    SkinnedMeshRenderer::UpdateAll(true, &done);
    EXPECT_TRUE(done.empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, SkinnedMeshMesa, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });
