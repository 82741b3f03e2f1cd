#pragma once
// FileDownloader: fetches one remote file into a local file on the calling thread and
// continues an interrupted transfer where it stopped. While a transfer is incomplete a small
// resume record beside the target keeps the server's Last-Modified value and the expected
// length; a later transfer appends to the partial file only when both still match and the
// server answers the range request with 206.
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Game
{
// How a network failure ended.
enum class WebStatus : int32_t
{
    kUnknown = 0,
    kConnectFailure = 1,
    kNameResolutionFailure = 2,
    kTimeout = 3,
    kReceiveFailure = 4,
    kConnectionClosed = 5,
    kProtocolError = 6,
    kSecureChannelFailure = 7,
};

// A network failure: status, and the HTTP status for a protocol error.
struct DownloadWebError : std::runtime_error
{
    DownloadWebError(const std::string& message, WebStatus status, int32_t httpStatus = 0)
        : std::runtime_error(message), status(status), httpStatus(httpStatus)
    {
    }
    WebStatus status;
    int32_t httpStatus;
};
// The target or its record cannot be read or written.
struct DownloadIoError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
// A failed body request, an unusable URL, a failed write, status 404, a missing URL list.
struct DownloadArgumentError : std::invalid_argument
{
    using std::invalid_argument::invalid_argument;
};

struct DownloadProgressArgs
{
    DownloadProgressArgs(int64_t total, int64_t done);
    int32_t Percent;
    int64_t Total;
    int64_t Done;
};

struct ResumeRecord
{
    std::string LastModified;
    int64_t Length = 0;
};

class FileDownloader
{
public:
    // Milliseconds for connecting and for a stalled body: 100 s, since a tenth of a second
    // would fail the queue's and the updater's downloads on any ordinary network.
    static constexpr int32_t kDefaultTimeoutMs = 100000;
    static constexpr size_t kBlockSize = 32768;

    // Returns when the body is complete or the transfer was cancelled; throws otherwise
    // (DownloadWebError, DownloadIoError, DownloadArgumentError).
    void Download(const std::string& url, const std::string& path);
    // Each URL in turn until one returns; the last error when all failed.
    void DownloadFromMirrors(const std::vector<std::string>* urls, const std::string& path);
    // The same on a detached worker thread; an error there is logged. The downloader must
    // outlive the work. False when no thread could be started.
    bool DownloadAsync(const std::string& url, const std::string& path);
    bool DownloadAsync(const std::vector<std::string>& urls, const std::string& path);
    // From any thread: the running transfer stops after its current block.
    void Cancel() { m_CancelRequested.store(true); }

    int32_t Timeout() const { return m_TimeoutMs; }
    void SetTimeout(int32_t ms) { m_TimeoutMs = ms; }

    // Run on the downloading thread.
    std::function<void(FileDownloader&, const DownloadProgressArgs&)> ProgressChanged;
    std::function<void(FileDownloader&)> Completed;

    static std::string ResumeRecordPath(const std::string& path);
    static bool HasResumeRecord(const std::string& path);
    // A missing or unreadable record is the empty record (empty text, length 0).
    static ResumeRecord ReadResumeRecord(const std::string& path);
    static void WriteResumeRecord(const std::string& path, const std::string& lastModified, int64_t length);
    static void DeleteResumeRecord(const std::string& path);
    // The record first, then the file; a missing file is no error.
    static void DeleteFileAndResumeRecord(const std::string& path);

private:
    std::atomic<bool> m_CancelRequested{false};
    int32_t m_TimeoutMs = kDefaultTimeoutMs;
};
} // namespace Game
