// The LZ bit blocks and chunk streams of the skill data records.
#include <gtest/gtest.h>

#include <random>

#include "QuarnEngine/Quarn/LuaUtility/DataBlock.h"
#include "tests/QuarnEngine/Quarn/LuaUtility/LuaTestUtil.h"

using namespace luatest;

namespace
{
std::vector<unsigned char> V(std::initializer_list<int> l)
{
    std::vector<unsigned char> v;
    for (int x : l)
        v.push_back(static_cast<unsigned char>(x));
    return v;
}

int Decode(const std::vector<unsigned char>& in, std::vector<unsigned char>& out, int cap)
{
    out.assign(static_cast<size_t>(cap), 0xCD);
    int n = LzBits_Decompress(in.data(), out.data(), static_cast<int>(in.size()), cap);
    if (n >= 0)
        out.resize(static_cast<size_t>(n));
    return n;
}
}

TEST(LzBits, WorkedBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> in;
        int cap;
        std::vector<unsigned char> want; // empty with result -1
    };
    const Case cases[] = {
        {"8-bit literal", V({0x41}), 16, V({0x41})},
        {"9-bit literal and padding", V({0x80, 0x00}), 16, V({0x80})},
        {"literal and overlapping copy", V({0x61, 0xF0, 0x64}), 16, V({0x61, 0x61, 0x61, 0x61, 0x61, 0x61})},
        {"copy exactly at capacity", V({0x61, 0xF0, 0x64}), 6, V({0x61, 0x61, 0x61, 0x61, 0x61, 0x61})},
        {"copy past capacity", V({0x61, 0xF0, 0x64}), 5, {}},
        {"literal past capacity", V({0x41, 0x42}), 1, {}},
        {"copy before the start", V({0xF0, 0x40}), 16, {}},
        {"distance 0", V({0x61, 0xF0, 0x00}), 16, {}},
        {"twelve one-bits", V({0x61, 0xF0, 0x7F, 0xFF, 0x80}), 100, {}},
        {"code cut by the end", V({0x61, 0xE0}), 16, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> out;
        int n = Decode(c.in, out, c.cap);
        if (c.want.empty())
            EXPECT_EQ(n, -1) << c.name;
        else
        {
            EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.name;
            EXPECT_EQ(out, c.want) << c.name;
        }
    }
    std::vector<unsigned char> big(9218, 0);
    std::vector<unsigned char> out;
    EXPECT_EQ(Decode(big, out, 100000), -1) << "input over 9217 bytes";
    int size = 16;
    unsigned char buf[16];
    EXPECT_EQ(LzBits_DecompressBlock(buf, &size, big.data(), 0), -1) << "empty block produces nothing";
}

TEST(LzBits, RoundTripsThroughTheWriter)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 12; trial++)
    {
        // Text-like data with repeats at short, middle and long distances.
        std::vector<unsigned char> data;
        size_t len = 200 + static_cast<size_t>(rng() % 6000);
        while (data.size() < len)
        {
            if (data.size() > 400 && rng() % 3 == 0)
            {
                size_t back = 1 + rng() % std::min<size_t>(data.size(), 8000);
                size_t n = 3 + rng() % 300;
                for (size_t i = 0; i < n; i++)
                    data.push_back(data[data.size() - back]);
            }
            else
                data.push_back(static_cast<unsigned char>(rng() % (trial % 2 ? 256 : 16)));
        }
        data.resize(std::min<size_t>(data.size(), 8192));
        std::vector<unsigned char> packed = LzBitsCompress(data);
        if (packed.size() > 9217)
            continue;
        std::vector<unsigned char> out;
        ASSERT_EQ(Decode(packed, out, static_cast<int>(data.size())), static_cast<int>(data.size())) << trial;
        EXPECT_EQ(out, data) << trial;
        EXPECT_EQ(DataBlock_Decompress(packed.data(), static_cast<int>(packed.size()), out.data(),
                                       static_cast<int>(data.size())),
                  packed.size() > 8192 ? -1 : static_cast<int>(data.size()));
    }
}

TEST(DataBlockChunks, StreamsAndErrors)
{
    std::vector<unsigned char> raw(8192);
    for (size_t i = 0; i < raw.size(); i++)
        raw[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> one = V({0x00, 0x20});
    one.insert(one.end(), raw.begin(), raw.end());
    std::vector<unsigned char> out(9000);
    int size = 9000;
    ASSERT_EQ(DataBlock_DecompressChunked(out.data(), &size, one.data(), static_cast<int>(one.size())), 0);
    EXPECT_EQ(size, 8192);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin()));

    struct Bad
    {
        const char* name;
        std::vector<unsigned char> in;
        int cap;
    };
    std::vector<unsigned char> zeroLen = V({0x00, 0x00, 0x41});
    std::vector<unsigned char> tooLong = V({0x01, 0x20});
    tooLong.resize(8195, 0);
    std::vector<unsigned char> stray = V({0x01, 0x00, 0x41, 0x00, 0x00});
    std::vector<unsigned char> short1 = V({0x05, 0x00, 0x41});
    std::vector<unsigned char> overCap = V({0x03, 0x00, 0x41, 0x42, 0x43});
    std::vector<unsigned char> leftAtCap = V({0x01, 0x00, 0x41, 0x01, 0x00, 0x42});
    const Bad bad[] = {
        {"length 0", zeroLen, 100},     {"length 8193", tooLong, 20000},   {"2 stray bytes", stray, 100},
        {"chunk past input", short1, 100}, {"raw over capacity", overCap, 2}, {"input left at capacity", leftAtCap, 1},
    };
    for (const Bad& b : bad)
    {
        int s = b.cap;
        std::vector<unsigned char> o(static_cast<size_t>(b.cap) + 8);
        EXPECT_EQ(DataBlock_DecompressChunked(o.data(), &s, b.in.data(), static_cast<int>(b.in.size())), -1) << b.name;
    }
}

TEST(DataBlockChunks, RoundTripOfLargeRecords)
{
    std::vector<unsigned char> data(30000);
    std::mt19937 rng(3);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = i > 100 && rng() % 4 ? data[i - 1 - rng() % 90] : static_cast<unsigned char>(rng());
    std::vector<unsigned char> stream = ChunkCompress(data);
    ASSERT_GT(stream.size(), 8192u);
    std::vector<unsigned char> out(data.size());
    EXPECT_EQ(DataBlock_Decompress(stream.data(), static_cast<int>(stream.size()), out.data(), static_cast<int>(out.size())),
              static_cast<int>(data.size()));
    EXPECT_EQ(out, data);
    // One byte less of capacity leaves input over: an error.
    EXPECT_EQ(DataBlock_Decompress(stream.data(), static_cast<int>(stream.size()), out.data(), static_cast<int>(out.size()) - 1),
              -1);
}
