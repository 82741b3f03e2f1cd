/*
 * Turns block-compressed textures (DXT, ETC1, ETC2, PVRTC) into RGBA32 pixels on the processor,
 * and repacks compressed blocks without decoding them. The entry point checks the sizes and the
 * source length, then picks a decoder by format. The DXT, ETC1 and ETC2 paths decode one block
 * into a 64-byte scratch buffer, row after row, and StoreBlock clips it into the destination.
 * PVRTC can't work block by block, since each pixel blends colours from four neighbouring blocks,
 * so it writes its pixels directly. The decoders keep no state between calls, and destination
 * widths are in pixels, with rows tightly packed at four bytes a pixel.
 */
#include "Runtime/Textures/TextureDecompression.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Widens 5-6-5 colour to 8 bits a channel by repeating the top bits below the value, so the full
// range is reached: 5-bit 31 becomes 248 + 7 = 255, and 16 becomes 128 + 4 = 132.
void Color565(unsigned v, uint8_t out[4])
{
    const unsigned r = (v >> 11) & 31u, g = (v >> 5) & 63u, b = v & 31u;
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour part of a DXT block; four-colour mode always for DXT3 and DXT5.
void DecodeColorBlock(const uint8_t* block, uint8_t out[64], bool allowThreeColor)
{
    // Both endpoints are little-endian, and their raw 16-bit values are kept because their order,
    // not their expanded colours, selects the palette mode below.
    const unsigned c0 = static_cast<unsigned>(block[0] | (block[1] << 8));
    const unsigned c1 = static_cast<unsigned>(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Color565(c0, palette[0]);
    Color565(c1, palette[1]);
    if (c0 > c1 || !allowThreeColor)
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        // Three-colour mode: entry 2 is the plain average of the endpoints and entry 3 is
        // transparent black. DXT1 stores its one-bit alpha this way.
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    const uint32_t bits = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                          (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    // Two bits a pixel, row by row from the lowest bits: pixel 5 (x 1, y 1) takes bits 10 and 11.
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + 4 * i, palette[(bits >> (2 * i)) & 3u], 4);
}

int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Brightness offsets added equally to red, green and blue. The row is the 3-bit table number of a
// half block and the column is the pixel's (msb << 1) | lsb index, so columns 2 and 3 are the
// negatives of 0 and 1.
const int kEtcModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},
                                 {13, 42, -13, -42},   {18, 60, -18, -60},   {24, 80, -24, -80},
                                 {33, 106, -33, -106}, {47, 183, -47, -183}};

