/*
 * Blends, masks and mirrors humanoid poses held as muscle values, a root and four limb goals, and
 * turns them into skeleton rotations. RetargetPose places the root, applies the muscles to the
 * bind pose and sets the hips relative to the centre of mass; it leaves the global pose as
 * measured before that placement. SolveIK needs globals that match the locals it is given and
 * rewalks parts of the chains as it turns bones. The twist steps use a work pose as scratch space.
 * Bones are found through an index table in which -1 means unmapped.
 */
#include "Runtime/Animator/Kelvo/Human.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
namespace
{
// The position in this table is the bone number used by the mass, muscle and goal tables and by
// the bare numbers in the code below: 1 and 2 are the upper legs, 7 the spine, 13 and 14 the upper
// arms. Reordering it means changing all of them.
const char* const kHumanBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
};

// Muscles 0 to 17 belong to the trunk, head, eyes and jaw, 18 to 25 to the left leg, 26 to 33 to
// the right, 34 to 42 to the left arm and 43 to 51 to the right. A right leg muscle is therefore
// the left one plus 8, a right arm muscle the left one plus 9, and Mirror relies on that.
const char* const kHumanMuscleNames[kHumanMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};

// Only the ratios count, as Init divides each entry by the sum. The eyes and the jaw weigh
// nothing.
const float kHumanBoneMassTable[kHumanBoneCount] = {
    12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 24.0f, 1.0f, 4.0f, 0.5f,
    0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f,  0.0f, 0.0f, 0.0f,
};

