/*
 * Compresses a byte stream into blocks of bit codes that refer back into a history buffer, and
 * decodes such blocks as they arrive in pieces. The compressor gathers input in its history and
 * writes a block when the history is full or when MppcCompressFinal is called. The decompressor
 * rebuilds the same history, so both sides must return to position 0 at the same block ends. Each
 * state has to pass through its Init function first and then carries positions from call to call.
 */
#include "game/net/Codec/Mppc.h"

#include <cstring>

namespace QNET::Codec
{
namespace
{
// Writes codes most significant bit first. Each code is merged into the current
// byte with a 32-bit store, so four bytes from the current byte must be writable.
class BitWriter
{
public:
    BitWriter(uint8_t* out, size_t start)
        : m_Out(out)
        , m_Byte(start)
    {
        // Write merges into the current byte, so its old content has to be cleared first.
        m_Out[m_Byte] = 0;
    }

    void Write(uint32_t code, int bits)
    {
        // The code goes right below the m_Used bits already taken: with 3 used and 9 to write, it
        // is shifted left by 20. m_Used + bits must stay between 1 and 31. The store then also
        // zeroes the byte that becomes current next, which the following merge relies on.
        uint32_t v = (code << (32 - (m_Used + bits))) | (uint32_t(m_Out[m_Byte]) << 24);
        m_Out[m_Byte] = uint8_t(v >> 24);
        m_Out[m_Byte + 1] = uint8_t(v >> 16);
        m_Out[m_Byte + 2] = uint8_t(v >> 8);
        m_Out[m_Byte + 3] = uint8_t(v);
        m_Byte += size_t(m_Used + bits) / 8;
        m_Used = (m_Used + bits) % 8;
    }

    // Values below 0x80 take 8 bits and start with a 0 bit. Others take the bits 10 and then their
    // low seven: 0xC1 becomes 0x141, or 101000001.
    void Literal(uint8_t b)
    {
        if (b < 0x80)
            Write(b, 8);
        else
            Write(0x100 | (b & 0x7F), 9);
    }

    void Copy(uint32_t offset, uint32_t length)
    {
        // The prefixes 1111, 1110 and 110 are followed by 6, 8 and 13 bits. Offset 100 becomes
        // 0xE00 | 36 = 0xE24. The offset must not be 0, since that code marks the end of a block.
        if (offset < 64)
            Write(0x3C0 | offset, 10);
        else if (offset < 320)
            Write(0xE00 | (offset - 64), 12);
        else
            Write(0xC000 | (offset - 320), 16);

        if (length == 3)
        {
            Write(0, 1);
            return;
        }
        // Lengths 2^(k+1) .. 2^(k+2)-1: k one bits, a zero bit, then k+1 bits of length - 2^(k+1).
        int k = 1;
        // Length 10 gives k = 2, because 10 >= 8 but 10 < 16. The prefix is 110 and the rest is 10
        // - 8 = 2 in three bits, so 110010 is written.
        while (length >= (2u << (k + 1)))
            ++k;
        uint32_t prefix = ((1u << k) - 1) << 1;
        Write((prefix << (k + 1)) | (length - (2u << k)), 2 * k + 2);
    }

    // End of block, then zero bits up to the byte boundary.
    void EndBlock()
    {
        Write(0x3C0, 10);
        if (m_Used != 0)
        {
            ++m_Byte;
            m_Used = 0;
        }
    }

