// movra-xuiatlas font: a bitmap-font page and text descriptor baked from DejaVu Sans, read back
// by an independent Python reader (tests/tools/xuiatlas/bmfont_check.py) that decodes the PNG
// itself; the descriptor's fields against the request; the inputs it refuses; the glyph table
// for an atlas sprite against FreeType read directly.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"

namespace
{
// The expected glyph counts and kerning pairs below hold for this font; another one in its place
// may lack a character or a pair.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string FontScratch(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    // The descriptor test looks for the start of this file name in the page line, so the two have
    // to change together.
    return std::string(base && *base ? base : "/tmp") + "/movra-xuiatlas-font-" + std::to_string(getpid()) + "-" + name;
}

int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A command that did not exit normally gives -1, which differs from every status the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

int Bake(const std::string& arguments, const std::string& errors)
{
    // The shell truncates the errors file on each call, so it holds the messages of the latest run
    // only, and is empty when that run printed none.
    return RunShell(std::string(MOVRA_XUIATLAS_TOOL) + " font " + arguments + " > /dev/null 2> " + errors);
}

std::string Check(const std::string& descriptor, const std::string& page)
{
    const std::string output = FontScratch("check.txt");
    // The script's error output goes into the same file, so a Python failure comes back as text,
    // differs from the expected "ok" line and appears in the test's message. The exit status is
    // not needed for that.
    RunShell("python3 " MOVRA_SOURCE_DIR "/tests/tools/xuiatlas/bmfont_check.py " + descriptor + " " + page + " > " +
             output + " 2>&1");
    std::string text = ReadText(output);
    std::remove(output.c_str());
    // The line break that print adds is cut off so that callers can compare the whole text, as in
    // "ok 12".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

TEST(XuiAtlasFont, BakedPagesReadBackIndependently)
{
    ASSERT_EQ(access(kSans, R_OK), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    struct Case
    {
        const char* options;
        const char* expected;
    };
    // The number is the count of distinct characters. Without --chars it is 95, as many as
    // printable ASCII has from 32 to 126. "Wel come é" has ten characters, but e and the space
    // come twice, which leaves 8. The third case asks for ten glyphs at size 40 that cannot all
    // stand side by side in 64 pixels.
    const Case cases[] = {
        {"--size 20 --chars +-0123456789", "ok 12"},
        {"--size 12", "ok 95"},
        {"--size 40 --width 64 --chars ABCDEFGHIJ", "ok 10"},
        {"--size 16 --chars \"Wel come é\"", "ok 8"},
    };
    for (const Case& c : cases)
    {
        const std::string page = FontScratch("page.png"), descriptor = FontScratch("font.fnt"),
                          errors = FontScratch("errors.txt");
        // The shell parses the options, which is why the case with spaces carries its own quotes.
        ASSERT_EQ(Bake(std::string(c.options) + " --out " + page + " --bmfont " + descriptor + " " + kSans, errors), 0)
            << c.options << ": " << ReadText(errors);
        EXPECT_EQ(Check(descriptor, page), c.expected) << c.options;
        const std::string text = ReadText(descriptor);
        // The name has to follow the opening quote at once, so a page written with its directory
        // fails here.
        EXPECT_NE(text.find("page id=0 file=\"movra-xuiatlas-font-"), std::string::npos) << "the page by its file name";
        EXPECT_NE(text.find(" pages=1 "), std::string::npos);
        for (const std::string& path : {page, descriptor, errors})
            std::remove(path.c_str());
    }
}

TEST(XuiAtlasFont, KerningPairsOfTheFontAreWritten)
{
    const std::string page = FontScratch("kern.png"), descriptor = FontScratch("kern.fnt"),
                      errors = FontScratch("kern.txt");
    ASSERT_EQ(Bake("--size 32 --chars AVTo --out " + page + " --bmfont " + descriptor + " " + kSans, errors), 0);
    const std::string text = ReadText(descriptor);
    // 65 is A and 86 is V. Only the minus sign is asked for: the pair must move together, by
    // whatever amount the font gives at this size.
    EXPECT_NE(text.find("kerning first=65 second=86 amount=-"), std::string::npos) << text;
    EXPECT_EQ(Check(descriptor, page), "ok 4");
    for (const std::string& path : {page, descriptor, errors})
        std::remove(path.c_str());
}

TEST(XuiAtlasFont, BadRequestsWriteNothing)
{
    const std::string page = FontScratch("bad.png"), descriptor = FontScratch("bad.fnt"),
                      errors = FontScratch("bad.txt"), notFont = FontScratch("not-a-font.ttf");
    {
        FILE* f = fopen(notFont.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("not a font", f);
        fclose(f);
    }
    struct Case
    {
        std::string arguments;
        std::string message;
        int status; // 2: a command line font cannot take, named with where the usage is; 1: a font it cannot bake
    };
    // Ends each message of status 2. Those are compared as a whole, line break included, so any
    // further output fails the case.
    const std::string hint = " (movra-xuiatlas --help shows the usage)\n";
    // The second case passes a well-formed three-byte character for which no glyph is expected,
    // the sixth a byte that UTF-8 never uses; the first of these is a matter of the font (1), the
    // other of the command line (2).
    const Case cases[] = {
        {"--out " + page + " --bmfont " + descriptor + " " + notFont, "not a font FreeType can read", 1},
        {"--chars " + std::string("\xe4\xb8\xad") + " --out " + page + " --bmfont " + descriptor + " " + kSans,
         "none of the characters has a glyph", 1},
        {"--out " + page + " " + kSans, "movra-xuiatlas: font needs --bmfont FILE or --glyphs TABLE.txt" + hint, 2},
        {"--bmfont " + descriptor + " " + kSans, "movra-xuiatlas: font needs --out PAGE.png" + hint, 2},
        {"--out " + page + " --bmfont " + descriptor, "movra-xuiatlas: font needs a font FONT.ttf" + hint, 2},
        {"--chars '" + std::string("\xff") + "' --out " + page + " --bmfont " + descriptor + " " + kSans,
         "movra-xuiatlas: --chars is not UTF-8 text" + hint, 2},
        {"--size 2 --out " + page + " --bmfont " + descriptor + " " + kSans,
         "movra-xuiatlas: --size takes a whole number from 4 to 256, not 2" + hint, 2},
        {"--out " + page + " --bmfont " + descriptor + " " + kSans + " --width",
         "movra-xuiatlas: --width needs a whole number from 16 to 4096" + hint, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Bake(c.arguments, errors), c.status) << c.arguments;
        // A message of status 1 is only searched for, since other text may stand around it.
        if (c.status == 2)
            EXPECT_EQ(ReadText(errors), c.message) << c.arguments;
        else
            EXPECT_NE(ReadText(errors).find(c.message), std::string::npos) << c.arguments << ": " << ReadText(errors);
        // Both files must be absent, even where the command named just one of them. They are
        // removed all the same, so that one failing case does not make the next ones fail too.
        EXPECT_NE(access(page.c_str(), F_OK), 0) << c.arguments;
        EXPECT_NE(access(descriptor.c_str(), F_OK), 0) << c.arguments;
        std::remove(page.c_str());
        std::remove(descriptor.c_str());
    }
    for (const std::string& path : {errors, notFont})
        std::remove(path.c_str());
}

namespace
{
// "name:value;..." of one glyph-table line.
std::map<std::string, std::string> TableFields(const std::string& line)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < line.size())
    {
        // The last field may lack its semicolon: the search then finds nothing and min turns that
        // into the end of the line. "index:65;x:3" gives index = 65 and x = 3.
        const size_t end = std::min(line.find(';', start), line.size());
        const std::string entry = line.substr(start, end - start);
        const size_t colon = entry.find(':');
        // Only the first colon divides name and value, and an entry without one is passed over.
        if (colon != std::string::npos)
            fields[entry.substr(0, colon)] = entry.substr(colon + 1);
        start = end + 1;
    }
    return fields;
}

int Whole(const std::map<std::string, std::string>& fields, const char* name)
{
    auto found = fields.find(name);
    // A missing field gives a number that no metric here reaches, so the comparison fails; a 0
    // could pass for a real value.
    return found == fields.end() ? -99999 : std::atoi(found->second.c_str());
}

// FreeType's kerning in whole pixels, rounded half away from zero as the baker rounds.
int KerningPixels(FT_Face face, uint32_t first, uint32_t second)
{
    FT_Vector delta{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_DEFAULT,
                       &delta) != 0)
        return 0;
    // The distances are in 64ths of a pixel. The sign is taken off before the shift because a
    // right shift rounds down: -96, or -1.5 pixels, becomes -((96 + 32) >> 6) = -2, whereas (-96 +
    // 32) >> 6 would give -1.
    return static_cast<int>(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
}
} // namespace

TEST(XuiAtlasFont, TheGlyphTableForAnAtlasSpriteMatchesFreeTypeReadDirectly)
{
    const std::string page = FontScratch("table.png"), table = FontScratch("table.txt"),
                      errors = FontScratch("table-errors.txt");
    // Eight different characters, the space among them. The kerning loop below repeats this text
    // and has to list the same ones.
    const std::string chars = "AVTo Wa.";
    ASSERT_EQ(Bake("--size 24 --chars \"" + chars + "\" --out " + page + " --glyphs " + table +
                       " --sprite title-font " + kSans,
                   errors),
              0)
        << ReadText(errors);
    std::vector<std::string> lines;
    {
        const std::string text = ReadText(table);
        size_t start = 0;
        // Only text closed by a newline counts as a line, so a table cut off in its last line
        // fails the count below.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 1 + 8u) << "the table's line, then one line per character";

    std::vector<uint8_t> rgba;
    int pageWidth = 0, pageHeight = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(page, rgba, pageWidth, pageHeight, error)) << error;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kSans, 0, &face), 0);
    // The size must equal the --size of the bake, or no metric would agree. A width of 0 means the
    // same as the height.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

    const auto head = TableFields(lines[0]);
    EXPECT_EQ(Whole(head, "lineSize"), 24);
    EXPECT_EQ(Whole(head, "baseline"), ascender);
    EXPECT_EQ(Whole(head, "textureWidth"), pageWidth);
    EXPECT_EQ(Whole(head, "textureHeight"), pageHeight);
    EXPECT_EQ(head.count("atlasSpriteName") ? head.at("atlasSpriteName") : "", "title-font");

    int kerned = 0;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto g = TableFields(lines[i]);
        const uint32_t code = static_cast<uint32_t>(Whole(g, "index"));
        // FT_LOAD_RENDER is needed for the bitmap and its position. The slot belongs to the face
        // and is overwritten by the next load, so all comparisons with it are made within this
        // round.
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0) << code;
        const FT_GlyphSlot slot = face->glyph;
        // Rounds 64ths to the nearest pixel: 1000 is 15.6 pixels and gives 1032 >> 6 = 16.
        EXPECT_EQ(Whole(g, "advance"), static_cast<int>((slot->advance.x + 32) >> 6)) << code;
        EXPECT_EQ(Whole(g, "width"), static_cast<int>(slot->bitmap.width)) << code;
        EXPECT_EQ(Whole(g, "height"), static_cast<int>(slot->bitmap.rows)) << code;
        EXPECT_EQ(Whole(g, "offsetX"), slot->bitmap_left) << code;
        // FreeType counts bitmap_top upwards from the baseline and the table counts down from the
        // top of the line. With an ascender of 23 and a top of 18, the glyph starts 5 rows down.
        EXPECT_EQ(Whole(g, "offsetY"), ascender - slot->bitmap_top) << code;
        EXPECT_EQ(Whole(g, "channel"), 15);
        // The glyph's rectangle of the page (rows from the top) holds FreeType's coverage.
        const int x = Whole(g, "x"), y = Whole(g, "y"), w = Whole(g, "width"), h = Whole(g, "height");
        // This has to hold before the loops index the page, and it also stops on a missing x or y,
        // which arrives as -99999. The loops compare the alpha byte, the fourth of each pixel, and
        // step through FreeType's rows by pitch because these may be padded. A glyph without
        // pixels, such as the space, runs through no round.
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= pageWidth && y + h <= pageHeight) << code;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                ASSERT_EQ(rgba[(static_cast<size_t>(y + row) * pageWidth + static_cast<size_t>(x + col)) * 4 + 3],
                          slot->bitmap.buffer[row * slot->bitmap.pitch + col])
                    << code << " at " << col << "," << row;
        // Every kerning pair of the characters, with this one second, and no other.
        std::map<int, int> pairs;
        // A character without the field has no pairs, and each expected amount must then be 0.
        if (g.count("kerning"))
        {
            const std::string& list = g.at("kerning");
            std::vector<int> numbers;
            // The list alternates first character and amount, as in "65,-2,84,-1". The <= lets an
            // empty entry after a trailing comma through as one more number, which makes the count
            // odd and fails the check below.
            for (size_t start = 0; start <= list.size();)
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                numbers.push_back(std::atoi(list.substr(start, comma - start).c_str()));
                start = comma + 1;
            }
            ASSERT_EQ(numbers.size() % 2, 0u) << list;
            for (size_t k = 0; k < numbers.size(); k += 2)
                pairs[numbers[k]] = numbers[k + 1];
        }
        for (char first : std::string("AVTo Wa."))
        {
            const int expected = KerningPixels(face, static_cast<unsigned char>(first), code);
            const auto found = pairs.find(first);
            // A pair left out counts as 0, so the check fails both when the table lacks a kerning
            // that FreeType has and when it gives one that FreeType does not.
            EXPECT_EQ(found == pairs.end() ? 0 : found->second, expected) << first << " before " << code;
            kerned += expected != 0 ? 1 : 0;
        }
    }
    // Guards the loop above against passing on zeros alone, as it would if neither side reported
    // any kerning.
    EXPECT_GT(kerned, 3) << "DejaVu Sans kerns AV, VA, To, Wa";
    // The face goes first: FT_Done_FreeType also frees the faces still open, and the pointer would
    // be dead after it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // A sprite name needs the glyph table; a name that the records cannot hold is refused.
    EXPECT_EQ(Bake("--out " + page + " --bmfont " + table + ".fnt --sprite x " + kSans, errors), 2);
    EXPECT_NE(ReadText(errors).find("it needs --glyphs"), std::string::npos) << ReadText(errors);
    // A colon separates name and value in the table and a semicolon ends a field, so a sprite name
    // with either would be split when the line is read.
    EXPECT_EQ(Bake("--out " + page + " --glyphs " + table + " --sprite a:b " + kSans, errors), 2);
    EXPECT_NE(ReadText(errors).find("--sprite takes a sprite name without ';', ':' or line breaks, not a:b"),
              std::string::npos)
        << ReadText(errors);
    for (const std::string& path : {page, table, errors})
        std::remove(path.c_str());
}
