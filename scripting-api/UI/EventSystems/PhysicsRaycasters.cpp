/*
 * Turns a pointer position into scene hits and appends them to the result list the caller passes
 * in. Both raycasters take the same path: find a live camera, build a ray through the pointer,
 * query physics with a layer mask, then add one entry per accepted hit. They differ in the query,
 * in the ordering of hits and in how distance is measured. Entries already in the list stay
 * untouched, and without a live camera nothing is added.
 */
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"

#include <algorithm>
#include <vector>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
tressel::ClassDef<PhysicsRaycaster, RaycasterBase> s_PhysicsRaycaster(
    kUIImageName, kEventSystemsNamespace, "PhysicsRaycaster", [](tressel::ClassBuilder<PhysicsRaycaster>& c) {
        MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Physics Raycaster");
        MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Camera>());
        // Not serialized because it is only a cache, which get_eventCamera fills again on demand.
        c.Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("m_EventMask", &PhysicsRaycaster::m_EventMask, tressel::kFieldPrivate);
        c.Constructor<&PhysicsRaycaster::Construct>();
        c.Virtual<&PhysicsRaycaster::get_eventCamera>("get_eventCamera");
        c.Virtual<&PhysicsRaycaster::Raycast>("Raycast");
        c.Method<&PhysicsRaycaster::get_depth>("get_depth");
        c.Method<&PhysicsRaycaster::get_finalEventMask>("get_finalEventMask");
        c.Method<&PhysicsRaycaster::get_eventMask>("get_eventMask");
        c.Method<&PhysicsRaycaster::set_eventMask>("set_eventMask");
    });

tressel::ClassDef<Physics2DRaycaster, PhysicsRaycaster> s_Physics2DRaycaster(
    kUIImageName, kEventSystemsNamespace, "Physics2DRaycaster", [](tressel::ClassBuilder<Physics2DRaycaster>& c) {
        MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Physics 2D Raycaster");
        c.Constructor<&Physics2DRaycaster::Construct>();
        // Raycast alone is overridden; camera choice, depth and mask come from the base class.
        c.Virtual<&Physics2DRaycaster::Raycast>("Raycast");
    });

// Asks the engine's own conversion instead of comparing with null, so a non-null pointer can still
// be refused.
bool LiveObject(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The camera's ray through the pointer and its length (far minus near clip distance).
Ray PointerRay(Camera* camera, PointerEventInfo* data, float& length)
{
    const Vector2 position = data->get_position();
    length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    return camera->ScreenPointToRay(Vector3(position.x, position.y, 0.0f));
}

RaycastEntry EntryFor(RaycasterBase* module, PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    RaycastEntry entry;
    entry.module = module;
    entry.screenPosition = data->get_position();
    // The index is the list size before the entry is added. With two entries present, the next hit
    // gets 2 and the one after it 3, provided each is added before the next call.
    entry.index = static_cast<float>(tressel::ListCount(results));
    return entry;
}
} // namespace

void PhysicsRaycaster::Construct()
{
    RaycasterBase::Construct();
    m_EventCamera = nullptr;
    // All bits set, so the mask filters nothing until it is changed.
    m_EventMask = -1;
}

// The camera on the same object wins and is cached until it is no longer live. The main camera
// fallback is not cached, so a camera added to the object later takes over at the next call.
Camera* PhysicsRaycaster::get_eventCamera()
{
    if (!LiveObject(m_EventCamera))
        m_EventCamera = GetComponent<Camera>();
    if (!LiveObject(m_EventCamera))
        return Camera::get_main();
    return m_EventCamera;
}

int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = CallEventCamera();
    // The cast drops the fraction: a camera depth of 1.9 gives 1.
    return LiveObject(camera) ? static_cast<int32_t>(camera->get_depth()) : kNoEventCameraDepth;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = CallEventCamera();
    // A layer must be set in both masks: culling 0b0111 with event mask 0b0101 gives 0b0101.
    return LiveObject(camera) ? (camera->get_cullingMask() & m_EventMask) : -1;
}

