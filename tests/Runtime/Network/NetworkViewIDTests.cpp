#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"
#include "platform/netkit/NetKitBitStream.h"

namespace
{
NetworkViewID Scene(uint32_t id, uint32_t prefix)
{
    NetworkViewID v = NetworkViewID::MakeSceneID(id);
    v.m_LevelPrefix = prefix;
    return v;
}

std::vector<uint8_t> Encode(const NetworkViewID& id, size_t* bits = nullptr)
{
    netkit::BitStream s;
    id.Write(s);
    if (bits)
        *bits = s.GetNumberOfBitsUsed();
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
}

TEST(NetworkViewID, EncodingTable)
{
    struct Row
    {
        NetworkViewID id;
        size_t bits;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {Scene(5, 1), 16, {0x04, 0x14}},
        {Scene(1, 0), 16, {0x00, 0x04}},
        {Scene(1023, 15), 16, {0x3F, 0xFF}},
        {Scene(5, 16), 32, {0x82, 0x00, 0x01, 0x40}},
        {Scene(1024, 3), 32, {0x80, 0x60, 0x00, 0x04}},
        {Scene(16383, 32767), 32, {0x9F, 0xFF, 0xFF, 0xFF}},
        {NetworkViewID::MakeAllocatedID(1000), 16, {0x7A, 0x03}},
        {NetworkViewID::MakeAllocatedID(16383), 16, {0x7F, 0xFF}},
        {NetworkViewID::MakeAllocatedID(20000), 32, {0xA4, 0x09, 0xC0, 0x00}},
        {NetworkViewID::MakeAllocatedID(0x1FFFFFFF), 32, {0xBF, 0xFF, 0xFF, 0xFF}},
        {NetworkViewID::MakeAllocatedID(0x20000000), 0, {}},
        {Scene(16384, 0), 0, {}},
        {Scene(1, 32768), 0, {}},
    };
    for (const Row& row : rows)
    {
        size_t bits = 0;
        EXPECT_EQ(Encode(row.id, &bits), row.bytes) << row.id.ToString();
        EXPECT_EQ(bits, row.bits) << row.id.ToString();
        if (row.bits == 0)
            continue;
        netkit::BitStream s;
        row.id.Write(s);
        s.WriteBit(true); // what follows must stay readable
        NetworkViewID back = NetworkViewID::MakeAllocatedID(77);
        ASSERT_TRUE(back.Read(s)) << row.id.ToString();
        EXPECT_EQ(back, row.id) << row.id.ToString();
        EXPECT_EQ(s.GetNumberOfUnreadBits(), 1u);
    }
}

TEST(NetworkViewID, ShortAndUndefinedFormsReadAsFalse)
{
    struct Row
    {
        std::vector<uint8_t> bytes;
        size_t bits;
        const char* what;
    };
    const Row rows[] = {
        {{0x04, 0x14}, 15, "15 bits"},
        {{0x80, 0x60, 0x00, 0x04}, 31, "32-bit form with 29 payload bits left"},
        {{0x80, 0x60, 0x00}, 24, "32-bit form in 24 bits"},
        {{0xC0, 0, 0, 0, 0, 0, 0, 0}, 64, "the 64-bit form"},
        {{0xC0, 0, 0, 0}, 32, "the 64-bit form, short"},
    };
    for (const Row& row : rows)
    {
        netkit::BitStream s;
        s.WriteBits(row.bytes.data(), row.bits);
        NetworkViewID id = Scene(3, 3);
        EXPECT_FALSE(id.Read(s)) << row.what;
        EXPECT_TRUE(id.IsUnassigned()) << row.what;
    }
}

TEST(NetworkViewID, TextAndEquality)
{
    EXPECT_EQ(Scene(5, 1).ToString(), "SceneID: 5 Level Prefix: 1");
    EXPECT_EQ(NetworkViewID::MakeAllocatedID(20000).ToString(), "AllocatedID: 20000");
    EXPECT_TRUE(Scene(5, 1).Equal(Scene(5, 1)));
    EXPECT_TRUE(Scene(5, 1).NotEqual(Scene(5, 2)));
    EXPECT_TRUE(Scene(5, 0).NotEqual(NetworkViewID::MakeAllocatedID(5)));
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
    EXPECT_FALSE(NetworkViewID::MakeSceneID(0).IsUnassigned());
}

TEST(NetworkViewIDAllocator, BatchesAndOwners)
{
    NetworkViewIDAllocator server;
    server.Reset(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(1), 0u);
    EXPECT_EQ(server.AllocateBatch(1), 1u);
    EXPECT_EQ(server.AllocateBatch(2), 2u);
    EXPECT_EQ(server.AllocateBatch(2), 3u);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(10)), 1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(120)), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(200)), -1);
    EXPECT_EQ(server.FindOwner(Scene(7, 0)), 0);

    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 2);
    client.FeedBatch(2);
    client.FeedBatch(3);
    EXPECT_EQ(client.GetAvailableRanges()[0], std::make_pair(100u, 50u));
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(120)), 2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(10)), 0);
    EXPECT_EQ(client.FindOwner(Scene(7, 0)), 0);

    NetworkViewIDAllocator zero;
    zero.Reset(0, 100, 0, 1);
    EXPECT_EQ(zero.FindOwner(NetworkViewID::MakeAllocatedID(99)), -1);
}

TEST(NetworkViewIDAllocator, HandsOutFreeIdsAndAsksForMore)
{
    NetworkViewIDAllocator a;
    a.Reset(2, 3, 0, 1);
    EXPECT_TRUE(a.ShouldRequestMoreBatches());
    EXPECT_TRUE(a.AllocateViewID().IsUnassigned());
    a.FeedBatch(0);
    a.FeedBatch(1);
    EXPECT_EQ(a.GetAvailableCount(), 4u);
    EXPECT_FALSE(a.ShouldRequestMoreBatches());
    // Id 0 would be the unassigned identifier: it is skipped.
    EXPECT_EQ(a.AllocateViewID(), NetworkViewID::MakeAllocatedID(1));
    EXPECT_EQ(a.AllocateViewID(), NetworkViewID::MakeAllocatedID(2));
    EXPECT_TRUE(a.ShouldRequestMoreBatches());
    a.AddPendingBatchRequest();
    EXPECT_FALSE(a.ShouldRequestMoreBatches());
    EXPECT_EQ(a.AllocateViewID(), NetworkViewID::MakeAllocatedID(3));
    EXPECT_TRUE(a.AllocateViewID().IsUnassigned());
    a.RemovePendingBatchRequest();
    a.RemovePendingBatchRequest();
    EXPECT_EQ(a.GetPendingBatchRequests(), 0);
    a.Reset(50, 100, 0, 1);
    EXPECT_TRUE(a.GetAvailableRanges().empty());
}