    size_t End() const { return m_Byte; }

private:
    uint8_t* m_Out;
    size_t m_Byte;
    int m_Used = 0;
};

// Compresses count bytes of the history from the position as one block.
void CompressRun(MppcCompressorState& st, int32_t count, BitWriter& w)
{
    const uint8_t* h = st.history;
    int32_t i = st.position;
    int32_t end = st.position + count;
    // A match is at least three bytes long, so the last one or two bytes go out as literals below.
    while (end - i > 2)
    {
        uint8_t c = h[i];
        // The table holds one position for each first byte. An entry may be the initial 0 or stem
        // from an earlier filling of the history, so it is only a hint: it must lie before i, and
        // its bytes are compared before use.
        int32_t candidate = st.lastPosition[c];
        st.lastPosition[c] = i;
        if (candidate < i && h[candidate] == h[i] && h[candidate + 1] == h[i + 1] &&
            h[candidate + 2] == h[i + 2])
        {
            int32_t k = 3;
            // The match may run past i into the bytes it is producing: for abcabcabc, position 3
            // matches position 0 for six bytes at offset 3. It stops at the end of the run,
            // because a copy must not cross a block.
            while (i + k < end && h[candidate + k] == h[i + k])
                ++k;
            w.Copy(uint32_t(i - candidate), uint32_t(k));
            i += k;
        }
        else
        {
            w.Literal(h[i]);
            ++i;
        }
    }
    for (; i < end; ++i)
        w.Literal(h[i]);
    w.EndBlock();
    st.position = end;
    st.pending = 0;
}

size_t CompressUpdate(MppcCompressorState& st, const uint8_t* input, size_t length, uint8_t* out, size_t start)
{
    // Room left behind the bytes already compressed and those still waiting. Input that fills it
    // exactly is compressed at once, so the waiting bytes never fill the history between calls.
    size_t free = size_t(kMppcHistorySize - st.position - st.pending);
    if (length < free)
    {
        if (length != 0)
            std::memcpy(st.history + st.position + st.pending, input, length);
        st.pending += int32_t(length);
        return start;
    }
    BitWriter w(out, start);
    std::memcpy(st.history + st.position + st.pending, input, free);
    CompressRun(st, st.pending + int32_t(free), w);
    // The history is full, so the next block starts over at its beginning. The decompressor does
    // the same when it meets a block end at kMppcHistorySize.
    st.position = 0;
    size_t off = free;
    while (length - off >= kMppcHistorySize)
    {
        std::memcpy(st.history, input + off, kMppcHistorySize);
        // Blocks begin on a byte boundary. A new writer at the last end also clears the first byte
        // of the next block.
        w = BitWriter(out, w.End());
        CompressRun(st, kMppcHistorySize, w);
        st.position = 0;
        off += kMppcHistorySize;
    }
    // Less than one full history remains here, and it waits for more input or for
    // MppcCompressFinal.
    std::memcpy(st.history, input + off, length - off);
    st.pending = int32_t(length - off);
    return w.End();
}
} // namespace

void MppcCompressorInit(MppcCompressorState& state)
{
    std::memset(&state, 0, sizeof(state));
}

size_t MppcCompressBound(const MppcCompressorState& state, size_t inputLength)
{
    // At most 9 bits a byte, plus per block an end code, padding and the 4-byte store slack.
    size_t total = inputLength + size_t(state.pending);
    // The two extra blocks allow for a first one cut short by data already in the history and for
    // the closing one from MppcCompressFinal.
    size_t blocks = total / kMppcHistorySize + 2;
    return total * 9 / 8 + blocks * 4 + 8;
}

size_t MppcCompressUpdate(MppcCompressorState& state, const uint8_t* input, size_t length, uint8_t* out,
                          size_t capacity)
{
    // Tested before the state is touched, so the same input can be passed again with a larger
    // buffer. A return of 0 also occurs when the input was merely stored.
    if (capacity < MppcCompressBound(state, length))
        return 0;
    return CompressUpdate(state, input, length, out, 0);
}

size_t MppcCompressFinal(MppcCompressorState& state, const uint8_t* input, size_t length, uint8_t* out,
                         size_t capacity)
{
    if (length == 0 && state.pending == 0)
        return 0;
    if (capacity < MppcCompressBound(state, length))
        return 0;
    size_t written = CompressUpdate(state, input, length, out, 0);
    BitWriter w(out, written);
    // Writes whatever is waiting. If the update has just emptied the history into a block, this
    // adds a block holding only the end code. The position is kept, so later input can still match
    // earlier data.
    CompressRun(state, state.pending, w);
    return w.End();
}

void MppcDecompressorInit(MppcDecompressorState& state)
{
    std::memset(&state, 0, sizeof(state));
}

namespace
{
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t length, int32_t bitOffset)
        : m_Data(data)
        , m_Length(length)
        , m_BitOffset(bitOffset)
    {
    }

    // The next 32 bits from the current bit; bits past the input read as zero.
    uint32_t Peek()
    {
        Normalize();
        const uint8_t* p = m_Data + m_BytePos;
        uint32_t v;
        if (m_BytePos + 4 <= m_Length)
            v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        else
        {
            v = 0;
            for (size_t k = 0; k < 4; ++k)
                v = (v << 8) | (m_BytePos + k < m_Length ? p[k] : 0);
        }
        // The offset is 0 to 7 after Normalize, so at least 25 bits of the window remain usable.
        // The longest length code, 24 bits, fits in one look.
        return v << m_BitOffset;
    }

    void Skip(int bits) { m_BitOffset += bits; }

    void Normalize()
    {
        m_BytePos += size_t(m_BitOffset / 8);
        m_BitOffset %= 8;
    }

    size_t m_BytePos = 0;
    const uint8_t* m_Data;
    size_t m_Length;
    int32_t m_BitOffset;
};
} // namespace

