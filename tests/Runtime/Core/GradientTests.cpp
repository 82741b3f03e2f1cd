/*
 * Checks Gradient's defaults, its evaluation cache and its stored form. Colour and alpha share the
 * same eight key slots but have their own times and counts, and the cache merges both sets of
 * times into one sorted list. The Transfer methods take whatever object offers the calls they use,
 * so small in-memory classes here supply the writing, the reading and the recording of the type
 * tree. Reading also repairs key counts that are too small or too large, which tests provoke by
 * storing bad counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Gradient.h"
#include "base/Logging.h"

namespace
{
struct ByteWriter
{
    std::vector<unsigned char> bytes;
    void Write(const void* source, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(source);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Align()
    {
        // Pads with zeros to a multiple of four, so 66 bytes become 68.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

struct ByteReader
{
    // Refers to the writer's buffer without copying it, so the writer must outlive the reader.
    const std::vector<unsigned char>& bytes;
    size_t position = 0;
    void Read(void* destination, size_t size)
    {
        std::memcpy(destination, bytes.data() + position, size);
        position += size;
    }
    // Skips the writer's padding: from 66, (66 + 3) & ~3 gives 68.
    void Align() { position = (position + 3) & ~size_t(3); }
};

struct TreeNode
{
    std::string name;
    std::string type;
    int byteSize;
    int version;
    uint32_t meta;
    int depth;
};

// Flattens the type tree into a list in the order fields are begun. Size and version go to the
// innermost open field, so each BeginField needs its EndField.
struct RecordingBuilder
{
    std::vector<TreeNode> nodes;
    // Indices into nodes, not pointers, because nodes may move its elements as it grows.
    std::vector<size_t> open;
    bool aligned = false;
    void BeginField(const char* name, const char* type, const void*, uint32_t meta)
    {
        // Depth is the number of fields already open: 0 for key0 and 1 for the rgba inside it.
        nodes.push_back({name, type, 0, 1, meta, static_cast<int>(open.size())});
        open.push_back(nodes.size() - 1);
    }
    void SetByteSize(int size) { nodes[open.back()].byteSize = size; }
    void SetVersion(int version) { nodes[open.back()].version = version; }
    void EndField() { open.pop_back(); }
    void Align() { aligned = true; }
};

std::vector<std::string> g_ConsoleGradient;
int CaptureConsoleInGradient(int, const char* format, va_list args)
{
    g_ConsoleGradient.push_back(VFormatString(format, args));
    return 0;
}
}

TEST(GradientTest, DefaultsAreTwoWhiteOpaqueKeysAtBothEnds)
{
    Gradient g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(255, g.m_Keys[i].r);
        EXPECT_EQ(255, g.m_Keys[i].a);
    }
    // Slots beyond the two keys in use stay zero.
    EXPECT_EQ(0, g.m_Keys[2].r);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
    EXPECT_EQ(0, g.m_AlphaTimes[2]);
}

TEST(GradientTest, CacheMergesColourAndAlphaKeyTimes)
{
    Gradient g;
    g.m_Keys[0] = {0, 0, 0, 0};
    g.m_Keys[1] = {255, 128, 10, 255};
    g.m_Keys[2] = {0, 0, 0, 100};
    // Only alpha uses the third slot; its black colour must not show up in the cache, as there are
    // still two colour keys.
    g.m_NumAlphaKeys = 3;
    g.m_AlphaTimes[1] = 32768;
    g.m_AlphaTimes[2] = 65535;

    GradientEvaluationCache cache;
    g.BuildEvaluationCache(cache);
    ASSERT_EQ(3, cache.count);
    EXPECT_EQ(0u, cache.times[0]);
    EXPECT_EQ(32768u, cache.times[1]);
    EXPECT_EQ(65535u, cache.times[2]);
    // 16777216 / 32768 + 1 is 513. The second span is one shorter, 32767, but its quotient also
    // cuts to 512.
    EXPECT_EQ(513u, cache.reciprocals[0]);
    EXPECT_EQ(513u, cache.reciprocals[1]);

    // In the middle row 255 * 128 / 256 is 127.5 and is cut to 127, while the alpha of 255 is
    // exact because a key lies at that time.
    const uint8_t expected[3][4] = {
        {0, 0, 0, 0},
        {127, 64, 5, 255}, // colour halfway (fraction 128/256), alpha at its second key
        {255, 128, 10, 100},
    };
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(expected[i][c], cache.colors[i][c]) << "key " << i << " channel " << c;
}

TEST(GradientTest, FallingChannelsRoundDown)
{
    Gradient g;
    g.m_Keys[0] = {201, 255, 0, 255};
    g.m_Keys[1] = {100, 0, 0, 255};
    g.m_NumAlphaKeys = 3;
    // This alpha key is there only to add a cache entry halfway between the two colour keys.
    g.m_AlphaTimes[1] = 32768;
    g.m_AlphaTimes[2] = 65535;
    g.m_Keys[2].a = 255;
    GradientEvaluationCache cache;
    g.BuildEvaluationCache(cache);
    ASSERT_EQ(3, cache.count);
    // 201 - 101 * 128 / 256 = 150.5 and 255 - 255 * 128 / 256 = 127.5, both taken down.
    EXPECT_EQ(150, cache.colors[1][0]);
    EXPECT_EQ(127, cache.colors[1][1]);
}

TEST(GradientTest, DuplicateTimesMergeAndEqualTimesUseUnitLength)
{
    Gradient g;
    g.m_NumColorKeys = 3;
    g.m_ColorTimes[1] = 1000;
    // Colour keys 1 and 2 now share a time. The span between them has length zero, which must not
    // be used as a divisor.
    g.m_ColorTimes[2] = 1000;
    g.m_Keys[2] = {1, 2, 3, 255};
    g.m_AlphaTimes[1] = 1000;
    GradientEvaluationCache cache;
    g.BuildEvaluationCache(cache);
    // The times 0, 1000, 1000 and 0, 1000 merge into 0 and 1000.
    ASSERT_EQ(2, cache.count);
    EXPECT_EQ(1000u, cache.times[1]);
    EXPECT_EQ(16777216u / 1000 + 1, cache.reciprocals[0]);
}

TEST(GradientTest, WriteAndReadRoundTrip)
{
    Gradient g;
    g.m_NumColorKeys = 4;
    for (int i = 0; i < 8; ++i)
    {
        g.m_Keys[i] = {uint8_t(i * 10), uint8_t(i * 20), uint8_t(i * 30), uint8_t(255 - i)};
        g.m_ColorTimes[i] = uint16_t(i * 1000);
        g.m_AlphaTimes[i] = uint16_t(i * 2000);
    }
    ByteWriter writer;
    g.TransferWrite(writer);
    // Eight keys of 4 bytes, sixteen times of 2 bytes and two counts of 1 byte make the 66.
    ASSERT_EQ(68u, writer.bytes.size()); // 66 bytes aligned to 4
    EXPECT_EQ(10, writer.bytes[4]);     // key1 R
    EXPECT_EQ(4, writer.bytes[64]);     // m_NumColorKeys
    EXPECT_EQ(2, writer.bytes[65]);

    Gradient read;
    ByteReader reader{writer.bytes};
    read.TransferRead(reader);
    EXPECT_EQ(68u, reader.position);
    // Whole arrays are compared, so slots beyond the key counts must be stored as well.
    EXPECT_EQ(0, std::memcmp(g.m_Keys, read.m_Keys, sizeof(g.m_Keys)));
    EXPECT_EQ(0, std::memcmp(g.m_ColorTimes, read.m_ColorTimes, sizeof(g.m_ColorTimes)));
    EXPECT_EQ(0, std::memcmp(g.m_AlphaTimes, read.m_AlphaTimes, sizeof(g.m_AlphaTimes)));
    EXPECT_EQ(4, read.m_NumColorKeys);
}

TEST(GradientTest, StoredGradientWithOneKeyReadsAsTwo)
{
    Gradient g;
    g.m_Keys[0] = {10, 20, 30, 40};
    // These values and the times 500 and 600 must not survive: the single key is repeated in slot
    // 1, and the two copies are put at 0 and 65535.
    g.m_Keys[1] = {99, 99, 99, 99};
    g.m_ColorTimes[0] = 500;
    g.m_AlphaTimes[0] = 600;
    g.m_NumColorKeys = 1;
    g.m_NumAlphaKeys = 0;
    ByteWriter writer;
    g.TransferWrite(writer);
    Gradient read;
    ByteReader reader{writer.bytes};
    read.TransferRead(reader);
    EXPECT_EQ(2, read.m_NumColorKeys);
    EXPECT_EQ(2, read.m_NumAlphaKeys);
    EXPECT_EQ(10, read.m_Keys[1].r);
    EXPECT_EQ(20, read.m_Keys[1].g);
    EXPECT_EQ(30, read.m_Keys[1].b);
    EXPECT_EQ(40, read.m_Keys[1].a);
    EXPECT_EQ(0, read.m_ColorTimes[0]);
    EXPECT_EQ(65535, read.m_ColorTimes[1]);
    EXPECT_EQ(0, read.m_AlphaTimes[0]);
    EXPECT_EQ(65535, read.m_AlphaTimes[1]);
}

TEST(GradientTest, StoredKeyCountsBeyondEightAreCut)
{
    g_ConsoleGradient.clear();
    SetConsoleOutputHook(CaptureConsoleInGradient);
    Gradient g;
    ByteWriter writer;
    g.TransferWrite(writer);
    // Patches the stored counts directly; offsets 64 and 65 follow the keys and times.
    writer.bytes[64] = 200;
    writer.bytes[65] = 9;
    Gradient read;
    ByteReader reader{writer.bytes};
    read.TransferRead(reader);
    // Removed before the checks, because a failing ASSERT returns at once and would leave the hook
    // set for later tests.
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(8, read.m_NumColorKeys);
    EXPECT_EQ(8, read.m_NumAlphaKeys);
    // One message is enough, although both counts were too large.
    ASSERT_EQ(1u, g_ConsoleGradient.size());
    EXPECT_NE(std::string::npos, g_ConsoleGradient[0].find("Gradient has 200 colour keys"));
    GradientEvaluationCache cache;
    read.BuildEvaluationCache(cache);
    // Eight colour and eight alpha times give at most 16 entries when none coincide.
    EXPECT_LE(cache.count, 16);
}

TEST(GradientTest, TypeTreeDescribesEveryField)
{
    Gradient g;
    RecordingBuilder builder;
    g.TransferTypeTree(builder);
    // Eight keys with one child each make 16 nodes, then come 8 colour times, 8 alpha times and 2
    // counts.
    ASSERT_EQ(34u, builder.nodes.size());
    EXPECT_EQ("key0", builder.nodes[0].name);
    EXPECT_EQ("ColorRGBA", builder.nodes[0].type);
    EXPECT_EQ(2, builder.nodes[0].version);
    EXPECT_EQ(1u, builder.nodes[0].meta);
    EXPECT_EQ("rgba", builder.nodes[1].name);
    EXPECT_EQ("unsigned int", builder.nodes[1].type);
    EXPECT_EQ(4, builder.nodes[1].byteSize);
    EXPECT_EQ(1, builder.nodes[1].depth);
    EXPECT_EQ("ctime0", builder.nodes[16].name);
    EXPECT_EQ("UInt16", builder.nodes[16].type);
    EXPECT_EQ(2, builder.nodes[16].byteSize);
    EXPECT_EQ("atime7", builder.nodes[31].name);
    EXPECT_EQ("m_NumColorKeys", builder.nodes[32].name);
    EXPECT_EQ("UInt8", builder.nodes[33].type);
    EXPECT_EQ(1, builder.nodes[33].byteSize);
    EXPECT_TRUE(builder.aligned);
    // Nothing is left open, so each begun field was ended.
    EXPECT_TRUE(builder.open.empty());
}
