#pragma once
// DeviceInfo: what the game systems know of the device: two flags the start behaviour
// reads, the distribution channel, a description of the device for the file log (without
// identifiers of the device or its user), and the device report of fourteen parts the client
// sends. The report's identifiers (unique identifier, device name, hardware address,
// installation identifier) are all one hash of the installation identifier, never the
// machine's own values.
#include <cstdint>
#include <string>

namespace Game::DeviceInfo
{
extern bool firstFlag;
extern bool secondFlag;

// The channel identifier, read once through the reader installed by the application
// (the channel file among the game's files, kChannelFile); the empty text when unknown.
inline constexpr const char* kChannelFile = "channel.txt";
typedef std::string (*ChannelReader)();
void SetChannelReader(ChannelReader reader);
bool HasChannelReader();
std::string CurrentChannel();
void ResetChannel();

// The last IPv4 address of the host entry of the device's own host name; "" for none.
std::string GetLocalAddress();

// Multi-line: model, system, processors, memory. No identifiers.
std::string Description();

// The report: group, model, name, type, identifier, system, processors, memory, the text of
// the script global DeviceReportExtra (when it is a function that succeeds), hardware
// address, installation identifier, network kind and the client's constant twice.
std::string Describe();
// The last IPv4 address of the host's own name ("" for none).
std::string GetLocalIPv4();
// The device's hardware address as "aa:bb:..", kept after the first read. It is the device
// record's, never a network card's: the scripts may send it anywhere, and a card's address
// would identify the machine.
std::string GetHardwareAddress();
inline constexpr const char* kReportGlobal = "DeviceReportExtra";
// A 16-digit hex hash of the installation identifier, what the report carries in place of
// every device identifier.
std::string IdentifierHash(const std::string& installationId);

// Installed by the application (the analytics layer's installation identifier, which lies above
// this layer); without it the identifier is empty. The network kind is the engine's reachability.
void SetInstallationIdReader(std::string (*reader)());
bool HasInstallationIdReader();
// Tests: forget the cached address and count the reads of the record.
void ResetHardwareAddressForTests();
int HardwareAddressWalks();
} // namespace Game::DeviceInfo
