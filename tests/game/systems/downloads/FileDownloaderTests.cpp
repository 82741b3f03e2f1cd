// The resumable file download against two loopback servers: lighttpd (real byte ranges,
// 206 and Last-Modified) and the Python test server's fault paths (ranges ignored, bodies
// cut, no length, a changed Last-Modified, 404).
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "game/systems/downloads/FileDownloader.h"
#include "platform/http/HttpFetch.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"
#include "tests/platform/http/LighttpdTestServer.h"

namespace
{
using namespace Game;
namespace fs = std::filesystem;

// Larger than the 50000-byte cut and the 70000-byte prefix used below, so either partial file
// leaves a real remainder to fetch.
constexpr size_t kFileSize = 200000;
// The date the fault server sends unless the query overrides it with modified=. Tests put this
// exact text into resume records, so it has to equal the server's header character for character.
const char* kFaultModified = "Mon, 07 Dec 2026 10:00:00 GMT";

// A file that cannot be opened reads as an empty string, so a missing target shows up as a
// mismatch with the source.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next step reads it.
void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// i * 7 alone would repeat every 256 bytes; adding i / 251 shifts each round, so byte 0 is 0 but
// byte 256 is 1. The whole sequence repeats only after 32128 bytes, so a block written at a
// slightly wrong offset does not compare equal.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Collects what a download reports through its callbacks. Watch captures it by reference, so it
// has to live as long as the downloader may still call back.
struct Observed
{
    std::vector<DownloadProgressArgs> progress;
    // A count rather than a flag, so a second Completed call would be noticed too.
    int completed = 0;
};

// Both servers serve the same folder, which lets one source file be fetched either way. GoogleTest
// builds a new fixture for each test, so the folders, the servers and the request count are not
// shared between tests.
class FileDownloaderTest : public ::testing::Test
{
protected:
    // The servers are members and already exist here, so the file is put into the folder they
    // serve afterwards. A server that reports an error ends the setup, and GoogleTest then skips
    // the test body.
    void SetUp() override
    {
        m_Source = Pattern(kFileSize);
        WriteAll(m_Served.Path() / "pack.bin", m_Source);
        ASSERT_EQ(m_Fault.Error(), "");
        ASSERT_EQ(m_Lighttpd.Error(), "");
        m_Target = (m_Work.Path() / "pack.bin").string();
    }

    // The query reaches the fault server only; with lighttpd it is dropped. Url(false,
    // "cut=50000") asks for /ranged/pack.bin?cut=50000 and Url(true) for /pack.bin.
    std::string Url(bool lighttpd, const std::string& query = "", const std::string& name = "pack.bin") const
    {
        return lighttpd ? m_Lighttpd.Url("/" + name) : m_Fault.Url("/ranged/" + name + (query.empty() ? "" : "?" + query));
    }
    // Takes the date from the response headers and returns false from the callback, because the
    // body is not wanted. The result stays empty when no response arrives or it carries no date.
    static std::string LastModified(const std::string& url)
    {
        HttpFetchOptions options;
        std::string modified;
        options.onResponse = [&modified](const HttpFetchResponse& response) {
            modified = response.lastModified;
            return false;
        };
        HttpFetch(url, options);
        return modified;
    }
    // Replaces both callbacks, so watching the same downloader again sends its later events to the
    // new record. That is required once the earlier Observed has gone out of scope.
    void Watch(FileDownloader& downloader, Observed& seen)
    {
        downloader.ProgressChanged = [&seen](FileDownloader&, const DownloadProgressArgs& args) {
            seen.progress.push_back(args);
        };
        downloader.Completed = [&seen](FileDownloader&) { ++seen.completed; };
    }
    // Reads the fault server's own request counter. The body may arrive in pieces, so the digits
    // are gathered before they are converted; an empty answer makes stoi throw and fails the test.
    // The expected totals below rely on this query not counting itself.
    int FaultRequests() const
    {
        std::string count;
        HttpFetchOptions options;
        options.onData = [&count](const uint8_t* bytes, size_t length) {
            count.append(reinterpret_cast<const char*>(bytes), length);
            return true;
        };
        HttpFetch(m_Fault.Url("/ranged/count"), options);
        return std::stoi(count);
    }

