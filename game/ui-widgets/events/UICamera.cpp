#include "game/ui-widgets/events/UICamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UIDebug.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr int32_t kMouseButtonKey = 323;
constexpr int32_t kControllerPointerId = -100;
constexpr int32_t kLeftShift = 304;
constexpr int32_t kRightShift = 303;
constexpr int32_t kTab = 9;
constexpr int32_t kEscape = 27;
constexpr int32_t kKeyA = 97;
constexpr int32_t kKeyD = 100;
constexpr int32_t kKeyS = 115;
constexpr int32_t kKeyW = 119;
constexpr int32_t kUpArrow = 273;
constexpr int32_t kDownArrow = 274;
constexpr int32_t kRightArrow = 275;
constexpr int32_t kLeftArrow = 276;
constexpr float kHoldSeconds = 0.2f;
constexpr float kLongPressSeconds = 0.5f;
constexpr float kDoubleClickSeconds = 0.35f;
constexpr float kMouseRaySeconds = 0.02f;
constexpr float kAxisRepeatSeconds = 0.25f;
constexpr int32_t kPinchSlots = 10;
constexpr int32_t kNoDepth = std::numeric_limits<int32_t>::max();

bool EventAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
bool EventSame(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }
float EventNow() { return UIRealTimeClock::get_time(); }
float EventSquaredLength(Vector2 v) { return v.x * v.x + v.y * v.y; }
tressel::Object* EventBoxBool(bool value) { return tressel::Box(tressel::ClassOf<bool>(), &value); }
tressel::Object* EventBoxFloat(float value) { return tressel::Box(tressel::ClassOf<float>(), &value); }
tressel::Object* EventBoxInt(int32_t value) { return tressel::Box(tressel::ClassOf<int32_t>(), &value); }
tressel::Object* EventBoxVector2(Vector2 value) { return tressel::Box(tressel::ClassOf<Vector2>(), &value); }
bool EventKeyDown(int32_t key) { return key != 0 && MovraEngine::Input::GetKeyDown(key); }
bool EventKeyUp(int32_t key) { return key != 0 && MovraEngine::Input::GetKeyUp(key); }
bool EventKeyHeld(int32_t key) { return key != 0 && MovraEngine::Input::GetKey(key); }
bool EventHasText(tressel::String* text) { return text != nullptr && text->length > 0; }
int32_t DefaultPlatform() { return MovraEngine::Application::get_platform(); }

// Selections requested before this number were overtaken by a release that selected at once.
int32_t g_SelectionGeneration = 0;
bool g_SelectionScheduled = false;
std::vector<UICamera::HitCandidate> g_HitCandidates;
std::vector<UICamera::RaycastHit> g_Hits;
std::vector<GameObject*> g_Targets;

// The selection change: one frame wait, then the pending selection is applied.
struct SelectionRoutine : tressel::Object
{
    UICamera* owner;
    tressel::Object* current;
    int32_t step;
    int32_t generation;

    bool MoveNext()
    {
        current = nullptr;
        if (step++ == 0)
            return true;
        g_SelectionScheduled = false;
        if (generation == g_SelectionGeneration && EventAlive(owner))
            owner->ApplyPendingSelection();
        return false;
    }
    tressel::Object* get_Current() { return current; }
    void Reset() {}
};

tressel::ClassDef<SelectionRoutine> s_SelectionRoutine(kToolkitImage, kToolkitNamespace, "UICamera/SelectionRoutine",
                                                       [](tressel::ClassBuilder<SelectionRoutine>& c)
                                                       {
                                                           c.Implements<tressel::IEnumerator>();
                                                           c.Field("owner", &SelectionRoutine::owner,
                                                                   tressel::kFieldPrivate);
                                                           c.Field("current", &SelectionRoutine::current,
                                                                   tressel::kFieldPrivate);
                                                           c.Field("step", &SelectionRoutine::step,
                                                                   tressel::kFieldPrivate);
                                                           c.Field("generation", &SelectionRoutine::generation,
                                                                   tressel::kFieldPrivate);
                                                           c.Virtual<&SelectionRoutine::MoveNext>("MoveNext");
                                                           c.Virtual<&SelectionRoutine::get_Current>("get_Current");
                                                           c.Virtual<&SelectionRoutine::Reset>("Reset");
                                                       });

void StartSelection(UICamera* camera)
{
    auto* routine = static_cast<SelectionRoutine*>(tressel::NewObject(tressel::ClassOf<SelectionRoutine>()));
    routine->owner = camera;
    routine->generation = g_SelectionGeneration;
    g_SelectionScheduled = true;
    camera->StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
}

tressel::ClassDef<UICamera::PointerState> s_PointerState(
    kToolkitImage, kToolkitNamespace, "UICamera/MouseOrTouch",
    [](tressel::ClassBuilder<UICamera::PointerState>& c)
    {
        c.Field("pos", &UICamera::PointerState::position);
        c.Field("delta", &UICamera::PointerState::delta);
        c.Field("totalDelta", &UICamera::PointerState::totalDelta);
        c.Field("pressedCam", &UICamera::PointerState::pressedCamera);
        c.Field("last", &UICamera::PointerState::previous);
        c.Field("current", &UICamera::PointerState::current);
        c.Field("pressed", &UICamera::PointerState::pressed);
        c.Field("dragged", &UICamera::PointerState::dragged);
        c.Field("pressTime", &UICamera::PointerState::pressTime);
        c.Field("clickTime", &UICamera::PointerState::clickTime);
        c.Field("clickNotification", &UICamera::PointerState::clickRule);
        c.Field("touchBegan", &UICamera::PointerState::pressStarted);
        c.Field("dragStarted", &UICamera::PointerState::dragStarted);
        c.Field("holdReported", &UICamera::PointerState::holdReported);
        c.Field("longPressReported", &UICamera::PointerState::longPressReported);
    });