// Colour offsets for the T and H modes of ETC2, selected by a 3-bit index.
const int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// Alpha offsets for EAC blocks: the row comes from the block's 4-bit table number and the column
// from the pixel's 3-bit index. They are scaled by the block's multiplier before use.
const int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// Puts the first byte of the block into bits 63 to 56, so the bit numbers used in the ETC2 and EAC
// decoders count down from the start of the block.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Extracts bits high down to low, both included: Bits(v, 58, 56) gives three bits. The range must
// be narrower than 64 bits for the shift to be defined, and the result is cut to 32 bits.
inline uint32_t Bits(uint64_t v, int high, int low)
{
    return static_cast<uint32_t>((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

// Multiplying by 17 repeats the four bits in both halves of the byte: 15 gives 255 and 8 gives
// 136.
inline int Extend4(uint32_t v)
{
    return static_cast<int>(v * 17);
}

inline int Extend5(uint32_t v)
{
    return static_cast<int>((v << 3) | (v >> 2));
}

inline int Extend6(uint32_t v)
{
    return static_cast<int>((v << 2) | (v >> 4));
}

inline int Extend7(uint32_t v)
{
    return static_cast<int>((v << 1) | (v >> 6));
}

// Index of pixel i (column-major in the block) as (msb << 1) | lsb.
inline int PixelIndex(uint64_t block, int i)
{
    // The two index bits of a pixel lie in separate planes: the low bits in 0 to 15, the high bits
    // in 16 to 31.
    return static_cast<int>((((block >> (i + 16)) & 1) << 1) | ((block >> i) & 1));
}

inline uint8_t* BlockPixel(uint8_t out[64], int i)
{
    return out + 4 * ((i % 4) * 4 + i / 4); // i: x = i / 4, y = i % 4
}

// Writes a decoded 4 x 4 block at block (bx, by), only pixels inside the destination.
void StoreBlock(const uint8_t pixels[64], int bx, int by, uint8_t* destination, int destinationWidth,
                int destinationHeight)
{
    // Rows are clipped at the bottom and columns at the right: with a destination 6 pixels wide,
    // block column 1 starts at x = 4 and copies only 2 pixels a row. The 64-bit positions keep the
    // products from overflowing int.
    for (int row = 0; row < 4; ++row)
    {
        const int64_t y = int64_t(by) * 4 + row;
        if (y >= destinationHeight)
            break;
        const int64_t x0 = int64_t(bx) * 4;
        const int64_t count = std::min<int64_t>(4, destinationWidth - x0);
        if (count <= 0)
            return;
        std::memcpy(destination + (y * destinationWidth + x0) * 4, pixels + row * 16, static_cast<size_t>(count) * 4);
    }
}

// ---- PVRTC --------------------------------------------------------------------------------

struct PvrColor
{
    // As unpacked, r, g and b hold 0 to 31 and a holds 0 to 15; the interpolation in DecodePVRTC
    // widens them to 8 bits.
    int r, g, b, a;
};

// Colour A (low half, bit 0 is the mode flag) and colour B (high half): 5-bit colour, 4-bit alpha.
void UnpackPVRTCColours(uint32_t word, PvrColor& a, PvrColor& b)
{
    // The top bit of each half marks an opaque colour, which gets alpha 15. Otherwise the half
    // holds a 3-bit alpha, doubled so that it reaches 14 at most, and narrower colour channels
    // that are widened to 5 bits by repeating their top bits: 9 becomes 18 + 1 = 19.
    const uint32_t hi = word >> 16, lo = word & 0xFFFF;
    if (hi & 0x8000)
        b = {int((hi >> 10) & 31), int((hi >> 5) & 31), int(hi & 31), 15};
    else
    {
        const int r = int((hi >> 8) & 15), g = int((hi >> 4) & 15), bl = int(hi & 15);
        b = {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (bl << 1) | (bl >> 3), int((hi >> 12) & 7) << 1};
    }
    if (lo & 0x8000)
    {
        // Blue of colour A has one bit less than in colour B because bit 0 of the word is the mode
        // flag. It is widened to the same 5-bit range, so both colours can be interpolated alike.
        const int bl = int((lo >> 1) & 15);
        a = {int((lo >> 10) & 31), int((lo >> 5) & 31), (bl << 1) | (bl >> 3), 15};
    }
    else
    {
        const int r = int((lo >> 8) & 15), g = int((lo >> 4) & 15), bl = int((lo >> 1) & 7);
        a = {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (bl << 2) | (bl >> 1), int((lo >> 12) & 7) << 1};
    }
}

uint32_t ReadLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Rounds down to a whole power. The argument must not be 0, for which __builtin_clz is undefined;
// DecodePVRTC passes block counts of at least 2.
int Log2(uint32_t v)
{
    return 31 - __builtin_clz(v);
}

// Spreads the low bits of the row over the even address bits: 3 becomes binary 101, which is 5.
uint32_t TwiddleBlockY(uint32_t by, int interleaved)
{
    uint32_t v = 0;
    for (int k = 0; k < interleaved; ++k)
        v |= ((by >> k) & 1u) << (2 * k);
    return v;
}

// Spreads the low bits of the column over the odd address bits, so it can be added to the row's
// part without a carry: 3 becomes binary 1010, which is 10.
uint32_t TwiddleBlockX(uint32_t bx, int interleaved)
{
    uint32_t v = 0;
    for (int k = 0; k < interleaved; ++k)
        v |= ((bx >> k) & 1u) << (2 * k + 1);
    return v;
}

// The interleaved bits of both coordinates, then the high bits of the longer one.
uint32_t TwiddleAddress(uint32_t bx, uint32_t by, uint32_t xBlocks, uint32_t yBlocks)
{
    // Both counts must be powers of two. With 8 x 4 blocks, two bits of each coordinate are
    // interleaved: for bx = 5, by = 2 the row gives 4, the column 2, and the remaining high bit of
    // bx adds 16, so the block is number 22. In a square image the high part is 0.
    const int interleaved = Log2(std::min(xBlocks, yBlocks));
    uint32_t address = TwiddleBlockY(by, interleaved) + TwiddleBlockX(bx, interleaved);
    const uint32_t high = (xBlocks > yBlocks ? bx : by) >> interleaved;
    return address | (high << (2 * interleaved));
}

// Modulation of a 2 x 2 group of blocks, indexed [row][column]. The 16 columns fit two 8-pixel
// blocks of the 2 bpp formats; 4 bpp uses only the first 8.
struct PvrModulation
{
    int value[8][16];
    int mode[8][16];
};

// Unpacks one block's 32 modulation bits at its place in the table, low bits first. All three
// layouts use up exactly 32 bits: 16 pixels of 2 bits, 32 pixels of 1 bit, or a checkerboard of 16
// pixels of 2 bits among 32.
void UnpackModulation(uint32_t modulation, bool modeFlag, bool twoBpp, int tableX, int tableY, PvrModulation& t)
{
    const int blockWidth = twoBpp ? 8 : 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < blockWidth; ++x)
        {
            int& value = t.value[tableY + y][tableX + x];
            t.mode[tableY + y][tableX + x] = modeFlag ? 1 : 0;
            if (!twoBpp)
            {
                value = static_cast<int>(modulation & 3u);
                modulation >>= 2;
            }
            else if (modeFlag)
            {
                if (((x + y) & 1) == 0)
                {
                    value = static_cast<int>(modulation & 3u);
                    modulation >>= 2;
                }
                else
                    value = 0; // interpolated from its neighbours
            }
            else
            {
                // One bit can only choose an end of the scale, so it is stored as 0 or 3, which
                // kStandardWeights maps to pure colour A or pure colour B. The lookup is thereby
                // the same as for two-bit values.
                value = (modulation & 1u) ? 3 : 0;
                modulation >>= 1;
            }
        }
}

// Share of colour B in eighths, by stored modulation value.
const int kStandardWeights[4] = {0, 3, 5, 8};
// Used by 4 bpp blocks with the mode flag. Values 1 and 2 both mean an even mix, and DecodePVRTC
// also clears the alpha for 2.
const int kPunchThroughWeights[4] = {0, 4, 4, 8};
}

// Without alpha the three-colour mode still applies, so its transparent black entry comes out as
// opaque black.
void DecodeDXT1Block(const uint8_t* block, uint8_t out[64], bool withAlpha)
{
    DecodeColorBlock(block, out, true);
    if (!withAlpha)
        for (int i = 0; i < 16; ++i)
            out[4 * i + 3] = 255;
}

void DecodeDXT3Block(const uint8_t* block, uint8_t out[64])
{
    DecodeColorBlock(block + 8, out, false);
    for (int i = 0; i < 16; ++i)
    {
        // The first 8 bytes hold 4-bit alphas, the low nibble first; times 17 spreads them over 0
        // to 255. This runs after the colour decoding, which sets every alpha to 255.
        const unsigned nibble = (block[i / 2] >> (4 * (i & 1))) & 15u;
        out[4 * i + 3] = static_cast<uint8_t>(nibble * 17u);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint8_t out[64])
{
    DecodeColorBlock(block + 8, out, false);
    const unsigned a0 = block[0], a1 = block[1];
    unsigned alphas[8] = {a0, a1};
    // The order of the two endpoints picks the ramp. With 255 and 0 there are six steps between
    // them, the first (6 * 255) / 7 = 218. With 0 and 255 there are four steps, the first 51, and
    // the last two entries are fixed at 0 and 255.
    if (a0 > a1)
        for (unsigned i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (unsigned i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 48 index bits are gathered into one value because 3-bit indices cross byte borders:
    // pixel 2 uses bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[4 * i + 3] = static_cast<uint8_t>(alphas[(bits >> (3 * i)) & 7u]);
}

void DecodeETC1Block(const uint8_t* block, uint8_t out[64])
{
    const bool diff = block[3] & 2;
    const bool flip = block[3] & 1;
    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        if (diff)
        {
            // Differential mode: a 5-bit base and a signed 3-bit difference for the second half.
            // Byte 0x87 gives base 16 and difference 7 - 8 = -1, so the halves start from 16 and
            // 15, widened to 132 and 123.
            const int v = block[c] >> 3;
            int d = block[c] & 7;
            if (d >= 4)
                d -= 8;
            const int v2 = v + d;
            base[0][c] = (v << 3) | (v >> 2);
            // A sum outside 0-31 is not valid ETC1; decode it as GL drivers do (low byte).
            base[1][c] = ((v2 * 8) | (v2 >> 2)) & 0xFF;
        }
        else
        {
            // Individual mode: each half has its own 4-bit colour, the high nibble for the first
            // half and the low nibble for the second.
            base[0][c] = (block[c] >> 4) * 17;
            base[1][c] = (block[c] & 15) * 17;
        }
    }
    const int table[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    const uint32_t high = static_cast<uint32_t>((block[4] << 8) | block[5]);
    const uint32_t low = static_cast<uint32_t>((block[6] << 8) | block[7]);
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            // Index bits run down the columns, unlike the row order of the output, so bit and
            // output offset are computed separately.
            const int bit = x * 4 + y;
            // Flip splits the block into a top and a bottom half; otherwise the halves are left
            // and right.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = static_cast<int>((((high >> bit) & 1u) << 1) | ((low >> bit) & 1u));
            const int modifier = kEtcModifiers[table[sub]][index];
            uint8_t* p = out + 4 * (y * 4 + x);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(Clamp255(base[sub][c] + modifier));
            p[3] = 255;
        }
    }
}

void DecodeETC2Block(const uint8_t* data, uint8_t out[64], bool punchThrough)
{
    const uint64_t block = ReadBigEndian64(data);
    const bool diffBit = (block >> 33) & 1;
    // Punch-through blocks reuse the differential bit as their opaque flag. They have no
    // individual mode, so they are decoded as differential whatever the bit says.
    const bool opaque = punchThrough ? diffBit : true;
    const bool differential = punchThrough || diffBit;
    const bool flip = (block >> 32) & 1;
    // Alpha starts opaque, and only the transparent pixels of punch-through blocks clear it later.
    for (int i = 0; i < 16; ++i)
        BlockPixel(out, i)[3] = 255;

    // Paint colours of the T and H modes; index 2 is transparent for punch-through without
    // the opaque flag.
    auto paint = [&](const int (&colors)[4][3]) {
        for (int i = 0; i < 16; ++i)
        {
            const int index = PixelIndex(block, i);
            uint8_t* p = BlockPixel(out, i);
            if (!opaque && index == 2)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(Clamp255(colors[index][c]));
        }
    };

    int base[2][3];
    if (!differential)
    {
        const uint32_t v[6] = {Bits(block, 63, 60), Bits(block, 59, 56), Bits(block, 55, 52),
                               Bits(block, 51, 48), Bits(block, 47, 44), Bits(block, 43, 40)};
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend4(v[2 * c]);
            base[1][c] = Extend4(v[2 * c + 1]);
        }
    }
    else
    {
        // The special modes are signalled by a base plus difference outside 0 to 31: red 31 with
        // difference 3 gives 34 and selects T mode. The tests must stay in the order red, green,
        // blue, because once one overflows, the remaining bits have another meaning.
        const int r = int(Bits(block, 63, 59)), g = int(Bits(block, 55, 51)), b = int(Bits(block, 47, 43));
        auto signed3 = [](uint32_t d) { return d >= 4 ? int(d) - 8 : int(d); };
        const int r2 = r + signed3(Bits(block, 58, 56));
        const int g2 = g + signed3(Bits(block, 50, 48));
        const int b2 = b + signed3(Bits(block, 42, 40));
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            const int c1[3] = {Extend4((Bits(block, 60, 59) << 2) | Bits(block, 57, 56)),
                               Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 51, 48))};
            const int c2[3] = {Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)), Extend4(Bits(block, 39, 36))};
            // Bit 33 is skipped in the distance index because it is the differential or opaque
            // flag.
            const int d = kEtcDistances[(Bits(block, 35, 34) << 1) | Bits(block, 32, 32)];
            // One colour stands alone and the other three lie on a line through the second colour,
            // so T mode suits a block with one outlying colour.
            const int colors[4][3] = {{c1[0], c1[1], c1[2]},
                                      {c2[0] + d, c2[1] + d, c2[2] + d},
                                      {c2[0], c2[1], c2[2]},
                                      {c2[0] - d, c2[1] - d, c2[2] - d}};
            paint(colors);
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode.
            const uint32_t r1 = Bits(block, 62, 59), g1 = (Bits(block, 58, 56) << 1) | Bits(block, 52, 52);
            const uint32_t b1 = (Bits(block, 51, 51) << 3) | Bits(block, 49, 47);
            const uint32_t rr2 = Bits(block, 46, 43), gg2 = Bits(block, 42, 39), bb2 = Bits(block, 38, 35);
            const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1, v2 = (rr2 << 8) | (gg2 << 4) | bb2;
            // Only two bits of the distance index are stored; the lowest comes from the order of
            // the two colours, compared as packed 12-bit numbers. The comparison must use the
            // 4-bit values as read, and equal colours count as 1.
            const uint32_t index = (Bits(block, 34, 34) << 2) | (Bits(block, 32, 32) << 1) | (v1 >= v2 ? 1u : 0u);
            const int d = kEtcDistances[index];
            const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
            const int c2[3] = {Extend4(rr2), Extend4(gg2), Extend4(bb2)};
            const int colors[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                                      {c1[0] - d, c1[1] - d, c1[2] - d},
                                      {c2[0] + d, c2[1] + d, c2[2] + d},
                                      {c2[0] - d, c2[1] - d, c2[2] - d}};
            paint(colors);
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode: always opaque.
            const int o[3] = {Extend6(Bits(block, 62, 57)), Extend7((Bits(block, 56, 56) << 6) | Bits(block, 54, 49)),
                              Extend6((Bits(block, 48, 48) << 5) | (Bits(block, 44, 43) << 3) | Bits(block, 41, 39))};
            // The three colours are samples at (0, 0), (4, 0) and (0, 4), so h and v lie just
            // outside the block and the gradient continues into its neighbours.
            const int h[3] = {Extend6((Bits(block, 38, 34) << 1) | Bits(block, 32, 32)), Extend7(Bits(block, 31, 25)),
                              Extend6(Bits(block, 24, 19))};
            const int v[3] = {Extend6(Bits(block, 18, 13)), Extend7(Bits(block, 12, 6)), Extend6(Bits(block, 5, 0))};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    uint8_t* p = out + 4 * (y * 4 + x);
                    // Works in quarters, with 2 added for rounding: for an origin of 100, a
                    // horizontal colour of 140 and x = 1, y = 0, the result is (40 + 400 + 2) >> 2
                    // = 110. Slopes can leave the byte range, hence the clamp.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uint8_t>(
                            Clamp255((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2));
                    p[3] = 255;
                }
            return;
        }
        const int first[3] = {r, g, b}, second[3] = {r2, g2, b2};
        for (int c = 0; c < 3; ++c)
        {
            // All three sums lie in 0 to 31 here, since the special modes have returned, so the
            // casts to unsigned keep the values.
            base[0][c] = Extend5(static_cast<uint32_t>(first[c]));
            base[1][c] = Extend5(static_cast<uint32_t>(second[c]));
        }
    }
    const int table[2] = {int(Bits(block, 39, 37)), int(Bits(block, 36, 34))};
    for (int i = 0; i < 16; ++i)
    {
        const int x = i / 4, y = i % 4;
        const int sub = flip ? (y >= 2) : (x >= 2);
        const int index = PixelIndex(block, i);
        uint8_t* p = BlockPixel(out, i);
        int modifier = kEtcModifiers[table[sub]][index];
        // Without the opaque flag, index 2 means transparent and index 0 the unmodified base
        // colour; only 1 and 3 keep their large offsets.
        if (!opaque)
        {
            if (index == 2)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            if ((index & 1) == 0)
                modifier = 0;
        }
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(Clamp255(base[sub][c] + modifier));
    }
}

