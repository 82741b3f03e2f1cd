#pragma once
// The frame layer of the Metal device: the frame's command buffer, the render-pass target
// and when its render command encoder opens and ends, viewport and scissor, clears (as load
// actions before the first draw, as a quad after), back-buffer surfaces, mipmaps of finished
// targets, the transient index rings and the frame numbers that tell when the GPU is done.
// One Metal device per process: this state lives outside the device object.
#include <atomic>
#include <cstdint>
#include <functional>

#include "Runtime/GfxDevice/Metal/MetalConstantBufferRing.h"
#include "platform/metal/Metal.h"

// A colour or depth surface behind a render texture or the back buffer.
struct MetalRenderSurface
{
    enum
    {
        kFlagMipmaps = 0x02,
        kFlagSRGB = 0x04,
        kFlagDummy = 0x40,
        kFlagGenerateMips = 0x80,
    };
    uint64_t textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    uint32_t flags = 0;
    uint8_t loadMark = 0;  // 2: the next pass need not load the contents
    uint8_t storeMark = 0; // 1: the contents need not be stored
    uint8_t color = 0;     // 1 colour, 0 depth
    uint8_t backBuffer = 0;
    mtl::TextureRef texture;
    mtl::TextureRef secondTexture; // resolve texture (colour) or stencil texture (depth)
};

struct MetalSurfaceSize
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    uint8_t backBuffer = 0;
};
// Fills a record (a new one when none is given); the caller stores its textures in it.
MetalRenderSurface* MetalCreateRenderSurface(MetalRenderSurface* record, bool color, uint64_t textureID,
                                             const MetalSurfaceSize& size, uint32_t flags);
void MetalDestroyRenderSurface(MetalRenderSurface* record);

struct MetalRenderPassTarget
{
    MetalRenderSurface* colors[4] = {};
    MetalRenderSurface* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t face = 0;
    bool operator==(const MetalRenderPassTarget& other) const;
    bool operator!=(const MetalRenderPassTarget& other) const { return !(*this == other); }
};

struct MetalTransientIndexRing
{
    mtl::BufferRef buffer;
    uint64_t capacity = 0;
    uint64_t used = 0;
    int32_t frame = 0;
};

struct MetalRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MetalRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

enum MetalEncoderState
{
    kMetalEncoderTargetSet = 0,
    kMetalEncoderOpen = 1,
    kMetalEncoderEnded = 2,
};

enum
{
    kMetalClearColor = 1,
    kMetalClearDepth = 2,
    kMetalClearStencil = 4,
    kMetalTransientRings = 3,
};

// What the frame layer needs of the device it serves: the device object keeps one, and the
// shell reaches it as the render-thread device's.
class MetalFrameDevice
{
public:
    MetalFrameDevice();
    ~MetalFrameDevice();
    MetalFrameDevice(const MetalFrameDevice&) = delete;
    MetalFrameDevice& operator=(const MetalFrameDevice&) = delete;

    // Device operations.
    void Clear(uint32_t flags, const float color[4], float depth, int stencil);
    void SetViewport(int x, int y, int width, int height);
    MetalRect GetViewport() const { return m_Viewport; }
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    bool IsScissorEnabled() const { return false; }
    MetalRect GetScissorRect() const { return m_Scissor; }
    void SetRenderTargets(int count, MetalRenderSurface* const* colors, MetalRenderSurface* depth, int mipLevel,
                          int face);
    MetalRenderSurface* GetActiveRenderColorSurface(int index) const;
    MetalRenderSurface* GetActiveRenderDepthSurface() const;
    void BeginFrame();
    void EndFrame() { m_FrameInProgress = false; }
    void PresentFrame();
    int GetCurrentTargetWidth() const;
    int GetCurrentTargetHeight() const;
    bool IsInsideFrame() const { return m_FrameInProgress; }

    MetalConstantBufferRing& GetConstantRing() { return m_Ring; }
    int GetFrameNumber() const { return m_FrameNumber; }
    int GetRenderTargetChanges() const { return m_RenderTargetChanges; }

    // What the device behind this layer does for it.
    std::function<void()> invalidateState;
    // Draws a clear as a quad over the viewport (after the pass began).
    std::function<void(uint32_t flags, const float color[4])> clearWithQuad;
    // The dynamic vertex buffer's start of frame, when it exists.
    std::function<void(int frame)> startDynamicBuffer;
    // The shell's notices: frame rendering starts; the frame's statistics at present.
    std::function<void(int frame)> frameRenderingStarts;
    std::function<void(int renderTargetChanges)> presentStatistics;
    // The device's draw set-up (programs, pipeline, constants, states) for a vertex
    // declaration; a draw whose set-up fails is skipped.
    std::function<bool(const struct MetalVertexDeclaration* declaration)> setupDraw;

