// The legacy Animation component: its stored form, culling by renderer visibility, the animation
// manager's update lists, the states of its clips, plays, cross-fades and queues, the update
// each frame or fixed step, and the state records the legacy network views exchange.
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveKeys.h"
#include "Runtime/Animation/AnimationInternal.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace AnimationUnit
{
// The animation manager's two update lists: components animated per frame and per fixed
// step. New members go to the front.
std::vector<Animation*>& FrameList()
{
    // Function statics, so the lists exist at their first use whatever the order of static
    // initialisation. They hold bare pointers; a component takes itself out in its destructor.
    static std::vector<Animation*> list;
    return list;
}
std::vector<Animation*>& PhysicsList()
{
    static std::vector<Animation*> list;
    return list;
}

AnimationStateNetworkProvider* g_NetworkProvider = nullptr;

double CurrentTime()
{
    // Without a time manager every time reads as 0, so states can still be built but do not
    // advance.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool NameLess(const std::string& a, const std::string& b) { return a < b; }

void ReportDefaultClipMissing(const Animation& animation)
{
    MOVRA_REPORT("Default clip could not be found in attached animations list.", kLogModeLog,
                 animation.GetInstanceID());
}

bool g_AnimationTrace = false;
unsigned (*g_AnimationTraceFrameSource)() = nullptr;
// A value no ordinary frame has, so the first frame traced counts as new even when its number is
// 0.
unsigned g_AnimationTraceLastFrame = ~0u;

void UpdateAllHook() { Animation::UpdateAll(); }

// A clip reference of the component: "PPtr<AnimationClip>" holding the file and path IDs.
template <class TransferFunction>
void TransferClipReference(TransferFunction& transfer, int32_t& id, const char* name, uint32_t metaFlags)
{
    // Only the type tree pass needs the field's name and type. The other passes handle the bare
    // reference and ignore both arguments.
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "PPtr<AnimationClip>", &id, metaFlags);
        TransferPPtrInstanceId(id, transfer);
        transfer.EndField();
    }
    else
        TransferPPtrInstanceId(id, transfer);
}

void RegisterAnimationRecord()
{
    // The record below names Behaviour as its base class, so that one has to be registered first.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Animation::kClassId, Behaviour::kClassId, Animation::GetClassStringStatic(), sizeof(Animation),
                  &ProduceObjectOf<Animation>, false);
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void InitializeAnimationClass()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::OnClipChanged);
    // A repeated initialisation keeps the provider it has instead of allocating a second one.
    if (g_NetworkProvider == nullptr)
    {
        g_NetworkProvider = new AnimationStateNetworkProvider();
        SetAnimationStateNetworkProvider(g_NetworkProvider);
    }
    GetPlayerLoopModuleHooks().legacyAnimationUpdate = &UpdateAllHook;
    // The registry exists before any component module hands it a binding.
    AnimationBindingRegistry::Get();
}

void CleanupAnimationClass()
{
    AnimationClip::SetClipChangedCallback(nullptr);
    // The hook, like the provider below, is cleared only while it is still the one set here, so a
    // replacement installed since stays in place.
    if (GetPlayerLoopModuleHooks().legacyAnimationUpdate == &UpdateAllHook)
        GetPlayerLoopModuleHooks().legacyAnimationUpdate = nullptr;
    // Components that still live keep their m_List value; their later RemoveFromManager simply
    // finds nothing to erase.
    FrameList().clear();
    PhysicsList().clear();
    if (g_NetworkProvider != nullptr)
    {
        if (GetAnimationStateNetworkProvider() == g_NetworkProvider)
            SetAnimationStateNetworkProvider(nullptr);
        delete g_NetworkProvider;
        g_NetworkProvider = nullptr;
    }
}
} // namespace AnimationUnit

using namespace AnimationUnit;

Animation::Animation(MemoryLabel label, int mode) : Behaviour(label, mode) {}

Animation::~Animation()
{
    // The renderers hold this object as callback data and the update lists hold its address, so
    // both must let go before the memory does.
    UnregisterRendererCallbacks();
    RemoveFromManager();
    m_Queue.clear();
    ReleaseStates();
}

void Animation::DestroyState(AnimationState* state)
{
    // An event handler may remove the state that is firing: it lives until the update ends.
    if (m_UpdateDepth > 0)
        m_Retired.push_back(state);
    else
        delete state;
}