namespace
{
// Replaces only the alpha bytes of an already decoded block. With base 128, multiplier 2, table 0
// and index 3, the alpha is 128 - 15 * 2 = 98.
void DecodeEACAlpha(const uint8_t* data, uint8_t out[64])
{
    const uint64_t block = ReadBigEndian64(data);
    const int base = int(Bits(block, 63, 56)), multiplier = int(Bits(block, 55, 52));
    const int* table = kEacModifiers[Bits(block, 51, 48)];
    for (int i = 0; i < 16; ++i)
    {
        // Indices start at the top of the low 48 bits: pixel 0 uses bits 47 to 45 and pixel 15
        // bits 2 to 0, in the same column order as the colours.
        const int index = int((block >> (45 - 3 * i)) & 7);
        BlockPixel(out, i)[3] = static_cast<uint8_t>(Clamp255(base + table[index] * multiplier));
    }
}

enum Etc2Variant { kEtc2RGB, kEtc2RGBA1, kEtc2RGBA8 };

void DecodeETC2Image(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                     int destinationHeight, Etc2Variant variant)
{
    // The block grid follows the source size, while the loops stop at the destination's edges. A
    // smaller destination therefore crops the image, and a larger one keeps its old bytes beyond
    // the decoded blocks. Partial blocks count as whole: 5 pixels take 2 blocks.
    const int64_t blocksX = (int64_t(width) + 3) / 4, blocksY = (int64_t(height) + 3) / 4;
    const size_t blockBytes = variant == kEtc2RGBA8 ? 16 : 8;
    uint8_t pixels[64];
    for (int64_t by = 0; by < blocksY && by * 4 < destinationHeight; ++by)
        for (int64_t bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + static_cast<size_t>(by * blocksX + bx) * blockBytes;
            if (bx * 4 >= destinationWidth)
                break;
            if (variant == kEtc2RGBA8)
            {
                // The alpha half comes first in the 16 bytes, but the colour must be decoded
                // first, because it sets every alpha to 255 and would overwrite the decoded
                // values.
                DecodeETC2Block(block + 8, pixels, false);
                DecodeEACAlpha(block, pixels);
            }
            else
                DecodeETC2Block(block, pixels, variant == kEtc2RGBA1);
            StoreBlock(pixels, static_cast<int>(bx), static_cast<int>(by), destination, destinationWidth,
                       destinationHeight);
        }
}
}