// Decodes as many complete codes as the input holds and returns the number of whole bytes used up.
// The next call's input must start at the first unused byte, because st.bitOffset counts from
// there.
MppcDecodeResult MppcDecompress(MppcDecompressorState& st, const uint8_t* pending, size_t length, MppcSink& sink)
{
    if (st.corrupt)
        return {MppcStatus::kCorrupt, 0};

    BitReader r(pending, length, st.bitOffset);
    int64_t available = int64_t(length) * 8 - st.bitOffset;
    // Starting at 7 means a code is accepted only if at least 8 bits follow it. For one literal
    // and its end code in 3 bytes, the literal brings this to 15 < 24 and is taken. The end code
    // goes beyond 24 and waits for the next call. No data is held back by this, as the end code
    // itself follows the last literal or copy.
    int64_t consumed = 7;
    int32_t start = st.historyPosition;
    MppcStatus status = MppcStatus::kOk;

    while (consumed < available)
    {
        r.Normalize();
        size_t savedBytePos = r.m_BytePos;
        int32_t savedBitOffset = r.m_BitOffset;
        int64_t savedConsumed = consumed;
        auto take = [&](int bits) {
            r.Skip(bits);
            consumed += bits;
        };
        // Goes back to the start of the code being read. The history is written only after the
        // availability check, so nothing else has to be undone.
        auto restore = [&]() {
            r.m_BytePos = savedBytePos;
            r.m_BitOffset = savedBitOffset;
            consumed = savedConsumed;
        };

        uint32_t v = r.Peek();
        if ((v & 0x80000000u) == 0 || (v & 0xC0000000u) == 0x80000000u)
        {
            uint8_t literal;
            if ((v & 0x80000000u) == 0)
            {
                literal = uint8_t(v >> 24);
                take(8);
            }
            else
            {
                literal = uint8_t(0x80 | ((v >> 23) & 0x7F));
                take(9);
            }
            if (consumed >= available)
            {
                restore();
                break;
            }
            if (st.historyPosition >= kMppcHistorySize)
            {
                status = MppcStatus::kCorrupt;
                break;
            }
            st.history[st.historyPosition++] = literal;
            continue;
        }

        uint32_t offset;
        if ((v & 0xF0000000u) == 0xF0000000u)
        {
            offset = (v >> 22) & 0x3F;
            take(10);
        }
        else if ((v & 0xF0000000u) == 0xE0000000u)
        {
            offset = ((v >> 20) & 0xFF) + 64;
            take(12);
        }
        else
        {
            offset = ((v >> 16) & 0x1FFF) + 320;
            take(16);
        }

        if (offset == 0)
        {
            // End of block: skip to the byte boundary, then deliver the block.
            r.Normalize();
            if (r.m_BitOffset != 0)
                take(8 - r.m_BitOffset);
            if (consumed >= available)
            {
                restore();
                break;
            }
            // Delivery comes before the position returns to 0, since later codes overwrite the
            // history from there.
            sink.Append(st.history + start, size_t(st.historyPosition - start));
            if (st.historyPosition == kMppcHistorySize)
                st.historyPosition = 0;
            start = st.historyPosition;
            continue;
        }

        // A second look is needed: offset and length codes together can take 16 + 24 bits, more
        // than one window holds.
        v = r.Peek();
        int ones = 0;
        while (ones < 12 && (v & (0x80000000u >> ones)))
            ++ones;
        uint32_t copyLength;
        if (ones == 0)
        {
            copyLength = 3;
            take(1);
        }
        else if (ones < 12)
        {
            int valueBits = ones + 1;
            // For 110010, ones is 2 and valueBits is 3, so the length is 8 + 2 = 10.
            copyLength = (2u << ones) + ((v >> (32 - (ones + 1) - valueBits)) & ((1u << valueBits) - 1));
            take(2 * ones + 2);
        }
        else
        {
            // Twelve one bits: no length code starts so. Only input that has
            // fully arrived proves it; a prefix waits for more.
            if (consumed - 7 + 12 <= available)
            {
                status = MppcStatus::kCorrupt;
                break;
            }
            restore();
            break;
        }
        if (consumed >= available)
        {
            restore();
            break;
        }
        // The source must not begin before the history, nor the copy run past its end.
        if (uint32_t(st.historyPosition) < offset || st.historyPosition + copyLength > kMppcHistorySize)
        {
            status = MppcStatus::kCorrupt;
            break;
        }
        uint8_t* dst = st.history + st.historyPosition;
        const uint8_t* src = dst - offset;
        if (offset >= copyLength)
            std::memcpy(dst, src, copyLength);
        else
        {
            // Overlapping its own output: byte by byte, so the pattern repeats.
            for (uint32_t k = 0; k < copyLength; ++k)
                dst[k] = src[k];
        }
        st.historyPosition += int32_t(copyLength);
    }

    if (status == MppcStatus::kCorrupt)
    {
        // The mark stays until the state is initialised again, and later calls return at once.
        // Blocks that ended earlier in this call have already reached the sink.
        st.corrupt = 1;
        return {status, 0};
    }
    // Hands over the part of an unfinished block decoded so far. The next call starts at the
    // current history position, so no byte is delivered twice.
    sink.Append(st.history + start, size_t(st.historyPosition - start));
    r.Normalize();
    st.bitOffset = r.m_BitOffset;
    return {status, r.m_BytePos};
}
} // namespace QNET::Codec
