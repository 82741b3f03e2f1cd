/*
 * Drives a ThreadedStreamBuffer as a ring between one writer and one reader, as a growing
 * recording, as a read-only view and as a ring laid over the caller's memory. Written bytes reach
 * the reader at SubmitWrites, and read bytes become free at SubmitReads or when the reader runs
 * out of data; a side that lacks data or room sleeps. Tests on a single thread therefore submit in
 * an order that leaves no call waiting, while others put a side on a Background thread and join it
 * before checking final results. Expected offsets follow from one rule: a value is never split
 * over the ring's end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Concurrency/ThreadedStreamBuffer.h"
#include "tests/Runtime/Concurrency/ErrorCapture.h"

namespace
{
// The pointer must come from this buffer's memory; null or a pointer from elsewhere gives no
// usable offset.
size_t OffsetOf(const ThreadedStreamBuffer& buffer, const void* pointer)
{
    return static_cast<const uint8_t*>(pointer) - buffer.GetBuffer();
}

// Runs a function on another thread and says when it has returned.
struct Background
{
    // Members are built in this order, so body and done exist before the thread that uses them
    // starts.
    std::function<void()> body;
    std::atomic<bool> done{false};
    Thread thread;

    explicit Background(std::function<void()> f) : body(std::move(f))
    {
        thread.Run(
            [](void* data) -> void*
            {
                Background* self = static_cast<Background*>(data);
                self->body();
                // Set after body has returned, so a false done together with a waiting flag shows
                // that the body is blocked inside the buffer.
                self->done = true;
                return nullptr;
            },
            this);
    }
    // The join keeps this object and the locals captured by reference alive until the body has
    // returned, so those locals must be declared before the Background. Tests also use it as a
    // barrier: the closing brace of an inner block waits for both sides. After an explicit
    // WaitForExit this second one has nothing left to join.
    ~Background() { thread.WaitForExit(); }
};

// The fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
// such a generator repeat after short periods, which could hide a chunk that landed in the wrong
// place.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (uint8_t& byte : data)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}
}

TEST(ThreadedStreamBufferTest, ConstructedAndDestroyedStatesAreEmptyReadOnly)
{
    ThreadedStreamBuffer buffer;
    EXPECT_EQ(buffer.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(buffer.GetAllocatedSize(), 0u);

    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 64));
    EXPECT_NE(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetBuffer()) % 16, 0u);
    EXPECT_EQ(buffer.GetAllocatedSize(), 64u);
    // Afterwards the object reports what it did before its first create, instead of keeping the
    // threaded mode.
    buffer.Destroy();
    EXPECT_EQ(buffer.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    // And it can be created again.
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0));
    EXPECT_TRUE(buffer.WriteValueType<uint32_t>(5));
}

TEST(ThreadedStreamBufferTest, ValueEndingOnTheBufferSizeDoesNotWrapOneByteMoreDoes)
{
    ThreadedStreamBuffer buffer;
    // One thread plays both sides here, so a write must be submitted before it is read and a read
    // handed back before its bytes are needed again; a missing submit would leave the thread
    // waiting for itself.
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 16));

    // Writer: 12 bytes, then 4 that end exactly on the size.
    EXPECT_EQ(OffsetOf(buffer, buffer.GetWriteDataPointer(12, 4)), 0u);
    EXPECT_EQ(OffsetOf(buffer, buffer.GetWriteDataPointer(4, 4)), 12u);
    buffer.SubmitWrites();
    EXPECT_EQ(OffsetOf(buffer, buffer.GetReadDataPointer(12, 4)), 0u);
    EXPECT_EQ(OffsetOf(buffer, buffer.GetReadDataPointer(4, 4)), 12u);
    // Both sides now stand at 16. A further 4-byte value would end at 20, beyond the ring, so it
    // goes to 0..4, which this call has made free.
    buffer.SubmitReads();

    // One byte past the end: the next value starts the next wrap at offset 0.
    EXPECT_EQ(OffsetOf(buffer, buffer.GetWriteDataPointer(4, 4)), 0u);
    EXPECT_EQ(OffsetOf(buffer, buffer.GetWriteDataPointer(8, 4)), 4u);
    buffer.SubmitWrites();
    EXPECT_EQ(OffsetOf(buffer, buffer.GetReadDataPointer(4, 4)), 0u);
    EXPECT_EQ(OffsetOf(buffer, buffer.GetReadDataPointer(8, 4)), 4u);
    // Publishes the reader's position of 12, which leaves 0..8 free for the last write.
    buffer.SubmitReads();
    // From 12, an 8-byte value would end at 20: both sides skip the tail 12..16 alike.
    EXPECT_EQ(OffsetOf(buffer, buffer.GetWriteDataPointer(8, 4)), 0u);
    buffer.SubmitWrites();
    EXPECT_EQ(OffsetOf(buffer, buffer.GetReadDataPointer(8, 4)), 0u);
    buffer.SubmitReads();
}

TEST(ThreadedStreamBufferTest, ValuesCrossTheRingInOrder)
{
    ThreadedStreamBuffer buffer;
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 64));
    // At 12 bytes a pass this sends 240000 bytes of values through 64, so the ring wraps thousands
    // of times.
    const uint32_t kCount = 20000;
    Background writer(
        [&]
        {
            for (uint32_t i = 0; i < kCount; ++i)
            {
                buffer.WriteValueType<uint32_t>(i);
                buffer.WriteValueType<uint64_t>(uint64_t(i) << 32 | 7);
                // Submitting on every third pass publishes values in batches. The last pass,
                // 19999, leaves a remainder of 1, so without the submit after the loop its two
                // values would never arrive and the reader would sleep for good.
                if (i % 3 == 0)
                    buffer.SubmitWrites();
            }
            buffer.SubmitWrites();
        });
    bool inOrder = true;
    for (uint32_t i = 0; i < kCount && inOrder; ++i)
    {
        // The stream carries no type information, so reads must repeat the order and sizes of the
        // writes. The left side of && runs first, which keeps the 4-byte value ahead of the 8-byte
        // one.
        inOrder = buffer.ReadValueType<uint32_t>() == i && buffer.ReadValueType<uint64_t>() == (uint64_t(i) << 32 | 7);
        // Hands the bytes back on each pass so that the writer keeps getting room.
        buffer.SubmitReads();
    }
    EXPECT_TRUE(inOrder);
}

TEST(ThreadedStreamBufferTest, WriterOneWrapAheadWritesUpToExactlyTheReadersPosition)
{
    ThreadedStreamBuffer buffer;
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 16));
    buffer.WriteValueType<uint64_t>(1); // 0..8
    buffer.WriteValueType<uint32_t>(2); // 8..12
    buffer.SubmitWrites();
    EXPECT_EQ(buffer.ReadValueType<uint64_t>(), 1u);
    buffer.SubmitReads(); // the reader published 8

    buffer.WriteValueType<uint64_t>(3); // ends at 20: wraps to 0..8
    buffer.SubmitWrites();
    EXPECT_EQ(buffer.GetWriteWaitTime(), 0.0); // the limit was exactly 8

    // The next value needs 8..12 while the reader still sits at 8: the writer blocks.
    Background writer(
        [&]
        {
            buffer.WriteValueType<uint32_t>(4);
            buffer.SubmitWrites();
        });
    // Polling the waiting flag, rather than sleeping for a fixed time, makes sure the writer is
    // blocked before done is checked.
    while (!buffer.IsWriterWaiting())
        std::this_thread::yield();
    EXPECT_FALSE(writer.done.load());
    EXPECT_EQ(buffer.ReadValueType<uint32_t>(), 2u);
    // Moves the published read position from 8 to 12, which frees 8..12 for the writer's 4 bytes
    // and wakes it.
    buffer.SubmitReads();
    // From 12 an 8-byte value would end at 20, so the reader wraps to 0 just as the writer did.
    EXPECT_EQ(buffer.ReadValueType<uint64_t>(), 3u);
    EXPECT_EQ(buffer.ReadValueType<uint32_t>(), 4u);
    buffer.SubmitReads();
    // Joined first, so that the wait is over and counted before its time is read.
    writer.thread.WaitForExit();
    EXPECT_TRUE(writer.done.load());
    EXPECT_GT(buffer.GetWriteWaitTime(), 0.0);
}

TEST(ThreadedStreamBufferTest, ReaderSeesNothingWrittenAfterTheLastSubmit)
{
    ThreadedStreamBuffer buffer;
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 1024));
    buffer.WriteValueType<uint32_t>(10);
    buffer.SubmitWrites();
    buffer.WriteValueType<uint32_t>(11); // plenty of room, but not submitted

    std::atomic<uint32_t> second{0};
    Background reader(
        [&]
        {
            buffer.ReadValueType<uint32_t>();
            second = buffer.ReadValueType<uint32_t>();
        });
    // The reader has read the first value and sleeps for the second.
    while (!buffer.IsReaderWaiting())
        std::this_thread::yield();
    EXPECT_FALSE(reader.done.load());
    // This publishes 11 and wakes the reader; the write alone did neither.
    buffer.SubmitWrites();
    reader.thread.WaitForExit();
    EXPECT_EQ(second.load(), 11u);
    EXPECT_GT(buffer.GetReadWaitTime(), 0.0);
}

TEST(ThreadedStreamBufferTest, TenMebibytesStreamThroughAnEightMebibyteRing)
{
    const uint32_t kRing = 8 * 1024 * 1024;
    const uint32_t kBlock = 10 * 1024 * 1024;
    ThreadedStreamBuffer buffer;
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, kRing));
    std::vector<uint8_t> source = Pattern(kBlock);
    std::vector<uint8_t> received(kBlock, 0);
    std::atomic<bool> wrote{false};
    {
        // The block is larger than the ring, so both sides must run at once, the writer using
        // space that the reader frees while both streaming calls are still in progress. The inner
        // braces join them before the results are compared.
        Background writer(
            [&]
            {
                // The values around the block check the positions: if the two streaming calls
                // advanced by different amounts, 0xF00D would be read from the wrong place.
                buffer.WriteValueType<uint32_t>(0xC0DE);
                wrote = buffer.WriteStreamingData(source.data(), kBlock, 4, 4096);
                buffer.WriteValueType<uint32_t>(0xF00D);
                // The streaming call has to publish as it goes, or 10 MiB could not pass through
                // 8, but the value written after it still needs this submit.
                buffer.SubmitWrites();
            });
        Background reader(
            [&]
            {
                EXPECT_EQ(buffer.ReadValueType<uint32_t>(), 0xC0DEu);
                EXPECT_TRUE(buffer.ReadStreamingData(received.data(), kBlock, 4, 4096));
                EXPECT_EQ(buffer.ReadValueType<uint32_t>(), 0xF00Du);
                buffer.SubmitReads();
            });
    }
    EXPECT_TRUE(wrote.load());
    EXPECT_TRUE(received == source);
}

TEST(ThreadedStreamBufferTest, StreamingLayoutLengthChunksAndMarkers)
{
    ThreadedStreamBuffer recording;
    ASSERT_TRUE(recording.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0));
    std::vector<uint8_t> source = Pattern(10);
    // Chunks of 6 cut the 10 bytes into 6 and 4. The padding keeps the marker on a multiple of 4,
    // and the total comes to 24.
    ASSERT_TRUE(recording.WriteStreamingData(source.data(), 10, 4, 6));
    // length, 6 bytes padded to 8, marker, 4 bytes, marker
    EXPECT_EQ(recording.GetAllocatedSize(), 4u + 8 + 4 + 4 + 4);

    ThreadedStreamBuffer view;
    // Created after the last write, because a growing recording could move its memory and leave
    // the view with an old pointer.
    view.Create(recording.GetBuffer(), recording.GetAllocatedSize());
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 10u);
    // Eight bytes are taken to step over the padding, but 6 are compared, as the last two do not
    // belong to the block.
    const uint8_t* first = static_cast<const uint8_t*>(view.GetReadDataPointer(8, 4));
    EXPECT_TRUE(std::equal(first, first + 6, source.begin()));
    // 1234 is the marker that follows a chunk; finding it here shows that the position is right
    // behind the padded bytes.
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 1234u);
    const uint8_t* second = static_cast<const uint8_t*>(view.GetReadDataPointer(4, 4));
    EXPECT_TRUE(std::equal(second, second + 4, source.begin() + 6));
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 1234u);
}

TEST(ThreadedStreamBufferTest, EmptyBlockWritesOnlyItsLengthAndNullDestinationSkipsABlock)
{
    ThreadedStreamBuffer recording;
    ASSERT_TRUE(recording.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0));
    // A length of 0 has no chunks and therefore no markers, and the source may be null.
    ASSERT_TRUE(recording.WriteStreamingData(nullptr, 0, 4, 4096));
    EXPECT_EQ(recording.GetAllocatedSize(), 4u);
    std::vector<uint8_t> block = Pattern(10000);
    // Written as chunks of 4096, 4096 and 1808 bytes with a marker after each.
    ASSERT_TRUE(recording.WriteStreamingData(block.data(), 10000, 4, 4096));
    recording.WriteValueType<uint32_t>(0xABCD);

    ThreadedStreamBuffer view;
    view.Create(recording.GetBuffer(), recording.GetAllocatedSize());
    EXPECT_TRUE(view.ReadStreamingData(nullptr, 0, 4, 4096));
    // Without a destination the reader still walks over the length, the three chunks and their
    // markers, so 0xABCD comes next.
    EXPECT_TRUE(view.ReadStreamingData(nullptr, 10000, 4, 4096));
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 0xABCDu);
}

TEST(ThreadedStreamBufferTest, GrowableBufferGrowsByAtLeastTheStepAndReportsRecordedBytes)
{
    ThreadedStreamBuffer recording;
    ASSERT_TRUE(recording.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0));
    recording.WriteValueType<uint32_t>(1);
    // The first write finds a size of 0 and grows by the step of 8192, though it needs 4 bytes.
    // GetAllocatedSize counts the recorded bytes in this mode, not the memory held.
    EXPECT_EQ(recording.GetBufferSize(), 8192u);
    EXPECT_EQ(recording.GetAllocatedSize(), 4u);
    // A reservation larger than the step grows by its own size.
    ASSERT_NE(recording.GetWriteDataPointer(20000, 16), nullptr);
    // 20000 exceeds the step, so the size goes from 8192 to 28192. The alignment of 16 moves the
    // start from 4 to 16, which makes 20016 recorded bytes.
    EXPECT_EQ(recording.GetBufferSize(), 8192u + 20000u);
    EXPECT_EQ(recording.GetAllocatedSize(), 16u + 20000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(recording.GetBuffer()) % 16, 0u);

    // Contents survive growth; reset reuses the memory for the next recording.
    uint8_t* memory = recording.GetBuffer();
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(memory), 1u);
    recording.ResetGrowable();
    EXPECT_EQ(recording.GetAllocatedSize(), 0u);
    recording.WriteValueType<uint32_t>(2);
    EXPECT_EQ(recording.GetBuffer(), memory);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(memory), 2u);
}

TEST(ThreadedStreamBufferTest, ReservationsThatCanNeverBeServedAreReportedNotWaitedFor)
{
    ErrorCapture errors;
    ThreadedStreamBuffer ring;
    ASSERT_TRUE(ring.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 64));
    // No amount of reading makes room for 65 bytes in 64, so waiting would never end; both sides
    // return null and report the same text, hence the count of 2.
    EXPECT_EQ(ring.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_EQ(ring.GetReadDataPointer(65, 4), nullptr);
    EXPECT_EQ(errors.Count("ThreadedStreamBuffer: cannot reserve 65 bytes in a ring of 64 bytes"), 2u);
    // A streaming chunk that cannot fit is refused before anything is written.
    std::vector<uint8_t> block = Pattern(1000);
    EXPECT_FALSE(ring.WriteStreamingData(block.data(), 1000, 4, 128));
    EXPECT_EQ(errors.Count("ThreadedStreamBuffer: cannot reserve 128 bytes in a ring of 64 bytes"), 1u);
    // A chunk of 0 bytes would make no progress through the block, so it is refused as well.
    EXPECT_FALSE(ring.WriteStreamingData(block.data(), 1000, 4, 0));
    EXPECT_EQ(errors.Count("ThreadedStreamBuffer: streaming chunk size must not be 0"), 1u);
    // The ring still works.
    EXPECT_TRUE(ring.WriteValueType<uint32_t>(9));
    ring.SubmitWrites();
    EXPECT_EQ(ring.ReadValueType<uint32_t>(), 9u);

    // A read-only view neither reads past its data nor takes writes.
    uint32_t data[2] = {5, 6};
    ThreadedStreamBuffer view;
    view.Create(data, sizeof(data));
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 5u);
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 6u);
    // Clears the messages gathered so far, so the exact list below holds those of the next two
    // calls.
    errors.Take();
    // A failed read yields 0, the same as a stored 0; here the message tells the two apart.
    EXPECT_EQ(view.ReadValueType<uint32_t>(), 0u);
    EXPECT_FALSE(view.WriteValueType<uint32_t>(1));
    EXPECT_EQ(errors.Take(), (std::vector<std::string>{
                                 "ThreadedStreamBuffer: read past the end of the data",
                                 "ThreadedStreamBuffer: cannot write to a read-only buffer",
                             }));
}

// A small ring: every chunk size wraps at a different offset, and both sides keep
// catching up with or waiting for each other. Chunks stay under half the ring, as the
// writer's unsubmitted header and marker must fit beside the chunk it waits to place.
TEST(ThreadedStreamBufferTest, EveryChunkSizeWrapsASmallRingIntact)
{
    const uint32_t kRing = 256;
    const uint32_t kLargestChunk = 112;
    ThreadedStreamBuffer buffer;
    ASSERT_TRUE(buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, kRing));
    // Sized for the largest block, 3 * 256 + 112 = 880 bytes; the smaller blocks use its front
    // part.
    std::vector<uint8_t> source = Pattern(3 * kRing + kLargestChunk);
    std::atomic<int> wrongBlocks{0};
    {
        Background writer(
            [&]
            {
                for (uint32_t chunk = 1; chunk <= kLargestChunk; ++chunk)
                {
                    // Sent ahead of the block so that the reader can tell it is still in step with
                    // the writer.
                    buffer.WriteValueType<uint32_t>(chunk);
                    // Each block is longer than three rings. A chunk size of 1 makes 769 chunks,
                    // while 112 makes seven full ones and a last one of 96.
                    EXPECT_TRUE(buffer.WriteStreamingData(source.data(), 3 * kRing + chunk, 4, chunk));
                }
                buffer.SubmitWrites();
            });
        Background reader(
            [&]
            {
                std::vector<uint8_t> received(source.size());
                for (uint32_t chunk = 1; chunk <= kLargestChunk; ++chunk)
                {
                    EXPECT_EQ(buffer.ReadValueType<uint32_t>(), chunk);
                    // Successive blocks start with the same bytes, so without clearing, leftovers
                    // of the previous block could pass as received.
                    std::fill(received.begin(), received.end(), uint8_t(0));
                    EXPECT_TRUE(buffer.ReadStreamingData(received.data(), 3 * kRing + chunk, 4, chunk));
                    if (!std::equal(received.begin(), received.begin() + 3 * kRing + chunk, source.begin()))
                        ++wrongBlocks;
                }
                buffer.SubmitReads();
            });
    }
    EXPECT_EQ(wrongBlocks.load(), 0);
}

TEST(ThreadedStreamBufferTest, RingOverGivenMemoryKeepsItsHeadersFirstAndPassesMoreThanItHolds)
{
    // The headers come on top of the 4096 bytes, so the ring that remains is exactly that size.
    const uint32_t kMemory = 4096 + ThreadedStreamBuffer::kOverMemoryHeaderBytes;
    const uint32_t kBlock = 64 * 1024;
    // The fill value lets the final count estimate how much of the memory was never written.
    std::vector<uint8_t> memory(kMemory, 0xEE);
    ThreadedStreamBuffer ring;
    ASSERT_TRUE(ring.CreateOverMemory(memory.data(), kMemory));
    EXPECT_EQ(ring.GetMode(), ThreadedStreamBuffer::kModeOverMemory);
    EXPECT_EQ(ring.GetBuffer(), memory.data() + ThreadedStreamBuffer::kOverMemoryHeaderBytes);
    EXPECT_EQ(ring.GetBufferSize(), 4096u);
    std::vector<uint8_t> source = Pattern(kBlock);
    std::vector<uint8_t> received(kBlock, 0);
    {
        Background writer(
            [&]
            {
                EXPECT_TRUE(ring.WriteStreamingData(source.data(), kBlock, 4, 1024));
                ring.WriteValueType<uint32_t>(0xF00D);
                ring.SubmitWrites();
            });
        Background reader(
            [&]
            {
                EXPECT_TRUE(ring.ReadStreamingData(received.data(), kBlock, 4, 1024));
                EXPECT_EQ(ring.ReadValueType<uint32_t>(), 0xF00Du);
                ring.SubmitReads();
            });
    }
    EXPECT_TRUE(received == source);
    // Each side's header holds its position and the position it published last.
    uint32_t readHeader[5], writeHeader[5];
    // Both threads are joined by now, so the headers are at rest. The read header comes first and
    // the write header follows it. In each, word 0 is the position and word 3 the published one;
    // word 2 of the write header rises when the ring wraps.
    std::memcpy(readHeader, memory.data(), sizeof(readHeader));
    std::memcpy(writeHeader, memory.data() + ThreadedStreamBuffer::kPositionHeaderBytes, sizeof(writeHeader));
    EXPECT_EQ(writeHeader[0], ring.GetWritePosition());
    EXPECT_EQ(writeHeader[3], ring.GetWritePosition());
    EXPECT_EQ(readHeader[3], ring.GetPublishedReadPosition());
    EXPECT_EQ(readHeader[3], writeHeader[3]) << "the reader read all that was written";
    EXPECT_GT(writeHeader[2], 0u) << "the ring wrapped";
    // The vector owns the memory, so it can still be examined once the ring is destroyed.
    ring.Destroy();
    // The length and three chunks of 1024 with their markers end at 3088, and a fourth chunk would
    // end at 4112, so it wraps. About 1000 bytes at the end can keep the fill, and some data bytes
    // equal 0xEE by chance; 2048 leaves room for both.
    EXPECT_LT(std::count(memory.begin() + ThreadedStreamBuffer::kOverMemoryHeaderBytes, memory.end(), 0xEE), 2048)
        << "the data went through the given memory (the tail a chunk does not fit is skipped)";
}

TEST(ThreadedStreamBufferTest, MemoryTooSmallForTheHeadersAndTheDataIsRefused)
{
    ErrorCapture errors;
    std::vector<uint8_t> memory(100);
    ThreadedStreamBuffer ring;
    // The headers take 40 bytes and, without a third argument, at least 1 byte of data is
    // required, so 40 is one short. 100 leaves 60, one less than the 61 asked for, and a null
    // pointer counts as 0 bytes.
    EXPECT_FALSE(ring.CreateOverMemory(memory.data(), 40));
    EXPECT_FALSE(ring.CreateOverMemory(memory.data(), 100, 61));
    EXPECT_FALSE(ring.CreateOverMemory(nullptr, 100));
    EXPECT_EQ(errors.Take(),
              (std::vector<std::string>{
                  "ThreadedStreamBuffer: stream memory of 40 bytes is too small: it needs 41 bytes (two 20-byte "
                  "position headers and 1 bytes of data)",
                  "ThreadedStreamBuffer: stream memory of 100 bytes is too small: it needs 101 bytes (two 20-byte "
                  "position headers and 61 bytes of data)",
                  "ThreadedStreamBuffer: stream memory of 0 bytes is too small: it needs 41 bytes (two 20-byte "
                  "position headers and 1 bytes of data)",
              }));
    EXPECT_EQ(ring.GetBuffer(), nullptr);
    // 40 + 60 is an exact fit, and the refusals before it left the object ready to be created.
    EXPECT_TRUE(ring.CreateOverMemory(memory.data(), 100, 60));
}

TEST(ThreadedStreamBufferTest, RingThatNothingReadsBeginsAgainInsteadOfWaiting)
{
    std::vector<uint8_t> memory(64 + ThreadedStreamBuffer::kOverMemoryHeaderBytes);
    ThreadedStreamBuffer ring;
    ASSERT_TRUE(ring.CreateOverMemory(memory.data(), static_cast<uint32_t>(memory.size())));
    // Without this the writer would wait at the 17th value, since nothing frees the 64 bytes that
    // the first 16 fill.
    ring.SetUnread(true);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(ring.WriteValueType<uint32_t>(i));
    ring.SubmitWrites();
    EXPECT_FALSE(ring.IsWriterWaiting());
    // A pass holds 16 values, and 1000 is 62 * 16 + 8, so the last pass ends at 8 * 4 = 32.
    EXPECT_EQ(ring.GetWritePosition(), 32u) << "the 1000th value is the 8th since the ring last began again";
}

TEST(ThreadedStreamBufferTest, ReaderOutOfDataHandsBackWhatItReadBeforeItSleeps)
{
    ThreadedStreamBuffer ring;
    ASSERT_TRUE(ring.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, 64));
    for (uint32_t i = 0; i < 4; ++i)
        ring.WriteValueType<uint32_t>(i);
    ring.SubmitWrites();
    std::atomic<uint32_t> last{0};
    {
        Background reader(
            [&]
            {
                // Reads without publishing, then waits for a value not yet written.
                for (uint32_t i = 0; i < 5; ++i)
                    last = ring.ReadValueType<uint32_t>();
            });
        // Once the reader sleeps, its four reads must already be published as position 16, though
        // its body makes no SubmitReads call. Otherwise a writer short of room and a reader short
        // of data could wait for each other.
        while (!ring.IsReaderWaiting())
            std::this_thread::yield();
        EXPECT_EQ(ring.GetPublishedReadPosition(), 16u);
        ring.WriteValueType<uint32_t>(77);
        // Wakes the reader for its fifth read; the closing brace then joins it, so last is final
        // when checked.
        ring.SubmitWrites();
    }
    EXPECT_EQ(last.load(), 77u);
}
