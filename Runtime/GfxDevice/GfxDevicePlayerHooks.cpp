// The player reaches the current device only through its module hooks.
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerModuleHooks.h"

namespace
{
bool DeviceExists()
{
    return CurrentGfxDevice() != nullptr;
}

// With no device this reports true, as there is no state that could have been lost.
bool DeviceIsValid()
{
    GfxDevice* device = CurrentGfxDevice();
    return device == nullptr || device->IsValidState();
}

// Having no device counts as handled, in line with DeviceIsValid.
bool DeviceHandleInvalid()
{
    GfxDevice* device = CurrentGfxDevice();
    return device == nullptr || device->HandleInvalidState();
}

bool DeviceInsideFrame()
{
    GfxDevice* device = CurrentGfxDevice();
    return device != nullptr && device->IsInsideFrame();
}

// Makes a plain function out of a GfxDevice method, so its address fits a hook. Without a device
// the call does nothing.
template <void (GfxDevice::*Operation)()>
void OnDevice()
{
    if (GfxDevice* device = CurrentGfxDevice())
        (device->*Operation)();
}

bool DeviceHasSRGB()
{
    return GetDeviceCapabilities().hasSRGBReadWrite;
}

// Skips the call when a frame is already open, so a repeated request does not begin a second one
// inside it.
void BeginFrameIfOutside()
{
    GfxDevice* device = CurrentGfxDevice();
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
}
}

// The hooks look up the current device on each call instead of keeping a pointer, so they can be
// installed before a device exists and keep working after it is replaced.
void InstallGfxDevicePlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.isGfxDeviceCreated = &DeviceExists;
    hooks.gfxIsValidState = &DeviceIsValid;
    hooks.gfxHandleInvalidState = &DeviceHandleInvalid;
    hooks.gfxIsFrameActive = &DeviceInsideFrame;
    hooks.gfxBeginFrame = &BeginFrameIfOutside;
    hooks.gfxEndFrame = &OnDevice<&GfxDevice::EndFrame>;
    hooks.gfxPresentFrame = &OnDevice<&GfxDevice::PresentFrame>;
    hooks.gfxResetFrameStats = &OnDevice<&GfxDevice::ResetFrameStats>;
    hooks.gfxFinishRendering = &OnDevice<&GfxDevice::FinishRendering>;
    hooks.gfxInvalidateState = &OnDevice<&GfxDevice::InvalidateState>;
    hooks.gfxBeforePluginEvent = &OnDevice<&GfxDevice::PrepareForPluginEvent>;
    hooks.gfxAfterPluginEvent = &OnDevice<&GfxDevice::RecoverFromPluginEvent>;
    hooks.graphicsCapsHasSRGB = &DeviceHasSRGB;
    SetSRGBReadWriteQuery(&DeviceHasSRGB);
}
