/*
 * Runs HTTP requests over one shared libcurl multi handle and reports their progress and outcome
 * to a client object. A connection starts a transfer in its constructor, but bytes move when
 * HttpPoll calls multi_perform; libcurl then calls back into HandleHeader, HandleWrite and
 * HandleProgress, and HttpPoll passes the finished transfer's result to HandleDone. HandleDone
 * reports the end or starts a further transfer for a redirect or a retry with credentials.
 * Failures before the start wait in PendingFailures until the next poll. The multi handle, the
 * transfer list and g_InPerform are plain globals without a lock, so connections and HttpPoll
 * belong on one thread.
 */
#include "platform/http/HttpConnection.h"

#include "platform/http/CurlLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

// One attempt of a connection (the first request, a redirect, the retry with credentials).
struct HttpTransfer
{
    // Null once the connection has cancelled. The callbacks then tell libcurl to abort, and
    // HttpPoll destroys the transfer without reporting to a connection.
    HttpConnection* owner = nullptr;
    CURL* handle = nullptr;
    // libcurl keeps pointers to both lists rather than copies, so they live here until the handle
    // is gone.
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // A copy of the request's body, because libcurl reads from this memory while it sends. The
    // connection may clear its own body or be deleted before libcurl lets go.
    std::vector<uint8_t> body;
};

