/*
 * Turns mouse, navigation and touch input into UI events, through one module for mouse and
 * navigation and one for fingers, both on a shared pointer base. The active module builds pointer
 * data, casts it through the event system, then sends press, hover and drag events in that order.
 * The base keeps one record per pointer id across frames, so press target, drag target and click
 * count survive between calls. Release reads what press stored, so both must work on the same
 * record. Deactivating a module sends the exits and drops the records.
 */
#include "scripting-api/UI/EventSystems/InputModules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tressel/ListOps.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

constexpr float kMultiClickSeconds = 0.3f;
constexpr uint16_t kModuleState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
// Touch phases as the input step reports them.
constexpr int32_t kPhaseBegan = 0;
constexpr int32_t kPhaseMoved = 1;
constexpr int32_t kPhaseStationary = 2;
constexpr int32_t kPhaseEnded = 3;
constexpr int32_t kPhaseCanceled = 4;

// A negative value means no override; 0 forces the answer to false, and any other value forces it
// to true.
int g_MousePresentOverride = -1;
int g_TouchSupportedOverride = -1;

// Tags a private field with the SerializeField attribute so that its value is stored with the
// component. When the attribute class is not available, the field is left untagged.
void ModuleStoredField(tressel::FieldBuilder field)
{
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

ClassDef<ButtonFrameState> s_ButtonFrameState(kUIImageName, kEventSystemsNamespace, "ButtonFrameState");

ClassDef<ButtonEventRecord> s_ButtonEventRecord(kUIImageName, kEventSystemsNamespace, "ButtonEventRecord",
                                                [](ClassBuilder<ButtonEventRecord>& c) {
    c.Field("buttonState", &ButtonEventRecord::buttonState);
    c.Field("buttonData", &ButtonEventRecord::buttonData);
    c.Method<&ButtonEventRecord::PressedThisFrame>("PressedThisFrame");
    c.Method<&ButtonEventRecord::ReleasedThisFrame>("ReleasedThisFrame");
});

ClassDef<ButtonStateEntry> s_ButtonStateEntry(kUIImageName, kEventSystemsNamespace, "ButtonStateEntry",
                                              [](ClassBuilder<ButtonStateEntry>& c) {
    c.Field("button", &ButtonStateEntry::button);
    c.Field("eventData", &ButtonStateEntry::eventData);
});

ClassDef<MouseButtonStates> s_MouseButtonStates(kUIImageName, kEventSystemsNamespace, "MouseButtonStates",
                                                [](ClassBuilder<MouseButtonStates>& c) {
    c.Field("m_TrackedButtons", &MouseButtonStates::m_TrackedButtons, tressel::kFieldPrivate);
    c.Constructor<&MouseButtonStates::Construct>();
    c.Method<&MouseButtonStates::AnyPressesThisFrame>("AnyPressesThisFrame");
    c.Method<&MouseButtonStates::AnyReleasesThisFrame>("AnyReleasesThisFrame");
    c.Method<&MouseButtonStates::GetButtonState>("GetButtonState");
    c.Method<&MouseButtonStates::SetButtonState>("SetButtonState");
});

ClassDef<PointerInputModuleBase, InputModuleBase> s_PointerInputModuleBase(
    kUIImageName, kEventSystemsNamespace, "PointerInputModuleBase", [](ClassBuilder<PointerInputModuleBase>& c) {
        using P = PointerInputModuleBase;
        c.Field("m_PointerData", &P::m_PointerData, kModuleState);
        c.Field("m_MouseState", &P::m_MouseState, kModuleState);
        c.Constructor<&P::Construct>();
        // The casts pick one overload each. Both are registered under the same name and told apart
        // by argument count, which is why CallGetMousePointerEventData asks for the slot with one
        // argument.
        c.Virtual<static_cast<MouseButtonStates* (P::*)()>(&P::GetMousePointerEventData)>("GetMousePointerEventData");
        c.Virtual<static_cast<MouseButtonStates* (P::*)(int32_t)>(&P::GetMousePointerEventData)>(
            "GetMousePointerEventData");
        c.Virtual<&P::ProcessMove>("ProcessMove");
        c.Virtual<&P::ProcessDrag>("ProcessDrag");
        c.Virtual<&P::IsPointerOverEventSystemObject>("IsPointerOverEventSystemObject");
        c.Virtual<&P::ToString>("ToString");
        c.Method<&P::RemovePointerData>("RemovePointerData");
        c.Method<&P::GetLastPointerEventData>("GetLastPointerEventData");
        c.Method<&P::CopyFromTo>("CopyFromTo");
        c.Method<&P::StateForMouseButton>("StateForMouseButton");
        c.Method<&P::ShouldStartDrag>("ShouldStartDrag");
        c.Method<&P::ClearSelection>("ClearSelection");
        c.Method<&P::DeselectIfSelectionChanged>("DeselectIfSelectionChanged");
    }, tressel::kTypePublic | tressel::kTypeAbstract);

// The property and its enumeration carry the same text.
constexpr const char* kInputModeObsoleteText =
    "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
ClassDef<StandaloneInputModule::InputMode> s_StandaloneInputMode(kUIImageName, kEventSystemsNamespace,
                                                                 "StandaloneInputModule/InputMode",
                                                                 [](ClassBuilder<StandaloneInputModule::InputMode>& c) {
    MovraEngine::DeclareObsolete(c.GetClass(), nullptr, kInputModeObsoleteText);
});

ClassDef<StandaloneInputModule, PointerInputModuleBase> s_StandaloneInputModule(
    kUIImageName, kEventSystemsNamespace, "StandaloneInputModule", [](ClassBuilder<StandaloneInputModule>& c) {
        MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Standalone Input Module");
        using S = StandaloneInputModule;
        c.Field("m_NextAction", &S::m_NextAction, kModuleState);
        c.Field("m_LastMousePosition", &S::m_LastMousePosition, kModuleState);
        c.Field("m_MousePosition", &S::m_MousePosition, kModuleState);
        ModuleStoredField(c.Field("m_HorizontalAxis", &S::m_HorizontalAxis, tressel::kFieldPrivate));
        ModuleStoredField(c.Field("m_VerticalAxis", &S::m_VerticalAxis, tressel::kFieldPrivate));
        ModuleStoredField(c.Field("m_SubmitButton", &S::m_SubmitButton, tressel::kFieldPrivate));
        ModuleStoredField(c.Field("m_CancelButton", &S::m_CancelButton, tressel::kFieldPrivate));
        ModuleStoredField(c.Field("m_InputActionsPerSecond", &S::m_InputActionsPerSecond, tressel::kFieldPrivate));
        ModuleStoredField(
            c.Field("m_AllowActivationOnMobileDevice", &S::m_AllowActivationOnMobileDevice, tressel::kFieldPrivate));
        c.Constructor<&S::Construct>();
        c.Method<&S::get_horizontalAxis>("get_horizontalAxis");
        c.Method<&S::set_horizontalAxis>("set_horizontalAxis");
        c.Method<&S::get_verticalAxis>("get_verticalAxis");
        c.Method<&S::set_verticalAxis>("set_verticalAxis");
        c.Method<&S::get_submitButton>("get_submitButton");
        c.Method<&S::set_submitButton>("set_submitButton");
        c.Method<&S::get_cancelButton>("get_cancelButton");
        c.Method<&S::set_cancelButton>("set_cancelButton");
        c.Method<&S::get_inputActionsPerSecond>("get_inputActionsPerSecond");
        c.Method<&S::set_inputActionsPerSecond>("set_inputActionsPerSecond");
        c.Method<&S::get_allowActivationOnMobileDevice>("get_allowActivationOnMobileDevice");
        c.Method<&S::set_allowActivationOnMobileDevice>("set_allowActivationOnMobileDevice");
        c.Method<&S::get_inputMode>("get_inputMode");
        MovraEngine::DeclareObsolete(c.GetClass(), "inputMode", kInputModeObsoleteText);
        // These overrides are reached through the base class's slots of the same name and argument
        // count, so the text must match the names used by the Call methods of InputModuleBase.
        c.Virtual<&S::UpdateModule>("UpdateModule");
        c.Virtual<&S::IsModuleSupported>("IsModuleSupported");
        c.Virtual<&S::ShouldActivateModule>("ShouldActivateModule");
        c.Virtual<&S::ActivateModule>("ActivateModule");
        c.Virtual<&S::DeactivateModule>("DeactivateModule");
        c.Virtual<&S::Process>("Process");
        c.Method<&S::SendUpdateEventToSelectedObject>("SendUpdateEventToSelectedObject");
        c.Method<&S::SendMoveEventToSelectedObject>("SendMoveEventToSelectedObject");
        c.Method<&S::SendSubmitEventToSelectedObject>("SendSubmitEventToSelectedObject");
        c.Method<&S::AllowMoveEventProcessing>("AllowMoveEventProcessing");
        c.Method<&S::GetRawMoveVector>("GetRawMoveVector");
        c.Method<static_cast<void (S::*)()>(&S::ProcessMouseEvent)>("ProcessMouseEvent");
        c.Method<static_cast<void (S::*)(int32_t)>(&S::ProcessMouseEvent)>("ProcessMouseEvent");
        c.Method<&S::UseMouse>("UseMouse");
        c.Method<&S::ProcessMousePress>("ProcessMousePress");
    });

ClassDef<TouchInputModule, PointerInputModuleBase> s_TouchInputModule(
    kUIImageName, kEventSystemsNamespace, "TouchInputModule", [](ClassBuilder<TouchInputModule>& c) {
        MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Touch Input Module");
        using T = TouchInputModule;
        c.Field("m_LastMousePosition", &T::m_LastMousePosition, kModuleState);
        c.Field("m_MousePosition", &T::m_MousePosition, kModuleState);
        ModuleStoredField(
            c.Field("m_AllowActivationOnStandalone", &T::m_AllowActivationOnStandalone, tressel::kFieldPrivate));
        c.Constructor<&T::Construct>();
        c.Method<&T::get_allowActivationOnStandalone>("get_allowActivationOnStandalone");
        c.Method<&T::set_allowActivationOnStandalone>("set_allowActivationOnStandalone");
        c.Virtual<&T::UpdateModule>("UpdateModule");
        c.Virtual<&T::IsModuleSupported>("IsModuleSupported");
        c.Virtual<&T::ShouldActivateModule>("ShouldActivateModule");
        c.Virtual<&T::DeactivateModule>("DeactivateModule");
        c.Virtual<&T::Process>("Process");
        c.Virtual<&T::ToString>("ToString");
    });

// Uses the engine's own conversion rather than a null test, because a stored reference may outlive
// its object.
bool Live(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

Vector2 MouseXY()
{
    const Vector3 mouse = Input::get_mousePosition();
    return Vector2(mouse.x, mouse.y);
}

bool SameObject(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }

// Settles a platform question in three steps: a test override wins, then the desktop answer
// applies if MOVRA_UI_INPUT_PLATFORM reads desktop, and otherwise the device's own report decides.
// With no override and the variable set to desktop, the mouse counts as present and touch as
// unsupported.
int PlatformAnswer(int overrideValue, bool deviceAnswer, bool desktopAnswer)
{
    if (overrideValue >= 0)
        return overrideValue != 0;
    // Read once, at the first call that gets past the override, and kept for the life of the
    // process: changing the variable later has no effect.
    static const bool desktop = [] {
        const char* platform = std::getenv("MOVRA_UI_INPUT_PLATFORM");
        return platform != nullptr && std::strcmp(platform, "desktop") == 0;
    }();
    return desktop ? desktopAnswer : deviceAnswer;
}

// Removes by shifting: [A, B, C] without index 1 becomes [A, C]. The index is not checked and must
// lie within the list.
void RemovePointerAt(tressel::List<PointerEventInfo*>* list, int32_t index)
{
    PointerEventInfo** items = list->items->Items();
    for (int32_t k = index; k + 1 < list->size; ++k)
        items[k] = items[k + 1];
    // The vacated slot is set to null so that the backing array does not keep the removed pointer
    // reachable, and the version moves on to mark the list as changed.
    items[--list->size] = nullptr;
    ++list->version;
}
} // namespace

bool InputPlatform::IsMousePresent()
{
    return PlatformAnswer(g_MousePresentOverride, Input::get_mouseDeviceAvailable(), true);
}

bool InputPlatform::IsTouchSupported()
{
    return PlatformAnswer(g_TouchSupportedOverride, Input::get_touchInputAvailable(), false);
}

void InputPlatform::OverrideForTests(int mousePresent, int touchSupported)
{
    g_MousePresentOverride = mousePresent;
    g_TouchSupportedOverride = touchSupported;
}

void MouseButtonStates::Construct() { m_TrackedButtons = tressel::NewList<ButtonStateEntry*>(); }

MouseButtonStates* MouseButtonStates::New()
{
    auto* states = static_cast<MouseButtonStates*>(tressel::NewObject(tressel::ClassOf<MouseButtonStates>()));
    states->Construct();
    return states;
}

bool MouseButtonStates::AnyPressesThisFrame()
{
    for (int32_t k = 0; k < m_TrackedButtons->size; ++k)
        if (m_TrackedButtons->items->Items()[k]->eventData->PressedThisFrame())
            return true;
    return false;
}

bool MouseButtonStates::AnyReleasesThisFrame()
{
    for (int32_t k = 0; k < m_TrackedButtons->size; ++k)
        if (m_TrackedButtons->items->Items()[k]->eventData->ReleasedThisFrame())
            return true;
    return false;
}

// Never returns null: a button not asked for before gets a new entry, marked as unchanged. Its
// buttonData stays null until SetButtonState fills it, so it must not be used before then.
ButtonStateEntry* MouseButtonStates::GetButtonState(PointerButton button)
{
    for (int32_t k = 0; k < m_TrackedButtons->size; ++k)
        if (m_TrackedButtons->items->Items()[k]->button == button)
            return m_TrackedButtons->items->Items()[k];
    auto* entry = static_cast<ButtonStateEntry*>(tressel::NewObject(tressel::ClassOf<ButtonStateEntry>()));
    entry->button = button;
    entry->eventData = static_cast<ButtonEventRecord*>(tressel::NewObject(tressel::ClassOf<ButtonEventRecord>()));
    entry->eventData->buttonState = ButtonFrameState::NotChanged;
    entry->eventData->buttonData = nullptr;
    tressel::ListAdd(m_TrackedButtons, entry);
    return entry;
}

void MouseButtonStates::SetButtonState(PointerButton button, ButtonFrameState state, PointerEventInfo* data)
{
    ButtonStateEntry* entry = GetButtonState(button);
    entry->eventData->buttonState = state;
    entry->eventData->buttonData = data;
}

// ---- pointer module base -------------------------------------------------------------

void PointerInputModuleBase::Construct()
{
    InputModuleBase::Construct();
    m_PointerData = tressel::NewList<PointerEventInfo*>();
    m_MouseState = MouseButtonStates::New();
}

// The result tells whether a record was created, not whether one was found: an existing record
// gives false, and so does a missing one when create is false. Only data tells those two apart.
// Callers use true to spot a pointer's first frame and avoid a false jump in its delta.
bool PointerInputModuleBase::GetPointerData(int32_t id, PointerEventInfo*& data, bool create)
{
    for (int32_t k = 0; k < m_PointerData->size; ++k)
    {
        PointerEventInfo* entry = m_PointerData->items->Items()[k];
        if (entry->get_pointerId() == id)
        {
            data = entry;
            return false;
        }
    }
    data = nullptr;
    if (!create)
        return false;
    data = PointerEventInfo::New(m_EventSystem);
    data->set_pointerId(id);
    tressel::ListAdd(m_PointerData, data);
    return true;
}

void PointerInputModuleBase::RemovePointerData(PointerEventInfo* data)
{
    for (int32_t k = 0; k < m_PointerData->size; ++k)
        if (m_PointerData->items->Items()[k]->get_pointerId() == data->get_pointerId())
        {
            RemovePointerAt(m_PointerData, k);
            return;
        }
}

PointerEventInfo* PointerInputModuleBase::GetLastPointerEventData(int32_t id)
{
    PointerEventInfo* data = nullptr;
    GetPointerData(id, data, false);
    return data;
}

bool PointerInputModuleBase::IsPointerOverEventSystemObject(int32_t pointerId)
{
    PointerEventInfo* data = GetLastPointerEventData(pointerId);
    return data != nullptr && Live(data->get_enterTarget());
}

// Carries over what the buttons of one mouse share: place, movement, scroll, hit and hover. Press
// target, drag target and click count are left out, since each button keeps its own gesture.
void PointerInputModuleBase::CopyFromTo(PointerEventInfo* from, PointerEventInfo* to)
{
    to->set_position(from->get_position());
    to->set_delta(from->get_delta());
    to->set_scrollDelta(from->get_scrollDelta());
    to->set_pointerCurrentRaycast(from->get_pointerCurrentRaycast());
    to->set_enterTarget(from->get_enterTarget());
}

ButtonFrameState PointerInputModuleBase::StateForMouseButton(int32_t buttonId)
{
    const bool down = Input::GetMouseButtonDown(buttonId);
    const bool up = Input::GetMouseButtonUp(buttonId);
    // Tested first because a click shorter than a frame sets both flags; either single test would
    // report only half of it.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::NotChanged;
}

// Casts the pointer and stores the first live hit, or an empty entry when there is none. The
// position must be set before the call.
void PointerInputModuleBase::RaycastPointer(PointerEventInfo* data)
{
    if (Live(m_EventSystem))
        m_EventSystem->RaycastAll(data, m_RaycastResultCache);
    else
        tressel::ListClear(m_RaycastResultCache);
    data->set_pointerCurrentRaycast(FindFirstRaycast(m_RaycastResultCache));
    // The list is shared by all pointers of the module, so it is emptied after use; this also
    // stops it from holding on to the objects just hit.
    tressel::ListClear(m_RaycastResultCache);
}

MouseButtonStates* PointerInputModuleBase::GetMousePointerEventData() { return CallGetMousePointerEventData(0); }

MouseButtonStates* PointerInputModuleBase::CallGetMousePointerEventData(int32_t id)
{
    static tressel::Method* const slot =
        Reflection::BaseVirtual(tressel::ClassOf<PointerInputModuleBase>(), "GetMousePointerEventData", 1);
    return Reflection::CallVirtual<MouseButtonStates*>(this, slot, id);
}

void PointerInputModuleBase::CallProcessMove(PointerEventInfo* data)
{
    static tressel::Method* const slot =
        Reflection::BaseVirtual(tressel::ClassOf<PointerInputModuleBase>(), "ProcessMove", 1);
    Reflection::CallVirtual<void>(this, slot, data);
}

void PointerInputModuleBase::CallProcessDrag(PointerEventInfo* data)
{
    static tressel::Method* const slot =
        Reflection::BaseVirtual(tressel::ClassOf<PointerInputModuleBase>(), "ProcessDrag", 1);
    Reflection::CallVirtual<void>(this, slot, data);
}

// Refreshes all three mouse buttons from one cast: the left record reads the mouse and casts, and
// the other two copy it. The delta is taken against the position stored last time, so going from
// (100, 50) to (104, 47) gives (4, -3). The id is not used here, but overrides receive it.
MouseButtonStates* PointerInputModuleBase::GetMousePointerEventData(int32_t)
{
    PointerEventInfo* left = nullptr;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    const Vector2 mouse = MouseXY();
    // A new record has no earlier position to compare with, so it starts at the mouse and its
    // first delta is zero.
    if (created)
        left->set_position(mouse);
    left->set_delta(Vector2(mouse.x - left->get_position().x, mouse.y - left->get_position().y));
    left->set_position(mouse);
    const Vector3 scroll = Input::get_mouseScrollDelta();
    left->set_scrollDelta(Vector2(scroll.x, scroll.y));
    left->set_button(PointerButton::Left);
    RaycastPointer(left);

    PointerEventInfo* right = nullptr;
    GetPointerData(kMouseRightId, right, true);
    CopyFromTo(left, right);
    right->set_button(PointerButton::Right);
    PointerEventInfo* middle = nullptr;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left, middle);
    middle->set_button(PointerButton::Middle);

    m_MouseState->SetButtonState(PointerButton::Left, StateForMouseButton(0), left);
    m_MouseState->SetButtonState(PointerButton::Right, StateForMouseButton(1), right);
    m_MouseState->SetButtonState(PointerButton::Middle, StateForMouseButton(2), middle);
    return m_MouseState;
}

