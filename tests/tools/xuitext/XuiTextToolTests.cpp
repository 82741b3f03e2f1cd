// movra-xuitext run on the packaged fonts: wrapped lines and quads against stored listings,
// the baked glyphs' advances and kerning against FreeType read here, and refused arguments.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kChinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string TextToolScratch(const std::string& name)
{
    return "/tmp/movra-xuitext-" + std::to_string(getpid()) + "-" + name;
}

// The tool's exit status and its standard output.
int RunTextTool(const std::string& arguments, std::string& output)
{
    // One name serves every run, because the file is read and removed again before the function
    // returns.
    const std::string out = TextToolScratch("out.txt");
    const std::string command = std::string(MOVRA_XUITEXT_TOOL) + " " + arguments + " > " + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    // Inserting an empty or unopened file sets the stream's fail state but leaves its text empty,
    // so output becomes "" in that case.
    text << in.rdbuf();
    output = text.str();
    std::remove(out.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A listing that is missing reads as empty, and the comparison then fails against whatever the
// tool printed.
std::string TextToolExpected(const std::string& name)
{
    std::ifstream in(std::string(MOVRA_XUITEXT_EXPECTED) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(XuiTextTool, WrappedLinesAndQuadsMatchTheStoredListings)
{
    const struct
    {
        // The text is in single quotes because the shell would otherwise split it at spaces and
        // could take the [..] markup for a file pattern.
        std::string arguments, expected;
    } cases[] = {
        {std::string(kSans) + ":16 90 100 0 'Hello [FF8000]bright[-] [u]world[/u] of text'", "sans-markup.txt"},
        {std::string(kSans) + ":16 60 40 0 'Overflowing words here'", "sans-overflow.txt"},
        {std::string(kChinese) + ":16 80 100 0 '中文段落在框内自动换行，标点不在行首。'", "chinese.txt"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        ASSERT_EQ(RunTextTool(c.arguments, output), 0) << c.arguments;
        EXPECT_EQ(output, TextToolExpected(c.expected)) << c.arguments << "\n" << output;
    }
}

TEST(XuiTextTool, BakedAdvancesAndKerningAgreeWithFreeType)
{
    std::string output;
    ASSERT_EQ(RunTextTool(std::string(kSans) + ":16 400 100 0 'AVATAR To Wa' --glyphs", output), 0);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kSans, 0, &face), 0) << "fonts-dejavu-core must be installed";
    // Width 0 means the same as the height, which matches the :16 given to the tool.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    std::istringstream lines(output);
    int glyphs = 0, kerned = 0;
    for (std::string line; std::getline(lines, line);)
    {
        // The output also holds other lines, and these are passed over.
        if (line.rfind("glyph ", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string word;
        int code = 0, advance = 0;
        // The first word is "glyph" and the second a label; both land in word and are dropped.
        fields >> word >> code >> word >> advance;
        // Worked through the shifts below, an advance of 10.5 pixels is 688128 in 16.16; >> 10
        // makes it 672 in 26.6, and adding 32 before >> 6 gives 11, so halves round up.
        FT_Fixed expected = 0;
        ASSERT_EQ(FT_Get_Advance(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(code)), FT_LOAD_DEFAULT, &expected),
                  0);
        // 16.16 to whole pixels, rounded as the baker rounds 26.6.
        EXPECT_EQ(advance, static_cast<int>(((expected >> 10) + 32) >> 6)) << line;
        ++glyphs;
        int previous = 0, amount = 0;
        // The rest of the line is groups of a label, the preceding character and an amount; the
        // loop ends when no whole group is left.
        while (fields >> word >> previous >> amount)
        {
            FT_Vector delta{};
            // Order matters: the preceding character is the left glyph and this line's character
            // the right one. The default mode gives distances fitted to whole pixels in 26.6, so
            // the shift by 6 loses nothing.
            ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(previous)),
                                     FT_Get_Char_Index(face, static_cast<FT_ULong>(code)), FT_KERNING_DEFAULT, &delta),
                      0);
            EXPECT_EQ(amount, static_cast<int>(delta.x >> 6)) << line;
            // Pairs that do not kern are expected to be left out of the listing.
            EXPECT_NE(amount, 0) << line;
            ++kerned;
        }
    }
    // 'AVATAR To Wa' has eight different characters, counting the space: A, V, T, R, space, o, W
    // and a. Without this minimum, output with no glyph lines would pass.
    EXPECT_GE(glyphs, 8);
    EXPECT_GE(kerned, 2); // AV, VA, TA ... kern in this font
    // The face goes first, since closing the library also destroys the faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(XuiTextTool, RefusesBadArgumentsAndPrintsNothing)
{
    // Status 2 is for arguments that are wrong as written: none, no size, size 0, a negative width
    // or a word in a number's place. Status 1 is for a font that does not exist and for text that
    // is not UTF-8: printf makes the bytes FF FE, which UTF-8 does not use.
    const struct
    {
        std::string arguments;
        int status;
    } cases[] = {
        {"", 2},
        {std::string(kSans) + " 10 10 0 x", 2},
        {std::string(kSans) + ":0 10 10 0 x", 2},
        {std::string(kSans) + ":16 -1 10 0 x", 2},
        {std::string(kSans) + ":16 10 10 many x", 2},
        {"/nonexistent.ttf:16 10 10 0 x", 1},
        {std::string(kSans) + ":16 10 10 0 \"$(printf '\\377\\376')\"", 1},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(RunTextTool(c.arguments, output), c.status) << c.arguments;
        // Covers standard output alone, as RunTextTool discards the error stream.
        EXPECT_EQ(output, "") << c.arguments;
    }
}
