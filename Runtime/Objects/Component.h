#pragma once
// EditorExtension, the common base of game objects, components and assets, and
// Component, the base of everything attached to a game object: the reference to its
// owner and the four notifications the game object sends its components.
#include <cstdint>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class EditorExtension : public Object
{
public:
    static constexpr int kClassId = 18;
    static const char* GetClassStringStatic() { return "EditorExtension"; }
    EditorExtension(MemoryLabel label, int mode) : Object(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // No fields: the type tree is the root node alone ("Base", the class name).
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;
};

namespace Movra
{
class GameObject;

class Component : public EditorExtension
{
public:
    static constexpr int kClassId = 2;
    static const char* GetClassStringStatic() { return "Component"; }
    Component(MemoryLabel label, int mode) : EditorExtension(label, mode) {}

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    // Slots 19 to 22.
    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(int) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GameObject* GetGameObject();
    const GameObject* GetGameObjectIfResolved() const;
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    ImmediatePtr<GameObject>& GetGameObjectPtr() { return m_GameObject; }
    void SendMessage(const MessageIdentifier& message, MessageData& data);

private:
    ImmediatePtr<GameObject> m_GameObject;
};

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferIgnorePPtrs) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", 0x10041);
}
}

using Movra::Component;
