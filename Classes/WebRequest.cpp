/*
 * Runs downloads for the engine on the main thread: HTTP addresses go through an HttpConnection,
 * file: addresses are read piece by piece from local disk. Creating a request builds an iPhoneWWW,
 * whose constructor starts a delegate; the delegate gathers the bytes and reports response, data
 * and end back through static functions that update the request's state. Nothing advances by
 * itself: a background thread queues WebRequestPoll on the main queue while requests are alive,
 * and that call steps the file transfers and then the HTTP layer. The byte buffer is shared with a
 * stream reader on another thread, so it grows only under the request's partial-data lock.
 */
#include "Classes/WebRequest.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "Runtime/Core/SystemClock.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "platform/uikit/RunLoop.h"

namespace
{
const char* const kVersionHeader = "X-Movra-Version";
const char* const kVersionValue = "2.6.3r1";

// Requests alive; while there are any, a pump queues one poll at a time on the main queue.
std::atomic<int> g_LiveRequests{0};
std::atomic<bool> g_PollQueued{false};

// The pump's thread is stopped and joined at exit, before the main run loop goes away.
class Pump
{
public:
    Pump() : m_Thread([this] { Body(); }) {}
    ~Pump()
    {
        // The flag has to be set before the join, or Body would loop forever and the join would
        // never return. The wait is about one sleep of Body at the longest.
        m_Stop.store(true);
        m_Thread.join();
    }

private:
    void Body()
    {
        while (!m_Stop.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (g_LiveRequests.load() == 0)
                continue;
            bool expected = false;
            // Only the change from false to true queues a poll, so a slow main thread finds one
            // poll waiting and not one for every 5 ms that passed.
            if (g_PollQueued.compare_exchange_strong(expected, true))
                DispatchMainAsync([] {
                    // Cleared before the poll runs, so the pump can queue the next one while this
                    // one is still working.
                    g_PollQueued.store(false);
                    WebRequestPoll(0);
                });
        }
    }

    std::atomic<bool> m_Stop{false};
    // Declared last: members are initialised in order, and the thread reads m_Stop as soon as it
    // starts.
    std::thread m_Thread;
};

// The first request starts the pump; later calls find the static already made.
void EnsurePump()
{
    // The run loop first, so that it outlives the pump.
    RunLoop::Main();
    static Pump pump;
}

// File transfers with a step to make, in the order they started (main thread only).
std::vector<MovraWWWConnectionDelegate*>& FileTransfers()
{
    static std::vector<MovraWWWConnectionDelegate*> transfers;
    return transfers;
}

// Does nothing when the delegate is not in the list, which happens when a transfer has ended and
// its delegate is destroyed later.
void ForgetFileTransfer(MovraWWWConnectionDelegate* delegate)
{
    std::vector<MovraWWWConnectionDelegate*>& transfers = FileTransfers();
    transfers.erase(std::remove(transfers.begin(), transfers.end(), delegate), transfers.end());
}

// Bytes a file transfer hands over per poll, so that a reader sees the file arrive.
constexpr size_t kFileStepBytes = 16384;

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The digit's value from 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The local path of a file: address ("file:///path" or "file://localhost/path"), or empty with
// the reason it cannot be read. Only the application's own folder may be read: an address a
// server or a player handed to a script must not reach the user's other files.
std::string FilePathOfUrl(const std::string& url, std::string& refusal)
{
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0)
    {
        rest.erase(0, 2);
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (!host.empty() && !StartsWithNoCase(host, "localhost"))
        {
            refusal = "A file address names another host: " + url;
            return std::string();
        }
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // Cut before the escapes are decoded, so that a %3F or %23 in a file name stays part of the
    // name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0)
        {
            path.push_back(static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2])));
            i += 2;
        }
        else
            path.push_back(rest[i]);
    }
    // An escape of %00 decodes to a zero byte, at which the C calls below would end the path
    // early; such an address is refused, as are relative paths.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    {
        refusal = "A file address needs an absolute path: " + url;
        return std::string();
    }
    char resolved[PATH_MAX];
    char root[PATH_MAX];
    // realpath resolves links and ".." steps and fails for a file that does not exist. The folder
    // goes through it as well, so the comparison below sees two paths of the same form.
    if (realpath(path.c_str(), resolved) == nullptr)
    {
        refusal = "The file could not be opened: " + path;
        return std::string();
    }
    const std::string folder = GetApplicationFolder();
    if (folder.empty() || realpath(folder.c_str(), root) == nullptr)
    {
        refusal = "A file address can be read only inside the application's folder: " + path;
        return std::string();
    }
    const std::string inside = resolved, base = root;
    // A matching prefix is not enough: with the folder "/app", "/app2/x" also begins with it, but
    // its next character is '2' and not a slash. The folder itself is refused by the size test. A
    // base that ends in a slash, as the root does, needs no further separator.
    if (inside.size() <= base.size() || inside.compare(0, base.size(), base) != 0 ||
        (base.back() != '/' && inside[base.size()] != '/'))
    {
        refusal = "A file address can be read only inside the application's folder: " + path;
        return std::string();
    }
    return inside;
}

