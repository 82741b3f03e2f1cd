/*
 * Reads a GIF stream into a list of items, images and extensions, and writes the first image as a
 * PNG. gif2png_ConvertFile drives it: ReadGif walks the blocks, ReadExtension and ReadImage append
 * items to the shared ReaderState, LzwDecoder turns an image's sub-blocks into colour indices, and
 * WritePng hands the result to libpng. Graphic control values wait in the ReaderState until the
 * next image takes them, so blocks have to be handled in file order. Interlaced images keep their
 * stored row order in memory and are put in picture order while the PNG is written.
 */
#include "QuarnEngine/Quarn/Patcher/Gif2Png.h"

#include <csetjmp>
#include <cstring>
#include <list>
#include <png.h>
#include <string>
#include <vector>

namespace Gif2Png
{
// Maps a picture row to its place in an interlaced GIF, which stores rows 0, 8, 16..., then 4,
// 12..., then 2, 6, 10..., then the odd ones. Each branch adds the sizes of the passes before it,
// rounded up, to the position inside its own pass. With h = 10 the passes hold 2, 1, 2 and 5 rows,
// so row 6 gives 2 + 1 + (6 - 2) / 4 = 4 and row 9 gives 2 + 1 + 2 + (9 - 1) / 2 = 9. Needs 0 <= r
// < h.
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

// Inverts StoredRowOfImageRow by trying each picture row, so a call costs up to h steps. An s
// outside 0 to h - 1 gives -1.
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
        // The brightness falls by 8 for each group of eight entries: 248 for entries 0 to 7, 240
        // for 8 to 15, down to 8 for 240 to 247. The last group would reach 0 by that formula and
        // gets 4 instead. Entry 9 is pattern 1 at 240, which gives (240, 240, 240); entry 250 is
        // pattern 2 at 4, which gives (4, 0, 0).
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
    // Two low codes are replaced before the general rule below, which would pass them on unchanged
    // like other bytes under 128.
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

// What WritePng needs to know about one image besides its pixels. `table` is a copy, so a local
// colour table may go out of scope after decoding. `counts` holds how many decoded pixels use each
// index, and `transparent` is an index or -1 for none.
struct GifImageInfo
{
    uint8_t table[256][3];
    uint32_t counts[256];
    int left, top, width, height;
    int transparent;
    bool interlaced;
};

// One block of the file, in reading order. For an image `data` holds one colour index per pixel in
// stored row order; for an extension it holds the sub-block contents joined without their length
// bytes.
struct GifItem
{
    int kind; // ',' image, 0xF9, 0xFE, 0xFF
    std::vector<uint8_t> data;
    GifImageInfo info{};
    bool complete = false;
};

// Shared by the reading functions and the decoder, which advance the same `fp`. `transparent`,
// `delay`, `userInput` and `disposal` are the pending graphic control values. `complete` counts
// fully decoded images, and `extensionBytes` adds up over the whole file, not per extension.
struct ReaderState
{
    FILE* fp = nullptr;
    bool errorPrinted = false;
    int complete = 0;
    uint8_t global[256][3];
    int tableSize = 0;
    int background = -1;
    int aspect = 0;
    int transparent = -1, delay = 0, userInput = 0, disposal = 0;
    uint64_t extensionBytes = 0;
    std::list<GifItem> items;
    // Whether the last data sub-block read was the terminator.
    bool zeroDataBlock = false;
};

bool ReadBytes(ReaderState& st, uint8_t* buf, size_t n)
{
    return std::fread(buf, 1, n, st.fp) == n;
}

// One data sub-block into `buf` (room for 255 bytes): its count, 0 for the terminator, -1 when
// it cannot be read.
int GetDataBlock(ReaderState& st, uint8_t* buf)
{
    const int count = std::fgetc(st.fp);
    if (count == EOF)
    {
        std::fprintf(stderr, "gif2png: error in getting DataBlock size\n");
        return -1;
    }
    // LzwDecoder looks at this flag at the end code to learn whether the image's terminator has
    // been consumed.
    st.zeroDataBlock = count == 0;
    if (count > 0 && !ReadBytes(st, buf, static_cast<size_t>(count)))
    {
        std::fprintf(stderr, "gif2png: error in reading DataBlock\n");
        return -1;
    }
    return count;
}

// Passes over sub-blocks up to their terminator; false when one cannot be read.
bool SkipDataBlocks(ReaderState& st)
{
    uint8_t buf[255];
    int count = 0;
    while ((count = GetDataBlock(st, buf)) > 0)
    {
    }
    return count == 0;
}

bool ReadColorMap(ReaderState& st, int entries, uint8_t table[256][3])
{
    // Entries past the file's table stay black, so later loops may look at 256 entries whatever
    // size the table has.
    std::memset(table, 0, 256 * 3);
    for (int i = 0; i < entries; ++i)
    {
        uint8_t rgb[3];
        if (!ReadBytes(st, rgb, 3))
        {
            std::fprintf(stderr, "gif2png: bad colormap\n");
            return false;
        }
        std::memcpy(table[i], rgb, 3);
    }
    return true;
}

// The variable-length-code LZW decoder of one image's data, codes of at most 12 bits.
class LzwDecoder
{
public:
    static constexpr int kEnd = -2;
    static constexpr int kError = -1;

