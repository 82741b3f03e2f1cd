// movra-image: converts pictures into the engine's image formats, writes mip chains, packs
// hand-made compressed blocks and decodes stored images back into PNG files.
//
// Stored images (".img") are a 28-byte header (magic "MVIMAGE1", then little-endian 32-bit
// format, width, height, level count and data size) followed by the levels, level 0 first, in
// the engine's layout: rows bottom-up, each level CalculateImageSize bytes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

// Runs one of four operations on pictures: convert, mips, pack or decode. main parses the options
// before it looks at the command, then calls the matching function, which fills a shared error
// string and returns false when it fails. Everything passes through StoredImage, which LoadInput
// fills from a PNG or a stored file and WriteStoredImage saves. DecodeLevel turns one level of it
// into RGBA32 pixels, the form that both convert and decode work on. Pixel rows are kept bottom-up
// throughout, so PNG input is flipped on loading. Exit status is 2 for a bad command line caught
// here and 1 for a failed operation.
constexpr char kUsage[] = "usage:\n"
                          "  movra-image convert INPUT OUTPUT.img --format NAME [--size WxH] [--mode copy|nearest|bilinear]\n"
                          "  movra-image mips INPUT OUTPUT.img --format NAME [--size WxH] [--mode ...]\n"
                          "  movra-image pack BLOCKS.hex OUTPUT.img --format NAME --size WxH\n"
                          "  movra-image decode OUTPUT.png INPUT... [--level N] [--zoom N]\n"
                          "INPUT is a PNG file or a stored image; decode writes the inputs side by side.\n";

namespace
{
// Eight characters with no terminating zero, so it must be compared and copied with an explicit
// length, never as a C string.
const char kMagic[8] = {'M', 'V', 'I', 'M', 'A', 'G', 'E', '1'};
// Bounds --size, the sides in a stored header and the zoomed sheet that decode writes. At this
// limit an RGBA32 level takes 16384 * 16384 * 4 = 2^30 bytes, which still fits the header's 32-bit
// size field.
const int kLargestSide = 16384;

struct FormatName
{
    const char* name;
    int format;
};

// The numbers go into the header of stored images as they are, so changing one makes existing
// files read as another format. A valid format missing here can still be given by its number.
const FormatName kFormatNames[] = {
    {"Alpha8", 1},         {"ARGB4444", 2},      {"RGB24", 3},        {"RGBA32", 4},        {"ARGB32", 5},
    {"ARGBFloat", 6},      {"RGB565", 7},        {"BGR24", 8},        {"DXT1", 10},         {"DXT3", 11},
    {"DXT5", 12},          {"RGBA4444", 13},     {"BGRA32", 14},      {"RGBAHalf", 17},     {"PVRTC_RGB2", 30},
    {"PVRTC_RGBA2", 31},   {"PVRTC_RGB4", 32},   {"PVRTC_RGBA4", 33}, {"ETC1_RGB4", 34},    {"ETC2_RGB", 45},
    {"ETC2_RGBA1", 46},    {"ETC2_RGBA8", 47},
};

// A stored image in memory, without its header. data holds the levels back to back: a 4 x 4 RGBA32
// image with three levels takes 64 + 16 + 4 = 84 bytes. Its length must match the other fields,
// since ReadStoredImage refuses a file where it doesn't.
struct StoredImage
{
    int format = 0;
    int width = 0;
    int height = 0;
    int levels = 0;
    std::vector<uint8_t> data;
};

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Names match exactly, including case. format is left alone when nothing matches.
bool ParseFormat(const std::string& text, int& format)
{
    for (const FormatName& f : kFormatNames)
        if (text == f.name)
        {
            format = f.format;
            return true;
        }
    // A decimal number works too, so "10" selects the same format as "DXT1". Checking *end refuses
    // trailing text such as "10x"; the empty string needs its own test because there end also
    // points at the terminator.
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end && *end == 0 && !text.empty() && IsValidTextureFormat(static_cast<int>(number)))
    {
        format = static_cast<int>(number);
        return true;
    }
    return false;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width >= 1 && height >= 1 &&
           width <= kLargestSide && height <= kLargestSide;
}

