// The stripped shape of the avatar bindings on a hierarchy with a skinned mesh: an exposed
// child copies the pose of the skeleton node its mesh's root bone names, read through the
// renderer's stored mesh reference.
#include <zlib.h>

#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
uint32_t SkinnedPathHash(const char* path)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(path), static_cast<uInt>(strlen(path))));
}
} // namespace

TEST_F(AnimationTest, AStrippedAvatarPosesASkinnedChildFromItsMeshsRootBone)
{
    // Skeleton: the root (0) and "Armature/Hips" (1); the body is no skeleton node itself.
    Kelvo::memory::ChainedAllocator arena;
    Kelvo::AvatarConstant* avatar = Kelvo::AvatarConstant::Create(arena);
    Kelvo::Skeleton* skeleton = Kelvo::Skeleton::Create(2, 0, arena);
    const uint32_t ids[] = {0, SkinnedPathHash("Armature/Hips")};
    for (uint32_t i = 0; i < 2; ++i)
    {
        skeleton->m_ID.Get()[i] = ids[i];
        skeleton->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_Node.Get()[i].m_AxesId = -1;
    }
    avatar->m_AvatarSkeleton.Set(skeleton);
    uint32_t* names = static_cast<uint32_t*>(arena.Allocate(sizeof(ids), 4));
    memcpy(names, ids, sizeof(ids));
    avatar->m_SkeletonNameIDArray.m_Count = 2;
    avatar->m_SkeletonNameIDArray.m_Data.Set(names);

    GameObject* root = MakeObject("Dancer");
    GameObject* body = MakeObject("Body", "SkinnedMeshRenderer");
    GameObject* plain = MakeObject("Prop");
    ASSERT_NE(body, nullptr);
    TransformOf(body)->SetParent(TransformOf(root));
    TransformOf(plain)->SetParent(TransformOf(root));
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    m_Made.push_back(mesh->GetInstanceID());
    mesh->m_RootBoneNameHash = ids[1];
    auto* renderer = static_cast<SkinnedMeshRenderer*>(body->FindComponentDerived(SkinnedMeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());

    Kelvo::memory::KelvoAllocator allocator(Kelvo::memory::kAnimationLabel);
    Kelvo::AvatarBindings* bindings = Kelvo::AvatarBindings::CreateWithRenderers(*TransformOf(root), avatar, allocator);
    ASSERT_NE(bindings, nullptr);
    // The prop names no node and has no mesh: dropped.
    ASSERT_EQ(bindings->m_TargetCount, 1u);
    EXPECT_EQ(bindings->m_Targets[0].m_Transform, TransformOf(body));
    EXPECT_EQ(bindings->m_Targets[0].m_NodeIndex, -1);
    EXPECT_EQ(bindings->m_Targets[0].m_PoseNodeIndex, 1);

    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    global->m_X.Get()[1].t = {0, 0.9f, 0.5f, 0};
    Kelvo::SkeletonBindings::WritePose(*bindings, *global);
    EXPECT_FLOAT_EQ(TransformOf(body)->GetPosition().y, 0.9f);
    EXPECT_FLOAT_EQ(TransformOf(body)->GetPosition().z, 0.5f);
    Kelvo::SkeletonPose::Destroy(global, allocator);
    Kelvo::AvatarBindings::Destroy(bindings, allocator);
}
