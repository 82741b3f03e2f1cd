/*
 * Animates one property per tween type: alpha, colour, camera settings, size, pose or volume. Each
 * Ctor installs a table of functions in tvt; its update step blends from and to by the factor it
 * is given and, except for the transform tween, passes the result to set_value, which finds the
 * target component on demand and writes to it. The StartOn functions get a tween from
 * UITweener::StartOn, fill in both ends and, for a duration of zero or less, sample the end at
 * once and disable the tween. The static ClassDef objects describe the types to the script
 * registry, and LinkTweens ties this code into the program.
 */
#include "game/ui-widgets/tweens/Tweens.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Quaternion;
using MovraEngine::Vector3;

// Object references are tested through the engine's own conversion instead of against nullptr.
// Callers take false as the sign to look the object up again or to skip the work.
bool TweenLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The factor is not clamped, so a curve that overshoots carries past the ends: from 0 to 10 with a
// factor of 1.2 gives 12.
float Mix(float a, float b, float f) { return a * (1.0f - f) + b * f; }
// The clamped counterpart of Mix: from 0 to 10 with a factor of 1.2 stops at 10. Alpha and the
// per-axis rotation use it.
float TweenLerp(float a, float b, float f) { return a + (b - a) * std::clamp(f, 0.0f, 1.0f); }
// Blends each axis as Mix does, also without a clamp. From (0, 0, 0) to (10, 20, 0), a factor of
// 0.25 gives (2.5, 5, 0).
Vector3 MixVector(Vector3 a, Vector3 b, float f)
{
    return Vector3(a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f, a.z * (1.0f - f) + b.z * f);
}

// Nearest integer, halves to even.
int32_t RoundToInt(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

// The container step of the size and scale tweens: ask the nearest container above to
// lay out again, or stop asking when there is none.
void RepositionContainer(MovraEngine::Component* self, bool& updateTable, UIWidgetContainer*& container)
{
    // Both the flag and the container are references to the tween's own fields, so what is written
    // here lasts into the next step.
    if (!updateTable)
        return;
    // A container found earlier is reused while it lives, which spares the upward search on each
    // step.
    if (!TweenLive(container))
    {
        container = FindComponentUpward<UIWidgetContainer>(self->get_gameObject());
        if (!TweenLive(container))
        {
            // One fruitless search clears the tween's flag for good. A container added above the
            // object later is noticed only after something sets updateTable again.
            updateTable = false;
            return;
        }
    }
    container->SetRepositionNow(true);
}

// The cast is unchecked. It holds because each Ctor installs a table whose functions expect that
// type or, for Rotation360, its base.
template <class T> T* Self(UITweener* tween) { return static_cast<T*>(tween); }

// One table per member: OnUpdate from the member's own step, the current-value setters
// from its value property.
template <class T> void SetStartFromValue(UITweener* t) { Self<T>(t)->from = Self<T>(t)->get_value(); }
// This form needs the ends and the value to share a type. Calling get_value may also look up and
// cache the target as a side effect.
template <class T> void SetEndFromValue(UITweener* t) { Self<T>(t)->to = Self<T>(t)->get_value(); }

// --- update steps ---

void AlphaUpdate(UITweener* t, float f, bool)
{
    // Clamping keeps the alpha between the two ends even when the curve overshoots: from 0 to 1, a
    // factor of 1.1 still gives 1.
    auto* self = Self<TweenAlpha>(t);
    self->set_value(TweenLerp(self->from, self->to, f));
}

// Both ends are read on each step, so changing them while the tween runs bends the rest of the
// animation without a restart.
void ColorUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenColor>(t);
    self->set_value(Color::Lerp(self->from, self->to, f));
}

void FieldOfViewUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenFieldOfView>(t);
    // An overshooting factor reaches the camera unclamped: from 40 to 60, a factor of 1.1 asks for
    // 62.
    self->set_value(Mix(self->from, self->to, f));
}

void OrthographicSizeUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenOrthographicSize>(t);
    // Unclamped as well, so a factor outside 0 to 1 can push the size beyond either end.
    self->set_value(Mix(self->from, self->to, f));
}

void WidthUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenWidth>(t);
    // The whole-number ends are blended as floats and rounded once at the end. From 100 to 105, a
    // factor of 0.5 gives 102.5, which becomes 102 because halves go to the even neighbour.
    self->set_value(RoundToInt(Mix(static_cast<float>(self->from), static_cast<float>(self->to), f)));
    // The request follows the write, so a layout it triggers works with the new width.
    RepositionContainer(self, self->updateTable, self->container);
}

void HeightUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenHeight>(t);
    // Same rounding as for the width: from 100 to 103, a factor of 0.5 gives 101.5, which becomes
    // 102.
    self->set_value(RoundToInt(Mix(static_cast<float>(self->from), static_cast<float>(self->to), f)));
    RepositionContainer(self, self->updateTable, self->container);
}

void PositionUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenPosition>(t);
    // The blend knows nothing of spaces. Both ends must be in the space worldSpace selects,
    // because set_value interprets the result that way.
    self->set_value(MixVector(self->from, self->to, f));
}

void RotationUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenRotation>(t);
    // Each angle runs straight from its start number to its end number, not along the shortest
    // turn. From 350 to 10, a factor of 0.5 gives 180, so the object turns 340 degrees backwards.
    // Ends of 350 and 370 turn it forward by 20.
    const Vector3 angles(TweenLerp(self->from.x, self->to.x, f), TweenLerp(self->from.y, self->to.y, f),
                         TweenLerp(self->from.z, self->to.z, f));
    self->set_value(Quaternion::Euler(angles));
}

void Rotation360Update(UITweener* t, float f, bool)
{
    auto* self = Self<TweenRotation>(t);
    // The angle triples are handed to Slerp as whole vectors instead of axis by axis, so the path
    // between the same two ends can differ from that of RotationUpdate.
    self->set_value(Quaternion::Euler(Vector3::Slerp(self->from, self->to, f)));
}

void ScaleUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenScale>(t);
    // The scale is not clamped, so an overshooting curve can give a bounce: from 1 to 2, a factor
    // of 1.1 gives 2.1.
    self->set_value(MixVector(self->from, self->to, f));
    RepositionContainer(self, self->updateTable, self->container);
}

// Moves position, rotation and scale together towards another transform, starting from a second
// transform or from the object's own first pose.
void TransformUpdate(UITweener* t, float f, bool isFinished)
{
    auto* self = Self<TweenTransform>(t);
    // Without a live target the whole step is skipped, including the parenting at the end.
    if (!TweenLive(self->to))
        return;
    // The start pose is captured on the first step that has a target, not in StartOn. While the
    // cached transform lives, later steps and replays keep that first pose.
    if (!TweenLive(self->transform))
    {
        self->transform = self->get_transform();
        // Position and rotation are taken in world space but scale in local space, matching the
        // setters used further down.
        self->startPosition = self->transform->get_position();
        self->startRotation = self->transform->get_rotation();
        self->startScale = self->transform->get_localScale();
    }
    // Both transforms are read on each step, so the motion follows them if they move while the
    // tween runs.
    if (TweenLive(self->from))
    {
        self->transform->set_position(MixVector(self->from->get_position(), self->to->get_position(), f));
        self->transform->set_localScale(MixVector(self->from->get_localScale(), self->to->get_localScale(), f));
        self->transform->set_rotation(Quaternion::Slerp(self->from->get_rotation(), self->to->get_rotation(), f));
    }
    else
    {
        // The start is the stored pose, but the target is still read live. Reading the object's
        // current pose as the start instead would compound the blend, since earlier steps have
        // already moved it.
        self->transform->set_position(MixVector(self->startPosition, self->to->get_position(), f));
        self->transform->set_localScale(MixVector(self->startScale, self->to->get_localScale(), f));
        self->transform->set_rotation(Quaternion::Slerp(self->startRotation, self->to->get_rotation(), f));
    }
    // Parenting waits until the pose of the last step is written. The flag decides, not the
    // factor, so a finish reported at any factor attaches the object.
    if (self->parentWhenFinished && isFinished)
        self->transform->set_parent(self->to);
}

void VolumeUpdate(UITweener* t, float f, bool)
{
    auto* self = Self<TweenVolume>(t);
    // The volume goes in first because the check below reads it back from the source. From 0 to 1,
    // a factor of 0.005 switches the source off and a factor of 0.02 switches it on again.
    self->set_value(Mix(self->from, self->to, f));
    // The tween's own steps switch a silent source off; a volume set from outside does not.
    if (::AudioSource* audio = self->Source())
        audio->SetEnabled(audio->GetVolume() > 0.01f);
}

// The entries are the update step, then the operation that sets the start, then the one that sets
// the end. Tweens keep a pointer to their table, so the tables must be static objects.
const TweenVirtuals kAlphaVirtuals = {&AlphaUpdate, &SetStartFromValue<TweenAlpha>, &SetEndFromValue<TweenAlpha>};
const TweenVirtuals kColorVirtuals = {&ColorUpdate, &SetStartFromValue<TweenColor>, &SetEndFromValue<TweenColor>};
const TweenVirtuals kFieldOfViewVirtuals = {&FieldOfViewUpdate, &SetStartFromValue<TweenFieldOfView>,
                                            &SetEndFromValue<TweenFieldOfView>};
const TweenVirtuals kOrthographicSizeVirtuals = {&OrthographicSizeUpdate, &SetStartFromValue<TweenOrthographicSize>,
                                                 &SetEndFromValue<TweenOrthographicSize>};
const TweenVirtuals kWidthVirtuals = {&WidthUpdate, &SetStartFromValue<TweenWidth>, &SetEndFromValue<TweenWidth>};
const TweenVirtuals kHeightVirtuals = {&HeightUpdate, &SetStartFromValue<TweenHeight>, &SetEndFromValue<TweenHeight>};
const TweenVirtuals kPositionVirtuals = {&PositionUpdate, &SetStartFromValue<TweenPosition>,
                                         &SetEndFromValue<TweenPosition>};
