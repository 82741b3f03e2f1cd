// The entry points game code starts tweens with: each table entry normalises the caller's
// table, prepares it for its kind (a "from" tween puts the object into the given state at
// once and keeps the current state as its end), stores kind and mode and launches; each
// plain form builds the table from its values and calls the table entry.
#include <initializer_list>
#include <string>

#include "game/tween/ObjectTween.h"
#include "game/tween/TweenAudio.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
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

// Engine vector inequality: squared distance of at least this.
constexpr float kSamePointEpsilon = 9.9999994e-11f;

// Works on the squared distance, so no square root is needed. Points 0.001 apart give 0.000001 and
// differ; points 0.000001 apart give about 1e-12 and count as the same. A NaN makes the comparison
// false and so also counts as the same.
bool DifferentPoints(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z >= kSamePointEpsilon;
}

// Keeps the order of the list, which matters because the callers write keys and values
// alternately: key, value, key, value.
tressel::ArrayOf<tressel::Object*>* EntryItems(std::initializer_list<tressel::Object*> items)
{
    auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (tressel::Object* item : items)
        array->Items()[i++] = item;
    return array;
}

// Covers the plain forms that pass two values. Forms with three values, or with a value that is
// already an object, build their item list themselves.
template <class A, class B>
Hashtable* EntryTable(const char* keyA, A a, const char* keyB, B b)
{
    return ObjectTween::MakeArgs(EntryItems({TV::Key(keyA), TV::Boxed(a), TV::Key(keyB), TV::Boxed(b)}));
}

Transform* TransformOfTarget(GameObject* target) { return MovraEngine::RequireGameObject(target)->get_transform(); }

// The common course of every table entry before its own preparation.
Hashtable* Prepared(Hashtable* table)
{
    // Registry is called for its effect, as its result is not used. Callers must go on with the
    // table returned from here, not the one they passed in, or their later writes may miss the
    // normalised table.
    ObjectTween::Registry();
    return ObjectTween::NormalizeArgs(table);
}

// A null mode writes nothing, so a mode already in the table stays. OneShotSound relies on this
// form.
void SetKind(Hashtable* table, const char* kind, const char* mode)
{
    TV::Set(table, "kind", TV::Key(kind));
    if (mode != nullptr)
        TV::Set(table, "mode", TV::Key(mode));
}

// Fills the curve in only when the caller gave none. LaunchRecoil does not use this because it
// replaces the caller's curve.
void DefaultEase(Hashtable* table, EaseCurve curve)
{
    if (!TV::Has(table, "easecurve"))
        TV::Set(table, "easecurve", TV::Boxed(curve));
}

// A transform under the key becomes its position, angles and scale under three keys.
void TransformTarget(Hashtable* table, const char* key)
{
    // A missing key or a value that is not a transform leaves the table alone.
    if (!TV::Has(table, key))
        return;
    if (auto* source = MovraEngine::AsInstance<Transform>(TV::Get(table, key)))
    {
        // The three values are read once, so the tween is given the transform's state at the start
        // and not the transform itself. They replace whatever the caller had under these names,
        // including the key the transform came from.
        TV::Set(table, "location", TV::Boxed(source->get_position()));
        TV::Set(table, "orientation", TV::Boxed(source->get_eulerAngles()));
        TV::Set(table, "size", TV::Boxed(source->get_localScale()));
    }
}

// A value in the table wins over the project-wide default.
bool UsesLocal(Hashtable* table)
{
    return TV::Has(table, "uselocal") ? TV::Read<bool>(table, "uselocal") : TweenDefaults::useLocal;
}

// Axes that are not given keep their value: (1, 2, 3) with yaxis 5 becomes (1, 5, 3).
Vector3 WithAxes(Hashtable* table, Vector3 value)
{
    if (TV::Has(table, "xaxis"))
        value.x = TV::Read<float>(table, "xaxis");
    if (TV::Has(table, "yaxis"))
        value.y = TV::Read<float>(table, "yaxis");
    if (TV::Has(table, "zaxis"))
        value.z = TV::Read<float>(table, "zaxis");
    return value;
}

