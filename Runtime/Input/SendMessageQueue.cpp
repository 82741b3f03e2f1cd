#include "Runtime/Input/SendMessageQueue.h"

#include <utility>

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"

namespace
{
SendMessageToGameObjectFn g_SendToGameObject = nullptr;
}

void SendMessageQueue::Append(QueuedMessage message)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Messages.push_back(std::move(message));
}

size_t SendMessageQueue::GetPendingCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Messages.size();
}

void SendMessageQueue::Deliver()
{
    std::vector<QueuedMessage> messages;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Messages.empty())
            return;
        messages.swap(m_Messages);
    }
    for (const QueuedMessage& message : messages)
    {
        Transform* transform = FindGameObjectByPath(message.objectName.c_str());
        Movra::GameObject* target = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (target == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        const bool received = g_SendToGameObject != nullptr &&
                              g_SendToGameObject(*target, message.methodName.c_str(), message);
        if (!received)
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n",
                          message.objectName.c_str(), message.methodName.c_str());
    }
}

SendMessageQueue& GetSendMessageQueue()
{
    static SendMessageQueue* queue = new SendMessageQueue();
    return *queue;
}

void SendMessage(SendMessageQueue& queue)
{
    queue.Deliver();
}

void SetSendMessageToGameObject(SendMessageToGameObjectFn send)
{
    g_SendToGameObject = send;
}
