/*
 * Copies, converts and scales pixel images one row at a time. BlitImageData reduces the formats,
 * sizes and mode to a set of kind flags, BuildBlitter turns these into a Blitter holding a row
 * routine and channel shifts, and the routine is then called for each destination row with a
 * BlitRow giving pointers and 16.16 fixed-point steps. Known layouts get routines with shifts
 * fixed at compile time; other integer formats use the shifts stored in the Blitter. Non-integer
 * formats go to BlitFloatImageData, unless a plain byte copy is enough.
 */
#include "Runtime/Textures/Blitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// ---- pixel words ----------------------------------------------------------------------------

template <int Bytes>
inline uint32_t ReadPixelWord(const uint8_t* p)
{
    // The word is built low byte first, so channel masks mean the same at each pixel size. Exactly
    // Bytes bytes are read, which keeps the last 3-byte pixel of a row from reading beyond it, and
    // no alignment is needed.
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    else if constexpr (Bytes == 3)
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v; // little-endian host
    }
}

template <int Bytes>
inline void WritePixelWord(uint8_t* p, uint32_t v)
{
    // Mirror of ReadPixelWord: bits above the pixel size are dropped, and a 3-byte write leaves
    // the first byte of the next pixel untouched.
    if constexpr (Bytes == 1)
        p[0] = static_cast<uint8_t>(v);
    else if constexpr (Bytes == 2)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    else if constexpr (Bytes == 3)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

inline uint32_t MoveChannel(uint32_t pixel, const BlitChannel& c)
{
    // SetChannel leaves at most one of the two shifts nonzero. The mask then removes neighbouring
    // channels that were shifted along, and a cleared channel has mask 0 and so contributes
    // nothing.
    return ((pixel >> c.rightShift) << c.leftShift) & c.mask;
}

constexpr int TopBitOf(uint32_t mask)
{
    // Index of the highest set bit, for example 10 for 0x7E0. Zero is handled apart because
    // __builtin_clz is undefined for it.
    return mask ? 31 - __builtin_clz(mask) : -1;
}

// Aligns the top bits of the two masks: zeros fill a wider destination, a narrower one keeps
// the top bits.
void SetChannel(BlitChannel& c, uint32_t sourceMask, uint32_t destinationMask)
{
    // Resetting first means that a channel absent on either side ends up with no shifts and a zero
    // mask, which the row routines treat as nothing to move.
    c = BlitChannel();
    if (sourceMask == 0 || destinationMask == 0)
        return;
    // Red from 0xF800 to 0xFF0000 has top bits 15 and 23, so it moves left by 8 and gets mask
    // 0xF80000: a full 31 becomes 248, not 255. Green from 0xFF00 to 0x7E0 moves right by 5 and
    // keeps its top six bits.
    const int diff = TopBitOf(destinationMask) - TopBitOf(sourceMask);
    c.leftShift = diff >= 1 ? diff : 0;
    c.rightShift = diff < 1 ? -diff : 0;
    c.mask = destinationMask & ((sourceMask >> c.rightShift) << c.leftShift);
}

// ---- luminance weights ----------------------------------------------------------------------

struct LuminanceWeightTable
{
    // Indexed by an 8-bit channel value, then by red, green or blue. Every product is truncated on
    // its own, so 255 gives 76, 149 and 29. Their sum, 254, is the largest possible and still fits
    // in 8 bits.
    uint8_t weights[256][3];
    LuminanceWeightTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            weights[i][0] = static_cast<uint8_t>(static_cast<float>(i) * 0.299f);
            weights[i][1] = static_cast<uint8_t>(static_cast<float>(i) * 0.587f);
            weights[i][2] = static_cast<uint8_t>(static_cast<float>(i) * 0.114f);
        }
    }
};

const LuminanceWeightTable& GetLuminanceWeightTable()
{
    static const LuminanceWeightTable table; // built once, thread-safe
    return table;
}

// ---- known layouts --------------------------------------------------------------------------

enum KnownPixelLayout
{
    // The values index kLayoutMasks and both dimensions of DedicatedTable, and DedicatedTable's
    // constructor names them as the literals 0 to 5. A new or moved layout has to be changed in
    // all of these places together.
    kLayoutRGB332,
    kLayoutRGB565,
    kLayoutBGR24,
    kLayoutARGB1555,
    kLayoutARGB4444,
    kLayoutBGRA32,
    kLayoutCount,
    kLayoutNone = -1,
};

// Pixel size in bits and the channel masks within the pixel word; a mask of 0 means the layout
// lacks that channel.
struct LayoutMasks
{
    int bits;
    uint32_t r, g, b, a;
};

