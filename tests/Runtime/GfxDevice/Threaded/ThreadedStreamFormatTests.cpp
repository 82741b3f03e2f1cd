// The byte layout of the command stream as the client writes it, read from the main ring of
// a client whose worker thread is not started, and the reader's side of a few records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

namespace threaded_stream_format_tests
{
// Reads the main ring of a client whose records nobody consumes.
class RingReader
{
public:
    // Reading starts at the current write position, so whatever was written earlier, such as the
    // records made when the client was created, is skipped. Construct the reader just before the
    // call under test.
    explicit RingReader(GfxDeviceClient& client) : m_Client(client) { m_Pos = Position(); }
    // Asking for zero bytes at alignment 1 yields the current write pointer without reserving or
    // padding anything; subtracting the buffer's start makes it an offset.
    size_t Position() const
    {
        ThreadedStreamBuffer& ring = m_Client.GetMainStream();
        return static_cast<uint8_t*>(ring.GetWriteDataPointer(0, 1)) - ring.GetBuffer();
    }
    // Rounds the offset up to a multiple of a: 6 becomes 8 for a = 4, and 8 stays 8.
    void Align(size_t a) { m_Pos = (m_Pos + a - 1) / a * a; }
    // Skips padding, copies the value out and moves past it. Nothing checks that the value was
    // written or wraps at the ring's end, so a test must stay within what the client wrote in one
    // run through the buffer.
    template <class T>
    T Get(size_t alignment = alignof(T))
    {
        Align(alignment);
        T value;
        std::memcpy(&value, m_Client.GetMainStream().GetBuffer() + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return value;
    }
    // The pointer is not aligned first; call Align before it where a block starts on a boundary.
    const uint8_t* Here() const { return m_Client.GetMainStream().GetBuffer() + m_Pos; }
    void Skip(size_t bytes) { m_Pos += bytes; }
    size_t Pos() const { return m_Pos; }

private:
    GfxDeviceClient& m_Client;
    size_t m_Pos;
};

class StreamFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the worker's thread not started, records stay in the ring until a test runs the
        // worker itself. Everything a test writes must therefore fit in these 64 KiB.
        client = threaded_test::CreateFakeClient(kGfxClientThreaded | kGfxClientNoThreadStart, 64 * 1024);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override { delete client; }
    GfxDeviceClient* client = nullptr;
};

TEST_F(StreamFormat, UploadOfHalfTheRingIsInPlaceAndOneByteMoreIsStreamed)
{
    struct Case
    {
        uint32_t size;
        bool streamed;
    };
    // Half of 65536 is 32768, the largest size still written in place. Each case has its own
    // client, so both start with an empty ring that can hold the whole upload.
    for (const Case c : {Case{32768, false}, Case{32769, true}})
    {
        GfxDeviceClient* fresh = threaded_test::CreateFakeClient(kGfxClientThreaded | kGfxClientNoThreadStart, 65536);
        ASSERT_NE(fresh, nullptr);
        std::vector<uint8_t> data(c.size);
        // The pattern repeats only every 256 bytes, so data shifted by a few bytes would not
        // compare equal.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 3);
        RingReader reader(*fresh);
        fresh->UploadTexture2D(42, kTexDim2D, data.data(), static_cast<int>(c.size), 64, 64, 4, 1, 0, 0, 0, 0);
        EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_UploadTexture2D);
        const gfxrec::Upload2D rec = reader.Get<gfxrec::Upload2D>(8);
        EXPECT_EQ(rec.texture, 42u);
        EXPECT_EQ(rec.dataSize, static_cast<int32_t>(c.size));
        if (c.streamed)
        {
            EXPECT_EQ(reader.Get<uint32_t>(), c.size) << "streamed blocks start with their length";
            // Only the first chunk of 4096 bytes is compared; the marker read after it shows where
            // a chunk ends.
            EXPECT_EQ(std::memcmp(reader.Here(), data.data(), 4096), 0);
            reader.Skip(4096);
            EXPECT_EQ(reader.Get<uint32_t>(), 1234u);
        }
        else
        {
            reader.Align(4);
            EXPECT_EQ(std::memcmp(reader.Here(), data.data(), c.size), 0) << "in place right after the record";
            reader.Skip(c.size);
            // The write position lies right at the end of the data, so an in-place block has
            // neither a length before it nor a marker after it.
            EXPECT_EQ(reader.Pos(), reader.Position());
        }
        delete fresh;
    }
}