    // Has to be declared before the servers, which take its path in their initializers.
    // Destruction runs in reverse, so the servers go before the folder does.
    TestTempDir m_Served{"served"};
    // Kept apart from the served folder because the target has the same file name, pack.bin, and
    // would otherwise overwrite the source.
    TestTempDir m_Work{"download"};
    HttpTestServer m_Fault{false, m_Served.Path().string()};
    LighttpdTestServer m_Lighttpd{m_Served.Path().string()};
    std::string m_Source;
    std::string m_Target;
};

// The state of the target and its resume record before a download starts. Garbage bytes differ
// from the source, so any of them kept by mistake spoils the final comparison.
enum class Local
{
    kNone,
    kPrefix,  // the first bytes of the file, with a record matching the server
    kGarbage, // other bytes, with a record matching the server
    // The same garbage, with a recorded length one byte above the real one.
    kGarbageWrongLength,
    // The same garbage with the right length but a date the server never sends.
    kGarbageWrongModified,
    kComplete,
    // The whole source plus ten more bytes, with a record that gives the correct, shorter length.
    kLonger,
};
} // namespace

// Each case plants a local state, downloads over it and expects the exact source at the end.
// Whether the local bytes were reused is read from the first progress report, since the final file
// looks the same either way.
TEST_F(FileDownloaderTest, DownloadsAndResumesAgainstBothServers)
{
    struct Case
    {
        const char* label;
        bool lighttpd;
        const char* query;
        Local local;
        // The first progress report continues after the local bytes.
        bool resumes;
        // No body read at all: the first report is already the whole length.
        bool bodyless;
    };
    // Only the prefix cases may continue from the local bytes. With the garbage cases the record
    // or the server's answer rules that out, so the file has to be started again from byte 0.
    const Case cases[] = {
        {"fresh", true, "", Local::kNone, false, false},
        {"fresh", false, "", Local::kNone, false, false},
        {"resumed", true, "", Local::kPrefix, true, false},
        {"resumed", false, "", Local::kPrefix, true, false},
        {"range ignored", false, "ignore=1", Local::kGarbage, false, false},
        {"length changed", true, "", Local::kGarbageWrongLength, false, false},
        {"length changed", false, "", Local::kGarbageWrongLength, false, false},
        {"record changed", true, "", Local::kGarbageWrongModified, false, false},
        {"server's date changed", false, "modified=Tue,%2008%20Dec%202026%2010:00:00%20GMT", Local::kGarbage, false,
         false},
        {"no length", false, "nolength=1", Local::kGarbage, false, false},
        {"complete file", true, "", Local::kComplete, false, true},
        {"complete file", false, "", Local::kComplete, false, true},
        {"longer file", true, "", Local::kLonger, false, false},
        {"longer file", false, "", Local::kLonger, false, false},
    };
    // The progress checks at the end tell a resume from a restart only while kBlockSize is not
    // above this value; with a larger block one first report could satisfy both.
    const size_t prefix = 70000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.label) + (c.lighttpd ? " (lighttpd)" : " (fault server)"));
        // All cases share one target and the previous one leaves a complete file there, so without
        // this the fresh cases would not start from nothing.
        FileDownloader::DeleteFileAndResumeRecord(m_Target);
        const std::string url = Url(c.lighttpd, c.query);
        // The date from lighttpd has to be asked for, while the fault server's is fixed. In the
        // case with modified= in the query the record deliberately gets the fixed date, which no
        // longer matches what the server sends.
        const std::string modified = c.lighttpd ? LastModified(url) : kFaultModified;
        ASSERT_FALSE(modified.empty());
        const int64_t length = static_cast<int64_t>(kFileSize);
        switch (c.local)
        {
        case Local::kNone: break;
        case Local::kPrefix: WriteAll(m_Target, m_Source.substr(0, prefix)); break;
        case Local::kComplete: WriteAll(m_Target, m_Source); break;
        case Local::kLonger: WriteAll(m_Target, m_Source + "0123456789"); break;
        // Covers the three garbage states, which share the same 70000 bytes and differ only in the
        // record written next.
        default: WriteAll(m_Target, std::string(prefix, 'g')); break;
        }
        // A wrong length is recorded as 200001 against the served 200000. With no local file there
        // is no record either.
        if (c.local != Local::kNone)
            FileDownloader::WriteResumeRecord(m_Target, c.local == Local::kGarbageWrongModified ? "yesterday" : modified,
                                              c.local == Local::kGarbageWrongLength ? length + 1 : length);

        FileDownloader downloader;
        Observed seen;
        Watch(downloader, seen);
        downloader.Download(url, m_Target);

        EXPECT_EQ(ReadAll(m_Target), m_Source);
        // The record exists only for an unfinished file, so success has to remove it.
        EXPECT_FALSE(FileDownloader::HasResumeRecord(m_Target));
        EXPECT_EQ(seen.completed, 1);
        ASSERT_FALSE(seen.progress.empty());
        const DownloadProgressArgs& last = seen.progress.back();
        EXPECT_EQ(last.Percent, 100);
        // The query is a plain char pointer; wrapping it in a string compares the text instead of
        // the addresses.
        if (std::string(c.query) == "nolength=1")
        {
            // Without a length only the final report comes, as (-1, -1).
            EXPECT_EQ(seen.progress.size(), 1u);
            EXPECT_EQ(last.Total, -1);
            EXPECT_EQ(last.Done, -1);
            continue;
        }
        EXPECT_EQ(last.Total, length);
        EXPECT_EQ(last.Done, length);
        // Done counts from the start of the file, local bytes included. A resume therefore reports
        // more than 70000 at once, while a restart reports at most one block.
        const int64_t firstDone = seen.progress.front().Done;
        if (c.bodyless)
            EXPECT_EQ(seen.progress.size(), 1u);
        else if (c.resumes)
            EXPECT_GT(firstDone, static_cast<int64_t>(prefix));
        else
            EXPECT_LE(firstDone, static_cast<int64_t>(FileDownloader::kBlockSize));
    }
}