    LzwDecoder(ReaderState& st, int minCodeSize)
        : m_st(st), m_setCodeSize(minCodeSize), m_prefix(kTableSize), m_suffix(kTableSize), m_stack(kStackSize)
    {
        // Code sizes of 12 and more put the clear code at kTableSize or beyond, which Next answers
        // with kEnd before it reads any data. The test against 31 keeps the shift inside the range
        // of int.
        m_clearCode = minCodeSize < 31 ? 1 << minCodeSize : kTableSize;
        m_endCode = m_clearCode + 1;
    }

    // The next pixel index, kEnd at the end code, kError when the data ran out or failed.
    int Next()
    {
        if (m_fresh)
        {
            m_fresh = false;
            if (m_clearCode >= kTableSize)
                return kEnd;
            return Reset();
        }
        // One code can expand to many pixels. They were pushed last to first, so popping returns
        // them in picture order, and a new code is read once the stack is empty.
        if (m_sp > 0)
            return m_stack[static_cast<size_t>(--m_sp)];
        int code = 0;
        while ((code = GetCode()) >= 0)
        {
            if (code == m_clearCode)
                return Reset();
            if (code == m_endCode)
            {
                // With the terminator already read, skipping again would eat the blocks that
                // follow the image.
                if (!m_st.zeroDataBlock && !SkipDataBlocks(m_st))
                    std::fprintf(stderr, "gif2png: missing EOD in data stream (common occurrence)\n");
                return kEnd;
            }
            const int incode = code;
            // A code not yet in the table stands for the entry this very step will add: the
            // previous string followed by its own first index. That index is pushed first so that
            // it comes out last. With minCodeSize 2 the codes 4 (clear), 1, 6 show it: 6 equals
            // m_maxCode, so 1 is pushed, the old code 1 expands to another 1, and the three pixels
            // are 1, 1, 1.
            if (code >= m_maxCode)
            {
                m_stack[static_cast<size_t>(m_sp++)] = m_firstCode;
                code = m_oldCode;
            }
            // Entries above the clear code are chains: the suffix is the last index of the string
            // and the prefix names the rest. The walk ends at a code below the clear code, which
            // stands for itself.
            while (code >= m_clearCode)
            {
                m_stack[static_cast<size_t>(m_sp++)] = m_suffix[static_cast<size_t>(code)];
                if (code == m_prefix[static_cast<size_t>(code)])
                {
                    std::fprintf(stderr, "gif2png: circular table entry BIG ERROR\n");
                    return code;
                }
                if (m_sp >= kStackSize)
                {
                    std::fprintf(stderr, "gif2png: circular table STACK OVERFLOW!\n");
                    // What was expanded so far is dropped: the stack has no room left.
                    m_sp = 0;
                    return code;
                }
                code = m_prefix[static_cast<size_t>(code)];
            }
            m_firstCode = m_suffix[static_cast<size_t>(code)];
            m_stack[static_cast<size_t>(m_sp++)] = m_firstCode;
            // The new entry is the previous string plus the first index of the current one. A full
            // table stays as it is until a clear code arrives.
            if (m_maxCode < kTableSize)
            {
                m_prefix[static_cast<size_t>(m_maxCode)] = m_oldCode;
                m_suffix[static_cast<size_t>(m_maxCode)] = m_firstCode;
                ++m_maxCode;
                // The width grows as soon as the next free entry no longer fits the current one.
                // With minCodeSize 2 codes start at 3 bits, and when m_maxCode reaches 8 the next
                // code is read with 4 bits. Growth stops at 12 bits, which keeps codes below
                // kTableSize for the indexing above.
                if (m_maxCode >= m_maxCodeSize && m_maxCodeSize < kTableSize)
                {
                    m_maxCodeSize *= 2;
                    ++m_codeSize;
                }
            }
            m_oldCode = incode;
            if (m_sp > 0)
                return m_stack[static_cast<size_t>(--m_sp)];
        }
        return code;
    }

private:
    static constexpr int kTableSize = 4096;
    static constexpr int kStackSize = 8192;

