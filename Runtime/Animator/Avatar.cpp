/*
 * Loads, checks and hands out the avatar's constant, a block of skeletons, poses and index maps
 * that lives in the avatar's own allocator. Reading runs through TransferBlob and then
 * CheckAvatarConstant; a constant that fails is dropped after the users were told, so that they
 * can unbind first. CheckConsistency may add a human-to-avatar map from the same allocator, so
 * dropping the constant releases that map too. The lists of human bone and muscle names are shared
 * by the whole process and need InitializeHumanNames before they can be fetched.
 */
#include "Runtime/Animator/Avatar.h"

#include <algorithm>
#include <new>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace Kelvo
{
namespace
{
// Returns the text for the first node that breaks a rule, empty when none does. Since a parent
// must have a smaller index than its child, code that goes through the nodes in order meets the
// parent first, and no chain of parents can form a loop.
std::string AvatarCheckSkeleton(const Skeleton& skeleton, const char* what)
{
    if (skeleton.m_Count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return std::string(what) + " has nodes without storage";
    const Node* nodes = skeleton.m_Node.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = nodes[i].m_ParentId;
        // Node 0 is the root; every other node's parent comes before it.
        if (i == 0 ? parent != -1 : (parent < 0 || static_cast<uint32_t>(parent) >= i))
            return std::string(what) + " node " + std::to_string(i) + " has parent " + std::to_string(parent);
        const int32_t axes = nodes[i].m_AxesId;
        // -1 stands for a node without axes. With an m_AxesCount of 5 the ids 0 to 4 pass and 5 is
        // refused. The sign is tested before the cast, which would turn a negative id into a large
        // unsigned one.
        if (axes < -1 || (axes >= 0 && static_cast<uint32_t>(axes) >= skeleton.m_AxesCount))
            return std::string(what) + " node " + std::to_string(i) + " has axes " + std::to_string(axes);
    }
    return {};
}

// -1 means no node and passes for any count; with a count of 0 it is the sole value that passes.
bool AvatarIndexInside(int32_t index, uint32_t count) { return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count); }

std::string AvatarCheckIndices(const OffsetPtrArray<int32_t>& array, uint32_t count, const char* what)
{
    for (uint32_t i = 0; i < array.size(); ++i)
        if (!AvatarIndexInside(array[i], count))
            return std::string(what) + " entry " + std::to_string(i) + " is " + std::to_string(array[i]);
    return {};
}

uint32_t AvatarNodeCount(const OffsetPtr<Skeleton>& skeleton) { return skeleton.IsNull() ? 0u : skeleton->m_Count; }
} // namespace

AvatarConstant* AvatarConstant::Create(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(AvatarConstant), 16);
    if (!storage)
        return nullptr;
    memset(storage, 0, sizeof(AvatarConstant));
    return new (storage) AvatarConstant();
}