TEST_F(FileDownloaderTest, CompleteFileIsNotFetchedAgain)
{
    WriteAll(m_Target, m_Source);
    FileDownloader::WriteResumeRecord(m_Target, kFaultModified, static_cast<int64_t>(kFileSize));
    // Only the difference between two readings is compared, so earlier requests to the server do
    // not matter.
    const int before = FaultRequests();
    FileDownloader downloader;
    downloader.Download(Url(false), m_Target);
    // The length request and the body request, stopped at its headers; no range request.
    EXPECT_EQ(FaultRequests() - before, 2);
}

// The first download leaves a real partial file behind, and the later ones have to continue from
// it.
TEST_F(FileDownloaderTest, CutBodyKeepsFileAndRecordAndResumes)
{
    FileDownloader downloader;
    try
    {
        downloader.Download(Url(false, "cut=50000"), m_Target);
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test, so the handler below does not swallow it.
        FAIL() << "a cut body must fail";
    }
    catch (const DownloadWebError& e)
    {
        EXPECT_EQ(e.status, WebStatus::kConnectionClosed) << e.what();
    }
    // The bytes received before the cut stay on disk; they are what the next download builds on.
    EXPECT_EQ(fs::file_size(m_Target), 50000u);
    ASSERT_TRUE(FileDownloader::HasResumeRecord(m_Target));
    const ResumeRecord record = FileDownloader::ReadResumeRecord(m_Target);
    EXPECT_EQ(record.LastModified, kFaultModified);
    // The record holds the length of the whole file, 200000, not the 50000 bytes received so far.
    EXPECT_EQ(record.Length, static_cast<int64_t>(kFileSize));

    // The fault server goes first because it continues the state the cut really left. That round
    // completes the file, so the state for lighttpd is rebuilt by hand.
    for (bool lighttpd : {false, true})
    {
        if (lighttpd)
        {
            // The same partial state against the real server, with its date in the record.
            WriteAll(m_Target, m_Source.substr(0, 50000));
            FileDownloader::WriteResumeRecord(m_Target, LastModified(Url(true)), static_cast<int64_t>(kFileSize));
        }
        Observed seen;
        Watch(downloader, seen);
        downloader.Download(Url(lighttpd), m_Target);
        EXPECT_EQ(ReadAll(m_Target), m_Source);
        ASSERT_FALSE(seen.progress.empty());
        // Together the two bounds pin the first report to within one block after byte 50000, which
        // excludes both a restart and a skipped block.
        EXPECT_GT(seen.progress.front().Done, 50000);
        EXPECT_LE(seen.progress.front().Done, 50000 + static_cast<int64_t>(FileDownloader::kBlockSize));
    }
}