tressel::ClassDef<UICamera, MovraEngine::MovraBehaviour> s_UICamera(
    kToolkitImage, kToolkitNamespace, "UICamera",
    [](tressel::ClassBuilder<UICamera>& c)
    {
        GrowList<UICamera*>::ListClass();
        GrowList<UICamera::PointerState*>::ListClass();
        GrowList<int32_t>::ListClass();
        c.Constructor<&UICamera::Ctor>();
        c.Field("eventType", &UICamera::rayMode);
        c.Field("eventReceiverMask", &UICamera::eventLayers);
        c.Field("debug", &UICamera::debugHits);
        c.Field("useMouse", &UICamera::mouseEnabled);
        c.Field("useTouch", &UICamera::touchEnabled);
        c.Field("allowMultiTouch", &UICamera::multiTouchEnabled);
        c.Field("useKeyboard", &UICamera::keyboardEnabled);
        c.Field("useController", &UICamera::controllerEnabled);
        c.Field("stickyTooltip", &UICamera::tooltipSticky);
        c.Field("tooltipDelay", &UICamera::tooltipDelay);
        c.Field("mouseDragThreshold", &UICamera::mouseDragDistance);
        c.Field("mouseClickThreshold", &UICamera::mouseClickDistance);
        c.Field("touchDragThreshold", &UICamera::touchDragDistance);
        c.Field("touchClickThreshold", &UICamera::touchClickDistance);
        c.Field("rangeDistance", &UICamera::rayLength);
        c.Field("scrollAxisName", &UICamera::scrollAxisName);
        c.Field("verticalAxisName", &UICamera::verticalAxisName);
        c.Field("horizontalAxisName", &UICamera::horizontalAxisName);
        c.Field("submitKey0", &UICamera::submitKey);
        c.Field("submitKey1", &UICamera::submitKeyAlt);
        c.Field("cancelKey0", &UICamera::cancelKey);
        c.Field("cancelKey1", &UICamera::cancelKeyAlt);
        c.Field("mTooltip", &UICamera::tooltipTarget, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mCam", &UICamera::cachedCamera, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mTooltipTime", &UICamera::tooltipDueTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mNextRaycast", &UICamera::nextMouseRayTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("pinchEnabled", &UICamera::pinchEnabled, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("pinchPoints", &UICamera::pinchPoints, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("pinchPointSet", &UICamera::pinchPointSet, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("lastPinchDistance", &UICamera::lastPinchDistance,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("hasLastPinchDistance", &UICamera::hasLastPinchDistance,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("pinching", &UICamera::pinching, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.StaticField("list", &UICamera::cameras);
        c.StaticField("selectedObject", &UICamera::selection, tressel::kFieldPrivate);
        c.StaticField("hoveredObject", &UICamera::hoverTarget);
        c.StaticField("genericEventHandler", &UICamera::eventObserver);
        c.StaticField("fallThrough", &UICamera::fallbackTarget);
        c.StaticField("currentCamera", &UICamera::eventCamera);
        c.StaticField("currentTouch", &UICamera::pointer);
        c.StaticField("currentTouchID", &UICamera::pointerId);
        c.StaticField("currentKey", &UICamera::eventKey);
        c.StaticField("currentScheme", &UICamera::inputMode);
        c.StaticField("inputHasFocus", &UICamera::textInputFocused);
        c.StaticField("showTooltips", &UICamera::tooltipsEnabled);
        c.StaticField("lastTouchPosition", &UICamera::lastPointerPosition);
        c.StaticField("lastWorldPosition", &UICamera::lastHitPoint);
        c.Method<&UICamera::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::OnApplicationPause>("OnApplicationPause", MovraEngine::kPrivateMethod);
        c.Method<&UICamera::ShowTooltip>("ShowTooltip");
        c.Method<&UICamera::get_cameraCached>("get_cachedCamera");
        c.Method<&UICamera::get_controllerTarget>("get_selectedObject");
        c.Method<&UICamera::set_controllerTarget>("set_selectedObject");
        c.Method<&UICamera::get_firstActive>("get_eventHandler");
        c.Method<&UICamera::get_firstActiveCamera>("get_mainCamera");
        c.Method<&UICamera::FindForLayer>("FindCameraForLayer");
        c.Method<&UICamera::IsPointedAt>("IsHighlighted");
        c.Method<&UICamera::IsPressed>("IsPressed");
        c.Method<&UICamera::get_pressCount>("get_touchCount");
        c.Method<&UICamera::get_dragCount>("get_dragCount");
        c.Method<&UICamera::IsUITouch>("IsUITouch");
        c.Method<&UICamera::CastRay>("Raycast");
    });

// The 2D queries through the engine's internal calls; absent bodies answer no hit.
MovraEngine::ScriptingCallSlot<MovraEngine::Object* (*)(Vector2*, int32_t, float, float)> s_OverlapPoint(
    "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint(MovraEngine.Vector2&,System.Int32,System.Single,System.Single)");
MovraEngine::ScriptingCallSlot<tressel::Array* (*)(Vector2*, int32_t, float, float)> s_OverlapPointAll(
    "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll(MovraEngine.Vector2&,System.Int32,System.Single,"
    "System.Single)");

GameObject* EventOwnerOf(MovraEngine::Object* collider)
{
    auto* component = static_cast<MovraEngine::Component*>(collider);
    return EventAlive(component) ? component->get_gameObject() : nullptr;
}

// The managed game object of a native collider, null when it is gone.
GameObject* OwnerOfCollider(int32_t colliderInstanceID)
{
    auto* collider = dynamic_cast<::Component*>(FindObjectByInstanceId(colliderInstanceID));
    ::GameObject* owner = collider != nullptr ? collider->GetGameObject() : nullptr;
    if (owner == nullptr)
        return nullptr;
    return static_cast<GameObject*>(GetScriptingWrapperForInstanceID(owner->GetInstanceID()));
}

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
    if (!raycast->Raycast(Vector3f(o.x, o.y, o.z), Vector3f(d.x, d.y, d.z), length, static_cast<uint32_t>(mask),
                          native))
        return false;
    hit = EventHitFromNative(native);
    target = OwnerOfCollider(native.colliderInstanceID);
    return EventAlive(target);
}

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

GameObject* EngineOverlapPoint(Vector2 point, int32_t mask)
{
    auto call = s_OverlapPoint.Get();
    const float infinity = std::numeric_limits<float>::infinity();
    return call != nullptr ? EventOwnerOf(call(&point, mask, -infinity, infinity)) : nullptr;
}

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
    if (!EventAlive(target))
        return false;
    UIWidget* widget = target->GetComponent<UIWidget>();
    if (EventAlive(widget))
    {
        if (!widget->get_isVisible())
            return false;
        if (widget->hitTest != nullptr)
        {
            void* arguments[] = {&point};
            tressel::Object* result =
                tressel::InvokeDelegate(static_cast<tressel::Delegate*>(widget->hitTest), arguments);
            if (result != nullptr && !*static_cast<bool*>(tressel::Unbox(result)))
                return false;
        }
        return true;
    }
    UIAnchoredRect* rect = FindComponentUpward<UIAnchoredRect>(target);
    return !(EventAlive(rect) && rect->finalAlpha < 0.001f);
}

