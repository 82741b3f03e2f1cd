#include "game/systems/downloads/DownloadQueue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/lua/LuaLog.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/Md5Hash.h"

namespace Game
{
DownloadQueue::DownloadQueue(std::string folder) : m_Folder(std::move(folder)) {}

DownloadQueue::~DownloadQueue() { StopAll(); }

void DownloadQueue::StopAll()
{
    Clear();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        worker = std::move(m_Worker);
    }
    if (worker.joinable())
        worker.join();
}

bool DownloadQueue::IsValidKey(const std::string& key)
{
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

DownloadTaskInfo DownloadQueue::Add(const std::string& key, const std::string& url)
{
    // The key names the file in the folder: only a digest text, so it never reaches outside.
    if (!IsValidKey(key))
    {
        LuaLog::Warning("DownloadQueue: refused the key '" + key + "': not an MD5 text");
        return DownloadTaskInfo();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it != m_Tasks.end())
        return it->second->info;
    auto task = std::make_shared<Task>();
    task->info.Key = key;
    task->info.Url = url;
    task->info.Path = (std::filesystem::path(m_Folder) / key).string();
    m_Tasks.emplace(key, task);
    return task->info;
}

bool DownloadQueue::Start(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it == m_Tasks.end() || !IsRestartable(it->second->info.State))
        return false;
    if (std::find(m_Queue.begin(), m_Queue.end(), it->second) == m_Queue.end())
        m_Queue.push_back(it->second);
    it->second->info.State = kDownloadQueued;
    EnsureWorkerLocked();
    return true;
}

void DownloadQueue::RemoveFromQueueLocked(const std::shared_ptr<Task>& task)
{
    m_Queue.erase(std::remove(m_Queue.begin(), m_Queue.end(), task), m_Queue.end());
}

bool DownloadQueue::Stop(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it == m_Tasks.end() || !IsActive(it->second->info.State))
        return false;
    it->second->info.State = kDownloadIdle;
    RemoveFromQueueLocked(it->second);
    EnsureWorkerLocked();
    return true;
}

bool DownloadQueue::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it == m_Tasks.end())
        return false;
    if (IsActive(it->second->info.State))
        it->second->info.State = kDownloadIdle;
    RemoveFromQueueLocked(it->second);
    m_Tasks.erase(it);
    EnsureWorkerLocked();
    return true;
}

void DownloadQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.clear();
    for (auto& [key, task] : m_Tasks)
        if (IsActive(task->info.State))
            task->info.State = kDownloadIdle;
    m_Tasks.clear();
}

bool DownloadQueue::TryGetInfo(const std::string& key, DownloadTaskInfo& info) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it == m_Tasks.end())
    {
        info = DownloadTaskInfo();
        return false;
    }
    info = it->second->info;
    return true;
}

bool DownloadQueue::TryGetError(const std::string& key, DownloadError& error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tasks.find(key);
    if (it == m_Tasks.end() || it->second->info.State != kDownloadFailed)
    {
        error = DownloadError();
        return false;
    }
    error = it->second->error;
    return true;
}

std::vector<DownloadTaskInfo> DownloadQueue::Tasks() const
{
    // Read under the lock: the worker and other threads change the map and the tasks meanwhile.
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<DownloadTaskInfo> out;
    out.reserve(m_Tasks.size());
    for (const auto& [key, task] : m_Tasks)
        out.push_back(task->info);
    return out;
}

int32_t DownloadQueue::AddTaskChanged(TaskHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int32_t token = m_NextHandlerToken++;
    if (handler)
        m_TaskChanged.emplace_back(token, std::move(handler));
    return token;
}

void DownloadQueue::RemoveTaskChanged(int32_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TaskChanged.erase(std::remove_if(m_TaskChanged.begin(), m_TaskChanged.end(),
                                       [token](const auto& entry) { return entry.first == token; }),
                        m_TaskChanged.end());
}

std::string DownloadQueue::ComputeMd5(const std::string& path, int64_t& length)
{
    length = 0;
    try
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::string();
        const auto size = std::filesystem::file_size(path);
        Md5Hash hash;
        const std::string hex = Md5Hash::ToHex(hash.ComputeHash(in));
        length = static_cast<int64_t>(size);
        return hex;
    }
    catch (const std::exception&)
    {
        length = 0;
        return std::string();
    }
}

