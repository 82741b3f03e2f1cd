// The client package updater: a package already present, a fresh verified download, free
// storage too small, a cancelled run, failures, package names per platform, clean-up of
// other versions and the 7z extraction (archives made with 7zz).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/systems/downloads/ClientUpdater.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/Md5Hash.h"
#include "platform/http/HttpFetch.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
using namespace Game;
namespace fs = std::filesystem;

// The digest is taken from the bytes in memory, so what a test expects does not depend on any file
// the updater wrote.
std::string UpdaterMd5(const std::string& bytes)
{
    Md5Hash hash;
    return Md5Hash::ToHex(hash.ComputeHash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The fixture keeps two directories apart: the server hands out files from one, and the updater
// writes its packages below the other. A package found in the update folder was therefore put
// there by a run or by the test itself.
class ClientUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A server that could not start reports it here. A fatal failure in SetUp keeps the test
        // body from running, so no test goes on to fail for a misleading reason.
        ASSERT_EQ(m_Server.Error(), "");
        m_Bytes.assign(120000, '\0');
        // The values wrap at 256 and start 5, 36, 67. The content is thus fixed from run to run
        // and covers every byte value, zero and line ends included, which is why the streams are
        // opened as binary.
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = static_cast<char>(i * 31 + 5);
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before any request can be made.
        std::ofstream(m_Served.Path() / "client.bin", std::ios::binary) << m_Bytes;
        // Only the path is set; the folder is not created. A download has to create it, and tests
        // that place files in it beforehand create it themselves.
        m_Folder = (m_Work.Path() / "update").string();
    }
    // The string table holds just the failure text. A failed download therefore shows "Download
    // failed", while the verifying status, having no entry, shows up as its bare key. Version 12
    // must agree with the number used in PackagePath.
    ClientUpdateRequest Request(const std::string& url, const std::string& md5) const
    {
        ClientUpdateRequest request;
        request.texts = std::make_shared<StringTable>(
            std::map<std::string, std::string>{{ClientUpdater::kDownloadFailedKey, "Download failed"}});
        request.version = 12;
        request.url = url;
        request.md5 = md5;
        request.folder = m_Folder;
        return request;
    }
    // Asks the server how many requests it has served. Reading the count must not raise it,
    // because a test compares two readings for equality.
    int Requests() const
    {
        std::string count;
        HttpFetchOptions options;
        // The body may arrive in several pieces, so they are gathered before the number is parsed.
        options.onData = [&count](const uint8_t* bytes, size_t length) {
            count.append(reinterpret_cast<const char*>(bytes), length);
            return true;
        };
        HttpFetch(m_Server.Url("/ranged/count"), options);
        return std::stoi(count);
    }
    // The result is read only after Join, when the worker has finished and the status, progress
    // and files no longer change. The updater can be run again afterwards, which the first test
    // does.
    int32_t Run(ClientUpdater& updater)
    {
        EXPECT_TRUE(updater.Start());
        updater.Join();
        EXPECT_FALSE(updater.IsRunning());
        return updater.GetResult();
    }
    std::string PackagePath(const ClientUpdater& updater) const
    {
        return m_Folder + "/" + updater.PackageName(12);
    }

    // Members are built in this order and destroyed in reverse. The server takes the served
    // directory's path in its constructor, so that directory has to come first, and it outlives
    // the server.
    TestTempDir m_Served{"updater-served"};
    TestTempDir m_Work{"updater-work"};
    HttpTestServer m_Server{false, m_Served.Path().string()};
    std::string m_Bytes, m_Folder;
};
} // namespace

TEST_F(ClientUpdaterTest, DownloadsVerifiesAndDoesNotLaunchHere)
{
    ClientUpdater updater;
    updater.SetRequest(Request(m_Server.Url("/ranged/client.bin"), UpdaterMd5(m_Bytes)));
    EXPECT_TRUE(updater.CanUpdate());
    // The run ends as failed even though the transfer and the digest are good, because the package
    // is not launched on this platform. Progress, total, status text and file size are what show
    // that the download itself worked.
    EXPECT_EQ(Run(updater), ClientUpdater::kFailed);
    EXPECT_DOUBLE_EQ(updater.Progress(), 1.0);
    EXPECT_EQ(updater.TotalBytes(), 120000);
    EXPECT_EQ(updater.StatusText(), ClientUpdater::kVerifyingKey);
    EXPECT_EQ(fs::file_size(PackagePath(updater)), 120000u);

    // Present and verified: no request at all.
    const int before = Requests();
    EXPECT_EQ(Run(updater), ClientUpdater::kFailed);
    EXPECT_EQ(Requests(), before);
    EXPECT_DOUBLE_EQ(updater.Progress(), 1.0);
}

