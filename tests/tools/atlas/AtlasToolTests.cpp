// movra-atlas run on fixtures ImageMagick makes: rectangles printed, the atlas's pixels, and
// the inputs it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"

namespace
{
std::string AtlasScratch(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-atlas-tool-" + std::to_string(getpid()) + "-" + name;
}

int RunAtlas(const std::string& arguments, const std::string& output, const std::string& errors)
{
    const std::string command = std::string(MOVRA_ATLAS_TOOL) + " " + arguments + " > " + output + " 2> " + errors;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeImage(const std::string& arguments)
{
    return std::system(("/usr/bin/convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

std::string ReadAll(const std::string& path)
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
}

TEST(AtlasTool, PacksTwoImagesAndPrintsWhereEachWent)
{
    const std::string red = AtlasScratch("red.png"), blue = AtlasScratch("blue.png"), atlas = AtlasScratch("atlas.png");
    const std::string out = AtlasScratch("out.txt"), err = AtlasScratch("err.txt");
    ASSERT_TRUE(MakeImage("-size 32x32 xc:'#ff0000' PNG32:" + red)) << "ImageMagick's convert is needed (imagemagick)";
    ASSERT_TRUE(MakeImage("-size 16x32 xc:'#0000ff' PNG32:" + blue));
    ASSERT_EQ(RunAtlas("--padding 0 --max 64 --out " + atlas + " " + red + " " + blue, out, err), 0) << ReadAll(err);

    std::istringstream lines(ReadAll(out));
    std::string name;
    float r[2][4] = {};
    for (int i = 0; i < 2; ++i)
        lines >> name >> r[i][0] >> r[i][1] >> r[i][2] >> r[i][3];
    // 1536 pixels: a 64 x 32 atlas, the larger image first at the left.
    EXPECT_FLOAT_EQ(r[0][0], 0);
    EXPECT_FLOAT_EQ(r[0][2], 0.5f);
    EXPECT_FLOAT_EQ(r[0][3], 1);
    EXPECT_FLOAT_EQ(r[1][0], 0.5f);
    EXPECT_FLOAT_EQ(r[1][2], 0.25f);

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(atlas, rgba, width, height, error)) << error;
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 32);
    const auto pixel = [&](int x, int y) { return std::vector<uint8_t>(&rgba[(y * 64 + x) * 4], &rgba[(y * 64 + x) * 4 + 4]); };
    EXPECT_EQ(pixel(5, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(40, 20), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(60, 20), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(AtlasTool, RefusesBadInputWithOneLineAndWritesNothing)
{
    const std::string good = AtlasScratch("good.png"), broken = AtlasScratch("broken.png"), atlas = AtlasScratch("refused.png");
    const std::string out = AtlasScratch("refused.txt"), err = AtlasScratch("refused-err.txt");
    ASSERT_TRUE(MakeImage("-size 8x40 xc:white PNG32:" + good)) << "ImageMagick's convert is needed (imagemagick)";
    {
        FILE* f = fopen(broken.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("\x89PNG\r\n", f);
        fclose(f);
    }
    struct Case
    {
        const char* name;
        std::string arguments;
        std::string message;
        int status; // 2 for a command line the tool cannot take, 1 for inputs it cannot pack
    };
    // The file is named once, with the reason; a bad command line, with where the usage is.
    const std::string hint = " (movra-atlas --help shows the usage)\n";
    const Case cases[] = {
        {"missing file", "--out " + atlas + " " + AtlasScratch("none.png"), "cannot open " + AtlasScratch("none.png") + "\n", 1},
        {"truncated file", "--out " + atlas + " " + broken, broken + " is not a PNG file\n", 1},
        {"no fit", "--max 8 --out " + atlas + " " + good + " " + good + " " + good + " " + good + " " + good + " " + good,
         "do not fit", 1},
        {"maximum 0", "--max 0 --out " + atlas + " " + good,
         "movra-atlas: --max takes a whole number of 1 or more, not 0" + hint, 2},
        {"padding not a number", "--padding wide --out " + atlas + " " + good,
         "movra-atlas: --padding takes a whole number of 0 or more, not wide" + hint, 2},
        {"no value", "--out " + atlas + " " + good + " --max", "movra-atlas: --max needs a whole number of 1 or more" + hint, 2},
        {"no output", good, "movra-atlas: needs --out ATLAS.png" + hint, 2},
        {"no input", "--out " + atlas, "movra-atlas: needs an image to pack" + hint, 2},
        {"stray dash", "-x --out " + atlas + " " + good, "movra-atlas: unexpected argument -x" + hint, 2},
    };
    for (const Case& c : cases)
    {
        std::remove(atlas.c_str());
        EXPECT_EQ(RunAtlas(c.arguments, out, err), c.status) << c.name;
        const std::string text = ReadAll(err);
        if (c.status == 2)
            EXPECT_EQ(text, c.message) << c.name;
        else
            EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": " << text;
        EXPECT_EQ(fopen(atlas.c_str(), "r"), nullptr) << c.name;
    }
}
