// The background download queue: verified files by MD5 key, failures recorded on the task
// while the worker goes on, stopping a running transfer, and the edge cases of its
// operations. Completion is awaited through TaskChanged, never by sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/systems/downloads/DownloadQueue.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/Md5Hash.h"
#include "platform/http/HttpFetch.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
using namespace Game;
namespace fs = std::filesystem;

// Byte i is 13 * i + i / 97 + seed, modulo 256. With seed 1, byte 0 is 1, byte 1 is 14 and byte 97
// is 1263 modulo 256 = 239. Without the i / 97 term the pattern would repeat every 256 bytes, and
// a block written at a wrong offset could leave the digest unchanged.
std::string QueuePattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 97 + static_cast<size_t>(seed)) & 0xff);
    return bytes;
}

// Besides describing real content, this makes well-formed keys for tasks that are meant to fail:
// any text gives 32 lowercase hex digits, the form the queue accepts.
std::string Md5Of(const std::string& bytes)
{
    Md5Hash hash;
    return Md5Hash::ToHex(hash.ComputeHash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Collects TaskChanged reports and lets the test wait for a number of them.
struct TaskLatch
{
    // Guards the list, which the queue's worker fills while the test thread waits on it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DownloadTaskInfo> seen;

    // Returns the handler's number, which RemoveTaskChanged takes. The handler keeps a pointer to
    // this latch, so the latch must stay alive as long as a report can still arrive.
    int32_t Attach(DownloadQueue& queue)
    {
        return queue.AddTaskChanged([this](DownloadQueue&, const DownloadTaskArgs& args) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(args.Info);
            changed.notify_all();
        });
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count is the total since the latch was attached, not the number of new reports.
        // Reports that came before the call satisfy it at once, so none is missed. The 60 seconds
        // only bound a hang; on a timeout the result is false.
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return seen.size() >= count; });
    }
};

class DownloadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Server.Error(), "");
        m_Bytes = QueuePattern(150000, 1);
        // The key is the MD5 of the content. The queue uses it both as the file's name in its
        // folder and as the checksum the download must match.
        m_Key = Md5Of(m_Bytes);
        std::ofstream(m_Served.Path() / "one.bin", std::ios::binary) << m_Bytes;
        m_Folder = (m_Work.Path() / "queue").string();
    }
    std::string Url(const std::string& name, const std::string& query = "") const
    {
        // A query is added only when there is one: "one.bin" with "hold=40000" becomes
        // /ranged/one.bin?hold=40000.
        return m_Server.Url("/ranged/" + name + (query.empty() ? "" : "?" + query));
    }
    // The counter is read from the server itself. Two equal readings show that nothing was
    // requested between them, so reading it must not count as a request.
    int Requests() const
    {
        std::string count;
        HttpFetchOptions options;
        options.onData = [&count](const uint8_t* bytes, size_t length) {
            count.append(reinterpret_cast<const char*>(bytes), length);
            return true;
        };
        HttpFetch(m_Server.Url("/ranged/count"), options);
        return std::stoi(count);
    }

    // The served directory is declared before the server that is given its path, so it exists
    // first and is removed last.
    TestTempDir m_Served{"queue-served"};
    TestTempDir m_Work{"queue-work"};
    HttpTestServer m_Server{false, m_Served.Path().string()};
    std::string m_Bytes, m_Key, m_Folder;
};
} // namespace

TEST_F(DownloadQueueTest, DownloadsAndVerifies)
{
    DownloadQueue queue(m_Folder);
    TaskLatch latch;
    // Attached before Start, because the worker may finish at any moment afterwards and a report
    // is not repeated for late handlers.
    latch.Attach(queue);
    // Adding only registers the task and fixes its path; nothing is transferred until Start.
    const DownloadTaskInfo added = queue.Add(m_Key, Url("one.bin"));
    EXPECT_EQ(added.State, kDownloadIdle);
    EXPECT_EQ(added.Path, (fs::path(m_Folder) / m_Key).string());
    ASSERT_TRUE(queue.Start(m_Key));
    ASSERT_TRUE(latch.WaitFor(1));
    EXPECT_EQ(latch.seen[0].Key, m_Key);
    EXPECT_EQ(latch.seen[0].State, kDownloadCompleted);
    EXPECT_EQ(latch.seen[0].Total, 150000);
    EXPECT_EQ(latch.seen[0].Done, 150000);
    int64_t length = 0;
    // The digest is computed again from the file on disk, so the check does not rest on the state
    // the queue reports.
    EXPECT_EQ(DownloadQueue::ComputeMd5(added.Path, length), m_Key);
    EXPECT_EQ(length, 150000);
    EXPECT_FALSE(FileDownloader::HasResumeRecord(added.Path));
    // A completed task cannot be started again.
    EXPECT_FALSE(queue.Start(m_Key));
}

