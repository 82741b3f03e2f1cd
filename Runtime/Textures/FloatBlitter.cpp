// The floating-point path of the blitter and half-precision conversion.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Textures/Blitter.h"
#include "base/Logging.h"

namespace
{
// Both tables hold bit patterns. halfToFloat has the 32 bits of a float for each of the 65536
// halves; floatToHalfBase is indexed by a float's top nine bits, its sign and exponent.
struct HalfLookupTables
{
    uint32_t halfToFloat[65536];
    uint16_t floatToHalfBase[512];
};

// Changes the exponent bias from 15 to 127 and moves the ten mantissa bits to the top of the
// float's 23, so nothing is rounded. 0x3C00 has exponent 15, which becomes 127: 0x3F800000, or
// 1.0.
uint32_t HalfBitsToFloatBits(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    if (exponent == 0)
    {
        if (mantissa == 0)
            return sign;
        // Subnormal: normalise.
        int e = -1;
        // Shifts until the leading one reaches bit 10, the place of a normal number's implied bit.
        // Half 0x0001 takes ten shifts, so e ends at 9 and the float exponent is 112 - 9 = 103,
        // meaning 2^-24. A zero mantissa would loop forever and has already returned.
        do
        {
            ++e;
            mantissa <<= 1;
        } while (!(mantissa & 0x400));
        mantissa &= 0x3FF;
        return sign | ((127 - 15 - static_cast<uint32_t>(e)) << 23) | (mantissa << 13);
    }
    if (exponent == 31)
        return sign | 0x7F800000u | (mantissa << 13);
    return sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
}

// The tables are built on first use under the language's own guard, so a static initialiser in
// another file that converts a half early still gets them complete.
const HalfLookupTables& GetHalfTables()
{
    static const std::unique_ptr<HalfLookupTables> tables = [] {
        auto t = std::make_unique<HalfLookupTables>();
        for (uint32_t i = 0; i < 65536; ++i)
            t->halfToFloat[i] = HalfBitsToFloatBits(static_cast<uint16_t>(i));
        for (uint32_t i = 0; i < 512; ++i)
        {
            const uint32_t e = i & 0xFF;
            // Exponents 113 to 141 give half exponents 1 to 29, so a real entry is at least 0x0400
            // in magnitude and 0 can stand for no entry.
            t->floatToHalfBase[i] = (e >= 113 && e <= 141)
                                        ? static_cast<uint16_t>(((e - 112) << 10) | ((i & 0x100) ? 0x8000u : 0u))
                                        : 0;
        }
        return t;
    }();
    return *tables;
}

// Built during static initialisation so concurrent blits find them ready.
const bool s_HalfTablesReady = (InitHalfLookupTables(), true);

// The five layouts whose channels are whole bytes.
bool IsByteLayout(const PixelFormatDescription& d)
{
    static const PixelFormatDescription kLayouts[5] = {
        GetPixelFormatDescription(kTexFormatBGRA32), GetPixelFormatDescription(kTexFormatARGB32),
        GetPixelFormatDescription(kTexFormatBGR24), GetPixelFormatDescription(kTexFormatRGB24),
        [] {
            PixelFormatDescription l;
            l.flags = 0x88000008u;
            l.blueMask = 0xFF;
            GetMaskBitRange(0xFF, l.topBit[kChannelBlue], l.bitCount[kChannelBlue]);
            GetMaskBitRange(0, l.topBit[kChannelAlpha], l.bitCount[kChannelAlpha]);
            return l;
        }()};
    for (const PixelFormatDescription& l : kLayouts)
        if (d == l)
            return true;
    return false;
}

// A surface owning its pixels for the length of one call.
struct ScratchBlitSurface
{
    BlitSurface surface;
    std::unique_ptr<uint8_t[]> pixels;

