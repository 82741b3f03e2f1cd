// Per-frame follows: each call moves one value of an object a single smoothing step toward
// its target and writes it back; velocities start at zero on every call, so nothing carries
// over between frames. Also the stateless frame-rate-scaled approach operations.
#include <limits>

#include "game/tween/ObjectTween.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace Game
{
namespace
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;
using tressel::Hashtable;
namespace TV = TweenValues;

// Share of a table's duration that FaceFollow spends on turning when no facetime is given, so the
// turn settles well before the move that shares the table. A duration of 2 gives 2 * 0.15 = 0.3,
// which is then scaled by stepBlend.
constexpr float kFaceDurationShare = 0.15f;

// One zero-velocity smoothing step of one component.
float Smooth(float current, float target, float smoothTime, float deltaTime)
{
    float velocity = 0.0f;
    // The infinite maximum speed leaves the step uncapped, so only smoothTime and deltaTime decide
    // how far the value moves.
    return MovraEngine::Mathf::SmoothDamp(current, target, velocity, smoothTime,
                                          std::numeric_limits<float>::infinity(), deltaTime);
}

// Same step for values in degrees. It takes the shorter way round the circle: from 350 toward 10
// it moves up through 360, a span of 20, instead of back down through 340 degrees.
float SmoothAngle(float current, float target, float smoothTime, float deltaTime)
{
    float velocity = 0.0f;
    return MovraEngine::Mathf::SmoothDampAngle(current, target, velocity, smoothTime,
                                               std::numeric_limits<float>::infinity(), deltaTime);
}

// Smooths x, y and z independently, so each axis covers its own distance with the same smoothTime.
Vector3 SmoothVector(Vector3 current, Vector3 target, float smoothTime, float deltaTime)
{
    return Vector3(Smooth(current.x, target.x, smoothTime, deltaTime), Smooth(current.y, target.y, smoothTime, deltaTime),
                   Smooth(current.z, target.z, smoothTime, deltaTime));
}

// Euler angle counterpart of SmoothVector. Each axis wraps on its own, which plain Smooth would
// not do for a pair such as 359 and 1.
Vector3 SmoothAngles(Vector3 current, Vector3 target, float smoothTime, float deltaTime)
{
    return Vector3(SmoothAngle(current.x, target.x, smoothTime, deltaTime),
                   SmoothAngle(current.y, target.y, smoothTime, deltaTime),
                   SmoothAngle(current.z, target.z, smoothTime, deltaTime));
}

// duration times stepBlend when the table gives a duration, else stepBlendSecond.
float FollowSmoothTime(Hashtable* table)
{
    if (TV::Has(table, "duration"))
        return TV::Read<float>(table, "duration") * TweenDefaults::stepBlend;
    return TweenDefaults::stepBlendSecond;
}

// A uselocal entry in the table overrides the project-wide default, in either direction.
bool FollowUsesLocal(Hashtable* table)
{
    return TV::Has(table, "uselocal") ? TV::Read<bool>(table, "uselocal") : TweenDefaults::useLocal;
}

// Replaces a component of the target by the float under the key, when present.
void ReadAxis(Hashtable* table, const char* key, float& component)
{
    // An absent key leaves the component as the caller set it. Callers preload it with the current
    // value, so a missing key means "stay where you are" on that axis or channel.
    if (TV::Has(table, key))
        component = TV::Read<float>(table, key);
}

// Works on its own copy of target and returns it. With target (1, 2, 3) and only yaxis = 5 in the
// table, the result is (1, 5, 3).
Vector3 AxesOr(Hashtable* table, Vector3 target)
{
    ReadAxis(table, "xaxis", target.x);
    ReadAxis(table, "yaxis", target.y);
    ReadAxis(table, "zaxis", target.z);
    return target;
}

// The target passes through RequireGameObject before its transform is asked for, so the follows
// that start here need no check of their own.
Transform* TransformOf(GameObject* target) { return MovraEngine::RequireGameObject(target)->get_transform(); }

// The body's managed method of that name and parameter count, when the object has a rigid
// body whose class has one.
tressel::MethodHandle BodyMethod(MovraEngine::Component* body, const char* name)
{
    // The test must come first because the class lookup below needs a living object. The empty
    // handle converts to false, and the two hand-over functions then return and leave the value
    // written on the transform in place.
    if (!MovraEngine::Object::IsAlive(body))
        return {};
    return tressel::FindMethod(tressel::ObjectClass(body), name, 1);
}

// Hands a position or rotation written on the transform over to the rigid body: the
// transform goes back to where it was and the body moves there itself.
void HandPositionToBody(GameObject* target, Transform* transform, Vector3 before)
{
    MovraEngine::Component* body = target->get_rigidbody();
    tressel::MethodHandle move = BodyMethod(body, "MovePosition");
    if (!move)
        return;
    // The new position has to be read before the reset on the next line, or it would be lost.
    // Reading it in world space also covers a follow that wrote a local position: the transform
    // has already converted it. The caller must take before from the world position ahead of any
    // write.
    Vector3 after = transform->get_position();
    transform->set_position(before);
    tressel::Call(move.method, body, after);
}

void HandRotationToBody(GameObject* target, Transform* transform, Vector3 before)
{
    MovraEngine::Component* body = target->get_rigidbody();
    tressel::MethodHandle turn = BodyMethod(body, "MoveRotation");
    if (!turn)
        return;
    // Same order as for positions: read the result, reset, then call the body. The world Euler
    // angles become a quaternion here because that is what this function passes to MoveRotation.
    MovraEngine::Quaternion after = MovraEngine::Quaternion::Euler(transform->get_eulerAngles());
    transform->set_eulerAngles(before);
    tressel::Call(turn.method, body, after);
}

// Where a tint reads and writes the object's colour: the first of GUI texture, GUI text
// material, renderer material and light that the object has.
struct ColourPlace
{
    // At most one of the three pointers is set, since FindColourPlace returns at its first match.
    // All three null means the object has nothing to tint.
    MovraEngine::GUITexture* guiTexture = nullptr;
    MovraEngine::Material* material = nullptr;
    MovraEngine::Light* light = nullptr;

    bool Found() const { return guiTexture != nullptr || material != nullptr || light != nullptr; }
};

ColourPlace FindColourPlace(GameObject* target)
{
    ColourPlace place;
    // The order of these tests is the priority. An object with both a renderer and a light is
    // tinted through the renderer's material, and its light is left alone.
    if ((place.guiTexture = target->GetComponent<MovraEngine::GUITexture>()) != nullptr)
        return place;
    if (auto* text = target->GetComponent<MovraEngine::GUIText>())
    {
        place.material = text->get_material();
        return place;
    }
    if (auto* renderer = target->GetComponent<MovraEngine::Renderer>())
    {
        place.material = renderer->get_material();
        return place;
    }
    // Last candidate, so a null result here is stored as it is and leaves the place empty.
    place.light = target->GetComponent<MovraEngine::Light>();
    return place;
}

Color ReadColour(const ColourPlace& place)
{
    if (place.guiTexture != nullptr)
        return place.guiTexture->get_color();
    if (place.material != nullptr)
        return place.material->get_color();
    if (place.light != nullptr)
        return place.light->get_color();
    // Transparent black stands in for an object with no place to read. TintFollow still computes a
    // step from it, but its Found test keeps the result from being written.
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

// Tests the pointers in the same order as ReadColour, so a step is written to the place its
// starting colour came from. An empty place is a no-op.
void WriteColour(const ColourPlace& place, Color colour)
{
    if (place.guiTexture != nullptr)
        place.guiTexture->set_color(colour);
    else if (place.material != nullptr)
        place.material->set_color(colour);
    else if (place.light != nullptr)
        place.light->set_color(colour);
}

// The audio source class of the engine image, found by name once it is registered.
tressel::Class* AudioSourceClass() { return tressel::FindClassByTypeName("MovraEngine.AudioSource"); }

MovraEngine::Component* AsAudioSource(tressel::Object* value)
{
    tressel::Class* sourceClass = AudioSourceClass();
    // Without a registered class there is nothing to cast against, so the value is rejected as an
    // invalid cast instead of a null class being handed to CastClass.
    if (sourceClass == nullptr)
        tressel::RaiseException("System", "InvalidCastException", "Specified cast is not valid.");
    return static_cast<MovraEngine::Component*>(tressel::CastClass(value, sourceClass));
}

// Calls a parameterless getter by name on the object's runtime class. The returned value arrives
// boxed and is unboxed as a float, so the name must be that of a getter returning float.
float ReadSourceFloat(MovraEngine::Component* source, const char* getter)
{
    tressel::MethodHandle method = tressel::FindMethod(tressel::ObjectClass(source), getter, 0);
    if (!method)
        tressel::RaiseException("System", "MissingMethodException", "%s", getter);
    return TV::Unboxed<float>(tressel::Call(method.method, source));
}

void WriteSourceFloat(MovraEngine::Component* source, const char* setter, float value)
{
    // The parameter count of 1 selects the single-value setter. A missing method raises an
    // exception naming the setter, so a wrong name does not pass silently.
    tressel::MethodHandle method = tressel::FindMethod(tressel::ObjectClass(source), setter, 1);
    if (!method)
        tressel::RaiseException("System", "MissingMethodException", "%s", setter);
    tressel::Call(method.method, source, value);
}

// Builds a managed object array in list order. Callers pass keys and values alternately, and that
// order must hold because MakeArgs receives the array as the argument list.
tressel::ArrayOf<tressel::Object*>* Items(std::initializer_list<tressel::Object*> items)
{
    auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (tressel::Object* item : items)
        array->Items()[i++] = item;
    return array;
}

// Argument table for the short overloads: one value under key plus a duration. TintFollow(target,
// colour, 2) thus becomes a table with tint = colour and duration = 2, and runs through the same
// code as a hand-built table.
Hashtable* PlainTable(const char* key, tressel::Object* value, float duration)
{
    return ObjectTween::MakeArgs(Items({TV::Key(key), value, TV::Key("duration"), TV::Boxed(duration)}));
}
} // namespace

void ObjectTween::TintFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    // Children are included unless the table says otherwise, so a caller has to pass withchildren
    // = false to tint one object alone.
    const bool withChildren = !TV::Has(table, "withchildren") || TV::Read<bool>(table, "withchildren");
    if (withChildren)
    {
        Transform* transform = TransformOf(target);
        const int32_t children = transform->get_childCount();
        // Each child gets the same table and so recurses into its own children, covering the whole
        // hierarchy before this object is stepped. Every object reads its own current colour, so
        // they share a goal but not a path.
        for (int32_t i = 0; i < children; ++i)
            TintFollow(transform->GetChild(i)->get_gameObject(), table);
    }
    const float smoothTime = FollowSmoothTime(table);
    MovraEngine::RequireGameObject(target);
    const ColourPlace place = FindColourPlace(target);
    const Color current = ReadColour(place);
    // Starting the goal at the current colour makes absent channels hold still. With only ca = 0
    // in the table, red, green and blue keep their values and alpha alone moves toward 0. A tint
    // entry takes precedence, and the separate channels are then not read.
    Color goal = current;
    if (TV::Has(table, "tint"))
        goal = TV::Read<Color>(table, "tint");
    else
    {
        ReadAxis(table, "cr", goal.r);
        ReadAxis(table, "cg", goal.g);
        ReadAxis(table, "cb", goal.b);
        ReadAxis(table, "ca", goal.a);
    }
    const float deltaTime = MovraEngine::Time::get_deltaTime();
    const Color next{Smooth(current.r, goal.r, smoothTime, deltaTime), Smooth(current.g, goal.g, smoothTime, deltaTime),
                     Smooth(current.b, goal.b, smoothTime, deltaTime), Smooth(current.a, goal.a, smoothTime, deltaTime)};
    if (place.Found())
        WriteColour(place, next);
}

