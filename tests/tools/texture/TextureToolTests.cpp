// movra-texture run on fixtures ImageMagick makes: records built, dumped and their levels written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string Scratch(const std::string& name)
{
    // The process id in the name keeps test programs running at the same time off each other's
    // files. An unset and an empty TMPDIR both lead to /tmp.
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-texture-tool-" + std::to_string(getpid()) + "-" + name;
}

// Exit status of the command (output to the file when given).
int RunTool(const std::string& arguments, const std::string& output = "/dev/null")
{
    const std::string command = std::string(MOVRA_TEXTURE_TOOL) + " " + arguments + " > " + output + " 2>/dev/null";
    // The command passes through the shell, which splits the arguments at spaces and truncates the
    // output file first, so a listing holds the text of the latest run only.
    const int status = std::system(command.c_str());
    // -1 stands for a command that did not exit normally, and so matches none of the statuses the
    // tests ask for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Make(const std::string& arguments)
{
    // A missing convert makes the shell return a status other than 0, so it shows up here as false
    // just like a failed conversion.
    return std::system(("/usr/bin/convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened gives an empty text, which then fails the searches made in it.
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
}

TEST(TextureTool, BuildsAFloorRecordAndDumpsItsLevels)
{
    const std::string png = Scratch("checker.png"), record = Scratch("floor.tex"), listing = Scratch("floor.txt"),
                      folder = Scratch("levels");
    ASSERT_TRUE(Make("-size 64x64 pattern:checkerboard -strip PNG24:" + png))
        << "ImageMagick's convert is needed (imagemagick)";
    ASSERT_EQ(RunTool("build " + png + " " + record + " --name arenaFloor --format 7 --mips --wrap 0 --filter 2"), 0);
    ASSERT_EQ(RunTool("dump " + record, listing), 0);
    const std::string text = ReadText(listing);
    EXPECT_NE(text.find("name: arenaFloor"), std::string::npos) << text;
    EXPECT_NE(text.find("size: 64 x 64"), std::string::npos) << text;
    EXPECT_NE(text.find("format: 7"), std::string::npos) << text;
    // 64, 32, 16, 8, 4, 2 and 1 pixels make seven levels, so the last one has index 6.
    EXPECT_NE(text.find("mip levels: 7"), std::string::npos) << text;
    EXPECT_NE(text.find("filter: 2"), std::string::npos) << text;
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    ASSERT_EQ(RunTool("dump " + record + " " + folder), 0);
    // The two ends of the chain, the full image and the single pixel, stand for the levels between
    // them.
    for (int level : {0, 6})
    {
        // The file name begins with the name given to the build, so this also shows that the dump
        // takes it from the record.
        const std::string path = folder + "/arenaFloor_0_" + std::to_string(level) + ".png";
        EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path + " > /dev/null").c_str()), 0) << path;
    }
    std::system(("rm -rf " + folder + " " + png + " " + record + " " + listing).c_str());
}

TEST(TextureTool, BuildsACubeOfSixFaces)
{
    std::string faces;
    const char* colours[6] = {"red", "lime", "blue", "yellow", "cyan", "magenta"};
    for (int i = 0; i < 6; ++i)
    {
        const std::string face = Scratch(std::string("face") + std::to_string(i) + ".png");
        ASSERT_TRUE(Make("-size 8x8 xc:" + std::string(colours[i]) + " -strip PNG24:" + face));
        // Each path is followed by a space, the last one too. The command lines below join the
        // next argument directly and depend on it.
        faces += face + " ";
    }
    const std::string record = Scratch("sky.tex"), listing = Scratch("sky.txt");
    ASSERT_EQ(RunTool("cube " + faces + record + " --name sky --format 4"), 0);
    ASSERT_EQ(RunTool("dump " + record, listing), 0);
    EXPECT_NE(ReadText(listing).find("images: 6"), std::string::npos);
    // Faces of different sizes are refused.
    const std::string odd = Scratch("odd.png");
    ASSERT_TRUE(Make("-size 4x4 xc:red -strip PNG24:" + odd));
    // Swaps the sixth face for the odd one. The search starts before the trailing space and finds
    // the one in front of the last path: "a b c " is searched from index 4, the space is found at
    // 3, and "a b " remains.
    EXPECT_EQ(RunTool("cube " + faces.substr(0, faces.rfind(' ', faces.size() - 2) + 1) + odd + " " + record), 1);
    std::system(("rm -f " + faces + record + " " + listing + " " + odd).c_str());
}

TEST(TextureTool, BadInputsFailWithAStatus)
{
    const std::string junk = Scratch("junk.png"), record = Scratch("junk.tex");
    FILE* f = fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not an image", f);
    fclose(f);
    // Status 1 is expected for files the tool cannot use and 2 for a command line it does not
    // accept.
    EXPECT_EQ(RunTool("build /nonexistent.png " + record), 1);
    EXPECT_EQ(RunTool("build " + junk + " " + record), 1);
    EXPECT_EQ(RunTool("dump " + junk), 1); // not a record
    // The image is junk here as well, yet 2 is expected: the bad format has to win over the
    // unreadable file.
    EXPECT_EQ(RunTool("build " + junk + " " + record + " --format 10"), 2);
    EXPECT_EQ(RunTool("frobnicate x"), 2);
    std::remove(junk.c_str());
    std::remove(record.c_str());
}

