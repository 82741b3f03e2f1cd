/*
 * Starts tweens and describes the tween classes to the managed runtime. A caller's key and value
 * pairs become a table in MakeArgs, NormalizeArgs or NormalizeInPlace brings its numbers to float,
 * and Launch completes the table, puts it at the front of the shared registry and adds the
 * component to the target. The registry and the defaults are process-wide statics. The second half
 * consists of static ClassDef objects, whose name strings are what managed code and the engine go
 * by.
 */
#include "game/tween/ObjectTween.h"

#include <string>
#include <unordered_map>

#include "game/tween/TweenRoutines.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
namespace
{
using tressel::Hashtable;
using tressel::String;

// A compile-time constant, so it is ready when the static ClassDef objects below are constructed,
// whatever the order of initialisation.
constexpr const char* kTweenImage = "Game.dll";
// Identities are 15 characters drawn from these 61.
constexpr const char kUidCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
constexpr int32_t kUidCharacterCount = 61;
constexpr int32_t kUidLength = 15;
// sizeof counts the terminating zero, so 61 characters occupy 62 bytes. If the alphabet changes
// without the count, the build stops here instead of MakeUid reading past the characters or
// leaving some of them out.
static_assert(sizeof(kUidCharacters) == kUidCharacterCount + 1, "61 identity characters");

// Lower-cases ASCII and the Latin-1 capitals and returns other units unchanged, so keys in further
// scripts stay case-sensitive. One unit gives exactly one unit: 0xC8 becomes 0xE8.
// SameTextIgnoringCase depends on that when it compares lengths first.
char16_t LowerUnit(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z')
        return static_cast<char16_t>(unit - u'A' + u'a');
    // 0xD7 is the multiplication sign, which sits among the capitals without being a letter;
    // adding 0x20 would turn it into 0xF7, the division sign.
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)
        return static_cast<char16_t>(unit + 0x20);
    return unit;
}

// The text form of a key, lower-cased unit by unit.
String* LowerCaseKey(tressel::Object* key)
{
    String* text = MovraEngine::ObjectToString(key);
    // The copy is made by length, not up to a terminator, so zero units inside a key survive.
    // Working on a copy also leaves the managed string as it was, which matters because strings
    // are shared and treated as immutable.
    std::u16string units(text->Chars(), static_cast<size_t>(text->length));
    for (char16_t& unit : units)
        unit = LowerUnit(unit);
    return tressel::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

// Uses the same LowerUnit as LowerCaseKey, so two strings are equal here exactly when their
// lower-cased copies would be. That lets NormalizeInPlace find clashing keys without building the
// copies.
bool SameTextIgnoringCase(const String* a, const String* b)
{
    if (a->length != b->length)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
        if (LowerUnit(a->Chars()[i]) != LowerUnit(b->Chars()[i]))
            return false;
    return true;
}
} // namespace

// Calls the managed delegate and returns its result as a plain float.
float EaseFunction::Invoke(float start, float end, float fraction)
{
    // Value arguments are passed by address, in declaration order; the three parameters live until
    // the call returns, so the addresses hold for its whole length.
    void* arguments[] = {&start, &end, &fraction};
    // The result comes back boxed. It is read out at once as a float without a type check, so the
    // delegate's return type has to stay float.
    return *static_cast<float*>(tressel::Unbox(tressel::InvokeDelegate(this, arguments)));
}

// The delegate takes no arguments and gives no result, so there is no argument array to pass and
// nothing to unbox.
void ApplyStep::Invoke() { tressel::InvokeDelegate(this, nullptr); }

// These defaults are ordinary mutable statics, and TweenDefaults registers each of them below. A
// change made from managed code therefore applies to the whole process, not to one tween.
float TweenDefaults::duration = 1.0f;
float TweenDefaults::startDelay = 0.0f;
int32_t TweenDefaults::colorProperty = 0;
// Defaults that stand for an enum are kept as 32-bit integers, here and in the fields around it,
// so the compiler does not check that a number written later is one of the enum's values.
int32_t TweenDefaults::repeatMode = static_cast<int32_t>(RepeatMode::Once);
// By formula this curve stops 2^-10 of the change before the end, so a run that must land exactly
// on its target cannot rely on the curve alone.
int32_t TweenDefaults::easeCurve = static_cast<int32_t>(EaseCurve::ExponentialOut);
bool TweenDefaults::useLocal = false;
int32_t TweenDefaults::rotationSpace = static_cast<int32_t>(RotationSpace::OwnAxes);
MovraEngine::Color TweenDefaults::gizmoColor = MovraEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
float TweenDefaults::stepBlend = 0.05f;
float TweenDefaults::stepBlendSecond = 0.05f;
int32_t TweenDefaults::fadeDepth = 999999;
float TweenDefaults::lookAhead = 0.05f;
bool TweenDefaults::useRealTime = false;
MovraEngine::Vector3 TweenDefaults::upVector = MovraEngine::Vector3(0.0f, 1.0f, 0.0f);

// Null until Registry is first called, so code that reads the field directly has to expect null.
tressel::ArrayList* ObjectTween::registry = nullptr;
MovraEngine::GameObject* ObjectTween::screenFadeObject = nullptr;