TEST_F(DownloadQueueTest, PresentVerifiedFileNeedsNoRequest)
{
    fs::create_directories(m_Folder);
    // The finished file is placed under its key, where the queue looks for it. With a matching
    // digest the task completes without a transfer, yet still reports the full 150000 bytes as
    // done.
    std::ofstream(fs::path(m_Folder) / m_Key, std::ios::binary) << m_Bytes;
    const int before = Requests();
    DownloadQueue queue(m_Folder);
    // Handlers combine: each one added hears the report, one removed again does not.
    TaskLatch latch, removed, second;
    latch.Attach(queue);
    queue.RemoveTaskChanged(removed.Attach(queue));
    second.Attach(queue);
    queue.Add(m_Key, Url("one.bin"));
    ASSERT_TRUE(queue.Start(m_Key));
    ASSERT_TRUE(latch.WaitFor(1));
    EXPECT_EQ(latch.seen[0].State, kDownloadCompleted);
    EXPECT_EQ(latch.seen[0].Done, 150000);
    EXPECT_EQ(Requests(), before);
    // Handlers run in the order added: once the last has heard it, every one has.
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(second.seen[0].Key, m_Key);
    std::lock_guard<std::mutex> lock(removed.mutex);
    EXPECT_TRUE(removed.seen.empty());
}

TEST_F(DownloadQueueTest, FailuresEndTheTaskAndTheWorkerGoesOn)
{
    // A valid key that does not belong to the served content: the transfer of one.bin succeeds and
    // the checksum then fails.
    const std::string wrongKey = Md5Of("something else");
    const std::string missingKey = Md5Of("missing");
    const std::string refusedKey = Md5Of("refused");
    DownloadQueue queue(m_Folder);
    TaskLatch latch;
    latch.Attach(queue);
    queue.Add(wrongKey, Url("one.bin"));
    queue.Add(missingKey, Url("nothing.bin"));
    queue.Add(refusedKey, "http://127.0.0.1:1/nothing");
    // The good task is started last, so its completion shows that three failures in a row did not
    // end the worker.
    queue.Add(m_Key, Url("one.bin"));
    for (const std::string& key : {wrongKey, missingKey, refusedKey, m_Key})
        ASSERT_TRUE(queue.Start(key));
    ASSERT_TRUE(latch.WaitFor(4));
    // Reported in the order they were started.
    ASSERT_EQ(latch.seen.size(), 4u);
    EXPECT_EQ(latch.seen[0].Key, wrongKey);
    EXPECT_EQ(latch.seen[3].Key, m_Key);
    EXPECT_EQ(latch.seen[3].State, kDownloadCompleted);

    struct Case
    {
        const std::string& key;
        int32_t code;
    };
    // Each kind of failure has its own code: content that does not match its key, a file the
    // server does not have, and a server that cannot be reached.
    for (const Case& c : {Case{wrongKey, kDownloadErrorChecksum}, Case{missingKey, kDownloadErrorIo},
                          Case{refusedKey, kDownloadErrorNetwork}})
    {
        DownloadTaskInfo info;
        ASSERT_TRUE(queue.TryGetInfo(c.key, info));
        EXPECT_EQ(info.State, kDownloadFailed) << c.code;
        DownloadError error;
        ASSERT_TRUE(queue.TryGetError(c.key, error));
        EXPECT_EQ(error.Code, c.code);
    }
    DownloadError error;
    queue.TryGetError(refusedKey, error);
    // For a network failure the error also carries the web status, here a refused connection on
    // port 1.
    EXPECT_EQ(error.Status, static_cast<int32_t>(WebStatus::kConnectFailure));
    EXPECT_FALSE(error.Message.empty());
    // A file that fails its checksum is deleted at once.
    EXPECT_FALSE(fs::exists(fs::path(m_Folder) / wrongKey));
    // The variable still holds the refused task's error. The completed task has none, so the call
    // answers false and must also reset the variable, which the zero code below shows.
    EXPECT_FALSE(queue.TryGetError(m_Key, error));
    EXPECT_EQ(error.Code, 0);

    // A failed task can be started again.
    EXPECT_TRUE(queue.Start(wrongKey));
    // The latch already holds four reports, so the restarted task's own report is the fifth.
    ASSERT_TRUE(latch.WaitFor(5));
    EXPECT_EQ(latch.seen[4].State, kDownloadFailed);
}

