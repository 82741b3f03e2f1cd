#pragma once
// What the engine asks about the device: the hardware model and the engine's
// device-generation number for it, the screen density and rendering
// resolution that follow from the generation, the vendor and advertising
// identifiers, and the device's and system's names. Answers are computed once
// and kept, except the advertising values. A Linux machine matches no phone
// model: its generation is 0 (unknown) and its density is the display's.
#include <cstdint>

// The hardware model identifier (the machine's hardware name on Linux).
const char* MovraDeviceModel();
// The generation of the model identifier; 0 when it is not known (then asked again next time).
int MovraDeviceGeneration();
int DeviceGenerationForModel(const char* model);

// Dots per inch: the generation's density, else the display's (below).
float MovraScreenDPI();
// -1 when the generation has no known density.
float ScreenDPIForGeneration(int generation);
// The density of the display that shows the frames, given by the window when it opens
// (values that are not positive are ignored); it stands for a generation without one.
void SetMovraDisplayDPI(float dpi);
// Headless there is no display: the setting "MOVRA_SCREEN_DPI" (a positive number) names its
// density, else the density desktops assume, 96. Reads the given setting value (may be null).
float ScreenDPIFromSetting(const char* value);

// The rendering size for the player settings' target-resolution value on a
// screen of the given size (pixels) for a device generation.
void TargetResolutionFor(int targetResolution, int generation, float screenWidth, float screenHeight,
                         uint32_t* width, uint32_t* height);
// The same for this device.
void MovraQueryTargetResolution(int targetResolution, float screenWidth, float screenHeight, uint32_t* width,
                                uint32_t* height);

// Null when the platform has none.
const char* MovraVendorIdentifier();
const char* MovraDeviceUniqueIdentifier();
// No advertising service exists here: the last value read, which is none (null
// and false).
const char* MovraAdvertisingIdentifier();
bool MovraAdvertisingTrackingEnabled();

const char* MovraDeviceName();
const char* MovraSystemName();
const char* MovraSystemVersion();
