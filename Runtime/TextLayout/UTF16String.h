#pragma once
// A UTF-16 text of code units as the text code passes it around: it either owns a buffer of its
// own or borrows characters that live elsewhere (a managed string).
#include <cstdint>

class UTF16String
{
public:
    UTF16String() = default;
    // Converts a null-terminated UTF-8 text into a buffer of its own (none for an empty text).
    explicit UTF16String(const char* utf8);
    // Borrows the characters; the caller keeps them alive for the life of this string.
    UTF16String(const char16_t* units, uint32_t length) : text(units), length(length) {}
    UTF16String(const UTF16String& other) { CopyFrom(other); }
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String() { Release(); }

    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

    const char16_t* text = nullptr;
    uint32_t length = 0;
    bool owns = false;

private:
    void CopyFrom(const UTF16String& other);
    void Release();
};
