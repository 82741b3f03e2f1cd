/*
 * Holds the state of one running tween and the calls that start, steer and end tweens. An entry
 * point passes a table of arguments to Launch, and the component that runs the tween takes its
 * table up in ReadArgs. BuildTargets then fills the value arrays and picks an apply step, after
 * which every step of the run stores a new progress and lets the apply step turn it into a change
 * of the object. Builders and apply steps meet only in those arrays and in args, so both sides
 * must agree on what each slot holds. Curve, targets and table have to be in place before the
 * first eased step, which uses them untested.
 */
#pragma once
// The game's tween engine ("Game.dll"): ObjectTween, the script component that runs one
// tween on its game object, with the static services game code calls directly: argument
// tables and launching, the easing curves, paths, per-frame follows, frame-rate-scaled
// approach, path drawing and the full-screen fade object. Argument tables are class-library
// hash tables of boxed values read with exact type tests.
#include <cstdint>

#include "game/tween/SplinePath.h"
#include "platform/tressel/ArrayList.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Hashtable.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
// Both texture types appear below only behind pointers, so a forward declaration is enough and the
// headers that define them need not be pulled in here.
struct Texture2D;
struct Texture;
} // namespace MovraEngine

namespace Game
{
// The numbers 0 to 20 run in threes, In, Out and InOut of one family, so QuinticInOut is 3 * 3 + 2
// = 11; from 21 on the pattern ends. CurveFunction takes these numbers, so a curve put in before
// Recoil must also move Recoil and kEaseCurveCount.
enum class EaseCurve : int32_t
{
    QuadraticIn = 0,
    QuadraticOut = 1,
    QuadraticInOut = 2,
    CubicIn = 3,
    CubicOut = 4,
    CubicInOut = 5,
    QuarticIn = 6,
    QuarticOut = 7,
    QuarticInOut = 8,
    QuinticIn = 9,
    QuinticOut = 10,
    QuinticInOut = 11,
    SineIn = 12,
    SineOut = 13,
    SineInOut = 14,
    ExponentialIn = 15,
    ExponentialOut = 16,
    ExponentialInOut = 17,
    CircularIn = 18,
    CircularOut = 19,
    CircularInOut = 20,
    Linear = 21,
    SpringSettle = 22,
    BounceOut = 23,
    OvershootIn = 24,
    OvershootOut = 25,
    OvershootInOut = 26,
    ElasticOut = 27,
    // Selects no curve: recoil tweens shape their own course.
    Recoil = 28,
};
// Counts the numbers 0 to 27, which have a curve. Recoil is equal to this count, so a test for a
// number below it turns Recoil away together with larger numbers.
constexpr int32_t kEaseCurveCount = 28;

// A table text that names none of these is reported with kRepeatModeUnreadable, whose fallback is
// Once. The messages for the other three enums fall back to the default in TweenDefaults instead.
enum class RepeatMode : int32_t
{
    Once = 0,
    Restart = 1,
    BackAndForth = 2,
};

// The number goes unchanged into Transform::Translate and Transform::Rotate as their choice of
// axes, so it must stay equal to the engine's own numbering. Relative, jitter and recoil moves and
// turns use it; steps toward a fixed end write that end directly and ignore it.
enum class RotationSpace : int32_t
{
    WorldAxes = 0,
    OwnAxes = 1,
};

// Material colour properties a tint drives; each member's managed name is the shader
// property name ("_Color", "_SpecColor", ...).
enum class ColorProperty : int32_t
{
    // Member 0 is also the fallback: when a number has no member, TintPropertyName takes the name
    // of this one.
    MainColor = 0,
    SpecColor = 1,
    Emission = 2,
    ReflectColor = 3,
    TintColor = 4,
};

// Where the drawing operations send their lines.
enum class TraceBackend : int32_t
{
    GizmoLines = 0,
    // Draws nothing: each line becomes a logged error.
    EditorOnly = 1,
};

// A curve function: start, end and progress to the eased value.
struct EaseFunction : tressel::MulticastDelegate
{
    // ApplyTravelPath calls this with the ends 0 and 1 to get an eased fraction of the path and
    // not a finished value. It takes this route only when easeDirect is null.
    float Invoke(float start, float end, float progress);
};

// Applies a tween's current progress to its object.
struct ApplyStep : tressel::MulticastDelegate
{
    // Has no arguments because a step finds its progress, targets and table in the tween's own
    // fields. Progress must therefore be stored before the call.
    void Invoke();
};

// The texts of a table's `kind` and `mode`: each kind's modes select its generator and apply
// step; the entry points are the only producers of the pairs.
namespace TweenKinds
{
// Custom steps leave the object alone: the value goes out through the table's onstepdata, and it
// is up to the receiver to use it.
inline constexpr const char* kCustom = "custom";
inline constexpr const char* kTint = "tint";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kTravel = "travel";
inline constexpr const char* kSize = "size";
inline constexpr const char* kTurn = "turn";
inline constexpr const char* kFace = "face";
// Random offsets around the start, drawn anew on each step, whose range shrinks to nothing as
// progress reaches 1.
inline constexpr const char* kJitter = "jitter";
// Offsets come from RecoilCurve and not from an easing curve, which is why EaseCurve::Recoil needs
// no function.
inline constexpr const char* kRecoil = "recoil";
inline constexpr const char* kOneShot = "oneshot";
} // namespace TweenKinds
namespace TweenModes
{
inline constexpr const char* kToward = "toward";
inline constexpr const char* kRelative = "relative";
inline constexpr const char* kAdditive = "additive";
inline constexpr const char* kLocation = "location";
// The same text as TweenKinds::kSize, just as kTint below equals its kind. A text alone does not
// tell whether a kind or a mode is meant, so the two fields have to be compared separately.
inline constexpr const char* kSize = "size";
inline constexpr const char* kOrientation = "orientation";
// Custom tweens: chosen from the type of `origin`.
inline constexpr const char* kScalar = "scalar";
inline constexpr const char* kVector2d = "vector2d";
inline constexpr const char* kVector3d = "vector3d";
inline constexpr const char* kTint = "tint";
inline constexpr const char* kRectangle = "rectangle";
} // namespace TweenModes

// Plain counterpart of EaseFunction with the same order of arguments, so either can be called in
// place of the other.
typedef float (*EaseCurveFunction)(float start, float end, float progress);

// Default values of the tween engine, filled when the class is first used.
struct TweenDefaults : tressel::Object
{
    static float duration;
    static float startDelay;
    // Kept as a plain number, like the other enum defaults here, while the tween's own field has
    // the enum type. A value copied from here needs a cast.
    static int32_t colorProperty;
    static int32_t repeatMode;
    static int32_t easeCurve;
    static bool useLocal;
    static int32_t rotationSpace;
    static MovraEngine::Color gizmoColor;
    static float stepBlend;
    static float stepBlendSecond;
    static int32_t fadeDepth;
    // Used by ApplyTravelPath when the table has no faceahead. It is a share of progress and not a
    // distance: with 0.25, an object at progress 0.5 faces the point that belongs to progress
    // 0.75.
    static float lookAhead;
    static bool useRealTime;
    static MovraEngine::Vector3 upVector;
};

using Vector3Array = tressel::ArrayOf<MovraEngine::Vector3>;
using TransformArray = tressel::ArrayOf<MovraEngine::Transform*>;

// The state of a run lives in instance fields. Only the registry, the screen-fade object and
// TweenDefaults are shared between tweens, so a change to one of those reaches them all.
struct ObjectTween : MovraEngine::MovraBehaviour
{
    tressel::String* uid;
    tressel::String* kind;
    tressel::String* mode;
    // SelectEaseFunction turns this number into a bound curve, and ApplyTravelPath reads the
    // binding and not the number. A change made here during a run has no effect on that step until
    // the curve is bound again.
    EaseCurve easeCurve;
    float duration;
    float startDelay;
    RepeatMode repeatMode;
    bool isRunning;
    bool isPaused;
    float elapsed;
    // Steps that land on their end compare this with exactly 1.0f, so the last step of a run must
    // store 1 and not a value close to it. Jitter uses 1 - progress as its share of the amplitude,
    // and recoil uses progress as the time on its curve.
    float progress;
    float delayStartedAt;
    // Picks the local or the world setter in the path, toward and face steps. The values in
    // beforeStep and afterStep are in world terms either way.
    bool useLocal;
    bool isRestarting;
    bool reversed;
    bool resumeAfterDelay;
    // When set, position and turn steps work out their result on the transform, put the transform
    // back and ask the rigid body to go there. The object must then have a living rigid body, or
    // the step raises a null reference. Size and face steps do not look at this flag.
    bool drivenByPhysics;
    // Serves as input and output. Steps read options such as facealongpath from it, and they write
    // onstepdata and facetarget into it, so a key can turn up here that the caller never gave.
    tressel::Hashtable* args;
    RotationSpace space;
    EaseFunction* easeFn;
    ApplyStep* applyFn;
    // Must be set before ApplySound runs, which hands it on without testing it.
    MovraEngine::Component* audioSource;
    // Slot 0 is the start, 1 the end (for jitter and recoil the amplitude) and 2 the latest value.
    // Relative travel and turn, and recoil of location and orientation, keep the offset applied
    // last in slot 3. Relative travel and recoil location keep the angles to move in in slot 4,
    // while jitter location keeps them in slot 3. A builder must make the array long enough for
    // the highest slot its step uses.
    Vector3Array* points3;
    // Slots are start, end and latest value. For sound, x is the volume and y the pitch, both
    // eased by the same curve.
    tressel::ArrayOf<MovraEngine::Vector2>* points2;
    // One row for each colour driven, with the columns start, end and latest. Under a renderer row
    // r belongs to material r, so there may not be more rows than materials; the other colour
    // sources take row 0 only.
    tressel::ArrayOf<tressel::ArrayOf<MovraEngine::Color>*>* colorTable;
    // Three slots in the order start, end and latest value; rectangles below keeps the same order.
    tressel::ArrayOf<float>* scalars;
    tressel::ArrayOf<MovraEngine::Rect>* rectangles;
    // Path travel reads this in place of points3. Its parameter is the eased progress, held within
    // 0 to 1.
    SplinePath* splinePath;
    // World position, or world Euler angles in the turning steps, taken before a step writes
    // anything. The hand-over to a rigid body puts the transform back to it.
    MovraEngine::Vector3 beforeStep;
    // What the step reached, read back from the transform in world terms. This is the goal given
    // to the rigid body.
    MovraEngine::Vector3 afterStep;
    ColorProperty colorProperty;
    float lastRealTime;
    bool useRealTime;

