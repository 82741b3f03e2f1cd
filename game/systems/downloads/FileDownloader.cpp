/*
 * Fetches a remote file over HTTP into a local path and continues a partial file when a small
 * record beside it still matches the server. Each Download first asks for the expected length,
 * then makes a body request whose header callback decides between a fresh write, a ranged
 * continuation and a file that is already whole. The callbacks share the locals of Download: they
 * note a failure or a cancel there and stop the fetch, and the code after the fetch acts on it.
 * The record is written before the first body byte and removed after the last, so an interrupted
 * transfer leaves both pieces for the next call. The mirror and background variants end in this
 * same path.
 */
#include "game/systems/downloads/FileDownloader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/lua/LuaLog.h"
#include "game/systems/data/XmlNodes.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpConnection.h"
#include "platform/http/HttpFetch.h"

namespace Game
{
namespace
{
constexpr const char* kResumeSuffix = ".resume";
constexpr const char* kResumeTag = "resume";
constexpr const char* kResumeModifiedAttribute = "modified";
constexpr const char* kResumeLengthAttribute = "length";

// A failed transfer as the error its callers tell apart.
[[noreturn]] void ThrowTransferError(const std::string& url, const HttpFetchResult& result)
{
    // Stays unknown for codes the switch does not name; the message still carries the transfer's
    // own error text.
    WebStatus status = WebStatus::kUnknown;
    switch (static_cast<CURLcode>(result.curlCode))
    {
    // An unusable address is an argument error, not a network error, so these two throw at once
    // and never reach the status below.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        throw DownloadArgumentError("the address " + url + " cannot be used: " + result.error);
    case CURLE_COULDNT_CONNECT: status = WebStatus::kConnectFailure; break;
    case CURLE_COULDNT_RESOLVE_HOST: status = WebStatus::kNameResolutionFailure; break;
    case CURLE_OPERATION_TIMEDOUT: status = WebStatus::kTimeout; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: status = WebStatus::kConnectionClosed; break;
    case CURLE_RECV_ERROR: status = WebStatus::kReceiveFailure; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: status = WebStatus::kSecureChannelFailure; break;
    default: break;
    }
    throw DownloadWebError("the download of " + url + " failed: " + result.error, status);
}

// The error code overload does not throw: a path that cannot be examined counts as absent, and so
// does a directory.
bool TargetExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

int64_t TargetSize(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // On failure file_size yields the largest unsigned value, which would turn into -1 in the cast
    // below, so the error is tested first.
    if (ec)
        throw DownloadIoError("cannot read the size of " + path + ": " + ec.message());
    return static_cast<int64_t>(size);
}

// The open target of one transfer; closed on every way out.
struct DownloadTarget
{
    std::FILE* file = nullptr;
    ~DownloadTarget() { Close(); }
    void Close()
    {
        if (file != nullptr)
            std::fclose(file);
        // Clearing the pointer makes a second Close harmless; the destructor relies on this after
        // an explicit Close.
        file = nullptr;
    }
};
} // namespace

DownloadProgressArgs::DownloadProgressArgs(int64_t total, int64_t done) : Percent(100), Total(total), Done(done)
{
    // Nothing to fetch counts as all of it.
    if (total != 0)
    {
        // The division is done in double, so the product cannot overflow for large files. 50 of
        // 200 bytes gives 25, and 1 of 3 gives 33 because the cast drops the fraction.
        const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
        // Converting a double outside the int32_t range is undefined, so both ends are clamped
        // before the cast. Values above 100 are kept when done exceeds total.
        Percent = percent >= 2147483647.0 ? 2147483647 : percent <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(percent);
    }
}

std::string FileDownloader::ResumeRecordPath(const std::string& path) { return path + kResumeSuffix; }

bool FileDownloader::HasResumeRecord(const std::string& path) { return TargetExists(ResumeRecordPath(path)); }

// Both fields are set together after every check has passed, so a caller gets either a full record
// or the empty one, never a mixture.
ResumeRecord FileDownloader::ReadResumeRecord(const std::string& path)
{
    ResumeRecord record;
    std::ifstream in(ResumeRecordPath(path), std::ios::binary);
    if (!in)
        return record;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<XmlNode> node = XmlNode::Parse(text.str(), error);
    if (!node || node->tag != kResumeTag)
        return record;
    const std::string* modified = node->Attribute(kResumeModifiedAttribute);
    const std::string* length = node->Attribute(kResumeLengthAttribute);
    if (modified == nullptr || length == nullptr)
        return record;
    try
    {
        size_t used = 0;
        const long long value = std::stoll(*length, &used);
        // stoll stops at the first character that is not a digit: "12x" yields 12 with used at 2
        // while the text has 3 characters, so the record is rejected as damaged.
        if (used != length->size())
            return record;
        record.LastModified = *modified;
        record.Length = value;
    }
    catch (const std::exception&)
    {
    }
    return record;
}

void FileDownloader::WriteResumeRecord(const std::string& path, const std::string& lastModified, int64_t length)
{
    XmlNode node;
    node.tag = kResumeTag;
    node.attributes = {{kResumeModifiedAttribute, lastModified}, {kResumeLengthAttribute, std::to_string(length)}};
    std::ofstream out(ResumeRecordPath(path), std::ios::binary | std::ios::trunc);
    out << node.ToXml();
    // Closing flushes the buffered text, so the test below also catches a write that fails only at
    // that moment, such as on a full disk.
    out.close();
    if (!out)
        throw DownloadIoError("cannot write the resume record of " + path);
}

void FileDownloader::DeleteResumeRecord(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(ResumeRecordPath(path), ec);
    // Removing a record that does not exist sets no error, so callers need not check for one
    // first.
    if (ec)
        throw DownloadIoError("cannot delete the resume record of " + path + ": " + ec.message());
}

void FileDownloader::DeleteFileAndResumeRecord(const std::string& path)
{
    // With the record gone first, a failure to delete the file cannot leave a record that vouches
    // for its old bytes.
    DeleteResumeRecord(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec)
        throw DownloadIoError("cannot delete " + path + ": " + ec.message());
}

void FileDownloader::Download(const std::string& url, const std::string& path)
{
    // Drops a cancel left from an earlier transfer, which would otherwise stop this one at its
    // first block.
    m_CancelRequested.store(false);
    HttpUrl parsed;
    if (!ParseHttpUrl(url, parsed))
        throw DownloadArgumentError("the address " + url + " cannot be used: not an http or https URL");

    // The expected length comes from a request of its own, stopped at its headers.
    int64_t length = -1;
    HttpFetchOptions probe;
    probe.timeoutMs = m_TimeoutMs;
    // Returning false ends the fetch once the headers are in, so no body is read here. The status
    // is not examined; an error answer is dealt with by the body request. A length of -1 means the
    // size is unknown.
    probe.onResponse = [&length](const HttpFetchResponse& response) {
        length = response.contentLength;
        return false;
    };
    const HttpFetchResult probed = HttpFetch(url, probe);
    if (probed.kind == HttpFetchResult::kFailed)
        ThrowTransferError(url, probed);

    DownloadTarget target;
    // Holds the first reason a callback gave up. It is rethrown only after HttpFetch has returned,
    // so no exception has to travel through the transfer library.
    std::exception_ptr failure;
    int64_t startOffset = 0;
    int64_t done = 0;
    bool cancelled = false;
    bool needRange = false;
    bool complete = false;
    bool answered = false;
    std::string lastModified;

    auto openTarget = [&]() -> bool {
        // Append mode serves both cases: a continued file grows at its end, and for a fresh
        // transfer the old file has been deleted or was never there, so writing starts at byte 0.
        target.file = std::fopen(path.c_str(), "ab");
        if (target.file == nullptr)
        {
            failure = std::make_exception_ptr(DownloadArgumentError(
                "cannot write to " + std::filesystem::path(path).filename().string() + ": " + std::strerror(errno)));
            return false;
        }
        return true;
    };
    auto checkStatus = [&](const HttpFetchResponse& response) -> bool {
        if (response.status == 404)
        {
            failure = std::make_exception_ptr(DownloadArgumentError("the file " + url + " was not found"));
            return false;
        }
        if (response.status >= 400)
        {
            failure = std::make_exception_ptr(DownloadWebError(
                "the server answered " + std::to_string(response.status) + " for " + url, WebStatus::kProtocolError,
                response.status));
            return false;
        }
        return true;
    };
    // Cancel is tested on both sides of the write: the first test keeps a late block out of the
    // file, the second notices a Cancel made by the ProgressChanged handler itself.
    auto onData = [&](const uint8_t* bytes, size_t count) -> bool {
        if (m_CancelRequested.load())
        {
            cancelled = true;
            return false;
        }
        if (std::fwrite(bytes, 1, count, target.file) != count)
        {
            failure = std::make_exception_ptr(DownloadArgumentError(
                "cannot write to " + std::filesystem::path(path).filename().string() + ": " + std::strerror(errno)));
            return false;
        }
        // Starts from the resumed offset in a ranged transfer, so progress counts the whole file
        // and not just this request's share.
        done += static_cast<int64_t>(count);
        if (length >= 0 && ProgressChanged)
            ProgressChanged(*this, DownloadProgressArgs(length, done));
        if (m_CancelRequested.load())
        {
            cancelled = true;
            return false;
        }
        return true;
    };
    // Runs a callback step and turns anything it throws, including from a ProgressChanged handler,
    // into a stored failure and a false result, which stops the transfer.
    auto guarded = [&failure](auto&& step) -> bool {
        try
        {
            return step();
        }
        catch (...)
        {
            failure = std::current_exception();
            return false;
        }
    };

    HttpFetchOptions body;
    body.timeoutMs = m_TimeoutMs;
    body.onResponse = [&](const HttpFetchResponse& response) {
        answered = true;
        return guarded([&]() -> bool {
            // Checked before anything is deleted or written, so an error answer leaves an earlier
            // partial file and its record as they were.
            if (!checkStatus(response))
                return false;
            lastModified = response.lastModified;
            const ResumeRecord stored = ReadResumeRecord(path);
            // The bytes on disk are kept only if the length is known and both stored values equal
            // the server's current ones. A stored length of 1000 against a new 1200 means the
            // remote file changed, so everything starts over.
            if (length == -1 || stored.Length != length || stored.LastModified != lastModified)
                DeleteFileAndResumeRecord(path);
            // Written before the target is opened, so a transfer that breaks off at any later
            // point can be continued.
            WriteResumeRecord(path, lastModified, length);
            if (length >= 0 && TargetExists(path))
            {
                const int64_t size = TargetSize(path);
                // With 400 of 1000 bytes present this request is dropped before its body, and a
                // second one asks for the rest from offset 400. The target is not opened yet; the
                // ranged request does that.
                if (size < length)
                {
                    startOffset = size;
                    needRange = true;
                    return false;
                }
                // All bytes are already here, for instance when the last run ended before its
                // record was removed. Nothing is fetched, but the completion steps below still
                // run.
                if (size == length)
                {
                    startOffset = size;
                    complete = true;
                    return false;
                }
                // Longer than announced: appending would only grow a wrong file.
                DeleteFileAndResumeRecord(path);
                WriteResumeRecord(path, lastModified, length);
            }
            return openTarget();
        });
    };
    body.onData = [&](const uint8_t* bytes, size_t count) { return guarded([&] { return onData(bytes, count); }); };

    HttpFetchResult fetched = HttpFetch(url, body);
    // Tested before the fetch result, because a callback's own error is the real cause of a stop
    // it asked for.
    if (failure)
        std::rethrow_exception(failure);
    // A cancel is a normal return without Completed. The partial file and its record stay, so a
    // later call can continue from there.
    if (cancelled)
        return;
    // A body request that got no answer is a failed request, not a failed transfer.
    if (fetched.kind == HttpFetchResult::kFailed && !answered)
        throw DownloadArgumentError("the request for " + url + " failed: " + fetched.error);
    if (fetched.kind == HttpFetchResult::kFailed)
        ThrowTransferError(url, fetched);

    if (needRange)
    {
        done = startOffset;
        HttpFetchOptions ranged;
        ranged.timeoutMs = m_TimeoutMs;
        ranged.rangeStart = startOffset;
        ranged.onResponse = [&](const HttpFetchResponse& response) {
            return guarded([&]() -> bool {
                // 206 means the server honours the range and sends just the missing part. Any
                // other success status carries the file from byte 0, and appending that to the
                // partial file would corrupt it.
                if (response.status != 206)
                {
                    if (!checkStatus(response))
                        return false;
                    // The server sends the whole file: it replaces the partial one, and
                    // the record again describes what is being written.
                    DeleteFileAndResumeRecord(path);
                    WriteResumeRecord(path, lastModified, length);
                    startOffset = 0;
                    done = 0;
                }
                return openTarget();
            });
        };
        // The same write step serves both requests; its captures refer to locals of Download, so
        // it sees the offset set above and the target this request opens.
        ranged.onData = body.onData;
        fetched = HttpFetch(url, ranged);
        if (failure)
            std::rethrow_exception(failure);
        if (cancelled)
            return;
        if (fetched.kind == HttpFetchResult::kFailed)
            ThrowTransferError(url, fetched);
    }
    else if (complete)
        done = startOffset;

    // Flushes and releases the file before the handlers below run, so they can open it with its
    // full content.
    target.Close();
    // Throws while the record still exists, so the next call resumes from the bytes that did
    // arrive. With an unknown length there is nothing to compare against.
    if (length >= 0 && done < length)
        throw DownloadWebError("the connection closed before the whole of " + url + " arrived",
                               WebStatus::kConnectionClosed);
    // The last report is 100 percent in every case: for an unknown length both numbers are -1 and
    // their quotient is 1.
    if (ProgressChanged)
        ProgressChanged(*this, DownloadProgressArgs(length, length));
    // Gone before Completed runs, so a handler that calls HasResumeRecord finds the download
    // finished.
    DeleteResumeRecord(path);
    if (Completed)
        Completed(*this);
}

// Every mirror writes to the same path, so a later one continues a partial file from an earlier
// one if length and modification text agree. A cancelled Download returns normally, which also
// ends the loop.
void FileDownloader::DownloadFromMirrors(const std::vector<std::string>* urls, const std::string& path)
{
    if (urls == nullptr)
        throw DownloadArgumentError("no list of addresses was given");
    if (urls->empty())
        throw DownloadArgumentError("the list of addresses is empty");
    std::exception_ptr last;
    for (const std::string& url : *urls)
    {
        try
        {
            Download(url, path);
            return;
        }
        catch (...)
        {
            last = std::current_exception();
        }
    }
    // The empty list was refused above, so at least one attempt has failed and there is an error
    // to rethrow.
    std::rethrow_exception(last);
}

namespace
{
// True says that the thread started, not that the download succeeded. An exception leaving a
// thread function terminates the program, so errors are logged inside it.
template <class Work> bool StartDetachedDownload(Work work)
{
    try
    {
        std::thread([work]() {
            try
            {
                work();
            }
            catch (const std::exception& e)
            {
                LuaLog::Error(std::string("FileDownloader: background download failed: ") + e.what());
            }
        }).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace

bool FileDownloader::DownloadAsync(const std::string& url, const std::string& path)
{
    // The texts are captured by value because the caller's strings may be gone before the thread
    // uses them.
    return StartDetachedDownload([this, url, path]() { Download(url, path); });
}

bool FileDownloader::DownloadAsync(const std::vector<std::string>& urls, const std::string& path)
{
    // The pointer refers to the list copied into the closure, which lives as long as the work
    // does.
    return StartDetachedDownload([this, urls, path]() { DownloadFromMirrors(&urls, path); });
}
} // namespace Game
