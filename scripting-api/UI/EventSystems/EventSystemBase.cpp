/*
 * Keeps the UI selection, gathers raycast hits in order and chooses the input module that
 * processes each update. Raycasters enter a shared static registry when enabled and leave it when
 * disabled; RaycastAll walks that registry and sorts the hits with RaycastComparer. UpdateModules
 * fills the module list, and Update then works from that list, so it must run before a new module
 * can be chosen. Selection changes send deselect and select events through EventDispatch. The
 * class definitions near the top expose all this to scripts, whose overrides are reached through
 * virtual slots.
 */
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

#include <algorithm>
#include <string>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
// The one event system whose Update does any work. OnEnable claims it only when it is null or
// holds a dead object, so enabling a second event system does not displace the first.
EventSystem* EventSystem::s_Current = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kAbstractClass = tressel::kTypePublic | tressel::kTypeAbstract;

// Process is abstract, so a concrete module has to supply it, while the Virtual entries have a
// native body that a derived class may replace.
ClassDef<InputModuleBase, UIComponentBase> s_InputModuleBase(kUIImageName, kEventSystemsNamespace, "InputModuleBase",
                                                             [](ClassBuilder<InputModuleBase>& c) {
    using M = InputModuleBase;
    // These fields are caches and links filled in while running, so they are kept out of stored
    // scene data.
    constexpr uint16_t kRunTimeState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_RaycastResultCache", &M::m_RaycastResultCache, kRunTimeState);
    c.Field("m_MoveEventData", &M::m_MoveEventData, kRunTimeState);
    c.Field("m_EventSystem", &M::m_EventSystem, kRunTimeState);
    c.Field("m_BaseEventData", &M::m_BaseEventData, kRunTimeState);
    c.Constructor<&M::Construct>();
    c.Abstract<void()>("Process");
    c.Virtual<&M::GetMoveEventData>("GetMoveEventData");
    c.Virtual<&M::GetBaseEventData>("GetBaseEventData");
    c.Virtual<&M::IsPointerOverEventSystemObject>("IsPointerOverEventSystemObject");
    c.Virtual<&M::ShouldActivateModule>("ShouldActivateModule");
    c.Virtual<&M::DeactivateModule>("DeactivateModule");
    c.Virtual<&M::ActivateModule>("ActivateModule");
    c.Virtual<&M::UpdateModule>("UpdateModule");
    c.Virtual<&M::IsModuleSupported>("IsModuleSupported");
    c.Virtual<&M::OnEnable>("OnEnable");
    c.Virtual<&M::OnDisable>("OnDisable");
    c.Method<&M::get_eventSystem>("get_eventSystem");
    c.Method<&M::FindFirstRaycast>("FindFirstRaycast");
    // Both overloads share one managed name. The cast selects which one is meant, since the bare
    // member name would be ambiguous as a template argument.
    c.Method<static_cast<NavigationDirection (*)(float, float)>(&M::DetermineMoveDirection)>(
        "DetermineMoveDirection");
    c.Method<static_cast<NavigationDirection (*)(float, float, float)>(&M::DetermineMoveDirection)>(
        "DetermineMoveDirection");
    c.Method<&M::FindCommonRoot>("FindCommonRoot");
    c.Method<&M::HandlePointerExitAndEnter>("HandlePointerExitAndEnter");
}, kAbstractClass);

ClassDef<RaycasterBase, UIComponentBase> s_RaycasterBase(kUIImageName, kEventSystemsNamespace, "RaycasterBase",
                                                         [](ClassBuilder<RaycasterBase>& c) {
    c.Abstract<void(PointerEventInfo*, tressel::List<RaycastEntry>*)>("Raycast");
    c.Abstract<Camera*()>("get_eventCamera");
    c.Virtual<&RaycasterBase::get_priority>("get_priority");
    MovraEngine::DeclareObsolete(c.GetClass(), "priority", "Please use sortOrderPriority and renderOrderPriority");
    c.Virtual<&RaycasterBase::get_sortOrderPriority>("get_sortOrderPriority");
    c.Virtual<&RaycasterBase::get_renderOrderPriority>("get_renderOrderPriority");
    c.Virtual<&RaycasterBase::OnEnable>("OnEnable");
    c.Virtual<&RaycasterBase::OnDisable>("OnDisable");
}, kAbstractClass);

