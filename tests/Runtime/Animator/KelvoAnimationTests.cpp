// The animator's module-facing operations: path hashes, the avatar root search, the bone
// services skinned meshes use on a stripped Animator, and the batched update giving the same
// poses whatever the number of worker threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/KelvoAnimation.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"
#include "tests/Runtime/Animator/AnimatorMessageProbe.h"
#include "tests/Runtime/Animator/SwingController.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TextCount.h"

namespace
{
using namespace Kelvo;

// zlib starts from 0 here, so an empty text gives 0. That is why the root, whose path is empty,
// has the id 0 throughout these tests.
uint32_t Crc(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Where a matrix takes the origin.
Vector3f Origin(const Matrix4x4f& m)
{
    // A zero point cancels the rotation and scale, which leaves the matrix's translation.
    const Vector3f zero{0.0f, 0.0f, 0.0f};
    Vector3f out;
    TransformPoints3x4(m, &zero, &out, 1);
    return out;
}

Transform* TransformOf(GameObject* object) { return dynamic_cast<Transform*>(object->GetTransform()); }

// Keeps the instance ids of what the tests make instead of pointers, so a test may destroy objects
// itself and teardown can still look up what is left.
class KelvoAnimationTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The hook is a global setting. Clearing it here also covers a test that stopped at a
        // failed ASSERT before it could clear the hook itself.
        SetConsoleOutputHook(nullptr);
        // Goes from the newest to the oldest, so children go before the parents they were attached
        // to. An id whose object is already gone finds null and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
    }
    GameObject* Node(const char* name, GameObject* parent, Vector3f position = Vector3f{0.0f, 0.0f, 0.0f})
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(object->GetInstanceID());
        if (parent != nullptr)
            TransformOf(object)->SetParent(TransformOf(parent));
        // Set after the parent, so the position counts in the parent's space and attaching the
        // node cannot change it afterwards.
        TransformOf(object)->SetLocalPosition(position);
        return object;
    }
    // A generic avatar: root, "Arm" one unit up, "Arm/Hand" one unit further, turned 90 degrees
    // about z at the arm. Ids are path hashes, name ids the names' CRC-32.
    Avatar* MakeAvatar()
    {
        auto* avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
        avatar->SetName("ArmAvatar");
        m_Made.push_back(avatar->GetInstanceID());
        // The skeleton, the pose, the name ids and the constant all come from the avatar's own
        // allocator, so no test has to free them.
        memory::ChainedAllocator& arena = avatar->GetAllocator();
        Skeleton* skeleton = Skeleton::Create(3, 0, arena);
        SkeletonPose* pose = SkeletonPose::Create(*skeleton, arena);
        const char* paths[] = {"", "Arm", "Arm/Hand"};
        const char* names[] = {"ArmRig", "Arm", "Hand"};
        auto* nameIDs = static_cast<uint32_t*>(arena.Allocate(sizeof(uint32_t) * 3, 4));
        // The sine and cosine of 45 degrees are both sqrt(0.5), so the quaternion (0, 0, s, s)
        // turns by 90 degrees about z.
        const float s = std::sqrt(0.5f);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Gives the parents -1, 0 and 1: a plain chain in which -1 marks the root and a parent
            // comes before its child.
            skeleton->m_Node.Get()[i].m_ParentId = static_cast<int32_t>(i) - 1;
            skeleton->m_ID.Get()[i] = Crc(paths[i]);
            nameIDs[i] = Crc(names[i]);
            pose->m_X.Get()[i] = xform::Identity();
        }
        pose->m_X.Get()[1].t = float4{0.0f, 1.0f, 0.0f, 0.0f};
        pose->m_X.Get()[1].q = float4{0.0f, 0.0f, s, s};
        // Given in the arm's space. The arm's turn sends (0, 1, 0) to (-1, 0, 0), so in the
        // avatar's space the hand is at (-1, 1, 0), a value the matrix checks below build on.
        pose->m_X.Get()[2].t = float4{0.0f, 1.0f, 0.0f, 0.0f};
        AvatarConstant* constant = AvatarConstant::Create(arena);
        constant->m_AvatarSkeleton.Set(skeleton);
        // One pose serves as both the skeleton pose and the default pose, so a change through one
        // would show in the other.
        constant->m_AvatarSkeletonPose.Set(pose);
        constant->m_DefaultPose.Set(pose);
        constant->m_SkeletonNameIDArray.m_Count = 3;
        constant->m_SkeletonNameIDArray.m_Data.Set(nameIDs);
        avatar->SetAvatarConstant(constant, 1);
        return avatar;
    }
    Animator* AddAnimator(GameObject* object)
    {
        std::string error;
        auto* animator = dynamic_cast<Animator*>(AddComponentByClassName(*object, "Animator", &error));
        // A function that returns a value cannot use ASSERT, so a failure is recorded with the
        // engine's error text and null goes back to the caller.
        EXPECT_NE(animator, nullptr) << error;
        return animator;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(KelvoAnimationTest, PathHashesJoinNamesWithASlashAndTheRootIsZero)
{
    // The path hash is a running CRC before its final inversion, and all ones is its starting
    // state. A child can therefore continue from its parent's value without hashing the whole path
    // again, and inverting any step gives the ordinary CRC-32 of the path so far.
    const uint32_t root = 0xFFFFFFFFu;
    EXPECT_EQ(~root, 0u);
    // Directly under the root no slash goes in front, so this is the hash of "Hips" and not of
    // "/Hips".
    const uint32_t hips = KelvoPathHash(root, "Hips");
    EXPECT_EQ(~hips, Crc("Hips"));
    const uint32_t spine = KelvoPathHash(hips, "Spine");
    EXPECT_EQ(~spine, Crc("Hips/Spine"));
    EXPECT_EQ(~KelvoPathHash(spine, "Chest"), Crc("Hips/Spine/Chest"));
    // An empty name at the root adds neither a slash nor a character, so the state stays as it was
    // and inverts to 0.
    EXPECT_EQ(~KelvoPathHash(root, ""), 0u);
    // The standard check value of CRC-32; it tests the Crc helper that the other expectations rely
    // on.
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
}

TEST_F(KelvoAnimationTest, TheAvatarRootIsTheBestMatchingTransformAndTiesKeepTheFirst)
{
    Avatar* avatar = MakeAvatar();
    const AvatarConstant& constant = *avatar->GetAvatarConstant();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    const uint32_t* ids = constant.m_SkeletonNameIDArray.m_Data.Get();
    // Character > Body > (Decoy, Arm > Hand): Body matches both nodes, the others fewer.
    GameObject* character = Node("Character", nullptr);
    GameObject* body = Node("Body", character);
    Node("Decoy", body);
    GameObject* arm = Node("Arm", body);
    Node("Hand", arm);
    // The last argument chooses the rule: true compares the transforms with the skeleton's
    // hierarchy, false is the search for a stripped object. The skeleton's own root name,
    // "ArmRig", occurs nowhere in this scene, so the root is found by what lies below it and not
    // by its name.
    EXPECT_EQ(FindAvatarRootTransform(skeleton, ids, 3, *TransformOf(character), true), TransformOf(body));
    // Stripped: the candidate with most children named like skeleton nodes.
    EXPECT_EQ(FindAvatarRootTransform(skeleton, ids, 3, *TransformOf(character), false), TransformOf(body));
    // Nothing matches: null (the Animator then keeps its own transform).
    GameObject* lonely = Node("Lonely", nullptr);
    Node("Other", lonely);
    EXPECT_EQ(FindAvatarRootTransform(skeleton, ids, 3, *TransformOf(lonely), true), nullptr);
    // Two equal candidates: the earlier in depth-first order stays.
    GameObject* twins = Node("Twins", nullptr);
    // First and Second both have an "Arm" without a "Hand", so they match the skeleton equally
    // well and the order of the walk alone decides.
    GameObject* first = Node("First", twins);
    Node("Arm", first);
    GameObject* second = Node("Second", twins);
    Node("Arm", second);
    EXPECT_EQ(FindAvatarRootTransform(skeleton, ids, 3, *TransformOf(twins), true), TransformOf(first));

    // The Animator's root follows the search.
    Animator* animator = AddAnimator(character);
    // Setting the avatar is enough to move the Animator's root from its own object, Character, to
    // Body; no controller or update is needed.
    animator->SetAvatar(avatar);
    EXPECT_EQ(animator->GetAnimatorRoot(), TransformOf(body));
}

TEST_F(KelvoAnimationTest, LegacySamplingStoresEachTransformValueThenReloadsTheTransform)
{
    GameObject* root = Node("Sampled", nullptr);
    std::string error;
    // The probe records the transform changes its object is told of, so it has to be there before
    // the clip is sampled.
    ASSERT_NE(AddComponentByClassName(*root, "AnimatorMessageProbe", &error), nullptr) << error;
    auto* clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    m_Made.push_back(clip->GetInstanceID());
    const auto line = [](float from, float to) {
        AnimationCurve curve;
        curve.AddKey(Keyframe(0.0f, from));
        curve.AddKey(Keyframe(1.0f, to));
        return curve;
    };
    AnimationCurve turnY = line(0.0f, 1.0f), turnW = line(1.0f, 1.0f), moveZ = line(0.0f, 4.0f), stretchY = line(1.0f, 3.0f);
    // The empty path binds the curve to the sampled object itself. Rotation gets curves for y and
    // w alone; x and z keep the 0 they have in the new transform.
    clip->SetCurve("", Transform::kClassId, 0, "m_LocalRotation.y", &turnY);
    clip->SetCurve("", Transform::kClassId, 0, "m_LocalRotation.w", &turnW);
    clip->SetCurve("", Transform::kClassId, 0, "m_LocalPosition.z", &moveZ);
    clip->SetCurve("", Transform::kClassId, 0, "m_LocalScale.y", &stretchY);
    // The record is shared, and building the scene may have added to it. Clearing it just before
    // sampling leaves the changes that the sampling makes.
    AnimatorMessageTests::TransformChangesHeard().clear();
    SampleAnimationClip(*root, *clip, 0, 0.5f);
    // Rotation, position, scale: each stored, then the transform reloaded (position, rotation,
    // scale and reload bits).
    EXPECT_EQ(AnimatorMessageTests::TransformChangesHeard(), (std::vector<int>{0x4B, 0x4B, 0x4B}));
    Transform& transform = *TransformOf(root);
    // The sampled scale is (1, 2, 1). Its axes differ, so the transform has to be reclassified; a
    // kind left over from the unit scale would be wrong for it.
    EXPECT_EQ(transform.GetScaleKind(), kNonUniformScaleTransform);
    // Half way, y is 0.5 and w is 1, which is not a unit quaternion: its length is sqrt(0.25 + 1)
    // = sqrt(1.25). The transform must hold the normalized values, about 0.447 and 0.894.
    const float n = std::sqrt(1.25f);
    EXPECT_NEAR(transform.GetLocalRotation().y, 0.5f / n, 1e-5f);
    EXPECT_NEAR(transform.GetLocalRotation().w, 1.0f / n, 1e-5f);
    EXPECT_NEAR(transform.GetLocalPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(transform.GetLocalScale().y, 2.0f, 1e-5f);
    // The object has no parent, so its local z is also its world z. A cached matrix that missed
    // the sampled values would still give 0.
    EXPECT_NEAR(Origin(transform.GetLocalToWorldMatrix()).z, 2.0f, 1e-5f) << "the world matrix follows";
}

TEST_F(KelvoAnimationTest, CullingWatchesTheRenderersOfTheWholeGameObjectNotOnlyTheAvatarRoot)
{
    Avatar* avatar = MakeAvatar();
    GameObject* character = Node("Character", nullptr);
    GameObject* body = Node("Body", character);
    Node("Decoy", body);
    GameObject* arm = Node("Arm", body);
    Node("Hand", arm);
    GameObject* cape = Node("Cape", character); // beside the matched root
    ASSERT_NE(AddComponentByClassName(*cape, "MeshRenderer", nullptr), nullptr);
    Animator* animator = AddAnimator(character);
    animator->SetAvatar(avatar);
    ASSERT_EQ(animator->GetAnimatorRoot(), TransformOf(body));
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    // The one renderer hangs on Cape, outside the matched root Body. A search that began at the
    // Animator's root would count 0.
    EXPECT_EQ(animator->GetWatchedRendererCount(), 1);
}

TEST_F(KelvoAnimationTest, BoneServicesOfAStrippedAnimator)
{
    IAnimation* animation = GetAnimationInterface();
    ASSERT_NE(animation, nullptr);
    Avatar* avatar = MakeAvatar();
    // Placed off the origin so that the matrices below show whether the Animator's own transform
    // is part of the result.
    GameObject* rig = Node("ArmRig", nullptr, Vector3f{2.0f, 0.0f, 0.0f});
    Animator* animator = AddAnimator(rig);
    animator->SetAvatar(avatar);
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);

    // Asked for in the opposite order to the skeleton's, so the answers 2 and 1 show that the
    // results are skeleton node indices in the order of the request.
    const uint32_t hashes[] = {Crc("Arm/Hand"), Crc("Arm")};
    int16_t nodes[2] = {-1, -1};
    // With its transforms the renderers keep their bones: no, without a message.
    EXPECT_FALSE(animation->MapBoneHashes(*animator, hashes, 2, nodes));
    EXPECT_EQ(TestConsoleText(), "");

    animator->SetHasTransformHierarchy(false);
    // An empty request succeeds on a stripped Animator: there is no bone that could fail to match.
    EXPECT_TRUE(animation->MapBoneHashes(*animator, hashes, 0, nodes));
    ASSERT_TRUE(animation->MapBoneHashes(*animator, hashes, 2, nodes));
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(nodes[1], 1);
    // "Arm" is in the skeleton and "Leg" is not; one unknown bone is enough to refuse the whole
    // request.
    const uint32_t wrong[] = {Crc("Arm"), Crc("Leg")};
    EXPECT_FALSE(animation->MapBoneHashes(*animator, wrong, 2, nodes));
    EXPECT_NE(TestConsoleText().find("The input bones do not match the skeleton of the Avatar(ArmAvatar)."),
              std::string::npos);

    // Not evaluated: the default pose under the Animator's transform. The hand is one unit
    // along the arm, which is turned to point along -x from (2, 1, 0).
    EXPECT_EQ(animation->GetGlobalSkeletonPose(*animator), nullptr);
    const uint16_t wanted[] = {2, 1};
    // Sized to the request: matrix 0 belongs to node 2, the hand, and matrix 1 to node 1, the arm.
    Matrix4x4f matrices[2];
    ASSERT_TRUE(animation->GetBoneMatrices(*animator, wanted, 2, matrices));
    const Vector3f hand = Origin(matrices[0]);
    EXPECT_NEAR(hand.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hand.y, 1.0f, 1e-4f);
    const Vector3f arm = Origin(matrices[1]);
    EXPECT_NEAR(arm.x, 2.0f, 1e-4f);

    // The job: base * pose * bind pose for each bone, from a global pose.
    memory::ChainedAllocator arena;
    SkeletonPose* global = SkeletonPose::Create(*avatar->GetAvatarConstant()->m_AvatarSkeleton, arena);
    // The job reads poses in the avatar's space, while the default pose is stored relative to
    // parents. This pass chains them and puts the arm at (0, 1, 0) and the hand at (-1, 1, 0).
    SkeletonPose::LocalToGlobal(*avatar->GetAvatarConstant()->m_AvatarSkeleton,
                                *avatar->GetAvatarConstant()->m_DefaultPose, *global);
    Matrix4x4f base;
    base.SetTranslate(Vector3f{0.0f, 0.0f, 5.0f});
    // The first bind pose keeps its initial value, which has no effect on the hand; the arm's
    // alone is moved, so a bind pose taken for the wrong bone would show.
    Matrix4x4f binds[2];
    binds[1].SetTranslate(Vector3f{0.0f, -1.0f, 0.0f});
    Matrix4x4f out[2];
    // The record points at the arrays instead of holding them, so they have to stay alive until
    // the job has run; here the job is called directly and is done when it returns. The bind poses
    // and the output go by position in the request, not by node index: node 2 uses element 0 of
    // these two-element arrays.
    BoneMatrixJobRecord record{global, wanted, &base, binds, out, 2};
    EXPECT_EQ(animation->GetBoneMatrixJob()(&record), nullptr);
    // The hand is at (-1, 1, 0) in the global pose and the base adds 5 along z, which gives (-1,
    // 1, 5). The Animator's own place at x = 2 plays no part, because the job takes its base from
    // the record.
    const Vector3f jobHand = Origin(out[0]);
    EXPECT_NEAR(jobHand.x, -1.0f, 1e-4f);
    EXPECT_NEAR(jobHand.y, 1.0f, 1e-4f);
    EXPECT_NEAR(jobHand.z, 5.0f, 1e-4f);
    // The arm's bind pose moves the point one unit down before the arm turns it: (1, 1, 5).
    const Vector3f jobArm = Origin(out[1]);
    EXPECT_NEAR(jobArm.x, 1.0f, 1e-4f);
    EXPECT_NEAR(jobArm.y, 1.0f, 1e-4f);
}

// Twenty walkers, each an Animator over a root and its "Arm", playing one looping clip that
// moves and turns the arm, each from its own start time.
class AnimatorWorkersTest : public KelvoAnimationTest
{
protected:
    void SetUp() override
    {
        // m_Maker is a member of the fixture, so what the controller constant refers to there
        // outlasts the controller, which TearDown destroys before the members go.
        ControllerConstant* constant = AnimatorTestControllers::SwingController(m_Maker.b);

        m_Controller = dynamic_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        m_Controller->SetController(constant, 0);
        // The controller refers to its clips by instance id. MakeSwingClip registers the clip
        // before the controller is registered below, so the reversed teardown destroys the
        // controller first.
        m_Controller->SetAnimationClips({MakeSwingClip()->GetInstanceID()});
        m_Made.push_back(m_Controller->GetInstanceID());
    }
    void TearDown() override
    {
        // The worker override is static and would carry over into later tests. Resetting it here
        // also covers a test that stopped early.
        Animator::SetWorkerOverride(-1);
        KelvoAnimationTest::TearDown();
    }
    // Position (3 curves) and rotation (4) of "Arm" (or another path), dense over four frames
    // at one a second.
    AnimationClip* MakeSwingClip(uint32_t arm = Crc("Arm"))
    {
        // The order of the bindings fixes the order of the curves: first three for position, then
        // four for rotation. The seven values of a sample frame below have to follow it.
        const std::vector<GenericBinding> bindings = {AnimatorBindingTests::TransformBindingOf(arm, 1),
                                                      AnimatorBindingTests::TransformBindingOf(arm, 2)};
        KelvoControllerTests::ControllerBuilder& b = m_ClipArena;
        ClipMuscleConstant* muscle = CreateClipMuscleConstant(b.arena);
        Clip* clip = b.New<Clip>();
        // Four frames at one a second lie at 0, 1, 2 and 3 seconds, which is why the stop time
        // below is 3.
        clip->m_DenseClip.m_FrameCount = 4;
        clip->m_DenseClip.m_CurveCount = 7;
        clip->m_DenseClip.m_SampleRate = 1.0f;
        std::vector<float> samples;
        for (int f = 0; f < 4; ++f)
        {
            // The quaternion (0, 0, sin a, cos a) has unit length and turns by 2a about z, so the
            // arm turns 0.8 radians further with each frame.
            const float angle = 0.4f * static_cast<float>(f);
            // Position x grows evenly, y grows with the square of the frame and z stays at -0.3.
            // Frame 2, for example, has the position (0.2, 1.8, -0.3).
            const float frame[7] = {0.1f * static_cast<float>(f), 1.0f + 0.2f * static_cast<float>(f * f), -0.3f,
                                    0.0f, 0.0f, std::sin(angle), std::cos(angle)};
            samples.insert(samples.end(), frame, frame + 7);
        }
        // The samples lie frame after frame, seven values each, so the array must hold the frame
        // count times the curve count, here 28.
        b.Fill(clip->m_DenseClip.m_SampleArray, samples);
        muscle->m_Clip.Set(clip);
        muscle->m_StartTime = 0.0f;
        muscle->m_StopTime = 3.0f;
        muscle->m_LoopTime = true;
        // The clip gets its data as a written stream and not as the structure itself, so these
        // tests also go through the reading of muscle clips.
        const std::vector<uint8_t> bytes = WriteClipMuscleConstant(*muscle, b.arena);
        auto* made = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        made->SetName("Swing");
        made->SetAnimationType(2);
        made->GetGenericBindings() = bindings;
        EXPECT_TRUE(made->SetMuscleClipStream(bytes.data(), bytes.size()));
        m_Made.push_back(made->GetInstanceID());
        return made;
    }
    // Arm positions and rotations of every walker after 40 batched frames on `workers`.
    std::vector<float> Run(int workers)
    {
        // Set before anything is updated, so the whole run uses the same number of workers.
        Animator::SetWorkerOverride(workers);
        std::vector<GameObject*> roots;
        std::vector<Animator*> animators;
        // All the walkers may share one name, because the clip's binding is the path below the
        // Animator's object, "Arm", and does not include that object.
        for (int i = 0; i < 20; ++i)
        {
            GameObject* root = Node("Walker", nullptr, Vector3f{static_cast<float>(i), 0.0f, 0.0f});
            Node("Arm", root);
            Animator* animator = AddAnimator(root);
            animator->SetRuntimeAnimatorController(m_Controller);
            EXPECT_TRUE(animator->IsBound());
            // The start times run from 0 to 0.95 in steps of 0.05. Identical walkers would hide a
            // mix-up in which one walker received another's pose.
            animator->Play(0, AnimatorNameHash("Swing"), 0.05f * static_cast<float>(i));
            roots.push_back(root);
            animators.push_back(animator);
        }
        // Forty steps of a thirtieth of a second make about 1.33 seconds. The Animators are handed
        // over as one batch, which is what allows the work to be spread over threads.
        for (int frame = 0; frame < 40; ++frame)
            Animator::UpdateAnimators(animators.data(), 20, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        std::vector<float> pose;
        for (GameObject* root : roots)
        {
            Transform* arm = TransformOf(root)->GetChild(0);
            const Vector3f p = arm->GetLocalPosition();
            const Quaternionf q = arm->GetLocalRotation();
            // Seven numbers a walker, in the order of the walkers: walker i starts at index 7 * i.
            // The values are local to the root, so the walkers' different places along x are not
            // in them.
            pose.insert(pose.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        // Clears the scene so that the next run starts from fresh walkers. Their ids stay in
        // m_Made, and teardown finds nothing for them.
        for (GameObject* root : roots)
            DestroyObjectImmediately(root);
        return pose;
    }
    AnimatorBindingTests::ControllerMaker m_Maker;
    // Clips are built here, apart from the controller in m_Maker. As a member it lasts for the
    // whole test, including clips that a test makes later.
    KelvoControllerTests::ControllerBuilder m_ClipArena;
    AnimatorController* m_Controller = nullptr;
};

TEST_F(AnimatorWorkersTest, TwentyAnimatorsPoseAlikeOnNoneOneAndFourWorkers)
{
    // The run without workers is the reference for the runs with one and four.
    const std::vector<float> alone = Run(0);
    // Twenty walkers with seven values each. Stopping on another size keeps the fixed indices
    // below in range.
    ASSERT_EQ(alone.size(), 140u);
    // The walkers started apart, so the poses differ between them and the clip moved the arms.
    EXPECT_NE(alone[0], alone[7]);
    EXPECT_NE(alone[1], 0.0f);
    for (int workers : {1, 4})
    {
        const std::vector<float> pooled = Run(workers);
        ASSERT_EQ(pooled.size(), alone.size());
        // Compared exactly, without a tolerance: spreading the work may change which thread
        // computes a pose but not the arithmetic or its order within one Animator.
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(pooled[i], alone[i]) << "value " << i << " with " << workers << " workers";
    }
}
} // namespace

namespace
{
// The avatar root is matched below the game object, but the integrated root and the default
// bone matrices start at the game object's own transform.
TEST_F(AnimatorWorkersTest, TheAvatarRootMotionStartsAtTheGameObjectNotAtTheMatchedRoot)
{
    Avatar* avatar = MakeAvatar();
    GameObject* character = Node("Character", nullptr, Vector3f{5.0f, 0.0f, 0.0f});
    // Two units above Character, so a motion that started at the matched root would show a y of 2
    // instead of 0.
    GameObject* body = Node("Body", character, Vector3f{0.0f, 2.0f, 0.0f});
    GameObject* arm = Node("Arm", body);
    Node("Hand", arm);
    Animator* animator = AddAnimator(character);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_EQ(animator->GetAnimatorRoot(), TransformOf(body));
    // A reference into the bound avatar memory and not a copy. The checks below read it straight
    // after a transform is moved, with no update in between, so the move itself has to reach the
    // memory.
    const xform& x = animator->GetBindings().avatarMemory->m_AvatarX;
    EXPECT_EQ(x.t.x, 5.0f);
    EXPECT_EQ(x.t.y, 0.0f);
    TransformOf(character)->SetPosition(Vector3f{7.0f, 1.0f, 0.0f});
    EXPECT_EQ(x.t.x, 7.0f);
    EXPECT_EQ(x.t.y, 1.0f);
    // Puts Body at a world height of 5 while Character stays at 1; the stored root has to keep the
    // 1.
    TransformOf(body)->SetLocalPosition(Vector3f{0.0f, 4.0f, 0.0f});
    EXPECT_EQ(x.t.y, 1.0f) << "a move of the matched root alone is not the game object's";

    // Not evaluated yet: the default pose hangs on the game object, the arm one unit up.
    IAnimation* animation = GetAnimationInterface();
    ASSERT_NE(animation, nullptr);
    const uint16_t wanted[] = {1};
    Matrix4x4f matrices[1];
    ASSERT_TRUE(animation->GetBoneMatrices(*animator, wanted, 1, matrices));
    const Vector3f origin = Origin(matrices[0]);
    // Character is at (7, 1, 0) and the default pose puts the arm one unit above it, which gives
    // (7, 2, 0). Hung on Body, which is at height 5, the arm would be at 6.
    EXPECT_NEAR(origin.x, 7.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-4f);
}

// The root's own curves animate the matched root, which the bindings hang on; writing them to
// the game object as well would move the matched root twice as far.
TEST_F(AnimatorWorkersTest, TheRootCurvesMoveTheMatchedRootOnceAndLeaveTheGameObject)
{
    // A path hash of 0 is the empty path, so this clip's seven curves drive the root and not
    // "Arm". It replaces the clip from SetUp before the Animator is bound, so the bindings are
    // made for the new clip.
    m_Controller->SetAnimationClips({MakeSwingClip(0)->GetInstanceID()});
    Avatar* avatar = MakeAvatar();
    GameObject* character = Node("Character", nullptr, Vector3f{5.0f, 0.0f, 0.0f});
    GameObject* body = Node("Body", character, Vector3f{0.0f, 2.0f, 0.0f});
    GameObject* arm = Node("Arm", body);
    Node("Hand", arm);
    Animator* animator = AddAnimator(character);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_EQ(animator->GetAnimatorRoot(), TransformOf(body));
    animator->Play(0, AnimatorNameHash("Swing"), 0.0f);
    // Two half-second steps from the start of the clip. Position x grows by 0.1 a second, so being
    // above zero is enough to show movement, while z is -0.3 in all four frames and can be checked
    // as a number.
    for (int frame = 0; frame < 2; ++frame)
        Animator::UpdateAnimators(&animator, 1, true, true, 0.5f, 0.5f);

    const Vector3f local = TransformOf(body)->GetLocalPosition();
    EXPECT_GT(local.x, 0.0f) << "the clip moved the matched root";
    EXPECT_NEAR(local.z, -0.3f, 1e-4f);
    const Vector3f own = TransformOf(character)->GetPosition();
    EXPECT_EQ(own.x, 5.0f);
    EXPECT_EQ(own.y, 0.0f);
    EXPECT_EQ(own.z, 0.0f);
    // Character is not turned, so the world position is the sum of the two. Had the curves been
    // written to both objects, the world x would be 5 plus twice the local x.
    const Vector3f world = TransformOf(body)->GetPosition();
    EXPECT_NEAR(world.x, 5.0f + local.x, 1e-4f);
    EXPECT_NEAR(world.z, local.z, 1e-4f);
}

TEST_F(AnimatorWorkersTest, SamplingAClipPosesThroughTheAnimatorOrElseTheCurves)
{
    GameObject* root = Node("Sampled", nullptr);
    GameObject* arm = Node("Arm", root);
    Animator* animator = AddAnimator(root);
    // The clip from SetUp, found through the controller's list. The Animator itself has no
    // controller yet, so the sampling below cannot lean on one.
    AnimationClip* swing = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Controller->GetAnimationClips()[0]));
    ASSERT_NE(swing, nullptr);
    // An Animator clip through a one-state controller of its own: frames 1 and 2 halfway.
    ASSERT_TRUE(animator->SampleClip(*swing, 1.5f));
    EXPECT_EQ(animator->GetSampleAllocator().GetBlockCount(), 1u) << "the clip's records share one block";
    EXPECT_EQ(animator->GetSampleAllocator().GetBlockCapacity(0), Animator::kSampleBlockSize);
    Vector3f p = TransformOf(arm)->GetLocalPosition();
    // Frame 1 holds (0.1, 1.2, -0.3) and frame 2 holds (0.2, 1.8, -0.3), so time 1.5 lies half way
    // between them at (0.15, 1.5, -0.3).
    EXPECT_NEAR(p.x, 0.15f, 1e-4f);
    EXPECT_NEAR(p.y, 1.5f, 1e-4f);
    EXPECT_NEAR(p.z, -0.3f, 1e-4f);
    // Time 3 is exactly the stop time of a looping clip. The last frame must come out, y = 1 + 0.2
    // * 9 = 2.8; wrapping round to the start would give 1.
    SampleAnimationClip(*root, *swing, 0, 3.0f);
    EXPECT_NEAR(TransformOf(arm)->GetLocalPosition().y, 2.8f, 1e-4f);

    // A legacy clip: the Animator declines it and the curves pose the object.
    AnimationClip* legacy = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(legacy->GetInstanceID());
    AnimationCurve line;
    line.AddKey(Keyframe(0.0f, 0.0f));
    line.AddKey(Keyframe(1.0f, 4.0f));
    legacy->SetCurve("Arm", 4, 0, "m_LocalPosition.z", &line);
    // A false return is the sign that the clip was not posed here. SampleAnimationClip, called
    // next with the same clip, then applies the curves.
    EXPECT_FALSE(animator->SampleClip(*legacy, 1.0f));
    SampleAnimationClip(*root, *legacy, 0, 1.0f);
    EXPECT_NEAR(TransformOf(arm)->GetLocalPosition().z, 4.0f, 1e-4f);
    // A sampled field tells its component even when it keeps its value; the game object's
    // own activity is sampled at the root too.
    std::string error;
    auto* legacyPlayer = dynamic_cast<Behaviour*>(AddComponentByClassName(*root, "Animation", &error));
    ASSERT_NE(legacyPlayer, nullptr) << error;
    // Both keys are 1 and the component is already enabled, so the sampled value changes nothing;
    // the scene generation is left as evidence that the field was written.
    AnimationCurve on;
    on.AddKey(Keyframe(0.0f, 1.0f));
    on.AddKey(Keyframe(1.0f, 1.0f));
    legacy->SetCurve("", Animation::kClassId, 0, "m_Enabled", &on);
    ASSERT_TRUE(legacyPlayer->GetEnabled());
    // Read after the curve has been added and just before the sampling, so the rise belongs to the
    // sampling.
    const uint64_t generation = SceneGeneration();
    SampleAnimationClip(*root, *legacy, 0, 0.5f);
    EXPECT_TRUE(legacyPlayer->GetEnabled());
    EXPECT_GT(SceneGeneration(), generation) << "the component heard of the sampled field";
    AnimationCurve off;
    off.AddKey(Keyframe(0.0f, 0.0f));
    off.AddKey(Keyframe(1.0f, 0.0f));
    // The clip gathers its curves: the arm's position and the enabled flag from above are still in
    // it and are sampled together with this one.
    legacy->SetCurve("", GameObject::kClassId, 0, "m_IsActive", &off);
    SampleAnimationClip(*root, *legacy, 0, 0.5f);
    EXPECT_FALSE(root->IsActive());
    // Undoes what the clip just sampled, so the Animator is next used on an active object.
    root->Activate();
    // Sampling leaves the Animator's own binding alone.
    animator->SetRuntimeAnimatorController(m_Controller);
    EXPECT_TRUE(animator->IsBound());
    // Sampled once more, now with a controller of the Animator's own in place. The binding to that
    // controller has to be there afterwards.
    EXPECT_TRUE(animator->SampleClip(*swing, 0.0f));
    EXPECT_TRUE(animator->IsBoundNoBind());
}
} // namespace

#include "Runtime/Meshes/SkinnedMeshRenderer.h"

namespace
{
// A skinned mesh under a stripped Animator takes its bones from the Animator's skeleton: the
// mesh names its bones by path hash, the renderer keeps no bone transforms.
TEST_F(KelvoAnimationTest, ASkinnedMeshUnderAStrippedAnimatorSkinsFromTheSkeleton)
{
    Avatar* avatar = MakeAvatar();
    GameObject* rig = Node("ArmRig", nullptr, Vector3f{2.0f, 0.0f, 0.0f});
    Animator* animator = AddAnimator(rig);
    animator->SetAvatar(avatar);
    // Marks the rig as stripped although no child objects were made for it, so the bones have no
    // transforms to come from and the skeleton has to supply them.
    animator->SetHasTransformHierarchy(false);
    std::string error;
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(AddComponentByClassName(*rig, "SkinnedMeshRenderer", &error));
    ASSERT_NE(renderer, nullptr) << error;
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    // One vertex on the hand bone, one on the arm; bind poses at the bones' rest places.
    const Vector3f points[3] = {Vector3f{0, 0, 0}, Vector3f{0, 0, 0}, Vector3f{0, 0, 0}};
    mesh->SetVertices(points, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, kTopologyTriangles);
    // Two bind poses for the two hashes set below. They pair by position, and a mesh whose counts
    // differ is refused, as the last part of this test shows.
    mesh->GetBindPose().assign(2, Matrix4x4f());
    std::vector<BoneInfluence> skin(3);
    // Vertex 0 keeps bone 0, the hand; vertices 1 and 2 go to bone 1, the arm. The indices refer
    // to the mesh's own bone list, not to skeleton nodes.
    skin[1].boneIndex[0] = 1;
    skin[2].boneIndex[0] = 1;
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    mesh->SetSkin(skin);
    // Mesh bone 0 is skeleton node 2 and mesh bone 1 is node 1. Since the two orders differ, using
    // a mesh index as a node index would swap the poses.
    mesh->m_BoneNameHashes = {Crc("Arm/Hand"), Crc("Arm")};
    mesh->RecalculateBounds();
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);

    // Not evaluated yet: the default pose under the rig at (2, 0, 0), relative to the renderer.
    SkinMeshInfo info;
    // The renderer has not been asked for a skin before, so this call also has to make the mapping
    // from the mesh's bones to the skeleton.
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    ASSERT_EQ(info.boneCount, 2);
    // Column 3 of the matrix is its translation. In the world the hand is at (1, 1, 0) and the arm
    // at (2, 1, 0); taking away the renderer's place at (2, 0, 0) leaves (-1, 1, 0) and (0, 1, 0).
    EXPECT_NEAR(info.cachedPose[0].Get(0, 3), -1.0f, 1e-4f); // the hand, one along the turned arm
    EXPECT_NEAR(info.cachedPose[0].Get(1, 3), 1.0f, 1e-4f);
    EXPECT_NEAR(info.cachedPose[1].Get(0, 3), 0.0f, 1e-4f);
    EXPECT_NEAR(info.cachedPose[1].Get(1, 3), 1.0f, 1e-4f);
    // A successful PrepareSkin is paired with a Release before the same record is used again.
    info.Release();

    // A mesh whose bones are not the avatar's: no skin from the skeleton, and every attempt
    // tries the mapping again and reports why it fails.
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);
    auto* other = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(other->GetInstanceID());
    other->SetVertices(points, 3);
    other->SetIndices(triangle, 3, kTopologyTriangles);
    other->GetBindPose().assign(1, Matrix4x4f());
    other->SetSkin(std::vector<BoneInfluence>(3));
    // One hash for one bind pose: the counts agree, so the refusal comes from "Leg" missing in the
    // skeleton and not from the pairing.
    other->m_BoneNameHashes = {Crc("Leg")};
    renderer->SetSharedMesh(other->GetInstanceID());
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    // How many reports one attempt makes is left open; at least one is required. The text is not
    // cleared before the second attempt, so twice the number shows that the failure was not
    // remembered and passed over in silence.
    const size_t reports = CountOf(TestConsoleText(), "do not match the skeleton");
    EXPECT_GE(reports, 1u) << TestConsoleText();
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    EXPECT_EQ(CountOf(TestConsoleText(), "do not match the skeleton"), 2 * reports) << TestConsoleText();

    // Name hashes that do not pair with the bind poses: refused on every attempt.
    TestConsoleText().clear();
    // Both names are in the skeleton this time, but there are two of them for the single bind pose
    // set above, so the count is what is wrong.
    other->m_BoneNameHashes = {Crc("Arm"), Crc("Arm/Hand")};
    // Goes to the good mesh and back, so the renderer takes up the other mesh anew after its
    // hashes have changed.
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetSharedMesh(other->GetInstanceID());
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    const size_t once = CountOf(TestConsoleText(), "Bones do not match bindpose.");
    EXPECT_GE(once, 1u) << TestConsoleText();
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    EXPECT_EQ(CountOf(TestConsoleText(), "Bones do not match bindpose."), 2 * once) << TestConsoleText();
    // The good mesh was set in between, but its mapping must not remain in use for the refused
    // one.
    EXPECT_FALSE(renderer->HasSkeletonMapping());
    SetConsoleOutputHook(nullptr);
}

