// Linked into every test program: a program started outside CTest (from its build folder or any
// other, by hand or under a debugger) sets up what CTest would give it, so that its tests find
// their fixtures by the repository's relative paths and share the build's shader cache. The
// players and tools its tests start keep their user folders in the process's own temporary
// folder, never in the home folder that other test processes use at the same time. The files
// tests keep under testing::TempDir() (logs, scenarios, the frames of a failed picture test)
// go to the build's own folder, so two suites on one machine never share a file name.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "TestTempDir.h"

namespace
{
struct TestProgramSetup
{
    TestProgramSetup()
    {
        if (chdir(MOVRA_SOURCE_DIR) != 0)
            std::perror("test program: cannot enter the repository root " MOVRA_SOURCE_DIR);
        setenv("MOVRA_SOURCE_DIR", MOVRA_SOURCE_DIR, 0);
        setenv("MESA_SHADER_CACHE_DIR", MOVRA_MESA_SHADER_CACHE, 0);
        std::error_code error;
        std::filesystem::create_directories(MOVRA_TEST_TMPDIR, error);
        if (!error)
            setenv("TEST_TMPDIR", MOVRA_TEST_TMPDIR, 0);
        const std::filesystem::path& own = TestProcessTempDir();
        if (own.empty())
            return;
        setenv("XDG_DATA_HOME", (own / "xdg-data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (own / "xdg-cache").c_str(), 1);
    }
};
const TestProgramSetup g_TestProgramSetup;
}
