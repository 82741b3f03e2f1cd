// An animation set tied to a headless hierarchy: transforms by path (a missing one still takes
// its value index), defaults read from the scene, the constant-clip optimisation, the writers
// with pending change bits and one notification per root, destroyed targets, and the avatar
// skeleton's transforms in both shapes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"

using namespace AnimatorBindingTests;

namespace
{
// The CRC-32 of the whole path from below the root, with names joined by "/" and no leading slash.
// Because a CRC can be continued, a child's hash can be computed from its parent's without the
// parent's text.
uint32_t PathHash(const std::string& path)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size())));
}

// Gives each test the hierarchy Dancer / (Hips / Spine, Prop). Paths are relative to Dancer, so
// the spine is "Hips/Spine" and Dancer itself is path 0. A test fills m_Set, m_Bindings and
// m_Avatar as it needs them, and TearDown releases whatever they hold at the end.
class AnimatorBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = Make("Dancer", nullptr);
        m_Hips = Make("Hips", m_Root);
        m_Spine = Make("Spine", m_Hips);
        m_Prop = Make("Prop", m_Root);
        // A position other than zero lets tests tell a default read from the scene from a zeroed
        // one.
        m_Spine->SetLocalPosition(Vector3f(0, 1, 0));
    }
    void TearDown() override
    {
        // The bindings go before the set they were created from, and the scene objects they point
        // at go last.
        AnimatorGenericBindings::Destroy(m_Bindings, m_Allocator);
        AvatarBindings::Destroy(m_Avatar, m_Allocator);
        AnimationSetBindings::Free(m_Set, m_Allocator);
        if (m_RootObject != nullptr)
            DestroyObjectImmediately(m_RootObject);
    }
    // A null parent makes the new object the root that TearDown destroys, so a test hierarchy has
    // just one such object.
    Transform* Make(const char* name, Transform* parent)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        Transform* transform = static_cast<Transform*>(object->GetTransform());
        if (parent != nullptr)
            transform->SetParent(parent, kLocalPositionStays);
        else
            m_RootObject = object;
        m_Objects.push_back(object);
        return transform;
    }
    // Without a controller it uses one layer with an empty mask. TearDown frees the one set that
    // m_Set points at, so a test calls this once and replaces only its bindings.
    const AnimationSetBindings& Set(const std::vector<AnimationClip*>& clips, ControllerConstant* constant = nullptr)
    {
        if (constant == nullptr)
            constant = m_Controller.Make({{}});
        m_Set = AnimationSetBindings::BuildFromClips(constant, clips.data(), static_cast<uint32_t>(clips.size()),
                                                     m_Allocator);
        EXPECT_NE(m_Set, nullptr);
        return *m_Set;
    }
    // Position values are numbered among position bindings alone, so rotations and scales are
    // passed over. With position A, rotation B, position C in the set, C has index 1. Asking for
    // the index instead of writing it out keeps tests independent of how the set orders its
    // bindings. A path without a position binding gives -1.
    int32_t PositionIndexOf(uint32_t path) const
    {
        int32_t index = 0;
        for (uint64_t i = 0; i < m_Set->m_TransformCount; ++i)
        {
            if (m_Set->m_TransformBindings[i].m_Attribute != 1)
                continue;
            if (m_Set->m_TransformBindings[i].m_Path == path)
                return index;
            ++index;
        }
        return -1;
    }

    memory::KelvoAllocator m_Allocator{memory::kAnimationLabel};
    // Members are destroyed after TearDown, so the clips are still alive when the set built from
    // them is freed.
    ClipMaker m_Clips;
    ControllerMaker m_Controller;
    AnimationSetBindings* m_Set = nullptr;
    AnimatorGenericBindings* m_Bindings = nullptr;
    AvatarBindings* m_Avatar = nullptr;
    GameObject* m_RootObject = nullptr;
    std::vector<GameObject*> m_Objects;
    Transform* m_Root = nullptr;
    Transform* m_Hips = nullptr;
    Transform* m_Spine = nullptr;
    Transform* m_Prop = nullptr;
};
} // namespace

