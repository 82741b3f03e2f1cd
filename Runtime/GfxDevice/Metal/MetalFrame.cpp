/*
 * Drives one process-wide pass state machine. Setting a target ends the open encoder and leaves
 * the pass pending; a clear, or the first request for an encoder, then opens it on the current
 * command buffer. Ending the pass drops its target, so a target must be set again before more
 * drawing. Device methods store viewport and scissor in the shared state and pass them on at once
 * only while an encoder is open. Starting a frame picks an index ring by frame number, and the
 * completed frame number decides whether that ring's buffer can be reused.
 */
#include "Runtime/GfxDevice/Metal/MetalFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalContext.h"

namespace
{
// Not owned; the device's destructor unregisters itself if it is still the one set here.
MetalFrameDevice* g_FrameDevice = nullptr;

MetalFrameState& State()
{
    // Built on first use, so callers do not depend on the order of static initialisation.
    static MetalFrameState state;
    return state;
}

void ApplyViewportAndScissor(mtl::RenderCommandEncoder& encoder)
{
    MetalFrameState& s = State();
    encoder.setViewport(mtl::Viewport{static_cast<double>(s.viewport.x), static_cast<double>(s.viewport.y),
                                      static_cast<double>(s.viewport.width), static_cast<double>(s.viewport.height),
                                      0.0, 1.0});
    // Metal refuses a scissor outside the attachment: keep it inside the target.
    const MetalRenderSurface* color = s.target.colors[0];
    // The limit is the size of the bound mip level, at least 1: a 200 wide surface at level 1
    // gives 100. With no colour surface the scissor's own far edge is the limit.
    const int32_t w = color ? std::max(color->width >> s.target.mipLevel, 1) : s.scissor.x + s.scissor.width;
    const int32_t h = color ? std::max(color->height >> s.target.mipLevel, 1) : s.scissor.y + s.scissor.height;
    const int32_t x = std::clamp(s.scissor.x, 0, w), y = std::clamp(s.scissor.y, 0, h);
    // The far edge is clamped from the original x, so moving x inside does not shift it. With w
    // 100, x -10 and width 50 become 0 and 40, and x 80 and width 50 become 80 and 20.
    const int32_t width = std::clamp(s.scissor.x + s.scissor.width, x, w) - x;
    const int32_t height = std::clamp(s.scissor.y + s.scissor.height, y, h) - y;
    encoder.setScissorRect(mtl::ScissorRect{static_cast<uint64_t>(x), static_cast<uint64_t>(y),
                                            static_cast<uint64_t>(width), static_cast<uint64_t>(height)});
}

// A null source resets the record, which also lets go of its textures. The destination keeps its
// address, so targets that point at it stay valid.
void CopySurfaceRecord(MetalRenderSurface& into, const MetalRenderSurface* from)
{
    if (from == nullptr)
    {
        into = MetalRenderSurface{};
        return;
    }
    into.textureID = from->textureID;
    into.width = from->width;
    into.height = from->height;
    into.samples = from->samples;
    into.flags = from->flags;
    into.loadMark = from->loadMark;
    into.storeMark = from->storeMark;
    into.color = from->color;
    into.backBuffer = from->backBuffer;
    into.texture = from->texture;
    into.secondTexture = from->secondTexture;
}
} // namespace

MetalFrameState& GetMetalFrameState() { return State(); }

// The encoder goes before the command buffer and the queue it came from. The target is cleared
// too, since it may point at the back-buffer records reset below, and ring frames and completed
// frame return to zero together.
void MetalResetFrameState()
{
    MetalFrameState& s = State();
    s.encoder.reset();
    s.commandBuffer.reset();
    s.queue.reset();
    s.encoderState = kMetalEncoderEnded;
    s.target = MetalRenderPassTarget{};
    s.viewport = MetalRect{};
    s.scissor = MetalRect{};
    s.backBufferColor = MetalRenderSurface{};
    s.backBufferDepth = MetalRenderSurface{};
    MetalReleaseTransientIndexRings();
    s.completedFrame.store(0);
    s.currentFrame = 0;
}

MetalFrameDevice* GetMetalFrameDevice() { return g_FrameDevice; }
// The constant ring lives inside the device, so both pointers change together; null detaches both.
void SetMetalFrameDevice(MetalFrameDevice* device)
{
    g_FrameDevice = device;
    SetMetalConstantRing(device ? &device->GetConstantRing() : nullptr);
}

