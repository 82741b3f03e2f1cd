// The event camera's ray cast: the 3D and 2D physics queries it goes through, the hit filter of
// hidden and clipped widgets, the choice among candidates by raycast depth, and the visibility
// of points under the panels' clipping.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICameraInternal.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
// The depth that ChooseCandidate reads as no depth at all. As the largest int32 it would sort
// ahead of every real depth, so such targets must be dropped before the sort.
constexpr int32_t kNoDepth = std::numeric_limits<int32_t>::max();

// Working lists kept between casts so that their storage is reused. In the 3D queries g_Hits[i]
// belongs to g_Targets[i]; the 2D query fills g_Targets alone and g_Hits stays empty.
std::vector<UICamera::HitCandidate> g_HitCandidates;
std::vector<UICamera::RaycastHit> g_Hits;
std::vector<GameObject*> g_Targets;

// The 2D queries through the engine's internal calls; absent bodies answer no hit.
MovraEngine::ScriptingCallSlot<MovraEngine::Object* (*)(Vector2*, int32_t, float, float)> s_OverlapPoint(
    "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint(MovraEngine.Vector2&,System.Int32,System.Single,System.Single)");
MovraEngine::ScriptingCallSlot<tressel::Array* (*)(Vector2*, int32_t, float, float)> s_OverlapPointAll(
    "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll(MovraEngine.Vector2&,System.Int32,System.Single,"
    "System.Single)");

// The cast is unchecked, so only results of the 2D collider queries may be passed in. A collider
// that fails the liveness test gives null.
GameObject* EventOwnerOf(MovraEngine::Object* collider)
{
    auto* component = static_cast<MovraEngine::Component*>(collider);
    return EventAlive(component) ? component->get_gameObject() : nullptr;
}

// The managed game object of a native collider, null when it is gone.
GameObject* OwnerOfCollider(int32_t colliderInstanceID)
{
    // The dynamic_cast gives null both for an id that finds nothing and for an object that is not
    // a component, so both cases end at the null return below.
    auto* collider = dynamic_cast<::Component*>(FindObjectByInstanceId(colliderInstanceID));
    ::GameObject* owner = collider != nullptr ? collider->GetGameObject() : nullptr;
    if (owner == nullptr)
        return nullptr;
    return static_cast<GameObject*>(GetScriptingWrapperForInstanceID(owner->GetInstanceID()));
}

// Only point, normal and distance are carried over; any other field keeps its zero from the
// braces. The collider's identity travels separately, as the game object found by OwnerOfCollider.
UICamera::RaycastHit EventHitFromNative(const ::RaycastHit& native)
{
    UICamera::RaycastHit hit{};
    hit.point = Vector3(native.point.x, native.point.y, native.point.z);
    hit.normal = Vector3(native.normal.x, native.normal.y, native.normal.z);
    hit.distance = native.distance;
    return hit;
}

// The 3D queries through the engine's ray-cast interface.
bool EngineRaycast(MovraEngine::Ray ray, float length, int32_t mask, UICamera::RaycastHit& hit, GameObject*& target)
{
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return false;
    const Vector3 o = ray.get_origin();
    const Vector3 d = ray.get_direction();
    ::RaycastHit native;
    // The cast keeps the mask's bit pattern, so a mask of -1 becomes 0xFFFFFFFF and still selects
    // all 32 layers.
    if (!raycast->Raycast(Vector3f(o.x, o.y, o.z), Vector3f(d.x, d.y, d.z), length, static_cast<uint32_t>(mask),
                          native))
        return false;
    hit = EventHitFromNative(native);
    target = OwnerOfCollider(native.colliderInstanceID);
    // Both outputs are already written when this answers false for a dead owner, so they count
    // only after a true result.
    return EventAlive(target);
}