TEST(AnimatorBindingPaths, ChildHashesContinueTheParentsCrc)
{
    EXPECT_EQ(GenericBindings::ChildPathHash(0, "Hips"), PathHash("Hips"));
    // Below a parent the separator is hashed before the name; a parent hash of 0, as in the check
    // above, adds no separator, since paths do not begin with one.
    EXPECT_EQ(GenericBindings::ChildPathHash(PathHash("Hips"), "Spine"), PathHash("Hips/Spine"));
    EXPECT_EQ(GenericBindings::ChildPathHash(PathHash("Hips/Spine"), "Chest"), PathHash("Hips/Spine/Chest"));
}

// Four class 4 bindings of three curves each make the 12 dense curves. The missing "Hips/Tail"
// stands between two that exist, so dropping its value index would shift a neighbour's value.
TEST_F(AnimatorBindingsTest, TransformsBindByPathAndAMissingOneKeepsItsValueIndex)
{
    const uint32_t hips = PathHash("Hips");
    const uint32_t spine = PathHash("Hips/Spine");
    const uint32_t missing = PathHash("Hips/Tail");
    AnimationClip* clip = m_Clips.Make(
        "Walk", {TransformBindingOf(hips, 1), TransformBindingOf(missing, 1), TransformBindingOf(spine, 1), TransformBindingOf(0, 3)},
        12);
    const AnimationSetBindings& set = Set({clip});
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    ASSERT_EQ(m_Bindings->m_TransformCount, 4u);
    EXPECT_EQ(m_Bindings->m_TransformChangeFlags, 11) << "a scale is bound";
    EXPECT_FALSE(m_Bindings->m_UsesSetters);
    // The clip binds only the scale of path 0, so the root has a scale index and neither of the
    // others.
    EXPECT_EQ(m_Bindings->m_RootPositionIndex, -1);
    EXPECT_EQ(m_Bindings->m_RootRotationIndex, -1);
    EXPECT_EQ(m_Bindings->m_RootScaleIndex, 0);
    EXPECT_TRUE(GenericBindings::HasRootValues(*m_Bindings));
    // The binding for the missing path stays in the list with a null target, which is what holds
    // its place.
    int unbound = 0;
    for (uint64_t i = 0; i < m_Bindings->m_TransformCount; ++i)
        unbound += m_Bindings->m_TransformCurves[i].targetObject == nullptr ? 1 : 0;
    EXPECT_EQ(unbound, 1);

    // Defaults are the scene's values.
    const ValueArray& defaults = *m_Bindings->m_BindingConstant->m_DefaultValues;
    // Three positions are counted although only two of them have a transform.
    ASSERT_EQ(defaults.m_PositionCount, 3u);
    EXPECT_EQ(defaults.m_PositionValues.Get()[PositionIndexOf(spine)].y, 1.0f);

    // Value i goes to the transform of position binding i; the missing one is skipped.
    ValueArray* values = ValueArray::CreateDefault(*m_Bindings->m_BindingConstant->m_ValueConstant, m_Allocator);
    // Each slot gets its own value, 1, 2 and 3, none of them the scene's 0, so a value that lands
    // on the wrong transform or is not written at all shows up.
    for (uint32_t i = 0; i < values->m_PositionCount; ++i)
        values->m_PositionValues.Get()[i] = {float(i + 1), 0, 0, 0};
    values->m_ScaleValues.Get()[0] = {2, 2, 2, 1};
    // Passing m_Root leaves its transform out of this write; its scale stays 1 until
    // WriteRootValues applies the 2 below.
    GenericBindings::WriteTransformValues(*m_Bindings, *values, m_Root);
    EXPECT_EQ(m_Hips->GetLocalPosition().x, float(PositionIndexOf(hips) + 1));
    EXPECT_EQ(m_Spine->GetLocalPosition().x, float(PositionIndexOf(spine) + 1));
    EXPECT_EQ(m_Root->GetLocalScale().x, 1.0f) << "the root was skipped";
    EXPECT_NE(m_Hips->GetPendingFlags() & kPositionChanged, 0) << "stored with a pending change bit";
    GenericBindings::WriteRootValues(*m_Bindings, *values, *m_Root);
    EXPECT_EQ(m_Root->GetLocalScale().x, 2.0f);
    // The notification is sent after both writes, so one pass from the root covers the children
    // and the root.
    GenericBindings::NotifyTransformsChanged(*m_Root, *m_Bindings, nullptr);
    EXPECT_EQ(m_Hips->GetPendingFlags(), 0) << "one notification from the root sent them";
    ValueArray::Destroy(values, m_Allocator);
}

