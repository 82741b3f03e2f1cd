// Internal calls of AnimationCurve, AnimationClip, AnimationEvent (its record), Animation and
// AnimationState (legacy animation). A managed AnimationState holds its native state's address,
// and the state holds the wrapper alive; a destroyed state clears the address, so the managed
// object then fails cleanly.
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animator/KelvoAnimation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace AnimationBindings
{
namespace
{
// Memory label of clips made by scripts (the label of script-made assets).
constexpr int kClipMemoryLabel = 40;

// The managed Keyframe's layout.
struct ManagedKeyframe
{
    // Tangents here are the slopes of the native key: inTangent pairs with inSlope and outTangent
    // with outSlope. ManagedKeyOf and AnimationCurve_Init do the two directions of that copy, so a
    // field added here has to be added in both.
    float time;
    float value;
    float inTangent;
    float outTangent;
};
// The size is also the stride given to ArrayElementAddress, so key 3 of a managed array is read at
// byte 48 of its elements. Padding or an extra field would shift each key after the first.
static_assert(sizeof(ManagedKeyframe) == 16, "a managed key is four floats");

// Byte offset of a field of an engine class, found once.
int EngineFieldOffset(const char* className, const char* fieldName)
{
    // A missing class and a missing field end in the same error, because a null class gives a null
    // field. The lookup goes by name, so renaming the managed field breaks the binding at run time
    // and not at build time.
    ScriptingClassPtr klass = ScriptApi::FindClassInEngineAssembly(className, true);
    ScriptingFieldPtr field = klass != nullptr ? ScriptApi::FieldByName(klass, fieldName) : nullptr;
    if (field == nullptr)
        ScriptApi::RaiseMovraException("The managed %s class has no field %s", className, fieldName);
    // The offset has to count from the start of the managed object, header included, because
    // FieldAt adds it to the object pointer itself.
    return ScriptApi::FieldOffset(field);
}

// Gives a reference into the managed object's own memory, with no check of null, type or offset;
// callers test the object first. In this unit it is used with intptr_t for the fields that hold a
// native address.
template <class T>
T& FieldAt(ScriptingObjectPtr object, int offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// Managed null and the empty string become the same native value, so the setters and lookups by
// name below cannot tell them apart.
std::string Utf8OrEmpty(ScriptingStringPtr text) { return text != nullptr ? ScriptApi::StringToUtf8(text) : std::string(); }

// --- AnimationCurve ---

// The native curves that managed curves own, until their clean-up frees them. A managed
// curve still alive when the process ends is never finalised; listing its record keeps it
// owned rather than lost. Finalisers may run on any attached thread.
std::mutex g_LiveCurvesMutex;
// Holds a curve's address from NewOwnedCurve until DeleteOwnedCurve and is guarded by the mutex
// above. The set does not delete what is left in it.
std::unordered_set<AnimationCurve*> g_LiveCurves;

// Pairs with DeleteOwnedCurve: a curve made here has to be freed there, or its address stays in
// the set after the memory is gone.
AnimationCurve* NewOwnedCurve()
{
    auto* curve = new AnimationCurve();
    std::lock_guard<std::mutex> lock(g_LiveCurvesMutex);
    g_LiveCurves.insert(curve);
    return curve;
}

void DeleteOwnedCurve(intptr_t& slot)
{
    // Takes the slot by reference so that the managed field itself is cleared along with the
    // record it named.
    auto* curve = reinterpret_cast<AnimationCurve*>(slot);
    // Cleared: a second clean-up, or a call after it, finds no record rather than a freed one.
    slot = 0;
    if (curve == nullptr)
        return;
    {
        // The lock covers the set alone and ends with this block, so the curve's destructor runs
        // without holding up other threads that make or free curves.
        std::lock_guard<std::mutex> lock(g_LiveCurvesMutex);
        g_LiveCurves.erase(curve);
    }
    delete curve;
}

int CurvePtrOffset()
{
    // A function-local static is initialised on first use and C++ makes that thread-safe, so the
    // lookup by name is not repeated for each call and finalisers on other threads may arrive here
    // first.
    static const int offset = EngineFieldOffset("AnimationCurve", "m_Ptr");
    return offset;
}

AnimationCurve& ThisCurve(ScriptingObjectPtr self)
{
    // Null self and a cleared or unset address raise the same error. The code after a raise relies
    // on it not returning: the next statement already reads through self, and the last one
    // dereferences the curve.
    if (self == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    auto* curve = reinterpret_cast<AnimationCurve*>(FieldAt<intptr_t>(self, CurvePtrOffset()));
    if (curve == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *curve;
}

// Makes the native curve from the keys (null: empty), sorted by time; keys of equal times are
// all kept, in no defined order.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    // Null is tested before the slot is formed, as FieldAt would otherwise give an address near
    // zero.
    if (self == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    intptr_t& slot = FieldAt<intptr_t>(self, CurvePtrOffset());
    // A second Init would otherwise lose the first record.
    DeleteOwnedCurve(slot);
    auto* curve = NewOwnedCurve();
    // The slot is filled before the keys are read. If storing them raises an error further down,
    // the managed object already owns the curve and its clean-up can still free it.
    slot = reinterpret_cast<intptr_t>(curve);
    // Null keys count as zero keys, so the object still gets a curve of its own: its length is
    // then 0, and later calls do not raise the null-reference error.
    const int count = keys != nullptr ? static_cast<int>(ScriptApi::ArrayLength(keys)) : 0;
    std::vector<Keyframe> natives;
    natives.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const auto* key = static_cast<const ManagedKeyframe*>(ScriptApi::ArrayElementAddress(keys, i, sizeof(ManagedKeyframe)));
        // A time that is not a number has no place in the order (and would break the sort).
        if (std::isnan(key->time))
            continue;
        // Only time and value go through the constructor; the slopes are set afterwards from the
        // managed tangents.
        Keyframe native(key->time, key->value);
        native.inSlope = key->inTangent;
        native.outSlope = key->outTangent;
        natives.push_back(native);
    }
    // Reached for null, for an empty array and when each key's time was not a number. The curve
    // stays bound and empty.
    if (natives.empty())
        return;
    // A reference to the curve's own array: the insertion and the sort below change the keys
    // behind the curve's back, which is why its cache has to be reset by hand.
    KeyframeArray<float>& stored = curve->GetKeys();
    if (stored.InsertRange(stored.end(), natives.data(), natives.data() + natives.size()) == nullptr)
        ScriptApi::RaiseMovraException("The keys of an animation curve could not be stored");
    curve->ResetCache();
    // Sorts the stored keys in place, so times 2, 0, 1 become 0, 1, 2 with each value and its
    // slopes moving along with the time. The comparison needs times that can be ordered, which the
    // test for not-a-number above ensures.
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // The sort has moved keys since the last reset, so whatever the curve caches about them has to
    // be dropped again before the first evaluation.
    curve->ResetCache();
}

// Unlike Init, null is let pass without an error. A curve already cleaned up is harmless too,
// since DeleteOwnedCurve finds 0 in the slot and returns.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    DeleteOwnedCurve(FieldAt<intptr_t>(self, CurvePtrOffset()));
}

// The curve is looked up anew on each call through ThisCurve, so a curve that was cleaned up
// raises an error here instead of being evaluated.
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time) { return ThisCurve(self).Evaluate(time); }
int32_t AnimationCurve_get_length(ScriptingObjectPtr self) { return ThisCurve(self).GetKeyCount(); }

ManagedKeyframe ManagedKeyOf(const Keyframe& key) { return ManagedKeyframe{key.time, key.value, key.inSlope, key.outSlope}; }

// Valid indices run from 0 to the key count less one: with 3 keys, 2 is answered and 3 raises. For
// -1 on a curve that has been cleaned up, the index error wins over the null-reference error. The
// key comes back by value, so changing it leaves the curve as it was.
ManagedKeyframe AnimationCurve_GetKey_Internal(ScriptingObjectPtr self, int32_t index)
{
    // A negative index is refused before the handle is looked at.
    if (index < 0)
        ScriptApi::RaiseIndexOutOfRange("GetKey");
    AnimationCurve& curve = ThisCurve(self);
    if (index >= curve.GetKeyCount())
        ScriptApi::RaiseIndexOutOfRange("GetKey");
    return ManagedKeyOf(curve.GetKey(index));
}

// Answers a new managed array filled with copies, so writing to its elements does not change the
// curve. An empty curve asks for an array of length 0 and does not answer null.
ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = ThisCurve(self);
    ScriptingManager* manager = GetScriptingManager();
    // The class kept by the scripting manager is preferred; the search by name covers a manager
    // that does not exist or has no Keyframe class.
    ScriptingClassPtr klass = manager != nullptr ? manager->GetCommonClasses().keyframe : nullptr;
    if (klass == nullptr)
        klass = ScriptApi::FindClassInEngineAssembly("Keyframe", true);
    if (klass == nullptr)
        ScriptApi::RaiseMovraException("The managed Keyframe class is not loaded");
    const int count = curve.GetKeyCount();
    ScriptingArrayPtr keys = ScriptApi::NewArray(klass, count);
    for (int i = 0; i < count; ++i)
        *static_cast<ManagedKeyframe*>(ScriptApi::ArrayElementAddress(keys, i, sizeof(ManagedKeyframe))) =
            ManagedKeyOf(curve.GetKey(i));
    return keys;
}

// --- AnimationClip ---

::AnimationClip& ThisClip(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<::AnimationClip>(self); }

// The managed clip already exists and is passed in as self; this makes its native half. Binding
// self is what joins the two: GetScriptingWrapper would make another managed object for the new
// clip.
void AnimationClip_Internal_CreateAnimationClip(ScriptingObjectPtr self)
{
    Object* object = ProduceObject(::AnimationClip::kClassId, 0, kClipMemoryLabel, kCreateObjectDefault);
    if (object == nullptr)
        ScriptApi::RaiseMovraException("An animation clip could not be made");
    // Bound before OnAfterLoad, so the clip already has its managed object when that step runs.
    BindScriptingWrapper(self, object);
    object->OnAfterLoad(4);
}

// These accessors resolve the native clip on each call and keep no pointer between calls, as the
// clip may be destroyed while its managed object lives on.
float AnimationClip_get_length(ScriptingObjectPtr self) { return ThisClip(self).GetLength(); }
int32_t AnimationClip_get_wrapMode(ScriptingObjectPtr self) { return ThisClip(self).GetWrapMode(); }
void AnimationClip_set_wrapMode(ScriptingObjectPtr self, int32_t mode) { ThisClip(self).SetWrapMode(mode); }
// The INTERNAL_CALL_ part belongs to the registered name, which the table at the end builds from
// the function's own name. Renaming the function changes the name it is registered under.
void AnimationClip_INTERNAL_CALL_ClearCurves(ScriptingObjectPtr self) { ThisClip(self).ClearCurves(); }
// The managed frame rate is the clip's sample rate under another name; both directions pass the
// number through unchanged.
float AnimationClip_get_frameRate(ScriptingObjectPtr self) { return ThisClip(self).GetSampleRate(); }
void AnimationClip_set_frameRate(ScriptingObjectPtr self, float rate) { ThisClip(self).SetSampleRate(rate); }
void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(ScriptingObjectPtr self)
{
    ThisClip(self).EnsureQuaternionContinuity();
}

// The managed Bounds' layout: centre, then extents.
struct ManagedBounds
{
    // Copied one for one to and from the centre and extent of AABBf. Nothing is halved or doubled
    // on the way, so extents must not be filled with a full size.
    float center[3];
    float extents[3];
};

int EventPtrOffset()
{
    static const int offset = EngineFieldOffset("AnimationEvent", "m_Ptr");
    return offset;
}

::AnimationEvent* EventRecord(ScriptingObjectPtr self)
{
    // Null stands for both a null event and one whose address has been cleared. The callers decide
    // what that means: AddEvent and ThisEvent raise an error, while Destroy takes it as nothing to
    // do.
    return self != nullptr ? reinterpret_cast<::AnimationEvent*>(FieldAt<intptr_t>(self, EventPtrOffset())) : nullptr;
}

void AnimationClip_AddEvent(ScriptingObjectPtr self, ScriptingObjectPtr evt)
{
    // The event is checked before the clip.
    ::AnimationEvent* record = EventRecord(evt);
    if (record == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ::AnimationClip& clip = ThisClip(self);
    // The event is passed by reference from the managed event's record, which stays with that
    // managed event and is still freed by AnimationEvent_Destroy.
    clip.AddEvent(*record);
}

void AnimationClip_INTERNAL_get_localBounds(ScriptingObjectPtr self, ManagedBounds* out)
{
    const AABBf& bounds = ThisClip(self).GetBounds();
    *out = ManagedBounds{{bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z},
                         {bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z}};
}

void AnimationClip_INTERNAL_set_localBounds(ScriptingObjectPtr self, ManagedBounds* value)
{
    ::AnimationClip& clip = ThisClip(self);
    // The native box is built whole before SetBounds is called, so the clip gets centre and extent
    // together in one call.
    AABBf bounds;
    bounds.m_Center = Vector3f{value->center[0], value->center[1], value->center[2]};
    bounds.m_Extent = Vector3f{value->extents[0], value->extents[1], value->extents[2]};
    clip.SetBounds(bounds);
}

// --- AnimationEvent (its record; the accessors are another unit's) ---

void AnimationEvent_Create(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    // The managed event's field holds the record's address from here on, and
    // AnimationEvent_Destroy is the counterpart that deletes it.
    FieldAt<intptr_t>(self, EventPtrOffset()) = reinterpret_cast<intptr_t>(new ::AnimationEvent());
}

void AnimationEvent_Destroy(ScriptingObjectPtr self)
{
    ::AnimationEvent* record = EventRecord(self);
    // A null event, one without a record and one already destroyed all end here quietly, so
    // destroying twice frees once.
    if (record == nullptr)
        return;
    // Cleared: a later call is out of scope rather than a use of the freed record.
    FieldAt<intptr_t>(self, EventPtrOffset()) = 0;
    // The pointer was read before the field was cleared, so the record can still be freed through
    // it.
    delete record;
}

// The checks run in order: the clip, the type, the script behind the type, and last the curve. An
// error at one of them leaves the clip's curves untouched, since the clip is not changed before
// the final call.
void AnimationClip_SetCurve(ScriptingObjectPtr self, ScriptingStringPtr path, ScriptingObjectPtr type,
                            ScriptingStringPtr property, ScriptingObjectPtr curve)
{
    ::AnimationClip& clip = ThisClip(self);
    if (type == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ScriptingClassPtr klass = ScriptApi::ClassFromSystemType(type);
    ScriptingManager* manager = GetScriptingManager();
    // Without a managed class or a scripting manager the ID is -1, and that value is handed to the
    // clip as it is.
    int classID = klass != nullptr && manager != nullptr ? manager->NativeClassIDFor(klass) : -1;
    int32_t script = 0;
    // The manager is not null inside this branch: the ID can be 114 only when the manager was
    // there to be asked. That is why it is used below without a test.
    if (classID == 114)
    {
        // A script type names its script; one without a script asset cannot be animated.
        MovraScript* asset = manager->FindScriptForClass(klass);
        if (asset == nullptr)
        {
            // A missing script asset is logged and the call returns normally, so the managed
            // caller sees no exception and the clip keeps what it had.
            ErrorString("The script class couldn't be found");
            return;
        }
        script = asset->GetInstanceID();
    }
    // A null curve is passed on as a null pointer, whereas a curve object whose native curve is
    // gone raises an error in ThisCurve. For types other than scripts the script ID stays 0.
    clip.SetCurve(Utf8OrEmpty(path), classID, script, Utf8OrEmpty(property), curve != nullptr ? &ThisCurve(curve) : nullptr);
}

// --- Animation ---

::Animation& ThisAnimation(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<::Animation>(self); }

ScriptingObjectPtr Animation_get_clip(ScriptingObjectPtr self)
{
    ::AnimationClip* clip = ThisAnimation(self).GetDefaultClip();
    // Null when the component has no default clip to give; otherwise the clip's one wrapper, made
    // on demand.
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}
void Animation_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The ID is stored untested: the default clip resolves only to a live clip when read.
    ThisAnimation(self).SetDefaultClip(ScriptApi::GetInstanceID(clip));
}
bool Animation_get_playAutomatically(ScriptingObjectPtr self) { return ThisAnimation(self).GetPlayAutomatically(); }
void Animation_set_playAutomatically(ScriptingObjectPtr self, bool on) { ThisAnimation(self).SetPlayAutomatically(on); }
int32_t Animation_get_wrapMode(ScriptingObjectPtr self) { return ThisAnimation(self).GetWrapMode(); }
void Animation_set_wrapMode(ScriptingObjectPtr self, int32_t mode) { ThisAnimation(self).SetWrapMode(mode); }
bool Animation_get_isPlaying(ScriptingObjectPtr self) { return ThisAnimation(self).IsPlaying(); }
// A null name reaches the component as an empty name, here and in the other calls that take a
// state's name.
bool Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return ThisAnimation(self).IsPlayingState(Utf8OrEmpty(name));
}
bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode)
{
    return ThisAnimation(self).Play(Utf8OrEmpty(name), mode);
}
void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr name, float length, int32_t mode)
{
    ThisAnimation(self).CrossFadeState(Utf8OrEmpty(name), length, mode);
}
void Animation_Blend(ScriptingObjectPtr self, ScriptingStringPtr name, float weight, float length)
{
    ThisAnimation(self).BlendState(Utf8OrEmpty(name), weight, length);
}
void Animation_INTERNAL_CALL_Stop(ScriptingObjectPtr self) { ThisAnimation(self).Stop(); }
// Stopping everything and stopping one state are separate calls with separate names, as are the
// two rewinds below.
void Animation_Internal_StopByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ThisAnimation(self).StopState(Utf8OrEmpty(name));
}
void Animation_INTERNAL_CALL_Rewind(ScriptingObjectPtr self) { ThisAnimation(self).Rewind(); }
void Animation_Internal_RewindByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ThisAnimation(self).RewindState(Utf8OrEmpty(name));
}
void Animation_INTERNAL_CALL_Sample(ScriptingObjectPtr self) { ThisAnimation(self).Sample(); }
void Animation_AddClip(ScriptingObjectPtr self, ScriptingObjectPtr clip, ScriptingStringPtr name, int32_t firstFrame,
                       int32_t lastFrame, bool addLoopFrame)
{
    ::Animation& animation = ThisAnimation(self);
    // The component is resolved in its own statement, so a dead component is reported before a
    // dead clip whatever order the arguments are evaluated in. The clip has to be alive too: its
    // address is taken from a checked reference.
    animation.AddClip(&ThisClip(clip), Utf8OrEmpty(name), firstFrame, lastFrame, addLoopFrame);
}
void Animation_RemoveClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    ::Animation& animation = ThisAnimation(self);
    animation.RemoveClip(&ThisClip(clip));
}
// The form that takes a name. Registered names carry the class and method but no parameter types,
// so two forms of one method cannot share a name.
void Animation_RemoveClip2(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ThisAnimation(self).RemoveClipByName(Utf8OrEmpty(name));
}
int32_t Animation_GetClipCount(ScriptingObjectPtr self) { return ThisAnimation(self).GetClipCount(); }