TEST_F(ClientUpdaterTest, FailuresEndTheRun)
{
    struct Case
    {
        const char* label;
        std::string url, md5, status;
        bool fileStays;
    };
    // With a wrong digest the transfer completes, so the status stays at verifying. The other
    // three fail during the transfer and end with the table's text. Nothing is expected to listen
    // on port 1, so that connection is refused before a file appears.
    const Case cases[] = {
        {"wrong digest", m_Server.Url("/ranged/client.bin"), UpdaterMd5("other"), ClientUpdater::kVerifyingKey, false},
        {"missing", m_Server.Url("/ranged/nothing.bin"), UpdaterMd5(m_Bytes), "Download failed", false},
        {"cut", m_Server.Url("/ranged/client.bin?cut=1000"), UpdaterMd5(m_Bytes), "Download failed", true},
        {"no server", "http://127.0.0.1:1/client.bin", UpdaterMd5(m_Bytes), "Download failed", false},
    };
    for (const Case& c : cases)
    {
        ClientUpdater updater;
        // All cases share one folder and one package name. Without this, the partial file left by
        // the cut transfer would still be there for the next case.
        updater.ClearFolder(m_Folder);
        updater.SetRequest(Request(c.url, c.md5));
        EXPECT_EQ(Run(updater), ClientUpdater::kFailed) << c.label;
        EXPECT_EQ(updater.StatusText(), c.status) << c.label;
        // A cut transfer keeps its partial file for a resume; a wrong one is deleted.
        EXPECT_EQ(fs::exists(PackagePath(updater)), c.fileStays) << c.label;
    }
}

TEST_F(ClientUpdaterTest, TooLittleFreeStorageOrACancelStopsTheTransfer)
{
    ClientUpdater::Hooks small;
    // 1000 bytes free against a package of 120000 makes the space check fail.
    small.freeSpace = [](const std::string&) { return int64_t{1000}; };
    ClientUpdater updater(small);
    updater.SetRequest(Request(m_Server.Url("/ranged/client.bin"), UpdaterMd5(m_Bytes)));
    EXPECT_EQ(Run(updater), ClientUpdater::kNoSpace);
    // The file must exist, since file_size throws for a missing one. The space check comes with a
    // progress report, when the transfer has already begun, so a short file is left.
    EXPECT_LT(fs::file_size(PackagePath(updater)), 120000u);

    // The first report's space check (on the main thread) cancels the run: the next report
    // answers false and the run ends as cancelled.
    ClientUpdater::Hooks cancelling;
    // The hooks go into the updater's constructor, before there is an object to cancel. The hook
    // captures this pointer by reference, and it is filled in before the run starts.
    ClientUpdater* self = nullptr;
    bool onMain = false;
    // The check runs right here, on the calling thread, before the hook returns. The updater waits
    // for its answer, so a hook that merely stored the function would break that contract.
    cancelling.runOnMainAndWait = [&onMain](std::function<void()> check) {
        onMain = true;
        check();
    };
    // Reporting the largest possible space lets the check pass, which leaves the cancel as the
    // only reason for the run to end.
    cancelling.freeSpace = [&self](const std::string&) {
        self->Cancel();
        return INT64_MAX;
    };
    ClientUpdater cancelled(cancelling);
    self = &cancelled;
    // The run above left a partial package under the same name; removing it makes this run start
    // its own transfer.
    updater.ClearFolder(m_Folder);
    cancelled.SetRequest(Request(m_Server.Url("/ranged/client.bin"), UpdaterMd5(m_Bytes)));
    EXPECT_EQ(Run(cancelled), ClientUpdater::kCancelled);
    EXPECT_TRUE(onMain);
}

