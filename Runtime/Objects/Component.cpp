#include "Runtime/Objects/Component.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

void EditorExtension::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);
    transfer.EndField();
}

namespace Movra
{
IMPLEMENT_OBJECT_SERIALIZE(Component)

GameObject* Component::GetGameObject()
{
    return m_GameObject.Get();
}

const GameObject* Component::GetGameObjectIfResolved() const
{
    return m_GameObject.IsResolved() ? reinterpret_cast<const GameObject*>(m_GameObject.GetWord()) : nullptr;
}

void Component::OnAfterLoad(int)
{
    m_GameObject.Get();
}

const char* Component::GetName() const
{
    GameObject* gameObject = const_cast<ImmediatePtr<GameObject>&>(m_GameObject).Get();
    return gameObject ? gameObject->GetName() : GetClassNameOfInstance();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(message, data);
}

void Component::CheckConsistency()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentAtIndex(i) == this)
            return;
    }
    ErrorStringObject(FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                   GetClassNameOfInstance()),
                      gameObject->GetInstanceID());
    gameObject->AttachComponent(this);
}
}