int StatePtrOffset()
{
    static const int offset = EngineFieldOffset("AnimationState", "m_Ptr");
    return offset;
}

// A destroyed state leaves its wrapper without a record and lets it go.
void ReleaseStateWrapper(::AnimationState& state)
{
    // The handle is read and then cleared on the state, so the state no longer names it by the
    // time it is freed.
    const ScriptingGCHandle handle = state.GetManagedHandle();
    state.SetManagedHandle(0);
    if (handle == 0)
        return;
    // The address is cleared while the handle still exists, because the handle is the way to reach
    // the wrapper. Managed code may hold that wrapper longer than the state lives; its later calls
    // then find 0 in ThisState and raise an error instead of reading freed memory.
    if (ScriptingObjectPtr wrapper = ScriptApi::GCHandleTarget(handle))
        FieldAt<intptr_t>(wrapper, StatePtrOffset()) = 0;
    // From here the state no longer keeps the wrapper alive, and the collector may take it once
    // managed code has let go.
    ScriptApi::FreeGCHandle(handle);
}

// The one managed object of a state, made on first request (no constructor runs).
ScriptingObjectPtr StateWrapper(::AnimationState* state)
{
    // Lets callers pass on a lookup that found nothing: managed code then gets null, not an error.
    if (state == nullptr)
        return nullptr;
    // A handle whose target still exists gives the same managed object as before, so two requests
    // for one state compare equal in managed code. A handle without a target is freed first and
    // the state gets a new wrapper, which avoids leaking the old handle.
    if (const ScriptingGCHandle handle = state->GetManagedHandle())
    {
        if (ScriptingObjectPtr wrapper = ScriptApi::GCHandleTarget(handle))
            return wrapper;
        ScriptApi::FreeGCHandle(handle);
        state->SetManagedHandle(0);
    }
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager != nullptr ? manager->GetCommonClasses().animationState : nullptr;
    if (klass == nullptr)
        klass = ScriptApi::FindClassInEngineAssembly("AnimationState", true);
    if (klass == nullptr)
        ScriptApi::RaiseMovraException("The managed AnimationState class is not loaded");
    ScriptingObjectPtr wrapper = ScriptApi::NewObject(klass);
    // As no constructor runs, this write is what ties the object to its state. Without it each
    // accessor would raise the null-reference error.
    FieldAt<intptr_t>(wrapper, StatePtrOffset()) = reinterpret_cast<intptr_t>(state);
    // The handle has to be stored on the state: it lets the next request find this wrapper, and it
    // lets ReleaseStateWrapper clear the address when the state goes.
    state->SetManagedHandle(ScriptApi::NewGCHandle(wrapper));
    return wrapper;
}

ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return StateWrapper(ThisAnimation(self).GetState(Utf8OrEmpty(name)));
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    ::Animation& animation = ThisAnimation(self);
    // The range is tested here, before the component is asked. With 2 states, 0 and 1 pass, while
    // -1 and 2 raise the error.
    if (index < 0 || index >= animation.GetStateCount())
        ScriptApi::RaiseMovraException("Animation State out of bounds!");
    return StateWrapper(animation.GetStateAtIndex(index));
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self) { return ThisAnimation(self).GetStateCount(); }

