#pragma once
// The avatar asset: one blob describing a rig to the Animator (its skeleton and poses and,
// for a humanoid rig, the human description), the table of strings behind the blob's ids,
// and the objects that use it. The blob is read whole into one allocator block and checked
// once when it loads; a blob that fails the check is dropped with an error, so everything
// that reads an avatar's constant afterwards may trust its indices.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/UserList.h"

namespace Kelvo
{
struct alignas(16) AvatarConstant
{
    static constexpr int kVersion = 3;

    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    OffsetPtrArray<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    OffsetPtrArray<int32_t> m_HumanSkeletonIndexArray;
    OffsetPtrArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX = xform::Identity();
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    OffsetPtrArray<int32_t> m_RootMotionSkeletonIndexArray;

    // A new constant from the allocator: everything empty, no root-motion bone; null when
    // the allocator has no room.
    static AvatarConstant* Create(memory::Allocator& allocator);

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.SetVersion(kVersion);
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        transfer.Transfer(m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        transfer.Transfer(m_Human, "m_Human");
        transfer.Transfer(m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        transfer.Transfer(m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        transfer.Transfer(m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
        transfer.Align();
    }
};

// Empty when the constant's counts and indices are sound, else what is wrong: node and id
// counts agree, every parent comes before its node (node 0 the root), axes ids, human bone
// and finger indices lie inside their skeletons, the human's bind pose covers its skeleton
// and the index arrays point inside the skeletons they map to.
std::string CheckAvatarConstant(const AvatarConstant& constant);
// The bones every humanoid operation reads without checks: hips, legs, feet, spine, head,
// arms and hands, each with rotation axes where it bends. Empty when all are there.
std::string CheckHumanBones(const Human& human);
} // namespace Kelvo

// Id to text of the strings behind an avatar's (or controller's) 32-bit ids.
typedef std::map<uint32_t, std::string> TOSMap;

// The id-to-string table: a count, then ascending entries of id, string and padding. Of
// equal ids read the first string stays.
template <class TransferFunction>
void TransferTOS(TOSMap& map, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        int32_t count = 0;
        transfer.BeginField("m_TOS", "map", &map, 0);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        std::pair<uint32_t, std::string> entry;
        transfer.BeginField("data", "pair", &entry, 0);
        transfer.Transfer(entry.first, "first");
        transfer.Transfer(entry.second, "second");
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t count = 0;
        transfer.TransferBasicData(count);
        map.clear();
        // Each entry takes at least an id and a string length.
        if (!transfer.CheckStoredCount(static_cast<int32_t>(std::min<uint32_t>(count, 0x7FFFFFFFu)), 8) ||
            count > 0x7FFFFFFFu)
        {
            transfer.GetReader().MarkOutOfRange();
            return;
        }
        for (uint32_t i = 0; i < count && !transfer.GetReader().IsOutOfRange(); ++i)
        {
            uint32_t id = 0;
            std::string text;
            transfer.TransferBasicData(id);
            transfer.Transfer(text, "second");
            transfer.Align();
            map.emplace(id, std::move(text));
        }
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        uint32_t count = static_cast<uint32_t>(map.size());
        transfer.TransferBasicData(count);
        for (auto& entry : map)
        {
            transfer.TransferBasicData(entry.first);
            transfer.Transfer(entry.second, "second");
            transfer.Align();
        }
    }
}

class Avatar : public NamedObject
{
public:
    static constexpr int kClassId = 90;
    static const char* GetClassStringStatic() { return "Avatar"; }
    Avatar(MemoryLabel label, int mode);
    ~Avatar() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void OnAfterLoad(int mode) override;
    // Builds the human-to-avatar node map when its length does not match the human skeleton.
    void CheckConsistency() override;
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

    Kelvo::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    bool IsHuman() const;
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    UserList& GetUsers() { return m_Users; }
    Kelvo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // For builders: a constant carved from GetAllocator() and its stream size (null and 0
    // forget the constant; the allocator is the caller's to reset).
    void SetAvatarConstant(Kelvo::AvatarConstant* constant, uint32_t size)
    {
        m_Avatar = constant;
        m_AvatarSize = size;
    }

private:
    template <class TransferFunction>
    void TransferBlob(TransferFunction& transfer);
    void DropConstant();

    Kelvo::memory::ChainedAllocator m_Allocator;
    Kelvo::AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_Users;
};

void RegisterAvatarClass();

// Names of the human bones (24 body bones, then 15 per hand) and muscles (52 body muscles,
// then 20 per hand), built by InitializeHumanNames and freed by CleanupHumanNames.
void InitializeHumanNames();
void CleanupHumanNames();
const std::vector<std::string>* GetHumanBoneNames();
const std::vector<std::string>* GetHumanMuscleNames();
std::string FingerBoneName(int index, bool left);
std::string FingerMuscleName(int index, bool left);
