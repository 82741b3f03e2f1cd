/*
 * Converts a UTF-16 name to UTF-8 and interns it to get its property index.
 */
#include "Runtime/Serialize/InputEvent.h"

#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "base/UnicodeText.h"

int ShaderPropertyIDFromString(const char16_t* name, int length)
{
    if (name == nullptr)
        return -1;
    // A negative length becomes 0 instead of a huge size_t.
    const std::string utf8 = Utf16ToUtf8(name, length > 0 ? static_cast<size_t>(length) : 0);
    FastPropertyName property;
    property.Init(utf8.c_str());
    return property.index;
}
