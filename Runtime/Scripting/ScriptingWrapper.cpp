#include "Runtime/Scripting/ScriptingWrapper.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/WrapperChangedHook.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "base/Logging.h"

namespace
{
constexpr int kWrapperMovraBehaviourClassId = 114;
constexpr int kHideFlagDontSave = 4;
// Up to this many candidates stay on the stack (count × 8 + 15 within 1,999 bytes).
constexpr size_t kStackCandidates = 248;
// How far ahead a search walk asks for the objects (and their game objects) it reads next.
constexpr size_t kSearchPrefetchAhead = 8;

uint32_t CreateHandle(void* managed) { return ScriptApi::NewGCHandle(static_cast<ScriptingObjectPtr>(managed)); }
void FreeHandle(uint32_t handle) { ScriptApi::FreeGCHandle(handle); }
void* GetCachedPtr(void* managed) { return ScriptApi::GetCachedNativePtr(static_cast<ScriptingObjectPtr>(managed)); }
void SetCachedPtr(void* managed, void* native)
{
    if (managed != nullptr)
        ScriptApi::SetCachedNativePtr(static_cast<ScriptingObjectPtr>(managed), static_cast<::Object*>(native));
}
int32_t GetInstanceId(void* managed) { return ScriptApi::GetInstanceID(static_cast<ScriptingObjectPtr>(managed)); }

// A filed script behaviour: the object and its behaviour view, asked once when it is filed
// (none for a subclass's own class ID, which a search treats as a plain component).
struct FiledBehaviour
{
    ::Object* object;
    MovraBehaviour* behaviour;
};

// The script behaviours with a managed instance, filed by the instance's class as wrappers are
// bound and unbound (an object's destruction unbinds its wrapper), so that a search for a
// script class reads the lists of that class and its subclasses instead of asking every
// behaviour. A list is put in instance-id order when a search finds it changed.
class ScriptBehaviourFiles
{
public:
    void Changed(::Object* object, void* previous, void* managed)
    {
        if (!IsDerivedFrom(object->GetClassID(), kWrapperMovraBehaviourClassId))
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (previous != nullptr)
            Unfile(object);
        if (managed == nullptr)
            return;
        const ScriptingClassPtr klass = ScriptApi::ObjectClass(static_cast<ScriptingObjectPtr>(managed));
        size_t index = 0;
        while (index < m_Lists.size() && m_Lists[index].klass != klass)
            ++index;
        if (index == m_Lists.size())
            m_Lists.push_back(List{klass, {}, true});
        List& list = m_Lists[index];
        list.sorted = list.sorted && (list.objects.empty() ||
                                      list.objects.back().object->GetInstanceID() < object->GetInstanceID());
        m_Where[object] = Place{static_cast<uint32_t>(index), static_cast<uint32_t>(list.objects.size())};
        MovraBehaviour* behaviour = object->GetClassID() == kWrapperMovraBehaviourClassId
                                        ? dynamic_cast<MovraBehaviour*>(object)
                                        : nullptr;
        list.objects.push_back(FiledBehaviour{object, behaviour});
    }

    // The filed behaviours whose instance is of `klass` or a subclass, in instance-id order.
    void Collect(ScriptingClassPtr klass, std::vector<FiledBehaviour>& out)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t total = out.size();
        for (const List& list : m_Lists)
            if (!list.objects.empty() && ScriptApi::IsSubclassOf(list.klass, klass))
                total += list.objects.size();
        out.reserve(total);
        size_t sources = 0;
        for (size_t index = 0; index < m_Lists.size(); ++index)
        {
            List& list = m_Lists[index];
            if (list.objects.empty() || !ScriptApi::IsSubclassOf(list.klass, klass))
                continue;
            Sort(list, static_cast<uint32_t>(index));
            // Only objects in the instance-id table are found (an unregistered one has id 0).
            for (const FiledBehaviour& filed : list.objects)
                if (filed.object->GetInstanceID() != 0)
                    out.push_back(filed);
            ++sources;
        }
        if (sources > 1)
            std::sort(out.begin(), out.end(), ByInstanceID);
    }

private:
    struct List
    {
        ScriptingClassPtr klass;
        std::vector<FiledBehaviour> objects;
        bool sorted;
    };
    struct Place
    {
        uint32_t list;
        uint32_t slot;
    };

    static bool ByInstanceID(const FiledBehaviour& a, const FiledBehaviour& b)
    {
        return a.object->GetInstanceID() < b.object->GetInstanceID();
    }