// Fills the record for one finger and reports whether the touch started or ended this frame. A
// finger without a record counts as pressed whatever its phase, so a touch whose first frame was
// missed still gets a press. Both flags are set when an unknown finger is first seen in its ended
// phase.
PointerEventInfo* PointerInputModuleBase::GetTouchPointerEventData(Touch input, bool& pressed, bool& released)
{
    PointerEventInfo* data = nullptr;
    const bool created = GetPointerData(input.get_fingerId(), data, true);
    data->Reset();
    pressed = created || input.get_phase() == kPhaseBegan;
    released = input.get_phase() == kPhaseEnded || input.get_phase() == kPhaseCanceled;
    const Vector2 position = input.get_position();
    if (created)
        data->set_position(position);
    data->set_delta(pressed ? Vector2(0.0f, 0.0f)
                            : Vector2(position.x - data->get_position().x, position.y - data->get_position().y));
    data->set_position(position);
    data->set_button(PointerButton::Left);
    RaycastPointer(data);
    return data;
}

// Compares squares, which avoids a square root. With a threshold of 5, a move of (3, 4) gives 25
// >= 25 and starts the drag, as the limit itself counts.
bool PointerInputModuleBase::ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold,
                                             bool useThreshold)
{
    if (!useThreshold)
        return true;
    const float dx = pressPosition.x - currentPosition.x;
    const float dy = pressPosition.y - currentPosition.y;
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModuleBase::ProcessMove(PointerEventInfo* data)
{
    HandlePointerExitAndEnter(data, data->get_pointerCurrentRaycast().m_GameObject);
}

// Begins a drag once the pointer is far enough from the press position, then sends drag events
// while it moves. Both stages can happen in one call, so the first drag event follows its begin
// event at once. A pointer that has not moved sends nothing.
void PointerInputModuleBase::ProcessDrag(PointerEventInfo* data)
{
    if (!data->IsPointerMoving())
        return;
    const float threshold = Live(m_EventSystem) ? static_cast<float>(m_EventSystem->get_pixelDragThreshold()) : 0.0f;
    if (Live(data->get_dragTarget()) && !data->get_dragging() &&
        ShouldStartDrag(data->get_pressPosition(), data->get_position(), threshold, data->get_dragThresholdEnabled()))
    {
        // The flag is raised after the handlers have run, so a begin handler still sees dragging
        // as false.
        EventDispatch::Execute<BeginDragHandler>(data->get_dragTarget(), data, EventDispatch::get_BeginDragHandler());
        data->set_dragging(true);
    }
    if (data->get_dragging() && Live(data->get_dragTarget()))
    {
        // The drag has taken over from a different object that was pressed. With a button inside a
        // scrolling list, the button gets its pointer up and loses its click, and the list
        // receives the drag. An object that is both press and drag target keeps its click
        // eligibility.
        if (!SameObject(data->get_pressTarget(), data->get_dragTarget()))
        {
            EventDispatch::Execute<PointerUpHandler>(data->get_pressTarget(), data, EventDispatch::get_PointerUpHandler());
            data->set_clickEligible(false);
            data->set_pressTarget(nullptr);
            data->set_rawPressTarget(nullptr);
        }
        EventDispatch::Execute<DragHandler>(data->get_dragTarget(), data, EventDispatch::get_DragHandler());
    }
}

// Sends the exits while the records are still in the list, since the hover targets are stored
// there, then forgets the pointers and clears the selection.
void PointerInputModuleBase::ClearSelection()
{
    BaseEventInfo* base = GetBaseEventData();
    for (int32_t k = 0; k < m_PointerData->size; ++k)
        HandlePointerExitAndEnter(m_PointerData->items->Items()[k], nullptr);
    tressel::ListClear(m_PointerData);
    if (Live(m_EventSystem))
        m_EventSystem->SetSelectedGameObject(nullptr, base);
}

// Clears the selection when the press lands outside the selected object; it never selects the new
// one. A press on a child keeps the selection if the select handler found from there is the
// selected object.
void PointerInputModuleBase::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventInfo* pointerEvent)
{
    if (!Live(m_EventSystem))
        return;
    GameObject* selectHandler = EventDispatch::GetEventHandler<SelectHandler>(currentOverGo);
    if (!SameObject(selectHandler, m_EventSystem->get_currentSelectedGameObject()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

// Begins a gesture from the hit stored by the last cast: resets its fields, sends pointer down,
// counts the click and picks the drag target. The touch step passes true for enterOnPress, because
// a finger has no hover before it lands; the mouse passes false and leaves hover to ProcessMove.
// The object returned may be null.
GameObject* PointerInputModuleBase::ApplyPress(PointerEventInfo* data, bool enterOnPress)
{
    GameObject* over = data->get_pointerCurrentRaycast().m_GameObject;
    data->set_clickEligible(true);
    data->set_delta(Vector2(0.0f, 0.0f));
    data->set_dragging(false);
    data->set_dragThresholdEnabled(true);
    data->set_pressPosition(data->get_position());
    data->set_pointerPressRaycast(data->get_pointerCurrentRaycast());
    // Done before pointer down, so that a down handler which selects its own object does not have
    // that selection cleared again.
    DeselectIfSelectionChanged(over, data);
    if (enterOnPress && !SameObject(data->get_enterTarget(), over))
    {
        HandlePointerExitAndEnter(data, over);
        data->set_enterTarget(over);
    }
    GameObject* pressed =
        EventDispatch::ExecuteHierarchy<PointerDownHandler>(over, data, EventDispatch::get_PointerDownHandler());
    // An object that handles clicks but not presses still becomes the press target; otherwise
    // ApplyRelease would have nothing to match and the click would be lost.
    if (pressed == nullptr)
        pressed = EventDispatch::GetEventHandler<PointerClickHandler>(over);
    const float now = Time::get_unscaledTime();
    if (SameObject(pressed, data->get_lastPressTarget()))
    {
        // Taken before the click time is overwritten with that of this press; a gap at or above
        // the limit starts the count again.
        const float gap = now - data->get_clickTime();
        data->set_clickCount(gap < kMultiClickSeconds ? data->get_clickCount() + 1 : 1);
        data->set_clickTime(now);
    }
    else
    {
        data->set_clickCount(1);
    }
    data->set_pressTarget(pressed);
    data->set_rawPressTarget(over);
    data->set_clickTime(now);
    // Chosen once at press time and kept for the gesture, so the drag stays with this object after
    // the pointer leaves it. The initialize event comes before any drag event, which lets its
    // handler change settings such as the threshold flag set above.
    data->set_dragTarget(EventDispatch::GetEventHandler<DragHandler>(over));
    if (data->get_dragTarget() != nullptr)
        EventDispatch::Execute<InitializePotentialDragHandler>(data->get_dragTarget(), data,
                                                               EventDispatch::get_InitializePotentialDragHandler());
    return over;
}

// Ends the gesture in a fixed order: pointer up, then a click or a drop, then end drag. A click
// needs the click handler under the pointer to be the press target and the press to be still
// eligible. Pressing a button and letting go beside it therefore gives an up but no click.
void PointerInputModuleBase::ApplyRelease(PointerEventInfo* data)
{
    GameObject* over = data->get_pointerCurrentRaycast().m_GameObject;
    EventDispatch::Execute<PointerUpHandler>(data->get_pressTarget(), data, EventDispatch::get_PointerUpHandler());
    GameObject* clickHandler = EventDispatch::GetEventHandler<PointerClickHandler>(over);
    if (SameObject(data->get_pressTarget(), clickHandler) && data->get_clickEligible())
        EventDispatch::Execute<PointerClickHandler>(data->get_pressTarget(), data,
                                                    EventDispatch::get_PointerClickHandler());
    else if (Live(data->get_dragTarget()))
        EventDispatch::ExecuteHierarchy<DropHandler>(over, data, EventDispatch::get_DropHandler());
    data->set_clickEligible(false);
    data->set_pressTarget(nullptr);
    data->set_rawPressTarget(nullptr);
    // The drag target and the flag are cleared only after this, since the test and the handlers
    // still need them.
    if (Live(data->get_dragTarget()) && data->get_dragging())
        EventDispatch::Execute<EndDragHandler>(data->get_dragTarget(), data, EventDispatch::get_EndDragHandler());
    data->set_dragging(false);
    data->set_dragTarget(nullptr);
}

// Writes one line for the module and one for each pointer when tracing is on.
void PointerInputModuleBase::TraceFrame()
{
    if (!EventDispatch::GetTrace())
        return;
    ConsolePrintf("%sevent-trace: frame module %s, %d pointers\n", EventDispatch::TracePrefix().c_str(),
                  tressel::ClassName(reinterpret_cast<tressel::Object*>(this)->klass), m_PointerData->size);
    for (int32_t k = 0; k < m_PointerData->size; ++k)
    {
        PointerEventInfo* data = m_PointerData->items->Items()[k];
        const RaycastEntry hit = data->get_pointerCurrentRaycast();
        const std::string over =
            Live(hit.m_GameObject) ? tressel::StringToUtf8(hit.m_GameObject->get_name()) : std::string("nothing");
        ConsolePrintf("%sevent-trace: pointer %d at (%.0f, %.0f) over '%s' layer %d order %d depth %d distance %.3f "
                      "index %.0f\n",
                      EventDispatch::TracePrefix().c_str(), data->get_pointerId(), data->get_position().x, data->get_position().y, over.c_str(),
                      hit.sortingLayer, hit.sortingOrder, hit.depth, hit.distance, hit.index);
    }
}

tressel::String* PointerInputModuleBase::ToString()
{
    std::string text = "Pointer input module of type: ";
    text += tressel::ClassName(reinterpret_cast<tressel::Object*>(this)->klass);
    text += "\n\n";
    for (int32_t k = 0; k < m_PointerData->size; ++k)
    {
        PointerEventInfo* data = m_PointerData->items->Items()[k];
        if (data == nullptr)
            continue;
        text += "Pointer: ";
        text += std::to_string(data->get_pointerId());
        text += "\n";
        text += tressel::StringToUtf8(data->ToString());
        text += "\n";
    }
    return tressel::NewString(text.c_str());
}

// ---- standalone module ------------------------------------------------------------------

void StandaloneInputModule::Construct()
{
    PointerInputModuleBase::Construct();
    m_NextAction = 0.0f;
    m_LastMousePosition = Vector2(0.0f, 0.0f);
    m_MousePosition = Vector2(0.0f, 0.0f);
    m_HorizontalAxis = tressel::NewString("Horizontal");
    m_VerticalAxis = tressel::NewString("Vertical");
    m_SubmitButton = tressel::NewString("Submit");
    m_CancelButton = tressel::NewString("Cancel");
    m_InputActionsPerSecond = 10.0f;
    m_AllowActivationOnMobileDevice = false;
}

// Keeps the last two mouse positions so that ShouldActivateModule can see movement. The event
// system ticks inactive modules as well, which is how an idle module notices the mouse.
void StandaloneInputModule::UpdateModule()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MouseXY();
}

bool StandaloneInputModule::IsModuleSupported()
{
    return m_AllowActivationOnMobileDevice || InputPlatform::IsMousePresent();
}

// Any sign of use is enough: submit or cancel, an axis off zero, mouse movement or the left
// button. The base test comes first and rules out a disabled module or an inactive object.
bool StandaloneInputModule::ShouldActivateModule()
{
    if (!InputModuleBase::ShouldActivateModule())
        return false;
    const float dx = m_MousePosition.x - m_LastMousePosition.x;
    const float dy = m_MousePosition.y - m_LastMousePosition.y;
    return Input::GetButtonDown(m_SubmitButton) || Input::GetButtonDown(m_CancelButton) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f) || dx * dx + dy * dy > 0.0f ||
           Input::GetMouseButtonDown(0);
}

// Starts from the present mouse position so that old movement does not count as new, then selects
// the current object again or, without one, the first-selected object.
void StandaloneInputModule::ActivateModule()
{
    m_MousePosition = MouseXY();
    m_LastMousePosition = m_MousePosition;
    if (!Live(m_EventSystem))
        return;
    GameObject* toSelect = m_EventSystem->get_currentSelectedGameObject();
    if (toSelect == nullptr)
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventData());
}