// The start a "from" tween jumps to: the key's transform (through read) or vector, the
// current value for any other type, else the current value with the axes given.
template <class ReadTransform>
Vector3 FromStart(Hashtable* table, const char* key, Vector3 current, ReadTransform read)
{
    // The axis keys count only when the main key is absent. With location (4, 0, 0) and yaxis 5 in
    // the table, the start is (4, 0, 0).
    if (!TV::Has(table, key))
        return WithAxes(table, current);
    tressel::Object* value = TV::Get(table, key);
    if (auto* source = MovraEngine::AsInstance<Transform>(value))
        return read(source);
    if (TV::Holds<Vector3>(value))
        return TV::Unboxed<Vector3>(value);
    return current;
}

Vector3Array* WaypointPositions(tressel::Object* waypoints)
{
    if (TV::Holds<Vector3Array>(waypoints) || (waypoints != nullptr && waypoints->klass == tressel::ClassOf<Vector3Array>()))
    {
        auto* points = static_cast<Vector3Array*>(waypoints);
        // The copy keeps the tween's points apart from the caller's array, so a later change to
        // that array does not reach the table.
        auto* copy = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), static_cast<int32_t>(points->length));
        for (int32_t i = 0; i < static_cast<int32_t>(points->length); ++i)
            copy->Items()[i] = points->Items()[i];
        return copy;
    }
    // Whatever is not a vector array is taken to be an array of transforms and reduced to its
    // positions.
    return ObjectTween::PositionsOf(TV::Referenced<TransformArray>(waypoints));
}

void TravelFromPrepare(GameObject* target, Hashtable* table)
{
    const bool local = UsesLocal(table);
    Transform* transform = TransformOfTarget(target);
    if (TV::Has(table, "waypoints"))
    {
        Vector3Array* points = WaypointPositions(TV::Get(table, "waypoints"));
        const int32_t count = static_cast<int32_t>(points->length);
        // The code below needs both a first and a last point, so an empty list raises before
        // either is read.
        if (count == 0)
            tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
        if (DifferentPoints(points->Items()[count - 1], transform->get_position()))
        {
            // The path has to end where the object stands now. In world space, an object at (5, 0,
            // 0) with waypoints (0, 0, 0) and (2, 0, 0) gets (5, 0, 0) as a third point and then
            // jumps to (0, 0, 0). If the last waypoint is already (5, 0, 0), nothing is appended.
            auto* longer = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count + 1);
            for (int32_t i = 0; i < count; ++i)
                longer->Items()[i] = points->Items()[i];
            // This must be read before the jump below, or the path would end at its own first
            // point.
            longer->Items()[count] = local ? transform->get_localPosition() : transform->get_position();
            points = longer;
        }
        if (local)
            transform->set_localPosition(points->Items()[0]);
        else
            transform->set_position(points->Items()[0]);
        // The points are a new array by now, perhaps a longer one, so they have to be stored back
        // for the launch to see them.
        TV::Set(table, "waypoints", points);
        return;
    }
    // Noted before the object moves. An object at (0, 0, 0) with location (10, 0, 0) jumps to 10
    // on x, and the table then holds (0, 0, 0) as the goal.
    const Vector3 current = local ? transform->get_localPosition() : transform->get_position();
    const Vector3 start = FromStart(table, "location", current, [](Transform* t) { return t->get_position(); });
    if (local)
        transform->set_localPosition(start);
    else
        transform->set_position(start);
    TV::Set(table, "location", TV::Boxed(current));
}