void ObjectTween::TintFollow(GameObject* target, Color colour, float duration)
{
    TintFollow(target, PlainTable("tint", TV::Boxed(colour), duration));
}

void ObjectTween::FadeFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    // A fade is a tint of the alpha channel only, so opacity is passed on under the key that
    // TintFollow reads. The entry is written into the caller's table and stays there after the
    // call.
    TV::Set(table, "ca", TV::Get(table, "opacity"));
    TintFollow(target, table);
}

void ObjectTween::FadeFollow(GameObject* target, float alpha, float duration)
{
    FadeFollow(target, PlainTable("opacity", TV::Boxed(alpha), duration));
}

void ObjectTween::SoundFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    const float smoothTime = FollowSmoothTime(table);
    MovraEngine::Component* source = nullptr;
    // An explicit soundsource wins over the target's own component, and target is then not used at
    // all. If the audio class is not registered, the fallback branch is skipped and source stays
    // null, which leads to the logged error below.
    if (TV::Has(table, "soundsource"))
        source = AsAudioSource(TV::Get(table, "soundsource"));
    else if (tressel::Class* sourceClass = AudioSourceClass())
        source = MovraEngine::RequireGameObject(target)->GetComponent(
            static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(sourceClass)));
    if (source == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kSoundFollowNoSource));
        return;
    }
    // Both values are read, and both goals settled, before either setter runs. A goal missing from
    // the table stays at the current value, so volume can be changed without touching pitch.
    const float volume = ReadSourceFloat(source, "get_volume");
    const float pitch = ReadSourceFloat(source, "get_pitch");
    float volumeGoal = volume;
    float pitchGoal = pitch;
    ReadAxis(table, "soundvolume", volumeGoal);
    ReadAxis(table, "soundpitch", pitchGoal);
    const float deltaTime = MovraEngine::Time::get_deltaTime();
    WriteSourceFloat(source, "set_volume", SmoothAngle(volume, volumeGoal, smoothTime, deltaTime));
    WriteSourceFloat(source, "set_pitch", SmoothAngle(pitch, pitchGoal, smoothTime, deltaTime));
}

