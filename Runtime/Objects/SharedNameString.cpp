#include "Runtime/Objects/SharedNameString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The low bit of the word marks an owned block, so shared texts must sit at even addresses.
alignas(4) const char g_CommonEmpty[4] = "";
alignas(4) const char g_CommonTextMesh[12] = "TextMesh";
// Entries are static: names set from the table stay valid after the table is dropped.
const char* const kCommonStrings[] = {g_CommonEmpty, g_CommonTextMesh};
bool g_CommonTableBuilt = false;
CommonStringLookup g_CommonLookup = nullptr;

const char* FindCommonString(const char* text)
{
    if (text[0] == '\0')
        return g_CommonEmpty;
    if (g_CommonTableBuilt)
    {
        for (const char* common : kCommonStrings)
        {
            if (strcmp(common, text) == 0)
                return common;
        }
    }
    const char* common = g_CommonLookup ? g_CommonLookup(text) : nullptr;
    if (common != nullptr && (reinterpret_cast<uintptr_t>(common) & 1) != 0)
        return nullptr;
    return common;
}

// A counted block: the 32-bit count, the 32-bit memory label, then the characters. The count
// is 32 bits wide: a 16-bit one would wrap past 65,535 names and free a block still in use.
struct CountedHeader
{
    std::atomic<uint32_t> count;
    MemoryLabel label;
};
const size_t kHeaderBytes = 8;
static_assert(sizeof(CountedHeader) == kHeaderBytes, "the characters follow the 8-byte header");

CountedHeader* HeaderOf(uintptr_t word)
{
    return reinterpret_cast<CountedHeader*>((word & ~static_cast<uintptr_t>(1)) - kHeaderBytes);
}

void* g_CommonStringsRegistration = RegisterStartupCallbacks(&g_CommonStringsRegistration, InitializeCommonStrings,
                                                             CleanupCommonStrings, 0);
}

void InitializeCommonStrings()
{
    g_CommonTableBuilt = true;
}

void CleanupCommonStrings()
{
    g_CommonTableBuilt = false;
}

bool AreCommonStringsInitialized()
{
    return g_CommonTableBuilt;
}

int GetCommonStringCount()
{
    return g_CommonTableBuilt ? static_cast<int>(sizeof(kCommonStrings) / sizeof(kCommonStrings[0])) : 0;
}

const char* GetCommonString(int index)
{
    return index >= 0 && index < GetCommonStringCount() ? kCommonStrings[index] : nullptr;
}

void SetCommonStringLookup(CommonStringLookup lookup)
{
    g_CommonLookup = lookup;
}

SharedNameString::SharedNameString() : m_Word(reinterpret_cast<uintptr_t>(g_CommonEmpty)) {}

void SharedNameString::Set(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = "";
    if (const char* common = FindCommonString(text))
    {
        Release();
        m_Word = reinterpret_cast<uintptr_t>(common);
        return;
    }
    const size_t length = strlen(text);
    // Allocated before the old value is released: the text may be the current name.
    char* block =
        static_cast<char*>(AllocateWithLabel(length + kHeaderBytes + 1, 16, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    CountedHeader* header = reinterpret_cast<CountedHeader*>(block);
    new (&header->count) std::atomic<uint32_t>(1u);
    header->label = label;
    memcpy(block + kHeaderBytes, text, length + 1);
    Release();
    m_Word = reinterpret_cast<uintptr_t>(block + kHeaderBytes) | 1;
}

void SharedNameString::SetEmpty()
{
    Release();
    m_Word = reinterpret_cast<uintptr_t>(g_CommonEmpty);
}

void SharedNameString::Release()
{
    if (m_Word & 1)
    {
        CountedHeader* header = HeaderOf(m_Word);
        if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeWithLabel(header, header->label);
    }
    m_Word = reinterpret_cast<uintptr_t>(g_CommonEmpty);
}

void SharedNameString::Copy(const SharedNameString& other)
{
    if (&other == this)
        return;
    Release();
    m_Word = other.m_Word;
    if (m_Word & 1)
        HeaderOf(m_Word)->count.fetch_add(1, std::memory_order_relaxed);
}

const char* SharedNameString::c_str() const
{
    return reinterpret_cast<const char*>(m_Word & ~static_cast<uintptr_t>(1));
}

int SharedNameString::GetReferenceCount() const
{
    return (m_Word & 1) ? static_cast<int>(HeaderOf(m_Word)->count.load()) : 0;
}
