#pragma once
// The controller asset of the authoring tools: a stored controller constant (layers, state
// machines, blend trees, parameters), the table of strings behind the constant's ids and the
// list of its clips. The constant lives in the controller's allocator; it is checked once when
// it is read, and a controller whose constant fails the check has none.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"

class AnimatorController : public RuntimeAnimatorController
{
public:
    static constexpr int kClassId = 91;
    static constexpr int kVersion = 2;
    static const char* GetClassStringStatic() { return "AnimatorController"; }
    AnimatorController(MemoryLabel label, int mode);
    ~AnimatorController() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override {}
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

    Kelvo::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    // Built after load, or on first request after a clip changed.
    const Kelvo::AnimationSetBindings* GetAnimationSetBindings() const override;
    std::vector<int> GetAnimationClips() const override { return m_AnimationClips; }
    const std::vector<int>* GetStoredAnimationClips() const override { return &m_AnimationClips; }
    std::string StringFromID(uint32_t id) const override;
    std::vector<int> GetClipsToRegister() const override { return m_AnimationClips; }

    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const TOSMap& GetTOS() const { return m_TOS; }
    Kelvo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // For builders: the constant (carved from GetAllocator()), its reserved size, the string
    // table and the clips.
    void SetController(Kelvo::ControllerConstant* constant, uint32_t size)
    {
        ClearAnimationSet();
        m_Controller = constant;
        m_ControllerSize = size;
    }
    void SetTOS(const TOSMap& tos) { m_TOS = tos; }
    void SetAnimationClips(const std::vector<int>& clips)
    {
        ClearAnimationSet();
        m_AnimationClips = clips;
    }

    // A clip of this controller changed: the animation set, which points into the clips, is
    // dropped (rebuilt on next use) and the users drop what they built from it.
    static void InitializeClass();
    void ClearAnimationSet() const;

private:
    template <class TransferFunction>
    void TransferController(TransferFunction& transfer);
    void EnsureConstant(size_t reserve);

    std::vector<int> m_AnimationClips;
    Kelvo::memory::ChainedAllocator m_Allocator;
    Kelvo::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    TOSMap m_TOS;
    // Heap records of their own, so that a rebuild frees the old set.
    mutable Kelvo::memory::KelvoAllocator m_SetAllocator{Kelvo::memory::kAnimationLabel};
    mutable Kelvo::AnimationSetBindings* m_AnimationSet = nullptr;
};

void RegisterAnimatorControllerClass();