// Rotation needs its own pair because its ends are Euler angles while its value is a quaternion.
// The template above would not compile for it.
void RotationFromValue(UITweener* t) { Self<TweenRotation>(t)->from = Self<TweenRotation>(t)->get_value().get_eulerAngles(); }
void RotationToValue(UITweener* t) { Self<TweenRotation>(t)->to = Self<TweenRotation>(t)->get_value().get_eulerAngles(); }
const TweenVirtuals kRotationVirtuals = {&RotationUpdate, &RotationFromValue, &RotationToValue};
// Differs from the plain rotation table in the update step alone.
const TweenVirtuals kRotation360Virtuals = {&Rotation360Update, &RotationFromValue, &RotationToValue};
const TweenVirtuals kScaleVirtuals = {&ScaleUpdate, &SetStartFromValue<TweenScale>, &SetEndFromValue<TweenScale>};
// The ends are references to transforms and there is no single value to copy into them, so both
// current-value entries do nothing.
const TweenVirtuals kTransformVirtuals = {&TransformUpdate, &UITweener::NothingToUpdate, &UITweener::NothingToUpdate};
const TweenVirtuals kVolumeVirtuals = {&VolumeUpdate, &SetStartFromValue<TweenVolume>, &SetEndFromValue<TweenVolume>};

// The value property, its obsolete twin (names must outlive the registry: literals only)
// and the current-value operations of a member.
template <class T>
void DescribeValue(tressel::ClassBuilder<T>& c, const char* obsoleteGetter, const char* obsoleteSetter)
{
    c.template Method<&T::get_value>("get_value");
    c.template Method<&T::set_value>("set_value");
    // Both names lead to the same functions, so they cannot drift apart. The getter name needs a
    // prefix of four characters, as the offset below skips exactly that many: "get_alpha" yields
    // "alpha".
    c.template Method<&T::get_value>(obsoleteGetter);
    c.template Method<&T::set_value>(obsoleteSetter);
    // The property's own name, without the accessor's prefix.
    MovraEngine::DeclareObsolete(c.GetClass(), obsoleteGetter + 4, "Use 'value' instead");
}


// The strings are the names the registry knows, and private fields can differ from their members,
// as targetRect does from rect. Renaming a C++ member leaves the registered name as it is.
tressel::ClassDef<TweenAlpha, UITweener> s_TweenAlpha(kToolkitImage, kToolkitNamespace, "TweenAlpha",
                                                      [](tressel::ClassBuilder<TweenAlpha>& c)
                                                      {
                                                          c.Constructor<&TweenAlpha::Ctor>();
                                                          c.Field("from", &TweenAlpha::from);
                                                          c.Field("to", &TweenAlpha::to);
                                                          c.Field("targetRect", &TweenAlpha::rect, tressel::kFieldPrivate);
                                                          DescribeValue<TweenAlpha>(c, "get_alpha", "set_alpha");
                                                          c.Method<&TweenAlpha::StartOn>("StartOn");
                                                      });

tressel::ClassDef<TweenColor, UITweener> s_TweenColor(
    kToolkitImage, kToolkitNamespace, "TweenColor",
    [](tressel::ClassBuilder<TweenColor>& c)
    {
        c.Constructor<&TweenColor::Ctor>();
        c.Field("from", &TweenColor::from);
        c.Field("to", &TweenColor::to);
        // This flag is registered beside the three references it covers; it tells that the search
        // was made, not that it found something.
        c.Field("cached", &TweenColor::cached, tressel::kFieldPrivate);
        c.Field("targetWidget", &TweenColor::widget, tressel::kFieldPrivate);
        c.Field("targetMaterial", &TweenColor::material, tressel::kFieldPrivate);
        c.Field("targetLight", &TweenColor::light, tressel::kFieldPrivate);
        DescribeValue<TweenColor>(c, "get_color", "set_color");
        c.Method<&TweenColor::SetCurrentValueToStart>("SetCurrentValueToStart");
        c.Method<&TweenColor::SetCurrentValueToEnd>("SetCurrentValueToEnd");
        c.Method<&TweenColor::StartOn>("StartOn");
    });

tressel::ClassDef<TweenFieldOfView, UITweener> s_TweenFieldOfView(
    kToolkitImage, kToolkitNamespace, "TweenFieldOfView",
    [](tressel::ClassBuilder<TweenFieldOfView>& c)
    {
        c.Constructor<&TweenFieldOfView::Ctor>();
        c.Field("from", &TweenFieldOfView::from);
        c.Field("to", &TweenFieldOfView::to);
        c.Field("targetCamera", &TweenFieldOfView::camera, tressel::kFieldPrivate);
        // The obsolete names here are shortened to fov and do not follow the class name, so they
        // cannot be derived from it.
        DescribeValue<TweenFieldOfView>(c, "get_fov", "set_fov");
        c.Method<&TweenFieldOfView::SetCurrentValueToStart>("SetCurrentValueToStart");
        c.Method<&TweenFieldOfView::SetCurrentValueToEnd>("SetCurrentValueToEnd");
        c.Method<&TweenFieldOfView::StartOn>("StartOn");
    });

