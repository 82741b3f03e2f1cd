/*
 * Checks MD5 hashing and zlib inflation against outside tools, and the fallback rules of the
 * channel settings. The two agreement tests build repeatable bytes for each size in kSizes, write
 * them to a per-test temporary directory, let md5sum or Python's zlib work on that file and
 * compare its answer with the game code's. md5sum and python3 must therefore be installed; a
 * missing tool ends the test through an ASSERT. The remaining tests feed invalid arguments,
 * corrupt data and unknown names.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/app/ChannelSettings.h"
#include "game/app/services/ZlibInflate.h"
#include "game/systems/downloads/Md5Hash.h"
#include "tests/game/app/ServiceTestSupport.h"

namespace HashInflateTests
{
// Deterministic bytes of a given size.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The seed must not be zero: shifting and xoring a zero state gives zero again, and the
    // generated bytes would all be 0.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Every seventh byte, from index 0 on, is the low byte of the generator; the others repeat
        // the low six bits of their index, so index 65 gives 1. The same size yields the same
        // bytes, which lets tests call Pattern again instead of keeping a copy.
        bytes[i] = static_cast<uint8_t>((i % 7 == 0) ? x : (i & 0x3f));
    }
    return bytes;
}

class HashInflateTest : public ServiceTest::Fixture
{
protected:
    void SetUp() override
    {
        ServiceTest::Fixture::SetUp();
        m_Dir = ServiceTest::MakeTempDir("hash_inflate");
    }
    void TearDown() override
    {
        // The directory goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        std::filesystem::remove_all(m_Dir);
        ServiceTest::Fixture::TearDown();
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Dir + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before an outside tool opens the path. Opening also truncates, so a test can reuse one
        // name for each size.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string m_Dir;
};

// The empty input, one byte under the 4096-byte read buffer, exactly one and two buffers, and 1
// MiB, which is 256 buffers.
const size_t kSizes[] = {0, 4095, 4096, 8192, 1u << 20};

TEST_F(HashInflateTest, ComputeHashAgreesWithMd5sum)
{
    for (size_t size : kSizes)
    {
        const std::vector<uint8_t> bytes = Pattern(size);
        const std::string path = WriteFile("in.bin", bytes);
        // md5sum prints the 32 hex digits first and the file name after them. With no output
        // substr gives an empty string rather than throwing, and the size check below reports the
        // missing tool.
        const std::string expected = ServiceTest::RunCommand("md5sum '" + path + "'").substr(0, 32);
        ASSERT_EQ(expected.size(), 32u) << "md5sum is needed for this test";

        std::ifstream in(path, std::ios::binary);
        int reads = 0;
        Game::Md5Hash hash;
        auto digest = hash.ComputeHash([&](uint8_t* buffer, int32_t count) -> int32_t {
            ++reads;
            // A read past the end delivers a short count, and a read after that delivers 0, which
            // ends the hashing. Size 4095 takes two calls (4095, then 0), size 4096 also two
            // (4096, then 0), and size 0 just one.
            in.read(reinterpret_cast<char*>(buffer), count);
            return static_cast<int32_t>(in.gcount());
        });
        EXPECT_EQ(Game::Md5Hash::ToHex(digest), expected) << size;
        EXPECT_EQ(hash.Hash(), digest);
        // A length that is a multiple of the buffer ends after one extra read of 0.
        EXPECT_EQ(reads, static_cast<int>((size + 4095) / 4096) + 1) << size;

        // The block transforms over uneven pieces give the same digest.
        Game::Md5Hash blocks;
        // Pieces grow as 1, 4, 13, 40 and so on, so their edges fall at odd places within MD5's
        // 64-byte blocks. For 4095 bytes the loop stops at offset 1636, because the next piece of
        // 3280 exceeds the 2459 bytes left, and those form the tail. For size 0 the loop is
        // skipped and the final call does everything.
        size_t at = 0, piece = 1;
        std::vector<uint8_t> out(bytes.size());
        while (bytes.size() - at > piece)
        {
            EXPECT_EQ(blocks.TransformBlock(&bytes, static_cast<int32_t>(at), static_cast<int32_t>(piece), &out,
                                            static_cast<int32_t>(at)),
                      static_cast<int32_t>(piece));
            at += piece;
            piece = piece * 3 + 1;
        }
        auto tail = blocks.TransformFinalBlock(&bytes, static_cast<int32_t>(at), static_cast<int32_t>(bytes.size() - at));
        EXPECT_EQ(tail.size(), bytes.size() - at);
        EXPECT_EQ(Game::Md5Hash::ToHex(blocks.Hash()), expected) << size;
        EXPECT_EQ(blocks.State(), 0);
        // Only the first `at` bytes are compared: the final call takes no output buffer and hands
        // its tail back as the return value.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), out.begin()));
    }
}

TEST_F(HashInflateTest, TransformBlockChecksItsArguments)
{
    Game::Md5Hash hash;
    std::vector<uint8_t> input(10), output(10);
    EXPECT_THROW(hash.TransformBlock(nullptr, 0, 0, &output, 0), std::invalid_argument);
    EXPECT_THROW(hash.TransformBlock(&input, -1, 1, &output, 0), std::out_of_range);
    EXPECT_THROW(hash.TransformBlock(&input, 0, 11, &output, 0), std::invalid_argument);
    // Offset and count each fit the 10 bytes, but 6 + 5 = 11 runs past the end, so the sum has to
    // be checked. The final block below is refused for the same reason, with 8 + 3.
    EXPECT_THROW(hash.TransformBlock(&input, 6, 5, &output, 0), std::invalid_argument);
    EXPECT_THROW(hash.TransformBlock(&input, 0, 5, nullptr, 0), std::invalid_argument);
    EXPECT_THROW(hash.TransformFinalBlock(&input, 8, 3), std::invalid_argument);
    // Count 0 hashes nothing and returns 0 after the first-transform set-up.
    EXPECT_EQ(hash.TransformBlock(&input, 0, 0, &input, 0), 0);
    EXPECT_EQ(hash.State(), 1);
    hash.TransformFinalBlock(&input, 0, 0);
    // This is the MD5 of empty input. The same object went through all the refused calls above, so
    // it also proves that none of them fed bytes into the hash.
    EXPECT_EQ(Game::Md5Hash::ToHex(hash.Hash()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(HashInflateTest, ZlibInflateAgreesWithPythonZlib)
{
    for (size_t size : kSizes)
    {
        const std::string raw = WriteFile("raw.bin", Pattern(size));
        const std::string packed = m_Dir + "/packed.z";
        // The Python code sits in double quotes for the shell and therefore uses single quotes
        // itself. The two paths follow in single quotes as argv[1] and argv[2], so neither may
        // contain one.
        const std::string cmd = "python3 -c \"import zlib,sys; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],'rb').read(), 9))\" '" +
                                raw + "' '" + packed + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 is needed for this test";
        const std::vector<uint8_t> compressed = ReadFile(packed);
        const int32_t n = static_cast<int32_t>(size);

        auto exact = Game::ZlibInflate(&compressed, n);
        ASSERT_TRUE(exact) << size;
        EXPECT_EQ(*exact, Pattern(size));
        if (size > 0)
        {
            // One byte too little must fail outright instead of returning truncated data. Size 0
            // is left out because n - 1 would be negative, a case of its own in the next test.
            EXPECT_FALSE(Game::ZlibInflate(&compressed, n - 1)) << "too small, " << size;
        }
        // A larger size is the caller's to know: the data comes back with a zero tail.
        auto larger = Game::ZlibInflate(&compressed, n + 3);
        ASSERT_TRUE(larger) << "too large, " << size;
        std::vector<uint8_t> padded = Pattern(size);
        padded.insert(padded.end(), 3, 0);
        EXPECT_EQ(*larger, padded);
        // The network's form wants exactly the size the peer announced.
        EXPECT_TRUE(Game::ZlibInflateExact(compressed.data(), compressed.size(), n)) << size;
        EXPECT_FALSE(Game::ZlibInflateExact(compressed.data(), compressed.size(), n + 1)) << size;
    }
}

TEST_F(HashInflateTest, ZlibInflateRefusesBadInput)
{
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    EXPECT_FALSE(Game::ZlibInflate(&junk, 5));
    EXPECT_FALSE(Game::ZlibInflate(nullptr, 5));
    EXPECT_FALSE(Game::ZlibInflate(&junk, -1));
    // The requested size is the largest int32_t, yet the answer must still be an ordinary failure
    // caused by the five corrupt bytes.
    EXPECT_FALSE(Game::ZlibInflate(&junk, std::numeric_limits<int32_t>::max())) << "corrupt data at any size";
    EXPECT_FALSE(Game::ZlibInflateExact(junk.data(), junk.size(), Game::kZlibInflateMaxSize + 1));
}

TEST_F(HashInflateTest, ChannelSettingsFallBack)
{
    using namespace Game::ChannelSettings;
    EXPECT_EQ(Get("no such setting"), "");
    // A channel with no entry of its own reads the default channel's value, while "beta" below has
    // its own and must differ. For the crash reporter, "demo" and "store" share one value.
    EXPECT_EQ(GetForChannel(kAnalyticsIdA, "no such channel"), GetForChannel(kAnalyticsIdA, kDefaultChannel));
    EXPECT_NE(GetForChannel(kAnalyticsIdA, "beta"), GetForChannel(kAnalyticsIdA, kDefaultChannel));
    EXPECT_EQ(GetForChannel(kCrashReporterId, "demo"), GetForChannel(kCrashReporterId, "store"));
}
} // namespace HashInflateTests
