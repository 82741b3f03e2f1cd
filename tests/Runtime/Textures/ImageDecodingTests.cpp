// PNG and JPEG decoding and encoding against fixtures made by ImageMagick and cjpeg, checked
// with djpeg and pngcheck.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageDecoding.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"

namespace
{
// A texture's storage as the decoders see it: one image, level 0 only.
class DecodeTexture : public ImageDecodeTarget
{
public:
    // The one storage level. InitTexture replaces it, so a row pointer taken before a
    // reinitialisation must not be used after it.
    Image image;
    bool mipMaps = false;
    // Counts InitTexture calls, the tests' own included: a value still at 1 after a load means the
    // decoder kept the storage it was given.
    int initCount = 0;

    int GetDataWidth() const override { return image.GetWidth(); }
    int GetDataHeight() const override { return image.GetHeight(); }
    int GetTextureFormat() const override { return image.GetFormat(); }
    bool HasMipMap() const override { return mipMaps; }
    // Only records the mip flag and builds no further levels; the last argument is ignored. The
    // result is false when the image ends up without pixels, so a failed allocation reaches the
    // decoder as a refusal.
    bool InitTexture(int width, int height, int format, bool mips, int) override
    {
        ++initCount;
        image = Image(width, height, format);
        mipMaps = mips;
        return image.GetImageData() != nullptr;
    }
    // Both integers are ignored because there is a single image. The decoder writes its pixels
    // through this reference.
    bool GetImageReference(ImageReference& out, int, int) override
    {
        out = image;
        return image.GetImageData() != nullptr;
    }
    // Gathers the rows in storage order, row 0 first. It takes GetRowBytes from each row and not
    // the stride, so padding between rows cannot make two equal pictures compare as different.
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < image.GetHeight(); ++y)
            bytes.insert(bytes.end(), image.GetRowPtr(y),
                         image.GetRowPtr(y) + GetRowBytes(image.GetWidth(), image.GetFormat()));
        return bytes;
    }
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // The stream buffer iterators take raw bytes without skipping white space. A file that cannot
    // be opened gives an empty vector, not an error.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a Debian tool; the failure names the command line.
::testing::AssertionResult RunTool(const std::string& tool, const std::string& arguments)
{
    // The arguments may end in "> file": the error redirection is appended to the same shell
    // command, so both apply. Paths go in unquoted and must not hold spaces.
    const std::string command = tool + " " + arguments + " 2>/dev/null";
    // A non-zero status covers a tool that could not be started as well as one that ran and
    // complained, so pngcheck's verdict on a file arrives here too.
    if (std::system(command.c_str()) != 0)
        return ::testing::AssertionFailure()
               << "failed (imagemagick, libjpeg-turbo-progs and pngcheck are needed): " << command;
    return ::testing::AssertionSuccess();
}

std::string Fixture(const std::string& name) { return texturetest::TemporaryPath(name); }

// A binary PPM (P6) or PGM (P5) with maxval 255, rows top-down; grey is widened to RGB.
bool ReadNetpbm(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb)
{
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // Formatted reads skip the white space between the header fields. A header with a comment line
    // would not parse and ends in the refusal below.
    f >> magic >> width >> height >> maxval;
    // Exactly one separator byte follows maxval. It is taken by hand because the pixels start
    // right after it, and a pixel may itself have the value of a space or a newline.
    f.get();
    if (!f || (magic != "P6" && magic != "P5") || maxval != 255)
        return false;
    const int channels = magic == "P6" ? 3 : 1;
    // The cast comes first so that the product is computed in size_t and not in int.
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * channels);
    // A raster shorter than the header promises sets the stream's fail state, and the function
    // returns false without touching rgb.
    f.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!f)
        return false;
    rgb.clear();
    // With one channel the index stays at 0, so a grey 80 becomes 80, 80, 80; with three it runs
    // over red, green and blue. Callers can then compare both kinds in the same way.
    for (size_t i = 0; i < raw.size(); i += channels)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(raw[i + (channels == 3 ? c : 0)]);
    return true;
}

