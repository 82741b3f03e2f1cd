#include "Runtime/Concurrency/ThreadedStreamBuffer.h"

#include <chrono>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

namespace
{
const int kBufferAlignment = 16;
const MemoryLabel kLabelUtility = 60;

// Quiet allocations: the buffer reports failures in its own words.
uint8_t* AllocateStreamBuffer(uint32_t size)
{
    return static_cast<uint8_t*>(AllocateWithLabel(size, kBufferAlignment, kLabelUtility,
                                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

uint8_t* ReallocateStreamBuffer(uint8_t* buffer, uint32_t newSize)
{
    return static_cast<uint8_t*>(ReallocateWithLabel(buffer, newSize, kBufferAlignment, kLabelUtility,
                                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void FreeStreamBuffer(uint8_t* buffer)
{
    if (buffer != nullptr)
        FreeWithLabel(buffer, kLabelUtility);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Before sleeping, watch the other side's published values for a short while: with
// small chunks the other side usually publishes within a copy's time, and a sleep
// and wake-up cost far more than that.
const int kSpinsBeforeSleep = 1000;

bool SpinUntilChanged(const std::atomic<uint64_t>& shared, uint64_t seen)
{
    for (int i = 0; i < kSpinsBeforeSleep; ++i)
    {
        if (shared.load(std::memory_order_relaxed) != seen)
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
    return false;
}

void WaitOn(Semaphore* semaphore)
{
    // A failed wait is reported by the semaphore; the caller re-evaluates its limit,
    // so only keep that loop from spinning hot.
    if (!semaphore->WaitForSignal())
        Thread::Sleep(0.001);
}
}

void ThreadedStreamBuffer::BufferState::Reset()
{
    position = 0;
    limit = 0;
    wrapCount = 0;
    shared.store(0);
}

ThreadedStreamBuffer::ThreadedStreamBuffer() = default;

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::ResetToConstructed()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Headers = nullptr;
    m_BufferSize = 0;
    m_GrowStep = kGrowStep;
    m_Unread = false;
    m_Read.Reset();
    m_Write.Reset();
    m_ReadSemaphore = nullptr;
    m_WriteSemaphore = nullptr;
    m_ReaderWaiting.store(0);
    m_WriterWaiting.store(0);
    m_ReadWaitTime = 0.0;
    m_WriteWaitTime = 0.0;
}

bool ThreadedStreamBuffer::CreateWithMode(Mode mode, uint32_t size)
{
    Destroy();
    m_Read.Reset();
    m_Write.Reset();
    if (size != 0)
    {
        m_Buffer = AllocateStreamBuffer(size);
        if (m_Buffer == nullptr)
        {
            ErrorString(FormatString("ThreadedStreamBuffer: cannot allocate %u bytes", size));
            return false;
        }
    }
    m_Mode = mode;
    m_BufferSize = size;
    m_Write.limit = size;
    if (mode == kModeThreaded)
    {
        m_ReadSemaphore = new Semaphore();
        m_WriteSemaphore = new Semaphore();
    }
    return true;
}

void ThreadedStreamBuffer::Create(const void* data, uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = data != nullptr ? size : 0;
    m_Read.Reset();
    m_Write.Reset();
    m_Read.limit = m_BufferSize;
}

bool ThreadedStreamBuffer::CreateOverMemory(void* memory, uint32_t size, uint32_t minimumData)
{
    Destroy();
    m_Read.Reset();
    m_Write.Reset();
    const uint64_t needed = uint64_t(kOverMemoryHeaderBytes) + (minimumData != 0 ? minimumData : 1);
    if (memory == nullptr || size < needed)
    {
        ErrorString(FormatString("ThreadedStreamBuffer: stream memory of %u bytes is too small: it needs %u bytes "
                                 "(two %u-byte position headers and %u bytes of data)",
                                 memory != nullptr ? size : 0u, static_cast<uint32_t>(needed), kPositionHeaderBytes,
                                 static_cast<uint32_t>(needed - kOverMemoryHeaderBytes)));
        return false;
    }
    m_Mode = kModeOverMemory;
    m_Headers = static_cast<uint8_t*>(memory);
    m_Buffer = m_Headers + kOverMemoryHeaderBytes;
    m_BufferSize = size - kOverMemoryHeaderBytes;
    m_Write.limit = m_BufferSize;
    m_ReadSemaphore = new Semaphore();
    m_WriteSemaphore = new Semaphore();
    StoreHeader(m_Read, 0);
    StoreHeader(m_Write, 1);
    return true;
}

void ThreadedStreamBuffer::StoreHeader(const BufferState& state, uint32_t index)
{
    if (m_Headers == nullptr)
        return;
    const uint64_t shared = state.shared.load(std::memory_order_relaxed);
    const uint32_t words[5] = {state.position, state.limit, state.wrapCount, BufferState::Position(shared),
                               BufferState::Wraps(shared)};
    static_assert(sizeof(words) == kPositionHeaderBytes, "a position header is five 32-bit values");
    memcpy(m_Headers + index * kPositionHeaderBytes, words, sizeof(words));
}

void ThreadedStreamBuffer::Destroy()
{
    // A threaded buffer of size 0 has no memory but still has its semaphores.
    if (m_Buffer == nullptr && m_ReadSemaphore == nullptr)
        return;
    if (m_Mode == kModeThreaded || m_Mode == kModeGrowable)
        FreeStreamBuffer(m_Buffer);
    delete m_ReadSemaphore;
    delete m_WriteSemaphore;
    ResetToConstructed();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_Read.Reset();
    m_Write.Reset();
    m_Write.limit = m_BufferSize;
    StoreHeader(m_Read, 0);
    StoreHeader(m_Write, 1);
}

uint32_t ThreadedStreamBuffer::GetAllocatedSize() const
{
    return m_Mode == kModeGrowable ? m_Write.position : m_BufferSize;
}

void ThreadedStreamBuffer::WakeSide(std::atomic<int>& waitingFlag, Semaphore* semaphore)
{
    // Look before the compare-and-swap: the flag is almost always 0, and a plain read
    // keeps its cache line shared instead of taking it from the other side.
    if (semaphore == nullptr || waitingFlag.load(std::memory_order_relaxed) != 1)
        return;
    int expected = 1;
    if (waitingFlag.compare_exchange_strong(expected, 0))
        semaphore->Signal();
}

// Publication is a release store (the bytes written or the room freed before it are
// visible to whoever acquires the word). The one full fence orders that store before
// the look at the other side's waiting flag; the waiting side raises its flag and
// fences before its last look at the word, so one of the two always sees the other.
void ThreadedStreamBuffer::SubmitWrites()
{
    m_Write.shared.store(BufferState::Pack(m_Write.wrapCount, m_Write.position), std::memory_order_release);
    StoreHeader(m_Write, 1);
    if (m_ReadSemaphore == nullptr)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeSide(m_ReaderWaiting, m_ReadSemaphore);
}

void ThreadedStreamBuffer::SubmitReads()
{
    m_Read.shared.store(BufferState::Pack(m_Read.wrapCount, m_Read.position), std::memory_order_release);
    StoreHeader(m_Read, 0);
    if (m_WriteSemaphore == nullptr)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeSide(m_WriterWaiting, m_WriteSemaphore);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint64_t& start, uint64_t& end)
{
    uint64_t size = end - start;
    if (m_Mode == kModeGrowable)
    {
        uint64_t newSize = static_cast<uint64_t>(m_BufferSize) + (size > m_GrowStep ? size : m_GrowStep);
        // An aligned start may lie past the old end; the block must still fit.
        if (newSize < end)
            newSize = end;
        if (newSize > 0xFFFFFFFFu)
        {
            ErrorString(FormatString("ThreadedStreamBuffer: cannot grow past %u bytes", m_BufferSize));
            return false;
        }
        uint8_t* grown = ReallocateStreamBuffer(m_Buffer, static_cast<uint32_t>(newSize));
        if (grown == nullptr)
        {
            ErrorString(FormatString("ThreadedStreamBuffer: cannot allocate %u bytes", static_cast<uint32_t>(newSize)));
            return false;
        }
        m_Buffer = grown;
        m_BufferSize = static_cast<uint32_t>(newSize);
        m_Write.limit = m_BufferSize;
        return true;
    }
    if (!IsRing())
    {
        ErrorString("ThreadedStreamBuffer: cannot write to a read-only buffer");
        return false;
    }
    // No amount of waiting makes room for more than the whole ring.
    if (size > m_BufferSize)
    {
        ErrorString(FormatString("ThreadedStreamBuffer: cannot reserve %u bytes in a ring of %u bytes",
                                 static_cast<uint32_t>(size), m_BufferSize));
        return false;
    }

    if (end > m_BufferSize)
    {
        // Skip the tail of the ring; the reader makes the same jump at the same offset.
        end -= start;
        start = 0;
        m_Write.position = 0;
        m_Write.wrapCount++;
    }
    if (m_Unread)
    {
        m_Write.limit = m_BufferSize;
        return true;
    }
    bool spin = true;
    for (;;)
    {
        uint64_t reader = m_Read.shared.load(std::memory_order_acquire);
        uint32_t readerWraps = BufferState::Wraps(reader);
        if (m_Write.wrapCount == readerWraps)
            m_Write.limit = m_BufferSize;
        else if (m_Write.wrapCount == readerWraps + 1)
            m_Write.limit = BufferState::Position(reader);
        else
            m_Write.limit = 0;
        if (end <= m_Write.limit)
            break;
        if (spin)
        {
            spin = false;
            SpinUntilChanged(m_Read.shared, reader);
            continue;
        }
        spin = true;

        m_WriterWaiting.store(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The reader may have moved between the last look and the raised flag: then
        // take the wake-up back (or consume the one it already sent) instead of sleeping.
        if (m_Read.shared.load(std::memory_order_relaxed) != reader)
            WakeSide(m_WriterWaiting, m_WriteSemaphore);
        WakeSide(m_ReaderWaiting, m_ReadSemaphore);
        std::chrono::steady_clock::time_point waitStart = std::chrono::steady_clock::now();
        WaitOn(m_WriteSemaphore);
        m_WriteWaitTime += SecondsSince(waitStart);
    }
    return true;
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint64_t& start, uint64_t& end)
{
    if (!IsRing())
    {
        ErrorString("ThreadedStreamBuffer: read past the end of the data");
        return false;
    }
    uint64_t size = end - start;
    if (size > m_BufferSize)
    {
        ErrorString(FormatString("ThreadedStreamBuffer: cannot reserve %u bytes in a ring of %u bytes",
                                 static_cast<uint32_t>(size), m_BufferSize));
        return false;
    }

    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Read.position = 0;
        m_Read.wrapCount++;
    }
    bool spin = true;
    for (;;)
    {
        uint64_t writer = m_Write.shared.load(std::memory_order_acquire);
        uint32_t writerWraps = BufferState::Wraps(writer);
        if (writerWraps == m_Read.wrapCount)
            m_Read.limit = BufferState::Position(writer);
        else if (writerWraps == m_Read.wrapCount + 1)
            m_Read.limit = m_BufferSize;
        else
            m_Read.limit = 0;
        if (end <= m_Read.limit)
            break;
        if (spin)
        {
            spin = false;
            SpinUntilChanged(m_Write.shared, writer);
            continue;
        }
        spin = true;

        // The reader publishes only where its user asks; before it sleeps it hands back all
        // it has read, so a writer waiting for room is never left waiting on a sleeping reader.
        m_Read.shared.store(BufferState::Pack(m_Read.wrapCount, m_Read.position), std::memory_order_release);
        StoreHeader(m_Read, 0);
        m_ReaderWaiting.store(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_Write.shared.load(std::memory_order_relaxed) != writer)
            WakeSide(m_ReaderWaiting, m_ReadSemaphore);
        WakeSide(m_WriterWaiting, m_WriteSemaphore);
        std::chrono::steady_clock::time_point waitStart = std::chrono::steady_clock::now();
        WaitOn(m_ReadSemaphore);
        m_ReadWaitTime += SecondsSince(waitStart);
    }
    return true;
}

bool ThreadedStreamBuffer::CheckStreamingChunk(uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    if (length == 0)
        return true;
    if (chunkSize == 0)
    {
        ErrorString("ThreadedStreamBuffer: streaming chunk size must not be 0");
        return false;
    }
    uint32_t largest = chunkSize < length ? chunkSize : length;
    uint64_t reservation = AlignUp(largest, alignment);
    if (IsRing() && reservation > m_BufferSize)
    {
        ErrorString(FormatString("ThreadedStreamBuffer: cannot reserve %u bytes in a ring of %u bytes",
                                 static_cast<uint32_t>(reservation), m_BufferSize));
        return false;
    }
    return true;
}

bool ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t length, uint32_t alignment,
                                              uint32_t chunkSize)
{
    if (!CheckStreamingChunk(length, alignment, chunkSize))
        return false;
    if (!WriteValueType<uint32_t>(length))
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    for (uint64_t offset = 0; offset < length; offset += chunkSize)
    {
        uint32_t count = static_cast<uint32_t>(length - offset < chunkSize ? length - offset : chunkSize);
        uint64_t start = AlignUp(m_Write.position, alignment);
        uint64_t end = AlignUp(start + count, alignment);
        if (end > m_Write.limit && !HandleWriteOverflow(start, end))
            return false;
        m_Write.position = static_cast<uint32_t>(end);
        memcpy(m_Buffer + start, source + offset, count);
        if (!WriteValueType<uint32_t>(kStreamingMarker))
            return false;
        SubmitWrites();
    }
    SubmitWrites();
    return true;
}

bool ThreadedStreamBuffer::ReadStreamingData(void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    if (!CheckStreamingChunk(length, alignment, chunkSize))
        return false;
    // The caller knows the length from its own command; the stored one is only skipped.
    if (GetReadDataPointer(sizeof(uint32_t), alignof(uint32_t)) == nullptr)
        return false;
    uint8_t* destination = static_cast<uint8_t*>(data);
    for (uint64_t offset = 0; offset < length; offset += chunkSize)
    {
        uint32_t count = static_cast<uint32_t>(length - offset < chunkSize ? length - offset : chunkSize);
        uint64_t start = AlignUp(m_Read.position, alignment);
        uint64_t end = AlignUp(start + count, alignment);
        if (end > m_Read.limit && !HandleReadOverflow(start, end))
            return false;
        m_Read.position = static_cast<uint32_t>(end);
        if (destination != nullptr)
            memcpy(destination + offset, m_Buffer + start, count);
        if (GetReadDataPointer(sizeof(uint32_t), alignof(uint32_t)) == nullptr)
            return false;
        SubmitReads();
    }
    return true;
}