    // A clear code: codes below it stand for themselves again; further clear codes are passed
    // over and the next code is output directly.
    int Reset()
    {
        for (int i = 0; i < kTableSize; ++i)
        {
            m_prefix[static_cast<size_t>(i)] = 0;
            m_suffix[static_cast<size_t>(i)] = i < m_clearCode ? i : 0;
        }
        m_codeSize = m_setCodeSize + 1;
        m_maxCodeSize = 2 * m_clearCode;
        // The two codes after the plain indices are the clear and end codes. With minCodeSize 2
        // they are 4 and 5, so the first free entry is 6.
        m_maxCode = m_clearCode + 2;
        m_sp = 0;
        do
            m_firstCode = m_oldCode = GetCode();
        while (m_firstCode == m_clearCode);
        return m_firstCode;
    }

    // The next code of the current width, least significant bit first across the sub-blocks.
    int GetCode()
    {
        // At most 11 bits are left over when a byte is added, so the 32-bit buffer has room. With
        // 3-bit codes the byte 0x4C gives 4, then 1, and its top two bits wait for the next byte.
        while (m_bitsHeld < m_codeSize)
        {
            if (m_blockPos == m_blockLength)
            {
                // After the terminator or a failure no further sub-block is read, since the bytes
                // that follow do not belong to this image.
                if (m_done)
                    return kError;
                const int count = GetDataBlock(m_st, m_block);
                if (count <= 0)
                {
                    m_done = true;
                    return kError;
                }
                m_blockLength = count;
                m_blockPos = 0;
            }
            m_bits |= static_cast<uint32_t>(m_block[m_blockPos++]) << m_bitsHeld;
            m_bitsHeld += 8;
        }
        const int code = static_cast<int>(m_bits & ((1u << m_codeSize) - 1));
        m_bits >>= m_codeSize;
        m_bitsHeld -= m_codeSize;
        return code;
    }