void Animation::ReleaseStates()
{
    // Goes through DestroyState, so a release from inside an event handler only parks the states
    // in m_Retired.
    for (AnimationState* state : m_States)
        DestroyState(state);
    m_States.clear();
    m_Queue.clear();
    m_ActiveCount = 0;
    // During an update the parked states may still be in use further up the call stack;
    // UpdateAnimation deletes them when the outermost update ends.
    if (m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
    // Curves and transforms were bound for the states just dropped. Clearing them goes together
    // with the rebind flag, which asks for them to be built anew.
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_DirtyMask |= kDirtyRebind;
}

AnimationClip* Animation::GetDefaultClip() const
{
    // The clip is looked up by ID at each call, so one that has been destroyed or is of another
    // class gives null instead of a stale pointer.
    return m_Animation != 0 ? dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animation)) : nullptr;
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    Behaviour::Transfer(transfer);
    TransferClipReference(transfer, m_Animation, "m_Animation", 0x800);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        int32_t count = 0;
        int32_t entry = 0;
        transfer.BeginField("m_Animations", "vector", nullptr, 0x800);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        TransferClipReference(transfer, entry, "data", 0);
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        for (int32_t& id : m_Animations)
            TransferPPtrInstanceId(id, transfer);
    }
    else
    {
        int32_t count = static_cast<int32_t>(m_Animations.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            // A stored count is checked against the data, at 8 bytes a reference, before the
            // vector is sized. A damaged count thus reads as an empty list instead of a huge
            // allocation.
            if (!transfer.CheckStoredCount(count, 8))
                count = 0;
            m_Animations.assign(static_cast<size_t>(count), 0);
        }
        for (int32_t& id : m_Animations)
            TransferPPtrInstanceId(id, transfer);
    }
    // A remap pass is concerned with object references alone, so the plain values are left out of
    // it.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // Pads after the two flags so that the next integer starts on its boundary. Reading and
        // writing share this line, which keeps both at the same offset.
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
        if constexpr (TransferFunction::kIsReading)
        {
            // The stored values 2 and 3 load as 1; SetCullingType folds the same two when the type
            // is set at run time.
            if (m_CullingType == 2 || m_CullingType == 3)
                m_CullingType = 1;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::SetCullingType(int type)
{
    // The set-up of the old type is undone while m_CullingType still names it: its place in the
    // update list, or its renderer callbacks.
    if (m_CullingType == kAnimateAlways)
        RemoveFromManager();
    else if (m_CullingType == kAnimateWhenVisible)
        UnregisterRendererCallbacks();
    m_CullingType = type == 2 || type == 3 ? kAnimateWhenVisible : type;
    // With no states yet nothing is registered here; BuildAnimationStates does it once they exist.
    // Registering ends in SetVisible, which decides whether the component joins an update list.
    if (m_CullingType == kAnimateWhenVisible && !m_States.empty())
        RegisterRendererCallbacks();
    else if (m_CullingType == kAnimateAlways && m_List == kNoList)
        AddToManager();
}

namespace
{
void OnAnimationRendererEvent(void* userData, Object* renderer, int event)
{
    auto* animation = static_cast<Animation*>(userData);
    // One renderer coming into view settles the answer. One going out of view does not, as another
    // may still be visible, so then the whole set is asked.
    if (event == 0)
        animation->SetVisible(true);
    else if (event == 1)
        animation->CheckRenderersVisible();
    else if (event == kObjectEventWillDestroy)
    {
        // Taken out of the set before the check, so that the dying renderer is no longer asked
        // whether it is visible.
        animation->UnwatchRenderer(renderer);
        animation->CheckRenderersVisible();
    }
}

void CollectRenderers(Transform& transform, std::vector<Object*>& renderers)
{
    // Takes at most one renderer from each object, then goes down through its children, so the
    // whole hierarchy below the component counts toward its visibility.
    if (GameObject* gameObject = transform.GetGameObject())
        if (Component* renderer = gameObject->FindComponentDerived(Renderer::kClassId))
            renderers.push_back(renderer);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child, renderers);
}
} // namespace

void Animation::RegisterRendererCallbacks()
{
    // Clearing first means a repeated call does not attach the callback twice or keep renderers
    // that have left the hierarchy.
    UnregisterRendererCallbacks();
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return;
    CollectRenderers(*transform, m_Renderers);
    for (Object* renderer : m_Renderers)
        renderer->AddEvent(&OnAnimationRendererEvent, this);
    // Sets the starting visibility, as events only tell of later changes. A hierarchy without
    // renderers counts as not visible.
    CheckRenderersVisible();
}

void Animation::UnregisterRendererCallbacks()
{
    for (Object* renderer : m_Renderers)
        renderer->RemoveEvent(&OnAnimationRendererEvent, this);
    m_Renderers.clear();
}

