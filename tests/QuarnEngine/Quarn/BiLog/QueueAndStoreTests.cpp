/*
 * Checks the log, the mutex, the key-value store and the text queue that keeps its ring in that
 * store. IOSKVFile::Instance() is shared by the whole process, so a test first points it at its
 * own path and then builds queues, which read and write through it. The queue's state is its write
 * index, read index, capacity and one key per slot, so a new queue object on the same path
 * continues where another stopped. Several tests open the file a second time, or from a second
 * process, to prove that values reached storage.
 */
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <utility>

#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/QuarnEngine/Quarn/BiLog/BiLogTestSupport.h"

using PV::IOSKVFile;
using PV::IOSThreadSafeQueue;

TEST(PVLogTest, PrintFormatAndWrite)
{
    PV::Log* log = PV::Log::Instance();
    testing::internal::CaptureStdout();
    log->Print("%s", "abc");
    log->Write("not written: %d", 1);
    std::string out = testing::internal::GetCapturedStdout();
    // regex_match has to cover the whole captured output, so this also proves that Write sent
    // nothing to stdout.
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] abc\n)"))) << out;
    std::string formatted;
    log->Format(formatted, "%s", "abc");
    EXPECT_TRUE(std::regex_match(formatted, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]  abc)"))) << formatted;
    log->Format(formatted, "%s", std::string(2000, 'x').c_str());
    // The stamp "[YYYY-MM-DD HH:MM:SS]" takes 21 characters and two spaces follow it. The
    // 2000-character text is cut to 1023, which gives 1046 in total.
    EXPECT_EQ(formatted.size(), 21u + 2u + 1023u);
}

TEST(PVLogTest, FileLogWritesStampedLines)
{
    std::string path = (TestProcessTempDir() / "pvlog_test.log").string();
    {
        // The inner block destroys the log before the file is read, because the closing line is
        // the third of the expected three.
        PV::Log log(path);
        log.Write("value %d", 7);
    }
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("]  log file [" + path + "] open."), std::string::npos);
    EXPECT_NE(lines[1].find("]  value 7"), std::string::npos);
    EXPECT_NE(lines[2].find("closed."), std::string::npos);
}