// Building the value byte by byte gives the same result on a host of either byte order. The casts
// come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Lowest byte first, the counterpart of ReadU32: 256 is written as 00 01 00 00.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// The length test must come first, or the unsigned subtraction would wrap for a string shorter
// than the suffix. Case matters, so "a.PNG" does not end with ".png".
bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool ReadStoredImage(const std::string& path, StoredImage& image, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    uint8_t header[28];
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)) || std::memcmp(header, kMagic, 8) != 0)
    {
        error = path + ": not a stored image";
        return false;
    }
    // Values too large for an int come out negative here and then fail the "< 1" tests below.
    image.format = static_cast<int>(ReadU32(header + 8));
    image.width = static_cast<int>(ReadU32(header + 12));
    image.height = static_cast<int>(ReadU32(header + 16));
    image.levels = static_cast<int>(ReadU32(header + 20));
    const uint32_t size = ReadU32(header + 24);
    // The order matters: format and sides are checked before they reach the size functions, and
    // the level count is bounded before the chain size is computed from it. The stored size must
    // equal the computed one exactly, so the allocation below is never larger than the image
    // described.
    if (!IsValidTextureFormat(image.format) || image.width < 1 || image.height < 1 || image.width > kLargestSide ||
        image.height > kLargestSide || image.levels < 1 ||
        image.levels > CalculateMipMapCount3D(image.width, image.height, 1) ||
        size != CalculateMipChainSize(image.width, image.height, image.format, image.levels))
    {
        error = path + ": damaged header";
        return false;
    }
    image.data.resize(size);
    if (!file.read(reinterpret_cast<char*>(image.data.data()), size))
    {
        error = path + ": truncated";
        return false;
    }
    return true;
}

bool WriteStoredImage(const std::string& path, const StoredImage& image, std::string& error)
{
    // 8 bytes of magic and five 4-byte fields make the 28-byte header. The order must match the
    // offsets 8, 12, 16, 20 and 24 in ReadStoredImage.
    std::string out(kMagic, 8);
    PutU32(out, static_cast<uint32_t>(image.format));
    PutU32(out, static_cast<uint32_t>(image.width));
    PutU32(out, static_cast<uint32_t>(image.height));
    PutU32(out, static_cast<uint32_t>(image.levels));
    PutU32(out, static_cast<uint32_t>(image.data.size()));
    out.append(reinterpret_cast<const char*>(image.data.data()), image.data.size());
    // Has to run before the stream is opened, because ofstream does not create missing folders.
    movra::tools::MakeOutputFolder(path);
    std::ofstream file(path, std::ios::binary);
    if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size())))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Level 0 of an input as an RGBA32 image, rows bottom-up; a stored image is decoded first.
bool DecodeLevel(const StoredImage& image, int level, Image& rgba, std::string& error);

// The extension alone decides how the file is read. A PNG becomes a one-level RGBA32 image, while
// a stored image keeps its own format and all its levels, so callers needing pixels go on to
// DecodeLevel.
bool LoadInput(const std::string& path, StoredImage& image, std::string& error)
{
    if (!EndsWith(path, ".png"))
        return ReadStoredImage(path, image, error);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!ReadPNGFile(path, pixels, width, height, error))
        return false;
    image.format = kTexFormatRGBA32;
    image.width = width;
    image.height = height;
    image.levels = 1;
    // The move comes before the flip because the flip works in place on the buffer that image.data
    // owns from here on.
    image.data = std::move(pixels);
    // PNG rows run top-down; the engine's run bottom-up.
    ImageReference(width, height, width * 4, kTexFormatRGBA32, image.data.data()).FlipImageY();
    return true;
}

