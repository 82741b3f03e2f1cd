// The outside services of the legacy network, played on one host: the master server's table of
// hosts and the connection tester. Each serves on its port until the given seconds have passed or the process is asked to
// stop, and prints what it does as "net: ..." lines.
#pragma once
#include <cstdint>
#include <string>

namespace netpeer
{
int RunMasterServer(uint16_t port, int seconds);
// Answers reachability tests with 254 and NAT type tests with the given type (0 to 5).
int RunConnectionTester(uint16_t port, int seconds, int natType);
// The NAT facilitator: a punch-through request for a connected target tells both sides where
// the other is (no NAT on one host, so the way is open at once); an absent target is answered
// 0x45, and a target that leaves while its meeting is being arranged 0x47.
int RunFacilitator(uint16_t port, int seconds);
// The proxy: relays for servers that ask for a relay port (0x88) and for the clients that name
// one of them (0x84); the other side's traffic is wrapped as 0x87 and unwrapped from 0x86.
int RunProxy(uint16_t port, int seconds);
}