// Takes no source length: the caller must supply 8 bytes for each block, partial blocks included.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                   int destinationHeight)
{
    DecodeETC2Image(destination, source, width, height, destinationWidth, destinationHeight, kEtc2RGB);
}

void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                     int destinationHeight)
{
    DecodeETC2Image(destination, source, width, height, destinationWidth, destinationHeight, kEtc2RGBA1);
}

// Needs 16 bytes of source for each block, twice as much as the other two variants.
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                     int destinationHeight)
{
    DecodeETC2Image(destination, source, width, height, destinationWidth, destinationHeight, kEtc2RGBA8);
}

// Width and height must be powers of two, since the coordinates wrap by masking, and the whole
// image must fit the destination, since nothing is clipped here. DecompressNativeTextureFormat
// checks both before calling.
void DecodePVRTC(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                 bool twoBpp)
{
    const int blockWidth = twoBpp ? 8 : 4;
    // At least two blocks a side are assumed, so even the smallest image reads four blocks, 32
    // bytes.
    const uint32_t xBlocks = static_cast<uint32_t>(std::max(width / blockWidth, 2));
    const uint32_t yBlocks = static_cast<uint32_t>(std::max(height / 4, 2));
    const int halfBlock = blockWidth / 2;
    PvrModulation modulation;
    PvrColor colorA[2][2], colorB[2][2];
    // No address is negative, so the first pixel is certain to unpack its blocks.
    int64_t previous[4] = {-1, -1, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Shifting by half a block finds the four blocks whose centres surround the pixel. The
            // mask wraps at the edges: at 4 bpp and width 16, x = 0 gives -2 & 15 = 14, which is
            // block 3, so the left edge blends with the right one.
            const uint32_t bx0 = static_cast<uint32_t>((x - halfBlock) & (width - 1)) / blockWidth;
            const uint32_t by0 = static_cast<uint32_t>((y - 2) & (height - 1)) / 4;
            const uint32_t bx1 = (bx0 + 1) & (xBlocks - 1), by1 = (by0 + 1) & (yBlocks - 1);
            const uint32_t bxs[2] = {bx0, bx1}, bys[2] = {by0, by1};
            const int64_t addresses[4] = {TwiddleAddress(bx0, by0, xBlocks, yBlocks),
                                          TwiddleAddress(bx1, by0, xBlocks, yBlocks),
                                          TwiddleAddress(bx0, by1, xBlocks, yBlocks),
                                          TwiddleAddress(bx1, by1, xBlocks, yBlocks)};
            // Neighbouring pixels mostly share their four blocks, so these are unpacked again only
            // when an address changes. The order of the addresses matters too, as it fixes each
            // block's place in the tables.
            if (!std::equal(addresses, addresses + 4, previous))
            {
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                    {
                        const uint8_t* block = source + static_cast<size_t>(TwiddleAddress(bxs[i], bys[j], xBlocks,
                                                                                           yBlocks)) *
                                                            8;
                        const uint32_t mod = ReadLittle32(block), color = ReadLittle32(block + 4);
                        UnpackPVRTCColours(color, colorA[j][i], colorB[j][i]);
                        UnpackModulation(mod, color & 1u, twoBpp, i * blockWidth, j * 4, modulation);
                    }
                std::copy(addresses, addresses + 4, previous);
            }
            // Position in the 2 x 2 block neighbourhood.
            const int localX = twoBpp ? ((x & 7) | ((x & 4) ? 0 : 8)) : ((x & 3) | ((x & 2) ? 0 : 4));
            // Rows 2 and 3 of a block belong to the upper block of the pair and rows 0 and 1 to
            // the lower one, so this runs from 2 to 5. Row 5 of the image, for example, gives 1 |
            // 4 = 5.
            const int localY = (y & 3) | ((y & 2) ? 0 : 4);
            const int u = localX - halfBlock, v = localY - 2;
            const int scale = twoBpp ? 8 : 4;
            // Bilinear blend without division: the result is the channel times 16 at 4 bpp, or
            // times 32 at 2 bpp. The shifts below remove the surplus.
            auto interpolate = [&](const PvrColor (&c)[2][2], int PvrColor::*channel) {
                const int p = c[0][0].*channel, q = c[0][1].*channel, r = c[1][0].*channel, s = c[1][1].*channel;
                const int top = p * scale + u * (q - p), bottom = r * scale + u * (s - r);
                return top * 4 + v * (bottom - top);
            };
            int a[4], b[4];
            int PvrColor::*channels[4] = {&PvrColor::r, &PvrColor::g, &PvrColor::b, &PvrColor::a};
            for (int c = 0; c < 4; ++c)
            {
                a[c] = interpolate(colorA, channels[c]);
                b[c] = interpolate(colorB, channels[c]);
                // Brings each channel to 8 bits, then adds its top bits to fill the range. At 4
                // bpp, red 31 becomes 496 >> 1 = 248, plus 7 is 255; alpha 15 becomes 240, plus 15
                // is 255.
                const int shift = c < 3 ? (twoBpp ? 2 : 1) : (twoBpp ? 1 : 0);
                a[c] >>= shift;
                b[c] >>= shift;
                const int expand = c < 3 ? 5 : 4;
                a[c] += a[c] >> expand;
                b[c] += b[c] >> expand;
            }
            const int mode = modulation.mode[localY][localX];
            const int stored = modulation.value[localY][localX];
            int weight;
            bool punchAlpha = false;
            if (!mode)
                weight = kStandardWeights[stored];
            else if (twoBpp)
            {
                // Only the even squares of the checkerboard store a value; the others average
                // their four direct neighbours. Those stay inside the table, since localX runs
                // from 4 to 11 and localY from 2 to 5, and they may belong to another of the four
                // blocks.
                if (((localX + localY) & 1) == 0)
                    weight = kStandardWeights[stored];
                else
                    weight = (kStandardWeights[modulation.value[localY][localX - 1]] +
                              kStandardWeights[modulation.value[localY][localX + 1]] +
                              kStandardWeights[modulation.value[localY - 1][localX]] +
                              kStandardWeights[modulation.value[localY + 1][localX]] + 2) /
                             4;
            }
            else
            {
                weight = kPunchThroughWeights[stored];
                punchAlpha = stored == 2;
            }
            uint8_t* out = destination + (static_cast<size_t>(y) * destinationWidth + x) * 4;
            // The weight counts eighths of colour B: with 100, 200 and weight 3 the result is (800
            // + 300) >> 3 = 137.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>(Clamp255((a[c] * 8 + (b[c] - a[c]) * weight) >> 3));
            if (punchAlpha)
                out[3] = 0;
        }
}