// The mapping onto the skeleton lasts until the Animator lets go of its bindings; bone
// transforms the renderer lists drive the skin instead of the skeleton.
TEST_F(KelvoAnimationTest, TheSkeletonMappingFollowsTheAnimatorAndGivesWayToListedBones)
{
    Avatar* avatar = MakeAvatar();
    GameObject* rig = Node("ArmRig", nullptr, Vector3f{2.0f, 0.0f, 0.0f});
    Animator* animator = AddAnimator(rig);
    animator->SetAvatar(avatar);
    animator->SetHasTransformHierarchy(false);
    std::string error;
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(AddComponentByClassName(*rig, "SkinnedMeshRenderer", &error));
    ASSERT_NE(renderer, nullptr) << error;
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    const Vector3f points[3] = {Vector3f{0, 0, 0}, Vector3f{0, 0, 0}, Vector3f{0, 0, 0}};
    mesh->SetVertices(points, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, kTopologyTriangles);
    mesh->GetBindPose().assign(2, Matrix4x4f());
    // The weights play no part in this test; it looks at the mapping and the bone matrices, so all
    // three vertices may stay on bone 0.
    std::vector<BoneInfluence> skin(3);
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    mesh->SetSkin(skin);
    mesh->m_BoneNameHashes = {Crc("Arm/Hand"), Crc("Arm")};
    mesh->RecalculateBounds();
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);

    SkinMeshInfo info;
    // The mapping is made on demand, so a skin has to be prepared before there is one to lose.
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    info.Release();
    EXPECT_TRUE(renderer->HasSkeletonMapping());
    // The mapping holds indices into the skeleton that the Animator was bound to. Once the
    // Animator lets go, they may no longer fit, so the renderer has to drop them at once and not
    // at the next frame.
    animator->ClearBindings();
    EXPECT_FALSE(renderer->HasSkeletonMapping()) << "event 3 drops the mapping";
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    info.Release();
    EXPECT_TRUE(renderer->HasSkeletonMapping()) << "made again on the next use";

    // Two bone transforms a script placed: the skin follows them, not the skeleton.
    GameObject* first = Node("First", rig, Vector3f{0.0f, 5.0f, 0.0f});
    GameObject* second = Node("Second", rig, Vector3f{0.0f, 7.0f, 0.0f});
    // Two bones for the two bind poses of the mesh. Listing them drops the mapping immediately,
    // before a skin is asked for.
    renderer->SetBones({TransformOf(first)->GetInstanceID(), TransformOf(second)->GetInstanceID()});
    EXPECT_FALSE(renderer->HasSkeletonMapping());
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    ASSERT_EQ(info.boneCount, 2);
    // First and Second stand at heights 5 and 7 above the rig, which carries the renderer. The
    // skeleton would have given 1 for both bones, so the source of the matrices is plain from the
    // numbers.
    EXPECT_NEAR(info.cachedPose[0].Get(1, 3), 5.0f, 1e-4f);
    EXPECT_NEAR(info.cachedPose[1].Get(1, 3), 7.0f, 1e-4f);
    info.Release();
    // Preparing a skin from listed bones must not bring the mapping back.
    EXPECT_FALSE(renderer->HasSkeletonMapping());
}
} // namespace

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

