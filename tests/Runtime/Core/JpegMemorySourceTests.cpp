/*
 * Compresses a small synthetic picture with libjpeg and decodes it from memory through
 * SetupJpegMemorySource: whole, cut short, empty, and as plain text. DecodeInto installs an error
 * manager whose callbacks turn libjpeg's warnings into stored strings and its fatal errors into a
 * longjmp, so each decode ends as plain data in a DecodeResult. The last test decodes nothing and
 * calls the source's skip callback by hand to watch the buffer counters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Runtime/Core/JpegMemorySource.h"

namespace
{
// pub must stay the first member: libjpeg is given only its address, and the callbacks cast that
// pointer back to the whole struct.
struct RecordingErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    // Both targets belong to the caller and must outlive the libjpeg object.
    std::vector<std::string>* warnings;
    std::string* error;
};

void RecordMessage(j_common_ptr cinfo, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped here.
    if (level != -1)
        return;
    RecordingErrorManager* err = reinterpret_cast<RecordingErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    err->warnings->push_back(text);
}

void ExitWithError(j_common_ptr cinfo)
{
    RecordingErrorManager* err = reinterpret_cast<RecordingErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    *err->error = text;
    // error_exit must not return to libjpeg. The text is already copied into the caller's string,
    // because this frame is gone after the jump.
    longjmp(err->jump, 1);
}

// A small RGB image with detail in every block, compressed by the library itself.
std::vector<unsigned char> MakeJpeg(int width, int height)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself; it stays the
    // caller's to free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it, and the quality comes after
    // the defaults, which would otherwise overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(width * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int y = cinfo.next_scanline;
        for (int x = 0; x < width; ++x)
        {
            row[x * 3 + 0] = static_cast<unsigned char>(x * 4);
            row[x * 3 + 1] = static_cast<unsigned char>(y * 5);
            // The cast keeps the low 8 bits: at x = 63, y = 47 the value is 2961 ^ 110 = 3071,
            // stored as 255.
            row[x * 3 + 2] = static_cast<unsigned char>((x * y) ^ (x + y));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // out and outSize are final only after jpeg_finish_compress, and destroying the compressor
    // does not free out.
    std::vector<unsigned char> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

// ok turns true only when the whole decode has run; after a fatal error the other fields keep what
// was filled in before it.
struct DecodeResult
{
    bool ok = false;
    int width = 0;
    int height = 0;
    int rowsRead = 0;
    std::vector<unsigned char> pixels;
    std::vector<std::string> warnings;
    std::string error;
};

// Fills the caller's record, so nothing of this frame is live across the error jump.
void DecodeInto(DecodeResult& result, const unsigned char* bytes, size_t size)
{
    jpeg_decompress_struct cinfo;
    RecordingErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    // jpeg_std_error fills in the whole table, so the replacements must follow it.
    err.pub.emit_message = RecordMessage;
    err.pub.error_exit = ExitWithError;
    err.warnings = &result.warnings;
    err.error = &result.error;
    jpeg_create_decompress(&cinfo);
    // A fatal error in the calls below comes back here with a non-zero value, and destroying the
    // object releases what libjpeg had allocated so far.
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    SetupJpegMemorySource(&cinfo, bytes, size);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    result.width = cinfo.output_width;
    result.height = cinfo.output_height;
    // The output sizes are valid only after jpeg_start_decompress. For 64 x 48 RGB the stride is
    // 192 and the buffer 9216 bytes.
    const int stride = cinfo.output_width * cinfo.output_components;
    result.pixels.resize(static_cast<size_t>(stride) * cinfo.output_height);
    // Only output_scanline ends this loop, so it relies on a source that supplies data on every
    // refill; one that suspended would yield 0 rows forever.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW rows[1] = {result.pixels.data() + static_cast<size_t>(cinfo.output_scanline) * stride};
        result.rowsRead += jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    result.ok = true;
}

DecodeResult Decode(const unsigned char* bytes, size_t size)
{
    DecodeResult result;
    DecodeInto(result, bytes, size);
    return result;
}
}

TEST(JpegMemorySourceTest, DecodesWholeBufferWithoutWarnings)
{
    const std::vector<unsigned char> jpeg = MakeJpeg(64, 48);
    DecodeResult result = Decode(jpeg.data(), jpeg.size());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(64, result.width);
    EXPECT_EQ(48, result.height);
    EXPECT_EQ(48, result.rowsRead);
    // A refill leaves a warning, so an empty list shows that decoding ended on the file's own end
    // marker.
    EXPECT_TRUE(result.warnings.empty());
}

TEST(JpegMemorySourceTest, TruncatedScanDataDecodesToFullSizeWithWarning)
{
    const std::vector<unsigned char> jpeg = MakeJpeg(64, 48);
    // JPEG is lossy, so the reference is a decode of the full file and not the pixels that went
    // in.
    const DecodeResult whole = Decode(jpeg.data(), jpeg.size());
    // Cut well inside the scan data: the headers take a few hundred bytes.
    const size_t cut = jpeg.size() * 2 / 3;
    DecodeResult result = Decode(jpeg.data(), cut);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(64, result.width);
    EXPECT_EQ(48, result.height);
    EXPECT_EQ(48, result.rowsRead);
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_EQ("Premature end of JPEG file", result.warnings[0]);
    // The top of the image came through as it was.
    ASSERT_EQ(whole.pixels.size(), result.pixels.size());
    // Compares the first 8 rows, 64 * 3 * 8 = 1536 bytes. This form of std::equal does not check
    // the second range's length, hence the size assertion before it.
    EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + 64 * 3 * 8, result.pixels.begin()));
}

TEST(JpegMemorySourceTest, EmptyOrForeignBufferFailsThroughErrorManager)
{
    DecodeResult empty = Decode(nullptr, 0);
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.error.empty());

    const unsigned char text[] = "not a picture at all";
    DecodeResult foreign = Decode(text, sizeof(text));
    EXPECT_FALSE(foreign.ok);
    // libjpeg appends the two bytes it found to this message, so only its start is looked for.
    EXPECT_NE(std::string::npos, foreign.error.find("Not a JPEG file"));
}

TEST(JpegMemorySourceTest, SkippingPastTheEndRefillsWithFakeMarker)
{
    jpeg_decompress_struct cinfo;
    RecordingErrorManager err;
    std::vector<std::string> warnings;
    std::string error;
    cinfo.err = jpeg_std_error(&err.pub);
    // error_exit keeps the library's default: no setjmp is armed in this test, so ExitWithError
    // would have nowhere to jump.
    err.pub.emit_message = RecordMessage;
    err.warnings = &warnings;
    err.error = &error;
    jpeg_create_decompress(&cinfo);

    const unsigned char bytes[10] = {0};
    SetupJpegMemorySource(&cinfo, bytes, sizeof(bytes));
    jpeg_source_mgr* first = cinfo.src;
    EXPECT_EQ(10u, cinfo.src->bytes_in_buffer);
    EXPECT_EQ(bytes, cinfo.src->next_input_byte);

    // A skip of zero or less must leave the buffer untouched.
    cinfo.src->skip_input_data(&cinfo, 0);
    cinfo.src->skip_input_data(&cinfo, -5);
    EXPECT_EQ(10u, cinfo.src->bytes_in_buffer);
    cinfo.src->skip_input_data(&cinfo, 4);
    EXPECT_EQ(6u, cinfo.src->bytes_in_buffer);
    EXPECT_TRUE(warnings.empty());

    // 6 bytes remain: skipping 11 refills three times (2 fake bytes each) and lands inside the marker.
    cinfo.src->skip_input_data(&cinfo, 11);
    // 11 - 6 leaves 5 to skip; refills of 2 bring that to 3, then 1, and the third refill keeps
    // one byte, the marker's second.
    EXPECT_EQ(3u, warnings.size());
    EXPECT_EQ(1u, cinfo.src->bytes_in_buffer);
    EXPECT_EQ(JPEG_EOI, cinfo.src->next_input_byte[0]);

    // A second set-up reuses the same manager.
    SetupJpegMemorySource(&cinfo, bytes, sizeof(bytes));
    EXPECT_EQ(first, cinfo.src);
    jpeg_destroy_decompress(&cinfo);
}
