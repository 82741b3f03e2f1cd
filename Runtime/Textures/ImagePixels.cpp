// Reading and writing single pixels and rectangles of an image in its stored format.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Textures/ImageReference.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
const char kWriteFormats[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kReadFormats[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
// What the single-pixel readers return when they cannot read: an unsupported format, no data or an
// empty image.
const ColorRGBA32 kWhite(255, 255, 255, 255);

bool IsDXT(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Brings one coordinate into 0..size - 1, by wrapping for the repeat mode and by clamping for any
// other mode. A size below 1 gives 0, which is then no valid index, so a caller has to rule out
// empty images itself.
int AddressCoordinate(int c, int size, int mode)
{
    if (mode == kImageAddressRepeat)
    {
        if (size <= 0)
            return 0;
        int64_t v = c;
        // Division truncates towards zero, so this lifts a negative value to zero or above before
        // the remainder is taken: for size 4, -5 becomes -5 + 2 * 4 = 3, and -4 becomes 4, which
        // the remainder turns into 0. The product is 64-bit so that it cannot overflow.
        if (v < 0)
            v += (1 - v / size) * int64_t(size);
        return static_cast<int>(v % size);
    }
    if (c < 0 || size < 1)
        return 0;
    return std::min(c, size - 1);
}

// Pixels inside the image take the early return. Otherwise both coordinates are mapped, which
// leaves one that was already in range unchanged.
void AddressPixel(int& x, int& y, int width, int height, int mode)
{
    if (x >= 0 && x < width && y >= 0 && y < height)
        return;
    x = AddressCoordinate(x, width, mode);
    y = AddressCoordinate(y, height, mode);
}

// Scales 0..1 to 0..full and rounds to nearest: 0.5 gives 128 for full 255 and 16 for full 31.
// Values out of range are clamped before the cast, because converting a float that does not fit
// the integer type is undefined.
uint8_t FloatToBits(float v, int full)
{
    if (!(v >= 0.0f)) // NaN too
        return 0;
    if (v > 1.0f)
        return static_cast<uint8_t>(full);
    return static_cast<uint8_t>(v * static_cast<float>(full) + 0.5f);
}

ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Reads one uncompressed pixel; false for formats the readers do not know.
bool ReadPixel(const uint8_t* p, int format, ColorRGBA32& out)
{
    // The 16-bit formats are read low byte first, the order in which WritePixel stores RGB565.
    auto word = [p] { return static_cast<unsigned>(p[0] | (p[1] << 8)); };
    switch (format)
    {
    case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
    case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
    case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
    case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
    case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
    case kTexFormatRGB565:
    {
        const unsigned v = word(), r = (v >> 11) & 31u, g = (v >> 5) & 63u, b = v & 31u;
        // The top bits are repeated in the low ones so that the full range is reached: red 31
        // becomes 248 | 7 = 255, where a plain shift would stop at 248, and red 16 becomes 128 | 4
        // = 132.
        out = ColorRGBA32(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                          static_cast<uint8_t>((b << 3) | (b >> 2)), 255);
        return true;
    }
    case kTexFormatARGB4444:
    {
        const unsigned v = word();
        // Multiplying by 17 repeats the four bits in both halves of the byte: 8 gives 136 and 15
        // gives 255.
        out = ColorRGBA32(((v >> 8) & 15u) * 17, ((v >> 4) & 15u) * 17, (v & 15u) * 17, ((v >> 12) & 15u) * 17);
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const unsigned v = word();
        out = ColorRGBA32(((v >> 12) & 15u) * 17, ((v >> 8) & 15u) * 17, ((v >> 4) & 15u) * 17, (v & 15u) * 17);
        return true;
    }
    default: return false;
    }
}

// Covers fewer formats than ReadPixel and writes nothing for the others, so callers ask
// IsWritableFormat first. A format added to one of the two must be added to the other, or its
// writes are silently dropped.
void WritePixel(uint8_t* p, int format, const ColorRGBAf& c)
{
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = FloatToBits(c.a, 255); break;
    case kTexFormatRGB24:
        p[0] = FloatToBits(c.r, 255);
        p[1] = FloatToBits(c.g, 255);
        p[2] = FloatToBits(c.b, 255);
        break;
    case kTexFormatRGBA32:
        p[0] = FloatToBits(c.r, 255);
        p[1] = FloatToBits(c.g, 255);
        p[2] = FloatToBits(c.b, 255);
        p[3] = FloatToBits(c.a, 255);
        break;
    case kTexFormatARGB32:
        p[0] = FloatToBits(c.a, 255);
        p[1] = FloatToBits(c.r, 255);
        p[2] = FloatToBits(c.g, 255);
        p[3] = FloatToBits(c.b, 255);
        break;
    case kTexFormatRGB565:
    {
        const unsigned v = (static_cast<unsigned>(FloatToBits(c.r, 31)) << 11) |
                           (static_cast<unsigned>(FloatToBits(c.g, 63)) << 5) | FloatToBits(c.b, 31);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    default: break;
    }
}

bool IsWritableFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
           format == kTexFormatARGB32 || format == kTexFormatRGB565;
}

// Size of one 4 x 4 block. Any format but DXT1 gets 16, so call it for DXT formats only.
size_t DXTBlockBytes(int format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// Checks the rectangle against the image; logs the message for the last failing bound.
bool RectangleInside(int x, int y, int blockWidth, int blockHeight, int width, int height, bool detailed)
{
    std::string message;
    if (x < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
    // The sum is 64-bit because x + blockWidth could wrap negative and pass the test.
    if (int64_t(x) + blockWidth > width)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (int64_t(y) + blockHeight > height)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (message.empty())
        return true;
    ErrorString(detailed ? message : std::string("Texture rectangle is out of bounds"));
    return false;
}
}

void ImageReference::SetPixel(int x, int y, int addressMode, const ColorRGBAf& color) const
{
    if (!IsWritableFormat(m_Format))
    {
        ErrorString(kWriteFormats);
        return;
    }
    if (!m_Data)
        return;
    AddressPixel(x, y, m_Width, m_Height, addressMode);
    // Uses the image's own row stride, so views with padded rows work. The static readers and
    // writers below have no stride parameter and derive it from width and format.
    WritePixel(m_Data + static_cast<ptrdiff_t>(y) * m_RowBytes + static_cast<ptrdiff_t>(x) * GetBytesPerPixel(m_Format),
               m_Format, color);
}

// Reads one pixel from a plain buffer, with coordinates outside the image mapped by the address
// mode. For DXT each call decompresses a whole block, so GetPixels is the cheaper way to read an
// area.
ColorRGBA32 ImageReference::GetPixel(const uint8_t* data, int width, int height, int format, int addressMode, int x,
                                     int y)
{
    const bool known = IsDXT(format) || format == kTexFormatAlpha8 || format == kTexFormatARGB4444 ||
                       format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32 ||
                       format == kTexFormatRGB565 || format == kTexFormatRGBA4444 || format == kTexFormatBGRA32;
    if (!known)
    {
        ErrorString(kReadFormats);
        return kWhite;
    }
    if (!data || width < 1 || height < 1)
        return kWhite;
    AddressPixel(x, y, width, height, addressMode);
    if (IsDXT(format))
    {
        // Blocks per row round up: a width that is not a multiple of 4 still has a partial block.
        const size_t blocksPerRow = (static_cast<size_t>(width) + 3) / 4;
        const size_t bytes = DXTBlockBytes(format);
        // For width 10 there are 3 blocks in a row, so pixel (9, 5) lies in block (2, 1), which is
        // number 2 + 1 * 3 = 5.
        const uint8_t* block = data + (static_cast<size_t>(x / 4) + static_cast<size_t>(y / 4) * blocksPerRow) * bytes;
        uint8_t pixels[64];
        if (!DecompressNativeTextureFormat(format, 4, 4, block, bytes, 4, 4, pixels))
        {
            ErrorString(kReadFormats);
            return kWhite;
        }
        // The decoded block is 4 x 4 RGBA. Pixel (9, 5) is at (1, 1) inside its block, so its
        // bytes start at 4 * (1 * 4 + 1) = 20.
        const uint8_t* p = pixels + 4 * ((y % 4) * 4 + x % 4);
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    ColorRGBA32 c = kWhite;
    // The leading :: is needed because ImageReference has a GetRowBytes member that would hide the
    // free function.
    ReadPixel(data + static_cast<size_t>(y) * ::GetRowBytes(width, format) +
                  static_cast<size_t>(x) * GetBytesPerPixel(format),
              format, c);
    return c;
}

// Blends the four pixels around (u * width, v * height), weighted by the fractional parts. No
// half-pixel offset is applied: with width 4, u = 0.25 is exactly column 1 and u = 0.375 gives
// 1.5, an equal mix of columns 1 and 2.
ColorRGBAf ImageReference::GetPixelBilinear(const uint8_t* data, int width, int height, int format, int addressMode,
                                            float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Narrower than the list in GetPixel: the 16-bit formats are refused here.
    const bool known = IsDXT(format) || format == kTexFormatAlpha8 || format == kTexFormatRGB24 ||
                       format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatBGRA32;
    if (!known)
    {
        ErrorString(kReadFormats);
        return white;
    }
    if (!data || width < 1 || height < 1)
        return white;
    // Coordinates far outside the integer range (or not numbers) are clamped before conversion.
    auto toIndex = [](double value) {
        if (!(value == value))
            return 0.0;
        // The limit of 2^30 leaves room for the + 1 on the neighbouring pixel without integer
        // overflow.
        return std::clamp(std::floor(value), -1073741824.0, 1073741824.0);
    };
    const double x = double(u) * width, y = double(v) * height;
    const double xf = toIndex(x), yf = toIndex(y);
    const int xi = static_cast<int>(xf), yi = static_cast<int>(yf);
    // The clamp matters when the index was limited above, since the difference can then be huge or
    // infinite. A coordinate that is not a number gets weight 0.
    const float fx = (x == x) ? static_cast<float>(std::clamp(x - xf, 0.0, 1.0)) : 0.0f;
    const float fy = (y == y) ? static_cast<float>(std::clamp(y - yf, 0.0, 1.0)) : 0.0f;
    ColorRGBAf s[4];
    // When all four pixels lie inside the image, one GetPixels call decodes the blocks they touch
    // once, where four GetPixel calls would decode a block each. At the edges the address mode is
    // needed, which GetPixels does not take.
    if (IsDXT(format) && xi >= 0 && yi >= 0 && xi + 1 < width && yi + 1 < height)
    {
        if (!GetPixels(data, width, height, format, xi, yi, 2, 2, s))
            return white;
    }
    else
    {
        // Same order as the rows GetPixels writes, as the blend below expects: 0 and 1 are the
        // first row, 2 and 3 the second.
        const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            s[i] = ToFloat(GetPixel(data, width, height, format, addressMode, xi + offsets[i][0], yi + offsets[i][1]));
    }
    auto mix = [&](float ColorRGBAf::*c) {
        return (s[0].*c * (1.0f - fx) + s[1].*c * fx) * (1.0f - fy) + (s[2].*c * (1.0f - fx) + s[3].*c * fx) * fy;
    };
    return ColorRGBAf(mix(&ColorRGBAf::r), mix(&ColorRGBAf::g), mix(&ColorRGBAf::b), mix(&ColorRGBAf::a));
}

// Copies a rectangle to output as blockWidth * blockHeight colours, row by row without gaps. There
// is no address mode: a rectangle that leaves the image is an error.
bool ImageReference::GetPixels(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                               int blockHeight, ColorRGBAf* output)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (!RectangleInside(x, y, blockWidth, blockHeight, width, height, true))
        return false;
    const bool uncompressed = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                              format == kTexFormatARGB32 || format == kTexFormatRGB565 || format == kTexFormatBGRA32;
    if (!uncompressed && !IsDXT(format))
    {
        ErrorString(kReadFormats);
        return false;
    }
    if (!data || !output)
        return false;
    if (uncompressed)
    {
        const size_t rowBytes = ::GetRowBytes(width, format);
        const int bpp = GetBytesPerPixel(format);
        for (int row = 0; row < blockHeight; ++row)
        {
            const uint8_t* p = data + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * bpp;
            for (int col = 0; col < blockWidth; ++col, p += bpp)
            {
                ColorRGBA32 c = kWhite;
                ReadPixel(p, format, c);
                *output++ = ToFloat(c);
            }
        }
        return true;
    }
    // Whole blocks around the rectangle, decoded one block row at a time.
    const int firstColumn = x / 4, firstRow = y / 4;
    // Ends are exclusive and round up: x = 3 with width 2 covers pixels 3 and 4, so block columns
    // 0 and 1, and the buffer is 8 pixels wide. As the rectangle lies inside the image, this never
    // passes the last block of a row.
    const int lastColumn = (x + blockWidth + 3) / 4, lastRow = (y + blockHeight + 3) / 4;
    const int columns = lastColumn - firstColumn;
    const int bufferWidth = columns * 4, bufferHeight = (lastRow - firstRow) * 4;
    const size_t bufferBytes = static_cast<size_t>(bufferWidth) * bufferHeight * 4;
    uint8_t small[1999];
    std::vector<uint8_t> large;
    // Small rectangles are decoded on the stack; the vector allocates only for larger ones.
    uint8_t* buffer = small;
    if (bufferBytes > sizeof(small))
    {
        large.resize(bufferBytes);
        buffer = large.data();
    }
    const size_t bytes = DXTBlockBytes(format);
    const size_t blocksPerRow = (static_cast<size_t>(width) + 3) / 4;
    for (int row = firstRow; row < lastRow; ++row)
    {
        const uint8_t* source = data + (static_cast<size_t>(row) * blocksPerRow + firstColumn) * bytes;
        // One block row becomes 4 pixel rows of 4 bytes a pixel, hence the step of bufferWidth *
        // 16. All rows are decoded before output is touched, so a failure leaves it unchanged.
        if (!DecompressNativeTextureFormat(format, bufferWidth, 4, source, columns * bytes, bufferWidth, 4,
                                           buffer + static_cast<size_t>(row - firstRow) * bufferWidth * 16))
        {
            ErrorString(kReadFormats);
            return false;
        }
    }
    for (int row = 0; row < blockHeight; ++row)
    {
        // Skips the pixels decoded only because blocks are whole: for x = 3 in block column 0 the
        // copy starts 3 pixels into each row.
        const uint8_t* p =
            buffer + (static_cast<size_t>(y - firstRow * 4 + row) * bufferWidth + (x - firstColumn * 4)) * 4;
        for (int col = 0; col < blockWidth; ++col, p += 4)
            *output++ = ToFloat(ColorRGBA32(p[0], p[1], p[2], p[3]));
    }
    return true;
}

// Every check precedes the first write, so a false result means the pixels are untouched. Input is
// read row by row without gaps, and elements beyond blockWidth * blockHeight are ignored.
bool ImageReference::SetPixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                               int blockHeight, int arrayLength, const ColorRGBAf* input)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteFormats);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is 64-bit: 65536 * 65536 would wrap to 0 in 32 bits and accept any array.
    if (int64_t(arrayLength) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (!RectangleInside(x, y, blockWidth, blockHeight, width, height, false))
        return false;
    if (!IsWritableFormat(format))
    {
        ErrorString(kWriteFormats);
        return false;
    }
    if (!data || !input)
        return false;
    const size_t rowBytes = ::GetRowBytes(width, format);
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = data + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * bpp;
        for (int col = 0; col < blockWidth; ++col, p += bpp)
            WritePixel(p, format, *input++);
    }
    return true;
}

// Repeats the last used column and row over the unused rest of the image. With width 8 and
// usedWidth 5, columns 5 to 7 become copies of column 4. The used part itself is not changed, and
// a used size below 1 or beyond the image does nothing.
void PadImageBorder(const ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    const int width = image.GetWidth(), height = image.GetHeight();
    const int bpp = GetBytesPerPixel(image.GetFormat());
    if (!data || bpp <= 0 || usedWidth < 1 || usedHeight < 1 || usedWidth > width || usedHeight > height)
        return;
    const ptrdiff_t rowBytes = image.GetRowBytes();
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = data + y * rowBytes;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + x * bpp, row + (usedWidth - 1) * bpp, bpp);
    }
    const uint8_t* last = data + (usedHeight - 1) * rowBytes;
    // Runs after the columns are padded, because it copies the whole last used row: the corner
    // area thereby gets the last used pixel of that row.
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(data + y * rowBytes, last, static_cast<size_t>(width) * bpp);
}