// ---- Surfaces ---------------------------------------------------------------------------
MetalRenderSurface* MetalCreateRenderSurface(MetalRenderSurface* record, bool color, uint64_t textureID,
                                             const MetalSurfaceSize& size, uint32_t flags)
{
    // With no record given, the caller owns the new one and frees it with
    // MetalDestroyRenderSurface. A given record is wiped first, so its old textures and marks are
    // gone.
    MetalRenderSurface* r = record ? record : new MetalRenderSurface();
    *r = MetalRenderSurface{};
    r->color = color ? 1 : 0;
    r->width = size.width;
    r->height = size.height;
    r->backBuffer = size.backBuffer;
    // A dummy keeps its size but no texture ID and no other flags. While it has no texture,
    // MetalBeginRenderPass attaches nothing for it.
    if (flags & MetalRenderSurface::kFlagDummy)
    {
        r->samples = 1;
        r->flags = MetalRenderSurface::kFlagDummy;
        return r;
    }
    r->flags = flags;
    // A request for 0 samples becomes 1, and 8 becomes 4.
    r->samples = std::clamp(size.samples, 1, 4);
    r->textureID = textureID;
    return r;
}

void MetalDestroyRenderSurface(MetalRenderSurface* record) { delete record; }

// Surfaces compare by address, not by contents.
bool MetalRenderPassTarget::operator==(const MetalRenderPassTarget& o) const
{
    return std::equal(std::begin(colors), std::end(colors), std::begin(o.colors)) && depth == o.depth &&
           colorCount == o.colorCount && mipLevel == o.mipLevel && face == o.face;
}

// ---- Command buffers --------------------------------------------------------------------
void MetalSetCommandQueue(const mtl::CommandQueueRef& queue) { State().queue = queue; }

// Repeated calls keep the buffer already held. Without a queue there is still none, and
// MetalBeginRenderPass then opens nothing.
void MetalAcquireCommandBuffer()
{
    MetalFrameState& s = State();
    if (!s.commandBuffer && s.queue)
        s.commandBuffer = s.queue->commandBuffer();
}

mtl::CommandBuffer* MetalGetCurrentCommandBuffer() { return State().commandBuffer.get(); }

mtl::CommandBufferRef MetalReleaseCommandBuffer()
{
    // Ownership passes to the caller, and the empty slot makes the next acquire create a new
    // buffer.
    mtl::CommandBufferRef buffer = std::move(State().commandBuffer);
    State().commandBuffer.reset();
    return buffer;
}

// With a device the constant ring must learn of the completed frame as well; without one only the
// shared number is kept.
void MetalNotifyFrameCompleted(int frame)
{
    if (MetalFrameDevice* device = GetMetalFrameDevice())
        MetalFrameCompleted(*device, frame);
    else
        State().completedFrame.store(frame, std::memory_order_release);
}

void MetalSetBackBufferSurfaces(const MetalRenderSurface* color, const MetalRenderSurface* depth)
{
    CopySurfaceRecord(State().backBufferColor, color);
    CopySurfaceRecord(State().backBufferDepth, depth);
}

void MetalBeginFrameWithBackBuffer(MetalRenderSurface* color, MetalRenderSurface* depth, int frame)
{
    MetalAcquireCommandBuffer();
    MetalSetBackBufferSurfaces(color, depth);
    MetalFrameState& s = State();
    // Set after the copy, which would overwrite the marks. They land on the state's own records
    // and not on the caller's, and make the next pass skip loading old contents unless it clears.
    s.backBufferColor.loadMark = 2;
    s.backBufferDepth.loadMark = 2;
    if (MetalFrameDevice* device = GetMetalFrameDevice())
    {
        MetalRenderSurface* colors[1] = {&s.backBufferColor};
        device->SetRenderTargets(1, colors, &s.backBufferDepth, 0, 0);
        MetalStartFrame(*device, frame);
    }
}