tressel::ClassDef<TweenOrthographicSize, UITweener> s_TweenOrthographicSize(
    kToolkitImage, kToolkitNamespace, "TweenOrthographicSize",
    [](tressel::ClassBuilder<TweenOrthographicSize>& c)
    {
        c.Constructor<&TweenOrthographicSize::Ctor>();
        c.Field("from", &TweenOrthographicSize::from);
        c.Field("to", &TweenOrthographicSize::to);
        c.Field("targetCamera", &TweenOrthographicSize::camera, tressel::kFieldPrivate);
        DescribeValue<TweenOrthographicSize>(c, "get_orthoSize", "set_orthoSize");
        c.Method<&TweenOrthographicSize::StartOn>("StartOn");
    });

tressel::ClassDef<TweenWidth, UITweener> s_TweenWidth(kToolkitImage, kToolkitNamespace, "TweenWidth",
                                                      [](tressel::ClassBuilder<TweenWidth>& c)
                                                      {
                                                          c.Constructor<&TweenWidth::Ctor>();
                                                          c.Field("from", &TweenWidth::from);
                                                          c.Field("to", &TweenWidth::to);
                                                          // The flag is registered without the private mark,
                                                          // unlike the container it governs.
                                                          // RepositionContainer may clear it while the tween
                                                          // runs.
                                                          c.Field("updateTable", &TweenWidth::updateTable);
                                                          c.Field("targetWidget", &TweenWidth::widget, tressel::kFieldPrivate);
                                                          c.Field("targetContainer", &TweenWidth::container, tressel::kFieldPrivate);
                                                          DescribeValue<TweenWidth>(c, "get_width", "set_width");
                                                          c.Method<&TweenWidth::SetCurrentValueToStart>("SetCurrentValueToStart");
                                                          c.Method<&TweenWidth::SetCurrentValueToEnd>("SetCurrentValueToEnd");
                                                          c.Method<&TweenWidth::StartOn>("StartOn");
                                                      });

tressel::ClassDef<TweenHeight, UITweener> s_TweenHeight(kToolkitImage, kToolkitNamespace, "TweenHeight",
                                                        [](tressel::ClassBuilder<TweenHeight>& c)
                                                        {
                                                            c.Constructor<&TweenHeight::Ctor>();
                                                            c.Field("from", &TweenHeight::from);
                                                            c.Field("to", &TweenHeight::to);
                                                            c.Field("updateTable", &TweenHeight::updateTable);
                                                            c.Field("targetWidget", &TweenHeight::widget, tressel::kFieldPrivate);
                                                            c.Field("targetContainer", &TweenHeight::container, tressel::kFieldPrivate);
                                                            DescribeValue<TweenHeight>(c, "get_height", "set_height");
                                                            c.Method<&TweenHeight::SetCurrentValueToStart>("SetCurrentValueToStart");
                                                            c.Method<&TweenHeight::SetCurrentValueToEnd>("SetCurrentValueToEnd");
                                                            c.Method<&TweenHeight::StartOn>("StartOn");
                                                        });

tressel::ClassDef<TweenPosition, UITweener> s_TweenPosition(
    kToolkitImage, kToolkitNamespace, "TweenPosition",
    [](tressel::ClassBuilder<TweenPosition>& c)
    {
        c.Constructor<&TweenPosition::Ctor>();
        c.Field("from", &TweenPosition::from);
        c.Field("to", &TweenPosition::to);
        c.Field("worldSpace", &TweenPosition::worldSpace);
        c.Field("targetTransform", &TweenPosition::transform, tressel::kFieldPrivate);
        c.Field("targetRect", &TweenPosition::rect, tressel::kFieldPrivate);
        // Registered together with the rect, because a null rect means "none there" or "not
        // searched yet" depending on this flag.
        c.Field("rectLooked", &TweenPosition::rectLooked, tressel::kFieldPrivate);
        DescribeValue<TweenPosition>(c, "get_position", "set_position");
        c.Method<&TweenPosition::SetCurrentValueToStart>("SetCurrentValueToStart");
        c.Method<&TweenPosition::SetCurrentValueToEnd>("SetCurrentValueToEnd");
        c.Method<&TweenPosition::get_cachedTransform>("get_cachedTransform");
        c.Method<&TweenPosition::set_cachedTransform>("set_cachedTransform");
        c.Method<&TweenPosition::StartOn>("StartOn");
    });

tressel::ClassDef<TweenRotation, UITweener> s_TweenRotation(
    kToolkitImage, kToolkitNamespace, "TweenRotation",
    [](tressel::ClassBuilder<TweenRotation>& c)
    {
        c.Constructor<&TweenRotation::Ctor>();
        c.Field("from", &TweenRotation::from);
        c.Field("to", &TweenRotation::to);
        c.Field("targetTransform", &TweenRotation::transform, tressel::kFieldPrivate);
        // The accessors are listed by hand instead of through DescribeValue, so the rotation
        // property is registered without being declared obsolete.
        c.Method<&TweenRotation::get_value>("get_value");
        c.Method<&TweenRotation::set_value>("set_value");
        c.Method<&TweenRotation::get_value>("get_rotation");
        c.Method<&TweenRotation::set_value>("set_rotation");
        c.Method<&TweenRotation::SetCurrentValueToStart>("SetCurrentValueToStart");
        c.Method<&TweenRotation::SetCurrentValueToEnd>("SetCurrentValueToEnd");
        c.Method<&TweenRotation::get_cachedTransform>("get_cachedTransform");
        c.Method<&TweenRotation::set_cachedTransform>("set_cachedTransform");
        c.Method<&TweenRotation::StartOn>("StartOn");
    });

