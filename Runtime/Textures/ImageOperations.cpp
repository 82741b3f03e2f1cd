// Flipping, clearing, rectangle blits and mip chains on top of the blitter.
#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Blitter.h"
#include "base/Logging.h"

namespace
{
// Assembles a pixel of 1 to 4 bytes with the lowest byte first, whatever the byte order of the
// processor: bytes 34 12 (hex) give 0x1234. WriteWord is its inverse, and going byte by byte needs
// no alignment of p.
uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void WriteWord(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Index of the highest set bit: 0xF800 gives 15. Zero is answered with -1 because __builtin_clz is
// undefined for it.
int MaskTop(uint32_t mask)
{
    return mask ? 31 - __builtin_clz(mask) : -1;
}

// Moves the channel of source mask sm in c to the place of destination mask dm (top bits
// aligned), masked accordingly.
uint32_t AlignChannel(uint32_t c, uint32_t sm, uint32_t dm)
{
    if (!sm || !dm)
        return 0;
    // Only the top bits are matched, so a narrower destination drops the low bits of the channel.
    // From 0xFF0000 (top bit 23) to 0xF800 (top bit 15) diff is -8: a full red shifts right by 8
    // to 0xFF00 and is masked to 0xF800.
    const int diff = MaskTop(dm) - MaskTop(sm);
    const int left = diff >= 1 ? diff : 0, right = diff < 1 ? -diff : 0;
    return (((c & sm) >> right) << left) & dm & ((sm >> right) << left);
}
}

// Swaps rows from both ends towards the middle, in place. Only width * bytes-per-pixel bytes of a
// row move, so padding at the row ends stays where it is. Formats outside the three branches below
// are left unflipped without a message.
void FlipImageDataY(const BlitSurface& s)
{
    if (s.width <= 0 || s.height <= 0 || !s.data)
        return;
    int unit, units;
    const int bpp = s.format.GetBytesPerPixel();
    if (s.format.IsFloat16())
        unit = 2, units = s.width * bpp / 2;
    else if (s.format.IsFloat32())
        unit = 4, units = s.width * bpp / 4;
    else if (s.format.IsInteger() && bpp >= 1 && bpp <= 4)
        unit = bpp, units = s.width;
    else
        return;
    // Zero for a single row, which has nothing to swap; a negative row stride also ends here.
    const int64_t span = int64_t(s.height - 1) * s.rowBytes;
    if (span <= 0)
        return;
    const size_t bytes = static_cast<size_t>(unit) * units;
    uint8_t* top = s.data;
    uint8_t* bottom = s.data + span;
    uint8_t buffer[256];
    // With an odd number of rows the pointers meet on the middle row, which stays as it is.
    while (top < bottom)
    {
        // Swapping in pieces of up to 256 bytes handles any row width without an allocation.
        for (size_t done = 0; done < bytes; done += sizeof(buffer))
        {
            const size_t n = std::min(sizeof(buffer), bytes - done);
            std::memcpy(buffer, top + done, n);
            std::memcpy(top + done, bottom + done, n);
            std::memcpy(bottom + done, buffer, n);
        }
        top += s.rowBytes;
        bottom -= s.rowBytes;
    }
}

// Fills the surface with c, laid out as 0xAARRGGBB. Bit 1 of flags selects the colour channels and
// bit 2 the alpha; whatever is not selected keeps its old value in each pixel.
void ClearImageData(const BlitSurface& s, uint32_t c, int flags)
{
    if (!s.format.IsInteger())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (s.width <= 0 || s.height <= 0 || !s.data)
        return;
    const PixelFormatDescription& d = s.format;
    uint32_t write = 0, colour = 0;
    if (d.IsLuminance())
    {
        // A luminance format keeps its grey value under blueMask, so that mask alone stands for
        // colour here. The grey is the sum of one weight looked up for each of red, green and
        // blue.
        write = ((flags & 1) ? d.blueMask : 0u) | ((flags & 2) ? d.alphaMask : 0u);
        const uint32_t lum = GetLuminanceWeights(static_cast<int>((c >> 16) & 0xFF))[0] +
                             GetLuminanceWeights(static_cast<int>((c >> 8) & 0xFF))[1] +
                             GetLuminanceWeights(static_cast<int>(c & 0xFF))[2];
        colour = AlignChannel(lum, 0xFF, d.blueMask);
    }
    else
    {
        write = ((flags & 1) ? (d.redMask | d.greenMask | d.blueMask) : 0u) | ((flags & 2) ? d.alphaMask : 0u);
        colour = AlignChannel(c, 0xFF0000, d.redMask) | AlignChannel(c, 0xFF00, d.greenMask) |
                 AlignChannel(c, 0xFF, d.blueMask);
    }
    // Brings bit 31 of c, the top of its alpha, to the top bit of the alpha mask: for 0xF000 the
    // shift is 16. Without an alpha mask MaskTop gives -1 and the shift would be 32, which is
    // undefined, hence the test.
    const uint32_t alpha = d.alphaMask ? (c >> (31 - MaskTop(d.alphaMask))) & d.alphaMask : 0u;
    const uint32_t bits = write & (colour | alpha);
    const int bpp = d.GetBytesPerPixel();
    if (bpp < 1 || bpp > 4)
        return;
    for (int y = 0; y < s.height; ++y)
    {
        uint8_t* p = s.data + static_cast<ptrdiff_t>(y) * s.rowBytes;
        // Bits outside write come from the old pixel. With alpha in the top byte and flags 1,
        // clearing 0x80112233 with 0xFF445566 gives 0x80445566.
        for (int x = 0; x < s.width; ++x, p += bpp)
            WriteWord(p, bpp, bits | (ReadWord(p, bpp) & ~write));
    }
}

bool IntersectRectInt(const RectInt& a, const RectInt& b, RectInt& overlap)
{
    // 64-bit edges: rectangles near the integer limits must not wrap.
    const int64_t aRight = int64_t(a.x) + a.width, aBottom = int64_t(a.y) + a.height;
    const int64_t bLastColumn = int64_t(b.x) + b.width - 1, bLastRow = int64_t(b.y) + b.height - 1;
    if (!(aRight > b.x && aBottom > b.y && a.x <= bLastColumn && a.y <= bLastRow))
        return false;
    const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int64_t x1 = std::min(bLastColumn, aRight - 1), y1 = std::min(bLastRow, aBottom - 1);
    // The first test lets through an empty rectangle lying inside the other one; its last column
    // is one before its first, so it is caught here. On false, overlap is not changed.
    if (x1 < x0 || y1 < y0)
        return false;
    // Last columns and rows are inclusive, hence the + 1: {0, 0, 10, 10} and {8, 8, 4, 4} give
    // columns 8 to 9, so {8, 8, 2, 2}.
    overlap = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1), static_cast<int>(y1 - y0 + 1)};
    return true;
}

