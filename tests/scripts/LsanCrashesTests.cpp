// The sanitizer run's reading of its CTest log (scripts/lsan-crashes.awk): a failed test runs
// again only when a crash of the leak checker's own tracer is all that failed; every other
// failed test, the crash beside it or not, is named and fails the suite.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
// One test's block of a CTest log made with --output-on-failure.
std::string Block(int index, const std::string& name, const std::string& result, const std::string& output)
{
    // The total of 9 is fixed, whatever number of blocks a log holds. The result brings its own
    // padding: index 1 with "   Passed" gives "1/9 Test #1: movra_base_tests_0 ......   Passed
    // 1.25 sec". Non-empty output must end with a newline, or the next block would start in the
    // middle of a line.
    const std::string number = std::to_string(index);
    return "      Start " + number + ": " + name + "\n" + number + "/9 Test #" + number + ": " + name +
           " ......" + result + "    1.25 sec\n" + output;
}

// Contains no "ERROR: LeakSanitizer" line; the case with real leaks adds that line itself.
const std::string kTracerCrash = "==4242==LeakSanitizer has encountered a fatal error.\n"
                                 "==4242==HINT: For debugging, try setting environment variable "
                                 "LSAN_OPTIONS=verbosity=1:log_threads=1\n"
                                 "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n";
const std::string kPassed = "[==========] 2 tests from 1 test suite ran. (31 ms total)\n[  PASSED  ] 2 tests.\n";
// Holds a PASSED line for one test as well as the FAILED lines, so a PASSED line alone does not
// show that the whole program passed.
const std::string kExpectationFailed =
    "/work/tests/Runtime/Core/ClockTests.cpp:41: Failure\nExpected equality of these values:\n  ticks\n"
    "    Which is: 3\n  4\n[  FAILED  ] Clock.Ticks (2 ms)\n[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n"
    "[  FAILED  ] Clock.Ticks\n";

// The test names the script prints for the log.
std::string FailedOtherwise(const std::string& log)
{
    TestTempFolder folder("movra-lsan-crashes");
    const std::string path = folder / "ctest.log";
    // The stream is a temporary, closed at the end of this statement, so the log is completely
    // written before awk opens it.
    std::ofstream(path) << "Test project /work/build-sanitize\n" << log;
    const movra_test::ToolRun run =
        movra_test::RunTool("awk", "-f '" MOVRA_SOURCE_DIR "/scripts/lsan-crashes.awk' '" + path + "'");
    // Status 0 is expected even when names are printed: the verdict is in the output, not in the
    // exit status.
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}
} // namespace

TEST(LsanCrashes, OnlyATestWhoseOneFailureIsTheTracersCrashRunsAgain)
{
    struct Case
    {
        // Names the case in a failure message. In printed, each test that must not run again takes
        // one line ending in a newline; an empty string means that the script names none.
        const char* what;
        std::string log;
        std::string printed;
    };
    // A passing test placed ahead of the failed one in the first two cases; its name must not be
    // printed.
    const std::string passed = Block(1, "movra_base_tests_0", "   Passed", "");
    // Each log has the tracer's crash except the one that says otherwise, so the text around it
    // decides. The two gfxcheck logs differ in where "Subprocess aborted" stands: in the
    // parentheses after "failed" it excuses the test, while "failed (1)" with the same words
    // further down does not. A timeout is named even though the crash is its sole output. In the
    // last log CTest's closing summary lists both tests as failed, yet movra_core_tests_1 must
    // stay out and movra_core_tests_2 must appear once.
    const Case cases[] = {
        {"the crash after every test passed", passed + Block(2, "movra_core_tests_1", "***Failed", kPassed + kTracerCrash),
         ""},
        {"the crash and a failed expectation",
         passed + Block(2, "movra_core_tests_1", "***Failed", kExpectationFailed + kTracerCrash), "movra_core_tests_1\n"},
        {"the crash and an abort", Block(3, "movra_gfx_tests_2", "Subprocess aborted***Exception:", kPassed + kTracerCrash),
         ""},
        {"the crash and undefined behaviour",
         Block(4, "movra_maths_tests_0", "***Failed",
               "/work/Runtime/Maths/Rect.cpp:12:5: runtime error: signed integer overflow\n" + kTracerCrash),
         "movra_maths_tests_0\n"},
        {"the crash and leaks found",
         Block(5, "movra_serialize_tests_3", "***Failed",
               kPassed + "==77==ERROR: LeakSanitizer: detected memory leaks\n" + kTracerCrash),
         "movra_serialize_tests_3\n"},
        {"the crash and a failed script",
         Block(6, "demo_tour_world", "***Failed", "CMake Error at cmake/RunDemoTour.cmake:78 (message):\n" + kTracerCrash),
         "demo_tour_world\n"},
        {"the crash that aborted a script's program",
         Block(6, "movra_gfxcheck_gles2", "***Failed",
               "CMake Error at tools/gfxcheck/RunGfxCheck.cmake:19 (message):\n"
               "  movra-gfxcheck failed (Subprocess aborted):\n\n  wrote shapes-gles2.png\n\n" +
                   kTracerCrash),
         ""},
        {"the crash beside a script's program that ended with its own status",
         Block(6, "movra_gfxcheck_gles2", "***Failed",
               "CMake Error at tools/gfxcheck/RunGfxCheck.cmake:19 (message):\n"
               "  movra-gfxcheck failed (1):\n\n  the shapes differ; Subprocess aborted is not this\n" +
                   kTracerCrash),
         "movra_gfxcheck_gles2\n"},
        {"the crash after a timeout", Block(7, "movra_audio_tests_1", "***Timeout", kTracerCrash),
         "movra_audio_tests_1\n"},
        {"a failure without the crash", Block(8, "movra_core_tests_2", "***Failed", kExpectationFailed),
         "movra_core_tests_2\n"},
        {"a crash-only test beside a real failure",
         Block(2, "movra_core_tests_1", "***Failed", kPassed + kTracerCrash) +
             Block(8, "movra_core_tests_2", "***Failed", kExpectationFailed + kTracerCrash) +
             "\n78% tests passed, 2 tests failed out of 9\n\nThe following tests FAILED:\n"
             "\t  2 - movra_core_tests_1 (Failed)\n\t  8 - movra_core_tests_2 (Failed)\n",
         "movra_core_tests_2\n"},
    };
    // Each case gets its own log and awk run, and a mismatch does not stop the later cases.
    for (const Case& c : cases)
        EXPECT_EQ(FailedOtherwise(c.log), c.printed) << c.what;
}
