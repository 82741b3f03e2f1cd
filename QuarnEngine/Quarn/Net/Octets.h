#pragma once
// QNET::Octets: the native engine's growable byte buffer, drawn from the common
// small-memory pool; the native marshal stream reads server data out of it.
#include <cstddef>
#include <cstdint>

namespace QNET
{
class Octets
{
public:
    Octets() = default;
    Octets(const Octets& other);
    // A copy of length bytes.
    Octets(const void* data, size_t length);
    Octets& operator=(const Octets& other);
    virtual ~Octets();

    // Capacity becomes the smallest power of two of at least n (2 at least); used bytes are kept.
    void Reserve(size_t n);
    // Reserve of n, then n used bytes (new bytes are left as the buffer holds them).
    void Resize(size_t n);

    unsigned char* begin() { return m_pBegin; }
    unsigned char* end() { return m_pEnd; }
    const unsigned char* begin() const { return m_pBegin; }
    const unsigned char* end() const { return m_pEnd; }
    size_t size() const { return size_t(m_pEnd - m_pBegin); }
    uint64_t capacity() const { return m_nCapacity; }

private:
    unsigned char* m_pBegin = nullptr;
    unsigned char* m_pEnd = nullptr;
    uint64_t m_nCapacity = 0;
};
} // namespace QNET