// The ray against the plane z = 0 facing the camera; false when parallel or behind.
bool HitPlane2D(MovraEngine::Ray ray, Vector3& point)
{
    const Vector3 origin = ray.get_origin();
    const Vector3 direction = ray.get_direction();
    if (std::fabs(direction.z) < 1e-6f)
        return false;
    const float distance = -origin.z / direction.z;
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
    std::stable_sort(g_HitCandidates.begin(), g_HitCandidates.end(),
                     [](const UICamera::HitCandidate& a, const UICamera::HitCandidate& b) { return a.depth > b.depth; });
    for (const UICamera::HitCandidate& candidate : g_HitCandidates)
        if (UICamera::IsCandidateVisible(candidate))
            return &candidate;
    return nullptr;
}

float ThresholdFor(UICamera* camera, int32_t mode, bool drag)
{
    if (mode == UICamera::Mouse)
        return drag ? camera->mouseDragDistance : camera->mouseClickDistance;
    return drag ? camera->touchDragDistance : camera->touchClickDistance;
}

// The lookup slot of a touch id, -1 when it has none.
int32_t TouchSlot(int32_t id)
{
    for (int32_t i = 0; i < UICamera::touchIds->count; ++i)
        if (UICamera::touchIds->items->Items()[i] == id)
            return i;
    return -1;
}
} // namespace

UICamera::PhysicsQueries UICamera::physics = {&EngineRaycast, &EngineRaycastAll, &EngineOverlapPoint,
                                              &EngineOverlapPointAll};
int32_t (*UICamera::platformCode)() = &DefaultPlatform;
bool (*UICamera::hasTextInput)(GameObject*) = nullptr;
GrowList<UICamera*>* UICamera::cameras = nullptr;
std::vector<UICamera::ScreenResizeHandler> UICamera::onScreenSizeChanged;
std::vector<UICamera::EventHook> UICamera::eventHook;
std::vector<UICamera::CustomInputHandler> UICamera::customInputHook;
bool UICamera::tooltipsEnabled = true;
Vector2 UICamera::lastPointerPosition;
Vector3 UICamera::lastHitPoint;
UICamera::RaycastHit UICamera::lastHit;
UICamera* UICamera::activeCamera = nullptr;
MovraEngine::Camera* UICamera::eventCamera = nullptr;
int32_t UICamera::inputMode = UICamera::Mouse;
int32_t UICamera::pointerId = -1;
int32_t UICamera::eventKey = 0;
UICamera::PointerState* UICamera::pointer = nullptr;
bool UICamera::textInputFocused = false;
GameObject* UICamera::eventObserver = nullptr;
GameObject* UICamera::fallbackTarget = nullptr;
GameObject* UICamera::selection = nullptr;
GameObject* UICamera::pendingSelection = nullptr;
int32_t UICamera::pendingSelectionMode = UICamera::Controller;
UICamera::PointerState* UICamera::mouseButtons[3] = {nullptr, nullptr, nullptr};
GameObject* UICamera::hoverTarget = nullptr;
UICamera::PointerState* UICamera::controllerPointer = nullptr;
float UICamera::nextAxisRepeatTime = 0.0f;
GrowList<int32_t>* UICamera::touchIds = nullptr;
GrowList<UICamera::PointerState*>* UICamera::touchRecords = nullptr;
GrowList<int32_t>* UICamera::uiTouchIds = nullptr;
int32_t UICamera::lastScreenWidth = 0;
int32_t UICamera::lastScreenHeight = 0;
bool UICamera::inDragNotify = false;
GameObject* UICamera::rayTarget = nullptr;
bool UICamera::notifying = false;

UICamera::PointerState* UICamera::PointerState::New()
{
    auto* state = static_cast<PointerState*>(tressel::NewObject(tressel::ClassOf<PointerState>()));
    state->clickRule = Always;
    return state;
}

void UICamera::EnsureState()
{
    if (cameras != nullptr)
        return;
    cameras = GrowList<UICamera*>::New();
    touchIds = GrowList<int32_t>::New();
    touchRecords = GrowList<PointerState*>::New();
    uiTouchIds = GrowList<int32_t>::New();
    for (PointerState*& button : mouseButtons)
        button = PointerState::New();
    controllerPointer = PointerState::New();
}

void UICamera::ResetState()
{
    cameras = nullptr;
    EnsureState();
    onScreenSizeChanged.clear();
    eventHook.clear();
    customInputHook.clear();
    tooltipsEnabled = true;
    lastPointerPosition = Vector2();
    lastHitPoint = Vector3();
    lastHit = RaycastHit{};
    activeCamera = nullptr;
    eventCamera = nullptr;
    inputMode = Mouse;
    pointerId = -1;
    eventKey = 0;
    pointer = nullptr;
    textInputFocused = false;
    eventObserver = fallbackTarget = selection = pendingSelection = hoverTarget = rayTarget = nullptr;
    pendingSelectionMode = Controller;
    nextAxisRepeatTime = 0.0f;
    lastScreenWidth = lastScreenHeight = 0;
    inDragNotify = notifying = false;
    ++g_SelectionGeneration;
    g_SelectionScheduled = false;
}

void UICamera::Ctor()
{
    EnsureState();
    rayMode = UI3D;
    eventLayers = -1;
    mouseEnabled = touchEnabled = multiTouchEnabled = keyboardEnabled = controllerEnabled = true;
    tooltipSticky = true;
    tooltipDelay = 1.0f;
    mouseDragDistance = 4.0f;
    mouseClickDistance = 10.0f;
    touchDragDistance = 40.0f;
    touchClickDistance = 40.0f;
    rayLength = -1.0f;
    scrollAxisName = tressel::NewString("Mouse ScrollWheel");
    verticalAxisName = tressel::NewString("Vertical");
    horizontalAxisName = tressel::NewString("Horizontal");
    submitKey = 13;
    submitKeyAlt = 330;
    cancelKey = 27;
    cancelKeyAlt = 331;
    pinchPoints = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), kPinchSlots);
    pinchPointSet = tressel::NewArrayOf<bool>(tressel::ClassOf<bool>(), kPinchSlots);
}

MovraEngine::Camera* UICamera::get_cameraCached()
{
    if (!EventAlive(cachedCamera))
        cachedCamera = GetComponent<MovraEngine::Camera>();
    return cachedCamera;
}

