#include "Runtime/Objects/GameObject.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace Movra
{
namespace
{
enum
{
    kLabelBaseObject = 40,
    kLabelTempAlloc = 79,
    kTransformClassId = 4,
    kRectTransformClassId = 224,
    kActiveUnknown = 255,
    kAwakeFromActivation = 8,
};

ActiveGameObjectLists* g_ActiveLists = nullptr;
const GameObjectTransformHooks* g_TransformHooks = nullptr;

bool IsTransformClass(int classId)
{
    return classId == kTransformClassId || classId == kRectTransformClassId;
}

void LinkAfter(ActiveListNode& head, ActiveListNode& node)
{
    node.next = head.next;
    node.previous = &head;
    head.next->previous = &node;
    head.next = &node;
}
}

ActiveGameObjectLists::ActiveGameObjectLists()
{
    tagged.next = tagged.previous = &tagged;
    untagged.next = untagged.previous = &untagged;
}

int ActiveGameObjectLists::Count(const ActiveListNode& head)
{
    int count = 0;
    for (const ActiveListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    if (g_ActiveLists == nullptr)
        g_ActiveLists = NewWithLabel<ActiveGameObjectLists>(kLabelBaseObject, __FILE__, __LINE__);
    return *g_ActiveLists;
}

void GameObjectClassInit()
{
    GetActiveGameObjectLists();
}

void GameObjectClassCleanup()
{
    if (g_ActiveLists != nullptr)
    {
        for (ActiveListNode* head : {&g_ActiveLists->tagged, &g_ActiveLists->untagged})
        {
            while (head->next != head)
            {
                ActiveListNode* node = head->next;
                head->next = node->next;
                node->next = node->previous = nullptr;
            }
            head->previous = head;
        }
        DeleteWithLabel(g_ActiveLists, kLabelBaseObject);
        g_ActiveLists = nullptr;
    }
    DestroyMessageRegistry();
}

void SetGameObjectTransformHooks(const GameObjectTransformHooks* hooks)
{
    g_TransformHooks = hooks;
}

const GameObjectTransformHooks* GetGameObjectTransformHooks()
{
    return g_TransformHooks;
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

GameObject::GameObject(MemoryLabel label, int mode)
    : EditorExtension(label, mode), m_Component(STLAllocator<ComponentPair>(kLabelBaseObject)), m_Layer(0), m_Tag(0),
      m_IsActive(0), m_IsActiveCached(kActiveUnknown), m_IsDestroying(0), m_IsActivating(0), m_SupportedMessages(0)
{
    m_ActiveNode.owner = this;
}

GameObject::~GameObject()
{
    UnlinkFromActiveList();
    m_Name.Release();
}

void GameObject::SetDefaultValues()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Set(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentAtIndex(i))
            component->SetHideFlags(flags);
    }
}

void GameObject::OnAfterLoad(int)
{
    // The components and activity may have been read in place.
    NoteSceneChanged();
    UpdateSupportedMessages();
    UpdateActiveList();
}

// Components.

Component* GameObject::GetComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return nullptr;
    return m_Component[static_cast<size_t>(index)].second.Get();
}

int GameObject::GetComponentIndex(const Component* component)
{
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (GetComponentAtIndex(i) == component)
            return i;
    }
    return -1;
}

Component* GameObject::FindComponentExact(int classId)
{
    for (ComponentPair& pair : m_Component)
    {
        if (pair.first == classId)
            return pair.second.Get();
    }
    return nullptr;
}

Component* GameObject::FindComponentDerived(int classId)
{
    for (ComponentPair& pair : m_Component)
    {
        if (IsDerivedFrom(pair.first, classId))
            return pair.second.Get();
    }
    return nullptr;
}

Component* GameObject::GetTransform()
{
    for (ComponentPair& pair : m_Component)
    {
        if (IsTransformClass(pair.first))
            return pair.second.Get();
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classId)
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFrom(pair.first, classId))
            ++count;
    }
    return count;
}

void GameObject::AttachComponent(Component* component)
{
    if (component == nullptr)
        return;
    NoteSceneChanged();
    m_Component.push_back(ComponentPair(component->GetClassIdOfInstance(), ImmediatePtr<Component>(component)));
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    component->OnAfterLoad(IsActive() ? kAwakeFromActivation : 0);
    MessageData data = MessageData::ObjectOf(component, Component::kClassId);
    SendMessage(kDidAddComponent, data);
    UpdateSupportedMessages();
}

void GameObject::AddComponentPair(Component* component)
{
    if (component == nullptr)
        return;
    NoteSceneChanged();
    m_Component.push_back(ComponentPair(component->GetClassIdOfInstance(), ImmediatePtr<Component>(component)));
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* component = GetComponentAtIndex(index);
    NoteSceneChanged();
    m_Component.erase(m_Component.begin() + index);
    if (component)
        component->SetGameObjectInternal(nullptr);
    UpdateSupportedMessages();
}

void GameObject::SwapComponents(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetComponentCount() || b >= GetComponentCount())
        return;
    NoteSceneChanged();
    std::swap(m_Component[static_cast<size_t>(a)], m_Component[static_cast<size_t>(b)]);
}

// Activity.

