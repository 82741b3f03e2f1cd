/*
 * Turns the shell's interface number into a renderer kind, finds the factory registered for that
 * kind and makes the resulting device current. The shell's choice and the factories must be in
 * place first; then InitializeGfxDevice runs through CreateClientGfxDevice to CreateRealGfxDevice.
 * The functions share plain file-level globals: the current device, an optional separate
 * render-thread device, the threading mode and the capability record. Code that needs the real
 * device asks GetRealGfxDevice, which falls back to the current one.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"

namespace
{
GfxDevice* g_CurrentDevice = nullptr;
GfxDevice* g_RenderThreadDevice = nullptr;
pthread_t g_RenderThread;
// pthread_t has no portable "no thread" value, so this flag records whether g_RenderThread holds
// anything yet.
bool g_RenderThreadSet = false;
int g_ThreadingMode = kGfxThreadingModeDirect;
int g_ShellInterface = 0;
ClientGfxDeviceFactory g_ClientFactory = nullptr;

struct FactoryEntry
{
    int kind;
    RealGfxDeviceFactory factory;
};
FactoryEntry g_Factories[4] = {{kGfxRendererOpenGLES20, nullptr},
                               {kGfxRendererOpenGLES30, nullptr},
                               {kGfxRendererMetal, nullptr},
                               {kGfxRendererOpenGLES2xReserved, nullptr}};

int SystemPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // The product is formed in 64 bits because long may have 32. With 2097152 pages of 4096 bytes
    // it is 8589934592, which divides down to 8192 MB.
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}
PhysicalMemoryQuery g_PhysicalMemory = &SystemPhysicalMemoryMB;

DeviceCapabilities g_Capabilities;
}

DeviceCapabilities& GetDeviceCapabilities()
{
    return g_Capabilities;
}

void WriteDeviceCapabilitiesFixedPart(const DeviceCapabilitiesFixed& caps, uint8_t out[kDeviceCapabilitiesFixedBytes])
{
    // Clearing the whole block first gives the bytes past the structure a fixed value of zero. The
    // structure must fit into kDeviceCapabilitiesFixedBytes. The copy is a raw memory image, so
    // its layout and byte order are those of the running build.
    std::memset(out, 0, kDeviceCapabilitiesFixedBytes);
    std::memcpy(out, &caps, sizeof(DeviceCapabilitiesFixed));
}

bool ReadDeviceCapabilitiesFixedPart(const uint8_t* bytes, size_t size, DeviceCapabilitiesFixed& caps)
{
    // Bytes for the structure itself are enough; the zero tail that the writer adds is not
    // demanded. On failure caps keeps its former contents.
    if (bytes == nullptr || size < sizeof(DeviceCapabilitiesFixed))
        return false;
    std::memcpy(&caps, bytes, sizeof(DeviceCapabilitiesFixed));
    return true;
}

int RendererKindForShellInterface(int shellInterface)
{
    switch (shellInterface)
    {
    case kShellInterfaceOpenGLES20:
        return kGfxRendererOpenGLES20;
    case kShellInterfaceOpenGLES30:
        return kGfxRendererOpenGLES30;
    case kShellInterfaceMetal:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

void SetShellRenderingInterface(int shellInterface)
{
    // Stored unchecked. A number outside 2 to 4 shows up later, when InitializeGfxDevice maps it
    // to the null renderer kind and gets no device.
    g_ShellInterface = shellInterface;
}

int GetShellRenderingInterface()
{
    return g_ShellInterface;
}

void RegisterRealGfxDeviceFactory(int rendererKind, RealGfxDeviceFactory factory)
{
    for (FactoryEntry& entry : g_Factories)
    {
        // A kind without a table entry is dropped silently. Registering a kind again replaces its
        // factory, and a null factory withdraws it.
        if (entry.kind == rendererKind)
            entry.factory = factory;
    }
}

GfxDevice* CreateRealGfxDevice(int rendererKind, bool)
{
    // Kind 10 has a program family but never a device.
    if (rendererKind != kGfxRendererOpenGLES20 && rendererKind != kGfxRendererOpenGLES30 &&
        rendererKind != kGfxRendererMetal)
        return nullptr;
    for (const FactoryEntry& entry : g_Factories)
    {
        if (entry.kind == rendererKind && entry.factory != nullptr)
            return entry.factory();
    }
    return nullptr;
}

GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags)
{
    // The real device alone leaves the threading mode as it was.
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(rendererKind, false);
    if (g_ClientFactory != nullptr)
        return g_ClientFactory(rendererKind, flags);
    // Without a client factory the real device stands in, and no client runs.
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    return CreateRealGfxDevice(rendererKind, false);
}

void SetClientGfxDeviceFactory(ClientGfxDeviceFactory factory)
{
    g_ClientFactory = factory;
}

bool HasClientGfxDeviceFactory()
{
    return g_ClientFactory != nullptr;
}

bool HasRealGfxDeviceFactory(int rendererKind)
{
    for (const FactoryEntry& entry : g_Factories)
    {
        if (entry.kind == rendererKind)
            return entry.factory != nullptr;
    }
    return false;
}

void ComputeDeferredLightingCapability()
{
    const int memory = g_PhysicalMemory ? g_PhysicalMemory() : 0;
    // The record's two-sided stencil flag is what says depth-stencil targets work.
    InitDeferredSupport(g_Capabilities, g_Capabilities.hasTwoSidedStencil, memory);
}

// A missing device does not stop the sequence: null becomes the current device, the player hooks
// are installed and the deferred capability is still computed before false is returned. The
// capability step comes last because it reads the shared record as device creation has left it.
bool InitializeGfxDevice()
{
    const int kind = RendererKindForShellInterface(g_ShellInterface);
    uint32_t flags = kGfxCreateDirect;
    if (GetProcessorCount() > 1 && IsInteractiveSession())
        flags |= kGfxCreateThreadedClient;
    GfxDevice* device = CreateClientGfxDevice(kind, flags);
    SetGfxDevice(device);
    ComputeDeferredLightingCapability();
    return device != nullptr;
}

GfxDevice& GetGfxDevice()
{
    // Needs a current device, since the pointer is dereferenced unchecked. Use CurrentGfxDevice
    // where there may be none.
    return *g_CurrentDevice;
}

GfxDevice* CurrentGfxDevice()
{
    return g_CurrentDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    // The previous device is not deleted here. The one stored now is deleted by DestroyGfxDevice,
    // so it must come from new.
    g_CurrentDevice = device;
    InstallGfxDevicePlayerHooks();
}

void DestroyGfxDevice()
{
    GfxDevice* device = g_CurrentDevice;
    // The pointers are cleared before the delete, so code reached from the destructor finds no
    // current device. When one device fills both roles, the render-thread pointer has to go too,
    // or GetRealGfxDevice would hand out freed memory.
    g_CurrentDevice = nullptr;
    if (device == g_RenderThreadDevice)
        g_RenderThreadDevice = nullptr;
    delete device;
}

GfxDevice& GetRenderThreadGfxDevice()
{
    return *GetRealGfxDevice();
}

GfxDevice* GetRealGfxDevice()
{
    return g_RenderThreadDevice != nullptr ? g_RenderThreadDevice : g_CurrentDevice;
}

void SetRenderThreadGfxDevice(GfxDevice* device)
{
    g_RenderThreadDevice = device;
    // Registers the calling thread as the render thread, even for a null device, so call this on
    // the thread that will render.
    SetRenderThreadIsCurrent();
}

void SetRenderThreadIsCurrent()
{
    g_RenderThread = pthread_self();
    g_RenderThreadSet = true;
}

bool IsRenderThread()
{
    return g_RenderThreadSet && pthread_equal(g_RenderThread, pthread_self());
}

void DestroyRenderThreadGfxDevice()
{
    if (g_RenderThreadDevice == nullptr)
        return;
    // Here the pointer is cleared after the delete, so GetRealGfxDevice still answers this device
    // while its destructor runs.
    delete g_RenderThreadDevice;
    g_RenderThreadDevice = nullptr;
}

void SetGfxThreadingMode(int mode)
{
    g_ThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return g_ThreadingMode;
}

void ApplyTextureUnitBinding(int unit, int samplerUnit, const TextureUnitBinding& binding)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        return;
    const int dimension = binding.GetDimension();
    device->SetTexture(kShaderFragment, unit, samplerUnit, binding.textureID, dimension, binding.mipBias);
    // Units outside 0 to 7 have no fixed-function transform. Unit 9, for example, gets its texture
    // and nothing more.
    if (unit >= 0 && unit < kMaxSupportedTextureUnits)
        device->SetTextureTransform(unit, dimension, binding.GetTexGen(), binding.IsIdentity(),
                                    binding.matrix.GetPtr());
}

void SetPhysicalMemoryQuery(PhysicalMemoryQuery query)
{
    g_PhysicalMemory = query ? query : &SystemPhysicalMemoryMB;
}

PhysicalMemoryQuery GetPhysicalMemoryQuery()
{
    return g_PhysicalMemory;
}

int QueryPhysicalMemoryMB()
{
    return g_PhysicalMemory ? g_PhysicalMemory() : 0;
}