void ObjectTween::SoundFollow(GameObject* target, float volume, float pitch, float duration)
{
    SoundFollow(target, MakeArgs(Items({TV::Key("soundvolume"), TV::Boxed(volume), TV::Key("soundpitch"),
                                        TV::Boxed(pitch), TV::Key("duration"), TV::Boxed(duration)})));
}

void ObjectTween::TurnFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    Transform* transform = TransformOf(target);
    // World angles are kept even in local mode, because HandRotationToBody restores the transform
    // through its world rotation.
    const Vector3 before = transform->get_eulerAngles();
    const float smoothTime = FollowSmoothTime(table);
    const bool local = FollowUsesLocal(table);
    const Vector3 current = local ? transform->get_localEulerAngles() : before;
    // The goal starts at zero, not at the current angles. An orientation that is neither a
    // Transform nor a Vector3 therefore turns the object toward (0, 0, 0).
    Vector3 goal(0.0f, 0.0f, 0.0f);
    tressel::Object* orientation = TV::Get(table, "orientation");
    if (auto* other = MovraEngine::AsInstance<Transform>(orientation))
        goal = other->get_eulerAngles();
    else if (TV::Holds<Vector3>(orientation))
        goal = TV::Unboxed<Vector3>(orientation);
    const Vector3 next = SmoothAngles(current, goal, smoothTime, MovraEngine::Time::get_deltaTime());
    if (local)
        transform->set_localEulerAngles(next);
    else
        transform->set_eulerAngles(next);
    // Must follow the write above, since the body is given whatever rotation the transform holds
    // at this point.
    HandRotationToBody(target, transform, before);
}