ScriptingObjectPtr Animation_CrossFadeQueued(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength,
                                             int32_t queue, int32_t mode)
{
    ::Animation& animation = ThisAnimation(self);
    // The managed call has the fade length before the queue and play modes, while the component
    // takes it last. A queue request that yields no state answers null.
    return StateWrapper(animation.QueueCrossFadeState(Utf8OrEmpty(name), queue, mode, fadeLength));
}

ScriptingObjectPtr Animation_PlayQueued(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t queue, int32_t mode)
{
    ::Animation& animation = ThisAnimation(self);
    // Queued play is a queued cross-fade with a fade length of 0, so both calls share one path in
    // the component.
    return StateWrapper(animation.QueueCrossFadeState(Utf8OrEmpty(name), queue, mode, 0.0f));
}

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode) { return ThisAnimation(self).PlayDefault(mode); }
void Animation_INTERNAL_CALL_SyncLayer(ScriptingObjectPtr self, int32_t layer) { ThisAnimation(self).SyncLayer(layer); }
bool Animation_get_animatePhysics(ScriptingObjectPtr self) { return ThisAnimation(self).GetAnimatePhysics(); }
void Animation_set_animatePhysics(ScriptingObjectPtr self, bool on) { ThisAnimation(self).SetAnimatePhysics(on); }
bool Animation_get_animateOnlyIfVisible(ScriptingObjectPtr self)
{
    // True for this one culling type; each other type reads as false.
    return ThisAnimation(self).GetCullingType() == kAnimateWhenVisible;
}
void Animation_set_animateOnlyIfVisible(ScriptingObjectPtr self, bool on)
{
    // Writing false stores kAnimateAlways whatever was set before, so reading this property and
    // writing it back can replace a culling type other than these two.
    ThisAnimation(self).SetCullingType(on ? kAnimateWhenVisible : kAnimateAlways);
}
int32_t Animation_get_cullingType(ScriptingObjectPtr self) { return ThisAnimation(self).GetCullingType(); }
void Animation_set_cullingType(ScriptingObjectPtr self, int32_t type) { ThisAnimation(self).SetCullingType(type); }
// The component keeps no bounds: they read as zero and writes change nothing.
void Animation_INTERNAL_get_localBounds(ScriptingObjectPtr self, ManagedBounds* out)
{
    // Called for its check of self alone: a dead component still raises an error, although nothing
    // is read from it.
    ThisAnimation(self);
    *out = ManagedBounds{};
}
void Animation_INTERNAL_set_localBounds(ScriptingObjectPtr self, ManagedBounds*) { ThisAnimation(self); }