// The texture's RGB24 rows flipped to top-down order.
std::vector<uint8_t> TopDownRGB(const DecodeTexture& texture)
{
    std::vector<uint8_t> rgb;
    // The texture must be RGB24, since three bytes are taken for each pixel. For 11 rows, y runs
    // from 10 down to 0, which puts the last texture row first, as in a netpbm file.
    for (int y = texture.image.GetHeight() - 1; y >= 0; --y)
        rgb.insert(rgb.end(), texture.image.GetRowPtr(y), texture.image.GetRowPtr(y) + texture.image.GetWidth() * 3);
    return rgb;
}

std::vector<uint8_t> ErrorImagePixels()
{
    // sizeof gives the whole picture's byte count here because LoadImageErrorImage is an array,
    // not a pointer.
    return std::vector<uint8_t>(LoadImageErrorImage, LoadImageErrorImage + sizeof(LoadImageErrorImage));
}

bool LoadFile(DecodeTexture& texture, const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    // A true result does not prove that the file was decoded: bytes that no decoder takes also
    // give true, with the question mark in the texture. Tests therefore look at the format, size,
    // pixels or initCount as well.
    return LoadImageIntoTexture(texture, bytes.data(), bytes.size(), 0);
}
}

TEST(ImageDecoding, AHugeDeclaredTextChunkIsRefusedWithoutAllocatingIt)
{
    const std::vector<uint8_t> png = texturetest::PngWithHugeTextChunk();
    // Pins the file as tiny, so any large rise in memory can only come from trusting the length
    // that the chunk declares.
    ASSERT_EQ(png.size(), 672u);
    // The peak is a high-water mark for the process, so only its growth across the load says
    // something. The limit below is 256 MiB, written in KiB.
    const long before = texturetest::PeakResidentKiB();
    DecodeTexture texture;
    EXPECT_FALSE(LoadPNGIntoTexture(texture, png.data(), png.size()));
    // The chunk is refused at its header: the peak resident size does not take its 1.9 GB.
    EXPECT_LT(texturetest::PeakResidentKiB() - before, 256 * 1024);
}

TEST(ImageDecoding, OneRedPixelPngBecomesArgb)
{
    const std::string path = Fixture("red.png");
    // PNG24 forces true colour without alpha; left to itself the tool could choose a palette or
    // grey file for a single colour. The 255 in the alpha byte below must then come from the
    // decoder.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 1x1 xc:red -strip PNG24:" + path));
    DecodeTexture texture;
    ASSERT_TRUE(LoadFile(texture, path));
    EXPECT_EQ(texture.image.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture.Pixels(), (std::vector<uint8_t>{255, 255, 0, 0}));
    std::remove(path.c_str());
}

TEST(ImageDecoding, SixteenBitGreyWithTransparentLevel)
{
    const std::string path = Fixture("grey16.png");
    // Colour type 0 has no alpha channel, so the transparent grey has to travel as a single marked
    // level in the file. The decoder must compare against that level and turn it into alpha.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 1x1 xc:black xc:gray40 xc:white +append -transparent gray40 "
                                            "-define png:bit-depth=16 -define png:color-type=0 -strip " +
                                                path));
    DecodeTexture texture;
    ASSERT_TRUE(LoadFile(texture, path));
    ASSERT_EQ(texture.image.GetFormat(), kTexFormatARGB32);
    // The marked pixel gets alpha 0 but keeps its colour. 40% grey in 16 bits is 26214, or 0x6666,
    // whose high byte is 102. The black and white neighbours do not match the level and stay
    // opaque.
    EXPECT_EQ(texture.Pixels(), (std::vector<uint8_t>{255, 0, 0, 0, 0, 102, 102, 102, 255, 255, 255, 255}));
    std::remove(path.c_str());
}