TEST(TextureTool, BuildsSpriteRecordsWithARectangleOrATightMesh)
{
    const std::string png = Scratch("disc.png"), record = Scratch("disc.sprite"), listing = Scratch("disc.txt");
    // A 64 x 32 image, transparent but for an opaque disc in its middle.
    ASSERT_TRUE(Make("-size 64x32 xc:none -fill white -draw \"circle 32,16 32,4\" -strip PNG32:" + png))
        << "ImageMagick's convert is needed (imagemagick)";
    // The sprite command prints its own description, so the listing comes straight from it without
    // a dump.
    ASSERT_EQ(RunTool("sprite " + png + " " + record + " --name disc --pivot 0.25,0 --border 1,2,3,4 --ppu 32", listing),
              0);
    std::string text = ReadText(listing);
    EXPECT_NE(text.find("name: disc"), std::string::npos) << text;
    EXPECT_NE(text.find("rect: 0 0 64 32"), std::string::npos) << text;
    // The pivot 0.25,0 lies at pixel 16,0 of the 64 x 32 image and the centre at 32,16, which
    // leaves -16,-16.
    EXPECT_NE(text.find("offset: -16 -16"), std::string::npos) << "pivot relative to the centre: " << text;
    EXPECT_NE(text.find("border: 1 2 3 4"), std::string::npos) << text;
    // Two triangles of three indices each share the four corners.
    EXPECT_NE(text.find("vertices: 4\nindices: 6"), std::string::npos) << "a rectangle: " << text;

    // The disc has radius 12 around x 32, so it spans x 20 to 44 and fits whole into the rectangle
    // from 16 to 48.
    ASSERT_EQ(RunTool("sprite " + png + " " + record + " --mesh tight --rect 16,0,32,32", listing), 0);
    text = ReadText(listing);
    EXPECT_NE(text.find("rect: 16 0 32 32"), std::string::npos) << text;
    // The newline belongs to the search: without it, a count such as 40 would match as well.
    EXPECT_EQ(text.find("vertices: 4\n"), std::string::npos) << "the disc's outline has more corners: " << text;
    EXPECT_NE(text.find("indices: "), std::string::npos);

    // Refusals: a rectangle outside the image, an unknown mesh kind, a file that is no image.
    EXPECT_NE(RunTool("sprite " + png + " " + record + " --rect 60,0,8,8"), 0);
    EXPECT_NE(RunTool("sprite " + png + " " + record + " --mesh round"), 0);
    // The listing is plain text from the run before, which serves as the file that is no image.
    EXPECT_NE(RunTool("sprite " + listing + " " + record), 0);
    std::system(("rm -f " + png + " " + record + " " + listing).c_str());
}

TEST(TextureTool, TrimmedSpritesStoreOnlyTheirOpaquePart)
{
    const std::string png = Scratch("patch.png"), record = Scratch("patch.sprite"), listing = Scratch("patch.txt");
    // A 16 x 12 image, transparent but for an opaque block at x 3..9 and rows 2..7 from the top
    // (rows 4..9 from the bottom, where texture rectangles count from).
    ASSERT_TRUE(Make("-size 16x12 xc:none -fill white -draw \"rectangle 3,2 9,7\" -strip PNG32:" + png))
        << "ImageMagick's convert is needed (imagemagick)";
    struct Case
    {
        std::string options;
        std::string stored; // texture rectangle and its offset inside the sprite's rectangle
    };
    // The block is 9 - 3 + 1 = 7 wide and 7 - 2 + 1 = 6 high, and its lowest row is 12 - 1 - 7 = 4
    // from the bottom, hence "3 4 7 6". The offset is taken from the sprite's rectangle: with its
    // corner at 2,1 it becomes 3 - 2 = 1 and 4 - 1 = 3, while the texture rectangle stays the
    // same.
    const Case cases[] = {
        {"", "texture rect: 0 0 16 12 at 0 0"},
        {"--trim 1", "texture rect: 3 4 7 6 at 3 4"},
        {"--trim 1 --rect 2,1,12,10", "texture rect: 3 4 7 6 at 1 3"},
    };
    for (const Case& c : cases)
    {
        // Every case writes to the same record and listing, so each run replaces what the one
        // before left.
        ASSERT_EQ(RunTool("sprite " + png + " " + record + " " + c.options, listing), 0) << c.options;
        const std::string text = ReadText(listing);
        EXPECT_NE(text.find(c.stored), std::string::npos) << c.options << ": " << text;
    }
    // Nothing above the alpha tolerance inside the rectangle, and a bad flag, are refused.
    EXPECT_NE(RunTool("sprite " + png + " " + record + " --trim 1 --rect 12,0,4,4"), 0);
    EXPECT_NE(RunTool("sprite " + png + " " + record + " --trim yes"), 0);
    std::system(("rm -f " + png + " " + record + " " + listing).c_str());
}
