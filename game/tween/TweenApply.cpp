// Apply steps: a running tween's progress turned into a change of its object every frame.
// The eased kinds interpolate start to end through the curve (landing on the end exactly at
// progress 1 where marked); jitter and recoil shake around the start with an amplitude that
// dies out; position and rotation steps hand their result to a rigid body when one drives
// the object.
#include <cmath>

#include "game/tween/ObjectTween.h"
#include "game/tween/TweenAudio.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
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
using MovraEngine::Rect;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
namespace TV = TweenValues;

constexpr float kRecoilTwoPi = 6.2831855f;
constexpr float kRecoilPeriod = 0.3f;

Vector3 EasedVector(ObjectTween* tween, Vector3 a, Vector3 b)
{
    return Vector3(tween->Eased(a.x, b.x), tween->Eased(a.y, b.y), tween->Eased(a.z, b.z));
}

Color EasedColour(ObjectTween* tween, Color a, Color b)
{
    return Color{tween->Eased(a.r, b.r), tween->Eased(a.g, b.g), tween->Eased(a.b, b.b), tween->Eased(a.a, b.a)};
}

// Keeps an eased fraction usable for SplinePath::Interpolate, which raises on a negative value and
// extrapolates above 1.
float Clamped01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

void SetStepData(ObjectTween* tween, tressel::Object* value) { TV::Set(tween->args, "onstepdata", value); }

Transform* TransformOfTween(ObjectTween* tween) { return tween->get_transform(); }

// The rigid body's move of that name, when the object's body has one.
tressel::MethodHandle RigidbodyMove(MovraEngine::Component* body, const char* name)
{
    // The class of the body is read next, so a missing body has to raise here. A tween marked as
    // driven by physics whose body is gone therefore ends its step with a null reference.
    if (!MovraEngine::Object::IsAlive(body))
        tressel::RaiseNullReferenceEmpty();
    return tressel::FindMethod(tressel::ObjectClass(body), name, 1);
}

// Hand-over of a position written on the transform: under a rigid body the transform goes
// back and the body moves there itself.
void PositionHandOverEnd(ObjectTween* tween, Transform* transform)
{
    // Reading the world position back takes the parent into account, so a step that wrote a local
    // position still yields the point the body must reach.
    tween->afterStep = transform->get_position();
    if (!tween->drivenByPhysics)
        return;
    MovraEngine::Component* body = tween->get_gameObject()->get_rigidbody();
    tressel::MethodHandle move = RigidbodyMove(body, "MovePosition");
    if (!move)
        return; // A body without the move keeps the transform as written.
    // The transform goes back before the body is asked to move. Left at the goal, it would already
    // have jumped there and the body would have no way left to travel.
    transform->set_position(tween->beforeStep);
    tressel::Call(move.method, body, tween->afterStep);
}

// Counterpart of PositionHandOverEnd for angles: beforeStep must hold world Euler angles here, not
// a position. The goal is turned into a quaternion for MoveRotation, while the transform is
// restored from the plain angles.
void RotationHandOverEnd(ObjectTween* tween, Transform* transform)
{
    tween->afterStep = transform->get_eulerAngles();
    if (!tween->drivenByPhysics)
        return;
    MovraEngine::Component* body = tween->get_gameObject()->get_rigidbody();
    tressel::MethodHandle turn = RigidbodyMove(body, "MoveRotation");
    if (!turn)
        return;
    transform->set_eulerAngles(tween->beforeStep);
    tressel::Call(turn.method, body, MovraEngine::Quaternion::Euler(tween->afterStep));
}

const char* TintPropertyName(ColorProperty property)
{
    const char* name = tressel::EnumMemberName(tressel::ClassOf<ColorProperty>(), static_cast<int64_t>(property));
    return name != nullptr ? name : tressel::EnumMemberName(tressel::ClassOf<ColorProperty>(), 0);
}

