// The patchpack program: a pack is written only under a header the patcher can read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
// Inside single quotes a POSIX shell changes nothing, so only the quote itself needs work: it
// closes the string, adds an escaped quote and opens it again. An empty text becomes '', which
// still stands as an argument.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
}

TEST(PatchPackTool, WritesAPackUnderEachHeaderFormThePatcherReads)
{
    TestTempDir dir("patchpack-tool");
    ASSERT_FALSE(dir.Path().empty());
    // Each header gets its own file name, pack0.7z to pack2.7z, so a pack left by an earlier
    // header cannot satisfy the check for a later one.
    int index = 0;
    for (const char* header : {"# 1.0.0 1.0.1 project 0", "# 3 preview project 0", "# extra1 project 2"})
    {
        const std::string pack = dir / ("pack" + std::to_string(index++) + ".7z");
        const movra_test::ToolRun run = movra_test::RunTool(
            MOVRA_PATCHPACK_TOOL, "pack " + Quoted(pack) + " --header " + Quoted(header) +
                                      " --add docs/README.md=" + Quoted(std::string(MOVRA_SOURCE_DIR) + "/README.md"));
        EXPECT_EQ(run.status, 0) << header << "\n" << run.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(pack)) << header;
    }
}

TEST(PatchPackTool, AMalformedHeaderFailsWithOneLineAndWritesNothing)
{
    TestTempDir dir("patchpack-tool");
    ASSERT_FALSE(dir.Path().empty());
    const std::string pack = dir / "bad.7z";
    // Each header breaks one rule: no leading #, a version of two parts, no number at the end, a
    // word too many, a number that is not one, no text, or the # alone.
    for (const char* header : {"garbage", "1.0.0 1.0.1 project 0", "# 1.0 1.0.1 project 0", "# 1.0.0 1.0.1 project",
                               "# 1.0.0 1.0.1 project 0 extra", "# 1.0.0 1.0.1 project x", "", "#"})
    {
        const movra_test::ToolRun run =
            movra_test::RunTool(MOVRA_PATCHPACK_TOOL, "pack " + Quoted(pack) + " --header " + Quoted(header));
        EXPECT_EQ(run.status, 1) << "\"" << header << "\"\n" << run.output;
        // The whole output is compared, so the header has to be repeated exactly as given, even
        // when empty, with no other line beside the message.
        EXPECT_EQ(run.output, std::string("patchpack: malformed --header \"") + header +
                                  "\": expected \"# FROM TO PROJECT N\" (versions as A.B.C), \"# N preview PROJECT N\" "
                                  "or \"# EXPANSION PROJECT N\"\n");
        EXPECT_FALSE(std::filesystem::exists(pack)) << header;
    }
}