namespace
{
// Twenty humanoid dancers on the test rig walking a muscle clip from their own start times:
// the human skeleton, IK and write stages run as jobs too.
class DancerWorkersTest : public AnimatorWorkersTest
{
protected:
    void SetUp() override
    {
        // Makes the controller that the walk is put into at the end. The arm clip made on the way
        // is replaced there but stays registered for teardown.
        AnimatorWorkersTest::SetUp();
        HumanTestRig::Build(m_Rig);
        Skeleton& skeleton = *m_Rig.skeleton;
        std::vector<std::string> paths(skeleton.m_Count);
        // Works in one pass because a parent has a lower index than its children, so its path is
        // finished when a child needs it. The root's path stays empty.
        for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        {
            const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
            // A bone directly under the root has its bare name as path, because the root's name is
            // not part of paths. A bone C below such a bone B gets "B/C".
            paths[i] = parent <= 0 ? m_Rig.names[i] : paths[static_cast<size_t>(parent)] + "/" + m_Rig.names[i];
            skeleton.m_ID.Get()[i] = Crc(paths[i]);
        }
        // The root's id is the CRC-32 of the empty path. The loop above leaves it out, so it is
        // set here.
        skeleton.m_ID.Get()[0] = 0;
        // The fixture's arena holds the avatar's constant as well as the walk. It goes with the
        // members, after TearDown has destroyed the avatar that refers to it.
        memory::ChainedAllocator& arena = m_ClipArena.arena;
        AvatarConstant* constant =
            CreateAvatarConstant(m_Rig.skeleton, m_Rig.bind, m_Rig.bind, &m_Rig.human, nullptr, -1, xform::Identity(), arena);
        m_Avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
        m_Avatar->SetAvatarConstant(constant, 1);
        m_Made.push_back(m_Avatar->GetInstanceID());

        // The walk: root, both feet goals and twelve muscles over 31 frames.
        const int frames = 31, curves = 33;
        // Each frame has 33 values: 21 for the root and the two feet, which are three groups of a
        // position and a rotation with seven values each, and then 12 for the muscles.
        std::vector<float> samples;
        for (int f = 0; f < frames; ++f)
        {
            // Runs from 0 at the first frame to 1 at the last. The sines therefore go through one
            // full turn and end where they began, while the root's z goes on to 1.2, which is the
            // distance of one cycle.
            const float u = static_cast<float>(f) / (frames - 1);
            const float s = std::sin(6.2831853f * u);
            // The feet swing against each other. At a quarter of the cycle s is 1, so the root is
            // at height 0.92 and the feet are at 0.25 and -0.25 along z.
            const float head[21] = {0, 0.9f + 0.02f * s, 1.2f * u, 0, 0, 0, 1, 0.1f, -0.85f, 0.25f * s, 0, 0, 0, 1,
                                    -0.1f, -0.85f, -0.25f * s, 0, 0, 0, 1};
            samples.insert(samples.end(), head, head + 21);
            // Shifting each muscle by one radian more gives the curves different values in the
            // same frame, so reading the wrong curve would change the pose.
            for (int m = 0; m < 12; ++m)
                samples.push_back(0.4f * std::sin(6.2831853f * u + static_cast<float>(m)));
        }
        ClipMuscleConstant* muscle = CreateClipMuscleConstant(arena);
        Clip* clip = m_ClipArena.New<Clip>();
        clip->m_DenseClip.m_FrameCount = frames;
        clip->m_DenseClip.m_CurveCount = curves;
        // Thirty-one frames at 30 a second span 30 intervals, exactly the one second set as the
        // stop time.
        clip->m_DenseClip.m_SampleRate = 30.0f;
        m_ClipArena.Fill(clip->m_DenseClip.m_SampleArray, samples);
        muscle->m_Clip.Set(clip);
        muscle->m_StopTime = 1.0f;
        muscle->m_LoopTime = true;
        muscle->m_KeepOriginalPositionY = false;
        // The index array says which curve feeds a slot. Slots 7 to 27 take curves 0 to 20, the
        // root and the feet, in the order in which a frame stores them.
        for (int k = 0; k < 21; ++k)
            muscle->m_IndexArray[static_cast<size_t>(7 + k)] = k;
        // Slots 62 to 73 take curves 21 to 32, the twelve muscles that follow the first 21 values
        // of a frame.
        for (int m = 0; m < 12; ++m)
            muscle->m_IndexArray[static_cast<size_t>(42 + 20 + m)] = 21 + m;
        // Matches the first frame, whose root is at height 0.9 with no turn. The delta below has
        // to fit the curve too: the first frame's z less the last frame's, 0 - 1.2.
        muscle->m_StartX = {{0, 0.9f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        muscle->m_DeltaPose.m_RootX = {{0, 0, -1.2f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        const std::vector<uint8_t> bytes = WriteClipMuscleConstant(*muscle, arena);
        auto* walk = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        walk->SetName("Swing");
        walk->SetAnimationType(3);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // walk that was not read.
        ASSERT_TRUE(walk->SetMuscleClipStream(bytes.data(), bytes.size()));
        m_Made.push_back(walk->GetInstanceID());
        m_Controller->SetAnimationClips({walk->GetInstanceID()});
    }
    // Every bone's local position and rotation and each root's position after 40 frames.
    std::vector<float> RunDancers(int workers)
    {
        // Builds the dancers from the rig's bind pose, steps them as one batch and returns their
        // poses as one flat list, so two runs can be compared number by number.
        Animator::SetWorkerOverride(workers);
        const Skeleton& skeleton = *m_Rig.skeleton;
        std::vector<std::vector<GameObject*>> dancers;
        std::vector<Animator*> animators;
        for (int d = 0; d < 20; ++d)
        {
            std::vector<GameObject*> made(skeleton.m_Count, nullptr);
            for (uint32_t i = 0; i < skeleton.m_Count; ++i)
            {
                // Parents come before children in the skeleton, so made[parent] is already there.
                // A parent of -1 makes the object the top of its own hierarchy.
                const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
                const xform& x = m_Rig.bind->m_X.Get()[i];
                made[i] = Node(m_Rig.names[i].c_str(), parent >= 0 ? made[static_cast<size_t>(parent)] : nullptr,
                               Vector3f{x.t.x, x.t.y, x.t.z});
                // Starts the bone in the bind pose, whose transforms are relative to the parent as
                // the local position and rotation are.
                TransformOf(made[i])->SetLocalRotation(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
            }
            // Sets the dancers out in five columns and four rows one unit apart. This comes before
            // the Animator is added and bound, so binding finds the root at its place; the first
            // dancer stands at the origin.
            TransformOf(made[0])->SetPosition(Vector3f{static_cast<float>(d % 5), 0.0f, static_cast<float>(d / 5)});
            Animator* animator = AddAnimator(made[0]);
            animator->SetAvatar(m_Avatar);
            animator->SetRuntimeAnimatorController(m_Controller);
            EXPECT_TRUE(animator->IsBound());
            EXPECT_TRUE(animator->HumanoidBound());
            animator->Play(0, AnimatorNameHash("Swing"), 0.05f * static_cast<float>(d));
            dancers.push_back(made);
            animators.push_back(animator);
        }
        for (int frame = 0; frame < 40; ++frame)
            Animator::UpdateAnimators(animators.data(), 20, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        std::vector<float> pose;
        for (const std::vector<GameObject*>& made : dancers)
        {
            const Vector3f root = TransformOf(made[0])->GetPosition();
            // A dancer begins with its root's world position, followed by seven local values for
            // each bone including the root. With n bones that is 3 + 7 * n numbers a dancer.
            pose.insert(pose.end(), {root.x, root.y, root.z});
            for (GameObject* bone : made)
            {
                const Vector3f p = TransformOf(bone)->GetLocalPosition();
                const Quaternionf q = TransformOf(bone)->GetLocalRotation();
                pose.insert(pose.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
            }
        }
        // The bones hang below the root object, so destroying that one is enough. The next run
        // then starts from new dancers in the bind pose.
        for (const std::vector<GameObject*>& made : dancers)
            DestroyObjectImmediately(made[0]);
        return pose;
    }
    HumanTestRig::Rig m_Rig;
    Avatar* m_Avatar = nullptr;
};

TEST_F(DancerWorkersTest, TwentyDancersPoseAlikeOnNoneOneAndFourWorkers)
{
    const std::vector<float> alone = RunDancers(0);
    ASSERT_FALSE(alone.empty());
    // Root motion carried the first dancer forward from where it stood.
    EXPECT_GT(std::fabs(alone[2]), 0.1f);
    for (int workers : {1, 4})
    {
        const std::vector<float> pooled = RunDancers(workers);
        ASSERT_EQ(pooled.size(), alone.size());
        // Counts the differing values, so a mismatch gives one message a run instead of one for
        // each of thousands of numbers. The comparison is exact, as for the walkers.
        int differing = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            differing += pooled[i] != alone[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "with " << workers << " workers";
    }
}

TEST_F(DancerWorkersTest, AnIKLayerAsksForItsStagesAndTellsTheScriptOncePerStepWithItsIndex)
{
    using AnimatorMessageTests::AnimatorMessagesHeard;
    const Skeleton& skeleton = *m_Rig.skeleton;
    // Builds one dancer in the same way as RunDancers does but leaves it at the origin.
    std::vector<GameObject*> made(skeleton.m_Count, nullptr);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
        const xform& x = m_Rig.bind->m_X.Get()[i];
        made[i] = Node(m_Rig.names[i].c_str(), parent >= 0 ? made[static_cast<size_t>(parent)] : nullptr,
                       Vector3f{x.t.x, x.t.y, x.t.z});
        TransformOf(made[i])->SetLocalRotation(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
    }
    Animator* animator = AddAnimator(made[0]);
    animator->SetAvatar(m_Avatar);
    animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_TRUE(animator->HumanoidBound());
    Animator* list[] = {animator};
    // The flag is changed in place in the constant that the bound Animator already uses, so the
    // next update sees it without binding again. The old value is kept and put back at the end.
    LayerConstant& layer = *const_cast<LayerConstant*>(m_Controller->GetControllerConstant()->Layer(0));
    const bool wasIK = layer.m_IKPass;
    // Without a receiver the layer's IK stage is asked for all the same (the write stage
    // clears its own request once it ran).
    for (bool ik : {true, false})
    {
        layer.m_IKPass = ik;
        Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        const ControllerWorkspace& workspace = *animator->GetBindings().avatarWorkspace->m_ControllerWorkspace;
        EXPECT_EQ(workspace.m_IKStageRequest, ik);
        EXPECT_FALSE(workspace.m_WriteStageRequest);
    }

    std::string error;
    // Added after the first loop, which has to run without a receiver.
    ASSERT_NE(AddComponentByClassName(*made[0], "AnimatorMessageProbe", &error), nullptr) << error;
    for (bool ik : {true, false})
    {
        layer.m_IKPass = ik;
        AnimatorMessagesHeard().clear();
        Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
        // The first flag is false here, so this step has the second pass alone. With IK the first
        // call gives "move" and "ik 0" and this call another "ik 0"; the number is the layer's
        // index. Without IK the "move" of the first call is all.
        Animator::UpdateAnimators(list, 1, false, true, 1.0f / 30.0f, 1.0f / 30.0f);
        // The script moves the body ("OnAnimatorMove" of the first pass); each second pass
        // asks it for IK goals when the layer has an IK pass.
        EXPECT_EQ(AnimatorMessagesHeard(), ik ? (std::vector<std::string>{"move", "ik 0", "ik 0"})
                                              : (std::vector<std::string>{"move"}));
    }
    layer.m_IKPass = wasIK;
    DestroyObjectImmediately(made[0]);
}

TEST_F(DancerWorkersTest, ReReadingALoadedAvatarKeepsItsBoundAnimatorPosingUntilTheNotice)
{
    MemoryStreamBytes bytes;
    // The fixture's avatar was assembled in memory. Writing it out and reading it into a new
    // object gives an avatar whose constant went through loading, which is the case this test is
    // about.
    WriteObjectToMemory(*m_Avatar, bytes, 0);
    auto* loaded = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(loaded, nullptr);
    m_Made.push_back(loaded->GetInstanceID());
    ReadObjectFromMemory(*loaded, bytes, 0);
    ASSERT_TRUE(loaded->IsHuman());

    const Skeleton& skeleton = *m_Rig.skeleton;
    std::vector<GameObject*> made(skeleton.m_Count, nullptr);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
        const xform& x = m_Rig.bind->m_X.Get()[i];
        made[i] = Node(m_Rig.names[i].c_str(), parent >= 0 ? made[static_cast<size_t>(parent)] : nullptr,
                       Vector3f{x.t.x, x.t.y, x.t.z});
        TransformOf(made[i])->SetLocalRotation(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
    }
    Animator* animator = AddAnimator(made[0]);
    animator->SetAvatar(loaded);
    animator->SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_TRUE(animator->HumanoidBound());
    Animator* list[] = {animator};
    // One update before the second read, so the Animator has worked with the first version of the
    // data and holds what it took from it.
    Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);

    // Plain addresses, to be compared after the second read. The bound Animator depends on such
    // addresses, so a record made somewhere else would leave it with the old one.
    const AvatarConstant* constant = loaded->GetAvatarConstant();
    const Human* human = constant->m_Human.Get();
    const size_t blocks = loaded->GetAllocator().GetBlockCount();
    ReadObjectFromMemory(*loaded, bytes, 0);
    EXPECT_EQ(loaded->GetAvatarConstant(), constant) << "read into the loaded record";
    EXPECT_EQ(loaded->GetAvatarConstant()->m_Human.Get(), human);
    EXPECT_GT(loaded->GetAllocator().GetBlockCount(), blocks) << "the old arrays stay until the allocator is reset";
    ASSERT_TRUE(animator->IsBoundNoBind()) << "bound until the avatar's notice";
    // The critical update: the data has been read again, but the Animator has not been told. It
    // still uses arrays from before the read, which would be gone if reading had reset the
    // allocator.
    Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
    ASSERT_TRUE(animator->HumanoidBound());

    // Stands for the notice at the end of a load. It releases the Animator's binding at once.
    loaded->OnAfterLoad(0);
    EXPECT_FALSE(animator->IsBoundNoBind());
    // No call binds the Animator by hand; the update does it and takes up the constant as it is
    // now.
    Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 1.0f / 30.0f);
    EXPECT_TRUE(animator->HumanoidBound()) << "bound again to the re-read constant";
    DestroyObjectImmediately(made[0]);
}

TEST_F(DancerWorkersTest, AnIKLayerWithoutAReceiverPosesTheDancersAsALayerWithoutIK)
{
    // Nobody can set goals between the stages, so the IK layer's pass gives the same
    // transforms, bit for bit, as no pass.
    LayerConstant& layer = *const_cast<LayerConstant*>(m_Controller->GetControllerConstant()->Layer(0));
    const bool wasIK = layer.m_IKPass;
    layer.m_IKPass = true;
    // Both runs use the same setup without workers, so the layer's flag is the one difference
    // between them. It is set before the dancers are made and bound.
    const std::vector<float> withIK = RunDancers(0);
    layer.m_IKPass = false;
    const std::vector<float> without = RunDancers(0);
    layer.m_IKPass = wasIK;
    ASSERT_FALSE(withIK.empty());
    ASSERT_EQ(withIK.size(), without.size());
    // Comparing the bytes is stricter than comparing the numbers: 0 and -0 would count as
    // different here although == calls them equal.
    EXPECT_EQ(std::memcmp(withIK.data(), without.data(), withIK.size() * sizeof(float)), 0);
}

TEST_F(DancerWorkersTest, SamplingAClipWithoutMusclesStandsAHumanoidInItsDefaultPose)
{
    const Skeleton& skeleton = *m_Rig.skeleton;
    std::vector<GameObject*> made(skeleton.m_Count, nullptr);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
        const xform& x = m_Rig.bind->m_X.Get()[i];
        made[i] = Node(m_Rig.names[i].c_str(), parent >= 0 ? made[static_cast<size_t>(parent)] : nullptr,
                       Vector3f{x.t.x, x.t.y, x.t.z});
        TransformOf(made[i])->SetLocalRotation(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w});
    }
    Animator* animator = AddAnimator(made[0]);
    animator->SetAvatar(m_Avatar);
    // The clip is given a name and a type but no muscle data, so there is nothing in it to
    // evaluate.
    auto* bare = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    bare->SetName("Bare");
    bare->SetAnimationType(3);
    m_Made.push_back(bare->GetInstanceID());
    // False says that the clip itself could not be sampled, yet the call still poses the humanoid.
    // The positions below are checked after it for that reason.
    EXPECT_FALSE(animator->SampleClip(*bare, 0.0f));
    // The muscles at zero keep every bone where the rig puts it; nothing collapses onto its
    // parent. The hips follow the pose's root, which stands at the avatar's origin.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        // Index 0, the root object, is left out by the loop as well. For the other bones the local
        // positions are compared with the bind pose and the rotations are not.
        if (m_Rig.names[i] == "Hips")
            continue;
        const xform& x = m_Rig.bind->m_X.Get()[i];
        const Vector3f p = TransformOf(made[i])->GetLocalPosition();
        EXPECT_NEAR(p.x, x.t.x, 1e-4f) << m_Rig.names[i];
        EXPECT_NEAR(p.y, x.t.y, 1e-4f) << m_Rig.names[i];
        EXPECT_NEAR(p.z, x.t.z, 1e-4f) << m_Rig.names[i];
    }
    DestroyObjectImmediately(made[0]);
}
} // namespace
