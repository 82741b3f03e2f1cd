#pragma once
// The process-wide first-in first-out queue of input events: the input step pushes, the
// GUI reads every event by position and erases the ones it used, managed code pops what
// is left, and the player loop clears it at the end of every frame. Main thread only.
#include <vector>

#include "Runtime/IMGUI/InputEvent.h"

class InputEventQueue
{
public:
    // Appends a copy; an ignore event (type 11) is dropped.
    void Push(const InputEvent& event);
    // Moves the oldest event into target; false (target untouched) when empty.
    bool Pop(InputEvent& target);
    void Clear() { m_Events.clear(); }
    int GetEventCount() const { return static_cast<int>(m_Events.size()); }
    // 0 <= position < GetEventCount().
    InputEvent& Get(int position) { return m_Events[static_cast<size_t>(position)]; }
    void Erase(int position);
    const std::vector<InputEvent>& GetEvents() const { return m_Events; }

private:
    std::vector<InputEvent> m_Events;
};

// The single queue, made by an engine start-up callback and destroyed, with its events, at shut-down.
InputEventQueue& GetInputEventQueue();
bool InputEventQueueExists();

// The input manager's focus flag. It lives beside the queue so that the GUI, which the
// input library builds on, can clear it before each repaint.
uint8_t& GetInputFocusFlag();
