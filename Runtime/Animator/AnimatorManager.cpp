/*
 * Drives the animation of the listed Animators from the player loop. Four hook functions call the
 * manager's passes, which copy their list and hand it to Animator::UpdateAnimators: the first pass
 * evaluates, fires events and applies root motion, the second handles IK and writes poses and
 * values to the scene. Heavy stages run as one job per Animator and the caller waits for each
 * stage, so events, IK callbacks and scene writes happen between stages on the calling thread.
 * Those callbacks may unbind an Animator, which is why the bound state is asked again after them.
 */
#include "Runtime/Animator/AnimatorManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
AnimatorManager* g_AnimatorManager = nullptr;
// Negative uses the shared scheduler, 0 steps all Animators on the calling thread, a positive
// value uses g_OverrideScheduler.
int g_WorkerOverride = -1;
// The workers of a positive override: a scheduler of exactly that many, kept until the next.
std::unique_ptr<JobScheduler> g_OverrideScheduler;
bool g_AnimatorTrace = false;
unsigned (*g_AnimatorTraceFrame)() = nullptr;

// The hooks are plain function pointers without a receiver, so the manager is looked up at each
// call, and a hook without a manager does nothing.
void HookFixedFirstPass()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->FixedUpdateFirstPass();
}
void HookFixedSecondPass()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->FixedUpdateSecondPass();
}
void HookUpdateFirstPass()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdateFirstPass();
}
void HookUpdateSecondPass()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdateSecondPass();
}

void Append(AnimatorList& list, Animator& animator, bool fixed)
{
    const int index = static_cast<int>(list.size());
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(1, list.capacity() * 2));
    list.push_back(&animator);
    if (fixed)
        animator.SetFixedListIndex(index);
    else
        animator.SetNormalListIndex(index);
}

// Fills the gap with the last entry, so order is not kept: removing index 0 of A, B, C leaves C,
// B, and C now holds index 0. An entry that is itself the last gets its own index back, so the
// caller must reset the removed Animator's index to -1 afterwards, not before.
void RemoveAt(AnimatorList& list, int index, bool fixed)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    Animator* moved = list.back();
    list[static_cast<size_t>(index)] = moved;
    if (fixed)
        moved->SetFixedListIndex(index);
    else
        moved->SetNormalListIndex(index);
    list.pop_back();
}

// Collects the lines of all bound Animators and prints them in one call. A layer without a current
// state is left out; "-" stands for no running transition and "?" for a game object that is not
// resolved.
void TraceAnimators(const AnimatorList& list)
{
    if (!g_AnimatorTrace)
        return;
    const unsigned frame = g_AnimatorTraceFrame != nullptr ? g_AnimatorTraceFrame() : 0;
    std::string text;
    for (Animator* animator : list)
    {
        if (!animator->IsBoundNoBind())
            continue;
        const GameObject* gameObject = animator->GetGameObjectIfResolved();
        for (int layer = 0; layer < animator->GetLayerCount(); ++layer)
        {
            AnimatorStateRecord current, next;
            if (!animator->GetCurrentStateInfo(layer, current))
                continue;
            std::string name = animator->StateNameOfHash(static_cast<uint32_t>(current.pathHash));
            const bool moving = animator->GetNextStateInfo(layer, next);
            std::string nextName = moving ? animator->StateNameOfHash(static_cast<uint32_t>(next.pathHash)) : "-";
            text += FormatString("animator frame=%u object=%s layer=%d state=%s time=%.3f next=%s weight=%.3f\n", frame,
                                 gameObject != nullptr ? gameObject->GetName() : "?", layer, name.c_str(),
                                 static_cast<double>(current.normalizedTime), nextName.c_str(),
                                 static_cast<double>(animator->GetTransitionWeight(layer)));
        }
    }
    if (!text.empty())
        ConsolePrintf("%s", text.c_str());
}