constexpr LayoutMasks kLayoutMasks[kLayoutCount] = {
    {8, 0xE0, 0x1C, 0x03, 0},
    {16, 0xF800, 0x7E0, 0x1F, 0},
    {24, 0xFF0000, 0xFF00, 0xFF, 0},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {16, 0xF00, 0xF0, 0xF, 0xF000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
};

// The whole description must match, not only the masks. Anything else yields kLayoutNone, which
// sends BuildBlitter to the generic routines.
int FindKnownLayout(const PixelFormatDescription& d)
{
    for (int i = 0; i < kLayoutCount; ++i)
    {
        const LayoutMasks& m = kLayoutMasks[i];
        if (d == MakePixelFormatDescription(m.bits, m.r, m.g, m.b, m.a, kPixelFormatInteger))
            return i;
    }
    return kLayoutNone;
}

// Does the work of SetChannel and MoveChannel in one step. With template-constant masks the shifts
// and the combined mask can be folded, leaving only fixed operations on the pixel.
constexpr uint32_t MovedConst(uint32_t pixel, uint32_t sourceMask, uint32_t destinationMask)
{
    if (sourceMask == 0 || destinationMask == 0)
        return 0;
    const int diff = TopBitOf(destinationMask) - TopBitOf(sourceMask);
    const int left = diff >= 1 ? diff : 0, right = diff < 1 ? -diff : 0;
    return ((pixel >> right) << left) & destinationMask & ((sourceMask >> right) << left);
}

// One pixel between two known layouts: fixed shifts and masks, plus the alpha expansions.
template <int S, int D>
inline uint32_t ConvertKnown(uint32_t p)
{
    constexpr LayoutMasks s = kLayoutMasks[S];
    constexpr LayoutMasks d = kLayoutMasks[D];
    // Colours are only moved, never widened by repeating bits. Alpha is treated separately below
    // so that an opaque pixel stays opaque: moving the single bit of ARGB1555 into four bits would
    // give 8 of 15, so it selects 0xF000 or 0 instead. Four-bit alpha is multiplied by 0x11,
    // turning 0xA into 0xAA and 0xF into 0xFF. A source without alpha sets the destination's full
    // alpha mask, which is 0 if there is none.
    uint32_t out = MovedConst(p, s.r, d.r) | MovedConst(p, s.g, d.g) | MovedConst(p, s.b, d.b);
    if constexpr (S == kLayoutARGB1555 && D == kLayoutARGB4444)
        out |= (p & 0x8000) ? 0xF000u : 0u;
    else if constexpr (S == kLayoutARGB1555 && D == kLayoutBGRA32)
        out |= (p & 0x8000) ? 0xFF000000u : 0u;
    else if constexpr (S == kLayoutARGB4444 && D == kLayoutBGRA32)
        out |= ((p >> 12) & 0xF) * 0x11u << 24;
    else if constexpr (s.a == 0)
        out |= d.a;
    else
        out |= MovedConst(p, s.a, d.a);
    return out;
}

// Between two 16-bit layouts without scaling: whole 32-bit words of two pixels where the
// source and destination addresses agree in bit 1, the odd pixels at either end alone.
template <int S, int D>
void DedicatedConvertRow16Pairs(const BlitRow& row)
{
    const uint8_t* src = row.source;
    uint8_t* dst = row.destination;
    int32_t left = row.count;
    // The caller has checked that both addresses agree in bit 1, so for 2-byte aligned rows
    // converting one pixel alone brings source and destination to a 4-byte boundary together.
    if (left > 0 && (reinterpret_cast<uintptr_t>(src) & 2u) != 0)
    {
        WritePixelWord<2>(dst, ConvertKnown<S, D>(ReadPixelWord<2>(src)));
        src += 2;
        dst += 2;
        --left;
    }
    for (; left >= 2; left -= 2, src += 4, dst += 4)
    {
        uint32_t pair;
        std::memcpy(&pair, src, 4);
        // On a little-endian host the low half is the first pixel. Each result stays within 16
        // bits because the destination masks do, so the two halves can be joined without
        // disturbing each other.
        pair = ConvertKnown<S, D>(pair & 0xFFFFu) | (ConvertKnown<S, D>(pair >> 16) << 16);
        std::memcpy(dst, &pair, 4);
    }
    if (left == 1)
        WritePixelWord<2>(dst, ConvertKnown<S, D>(ReadPixelWord<2>(src)));
}

// One routine for each pair of known layouts, with and without horizontal scaling. The Blitter is
// ignored since shifts and masks come from the template arguments.
template <int S, int D, bool Scale>
void DedicatedConvertRow(const Blitter&, const BlitRow& row)
{
    constexpr int sb = kLayoutMasks[S].bits / 8, db = kLayoutMasks[D].bits / 8;
    if constexpr (!Scale && sb == 2 && db == 2)
    {
        // The XOR shows whether the two addresses differ in bit 1. If they do, no leading pixel
        // could align both, and the plain loop below handles the row.
        if (((reinterpret_cast<uintptr_t>(row.source) ^ reinterpret_cast<uintptr_t>(row.destination)) & 2u) == 0)
        {
            DedicatedConvertRow16Pairs<S, D>(row);
            return;
        }
    }
    const uint8_t* src = row.source;
    uint8_t* dst = row.destination;
    uint32_t x = row.xStart;
    for (int32_t i = 0; i < row.count; ++i, dst += db)
    {
        const uint8_t* s;
        if constexpr (Scale)
        {
            // x is a 16.16 position: its upper half selects the source column, and the fraction is
            // ignored, which makes this nearest sampling.
            s = src + static_cast<size_t>(x >> 16) * sb;
            x += row.xStep;
        }
        else
            s = src + static_cast<size_t>(i) * sb;
        WritePixelWord<db>(dst, ConvertKnown<S, D>(ReadPixelWord<sb>(s)));
    }
}

// Equal layouts need no conversion routine. The null entry is tested in BuildBlitter, which then
// falls through to the generic choice.
template <int S, int D>
constexpr BlitRowRoutine PickDedicated(bool scale)
{
    if constexpr (S == D)
        return nullptr;
    else
        return scale ? &DedicatedConvertRow<S, D, true> : &DedicatedConvertRow<S, D, false>;
}

// Fills one source row of the table, expanding over the destination layouts; the last index is 0
// for unscaled and 1 for scaled.
template <int S, size_t... D>
constexpr void FillDedicatedRow(BlitRowRoutine (&table)[kLayoutCount][kLayoutCount][2], std::index_sequence<D...>)
{
    ((table[S][D][0] = PickDedicated<S, static_cast<int>(D)>(false),
      table[S][D][1] = PickDedicated<S, static_cast<int>(D)>(true)),
     ...);
}

struct DedicatedTable
{
    BlitRowRoutine routines[kLayoutCount][kLayoutCount][2] = {};
    DedicatedTable()
    {
        FillDedicatedRow<0>(routines, std::make_index_sequence<kLayoutCount>());
        FillDedicatedRow<1>(routines, std::make_index_sequence<kLayoutCount>());
        FillDedicatedRow<2>(routines, std::make_index_sequence<kLayoutCount>());
        FillDedicatedRow<3>(routines, std::make_index_sequence<kLayoutCount>());
        FillDedicatedRow<4>(routines, std::make_index_sequence<kLayoutCount>());
        FillDedicatedRow<5>(routines, std::make_index_sequence<kLayoutCount>());
    }
};

const DedicatedTable& GetDedicatedTable()
{
    // Built on first use; initialisation of a local static is thread-safe, and the table is only
    // read afterwards.
    static const DedicatedTable table;
    return table;
}

// ---- generic conversion -----------------------------------------------------------------

template <int SB, int DB, bool Scale, bool LuminanceDestination>
void GenericConvertRow(const Blitter& b, const BlitRow& row)
{
    // Fetched once per row, so the static's initialisation check stays out of the pixel loop.
    const LuminanceWeightTable& weights = GetLuminanceWeightTable();
    // Locals: stores through the byte pointer could alias the record, which would make the
    // compiler reload every field for every pixel.
    const BlitChannel red = b.red, green = b.green, blue = b.blue, alpha = b.alpha, luminance = b.luminance;
    const uint32_t fill = b.alphaFill;
    const uint8_t* src = row.source;
    uint8_t* dst = row.destination;
    uint32_t x = row.xStart;
    for (int32_t i = 0; i < row.count; ++i, dst += DB)
    {
        const uint8_t* s;
        if constexpr (Scale)
        {
            s = src + static_cast<size_t>(x >> 16) * SB;
            x += row.xStep;
        }
        else
            s = src + static_cast<size_t>(i) * SB;
        const uint32_t p = ReadPixelWord<SB>(s);
        uint32_t out;
        if constexpr (LuminanceDestination)
        {
            // For a luminance destination BuildBlitter aims red, green and blue at mask 0xFF, so
            // each moved value is a valid index from 0 to 255. The sum is an 8-bit luminance,
            // which the luminance channel then moves to its place in the destination.
            const uint32_t lum = weights.weights[MoveChannel(p, red)][0] + weights.weights[MoveChannel(p, green)][1] +
                                 weights.weights[MoveChannel(p, blue)][2];
            out = MoveChannel(lum, luminance) | MoveChannel(p, alpha) | fill;
        }
        else
            out = MoveChannel(p, red) | MoveChannel(p, green) | MoveChannel(p, blue) | MoveChannel(p, alpha) | fill;
        WritePixelWord<DB>(dst, out);
    }
}

// Channels moved by the same shifts, moved together: ((p >> r) << l) & a | ((p >> r) << l) & b
// is ((p >> r) << l) & (a | b).
struct ShiftGroup
{
    // A mask of 0 marks an unused group. ConvertRow32Grouped takes the number of used groups as a
    // template argument, so those are skipped without a test per pixel.
    uint32_t rightShift, leftShift, mask;
};

// The __restrict pointers promise that source and destination rows do not overlap; the loop may be
// reordered on that basis. Groups are copied to locals so that writes to dst cannot force them to
// be reloaded.
template <int Groups>
void ConvertRow32Grouped(const ShiftGroup (&g)[4], uint32_t fill, const uint8_t* __restrict src,
                         uint8_t* __restrict dst, int32_t count)
{
    const ShiftGroup g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t p;
        std::memcpy(&p, src + static_cast<size_t>(i) * 4, 4);
        uint32_t out = fill;
        if constexpr (Groups > 0)
            out |= ((p >> g0.rightShift) << g0.leftShift) & g0.mask;
        if constexpr (Groups > 1)
            out |= ((p >> g1.rightShift) << g1.leftShift) & g1.mask;
        if constexpr (Groups > 2)
            out |= ((p >> g2.rightShift) << g2.leftShift) & g2.mask;
        if constexpr (Groups > 3)
            out |= ((p >> g3.rightShift) << g3.leftShift) & g3.mask;
        std::memcpy(dst + static_cast<size_t>(i) * 4, &out, 4);
    }
}

