// A tween's life as a component: awake (settings from its table), the start, delay and
// restart routines, the per-frame step and completion with repeats and callbacks, the
// conflict rule between tweens of one kind and mode, retirement, and the control operations
// that pause, resume, stop and count tweens.
#include <cstring>
#include <string>
#include <unordered_map>

#include "game/tween/ObjectTween.h"
#include "game/tween/TweenAudio.h"
#include "game/tween/TweenRoutines.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
namespace
{
using MovraEngine::GameObject;
using tressel::Hashtable;
using tressel::String;
namespace TV = TweenValues;

// Compares unit by unit without making a managed string. The widening cast suits plain ASCII
// literals; null text matches no literal.
bool TextIs(const String* text, const char* literal)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(literal);
    if (static_cast<size_t>(text->length) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text->Chars()[i] != static_cast<char16_t>(literal[i]))
            return false;
    return true;
}

// Two nulls count as equal through the identity test, while null against a string does not. Letter
// case matters here, unlike in KindMatches.
bool SameText(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

// The value's own equality: strings by text, boxed values by their bytes, references by identity.
bool SameValue(tressel::Object* a, tressel::Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->klass != b->klass)
        return false;
    if (a->klass == tressel::ClassOf<String>())
        return SameText(static_cast<String*>(a), static_cast<String*>(b));
    // Only the payload after the object header is compared. Since this is a byte test, boxed 0.0f
    // and -0.0f count as different, and so do an int and a float of equal value, through the class
    // test above.
    if (tressel::ClassIsValueType(a->klass))
        return std::memcmp(tressel::Unbox(a), tressel::Unbox(b),
                           static_cast<size_t>(a->klass->instanceSize - tressel::kObjectHeaderSize)) == 0;
    return false;
}