TEST_F(StreamFormat, StreamedBlocksOf4096And4097Bytes)
{
    std::vector<uint8_t> data(4097, 0xAB);
    RingReader reader(*client);
    client->SetComputeBufferData(9, data.data(), 4096);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_WriteComputeBuffer);
    EXPECT_EQ(reader.Get<uint64_t>(), 9u);
    EXPECT_EQ(reader.Get<uint64_t>(), 4096u);
    // The size appears twice: as a 64-bit field of the command and as the 32-bit length that opens
    // the streamed block.
    EXPECT_EQ(reader.Get<uint32_t>(), 4096u);
    reader.Skip(4096);
    EXPECT_EQ(reader.Get<uint32_t>(), 1234u);
    EXPECT_EQ(reader.Pos(), reader.Position()) << "one chunk, one marker";

    // The same reader carries on from the end of the first record. Now 4097 splits into a full
    // chunk and one of a single byte, each with its own marker.
    client->SetComputeBufferData(9, data.data(), 4097);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_WriteComputeBuffer);
    reader.Get<uint64_t>();
    EXPECT_EQ(reader.Get<uint64_t>(), 4097u);
    EXPECT_EQ(reader.Get<uint32_t>(), 4097u);
    reader.Skip(4096);
    EXPECT_EQ(reader.Get<uint32_t>(), 1234u);
    EXPECT_EQ(*reader.Here(), 0xAB);
    // The padding keeps the marker on a multiple of four. After the length, the block takes 4096 +
    // 4 + 4 + 4 = 4108 bytes.
    reader.Skip(4); // one byte padded to four
    EXPECT_EQ(reader.Get<uint32_t>(), 1234u);
    EXPECT_EQ(reader.Pos(), reader.Position());
}

TEST_F(StreamFormat, TextureNameFollowsItsBlockUnalignedAndTheNextIdIsAligned)
{
    RingReader reader(*client);
    client->SetTextureName(5, "abcde");
    // A second, unrelated command marks where the next record begins; reading its id shows that
    // the reader has consumed exactly the first record and its padding. Other tests here use it
    // the same way.
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_SetTextureName);
    const gfxrec::TextureName rec = reader.Get<gfxrec::TextureName>(8);
    EXPECT_EQ(rec.texture, 5u);
    EXPECT_EQ(rec.lengthPlusOne, 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(reader.Here()), "abcde");
    // The five letters and their terminating zero make 6 bytes, matching lengthPlusOne. The name
    // itself is not padded; the next id is aligned instead, which is why it is read with an
    // alignment of 4.
    reader.Skip(6);
    EXPECT_EQ(reader.Get<int32_t>(4), kGfxCmd_DisableScissor);
}

TEST_F(StreamFormat, ByteFlagIsFollowedByPaddingToTheNextId)
{
    RingReader reader(*client);
    threaded_test::FakeSkinningInfo real;
    ClientGPUSkinningInfo info(&real);
    client->SkinOnGPU(&info, true);
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_SkinOnGPU);
    EXPECT_EQ(reader.Get<void*>(), static_cast<void*>(&real)) << "the real info travels";
    reader.Get<void*>();
    // The flag is read with alignment 1 since it directly follows the two pointers.
    EXPECT_EQ(reader.Get<uint8_t>(1), 1u);
    const size_t afterFlag = reader.Pos();
    EXPECT_EQ(reader.Get<int32_t>(4), kGfxCmd_DisableScissor);
    // Pos is already past the four bytes of the id, hence the - 4. With the flag at offset 24,
    // afterFlag is 25, the id starts at 28 and 32 - 4 - 25 = 3.
    EXPECT_EQ(reader.Pos() - 4 - afterFlag, 3u) << "three bytes of padding";
}

TEST_F(StreamFormat, TextureBytesOfSizeZeroCarryNoBlock)
{
    RingReader reader(*client);
    client->ReservedTextureUpdate(9, 1, 2, 3, nullptr, 0, 4);
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_UploadTextureBytes);
    const gfxrec::TextureBytes rec = reader.Get<gfxrec::TextureBytes>(8);
    EXPECT_EQ(rec.dataSize, 0);
    EXPECT_EQ(rec.last, 4);
    // The next id follows the record at once: for no data there is no length and no marker either.
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_DisableScissor);
}

