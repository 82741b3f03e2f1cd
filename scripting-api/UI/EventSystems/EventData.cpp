/*
 * Registers and implements the data objects handed along with UI events: a raycast hit, the base
 * event, and its move and pointer variants. An event is made by New, which allocates the managed
 * object and then runs Construct to set its start state. The base event keeps a reference to its
 * event system and forwards questions about the input module and the selection to it. A pointer
 * event keeps two raycast hits, the current one and the one of the press, and derives its cameras
 * from them on request. The ToString methods build UTF-8 text and convert it to a managed string
 * at the end.
 */
#include "scripting-api/UI/EventSystems/EventData.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint16_t kPrivate = tressel::kFieldPrivate;

// The two enums are registered by name alone, without a builder that would declare members.
ClassDef<NavigationDirection> s_NavigationDirection(kUIImageName, kEventSystemsNamespace, "NavigationDirection");
ClassDef<PointerButton> s_PointerButton(kUIImageName, kEventSystemsNamespace, "PointerButton");

// Of the fields, just the game object is private and reached through accessors; the others are
// registered without flags. The strings are the names the managed side knows, so renaming a C++
// member must leave them as they are.
ClassDef<RaycastEntry> s_RaycastEntry(kUIImageName, kEventSystemsNamespace, "RaycastEntry",
                                      [](ClassBuilder<RaycastEntry>& c) {
    c.Field("m_GameObject", &RaycastEntry::m_GameObject, kPrivate);
    c.Field("module", &RaycastEntry::module);
    c.Field("distance", &RaycastEntry::distance);
    c.Field("index", &RaycastEntry::index);
    c.Field("depth", &RaycastEntry::depth);
    c.Field("sortingLayer", &RaycastEntry::sortingLayer);
    c.Field("sortingOrder", &RaycastEntry::sortingOrder);
    c.Field("worldPosition", &RaycastEntry::worldPosition);
    c.Field("worldNormal", &RaycastEntry::worldNormal);
    c.Field("screenPosition", &RaycastEntry::screenPosition);
    c.Method<&RaycastEntry::get_gameObject>("get_gameObject");
    c.Method<&RaycastEntry::set_gameObject>("set_gameObject");
    c.Method<&RaycastEntry::get_isValid>("get_isValid");
    c.Method<&RaycastEntry::Clear>("Clear");
    c.Virtual<&RaycastEntry::ToString>("ToString");
});

// Use, Reset and get_used are virtual, so a derived event can replace them. The accessors for the
// input module and the selection are plain methods, the same for derived events.
ClassDef<BaseEventInfo> s_BaseEventInfo(kUIImageName, kEventSystemsNamespace, "BaseEventInfo",
                                        [](ClassBuilder<BaseEventInfo>& c) {
    c.Field("m_EventSystem", &BaseEventInfo::m_EventSystem, kPrivate);
    c.Field("m_Used", &BaseEventInfo::m_Used, kPrivate);
    c.Constructor<&BaseEventInfo::Construct>();
    c.Virtual<&BaseEventInfo::Use>("Use");
    c.Virtual<&BaseEventInfo::Reset>("Reset");
    c.Virtual<&BaseEventInfo::get_used>("get_used");
    c.Method<&BaseEventInfo::get_currentInputModule>("get_currentInputModule");
    c.Method<&BaseEventInfo::get_selectedObject>("get_selectedObject");
    c.Method<&BaseEventInfo::set_selectedObject>("set_selectedObject");
});

ClassDef<MoveEventInfo, BaseEventInfo> s_MoveEventInfo(kUIImageName, kEventSystemsNamespace, "MoveEventInfo",
                                                       [](ClassBuilder<MoveEventInfo>& c) {
    c.Field("m_MoveVector", &MoveEventInfo::m_MoveVector, kPrivate);
    c.Field("m_MoveDir", &MoveEventInfo::m_MoveDir, kPrivate);
    c.Constructor<&MoveEventInfo::Construct>();
    c.Method<&MoveEventInfo::get_moveVector>("get_moveVector");
    c.Method<&MoveEventInfo::set_moveVector>("set_moveVector");
    c.Method<&MoveEventInfo::get_moveDir>("get_moveDir");
    c.Method<&MoveEventInfo::set_moveDir>("set_moveDir");
});