TEST_F(ClientUpdaterTest, PackageNamesAndOtherVersions)
{
    struct Case
    {
        int32_t platform;
        const char* name;
    };
    // The platform number picks the extension: none for 8, ".exe" for 2 and 7, ".apk" for 11. The
    // version is appended as it is.
    for (const Case& c : {Case{8, "client_package_12"}, Case{2, "client_package_12.exe"},
                          Case{7, "client_package_12.exe"}, Case{11, "client_package_12.apk"}})
    {
        ClientUpdater::Hooks hooks;
        hooks.platform = [&c] { return c.platform; };
        EXPECT_EQ(ClientUpdater(hooks).PackageName(12), c.name) << c.platform;
    }

    fs::create_directories(m_Folder + "/sub");
    for (const char* name : {"client_package_12", "client_package_120", "client_package_11", "notes.txt"})
        std::ofstream(m_Folder + "/" + name) << name;
    // Every path that contains the package's name stays: its resume record, and a package whose
    // name merely begins with it; other versions and other files go.
    const std::string record = FileDownloader::ResumeRecordPath(m_Folder + "/client_package_12");
    // This record's path contains client_package_11 and not client_package_12, so it has to go
    // together with its package.
    const std::string otherRecord = FileDownloader::ResumeRecordPath(m_Folder + "/client_package_11");
    std::ofstream(record) << "record";
    std::ofstream(otherRecord) << "record";
    ClientUpdater updater;
    updater.DeleteOtherPackages(12, m_Folder);
    for (const std::string& kept : {m_Folder + "/client_package_12", record, m_Folder + "/client_package_120"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_FALSE(fs::exists(otherRecord));
    for (const char* name : {"client_package_11", "notes.txt"})
        EXPECT_FALSE(fs::exists(m_Folder + "/" + name)) << name;
    // Folders are left to the folder predicate (none given here: all, when empty).
    EXPECT_FALSE(fs::exists(m_Folder + "/sub"));

    updater.ClearFolder(m_Folder);
    // Clearing removes the contents and keeps the folder itself: is_empty would throw if the
    // folder were gone.
    EXPECT_TRUE(fs::is_empty(m_Folder));
    // A folder that does not exist is no error.
    updater.ClearFolder(m_Folder + "/missing");
}

TEST_F(ClientUpdaterTest, VerifyPackageDeletesWhatDoesNotMatch)
{
    const std::string path = (m_Work.Path() / "package").string();
    std::ofstream(path, std::ios::binary) << m_Bytes;
    EXPECT_TRUE(ClientUpdater::VerifyPackage(path, UpdaterMd5(m_Bytes)));
    EXPECT_TRUE(fs::exists(path));
    // Only the last of the 32 characters is replaced, so a comparison that stopped early would
    // wrongly accept the file.
    EXPECT_FALSE(ClientUpdater::VerifyPackage(path, UpdaterMd5(m_Bytes).substr(0, 31) + "0"));
    EXPECT_FALSE(fs::exists(path));
    // The digest is right this time, but the file was deleted by the failed check. A missing
    // package answers false and does not throw.
    EXPECT_FALSE(ClientUpdater::VerifyPackage(path, UpdaterMd5(m_Bytes)));
}

TEST_F(ClientUpdaterTest, ExtractsA7zArchive)
{
    const fs::path source = m_Work.Path() / "source";
    fs::create_directories(source / "inner");
    std::ofstream(source / "a.txt") << "first file";
    std::ofstream(source / "inner" / "b.bin", std::ios::binary) << m_Bytes;
    const fs::path archive = m_Work.Path() / "archive.7z";
    // The command changes into the source folder first, so the archive stores the relative names
    // a.txt and inner/b.bin, and these reappear directly under the output folder.
    const std::string command = "cd '" + source.string() + "' && 7zz a -bd '" + archive.string() + "' a.txt inner >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "7zz (Debian package 7zip) is needed for this test";
    const fs::path out = m_Work.Path() / "out";
    ASSERT_TRUE(ClientUpdater::Extract7zArchive(archive.string(), out.string()));
    std::ifstream a(out / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "first file");
    EXPECT_EQ(fs::file_size(out / "inner" / "b.bin"), m_Bytes.size());
    // A missing archive is reported by the return value, even though the output folder already
    // holds files from the extraction above.
    EXPECT_FALSE(ClientUpdater::Extract7zArchive((m_Work.Path() / "missing.7z").string(), out.string()));
}

TEST_F(ClientUpdaterTest, NoLengthAndAPackageThatCannotStart)
{
    // No announced length: the only report is the end's (-1, -1), which reads as done.
    ClientUpdater updater;
    updater.SetRequest(Request(m_Server.Url("/ranged/client.bin?nolength=1"), UpdaterMd5(m_Bytes)));
    EXPECT_EQ(Run(updater), ClientUpdater::kFailed);
    EXPECT_DOUBLE_EQ(updater.Progress(), 1.0);
    EXPECT_EQ(updater.TotalBytes(), -1);
    // The announced total is -1 and progress reads as done either way, so the size on disk is what
    // proves the whole body arrived.
    EXPECT_EQ(fs::file_size(PackagePath(updater)), 120000u);

    // A desktop player whose verified package is no program: the run fails, never "started".
    ClientUpdater::Hooks hooks;
    hooks.platform = [] { return 2; };
    ClientUpdater desktop(hooks);
    desktop.SetRequest(Request(m_Server.Url("/ranged/client.bin"), UpdaterMd5(m_Bytes)));
    fs::create_directories(m_Folder);
    // The package is put in place with the right digest, so the run passes verification and
    // reaches the start step. Its patterned bytes are nothing the system can execute.
    std::ofstream(PackagePath(desktop), std::ios::binary) << m_Bytes;
    EXPECT_EQ(PackagePath(desktop), m_Folder + "/client_package_12.exe");
    EXPECT_EQ(Run(desktop), ClientUpdater::kFailed);
    EXPECT_DOUBLE_EQ(desktop.Progress(), 1.0);
}