namespace
{
// Made on the first transfer, with the table that serves every transfer after it.
CURLM* g_Multi = nullptr;
const CurlApi* g_Curl = nullptr;
// Owns the transfers, including cancelled ones that wait for the poll to remove them.
std::vector<HttpTransfer*> g_Transfers;
// True while multi_perform runs, which is when a cancel must not touch the multi handle.
bool g_InPerform = false;
std::string g_ExtraCaFile;
// 256 << 20 is 268435456 bytes, or 256 MiB. Atomic, unlike its neighbours, so it can be read and
// set from other threads.
std::atomic<uint64_t> g_MaxResponse{uint64_t(256) << 20};
const char* const kSystemCertificateFolder = "/etc/ssl/certs";
constexpr int kMaxRedirects = 10;

CURLM* Multi(const CurlApi* curl)
{
    // A failed multi_init leaves both globals null, so the next transfer tries again.
    if (g_Multi == nullptr)
    {
        g_Multi = curl->multi_init();
        if (g_Multi != nullptr)
            g_Curl = curl;
    }
    return g_Multi;
}

// Only transfers made on the multi handle exist, so g_Curl is set.
void DestroyTransfer(HttpTransfer* transfer)
{
    // The handle leaves the multi handle before it is cleaned up, and the lists are freed after it
    // because it refers to them. It is null if easy_init failed in StartTransfer.
    if (transfer->handle != nullptr)
    {
        g_Curl->multi_remove_handle(g_Multi, transfer->handle);
        g_Curl->easy_cleanup(transfer->handle);
    }
    if (transfer->headers != nullptr)
        g_Curl->slist_free_all(transfer->headers);
    if (transfer->connectTo != nullptr)
        g_Curl->slist_free_all(transfer->connectTo);
    g_Transfers.erase(std::remove(g_Transfers.begin(), g_Transfers.end(), transfer), g_Transfers.end());
    delete transfer;
}

// libcurl aborts the transfer when a header or write callback returns a count other than the one
// it was given, so 0 means stop.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(user);
    if (transfer->owner == nullptr)
        return 0;
    return transfer->owner->HandleHeader(data, size * count);
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(user);
    if (transfer->owner == nullptr)
        return 0;
    return transfer->owner->HandleWrite(data, size * count);
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(user);
    if (transfer->owner == nullptr)
        return 1;
    // libcurl's counts are signed. The clamp to 0 keeps a negative one from turning into a huge
    // unsigned number.
    return transfer->owner->HandleProgress(uint64_t(std::max<curl_off_t>(uploadTotal, 0)),
                                           uint64_t(std::max<curl_off_t>(uploaded, 0)));
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    // Header lines arrive with their line ending, so "\r" and "\n" are cut here as well as blanks.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

std::string HttpUrl::WithoutCredentials() const
{
    // The host keeps the brackets of an IPv6 address from ParseHttpUrl, so adding a colon and the
    // port stays unambiguous.
    std::string out = scheme + "://" + host;
    if (!port.empty())
        out += ":" + port;
    out += path;
    // The query stays: without it the request would ask the server for something else.
    if (!query.empty())
        out += "?" + query;
    if (!fragment.empty())
        out += "#" + fragment;
    return out;
}

// Splits the text from the outside in: scheme, authority, then path, query and fragment. After a
// refusal out may hold the parts read so far, so use it when the answer is true. The problem
// pointer may be null.
bool ParseHttpUrl(const std::string& url, HttpUrl& out, std::string* problem)
{
    out = HttpUrl();
    auto refuse = [problem](const char* why) {
        if (problem != nullptr)
            *problem = why;
        return false;
    };
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return refuse("it is not an absolute http or https URL");
    out.scheme = url.substr(0, schemeEnd);
    for (char& c : out.scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (out.scheme != "http" && out.scheme != "https")
        return refuse("it is not an absolute http or https URL");
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                          : authorityEnd - authorityStart);
    std::string rest = authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd);
    // The last '@' separates the credentials, so one inside the password survives: "u:p@q@h" gives
    // user "u", password "p@q" and host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        const std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = userInfo.find(':');
        out.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
            out.password = userInfo.substr(colon + 1);
    }
    // The host ends at the first colon, or after its closing bracket for an IPv6 address; what
    // follows the colon is the port, decimal digits. Read any other way ("host:8443:" taken as
    // host "host:8443" on the default port), the URL would name another server than the one
    // libcurl connects to, and its cookies another host.
    size_t hostEnd = authority.find(':');
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return refuse("its host has no closing bracket");
        // For "[a:b]:80" the bracket closes at index 4, so hostEnd is 5 and the port "80",
        // although the first colon is at index 2.
        hostEnd = close + 1;
        if (hostEnd < authority.size() && authority[hostEnd] != ':')
            return refuse("its host goes on after the closing bracket");
    }
    // Without a colon hostEnd is npos, which is not below the size, and the port stays empty.
    if (hostEnd < authority.size())
    {
        out.port = authority.substr(hostEnd + 1);
        if (out.port.find(':') != std::string::npos)
            return refuse("its host holds a colon outside brackets");
        if (out.port.empty())
            return refuse("its port is empty");
        // The order keeps std::stoul from throwing: at most five characters and digits alone reach
        // it, so the largest value it sees is 99999. "70000" passes the first two tests and is
        // refused by the third.
        if (out.port.size() > 5 || out.port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(out.port) > 65535)
            return refuse("its port is not a number from 0 to 65535");
        authority = authority.substr(0, hostEnd);
    }
    out.host = authority;
    if (out.host.empty())
        return refuse("its host is empty");
    // The fragment is cut off first, since a '?' after the '#' belongs to it: "/a#b?c" has the
    // fragment "b?c" and no query.
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
    {
        out.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos)
    {
        out.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    out.path = rest.empty() ? "/" : rest;
    return true;
}

// Pointers to connections it does not own; Cancel, and with it the destructor, takes an entry out
// again.
std::vector<HttpConnection*>& HttpConnection::PendingFailures()
{
    static std::vector<HttpConnection*> list;
    return list;
}

HttpConnection::HttpConnection(const HttpRequest& request, HttpConnectionClient* client)
    : m_Client(client), m_Request(request), m_Alive(std::make_shared<bool>(true))
{
    std::string problem;
    if (!ParseHttpUrl(request.url, m_Parsed, &problem))
    {
        m_Url = request.url;
        // A bad URL is not reported from here, as the creator has no finished object yet. The
        // reason waits in m_Abort for HttpPoll, and libcurl is not even loaded.
        m_Abort = "unsupported URL: " + problem;
        PendingFailures().push_back(this);
        return;
    }
    // The stored URL has no user or password, so the first request goes out without them; m_Parsed
    // keeps them for a retry.
    m_Url = m_Parsed.WithoutCredentials();
    StartTransfer(m_Url, false);
}

