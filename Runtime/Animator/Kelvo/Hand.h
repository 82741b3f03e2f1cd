#pragma once
// The finger vocabulary (five fingers of three phalanges, four muscles a finger), the hand
// constant that maps finger bones to skeleton nodes, and the step that turns a hand pose's
// finger muscles into the local rotations of the mapped bones.
#include <cstdint>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"

namespace Kelvo
{
constexpr int kHandFingerCount = 5;
constexpr int kHandPhalanxCount = 3;
constexpr int kHandFingerMuscleCount = 4;
constexpr int kHandBoneCount = kHandFingerCount * kHandPhalanxCount;

const char* HandFingerName(int finger);
const char* HandPhalanxName(int phalanx);
const char* HandFingerMuscleName(int muscle);

struct Hand
{
    // Per finger bone (phalanx b % 3 of finger b / 3) its skeleton node, -1 when unmapped.
    staticvector<int32_t, kHandBoneCount> m_HandBoneIndex;

    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_HandBoneIndex, "m_HandBoneIndex");
    }

    static void Init(Hand& hand);
    static void FingerMusclesToLocalPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose,
                                         SkeletonPose& localPose);
};
} // namespace Kelvo