// The same conversion between two 4-byte layouts, unscaled: whole words in and out, channels of
// equal shifts merged, so the loop vectorises with as few shifts as the layouts need.
void GenericConvertRow32(const Blitter& b, const BlitRow& row)
{
    const BlitChannel channels[4] = {b.red, b.green, b.blue, b.alpha};
    ShiftGroup groups[4] = {};
    int count = 0;
    for (const BlitChannel& c : channels)
    {
        // Absent channels must not open a group, as that would cost a shift for no output bits.
        if (c.mask == 0)
            continue;
        const uint32_t r = static_cast<uint32_t>(c.rightShift), l = static_cast<uint32_t>(c.leftShift);
        int k = 0;
        // Looks for a group with the same shifts and opens one if there is none. Swapping red and
        // blue between 0xFF0000 and 0xFF needs three groups: right by 16, left by 16, and one
        // unshifted group shared by green and alpha.
        while (k < count && (groups[k].rightShift != r || groups[k].leftShift != l))
            ++k;
        if (k == count)
            groups[count++] = ShiftGroup{r, l, 0};
        groups[k].mask |= c.mask;
    }
    // There are four channels at most, so the default case is exactly four groups. With no groups,
    // the row is simply filled with alphaFill.
    switch (count)
    {
    case 0: ConvertRow32Grouped<0>(groups, b.alphaFill, row.source, row.destination, row.count); break;
    case 1: ConvertRow32Grouped<1>(groups, b.alphaFill, row.source, row.destination, row.count); break;
    case 2: ConvertRow32Grouped<2>(groups, b.alphaFill, row.source, row.destination, row.count); break;
    case 3: ConvertRow32Grouped<3>(groups, b.alphaFill, row.source, row.destination, row.count); break;
    default: ConvertRow32Grouped<4>(groups, b.alphaFill, row.source, row.destination, row.count); break;
    }
}

