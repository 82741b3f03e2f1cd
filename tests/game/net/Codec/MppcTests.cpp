#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/net/Codec/Mppc.h"

using namespace QNET::Codec;

namespace
{
// Codes of the MPPC table as bit strings, written out independently of the coder.
std::string Bin(uint32_t value, int bits)
{
    std::string s;
    for (int k = bits - 1; k >= 0; --k)
        s += (value >> k) & 1 ? '1' : '0';
    return s;
}

std::string Lit(uint8_t b)
{
    return b < 0x80 ? Bin(b, 8) : "10" + Bin(b & 0x7F, 7);
}

std::string Len(uint32_t length)
{
    if (length == 3)
        return "0";
    for (int k = 1; k <= 11; ++k)
        if (length < (4u << k))
            return std::string(k, '1') + "0" + Bin(length - (2u << k), k + 1);
    return "?";
}

std::string Copy(uint32_t offset, uint32_t length)
{
    std::string off = offset < 64 ? "1111" + Bin(offset, 6) : offset < 320 ? "1110" + Bin(offset - 64, 8)
                                                                           : "110" + Bin(offset - 320, 13);
    return off + Len(length);
}

const std::string kEnd = "1111000000";

// Packs a bit string, zero bits up to the byte boundary.
std::vector<uint8_t> Pack(const std::string& bits)
{
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t k = 0; k < bits.size(); ++k)
        if (bits[k] == '1')
            out[k / 8] |= uint8_t(0x80 >> (k % 8));
    return out;
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

class Compressor
{
public:
    Compressor() { MppcCompressorInit(*m_State); }

    std::vector<uint8_t> Final(const std::vector<uint8_t>& in)
    {
        std::vector<uint8_t> out(MppcCompressBound(*m_State, in.size()));
        out.resize(MppcCompressFinal(*m_State, in.data(), in.size(), out.data(), out.size()));
        return out;
    }

    std::vector<uint8_t> Update(const std::vector<uint8_t>& in)
    {
        std::vector<uint8_t> out(MppcCompressBound(*m_State, in.size()));
        out.resize(MppcCompressUpdate(*m_State, in.data(), in.size(), out.data(), out.size()));
        return out;
    }

private:
    std::unique_ptr<MppcCompressorState> m_State = std::make_unique<MppcCompressorState>();
};

// Keeps the pending input between calls, as the transform objects do.
class Decompressor : public MppcSink
{
public:
    Decompressor() { MppcDecompressorInit(*m_State); }

    void Append(const uint8_t* data, size_t length) override { m_Out.insert(m_Out.end(), data, data + length); }

    // Answers the bytes decoded by this call; ok is false on corrupt input.
    std::vector<uint8_t> Feed(const uint8_t* data, size_t length, bool* ok = nullptr)
    {
        m_Pending.insert(m_Pending.end(), data, data + length);
        m_Out.clear();
        MppcDecodeResult r = MppcDecompress(*m_State, m_Pending.data(), m_Pending.size(), *this);
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + ptrdiff_t(r.consumedBytes));
        if (ok)
            *ok = r.status == MppcStatus::kOk;
        return m_Out;
    }

    std::vector<uint8_t> Feed(const std::vector<uint8_t>& data, bool* ok = nullptr)
    {
        return Feed(data.data(), data.size(), ok);
    }

    size_t PendingSize() const { return m_Pending.size(); }

private:
    std::unique_ptr<MppcDecompressorState> m_State = std::make_unique<MppcDecompressorState>();
    std::vector<uint8_t> m_Pending;
    std::vector<uint8_t> m_Out;
};

// Text with repeats at many distances, and bytes of both literal widths.
std::vector<uint8_t> SampleText(size_t size, uint32_t seed)
{
    static const char* kWords[] = {"the ", "quest ", "sword ", "of ", "guild ", "\xC3\xA9t\xC3\xA9 ", "north ",
                                   "gate ", "12 ", "merchant ", "\n", "dragon ", "\x80\xFF "};
    std::vector<uint8_t> out;
    uint32_t x = seed;
    while (out.size() < size)
    {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 7 == 0)
            out.push_back(uint8_t(x >> 8));
        else
        {
            const char* w = kWords[(x >> 16) % 13];
            out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        }
    }
    out.resize(size);
    return out;
}
} // namespace

