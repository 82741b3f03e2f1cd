#pragma once
// Device creation and the current device: InitializeGfxDevice turns the shell's choice of
// rendering interface into a device, the factory of real devices, the process-wide current
// and render-thread devices, the threading mode and ApplyTextureUnitBinding.
#include <cstdint>

#include "Runtime/GfxDevice/TextureUnitBinding.h"

class GfxDevice;

enum ShellRenderingInterface
{
    kShellInterfaceOpenGLES20 = 2,
    kShellInterfaceOpenGLES30 = 3,
    kShellInterfaceMetal = 4,
};

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2,
};

enum
{
    kGfxCreateThreadedClient = 1,
    kGfxCreateDirect = 4,
};

// The renderer kind for a shell interface: 2 gives 8, 3 gives 11, 4 gives 16, others 4.
int RendererKindForShellInterface(int shellInterface);
// The shell's choice; set by the shell before InitializeGfxDevice (0 until then).
void SetShellRenderingInterface(int shellInterface);
int GetShellRenderingInterface();

// Creates the device for the shell's interface and makes it current; false without one.
bool InitializeGfxDevice();

// The devices register their factories; a kind without one yields null.
typedef GfxDevice* (*RealGfxDeviceFactory)();
void RegisterRealGfxDeviceFactory(int rendererKind, RealGfxDeviceFactory factory);
bool HasRealGfxDeviceFactory(int rendererKind);
GfxDevice* CreateRealGfxDevice(int rendererKind, bool flag);
// Flag 4 asks for the real device alone. Without it the client factory, when one is
// installed, builds a client before the real device (start-up always passes flag 4).
GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags);
typedef GfxDevice* (*ClientGfxDeviceFactory)(int rendererKind, uint32_t flags);
void SetClientGfxDeviceFactory(ClientGfxDeviceFactory factory);
bool HasClientGfxDeviceFactory();

GfxDevice& GetGfxDevice();
GfxDevice* CurrentGfxDevice();
// Also installs the player's graphics hooks, through which the player (and
// IsGfxDeviceCreated, defined with the player's hooks) reaches the current device.
void SetGfxDevice(GfxDevice* device);
bool IsGfxDeviceCreated();
void InstallGfxDevicePlayerHooks();
// Destroys the current device (engine shut-down).
void DestroyGfxDevice();

GfxDevice& GetRenderThreadGfxDevice();
GfxDevice* GetRealGfxDevice();
void SetRenderThreadGfxDevice(GfxDevice* device);
void SetRenderThreadIsCurrent();
bool IsRenderThread();
void DestroyRenderThreadGfxDevice();

void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

// Applies one fixed-function texture unit on the render-thread device.
void ApplyTextureUnitBinding(int unit, int samplerUnit, const TextureUnitBinding& binding);

// Physical memory in megabytes, 0 when unknown. A test seam over the system's own answer,
// which null puts back.
typedef int (*PhysicalMemoryQuery)();
void SetPhysicalMemoryQuery(PhysicalMemoryQuery query);
PhysicalMemoryQuery GetPhysicalMemoryQuery();
int QueryPhysicalMemoryMB();
// Derives the deferred-lighting capability of the capability record.
void ComputeDeferredLightingCapability();