TEST(PVMutexTest, TryLockFromAnotherThread)
{
    PV::IOSMutex mutex;
    mutex.Lock();
    // Starts as true, so a false afterwards can only come from TryLock. The join orders the
    // thread's write before the read below.
    bool got = true;
    std::thread([&] { got = mutex.TryLock(); }).join();
    EXPECT_FALSE(got);
    mutex.Unlock();
    // A successful TryLock takes ownership, so it needs an Unlock of its own before the mutex is
    // destroyed.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(KVFileTest, SetGetRemove)
{
    FreshStorePath("kv");
    IOSKVFile* kv = IOSKVFile::Instance();
    EXPECT_FALSE(kv->HasKey("a"));
    EXPECT_EQ(kv->Set("a", "1"), "");
    // Set answers the value it replaced, and an empty string when the key was new. Remove answers
    // in the same way, so HasKey is what tells an absent key from one with empty text.
    EXPECT_EQ(kv->Set("a", "2"), "1");
    EXPECT_EQ(kv->Get("a"), "2");
    EXPECT_EQ(kv->Remove("missing"), "");
    EXPECT_EQ(kv->Remove("a"), "2");
    EXPECT_FALSE(kv->HasKey("a"));
    // Keys and values are stored as given, quotes and control characters included.
    EXPECT_EQ(kv->Set("it's", "x'); DROP TABLE defaults; --"), "");
    EXPECT_EQ(kv->Get("it's"), "x'); DROP TABLE defaults; --");
    // The six bytes are a, 0x01, <, b, > and carriage return. The hex escape ends at '<', which is
    // no hex digit.
    EXPECT_EQ(kv->Set("raw", std::string("a\x01<b>\r", 6)), "");
    EXPECT_EQ(kv->Get("raw"), std::string("a\x01<b>\r", 6));
}

// Each value is a string object of the user defaults, on storage as soon as Set returns.
TEST(KVFileTest, ValuesAreStringsOfTheUserDefaults)
{
    const std::string path = FreshStorePath("kv-defaults");
    IOSKVFile* kv = IOSKVFile::Instance();
    kv->Set("kept", "1");
    kv->Set("gone", "2");
    kv->Remove("gone");
    // A separate reader of the same file sees what was written to storage, not what kv holds in
    // memory.
    NSUserDefaults onDisk(path);
    PlistValue value;
    ASSERT_TRUE(onDisk.objectForKey("kept", value));
    // Stops the test before the next line would dereference a null pointer.
    ASSERT_NE(value.AsString(), nullptr);
    EXPECT_EQ(*value.AsString(), "1");
    EXPECT_FALSE(onDisk.hasObjectForKey("gone"));
    // An object of another kind under a key is there, with no text.
    NSUserDefaults other(path);
    other.setInteger("number", 5);
    ASSERT_TRUE(other.synchronize());
    // Setting the path again comes after the other object has synchronized, so the reads below are
    // checked against a file holding both "number" and "kept".
    IOSKVFile::SetStorePath(path);
    EXPECT_TRUE(kv->HasKey("number"));
    EXPECT_EQ(kv->Get("number"), "");
    EXPECT_EQ(kv->Get("kept"), "1");
}

namespace
{
// An SQLite store as the earlier versions wrote it.
void WriteLegacyStore(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows)
{
    // A file left by an earlier run would already hold the table and make CREATE TABLE fail.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE defaults (key TEXT PRIMARY KEY, value TEXT NOT NULL)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    for (const auto& [key, value] : rows)
    {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO defaults VALUES (?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // A statement that is still open would make sqlite3_close refuse with SQLITE_BUSY.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}
}

// The first use moves the earlier store's values into the defaults, keeps what the defaults
// hold already and removes the store; a queue saved there loads with its texts.
TEST(KVFileTest, TheEarlierStoreIsMovedOnceIntoTheDefaults)
{
    const std::string path = FreshStorePath("kv-moved");
    const std::string legacy = (TestProcessTempDir() / "bilog_kv-moved.sqlite").string();
    {
        NSUserDefaults defaults(path);
        defaults.setString("both", "from the defaults");
        // "both" must be in the file before the move runs, otherwise there would be no conflict
        // between the two stores to decide.
        ASSERT_TRUE(defaults.synchronize());
    }
    // Write index 2 and read index 0 describe two waiting texts, in slots 0 and 1.
    WriteLegacyStore(legacy, {{IOSThreadSafeQueue::kWriteIndexKey, "2"},
                              {IOSThreadSafeQueue::kReadIndexKey, "0"},
                              {IOSThreadSafeQueue::kCapacityKey, "1024"},
                              {IOSThreadSafeQueue::SlotKey(0), "first"},
                              {IOSThreadSafeQueue::SlotKey(1), "second"},
                              {"both", "from the store"}});
    IOSKVFile::SetStorePath(path, legacy);
    IOSKVFile* kv = IOSKVFile::Instance();
    // This read is the first use and sets off the move, so the check that the old file is gone has
    // to follow it.
    EXPECT_EQ(kv->Get("both"), "from the defaults");
    EXPECT_FALSE(std::filesystem::exists(legacy));
    IOSThreadSafeQueue q;
    ASSERT_TRUE(q.Restore());
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "first");
    // On storage already, without another write: a fresh reader finds the moved values.
    NSUserDefaults onDisk(path);
    PlistValue value;
    ASSERT_TRUE(onDisk.objectForKey(IOSThreadSafeQueue::SlotKey(1), value));
    EXPECT_EQ(*value.AsString(), "second");
}

TEST(KVFileTest, AnUnreadableEarlierStoreIsKeptForTheNextStart)
{
    const std::string path = FreshStorePath("kv-damaged");
    const std::string legacy = (TestProcessTempDir() / "bilog_kv-damaged.sqlite").string();
    // 4096 bytes of 'x' carry no SQLite header, so the file cannot be read as a database. The
    // temporary stream closes it at the end of this statement.
    std::ofstream(legacy, std::ios::binary) << std::string(4096, 'x');
    IOSKVFile::SetStorePath(path, legacy);
    IOSKVFile* kv = IOSKVFile::Instance();
    EXPECT_FALSE(kv->HasKey("anything"));
    EXPECT_EQ(kv->Set("a", "1"), "");
    EXPECT_EQ(kv->Get("a"), "1");
    EXPECT_TRUE(std::filesystem::exists(legacy));
    std::remove(legacy.c_str());
}

TEST(QueueTest, FirstLoadStoresEmptyRing)
{
    FreshStorePath("q1");
    IOSThreadSafeQueue q;
    // Capacity stays 0 until Load has set up the ring.
    EXPECT_EQ(q.Capacity(), 0);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(q.Load());
    IOSKVFile* kv = IOSKVFile::Instance();
    EXPECT_EQ(kv->Get(IOSThreadSafeQueue::kWriteIndexKey), "0");
    EXPECT_EQ(kv->Get(IOSThreadSafeQueue::kReadIndexKey), "0");
    EXPECT_EQ(kv->Get(IOSThreadSafeQueue::kCapacityKey), "1024");
    EXPECT_TRUE(q.IsEmpty());
}

TEST(QueueTest, BadStoredIndicesStartEmptyRing)
{
    struct Case
    {
        const char* write;
        const char* read;
        const char* capacity;
    };
    // In turn: a capacity that is no number, a negative read index, a write index equal to the
    // capacity (the last valid one is 1023), a zero capacity and an empty capacity.
    const Case cases[] = {{"3", "1", "x"}, {"3", "-1", "1024"}, {"1024", "0", "1024"}, {"0", "0", "0"}, {"2", "1", ""}};
    for (const Case& c : cases)
    {
        FreshStorePath("q2");
        IOSKVFile* kv = IOSKVFile::Instance();
        kv->Set(IOSThreadSafeQueue::kWriteIndexKey, c.write);
        kv->Set(IOSThreadSafeQueue::kReadIndexKey, c.read);
        kv->Set(IOSThreadSafeQueue::kCapacityKey, c.capacity);
        kv->Set(IOSThreadSafeQueue::SlotKey(1), "left over");
        IOSThreadSafeQueue q;
        // Restore rejects the stored state, whereas Load falls back to an empty ring of 1024
        // slots.
        EXPECT_FALSE(q.Restore()) << c.capacity;
        EXPECT_TRUE(q.Load());
        EXPECT_EQ(q.Capacity(), 1024);
        EXPECT_EQ(q.Count(), 0);
        // Starting afresh resets the indices but leaves slot texts in the store; with a count of 0
        // they are not handed out.
        EXPECT_EQ(kv->Get(IOSThreadSafeQueue::SlotKey(1)), "left over");
    }
}

TEST(QueueTest, FullRingDropsOldest)
{
    FreshStorePath("q3");
    IOSThreadSafeQueue q;
    q.Load();
    // One slot stays free so that equal indices can mean empty, leaving room for 1023 texts. The
    // 1024th push, "t1023", therefore drops "t0" and its stored key.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(q.Push("t" + std::to_string(i), true));
    EXPECT_EQ(q.Count(), 1023);
    EXPECT_TRUE(q.IsFull());
    EXPECT_FALSE(IOSKVFile::Instance()->HasKey(IOSThreadSafeQueue::SlotKey(0)));
    // With false as the second argument a full ring refuses the text instead of dropping the
    // oldest.
    EXPECT_FALSE(q.Push("refused", false));
    EXPECT_EQ(q.Count(), 1023);
    std::string text;
    ASSERT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "t1");
}

TEST(QueueTest, IndicesWrapAndMissingSlot)
{
    FreshStorePath("q4");
    IOSThreadSafeQueue q;
    q.Load();
    std::string text;
    for (int i = 0; i < 1030; ++i)
    {
        ASSERT_TRUE(q.Push("x" + std::to_string(i), true));
        ASSERT_TRUE(q.Pop(text));
        ASSERT_EQ(text, "x" + std::to_string(i));
    }
    // Both indices have moved 1030 times, and 1030 - 1024 = 6.
    EXPECT_EQ(q.WriteIndex(), 6);
    EXPECT_EQ(q.ReadIndex(), 6);
    EXPECT_FALSE(q.Pop(text));
    // A Pop on an empty ring also clears the output, which still held "x1029".
    EXPECT_EQ(text, "");
    q.Push("gone", true);
    // The slot's text is taken away behind the queue's back. Pop still succeeds with an empty text
    // and moves on to 7, so a lost slot does not block the texts after it.
    IOSKVFile::Instance()->Remove(IOSThreadSafeQueue::SlotKey(6));
    EXPECT_TRUE(q.Pop(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(q.ReadIndex(), 7);
}

TEST(QueueTest, PushBeforeLoadKeepsStoredRing)
{
    FreshStorePath("q5");
    {
        IOSThreadSafeQueue q;
        q.Load();
        q.Push("a", true);
        q.Push("b", true);
    }
    IOSThreadSafeQueue q;
    // There is no Load before this Push. The stored indices must be picked up first, or "c" would
    // overwrite "a" in slot 0.
    EXPECT_TRUE(q.Push("c", true));
    EXPECT_EQ(q.Count(), 3);
    std::string text;
    for (const char* expected : {"a", "b", "c"})
    {
        ASSERT_TRUE(q.Pop(text));
        EXPECT_EQ(text, expected);
    }
}

// A child pushes five texts and is killed; the next process's queue sends them in order.
TEST(QueueTest, KilledProcessLosesNoText)
{
    // The path is fixed before the fork, so parent and child work on the same file.
    std::string path = FreshStorePath("q6");
    pid_t child = fork();
    if (child == 0)
    {
        PV::IOSKVFile::SetStorePath(path);
        IOSThreadSafeQueue q;
        q.Load();
        for (int i = 1; i <= 5; ++i)
            q.Push("event" + std::to_string(i), true);
        // SIGKILL cannot be caught: no destructor, exit handler or buffer flush runs, so just what
        // the pushes themselves put on storage survives.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    // The child must have ended before the parent opens the store. WTERMSIG below has a meaning
    // only once WIFSIGNALED is true.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    PV::IOSKVFile::SetStorePath(path);
    IOSThreadSafeQueue q;
    ASSERT_TRUE(q.Load());
    EXPECT_EQ(q.Count(), 5);
    std::string text;
    for (int i = 1; i <= 5; ++i)
    {
        ASSERT_TRUE(q.Pop(text));
        EXPECT_EQ(text, "event" + std::to_string(i));
    }
}