// Callbacks further up the stack hold a copy of m_Alive. Setting it to false tells them that the
// object is gone before they touch a member.
HttpConnection::~HttpConnection()
{
    *m_Alive = false;
    Cancel();
}

void HttpConnection::ReportPendingFailure()
{
    m_Client->OnHttpFailed(m_Abort);
}

// Drops a waiting failure as well as a running transfer, so the client hears nothing more from
// either. A second call finds nothing to do.
void HttpConnection::Cancel()
{
    auto& pending = PendingFailures();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    HttpTransfer* transfer = m_Transfer;
    m_Transfer = nullptr;
    if (transfer == nullptr)
        return;
    // Must happen even if the transfer is not destroyed here, because libcurl may still call back
    // with it and the connection may be deleted by then.
    transfer->owner = nullptr;
    // A handle may not leave the multi handle from inside libcurl's callbacks: the poll
    // removes it once the aborted transfer reports its end.
    if (!g_InPerform)
        DestroyTransfer(transfer);
}

// Starts one attempt with a fresh handle. Failures go to PendingFailures and are reported by the
// next poll, so the callers here can ignore the answer.
bool HttpConnection::StartTransfer(const std::string& url, bool withCredentials)
{
    // Checked for every transfer: libcurl is opened by the first one, and without it each
    // request fails as a connection that could not be made does.
    const CurlApi* curl = Curl();
    if (curl == nullptr || Multi(curl) == nullptr)
    {
        m_Abort = curl == nullptr ? CurlLoadError() : "The transfer could not be created.";
        if (m_Abort.empty())
            m_Abort = "The web layer is unavailable.";
        PendingFailures().push_back(this);
        return false;
    }
    HttpTransfer* transfer = new HttpTransfer();
    transfer->owner = this;
    transfer->handle = curl->easy_init();
    // Registered before the handle is checked, so that a later Cancel can free it through
    // DestroyTransfer in either case.
    g_Transfers.push_back(transfer);
    m_Transfer = transfer;
    // State of a single attempt is reset here. m_Redirects and m_CredentialsOffered are left out
    // on purpose: they must outlast an attempt to limit how many follow.
    m_Status = 0;
    m_Fields.clear();
    m_Location.clear();
    m_Following = false;
    m_RetryWithCredentials = false;
    m_ResponseDelivered = false;
    CURL* handle = transfer->handle;
    if (handle == nullptr)
    {
        m_Abort = "The transfer could not be created.";
        PendingFailures().push_back(this);
        return false;
    }
    curl->easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl->easy_setopt(handle, CURLOPT_PRIVATE, transfer);
    curl->easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->error);
    curl->easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl->easy_setopt(handle, CURLOPT_HEADERDATA, transfer);
    curl->easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl->easy_setopt(handle, CURLOPT_WRITEDATA, transfer);
    curl->easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl->easy_setopt(handle, CURLOPT_XFERINFODATA, transfer);
    // A 0 here switches ProgressCallback on, which also gives a cancelled transfer a chance to
    // stop while no data arrives. The function is variadic, so the suffix L is needed: libcurl
    // reads a long.
    curl->easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The limit covers one attempt; a redirect or a retry starts with the full time again. With 0
    // or less no limit is set.
    if (m_Request.timeoutMs > 0)
        curl->easy_setopt(handle, CURLOPT_TIMEOUT_MS, m_Request.timeoutMs);
    // Redirects are followed here, so that credentials never travel to them.
    curl->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(handle, CURLOPT_CAPATH, kSystemCertificateFolder);
    if (!g_ExtraCaFile.empty())
        curl->easy_setopt(handle, CURLOPT_CAINFO, g_ExtraCaFile.c_str());
    // Lets libcurl refuse an announced size itself; HandleDone turns its error code into the same
    // message that the checks here use.
    curl->easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(g_MaxResponse.load()));
    for (const auto& header : m_Request.headers)
        transfer->headers = curl->slist_append(transfer->headers, (header.first + ": " + header.second).c_str());
    // No "Expect: 100-continue" round trip before a body.
    transfer->headers = curl->slist_append(transfer->headers, "Expect:");
    curl->easy_setopt(handle, CURLOPT_HTTPHEADER, transfer->headers);
    if (!m_Request.connectTo.empty())
    {
        // Changes where the connection goes; the URL's own host is still the one sent in the
        // request and checked against the certificate.
        transfer->connectTo = curl->slist_append(nullptr, m_Request.connectTo.c_str());
        curl->easy_setopt(handle, CURLOPT_CONNECT_TO, transfer->connectTo);
    }
    if (m_Request.method == "POST")
    {
        transfer->body = m_Request.body;
        curl->easy_setopt(handle, CURLOPT_POST, 1L);
        // The size is given explicitly because the body may hold zero bytes, at which libcurl
        // would otherwise stop counting.
        curl->easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body.size()));
        // Never null: a null body would make libcurl read the body from standard input.
        static const char kEmpty[] = "";
        curl->easy_setopt(handle, CURLOPT_POSTFIELDS,
                           transfer->body.empty() ? static_cast<const void*>(kEmpty) : transfer->body.data());
    }
    else
        curl->easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    if (withCredentials)
    {
        curl->easy_setopt(handle, CURLOPT_USERNAME, m_Parsed.user.c_str());
        curl->easy_setopt(handle, CURLOPT_PASSWORD, m_Parsed.password.c_str());
        curl->easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    }
    // This just registers the handle. No client callback can come before HttpPoll runs, so
    // starting from the constructor does not call back into the creator.
    curl->multi_add_handle(g_Multi, handle);
    return true;
}

