/*
 * Renders a display's frames with Metal, straight into the layer's drawable or into a separate
 * target texture that is blitted to it. The build steps store textures in the surface, and the
 * engine records then copy those references, so the colour and depth textures must exist before
 * CreateMovraRenderBuffersMTL runs. During a frame the start step puts the new drawable's texture
 * into the records, and the end step takes it out again. Presenting is added to the current
 * command buffer, so it has to come before CommitFrameMTL hands that buffer off and before
 * EndFrameRenderingMTL drops the drawable. The device, queue and frame counter are shared by all
 * surfaces.
 */
#include "Classes/Movra/MetalHelper.h"

#include <atomic>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MovraAppController.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "base/Logging.h"
#include "platform/metal/MetalLayer.h"

namespace
{
// The number of the frame begun last, 0 until the first one begins.
std::atomic<int> g_MetalFrameNumber{0};
MetalTargetBlitFunction g_MetalTargetBlit = nullptr;
std::string g_MetalRecordPath;
mtl::DeviceRef g_ShellMetalDevice;
mtl::CommandQueueRef g_ShellMetalQueue;

// Only the single-sample target counts. A surface with 4 samples at the system size has
// targetAAColorRT but no targetColorRT, so this is false and the drawable takes the single-sample
// role.
bool HasMetalTarget(const MovraDisplaySurfaceMTL* surface)
{
    return surface->targetColorRT != nullptr;
}

mtl::TextureRef NewMetalTexture(MovraDisplaySurfaceMTL* surface, uint32_t type, uint32_t format, unsigned width,
                           unsigned height, int samples, const char* label)
{
    // Without a device, or with a zero side, the result is null and the surface's field simply
    // stays empty.
    if (!surface->device || width == 0 || height == 0)
        return nullptr;
    mtl::TextureDescriptor descriptor;
    descriptor.textureType = type;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.depth = 1;
    descriptor.arrayLength = 1;
    descriptor.mipmapLevelCount = 1;
    // The sample count matters only for the multisample type; a plain 2D texture gets 1 whatever
    // the caller passes.
    descriptor.sampleCount = type == mtl::TextureType2DMultisample ? static_cast<uint64_t>(samples) : 1;
    mtl::TextureRef texture = surface->device->newTextureWithDescriptor(descriptor);
    if (texture && label)
        texture->label = label;
    return texture;
}

// Depth and stencil follow the colour: multisampled like it when the count is above 1.
mtl::TextureRef NewMetalAttachment(MovraDisplaySurfaceMTL* surface, uint32_t format, const char* label)
{
    const bool multisampled = surface->msaaSamples > 1;
    return NewMetalTexture(surface, multisampled ? mtl::TextureType2DMultisample : mtl::TextureType2D, format,
                      surface->targetW, surface->targetH, surface->msaaSamples, label);
}

// Makes a record without textures, marked as a back buffer; the caller attaches them. A sample
// count of 0 or 1 is stored as 1.
MetalRenderSurface* NewMetalRecord(bool color, unsigned width, unsigned height, int samples)
{
    MetalSurfaceSize size;
    size.width = static_cast<int32_t>(width);
    size.height = static_cast<int32_t>(height);
    size.samples = samples > 1 ? samples : 1;
    size.backBuffer = 1;
    return MetalCreateRenderSurface(nullptr, color, 0, size, 0);
}

// Takes both pointers by reference so that the surface keeps neither a freed record nor its
// handle. A null record is accepted, which lets the create functions call destroy first.
void DestroyMetalRecord(MetalRenderSurface*& record, RenderSurfaceBase*& handle)
{
    if (record != nullptr)
    {
        // The handle is looked up by the record, so it is forgotten while the record still exists.
        ForgetMetalEngineSurfaceHandle(record);
        MetalDestroyRenderSurface(record);
    }
    record = nullptr;
    handle = nullptr;
}

// The engine's buffers, or the system ones when an engine buffer is missing.
void MetalBackBufferRecords(MovraDisplaySurfaceMTL* surface, MetalRenderSurface*& color, MetalRenderSurface*& depth)
{
    // The choice is made for the pair, never for one half, so colour and depth keep matching sizes
    // and sample counts. Both results are null when neither pair has been made.
    const bool engine = surface->movraColorRecord != nullptr && surface->movraDepthRecord != nullptr;
    color = engine ? surface->movraColorRecord : surface->systemColorRecord;
    depth = engine ? surface->movraDepthRecord : surface->systemDepthRecord;
}

void SetMetalRenderSurfaceTo(MetalRenderSurface* color, MetalRenderSurface* depth)
{
    MetalRenderPassTarget target;
    target.colors[0] = color;
    target.colorCount = color != nullptr ? 1 : 0;
    target.depth = depth;
    MetalSetRenderSurface(target);
}

// Called for its effect on the handle after a record's texture has changed; the returned pointer
// is not needed.
void RefreshMetalHandle(MetalRenderSurface* record)
{
    if (record != nullptr)
        GetMetalEngineSurfaceHandle(record);
}
} // namespace