TEST_F(AnimatorBindingsTest, DirectStoresAlwaysRaiseChangeBitsAndTheComparingSettersOnlyOnAChange)
{
    const uint32_t hips = PathHash("Hips");
    AnimationClip* clip = m_Clips.Make("Sway", {TransformBindingOf(hips, 1), TransformBindingOf(hips, 2)}, 7);
    const AnimationSetBindings& set = Set({clip});
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    ValueArray* values = ValueArray::CreateDefault(*m_Bindings->m_BindingConstant->m_ValueConstant, m_Allocator);
    // The identity is the rotation the hips already have, so only the position differs on the
    // first write.
    values->m_QuaternionValues.Get()[0] = {0, 0, 0, 1};
    struct Case
    {
        bool usesSetters; // as with a RectTransform in the hierarchy
        int firstWrite;   // the rotation is unchanged
        int sameAgain;
    };
    const Case cases[] = {
        {true, kPositionChanged, 0},
        {false, kPositionChanged | kRotationChanged, kPositionChanged | kRotationChanged},
    };
    float x = 3.0f;
    // For each way of writing: write a new x, check the bits, notify, write the same x again and
    // check once more. With comparing setters the second write leaves 0; direct stores raise both
    // bits again, although the rotation never changes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usesSetters ? "comparing setters" : "direct stores");
        // Set by hand on the finished bindings, so both ways of writing run over the same
        // hierarchy and values.
        m_Bindings->m_UsesSetters = c.usesSetters;
        values->m_PositionValues.Get()[0] = {x, 0, 0, 0};
        GenericBindings::WriteTransformValues(*m_Bindings, *values, nullptr);
        EXPECT_EQ(m_Hips->GetLocalPosition().x, x);
        EXPECT_EQ(m_Hips->GetPendingFlags(), c.firstWrite);
        // Clears the bits of the first write; otherwise they would still be there when the
        // repeated write is checked.
        GenericBindings::NotifyTransformsChanged(*m_Root, *m_Bindings, nullptr);
        EXPECT_EQ(m_Hips->GetPendingFlags(), 0) << "sent from the root";
        GenericBindings::WriteTransformValues(*m_Bindings, *values, nullptr);
        EXPECT_EQ(m_Hips->GetPendingFlags(), c.sameAgain) << "the same value again";
        GenericBindings::NotifyTransformsChanged(*m_Root, *m_Bindings, nullptr);
        // A new x for the next case keeps its first write a real change: 3 for the setters, 4 for
        // the direct stores.
        x += 1.0f;
    }
    ValueArray::Destroy(values, m_Allocator);
}