std::vector<std::pair<std::string, std::string>> HeaderList(const WWW::Headers& headers)
{
    return std::vector<std::pair<std::string, std::string>>(headers.begin(), headers.end());
}
} // namespace

namespace
{
// A coroutine that yields a WWW resumes through the request's when-done check.
bool WaitForRequest(void* request, MovraBehaviour* behaviour, NativeCoroutine* record,
                    void (*continueCall)(Object*, void*), void (*cleanup)(void*))
{
    // False tells the caller that no wait was registered.
    if (request == nullptr || behaviour == nullptr)
        return false;
    static_cast<WWW*>(request)->CallWhenDone(continueCall, behaviour, record, cleanup);
    return true;
}

const CoroutineWebRequestHooks kCoroutineWebRequests = {&WaitForRequest, &WWW::WhenDoneCheck};

// Function pointers do not convert between return types, so this wrapper turns the iPhoneWWW
// pointer into the WWW pointer the engine's hook expects.
WWW* CreateShellWWW(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers, bool cached,
                    int32_t cacheVersion, uint32_t crc)
{
    return WWWImpl::InitWWW(url, postData, postLength, headers, cached, cacheVersion, crc);
}
} // namespace

void InstallWebRequests()
{
    SetWWWCreateFunction(&CreateShellWWW);
    SetCoroutineWebRequestHooks(&kCoroutineWebRequests);
}

// ---------------------------------------------------------------- delegate

MovraWWWConnectionDelegate::MovraWWWConnectionDelegate(iPhoneWWW* udata, const HttpRequest& request) : m_Udata(udata)
{
    // A file transfer only registers itself here. A refusal is stored, not reported, because the
    // request is still inside its own constructor and does not have its delegate pointer yet. A
    // POST to a file address takes the HTTP path.
    if (StartsWithNoCase(request.url, "file:") && request.method != "POST")
    {
        // The platform's URL connection reads local files too; here the first poll does.
        m_Url = request.url;
        m_File.active = true;
        m_File.path = FilePathOfUrl(request.url, m_File.refusal);
        FileTransfers().push_back(this);
        return;
    }
    m_Connection = std::make_unique<HttpConnection>(request, this);
    m_Url = m_Connection->GetUrl();
}

MovraWWWConnectionDelegate::~MovraWWWConnectionDelegate()
{
    cleanup();
}

// Ends the transfer and releases its connection and file, but keeps the received bytes and the
// address. It runs twice on destruction, once from MovraDestroyWWWConnection and once from the
// destructor; the second run finds nothing left to release.
void MovraWWWConnectionDelegate::cleanup()
{
    m_Connection.reset();
    if (m_File.active)
    {
        // WebRequestPoll calls through the pointers in this list, so a delegate must leave it
        // before it is deleted.
        ForgetFileTransfer(this);
        m_File.stream.reset();
    }
}

// Stops the transfer but keeps the connection object, because this also runs inside OnHttpResponse
// and OnHttpData, where deleting the connection would destroy the caller. What has arrived stays
// readable.
void MovraWWWConnectionDelegate::CancelNow()
{
    if (m_Connection)
        m_Connection->Cancel();
    if (m_File.active)
    {
        ForgetFileTransfer(this);
        m_File.stream.reset();
    }
}