TEST(ImageDecoding, InterlacedPaletteAndPlainKindsDecodeAlike)
{
    // Rows differ from top to bottom; palette, grey+alpha and interlaced files must give the
    // pixels of the plain RGBA file.
    const std::string base = Fixture("base.png");
    // Colour changes down the rows and alpha changes across the columns, so a pixel put in the
    // wrong place shows in either direction. Neither 13 nor 7 is a multiple of 8, which leaves the
    // interlace passes with partial blocks at the edges.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 13x7 gradient:red-blue -alpha set -channel A -fx 'i/w' "
                                            "+channel -strip PNG32:" + base));
    DecodeTexture reference;
    ASSERT_TRUE(LoadFile(reference, base));
    ASSERT_EQ(reference.image.GetWidth(), 13);
    const std::string interlaced = Fixture("interlaced.png");
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, base + " -interlace PNG -strip PNG32:" + interlaced));
    // Checks the fixture itself, so that a mismatch below can be blamed on the decoder and not on
    // a bad file.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_PNGCHECK, "-q " + interlaced));
    DecodeTexture texture;
    ASSERT_TRUE(LoadFile(texture, interlaced));
    EXPECT_EQ(texture.Pixels(), reference.Pixels());

    // A palette image of a few colours against its RGB twin.
    const std::string rgb = Fixture("four.png"), palette = Fixture("four8.png");
    // Four colours in a 2x2 square, scaled to 12x12. So few colours fit a palette without loss,
    // which is what lets the two files be compared exactly.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 2x2 xc:red xc:lime +append xc:blue xc:yellow +append -append "
                                            "-scale 600% -strip PNG24:" + rgb));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, rgb + " -strip PNG8:" + palette));
    DecodeTexture fromRgb, fromPalette;
    ASSERT_TRUE(LoadFile(fromRgb, rgb));
    ASSERT_TRUE(LoadFile(fromPalette, palette));
    EXPECT_EQ(fromPalette.Pixels(), fromRgb.Pixels());
    for (const std::string& p : {base, interlaced, rgb, palette})
        std::remove(p.c_str());
}

TEST(ImageDecoding, FirstFileRowLandsInLastTextureRowAndEncodingRestoresIt)
{
    const std::string path = Fixture("rows.png");
    // Appending stacks the three 2x1 strips downwards: red is the file's first row, lime the
    // second and blue the third.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 2x1 xc:red xc:lime xc:blue -append -strip PNG24:" + path));
    DecodeTexture texture;
    ASSERT_TRUE(LoadFile(texture, path));
    ASSERT_EQ(texture.image.GetHeight(), 3);
    // Pixels are ARGB, so byte 1 is red and byte 3 is blue. File row 0 of 3 lands in texture row
    // 2, and file row 2 in texture row 0.
    EXPECT_EQ(texture.image.GetRowPtr(2)[1], 255); // red on top of the file
    EXPECT_EQ(texture.image.GetRowPtr(0)[3], 255); // blue at the bottom
    EXPECT_EQ(texture.image.GetRowPtr(0)[1], 0);

    DynamicByteArray png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(texture.image, png));
    const std::string encoded = Fixture("rows-out.png");
    WriteFile(encoded, png);
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_PNGCHECK, "-q " + encoded));
    const std::string top = Fixture("rows-top.txt");
    // An outside tool reads the corners by file coordinates, so a flip missing from both the
    // decoder and the encoder could not cancel out unseen.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, encoded + " -format '%[hex:p{0,0}] %[hex:p{0,2}]' info:- > " + top));
    std::ifstream f(top);
    std::string first, last;
    f >> first >> last;
    // Only the first six digits are compared, because the tool may print alpha digits after the
    // colour.
    EXPECT_EQ(first.substr(0, 6), "FF0000");
    EXPECT_EQ(last.substr(0, 6), "0000FF");
    for (const std::string& p : {path, encoded, top})
        std::remove(p.c_str());
}