void InstallShellMetalDisplay()
{
    // The shell set its main display up before the device (the application's graphics start):
    // the device takes that display's size; headless there is none and the window rectangle stays.
    SetMetalDisplayRenderingFunction([](int& width, int& height) {
        if (!DisplayManager::Exists() || DisplayManager::Instance().mainDisplay() == nullptr)
            return;
        // Fractions are cut off by the cast: 667.5 becomes 667.
        const CGSize size = DisplayManager::Instance().mainDisplay()->screenSize();
        width = static_cast<int>(size.width);
        height = static_cast<int>(size.height);
    });
}

void SetMetalRecordPath(const std::string& path)
{
    g_MetalRecordPath = path;
}

const std::string& GetMetalRecordPath()
{
    return g_MetalRecordPath;
}

// Creates the device and its queue on the first call and returns the same device later. The global
// reference keeps ownership, so the caller must not release the pointer.
void* CreateShellMetalDevice()
{
    // The path has to be set before this call, and it is tested even when a device already exists.
    if (g_MetalRecordPath.empty())
        return nullptr;
    if (!g_ShellMetalDevice)
    {
        // The path is read here once, so changing it after the device exists does not move the
        // recording. If creation fails, the globals stay empty and the next call tries again.
        mtl::EnableRecordingDevice(g_MetalRecordPath);
        g_ShellMetalDevice = mtl::CreateSystemDefaultDevice();
        if (!g_ShellMetalDevice)
            return nullptr;
        g_ShellMetalQueue = g_ShellMetalDevice->newCommandQueue();
        SetMetalSystemDevice(g_ShellMetalDevice);
        SetMetalStencilFacesAsGiven(IsSystemVersionAtLeast(kSystemVersion8_1));
        MetalSetCommandQueue(g_ShellMetalQueue);
    }
    return g_ShellMetalDevice.get();
}

const mtl::DeviceRef& GetShellMetalDevice()
{
    return g_ShellMetalDevice;
}

const mtl::CommandQueueRef& GetShellMetalCommandQueue()
{
    return g_ShellMetalQueue;
}

void FinishShellMetal()
{
    if (!g_ShellMetalDevice)
        return;
    // Queued work is drained before the recorder stops, so that it still reaches the recording.
    if (g_ShellMetalQueue)
        g_ShellMetalQueue->Drain();
    mtl::Recorder::Get().Stop();
}

MovraDisplaySurfaceMTL::~MovraDisplaySurfaceMTL()
{
    // The records are plain pointers and need this call; the textures are released by their own
    // references.
    DestroyMovraRenderBuffersMTL(this);
}

void CreateSystemRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface)
{
    DestroySystemRenderingSurfaceMTL(surface);
    if (surface->layer)
    {
        surface->layer->setPresentsWithTransaction(false);
        surface->layer->setDrawsAsynchronously(true);
        surface->layer->setBackgroundColor(0.0, 0.0, 0.0, 1.0);
        surface->layer->setDevice(surface->device);
        surface->layer->setPixelFormat(kMetalSurfaceColorFormat);
        // The drawable's texture must be usable for more than rendering, since a screenshot may
        // read it when no separate target exists.
        surface->layer->setFramebufferOnly(false);
        // The drawable has the system size, not the target size; the blit in PreparePresentMTL
        // bridges the difference.
        surface->layer->setDrawableSize(surface->systemW, surface->systemH);
    }
    surface->colorFormat = kMetalSurfaceColorFormat;
}

void DestroySystemRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface)
{
    surface->systemColorRB.reset();
}

void CreateRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface)
{
    DestroyRenderingSurfaceMTL(surface);
    // No video texture cache here: the target is always a plain texture.
    // There is no video texture cache here: a cache surface gets a plain target texture.
    if (surface->targetW != surface->systemW || surface->targetH != surface->systemH || surface->useCVTextureCache)
        surface->targetColorRT = NewMetalTexture(surface, mtl::TextureType2D, kMetalSurfaceColorFormat, surface->targetW,
                                            surface->targetH, 1, "targetColorRT");
    // Independent of the test above, so a surface can have both textures, either one or none.
    if (surface->msaaSamples > 1)
        surface->targetAAColorRT = NewMetalTexture(surface, mtl::TextureType2DMultisample, kMetalSurfaceColorFormat,
                                              surface->targetW, surface->targetH, surface->msaaSamples,
                                              "targetAAColorRT");
}

void DestroyRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface)
{
    surface->targetColorRT.reset();
    surface->targetAAColorRT.reset();
    surface->cvTextureCache = nullptr;
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
}

// Both attachments take the target's size and sample count, so a change to either means building
// them again, and then the records that refer to them.
void CreateSharedDepthbufferMTL(MovraDisplaySurfaceMTL* surface)
{
    DestroySharedDepthbufferMTL(surface);
    // The depth flag changes nothing: always 32-bit float depth and 8-bit stencil.
    surface->depthRB = NewMetalAttachment(surface, kMetalSurfaceDepthFormat, "depthRB");
    surface->stencilRB = NewMetalAttachment(surface, kMetalSurfaceStencilFormat, "stencilRB");
    surface->depthFormat = kMetalSurfaceDepthFormat;
}

void DestroySharedDepthbufferMTL(MovraDisplaySurfaceMTL* surface)
{
    surface->depthRB.reset();
    surface->stencilRB.reset();
}

void CreateMovraRenderBuffersMTL(MovraDisplaySurfaceMTL* surface)
{
    DestroyMovraRenderBuffersMTL(surface);
    const int samples = surface->msaaSamples > 1 ? surface->msaaSamples : 1;
    MetalRenderSurface* color = NewMetalRecord(true, surface->targetW, surface->targetH, samples);
    // With multisampling the record draws to the multisampled texture, and the single-sample one
    // goes second. At the system size that second slot is still null here and gets the drawable's
    // texture at frame start.
    if (surface->targetAAColorRT)
    {
        color->texture = surface->targetAAColorRT;
        color->secondTexture = surface->targetColorRT;
    }
    else if (surface->targetColorRT)
    {
        color->texture = surface->targetColorRT;
    }
    // Otherwise the record gets the drawable's texture at every frame start.
    MetalRenderSurface* depth = NewMetalRecord(false, surface->targetW, surface->targetH, samples);
    // One record carries both attachments: depth in the first slot, stencil in the second.
    depth->texture = surface->depthRB;
    depth->secondTexture = surface->stencilRB;
    surface->movraColorRecord = color;
    surface->movraDepthRecord = depth;
    surface->movraColorBuffer = GetMetalEngineSurfaceHandle(color);
    surface->movraDepthBuffer = GetMetalEngineSurfaceHandle(depth);
    // System records exist only when there is a separate target, as the destination of its blit.
    // They are single-sample and have the system size.
    if (HasMetalTarget(surface))
    {
        surface->systemColorRecord = NewMetalRecord(true, surface->systemW, surface->systemH, 1);
        surface->systemDepthRecord = NewMetalRecord(false, surface->systemW, surface->systemH, 1);
        surface->systemColorBuffer = GetMetalEngineSurfaceHandle(surface->systemColorRecord);
        surface->systemDepthBuffer = GetMetalEngineSurfaceHandle(surface->systemDepthRecord);
    }
}

void DestroyMovraRenderBuffersMTL(MovraDisplaySurfaceMTL* surface)
{
    DestroyMetalRecord(surface->movraColorRecord, surface->movraColorBuffer);
    DestroyMetalRecord(surface->movraDepthRecord, surface->movraDepthBuffer);
    DestroyMetalRecord(surface->systemColorRecord, surface->systemColorBuffer);
    DestroyMetalRecord(surface->systemDepthRecord, surface->systemDepthBuffer);
}

void BeginFrameRenderingMTL(MovraDisplaySurfaceMTL* surface)
{
    // fetch_add returns the old value, so the first frame is 1. The number advances even when the
    // records are missing and no frame is begun below.
    const int frame = g_MetalFrameNumber.fetch_add(1, std::memory_order_acq_rel) + 1;
    MetalRenderSurface* color = nullptr;
    MetalRenderSurface* depth = nullptr;
    MetalBackBufferRecords(surface, color, depth);
    if (color == nullptr || depth == nullptr)
        return;
    MetalBeginFrameWithBackBuffer(color, depth, frame);
}

