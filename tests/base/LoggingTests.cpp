/*
 * Sends messages through the logging calls and compares what reaches the console hook and the
 * script log handler with exact texts, levels and log types. The console hook formats its lines
 * into one global vector, and the recording handler copies its arguments into another. The fixture
 * empties both vectors and installs the hook before a test, then takes all hooks away after it.
 * Hooks and vectors are shared by the whole process, so a test outside the fixture that installs a
 * hook has to remove it itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Logging.h"

namespace
{
struct ConsoleLine
{
    int level;
    std::string text;
};
std::vector<ConsoleLine> g_LinesLogging;

// The format is expanded at once, because the va_list is valid only during the call. Returning 0
// keeps the text from also going to stdout.
int CaptureHook(int level, const char* format, va_list args)
{
    g_LinesLogging.push_back({level, VFormatString(format, args)});
    return 0;
}

struct HandlerCall
{
    std::string message;
    std::string stack;
    int logType;
};
std::vector<HandlerCall> g_Handled;

// Both texts are copied into std::string, so the entries outlive the call; neither pointer may be
// null, even for a message without a stack.
void RecordingHandler(const char* message, const char* stack, int logType)
{
    g_Handled.push_back({message, stack, logType});
}

// Nothing here ends the recursion: it stops only because the logging code drops the nested report.
// Recording first means a nested report that got through would show as a second entry.
void ReentrantHandler(const char* message, const char* stack, int logType)
{
    RecordingHandler(message, stack, logType);
    ReportLogMessage("from inside the handler", 0, "h", 1, kLogModeError, 0, 0);
}

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_LinesLogging.clear();
        g_Handled.clear();
        SetConsoleOutputHook(CaptureHook);
    }
    // Later tests in the same process would otherwise still log into these vectors or run a
    // leftover handler.
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        SetScriptLogHandler(nullptr, false);
        SetLogPreprocessHook(nullptr);
    }
};
}

TEST(LogModeMapping, LogTypeAndConsoleLevelFollowTheOrderedTests)
{
    // The two results are worked out separately, and some bits outrank others. 0x4 alone is a log
    // at level 3; 0x804 adds a bit that makes the type an error but leaves the level at 3.
    // Likewise 0x100 alone is an error, while 0x20104 is an exception.
    struct Case
    {
        int mode;
        int logType;
        int level;
    } cases[] = {
        {0x1, kLogTypeError, 0},       {0x2, kLogTypeAssert, 1},      {0x4, kLogTypeLog, 3},
        {0x11, kLogTypeError, 0},      {0x40, kLogTypeError, 0},      {0x80, kLogTypeWarning, 2},
        {0x100, kLogTypeError, 0},     {0x200, kLogTypeWarning, 2},   {0x400, kLogTypeLog, 3},
        {0x804, kLogTypeError, 3},     {0x1000, kLogTypeWarning, 0},  {0x2000, kLogTypeError, 0},
        {0x4400, kLogTypeLog, 3},      {0x4200, kLogTypeWarning, 2},  {0x8011, kLogTypeError, 0},
        {0x20104, kLogTypeException, 3}, {0x100000, kLogTypeError, 0}, {0x40000, kLogTypeLog, 0},
    };
    for (const Case& c : cases)
    {
        // The mode is printed in hexadecimal so that a failure can be found in the table above.
        EXPECT_EQ(LogTypeForMode(c.mode), c.logType) << std::hex << c.mode;
        EXPECT_EQ(ConsoleLevelForMode(c.mode), c.level) << std::hex << c.mode;
    }
}

TEST_F(LoggingTest, ReportPrintsTheMultiLineFormat)
{
    ReportLogMessage("Hello", 0, "foo", 12, kLogModeError, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    // The line holding a single space is the place of the stack: the form is message, newline,
    // stack, space, newline, and here the stack is empty.
    EXPECT_EQ(g_LinesLogging[0].text, "Hello\n \n(Filename: foo Line: 12)\n\n");
    EXPECT_EQ(g_LinesLogging[0].level, 0);
}

// A source file under the checkout is named from the project's root, whatever folder the build
// machine keeps the checkout in; other names are printed as given.
TEST_F(LoggingTest, SourceFilesAreNamedFromTheProjectsRoot)
{
    // __FILE__ is the path the compiler was given, so the expected text holds only if the
    // checkout's part of it is cut off.
    ReportLogMessage("Here", 0, __FILE__, 7, kLogModeError, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    EXPECT_EQ(g_LinesLogging[0].text, "Here\n \n(Filename: tests/base/LoggingTests.cpp Line: 7)\n\n");

    ReportLogMessage("Elsewhere", 0, "/elsewhere/base/Logging.cpp", 8, kLogModeError, 0, 0);
    ReportLogMessage("Nameless", 0, nullptr, 9, kLogModeError, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 3u);
    EXPECT_EQ(g_LinesLogging[1].text, "Elsewhere\n \n(Filename: /elsewhere/base/Logging.cpp Line: 8)\n\n");
    // A null file name prints as empty text, which leaves two spaces before "Line".
    EXPECT_EQ(g_LinesLogging[2].text, "Nameless\n \n(Filename:  Line: 9)\n\n");

    // The same form for texts that name a source file themselves.
    EXPECT_STREQ(SourceRelativeFileName(__FILE__), "tests/base/LoggingTests.cpp");
    EXPECT_STREQ(SourceRelativeFileName("/elsewhere/base/Logging.cpp"), "/elsewhere/base/Logging.cpp");
    EXPECT_STREQ(SourceRelativeFileName("scripts/main.lua"), "scripts/main.lua");
    EXPECT_STREQ(SourceRelativeFileName(nullptr), "");
}

TEST_F(LoggingTest, ErrorNumberIsPrintedOnItsOwnLine)
{
    ReportLogMessage("Broken", 7, "bar.cpp", 3, kLogModeWarning, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    EXPECT_EQ(g_LinesLogging[0].text, "Broken\n \n(Error: 7 Filename: bar.cpp Line: 3)\n\n");
    EXPECT_EQ(g_LinesLogging[0].level, 2);
}

TEST_F(LoggingTest, SecondStageWithoutStackUsesOneLineForms)
{
    // Null stacks choose the one-line form, unlike ReportLogMessage, which uses the multi-line
    // form even with no stack. The error number appears only when it is not 0.
    LogMessageToConsoleAndHandlers("plain", nullptr, nullptr, 0, "f", 9, kLogModeLog, 0, 0);
    LogMessageToConsoleAndHandlers("plain", nullptr, nullptr, 5, "f", 9, kLogModeLog, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 2u);
    EXPECT_EQ(g_LinesLogging[0].text, "plain (Filename: f Line: 9)\n");
    EXPECT_EQ(g_LinesLogging[1].text, "plain (Error: 5 Filename: f Line: 9)\n");
}

TEST_F(LoggingTest, ScriptLogHandlerGetsTheLogType)
{
    SetScriptLogHandler(RecordingHandler, false);
    // Mode 0x804 shows that the handler and the console can disagree: the handler gets an error
    // while the console line has level 3.
    ReportLogMessage("ignored method", 0, "f", 1, 0x804, 0, 0);
    LogMessageToConsoleAndHandlers("boom", "at Foo()", "at Foo()", 0, "f", 1, 0x20104, 0, 0);
    ASSERT_EQ(g_Handled.size(), 2u);
    EXPECT_EQ(g_Handled[0].logType, kLogTypeError);
    EXPECT_EQ(g_LinesLogging[0].level, 3);
    EXPECT_EQ(g_Handled[1].logType, kLogTypeException);
    EXPECT_EQ(g_Handled[1].stack, "at Foo()");
    EXPECT_EQ(g_LinesLogging[1].level, 3);
    EXPECT_EQ(g_LinesLogging[1].text, "boom\nat Foo() \n(Filename: f Line: 1)\n\n");
}

TEST_F(LoggingTest, HandlerOnlyOnMainThreadUnlessAnyThread)
{
    SetScriptLogHandler(RecordingHandler, false);
    // Joining before the vectors are read orders the accesses, so they need no lock.
    std::thread([] { ReportLogMessage("worker", 0, "f", 1, kLogModeLog, 0, 0); }).join();
    EXPECT_TRUE(g_Handled.empty());
    // The same handler is set again with the flag on, and only the second worker's message may
    // reach it.
    SetScriptLogHandler(RecordingHandler, true);
    std::thread([] { ReportLogMessage("worker", 0, "f", 1, kLogModeLog, 0, 0); }).join();
    EXPECT_EQ(g_Handled.size(), 1u);
}

TEST_F(LoggingTest, ReportFromInsideTheHandlerIsDropped)
{
    SetScriptLogHandler(ReentrantHandler, false);
    ReportLogMessage("outer", 0, "f", 1, kLogModeError, 0, 0);
    ASSERT_EQ(g_Handled.size(), 1u);
    // One console line as well as one handler call: the nested report is lost entirely, not just
    // kept from the handler.
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(g_LinesLogging[0].text.rfind("outer", 0), 0u);
}

namespace
{
// Overwrites each value it gets by reference, so the test can tell which changes the logger takes
// over: the stacks, the file and the line, but not the message.
void StackAddingHook(std::string& message, std::string& scriptStack, std::string& consoleStack, int, std::string& file,
                     int& line, int, int)
{
    message = "changed";
    scriptStack = "script stack";
    consoleStack = "console stack";
    file = "Script.cs";
    line = 42;
}
}

namespace
{
void FileNamingHook(std::string&, std::string&, std::string& consoleStack, int, std::string& file, int& line, int, int)
{
    // Built from the incoming name, so the printed stack reveals what the file name was when the
    // hook ran.
    consoleStack = "[" + file + " line " + std::to_string(line) + "]";
}
}

// The stack text a hook makes from the file name has the same name as the line.
TEST_F(LoggingTest, PreprocessHookSeesTheNameFromTheProjectsRoot)
{
    SetLogPreprocessHook(FileNamingHook);
    ReportLogMessage("Here", 0, __FILE__, 5, kLogModeError, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    EXPECT_EQ(g_LinesLogging[0].text, "Here\n[tests/base/LoggingTests.cpp line 5] \n"
                                      "(Filename: tests/base/LoggingTests.cpp Line: 5)\n\n");
}

TEST_F(LoggingTest, PreprocessHookAddsStackButCannotChangeMessage)
{
    SetLogPreprocessHook(StackAddingHook);
    SetScriptLogHandler(RecordingHandler, false);
    ReportLogMessage("original", 0, "engine.cpp", 1, kLogModeError, 0, 0);
    ASSERT_EQ(g_LinesLogging.size(), 1u);
    // The console shows the hook's console stack and its file and line; the handler below gets the
    // script stack instead.
    EXPECT_EQ(g_LinesLogging[0].text, "original\nconsole stack \n(Filename: Script.cs Line: 42)\n\n");
    ASSERT_EQ(g_Handled.size(), 1u);
    EXPECT_EQ(g_Handled[0].message, "original");
    EXPECT_EQ(g_Handled[0].stack, "script stack");
}

TEST_F(LoggingTest, PrintMessageInPiecesSplitsLinesAndLongRuns)
{
    // Both \r and \n end a line, and runs of them give no empty lines: two pieces come out, each
    // printed with its own newline.
    PrintMessageInPieces("\n\nab\r\n\ncd", -1);
    ASSERT_EQ(g_LinesLogging.size(), 2u);
    EXPECT_EQ(g_LinesLogging[0].text, "ab\n");
    EXPECT_EQ(g_LinesLogging[1].text, "cd\n");
    EXPECT_EQ(g_LinesLogging[0].level, kConsolePlainLevel);

    g_LinesLogging.clear();
    PrintMessageInPieces(std::string(3000, 'x').c_str(), -1);
    ASSERT_EQ(g_LinesLogging.size(), 3u);
    // Each full piece is 1023 characters and a newline. 3000 splits into 1023 + 1023 + 954, so the
    // sizes are 1024, 1024 and 955.
    EXPECT_EQ(g_LinesLogging[0].text.size(), 1024u);
    EXPECT_EQ(g_LinesLogging[1].text.size(), 1024u);
    EXPECT_EQ(g_LinesLogging[2].text.size(), 955u);
}

TEST(LoggingConsole, HookReturningZeroKeepsStdoutClean)
{
    // This test has no fixture, so it installs and removes the hook itself. The line captured here
    // stays in g_LinesLogging until a fixture test clears it.
    SetConsoleOutputHook(CaptureHook);
    testing::internal::CaptureStdout();
    ConsolePrintf("nothing %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Without a hook the same call must reach stdout, which proves that the empty capture above
    // was the hook's doing.
    SetConsoleOutputHook(nullptr);
    testing::internal::CaptureStdout();
    ConsolePrintf("something %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "something 2\n");
}

TEST(FormatStringTest, CutsAtTheBuffer)
{
    std::string big(20000, 'a');
    // The buffer holds 10240 bytes, one of them for the ending zero, so 10239 characters remain
    // and the rest is cut without an error.
    EXPECT_EQ(FormatString("%s", big.c_str()).size(), 10239u);
    EXPECT_EQ(FormatString("%d-%s", 5, "x"), "5-x");
}