void StandaloneInputModule::DeactivateModule() { ClearSelection(); }

// Sends the update event, then navigation, then the mouse events. Once a step reports its event as
// used, the remaining navigation steps are skipped, so a selected object that uses the update
// event also holds back move and submit. The mouse step runs in either case.
void StandaloneInputModule::Process()
{
    if (!Live(m_EventSystem))
        return;
    bool used = SendUpdateEventToSelectedObject();
    if (m_EventSystem->get_sendNavigationEvents())
    {
        if (!used)
            used = SendMoveEventToSelectedObject();
        if (!used)
            SendSubmitEventToSelectedObject();
    }
    ProcessMouseEvent(0);
    TraceFrame();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    BaseEventInfo* data = GetBaseEventData();
    EventDispatch::Execute<UpdateSelectedHandler>(selected, data, EventDispatch::get_UpdateSelectedHandler());
    return data->get_used();
}

// Lets a fresh press through at once and holds back repeats until m_NextAction has passed, so
// quick tapping is not limited by the repeat rate.
bool StandaloneInputModule::AllowMoveEventProcessing(float time)
{
    return Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis) || m_NextAction < time;
}

// A fresh press is stretched to full strength, keeping its sign. A raw value of 0.3 in the press
// frame would fall inside the 0.6 dead zone and give no direction, while 1 gives Right.
Vector2 StandaloneInputModule::GetRawMoveVector()
{
    Vector2 move(Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis));
    if (Input::GetButtonDown(m_HorizontalAxis))
        move.x = move.x < 0.0f ? -1.0f : (move.x > 0.0f ? 1.0f : 0.0f);
    if (Input::GetButtonDown(m_VerticalAxis))
        move.y = move.y < 0.0f ? -1.0f : (move.y > 0.0f ? 1.0f : 0.0f);
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    if (!AllowMoveEventProcessing(time))
        return false;
    const Vector2 move = GetRawMoveVector();
    MoveEventInfo* data = GetMoveEventData(move.x, move.y, kMoveDeadZone);
    // The test is on the vector, not the direction: (0.3, 0) still sends a move event, with
    // direction None.
    if (!Mathf::Approximately(data->get_moveVector().x, 0.0f) || !Mathf::Approximately(data->get_moveVector().y, 0.0f))
        EventDispatch::Execute<MoveHandler>(m_EventSystem->get_currentSelectedGameObject(), data,
                                            EventDispatch::get_MoveHandler());
    // The wait starts again even if no event was sent. At 10 actions per second, a move at 5.0
    // allows the next repeat after 5.1.
    m_NextAction = time + 1.0f / m_InputActionsPerSecond;
    return data->get_used();
}