// One stage over a set of Animators: one job each on the workers, the caller waiting.
template <void (Animator::*Step)()>
void RunStage(const std::vector<Animator*>& animators)
{
    if (animators.empty())
        return;
    // An override of 0 leaves the pointer null and so forces the loop below on the calling thread.
    // A single Animator takes that loop too, whatever the scheduler.
    JobScheduler* scheduler = g_WorkerOverride == 0  ? nullptr
                              : g_WorkerOverride > 0 ? g_OverrideScheduler.get()
                                                     : GetJobScheduler();
    if (scheduler == nullptr || animators.size() == 1)
    {
        for (Animator* animator : animators)
            (animator->*Step)();
        return;
    }
    // The jobs of one stage run side by side, so a Step must not change data that another
    // Animator's Step uses.
    const JobGroupID group = scheduler->BeginGroup(static_cast<int>(animators.size()));
    // A batch that got no group is refused by the scheduler: step it here instead.
    for (Animator* animator : animators)
        if (!scheduler->SubmitJob(
                group,
                [](void* data) -> void* {
                    (static_cast<Animator*>(data)->*Step)();
                    return nullptr;
                },
                animator, nullptr))
            (animator->*Step)();
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

bool HasControllerMemory(const Animator& animator) { return animator.IsBoundNoBind(); }

// Sets the flags for the IK and write stages that follow, so it must run before their jobs are
// submitted. The Animators must be bound, as avatarWorkspace is read without a check.
void SetRequests(const std::vector<Animator*>& animators, bool ik, bool write)
{
    for (Animator* animator : animators)
        if (Kelvo::ControllerWorkspace* workspace = animator->GetBindings().avatarWorkspace->m_ControllerWorkspace)
        {
            workspace->m_IKStageRequest = ik;
            workspace->m_WriteStageRequest = write;
        }
}
} // namespace

AnimatorManager* GetAnimatorManager() { return g_AnimatorManager; }

void SetAnimatorTrace(bool on, unsigned (*frameSource)())
{
    g_AnimatorTrace = on;
    g_AnimatorTraceFrame = frameSource;
}

void AnimatorManager::InitializeClass()
{
    if (g_AnimatorManager == nullptr)
        g_AnimatorManager = NewWithLabel<AnimatorManager>(Kelvo::memory::kAnimationLabel, __FILE__, __LINE__);
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    hooks.animatorFixedPass1 = &HookFixedFirstPass;
    hooks.animatorFixedPass2 = &HookFixedSecondPass;
    hooks.animatorPass1 = &HookUpdateFirstPass;
    hooks.animatorPass2 = &HookUpdateSecondPass;
}

void AnimatorManager::CleanupClass()
{
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    if (hooks.animatorPass1 == &HookUpdateFirstPass)
    {
        hooks.animatorFixedPass1 = nullptr;
        hooks.animatorFixedPass2 = nullptr;
        hooks.animatorPass1 = nullptr;
        hooks.animatorPass2 = nullptr;
    }
    if (g_AnimatorManager != nullptr)
    {
        // With an old index left in them, Animators that outlive the manager would be taken for
        // listed by AddAnimator of a later one and refused.
        for (Animator* animator : g_AnimatorManager->m_Normal)
            animator->SetNormalListIndex(-1);
        for (Animator* animator : g_AnimatorManager->m_Fixed)
            animator->SetFixedListIndex(-1);
    }
    DeleteWithLabel(g_AnimatorManager, Kelvo::memory::kAnimationLabel);
    g_AnimatorManager = nullptr;
}

// The conditions are tested at this moment only. When enabled state, activity, controller or
// update mode changes later, the Animator has to be removed and added again for the lists to
// follow.
void AnimatorManager::AddAnimator(Animator& animator)
{
    if (!animator.GetEnabled())
        return;
    GameObject* gameObject = animator.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Listed once only: a second entry would stay behind after the removal and dangle.
    if (animator.GetNormalListIndex() != -1 || animator.GetFixedListIndex() != -1)
        return;
    if (!animator.HasControllerReference())
        return;
    if (animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics)
        Append(m_Fixed, animator, true);
    else
        Append(m_Normal, animator, false);
}

// The stored index decides the list, not the update mode, which may have changed since the
// Animator was added. An Animator in no list has -1 twice and is left as it is.
void AnimatorManager::RemoveAnimator(Animator& animator)
{
    if (animator.GetNormalListIndex() != -1)
    {
        RemoveAt(m_Normal, animator.GetNormalListIndex(), false);
        animator.SetNormalListIndex(-1);
    }
    if (animator.GetFixedListIndex() != -1)
    {
        RemoveAt(m_Fixed, animator.GetFixedListIndex(), true);
        animator.SetFixedListIndex(-1);
    }
}