// Abstract together with sealed is how .NET metadata describes a static class: it can be neither
// instantiated nor derived from.
ClassDef<RaycasterRegistry> s_RaycasterRegistry(kUIImageName, kEventSystemsNamespace, "RaycasterRegistry",
                                                [](ClassBuilder<RaycasterRegistry>& c) {
    c.StaticField("s_Raycasters", &RaycasterRegistry::s_Raycasters, tressel::kFieldPrivate);
    c.Method<&RaycasterRegistry::AddRaycaster>("AddRaycaster");
    c.Method<&RaycasterRegistry::RemoveRaycaster>("RemoveRaycaster");
    c.Method<&RaycasterRegistry::GetRaycasters>("GetRaycasters");
}, tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed);

// Compares addresses instead of using op_Equality, so an entry is found by identity whatever the
// state of its engine object. Answers -1 when it is absent.
int32_t IndexOfRaycaster(tressel::List<RaycasterBase*>* list, RaycasterBase* raycaster)
{
    for (int32_t k = 0; k < list->size; ++k)
        if (list->items->Items()[k] == raycaster)
            return k;
    return -1;
}

// Private fields that scene data stores.
void StoredField(tressel::FieldBuilder field)
{
    // If the attribute class does not resolve, the field is still registered, just without the
    // attribute.
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

ClassDef<EventSystem, UIComponentBase> s_EventSystem(kUIImageName, kEventSystemsNamespace, "EventSystem",
                                                     [](ClassBuilder<EventSystem>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Event System");
    using E = EventSystem;
    constexpr uint16_t kRunTimeState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_InputModules", &E::m_InputModules, kRunTimeState);
    c.Field("m_CurrentInputModule", &E::m_CurrentInputModule, kRunTimeState);
    // Data saved under the older name m_Selected still loads into this field.
    StoredField(c.Field("m_FirstSelected", &E::m_FirstSelected, tressel::kFieldPrivate).FormerlySerializedAs("m_Selected"));
    // The registered name has a lower-case s, unlike the C++ member. Stored data goes by the
    // registered name, so changing it would need a FormerlySerializedAs like the field above.
    StoredField(c.Field("m_sendNavigationEvents", &E::m_SendNavigationEvents, tressel::kFieldPrivate));
    StoredField(c.Field("m_DragThreshold", &E::m_DragThreshold, tressel::kFieldPrivate));
    c.Field("m_CurrentSelected", &E::m_CurrentSelected, kRunTimeState);
    c.Field("m_SelectionGuard", &E::m_SelectionGuard, kRunTimeState);
    c.Field("m_BaseEventDataCache", &E::m_BaseEventDataCache, kRunTimeState);
    c.StaticField("s_Current", &E::s_Current, tressel::kFieldPrivate);
    c.Constructor<&E::Construct>();
    c.Method<&E::get_current>("get_current");
    c.Method<&E::set_current>("set_current");
    c.Method<&E::get_sendNavigationEvents>("get_sendNavigationEvents");
    c.Method<&E::set_sendNavigationEvents>("set_sendNavigationEvents");
    c.Method<&E::get_pixelDragThreshold>("get_pixelDragThreshold");
    c.Method<&E::set_pixelDragThreshold>("set_pixelDragThreshold");
    c.Method<&E::get_firstSelectedGameObject>("get_firstSelectedGameObject");
    c.Method<&E::set_firstSelectedGameObject>("set_firstSelectedGameObject");
    c.Method<&E::get_lastSelectedGameObject>("get_lastSelectedGameObject");
    MovraEngine::DeclareObsolete(c.GetClass(), "lastSelectedGameObject", "lastSelectedGameObject is no longer supported");
    c.Method<&E::get_currentInputModule>("get_currentInputModule");
    c.Method<&E::get_currentSelectedGameObject>("get_currentSelectedGameObject");
    c.Method<&E::get_alreadySelecting>("get_alreadySelecting");
    c.Method<static_cast<void (E::*)(GameObject*, BaseEventInfo*)>(&E::SetSelectedGameObject)>(
        "SetSelectedGameObject");
    c.Method<static_cast<void (E::*)(GameObject*)>(&E::SetSelectedGameObject)>("SetSelectedGameObject");
    c.Method<&E::UpdateModules>("UpdateModules");
    c.Method<&E::RaycastAll>("RaycastAll");
    c.Method<static_cast<bool (E::*)(int32_t)>(&E::IsPointerOverEventSystemObject)>(
        "IsPointerOverEventSystemObject");
    c.Method<static_cast<bool (E::*)()>(&E::IsPointerOverEventSystemObject)>("IsPointerOverEventSystemObject");
    c.Method<&E::RaycastComparer>("RaycastComparer");
    c.Virtual<&E::OnEnable>("OnEnable");
    c.Virtual<&E::OnDisable>("OnDisable");
    c.Method<&E::Update>("Update");
    c.Virtual<&E::ToString>("ToString");
});

// For getters only: the 0 is the parameter count used to find the slot, where Raycast below passes
// 2. The call goes through the slot, so an override in a derived class is the one that runs.
template <class R>
R CallRaycasterVirtual(RaycasterBase* self, const char* name)
{
    return Reflection::CallVirtual<R>(self, Reflection::BaseVirtual(tressel::ClassOf<RaycasterBase>(), name, 0));
}
} // namespace