namespace TweenValues
{
// Returns one managed string for each distinct text. The address is looked up first and the
// content second, so two literals with the same text at different addresses end up with the same
// string. The argument must be a literal or otherwise stay unchanged for the life of the process:
// a reused buffer would get the string of its earlier content. There is no lock around the two
// containers, so calls have to stay on one thread.
String* Key(const char* text)
{
    // The strings live in a managed table the collector scans (held here); the index by the
    // literal's address only finds them again without making a string per lookup.
    static Hashtable* keys = nullptr;
    static std::unordered_map<const char*, String*> byAddress;
    // The usual path: a literal seen before costs one pointer lookup and creates no managed
    // object.
    if (auto found = byAddress.find(text); found != byAddress.end())
        return found->second;
    if (keys == nullptr)
        keys = Hashtable::New();
    // This string is needed only to search by content. If the text is already known under another
    // address, the stored string replaces it and the new one is left to the collector.
    String* probe = tressel::NewString(text);
    if (tressel::Object* known = keys->get_Item(probe))
        probe = static_cast<String*>(known);
    else
        keys->Add(probe, probe);
    // Remembers this address too, so the next call with the same literal takes the short path
    // above.
    byAddress.emplace(text, probe);
    return probe;
}

// Brings the numbers in the table to float without building a second table and leaves the spelling
// of the keys alone. The checks for clashing keys come last, comparing every pair, so 6 keys cost
// 15 comparisons. When two keys such as "Time" and "time" make it raise, the numbers have already
// been replaced.
void NormalizeInPlace(Hashtable* table)
{
    tressel::CheckNotNull(table);
    // One count serves all the loops, because only values of keys that are already present are
    // written and no entry is added or removed.
    const int32_t count = table->get_Count();
    // All keys are tested before any value changes. The comparison at the end casts each key to
    // String without a check, so it may be reached only when every key is a string.
    for (int32_t i = 0; i < count; ++i)
    {
        tressel::Object* key = table->KeyAt(i);
        if (!Holds<String>(key))
        {
            // Keys of other types take their text form: the whole normalisation decides.
            ObjectTween::NormalizeArgs(table);
            // The call above was made for its effect on the table itself: numbers are replaced
            // there and clashing keys raise. The lower-cased copy it returns is not used, so the
            // keys keep their own form.
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        tressel::Object* value = table->ValueAt(i);
        // An int 2 becomes 2.0f and a double 0.1 the nearest float; values of other types are left
        // alone. Whole numbers above 16777216 can lose their last digits: 16777217 becomes
        // 16777216.
        if (Holds<int32_t>(value))
            table->set_Item(table->KeyAt(i), Boxed(static_cast<float>(Unboxed<int32_t>(value))));
        else if (Holds<double>(value))
            table->set_Item(table->KeyAt(i), Boxed(static_cast<float>(Unboxed<double>(value))));
    }
    // Two keys equal after lower-casing fail as the lower-cased copy would.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t k = i + 1; k < count; ++k)
            if (SameTextIgnoringCase(static_cast<String*>(table->KeyAt(i)), static_cast<String*>(table->KeyAt(k))))
                tressel::RaiseArgumentException("An item with the same key has already been added.");
}
} // namespace TweenValues

// Creates the list on first use and returns the same one from then on, so Launch can insert
// without testing for null. It shares the static field that managed code sees as "registry".
tressel::ArrayList* ObjectTween::Registry()
{
    if (registry == nullptr)
        registry = tressel::ArrayList::New();
    return registry;
}

// Reads the array as key, value, key, value: four items make two entries and an empty array makes
// an empty table. An odd number of items is logged and gives null, so callers have to be ready for
// a null table.
Hashtable* ObjectTween::MakeArgs(tressel::ArrayOf<tressel::Object*>* items)
{
    tressel::CheckNotNull(items);
    const int32_t count = static_cast<int32_t>(items->length);
    Hashtable* table = Hashtable::New(count / 2);
    // Tested before any pair is read. With 3 items the loop below would take index 2 as a key and
    // then read index 3, one past the end.
    if (count % 2 != 0)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kMakeArgsOddCount));
        return nullptr;
    }
    // Add refuses a key that is already there, so a repeated key raises instead of the later value
    // winning. Keys that differ only in case still pass at this point; they clash when the table
    // is normalised.
    for (int32_t i = 0; i < count; i += 2)
        table->Add(items->Items()[i], items->Items()[i + 1]);
    return table;
}

// Works in two stages with different targets. Numbers are replaced in the table passed in, which
// the caller can see; lower-cased keys go only into the new table that is returned. A table with
// "Time" = 2 ends up with "Time" = 2.0f, and the result holds "time" = 2.0f. Two keys with the
// same lower-cased form raise while the result is being filled.
Hashtable* ObjectTween::NormalizeArgs(Hashtable* table)
{
    tressel::CheckNotNull(table);
    // The loop walks this copy and writes to the original, so the writes cannot disturb the
    // positions being read, and the key and value taken at one index belong together.
    Hashtable* scratch = table->Clone();
    for (int32_t i = 0; i < scratch->get_Count(); ++i)
    {
        tressel::Object* value = scratch->ValueAt(i);
        if (TweenValues::Holds<int32_t>(value))
            table->set_Item(scratch->KeyAt(i), TweenValues::Boxed(static_cast<float>(TweenValues::Unboxed<int32_t>(value))));
        else if (TweenValues::Holds<double>(value))
            table->set_Item(scratch->KeyAt(i), TweenValues::Boxed(static_cast<float>(TweenValues::Unboxed<double>(value))));
    }
    // Filled after the numbers were replaced, so it receives the floats. Only the keys are new
    // objects; the values are the same objects the given table holds.
    Hashtable* result = Hashtable::New(table->get_Count());
    for (int32_t i = 0; i < table->get_Count(); ++i)
        result->Add(LowerCaseKey(table->KeyAt(i)), table->ValueAt(i));
    return result;
}

// Completes the table, registers it and adds the component that will run it. The caller's table is
// changed in place, not copied, so one that is launched twice keeps the uid and owner from its
// first launch unless the caller removes them.
void ObjectTween::Launch(MovraEngine::GameObject* target, Hashtable* table)
{
    // Tested before the insert: a table with no component would never retire, and CountAll would count it forever.
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // A uid supplied by the caller is kept. That gives a way to recognise the tween later, and it
    // leaves uniqueness to the caller.
    if (!TweenValues::Has(table, "uid"))
        TweenValues::Set(table, "uid", MakeUid());
    // Likewise an owner that is already in the table wins over the target, so the two can differ.
    if (!TweenValues::Has(table, "owner"))
        TweenValues::Set(table, "owner", target);
    // The table has to be in the list before the component exists: AddComponent is given only a
    // class name, and Awake can run inside that call, so the registry is the one link between the
    // two. Index 0 puts the newest table first.
    Registry()->Insert(0, table);
    // The component is requested by the registered class name, not by a C++ type, so it depends on
    // the s_ObjectTween description below.
    target->AddComponent(tressel::NewString(tressel::ClassName(tressel::ClassOf<ObjectTween>())));
}