// Folds A to Z only; other letters must match exactly.
char16_t FoldUnit(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Whether kind followed by mode begins with the prefix, letter case ignored. A prefix longer
// than that text matches nothing, so a control walk never stops half-way.
bool KindMatches(String* prefix, String* kind, String* mode)
{
    tressel::CheckNotNull(prefix);
    const int32_t kindLength = kind != nullptr ? kind->length : 0;
    const int32_t modeLength = mode != nullptr ? mode->length : 0;
    if (prefix->length > kindLength + modeLength)
        return false;
    // Walks the two strings as one text without joining them: indices below kindLength read kind,
    // later ones read mode. With kind "ab" and mode "cd", the prefix "ABc" matches, its third unit
    // coming from mode[0]. The length test above keeps the mode index in range, also when either
    // string is null and counts as length 0.
    for (int32_t i = 0; i < prefix->length; ++i)
    {
        const char16_t unit = i < kindLength ? kind->Chars()[i] : mode->Chars()[i - kindLength];
        if (FoldUnit(unit) != FoldUnit(prefix->Chars()[i]))
            return false;
    }
    return true;
}

GameObject* OwnerOf(Hashtable* table) { return TV::Referenced<GameObject>(TV::Get(table, "owner")); }

String* TextIn(Hashtable* table, const char* key) { return TV::Referenced<String>(TV::Get(table, key)); }

tressel::ArrayOf<ObjectTween*>* TweensOf(GameObject* target)
{
    return MovraEngine::RequireGameObject(target)->GetComponents<ObjectTween>();
}

// The owners of every registered table, gathered before a walk that may change the registry.
tressel::ArrayList* GatherOwners()
{
    tressel::ArrayList* tables = ObjectTween::Registry();
    tressel::ArrayList* owners = tressel::ArrayList::New();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
        owners->Add(OwnerOf(TV::Referenced<Hashtable>(tables->get_Item(i))));
    return owners;
}

// Works from the array fetched at the start, so an effect that retires a tween doesn't shift the
// indices of the rest.
template <class Effect>
void ForTweens(GameObject* target, Effect effect)
{
    tressel::ArrayOf<ObjectTween*>* tweens = TweensOf(target);
    for (int32_t i = 0; i < static_cast<int32_t>(tweens->length); ++i)
        effect(tweens->Items()[i]);
}

// A null prefix raises at the first tween tested; an object without tweens tests none.
template <class Effect>
void ForMatchingTweens(GameObject* target, String* prefix, Effect effect)
{
    ForTweens(target,
              [prefix, &effect](ObjectTween* tween)
              {
                  if (KindMatches(prefix, tween->kind, tween->mode))
                      effect(tween);
              });
}

// Visits direct children only. The control operations reach deeper levels by calling their own
// withChildren form on the child.
template <class Visit>
void ForChildren(GameObject* target, Visit visit)
{
    MovraEngine::Transform* transform = MovraEngine::RequireGameObject(target)->get_transform();
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        visit(transform->GetChild(i)->get_gameObject());
}

// An enumerated setting: absent gives the absent value, the enumeration itself its number,
// a member name (any letter case) that member; anything else warns and gives the fallback.
template <class E>
int32_t ReadSetting(Hashtable* table, const char* key, int32_t absent, int32_t fallback, const char* warning)
{
    if (!TV::Has(table, key))
        return absent;
    tressel::Object* value = TV::Get(table, key);
    if (value == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (TV::Holds<E>(value))
        return static_cast<int32_t>(TV::Unboxed<E>(value));
    tressel::Object* parsed = nullptr;
    if (TV::Holds<String>(value) &&
        tressel::EnumTryParse(tressel::ClassOf<E>(), static_cast<String*>(value), true, &parsed) && parsed != nullptr)
        return static_cast<int32_t>(*static_cast<E*>(tressel::Unbox(parsed)));
    MovraEngine::Debug::LogWarning(tressel::NewString(warning));
    return fallback;
}

constexpr const char* kDelayRoutineName = "NewDelayRoutine";
constexpr const char* kRestartRoutineName = "NewRestartRoutine";

// Only the tween is filled in; the routine relies on a new object starting with state 0, which
// MoveNext takes as its first call.
template <class Routine>
Routine* MakeRoutine(ObjectTween* tween)
{
    auto* routine = static_cast<Routine*>(tressel::NewObject(tressel::ClassOf<Routine>()));
    routine->tween = tween;
    return routine;
}

String* RoutineName(const char* name)
{
    return TV::Key(name);
}
} // namespace

// --- Awake and settings ---

void ObjectTween::ReadArgs()
{
    tressel::ArrayList* tables = Registry();
    GameObject* self = get_gameObject();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        auto* table = TV::Referenced<Hashtable>(tables->get_Item(i));
        if (MovraEngine::Object::op_Equality(OwnerOf(table), self))
        {
            args = table;
            break;
        }
    }
    uid = TextIn(args, "uid");
    kind = TextIn(args, "kind");
    mode = TextIn(args, "mode");
    duration = TV::Has(args, "duration") ? TV::Read<float>(args, "duration") : TweenDefaults::duration;
    // Sampled once: a live rigidbody at this moment moves the stepping from Update to FixedUpdate
    // for as long as the flag stands. The two methods test it in opposite ways, so a tween is not
    // stepped by both.
    drivenByPhysics = MovraEngine::Object::IsAlive(self->get_rigidbody());
    startDelay = TV::Has(args, "startdelay") ? TV::Read<float>(args, "startdelay") : TweenDefaults::startDelay;
    colorProperty = static_cast<ColorProperty>(
        ReadSetting<ColorProperty>(args, "colorproperty", TweenDefaults::colorProperty, 0, kColorPropertyUnreadable));
    repeatMode = static_cast<RepeatMode>(ReadSetting<RepeatMode>(args, "repeatmode", static_cast<int32_t>(RepeatMode::Once),
                                                                 static_cast<int32_t>(RepeatMode::Once),
                                                                 kRepeatModeUnreadable));
    easeCurve = static_cast<EaseCurve>(ReadSetting<EaseCurve>(args, "easecurve", TweenDefaults::easeCurve,
                                                              TweenDefaults::easeCurve, kEaseCurveUnreadable));
    space = static_cast<RotationSpace>(ReadSetting<RotationSpace>(args, "rotationspace", TweenDefaults::rotationSpace,
                                                                  TweenDefaults::rotationSpace, kRotationSpaceUnreadable));
    useLocal = TV::Has(args, "uselocal") ? TV::Read<bool>(args, "uselocal") : TweenDefaults::useLocal;
    useRealTime = TV::Has(args, "realtime") ? TV::Read<bool>(args, "realtime") : TweenDefaults::useRealTime;
    // Must come after kind and easeCurve are set, since it reads both.
    SelectEaseFunction();
}

