// The cloth pass of a skinned mesh followed by a skinned cloth, through the OpenGL ES 2.0 device
// on Mesa: the frame pass leaves the followed renderer alone, the cloth pass skins it on the
// processor, hands the vertices to the cloth (whose first hand-over moves its particles there)
// and uploads them into the skin buffer; a cloth that stops following gives the renderer back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "platform/physicskit/PhysicsKitCloth.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
class SkinnedClothMesa : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(2, error)) << "OpenGL ES 2 device on Mesa could not start: " << error;
        m_Started = true;
    }
    void TearDown() override
    {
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
    // Positions of the skin buffer's stream 0 (the ES 2 device keeps a readable copy).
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

TEST_F(SkinnedClothMesa, TheClothPassHandsTheSkinToTheClothAndUploadsIt)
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

    GameObject* holder = Track(CreateGameObject("Skirt", "SkinnedMeshRenderer", nullptr));
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);
    Transform* upper = Bone(Vector3f(0, 1, 0));
    renderer->SetBones({Bone(Vector3f(0, 0, 0))->GetInstanceID(), upper->GetInstanceID()});
    renderer->BecameVisible();
    ASSERT_TRUE(renderer->SkinImmediately(kVertexMaskVertex | kVertexMaskNormal));

    std::string error;
    auto* cloth = dynamic_cast<SkinnedCloth*>(AddComponentToGameObject(*holder, SkinnedCloth::kClassId, nullptr, &error));
    ASSERT_NE(cloth, nullptr) << error;
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_EQ(renderer->GetClothFollower(), cloth);

    // While the world does not play, the cloth pass is idle and the frame pass skins the renderer.
    std::vector<SkinnedMeshRenderer*> done;
    SetWorldPlaying(false);
    SkinnedMeshRenderer::UpdateAll(false, &done);
    EXPECT_TRUE(done.empty());
    SkinnedMeshRenderer::UpdateAll(true, &done);
    SetWorldPlaying(true);
    EXPECT_EQ(done, std::vector<SkinnedMeshRenderer*>{renderer});

    // While it plays, the frame pass leaves the followed renderer to the cloth pass.
    upper->SetLocalPosition(Vector3f(2, 3, 0));
    done.clear();
    SkinnedMeshRenderer::UpdateAll(true, &done);
    EXPECT_TRUE(done.empty());

    // The cloth pass skins it, the cloth takes the skin over (its particles moved there at the
    // first hand-over) and the skin buffer receives the result.
    ClothStep();
    EXPECT_FALSE(cloth->GetTeleport());
    std::vector<physicskit::KitVec3> particles;
    cloth->GetKitCloth()->GetPositions(particles);
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_FLOAT_EQ(particles[1].x, 2.0f);
    EXPECT_FLOAT_EQ(particles[1].y, 3.0f);
    std::vector<Vector3f> skinned = SkinnedPositions(*renderer->GetSkinBuffer(), 3);
    ASSERT_EQ(skinned.size(), 3u);
    EXPECT_EQ(skinned[1], Vector3f(2, 3, 0));
    EXPECT_EQ(skinned[2], Vector3f(1, 0, 0));

    // Destroyed, the cloth gives the renderer back to the frame pass.
    cloth->DestroyCloth();
    EXPECT_EQ(renderer->GetClothFollower(), nullptr);
    done.clear();
    SkinnedMeshRenderer::UpdateAll(true, &done);
    EXPECT_EQ(done, std::vector<SkinnedMeshRenderer*>{renderer});
}