void Animation::UnwatchRenderer(Object* renderer)
{
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        if (m_Renderers[i] == renderer)
        {
            // The order of the renderers carries no meaning, so the last one fills the gap. The
            // callback is not removed here, since the renderer is going away.
            m_Renderers[i] = m_Renderers.back();
            m_Renderers.pop_back();
            return;
        }
}

void Animation::CheckRenderersVisible()
{
    bool visible = false;
    for (Object* renderer : m_Renderers)
        visible = visible || static_cast<Renderer*>(renderer)->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_List != kNoList;
    // AddToManager takes the component off its list and puts it back only if it may animate, so
    // this one call serves both for coming into view and for leaving it.
    AddToManager();
    // A component that comes into view shows its current pose in the same frame.
    if (!wasListed && m_List != kNoList)
        UpdateAnimation(TimeNow());
}

void Animation::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // Loading may have changed the culling type, so the callbacks are dropped and set up again
    // from what was read.
    UnregisterRendererCallbacks();
    if (m_CullingType == kAnimateWhenVisible && !m_States.empty())
        RegisterRendererCallbacks();
    GameObject* gameObject = GetGameObject();
    if (!m_PlayAutomatically || (mode & 0xD) == 0 || gameObject == nullptr || !gameObject->IsActive() ||
        !IsWorldPlaying())
        return;
    AnimationClip* clip = GetDefaultClip();
    if (clip == nullptr)
        return;
    // GetStateByClip builds the states when there are none. A default clip that is not among the
    // attached animations has no state and is reported instead of played.
    if (AnimationState* state = GetStateByClip(clip))
        PlayStateWithMode(*state, kStopAllLayers);
    else
        ReportDefaultClipMissing(*this);
}

void Animation::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    // For mode 1 the playback is kept: states, queue and bindings stay as they are. In the other
    // modes the states stop and their bindings are given up.
    if (mode == 1)
        return;
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_DirtyMask |= kDirtyRebind;
}

void Animation::AddToManager()
{
    // Leaving first keeps the component in at most one list and in it only once, so this may be
    // called at any time to work out its place again.
    RemoveFromManager();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ListKind list = kFrameList;
    // While the world is not playing, an active object joins the frame list without regard to its
    // enabled flag, its states or culling.
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || m_States.empty() || IsCulled())
            return;
        list = m_AnimatePhysics ? kPhysicsList : kFrameList;
    }
    std::vector<Animation*>& members = list == kPhysicsList ? PhysicsList() : FrameList();
    members.insert(members.begin(), this);
    m_List = list;
}

void Animation::RemoveFromManager()
{
    if (m_List == kNoList)
        return;
    std::vector<Animation*>& list = m_List == kPhysicsList ? PhysicsList() : FrameList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_List = kNoList;
}

void Animation::SetAnimatePhysics(bool on)
{
    // An unlisted component only records the choice; AddToManager reads it when the component next
    // joins. A listed one moves over at once, without the checks made on joining.
    m_AnimatePhysics = on;
    if (m_List == kNoList)
        return;
    RemoveFromManager();
    std::vector<Animation*>& members = on ? PhysicsList() : FrameList();
    members.insert(members.begin(), this);
    m_List = on ? kPhysicsList : kFrameList;
}

void Animation::SetWrapMode(int mode)
{
    // Replaces the mode of every existing state, also where it came from the clip itself.
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::BuildAnimationStates()
{
    // States are built on first need, and the lookups by name, index or clip call this first. If
    // no attached clip is usable the vector stays empty, so the next call tries again and repeats
    // the warnings.
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = CurrentTime();
    m_States.reserve(m_Animations.size());
    for (int32_t id : m_Animations)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(id));
        if (clip == nullptr)
            continue;
        if (clip->GetAnimationType() != AnimationClip::kLegacy)
        {
            WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be "
                                             "marked as Legacy.",
                                             clip->GetName(), GetName()),
                                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins unless it is 0: with the component at 2, a clip at 0 gets 2
        // and a clip at 1 keeps 1.
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, now);
        m_States.push_back(state);
    }
    // The renderers are gathered once there are states to show, so those added since load count.
    if (m_CullingType == kAnimateWhenVisible)
        RegisterRendererCallbacks();
    m_DirtyMask |= kDirtyRebind | kDirtySort;
    // Must follow the filling of m_States, because in play AddToManager turns away a component
    // without states.
    AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[size_t(index)] : nullptr;
}

AnimationState* Animation::GetStateByClip(AnimationClip* clip)
{
    BuildAnimationStates();
    // The null test keeps a state that has no clip from matching a null argument.
    for (AnimationState* state : m_States)
        if (clip != nullptr && state->GetClip() == clip)
            return state;
    return nullptr;
}

