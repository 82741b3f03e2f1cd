#pragma once
// GfxDeviceWorker: owns the real device and replays the client's command stream on it,
// on the thread "MovraGfxDeviceWorker" (threaded mode) or inline (display lists of a
// direct client). A malformed stream stops the replay for good: the device then reports
// an invalid state, and every side that waits for the worker is released.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Concurrency/Semaphore.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

class GfxDevice;
class ThreadedDisplayList;
class VBO;
struct SkinMeshInfo;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* mainStream);
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Makes the real device and, when threaded, hands its context to a new worker thread.
    GfxDevice* Startup(int rendererKind, bool threaded, bool deviceFlag);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_HasThread; }

    // Reads and performs one command; false once the stream turned out malformed.
    bool RunCommand(ThreadedStreamBuffer& stream);
    // Plays a list to its end on the calling thread.
    void CallDisplayList(ThreadedDisplayList* list);

    void SignalCallback();
    // False when the worker has stopped on a malformed stream (no reply will come).
    bool WaitForSignal();
    void SignalEvent();
    bool WaitForEvent();
    void WaitOnCPUFence(uint32_t fence);
    uint32_t GetPassedFences() const { return static_cast<uint32_t>(m_FencesPassed.load(std::memory_order_acquire)); }
    // The number of the last present replayed (the client's present count at that present).
    int32_t GetLastPresented() const { return m_LastPresented.load(std::memory_order_acquire); }
    void GetFrameStats(GfxDeviceStats& out);

    // The replay stopped on a malformed stream; the message says why.
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    std::string GetFailureMessage();
    // Asks a stopped worker thread to end; the client calls it before its destruction.
    void RequestStop();

    // The last command read (only for messages and tests).
    static int32_t GetLastCommand();

    // The data buffer a streamed block of the given size is read into.
    const uint8_t* ReadDataBlock(ThreadedStreamBuffer& stream, uint32_t size);

private:
    static void* ThreadEntry(void* self);
    void ThreadMain();
    void Fail(const std::string& message);
    void FailTruncated();
    bool ReadStreamed(ThreadedStreamBuffer& stream, void* destination, uint32_t size);
    void DrainAfterFailure();
    void PushDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();
    template <class T>
    bool Read(ThreadedStreamBuffer& stream, T& out)
    {
        const void* p = stream.GetReadDataPointer(sizeof(T), alignof(T));
        if (p == nullptr)
        {
            FailTruncated();
            return false;
        }
        std::memcpy(static_cast<void*>(&out), p, sizeof(T));
        return true;
    }
    bool ReadRaw(ThreadedStreamBuffer& stream, void* out, uint32_t size);
    bool PerformCommand(int32_t id, ThreadedStreamBuffer& stream);
    // CPU skinning batches run here rather than in the device, whose own batch belongs to
    // whichever thread drives it directly.
    void BeginSkinBatch(int jobCount);
    void AddSkinJob(const SkinMeshInfo& record, VBO* vbo);
    void EndSkinBatch();

    int m_Depth = 0;
    int m_MaxDepth = 4;
    Thread m_Thread;
    bool m_HasThread = false;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    ThreadedStreamBuffer* m_MainStream = nullptr;
    std::vector<ThreadedStreamBuffer*> m_StreamStack;
    std::vector<ThreadedDisplayList*> m_ListStack;
    std::vector<uint8_t> m_DataBuffer;
    // Records live apart so that a running job's record never moves when the array grows.
    std::vector<std::unique_ptr<SkinMeshInfo>> m_SkinRecords;
    std::vector<VBO*> m_MappedBuffers;
    JobGroupID m_SkinGroup = -1;
    Semaphore m_PresentSemaphore;
    Semaphore m_ReplySemaphore;
    std::atomic<int32_t> m_FencesPassed{0};
    std::atomic<int32_t> m_LastPresented{0};
    std::mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_StopRequested{false};
    std::mutex m_FailureMutex;
    std::string m_FailureMessage;
    GfxDevice* m_RealDevice = nullptr;
    double m_ReadWaitAtStatsBegin = 0.0;
};