bool HttpConnection::MayOfferCredentials() const
{
    // Once, over TLS, to the URL's own host, never after a redirect.
    return !m_CredentialsOffered && m_Redirects == 0 && m_Parsed.scheme == "https" && !m_Parsed.user.empty() &&
           !m_Parsed.password.empty();
}

// Called once per header line, with an empty line at the end of a header. That empty line is where
// the response is judged: skip it, follow it, retry it, refuse it or deliver it.
size_t HttpConnection::HandleHeader(const char* data, size_t length)
{
    if (!m_Abort.empty())
        return 0;
    std::string line(data, length);
    // A status line begins a new response, so what an interim one such as 100 left behind is
    // dropped. In "HTTP/1.1 404 Not Found" the first space is at index 8 and atoi stops after 404.
    if (line.rfind("HTTP/", 0) == 0)
    {
        m_Fields.clear();
        m_Location.clear();
        const size_t space = line.find(' ');
        m_Status = space != std::string::npos ? std::atoi(line.c_str() + space + 1) : 0;
        return length;
    }
    const std::string trimmed = Trim(line);
    if (!trimmed.empty())
    {
        const size_t colon = trimmed.find(':');
        if (colon != std::string::npos)
        {
            const std::string name = Trim(trimmed.substr(0, colon));
            const std::string value = Trim(trimmed.substr(colon + 1));
            // The value serves as a sign that there is a target; the address followed comes from
            // libcurl, which resolves relative ones.
            if (EqualsNoCase(name, "Location"))
                m_Location = value;
            m_Fields.emplace_back(name, value);
        }
        return length;
    }
    // The end of one response's header.
    if (m_Status >= 100 && m_Status < 200)
        return length;
    // 304 is no redirect, and a 3xx without Location has no target, so both go to the client as
    // ordinary responses.
    if (m_Status >= 300 && m_Status < 400 && m_Status != 304 && !m_Location.empty())
    {
        m_Following = true;
        return length;
    }
    if (m_Status == 401 && MayOfferCredentials())
    {
        bool basic = false;
        // A server may send several of these fields, one per scheme. If none starts with "basic",
        // the 401 itself is delivered.
        for (const auto& field : m_Fields)
            if (EqualsNoCase(field.first, "WWW-Authenticate") && field.second.size() >= 5 &&
                EqualsNoCase(field.second.substr(0, 5), "basic"))
                basic = true;
        if (basic)
        {
            m_RetryWithCredentials = true;
            return length;
        }
    }
    // Stays -1 if the server announced no length. The client then gets 0 as the expected size, and
    // HandleWrite enforces the limit while counting.
    curl_off_t announced = -1;
    if (m_Transfer != nullptr)
        g_Curl->easy_getinfo(static_cast<CURL*>(m_Transfer->handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && uint64_t(announced) > g_MaxResponse.load())
    {
        m_Abort = "The response is larger than allowed.";
        return 0;
    }
    m_Expected = announced > 0 ? uint64_t(announced) : 0;
    // On false the connection has been deleted, so m_Transfer may be read just after true. It is
    // null if the client cancelled inside its callback.
    if (!DeliverResponse())
        return 0;
    return m_Transfer != nullptr ? length : 0;
}

// Hands status and fields to the client once per attempt. False means that the client deleted this
// connection during the call, and the caller must return without touching a member.
bool HttpConnection::DeliverResponse()
{
    if (m_ResponseDelivered)
        return true;
    m_ResponseDelivered = true;
    // A copy on the stack, since the shared flag must still be readable when the object and its
    // m_Alive are gone.
    const std::shared_ptr<bool> alive = m_Alive;
    m_Client->OnHttpResponse(m_Status, m_Expected, m_Fields);
    return *alive;
}

size_t HttpConnection::HandleWrite(const char* data, size_t length)
{
    if (!m_Abort.empty())
        return 0;
    // Claimed as taken, so that the transfer ends normally and HandleDone can go on to the next
    // attempt. These bytes do not count towards the limit.
    if (m_Following || m_RetryWithCredentials)
        return length; // the body of a response that is not the final one
    // Tested before the data is handed over: a body of exactly the limit passes, and the piece
    // that would exceed it is not delivered at all.
    if (m_Received + length > g_MaxResponse.load())
    {
        m_Abort = "The response is larger than allowed.";
        return 0;
    }
    m_Received += length;
    if (!DeliverResponse() || m_Transfer == nullptr)
        return 0;
    const std::shared_ptr<bool> alive = m_Alive;
    m_Client->OnHttpData(reinterpret_cast<const uint8_t*>(data), length);
    return *alive && m_Transfer != nullptr ? length : 0;
}

int HttpConnection::HandleProgress(uint64_t uploadTotal, uint64_t uploaded)
{
    if (!m_Abort.empty())
        return 1;
    // libcurl calls this often, also without news; the client hears of it when the count has
    // changed.
    if (uploadTotal > 0 && uploaded != m_LastSent)
    {
        m_LastSent = uploaded;
        const std::shared_ptr<bool> alive = m_Alive;
        m_Client->OnHttpBodySent(uploaded, uploadTotal);
        if (!*alive)
            return 1;
    }
    return m_Transfer != nullptr ? 0 : 1;
}

// Runs after the transfer was destroyed. The client may delete the connection in its final
// callback, so the code returns right after reporting.
void HttpConnection::HandleDone(int code, const std::string& redirectUrl, const std::string& errorText)
{
    // Comes first because an abort decided here reaches libcurl as a mere callback error, whose
    // text would hide the real reason.
    if (!m_Abort.empty())
    {
        m_Client->OnHttpFailed(m_Abort);
        return;
    }
    if (code != CURLE_OK)
    {
        if (code == CURLE_FILESIZE_EXCEEDED)
            m_Client->OnHttpFailed("The response is larger than allowed.");
        else
            m_Client->OnHttpFailed(errorText.empty() ? g_Curl->easy_strerror(static_cast<CURLcode>(code)) : errorText);
        return;
    }
    if (m_Following)
    {
        HttpUrl target;
        // Checked before counting, so ten redirects are followed and the eleventh fails.
        if (m_Redirects >= kMaxRedirects || redirectUrl.empty() || !ParseHttpUrl(redirectUrl, target))
        {
            m_Client->OnHttpFailed(m_Redirects >= kMaxRedirects ? "Too many redirects." : "Redirect to an unsupported URL.");
            return;
        }
        ++m_Redirects;
        // A POST answered with 301, 302 or 303 goes on as a GET without its body. After 307 or 308
        // method and body are kept and sent again.
        if (m_Status == 303 || ((m_Status == 301 || m_Status == 302) && m_Request.method == "POST"))
        {
            m_Request.method = "GET";
            m_Request.body.clear();
        }
        m_Url = target.WithoutCredentials();
        StartTransfer(m_Url, false);
        return;
    }
    if (m_RetryWithCredentials)
    {
        // Set before the retry, so that a second 401 fails MayOfferCredentials and is delivered
        // instead of looping.
        m_CredentialsOffered = true;
        StartTransfer(m_Url, true);
        return;
    }
    // Covers a response that no callback delivered earlier; otherwise it does nothing and answers
    // true.
    if (!DeliverResponse())
        return;
    m_Client->OnHttpFinished();
}

// Drives everything: reports waiting failures, lets libcurl work, then finishes ended transfers.
// The answer counts transfers and failures still waiting, so 0 means there is nothing left to poll
// for.
int HttpPoll(int timeoutMs)
{
    // Connections that failed before they started report now, outside their creator.
    std::vector<HttpConnection*> pending;
    for (HttpConnection* connection : HttpConnection::PendingFailures())
        pending.push_back(connection);
    // Emptied before reporting, because a client may create a connection in its callback. A
    // failure added then waits for the next poll.
    HttpConnection::PendingFailures().clear();
    for (HttpConnection* connection : pending)
        connection->ReportPendingFailure();
    // No transfer ever started: nothing to run, and libcurl stays unloaded.
    if (g_Multi == nullptr)
        return static_cast<int>(HttpConnection::PendingFailures().size());
    CURLM* multi = g_Multi;
    // Without a transfer there is nothing to wait for, so the call returns without using up the
    // timeout.
    if (!g_Transfers.empty() && timeoutMs > 0)
        g_Curl->multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
    int running = 0;
    g_InPerform = true;
    g_Curl->multi_perform(multi, &running);
    g_InPerform = false;
    int left = 0;
    while (CURLMsg* message = g_Curl->multi_info_read(multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* handle = message->easy_handle;
        const CURLcode code = message->data.result;
        HttpTransfer* transfer = nullptr;
        // The pointer that StartTransfer stored with CURLOPT_PRIVATE leads from the handle back to
        // its transfer.
        g_Curl->easy_getinfo(handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (transfer == nullptr)
            continue;
        HttpConnection* owner = transfer->owner;
        char* redirect = nullptr;
        g_Curl->easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect);
        // Both texts are copied, as the originals belong to the handle and the transfer, which are
        // gone before HandleDone needs them. The result code was read from the message earlier for
        // the same reason.
        const std::string redirectUrl = redirect != nullptr ? redirect : "";
        const std::string errorText = transfer->error;
        if (owner != nullptr)
            owner->DetachTransfer(transfer);
        // Destroyed before the owner hears of the end, so HandleDone is free to start the next
        // attempt or let the client delete the connection.
        DestroyTransfer(transfer);
        if (owner != nullptr)
            owner->HandleDone(code, redirectUrl, errorText);
    }
    return static_cast<int>(g_Transfers.size() + HttpConnection::PendingFailures().size());
}

// Includes cancelled transfers that the poll has not removed yet.
int HttpActiveTransferCount()
{
    return static_cast<int>(g_Transfers.size());
}

// Applies to transfers started from now on; a running one keeps what StartTransfer gave it.
void HttpSetExtraCaFile(const std::string& path)
{
    g_ExtraCaFile = path;
}

const std::string& HttpExtraCaFile()
{
    return g_ExtraCaFile;
}

// HandleHeader and HandleWrite read the limit anew each time, so a change reaches running
// transfers too, while the one inside libcurl stays as set at the start.
void HttpSetMaxResponseSize(uint64_t bytes)
{
    g_MaxResponse.store(bytes);
}

uint64_t HttpGetMaxResponseSize()
{
    return g_MaxResponse.load();
}

// HandleHeader keeps the number alone from the status line, so the wording comes from this table
// and not from the server.
const char* HttpStatusPhrase(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Unknown Status";
    }
}
