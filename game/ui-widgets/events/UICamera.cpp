// The event camera: its managed types and registration, the pointer states, its life cycle and
// per-frame update, sending events (to inactive objects too when forced), the controller
// selection with its one-frame delay, and the lookups of cameras, pointers and touches.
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
#include "game/ui-widgets/events/UICameraInternal.h"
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
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
// Raised by ResetState. A selection routine remembers the number it started under and applies
// nothing once the two differ, so a wait begun before a reset can't touch the state made after it.
int32_t g_SelectionGeneration = 0;

namespace
{
constexpr int32_t kLeftShift = 304;
constexpr int32_t kRightShift = 303;

tressel::Object* EventBoxFloat(float value) { return tressel::Box(tressel::ClassOf<float>(), &value); }
int32_t DefaultPlatform() { return MovraEngine::Application::get_platform(); }

// True from the start of a selection routine until its wait is over. OnEnable reads it to tell a
// pending selection that is already on its way from one that nobody has started.
bool g_SelectionScheduled = false;

// The selection change: one frame wait, then the pending selection is applied.
struct SelectionRoutine : tressel::Object
{
    UICamera* owner;
    tressel::Object* current;
    int32_t step;
    int32_t generation;

    // The first call finds step 0, moves it to 1 and returns true with a null current, which is
    // the one frame wait. The second call finds step 1, does the work and returns false to end the
    // routine.
    bool MoveNext()
    {
        current = nullptr;
        if (step++ == 0)
            return true;
        // Cleared ahead of the check, so a routine that ends without applying anything still lets
        // a later OnEnable start a new one.
        g_SelectionScheduled = false;
        // The owner can be destroyed during the wait, so it is tested again here before it is
        // called.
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
                                                           // The C++ struct doesn't derive from IEnumerator.
                                                           // The runtime learns of the interface here, and the
                                                           // three Virtual entries below supply its methods by
                                                           // name.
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

// Starts the delayed change on the given camera. The target isn't stored in the routine: it is
// read from pendingSelection when the wait ends, so a request that replaces the pending object in
// the meantime needs no second routine.
void StartSelection(UICamera* camera)
{
    auto* routine = static_cast<SelectionRoutine*>(tressel::NewObject(tressel::ClassOf<SelectionRoutine>()));
    routine->owner = camera;
    routine->generation = g_SelectionGeneration;
    g_SelectionScheduled = true;
    // The cast reinterprets the object because the interface exists only in its registration, not
    // in the C++ type.
    camera->StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
}

tressel::ClassDef<UICamera::PointerState> s_PointerState(
    kToolkitImage, kToolkitNamespace, "UICamera/MouseOrTouch",
    [](tressel::ClassBuilder<UICamera::PointerState>& c)
    {
        // The strings are the names scripts see and several differ from the C++ members, such as
        // "last" for previous and "touchBegan" for pressStarted. A member can be renamed freely, a
        // string can't without breaking the scripts that use it.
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

tressel::ClassDef<UICamera::ScreenResizeDelegate, tressel::MulticastDelegate>
    s_ScreenResizeDelegate(kToolkitImage, kToolkitNamespace, "UICamera/ScreenResizeHandler");
tressel::ClassDef<UICamera::CustomInputDelegate, tressel::MulticastDelegate>
    s_CustomInputDelegate(kToolkitImage, kToolkitNamespace, "UICamera/CustomInputHandler");
tressel::ClassDef<UICamera::EventHookDelegate, tressel::MulticastDelegate>
    s_EventHookDelegate(kToolkitImage, kToolkitNamespace, "UICamera/EventHook");

tressel::ClassDef<UICamera, MovraEngine::MovraBehaviour> s_UICamera(
    kToolkitImage, kToolkitNamespace, "UICamera",
    [](tressel::ClassBuilder<UICamera>& c)
    {
        GrowList<UICamera*>::ListClass();
        GrowList<UICamera::PointerState*>::ListClass();
        GrowList<int32_t>::ListClass();
        c.Constructor<&UICamera::Ctor>();
        // As with the pointer state, the managed names are separate from the C++ ones: "eventType"
        // is bound to rayMode and "useMouse" to mouseEnabled.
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
        // From here on come per-camera values that exist only at run time. They are marked as not
        // serialized so that a stored camera doesn't carry a tooltip, a cached camera or a
        // half-done pinch with it.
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
        // Static fields are shared by every event camera: there is one selection, one hover target
        // and one current pointer for the whole UI, not one for each camera.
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
        c.StaticField("onScreenSizeChanged", &UICamera::onScreenSizeChangedScripts);
        c.StaticField("eventHook", &UICamera::eventHookScripts);
        c.StaticField("customInputHook", &UICamera::customInputHookScripts);
        c.StaticField("lastHit", &UICamera::lastHit);
        c.StaticField("activeCamera", &UICamera::activeCamera);
        c.StaticField("pendingSelection", &UICamera::pendingSelection);
        c.StaticField("mouseButtons", &UICamera::mouseButtons);
        c.StaticField("controllerPointer", &UICamera::controllerPointer);
        c.StaticField("rayTarget", &UICamera::rayTarget);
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
        c.Method<&UICamera::SendEventNamed>("SendEvent");
        c.Method<&UICamera::SendEventToHook>("SendEventToHook");
        c.Method<&UICamera::RequestSelection>("RequestSelection");
        c.Method<&UICamera::get_pointerRay>("get_pointerRay");
        c.Method<&UICamera::get_pressIsSticky>("get_pressIsSticky");
        // The getter stays callable for older scripts, and the attribute points them to the drag
        // events.
        MovraEngine::DeclareObsolete(c.GetClass(), "pressIsSticky",
                                     "Use new OnDragStart / OnDragOver / OnDragOut / OnDragEnd events instead");
        c.Method<&UICamera::GetMouseButtonPointer>("GetMouseButtonPointer");
        c.Method<&UICamera::GetPointer>("GetPointer");
        c.Method<&UICamera::RemovePointer>("RemovePointer");
        c.Method<&UICamera::get_isFirstActive>("get_isFirstActive");
    });

// The lookup slot of a touch id, -1 when it has none.
int32_t TouchSlot(int32_t id)
{
    // A linear search. The index found is valid for touchRecords as well, because the two lists
    // are added to and removed from together.
    for (int32_t i = 0; i < UICamera::touchIds->count; ++i)
        if (UICamera::touchIds->items->Items()[i] == id)
            return i;
    return -1;
}
} // namespace

// Read through a pointer so that other code can supply a different platform code. Awake takes a
// null pointer as code 0, which changes none of the input switches.
int32_t (*UICamera::platformCode)() = &DefaultPlatform;
// May stay null: ApplyPendingSelection then treats the selected object as having no text input.
bool (*UICamera::hasTextInput)(GameObject*) = nullptr;
GrowList<UICamera*>* UICamera::cameras = nullptr;
// Listeners come in two kinds, native function lists here and script delegates below. The invoking
// methods call the native ones first and then the script ones.
std::vector<UICamera::ScreenResizeHandler> UICamera::onScreenSizeChanged;
std::vector<UICamera::EventHook> UICamera::eventHook;
std::vector<UICamera::CustomInputHandler> UICamera::customInputHook;
UICamera::ScreenResizeDelegate* UICamera::onScreenSizeChangedScripts = nullptr;
UICamera::EventHookDelegate* UICamera::eventHookScripts = nullptr;
UICamera::CustomInputDelegate* UICamera::customInputHookScripts = nullptr;
bool UICamera::tooltipsEnabled = true;
Vector2 UICamera::lastPointerPosition;
Vector3 UICamera::lastHitPoint;
MovraEngine::RaycastHit UICamera::lastHit;
UICamera* UICamera::activeCamera = nullptr;
MovraEngine::Camera* UICamera::eventCamera = nullptr;
int32_t UICamera::inputMode = UICamera::Mouse;
// Mouse buttons use negative ids, -1 for button 0 down to -3 for button 2, which leaves the ids
// from 0 up to touches.
int32_t UICamera::pointerId = -1;
int32_t UICamera::eventKey = 0;
UICamera::PointerState* UICamera::pointer = nullptr;
bool UICamera::textInputFocused = false;
GameObject* UICamera::eventObserver = nullptr;
GameObject* UICamera::fallbackTarget = nullptr;
GameObject* UICamera::selection = nullptr;
GameObject* UICamera::pendingSelection = nullptr;
int32_t UICamera::pendingSelectionMode = UICamera::Controller;
tressel::ArrayOf<UICamera::PointerState*>* UICamera::mouseButtons = nullptr;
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
    // A new object starts zeroed, so the click rule is the one value that has to be set by hand.
    state->clickRule = Always;
    return state;
}

// Makes the shared lists and pointer records on first use. The static lookups call it too, so they
// work before any event camera exists.
void UICamera::EnsureState()
{
    // The camera list stands for the whole set: everything below is created together with it, so a
    // non-null list means the rest is there as well.
    if (cameras != nullptr)
        return;
    cameras = GrowList<UICamera*>::New();
    touchIds = GrowList<int32_t>::New();
    touchRecords = GrowList<PointerState*>::New();
    uiTouchIds = GrowList<int32_t>::New();
    mouseButtons = tressel::NewArrayOf<PointerState*>(tressel::ClassOf<PointerState>(), 3);
    for (int32_t b = 0; b < 3; ++b)
        mouseButtons->Items()[b] = PointerState::New();
    controllerPointer = PointerState::New();
}

// Returns the shared state to its starting values. New lists and pointer records replace the old
// ones, so a PointerState or list held from before is no longer the one in use.
void UICamera::ResetState()
{
    // EnsureState returns at once while this is set, so it must be null for the call below to
    // build anything.
    cameras = nullptr;
    EnsureState();
    onScreenSizeChanged.clear();
    eventHook.clear();
    customInputHook.clear();
    onScreenSizeChangedScripts = nullptr;
    eventHookScripts = nullptr;
    customInputHookScripts = nullptr;
    tooltipsEnabled = true;
    lastPointerPosition = Vector2();
    lastHitPoint = Vector3();
    lastHit = MovraEngine::RaycastHit{};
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
    // Makes a routine that is still waiting end without applying. The flag is lowered next,
    // because that old routine no longer stands for a pending selection.
    ++g_SelectionGeneration;
    g_SelectionScheduled = false;
}

void UICamera::Ctor()
{
    // Construction may be the first use of the class, so the shared state is made before anything
    // else.
    EnsureState();
    rayMode = UI3D;
    // All bits set, so no layer is left out by default.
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
    // The two pinch arrays have the same length and belong together by index: a point counts only
    // when its flag is set.
    pinchPoints = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), kPinchSlots);
    pinchPointSet = tressel::NewArrayOf<bool>(tressel::ClassOf<bool>(), kPinchSlots);
}

MovraEngine::Camera* UICamera::get_cameraCached()
{
    // Looked up again whenever the cached component is missing or has been destroyed, so a
    // replaced camera component is picked up without any reset.
    if (!EventAlive(cachedCamera))
        cachedCamera = GetComponent<MovraEngine::Camera>();
    return cachedCamera;
}

// Records the screen size, fits the input switches to the platform and gives the mouse records a
// real position. Start calls it by hand, and it isn't registered as a script method.
void UICamera::Awake()
{
    EnsureState();
    // LateUpdate compares against these. Left at 0 by 0, they would make the first frame look like
    // a screen resize.
    lastScreenWidth = MovraEngine::Screen::get_width();
    lastScreenHeight = MovraEngine::Screen::get_height();
    const int32_t platform = platformCode != nullptr ? platformCode() : 0;
    // These codes swap the mouse for touch and override whatever was set on the component. Code 8
    // also drops keyboard and controller, so touch alone remains there, while 11, 21 and 22 keep
    // those two as configured.
    if (platform == 8 || platform == 11 || platform == 21 || platform == 22)
    {
        mouseEnabled = false;
        touchEnabled = true;
        if (platform == 8)
            keyboardEnabled = controllerEnabled = false;
    }
    else if (platform == 9 || platform == 10)
    {
        // Codes 9 and 10 leave the controller as the only input. With any other code the
        // component's own settings stand.
        mouseEnabled = touchEnabled = keyboardEnabled = false;
        controllerEnabled = true;
    }
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    // All three button records start at the current mouse position instead of at the origin.
    for (int32_t b = 0; b < 3; ++b)
        mouseButtons->Items()[b]->position = Vector2(mouse.x, mouse.y);
    lastPointerPosition = Vector2(mouse.x, mouse.y);
}

void UICamera::OnEnable()
{
    EnsureState();
    cameras->Add(this);
    // Highest depth first: cameras of depth 0, 5 and 2 end up as 5, 2, 0. get_firstActive and
    // FindForLayer rely on this order, since both take the first match. The depth is read when a
    // camera is enabled, so changing it later doesn't move the camera in the list by itself.
    cameras->Sort(
        [](UICamera* const& a, UICamera* const& b)
        {
            const float da = a->get_cameraCached()->get_depth();
            const float db = b->get_cameraCached()->get_depth();
            return da > db ? -1 : (da < db ? 1 : 0);
        });
    // A selection asked for while no event camera was enabled is applied now: left pending,
    // it would turn every later request into a replacement of itself and never apply.
    if (!g_SelectionScheduled && EventAlive(pendingSelection))
        StartSelection(this);
}

void UICamera::OnDisable()
{
    // The list can be null here only if the shared state was never made or is being rebuilt.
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
    // World3D cameras keep their own sort mode. The others are set to mode 2, and the setter is
    // called only when the value differs.
    if (rayMode != World3D && camera->get_transparencySortMode() != 2)
        camera->set_transparencySortMode(2);
    // Limited to play mode, so that the mask set on the camera isn't changed while editing.
    if (MovraEngine::Application::get_isPlaying())
        camera->set_eventMask(0);
    // The debug switch is shared, so only the camera that handles input may decide it.
    if (get_isFirstActive())
        UIDebug::set_RayDebug(debugHits);
}

// Handles one frame of input. Every enabled event camera gets this call, but only the first active
// one goes on, otherwise each press or scroll would be handled once per camera. The order is
// pointers, custom input, cancel keys, navigation, then scroll and tooltip for the hovered object.
void UICamera::Update()
{
    if (!get_isFirstActive())
        return;
    activeCamera = this;
    // Emptied before the touches are processed, so IsUITouch answers for the latest update and not
    // for touches of earlier frames.
    uiTouchIds->Clear();
    // Touch goes first: with both switches on, this method doesn't call ProcessMouse itself.
    if (touchEnabled)
        ProcessTouches();
    else if (mouseEnabled)
        ProcessMouse();
    InvokeCustomInput();
    if (mouseEnabled && EventAlive(selection))
    {
        if (EventKeyDown(cancelKey))
        {
            // The mode and key are set before the selection is cleared, because
            // set_controllerTarget passes the current inputMode on with its request.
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
    // A cancel above clears the selection only after the one frame wait, so in this frame the
    // object is still selected and navigation still runs for it.
    if (!EventAlive(selection))
        textInputFocused = false;
    else
        ProcessNavigation();
    if (mouseEnabled && EventAlive(hoverTarget))
    {
        // An axis without a name is skipped rather than asked for.
        if (EventHasText(scrollAxisName))
        {
            const float scroll = MovraEngine::Input::GetAxis(scrollAxisName);
            if (scroll != 0.0f)
                SendEvent(hoverTarget, kOnScroll, EventBoxFloat(scroll));
        }
        // A due time of 0 means that no tooltip is waiting. Otherwise it shows once the time has
        // passed, for example due at 12.5 and now 12.6, or at once while either shift key is held.
        if (tooltipsEnabled && tooltipDueTime != 0.0f &&
            (tooltipDueTime < EventNow() || MovraEngine::Input::GetKey(kLeftShift) ||
             MovraEngine::Input::GetKey(kRightShift)))
        {
            // Has to be set first, since ShowTooltip sends its event to tooltipTarget. ShowTooltip
            // also zeroes the due time, which keeps this from firing again in the next frame.
            tooltipTarget = hoverTarget;
            ShowTooltip(true);
        }
    }
    // Set only for the length of the update, so outside of it scripts read null here unless other
    // input code sets it.
    activeCamera = nullptr;
}

void UICamera::LateUpdate()
{
    if (!get_isFirstActive())
        return;
    const int32_t width = MovraEngine::Screen::get_width();
    const int32_t height = MovraEngine::Screen::get_height();
    // Either side counts: going from 1280 by 720 to 1280 by 800 is a change although the width is
    // the same.
    if (width == lastScreenWidth && height == lastScreenHeight)
        return;
    lastScreenWidth = width;
    lastScreenHeight = height;
    // The roots are told to update their anchors before the resize listeners are called.
    UIRoot::Broadcast(tressel::NewString(kUpdateAnchors));
    InvokeScreenSizeChanged();
}

void UICamera::InvokeScreenSizeChanged()
{
    // Runs over a copy, so a handler may add or remove listeners without disturbing the loop. A
    // handler removed during the round is still called in that round.
    for (ScreenResizeHandler handler : std::vector<ScreenResizeHandler>(onScreenSizeChanged))
        handler();
    if (onScreenSizeChangedScripts != nullptr)
        tressel::InvokeDelegate(onScreenSizeChangedScripts, nullptr);
}

void UICamera::InvokeCustomInput()
{
    // A copy again, for the same reason: a handler may change the list while it is being walked.
    for (CustomInputHandler handler : std::vector<CustomInputHandler>(customInputHook))
        handler();
    if (customInputHookScripts != nullptr)
        tressel::InvokeDelegate(customInputHookScripts, nullptr);
}

// Copies a native hit field by field into the struct that scripts see. Only the collider needs
// converting, from the native object to its script instance.
MovraEngine::RaycastHit UICamera::ToEngineHit(const RaycastHit& hit)
{
    MovraEngine::RaycastHit engine{};
    engine.m_Point = hit.point;
    engine.m_Normal = hit.normal;
    engine.m_FaceID = hit.faceID;
    engine.m_Distance = hit.distance;
    engine.m_UV = hit.uv;
    engine.m_Collider = MovraEngine::AsInstance<MovraEngine::Collider>(hit.collider);
    return engine;
}

// Releases whatever is held by touch, mouse and controller, so no object stays pressed across a
// pause. The argument is ignored: the call that comes on resuming does the same work, and skips
// pointers that hold nothing.
void UICamera::OnApplicationPause(bool)
{
    // ProcessPointer works on the shared current pointer, so the caller's one is kept and put back
    // at the end.
    PointerState* saved = pointer;
    if (touchEnabled)
    {
        // Ids are gathered first and removed afterwards. Removing a record inside the loop would
        // shift the later ones down by one slot, and the next one would be passed over.
        std::vector<int32_t> released;
        for (int32_t i = 0; i < touchIds->count; ++i)
        {
            PointerState* record = touchRecords->items->Items()[i];
            if (!EventAlive(record->pressed))
                continue;
            pointer = record;
            pointerId = touchIds->items->Items()[i];
            inputMode = Touch;
            // The rule is set before the pointer is processed, so that this release doesn't count
            // as a click.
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
            if (!EventAlive(mouseButtons->Items()[button]->pressed))
                continue;
            pointer = mouseButtons->Items()[button];
            // The inverse of the sum in GetPointer: button 0 has id -1, button 1 has -2 and button
            // 2 has -3.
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
        // A controller has no position to point with, so the object it is over is the selected
        // one.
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
    // The scripts are collected once, so components added by a handler aren't called in this
    // round.
    const int32_t count = scripts != nullptr ? static_cast<int32_t>(scripts->length) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::MovraBehaviour* script = scripts->Items()[i];
        // A handler that ran earlier in the loop may have destroyed this script.
        if (!EventAlive(script))
            continue;
        // The parameter count is part of the search: with an argument only a handler that takes
        // one parameter is found, without one only a handler that takes none.
        const tressel::MethodHandle handler = tressel::FindMethod(tressel::ObjectClass(script), message,
                                                                  argument != nullptr ? 1 : 0, tressel::kFindInstanceOnly);
        if (!handler)
            continue;
        tressel::Object* arguments[] = {argument};
        tressel::Object* exception = nullptr;
        tressel::InvokeMethodConvert(handler.method, script, arguments, argument != nullptr ? 1 : 0, &exception);
        // An exception is logged and the loop goes on, so one failing script doesn't keep the
        // message from the others.
        if (exception != nullptr)
            MovraEngine::Debug::LogException(exception);
        // Once a handler has destroyed the object itself, the remaining scripts are left alone.
        if (!EventAlive(target))
            return;
    }
}
} // namespace

// Sends one message to the target, then to the observer, then to the hooks. An inactive target
// gets it only when `force` is set, and a missing or destroyed one gets nothing, in which case the
// observer and the hooks hear nothing either.
void UICamera::SendEvent(GameObject* target, const char* message, tressel::Object* argument, bool force)
{
    // Events don't nest: one sent from inside a handler, an observer or a hook is dropped, not
    // queued. Code that must send in answer to an event has to wait until the outer call has
    // returned.
    if (notifying)
        return;
    notifying = true;
    // Lowers the flag on every way out, including the early return just below. It is declared
    // after the nested check, so a dropped call can't lower the flag of the outer one.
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
    // The observer is skipped when it is the target itself, which would otherwise get the message
    // twice.
    if (EventAlive(eventObserver) && !EventSame(eventObserver, target))
        eventObserver->SendMessage(name, argument, MovraEngine::SendMessageOptions::DontRequireReceiver);
    SendEventToHook(target, name, argument);
}

void UICamera::SendEventToHook(GameObject* target, tressel::String* message, tressel::Object* argument)
{
    // A copied list, so hooks may register or remove hooks while they run.
    for (EventHook hook : std::vector<EventHook>(eventHook))
        hook(target, message, argument);
    if (eventHookScripts != nullptr)
    {
        // The order must match the parameters of the script delegate: target, message, argument.
        void* arguments[] = {target, message, argument};
        tressel::InvokeDelegate(eventHookScripts, arguments);
    }
}

void UICamera::SendEventNamed(GameObject* target, tressel::String* message, tressel::Object* argument, bool force)
{
    if (message == nullptr)
        return;
    // The converted text is a temporary that lives until the whole call has ended, so the pointer
    // from c_str stays valid inside SendEvent.
    SendEvent(target, tressel::StringToUtf8(message).c_str(), argument, force);
}

// Gives null for a selected object that has since been destroyed, so callers don't receive a dead
// reference.
GameObject* UICamera::get_controllerTarget() { return EventAlive(selection) ? selection : nullptr; }

void UICamera::set_controllerTarget(GameObject* value) { RequestSelection(value, inputMode); }

// Notes the wanted object and starts the delayed change. selection itself stays as it is until
// ApplyPendingSelection runs, so reading it right after a request still gives the old object.
void UICamera::RequestSelection(GameObject* gameObject, int32_t mode)
{
    EnsureState();
    // While a live object is pending, a new request only swaps it. The mode stays that of the
    // first request, and no further routine is started.
    if (EventAlive(pendingSelection))
    {
        pendingSelection = gameObject;
        return;
    }
    if (EventSame(gameObject, selection))
        return;
    pendingSelection = gameObject;
    pendingSelectionMode = mode;
    // With no camera to run the routine, the object stays pending and OnEnable starts it when a
    // camera appears.
    if (cameras->count == 0)
        return;
    // An object is handled by the camera that draws its layer. Clearing the selection has no layer
    // to go by, so the first camera in the list takes it.
    UICamera* camera = EventAlive(gameObject) ? FindForLayer(gameObject->get_layer()) : cameras->items->Items()[0];
    if (EventAlive(camera))
        StartSelection(camera);
}

void UICamera::ApplyPendingSelection()
{
    // The old object hears that it lost the selection while it is still the selected one.
    // pendingSelection is read only after that, so a handler that requests another object here
    // changes what gets selected when a live object is pending.
    SendEvent(selection, kOnSelect, EventBoxBool(false));
    selection = pendingSelection;
    // Must be cleared before the next event: with a live pending object, a request made by an
    // OnSelect handler would only replace it and start no routine.
    pendingSelection = nullptr;
    if (EventAlive(selection))
    {
        // The camera, mode and text focus are set up before the event goes out, so the handler of
        // the newly selected object can read them.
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

// The highest camera that is enabled and active in the hierarchy, or null. Update and LateUpdate
// both use this result to let a single camera work per frame.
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
    // The mask keeps the shift within 32 bits: layer 5 gives bit value 32, and 33 wraps to layer 1
    // with bit value 2.
    const int32_t bit = 1 << (layer & 31);
    for (int32_t i = 0; i < cameras->count; ++i)
    {
        UICamera* camera = cameras->items->Items()[i];
        if (!EventAlive(camera))
            continue;
        MovraEngine::Camera* engineCamera = camera->get_cameraCached();
        // The first match wins, so when several cameras draw the layer it is the one with the
        // highest depth.
        if (EventAlive(engineCamera) && (engineCamera->get_cullingMask() & bit) != 0)
            return camera;
    }
    return nullptr;
}

bool UICamera::IsPointedAt(GameObject* gameObject)
{
    // What counts as pointed at depends on the input in use: the object under the mouse, or the
    // selection for a controller. In touch mode the answer is false for every object.
    if (inputMode == Mouse)
        return EventSame(rayTarget, gameObject);
    if (inputMode == Controller)
        return EventSame(selection, gameObject);
    return false;
}

bool UICamera::IsPressed(GameObject* gameObject)
{
    EnsureState();
    for (int32_t b = 0; b < 3; ++b)
        if (EventSame(mouseButtons->Items()[b]->pressed, gameObject))
            return true;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        if (EventSame(touchRecords->items->Items()[i]->pressed, gameObject))
            return true;
    return EventSame(controllerPointer->pressed, gameObject);
}

// Counts pointers, not objects: two fingers on the same button give 2. A pointer whose pressed
// object was destroyed isn't counted.
int32_t UICamera::get_pressCount()
{
    EnsureState();
    int32_t count = 0;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        count += EventAlive(touchRecords->items->Items()[i]->pressed) ? 1 : 0;
    for (int32_t b = 0; b < 3; ++b)
        count += EventAlive(mouseButtons->Items()[b]->pressed) ? 1 : 0;
    return count + (EventAlive(controllerPointer->pressed) ? 1 : 0);
}

// Counted like the presses, but from the dragged object of each pointer.
int32_t UICamera::get_dragCount()
{
    EnsureState();
    int32_t count = 0;
    for (int32_t i = 0; i < touchRecords->count; ++i)
        count += EventAlive(touchRecords->items->Items()[i]->dragged) ? 1 : 0;
    for (int32_t b = 0; b < 3; ++b)
        count += EventAlive(mouseButtons->Items()[b]->dragged) ? 1 : 0;
    return count + (EventAlive(controllerPointer->dragged) ? 1 : 0);
}

MovraEngine::Ray UICamera::get_pointerRay()
{
    // Between events there may be no camera or pointer, and the caller then gets a default ray
    // that it can't tell apart by a return code.
    if (!EventAlive(eventCamera) || pointer == nullptr)
        return MovraEngine::Ray();
    return eventCamera->ScreenPointToRay(Vector3(pointer->position.x, pointer->position.y, 0.0f));
}

UICamera::PointerState* UICamera::GetMouseButtonPointer(int32_t button)
{
    EnsureState();
    return button >= 0 && button < 3 ? mouseButtons->Items()[button] : nullptr;
}

UICamera::PointerState* UICamera::GetPointer(int32_t id)
{
    EnsureState();
    // Id -1 maps to button 0 and -3 to button 2. Id -4 would be button 3, which is out of range,
    // so the result is null.
    if (id < 0)
        return GetMouseButtonPointer(-1 - id);
    const int32_t slot = TouchSlot(id);
    if (slot >= 0)
        return touchRecords->items->Items()[slot];
    // An unknown touch id gets a new record, so asking for one is enough to create it. Ids from 0
    // up therefore don't give null, but the record stays until RemovePointer is called for it.
    PointerState* record = PointerState::New();
    // Both lists are extended together so that the id and its record share one index.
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
    // Removed at the same slot in both lists, or every later id would point to the wrong record.
    // An id without a slot is ignored above.
    touchIds->RemoveAt(slot);
    touchRecords->RemoveAt(slot);
}

bool UICamera::IsUITouch(int32_t id)
{
    EnsureState();
    // Here -1 asks whether any touch is on the UI; other ids are looked up one by one.
    if (id == -1)
        return uiTouchIds->count > 0;
    return uiTouchIds->Contains(id);
}

void UICamera::ShowTooltip(bool show)
{
    // Showing or hiding both cancel a tooltip that is still waiting for its time.
    tooltipDueTime = 0.0f;
    SendEvent(tooltipTarget, kOnTooltip, EventBoxBool(show));
    // Forgotten only after the event, since the object that showed the tooltip is also the one
    // that has to be told to hide it.
    if (!show)
        tooltipTarget = nullptr;
}

void detail::LinkUICamera()
{
    (void)s_UICamera;
    (void)s_PointerState;
    (void)s_SelectionRoutine;
    (void)s_ScreenResizeDelegate;
    (void)s_CustomInputDelegate;
    (void)s_EventHookDelegate;
    // UIRoot gets the camera type through this function, and the type is looked up when the
    // function is called, not here.
    UIRoot::eventCameraType = [] { return MovraEngine::TypeOfClass<UICamera>(); };
}
} // namespace XUI