template <bool Scale, bool Lum, size_t... I>
constexpr auto MakeGenericTable(std::index_sequence<I...>)
{
    return std::array<BlitRowRoutine, 16>{&GenericConvertRow<int(I / 4) + 1, int(I % 4) + 1, Scale, Lum>...};
}

// ---- nearest copy -------------------------------------------------------------------------

template <int B>
void NearestCopyRow(const Blitter&, const BlitRow& row)
{
    // Pixels are copied whole without looking at channels, which is right only when source and
    // destination share a format. The stepping in BlitImageData keeps x >> 16 inside the source
    // row.
    uint32_t x = row.xStart;
    uint8_t* dst = row.destination;
    for (int32_t i = 0; i < row.count; ++i, dst += B, x += row.xStep)
        std::memcpy(dst, row.source + static_cast<size_t>(x >> 16) * B, B);
}

// ---- bilinear -----------------------------------------------------------------------------

inline uint32_t Lerp2D(uint32_t ul, uint32_t ur, uint32_t ll, uint32_t lr, uint32_t fx, uint32_t fy, uint32_t n)
{
    // Blends horizontally, then vertically, flooring after each step; 0 and 255 at half weight
    // give 127. fx and fy lie below n, and with 8-bit samples and n of 65536 the sums stay within
    // 32 bits.
    const uint32_t top = (ul * (n - fx) + ur * fx) / n;
    const uint32_t bottom = (ll * (n - fx) + lr * fx) / n;
    return (top * (n - fy) + bottom * fy) / n;
}