// Checks how the optimisation compares constant curves with the scene at creation. The ten curves
// are three dense ones for the hips and seven constants: 0, 1, 0 for the spine's position, then 0,
// 0, 0, 1 for its rotation.
TEST_F(AnimatorBindingsTest, ConstantsEqualToTheSceneAreDroppedUntilOneDiffers)
{
    const uint32_t hips = PathHash("Hips");
    const uint32_t spine = PathHash("Hips/Spine");
    // Hips animated; the spine's position (0, 1, 0) and rotation (identity) constant.
    AnimationClip* clip = m_Clips.Make(
        "Idle", {TransformBindingOf(hips, 1), TransformBindingOf(spine, 1), TransformBindingOf(spine, 2)}, 3,
        {0, 1, 0, 0, 0, 0, 1});
    const AnimationSetBindings& set = Set({clip});
    ASSERT_EQ(set.m_AnimatedTransformCount, 1u);
    ASSERT_EQ(set.m_TransformCount, 3u);
    struct Case
    {
        Vector3f spinePosition;
        Quaternionf spineRotation;
        uint64_t written;
    };
    // `written` counts the bindings left, the animated hips included. In the third row the
    // position differs and the equal rotation is still dropped, leaving 2. In the last row the
    // rotation differs and the equal position stays as well, leaving 3: dropping ends at the first
    // difference it meets.
    const Case cases[] = {
        {Vector3f(0, 1, 0), Quaternionf(0, 0, 0, 1), 1},
        {Vector3f(0, 1.000001f, 0), Quaternionf(0, 0, 0, 1), 1}, // within the tolerance
        {Vector3f(0, 1.5f, 0), Quaternionf(0, 0, 0, 1), 2},
        {Vector3f(0, 1, 0), Quaternionf(0, 0.6f, 0, 0.8f), 3},
    };
    for (const Case& c : cases)
    {
        // The pose has to be in place before Create, because that is when the constants are
        // compared with the scene.
        m_Spine->SetLocalPosition(c.spinePosition);
        m_Spine->SetLocalRotation(c.spineRotation);
        AnimatorGenericBindings::Destroy(m_Bindings, m_Allocator);
        m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, true, m_Allocator);
        ASSERT_NE(m_Bindings, nullptr);
        EXPECT_EQ(m_Bindings->m_TransformCount, c.written) << c.spinePosition.y;
        // The flag is set only when the animated binding alone is left.
        EXPECT_EQ(m_Bindings->m_AllConstantsDropped, c.written == 1);
        const uint32_t total = set.m_ClipSet->m_ValueConstant->m_ValueArray.size();
        // Each dropped binding also loses its entry among the values: with 2 of 3 written, the
        // array is one shorter than the set's.
        EXPECT_EQ(m_Bindings->m_BindingConstant->m_ValueConstant->m_ValueArray.size(), total - (3 - c.written));
    }
    // Without the optimisation every binding is written.
    AnimatorGenericBindings::Destroy(m_Bindings, m_Allocator);
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, false, m_Allocator);
    // The spine still has the pose of the last row here, but with the optimisation off the
    // comparison does not matter.
    EXPECT_EQ(m_Bindings->m_TransformCount, 3u);
    EXPECT_FALSE(m_Bindings->m_AllConstantsDropped);
}

// Follows float curves from binding to destruction of a target. All three bindings keep their
// place in m_FloatCurves, so curve i reads float value i even where an entry is unbound.
TEST_F(AnimatorBindingsTest, FloatsWriteActivityAndFieldsAndADestroyedTargetIsCleared)
{
    std::string error;
    Component* animator = AddComponentByClassName(*m_Prop->GetGameObject(), "Animator", &error);
    ASSERT_NE(animator, nullptr) << error;
    const uint32_t prop = PathHash("Prop");
    // The prop's activity (class 1) and a behaviour's enabled flag found through its type tree
    // (class 8 finds the Animator, whose own class is fed by parameters instead).
    AnimationClip* clip = m_Clips.Make("Toggle",
                                       {FloatBindingOf(prop, 1, AnimationAttributeHash("m_IsActive")),
                                        FloatBindingOf(prop, 8, AnimationAttributeHash("m_Enabled")),
                                        FloatBindingOf(prop, 95, AnimationAttributeHash("Speed"))},
                                       3);
    const AnimationSetBindings& set = Set({clip});
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, false, m_Allocator);
    ASSERT_EQ(m_Bindings->m_FloatCount, 3u);
    EXPECT_EQ(m_Bindings->m_FloatCurves[0].targetType, kBindGameObjectActive);
    EXPECT_EQ(m_Bindings->m_FloatCurves[1].targetType, kBindFieldBool);
    EXPECT_EQ(m_Bindings->m_FloatCurves[1].targetObject, animator);
    // The Animator exists on the prop, yet a binding to its own class stays unbound and no object
    // is written through it.
    EXPECT_EQ(m_Bindings->m_FloatCurves[2].targetType, kUnbound);
    const ValueArray& defaults = *m_Bindings->m_BindingConstant->m_DefaultValues;
    EXPECT_EQ(defaults.m_FloatValues.Get()[0], 1.0f) << "active in the scene";
    EXPECT_EQ(defaults.m_FloatValues.Get()[1], 1.0f) << "enabled in the scene";

    ValueArray* values = ValueArray::CreateDefault(*m_Bindings->m_BindingConstant->m_ValueConstant, m_Allocator);
    struct Case
    {
        float value;
        bool on;
    };
    // A value counts as on when its magnitude is above 0.001, whatever its sign: 0.001 and -0.001
    // are off, 0.0011 and -0.0011 are on. Both targets begin switched on, so the first case
    // already has to change them.
    for (const Case& c : {Case{0.001f, false}, Case{0.0011f, true}, Case{-0.0011f, true}, Case{-0.001f, false}})
    {
        values->m_FloatValues.Get()[0] = c.value;
        values->m_FloatValues.Get()[1] = c.value;
        GenericBindings::WriteFloatValues(*m_Bindings, *values);
        EXPECT_EQ(m_Prop->GetGameObject()->IsSelfActive(), c.on) << c.value;
        EXPECT_EQ(m_Bindings->m_FloatCurves[1].GetFloatValue(), c.on ? 1.0f : 0.0f) << c.value;
    }

    // Destroying the component clears its curve; later writes skip it.
    DestroyObjectImmediately(animator);
    // The bindings clear the entry themselves as the component goes, so no pointer to the dead
    // object is left for the next write.
    EXPECT_EQ(m_Bindings->m_FloatCurves[1].targetType, kUnbound);
    EXPECT_EQ(m_Bindings->m_FloatCurves[1].targetObject, nullptr);
    // The last case left the prop inactive, so ending up active proves that curve 0 is still
    // written after its neighbour was cleared.
    values->m_FloatValues.Get()[0] = 1.0f;
    GenericBindings::WriteFloatValues(*m_Bindings, *values);
    EXPECT_TRUE(m_Prop->GetGameObject()->IsSelfActive());
    ValueArray::Destroy(values, m_Allocator);
}

