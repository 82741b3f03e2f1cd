#pragma once
// Recording from the kit's record drivers into a new AudioClip named "Microphone".
// Devices are named by their driver names (duplicates get " 1", " 2" ... suffixes);
// an unknown or empty name records from driver 0. Nothing is recorded without the
// user's microphone authorisation.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace Microphone
{
std::vector<std::string> GetDevices();
int FindDevice(const std::string& name);
// The instance ID of the recording clip, or 0.
int32_t Start(int device, bool loop, int lengthSeconds, int frequency);
bool End(int device);
bool IsRecording(int device);
uint32_t GetPosition(int device);
} // namespace Microphone
