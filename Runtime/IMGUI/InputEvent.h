#pragma once
// The record that carries a pointer, keyboard or GUI event through the engine: the
// input layer fills it, the immediate-mode GUI dispatches it, managed code reads and
// writes it. Copies own their command name; nobody shares one.
#include <cstdint>
#include <cstring>

enum InputEventType
{
    kInputMouseDown = 0,
    kInputMouseUp = 1,
    kInputMouseMove = 2,
    kInputMouseDrag = 3,
    kInputKeyDown = 4,
    kInputKeyUp = 5,
    kInputScrollWheel = 6,
    kInputRepaint = 7,
    kInputLayout = 8,
    kInputDragUpdated = 9,
    kInputDragPerform = 10,
    kInputIgnore = 11,
    kInputUsed = 12,
};

struct InputEvent
{
    enum { kNone = kInputIgnore };

    InputEvent() = default;
    InputEvent(const InputEvent& other) { *this = other; }
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent() { delete[] commandName; }

    int64_t type = kNone;
    float mousePosition[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    char* commandName = nullptr;
};

static_assert(sizeof(void*) != 8 || sizeof(InputEvent) == 56, "the event record is 56 bytes");

// Inline so that every library that stores events (serialisation's shared records, the
// input layer, the GUI) shares one definition without linking the GUI.
inline InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // The copy is made first: the old name is freed only once the new one exists.
    char* name = nullptr;
    if (other.commandName != nullptr)
    {
        const size_t length = strlen(other.commandName);
        name = new char[length + 1];
        memcpy(name, other.commandName, length + 1);
    }
    delete[] commandName;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = name;
    return *this;
}
