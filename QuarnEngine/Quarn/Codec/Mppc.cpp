#include "QuarnEngine/Quarn/Codec/Mppc.h"

#include <bit>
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
        m_Out[m_Byte] = 0;
    }

    void Write(uint32_t code, int bits)
    {
        uint32_t v = (code << (32 - (m_Used + bits))) | (uint32_t(m_Out[m_Byte]) << 24);
        m_Out[m_Byte] = uint8_t(v >> 24);
        m_Out[m_Byte + 1] = uint8_t(v >> 16);
        m_Out[m_Byte + 2] = uint8_t(v >> 8);
        m_Out[m_Byte + 3] = uint8_t(v);
        m_Byte += size_t(m_Used + bits) / 8;
        m_Used = (m_Used + bits) % 8;
    }

    void Literal(uint8_t b)
    {
        if (b < 0x80)
            Write(b, 8);
        else
            Write(0x100 | (b & 0x7F), 9);
    }

    void Copy(uint32_t offset, uint32_t length)
    {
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
    while (end - i > 2)
    {
        uint8_t c = h[i];
        int32_t candidate = st.lastPosition[c];
        st.lastPosition[c] = i;
        if (candidate < i && h[candidate] == h[i] && h[candidate + 1] == h[i + 1] &&
            h[candidate + 2] == h[i + 2])
        {
            int32_t k = 3;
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
    st.position = 0;
    size_t off = free;
    while (length - off >= kMppcHistorySize)
    {
        std::memcpy(st.history, input + off, kMppcHistorySize);
        w = BitWriter(out, w.End());
        CompressRun(st, kMppcHistorySize, w);
        st.position = 0;
        off += kMppcHistorySize;
    }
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
    size_t blocks = total / kMppcHistorySize + 2;
    return total * 9 / 8 + blocks * 4 + 8;
}

size_t MppcCompressUpdate(MppcCompressorState& state, const uint8_t* input, size_t length, uint8_t* out,
                          size_t capacity)
{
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
    CompressRun(state, state.pending, w);
    return w.End();
}

void MppcDecompressorInit(MppcDecompressorState& state)
{
    std::memset(&state, 0, sizeof(state));
}

namespace
{
// The offset codes by their top four bits: code width, value width, and the value base.
// Widths 8 and 9 are the two literal forms.
struct OffsetForm
{
    uint8_t codeBits;
    uint8_t valueBits;
    uint16_t base;
};
constexpr OffsetForm kOffsetForms[16] = {
    {8, 7, 0},   {8, 7, 0},  {8, 7, 0},  {8, 7, 0},  {8, 7, 0},     {8, 7, 0},     {8, 7, 0},  {8, 7, 0},
    {9, 7, 0x80}, {9, 7, 0x80}, {9, 7, 0x80}, {9, 7, 0x80}, {16, 13, 320}, {16, 13, 320}, {12, 8, 64}, {10, 6, 0},
};

// Length codes with at most three leading one bits (lengths 3 to 31) fit in 8 bits:
// by the 8 bits after the offset code, the length and its code width. Width 0 marks
// the longer codes, which are decoded by counting their one bits.
struct LengthCode
{
    uint16_t length;
    uint8_t bits;
};
struct ShortLengthTable
{
    LengthCode codes[256];
};
constexpr ShortLengthTable MakeShortLengths()
{
    ShortLengthTable t{};
    for (uint32_t top = 0; top < 256; ++top)
    {
        int ones = 0;
        while (ones < 8 && (top & (0x80u >> ones)))
            ++ones;
        if (ones == 0)
            t.codes[top] = {3, 1};
        else if (ones <= 3)
        {
            // ones one bits, a zero bit, then ones + 1 value bits.
            const uint32_t value = (top >> (8 - (2 * ones + 2))) & ((1u << (ones + 1)) - 1);
            t.codes[top] = {uint16_t((2u << ones) + value), uint8_t(2 * ones + 2)};
        }
        else
            t.codes[top] = {0, 0};
    }
    return t;
}
constexpr ShortLengthTable kShortLengths = MakeShortLengths();

// Copies length bytes that start offset bytes back. A copy overlapping its own
// output repeats the pattern, as a byte-by-byte copy would: with offset >= 8 each
// 8-byte step reads only bytes already final; shorter periods double the copied span.
void CopyMatch(uint8_t* history, int32_t position, uint32_t offset, uint32_t length)
{
    uint8_t* dst = history + position;
    const uint8_t* src = dst - offset;
    if (offset >= 8 && uint32_t(position) + length + 8 <= kMppcHistorySize)
    {
        // Up to 7 bytes land past the copy; nothing reads history past the position.
        for (uint32_t k = 0; k < length; k += 8)
        {
            uint64_t t;
            std::memcpy(&t, src + k, 8);
            std::memcpy(dst + k, &t, 8);
        }
        return;
    }
    if (offset >= length)
    {
        std::memcpy(dst, src, length);
        return;
    }
    if (offset == 1)
    {
        std::memset(dst, *src, length);
        return;
    }
    uint32_t span = offset;
    uint32_t done = 0;
    while (done < length)
    {
        uint32_t n = span < length - done ? span : length - done;
        std::memcpy(dst + done, dst + done - span, n);
        done += n;
        if (done + offset >= 2 * span)
            span *= 2;
    }
}

// Literal bytes by the top 9 bits of their code: 0 and seven bits (the ninth bit
// belongs to the next code), or 10 and seven bits for the upper half.
struct LiteralTable
{
    uint8_t bytes[512];
};
constexpr LiteralTable MakeLiterals()
{
    LiteralTable t{};
    for (uint32_t top = 0; top < 512; ++top)
        t.bytes[top] = uint8_t(top < 256 ? top >> 1 : 0x80 | (top & 0x7F));
    return t;
}
constexpr LiteralTable kLiterals = MakeLiterals();

inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// Fills the bit buffer to at least 56 valid bits; bits past the input read as zero.
[[gnu::always_inline]] inline void RefillBitBuffer(uint64_t& buffer, int& count, size_t& next, const uint8_t* in,
                                                   size_t length)
{
    if (next + 8 <= length)
    {
        // Whole bytes up to 56-63 valid bits.
        buffer |= LoadBigEndian64(in + next) >> count;
        next += size_t(63 - count) >> 3;
        count |= 56;
    }
    else
    {
        for (; count <= 56; count += 8, ++next)
            buffer |= uint64_t(next < length ? in[next] : 0) << (56 - count);
    }
}

// The bit reader's state: a 64-bit buffer of the next input bits, first bit in the
// top bit; count bits of it are valid and next is the first byte not yet loaded. The
// bits below the valid ones are either zero or the stream's own next bits, so a
// later load ORs in the same values. hp is the history position.
struct MppcCursor
{
    uint64_t buffer;
    int count;
    size_t next;
    int32_t hp;
};

// Takes the literal at the top of the buffer: 0 and seven bits, or 10 and seven bits.
[[gnu::always_inline]] inline void TakeLiteral(uint64_t& buffer, int& count, uint8_t* history, int32_t& hp)
{
    const int bits = 8 + int(buffer >> 63);
    history[hp++] = kLiterals.bytes[buffer >> 55];
    buffer <<= bits;
    count -= bits;
}

// A buffer at or above this starts with two one bits: a copy or the end of block.
// One compare against it tests the next code's kind.
constexpr uint64_t kCopyCodes = uint64_t(3) << 62;

// Headroom the fast loop keeps before the history end: five literals, or a 16-byte copy store.
constexpr int32_t kFastHistoryLimit = kMppcHistorySize - 32;

// Decodes literals and copies while an 8-byte load at next stays inside the input and
// the history has room: every code taken then has at least 8 more input bits after
// it, as the careful decoder requires, and every store fits. Returns, without
// consuming it, at anything it leaves to the careful decoder: an end of block, a
// length code that no compressor writes, a copy that is near the history end or
// invalid. Kept out of line so that its few locals stay in registers.
[[gnu::noinline]] MppcCursor DecodeFast(MppcCursor c, const uint8_t* in, size_t fastEnd, uint8_t* history)
{
    uint64_t buffer = c.buffer;
    int count = c.count;
    size_t next = c.next;
    int32_t hp = c.hp;
    while (next < fastEnd && hp <= kFastHistoryLimit)
    {
        // One load per round: afterwards at least 56 bits are valid, enough for five
        // literals or one copy (at most 40 bits) with 8 more bits after it.
        buffer |= LoadBigEndian64(in + next) >> count;
        next += size_t(63 - count) >> 3;
        count |= 56;

        if (buffer < kCopyCodes)
        {
            // Up to five literals (45 bits) and the 8 bits after them are in the buffer.
            TakeLiteral(buffer, count, history, hp);
            if (buffer >= kCopyCodes)
                continue;
            TakeLiteral(buffer, count, history, hp);
            if (buffer >= kCopyCodes)
                continue;
            TakeLiteral(buffer, count, history, hp);
            if (buffer >= kCopyCodes)
                continue;
            TakeLiteral(buffer, count, history, hp);
            if (buffer >= kCopyCodes)
                continue;
            TakeLiteral(buffer, count, history, hp);
            continue;
        }

        const OffsetForm form = kOffsetForms[buffer >> 60];
        const uint32_t offset = (uint32_t(buffer >> (64 - form.codeBits)) & ((1u << form.valueBits) - 1)) + form.base;
        const uint64_t w = buffer << form.codeBits;
        const LengthCode lc = kShortLengths.codes[w >> 56];
        uint32_t copyLength = lc.length;
        int lengthBits = lc.bits;
        if (lengthBits == 0) [[unlikely]]
        {
            // 32 or more: n one bits, a zero bit, then n + 1 value bits added to 2^(n+1).
            const int ones = std::countl_one(w);
            if (ones >= 12)
                break;
            copyLength = (2u << ones) + uint32_t((w << (ones + 1)) >> (63 - ones));
            lengthBits = 2 * ones + 2;
        }
        if (offset == 0 || uint32_t(hp) < offset || hp + int32_t(copyLength) > kFastHistoryLimit + 16)
            break;
        uint8_t* dst = history + hp;
        if (offset >= 8)
        {
            // Both 8-byte steps read only final bytes; up to 13 bytes past a short copy
            // are overwritten later, nothing reads history past the position.
            const uint8_t* src = dst - offset;
            uint64_t t;
            std::memcpy(&t, src, 8);
            std::memcpy(dst, &t, 8);
            std::memcpy(&t, src + 8, 8);
            std::memcpy(dst + 8, &t, 8);
            for (uint32_t k = 16; k < copyLength; k += 8)
            {
                std::memcpy(&t, src + k, 8);
                std::memcpy(dst + k, &t, 8);
            }
        }
        else
            CopyMatch(history, hp, offset, copyLength);
        hp += int32_t(copyLength);
        const int bits = form.codeBits + lengthBits;
        buffer <<= bits;
        count -= bits;
    }
    return {buffer, count, next, hp};
}
} // namespace

MppcDecodeResult MppcDecompress(MppcDecompressorState& st, const uint8_t* pending, size_t length, MppcSink& sink)
{
    if (st.corrupt)
        return {MppcStatus::kCorrupt, 0};

    // Bit positions count from the first bit of pending. Plain locals, changed only by
    // inline helpers, so that the compiler keeps the bit reader in registers.
    uint64_t buffer = 0;
    int count = 0;
    size_t next = 0;

    const uint64_t totalBits = uint64_t(length) * 8;
    RefillBitBuffer(buffer, count, next, pending, length);
    buffer <<= st.bitOffset;
    count -= st.bitOffset;
    // Kept in a local: the byte stores into the history may alias the state's fields.
    int32_t hp = st.historyPosition;
    uint8_t* const history = st.history;
    int32_t start = hp;
    MppcStatus status = MppcStatus::kOk;
    // The fast loop loads 8 bytes at next.
    const size_t fastEnd = length >= 8 ? length - 7 : 0;

    for (;;)
    {
        if (next < fastEnd && hp <= kFastHistoryLimit)
        {
            const MppcCursor c = DecodeFast({buffer, count, next, hp}, pending, fastEnd, history);
            buffer = c.buffer;
            count = c.count;
            next = c.next;
            hp = c.hp;
        }

        // The careful decoder: one code, with every input-end and history check.
        // The longest code is 40 bits (16 offset bits, 24 length bits).
        if (count < 40)
            RefillBitBuffer(buffer, count, next, pending, length);
        // A code is taken only when at least 8 more bits follow it.
        const uint64_t pos = uint64_t(next) * 8 - uint64_t(count);
        if (pos + 8 > totalBits)
            break;

        if ((buffer >> 62) != 3)
        {
            // Literals: 0 and seven bits, or 10 and seven bits for the upper half.
            const uint32_t upper = uint32_t(buffer >> 63);
            const int bits = 8 + int(upper);
            if (pos + uint64_t(bits) + 8 > totalBits)
                break;
            if (hp >= kMppcHistorySize)
            {
                status = MppcStatus::kCorrupt;
                break;
            }
            history[hp++] = uint8_t((upper << 7) | (uint32_t(buffer >> (64 - bits)) & 0x7F));
            buffer <<= bits;
            count -= bits;
            continue;
        }

        const OffsetForm form = kOffsetForms[buffer >> 60];
        const uint32_t offset = (uint32_t(buffer >> (64 - form.codeBits)) & ((1u << form.valueBits) - 1)) + form.base;
        const uint64_t afterOffset = pos + form.codeBits;
        if (offset == 0)
        {
            // End of block: skip to the byte boundary, then deliver the block.
            const uint64_t aligned = (afterOffset + 7) & ~uint64_t(7);
            if (aligned + 8 > totalBits)
                break;
            buffer <<= int(aligned - pos);
            count -= int(aligned - pos);
            sink.Append(history + start, size_t(hp - start));
            if (hp == kMppcHistorySize)
                hp = 0;
            start = hp;
            continue;
        }

        // Length codes by their count of leading one bits: n ones, a zero, then n + 1
        // value bits added to 2^(n+1); a lone zero bit means 3.
        const uint64_t w = buffer << form.codeBits;
        const int ones = std::countl_one(w);
        if (ones >= 12)
        {
            // Twelve one bits: no length code starts so. Only input that has
            // fully arrived proves it; a prefix waits for more. A proven one is refused,
            // since waiting at it would stall the connection for good.
            if (afterOffset + 12 <= totalBits)
                status = MppcStatus::kCorrupt;
            break;
        }
        const int valueBits = ones == 0 ? 0 : ones + 1;
        // Shifting by 1 and then 63 - valueBits keeps the shift below 64 when valueBits is 0.
        const uint32_t copyLength =
            (ones == 0 ? 3u : (2u << ones)) + uint32_t(((w << (ones + 1)) >> 1) >> (63 - valueBits));
        const int lengthBits = ones + 1 + valueBits;
        if (afterOffset + uint64_t(lengthBits) + 8 > totalBits)
            break;
        if (uint32_t(hp) < offset || hp + copyLength > kMppcHistorySize)
        {
            // The two histories no longer agree, so every later byte would be wrong: the stream is
            // refused rather than the copy dropped and decoding resumed.
            status = MppcStatus::kCorrupt;
            break;
        }
        CopyMatch(history, hp, offset, copyLength);
        hp += int32_t(copyLength);
        buffer <<= form.codeBits + lengthBits;
        count -= form.codeBits + lengthBits;
    }

    st.historyPosition = hp;
    if (status == MppcStatus::kCorrupt)
    {
        st.corrupt = 1;
        return {status, 0};
    }
    sink.Append(history + start, size_t(hp - start));
    const uint64_t pos = uint64_t(next) * 8 - uint64_t(count);
    st.bitOffset = int32_t(pos & 7);
    return {status, size_t(pos >> 3)};
}
} // namespace QNET::Codec
