#pragma once
// A controller that plays another controller (its base) with some of the base's clips
// replaced by others. It has no state machines of its own: its constant is the base's, its
// clip list the base's with each overridden clip swapped in at the same place, so every clip
// index of the constant keeps its meaning. It hears of changes to its base and its clips,
// drops its animation set and tells its own users.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

struct AnimationClipOverride
{
    int32_t m_OriginalClip = 0; // instance IDs
    int32_t m_OverrideClip = 0;
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
public:
    static constexpr int kClassId = 221;
    static constexpr int kVersion = 1;
    static const char* GetClassStringStatic() { return "AnimatorOverrideController"; }
    AnimatorOverrideController(MemoryLabel label, int mode);
    ~AnimatorOverrideController() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override {}
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

    Kelvo::ControllerConstant* GetControllerConstant() const override;
    const Kelvo::AnimationSetBindings* GetAnimationSetBindings() const override;
    std::vector<int> GetAnimationClips() const override;
    std::string StringFromID(uint32_t id) const override;
    std::vector<int> GetClipsToRegister() const override;

    void BuildAnimationSetBindings() const;
    void ClearAnimationSetBindings() const;

    // The base controller (also another override controller), as stored.
    int32_t GetControllerID() const { return m_Controller; }
    // Sets the base and links this controller into its user list.
    void SetController(int32_t instanceID);
    std::vector<AnimationClipOverride>& GetClips() { return m_Clips; }
    const std::vector<AnimationClipOverride>& GetClips() const { return m_Clips; }

    // The base when it resolves and its chain of bases does not lead back here; a chain that
    // loops is refused with an error (once per controller).
    RuntimeAnimatorController* ResolveBase() const;

    static void InitializeClass();
    // The change handler: the set goes, the users are told.
    void OnBaseOrClipModified();

private:
    template <class TransferFunction>
    void TransferOverride(TransferFunction& transfer);
    void LinkToBase();

    int32_t m_Controller = 0;
    std::vector<AnimationClipOverride> m_Clips;
    mutable Kelvo::AnimationSetBindings* m_AnimationSet = nullptr;
    mutable Kelvo::memory::KelvoAllocator m_SetAllocator;
    UserListNode m_BaseNode;
    mutable bool m_ReportedLoop = false;
    bool m_Notifying = false;
};

void RegisterAnimatorOverrideControllerClass();
