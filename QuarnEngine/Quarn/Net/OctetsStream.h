#pragma once
// QNET::Marshal::OctetsStream: the native read stream over a copy of octets, with
// the big-endian and compact forms of the game server wire. Short reads throw
// QNET::Marshal::Exception, which the task block readers catch.
#include <cstdint>

#include "QuarnEngine/Quarn/Net/Octets.h"

namespace QNET::Marshal
{
class Exception
{
};

class OctetsStream : public Octets
{
public:
    explicit OctetsStream(const Octets& octets);

    unsigned char ReadByte();
    // 2 and 4 bytes copied in stream order; the caller makes them big-endian values.
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    void ReadBytes(void* target, uint32_t n);
    uint32_t ReadCompactUInt();
    int32_t ReadCompactSInt();
    // A compact length, then that many bytes as the target's whole content.
    void ReadOctets(Octets& target);

    uint32_t GetPosition() const { return m_nPosition; }
    uint32_t Remain() const { return uint32_t(size()) - m_nPosition; }

private:
    void CheckRemain(uint32_t n);

    uint32_t m_nPosition = 0;
};
} // namespace QNET::Marshal