TEST(ImageDecoding, KeepsAMatchingTextureAndReinitialisesAnother)
{
    const std::string png = Fixture("keep.png"), ppm = Fixture("keep.ppm"), jpg = Fixture("keep.jpg");
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 4x4 xc:red -strip PNG24:" + png));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 4x4 xc:red " + ppm));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CJPEG, ppm + " > " + jpg));

    DecodeTexture same;
    // Size and format match what a PNG decodes to, so the load has no reason to call InitTexture
    // again.
    same.InitTexture(4, 4, kTexFormatARGB32, true, 1);
    // Kept to show that the pixels were written in place: a new allocation could leave the size
    // and format equal and still break users of the old pointer.
    const uint8_t* storage = same.image.GetImageData();
    ASSERT_TRUE(LoadFile(same, png));
    EXPECT_EQ(same.initCount, 1);
    EXPECT_EQ(same.image.GetImageData(), storage);
    EXPECT_TRUE(same.mipMaps);

    DecodeTexture rgb;
    // RGB24 is the format a JPEG decodes to, so this texture counts as matching for the JPEG just
    // as ARGB32 does for the PNG.
    rgb.InitTexture(4, 4, kTexFormatRGB24, false, 1);
    ASSERT_TRUE(LoadFile(rgb, jpg));
    EXPECT_EQ(rgb.initCount, 1);

    DecodeTexture argb;
    argb.InitTexture(4, 4, kTexFormatARGB32, true, 1);
    ASSERT_TRUE(LoadFile(argb, jpg));
    // One call is the test's own, the second the decoder's: the size matches but ARGB32 is not the
    // JPEG's format. mipMaps stays true only because the decoder passes the texture's present flag
    // on to InitTexture.
    EXPECT_EQ(argb.initCount, 2);
    EXPECT_EQ(argb.image.GetFormat(), kTexFormatRGB24);
    EXPECT_TRUE(argb.mipMaps);
    for (const std::string& p : {png, ppm, jpg})
        std::remove(p.c_str());
}

TEST(ImageDecoding, JpegPixelsMatchDjpeg)
{
    struct Case
    {
        const char* name;
        const char* cjpegOptions;
    };
    // The three cases take different decoding paths: colour with cjpeg's default chroma sampling,
    // a single grey component, and a multi-scan file with chroma at full size.
    for (const Case& c : {Case{"colour", "-quality 85"}, Case{"grey", "-grayscale"},
                          Case{"progressive", "-progressive -sample 1x1"}})
    {
        SCOPED_TRACE(c.name);
        const std::string source = Fixture(std::string(c.name) + ".ppm"), jpg = Fixture(std::string(c.name) + ".jpg"),
                          decoded = Fixture(std::string(c.name) + "-d.pnm");
        // 19x11 is no multiple of 8 or 16, so the blocks at the right and bottom edges are partial
        // and must be cropped. The swirl makes the colours vary both ways.
        ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 19x11 gradient:orange-navy -swirl 90 " + source));
        ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CJPEG, std::string(c.cjpegOptions) + " " + source + " > " + jpg));
        // djpeg writes P5 for the grey file and P6 for the others; ReadNetpbm accepts both and
        // always returns RGB.
        ASSERT_TRUE(RunTool(MOVRA_TEXTURES_DJPEG, "-pnm " + jpg + " > " + decoded));
        int width = 0, height = 0;
        std::vector<uint8_t> expected;
        ASSERT_TRUE(ReadNetpbm(decoded, width, height, expected));
        DecodeTexture texture;
        ASSERT_TRUE(LoadFile(texture, jpg));
        ASSERT_EQ(texture.image.GetFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture.image.GetWidth(), width);
        ASSERT_EQ(texture.image.GetHeight(), height);
        // The match is exact, with no tolerance. The decoder has to use the same inverse DCT and
        // chroma upsampling as djpeg does by default, so a switch to a faster method would fail
        // here.
        EXPECT_EQ(TopDownRGB(texture), expected);
        for (const std::string& p : {source, jpg, decoded})
            std::remove(p.c_str());
    }
}