// The four samples of destination pixel at 16.16 position x.
template <int Bytes>
inline void FetchQuad(const BlitRow& row, uint32_t x, uint32_t (&q)[4])
{
    const size_t col = x >> 16;
    // In the last column the right neighbour would lie outside the row, so the column itself is
    // used again. The row below is clamped in the same way by BlitImageData through nextSource.
    const size_t next = static_cast<int64_t>(col) + 1 < row.sourceWidth ? col + 1 : col;
    q[0] = ReadPixelWord<Bytes>(row.source + col * Bytes);
    q[1] = ReadPixelWord<Bytes>(row.source + next * Bytes);
    q[2] = ReadPixelWord<Bytes>(row.nextSource + col * Bytes);
    q[3] = ReadPixelWord<Bytes>(row.nextSource + next * Bytes);
}

// Floored mean of each byte of two words.
inline uint32_t ByteMean(uint32_t a, uint32_t b)
{
    // A sum equals twice the common bits plus the differing bits, so half of it is (a & b) plus
    // half of a ^ b. Clearing each byte's lowest bit first stops the shift from carrying it into
    // the byte below. For 3 and 6 this gives 2 + 2 = 4, the floor of 4.5.
    return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// A row that halves a 4-byte image exactly (every weight one half, no clamped column) when each
// interpolated channel is one whole byte: each byte is then the floored mean of the floored
// means of the upper and the lower pair, as the weighted form computes it, keeping only the
// bytes in outMask. Returns false for any other row.
bool HalvingRow32(const BlitRow& row, uint32_t outMask)
{
    // These are the values that stepping produces when the source is exactly twice the
    // destination: pixel i sits at 2i + 0.5, between columns 2i and 2i + 1. The width test makes
    // sure that column 2i + 1 exists for the last pixel. On false nothing has been written, so the
    // caller can run its weighted loop.
    if (row.xStart != 0x8000u || row.xStep != 0x20000u || (row.yFraction & 0xFFFF) != 0x8000u ||
        static_cast<int64_t>(row.count) * 2 > row.sourceWidth)
        return false;
    const uint8_t* __restrict top = row.source;
    const uint8_t* __restrict bottom = row.nextSource;
    uint8_t* __restrict dst = row.destination;
    const int32_t count = row.count;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels out per step: the left and right samples of each pair taken apart by a
    // shuffle, then the same means on whole registers.
    const __m128i low = _mm_set1_epi32(static_cast<int>(0xFEFEFEFEu));
    const __m128i keep = _mm_set1_epi32(static_cast<int>(outMask));
    // ByteMean on four pixels at once. The 32-bit addition cannot carry between bytes, since each
    // byte's mean is at most 255.
    auto mean = [low](__m128i a, __m128i b) {
        return _mm_add_epi32(_mm_and_si128(a, b), _mm_srli_epi32(_mm_and_si128(_mm_xor_si128(a, b), low), 1));
    };
    // Eight consecutive source pixels are split into the four even ones (left) and the four odd
    // ones (right). The float casts only reinterpret bits to reach the two-register shuffle; no
    // value is converted.
    auto pairs = [](const uint8_t* p, __m128i& left, __m128i& right) {
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    // A step reads 32 bytes from each source row and writes 16. Stopping at i + 4 <= count keeps
    // both within the row, and the unaligned loads and stores put no demand on the addresses.
    for (; i + 4 <= count; i += 4)
    {
        __m128i ul, ur, ll, lr;
        pairs(top + static_cast<size_t>(i) * 8, ul, ur);
        pairs(bottom + static_cast<size_t>(i) * 8, ll, lr);
        const __m128i out = _mm_and_si128(mean(mean(ul, ur), mean(ll, lr)), keep);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(i) * 4), out);
    }
#endif
    // Finishes the last zero to three pixels, or the whole row without SSE2. Each copy of 8 bytes
    // fetches a left and right pair, and the order of means matches the vector loop so both give
    // the same result.
    for (; i < count; ++i)
    {
        uint32_t q[4];
        std::memcpy(&q[0], top + static_cast<size_t>(i) * 8, 8);
        std::memcpy(&q[2], bottom + static_cast<size_t>(i) * 8, 8);
        const uint32_t out = ByteMean(ByteMean(q[0], q[1]), ByteMean(q[2], q[3])) & outMask;
        std::memcpy(dst + static_cast<size_t>(i) * 4, &out, 4);
    }
    return true;
}