tressel::List<RaycasterBase*>* RaycasterRegistry::s_Raycasters = nullptr;

// Creates the list on first use, so callers get a list without depending on any start-up order.
tressel::List<RaycasterBase*>* RaycasterRegistry::GetRaycasters()
{
    if (s_Raycasters == nullptr)
        s_Raycasters = tressel::NewList<RaycasterBase*>();
    return s_Raycasters;
}

void RaycasterRegistry::AddRaycaster(RaycasterBase* raycaster)
{
    tressel::List<RaycasterBase*>* list = GetRaycasters();
    // A raycaster enabled twice is still listed once; a second entry would make RaycastAll collect
    // its hits twice.
    if (IndexOfRaycaster(list, raycaster) < 0)
        tressel::ListAdd(list, raycaster);
}

void RaycasterRegistry::RemoveRaycaster(RaycasterBase* raycaster)
{
    tressel::List<RaycasterBase*>* list = GetRaycasters();
    const int32_t index = IndexOfRaycaster(list, raycaster);
    if (index < 0)
        return;
    RaycasterBase** items = list->items->Items();
    // Closes the gap by shifting, which keeps the order of registration. Removing index 1 from A,
    // B, C leaves A, C and a size of 2.
    for (int32_t k = index; k + 1 < list->size; ++k)
        items[k] = items[k + 1];
    // The vacated slot is cleared so that the array does not keep the removed raycaster reachable.
    // The version goes up because the items were changed directly, without the list functions.
    items[--list->size] = nullptr;
    ++list->version;
}

void RaycasterBase::OnEnable() { RaycasterRegistry::AddRaycaster(this); }
void RaycasterBase::OnDisable() { RaycasterRegistry::RemoveRaycaster(this); }

void RaycasterBase::CallRaycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    // The slot is looked up on the first call and kept. It belongs to the base class, and the
    // override is resolved for each object at the call.
    static tressel::Method* slot = Reflection::BaseVirtual(tressel::ClassOf<RaycasterBase>(), "Raycast", 2);
    Reflection::CallVirtual<void>(this, slot, data, results);
}

