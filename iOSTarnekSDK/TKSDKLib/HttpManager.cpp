/*
 * Performs HTTP requests through libcurl on a pool of network threads and reports the outcome on
 * the main queue. Send builds the URL, form and headers on the caller's thread, a pool thread
 * blocks in SdkTransfer, and a main-queue block parses the reply and calls one of the two
 * callbacks if it is set. The time limit and the counters are atomics and the CA path sits behind
 * a mutex, because callers and pool threads touch them at the same moment.
 */
#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"

#include <arpa/inet.h>
#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpConnection.h"
#include "platform/security/SealedBox.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"

namespace TKSDKLib
{
namespace
{
// Read when a transfer is set up, so a new limit applies to later transfers and leaves running
// ones alone.
std::atomic<int32_t> g_TimeoutMs{10000};
std::atomic<uint64_t> g_Sent{0};
std::atomic<int> g_InFlight{0};
std::mutex g_CaLock;
std::string g_CaFile;

// The pool is built on first use; the language makes concurrent first calls wait for one
// construction.
WorkerPool& NetworkThreads()
{
    static WorkerPool s_pool("MovraSdkNetwork", 4);
    return s_pool;
}

// Works byte by byte, so a UTF-8 character becomes one escape per byte and a blank becomes "%20",
// not "+". Names also keep square brackets: "a[0]" stays readable as a name and becomes "a%5B0%5D"
// as a value.
std::string Escape(const std::string& text, bool name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would be invalid for isalnum and would index
    // outside kHex.
    for (unsigned char c : text)
    {
        bool keep = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (name && (c == '[' || c == ']'));
        if (keep)
            out += static_cast<char>(c);
        else
        {
            // High half first, then low half: '&' is 0x26 and gives "%26".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Transfer
{
    std::string body;
    bool tooLarge = false;
};

// libcurl's write callback. Returning fewer bytes than were offered makes libcurl abort the
// transfer; the flag tells SdkTransfer that size was the reason.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The sum includes the new chunk, so a body of exactly kMaxReplyBytes passes and one more byte
    // fails.
    if (t->body.size() + n > HttpManager::kMaxReplyBytes)
    {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

struct UrlParts
{
    std::string scheme, host, port, rest;
};

// Cuts a URL without decoding it: https with "h:8443/a?b" gives host "h", port "8443" and rest
// "/a?b". On false, out may be partly filled and must not be used.
bool SplitUrl(const std::string& url, UrlParts& out)
{
    size_t s = url.find("://");
    if (s == std::string::npos)
        return false;
    out.scheme = url.substr(0, s);
    size_t start = s + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out.rest = end == std::string::npos ? std::string() : url.substr(end);
    size_t colon = authority.rfind(':');
    size_t bracket = authority.rfind(']');
    // A colon before the closing bracket belongs to an IPv6 address; only one after it, or one in
    // a host without brackets, starts a port.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
    {
        out.host = authority.substr(0, colon);
        out.port = authority.substr(colon + 1);
    }
    else
        out.host = authority;
    // The port is needed even when the URL leaves it out, because SdkTransfer writes it into the
    // connect entry.
    if (out.port.empty())
        out.port = out.scheme == "https" ? "443" : "80";
    return !out.host.empty();
}

// inet_pton takes IPv6 without brackets, so they are stripped first. The 16-byte buffer holds the
// larger of the two address forms.
bool IsAddress(const std::string& host)
{
    unsigned char buf[16];
    std::string bare = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    return inet_pton(AF_INET, bare.c_str(), buf) == 1 || inet_pton(AF_INET6, bare.c_str(), buf) == 1;
}

} // namespace

// Blocks until the transfer ends. Failures leave transportOk false with a message and no body; the
// body is handed over for a 2xx status alone. The url is taken by value because it may be
// rewritten.
SdkTransferResult SdkTransfer(const std::string& method, std::string url, const std::string& form,
                              const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& hostName)
{
    const bool post = method == "POST";
    SdkTransferResult result;
    const CurlApi* curl = Curl();
    if (!curl)
    {
        result.message = CurlLoadError();
        return result;
    }
    CURL* h = curl->easy_init();
    if (!h)
    {
        result.message = "The network client could not be started.";
        return result;
    }
    // slist_append copies its text, so the temporary header strings may vanish after each call.
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers)
        list = curl->slist_append(list, (name + ": " + value).c_str());
    std::string connectTo;
    curl_slist* connect = nullptr;
    UrlParts parts;
    // An address from HTTP DNS: the request names the host, the connection goes to the address,
    // and the certificate is checked against the host's name.
    if (!hostName.empty() && SplitUrl(url, parts) && IsAddress(parts.host) && parts.host != hostName)
    {
        // libcurl's form is host:port:connect-host:connect-port. For host name H and address A
        // over https this gives "H:443:A:443".
        connectTo = hostName + ":" + parts.port + ":" + parts.host + ":" + parts.port;
        connect = curl->slist_append(nullptr, connectTo.c_str());
        // With the name in the URL, libcurl uses it for the TLS server name, the certificate check
        // and the Host header, while the connect entry decides where the socket goes.
        url = parts.scheme + "://" + hostName + ":" + parts.port + parts.rest;
        curl->easy_setopt(h, CURLOPT_CONNECT_TO, connect);
    }
    Transfer transfer;
    curl->easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which would disturb a process that runs
    // transfers on several threads.
    curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(g_TimeoutMs.load()));
    curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name in the URL, hence the rewrite
    // above.
    curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(h, CURLOPT_HTTPHEADER, list);
    curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // This stops replies whose announced size is too large before the body is read; WriteBody
    // catches those that announce none or grow when decoded.
    curl->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpManager::kMaxReplyBytes));
    // libcurl decodes compressed replies before calling WriteBody, so the size limit counts
    // decoded bytes.
    curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    std::string ca;
    {
        // The path is copied under the lock so that the lock is not held during the transfer.
        std::lock_guard<std::mutex> lock(g_CaLock);
        ca = g_CaFile;
    }
    if (!ca.empty())
        curl->easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    // A POST sends a body even when the form is empty. A GET ignores form here, so its parameters
    // must already be in the URL.
    if (post || (method != "GET" && !form.empty()))
    {
        curl->easy_setopt(h, CURLOPT_POST, 1L);
        curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        // libcurl keeps this pointer without copying, so form has to outlive easy_perform.
        curl->easy_setopt(h, CURLOPT_POSTFIELDS, form.c_str());
    }
    // Replaces just the verb: a PUT with a form uses the POST body set up above but travels as
    // PUT.
    if (!post && method != "GET")
        curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    CURLcode code = curl->easy_perform(h);
    result.curlCode = static_cast<int>(code);
    long status = 0;
    curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Tested before the general error, since an abort from WriteBody would otherwise be reported
    // as a plain write error.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        result.message = "The reply is larger than the client accepts.";
    else if (code != CURLE_OK)
        result.message = curl->easy_strerror(code);
    else if (status < 200 || status > 299)
    {
        char text[160];
        std::snprintf(text, sizeof text, "Request failed: %s (%ld)", HttpStatusPhrase(static_cast<int>(status)), status);
        result.message = text;
    }
    else
    {
        result.transportOk = true;
        result.body = std::move(transfer.body);
    }
    // The handle refers to both lists, so it is released before they are.
    curl->easy_cleanup(h);
    curl->slist_free_all(list);
    if (connect)
        curl->slist_free_all(connect);
    return result;
}

void DispatchNetwork(std::function<void()> block)
{
    NetworkThreads().Dispatch(std::move(block));
}

std::string HttpManager::EscapeValue(const std::string& text)
{
    return Escape(text, false);
}

std::string HttpManager::EscapeName(const std::string& text)
{
    return Escape(text, true);
}

// Sorts a copy, so the caller's order is untouched; the stable sort keeps names that differ only
// in case, and repeated names, in call order. The pairs b=2 and A="x y" give "A=x%20y&b=2".
std::string HttpManager::FormEncode(const SdkParams& params)
{
    SdkParams sorted = params;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
    std::string out;
    for (const auto& [name, value] : sorted)
    {
        if (!out.empty())
            out += '&';
        out += EscapeName(name);
        out += '=';
        out += EscapeValue(value);
    }
    return out;
}

// Takes the first six languages, with weights falling from 1 to 0.5; "en" and "fr" give "en;q=1,
// fr;q=0.9". An empty list gives an empty text.
std::string HttpManager::AcceptLanguage(const std::vector<std::string>& languages)
{
    std::string out;
    for (size_t i = 0; i < languages.size() && i < 6; ++i)
    {
        double q = 1.0 - 0.1 * static_cast<double>(i);
        char weight[16];
        std::snprintf(weight, sizeof weight, "%0.1g", q);
        if (!out.empty())
            out += ", ";
        out += languages[i] + ";q=" + weight;
    }
    return out;
}

std::string HttpManager::UserAgent()
{
    UIDevice& device = UIDevice::currentDevice();
    char text[512];
    // The model ("iPhone"); the hardware identifier travels in "headerdata".
    std::snprintf(text, sizeof text, "%s/%s (%s; iOS %s; Scale/%0.2f)", program_invocation_short_name,
                  TKSDK::instance().bundleVersion().c_str(), device.model().c_str(), device.systemVersion().c_str(),
                  device.scale());
    return text;
}

void HttpManager::SetTimeoutMs(int32_t ms)
{
    g_TimeoutMs = ms;
}

int32_t HttpManager::TimeoutMs()
{
    return g_TimeoutMs;
}

void HttpManager::SetCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_CaLock);
    g_CaFile = path;
}