// --- AnimationState ---

::AnimationState& ThisState(ScriptingObjectPtr self)
{
    // A null object and a wrapper cleared by ReleaseStateWrapper are treated alike. A state's
    // address is trusted here as long as it is not 0, so clearing it on destruction is essential.
    auto* state = self != nullptr ? reinterpret_cast<::AnimationState*>(FieldAt<intptr_t>(self, StatePtrOffset())) : nullptr;
    if (state == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *state;
}

double EngineNow()
{
    // Falls back to 0 when there is no time manager, so that enabling a state then still works.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool AnimationState_get_enabled(ScriptingObjectPtr self) { return ThisState(self).IsEnabled(); }
// Switching a state on or off takes the engine's current time as well, which the managed property
// does not supply; the other setters need just their value.
void AnimationState_set_enabled(ScriptingObjectPtr self, bool on) { ThisState(self).SetEnabled(on, EngineNow()); }
float AnimationState_get_weight(ScriptingObjectPtr self) { return ThisState(self).GetWeight(); }
void AnimationState_set_weight(ScriptingObjectPtr self, float weight) { ThisState(self).SetWeight(weight); }
int32_t AnimationState_get_wrapMode(ScriptingObjectPtr self) { return ThisState(self).GetWrapMode(); }
void AnimationState_set_wrapMode(ScriptingObjectPtr self, int32_t mode) { ThisState(self).SetWrapMode(mode); }
// Narrowed to float for the managed property; the normalised time below divides before it narrows.
float AnimationState_get_time(ScriptingObjectPtr self) { return static_cast<float>(ThisState(self).GetTime()); }
void AnimationState_set_time(ScriptingObjectPtr self, float time) { ThisState(self).SetTime(time); }
float AnimationState_get_speed(ScriptingObjectPtr self) { return ThisState(self).GetSpeed(); }
void AnimationState_set_speed(ScriptingObjectPtr self, float speed) { ThisState(self).SetSpeed(speed); }
float AnimationState_get_length(ScriptingObjectPtr self) { return ThisState(self).GetLength(); }
int32_t AnimationState_get_layer(ScriptingObjectPtr self) { return ThisState(self).GetLayer(); }
void AnimationState_set_layer(ScriptingObjectPtr self, int32_t layer) { ThisState(self).SetLayer(layer); }
int32_t AnimationState_get_blendMode(ScriptingObjectPtr self) { return ThisState(self).GetBlendMode(); }
void AnimationState_set_blendMode(ScriptingObjectPtr self, int32_t mode) { ThisState(self).SetBlendMode(mode); }
// Normalised values over a range stop of 0 are 0 (no division by zero).
float AnimationState_get_normalizedTime(ScriptingObjectPtr self)
{
    const ::AnimationState& state = ThisState(self);
    // Widened to double, so the division is done in double and rounded to float once. A state of
    // length 2 at time 3 answers 1.5: the result is not wrapped or held to the range 0 to 1.
    const double length = state.GetLength();
    return length != 0.0 ? static_cast<float>(state.GetTime() / length) : 0.0f;
}
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    ::AnimationState& state = ThisState(self);
    // The reverse of the getter: 1.5 on a state of length 2 sets time 3. With a length of 0, a
    // finite value sets time 0.
    state.SetTime(state.GetLength() * value);
}
float AnimationState_get_normalizedSpeed(ScriptingObjectPtr self)
{
    const ::AnimationState& state = ThisState(self);
    // Speed as a share of the length: speed 1 over a length of 2 answers 0.5.
    return state.GetLength() != 0.0f ? state.GetSpeed() / state.GetLength() : 0.0f;
}
void AnimationState_set_normalizedSpeed(ScriptingObjectPtr self, float value)
{
    ::AnimationState& state = ThisState(self);
    // Multiplies back by the length, so 0.5 on a state of length 2 gives speed 1. The result goes
    // in through SetSpeedFields, while the plain speed property uses SetSpeed.
    state.SetSpeedFields(state.GetLength() * value);
}
ScriptingObjectPtr AnimationState_get_clip(ScriptingObjectPtr self)
{
    ::AnimationClip* clip = ThisState(self).GetClip();
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}
void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix, bool recursive)
{
    ::AnimationState& state = ThisState(self);
    // The transform goes through the checked conversion, so a null or destroyed one should be
    // expected to end in an error there and not in a null pointer for the state.
    state.AddMixingTransform(ScriptApi::ObjectFromManagedChecked<::Transform>(mix), recursive);
}
void AnimationState_RemoveMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix)
{
    ::AnimationState& state = ThisState(self);
    state.RemoveMixingTransform(ScriptApi::ObjectFromManagedChecked<::Transform>(mix));
}
ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self)
{
    // Passed as a C string, so a name with a zero byte in it would be cut at that byte.
    return ScriptApi::NewString(ThisState(self).GetName().c_str());
}
void AnimationState_set_name(ScriptingObjectPtr self, ScriptingStringPtr name) { ThisState(self).SetName(Utf8OrEmpty(name)); }