TEST_F(StreamFormat, IndexDataBlockIsTwiceTheIndexCountPaddedToFour)
{
    VBO* vbo = client->CreateVBO();
    // The reader is made after the VBO, so anything its creation wrote is left out.
    RingReader reader(*client);
    const uint16_t indices[3] = {7, 8, 9};
    IndexBufferData data;
    data.indices = indices;
    data.count = 3;
    data.topologyMask = 0x5u;
    vbo->UpdateIndexData(data);
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_VBO_UpdateIndexData);
    reader.Get<void*>();
    EXPECT_EQ(reader.Get<int32_t>(), 3);
    EXPECT_EQ(reader.Get<uint32_t>(), 0x5u) << "the index description's topology mask";
    reader.Align(4);
    EXPECT_EQ(std::memcmp(reader.Here(), indices, 6), 0);
    // Three 16-bit indices take 6 bytes, and the block is padded to 8.
    reader.Skip(8);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_DisableScissor);
    client->DeleteVBO(vbo);
}

TEST_F(StreamFormat, DynamicChunkWithoutIndicesStreamsOnlyVertices)
{
    DynamicVBO& dynamic = client->GetDynamicVBO();
    void* vertices = nullptr;
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, kDrawQuads, &vertices, nullptr));
    // A position of three floats takes 12 bytes and a packed colour 4, which makes 16; four
    // vertices then fill the 64 bytes written below.
    EXPECT_EQ(static_cast<ThreadedDynamicVBO&>(dynamic).GetStride(), 16u);
    std::memset(vertices, 0x5A, 64);
    // The vertices are filled in before the reader exists, yet they are found after it: they enter
    // the ring at ReleaseChunk, not at GetChunk.
    RingReader reader(*client);
    dynamic.ReleaseChunk(4, 0);
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_DynVBO_ReleaseChunk);
    const gfxrec::ReleaseChunk rec = reader.Get<gfxrec::ReleaseChunk>();
    EXPECT_EQ(rec.stride, 16u);
    EXPECT_EQ(rec.vertexCount, 4u);
    EXPECT_EQ(rec.indexCount, 0u);
    EXPECT_EQ(reader.Get<uint32_t>(), 64u);
    reader.Skip(64);
    EXPECT_EQ(reader.Get<uint32_t>(), 1234u);
    // With an index count of 0 no second block follows the vertices, so the next command's id
    // comes straight after their marker.
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_DisableScissor);
}

TEST_F(StreamFormat, ReadComputeBufferWritesFirstThirdSecond)
{
    RingReader reader(*client);
    char destination[16];
    client->GetComputeBufferData(7, destination, 9);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_ReadComputeBuffer);
    EXPECT_EQ(reader.Get<uint64_t>(), 7u);
    EXPECT_EQ(reader.Get<uint64_t>(), 9u);
    // The size is written before the destination, unlike the order of the call's arguments. The
    // pointer travels as 64 bits whatever the platform's pointer size.
    EXPECT_EQ(reader.Get<uint64_t>(), reinterpret_cast<uintptr_t>(destination));
}

TEST_F(StreamFormat, StereoCameraValueTravelsAsItsOwnRecordAndAnswersZero)
{
    RingReader reader(*client);
    // The zero is returned although nothing has read the record, so it is not an answer from the
    // worker.
    EXPECT_EQ(client->SetStereoCameraParam(42), 0);
    client->DisableScissor();
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_NotifyValue);
    EXPECT_EQ(reader.Get<int32_t>(), 42);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_DisableScissor);
}

TEST_F(StreamFormat, TwoPresentsSignalOnlyTheFirst)
{
    RingReader reader(*client);
    client->PresentFrame();
    client->PresentFrame();
    // The second present is written while the first is still pending, so its signal is 0. Both are
    // counted all the same, and BeginFrame ends the pending state.
    for (int expected : {1, 0})
    {
        EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_PresentFrame);
        const gfxrec::Present rec = reader.Get<gfxrec::Present>();
        EXPECT_EQ(rec.signal, expected);
        EXPECT_EQ(rec.hasSurface, 0);
    }
    EXPECT_EQ(client->GetPresentCount(), 2u);
    EXPECT_TRUE(client->IsPresentPending());
    client->BeginFrame();
    EXPECT_FALSE(client->IsPresentPending());
}