    // The first read of each object in a search: the objects are asked for ahead of the walk,
    // so that their lines arrive together instead of one miss after another.
    static bool InInstanceIdOrder(const std::vector<FiledBehaviour>& objects)
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (i + kSearchPrefetchAhead < objects.size())
                __builtin_prefetch(objects[i + kSearchPrefetchAhead].object);
            if (i > 0 && ByInstanceID(objects[i], objects[i - 1]))
                return false;
        }
        return true;
    }

    void Unfile(::Object* object)
    {
        auto it = m_Where.find(object);
        if (it == m_Where.end())
            return;
        List& list = m_Lists[it->second.list];
        const uint32_t slot = it->second.slot;
        const FiledBehaviour moved = list.objects.back();
        list.objects[slot] = moved;
        list.objects.pop_back();
        if (moved.object != object)
        {
            m_Where[moved.object].slot = slot;
            list.sorted = false;
        }
        m_Where.erase(it);
    }

    void Sort(List& list, uint32_t index)
    {
        // Identifiers can be given again after filing (a loaded object's), so the order is checked.
        if (list.sorted && InInstanceIdOrder(list.objects))
            return;
        std::sort(list.objects.begin(), list.objects.end(), ByInstanceID);
        for (uint32_t slot = 0; slot < list.objects.size(); ++slot)
            m_Where[list.objects[slot].object] = Place{index, slot};
        list.sorted = true;
    }

    std::mutex m_Mutex;
    std::vector<List> m_Lists;
    std::unordered_map<::Object*, Place> m_Where;
};

ScriptBehaviourFiles& FiledScriptBehaviours()
{
    // Never destroyed: objects unbind their wrappers until the very end of the process.
    static ScriptBehaviourFiles* files = new ScriptBehaviourFiles();
    return *files;
}

void WrapperChanged(::Object* object, void* previous, void* managed)
{
    FiledScriptBehaviours().Changed(object, previous, managed);
}

const ScriptingObjectCallbacks kCallbacks = {&CreateHandle, &FreeHandle, &GetCachedPtr, &SetCachedPtr,
                                             &GetInstanceId};

// Whether a component belongs to the loaded scenes' visible, live set; `behaviour` is its script
// behaviour view when its class is the script behaviour class itself, else null.
bool ComponentCountsInScenes(::Object* object, MovraBehaviour* behaviour)
{
    if ((object->GetHideFlags() & kHideFlagDontSave) != 0)
        return false;
    if (behaviour != nullptr && behaviour->IsDestroying())
        return false;
    // Components carry no destruction mark of their own: one of a game object being
    // destroyed is being destroyed with it.
    Movra::GameObject* gameObject = static_cast<Movra::Component*>(object)->GetGameObject();
    if (gameObject != nullptr && !gameObject->IsDestroying() && gameObject->IsActive())
        return true;
    // A scriptable object lives outside the scenes' hierarchy and always counts.
    return behaviour != nullptr && behaviour->GetScriptKind() == kScriptKindScriptableObject;
}

// Whether an object belongs to the loaded scenes' visible, live set. `component` tells that the
// object's class is known to derive from Component, so that its class is not asked again.
bool CountsInScenes(::Object* object, bool component)
{
    if ((object->GetHideFlags() & kHideFlagDontSave) != 0)
        return false;
    if (!component && object->GetClassID() == Movra::GameObject::kClassId)
    {
        Movra::GameObject* gameObject = static_cast<Movra::GameObject*>(object);
        return !gameObject->IsDestroying() && gameObject->IsActive();
    }
    if (component || IsDerivedFrom(object->GetClassID(), Movra::Component::kClassId))
        return ComponentCountsInScenes(object, object->GetClassID() == kWrapperMovraBehaviourClassId
                                                   ? dynamic_cast<MovraBehaviour*>(object)
                                                   : nullptr);
    return true;
}
} // namespace

void InstallScriptingObjectCallbacks()
{
    SetScriptingObjectCallbacks(&kCallbacks);
    SetWrapperChangedHook(&WrapperChanged);
}

ScriptingObjectPtr GetScriptingWrapper(::Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* managed = object->GetManagedObject())
        return static_cast<ScriptingObjectPtr>(managed);
    if (object->GetClassID() == kWrapperMovraBehaviourClassId)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptApi::NewWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, ::Object* object)
{
    LockObjectMap();
    if (void* bound = object->GetManagedObject())
    {
        // Another caller won; the new wrapper is left to the collector.
        UnlockObjectMap();
        return static_cast<ScriptingObjectPtr>(bound);
    }
    ScriptApi::SetCachedNativePtr(wrapper, object);
    ScriptApi::SetInstanceID(wrapper, object->GetInstanceID());
    object->SetManagedWrapper(wrapper);
    UnlockObjectMap();
    return wrapper;
}

ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetScriptingWrapper(PPtrResolve(instanceID));
}