std::string DownloadQueue::ComputeMd5(const std::string& path)
{
    int64_t ignored = 0;
    return ComputeMd5(path, ignored);
}

void DownloadQueue::EnsureWorkerLocked()
{
    if (m_WorkerRunning || m_Queue.empty())
        return;
    // A worker that found the queue empty has left its loop; only its thread is left to join.
    if (m_Worker.joinable())
        m_Worker.join();
    m_WorkerRunning = true;
    try
    {
        m_Worker = std::thread(&DownloadQueue::WorkerMain, this);
    }
    catch (const std::system_error& e)
    {
        m_WorkerRunning = false;
        LuaLog::Error(std::string("DownloadQueue: no worker thread: ") + e.what());
    }
}

void DownloadQueue::WorkerMain()
{
    while (ProcessNext())
    {
    }
}

void DownloadQueue::Raise(const DownloadTaskInfo& info)
{
    std::vector<std::pair<int32_t, TaskHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        handlers = m_TaskChanged;
    }
    const DownloadTaskArgs args{info};
    for (const auto& entry : handlers)
    {
        try
        {
            entry.second(*this, args);
        }
        catch (const std::exception& e)
        {
            LuaLog::Error(std::string("DownloadQueue: a task handler failed: ") + e.what());
        }
    }
}

bool DownloadQueue::ProcessNext()
{
    std::shared_ptr<Task> task;
    std::string key, url, path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Queue.empty())
        {
            m_WorkerRunning = false;
            return false;
        }
        task = m_Queue.front();
        m_Queue.erase(m_Queue.begin());
        task->info.State = kDownloadRunning;
        key = task->info.Key;
        url = task->info.Url;
        path = task->info.Path;
    }
    // Stopped, removed or cleared while it ran (the lock is not held during the transfer): the
    // outcome is not written over the idle state the caller was promised, nor reported.
    auto stillRunning = [&]() { return task->info.State == kDownloadRunning; };
    auto fail = [&](int32_t code, int32_t status, const std::string& message) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!stillRunning())
            return false;
        task->info.State = kDownloadFailed;
        task->error.Code = code;
        if (code != kDownloadErrorChecksum)
        {
            task->error.Status = status;
            task->error.Message = message;
        }
        return true;
    };
    auto complete = [&](int64_t length) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!stillRunning())
            return false;
        task->info.State = kDownloadCompleted;
        task->info.Total = task->info.Done = length;
        return true;
    };
    bool report = true;
    try
    {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) && !FileDownloader::HasResumeRecord(path))
        {
            int64_t length = 0;
            if (ComputeMd5(path, length) == key)
            {
                // Raised outside the lock, so a handler may call back into the queue.
                if (complete(length))
                {
                    DownloadTaskInfo snapshot;
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        snapshot = task->info;
                    }
                    Raise(snapshot);
                }
                return true;
            }
            std::filesystem::remove(path);
        }
        FileDownloader downloader;
        bool cancelled = false;
        downloader.ProgressChanged = [&](FileDownloader& self, const DownloadProgressArgs& args) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (IsActive(task->info.State))
            {
                task->info.Total = args.Total;
                task->info.Done = args.Done;
            }
            else
            {
                self.Cancel();
                cancelled = true;
            }
        };
        downloader.Completed = [](FileDownloader&) {};
        std::filesystem::create_directories(m_Folder);
        downloader.Download(url, path);
        if (cancelled)
            return true;
        int64_t length = 0;
        if (ComputeMd5(path, length) == key)
            report = complete(length);
        else
        {
            std::filesystem::remove(path, ec);
            report = fail(kDownloadErrorChecksum, 0, std::string());
        }
    }
    catch (const DownloadWebError& e)
    {
        report = fail(kDownloadErrorNetwork, static_cast<int32_t>(e.status), e.what());
    }
    catch (const std::exception& e)
    {
        // I/O errors and every other failure of the transfer end the task, not the worker.
        report = fail(kDownloadErrorIo, 0, e.what());
    }
    catch (...)
    {
        report = fail(kDownloadErrorIo, 0, "unknown failure");
    }
    if (report)
    {
        DownloadTaskInfo snapshot;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            snapshot = task->info;
        }
        Raise(snapshot);
    }
    return true;
}
} // namespace Game
