#include "Runtime/IMGUI/InputEventQueue.h"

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
    if (position < 0 || position >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + position);
}

InputEventQueue& GetInputEventQueue()
{
    static InputEventQueue queue;
    return queue;
}

uint8_t& GetInputFocusFlag()
{
    static uint8_t flag = 0;
    return flag;
}