TEST(Mppc, WorkedVectorSixBytes)
{
    Compressor c;
    std::vector<uint8_t> packed = c.Final(Bytes("aaaaaa"));
    // Literal 'a', copy offset 1 length 5, end of block.
    EXPECT_EQ(packed, Pack(Lit('a') + "1111" "000001" "10" "01" + kEnd));
    EXPECT_EQ(packed, (std::vector<uint8_t>{0x61, 0xF0, 0x67, 0xC0}));

    // The data comes out at once; the end of block ends exactly at the input's end and waits.
    Decompressor d;
    EXPECT_EQ(d.Feed(packed), Bytes("aaaaaa"));
    EXPECT_EQ(d.PendingSize(), 2u);
    // The next block consumes it.
    EXPECT_EQ(d.Feed(Pack(Lit('b') + kEnd)), Bytes("b"));
}

TEST(Mppc, CodeWaitsForEightMoreBits)
{
    // 61 F0 64 holds the literal and the copy in 22 bits; the copy is decoded only once 8 more bits follow.
    Decompressor d;
    EXPECT_EQ(d.Feed({0x61, 0xF0, 0x64}), Bytes("a"));
    EXPECT_EQ(d.Feed({0x00}), Bytes("aaaaa"));
}

TEST(Mppc, LiteralWidths)
{
    Compressor c;
    EXPECT_EQ(c.Final({0x80}), Pack("100000000" + kEnd));
    EXPECT_EQ(c.Final({0x7F}), Pack("01111111" + kEnd));
    EXPECT_EQ(c.Final({0xFF}), Pack("101111111" + kEnd));
}

TEST(Mppc, OffsetCodeWidths)
{
    // "XYZ", filler without a repeated triple or an 'X', "XYZ" again: one copy at the chosen offset.
    // 8189 is the farthest offset a block can use: a copy needs 3 bytes of room before the history end.
    struct Case
    {
        uint32_t offset;
        size_t bits;
    } cases[] = {{63, 10}, {64, 12}, {319, 12}, {320, 16}, {8189, 16}};
    for (const Case& cs : cases)
    {
        std::vector<uint8_t> in = {'X', 'Y', 'Z'};
        std::set<uint32_t> seen;
        uint32_t x = 99;
        while (in.size() < cs.offset)
        {
            x = x * 1103515245u + 12345u;
            uint8_t b = uint8_t(x >> 16);
            uint32_t triple = (uint32_t(in[in.size() - 2]) << 16) | (uint32_t(in.back()) << 8) | b;
            if (b == 'X' || seen.count(triple))
                continue;
            seen.insert(triple);
            in.push_back(b);
        }
        in.insert(in.end(), {'X', 'Y', 'Z'});
        std::string bits;
        for (size_t k = 0; k < in.size() - 3; ++k)
            bits += Lit(in[k]);
        std::string copy = Copy(cs.offset, 3);
        EXPECT_EQ(copy.size(), cs.bits + 1) << cs.offset;
        bits += copy + kEnd;
        std::vector<uint8_t> packed = Pack(bits);

        Compressor c;
        std::vector<uint8_t> expected = packed;
        if (in.size() == kMppcHistorySize)
        {
            // A full history is compressed by the update step; the final step then ends an empty block.
            std::vector<uint8_t> end = Pack(kEnd);
            expected.insert(expected.end(), end.begin(), end.end());
        }
        EXPECT_EQ(c.Final(in), expected) << cs.offset;

        Decompressor d;
        std::vector<uint8_t> out = d.Feed(packed);
        std::vector<uint8_t> rest = d.Feed(Pack(kEnd));
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(out, in) << cs.offset;
    }
}