// ---- Passes -----------------------------------------------------------------------------
void MetalSetRenderSurface(const MetalRenderPassTarget& target)
{
    // This must come before the new target is stored, because ending a pass generates mipmaps for
    // the old target and then nulls the colour and depth pointers in the state.
    MetalEndCurrentEncoder();
    MetalFrameState& s = State();
    s.target = target;
    s.encoderState = kMetalEncoderTargetSet;
    const MetalRenderSurface* color = target.colors[0];
    // Viewport and scissor restart at the whole mip level: 256 wide at level 2 gives 64.
    const int32_t w = color ? color->width >> std::max(target.mipLevel, 0) : 0;
    const int32_t h = color ? color->height >> std::max(target.mipLevel, 0) : 0;
    s.viewport = MetalRect{0, 0, w, h};
    s.scissor = MetalRect{0, 0, w, h};
}

// Turns the pending target into an open encoder. Without a command buffer it returns with the
// state unchanged, so a later call can still open the pass.
void MetalBeginRenderPass(uint32_t clearFlags, const float clearColor[4], int clearStencil, float clearDepth)
{
    MetalFrameState& s = State();
    if (!s.commandBuffer)
        return;
    mtl::RenderPassDescriptor pass;
    const float black[4] = {0, 0, 0, 0};
    const float* c = clearColor ? clearColor : black;
    for (int i = 0; i < s.target.colorCount && i < 4; ++i)
    {
        MetalRenderSurface* surface = s.target.colors[i];
        // Empty slots are skipped without moving the others, so attachment indices match the
        // target's slots.
        if (surface == nullptr || !surface->texture)
            continue;
        mtl::RenderPassColorAttachment& a = pass.colorAttachments[i];
        a.texture = surface->texture;
        a.slice = static_cast<uint64_t>(s.target.face);
        a.level = static_cast<uint64_t>(s.target.mipLevel);
        a.clearColor = mtl::ClearColor{c[0], c[1], c[2], c[3]};
        // A requested clear wins over the load mark; without either, the old contents are loaded.
        a.loadAction = (clearFlags & kMetalClearColor) ? mtl::LoadActionClear
                       : surface->loadMark == 2        ? mtl::LoadActionDontCare
                                                       : mtl::LoadActionLoad;
        // A multisampled surface resolves into its second texture whatever its store mark says.
        if (surface->samples > 1)
        {
            a.storeAction = mtl::StoreActionMultisampleResolve;
            a.resolveTexture = surface->secondTexture;
        }
        else
            a.storeAction = surface->storeMark == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        // Marks hold for one pass: the next one loads and stores again unless they are set anew.
        surface->loadMark = 0;
        surface->storeMark = 0;
    }
    if (MetalRenderSurface* depth = s.target.depth)
    {
        // The flag arrives already masked, so any non-zero value asks for a clear.
        const auto load = [depth](uint32_t flag, bool clear) {
            return clear && flag ? mtl::LoadActionClear
                   : depth->loadMark == 2 ? mtl::LoadActionDontCare
                                          : mtl::LoadActionLoad;
        };
        // Multisampled depth and stencil are not resolved here, so their contents end with the
        // pass.
        const uint32_t store =
            depth->storeMark == 1 || depth->samples > 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        if (depth->texture)
        {
            pass.depthAttachment.texture = depth->texture;
            pass.depthAttachment.slice = static_cast<uint64_t>(s.target.face);
            pass.depthAttachment.clearDepth = clearDepth;
            pass.depthAttachment.loadAction = load(clearFlags & kMetalClearDepth, true);
            pass.depthAttachment.storeAction = store;
        }
        if (depth->secondTexture)
        {
            pass.stencilAttachment.texture = depth->secondTexture;
            pass.stencilAttachment.slice = static_cast<uint64_t>(s.target.face);
            pass.stencilAttachment.clearStencil = static_cast<uint32_t>(clearStencil);
            pass.stencilAttachment.loadAction = load(clearFlags & kMetalClearStencil, true);
            pass.stencilAttachment.storeAction = store;
        }
        // Reset only now, because the depth and stencil attachments both read the same marks.
        depth->loadMark = 0;
        depth->storeMark = 0;
    }
    s.encoder = s.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (!s.encoder)
        return;
    s.encoderState = kMetalEncoderOpen;
    // A new encoder starts with nothing bound. Stale cache entries would make BindVertexBuffer
    // skip calls that this encoder needs.
    if (MetalFrameDevice* device = GetMetalFrameDevice())
        device->ForgetEncoderBindings();
    // Values set while no encoder was open were only stored, and reach Metal here.
    ApplyViewportAndScissor(*s.encoder);
}

