#include "scripting-api/UI/EventSystems/EventSystemBase.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
EventSystem* EventSystem::s_Current = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kAbstractClass = tressel::kTypePublic | tressel::kTypeAbstract;

ClassDef<InputModuleBase, UIComponentBase> s_InputModuleBase(kUIImageName, kEventSystemsNamespace, "InputModuleBase",
                                                             nullptr, kAbstractClass);

ClassDef<RaycasterBase, UIComponentBase> s_RaycasterBase(kUIImageName, kEventSystemsNamespace, "RaycasterBase",
                                                         [](ClassBuilder<RaycasterBase>& c) {
    c.Abstract<void(PointerEventInfo*, tressel::List<RaycastEntry>*)>("Raycast");
    c.Abstract<Camera*()>("get_eventCamera");
    c.Virtual<&RaycasterBase::get_sortOrderPriority>("get_sortOrderPriority");
    c.Virtual<&RaycasterBase::get_renderOrderPriority>("get_renderOrderPriority");
}, kAbstractClass);

ClassDef<EventSystem, UIComponentBase> s_EventSystem(kUIImageName, kEventSystemsNamespace, "EventSystem",
                                                     [](ClassBuilder<EventSystem>& c) {
    constexpr uint16_t kRunTimeState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_CurrentInputModule", &EventSystem::m_CurrentInputModule, kRunTimeState);
    c.Field("m_CurrentSelected", &EventSystem::m_CurrentSelected, kRunTimeState);
    c.Field("m_SelectionGuard", &EventSystem::m_SelectionGuard, kRunTimeState);
    c.Field("m_BaseEventDataCache", &EventSystem::m_BaseEventDataCache, kRunTimeState);
    c.StaticField("s_Current", &EventSystem::s_Current, tressel::kFieldPrivate);
    c.Method<&EventSystem::get_current>("get_current");
    c.Method<&EventSystem::set_current>("set_current");
    c.Method<&EventSystem::get_currentInputModule>("get_currentInputModule");
    c.Method<&EventSystem::get_currentSelectedGameObject>("get_currentSelectedGameObject");
    c.Method<&EventSystem::get_alreadySelecting>("get_alreadySelecting");
    c.Method<static_cast<void (EventSystem::*)(GameObject*, BaseEventInfo*)>(&EventSystem::SetSelectedGameObject)>(
        "SetSelectedGameObject");
    c.Method<static_cast<void (EventSystem::*)(GameObject*)>(&EventSystem::SetSelectedGameObject)>(
        "SetSelectedGameObject");
});

template <class R>
R CallRaycasterVirtual(RaycasterBase* self, const char* name)
{
    return Reflection::CallVirtual<R>(self, Reflection::BaseVirtual(tressel::ClassOf<RaycasterBase>(), name, 0));
}
} // namespace

Camera* RaycasterBase::get_eventCamera() { return CallEventCamera(); }
Camera* RaycasterBase::CallEventCamera() { return CallRaycasterVirtual<Camera*>(this, "get_eventCamera"); }
int32_t RaycasterBase::CallSortOrderPriority() { return CallRaycasterVirtual<int32_t>(this, "get_sortOrderPriority"); }
int32_t RaycasterBase::CallRenderOrderPriority()
{
    return CallRaycasterVirtual<int32_t>(this, "get_renderOrderPriority");
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventInfo* data)
{
    if (m_SelectionGuard)
    {
        const std::string text = "Attempting to select " + tressel::StringToUtf8(ObjectToString(selected)) +
                                 " while already selecting an object.";
        Debug::LogError(tressel::NewString(text.c_str()));
        return;
    }
    m_SelectionGuard = true;
    if (MovraEngine::Object::op_Equality(selected, m_CurrentSelected))
    {
        m_SelectionGuard = false;
        return;
    }
    try
    {
        EventDispatch::Execute<DeselectHandler>(m_CurrentSelected, data, EventDispatch::get_DeselectHandler());
        m_CurrentSelected = selected;
        EventDispatch::Execute<SelectHandler>(m_CurrentSelected, data, EventDispatch::get_SelectHandler());
    }
    catch (...)
    {
        m_SelectionGuard = false;
        throw;
    }
    m_SelectionGuard = false;
}

void EventSystem::SetSelectedGameObject(GameObject* selected)
{
    if (m_BaseEventDataCache == nullptr)
        m_BaseEventDataCache = BaseEventInfo::New(this);
    SetSelectedGameObject(selected, m_BaseEventDataCache);
}

namespace detail
{
void LinkEventSystemBase() {}
} // namespace detail
} // namespace MovraEngine::UI
