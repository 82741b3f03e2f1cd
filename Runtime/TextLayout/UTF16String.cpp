/*
 * Holds UTF-16 text that is owned or borrowed; the owns flag decides whether Release frees the
 * buffer. Copies are deep, so copying a borrowed text yields an owner, while an empty source
 * leaves null text and length 0.
 */
#include "Runtime/TextLayout/UTF16String.h"

#include <cstring>

#include "base/UnicodeText.h"

UTF16String::UTF16String(const char* utf8)
{
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // One unit per input byte is enough, since UTF-8 never uses fewer bytes than UTF-16 uses
    // units.
    char16_t* buffer = new char16_t[bytes];
    size_t units = 0;
    if (!ConvertUtf8ToUtf16(utf8, bytes, buffer, &units) || units == 0)
    {
        delete[] buffer;
        return;
    }
    text = buffer;
    length = static_cast<uint32_t>(units);
    owns = true;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Self-assignment must skip Release, which would free the text about to be copied.
    if (this != &other)
    {
        Release();
        CopyFrom(other);
    }
    return *this;
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    if (other.length == 0)
        return;
    char16_t* buffer = new char16_t[other.length];
    std::memcpy(buffer, other.text, other.length * sizeof(char16_t));
    text = buffer;
    length = other.length;
    owns = true;
}

void UTF16String::Release()
{
    if (owns)
        delete[] text;
    text = nullptr;
    length = 0;
    owns = false;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    if (length != other.length)
        return false;
    return length == 0 || std::memcmp(text, other.text, length * sizeof(char16_t)) == 0;
}