    ScratchBlitSurface(int width, int height, const PixelFormatDescription& description)
    {
        // Rows are packed without padding. The memory is not cleared, so whoever fills the surface
        // must write each pixel that is read later.
        const int bpp = description.GetBytesPerPixel();
        pixels.reset(new uint8_t[static_cast<size_t>(width) * height * bpp + bpp]);
        surface = BlitSurface(width, height, width * bpp, description, pixels.get());
    }
};

// Masks in the order red, green, blue, alpha.
void ChannelMasks(const PixelFormatDescription& d, uint32_t (&m)[4])
{
    m[0] = d.redMask;
    m[1] = d.greenMask;
    m[2] = d.blueMask;
    m[3] = d.alphaMask;
}

// Index of the highest set bit. In byte layouts, dividing it by 8 gives the byte: 0x00FF0000 gives
// 23, so byte 2. In float layouts the index itself numbers the component: mask 4 is component 2.
// The mask must not be 0, for which __builtin_clz is undefined; callers test for absent channels
// first.
int Component(uint32_t mask)
{
    return 31 - __builtin_clz(mask);
}

float ReadComponent(const uint8_t* pixel, const PixelFormatDescription& d, int component)
{
    if (d.IsFloat16())
    {
        uint16_t h;
        std::memcpy(&h, pixel + 2 * component, 2);
        return ConvertHalfToFloat(h);
    }
    float f;
    std::memcpy(&f, pixel + 4 * component, 4);
    return f;
}

void WriteComponent(uint8_t* pixel, const PixelFormatDescription& d, int component, float value)
{
    if (d.IsFloat16())
    {
        const uint16_t h = ConvertFloatToHalf(value);
        std::memcpy(pixel + 2 * component, &h, 2);
    }
    else
        std::memcpy(pixel + 4 * component, &value, 4);
}

// NaN becomes 0: converting it to an integer is not defined.
uint8_t FloatToByte(float v)
{
    // The negated comparison is false for NaN too, so NaN and negative values both end here.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, cut to 255.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Nearest and bilinear modes count alike, so this path filters bilinearly for both. When the
// answer is false, the converters work on the area that both surfaces share.
bool IsScaling(const BlitSurface& d, const BlitSurface& s, ImageBlitMode mode)
{
    return (d.width != s.width || d.height != s.height) &&
           (mode == ImageBlitMode::NearestScale || mode == ImageBlitMode::BilinearScale);
}

const char kOnlyRGBAFloat[] = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char kDifferentFormats[] = "Bilinear floating-point blitter is not supported for different pixel formats";
}

void InitHalfLookupTables()
{
    (void)GetHalfTables();
}

float ConvertHalfToFloat(uint16_t half)
{
    float f;
    std::memcpy(&f, &GetHalfTables().halfToFloat[half], 4);
    return f;
}

uint16_t ConvertFloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Both zeros give +0; the sign of -0 is dropped.
    if ((bits & 0x7FFFFFFFu) == 0)
        return 0;
    const uint16_t base = GetHalfTables().floatToHalfBase[bits >> 23];
    // This must be an addition, as rounding may carry out of the mantissa into the exponent.
    // 0x3FFFFFFF, just below 2, has base 0x3C00 and a rounded mantissa of 0x400, which gives
    // 0x4000, or 2.0.
    if (base)
        return static_cast<uint16_t>(base + (((bits & 0x7FFFFFu) + 0x1000u) >> 13));
    return ConvertFloatToHalfSlow(bits);
}

uint16_t ConvertFloatToHalfSlow(uint32_t f)
{
    const uint32_t s = (f >> 16) & 0x8000u;
    int e = static_cast<int>((f >> 23) & 0xFF);
    uint32_t m = f & 0x7FFFFFu;
    // Below 2^-25 the magnitude is less than half the smallest subnormal, so it rounds to +0
    // whatever its sign.
    if (e < 102)
        return 0;
    if (e <= 112)
    {
        // The result is subnormal: the implied one is made explicit and shifted down, and the last
        // bit shifted out is added back. At e = 102 the shift by 24 leaves 0 and the added bit is
        // 1, so 2^-25 becomes 0x0001. At e = 112 a full mantissa carries to 0x0400, the smallest
        // normal half.
        const uint32_t M = m | 0x800000u;
        return static_cast<uint16_t>(s | ((M >> (126 - e)) + ((M >> (125 - e)) & 1u)));
    }
    if (e == 255)
        return static_cast<uint16_t>(m == 0 ? (s | 0x7C00u) : (s | 0x7C00u | (m >> 13)));
    // Bit 12 is the highest bit lost in the final shift by 13. From 0x7FE000 up, the increment
    // would leave the 23 mantissa bits, so the mantissa wraps to 0 and the exponent rises. 65520
    // has e = 142 and m = 0x7FF000, which becomes e = 143 and so infinity; 65519 stays at 0x7BFF,
    // or 65504.
    if (m & 0x1000u)
    {
        if (m < 0x7FE000u)
            m += 0x2000u;
        else
        {
            m = 0;
            ++e;
        }
    }
    // Overflow answers infinity directly: no arithmetic that raises a floating-point trap.
    if (e - 112 >= 31)
        return static_cast<uint16_t>(s | 0x7C00u);
    return static_cast<uint16_t>(s | (static_cast<uint32_t>(e - 112) << 10) | (m >> 13));
}

void ReportFloatScaleUnsupported(const BlitSurface& d, const BlitSurface& s)
{
    ErrorString(d.format == s.format ? kOnlyRGBAFloat : kDifferentFormats);
}

