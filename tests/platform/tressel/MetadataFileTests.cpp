/*
 * Drives WriteMetadataFile and LoadMetadataFile against a real file in a temporary folder that the
 * fixture creates before a test and removes after it. One test writes the metadata, reads it back
 * as text lines and checks selected ones, then loads it. The other uses a freshly written file as
 * its good sample, derives damaged variants from it, and checks both the false result and the
 * console message that gives the reason.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/tressel/MetadataFile.h"
#include "tests/TestTempDir.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class MetadataFileTests : public TresselTest
{
protected:
    void SetUp() override
    {
        TresselTest::SetUp();
        std::string pattern = (TestProcessTempDir() / "tressel-metadata-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern must be a writable buffer
        // and m_Folder can only be copied from it after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        m_Path = m_Folder + "/" + kMetadataFileName;
    }
    void TearDown() override
    {
        // The file goes first because rmdir only removes an empty directory.
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
        TresselTest::TearDown();
    }

    std::vector<std::string> ReadLines()
    {
        std::ifstream in(m_Path);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    void WriteLines(const std::vector<std::string>& lines)
    {
        // Truncating drops the previous case's content, and an empty list leaves a zero-length
        // file. The stream closes on return, so the text is written out before a load begins.
        std::ofstream out(m_Path, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
    }

    std::string m_Folder;
    std::string m_Path;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}
} // namespace

TEST_F(MetadataFileTests, WrittenFileDescribesTheRegistryAndLoads)
{
    ASSERT_TRUE(WriteMetadataFile(m_Path));
    std::vector<std::string> lines = ReadLines();
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "TresselMetadata 1");
    EXPECT_EQ(lines.back(), "end");
    EXPECT_TRUE(Contains(lines, "image TresselTests.dll"));
    EXPECT_TRUE(Contains(lines, "image mscorlib.dll"));
    EXPECT_TRUE(Contains(lines, "class Tests.Dog parent Tests.Animal flags 0x1 size " +
                                    std::to_string(sizeof(Dog)) + " code 0x12"));
    EXPECT_TRUE(Contains(lines, "field legs System.Int32 offset 24 attributes 0x1"));
    EXPECT_TRUE(Contains(lines, "field name System.String offset 16 attributes 0x6 [Tests.TestMarkerAttribute]"));
    EXPECT_TRUE(Contains(lines, "method Divide flags 0x6 slot -1 returns System.Void (System.Int32,System.Int32&)"));
    EXPECT_TRUE(Contains(lines, "implements Tests.IPet"));
    EXPECT_TRUE(LoadMetadataFile(m_Path));
    EXPECT_FALSE(ConsoleContains("Tressel"));
}

TEST_F(MetadataFileTests, DamagedOrForeignFilesAreRejectedWithTheReason)
{
    ASSERT_TRUE(WriteMetadataFile(m_Path));
    const std::vector<std::string> good = ReadLines();

    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        const char* reason;
    };
    // Only one value changes, 24 to 28, so the line count and the final "end" stay intact and the
    // load has to fail on the mismatch itself.
    std::vector<std::string> changed = good;
    for (std::string& line : changed)
        if (line == "field legs System.Int32 offset 24 attributes 0x1")
            line = "field legs System.Int32 offset 28 attributes 0x1";
    // Integer division keeps the first half, for example 10 of 21 lines, which always loses the
    // closing "end".
    std::vector<std::string> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::string> extra = good;
    extra.push_back("class Tests.Ghost parent - flags 0x1 size 16 code 0x12");
    std::vector<std::string> version = good;
    version[0] = "TresselMetadata 99";
    // The junk literal is split after \x7f because E is a hex digit and would otherwise be read as
    // part of the escape.
    const Case cases[] = {
        {"changed offset", changed, "does not match the program at line"},
        {"truncated", truncated, "ends early"},
        {"trailing entries", extra, "entries after its end"},
        {"other version", version, "has version '99'"},
        {"not metadata", {"\x7f" "ELF binary junk"}, "is not a metadata file"},
        {"empty", {}, "is not a metadata file"},
    };
    for (const Case& c : cases)
    {
        // Two cases expect the same message, so text left from an earlier case could satisfy a
        // later check.
        ClearConsole();
        WriteLines(c.lines);
        EXPECT_FALSE(LoadMetadataFile(m_Path)) << c.what;
        EXPECT_TRUE(ConsoleContains(c.reason)) << c.what;
    }
    ClearConsole();
    EXPECT_FALSE(LoadMetadataFile(m_Folder + "/missing.dat"));
    EXPECT_TRUE(ConsoleContains("could not be opened"));
    EXPECT_FALSE(WriteMetadataFile(m_Folder + "/no/such/folder/file.dat"));
}
