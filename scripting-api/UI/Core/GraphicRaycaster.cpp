/*
 * Finds which UI graphics of one canvas lie under a pointer and appends them to a result list as
 * hit entries. Raycast rejects pointers outside the view, optionally asks physics how far away the
 * nearest blocking object is, and then has RaycastGraphics collect candidates from the graphic
 * registry, sorted by descending depth. Back in Raycast, candidates that face away, lie behind the
 * ray or sit behind the blocker are dropped. Canvas and camera come from the getters, which also
 * decide how the raycaster ranks against others. The static ClassDef objects register the types
 * with the managed runtime.
 */
#include "scripting-api/UI/Core/GraphicRaycaster.h"

#include <algorithm>
#include <limits>

#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

constexpr int32_t kScreenSpaceOverlay = 0;
constexpr int32_t kScreenSpaceCamera = 1;

void StoredRaycasterField(tressel::FieldBuilder field)
{
    // The attribute class may be null, in which case the field is still registered, just without
    // the attribute.
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

ClassDef<BlockingObjects> s_BlockingObjects(kUIImageName, kUINamespace, "GraphicRaycaster/BlockingObjects");

ClassDef<GraphicRaycaster, RaycasterBase> s_GraphicRaycaster(kUIImageName, kUINamespace, "GraphicRaycaster",
                                                             [](ClassBuilder<GraphicRaycaster>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Graphic Raycaster");
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Canvas>());
    // The field keeps its former serialized name as well, so data saved under the old name still
    // maps to it.
    StoredRaycasterField(
        c.Field("m_IgnoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics, tressel::kFieldPrivate)
            .FormerlySerializedAs("ignoreReversedGraphics"));
    StoredRaycasterField(c.Field("m_BlockingObjects", &GraphicRaycaster::blockingObjects, tressel::kFieldPrivate)
                             .FormerlySerializedAs("blockingObjects"));
    StoredRaycasterField(c.Field("m_BlockingMask", &GraphicRaycaster::blockingMask, tressel::kFieldPrivate));
    // The cached canvas and the hit list are runtime state: the canvas is looked up again on
    // demand and Construct makes a new list, so neither is serialized.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_Canvas", &GraphicRaycaster::cachedCanvas, kState);
    c.Field("m_RaycastResults", &GraphicRaycaster::graphicHits, kState);
    c.Constructor<&GraphicRaycaster::Construct>();
    c.Method<&GraphicRaycaster::get_canvas>("get_canvas");
    c.Method<&GraphicRaycaster::get_ignoreReversedGraphics>("get_ignoreReversedGraphics");
    c.Method<&GraphicRaycaster::set_ignoreReversedGraphics>("set_ignoreReversedGraphics");
    c.Method<&GraphicRaycaster::get_blockingObjects>("get_blockingObjects");
    c.Method<&GraphicRaycaster::set_blockingObjects>("set_blockingObjects");
    c.Virtual<&GraphicRaycaster::get_eventCamera>("get_eventCamera");
    c.Virtual<&GraphicRaycaster::get_sortOrderPriority>("get_sortOrderPriority");
    c.Virtual<&GraphicRaycaster::get_renderOrderPriority>("get_renderOrderPriority");
    c.Virtual<&GraphicRaycaster::Raycast>("Raycast");
    c.Method<&GraphicRaycaster::RaycastGraphics>("RaycastGraphics");
});

// Asks the engine's own conversion to bool instead of comparing the pointer with null, so the
// engine decides whether the object still counts as existing.
bool RaycasterLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Shared by every graphic raycaster; casts never overlap.
tressel::List<Graphic*>* SortedGraphics()
{
    // Created on first use. The handle is never released, so the collector keeps the list for as
    // long as the process runs, although only native code points to it.
    static tressel::List<Graphic*>* list = [] {
        tressel::List<Graphic*>* made = tressel::NewList<Graphic*>();
        tressel::NewGCHandle(made);
        return made;
    }();
    return list;
}
} // namespace

void GraphicRaycaster::Construct()
{
    ignoreReversedGraphics = true;
    blockingObjects = BlockingObjects::None;
    // -1 has every bit set, so the physics queries start out including all layers.
    blockingMask = -1;
    graphicHits = tressel::NewList<Graphic*>();
    RaycasterBase::Construct();
}

Canvas* GraphicRaycaster::get_canvas()
{
    // The lookup is repeated whenever the cached canvas is missing or no longer live, so callers
    // must still test the result.
    if (!RaycasterLive(cachedCanvas))
        cachedCanvas = GetComponent<Canvas>();
    return cachedCanvas;
}

Camera* GraphicRaycaster::get_eventCamera()
{
    Canvas* c = get_canvas();
    if (!RaycasterLive(c))
        return nullptr;
    const int32_t mode = c->get_renderMode();
    if (mode == kScreenSpaceOverlay)
        return nullptr;
    Camera* world = c->get_worldCamera();
    // A camera-mode canvas with no live camera gets null, just like an overlay, while any other
    // remaining mode falls back to the main camera below.
    if (mode == kScreenSpaceCamera && !RaycasterLive(world))
        return nullptr;
    return RaycasterLive(world) ? world : Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* c = get_canvas();
    // Only an overlay canvas reports its real sorting order; a missing canvas or another mode gets
    // the lowest priority.
    return RaycasterLive(c) && c->get_renderMode() == kScreenSpaceOverlay ? c->get_sortingOrder() : kLowestPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* c = get_canvas();
    return RaycasterLive(c) && c->get_renderMode() == kScreenSpaceOverlay ? c->get_renderOrder() : kLowestPriority;
}