void UICamera::Awake()
{
    EnsureState();
    lastScreenWidth = MovraEngine::Screen::get_width();
    lastScreenHeight = MovraEngine::Screen::get_height();
    const int32_t platform = platformCode != nullptr ? platformCode() : 0;
    if (platform == 8 || platform == 11 || platform == 21 || platform == 22)
    {
        mouseEnabled = false;
        touchEnabled = true;
        if (platform == 8)
            keyboardEnabled = controllerEnabled = false;
    }
    else if (platform == 9 || platform == 10)
    {
        mouseEnabled = touchEnabled = keyboardEnabled = false;
        controllerEnabled = true;
    }
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    for (PointerState* button : mouseButtons)
        button->position = Vector2(mouse.x, mouse.y);
    lastPointerPosition = Vector2(mouse.x, mouse.y);
}

void UICamera::OnEnable()
{
    EnsureState();
    cameras->Add(this);
    cameras->Sort(
        [](UICamera* const& a, UICamera* const& b)
        {
            const float da = a->get_cameraCached()->get_depth();
            const float db = b->get_cameraCached()->get_depth();
            return da > db ? -1 : (da < db ? 1 : 0);
        });
    // A selection asked for while no event camera was enabled is applied now.
    if (!g_SelectionScheduled && EventAlive(pendingSelection))
        StartSelection(this);
}

void UICamera::OnDisable()
{
    if (cameras != nullptr)
        cameras->Remove(this);
}

void UICamera::Start()
{
    // The wake-up work runs here: the data builder wakes components without the screen
    // and input bodies, and a failed wake-up would store the camera switched off.
    Awake();
    MovraEngine::Camera* camera = get_cameraCached();
    if (!EventAlive(camera))
        return;
    if (rayMode != World3D && camera->get_transparencySortMode() != 2)
        camera->set_transparencySortMode(2);
    if (MovraEngine::Application::get_isPlaying())
        camera->set_eventMask(0);
    if (get_isFirstActive())
        UIDebug::set_debugRaycast(debugHits);
}

void UICamera::Update()
{
    if (!get_isFirstActive())
        return;
    activeCamera = this;
    uiTouchIds->Clear();
    if (touchEnabled)
        ProcessTouches();
    else if (mouseEnabled)
        ProcessMouse();
    for (CustomInputHandler handler : std::vector<CustomInputHandler>(customInputHook))
        handler();
    if (mouseEnabled && EventAlive(selection))
    {
        if (EventKeyDown(cancelKey))
        {
            inputMode = Controller;
            eventKey = cancelKey;
            set_controllerTarget(nullptr);
        }
        else if (EventKeyDown(cancelKeyAlt))
        {
            inputMode = Controller;
            eventKey = cancelKeyAlt;
            set_controllerTarget(nullptr);
        }
    }
    if (!EventAlive(selection))
        textInputFocused = false;
    else
        ProcessNavigation();
    if (mouseEnabled && EventAlive(hoverTarget))
    {
        if (EventHasText(scrollAxisName))
        {
            const float scroll = MovraEngine::Input::GetAxis(scrollAxisName);
            if (scroll != 0.0f)
                SendEvent(hoverTarget, kOnScroll, EventBoxFloat(scroll));
        }
        if (tooltipsEnabled && tooltipDueTime != 0.0f &&
            (tooltipDueTime < EventNow() || MovraEngine::Input::GetKey(kLeftShift) ||
             MovraEngine::Input::GetKey(kRightShift)))
        {
            tooltipTarget = hoverTarget;
            ShowTooltip(true);
        }
    }
    activeCamera = nullptr;
}

void UICamera::LateUpdate()
{
    if (!get_isFirstActive())
        return;
    const int32_t width = MovraEngine::Screen::get_width();
    const int32_t height = MovraEngine::Screen::get_height();
    if (width == lastScreenWidth && height == lastScreenHeight)
        return;
    lastScreenWidth = width;
    lastScreenHeight = height;
    UIRoot::Broadcast(tressel::NewString(kUpdateAnchors));
    for (ScreenResizeHandler handler : std::vector<ScreenResizeHandler>(onScreenSizeChanged))
        handler();
}

void UICamera::OnApplicationPause(bool)
{
    PointerState* saved = pointer;
    if (touchEnabled)
    {
        std::vector<int32_t> released;
        for (int32_t i = 0; i < touchIds->count; ++i)
        {
            PointerState* record = touchRecords->items->Items()[i];
            if (!EventAlive(record->pressed))
                continue;
            pointer = record;
            pointerId = touchIds->items->Items()[i];
            inputMode = Touch;
            record->clickRule = Never;
            // Standing still: the release must not look like a move onto the object.
            record->previous = record->current;
            record->delta = Vector2();
            ProcessPointer(false, true, false);
            record->previous = nullptr;
            released.push_back(touchIds->items->Items()[i]);
        }
        for (int32_t id : released)
            RemovePointer(id);
    }
    if (mouseEnabled)
        for (int32_t button = 0; button < 3; ++button)
        {
            if (!EventAlive(mouseButtons[button]->pressed))
                continue;
            pointer = mouseButtons[button];
            pointerId = -1 - button;
            eventKey = kMouseButtonKey + button;
            inputMode = Mouse;
            pointer->clickRule = Never;
            pointer->delta = Vector2();
            ProcessPointer(false, true, false);
        }
    if (controllerEnabled && EventAlive(controllerPointer->pressed))
    {
        pointer = controllerPointer;
        pointerId = kControllerPointerId;
        inputMode = Controller;
        pointer->previous = pointer->current;
        pointer->current = selection;
        pointer->clickRule = Never;
        ProcessPointer(false, true, false);
        pointer->previous = nullptr;
    }
    pointer = saved;
}

namespace
{
// The engine's message sending skips inactive objects; a forced message (the drag end) is
// handed to the object's scripts directly, each script's handler by name, in component order.
void SendToInactiveScripts(GameObject* target, const char* message, tressel::Object* argument)
{
    tressel::ArrayOf<MovraEngine::MovraBehaviour*>* scripts = target->GetComponents<MovraEngine::MovraBehaviour>();
    const int32_t count = scripts != nullptr ? static_cast<int32_t>(scripts->length) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::MovraBehaviour* script = scripts->Items()[i];
        if (!EventAlive(script))
            continue;
        const tressel::MethodHandle handler = tressel::FindMethod(tressel::ObjectClass(script), message,
                                                                  argument != nullptr ? 1 : 0, tressel::kFindInstanceOnly);
        if (!handler)
            continue;
        tressel::Object* arguments[] = {argument};
        tressel::Object* exception = nullptr;
        tressel::InvokeMethodConvert(handler.method, script, arguments, argument != nullptr ? 1 : 0, &exception);
        if (exception != nullptr)
            MovraEngine::Debug::LogException(exception);
        if (!EventAlive(target))
            return;
    }
}
} // namespace