void ConvertIntegerToFloatImage(const BlitSurface& D, const BlitSurface& Sin)
{
    std::unique_ptr<ScratchBlitSurface> temporary;
    const BlitSurface* S = &Sin;
    if (!IsByteLayout(Sin.format))
    {
        // Channels that do not fill whole bytes cannot be addressed by the loop below, so such a
        // source goes through BGRA32 first. temporary owns the pixels S then points to and must
        // outlive the loop.
        temporary = std::make_unique<ScratchBlitSurface>(Sin.width, Sin.height,
                                                         GetPixelFormatDescription(kTexFormatBGRA32));
        BlitImageData(temporary->surface, Sin, ImageBlitMode::Copy);
        S = &temporary->surface;
    }
    uint32_t sm[4], dm[4];
    ChannelMasks(S->format, sm);
    ChannelMasks(D.format, dm);
    const int sb = S->format.GetBytesPerPixel(), db = D.format.GetBytesPerPixel();
    const int w = std::min(D.width, S->width), h = std::min(D.height, S->height);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* sp = S->data + static_cast<ptrdiff_t>(y) * S->rowBytes;
        uint8_t* dp = D.data + static_cast<ptrdiff_t>(y) * D.rowBytes;
        for (int x = 0; x < w; ++x, sp += sb, dp += db)
            for (int c = 0; c < 4; ++c)
            {
                if (!dm[c])
                    continue;
                // A channel the source lacks reads as 255 and comes out as 1.0, which makes a
                // missing alpha opaque.
                const uint8_t byte = sm[c] ? sp[Component(sm[c]) / 8] : 255;
                WriteComponent(dp, D.format, Component(dm[c]), static_cast<float>(byte) * 0.003921569f);
            }
    }
}

void ConvertFloatToIntegerImage(const BlitSurface& Din, const BlitSurface& S)
{
    const int w = std::min(Din.width, S.width), h = std::min(Din.height, S.height);
    std::unique_ptr<ScratchBlitSurface> temporary;
    const BlitSurface* D = &Din;
    if (!IsByteLayout(Din.format))
    {
        // Only the overlap: the copy into the destination must not carry unwritten bytes.
        temporary = std::make_unique<ScratchBlitSurface>(w, h, GetPixelFormatDescription(kTexFormatBGRA32));
        D = &temporary->surface;
    }
    uint32_t sm[4], dm[4];
    ChannelMasks(S.format, sm);
    ChannelMasks(D->format, dm);
    const int sb = S.format.GetBytesPerPixel(), db = D->format.GetBytesPerPixel();
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* sp = S.data + static_cast<ptrdiff_t>(y) * S.rowBytes;
        uint8_t* dp = D->data + static_cast<ptrdiff_t>(y) * D->rowBytes;
        for (int x = 0; x < w; ++x, sp += sb, dp += db)
            for (int c = 0; c < 4; ++c)
            {
                if (!dm[c])
                    continue;
                const uint8_t byte = sm[c] ? FloatToByte(ReadComponent(sp, S.format, Component(sm[c]))) : 255;
                dp[Component(dm[c]) / 8] = byte;
            }
    }
    if (temporary)
        BlitImageData(Din, temporary->surface, ImageBlitMode::Copy);
}

void BlitBilinearFloat(const BlitSurface& D, const BlitSurface& S)
{
    if (!(D.format == S.format))
    {
        ErrorString(kDifferentFormats);
        return;
    }
    // 128 bits are four 32-bit floats, the stride the loop below relies on.
    if (D.format.GetBitsPerPixel() != 128)
    {
        ErrorString(kOnlyRGBAFloat);
        return;
    }
    auto stepping = [](int sourceSize, int destinationSize, uint32_t& start, uint32_t& step) {
        const uint32_t s = static_cast<uint32_t>(sourceSize), d = static_cast<uint32_t>(destinationSize);
        if (d < s)
        {
            // Shrinking lines up pixel centres, in 16.16 fixed point. From 4 to 2 the step is 2.0
            // and the start 1.0 - 0.5, so samples at 0.5 and 2.5 average pixels 0 and 1, then 2
            // and 3. The step is at least 1.0 here, so the unsigned start cannot wrap.
            step = (s * 65536u) / d;
            start = (step >> 1) - 32768u;
        }
        else
        {
            start = 0;
            // Enlarging lines up the outermost pixels: from 2 to 3 the step is 0.5, with samples
            // at 0, 0.5 and 1. An equal size gives a step of exactly 1.0.
            step = (s * 65536u - 65536u) / (d > 1 ? d - 1 : 1);
        }
    };
    uint32_t xStart, xStep, yStart, yStep;
    stepping(S.width, D.width, xStart, xStep);
    stepping(S.height, D.height, yStart, yStep);
    for (int j = 0; j < D.height; ++j)
    {
        const uint32_t y = yStart + static_cast<uint32_t>(j) * yStep;
        const int row = std::min<int>(static_cast<int>(y >> 16), S.height - 1);
        // The last row pairs with itself, else the filter would read past the image; columns
        // follow the same rule.
        const int nextRow = row + 1 < S.height ? row + 1 : row;
        const float fy = static_cast<float>(y & 0xFFFF) * (1.0f / 65536.0f);
        const float* upper = reinterpret_cast<const float*>(S.data + static_cast<ptrdiff_t>(row) * S.rowBytes);
        const float* lower = reinterpret_cast<const float*>(S.data + static_cast<ptrdiff_t>(nextRow) * S.rowBytes);
        float* out = reinterpret_cast<float*>(D.data + static_cast<ptrdiff_t>(j) * D.rowBytes);
        for (int i = 0; i < D.width; ++i)
        {
            const uint32_t x = xStart + static_cast<uint32_t>(i) * xStep;
            const int col = std::min<int>(static_cast<int>(x >> 16), S.width - 1);
            const int nextCol = col + 1 < S.width ? col + 1 : col;
            const float fx = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
            for (int c = 0; c < 4; ++c)
            {
                const float ul = upper[col * 4 + c], ur = upper[nextCol * 4 + c];
                const float ll = lower[col * 4 + c], lr = lower[nextCol * 4 + c];
                out[i * 4 + c] = (1.0f - fy) * (ul * (1.0f - fx) + ur * fx) + fy * (ll * (1.0f - fx) + lr * fx);
            }
        }
    }
}