TEST_F(StreamFormat, SetInvertProjectionWritesOnlyOnChange)
{
    RingReader reader(*client);
    client->SetInvertProjection(false);
    // Inversion is off on a new client, so setting it to false is no change and the write position
    // does not move.
    EXPECT_EQ(reader.Pos(), reader.Position());
    client->SetInvertProjection(true);
    EXPECT_EQ(reader.Get<int32_t>(), kGfxCmd_SetInvertProjection);
}

TEST_F(StreamFormat, ReaderReplaysAWrittenRecordOnTheRealDevice)
{
    // The worker object without a thread reads the same ring on this thread.
    threaded_test::FakeDevice* fake = threaded_test::LastFakeDevice();
    client->SetTextureName(3, "sky");
    // The records must be submitted before the worker is asked to read them on this same thread.
    client->Submit();
    ThreadedStreamBuffer& ring = client->GetMainStream();
    // Creation wrote the context hand-over pair first.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client->GetWorker()->RunCommand(ring));
    EXPECT_EQ(fake->CountCalls("SetTextureName sky"), 1);
}

TEST_F(StreamFormat, OnlyThePublishingCommandsHandBackTheirSpace)
{
    ThreadedStreamBuffer& ring = client->GetMainStream();
    GfxDeviceWorker& worker = *client->GetWorker();
    client->Submit();
    // Creation wrote the context hand-over pair first.
    ASSERT_TRUE(worker.RunCommand(ring));
    ASSERT_TRUE(worker.RunCommand(ring));
    // Only the address goes into the stream, so the record is static and outlives every use of it
    // by the worker.
    static ClientCombinerRecord combiners;
    const struct
    {
        const char* name;
        std::function<void()> write;
        bool publishes;
    } cases[] = {
        {"SetWorldMatrix", [&] { client->SetWorldMatrix(Matrix4x4f()); }, false},
        {"SetTextureCombiners",
         [&] {
             // This record is written into the ring by hand, the id and then the pointer, without
             // going through the client's own call.
             ring.WriteValueType<int32_t>(kGfxCmd_SetTextureCombiners);
             ring.WriteValueType<void*>(&combiners);
         },
         false},
        {"SetStereoCameraParam", [&] { client->SetStereoCameraParam(3); }, false},
        {"SetStereoTarget", [&] { client->SetStereoTarget(1); }, false},
        {"AddBatchingStats", [&] { client->AddBatchingStats(1, 2, 3); }, true},
        {"Clear",
         [&] {
             const float color[4] = {};
             client->Clear(1, color, 1.0f, 0);
         },
         true},
    };
    for (const auto& c : cases)
    {
        // A command is consumed in either case; what differs is whether the writer learns of it.
        // Without publishing, the position stays as it was, and the next publishing command covers
        // the earlier space too: AddBatchingStats moves it past the four records before it.
        const uint32_t publishedBefore = ring.GetPublishedReadPosition();
        c.write();
        client->Submit();
        const uint32_t end = ring.GetWritePosition();
        ASSERT_TRUE(worker.RunCommand(ring)) << c.name;
        EXPECT_EQ(ring.GetPublishedReadPosition(), c.publishes ? end : publishedBefore) << c.name;
    }
}

TEST(StreamFormatIds, UnusedIdsAreNotCommands)
{
    // Most of these are gaps inside the range, while 10000 and 10164 lie just outside its ends.
    // The known ids below include both ends, 10001 and 10163, and neighbours of some gaps.
    for (int id : {10002, 10007, 10096, 10098, 10106, 10109, 10112, 10120, 10125, 10128, 10136, 10156, 10161, 10000,
                   10164})
        EXPECT_FALSE(IsKnownGfxCommand(id)) << id;
    for (int id : {10001, 10099, 10119, 10126, 10127, 10163})
        EXPECT_TRUE(IsKnownGfxCommand(id)) << id;
}
}