void GraphicRaycaster::Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    Canvas* c = get_canvas();
    if (!RaycasterLive(c))
        return;
    const Vector2 p = data->get_position();
    Camera* camera = CallEventCamera();
    const bool hasCamera = RaycasterLive(camera);
    Vector2 viewport;
    if (!hasCamera)
        viewport = Vector2(p.x / static_cast<float>(Screen::get_width()), p.y / static_cast<float>(Screen::get_height()));
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3(p.x, p.y, 0.0f));
        viewport = Vector2(v.x, v.y);
    }
    // Both edges count as inside. On a 1920 by 1080 screen without a camera, a pointer at (960,
    // 1200) gives a y of about 1.11 and the cast ends with the results untouched.
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f)
        return;

    // Starts at the largest float so that, with no blocker found, the distance test further down
    // rejects no finite distance.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray;
    if (hasCamera)
        ray = camera->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    const bool overlay = c->get_renderMode() == kScreenSpaceOverlay;
    // Blocking needs the camera's clip planes: without a camera nothing blocks.
    if (!overlay && blockingObjects != BlockingObjects::None && hasCamera)
    {
        const float dist = camera->get_farClipPlane() - camera->get_nearClipPlane();
        if (blockingObjects == BlockingObjects::Objects3D || blockingObjects == BlockingObjects::All)
        {
            RaycastHit hit{};
            if (Physics::Raycast(ray, hit, dist, blockingMask))
                hitDistance = hit.get_distance();
        }
        if (blockingObjects == BlockingObjects::Objects2D || blockingObjects == BlockingObjects::All)
        {
            const Vector3 o = ray.get_origin(), d = ray.get_direction();
            RaycastHit2D hit = Physics2D::Raycast(Vector2(o.x, o.y), Vector2(d.x, d.y), dist, blockingMask,
                                                        -std::numeric_limits<float>::infinity(),
                                                        std::numeric_limits<float>::infinity());
            // The 2D hit reports a fraction of the cast length, so it is scaled back to a
            // distance: 0.25 of a 400 unit cast is 100.
            if (hit.get_collider() != nullptr)
                hitDistance = hit.get_fraction() * dist;
        }
    }

    // RaycastGraphics only appends, so hits left from the previous cast must be cleared first.
    tressel::ListClear(graphicHits);
    RaycastGraphics(c, camera, p, graphicHits);
    for (int32_t i = 0; i < graphicHits->size; ++i)
    {
        Graphic* g = graphicHits->items->Items()[i];
        GameObject* go = g->get_gameObject();
        Transform* t = go->get_transform();
        if (ignoreReversedGraphics)
        {
            const Vector3 forward = t->get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
            const Vector3 reference =
                hasCamera ? camera->get_transform()->get_rotation() * Vector3(0.0f, 0.0f, 1.0f) : Vector3(0, 0, 1);
            // A graphic turned 180 degrees about y has forward (0, 0, -1), giving -1 against an
            // unrotated camera, and is skipped. An edge-on graphic gives 0 and is skipped too.
            if (!(Vector3::Dot(reference, forward) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (hasCamera && !overlay)
        {
            const Vector3 f = t->get_forward();
            const Vector3 q = t->get_position();
            // Distance along the ray to the graphic's plane. With the ray starting at z 0 along +z
            // and an unrotated graphic at z 10, this is 10 / 1 = 10; a negative value means the
            // plane lies behind the ray's origin.
            distance = Vector3::Dot(f, Vector3::Subtract(q, ray.get_origin())) / Vector3::Dot(f, ray.get_direction());
            if (distance < 0.0f)
                continue;
        }
        // A graphic at exactly the blocker's distance is blocked as well.
        if (distance >= hitDistance)
            continue;
        RaycastEntry entry;
        entry.m_GameObject = go;
        entry.module = this;
        entry.distance = distance;
        // Taken before the add, so it equals the entry's own position in the list, counting
        // entries that were already there.
        entry.index = static_cast<float>(results->size);
        entry.depth = g->get_depth();
        entry.sortingLayer = c->get_cachedSortingLayerValue();
        entry.sortingOrder = c->get_sortingOrder();
        entry.screenPosition = p;
        tressel::ListAdd(results, entry);
    }
}

void GraphicRaycaster::RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 screenPoint,
                                       tressel::List<Graphic*>* results)
{
    const GraphicRegistry::GraphicList& graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    tressel::List<Graphic*>* sorted = SortedGraphics();
    tressel::ListClear(sorted);
    for (int32_t i = 0; i < graphics.get_Count(); ++i)
    {
        Graphic* g = graphics.get_Item(i);
        // A depth of -1 excludes the graphic before its rectangle or filters are consulted.
        if (g->get_depth() == -1)
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(g->get_rectTransform(), screenPoint, eventCamera))
            continue;
        // Goes through the dispatching form so that a subclass override of the filter test is
        // honoured.
        if (g->CallPassesRaycastFilters(screenPoint, eventCamera))
            tressel::ListAdd(sorted, g);
    }
    Graphic** first = sorted->size > 0 ? sorted->items->Items() : nullptr;
    // Highest depth first: depths 2, 7, 5 come out as 7, 5, 2. The sort is not stable, so graphics
    // of equal depth have no guaranteed order.
    std::sort(first, first + sorted->size, [](Graphic* a, Graphic* b) { return a->get_depth() > b->get_depth(); });
    for (int32_t i = 0; i < sorted->size; ++i)
        tressel::ListAdd(results, sorted->items->Items()[i]);
}

namespace detail
{
// The body is empty because the reference alone matters: calling this makes a linker pull the
// object file out of a static library, and the registrations above come with it.
void LinkGraphicRaycaster() {}
} // namespace detail
} // namespace MovraEngine::UI
