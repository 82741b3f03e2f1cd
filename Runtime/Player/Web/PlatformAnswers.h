#pragma once
// Fixed answers that describe the player's platform to scripts and the hardware report.

// 8: the iOS player.
int GetRuntimePlatform();
// True only for the web player platforms 3 and 5.
bool IsWebPlayerPlatform(int platform);

namespace SystemInfoImpl
{
bool get_supportsAccelerometer();
bool get_supportsLocationService();
// 1: a handheld device.
int get_deviceType();
} // namespace SystemInfoImpl