// --- AnimationEvent accessors ---

// The record behind a managed event; a null event or one whose record is gone (destroyed, or
// lent by a clip for a call that has returned) is out of scope.
::AnimationEvent& ThisEvent(ScriptingObjectPtr self)
{
    ::AnimationEvent* record = EventRecord(self);
    // The text differs from that of curves and states on purpose of scope: an event's record may
    // be gone although managed code still holds the event.
    if (record == nullptr)
        ScriptApi::RaiseNullReference("Animation Event is out of scope");
    return *record;
}

ScriptingStringPtr AnimationEvent_get_data(ScriptingObjectPtr self) { return ScriptApi::NewString(ThisEvent(self).data.c_str()); }
void AnimationEvent_set_data(ScriptingObjectPtr self, ScriptingStringPtr value) { ThisEvent(self).data = Utf8OrEmpty(value); }
// Another name for the data property: both read and write the record's one data string, so a value
// set through either is seen through the other.
ScriptingStringPtr AnimationEvent_get_stringParameter(ScriptingObjectPtr self) { return AnimationEvent_get_data(self); }
void AnimationEvent_set_stringParameter(ScriptingObjectPtr self, ScriptingStringPtr value) { AnimationEvent_set_data(self, value); }
float AnimationEvent_get_floatParameter(ScriptingObjectPtr self) { return ThisEvent(self).floatParameter; }
void AnimationEvent_set_floatParameter(ScriptingObjectPtr self, float value) { ThisEvent(self).floatParameter = value; }
int32_t AnimationEvent_get_intParameter(ScriptingObjectPtr self) { return ThisEvent(self).intParameter; }
void AnimationEvent_set_intParameter(ScriptingObjectPtr self, int32_t value) { ThisEvent(self).intParameter = value; }
ScriptingObjectPtr AnimationEvent_get_objectReferenceParameter(ScriptingObjectPtr self)
{
    // The record keeps an instance ID and no pointer. The object is looked up, and loaded when
    // needed, at the time of reading; 0 means that nothing is referenced.
    const int32_t id = ThisEvent(self).objectReferenceParameter.GetInstanceID();
    return id != 0 ? GetScriptingWrapperForInstanceID(id) : nullptr;
}
void AnimationEvent_set_objectReferenceParameter(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    ::AnimationEvent& record = ThisEvent(self);
    // The unchecked conversion is used because null is a valid value here: null, or a managed
    // object without a native one, stores ID 0 and clears the reference.
    Object* object = value != nullptr ? ScriptApi::ObjectFromManaged<Object>(value) : nullptr;
    record.objectReferenceParameter.SetInstanceID(object != nullptr ? object->GetInstanceID() : 0);
}
ScriptingStringPtr AnimationEvent_get_functionName(ScriptingObjectPtr self)
{
    return ScriptApi::NewString(ThisEvent(self).functionName.c_str());
}
void AnimationEvent_set_functionName(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    ThisEvent(self).functionName = Utf8OrEmpty(value);
}
float AnimationEvent_get_time(ScriptingObjectPtr self) { return ThisEvent(self).time; }
void AnimationEvent_set_time(ScriptingObjectPtr self, float value) { ThisEvent(self).time = value; }
int32_t AnimationEvent_get_messageOptions(ScriptingObjectPtr self) { return ThisEvent(self).messageOptions; }
void AnimationEvent_set_messageOptions(ScriptingObjectPtr self, int32_t value) { ThisEvent(self).messageOptions = value; }
// Goes through StateWrapper, so a handler gets the same managed object that Animation_GetState
// gives for that state, or null when the event has no sender.
ScriptingObjectPtr AnimationEvent_get_animationState(ScriptingObjectPtr self) { return StateWrapper(ThisEvent(self).stateSender); }