// Submit and cancel share one data object, and both are sent if both buttons go down in the same
// frame.
bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    BaseEventInfo* data = GetBaseEventData();
    if (Input::GetButtonDown(m_SubmitButton))
        EventDispatch::Execute<SubmitHandler>(selected, data, EventDispatch::get_SubmitHandler());
    if (Input::GetButtonDown(m_CancelButton))
        EventDispatch::Execute<CancelHandler>(selected, data, EventDispatch::get_CancelHandler());
    return data->get_used();
}

bool StandaloneInputModule::UseMouse(bool pressed, bool released, PointerEventInfo* data)
{
    return pressed || released || data->IsPointerMoving() || data->IsScrolling();
}

void StandaloneInputModule::ProcessMouseEvent() { ProcessMouseEvent(0); }

// Refreshes all three buttons, then handles them one after the other. Press and release come
// before the drag step, so a drag target picked by a press is known, and a release ends the drag
// before another drag event could follow. Only the left pointer runs the move step, since the
// three share one position.
void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    MouseButtonStates* states = CallGetMousePointerEventData(id);
    const bool pressed = states->AnyPressesThisFrame();
    const bool released = states->AnyReleasesThisFrame();
    ButtonEventRecord* left = states->GetButtonState(PointerButton::Left)->eventData;
    // An idle mouse sends nothing, although its records and hit were refreshed above. The left
    // record can speak for movement and scrolling because the others copy it.
    if (!UseMouse(pressed, released, left->buttonData))
        return;
    ProcessMousePress(left);
    CallProcessMove(left->buttonData);
    CallProcessDrag(left->buttonData);
    ButtonEventRecord* right = states->GetButtonState(PointerButton::Right)->eventData;
    ProcessMousePress(right);
    CallProcessDrag(right->buttonData);
    ButtonEventRecord* middle = states->GetButtonState(PointerButton::Middle)->eventData;
    ProcessMousePress(middle);
    CallProcessDrag(middle->buttonData);
    const Vector2 scroll = left->buttonData->get_scrollDelta();
    if (!Mathf::Approximately(scroll.x * scroll.x + scroll.y * scroll.y, 0.0f))
    {
        GameObject* target = EventDispatch::GetEventHandler<ScrollHandler>(
            left->buttonData->get_pointerCurrentRaycast().m_GameObject);
        EventDispatch::ExecuteHierarchy<ScrollHandler>(target, left->buttonData, EventDispatch::get_ScrollHandler());
    }
}