// Returns false without touching the destination when the format is not handled, a size or pointer
// is unusable, or the source is too short.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    // Sizes are checked before any arithmetic on them.
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0 || !source || !destination)
        return false;
    const size_t needed = CalculateImageSize(width, height, format);
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // A power of two has no bit in common with itself minus one. Unlike the block formats
        // below, PVRTC is refused when it is larger than the destination.
        if ((width & (width - 1)) || (height & (height - 1)) || width > destinationWidth || height > destinationHeight ||
            sourceSize < needed)
            return false;
        // The 2 bpp case is recognised by the order of the format numbers, so both 2 bpp formats
        // must stay at or below kTexFormatPVRTC_RGBA2 and the 4 bpp ones above it.
        DecodePVRTC(destination, source, width, height, destinationWidth, format <= kTexFormatPVRTC_RGBA2);
        return true;
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
    case kTexFormatETC2_RGBA8:
    {
        // Partial blocks are stored whole: 10 x 6 pixels need 3 x 2 blocks, 48 bytes, or 96 with
        // 8-bit alpha.
        const size_t blocks = ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4);
        if (sourceSize < blocks * (format == kTexFormatETC2_RGBA8 ? 16 : 8))
            return false;
        DecodeETC2Image(destination, source, width, height, destinationWidth, destinationHeight,
                        format == kTexFormatETC2_RGB ? kEtc2RGB : format == kTexFormatETC2_RGBA1 ? kEtc2RGBA1 : kEtc2RGBA8);
        return true;
    }
    // DXT and ETC1 are decoded too: the pixel readers fetch DXT pixels through here, and the
    // OpenGL ES 2.0 upload decompresses the DXT and ETC1 textures a device lacks; refusing them
    // would leave those textures as zeros, drawn black.
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatETC1_RGB4: break;
    default: return false;
    }
    const size_t blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC1_RGB4) ? 8 : 16;
    const size_t blocksX = (static_cast<size_t>(width) + 3) / 4, blocksY = (static_cast<size_t>(height) + 3) / 4;
    // Dividing the source size avoids a product that could overflow. A 5 x 5 DXT1 image needs 2 x
    // 2 blocks: 31 bytes give 31 / 8 / 2 = 1, which is less than 2, so it is refused.
    if (sourceSize / blockBytes / blocksX < blocksY)
        return false;
    uint8_t pixels[64];
    for (size_t by = 0; by < blocksY && by * 4 < static_cast<size_t>(destinationHeight); ++by)
        for (size_t bx = 0; bx < blocksX && bx * 4 < static_cast<size_t>(destinationWidth); ++bx)
        {
            const uint8_t* block = source + (by * blocksX + bx) * blockBytes;
            switch (format)
            {
            case kTexFormatDXT1: DecodeDXT1Block(block, pixels, true); break;
            case kTexFormatDXT3: DecodeDXT3Block(block, pixels); break;
            case kTexFormatDXT5: DecodeDXT5Block(block, pixels); break;
            // Only ETC1 gets here, as the first switch has returned for the other formats.
            default: DecodeETC1Block(block, pixels); break;
            }
            StoreBlock(pixels, static_cast<int>(bx), static_cast<int>(by), destination, destinationWidth,
                       destinationHeight);
        }
    return true;
}

