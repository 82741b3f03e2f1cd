#pragma once
// DeviceInfo: what the game systems know of the device: two flags the start behaviour
// reads, the distribution channel, and a description of the device for the file log
// (without identifiers of the device or its user).
#include <string>

namespace Game::DeviceInfo
{
extern bool firstFlag;
extern bool secondFlag;

// The channel identifier, read once through the reader installed by the application
// (the channel file of the data folders); the empty text when unknown.
typedef std::string (*ChannelReader)();
void SetChannelReader(ChannelReader reader);
std::string CurrentChannel();
void ResetChannel();

// The last IPv4 address of the host entry of the device's own host name; "" for none.
std::string GetLocalAddress();

// Multi-line: model, system, processors, memory. No identifiers.
std::string Description();
} // namespace Game::DeviceInfo
