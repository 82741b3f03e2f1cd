// The network manager's links to the system: the device's own IPv4 addresses, host names
// resolved to addresses, the Internet checksum and ICMP echo ("ping") requests that run on a
// thread of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/netkit/NetKitPeer.h"

// Up to 10 addresses, each as dotted text in a NUL-padded slot of 16 bytes; loopback is not
// counted. Answers the count.
int GetLocalIPv4Addresses(char buffer[10][16]);

// When the address's IPv4 is 0, looks the default host up (its first IPv4 address) and stores it;
// the port stays. An unresolved host reports errorText as an error. The test host is never used.
void ResolveDefaultHost(netkit::SystemAddress& address, const std::string& defaultHost, const std::string& testHost,
                        const char* errorText);

// The 16-bit one's-complement sum of IP, ICMP and UDP headers, inverted.
uint16_t InternetChecksum(const void* data, size_t length);

// One ping request, shared by its owners; the last Release frees it.
class PingTime
{
public:
    explicit PingTime(const std::string& address);
    void Retain();
    void Release();
    std::string GetAddress();
    int GetTime();
    bool IsDone();
    void Set(int time, bool done);

private:
    ~PingTime() = default;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    int m_References = 1;
    std::mutex m_Lock;
};

// A 64-byte ICMP echo request: type 8, code 0, the identifier, sequence 0, then 56 payload
// bytes, the first 55 of them 'X'; the checksum covers all 64.
void BuildEchoRequest(uint8_t (&packet)[64], uint16_t identifier);

// The ping thread's work: one echo request to the request's address, waiting up to 1 s for the
// matching reply. Releases the request's reference.
void PingRoutine(PingTime* request);

// How ICMP can be reached here: a datagram socket where the system's ping group allows it,
// else a raw socket (root or CAP_NET_RAW). -1 when neither opens.
int OpenICMPSocket(bool& raw);