// The spine is bound between the hips and the prop. Once it is destroyed its value is skipped, and
// the prop must still take its own value, not the spine's.
TEST_F(AnimatorBindingsTest, ADestroyedTransformIsSkippedButKeepsTheIndicesAfterIt)
{
    const uint32_t hips = PathHash("Hips");
    const uint32_t spine = PathHash("Hips/Spine");
    const uint32_t propPath = PathHash("Prop");
    AnimationClip* clip = m_Clips.Make(
        "Walk", {TransformBindingOf(hips, 1), TransformBindingOf(spine, 1), TransformBindingOf(propPath, 1)}, 9);
    const AnimationSetBindings& set = Set({clip});
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, nullptr, nullptr, false, m_Allocator);
    // Destroyed after Create, so the bindings already held this transform and have to let go of
    // it.
    DestroyObjectImmediately(m_Spine->GetGameObject());
    // The pointer is dead from here on; clearing it keeps later code from reading it.
    m_Spine = nullptr;
    ValueArray* values = ValueArray::CreateDefault(*m_Bindings->m_BindingConstant->m_ValueConstant, m_Allocator);
    for (uint32_t i = 0; i < values->m_PositionCount; ++i)
        values->m_PositionValues.Get()[i] = {float(i + 1), 0, 0, 0};
    GenericBindings::WriteTransformValues(*m_Bindings, *values, nullptr);
    EXPECT_EQ(m_Hips->GetLocalPosition().x, float(PositionIndexOf(hips) + 1));
    EXPECT_EQ(m_Prop->GetLocalPosition().x, float(PositionIndexOf(propPath) + 1));
    // The notification also has to cope with a binding whose transform is gone.
    GenericBindings::NotifyTransformsChanged(*m_Root, *m_Bindings, nullptr);
    ValueArray::Destroy(values, m_Allocator);
}

namespace
{
// A three-node skeleton: root (path 0), Hips, Hips/Spine; the avatar's pose puts the spine at
// (0, 2, 0).
struct SmallAvatar
{
    // The skeleton, its pose and the arrays are all allocated here and go away together with the
    // struct.
    memory::ChainedAllocator arena;
    AvatarConstant* avatar = nullptr;
    std::vector<int32_t> human;