std::string CheckAvatarConstant(const AvatarConstant& constant)
{
    std::string problem;
    if (!constant.m_AvatarSkeleton.IsNull() && !(problem = AvatarCheckSkeleton(*constant.m_AvatarSkeleton, "the avatar skeleton")).empty())
        return problem;
    if (!constant.m_RootMotionSkeleton.IsNull() &&
        !(problem = AvatarCheckSkeleton(*constant.m_RootMotionSkeleton, "the root-motion skeleton")).empty())
        return problem;
    // The node counts are the limits for the tests below. A missing skeleton counts as 0 nodes, so
    // a pose with entries or an index other than -1 is then refused.
    const uint32_t avatarCount = AvatarNodeCount(constant.m_AvatarSkeleton);
    uint32_t humanCount = 0;
    if (!constant.m_Human.IsNull())
    {
        const Human& human = *constant.m_Human;
        if (!human.m_Skeleton.IsNull() && !(problem = AvatarCheckSkeleton(*human.m_Skeleton, "the human skeleton")).empty())
            return problem;
        humanCount = AvatarNodeCount(human.m_Skeleton);
        // The human pose may hold more entries than the skeleton has nodes but not fewer, while
        // the avatar and default poses below must match exactly or be empty.
        if (humanCount != 0 && (human.m_SkeletonPose.IsNull() || human.m_SkeletonPose->m_Count < humanCount))
            return "the human pose does not cover the human skeleton";
        for (int bone = 0; bone < kHumanBoneCount; ++bone)
            if (!AvatarIndexInside(human.m_HumanBoneIndex[static_cast<size_t>(bone)], humanCount))
                return std::string("the human bone ") + HumanBoneName(static_cast<unsigned>(bone)) + " is node " +
                       std::to_string(human.m_HumanBoneIndex[static_cast<size_t>(bone)]);
        for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
            if (!hand->IsNull())
                for (int32_t node : (*hand)->m_HandBoneIndex)
                    if (!AvatarIndexInside(node, humanCount))
                        return "a finger bone is node " + std::to_string(node);
    }
    if (!constant.m_AvatarSkeletonPose.IsNull() && constant.m_AvatarSkeletonPose->m_Count != 0 &&
        constant.m_AvatarSkeletonPose->m_Count != avatarCount)
        return "the avatar pose does not match the avatar skeleton";
    if (!constant.m_DefaultPose.IsNull() && constant.m_DefaultPose->m_Count != 0 &&
        constant.m_DefaultPose->m_Count != avatarCount)
        return "the default pose does not match the avatar skeleton";
    // Entries are measured against the skeleton a map leads to, lengths against the one it starts
    // from. With 20 human and 50 avatar nodes, the human index array may have up to 20 entries of
    // -1 to 49, the reverse array up to 50 entries of -1 to 19.
    if (!(problem = AvatarCheckIndices(constant.m_HumanSkeletonIndexArray, avatarCount, "the human index array")).empty() ||
        !(problem = AvatarCheckIndices(constant.m_HumanSkeletonReverseIndexArray, humanCount, "the reverse index array")).empty() ||
        !(problem = AvatarCheckIndices(constant.m_RootMotionSkeletonIndexArray, avatarCount, "the root-motion index array")).empty())
        return problem;
    if (constant.m_HumanSkeletonIndexArray.size() > humanCount)
        return "the human index array is longer than the human skeleton";
    if (constant.m_HumanSkeletonReverseIndexArray.size() > avatarCount)
        return "the reverse index array is longer than the avatar skeleton";
    if (constant.m_RootMotionSkeletonIndexArray.size() > AvatarNodeCount(constant.m_RootMotionSkeleton))
        return "the root-motion index array is longer than the root-motion skeleton";
    if (!AvatarIndexInside(constant.m_RootMotionBoneIndex, avatarCount))
        return "the root-motion bone is node " + std::to_string(constant.m_RootMotionBoneIndex);
    return {};
}

// Expects a human that has passed CheckAvatarConstant: bone indices are used on the node array
// here without a test against the node count.
std::string CheckHumanBones(const Human& human)
{
    if (human.m_Skeleton.IsNull() || human.m_Skeleton->m_Count == 0 || human.m_SkeletonPose.IsNull())
        return "the human has no skeleton";
    static const int kRequired[] = {HumanBoneHips, HumanBoneLeftUpperLeg, HumanBoneRightUpperLeg, HumanBoneLeftLowerLeg,
                                    HumanBoneRightLowerLeg, HumanBoneLeftFoot, HumanBoneRightFoot, HumanBoneSpine,
                                    HumanBoneHead, HumanBoneLeftUpperArm, HumanBoneRightUpperArm, HumanBoneLeftLowerArm,
                                    HumanBoneRightLowerArm, HumanBoneLeftHand, HumanBoneRightHand};
    const Node* nodes = human.m_Skeleton->m_Node.Get();
    for (int bone : kRequired)
    {
        const int32_t node = human.m_HumanBoneIndex[static_cast<size_t>(bone)];
        if (node < 0)
            return std::string("the human lacks the bone ") + HumanBoneName(static_cast<unsigned>(bone));
        // Index 0 is in range for CheckAvatarConstant, but node 0 is the skeleton's root and
        // cannot serve as a required bone.
        if (node == 0)
            return std::string("the human bone ") + HumanBoneName(static_cast<unsigned>(bone)) + " is the body root";
        // Limbs bend and twist through their axes.
        if (bone != HumanBoneHips && bone != HumanBoneSpine && bone != HumanBoneHead && nodes[node].m_AxesId < 0)
            return std::string("the human bone ") + HumanBoneName(static_cast<unsigned>(bone)) + " has no axes";
    }
    return {};
}
} // namespace Kelvo