// First, second and twist muscle of each bone.
const int32_t kHumanBoneMuscleTable[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

// Each row holds the goal's own bone, then the top, middle and end of the limb that reaches for
// it. Row 0 is the left foot: bone 5, with the chain upper leg 1, lower leg 3, foot 5.
const int32_t kHumanGoalChainTable[kHumanGoalCount][4] = {
    {5, 1, 3, 5}, {6, 2, 4, 6}, {17, 13, 15, 17}, {18, 14, 16, 18}};

const float4 kHumanGoalRotationTable[kHumanGoalCount] = {
    {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.70710701f, 0, 0.70710701f, 0}, {0, 0.70710701f, 0, 0.70710701f}};

// Filled by InitHumanClipValueNames; until that has run, every entry is an empty string.
char g_HumanClipValueNames[kHumanClipValueCount][kHumanClipValueNameSize];

// Vector helpers on the first three lanes; the fourth is carried as given.
float4 HuAdd(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
float4 HuSub(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
float4 HuScale(const float4& a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }
float4 HuMul(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
float HuDot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float HuLength3(const float4& a) { return std::sqrt(HuDot3(a, a)); }
float4 HuCross3(const float4& a, const float4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float4 HuSplat(float v) { return {v, v, v, v}; }
// A non-number fails the first comparison and becomes 0.
float HuClamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Directions shorter than this have no usable orientation.
constexpr float kHumanShortestDirection = 1e-6f;

// Returns false and leaves out untouched when v is too short; the negated greater-than also turns
// away non-numbers.
bool HuNormalize3(const float4& v, float4& out)
{
    const float length = HuLength3(v);
    if (!(length > kHumanShortestDirection))
        return false;
    out = {v.x / length, v.y / length, v.z / length, 0.0f};
    return true;
}

const Node* HuNodes(const Human& human) { return human.m_Skeleton->m_Node.Get(); }
int32_t HuParent(const Human& human, int32_t node) { return HuNodes(human)[node].m_ParentId; }
// Returns null for a node without axes. The node itself must be mapped, because it indexes the
// node array first.
const Axes* HuAxes(const Human& human, int32_t node)
{
    const int32_t a = HuNodes(human)[node].m_AxesId;
    return a < 0 ? nullptr : &human.m_Skeleton->m_AxesArray.Get()[a];
}
int32_t HuBoneNode(const Human& human, int bone) { return human.m_HumanBoneIndex[static_cast<size_t>(bone)]; }

void HuCopyMuscles(HumanPose& dst, const HumanPose& src)
{
    for (size_t i = 0; i < HumanPose::kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
    HandPose::CopyMuscles(src.m_LeftHandPose, dst.m_LeftHandPose);
    HandPose::CopyMuscles(src.m_RightHandPose, dst.m_RightHandPose);
}

// The relative transform of a in b's frame; scale one.
xform HuRelative(const xform& a, const xform& b)
{
    // Takes out b's position, then its rotation: with b at (1, 0, 0) and a at (3, 0, 0), both
    // unturned, the result lies at (2, 0, 0). The scales of both are ignored.
    const float4 conj = QuatConj(b.q);
    xform r;
    r.t = QuatRotate(conj, HuSub(a.t, b.t));
    r.q = Normalize(QuatMul(conj, a.q));
    r.s = {1, 1, 1, 1};
    return r;
}

// The global transform of a node in the bind pose, walking up its ancestors.
xform HuBindGlobal(const Human& human, int32_t node)
{
    const xform& local = human.m_SkeletonPose->m_X.Get()[node];
    const int32_t parent = HuParent(human, node);
    // The bind pose holds local transforms, so each level multiplies its parent's result in front;
    // a parent below zero ends the recursion.
    return parent < 0 ? local : XformMul(HuBindGlobal(human, parent), local);
}

// Builds a body rotation from the positions of both upper legs and both upper arms. Legs at x -1
// and 1 with arms at the same x and y 2 give up (0, 1, 0), side (1, 0, 0), forward (0, 0, 1) and
// so the identity rotation. On false the orientation is left untouched.
bool HuBodyFrame(const float4& p1, const float4& p2, const float4& p13, const float4& p14, float4& orientation)
{
    const float4 hipMid = HuScale(HuAdd(p1, p2), 0.5f);
    const float4 shoulderMid = HuScale(HuAdd(p13, p14), 0.5f);
    float4 up, side;
    if (!HuNormalize3(HuSub(shoulderMid, hipMid), up) ||
        !HuNormalize3(HuAdd(HuSub(p2, p1), HuSub(p14, p13)), side))
        return false;
    const float4 forward = HuCross3(side, up);
    // Side parallel to up leaves no forward direction.
    if (!(HuLength3(forward) > kHumanShortestDirection))
        return false;
    const float4 right = HuCross3(up, forward);
    const float m00 = right.x, m10 = right.y, m20 = right.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    float4 q;
    // Picks the formula whose own term, the one starting with 1, is at least 1, so normalizing
    // never divides by something near zero. The common factor each formula carries drops out in
    // that normalization.
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        q = {m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
    else if (m00 >= 0.0f)
        q = {1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else if (m11 - m22 >= 0.0f)
        q = {m01 + m10, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20};
    else
        q = {m02 + m20, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01};
    orientation = Normalize(q);
    return true;
}

// World rotation `step` applied in front of node n's, then n's local rotation from its parent.
void HuApplyStep(const Human& human, const float4& step, int32_t node, SkeletonPose& localPose,
                 SkeletonPose& globalPose)
{
    xform& g = globalPose.m_X.Get()[node];
    g.q = Normalize(QuatMul(step, g.q));
    // Only this node's local rotation is rewritten. Globals further down the chain are out of date
    // until the caller walks it again.
    SkeletonPose::GlobalToLocalRotationChain(*human.m_Skeleton, globalPose, localPose, node, node);
}

float4 HuEyePoint(const Human& human, const SkeletonPose& globalPose)
{
    const int32_t head = HuBoneNode(human, HumanBoneHead);
    const xform& h = globalPose.m_X.Get()[head];
    const int32_t left = HuBoneNode(human, HumanBoneLeftEye), right = HuBoneNode(human, HumanBoneRightEye);
    // Without both eyes the head joint stands in for the eye point.
    if (left < 0 || right < 0)
        return h.t;
    const xform* bind = human.m_SkeletonPose->m_X.Get();
    // The bind offsets are taken in the head's frame, so the point follows the head but does not
    // move when the eyes themselves turn.
    const float4 mean = HuScale(HuAdd(bind[left].t, bind[right].t), 0.5f);
    float4 offset = QuatRotate(h.q, HuMul(h.s, mean));
    offset.w = 0.0f;
    return HuAdd(h.t, offset);
}

// A non-unit quaternion applied to v by the plain rotation formula.
float4 HuRotateUnnormalized(const float4& q, const float4& v)
{
    const float4 v2 = HuScale(v, 2.0f);
    const float4 u = {q.x, q.y, q.z, 0.0f};
    // Starting from minus v gives a true rotation only for a q of length one. A shorter q changes
    // the length too: (0, 0, 0, 0.5) turns v into -v + 2 * 0.25 * v = -0.5 v.
    float4 r = HuScale(v, -1.0f);
    r = HuAdd(r, HuScale(HuAdd(HuScale(v2, q.w), HuCross3(u, v2)), q.w));
    r = HuAdd(r, HuScale(u, HuDot3(u, v2)));
    r.w = 0.0f;
    return r;
}

// Mirrors across the plane x = 0: a turn about x looks the same in the mirror, turns about y and z
// run the other way.
void HuMirrorQuat(float4& q)
{
    q.y = -q.y;
    q.z = -q.z;
}
} // namespace

const char* HumanBoneName(unsigned bone) { return kHumanBoneNames[bone]; }
const char* HumanMuscleName(unsigned muscle) { return kHumanMuscleNames[muscle]; }
const int32_t* HumanBoneMuscles(unsigned bone) { return kHumanBoneMuscleTable[bone]; }
const int32_t* HumanGoalChain(unsigned goal) { return kHumanGoalChainTable[goal]; }
float4 GoalRotation(unsigned goal) { return kHumanGoalRotationTable[goal]; }

// Leaves a human with no skeleton, no hands and every bone unmapped; the skeleton pointers and
// bone indices have to be filled in before poses are applied.
void Human::Init(Human& human)
{
    human.m_RootX = xform::Identity();
    human.m_Skeleton.Set(nullptr);
    human.m_SkeletonPose.Set(nullptr);
    human.m_LeftHand.Set(nullptr);
    human.m_RightHand.Set(nullptr);
    human.m_Handles.m_Count = 0;
    human.m_Handles.m_Data.Set(nullptr);
    human.m_ColliderArray.m_Count = 0;
    human.m_ColliderArray.m_Data.Set(nullptr);
    float sum = 0.0f;
    for (float mass : kHumanBoneMassTable)
        sum += mass;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        human.m_HumanBoneIndex[static_cast<size_t>(bone)] = -1;
        human.m_ColliderIndex[static_cast<size_t>(bone)] = -1;
        // The table adds up to 82.5, so the hips get 12 / 82.5, about 0.145, and the masses of all
        // bones together make 1.
        human.m_HumanBoneMass[static_cast<size_t>(bone)] = kHumanBoneMassTable[bone] / sum;
    }
    human.m_Scale = 1.0f;
    // At 0.5 DistributeTwist leaves half of a bone's twist on it and its child takes over the
    // rest.
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 0.5f;
    human.m_ArmStretch = human.m_LegStretch = 0.05f;
    human.m_FeetSpacing = 0.0f;
    human.m_HasLeftHand = human.m_HasRightHand = false;
}

void Human::EnsureHand(OffsetPtr<Hand>& hand, memory::Allocator* allocator)
{
    // An existing hand is kept, so repeated calls change nothing. Without an allocator, or when
    // allocation fails, the pointer stays null, which MusclesToLocalPose checks for.
    if (!hand.IsNull() || !allocator)
        return;
    void* storage = allocator->Allocate(sizeof(Hand), 8);
    if (!storage)
        return;
    Hand* created = new (storage) Hand();
    Hand::Init(*created);
    hand.Set(created);
}

void HumanPoseMask::Set(int bit, bool on)
{
    // Bit 40 falls in word1, at position 40 & 31 = 8.
    uint32_t& word = bit < 32 ? word0 : word1;
    const uint32_t flag = 1u << (bit & 31);
    word = on ? (word | flag) : (word & ~flag);
}

// Bits 0 to 58: 32 in the low word and 27 in the high one. CopyMasked compares against exactly
// this pattern.
uint64_t HumanPoseMask::Full() { return 0xFFFFFFFFull | (0x07FFFFFFull << 32); }

bool HumanPoseMask::HasLegs(const HumanPoseMask& mask)
{
    // Walks two groups of eight at once, bits 19 to 26 and 27 to 34; a single cleared bit makes
    // the answer false.
    for (int bit = 19; bit <= 26; ++bit)
        if (!mask.Test(bit) || !mask.Test(bit + 8))
            return false;
    return true;
}

// --- Pose arithmetic -------------------------------------------------------------------

void HumanPose::Copy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    // With musclesOnly the destination keeps its own root and goals, which RetargetPose needs once
    // it has placed them. Goal weights and look-at values are not copied in either case.
    if (!musclesOnly)
    {
        dst.m_RootX = src.m_RootX;
        for (size_t g = 0; g < kGoalCount; ++g)
            dst.m_GoalArray[g].m_X = src.m_GoalArray[g].m_X;
    }
    HuCopyMuscles(dst, src);
}

// Parts the mask leaves out are reset rather than kept: muscles become 0 and transforms the
// identity, so none of dst's former muscles or transforms survive.
void HumanPose::CopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (mask.Bits() == HumanPoseMask::Full())
    {
        Copy(dst, src, false);
        return;
    }
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = mask.Test(HumanPoseMask::kFirstMuscleBit + static_cast<int>(i)) ? src.m_DoFArray[i] : 0.0f;
    const bool left = mask.Test(HumanPoseMask::kLeftHandBit), right = mask.Test(HumanPoseMask::kRightHandBit);
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = left ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        dst.m_RightHandPose.m_DoFArray[i] = right ? src.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    for (size_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = mask.Test(HumanPoseMask::kFirstGoalBit + static_cast<int>(g)) ? src.m_GoalArray[g].m_X
                                                                                               : xform::Identity();
    dst.m_RootX = mask.Test(HumanPoseMask::kRootBit) ? src.m_RootX : xform::Identity();
}

// Goals and root are chained with b in a's frame, so the order of the operands matters; muscles
// are simply added. dst may be a or b, since each element is read before it is written.
void HumanPose::Add(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    for (size_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = XformMul(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    dst.m_RootX = XformMul(a.m_RootX, b.m_RootX);
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
}

// Counterpart of Add with the base first: the difference of a and b, added behind b, gives a again
// as long as the scales are one. Muscle 0.8 minus 0.3 stores 0.5.
void HumanPose::Subtract(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    for (size_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = HuRelative(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    dst.m_RootX = HuRelative(a.m_RootX, b.m_RootX);
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
}

// Muscles scale directly, 0.8 at weight 0.25 becoming 0.2. Transforms go through XformWeight,
// because a rotation cannot be scaled lane by lane.
void HumanPose::Weight(HumanPose& dst, const HumanPose& src, float w)
{
    const float4 weight = HuSplat(w);
    for (size_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = XformWeight(src.m_GoalArray[g].m_X, weight);
    dst.m_RootX = XformWeight(src.m_RootX, weight);
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i] * w;
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = src.m_LeftHandPose.m_DoFArray[i] * w;
        dst.m_RightHandPose.m_DoFArray[i] = src.m_RightHandPose.m_DoFArray[i] * w;
    }
}

// dst must not be one of the poses, since it is cleared before they are read. The weights are not
// normalized: if they add up to less than one, muscles and positions are pulled towards zero, and
// a count of 0 leaves zero muscles with identity rotations.
void HumanPose::Blend(HumanPose& dst, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    const float4 zero = {0, 0, 0, 0};
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        dst.m_DoFArray[i] = 0.0f;
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
        dst.m_LeftHandPose.m_DoFArray[i] = dst.m_RightHandPose.m_DoFArray[i] = 0.0f;
    for (size_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = {zero, zero, zero};
    dst.m_RootX = {zero, zero, zero};

    auto accumulate = [](xform& sum, const xform& x, float w) {
        sum.t = HuAdd(sum.t, HuScale(x.t, w));
        // q and -q are the same rotation, so a quaternion pointing away from the sum is negated to
        // keep the two from cancelling. The first pose meets a zero sum and keeps its sign.
        const float qw = Dot(sum.q, x.q) < 0.0f ? -w : w;
        sum.q = HuAdd(sum.q, HuScale(x.q, qw));
        sum.s = HuAdd(sum.s, HuScale(x.s, w));
    };
    float sum = 0.0f;
    for (uint32_t p = 0; p < count; ++p)
    {
        const HumanPose& pose = *poses[p];
        const float w = weights[p];
        for (size_t i = 0; i < kBodyDoFCount; ++i)
            dst.m_DoFArray[i] += w * pose.m_DoFArray[i];
        for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
        {
            dst.m_LeftHandPose.m_DoFArray[i] += w * pose.m_LeftHandPose.m_DoFArray[i];
            dst.m_RightHandPose.m_DoFArray[i] += w * pose.m_RightHandPose.m_DoFArray[i];
        }
        for (size_t g = 0; g < kGoalCount; ++g)
            accumulate(dst.m_GoalArray[g].m_X, pose.m_GoalArray[g].m_X, w);
        accumulate(dst.m_RootX, pose.m_RootX, w);
        sum += w;
    }
    // Weight not given out goes to the identity rotation: weights 0.25 and 0.5 leave 0.25 to add
    // to w. Sums of one or more leave nothing, and with no pose at all the rest of 1 saves
    // Normalize from a zero quaternion.
    const float rest = HuClamp01(1.0f - sum);
    for (size_t g = 0; g < kGoalCount; ++g)
    {
        float4& q = dst.m_GoalArray[g].m_X.q;
        q = Normalize({q.x, q.y, q.z, q.w + rest});
    }
    float4& q = dst.m_RootX.q;
    q = Normalize({q.x, q.y, q.z, q.w + rest});
}

void HumanPose::BlendLayer(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    // Zero, negative and non-number weights leave dst as it is.
    if (!(w > 0.0f))
        return;
    // A weight of one or more copies the source exactly instead of extrapolating. Below that, w
    // 0.25 takes 0.4 towards 0.8 as 0.75 * 0.4 + 0.25 * 0.8 = 0.5.
    const bool full = w >= 1.0f;
    auto blend = [&](float& d, float s) { d = full ? s : (1.0f - w) * d + w * s; };
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        if (mask.Test(HumanPoseMask::kFirstMuscleBit + static_cast<int>(i)))
            blend(dst.m_DoFArray[i], src.m_DoFArray[i]);
    if (mask.Test(HumanPoseMask::kLeftHandBit))
        for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
            blend(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i]);
    if (mask.Test(HumanPoseMask::kRightHandBit))
        for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
            blend(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i]);
    const float4 weight = HuSplat(w);
    for (size_t g = 0; g < kGoalCount; ++g)
        if (mask.Test(HumanPoseMask::kFirstGoalBit + static_cast<int>(g)))
            dst.m_GoalArray[g].m_X = full ? src.m_GoalArray[g].m_X : XformBlend(dst.m_GoalArray[g].m_X, src.m_GoalArray[g].m_X, weight);
    if (mask.Test(HumanPoseMask::kRootBit))
        dst.m_RootX = full ? src.m_RootX : XformBlend(dst.m_RootX, src.m_RootX, weight);
}

void HumanPose::AddLayer(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    // Unlike in BlendLayer, a weight above one is not capped here and adds more than the whole
    // layer.
    for (size_t i = 0; i < kBodyDoFCount; ++i)
        if (mask.Test(HumanPoseMask::kFirstMuscleBit + static_cast<int>(i)))
            dst.m_DoFArray[i] += w * src.m_DoFArray[i];
    if (mask.Test(HumanPoseMask::kLeftHandBit))
        for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
            dst.m_LeftHandPose.m_DoFArray[i] += w * src.m_LeftHandPose.m_DoFArray[i];
    if (mask.Test(HumanPoseMask::kRightHandBit))
        for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
            dst.m_RightHandPose.m_DoFArray[i] += w * src.m_RightHandPose.m_DoFArray[i];
    // The weighted offset is multiplied on the right, so it acts in the frame dst has reached so
    // far.
    const float4 weight = HuSplat(w);
    for (size_t g = 0; g < kGoalCount; ++g)
        if (mask.Test(HumanPoseMask::kFirstGoalBit + static_cast<int>(g)))
            dst.m_GoalArray[g].m_X = XformMul(dst.m_GoalArray[g].m_X, XformWeight(src.m_GoalArray[g].m_X, weight));
    if (mask.Test(HumanPoseMask::kRootBit))
        dst.m_RootX = XformMul(dst.m_RootX, XformWeight(src.m_RootX, weight));
}

void HumanPose::Mirror(HumanPose& pose)
{
    // The first muscle of each centre bone bends front to back and stays; the second and third
    // tilt or twist sideways and change sign.
    static const float kSpineSigns[6] = {1, -1, -1, 1, -1, -1};
    // In order: neck and head with three muscles each, then two for each eye and two for the jaw.
    // The eyes are not exchanged; only their second muscle changes sign.
    static const float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (size_t i = 0; i < 6; ++i)
        pose.m_DoFArray[i] *= kSpineSigns[i];
    for (size_t i = 0; i < 12; ++i)
        pose.m_DoFArray[6 + i] *= kHeadSigns[i];
    // Limb muscles trade sides without a sign change: nine arm muscles from 34 with those from 43,
    // then eight leg muscles from 18 with those from 26.
    for (size_t i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);
    for (size_t i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);
    // The goals lie in the order left foot, right foot, left hand, right hand.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (size_t g = 0; g < kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x.t.x = -x.t.x;
        HuMirrorQuat(x.q);
        // Feet turn half about y, hands half about z, so the mirrored frame stays right-handed.
        x.q = Normalize(QuatMul(x.q, g < 2 ? float4{0, 1, 0, 0} : float4{0, 0, 1, 0}));
    }
    pose.m_RootX.t.x = -pose.m_RootX.t.x;
    HuMirrorQuat(pose.m_RootX.q);
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
}

// --- Muscles to skeleton ----------------------------------------------------------------

void Human::FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    // Moves the muscles of optional bones the skeleton lacks onto the neighbour that has to bend
    // instead, so the motion is not lost. The source muscles are zeroed, so folding the same pose
    // twice changes nothing more.
    float* m = &pose.m_DoFArray[0];
    if (HuBoneNode(human, HumanBoneNeck) < 0)
        for (int i = 0; i < 3; ++i)
        {
            // A neck nod of 0.2 on top of a head nod of 0.3 makes the head nod 0.5.
            m[9 + i] += m[6 + i];
            m[6 + i] = 0.0f;
        }
    if (HuBoneNode(human, HumanBoneChest) < 0)
        for (int i = 0; i < 3; ++i)
        {
            m[0 + i] += m[3 + i];
            m[3 + i] = 0.0f;
        }
    if (HuBoneNode(human, HumanBoneLeftShoulder) < 0)
    {
        // Only a share of the shoulder's value passes to the arm: a full 1 adds 0.15 to its
        // down-up muscle and 0.28125 to its front-back one.
        m[36] += 0.15f * m[34];
        m[37] += 0.28125f * m[35];
        m[34] = m[35] = 0.0f;
    }
    if (HuBoneNode(human, HumanBoneRightShoulder) < 0)
    {
        m[45] += 0.15f * m[43];
        m[46] += 0.28125f * m[44];
        m[43] = m[44] = 0.0f;
    }
}

void Human::SetBoneFromMuscles(const Human& human, const float* muscles, SkeletonPose& localPose, int bone)
{
    const int32_t node = HuBoneNode(human, bone);
    if (node < 0)
        return;
    const int32_t* dof = kHumanBoneMuscleTable[bone];
    // The lanes run opposite to the table: twist in x, second muscle in y, first in z. The left
    // upper arm, row 36, 37, 38, gives x = muscle 38, y = 37 and z = 36; a missing muscle counts
    // as 0.
    const float4 values = {dof[2] >= 0 ? muscles[dof[2]] : 0.0f, dof[1] >= 0 ? muscles[dof[1]] : 0.0f,
                           dof[0] >= 0 ? muscles[dof[0]] : 0.0f, 0.0f};
    Skeleton::SetNodeAxesValues(*human.m_Skeleton, localPose, values, node);
}

void Human::MusclesToLocalPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    // Starts after the hips, which have no muscles; going through them would replace their
    // rotation with the one for all zeros.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
        SetBoneFromMuscles(human, &pose.m_DoFArray[0], localPose, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        Hand::FingerMusclesToLocalPose(*human.m_LeftHand, *human.m_Skeleton, pose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        Hand::FingerMusclesToLocalPose(*human.m_RightHand, *human.m_Skeleton, pose.m_RightHandPose, localPose);
}

float4 Human::BoneMassPoint(const Human& human, const SkeletonPose& globalPose, int bone)
{
    const xform* g = globalPose.m_X.Get();
    // The index is used as it is. The cases below test for chest, neck and shoulders where these
    // are neighbours and expect the other joints they name to be mapped.
    auto P = [&](int b) { return g[HuBoneNode(human, b)].t; };
    auto mid = [&](int a, int b) { return HuScale(HuAdd(P(a), P(b)), 0.5f); };
    switch (bone)
    {
    case HumanBoneHips:
        return HuScale(HuAdd(HuAdd(P(1), P(2)), P(7)), 0.33333334f);
    case HumanBoneLeftUpperLeg: return mid(1, 3);
    case HumanBoneRightUpperLeg: return mid(2, 4);
    case HumanBoneLeftLowerLeg: return mid(3, 5);
    case HumanBoneRightLowerLeg: return mid(4, 6);
    case HumanBoneSpine:
        if (HuBoneNode(human, HumanBoneChest) >= 0)
            return mid(7, 8);
        // Without a chest the point moves up towards the arms: 0.1 of the spine joint and 0.45 of
        // each upper arm, which add up to 1.
        return HuAdd(HuScale(P(7), 0.1f), HuScale(HuAdd(P(13), P(14)), 0.45f));
    case HumanBoneChest:
        if (HuBoneNode(human, HumanBoneNeck) >= 0 && HuBoneNode(human, HumanBoneLeftShoulder) >= 0 &&
            HuBoneNode(human, HumanBoneRightShoulder) >= 0)
            return HuScale(HuAdd(HuAdd(P(8), P(9)), HuAdd(P(11), P(12))), 0.25f);
        return HuScale(HuAdd(HuAdd(P(8), P(13)), P(14)), 0.33333334f);
    case HumanBoneNeck: return mid(9, 10);
    case HumanBoneLeftShoulder: return mid(11, 13);
    case HumanBoneRightShoulder: return mid(12, 14);
    case HumanBoneLeftUpperArm: return mid(13, 15);
    case HumanBoneRightUpperArm: return mid(14, 16);
    // The left lower arm's point lies between the upper arm and the hand joints.
    case HumanBoneLeftLowerArm: return mid(13, 17);
    case HumanBoneRightLowerArm: return mid(16, 18);
    // Head, hands, feet, toes, eyes and jaw have their mass at their own joint.
    default: return P(bone);
    }
}

float4 Human::CenterOfMass(const Human& human, const SkeletonPose& globalPose)
{
    float4 sum = {0, 0, 0, 0};
    float mass = 0.0f;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Unmapped bones add neither position nor mass, so dividing by the mass actually found
        // still gives a proper average.
        if (HuBoneNode(human, bone) < 0)
            continue;
        const float m = human.m_HumanBoneMass[static_cast<size_t>(bone)];
        sum = HuAdd(sum, HuScale(BoneMassPoint(human, globalPose, bone), m));
        mass += m;
    }
    // No mass at all gives the origin rather than a non-number.
    const float inverse = std::clamp(Reciprocal({mass, 1, 1, 1}).x, -FLT_MAX, FLT_MAX);
    float4 c = HuScale(sum, inverse);
    c.w = 0.0f;
    return c;
}

bool Human::BodyOrientation(const Human& human, const SkeletonPose& globalPose, float4& orientation)
{
    const xform* g = globalPose.m_X.Get();
    float4 frame;
    if (!HuBodyFrame(g[HuBoneNode(human, 1)].t, g[HuBoneNode(human, 2)].t, g[HuBoneNode(human, 13)].t,
                     g[HuBoneNode(human, 14)].t, frame))
        return false;
    // Taking out the rotation of m_RootX makes the result the identity for a pose whose body frame
    // equals it. The four bones read above must be mapped.
    orientation = Normalize(QuatMul(frame, QuatConj(human.m_RootX.q)));
    return true;
}

void Human::RetargetPose(const Human& human, const HumanPose& pose, const HumanPose* overridePose,
                         const xform& avatarX, HumanPose& outPose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const float s = human.m_Scale;
    HumanPose::Copy(outPose, pose, false);
    xform root = pose.m_RootX;
    // Pose positions are in units of the human's scale: at m_Scale 0.9 a root height of 1 becomes
    // 0.9 before the avatar's transform is applied.
    root.t = HuScale(root.t, s);
    outPose.m_RootX = XformMul(avatarX, root);

    // An override supplies the goals and, at the end, the muscles, while the root and the body
    // placement still come from pose.
    const HumanPose& goals = overridePose ? *overridePose : pose;
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = HuScale(x.t, s);
        x = XformMul(avatarX, x);
        if (g < 2)
        {
            // The goal names the far end of the foot; the chain ends one foot length back.
            const Axes* axes = HuAxes(human, HuBoneNode(human, g == 0 ? HumanBoneLeftFoot : HumanBoneRightFoot));
            if (axes)
            {
                // A foot 0.2 long at scale 1 moves the target 0.2 back along the goal's x axis.
                // Without axes there is no length to go by and the goal stays.
                float4 back = QuatRotate(x.q, {-axes->m_Length * x.s.x, 0, 0, 0});
                back.w = 0.0f;
                x.t = HuAdd(x.t, back);
            }
        }
        outPose.m_GoalArray[g].m_X = x;
    }

    // Starting from the bind pose gives nodes that no muscle drives a defined local transform.
    SkeletonPose::Copy(*human.m_SkeletonPose, localPose);
    FoldMissingBoneMuscles(human, outPose);
    MusclesToLocalPose(human, outPose, localPose);
    SkeletonPose::LocalToGlobal(*human.m_Skeleton, localPose, globalPose);

    // Both measurements need the globals just made, with the root still as in the bind pose.
    const float4 c = CenterOfMass(human, globalPose);
    float4 b;
    if (!BodyOrientation(human, globalPose, b))
    {
        // No body frame in this pose (shoulders over the hips, no side): keep the bind pose's.
        float4 frame;
        b = HuBodyFrame(HuBindGlobal(human, HuBoneNode(human, 1)).t, HuBindGlobal(human, HuBoneNode(human, 2)).t,
                        HuBindGlobal(human, HuBoneNode(human, 13)).t, HuBindGlobal(human, HuBoneNode(human, 14)).t, frame)
                ? Normalize(QuatMul(frame, QuatConj(human.m_RootX.q)))
                : float4{0, 0, 0, 1};
    }
    const int32_t hips = HuBoneNode(human, HumanBoneHips);
    const xform gh = globalPose.m_X.Get()[hips];
    xform& lh = localPose.m_X.Get()[hips];
    const float4 conj = QuatConj(b);
    // Expresses the hips relative to the centre of mass and the body rotation, so that the root
    // transform in node 0 places the body rather than the hips. Hips at height 1 with the centre
    // at 1.1 and no turn give y -0.1.
    lh.t = QuatRotate(conj, HuSub(gh.t, c));
    lh.t.w = 0.0f;
    lh.q = Normalize(QuatMul(conj, gh.q));
    lh.s = gh.s;

    if (overridePose)
    {
        // The hips are already set from pose, so only the other bones take the override's muscles.
        // These arrive unfolded and have to be folded again.
        HumanPose::Copy(outPose, *overridePose, true);
        FoldMissingBoneMuscles(human, outPose);
        MusclesToLocalPose(human, outPose, localPose);
    }
    // Written last, after the body was measured against the bind root. globalPose is not updated,
    // so it no longer matches localPose on return.
    localPose.m_X.Get()[0] = outPose.m_RootX;
}

// --- Inverse kinematics and look-at ---------------------------------------------------------

float4 Human::BoneFrameRotation(const Human& human, int32_t node, const float4& q)
{
    // m_PostQ leads from the node's rotation to the frame of its bone axes, in which look axes and
    // goal rotations are given. FromBoneFrameRotation multiplies by the conjugate and undoes this;
    // nodes without axes pass through both unchanged.
    const Axes* axes = HuAxes(human, node);
    return axes ? Normalize(QuatMul(q, axes->m_PostQ)) : q;
}

float4 Human::FromBoneFrameRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = HuAxes(human, node);
    return axes ? Normalize(QuatMul(q, QuatConj(axes->m_PostQ))) : q;
}

float4 Human::LookAtStep(const xform& boneX, const float4& fromPoint, const float4& lookFrame, const float4& axis,
                         const float4& target, const float4& weight)
{
    const float4 toTarget = HuSub(target, boneX.t);
    // A target at the bone itself gives no direction to turn to: the bone keeps its rotation.
    if (!(HuLength3(toTarget) > kHumanShortestDirection))
        return {0, 0, 0, 1};
    // Finds the point now looked at, at the target's distance, and turns the bone so that this
    // point swings onto the target. The axis points away from the gaze, hence the subtraction:
    // from the origin with the gaze along x and a target at (0, 0, 2), d is 2 and P is (2, 0, 0).
    const float d = HuLength3(HuSub(target, fromPoint));
    float4 look = QuatRotate(lookFrame, HuScale(axis, d));
    look.w = 0.0f;
    const float4 P = HuSub(fromPoint, look);
    const float4 fromBone = HuSub(P, boneX.t);
    if (!(HuLength3(fromBone) > kHumanShortestDirection))
        return {0, 0, 0, 1};
    const float4 r = QuatFromTo(fromBone, toTarget);
    // Weakening the vector part shortens the turn, though not in strict proportion: a 90 degree
    // turn at weight 0.5 gets a half-angle tangent of 0.5 and becomes about 53 degrees. Only the z
    // lane of the weight is read.
    return Normalize({r.x * weight.z, r.y * weight.z, r.z * weight.z, r.w});
}

void Human::SolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                    SkeletonPose& workPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    xform* g = globalPose.m_X.Get();
    const int32_t hips = HuBoneNode(human, HumanBoneHips), spine = HuBoneNode(human, HumanBoneSpine);
    const int32_t chest = HuBoneNode(human, HumanBoneChest), neck = HuBoneNode(human, HumanBoneNeck);
    const int32_t head = HuBoneNode(human, HumanBoneHead);
    // The lanes of m_LookAtWeight are clamp, body, head and eyes, each limited to 0 to 1.
    const float clampWeight = HuClamp01(pose.m_LookAtWeight.x), bodyWeight = HuClamp01(pose.m_LookAtWeight.y);
    const float headWeight = HuClamp01(pose.m_LookAtWeight.z), eyesWeight = HuClamp01(pose.m_LookAtWeight.w);
    const float4 up = {0, 1, 0, 0};

    float4 target = pose.m_LookAtPosition;
    target.w = 0.0f;
    if (clampWeight > 0.0f)
    {
        const float4 E = HuEyePoint(human, globalPose);
        const float4 v = HuSub(target, E);
        const float4 h = BoneFrameRotation(human, head, g[head].q);
        // The head looks along minus y of its bone frame; L is that gaze, as long as the way to
        // the target.
        float4 L = QuatRotate(h, {0, -HuLength3(v), 0, 0});
        L.w = 0.0f;
        float4 u = QuatFromTo(L, v);
        if (u.w < 0.0f)
            u = HuScale(u, -1.0f);
        // The cosine of half the largest angle allowed between gaze and target, to compare with
        // u.w. A clampWeight of 0.5 allows 90 degrees, so m is cos 45 = 0.707; a weight of 1
        // allows none.
        const float m = std::cos((1.0f - clampWeight) * 180.0f * 0.017453292f * 0.5f);
        if (m > u.w)
        {
            // Past the limit the target is eased back to straight ahead instead of stopping at the
            // edge: at 120 degrees u.w is 0.5, k is 0.293 and w becomes 0.793, while directly
            // behind, k is 1 and u the identity. m is above u.w, which is not negative, so the
            // divisor is not zero.
            const float k = (m - u.w) / m;
            u = {u.x * (1.0f - k), u.y * (1.0f - k), u.z * (1.0f - k), m + (1.0f - m) * k};
        }
        // The steps below all aim at this limited target.
        target = HuAdd(E, HuRotateUnnormalized(u, L));
    }

    auto step = [&](int32_t node, const float4& from, const float4& frame, const float4& axis, float weight) {
        const float4 r = LookAtStep(g[node], from, frame, axis, target, HuSplat(weight));
        HuApplyStep(human, r, node, localPose, globalPose);
    };
    if (bodyWeight > 0.0f)
    {
        // With a chest the spine takes half the body weight, and the chest step then applies the
        // full weight to what is left.
        step(spine, g[head].t, BoneFrameRotation(human, head, g[head].q), up,
             chest < 0 ? bodyWeight : bodyWeight * 0.5f);
        if (chest >= 0)
        {
            // Turning the spine moved the head, whose position and frame the chest step reads.
            SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, head, spine);
            step(chest, g[head].t, BoneFrameRotation(human, head, g[head].q), up, bodyWeight);
        }
    }
    if (headWeight > 0.0f)
    {
        SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, head, spine);
        if (neck >= 0)
            step(neck, HuEyePoint(human, globalPose), BoneFrameRotation(human, head, g[head].q), up, headWeight * 0.5f);
        for (int i = 0; i < 3; ++i)
        {
            // The eye point moves as the head turns, so one step need not land on the target;
            // three passes close in on it. Each uses the squared weight, 0.25 for a head weight of
            // 0.5.
            step(head, HuEyePoint(human, globalPose), BoneFrameRotation(human, head, g[head].q), up,
                 headWeight * headWeight);
            // The head's parent does not move in this loop, so one product brings the head's
            // global up to date.
            g[head] = XformMul(g[HuParent(human, head)], localPose.m_X.Get()[head]);
        }
    }
    if (eyesWeight > 0.0f)
        for (int bone : {int(HumanBoneLeftEye), int(HumanBoneRightEye)})
        {
            const int32_t eye = HuBoneNode(human, bone);
            if (eye < 0)
                continue;
            SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, eye, spine);
            // Eyes look along plus x of their bone frame, hence the opposite axis, and turn about
            // their own joint.
            step(eye, g[eye].t, BoneFrameRotation(human, eye, g[eye].q), {-1, 0, 0, 0}, eyesWeight);
        }

    // The positions of all four limbs are solved before any rotation, because the rotation pass
    // works from where the limbs ended up.
    for (int goal = 0; goal < kHumanGoalCount; ++goal)
    {
        const HumanGoal& hg = pose.m_GoalArray[static_cast<size_t>(goal)];
        if (!(hg.m_WeightT > 0.0f))
            continue;
        const float w = std::min(hg.m_WeightT, 1.0f);
        const int32_t* chain = kHumanGoalChainTable[goal];
        const int32_t top = HuBoneNode(human, chain[1]), middle = HuBoneNode(human, chain[2]);
        const int32_t end = HuBoneNode(human, chain[3]);
        // Look-at may have turned spine and chest, so the limb's globals are walked again from the
        // hips.
        SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, end, hips);
        float4 position = hg.m_X.t;
        position.w = 0.0f;
        // Stretching aims only w of the way to the goal: at 0.25 a goal 1 unit off counts as 0.25.
        // The two-bone solver below gets the full position and the weight separately.
        const float4 stretchTarget = HuAdd(g[end].t, HuScale(HuSub(position, g[end].t), w));
        const float stretch = w * (goal < 2 ? human.m_LegStretch : human.m_ArmStretch);
        SkeletonPose::StretchLimb(top, middle, end, stretchTarget, HuSplat(stretch), localPose, globalPose);
        // Brings the limb's globals in line with its stretched locals before the solver reads
        // them.
        SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, end, top);
        Skeleton::SolveTwoBoneIK(skeleton, top, middle, end, position, localPose, globalPose, HuSplat(w));
    }
    for (int goal = 0; goal < kHumanGoalCount; ++goal)
    {
        const HumanGoal& hg = pose.m_GoalArray[static_cast<size_t>(goal)];
        if (!(hg.m_WeightR > 0.0f))
            continue;
        const float w = std::min(hg.m_WeightR, 1.0f);
        const int32_t end = HuBoneNode(human, kHumanGoalChainTable[goal][3]);
        SkeletonPose::LocalToGlobalChain(skeleton, localPose, globalPose, end, hips);
        float4 f = BoneFrameRotation(human, end, g[end].q);
        float4 q = hg.m_X.q;
        // Blending with the nearer of q and -q takes the short way round.
        if (std::signbit(Dot(f, q)))
            q = HuScale(q, -1.0f);
        f = Normalize(HuAdd(f, HuScale(HuSub(q, f), w)));
        // The blend was done in the bone's axes frame, the one goals use; the local pose needs the
        // node's own rotation.
        SetGoalRotation(human, FromBoneFrameRotation(human, end, f), goal, localPose, globalPose, workPose);
    }
}

