// movra-font run as a program: dynamic and static records, the atlas of a text against a stored
// picture (read back from Mesa), and the installed-font listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"
#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
// Runs movra-font with the arguments of its build, atlas, faces and layout commands and checks the
// exit status and the printed text. The tests go through Font, which returns both, and those that
// write files do so in a temporary folder. The atlas is also compared pixel data against pixel
// data with a stored picture, allowing small differences. Most tests read the installed DejaVu
// Sans, so that file must be at this path.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

movra_test::ToolRun Font(const std::string& arguments)
{
    return movra_test::RunTool(MOVRA_FONT_TOOL, arguments);
}
}

TEST(FontTool, AtlasOfATextMatchesItsStoredPicture)
{
    TestTempDir folder("movra-font-tool");
    const std::string out = folder.String() + "/atlas.png";
    const movra_test::ToolRun run =
        Font(std::string("atlas --ttf ") + kDejaVu + " --text 'Movra 123 àéü' --sizes 16,32 --out " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    // The last letter of the text, ü, is two bytes in UTF-8 but must be listed as the single code
    // point U+00FC, here at the second of the two sizes.
    EXPECT_NE(run.output.find("U+00FC size 32:"), std::string::npos) << run.output;
    std::vector<uint8_t> got, want;
    int gw = 0, gh = 0, ww = 0, wh = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(out, got, gw, gh, error)) << error;
    ASSERT_TRUE(ReadPNGFile(std::string(MOVRA_SOURCE_DIR) + "/tests/tools/font/atlas-dejavu-16-32.png", want, ww, wh,
                            error))
        << error;
    // The sizes are asserted first because the loop below uses one index for both buffers; a
    // smaller stored picture would be read past its end.
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    size_t off = 0;
    // A byte counts as off when it differs by more than 16, so a difference of 16 still passes and
    // 17 does not.
    for (size_t i = 0; i < got.size(); ++i)
        off += std::abs(int(got[i]) - int(want[i])) > 16;
    // Allows half a percent of the bytes to be off: for a buffer of 262144 bytes, up to 1310.
    EXPECT_LE(off, got.size() / 200) << "pixels off: " << off;
}

TEST(FontTool, BuildsDynamicAndStaticRecords)
{
    TestTempDir folder("movra-font-tool");
    const movra_test::ToolRun dynamicRun =
        Font(std::string("build --ttf ") + kDejaVu + " --size 16 --name BuiltinFont.ttf " + folder.String() + "/a.font");
    ASSERT_EQ(dynamicRun.status, 0) << dynamicRun.output;
    EXPECT_NE(dynamicRun.output.find("dynamic font \"BuiltinFont.ttf\" of family \"DejaVu Sans\", size 16"),
              std::string::npos)
        << dynamicRun.output;
    const movra_test::ToolRun staticRun =
        Font(std::string("build --ttf ") + kDejaVu + " --static 0123456789 --name Digits --texture-out " +
             folder.String() + "/d.tex " + folder.String() + "/d.font");
    ASSERT_EQ(staticRun.status, 0) << staticRun.output;
    // The ten characters are the digits passed to --static.
    EXPECT_NE(staticRun.output.find("static font \"Digits\": 10 characters on a 256 x 256 texture"), std::string::npos)
        << staticRun.output;
    // Pairs of arguments and expected message. /etc/hostname is an existing file that is no font,
    // so it gets past opening and fails in FreeType, while /nonexistent.ttf fails at reading.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"build --size 16 x.font", "build needs --ttf"},
        {std::string("build --ttf ") + kDejaVu + " --static 12 x.font", "--static needs --texture-out"},
        {"build --ttf /nonexistent.ttf x.font", "cannot read /nonexistent.ttf"},
        {"build --ttf /etc/hostname x.font", "FreeType cannot read the font file"},
        {"atlas --data /nonexistent --font F --text x --out x.png", "cannot list /nonexistent"},
    };
    for (const auto& c : refused)
    {
        const movra_test::ToolRun run = Font(c.first);
        EXPECT_NE(run.status, 0) << c.first;
        EXPECT_NE(run.output.find(c.second), std::string::npos) << c.first << "\n" << run.output;
    }
}