    explicit SmallAvatar(bool withHuman)
    {
        avatar = AvatarConstant::Create(arena);
        Skeleton* skeleton = Skeleton::Create(3, 0, arena);
        const uint32_t ids[] = {0, PathHash("Hips"), PathHash("Hips/Spine")};
        for (uint32_t i = 0; i < 3; ++i)
        {
            skeleton->m_ID.Get()[i] = ids[i];
            // Gives parents -1, 0 and 1: a plain chain in which each node follows its parent and
            // the root has none.
            skeleton->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
            skeleton->m_Node.Get()[i].m_AxesId = -1;
        }
        avatar->m_AvatarSkeleton.Set(skeleton);
        SkeletonPose* pose = SkeletonPose::Create(*skeleton, arena);
        // Index 2 is the spine. Its y of 2 differs from the scene's 1, so a test can see which of
        // the two a default came from.
        pose->m_X.Get()[2].t = {0, 2, 0, 0};
        avatar->m_AvatarSkeletonPose.Set(pose);
        // The names repeat the node hashes in node order, so index i means the same node in both
        // arrays.
        uint32_t* names = static_cast<uint32_t*>(arena.Allocate(sizeof(uint32_t) * 3, 4));
        for (uint32_t i = 0; i < 3; ++i)
            names[i] = ids[i];
        avatar->m_SkeletonNameIDArray.m_Count = 3;
        avatar->m_SkeletonNameIDArray.m_Data.Set(names);
        if (withHuman)
        {
            int32_t* bones = static_cast<int32_t*>(arena.Allocate(sizeof(int32_t), 4));
            // The single human bone refers to skeleton node 2, the spine.
            bones[0] = 2;
            avatar->m_HumanSkeletonIndexArray.m_Count = 1;
            avatar->m_HumanSkeletonIndexArray.m_Data.Set(bones);
        }
    }
};
} // namespace

