/*
 * Gives the calling thread a graphics device whose calls either go straight to the real device or
 * are written as command records into a stream for a worker thread. m_Serializing picks the way: a
 * state setter updates the client's copies, then forwards the call, or writes a command id and its
 * payload. m_CurrentStream says where records go, the stream shared with the worker or a list
 * being recorded, and is null while calls go direct. Calls that need an answer submit their record
 * and then wait. AcquireContext and ReleaseContext move the graphics context between the threads
 * and switch the way with it.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
uint8_t g_SharedStats[kGfxSharedStatsSize];
uint32_t g_SharedStatsSize = 0;

GfxDevice* CreateClientFromFactory(int renderer, uint32_t flags)
{
    // The size of 0 makes the constructor take kGfxDefaultStreamSize.
    return CreateGfxDeviceClient(renderer, flags, 0);
}
}

void StoreSharedDeviceStats(const uint8_t* data, size_t size)
{
    // Data longer than the array is cut to kGfxSharedStatsSize, and the size kept is the cut one.
    g_SharedStatsSize = static_cast<uint32_t>(std::min<size_t>(size, kGfxSharedStatsSize));
    // Cleared first so that a short block leaves no bytes of a longer earlier one behind it. With
    // null data the array reads as zeros while the size is still recorded.
    std::memset(g_SharedStats, 0, sizeof(g_SharedStats));
    if (data && g_SharedStatsSize)
        std::memcpy(g_SharedStats, data, g_SharedStatsSize);
}

const uint8_t* GetSharedDeviceStats(uint32_t* outSize)
{
    if (outSize)
        *outSize = g_SharedStatsSize;
    // This is the shared array itself, not a copy: the next StoreSharedDeviceStats changes what a
    // holder of the pointer sees.
    return g_SharedStats;
}

void RegisterThreadedGfxDeviceClient()
{
    SetClientGfxDeviceFactory(&CreateClientFromFactory);
}

// The flags choose between a plain real device, a client that forwards directly, a client with a
// worker, and a remote client that has neither worker nor real device. Null means that creation
// failed and that no client is left behind.
GfxDevice* CreateGfxDeviceClient(int renderer, uint32_t flags, uint32_t streamSize, void* streamMemory)
{
    if (flags & kGfxClientNoClient)
        return CreateRealGfxDevice(renderer, (flags & kGfxClientDeviceFlag) != 0);
    // The size is checked only when the caller brings the memory. Without memory a small size, or
    // 0, goes on to the constructor, which allocates for itself.
    const bool threaded = (flags & kGfxClientThreaded) != 0;
    if (threaded && streamMemory != nullptr && streamSize < kGfxMinStreamMemory)
    {
        ErrorString(FormatString("GfxDevice: stream memory of %u bytes is too small for the device client; it needs "
                                 "at least %u bytes",
                                 streamSize, kGfxMinStreamMemory));
        return nullptr;
    }
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    // Remote counts only together with threaded; alone the flag has no effect.
    const bool remote = threaded && (flags & kGfxClientRemote) != 0;
    GfxDeviceClient* client = new GfxDeviceClient(threaded, remote, streamSize, streamMemory);
    if (remote)
    {
        // Must run although there is no device: it fills in the fixed answers a client without a
        // device gives.
        client->SetRealDevice(nullptr);
        client->ReadbackStats();
        return client;
    }
    // For this renderer the client is already the current device while Startup runs, which is why
    // the failure path below has to take it back.
    if (renderer == kGfxRendererOpenGLES30)
        SetGfxDevice(client);
    // Startup goes through the worker for the non-threaded client too; the second argument is then
    // false, as it is when kGfxClientNoThreadStart is given.
    GfxDevice* real = client->GetWorker()->Startup(renderer, threaded && !(flags & kGfxClientNoThreadStart),
                                                   (flags & kGfxClientDeviceFlag) != 0);
    if (real == nullptr)
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        // Cleared before the delete, or the current device would point to freed memory. Another
        // device that is current is left alone.
        if (CurrentGfxDevice() == client)
            SetGfxDevice(nullptr);
        delete client;
        return nullptr;
    }
    // Has to come before AcquireContext, which returns at once while there is no real device.
    client->SetRealDevice(real);
    client->AcquireContext();
    // Told between acquire and release, so that with a threaded client this thread holds the
    // context during the call. The cast is valid only after IsThreadable has said yes.
    if (real->IsThreadable())
        static_cast<GfxThreadableDevice*>(real)->OnDeviceThreadChanged(false);
    client->ReleaseContext();
    return client;
}

// m_Serializing starts out equal to threaded, so a non-threaded client forwards from its first
// call on.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool remote, uint32_t streamSize, void* streamMemory)
    : m_Threaded(threaded), m_Remote(remote), m_Serializing(threaded)
{
    const uint32_t size = streamSize != 0 ? streamSize : static_cast<uint32_t>(kGfxDefaultStreamSize);
    if (threaded)
    {
        // Remote mode keeps its records in memory that nobody reads: its own growable buffer,
        // or the given memory, begun again whenever it would pass the requested size.
        if (streamMemory != nullptr)
        {
            // Takes streamSize and not the defaulted size, since it has to describe the caller's
            // own memory.
            m_Buffers[0].stream.CreateOverMemory(streamMemory, streamSize,
                                                 kGfxMinStreamMemory - ThreadedStreamBuffer::kOverMemoryHeaderBytes);
            m_Buffers[0].stream.SetUnread(remote);
        }
        else
            m_Buffers[0].stream.CreateWithMode(remote ? ThreadedStreamBuffer::kModeGrowable
                                                      : ThreadedStreamBuffer::kModeThreaded,
                                               size);
        m_DynamicVBO.reset(new ThreadedDynamicVBO(*this));
    }
    // Unlike the first stream, this one is made in each mode, also for a client that does not
    // serialize.
    m_Buffers[1].stream.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0);
    // With no current stream, Writer returns null and Submit does nothing.
    m_CurrentStream = threaded ? &m_Buffers[0].stream : nullptr;
    m_CurrentRecording = &m_Buffers[0].recording;
    m_Buffers[0].recording.Reset();
    m_Buffers[1].recording.Reset();
    ResetCachedState();
    // A non-threaded client has a worker as well, without a stream, because the real device is
    // started through it. A remote client has none, so code here tests m_Worker before using it.
    if (!remote)
        m_Worker.reset(new GfxDeviceWorker(kGfxDisplayListMaxDepth, threaded ? &m_Buffers[0].stream : nullptr));
    ResetBase();
    // The back buffer's two surfaces are client records owned by this object; the destructor
    // deletes them.
    m_BackColor = new ClientRenderSurface;
    m_BackColor->colorBackBuffer = true;
    m_BackColor->backBuffer = true;
    m_BackDepth = new ClientRenderSurface;
    m_BackDepth->backBuffer = true;
    SetBackBufferColorSurface(RenderSurfaceHandle(m_BackColor));
    SetBackBufferDepthSurface(RenderSurfaceHandle(m_BackDepth));
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Quit is sent only when a real device was set. A client whose Startup failed is deleted
    // before SetRealDevice and skips this.
    if (m_Threaded && m_RealDevice != nullptr && m_Worker)
    {
        if (m_Worker->HasFailed())
        {
            // A failed worker reads no more records, so a Quit would get no reply; it is only
            // asked to stop.
            m_Worker->RequestStop();
        }
        else
        {
            // The current stream may be null or a recording at this point, but Quit has to reach
            // the worker.
            m_CurrentStream = &m_Buffers[0].stream;
            WriteCommand(kGfxCmd_Quit);
            Submit();
            // Queued records carry addresses of the state records deleted below, so the worker has
            // to be through with them first.
            WaitForReply();
        }
    }
    m_CurrentStream = nullptr;
    m_DynamicVBO.reset();
    // The worker was given the address of the first stream, so it goes while that stream still
    // exists, and before the state records.
    m_Worker.reset();
    // The maps own the client's records, one for each distinct description. Handles given out by
    // the Create methods end here.
    for (auto& entry : m_ConstantBuffers)
        delete entry.second;
    for (auto& entry : m_BlendMap)
        delete entry.second;
    for (auto& entry : m_DepthMap)
        delete entry.second;
    for (auto& entry : m_StencilMap)
        delete entry.second;
    for (auto& entry : m_RasterMap)
        delete entry.second;
    delete m_BackColor;
    delete m_BackDepth;
}

// Copies the device's fixed properties, so that this thread can use them later without asking the
// device; SetProjectionMatrix depends on m_UsesOpenGLTextureCoords.
void GfxDeviceClient::SetRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    if (device)
    {
        m_Renderer = device->GetRenderer();
        m_UsesOpenGLTextureCoords = device->UsesOpenGLTextureCoords();
        m_UsesHalfTexelOffset = device->UsesHalfTexelOffset();
        m_MaxBufferedFrames = device->GetMaxBufferedFrames();
        m_FramebufferDepthFormat = device->GetFramebufferDepthFormat();
    }
    else
    {
        // Without a device the answers are constants. m_FramebufferDepthFormat is not touched and
        // keeps its value.
        m_Renderer = kGfxRendererClientWithoutDevice;
        m_UsesOpenGLTextureCoords = true;
        m_UsesHalfTexelOffset = false;
        m_MaxBufferedFrames = 1;
    }
}

void GfxDeviceClient::ResetCachedState()
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    m_WorldView.SetIdentity();
    // Bit 1 stands for the world matrix, 2 for the view and 4 for the projection, so 7 marks the
    // three as changed.
    m_DirtyBits = 7;
    // Neither 0 (disabled) nor 1 (rectangle set): the scissor state counts as unknown.
    m_ScissorState = -1;
    // An unknown fog mode; SetShadersMainThread clamps it to 0 before using it as an index.
    m_FogParams.mode = -1;
    m_FogParams.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
}

// ---- the write side ----

ThreadedStreamBuffer* GfxDeviceClient::Writer()
{
    // Null tells callers to leave their payload out, so they have to test the result before
    // writing.
    if (m_CurrentStream == nullptr)
        return nullptr;
    // Worker failure matters only for the stream the worker reads; a list being recorded still
    // takes records.
    if (m_CurrentStream == &m_Buffers[0].stream)
    {
        // A stopped worker reads nothing more: records are dropped.
        if (m_Worker && m_Worker->HasFailed())
            return nullptr;
    }
    return m_CurrentStream;
}

// Begins a record; the payload has to follow in the order its reader expects. The housekeeping
// runs before the id is written, so what is published or thrown away here ends between two
// records.
void GfxDeviceClient::WriteCommand(GfxCommand id)
{
    // Remote records are read by nobody here: at the start of a record the stream begins
    // again while room for a large record is left, so its memory is given once.
    if (m_Remote && m_CurrentStream == &m_Buffers[0].stream &&
        uint64_t(m_CurrentStream->GetWritePosition()) + 65536u > m_CurrentStream->GetBufferSize())
        m_CurrentStream->ResetGrowable();
    // The ring's writer never publishes on its own while it waits for room: records that
    // are not submitted at once are published here before they could fill a good part of it.
    if (m_CurrentStream == &m_Buffers[0].stream && m_Threaded && !m_Remote)
    {
        ThreadedStreamBuffer& ring = m_Buffers[0].stream;
        const uint32_t size = ring.GetBufferSize();
        // Asking for zero bytes with alignment 1 reserves nothing and yields the current write
        // position.
        const uint32_t at = static_cast<uint32_t>(static_cast<uint8_t*>(ring.GetWriteDataPointer(0, 1)) - ring.GetBuffer());
        // The position may have wrapped since the last submit. In a ring of 1024 bytes, submitted
        // at 1000 and now at 160, pending is 160 + 1024 - 1000 = 184.
        const uint32_t pending = at >= m_SubmittedAt ? at - m_SubmittedAt : at + size - m_SubmittedAt;
        // With 1024 bytes the limit is 128, so the 184 above are published and a pending 100 would
        // wait.
        if (pending > size / 8)
        {
            ring.SubmitWrites();
            // Remembers the same position Submit does, so that the next count starts from here.
            m_SubmittedAt = at;
        }
    }
    Write<int32_t>(id);
}

// Copies the bytes with no length, alignment or padding: the reader has to learn the size from the
// record before them, as in SetTextureName.
void GfxDeviceClient::WriteRaw(const void* data, uint32_t size)
{
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr || size == 0)
        return;
    void* dest = s->GetWriteDataPointer(size, 1);
    if (dest)
        std::memcpy(dest, data, size);
}

void GfxDeviceClient::WriteStreamed(const void* data, uint32_t size)
{
    if (ThreadedStreamBuffer* s = Writer())
        s->WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
}

// Puts a block into the stream in one piece where it can, or in chunks when it is too large for
// the ring.
void GfxDeviceClient::WriteDataBlock(const void* data, uint32_t size)
{
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr)
        return;
    // More than half the ring is not asked for in one piece; such a block goes in chunks that the
    // worker can consume while the rest is written. A recording takes any size whole.
    if (!IsRecording() && s->IsRing() && size > s->GetBufferSize() / 2)
    {
        s->WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        return;
    }
    // The request below may wait for room. Records still unpublished would be invisible to the
    // worker, which then could not free the space they take.
    s->SubmitWrites();
    // Rounds up to a multiple of 4: 5 bytes become 8, and 8 stay 8.
    const uint32_t padded = (size + 3u) & ~3u;
    uint8_t* dest = static_cast<uint8_t*>(s->GetWriteDataPointer(padded, 4));
    if (dest)
    {
        if (size)
            std::memcpy(dest, data, size);
        // The padding is zeroed so that no old stream contents stand in the record.
        if (padded > size)
            std::memset(dest + size, 0, padded - size);
    }
    s->SubmitWrites();
}

// Makes the records written so far visible to the reader. It does not wait for them to be carried
// out; that is what WaitForReply is for.
void GfxDeviceClient::Submit()
{
    if (m_CurrentStream == nullptr)
        return;
    m_CurrentStream->SubmitWrites();
    // The position is tracked only for the stream the worker reads, since WriteCommand measures
    // its pending bytes from it.
    if (m_CurrentStream == &m_Buffers[0].stream && m_Threaded && !m_Remote)
        m_SubmittedAt = static_cast<uint32_t>(static_cast<uint8_t*>(m_CurrentStream->GetWriteDataPointer(0, 1)) -
                                              m_CurrentStream->GetBuffer());
}

// The caller has to submit first, or the worker would not see the command that should answer.
// False means that no answer came, either because there is no worker thread or because the wait
// failed.
bool GfxDeviceClient::WaitForReply()
{
    if (!m_Worker || !m_Worker->IsThreaded())
        return false;
    return m_Worker->WaitForSignal();
}

// ---- creation of the client's objects and the context hand-over ----

void GfxDeviceClient::AcquireContext()
{
    // In these modes there is no second thread holding a context, so there is nothing to hand over
    // and no hold is counted.
    if (!m_Threaded || m_Remote || !m_RealDevice)
        return;
    // Holds nest. Going from 0 to 1 does the hand-over; going from 1 to 2 only counts.
    if (m_ContextHolds++ > 0)
        return;
    // The command is for the worker, so it must go to the main stream even while a list is being
    // recorded; the old target is put back afterwards.
    ThreadedStreamBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Buffers[0].stream;
    WriteCommand(kGfxCmd_ReleaseWorkerContext);
    Submit();
    // The worker has to have let go of the context before this thread takes it in the call below.
    WaitForReply();
    m_CurrentStream = saved;
    m_RealDevice->AcquireContext();
    // From here on calls go directly to the real device. During a recording the mode stays as it
    // is, so that calls still end up in the list.
    if (m_RecordingDepth == 0)
    {
        m_Serializing = false;
        m_CurrentStream = nullptr;
    }
}

void GfxDeviceClient::ReleaseContext()
{
    // A release without a matching acquire is ignored, which keeps the count from going below 0.
    if (!m_Threaded || m_Remote || !m_RealDevice || m_ContextHolds <= 0)
        return;
    // The count drops in either case: from 2 to 1 it returns here, and from 1 to 0 the context
    // really goes back.
    if (m_ContextHolds-- >= 2)
        return;
    // The mirror image of AcquireContext: this thread gives the context up first, and only then is
    // the worker told to take it.
    m_RealDevice->ReleaseContext();
    if (m_RecordingDepth == 0)
    {
        m_Serializing = true;
        m_CurrentStream = &m_Buffers[0].stream;
    }
    ThreadedStreamBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Buffers[0].stream;
    WriteCommand(kGfxCmd_AcquireWorkerContext);
    Submit();
    // On return the worker has answered, so this thread does not run on while the hand-over is
    // still open.
    WaitForReply();
    m_CurrentStream = saved;
}

// ---- state (the client's copies, then pass through or record) ----

#define CLIENT_FORWARD(call)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!m_Serializing)                                                                                            \
        {                                                                                                              \
            if (m_RealDevice)                                                                                          \
                m_RealDevice->call;                                                                                    \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

void GfxDeviceClient::InvalidateState()
{
    ResetCachedState();
    // CLIENT_FORWARD holds a return: what follows it runs only when serializing. Client copies
    // therefore have to be updated before it, or they would go stale in direct mode.
    CLIENT_FORWARD(InvalidateState());
    WriteCommand(kGfxCmd_InvalidateState);
}

void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    m_MaxBufferedFrames = count;
    CLIENT_FORWARD(SetMaxBufferedFrames(count));
    WriteCommand(kGfxCmd_SetMaxBufferedFrames);
    Write<int32_t>(count);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // Done ahead of the forward, so usage is gathered in both modes. The two tests are
    // independent: flags of 7 mark twice, and flags of 4 mark only in the second test.
    if (StatsGathering())
    {
        if (clearFlags & 1)
            MarkActiveSurfaces(kSurfaceUsageCleared, true, false);
        if (clearFlags & 6)
            MarkActiveSurfaces(kSurfaceUsageCleared, false, true);
    }
    CLIENT_FORWARD(Clear(clearFlags, color, depth, stencil));
    WriteCommand(kGfxCmd_Clear);
    gfxrec::Clear rec{static_cast<int32_t>(clearFlags), {color[0], color[1], color[2], color[3]}, depth, stencil};
    Write(rec);
    // Published at once, so the worker can start on the clear without waiting for later records.
    Submit();
}

void GfxDeviceClient::SetInvertProjection(bool invert)
{
    // An unchanged flag costs no record. SetProjectionMatrix reads m_InvertProjection when it
    // converts, so the flag has to be set before the matrix it should apply to.
    if (invert == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjection(invert);
    CLIENT_FORWARD(SetInvertProjection(invert));
    WriteCommand(kGfxCmd_SetInvertProjection);
    Write<int32_t>(invert ? 1 : 0);
}

// Keeps one client record for each distinct description: equal descriptions get the same pointer.
// The map owns the record, and made tells the caller whether the device's object still has to be
// created.
template <class Map, class Record, class Desc, class Real>
static Record* FindOrMakeState(Map& map, const Desc& desc, bool& made)
{
    auto it = map.find(desc);
    made = it == map.end();
    if (!made)
        return it->second;
    Record* record = new Record;
    // The create commands send only the record's address, so the description has to be in the
    // record before that address is written.
    record->sourceState = desc;
    map.emplace(desc, record);
    (void)sizeof(Real*);
    return record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    bool made = false;
    ClientBlendStateRecord* r = FindOrMakeState<decltype(m_BlendMap), ClientBlendStateRecord, GfxBlendState,
                                                DeviceBlendState>(m_BlendMap, state, made);
    // A known description needs no command: its record was already given to the device when it was
    // first made.
    if (!made)
        return r;
    if (!m_Serializing)
    {
        // In direct mode the device's object is there on return; without a device it is null, and
        // the record is still a usable handle.
        r->real = m_RealDevice ? m_RealDevice->CreateBlendState(state) : nullptr;
        return r;
    }
    WriteCommand(kGfxCmd_CreateBlendState);
    // Only the address travels. The handle goes back to the caller at once, before the worker has
    // come to the command.
    Write<void*>(r);
    Submit();
    return r;
}

// Follows CreateBlendState step by step on its own map, as the stencil and raster versions below
// do.
DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    bool made = false;
    ClientDepthStateRecord* r = FindOrMakeState<decltype(m_DepthMap), ClientDepthStateRecord, GfxDepthState,
                                                DeviceDepthState>(m_DepthMap, state, made);
    if (!made)
        return r;
    if (!m_Serializing)
    {
        r->real = m_RealDevice ? m_RealDevice->CreateDepthState(state) : nullptr;
        return r;
    }
    WriteCommand(kGfxCmd_CreateDepthState);
    Write<void*>(r);
    Submit();
    return r;
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    bool made = false;
    ClientStencilStateRecord* r = FindOrMakeState<decltype(m_StencilMap), ClientStencilStateRecord,
                                                  GfxStencilState, DeviceStencilState>(m_StencilMap, state, made);
    if (!made)
        return r;
    if (!m_Serializing)
    {
        r->real = m_RealDevice ? m_RealDevice->CreateStencilState(state) : nullptr;
        return r;
    }
    WriteCommand(kGfxCmd_CreateStencilState);
    Write<void*>(r);
    Submit();
    return r;
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    bool made = false;
    ClientRasterStateRecord* r = FindOrMakeState<decltype(m_RasterMap), ClientRasterStateRecord, GfxRasterState,
                                                 DeviceRasterState>(m_RasterMap, state, made);
    if (!made)
        return r;
    if (!m_Serializing)
    {
        r->real = m_RealDevice ? m_RealDevice->CreateRasterState(state) : nullptr;
        return r;
    }
    WriteCommand(kGfxCmd_CreateRasterState);
    Write<void*>(r);
    Submit();
    return r;
}

// The state passed in has to come from CreateBlendState, since it is cast to the client's record.
// Null is allowed and is passed on as null in both modes.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const ClientBlendStateRecord* r = static_cast<const ClientBlendStateRecord*>(state);
    CLIENT_FORWARD(SetBlendState(r ? r->real : nullptr, alphaRef));
    WriteCommand(kGfxCmd_SetBlendState);
    // Writes the record's address and not r->real: creation may still be waiting in the stream, so
    // this thread cannot count on real being set. The depth, stencil and raster setters do the
    // same.
    Write<const void*>(r);
    Write<float>(alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterStateRecord* r = static_cast<const ClientRasterStateRecord*>(state);
    CLIENT_FORWARD(SetRasterState(r ? r->real : nullptr));
    WriteCommand(kGfxCmd_SetRasterState);
    Write<const void*>(r);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthStateRecord* r = static_cast<const ClientDepthStateRecord*>(state);
    CLIENT_FORWARD(SetDepthState(r ? r->real : nullptr));
    WriteCommand(kGfxCmd_SetDepthState);
    Write<const void*>(r);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilStateRecord* r = static_cast<const ClientStencilStateRecord*>(state);
    CLIENT_FORWARD(SetStencilState(r ? r->real : nullptr, stencilRef));
    WriteCommand(kGfxCmd_SetStencilState);
    Write<const void*>(r);
    Write<int32_t>(stencilRef);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    CLIENT_FORWARD(SetSRGBWrite(enable));
    WriteCommand(kGfxCmd_SetSRGBWrite);
    Write<int32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    CLIENT_FORWARD(SetUserBackfaceMode(enable));
    WriteCommand(kGfxCmd_SetUserBackfaceMode);
    Write<int32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    CLIENT_FORWARD(SetWireframe(wire));
    WriteCommand(kGfxCmd_SetWireframe);
    Write<int32_t>(wire ? 1 : 0);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // The product with the view is not formed here; GetWorldViewMatrix does that when it is asked.
    m_DirtyBits |= 1;
    CLIENT_FORWARD(SetWorldMatrix(matrix));
    WriteCommand(kGfxCmd_SetWorldMatrix);
    Write(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    // Light positions are turned into eye space with it, as the devices do.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    // Formed at once, because SetShadersMainThread gathers program values from
    // m_BuiltinParamValues. SetProjectionMatrix does not refresh this product, so the projection
    // has to be set before the view.
    m_ViewProjection = m_DeviceProjection;
    m_ViewProjection.Multiply(m_View);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_ViewProjection);
    // A new view drops the world matrix, so callers set the view first and the world matrix after
    // it.
    m_World.SetIdentity();
    // 3 is the world and view bits together.
    m_DirtyBits |= 3;
    CLIENT_FORWARD(SetViewMatrix(matrix));
    WriteCommand(kGfxCmd_SetViewMatrix);
    Write(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // Two copies are kept: the matrix as given, and one converted for the device's conventions,
    // from which SetViewMatrix builds its product. The record below carries the matrix as given.
    m_DeviceProjection = matrix;
    ConvertProjectionToDevice(m_DeviceProjection, m_UsesOpenGLTextureCoords, m_InvertProjection);
    m_DirtyBits |= 4;
    CLIENT_FORWARD(SetProjectionMatrix(matrix));
    WriteCommand(kGfxCmd_SetProjectionMatrix);
    Write(matrix);
}

void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // Only the world and view bits matter here. After a reset m_DirtyBits is 7; one call rebuilds
    // the product and leaves 4, and the next call returns the stored matrix until one of the two
    // changes.
    if (m_DirtyBits & 3)
    {
        m_WorldView = m_View;
        m_WorldView.Multiply(m_World);
        m_DirtyBits &= ~3;
    }
    out = m_WorldView;
}

void GfxDeviceClient::SetInverseScaleFactor(float inverseScale)
{
    GfxDevice::SetInverseScaleFactor(inverseScale);
    CLIENT_FORWARD(SetInverseScaleFactor(inverseScale));
    WriteCommand(kGfxCmd_SetInverseScaleFactor);
    Write<float>(inverseScale);
}

void GfxDeviceClient::SetWorldTransformKind(int scaleKind, bool mirrored)
{
    CLIENT_FORWARD(SetWorldTransformKind(scaleKind, mirrored));
    WriteCommand(kGfxCmd_SetWorldTransformKind);
    Write(gfxrec::WorldTransformKind{scaleKind, mirrored ? 1 : 0});
}

void GfxDeviceClient::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    CLIENT_FORWARD(SetFixedFunctionLighting(on, separateSpecular, colorMaterial));
    WriteCommand(kGfxCmd_SetFixedFunctionLighting);
    // The filler bytes are given as zeros, so the record has no unset bytes between its fields.
    Write(gfxrec::FixedFunctionLighting{static_cast<uint8_t>(on), static_cast<uint8_t>(separateSpecular), {0, 0},
                                        colorMaterial});
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    CLIENT_FORWARD(SetMaterial(ambient, diffuse, specular, emissive, shininess));
    WriteCommand(kGfxCmd_SetMaterial);
    // The four colours are copied by value, 16 bytes each, so the caller's arrays need not outlive
    // the call.
    gfxrec::Material rec;
    std::memcpy(rec.ambient, ambient, 16);
    std::memcpy(rec.diffuse, diffuse, 16);
    std::memcpy(rec.specular, specular, 16);
    std::memcpy(rec.emissive, emissive, 16);
    rec.shininess = shininess;
    Write(rec);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    CLIENT_FORWARD(SetColor(color));
    WriteCommand(kGfxCmd_SetColor);
    gfxrec::Rect unused;
    (void)unused;
    // The parameter is really a pointer; copying it into a true array has the four floats written
    // instead of an address.
    float value[4] = {color[0], color[1], color[2], color[3]};
    Write(value);
}

void GfxDeviceClient::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    CLIENT_FORWARD(SetViewport(x, y, width, height));
    WriteCommand(kGfxCmd_SetViewport);
    Write(gfxrec::Rect{x, y, width, height});
}

void GfxDeviceClient::GetViewport(int* outRect) const
{
    // Answered from the client's copy with no trip to the worker; outRect needs room for four
    // ints.
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceClient::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    m_ScissorState = 1;
    CLIENT_FORWARD(SetScissorRect(x, y, width, height));
    WriteCommand(kGfxCmd_SetScissorRect);
    Write(gfxrec::Rect{x, y, width, height});
}

void GfxDeviceClient::DisableScissor()
{
    // Only the state changes. The rectangle stays, so GetScissorRect still returns the last one
    // set.
    m_ScissorState = 0;
    CLIENT_FORWARD(DisableScissor());
    WriteCommand(kGfxCmd_DisableScissor);
}

void GfxDeviceClient::GetScissorRect(int* outRect) const
{
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}

// Keeps one bit per unit for whether its texture coordinates are generated from positions or from
// normals. Each call rewrites the unit's bit in both masks, so a changed mode leaves nothing
// behind.
void GfxDeviceClient::UpdateTexGen(int unit, int texGen)
{
    // The masks have 32 bits, and a shift by a negative amount or by 32 would be undefined.
    if (unit < 0 || unit >= 32)
        return;
    // Unit 3 gives the value 8; with kTexGenSphereMap that bit is cleared in the position mask and
    // set in the normal mask.
    const uint32_t bit = 1u << unit;
    if (texGen == kTexGenObject || texGen == kTexGenEyeLinear)
        m_TexGenPosition |= bit;
    else
        m_TexGenPosition &= ~bit;
    if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
        m_TexGenNormal |= bit;
    else
        m_TexGenNormal &= ~bit;
}

// Checks that the device can do what the units ask for, then copies the caller's arrays into a
// record. An empty handle means the setup was refused.
TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                               const Prismel::PropertySheet* sheet,
                                                               bool hasVertexColor, bool usesAddSpecular,
                                                               const uint32_t* combinerWords,
                                                               const Prismel::TextureStage* stages)
{
    TextureCombinersHandle handle;
    if (count < 0 || count > kMaxSupportedTextureUnits)
        return handle;
    // The combiner check needs a threadable device; with any other, or with none, the pointer is
    // null and that check is left out.
    const GfxThreadableDevice* threadable = m_RealDevice != nullptr && m_RealDevice->IsThreadable()
                                                ? static_cast<const GfxThreadableDevice*>(m_RealDevice)
                                                : nullptr;
    // The checks all run before the record is allocated, so a refusal has nothing to free.
    for (int i = 0; i < count; ++i)
    {
        // combinerWords holds two words for each unit, and the first of the pair is tested: unit 1
        // looks at word 2.
        if (threadable && combinerWords && !threadable->IsCombinerSupported(combinerWords[2 * i]))
            return handle;
        if (texEnvs && texEnvs[i] && texEnvs[i]->dimension == kTexDim3D && !GetDeviceCapabilities().volumeTextures)
            return handle;
    }
    ClientCombinerRecord* record = new ClientCombinerRecord;
    record->count = count;
    // Sized once, before addresses are taken: environmentPointers points into this vector, and a
    // later resize could move its elements.
    record->environments.resize(static_cast<size_t>(count));
    record->environmentPointers.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        if (texEnvs && texEnvs[i])
            record->environments[static_cast<size_t>(i)] = *texEnvs[i];
        // Set for units without an environment too; these point to a default-built one, so the
        // array has no null entries.
        record->environmentPointers[static_cast<size_t>(i)] = &record->environments[static_cast<size_t>(i)];
    }
    if (combinerWords)
        record->combinerWords.assign(combinerWords, combinerWords + 2 * count);
    if (stages)
        record->stages.assign(stages, stages + count);
    // An empty list is passed on as null, which says plainly that no words were given.
    const uint32_t* words = record->combinerWords.empty() ? nullptr : record->combinerWords.data();
    handle.object = record;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            record->real = m_RealDevice->CreateTextureCombiners(
                count, record->environmentPointers.data(), sheet, hasVertexColor, usesAddSpecular, words,
                record->stages.empty() ? nullptr : record->stages.data());
        return handle;
    }
    // Playing a list again would repeat the creation on the same record, so a list holding this
    // command is marked as not replayable.
    MarkNotReplayable();
    WriteCommand(kGfxCmd_CreateTextureCombiners);
    // The copied arrays stay in the record and only its address is sent. The record therefore has
    // to live until the delete command has been handled.
    Write<void*>(record);
    Write(gfxrec::CombinerCreate{count, static_cast<uint8_t>(hasVertexColor), static_cast<uint8_t>(usesAddSpecular),
                                 {0, 0}});
    return handle;
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    ClientCombinerRecord* record = static_cast<ClientCombinerRecord*>(combiners.object);
    if (record == nullptr)
        return;
    // The caller's handle is emptied in both modes, so a second delete through it returns above.
    combiners.object = nullptr;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->DeleteTextureCombiners(record->real);
        delete record;
        return;
    }
    // The record is not deleted here: commands already in the stream may still hold its address.
    // The delete travels behind them.
    WriteCommand(kGfxCmd_DeleteTextureCombiners);
    Write<void*>(record);
}

namespace
{
// Where a unit's binding will come from at the next play of a recorded list.
enum class CombinerPatch
{
    // kBaked means the binding written now holds for later plays, kPatched that a patch was noted
    // for it, and kRefused that the list cannot be replayed.
    kBaked,
    kPatched,
    kRefused,
};


bool IsReplayedTextureSource(Prismel::PropertySource source)
{
    // These sources lie outside the draw's own sheet and may have changed by the next play. A
    // value from the sheet is not counted and stays as recorded.
    return source == Prismel::kPropertySourceGlobal || source == Prismel::kPropertySourceBuiltin ||
           source == Prismel::kPropertySourceDefault;
}

// Notes what of a unit's binding a recorded list must take again at each play. A texture that no
// sheet holds, or a matrix that changes under a texture the list cannot find again (the
// material's own), cannot be patched.
CombinerPatch PatchCombinerUnit(DisplayListRecorder& recording, const Prismel::TexEnv& env,
                                Prismel::PropertySource source, int unit, int nameID, int matrixName,
                                const Prismel::PropertySheet& from, uint64_t offset)
{
    if (source == Prismel::kPropertySourceDefault)
        return CombinerPatch::kRefused;
    DisplayListTexturePatch patch;
    patch.nameID = nameID;
    patch.dimension = Prismel::kTexDimAny;
    patch.unit = unit;
    patch.env = source == Prismel::kPropertySourceBuiltin ? &env : nullptr;
    patch.offset = offset;
    const bool textureChanges = IsReplayedTextureSource(source);
    if (textureChanges)
        patch.flags |= DisplayListTexturePatch::kPatchBinding;
    // The stage's matrix name wins and the environment's is the fallback, with -1 for none: -1 and
    // 42 give 42, while -1 and -1 skip the matrix part.
    const int effectiveMatrix = matrixName != -1 ? matrixName : env.matrixName;
    if (effectiveMatrix != -1)
    {
        int count = 0;
        Prismel::PropertySource matrixSource = Prismel::kPropertySourceDefault;
        // Only the source found for the matrix is of interest here; count is not used.
        from.FindMatrix(effectiveMatrix, 16, count, matrixSource);
        if (IsReplayedTextureSource(matrixSource))
        {
            if (!textureChanges)
                return CombinerPatch::kRefused;
            patch.flags |= DisplayListTexturePatch::kPatchMatrix;
            patch.matrixName = effectiveMatrix;
        }
    }
    // Neither the texture nor its matrix comes from a changing source, so no patch is needed.
    if (patch.flags == 0)
        return CombinerPatch::kBaked;
    recording.texturePatches.push_back(patch);
    return CombinerPatch::kPatched;
}
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet)
{
    ClientCombinerRecord* record = static_cast<ClientCombinerRecord*>(combiners.object);
    if (record == nullptr)
        return;
    // A null sheet stands for the global properties.
    const Prismel::PropertySheet& from = sheet ? *sheet : Prismel::GetGlobalProperties();
    // Stages are used only when there is one for each unit; otherwise the environments copied at
    // creation serve.
    const bool fromStages = record->stages.size() == static_cast<size_t>(record->count);
    // Each unit's environment as the sheet of this draw has it (the one copied at creation
    // when the stages are unknown).
    const auto environmentOf = [&](int unit, Prismel::PropertySource& source) -> const Prismel::TexEnv& {
        source = Prismel::kPropertySourceSheet;
        if (fromStages)
            return *from.FindTexEnvWithSource(record->stages[static_cast<size_t>(unit)].textureName,
                                              Prismel::kTexDimAny, source);
        return record->environments[static_cast<size_t>(unit)];
    };
    for (int i = 0; i < record->count; ++i)
    {
        Prismel::PropertySource source;
        // The texgen bits are brought up to date before the forward, so the queries at the end
        // answer alike in both modes.
        UpdateTexGen(i, environmentOf(i, source).texGen);
    }
    // With 2 units, (1 << 2) - 1 = 3 keeps the bits of units 0 and 1 and drops what an earlier,
    // larger setup left above them. A count of 32 is treated apart because shifting by 32 is
    // undefined.
    const uint32_t keep = record->count >= 32 ? 0xFFFFFFFFu : ((1u << record->count) - 1u);
    m_TexGenPosition &= keep;
    m_TexGenNormal &= keep;
    CLIENT_FORWARD(SetTextureCombiners(record->real, sheet));
    WriteCommand(kGfxCmd_SetTextureCombiners);
    Write<void*>(record);
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr)
        return;
    const uint32_t count = static_cast<uint32_t>(record->count);
    if (count)
    {
        // The room for all bindings is taken in one piece; the loop then fills it in place.
        TextureUnitBinding* bindings =
            static_cast<TextureUnitBinding*>(s->GetWriteDataPointer(count * sizeof(TextureUnitBinding), 8));
        if (bindings)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const int unit = static_cast<int>(i);
                Prismel::PropertySource source;
                const Prismel::TexEnv& env = environmentOf(unit, source);
                TextureUnitBinding binding;
                if (fromStages)
                {
                    const Prismel::TextureStage& stage = record->stages[i];
                    env.PrepareData(unit, stage.matrixName, sheet, binding);
                    if (IsRecording())
                    {
                        // Kept as an offset from the buffer's start, so the patch does not depend
                        // on where the bytes lie in memory.
                        const uint64_t offset =
                            static_cast<uint64_t>(reinterpret_cast<uint8_t*>(&bindings[i]) - s->GetBuffer());
                        // A refusal spoils the list only for replay; the unit's binding is still
                        // written and the recording goes on.
                        if (PatchCombinerUnit(*m_CurrentRecording, env, source, unit, stage.textureName,
                                              stage.matrixName, from, offset) == CombinerPatch::kRefused)
                            MarkNotReplayable();
                    }
                }
                else
                    env.PrepareData(binding);
                std::memcpy(&bindings[i], &binding, sizeof(binding));
            }
        }
        // The bindings are finished by now: a pointer from the stream is not used after more room
        // has been asked for. Each unit gets 16 bytes, four floats, so unit 2 starts at float 8.
        float* colors = static_cast<float*>(s->GetWriteDataPointer(count * 16, 4));
        if (colors)
        {
            // Without stages the colours stay zero, and the block is still written so that the
            // record keeps its shape.
            std::memset(colors, 0, count * 16);
            if (fromStages)
                for (uint32_t i = 0; i < count; ++i)
                    ResolveCombinerStageColor(record->stages[i].constantColor, from, colors + 4 * i);
        }
    }
    Submit();
}

void GfxDeviceClient::SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                                 float mipBias)
{
    CLIENT_FORWARD(SetTexture(programKind, unit, samplerUnit, texture, dimension, mipBias));
    WriteCommand(kGfxCmd_SetTexture);
    // Zeroed first, so that a part of the record not assigned below does not carry stray bytes.
    gfxrec::SetTexture rec{};
    rec.programKind = programKind;
    rec.unit = unit;
    rec.samplerUnit = samplerUnit;
    rec.texture = texture;
    rec.dimension = dimension;
    rec.mipBias = mipBias;
    Write(rec);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, int colorSpace)
{
    CLIENT_FORWARD(SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMaps, colorSpace));
    WriteCommand(kGfxCmd_SetTextureParams);
    gfxrec::TextureParams rec{texture, dimension, filter, wrap, anisoLevel, static_cast<uint8_t>(hasMipMaps),
                              {0, 0, 0}, colorSpace};
    Write(rec);
    Submit();
}

void GfxDeviceClient::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    UpdateTexGen(unit, texGen);
    CLIENT_FORWARD(SetTextureTransform(unit, dimension, texGen, identity, matrix));
    WriteCommand(kGfxCmd_SetTextureTransform);
    gfxrec::TextureTransform rec{};
    rec.unit = unit;
    rec.dimension = dimension;
    rec.texGen = texGen;
    rec.identity = identity ? 1 : 0;
    std::memcpy(rec.matrix, matrix, sizeof(rec.matrix));
    Write(rec);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    CLIENT_FORWARD(SetTextureName(texture, name));
    // A null name is sent as an empty string, so the text has at least its terminator.
    const char* text = name ? name : "";
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    WriteCommand(kGfxCmd_SetTextureName);
    // The length counts the terminator: "sky" is sent as 4, followed by 4 bytes. The text itself
    // is copied, since the caller's pointer may not last until the record is read.
    gfxrec::TextureName rec{texture, static_cast<int32_t>(length + 1), 0};
    Write(rec);
    WriteRaw(text, length + 1);
}

void GfxDeviceClient::SetMaterialProperties(const PropertyBlock& block)
{
    CLIENT_FORWARD(SetMaterialProperties(block));
    WriteCommand(kGfxCmd_SetMaterialProperties);
    const int32_t entries = static_cast<int32_t>(block.entries.size());
    const int32_t values = static_cast<int32_t>(block.values.size());
    // The record type is borrowed for its two ints: first the number of entries, then the number
    // of values. The reader needs both to know how much follows.
    Write(gfxrec::WorldTransformKind{entries, values});
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr)
        return;
    // An entry takes 16 bytes and a value 4: 2 entries and 8 values make 32 + 32 bytes. An empty
    // array adds nothing.
    if (entries)
        if (void* p = s->GetWriteDataPointer(static_cast<uint32_t>(entries) * 16, 4))
            std::memcpy(p, block.entries.data(), static_cast<size_t>(entries) * 16);
    if (values)
        if (void* p = s->GetWriteDataPointer(static_cast<uint32_t>(values) * 4, 4))
            std::memcpy(p, block.values.data(), static_cast<size_t>(values) * 4);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    // Without a worker thread no one would answer, so the real device is called directly, or null
    // is returned when there is none.
    if (!m_Threaded || m_Remote || !m_Worker || !m_Worker->IsThreaded())
        return m_RealDevice ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // Always on the main stream, also while recording: the answer is needed now.
    ThreadedStreamBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Buffers[0].stream;
    GpuProgram* reply = nullptr;
    WriteCommand(kGfxCmd_CreateGpuProgram);
    // Sends addresses of the caller's objects and of a local variable. That works because this
    // thread waits below until the worker has answered.
    Write(gfxrec::CreateGpuProgram{source.c_str(), &output, &reply});
    Submit();
    const bool answered = WaitForReply();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_CurrentStream = saved;
    // Without an answer the reply is not used and the caller gets null.
    return answered ? reply : nullptr;
}

void GfxDeviceClient::CreateShaderParameters(Prismel::SubProgram* program, int fogMode)
{
    // With no worker thread the set is made right here, and only when the device is threadable;
    // otherwise the call does nothing.
    if (!m_Threaded || m_Remote || !m_Worker || !m_Worker->IsThreaded())
    {
        if (m_RealDevice && m_RealDevice->IsThreadable())
            static_cast<GfxThreadableDevice*>(m_RealDevice)->CreateShaderParameters(program, fogMode);
        return;
    }
    // The main stream, also while recording: the set must be complete before any record uses it.
    ThreadedStreamBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Buffers[0].stream;
    WriteCommand(kGfxCmd_CreateShaderParameters);
    Write(gfxrec::CreateShaderParameters{program, fogMode, 0});
    Submit();
    // The result is not passed on: SetShadersMainThread looks the set up again and tests it for
    // null.
    WaitForReply();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_CurrentStream = saved;
}

void GfxDeviceClient::SetShadersMainThread(Prismel::SubProgram* const programs[kShaderKindCount],
                                           const Prismel::PropertySheet* sheet)
{
    const int fogIndex = std::max(m_FogParams.mode, 0);
    DisplayListRecorder& recording = *m_CurrentRecording;
    // The flags describe the programs of this call alone. IsShaderActive and the texgen queries
    // read them afterwards.
    for (bool& flag : recording.shaderActive)
        flag = false;
    // Kinds without a program keep null pointers and size 0, and so get no value block below.
    gfxrec::SetShaders rec{};
    GpuProgramParameters* sets[kShaderKindCount] = {};
    for (int k = 0; k < kShaderKindCount; ++k)
    {
        Prismel::SubProgram* sub = programs ? programs[k] : nullptr;
        if (sub == nullptr)
            continue;
        GpuProgramParameters* set = sub->GetParameters(fogIndex);
        // The fog mode picks the set. One that is missing or not ready is made now, with a wait
        // for the worker, because its size and layout are needed for the record.
        if (set == nullptr || set->GetState() != GpuProgramParameters::kStateReady)
        {
            // The clamped index, not the raw mode: an unknown mode (-1) must make the set that is bound.
            CreateShaderParameters(sub, fogIndex);
            // Looked up again, since the creation may have put a new set in place.
            set = sub->GetParameters(fogIndex);
            if (set)
                set->MakeReady();
        }
        GpuProgram* program = sub->GetGpuProgram();
        sets[k] = set;
        rec.programs[k] = program;
        rec.params[k] = set;
        // A missing set or a negative size counts as 0.
        rec.sizes[k] = set ? std::max(set->GetValuesSize(), 0) : 0;
        if (program)
        {
            const int type = program->GetProgramType();
            if (type == k)
                recording.shaderActive[k] = true;
            // A GLSL ES program covers both stages, so it marks vertex and fragment as active
            // whichever slot it came in.
            if (type == kGpuProgramGLSLES)
                recording.shaderActive[kShaderVertex] = recording.shaderActive[kShaderFragment] = true;
        }
    }
    recording.shadersSet = true;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            GraphicsHelper::SetShaders(*m_RealDevice, programs, sheet);
        return;
    }
    WriteCommand(kGfxCmd_SetShadersMainThread);
    // The header goes first, with the sizes; the value blocks follow in the order of the kinds, so
    // the reader can tell where each one ends.
    Write(rec);
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr)
        return;
    for (int k = 0; k < kShaderKindCount; ++k)
    {
        // A size above 0 was given only where a set exists, so sets[k] is not null past this test.
        if (rec.sizes[k] <= 0)
            continue;
        // Gathered straight into the record; while recording, values that change between plays
        // are patched, and a texture no sheet has makes the list unfit for replay.
        uint8_t* block = static_cast<uint8_t*>(s->GetWriteDataPointer(static_cast<uint32_t>(rec.sizes[k]), 1));
        if (block == nullptr)
            return;
        bool missingTexture = false;
        if (IsRecording())
        {
            sets[k]->PrepareValues(sheet, m_BuiltinParamValues, block, &recording, &missingTexture, s->GetBuffer());
            if (missingTexture)
                recording.notReplayable = true;
        }
        else
            sets[k]->PrepareValues(sheet, m_BuiltinParamValues, block, nullptr, nullptr);
    }
}

bool GfxDeviceClient::IsShaderActive(int programKind) const
{
    if (programKind < 0 || programKind >= kShaderKindCount)
        return false;
    // Reads the flags of the current recorder, so the answer goes with the programs last set
    // there.
    return m_CurrentRecording->shaderActive[programKind];
}

void GfxDeviceClient::DestroySubProgram(Prismel::SubProgram* subProgram)
{
    // Without a real device nothing else would free it: it would leak.
    if (!m_Serializing && m_RealDevice == nullptr)
    {
        Prismel::DestroySubProgram(subProgram);
        return;
    }
    CLIENT_FORWARD(DestroySubProgram(subProgram));
    WriteCommand(kGfxCmd_DestroySubProgram);
    // The destroy goes behind the records that may still use the sub-program, so the caller must
    // not touch it after this call.
    Write<void*>(subProgram);
}

void GfxDeviceClient::SetConstantBufferInfo(int id, int size)
{
    CLIENT_FORWARD(SetConstantBufferInfo(id, size));
    WriteCommand(kGfxCmd_SetConstantBufferInfo);
    Write<int32_t>(id);
    Write<int32_t>(size);
}

void GfxDeviceClient::DisableLights(int startLight)
{
    // A negative start counts as 0. With 6, lights 6 and 7 are reset here and the loop below does
    // nothing; with 2, it also resets the built-in values of lights 2 and 3.
    for (int i = std::max(startLight, 0); i < 8; ++i)
        m_Lights[i] = VertexLightData();
    // The values programs read for the lights, as the OpenGL ES devices leave them.
    for (int i = std::max(startLight, 0); i < 4; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        // The w of 0 makes this a direction along z and not a point.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
    CLIENT_FORWARD(DisableLights(startLight));
    WriteCommand(kGfxCmd_DisableLights);
    Write<int32_t>(startLight);
}

void GfxDeviceClient::SetLight(int light, const VertexLightData& data)
{
    // A light outside 0 to 7 is dropped before either way is taken, so it does not reach the
    // device.
    if (light < 0 || light > 7)
        return;
    m_Lights[light] = data;
    // Programs gather their values on this thread: the light's built-in values live here too.
    if (light < 4)
        SetupVertexLightParams(*this, light, data);
    CLIENT_FORWARD(SetLight(light, data));
    WriteCommand(kGfxCmd_SetLight);
    Write<int32_t>(light);
    ThreadedStreamBuffer* s = Writer();
    if (s)
        if (void* p = s->GetWriteDataPointer(sizeof(VertexLightData), 4))
            std::memcpy(p, &data, sizeof(VertexLightData));
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    std::memcpy(m_Ambient, ambient, sizeof(m_Ambient));
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, ambient);
    CLIENT_FORWARD(SetAmbient(ambient));
    WriteCommand(kGfxCmd_SetAmbient);
    float value[4] = {ambient[0], ambient[1], ambient[2], ambient[3]};
    Write(value);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    // The mode also picks the parameter set in SetShadersMainThread, so fog has to be set before
    // the shaders.
    m_FogParams = fog;
    CLIENT_FORWARD(EnableFog(fog));
    WriteCommand(kGfxCmd_EnableFog);
    ThreadedStreamBuffer* s = Writer();
    if (s == nullptr)
        return;
    void* p = s->GetWriteDataPointer(sizeof(GfxFogParams), 4);
    if (p == nullptr)
        return;
    // Notes where in the list the fog values lie, as an offset from its start. A later EnableFog
    // in the same list replaces the mark, and DisableFog sets it to -2, which cannot be an offset.
    if (IsRecording())
        m_CurrentRecording->fogMark = static_cast<int32_t>(static_cast<uint8_t*>(p) - s->GetBuffer());
    std::memcpy(p, &fog, sizeof(fog));
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    // Set ahead of the forward, as the recorder's mark does not depend on which way the command
    // goes.
    if (IsRecording())
        m_CurrentRecording->fogMark = -2;
    CLIENT_FORWARD(DisableFog());
    WriteCommand(kGfxCmd_DisableFog);
}

bool GfxDeviceClient::IsPositionRequiredForTexGen(int unit) const
{
    // While the program kind with index 1 is active the texgen bits do not count, and the answer
    // is false; so it is for a unit without a bit.
    if (m_CurrentRecording->shaderActive[1] || unit < 0 || unit >= 32)
        return false;
    // With a mask of 5, units 0 and 2 answer true and unit 1 false.
    return (m_TexGenPosition >> unit) & 1u;
}

bool GfxDeviceClient::IsNormalRequiredForTexGen(int unit) const
{
    if (m_CurrentRecording->shaderActive[1] || unit < 0 || unit >= 32)
        return false;
    return (m_TexGenNormal >> unit) & 1u;
}

bool GfxDeviceClient::IsPositionRequiredForAnyTexGen() const
{
    // Looks at the whole mask at once. This relies on SetTextureCombiners clearing the bits of
    // units beyond its count.
    return !m_CurrentRecording->shaderActive[1] && m_TexGenPosition != 0;
}

bool GfxDeviceClient::IsNormalRequiredForAnyTexGen() const
{
    return !m_CurrentRecording->shaderActive[1] && m_TexGenNormal != 0;
}