// Fields are private, and scripts work through the get_ and set_ pairs. A new property needs its
// field entry, both accessor entries and a start value in Construct.
ClassDef<PointerEventInfo, BaseEventInfo> s_PointerEventInfo(kUIImageName, kEventSystemsNamespace, "PointerEventInfo",
                                                             [](ClassBuilder<PointerEventInfo>& c) {
    using P = PointerEventInfo;
    c.Field("m_PressTarget", &P::m_PressTarget, kPrivate);
    c.Field("m_EnterTarget", &P::m_EnterTarget, kPrivate);
    c.Field("m_LastPressTarget", &P::m_LastPressTarget, kPrivate);
    c.Field("m_RawPressTarget", &P::m_RawPressTarget, kPrivate);
    c.Field("m_DragTarget", &P::m_DragTarget, kPrivate);
    c.Field("m_PointerCurrentRaycast", &P::m_PointerCurrentRaycast, kPrivate);
    c.Field("m_PointerPressRaycast", &P::m_PointerPressRaycast, kPrivate);
    c.Field("m_ClickEligible", &P::m_ClickEligible, kPrivate);
    c.Field("m_PointerId", &P::m_PointerId, kPrivate);
    c.Field("m_Position", &P::m_Position, kPrivate);
    c.Field("m_Delta", &P::m_Delta, kPrivate);
    c.Field("m_PressPosition", &P::m_PressPosition, kPrivate);
    c.Field("m_WorldPosition", &P::m_WorldPosition, kPrivate);
    c.Field("m_WorldNormal", &P::m_WorldNormal, kPrivate);
    c.Field("m_ClickTime", &P::m_ClickTime, kPrivate);
    c.Field("m_ClickCount", &P::m_ClickCount, kPrivate);
    c.Field("m_ScrollDelta", &P::m_ScrollDelta, kPrivate);
    c.Field("m_DragThresholdEnabled", &P::m_DragThresholdEnabled, kPrivate);
    c.Field("m_Dragging", &P::m_Dragging, kPrivate);
    c.Field("m_Button", &P::m_Button, kPrivate);
    c.Constructor<&P::Construct>();
    c.Method<&P::get_pressTarget>("get_pressTarget");
    c.Method<&P::set_pressTarget>("set_pressTarget");
    c.Method<&P::get_enterTarget>("get_enterTarget");
    c.Method<&P::set_enterTarget>("set_enterTarget");
    c.Method<&P::get_lastPressTarget>("get_lastPressTarget");
    c.Method<&P::set_lastPressTarget>("set_lastPressTarget");
    c.Method<&P::get_rawPressTarget>("get_rawPressTarget");
    c.Method<&P::set_rawPressTarget>("set_rawPressTarget");
    c.Method<&P::get_dragTarget>("get_dragTarget");
    c.Method<&P::set_dragTarget>("set_dragTarget");
    c.Method<&P::get_pointerCurrentRaycast>("get_pointerCurrentRaycast");
    c.Method<&P::set_pointerCurrentRaycast>("set_pointerCurrentRaycast");
    c.Method<&P::get_pointerPressRaycast>("get_pointerPressRaycast");
    c.Method<&P::set_pointerPressRaycast>("set_pointerPressRaycast");
    c.Method<&P::get_clickEligible>("get_clickEligible");
    c.Method<&P::set_clickEligible>("set_clickEligible");
    c.Method<&P::get_pointerId>("get_pointerId");
    c.Method<&P::set_pointerId>("set_pointerId");
    c.Method<&P::get_position>("get_position");
    c.Method<&P::set_position>("set_position");
    c.Method<&P::get_delta>("get_delta");
    c.Method<&P::set_delta>("set_delta");
    c.Method<&P::get_pressPosition>("get_pressPosition");
    c.Method<&P::set_pressPosition>("set_pressPosition");
    c.Method<&P::get_worldPosition>("get_worldPosition");
    c.Method<&P::set_worldPosition>("set_worldPosition");
    c.Method<&P::get_worldNormal>("get_worldNormal");
    c.Method<&P::set_worldNormal>("set_worldNormal");
    // The obsolete mark is attached to the property name, without the get_ prefix, and its message
    // sends callers to the position held in one of the two raycasts. The accessors stay
    // registered, so existing scripts can still call them.
    MovraEngine::DeclareObsolete(c.GetClass(), "worldPosition",
                                 "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition");
    MovraEngine::DeclareObsolete(c.GetClass(), "worldNormal",
                                 "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal");
    c.Method<&P::get_clickTime>("get_clickTime");
    c.Method<&P::set_clickTime>("set_clickTime");
    c.Method<&P::get_clickCount>("get_clickCount");
    c.Method<&P::set_clickCount>("set_clickCount");
    c.Method<&P::get_scrollDelta>("get_scrollDelta");
    c.Method<&P::set_scrollDelta>("set_scrollDelta");
    c.Method<&P::get_dragThresholdEnabled>("get_dragThresholdEnabled");
    c.Method<&P::set_dragThresholdEnabled>("set_dragThresholdEnabled");
    c.Method<&P::get_dragging>("get_dragging");
    c.Method<&P::set_dragging>("set_dragging");
    c.Method<&P::get_button>("get_button");
    c.Method<&P::set_button>("set_button");
    c.Method<&P::IsPointerMoving>("IsPointerMoving");
    c.Method<&P::IsScrolling>("IsScrolling");
    c.Method<&P::get_enterCamera>("get_enterCamera");
    c.Method<&P::get_pressCamera>("get_pressCamera");
    c.Virtual<&P::ToString>("ToString");
});