bool Animation::HasState(const AnimationState* state) const
{
    // Compares addresses only and reads nothing from the state, so it can be asked about a pointer
    // that may not belong here.
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached "
                                   "to the same animation component.",
                                   state.GetName().c_str()),
                      GetInstanceID());
}

namespace AnimationUnit
{
void ReportNotFound(const Animation& animation, const std::string& name)
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\nPlease "
                                   "attach an animation clip with the name '%s' or call this function only for "
                                   "existing animations.",
                                   name.c_str(), name.c_str()),
                      animation.GetInstanceID());
}

// Remaining play time of a state: none ends by itself in the looping modes.
float RemainingTime(const AnimationState& state)
{
    // Infinity keeps an entry queued behind a looping state waiting for as long as that state is
    // enabled.
    if (state.GetWrapMode() >= kWrapLoop)
        return kStateInfinity;
    // With the range ending at 2.0 and the time at 1.5 this gives 0.5; a time of 2.25 gives -0.25,
    // which ProcessQueue takes as due.
    return static_cast<float>(state.GetRange().second - state.GetTime());
}
} // namespace AnimationUnit

void Animation::DropQueueEntry(size_t index)
{
    // Read before the erase, which removes the entry that holds the pointer.
    AnimationState* clone = m_Queue[index].state;
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(index));
    // A clone that never started would stay in the states for good: it goes with its entry.
    auto found = std::find(m_States.begin(), m_States.end(), clone);
    if (found == m_States.end())
        return;
    m_States.erase(found);
    DestroyState(clone);
    m_DirtyMask |= kDirtySort;
    m_ActiveCount = 0;
}

void Animation::CrossFade(AnimationState& target, int mode, bool dropQueued, float fadeLength)
{
    // A fade of 0.001 seconds or less switches at once. The negated comparison puts a NaN length
    // on that side too.
    const bool instant = !(fadeLength > 0.001f);
    const bool allLayers = (mode & kStopAllLayers) != 0;
    const double now = TimeNow();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        // Unless the mode covers all layers, only states in the target's layer are stopped or
        // faded, so a walk in one layer goes on while a wave starts in another.
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true, now);
            if (instant)
                state->SetWeightImmediate(1.0f);
            else
                state->SetupFade(false, 1.0f, fadeLength);
            state->SetFadeOutLength(fadeLength);
        }
        else if (instant)
        {
            // Stopping alone is not enough for an instant switch: the weight is set to 0 as well,
            // so the state does not keep its old share.
            state->Stop();
            state->SetWeight(0.0f);
        }
        else
            state->SetupFade(true, 0.0f, fadeLength);
    }
    if (dropQueued)
    {
        // From the back, so that erasing an entry does not shift those still to be visited.
        for (size_t i = m_Queue.size(); i-- > 0;)
        {
            AnimationState* clone = m_Queue[i].state;
            // A queued clone played by its own name keeps its entry: dropping it would end that play at once.
            if (clone == &target || (!allLayers && clone->GetLayer() != target.GetLayer()))
                continue;
            // The clone is only marked here. UpdateAnimationStates takes marked states out of
            // m_States and destroys them on its next pass, so this loop leaves that vector alone.
            clone->Stop();
            clone->m_Flags |= AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForDestroy;
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!found)
        ReportNotAttached(target);
}

void Animation::CrossFadeState(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return;
    }
    CrossFade(*state, mode, true, fadeLength);
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    BuildAnimationStates();
    if (!HasState(&state))
    {
        ReportNotAttached(state);
        return nullptr;
    }
    AnimationState* clone = new AnimationState();
    // A clone of "Run" is named "Run - Queued Clone", so a lookup by "Run" still finds the
    // original. The parent name set below ties the two together for StopState and IsPlayingState.
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), TimeNow(), true);
    clone->m_ParentName = state.GetName();
    clone->m_Layer = state.GetLayer();
    // Cleared so that the next update collects no dirty bits from the new clone. The component is
    // flagged for sorting only, and the slots shared below serve until a rebind.
    clone->m_DirtyMask = 0;
    // The clone drives what its parent drives until the next rebind gives it its own slots.
    clone->m_Slots = state.m_Slots;
    m_States.push_back(clone);
    m_DirtyMask |= kDirtySort;
    return clone;
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
        return nullptr;
    // The component owns the clone and destroys it after it stops, so the pointer returned is good
    // only until then.
    clone->m_Flags |= AnimationState::kDestroyWhenStopped;
    // An entry that completes others waits for ProcessQueue. Any other queue mode starts the clone
    // now, and that cross-fade also drops queued clones within its reach.
    if (queueMode == kCompleteOthers)
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    else
        CrossFade(*clone, playMode, true, fadeLength);
    return clone;
}

