/*
 * Holds the one process-wide queue of input events and the focus flag beside it. The queue is
 * created by the start-up callback or by the first GetInputEventQueue call, whichever comes first,
 * and the shut-down callback destroys it.
 */
#include "Runtime/IMGUI/InputEventQueue.h"

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The queue and its events are charged to "Input".
const MemoryLabel kInputEventQueueLabel = 29;

InputEventQueue* g_InputEventQueue = nullptr;

void CreateInputEventQueue()
{
    // Every GetInputEventQueue call passes through here, so an existing queue must be kept.
    if (g_InputEventQueue == nullptr)
        g_InputEventQueue = NewWithLabel<InputEventQueue>(kInputEventQueueLabel, __FILE__, __LINE__);
}

void DestroyInputEventQueue()
{
    DeleteWithLabel(g_InputEventQueue, kInputEventQueueLabel);
    // Cleared so that InputEventQueueExists turns false and a later access makes a new queue.
    g_InputEventQueue = nullptr;
}

void* g_InputEventQueueRegistration =
    RegisterStartupCallbacks(&g_InputEventQueueRegistration, &CreateInputEventQueue, &DestroyInputEventQueue, 0);
}

void InputEventQueue::Push(const InputEvent& event)
{
    if (event.type == kInputIgnore)
        return;
    m_Events.push_back(event);
}

bool InputEventQueue::Pop(InputEvent& target)
{
    if (m_Events.empty())
        return false;
    target = m_Events.front();
    m_Events.erase(m_Events.begin());
    return true;
}

void InputEventQueue::Erase(int position)
{
    // Positions out of range are ignored; a valid erase moves later events down by one.
    if (position < 0 || position >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + position);
}

InputEventQueue& GetInputEventQueue()
{
    // Made on first use when asked outside engine start-up and shut-down, so no caller meets a null queue.
    CreateInputEventQueue();
    return *g_InputEventQueue;
}

bool InputEventQueueExists()
{
    return g_InputEventQueue != nullptr;
}

uint8_t& GetInputFocusFlag()
{
    static uint8_t flag = 0;
    return flag;
}