// Press is tested before release: if both hold in one frame, the release works on the fields the
// press has just set.
void StandaloneInputModule::ProcessMousePress(ButtonEventRecord* record)
{
    PointerEventInfo* data = record->buttonData;
    if (record->PressedThisFrame())
        ApplyPress(data, false);
    if (record->ReleasedThisFrame())
    {
        ApplyRelease(data);
        GameObject* over = data->get_pointerCurrentRaycast().m_GameObject;
        // The object under the pointer may differ from the one last entered; the hover is then
        // rebuilt in full. Going through null sends exits up the whole old chain and enters up the
        // whole new one, where a direct change would skip the shared ancestors.
        if (!SameObject(over, data->get_enterTarget()))
        {
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, over);
        }
    }
}

// ---- touch module -----------------------------------------------------------------------

void TouchInputModule::Construct()
{
    PointerInputModuleBase::Construct();
    m_LastMousePosition = Vector2(0.0f, 0.0f);
    m_MousePosition = Vector2(0.0f, 0.0f);
    m_AllowActivationOnStandalone = false;
}

void TouchInputModule::UpdateModule()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MouseXY();
}

bool TouchInputModule::IsModuleSupported()
{
    return m_AllowActivationOnStandalone || InputPlatform::IsTouchSupported();
}