// Names TweenRotation as its base and describes no fields of its own. The constructor is what sets
// it apart, by installing another table.
tressel::ClassDef<Rotation360, TweenRotation> s_Rotation360(kToolkitImage, kToolkitNamespace, "Rotation360",
                                                            [](tressel::ClassBuilder<Rotation360>& c)
                                                            { c.Constructor<&Rotation360::Ctor>(); });

tressel::ClassDef<TweenScale, UITweener> s_TweenScale(kToolkitImage, kToolkitNamespace, "TweenScale",
                                                      [](tressel::ClassBuilder<TweenScale>& c)
                                                      {
                                                          c.Constructor<&TweenScale::Ctor>();
                                                          c.Field("from", &TweenScale::from);
                                                          c.Field("to", &TweenScale::to);
                                                          c.Field("updateTable", &TweenScale::updateTable);
                                                          c.Field("targetTransform", &TweenScale::transform, tressel::kFieldPrivate);
                                                          c.Field("targetContainer", &TweenScale::container, tressel::kFieldPrivate);
                                                          DescribeValue<TweenScale>(c, "get_scale", "set_scale");
                                                          c.Method<&TweenScale::SetCurrentValueToStart>("SetCurrentValueToStart");
                                                          c.Method<&TweenScale::SetCurrentValueToEnd>("SetCurrentValueToEnd");
                                                          c.Method<&TweenScale::get_cachedTransform>("get_cachedTransform");
                                                          c.Method<&TweenScale::set_cachedTransform>("set_cachedTransform");
                                                          c.Method<&TweenScale::StartOn>("StartOn");
                                                      });

tressel::ClassDef<TweenTransform, UITweener> s_TweenTransform(
    kToolkitImage, kToolkitNamespace, "TweenTransform",
    [](tressel::ClassBuilder<TweenTransform>& c)
    {
        c.Constructor<&TweenTransform::Ctor>();
        c.Field("from", &TweenTransform::from);
        c.Field("to", &TweenTransform::to);
        c.Field("parentWhenFinished", &TweenTransform::parentWhenFinished);
        c.Field("targetTransform", &TweenTransform::transform, tressel::kFieldPrivate);
        c.Field("startPosition", &TweenTransform::startPosition, tressel::kFieldPrivate);
        c.Field("startRotation", &TweenTransform::startRotation, tressel::kFieldPrivate);
        c.Field("startScale", &TweenTransform::startScale, tressel::kFieldPrivate);
        // The two overloads share one registered name and differ by signature. Each cast is needed
        // because the bare name stands for both functions.
        c.Method<static_cast<TweenTransform* (*)(MovraEngine::GameObject*, float, MovraEngine::Transform*)>(
            &TweenTransform::StartOn)>("StartOn");
        c.Method<static_cast<TweenTransform* (*)(MovraEngine::GameObject*, float, MovraEngine::Transform*,
                                                 MovraEngine::Transform*)>(&TweenTransform::StartOn)>("StartOn");
    });

tressel::ClassDef<TweenVolume, UITweener> s_TweenVolume(kToolkitImage, kToolkitNamespace, "TweenVolume",
                                                        [](tressel::ClassBuilder<TweenVolume>& c)
                                                        {
                                                            c.Constructor<&TweenVolume::Ctor>();
                                                            c.Field("from", &TweenVolume::from);
                                                            c.Field("to", &TweenVolume::to);
                                                            // Holds the instance id of the audio source, not a
                                                            // reference to it, unlike the targets of the other
                                                            // tweens.
                                                            c.Field("sourceID", &TweenVolume::source, tressel::kFieldPrivate);
                                                            DescribeValue<TweenVolume>(c, "get_volume", "set_volume");
                                                            c.Method<&TweenVolume::StartOn>("StartOn");
                                                        });
} // namespace

// --- TweenAlpha ---

void TweenAlpha::Ctor()
{
    // The shared set-up runs first, so the table and the ends assigned after it are the ones that
    // remain.
    TweenerCtor();
    tvt = &kAlphaVirtuals;
    from = 1.0f;
    to = 1.0f;
}

float TweenAlpha::get_value()
{
    // The object's own rect wins, and children are searched only when it has none. While neither
    // search succeeds, both are repeated on each call.
    if (!TweenLive(rect))
    {
        rect = GetComponent<UIAnchoredRect>();
        if (!TweenLive(rect))
            rect = GetComponentInChildren<UIAnchoredRect>();
    }
    // Zero stands both for a fully transparent rect and for no rect at all.
    return TweenLive(rect) ? rect->get_alpha() : 0.0f;
}

void TweenAlpha::set_value(float value)
{
    // Called for its lookup alone; the alpha it returns is dropped.
    get_value();
    if (TweenLive(rect))
        rect->set_alpha(value);
}