AnimationState* Animation::QueueCrossFadeState(const std::string& name, int queueMode, int playMode, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return nullptr;
    }
    return QueueCrossFade(*state, queueMode, playMode, fadeLength);
}

void Animation::PlayStateWithMode(AnimationState& state, int mode)
{
    if (mode == kPlayQueued)
        QueueCrossFade(state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFade(state, mode, true, 0.0f);
}

bool Animation::Play(const std::string& name, int mode)
{
    // True even for a missing name: scripts rely on it.
    if (mode == kPlayQueued)
        QueueCrossFadeState(name, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFadeState(name, 0.0f, mode);
    return true;
}

bool Animation::PlayDefault(int mode)
{
    AnimationClip* clip = GetDefaultClip();
    // No default clip is a quiet false, while a default clip that is not attached is reported.
    // Play with a name differs in returning true either way.
    if (clip == nullptr)
        return false;
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        ReportDefaultClipMissing(*this);
        return false;
    }
    PlayStateWithMode(*state, mode);
    return true;
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!HasState(&state))
    {
        ReportNotAttached(state);
        return;
    }
    // Blending leaves the other states as they are; this state is enabled and its weight moves
    // toward the target.
    state.SetEnabled(true, TimeNow());
    state.SetupFade(false, targetWeight, fadeLength);
    state.SetFadeOutLength(fadeLength);
}