TEST_F(FileDownloaderTest, MissingFileAndUnusableAddressesAreArgumentErrors)
{
    FileDownloader downloader;
    for (const std::string& url : {Url(true, "", "nothing.bin"), Url(false, "", "nothing.bin")})
        EXPECT_THROW(downloader.Download(url, m_Target), DownloadArgumentError) << url;
    // A failed length request must not leave even an empty target behind.
    EXPECT_FALSE(fs::exists(m_Target));
    for (const char* url : {"ftp://127.0.0.1/pack.bin", "file:///etc/passwd", "not a url"})
        EXPECT_THROW(downloader.Download(url, m_Target), DownloadArgumentError) << url;
    // Nothing listens on port 1 of the loopback address.
    try
    {
        downloader.Download("http://127.0.0.1:1/pack.bin", m_Target);
        FAIL() << "no server there";
    }
    catch (const DownloadWebError& e)
    {
        // An address that is well formed but refuses the connection is a transfer error with a
        // status, unlike the argument errors above.
        EXPECT_EQ(e.status, WebStatus::kConnectFailure) << e.what();
    }
}

// The length request is answered and the body request is not: that is a failed body request,
// an argument error naming the address, not an error of the transfer.
TEST_F(FileDownloaderTest, AnUnansweredBodyRequestIsAnArgumentError)
{
    FileDownloader downloader;
    const std::string url = Url(false, "answer=1");
    try
    {
        downloader.Download(url, m_Target);
        FAIL() << "the body request got no answer";
    }
    catch (const DownloadArgumentError& e)
    {
        EXPECT_NE(std::string(e.what()).find(url), std::string::npos) << e.what();
    }
    // The server is new for this test, so the total can be compared directly. Exactly 2 also rules
    // out a retry.
    EXPECT_EQ(FaultRequests(), 2) << "the length request and the body request";
}

TEST_F(FileDownloaderTest, CancelKeepsThePartialFileForALaterResume)
{
    FileDownloader downloader;
    Observed seen;
    // Cancels from inside the first report, while Download is still running on the same call
    // stack.
    downloader.ProgressChanged = [&seen](FileDownloader& self, const DownloadProgressArgs& args) {
        seen.progress.push_back(args);
        self.Cancel();
    };
    downloader.Completed = [&seen](FileDownloader&) { ++seen.completed; };
    downloader.Download(Url(true), m_Target);
    // A cancelled download returns without throwing, yet does not count as completed.
    EXPECT_EQ(seen.completed, 0);
    ASSERT_EQ(seen.progress.size(), 1u);
    // The size on disk equals the last reported position, so a resume starts exactly where the
    // reports stopped.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(m_Target)), seen.progress[0].Done);
    EXPECT_TRUE(FileDownloader::HasResumeRecord(m_Target));

    Observed again;
    // Replaces the cancelling callback, which would stop the second run as well. Using the same
    // downloader shows that an earlier Cancel does not carry over.
    Watch(downloader, again);
    downloader.Download(Url(true), m_Target);
    EXPECT_EQ(ReadAll(m_Target), m_Source);
    EXPECT_EQ(again.completed, 1);
    EXPECT_GT(again.progress.front().Done, seen.progress[0].Done);
}

TEST_F(FileDownloaderTest, ResumesBeyondTwoGibibytes)
{
    // Sparse files: a served file of 2 GiB + 17 bytes and a partial copy of 2 GiB + 1.
    const int64_t partial = 2147483649LL;
    // Makes the served file 2147483649 + 16 = 2147483665 bytes long. Both numbers are beyond a
    // signed 32-bit integer, so a position narrowed on the way would ask for the wrong range.
    const std::string tail = "sixteen bytes!!!";
    {
        std::ofstream served(m_Served.Path() / "huge.bin", std::ios::binary);
        // Writing after a seek past the end leaves a gap that reads as zeros, so almost nothing
        // has to be written.
        served.seekp(partial);
        served << tail;
    }
    {
        std::ofstream local(m_Target, std::ios::binary);
        // One zero byte at the last position gives the file its full length, and it matches the
        // zeros of the served file.
        local.seekp(partial - 1);
        local.put('\0');
    }
    ASSERT_EQ(static_cast<int64_t>(fs::file_size(m_Target)), partial);
    const std::string url = Url(true, "", "huge.bin");
    FileDownloader::WriteResumeRecord(m_Target, LastModified(url), partial + static_cast<int64_t>(tail.size()));
    FileDownloader downloader;
    Observed seen;
    Watch(downloader, seen);
    downloader.Download(url, m_Target);
    EXPECT_EQ(seen.completed, 1);
    ASSERT_EQ(seen.progress.size(), 2u);
    // One block with just the tail: the range started at byte 2147483649.
    EXPECT_EQ(seen.progress[0].Done, partial + static_cast<int64_t>(tail.size()));
    // Reads only the tail; loading the file with ReadAll would take more than 2 GiB of memory.
    std::ifstream in(m_Target, std::ios::binary);
    in.seekg(partial);
    std::string got(tail.size(), '\0');
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(got, tail);
}