// The overloads turn a managed object or a vector into UTF-8 text, so the ToString methods below
// can join all values as std::string. An object is passed to ObjectToString as it is, null
// included.
std::string AsText(tressel::Object* value) { return tressel::StringToUtf8(ObjectToString(value)); }

std::string AsText(Vector2 value) { return tressel::StringToUtf8(value.ToString()); }
std::string AsText(Vector3 value) { return tressel::StringToUtf8(value.ToString()); }

// Gives null both when no raycaster was recorded and when the recorded one has since been
// destroyed; the engine's own test covers the two cases, which a comparison with nullptr would
// not.
Camera* CameraOfRaycaster(RaycasterBase* module)
{
    if (!MovraEngine::Object::op_Implicit(module))
        return nullptr;
    return module->CallEventCamera();
}
} // namespace

// A hit needs both the raycaster that produced it and the object it struck, and both must still be
// alive. A stored hit can therefore turn invalid later without being written to.
bool RaycastEntry::get_isValid()
{
    return MovraEngine::Object::op_Implicit(module) && MovraEngine::Object::op_Implicit(m_GameObject);
}

void RaycastEntry::Clear()
{
    *this = RaycastEntry();
    // Must follow the assignment, which overwrites the whole struct. A cleared entry thus has an
    // upward normal and is not valid, having lost its module and object.
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
}