bool DecodeLevel(const StoredImage& image, int level, Image& rgba, std::string& error)
{
    // Besides refusing bad requests, this keeps the offset computed below inside image.data.
    if (level < 0 || level >= image.levels)
    {
        error = "no level " + std::to_string(level);
        return false;
    }
    // Each level halves the sides, rounding down but never below 1: level 3 of a 20 x 6 image is 2
    // x 1.
    const int w = std::max(1, image.width >> level), h = std::max(1, image.height >> level);
    // The size of a chain of "level" levels is the number of bytes in front of the wanted one.
    const uint8_t* source = image.data.data() + CalculateMipChainSize(image.width, image.height, image.format, level);
    const size_t bytes = CalculateImageSize(w, h, image.format);
    rgba = Image(w, h, kTexFormatRGBA32);
    if (IsCompressedTextureFormat(image.format))
    {
        // The decoder's output is sized in whole 4 x 4 blocks, so a 10 x 6 level is decoded into a
        // 12 x 8 buffer.
        const int pw = (w + 3) / 4 * 4, ph = (h + 3) / 4 * 4;
        std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
        if (!DecompressNativeTextureFormat(image.format, w, h, source, bytes, pw, ph, padded.data()))
        {
            error = std::string("no decoder for format ") + std::to_string(image.format) + " at " + std::to_string(w) +
                    " x " + std::to_string(h);
            return false;
        }
        // Keeps the first w pixels of the first h rows and drops the block padding. In the 10 x 6
        // case rows lie 48 bytes apart in padded, and 40 of those are copied.
        for (int y = 0; y < h; ++y)
            std::memcpy(rgba.GetRowPtr(y), padded.data() + static_cast<size_t>(y) * pw * 4, static_cast<size_t>(w) * 4);
        return true;
    }
    // The const_cast is there because the constructor takes a writable pointer. view is only the
    // source of the blit, so the caller's data must stay unwritten through it.
    const ImageReference view(w, h, static_cast<int>(GetRowBytes(w, image.format)), image.format,
                              const_cast<uint8_t*>(source));
    // A null pointer here means the format cannot be read as plain pixels, so this has to be
    // settled before the blit.
    if (!view.GetImageData())
    {
        error = "format " + std::to_string(image.format) + " holds no CPU pixels";
        return false;
    }
    std::memset(rgba.GetImageData(), 0, static_cast<size_t>(w) * h * 4);
    rgba.BlitImage(view);
    return true;
}

// Zero in width and height means --size was not given; ParseSize accepts only sides of at least 1,
// so they are set together. The options are shared by the commands, and one that a command does
// not use is ignored.
struct Options
{
    std::vector<std::string> positional;
    int format = 0;
    int width = 0, height = 0;
    int level = 0;
    int zoom = 1;
    ImageBlitMode mode = ImageBlitMode::Copy;
};

bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
    // Starts after the program name and the command. Options and file names may be mixed in any
    // order, and a repeated option takes its last value.
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Takes the next argument and advances the loop's own index through the reference capture,
        // so the value is not read again as a file name. It returns false at the end of the line.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--format")
        {
            if (!value(v) || !ParseFormat(v, o.format))
            {
                error = "unknown format '" + v + "'";
                return false;
            }
        }
        else if (a == "--size")
        {
            if (!value(v) || !ParseSize(v, o.width, o.height))
            {
                error = "bad size '" + v + "' (WxH, 1 to 16384)";
                return false;
            }
        }
        else if (a == "--mode")
        {
            if (!value(v))
                v.clear();
            if (v == "copy")
                o.mode = ImageBlitMode::Copy;
            else if (v == "nearest")
                o.mode = ImageBlitMode::NearestScale;
            else if (v == "bilinear")
                o.mode = ImageBlitMode::BilinearScale;
            else
            {
                error = "unknown mode '" + v + "' (copy, nearest, bilinear)";
                return false;
            }
        }
        else if (a == "--level")
        {
            // The range cannot be checked yet because the inputs are not loaded. Decode later
            // lowers a level that is too high, and DecodeLevel refuses a negative one.
            if (!value(v) || std::sscanf(v.c_str(), "%d", &o.level) != 1)
            {
                error = "bad level";
                return false;
            }
        }
        else if (a == "--zoom")
        {
            if (!value(v) || std::sscanf(v.c_str(), "%d", &o.zoom) != 1 || o.zoom < 1 || o.zoom > 16)
            {
                error = "bad zoom (1 to 16)";
                return false;
            }
        }
        else if (a.rfind("--", 0) == 0)
        {
            error = "unknown option " + a;
            return false;
        }
        else
            o.positional.push_back(a);
    }
    return true;
}

