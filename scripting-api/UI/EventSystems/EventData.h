#pragma once
// The data an event carries to its handlers. BaseEventInfo carries only the event
// system; MoveEventInfo a navigation move; PointerEventInfo is the state of one pointer
// kept across frames (what it is over, pressed, drags, its clicks). RaycastEntry is one
// hit of a raycaster, copied by value.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Camera;
}

namespace MovraEngine::UI
{
struct EventSystem;
struct InputModuleBase;
struct RaycasterBase;

enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

struct RaycastEntry
{
    GameObject* m_GameObject = nullptr;
    RaycasterBase* module = nullptr;
    float distance = 0.0f;
    float index = 0.0f;
    int32_t depth = 0;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition{0.0f, 0.0f, 0.0f};
    Vector3 worldNormal{0.0f, 0.0f, 0.0f};
    Vector2 screenPosition{0.0f, 0.0f};

    GameObject* get_gameObject() { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = value; }
    // Both the raycaster and the object are alive.
    bool get_isValid();
    // Everything zero or null, except the normal, which points up.
    void Clear();
    tressel::String* ToString();
};

struct BaseEventInfo : tressel::Object
{
    EventSystem* m_EventSystem;
    bool m_Used;

    void Construct(EventSystem* eventSystem);
    static BaseEventInfo* New(EventSystem* eventSystem);
    void Use() { m_Used = true; }
    void Reset() { m_Used = false; }
    bool get_used() { return m_Used; }
    InputModuleBase* get_currentInputModule();
    GameObject* get_selectedObject();
    // Asks the event system to select the object, with this data for the select and
    // deselect handlers.
    void set_selectedObject(GameObject* value);
};

struct MoveEventInfo : BaseEventInfo
{
    Vector2 m_MoveVector;
    NavigationDirection m_MoveDir;

    void Construct(EventSystem* eventSystem);
    static MoveEventInfo* New(EventSystem* eventSystem);
    Vector2 get_moveVector() { return m_MoveVector; }
    void set_moveVector(Vector2 value) { m_MoveVector = value; }
    NavigationDirection get_moveDir() { return m_MoveDir; }
    void set_moveDir(NavigationDirection value) { m_MoveDir = value; }
};

struct PointerEventInfo : BaseEventInfo
{
    GameObject* m_PressTarget;
    GameObject* m_EnterTarget;
    GameObject* m_LastPressTarget;
    GameObject* m_RawPressTarget;
    GameObject* m_DragTarget;
    RaycastEntry m_PointerCurrentRaycast;
    RaycastEntry m_PointerPressRaycast;
    bool m_ClickEligible;
    int32_t m_PointerId;
    Vector2 m_Position;
    Vector2 m_Delta;
    Vector2 m_PressPosition;
    Vector3 m_WorldPosition;
    Vector3 m_WorldNormal;
    float m_ClickTime;
    int32_t m_ClickCount;
    Vector2 m_ScrollDelta;
    bool m_DragThresholdEnabled;
    bool m_Dragging;
    PointerButton m_Button;

    void Construct(EventSystem* eventSystem);
    static PointerEventInfo* New(EventSystem* eventSystem);

    GameObject* get_pressTarget() { return m_PressTarget; }
    // A different object (null included) moves the current one to lastPressTarget.
    void set_pressTarget(GameObject* value);
    GameObject* get_enterTarget() { return m_EnterTarget; }
    void set_enterTarget(GameObject* value) { m_EnterTarget = value; }
    GameObject* get_lastPressTarget() { return m_LastPressTarget; }
    void set_lastPressTarget(GameObject* value) { m_LastPressTarget = value; }
    GameObject* get_rawPressTarget() { return m_RawPressTarget; }
    void set_rawPressTarget(GameObject* value) { m_RawPressTarget = value; }
    GameObject* get_dragTarget() { return m_DragTarget; }
    void set_dragTarget(GameObject* value) { m_DragTarget = value; }
    RaycastEntry get_pointerCurrentRaycast() { return m_PointerCurrentRaycast; }
    void set_pointerCurrentRaycast(RaycastEntry value) { m_PointerCurrentRaycast = value; }
    RaycastEntry get_pointerPressRaycast() { return m_PointerPressRaycast; }
    void set_pointerPressRaycast(RaycastEntry value) { m_PointerPressRaycast = value; }
    bool get_clickEligible() { return m_ClickEligible; }
    void set_clickEligible(bool value) { m_ClickEligible = value; }
    int32_t get_pointerId() { return m_PointerId; }
    void set_pointerId(int32_t value) { m_PointerId = value; }
    Vector2 get_position() { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    Vector2 get_delta() { return m_Delta; }
    void set_delta(Vector2 value) { m_Delta = value; }
    Vector2 get_pressPosition() { return m_PressPosition; }
    void set_pressPosition(Vector2 value) { m_PressPosition = value; }
    // Obsolete stored values that nothing in the library writes; the hits of
    // pointerCurrentRaycast and pointerPressRaycast carry the real ones.
    Vector3 get_worldPosition() { return m_WorldPosition; }
    void set_worldPosition(Vector3 value) { m_WorldPosition = value; }
    Vector3 get_worldNormal() { return m_WorldNormal; }
    void set_worldNormal(Vector3 value) { m_WorldNormal = value; }
    float get_clickTime() { return m_ClickTime; }
    void set_clickTime(float value) { m_ClickTime = value; }
    int32_t get_clickCount() { return m_ClickCount; }
    void set_clickCount(int32_t value) { m_ClickCount = value; }
    Vector2 get_scrollDelta() { return m_ScrollDelta; }
    void set_scrollDelta(Vector2 value) { m_ScrollDelta = value; }
    bool get_dragThresholdEnabled() { return m_DragThresholdEnabled; }
    void set_dragThresholdEnabled(bool value) { m_DragThresholdEnabled = value; }
    bool get_dragging() { return m_Dragging; }
    void set_dragging(bool value) { m_Dragging = value; }
    PointerButton get_button() { return m_Button; }
    void set_button(PointerButton value) { m_Button = value; }

    bool IsPointerMoving() { return m_Delta.get_sqrMagnitude() > 0.0f; }
    bool IsScrolling() { return m_ScrollDelta.get_sqrMagnitude() > 0.0f; }
    // The event camera of the raycaster of the current (press) hit; null when that
    // raycaster is null or destroyed.
    Camera* get_enterCamera();
    Camera* get_pressCamera();
    tressel::String* ToString();
};

namespace detail
{
void LinkEventData();
}
} // namespace MovraEngine::UI