// Appends to both lists in step, or to neither when the owner is gone. ChooseCandidate and CastRay
// rely on this, as they use one index for a target and its hit.
void EngineRaycastAll(MovraEngine::Ray ray, float length, int32_t mask, std::vector<UICamera::RaycastHit>& hits,
                      std::vector<GameObject*>& targets)
{
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return;
    const Vector3 o = ray.get_origin();
    const Vector3 d = ray.get_direction();
    std::vector<::RaycastHit> found;
    raycast->RaycastAll(Vector3f(o.x, o.y, o.z), Vector3f(d.x, d.y, d.z), length, static_cast<uint32_t>(mask), found);
    for (const ::RaycastHit& native : found)
    {
        GameObject* target = OwnerOfCollider(native.colliderInstanceID);
        if (!EventAlive(target))
            continue;
        hits.push_back(EventHitFromNative(native));
        targets.push_back(target);
    }
}

// The two infinities leave the query's range open at both ends, so no collider is left out by it.
GameObject* EngineOverlapPoint(Vector2 point, int32_t mask)
{
    auto call = s_OverlapPoint.Get();
    const float infinity = std::numeric_limits<float>::infinity();
    return call != nullptr ? EventOwnerOf(call(&point, mask, -infinity, infinity)) : nullptr;
}

// Unlike EngineRaycastAll this keeps an entry for a dead collider, as null. PassesFilter rejects
// it later, but it still counts when CastRay chooses between its single-hit and several-hit
// branches.
void EngineOverlapPointAll(Vector2 point, int32_t mask, std::vector<GameObject*>& targets)
{
    auto call = s_OverlapPointAll.Get();
    const float infinity = std::numeric_limits<float>::infinity();
    tressel::Array* found = call != nullptr ? call(&point, mask, -infinity, infinity) : nullptr;
    if (found == nullptr)
        return;
    auto** items = reinterpret_cast<MovraEngine::Object**>(found->Data());
    for (uint32_t i = 0; i < found->length; ++i)
        targets.push_back(EventOwnerOf(items[i]));
}

// The hit filter: invisible widgets, widgets whose own hit check refuses the point and
// objects under a faded-out rectangle are never found.
bool PassesFilter(GameObject* target, Vector3 point)
{
    // This must come first: the 2D query can put null targets in the list, and GetComponent is
    // called on the target next.
    if (!EventAlive(target))
        return false;
    // A widget on the object itself decides alone; the rectangle test further down is reached only
    // by objects without one.
    UIWidget* widget = target->GetComponent<UIWidget>();
    if (EventAlive(widget))
    {
        if (!widget->get_isVisible())
            return false;
        if (widget->hitTest != nullptr)
        {
            // The point is a value argument, so its address is passed. A null result counts as
            // acceptance; only a boxed false refuses the hit.
            void* arguments[] = {&point};
            tressel::Object* result =
                tressel::InvokeDelegate(static_cast<tressel::Delegate*>(widget->hitTest), arguments);
            if (result != nullptr && !*static_cast<bool*>(tressel::Unbox(result)))
                return false;
        }
        return true;
    }
    // The nearest rectangle found upward decides. An alpha of 0.0005 refuses the hit, while 0.001
    // or having no rectangle at all lets it pass.
    UIAnchoredRect* rect = FindComponentUpward<UIAnchoredRect>(target);
    return !(EventAlive(rect) && rect->finalAlpha < 0.001f);
}

// The ray against the plane z = 0 facing the camera; false when parallel or behind.
bool HitPlane2D(MovraEngine::Ray ray, Vector3& point)
{
    const Vector3 origin = ray.get_origin();
    const Vector3 direction = ray.get_direction();
    // A ray almost parallel to the plane would divide by nearly zero below and give a huge or
    // infinite distance.
    if (std::fabs(direction.z) < 1e-6f)
        return false;
    // Solves origin.z + t * direction.z = 0 for t. An origin at z = -10 with direction z = 1 gives
    // 10; an origin at z = 10 with the same direction gives -10, which is behind and refused.
    const float distance = -origin.z / direction.z;
    // Written as a negated test so that NaN is refused too, as is a ray that starts exactly on the
    // plane.
    if (!(distance > 0.0f))
        return false;
    point = ray.GetPoint(distance);
    return true;
}