TEST_F(FileDownloaderTest, MirrorsAndTheBackgroundForm)
{
    FileDownloader downloader;
    EXPECT_THROW(downloader.DownloadFromMirrors(nullptr, m_Target), DownloadArgumentError);
    const std::vector<std::string> none;
    EXPECT_THROW(downloader.DownloadFromMirrors(&none, m_Target), DownloadArgumentError);
    // The first mirror answers 404 and the second refuses the connection. The expected type fits
    // the second failure, as a 404 alone gives a DownloadArgumentError.
    const std::vector<std::string> failing = {Url(false, "", "nothing.bin"), "http://127.0.0.1:1/x"};
    EXPECT_THROW(downloader.DownloadFromMirrors(&failing, m_Target), DownloadWebError);
    const std::vector<std::string> mirrors = {Url(false, "", "nothing.bin"), Url(true)};
    downloader.DownloadFromMirrors(&mirrors, m_Target);
    EXPECT_EQ(ReadAll(m_Target), m_Source);

    // Without this the background download would find a complete file and prove little.
    FileDownloader::DeleteFileAndResumeRecord(m_Target);
    // Declared before the downloader, so the mutex, the condition and the flag outlive it and its
    // callback.
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    FileDownloader background;
    background.Completed = [&](FileDownloader&) {
        std::lock_guard<std::mutex> lock(mutex);
        completed = true;
        done.notify_all();
    };
    ASSERT_TRUE(background.DownloadAsync(Url(false), m_Target));
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers a download that finishes before the wait begins. The time limit
    // turns a lost completion into a failure instead of a hang.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return completed; }));
    lock.unlock();
    EXPECT_EQ(ReadAll(m_Target), m_Source);
}

// 199 of 200 is 99.5 percent and gives 99, so rounding never shows 100 too early. An unknown total
// (-1) and an empty file (0) give 100 without a division by zero.
TEST(DownloadProgressArgsTest, PercentIsTruncated)
{
    struct Case
    {
        int64_t total, done;
        int32_t percent;
    };
    for (const Case& c : {Case{200, 1, 0}, Case{200, 199, 99}, Case{3, 2, 66}, Case{-1, -1, 100}, Case{0, 0, 100},
                          Case{10, 10, 100}})
        EXPECT_EQ(DownloadProgressArgs(c.total, c.done).Percent, c.percent) << c.total << " " << c.done;
}

TEST(ResumeRecordTest, UnreadableRecordsAreEmpty)
{
    TestTempDir dir("resume-record");
    const std::string path = (dir.Path() / "file").string();
    // In turn an empty file, cut XML, a foreign element, a missing length and a number with
    // trailing text. A single bad part empties the whole record: the readable date "a" is not kept
    // either.
    for (const char* text : {"", "<resume", "<other modified=\"a\" length=\"5\"/>", "<resume modified=\"a\"/>",
                             "<resume modified=\"a\" length=\"5x\"/>"})
    {
        WriteAll(FileDownloader::ResumeRecordPath(path), text);
        const ResumeRecord record = FileDownloader::ReadResumeRecord(path);
        EXPECT_EQ(record.LastModified, "") << text;
        EXPECT_EQ(record.Length, 0) << text;
    }
    // Quotes and angle brackets have to be escaped inside an XML attribute to survive the trip.
    // The length -1 has to come back as it is, too.
    FileDownloader::WriteResumeRecord(path, "a \"quoted\" <date>", -1);
    const ResumeRecord record = FileDownloader::ReadResumeRecord(path);
    EXPECT_EQ(record.LastModified, "a \"quoted\" <date>");
    EXPECT_EQ(record.Length, -1);
    // No file was ever created at this path, so deletion also has to cope with a record that
    // stands alone.
    FileDownloader::DeleteFileAndResumeRecord(path);
    EXPECT_FALSE(FileDownloader::HasResumeRecord(path));
}