void Animation::BlendState(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(*this, name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

bool Animation::ProcessQueue()
{
    // The remaining times are worked out once for all layers and once for the last layer asked
    // about, then reused until an entry starts.
    bool started = false;
    bool allValid = false;
    float allRemaining = 0.0f;
    bool layerValid = false;
    int layerComputed = 0;
    float layerRemaining = 0.0f;
    // The largest remaining time of the enabled states (below 0 when all are past their end), 0 with none.
    auto remainingOf = [this](bool allLayers, int layer) {
        float remaining = 0.0f;
        bool any = false;
        for (const AnimationState* state : m_States)
            if (state->IsEnabled() && (allLayers || state->GetLayer() == layer))
            {
                const float own = RemainingTime(*state);
                // The first state sets the value instead of competing with 0, so a time past the
                // end stays negative.
                remaining = any ? std::max(remaining, own) : own;
                any = true;
            }
        return remaining;
    };
    size_t i = 0;
    while (i < m_Queue.size())
    {
        // A copy, because the entry is erased from the queue before CrossFade uses its values.
        const QueuedAnimation entry = m_Queue[i];
        float remaining;
        if (entry.playMode != kStopAllLayers)
        {
            if (!layerValid || layerComputed != entry.state->GetLayer())
            {
                layerComputed = entry.state->GetLayer();
                layerRemaining = remainingOf(false, layerComputed);
                layerValid = true;
            }
            remaining = layerRemaining;
        }
        else
        {
            if (!allValid)
            {
                allRemaining = remainingOf(true, 0);
                allValid = true;
            }
            remaining = allRemaining;
        }
        // Starts early enough to overlap: with a fade of 0.3 the entry waits while 0.5 seconds
        // remain and starts at 0.25. With nothing enabled the remaining time is 0, so an entry
        // with a fade of 0 or more starts at once.
        if (remaining <= entry.fadeLength)
        {
            // The entry leaves the queue before its clone starts, and CrossFade is told not to
            // drop queued clones, so those behind it keep their turn.
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            // The clone just started now counts as playing, so both cached times are out of date.
            // The next entry then waits for this clone instead of starting along with it.
            allValid = layerValid = false;
            started = true;
            // The next entry has moved into this index, so i stays where it is.
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::SyncLayer(int layer)
{
    // Keeps the layers sorted and without duplicates, so syncing a layer twice has no further
    // effect.
    auto at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

void Animation::SyncLayerTimes(int layer)
{
    // Speeds and times are averaged as fractions of each range, weighted by state. Take two states
    // of equal weight and speed 1, with stops 1 and 2 and times 0.5 and 1.5. The time fractions
    // 0.5 and 0.75 average 0.625, and the speeds 1 and 0.5 average 0.75. Scaled back, the times
    // become 0.625 and 1.25 and the speeds 0.75 and 1.5, so both cycles run in step.
    double speedSum = 0.0;
    double timeSum = 0.0;
    double weightSum = 0.0;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const double stop = state->GetRange().second;
        // A range stop of 0 has no normalised time: such a state does not take part.
        if (!(std::fabs(stop) > 0.0))
            continue;
        // A negative weight counts as none, since it could pull the sum toward zero and throw the
        // averages off.
        const double w = std::max(state->GetWeight(), 0.0f);
        speedSum += w * state->GetSpeed() / stop;
        timeSum += w * (state->GetTime() / stop);
        weightSum += w;
    }
    // With almost no weight in the layer the division would be meaningless, so the states keep
    // their own times and speeds.
    if (!(weightSum > 1e-4))
        return;
    // States of weight 0 had no say in the average but are set here too, so one that is about to
    // fade in is already in step.
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const double stop = state->GetRange().second;
        if (!(std::fabs(stop) > 0.0))
            continue;
        state->SetEffectiveSpeed(static_cast<float>(speedSum / weightSum * stop));
        state->SetTime(static_cast<float>(timeSum / weightSum * stop));
    }
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    // Taken from the back until empty. DropQueueEntry also destroys each clone, which otherwise
    // would wait among the states without ever being started.
    while (!m_Queue.empty())
        DropQueueEntry(m_Queue.size() - 1);
}

void Animation::StopState(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetMatchName() == name)
            state->Stop();
    // Queued clones are found by the name of the state they were made from, so stopping "Run" also
    // cancels a "Run" that has yet to start.
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (m_Queue[i].state->GetParentName() == name)
            DropQueueEntry(i);
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0f);
}

void Animation::RewindState(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
        {
            state->SetTime(0.0f);
            return;
        }
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingState(const std::string& name) const
{
    for (const AnimationState* state : m_States)
        if (state->GetName() == name)
        {
            if (state->IsEnabled())
                return true;
            // Only the first state of that name is asked; if it is idle, a clone of it may still
            // be playing, which the second loop finds.
            break;
        }
    for (const AnimationState* state : m_States)
        if (state->IsClone() && state->GetParentName() == name && state->IsEnabled())
            return true;
    return false;
}

void Animation::AddClip(AnimationClip* clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (clip == nullptr)
        return;
    if (clip->GetAnimationType() != AnimationClip::kLegacy)
    {
        WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked "
                                         "as Legacy.",
                                         clip->GetName(), GetName()),
                            clip->GetInstanceID());
        return;
    }
    // The two extreme integers stand for the whole clip, so a range is in force as soon as either
    // end differs from them.
    const bool range = firstFrame != INT32_MIN || lastFrame != INT32_MAX;
    const float rate = clip->GetSampleRate();
    if ((range || addLoopFrame) && !(rate > 0.0f && std::isfinite(rate)))
    {
        // Frames mean nothing without a rate: nothing is added rather than a clip of NaN times.
        ErrorStringObject(FormatString("The AnimationClip '%s' has no usable frame rate (%g), so frames %d to %d "
                                       "cannot be cut from it.",
                                       clip->GetName(), static_cast<double>(rate), firstFrame, lastFrame),
                          GetInstanceID());
        return;
    }
    // The clip itself is attached when it is used whole under its own name. Otherwise a copy is
    // made, so the rename and the cut leave the original clip as it was.
    if (addLoopFrame || range || name != clip->GetName())
    {
        AnimationClip* copy = dynamic_cast<AnimationClip*>(
            ProduceObject(AnimationClip::kClassId, 0, GetMemoryLabel(), kCreateObjectDefault));
        if (copy == nullptr)
            return;
        CopySerializedData(*clip, *copy);
        copy->SetName(name.c_str());
        if (range || addLoopFrame)
        {
            // The copy brought the full curves along. They are emptied before the wanted range is
            // cut from the source, while the other copied settings stay.
            copy->ClearCurves();
            // Frames become seconds through the sample rate: 30 to 60 at 30 frames a second is 1.0
            // to 2.0. The division is in double because a float cannot hold every 32-bit frame
            // number exactly.
            CopyClipTimeRange(*clip, *copy, addLoopFrame, static_cast<float>(static_cast<double>(firstFrame) / rate),
                              static_cast<float>(static_cast<double>(lastFrame) / rate));
            copy->ClipWasModified(true);
        }
        clip = copy;
    }
    // A clip held under the same name is replaced in its place, so a name taken over this way does
    // not get a second entry and the order is kept.
    bool replaced = false;
    for (size_t i = 0; i < m_Animations.size() && !replaced; ++i)
    {
        AnimationClip* held = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animations[i]));
        if (held != nullptr && name == held->GetName())
        {
            m_Animations[i] = clip->GetInstanceID();
            replaced = true;
        }
    }
    if (!replaced)
        m_Animations.push_back(clip->GetInstanceID());
    // With no states yet nothing more is needed, as BuildAnimationStates will make one from the
    // list just changed.
    if (m_States.empty())
        return;
    m_DirtyMask |= kDirtyRebind | kDirtySort;
    // The old state of that name goes before the new one is added, so GetState does not find the
    // replaced clip.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
        {
            DestroyState(m_States[i]);
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_ActiveCount = 0;
            break;
        }
    }
    AnimationState* state = new AnimationState();
    state->Init(name, clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, TimeNow());
    m_States.push_back(state);
}