namespace
{
// The global rotations from `stopNode` down to the parent of `node`: the twist steps replace
// the end node's own global with the one they keep, so computing it would be wasted.
void HuRotationChainAbove(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                          int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node.Get()[node].m_ParentId;
    if (node != stopNode && parent != -1)
        SkeletonPose::LocalToGlobalRotationChain(skeleton, local, global, parent, stopNode);
}
} // namespace

void Human::SetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose,
                            SkeletonPose& globalPose, SkeletonPose& workPose)
{
    const int32_t* chain = kHumanGoalChainTable[goal];
    const int32_t end = HuBoneNode(human, chain[0]);
    // The parent's global must be current, as the end's local rotation is derived from it; SolveIK
    // walks the chain just before the call.
    const float4 parent = globalPose.m_X.Get()[HuParent(human, end)].q;
    localPose.m_X.Get()[end].q = Normalize(QuatMul(QuatConj(parent), rotation));
    FixEndTwist(human, localPose, workPose, chain[2], chain[3]);
}

void Human::FixEndTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, int middleBone,
                        int endBone)
{
    // Moves the end bone's twist about the limb onto the middle bone, a hand's turn for example
    // onto the forearm, while the end keeps its overall rotation. Unless both bones have axes
    // nothing is changed.
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t n = HuBoneNode(human, middleBone), e = HuBoneNode(human, endBone);
    const Axes* middleAxes = HuAxes(human, n);
    const Axes* endAxes = HuAxes(human, e);
    if (!middleAxes || !endAxes)
        return;
    xform* work = workPose.m_X.Get();
    xform* local = localPose.m_X.Get();
    // Only rotations relative to the middle bone's parent matter, so the identity stands in for
    // that parent in the work pose.
    work[HuParent(human, n)].q = {0, 0, 0, 1};
    SkeletonPose::LocalToGlobalRotationChain(skeleton, localPose, workPose, e, n);
    const float4 kept = work[e].q;

    float4 a;
    if (!HuNormalize3(QuatRotate(middleAxes->m_PostQ, {1, 0, 0, 0}), a))
        return;
    // The end's local rotation with its axis values at zero; D is how far the end has turned from
    // it, seen from the middle bone.
    const float4 zero = Normalize(QuatMul(endAxes->m_PreQ, QuatConj(endAxes->m_PostQ)));
    const float4 D = QuatMul(local[e].q, QuatConj(zero));
    // Extracts the part of D that turns about a. A pure 60 degree turn about it has a dot product
    // of 0.5 and w 0.866, so half is 30 degrees and turn is the whole 60.
    const float half = std::atan2(HuDot3(D, a), D.w);
    const float sine = std::sin(half);
    const float4 turn = {a.x * sine, a.y * sine, a.z * sine, std::cos(half)};
    const float4 previous = local[n].q;
    local[n].q = Normalize(QuatMul(local[n].q, turn));
    // Holds the bone's axis to the direction it had before the turn.
    Skeleton::AlignBoneAxis(skeleton, previous, local[n].q, n);
    HuRotationChainAbove(skeleton, localPose, workPose, e, n);
    // Restoring the kept rotation before solving the local makes the end give up just what the
    // middle bone gained.
    work[e].q = kept;
    SkeletonPose::GlobalToLocalRotationChain(skeleton, workPose, localPose, e, e);
}

