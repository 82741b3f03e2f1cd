#pragma once
// Names of game objects and named objects in one word: either an entry of the engine's
// table of common strings (never freed, not counted) or, with the low bit set, a
// reference-counted copy whose 8-byte header holds a 32-bit count and the memory label.
// The header lives only in memory, so the count is as wide as copies can be numerous.
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"

// The engine's common strings, in table order: "" and "TextMesh". The table is made by a
// start-up callback and dropped by its shut-down callback; without it only "" is common.
void InitializeCommonStrings();
void CleanupCommonStrings();
bool AreCommonStringsInitialized();
int GetCommonStringCount();
const char* GetCommonString(int index);

// A further lookup asked after the table: answers the entry equal to the text, or null. Only
// tests set one; the player's common strings are the table's two.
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
    void Destroy() { Release(); }
    void Copy(const SharedNameString& other);
    const char* c_str() const;
    bool IsCounted() const { return (m_Word & 1) != 0; }
    int GetReferenceCount() const;

private:
    uintptr_t m_Word;
};