    // Argument tables of the launched tweens that have not retired, newest first.
    static tressel::ArrayList* registry;
    // The full-screen fade's game object; absent until made.
    static MovraEngine::GameObject* screenFadeObject;

    // The registry, made on first use.
    static tressel::ArrayList* Registry();

    // Tables and launching.
    static tressel::Hashtable* MakeArgs(tressel::ArrayOf<tressel::Object*>* items);
    // Apply steps look their keys up in lower case, such as faceahead, and read values by exact
    // type, so the table a tween keeps in args must already have that form.
    static tressel::Hashtable* NormalizeArgs(tressel::Hashtable* table);
    // ReadArgs finds the table through the registry, where the newest stands first. The new table
    // has to be at the front before the component reads, or it would take an older table of the
    // same object.
    static void Launch(MovraEngine::GameObject* target, tressel::Hashtable* table);
    // A new random 15-character identity.
    static tressel::String* MakeUid();
    // Takes the first registered table whose owner is this component's object.
    void ReadArgs();
    // Binds easeFn to the curve numbered easeCurve.
    void SelectEaseFunction();
    // Starts the delay routine by name for what is left of a paused delay.
    void ResumeDelay();

    // Engine messages.
    void Awake();
    tressel::IEnumerator* Start();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnEnable();

