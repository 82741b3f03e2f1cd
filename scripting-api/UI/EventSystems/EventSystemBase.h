#pragma once
// The event system, the input module base, the raycaster base and the raycaster registry:
// one current event system ticks its input modules each frame, activates one and lets it
// process; it owns the selection and casts pointers through every enabled raycaster.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/EventSystems/EventData.h"

namespace MovraEngine
{
struct Camera;
}

namespace MovraEngine::UI
{
struct BaseEventInfo;
struct PointerEventInfo;
struct RaycastEntry;

// An input module turns the platform's raw input into UI events. Modules live on the
// event system's object: the event system ticks them all, activates one and lets it process.
struct InputModuleBase : UIComponentBase
{
    tressel::List<RaycastEntry>* m_RaycastResultCache;
    MoveEventInfo* m_MoveEventData;
    EventSystem* m_EventSystem;
    BaseEventInfo* m_BaseEventData;

    static constexpr float kMoveDeadZone = 0.6f;

    void Construct();
    EventSystem* get_eventSystem() { return m_EventSystem; }
    // Binds the module to the event system on its object. Without one the module logs an
    // error once and stays unbound: it is never processed and sends nothing.
    void OnEnable();
    void OnDisable();

    // The base answers of the virtual operations.
    MoveEventInfo* GetMoveEventData(float x, float y, float deadZone);
    BaseEventInfo* GetBaseEventData();
    bool IsPointerOverEventSystemObject(int32_t) { return false; }
    bool ShouldActivateModule();
    void DeactivateModule() {}
    void ActivateModule() {}
    void UpdateModule() {}
    bool IsModuleSupported() { return true; }

    // The overrides for this object's class.
    void CallProcess();
    bool CallShouldActivateModule();
    bool CallIsModuleSupported();
    void CallDeactivateModule();
    void CallActivateModule();
    void CallUpdateModule();
    bool CallIsPointerOverEventSystemObject(int32_t pointerId);

    // The first entry whose object is alive; an all-zero entry when there is none.
    static RaycastEntry FindFirstRaycast(tressel::List<RaycastEntry>* candidates);
    static NavigationDirection DetermineMoveDirection(float x, float y);
    static NavigationDirection DetermineMoveDirection(float x, float y, float deadZone);
    // The nearest object whose transform is an ancestor-or-self of both; null without one.
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
    // Exits innermost first up to (not including) the common root, then enters likewise.
    void HandlePointerExitAndEnter(PointerEventInfo* data, GameObject* newEnterTarget);
};

// A raycaster turns a pointer's position into hits on the objects it knows. It is in the
// registry exactly while it is enabled; derived classes that override OnEnable or
// OnDisable call these first.
struct RaycasterBase : UIComponentBase
{
    static constexpr int32_t kLowestPriority = INT32_MIN;

    void OnEnable();
    void OnDisable();
    // Virtual: appends this raycaster's hits to the list (abstract).
    void CallRaycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results);

    // Virtual: the camera the raycaster casts with (abstract).
    Camera* get_eventCamera();
    // Obsolete: always 0; the two priorities below order the hits.
    int32_t get_priority() { return 0; }
    int32_t get_sortOrderPriority() { return kLowestPriority; }
    int32_t get_renderOrderPriority() { return kLowestPriority; }
    // The overrides for this object's class.
    Camera* CallEventCamera();
    int32_t CallSortOrderPriority();
    int32_t CallRenderOrderPriority();
};

// The enabled raycasters in the order they were enabled (re-enabling moves one to the end).
struct RaycasterRegistry : tressel::Object
{
    static tressel::List<RaycasterBase*>* s_Raycasters;
    static void AddRaycaster(RaycasterBase* raycaster);
    static void RemoveRaycaster(RaycasterBase* raycaster);
    // The live list: callers read it; only the two calls above change it.
    static tressel::List<RaycasterBase*>* GetRaycasters();
};

struct EventSystem : UIComponentBase
{
    tressel::List<InputModuleBase*>* m_InputModules;
    InputModuleBase* m_CurrentInputModule;
    GameObject* m_FirstSelected;
    bool m_SendNavigationEvents;
    int32_t m_DragThreshold;
    GameObject* m_CurrentSelected;
    bool m_SelectionGuard;
    BaseEventInfo* m_BaseEventDataCache;

    static EventSystem* s_Current;
    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }

    void Construct();
    bool get_sendNavigationEvents() { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    GameObject* get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value) { m_FirstSelected = value; }
    // Obsolete: always null.
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    InputModuleBase* get_currentInputModule() { return m_CurrentInputModule; }
    GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    bool get_alreadySelecting() { return m_SelectionGuard; }
    // Deselect handlers of the old selection, then select handlers of the new one, with
    // the data given; a call made while a selection runs logs an error and does nothing.
    void SetSelectedGameObject(GameObject* selected, BaseEventInfo* data);
    void SetSelectedGameObject(GameObject* selected);

    // Refills the module list from the object's components, keeping live, active ones.
    void UpdateModules();
    // Casts through every active raycaster in registry order and sorts the hits.
    void RaycastAll(PointerEventInfo* data, tressel::List<RaycastEntry>* results);
    bool IsPointerOverEventSystemObject(int32_t pointerId);
    bool IsPointerOverEventSystemObject() { return IsPointerOverEventSystemObject(-1); }
    // Negative when lhs comes first.
    static int32_t RaycastComparer(RaycastEntry lhs, RaycastEntry rhs);

    void OnEnable();
    void OnDisable();
    // Ticks the modules, chooses the active one and lets it process (current system only).
    void Update();
    tressel::String* ToString();

private:
    void ChangeEventModule(InputModuleBase* module);
};

namespace detail
{
void LinkEventSystemBase();
}
} // namespace MovraEngine::UI
