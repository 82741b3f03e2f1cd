#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"

#include "QuarnEngine/Quarn/Net/MD5Hash.h"
#include "QuarnEngine/Quarn/Net/OctetsStream.h"
#include "tests/TestTempDir.h"

using QNET::Octets;
using QNET::Marshal::OctetsStream;

namespace
{
Octets Make(const std::vector<uint8_t>& bytes)
{
    return Octets(bytes.data(), bytes.size());
}

std::string Hex(const Octets& o)
{
    std::string out;
    char buf[3];
    for (const unsigned char* p = o.begin(); p != o.end(); ++p)
    {
        snprintf(buf, sizeof(buf), "%02x", *p);
        out += buf;
    }
    return out;
}
} // namespace

TEST(NativeOctets, ReserveRoundsToPowersOfTwoFromTwo)
{
    struct Case
    {
        size_t request;
        uint64_t capacity;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {17, 32}, {1000, 1024}, {1024, 1024}, {70000, 131072}};
    for (const Case& c : cases)
    {
        Octets o;
        o.Reserve(c.request);
        EXPECT_EQ(o.capacity(), c.capacity) << c.request;
        EXPECT_EQ(o.begin() == nullptr, c.capacity == 0);
        EXPECT_EQ(o.size(), 0u);
    }
}

TEST(NativeOctets, GrowthKeepsBytesAndCopiesAreDeep)
{
    Octets o = Make({1, 2, 3});
    EXPECT_EQ(o.capacity(), 4u);
    o.Reserve(100);
    EXPECT_EQ(o.capacity(), 128u);
    EXPECT_EQ(Hex(o), "010203");

    Octets copy(o);
    copy.begin()[0] = 9;
    EXPECT_EQ(Hex(o), "010203");
    EXPECT_EQ(Hex(copy), "090203");
    EXPECT_EQ(copy.capacity(), 4u);

    Octets empty;
    Octets emptyCopy(empty);
    EXPECT_EQ(emptyCopy.begin(), nullptr);
}

TEST(NativeStream, FixedWidthReads)
{
    OctetsStream s(Make({0xAB, 0x01, 0x02, 0x10, 0x20, 0x30, 0x40, 0x77, 0x88}));
    EXPECT_EQ(s.ReadByte(), 0xAB);
    uint16_t u16 = s.ReadUInt16();
    EXPECT_EQ(0, std::memcmp(&u16, "\x01\x02", 2)); // stream order, not swapped
    uint32_t u32 = s.ReadUInt32();
    EXPECT_EQ(0, std::memcmp(&u32, "\x10\x20\x30\x40", 4));
    unsigned char two[2];
    s.ReadBytes(two, 2);
    EXPECT_EQ(two[0], 0x77);
    EXPECT_EQ(two[1], 0x88);
    EXPECT_EQ(s.Remain(), 0u);
}

TEST(NativeStream, CompactForms)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool isSigned;
        int64_t value;
    } cases[] = {
        {{0x7F}, false, 127},
        {{0x80, 0x64}, false, 100},
        {{0xA0, 0x01}, false, 0x2001},
        {{0xC0, 0x00, 0x40, 0x00}, false, 0x4000},
        {{0xE0, 0x20, 0x00, 0x00, 0x00}, false, 0x20000000},
        {{0x3F}, true, 63},
        {{0x41}, true, -1},
        {{0x7F}, true, -63},
        {{0x80, 0x64}, true, 100},
        {{0xA0, 0x40}, true, -64},
        {{0xC0, 0x00, 0x20, 0x00}, true, 0x2000},
        {{0xD0, 0x00, 0x20, 0x00}, true, -0x2000},
        {{0xE0, 0x10, 0x00, 0x00, 0x00}, true, 0x10000000},
        {{0xF0, 0x10, 0x00, 0x00, 0x00}, true, -0x10000000},
    };
    for (const Case& c : cases)
    {
        OctetsStream s(Make(c.bytes));
        int64_t v = c.isSigned ? int64_t(s.ReadCompactSInt()) : int64_t(s.ReadCompactUInt());
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(s.Remain(), 0u);
    }
}

TEST(NativeStream, ShortReadsThrowAndKeepThePosition)
{
    OctetsStream s(Make({0x05, 0x01, 0x02}));
    s.ReadByte();
    EXPECT_THROW(s.ReadUInt32(), QNET::Marshal::Exception);
    EXPECT_EQ(s.GetPosition(), 1u);
    EXPECT_THROW(s.ReadBytes(nullptr, 3), QNET::Marshal::Exception);
    EXPECT_EQ(s.GetPosition(), 1u);
    EXPECT_EQ(s.ReadUInt16(), *reinterpret_cast<const uint16_t*>("\x01\x02"));
    EXPECT_THROW(s.ReadByte(), QNET::Marshal::Exception);
    EXPECT_THROW(s.ReadCompactUInt(), QNET::Marshal::Exception);
    EXPECT_EQ(s.GetPosition(), 3u);

    // The 0xE0 marker is consumed before the 4-byte read fails.
    OctetsStream e(Make({0xE0, 0x01}));
    EXPECT_THROW(e.ReadCompactUInt(), QNET::Marshal::Exception);
    EXPECT_EQ(e.GetPosition(), 1u);
    OctetsStream c(Make({0xC0, 0x01}));
    EXPECT_THROW(c.ReadCompactSInt(), QNET::Marshal::Exception);
    EXPECT_EQ(c.GetPosition(), 0u);
}