void StartFrameRenderingMTL(MovraDisplaySurfaceMTL* surface)
{
    if (!surface->layer)
        return;
    // The layer may have no drawable to give. The records are then left as they are, and
    // PresentMTL does nothing for this frame.
    surface->drawable = surface->layer->nextDrawable();
    if (!surface->drawable)
        return;
    surface->systemColorRB = surface->drawable->texture;
    // With a target, the drawable is only the blit's destination and goes to the system record.
    // Without one, the engine's own colour record draws or resolves into it.
    if (HasMetalTarget(surface))
    {
        if (surface->systemColorRecord)
            surface->systemColorRecord->texture = surface->systemColorRB;
    }
    else if (surface->movraColorRecord)
    {
        if (surface->targetAAColorRT)
            surface->movraColorRecord->secondTexture = surface->systemColorRB;
        else
            surface->movraColorRecord->texture = surface->systemColorRB;
    }
    // The handles are refreshed only after the textures are swapped, and before the device is
    // given the back buffer again.
    RefreshMetalHandle(surface->movraColorRecord);
    RefreshMetalHandle(surface->systemColorRecord);
    MetalRenderSurface* color = nullptr;
    MetalRenderSurface* depth = nullptr;
    MetalBackBufferRecords(surface, color, depth);
    MetalSetBackBufferSurfaces(color, depth);
}

void EndFrameRenderingMTL(MovraDisplaySurfaceMTL* surface)
{
    surface->drawable.reset();
    surface->systemColorRB.reset();
    // The records let go of the drawable's texture too, so that the layer can hand it out again.
    if (!HasMetalTarget(surface) && surface->movraColorRecord)
    {
        if (surface->targetAAColorRT)
            surface->movraColorRecord->secondTexture.reset();
        else
            surface->movraColorRecord->texture.reset();
    }
    if (surface->systemColorRecord)
        surface->systemColorRecord->texture.reset();
}

void CommitFrameMTL()
{
    mtl::CommandBufferRef buffer = MetalReleaseCommandBuffer();
    if (!buffer)
        return;
    // The number is copied into the handler, because by the time the buffer completes the counter
    // may already stand at a later frame.
    const int frame = g_MetalFrameNumber.load(std::memory_order_acquire);
    buffer->addCompletedHandler([frame](mtl::CommandBuffer&) { MetalNotifyFrameCompleted(frame); });
    buffer->commit();
}

void PreparePresentMTL(MovraDisplaySurfaceMTL* surface)
{
    // The capture comes before the blit, with the engine's buffers bound, so it gets the frame at
    // target size rather than the scaled one.
    if (ShellScreenshotPending(surface))
    {
        MetalRenderSurface* color = nullptr;
        MetalRenderSurface* depth = nullptr;
        MetalBackBufferRecords(surface, color, depth);
        SetMetalRenderSurfaceTo(color, depth);
        ShellCaptureScreenshot();
    }
    // The frame is already in the drawable, so there is nothing to copy, but the notification is
    // still sent.
    if (!HasMetalTarget(surface))
    {
        ShellNotifyFrameResolved();
        return;
    }
    if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
    {
        AssertString("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
    }
    else
    {
        // The system pair becomes both back buffer and render target, so the blit function draws
        // into the drawable. StartFrameRenderingMTL switches back to the engine's pair at the next
        // frame.
        MetalSetBackBufferSurfaces(surface->systemColorRecord, surface->systemDepthRecord);
        SetMetalRenderSurfaceTo(surface->systemColorRecord, surface->systemDepthRecord);
        if (g_MetalTargetBlit)
            g_MetalTargetBlit(surface->targetColorRT.get(), static_cast<int>(surface->targetW),
                         static_cast<int>(surface->targetH), static_cast<int>(surface->systemW),
                         static_cast<int>(surface->systemH));
        // Metal requires an encoder to be ended before its command buffer is committed; this
        // happens even when no blit function is installed.
        MetalEndCurrentEncoder();
    }
    ShellNotifyFrameResolved();
}

void PresentMTL(MovraDisplaySurfaceMTL* surface)
{
    if (!surface->drawable)
        return;
    // Only schedules the presentation; it takes effect once CommitFrameMTL commits this buffer.
    if (mtl::CommandBuffer* buffer = MetalGetCurrentCommandBuffer())
        buffer->presentDrawable(surface->drawable->Name());
}

int CurrentFrameNumberMTL()
{
    return g_MetalFrameNumber.load(std::memory_order_acquire);
}

void SetMetalTargetBlitFunction(MetalTargetBlitFunction function)
{
    g_MetalTargetBlit = function;
}

MetalTargetBlitFunction GetMetalTargetBlitFunction() { return g_MetalTargetBlit; }
