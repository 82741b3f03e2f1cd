#pragma once
// What the engine asks about the device: the hardware model and the engine's
// device-generation number for it, the screen density and rendering
// resolution that follow from the generation, the vendor and advertising
// identifiers, and the device's and system's names. Answers are computed once
// and kept, except the advertising values. A Linux machine matches no phone
// model: its generation is 0 (unknown) and it has no density (-1).
#include <cstdint>

// The hardware model identifier (the machine's hardware name on Linux).
const char* MovraDeviceModel();
// The generation of the model identifier; 0 when it is not known (then asked again next time).
int MovraDeviceGeneration();
int DeviceGenerationForModel(const char* model);

// Dots per inch: the generation's density, -1 for a generation without one.
float MovraScreenDPI();
// -1 when the generation has no known density.
float ScreenDPIForGeneration(int generation);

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