// With time scale 1 and a delta of 0 the frame is skipped. With time scale 0, a delta of 0 and
// 0.016 unscaled it runs, so Animators on unscaled time go on during a pause.
bool AnimatorManager::ShouldUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return false;
    if (time->GetDeltaTime() > 0.0f)
        return true;
    return std::fabs(time->GetTimeScale()) < 0.000001f && time->GetUnscaledDeltaTime() > 0.0;
}

void AnimatorManager::FixedUpdateFirstPass()
{
    TimeManager* time = GetTimeManagerPtr();
    if (m_Fixed.empty() || time == nullptr || time->GetFixedDeltaTime() == 0.0f)
        return;
    // A copy, because callbacks during the update may add or remove Animators, which reorders
    // m_Fixed or moves its storage while UpdateAnimators still walks the pointer.
    const AnimatorList list = m_Fixed;
    Animator::UpdateAnimators(list.data(), static_cast<int>(list.size()), true, false, time->GetFixedDeltaTime(), 0.0f);
}

void AnimatorManager::FixedUpdateSecondPass()
{
    TimeManager* time = GetTimeManagerPtr();
    if (m_Fixed.empty() || time == nullptr || time->GetFixedDeltaTime() == 0.0f)
        return;
    const AnimatorList list = m_Fixed;
    Animator::UpdateAnimators(list.data(), static_cast<int>(list.size()), false, true, time->GetFixedDeltaTime(), 0.0f);
}

void AnimatorManager::UpdateFirstPass()
{
    if (m_Normal.empty() || !ShouldUpdate())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const AnimatorList list = m_Normal;
    Animator::UpdateAnimators(list.data(), static_cast<int>(list.size()), true, false, time->GetDeltaTime(),
                              static_cast<float>(time->GetUnscaledDeltaTime()));
}

void AnimatorManager::UpdateSecondPass()
{
    if (m_Normal.empty() || !ShouldUpdate())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const AnimatorList list = m_Normal;
    Animator::UpdateAnimators(list.data(), static_cast<int>(list.size()), false, true, time->GetDeltaTime(),
                              static_cast<float>(time->GetUnscaledDeltaTime()));
    TraceAnimators(m_Normal);
}

// The same positive count keeps the running scheduler: 4 and 4 again builds one, 2 then replaces
// it, 0 or -1 drops it. Must not be called during a stage, as RunStage holds a raw pointer to the
// scheduler.
void Animator::SetWorkerOverride(int workers)
{
    if (workers > 0 && (g_OverrideScheduler == nullptr || g_OverrideScheduler->GetWorkerCount() != workers))
        g_OverrideScheduler = std::make_unique<JobScheduler>(workers, 4, -1);
    else if (workers <= 0)
        g_OverrideScheduler.reset();
    g_WorkerOverride = workers;
}