// Binds the chosen curve twice: as a managed delegate in easeFn and as a direct function in
// easeDirect, which Eased prefers. Both are taken from the same number, so they must keep
// describing the same curve.
void ObjectTween::SelectEaseFunction()
{
    int32_t number = static_cast<int32_t>(easeCurve);
    if (number < 0 || number >= kEaseCurveCount)
    {
        // Only recoil shapes its own course; any other kind would call a missing curve.
        if (TextIs(kind, TweenKinds::kRecoil))
            return;
        MovraEngine::Debug::LogWarning(tressel::NewString(kEaseCurveOutOfRange));
        number = TweenDefaults::easeCurve;
        easeCurve = static_cast<EaseCurve>(number);
    }
    // The curves are looked up by name once; every launch binds one.
    static tressel::Method* curves[kEaseCurveCount] = {};
    // The cache is shared by all tweens and indexed by the enumeration's number, which the range
    // test above has already limited. The method is found by its member name with 3 parameters,
    // matching the start, end and progress that Eased passes.
    if (curves[number] == nullptr)
        curves[number] = tressel::FindMethod(tressel::ClassOf<ObjectTween>(),
                                             tressel::EnumMemberName(tressel::ClassOf<EaseCurve>(), number), 3)
                             .method;
    easeFn = static_cast<EaseFunction*>(tressel::CreateDelegate(tressel::ClassOf<EaseFunction>(), nullptr, curves[number]));
    easeDirect = CurveFunction(number);
}

void ObjectTween::ResumeDelay() { StartCoroutineByNameOnly(RoutineName(kDelayRoutineName)); }

void ObjectTween::Awake()
{
    ReadArgs();
    // AdvanceTime subtracts this value. Without it, the first real-time step would count all the
    // time since startup.
    lastRealTime = MovraEngine::Time::get_realtimeSinceStartup();
}

tressel::IEnumerator* ObjectTween::Start()
{
    return reinterpret_cast<tressel::IEnumerator*>(MakeRoutine<StartRoutine>(this));
}

// The end test looks at the progress left by the previous step. With a duration of 2 and elapsed
// at 2.1, progress is 1.05, so the next frame calls FinishRun, which snaps to 1; the overshoot
// itself is never applied. A reversed run counts down and ends at 0 or below.
void ObjectTween::Update()
{
    if (!isRunning || drivenByPhysics)
        return;
    if (reversed ? progress > 0.0f : progress < 1.0f)
        StepRun();
    else
        FinishRun();
}

void ObjectTween::FixedUpdate()
{
    if (!isRunning || !drivenByPhysics)
        return;
    if (reversed ? progress > 0.0f : progress < 1.0f)
        StepRun();
    else
        FinishRun();
}

// Turns the object after the frame's movement, and only for the three kinds tested below. The null
// test comes first because TV::Has needs the table.
void ObjectTween::LateUpdate()
{
    if (args == nullptr || !isRunning || !TV::Has(args, "facetarget"))
        return;
    if (TextIs(kind, TweenKinds::kTravel) || TextIs(kind, TweenKinds::kJitter) || TextIs(kind, TweenKinds::kRecoil))
        FaceFollow(get_gameObject(), args);
}

// Does nothing on an ordinary enable; PauseTween sets isPaused before disabling. If part of the
// delay is left, the wait starts again for that remainder. Otherwise clearing the flag is enough,
// and a tween that was already running carries on from its kept elapsed time.
void ObjectTween::OnEnable()
{
    if (!isPaused)
        return;
    isPaused = false;
    if (startDelay > 0.0f)
    {
        // Normally StartRoutine waits for the delay and then begins the run. The pause stopped
        // that delay, so this flag tells the new delay routine to call BeginRun itself.
        resumeAfterDelay = true;
        ResumeDelay();
    }
}