TEST(ImageDecoding, JpegEncodingIsReadByDjpegCloseToTheSource)
{
    Image source(16, 8, kTexFormatARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* p = source.GetRowPtr(y) + x * 4;
            // Alpha sits in byte 0 and has no place in a JPEG. Red grows by 16 for each column up
            // to 240, green by 32 for each row up to 224, and blue is constant, so swapped
            // channels or flipped rows give large errors.
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x * 16);
            p[2] = static_cast<uint8_t>(y * 32);
            p[3] = 128;
        }
    DynamicByteArray jpg;
    ASSERT_TRUE(ConvertImageToJPGBuffer(source, jpg, 95));
    const std::string path = Fixture("encoded.jpg"), decoded = Fixture("encoded.ppm");
    WriteFile(path, jpg);
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_DJPEG, "-pnm " + path + " > " + decoded));
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadNetpbm(decoded, width, height, rgb));
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 8);
    int worst = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // djpeg's rows are top-down and the image's are bottom-up, so file row 0 is
                // compared with source row 7, where green is 224. The extra 1 steps over the alpha
                // byte.
                const int want = source.GetRowPtr(7 - y)[x * 4 + 1 + c];
                worst = std::max(worst, std::abs(rgb[(y * 16 + x) * 3 + c] - want));
            }
    EXPECT_LE(worst, 16); // chroma is halved both ways
    // Quality outside 1..100 is clamped rather than refused.
    DynamicByteArray low, lowest, high, highest;
    // Equal bytes prove the clamping: -5 must give the same file as 1, and 500 the same as 100.
    EXPECT_TRUE(ConvertImageToJPGBuffer(source, low, -5));
    EXPECT_TRUE(ConvertImageToJPGBuffer(source, lowest, 1));
    EXPECT_TRUE(ConvertImageToJPGBuffer(source, high, 500));
    EXPECT_TRUE(ConvertImageToJPGBuffer(source, highest, 100));
    EXPECT_EQ(low, lowest);
    EXPECT_EQ(high, highest);
    DynamicByteArray none;
    // A default reference has no pixels. The encoder must return false and leave the output empty,
    // so nobody can save a partial file.
    EXPECT_FALSE(ConvertImageToJPGBuffer(ImageReference(), none, 75));
    EXPECT_TRUE(none.empty());
    std::remove(path.c_str());
    std::remove(decoded.c_str());
}