// The candidate rule over several hits: the greatest raycast depth whose point is not
// clipped wins; equal depths keep the engine's order.
const UICamera::HitCandidate* ChooseCandidate(const std::vector<GameObject*>& targets,
                                              const std::vector<UICamera::RaycastHit>* hits, const Vector3* sharedPoint)
{
    // The result points into this list, so the caller must copy what it needs before clearing it.
    // One of hits and sharedPoint must be given, since each candidate's point comes from
    // sharedPoint or, without it, from its own hit.
    g_HitCandidates.clear();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        UICamera::HitCandidate candidate{};
        candidate.point = sharedPoint != nullptr ? *sharedPoint : (*hits)[i].point;
        if (!PassesFilter(targets[i], candidate.point))
            continue;
        candidate.depth = UIWidgetTools::RaycastDepth(targets[i]);
        if (candidate.depth == kNoDepth)
            continue;
        if (hits != nullptr)
            candidate.hit = (*hits)[i];
        candidate.target = targets[i];
        g_HitCandidates.push_back(candidate);
    }
    // Depths 5, 9, 9 come out as 9, 9, 5, with the two nines in the order they were found. An
    // unstable sort could let the winner between equal depths change.
    std::stable_sort(g_HitCandidates.begin(), g_HitCandidates.end(),
                     [](const UICamera::HitCandidate& a, const UICamera::HitCandidate& b) { return a.depth > b.depth; });
    // Clipping is tested after sorting, so the walk up the panels stops at the first visible
    // candidate. A clipped candidate does not block the ones below it.
    for (const UICamera::HitCandidate& candidate : g_HitCandidates)
        if (UICamera::IsCandidateVisible(candidate))
            return &candidate;
    return nullptr;
}
} // namespace

// CastRay reaches physics only through these four pointers and treats a null entry as a query
// without a hit.
UICamera::PhysicsQueries UICamera::physics = {&EngineRaycast, &EngineRaycastAll, &EngineOverlapPoint,
                                              &EngineOverlapPointAll};

