/*
 * Starts the scripting run time again on a private folder and checks how the metadata file found
 * there decides success. Tests write or omit the file, call Start and read its result and the
 * console text. TearDown starts the run time once more on the usual folder, because the process
 * shares it with other tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/MetadataFile.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "tests/TestTempDir.h"

using namespace ScriptingTests;

namespace
{
class ScriptingStartupTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // Process ID and test name keep concurrent runs apart; leftovers under a reused ID are
        // removed first.
        m_Folder = TestProcessTempDir() /
                   ("scripting-startup-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // Back to the folders the environment started with.
        Start("Managed");
        std::filesystem::remove_all(m_Folder);
        ScriptingTest::TearDown();
    }
    static bool Start(const std::string& folder)
    {
        const char* argv[] = {""};
        return InitScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv);
    }
    std::string MetadataPath() const { return (m_Folder / tressel::kMetadataFileName).string(); }
    // Replaces the previous case's file. An empty list leaves a file of zero bytes, which fails,
    // whereas having no file succeeds.
    void WriteLines(const std::vector<std::string>& lines)
    {
        std::ofstream out(MetadataPath(), std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
    }

    std::filesystem::path m_Folder;
};
} // namespace

TEST_F(ScriptingStartupTest, AMatchingMetadataFileOrNoneLetsStartUpSucceed)
{
    EXPECT_TRUE(Start(m_Folder.string()));
    ASSERT_TRUE(tressel::WriteMetadataFile(MetadataPath()));
    // Drops earlier text, so the check sees the second start alone.
    ClearConsole();
    EXPECT_TRUE(Start(m_Folder.string()));
    EXPECT_FALSE(ConsoleContains("metadata file"));
}

TEST_F(ScriptingStartupTest, AMetadataFileThatDisagreesFailsStartUp)
{
    std::vector<std::string> good = tressel::MetadataLines();
    // The cases below change index 2 and keep three lines, so a fourth must exist to be missed.
    ASSERT_GT(good.size(), 3u);
    std::vector<std::string> otherVersion = good;
    otherVersion[0] = "TresselMetadata 99";
    std::vector<std::string> changedClass = good;
    changedClass[2] += " extra";
    std::vector<std::string> cut(good.begin(), good.begin() + 3);

    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        const char* message;
    };
    const Case cases[] = {
        {"not metadata", {"hello"}, "is not a metadata file"},
        {"empty", {}, "is not a metadata file"},
        {"other version", otherVersion, "has version '99', the program needs '1'"},
        {"changed class", changedClass, "does not match the program at line 3"},
        {"cut short", cut, "ends early at line 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteLines(c.lines);
        ClearConsole();
        EXPECT_FALSE(Start(m_Folder.string()));
        EXPECT_TRUE(ConsoleContains(c.message)) << Console();
    }
}