// Without touch support, the left mouse button plays the part of one finger. The question is asked
// again at each use, so a test override takes effect at once.
bool TouchInputModule::UseFakeInput() { return !InputPlatform::IsTouchSupported(); }

bool TouchInputModule::ShouldActivateModule()
{
    if (!InputModuleBase::ShouldActivateModule())
        return false;
    if (UseFakeInput())
    {
        const float dx = m_MousePosition.x - m_LastMousePosition.x;
        const float dy = m_MousePosition.y - m_LastMousePosition.y;
        return Input::GetMouseButtonDown(0) || dx * dx + dy * dy > 0.0f;
    }
    const int32_t count = Input::get_touchCount();
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t phase = Input::GetTouch(k).get_phase();
        // A touch in its ended or canceled phase does not wake the module.
        if (phase == kPhaseBegan || phase == kPhaseMoved || phase == kPhaseStationary)
            return true;
    }
    return false;
}

void TouchInputModule::Process()
{
    if (!Live(m_EventSystem))
        return;
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
    TraceFrame();
}

// Press and release go through the same step as a real touch. Move and drag run only while the
// button is held, since a finger that is off the screen has no hover.
void TouchInputModule::FakeTouches()
{
    MouseButtonStates* states = CallGetMousePointerEventData(0);
    ButtonEventRecord* left = states->GetButtonState(PointerButton::Left)->eventData;
    PointerEventInfo* data = left->buttonData;
    if (left->PressedThisFrame())
        data->set_delta(Vector2(0.0f, 0.0f));
    ProcessTouchPress(data, left->PressedThisFrame(), left->ReleasedThisFrame());
    if (Input::GetMouseButton(0))
    {
        CallProcessMove(data);
        CallProcessDrag(data);
    }
}