TEST(ImageDecoding, PngEncodingOfEveryKindPassesPngcheck)
{
    // Alpha8 goes out as RGBA, BGR24 as the same file as its RGB24 twin.
    Image alpha(3, 2, kTexFormatAlpha8);
    for (int i = 0; i < 6; ++i)
        alpha.GetImageData()[i] = static_cast<uint8_t>(i * 40);
    Image rgb(3, 2, kTexFormatRGB24), bgr(3, 2, kTexFormatBGR24);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
        {
            rgb.GetImageData()[i * 3 + c] = static_cast<uint8_t>(i * 30 + c * 7);
            // The index 2 - c mirrors the channels inside each pixel, so both images show the same
            // colours and differ only in byte order.
            bgr.GetImageData()[i * 3 + 2 - c] = static_cast<uint8_t>(i * 30 + c * 7);
        }
    Image half(5, 3, kTexFormatRGBAHalf), quarter(5, 3, kTexFormatRGBA32);
    quarter.ClearImage(ColorRGBA32(10, 20, 30, 40), 3);
    // The half-float image is filled by conversion from an 8-bit one, which saves building half
    // values by hand.
    ASSERT_TRUE(half.BlitImage(quarter));

    DynamicByteArray alphaPng, rgbPng, bgrPng, halfPng;
    ASSERT_TRUE(ConvertImageToPNGBuffer(alpha, alphaPng));
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgb, rgbPng));
    ASSERT_TRUE(ConvertImageToPNGBuffer(bgr, bgrPng));
    ASSERT_TRUE(ConvertImageToPNGBuffer(half, halfPng));
    EXPECT_EQ(rgbPng, bgrPng);
    // Guards the index 25 used next. That offset is 8 bytes of signature, 4 of chunk length, 4 of
    // chunk type, 4 of width, 4 of height and 1 of bit depth; the colour type follows, with 6 for
    // RGBA and 2 for RGB.
    ASSERT_GT(alphaPng.size(), 25u);
    EXPECT_EQ(alphaPng[25], 6); // colour type in IHDR
    EXPECT_EQ(rgbPng[25], 2);

    Image expected(3, 2, kTexFormatRGBA32);
    // BlitImage supplies the expected colours, so the encoder has to widen Alpha8 to RGBA in the
    // same way as the image code does.
    ASSERT_TRUE(expected.BlitImage(alpha));
    DecodeTexture decoded;
    ASSERT_TRUE(LoadImageIntoTexture(decoded, alphaPng.data(), alphaPng.size(), 0));
    for (int i = 0; i < 6; ++i)
    {
        const uint8_t* argb = decoded.image.GetImageData() + i * 4;
        const uint8_t* rgba = expected.GetImageData() + i * 4;
        // The decoder gives ARGB and the blit RGBA, so the bytes are reordered before comparing.
        // The same index i serves both, since the flips on writing and reading cancel out.
        EXPECT_EQ((std::vector<uint8_t>{argb[1], argb[2], argb[3], argb[0]}),
                  (std::vector<uint8_t>{rgba[0], rgba[1], rgba[2], rgba[3]}));
    }
    int index = 0;
    // The BGR24 file is left out because it was already found equal, byte for byte, to the RGB24
    // one.
    for (const DynamicByteArray* png : {&alphaPng, &rgbPng, &halfPng})
    {
        const std::string path = Fixture("written" + std::to_string(index++) + ".png");
        WriteFile(path, *png);
        EXPECT_TRUE(RunTool(MOVRA_TEXTURES_PNGCHECK, "-q " + path));
        std::remove(path.c_str());
    }

    DynamicByteArray none;
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(), none));
    EXPECT_TRUE(none.empty());
}

TEST(ImageDecoding, EncodeToPngFileReportsAPathThatCannotBeOpened)
{
    Image image(2, 2, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4), 3);
    // The folder does not exist, so the failure comes from opening the file; the same image is
    // then written to a usable path to show that the image was not the cause.
    EXPECT_FALSE(image.EncodeToPNGFile("/nonexistent-folder/out.png"));
    const std::string path = Fixture("file.png");
    ASSERT_TRUE(image.EncodeToPNGFile(path));
    EXPECT_TRUE(RunTool(MOVRA_TEXTURES_PNGCHECK, "-q " + path));
    std::remove(path.c_str());
}

