/*
 * Turns finger muscle values into joint rotations: each finger's four muscles are spread over its
 * three phalanges and passed to the skeleton as axis values, while unmapped bones are skipped.
 */
#include "Runtime/Animator/Kelvo/Hand.h"

namespace Kelvo
{
namespace
{
// The first entries of the runtime's one name table: fingers, phalanges, finger muscles.
const char* const kHandNameTable[] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
};
} // namespace

const char* HandFingerName(int finger) { return kHandNameTable[finger]; }
const char* HandPhalanxName(int phalanx) { return kHandNameTable[kHandFingerCount + phalanx]; }
// Fingers and phalanges come first in the table, so muscle 1 reads entry 5 + 3 + 1 = 9, Spread.
const char* HandFingerMuscleName(int muscle) { return kHandNameTable[kHandFingerCount + kHandPhalanxCount + muscle]; }

void Hand::Init(Hand& hand)
{
    // Zero is a valid node, so only a negative index can mean unmapped.
    for (int32_t& node : hand.m_HandBoneIndex)
        node = -1;
}

void HandPose::Init(HandPose& pose) { pose.Reset(); }

void HandPose::CopyMuscles(const HandPose& source, HandPose& destination)
{
    for (size_t i = 0; i < kFingerDoFCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void Hand::FingerMusclesToLocalPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose,
                                    SkeletonPose& localPose)
{
    for (int finger = 0; finger < kHandFingerCount; ++finger)
    {
        const float* muscles = &handPose.m_DoFArray[kHandFingerMuscleCount * finger];
        for (int phalanx = 0; phalanx < kHandPhalanxCount; ++phalanx)
        {
            // Finger 2, phalanx 1 reads bone entry 3 * 2 + 1 = 7 and, below, muscle 4 * 2 + 2 =
            // 10.
            const int32_t node = hand.m_HandBoneIndex[kHandPhalanxCount * finger + phalanx];
            if (node < 0)
                continue;
            // Spread swings about the second axis, stretching about the third.
            float4 values;
            if (phalanx == 0)
                values = {0.0f, muscles[1], muscles[0], 0.0f};
            else
                values = {0.0f, 0.0f, muscles[phalanx + 1], 0.0f};
            Skeleton::SetNodeAxesValues(skeleton, localPose, values, node);
        }
    }
}
} // namespace Kelvo