// Draws 15 characters independently, which allows about 6 * 10^26 identities. Nothing is compared
// with the identities in use; uniqueness rests on that number alone.
String* ObjectTween::MakeUid()
{
    char16_t units[kUidLength];
    // The upper bound is exclusive, so the index runs from 0 to 60 and cannot reach the
    // terminating zero. The draws come from the engine's random generator, and each identity moves
    // its sequence on by 15.
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(kUidCharacters[MovraEngine::Random::RandomRangeInt(0, kUidCharacterCount)]);
    return tressel::NewStringUtf16(units, kUidLength);
}

namespace
{
using MovraEngine::kPrivateMethod;
using MovraEngine::kStaticClass;
using MovraEngine::MovraBehaviour;
using MovraEngine::Texture;
using Vec3 = MovraEngine::Vector3;
using Col = MovraEngine::Color;
using GameObj = MovraEngine::GameObject;

// The first 28 names stand in the same order as the table in CurveFunction, which is indexed by
// the curve's number. A new curve needs its place in the enum, a line here and an entry in that
// table, all in step.
tressel::ClassDef<EaseCurve, void> s_EaseCurve(kTweenImage, "", "EaseCurve", [](tressel::ClassBuilder<EaseCurve>& c) {
    c.EnumMember("QuadraticIn", EaseCurve::QuadraticIn);
    c.EnumMember("QuadraticOut", EaseCurve::QuadraticOut);
    c.EnumMember("QuadraticInOut", EaseCurve::QuadraticInOut);
    c.EnumMember("CubicIn", EaseCurve::CubicIn);
    c.EnumMember("CubicOut", EaseCurve::CubicOut);
    c.EnumMember("CubicInOut", EaseCurve::CubicInOut);
    c.EnumMember("QuarticIn", EaseCurve::QuarticIn);
    c.EnumMember("QuarticOut", EaseCurve::QuarticOut);
    c.EnumMember("QuarticInOut", EaseCurve::QuarticInOut);
    c.EnumMember("QuinticIn", EaseCurve::QuinticIn);
    c.EnumMember("QuinticOut", EaseCurve::QuinticOut);
    c.EnumMember("QuinticInOut", EaseCurve::QuinticInOut);
    c.EnumMember("SineIn", EaseCurve::SineIn);
    c.EnumMember("SineOut", EaseCurve::SineOut);
    c.EnumMember("SineInOut", EaseCurve::SineInOut);
    c.EnumMember("ExponentialIn", EaseCurve::ExponentialIn);
    c.EnumMember("ExponentialOut", EaseCurve::ExponentialOut);
    c.EnumMember("ExponentialInOut", EaseCurve::ExponentialInOut);
    c.EnumMember("CircularIn", EaseCurve::CircularIn);
    c.EnumMember("CircularOut", EaseCurve::CircularOut);
    c.EnumMember("CircularInOut", EaseCurve::CircularInOut);
    c.EnumMember("Linear", EaseCurve::Linear);
    c.EnumMember("SpringSettle", EaseCurve::SpringSettle);
    c.EnumMember("BounceOut", EaseCurve::BounceOut);
    c.EnumMember("OvershootIn", EaseCurve::OvershootIn);
    c.EnumMember("OvershootOut", EaseCurve::OvershootOut);
    c.EnumMember("OvershootInOut", EaseCurve::OvershootInOut);
    c.EnumMember("ElasticOut", EaseCurve::ElasticOut);
    // The one name in this list without an entry in CurveFunction's table. RecoilCurve is
    // registered as a method of its own further down.
    c.EnumMember("Recoil", EaseCurve::Recoil);
});

tressel::ClassDef<RepeatMode, void> s_RepeatMode(kTweenImage, "", "RepeatMode", [](tressel::ClassBuilder<RepeatMode>& c) {
    c.EnumMember("Once", RepeatMode::Once);
    c.EnumMember("Restart", RepeatMode::Restart);
    c.EnumMember("BackAndForth", RepeatMode::BackAndForth);
});

// Of these two values OwnAxes is the one TweenDefaults::rotationSpace starts with.
tressel::ClassDef<RotationSpace, void> s_RotationSpace(kTweenImage, "", "RotationSpace",
                                                       [](tressel::ClassBuilder<RotationSpace>& c) {
    c.EnumMember("WorldAxes", RotationSpace::WorldAxes);
    c.EnumMember("OwnAxes", RotationSpace::OwnAxes);
});

tressel::ClassDef<ColorProperty, void> s_ColorProperty(kTweenImage, "", "ColorProperty",
                                                       [](tressel::ClassBuilder<ColorProperty>& c) {
    // The registered names differ from the C++ ones: managed code sees MainColor as "_Color". They
    // are spelled like shader colour properties, leading underscore included, so bringing them in
    // line with the C++ names would change what a lookup or conversion by name finds.
    c.EnumMember("_Color", ColorProperty::MainColor);
    c.EnumMember("_SpecColor", ColorProperty::SpecColor);
    c.EnumMember("_Emission", ColorProperty::Emission);
    c.EnumMember("_ReflectColor", ColorProperty::ReflectColor);
    c.EnumMember("_TintColor", ColorProperty::TintColor);
});

// The slash in the name marks a type nested in ObjectTween. The delegates and the coroutine
// classes below use the same form, while the enums above are registered as top-level types.
tressel::ClassDef<TraceBackend, void> s_TraceBackend(kTweenImage, "", "ObjectTween/TraceBackend",
                                                     [](tressel::ClassBuilder<TraceBackend>& c) {
    c.EnumMember("GizmoLines", TraceBackend::GizmoLines);
    c.EnumMember("EditorOnly", TraceBackend::EditorOnly);
});

// Registered as a sealed multicast delegate whose Invoke is the C++ method above. That method's
// three float parameters and float result match the easing curves, so each curve can stand behind
// such a delegate.
tressel::ClassDef<EaseFunction, tressel::MulticastDelegate> s_EaseFunction(
    kTweenImage, "", "ObjectTween/EaseFunction", [](tressel::ClassBuilder<EaseFunction>& c) {
    c.Virtual<&EaseFunction::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

tressel::ClassDef<ApplyStep, tressel::MulticastDelegate> s_ApplyStep(
    kTweenImage, "", "ObjectTween/ApplyStep", [](tressel::ClassBuilder<ApplyStep>& c) {
    c.Virtual<&ApplyStep::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

// The fields are given by address, so managed code and C++ share the same variables and no copying
// between them is needed. A default added to the struct needs a line here before managed code can
// see it.
tressel::ClassDef<TweenDefaults> s_TweenDefaults(kTweenImage, "", "TweenDefaults", [](tressel::ClassBuilder<TweenDefaults>& c) {
    c.StaticField("duration", &TweenDefaults::duration);
    c.StaticField("startDelay", &TweenDefaults::startDelay);
    c.StaticField("colorProperty", &TweenDefaults::colorProperty);
    c.StaticField("repeatMode", &TweenDefaults::repeatMode);
    c.StaticField("easeCurve", &TweenDefaults::easeCurve);
    c.StaticField("useLocal", &TweenDefaults::useLocal);
    c.StaticField("rotationSpace", &TweenDefaults::rotationSpace);
    c.StaticField("gizmoColor", &TweenDefaults::gizmoColor);
    c.StaticField("stepBlend", &TweenDefaults::stepBlend);
    c.StaticField("stepBlendSecond", &TweenDefaults::stepBlendSecond);
    c.StaticField("fadeDepth", &TweenDefaults::fadeDepth);
    c.StaticField("lookAhead", &TweenDefaults::lookAhead);
    c.StaticField("useRealTime", &TweenDefaults::useRealTime);
    c.StaticField("upVector", &TweenDefaults::upVector);
}, kStaticClass);

using V3 = Vector3Array*;
using TA = TransformArray*;
using Go = MovraEngine::GameObject*;
using Tr = MovraEngine::Transform*;
using Table = Hashtable*;
using Str = String*;

// Describes the component: instance fields, the two statics, the methods the engine calls, the
// private working methods and then the public static interface. The strings are looked up at run
// time, so a renamed C++ member compiles while its old string lives on, and a misspelt string is
// not noticed by the compiler.
tressel::ClassDef<ObjectTween, MovraBehaviour> s_ObjectTween(kTweenImage, "", "ObjectTween",
                                                             [](tressel::ClassBuilder<ObjectTween>& c) {
    // Fields without a flag, from here to isPaused, take the default visibility; those from
    // elapsed onwards are marked private. The pointer to member supplies both offset and type, so
    // reordering the struct needs no change here.
    c.Field("uid", &ObjectTween::uid);
    c.Field("kind", &ObjectTween::kind);
    c.Field("mode", &ObjectTween::mode);
    c.Field("easeCurve", &ObjectTween::easeCurve);
    c.Field("duration", &ObjectTween::duration);
    c.Field("startDelay", &ObjectTween::startDelay);
    c.Field("repeatMode", &ObjectTween::repeatMode);
    c.Field("isRunning", &ObjectTween::isRunning);
    c.Field("isPaused", &ObjectTween::isPaused);
    c.Field("elapsed", &ObjectTween::elapsed, tressel::kFieldPrivate);
    c.Field("progress", &ObjectTween::progress, tressel::kFieldPrivate);
    c.Field("delayStartedAt", &ObjectTween::delayStartedAt, tressel::kFieldPrivate);
    c.Field("useLocal", &ObjectTween::useLocal, tressel::kFieldPrivate);
    c.Field("isRestarting", &ObjectTween::isRestarting, tressel::kFieldPrivate);
    c.Field("reversed", &ObjectTween::reversed, tressel::kFieldPrivate);
    c.Field("resumeAfterDelay", &ObjectTween::resumeAfterDelay, tressel::kFieldPrivate);
    c.Field("drivenByPhysics", &ObjectTween::drivenByPhysics, tressel::kFieldPrivate);
    c.Field("args", &ObjectTween::args, tressel::kFieldPrivate);
    c.Field("space", &ObjectTween::space, tressel::kFieldPrivate);
    c.Field("easeFn", &ObjectTween::easeFn, tressel::kFieldPrivate);
    c.Field("applyFn", &ObjectTween::applyFn, tressel::kFieldPrivate);
    c.Field("audioSource", &ObjectTween::audioSource, tressel::kFieldPrivate);
    c.Field("points3", &ObjectTween::points3, tressel::kFieldPrivate);
    c.Field("points2", &ObjectTween::points2, tressel::kFieldPrivate);
    c.Field("colorTable", &ObjectTween::colorTable, tressel::kFieldPrivate);
    c.Field("scalars", &ObjectTween::scalars, tressel::kFieldPrivate);
    c.Field("rectangles", &ObjectTween::rectangles, tressel::kFieldPrivate);
    c.Field("splinePath", &ObjectTween::splinePath, tressel::kFieldPrivate);
    c.Field("beforeStep", &ObjectTween::beforeStep, tressel::kFieldPrivate);
    c.Field("afterStep", &ObjectTween::afterStep, tressel::kFieldPrivate);
    c.Field("colorProperty", &ObjectTween::colorProperty, tressel::kFieldPrivate);
    c.Field("lastRealTime", &ObjectTween::lastRealTime, tressel::kFieldPrivate);
    c.Field("useRealTime", &ObjectTween::useRealTime, tressel::kFieldPrivate);
    // The statics carry the registry list and the fade object, whose only C++ holders are these
    // two variables; being registered is what makes them known to the runtime.
    c.StaticField("registry", &ObjectTween::registry);
    c.StaticField("screenFadeObject", &ObjectTween::screenFadeObject);

    // Awake, Start, Update, FixedUpdate, LateUpdate and OnEnable are messages the engine finds by
    // name. With another string the method would still be registered, but the engine would stop
    // calling it.
    c.Method<&ObjectTween::Awake>("Awake");
    c.Method<&ObjectTween::Start>("Start");
    c.Method<&ObjectTween::Update>("Update");
    c.Method<&ObjectTween::FixedUpdate>("FixedUpdate");
    c.Method<&ObjectTween::LateUpdate>("LateUpdate");
    c.Method<&ObjectTween::OnEnable>("OnEnable");
    c.Method<&ObjectTween::ReadArgs>("ReadArgs", kPrivateMethod);
    c.Method<&ObjectTween::SelectEaseFunction>("SelectEaseFunction", kPrivateMethod);
    c.Method<&ObjectTween::ResumeDelay>("ResumeDelay", kPrivateMethod);
    c.Method<&ObjectTween::BeginRun>("BeginRun", kPrivateMethod);
    c.Method<&ObjectTween::StepRun>("StepRun", kPrivateMethod);
    c.Method<&ObjectTween::AdvanceTime>("AdvanceTime", kPrivateMethod);
    c.Method<&ObjectTween::FinishRun>("FinishRun", kPrivateMethod);
    c.Method<&ObjectTween::RepeatRun>("RepeatRun", kPrivateMethod);
    c.Method<&ObjectTween::SendCallback>("SendCallback", kPrivateMethod);
    c.Method<&ObjectTween::ResolveConflicts>("ResolveConflicts", kPrivateMethod);
    c.Method<&ObjectTween::Retire>("Retire", kPrivateMethod);
    c.Method<&ObjectTween::NewDelayRoutine>("NewDelayRoutine", kPrivateMethod);
    c.Method<&ObjectTween::NewRestartRoutine>("NewRestartRoutine", kPrivateMethod);
    // The Build methods form one family and the Apply methods below the other, tied together by
    // name. A new kind of tween needs its lines in this list before it can be found by name.
    c.Method<&ObjectTween::BuildTargets>("BuildTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildCustomScalarTargets>("BuildCustomScalarTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildCustomVector2Targets>("BuildCustomVector2Targets", kPrivateMethod);
    c.Method<&ObjectTween::BuildCustomVector3Targets>("BuildCustomVector3Targets", kPrivateMethod);
    c.Method<&ObjectTween::BuildCustomTintTargets>("BuildCustomTintTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildCustomRectangleTargets>("BuildCustomRectangleTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTintTargets>("BuildTintTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildSoundTargets>("BuildSoundTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTravelPathTargets>("BuildTravelPathTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTravelTowardTargets>("BuildTravelTowardTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTravelRelativeTargets>("BuildTravelRelativeTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildSizeTowardTargets>("BuildSizeTowardTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildSizeRelativeTargets>("BuildSizeRelativeTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildSizeAdditiveTargets>("BuildSizeAdditiveTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTurnTowardTargets>("BuildTurnTowardTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTurnAdditiveTargets>("BuildTurnAdditiveTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildTurnRelativeTargets>("BuildTurnRelativeTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildJitterLocationTargets>("BuildJitterLocationTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildJitterSizeTargets>("BuildJitterSizeTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildJitterOrientationTargets>("BuildJitterOrientationTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildRecoilLocationTargets>("BuildRecoilLocationTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildRecoilOrientationTargets>("BuildRecoilOrientationTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildRecoilSizeTargets>("BuildRecoilSizeTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildFaceTargets>("BuildFaceTargets", kPrivateMethod);
    c.Method<&ObjectTween::BuildOneShotTargets>("BuildOneShotTargets", kPrivateMethod);
    // Build and Apply do not pair off one to one. The three size builders face a single ApplySize,
    // and the three turn builders face ApplyTurnToward and ApplyTurnRelative, so an Apply name
    // cannot be formed from each Build name by swapping the prefix.
    c.Method<&ObjectTween::ApplyCustomScalar>("ApplyCustomScalar", kPrivateMethod);
    c.Method<&ObjectTween::ApplyCustomVector2>("ApplyCustomVector2", kPrivateMethod);
    c.Method<&ObjectTween::ApplyCustomVector3>("ApplyCustomVector3", kPrivateMethod);
    c.Method<&ObjectTween::ApplyCustomTint>("ApplyCustomTint", kPrivateMethod);
    c.Method<&ObjectTween::ApplyCustomRectangle>("ApplyCustomRectangle", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTint>("ApplyTint", kPrivateMethod);
    c.Method<&ObjectTween::ApplySound>("ApplySound", kPrivateMethod);
    c.Method<&ObjectTween::ApplyOneShot>("ApplyOneShot", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTravelPath>("ApplyTravelPath", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTravelToward>("ApplyTravelToward", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTravelRelative>("ApplyTravelRelative", kPrivateMethod);
    c.Method<&ObjectTween::ApplySize>("ApplySize", kPrivateMethod);
    c.Method<&ObjectTween::ApplyFace>("ApplyFace", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTurnToward>("ApplyTurnToward", kPrivateMethod);
    c.Method<&ObjectTween::ApplyTurnRelative>("ApplyTurnRelative", kPrivateMethod);
    c.Method<&ObjectTween::ApplyJitterLocation>("ApplyJitterLocation", kPrivateMethod);
    c.Method<&ObjectTween::ApplyJitterSize>("ApplyJitterSize", kPrivateMethod);
    c.Method<&ObjectTween::ApplyJitterOrientation>("ApplyJitterOrientation", kPrivateMethod);
    c.Method<&ObjectTween::ApplyRecoilLocation>("ApplyRecoilLocation", kPrivateMethod);
    c.Method<&ObjectTween::ApplyRecoilOrientation>("ApplyRecoilOrientation", kPrivateMethod);
    c.Method<&ObjectTween::ApplyRecoilSize>("ApplyRecoilSize", kPrivateMethod);
    // Registered without the private flag, unlike the working methods before it.
    c.Method<&ObjectTween::RecoilCurve>("RecoilCurve");
    // The cast picks one overload, since the bare address of TravelTo would be ambiguous. Each
    // overload gets its own line under the same name, so a search by name alone finds two methods
    // and the parameters have to decide. The pattern is one form with a table of arguments and one
    // short form with fixed parameters.
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TravelTo)>("TravelTo");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TravelTo)>("TravelTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TravelFrom)>("TravelFrom");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TravelFrom)>("TravelFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TravelBy)>("TravelBy");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TravelBy)>("TravelBy");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TravelAdd)>("TravelAdd");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TravelAdd)>("TravelAdd");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SizeTo)>("SizeTo");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::SizeTo)>("SizeTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SizeFrom)>("SizeFrom");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::SizeFrom)>("SizeFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SizeBy)>("SizeBy");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::SizeBy)>("SizeBy");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SizeAdd)>("SizeAdd");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::SizeAdd)>("SizeAdd");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TurnTo)>("TurnTo");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TurnTo)>("TurnTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TurnFrom)>("TurnFrom");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TurnFrom)>("TurnFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TurnBy)>("TurnBy");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TurnBy)>("TurnBy");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TurnAdd)>("TurnAdd");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TurnAdd)>("TurnAdd");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FaceTo)>("FaceTo");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::FaceTo)>("FaceTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FaceFrom)>("FaceFrom");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::FaceFrom)>("FaceFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TintTo)>("TintTo");
    // The short tint forms take a colour where the movement forms take a vector; the fades below
    // take two floats.
    c.Method<static_cast<void (*)(Go, Col, float)>(&ObjectTween::TintTo)>("TintTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TintFrom)>("TintFrom");
    c.Method<static_cast<void (*)(Go, Col, float)>(&ObjectTween::TintFrom)>("TintFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FadeTo)>("FadeTo");
    c.Method<static_cast<void (*)(Go, float, float)>(&ObjectTween::FadeTo)>("FadeTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FadeFrom)>("FadeFrom");
    c.Method<static_cast<void (*)(Go, float, float)>(&ObjectTween::FadeFrom)>("FadeFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::JitterLocation)>("JitterLocation");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::JitterLocation)>("JitterLocation");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::JitterSize)>("JitterSize");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::JitterSize)>("JitterSize");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::JitterOrientation)>("JitterOrientation");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::JitterOrientation)>("JitterOrientation");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::RecoilLocation)>("RecoilLocation");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::RecoilLocation)>("RecoilLocation");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::RecoilOrientation)>("RecoilOrientation");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::RecoilOrientation)>("RecoilOrientation");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::RecoilSize)>("RecoilSize");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::RecoilSize)>("RecoilSize");
    c.Method<&ObjectTween::WarmUp>("WarmUp");
    // The screen fades have no target parameter, so a caller passes only the table or the two
    // floats.
    c.Method<static_cast<void (*)(Table)>(&ObjectTween::ScreenFadeTo)>("ScreenFadeTo");
    c.Method<static_cast<void (*)(float, float)>(&ObjectTween::ScreenFadeTo)>("ScreenFadeTo");
    c.Method<static_cast<void (*)(Table)>(&ObjectTween::ScreenFadeFrom)>("ScreenFadeFrom");
    c.Method<static_cast<void (*)(float, float)>(&ObjectTween::ScreenFadeFrom)>("ScreenFadeFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SoundTo)>("SoundTo");
    c.Method<static_cast<void (*)(Go, float, float, float)>(&ObjectTween::SoundTo)>("SoundTo");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SoundFrom)>("SoundFrom");
    c.Method<static_cast<void (*)(Go, float, float, float)>(&ObjectTween::SoundFrom)>("SoundFrom");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::OneShotSound)>("OneShotSound");
    // The sound is taken as a general Object, so the signature does not check that a sound is
    // passed.
    c.Method<static_cast<void (*)(Go, MovraEngine::Object*, float)>(&ObjectTween::OneShotSound)>("OneShotSound");
    // Lines without a cast compile only while the method has a single overload. Adding a second
    // one makes the address ambiguous, and then both need a cast and a line.
    c.Method<&ObjectTween::CustomValueTo>("CustomValueTo");
    // Resume, Pause and Stop share one set of forms: the All variant with nothing or a text, and
    // the per-object variant with an optional text and an optional bool. Count follows the same
    // scheme without the bool, so it has two forms per object instead of four.
    c.Method<static_cast<void (*)()>(&ObjectTween::ResumeAll)>("ResumeAll");
    c.Method<static_cast<void (*)(Str)>(&ObjectTween::ResumeAll)>("ResumeAll");
    c.Method<static_cast<void (*)(Go)>(&ObjectTween::Resume)>("Resume");
    c.Method<static_cast<void (*)(Go, bool)>(&ObjectTween::Resume)>("Resume");
    c.Method<static_cast<void (*)(Go, Str)>(&ObjectTween::Resume)>("Resume");
    c.Method<static_cast<void (*)(Go, Str, bool)>(&ObjectTween::Resume)>("Resume");
    c.Method<static_cast<void (*)()>(&ObjectTween::PauseAll)>("PauseAll");
    c.Method<static_cast<void (*)(Str)>(&ObjectTween::PauseAll)>("PauseAll");
    c.Method<static_cast<void (*)(Go)>(&ObjectTween::Pause)>("Pause");
    c.Method<static_cast<void (*)(Go, bool)>(&ObjectTween::Pause)>("Pause");
    c.Method<static_cast<void (*)(Go, Str)>(&ObjectTween::Pause)>("Pause");
    c.Method<static_cast<void (*)(Go, Str, bool)>(&ObjectTween::Pause)>("Pause");
    c.Method<static_cast<void (*)()>(&ObjectTween::StopAll)>("StopAll");
    c.Method<static_cast<void (*)(Str)>(&ObjectTween::StopAll)>("StopAll");
    c.Method<static_cast<void (*)(Go)>(&ObjectTween::Stop)>("Stop");
    c.Method<static_cast<void (*)(Go, bool)>(&ObjectTween::Stop)>("Stop");
    c.Method<static_cast<void (*)(Go, Str)>(&ObjectTween::Stop)>("Stop");
    c.Method<static_cast<void (*)(Go, Str, bool)>(&ObjectTween::Stop)>("Stop");
    c.Method<static_cast<int32_t (*)()>(&ObjectTween::CountAll)>("CountAll");
    c.Method<static_cast<int32_t (*)(Str)>(&ObjectTween::CountAll)>("CountAll");
    c.Method<static_cast<int32_t (*)(Go)>(&ObjectTween::Count)>("Count");
    c.Method<static_cast<int32_t (*)(Go, Str)>(&ObjectTween::Count)>("Count");
    // ResumeTween and PauseTween have names of their own because Resume and Pause are taken by the
    // overloads above; they are private to the component.
    c.Method<&ObjectTween::ResumeTween>("ResumeTween", kPrivateMethod);
    c.Method<&ObjectTween::PauseTween>("PauseTween", kPrivateMethod);
    // The same functions that C++ calls above, opened to managed code. NormalizeInPlace and
    // Registry have no line here, so they can be reached from C++ only.
    c.Method<&ObjectTween::MakeArgs>("MakeArgs");
    c.Method<&ObjectTween::NormalizeArgs>("NormalizeArgs");
    c.Method<&ObjectTween::Launch>("Launch");
    c.Method<&ObjectTween::MakeUid>("MakeUid");

    // The curves are registered one by one although CurveFunction already hands out their
    // addresses: that table serves C++ callers, while these lines let managed code find a curve by
    // name. AngleLerp at the end has the same signature but no number in the table.
    c.Method<&ObjectTween::QuadraticIn>("QuadraticIn");
    c.Method<&ObjectTween::QuadraticOut>("QuadraticOut");
    c.Method<&ObjectTween::QuadraticInOut>("QuadraticInOut");
    c.Method<&ObjectTween::CubicIn>("CubicIn");
    c.Method<&ObjectTween::CubicOut>("CubicOut");
    c.Method<&ObjectTween::CubicInOut>("CubicInOut");
    c.Method<&ObjectTween::QuarticIn>("QuarticIn");
    c.Method<&ObjectTween::QuarticOut>("QuarticOut");
    c.Method<&ObjectTween::QuarticInOut>("QuarticInOut");
    c.Method<&ObjectTween::QuinticIn>("QuinticIn");
    c.Method<&ObjectTween::QuinticOut>("QuinticOut");
    c.Method<&ObjectTween::QuinticInOut>("QuinticInOut");
    c.Method<&ObjectTween::SineIn>("SineIn");
    c.Method<&ObjectTween::SineOut>("SineOut");
    c.Method<&ObjectTween::SineInOut>("SineInOut");
    c.Method<&ObjectTween::ExponentialIn>("ExponentialIn");
    c.Method<&ObjectTween::ExponentialOut>("ExponentialOut");
    c.Method<&ObjectTween::ExponentialInOut>("ExponentialInOut");
    c.Method<&ObjectTween::CircularIn>("CircularIn");
    c.Method<&ObjectTween::CircularOut>("CircularOut");
    c.Method<&ObjectTween::CircularInOut>("CircularInOut");
    c.Method<&ObjectTween::Linear>("Linear");
    c.Method<&ObjectTween::SpringSettle>("SpringSettle");
    c.Method<&ObjectTween::BounceOut>("BounceOut");
    c.Method<&ObjectTween::OvershootIn>("OvershootIn");
    c.Method<&ObjectTween::OvershootOut>("OvershootOut");
    c.Method<&ObjectTween::OvershootInOut>("OvershootInOut");
    c.Method<&ObjectTween::ElasticOut>("ElasticOut");
    c.Method<&ObjectTween::AngleLerp>("AngleLerp");

    c.Method<&ObjectTween::ExtendPathPoints>("ExtendPathPoints");
    c.Method<&ObjectTween::CatmullRomPoint>("CatmullRomPoint");
    // A path is either an array of points or an array of transforms, so the path functions come in
    // pairs.
    c.Method<static_cast<float (*)(V3)>(&ObjectTween::MeasurePath)>("MeasurePath");
    c.Method<static_cast<float (*)(TA)>(&ObjectTween::MeasurePath)>("MeasurePath");
    c.Method<&ObjectTween::MeasurePathWithFractions>("MeasurePathWithFractions");
    // Four forms result from two kinds of target, game object or transform, and two kinds of path,
    // points or transforms.
    c.Method<static_cast<void (*)(Go, V3, float)>(&ObjectTween::PlaceOnPath)>("PlaceOnPath");
    c.Method<static_cast<void (*)(Go, TA, float)>(&ObjectTween::PlaceOnPath)>("PlaceOnPath");
    c.Method<static_cast<void (*)(Tr, V3, float)>(&ObjectTween::PlaceOnPath)>("PlaceOnPath");
    c.Method<static_cast<void (*)(Tr, TA, float)>(&ObjectTween::PlaceOnPath)>("PlaceOnPath");
    // The cast has to spell out the return type as well; it would not match the function if the
    // float of MeasurePath were copied here.
    c.Method<static_cast<Vec3 (*)(V3, float)>(&ObjectTween::SamplePath)>("SamplePath");
    c.Method<static_cast<Vec3 (*)(TA, float)>(&ObjectTween::SamplePath)>("SamplePath");

    // Each Follow function comes as a table form and a short form, like the To and From families
    // above.
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FadeFollow)>("FadeFollow");
    c.Method<static_cast<void (*)(Go, float, float)>(&ObjectTween::FadeFollow)>("FadeFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TintFollow)>("TintFollow");
    c.Method<static_cast<void (*)(Go, Col, float)>(&ObjectTween::TintFollow)>("TintFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SoundFollow)>("SoundFollow");
    c.Method<static_cast<void (*)(Go, float, float, float)>(&ObjectTween::SoundFollow)>("SoundFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TurnFollow)>("TurnFollow");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TurnFollow)>("TurnFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::SizeFollow)>("SizeFollow");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::SizeFollow)>("SizeFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::TravelFollow)>("TravelFollow");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::TravelFollow)>("TravelFollow");
    c.Method<static_cast<void (*)(Go, Table)>(&ObjectTween::FaceFollow)>("FaceFollow");
    c.Method<static_cast<void (*)(Go, Vec3, float)>(&ObjectTween::FaceFollow)>("FaceFollow");

    // The type is part of the name here, so these four are not overloads and need no cast.
    c.Method<&ObjectTween::ApproachScalar>("ApproachScalar");
    c.Method<&ObjectTween::ApproachVector2>("ApproachVector2");
    c.Method<&ObjectTween::ApproachVector3>("ApproachVector3");
    c.Method<&ObjectTween::ApproachRect>("ApproachRect");

    // Six trace names with four forms each make the 24 lines that follow: points or transforms,
    // with or without a colour. The Gizmo and Editor names stand beside the plain one, for lines
    // as well as curves.
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TracePolyline)>("TracePolyline");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TracePolyline)>("TracePolyline");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TracePolyline)>("TracePolyline");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TracePolyline)>("TracePolyline");
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TracePolylineGizmo)>("TracePolylineGizmo");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TracePolylineGizmo)>("TracePolylineGizmo");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TracePolylineGizmo)>("TracePolylineGizmo");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TracePolylineGizmo)>("TracePolylineGizmo");
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TracePolylineEditor)>("TracePolylineEditor");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TracePolylineEditor)>("TracePolylineEditor");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TracePolylineEditor)>("TracePolylineEditor");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TracePolylineEditor)>("TracePolylineEditor");
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TraceCurve)>("TraceCurve");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TraceCurve)>("TraceCurve");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TraceCurve)>("TraceCurve");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TraceCurve)>("TraceCurve");
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TraceCurveGizmo)>("TraceCurveGizmo");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TraceCurveGizmo)>("TraceCurveGizmo");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TraceCurveGizmo)>("TraceCurveGizmo");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TraceCurveGizmo)>("TraceCurveGizmo");
    c.Method<static_cast<void (*)(V3)>(&ObjectTween::TraceCurveEditor)>("TraceCurveEditor");
    c.Method<static_cast<void (*)(V3, Col)>(&ObjectTween::TraceCurveEditor)>("TraceCurveEditor");
    c.Method<static_cast<void (*)(TA)>(&ObjectTween::TraceCurveEditor)>("TraceCurveEditor");
    c.Method<static_cast<void (*)(TA, Col)>(&ObjectTween::TraceCurveEditor)>("TraceCurveEditor");
    c.Method<&ObjectTween::TracePolylineWith>("TracePolylineWith", kPrivateMethod);
    c.Method<&ObjectTween::TraceCurveWith>("TraceCurveWith", kPrivateMethod);

    // The three forms drop one argument at a time, from texture and depth to texture alone to
    // none.
    c.Method<static_cast<GameObj* (*)(Texture*, int32_t)>(&ObjectTween::ScreenFadeCreate)>("ScreenFadeCreate");
    c.Method<static_cast<GameObj* (*)(Texture*)>(&ObjectTween::ScreenFadeCreate)>("ScreenFadeCreate");
    c.Method<static_cast<GameObj* (*)()>(&ObjectTween::ScreenFadeCreate)>("ScreenFadeCreate");
    c.Method<&ObjectTween::ScreenFadeDestroy>("ScreenFadeDestroy");
    c.Method<&ObjectTween::ScreenFadeSetTexture>("ScreenFadeSetTexture");
    c.Method<&ObjectTween::ScreenFadeSetDepth>("ScreenFadeSetDepth");
    c.Method<&ObjectTween::SolidScreenTexture>("SolidScreenTexture");
});