ScriptingObjectPtr GetTrackedReferenceWrapper(TrackedReferenceHolder* holder, ScriptingClassPtr klass)
{
    if (holder == nullptr)
        return nullptr;
    uint32_t handle = static_cast<uint32_t>(holder->m_GCHandle);
    if (handle != 0)
    {
        if (ScriptingObjectPtr target = ScriptApi::GCHandleTarget(handle))
            return target;
        ScriptApi::FreeGCHandle(handle);
        holder->m_GCHandle = 0;
    }
    // The holder's address is written into the new object: a class without room for it is refused.
    if (klass == nullptr ||
        ScriptApi::ClassInstanceSize(klass) < kTrackedReferenceHolderOffset + static_cast<int>(sizeof(void*)))
    {
        ErrorStringMsg("Managed class %s has no room for its native record", klass ? ScriptApi::ClassName(klass) : "(null)");
        return nullptr;
    }
    ScriptingObjectPtr object = ScriptApi::NewObject(klass);
    if (object == nullptr)
        return nullptr;
    holder->m_GCHandle = static_cast<int32_t>(ScriptApi::NewGCHandle(object));
    *reinterpret_cast<TrackedReferenceHolder**>(reinterpret_cast<unsigned char*>(object) +
                                                kTrackedReferenceHolderOffset) = holder;
    return object;
}

namespace
{
// The search both forms of FindAllObjectsOfType share: the wrappers found go to `sink` in
// instance-id order (sink.Expect(n) first: at most n come). Null when the type is not an
// engine object's (the error is logged).
template <class Sink> ScriptingClassPtr CollectObjectsOfType(ScriptingObjectPtr systemType, int mode, Sink&& sink)
{
    ScriptingClassPtr klass = ScriptApi::ClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    ScriptingManager* manager = GetScriptingManager();
    int classID = manager ? manager->NativeClassIDFor(klass) : -1;
    if (classID < 0 || classID >= kClassCount)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from MovraEngine.Object. Type is ") +
                    ScriptApi::ClassName(klass) + ".");
        return nullptr;
    }
    // In instance-id order, straight from the class lists (no lookup per object); a script
    // class reads only its own behaviours and its subclasses', with their behaviour views.
    std::vector<::Object*> objects;
    std::vector<FiledBehaviour> filedObjects;
    const bool filed = classID == kWrapperMovraBehaviourClassId;
    if (filed)
        FiledScriptBehaviours().Collect(klass, filedObjects);
    else
        FindAllObjectsOfClass(classID, &objects, true);
    const size_t count = filed ? filedObjects.size() : objects.size();
    auto objectAt = [&](size_t i) { return filed ? filedObjects[i].object : objects[i]; };
    sink.Expect(count);

    // Every object found is of the class or a subclass, so all are components or none is.
    const bool components = mode == kFindObjectsInScenes && IsDerivedFrom(classID, Movra::Component::kClassId);
    for (size_t i = 0; i < count; ++i)
    {
        ::Object* object = objectAt(i);
        // A component's game object is read next to it, and is seldom in the cache: the link to
        // it is asked for two strides ahead, the game object's flags one stride ahead.
        if (components && i + 2 * kSearchPrefetchAhead < count)
            __builtin_prefetch(&static_cast<Movra::Component*>(objectAt(i + 2 * kSearchPrefetchAhead))->GetGameObjectPtr());
        if (components && i + kSearchPrefetchAhead < count)
            if (const Movra::GameObject* gameObject =
                    static_cast<Movra::Component*>(objectAt(i + kSearchPrefetchAhead))->GetGameObjectIfResolved())
                __builtin_prefetch(gameObject->GetFlagsAddress());
        if (mode == kFindObjectsInScenes)
        {
            // A filed behaviour's view was taken when it was filed.
            const bool counts = filed ? ComponentCountsInScenes(object, filedObjects[i].behaviour)
                                      : CountsInScenes(object, components);
            if (!counts)
                continue;
        }
        // A filed behaviour's wrapper is of its list's class, which was matched already.
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        if (wrapper == nullptr || (!filed && !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), klass)))
            continue;
        sink.Add(wrapper);
    }
    return klass;
}

// The wrappers found for a new array: on the stack while there are few, in a vector beyond.
class ArrayCandidates
{
public:
    void Expect(size_t count)
    {
        if (count > kStackCandidates)
        {
            m_Heap.resize(count);
            m_Items = m_Heap.data();
        }
    }
    void Add(ScriptingObjectPtr wrapper) { m_Items[m_Count++] = wrapper; }
    size_t Count() const { return m_Count; }
    ScriptingObjectPtr const* Items() const { return m_Items; }

private:
    ScriptingObjectPtr m_Stack[kStackCandidates];
    std::vector<ScriptingObjectPtr> m_Heap;
    ScriptingObjectPtr* m_Items = m_Stack;
    size_t m_Count = 0;
};