void ObjectTween::TurnFollow(GameObject* target, Vector3 eulerAngles, float duration)
{
    TurnFollow(target, PlainTable("orientation", TV::Boxed(eulerAngles), duration));
}

void ObjectTween::SizeFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    const float smoothTime = FollowSmoothTime(table);
    Transform* transform = TransformOf(target);
    const Vector3 current = transform->get_localScale();
    // A size entry replaces the whole goal, and the per-axis keys are read only without it. Axes
    // not named keep the current scale: xaxis = 2 on a scale of (1, 1, 1) gives the goal (2, 1,
    // 1).
    Vector3 goal = current;
    if (TV::Has(table, "size"))
    {
        tressel::Object* size = TV::Get(table, "size");
        // The size may be another object's Transform, whose local scale is then copied as the goal
        // on every call, so the follow tracks it while it changes. Anything else is unboxed as a
        // Vector3.
        if (auto* other = MovraEngine::AsInstance<Transform>(size))
            goal = other->get_localScale();
        else
            goal = TV::Unboxed<Vector3>(size);
    }
    else
        goal = AxesOr(table, goal);
    transform->set_localScale(SmoothVector(current, goal, smoothTime, MovraEngine::Time::get_deltaTime()));
}

void ObjectTween::SizeFollow(GameObject* target, Vector3 scale, float duration)
{
    SizeFollow(target, PlainTable("size", TV::Boxed(scale), duration));
}