// Writes column `column` of every row to the object's colour source, in generation order.
void WriteTint(ObjectTween* tween, int32_t column)
{
    MovraEngine::GameObject* self = tween->get_gameObject();
    auto row = [&](int32_t r) { return tween->colorTable->Items()[r]->Items()[column]; };
    // The first component found wins, so an object with both a renderer and a light has only its
    // materials coloured. An object with none of the four is left as it is, without an error.
    if (auto* texture = self->GetComponent<MovraEngine::GUITexture>())
        texture->set_color(row(0));
    else if (auto* text = self->GetComponent<MovraEngine::GUIText>())
        text->get_material()->set_color(row(0));
    else if (auto* renderer = self->GetComponent<MovraEngine::Renderer>())
    {
        tressel::ArrayOf<MovraEngine::Material*>* materials = renderer->get_materials();
        tressel::String* property = tressel::NewString(TintPropertyName(tween->colorProperty));
        for (int32_t r = 0; r < static_cast<int32_t>(tween->colorTable->length); ++r)
        {
            // The rows set the count, not the materials. With 3 rows and 2 materials, the first
            // two are coloured before this raises; materials beyond the last row keep their
            // colour.
            if (r >= static_cast<int32_t>(materials->length))
                tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
            materials->Items()[r]->SetColor(property, row(r));
        }
    }
    else if (auto* light = self->GetComponent<MovraEngine::Light>())
        light->set_color(row(0));
}

// The jitter offset for one axis: uniform within the amplitude shrunk by the progress.
float JitterDraw(float share, float amplitude)
{
    // With a share of 0.25 and an amplitude of 2 the draw lies between -0.5 and 0.5. At progress 1
    // the share is 0, so the offset vanishes and the object rests at its start.
    return MovraEngine::Random::Range(-(share * amplitude), share * amplitude);
}

Vector3 JitterOffset(ObjectTween* tween)
{
    const float share = 1.0f - tween->progress;
    const Vector3 amplitude = tween->points3->Items()[1];
    Vector3 offset;
    // Separate statements fix the order of the draws as x, y, z. As constructor arguments their
    // order would be left open by C++, and the same random sequence could give different offsets.
    offset.x = JitterDraw(share, amplitude.x);
    offset.y = JitterDraw(share, amplitude.y);
    offset.z = JitterDraw(share, amplitude.z);
    return offset;
}

Vector3 RecoilOffset(ObjectTween* tween)
{
    const Vector3 amplitude = tween->points3->Items()[1];
    return Vector3(ObjectTween::RecoilCurve(amplitude.x, tween->progress),
                   ObjectTween::RecoilCurve(amplitude.y, tween->progress),
                   ObjectTween::RecoilCurve(amplitude.z, tween->progress));
}
} // namespace

float ObjectTween::RecoilCurve(float amplitude, float t)
{
    // At t = 1 the formula alone would leave a remainder, about 0.085 for an amplitude of 100, and
    // the object would not return fully to its start.
    if (t == 0.0f || t == 1.0f)
        return 0.0f;
    // For an amplitude of 2 at t = 0.075, a quarter of the period, the sine is 1 and the decay
    // 2^-0.75, about 0.595, which gives roughly 1.19.
    return (std::exp2(-10.0f * t) * amplitude) * std::sin((t * kRecoilTwoPi) / kRecoilPeriod);
}

// --- custom values: the value goes to the onstep message only ---

void ObjectTween::ApplyCustomScalar()
{
    float* s = scalars->Items();
    s[2] = Eased(s[0], s[1]);
    SetStepData(this, TV::Boxed(s[2]));
    // Replaces the eased value with the stored end, which a curve can miss by rounding. Slot 2
    // keeps the eased one.
    if (progress == 1.0f)
        SetStepData(this, TV::Boxed(s[1]));
}

void ObjectTween::ApplyCustomVector2()
{
    Vector2* p = points2->Items();
    p[2] = Vector2(Eased(p[0].x, p[1].x), Eased(p[0].y, p[1].y));
    SetStepData(this, TV::Boxed(p[2]));
    if (progress == 1.0f)
        SetStepData(this, TV::Boxed(p[1]));
}

void ObjectTween::ApplyCustomVector3()
{
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    SetStepData(this, TV::Boxed(p[2]));
    if (progress == 1.0f)
        SetStepData(this, TV::Boxed(p[1]));
}

void ObjectTween::ApplyCustomTint()
{
    // A custom tint has a single colour and so uses row 0 only, whereas ApplyTint goes through all
    // rows.
    Color* row = colorTable->Items()[0]->Items();
    row[2] = EasedColour(this, row[0], row[1]);
    SetStepData(this, TV::Boxed(row[2]));
    if (progress == 1.0f)
        SetStepData(this, TV::Boxed(row[1]));
}