// The first step opens the file and reports the response; each later one reads up to 16384 bytes.
// A file of 40000 bytes takes four steps: the response, then totals of 16384, 32768 and 40000, the
// last of which also reports the finish.
void MovraWWWConnectionDelegate::AdvanceFileTransfer()
{
    if (!m_File.responded)
    {
        m_File.responded = true;
        if (m_File.refusal.empty())
            m_File.stream.reset(std::fopen(m_File.path.c_str(), "rb"));
        // Asked of the open stream, so the size belongs to the very file being read. The
        // regular-file test turns away folders, which fopen can open for reading.
        struct stat info;
        if (m_File.refusal.empty() &&
            (!m_File.stream || fstat(fileno(m_File.stream.get()), &info) != 0 || !S_ISREG(info.st_mode)))
            m_File.refusal = "The file could not be opened: " + m_File.path;
        else if (m_File.refusal.empty() && static_cast<uint64_t>(info.st_size) > HttpGetMaxResponseSize())
            m_File.refusal = "The file is larger than a download may be: " + m_File.path;
        if (!m_File.refusal.empty())
        {
            // Leaves the list before the failure is reported, so no later poll steps this transfer
            // again.
            CancelNow();
            iPhoneWWW::OnFailed(m_Udata, m_File.refusal);
            return;
        }
        // A file is no HTTP response: no status line and no header fields.
        m_EstimatedLength = static_cast<uint64_t>(info.st_size);
        m_Status = 200;
        iPhoneWWW::OnResponse(m_Udata, m_Status, m_EstimatedLength, &m_ResponseHeader);
        // An empty file has no piece to wait for and falls through to the finish in this same
        // step.
        if (m_EstimatedLength != 0)
            return;
    }
    uint8_t piece[kFileStepBytes];
    const size_t got = m_File.stream ? std::fread(piece, 1, sizeof piece, m_File.stream.get()) : 0;
    if (got > 0)
        OnHttpData(piece, got);
    // A cancelled transfer has already been closed and must not report a finish as well.
    if (!m_File.active || m_ShouldAbort)
        return;
    // A file that shrank after it was measured ends at the read that returns nothing, with fewer
    // bytes than announced.
    if (got == 0 || m_Data.size() >= m_EstimatedLength)
    {
        // Read before CancelNow, which closes the stream and loses its error state.
        const bool failed = m_File.stream && std::ferror(m_File.stream.get()) != 0;
        CancelNow();
        if (failed)
            iPhoneWWW::OnFailed(m_Udata, "The file could not be read: " + m_File.path);
        else
            iPhoneWWW::OnFinished(m_Udata);
    }
}

void MovraWWWConnectionDelegate::OnHttpResponse(int status, uint64_t expectedLength,
                                                const std::vector<std::pair<std::string, std::string>>& fields)
{
    m_Status = 200;
    std::string text;
    text.reserve(1024);
    // One "Name: value" line per field; repeated fields keep a line each.
    for (const auto& field : fields)
        text += field.first + ": " + field.second + "\n";
    m_ResponseHeader = text;
    m_Status = status;
    m_EstimatedLength = expectedLength;
    // Any status outside 200 to 299 ends the request with an error and drops the body. The
    // response is still reported afterwards, so the headers of a 404 can be read.
    if (m_Status < 200 || m_Status > 299)
    {
        iPhoneWWW::OnHTTPError(m_Udata, m_Status, HttpStatusPhrase(m_Status));
        CancelNow();
    }
    iPhoneWWW::OnResponse(m_Udata, m_Status, m_EstimatedLength, &m_ResponseHeader);
}

void MovraWWWConnectionDelegate::OnHttpData(const uint8_t* bytes, size_t length)
{
    {
        // Appending may move the buffer, so a reader on another thread must be kept out meanwhile.
        // The lock is released before the report below.
        std::lock_guard<std::recursive_mutex> lock(m_Udata->PartialLock());
        // Room is reserved once, at the first piece; an announced length of 0 means unknown and
        // starts with 1024 bytes.
        if (!m_HaveData)
        {
            // Sized from the announced length, which the HTTP layer has already held to its cap.
            m_Data.reserve(static_cast<size_t>(
                std::min<uint64_t>(m_EstimatedLength != 0 ? m_EstimatedLength : 1024, HttpGetMaxResponseSize())));
            m_HaveData = true;
        }
        m_Data.insert(m_Data.end(), bytes, bytes + length);
    }
    iPhoneWWW::OnDataReceived(m_Udata, m_Data.size(), m_EstimatedLength);
    if (m_ShouldAbort)
        CancelNow();
}