// --- Routines ---

void ObjectTween::BeginRun()
{
    SendCallback(TV::Key("onbegin"));
    if (!isRestarting)
    {
        ResolveConflicts();
        BuildTargets();
    }
    if (TextIs(kind, TweenKinds::kOneShot))
        TweenAudio::PlayOneShot(audioSource, TweenAudio::Clip(audioSource), 1.0f);
    isRunning = true;
}

tressel::IEnumerator* ObjectTween::NewDelayRoutine()
{
    return reinterpret_cast<tressel::IEnumerator*>(MakeRoutine<DelayRoutine>(this));
}

tressel::IEnumerator* ObjectTween::NewRestartRoutine()
{
    return reinterpret_cast<tressel::IEnumerator*>(MakeRoutine<RestartRoutine>(this));
}

void TweenRoutine::Reset() { tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported."); }

// Without a delay the run begins within the first call. With one, the first call yields the delay
// coroutine and the second, made when that ends, begins the run.
bool StartRoutine::MoveNext()
{
    tressel::CheckNotNull(tween);
    if (state == 0 && tween->startDelay > 0.0f)
    {
        current = tween->StartCoroutineByNameOnly(RoutineName(kDelayRoutineName));
        state = 1;
        return true;
    }
    if (state == 0 || state == 1)
    {
        // Marked finished before the call, so the routine can't begin the run twice, even if
        // BeginRun raises.
        state = -1;
        tween->BeginRun();
    }
    return false;
}

bool DelayRoutine::MoveNext()
{
    tressel::CheckNotNull(tween);
    if (state == 0)
    {
        // PauseTween subtracts this time to work out how much of the delay is left, so it must be
        // recorded when the wait starts.
        tween->delayStartedAt = MovraEngine::Time::get_time();
        current = MovraEngine::WaitForSeconds::New(tween->startDelay);
        state = 1;
        return true;
    }
    if (state == 1)
    {
        state = -1;
        // On the normal path the flag is false and the routine just ends, leaving StartRoutine to
        // begin the run. It is cleared before BeginRun so that one resume begins one run.
        if (tween->resumeAfterDelay)
        {
            tween->resumeAfterDelay = false;
            tween->BeginRun();
        }
    }
    return false;
}

// Does its own waiting instead of yielding the delay routine, but records the same start time.
bool RestartRoutine::MoveNext()
{
    tressel::CheckNotNull(tween);
    if (state == 0 && tween->startDelay > 0.0f)
    {
        tween->delayStartedAt = MovraEngine::Time::get_time();
        current = MovraEngine::WaitForSeconds::New(tween->startDelay);
        state = 1;
        return true;
    }
    if (state == 0 || state == 1)
    {
        state = -1;
        // Must be set before BeginRun, which would otherwise check for conflicts and build the
        // targets again.
        tween->isRestarting = true;
        tween->BeginRun();
    }
    return false;
}

// --- Stepping and completion ---

float ObjectTween::Eased(float start, float end)
{
    if (easeDirect != nullptr)
        return easeDirect(start, end, progress);
    tressel::CheckNotNull(easeFn);
    return easeFn->Invoke(start, end, progress);
}

// The name and the member pointer must denote the same method, because RunApply uses the pointer
// when there is one and the delegate otherwise. The delegate is bound to this tween; the looked-up
// method is shared between tweens.
void ObjectTween::InstallApply(const char* name, void (ObjectTween::*step)())
{
    // Names come from one static table, so their addresses key the lookups made once.
    static std::unordered_map<const char*, tressel::Method*> steps;
    tressel::Method*& method = steps[name];
    if (method == nullptr)
        method = tressel::FindMethod(tressel::ClassOf<ObjectTween>(), name, 0).method;
    applyFn = static_cast<ApplyStep*>(tressel::CreateDelegate(tressel::ClassOf<ApplyStep>(), this, method));
    applyDirect = step;
}

// With neither form installed this does nothing, so a tween without an apply step still advances
// and finishes.
void ObjectTween::RunApply()
{
    if (applyDirect != nullptr)
        (this->*applyDirect)();
    else if (applyFn != nullptr)
        applyFn->Invoke();
}

// The value is applied at the current progress before time moves on, so the first step shows the
// start value and "onstep" is sent after the object has been updated.
void ObjectTween::StepRun()
{
    RunApply();
    SendCallback(TV::Key("onstep"));
    AdvanceTime();
}

void ObjectTween::AdvanceTime()
{
    const float delta = useRealTime ? MovraEngine::Time::get_realtimeSinceStartup() - lastRealTime
                                    : MovraEngine::Time::get_deltaTime();
    elapsed += delta;
    // elapsed counts upwards in both directions. With a duration of 2 and 0.5 elapsed, progress is
    // 0.25 forwards and 0.75 reversed.
    progress = reversed ? 1.0f - elapsed / duration : elapsed / duration;
    lastRealTime = MovraEngine::Time::get_realtimeSinceStartup();
}

void ObjectTween::FinishRun()
{
    // Cleared before the repeat is started, because the restart routine sets it again through
    // BeginRun; clearing it afterwards could stop the new run.
    isRunning = false;
    // Snaps to the nearer end, which serves both directions: 1.05 becomes 1 and -0.03 becomes 0.
    // RunApply then lands exactly on the end value.
    progress = progress > 0.5f ? 1.0f : 0.0f;
    RunApply();
    // Custom tweens get one more "onstep" so that their receiver also hears of the final value.
    if (TextIs(kind, TweenKinds::kCustom))
        SendCallback(TV::Key("onstep"));
    if (repeatMode != RepeatMode::Once)
        RepeatRun();
    else
        Retire();
    // Sent after retirement or the start of a repeat. This works for a retired tween because
    // Retire takes the table out of the registry but leaves args set.
    SendCallback(TV::Key("onfinish"));
}

void ObjectTween::RepeatRun()
{
    if (repeatMode == RepeatMode::Restart)
    {
        elapsed = 0.0f;
        progress = 0.0f;
        // Puts the object back at its start value at once, so it waits there during any delay
        // before the next run.
        RunApply();
        StartCoroutineByNameOnly(RoutineName(kRestartRoutineName));
    }
    else if (repeatMode == RepeatMode::BackAndForth)
    {
        // progress stays at the end that was just reached. After a forward run it is 1 and
        // reversed becomes true, so the test for progress above 0 lets the way back begin.
        reversed = !reversed;
        elapsed = 0.0f;
        StartCoroutineByNameOnly(RoutineName(kRestartRoutineName));
    }
}

// Derives the two companion keys from the callback's own: "onstep" uses "onstepowner" for the
// receiver and "onstepdata" for the argument. Without an owner key the message goes to this
// object, and without a data key it carries null. A table with "childcopy" sends no callbacks.
void ObjectTween::SendCallback(String* callbackKey)
{
    tressel::CheckNotNull(args);
    if (!args->ContainsKey(callbackKey) || TV::Has(args, "childcopy"))
        return;
    const std::string key = tressel::StringToUtf8(callbackKey);
    String* ownerKey = tressel::NewString((key + "owner").c_str());
    GameObject* receiver = args->ContainsKey(ownerKey) ? TV::Referenced<GameObject>(args->get_Item(ownerKey)) : get_gameObject();
    tressel::Object* name = args->get_Item(callbackKey);
    if (!TV::Holds<String>(name))
    {
        // Retired, not only destroyed: the table must leave the registry with its component.
        MovraEngine::Debug::LogError(tressel::NewString(kCallbackNotText));
        Retire();
        return;
    }
    String* dataKey = tressel::NewString((key + "data").c_str());
    tressel::Object* data = args->ContainsKey(dataKey) ? args->get_Item(dataKey) : nullptr;
    // DontRequireReceiver lets the message pass when nothing on the receiver handles it.
    MovraEngine::RequireGameObject(receiver)->SendMessage(static_cast<String*>(name), data,
                                                          MovraEngine::SendMessageOptions::DontRequireReceiver);
}

// Compares this tween with those running on the same object. Against one of the same kind and
// mode, different settings retire the older tween and this one goes on, while equal settings
// retire this one, leaving the older run undisturbed.
void ObjectTween::ResolveConflicts()
{
    tressel::ArrayOf<ObjectTween*>* candidates = TweensOf(get_gameObject());
    for (int32_t c = 0; c < static_cast<int32_t>(candidates->length); ++c)
    {
        ObjectTween* other = candidates->Items()[c];
        if (TextIs(other->kind, TweenKinds::kCustom))
            return;
        if (!other->isRunning || !SameText(other->kind, kind))
            continue;
        if (!SameText(other->mode, mode))
            return;
        // Once the counts are equal, finding each of this table's keys in the other proves that
        // the key sets are the same, so one pass over this table is enough.
        if (other->args->get_Count() != args->get_Count())
        {
            other->Retire();
            return;
        }
        for (int32_t i = 0; i < args->get_Count(); ++i)
        {
            tressel::Object* key = args->KeyAt(i);
            if (!other->args->ContainsKey(key))
            {
                other->Retire();
                return;
            }
            // "uid" is left out of the comparison, since it identifies a tween in Retire and would
            // make otherwise equal tables differ.
            if (!SameValue(other->args->get_Item(key), args->ValueAt(i)) && !TextIs(static_cast<String*>(key), "uid"))
            {
                other->Retire();
                return;
            }
        }
        Retire();
    }
}

// Finds the table by uid, not by owner, so other tweens on the same object keep theirs. The loop
// stops after the removal, which shifts the later entries down.
void ObjectTween::Retire()
{
    tressel::ArrayList* tables = Registry();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        auto* table = TV::Referenced<Hashtable>(tables->get_Item(i));
        if (SameText(TextIn(table, "uid"), uid))
        {
            tables->RemoveAt(i);
            break;
        }
    }
    MovraEngine::Object::Destroy(this);
}