uint64_t HttpManager::SentCount()
{
    return g_Sent;
}

int HttpManager::InFlight()
{
    return g_InFlight;
}

void HttpManager::postHttpToNoCatcheJson(const std::string& path, bool, const SdkParams* postInfo, Success success,
                                         Failure failure)
{
    Send(true, path, postInfo, std::move(success), std::move(failure));
}

void HttpManager::getHttpToNoCatcheJson(const std::string& path, bool, const SdkParams* postInfo, Success success,
                                        Failure failure)
{
    Send(false, path, postInfo, std::move(success), std::move(failure));
}

// params is read before this returns and the object itself is not captured, so neither has to live
// until the answer arrives.
void HttpManager::Send(bool post, const std::string& path, const SdkParams* params, Success success, Failure failure)
{
    std::string trimmed;
    // Blanks are dropped anywhere in the path, not just at its ends.
    for (char c : path)
        if (c != ' ')
            trimmed += c;
    TKSDK& sdk = TKSDK::instance();
    std::string url = sdk.baseUrl() + trimmed;
    std::string form = params ? FormEncode(*params) : std::string();
    // A path that already has a query gets the form appended with "&" instead of "?".
    if (!post && !form.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + form;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string hostName;
    // The "Host" entry is held back, because its use depends on whether the URL names a host or an
    // address.
    for (const auto& [name, value] : NetWorkRoute::instance().getHttpHeaderInfo())
    {
        if (name == "Host")
            hostName = value;
        else
            headers.emplace_back(name, value);
    }
    headers.emplace_back("Accept-Language", AcceptLanguage(SystemPreferredLanguages()));
    headers.emplace_back("User-Agent", UserAgent());
    if (post)
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    // An empty "Host" leaves the request to the URL's host.
    if (!hostName.empty())
    {
        // For an address, SdkTransfer puts the host name into the URL and libcurl derives the
        // header; here the URL keeps its own host, so the header is added by hand.
        UrlParts parts;
        if (SplitUrl(url, parts) && !IsAddress(parts.host))
            headers.emplace_back("Host", hostName);
    }
    // Counted before the dispatch, so a request still waiting for a thread is already in flight.
    ++g_Sent;
    ++g_InFlight;
    NetworkThreads().Dispatch([post, url, form, headers, hostName, success = std::move(success),
                               failure = std::move(failure)]() mutable {
        SdkTransferResult outcome = SdkTransfer(post ? "POST" : "GET", url, post ? form : std::string(), headers, hostName);
        Security::ReleaseThreadCryptoState();
        DispatchMainAsync([outcome = std::move(outcome), success = std::move(success),
                           failure = std::move(failure)]() {
            // Lowered before the callbacks, so a handler that reads InFlight does not count its
            // own request.
            --g_InFlight;
            if (!outcome.transportOk)
            {
                if (failure)
                    failure(Json(outcome.message));
                return;
            }
            // Exceptions are off: malformed text yields a discarded value, which the next test
            // turns into a failure.
            Json reply = Json::parse(outcome.body, nullptr, false);
            if (reply.is_discarded() || outcome.body.empty())
            {
                if (failure)
                    failure(Json("NULL Response"));
                return;
            }
            // Not an object (an array, a number, a text): no member can be read from it.
            if (!reply.is_object())
            {
                if (failure)
                    failure(Json("NULL Response"));
                return;
            }
            // A reply without "code", or with 0, is a success. For {"code":5} the failure callback
            // receives just the value 5, not the whole reply.
            if (JsonHas(reply, "code") && JsonInteger(reply, "code") != 0)
            {
                if (failure)
                    failure(reply.at("code"));
                return;
            }
            if (success)
                success(reply);
        });
    });
}
} // namespace TKSDKLib
