/*
 * Collects messages addressed to game objects by path and delivers them in the order they were
 * appended. Append stores a copy under the queue's lock; Deliver looks up each target, passes the
 * message to the installed send function and empties the list at the end. The string and array
 * types own their storage and copy it deeply, so a queued message does not depend on the sender's
 * buffers.
 */
#include "Runtime/Input/SendMessageQueue.h"

#include <cstring>
#include <utility>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"

namespace
{
SendMessageToGameObjectFn g_SendToGameObject = nullptr;
ScriptMessageQueue* g_ScriptMessageQueue = nullptr;
}

ScriptMessageString::ScriptMessageString(const char* text)
    : ScriptMessageString(text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0u)
{
}

ScriptMessageString::ScriptMessageString(const char* bytes, uint32_t length)
{
    // Null or empty input allocates nothing.
    if (bytes == nullptr || length == 0)
        return;
    m_Length = length;
    // The extra byte holds the terminator. The length is kept separately, so zero bytes inside the
    // text survive.
    m_Chars = new char[static_cast<size_t>(length) + 1];
    std::memcpy(m_Chars, bytes, length);
    m_Chars[length] = 0;
}

// Overwrites the pointer without freeing it, so the object must own no buffer at this point;
// Assign releases the old one first.
void ScriptMessageString::Copy(const ScriptMessageString& source)
{
    m_Length = source.m_Length;
    m_Chars = nullptr;
    if (m_Length == 0)
        return;
    m_Chars = new char[static_cast<size_t>(m_Length) + 1];
    if (source.m_Chars != nullptr)
        std::memcpy(m_Chars, source.m_Chars, static_cast<size_t>(m_Length) + 1);
    else
        std::memset(m_Chars, 0, static_cast<size_t>(m_Length) + 1);
}

void ScriptMessageString::Assign(const ScriptMessageString& source)
{
    // Without this test, assigning a string to itself would free the characters it is about to
    // copy.
    if (&source == this)
        return;
    delete[] m_Chars;
    m_Chars = nullptr;
    Copy(source);
}

ScriptMessageValueArray::ScriptMessageValueArray(int32_t count)
{
    if (count <= 0)
        return;
    m_Count = count;
    m_Elements = new ScriptMessageValue[static_cast<size_t>(count)];
}

void ScriptMessageValueArray::Copy(const ScriptMessageValueArray& source)
{
    // A negative count is treated as empty.
    m_Count = source.m_Count > 0 ? source.m_Count : 0;
    m_Elements = nullptr;
    if (m_Count == 0)
        return;
    // Default elements first, then each assigned in ascending order.
    m_Elements = new ScriptMessageValue[static_cast<size_t>(m_Count)];
    for (int32_t i = 0; i < m_Count; ++i)
        m_Elements[i] = source.m_Elements[i];
}

void ScriptMessageValueArray::Assign(const ScriptMessageValueArray& source)
{
    if (&source == this)
        return;
    // Copy does not free what it overwrites, so the old elements have to go first.
    Destroy();
    Copy(source);
}

void ScriptMessageValueArray::Destroy()
{
    // delete[] destroys the elements from the last to the first.
    delete[] m_Elements;
    m_Elements = nullptr;
    m_Count = 0;
}

void ScriptMessageQueue::Append(const ScriptMessage& message)
{
    MutexLocker lock(m_Mutex);
    m_Messages.push_back(message);
}

size_t ScriptMessageQueue::GetPendingCount()
{
    MutexLocker lock(m_Mutex);
    return m_Messages.size();
}

void ScriptMessageQueue::Deliver()
{
    // Held for the whole pass, receivers included: other threads wait in Append until it ends, and
    // a receiver that appends takes the mutex a second time on the same thread.
    MutexLocker lock(m_Mutex);
    // The length is read again after each delivery: a message a receiver appends arrives in
    // this pass.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        // Appending may move the list's storage under a receiver: deliver a copy.
        const ScriptMessage message = m_Messages[i];
        Transform* transform = FindGameObjectByPath(message.objectPath.c_str());
        Movra::GameObject* target = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (target == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", message.objectPath.c_str());
            // A message without a target is logged and dropped, not retried: the clear after the
            // loop removes it with the rest.
            continue;
        }
        // With no send function installed, the message counts as not received and is logged that
        // way.
        const bool received = g_SendToGameObject != nullptr &&
                              g_SendToGameObject(*target, message.method.c_str(), message);
        if (!received)
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n",
                          message.objectPath.c_str(), message.method.c_str());
    }
    // Destroyed first to last; the list keeps its storage for the next frames.
    m_Messages.clear();
}

void CreateScriptMessageQueue()
{
    if (g_ScriptMessageQueue == nullptr)
        g_ScriptMessageQueue = new ScriptMessageQueue();
}

bool HasScriptMessageQueue()
{
    return g_ScriptMessageQueue != nullptr;
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    // Created on first use, so callers need not call CreateScriptMessageQueue beforehand;
    // HasScriptMessageQueue tests for the queue without creating it.
    if (g_ScriptMessageQueue == nullptr)
        CreateScriptMessageQueue();
    return *g_ScriptMessageQueue;
}

void SendMessage(ScriptMessageQueue& queue)
{
    queue.Deliver();
}

void SetSendMessageToGameObject(SendMessageToGameObjectFn send)
{
    g_SendToGameObject = send;
}
