#pragma once
// The one list keeper of all Animators: those that animate physics are updated in the fixed
// step, all others once a frame after the scripts' Update, each list in two passes at the
// player loop's four animator hooks. An Animator knows its index in its list, so removal
// swaps the last entry into its place without a search.
#include <vector>

class Animator;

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

    const std::vector<Animator*>& GetNormalList() const { return m_Normal; }
    const std::vector<Animator*>& GetFixedList() const { return m_Fixed; }

    static void InitializeClass();
    static void CleanupClass();

private:
    std::vector<Animator*> m_Normal;
    std::vector<Animator*> m_Fixed;
};

AnimatorManager* GetAnimatorManager();

// Each frame, when on, logs every listed Animator's layers: state, next state, transition weight.
void SetAnimatorTrace(bool on, unsigned (*frameSource)());
