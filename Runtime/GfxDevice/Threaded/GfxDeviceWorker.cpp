/*
 * Replays a stream of graphics commands on the real device, on a worker thread or on the caller's.
 * Startup creates the device, then ThreadMain loops on RunCommand, which reads a four-byte id,
 * checks it and lets PerformCommand consume the payload through the read helpers. Playing a
 * display list pushes a reader over its bytes, and m_CurrentStream names the stream being read.
 * The first failure is latched in m_Failed: RunCommand then refuses further work, and both
 * semaphores are signalled so that waiting threads return.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "base/FormatString.h"
#include "base/Logging.h"

uint32_t GfxVertexDataBytes(const VertexBufferData& data);

namespace
{
// One value for the whole process, shared by all workers. Relaxed order is enough because it only
// feeds messages and no other data is published through it.
std::atomic<int32_t> g_LastCommand{0};

}

// Accepts an id inside the enum's range unless it is one of the holes listed here. RunCommand asks
// before it touches the payload, so a new command must pass this test as well as have a case in
// PerformCommand.
bool IsKnownGfxCommand(int32_t id)
{
    if (id < kGfxCmd_InvalidateState || id > kGfxCmd_NotifyValue)
        return false;
    switch (id)
    {
    case 10002: case 10007: case 10096: case 10098: case 10106: case 10109: case 10110: case 10111: case 10112:
    case 10156: case 10161:
        return false;
    default:
        break;
    }
    // Both ends are included: 10120 and 10125 are refused, while 10126 and 10127 lie between the
    // two blocks and are caught by neither.
    if (id >= 10120 && id <= 10125)
        return false;
    if (id >= 10128 && id <= 10136)
        return false;
    return true;
}

int32_t GfxDeviceWorker::GetLastCommand()
{
    return g_LastCommand.load(std::memory_order_relaxed);
}

// A depth of 0 or less still gives one slot. The readers are allocated once and rebound for each
// list; they belong to the worker, while the main stream stays the caller's and is not deleted
// here.
GfxDeviceWorker::GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* mainStream)
    : m_MaxDepth(std::max(maxDepth, 1)), m_CurrentStream(mainStream), m_MainStream(mainStream)
{
    m_StreamStack.resize(static_cast<size_t>(m_MaxDepth));
    for (ThreadedStreamBuffer*& reader : m_StreamStack)
        reader = new ThreadedStreamBuffer;
    m_ListStack.assign(static_cast<size_t>(m_MaxDepth), nullptr);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The join comes first because the stacks, the skin records and the device are then touched
    // without a lock. The thread ends only after a Quit command or a failure.
    if (m_HasThread)
    {
        m_Thread.WaitForExit(true);
        m_HasThread = false;
    }
    while (m_Depth > 0)
        PopDisplayList();
    // A stream that stopped inside a batch would leave jobs writing into buffers of a gone device.
    EndSkinBatch();
    if (m_RealDevice)
    {
        // ThreadMain released the context on its way out, so this thread can take it before the
        // device is destroyed.
        m_RealDevice->AcquireContext();
        SetRenderThreadIsCurrent();
        if (GetRealGfxDevice() == m_RealDevice && CurrentGfxDevice() != m_RealDevice)
            DestroyRenderThreadGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    for (ThreadedStreamBuffer* reader : m_StreamStack)
        delete reader;
}

namespace
{
void* SkinJob(void* record)
{
    return DeformSkinnedMeshJob(record);
}
}

void GfxDeviceWorker::BeginSkinBatch(int jobCount)
{
    JobScheduler* scheduler = GetJobScheduler();
    m_SkinGroup = scheduler ? scheduler->BeginGroup(std::max(jobCount, 1)) : -1;
    m_SkinRecords.reserve(static_cast<size_t>(std::max(jobCount, 0)));
}

void GfxDeviceWorker::AddSkinJob(const SkinMeshInfo& record, VBO* vbo)
{
    // The record is stored before the mapping is tried, so that EndSkinBatch releases its memory
    // even when no job was made for it.
    m_SkinRecords.push_back(std::make_unique<SkinMeshInfo>(record));
    SkinMeshInfo* job = m_SkinRecords.back().get();
    job->vbo = vbo;
    // Without a buffer there is nothing to map: the record stays without a job like a refused map.
    VertexStreamMapping mapping;
    if (vbo == nullptr || !vbo->MapVertexStream(mapping, 0))
        return;
    job->outVertices = mapping.pointer;
    // Noted only after a successful map, so EndSkinBatch unmaps exactly the buffers that were
    // mapped.
    m_MappedBuffers.push_back(vbo);
    JobScheduler* scheduler = GetJobScheduler();
    // Without a scheduler or a group the job runs here, or the mapped buffer would go out unskinned.
    if (scheduler == nullptr || m_SkinGroup < 0 || !scheduler->SubmitJob(m_SkinGroup, &SkinJob, job, nullptr))
        SkinJob(job);
}

// The order matters: running jobs read the records and write into mapped memory, so the wait
// precedes both the release and the unmap. With no batch open the arrays are empty and nothing
// happens.
void GfxDeviceWorker::EndSkinBatch()
{
    JobScheduler* scheduler = GetJobScheduler();
    if (scheduler != nullptr && m_SkinGroup >= 0)
        scheduler->WaitForGroup(m_SkinGroup);
    m_SkinGroup = -1;
    for (std::unique_ptr<SkinMeshInfo>& record : m_SkinRecords)
        record->Release();
    m_SkinRecords.clear();
    for (VBO* vbo : m_MappedBuffers)
        vbo->UnmapVertexStream(0);
    m_MappedBuffers.clear();
}

GfxDevice* GfxDeviceWorker::Startup(int rendererKind, bool threaded, bool deviceFlag)
{
    GfxDevice* device = CreateRealGfxDevice(rendererKind, deviceFlag);
    if (device == nullptr)
        return nullptr;
    m_RealDevice = device;
    SetRenderThreadGfxDevice(device);
    if (threaded && m_MainStream != nullptr)
    {
        m_Thread.SetName("MovraGfxDeviceWorker");
        // The context must leave this thread before the worker acquires it. If the thread cannot
        // start, it is taken back so that the device can be deleted here.
        device->ReleaseContext();
        if (!m_Thread.Run(&GfxDeviceWorker::ThreadEntry, this))
        {
            device->AcquireContext();
            m_RealDevice = nullptr;
            SetRenderThreadGfxDevice(nullptr);
            delete device;
            return nullptr;
        }
        m_HasThread = true;
        m_Thread.SetPriority(kNormalPriority);
    }
    return device;
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    static_cast<GfxDeviceWorker*>(self)->ThreadMain();
    return nullptr;
}

void GfxDeviceWorker::ThreadMain()
{
    m_RealDevice->AcquireContext();
    SetRenderThreadIsCurrent();
    if (m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_RealDevice)->OnDeviceThreadChanged(true);
    while (!m_Quit.load(std::memory_order_acquire))
    {
        // The stream is looked up anew on each pass, since a command that enters or leaves a
        // display list changes m_CurrentStream.
        if (!RunCommand(*m_CurrentStream))
        {
            DrainAfterFailure();
            break;
        }
    }
    // The context goes back with the thread's end: the destructor takes it on its thread.
    m_RealDevice->ReleaseContext();
}

void GfxDeviceWorker::Fail(const std::string& message)
{
    {
        // The text is stored before the release store to m_Failed, so a thread that sees the
        // failure also finds its message. Later failures return early and keep the first cause.
        std::lock_guard<std::mutex> lock(m_FailureMutex);
        if (m_Failed.load())
            return;
        m_FailureMessage = message;
    }
    ErrorString(message);
    m_Failed.store(true, std::memory_order_release);
    // Whoever waits for this worker is let go: no further reply will come.
    m_ReplySemaphore.Signal();
    m_PresentSemaphore.Signal();
}

std::string GfxDeviceWorker::GetFailureMessage()
{
    std::lock_guard<std::mutex> lock(m_FailureMutex);
    return m_FailureMessage;
}

void GfxDeviceWorker::DrainAfterFailure()
{
    while (m_Depth > 0)
        PopDisplayList();
    m_CurrentStream = m_MainStream;
    if (m_MainStream == nullptr || !m_MainStream->IsRing())
        return;
    // Nothing more is read as commands; the ring is only emptied so that a writer blocked
    // on it goes on, until the owner asks the thread to end.
    m_MainStream->SubmitReads();
    // RequestStop sets the flag and then writes one more integer, which wakes a read blocked on an
    // empty ring so that the loop sees the flag.
    while (!m_StopRequested.load(std::memory_order_acquire))
    {
        if (m_MainStream->GetReadDataPointer(4, 4) == nullptr)
            break;
        m_MainStream->SubmitReads();
    }
}

void GfxDeviceWorker::RequestStop()
{
    m_StopRequested.store(true, std::memory_order_release);
    if (m_HasThread && m_MainStream)
    {
        m_MainStream->WriteValueType<int32_t>(0);
        m_MainStream->SubmitWrites();
    }
}

void GfxDeviceWorker::SignalCallback()
{
    m_ReplySemaphore.Signal();
}

bool GfxDeviceWorker::WaitForSignal()
{
    if (HasFailed())
        return false;
    // The state is checked on both sides of the wait: before, because Fail signals only once, and
    // after, because that wake-up is no reply.
    m_ReplySemaphore.WaitForSignal();
    return !HasFailed();
}

void GfxDeviceWorker::SignalEvent()
{
    m_PresentSemaphore.Signal();
}

bool GfxDeviceWorker::WaitForEvent()
{
    if (HasFailed())
        return false;
    m_PresentSemaphore.WaitForSignal();
    return !HasFailed();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The signed difference survives wrap-around. Fence 2 with 0xFFFFFFFF passed gives 3, so it
    // waits; fence 0xFFFFFFFF with 1 passed gives -2, so it returns.
    while (static_cast<int32_t>(fence - GetPassedFences()) > 0)
    {
        // A failed worker passes no more fences: waiting on would hang the main thread.
        if (HasFailed())
            return;
        Thread::Sleep(0.001);
    }
}

void GfxDeviceWorker::GetFrameStats(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    out.CopyCountersAndTiming(m_StatsCopy);
}

void GfxDeviceWorker::FailTruncated()
{
    Fail(FormatString("Gfx command stream ends inside command %d", GetLastCommand()));
}

bool GfxDeviceWorker::ReadRaw(ThreadedStreamBuffer& stream, void* out, uint32_t size)
{
    if (size == 0)
        return true;
    const void* p = stream.GetReadDataPointer(size, 1);
    if (p == nullptr)
    {
        Fail(FormatString("Gfx command stream ends inside command %d", GetLastCommand()));
        return false;
    }
    std::memcpy(out, p, size);
    return true;
}

// The block is a length word, then chunks padded to four bytes, each followed by a marker. A last
// chunk of 5 bytes takes 8 from the stream and copies 5. A null destination still consumes
// everything, which keeps the stream in step when the data has nowhere to go.
bool GfxDeviceWorker::ReadStreamed(ThreadedStreamBuffer& stream, void* destination, uint32_t size)
{
    uint32_t length = 0;
    if (!Read(stream, length))
        return false;
    if (length != size)
    {
        Fail(FormatString("Gfx command %d: streamed block of %u bytes where %u were announced", GetLastCommand(),
                          length, size));
        return false;
    }
    uint8_t* dest = static_cast<uint8_t*>(destination);
    const bool ring = stream.IsRing();
    for (uint32_t offset = 0; offset < size; offset += kGfxStreamChunkSize)
    {
        const uint32_t count = std::min<uint32_t>(kGfxStreamChunkSize, size - offset);
        const void* chunk = stream.GetReadDataPointer((count + 3u) & ~3u, 4);
        if (chunk == nullptr)
        {
            Fail(FormatString("Gfx command stream ends inside command %d", GetLastCommand()));
            return false;
        }
        if (dest)
            std::memcpy(dest + offset, chunk, count);
        uint32_t marker = 0;
        if (!Read(stream, marker))
            return false;
        if (marker != ThreadedStreamBuffer::kStreamingMarker)
        {
            Fail(FormatString("Gfx command %d: streamed block lost its chunk marker", GetLastCommand()));
            return false;
        }
        // Space is given back after each chunk, so a block larger than the ring can pass through
        // it.
        if (ring)
            stream.SubmitReads();
    }
    return true;
}

// Null means the replay has failed. Otherwise the pointer leads into the stream or m_DataBuffer,
// so the caller must finish with it before it publishes the read position or reads another block.
const uint8_t* GfxDeviceWorker::ReadDataBlock(ThreadedStreamBuffer& stream, uint32_t size)
{
    if (size > kGfxMaxBlockBytes)
    {
        Fail(FormatString("Gfx command %d: data block of %u bytes refused", GetLastCommand(), size));
        return nullptr;
    }
    const bool ring = stream.IsRing();
    // With a ring of 1000 bytes, a block of 600 arrives in chunks and one of 500 is read in place.
    // The writer has to make the same choice, as the two layouts differ.
    if (ring && m_Depth == 0 && size > stream.GetBufferSize() / 2)
    {
        m_DataBuffer.resize(std::max<size_t>(size, 1));
        if (!ReadStreamed(stream, m_DataBuffer.data(), size))
            return nullptr;
        return m_DataBuffer.data();
    }
    if (ring)
        stream.SubmitReads();
    const void* p = stream.GetReadDataPointer((size + 3u) & ~3u, 4);
    if (p == nullptr)
    {
        Fail(FormatString("Gfx command stream ends inside command %d", GetLastCommand()));
        return nullptr;
    }
    return static_cast<const uint8_t*>(p);
}

// Needs m_Depth below m_MaxDepth and takes over one reference to the list, which PopDisplayList
// gives back.
void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    ThreadedStreamBuffer* reader = m_StreamStack[static_cast<size_t>(m_Depth)];
    reader->Create(list->GetBytes().data(), static_cast<uint32_t>(list->GetBytes().size()));
    m_ListStack[static_cast<size_t>(m_Depth)] = list;
    m_CurrentStream = reader;
    ++m_Depth;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_Depth <= 0)
        return;
    --m_Depth;
    ThreadedDisplayList* list = m_ListStack[static_cast<size_t>(m_Depth)];
    m_ListStack[static_cast<size_t>(m_Depth)] = nullptr;
    // The reader lets go of the bytes before the list is released, since that release may be the
    // last one.
    m_StreamStack[static_cast<size_t>(m_Depth)]->Destroy();
    m_CurrentStream = m_Depth > 0 ? m_StreamStack[static_cast<size_t>(m_Depth - 1)] : m_MainStream;
    if (list)
        list->Release();
}

void GfxDeviceWorker::CallDisplayList(ThreadedDisplayList* list)
{
    if (list == nullptr || HasFailed())
        return;
    if (m_Depth >= m_MaxDepth)
    {
        ErrorString(FormatString("Display lists nested deeper than %d are not played", m_MaxDepth));
        return;
    }
    ThreadedStreamBuffer* saved = m_CurrentStream;
    // Nested calls push above this level. From base 0, a list that calls another goes to depth 2,
    // back to 1 and ends at 0; a failure unwinds to the same level.
    const int base = m_Depth;
    list->AddRef();
    PushDisplayList(list);
    while (m_Depth > base)
    {
        if (!RunCommand(*m_CurrentStream))
        {
            while (m_Depth > base)
                PopDisplayList();
            break;
        }
    }
    m_CurrentStream = saved;
}

bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    if (HasFailed())
        return false;
    // Only the commands that ask for it publish the read position; the ring publishes it
    // itself before the reader sleeps for data.
    int32_t id = 0;
    const void* p = stream.GetReadDataPointer(4, 4);
    if (p == nullptr)
    {
        Fail(FormatString("Gfx command stream ends after command %d", GetLastCommand()));
        return false;
    }
    std::memcpy(&id, p, 4);
    // A record carries no length: past an unknown id every later byte would be misread, so the
    // replay stops there instead of going on.
    if (!IsKnownGfxCommand(id))
    {
        Fail(FormatString("Gfx command not handled: %d (Last command: %d)", id, GetLastCommand()));
        return false;
    }
    // Stored before the payload is read, so an error inside it names this command, while the
    // checks above still report the previous one.
    g_LastCommand.store(id, std::memory_order_relaxed);
    return PerformCommand(id, stream) && !HasFailed();
}