// The managed getter is abstract, so a native caller that lands here is sent on to the override.
Camera* RaycasterBase::get_eventCamera() { return CallEventCamera(); }
Camera* RaycasterBase::CallEventCamera() { return CallRaycasterVirtual<Camera*>(this, "get_eventCamera"); }
int32_t RaycasterBase::CallSortOrderPriority() { return CallRaycasterVirtual<int32_t>(this, "get_sortOrderPriority"); }
int32_t RaycasterBase::CallRenderOrderPriority()
{
    return CallRaycasterVirtual<int32_t>(this, "get_renderOrderPriority");
}

// Moves the selection in a fixed order: deselect event to the old object, change of the field,
// select event to the new one. Both events carry the same data object. Selecting what is already
// selected sends nothing.
void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventInfo* data)
{
    // Reached when an OnDeselect or OnSelect handler tries to select something itself. The nested
    // request is logged and dropped, and the outer change carries on.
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
        // Set between the two events: an OnDeselect handler still sees the old object as current,
        // an OnSelect handler already sees the new one.
        m_CurrentSelected = selected;
        EventDispatch::Execute<SelectHandler>(m_CurrentSelected, data, EventDispatch::get_SelectHandler());
    }
    catch (...)
    {
        // Without this reset an exception would leave the guard set and every later selection
        // would be refused. The selection is not rolled back: a throw after the assignment leaves
        // the new object selected.
        m_SelectionGuard = false;
        throw;
    }
    m_SelectionGuard = false;
}

void EventSystem::SetSelectedGameObject(GameObject* selected)
{
    // Made once and reused for later selections, so a handler that keeps the data holds an object
    // shared with the events that follow.
    if (m_BaseEventDataCache == nullptr)
        m_BaseEventDataCache = BaseEventInfo::New(this);
    SetSelectedGameObject(selected, m_BaseEventDataCache);
}

namespace
{
// Used in place of a plain null check, since a pointer can outlast the engine object it refers to.
bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Answers -1, 0 or 1 for ascending order. Callers that want the larger value first swap the
// arguments.
template <class T>
int32_t CompareKeys(T lhs, T rhs)
{
    return lhs == rhs ? 0 : (lhs < rhs ? -1 : 1);
}

void RemoveListEntryAt(tressel::List<InputModuleBase*>* list, int32_t index)
{
    InputModuleBase** items = list->items->Items();
    for (int32_t k = index; k + 1 < list->size; ++k)
        items[k] = items[k + 1];
    items[--list->size] = nullptr;
    ++list->version;
}
} // namespace

void EventSystem::Construct()
{
    UIComponentBase::Construct();
    m_InputModules = tressel::NewList<InputModuleBase*>();
    m_CurrentInputModule = nullptr;
    m_FirstSelected = nullptr;
    // Starting values for a new event system; of the fields set here, only the first selected
    // object, this flag and the drag threshold are marked as stored in scene data.
    m_SendNavigationEvents = true;
    m_DragThreshold = 5;
    m_CurrentSelected = nullptr;
    m_SelectionGuard = false;
    m_BaseEventDataCache = nullptr;
}

void EventSystem::UpdateModules()
{
    if (m_InputModules == nullptr)
        m_InputModules = tressel::NewList<InputModuleBase*>();
    GetComponents<InputModuleBase>(m_InputModules);
    // Walks backwards because each removal shifts the later entries down. With entries 1 and 2 of
    // three inactive, 2 goes first and then 1, and none is skipped.
    for (int32_t k = m_InputModules->size - 1; k >= 0; --k)
    {
        InputModuleBase* module = m_InputModules->items->Items()[k];
        if (!Alive(module) || !module->CallIsActive())
            RemoveListEntryAt(m_InputModules, k);
    }
}