void UICamera::SendEvent(GameObject* target, const char* message, tressel::Object* argument, bool force)
{
    if (notifying)
        return;
    notifying = true;
    struct Clear
    {
        ~Clear() { UICamera::notifying = false; }
    } clear;
    if (!EventAlive(target) || !(force || XUITools::GetActive(target)))
        return;
    tressel::String* name = tressel::NewString(message);
    if (XUITools::GetActive(target))
        target->SendMessage(name, argument, MovraEngine::SendMessageOptions::DontRequireReceiver);
    else
        SendToInactiveScripts(target, message, argument);
    if (EventAlive(eventObserver) && !EventSame(eventObserver, target))
        eventObserver->SendMessage(name, argument, MovraEngine::SendMessageOptions::DontRequireReceiver);
    SendEventToHook(target, name, argument);
}

void UICamera::SendEventToHook(GameObject* target, tressel::String* message, tressel::Object* argument)
{
    for (EventHook hook : std::vector<EventHook>(eventHook))
        hook(target, message, argument);
}

GameObject* UICamera::get_controllerTarget() { return EventAlive(selection) ? selection : nullptr; }

void UICamera::set_controllerTarget(GameObject* value) { RequestSelection(value, inputMode); }

void UICamera::RequestSelection(GameObject* gameObject, int32_t mode)
{
    EnsureState();
    if (EventAlive(pendingSelection))
    {
        pendingSelection = gameObject;
        return;
    }
    if (EventSame(gameObject, selection))
        return;
    pendingSelection = gameObject;
    pendingSelectionMode = mode;
    if (cameras->count == 0)
        return;
    UICamera* camera = EventAlive(gameObject) ? FindForLayer(gameObject->get_layer()) : cameras->items->Items()[0];
    if (EventAlive(camera))
        StartSelection(camera);
}

void UICamera::ApplyPendingSelection()
{
    SendEvent(selection, kOnSelect, EventBoxBool(false));
    selection = pendingSelection;
    pendingSelection = nullptr;
    if (EventAlive(selection))
    {
        activeCamera = this;
        eventCamera = get_cameraCached();
        inputMode = pendingSelectionMode;
        textInputFocused = hasTextInput != nullptr && hasTextInput(selection);
        SendEvent(selection, kOnSelect, EventBoxBool(true));
        activeCamera = nullptr;
    }
    else
        textInputFocused = false;
}

UICamera* UICamera::get_firstActive()
{
    if (cameras == nullptr)
        return nullptr;
    for (int32_t i = 0; i < cameras->count; ++i)
    {
        UICamera* camera = cameras->items->Items()[i];
        if (EventAlive(camera) && camera->get_enabled() && camera->get_gameObject()->get_activeInHierarchy())
            return camera;
    }
    return nullptr;
}

MovraEngine::Camera* UICamera::get_firstActiveCamera()
{
    UICamera* first = get_firstActive();
    return first != nullptr ? first->get_cameraCached() : nullptr;
}

UICamera* UICamera::FindForLayer(int32_t layer)
{
    if (cameras == nullptr)
        return nullptr;
    const int32_t bit = 1 << (layer & 31);
    for (int32_t i = 0; i < cameras->count; ++i)
    {
        UICamera* camera = cameras->items->Items()[i];
        if (!EventAlive(camera))
            continue;
        MovraEngine::Camera* engineCamera = camera->get_cameraCached();
        if (EventAlive(engineCamera) && (engineCamera->get_cullingMask() & bit) != 0)
            return camera;
    }
    return nullptr;
}

bool UICamera::IsPointedAt(GameObject* gameObject)
{
    if (inputMode == Mouse)
        return EventSame(rayTarget, gameObject);
    if (inputMode == Controller)
        return EventSame(selection, gameObject);
    return false;
}

bool UICamera::IsPressed(GameObject* gameObject)
{
    EnsureState();
    for (PointerState* button : mouseButtons)
        if (EventSame(button->pressed, gameObject))
            return true;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        if (EventSame(touchRecords->items->Items()[i]->pressed, gameObject))
            return true;
    return EventSame(controllerPointer->pressed, gameObject);
}

int32_t UICamera::get_pressCount()
{
    EnsureState();
    int32_t count = 0;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        count += EventAlive(touchRecords->items->Items()[i]->pressed) ? 1 : 0;
    for (PointerState* button : mouseButtons)
        count += EventAlive(button->pressed) ? 1 : 0;
    return count + (EventAlive(controllerPointer->pressed) ? 1 : 0);
}

int32_t UICamera::get_dragCount()
{
    EnsureState();
    int32_t count = 0;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        count += EventAlive(touchRecords->items->Items()[i]->dragged) ? 1 : 0;
    for (PointerState* button : mouseButtons)
        count += EventAlive(button->dragged) ? 1 : 0;
    return count + (EventAlive(controllerPointer->dragged) ? 1 : 0);
}

MovraEngine::Ray UICamera::get_pointerRay()
{
    if (!EventAlive(eventCamera) || pointer == nullptr)
        return MovraEngine::Ray();
    return eventCamera->ScreenPointToRay(Vector3(pointer->position.x, pointer->position.y, 0.0f));
}

UICamera::PointerState* UICamera::GetMouseButtonPointer(int32_t button)
{
    EnsureState();
    return button >= 0 && button < 3 ? mouseButtons[button] : nullptr;
}

UICamera::PointerState* UICamera::GetPointer(int32_t id)
{
    EnsureState();
    if (id < 0)
        return GetMouseButtonPointer(-1 - id);
    const int32_t slot = TouchSlot(id);
    if (slot >= 0)
        return touchRecords->items->Items()[slot];
    PointerState* record = PointerState::New();
    touchIds->Add(id);
    touchRecords->Add(record);
    return record;
}

void UICamera::RemovePointer(int32_t id)
{
    EnsureState();
    const int32_t slot = TouchSlot(id);
    if (slot < 0)
        return;
    touchIds->RemoveAt(slot);
    touchRecords->RemoveAt(slot);
}

