/*
 * Checks how HOME, the XDG variables and the shell's options become folders and a log, and how the
 * engine is pointed at them. ComputeShellFolders works out the paths, CreateShellFolders makes
 * them on disk, and SetupShell takes the whole way from options to folders the engine reports
 * back. The environment, the engine's folders and the open log are shared by the whole process, so
 * the fixture moves HOME into a temporary folder before each test and resets the rest afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "platform/uikit/ShellEnvironment.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// Resolves every link in the path, so that two spellings of one folder compare equal; a path that
// does not exist gives an empty string. realpath needs room for PATH_MAX bytes in the buffer.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// lstat describes the link itself, where stat would follow it and report the folder behind it. A
// missing path gives false.
bool IsLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

class ShellEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.Path().empty());
        env.Set("HOME", temp / "home");
        // With these unset, the defaults under HOME apply, whatever the user's session has set.
        env.Clear("XDG_DATA_HOME");
        env.Clear("XDG_CACHE_HOME");
        env.Clear("XDG_CONFIG_HOME");
    }
    // Runs after a failed test too, so a log left open or folders set by SetupShell do not reach
    // the next test.
    void TearDown() override
    {
        CloseShellLog();
        SetApplicationFolder(std::string());
        SetUserHomeFolder(std::string());
    }

    ShellTempDir temp;
    ScopedEnvironment env;
};
}

TEST_F(ShellEnvironmentTest, FoldersFollowTheXdgHomesOrTheirDefaults)
{
    ShellFolders folders;
    std::string error;
    ASSERT_TRUE(ComputeShellFolders("/games/demo/Data", folders, error)) << error;
    EXPECT_EQ(folders.data, "/games/demo/Data");
    EXPECT_EQ(folders.bundle, "/games/demo");
    EXPECT_EQ(folders.home, temp / "home/.local/share/movra");
    EXPECT_EQ(folders.documents, temp / "home/.local/share/movra/Documents");
    EXPECT_EQ(folders.library, temp / "home/.local/share/movra/Library");
    EXPECT_EQ(folders.caches, temp / "home/.cache/movra");

    env.Set("XDG_DATA_HOME", temp / "data");
    // The closing slash is dropped here and in the data folder below: cache/ gives cache/movra,
    // not cache//movra.
    env.Set("XDG_CACHE_HOME", temp / "cache/");
    ASSERT_TRUE(ComputeShellFolders("/games/demo/Data/", folders, error)) << error;
    EXPECT_EQ(folders.data, "/games/demo/Data");
    EXPECT_EQ(folders.home, temp / "data/movra");
    EXPECT_EQ(folders.caches, temp / "cache/movra");

    // Relative XDG values are taken from the working folder, never from the real home.
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
    struct Case
    {
        const char* value;
        std::string home; // "" : the default under HOME
    };
    // Path parts are resolved as text: with a working folder of /w, ./here/../data/ becomes
    // /w/data/movra, though the test makes no folder named here. An empty value counts as unset.
    const Case cases[] = {{"relative/data", std::string(current) + "/relative/data/movra"},
                          {"./here/../data/", std::string(current) + "/data/movra"},
                          {"", ""}};
    for (const Case& c : cases)
    {
        env.Set("XDG_DATA_HOME", c.value);
        env.Set("XDG_CACHE_HOME", c.value);
        ASSERT_TRUE(ComputeShellFolders("/games/demo/Data", folders, error)) << error;
        EXPECT_EQ(folders.home, c.home.empty() ? temp / "home/.local/share/movra" : c.home) << c.value;
        EXPECT_EQ(folders.caches, c.home.empty() ? temp / "home/.cache/movra" : c.home) << c.value;
    }
}

TEST_F(ShellEnvironmentTest, TheDataFolderMustBeNamedDataAndIsMadeAbsolute)
{
    ShellFolders folders;
    std::string error;
    EXPECT_FALSE(ComputeShellFolders("/games/demo/Assets", folders, error));
    EXPECT_NE(error.find("must be named \"Data\""), std::string::npos) << error;
    EXPECT_FALSE(ComputeShellFolders("", folders, error));

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // build and the .. after it cancel out and the single dot goes, which leaves demo/Data under
    // the working folder.
    ASSERT_TRUE(ComputeShellFolders("build/../demo/./Data", folders, error)) << error;
    EXPECT_EQ(folders.data, std::string(cwd) + "/demo/Data");
    EXPECT_EQ(folders.bundle, std::string(cwd) + "/demo");
}

TEST_F(ShellEnvironmentTest, SetupPointsTheEngineAndXdgConfigAtTheShellFolders)
{
    env.Set("XDG_CACHE_HOME", temp / "cache");
    ShellOptions options;
    options.dataFolder = temp / "bundle/Data";
    std::string error;
    ASSERT_TRUE(SetupShell(options, error)) << error;

    const ShellFolders& folders = GetShellFolders();
    EXPECT_EQ(GetApplicationFolder(), temp / "bundle");
    EXPECT_EQ(GetUserHomeFolder(), folders.home);
    ASSERT_NE(getenv("XDG_CONFIG_HOME"), nullptr);
    EXPECT_EQ(std::string(getenv("XDG_CONFIG_HOME")), folders.documents);
    for (const std::string& folder : {folders.home, folders.documents, folders.library, folders.caches})
        EXPECT_TRUE(IsDirectoryAtPath(folder)) << folder;

    // The engine's own search paths land in the same folders.
    EXPECT_EQ(GetSystemSearchPath(kSearchPathDocuments), folders.documents);
    EXPECT_TRUE(IsLink(folders.library + "/Caches"));
    // The engine may reach the folder through the link, so resolved paths are compared instead of
    // the strings.
    EXPECT_EQ(RealPath(GetSystemSearchPath(kSearchPathCaches)), RealPath(temp / "cache/movra"));

    // A second start-up with another cache home follows it.
    env.Set("XDG_CACHE_HOME", temp / "cache2");
    ASSERT_TRUE(SetupShell(options, error)) << error;
    // library depends on the data home, which has not changed, so the same link path is read again
    // and must now lead to cache2.
    EXPECT_EQ(RealPath(folders.library + "/Caches"), RealPath(temp / "cache2/movra"));
}

TEST_F(ShellEnvironmentTest, ARealCachesFolderIsKeptWithAWarning)
{
    ShellFolders folders;
    std::string error;
    ASSERT_TRUE(ComputeShellFolders("/games/Data", folders, error));
    // A real folder takes the place of the link before the shell folders are made. It lies under
    // the temporary HOME, since only the data folder and the bundle come from /games/Data.
    ASSERT_TRUE(CreateDirectoryRecursive(folders.library + "/Caches"));
    EXPECT_TRUE(CreateShellFolders(folders, error)) << error;
    EXPECT_FALSE(IsLink(folders.library + "/Caches"));
    EXPECT_TRUE(IsDirectoryAtPath(folders.library + "/Caches"));
}

TEST_F(ShellEnvironmentTest, SetupFailsWhenAFolderCannotBeMade)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, temp / "blocker"));
    env.Set("XDG_DATA_HOME", temp / "blocker");  // a file where a folder must go
    ShellOptions options;
    options.dataFolder = temp / "Data";
    std::string error;
    EXPECT_FALSE(SetupShell(options, error));
    EXPECT_NE(error.find("cannot create the folder " + temp / "blocker"), std::string::npos) << error;

    // A log file that cannot be opened stops the set-up before any folder is made.
    env.Set("XDG_DATA_HOME", temp / "data");
    options.logPath = temp / "no-such-folder/player.log";
    error.clear();
    EXPECT_FALSE(SetupShell(options, error));
    EXPECT_NE(error.find("cannot open the log file " + temp / "no-such-folder/player.log"), std::string::npos) << error;
    EXPECT_FALSE(IsDirectoryAtPath(temp / "data"));
}

TEST_F(ShellEnvironmentTest, TheLogOptionSendsTheConsoleToAFile)
{
    const std::string log = temp / "player.log";
    std::string error;
    ASSERT_TRUE(OpenShellLog(log, error)) << error;
    ConsolePrintf("line %d\n", 1);
    // Each report ends in a trailer with its file and line: broken becomes "error: broken", a line
    // with one space, "(Filename: a.cpp Line: 3)" and an empty line. ConsolePrintf text gets no
    // trailer, and an asset warning is marked like a plain one.
    ReportLogMessage("broken", 0, "a.cpp", 3, kLogModeError, 0, 0);
    ReportLogMessage("odd", 0, "a.cpp", 4, kLogModeWarning, 0, 0);
    ReportLogMessage("asset odd", 0, "a.cpp", 5, kLogModeAssetWarning, 0, 0);
    ReportLogMessage("not so", 0, "a.cpp", 6, kLogModeAssert, 0, 0);
    ReportLogMessage("fine", 0, "a.cpp", 7, kLogModeLog, 0, 0);
    ConsolePrintf("line %d\n", 2);
    // The log is closed before it is read, so that buffered output is in the file.
    CloseShellLog();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(text, log));
    // Errors, assertions and warnings are marked; logs and plain lines are not.
    EXPECT_EQ(text, "line 1\n"
                    "error: broken\n \n(Filename: a.cpp Line: 3)\n\n"
                    "warning: odd\n \n(Filename: a.cpp Line: 4)\n\n"
                    "warning: asset odd\n \n(Filename: a.cpp Line: 5)\n\n"
                    "assert: not so\n \n(Filename: a.cpp Line: 6)\n\n"
                    "fine\n \n(Filename: a.cpp Line: 7)\n\n"
                    "line 2\n");

    EXPECT_FALSE(OpenShellLog(temp / "missing/folder/player.log", error));
    EXPECT_NE(error.find("cannot open the log file"), std::string::npos);
}