    // The run: start, stepping, completion, callbacks, conflicts and retirement.
    void BeginRun();
    void StepRun();
    // Progress has to be brought up to date before the apply step of the same frame, since that
    // step reads the field and is given nothing else.
    void AdvanceTime();
    void FinishRun();
    void RepeatRun();
    // The argument is the table key, such as onstep, under which the name of the message stands; a
    // name that is not a string is reported with kCallbackNotText. Custom steps put their value
    // into onstepdata, so onstep must go out after the apply step or it carries the value of the
    // step before.
    void SendCallback(tressel::String* callbackKey);
    void ResolveConflicts();
    void Retire();
    tressel::IEnumerator* NewDelayRoutine();
    tressel::IEnumerator* NewRestartRoutine();

    // Start and end values for the kind and mode, and the apply step that uses them.
    void BuildTargets();
    // The type of origin decides between the five custom builders. Each must fill the array that
    // its ApplyCustom step reads, which here is scalars.
    void BuildCustomScalarTargets();
    void BuildCustomVector2Targets();
    void BuildCustomVector3Targets();
    void BuildCustomTintTargets();
    void BuildCustomRectangleTargets();
    void BuildTintTargets();
    void BuildSoundTargets();
    // One waypoint is not enough (kOneWaypoint). The spline runs only between its inner control
    // points and needs 4 in all, which two waypoints reach with one guide at each end.
    void BuildTravelPathTargets();
    void BuildTravelTowardTargets();
    // Slot 3 must begin at zero: the first step moves by slot 2 minus slot 3, so a value left
    // there would shift the object at once. Slot 4 needs the starting angles, which the step uses
    // when the tween also faces a target.
    void BuildTravelRelativeTargets();
    void BuildSizeTowardTargets();
    void BuildSizeRelativeTargets();
    void BuildSizeAdditiveTargets();
    void BuildTurnTowardTargets();
    void BuildTurnAdditiveTargets();
    // As with relative travel, slot 3 must begin at zero, because the step turns by the difference
    // from it.
    void BuildTurnRelativeTargets();
    void BuildJitterLocationTargets();
    void BuildJitterSizeTargets();
    void BuildJitterOrientationTargets();
    // Recoil has no end position. Slot 1 is the amplitude, and as the offset is 0 again at
    // progress 1, the moves add up to nothing over a full run.
    void BuildRecoilLocationTargets();
    void BuildRecoilOrientationTargets();
    void BuildRecoilSizeTargets();
    void BuildFaceTargets();
    void BuildOneShotTargets();

