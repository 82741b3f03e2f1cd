#pragma once
// The one list keeper of all Animators: those that animate physics are updated in the fixed
// step, all others once a frame after the scripts' Update, each list in two passes at the
// player loop's four animator hooks. An Animator knows its index in its list, so removal
// swaps the last entry into its place without a search.
#include <vector>

#include "Runtime/Memory/STLAllocator.h"

class Animator;

// A list of Animators whose storage is charged to label 58 "DynamicArray".
using AnimatorList = std::vector<Animator*, STLAllocator<Animator*>>;

class AnimatorManager
{
public:
    virtual ~AnimatorManager() = default;
    virtual void FixedUpdateFirstPass();
    virtual void FixedUpdateSecondPass();
    virtual void UpdateFirstPass();
    virtual void UpdateSecondPass();

    // Lists an enabled Animator on an active game object with a controller.
    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);
    // Whether the per-frame passes run this frame (time moves, or only unscaled time does).
    static bool ShouldUpdate();

    const AnimatorList& GetNormalList() const { return m_Normal; }
    const AnimatorList& GetFixedList() const { return m_Fixed; }

    // The manager itself is charged to label 18 "Animation".
    static void InitializeClass();
    static void CleanupClass();

private:
    AnimatorList m_Normal{STLAllocator<Animator*>(kDynamicArrayLabel)};
    AnimatorList m_Fixed{STLAllocator<Animator*>(kDynamicArrayLabel)};
    static constexpr MemoryLabel kDynamicArrayLabel = 58;
};

AnimatorManager* GetAnimatorManager();

// Each frame, when on, logs every listed Animator's layers: state, next state, transition weight.
void SetAnimatorTrace(bool on, unsigned (*frameSource)());
