/*
 * Supplies the shared behaviour of input modules: binding to the event system, reusable event
 * data, navigation directions and the exit and enter events of a moving pointer. Enabling or
 * disabling a module makes the event system rebuild its module list. The Call methods are the way
 * to reach an override in the object's own class, while the plain methods give the base answers.
 */
#include <string>

#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

namespace MovraEngine::UI
{
namespace
{
bool AliveObject(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Finds the base slot by name and argument count, then calls the override for the object. The slot
// is looked up on each call because operations with the same signature share one instantiation: a
// static slot here would tie Process, UpdateModule and the others to whichever ran first.
template <class R, class... A>
R CallModuleVirtual(InputModuleBase* self, const char* name, A... arguments)
{
    tressel::Method* slot =
        Reflection::BaseVirtual(tressel::ClassOf<InputModuleBase>(), name, static_cast<int>(sizeof...(A)));
    return Reflection::CallVirtual<R>(self, slot, arguments...);
}
} // namespace

void InputModuleBase::Construct()
{
    UIComponentBase::Construct();
    m_RaycastResultCache = tressel::NewList<RaycastEntry>();
    m_MoveEventData = nullptr;
    m_EventSystem = nullptr;
    m_BaseEventData = nullptr;
}

void InputModuleBase::OnEnable()
{
    m_EventSystem = GetComponent<EventSystem>();
    if (!AliveObject(m_EventSystem))
    {
        m_EventSystem = nullptr;
        const std::string text = "An input module needs an EventSystem on its game object: " +
                                 tressel::StringToUtf8(ObjectToString(get_gameObject())) + " sends no events.";
        Debug::LogError(tressel::NewString(text.c_str()));
        return;
    }
    m_EventSystem->UpdateModules();
}

void InputModuleBase::OnDisable()
{
    // The binding is kept; the refresh is what takes this module off the event system's list.
    if (AliveObject(m_EventSystem))
        m_EventSystem->UpdateModules();
}

MoveEventInfo* InputModuleBase::GetMoveEventData(float x, float y, float deadZone)
{
    // One object serves all moves of this module and is refilled on each call, so a handler that
    // needs the values later must copy them.
    if (m_MoveEventData == nullptr)
        m_MoveEventData = MoveEventInfo::New(m_EventSystem);
    m_MoveEventData->Reset();
    m_MoveEventData->set_moveVector(Vector2(x, y));
    m_MoveEventData->set_moveDir(DetermineMoveDirection(x, y, deadZone));
    return m_MoveEventData;
}

BaseEventInfo* InputModuleBase::GetBaseEventData()
{
    if (m_BaseEventData == nullptr)
        m_BaseEventData = BaseEventInfo::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool InputModuleBase::ShouldActivateModule()
{
    if (!get_enabled())
        return false;
    GameObject* owner = get_gameObject();
    return owner != nullptr && owner->get_activeInHierarchy();
}

void InputModuleBase::CallProcess() { CallModuleVirtual<void>(this, "Process"); }
bool InputModuleBase::CallShouldActivateModule() { return CallModuleVirtual<bool>(this, "ShouldActivateModule"); }
bool InputModuleBase::CallIsModuleSupported() { return CallModuleVirtual<bool>(this, "IsModuleSupported"); }
void InputModuleBase::CallDeactivateModule() { CallModuleVirtual<void>(this, "DeactivateModule"); }
void InputModuleBase::CallActivateModule() { CallModuleVirtual<void>(this, "ActivateModule"); }
void InputModuleBase::CallUpdateModule() { CallModuleVirtual<void>(this, "UpdateModule"); }
bool InputModuleBase::CallIsPointerOverEventSystemObject(int32_t pointerId)
{
    return CallModuleVirtual<bool>(this, "IsPointerOverEventSystemObject", pointerId);
}

RaycastEntry InputModuleBase::FindFirstRaycast(tressel::List<RaycastEntry>* candidates)
{
    const int32_t count = tressel::ListCount(candidates);
    for (int32_t k = 0; k < count; ++k)
    {
        RaycastEntry entry = tressel::ListAt(candidates, k);
        if (AliveObject(entry.m_GameObject))
            return entry;
    }
    return RaycastEntry();
}

NavigationDirection InputModuleBase::DetermineMoveDirection(float x, float y)
{
    return DetermineMoveDirection(x, y, kMoveDeadZone);
}

// Compares squared lengths, then lets the larger axis win. With a dead zone of 0.6, (0.5, 0.3)
// gives 0.34 < 0.36 and so None, while (0.5, 0.4) gives 0.41 and so Right. Equal sizes go to the
// vertical axis: (0.5, 0.5) is Up.
NavigationDirection InputModuleBase::DetermineMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    if (std::abs(x) > std::abs(y))
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

GameObject* InputModuleBase::FindCommonRoot(GameObject* a, GameObject* b)
{
    if (!AliveObject(a) || !AliveObject(b))
        return nullptr;
    // Walks up from a and, at each step, through the whole chain of b. The first match is
    // therefore the nearest shared ancestor, or one of the two objects itself.
    for (Transform* t1 = a->get_transform(); t1 != nullptr; t1 = t1->get_parent())
        for (Transform* t2 = b->get_transform(); t2 != nullptr; t2 = t2->get_parent())
            if (MovraEngine::Object::op_Equality(t1, t2))
                return t1->get_gameObject();
    return nullptr;
}

// Moving from A to B under one Panel exits A and enters B, while Panel, the common root, hears
// nothing. With no common root, as when either target is null, the walks run to the top of the
// hierarchy.
void InputModuleBase::HandlePointerExitAndEnter(PointerEventInfo* data, GameObject* newEnterTarget)
{
    GameObject* previous = data->get_enterTarget();
    if (MovraEngine::Object::op_Equality(previous, newEnterTarget))
        return;
    GameObject* root = FindCommonRoot(previous, newEnterTarget);
    Transform* rootTransform = AliveObject(root) ? root->get_transform() : nullptr;
    if (AliveObject(previous))
    {
        for (Transform* t = previous->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (rootTransform != nullptr && MovraEngine::Object::op_Equality(t, rootTransform))
                break;
            EventDispatch::Execute<PointerExitHandler>(t->get_gameObject(), data,
                                                       EventDispatch::get_PointerExitHandler());
        }
    }
    if (AliveObject(newEnterTarget))
    {
        for (Transform* t = newEnterTarget->get_transform();
             t != nullptr && !MovraEngine::Object::op_Equality(t->get_gameObject(), root); t = t->get_parent())
            EventDispatch::Execute<PointerEnterHandler>(t->get_gameObject(), data,
                                                        EventDispatch::get_PointerEnterHandler());
    }
    // Stored last, so the exit and enter handlers still find the previous target in the data.
    data->set_enterTarget(newEnterTarget);
}
} // namespace MovraEngine::UI
