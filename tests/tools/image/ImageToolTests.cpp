/*
 * Runs the image tool as a separate process and judges it by its exit status, its printed text and
 * the files it leaves. A test writes its input into a folder of its own, runs one or more commands
 * there, then measures the resulting image file or decodes it to a PNG and looks at single pixels.
 * The size checks rest on a 28-byte header followed by the pixel data. Pixel checks must step over
 * the frame that decode draws round the picture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"

#include "tests/ToolProcess.h"

namespace
{
movra_test::ToolRun RunImageTool(const std::string& arguments)
{
    return movra_test::RunTool(MOVRA_IMAGE_TOOL_PATH, arguments);
}

class ImageTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. A fresh folder for each test lets names such as in.png
        // be reused.
        char pattern[] = "/tmp/movra-image-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    // A 4 x 2 opaque picture (decode shows transparency over a checkerboard): top row white, red,
    // green, blue; bottom row grey.
    void WritePicture(const std::string& path)
    {
        // Engine rows bottom-up: row 0 is the PNG's last row.
        uint8_t pixels[2][16] = {{128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255},
                                 {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}};
        // The 16 passed below is the row length in bytes, 4 pixels of 4 bytes. ASSERT_TRUE needs a
        // function that returns void; ReadPicture returns a value and so uses EXPECT_TRUE.
        std::string error;
        ASSERT_TRUE(WritePNGFile(ImageReference(4, 2, 16, kTexFormatRGBA32, pixels), path, error)) << error;
    }

    std::vector<uint8_t> ReadPicture(const std::string& path, int& width, int& height)
    {
        // The rows come back top row first, the reverse of the order WritePicture fills in.
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(ReadPNGFile(path, rgba, width, height, error)) << error;
        return rgba;
    }

    std::string m_Folder;
};
}

TEST_F(ImageTool, ConvertAndDecodeRoundTrip)
{
    WritePicture(Path("in.png"));
    ASSERT_EQ(RunImageTool("convert " + Path("in.png") + " " + Path("a.img") + " --format RGB565").status, 0);
    // Decode takes its output before its input, while convert, mips and pack take the input first.
    const movra_test::ToolRun decoded = RunImageTool("decode " + Path("out.png") + " " + Path("a.img"));
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = ReadPicture(Path("out.png"), width, height);
    // A 4-pixel frame round the picture.
    ASSERT_EQ(width, 4 + 4 + 4);
    ASSERT_EQ(height, 2 + 8);
    // Skips 4 frame rows and 4 frame columns at 4 bytes a pixel: (4 * 12 + 4) * 4 = byte 208, the
    // picture's top left pixel.
    const uint8_t* white = rgba.data() + (4 * width + 4) * 4;
    // 255 becomes 31 in five bits and 63 in six; shifted back up they give 248 and 252, with the
    // low bits left at zero.
    EXPECT_EQ(white[0], 248);
    EXPECT_EQ(white[1], 252);
    EXPECT_EQ(white[2], 248);
    // Column 7 is the frame's 4 plus 3, the fourth pixel of the top row.
    const uint8_t* blue = rgba.data() + (4 * width + 7) * 4;
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 248);
    // The 565 image holds the whole picture (8 pixels of 2 bytes after a 28-byte header).
    std::ifstream img(Path("a.img"), std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the file size, here 44 bytes.
    EXPECT_EQ(static_cast<int>(img.tellg()), 28 + 16);
}

TEST_F(ImageTool, MipsAndScaling)
{
    WritePicture(Path("in.png"));
    ASSERT_EQ(RunImageTool("mips " + Path("in.png") + " " + Path("m.img") + " --format RGBA32").status, 0);
    std::ifstream img(Path("m.img"), std::ios::binary | std::ios::ate);
    // The chain runs 4 x 2, 2 x 1, 1 x 1, so 8 + 2 + 1 = 11 pixels of 4 bytes follow the header,
    // 72 bytes in total.
    EXPECT_EQ(static_cast<int>(img.tellg()), 28 + 4 * (8 + 2 + 1));
    // Level 1 (2 x 1) averages 2 x 2 blocks: white, red over grey.
    ASSERT_EQ(RunImageTool("decode " + Path("l1.png") + " " + Path("m.img") + " --level 1").status, 0);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = ReadPicture(Path("l1.png"), width, height);
    ASSERT_EQ(width, 2 + 8);
    const uint8_t* first = rgba.data() + (4 * width + 4) * 4;
    // Red averages 191.5 and green 127.75; integer division gives 191 and 127, and the tolerance
    // of 1 accepts either rounding.
    EXPECT_NEAR(first[0], (255 + 255 + 128 + 128) / 4, 1);
    EXPECT_NEAR(first[1], (255 + 0 + 128 + 128) / 4, 1);

    ASSERT_EQ(RunImageTool("convert " + Path("in.png") + " " + Path("s.img") +
                           " --format Alpha8 --size 8x4 --mode nearest")
                  .status,
              0);
    std::ifstream scaled(Path("s.img"), std::ios::binary | std::ios::ate);
    // Alpha8 takes one byte a pixel, so 8 x 4 pixels add 32 bytes.
    EXPECT_EQ(static_cast<int>(scaled.tellg()), 28 + 32);
}

TEST_F(ImageTool, PackDecodesCompressedBlocks)
{
    {
        // The inner scope closes the stream, so the text is on disk before the tool opens it.
        std::ofstream hex(Path("b.hex"));
        // The end points are little-endian: 00 f8 reads as 0xF800, full red in 565. The last four
        // bytes hold the indices.
        hex << "# one DXT1 block: red end points, every index 0\n00 f8 00 f8  00 00 00 00\n";
    }
    const movra_test::ToolRun packed =
        RunImageTool("pack " + Path("b.hex") + " " + Path("b.img") + " --format DXT1 --size 4x4");
    ASSERT_EQ(packed.status, 0) << packed.output;
    ASSERT_EQ(RunImageTool("decode " + Path("b.png") + " " + Path("b.img")).status, 0);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = ReadPicture(Path("b.png"), width, height);
    // Row 5, column 5 is pixel (1, 1) of the block once the frame is taken off. Full red comes out
    // as 255 here, not the 248 of the RGB565 decode.
    const uint8_t* p = rgba.data() + (5 * width + 5) * 4;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ImageTool, Refusals)
{
    WritePicture(Path("in.png"));
    {
        std::ofstream hex(Path("short.hex"));
        hex << "00 f8 00\n";
    }
    {
        std::ofstream bad(Path("bad.hex"));
        bad << "zz\n";
    }
    {
        std::ofstream junk(Path("junk.img"), std::ios::binary);
        // 8 bytes of signature and 20 of 0xFF make exactly 28, so the header is complete and its
        // field values are what gets refused.
        junk << "MVIMAGE1" << std::string(20, '\xff');
    }
    ASSERT_EQ(RunImageTool("convert " + Path("in.png") + " " + Path("t.img") + " --format RGBA32").status, 0);
    // The whole file is 28 + 32 = 60 bytes; 40 keeps the header and 12 bytes of pixels.
    std::system(("head -c 40 '" + Path("t.img") + "' > '" + Path("cut.img") + "'").c_str());
    // Status 2 goes with arguments the tool cannot accept, 1 with a request or file it fails on.
    // The sideways row passes a PNG where an engine image belongs, yet expects the mode to be
    // reported, so options must be judged before the file is.
    const struct
    {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"convert " + Path("in.png") + " " + Path("x.img") + " --format Nope", 2, "unknown format 'Nope'"},
        {"convert " + Path("in.png") + " " + Path("x.img") + " --format DXT5", 1, "not an image format"},
        {"convert " + Path("missing.png") + " " + Path("x.img") + " --format RGB24", 1, "missing.png"},
        {"convert " + Path("in.png") + " " + Path("x.img") + " --format RGB24 --size 0x4", 2, "bad size"},
        {"pack " + Path("short.hex") + " " + Path("x.img") + " --format DXT1 --size 4x4", 1, "3 bytes where the image takes 8"},
        {"pack " + Path("bad.hex") + " " + Path("x.img") + " --format DXT1 --size 4x4", 1, "not a hex digit"},
        {"decode " + Path("o.png") + " " + Path("junk.img"), 1, "damaged header"},
        {"decode " + Path("o.png") + " " + Path("cut.img"), 1, "truncated"},
        {"decode " + Path("o.png") + " " + Path("in.png") + " --mode sideways", 2, "unknown mode"},
        {"", 2, "usage"},
    };
    for (const auto& c : cases)
    {
        const movra_test::ToolRun r = RunImageTool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
}
