/*
 * Checks the path text functions against tables of inputs and results, then the functions that
 * create folders and name the system's folders against a real file system. The text tests touch no
 * files; the others work below a temporary folder of their own, apart from the check of the
 * default application folder. The application and home folders are process-wide settings, so the
 * test that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "tests/base/BaseTestTempDir.h"

TEST(PathUtilities, AppendPathNameJoinsWithExactlyOneSlash)
{
    // At most one slash is dropped at the joint, and slashes already doubled inside a part stay:
    // "a//" and "/b" give "a//b". An empty part adds no slash.
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},     {"a", "", "a"},
        {"a//", "/b", "a//b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(PathUtilities, ExtensionsAndComponents)
{
    // Only a dot in the last component starts an extension, so "dir.d/file" has none, and only the
    // last dot counts: "file.tar.gz" gives "gz". A final dot gives an empty extension but is still
    // removed with it. A trailing slash makes the last component empty, and deleting that
    // component takes only the slash.
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        const char* last;
        const char* withoutLast;
    } cases[] = {
        {"dir.d/file", "", "dir.d/file", "file", "dir.d"},
        {"file.tar.gz", "gz", "file.tar", "file.tar.gz", ""},
        {"a/b.c", "c", "a/b", "b.c", "a"},
        {"a.b/c", "", "a.b/c", "c", "a.b"},
        {"name.", "", "name", "name.", ""},
        {"/root/", "", "/root/", "", "/root"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPathNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(DeletePathNameExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(GetLastPathNameComponent(c.path), c.last) << c.path;
        EXPECT_EQ(DeleteLastPathNameComponent(c.path), c.withoutLast) << c.path;
    }
    EXPECT_EQ(AppendPathNameExtension("file", "txt"), "file.txt");
    // An empty extension adds no dot either.
    EXPECT_EQ(AppendPathNameExtension("file", ""), "file");
}

TEST(PathUtilities, SplitStringDropsEmptyPieces)
{
    const std::string text = "//a/bc///d/";
    EXPECT_EQ(SplitString(text.data(), text.size(), '/'), (std::vector<std::string>{"a", "bc", "d"}));
    // Only the given length is read.
    EXPECT_EQ(SplitString(text.data(), 5, '/'), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitString("", 0, '/').empty());
    // A null pointer gives no pieces even when the length is not 0.
    EXPECT_TRUE(SplitString(nullptr, 5, '/').empty());
}

TEST(PathUtilities, StripPathRootPrefixRemovesDevicesDrivesAndShares)
{
    // The device prefix goes first, then a drive, or a server with its share, so
    // "//?/UNC/server/share/x" comes down to "/x". Backslashes come back as slashes, and a prefix
    // with nothing behind it leaves empty text.
    struct Case
    {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"//?/D:/x/y", "/x/y"},
        {"D:/x/y", "/x/y"},
        {"D:\\x\\y", "/x/y"},
        {"//?/UNC/server/share/x", "/x"},
        {"//server/share/x", "/x"},
        {"\\\\server\\share\\x", "/x"},
        {"//./C:/x", "/x"},
        {"/plain/path", "/plain/path"},
        {"relative/path", "relative/path"},
        {"//?/", ""},
        {"//", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripPathRootPrefix(c.path), c.stripped) << c.path;
}

TEST(PathUtilities, SimplifyPathFoldsDotsAndSlashes)
{
    // A ".." removes the component before it, and one with nothing left to remove is kept: in
    // "a/b/../../../c" the first two remove b and a, and the third stays, giving "../c". The
    // relative form also drops the leading slash and the kept ".." parts. A trailing slash
    // survives unless nothing else is left.
    struct Case
    {
        const char* path;
        const char* absolute; // relative not set
        const char* relative; // relative set
    } cases[] = {
        {"/a/./b/../c/", "/a/c/", "a/c/"},
        {"../x", "../x", "x"},
        {"a/b/../../../c", "../c", "c"},
        // A ".." above a kept ".." is kept too.
        {"../../a", "../../a", "a"},
        {"../../../a/b/../c", "../../../a/c", "a/c"},
        {"a/../../b", "../b", "b"},
        {"/../a", "/../a", "a"},
        {"a//b///c", "a/b/c", "a/b/c"},
        {"./a", "a", "a"},
        {"a/..", "", ""},
        {"/", "", ""},
        {"", "", ""},
        {"C:\\dir\\..\\file", "/file", "file"},
        {"//server/share/x/../y", "/y", "y"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SimplifyPath(c.path, false), c.absolute) << c.path;
        EXPECT_EQ(SimplifyPath(c.path, true), c.relative) << c.path << " (relative)";
    }
}

TEST(PathUtilities, SimplifyPathOfALongPath)
{
    std::string path;
    // 20000 pairs of five characters make 100000 characters, and each "d" is cancelled by the ".."
    // after it.
    for (int i = 0; i < 20000; ++i)
        path += "d/../";
    path += "end";
    EXPECT_EQ(SimplifyPath(path, true), "end");
}

// Programs started together (two players, parallel tests) create the same folders at once:
// a folder that another one made between the check and the creation counts as made.
TEST(PathUtilities, CreateDirectoryRecursiveRacingItselfSucceedsEverywhere)
{
    BaseTestTempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    constexpr int kThreads = 8, kRounds = 200;
    // Releases the eight threads together in each round, so that they meet at the same folder
    // names; without it one thread could finish before the others begin.
    std::barrier start(kThreads);
    // Counted atomically by the workers and checked once after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                start.arrive_and_wait();
                // The round number gives a name that does not exist yet, so each round races over
                // the creation of three new levels.
                if (!CreateDirectoryRecursive(temp / ("r" + std::to_string(round) + "/share/movra")))
                    failures.fetch_add(1);
            }
        });
    // The threads hold references to the locals above, so they must end before the test returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(IsDirectoryAtPath(temp / "r199/share/movra"));
}

TEST(PathUtilities, CreateDirectoryRecursiveCreatesMissingParents)
{
    BaseTestTempDir temp;
    ASSERT_FALSE(temp.Path().empty());

    EXPECT_TRUE(CreateDirectoryRecursive(temp / "a/b/c"));
    EXPECT_TRUE(IsDirectoryAtPath(temp / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(temp / "a/b/c")); // already there
    EXPECT_TRUE(CreateDirectoryRecursive(temp / "d/e/"));
    EXPECT_TRUE(IsDirectoryAtPath(temp / "d/e"));

    // A plain file in the way is a failure, both as the folder itself and as a parent.
    ASSERT_TRUE(WriteBytesToFile("x", 1, temp / "file"));
    EXPECT_FALSE(CreateDirectoryRecursive(temp / "file"));
    EXPECT_FALSE(CreateDirectoryRecursive(temp / "file/below"));

    // No "/" and no existing parent: nothing to start from.
    EXPECT_FALSE(CreateDirectoryRecursive("movra-no-such-parent-here"));

    // Over-long names and paths fail without harm.
    EXPECT_FALSE(CreateDirectoryRecursive(temp / std::string(300, 'n')));
    // 300 components of 20 characters make 6000, above Linux's path limit of 4096, though each
    // name alone is short enough. The first component must not exist afterwards: a refused path
    // leaves no half-made chain.
    std::string deep = temp.Path();
    for (int i = 0; i < 300; ++i)
        deep += "/abcdefghijklmnopqrs";
    EXPECT_FALSE(CreateDirectoryRecursive(deep));
    EXPECT_FALSE(IsDirectoryAtPath(temp / "abcdefghijklmnopqrs"));

    // A path of many short components (as long as an environment value may be)
    // is refused at once, not walked up one prefix at a time.
    std::string many = temp.Path();
    for (int i = 0; i < 65536; ++i)
        many += "/m";
    EXPECT_FALSE(CreateDirectoryRecursive(many));
    EXPECT_FALSE(IsDirectoryAtPath(temp / "m"));
}

TEST(SystemFolders, DefaultApplicationFolderIsTheExecutablesFolder)
{
    const std::string folder = GetApplicationFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(IsDirectoryAtPath(folder));
}

TEST(SystemFolders, PlayerFoldersFollowTheShellsFolders)
{
    BaseTestTempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    // The process's folders come back as they were: later tests read the real ones.
    struct Restore
    {
        // Both folders are read when the object is constructed, before the first change below.
        std::string application = GetApplicationFolder();
        std::string home = GetUserHomeFolder();
        // Runs even when a failed ASSERT leaves the test early, and before temp is destroyed,
        // because locals are destroyed in reverse order.
        ~Restore()
        {
            SetApplicationFolder(application);
            SetUserHomeFolder(home);
        }
    } restore;

    SetApplicationFolder(temp / "App.app");
    EXPECT_EQ(GetDataFolder(), temp / "App.app/Data");
    EXPECT_EQ(GetRawDataFolder(), temp / "App.app/Data/Raw");

    SetUserHomeFolder(temp / "home");
    EXPECT_EQ(GetSystemSearchPath(kSearchPathDocuments), temp / "home/Documents");
    EXPECT_EQ(GetSystemSearchPath(kSearchPathCaches), temp / "home/Library/Caches");
    EXPECT_EQ(GetSystemSearchPath(5), "");
    // GetSystemSearchPath only puts the text together, so nothing exists yet; the two calls below
    // create the folders.
    EXPECT_FALSE(IsDirectoryAtPath(temp / "home"));
    // Asking for them makes them exist (the home folder's parent exists).
    EXPECT_EQ(GetDocumentsFolderPath(), temp / "home/Documents");
    EXPECT_EQ(GetCacheFolderPath(), temp / "home/Library/Caches");
    EXPECT_TRUE(IsDirectoryAtPath(temp / "home/Documents"));
    EXPECT_TRUE(IsDirectoryAtPath(temp / "home/Library/Caches"));

    // A folder that cannot be created, or none at all, gives empty text.
    ASSERT_TRUE(WriteBytesToFile("x", 1, temp / "plainfile"));
    // The home folder is now a plain file, so no Documents folder can be made below it.
    SetUserHomeFolder(temp / "plainfile");
    EXPECT_EQ(GetDocumentsFolderPath(), "");
    SetUserHomeFolder("");
    EXPECT_EQ(GetCacheFolderPath(), "");
}