// Negative means lhs comes first. Keys are tried from the strongest down, and the first that
// differs decides: camera depth, sort priority and render priority, then sorting layer, sorting
// order, depth, distance and index. Hits of the same raycaster start at the sorting layer, as the
// first three belong to the module.
int32_t EventSystem::RaycastComparer(RaycastEntry lhs, RaycastEntry rhs)
{
    if (!MovraEngine::Object::op_Equality(lhs.module, rhs.module))
    {
        Camera* lhsCamera = Alive(lhs.module) ? lhs.module->CallEventCamera() : nullptr;
        Camera* rhsCamera = Alive(rhs.module) ? rhs.module->CallEventCamera() : nullptr;
        // Depth counts only when both raycasters have a live camera. If either has none, or the
        // depths match, the priorities decide.
        if (Alive(lhsCamera) && Alive(rhsCamera) && lhsCamera->get_depth() != rhsCamera->get_depth())
        {
            // The higher camera depth comes first.
            const float l = lhsCamera->get_depth();
            const float r = rhsCamera->get_depth();
            return l < r ? 1 : (l == r ? 0 : -1);
        }
        // A hit whose module is dead ranks at the lowest priority, and no call is made on the
        // module.
        const int32_t lhsSort = Alive(lhs.module) ? lhs.module->CallSortOrderPriority() : RaycasterBase::kLowestPriority;
        const int32_t rhsSort = Alive(rhs.module) ? rhs.module->CallSortOrderPriority() : RaycasterBase::kLowestPriority;
        // The swapped arguments put the higher priority first: lhs 10 against rhs 0 becomes
        // CompareKeys(0, 10), which is -1.
        if (lhsSort != rhsSort)
            return CompareKeys(rhsSort, lhsSort);
        const int32_t lhsRender =
            Alive(lhs.module) ? lhs.module->CallRenderOrderPriority() : RaycasterBase::kLowestPriority;
        const int32_t rhsRender =
            Alive(rhs.module) ? rhs.module->CallRenderOrderPriority() : RaycasterBase::kLowestPriority;
        if (lhsRender != rhsRender)
            return CompareKeys(rhsRender, lhsRender);
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
        return CompareKeys(rhs.sortingLayer, lhs.sortingLayer);
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareKeys(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareKeys(rhs.depth, lhs.depth);
    // The arguments are not swapped here, so the nearer hit wins: 2 against 5 gives -1.
    if (lhs.distance != rhs.distance)
        return CompareKeys(lhs.distance, rhs.distance);
    // The lower index settles a full tie. std::sort is not stable, so without this key equal hits
    // could come out in any order.
    return CompareKeys(lhs.index, rhs.index);
}

// Replaces the contents of the caller's list with the hits of all live, active raycasters, best
// first.
void EventSystem::RaycastAll(PointerEventInfo* data, tressel::List<RaycastEntry>* results)
{
    tressel::ListClear(results);
    tressel::List<RaycasterBase*>* raycasters = RaycasterRegistry::GetRaycasters();
    // The count is read again on each pass, so a raycaster appended to the registry during a
    // Raycast call is visited in the same walk.
    for (int32_t k = 0; k < tressel::ListCount(raycasters); ++k)
    {
        RaycasterBase* raycaster = tressel::ListAt(raycasters, k);
        if (!Alive(raycaster) || !raycaster->CallIsActive())
            continue;
        raycaster->CallRaycast(data, results);
    }
    if (results->size > 1)
    {
        // Fetched only after the raycasts, because appending hits may have moved the list to a
        // larger array. The sort covers size entries, not the spare capacity behind them.
        RaycastEntry* items = results->items->Items();
        std::sort(items, items + results->size,
                  [](const RaycastEntry& a, const RaycastEntry& b) { return RaycastComparer(a, b) < 0; });
        // Sorting in place bypasses the list functions, so the version is raised by hand.
        ++results->version;
    }
}

bool EventSystem::IsPointerOverEventSystemObject(int32_t pointerId)
{
    // With no live module in charge there is nothing to ask, and the pointer counts as over
    // nothing.
    if (!Alive(m_CurrentInputModule))
        return false;
    return m_CurrentInputModule->CallIsPointerOverEventSystemObject(pointerId);
}

void EventSystem::OnEnable()
{
    if (!Alive(s_Current))
        s_Current = this;
}

// Shuts down the active module and gives up the current place if this object holds it. No
// successor is picked: s_Current stays null until it is set again, for instance by another event
// system's OnEnable.
void EventSystem::OnDisable()
{
    if (Alive(m_CurrentInputModule))
    {
        m_CurrentInputModule->CallDeactivateModule();
        m_CurrentInputModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
}

// Deactivates the old module before activating the new one. The field changes last, so during both
// calls m_CurrentInputModule still names the old module. Asking for the current module does
// nothing, so it is not activated twice. A null module only deactivates.
void EventSystem::ChangeEventModule(InputModuleBase* module)
{
    if (m_CurrentInputModule == module)
        return;
    if (Alive(m_CurrentInputModule))
        m_CurrentInputModule->CallDeactivateModule();
    if (module != nullptr)
        module->CallActivateModule();
    m_CurrentInputModule = module;
}

// Runs in three stages: update the modules, choose one, let it process. It does nothing unless
// this is the current event system.
void EventSystem::Update()
{
    if (s_Current != this || m_InputModules == nullptr)
        return;
    // Live modules are updated whether or not they are current, and before the choice, so each can
    // refresh its state before it is asked whether it should activate.
    for (int32_t k = 0; k < m_InputModules->size; ++k)
    {
        InputModuleBase* module = m_InputModules->items->Items()[k];
        if (Alive(module))
            module->CallUpdateModule();
    }
    bool changed = false;
    // List order is the priority: the first supported module that wants to be active wins and ends
    // the search, even if it is already current. With A before B, B current and both willing, A
    // takes over and neither processes in this update.
    for (int32_t k = 0; k < m_InputModules->size; ++k)
    {
        InputModuleBase* module = m_InputModules->items->Items()[k];
        if (!Alive(module) || !module->CallIsModuleSupported() || !module->CallShouldActivateModule())
            continue;
        if (m_CurrentInputModule != module)
        {
            ChangeEventModule(module);
            changed = true;
        }
        break;
    }
    // Nothing is current and no module asked to be, so the first supported one is activated as a
    // fallback. The return keeps it from processing before the next update. A module that is
    // already current stays when no other asks.
    if (m_CurrentInputModule == nullptr)
    {
        for (int32_t k = 0; k < m_InputModules->size; ++k)
        {
            InputModuleBase* module = m_InputModules->items->Items()[k];
            if (Alive(module) && module->CallIsModuleSupported())
            {
                ChangeEventModule(module);
                return;
            }
        }
    }
    // A module activated this frame processes from the next one. A module without an
    // event system of its own never processes.
    if (!changed && Alive(m_CurrentInputModule) && Alive(m_CurrentInputModule->m_EventSystem))
        m_CurrentInputModule->CallProcess();
}

tressel::String* EventSystem::ToString()
{
    std::string text = "Selected: " + tressel::StringToUtf8(ObjectToString(m_CurrentSelected)) + "\n\n\n";
    // A dead module is reported as "No module", the same as having none.
    text += Alive(m_CurrentInputModule) ? tressel::StringToUtf8(ObjectToString(m_CurrentInputModule))
                                        : std::string("No module");
    return tressel::NewString(text.c_str());
}

namespace detail
{
// Empty by design: referring to it keeps this object file, and so the class definitions above, in
// a program linked from static libraries.
void LinkEventSystemBase() {}
} // namespace detail
} // namespace MovraEngine::UI
