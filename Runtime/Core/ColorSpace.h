#pragma once
// The active colour space that rendering, lighting and GUI code consult: the player
// settings' choice when the graphics device can read and write sRGB, else gamma.
enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// Answers false while the player settings manager is not loaded, else its stored colour space.
typedef bool (*PlayerSettingsColorSpaceQuery)(int& colorSpace);
// The graphics device's sRGB read-and-write capability.
typedef bool (*SRGBReadWriteQuery)();

// Installed at start-up by the player settings and the graphics device (tests set both here);
// null clears a query.
void SetActiveColorSpaceQueries(PlayerSettingsColorSpaceQuery playerSettings, SRGBReadWriteQuery srgbReadWrite);
void SetPlayerSettingsColorSpaceQuery(PlayerSettingsColorSpaceQuery playerSettings);
// The graphics device module's half (InstallGfxDevicePlayerHooks).
void SetSRGBReadWriteQuery(SRGBReadWriteQuery srgbReadWrite);
PlayerSettingsColorSpaceQuery GetPlayerSettingsColorSpaceQuery();
SRGBReadWriteQuery GetSRGBReadWriteQuery();

// -1 without loaded player settings; otherwise their colour space when the device has sRGB
// read and write, else 0 (gamma).
int GetActiveColorSpace();