// Places S with its first pixel at (x, y) of D and crops whatever falls outside. Both views are
// cut to the same size, so the blit copies without scaling.
void BlitImageDataAt(const BlitSurface& D, int x, int y, const BlitSurface& S)
{
    RectInt overlap;
    if (!IntersectRectInt({0, 0, D.width, D.height}, {x, y, S.width, S.height}, overlap))
        return;
    BlitSurface d = D;
    d.data = D.data ? D.data + static_cast<ptrdiff_t>(overlap.y) * D.rowBytes +
                          static_cast<ptrdiff_t>(overlap.x) * D.format.GetBytesPerPixel()
                    : nullptr;
    d.width = overlap.width;
    d.height = overlap.height;
    BlitSurface s = S;
    // A negative position skips the start of the source: at x = -3 a 10 wide source gives
    // overlap.x 0 and width 7, so sx is 3.
    const int64_t sx = int64_t(overlap.x) - x, sy = int64_t(overlap.y) - y;
    s.data = S.data ? S.data + static_cast<ptrdiff_t>(sy) * S.rowBytes +
                          static_cast<ptrdiff_t>(sx) * S.format.GetBytesPerPixel()
                    : nullptr;
    s.width = overlap.width;
    s.height = overlap.height;
    BlitImageData(d, s, ImageBlitMode::Copy);
}

// Fills the smaller levels behind level 0 in the same buffer, each made from the one before it.
// The levels are tightly packed, without row or slice padding, and data must have room for the
// whole chain.
void GenerateMipChain(uint8_t* data, int width, int height, int depth, int format)
{
    const int bpp = GetBytesPerPixel(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (!data || bpp <= 0 || width <= 0 || height <= 0 || depth <= 0)
        return;
    int w = width, h = height, d = depth;
    uint8_t* current = data;
    uint8_t* scratch = nullptr;
    for (int k = 0; k + 1 < levels; ++k)
    {
        // Sides halve rounding down and stop at 1, so 5 goes to 2 and then to 1.
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = static_cast<size_t>(w) * h * bpp;
        const size_t nextSliceBytes = static_cast<size_t>(nw) * nh * bpp;
        uint8_t* next = current + sliceBytes * d;
        if (d < 2)
        {
            ImageReference(nw, nh, nw * bpp, format, next)
                .BlitImage(ImageReference(w, h, w * bpp, format, current), ImageBlitMode::BilinearScale);
        }
        else
        {
            // Allocated once, at the first level with depth. Later slices are never larger, so the
            // same block serves the rest of the chain.
            if (!scratch)
                scratch = static_cast<uint8_t*>(
                    MOVRA_MALLOC_ALIGNED(MEMORY_LABEL_TEMP_THREAD, nextSliceBytes + bpp, 16));
            if (!scratch)
                return;
            const ImageReference scratchView(nw, nh, nw * bpp, format, scratch);
            // Each new slice averages two neighbouring slices that were first scaled down on their
            // own. Slice 2 * j + 1 always exists, since nd is d / 2 here; a depth of 5 reads
            // slices 0 to 3.
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* target = next + nextSliceBytes * j;
                const ImageReference targetView(nw, nh, nw * bpp, format, target);
                targetView.BlitImage(ImageReference(w, h, w * bpp, format, current + sliceBytes * (2 * j)),
                                     ImageBlitMode::BilinearScale);
                scratchView.BlitImage(ImageReference(w, h, w * bpp, format, current + sliceBytes * (2 * j + 1)),
                                      ImageBlitMode::BilinearScale);
                // The sum is computed as int, so 255 + 255 does not wrap; halves round down, so 10
                // and 13 give 11.
                for (size_t i = 0; i < nextSliceBytes; ++i)
                    target[i] = static_cast<uint8_t>((target[i] + scratch[i]) >> 1);
            }
        }
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch)
        MOVRA_FREE(MEMORY_LABEL_TEMP_THREAD, scratch);
}