// Copies whole blocks into the top left of a larger block grid. The caller must supply buffers for
// both grids, as no lengths are passed. With clear unset, the padding keeps its old contents.
bool CopyCompressedImageWithPadding(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                    uint8_t* destination, int destinationWidth, int destinationHeight, bool clear)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth < sourceWidth || destinationHeight < sourceHeight)
        return false;
    // Formats not listed count as 16 bytes a block, so an 8-byte format has to be added here, or
    // its rows would be copied with the wrong stride.
    const bool eightByte = format == 10 || format == 34 || format == 35 || format == 41 || format == 42 ||
                           format == 45 || format == 46;
    const size_t blockBytes = eightByte ? 8 : 16;
    const size_t sourceRow = blockBytes * ((static_cast<size_t>(sourceWidth) + 3) / 4);
    const size_t destinationRow = blockBytes * ((static_cast<size_t>(destinationWidth) + 3) / 4);
    const size_t sourceRows = (static_cast<size_t>(sourceHeight) + 3) / 4;
    const size_t destinationRows = (static_cast<size_t>(destinationHeight) + 3) / 4;
    for (size_t row = 0; row < sourceRows; ++row)
    {
        std::memcpy(destination + row * destinationRow, source + row * sourceRow, sourceRow);
        // Zeroes the blocks to the right of the image: at 8 bytes a block, widths 20 and 32 give
        // rows of 40 and 64 bytes, so 24 are cleared.
        if (clear)
            std::memset(destination + row * destinationRow + sourceRow, 0, destinationRow - sourceRow);
    }
    if (clear)
        std::memset(destination + sourceRows * destinationRow, 0, (destinationRows - sourceRows) * destinationRow);
    return true;
}