// --- Twist distribution ---------------------------------------------------------------------

namespace
{
// One twist transfer cut into its steps: a bone's twist scaled by the factor, the bone's axis
// kept where it pointed and its child's global rotation kept.
struct HuTwistTransfer
{
    // The nodes of the bone, its child and its parent.
    int32_t n = -1, c = -1, p = -1;
    bool active = false;
    // A child straight under the bone (every limb of a human skeleton) takes the chain walks'
    // products in place, in their order.
    bool direct = false;
    float factor = 0.0f;
    // The child's rotation relative to the bone's parent and the bone's local rotation, both from
    // before the change, and the bone's axis values.
    float4 kept, previous, values;
};

void HuTwistBegin(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, int bone, int childBone,
                  float factor, HuTwistTransfer& t)
{
    t.n = HuBoneNode(human, bone);
    t.c = HuBoneNode(human, childBone);
    t.active = HuAxes(human, t.n) != nullptr;
    if (!t.active)
        return;
    xform* work = workPose.m_X.Get();
    const xform* local = localPose.m_X.Get();
    t.p = HuParent(human, t.n);
    t.factor = factor;
    // With the parent as identity, kept is measured relative to it, and what the work pose held
    // there before does not matter.
    work[t.p].q = {0, 0, 0, 1};
    t.direct = HuParent(human, t.c) == t.n;
    if (t.direct)
    {
        work[t.n].q = Normalize(QuatMul(work[t.p].q, local[t.n].q));
        work[t.c].q = Normalize(QuatMul(work[t.n].q, local[t.c].q));
    }
    else
        SkeletonPose::LocalToGlobalRotationChain(*human.m_Skeleton, localPose, workPose, t.c, t.n);
    t.kept = work[t.c].q;
    t.previous = local[t.n].q;
}

void HuTwistValues(const Human& human, const SkeletonPose& localPose, HuTwistTransfer& t)
{
    // Lane x is the twist, as in SetBoneFromMuscles. A twist of 0.8 at factor 0.5 leaves 0.4 on
    // the bone; the child takes the difference because its rotation is kept.
    t.values = Skeleton::GetNodeAxesValues(*human.m_Skeleton, localPose, t.n);
    t.values.x *= t.factor;
}

void HuTwistTurn(const Human& human, SkeletonPose& localPose, const HuTwistTransfer& t)
{
    Skeleton::SetNodeAxesValues(*human.m_Skeleton, localPose, t.values, t.n);
}

void HuTwistAlign(const Human& human, SkeletonPose& localPose, const HuTwistTransfer& t)
{
    Skeleton::AlignBoneAxis(*human.m_Skeleton, t.previous, localPose.m_X.Get()[t.n].q, t.n);
}

void HuTwistEnd(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, const HuTwistTransfer& t)
{
    xform* work = workPose.m_X.Get();
    xform* local = localPose.m_X.Get();
    if (t.direct)
    {
        // The bone has turned since HuTwistBegin, so its work rotation is made anew before the
        // child's local is derived from it.
        work[t.n].q = Normalize(QuatMul(work[t.p].q, local[t.n].q));
        work[t.c].q = t.kept;
        local[t.c].q = Normalize(QuatMul(QuatConj(work[t.n].q), t.kept));
        return;
    }
    const Skeleton& skeleton = *human.m_Skeleton;
    HuRotationChainAbove(skeleton, localPose, workPose, t.c, t.n);
    work[t.c].q = t.kept;
    SkeletonPose::GlobalToLocalRotationChain(skeleton, workPose, localPose, t.c, t.c);
}

// Whether the transfers' bones and children are all direct and all different nodes, so that
// they touch nothing of each other but their parents' work rotations, which each sets to the
// identity before it reads it.
bool HuTwistTransfersApart(const HuTwistTransfer* transfers, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const HuTwistTransfer& a = transfers[i];
        if (!a.active)
            continue;
        if (!a.direct)
            return false;
        for (int j = 0; j < i; ++j)
        {
            const HuTwistTransfer& b = transfers[j];
            // Two transfers may share a parent, as both upper legs do under the hips. One
            // transfer's parent must not be another's bone or child, though, since setting it to
            // the identity would destroy a rotation still in use.
            if (b.active && (a.n == b.n || a.n == b.c || a.c == b.n || a.c == b.c || a.p == b.n || a.p == b.c ||
                             b.p == a.n || b.p == a.c))
                return false;
        }
    }
    return true;
}
} // namespace

