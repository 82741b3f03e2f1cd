// The 7z reader and extraction (checked against 7zz), and the GIF-to-PNG converter
// (inputs from netpbm and gifsicle, outputs checked by pngcheck and netpbm).
#include <set>

#include "QuarnEngine/Quarn/Patcher/Archive7z.h"
#include "QuarnEngine/Quarn/Patcher/Gif2Png.h"
#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace archive_gif_tests
{
using namespace patcher_test_util;
using namespace PatcherSpace;

std::map<std::string, std::string> Tree(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = ReadText(e.path().string());
    return out;
}

// The bytes of a literal, zeros included.
template <size_t N> std::string Lit(const char (&s)[N]) { return std::string(s, N - 1); }

std::string Capture(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

class Archive : public ::testing::Test
{
protected:
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir("7z");
        ASSERT_EQ(Shell("command -v 7zz"), 0) << "7zz (Debian package 7zip) is needed";
        WriteText(dir + "/src/a/b.txt", "hello");
        WriteText(dir + "/src/a/c/d.bin", std::string(70000, 'q') + "tail");
        WriteText(dir + "/src/a/empty.txt", "");
        WriteText(dir + "/src/top.txt", "top");
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Archive, ExtractionMatches7zzForEveryMethod)
{
    const char* methods[] = {"-m0=LZMA2 -ms=on", "-m0=PPMd", "-m0=BZip2", "-m0=Deflate", "-m0=Copy",
                             "-mf=BCJ -m0=LZMA"};
    int i = 0;
    for (const char* m : methods)
    {
        SCOPED_TRACE(m);
        std::string arch = dir + "/t" + std::to_string(i++) + ".7z";
        ASSERT_EQ(Shell("cd " + dir + "/src && 7zz a -t7z " + m + " " + arch + " a top.txt"), 0);
        std::string mine = dir + "/mine" + std::to_string(i), ref = dir + "/ref" + std::to_string(i);
        ASSERT_TRUE(Extract7zAll(Utf8ToWide(arch), Utf8ToWide(mine)));
        ASSERT_EQ(Shell("7zz x -o" + ref + " " + arch), 0);
        EXPECT_EQ(Tree(mine), Tree(ref));
    }
}

TEST_F(Archive, ReaderEntriesNamesAndBackwardReads)
{
    std::string arch = dir + "/r.7z";
    ASSERT_EQ(Shell("cd " + dir + "/src && 7zz a -t7z -ms=on " + arch + " a top.txt"), 0);
    Archive7z a;
    ASSERT_EQ(a.Open(Utf8ToWide(arch)), 0);
    int n = a.GetEntryCount();
    ASSERT_GE(n, 5);
    wchar_t name[1024];
    int dirs = 0, topIndex = -1, bIndex = -1;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ(a.GetEntryName(i, 1024, name), 0);
        dirs += a.IsDirectory(i);
        if (std::wstring(name) == L"top.txt")
            topIndex = i;
        if (std::wstring(name) == L"a/b.txt")
            bIndex = i;
    }
    EXPECT_GE(dirs, 2);
    ASSERT_GE(topIndex, 0);
    ASSERT_GE(bIndex, 0);
    wchar_t small[8];
    EXPECT_EQ(a.GetEntryName(bIndex, 7, small), -2); // 7 characters need 8 units
    const unsigned char* data;
    uint64_t size;
    ASSERT_EQ(a.ExtractEntry(std::max(topIndex, bIndex), &data, &size), 0);
    ASSERT_EQ(a.ExtractEntry(std::min(topIndex, bIndex), &data, &size), 0); // going back reopens
    ASSERT_EQ(a.ExtractEntry(bIndex, &data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "hello");
    EXPECT_EQ(a.ExtractEntry(n, &data, &size), -1);
    Archive7z notArchive;
    EXPECT_EQ(notArchive.Open(Utf8ToWide(dir + "/src/top.txt")), -1);
    EXPECT_EQ(notArchive.GetEntryCount(), -1);
}

TEST_F(Archive, FoldersAreListedUnderTheArchivesOwnNames)
{
    std::string ours = dir + "/ours.7z", theirs = dir + "/theirs.7z";
    ASSERT_TRUE(PatchPack::Write7z(ours, {{"patch", {}, true}, {"patch/f.txt", Bytes("f"), false}}, true, nullptr));
    ASSERT_EQ(Shell("cd " + dir + "/src && 7zz a -t7z " + theirs + " a top.txt"), 0);
    struct Case
    {
        std::string path;
        std::set<std::wstring> folders;
    } cases[] = {{ours, {L"patch"}}, {theirs, {L"a", L"a/c"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Archive7z a;
        ASSERT_EQ(a.Open(Utf8ToWide(c.path)), 0);
        std::set<std::wstring> folders;
        wchar_t name[1024];
        for (int i = 0; i < a.GetEntryCount(); ++i)
        {
            ASSERT_EQ(a.GetEntryName(i, 1024, name), 0);
            if (a.IsDirectory(i))
                folders.insert(name);
        }
        EXPECT_EQ(folders, c.folders);
    }
}

TEST_F(Archive, DamagedStartHeaderIsRefused)
{
    std::string good = dir + "/good.7z";
    ASSERT_EQ(Shell("cd " + dir + "/src && 7zz a -t7z " + good + " a top.txt"), 0);
    const std::string bytes = ReadText(good);
    ASSERT_GT(bytes.size(), 32u);
    Archive7z a;
    ASSERT_EQ(a.Open(Utf8ToWide(good)), 0);
    // The stored CRC, each field it covers, and a start header cut short.
    for (size_t at : {8u, 11u, 12u, 20u, 28u, 31u})
    {
        SCOPED_TRACE(at);
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        WriteText(dir + "/bad.7z", damaged);
        EXPECT_EQ(a.Open(Utf8ToWide(dir + "/bad.7z")), -1);
        EXPECT_FALSE(Extract7zAll(Utf8ToWide(dir + "/bad.7z"), Utf8ToWide(dir + "/out")));
        EXPECT_FALSE(fs::exists(dir + "/out"));
    }
    WriteText(dir + "/cut.7z", bytes.substr(0, 20));
    EXPECT_EQ(a.Open(Utf8ToWide(dir + "/cut.7z")), -1);
}

TEST_F(Archive, UnsafeNamesAndEmptyDestinationAreRefused)
{
    for (const char* bad : {"../evil.txt", "a/../../evil.txt", "/abs/evil.txt", "c:evil.txt", "a\\evil.txt"})
    {
        SCOPED_TRACE(bad);
        std::string arch = dir + "/bad.7z";
        ASSERT_TRUE(PatchPack::Write7z(arch, {{"ok.txt", Bytes("ok"), false}, {bad, Bytes("evil"), false}}, true,
                                       nullptr));
        EXPECT_FALSE(Extract7zAll(Utf8ToWide(arch), Utf8ToWide(dir + "/out/x")));
        EXPECT_FALSE(fs::exists(dir + "/out/evil.txt"));
        EXPECT_FALSE(fs::exists("/abs/evil.txt"));
    }
    std::string good = dir + "/good.7z";
    ASSERT_TRUE(PatchPack::Write7z(good, {{"d", {}, true}, {"d/f.txt", Bytes("f"), false}}, true, nullptr));
    std::u16string path = Utf16FromWide(Utf8ToWide(good));
    EXPECT_EQ(patcher_Extract7zArchive(path.c_str(), nullptr), 0);
    std::u16string dest = Utf16FromWide(Utf8ToWide(dir + "/dest"));
    EXPECT_EQ(patcher_Extract7zArchive(path.c_str(), dest.c_str()), 1);
    EXPECT_EQ(ReadText(dir + "/dest/d/f.txt"), "f");
}

class GifConvert : public ::testing::Test
{
protected:
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir("gif");
        ASSERT_EQ(Shell("command -v gifsicle && command -v pngcheck && command -v pamtogif"), 0)
            << "gifsicle, pngcheck and netpbm are needed";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A 7x5 four-colour image through netpbm.
    std::string MakeGif(const std::string& name, const std::string& ppm, const std::string& gifsicleArgs = "")
    {
        WriteText(dir + "/" + name + ".ppm", ppm);
        std::string gif = dir + "/" + name + ".gif";
        EXPECT_EQ(Shell("pamtogif " + dir + "/" + name + ".ppm > " + gif + ".raw"), 0);
        EXPECT_EQ(Shell("gifsicle " + gifsicleArgs + " " + gif + ".raw -o " + gif), 0);
        return gif;
    }
    static std::string ColourPpm()
    {
        std::string s = "P3\n7 5\n255\n";
        const char* px[] = {"255 0 0", "0 255 0", "0 0 255", "255 255 0"};
        for (int i = 0; i < 35; ++i)
            s += std::string(px[(i * 7 + i / 3) % 4]) + "\n";
        return s;
    }
    std::string PngInfo(const std::string& png) { return Capture("pngcheck -v " + png + " 2>&1"); }
    bool SamePixels(const std::string& gif)
    {
        return Capture("giftopnm " + gif + " 2>/dev/null") == Capture("pngtopnm " + gif + ".png 2>/dev/null");
    }
};

TEST_F(GifConvert, PixelsChunksAndInterlace)
{
    std::string gif = MakeGif("c", ColourPpm());
    ASSERT_EQ(gif2png_ConvertFile(gif.c_str()), 0);
    std::string info = PngInfo(gif + ".png");
    EXPECT_NE(info.find("No errors"), std::string::npos) << info;
    EXPECT_NE(info.find("2-bit palette"), std::string::npos) << info;
    EXPECT_NE(info.find("Software"), std::string::npos);
    EXPECT_TRUE(SamePixels(gif));
    std::string inter = MakeGif("i", ColourPpm(), "--interlace");
    ASSERT_EQ(gif2png_ConvertFile(inter.c_str()), 0);
    EXPECT_NE(PngInfo(inter + ".png").find("interlaced"), std::string::npos);
    EXPECT_TRUE(SamePixels(inter));
    std::string trans = MakeGif("t", ColourPpm(), "--transparent '#0000FF'");
    ASSERT_EQ(gif2png_ConvertFile(trans.c_str()), 0);
    EXPECT_NE(PngInfo(trans + ".png").find("tRNS"), std::string::npos);
    EXPECT_TRUE(SamePixels(trans));
}

TEST_F(GifConvert, GreyDepthAndComments)
{
    std::string bw = MakeGif("bw", "P1\n4 2\n0 1 0 1\n1 0 1 0\n");
    ASSERT_EQ(gif2png_ConvertFile(bw.c_str()), 0);
    EXPECT_NE(PngInfo(bw + ".png").find("1-bit grayscale"), std::string::npos) << PngInfo(bw + ".png");
    EXPECT_TRUE(SamePixels(bw));
    std::string grey = MakeGif("g", "P3\n2 1\n255\n0 0 0\n128 128 128\n");
    ASSERT_EQ(gif2png_ConvertFile(grey.c_str()), 0);
    EXPECT_NE(PngInfo(grey + ".png").find("1-bit palette"), std::string::npos) << PngInfo(grey + ".png");
    // A comment after the image (a, CR, LF, b, CR, c) is carried.
    std::string bytes = ReadText(bw);
    ASSERT_EQ(bytes.back(), ';');
    bytes.pop_back();
    bytes += Lit("\x21\xFE\x06" "a\r\nb\rc\x00;");
    std::string commented = dir + "/cm.gif";
    WriteText(commented, bytes);
    ASSERT_EQ(gif2png_ConvertFile(commented.c_str()), 0);
    std::string png = ReadText(commented + ".png");
    EXPECT_NE(png.find(Lit("Comment\0a\nb\nc")), std::string::npos);
}

TEST_F(GifConvert, AnimationAndBrokenFiles)
{
    std::string f1 = MakeGif("f1", ColourPpm()), f2 = MakeGif("f2", ColourPpm());
    std::string anim = dir + "/anim.gif";
    ASSERT_EQ(Shell("gifsicle --delay 10 --loop " + f1 + " " + f2 + " " + f1 + " -o " + anim), 0);
    ASSERT_EQ(gif2png_ConvertFile(anim.c_str()), 0);
    std::string info = PngInfo(anim + ".png");
    EXPECT_EQ(info.find("gIFg"), std::string::npos);
    EXPECT_EQ(info.find("gIFx"), std::string::npos);
    std::string good = ReadText(f1);
    struct Case
    {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"not a gif", "PNG....", 1},
        {"no trailer", good.substr(0, good.size() - 1), 1},
        {"bogus extension", good.substr(0, good.size() - 1) + Lit("\x21\xFD\x01x\x00;"), 1},
        {"version 88a", good.substr(0, 3) + "88a" + good.substr(6), 0},
        {"zero width",
         Lit("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
             ",\0\0\0\0\0\0\x01\0\0\x02\x02\x44\x01\x00;"),
         1},
        {"truncated", good.substr(0, 20), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/case.gif";
        WriteText(path, c.bytes);
        std::remove((path + ".png").c_str());
        EXPECT_EQ(gif2png_ConvertFile(path.c_str()), c.expected);
        EXPECT_EQ(fs::exists(path + ".png"), c.expected == 0);
    }
    // A huge declared image is refused before allocating.
    std::string huge = Lit("GIF89a\x01\x00\x01\x00\x00\x00\x00") + Lit("\x2C\0\0\0\0\xFF\xFF\xFF\xFF\x00\x02\x02\x44\x01\x00;");
    WriteText(dir + "/huge.gif", huge);
    EXPECT_EQ(gif2png_ConvertFile((dir + "/huge.gif").c_str()), 1);
    EXPECT_EQ(gif2png_ConvertFile((dir + "/missing.gif").c_str()), 1);
}

TEST_F(GifConvert, CutInsideTheOnlyImageIsReported)
{
    const std::string good = ReadText(MakeGif("cut", ColourPpm()));
    // The image starts at its separator after the 13-byte screen and the global table.
    const size_t image = good.find(',', 13);
    ASSERT_NE(image, std::string::npos);
    ASSERT_EQ(good.back(), ';');
    const std::string path = dir + "/cut.gif";
    // Every cut after the image descriptor and its code size, up to the trailer.
    for (size_t at = image + 11; at < good.size() - 1; ++at)
    {
        SCOPED_TRACE(at);
        WriteText(path, good.substr(0, at));
        testing::internal::CaptureStderr();
        const int result = gif2png_ConvertFile(path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        EXPECT_NE(err.find("gif2png: EOF / read error on image data\n"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(path + ".png"));
    }
}

// Hand-made GIFs of 2 x 2 pixels over a four-colour global table, their image data packed
// from codes as the decoder reads them (three bits after a clear code for three codes, then
// four).
struct HandGif
{
    static std::string Screen()
    {
        return Lit("GIF89a\x02\x00\x02\x00\x81\x00\x00") + std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12);
    }
    static std::string Codes(const std::vector<int>& codes)
    {
        std::string bytes;
        uint32_t acc = 0;
        int held = 0;
        for (size_t i = 0; i < codes.size(); ++i)
        {
            const int width = i < 4 ? 3 : 4;
            acc |= static_cast<uint32_t>(codes[i]) << held;
            held += width;
            while (held >= 8)
            {
                bytes += static_cast<char>(acc & 0xff);
                acc >>= 8;
                held -= 8;
            }
        }
        if (held > 0)
            bytes += static_cast<char>(acc & 0xff);
        return bytes;
    }
    // The image with its code size, one data sub-block and, unless cut, the terminator.
    static std::string Image(const std::vector<int>& codes, bool terminated = true)
    {
        const std::string data = Codes(codes);
        return Lit(",\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02") + std::string(1, static_cast<char>(data.size())) + data +
               (terminated ? std::string(1, '\0') : std::string());
    }
};

// Packs codes of the given widths, least significant bit first, into one image of 1 x 1 pixel
// over the four-colour screen: its code size, one data sub-block and the terminator.
std::string OnePixelImage(int codeSize, const std::vector<std::pair<int, int>>& codes)
{
    std::string data;
    uint64_t acc = 0;
    int held = 0;
    for (const auto& [code, width] : codes)
    {
        acc |= static_cast<uint64_t>(code) << held;
        held += width;
        while (held >= 8)
        {
            data += static_cast<char>(acc & 0xff);
            acc >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        data += static_cast<char>(acc & 0xff);
    return Lit(",\x00\x00\x00\x00\x01\x00\x01\x00\x00") + std::string(1, static_cast<char>(codeSize)) +
           std::string(1, static_cast<char>(data.size())) + data + std::string(1, '\0');
}

TEST_F(GifConvert, ReadingErrorsAreToldInTheConvertersWords)
{
    const std::vector<int> good = {4, 0, 1, 1, 0, 5};
    // The same image with a local table of two entries.
    const std::string undefinedData = HandGif::Codes({4, 0, 3, 0, 0, 5});
    const std::string twoColours = Lit(",\x00\x00\x00\x00\x02\x00\x02\x00\x80") + std::string("\x00\x00\x00\xff\xff\xff", 6);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<const char*> told;
        int result;
    } cases[] = {
        {"comment without its count", HandGif::Screen() + Lit("!\xFE"), {"gif2png: error in getting DataBlock size\n"}, 1},
        {"comment cut in its data", HandGif::Screen() + Lit("!\xFE\x05" "ab"), {"gif2png: error in reading DataBlock\n"}, 1},
        {"image data without its next count",
         HandGif::Screen() + HandGif::Image(good, false),
         {"gif2png: error in getting DataBlock size\ngif2png: missing EOD in data stream (common occurrence)\n"},
         1},
        {"local table cut", HandGif::Screen() + Lit(",\x00\x00\x00\x00\x02\x00\x02\x00\x81\x01\x02\x03\x04\x05"),
         {"gif2png: bad colormap\ngif2png: error reading local colormap\n"}, 1},
        // Entry 7 gets itself as its prefix (the code before it was 7), then is used after the
        // last pixel: the code comes back as a pixel and decoding goes on to the end code.
        {"self-referring entry", HandGif::Screen() + HandGif::Image({4, 0, 7, 6, 7, 5}) + ";",
         {"gif2png: circular table entry BIG ERROR\n"}, 0},
        // Entries 9 and 10 are each other's prefix; expanding 9 overflows the stack.
        {"entries in a ring", HandGif::Screen() + HandGif::Image({4, 0, 0, 0, 10, 9, 0, 9, 5}) + ";",
         {"gif2png: circular table STACK OVERFLOW!\n"}, 0},
        // An index past a two-entry table breaks the image at its second pixel; reading goes on
        // with the byte after the sub-block the decoder was in: the terminator.
        {"undefined entry", HandGif::Screen() + twoColours + Lit("\x02") + std::string(1, static_cast<char>(undefinedData.size())) +
                                undefinedData + std::string(1, '\0') + ";",
         {"gif2png: reference to undefined colormap entry\n", "gif2png: bogus character 0x00\n"}, 1},
        // Codes of up to 12 bits: a code size of 9 decodes.
        {"code size 9", HandGif::Screen() + OnePixelImage(9, {{512, 10}, {2, 10}, {513, 10}}) + ";", {}, 0},
        // A code size of 12 or more fails the image at its first pixel, silently; the next byte,
        // its data's first count, is then read as a block introducer.
        {"code size 12", HandGif::Screen() + OnePixelImage(12, {{0, 13}}) + ";", {"gif2png: bogus character 0x02\n"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/told.gif";
        WriteText(path, c.bytes);
        std::remove((path + ".png").c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(gif2png_ConvertFile(path.c_str()), c.result);
        const std::string err = testing::internal::GetCapturedStderr();
        for (const char* told : c.told)
            EXPECT_NE(err.find(told), std::string::npos) << err;
        if (c.result == 0)
        {
            EXPECT_EQ(err.find("image reading error"), std::string::npos) << err;
        }
        EXPECT_EQ(fs::exists(path + ".png"), c.result == 0);
    }
}

TEST_F(GifConvert, ReadingGoesOnAfterABrokenImage)
{
    // A complete image, one whose end code comes after its first pixel, and a complete one.
    const std::string bytes = HandGif::Screen() + HandGif::Image({4, 0, 1, 1, 0, 5}) + HandGif::Image({4, 0, 5}) +
                              HandGif::Image({4, 0, 1, 1, 0, 5}) + ";";
    const std::string path = dir + "/broken-middle.gif";
    WriteText(path, bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gif2png_ConvertFile(path.c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gif2png: image reading error, use option -r to recover 1 complete image and partial data of a "
                       "broken image\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(path + ".png"));
    EXPECT_TRUE(SamePixels(path)) << "the first image";
}

TEST(GifRows, InterlaceMappingAndDefaultTable)
{
    const int h = 11;
    std::vector<bool> seen(h, false);
    for (int r = 0; r < h; ++r)
    {
        int s = Gif2Png::StoredRowOfImageRow(h, r);
        ASSERT_GE(s, 0);
        ASSERT_LT(s, h);
        EXPECT_FALSE(seen[s]);
        seen[s] = true;
        EXPECT_EQ(Gif2Png::ImageRowOfStoredRow(h, s), r);
    }
    uint8_t t[256][3];
    Gif2Png::DefaultColorTable(t);
    EXPECT_EQ(t[1][0], 248);
    EXPECT_EQ(t[10][0], 240);
    EXPECT_EQ(t[10][1], 0);
    EXPECT_EQ(t[255][2], 4);
    EXPECT_EQ(Gif2Png::TranslateCommentByte(20), 182);
    EXPECT_EQ(Gif2Png::TranslateCommentByte(128), 199);
}
} // namespace archive_gif_tests
