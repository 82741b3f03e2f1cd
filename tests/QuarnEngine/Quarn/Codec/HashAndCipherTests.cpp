/*
 * Checks MD5, HMAC-MD5 and RC4 against published vectors and against themselves when input arrives
 * in pieces. Small hex helpers turn keys into bytes and results into text, so a failure prints
 * readable digests. MD5 runs as init, any number of updates, then final; RC4 runs as one key setup
 * followed by calls that transform the buffer in place. Both carry state from call to call, and
 * the piecewise tests guard that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Codec/Md5.h"
#include "QuarnEngine/Quarn/Codec/Rc4.h"

using namespace QNET::Codec;

namespace
{
// Reads two digits per byte, so "0102030405" gives five bytes. A single digit left at the end is
// ignored, and std::stoi throws if a pair does not begin with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return out;
}

// Writes the high half of each byte first and in lower case, since the expected strings are
// compared as text: 0xd4 becomes "d4".
std::string ToHex(const uint8_t* data, size_t length)
{
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < length; ++k)
    {
        out += kDigits[data[k] >> 4];
        out += kDigits[data[k] & 15];
    }
    return out;
}

// Takes the length from the string object, so zero bytes inside the text would be hashed as well.
std::string Md5Hex(const std::string& text)
{
    uint8_t digest[16];
    Md5Digest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    return ToHex(digest, 16);
}
} // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Vectors)
{
    struct Case
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 62-character text leaves no room for the padding in its own block, and the 80-character
    // one spans two blocks of data.
    for (const Case& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, PiecewiseInputMatchesOneCall)
{
    // Lengths around the 56-byte padding boundary and across blocks, fed in two pieces at every split.
    std::string text;
    // The pattern repeats after 23 characters, which does not divide 64, so neighbouring blocks
    // differ and a mixed-up block would change the digest.
    for (int k = 0; k < 130; ++k)
        text += char('A' + k % 23);
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 just fits one block, while 56
    // spills into another. 119 and 120 are the same pair one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 130u})
    {
        std::string whole = Md5Hex(text.substr(0, length));
        // Both ends are included, so the first and the last split pass an empty piece to
        // Md5Update.
        for (size_t split = 0; split <= length; ++split)
        {
            // Each split starts from a new context, because the previous one was finished by
            // Md5Final.
            Md5Context ctx;
            Md5Init(ctx);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
            Md5Update(ctx, p, split);
            Md5Update(ctx, p + split, length - split);
            uint8_t digest[16];
            Md5Final(ctx, digest);
            // ASSERT stops at the first mismatch, which spares a flood of messages from the 680
            // splits.
            ASSERT_EQ(ToHex(digest, 16), whole) << length << " split at " << split;
        }
    }
}

TEST(Md5, MillionBytes)
{
    // 1000000 bytes are exactly 15625 blocks of 64, so the padding forms a block of its own.
    std::string text(1000000, 'a');
    EXPECT_EQ(Md5Hex(text), "7707d6ae4e027c70eea2a935c2296f21");
}

// The HMAC-MD5 test cases of RFC 2202, section 2.
TEST(HmacMd5, Rfc2202Vectors)
{
    struct Case
    {
        // A vector carries its own length, which HmacMd5 needs. The keys run from 4 to 80 bytes;
        // those of 80 exceed the 64-byte block and are replaced by their MD5 digest first.
        std::vector<uint8_t> key;
        std::string data;
        const char* digest;
    } cases[] = {
        {std::vector<uint8_t>(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {{'J', 'e', 'f', 'e'}, "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::vector<uint8_t>(16, 0xaa), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::vector<uint8_t>(16, 0x0c), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::vector<uint8_t>(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::vector<uint8_t>(80, 0xaa),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const Case& c : cases)
    {
        uint8_t digest[16];
        HmacMd5(c.key.data(), c.key.size(), reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(),
                digest);
        // All 16 bytes are compared, also for the truncation case, whose shortened form is not
        // tested here.
        EXPECT_EQ(ToHex(digest, 16), c.digest) << c.data;
    }
}

// Keystream excerpts of RFC 6229 (key, then offset and 16 keystream bytes).
TEST(Rc4, Rfc6229Keystream)
{
    struct Excerpt
    {
        // Counted in bytes from the start of the keystream.
        size_t offset;
        const char* bytes;
    };
    struct Case
    {
        const char* key;
        std::vector<Excerpt> excerpts;
    } cases[] = {
    {"0102030405",
     {{0, "b2396305f03dc027ccc3524a0a1118a8"},
      {16, "6982944f18fc82d589c403a47a0d0919"},
      {240, "28cb1132c96ce286421dcaadb8b69eae"},
      {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {752, "ec10327bde2beefd18f9277680457e22"},
      {768, "eb62638d4f0ba1fe9fca20e05bf8ff2b"},
      {1520, "3294f744d8f9790507e70f62e5bbceea"},
      {1536, "d8729db41882259bee4f825325f5a130"},
      {3056, "f2e30f9bd102ecbf75aaade9bc35c43c"},
      {3072, "ec0e11c479dc329dc8da7968fe965681"},
      {4080, "068326a2118416d21f9d04b2cd1ca050"},
      {4096, "ff25b58995996707e51fbdf08b34d875"}}},
    {"0102030405060708",
     {{0, "97ab8a1bf0afb96132f2f67258da15a8"},
      {16, "8263efdb45c4a18684ef87e6b19e5b09"},
      {240, "9636ebc9841926f4f7d1f362bddf6e18"},
      {256, "d0a990ff2c05fef5b90373c9ff4b870a"},
      {752, "49d6c8af0f97144a87df21d91472f966"},
      {768, "44173a103b6616c5d5ad1cee40c863d0"},
      {1520, "1fe8986713f07c3d9ae1c163ff8cf9d3"},
      {1536, "8369e1a965610be887fbd0c79162aafb"},
      {3056, "26b51ea37df8e1d6f76fc3b66a7429b3"},
      {3072, "bc7683205d4f443dc1f29dda3315c87b"},
      {4080, "d5fa5a3469d29aaaf83d23589db8c85b"},
      {4096, "3fb46e2c8f0f068edce8cdcd7dfc5862"}}},
    {"0102030405060708090a0b0c0d0e0f10",
     {{0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {240, "065902e4b620f6cc36c8589f66432f2b"},
      {256, "d39d566bc6bce3010768151549f3873f"},
      {752, "c5ecf88de897fd57fed301701b82a259"},
      {768, "eccbe13de1fcc91c11a0b26c0bc8fa4d"},
      {1520, "b40110c4190b5622a96116b0017ed297"},
      {1536, "ffa0b514647ec04f6306b892ae661181"},
      {3056, "fabeb76028ade2d0e48722e46c4615a3"},
      {3072, "c05d88abd50357f935a63c59ee537623"},
      {4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
      {4096, "a36a4c301ae8ac13610ccbc12256cacc"}}},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
     {{0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
      {16, "cfa45c9f7e714b54bdfa80027cb14380"},
      {240, "114ae344ded71b35f2e60febad727fd8"},
      {256, "02e1e7056b0f623900496422943e97b6"},
      {752, "87084b3ba700bade955610672745b374"},
      {768, "e7a7b9e9ec540d5ff43bdb12792d1b35"},
      {1520, "40f250b26d1f096a4afd4c340a588815"},
      {1536, "3e34135c79db010200767651cf263073"},
      {3056, "8aed95ee5b0dcbfbef4eb21d3a3f52f9"},
      {3072, "625a1ab00ee39a5327346bddb01a9c18"},
      {4080, "a13a7c79c7e119b5ab0296ab28c300b9"},
      {4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"}}},
    {"833222772a",
     {{0, "80ad97bdc973df8a2e879e92a497efda"},
      {16, "20f060c2f2e5126501d3d4fea10d5fc0"},
      {240, "faa148e99046181fec6b2085f3b20ed9"},
      {256, "f0daf5bab3d596839857846f73fbfe5a"},
      {752, "e4f9f7e0066154bbd125b745569bc897"},
      {768, "75d5ef262b44c41a9cf63ae14568e1b9"},
      {1520, "adb89cea9a15fbe617295bd04b8ca05c"},
      {1536, "6251d87fd4aaae9a7e4ad5c217d3f300"},
      {3056, "afecc037fdb7b0838eb3d70bcd268382"},
      {3072, "dbc1a7b49d57358cc9fa6d61d73b7cf0"},
      {4080, "6349d126a37afcba89794f9804914fdc"},
      {4096, "bf42c3018c2f7c66bfde524975768115"}}},
    {"ebb46227c6cc8b37641910833222772a",
     {{0, "720c94b63edf44e131d950ca211a5a30"},
      {16, "c366fdeacf9ca80436be7c358424d20b"},
      {240, "b3394a40aabf75cba42282ef25a0059f"},
      {256, "4847d81da4942dbc249defc48c922b9f"},
      {752, "3cb89993b07b0ced93de13d2a11013ac"},
      {768, "ef2d676f1545c2c13dc680a02f4adbfe"},
      {1520, "3c70047e8cbc038e3b9820db601da495"},
      {1536, "1175da6ee756de46a53e2b075660b770"},
      {3056, "34b21ad2ad44e999db2d7f0863f0d9b6"},
      {3072, "84a9218fc36e8a5f2ccfbeae53a27d25"},
      {4080, "a2221a11b833ccb498a59540f0545f4a"},
      {4096, "5bbeb4787d59e5373fdbea6c6f75c29b"}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> key = FromHex(c.key);
        Rc4State state;
        // Applying the cipher changes the state, so each key gets a fresh one.
        Rc4SetKey(state, key.data(), key.size());
        // RC4 XORs its keystream into the buffer, so zero bytes turn into the keystream itself.
        // 4112 is the last offset, 4096, plus the 16 bytes of its excerpt.
        std::vector<uint8_t> stream(4112, 0);
        // One call produces the whole stream, so the offsets index the buffer directly. The
        // excerpts at 240 and 256 lie on both sides of the point where the cipher's 8-bit counter
        // wraps.
        Rc4Apply(state, stream.data(), stream.size());
        for (const Excerpt& e : c.excerpts)
            EXPECT_EQ(ToHex(stream.data() + e.offset, 16), e.bytes) << "key " << c.key << " offset " << e.offset;
    }
}

TEST(Rc4, StateCarriesAcrossCalls)
{
    std::vector<uint8_t> key = FromHex("0102030405");
    std::vector<uint8_t> whole(300), pieces(300);
    // Multiples of 7 reduced to a byte: k = 37 gives 259, stored as 3. The values vary, so a
    // shifted keystream or misplaced piece shows up.
    for (size_t k = 0; k < whole.size(); ++k)
        whole[k] = pieces[k] = uint8_t(k * 7);
    Rc4State a, b;
    Rc4SetKey(a, key.data(), key.size());
    Rc4SetKey(b, key.data(), key.size());
    Rc4Apply(a, whole.data(), whole.size());
    // The pieces of 1, 100 and 199 bytes add up to 300. Each call must resume the keystream where
    // the last one stopped, or the buffers differ from that byte on.
    Rc4Apply(b, pieces.data(), 1);
    Rc4Apply(b, pieces.data() + 1, 100);
    Rc4Apply(b, pieces.data() + 101, 199);
    EXPECT_EQ(whole, pieces);

    // Decrypting with a fresh schedule of the same key gives the plain bytes back.
    Rc4State c;
    // State a has already moved 300 bytes along the keystream and could not undo its own output.
    Rc4SetKey(c, key.data(), key.size());
    Rc4Apply(c, whole.data(), whole.size());
    // The buffer was overwritten in place, so the plain bytes are computed again for the
    // comparison.
    for (size_t k = 0; k < whole.size(); ++k)
        ASSERT_EQ(whole[k], uint8_t(k * 7));
}

TEST(Rc4, EmptyKeySchedulesAsZeroByte)
{
    uint8_t zero = 0;
    Rc4State a, b;
    // A null key of length 0 must be accepted. The key schedule takes key bytes modulo the length,
    // so zero needs a case of its own.
    Rc4SetKey(a, nullptr, 0);
    Rc4SetKey(b, &zero, 1);
    // Compares the 256-byte permutation alone, not the running indices of the two states.
    EXPECT_EQ(0, std::memcmp(a.s, b.s, 256));
}
