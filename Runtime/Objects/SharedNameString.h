#pragma once
// Names of game objects and named objects in one word: either an entry of the engine's
// table of common strings (never freed) or, with the low bit set, a reference-counted
// copy whose 4-byte header holds the count (low 16 bits) and the memory label (high 16).
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"

// Answers the table's entry equal to the text, or null. The rendering side installs the
// engine's table; until then only the empty string is common.
typedef const char* (*CommonStringLookup)(const char* text);
void SetCommonStringLookup(CommonStringLookup lookup);

class SharedNameString
{
public:
    SharedNameString();
    ~SharedNameString() { Release(); }
    SharedNameString(const SharedNameString&) = delete;
    SharedNameString& operator=(const SharedNameString&) = delete;

    void Set(const char* text, MemoryLabel label);
    void SetEmpty();
    void Release();
    void Copy(const SharedNameString& other);
    const char* c_str() const;
    bool IsCounted() const { return (m_Word & 1) != 0; }
    int GetReferenceCount() const;

private:
    uintptr_t m_Word;
};
