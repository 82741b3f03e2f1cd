#pragma once
// The record of the input event queue: what happened (mouse, touch-driven mouse, key),
// where, and an owned command name; copies duplicate the name.
#include <cstdint>

struct InputEvent
{
    enum { kNone = 11 };

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    int32_t type = kNone;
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

// A managed property name (UTF-16, null for none) as a shader property identifier: -1
// for none, else the index of the interned UTF-8 name.
int ShaderPropertyIDFromString(const char16_t* name, int length);