TEST(ImageDecoding, BytesNoDecoderTakesGiveTheQuestionMark)
{
    // The bytes start with neither the PNG signature nor the JPEG start marker, so neither decoder
    // recognises them.
    const std::vector<uint8_t> random = {0x13, 0x77, 0xA0, 0x01, 0xFE, 0x42, 0x99};
    DecodeTexture texture;
    // The starting format, size and mip flag all differ from the question mark's, so each check
    // below sees a change made by the load.
    texture.InitTexture(4, 4, kTexFormatARGB32, true, 1);
    EXPECT_TRUE(LoadImageIntoTexture(texture, random.data(), random.size(), 2));
    EXPECT_EQ(texture.image.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture.image.GetWidth(), 8);
    EXPECT_FALSE(texture.mipMaps);
    EXPECT_EQ(texture.Pixels(), ErrorImagePixels());
    // Top row: W W R R R R W W; bottom row: W W W R R W W W.
    EXPECT_EQ(texture.image.GetRowPtr(7)[2 * 3 + 1], 0);
    // Green tells the two colours apart: 255 in white and 0 in red. Column x has its green byte at
    // 3x + 1. Row 7 is the top, so the picture is stored bottom-up like any decoded file.
    EXPECT_EQ(texture.image.GetRowPtr(7)[1 * 3 + 1], 255);
    EXPECT_EQ(texture.image.GetRowPtr(0)[3 * 3 + 1], 0);
    // No data at all takes the same path as unknown data: the call succeeds and the picture is the
    // question mark.
    EXPECT_TRUE(LoadImageIntoTexture(texture, nullptr, 0, 0));
    EXPECT_EQ(texture.Pixels(), ErrorImagePixels());
}

TEST(ImageDecoding, DamagedAndOversizedFilesGiveTheQuestionMarkOrTheirPixels)
{
    const std::string png = Fixture("damage.png"), big = Fixture("big.png"), ppm = Fixture("damage.ppm"),
                      jpg = Fixture("damage.jpg"), bigPpm = Fixture("big.ppm"), bigJpg = Fixture("big.jpg");
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 32x32 plasma:fractal -seed 3 -strip PNG24:" + png));
    // One side is 10001 pixels and the other tiny, so the size check is met with files that are
    // quick to make. The JPEG below is long in height instead, which covers the other side.
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 10001x1 xc:red -strip PNG24:" + big));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 32x32 gradient:red-blue " + ppm));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CJPEG, ppm + " > " + jpg));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CONVERT, "-size 8x10001 xc:red " + bigPpm));
    ASSERT_TRUE(RunTool(MOVRA_TEXTURES_CJPEG, bigPpm + " > " + bigJpg));
    const std::vector<uint8_t> pngBytes = ReadFile(png), jpgBytes = ReadFile(jpg);
    // The cuts and flips below use offsets up to 100 from the start and 40 from the end; a shorter
    // file would put them outside the vector.
    ASSERT_GT(pngBytes.size(), 100u);
    ASSERT_GT(jpgBytes.size(), 100u);

    // The size must not exceed the length of bytes, or the end iterator would lie past the vector.
    auto cut = [](const std::vector<uint8_t>& bytes, size_t size) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // Takes its bytes by value, so the intact file stays available to the other cases. XOR with a
    // non-zero constant is sure to change the byte.
    auto flip = [](std::vector<uint8_t> bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool questionMark; // else: decoded at the file's size
        int width;
    };
    // In a PNG, IHDR's length and type take bytes 8 to 15 and its data starts at 16, so a cut at
    // 20 leaves only the width, and byte 18 is inside the width. IEND is the last 12 bytes. The
    // byte 30 from the end lies ahead of IEND and of the 4-byte checksum before it.
    const std::vector<Case> cases = {
        {"PNG signature only", cut(pngBytes, 8), true, 8},
        {"PNG cut inside IHDR", cut(pngBytes, 20), true, 8},
        {"PNG cut inside the image data", cut(pngBytes, pngBytes.size() / 2), true, 8},
        {"PNG without IEND", cut(pngBytes, pngBytes.size() - 12), true, 8},
        {"PNG with a damaged IHDR", flip(pngBytes, 18), true, 8},
        {"PNG with damaged image data", flip(pngBytes, pngBytes.size() - 30), true, 8},
        {"PNG 10001 pixels wide", ReadFile(big), true, 8},
        {"JPEG header only", cut(jpgBytes, 2), true, 8},
        {"JPEG cut inside the headers", cut(jpgBytes, 100), true, 8},
        // libjpeg warns about short scan data and fills it in grey: the picture keeps its size.
        {"JPEG cut inside the scan", cut(jpgBytes, jpgBytes.size() - 40), false, 32},
        {"JPEG 10001 pixels high", ReadFile(bigJpg), true, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new texture for each case, so a picture left by the previous one cannot satisfy the
        // checks.
        DecodeTexture texture;
        EXPECT_TRUE(LoadImageIntoTexture(texture, c.bytes.data(), c.bytes.size(), 0));
        // The width alone separates the outcomes: 8 is the question mark and 32 the file's own.
        // The filled-in pixels of the short JPEG are not compared.
        EXPECT_EQ(texture.image.GetWidth(), c.width);
        if (c.questionMark)
        {
            EXPECT_EQ(texture.Pixels(), ErrorImagePixels());
        }
    }
    for (const std::string& p : {png, big, ppm, jpg, bigPpm, bigJpg})
        std::remove(p.c_str());
}