// Interpolates each channel on its own bits with weights of WeightBits bits (the top bits of
// the fractions). ARGB1555 takes the alpha bit of the upper-left sample.
template <int L, int WeightBits>
void DedicatedBilinearRow(const Blitter&, const BlitRow& row)
{
    constexpr LayoutMasks m = kLayoutMasks[L];
    constexpr int bytes = m.bits / 8;
    constexpr uint32_t n = 1u << WeightBits;
    // A zero mask is skipped in the channel loop. The alpha of ARGB1555 is put to zero here
    // because its single bit is copied rather than blended.
    constexpr uint32_t masks[4] = {m.r, m.g, m.b, L == kLayoutARGB1555 ? 0u : m.a};
    // With 8 weight bits the fraction 0x8000 becomes 128 of 256, exactly one half, so the halving
    // row gives the same pixels as the loop below.
    if constexpr (L == kLayoutBGRA32 && WeightBits == 8)
    {
        if (HalvingRow32(row, 0xFFFFFFFFu))
            return;
    }
    const uint32_t fy = (row.yFraction & 0xFFFF) >> (16 - WeightBits);
    uint32_t x = row.xStart;
    uint8_t* dst = row.destination;
    for (int32_t i = 0; i < row.count; ++i, dst += bytes, x += row.xStep)
    {
        const uint32_t fx = (x & 0xFFFF) >> (16 - WeightBits);
        uint32_t q[4];
        FetchQuad<bytes>(row, x, q);
        uint32_t out = 0;
        for (uint32_t mask : masks)
        {
            if (!mask)
                continue;
            // __builtin_ctz is undefined for 0, hence the skip above. Shifting down gives the
            // channel's own range: 565 green samples of 0 and 63 at weight 16 of 32 blend to 31,
            // which returns to bit 5 as 0x3E0.
            const int low = __builtin_ctz(mask);
            out |= (Lerp2D((q[0] & mask) >> low, (q[1] & mask) >> low, (q[2] & mask) >> low, (q[3] & mask) >> low, fx,
                           fy, n)
                    << low) &
                   mask;
        }
        if constexpr (L == kLayoutARGB1555)
            out |= q[0] & 0x8000;
        WritePixelWord<bytes>(dst, out);
    }
}

// Each channel moved to 8 bits (top bit at bit 7), interpolated with 16-bit weights and moved
// back; channels narrower than 8 bits lose the interpolated low bits.
template <int Bytes>
void GenericBilinearRow(const Blitter& b, const BlitRow& row)
{
    // Expects the channels that BuildBlitter aimed at 0xFF from the source masks. The output goes
    // back into the source's layout, so this routine serves only scaling without conversion.
    const BlitChannel* channels[4] = {&b.red, &b.green, &b.blue, &b.alpha};
    const uint32_t sourceMasks[4] = {b.source.redMask, b.source.greenMask, b.source.blueMask, b.source.alphaMask};
    if constexpr (Bytes == 4)
    {
        // Every interpolated channel one whole byte of the pixel: the halving row applies.
        uint32_t outMask = 0;
        bool bytes = true;
        for (int k = 0; k < 4; ++k)
        {
            // An absent channel does not rule out the halving row. Its bits stay out of outMask
            // and are written as 0, as the weighted loop would leave them.
            if (!channels[k]->mask)
                continue;
            const uint32_t m = sourceMasks[k];
            bytes = bytes && (m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u);
            outMask |= m;
        }
        if (bytes && HalvingRow32(row, outMask))
            return;
    }
    const uint32_t fy = row.yFraction & 0xFFFF;
    uint32_t x = row.xStart;
    uint8_t* dst = row.destination;
    for (int32_t i = 0; i < row.count; ++i, dst += Bytes, x += row.xStep)
    {
        const uint32_t fx = x & 0xFFFF;
        uint32_t q[4];
        FetchQuad<Bytes>(row, x, q);
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k)
        {
            const BlitChannel* c = channels[k];
            if (!c->mask)
                continue;
            // Weights of 16 bits are used whole here, so n is 65536.
            const uint32_t v = Lerp2D(MoveChannel(q[0], *c), MoveChannel(q[1], *c), MoveChannel(q[2], *c),
                                      MoveChannel(q[3], *c), fx, fy, 65536);
            // Back from bit 7 to the channel's own place.
            out |= ((v >> c->leftShift) << c->rightShift) & sourceMasks[k];
        }
        WritePixelWord<Bytes>(dst, out);
    }
}
}

const uint8_t* GetLuminanceWeights(int value)
{
    // Only the low 8 bits of value count, so 256 reads the entry for 0. The result points at the
    // red, green and blue weights in the static table, which the caller must not free.
    return GetLuminanceWeightTable().weights[value & 0xFF];
}

