/*
 * Checks the file helpers of base/FileUtilities.h against real files, directories, links, locks
 * and a pipe, made in a temporary directory that belongs to the running test. The fixture diverts
 * console output into one shared list, so a test can check both a call's result and whether the
 * failure was reported or kept quiet. That list, the output hook and the base directory outlive a
 * single test, which is why setup and teardown reset them. Within a test the steps build on each
 * other: file positions, files on disk and captured lines carry over from one check to the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "tests/base/BaseTestTempDir.h"

namespace
{
// One entry for each call of the console hook since the last clear. It sits outside the fixture
// because the hook is a plain function with no object to write to.
std::vector<std::string> g_Lines;

int CaptureConsoleInFileUtilities(int, const char* format, va_list args)
{
    // The arguments are valid only during this call, so the text is formatted here and stored, not
    // kept as format and list for later.
    g_Lines.push_back(VFormatString(format, args));
    return 0;
}

// An entry shorter than the prefix does not match, because compare() then sees different lengths.
int CountLinesStartingWith(const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : g_Lines)
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

// Uses EXPECT, not ASSERT, because ASSERT needs a function returning void. A failed read is
// recorded with its path, and the caller goes on to compare whatever text there is.
std::string ReadAll(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadWholeFile(text, path)) << path;
    return text;
}

class FileUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Lines.clear();
        SetConsoleOutputHook(CaptureConsoleInFileUtilities);
        // With an empty path, `m_Temp / "x"` would become "/x" and the tests would work in the
        // root of the file system. A fatal failure here keeps the test body from running.
        ASSERT_FALSE(m_Temp.Path().empty());
    }
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        // Without this, the next test would resolve relative paths against a directory that is
        // deleted together with this fixture.
        ClearBaseDirectory();
    }
    BaseTestTempDir m_Temp;
};
}

TEST_F(FileUtilitiesTest, OpenFailureIsReportedOnceUnlessSilenced)
{
    const std::string missing = m_Temp / "missing.bin";
    File file;
    EXPECT_FALSE(file.Open(missing, kFileReadMode, 0));
    EXPECT_EQ(g_Lines.size(), 1u);
    EXPECT_EQ(CountLinesStartingWith("Failed to open file at path: " + missing), 1);
    EXPECT_EQ(file.GetPath(), missing); // kept after a failure

    // The failed File is reused as it is: an open that fails leaves the object ready for another
    // try.
    g_Lines.clear();
    EXPECT_FALSE(file.Open(missing, kFileReadMode, kFileOpenSilent));
    EXPECT_TRUE(g_Lines.empty());

    // A mode outside the four is refused like a missing file.
    ASSERT_TRUE(WriteBytesToFile("abc", 3, m_Temp / "present"));
    // The file exists, so only the mode can make these opens fail; 4 and -1 lie just outside the
    // range on either side.
    EXPECT_EQ(OpenFileInMode(m_Temp / "present", 4), nullptr);
    EXPECT_EQ(OpenFileInMode(m_Temp / "present", -1), nullptr);
    EXPECT_FALSE(file.Open(m_Temp / "present", 7, 0));
    // The list was cleared before the silenced open, so the single entry comes from File::Open
    // with mode 7. The two OpenFileInMode calls added none.
    EXPECT_EQ(CountLinesStartingWith("Failed to open file at path: "), 1);
    // A directory is not a file.
    EXPECT_EQ(OpenFileInMode(m_Temp.Path(), kFileReadMode), nullptr);
}

TEST_F(FileUtilitiesTest, RetriedOpenWaitsOverFiveAttemptsQuietly)
{
    File file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(m_Temp / "missing.bin", kFileReadMode, kFileOpenSilent | kFileOpenRetry));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Five attempts have four pauses between them, 4 x 200 = 800 ms; the bound leaves 10 ms for
    // timer rounding. There is no upper bound, since a busy machine may take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(790)); // four pauses of 0.2 seconds
    EXPECT_TRUE(g_Lines.empty());
}

TEST_F(FileUtilitiesTest, WritesAndReadsMovePosition)
{
    const std::string path = m_Temp / "data.bin";
    File file;
    ASSERT_TRUE(file.Open(path, kFileWriteMode));
    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_TRUE(file.Write("", 0));
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_EQ(file.GetFileLength(), 5); // what was buffered counts
    // Overwrites bytes 2 and 3, turning "hello" into "heLLo", and leaves the position behind the
    // written bytes at 4 instead of returning to 5.
    EXPECT_TRUE(file.WriteAt(2, "LL", 2));
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(ReadAll(path), "heLLo");

    ASSERT_TRUE(file.Open(path, kFileAppendMode));
    EXPECT_EQ(file.GetPosition(), 5); // append starts at the end
    EXPECT_TRUE(file.Write("!", 1));
    EXPECT_EQ(file.GetPosition(), 6);
    file.Close();
    EXPECT_EQ(ReadAll(path), "heLLo!");

    ASSERT_TRUE(file.Open(path, kFileReadMode));
    char buffer[16] = {};
    EXPECT_EQ(file.ReadNext(buffer, 2), 2u);
    EXPECT_EQ(file.Read(2, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "LL");
    // Past the end: the bytes that exist, then 0 without an error.
    EXPECT_EQ(file.Read(4, buffer, 10), 2u);
    // The file holds the 6 bytes "heLLo!", so 10 bytes asked for at offset 4 yield "o!" and the
    // position stops at 6.
    EXPECT_EQ(std::string(buffer, 2), "o!");
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_EQ(file.ReadNext(buffer, 4), 0u);
    EXPECT_EQ(file.GetPosition(), 6);
    // Having met the end of the file does not stick: an earlier offset can be read again.
    EXPECT_EQ(file.Read(1, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "eLL");
    file.Close();
    EXPECT_TRUE(g_Lines.empty());
}

TEST_F(FileUtilitiesTest, ReadAndWriteMayAlternateOnOneFile)
{
    const std::string path = m_Temp / "rw.bin";
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, path));
    File file;
    ASSERT_TRUE(file.Open(path, kFileReadWriteMode));
    char buffer[4] = {};
    EXPECT_EQ(file.ReadNext(buffer, 3), 3u);
    // Reading "012" leaves the position at 3, so "ab" replaces "34" and the next read starts at 5
    // with "56". The caller makes no seek when switching between reading and writing; File has to
    // cope with that.
    EXPECT_TRUE(file.Write("ab", 2));
    EXPECT_EQ(file.ReadNext(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "56");
    EXPECT_EQ(file.GetPosition(), 7);
    file.Close();
    EXPECT_EQ(ReadAll(path), "012ab56789");
}

TEST_F(FileUtilitiesTest, FailedSeekMakesEveryPositionedCallSeek)
{
    // A pipe cannot seek: a read at the current position works there, any
    // other offset fails, and after that every positioned call tries to seek.
    const std::string fifo = m_Temp / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading alone waits until a writer exists. This descriptor holds both
    // ends on Linux, so neither it nor the File opened below blocks. It must stay open until the
    // File is done.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abcdefgh", 8), 8);

    File file;
    ASSERT_TRUE(file.Open(fifo, kFileReadMode));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(0, buffer, 3), 3u);
    // Offset 3 is where the first read ended, so no seek is needed and the pipe delivers the next
    // bytes.
    EXPECT_EQ(file.Read(3, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_EQ(file.Read(0, buffer, 1), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    // Six bytes have been consumed, so offset 6 would match the old position. It fails all the
    // same, because the position became unknown (-1) with the failed seek and is not assumed
    // again.
    EXPECT_EQ(file.Read(6, buffer, 1), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_FALSE(file.WriteAt(6, "x", 1));
    file.Close();
    close(writer);
    EXPECT_TRUE(g_Lines.empty());
}

TEST_F(FileUtilitiesTest, BadOffsetsAndUnopenedFilesFailCleanly)
{
    File file;
    char buffer[4];
    EXPECT_EQ(file.ReadNext(buffer, 4), 0u);
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    // Both read calls and both write calls report an unopened file, unlike the bad arguments
    // further down, which fail without a line.
    EXPECT_EQ(CountLinesStartingWith("Reading failed because the file was not opened"), 2);
    EXPECT_EQ(CountLinesStartingWith("Writing failed because the file was not opened"), 2);
    EXPECT_TRUE(file.Close());

    g_Lines.clear();
    ASSERT_TRUE(file.Open(m_Temp / "f", kFileWriteMode));
    EXPECT_FALSE(file.WriteAt(-1, "x", 1));
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.Read(-8, buffer, 4), 0u);
    EXPECT_EQ(file.ReadNext(nullptr, 4), 0u);
    EXPECT_FALSE(file.Write(nullptr, 4));
    // An absolute offset gets the file out of the unknown position left by the rejected -1: the
    // write lands at 0 and the position is 2 again.
    EXPECT_TRUE(file.WriteAt(0, "ok", 2));
    EXPECT_EQ(file.GetPosition(), 2);
    file.Close();
    EXPECT_TRUE(g_Lines.empty());
}

TEST_F(FileUtilitiesTest, OffsetsBeyondFourGigabytes)
{
    const std::string path = m_Temp / "sparse.bin";
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. The offset is
    // 5368709120; cut to 32 bits it would become 1073741824, and the size and position checks
    // would show it.
    const int64_t far = (int64_t)5 << 30;
    File file;
    ASSERT_TRUE(file.Open(path, kFileWriteMode));
    // The gap before the tail takes no disk blocks where sparse files are supported. A refusal
    // says something about the file system, not about the helpers, so the test is skipped.
    if (!file.WriteAt(far, "tail", 4))
        GTEST_SKIP() << "the temporary file system takes no 5 GiB sparse file";
    EXPECT_EQ(file.GetPosition(), far + 4);
    file.Close();
    EXPECT_EQ(GetFileSize(path), far + 4);

    ASSERT_TRUE(file.Open(path, kFileReadMode));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(far, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    EXPECT_EQ(file.GetFileLength(), far + 4);
    file.Close();
}

TEST_F(FileUtilitiesTest, WholeFileOperations)
{
    const std::string path = m_Temp / "whole.bin";
    // The zero byte in the middle shows that lengths are honoured and nothing stops at a
    // terminator; this is why the expected string is built with an explicit length of 7.
    ASSERT_TRUE(WriteBytesToFile("abc\0def", 7, path));
    EXPECT_EQ(GetFileSize(path), 7);
    EXPECT_EQ(ReadAll(path), std::string("abc\0def", 7));

    char bytes[8] = {};
    EXPECT_TRUE(ReadFileBytes(path, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "abc" + std::string(1, '\0'));
    EXPECT_TRUE(ReadFileBytes(path, bytes, 7));
    // The buffer has room for 8 bytes but the file has 7, and a partial read counts as failure.
    EXPECT_FALSE(ReadFileBytes(path, bytes, 8)); // longer than the file
    EXPECT_FALSE(ReadFileBytes(path, bytes, -1));
    EXPECT_FALSE(ReadFileBytes(m_Temp / "missing", bytes, 1));

    // Empty file: empty text, success.
    const std::string empty = m_Temp / "empty.bin";
    // A null pointer is accepted when the length is 0, and the file is still created.
    ASSERT_TRUE(WriteBytesToFile(nullptr, 0, empty));
    std::string text = "previous";
    EXPECT_TRUE(ReadWholeFile(text, empty));
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetFileSize(empty), 0);

    // Missing file or directory: false, and the text is left alone.
    text = "previous";
    EXPECT_FALSE(ReadWholeFile(text, m_Temp / "missing"));
    EXPECT_FALSE(ReadWholeFile(text, m_Temp.Path()));
    EXPECT_EQ(text, "previous");
    // A size of 0 therefore does not tell an empty file from a missing one or a directory.
    EXPECT_EQ(GetFileSize(m_Temp / "missing"), 0);
    EXPECT_EQ(GetFileSize(m_Temp.Path()), 0);

    // The one write helper that reports: its open failure.
    EXPECT_FALSE(WriteBytesToFile("x", 1, m_Temp / "no/such/dir/file"));
    // The list has not been cleared in this test, so a count of 1 also proves that the failed
    // reads of missing files above did not report an open failure.
    EXPECT_EQ(CountLinesStartingWith("Failed to open file at path: "), 1);
}

TEST_F(FileUtilitiesTest, HiddenNames)
{
    // Near misses stand beside the hits: "CVS" counts in any case but only as the whole name,
    // ".tmp" needs its dot, and "~" must be the last character.
    struct Case
    {
        const char* name;
        bool hidden;
    } cases[] = {
        {"", true},         {".hidden", true}, {"CVS", true},     {"cvs", true},    {"Cvs", true},
        {"cvsx", false},    {"b~", true},      {"a.TMP", true},   {".tmp", true},   {"x.tmpl", false},
        {"tmp", false},     {"data", false},   {"a~b", false},    {"file.tmp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHiddenFileName(c.name, strlen(c.name)), c.hidden) << "'" << c.name << "'";
    EXPECT_TRUE(IsHiddenFileName(nullptr, 3));
}

TEST_F(FileUtilitiesTest, ListDirectorySkipsHiddenNamesAndJoinsThePathAsPassed)
{
    const std::string folder = m_Temp / "list";
    ASSERT_TRUE(CreateDirectoryAtPath(folder));
    for (const char* name : {"CVS", "a.TMP", "b~", ".hidden", "x.tmpl", "data"})
        ASSERT_TRUE(WriteBytesToFile("1", 1, folder + "/" + name));
    ASSERT_TRUE(CreateDirectoryAtPath(folder + "/sub"));
    ASSERT_TRUE(WriteBytesToFile("1", 1, folder + "/sub/inner"));

    std::set<std::string> listed;
    // The trailing slash is not doubled in the results, and "sub" is listed without its content
    // "inner".
    ASSERT_TRUE(ListDirectory(folder + "/", listed));
    EXPECT_EQ(listed, (std::set<std::string>{folder + "/data", folder + "/sub", folder + "/x.tmpl"}));

    // Relative to the base directory, joined to the relative path.
    SetBaseDirectory(m_Temp.Path());
    listed.clear();
    ASSERT_TRUE(ListDirectory("list", listed));
    EXPECT_EQ(listed, (std::set<std::string>{"list/data", "list/sub", "list/x.tmpl"}));

    listed = {"kept"};
    // A failed listing leaves the caller's set as it was.
    EXPECT_FALSE(ListDirectory("missing", listed));
    EXPECT_EQ(listed, (std::set<std::string>{"kept"}));
}

TEST_F(FileUtilitiesTest, CreateDirectoryAtPath)
{
    EXPECT_TRUE(CreateDirectoryAtPath(m_Temp / "new"));
    EXPECT_TRUE(IsDirectoryAtPath(m_Temp / "new"));
    EXPECT_FALSE(IsFileAtPath(m_Temp / "new"));
    EXPECT_TRUE(CreateDirectoryAtPath(m_Temp / "new")); // already a directory
    ASSERT_TRUE(WriteBytesToFile("1", 1, m_Temp / "file"));
    EXPECT_TRUE(IsFileAtPath(m_Temp / "file"));
    EXPECT_FALSE(CreateDirectoryAtPath(m_Temp / "file"));
    // Missing parents are not created along the way.
    EXPECT_FALSE(CreateDirectoryAtPath(m_Temp / "missing/parent"));
    // A name of 300 characters exceeds the 255 bytes that common Linux file systems allow.
    EXPECT_FALSE(CreateDirectoryAtPath(m_Temp / std::string(300, 'n')));
}

TEST_F(FileUtilitiesTest, DeleteRemovesLinksButNotWhatTheyPointAt)
{
    const std::string outside = m_Temp / "outside";
    ASSERT_TRUE(CreateDirectoryAtPath(outside));
    ASSERT_TRUE(WriteBytesToFile("keep", 4, outside + "/precious"));

    const std::string doomed = m_Temp / "doomed";
    ASSERT_TRUE(CreateDirectoryAtPath(doomed));
    ASSERT_TRUE(CreateDirectoryAtPath(doomed + "/nested"));
    // A hidden file has to go too, or the directory would not be empty and could not be removed.
    // Deletion thus cannot rely on a listing that skips hidden names.
    ASSERT_TRUE(WriteBytesToFile("1", 1, doomed + "/nested/.hidden"));
    ASSERT_EQ(symlink(outside.c_str(), (doomed + "/link").c_str()), 0);
    // The target does not exist, so a check that follows the link would find nothing to delete.
    ASSERT_EQ(symlink((m_Temp / "nowhere").c_str(), (doomed + "/dangling").c_str()), 0);

    EXPECT_TRUE(DeleteFileOrDirectory(doomed));
    struct stat status;
    // lstat looks at the name itself; stat would follow it if it were a link.
    EXPECT_NE(lstat(doomed.c_str(), &status), 0);
    EXPECT_EQ(ReadAll(outside + "/precious"), "keep");

    // A link given directly is removed itself.
    ASSERT_EQ(symlink(outside.c_str(), (m_Temp / "direct").c_str()), 0);
    EXPECT_TRUE(DeleteFileOrDirectory(m_Temp / "direct"));
    EXPECT_TRUE(IsFileAtPath(outside + "/precious"));

    EXPECT_FALSE(DeleteFileOrDirectory(m_Temp / "missing"));
    EXPECT_TRUE(DeleteFileOrDirectory(outside + "/precious"));
    EXPECT_FALSE(IsFileAtPath(outside + "/precious"));
}

TEST_F(FileUtilitiesTest, InUseMeansLockedByAnotherHolder)
{
    const std::string folder = m_Temp / "folder";
    ASSERT_TRUE(CreateDirectoryAtPath(folder));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder)); // empty
    EXPECT_FALSE(IsFileOrDirectoryInUse(m_Temp / "missing"));

    const std::string file = folder + "/held.bin";
    ASSERT_TRUE(WriteBytesToFile("1", 1, file));
    EXPECT_FALSE(IsFileOrDirectoryInUse(file));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder));

    // Another open of the file holds an exclusive lock.
    const int holder = open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to one open of the file, so a second open conflicts with it even inside
    // the same process. That lets the test play the other holder without starting one. LOCK_NB
    // turns a conflict into a failure instead of a hang.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(IsFileOrDirectoryInUse(file));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder));
    // The locked file lies two levels below this directory, so the search goes down through
    // subdirectories.
    EXPECT_TRUE(IsFileOrDirectoryInUse(m_Temp.Path()));
    flock(holder, LOCK_UN);
    close(holder);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder));

    // A hidden file is not examined.
    const std::string hidden = folder + "/.held";
    ASSERT_TRUE(WriteBytesToFile("1", 1, hidden));
    const int hiddenHolder = open(hidden.c_str(), O_RDONLY);
    ASSERT_EQ(flock(hiddenHolder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder));
    close(hiddenHolder);

    // A link back to an ancestor does not make the walk endless.
    ASSERT_EQ(symlink(m_Temp.Path().c_str(), (folder + "/loop").c_str()), 0);
    // With two such links, a walk that followed them would double its paths at each level, so a
    // mere depth limit would not let it finish in reasonable time.
    ASSERT_EQ(symlink(m_Temp.Path().c_str(), (folder + "/loop2").c_str()), 0);
    EXPECT_FALSE(IsFileOrDirectoryInUse(m_Temp.Path()));
    EXPECT_TRUE(g_Lines.empty());
}

TEST_F(FileUtilitiesTest, RelativePathsResolveAgainstTheBaseDirectory)
{
    // Relies on no base directory being left over from an earlier test.
    EXPECT_EQ(MakeAbsolutePath("x/y"), "x/y"); // no base directory yet
    SetBaseDirectory(m_Temp.Path());
    EXPECT_EQ(GetBaseDirectory(), m_Temp.Path());
    EXPECT_EQ(MakeAbsolutePath("x/y"), m_Temp / "x/y");
    EXPECT_EQ(MakeAbsolutePath("/abs/y"), "/abs/y");
    // An empty path means the base directory itself, with no separator added.
    EXPECT_EQ(MakeAbsolutePath(""), m_Temp.Path());

    ASSERT_TRUE(WriteBytesToFile("rel", 3, "rel.txt"));
    EXPECT_TRUE(IsFileAtPath(m_Temp / "rel.txt"));
    EXPECT_TRUE(IsFileAtPath("rel.txt"));
    EXPECT_EQ(GetFileSize("rel.txt"), 3);
    EXPECT_TRUE(CreateDirectoryAtPath("sub"));
    EXPECT_TRUE(IsDirectoryAtPath(m_Temp / "sub"));

    // Renaming takes its paths as they are: relative ones are not joined to the base.
    EXPECT_FALSE(RenamePath("rel.txt", "renamed.txt"));
    EXPECT_TRUE(RenamePath(m_Temp / "rel.txt", m_Temp / "sub/renamed.txt"));
    EXPECT_TRUE(IsFileAtPath("sub/renamed.txt"));
    EXPECT_TRUE(DeleteFileOrDirectory("sub"));
    EXPECT_FALSE(IsDirectoryAtPath(m_Temp / "sub"));

    ClearBaseDirectory();
    EXPECT_EQ(GetBaseDirectory(), "");
}