TEST(FontTool, FacesListsTheFolderAndTheFallbackOrder)
{
    const movra_test::ToolRun run = Font("faces --folder /usr/share/fonts/truetype/dejavu");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("  DejaVu Sans | Bold -> /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf #0"),
              std::string::npos)
        << run.output;
    // Only installed files are listed: a system family no file carries is left to the fallbacks.
    EXPECT_EQ(run.output.find("  Helvetica Neue |"), std::string::npos) << run.output;
    // One search across several lines, so these entries must follow each other directly and carry
    // exactly these numbers. Entries before 7 are not checked.
    EXPECT_NE(run.output.find("  7 MS Gothic\n  8 DejaVu Sans\n  9 DejaVu Serif\n  10 WenQuanYi Micro Hei\n  11 LastResort"),
              std::string::npos)
        << run.output;
}

namespace
{
size_t CountLines(const std::string& output, const std::string& start)
{
    size_t count = 0;
    for (size_t at = 0; at < output.size();)
    {
        const size_t end = output.find('\n', at);
        // Compares only at the start of a line, so the same words further along are not counted.
        // Near the end of the text compare uses just the characters left, which then do not match.
        if (output.compare(at, start.size(), start) == 0)
            ++count;
        // A last line without a newline moves at to the end and stops the loop, after that line
        // has been counted.
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return count;
}
}

TEST(FontTool, LayoutPrintsTheQuadsLinesAndRectangle)
{
    const movra_test::ToolRun run = Font(std::string("layout --ttf ") + kDejaVu + " --text 'ab c' --size 20");
    ASSERT_EQ(run.status, 0) << run.output;
    // The four characters of "ab c", the blank included, and the end quad make 5 quads, and at 4
    // vertices each that gives 20.
    EXPECT_NE(run.output.find("layout of 4 code units in \"DejaVuSans.ttf\": laid out, 20 vertices"), std::string::npos)
        << run.output;
    EXPECT_EQ(CountLines(run.output, "quad "), 5u) << "a quad per character and the end quad\n" << run.output;
    EXPECT_EQ(CountLines(run.output, "line "), 1u) << run.output;
    // Without --bestfit no trial may be printed.
    EXPECT_EQ(CountLines(run.output, "best-fit trial"), 0u) << run.output;
    EXPECT_NE(run.output.find("size 20\n"), std::string::npos) << run.output;
}

TEST(FontTool, LayoutWithBestFitPrintsEachTrialAndEndsAtASizeThatFits)
{
    const movra_test::ToolRun run = Font(std::string("layout --ttf ") + kDejaVu +
                                         " --text 'Movra Demo' --extents 80,30 --bestfit 6,40 --anchor 4 --pivot 0.5,0.5");
    ASSERT_EQ(run.status, 0) << run.output;
    // At least two trials show that the size was searched for and not simply taken from one end of
    // 6 to 40.
    EXPECT_GE(CountLines(run.output, "best-fit trial size "), 2u) << run.output;
    const size_t at = run.output.find(" lines, size ");
    // Fatal because the next line adds at to a pointer, which npos would send out of the text.
    ASSERT_NE(at, std::string::npos) << run.output;
    // The searched text is 13 characters long, so adding 13 lands on the first digit. atoi stops
    // after the number and gives 0 if there is none, which the lower bound of 6 then rejects.
    const int size = atoi(run.output.c_str() + at + 13);
    EXPECT_GE(size, 6);
    EXPECT_LT(size, 40) << "the text cannot fit 80 x 30 at the largest size";
}

TEST(FontTool, LayoutRefusesBadOptions)
{
    struct Case
    {
        const char* arguments;
        const char* message;
    };
    // The values lie just outside what is allowed: anchor 9 is one above 8, the best-fit sizes are
    // in the wrong order, the extents lack a height and size 2000 is above 1000. The last entry
    // leaves out --text.
    const Case cases[] = {
        {"--text x --anchor 9", "--anchor takes 0 to 8"},
        {"--text x --bestfit 20,10", "--bestfit takes the smallest and largest size, 1 to 1000"},
        {"--text x --extents 10", "--extents takes a width and a height, not negative"},
        {"--text x --size 2000", "--size takes a whole number 0 to 1000"},
        {"--size 10", "layout needs --text <text>"},
    };
    for (const Case& c : cases)
    {
        // A valid --ttf goes in front of all the cases, so the refusal can only come from the
        // option under test.
        const movra_test::ToolRun run = Font(std::string("layout --ttf ") + kDejaVu + " " + c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        EXPECT_NE(run.output.find(std::string("movra-font: ") + c.message), std::string::npos) << run.output;
    }
}