// Tries the cameras in list order and stops at the first that finds a target. The results are left
// in eventCamera, rayTarget, lastHitPoint and, for the 3D modes, lastHit. A miss does not reset
// them here, so callers must go by the return value before using rayTarget.
bool UICamera::CastRay(Vector3 screenPoint)
{
    EnsureState();
    for (int32_t i = 0; i < cameras->count; ++i)
    {
        UICamera* camera = cameras->items->Items()[i];
        if (!EventAlive(camera) || !camera->get_enabled() || !camera->get_gameObject()->get_activeInHierarchy())
            continue;
        MovraEngine::Camera* engineCamera = camera->get_cameraCached();
        if (!EventAlive(engineCamera))
            continue;
        // Set before the viewport and hit tests, so after a miss it holds the last usable camera
        // reached, not one that found something.
        eventCamera = engineCamera;
        // Viewport coordinates run from 0 to 1 across the camera's own rectangle. For a camera
        // 1280 pixels wide starting at x = 0, a point at x = 1300 gives about 1.016 and the camera
        // is skipped.
        const Vector3 viewport = engineCamera->ScreenToViewportPoint(screenPoint);
        // NaN fails both tests.
        if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
            continue;
        const MovraEngine::Ray ray = engineCamera->ScreenPointToRay(screenPoint);
        // A layer must be both drawn by the camera and enabled for events: 0b0110 & 0b0011 leaves
        // 0b0010.
        const int32_t mask = engineCamera->get_cullingMask() & camera->eventLayers;
        // A zero or negative rayLength means the camera's own depth range: near 0.3 and far 1000
        // give 999.7.
        const float length = camera->rayLength > 0.0f ? camera->rayLength
                                                      : engineCamera->get_farClipPlane() - engineCamera->get_nearClipPlane();
        // Cleared for each camera, or targets rejected under an earlier camera would be judged
        // again with this one's.
        g_Hits.clear();
        g_Targets.clear();
        switch (camera->rayMode)
        {
        case World3D:
        {
            GameObject* target = nullptr;
            RaycastHit hit{};
            // This mode takes the query's hit as it is: neither PassesFilter nor the panels'
            // clipping is applied.
            if (physics.raycast != nullptr && physics.raycast(ray, length, mask, hit, target))
            {
                lastHit = ToEngineHit(hit);
                lastHitPoint = hit.point;
                rayTarget = target;
                return true;
            }
            break;
        }
        case UI3D:
        {
            if (physics.raycastAll != nullptr)
                physics.raycastAll(ray, length, mask, g_Hits, g_Targets);
            // The count is taken before filtering. Two targets of which one is hidden still go by
            // depth, and the other is lost if it has none.
            if (g_Targets.size() >= 2)
            {
                const HitCandidate* winner = ChooseCandidate(g_Targets, &g_Hits, nullptr);
                if (winner != nullptr)
                {
                    // The winner lives in g_HitCandidates, so all three values are copied out
                    // before the list is cleared.
                    lastHit = ToEngineHit(winner->hit);
                    rayTarget = winner->target;
                    lastHitPoint = winner->point;
                    g_HitCandidates.clear();
                    return true;
                }
                g_HitCandidates.clear();
            }
            else if (g_Targets.size() == 1)
            {
                // A single hit needs no depth: an object whose child widgets are all switched off
                // is still found when nothing else lies under the point.
                if (PassesFilter(g_Targets[0], g_Hits[0].point) && IsPointVisible(g_Hits[0].point, g_Targets[0]))
                {
                    lastHit = ToEngineHit(g_Hits[0]);
                    lastHitPoint = g_Hits[0].point;
                    rayTarget = g_Targets[0];
                    return true;
                }
            }
            break;
        }
        case World2D:
        {
            Vector3 point;
            if (HitPlane2D(ray, point) && physics.overlapPoint != nullptr)
            {
                GameObject* target = physics.overlapPoint(Vector2(point.x, point.y), mask);
                if (EventAlive(target))
                {
                    // The 2D modes produce no hit record, so lastHit keeps whatever an earlier 3D
                    // cast stored.
                    lastHitPoint = point;
                    rayTarget = target;
                    return true;
                }
            }
            break;
        }
        case UI2D:
        {
            Vector3 point;
            if (!HitPlane2D(ray, point))
                break;
            // Stored before the query, because all targets share this one point. It therefore
            // changes even when nothing is found.
            lastHitPoint = point;
            if (physics.overlapPointAll != nullptr)
                physics.overlapPointAll(Vector2(point.x, point.y), mask, g_Targets);
            if (g_Targets.size() >= 2)
            {
                const HitCandidate* winner = ChooseCandidate(g_Targets, nullptr, &lastHitPoint);
                if (winner != nullptr)
                {
                    rayTarget = winner->target;
                    g_HitCandidates.clear();
                    return true;
                }
                g_HitCandidates.clear();
            }
            else if (g_Targets.size() == 1)
            {
                // As in UI3D, a lone target is not asked for its raycast depth, only for the
                // filter and the clipping.
                if (PassesFilter(g_Targets[0], lastHitPoint) && IsPointVisible(lastHitPoint, g_Targets[0]))
                {
                    rayTarget = g_Targets[0];
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

// Every panel from the nearest one up through its parents must let the point through; one faded or
// clipping panel is enough to hide it. An object under no panel is visible.
bool UICamera::IsPointVisible(Vector3 worldPoint, GameObject* gameObject)
{
    for (UIPanel* panel = FindComponentUpward<UIPanel>(gameObject); EventAlive(panel); panel = panel->get_parentPanel())
    {
        if (panel->get_alpha() < 0.001f)
            return false;
        // IsVisible takes four corners, so the same point is passed four times to test a single
        // position. Panels in the two excluded modes cut nothing off and are not asked.
        const int32_t clip = panel->get_clipMode();
        if (clip != UIPanel::kNoClipping && clip != UIPanel::kConstrainButDontClip &&
            !panel->IsVisible(worldPoint, worldPoint, worldPoint, worldPoint))
            return false;
    }
    return true;
}

bool UICamera::IsCandidateVisible(const HitCandidate& candidate)
{
    return IsPointVisible(candidate.point, candidate.target);
}
} // namespace XUI