tressel::String* RaycastEntry::ToString()
{
    // Module and object are tested once up front, because either may be null or destroyed. Lines
    // that would have to call into them are then printed with an empty value, so the text has the
    // same labels in the same order for any entry.
    const bool hasModule = MovraEngine::Object::op_Implicit(module);
    std::string text;
    const bool hasObject = MovraEngine::Object::op_Implicit(m_GameObject);
    text += "gameObject: " + (hasObject ? tressel::StringToUtf8(m_GameObject->get_name()) : "") + "\n";
    text += "camera: " + (hasModule ? AsText(module->get_camera()) : "") + "\n";
    text += "distance: " + std::to_string(distance) + "\n";
    text += "index: " + std::to_string(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + AsText(worldNormal) + "\n";
    text += "worldPosition: " + AsText(worldPosition) + "\n";
    text += "screenPosition: " + AsText(screenPosition) + "\n";
    text += "sortOrderPriority: " + (hasModule ? std::to_string(module->CallSortOrderPriority()) : "") + "\n";
    text += "renderOrderPriority: " + (hasModule ? std::to_string(module->CallRenderOrderPriority()) : "") +
            "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    // The last line has no line break after it, unlike the text of a pointer event.
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return tressel::NewString(text.c_str());
}

// Sets the used flag to false, so a new event starts out unused. The event system may be null
// here; that shows up later, when a property that needs it is read.
void BaseEventInfo::Construct(EventSystem* eventSystem)
{
    m_EventSystem = eventSystem;
    m_Used = false;
}

// Allocation and construction are separate steps, and the object must not be handed out between
// them. Derived events have their own New, since this one allocates the class of the base event.
BaseEventInfo* BaseEventInfo::New(EventSystem* eventSystem)
{
    auto* data = static_cast<BaseEventInfo*>(tressel::NewObject(tressel::ClassOf<BaseEventInfo>()));
    data->Construct(eventSystem);
    return data;
}

InputModuleBase* BaseEventInfo::get_currentInputModule()
{
    // Null raises the managed null reference exception, as a script would expect from the same
    // access, instead of crashing in native code. The two selection accessors below do the same.
    if (m_EventSystem == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return m_EventSystem->get_currentInputModule();
}

GameObject* BaseEventInfo::get_selectedObject()
{
    if (m_EventSystem == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return m_EventSystem->get_currentSelectedGameObject();
}

void BaseEventInfo::set_selectedObject(GameObject* value)
{
    if (m_EventSystem == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The selection lives in the event system, not in this event; the event passes itself along as
    // the data for the change.
    m_EventSystem->SetSelectedGameObject(value, this);
}

void MoveEventInfo::Construct(EventSystem* eventSystem)
{
    // The base part is set first, then the move starts as a zero vector with direction None. The
    // two are separate fields, and nothing here derives one from the other.
    BaseEventInfo::Construct(eventSystem);
    m_MoveVector = Vector2(0.0f, 0.0f);
    m_MoveDir = NavigationDirection::None;
}

MoveEventInfo* MoveEventInfo::New(EventSystem* eventSystem)
{
    auto* data = static_cast<MoveEventInfo*>(tressel::NewObject(tressel::ClassOf<MoveEventInfo>()));
    data->Construct(eventSystem);
    return data;
}

// Gives every field a defined start value. Most are null, zero or false; the exceptions to watch
// are the pointer id of -1, the drag threshold, which starts enabled, and the left button. The
// press target is written directly, because its setter would first compare with the old value and
// move it into the last press target.
void PointerEventInfo::Construct(EventSystem* eventSystem)
{
    BaseEventInfo::Construct(eventSystem);
    m_PressTarget = nullptr;
    m_EnterTarget = nullptr;
    m_LastPressTarget = nullptr;
    m_RawPressTarget = nullptr;
    m_DragTarget = nullptr;
    m_PointerCurrentRaycast = RaycastEntry();
    m_PointerPressRaycast = RaycastEntry();
    m_ClickEligible = false;
    m_PointerId = -1;
    m_Position = Vector2(0.0f, 0.0f);
    m_Delta = Vector2(0.0f, 0.0f);
    m_PressPosition = Vector2(0.0f, 0.0f);
    m_WorldPosition = Vector3(0.0f, 0.0f, 0.0f);
    m_WorldNormal = Vector3(0.0f, 0.0f, 0.0f);
    m_ClickTime = 0.0f;
    m_ClickCount = 0;
    m_ScrollDelta = Vector2(0.0f, 0.0f);
    m_DragThresholdEnabled = true;
    m_Dragging = false;
    m_Button = PointerButton::Left;
}

// Allocates the pointer class itself, so the object has room for the fields that Construct writes.
PointerEventInfo* PointerEventInfo::New(EventSystem* eventSystem)
{
    auto* data = static_cast<PointerEventInfo*>(tressel::NewObject(tressel::ClassOf<PointerEventInfo>()));
    data->Construct(eventSystem);
    return data;
}

// Remembers the previous target on a real change. Going from A to B leaves last = A and press = B;
// setting B again returns early, so last stays A instead of becoming B. Setting null afterwards
// gives last = B, which is how the last target outlives the release.
void PointerEventInfo::set_pressTarget(GameObject* value)
{
    if (MovraEngine::Object::op_Equality(m_PressTarget, value))
        return;
    // The old target must be saved before the next line overwrites it.
    m_LastPressTarget = m_PressTarget;
    m_PressTarget = value;
}

// Neither camera is stored: each is looked up from its raycast at the time of the call, so it
// follows changes to that raycast and is null while there is no live raycaster. During a drag
// across raycasters the two can differ.
Camera* PointerEventInfo::get_enterCamera() { return CameraOfRaycaster(m_PointerCurrentRaycast.module); }
Camera* PointerEventInfo::get_pressCamera() { return CameraOfRaycaster(m_PointerPressRaycast.module); }

// A summary for debugging rather than a full dump: the button, click count and raycasts, among
// others, are left out. Booleans are spelled True and False, as managed code prints them.
tressel::String* PointerEventInfo::ToString()
{
    std::string text;
    text += "position: " + AsText(m_Position) + "\n";
    text += "delta: " + AsText(m_Delta) + "\n";
    text += "clickEligible: " + std::string(m_ClickEligible ? "True" : "False") + "\n";
    text += "enterTarget: " + AsText(m_EnterTarget) + "\n";
    text += "pressTarget: " + AsText(m_PressTarget) + "\n";
    text += "lastPressTarget: " + AsText(m_LastPressTarget) + "\n";
    text += "dragTarget: " + AsText(m_DragTarget) + "\n";
    text += "dragThresholdEnabled: " + std::string(m_DragThresholdEnabled ? "True" : "False") + "\n";
    return tressel::NewString(text.c_str());
}

namespace detail
{
// Empty on purpose of linking: a reference to it keeps this object file, and with it the static
// class definitions above, in the program.
void LinkEventData() {}
} // namespace detail
} // namespace MovraEngine::UI
