#pragma once
// A byte stream with one writer and one reader: a ring shared by two threads, a
// growable recording buffer, or a read-only view over recorded memory.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Semaphore.h"

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
        // A ring laid over memory the caller gives: two position headers, then the data.
        kModeOverMemory = 3,
    };
    // Each header: position, limit, wrap count, published position, published wrap count.
    static constexpr uint32_t kPositionHeaderBytes = 20;
    static constexpr uint32_t kOverMemoryHeaderBytes = 2 * kPositionHeaderBytes;

    // Each side keeps its own position and limit and publishes them as one word: wrap
    // count in the high half, position in the low half, so the other side always sees a
    // matching pair without a lock. The private and the published halves sit on cache
    // lines of their own, so one side's steady writing does not evict what the other
    // side reads.
    struct BufferState
    {
        alignas(64) uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t wrapCount = 0;
        alignas(64) std::atomic<uint64_t> shared{0};

        static uint64_t Pack(uint32_t wraps, uint32_t position) { return (uint64_t(wraps) << 32) | position; }
        static uint32_t Wraps(uint64_t packed) { return static_cast<uint32_t>(packed >> 32); }
        static uint32_t Position(uint64_t packed) { return static_cast<uint32_t>(packed); }
        void Reset();
    };

    static constexpr uint32_t kGrowStep = 8192;
    static constexpr uint32_t kStreamingMarker = 1234;

    ThreadedStreamBuffer();
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Owns a buffer of size bytes (none for 0). False (reported) when it cannot be had.
    bool CreateWithMode(Mode mode, uint32_t size);
    // A read-only view over memory that the caller keeps alive.
    void Create(const void* data, uint32_t size);
    // A ring over size bytes of memory the caller keeps alive: the reader's and the writer's
    // headers first, the data after them. False (reported) when the memory cannot hold the
    // headers and minimumData bytes of data.
    bool CreateOverMemory(void* memory, uint32_t size, uint32_t minimumData = 1);
    void Destroy();
    // Starts a new recording in the same memory.
    void ResetGrowable();

    Mode GetMode() const { return m_Mode; }
    // A ring that nothing reads: a writer out of room begins again at the start instead of
    // waiting for a reader that will never come.
    void SetUnread(bool unread) { m_Unread = unread; }
    // Shared by two threads: owned or over given memory.
    bool IsRing() const { return m_Mode == kModeThreaded || m_Mode == kModeOverMemory; }
    // Bytes written since the stream began (or last began again).
    uint32_t GetWritePosition() const { return m_Write.position; }
    // The read position the reader last published (the space it has handed back).
    uint32_t GetPublishedReadPosition() const { return BufferState::Position(m_Read.shared.load()); }
    uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    // Bytes recorded so far for a growable buffer, else the buffer size.
    uint32_t GetAllocatedSize() const;
    double GetReadWaitTime() const { return m_ReadWaitTime; }
    // True while the reader sleeps (or is about to) for data not yet submitted.
    bool IsReaderWaiting() const { return m_ReaderWaiting.load() != 0; }
    double GetWriteWaitTime() const { return m_WriteWaitTime; }
    // True while the writer sleeps (or is about to) for room the reader has not yet freed.
    bool IsWriterWaiting() const { return m_WriterWaiting.load() != 0; }

    // Room for size bytes at the given alignment, waiting for the reader when the
    // ring is full. Null (reported) when the reservation can never be served: larger
    // than the ring, or past what a read-only or growable buffer can give.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint64_t start = AlignUp(m_Write.position, alignment);
        uint64_t end = start + size;
        if (end > m_Write.limit && !HandleWriteOverflow(start, end))
            return nullptr;
        m_Write.position = static_cast<uint32_t>(end);
        return m_Buffer + start;
    }
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint64_t start = AlignUp(m_Read.position, alignment);
        uint64_t end = start + size;
        if (end > m_Read.limit && !HandleReadOverflow(start, end))
            return nullptr;
        m_Read.position = static_cast<uint32_t>(end);
        return m_Buffer + start;
    }

    template <class T>
    bool WriteValueType(const T& value)
    {
        void* data = GetWriteDataPointer(sizeof(T), alignof(T));
        if (data == nullptr)
            return false;
        memcpy(data, &value, sizeof(T));
        return true;
    }
    // A value the reader could not get reads as T{}.
    template <class T>
    T ReadValueType()
    {
        T value{};
        const void* data = GetReadDataPointer(sizeof(T), alignof(T));
        if (data != nullptr)
            memcpy(&value, data, sizeof(T));
        return value;
    }

    // Publish this side's position and wake the other side if it sleeps.
    void SubmitWrites();
    void SubmitReads();

    // A block of any length passed in chunks, so a block larger than the ring still
    // passes. Both sides must give the same length, alignment and chunk size. False
    // (reported) when a chunk could never fit the ring.
    bool WriteStreamingData(const void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize);
    // A null destination skips the block.
    bool ReadStreamingData(void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize);

private:
    static uint64_t AlignUp(uint64_t value, uint32_t alignment)
    {
        if (alignment <= 1)
            return value;
        return (value + alignment - 1) / alignment * alignment;
    }

    bool HandleWriteOverflow(uint64_t& start, uint64_t& end);
    bool HandleReadOverflow(uint64_t& start, uint64_t& end);
    bool CheckStreamingChunk(uint32_t length, uint32_t alignment, uint32_t chunkSize);
    static void WakeSide(std::atomic<int>& waitingFlag, Semaphore* semaphore);
    // Over given memory, a side's published state is also kept in its header.
    void StoreHeader(const BufferState& state, uint32_t index);
    void ResetToConstructed();

    Mode m_Mode = kModeReadOnly;
    uint8_t* m_Buffer = nullptr;
    uint8_t* m_Headers = nullptr;
    uint32_t m_BufferSize = 0;
    uint32_t m_GrowStep = kGrowStep;
    bool m_Unread = false;
    BufferState m_Read;
    BufferState m_Write;
    // Threaded mode only.
    Semaphore* m_ReadSemaphore = nullptr;
    Semaphore* m_WriteSemaphore = nullptr;
    alignas(64) std::atomic<int> m_ReaderWaiting{0};
    alignas(64) std::atomic<int> m_WriterWaiting{0};
    alignas(64) double m_ReadWaitTime = 0.0;
    alignas(64) double m_WriteWaitTime = 0.0;
};