    // Apply steps: the current progress onto the object.
    void ApplyCustomScalar();
    void ApplyCustomVector2();
    void ApplyCustomVector3();
    void ApplyCustomTint();
    void ApplyCustomRectangle();
    void ApplyTint();
    void ApplySound();
    void ApplyOneShot();
    void ApplyTravelPath();
    void ApplyTravelToward();
    void ApplyTravelRelative();
    void ApplySize();
    void ApplyFace();
    void ApplyTurnToward();
    void ApplyTurnRelative();
    void ApplyJitterLocation();
    void ApplyJitterSize();
    void ApplyJitterOrientation();
    void ApplyRecoilLocation();
    void ApplyRecoilOrientation();
    void ApplyRecoilSize();
    // A decaying oscillation: 0 at t = 0 and t = 1, period 0.3, halving every 0.1.
    static float RecoilCurve(float amplitude, float t);

    // Entry points: the table form, then the plain form that builds the table.
    static void TravelTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TravelTo(MovraEngine::GameObject* target, MovraEngine::Vector3 location, float duration);
    static void TravelFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TravelFrom(MovraEngine::GameObject* target, MovraEngine::Vector3 location, float duration);
    static void TravelBy(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TravelBy(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void TravelAdd(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TravelAdd(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void WarmUp(MovraEngine::GameObject* target);
    static void SizeTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SizeTo(MovraEngine::GameObject* target, MovraEngine::Vector3 size, float duration);
    static void SizeFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SizeFrom(MovraEngine::GameObject* target, MovraEngine::Vector3 size, float duration);
    static void SizeBy(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SizeBy(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void SizeAdd(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SizeAdd(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void TurnTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TurnTo(MovraEngine::GameObject* target, MovraEngine::Vector3 orientation, float duration);
    static void TurnFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TurnFrom(MovraEngine::GameObject* target, MovraEngine::Vector3 orientation, float duration);
    static void TurnBy(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TurnBy(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void TurnAdd(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TurnAdd(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void FaceTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FaceTo(MovraEngine::GameObject* target, MovraEngine::Vector3 faceTarget, float duration);
    static void FaceFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FaceFrom(MovraEngine::GameObject* target, MovraEngine::Vector3 faceTarget, float duration);
    static void TintTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TintTo(MovraEngine::GameObject* target, MovraEngine::Color tint, float duration);
    static void TintFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TintFrom(MovraEngine::GameObject* target, MovraEngine::Color tint, float duration);
    static void FadeTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FadeTo(MovraEngine::GameObject* target, float opacity, float duration);
    static void FadeFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FadeFrom(MovraEngine::GameObject* target, float opacity, float duration);
    // Takes no target, because the fade works on the shared screenFadeObject. ScreenFadeCreate has
    // to come first; kScreenFadeMissing reports its absence.
    static void ScreenFadeTo(tressel::Hashtable* table);
    static void ScreenFadeTo(float magnitude, float duration);
    static void ScreenFadeFrom(tressel::Hashtable* table);
    static void ScreenFadeFrom(float magnitude, float duration);
    static void SoundTo(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SoundTo(MovraEngine::GameObject* target, float volume, float pitch, float duration);
    static void SoundFrom(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SoundFrom(MovraEngine::GameObject* target, float volume, float pitch, float duration);
    static void OneShotSound(MovraEngine::GameObject* target, tressel::Hashtable* table);
    // The last argument is a delay before the sound, unlike the other plain launch forms, which
    // end with a duration.
    static void OneShotSound(MovraEngine::GameObject* target, MovraEngine::Object* clip, float startDelay);
    static void JitterLocation(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void JitterLocation(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void JitterSize(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void JitterSize(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void JitterOrientation(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void JitterOrientation(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void RecoilLocation(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void RecoilLocation(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void RecoilOrientation(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void RecoilOrientation(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    static void RecoilSize(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void RecoilSize(MovraEngine::GameObject* target, MovraEngine::Vector3 magnitude, float duration);
    // The table needs onstep, origin and toward, and origin must be a float, Vector2, Vector3,
    // Color or Rect. There is no plain form, since the type of origin is what selects the kind of
    // value.
    static void CustomValueTo(MovraEngine::GameObject* target, tressel::Hashtable* table);

    // Control of running tweens: all of them, or one object's (optionally with its
    // descendants), optionally only those whose kind and mode begin with a prefix.
    static void ResumeAll();
    // A prefix can take in several kinds: "t" fits tint, travel and turn alike, so give the whole
    // word to pick one.
    static void ResumeAll(tressel::String* kindPrefix);
    static void Resume(MovraEngine::GameObject* target);
    static void Resume(MovraEngine::GameObject* target, bool withChildren);
    static void Resume(MovraEngine::GameObject* target, tressel::String* kindPrefix);
    static void Resume(MovraEngine::GameObject* target, tressel::String* kindPrefix, bool withChildren);
    static void PauseAll();
    static void PauseAll(tressel::String* kindPrefix);
    static void Pause(MovraEngine::GameObject* target);
    static void Pause(MovraEngine::GameObject* target, bool withChildren);
    static void Pause(MovraEngine::GameObject* target, tressel::String* kindPrefix);
    static void Pause(MovraEngine::GameObject* target, tressel::String* kindPrefix, bool withChildren);
    static void StopAll();
    static void StopAll(tressel::String* kindPrefix);
    static void Stop(MovraEngine::GameObject* target);
    static void Stop(MovraEngine::GameObject* target, bool withChildren);
    static void Stop(MovraEngine::GameObject* target, tressel::String* kindPrefix);
    static void Stop(MovraEngine::GameObject* target, tressel::String* kindPrefix, bool withChildren);
    static int32_t CountAll();
    static int32_t CountAll(tressel::String* kindPrefix);
    // Counting covers this object alone: there is no form that takes in the descendants, as there
    // is for resuming, pausing and stopping.
    static int32_t Count(MovraEngine::GameObject* target);
    static int32_t Count(MovraEngine::GameObject* target, tressel::String* kindPrefix);
    // Per-tween effects of the control operations.
    void ResumeTween();
    void PauseTween();

    // The curve and apply step as plain calls: the delegates above stay the managed view,
    // these skip the boxing of a delegate call on every frame of every tween.
    EaseCurveFunction easeDirect;
    // A pointer to a member, to be called on this same tween. Of the two direct pointers,
    // easeDirect may be null, and a caller must then go through easeFn, as ApplyTravelPath does.
    void (ObjectTween::*applyDirect)();
    // Eases from start to end at the current progress.
    float Eased(float start, float end);
    // The name and the step must stand for the same method; otherwise the managed delegate and the
    // direct call would do different things for one tween.
    void InstallApply(const char* name, void (ObjectTween::*step)());
    void RunApply();

    // Easing curves: curve(start, end, progress).
    static float QuadraticIn(float s, float e, float t);
    static float QuadraticOut(float s, float e, float t);
    static float QuadraticInOut(float s, float e, float t);
    static float CubicIn(float s, float e, float t);
    static float CubicOut(float s, float e, float t);
    static float CubicInOut(float s, float e, float t);
    static float QuarticIn(float s, float e, float t);
    static float QuarticOut(float s, float e, float t);
    static float QuarticInOut(float s, float e, float t);
    static float QuinticIn(float s, float e, float t);
    static float QuinticOut(float s, float e, float t);
    static float QuinticInOut(float s, float e, float t);
    static float SineIn(float s, float e, float t);
    static float SineOut(float s, float e, float t);
    static float SineInOut(float s, float e, float t);
    static float ExponentialIn(float s, float e, float t);
    static float ExponentialOut(float s, float e, float t);
    static float ExponentialInOut(float s, float e, float t);
    static float CircularIn(float s, float e, float t);
    static float CircularOut(float s, float e, float t);
    static float CircularInOut(float s, float e, float t);
    static float Linear(float s, float e, float t);
    static float SpringSettle(float s, float e, float t);
    static float BounceOut(float s, float e, float t);
    static float OvershootIn(float s, float e, float t);
    static float OvershootOut(float s, float e, float t);
    static float OvershootInOut(float s, float e, float t);
    static float ElasticOut(float s, float e, float t);
    // Shortest-way interpolation of angles in degrees; no EaseCurve selects it.
    static float AngleLerp(float s, float e, float t);
    // The curve numbered 0 to 27, or null for any other number.
    static EaseCurveFunction CurveFunction(int32_t number);

    // Paths.
    static Vector3Array* ExtendPathPoints(Vector3Array* points);
    static MovraEngine::Vector3 CatmullRomPoint(Vector3Array* controls, float t);
    static float MeasurePath(Vector3Array* points);
    static float MeasurePath(TransformArray* points);
    static float MeasurePathWithFractions(Vector3Array* points, tressel::ArrayOf<float>* fractions);
    static void PlaceOnPath(MovraEngine::GameObject* target, Vector3Array* points, float t);
    static void PlaceOnPath(MovraEngine::GameObject* target, TransformArray* points, float t);
    static void PlaceOnPath(MovraEngine::Transform* target, Vector3Array* points, float t);
    static void PlaceOnPath(MovraEngine::Transform* target, TransformArray* points, float t);
    static MovraEngine::Vector3 SamplePath(Vector3Array* points, float t);
    static MovraEngine::Vector3 SamplePath(TransformArray* points, float t);
    // The world positions of the transforms; a null transform raises before anything is read.
    static Vector3Array* PositionsOf(TransformArray* points);

    // Per-frame follows: table forms, then the plain forms that build the table.
    static void FadeFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FadeFollow(MovraEngine::GameObject* target, float alpha, float duration);
    static void TintFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TintFollow(MovraEngine::GameObject* target, MovraEngine::Color colour, float duration);
    static void SoundFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SoundFollow(MovraEngine::GameObject* target, float volume, float pitch, float duration);
    static void TurnFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TurnFollow(MovraEngine::GameObject* target, MovraEngine::Vector3 eulerAngles, float duration);
    static void SizeFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void SizeFollow(MovraEngine::GameObject* target, MovraEngine::Vector3 scale, float duration);
    static void TravelFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void TravelFollow(MovraEngine::GameObject* target, MovraEngine::Vector3 position, float duration);
    // The table must hold facetarget; kFaceFollowNoTarget is the report when it does not.
    static void FaceFollow(MovraEngine::GameObject* target, tressel::Hashtable* table);
    static void FaceFollow(MovraEngine::GameObject* target, MovraEngine::Vector3 point, float duration);

    // Frame-rate-scaled approach: current + (target - current) * rate * deltaTime.
    static float ApproachScalar(float current, float target, float rate);
    // Each component follows the formula above: from 0 toward 10 at rate 5 in a frame of 0.02
    // seconds, the move is 10 * 5 * 0.02 = 1. If rate times deltaTime is above 1, the formula
    // carries the value past its target.
    static MovraEngine::Vector2 ApproachVector2(MovraEngine::Vector2 current, MovraEngine::Vector2 target, float rate);
    static MovraEngine::Vector3 ApproachVector3(MovraEngine::Vector3 current, MovraEngine::Vector3 target, float rate);
    static MovraEngine::Rect ApproachRect(MovraEngine::Rect current, MovraEngine::Rect target, float rate);

    // Drawing of point lists as straight segments or as the smooth path.
    static void TracePolyline(Vector3Array* points);
    static void TracePolyline(Vector3Array* points, MovraEngine::Color colour);
    static void TracePolyline(TransformArray* points);
    static void TracePolyline(TransformArray* points, MovraEngine::Color colour);
    static void TracePolylineGizmo(Vector3Array* points);
    static void TracePolylineGizmo(Vector3Array* points, MovraEngine::Color colour);
    static void TracePolylineGizmo(TransformArray* points);
    static void TracePolylineGizmo(TransformArray* points, MovraEngine::Color colour);
    static void TracePolylineEditor(Vector3Array* points);
    static void TracePolylineEditor(Vector3Array* points, MovraEngine::Color colour);
    static void TracePolylineEditor(TransformArray* points);
    static void TracePolylineEditor(TransformArray* points, MovraEngine::Color colour);
    static void TraceCurve(Vector3Array* points);
    static void TraceCurve(Vector3Array* points, MovraEngine::Color colour);
    static void TraceCurve(TransformArray* points);
    static void TraceCurve(TransformArray* points, MovraEngine::Color colour);
    static void TraceCurveGizmo(Vector3Array* points);
    static void TraceCurveGizmo(Vector3Array* points, MovraEngine::Color colour);
    static void TraceCurveGizmo(TransformArray* points);
    static void TraceCurveGizmo(TransformArray* points, MovraEngine::Color colour);
    static void TraceCurveEditor(Vector3Array* points);
    static void TraceCurveEditor(Vector3Array* points, MovraEngine::Color colour);
    static void TraceCurveEditor(TransformArray* points);
    static void TraceCurveEditor(TransformArray* points, MovraEngine::Color colour);
    // The two With forms are the ones that take the backend as an argument. They accept positions
    // only, so a list of transforms has to go through PositionsOf first.
    static void TracePolylineWith(Vector3Array* points, MovraEngine::Color colour, TraceBackend backend);
    static void TraceCurveWith(Vector3Array* points, MovraEngine::Color colour, TraceBackend backend);

    // The full-screen fade object.
    static MovraEngine::GameObject* ScreenFadeCreate(MovraEngine::Texture* texture, int32_t depth);
    static MovraEngine::GameObject* ScreenFadeCreate(MovraEngine::Texture* texture);
    static MovraEngine::GameObject* ScreenFadeCreate();
    static void ScreenFadeDestroy();
    static void ScreenFadeSetTexture(MovraEngine::Texture* texture);
    static void ScreenFadeSetDepth(int32_t depth);
    static MovraEngine::Texture2D* SolidScreenTexture(MovraEngine::Color colour);
};

// Texts of the tween engine's logged errors (tests match them).
inline constexpr const char* kMakeArgsOddCount = "ObjectTween.MakeArgs: an odd number of items gives no key-value pairs";
inline constexpr const char* kSoundFollowNoSource = "ObjectTween.SoundFollow: the object has no AudioSource";
inline constexpr const char* kFaceFollowNoTarget = "ObjectTween.FaceFollow: the table has no facetarget";
inline constexpr const char* kTracePolylineEditorOnly = "ObjectTween.TracePolylineEditor: lines are drawn only in the editor";
inline constexpr const char* kTraceCurveEditorOnly = "ObjectTween.TraceCurveEditor: curves are drawn only in the editor";
inline constexpr const char* kScreenFadeObjectName = "ObjectTween Screen Fade";
inline constexpr const char* kScreenFadeMissing = "ObjectTween.ScreenFade: there is no screen-fade object; make it with ScreenFadeCreate first";
// Concerns launched sound tweens; kSoundFollowNoSource above is the matching text for the
// per-frame follow.
inline constexpr const char* kSoundNoSource = "ObjectTween.Sound: the object has no AudioSource";
inline constexpr const char* kCustomMissingKeys = "ObjectTween.CustomValueTo: the table needs onstep, origin and toward";
inline constexpr const char* kCustomOriginType =
    "ObjectTween.CustomValueTo: origin must be a float, Vector2, Vector3, Color or Rect";
inline constexpr const char* kOneWaypoint = "ObjectTween.TravelTo: a path needs at least two waypoints";
inline constexpr const char* kFaceNoTarget = "ObjectTween.FaceTo: the table has no facetarget";
inline constexpr const char* kPaceNotPositive = "ObjectTween: pace must be greater than 0";
inline constexpr const char* kCallbackNotText = "ObjectTween: a callback's message name must be a string";
inline constexpr const char* kColorPropertyUnreadable = "ObjectTween: colorproperty names no ColorProperty; using the default";
inline constexpr const char* kRepeatModeUnreadable = "ObjectTween: repeatmode names no RepeatMode; using Once";
inline constexpr const char* kEaseCurveUnreadable = "ObjectTween: easecurve names no EaseCurve; using the default";
inline constexpr const char* kRotationSpaceUnreadable = "ObjectTween: rotationspace names no RotationSpace; using the default";
// Differs from kEaseCurveUnreadable in that the value could be read but selects no curve, as
// Recoil (28) does for a kind that needs one.
inline constexpr const char* kEaseCurveOutOfRange = "ObjectTween: easecurve has no curve for this kind; using the default";

// Keeps the classes in the program; call before the run time starts.
void RegisterObjectTween();
} // namespace Game