// d is the destination and s the source. When no routine fits, it returns without assigning
// rowRoutine, and BlitImageData tests that pointer before drawing.
Blitter BuildBlitter(const PixelFormatDescription& d, const PixelFormatDescription& s, uint32_t kind)
{
    Blitter b;
    if (d.GetBitsPerPixel() > 32 || s.GetBitsPerPixel() > 32)
        return b;
    b.kind = kind;
    b.destination = d;
    b.source = s;
    const int sourceLayout = FindKnownLayout(s);
    const int destinationLayout = FindKnownLayout(d);
    const int sb = s.GetBytesPerPixel(), db = d.GetBytesPerPixel();
    // Pixel sizes from 1 to 4 bytes keep the later table indices, such as sb - 1, within bounds.
    if (sb < 1 || sb > 4 || db < 1 || db > 4)
        return b;

    // Exactly this flag means scaling between equal formats, so the pixel size alone picks the
    // routine.
    if (kind == kBlitScale)
    {
        static constexpr BlitRowRoutine kNearest[4] = {&NearestCopyRow<1>, &NearestCopyRow<2>, &NearestCopyRow<3>,
                                                       &NearestCopyRow<4>};
        b.rowRoutine = kNearest[sb - 1];
        return b;
    }

    if (kind == (kBlitScale | kBlitBilinear))
    {
        // Formats are equal here too, so the source layout is enough. The second template argument
        // is the number of weight bits, smaller for the layouts with narrower channels. Other
        // layouts, RGB332 among them, take the generic path with 16-bit weights.
        switch (sourceLayout)
        {
        case kLayoutRGB565: b.rowRoutine = &DedicatedBilinearRow<kLayoutRGB565, 5>; return b;
        case kLayoutARGB1555: b.rowRoutine = &DedicatedBilinearRow<kLayoutARGB1555, 5>; return b;
        case kLayoutARGB4444: b.rowRoutine = &DedicatedBilinearRow<kLayoutARGB4444, 4>; return b;
        case kLayoutBGR24: b.rowRoutine = &DedicatedBilinearRow<kLayoutBGR24, 8>; return b;
        case kLayoutBGRA32: b.rowRoutine = &DedicatedBilinearRow<kLayoutBGRA32, 8>; return b;
        default: break;
        }
        // Luminance is carried in the blue mask, so it is interpolated once. Red and green are not
        // set up, and the row routine skips channels whose mask is 0.
        if (s.IsLuminance())
            SetChannel(b.blue, s.blueMask, 0xFF);
        else
        {
            SetChannel(b.red, s.redMask, 0xFF);
            SetChannel(b.green, s.greenMask, 0xFF);
            SetChannel(b.blue, s.blueMask, 0xFF);
        }
        SetChannel(b.alpha, s.alphaMask, 0xFF);
        static constexpr BlitRowRoutine kBilinear[4] = {&GenericBilinearRow<1>, &GenericBilinearRow<2>,
                                                        &GenericBilinearRow<3>, &GenericBilinearRow<4>};
        b.rowRoutine = kBilinear[sb - 1];
        return b;
    }

    if (!(kind & kBlitConvert))
        return b;
    const bool scale = (kind & kBlitScale) != 0;
    if (sourceLayout != kLayoutNone && destinationLayout != kLayoutNone)
    {
        // The entry is null when both layouts are the same; the generic routines below then take
        // over.
        b.rowRoutine = GetDedicatedTable().routines[sourceLayout][destinationLayout][scale ? 1 : 0];
        if (b.rowRoutine)
            return b;
    }
    // A luminance-kind source gives its luminance to red, green and blue alike.
    const uint32_t sr = s.IsLuminance() ? s.blueMask : s.redMask;
    const uint32_t sg = s.IsLuminance() ? s.blueMask : s.greenMask;
    const uint32_t sbl = s.blueMask;
    const bool luminanceDestination = d.IsLuminance();
    if (luminanceDestination)
    {
        // Two stages: each colour is first brought to 8 bits to index the weight table, then the
        // resulting 8-bit luminance is moved to the destination's blue mask.
        SetChannel(b.red, sr, 0xFF);
        SetChannel(b.green, sg, 0xFF);
        SetChannel(b.blue, sbl, 0xFF);
        SetChannel(b.luminance, 0xFF, d.blueMask);
    }
    else
    {
        SetChannel(b.red, sr, d.redMask);
        SetChannel(b.green, sg, d.greenMask);
        SetChannel(b.blue, sbl, d.blueMask);
    }
    SetChannel(b.alpha, s.alphaMask, d.alphaMask);
    // A source without alpha yields opaque pixels if the destination has alpha. If it has none
    // either, the fill is 0.
    b.alphaFill = s.alphaMask == 0 ? d.alphaMask : 0;
    static constexpr auto kColor = MakeGenericTable<false, false>(std::make_index_sequence<16>());
    static constexpr auto kColorScaled = MakeGenericTable<true, false>(std::make_index_sequence<16>());
    static constexpr auto kLum = MakeGenericTable<false, true>(std::make_index_sequence<16>());
    static constexpr auto kLumScaled = MakeGenericTable<true, true>(std::make_index_sequence<16>());
    // Must agree with the order in MakeGenericTable: a 3-byte source and a 4-byte destination give
    // 2 * 4 + 3 = 11.
    const int index = (sb - 1) * 4 + (db - 1);
    if (!luminanceDestination && !scale && sb == 4 && db == 4)
    {
        b.rowRoutine = &GenericConvertRow32;
        return b;
    }
    b.rowRoutine = luminanceDestination ? (scale ? kLumScaled : kLum)[index] : (scale ? kColorScaled : kColor)[index];
    return b;
}