// Takes the fingers one at a time: the record is filled and cast, press or release applied, and
// then either move and drag or removal follows. A second pass closes the records of fingers that
// are no longer reported.
void TouchInputModule::ProcessTouchEvents()
{
    // Fingers seen this frame; the data of any other finger is for a touch that vanished
    // without an end, and is let go below so that no pointer outlives its finger.
    std::vector<int32_t> seen;
    for (int32_t k = 0; k < Input::get_touchCount(); ++k)
    {
        Touch touch = Input::GetTouch(k);
        seen.push_back(touch.get_fingerId());
        bool pressed = false;
        bool released = false;
        PointerEventInfo* data = GetTouchPointerEventData(touch, pressed, released);
        ProcessTouchPress(data, pressed, released);
        if (!released)
        {
            CallProcessMove(data);
            CallProcessDrag(data);
        }
        else
        {
            RemovePointerData(data); // a lifted finger is forgotten: its next touch starts afresh
        }
    }
    // Walks backwards because RemovePointerAt shifts later entries down: removing index 1 of [A,
    // B, C] puts C at 1, and C has already been visited.
    for (int32_t k = m_PointerData->size - 1; k >= 0; --k)
    {
        PointerEventInfo* data = m_PointerData->items->Items()[k];
        // Records with a negative id are kept, along with those of the fingers seen above. With
        // fingers 0 and 2 recorded and only 2 reported, 0 is closed.
        if (data->get_pointerId() < 0 ||
            std::find(seen.begin(), seen.end(), data->get_pointerId()) != seen.end())
            continue;
        // Up to the press target and the end of a drag, without a click or a drop.
        EventDispatch::Execute<PointerUpHandler>(data->get_pressTarget(), data, EventDispatch::get_PointerUpHandler());
        if (Live(data->get_dragTarget()) && data->get_dragging())
            EventDispatch::Execute<EndDragHandler>(data->get_dragTarget(), data, EventDispatch::get_EndDragHandler());
        EventDispatch::ExecuteHierarchy<PointerExitHandler>(data->get_enterTarget(), data,
                                                            EventDispatch::get_PointerExitHandler());
        RemovePointerAt(m_PointerData, k);
    }
}