void ConvertFloatChannels(const BlitSurface& D, const BlitSurface& S)
{
    uint32_t sm[4], dm[4];
    ChannelMasks(S.format, sm);
    ChannelMasks(D.format, dm);
    const int sb = S.format.GetBytesPerPixel(), db = D.format.GetBytesPerPixel();
    const bool sameWidth = S.format.IsFloat16() == D.format.IsFloat16();
    const int w = std::min(D.width, S.width), h = std::min(D.height, S.height);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* sp = S.data + static_cast<ptrdiff_t>(y) * S.rowBytes;
        uint8_t* dp = D.data + static_cast<ptrdiff_t>(y) * D.rowBytes;
        for (int x = 0; x < w; ++x, sp += sb, dp += db)
            for (int c = 0; c < 4; ++c)
            {
                if (!dm[c])
                    continue;
                const int dc = Component(dm[c]);
                if (!sm[c])
                    WriteComponent(dp, D.format, dc, 1.0f);
                else if (sameWidth)
                {
                    // Components of equal size are copied as bits, so a half -0 survives;
                    // ConvertFloatToHalf would turn it into +0.
                    const int size = D.format.IsFloat16() ? 2 : 4;
                    std::memcpy(dp + size * dc, sp + size * Component(sm[c]), size);
                }
                else
                    WriteComponent(dp, D.format, dc, ReadComponent(sp, S.format, Component(sm[c])));
            }
    }
}

void BlitFloatImageData(const BlitSurface& D, const BlitSurface& S, ImageBlitMode mode)
{
    (void)s_HalfTablesReady;
    const bool scale = IsScaling(D, S, mode);
    if (S.format.IsInteger())
    {
        if (!scale)
        {
            ConvertIntegerToFloatImage(D, S);
            return;
        }
        // The filter needs one format on both sides, so the source is first converted to the
        // destination's format at its own size. A half destination then gets only the error
        // message, and its pixels stay as they were.
        ScratchBlitSurface t(S.width, S.height, D.format);
        ConvertIntegerToFloatImage(t.surface, S);
        if (D.format.IsFloat32())
            BlitBilinearFloat(D, t.surface);
        else
            ReportFloatScaleUnsupported(D, t.surface);
        return;
    }
    if (D.format.IsInteger())
    {
        if (!scale)
        {
            ConvertFloatToIntegerImage(D, S);
            return;
        }
        if (S.format.IsFloat16())
        {
            ErrorString(kOnlyRGBAFloat);
            return;
        }
        // Here filtering comes first, in the source's format at the destination's size, so
        // rounding to integers happens last, on filtered values.
        ScratchBlitSurface t(D.width, D.height, S.format);
        BlitBilinearFloat(t.surface, S);
        ConvertFloatToIntegerImage(D, t.surface);
        return;
    }
    if (!scale)
    {
        ConvertFloatChannels(D, S);
        return;
    }
    // Both sides are float by now. Mixed widths are refused here, while two 32-bit formats leave
    // the remaining checks to the filter.
    if (S.format.IsFloat16() && D.format.IsFloat16())
        ReportFloatScaleUnsupported(D, S);
    else if (S.format.IsFloat16() != D.format.IsFloat16())
        ErrorString(kDifferentFormats);
    else
        BlitBilinearFloat(D, S);
}
