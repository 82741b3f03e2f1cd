/*
 * Answers login and share requests for three kits inside the process, keeping app ids, installed
 * flags, scripted answers and a request log in globals under one lock. An authorisation picks its
 * answer, builds the URL the platform's application would open, and passes it through a few
 * main-queue turns to the installed application handler. HandleOpenURL then turns such a URL's
 * query into a receiver call. Register has to come before SendAuthRequest, since a kit without an
 * id has no scheme to be answered on. A share skips the URL path and calls its receiver directly.
 */
#include "platform/services/SocialKits.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

#include "platform/uikit/RunLoop.h"

namespace SocialKits
{
namespace
{
struct KitState
{
    std::string appId;
    bool installed = true;
    std::string answer; // empty: from the environment
};

std::recursive_mutex g_Lock;
// Looking a kit up with [] creates its entry, so an untouched kit reads as installed, with no id
// and no scripted answer.
std::map<Kit, KitState> g_Kits;
std::vector<Request> g_Requests;
std::function<bool(const std::string&)> g_UrlHandler;

std::string RandomHex(size_t n)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += kHex[device() & 15];
    return out;
}

// The answer of MOVRA_SOCIAL_KITS for the kit ("grant" unless named).
std::string EnvironmentAnswer(Kit kit)
{
    const char* text = std::getenv("MOVRA_SOCIAL_KITS");
    const std::string name = KitName(kit);
    std::string all = text != nullptr ? text : "";
    size_t start = 0;
    // With "qq=grant,wechat=deny" the first item spans 0 to 8 and the next search starts at 9. The
    // first item naming the kit wins, and names must match exactly, as spaces are not trimmed.
    while (start <= all.size())
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos && item.substr(0, eq) == name)
            return item.substr(eq + 1);
        start = end + 1;
    }
    return "grant";
}

// A scripted answer takes precedence over the environment and is not used up by a request; it
// holds until SetAnswer or Reset changes it.
std::string AnswerFor(Kit kit)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    const std::string& scripted = g_Kits[kit].answer;
    return scripted.empty() ? EnvironmentAnswer(kit) : scripted;
}

// The URL the platform's application opens to answer.
std::string AnswerUrl(Kit kit, const std::string& answer, const Fields& request)
{
    const std::string scheme = SchemeOf(kit);
    switch (kit)
    {
    case Kit::QQ:
        if (answer == "grant")
            return scheme + "://qzapp/mqzone/0?access_token=" + RandomHex(32) + "&openid=" + RandomHex(32);
        // Whatever is neither "grant" nor "network" becomes "cancel" here, so "deny" for this kit
        // reaches the receiver as "cancel".
        return scheme + "://qzapp/mqzone/0?error=" + (answer == "network" ? "network" : "cancel");
    case Kit::WeChat:
    {
        auto state = request.find("state");
        if (answer == "grant")
            return scheme + "://oauth?code=" + RandomHex(32) + "&state=" + (state != request.end() ? state->second : "");
        // HandleOpenURL maps these codes back, -2 to "cancel" and other non-zero codes to
        // "denied", so both places must change together.
        return scheme + "://oauth?errcode=" + (answer == "cancel" ? "-2" : "-4");
    }
    case Kit::Weibo:
        if (answer == "grant")
            return scheme + "://response?access_token=" + RandomHex(32) + "&uid=" + std::to_string(1000000 + (std::random_device()() % 9000000)) +
                   "&refresh_token=" + RandomHex(32);
        // A successful login without a refresh token, to exercise a receiver that has to cope with
        // the field being absent.
        if (answer == "norefresh")
            return scheme + "://response?access_token=" + RandomHex(32) + "&uid=1000001";
        return scheme + "://response?errcode=" + (answer == "cancel" ? "-1" : "-3");
    }
    return std::string();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Both digits must exist and be hexadecimal, otherwise the percent sign is kept as it
        // stands: "a%20b+c" gives "a b c", while "5%" stays "5%".
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        }
        else
            out += s[i] == '+' ? ' ' : s[i];
    }
    return out;
}

Fields Query(const std::string& url)
{
    Fields fields;
    const size_t q = url.find('?');
    if (q == std::string::npos)
        return fields;
    size_t start = q + 1;
    while (start < url.size())
    {
        size_t end = url.find('&', start);
        if (end == std::string::npos)
            end = url.size();
        // Items are split before they are unescaped, so an encoded '&' or '=' inside a value does
        // not break it apart. Items without '=' are dropped, and a repeated key keeps its last
        // value.
        const std::string item = url.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos)
            fields[Unescape(item.substr(0, eq))] = Unescape(item.substr(eq + 1));
        start = end + 1;
    }
    return fields;
}