// --- Control ---

void ObjectTween::ResumeTween() { set_enabled(true); }

// Keeps only the unused part of the delay: a delay of 3 paused after 1 second leaves 2. Paused 5
// seconds after the delay began, with the run already going, it leaves -2, and OnEnable then
// starts no new wait.
void ObjectTween::PauseTween()
{
    if (startDelay > 0.0f)
    {
        startDelay -= MovraEngine::Time::get_time() - delayStartedAt;
        StopCoroutine(RoutineName(kDelayRoutineName));
    }
    isPaused = true;
    set_enabled(false);
}

void ObjectTween::ResumeAll()
{
    tressel::ArrayList* tables = Registry();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
        Resume(OwnerOf(TV::Referenced<Hashtable>(tables->get_Item(i))));
}

// The registry supplies only the objects to visit; the prefix is tested against the kind and mode
// of each tween found on them.
void ObjectTween::ResumeAll(String* kindPrefix)
{
    tressel::ArrayList* owners = GatherOwners();
    for (int32_t i = 0; i < owners->get_Count(); ++i)
        Resume(TV::Referenced<GameObject>(owners->get_Item(i)), kindPrefix);
}

// Only enables the components. Clearing the pause and restarting a remaining delay happen in
// OnEnable.
void ObjectTween::Resume(GameObject* target)
{
    ForTweens(target, [](ObjectTween* tween) { tween->ResumeTween(); });
}

