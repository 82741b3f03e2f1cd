/*
 * Keeps one growable block from the common pool, with its used part between two pointers. Copies,
 * assignments and resizes all go through Reserve, which may move the block, so pointers taken
 * earlier from begin() or end() must be fetched again after growth.
 */
#include "QuarnEngine/Quarn/Net/Octets.h"

#include <cstring>

#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"

namespace QNET
{
Octets::Octets(const Octets& other)
{
    if (other.size() != 0)
    {
        Reserve(other.size());
        std::memcpy(m_pBegin, other.m_pBegin, other.size());
        m_pEnd = m_pBegin + other.size();
    }
}

Octets::Octets(const void* data, size_t length)
{
    if (length != 0)
    {
        Reserve(length);
        std::memcpy(m_pBegin, data, length);
        m_pEnd = m_pBegin + length;
    }
}

Octets& Octets::operator=(const Octets& other)
{
    if (this != &other)
    {
        m_pEnd = m_pBegin;
        Reserve(other.size());
        if (other.size() != 0)
            std::memcpy(m_pBegin, other.m_pBegin, other.size());
        m_pEnd = m_pBegin + other.size();
    }
    return *this;
}

Octets::~Octets()
{
    a_GetCommonPool().Free(m_pBegin);
}

void Octets::Reserve(size_t n)
{
    if (m_nCapacity >= n)
        return;
    if (n > (size_t(1) << 62))
        return;
    // n - 1 halved down to 1 while the power doubles from 2: the smallest power of two >= n, 2 at least.
    uint64_t capacity = 2;
    // For n = 5, rest runs 4, 2, 1 and capacity reaches 8; n = 4 gives 4.
    for (uint64_t rest = n - 1; rest > 1; rest >>= 1)
        capacity <<= 1;
    // Taken before the reallocation, because size() depends on the pointers replaced below.
    size_t used = size();
    unsigned char* buffer = static_cast<unsigned char*>(a_GetCommonPool().Reallocate(m_pBegin, capacity));
    if (buffer == nullptr)
        return;
    m_pBegin = buffer;
    m_pEnd = buffer + used;
    m_nCapacity = capacity;
}

void Octets::Resize(size_t n)
{
    Reserve(n);
    // Reserve reports no failure, so the capacity tells; when it falls short the old size stays,
    // which ReadOctets checks for.
    if (m_nCapacity >= n)
        m_pEnd = m_pBegin + n;
}
} // namespace QNET