// Follows the same swap as travel, but on the local scale alone, so uselocal plays no part. From
// scale (1, 1, 1) with xaxis 3, the object is set to (3, 1, 1) and the table's size becomes (1, 1,
// 1).
void SizeFromPrepare(GameObject* target, Hashtable* table)
{
    Transform* transform = TransformOfTarget(target);
    const Vector3 current = transform->get_localScale();
    const Vector3 start = FromStart(table, "size", current, [](Transform* t) { return t->get_localScale(); });
    transform->set_localScale(start);
    TV::Set(table, "size", TV::Boxed(current));
}

// The angles are read and written in the same space, local or world, so the goal stored at the end
// matches the space the object was turned in.
void TurnFromPrepare(GameObject* target, Hashtable* table)
{
    const bool local = UsesLocal(table);
    Transform* transform = TransformOfTarget(target);
    const Vector3 current = local ? transform->get_localEulerAngles() : transform->get_eulerAngles();
    const Vector3 start = FromStart(table, "orientation", current, [](Transform* t) { return t->get_eulerAngles(); });
    if (local)
        transform->set_localEulerAngles(start);
    else
        transform->set_eulerAngles(start);
    TV::Set(table, "orientation", TV::Boxed(current));
}

// Turns the object to face the target at once and keeps its former angles as the goal. The result
// is a plain orientation, which is why FaceFrom launches a turn.
void FaceFromPrepare(GameObject* target, Hashtable* table)
{
    Transform* transform = TransformOfTarget(target);
    // Taken before LookAt, which overwrites the rotation. Both the single-axis mix and the goal
    // depend on these angles.
    const Vector3 noted = transform->get_eulerAngles();
    const Vector3 up = TV::Has(table, "upvector") ? TV::Read<Vector3>(table, "upvector") : TweenDefaults::upVector;
    tressel::Object* faced = TV::Get(table, "facetarget");
    if (faced == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The target may be a transform or a boxed point; a value that is not a transform is unboxed
    // as a point.
    if (auto* other = MovraEngine::AsInstance<Transform>(faced))
        transform->LookAt(other, up);
    else
        transform->LookAt(TV::Unboxed<Vector3>(faced), up);
    // Keeps the new angle on the named axis and restores the other two. With noted angles (10, 20,
    // 30), turned angles (40, 50, 60) and "yaxis", the object ends up at (10, 50, 30). A name that
    // matches none of the three leaves the full turn in place.
    if (TV::Has(table, "singleaxis"))
    {
        const Vector3 turned = transform->get_eulerAngles();
        const std::string axis = tressel::StringToUtf8(TV::Referenced<tressel::String>(TV::Get(table, "singleaxis")));
        Vector3 mixed = turned;
        if (axis == "xaxis")
            mixed = Vector3(turned.x, noted.y, noted.z);
        else if (axis == "yaxis")
            mixed = Vector3(noted.x, turned.y, noted.z);
        else if (axis == "zaxis")
            mixed = Vector3(noted.x, noted.y, turned.z);
        transform->set_eulerAngles(mixed);
    }
    TV::Set(table, "orientation", TV::Boxed(noted));
}

// The object's colour in the order a tint reads it; (0, 0, 0, 0) without a source.
Color CurrentColour(GameObject* target)
{
    if (auto* texture = target->GetComponent<MovraEngine::GUITexture>())
        return texture->get_color();
    if (auto* text = target->GetComponent<MovraEngine::GUIText>())
        return text->get_material()->get_color();
    if (auto* renderer = target->GetComponent<MovraEngine::Renderer>())
        return renderer->get_material()->get_color();
    if (auto* light = target->GetComponent<MovraEngine::Light>())
        return light->get_color();
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

// The components are tried in the same order as in CurrentColour, so the colour is written to the
// one it was read from. If you change one order, change the other. An object with none of them is
// left alone.
void SetCurrentColour(GameObject* target, Color colour)
{
    if (auto* texture = target->GetComponent<MovraEngine::GUITexture>())
        texture->set_color(colour);
    else if (auto* text = target->GetComponent<MovraEngine::GUIText>())
        text->get_material()->set_color(colour);
    else if (auto* renderer = target->GetComponent<MovraEngine::Renderer>())
        renderer->get_material()->set_color(colour);
    else if (auto* light = target->GetComponent<MovraEngine::Light>())
        light->set_color(colour);
}

// Sets the start colour on the object and leaves its present colour in the table as the goal. With
// a present colour of (1, 0, 0, 1) and opacity 0, the object jumps to (1, 0, 0, 0) and the goal is
// (1, 0, 0, 1).
void TintFromPrepare(GameObject* target, Hashtable* table)
{
    MovraEngine::RequireGameObject(target);
    const Color current = CurrentColour(target);
    Color start = current;
    // A full tint wins over the single channels. Without one, channels that are not given keep the
    // present colour.
    if (TV::Has(table, "tint"))
        start = TV::Read<Color>(table, "tint");
    else
    {
        if (TV::Has(table, "cr"))
            start.r = TV::Read<float>(table, "cr");
        if (TV::Has(table, "cg"))
            start.g = TV::Read<float>(table, "cg");
        if (TV::Has(table, "cb"))
            start.b = TV::Read<float>(table, "cb");
        if (TV::Has(table, "ca"))
            start.a = TV::Read<float>(table, "ca");
    }
    // Applied after the tint or channels, so it overrides their alpha; magnitude is preferred to
    // opacity. The key describes the start, so it is removed once used: the table is about to
    // describe the goal, whose alpha is part of the tint.
    if (TV::Has(table, "magnitude"))
    {
        start.a = TV::Read<float>(table, "magnitude");
        table->Remove(TV::Key("magnitude"));
    }
    else if (TV::Has(table, "opacity"))
    {
        start.a = TV::Read<float>(table, "opacity");
        table->Remove(TV::Key("opacity"));
    }
    // The present colour was read above, before this line replaces it, and is stored as the goal
    // next.
    SetCurrentColour(target, start);
    TV::Set(table, "tint", TV::Boxed(current));
}

// Tints reach the children first, depth first, each with a marked copy of the table.
template <class Entry>
void TintChildren(GameObject* target, Hashtable* table, Entry entry)
{
    // Children are included by default; only an explicit false leaves them out.
    if (TV::Has(table, "withchildren") && !TV::Read<bool>(table, "withchildren"))
        return;
    Transform* transform = TransformOfTarget(target);
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        // Each child needs its own table, because the entry writes values into it that belong to
        // one object, such as the colour a "from" tint returns to.
        Hashtable* copy = table->Clone();
        TV::Set(copy, "childcopy", TV::Boxed(true));
        // The entry is the full tint entry, so it visits the child's own children before it tints
        // the child.
        entry(transform->GetChild(i)->get_gameObject(), copy);
    }
}

// Logs an error and returns false when there is no live fade, and the callers then skip the tween.
bool ScreenFadeReady()
{
    if (MovraEngine::Object::IsAlive(ObjectTween::screenFadeObject))
        return true;
    MovraEngine::Debug::LogError(tressel::NewString(kScreenFadeMissing));
    return false;
}

// For tweens whose values need no work before the launch. It leaves the object as it is and only
// records what to do.
void LaunchSimple(GameObject* target, Hashtable* table, const char* kind, const char* mode)
{
    table = Prepared(table);
    SetKind(table, kind, mode);
    ObjectTween::Launch(target, table);
}
} // namespace