TEST(Mppc, LengthCodes)
{
    // 'a' then a copy at offset 1 of every length class boundary.
    for (uint32_t length : {3u, 4u, 7u, 8u, 15u, 16u, 31u, 32u, 63u, 64u, 127u, 128u, 255u, 256u, 511u, 512u,
                            1023u, 1024u, 2047u, 2048u, 4095u, 4096u, 8190u})
    {
        std::vector<uint8_t> in(length + 1, 'a');
        Compressor c;
        std::string bits = Lit('a') + Copy(1, length) + kEnd;
        EXPECT_EQ(c.Final(in), Pack(bits)) << length;
        Decompressor d;
        EXPECT_EQ(d.Feed(Pack(bits)), in) << length;
    }
    // The longest length only the decoder meets: 8191 after one literal fills the history exactly.
    Decompressor d;
    std::string bits = Lit('a') + Copy(1, 8191);
    EXPECT_EQ(Len(8191).size(), 24u);
    std::vector<uint8_t> expected(8192, 'a');
    expected.push_back('b'); // after the history wrapped to 0
    std::vector<uint8_t> packed = Pack(bits + kEnd), next = Pack(Lit('b') + kEnd);
    packed.insert(packed.end(), next.begin(), next.end());
    EXPECT_EQ(d.Feed(packed), expected);
}

TEST(Mppc, OverlappingCopyRepeatsThePattern)
{
    Decompressor d;
    EXPECT_EQ(d.Feed(Pack(Lit('z') + Copy(1, 10) + kEnd + "00000000")), std::vector<uint8_t>(11, 'z'));
    Decompressor d2;
    EXPECT_EQ(d2.Feed(Pack(Lit('a') + Lit('b') + Copy(2, 6) + kEnd + "00000000")), Bytes("abababab"));
}

TEST(Mppc, EmptyFinalWritesNothing)
{
    Compressor c;
    EXPECT_TRUE(c.Final({}).empty());
    // Update keeps short input pending; Final then ends the block.
    EXPECT_TRUE(c.Update(Bytes("abc")).empty());
    Decompressor d;
    std::vector<uint8_t> packed = c.Final({});
    EXPECT_EQ(d.Feed(packed), Bytes("abc"));
}

TEST(Mppc, RoundTripAcrossManyBlocks)
{
    // Several messages, some larger than the history, compressed in order as one stream.
    Compressor c;
    Decompressor d;
    uint32_t seed = 1;
    for (size_t size : {1u, 2u, 3u, 100u, 5000u, 8191u, 8192u, 8193u, 20000u, 70000u, 7u, 3000u})
    {
        std::vector<uint8_t> in = SampleText(size, seed++);
        std::vector<uint8_t> packed = c.Final(in);
        EXPECT_LT(packed.size(), size + size / 8 + 40);
        EXPECT_EQ(d.Feed(packed), in) << size;
    }
}

TEST(Mppc, UpdateThenFinalMatchesOneStream)
{
    // Input given piecewise through Update, ended by Final, decodes to the concatenation.
    Compressor c;
    std::vector<uint8_t> all, packed;
    for (size_t size : {10u, 4000u, 6000u, 9000u, 17000u, 1u})
    {
        std::vector<uint8_t> in = SampleText(size, uint32_t(size));
        all.insert(all.end(), in.begin(), in.end());
        std::vector<uint8_t> part = c.Update(in);
        packed.insert(packed.end(), part.begin(), part.end());
    }
    std::vector<uint8_t> last = c.Final({});
    packed.insert(packed.end(), last.begin(), last.end());
    Decompressor d;
    EXPECT_EQ(d.Feed(packed), all);
}

