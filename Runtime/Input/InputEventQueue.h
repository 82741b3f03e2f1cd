#pragma once
// The global queue of input events that the touch-driven mouse fills during the input
// step and the GUI reads; cleared at the end of every frame.
#include <vector>

#include "Runtime/Serialize/InputEvent.h"

enum InputEventType
{
    kInputMouseDown = 0,
    kInputMouseUp = 1,
    kInputMouseMove = 2,
    kInputMouseDrag = 3,
};

class InputEventQueue
{
public:
    void Push(const InputEvent& event) { m_Events.push_back(event); }
    void Clear() { m_Events.clear(); }
    const std::vector<InputEvent>& GetEvents() const { return m_Events; }

private:
    std::vector<InputEvent> m_Events;
};

InputEventQueue& GetInputEventQueue();
