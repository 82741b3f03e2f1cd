#include "Runtime/Objects/SharedNameString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The low bit of the word marks an owned block, so shared texts must sit at even addresses.
alignas(4) const char g_CommonEmpty[4] = "";
CommonStringLookup g_CommonLookup = nullptr;

const char* FindCommonString(const char* text)
{
    if (text[0] == '\0')
        return g_CommonEmpty;
    const char* common = g_CommonLookup ? g_CommonLookup(text) : nullptr;
    if (common != nullptr && (reinterpret_cast<uintptr_t>(common) & 1) != 0)
        return nullptr;
    return common;
}

std::atomic<uint32_t>* HeaderOf(uintptr_t word)
{
    return reinterpret_cast<std::atomic<uint32_t>*>((word & ~static_cast<uintptr_t>(1)) - 4);
}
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
    char* block = static_cast<char*>(AllocateWithLabel(length + 5, 16, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    new (block) std::atomic<uint32_t>(1u | (static_cast<uint32_t>(label) << 16));
    memcpy(block + 4, text, length + 1);
    Release();
    m_Word = reinterpret_cast<uintptr_t>(block + 4) | 1;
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
        std::atomic<uint32_t>* header = HeaderOf(m_Word);
        const uint32_t old = header->fetch_sub(1);
        if ((old & 0xFFFF) == 1)
            FreeWithLabel(header, static_cast<MemoryLabel>(old >> 16));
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
        HeaderOf(m_Word)->fetch_add(1);
}

const char* SharedNameString::c_str() const
{
    return reinterpret_cast<const char*>(m_Word & ~static_cast<uintptr_t>(1));
}

int SharedNameString::GetReferenceCount() const
{
    return (m_Word & 1) ? static_cast<int>(HeaderOf(m_Word)->load() & 0xFFFF) : 0;
}