void Human::DistributeTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose)
{
    // Four limbs, each its lower bone's twist first, then its upper bone's. The limbs share
    // nothing, so each step runs for the four of them in turn: one limb's arithmetic then goes
    // on while another's waits on its divisions and square roots, and each limb still gets
    // exactly the sequence of operations it would get alone.
    const int bones[2][4][2] = {{{HumanBoneLeftLowerArm, HumanBoneLeftHand},
                                 {HumanBoneRightLowerArm, HumanBoneRightHand},
                                 {HumanBoneLeftLowerLeg, HumanBoneLeftFoot},
                                 {HumanBoneRightLowerLeg, HumanBoneRightFoot}},
                                {{HumanBoneLeftUpperArm, HumanBoneLeftLowerArm},
                                 {HumanBoneRightUpperArm, HumanBoneRightLowerArm},
                                 {HumanBoneLeftUpperLeg, HumanBoneLeftLowerLeg},
                                 {HumanBoneRightUpperLeg, HumanBoneRightLowerLeg}}};
    // The row is the stage and the column the limb, in the same order as bones.
    const float factors[2][4] = {{human.m_ForeArmTwist, human.m_ForeArmTwist, human.m_LegTwist, human.m_LegTwist},
                                 {human.m_ArmTwist, human.m_ArmTwist, human.m_UpperLegTwist, human.m_UpperLegTwist}};
    // The chains must not overlap for the steps to interleave; the first transfers' nodes are
    // known before any runs, the second ones' do not move.
    HuTwistTransfer probe[8];
    for (int stage = 0; stage < 2; ++stage)
        for (int limb = 0; limb < 4; ++limb)
        {
            HuTwistTransfer& t = probe[stage * 4 + limb];
            t.n = HuBoneNode(human, bones[stage][limb][0]);
            t.c = HuBoneNode(human, bones[stage][limb][1]);
            t.active = t.n >= 0 && HuAxes(human, t.n) != nullptr;
            if (t.active)
            {
                t.p = HuParent(human, t.n);
                t.direct = t.c >= 0 && HuParent(human, t.c) == t.n;
            }
        }
    // The stages are tested separately, as they run one after the other. An upper bone is normally
    // the parent of its lower bone, so testing all eight together would fail.
    if (!HuTwistTransfersApart(probe, 4) || !HuTwistTransfersApart(probe + 4, 4))
    {
        for (int limb = 0; limb < 4; ++limb)
            for (int stage = 0; stage < 2; ++stage)
                TransferTwist(human, localPose, workPose, bones[stage][limb][0], bones[stage][limb][1],
                              HuSplat(factors[stage][limb]));
        return;
    }
    // The lower bone goes first. Otherwise the twist the upper bone passes on would be scaled
    // again with the lower bone's own and partly handed on to the hand or foot.
    for (int stage = 0; stage < 2; ++stage)
    {
        HuTwistTransfer t[4];
        for (int limb = 0; limb < 4; ++limb)
            HuTwistBegin(human, localPose, workPose, bones[stage][limb][0], bones[stage][limb][1], factors[stage][limb],
                         t[limb]);
        // HuTwistBegin fills in the rotations only for active transfers, so the steps below skip
        // the others.
        for (int limb = 0; limb < 4; ++limb)
            if (t[limb].active)
                HuTwistValues(human, localPose, t[limb]);
        for (int limb = 0; limb < 4; ++limb)
            if (t[limb].active)
                HuTwistTurn(human, localPose, t[limb]);
        for (int limb = 0; limb < 4; ++limb)
            if (t[limb].active)
                HuTwistAlign(human, localPose, t[limb]);
        for (int limb = 0; limb < 4; ++limb)
            if (t[limb].active)
                HuTwistEnd(human, localPose, workPose, t[limb]);
    }
}