namespace
{
// Both lists are owned here. They are null until InitializeHumanNames runs and again after
// CleanupHumanNames, and the getters return null then.
std::vector<std::string>* g_HumanBoneNames = nullptr;
std::vector<std::string>* g_HumanMuscleNames = nullptr;

const char* const kAvatarFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kAvatarPhalanxNames[3] = {"Proximal", "Intermediate", "Distal"};
const char* const kAvatarFingerMuscleNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

void RegisterAvatarRecord()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Avatar::kClassId, NamedObject::kClassId, Avatar::GetClassStringStatic(), sizeof(Avatar),
                  &ProduceObjectOf<Avatar>, false);
}
} // namespace

Avatar::Avatar(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_Allocator(Kelvo::memory::ChainedAllocator::kDefaultBlockSize), m_Users(this)
{
}

Avatar::~Avatar()
{
    // Users hear of the change while the constant still exists, then lose their links.
    m_Users.NotifyAll(kDidModifyAvatar);
    m_Users.Clear();
    m_TOS.clear();
    DropConstant();
}

// The pointer is cleared before the storage goes. The constant's destructor is not run, and
// whatever still points into the constant is invalid from here on.
void Avatar::DropConstant()
{
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && !m_Avatar->m_Human.IsNull() && !m_Avatar->m_Human->m_Skeleton.IsNull() &&
           m_Avatar->m_Human->m_Skeleton->m_Count >= 1;
}

void Avatar::OnAfterLoad(int) { m_Users.NotifyAll(kDidModifyAvatar); }

void Avatar::CheckConsistency()
{
    if (!IsHuman())
        return;
    Kelvo::AvatarConstant& constant = *m_Avatar;
    const Kelvo::Skeleton& human = *constant.m_Human->m_Skeleton;
    const uint32_t n = human.m_Count;
    // Just the length is compared, so a map of the right length is kept whatever its entries are.
    // CheckAvatarConstant lets a shorter one pass, and it is replaced here by one of full length.
    if (constant.m_HumanSkeletonIndexArray.size() == n)
        return;
    // When the allocation fails, the old array stays as it was.
    int32_t* map = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * n, 4));
    if (!map)
        return;
    if (constant.m_AvatarSkeleton.IsNull())
        std::fill(map, map + n, -1);
    else
        Kelvo::Skeleton::BuildNodeIndexMap(map, human, *constant.m_AvatarSkeleton);
    constant.m_HumanSkeletonIndexArray.m_Count = n;
    constant.m_HumanSkeletonIndexArray.m_Data.Set(map);
}

// One body serves type tree, reading and writing, which keeps the field order the same in the
// three. The size comes ahead of the blob because the storage for the constant is reserved from
// it.
template <class TransferFunction>
void Avatar::TransferBlob(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (TransferFunction::kIsTypeTree)
    {
        Kelvo::AvatarConstant temporary;
        transfer.Transfer(temporary, "m_Avatar");
    }
    else
    {
        // Writing an avatar without a constant creates an empty one too, so the fields of the blob
        // are still written; the avatar keeps that constant afterwards.
        if (m_Avatar == nullptr)
        {
            if constexpr (TransferFunction::kIsReading)
                // A stream never needs more than its own bytes up front.
                m_Allocator.Reserve(std::min<size_t>(m_AvatarSize, transfer.GetReader().BytesLeft()));
            else
                m_Allocator.Reserve(m_AvatarSize);
            m_Avatar = Kelvo::AvatarConstant::Create(m_Allocator);
        }
        // The allocator is on offer to the nested transfers for the length of the blob and is
        // taken back before the string table.
        transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&m_Allocator);
        if (m_Avatar != nullptr)
            transfer.Transfer(*m_Avatar, "m_Avatar");
        transfer.m_UserData = nullptr;
    }
    TransferTOS(m_TOS, transfer);
}

void Avatar::VirtualWrite(BinaryWriteTransfer& transfer) { TransferBlob(transfer); }