    // Vertex buffers bound on the encoder, per stream (Metal buffer index stream + 1).
    void BindVertexBuffer(const mtl::BufferRef& buffer, uint64_t offset, int stream);
    void BindDefaultColorBuffer();
    void ForgetEncoderBindings();
    // Frame statistics of the draws.
    void CountDraw(int primitives, int vertices);
    int GetDrawCalls() const { return m_DrawCalls; }
    int GetPrimitives() const { return m_Primitives; }

private:
    friend void MetalStartFrame(MetalFrameDevice& device, int frame);
    friend void MetalFrameCompleted(MetalFrameDevice& device, int frame);

    MetalConstantBufferRing m_Ring;
    int32_t m_FrameNumber = 0;
    int32_t m_LastReportedFrame = -1;
    MetalRect m_Viewport;
    MetalRect m_Scissor;
    int32_t m_RenderTargetChanges = 0;
    bool m_FrameInProgress = false;
    const mtl::Buffer* m_BoundBuffers[4] = {};
    int64_t m_BoundOffsets[4] = {-1, -1, -1, -1};
    mtl::BufferRef m_DefaultColorBuffer;
    int32_t m_DrawCalls = 0;
    int32_t m_Primitives = 0;
    int32_t m_Vertices = 0;
};

// The device the shell and the completion handlers reach (the render-thread device's layer).
MetalFrameDevice* GetMetalFrameDevice();
void SetMetalFrameDevice(MetalFrameDevice* device);

// Used by the shell.
void MetalSetCommandQueue(const mtl::CommandQueueRef& queue);
void MetalAcquireCommandBuffer();
void MetalBeginFrameWithBackBuffer(MetalRenderSurface* color, MetalRenderSurface* depth, int frame);
void MetalSetBackBufferSurfaces(const MetalRenderSurface* color, const MetalRenderSurface* depth);
void MetalSetRenderSurface(const MetalRenderPassTarget& target);
void MetalEndCurrentEncoder();
mtl::CommandBuffer* MetalGetCurrentCommandBuffer();
mtl::CommandBufferRef MetalReleaseCommandBuffer();
void MetalNotifyFrameCompleted(int frame);

// Used by the rest of the back end.
mtl::RenderCommandEncoder* MetalEnsureEncoder();
void MetalBeginRenderPass(uint32_t clearFlags, const float clearColor[4], int clearStencil, float clearDepth);
mtl::BufferRef MetalNewBuffer(const void* bytes, uint64_t length);
uint8_t* MetalBufferContents(const mtl::BufferRef& buffer, uint64_t offset);
void MetalUpdateBuffer(mtl::BufferRef& buffer, bool discard, const void* bytes, uint64_t length);
void MetalSelectTransientIndexRing(int frame);
// Makes room for length bytes; the caller writes at the ring's used offset and adds the
// (aligned) length to the used count itself.
void MetalReserveTransientIndices(MetalTransientIndexRing& ring, uint64_t length);
uint64_t MetalAlignTransientLength(uint64_t length);
// The room a reservation asks for: length + 64 with bit 6 cleared (never below the length).
uint64_t MetalTransientReserveLength(uint64_t length);
// Releases the rings' buffers and zeroes their records: when the device is destroyed and at
// process exit.
void MetalReleaseTransientIndexRings();
void MetalStartFrame(MetalFrameDevice& device, int frame);
void MetalFrameCompleted(MetalFrameDevice& device, int frame);

// The process-wide state, for the back end and tests.
struct MetalFrameState
{
    mtl::CommandQueueRef queue;
    mtl::CommandBufferRef commandBuffer;
    mtl::RenderCommandEncoderRef encoder;
    int encoderState = kMetalEncoderEnded;
    MetalRenderPassTarget target;
    MetalRect viewport;
    MetalRect scissor;
    MetalRenderSurface backBufferColor;
    MetalRenderSurface backBufferDepth;
    MetalTransientIndexRing rings[kMetalTransientRings];
    MetalTransientIndexRing* currentRing = nullptr;
    std::atomic<int32_t> completedFrame{0};
    int32_t currentFrame = 0;
};
MetalFrameState& GetMetalFrameState();
// Forgets the frame's objects (device destruction, tests).
void MetalResetFrameState();