    ReaderState& m_st;
    int m_setCodeSize;
    int m_clearCode = 0, m_endCode = 0;
    int m_codeSize = 0, m_maxCodeSize = 0, m_maxCode = 0;
    int m_firstCode = 0, m_oldCode = 0;
    bool m_fresh = true;
    std::vector<int> m_prefix, m_suffix, m_stack;
    int m_sp = 0;
    uint8_t m_block[255] = {};
    int m_blockLength = 0, m_blockPos = 0;
    bool m_done = false;
    uint32_t m_bits = 0;
    int m_bitsHeld = 0;
};

// Returns -1 in each case so that callers can return its result. It stays silent when the message
// was printed before or when there is nothing to recover.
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

// Control values apply to the next image or plain text block alone; without this reset they would
// carry over to a later image.
void ClearGraphicControl(ReaderState& st)
{
    st.transparent = -1;
    st.delay = st.userInput = st.disposal = 0;
}

// Charges the block to the whole file's allowance before copying it, so the data kept stays within
// kMaxExtensionBytes.
bool AppendExtension(ReaderState& st, GifItem& item, const uint8_t* block, int count)
{
    st.extensionBytes += static_cast<uint64_t>(count);
    if (st.extensionBytes > kMaxExtensionBytes)
        return false;
    item.data.insert(item.data.end(), block, block + count);
    return true;
}

// After the introducer '!'. Returns false when the file cannot be read on (the error path).
bool ReadExtension(ReaderState& st)
{
    const int label = std::fgetc(st.fp);
    if (label == EOF)
    {
        std::fprintf(stderr, "gif2png: EOF / read error on extension function code\n");
        return false;
    }
    uint8_t block[255];
    int count = 0;
    switch (label)
    {
    case 0x01:
        ClearGraphicControl(st);
        return SkipDataBlocks(st);
    case 0xF9:
    {
        if ((count = GetDataBlock(st, block)) < 0)
            return false;
        // A block too short for its fields leaves the pending values as they were.
        if (count >= 4)
        {
            // Bit 0 of the first byte tells whether byte 3 is a transparent index, bit 1 is the
            // user input flag, bits 2 to 4 are the disposal method, and the delay is stored low
            // byte first. A first byte of 0x05 gives disposal 1, no user input and a transparent
            // index.
            st.userInput = (block[0] >> 1) & 1;
            st.disposal = (block[0] >> 2) & 7;
            st.delay = block[1] | (block[2] << 8);
            st.transparent = (block[0] & 1) ? block[3] : -1;
        }
        // Transparency alone needs no item, since ReadImage takes it from the state. A count of 0
        // means that the terminator has been read, and skipping on would run into the following
        // blocks.
        if (!st.userInput && !st.disposal && !st.delay)
            return count == 0 || SkipDataBlocks(st);
        GifItem item;
        item.kind = 0xF9;
        while (count > 0)
        {
            if (!AppendExtension(st, item, block, count) || (count = GetDataBlock(st, block)) < 0)
                return false;
        }
        st.items.push_back(std::move(item));
        return true;
    }
    case 0xFE:
    {
        GifItem item;
        item.kind = 0xFE;
        // A carriage return is held back until the next byte shows whether a newline follows. The
        // flag lives outside the loop so that a pair split over two sub-blocks still counts as one
        // line end: a, CR, LF, b is stored as a, LF, b.
        bool pendingCr = false;
        while ((count = GetDataBlock(st, block)) > 0)
        {
            st.extensionBytes += static_cast<uint64_t>(count);
            if (st.extensionBytes > kMaxExtensionBytes)
                return false;
            for (int i = 0; i < count; ++i)
            {
                const uint8_t c = block[i];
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
        }
        if (count < 0)
            return false;
        st.items.push_back(std::move(item));
        return true;
    }
    case 0xFF:
    {
        GifItem item;
        item.kind = 0xFF;
        while ((count = GetDataBlock(st, block)) > 0)
            if (!AppendExtension(st, item, block, count))
                return false;
        if (count < 0)
            return false;
        st.items.push_back(std::move(item));
        return true;
    }
    default:
        SkipDataBlocks(st);
        return false;
    }
}

// How reading an image ended.
enum ImageRead
{
    kImageComplete,
    // Its pixels did not decode: it is not counted and reading goes on with the next byte.
    kImageBroken,
    // The file cannot be read on (the error path).
    kImageUnreadable,
};

// After the image descriptor and its colour table: `table` holds `size` entries.
ImageRead ReadImage(ReaderState& st, const uint8_t* descriptor, const uint8_t table[256][3], int size)
{
    const int minCodeSize = std::fgetc(st.fp);
    if (minCodeSize == EOF)
    {
        std::fprintf(stderr, "gif2png: EOF / read error on image data\n");
        return kImageBroken;
    }
    GifItem item;
    item.kind = ',';
    GifImageInfo& info = item.info;
    std::memcpy(info.table, table, sizeof(info.table));
    std::memset(info.counts, 0, sizeof(info.counts));
    info.left = descriptor[0] | (descriptor[1] << 8);
    info.top = descriptor[2] | (descriptor[3] << 8);
    info.width = descriptor[4] | (descriptor[5] << 8);
    info.height = descriptor[6] | (descriptor[7] << 8);
    info.transparent = st.transparent;
    info.interlaced = (descriptor[8] & 0x40) != 0;
    const uint64_t pixels = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
    // A declared size past the limit is refused before its pixels are allocated.
    if (pixels > kMaxPixels)
    {
        std::fprintf(stderr, "gif2png: image of %dx%d pixels is too large\n", info.width, info.height);
        return kImageUnreadable;
    }
    item.data.resize(static_cast<size_t>(pixels));
    // Stored before decoding, so a broken first image stays in the list and gif2png_ConvertFile
    // can tell it from a complete one. The reference taken next stays valid because list elements
    // do not move.
    st.items.push_back(std::move(item));
    GifItem& stored = st.items.back();
    LzwDecoder decoder(st, minCodeSize);
    for (uint64_t i = 0; i < pixels; ++i)
    {
        const int px = decoder.Next();
        if (px >= size)
            std::fprintf(stderr, "gif2png: reference to undefined colormap entry\n");
        // `size` is at most 256, so this test also bounds the index into `counts`. A negative
        // value means that the data ended or failed before the last pixel.
        if (px < 0 || px >= size)
        {
            // The pixels not decoded stay at index 0.
            if (i > 0)
                ReportReadError(st, true);
            ClearGraphicControl(st);
            return kImageBroken;
        }
        stored.data[static_cast<size_t>(i)] = static_cast<uint8_t>(px);
        stored.info.counts[px]++;
    }
    // The rest of the image's sub-blocks, up to the end code.
    while (decoder.Next() >= 0)
    {
    }
    stored.complete = true;
    ++st.complete;
    ClearGraphicControl(st);
    return kImageComplete;
}

// Returns the number of fully decoded images once the trailer ';' is met, which can be 0, and -1
// on an error, even when complete images came before it.
int ReadGif(ReaderState& st)
{
    uint8_t head[13];
    if (!ReadBytes(st, head, 6))
    {
        std::fprintf(stderr, "gif2png: error reading magic number\n");
        return -1;
    }
    if (std::memcmp(head, "GIF", 3) != 0)
    {
        std::fprintf(stderr, "gif2png: not a GIF file\n");
        return -1;
    }
    if (std::memcmp(head + 3, "87a", 3) != 0 && std::memcmp(head + 3, "89a", 3) != 0)
        std::fprintf(stderr, "gif2png: bad version number, not '87a' or '89a', trying anyway\n");
    if (!ReadBytes(st, head + 6, 7))
    {
        std::fprintf(stderr, "gif2png: failed to read screen descriptor\n");
        return -1;
    }
    const uint8_t packed = head[10];
    st.aspect = head[12];
    // The low three bits give the number of entries: 7 means 256 and 0 means 2.
    st.tableSize = 2 << (packed & 7);
    if ((packed & 0x80) != 0)
    {
        if (!ReadColorMap(st, st.tableSize, st.global))
        {
            std::fprintf(stderr, "gif2png: error reading global colormap\n");
            return -1;
        }
        st.background = head[11];
    }
    else
    {
        DefaultColorTable(st.global);
        st.background = -1;
    }
    for (;;)
    {
        const int c = std::fgetc(st.fp);
        if (c == EOF)
        {
            std::fprintf(stderr, "gif2png: EOF / read error on image data\n");
            return ReportReadError(st, false);
        }
        if (c == ';')
            return st.complete;
        if (c == ',')
        {
            uint8_t descriptor[9];
            if (!ReadBytes(st, descriptor, 9))
            {
                std::fprintf(stderr, "gif2png: couldn't read left/top/width/height\n");
                return ReportReadError(st, false);
            }
            // This array lives for one pass of the loop, which is enough because ReadImage copies
            // the table into its item.
            uint8_t local[256][3];
            const uint8_t(*table)[3] = st.global;
            int size = st.tableSize;
            if ((descriptor[8] & 0x80) != 0)
            {
                size = 2 << (descriptor[8] & 7);
                if (!ReadColorMap(st, size, local))
                {
                    std::fprintf(stderr, "gif2png: error reading local colormap\n");
                    return ReportReadError(st, false);
                }
                table = local;
            }
            if (ReadImage(st, descriptor, table, size) == kImageUnreadable)
                return ReportReadError(st, false);
            ClearGraphicControl(st);
            continue;
        }
        if (c == '!')
        {
            if (!ReadExtension(st))
                return ReportReadError(st, false);
            continue;
        }
        std::fprintf(stderr, "gif2png: bogus character 0x%02x\n", c);
        return ReportReadError(st, false);
    }
}

struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// libpng requires its error handler not to return, so this jumps back to the setjmp in WritePng.
void PngError(png_structp png, png_const_charp)
{
    std::fprintf(stderr, "gif2png:  libpng returns fatal error condition\n");
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Writes image `e` and the items from `first` on. Returns 0, or 1 when some of the 256 indices are
// unused, and libpng has finished the PNG in both cases; 2 means that libpng's structures could
// not be created and 3 that libpng reported an error.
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
    // PngError lands here with a non-zero value. The vectors are declared above, so the return
    // from this branch still destroys them.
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
    // Greyscale PNG marks transparency by level, not by index, so another entry of the same level
    // would turn transparent too; such an image keeps its palette. Unused entries count as well:
    // in a table padded with black, a black transparent colour has a double.
    if (grey && info.transparent >= 0)
        for (int i = 0; i < 256; ++i)
            if (i != info.transparent && info.table[i][0] == info.table[info.transparent][0])
                grey = false;
    // PNG allows index depths of 1, 2, 4 and 8 bits, so a highest index of 5 takes 4.
    int depth = highest <= 1 ? 1 : highest <= 3 ? 2 : highest <= 15 ? 4 : 8;
    uint8_t levels[256];
    bool mapGrey = false;
    if (grey)
    {
        // Finds the smallest depth that holds the levels exactly: steps of 255 for 1 bit, 85 for 2
        // and 17 for 4. With 2 bits the level 170 then becomes 170 * 3 / 255 = 2.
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
        // Samples wider than the palette indices would take more room, so the palette is kept. An
        // image of the greys 0 and 100 at indices 0 and 1 stays at 1 bit, where greyscale would
        // need 8.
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
    // The ratio is (aspect + 15) / 64. 0 means not given and 49 gives 64 / 64, square pixels, so
    // neither needs the chunk.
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
                    // The palette written below ends at `highest`, so it has to grow to include
                    // the background's entry.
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
            // Swapping the transparent entry with entry 0 lets tRNS hold a single alpha value. The
            // swap is its own inverse, so one map serves the pixels and the palette: with index 5
            // transparent, pixels of 5 become 0, pixels of 0 become 5, and palette[0] takes
            // table[5].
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
        // The GIF's row order is undone here, since libpng expects picture rows from top to bottom
        // and does its own interlacing.
        int s = info.interlaced ? StoredRowOfImageRow(height, r) : r;
        const uint8_t* src = e.data.data() + static_cast<size_t>(s) * static_cast<size_t>(width);
        uint8_t* dst = rows.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            dst[x] = mapGrey ? levels[src[x]] : useMap ? map[src[x]] : src[x];
    }
    // With one complete image the items run to the end of the file, which keeps extensions after
    // it; otherwise they end at `e`.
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
            // libpng asks for 7 passes when the image is interlaced and 1 otherwise, and each pass
            // must be given every row.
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
                // The chunk takes the delay high byte first, while the GIF stores it low byte
                // first: a delay of 500 is F4 01 there and 01 F4 here.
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
    // Pointers into the strings are taken once textStore is complete, because adding to the vector
    // can move them.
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
    // Texts attached to the end info are written by png_write_end, after the image data.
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
    // Closing flushes the last buffered bytes, so a full disk may show up here first.
    bool closed = std::fclose(out) == 0;
    // Writing failed (2: no libpng structures, 3: libpng error): the PNG would be incomplete.
    if (r >= 2 || !closed)
    {
        std::remove(outPath.c_str());
        return 1;
    }
    return 0;
}
