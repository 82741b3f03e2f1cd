// movra-xuiatlas run on fixtures ImageMagick makes: the records it writes, the atlas's pixels
// against their sources, the tight quads over a sprite's opaque cells, and the inputs it
// refuses without writing anything.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"

namespace
{
// Builds a scratch path from the temporary folder, the process id and the given name. The id keeps
// test processes running at once out of each other's files; within one process it is the caller
// who must choose distinct names.
std::string XuiScratch(const std::string& name)
{
    // An empty TMPDIR is treated like an unset one, since an empty base would put the files in the
    // root folder.
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-xuiatlas-" + std::to_string(getpid()) + "-" + name;
}

// Runs the tool through the shell, so the arguments split at spaces and paths go in unquoted. The
// errors file is overwritten at each run and afterwards holds that run's messages alone. A tool
// that did not exit normally, for instance one ended by a signal, gives -1, which no expected
// status equals.
int RunXuiAtlas(const std::string& arguments, const std::string& errors)
{
    const std::string command = std::string(MOVRA_XUIATLAS_TOOL) + " " + arguments + " > /dev/null 2> " + errors;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when convert exits with 0. Its own messages are thrown away, so the caller's assertion has
// to say what was needed.
bool Convert(const std::string& arguments)
{
    return std::system(("/usr/bin/convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

// A file that cannot be opened reads as empty text, the same as an empty file; a caller that must
// tell the two apart needs a check of its own.
std::string XuiReadAll(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // Appending by the count read keeps zero bytes, which the binary tight data needs.
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

// Tests presence alone, so an empty or half-written output counts as written too.
bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Each record line as its field map, keyed by the sprite's name.
std::map<std::string, std::map<std::string, int>> ParseRecords(const std::string& text)
{
    // A name that comes twice keeps its last line, and a line without a name goes under the empty
    // key, so the number of entries shows both kinds of mistake. For example "name:bar;x:3"
    // becomes records["bar"]["x"] == 3.
    std::map<std::string, std::map<std::string, int>> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::map<std::string, int> fields;
        std::string name;
        std::istringstream items(line);
        std::string item;
        while (std::getline(items, item, ';'))
        {
            // Without a colon this is npos: the whole item becomes the key, and colon + 1 wraps to
            // 0, so the number is read from the item's start instead of past its end.
            const size_t colon = item.find(':');
            if (item.substr(0, colon) == "name")
                name = item.substr(colon + 1);
            else
                fields[item.substr(0, colon)] = std::atoi(item.c_str() + colon + 1);
        }
        records[name] = fields;
    }
    return records;
}
}

TEST(XuiAtlasTool, PackedSpritesMatchTheirSourcesWithoutOverlap)
{
    const std::string frame = XuiScratch("frame.png"), bar = XuiScratch("bar.png"), dot = XuiScratch("dot.png");
    const std::string atlas = XuiScratch("atlas.png"), records = XuiScratch("sprites.txt"), err = XuiScratch("err.txt");
    // The green square runs from 4 to 19 inclusive, 16 of the 24 pixels, which leaves a red frame
    // 4 wide on each side to match the border 4,4,4,4 given below.
    ASSERT_TRUE(Convert("-size 24x24 xc:'#ff0000' -fill '#00ff00' -draw 'rectangle 4,4 19,19' PNG32:" + frame))
        << "ImageMagick's convert is needed (imagemagick)";
    // The colour changes from row to row, so a copy that is flipped or shifted vertically differs
    // from its source.
    ASSERT_TRUE(Convert("-size 40x8 gradient:'#0000ff-#ffffff' PNG32:" + bar));
    // Half-transparent grey shows whether colour passes through untouched: multiplied by its
    // alpha, 128 would become about 64.
    ASSERT_TRUE(Convert("-size 9x7 xc:'#80808080' PNG32:" + dot));
    ASSERT_EQ(RunXuiAtlas("pack --padding 1 --max 128 --border frame=4,4,4,4 --out " + atlas + " --sprites " +
                              records + " frame=" + frame + " bar=" + bar + " dot=" + dot,
                          err),
              0)
        << XuiReadAll(err);

    // Not const, because the lookups below use operator[], which inserts and returns 0 for a field
    // the record lacks.
    auto parsed = ParseRecords(XuiReadAll(records));
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed["frame"]["borderLeft"], 4);
    EXPECT_EQ(parsed["frame"]["borderTop"], 4);
    EXPECT_EQ(parsed["bar"]["borderLeft"], 0);
    EXPECT_EQ(parsed["dot"]["width"], 9);
    EXPECT_EQ(parsed["dot"]["height"], 7);

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(atlas, rgba, width, height, error)) << error;
    const std::map<std::string, std::string> sources = {{"frame", frame}, {"bar", bar}, {"dot", dot}};
    // How many sprites have claimed each atlas pixel so far, indexed as [y][x].
    std::vector<std::vector<int>> owner(height, std::vector<int>(width, 0));
    for (const auto& [name, path] : sources)
    {
        auto& r = parsed[name];
        // These four bounds are assertions that end the test, because the loop below indexes owner
        // with the same numbers.
        ASSERT_GE(r["x"], 0) << name;
        ASSERT_GE(r["y"], 0) << name;
        ASSERT_LE(r["x"] + r["width"], width) << name;
        ASSERT_LE(r["y"] + r["height"], height) << name;
        // The count is compared before it is raised: the first sprite on a pixel finds 0, a second
        // one finds 1 and fails.
        for (int y = r["y"]; y < r["y"] + r["height"]; ++y)
            for (int x = r["x"]; x < r["x"] + r["width"]; ++x)
                EXPECT_EQ(owner[y][x]++, 0) << name << " overlaps another sprite at " << x << "," << y;
        // The sprite's window of the atlas, pixel for pixel against its source.
        const std::string window = XuiScratch(name + "-window.png");
        // The crop's offset counts from the top left, so the record's x and y are taken that way
        // too. +repage drops the offset the crop would otherwise keep, leaving a plain image of
        // the source's size to compare.
        ASSERT_TRUE(Convert(atlas + " -crop " + std::to_string(r["width"]) + "x" + std::to_string(r["height"]) + "+" +
                            std::to_string(r["x"]) + "+" + std::to_string(r["y"]) + " +repage PNG32:" + window));
        const std::string metric = XuiScratch(name + "-ae.txt");
        // compare prints the number of differing pixels on its error stream, hence the redirect of
        // 2. The exit status is not looked at; the number decides.
        std::system(("/usr/bin/compare -metric AE " + window + " " + path + " null: 2> " + metric).c_str());
        EXPECT_EQ(std::atoi(XuiReadAll(metric).c_str()), 0) << name << ": " << XuiReadAll(metric);
        // Empty text also turns into 0 above, so a compare that failed to run and printed nothing
        // has to be caught here.
        EXPECT_FALSE(XuiReadAll(metric).empty());
        std::remove(window.c_str());
        std::remove(metric.c_str());
    }
    for (const std::string& path : {frame, bar, dot, atlas, records, err})
        std::remove(path.c_str());
}

TEST(XuiAtlasTool, RefusesBadInputsNamingThemAndWritesNothing)
{
    const std::string good = XuiScratch("good.png"), big = XuiScratch("big.png"), broken = XuiScratch("broken.png");
    const std::string atlas = XuiScratch("refused.png"), records = XuiScratch("refused.txt"), err = XuiScratch("e.txt");
    ASSERT_TRUE(Convert("-size 16x16 xc:'#ffffff' PNG32:" + good)) << "ImageMagick's convert is needed (imagemagick)";
    ASSERT_TRUE(Convert("-size 80x20 xc:'#ffffff' PNG32:" + big));
    {
        // The PNG signature is whole and what follows is not a chunk, so the file looks like a PNG
        // at its start and fails once its contents are read.
        FILE* f = fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("\x89PNG\r\n\x1a\n truncated", f);
        fclose(f);
    }
    // Shared by the cases, so a file written by one of them would also fail the existence checks
    // of those after it.
    const std::string outputs = " --out " + atlas + " --sprites " + records + " ";
    // A command line pack cannot take (status 2) ends with where the usage is; what the
    // inputs refuse (status 1) does not.
    const std::string hint = " (movra-xuiatlas --help shows the usage)";
    // The sizes behind two of the refusals: good is 16 wide, and a left border of 9 with a right
    // one of 8 needs 17; big is 80 wide, more than the 64 that --max allows.
    const struct
    {
        std::string arguments;
        // Text the message must contain: the sprite's name for status 1, the wording up to and
        // including the hint for status 2.
        std::string named;
        int status;
    } cases[] = {
        {"pack" + outputs + "good=" + good + " torn=" + broken, "torn", 1},
        {"pack" + outputs + "good=" + good + " gone=" + XuiScratch("missing.png"), "gone", 1},
        {"pack --border good=9,0,8,0" + outputs + "good=" + good, "good", 1},
        {"pack --max 64" + outputs + "good=" + good + " wide=" + big, "wide", 1},
        {"pack --border good=1,-1,1,1" + outputs + "good=" + good,
         "--border takes NAME=L,B,R,T, four whole numbers of 0 or more, not good=1,-1,1,1" + hint, 2},
        {"pack --border good=1,1,1" + outputs + "good=" + good, "not good=1,1,1" + hint, 2},
        {"pack --border other=1,1,1,1" + outputs + "good=" + good,
         "the border other=1,1,1,1 names no sprite" + hint, 2},
        {"pack" + outputs + "good=" + good + " good=" + good, "the sprite name good is given twice" + hint, 2},
        {"pack --max 0" + outputs + "good=" + good, "--max takes a whole number from 1 to 16384, not 0" + hint, 2},
        {"pack" + outputs + good, "a sprite takes NAME=IN.png, not " + good + hint, 2},
        {"pack --out " + atlas + " good=" + good, "pack needs --sprites SPRITES.txt" + hint, 2},
        {"pack" + outputs, "pack needs a sprite NAME=IN.png" + hint, 2},
        {"pack" + outputs + "good=" + good + " --padding", "--padding needs a whole number of 0 or more" + hint, 2},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RunXuiAtlas(c.arguments, err), c.status) << c.arguments;
        const std::string message = XuiReadAll(err);
        EXPECT_NE(message.find(c.named), std::string::npos) << c.arguments << ": " << message;
        // rfind from position 0 can match at the start alone, so this is a test for the prefix.
        EXPECT_EQ(message.rfind("movra-xuiatlas: ", 0), 0u) << message;
        // Checked both ways: the hint must be there for status 2 and must be absent for status 1.
        EXPECT_EQ(message.find(hint) != std::string::npos, c.status == 2) << message;
        // The first newline has to be the last character. An empty message would pass, as both
        // sides are then npos, but the checks above have already failed it.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
        EXPECT_FALSE(Exists(atlas)) << c.arguments;
        EXPECT_FALSE(Exists(records)) << c.arguments;
    }
    // The atlas and the records are left out, since the cases expect them not to exist.
    for (const std::string& path : {good, big, broken, err})
        std::remove(path.c_str());
}

// The tight data's groups as lists of quads (x0, y0, x1, y1 in normalised units, y up), read
// with every count checked.
struct TightQuad
{
    // ReadTight lets a quad in when x0 < x1 and y0 < y1, so y0 is the bottom edge and areas are
    // positive.
    float x0, y0, x1, y1;
};
// Reads the size as floats at bytes 8 and 12, the group count at 16 and the groups from 32 on.
// Each group is a point count followed by 8 bytes a point. On false, size and groups may already
// hold part of the data.
static bool ReadTight(const std::string& bytes, float size[2], std::vector<std::vector<TightQuad>>& groups)
{
    // Copies four bytes, whether int or float, after checking that they lie inside the data.
    // memcpy is used because the bytes carry no alignment for those types.
    auto number = [&bytes](size_t at, void* out)
    {
        if (at + 4 > bytes.size())
            return false;
        std::memcpy(out, bytes.data() + at, 4);
        return true;
    };
    int32_t count = 0;
    if (!number(8, &size[0]) || !number(12, &size[1]) || !number(16, &count) || count < 0)
        return false;
    size_t at = 32;
    for (int32_t g = 0; g < count; ++g)
    {
        int32_t points = 0;
        // Four points make a quad, so another remainder means the data is damaged.
        if (!number(at, &points) || points < 0 || points % 4 != 0)
            return false;
        at += 4;
        std::vector<TightQuad> quads;
        // A quad takes 4 corners of 2 floats, 32 bytes; a group of two quads thus fills 4 + 64 =
        // 68 bytes with its count.
        for (int32_t q = 0; q < points / 4; ++q, at += 32)
        {
            float p[8];
            for (int i = 0; i < 8; ++i)
                if (!number(at + 4 * i, &p[i]))
                    return false;
            // Corners bottom-left, top-left, top-right, bottom-right.
            if (p[0] != p[2] || p[4] != p[6] || p[1] != p[7] || p[3] != p[5] || p[0] >= p[4] || p[1] >= p[3])
                return false;
            // Bottom-left and top-right are enough, as the check above has shown the other two
            // corners to repeat their coordinates.
            quads.push_back({p[0], p[1], p[4], p[3]});
        }
        groups.push_back(quads);
    }
    // Short data has failed in number already; this refuses bytes left over after the last group.
    return at == bytes.size();
}

TEST(XuiAtlasTool, TightQuadsCoverEveryOpaquePixelAndSkipEmptyCells)
{
    const std::string shape = XuiScratch("shape.png"), data = XuiScratch("shape.tight"), err = XuiScratch("t.txt");
    // An L of 22 x 14 pixels with a lone opaque pixel far from it.
    ASSERT_TRUE(Convert("-size 22x14 xc:none -fill '#ff0000' -draw 'rectangle 0,0 5,13' -draw 'rectangle 0,9 21,13' "
                        "-draw 'point 17,2' PNG32:" + shape))
        << "ImageMagick's convert is needed (imagemagick)";
    // Neither 22 nor 14 is a multiple of the cell size 4, so cells cut by the image's edge are
    // tested as well.
    ASSERT_EQ(RunXuiAtlas("tight --cell 4 --group 0,0,8,8 --out " + data + " " + shape, err), 0) << XuiReadAll(err);
    float size[2] = {0, 0};
    std::vector<std::vector<TightQuad>> groups;
    ASSERT_TRUE(ReadTight(XuiReadAll(data), size, groups)) << "the layout holds exactly what its counts announce";
    EXPECT_FLOAT_EQ(size[0], 22.0f);
    EXPECT_FLOAT_EQ(size[1], 14.0f);
    // One --group gives two groups: the second holds the quads inside the given rectangle, the
    // first those of the rest of the image.
    ASSERT_EQ(groups.size(), 2u);
    // The L's upright crosses the rectangle, so there must be quads; with none, the check on the
    // group's bounds below would pass without testing anything.
    EXPECT_FALSE(groups[1].empty());

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(shape, rgba, width, height, error)) << error;
    // Pixel centres in normalised units, y up; covered at most once.
    float coveredArea = 0.0f;
    for (size_t g = 0; g < groups.size(); ++g)
        for (const TightQuad& q : groups[g])
        {
            // Back from normalised units to pixels, so that a full cell adds 16.
            coveredArea += (q.x1 - q.x0) * width * (q.y1 - q.y0) * height;
            // The group's rectangle: x 0..8, y 0..8 from the top.
            EXPECT_TRUE(g != 1 || (q.x1 * width <= 8.0f + 1e-3f && q.y0 * height >= height - 8 - 1e-3f));
        }
    int opaque = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // ReadPNGFile's rows run from the top, four bytes a pixel with alpha last: the lone
            // pixel 17,2 has its alpha at (2 * 22 + 17) * 4 + 3 = 247.
            const bool solid = rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > 0;
            // y is turned over to match the quads: the top row 0 has its centre at 13.5 / 14.
            const float px = (x + 0.5f) / width, py = (height - y - 0.5f) / height;
            // Counted over both groups together, so a cell drawn in each of them shows up as 2.
            // Centres lie half a pixel from whole-pixel edges, which lets the strict comparisons
            // decide without ties.
            int covering = 0;
            for (const auto& quads : groups)
                for (const TightQuad& q : quads)
                    covering += px > q.x0 && px < q.x1 && py > q.y0 && py < q.y1 ? 1 : 0;
            EXPECT_LE(covering, 1) << x << "," << y;
            if (solid)
            {
                ++opaque;
                EXPECT_EQ(covering, 1) << "opaque pixel " << x << "," << y << " left out";
            }
        }
    // Only cells holding an opaque pixel are drawn (4 x 4, clipped at the image's edge): from the
    // bottom, two full rows of the L (5 cells and a 2-wide one each), the L's upright with the
    // lone pixel's cell, and the upright's 2-high top.
    EXPECT_GT(coveredArea, static_cast<float>(opaque));
    // The sum is 240 pixels, against 165 opaque ones and 308 in the whole image. The tolerance
    // takes up the rounding of the divisions by 22 and 14.
    EXPECT_NEAR(coveredArea, 88 + 88 + 48 + 16, 1e-2f);

    // Refusals: one line naming the cause, nothing written.
    const std::string broken = XuiScratch("torn.png");
    {
        FILE* f = fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("\x89PNG\r\n\x1a\n truncated", f);
        fclose(f);
    }
    const std::string refused = XuiScratch("refused.tight");
    const std::string hint = " (movra-xuiatlas --help shows the usage)";
    // The group 16,8,8,8 is well formed but reaches x 24 and y 16 in a 22 x 14 image, so it takes
    // the image to refuse it: status 1. The width 0 in 1,1,0,4 is wrong by itself: status 2.
    const struct
    {
        std::string arguments;
        std::string named;
        int status; // 2: a command line tight cannot take; 1: an image it cannot read or cover
    } cases[] = {
        {"tight --out " + refused + " " + broken, "torn.png", 1},
        {"tight --group 16,8,8,8 --out " + refused + " " + shape, "16,8,8,8", 1},
        {"tight --group 1,1,0,4 --out " + refused + " " + shape,
         "--group takes X,Y,W,H, whole numbers, W and H of 1 or more, not 1,1,0,4" + hint, 2},
        {"tight --cell 0 --out " + refused + " " + shape, "--cell takes a whole number from 1 to 1024, not 0" + hint, 2},
        {"tight --alpha 255 --out " + refused + " " + shape, "--alpha takes a whole number from 0 to 254, not 255" + hint, 2},
        {"tight " + shape, "tight needs --out DATA.bytes" + hint, 2},
        {"tight --out " + refused, "tight needs an image IN.png" + hint, 2},
        {"tight --out " + refused + " " + shape + " " + shape, "unexpected argument " + shape + hint, 2},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RunXuiAtlas(c.arguments, err), c.status) << c.arguments;
        const std::string message = XuiReadAll(err);
        EXPECT_NE(message.find(c.named), std::string::npos) << c.arguments << ": " << message;
        EXPECT_EQ(message.find(hint) != std::string::npos, c.status == 2) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
        EXPECT_FALSE(Exists(refused)) << c.arguments;
    }
    // The refused output is not listed, as each case expects it to be absent.
    for (const std::string& path : {shape, data, err, broken})
        std::remove(path.c_str());
}