// Returns the position just after the last block read, where the next level of a tightly packed
// chain would begin. For unusable sizes it returns the source unchanged and writes nothing. The
// destination may be wider, and its extra blocks are left as they are.
const uint8_t* ExpandDXT1ToDXT3(const uint8_t* source, int width, int height, uint8_t* destination,
                                int destinationWidth)
{
    if (width <= 0 || height <= 0 || destinationWidth < width)
        return source;
    const size_t blocksX = (static_cast<size_t>(width) + 3) / 4, blocksY = (static_cast<size_t>(height) + 3) / 4;
    const size_t destinationRow = ((static_cast<size_t>(destinationWidth) + 3) / 4) * 16;
    for (size_t by = 0; by < blocksY; ++by)
    {
        uint8_t* out = destination + by * destinationRow;
        for (size_t bx = 0; bx < blocksX; ++bx, out += 16, source += 8)
        {
            // A DXT3 block is 8 bytes of 4-bit alphas followed by a colour block. All ones make
            // the 16 pixels opaque, and the DXT1 colour bytes are copied unchanged.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source, 8);
        }
    }
    return source;
}

// Passes the buffer's own size on, so the length checks apply here as well.
bool DecompressNativeTextureFormatFromBuffer(int format, int width, int height, const TextureDataBuffer& source,
                                             int destinationWidth, int destinationHeight, uint8_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source.data, source.size, destinationWidth,
                                         destinationHeight, destination);
}
