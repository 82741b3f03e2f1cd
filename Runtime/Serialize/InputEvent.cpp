#include "Runtime/Serialize/InputEvent.h"

#include <cstring>
#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/UnicodeText.h"

namespace
{
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = strlen(name);
    char* copy = new char[length + 1];
    memcpy(copy, name, length + 1);
    return copy;
}
}

InputEvent::InputEvent(const InputEvent& other)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    char* name = DuplicateName(other.commandName);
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

InputEvent::~InputEvent()
{
    delete[] commandName;
}

int ShaderPropertyIDFromString(const char16_t* name, int length)
{
    if (name == nullptr)
        return -1;
    const std::string utf8 = Utf16ToUtf8(name, length > 0 ? static_cast<size_t>(length) : 0);
    FastPropertyName property;
    property.Init(utf8.c_str());
    return property.index;
}