void Avatar::VirtualRead(BinaryReadTransfer& transfer)
{
    // A loaded constant is read into in place; bound users keep valid pointers until the
    // notice after the load makes them rebind.
    TransferBlob(transfer);
    // The tests go from stream to memory to content: CheckAvatarConstant follows the constant's
    // pointers and counts, and must not run on a blob that was cut short or on a null constant.
    std::string problem;
    if (transfer.GetReader().IsOutOfRange())
        problem = "the stored data ends inside the avatar or holds counts it cannot hold";
    else if (m_Avatar == nullptr)
        problem = "there is no room for its constant";
    else
        problem = Kelvo::CheckAvatarConstant(*m_Avatar);
    if (problem.empty())
        return;
    // Without its constant the avatar reads as generic; nothing half-read stays behind.
    ErrorStringObject(FormatString("Avatar '%s' could not be loaded: %s.", GetName(), problem.c_str()), GetInstanceID());
    // Users unbind while the constant still exists: dropping it under them would leave them
    // pointing into freed storage.
    m_Users.NotifyAll(kDidModifyAvatar);
    DropConstant();
    // The refused size sizes nothing later: a write reserves the size of the constant it has.
    m_AvatarSize = 0;
}

// Visits the NamedObject part alone; a PPtr added to the blob or the string table would not be
// remapped unless this method visited it too.
void Avatar::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { NamedObject::Transfer(transfer); }

void Avatar::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);
    TransferBlob(transfer);
    transfer.EndField();
}

void RegisterAvatarClass() { AddClassRegistration(Avatar::kClassId, &RegisterAvatarRecord); }

// Three phalanges per finger: index 4 gives finger 4 / 3 = 1 and phalanx 4 % 3 = 1, so "Left Index
// Intermediate" on the left. An index outside 0 to 14 gives the side alone, with its trailing
// space.
std::string FingerBoneName(int index, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (index >= 0 && index < 15)
        name += std::string(kAvatarFingerNames[index / 3]) + " " + kAvatarPhalanxNames[index % 3];
    return name;
}

// Four muscles per finger: index 5 gives finger 5 / 4 = 1 and muscle 5 % 4 = 1, so "Left Index
// Spread" on the left. Outside 0 to 19 just the side is returned.
std::string FingerMuscleName(int index, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (index >= 0 && index < 20)
        name += std::string(kAvatarFingerNames[index / 4]) + " " + kAvatarFingerMuscleNames[index % 4];
    return name;
}

// Freeing the old lists first lets this run again without leaking them, but pointers fetched
// earlier from the getters then dangle. Left comes before right: after 24 body bones, left finger
// bone i is entry 24 + i and right finger bone i entry 39 + i; after 52 body muscles, finger
// muscles start at 52 and 72.
void InitializeHumanNames()
{
    CleanupHumanNames();
    g_HumanMuscleNames = new std::vector<std::string>();
    g_HumanMuscleNames->reserve(92);
    for (int i = 0; i < Kelvo::kHumanMuscleCount; ++i)
        g_HumanMuscleNames->push_back(Kelvo::HumanMuscleName(static_cast<unsigned>(i)));
    for (int i = 0; i < 20; ++i)
        g_HumanMuscleNames->push_back(FingerMuscleName(i, true));
    for (int i = 0; i < 20; ++i)
        g_HumanMuscleNames->push_back(FingerMuscleName(i, false));
    g_HumanBoneNames = new std::vector<std::string>();
    g_HumanBoneNames->reserve(54);
    for (int i = 0; i < Kelvo::kHumanBoneCount; ++i)
        g_HumanBoneNames->push_back(Kelvo::HumanBoneName(static_cast<unsigned>(i)));
    for (int i = 0; i < 15; ++i)
        g_HumanBoneNames->push_back(FingerBoneName(i, true));
    for (int i = 0; i < 15; ++i)
        g_HumanBoneNames->push_back(FingerBoneName(i, false));
}

void CleanupHumanNames()
{
    delete g_HumanBoneNames;
    delete g_HumanMuscleNames;
    g_HumanBoneNames = nullptr;
    g_HumanMuscleNames = nullptr;
}

const std::vector<std::string>* GetHumanBoneNames() { return g_HumanBoneNames; }
const std::vector<std::string>* GetHumanMuscleNames() { return g_HumanMuscleNames; }