void MovraWWWConnectionDelegate::OnHttpBodySent(uint64_t written, uint64_t expected)
{
    iPhoneWWW::OnBodyDataSent(m_Udata, written, expected);
}

void MovraWWWConnectionDelegate::OnHttpFinished()
{
    iPhoneWWW::OnFinished(m_Udata);
}

void MovraWWWConnectionDelegate::OnHttpFailed(const std::string& text)
{
    iPhoneWWW::OnFailed(m_Udata, text);
}

MovraWWWConnectionDelegate* MovraStartWWWConnectionGet(iPhoneWWW* www, const WWW::Headers& headers, const char* url)
{
    HttpRequest request;
    request.url = url != nullptr ? url : "";
    request.headers = HeaderList(headers);
    return new MovraWWWConnectionDelegate(www, request);
}

// Needs a non-null body and a positive length, which the iPhoneWWW constructor checks before
// choosing this function.
MovraWWWConnectionDelegate* MovraStartWWWConnectionPost(iPhoneWWW* www, const WWW::Headers& headers, const char* url,
                                                        const uint8_t* data, int length)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url != nullptr ? url : "";
    request.headers = HeaderList(headers);
    // The body's own length replaces any the caller gave.
    std::erase_if(request.headers, [](const std::pair<std::string, std::string>& header) {
        // Header names are compared without regard to case, so "content-length" is removed too.
        return strcasecmp(header.first.c_str(), "Content-Length") == 0;
    });
    request.headers.emplace_back("Content-Length", std::to_string(length));
    request.body.assign(data, data + length);
    return new MovraWWWConnectionDelegate(www, request);
}

void MovraDestroyWWWConnection(MovraWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    delegate->cleanup();
    delete delegate;
}

// The pointer holds only until the next piece is appended; a reader on another thread keeps the
// partial-data lock while using it.
const uint8_t* MovraGetWWWData(MovraWWWConnectionDelegate* delegate)
{
    return delegate->data().data();
}

int MovraGetWWWDataLength(MovraWWWConnectionDelegate* delegate)
{
    return static_cast<int>(delegate->data().size());
}

std::string MovraGetWWWURL(MovraWWWConnectionDelegate* delegate)
{
    return delegate->url();
}

// Only sets a flag, which OnHttpData looks at after its next piece; iPhoneWWW::Cancel follows it
// with CancelNow to stop at once.
void MovraShouldCancelWWW(MovraWWWConnectionDelegate* delegate)
{
    delegate->setShouldAbort();
}

// ---------------------------------------------------------------- iPhoneWWW

iPhoneWWW::iPhoneWWW(const char* url, const uint8_t* postData, int postLength, const Headers& headers, bool cached,
                     int32_t cacheVersion, uint32_t crc)
    : WWW(cached, cacheVersion, crc), m_StartTime(GetMonotonicSeconds())
{
    // Counted until the destructor, not until the transfer ends, so a finished request that is
    // still held keeps the pump polling.
    ++g_LiveRequests;
    EnsurePump();
    // A null or empty body makes the request a GET.
    if (postData != nullptr && postLength > 0)
        m_Connection = MovraStartWWWConnectionPost(this, headers, url, postData, postLength);
    else
        m_Connection = MovraStartWWWConnectionGet(this, headers, url);
}

iPhoneWWW::~iPhoneWWW()
{
    // The delegate holds a plain pointer to this request, so it has to go before the request does.
    MovraDestroyWWWConnection(m_Connection);
    --g_LiveRequests;
}

const uint8_t* iPhoneWWW::GetData()
{
    return MovraGetWWWDataLength(m_Connection) > 0 ? MovraGetWWWData(m_Connection) : nullptr;
}

int iPhoneWWW::GetSize()
{
    return MovraGetWWWDataLength(m_Connection);
}

void iPhoneWWW::Cancel()
{
    // A request that has ended keeps its result and its error.
    if (m_Done)
        return;
    // The request ends here, with an error, so that waits on it finish.
    MovraShouldCancelWWW(m_Connection);
    m_Connection->CancelNow();
    m_Done = true;
    m_IPhoneError = "Request cancelled";
    FeedWebStream(true);
}

// 1 once the request has ended, even by failure, and 0 while the length is unknown; 250 of 1000
// bytes give 0.25.
float iPhoneWWW::GetProgress()
{
    if (m_Done)
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(double(GetSize()) / double(m_ExpectedLength));
}