void PhysicsRaycaster::Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    Camera* camera = CallEventCamera();
    if (!LiveObject(camera))
        return;
    float length = 0.0f;
    const Ray ray = PointerRay(camera, data, length);
    AppendHits(data, results, ray, length, get_finalEventMask());
}

void PhysicsRaycaster::AppendHits(PointerEventInfo* data, tressel::List<RaycastEntry>* results, Ray ray, float length,
                                  int32_t layerMask)
{
    tressel::ArrayOf<RaycastHit>* hits = Physics::RaycastAll(ray, length, layerMask);
    if (hits == nullptr || hits->length == 0)
        return;
    // Sorting works on a copy, nearest first, so that index order follows distance. Distances 7,
    // 2, 5 added to a list of one entry become 2, 5, 7 with indices 1, 2, 3.
    std::vector<RaycastHit> sorted(hits->Items(), hits->Items() + hits->length);
    std::sort(sorted.begin(), sorted.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (RaycastHit& hit : sorted)
    {
        RaycastEntry entry = EntryFor(this, data, results);
        // A hit whose collider is not live still gets an entry, with a null game object.
        entry.m_GameObject = LiveObject(hit.m_Collider) ? hit.m_Collider->get_gameObject() : nullptr;
        entry.distance = hit.m_Distance;
        entry.worldPosition = hit.m_Point;
        entry.worldNormal = hit.m_Normal;
        tressel::ListAdd(results, entry);
    }
}

void Physics2DRaycaster::Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    Camera* camera = CallEventCamera();
    if (!LiveObject(camera))
        return;
    float length = 0.0f;
    const Ray ray = PointerRay(camera, data, length);
    AppendHits2D(data, results, ray, length, get_finalEventMask(), camera->get_transform()->get_position());
}

void Physics2DRaycaster::AppendHits2D(PointerEventInfo* data, tressel::List<RaycastEntry>* results, Ray ray,
                                      float length, int32_t layerMask, Vector3 cameraPosition)
{
    const Vector3 origin = ray.get_origin();
    const Vector3 direction = ray.get_direction();
    constexpr float kEveryDepth = 3.4028235e38f;
    // Only x and y of the ray reach the 2D query, and the depth limits span the whole finite float
    // range, so depth excludes no collider. Hits keep the order in which the query returns them.
    tressel::ArrayOf<RaycastHit2D>* hits =
        Physics2D::RaycastAll(Vector2(origin.x, origin.y), Vector2(direction.x, direction.y), length,
                              layerMask, -kEveryDepth, kEveryDepth);
    if (hits == nullptr)
        return;
    for (int32_t k = 0; k < static_cast<int32_t>(hits->length); ++k)
    {
        RaycastHit2D hit = hits->Items()[k];
        // Skipped before the entry is built, so a dropped hit leaves no gap in the indices.
        if (!LiveObject(hit.m_Collider))
            continue;
        RaycastEntry entry = EntryFor(this, data, results);
        GameObject* target = hit.m_Collider->get_gameObject();
        entry.m_GameObject = target;
        // Measured from the camera to the hit object's transform, not to the hit point. A camera
        // at (0, 0, -10) and an object at (3, 0, -6) give 5.
        entry.distance = Vector3::Distance(cameraPosition, hit.get_transform()->get_position());
        entry.worldPosition = Vector3(hit.m_Point.x, hit.m_Point.y, 0.0f);
        entry.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        // Without a live renderer the sorting fields keep the values a new entry starts with.
        if (Renderer* renderer = target->GetComponent<Renderer>(); LiveObject(renderer))
        {
            entry.sortingLayer = renderer->get_sortingLayerID();
            entry.sortingOrder = renderer->get_sortingOrder();
        }
        tressel::ListAdd(results, entry);
    }
}

namespace detail
{
// Empty on purpose: a call from elsewhere makes the linker keep this object file, and with it the
// static class registrations above.
void LinkPhysicsRaycasters() {}
} // namespace detail
} // namespace MovraEngine::UI
