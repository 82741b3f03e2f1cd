#pragma once
// The least forms of the event system, the input module base and the raycaster base:
// the members the event data and dispatch rely on. The rest of these components
// (module ticking, the raycaster registry, pointer casting) comes with their own work.
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/UI/Core/UIComponentBase.h"

namespace MovraEngine
{
struct Camera;
}

namespace MovraEngine::UI
{
struct BaseEventInfo;
struct PointerEventInfo;
struct RaycastEntry;

struct InputModuleBase : UIComponentBase
{
};

struct RaycasterBase : UIComponentBase
{
    static constexpr int32_t kLowestPriority = INT32_MIN;

    // Virtual: the camera the raycaster casts with (abstract).
    Camera* get_eventCamera();
    int32_t get_sortOrderPriority() { return kLowestPriority; }
    int32_t get_renderOrderPriority() { return kLowestPriority; }
    // The overrides for this object's class.
    Camera* CallEventCamera();
    int32_t CallSortOrderPriority();
    int32_t CallRenderOrderPriority();
};

struct EventSystem : UIComponentBase
{
    InputModuleBase* m_CurrentInputModule;
    GameObject* m_CurrentSelected;
    bool m_SelectionGuard;
    BaseEventInfo* m_BaseEventDataCache;

    static EventSystem* s_Current;
    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }

    InputModuleBase* get_currentInputModule() { return m_CurrentInputModule; }
    GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    bool get_alreadySelecting() { return m_SelectionGuard; }
    // Deselect handlers of the old selection, then select handlers of the new one, with
    // the data given; a call made while a selection runs logs an error and does nothing.
    void SetSelectedGameObject(GameObject* selected, BaseEventInfo* data);
    void SetSelectedGameObject(GameObject* selected);
};

namespace detail
{
void LinkEventSystemBase();
}
} // namespace MovraEngine::UI
