#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "base/Logging.h"

namespace
{
std::vector<std::string> g_AssertLines;

int RecordAssertLine(int, const char* format, va_list args)
{
    g_AssertLines.push_back(VFormatString(format, args));
    return 0;
}
} // namespace

// A broken contract is an assertion line with the expression and its place, named from the
// project's root as every log line names a source file; the code goes on after it.
TEST(AAssert, NamesTheExpressionAndItsPlaceFromTheProjectsRoot)
{
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&RecordAssertLine);
    const int line = __LINE__ + 1;
    A_ASSERT(1 + 1 == 3);
    A_ASSERT(1 + 1 == 2);
    SetConsoleOutputHook(previous);
    ASSERT_EQ(g_AssertLines.size(), 1u);
    const std::string place = "[tests/QuarnEngine/Quarn/ACommon/AAssertTests.cpp:" + std::to_string(line) + "]";
    EXPECT_EQ(g_AssertLines[0].rfind("Assertion failed: 1 + 1 == 3 " + place, 0), 0u) << g_AssertLines[0];
    EXPECT_NE(g_AssertLines[0].find("(Filename: QuarnEngine/Quarn/ACommon/ACommon.cpp Line: "), std::string::npos)
        << g_AssertLines[0];
}
