#include "QuarnEngine/Quarn/Patcher/Gif2Png.h"

#include <csetjmp>
#include <cstring>
#include <gif_lib.h>
#include <list>
#include <png.h>
#include <string>
#include <vector>

namespace Gif2Png
{
int StoredRowOfImageRow(int h, int r)
{
    if (r % 8 == 0)
        return r / 8;
    if (r % 8 == 4)
        return (h + 7) / 8 + (r - 4) / 8;
    if (r % 4 == 2)
        return (h + 7) / 8 + (h + 3) / 8 + (r - 2) / 4;
    return (h + 7) / 8 + (h + 3) / 8 + (h + 1) / 4 + (r - 1) / 2;
}

int ImageRowOfStoredRow(int h, int s)
{
    for (int r = 0; r < h; ++r)
        if (StoredRowOfImageRow(h, r) == s)
            return r;
    return -1;
}

void DefaultColorTable(uint8_t table[256][3])
{
    for (int i = 0; i < 256; ++i)
    {
        int v = i < 248 ? 248 - 8 * (i / 8) : 4;
        static const uint8_t kPattern[8][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0},
                                               {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
        for (int c = 0; c < 3; ++c)
            table[i][c] = static_cast<uint8_t>(kPattern[i % 8][c] * v);
    }
}

uint8_t TranslateCommentByte(uint8_t c)
{
    static const uint8_t kHigh[128] = {
        199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197, //
        201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 162, 163, 165, 32,  32,  //
        225, 237, 243, 250, 241, 209, 170, 186, 191, 32,  172, 189, 188, 161, 171, 187, //
        42,  37,  35,  124, 43,  43,  43,  43,  43,  43,  43,  124, 43,  43,  43,  43,  //
        43,  43,  43,  43,  45,  43,  43,  43,  43,  43,  43,  43,  43,  61,  43,  43,  //
        43,  43,  43,  43,  43,  43,  43,  43,  43,  43,  43,  32,  32,  32,  32,  32,  //
        32,  223, 32,  32,  32,  32,  181, 32,  32,  32,  32,  32,  32,  32,  32,  32,  //
        32,  177, 32,  32,  32,  32,  247, 32,  176, 32,  183, 32,  32,  178, 32,  160};
    if (c == 20)
        return 182;
    if (c == 21)
        return 167;
    return c < 128 ? c : kHigh[c - 128];
}
} // namespace Gif2Png

namespace
{
using namespace Gif2Png;

struct GifImageInfo
{
    uint8_t table[256][3];
    uint32_t counts[256];
    int left, top, width, height;
    int transparent;
    bool interlaced;
};

struct GifItem
{
    int kind; // ',' image, 0xF9, 0xFE, 0xFF
    std::vector<uint8_t> data;
    GifImageInfo info{};
    bool complete = false;
};

struct ReaderState
{
    FILE* fp = nullptr;
    uint8_t head[13] = {};
    int headRead = 0;
    long bytesRead = 0;
    int lastByte = -1;
    bool errorPrinted = false;
    int complete = 0;
    int screenWidth = 0, screenHeight = 0;
    uint8_t global[256][3];
    int tableSize = 0;
    bool hasGlobal = false;
    int background = -1;
    int aspect = 0;
    int transparent = -1, delay = 0, userInput = 0, disposal = 0;
    uint64_t extensionBytes = 0;
    std::list<GifItem> items;
    // The last short read: 1 a sub-block's count byte, 2 its data (giflib reads a count byte
    // alone, then the whole block).
    int shortRead = 0;
    // While an image's data is decoded: whether the next read is a count byte, the bytes of its
    // data sub-blocks (for telling a defective code table apart) and whether the terminator of
    // its sub-blocks has been read.
    bool inImageData = false;
    bool expectCount = true;
    bool terminatorRead = false;
    std::vector<uint8_t> imageCodes;
    // Bytes read while an image descriptor (with its table and code size) is read.
    bool capturing = false;
    std::vector<uint8_t> captured;
};

int ReadFunc(GifFileType* gif, GifByteType* buf, int n)
{
    ReaderState* st = static_cast<ReaderState*>(gif->UserData);
    size_t got = std::fread(buf, 1, static_cast<size_t>(n), st->fp);
    for (size_t i = 0; i < got && st->bytesRead + static_cast<long>(i) < 13; ++i)
        st->head[st->bytesRead + i] = buf[i];
    st->bytesRead += static_cast<long>(got);
    if (got > 0)
        st->lastByte = buf[got - 1];
    if (got < static_cast<size_t>(n))
        st->shortRead = n == 1 ? 1 : 2;
    if (st->capturing)
        st->captured.insert(st->captured.end(), buf, buf + got);
    if (st->inImageData)
    {
        if (st->expectCount && n == 1)
        {
            if (got == 1 && buf[0] == 0)
                st->terminatorRead = true;
            else if (got == 1)
                st->expectCount = false;
        }
        else
        {
            st->imageCodes.insert(st->imageCodes.end(), buf, buf + got);
            st->expectCount = true;
        }
    }
    return static_cast<int>(got);
}

// The message of a sub-block that could not be read.
void ReportDataBlockError(const ReaderState& st)
{
    if (st.shortRead == 1)
        std::fprintf(stderr, "gif2png: error in getting DataBlock size\n");
    else if (st.shortRead == 2)
        std::fprintf(stderr, "gif2png: error in reading DataBlock\n");
}

// Replays an image's codes (least significant bit first, 12 bits at most) through a prefix table
// to find why the decoder called the table defective: a code whose chain comes back to itself
// at once, or one whose chain outgrows the expansion stack of 8192 entries. 0 when neither.
int ClassifyDefectiveTable(const std::vector<uint8_t>& codes, int minCodeSize)
{
    if (minCodeSize < 1 || minCodeSize > 11)
        return 0;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    constexpr int kNone = -1;
    std::vector<int> prefix(4096, kNone);
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = kNone;
    size_t bit = 0;
    const size_t bits = codes.size() * 8;
    while (bit + static_cast<size_t>(width) <= bits)
    {
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit)
            code |= ((codes[bit / 8] >> (bit % 8)) & 1) << k;
        if (code == clear)
        {
            std::fill(prefix.begin(), prefix.end(), kNone);
            width = minCodeSize + 1;
            next = clear + 2;
            previous = kNone;
            continue;
        }
        if (code == end)
            return 0;
        if (previous != kNone && next <= 4095)
        {
            prefix[static_cast<size_t>(next)] = previous;
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        int walk = code;
        int steps = 0;
        while (walk > end && walk < 4096)
        {
            const int up = prefix[static_cast<size_t>(walk)];
            if (up == walk)
                return 1;
            if (++steps > 8192)
                return 2;
            walk = up;
        }
        previous = code;
    }
    return 0;
}

int ReportReadError(ReaderState& st, bool partial)
{
    if (st.errorPrinted || (st.complete == 0 && !partial))
        return -1;
    st.errorPrinted = true;
    std::string line = "gif2png: image reading error, use option -r to recover ";
    if (st.complete > 0)
        line += std::to_string(st.complete) + " complete image" + (st.complete > 1 ? "s " : " ");
    if (st.complete > 0 && partial)
        line += "and ";
    if (partial)
        line += "partial data of a broken image";
    std::fprintf(stderr, "%s\n", line.c_str());
    return -1;
}

void ClearGraphicControl(ReaderState& st)
{
    st.transparent = -1;
    st.delay = st.userInput = st.disposal = 0;
}

bool AppendExtension(ReaderState& st, GifItem& item, const uint8_t* block)
{
    st.extensionBytes += block[0];
    if (st.extensionBytes > kMaxExtensionBytes)
        return false;
    item.data.insert(item.data.end(), block + 1, block + 1 + block[0]);
    return true;
}

// Returns false when the file cannot be read on (the error path).
bool ReadExtension(GifFileType* gif, ReaderState& st)
{
    int code = 0;
    GifByteType* block = nullptr;
    const long before = st.bytesRead;
    st.shortRead = 0;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
    {
        // The label comes alone; the first sub-block follows it.
        if (st.bytesRead == before)
            std::fprintf(stderr, "gif2png: EOF / read error on extension function code\n");
        else
            ReportDataBlockError(st);
        return false;
    }
    auto next = [&]() {
        st.shortRead = 0;
        if (DGifGetExtensionNext(gif, &block) == GIF_OK)
            return true;
        ReportDataBlockError(st);
        return false;
    };
    switch (code)
    {
    case 0x01:
        ClearGraphicControl(st);
        while (block)
            if (!next())
                return false;
        return true;
    case 0xF9:
    {
        if (block && block[0] >= 4)
        {
            st.userInput = (block[1] >> 1) & 1;
            st.disposal = (block[1] >> 2) & 7;
            st.delay = block[2] | (block[3] << 8);
            st.transparent = (block[1] & 1) ? block[4] : -1;
        }
        if (st.userInput || st.disposal || st.delay)
        {
            GifItem item;
            item.kind = 0xF9;
            while (block)
            {
                if (!AppendExtension(st, item, block) || !next())
                    return false;
            }
            st.items.push_back(std::move(item));
        }
        else
            while (block)
                if (!next())
                    return false;
        return true;
    }
    case 0xFE:
    {
        GifItem item;
        item.kind = 0xFE;
        bool pendingCr = false;
        while (block)
        {
            st.extensionBytes += block[0];
            if (st.extensionBytes > kMaxExtensionBytes)
                return false;
            for (int i = 1; i <= block[0]; ++i)
            {
                uint8_t c = block[i];
                if (pendingCr)
                {
                    item.data.push_back('\n');
                    pendingCr = false;
                    if (c == '\n')
                        continue;
                }
                if (c == '\r')
                    pendingCr = true;
                else
                    item.data.push_back(TranslateCommentByte(c));
            }
            if (!next())
                return false;
        }
        st.items.push_back(std::move(item));
        return true;
    }
    case 0xFF:
    {
        GifItem item;
        item.kind = 0xFF;
        while (block)
            if (!AppendExtension(st, item, block) || !next())
                return false;
        st.items.push_back(std::move(item));
        return true;
    }
    default:
        while (block)
            if (!next())
                return false;
        return false;
    }
}

// How reading an image ended.
enum ImageRead
{
    kImageComplete,
    // Its pixels did not decode: it is not counted and reading goes on after its data.
    kImageBroken,
    // The file cannot be read on (the error path).
    kImageUnreadable,
};

// Passes over what is left of an image's data sub-blocks, up to their terminator.
bool SkipImageData(GifFileType* gif, ReaderState& st)
{
    if (st.terminatorRead)
        return true;
    GifByteType* block = nullptr;
    do
    {
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return false;
    } while (block != nullptr);
    return true;
}

ImageRead ReadImage(GifFileType* gif, ReaderState& st)
{
    const long before = st.bytesRead;
    st.captured.clear();
    st.capturing = true;
    const bool described = DGifGetImageDesc(gif) == GIF_OK;
    st.capturing = false;
    if (!described)
    {
        // The descriptor's 9 bytes, then its own colour table, then the code size.
        const long got = st.bytesRead - before;
        const int packed = st.captured.size() >= 9 ? st.captured[8] : 0;
        const long table = (packed & 0x80) != 0 ? 3L * (2L << (packed & 7)) : 0L;
        if (got < 9)
            std::fprintf(stderr, "gif2png: couldn't read left/top/width/height\n");
        else if (got < 9 + table)
            std::fprintf(stderr, "gif2png: bad colormap\ngif2png: error reading local colormap\n");
        else
            std::fprintf(stderr, "gif2png: EOF / read error on image data\n");
        return kImageUnreadable;
    }
    const int minCodeSize = st.captured.empty() ? 0 : st.captured.back();
    const GifImageDesc& d = gif->Image;
    GifItem item;
    item.kind = ',';
    GifImageInfo& info = item.info;
    std::memset(info.table, 0, sizeof(info.table));
    std::memset(info.counts, 0, sizeof(info.counts));
    int size = st.tableSize;
    if (d.ColorMap)
    {
        size = d.ColorMap->ColorCount;
        for (int i = 0; i < size && i < 256; ++i)
        {
            info.table[i][0] = d.ColorMap->Colors[i].Red;
            info.table[i][1] = d.ColorMap->Colors[i].Green;
            info.table[i][2] = d.ColorMap->Colors[i].Blue;
        }
    }
    else
        std::memcpy(info.table, st.global, sizeof(info.table));
    info.left = d.Left;
    info.top = d.Top;
    info.width = d.Width;
    info.height = d.Height;
    info.transparent = st.transparent;
    info.interlaced = d.Interlace;
    uint64_t pixels = static_cast<uint64_t>(d.Width) * static_cast<uint64_t>(d.Height);
    if (pixels > kMaxPixels)
    {
        std::fprintf(stderr, "gif2png: image of %dx%d pixels is too large\n", d.Width, d.Height);
        return kImageUnreadable;
    }
    item.data.resize(static_cast<size_t>(pixels));
    st.inImageData = true;
    st.expectCount = true;
    st.terminatorRead = false;
    st.imageCodes.clear();
    struct ImageDataMode
    {
        ReaderState& st;
        ~ImageDataMode() { st.inImageData = false; }
    } mode{st};
    if (pixels == 0)
    {
        // No pixel to decode: the image's data blocks are passed over.
        int codeSize = 0;
        GifByteType* block = nullptr;
        bool read = DGifGetCode(gif, &codeSize, &block) == GIF_OK;
        while (read && block)
            read = DGifGetCodeNext(gif, &block) == GIF_OK;
        if (!read)
        {
            std::fprintf(stderr, "gif2png: EOF / read error on image data\n");
            return kImageUnreadable;
        }
    }
    st.items.push_back(std::move(item));
    GifItem& stored = st.items.back();
    for (uint64_t i = 0; i < pixels; ++i)
    {
        GifPixelType px = 0;
        st.shortRead = 0;
        bool ok = DGifGetLine(gif, &px, 1) == GIF_OK;
        const bool last = i + 1 == pixels;
        if (!ok && last && gif->Error == D_GIF_ERR_READ_FAILED)
        {
            // The last pixel came; what failed is the way over the rest of the data to its end.
            std::fprintf(stderr, "gif2png: missing EOD in data stream (common occurrence)\n");
            ok = true;
        }
        bool skip = false;
        if (!ok)
        {
            switch (gif->Error)
            {
            case D_GIF_ERR_READ_FAILED:
                ReportDataBlockError(st);
                break;
            case D_GIF_ERR_EOF_TOO_SOON:
                // The end code came before the last pixel: the rest of the data is passed over.
                skip = true;
                break;
            case D_GIF_ERR_IMAGE_DEFECT:
                // Either the sub-blocks ran out (nothing more to pass over) or the code table is
                // defective.
                if (!st.terminatorRead)
                {
                    std::fprintf(stderr, ClassifyDefectiveTable(st.imageCodes, minCodeSize) == 2
                                             ? "gif2png: circular table STACK OVERFLOW!\n"
                                             : "gif2png: circular table entry BIG ERROR\n");
                    skip = true;
                }
                break;
            default:
                break;
            }
        }
        else if (px >= size)
        {
            std::fprintf(stderr, "gif2png: reference to undefined colormap entry\n");
            ok = false;
            skip = true;
        }
        if (!ok)
        {
            // The pixels not decoded stay at index 0.
            if (i > 0)
                ReportReadError(st, true);
            if (skip && !SkipImageData(gif, st))
                std::fprintf(stderr, "gif2png: missing EOD in data stream (common occurrence)\n");
            ClearGraphicControl(st);
            return kImageBroken;
        }
        stored.data[i] = px;
        stored.info.counts[px]++;
    }
    stored.complete = true;
    ++st.complete;
    ClearGraphicControl(st);
    return kImageComplete;
}

int ReadGif(ReaderState& st)
{
    int err = 0;
    GifFileType* gif = DGifOpen(&st, ReadFunc, &err);
    if (!gif)
    {
        if (st.bytesRead < 6)
            std::fprintf(stderr, "gif2png: error reading magic number\n");
        else if (std::memcmp(st.head, "GIF", 3) != 0)
            std::fprintf(stderr, "gif2png: not a GIF file\n");
        else if (st.bytesRead < 13)
            std::fprintf(stderr, "gif2png: failed to read screen descriptor\n");
        else
            std::fprintf(stderr, "gif2png: bad colormap\ngif2png: error reading global colormap\n");
        return -1;
    }
    if (std::memcmp(st.head + 3, "87a", 3) != 0 && std::memcmp(st.head + 3, "89a", 3) != 0)
        std::fprintf(stderr, "gif2png: bad version number, not '87a' or '89a', trying anyway\n");
    st.screenWidth = gif->SWidth;
    st.screenHeight = gif->SHeight;
    st.aspect = gif->AspectByte;
    std::memset(st.global, 0, sizeof(st.global));
    if (gif->SColorMap)
    {
        st.hasGlobal = true;
        st.tableSize = gif->SColorMap->ColorCount;
        for (int i = 0; i < st.tableSize && i < 256; ++i)
        {
            st.global[i][0] = gif->SColorMap->Colors[i].Red;
            st.global[i][1] = gif->SColorMap->Colors[i].Green;
            st.global[i][2] = gif->SColorMap->Colors[i].Blue;
        }
        st.background = gif->SBackGroundColor;
    }
    else
    {
        DefaultColorTable(st.global);
        st.tableSize = 2 << (st.head[10] & 7);
        st.background = -1;
    }
    int result = -1;
    for (;;)
    {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
        {
            if (gif->Error == D_GIF_ERR_WRONG_RECORD && st.lastByte >= 0)
                std::fprintf(stderr, "gif2png: bogus character 0x%02x\n", st.lastByte);
            else
                std::fprintf(stderr, "gif2png: EOF / read error on image data\n");
            result = ReportReadError(st, false);
            break;
        }
        if (type == TERMINATE_RECORD_TYPE)
        {
            result = st.complete;
            break;
        }
        const bool ok =
            type == IMAGE_DESC_RECORD_TYPE ? ReadImage(gif, st) != kImageUnreadable : ReadExtension(gif, st);
        if (!ok)
        {
            result = ReportReadError(st, false);
            break;
        }
    }
    DGifCloseFile(gif, &err);
    return result;
}

struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void PngError(png_structp png, png_const_charp)
{
    std::fprintf(stderr, "gif2png:  libpng returns fatal error condition\n");
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

int WritePng(ReaderState& st, std::list<GifItem>::iterator first, GifItem& e, FILE* out, bool single)
{
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    // Out of memory fails the conversion instead of ending the process: the game goes on.
    if (!w.png)
    {
        std::fprintf(stderr, "gif2png: fatal error, out of memory\n");
        return 2;
    }
    w.info = png_create_info_struct(w.png);
    if (!w.info)
    {
        png_destroy_write_struct(&w.png, nullptr);
        std::fprintf(stderr, "gif2png: fatal error, out of memory\n");
        return 2;
    }
    png_infop endInfo = png_create_info_struct(w.png);
    GifImageInfo info = e.info;
    std::vector<png_text> texts;
    std::vector<std::string> textStore;
    std::vector<uint8_t> rows;
    int result = 0;
    if (setjmp(png_jmpbuf(w.png)))
    {
        png_destroy_info_struct(w.png, &endInfo);
        png_destroy_write_struct(&w.png, &w.info);
        return 3;
    }
    if (info.transparent >= 0 && info.counts[info.transparent] == 0)
        info.transparent = -1;
    int unused = 0;
    for (int i = 0; i < 256; ++i)
        if (info.counts[i] == 0)
            ++unused;
    if (unused)
    {
        std::fprintf(stderr, "gif2png: %d unused colors; convert with -O to remove\n", unused);
        result = 1;
    }
    int highest = 0;
    for (int i = 0; i < 256; ++i)
        if (info.counts[i])
            highest = i;
    bool grey = true;
    for (int i = 0; i < 256; ++i)
        if (info.counts[i] && (info.table[i][0] != info.table[i][1] || info.table[i][1] != info.table[i][2]))
            grey = false;
    if (grey && info.transparent >= 0)
        for (int i = 0; i < 256; ++i)
            if (i != info.transparent && info.table[i][0] == info.table[info.transparent][0])
                grey = false;
    int depth = highest <= 1 ? 1 : highest <= 3 ? 2 : highest <= 15 ? 4 : 8;
    uint8_t levels[256];
    bool mapGrey = false;
    if (grey)
    {
        bool d1 = true, d2 = true, d4 = true;
        for (int i = 0; i < 256; ++i)
        {
            int l = info.table[i][0];
            d1 = d1 && (l == 0 || l == 255);
            d2 = d2 && (l == 0 || l == 85 || l == 170 || l == 255);
            d4 = d4 && l % 17 == 0;
        }
        int greyDepth = d1 ? 1 : d2 ? 2 : d4 ? 4 : 8;
        for (int i = 0; i < 256; ++i)
            levels[i] = static_cast<uint8_t>(info.table[i][0] * ((1 << greyDepth) - 1) / 255);
        if (greyDepth > depth)
            grey = false;
        else
        {
            depth = greyDepth;
            mapGrey = true;
        }
    }
    png_init_io(w.png, out);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(info.width), static_cast<png_uint_32>(info.height), depth,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE,
                 info.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (st.aspect != 0 && st.aspect != 49)
        png_set_pHYs(w.png, w.info, static_cast<png_uint_32>(st.aspect + 15), 64, PNG_RESOLUTION_UNKNOWN);
    if (info.left > 0 && info.top > 0)
        png_set_oFFs(w.png, w.info, info.left, info.top, PNG_OFFSET_PIXEL);
    if (st.background >= 1)
    {
        const uint8_t* g = st.global[st.background];
        png_color_16 bg{};
        if (grey)
        {
            if (g[0] == g[1] && g[1] == g[2])
            {
                bg.gray = levels[st.background];
                png_set_bKGD(w.png, w.info, &bg);
            }
        }
        else
        {
            for (int i = 0; i < 256; ++i)
                if (info.table[i][0] == g[0] && info.table[i][1] == g[1] && info.table[i][2] == g[2])
                {
                    bg.index = static_cast<png_byte>(i);
                    png_set_bKGD(w.png, w.info, &bg);
                    if (highest < i)
                        highest = i;
                    break;
                }
        }
    }
    uint8_t map[256];
    bool useMap = false;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    if (info.transparent >= 0)
    {
        if (grey)
        {
            png_color_16 t{};
            t.gray = levels[info.transparent];
            png_set_tRNS(w.png, w.info, nullptr, 0, &t);
        }
        else
        {
            map[0] = static_cast<uint8_t>(info.transparent);
            map[info.transparent] = 0;
            useMap = true;
            png_byte alpha = 0;
            png_set_tRNS(w.png, w.info, &alpha, 1, nullptr);
        }
    }
    if (!grey)
    {
        png_color palette[256];
        for (int i = 0; i <= highest; ++i)
        {
            int src = useMap ? map[i] : i;
            palette[i].red = info.table[src][0];
            palette[i].green = info.table[src][1];
            palette[i].blue = info.table[src][2];
        }
        png_set_PLTE(w.png, w.info, palette, highest + 1);
    }
    static char kSoftware[] = "Software";
    static char kSoftwareText[] = "gif2png version";
    png_text sw{};
    sw.compression = PNG_TEXT_COMPRESSION_NONE;
    sw.key = kSoftware;
    sw.text = kSoftwareText;
    png_set_text(w.png, w.info, &sw, 1);
    png_write_info(w.png, w.info);
    if (depth < 8)
        png_set_packing(w.png);
    // Pixels in image-row order, mapped once.
    rows.resize(e.data.size());
    int width = info.width, height = info.height;
    for (int r = 0; r < height; ++r)
    {
        int s = info.interlaced ? StoredRowOfImageRow(height, r) : r;
        const uint8_t* src = e.data.data() + static_cast<size_t>(s) * static_cast<size_t>(width);
        uint8_t* dst = rows.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            dst[x] = mapGrey ? levels[src[x]] : useMap ? map[src[x]] : src[x];
    }
    auto last = st.items.end();
    if (!single)
    {
        last = first;
        while (&*last != &e)
            ++last;
        ++last;
    }
    static char kComment[] = "Comment";
    for (auto it = first; it != last; ++it)
    {
        if (it->kind == ',')
        {
            // Only the converted image's rows go out: another image's would overrun its height.
            if (&*it != &e)
                continue;
            int passes = png_set_interlace_handling(w.png);
            for (int p = 0; p < passes; ++p)
                for (int r = 0; r < height; ++r)
                    png_write_row(w.png, rows.data() + static_cast<size_t>(r) * static_cast<size_t>(width));
        }
        else if (it->kind == 0xF9)
        {
            uint8_t g[4] = {static_cast<uint8_t>(st.disposal), static_cast<uint8_t>(st.userInput), 0, 0};
            if (it->data.size() >= 3)
            {
                g[0] = (it->data[0] >> 2) & 7;
                g[1] = (it->data[0] >> 1) & 1;
                g[2] = it->data[2];
                g[3] = it->data[1];
            }
            png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("gIFg"), g, 4);
        }
        else if (it->kind == 0xFE)
        {
            std::string text(reinterpret_cast<const char*>(it->data.data()), it->data.size());
            text = text.c_str();
            textStore.push_back(text);
        }
        else if (it->kind == 0xFF)
            png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("gIFx"), it->data.data(), it->data.size());
    }
    for (std::string& t : textStore)
    {
        size_t len = t.size();
        if (len && (static_cast<uint8_t>(t[len - 1]) & 0x80))
            --len;
        png_text pt{};
        pt.compression = len < 500 ? PNG_TEXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_zTXt;
        pt.key = kComment;
        pt.text = t.data();
        pt.text_length = t.size();
        texts.push_back(pt);
    }
    if (!texts.empty() && endInfo)
        png_set_text(w.png, endInfo, texts.data(), static_cast<int>(texts.size()));
    png_write_end(w.png, endInfo);
    png_destroy_info_struct(w.png, &endInfo);
    png_destroy_write_struct(&w.png, &w.info);
    return result;
}
} // namespace

extern "C" int gif2png_ConvertFile(const char* path)
{
    if (!path)
        return 1;
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return 1;
    ReaderState st;
    st.fp = in;
    ClearGraphicControl(st);
    int n = ReadGif(st);
    std::fclose(in);
    if (n < 1)
        return 1;
    auto image = st.items.begin();
    while (image != st.items.end() && image->kind != ',')
        ++image;
    // A first image that did not decode completely gives no PNG rather than a partial one.
    if (image == st.items.end() || !image->complete)
        return 1;
    std::string outPath = std::string(path) + ".png";
    FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out)
    {
        std::perror(path);
        return 1;
    }
    int r = WritePng(st, image, *image, out, n == 1);
    bool closed = std::fclose(out) == 0;
    // Writing failed (2: no libpng structures, 3: libpng error): the PNG would be incomplete.
    if (r >= 2 || !closed)
    {
        std::remove(outPath.c_str());
        return 1;
    }
    return 0;
}
