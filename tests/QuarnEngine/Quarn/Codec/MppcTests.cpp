#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Codec/Mppc.h"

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

namespace
{
// Writes hand-chosen codes and keeps the bytes they decode to, so the decoder can be
// checked on code sequences a compressor would not choose: any offset and length
// class at any history position, blocks ending anywhere, wraps at the history end.
class CodeWriter
{
public:
    void Literal(uint8_t b)
    {
        m_Bits += Lit(b);
        Put(b);
    }

    void CopyBack(uint32_t offset, uint32_t length)
    {
        m_Bits += Copy(offset, length);
        for (uint32_t k = 0; k < length; ++k)
            Put(m_History[size_t(m_Position) - offset]);
    }

    // End of block, zero bits to the byte boundary; a full history starts again at 0.
    void EndBlock()
    {
        m_Bits += kEnd;
        m_Bits.append((8 - m_Bits.size() % 8) % 8, '0');
        if (m_Position == kMppcHistorySize)
            m_Position = 0;
    }

    int32_t Position() const { return m_Position; }
    const std::vector<uint8_t>& Expected() const { return m_Expected; }

    // The packed stream and one more zero byte, which lets the last end of block through.
    std::vector<uint8_t> Packed() const
    {
        std::vector<uint8_t> packed = Pack(m_Bits);
        packed.push_back(0);
        return packed;
    }

private:
    void Put(uint8_t b)
    {
        m_History[size_t(m_Position++)] = b;
        m_Expected.push_back(b);
    }

    std::string m_Bits;
    std::vector<uint8_t> m_History = std::vector<uint8_t>(kMppcHistorySize);
    int32_t m_Position = 0;
    std::vector<uint8_t> m_Expected;
};

// Feeds the stream in pieces of the given sizes, cycling through them.
std::vector<uint8_t> DecodeInPieces(const std::vector<uint8_t>& packed, const std::vector<size_t>& sizes,
                                    bool* ok = nullptr)
{
    Decompressor d;
    std::vector<uint8_t> out;
    bool allOk = true;
    size_t k = 0;
    for (size_t at = 0; at < packed.size(); ++k)
    {
        size_t n = std::min(sizes[k % sizes.size()], packed.size() - at);
        bool pieceOk = true;
        std::vector<uint8_t> piece = d.Feed(packed.data() + at, n, &pieceOk);
        allOk = allOk && pieceOk;
        out.insert(out.end(), piece.begin(), piece.end());
        at += n;
    }
    if (ok)
        *ok = allOk;
    return out;
}

class MppcRandom
{
public:
    explicit MppcRandom(uint32_t seed)
        : m_State(seed)
    {
    }

    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }

    // Uniform in [low, high].
    uint32_t Between(uint32_t low, uint32_t high) { return low + Next() % (high - low + 1); }

private:
    uint32_t m_State;
};
} // namespace

TEST(Mppc, CopiesNearTheHistoryEndDecodeAlikeWholeAndInPieces)
{
    // A copy of each length and offset class ending exactly at the history end or a few
    // bytes before it, around the point where the decoder's fast loop hands over to its
    // careful per-code steps; the block then wraps and the next one starts at 0. Fed
    // whole, the stream runs through the fast loop wherever it can; fed in small
    // pieces, mostly through the careful steps. Both must give the same bytes.
    int cases = 0;
    for (uint32_t length : {3u, 16u, 17u, 31u, 32u, 33u, 255u})
        for (int32_t gap : {0, 1, 15, 16, 17, 32, 33})
            for (uint32_t offset : {1u, 5u, 8u, 100u, 4000u})
            {
                MppcRandom rnd(length * 131 + uint32_t(gap) * 7 + offset);
                CodeWriter w;
                const int32_t copyAt = kMppcHistorySize - gap - int32_t(length);
                for (int k = 0; k < 300; ++k)
                    w.Literal(uint8_t(rnd.Next()));
                while (copyAt - w.Position() > 340)
                    w.CopyBack(297, std::min<uint32_t>(2000, uint32_t(copyAt - w.Position() - 300)));
                while (w.Position() < copyAt)
                    w.Literal(uint8_t(rnd.Next()));
                w.CopyBack(offset, length);
                while (w.Position() < kMppcHistorySize)
                    w.Literal(uint8_t(rnd.Next()));
                w.EndBlock();
                ASSERT_EQ(w.Position(), 0);
                for (uint8_t b : Bytes("next block"))
                    w.Literal(b);
                w.CopyBack(5, 20);
                w.EndBlock();

                const std::vector<uint8_t> packed = w.Packed();
                Decompressor whole;
                ASSERT_EQ(whole.Feed(packed), w.Expected())
                    << "length " << length << " gap " << gap << " offset " << offset;
                ASSERT_EQ(DecodeInPieces(packed, {5}), w.Expected())
                    << "length " << length << " gap " << gap << " offset " << offset;
                ASSERT_EQ(DecodeInPieces(packed, {13, 1, 29}), w.Expected())
                    << "length " << length << " gap " << gap << " offset " << offset;
                ++cases;
            }
    EXPECT_EQ(cases, 7 * 7 * 5);
}

