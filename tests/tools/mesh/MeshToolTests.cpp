/*
 * Drives the mesh tool through its build, dump and rewrite commands and checks the exit status,
 * the printed text and the bytes written. Text descriptions are built into mesh records, and dump
 * turns a record back into lines that can be searched. The rewrite tests start from a freshly
 * built record, so build has to work before they can say anything. Bad texts and shortened records
 * must end in status 1 with a message that names the cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"

#include "tests/ToolProcess.h"

namespace
{
movra_test::ToolRun RunTool(const std::string& arguments)
{
    return movra_test::RunTool(MOVRA_MESH_TOOL, arguments);
}

std::vector<char> ReadFile(const std::string& path)
{
    // Stream buffer iterators copy raw bytes without skipping white space. A file that cannot be
    // opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the tool can read the file
    // straight after.
    std::ofstream(path, std::ios::binary) << text;
}

const std::string kDemo = std::string(MOVRA_SOURCE_DIR) + "/data/demo/meshes/";
} // namespace

TEST(MeshTool, TheDemoMeshesBuildAndDump)
{
    TestTempDir dir("movra-mesh-tool");
    const std::string floor = dir.String() + "/floor.mesh";
    const std::string pillar = dir.String() + "/pillar.mesh";
    ASSERT_EQ(RunTool("build " + kDemo + "floor.txt " + floor).status, 0);
    ASSERT_EQ(RunTool("build " + kDemo + "pillar.txt " + pillar).status, 0);

    const movra_test::ToolRun floorDump = RunTool("dump " + floor);
    ASSERT_EQ(floorDump.status, 0) << floorDump.output;
    // 25 vertices and 96 indices fit a 5 x 5 grid: 16 squares of two triangles, 3 indices each.
    // The normal starts at byte 12, after three floats, in a vertex of 36 bytes.
    for (const char* line : {"name: DemoFloor", "vertices: 25", "channels: 0x0F", "channel normal: stream 0 offset 12 format float dimension 3",
                             "stream 0: channels 0x0F offset 0 stride 36", "sub-meshes: 1", "indices: 96",
                             "bounds: center (0, 0, 0) extent (2, 0, 2)"})
        EXPECT_NE(floorDump.output.find(line), std::string::npos) << line << "\n" << floorDump.output;

    const movra_test::ToolRun pillarDump = RunTool("dump " + pillar);
    ASSERT_EQ(pillarDump.status, 0) << pillarDump.output;
    // The first number for sub-mesh 1 is an offset in bytes and the second a count of indices, so
    // 96 and 24 are in different units.
    for (const char* line : {"name: DemoPillar", "vertices: 27", "sub-meshes: 2", "sub-mesh 1: triangles first byte 96 indices 24"})
        EXPECT_NE(pillarDump.output.find(line), std::string::npos) << line << "\n" << pillarDump.output;
}

TEST(MeshTool, RewritesPlainAndCompressed)
{
    TestTempDir dir("movra-mesh-tool");
    const std::string plain = dir.String() + "/pillar.mesh";
    ASSERT_EQ(RunTool("build " + kDemo + "pillar.txt " + plain).status, 0);
    // Plain to plain keeps every byte.
    ASSERT_EQ(RunTool("rewrite " + plain + " " + dir.String() + "/same.mesh").status, 0);
    EXPECT_EQ(ReadFile(plain), ReadFile(dir.String() + "/same.mesh"));
    for (int level : {1, 2, 3})
    {
        // Adds the level to any failure message inside this pass of the loop.
        SCOPED_TRACE(level);
        const std::string packed = dir.String() + "/packed" + std::to_string(level) + ".mesh";
        ASSERT_EQ(RunTool("rewrite " + plain + " " + packed + " --level " + std::to_string(level)).status, 0);
        // A smaller file alone does not show that the record can be read, so the dump below must
        // also find the vertex count, channels and sub-meshes of the plain one.
        EXPECT_LT(ReadFile(packed).size(), ReadFile(plain).size());
        const movra_test::ToolRun dump = RunTool("dump " + packed);
        ASSERT_EQ(dump.status, 0) << dump.output;
        EXPECT_NE(dump.output.find("compression: " + std::to_string(level)), std::string::npos);
        EXPECT_NE(dump.output.find("vertices: 27"), std::string::npos);
        EXPECT_NE(dump.output.find("channels: 0x0F"), std::string::npos);
        EXPECT_NE(dump.output.find("sub-meshes: 2"), std::string::npos);
        // Compressed twice: the second pass stores what the first restored.
        const std::string again = packed + ".again";
        ASSERT_EQ(RunTool("rewrite " + packed + " " + again + " --level " + std::to_string(level)).status, 0);
    }
}

TEST(MeshTool, BadInputIsRefusedWithItsLine)
{
    TestTempDir dir("movra-mesh-tool");
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"v 0 0 0\nn 0 1\n", "line 2: n needs x y z"},
        {"n 0 1 0\n", "line 1: n before the first vertex"},
        {"v 0 0 0\ni 0 1 2\n", "index 1 is past the 1 vertices"},
        {"v 0 0 0\nsubmesh hexagons\n", "line 2: unknown topology hexagons"},
        {"compression 7\n", "line 1: compression must be 0 to 3"},
        {"v 0 0 0\nc 300 0 0 0\n", "colour bytes are 0 to 255"},
        {"wobble\n", "line 1: unknown line wobble"},
        // A text cut back to its comments is refused, not written as an empty mesh.
        {"# a mesh\n\n# of nothing\n", "bad.txt ends at line 3 without a vertex"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\ni 0 1\n", "sub-mesh 0 was refused"},
        {"v 0 0 0\nskin 1 1e30\n", "line 2: skin bone index 1e+30 is not a whole number from 0 to 2147483647"},
        {"v 0 0 0\nv 1 0 0\nskin 0.5 -1 0.5 0\n", "line 3: skin bone index -1 is not a whole number"},
        {"v 0 0 0\nskin 1 2.5\n", "line 2: skin bone index 2.5 is not a whole number"},
        {"v 0 0 0\nskin 1 2147483648\n", "line 2: skin bone index 2.14748e+09 is not a whole number"},
        {"v 0 0 0\nskin 1e300 0\n", "line 2: skin weight 1e+300 does not fit a float"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Every case overwrites the same file; the message for the text without a vertex quotes
        // its name, bad.txt.
        const std::string text = dir.String() + "/bad.txt";
        WriteFile(text, c.text);
        const movra_test::ToolRun run = RunTool("build " + text + " " + dir.String() + "/bad.mesh");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // Damaged and foreign records.
    const std::string plain = dir.String() + "/floor.mesh";
    ASSERT_EQ(RunTool("build " + kDemo + "floor.txt " + plain).status, 0);
    std::vector<char> bytes = ReadFile(plain);
    // Cuts to nothing, to 7 bytes, to half, and to one byte short of whole. The casts give the
    // list a single element type, without which the loop would not compile.
    for (size_t cut : {size_t(0), size_t(7), bytes.size() / 2, bytes.size() - 1})
    {
        SCOPED_TRACE(cut);
        std::ofstream(dir.String() + "/cut.mesh", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut));
        // The message has to open the output: rfind with position 0 can match only at the very
        // start.
        const movra_test::ToolRun run = RunTool("dump " + dir.String() + "/cut.mesh");
        EXPECT_EQ(run.status, 1);
        // One line naming the file, with the reader's reason; none of the engine's lines for a
        // player's user, and not the memory the record was read into.
        EXPECT_EQ(run.output.rfind("movra-mesh: " + dir.String() + "/cut.mesh is not a sound mesh record", 0), 0u)
            << run.output;
        // Exactly one newline means nothing else was printed before or after the message.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(run.output.find("corrupted!"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("MemoryStream"), std::string::npos) << run.output;
    }
    // A bad level gives status 1, like bad input; an unknown command gives 2.
    EXPECT_EQ(RunTool("rewrite " + plain + " x --level 9").status, 1);
    EXPECT_EQ(RunTool("frobnicate").status, 2);
}