// A load with a compression request decodes into RGBA32 first: a PNG keeps its alpha and goes
// to DXT5, a JPEG gets alpha 255 and goes to DXT1; other bytes are refused.
TEST(ImageDecoding, ImagesForCompressionComeAsRGBA32WithTheirFormat)
{
    Image source(6, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            uint8_t* p = source.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 60);
            p[2] = 200;
            // Alpha runs from 50 to 200 and never reaches 255, so a decoder that dropped it and
            // filled in opaque would fail in every column.
            p[3] = static_cast<uint8_t>(50 + x * 30);
        }
    DynamicByteArray png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(source, png));
    Image rgba;
    int format = 0;
    ASSERT_TRUE(DecodeImageForCompression(png.data(), png.size(), rgba, format));
    EXPECT_EQ(format, kTexFormatDXT5);
    ASSERT_EQ(rgba.GetFormat(), kTexFormatRGBA32);
    ASSERT_EQ(rgba.GetWidth(), 6);
    ASSERT_EQ(rgba.GetHeight(), 4);
    // PNG is lossless, so the rows must return exactly, 24 bytes for 6 pixels. Row y is compared
    // with row y: the encoder's flip and the decoder's undo each other.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::vector<uint8_t>(rgba.GetRowPtr(y), rgba.GetRowPtr(y) + 24),
                  std::vector<uint8_t>(source.GetRowPtr(y), source.GetRowPtr(y) + 24))
            << "row " << y;

    // One flat colour keeps the JPEG loss small, so a tolerance of 4 is enough at any pixel away
    // from the edge.
    Image flat(8, 8, kTexFormatRGB24);
    flat.ClearImage(ColorRGBA32(30, 160, 220, 255), 3);
    DynamicByteArray jpg;
    ASSERT_TRUE(ConvertImageToJPGBuffer(flat, jpg, 95));
    // rgba still holds the 6x4 picture from the PNG, so this also shows that an image in use is
    // replaced.
    ASSERT_TRUE(DecodeImageForCompression(jpg.data(), jpg.size(), rgba, format));
    EXPECT_EQ(format, kTexFormatDXT1);
    ASSERT_EQ(rgba.GetFormat(), kTexFormatRGBA32);
    const uint8_t* p = rgba.GetRowPtr(3) + 3 * 4;
    EXPECT_NEAR(p[0], 30, 4);
    EXPECT_NEAR(p[1], 160, 4);
    EXPECT_NEAR(p[2], 220, 4);
    EXPECT_EQ(p[3], 255);

    const std::vector<uint8_t> random = {0x13, 0x77, 0xA0, 0x01, 0xFE, 0x42, 0x99};
    EXPECT_FALSE(DecodeImageForCompression(random.data(), random.size(), rgba, format));
    // rgba held the JPEG's picture before this call. A refusal must empty it, so a caller cannot
    // compress an old image by mistake.
    EXPECT_EQ(rgba.GetImageData(), nullptr);
    EXPECT_FALSE(DecodeImageForCompression(nullptr, 0, rgba, format));
}
