// LBinaryBuffer: growth, reads past the written data, strings.
#include <gtest/gtest.h>

#include <cstring>

#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"

namespace
{
class CountingFiller : public IDataBufferFiller
{
public:
    void Fill(void* pDest, int length) override
    {
        for (int i = 0; i < length; i++)
            static_cast<unsigned char*>(pDest)[i] = static_cast<unsigned char>(next++);
    }
    int next = 0;
};
}

TEST(LBinaryBuffer, GrowsByTheDoublingRule)
{
    struct Case
    {
        int first;
        int second;
        int capacity;
    };
    // Capacity 16: 20 bytes at once grow to 2 x 16 + 20; 10 then 8 grow to 32; 16 fits.
    const Case cases[] = {{20, 0, 52}, {10, 8, 32}, {16, 0, 16}, {6, 10, 16}, {0, 40, 72}};
    for (const Case& c : cases)
    {
        LBinaryBuffer b(16);
        unsigned char data[64] = {};
        if (c.first)
            b.PushBuffer(data, c.first);
        if (c.second)
            b.PushBuffer(data, c.second);
        EXPECT_EQ(b.GetReserveSize(), c.capacity) << c.first << "+" << c.second;
        EXPECT_EQ(b.GetUsedSize(), c.first + c.second);
    }
}

TEST(LBinaryBuffer, ResetReturnsToTheInitialCapacity)
{
    LBinaryBuffer b(16);
    const unsigned char* initial = b.GetData();
    b.PushBuffer("0123456789", 10);
    b.Reset();
    EXPECT_EQ(b.GetData(), initial); // kept without growth
    b.PushBuffer("0123456789012345678901234", 25);
    EXPECT_GT(b.GetReserveSize(), 16);
    b.Reset();
    EXPECT_EQ(b.GetReserveSize(), 16);
    EXPECT_EQ(b.GetUsedSize(), 0);
    EXPECT_EQ(b.GetReadPos(), 0);
}

TEST(LBinaryBuffer, PopPastTheDataThrowsAndLeavesTheBuffer)
{
    LBinaryBuffer b(8);
    b.PushBuffer("abc", 3);
    char out[8] = {};
    try
    {
        b.PopBuffer(out, 4);
        ADD_FAILURE() << "a read past the data returned";
    }
    catch (const LDBException& e)
    {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(b.GetReadPos(), 0);
    b.PopBuffer(out, 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_THROW(b.PopBuffer(out, 1), LDBException);
    EXPECT_THROW(b.PopBuffer(out, -1), LDBException);
    EXPECT_EQ(b.GetReadPos(), 3);
}

TEST(LBinaryBuffer, CompactMovesTheUnreadBytes)
{
    LBinaryBuffer b(16);
    b.PushBuffer("0123456789", 10);
    char out[6];
    b.PopBuffer(out, 6);
    b.Compact();
    EXPECT_EQ(b.GetUsedSize(), 4);
    EXPECT_EQ(b.GetReadPos(), 0);
    EXPECT_EQ(std::memcmp(b.GetData(), "6789", 4), 0);
}

TEST(LBinaryBuffer, StringsAndFillers)
{
    LBinaryBuffer b(4);
    b.PushCString(nullptr);
    b.PushCString("");
    EXPECT_EQ(b.GetUsedSize(), 8);
    EXPECT_EQ(std::memcmp(b.GetData(), "\0\0\0\0\0\0\0\0", 8), 0);
    b.PushCString("hi");
    b.PushString(std::string("a\0b", 3));
    CountingFiller filler;
    b.PushFiller(&filler, 3);
    std::string s;
    b.PopString(s);
    EXPECT_EQ(s, "");
    b.PopString(s);
    b.PopString(s);
    EXPECT_EQ(s, "hi");
    b.PopString(s);
    EXPECT_EQ(s, "a"); // cut at the zero byte
    unsigned char tail[3];
    b.PopBuffer(tail, 3);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[2], 2);
    // A length beyond the data throws once the length itself is read; the text stays unread.
    LBinaryBuffer bad(8);
    int32_t len = 100;
    bad.PushBuffer(&len, 4);
    bad.PushBuffer("xy", 2);
    EXPECT_THROW(bad.PopString(s), LDBException);
    EXPECT_EQ(bad.GetReadPos(), 4);
}