TweenAlpha* TweenAlpha::StartOn(MovraEngine::GameObject* gameObject, float seconds, float alpha)
{
    TweenAlpha* tween = UITweener::StartOn<TweenAlpha>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // Read before anything is written, so the fade begins at the alpha now showing and does not
    // jump.
    tween->from = tween->get_value();
    tween->to = alpha;
    // With no time to run, the end is applied at once: an alpha of 0.3 with a target of 1 goes
    // straight to 1. Disabling the tween then keeps it from running on.
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenColor ---

void TweenColor::Ctor()
{
    TweenerCtor();
    tvt = &kColorVirtuals;
    // Opaque white at both ends, so a tween whose ends are left alone settles on white.
    from = Color(1.0f, 1.0f, 1.0f, 1.0f);
    to = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void TweenColor::Cache()
{
    // Set whatever the search finds, so an object without a target is searched once. A widget,
    // material or light added afterwards is not picked up.
    cached = true;
    widget = GetComponent<UIWidget>();
    if (MovraEngine::Renderer* renderer = GetComponent<MovraEngine::Renderer>(); TweenLive(renderer))
        material = renderer->get_material();
    light = GetComponent<MovraEngine::Light>();
    // Children are considered only when the object itself has none of the three, so an object with
    // its own light does not recolour a widget below it.
    if (!TweenLive(widget) && !TweenLive(material) && !TweenLive(light))
        widget = GetComponentInChildren<UIWidget>();
}

Color TweenColor::get_value()
{
    if (!cached)
        Cache();
    // Reading stops at the first live target in the order widget, light, material, whereas
    // set_value writes to all of them. With several targets, the start colour is therefore the
    // widget's.
    if (TweenLive(widget))
        return widget->get_color();
    if (TweenLive(light))
        return light->get_color();
    if (TweenLive(material))
        return material->get_color();
    // Opaque black is the answer when there is no live target.
    return Color(0.0f, 0.0f, 0.0f, 1.0f);
}

void TweenColor::set_value(Color value)
{
    if (!cached)
        Cache();
    // These are separate tests, not a chain, so an object with both a widget and a light has both
    // coloured.
    if (TweenLive(widget))
        widget->set_color(value);
    if (TweenLive(material))
        material->set_color(value);
    if (TweenLive(light))
    {
        // Alpha does not count towards the switch. A colour of (0.005, 0, 0, 1) sums to 0.005 and
        // turns the light off, while (0.01, 0.01, 0, 1) sums to 0.02 and turns it on.
        light->set_color(value);
        // Black switches the light off.
        light->set_enabled(value.r + value.g + value.b > 0.01f);
    }
}

TweenColor* TweenColor::StartOn(MovraEngine::GameObject* gameObject, float seconds, Color color)
{
    TweenColor* tween = UITweener::StartOn<TweenColor>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // This first read also runs the target search, so the steps that follow find the targets
    // cached.
    tween->from = tween->get_value();
    tween->to = color;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenFieldOfView and TweenOrthographicSize ---

void TweenFieldOfView::Ctor()
{
    TweenerCtor();
    tvt = &kFieldOfViewVirtuals;
    from = 45.0f;
    to = 45.0f;
}

float TweenFieldOfView::get_value()
{
    // No flag records a failed search here, unlike in the colour tween, so a camera added later is
    // found on the next call.
    if (!TweenLive(camera))
        camera = GetComponent<MovraEngine::Camera>();
    return TweenLive(camera) ? camera->get_fieldOfView() : 0.0f;
}

void TweenFieldOfView::set_value(float value)
{
    if (!TweenLive(camera))
        camera = GetComponent<MovraEngine::Camera>();
    // Without a camera the write is dropped silently and the tween keeps running.
    if (TweenLive(camera))
        camera->set_fieldOfView(value);
}

TweenFieldOfView* TweenFieldOfView::StartOn(MovraEngine::GameObject* gameObject, float seconds, float fieldOfView)
{
    TweenFieldOfView* tween = UITweener::StartOn<TweenFieldOfView>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // Without a camera the start is 0 and a tween is still returned.
    tween->from = tween->get_value();
    tween->to = fieldOfView;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

void TweenOrthographicSize::Ctor()
{
    TweenerCtor();
    tvt = &kOrthographicSizeVirtuals;
    from = 1.0f;
    to = 1.0f;
}

float TweenOrthographicSize::get_value()
{
    // Looks on the tween's own object only; a camera on a child or parent is not considered.
    if (!TweenLive(camera))
        camera = GetComponent<MovraEngine::Camera>();
    return TweenLive(camera) ? camera->get_orthographicSize() : 0.0f;
}

void TweenOrthographicSize::set_value(float value)
{
    if (!TweenLive(camera))
        camera = GetComponent<MovraEngine::Camera>();
    if (TweenLive(camera))
        camera->set_orthographicSize(value);
}

TweenOrthographicSize* TweenOrthographicSize::StartOn(MovraEngine::GameObject* gameObject, float seconds, float size)
{
    TweenOrthographicSize* tween = UITweener::StartOn<TweenOrthographicSize>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    tween->from = tween->get_value();
    tween->to = size;
    // A negative duration counts as zero, so the size is applied immediately.
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenWidth and TweenHeight ---

void TweenWidth::Ctor()
{
    TweenerCtor();
    tvt = &kWidthVirtuals;
    from = 100;
    to = 100;
}

int32_t TweenWidth::get_value()
{
    // The cached widget is replaced only once it is no longer alive, so a destroyed and re-added
    // widget is found again.
    if (!TweenLive(widget))
        widget = GetComponent<UIWidget>();
    return TweenLive(widget) ? widget->get_width() : 0;
}

void TweenWidth::set_value(int32_t value)
{
    if (!TweenLive(widget))
        widget = GetComponent<UIWidget>();
    if (TweenLive(widget))
        widget->set_width(value);
}

TweenWidth* TweenWidth::StartOn(UIWidget* widget, float seconds, int32_t width)
{
    // Checked before use because the tween is placed on the widget's own game object.
    if (!TweenLive(widget))
        return nullptr;
    TweenWidth* tween = UITweener::StartOn<TweenWidth>(widget->get_gameObject(), seconds);
    if (tween == nullptr)
        return nullptr;
    // The start comes from the widget passed in, while later writes go to the one GetComponent
    // finds on the same object.
    tween->from = widget->get_width();
    tween->to = width;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

void TweenHeight::Ctor()
{
    TweenerCtor();
    tvt = &kHeightVirtuals;
    from = 100;
    to = 100;
}

int32_t TweenHeight::get_value()
{
    if (!TweenLive(widget))
        widget = GetComponent<UIWidget>();
    // Zero also stands for a missing widget, so it does not prove that the height is really zero.
    return TweenLive(widget) ? widget->get_height() : 0;
}

void TweenHeight::set_value(int32_t value)
{
    if (!TweenLive(widget))
        widget = GetComponent<UIWidget>();
    if (TweenLive(widget))
        widget->set_height(value);
}

TweenHeight* TweenHeight::StartOn(UIWidget* widget, float seconds, int32_t height)
{
    // A dead widget yields null before any tween is requested, so nothing is added to an object.
    if (!TweenLive(widget))
        return nullptr;
    TweenHeight* tween = UITweener::StartOn<TweenHeight>(widget->get_gameObject(), seconds);
    if (tween == nullptr)
        return nullptr;
    tween->from = widget->get_height();
    tween->to = height;
    if (seconds <= 0.0f)
    {
        // Passing true marks the sample as the finished one, as the last step of a timed run would
        // be.
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenPosition ---

void TweenPosition::Ctor()
{
    TweenerCtor();
    tvt = &kPositionVirtuals;
}

// Looked up once, on first use rather than in an awake step: the demo data tool runs awake
// steps without engine bodies, and a failed awake would store the tween switched off. An
// object without a rect is remembered as such, so a tween on a plain transform does not
// search its components on every step.
void TweenPosition::CacheRect()
{
    rect = GetComponent<UIAnchoredRect>();
    rectLooked = true;
}

MovraEngine::Transform* TweenPosition::get_cachedTransform()
{
    // Fetched again when the stored transform has died, so callers use the result without a check
    // of their own.
    if (!TweenLive(transform))
        transform = get_transform();
    return transform;
}

Vector3 TweenPosition::get_value()
{
    // Must choose the same space as set_value; otherwise a start read here would be written back
    // somewhere else.
    return worldSpace ? get_cachedTransform()->get_position() : get_cachedTransform()->get_localPosition();
}

void TweenPosition::set_value(Vector3 value)
{
    if (!rectLooked)
        CacheRect();
    // The rect is moved only when it has anchor targets and the tween works in local space. A
    // world-space tween writes to the transform even on an anchored rect.
    if (TweenLive(rect) && rect->HasAnchorTargets() && !worldSpace)
    {
        // MoveRect is given an offset, so the wanted position is turned into a difference: from a
        // local x of 40 to a value of 100 it gets 60. The z of the value is not used on this path.
        const Vector3 local = get_cachedTransform()->get_localPosition();
        UIWidgetMath::MoveRect(rect, value.x - local.x, value.y - local.y);
    }
    else if (worldSpace)
        get_cachedTransform()->set_position(value);
    else
        get_cachedTransform()->set_localPosition(value);
}

TweenPosition* TweenPosition::StartOn(MovraEngine::GameObject* gameObject, float seconds, Vector3 position)
{
    TweenPosition* tween = UITweener::StartOn<TweenPosition>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // Uses worldSpace as it stands on the tween at this moment, and the position passed in must be
    // in the same space.
    tween->from = tween->get_value();
    tween->to = position;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenRotation and Rotation360 ---

void TweenRotation::Ctor()
{
    TweenerCtor();
    tvt = &kRotationVirtuals;
}

MovraEngine::Transform* TweenRotation::get_cachedTransform()
{
    if (!TweenLive(transform))
        transform = get_transform();
    return transform;
}

// Rotation is relative to the parent for reading and writing alike; there is no world-space choice
// as for position.
Quaternion TweenRotation::get_value() { return get_cachedTransform()->get_localRotation(); }

void TweenRotation::set_value(Quaternion value) { get_cachedTransform()->set_localRotation(value); }

TweenRotation* TweenRotation::StartOn(MovraEngine::GameObject* gameObject, float seconds, Quaternion rotation)
{
    TweenRotation* tween = UITweener::StartOn<TweenRotation>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // Both ends are stored as angles, and many triples describe one rotation. The numbers
    // get_eulerAngles returns therefore decide which way round the object turns.
    tween->from = tween->get_value().get_eulerAngles();
    tween->to = rotation.get_eulerAngles();
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

void Rotation360::Ctor()
{
    // The base constructor installs the plain rotation table, so it has to run before the line
    // that replaces it. In the other order this type would behave like its base.
    TweenRotation::Ctor();
    tvt = &kRotation360Virtuals;
}

// --- TweenScale ---

void TweenScale::Ctor()
{
    TweenerCtor();
    tvt = &kScaleVirtuals;
    // Unit scale at both ends, so a tween whose ends are left alone brings the object to its
    // natural size and not to nothing.
    from = Vector3(1.0f, 1.0f, 1.0f);
    to = Vector3(1.0f, 1.0f, 1.0f);
}

MovraEngine::Transform* TweenScale::get_cachedTransform()
{
    if (!TweenLive(transform))
        transform = get_transform();
    return transform;
}

Vector3 TweenScale::get_value() { return get_cachedTransform()->get_localScale(); }

// Goes straight to the transform. The container is told by the update step, so a scale set from
// outside does not request a layout.
void TweenScale::set_value(Vector3 value) { get_cachedTransform()->set_localScale(value); }

TweenScale* TweenScale::StartOn(MovraEngine::GameObject* gameObject, float seconds, Vector3 scale)
{
    TweenScale* tween = UITweener::StartOn<TweenScale>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    tween->from = tween->get_value();
    tween->to = scale;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenTransform ---

void TweenTransform::Ctor()
{
    TweenerCtor();
    tvt = &kTransformVirtuals;
}

TweenTransform* TweenTransform::StartOn(MovraEngine::GameObject* gameObject, float seconds,
                                        MovraEngine::Transform* from, MovraEngine::Transform* to)
{
    TweenTransform* tween = UITweener::StartOn<TweenTransform>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // A null start is allowed and makes the update step begin from the object's own pose. A null
    // target makes each step do nothing.
    tween->from = from;
    tween->to = to;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

// --- TweenVolume ---

void TweenVolume::Ctor()
{
    TweenerCtor();
    tvt = &kVolumeVirtuals;
    from = 1.0f;
    to = 1.0f;
}

::AudioSource* TweenVolume::Source()
{
    // The id is resolved on each call, so no pointer to a destroyed source is kept. Zero means
    // none is known, and the cast rejects an id that belongs to another kind of object.
    auto* found = source != 0 ? dynamic_cast<::AudioSource*>(FindObjectByInstanceId(source)) : nullptr;
    if (found == nullptr)
    {
        // The stale id is cleared before the search, so a failed search leaves zero behind.
        source = 0;
        MovraEngine::GameObject* owner = get_gameObject();
        // Crosses from the script-side object to the engine's native one through the instance id
        // they share, because the component search below runs on the native object.
        auto* native = TweenLive(owner) ? dynamic_cast<Movra::GameObject*>(FindObjectByInstanceId(owner->GetInstanceID()))
                                        : nullptr;
        if (native != nullptr)
            found = dynamic_cast<::AudioSource*>(native->FindComponentDerived(::AudioSource::kClassId));
        if (found == nullptr)
        {
            // Reports the problem and then disables the tween, which keeps a running tween from
            // logging the same error on each step.
            MovraEngine::Debug::LogError(tressel::NewString(kTweenVolumeNoSource), this);
            set_enabled(false);
            return nullptr;
        }
        source = found->GetInstanceID();
    }
    return found;
}

float TweenVolume::get_value()
{
    ::AudioSource* audio = Source();
    // Zero is returned when there is no source, and by then Source has already logged the error
    // and disabled the tween.
    return audio != nullptr ? audio->GetVolume() : 0.0f;
}

void TweenVolume::set_value(float value)
{
    ::AudioSource* audio = Source();
    // No message is needed here, as Source has already given one.
    if (audio == nullptr)
        return;
    audio->SetVolume(value);
}

TweenVolume* TweenVolume::StartOn(MovraEngine::GameObject* gameObject, float seconds, float volume)
{
    TweenVolume* tween = UITweener::StartOn<TweenVolume>(gameObject, seconds);
    if (tween == nullptr)
        return nullptr;
    // On an object without an audio source this read logs the error and disables the new tween. It
    // is still returned, with a start of 0.
    tween->from = tween->get_value();
    tween->to = volume;
    if (seconds <= 0.0f)
    {
        tween->Sample(1.0f, true);
        tween->set_enabled(false);
    }
    return tween;
}

namespace detail
{
// The casts do no work at run time. A call to this function from elsewhere makes the linker take
// this object file out of a static library, and with it the static objects whose constructors
// register the tweens.
void LinkTweens()
{
    (void)s_TweenAlpha;
    (void)s_TweenColor;
    (void)s_TweenFieldOfView;
    (void)s_TweenOrthographicSize;
    (void)s_TweenWidth;
    (void)s_TweenHeight;
    (void)s_TweenPosition;
    (void)s_TweenRotation;
    (void)s_Rotation360;
    (void)s_TweenScale;
    (void)s_TweenTransform;
    (void)s_TweenVolume;
}
} // namespace detail
} // namespace XUI