// convert and mips: level 0 in the new format and size, then the lower levels.
bool Convert(const Options& o, bool mips, std::string& error)
{
    if (o.positional.size() != 2 || o.format == 0)
    {
        error = "convert and mips take INPUT OUTPUT --format NAME";
        return false;
    }
    // Tested before the input is read, because the blit below can only write to image formats.
    if (!IsImageFormat(o.format))
    {
        error = "format " + std::to_string(o.format) + " is not an image format (compressed blocks come from pack)";
        return false;
    }
    StoredImage input;
    if (!LoadInput(o.positional[0], input, error))
        return false;
    Image source;
    // source ends up as RGBA32 on either path. Only level 0 is copied, even if the stored input
    // has more levels; the single memcpy relies on Image rows being exactly width * 4 bytes apart.
    if (input.format == kTexFormatRGBA32)
    {
        source = Image(input.width, input.height, kTexFormatRGBA32);
        std::memcpy(source.GetImageData(), input.data.data(), static_cast<size_t>(input.width) * input.height * 4);
    }
    else if (!DecodeLevel(input, 0, source, error))
        return false;
    const int width = o.width ? o.width : input.width, height = o.height ? o.height : input.height;
    StoredImage out;
    out.format = o.format;
    out.width = width;
    out.height = height;
    out.levels = mips ? CalculateMipMapCount3D(width, height, 1) : 1;
    // The whole chain is allocated at once and level0 points into it, so out.data must not be
    // resized after this.
    out.data.assign(CalculateMipChainSize(width, height, o.format, out.levels), 0);
    ImageReference level0(width, height, static_cast<int>(GetRowBytes(width, o.format)), o.format, out.data.data());
    // Level 0 must be filled before GenerateMipChain runs, since that call receives only this
    // buffer and has to derive the lower levels from it.
    level0.BlitImage(source, o.mode);
    if (mips)
        GenerateMipChain(out.data.data(), width, height, 1, o.format);
    return WriteStoredImage(o.positional[1], out, error);
}

// pack: hex text (with '#' comments) into a stored image of a compressed format.
bool Pack(const Options& o, std::string& error)
{
    // Testing width is enough, because ParseSize accepts a size only when both sides are at least
    // 1.
    if (o.positional.size() != 2 || o.format == 0 || o.width == 0)
    {
        error = "pack takes BLOCKS.hex OUTPUT --format NAME --size WxH";
        return false;
    }
    std::ifstream file(o.positional[0]);
    if (!file)
    {
        error = "cannot open " + o.positional[0];
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line))
    {
        ++lineNumber;
        // Without a '#', find returns npos and the whole line is kept. "1F 2a # top" leaves the
        // digits 1F2a, which become the bytes 0x1F and 0x2A.
        line = line.substr(0, line.find('#'));
        std::string digits;
        for (char c : line)
        {
            // The cast is needed because passing a negative char to the cctype functions is
            // undefined.
            if (std::isspace(static_cast<unsigned char>(c)))
                continue;
            if (!std::isxdigit(static_cast<unsigned char>(c)))
            {
                error = o.positional[0] + ":" + std::to_string(lineNumber) + ": not a hex digit";
                return false;
            }
            digits += c;
        }
        // Checked per line, so a byte cannot be split across two lines and the message can name
        // the line at fault.
        if (digits.size() % 2)
        {
            error = o.positional[0] + ":" + std::to_string(lineNumber) + ": odd number of hex digits";
            return false;
        }
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    StoredImage out;
    out.format = o.format;
    out.width = o.width;
    out.height = o.height;
    out.levels = 1;
    // The count must match exactly; nothing is padded or cut. An 8 x 8 DXT1 image, for example,
    // has four blocks of 8 bytes and takes 32.
    const size_t size = CalculateImageSize(o.width, o.height, o.format);
    if (bytes.size() != size)
    {
        error = o.positional[0] + ": " + std::to_string(bytes.size()) + " bytes where the image takes " +
                std::to_string(size);
        return false;
    }
    out.data = bytes;
    return WriteStoredImage(o.positional[1], out, error);
}