TEST(Mppc, SplitAtEveryByteBoundary)
{
    // Two compressed messages, so a split may fall inside the first block's end or the second block.
    Compressor c;
    std::vector<uint8_t> first = SampleText(1500, 7), second = SampleText(900, 8);
    std::vector<uint8_t> packed = c.Final(first);
    std::vector<uint8_t> more = c.Final(second);
    packed.insert(packed.end(), more.begin(), more.end());
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());

    for (size_t split = 0; split <= packed.size(); ++split)
    {
        Decompressor d;
        std::vector<uint8_t> out = d.Feed(packed.data(), split);
        std::vector<uint8_t> rest = d.Feed(packed.data() + split, packed.size() - split);
        out.insert(out.end(), rest.begin(), rest.end());
        ASSERT_EQ(out, expected) << "split at " << split;
    }

    // One byte at a time.
    Decompressor d;
    std::vector<uint8_t> out;
    for (uint8_t b : packed)
    {
        std::vector<uint8_t> piece = d.Feed(&b, 1);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(out, expected);
}

TEST(Mppc, CorruptInputIsReported)
{
    struct Case
    {
        const char* what;
        std::string bits;
    } cases[] = {
        {"copy before the history start", Lit('a') + Copy(2, 3) + kEnd + "00000000"},
        {"copy at an empty history", Copy(1, 3) + kEnd + "00000000"},
        {"copy past the history end", Lit('a') + Lit('a') + Copy(1, 8191) + kEnd + "00000000"},
        {"length code of twelve one bits", Lit('a') + "1111" "000001" "111111111111" + std::string(24, '0')},
    };
    for (const Case& c : cases)
    {
        Decompressor d;
        bool ok = true;
        d.Feed(Pack(c.bits), &ok);
        EXPECT_FALSE(ok) << c.what;
        // The stream cannot be followed any further: later input fails too.
        d.Feed(Pack(Lit('b') + kEnd + "00000000"), &ok);
        EXPECT_FALSE(ok) << c.what;
    }

    // Twelve one bits that are only partly there wait for more input.
    Decompressor d;
    bool ok = false;
    EXPECT_EQ(d.Feed(Pack(Lit('a') + "1111" "000001" "1111"), &ok), Bytes("a"));
    EXPECT_TRUE(ok);
}

TEST(Mppc, RandomInputNeverOverrunsTheHistory)
{
    // Arbitrary bytes either decode, wait, or are reported corrupt; nothing reads or writes out of bounds.
    uint32_t x = 7;
    for (int round = 0; round < 300; ++round)
    {
        Decompressor d;
        for (int chunk = 0; chunk < 8; ++chunk)
        {
            std::vector<uint8_t> in(1 + (x >> 24) % 64);
            for (uint8_t& b : in)
            {
                x = x * 1664525u + 1013904223u;
                b = uint8_t(x >> 24);
            }
            bool ok = true;
            d.Feed(in, &ok);
            if (!ok)
                break;
        }
    }
}

TEST(Mppc, OverlappingCopiesOfEveryShortPeriodSplitAtEveryByte)
{
    // Hand-written codes: copies at offsets 1 to 17 (shorter, equal and longer than
    // their lengths), checked against a byte-by-byte copy and fed split at every byte.
    std::string bits;
    std::vector<uint8_t> expected;
    for (uint8_t b : Bytes("abcdefghijklmnopq\xF0\x81"))
    {
        bits += Lit(b);
        expected.push_back(b);
    }
    for (uint32_t offset = 1; offset <= 17; ++offset)
        for (uint32_t length : {3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 64u, 255u})
        {
            bits += Copy(offset, length);
            for (uint32_t k = 0; k < length; ++k)
                expected.push_back(expected[expected.size() - offset]);
        }
    bits += kEnd;
    std::vector<uint8_t> packed = Pack(bits);
    packed.push_back(0); // lets the end of block through
    ASSERT_LT(expected.size(), size_t(kMppcHistorySize));

    for (size_t split = 0; split <= packed.size(); ++split)
    {
        Decompressor d;
        std::vector<uint8_t> out = d.Feed(packed.data(), split);
        std::vector<uint8_t> rest = d.Feed(packed.data() + split, packed.size() - split);
        out.insert(out.end(), rest.begin(), rest.end());
        ASSERT_EQ(out, expected) << "split at " << split;
    }
}
