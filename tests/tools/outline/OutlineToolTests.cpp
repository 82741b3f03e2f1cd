// movra-outline run on fixtures ImageMagick makes: the SVG's polygons, the mesh text, and the
// inputs it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
// The process id in the name keeps two runs on one machine from writing over each other's files,
// and the name at the end keeps one test's files apart from another's.
std::string OutlineScratch(const std::string& name)
{
    // An empty TMPDIR counts as unset; otherwise the path would start at the root directory.
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-outline-tool-" + std::to_string(getpid()) + "-" + name;
}

// The command goes through the shell, which splits the arguments and sends the two streams to
// separate files, so a test can read the summary and the error line apart from each other.
int RunOutline(const std::string& arguments, const std::string& output, const std::string& errors)
{
    const std::string command = std::string(MOVRA_OUTLINE_TOOL) + " " + arguments + " > " + output + " 2> " + errors;
    const int status = std::system(command.c_str());
    // system() gives a wait status, not an exit code, and WEXITSTATUS means something only after
    // WIFEXITED. The -1 matches no status the tests expect, so an abnormal end fails them.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing convert makes the shell exit with 127, so it comes back as false just like a failed
// drawing. Both callers stop there with a hint at the package to install.
bool MakeOutlineImage(const std::string& arguments)
{
    return std::system(("/usr/bin/convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadOutlineText(const std::string& path)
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

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
}

TEST(OutlineTool, WritesTheRingsPolygonsAndItsMesh)
{
    const std::string ring = OutlineScratch("ring.png"), svg = OutlineScratch("ring.svg"), mesh = OutlineScratch("ring.txt");
    const std::string out = OutlineScratch("out.txt"), err = OutlineScratch("err.txt");
    // The circle is centred on 20,20 and passes through 20,8, so its radius is 12. A stroke 8 wide
    // covers radii 8 to 16 and leaves a transparent middle: one outer edge and one hole.
    ASSERT_TRUE(MakeOutlineImage("-size 40x40 xc:none -fill none -stroke white -strokewidth 8 -draw 'circle 20,20 20,8' "
                                 "-strip PNG32:" + ring))
        << "ImageMagick's convert is needed (imagemagick)";
    // Both passes write to the same paths, so the second one also relies on the tool replacing the
    // SVG and the mesh of the first.
    for (const bool holes : {true, false})
    {
        ASSERT_EQ(RunOutline(std::string(holes ? "--holes " : "") + "--detail 0.5 --svg " + svg + " --mesh " + mesh + " " + ring,
                             out, err),
                  0)
            << ReadOutlineText(err);
        const std::string text = ReadOutlineText(svg);
        EXPECT_EQ(Count(text, "class=\"outline\""), 1u) << holes;
        EXPECT_EQ(Count(text, "class=\"hole\""), holes ? 1u : 0u) << holes;
        const std::string meshText = ReadOutlineText(mesh);
        EXPECT_NE(meshText.find("name "), std::string::npos);
        // The newline and "i " belong to the searched text: the index line has to follow the
        // submesh line directly.
        EXPECT_NE(meshText.find("submesh triangles\ni "), std::string::npos);
        std::istringstream summary(ReadOutlineText(out));
        std::string word;
        int polygons = 0, triangles = 0;
        // The summary is read as word, number, word, number, so its wording may change but its
        // order may not. A number that cannot be read leaves a zero, which the checks below
        // reject.
        summary >> word >> polygons >> word >> triangles;
        // The hole counts as a polygon of its own, so the ring gives 2 with --holes and 1 without.
        EXPECT_EQ(polygons, holes ? 2 : 1);
        EXPECT_GT(triangles, 0);
        // Every index names a written vertex.
        const size_t vertices = Count(meshText, "\nv ");
        // The 3 skips the newline, the "i" and the space. Reading then stops at the first word
        // that is not a number, so only this one run of indices is checked.
        std::istringstream indices(meshText.substr(meshText.find("\ni ") + 3));
        int index;
        while (indices >> index)
        {
            EXPECT_GE(index, 0);
            EXPECT_LT(static_cast<size_t>(index), vertices);
        }
    }
}

TEST(OutlineTool, RefusesBadInputWithOneLine)
{
    const std::string good = OutlineScratch("good.png"), empty = OutlineScratch("empty.png");
    const std::string svg = OutlineScratch("refused.svg"), mesh = OutlineScratch("refused.txt");
    const std::string out = OutlineScratch("refused-out.txt"), err = OutlineScratch("refused-err.txt");
    ASSERT_TRUE(MakeOutlineImage("-size 8x8 xc:white PNG32:" + good)) << "ImageMagick's convert is needed (imagemagick)";
    // The file exists and opens but holds no bytes, so the refusal has to come from its content
    // and not from opening it.
    fclose(fopen(empty.c_str(), "w"));
    // The spaces at both ends let a case put arguments before or after these without adding its
    // own.
    const std::string outputs = " --svg " + svg + " --mesh " + mesh + " ";
    struct Case
    {
        const char* name;
        std::string arguments;
        // For status 2 this is the whole error text; for status 1 it only has to appear in it. The
        // newline at its end is part of the match either way.
        std::string message;
        int status; // 2 for a command line the tool cannot take, 1 for an image it cannot read
    };
    // The file is named once, with the reason; a bad command line, with where the usage is.
    const std::string hint = " (movra-outline --help shows the usage)\n";
    // In "no detail" the option stands last so that no value follows it, and "two inputs" names
    // one readable image twice, so only the second mention can be at fault.
    const Case cases[] = {
        {"missing file", outputs + OutlineScratch("none.png"), "cannot open " + OutlineScratch("none.png") + "\n", 1},
        {"empty file", outputs + empty, empty + " is not a PNG file\n", 1},
        {"tolerance 300", "--tolerance 300" + outputs + good,
         "movra-outline: --tolerance takes a whole number from 0 to 255, not 300" + hint, 2},
        {"detail 2", "--detail 2" + outputs + good,
         "movra-outline: --detail takes a number up to 1 (negative: automatic), not 2" + hint, 2},
        {"no detail", outputs + good + " --detail",
         "movra-outline: --detail needs a number up to 1 (negative: automatic)" + hint, 2},
        {"no mesh path", "--svg " + svg + " " + good, "movra-outline: needs --mesh OUT.txt" + hint, 2},
        {"no input", outputs, "movra-outline: needs an image IN.png" + hint, 2},
        {"two inputs", outputs + good + " " + good, "movra-outline: unexpected argument " + good + hint, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RunOutline(c.arguments, out, err), c.status) << c.name;
        const std::string text = ReadOutlineText(err);
        if (c.status == 2)
            EXPECT_EQ(text, c.message) << c.name;
        else
            EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        // This matters most for status 1, where the search above would also accept further lines
        // around the message.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": " << text;
    }
}