void ObjectTween::TravelFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    Transform* transform = TransformOf(target);
    // The world position is needed twice: as the starting point in world mode, and in both modes
    // as the place HandPositionToBody puts the transform back to.
    const Vector3 before = transform->get_position();
    const float smoothTime = FollowSmoothTime(table);
    const bool local = FollowUsesLocal(table);
    const Vector3 current = local ? transform->get_localPosition() : before;
    Vector3 goal = current;
    if (TV::Has(table, "location"))
    {
        tressel::Object* location = TV::Get(table, "location");
        if (auto* other = MovraEngine::AsInstance<Transform>(location))
            goal = other->get_position();
        else
            goal = TV::Unboxed<Vector3>(location);
    }
    else
        goal = AxesOr(table, goal);
    const Vector3 next = SmoothVector(current, goal, smoothTime, MovraEngine::Time::get_deltaTime());
    // Facing along the path means looking at the position about to be taken. It replaces any
    // facetarget the caller supplied, and the entry remains in the table.
    if (TV::Has(table, "facealongpath") && TV::Read<bool>(table, "facealongpath"))
        TV::Set(table, "facetarget", TV::Boxed(next));
    // Facing runs before the position is written, so the object looks from its old place. After
    // the move it would already stand on the point that facealongpath asks it to look at.
    // FaceFollow reads its timing from this same table.
    if (TV::Has(table, "facetarget"))
        FaceFollow(target, table);
    if (local)
        transform->set_localPosition(next);
    else
        transform->set_position(next);
    HandPositionToBody(target, transform, before);
}

void ObjectTween::TravelFollow(GameObject* target, Vector3 position, float duration)
{
    TravelFollow(target, PlainTable("location", TV::Boxed(position), duration));
}

