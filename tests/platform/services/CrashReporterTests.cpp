/*
 * Checks that crash reports are counted and appended to a text file, and that nothing is recorded
 * while the service is off. Each test starts from a reset service writing to its own file; a
 * successful Init has to come before ReportException for a report to count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services/CrashReporter.h"
#include "tests/TestTempDir.h"

namespace
{
namespace CR = Platform::CrashReporter;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    // A missing file gives an empty string, so it looks the same as an empty one here.
    s << in.rdbuf();
    return s.str();
}

class CrashReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("MOVRA_CRASH_REPORT_FILE");
        CR::Reset();
        // The process id keeps test processes running at the same time out of each other's file.
        m_Path = TestProcessTempDir() / ("crash_reports_" + std::to_string(getpid()) + ".txt");
        std::filesystem::remove(m_Path);
        CR::SetRecordPath(m_Path.string());
    }
    void TearDown() override
    {
        CR::Reset();
        std::filesystem::remove(m_Path);
    }
    std::filesystem::path m_Path;
};

TEST_F(CrashReporterTest, EmptyIdentifierLeavesTheServiceOff)
{
    EXPECT_FALSE(CR::Init(""));
    // Both calls follow a refused Init and must leave no trace, not even an empty file.
    CR::ConfigureExceptionCapture();
    CR::ReportException("cat", "msg", "stack");
    EXPECT_FALSE(CR::IsEnabled());
    EXPECT_FALSE(CR::IsCaptureConfigured());
    EXPECT_EQ(CR::ReportCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(CrashReporterTest, ReportsAreAppendedOnePerLineWithFieldsEscaped)
{
    ASSERT_TRUE(CR::Init("app-1"));
    EXPECT_TRUE(CR::Init("app-2")); // second initialisation only logs
    CR::ConfigureExceptionCapture();
    EXPECT_TRUE(CR::IsCaptureConfigured());
    CR::ReportException("LuaError", "bad\tthing", "line1\nline2");
    CR::ReportException("LuaError", "second", "");
    EXPECT_EQ(CR::ReportCount(), 2);
    // Inside a field, a tab or newline becomes a backslash and a letter, so a raw tab only
    // separates fields and a raw newline only ends a report. The empty stack still leaves its
    // separator.
    EXPECT_EQ(ReadAll(m_Path), "LuaError\tbad\\tthing\tline1\\nline2\nLuaError\tsecond\t\n");
}

TEST_F(CrashReporterTest, UnwritablePathIsCountedButNeverFails)
{
    CR::SetRecordPath("/nonexistent-folder/for/reports.txt");
    ASSERT_TRUE(CR::Init("app"));
    CR::ReportException("c", "m", "s");
    EXPECT_EQ(CR::ReportCount(), 1);
}
} // namespace