// Opens the URL after `frames` turns of the main queue.
void OpenLater(std::string url, int frames)
{
    if (frames <= 0)
    {
        OpenApplicationURL(url);
        return;
    }
    // Each turn posts the next one with a smaller count: 3 queues 2, then 1, then 0, and the URL
    // opens in the third turn. The lambda holds its own copy of the URL.
    DispatchMainAsync([url, frames] { OpenLater(url, frames - 1); });
}
} // namespace

const char* KitName(Kit kit)
{
    switch (kit)
    {
    case Kit::QQ:
        return "qq";
    case Kit::WeChat:
        return "wechat";
    case Kit::Weibo:
        return "sina";
    }
    return "";
}

void Register(Kit kit, const std::string& appId)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Kits[kit].appId = appId;
    g_Requests.push_back({kit, "register", {{"appid", appId}}});
}

std::string SchemeOf(Kit kit)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    const std::string& id = g_Kits[kit].appId;
    // An empty id counts as unregistered, which makes SendAuthRequest and HandleOpenURL return
    // false.
    if (id.empty())
        return std::string();
    switch (kit)
    {
    case Kit::QQ:
        return "tencent" + id;
    case Kit::WeChat:
        return id;
    case Kit::Weibo:
        return "wb" + id;
    }
    return std::string();
}

bool IsInstalled(Kit kit)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_Kits[kit].installed;
}

void SetInstalled(Kit kit, bool installed)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Kits[kit].installed = installed;
}

bool SendAuthRequest(Kit kit, const Fields& fields, Receiver* /*receiver*/, UIViewController* viewController)
{
    {
        // The request is recorded before the registration check, so a refused one shows up in
        // Requests() too.
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        g_Requests.push_back({kit, "auth", fields, viewController});
    }
    if (SchemeOf(kit).empty())
        return false;
    const std::string answer = AnswerFor(kit);
    // The URL is built now and only its opening is delayed, so a SetAnswer made in between does
    // not alter this answer. The receiver argument plays no part; the answer goes to whichever
    // receiver is handed to HandleOpenURL.
    if (answer != "none")
        OpenLater(AnswerUrl(kit, answer, fields), kAnswerFrames);
    return true;
}

void Logout(Kit kit, const Fields& fields)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Requests.push_back({kit, "logout", fields});
}

bool SendShare(Kit kit, const Fields& fields, Receiver* receiver)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        g_Requests.push_back({kit, "share", fields});
    }
    // The receiver is called before this function returns and after the lock is released. Empty
    // fields mean success, as there is no "error" among them.
    if (receiver != nullptr)
        receiver->OnShareResponse(kit, {});
    return true;
}

bool HandleOpenURL(Kit kit, const std::string& url, Receiver* receiver)
{
    const std::string scheme = SchemeOf(kit);
    if (scheme.empty() || url.compare(0, scheme.size() + 3, scheme + "://") != 0)
        return false;
    Fields fields = Query(url);
    Fields answer;
    switch (kit)
    {
    case Kit::QQ:
        // A missing token or openid is passed on as an empty string, because [] creates the key.
        if (fields.count("error"))
            answer["error"] = fields["error"];
        else
        {
            answer["access_token"] = fields["access_token"];
            answer["openid"] = fields["openid"];
        }
        break;
    case Kit::WeChat:
        // An errcode of "0" counts as success, like no errcode at all.
        if (fields.count("errcode") && fields["errcode"] != "0")
            answer["error"] = fields["errcode"] == "-2" ? "cancel" : "denied";
        else
        {
            answer["code"] = fields["code"];
            answer["state"] = fields["state"];
        }
        break;
    case Kit::Weibo:
        // Only the keys present in the URL are copied, so a receiver can tell an absent refresh
        // token from an empty one.
        if (fields.count("errcode"))
            answer["error"] = fields["errcode"] == "-1" ? "cancel" : "denied";
        else
            for (const char* key : {"access_token", "uid", "refresh_token"})
                if (fields.count(key))
                    answer[key] = fields[key];
        break;
    }
    if (receiver != nullptr)
        receiver->OnAuthResponse(kit, answer);
    return true;
}

void SetApplicationURLHandler(std::function<bool(const std::string&)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_UrlHandler = std::move(handler);
}

bool HasApplicationURLHandler()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return static_cast<bool>(g_UrlHandler);
}

bool OpenApplicationURL(const std::string& url)
{
    std::function<bool(const std::string&)> handler;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        // Calling a copy outside the lock keeps other threads from waiting on the handler, and
        // lets the handler replace itself while it runs.
        handler = g_UrlHandler;
    }
    return handler && handler(url);
}

void SetAnswer(Kit kit, const std::string& answer)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Kits[kit].answer = answer;
}

std::vector<Request> Requests()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_Requests;
}

// The URL handler stays installed, and answers already queued on the main queue still open.
void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Kits.clear();
    g_Requests.clear();
}
} // namespace SocialKits