TEST_F(DownloadQueueTest, OperationsOnKeysAndStates)
{
    DownloadQueue queue(m_Folder);
    // Each key breaks one rule: empty, too short, uppercase digits, a letter outside hex, and 33
    // characters instead of 32. A refused Add returns an info with an empty key and leaves no task
    // behind.
    for (const char* key : {"", "0123", "D41D8CD98F00B204E9800998ECF8427E", "g41d8cd98f00b204e9800998ecf8427e",
                            "d41d8cd98f00b204e9800998ecf8427e0"})
    {
        EXPECT_EQ(queue.Add(key, "http://127.0.0.1/x").Key, "") << key;
        EXPECT_FALSE(queue.Start(key)) << key;
    }
    EXPECT_TRUE(queue.Tasks().empty());

    const std::string other = Md5Of("other");
    queue.Add(m_Key, "http://first");
    // Adding a known key again returns the existing task with its first address; the second
    // address is ignored.
    EXPECT_EQ(queue.Add(m_Key, "http://second").Url, "http://first");
    queue.Add(other, "http://other");
    const std::vector<DownloadTaskInfo> tasks = queue.Tasks();
    ASSERT_EQ(tasks.size(), 2u);
    // The list is ordered by key, not by the order in which tasks were added.
    EXPECT_LT(tasks[0].Key, tasks[1].Key);

    DownloadTaskInfo info;
    EXPECT_FALSE(queue.TryGetInfo(Md5Of("unknown"), info));
    EXPECT_EQ(info.Key, "");
    DownloadError error;
    EXPECT_FALSE(queue.TryGetError(m_Key, error));
    // A task that was added but never started has nothing to stop, so it answers false just as an
    // unknown key does.
    EXPECT_FALSE(queue.Stop(m_Key));
    EXPECT_FALSE(queue.Stop(Md5Of("unknown")));
    EXPECT_FALSE(queue.Remove(Md5Of("unknown")));
    EXPECT_TRUE(queue.Remove(other));
    EXPECT_FALSE(queue.TryGetInfo(other, info));
    queue.Clear();
    EXPECT_TRUE(queue.Tasks().empty());
}

