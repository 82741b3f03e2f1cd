/*
 * Builds camera paths from a transform's children and plays them back over time. Rebuild reads the
 * children into parallel lists, RebuildCurves turns those into curves, and the player samples the
 * curves by its progress. The curves are Vector3 lists so that one sampler,
 * ObjectTween::SamplePath, serves positions, speeds and fields of view alike. Each running tick of
 * the player moves progress by the current speed, places the camera with Apply, then takes the
 * speed for the next tick from the curve.
 */
#include "game/systems/sequences/CameraPath.h"

#include <algorithm>
#include <string>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Object;
using MovraEngine::Transform;
using MovraEngine::Vector3;

tressel::ClassDef<CameraPathPoint, MovraEngine::MovraBehaviour> s_CameraPathPoint(
    "Game.dll", "Game", "CameraPathPoint", [](tressel::ClassBuilder<CameraPathPoint>& c) {
        c.Field("duration", &CameraPathPoint::duration);
        c.Field("hold", &CameraPathPoint::hold);
        c.Field("fieldOfView", &CameraPathPoint::fieldOfView);
        c.Method<&CameraPathPoint::Construct>(".ctor");
        c.Method<&CameraPathPoint::OnDrawGizmos>("OnDrawGizmos", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<CameraPath, MovraEngine::MovraBehaviour> s_CameraPath(
    "Game.dll", "Game", "CameraPath", [](tressel::ClassBuilder<CameraPath>& c) {
        c.StaticField("defaultFieldOfView", &CameraPath::defaultFieldOfView);
        c.Field("startSpeed", &CameraPath::startSpeed);
        c.Field("positions", &CameraPath::positions, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("forwards", &CameraPath::forwards, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("ups", &CameraPath::ups, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("durations", &CameraPath::durations, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("holds", &CameraPath::holds, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("fieldsOfView", &CameraPath::fieldsOfView, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("fractions", &CameraPath::fractions, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("speedCurve", &CameraPath::speedCurve, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("fovCurve", &CameraPath::fovCurve, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("segmentSpeeds", &CameraPath::segmentSpeeds, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("pathTransform", &CameraPath::pathTransform, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("built", &CameraPath::built, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&CameraPath::Construct>(".ctor");
        c.Method<&CameraPath::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&CameraPath::Rebuild>("Rebuild");
        c.Method<&CameraPath::RebuildCurves>("RebuildCurves");
        c.Method<&CameraPath::PrependPoint>("PrependPoint");
    });

void PlayerTick(EffectNode* node, float delta) { static_cast<CameraPathPlayer*>(node)->Tick(delta); }
void PlayerNothing(EffectNode*) {}
void PlayerComplete(EffectNode* node) { node->Finish(); }
bool PlayerDone(EffectNode* node) { return node->IsFinished(); }
void PlayerRelease(EffectNode* node) { node->MarkFinished(); }
const EffectNodeOps kPlayerOps{&PlayerNothing, &PlayerNothing, &PlayerTick, &PlayerComplete, &PlayerDone, &PlayerRelease};

tressel::ClassDef<CameraPathPlayer, EffectNode> s_CameraPathPlayer(
    "Game.dll", "Game", "CameraPathPlayer", [](tressel::ClassBuilder<CameraPathPlayer>& c) {
        c.Field("pathObject", &CameraPathPlayer::pathObject);
        c.Field("useTarget", &CameraPathPlayer::useTarget);
        c.Field("target", &CameraPathPlayer::target);
        c.Field("lookMode", &CameraPathPlayer::lookMode);
        c.Field("lookAt", &CameraPathPlayer::lookAt);
        c.Field("progress", &CameraPathPlayer::progress, tressel::kFieldPrivate);
        c.Field("speed", &CameraPathPlayer::speed, tressel::kFieldPrivate);
        c.Field("firstStep", &CameraPathPlayer::firstStep, tressel::kFieldPrivate);
        c.Method<&CameraPathPlayer::Construct>(".ctor");
        c.Method<&CameraPathPlayer::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&CameraPathPlayer::Play>("Play");
        c.Method<&CameraPathPlayer::UpdateSpeed>("UpdateSpeed");
        c.Method<&CameraPathPlayer::Apply>("Apply");
        c.Method<&CameraPathPlayer::OnDrawGizmos>("OnDrawGizmos", MovraEngine::kPrivateMethod);
        c.Method<&CameraPathPlayer::get_TypeText>("get_TypeText");
    });

bool PathAlive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Copies into a new array on each call; a null list gives an empty array.
template <class T>
tressel::ArrayOf<T>* ListToArray(tressel::List<T>* list)
{
    const int32_t n = list != nullptr ? tressel::ListCount(list) : 0;
    auto* array = tressel::NewArrayOf<T>(tressel::ClassOf<T>(), n);
    for (int32_t i = 0; i < n; ++i)
        array->Items()[i] = tressel::ListAt(list, i);
    return array;
}

template <class T>
void ListInsertFirst(tressel::List<T>* list, T item)
{
    // The add only makes room at the end; the loop then shifts from the back so that no item is
    // overwritten before it is moved. Putting a before [b, c] goes [b, c, a], [b, c, c], [b, b,
    // c], [a, b, c].
    tressel::ListAdd(list, item);
    for (int32_t k = list->size - 1; k > 0; --k)
        list->items->Items()[k] = list->items->Items()[k - 1];
    list->items->Items()[0] = item;
}

const MovraEngine::Color kMagenta{1.0f, 0.0f, 1.0f, 1.0f};
} // namespace

// Read while a curve is being built, so a change reaches a path only at its next RebuildCurves.
float CameraPath::defaultFieldOfView = 60.0f;

void CameraPathPoint::Construct()
{
    MovraBehaviour::Construct();
    duration = 1.0f;
    // Negative means unset here and below: RebuildCurves then adds no hold knot and uses
    // defaultFieldOfView.
    hold = -1.0f;
    fieldOfView = -1.0f;
}

void CameraPathPoint::OnDrawGizmos()
{
    MovraEngine::Gizmos::set_color(kMagenta);
    MovraEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), 0.25f);
}

void CameraPath::Construct()
{
    MovraBehaviour::Construct();
    startSpeed = -1.0f;
    positions = tressel::NewList<Vector3>();
    forwards = tressel::NewList<Vector3>();
    ups = tressel::NewList<Vector3>();
    durations = tressel::NewList<float>();
    holds = tressel::NewList<float>();
    fieldsOfView = tressel::NewList<float>();
    fractions = nullptr;
    speedCurve = tressel::NewList<Vector3>();
    fovCurve = tressel::NewList<Vector3>();
    segmentSpeeds = tressel::NewList<Vector3>();
}

void CameraPath::Start()
{
    pathTransform = get_transform();
    // The player may have called Start already. Building again would clear the lists and lose
    // points added by PrependPoint.
    if (!built)
    {
        built = true;
        Rebuild();
    }
}

void CameraPath::Rebuild()
{
    // The per-point lists are emptied together because index i must mean the same child in each.
    for (auto* list : {positions, forwards, ups, speedCurve, fovCurve, segmentSpeeds})
        tressel::ListClear(list);
    for (auto* list : {durations, holds, fieldsOfView})
        tressel::ListClear(list);
    fractions = nullptr;
    Transform* own = get_transform();
    const int32_t count = own->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = own->GetChild(i);
        auto* point = child->get_gameObject()->GetComponent<CameraPathPoint>();
        // Every child becomes a control point. One without timing data gets a component with the
        // constructor's defaults: one second, no hold, default field of view.
        if (!PathAlive(point))
            point = child->get_gameObject()->AddComponent<CameraPathPoint>();
        tressel::ListAdd(durations, point->duration);
        tressel::ListAdd(positions, child->get_position());
        tressel::ListAdd(forwards, child->get_forward());
        tressel::ListAdd(ups, child->get_up());
        tressel::ListAdd(fieldsOfView, point->fieldOfView);
        tressel::ListAdd(holds, point->hold);
    }
    RebuildCurves();
}

// Needs two points; with fewer it leaves the curves as they are. In the speed lists x is a share
// of the path's length and y a speed in shares per second. With fractions 0, 0.25, 1 and durations
// of 1 and 3 seconds on points 1 and 2, both segments run at 0.25.
void CameraPath::RebuildCurves()
{
    const int32_t n = tressel::ListCount(positions);
    if (n < 2)
        return;
    fractions = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), n);
    ObjectTween::MeasurePathWithFractions(PositionArray(), fractions);

    tressel::ListClear(speedCurve);
    tressel::ListClear(segmentSpeeds);
    tressel::ListAdd(speedCurve, Vector3(0.0f, 0.0f, 0.0f));
    tressel::ListAdd(segmentSpeeds, Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        const float from = fractions->Items()[i];
        const float d = fractions->Items()[i + 1] - from;
        // The time of a segment sits on its end point, its hold on its start point.
        const float duration = tressel::ListAt(durations, i + 1);
        const float v = d / duration;
        const float hold = tressel::ListAt(holds, i);
        // The hold knot lies where hold seconds at speed v lead: from 0, with v 0.25 and hold 0.5,
        // that is 0.125. It and the knot at the segment's end carry the same speed.
        if (hold >= 0.0f)
            tressel::ListAdd(speedCurve, Vector3(from + d * hold / duration, v, 0.0f));
        tressel::ListAdd(speedCurve, Vector3(fractions->Items()[i + 1], v, 0.0f));
        // Hold knots are left out here, so entry i + 1 is the speed of segment i; PrependPoint
        // depends on that indexing.
        tressel::ListAdd(segmentSpeeds, Vector3(fractions->Items()[i + 1], v, 0.0f));
    }
    // A negative startSpeed copies the next knot whole, so the path opens at that knot's speed.
    // Otherwise 0.01 is added, which keeps the opening speed above zero even for a startSpeed of
    // 0.
    const Vector3 first = startSpeed < 0.0f ? tressel::ListAt(speedCurve, 1) : Vector3(0.0f, startSpeed + 0.01f, 0.0f);
    speedCurve->items->Items()[0] = first;
    segmentSpeeds->items->Items()[0] = first;

    tressel::ListClear(fovCurve);
    for (int32_t i = 0; i < n; ++i)
    {
        const float fov = tressel::ListAt(fieldsOfView, i);
        tressel::ListAdd(fovCurve, Vector3(fov < 0.0f ? defaultFieldOfView : fov, 0.0f, 0.0f));
    }
}

void CameraPath::PrependPoint(Vector3 position, Vector3 forward, Vector3 up, float fieldOfView)
{
    ListInsertFirst(positions, position);
    ListInsertFirst(forwards, forward);
    ListInsertFirst(ups, up);
    ListInsertFirst(durations, 0.0f);
    ListInsertFirst(holds, -1.0f);
    ListInsertFirst(fieldsOfView, fieldOfView);
    // The new point changes the path's length and with it the fractions, which have to be measured
    // again before a time can be worked out from them.
    RebuildCurves();
    // With no segment after the new one there is no speed to take.
    if (fractions == nullptr || tressel::ListCount(segmentSpeeds) < 3)
        return;
    // The new first segment runs at the speed of the one after it. A segment's time is held by
    // its end point, so the time goes to point 1: point 0's own duration is never read.
    durations->items->Items()[1] = fractions->Items()[1] / tressel::ListAt(segmentSpeeds, 2).y;
    // With fractions 0, 0.2, 1 and 4 seconds on point 2, the second segment has speed 0.2, point 1
    // was given 1 second, and this pass gives the first segment 0.2 as well.
    RebuildCurves();
}

tressel::ArrayOf<Vector3>* CameraPath::PositionArray() { return ListToArray(positions); }
tressel::ArrayOf<Vector3>* CameraPath::ForwardArray() { return ListToArray(forwards); }
tressel::ArrayOf<Vector3>* CameraPath::UpArray() { return ListToArray(ups); }
tressel::ArrayOf<Vector3>* CameraPath::SpeedCurveArray() { return ListToArray(speedCurve); }
tressel::ArrayOf<Vector3>* CameraPath::FovCurveArray() { return ListToArray(fovCurve); }
tressel::ArrayOf<Vector3>* CameraPath::SegmentSpeedArray() { return ListToArray(segmentSpeeds); }
tressel::ArrayOf<float>* CameraPath::HoldArray() { return ListToArray(holds); }

void CameraPathPlayer::Construct()
{
    EffectNode::Construct();
    ops = &kPlayerOps;
    firstStep = true;
}

void CameraPathPlayer::Start()
{
    EffectNode::Start();
    RegisterWithChain();
    firstStep = true;
    progress = 0.0f;
    // Only the sign matters: UpdateSpeed takes the direction from it and would treat 0 as
    // backward.
    speed = 0.01f;
    UpdateSpeed();
}

void CameraPathPlayer::Play(bool forward)
{
    firstStep = true;
    progress = forward ? 0.0f : 100.0f;
    speed = forward ? 0.01f : -0.01f;
    UpdateSpeed();
}

CameraPath* CameraPathPlayer::Path()
{
    if (!PathAlive(pathObject))
        return nullptr;
    CameraPath* path = pathObject->GetComponent<CameraPath>();
    // A player that starts before its path builds the path itself.
    if (PathAlive(path) && !path->built)
        path->Start();
    return PathAlive(path) ? path : nullptr;
}

// Progress is in percent, speed in path shares per second. False means there is nothing more to
// play: no path object, or the end reached in the current direction.
bool CameraPathPlayer::UpdateSpeed()
{
    if (!PathAlive(pathObject))
    {
        const std::string name = tressel::StringToUtf8(get_gameObject()->get_name());
        MovraEngine::Debug::LogError(tressel::NewString(("CameraPathPlayer has no path object: " + name).c_str()));
        return false;
    }
    if ((speed > 0.0f && progress >= 100.0f) || (speed < 0.0f && progress <= 0.0f))
    {
        speed = 0.0f;
        return false;
    }
    CameraPath* path = Path();
    float s = 0.0f;
    if (path != nullptr && tressel::ListCount(path->speedCurve) >= 2)
        s = ObjectTween::SamplePath(path->SpeedCurveArray(), progress / 100.0f).y;
    // A zero from the curve, or no curve at all, would stop progress for good; 0.01 still crosses
    // the path in 100 seconds.
    if (s == 0.0f)
        s = 0.01f;
    speed = speed > 0.0f ? s : -s;
    return true;
}

void CameraPathPlayer::Tick(float delta)
{
    if (!PathAlive(chain) || chain->halted || IsDone())
        return;
    // The first tick shows the starting pose without advancing. Later ones convert to percent:
    // speed 0.25 and a delta of 0.02 add 0.5.
    if (firstStep)
        firstStep = false;
    else
        progress += speed * 100.0f * delta;
    // Progress may run past the end; the clamp shows the exact end pose before UpdateSpeed reports
    // the finish.
    const float t = std::clamp(progress, 0.0f, 100.0f) * 0.01f;
    // Without a path or something to move, the node stays unfinished and tries again on the next
    // tick.
    if (!Apply(t))
        return;
    if (!UpdateSpeed())
        Complete();
}

bool CameraPathPlayer::Apply(float t)
{
    CameraPath* path = Path();
    if (path == nullptr || tressel::ListCount(path->positions) < 2)
        return false;
    Transform* moved = nullptr;
    if (useTarget)
        moved = PathAlive(target) ? target : nullptr;
    else
    {
        MovraEngine::Camera* main = MovraEngine::Camera::get_main();
        moved = PathAlive(main) ? main->get_transform() : nullptr;
    }
    if (moved == nullptr)
        return false;
    tressel::ArrayOf<Vector3>* points = path->PositionArray();
    moved->set_position(ObjectTween::SamplePath(points, t));
    // Looks 5 percent of the path ahead of the position just set, toward the path's end even in
    // backward play.
    if (lookMode == 0)
        moved->LookAt(ObjectTween::SamplePath(points, t + 0.05f));
    else if (lookMode == 1)
    {
        // Directions sampled between two points need not have unit length.
        const Vector3 forward = Vector3::Normalize(ObjectTween::SamplePath(path->ForwardArray(), t));
        const Vector3 up = Vector3::Normalize(ObjectTween::SamplePath(path->UpArray(), t));
        moved->set_rotation(MovraEngine::Quaternion::LookRotation(forward, up));
    }
    else if (lookMode == 2 && PathAlive(lookAt))
        moved->LookAt(lookAt->get_transform()->get_position());
    // Here moved came from the main camera, so that camera is known to exist.
    if (!useTarget)
        MovraEngine::Camera::get_main()->set_fieldOfView(ObjectTween::SamplePath(path->FovCurveArray(), t).x);
    return true;
}

void CameraPathPlayer::OnDrawGizmos()
{
    MovraEngine::Gizmos::set_color(kMagenta);
    MovraEngine::Gizmos::DrawWireCube(get_transform()->get_position(), Vector3(1.0f, 1.0f, 1.0f));
}

tressel::String* CameraPathPlayer::get_TypeText() { return tressel::NewString("CameraPathPlayer"); }

// The body is empty because the call itself does the work: referring to it makes the linker keep
// this object file, and with it the static ClassDef registrations, when it comes from a static
// library.
void LinkCameraPath() {}
} // namespace Game