const char* iPhoneWWW::GetError()
{
    // The transfer's own error comes before the base class's.
    if (!m_IPhoneError.empty())
        return m_IPhoneError.c_str();
    return WWW::GetBaseError();
}

std::string iPhoneWWW::GetUrl()
{
    return MovraGetWWWURL(m_Connection);
}

void iPhoneWWW::FinishWebStream()
{
    if (m_WebStream != nullptr)
        m_WebStream->WaitAndAdvance();
}

// When no length was announced, the size comes from the web stream's header, once that is parsed;
// 0 means not known yet.
uint32_t iPhoneWWW::GetExpectedLength()
{
    if (m_ExpectedLength != 0)
        return static_cast<uint32_t>(m_ExpectedLength);
    if (m_WebStream != nullptr && m_WebStream->IsHeaderParsed())
        return m_WebStream->GetHeader().completeFileSize;
    return 0;
}

void iPhoneWWW::OnHTTPError(iPhoneWWW* www, int status, const std::string& text)
{
    www->m_Done = true;
    char digits[9];
    // Gives "404: " before the phrase. The buffer holds a status of up to six characters, and
    // snprintf cuts anything longer.
    std::snprintf(digits, sizeof digits, "%d: ", status);
    www->m_IPhoneError = std::string(digits) + text;
}

void iPhoneWWW::OnResponse(iPhoneWWW* www, int, uint64_t expectedLength, const std::string* headerText)
{
    www->m_ResponseReceived = true;
    www->m_ExpectedLength = static_cast<uint32_t>(expectedLength);
    if (headerText != nullptr)
        www->m_IPhoneResponseHeaders = *headerText;
}

void iPhoneWWW::OnDataReceived(iPhoneWWW* www, uint64_t receivedLength, uint64_t expectedLength)
{
    www->m_Eta = ComputeETA(static_cast<int32_t>(receivedLength), static_cast<int32_t>(expectedLength), www->m_StartTime);
    www->FeedWebStream(false);
}

void iPhoneWWW::OnBodyDataSent(iPhoneWWW* www, uint64_t written, uint64_t expected)
{
    const uint32_t w = static_cast<uint32_t>(written);
    const uint32_t e = static_cast<uint32_t>(expected);
    // 300 of 1200 bytes give 0.25; an unknown total counts as no progress until the response
    // arrives, when GetUploadProgress reports 1.
    www->m_UploadProgress = e != 0 ? double(w) / double(e) : 0.0;
}

void iPhoneWWW::OnFinished(iPhoneWWW* www)
{
    www->m_Done = true;
    www->FeedWebStream(true);
}

void iPhoneWWW::OnFailed(iPhoneWWW* www, const std::string& text)
{
    // The bytes received before the failure stay readable beside the error.
    www->m_Done = true;
    www->m_IPhoneError = text;
    www->FeedWebStream(true);
}

namespace WWWImpl
{
iPhoneWWW* InitWWW(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers, bool cached,
                   int32_t cacheVersion, uint32_t crc)
{
    // A copy, since the caller's headers are const; the assignment below replaces a value the
    // caller gave under the same name.
    WWW::Headers copy = headers;
    const std::string text = url != nullptr ? url : "";
    if (text.size() >= 4 && text.compare(0, 4, "http") == 0)
        copy[kVersionHeader] = kVersionValue;
    return new iPhoneWWW(text.c_str(), postData, postLength, copy, cached, cacheVersion, crc);
}
} // namespace WWWImpl

int WebRequestPoll(int timeoutMs)
{
    // A copy: a step may end its transfer, and with it the entry.
    const std::vector<MovraWWWConnectionDelegate*> files = FileTransfers();
    for (MovraWWWConnectionDelegate* delegate : files)
    {
        const std::vector<MovraWWWConnectionDelegate*>& live = FileTransfers();
        // An earlier step in this loop may have ended or deleted a later delegate, so each pointer
        // is looked up by value in the live list before it is used. Transfers started during the
        // loop take their first step at the next poll.
        if (std::find(live.begin(), live.end(), delegate) != live.end())
            delegate->AdvanceFileTransfer();
    }
    // The file transfers still unfinished are added to the HTTP layer's result.
    return HttpPoll(FileTransfers().empty() ? timeoutMs : 0) + static_cast<int>(FileTransfers().size());
}