void Animation::RemoveClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return;
    const int32_t id = clip->GetInstanceID();
    const size_t before = m_Animations.size();
    // Removes every entry with this ID, so a clip attached more than once is gone after one call.
    // If none was there, the states are not touched.
    m_Animations.erase(std::remove(m_Animations.begin(), m_Animations.end(), id), m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        // Matching by clip also catches queued clones, as a clone plays the same clip as its
        // parent.
        if (m_States[i]->GetClip() == clip)
        {
            AnimationState* state = m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            // Queue entries hold a bare pointer to their state, so they must go before the state
            // is destroyed.
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
        }
    }
    m_ActiveCount = 0;
    m_DirtyMask |= kDirtyRebind | kDirtySort;
}

void Animation::RemoveClipByName(const std::string& name)
{
    const size_t before = m_Animations.size();
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        // An ID whose clip can no longer be found has no name to compare and stays in the list.
        AnimationClip* held = dynamic_cast<AnimationClip*>(FindObjectByInstanceId(m_Animations[i]));
        if (held != nullptr && name == held->GetName())
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetName() == name)
        {
            AnimationState* state = m_States[i];
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
        }
    }
    m_ActiveCount = 0;
    m_DirtyMask |= kDirtyRebind | kDirtySort;
}

void Animation::SortStates()
{
    // Higher layers come first, and within a layer the names run backwards: "Idle" and "Run" in
    // layer 0 with "Aim" in layer 1 become Aim, Run, Idle. Equal keys keep the order they had.
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return NameLess(b->GetName(), a->GetName());
    });
    m_DirtyMask &= ~kDirtySort;
    m_ActiveCount = 0;
}

// Inside an update this is the time of that update, so whatever an event handler starts begins at
// the very time the other states are advanced to.
double Animation::TimeNow() const { return m_UpdateDepth > 0 ? m_UpdateTime : CurrentTime(); }

void Animation::UpdateAnimation(double currentTime)
{
    // Updates can nest, for instance when a handler makes the component visible, so the outer time
    // is kept and put back afterwards.
    const double outerTime = m_UpdateTime;
    m_UpdateTime = currentTime;
    ++m_UpdateDepth;
    UpdateAnimationStates(currentTime);
    m_UpdateTime = outerTime;
    // Only the outermost update deletes the retired states; an inner one might free a state the
    // outer loop is still working on.
    if (--m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_Retired)
            delete state;
        m_Retired.clear();
    }
}

void Animation::UpdateAnimationStates(double currentTime)
{
    // Synced layers are brought into step before the states advance, so their times move on from
    // common positions at matched speeds.
    for (int layer : m_SyncedLayers)
        SyncLayerTimes(layer);
    bool sample = false;
    std::vector<AnimationState*> justStopped;
    // By index: event handlers may add states.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        // Remembers the states that stopped in this step, as they still owe one last pose. Those
        // already marked for destruction are left out.
        if (state->IsEnabled() && state->UpdateTime(currentTime, this) && !state->IsMarkedForDestroy())
            justStopped.push_back(state);
        // Without an enabled state of noticeable weight there is nothing to show, and the sampling
        // is skipped unless the queue or a final pose asks for it.
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightThreshold)
            sample = true;
        m_DirtyMask |= state->TakeDirtyMask();
        if (state->IsMarkedForDestroy())
        {
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            // The pointer is taken out of the local list and the queue before the state is given
            // up, so the steps below do not meet it again.
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            DestroyState(state);
            m_DirtyMask |= kDirtySort;
            m_ActiveCount = 0;
            // The next state has moved into this index. At index 0 the unsigned value wraps round
            // and the loop's increment brings it back to 0.
            --i;
        }
    }
    // Runs after the states have advanced, so remaining times are current and an animation that
    // starts now is sampled in the same update.
    if (ProcessQueue())
        sample = true;
    for (AnimationState* state : justStopped)
    {
        // Brackets the sampling: states that just ended take part once more, so that their end
        // pose is applied, and are released from it below.
        state->BeginFinalSample();
        sample = true;
    }
    if (sample)
        SampleInternal();
    for (AnimationState* state : justStopped)
        state->EndFinalSample();
}