void ObjectTween::ApplyCustomRectangle()
{
    Rect* r = rectangles->Items();
    r[2] = Rect(Eased(r[0].get_x(), r[1].get_x()), Eased(r[0].get_y(), r[1].get_y()),
                Eased(r[0].get_width(), r[1].get_width()), Eased(r[0].get_height(), r[1].get_height()));
    SetStepData(this, TV::Boxed(r[2]));
    if (progress == 1.0f)
        SetStepData(this, TV::Boxed(r[1]));
}

// --- tint and sound ---

void ObjectTween::ApplyTint()
{
    // Every row is eased before anything is written, because WriteTint walks over the rows itself.
    for (int32_t r = 0; r < static_cast<int32_t>(colorTable->length); ++r)
    {
        Color* row = colorTable->Items()[r]->Items();
        row[2] = EasedColour(this, row[0], row[1]);
    }
    WriteTint(this, 2);
    // Writes once more from the end column, so that the final colour is exact whatever the curve
    // returned.
    if (progress == 1.0f)
        WriteTint(this, 1);
}

void ObjectTween::ApplySound()
{
    Vector2* p = points2->Items();
    p[2] = Vector2(Eased(p[0].x, p[1].x), Eased(p[0].y, p[1].y));
    TweenAudio::SetVolume(audioSource, p[2].x);
    TweenAudio::SetPitch(audioSource, p[2].y);
    if (progress == 1.0f)
    {
        TweenAudio::SetVolume(audioSource, p[1].x);
        TweenAudio::SetPitch(audioSource, p[1].y);
    }
}

// A one-shot sound has nothing that changes with progress, so there is no work to do per step.
void ObjectTween::ApplyOneShot() {}

// --- travel ---

void ObjectTween::ApplyTravelPath()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_position();
    // The clamp makes a curve that swings beyond its ends wait at the end of the path instead of
    // leaving it.
    const Vector3 point = splinePath->Interpolate(Clamped01(Eased(0.0f, 1.0f)));
    if (useLocal)
        transform->set_localPosition(point);
    else
        transform->set_position(point);
    if (TV::Has(args, "facealongpath") && TV::Read<bool>(args, "facealongpath"))
    {
        const float ahead = TV::Has(args, "faceahead") ? TV::Read<float>(args, "faceahead") : TweenDefaults::lookAhead;
        // The look-ahead is added before easing, so the distance it covers along the path varies
        // with the curve. At progress 0.9 with a faceahead of 0.25, the sum 1.15 is cut to 1.
        const float at = std::fmin(1.0f, ahead + progress);
        // Eased cannot serve here, since it works at the stored progress and this needs the curve
        // at a later point.
        const float eased = easeDirect != nullptr ? easeDirect(0.0f, 1.0f, at) : easeFn->Invoke(0.0f, 1.0f, at);
        // Only records the point to face; this step does not turn the object.
        TV::Set(args, "facetarget", TV::Boxed(splinePath->Interpolate(Clamped01(eased))));
    }
    PositionHandOverEnd(this, transform);
}

void ObjectTween::ApplyTravelToward()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_position();
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    if (useLocal)
        transform->set_localPosition(p[2]);
    else
        transform->set_position(p[2]);
    // The exact end is written before the hand-over, so afterStep, and with it the body's goal, is
    // exact too.
    if (progress == 1.0f)
    {
        if (useLocal)
            transform->set_localPosition(p[1]);
        else
            transform->set_position(p[1]);
    }
    PositionHandOverEnd(this, transform);
}

void ObjectTween::ApplyTravelRelative()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_position();
    Vector3* p = points3->Items();
    // Moves in the axes the object had at the start, not in those of its facing.
    const bool facing = TV::Has(args, "facetarget");
    Vector3 saved;
    if (facing)
    {
        saved = transform->get_eulerAngles();
        transform->set_eulerAngles(p[4]);
    }
    p[2] = EasedVector(this, p[0], p[1]);
    // Moves by the difference from the last step: eased offsets of 0, 3 and 5 give moves of 3 and
    // then 2. A shift made by other code between steps is therefore kept and not overwritten.
    transform->Translate(p[2] - p[3], static_cast<int32_t>(space));
    p[3] = p[2];
    if (facing)
        transform->set_eulerAngles(saved);
    PositionHandOverEnd(this, transform);
}

// --- size, face and turn ---

void ObjectTween::ApplySize()
{
    Transform* transform = TransformOfTween(this);
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    transform->set_localScale(p[2]);
    if (progress == 1.0f)
        transform->set_localScale(p[1]);
}