void BlitImageData(const BlitSurface& D, const BlitSurface& S, ImageBlitMode mode)
{
    (void)GetLuminanceWeightTable();
    if (D.width <= 0 || D.height <= 0 || !D.data || S.width <= 0 || S.height <= 0 || !S.data)
        return;
    // A scaling mode with equal sizes sets no scale flag and so becomes a plain copy or
    // conversion.
    const bool sizesDiffer = D.width != S.width || D.height != S.height;
    const bool convert = !(S.format == D.format);
    uint32_t kind = (convert ? kBlitConvert : 0u);
    if (mode == ImageBlitMode::NearestScale && sizesDiffer)
        kind |= kBlitScale;
    if (mode == ImageBlitMode::BilinearScale && sizesDiffer)
        kind |= kBlitScale | kBlitBilinear;

    // Equal formats without scaling are copied as bytes, before the integer test, so float images
    // take this path as well. Sizes may still differ when the mode asks for no scaling; only the
    // common top-left area, by stored row order, is then written.
    if (kind == 0)
    {
        const int rows = std::min(D.height, S.height);
        const size_t bytes = static_cast<size_t>(std::min(D.width, S.width)) * D.format.GetBytesPerPixel();
        for (int y = 0; y < rows; ++y)
            std::memmove(D.data + static_cast<ptrdiff_t>(y) * D.rowBytes, S.data + static_cast<ptrdiff_t>(y) * S.rowBytes,
                         bytes);
        return;
    }
    if (!D.format.IsInteger() || !S.format.IsInteger())
    {
        BlitFloatImageData(D, S, mode);
        return;
    }
    // Bilinear routines write the source's format, so a conversion with scaling falls back to
    // nearest sampling. The flag has to go before BuildBlitter and before stepping, which both
    // choose by it.
    if (kind & kBlitConvert)
        kind &= ~kBlitBilinear;
    const Blitter b = BuildBlitter(D.format, S.format, kind);
    if (!b.rowRoutine)
        return;

    BlitRow row;
    row.sourceWidth = S.width;
    if (!(kind & kBlitScale))
    {
        // Without scaling, rows and columns map one to one, and the smaller of the two sizes
        // bounds each direction. The routines chosen for this case do not read nextSource.
        const int rows = std::min(D.height, S.height);
        row.count = std::min(D.width, S.width);
        for (int y = 0; y < rows; ++y)
        {
            row.destination = D.data + static_cast<ptrdiff_t>(y) * D.rowBytes;
            row.source = S.data + static_cast<ptrdiff_t>(y) * S.rowBytes;
            row.nextSource = row.source;
            b.rowRoutine(b, row);
        }
        return;
    }

    const bool bilinear = (kind & kBlitBilinear) != 0;
    auto stepping = [bilinear](int sourceSize, int destinationSize, uint32_t& start, uint32_t& step) {
        const uint32_t s = static_cast<uint32_t>(sourceSize), d = static_cast<uint32_t>(destinationSize);
        if (!bilinear)
        {
            // Samples the middle of each destination pixel's span. From 4 to 8 the step is 0.5 and
            // the start 0.25, giving columns 0, 0, 1, 1 and so on. The last position stays below
            // the source size. The product is 32 bits wide, so source sizes have to be below
            // 65536.
            step = (s * 65536u) / d;
            start = step >> 1;
        }
        else if (d < s)
        {
            step = (s * 65536u) / d;
            // The half pixel is subtracted because blending works between sample centres: 8 to 4
            // gives step 2 and start 0.5, an even blend of columns 0 and 1. Since d < s, the step
            // is at least 65536 and the subtraction cannot wrap.
            start = (step >> 1) - 32768u;
        }
        else
        {
            start = 0;
            // Enlarging pins the first and last samples to the source's edges: 2 to 3 gives
            // positions 0, 0.5 and 1. An axis of unchanged size gets a step of exactly 1, and the
            // inner test avoids dividing by zero for a single pixel.
            step = (s * 65536u - 65536u) / (d > 1 ? d - 1 : 1);
        }
    };
    uint32_t yStart, yStep;
    // The axes are stepped separately, so one may shrink while the other grows.
    stepping(S.width, D.width, row.xStart, row.xStep);
    stepping(S.height, D.height, yStart, yStep);
    row.count = D.width;
    for (int i = 0; i < D.height; ++i)
    {
        const uint32_t y = yStart + static_cast<uint32_t>(i) * yStep;
        // The clamp keeps the row inside the image, and on the last row nextSource repeats the row
        // itself, so a bilinear routine can always read two rows.
        const int sourceRow = std::min<int>(static_cast<int>(y >> 16), S.height - 1);
        row.source = S.data + static_cast<ptrdiff_t>(sourceRow) * S.rowBytes;
        row.nextSource = sourceRow + 1 < S.height ? row.source + S.rowBytes : row.source;
        row.yFraction = y & 0xFFFF;
        row.destination = D.data + static_cast<ptrdiff_t>(i) * D.rowBytes;
        b.rowRoutine(b, row);
    }
}