// --- GameObject ---

void GameObject_SampleAnimation(ScriptingObjectPtr self, ScriptingObjectPtr clip, float time)
{
    GameObject& gameObject = *ScriptApi::ObjectFromManagedChecked<GameObject>(self);
    ::AnimationClip& native = *ScriptApi::ObjectFromManagedChecked<::AnimationClip>(clip);
    // Both objects are resolved before anything is posed, so a bad clip leaves the game object as
    // it was. The clip's own wrap mode decides how a time outside its range is treated, not that
    // of an Animation component.
    SampleAnimationClip(gameObject, native, native.GetWrapMode(), time);
}

struct AnimationBodyEntry
{
    // Points at a string literal made by the macro, so it stays valid for the whole run and nobody
    // frees it.
    const char* name;
    tressel::InternalCall body;
};
// Builds the registered name and the function from the same two words: AnimationCurve and GetKeys
// give "MovraEngine.AnimationCurve::GetKeys" and AnimationCurve_GetKeys. A misspelt row therefore
// fails to compile, as no such function exists.
#define ANIMATION_BODY(klass, name)                                                                                    \
    {"MovraEngine." #klass "::" #name, tressel::InternalCallOf<&klass##_##name>()}
// A new internal call needs its function and a row here; the loop below registers just what this
// table lists.
const AnimationBodyEntry kAnimationBodies[] = {
    ANIMATION_BODY(AnimationCurve, Init),
    ANIMATION_BODY(AnimationCurve, Cleanup),
    ANIMATION_BODY(AnimationCurve, Evaluate),
    ANIMATION_BODY(AnimationCurve, get_length),
    ANIMATION_BODY(AnimationClip, Internal_CreateAnimationClip),
    ANIMATION_BODY(AnimationClip, get_length),
    ANIMATION_BODY(AnimationClip, get_wrapMode),
    ANIMATION_BODY(AnimationClip, set_wrapMode),
    ANIMATION_BODY(AnimationClip, SetCurve),
    ANIMATION_BODY(AnimationClip, INTERNAL_CALL_ClearCurves),
    ANIMATION_BODY(AnimationClip, get_frameRate),
    ANIMATION_BODY(AnimationClip, set_frameRate),
    ANIMATION_BODY(AnimationClip, INTERNAL_CALL_EnsureQuaternionContinuity),
    ANIMATION_BODY(AnimationClip, AddEvent),
    ANIMATION_BODY(AnimationClip, INTERNAL_get_localBounds),
    ANIMATION_BODY(AnimationClip, INTERNAL_set_localBounds),
    ANIMATION_BODY(AnimationEvent, Create),
    ANIMATION_BODY(AnimationEvent, Destroy),
    ANIMATION_BODY(AnimationEvent, get_data),
    ANIMATION_BODY(AnimationEvent, set_data),
    ANIMATION_BODY(AnimationEvent, get_stringParameter),
    ANIMATION_BODY(AnimationEvent, set_stringParameter),
    ANIMATION_BODY(AnimationEvent, get_floatParameter),
    ANIMATION_BODY(AnimationEvent, set_floatParameter),
    ANIMATION_BODY(AnimationEvent, get_intParameter),
    ANIMATION_BODY(AnimationEvent, set_intParameter),
    ANIMATION_BODY(AnimationEvent, get_objectReferenceParameter),
    ANIMATION_BODY(AnimationEvent, set_objectReferenceParameter),
    ANIMATION_BODY(AnimationEvent, get_functionName),
    ANIMATION_BODY(AnimationEvent, set_functionName),
    ANIMATION_BODY(AnimationEvent, get_time),
    ANIMATION_BODY(AnimationEvent, set_time),
    ANIMATION_BODY(AnimationEvent, get_messageOptions),
    ANIMATION_BODY(AnimationEvent, set_messageOptions),
    ANIMATION_BODY(AnimationEvent, get_animationState),
    ANIMATION_BODY(AnimationCurve, GetKey_Internal),
    ANIMATION_BODY(AnimationCurve, GetKeys),
    ANIMATION_BODY(GameObject, SampleAnimation),
    ANIMATION_BODY(Animation, get_clip),
    ANIMATION_BODY(Animation, set_clip),
    ANIMATION_BODY(Animation, get_playAutomatically),
    ANIMATION_BODY(Animation, set_playAutomatically),
    ANIMATION_BODY(Animation, get_wrapMode),
    ANIMATION_BODY(Animation, set_wrapMode),
    ANIMATION_BODY(Animation, get_isPlaying),
    ANIMATION_BODY(Animation, IsPlaying),
    ANIMATION_BODY(Animation, GetState),
    ANIMATION_BODY(Animation, Play),
    ANIMATION_BODY(Animation, CrossFade),
    ANIMATION_BODY(Animation, Blend),
    ANIMATION_BODY(Animation, INTERNAL_CALL_Stop),
    ANIMATION_BODY(Animation, Internal_StopByName),
    ANIMATION_BODY(Animation, INTERNAL_CALL_Rewind),
    ANIMATION_BODY(Animation, Internal_RewindByName),
    ANIMATION_BODY(Animation, INTERNAL_CALL_Sample),
    ANIMATION_BODY(Animation, AddClip),
    ANIMATION_BODY(Animation, RemoveClip),
    ANIMATION_BODY(Animation, GetClipCount),
    ANIMATION_BODY(Animation, RemoveClip2),
    ANIMATION_BODY(Animation, CrossFadeQueued),
    ANIMATION_BODY(Animation, PlayQueued),
    ANIMATION_BODY(Animation, PlayDefaultAnimation),
    ANIMATION_BODY(Animation, INTERNAL_CALL_SyncLayer),
    ANIMATION_BODY(Animation, GetStateAtIndex),
    ANIMATION_BODY(Animation, GetStateCount),
    ANIMATION_BODY(Animation, get_animatePhysics),
    ANIMATION_BODY(Animation, set_animatePhysics),
    ANIMATION_BODY(Animation, get_animateOnlyIfVisible),
    ANIMATION_BODY(Animation, set_animateOnlyIfVisible),
    ANIMATION_BODY(Animation, get_cullingType),
    ANIMATION_BODY(Animation, set_cullingType),
    ANIMATION_BODY(Animation, INTERNAL_get_localBounds),
    ANIMATION_BODY(Animation, INTERNAL_set_localBounds),
    ANIMATION_BODY(AnimationState, get_enabled),
    ANIMATION_BODY(AnimationState, set_enabled),
    ANIMATION_BODY(AnimationState, get_weight),
    ANIMATION_BODY(AnimationState, set_weight),
    ANIMATION_BODY(AnimationState, get_wrapMode),
    ANIMATION_BODY(AnimationState, set_wrapMode),
    ANIMATION_BODY(AnimationState, get_time),
    ANIMATION_BODY(AnimationState, set_time),
    ANIMATION_BODY(AnimationState, get_speed),
    ANIMATION_BODY(AnimationState, set_speed),
    ANIMATION_BODY(AnimationState, get_length),
    ANIMATION_BODY(AnimationState, get_layer),
    ANIMATION_BODY(AnimationState, set_layer),
    ANIMATION_BODY(AnimationState, get_blendMode),
    ANIMATION_BODY(AnimationState, set_blendMode),
    ANIMATION_BODY(AnimationState, get_normalizedTime),
    ANIMATION_BODY(AnimationState, set_normalizedTime),
    ANIMATION_BODY(AnimationState, get_normalizedSpeed),
    ANIMATION_BODY(AnimationState, set_normalizedSpeed),
    ANIMATION_BODY(AnimationState, get_clip),
    ANIMATION_BODY(AnimationState, AddMixingTransform),
    ANIMATION_BODY(AnimationState, RemoveMixingTransform),
    ANIMATION_BODY(AnimationState, get_name),
    ANIMATION_BODY(AnimationState, set_name),
};
#undef ANIMATION_BODY

// Runs as a static initialiser; the bool exists to give the lambda a reason to run. The table
// stands earlier in the same unit, so C++ has it initialised before this loop walks it.
const bool s_AnimationBodiesRegistered = [] {
    for (const AnimationBodyEntry& entry : kAnimationBodies)
        InternalCallBody(entry.name, entry.body);
    ::AnimationState::SetReleaseManagedWrapperFunction(&ReleaseStateWrapper);
    // The value carries no result of the registration; it just completes the initialiser.
    return true;
}();
} // namespace

// A call to this function makes the linker take this unit from a static library, and the static
// initialiser above comes with it. It passes the request on to the animator bindings, so one call
// links both.
void LinkAnimationBindings() { LinkAnimatorBindings(); }
} // namespace AnimationBindings