void Animation::UpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    // The same hook serves both kinds of step; the time manager says which one is running, and
    // only that list is visited.
    const bool fixedStep = time != nullptr && time->IsUsingFixedTimeStep();
    std::vector<Animation*>& members = fixedStep ? PhysicsList() : FrameList();
    // A copy: a component may leave the list while another one updates (and is skipped), one
    // that joins is first visited at the next call.
    const std::vector<Animation*> list = members;
    const double now = CurrentTime();
    for (Animation* animation : list)
    {
        // The address is looked for in the live list before it is used, because an earlier
        // component's update may have destroyed this one. Its destructor took it off the list.
        const std::vector<Animation*>& current = fixedStep ? PhysicsList() : FrameList();
        if (std::find(current.begin(), current.end(), animation) != current.end())
            animation->UpdateAnimation(now);
    }
    // Traced on frame steps only, and once per frame number. Without a frame source the number
    // stays 0, so a single report is written after tracing is set.
    if (g_AnimationTrace && !fixedStep)
    {
        const unsigned frame = g_AnimationTraceFrameSource != nullptr ? g_AnimationTraceFrameSource() : 0;
        if (frame != g_AnimationTraceLastFrame)
        {
            g_AnimationTraceLastFrame = frame;
            const std::string text = DescribePlayingAnimationStates(frame);
            if (!text.empty())
                ConsolePrintf("%s", text.c_str());
        }
    }
}

// Legacy networking

int AnimationStateNetworkProvider::GetStateCount(Movra::Component& component)
{
    // A component of another class has no states rather than being read as one.
    Animation* animation = dynamic_cast<Animation*>(&component);
    return animation != nullptr ? animation->GetStateCount() : 0;
}

void AnimationStateNetworkProvider::WriteStates(Movra::Component& component, NetworkAnimationState* records, int count)
{
    Animation* animation = dynamic_cast<Animation*>(&component);
    if (animation == nullptr)
        return;
    // At most one record per state, whatever count a caller passes.
    count = std::min(count, animation->GetStateCount());
    for (int i = 0; i < count; ++i)
    {
        // Records match states by position alone, so both ends need the same states in the same
        // order. Records beyond the last state are left as they were.
        const AnimationState* state = animation->GetStateAtIndex(i);
        records[i].enabled = state->IsEnabled();
        records[i].weight = state->GetWeight();
        records[i].time = static_cast<float>(state->GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Movra::Component& component, const NetworkAnimationState* records,
                                               int count)
{
    Animation* animation = dynamic_cast<Animation*>(&component);
    if (animation == nullptr)
        return;
    count = std::min(count, animation->GetStateCount());
    const double now = CurrentTime();
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = animation->GetStateAtIndex(i);
        state->SetEnabled(records[i].enabled, now);
        state->SetWeight(records[i].weight);
        state->SetTime(records[i].time);
    }
}

void SetAnimationTrace(bool enabled, unsigned (*frameSource)())
{
    g_AnimationTrace = enabled;
    g_AnimationTraceFrameSource = frameSource;
    // Forgetting the last frame lets a newly set trace report even the frame that was reported
    // before.
    g_AnimationTraceLastFrame = ~0u;
}

std::string DescribePlayingAnimationStates(unsigned frame)
{
    std::string text;
    // A copy of both lists, because GetStateCount below may build states and so call AddToManager,
    // which changes the lists during the walk.
    std::vector<Animation*> listed = FrameList();
    listed.insert(listed.end(), PhysicsList().begin(), PhysicsList().end());
    for (Animation* animation : listed)
    {
        for (int i = 0; i < animation->GetStateCount(); ++i)
        {
            AnimationState* state = animation->GetStateAtIndex(i);
            if (state == nullptr || !state->IsEnabled())
                continue;
            text += FormatString("anim frame=%u object=%s state=%s time=%.3f weight=%.3f layer=%d\n", frame,
                                 animation->GetName(), state->GetName().c_str(), static_cast<double>(state->GetTime()),
                                 static_cast<double>(state->GetWeight()), state->GetLayer());
        }
    }
    return text;
}

void RegisterAnimationClasses()
{
    AddClassRegistration(Animation::kClassId, &RegisterAnimationRecord, &InitializeAnimationClass, nullptr,
                         &CleanupAnimationClass);
    RegisterAnimationClipClass();
    RegisterAvatarClass();
}
