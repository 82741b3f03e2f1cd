// The persistent upload queue's push and pop against a bare SQLite insert and delete.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"

namespace
{
// Times a push followed by a pop, and next to it an insert and a delete of one row through
// prepared SQLite statements, both with the same 400-byte text. TempPath puts the process id in
// the file name and removes a leftover database with its -wal and -shm companions, so old rows
// can't slow a run or alter its result.
std::string TempPath(const char* name)
{
    std::string path = "/tmp/bench_" + std::string(name) + "_" + std::to_string(getpid()) + ".sqlite";
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    return path;
}

const std::string kText(400, 'e');

void BM_QueuePushPop(benchmark::State& state)
{
    PV::IOSKVFile::SetStorePath(TempPath("queue"));
    PV::IOSThreadSafeQueue queue;
    queue.Load();
    std::string out;
    for (auto _ : state)
    {
        queue.Push(kText, true);
        queue.Pop(out);
    }
}

void BM_BareSqliteInsertDelete(benchmark::State& state)
{
    std::string path = TempPath("bare");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // With WAL and synchronous=NORMAL a commit is not synced to disk by itself; syncing is left to
    // checkpoints.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES ('k', ?1)", -1, &ins, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM t WHERE key = 'k'", -1, &del, nullptr);
    for (auto _ : state)
    {
        // SQLITE_STATIC makes SQLite read the text in place, which requires that kText outlive its
        // use by the statement.
        sqlite3_bind_text(ins, 1, kText.data(), static_cast<int>(kText.size()), SQLITE_STATIC);
        sqlite3_step(ins);
        // A statement must be reset before it can be bound again in the next iteration.
        sqlite3_reset(ins);
        sqlite3_step(del);
        sqlite3_reset(del);
    }
    // Both statements are finalized first, since sqlite3_close refuses to close a connection that
    // still has some.
    sqlite3_finalize(ins);
    sqlite3_finalize(del);
    sqlite3_close(db);
}
}

BENCHMARK(BM_QueuePushPop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteInsertDelete)->Unit(benchmark::kMicrosecond);