// Uses an avatar with a human bone, for which the skeleton's transforms are collected. The clip
// binds only the spine's rotation and the hips' position, so the other entries of the node map
// must stay empty.
TEST_F(AnimatorBindingsTest, SkeletonNodesTakeTheirTransformsAndTheirValues)
{
    SmallAvatar small(true);
    const uint32_t spine = PathHash("Hips/Spine");
    AnimationClip* clip = m_Clips.Make("Bend", {TransformBindingOf(spine, 2), TransformBindingOf(PathHash("Hips"), 1)}, 7);
    const AnimationSetBindings& set = Set({clip});

    // Full hierarchy: the node map names the values, the avatar bindings the transforms.
    m_Bindings = AnimatorGenericBindings::Create(set, *m_Root, small.avatar, nullptr, false, m_Allocator);
    const AnimatorBindingConstant& constant = *m_Bindings->m_BindingConstant;
    ASSERT_EQ(constant.m_NodeCount, 3u);
    // Indices count per kind of value, so the spine's rotation and the hips' position are both
    // number 0; -1 marks a property that the clip does not bind.
    EXPECT_EQ(constant.m_NodeValueMap[2].m_Rotation, 0);
    EXPECT_EQ(constant.m_NodeValueMap[2].m_Position, -1);
    EXPECT_EQ(constant.m_NodeValueMap[1].m_Position, 0);
    EXPECT_EQ(constant.m_NodeValueMap[0].m_Position, -1);
    m_Avatar = AvatarBindings::CreateSkeletonTransforms(*m_Root, small.avatar, m_Allocator);
    ASSERT_EQ(m_Avatar->m_NodeCount, 3u);
    EXPECT_EQ(m_Avatar->m_NodeTransforms[0], m_Root);
    EXPECT_EQ(m_Avatar->m_NodeTransforms[2], m_Spine);
    EXPECT_EQ(m_Avatar->m_Flags, 3);

    // Node 0 is never written; the others take the local pose.
    SkeletonPose* pose = SkeletonPose::Create(*small.avatar->m_AvatarSkeleton, m_Allocator);
    // A value unlike the root's own 0, so that a write to node 0 would be noticed.
    pose->m_X.Get()[0].t = {5, 5, 5, 0};
    pose->m_X.Get()[2].t = {0, 3, 0, 0};
    pose->m_X.Get()[2].q = {0, 0, 0, 2}; // normalised on the way
    SkeletonBindings::WritePositions(*m_Avatar, *pose);
    EXPECT_EQ(m_Root->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(m_Spine->GetLocalPosition().y, 3.0f);
    // The quaternion (0, 0, 0, 2) has length 2; divided by it, w becomes 1.
    EXPECT_NEAR(m_Spine->GetLocalRotation().w, 1.0f, 1e-6f);
    // The avatar bindings are passed along because the spine was last written through them.
    GenericBindings::NotifyTransformsChanged(*m_Root, *m_Bindings, m_Avatar);
    EXPECT_EQ(m_Spine->GetPendingFlags(), 0);

    // A destroyed node transform is forgotten.
    DestroyObjectImmediately(m_Spine->GetGameObject());
    m_Spine = nullptr;
    EXPECT_EQ(m_Avatar->m_NodeTransforms[2], nullptr);
    // Writes the pose once more with node 2 empty: the null transform has to be skipped.
    SkeletonBindings::WritePositions(*m_Avatar, *pose);
    SkeletonPose::Destroy(pose, m_Allocator);
}

// Here the clip's positions go to skeleton nodes instead of scene transforms, and the avatar has
// no human bones. Both shapes of avatar bindings are then created for that same avatar.
TEST_F(AnimatorBindingsTest, AStrippedHierarchyBindsThroughTheSkeletonWithTheAvatarsDefaults)
{
    SmallAvatar small(false);
    const uint32_t spine = PathHash("Hips/Spine");
    AnimationClip* clip = m_Clips.Make("Bend", {TransformBindingOf(spine, 1), FloatBindingOf(PathHash("Prop"), 1, AnimationAttributeHash("m_IsActive"))}, 4);
    const AnimationSetBindings& set = Set({clip});
    m_Bindings = AnimatorGenericBindings::CreateForSkeleton(set, *m_Root, small.avatar, nullptr, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    // No transform is bound directly; the spine's position is reached through the entry of node 2
    // in the node map.
    EXPECT_EQ(m_Bindings->m_TransformCount, 0u);
    EXPECT_EQ(m_Bindings->m_BindingConstant->m_NodeValueMap[2].m_Position, 0);
    EXPECT_EQ(m_Bindings->m_BindingConstant->m_DefaultValues->m_PositionValues.Get()[0].y, 2.0f)
        << "from the avatar's skeleton pose, not the scene";
    // "Prop" is no skeleton node: the first listed transform that is none either is its own.
    EXPECT_EQ(m_Bindings->m_FloatCurves[0].targetType, kBindGameObjectActive);
    EXPECT_EQ(m_Bindings->m_FloatCurves[0].targetObject, m_Prop->GetGameObject());

    // No human bones: nothing to bind in the full shape; the stripped shape poses the root's
    // children that are skeleton nodes.
    m_Avatar = AvatarBindings::CreateSkeletonTransforms(*m_Root, small.avatar, m_Allocator);
    EXPECT_EQ(m_Avatar->m_Flags, 0);
    // m_Avatar is about to be reused, and TearDown would free only the second bindings.
    AvatarBindings::Destroy(m_Avatar, m_Allocator);
    m_Avatar = AvatarBindings::CreateWithRenderers(*m_Root, small.avatar, m_Allocator);
    // Of the root's two children only Hips is a skeleton node. Prop is not in the skeleton, and
    // the spine is a grandchild, so neither becomes a target.
    ASSERT_EQ(m_Avatar->m_TargetCount, 1u);
    EXPECT_EQ(m_Avatar->m_Targets[0].m_Transform, m_Hips);
    EXPECT_EQ(m_Avatar->m_Targets[0].m_PoseNodeIndex, 1);
    SkeletonPose* global = SkeletonPose::Create(*small.avatar->m_AvatarSkeleton, m_Allocator);
    // Index 1 is the hips, the pose node that the target refers to.
    global->m_X.Get()[1].t = {1, 2, 3, 0};
    SkeletonBindings::WritePose(*m_Avatar, *global);
    // Read back as a world position, since WritePose takes a global pose rather than the local one
    // WritePositions uses.
    EXPECT_EQ(m_Hips->GetPosition().z, 3.0f);
    SkeletonPose::Destroy(global, m_Allocator);
}