TEST_F(DownloadQueueTest, StopDuringATransferKeepsThePartialFile)
{
    const std::string path = (fs::path(m_Folder) / m_Key).string();
    {
        // The queue lives in its own scope so that its worker has ended before the partial file is
        // examined and a second queue opens the same folder.
        DownloadQueue queue(m_Folder);
        TaskLatch latch;
        latch.Attach(queue);
        queue.Add(m_Key, Url("one.bin", "hold=40000"));
        ASSERT_TRUE(queue.Start(m_Key));
        // The server holds the rest of the body until released: wait for its first bytes.
        DownloadTaskInfo info;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // TaskChanged is not raised for progress, so the byte count is polled. The deadline turns
        // a stalled server into a failed assertion instead of an endless loop.
        while (queue.TryGetInfo(m_Key, info) && info.Done < 40000 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_EQ(info.Done, 40000);
        EXPECT_EQ(info.State, kDownloadRunning);
        // Stop does not wait for the transfer: the task is idle again at once, while the worker is
        // still blocked on the held body.
        ASSERT_TRUE(queue.Stop(m_Key));
        ASSERT_TRUE(queue.TryGetInfo(m_Key, info));
        EXPECT_EQ(info.State, kDownloadIdle);
        // The release has to come before the scope ends. The queue's end waits for its worker, and
        // the worker cannot leave the transfer while the server holds the rest.
        HttpFetch(m_Server.Url("/release"), HttpFetchOptions());
        // The queue ends with its worker; a stopped task raises nothing.
        std::lock_guard<std::mutex> lock(latch.mutex);
        EXPECT_TRUE(latch.seen.empty());
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_LT(fs::file_size(path), 150000u);
    EXPECT_TRUE(FileDownloader::HasResumeRecord(path));

    // A new queue knows nothing of the stopped task; only the partial file and its resume record
    // carry over. This address has no hold, so the body can arrive without a release.
    DownloadQueue again(m_Folder);
    TaskLatch latch;
    latch.Attach(again);
    again.Add(m_Key, Url("one.bin"));
    ASSERT_TRUE(again.Start(m_Key));
    ASSERT_TRUE(latch.WaitFor(1));
    EXPECT_EQ(latch.seen[0].State, kDownloadCompleted);
    // The digest covers the whole file, so leftovers of the stopped transfer that did not fit the
    // rest would show here.
    EXPECT_EQ(DownloadQueue::ComputeMd5(path), m_Key);
}

// The engine's shut-down while a transfer is held by the server: StopAll drops every task and
// returns once the worker has ended, the transfer stopping at its next block; the queue then
// takes new tasks with a worker of its own.
TEST_F(DownloadQueueTest, StopAllEndsTheRunningTransferAndWaitsForTheWorker)
{
    const std::string path = (fs::path(m_Folder) / m_Key).string();
    DownloadQueue queue(m_Folder);
    TaskLatch latch;
    latch.Attach(queue);
    queue.Add(m_Key, Url("one.bin", "hold=40000"));
    ASSERT_TRUE(queue.Start(m_Key));
    DownloadTaskInfo info;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queue.TryGetInfo(m_Key, info) && info.Done < 40000 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(info.Done, 40000);

    // StopAll blocks until the worker has ended, and the worker waits for a release that this
    // thread sends further down. Called directly here, it would never return.
    std::thread stopper([&queue] { queue.StopAll(); });
    // The tasks go first; the worker is still in its held transfer until the server lets go.
    while (queue.TryGetInfo(m_Key, info) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // The task is already gone while the transfer is still held, which shows that StopAll drops
    // the tasks before it waits.
    EXPECT_FALSE(queue.TryGetInfo(m_Key, info));
    HttpFetch(m_Server.Url("/release"), HttpFetchOptions());
    // The join comes after the release and proves that StopAll returned. Only then is the file
    // examined, as the worker no longer writes to it.
    stopper.join();
    EXPECT_TRUE(queue.Tasks().empty());
    {
        std::lock_guard<std::mutex> lock(latch.mutex);
        EXPECT_TRUE(latch.seen.empty());
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_LT(fs::file_size(path), 150000u);

    // The same queue is used again, not a new one: its handler is still attached, and the first
    // report the latch sees belongs to this second run.
    queue.Add(m_Key, Url("one.bin"));
    ASSERT_TRUE(queue.Start(m_Key));
    ASSERT_TRUE(latch.WaitFor(1));
    EXPECT_EQ(latch.seen[0].State, kDownloadCompleted);
    EXPECT_EQ(DownloadQueue::ComputeMd5(path), m_Key);
}

TEST(DownloadQueueMd5Test, MatchesMd5sumAndReadsMissingFilesAsEmpty)
{
    TestTempDir dir("queue-md5");
    const fs::path path = dir.Path() / "data.bin";
    std::ofstream(path, std::ios::binary) << QueuePattern(12345, 7);
    // The system tool supplies the expected digest, so the result is checked against an
    // independent implementation. The quotes keep a path with spaces in one argument.
    const std::string command = "md5sum '" + path.string() + "'";
    std::string expected;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[128] = {};
        // The tool prints the digest first and the file name after it, so the first 32 characters
        // are taken. If the tool is absent nothing is read, and the length check below stops the
        // test.
        if (std::fgets(line, sizeof line, pipe))
            expected.assign(line, 32);
        pclose(pipe);
    }
    ASSERT_EQ(expected.size(), 32u) << "md5sum is needed for this test";
    int64_t length = 0;
    EXPECT_EQ(DownloadQueue::ComputeMd5(path.string(), length), expected);
    EXPECT_EQ(length, 12345);
    // The length still holds 12345 from the call above. A missing file must give an empty digest
    // and also set the length back to 0.
    EXPECT_EQ(DownloadQueue::ComputeMd5((dir.Path() / "missing").string(), length), "");
    EXPECT_EQ(length, 0);
}
