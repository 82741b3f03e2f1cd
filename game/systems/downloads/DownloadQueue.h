#pragma once
// DownloadQueue: downloads files named by the lowercase hexadecimal MD5 of their content
// into one folder on a worker thread of its own, one at a time in the order they were
// started. A file is accepted only when its MD5 equals its key. Every processed task is
// reported through TaskChanged on the worker thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Game
{
enum DownloadTaskState : int32_t
{
    kDownloadIdle = 0,
    kDownloadQueued = 1,
    kDownloadRunning = 2,
    kDownloadCompleted = 3,
    kDownloadFailed = 4,
};

enum DownloadErrorCode : int32_t
{
    kDownloadErrorNone = 0,
    kDownloadErrorNetwork = 1,
    // Also every other failure of a transfer (a failed write, status 404, an unusable URL).
    kDownloadErrorIo = 2,
    kDownloadErrorChecksum = 3,
};

struct DownloadTaskInfo
{
    std::string Key, Url, Path;
    int32_t State = 0;
    int64_t Total = 0, Done = 0;
};

struct DownloadError
{
    int32_t Code = 0, Status = 0;
    std::string Message;
};

struct DownloadTaskArgs
{
    DownloadTaskInfo Info;
};

class DownloadQueue
{
public:
    typedef std::function<void(DownloadQueue&, const DownloadTaskArgs&)> TaskHandler;

    explicit DownloadQueue(std::string folder);
    // Stops every task and waits for the worker.
    ~DownloadQueue();
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // An existing task's snapshot unchanged, else a new idle task. A key that is not 32
    // lowercase hexadecimal digits is refused: the default snapshot, nothing added.
    DownloadTaskInfo Add(const std::string& key, const std::string& url);
    // Queues an idle or failed task.
    bool Start(const std::string& key);
    // Brings a queued or running task back to idle; a running transfer stops at its next block.
    bool Stop(const std::string& key);
    bool Remove(const std::string& key);
    void Clear();
    // Clear, then waits for the worker: a running transfer ends at its next block (the
    // destructor and the engine's shut-down). Tasks added later start a new worker.
    void StopAll();
    bool TryGetInfo(const std::string& key, DownloadTaskInfo& info) const;
    // Only for a failed task.
    bool TryGetError(const std::string& key, DownloadError& error) const;
    // A snapshot of every task, in key order.
    std::vector<DownloadTaskInfo> Tasks() const;
    // TaskChanged: every added handler is called, in the order added, on the worker thread
    // and outside the queue's lock. Add answers the token that removes that handler again.
    int32_t AddTaskChanged(TaskHandler handler);
    void RemoveTaskChanged(int32_t token);

    // 32 lowercase hexadecimal digits; the empty text (and length 0) when the file cannot be read.
    static std::string ComputeMd5(const std::string& path, int64_t& length);
    static std::string ComputeMd5(const std::string& path);
    static bool IsValidKey(const std::string& key);

private:
    struct Task
    {
        DownloadTaskInfo info;
        DownloadError error;
    };
    static bool IsRestartable(int32_t state) { return (state & ~4) == 0; }
    static bool IsActive(int32_t state) { return state == kDownloadQueued || state == kDownloadRunning; }

    void EnsureWorkerLocked();
    void WorkerMain();
    bool ProcessNext();
    void Raise(const DownloadTaskInfo& info);
    void RemoveFromQueueLocked(const std::shared_ptr<Task>& task);

    std::string m_Folder;
    mutable std::mutex m_Mutex;
    std::map<std::string, std::shared_ptr<Task>> m_Tasks;
    std::vector<std::shared_ptr<Task>> m_Queue;
    std::thread m_Worker;
    bool m_WorkerRunning = false;
    std::vector<std::pair<int32_t, TaskHandler>> m_TaskChanged;
    int32_t m_NextHandlerToken = 1;
};
} // namespace Game