// Opens the pending pass on demand, so a target needs no explicit clear before its first draw.
// Callers must handle null, which also comes back when there is no command buffer or encoder
// creation fails.
mtl::RenderCommandEncoder* MetalEnsureEncoder()
{
    MetalFrameState& s = State();
    if (s.encoderState != kMetalEncoderOpen)
    {
        // An ended pass needs a new target first: its surfaces were cleared.
        if (s.encoderState == kMetalEncoderEnded || (!s.target.colors[0] && !s.target.depth))
            return nullptr;
        // With no clear flags the load actions ignore these clear values.
        const float black[4] = {0, 0, 0, 0};
        MetalBeginRenderPass(0, black, 0, 1.0f);
    }
    return s.encoderState == kMetalEncoderOpen ? s.encoder.get() : nullptr;
}

// Does nothing unless an encoder is open, so repeated calls have no further effect.
void MetalEndCurrentEncoder()
{
    MetalFrameState& s = State();
    if (s.encoderState != kMetalEncoderOpen)
        return;
    // Metal allows one active encoder per command buffer, so this one must end before the blit
    // encoder below is created.
    if (s.encoder)
        s.encoder->endEncoding();
    s.encoder.reset();
    MetalRenderSurface* color = s.target.colors[0];
    // Both mipmap flags are needed: 0x82 generates, 0x80 alone does not. Only the first colour
    // surface is considered.
    if (color && color->texture && (color->flags & MetalRenderSurface::kFlagMipmaps) &&
        (color->flags & MetalRenderSurface::kFlagGenerateMips) && s.commandBuffer)
    {
        if (mtl::BlitCommandEncoderRef blit = s.commandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(color->texture);
            blit->endEncoding();
        }
    }
    s.encoderState = kMetalEncoderEnded;
    // Without these pointers MetalEnsureEncoder and the active-surface getters no longer see the
    // finished target.
    s.target.colors[0] = nullptr;
    s.target.depth = nullptr;
}

// ---- Buffers and transient indices ------------------------------------------------------
mtl::BufferRef MetalNewBuffer(const void* bytes, uint64_t length)
{
    mtl::Device* device = GetMetalSystemDevice();
    if (!device)
        return nullptr;
    // Option 0 is Metal's shared storage, which lets the CPU reach the memory through contents().
    return bytes ? device->newBufferWithBytes(bytes, length, 0) : device->newBufferWithLength(length, 0);
}

// There is no bounds check: the caller keeps the offset inside the buffer.
uint8_t* MetalBufferContents(const mtl::BufferRef& buffer, uint64_t offset)
{
    return buffer ? static_cast<uint8_t*>(buffer->contents()) + offset : nullptr;
}

void MetalUpdateBuffer(mtl::BufferRef& buffer, bool discard, const void* bytes, uint64_t length)
{
    // Writing in place reaches memory the GPU may still be reading, so a caller that cannot rule
    // this out passes discard and gets a new buffer. A change of length also replaces it. Null
    // bytes on the in-place path leave the contents as they are.
    if (buffer && buffer->length() == length && !discard)
    {
        if (bytes && length)
            std::memcpy(buffer->contents(), bytes, length);
        return;
    }
    buffer = MetalNewBuffer(bytes, length);
}

// Rounds up to a multiple of 64: 1 gives 64, 64 stays 64 and 65 gives 128.
uint64_t MetalAlignTransientLength(uint64_t length) { return (length + 63) & ~static_cast<uint64_t>(63); }

uint64_t MetalTransientReserveLength(uint64_t length) { return (length + 64) & ~static_cast<uint64_t>(64); }

void MetalSelectTransientIndexRing(int frame)
{
    MetalFrameState& s = State();
    // The second modulo keeps the index in range for negative frames: -1 gives slot 2.
    MetalTransientIndexRing& ring = s.rings[((frame % kMetalTransientRings) + kMetalTransientRings) %
                                            kMetalTransientRings];
    // Frame 7 takes slot 1, last used by frame 4. If only frame 3 has completed, the GPU may still
    // read that buffer, and zero capacity forces the next reservation to allocate. Once frame 4
    // has completed, the buffer is reused from its start.
    if (s.completedFrame.load(std::memory_order_acquire) < ring.frame)
        ring.capacity = 0;
    ring.frame = frame;
    ring.used = 0;
    s.currentRing = &ring;
}

