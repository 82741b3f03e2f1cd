#pragma once
// The human body as the animation runtime drives it: 24 bones, 52 body muscles, four limb
// goals, a look-at target and two hands. `Human` ties that description to one skeleton
// (which node plays which bone, bind pose, masses, twist and stretch); the operations
// below combine human poses, turn them into skeleton poses of a particular rig, pull the
// limbs to their goals, turn the head towards a target and spread twist along the limbs.
// Per-frame operations trust the Human: it is checked once, when its avatar loads.
#include <cstdint>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/Hand.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"

namespace Kelvo
{
enum HumanBone : int
{
    HumanBoneHips = 0,
    HumanBoneLeftUpperLeg,
    HumanBoneRightUpperLeg,
    HumanBoneLeftLowerLeg,
    HumanBoneRightLowerLeg,
    HumanBoneLeftFoot,
    HumanBoneRightFoot,
    HumanBoneSpine,
    HumanBoneChest,
    HumanBoneNeck,
    HumanBoneHead,
    HumanBoneLeftShoulder,
    HumanBoneRightShoulder,
    HumanBoneLeftUpperArm,
    HumanBoneRightUpperArm,
    HumanBoneLeftLowerArm,
    HumanBoneRightLowerArm,
    HumanBoneLeftHand,
    HumanBoneRightHand,
    HumanBoneLeftToes,
    HumanBoneRightToes,
    HumanBoneLeftEye,
    HumanBoneRightEye,
    HumanBoneJaw,
    kHumanBoneCount
};

constexpr int kHumanMuscleCount = 52;
constexpr int kHumanGoalCount = 4;
// Bones with a twist muscle and bones with a second muscle, one bit per bone.
constexpr uint32_t kHumanTwistBoneMask = 124830u;
constexpr uint32_t kHumanSecondBoneMask = 15106022u;

const char* HumanBoneName(unsigned bone);
const char* HumanMuscleName(unsigned muscle);
// The muscles of each bone as first, second and twist degree of freedom (-1 none).
const int32_t* HumanBoneMuscles(unsigned bone);
// End, upper, middle and end bone of goal 0..3 (left foot, right foot, left hand, right hand).
const int32_t* HumanGoalChain(unsigned goal);
float4 GoalRotation(unsigned goal);

struct alignas(16) Handle
{
    xform m_X = xform::Identity();
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static constexpr size_t kStreamSize = 56;
    static const char* GetTypeString() { return "Handle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

struct alignas(16) Collider
{
    xform m_X = xform::Identity();
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static constexpr size_t kStreamSize = 80;
    static const char* GetTypeString() { return "Collider"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    OffsetPtrArray<Handle> m_Handles;
    OffsetPtrArray<Collider> m_ColliderArray;
    staticvector<int32_t, kHumanBoneCount> m_HumanBoneIndex;
    staticvector<float, kHumanBoneCount> m_HumanBoneMass;
    staticvector<int32_t, kHumanBoneCount> m_ColliderIndex;
    float m_Scale;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;

    Human() { Init(*this); }
    static void Init(Human& human);

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        if constexpr (!TransferFunction::kIsTypeTree && !TransferFunction::kIsRemap)
        {
            // A hand the stream needs starts with every finger bone unmapped.
            EnsureHand(m_LeftHand, TransferAllocator(transfer));
            EnsureHand(m_RightHand, TransferAllocator(transfer));
        }
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        transfer.Transfer(m_Handles, "m_Handles");
        transfer.Transfer(m_ColliderArray, "m_ColliderArray");
        transfer.Transfer(m_HumanBoneIndex, "m_HumanBoneIndex");
        transfer.Transfer(m_HumanBoneMass, "m_HumanBoneMass");
        transfer.Transfer(m_ColliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
    static void EnsureHand(OffsetPtr<Hand>& hand, memory::Allocator* allocator);

    // Retargeting (muscles to skeleton).
    static void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
    static void SetBoneFromMuscles(const Human& human, const float* muscles, SkeletonPose& localPose, int bone);
    static void MusclesToLocalPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
    static float4 BoneMassPoint(const Human& human, const SkeletonPose& globalPose, int bone);
    static float4 CenterOfMass(const Human& human, const SkeletonPose& globalPose);
    // False when the posed skeleton has no body frame (shoulders over the hips, no side).
    static bool BodyOrientation(const Human& human, const SkeletonPose& globalPose, float4& orientation);
    static void RetargetPose(const Human& human, const HumanPose& pose, const HumanPose* overridePose,
                             const xform& avatarX, HumanPose& outPose, SkeletonPose& localPose,
                             SkeletonPose& globalPose);

    // Inverse kinematics and look-at.
    static void SolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                        SkeletonPose& workPose);
    static float4 LookAtStep(const xform& boneX, const float4& fromPoint, const float4& lookFrame, const float4& axis,
                             const float4& target, const float4& weight);
    static float4 BoneFrameRotation(const Human& human, int32_t node, const float4& q);
    static float4 FromBoneFrameRotation(const Human& human, int32_t node, const float4& q);
    static void SetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose,
                                SkeletonPose& globalPose, SkeletonPose& workPose);
    static void FixEndTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, int middleBone,
                            int endBone);

    // Twist distribution along the limbs.
    static void DistributeTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose);
    static void TransferTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, int bone,
                              int childBone, const float4& factor);
};

// Bit n of a human pose mask: 0 root, 1..52 body muscles, 53..56 goals, 57 and 58 hands.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;

    static constexpr int kRootBit = 0;
    static constexpr int kFirstMuscleBit = 1;
    static constexpr int kFirstGoalBit = 53;
    static constexpr int kLeftHandBit = 57;
    static constexpr int kRightHandBit = 58;

    bool Test(int bit) const { return ((bit < 32 ? word0 : word1) >> (bit & 31)) & 1u; }
    void Set(int bit, bool on);
    static HumanPoseMask FromBits(uint64_t bits) { return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)}; }
    uint64_t Bits() const { return static_cast<uint64_t>(word0) | (static_cast<uint64_t>(word1) << 32); }
    static uint64_t Full();
    static bool HasLegs(const HumanPoseMask& mask);

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};

// The names of the 134 slots a humanoid clip animates, 128 bytes each.
constexpr int kHumanClipValueCount = 134;
constexpr int kHumanClipValueNameSize = 128;
void InitHumanClipValueNames();
const char* HumanClipValueName(int slot);
} // namespace Kelvo