// The recursive call passes true again, so the whole tree below the target is reached, whether or
// not the objects in between have tweens.
void ObjectTween::Resume(GameObject* target, bool withChildren)
{
    Resume(target);
    if (withChildren)
        ForChildren(target, [](GameObject* child) { Resume(child, true); });
}

void ObjectTween::Resume(GameObject* target, String* kindPrefix)
{
    ForMatchingTweens(target, kindPrefix, [](ObjectTween* tween) { tween->ResumeTween(); });
}

void ObjectTween::Resume(GameObject* target, String* kindPrefix, bool withChildren)
{
    Resume(target, kindPrefix);
    if (withChildren)
        ForChildren(target, [kindPrefix](GameObject* child) { Resume(child, kindPrefix, true); });
}

void ObjectTween::PauseAll()
{
    tressel::ArrayList* tables = Registry();
    for (int32_t i = 0; i < tables->get_Count(); ++i)
        Pause(OwnerOf(TV::Referenced<Hashtable>(tables->get_Item(i))));
}

void ObjectTween::PauseAll(String* kindPrefix)
{
    tressel::ArrayList* owners = GatherOwners();
    for (int32_t i = 0; i < owners->get_Count(); ++i)
        Pause(TV::Referenced<GameObject>(owners->get_Item(i)), kindPrefix);
}