void ObjectTween::FaceFollow(GameObject* target, Hashtable* table)
{
    TV::NormalizeInPlace(table);
    // Three sources in order of priority: facetime in full, then the reduced share of duration,
    // then the default. With duration = 2 and facetime = 1, the result is 1 * stepBlend and
    // duration plays no part.
    float smoothTime = TweenDefaults::stepBlendSecond;
    if (TV::Has(table, "facetime"))
        smoothTime = TV::Read<float>(table, "facetime") * TweenDefaults::stepBlend;
    else if (TV::Has(table, "duration"))
        smoothTime = TV::Read<float>(table, "duration") * kFaceDurationShare * TweenDefaults::stepBlend;
    Transform* transform = TransformOf(target);
    const Vector3 start = transform->get_eulerAngles();
    if (!TV::Has(table, "facetarget"))
    {
        MovraEngine::Debug::LogError(tressel::NewString(kFaceFollowNoTarget));
        return;
    }
    // Every value is read before the rotation is touched, so a wrong type changes nothing.
    const Vector3 up = TV::Has(table, "upvector") ? TV::Read<Vector3>(table, "upvector") : TweenDefaults::upVector;
    tressel::String* singleAxis =
        TV::Has(table, "singleaxis") ? TV::Referenced<tressel::String>(TV::Get(table, "singleaxis")) : nullptr;
    tressel::Object* faced = TV::Get(table, "facetarget");
    // LookAt is used only to work out the goal angles: it turns the transform fully, the result is
    // read into end, and the start rotation is put back before the smoothed step is written. With
    // a facetarget of another type neither branch runs, end equals start and the object does not
    // turn.
    if (auto* other = MovraEngine::AsInstance<Transform>(faced))
        transform->LookAt(other, up);
    else if (TV::Holds<Vector3>(faced))
        transform->LookAt(TV::Unboxed<Vector3>(faced), up);
    const Vector3 end = transform->get_eulerAngles();
    transform->set_eulerAngles(start);
    const Vector3 next = SmoothAngles(start, end, smoothTime, MovraEngine::Time::get_deltaTime());
    transform->set_eulerAngles(next);
    if (singleAxis == nullptr)
        return;
    const std::string axis = tressel::StringToUtf8(singleAxis);
    // Limits the turn to one axis by taking the other two from start. With start (10, 20, 30), a
    // step to (12, 26, 33) and singleaxis = yaxis, the result is (10, 26, 30). A name that matches
    // none of the three keeps the full step.
    Vector3 kept = transform->get_eulerAngles();
    if (axis == "xaxis")
        kept = Vector3(kept.x, start.y, start.z);
    else if (axis == "yaxis")
        kept = Vector3(start.x, kept.y, start.z);
    else if (axis == "zaxis")
        kept = Vector3(start.x, start.y, kept.z);
    transform->set_eulerAngles(kept);
}

void ObjectTween::FaceFollow(GameObject* target, Vector3 point, float duration)
{
    FaceFollow(target, PlainTable("facetarget", TV::Boxed(point), duration));
}

float ObjectTween::ApproachScalar(float current, float target, float rate)
{
    // Moves by the fraction rate * deltaTime of the remaining distance. From 10 toward 20 at rate
    // 5 with a frame of 0.02 seconds, the step is 10 * 5 * 0.02 = 1, giving 11. The step shrinks
    // as the gap closes, and the caller must store the result and pass it back as current.
    return current + ((target - current) * rate) * MovraEngine::Time::get_deltaTime();
}

MovraEngine::Vector2 ObjectTween::ApproachVector2(MovraEngine::Vector2 current, MovraEngine::Vector2 target, float rate)
{
    // The frame time is read once and used for both components, which therefore cover the same
    // fraction of their distance and keep the movement on a straight line toward the target.
    const float deltaTime = MovraEngine::Time::get_deltaTime();
    return MovraEngine::Vector2(current.x + ((target.x - current.x) * rate) * deltaTime,
                                current.y + ((target.y - current.y) * rate) * deltaTime);
}

Vector3 ObjectTween::ApproachVector3(Vector3 current, Vector3 target, float rate)
{
    const float deltaTime = MovraEngine::Time::get_deltaTime();
    // The same fraction applies on all three axes, unlike SmoothVector, which runs a separate
    // damping step for each.
    return Vector3(current.x + ((target.x - current.x) * rate) * deltaTime,
                   current.y + ((target.y - current.y) * rate) * deltaTime,
                   current.z + ((target.z - current.z) * rate) * deltaTime);
}

MovraEngine::Rect ObjectTween::ApproachRect(MovraEngine::Rect current, MovraEngine::Rect target, float rate)
{
    const float deltaTime = MovraEngine::Time::get_deltaTime();
    // Applied to x, y, width and height separately, so the rectangle moves and resizes at once.
    // Going from width 100 to 200 at rate 5 over 0.02 seconds gives 110, while an unchanged height
    // stays as it is.
    auto step = [&](float from, float to) { return from + ((to - from) * rate) * deltaTime; };
    return MovraEngine::Rect(step(current.get_x(), target.get_x()), step(current.get_y(), target.get_y()),
                             step(current.get_width(), target.get_width()),
                             step(current.get_height(), target.get_height()));
}
} // namespace Game