// decode: every input's level side by side on a dark background, bottoms aligned.
bool Decode(const Options& o, std::string& error)
{
    // Unlike the other commands, decode takes its output first, which lets any number of inputs
    // follow.
    if (o.positional.size() < 2 || !EndsWith(o.positional[0], ".png"))
    {
        error = "decode takes OUTPUT.png INPUT...";
        return false;
    }
    const int gap = 4;
    std::vector<Image> images;
    // Starts with the left margin, and each image adds its width and one gap: widths 64 and 32
    // give 4 + 68 + 36 = 108.
    int width = gap, height = 0;
    for (size_t i = 1; i < o.positional.size(); ++i)
    {
        StoredImage input;
        if (!LoadInput(o.positional[i], input, error))
            return false;
        Image rgba;
        // An input with fewer levels than requested shows its last one, so images with different
        // level counts can be compared in one picture.
        if (!DecodeLevel(input, std::min(o.level, input.levels - 1), rgba, error))
        {
            // DecodeLevel is not given the path, so its message gets the file name here.
            error = o.positional[i] + ": " + error;
            return false;
        }
        width += rgba.GetWidth() + gap;
        height = std::max(height, rgba.GetHeight());
        images.push_back(std::move(rgba));
    }
    height += 2 * gap;
    // Tested at the zoomed size and before the sheet is allocated. The products are computed in 64
    // bits so that they cannot overflow an int.
    if (int64_t(width) * o.zoom > kLargestSide || int64_t(height) * o.zoom > kLargestSide)
    {
        error = "the side-by-side picture is too wide";
        return false;
    }
    Image sheet(width, height, kTexFormatRGBA32);
    sheet.ClearImage(ColorRGBA32(40, 40, 48, 255), 3);
    int x = gap;
    for (const Image& image : images)
    {
        // Transparent pixels show over a checkerboard.
        Image backdrop(image.GetWidth(), image.GetHeight(), kTexFormatRGBA32);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int cx = 0; cx < image.GetWidth(); ++cx)
            {
                // Squares of 4 x 4 pixels: at cx 5, y 2 the sum is 1 + 0, which is odd, giving the
                // light shade 200.
                const uint8_t shade = ((cx / 4 + y / 4) & 1) ? 200 : 140;
                const uint8_t* p = image.GetRowPtr(y) + cx * 4;
                uint8_t* q = backdrop.GetRowPtr(y) + cx * 4;
                // Blends by alpha, with 127 added to round to nearest. Colour 255 at alpha 128
                // over shade 140 gives (32640 + 17780 + 127) / 255 = 198. Alpha 0 leaves the shade
                // and alpha 255 the colour, so the result always fits a byte.
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<uint8_t>((p[c] * p[3] + shade * (255 - p[3]) + 127) / 255);
                q[3] = 255;
            }
        // Rows run bottom-up, so the same y for every image lines up their lower edges, one gap
        // above the bottom of the sheet.
        sheet.BlitImageAt(x, gap, backdrop);
        x += image.GetWidth() + gap;
    }
    if (o.zoom > 1)
    {
        // Both sides grow by the same whole factor, so nearest scaling turns each pixel into a
        // sharp zoom x zoom square.
        Image zoomed(width * o.zoom, height * o.zoom, kTexFormatRGBA32);
        zoomed.BlitImage(sheet, ImageBlitMode::NearestScale);
        movra::tools::MakeOutputFolder(o.positional[0]);
        return WritePNGFile(zoomed, o.positional[0], error);
    }
    movra::tools::MakeOutputFolder(o.positional[0]);
    return WritePNGFile(sheet, o.positional[0], error);
}
}

int main(int argc, char** argv)
{
    // A status of zero or more means the call has already settled the run and is the exit code; a
    // negative one lets the program go on.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-image", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    Options options;
    std::string error;
    // Runs before the command name is checked, so a bad option is reported first even when the
    // command is unknown too.
    if (!ParseOptions(argc, argv, options, error))
    {
        std::cerr << "movra-image: " << error << "\n";
        return 2;
    }
    bool ok;
    if (command == "convert")
        ok = Convert(options, false, error);
    else if (command == "mips")
        ok = Convert(options, true, error);
    else if (command == "pack")
        ok = Pack(options, error);
    else if (command == "decode")
        ok = Decode(options, error);
    else
        return movra::tools::RefuseArguments("movra-image", kUsage, argc, argv, {"convert", "mips", "pack", "decode"});
    if (!ok)
    {
        std::cerr << "movra-image: " << error << "\n";
        return 1;
    }
    return 0;
}