// One description serves the three coroutine classes. It is resolved at compile time, so R must
// have members called state, current and tween and the four methods named here; a further routine
// of that shape needs only its own ClassDef below.
template <class R>
void DescribeRoutine(tressel::ClassBuilder<R>& c)
{
    // The word template is required because the type of c depends on R; without it the compiler
    // would read the following angle bracket as a comparison.
    c.template Implements<tressel::IEnumerator>();
    c.Field("state", &R::state, tressel::kFieldPrivate);
    c.Field("current", &R::current, tressel::kFieldPrivate);
    c.Field("tween", &R::tween, tressel::kFieldPrivate);
    // MoveNext, get_Current and Reset are virtual so that a call through IEnumerator, the one
    // interface declared here, reaches them. Dispose belongs to no declared interface and is
    // registered as a plain method.
    c.template Virtual<&R::MoveNext>("MoveNext");
    c.template Virtual<&R::get_Current>("get_Current");
    c.template Virtual<&R::Reset>("Reset");
    c.template Method<&R::Dispose>("Dispose");
}
// The function template is passed in place of a lambda, with the class as its argument. The three
// routines therefore differ to the runtime in their names and in the C++ class behind them, not in
// their layout of members.
tressel::ClassDef<StartRoutine> s_StartRoutine(kTweenImage, "", "ObjectTween/StartRoutine", &DescribeRoutine<StartRoutine>,
                                               tressel::kTypeSealed);
tressel::ClassDef<DelayRoutine> s_DelayRoutine(kTweenImage, "", "ObjectTween/DelayRoutine", &DescribeRoutine<DelayRoutine>,
                                               tressel::kTypeSealed);
tressel::ClassDef<RestartRoutine> s_RestartRoutine(kTweenImage, "", "ObjectTween/RestartRoutine",
                                                   &DescribeRoutine<RestartRoutine>, tressel::kTypeSealed);
} // namespace

// The empty body still has an effect: a call to it makes the linker take in this object file from
// a static library, and with it the static ClassDef objects, which sit in an unnamed namespace and
// cannot be referred to from elsewhere.
void RegisterObjectTween() {}
} // namespace Game