void MetalReleaseTransientIndexRings()
{
    MetalFrameState& s = State();
    for (MetalTransientIndexRing& ring : s.rings)
        ring = MetalTransientIndexRing{};
    // The pointer would otherwise name an emptied ring; a ring has to be selected again before
    // use.
    s.currentRing = nullptr;
}

// Growing replaces the buffer and restarts the used count without copying old indices. Callers
// must therefore read both buffer and offset after this call, and check for a null buffer if
// allocation failed.
void MetalReserveTransientIndices(MetalTransientIndexRing& ring, uint64_t length)
{
    const uint64_t needed = ring.used + MetalTransientReserveLength(length);
    if (ring.capacity >= needed && ring.buffer)
        return;
    // The static registers the handler once. Exit handlers run in reverse order, so when the ring
    // belongs to the shared state, built earlier, its buffers are released before that state is
    // destroyed.
    static const bool releasedAtExit = std::atexit(&MetalReleaseTransientIndexRings) == 0;
    (void)releasedAtExit;
    ring.buffer = MetalNewBuffer(nullptr, needed);
    ring.capacity = ring.buffer ? needed : 0;
    ring.used = 0;
}

// ---- Frame numbers ----------------------------------------------------------------------
void MetalStartFrame(MetalFrameDevice& device, int frame)
{
    device.m_FrameNumber = frame;
    device.m_Ring.BeginFrame(frame);
    MetalSelectTransientIndexRing(frame);
    if (device.startDynamicBuffer)
        device.startDynamicBuffer(frame);
    State().currentFrame = frame;
}

void MetalFrameCompleted(MetalFrameDevice& device, int frame)
{
    device.m_Ring.SetCompletedFrame(frame);
    // The release store pairs with the acquire load in MetalSelectTransientIndexRing, as
    // completion may be reported from another thread.
    State().completedFrame.store(frame, std::memory_order_release);
}

// ---- The device's frame operations ------------------------------------------------------
MetalFrameDevice::MetalFrameDevice() = default;

MetalFrameDevice::~MetalFrameDevice()
{
    // Unregistering first also clears the global constant-ring pointer before the ring it names is
    // released. Another registered device is left alone.
    if (g_FrameDevice == this)
        SetMetalFrameDevice(nullptr);
    m_Ring.Release();
}

void MetalFrameDevice::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    MetalFrameState& s = State();
    // Before the pass opens, the clear becomes its load actions and needs no draw.
    if (s.encoderState == kMetalEncoderTargetSet)
    {
        MetalBeginRenderPass(flags, color, stencil, depth);
        return;
    }
    // After the pass began a clear draws, so partial clears keep viewport and scissor.
    if (clearWithQuad)
        clearWithQuad(flags, color);
}

void MetalFrameDevice::SetViewport(int x, int y, int width, int height)
{
    m_Viewport = MetalRect{x, y, width, height};
    MetalFrameState& s = State();
    s.viewport = m_Viewport;
    // With no open encoder the values wait in the state until MetalBeginRenderPass applies them.
    if (s.encoderState == kMetalEncoderOpen && s.encoder)
        ApplyViewportAndScissor(*s.encoder);
}

void MetalFrameDevice::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor = MetalRect{x, y, width, height};
    MetalFrameState& s = State();
    s.scissor = m_Scissor;
    if (s.encoderState == kMetalEncoderOpen && s.encoder)
        ApplyViewportAndScissor(*s.encoder);
}

void MetalFrameDevice::DisableScissor()
{
    MetalFrameState& s = State();
    const MetalRenderSurface* color = s.target.colors[0];
    // Metal has no switch for the scissor test, so the rectangle covers the whole surface. This is
    // the level 0 size; ApplyViewportAndScissor cuts it to the bound mip level.
    s.scissor = MetalRect{0, 0, color ? color->width : 0, color ? color->height : 0};
    if (s.encoderState == kMetalEncoderOpen && s.encoder)
        ApplyViewportAndScissor(*s.encoder);
}