void Human::TransferTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& workPose, int bone, int childBone,
                          const float4& factor)
{
    // The same steps as in DistributeTwist, run for one bone alone; only the x lane of factor is
    // read.
    HuTwistTransfer t;
    HuTwistBegin(human, localPose, workPose, bone, childBone, factor.x, t);
    if (!t.active)
        return;
    HuTwistValues(human, localPose, t);
    HuTwistTurn(human, localPose, t);
    HuTwistAlign(human, localPose, t);
    HuTwistEnd(human, localPose, workPose, t);
}

// --- Human clip value names -------------------------------------------------------------------

void InitHumanClipValueNames()
{
    auto put = [](int slot, const char* first, const char* rest) {
        char* entry = g_HumanClipValueNames[slot];
        // Both copies are limited to the entry's size, so long names are cut short and the string
        // still ends in a zero.
        std::strncpy(entry, first, kHumanClipValueNameSize - 1);
        entry[kHumanClipValueNameSize - 1] = '\0';
        const size_t used = std::strlen(entry);
        std::strncat(entry, rest, kHumanClipValueNameSize - 1 - used);
    };
    static const char* const kFixed[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                           "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                           "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
    // The slots run without gaps: 14 motion and root values, 28 goal values from 14, 52 muscles
    // from 42, and 20 finger values for each hand from 94 and 114.
    for (int i = 0; i < 14; ++i)
        put(i, kFixed[i], "");
    static const char* const kGoalParts[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    // Goal 2, part 3 goes to slot 14 + 14 + 3 = 31 as LeftHandQ.x.
    for (int goal = 0; goal < kHumanGoalCount; ++goal)
        for (int part = 0; part < 7; ++part)
            put(14 + 7 * goal + part, kHumanBoneNames[kHumanGoalChainTable[goal][0]], kGoalParts[part]);
    for (int muscle = 0; muscle < kHumanMuscleCount; ++muscle)
        put(42 + muscle, kHumanMuscleNames[muscle], "");
    for (int finger = 0; finger < kHandFingerCount; ++finger)
        for (int m = 0; m < kHandFingerMuscleCount; ++m)
        {
            // Finger 1, muscle 1 becomes LeftHand.Index.Spread in slot 94 + 4 + 1 = 99, and its
            // right twin goes to slot 119.
            const std::string rest = std::string(HandFingerName(finger)) + "." + HandFingerMuscleName(m);
            put(94 + 4 * finger + m, "LeftHand.", rest.c_str());
            put(114 + 4 * finger + m, "RightHand.", rest.c_str());
        }
}

// InitHumanClipValueNames must have run first. The pointer leads into the shared table, so callers
// do not free it.
const char* HumanClipValueName(int slot) { return g_HumanClipValueNames[slot]; }
} // namespace Kelvo