TEST(Mppc, RandomCodesDecodeAlikeWholeAndInPieces)
{
    // Random valid streams over several blocks: literals of both widths, every offset
    // and length class, blocks that wrap the history and blocks that end anywhere.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        MppcRandom rnd(seed);
        CodeWriter w;
        while (w.Expected().size() < 40000)
        {
            const uint32_t roll = rnd.Between(0, 99);
            const uint32_t room = uint32_t(kMppcHistorySize - w.Position());
            if (roll < 2 || room == 0)
            {
                w.EndBlock();
                continue;
            }
            const uint32_t hp = uint32_t(w.Position());
            if (roll < 55 || hp < 1 || room < 3)
            {
                w.Literal(uint8_t(rnd.Next()));
                continue;
            }
            uint32_t offset;
            switch (rnd.Between(0, 3))
            {
            case 0:
                offset = rnd.Between(1, 7);
                break;
            case 1:
                offset = rnd.Between(8, 63);
                break;
            case 2:
                offset = rnd.Between(64, 319);
                break;
            default:
                offset = rnd.Between(320, 8191);
                break;
            }
            offset = std::min(offset, hp);
            uint32_t length;
            const uint32_t lengthClass = rnd.Between(0, 19);
            if (lengthClass < 14)
                length = rnd.Between(3, 16);
            else if (lengthClass < 17)
                length = rnd.Between(17, 31);
            else if (lengthClass < 19)
                length = rnd.Between(32, 600);
            else
                length = room; // up to the history end
            w.CopyBack(offset, std::min(length, room));
        }
        w.EndBlock();

        const std::vector<uint8_t> packed = w.Packed();
        Decompressor whole;
        ASSERT_EQ(whole.Feed(packed), w.Expected()) << "seed " << seed;
        std::vector<size_t> sizes;
        for (int k = 0; k < 50; ++k)
            sizes.push_back(rnd.Between(1, 40));
        ASSERT_EQ(DecodeInPieces(packed, sizes), w.Expected()) << "seed " << seed;
        if (seed == 1)
        {
            ASSERT_EQ(DecodeInPieces(packed, {1}), w.Expected());
        }
    }
}

TEST(Mppc, CorruptCodesInsideLongInputAreReported)
{
    // The corrupt codes again, now after a long run of literals (the history position
    // is before), with plenty of input after them; whole and in pieces.
    struct Case
    {
        const char* what;
        std::function<std::string(int32_t before)> bits;
    } cases[] = {
        {"copy before the history start", [](int32_t before) { return Copy(uint32_t(before) + 1, 3); }},
        {"copy past the history end",
         [](int32_t before) { return Copy(1, uint32_t(kMppcHistorySize - before) + 1); }},
        {"length code of twelve one bits", [](int32_t) { return std::string("1111" "000001" "111111111111"); }},
        {"literal past the history end",
         [](int32_t before) { return std::string(size_t(kMppcHistorySize - before) * 8 + 8, '0'); }},
    };
    for (const Case& c : cases)
    {
        for (int32_t before : {300, kMppcHistorySize - 64, kMppcHistorySize - 2})
        {
            std::string bits;
            for (int32_t k = 0; k < before; ++k)
                bits += Lit(uint8_t('a' + k % 26));
            bits += c.bits(before);
            for (int k = 0; k < 200; ++k)
                bits += Lit('z');
            bits += kEnd;
            const std::vector<uint8_t> packed = Pack(bits + std::string(64, '0'));

            Decompressor whole;
            bool ok = true;
            whole.Feed(packed, &ok);
            EXPECT_FALSE(ok) << c.what << " after " << before;
            whole.Feed(Pack(Lit('b') + kEnd + "00000000"), &ok);
            EXPECT_FALSE(ok) << c.what << " after " << before;

            DecodeInPieces(packed, {7, 1, 16}, &ok);
            EXPECT_FALSE(ok) << c.what << " after " << before << " in pieces";
        }
    }
}