bool UICamera::IsUITouch(int32_t id)
{
    EnsureState();
    if (id == -1)
        return uiTouchIds->count > 0;
    return uiTouchIds->Contains(id);
}

void UICamera::ShowTooltip(bool show)
{
    tooltipDueTime = 0.0f;
    SendEvent(tooltipTarget, kOnTooltip, EventBoxBool(show));
    if (!show)
        tooltipTarget = nullptr;
}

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
        eventCamera = engineCamera;
        const Vector3 viewport = engineCamera->ScreenToViewportPoint(screenPoint);
        // NaN fails both tests.
        if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
            continue;
        const MovraEngine::Ray ray = engineCamera->ScreenPointToRay(screenPoint);
        const int32_t mask = engineCamera->get_cullingMask() & camera->eventLayers;
        const float length = camera->rayLength > 0.0f ? camera->rayLength
                                                      : engineCamera->get_farClipPlane() - engineCamera->get_nearClipPlane();
        g_Hits.clear();
        g_Targets.clear();
        switch (camera->rayMode)
        {
        case World3D:
        {
            GameObject* target = nullptr;
            RaycastHit hit{};
            if (physics.raycast != nullptr && physics.raycast(ray, length, mask, hit, target))
            {
                lastHit = hit;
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
            if (g_Targets.size() >= 2)
            {
                const HitCandidate* winner = ChooseCandidate(g_Targets, &g_Hits, nullptr);
                if (winner != nullptr)
                {
                    lastHit = winner->hit;
                    rayTarget = winner->target;
                    lastHitPoint = winner->point;
                    g_HitCandidates.clear();
                    return true;
                }
                g_HitCandidates.clear();
            }
            else if (g_Targets.size() == 1)
            {
                // A single hit meets the same depth rule as several: an object whose child
                // widgets are all switched off is not found.
                if (PassesFilter(g_Targets[0], g_Hits[0].point) && IsPointVisible(g_Hits[0].point, g_Targets[0]) &&
                    UIWidgetTools::RaycastDepth(g_Targets[0]) != kNoDepth)
                {
                    lastHit = g_Hits[0];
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
                if (PassesFilter(g_Targets[0], lastHitPoint) && IsPointVisible(lastHitPoint, g_Targets[0]) &&
                    UIWidgetTools::RaycastDepth(g_Targets[0]) != kNoDepth)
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

bool UICamera::IsPointVisible(Vector3 worldPoint, GameObject* gameObject)
{
    for (UIPanel* panel = FindComponentUpward<UIPanel>(gameObject); EventAlive(panel); panel = panel->get_parentPanel())
    {
        if (panel->get_alpha() < 0.001f)
            return false;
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

void UICamera::ProcessTouches()
{
    inputMode = Touch;
    const int32_t count = MovraEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const MovraEngine::Touch touch = MovraEngine::Input::GetTouch(i);
        pointerId = multiTouchEnabled ? touch.m_FingerId : 1;
        pointer = GetPointer(pointerId);
        const bool pressed = touch.m_Phase == 0;
        const bool released = touch.m_Phase == 3 || touch.m_Phase == 4;
        const bool held = touch.m_Phase == 2;
        pointer->delta = pressed ? Vector2() : Vector2(touch.m_Position.x - pointer->position.x,
                                                        touch.m_Position.y - pointer->position.y);
        pointer->position = touch.m_Position;
        if (!CastRay(Vector3(pointer->position.x, pointer->position.y, 0.0f)))
            rayTarget = fallbackTarget;
        if (!EventAlive(rayTarget))
            rayTarget = eventObserver;
        pointer->previous = pointer->current;
        pointer->current = rayTarget;
        lastPointerPosition = pointer->position;
        if (pressed)
            pointer->pressedCamera = eventCamera;
        else if (EventAlive(pointer->pressed))
            eventCamera = pointer->pressedCamera;
        if (touch.m_TapCount > 1)
            pointer->clickTime = EventNow();
        if (ProcessPointer(pressed, released, held))
            uiTouchIds->Add(pointerId);
        if (released)
            RemovePointer(pointerId);
        pointer->previous = nullptr;
        pointer = nullptr;
        if (!multiTouchEnabled)
            break;
    }
    if (count == 0 && mouseEnabled)
        ProcessMouse();
}

void UICamera::ProcessMouseAsTouch()
{
    inputMode = Touch;
    pointerId = 1;
    pointer = mouseButtons[0];
    const bool pressed = MovraEngine::Input::GetMouseButtonDown(0);
    const bool released = MovraEngine::Input::GetMouseButtonUp(0);
    const bool held = MovraEngine::Input::GetMouseButton(0);
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    pointer->delta = pressed ? Vector2() : Vector2(mouse.x - pointer->position.x, mouse.y - pointer->position.y);
    pointer->position = Vector2(mouse.x, mouse.y);
    if (!CastRay(Vector3(mouse.x, mouse.y, 0.0f)))
        rayTarget = fallbackTarget;
    if (!EventAlive(rayTarget))
        rayTarget = eventObserver;
    pointer->previous = pointer->current;
    pointer->current = rayTarget;
    lastPointerPosition = pointer->position;
    if (pressed)
        pointer->pressedCamera = eventCamera;
    else if (EventAlive(pointer->pressed))
        eventCamera = pointer->pressedCamera;
    if (ProcessPointer(pressed, released, held))
        uiTouchIds->Add(pointerId);
    pointer->previous = nullptr;
    pointer = nullptr;
}

void UICamera::ProcessMouse()
{
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    lastPointerPosition = Vector2(mouse.x, mouse.y);
    PointerState* first = mouseButtons[0];
    first->delta = Vector2(mouse.x - first->position.x, mouse.y - first->position.y);
    first->position = lastPointerPosition;
    const bool moved = EventSquaredLength(first->delta) > 0.001f;
    for (int32_t b = 1; b < 3; ++b)
    {
        mouseButtons[b]->position = first->position;
        mouseButtons[b]->delta = first->delta;
    }
    bool anyHeld = false;
    bool anyDown = false;
    for (int32_t b = 0; b < 3; ++b)
    {
        if (MovraEngine::Input::GetMouseButtonDown(b))
        {
            inputMode = Mouse;
            anyDown = anyHeld = true;
        }
        else if (MovraEngine::Input::GetMouseButton(b))
        {
            inputMode = Mouse;
            anyHeld = true;
        }
    }
    const float now = EventNow();
    if (anyHeld || moved || nextMouseRayTime < now)
    {
        nextMouseRayTime = now + kMouseRaySeconds;
        if (!CastRay(Vector3(mouse.x, mouse.y, 0.0f)))
            rayTarget = fallbackTarget;
        if (!EventAlive(rayTarget))
            rayTarget = eventObserver;
        for (PointerState* button : mouseButtons)
            button->current = rayTarget;
    }
    const bool hoverChanged = !EventSame(first->previous, first->current);
    if (hoverChanged)
        inputMode = Mouse;
    if (anyHeld)
        tooltipDueTime = 0.0f;
    else if (moved && (hoverChanged || !tooltipSticky))
    {
        if (tooltipDueTime != 0.0f)
            tooltipDueTime = now + tooltipDelay;
        else if (EventAlive(tooltipTarget))
            ShowTooltip(false);
    }
    if ((anyDown || !anyHeld) && hoverChanged && EventAlive(hoverTarget))
    {
        inputMode = Mouse;
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        SendEvent(hoverTarget, kOnHover, EventBoxBool(false));
        hoverTarget = nullptr;
    }
    for (int32_t b = 0; b < 3; ++b)
    {
        const bool down = MovraEngine::Input::GetMouseButtonDown(b);
        const bool up = MovraEngine::Input::GetMouseButtonUp(b);
        const bool held = MovraEngine::Input::GetMouseButton(b);
        if (down || up)
            inputMode = Mouse;
        pointer = mouseButtons[b];
        pointerId = -1 - b;
        eventKey = kMouseButtonKey + b;
        if (down)
            pointer->pressedCamera = eventCamera;
        else if (EventAlive(pointer->pressed))
            eventCamera = pointer->pressedCamera;
        if (ProcessPointer(down, up, held))
            uiTouchIds->Add(pointerId);
        eventKey = 0;
    }
    pointer = nullptr;
    if (!anyHeld && hoverChanged)
    {
        inputMode = Mouse;
        tooltipDueTime = now + tooltipDelay;
        hoverTarget = first->current;
        SendEvent(hoverTarget, kOnHover, EventBoxBool(true));
    }
    first->previous = first->current;
    mouseButtons[1]->previous = mouseButtons[2]->previous = first->previous;
}

bool UICamera::ProcessPointer(bool pressed, bool released, bool held)
{
    PointerState* p = pointer;
    if (p == nullptr)
        return false;
    const int32_t entryMode = inputMode;
    const float drag = ThresholdFor(this, entryMode, true);
    const float click = ThresholdFor(this, entryMode, false);
    bool result = false;
    if (pressed)
    {
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        p->pressStarted = true;
        SendEvent(p->pressed, kOnPress, EventBoxBool(false));
        if (pinchEnabled)
            UpdatePinchState(false);
        p->pressed = p->dragged = p->current;
        p->clickRule = UnlessMoved;
        p->totalDelta = Vector2();
        p->dragStarted = false;
        SendEvent(p->pressed, kOnPress, EventBoxBool(true));
        if (pinchEnabled)
            UpdatePinchState(true);
        p->pressTime = EventNow();
        p->holdReported = p->longPressReported = false;
        result = EventAlive(p->pressed);
        if (!EventSame(p->pressed, selection))
        {
            if (EventAlive(tooltipTarget))
                ShowTooltip(false);
            inputMode = Touch;
            set_controllerTarget(p->pressed);
        }
    }
    else if (EventAlive(p->pressed))
    {
        result = true;
        if (p->delta.x != 0.0f || p->delta.y != 0.0f || !EventSame(p->previous, p->current))
        {
            p->totalDelta.x += p->delta.x;
            p->totalDelta.y += p->delta.y;
            const float moved = EventSquaredLength(p->totalDelta);
            bool justStarted = false;
            if (!p->dragStarted && !EventSame(p->previous, p->current))
            {
                p->dragStarted = true;
                p->delta = p->totalDelta;
                inDragNotify = true;
                SendEvent(p->dragged, kOnDragStart, nullptr);
                SendEvent(p->previous, kOnDragOver, p->dragged);
                inDragNotify = false;
            }
            else if (!p->dragStarted && moved > drag * drag)
            {
                justStarted = true;
                p->dragStarted = true;
                p->delta = p->totalDelta;
            }
            if (p->dragStarted)
            {
                if (EventAlive(tooltipTarget))
                    ShowTooltip(false);
                inDragNotify = true;
                const int32_t ruleBefore = p->clickRule;
                if (pinchEnabled)
                    TrackPinch();
                const bool suppress = pinching;
                if (justStarted)
                {
                    SendEvent(p->dragged, kOnDragStart, nullptr);
                    SendEvent(p->current, kOnDragOver, p->dragged);
                }
                else if (!EventSame(p->previous, p->current))
                {
                    SendEvent(p->previous, kOnDragOut, p->dragged);
                    SendEvent(p->current, kOnDragOver, p->dragged);
                }
                if (!suppress)
                    SendEvent(p->dragged, kOnDrag, EventBoxVector2(p->delta));
                p->previous = p->current;
                inDragNotify = false;
                if (ruleBefore == Never)
                    p->clickRule = Never;
                else if (p->clickRule == UnlessMoved && moved > click * click)
                    p->clickRule = Never;
            }
        }
    }
    auto mayClick = [&]
    {
        return EventSame(p->dragged, p->current) ||
               (inputMode != Controller && p->clickRule != Never && EventSquaredLength(p->totalDelta) < drag * drag);
    };
    if (held && EventAlive(p->pressed) && mayClick())
    {
        const float now = EventNow();
        if (!p->holdReported && p->pressTime + kHoldSeconds < now)
        {
            SendEvent(p->pressed, kOnLongPress, EventBoxBool(false));
            p->holdReported = true;
        }
        if (!p->longPressReported && p->holdReported && p->pressTime + kLongPressSeconds < now)
        {
            SendEvent(p->pressed, kOnLongPress, EventBoxBool(true));
            p->longPressReported = true;
        }
    }
    if (released)
    {
        p->pressStarted = false;
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        if (EventAlive(p->pressed))
        {
            const bool suppress = pinching;
            if (pinchEnabled)
                UpdatePinchState(false);
            if (!suppress && p->dragStarted)
            {
                SendEvent(p->previous, kOnDragOut, p->dragged);
                SendEvent(p->dragged, kOnDragEnd, nullptr, true);
            }
            SendEvent(p->pressed, kOnPress, EventBoxBool(false));
            if (entryMode == Mouse)
                SendEvent(p->current, kOnHover, EventBoxBool(true));
            hoverTarget = p->current;
            if (mayClick())
            {
                // The selection changes at once; a selection step still waiting is overtaken.
                pendingSelection = nullptr;
                ++g_SelectionGeneration;
                if (!EventSame(p->pressed, selection))
                {
                    selection = p->pressed;
                    SendEvent(p->pressed, kOnSelect, EventBoxBool(true));
                }
                else
                    selection = p->pressed;
                if (p->clickRule != Never && EventSame(p->current, p->pressed))
                {
                    const float now = EventNow();
                    if (!p->longPressReported)
                        SendEvent(p->pressed, kOnClick, nullptr);
                    if (p->clickTime + kDoubleClickSeconds > now)
                        SendEvent(p->pressed, kOnDoubleClick, nullptr);
                    p->clickTime = now;
                }
            }
            else if (p->dragStarted)
                SendEvent(p->current, kOnDrop, p->dragged);
            result = true;
        }
        p->dragStarted = false;
        p->pressed = nullptr;
        p->dragged = nullptr;
    }
    return result;
}

void UICamera::UpdatePinchState(bool pressing)
{
    const int32_t touches = touchIds->count;
    if (touches > 1 || pressing)
    {
        if (touches >= 2 && pressing)
            pinching = true;
        return;
    }
    pinchPointSet->Items()[0] = pinchPointSet->Items()[1] = false;
    hasLastPinchDistance = false;
    pinching = false;
}

void UICamera::TrackPinch()
{
    // Only finger ids 0 to 9 have a slot; other pointers take no part in a pinch.
    if (pointerId < 0 || pointerId >= kPinchSlots)
        return;
    pinchPoints->Items()[pointerId] = lastPointerPosition;
    pinchPointSet->Items()[pointerId] = true;
    if (!pinchPointSet->Items()[0] || !pinchPointSet->Items()[1])
        return;
    const Vector2 a = pinchPoints->Items()[0];
    const Vector2 b = pinchPoints->Items()[1];
    const float distance = std::sqrt(EventSquaredLength(Vector2(b.x - a.x, b.y - a.y)));
    if (hasLastPinchDistance)
    {
        const float change = distance - lastPinchDistance;
        if (change != 0.0f)
        {
            pinching = true;
            if (onPinch != nullptr)
                onPinch(change / lastPinchDistance);
        }
    }
    lastPinchDistance = distance;
    hasLastPinchDistance = true;
}

int32_t UICamera::GetKeyDirection(int32_t upKey, int32_t downKey)
{
    if (MovraEngine::Input::GetKeyDown(upKey))
        return 1;
    return MovraEngine::Input::GetKeyDown(downKey) ? -1 : 0;
}

int32_t UICamera::GetKeyDirection(int32_t upKey1, int32_t upKey2, int32_t downKey1, int32_t downKey2)
{
    if (MovraEngine::Input::GetKeyDown(upKey1) || MovraEngine::Input::GetKeyDown(upKey2))
        return 1;
    return MovraEngine::Input::GetKeyDown(downKey1) || MovraEngine::Input::GetKeyDown(downKey2) ? -1 : 0;
}

int32_t UICamera::GetAxisDirection(tressel::String* axisName)
{
    const float now = EventNow();
    if (!(nextAxisRepeatTime < now) || !EventHasText(axisName))
        return 0;
    const float value = MovraEngine::Input::GetAxis(axisName);
    if (value > 0.75f)
    {
        nextAxisRepeatTime = now + kAxisRepeatSeconds;
        return 1;
    }
    if (value < -0.75f)
    {
        nextAxisRepeatTime = now + kAxisRepeatSeconds;
        return -1;
    }
    return 0;
}

void UICamera::ProcessNavigation()
{
    pointerId = kControllerPointerId;
    pointer = controllerPointer;
    bool down = false;
    bool up = false;
    if (EventKeyDown(submitKey))
    {
        eventKey = submitKey;
        down = true;
    }
    if (EventKeyDown(submitKeyAlt))
    {
        eventKey = submitKeyAlt;
        down = true;
    }
    if (EventKeyUp(submitKey))
    {
        eventKey = submitKey;
        up = true;
    }
    if (EventKeyUp(submitKeyAlt))
    {
        eventKey = submitKeyAlt;
        up = true;
    }
    const bool held = (submitKey != 0 && submitKey == eventKey && EventKeyHeld(submitKey)) ||
                      (submitKeyAlt != 0 && submitKeyAlt == eventKey && EventKeyHeld(submitKeyAlt));
    if (down || up)
    {
        inputMode = Controller;
        pointer->previous = pointer->current;
        pointer->current = selection;
        ProcessPointer(down, up, held);
        pointer->previous = nullptr;
    }
    int32_t vertical = 0;
    int32_t horizontal = 0;
    if (keyboardEnabled)
    {
        if (textInputFocused)
        {
            vertical = GetKeyDirection(kUpArrow, kDownArrow);
            horizontal = GetKeyDirection(kRightArrow, kLeftArrow);
        }
        else
        {
            vertical = GetKeyDirection(kKeyW, kUpArrow, kKeyS, kDownArrow);
            horizontal = GetKeyDirection(kKeyD, kRightArrow, kKeyA, kLeftArrow);
        }
    }
    if (controllerEnabled)
    {
        if (EventHasText(verticalAxisName))
            vertical += GetAxisDirection(verticalAxisName);
        if (EventHasText(horizontalAxisName))
            horizontal += GetAxisDirection(horizontalAxisName);
    }
    if (vertical != 0)
    {
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(vertical > 0 ? kUpArrow : kDownArrow));
    }
    if (horizontal != 0)
    {
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(horizontal > 0 ? kRightArrow : kLeftArrow));
    }
    if (keyboardEnabled && MovraEngine::Input::GetKeyDown(kTab))
    {
        eventKey = kTab;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kTab));
    }
    if (EventKeyDown(cancelKey))
    {
        eventKey = cancelKey;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kEscape));
    }
    if (EventKeyDown(cancelKeyAlt))
    {
        eventKey = cancelKeyAlt;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kEscape));
    }
    pointer = nullptr;
    eventKey = 0;
}

void detail::LinkUICamera()
{
    (void)s_UICamera;
    (void)s_PointerState;
    (void)s_SelectionRoutine;
    UIRoot::eventCameraType = [] { return MovraEngine::TypeOfClass<UICamera>(); };
}
} // namespace XUI