bool GameObject::IsActive()
{
    if (m_IsActiveCached != kActiveUnknown)
        return m_IsActiveCached != 0;
    bool active = m_IsActive != 0 && !IsPersistent();
    if (active && g_TransformHooks != nullptr)
    {
        // Provisional answer while the parents are asked: damaged data can make a game object
        // its own ancestor, and the walk must end there instead of recursing without bound.
        m_IsActiveCached = 0;
        if (Component* transform = GetTransform())
        {
            GameObject* parent = g_TransformHooks->parentGameObject(transform);
            if (parent != nullptr)
                active = parent->IsActive();
        }
    }
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    m_IsActive = 1;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int operation)
{
    if (!IsActive())
    {
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivateAwakeRecursively(operation);
}

void GameObject::SetActivation(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::TransformParentHasChanged()
{
    if (m_IsActiveCached != kActiveUnknown)
        ActivateAwakeRecursively(0);
}

void GameObject::ActivateAwakeRecursively(int operation)
{
    LoadAwakeQueue queue(kLabelTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    // Scripts of the subtree wake in execution order, as after a load.
    queue.AwakeInScriptOrder(kAwakeFromActivation);
    queue.Clear();
}

void GameObject::ActivateAwakeRecursivelyInternal(int operation, LoadAwakeQueue& queue)
{
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = 1;

    bool changed;
    if (m_IsActiveCached == kActiveUnknown)
    {
        IsActive();
        changed = true;
    }
    else
    {
        const uint8_t old = m_IsActiveCached;
        m_IsActiveCached = kActiveUnknown;
        IsActive();
        changed = old != m_IsActiveCached;
    }
    // Noted per object, before its components hear of it: their scripts may walk the hierarchy.
    if (changed)
        NoteSceneChanged();
    const bool nowActive = m_IsActiveCached != 0;

    if (g_TransformHooks != nullptr)
    {
        if (Component* transform = GetTransform())
        {
            std::vector<GameObject*> children;
            g_TransformHooks->childGameObjects(transform, children);
            for (GameObject* child : children)
            {
                if (child)
                    child->ActivateAwakeRecursivelyInternal(operation, queue);
            }
        }
    }

    if (changed)
    {
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = GetComponentAtIndex(i);
            if (component == nullptr)
                continue;
            if (nowActive)
            {
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
            {
                component->Deactivate(operation);
            }
        }
        if (nowActive)
            UpdateActiveList();
        else
            UnlinkFromActiveList();
    }
    m_IsActivating = 0;
}

void GameObject::UnlinkFromActiveList()
{
    if (!m_ActiveNode.IsLinked())
        return;
    m_ActiveNode.previous->next = m_ActiveNode.next;
    m_ActiveNode.next->previous = m_ActiveNode.previous;
    m_ActiveNode.next = m_ActiveNode.previous = nullptr;
}

void GameObject::UpdateActiveList()
{
    UnlinkFromActiveList();
    if (!IsActive())
        return;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    LinkAfter(m_Tag != 0 ? lists.tagged : lists.untagged, m_ActiveNode);
}

// Layer and tag.

bool GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return false;
    }
    m_Layer = layer;
    MessageData none;
    SendMessage(kLayerChanged, none);
    return true;
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    UpdateActiveList();
    MessageData none;
    SendMessage(kLayerChanged, none);
}

// Messages.

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0)
        return;
    // The list is read afresh at each step: a handler may change it.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classId = m_Component[i].first;
        if (!registry->HasBit(classId, message.messageID))
            continue;
        if (Component* component = m_Component[i].second.Get())
            DispatchMessage(component, classId, message.messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classId = m_Component[i].first;
        if (!registry->HasBit(classId, message.messageID))
            continue;
        Component* component = m_Component[i].second.Get();
        if (component && EntryWillHandleMessage(component, classId, message.messageID))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    // A game object being destroyed wants no messages; its components hear of the empty mask.
    for (int i = 0; !m_IsDestroying && i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentAtIndex(i))
            m_SupportedMessages |= component->GetSupportedMessages();
    }
    if (m_SupportedMessages == old)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentAtIndex(i))
            component->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

void GameObject::WillDestroyGameObject()
{
    m_IsDestroying = 1;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentAtIndex(i))
            component->WillDestroyComponent();
    }
}

// After-load repair.

void GameObject::CheckConsistency()
{
    NoteSceneChanged();
    for (size_t i = 0; i < m_Component.size();)
    {
        const int32_t id = m_Component[i].second.GetInstanceID();
        if (!IsObjectAvailable(id))
        {
            ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                           ClassIdToName(m_Component[i].first)),
                              GetInstanceID());
            m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    for (ComponentPair& pair : m_Component)
        pair.second.Get();

    for (size_t i = 0; i < m_Component.size();)
    {
        const std::string className = ClassIdToName(m_Component[i].first);
        Component* component = m_Component[i].second.Get();
        if (component == nullptr)
        {
            ErrorStringObject("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
            m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ImmediatePtr<GameObject>& owner = component->GetGameObjectPtr();
        if (owner.IsNull())
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject("Component (" + className + ") has a broken GameObject reference. Fixing!", GetInstanceID());
        }
        else if (owner.GetInstanceID() != GetInstanceID())
        {
            ErrorStringObject("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
            component->SetHideFlags(13);
            m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    EnsureUniqueTransform(false, false);
}

void GameObject::EnsureUniqueTransform(bool preferLater, bool alsoPersistent)
{
    if (g_TransformHooks != nullptr && g_TransformHooks->ensureUniqueTransform != nullptr)
    {
        g_TransformHooks->ensureUniqueTransform(*this, preferLater, alsoPersistent);
        return;
    }
    // Without the transform's unit only the kept transform's place is settled.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (IsTransformClass(m_Component[static_cast<size_t>(i)].first))
        {
            if (i != 0)
                SwapComponents(i, 0);
            return;
        }
    }
}
}