void ObjectTween::Pause(GameObject* target)
{
    ForTweens(target, [](ObjectTween* tween) { tween->PauseTween(); });
}

void ObjectTween::Pause(GameObject* target, bool withChildren)
{
    Pause(target);
    if (withChildren)
        ForChildren(target, [](GameObject* child) { Pause(child, true); });
}

void ObjectTween::Pause(GameObject* target, String* kindPrefix)
{
    ForMatchingTweens(target, kindPrefix, [](ObjectTween* tween) { tween->PauseTween(); });
}

void ObjectTween::Pause(GameObject* target, String* kindPrefix, bool withChildren)
{
    Pause(target, kindPrefix);
    if (withChildren)
        ForChildren(target, [kindPrefix](GameObject* child) { Pause(child, kindPrefix, true); });
}

// Walks gathered owners because Retire removes tables from the registry, and an index into the
// shrinking list would skip entries. The final Clear drops any table that no retired component
// took out.
void ObjectTween::StopAll()
{
    tressel::ArrayList* owners = GatherOwners();
    for (int32_t i = 0; i < owners->get_Count(); ++i)
        Stop(TV::Referenced<GameObject>(owners->get_Item(i)));
    Registry()->Clear();
}

// Unlike the form without a prefix, this leaves the registry uncleared, since the tables of tweens
// that don't match must stay.
void ObjectTween::StopAll(String* kindPrefix)
{
    tressel::ArrayList* owners = GatherOwners();
    for (int32_t i = 0; i < owners->get_Count(); ++i)
        Stop(TV::Referenced<GameObject>(owners->get_Item(i)), kindPrefix);
}

void ObjectTween::Stop(GameObject* target)
{
    ForTweens(target, [](ObjectTween* tween) { tween->Retire(); });
}

void ObjectTween::Stop(GameObject* target, bool withChildren)
{
    Stop(target);
    if (withChildren)
        ForChildren(target, [](GameObject* child) { Stop(child, true); });
}

void ObjectTween::Stop(GameObject* target, String* kindPrefix)
{
    ForMatchingTweens(target, kindPrefix, [](ObjectTween* tween) { tween->Retire(); });
}

void ObjectTween::Stop(GameObject* target, String* kindPrefix, bool withChildren)
{
    Stop(target, kindPrefix);
    if (withChildren)
        ForChildren(target, [kindPrefix](GameObject* child) { Stop(child, kindPrefix, true); });
}

// Counts registered tables, whereas Count(target) counts components on one object. Paused and
// delayed tweens are included in both.
int32_t ObjectTween::CountAll() { return Registry()->get_Count(); }

// Reads kind and mode from the tables themselves, so it needs no component lookup. A null prefix
// raises at the first table; with an empty registry the result is 0.
int32_t ObjectTween::CountAll(String* kindPrefix)
{
    tressel::ArrayList* tables = Registry();
    int32_t count = 0;
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        auto* table = TV::Referenced<Hashtable>(tables->get_Item(i));
        if (KindMatches(kindPrefix, TextIn(table, "kind"), TextIn(table, "mode")))
            ++count;
    }
    return count;
}

int32_t ObjectTween::Count(GameObject* target) { return static_cast<int32_t>(TweensOf(target)->length); }

int32_t ObjectTween::Count(GameObject* target, String* kindPrefix)
{
    int32_t count = 0;
    ForMatchingTweens(target, kindPrefix, [&count](ObjectTween*) { ++count; });
    return count;
}
} // namespace Game