TEST(NativeStream, ReadOctets)
{
    OctetsStream s(Make({0x03, 'a', 'b', 'c', 0x00, 0x05, 'x'}));
    Octets target = Make({9, 9, 9, 9, 9, 9});
    s.ReadOctets(target);
    EXPECT_EQ(Hex(target), "616263");
    s.ReadOctets(target);
    EXPECT_EQ(target.size(), 0u);
    // Five bytes declared, one there: refused without reserving anything for it.
    Octets untouched;
    EXPECT_THROW(s.ReadOctets(untouched), QNET::Marshal::Exception);
    EXPECT_EQ(untouched.capacity(), 0u);

    // A length near 2^32 from a peer is refused the same way.
    OctetsStream huge(Make({0xE0, 0xFF, 0xFF, 0xFF, 0xF0, 'x'}));
    EXPECT_THROW(huge.ReadOctets(untouched), QNET::Marshal::Exception);
    EXPECT_EQ(untouched.capacity(), 0u);
}

TEST(NativeMD5, DigestsAndFinalWithoutReset)
{
    std::string abc = "abc";
    EXPECT_EQ(Hex(QNET::MD5Digest(Octets(abc.data(), abc.size()))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(QNET::MD5Digest(Octets())), "d41d8cd98f00b204e9800998ecf8427e");

    QNET::MD5Hash hash;
    hash.Update("ab", 2);
    Octets c("c", 1);
    EXPECT_EQ(&hash.Update(c), &c);
    QNET::Security* clone = hash.Clone();
    Octets digest = Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    EXPECT_EQ(&hash.Final(digest), &digest);
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");

    // The clone carries the same state.
    Octets fromClone;
    clone->Final(fromClone);
    EXPECT_EQ(Hex(fromClone), "900150983cd24fb0d6963f7d28e17f72");
    clone->Destroy();
}

namespace
{
std::vector<std::string> g_TaskLog;

void CaptureTaskLog(const char* text)
{
    g_TaskLog.push_back(text);
}

// Files are found through the package layers: layer 0 is a fresh folder searched on disk.
std::string LayerFolder()
{
    static std::string folder = []
    {
        std::string path = (TestProcessTempDir() / "qnet_layer_XXXXXX").string();
        const char* made = mkdtemp(path.data());
        std::string dir = made ? made : "";
        af_SetPackageLayer(0, dir.c_str(), true);
        return dir;
    }();
    return folder;
}

bool WriteLayerFile(const char* name, const std::string& content)
{
    FILE* f = std::fopen((LayerFolder() + "/" + name).c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

TEST(NativeStream, ShortReadGoesToTheTaskLog)
{
    g_TaskLog.clear();
    af_SetTaskLogCallback(&CaptureTaskLog);
    OctetsStream s(Make({0x01}));
    EXPECT_THROW(s.ReadUInt16(), QNET::Marshal::Exception);
    af_SetTaskLogCallback(nullptr);
    ASSERT_EQ(g_TaskLog.size(), 1u);
    EXPECT_EQ(g_TaskLog[0], "throw Marshal::Exception()");
}

TEST(NativeMD5, WholeFileDigest)
{
    struct Case
    {
        std::string content;
        bool ok;
        const char* digest;
    } cases[] = {
        {"abc", true, "900150983cd24fb0d6963f7d28e17f72"},
        // A file tag at the start is part of the content that is hashed.
        {"MOXBabc", true, "148e58c4c4ca9c697c051e45faa8f84c"},
        {"", false, nullptr},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteLayerFile("sub.pack", c.content));
        unsigned char digest[16];
        std::memset(digest, 0xEE, sizeof(digest));
        EXPECT_EQ(Task_MD5OfFile("sub.pack", digest), c.ok) << c.content;
        if (c.ok)
            EXPECT_EQ(Hex(Octets(digest, 16)), c.digest) << c.content;
        else
            EXPECT_EQ(digest[0], 0xEE); // nothing written
    }
    std::remove((LayerFolder() + "/sub.pack").c_str());
    unsigned char digest[16];
    EXPECT_FALSE(Task_MD5OfFile("no-such.pack", digest));
    rmdir(LayerFolder().c_str());
}