void Animator::UpdateAnimators(Animator* const* animators, int count, bool firstPass, bool secondPass, float dt,
                               float unscaledDt)
{
    if (animators == nullptr || count <= 0)
        return;
    if (firstPass)
    {
        std::vector<Animator*> bound;
        bound.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (animators[i]->IsBound())
                bound.push_back(animators[i]);
        const bool playing = IsWorldPlaying();
        // Set for the whole list before the jobs start. With dt 0 and unscaledDt 0.016, an
        // Animator on unscaled time gets 0.016 while the world plays; otherwise it gets dt like
        // the others.
        for (Animator* animator : bound)
            animator->GetBindings().avatarInput->m_DeltaTime =
                animator->GetUpdateMode() == kUpdateUnscaledTime && playing ? unscaledDt : dt;
        RunStage<&Animator::EvaluateJob>(bound);
        // A loop of its own, so all events go out before root motion is applied to any Animator of
        // the list.
        for (Animator* animator : bound)
            if (HasControllerMemory(*animator))
                animator->FireAnimationEvents();
        for (Animator* animator : bound)
            if (HasControllerMemory(*animator))
                animator->ApplyRootMotionToScene();
    }
    if (secondPass)
    {
        // human is a part of visible: the bound humanoids, which need the IK stages. Invisible
        // Animators drop out here, so this pass writes nothing for them.
        std::vector<Animator*> visible, human;
        visible.reserve(static_cast<size_t>(count));
        human.reserve(static_cast<size_t>(count));
        int maxLayers = 0;
        for (int i = 0; i < count; ++i)
        {
            Animator* animator = animators[i];
            if (!animator->IsBound() || !animator->IsVisible())
                continue;
            visible.push_back(animator);
            maxLayers = std::max(maxLayers, static_cast<int>(animator->GetBindings().controllerConstant->LayerCount()));
            if (animator->IsHuman() && animator->HumanoidBound())
                human.push_back(animator);
        }
        // The order matters: human Animators are in both lists, and the second call must come last
        // to leave their IK flag set.
        SetRequests(visible, false, true);
        SetRequests(human, true, true);
        // Each stage ends for the whole list before the next begins, so WriteJob has run for all
        // humanoids before the first IK callback is sent.
        RunStage<&Animator::HumanSkeletonJob>(human);
        RunStage<&Animator::IKJob>(human);
        RunStage<&Animator::WriteJob>(human);
        // One round per layer of the deepest visible controller. With controllers of 1 and 3
        // layers there are three rounds, and for layers 1 and 2 the first Animator gets no
        // callback and both its flags are false. In a round the callbacks come first, then the
        // jobs that work on what they set.
        for (int layer = 0; layer < maxLayers; ++layer)
        {
            std::vector<Animator*> still;
            still.reserve(human.size());
            for (Animator* animator : human)
            {
                if (!animator->IsBoundNoBind())
                    continue;
                const Kelvo::ControllerConstant& constant = *animator->GetBindings().controllerConstant;
                const bool ik = static_cast<uint32_t>(layer) < constant.LayerCount() &&
                                constant.Layer(static_cast<uint32_t>(layer))->m_IKPass;
                if (ik)
                    animator->SendAnimatorIK(layer);
                // The callback may have unbound this Animator, so its bindings must not be touched
                // before this second check.
                if (!animator->IsBoundNoBind())
                    continue;
                Kelvo::ControllerWorkspace* workspace = animator->GetBindings().avatarWorkspace->m_ControllerWorkspace;
                workspace->m_IKStageRequest = ik;
                workspace->m_WriteStageRequest = ik;
                still.push_back(animator);
            }
            RunStage<&Animator::IKJob>(still);
            RunStage<&Animator::WriteJob>(still);
            human.swap(still);
        }
        // Collected again, since IK callbacks may have unbound some of visible. Non-human
        // Animators get their first WriteJob here; human ones come with the flags of their last
        // layer round.
        std::vector<Animator*> writers;
        writers.reserve(visible.size());
        for (Animator* animator : visible)
            if (animator->IsBoundNoBind())
                writers.push_back(animator);
        RunStage<&Animator::WriteJob>(writers);
        for (Animator* animator : writers)
        {
            GameObject* gameObject = animator->GetGameObject();
            if (gameObject == nullptr || !gameObject->IsActive() || !animator->IsBoundNoBind())
                continue;
            const AnimatorBindingSet& b = animator->GetBindings();
            Transform* root = animator->GetAnimatorRoot();
            // With a transform hierarchy this branch sends the change notice and writes no pose.
            // Without one the skeleton pose is written, provided there is one and it is marked
            // ready.
            if (animator->GetHasTransformHierarchy())
            {
                if (root != nullptr)
                    Kelvo::GenericBindings::NotifyTransformsChanged(*root, *b.genericBindings, b.avatarBindings);
            }
            else if (b.avatarConstant != nullptr && b.avatarMemory->m_SkeletonPoseOutputReady &&
                     b.avatarOutput->m_SkeletonPose != nullptr && b.avatarBindings != nullptr)
                Kelvo::SkeletonBindings::WritePose(*b.avatarBindings, *b.avatarOutput->m_SkeletonPose);
            Kelvo::GenericBindings::WriteFloatValues(*b.genericBindings, *b.avatarOutput->m_Values);
            Kelvo::GenericBindings::WritePPtrValues(*b.genericBindings, *b.avatarOutput->m_Values);
            // An update with dt 0 leaves the mark, so the next one that moves time still counts as
            // the first.
            if (dt != 0.0f)
                b.avatarMemory->m_FirstEval = false;
        }
    }
}