// A touch that starts and ends in the same frame gets press and release in that order. The press
// also sends the enters, and the release sends the exit, because a lifted finger hovers over
// nothing.
void TouchInputModule::ProcessTouchPress(PointerEventInfo* data, bool pressed, bool released)
{
    if (pressed)
        ApplyPress(data, true);
    if (released)
    {
        ApplyRelease(data);
        EventDispatch::ExecuteHierarchy<PointerExitHandler>(data->get_enterTarget(), data,
                                                            EventDispatch::get_PointerExitHandler());
        // Cleared so that a record that stays in use, such as that of the faked finger, enters its
        // target again on the next press.
        data->set_enterTarget(nullptr);
    }
}

void TouchInputModule::DeactivateModule() { ClearSelection(); }

// Shows the one faked pointer, if it has been created, or the stored records, depending on the
// input source in use.
tressel::String* TouchInputModule::ToString()
{
    std::string text = UseFakeInput() ? "Input: faked from the mouse" : "Input: touch";
    if (UseFakeInput())
    {
        if (PointerEventInfo* data = GetLastPointerEventData(kMouseLeftId))
        {
            text += "\n";
            text += tressel::StringToUtf8(data->ToString());
        }
    }
    else
    {
        for (int32_t k = 0; k < m_PointerData->size; ++k)
        {
            PointerEventInfo* data = m_PointerData->items->Items()[k];
            text += "\n";
            text += std::to_string(data->get_pointerId());
            text += ": ";
            text += tressel::StringToUtf8(data->ToString());
        }
    }
    return tressel::NewString(text.c_str());
}

namespace detail
{
// As with the other link functions, a reference to this empty body makes a linker take this object
// file from a static library; without one, the class definitions above could be left out of the
// program.
void LinkInputModules() {}
} // namespace detail
} // namespace MovraEngine::UI