// --- travel ---

void ObjectTween::TravelTo(GameObject* target, Hashtable* table)
{
    // All writes go to the normalised table and come before Launch, which is handed the finished
    // result. The other table entries keep this order as well.
    table = Prepared(table);
    TransformTarget(table, "location");
    SetKind(table, TweenKinds::kTravel, TweenModes::kToward);
    Launch(target, table);
}

// The plain forms set no kind or mode themselves; the table form they call does that.
void ObjectTween::TravelTo(GameObject* target, Vector3 location, float duration)
{
    TravelTo(target, EntryTable("location", location, "duration", duration));
}

void ObjectTween::TravelFrom(GameObject* target, Hashtable* table)
{
    // After the preparation the goal is the object's old position, so the launch uses the same
    // kind and mode as TravelTo.
    table = Prepared(table);
    TravelFromPrepare(target, table);
    SetKind(table, TweenKinds::kTravel, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::TravelFrom(GameObject* target, Vector3 location, float duration)
{
    TravelFrom(target, EntryTable("location", location, "duration", duration));
}

// Differs from TravelAdd only in the mode; the table passes through the same steps.
void ObjectTween::TravelBy(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kTravel, TweenModes::kRelative);
}

void ObjectTween::TravelBy(GameObject* target, Vector3 magnitude, float duration)
{
    TravelBy(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::TravelAdd(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kTravel, TweenModes::kAdditive);
}

void ObjectTween::TravelAdd(GameObject* target, Vector3 magnitude, float duration)
{
    TravelAdd(target, EntryTable("magnitude", magnitude, "duration", duration));
}

// Sends a zero move of zero seconds through the whole path, from building a table to the launch,
// without asking for a change of position.
void ObjectTween::WarmUp(GameObject* target) { TravelBy(target, Vector3(0.0f, 0.0f, 0.0f), 0.0f); }

// --- size ---

void ObjectTween::SizeTo(GameObject* target, Hashtable* table)
{
    // A transform given as the size is replaced by its local scale, and its position and angles
    // are put into the table too.
    table = Prepared(table);
    TransformTarget(table, "size");
    SetKind(table, TweenKinds::kSize, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::SizeTo(GameObject* target, Vector3 size, float duration)
{
    SizeTo(target, EntryTable("size", size, "duration", duration));
}

void ObjectTween::SizeFrom(GameObject* target, Hashtable* table)
{
    // The preparation must run on the normalised table, since it both reads the start size from it
    // and writes the goal back.
    table = Prepared(table);
    SizeFromPrepare(target, table);
    SetKind(table, TweenKinds::kSize, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::SizeFrom(GameObject* target, Vector3 size, float duration)
{
    SizeFrom(target, EntryTable("size", size, "duration", duration));
}

void ObjectTween::SizeBy(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kSize, TweenModes::kRelative);
}

void ObjectTween::SizeBy(GameObject* target, Vector3 magnitude, float duration)
{
    SizeBy(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::SizeAdd(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kSize, TweenModes::kAdditive);
}

void ObjectTween::SizeAdd(GameObject* target, Vector3 magnitude, float duration)
{
    SizeAdd(target, EntryTable("magnitude", magnitude, "duration", duration));
}

// --- turn and face ---

void ObjectTween::TurnTo(GameObject* target, Hashtable* table)
{
    // A transform given as the orientation is reduced to its world angles here, so the launch gets
    // a vector under that key.
    table = Prepared(table);
    TransformTarget(table, "orientation");
    SetKind(table, TweenKinds::kTurn, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::TurnTo(GameObject* target, Vector3 orientation, float duration)
{
    TurnTo(target, EntryTable("orientation", orientation, "duration", duration));
}

void ObjectTween::TurnFrom(GameObject* target, Hashtable* table)
{
    // Launched with the mode of TurnTo, because the object already stands at its start angles and
    // the table holds the old ones.
    table = Prepared(table);
    TurnFromPrepare(target, table);
    SetKind(table, TweenKinds::kTurn, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::TurnFrom(GameObject* target, Vector3 orientation, float duration)
{
    TurnFrom(target, EntryTable("orientation", orientation, "duration", duration));
}

void ObjectTween::TurnBy(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kTurn, TweenModes::kRelative);
}

void ObjectTween::TurnBy(GameObject* target, Vector3 magnitude, float duration)
{
    TurnBy(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::TurnAdd(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kTurn, TweenModes::kAdditive);
}

void ObjectTween::TurnAdd(GameObject* target, Vector3 magnitude, float duration)
{
    TurnAdd(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::FaceTo(GameObject* target, Hashtable* table)
{
    // Unlike TransformTarget, this keeps the transform under its own key and adds position and
    // angles beside it; the size is left out. A boxed point adds nothing.
    table = Prepared(table);
    if (TV::Has(table, "facetarget"))
        if (auto* faced = MovraEngine::AsInstance<Transform>(TV::Get(table, "facetarget")))
        {
            TV::Set(table, "location", TV::Boxed(faced->get_position()));
            TV::Set(table, "orientation", TV::Boxed(faced->get_eulerAngles()));
        }
    SetKind(table, TweenKinds::kFace, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::FaceTo(GameObject* target, Vector3 faceTarget, float duration)
{
    FaceTo(target, EntryTable("facetarget", faceTarget, "duration", duration));
}

void ObjectTween::FaceFrom(GameObject* target, Hashtable* table)
{
    table = Prepared(table);
    FaceFromPrepare(target, table);
    // A turn and not a face tween: FaceFromPrepare has already done the facing, and what remains
    // is to turn back to the stored orientation.
    SetKind(table, TweenKinds::kTurn, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::FaceFrom(GameObject* target, Vector3 faceTarget, float duration)
{
    FaceFrom(target, EntryTable("facetarget", faceTarget, "duration", duration));
}

// --- tint and fades ---

void ObjectTween::TintTo(GameObject* target, Hashtable* table)
{
    table = Prepared(table);
    // The children get copies made before the default curve and the kind are written; their own
    // call fills those in.
    TintChildren(target, table, [](GameObject* child, Hashtable* copy) { TintTo(child, copy); });
    DefaultEase(table, EaseCurve::Linear);
    SetKind(table, TweenKinds::kTint, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::TintTo(GameObject* target, Color tint, float duration)
{
    TintTo(target, EntryTable("tint", tint, "duration", duration));
}

void ObjectTween::TintFrom(GameObject* target, Hashtable* table)
{
    table = Prepared(table);
    // This must come before TintFromPrepare, which puts this object's colour under tint and
    // removes the alpha key it used. Copies made later would start the children from the parent's
    // colour instead of the requested one.
    TintChildren(target, table, [](GameObject* child, Hashtable* copy) { TintFrom(child, copy); });
    TintFromPrepare(target, table);
    DefaultEase(table, EaseCurve::Linear);
    SetKind(table, TweenKinds::kTint, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::TintFrom(GameObject* target, Color tint, float duration)
{
    TintFrom(target, EntryTable("tint", tint, "duration", duration));
}

// A fade is a tint whose table names only an alpha, so children, curve and kind are handled as for
// a tint.
void ObjectTween::FadeTo(GameObject* target, Hashtable* table) { TintTo(target, table); }

void ObjectTween::FadeTo(GameObject* target, float opacity, float duration)
{
    FadeTo(target, EntryTable("opacity", opacity, "duration", duration));
}

void ObjectTween::FadeFrom(GameObject* target, Hashtable* table) { TintFrom(target, table); }

// With opacity 0 on an object at alpha 1, the object turns transparent at once and the tween
// brings it back to 1.
void ObjectTween::FadeFrom(GameObject* target, float opacity, float duration)
{
    FadeFrom(target, EntryTable("opacity", opacity, "duration", duration));
}

void ObjectTween::ScreenFadeTo(Hashtable* table)
{
    if (ScreenFadeReady())
        TintTo(screenFadeObject, table);
}

void ObjectTween::ScreenFadeTo(float magnitude, float duration)
{
    // The table form makes the same check. Testing here first avoids building a table for nothing,
    // and because a failure returns at once the error is logged a single time.
    if (ScreenFadeReady())
        ScreenFadeTo(EntryTable("magnitude", magnitude, "duration", duration));
}

// The fade object is tinted like any other target: it takes the start colour at once and returns
// to the colour it had.
void ObjectTween::ScreenFadeFrom(Hashtable* table)
{
    if (ScreenFadeReady())
        TintFrom(screenFadeObject, table);
}

void ObjectTween::ScreenFadeFrom(float magnitude, float duration)
{
    if (ScreenFadeReady())
        ScreenFadeFrom(EntryTable("magnitude", magnitude, "duration", duration));
}

// --- sound ---

void ObjectTween::SoundTo(GameObject* target, Hashtable* table)
{
    // A missing curve becomes linear, while a curve set by the caller is kept.
    table = Prepared(table);
    DefaultEase(table, EaseCurve::Linear);
    SetKind(table, TweenKinds::kSound, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::SoundTo(GameObject* target, float volume, float pitch, float duration)
{
    // Three pairs are needed, so the list is written out here instead of using EntryTable.
    SoundTo(target, MakeArgs(EntryItems({TV::Key("soundvolume"), TV::Boxed(volume), TV::Key("soundpitch"),
                                         TV::Boxed(pitch), TV::Key("duration"), TV::Boxed(duration)})));
}

void ObjectTween::SoundFrom(GameObject* target, Hashtable* table)
{
    table = Prepared(table);
    // A source named in the table is used in place of the target's own, and a value that is not an
    // audio source raises in AsSource.
    MovraEngine::Component* source = TV::Has(table, "soundsource") ? TweenAudio::AsSource(TV::Get(table, "soundsource"))
                                                                  : TweenAudio::SourceOf(target);
    // Without a source there is no start or goal to read, so the call logs an error and ends
    // before it changes or launches anything.
    if (source == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kSoundNoSource));
        return;
    }
    // Both levels are noted before either is changed. With a source at volume 0.8 and soundvolume
    // 0 in the table, the source drops to 0 and 0.8 becomes the goal.
    const float volume = TweenAudio::Volume(source);
    const float pitch = TweenAudio::Pitch(source);
    if (TV::Has(table, "soundvolume"))
        TweenAudio::SetVolume(source, TV::Read<float>(table, "soundvolume"));
    if (TV::Has(table, "soundpitch"))
        TweenAudio::SetPitch(source, TV::Read<float>(table, "soundpitch"));
    // Both goals are stored even if the caller gave just one. A pitch that was not given then has
    // its present value as its goal and so does not change.
    TV::Set(table, "soundvolume", TV::Boxed(volume));
    TV::Set(table, "soundpitch", TV::Boxed(pitch));
    DefaultEase(table, EaseCurve::Linear);
    SetKind(table, TweenKinds::kSound, TweenModes::kToward);
    Launch(target, table);
}

void ObjectTween::SoundFrom(GameObject* target, float volume, float pitch, float duration)
{
    SoundFrom(target, MakeArgs(EntryItems({TV::Key("soundvolume"), TV::Boxed(volume), TV::Key("soundpitch"),
                                           TV::Boxed(pitch), TV::Key("duration"), TV::Boxed(duration)})));
}

void ObjectTween::OneShotSound(GameObject* target, Hashtable* table)
{
    // The null mode means a one-shot has no variants to choose between.
    LaunchSimple(target, table, TweenKinds::kOneShot, nullptr);
}

void ObjectTween::OneShotSound(GameObject* target, MovraEngine::Object* clip, float startDelay)
{
    // The clip is already a managed object and goes in unboxed. The number is a delay before the
    // start and not a duration.
    OneShotSound(target, MakeArgs(EntryItems({TV::Key("soundclip"), clip, TV::Key("startdelay"), TV::Boxed(startDelay)})));
}

// --- jitter and recoil ---

void ObjectTween::JitterLocation(GameObject* target, Hashtable* table)
{
    // The three jitter entries share one kind; the mode alone tells which property is to be moved.
    LaunchSimple(target, table, TweenKinds::kJitter, TweenModes::kLocation);
}

void ObjectTween::JitterLocation(GameObject* target, Vector3 magnitude, float duration)
{
    JitterLocation(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::JitterSize(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kJitter, TweenModes::kSize);
}

void ObjectTween::JitterSize(GameObject* target, Vector3 magnitude, float duration)
{
    JitterSize(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::JitterOrientation(GameObject* target, Hashtable* table)
{
    LaunchSimple(target, table, TweenKinds::kJitter, TweenModes::kOrientation);
}

void ObjectTween::JitterOrientation(GameObject* target, Vector3 magnitude, float duration)
{
    JitterOrientation(target, EntryTable("magnitude", magnitude, "duration", duration));
}

namespace
{
void LaunchRecoil(GameObject* target, Hashtable* table, const char* mode)
{
    table = Prepared(table);
    // Written without a check, so a curve given by the caller is replaced: a recoil always runs on
    // its own curve.
    TV::Set(table, "easecurve", TV::Boxed(EaseCurve::Recoil));
    SetKind(table, TweenKinds::kRecoil, mode);
    ObjectTween::Launch(target, table);
}
} // namespace

void ObjectTween::RecoilLocation(GameObject* target, Hashtable* table) { LaunchRecoil(target, table, TweenModes::kLocation); }

void ObjectTween::RecoilLocation(GameObject* target, Vector3 magnitude, float duration)
{
    RecoilLocation(target, EntryTable("magnitude", magnitude, "duration", duration));
}

// The mode is passed as a parameter so that all three recoil entries share the forced curve above.
void ObjectTween::RecoilOrientation(GameObject* target, Hashtable* table)
{
    LaunchRecoil(target, table, TweenModes::kOrientation);
}

void ObjectTween::RecoilOrientation(GameObject* target, Vector3 magnitude, float duration)
{
    RecoilOrientation(target, EntryTable("magnitude", magnitude, "duration", duration));
}

void ObjectTween::RecoilSize(GameObject* target, Hashtable* table) { LaunchRecoil(target, table, TweenModes::kSize); }

void ObjectTween::RecoilSize(GameObject* target, Vector3 magnitude, float duration)
{
    RecoilSize(target, EntryTable("magnitude", magnitude, "duration", duration));
}

// --- custom values ---

void ObjectTween::CustomValueTo(GameObject* target, Hashtable* table)
{
    table = Prepared(table);
    // A custom tween needs a callback and both end values. If one is missing, an error is logged
    // and nothing is launched.
    if (!TV::Has(table, "onstep") || !TV::Has(table, "origin") || !TV::Has(table, "toward"))
    {
        MovraEngine::Debug::LogError(tressel::NewString(kCustomMissingKeys));
        return;
    }
    TV::Set(table, "kind", TV::Key(TweenKinds::kCustom));
    // The type of origin alone picks the mode: a boxed float gives the scalar mode and a Vector3
    // the three-part one. The type of toward is not compared here, so callers should pass the same
    // type for both.
    tressel::Object* origin = TV::Get(table, "origin");
    const char* customMode = nullptr;
    if (TV::Holds<MovraEngine::Vector2>(origin))
        customMode = TweenModes::kVector2d;
    else if (TV::Holds<Vector3>(origin))
        customMode = TweenModes::kVector3d;
    else if (TV::Holds<MovraEngine::Rect>(origin))
        customMode = TweenModes::kRectangle;
    else if (TV::Holds<float>(origin))
        customMode = TweenModes::kScalar;
    else if (TV::Holds<Color>(origin))
        customMode = TweenModes::kTint;
    // A value such as a string matches no branch. The kind is already in the table by then, but
    // the tween is not launched.
    if (customMode == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kCustomOriginType));
        return;
    }
    TV::Set(table, "mode", TV::Key(customMode));
    DefaultEase(table, EaseCurve::Linear);
    Launch(target, table);
}
} // namespace Game
