#include "Runtime/Scene/Behaviour.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

void InitHead(BehaviourListNode& head)
{
    head.previous = head.next = &head;
}

bool IsEmpty(const BehaviourListNode& head)
{
    return head.next == &head;
}

void AppendNode(BehaviourListNode& head, BehaviourListNode& node)
{
    node.next = &head;
    node.previous = head.previous;
    head.previous->next = &node;
    head.previous = &node;
}

// Moves every node of from to the end of to, keeping their order; from becomes empty.
void SpliceToEnd(BehaviourListNode& from, BehaviourListNode& to)
{
    if (IsEmpty(from))
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.previous;
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    InitHead(from);
}

// Unlinks every node of a list; the head stays a valid empty list.
void UnlinkAll(BehaviourListNode& head)
{
    while (!IsEmpty(head))
        head.next->RemoveFromList();
}

void RegisterBehaviour()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(Behaviour::kClassId, Component::kClassId, "Behaviour", sizeof(Behaviour), nullptr, true);
}
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

Behaviour::Behaviour(MemoryLabel label, int mode) : Component(label, mode), m_Enabled(1), m_IsAdded(0)
{
    m_UpdateNode.owner = this;
    m_FixedUpdateNode.owner = this;
    m_LateUpdateNode.owner = this;
}

Behaviour::~Behaviour()
{
    // A behaviour freed while listed must not leave dangling links in a manager.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

void Behaviour::UpdateManagerState(bool active)
{
    if (active && m_Enabled && !m_IsAdded)
    {
        m_IsAdded = 1;
        NoteSceneChanged();
        AddToManager();
    }
    else if (m_IsAdded && (!active || !m_Enabled))
    {
        m_IsAdded = 0;
        NoteSceneChanged();
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    GameObject* gameObject = GetGameObject();
    UpdateManagerState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    // The enabled flag may have been read in place.
    NoteSceneChanged();
    GameObject* gameObject = GetGameObject();
    UpdateManagerState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::Deactivate(int)
{
    if (!m_IsAdded)
        return;
    m_IsAdded = 0;
    NoteSceneChanged();
    RemoveFromManager();
}

// Managers.

BaseBehaviourManager::Lists::Lists()
{
    InitHead(active);
    InitHead(pending);
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        UnlinkAll(entry.second->active);
        UnlinkAll(entry.second->pending);
        delete entry.second;
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    node.RemoveFromList();
    Lists*& lists = m_Lists[executionOrder];
    if (lists == nullptr)
        lists = new Lists();
    AppendNode(lists->pending, node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

int BaseBehaviourManager::GetListedCount() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
    {
        for (const BehaviourListNode* head : {&entry.second->active, &entry.second->pending})
        {
            for (const BehaviourListNode* node = head->next; node != head; node = node->next)
                ++count;
        }
    }
    return count;
}

template <void (Behaviour::*Phase)()>
void BaseBehaviourManager::TickPhase()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(entry.second->pending, entry.second->active);
    // Order values created during the tick are only ever added to, never erased, so the
    // map iterator stays valid while behaviours run.
    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        BehaviourListNode local;
        InitHead(local);
        SpliceToEnd(lists.active, local);
        while (!IsEmpty(local))
        {
            BehaviourListNode* node = local.next;
            node->RemoveFromList();
            AppendNode(lists.active, *node);
            (node->owner->*Phase)();
        }
        UnlinkAll(local);
    }
}

void BehaviourManager::Tick()
{
    TickPhase<&Behaviour::Update>();
}

void FixedBehaviourManager::Tick()
{
    TickPhase<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Tick()
{
    TickPhase<&Behaviour::LateUpdate>();
}

void UpdateManager::Tick()
{
    TickPhase<&Behaviour::Update>();
}

void CreateBehaviourManagers()
{
    if (g_BehaviourManager == nullptr)
        g_BehaviourManager = new BehaviourManager();
    if (g_FixedBehaviourManager == nullptr)
        g_FixedBehaviourManager = new FixedBehaviourManager();
    if (g_LateBehaviourManager == nullptr)
        g_LateBehaviourManager = new LateBehaviourManager();
    if (g_UpdateManager == nullptr)
        g_UpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete g_BehaviourManager;
    g_BehaviourManager = nullptr;
    delete g_FixedBehaviourManager;
    g_FixedBehaviourManager = nullptr;
    delete g_LateBehaviourManager;
    g_LateBehaviourManager = nullptr;
    delete g_UpdateManager;
    g_UpdateManager = nullptr;
}

BehaviourManager& GetBehaviourManager()
{
    CreateBehaviourManagers();
    return *g_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    CreateBehaviourManagers();
    return *g_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    CreateBehaviourManagers();
    return *g_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    CreateBehaviourManagers();
    return *g_UpdateManager;
}

void RegisterBehaviourClass()
{
    // Behaviour classes without code yet (cameras, lights, canvases) are still behaviours.
    SetPlaceholderBase<Behaviour>(Behaviour::kClassId);
    AddClassRegistration(Behaviour::kClassId, &RegisterBehaviour, &CreateBehaviourManagers, nullptr,
                         &DestroyBehaviourManagers);
}
