#pragma once
// Game objects: an ordered list of components with a layer, a tag, a name and an
// active flag; activation of a hierarchy, the lists of active game objects, message
// dispatch to components, the after-load repair and the stored record.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/SharedNameString.h"

class LoadAwakeQueue;

namespace Movra
{
class GameObject;

struct ActiveListNode
{
    ActiveListNode* next = nullptr;
    ActiveListNode* previous = nullptr;
    GameObject* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

// Two circular lists: active game objects with a tag, and those untagged.
struct ActiveGameObjectLists
{
    ActiveListNode tagged;
    ActiveListNode untagged;
    ActiveGameObjectLists();
    static int Count(const ActiveListNode& head);
};

// What the game object needs of transforms, installed by the transform's unit.
struct GameObjectTransformHooks
{
    // The game object of the transform's parent, or null.
    GameObject* (*parentGameObject)(Component* transform);
    // Appends the game objects of the transform's children, in child order.
    void (*childGameObjects)(Component* transform, std::vector<GameObject*>& out);
    // Keeps one transform (merging the others into it) and puts it at index 0.
    void (*ensureUniqueTransform)(GameObject& gameObject, bool preferLater, bool alsoPersistent);
};
void SetGameObjectTransformHooks(const GameObjectTransformHooks* hooks);
const GameObjectTransformHooks* GetGameObjectTransformHooks();

class GameObject : public EditorExtension
{
public:
    static constexpr int kClassId = 1;
    static const char* GetClassStringStatic() { return "GameObject"; }
    typedef std::pair<int32_t, ImmediatePtr<Component>> ComponentPair;
    typedef std::vector<ComponentPair, STLAllocator<ComponentPair>> ComponentList;

    GameObject(MemoryLabel label, int mode);
    ~GameObject() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Components.
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    ComponentList& GetComponentList() { return m_Component; }
    Component* GetComponentAtIndex(int index);
    int GetComponentIndex(const Component* component);
    Component* FindComponentExact(int classId);
    Component* FindComponentDerived(int classId);
    Component* GetTransform();
    int CountDerivedComponents(int classId);
    void AttachComponent(Component* component);
    void AddComponentPair(Component* component);
    void RemoveComponentAtIndex(int index);

    // Activity.
    bool IsActive();
    bool IsSelfActive() const { return m_IsActive != 0; }
    void Activate();
    void Deactivate(int operation);
    void SetActivation(bool active);
    void TransformParentHasChanged();
    void UpdateActiveList();
    bool IsInActiveList() const { return m_ActiveNode.IsLinked(); }
    bool IsActivating() const { return m_IsActivating != 0; }

    // Layer, tag, flags.
    uint32_t GetLayer() const { return m_Layer; }
    bool SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    bool GetIsStaticDeprecated() const { return false; }
    void SetIsStaticDeprecated(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Messages.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    void UpdateSupportedMessages();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }

    // Destruction support.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying != 0; }
    // Where the activity and destruction flags are, for a walk that asks for them ahead.
    const void* GetFlagsAddress() const { return &m_IsActive; }

    // Makes the pair at index the first one (the transform's place).
    void SwapComponents(int a, int b);

private:
    void ActivateAwakeRecursively(int operation);
    void ActivateAwakeRecursivelyInternal(int operation, LoadAwakeQueue& queue);
    void UnlinkFromActiveList();
    void EnsureUniqueTransform(bool preferLater, bool alsoPersistent);

    ComponentList m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    uint8_t m_IsActiveCached;
    uint8_t m_IsDestroying;
    uint8_t m_IsActivating;
    uint32_t m_SupportedMessages;
    SharedNameString m_Name;
    ActiveListNode m_ActiveNode;
};

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    transfer.SetVersion(4);
    if ((transfer.GetFlags() & kTransferIgnorePPtrs) == 0)
        transfer.Transfer(m_Component, "m_Component", 0x10041);
    transfer.Transfer(m_Layer, "m_Layer");
    std::string name;
    if constexpr (!TransferFunction::kIsReading)
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::kIsReading)
        m_Name.Set(name.c_str(), GetMemoryLabel());
    transfer.Transfer(m_Tag, "m_Tag");
    bool isActive = m_IsActive != 0;
    transfer.Transfer(isActive, "m_IsActive");
    if constexpr (TransferFunction::kIsReading)
        m_IsActive = isActive ? 1 : 0;
}

ActiveGameObjectLists& GetActiveGameObjectLists();
// The game object class's init and cleanup callbacks (active lists; the message registry at cleanup).
void GameObjectClassInit();
void GameObjectClassCleanup();
}

using Movra::GameObject;