struct VectorCandidates
{
    std::vector<ScriptingObjectPtr>& found;
    void Expect(size_t count) { found.reserve(count); }
    void Add(ScriptingObjectPtr wrapper) { found.push_back(wrapper); }
};
} // namespace

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode)
{
    // Wrappers stay alive through the handles of their objects while they are collected here.
    ArrayCandidates candidates;
    ScriptingClassPtr klass = CollectObjectsOfType(systemType, mode, candidates);
    if (klass == nullptr)
        return nullptr;
    const size_t kept = candidates.Count();
    ScriptingArrayPtr array = ScriptApi::NewArray(klass, static_cast<int>(kept));
    for (size_t i = 0; array != nullptr && i < kept; ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i), candidates.Items()[i]);
    return array;
}

bool FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode, std::vector<ScriptingObjectPtr>& found)
{
    found.clear();
    return CollectObjectsOfType(systemType, mode, VectorCandidates{found}) != nullptr;
}

namespace
{
void DisableBehaviour(::Object* object)
{
    if (object == nullptr || !IsDerivedFrom(object->GetClassID(), Behaviour::kClassId))
        return;
    // Classes registered before their own code exists are not Behaviour instances.
    if (Behaviour* behaviour = dynamic_cast<Behaviour*>(object))
        behaviour->SetEnabled(false);
}

void DisableBehavioursOf(Movra::GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        DisableBehaviour(gameObject.GetComponentAtIndex(i));
}

MovraBehaviour* NewScriptableObjectBehaviour()
{
    ::Object* object = ProduceObject(kWrapperMovraBehaviourClassId, 0, MEMORY_LABEL_GAMEOBJECT, kCreateObjectDefault);
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    if (behaviour == nullptr)
    {
        ErrorString("Scriptable objects need the script behaviour class, which is not registered.");
        if (object != nullptr)
            DestroyObjectNoChecks(object);
    }
    return behaviour;
}

// The behaviour's managed instance; a behaviour that got none is destroyed again, so no
// unreachable native object is left behind.
ScriptingObjectPtr InstanceOrDiscard(MovraBehaviour* behaviour)
{
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        DestroyObjectNoChecks(behaviour);
    return instance;
}
} // namespace

void DestroyObjectDelayed(int32_t instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    ::Object* object = instanceID != 0 ? PPtrResolve(instanceID) : nullptr;
    if (object == nullptr)
        return;
    // A delay that is not a number would break the ordering of the delayed calls.
    if (std::isnan(delay))
        delay = 0.0f;
    if (delay <= 0.0f)
    {
        if (object->GetClassID() == Movra::GameObject::kClassId)
        {
            Movra::GameObject& gameObject = *static_cast<Movra::GameObject*>(object);
            DisableBehavioursOf(gameObject);
            if (Transform* transform = GetTransformOf(&gameObject))
            {
                for (int i = 0; i < transform->GetChildCount(); ++i)
                {
                    Transform* child = transform->GetChild(i);
                    if (Movra::GameObject* childObject = child ? child->GetGameObject() : nullptr)
                        DisableBehavioursOf(*childObject);
                }
            }
        }
        else
            DisableBehaviour(object);
    }
    QueueDelayedDestroy(object, delay);
}

void DestroyObjectNow(::Object* object)
{
    DestroyObjectImmediately(object, false);
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    const std::string name = className ? className : "";
    ScriptingManager* manager = GetScriptingManager();
    MovraScript* script = manager ? manager->FindScriptByClassName(name) : nullptr;
    if (script == nullptr)
    {
        ErrorStringMsg("Instance of %s couldn't be created because there is no script with that name.", name.c_str());
        return nullptr;
    }
    if (script->GetScriptType() != kScriptKindScriptableObject)
    {
        ErrorStringMsg("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                       name.c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorStringMsg("Instance of %s couldn't be created. All script needs to successfully compile first!",
                       name.c_str());
        return nullptr;
    }
    MovraBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID());
    ResetAndAwakeNewObject(*behaviour);
    return InstanceOrDiscard(behaviour);
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType ? ScriptApi::ClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MovraBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->CreateScriptInstance(klass, nullptr);
    ResetAndAwakeNewObject(*behaviour);
    return InstanceOrDiscard(behaviour);
}

void CreateScriptableObjectForManaged(ScriptingObjectPtr managed)
{
    if (managed == nullptr || ScriptApi::GetInstanceID(managed) != 0)
        return;
    ScriptingClassPtr klass = ScriptApi::ObjectClass(managed);
    const std::string nameSpace = ScriptApi::ClassNamespace(klass);
    const char* name = ScriptApi::ClassName(klass);
    WarningStringMsg("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     nameSpace.c_str(), nameSpace.empty() ? "" : ".", name, name);
    MovraBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return;
    behaviour->CreateScriptInstance(klass, managed);
    ResetAndAwakeNewObject(*behaviour);
}