namespace
{
void WriteRotation(ObjectTween* tween, Transform* transform, Vector3 angles)
{
    if (tween->useLocal)
        transform->set_localRotation(MovraEngine::Quaternion::Euler(angles));
    else
        transform->set_rotation(MovraEngine::Quaternion::Euler(angles));
}
} // namespace

// Unlike the turn steps, this has no separate write of the end and no hand-over, so the rotation
// goes to the transform even under a rigid body.
void ObjectTween::ApplyFace()
{
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    WriteRotation(this, TransformOfTween(this), p[2]);
}

void ObjectTween::ApplyTurnToward()
{
    Transform* transform = TransformOfTween(this);
    // Taken in world angles even when useLocal is set, because the hand-over restores them through
    // the world setter.
    beforeStep = transform->get_eulerAngles();
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    WriteRotation(this, transform, p[2]);
    if (progress == 1.0f)
        WriteRotation(this, transform, p[1]);
    RotationHandOverEnd(this, transform);
}

void ObjectTween::ApplyTurnRelative()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_eulerAngles();
    Vector3* p = points3->Items();
    p[2] = EasedVector(this, p[0], p[1]);
    transform->Rotate(p[2] - p[3], static_cast<int32_t>(space));
    // Stored only after the turn; set any earlier, the difference would be zero and the object
    // would not turn.
    p[3] = p[2];
    RotationHandOverEnd(this, transform);
}

// --- jitter ---

void ObjectTween::ApplyJitterLocation()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_position();
    Vector3* p = points3->Items();
    const bool facing = TV::Has(args, "facetarget");
    Vector3 saved;
    if (facing)
    {
        saved = transform->get_eulerAngles();
        transform->set_eulerAngles(p[3]);
    }
    // Returning to the start first makes each offset count from there. Otherwise the random
    // offsets would add up and the object would drift away.
    transform->set_position(p[0]);
    p[2] = JitterOffset(this);
    transform->Translate(p[2], static_cast<int32_t>(space));
    if (facing)
        transform->set_eulerAngles(saved);
    PositionHandOverEnd(this, transform);
}

void ObjectTween::ApplyJitterSize()
{
    Transform* transform = TransformOfTween(this);
    Vector3* p = points3->Items();
    transform->set_localScale(p[0]);
    p[2] = JitterOffset(this);
    // The scale was set to the start just above, so this is the start plus the new offset.
    transform->set_localScale(transform->get_localScale() + p[2]);
}

void ObjectTween::ApplyJitterOrientation()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_eulerAngles();
    Vector3* p = points3->Items();
    transform->set_eulerAngles(p[0]);
    p[2] = JitterOffset(this);
    transform->Rotate(p[2], static_cast<int32_t>(space));
    RotationHandOverEnd(this, transform);
}

// --- recoil ---

void ObjectTween::ApplyRecoilLocation()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_position();
    Vector3* p = points3->Items();
    const bool facing = TV::Has(args, "facetarget");
    Vector3 saved;
    if (facing)
    {
        saved = transform->get_eulerAngles();
        // The starting angles are in slot 4 here, because slot 3 holds the offset applied last;
        // jitter has no such offset and keeps its angles in slot 3.
        transform->set_eulerAngles(p[4]);
    }
    p[2] = RecoilOffset(this);
    // On the step at progress 1 the new offset is 0, so the move is minus the last offset: after
    // 0.2 on an axis, it goes back by 0.2.
    transform->Translate(p[2] - p[3], static_cast<int32_t>(space));
    p[3] = p[2];
    if (facing)
        transform->set_eulerAngles(saved);
    PositionHandOverEnd(this, transform);
}

void ObjectTween::ApplyRecoilOrientation()
{
    Transform* transform = TransformOfTween(this);
    beforeStep = transform->get_eulerAngles();
    Vector3* p = points3->Items();
    p[2] = RecoilOffset(this);
    transform->Rotate(p[2] - p[3], static_cast<int32_t>(space));
    p[3] = p[2];
    RotationHandOverEnd(this, transform);
}

void ObjectTween::ApplyRecoilSize()
{
    Vector3* p = points3->Items();
    p[2] = RecoilOffset(this);
    // Built from the starting scale and not from the current one, so no former offset is needed,
    // and the last step leaves exactly the start.
    TransformOfTween(this)->set_localScale(p[0] + p[2]);
}
} // namespace Game