// A null array gives empty colour slots. The count is held to the four slots and the face to the
// six of a cube map.
void MetalFrameDevice::SetRenderTargets(int count, MetalRenderSurface* const* colors, MetalRenderSurface* depth,
                                        int mipLevel, int face)
{
    MetalRenderPassTarget target;
    target.colorCount = std::clamp(count, 0, 4);
    for (int i = 0; i < target.colorCount; ++i)
        target.colors[i] = colors ? colors[i] : nullptr;
    target.depth = depth;
    target.mipLevel = mipLevel;
    target.face = std::clamp(face, 0, 5);
    // An equal target still rebinds once its encoder has ended: an ended pass opens no encoder,
    // so every later draw on that target would be silently dropped.
    if (target == State().target && State().encoderState != kMetalEncoderEnded)
        return;
    // Counted past the early return, so redundant calls do not add to the statistics.
    ++m_RenderTargetChanges;
    if (invalidateState)
        invalidateState();
    MetalSetRenderSurface(target);
}

MetalRenderSurface* MetalFrameDevice::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? State().target.colors[index] : nullptr;
}

MetalRenderSurface* MetalFrameDevice::GetActiveRenderDepthSurface() const { return State().target.depth; }

void MetalFrameDevice::BeginFrame()
{
    // The notice goes out once per frame number, however often this is called; the initial -1 lets
    // frame 0 report too.
    if (m_FrameNumber != m_LastReportedFrame)
    {
        if (frameRenderingStarts)
            frameRenderingStarts(m_FrameNumber);
        m_LastReportedFrame = m_FrameNumber;
    }
    m_FrameInProgress = true;
    MetalAcquireCommandBuffer();
}

void MetalFrameDevice::PresentFrame()
{
    // Finishes the last pass, including its mipmaps, while the command buffer is still held.
    // Nothing is committed here; MetalReleaseCommandBuffer hands the buffer out.
    MetalEndCurrentEncoder();
    if (presentStatistics)
        presentStatistics(m_RenderTargetChanges);
    m_RenderTargetChanges = 0;
    if (invalidateState)
        invalidateState();
}

// Gives the level 0 width whatever mip level is bound, and 0 without a colour surface, as after a
// pass has ended.
int MetalFrameDevice::GetCurrentTargetWidth() const
{
    const MetalRenderSurface* color = State().target.colors[0];
    return color ? color->width : 0;
}

int MetalFrameDevice::GetCurrentTargetHeight() const
{
    const MetalRenderSurface* color = State().target.colors[0];
    return color ? color->height : 0;
}

// Streams 0 to 3 use Metal indices 1 to 4. A call with the same buffer and offset as the last one
// on this encoder is skipped, and without an encoder the cache stays unchanged.
void MetalFrameDevice::BindVertexBuffer(const mtl::BufferRef& buffer, uint64_t offset, int stream)
{
    if (stream < 0 || stream > 3 || !GetMetalFrameState().encoder)
        return;
    if (m_BoundBuffers[stream] == buffer.get() && m_BoundOffsets[stream] == static_cast<int64_t>(offset))
        return;
    GetMetalFrameState().encoder->setVertexBuffer(buffer, offset, static_cast<uint64_t>(stream + 1));
    m_BoundBuffers[stream] = buffer.get();
    m_BoundOffsets[stream] = static_cast<int64_t>(offset);
}

void MetalFrameDevice::BindDefaultColorBuffer()
{
    // Created on first use and kept; a failed allocation is tried again on the next call.
    if (!m_DefaultColorBuffer)
    {
        const float ones[4] = {1, 1, 1, 1};
        m_DefaultColorBuffer = MetalNewBuffer(ones, sizeof(ones));
    }
    // Index 5 lies just past the four streams, so this binding does not disturb their cache.
    if (GetMetalFrameState().encoder && m_DefaultColorBuffer)
        GetMetalFrameState().encoder->setVertexBuffer(m_DefaultColorBuffer, 0, 5);
}

void MetalFrameDevice::ForgetEncoderBindings()
{
    for (int i = 0; i < 4; ++i)
    {
        m_BoundBuffers[i] = nullptr;
        // Offset -1 keeps even a null buffer at offset 0 from matching the emptied entry.
        m_BoundOffsets[i] = -1;
    }
}

void MetalFrameDevice::CountDraw(int primitives, int vertices)
{
    ++m_DrawCalls;
    m_Primitives += primitives;
    m_Vertices += vertices;
}
