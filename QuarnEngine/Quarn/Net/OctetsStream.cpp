/*
 * Reads values one after another from its own copy of the octets, moving one position shared by
 * all reads. Fixed-size reads check what remains first, so a failed one leaves the position alone;
 * compact reads advance by what the decoder consumed before they throw.
 */
#include "QuarnEngine/Quarn/Net/OctetsStream.h"

#include <cstring>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Codec/CompactInt.h"

namespace QNET::Marshal
{
namespace
{
[[noreturn]] void ThrowShortRead()
{
    af_TaskLog("throw Marshal::Exception()");
    throw Exception();
}
} // namespace

OctetsStream::OctetsStream(const Octets& octets)
    : Octets(octets)
{
}

void OctetsStream::CheckRemain(uint32_t n)
{
    // Comparing with the remainder avoids a sum that could wrap: at position 6 of 10, n =
    // 0xFFFFFFFF is held against 4 and refused.
    if (Remain() < n)
        ThrowShortRead();
}

unsigned char OctetsStream::ReadByte()
{
    CheckRemain(1);
    return begin()[m_nPosition++];
}

uint16_t OctetsStream::ReadUInt16()
{
    CheckRemain(2);
    uint16_t v;
    // Copied bytewise because the position need not be aligned for the type.
    std::memcpy(&v, begin() + m_nPosition, 2);
    m_nPosition += 2;
    return v;
}

uint32_t OctetsStream::ReadUInt32()
{
    CheckRemain(4);
    uint32_t v;
    std::memcpy(&v, begin() + m_nPosition, 4);
    m_nPosition += 4;
    return v;
}

void OctetsStream::ReadBytes(void* target, uint32_t n)
{
    CheckRemain(n);
    if (n != 0)
        std::memcpy(target, begin() + m_nPosition, n);
    m_nPosition += n;
}

uint32_t OctetsStream::ReadCompactUInt()
{
    QNET::Codec::CompactRead r = QNET::Codec::DecodeCompactUInt(begin() + m_nPosition, Remain());
    m_nPosition += uint32_t(r.consumed);
    if (!r.complete)
        ThrowShortRead();
    return r.value;
}

int32_t OctetsStream::ReadCompactSInt()
{
    QNET::Codec::CompactRead r = QNET::Codec::DecodeCompactSInt(begin() + m_nPosition, Remain());
    m_nPosition += uint32_t(r.consumed);
    if (!r.complete)
        ThrowShortRead();
    return int32_t(r.value);
}

void OctetsStream::ReadOctets(Octets& target)
{
    uint32_t n = ReadCompactUInt();
    // The length comes from the peer: it must be there before anything is reserved for it.
    CheckRemain(n);
    target.Resize(n);
    // A Resize that got no memory keeps the old size; throwing here prevents a copy past the
    // target's block.
    if (target.size() != n)
        ThrowShortRead();
    if (n != 0)
        std::memcpy(target.begin(), begin() + m_nPosition, n);
    m_nPosition += n;
}
} // namespace QNET::Marshal
