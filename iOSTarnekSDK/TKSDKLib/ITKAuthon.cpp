/*
 * Signs players in and shares content through third-party platforms, with one adapter class per
 * platform behind common class-side calls. Login stores the callback, makes the adapter the
 * current one and sends a request; the answer comes back through application_openURL or a kit
 * callback and ends in OnLoginSucced or OnLoginFailed. An adapter stays current after a successful
 * login, until logout. Platform parameters come from an encrypted JSON table that is read once and
 * shared by the adapters. The current adapter and the table are globals without a lock, so calls
 * belong on the main thread.
 */
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <mutex>
#include <new>

#include <nlohmann/json.hpp>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/ParamCipher.h"
#include "platform/security/SealedBox.h"
#include "platform/services/GameKit.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

namespace TKSDKLib
{
namespace
{
using SocialKits::Kit;

// Holding a shared pointer keeps the adapter alive while its login is pending or active, even when
// no other owner is left.
std::shared_ptr<ITKAuthon> g_Current;
// Slots for types 0 to 2 (qq, wechat, sina), each filled once by Create; Game Center has no slot.
std::shared_ptr<ITKAuthon> g_Adapters[3];
std::once_flag g_AdapterOnce[3];
// Records that loading was tried, not that it worked; g_Table tells whether there is a table.
bool g_TableLoaded = false;
std::optional<std::map<std::string, Dictionary>> g_Table;
std::string g_BundleFolder;

// An absent key and an empty value look the same to callers, which is why they test for empty
// text.
std::string Get(const Dictionary& d, const char* key)
{
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second;
}

// A missing table, platform or key all come back as empty text, so an adapter can still be
// constructed without its parameters.
std::string Param(int type, const char* key)
{
    std::optional<Dictionary> p = ITKAuthon::GetSDKParameterByType(type);
    return p ? Get(*p, key) : std::string();
}

// The scheme of a URL ("scheme://..."), empty without one.
std::string SchemeOfUrl(const std::string& url)
{
    const size_t colon = url.find("://");
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

std::string ParameterBundleFolder()
{
    // A folder given to SetParameterBundleFolder wins over the one inside the application bundle.
    if (!g_BundleFolder.empty())
        return g_BundleFolder;
    return NSBundle::mainBundle().bundlePath() + "/TK3rdLoginBundle.bundle";
}
} // namespace

// No value means an empty path or a failed read. An empty file gives a present but empty text, so
// callers that need content test for both.
std::optional<std::string> ReadShareFile(const std::string& path)
{
    std::string bytes;
    if (path.empty() || !Security::ReadWholeFile(path, bytes))
        return std::nullopt;
    return bytes;
}

// --- Base and class side ---

bool ITKAuthon::Login(LoginCallBack) { return true; }

// Refuses while the current adapter is logged in; a login that is merely pending does not block,
// and the new adapter takes its place. On refusal the callback is not run, so false is the
// caller's only sign.
bool ITKAuthon::Login(int type, LoginCallBack callback)
{
    if (g_Current && g_Current->isLoginSucc())
    {
        // The running platform is found by its class, and this number serves only the log line.
        // Whatever is none of the first three counts as Game Center.
        const int current = dynamic_cast<PVAuthonTCQQ*>(g_Current.get())        ? kPlatformQQ
                            : dynamic_cast<PVAuthonTCWeiChat*>(g_Current.get()) ? kPlatformWeChat
                            : dynamic_cast<PVAuthonWB*>(g_Current.get())        ? kPlatformSina
                                                                               : kPlatformGameCenter;
        ConsolePrintf("----当前有一个第三方平台正处于登录中---:pCurrentLoginPlatform:%s\n",
                      GetPlatformNameByType(current).c_str());
        return false;
    }
    if (!callback)
        return false;
    ITKAuthon* adapter = Create(type);
    if (adapter == nullptr)
        return false;
    return adapter->Login(std::move(callback));
}

bool ITKAuthon::Logout()
{
    // The local copy keeps the adapter alive while InstanceLogout calls EndLogin, which clears
    // g_Current. Without a current adapter there is nothing to do and the result is still true.
    if (std::shared_ptr<ITKAuthon> current = g_Current)
        current->InstanceLogout();
    return true;
}

int ITKAuthon::CanShare(int) { return 0; }

// shared_from_this needs an adapter already owned by a shared pointer; otherwise it throws. Null
// clears the current adapter.
void ITKAuthon::BeginLogin(ITKAuthon* adapter)
{
    g_Current = adapter != nullptr ? adapter->shared_from_this() : nullptr;
}

void ITKAuthon::EndLogin() { g_Current.reset(); }

ITKAuthon* ITKAuthon::CurrentAdapter() { return g_Current.get(); }

UIViewController* ITKAuthon::CurrentViewController() { return UIViewController::currentViewController(); }

bool ITKAuthon::application_openURL(const std::string& application, const std::string& url,
                                    const std::string& sourceApplication, const std::string& annotation)
{
    // A copy, because handling the answer can end the login and clear g_Current while the adapter
    // is still running.
    std::shared_ptr<ITKAuthon> current = g_Current;
    if (!current)
        return false;
    // Only the platform's own answers reach its adapter: another scheme is not handed over.
    const std::string scheme = current->UrlScheme();
    // The test for an empty scheme matters: a URL without "://" also yields an empty scheme and
    // would otherwise match an adapter that has none. The comparison is exact, including case.
    if (scheme.empty() || SchemeOfUrl(url) != scheme)
        return false;
    return current->OpenApplication(application, url, sourceApplication, annotation);
}

// Returns a borrowed pointer that the slot owns, the same one at each call for a type. Types
// outside 0 to 2 give null, Game Center included, so callers test the result.
ITKAuthon* ITKAuthon::Create(int type)
{
    if (type < 0 || type > 2)
        return nullptr;
    // The adapter is built at first use, since its constructor reads the parameter table and
    // registers with the platform's kit.
    std::call_once(g_AdapterOnce[type], [type] {
        if (type == kPlatformQQ)
            g_Adapters[type] = std::make_shared<PVAuthonTCQQ>();
        else if (type == kPlatformWeChat)
            g_Adapters[type] = std::make_shared<PVAuthonTCWeiChat>();
        else
            g_Adapters[type] = std::make_shared<PVAuthonWB>();
    });
    return g_Adapters[type].get();
}

// The names double as keys of the parameter table and as the "platform" values of share
// dictionaries, so a changed name breaks both lookups.
std::string ITKAuthon::GetPlatformNameByType(int type)
{
    static const char* const kNames[] = {"qq", "wechat", "sina", "facebook", "vk", "gamecenter"};
    return type >= 0 && type <= 5 ? kNames[type] : "";
}

// The reverse of GetPlatformNameByType, by exact match: "sina" gives 2, while "Sina" or
// "wechat_friend" gives kPlatformNone.
int ITKAuthon::GetPlatformTypeByname(const std::string& name)
{
    for (int type = 0; type <= 5; ++type)
        if (name == GetPlatformNameByType(type))
            return type;
    return kPlatformNone;
}

// The first call loads the table for all platforms. No value means that the table could not be
// loaded or has no entry for this platform.
std::optional<Dictionary> ITKAuthon::GetSDKParameterByType(int type)
{
    if (!g_TableLoaded)
    {
        // Set before the attempt, so a failed load is remembered and the file is not read again at
        // each lookup.
        g_TableLoaded = true;
        g_Table = LoadDirectory("3rdsdkinfo.json");
    }
    if (!g_Table)
        return std::nullopt;
    auto it = g_Table->find(GetPlatformNameByType(type));
    if (it == g_Table->end())
        return std::nullopt;
    return it->second;
}

// Reads, decrypts and parses the file into one dictionary per platform. A failure in any of these
// steps gives no table at all rather than a partial one.
std::optional<std::map<std::string, Dictionary>> ITKAuthon::LoadDirectory(const std::string& fileName)
{
    std::string bytes;
    if (!Security::ReadWholeFile(ParameterBundleFolder() + "/" + fileName, bytes))
        return std::nullopt;
    std::optional<std::string> plain = Decrpt(SharedCipherKey(), bytes);
    if (!plain)
        return std::nullopt;
    // Drops everything from the first zero byte on, because the parser rejects trailing bytes
    // after the JSON. Without a zero byte, find returns npos and the whole text stays.
    const std::string text = plain->substr(0, plain->find('\0'));
    // With exceptions off, bad JSON becomes a discarded value, which fails the object test below.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    std::map<std::string, Dictionary> table;
    for (auto& [platform, members] : parsed.items())
    {
        if (!members.is_object())
            continue;
        // The entry is made before its members are read, so a platform without text members is
        // present but empty. From {"qq":{"appid":"x","n":5}} only "appid" is kept.
        Dictionary& d = table[platform];
        for (auto& [key, value] : members.items())
            if (value.is_string())
                d[key] = value.get<std::string>();
    }
    return table;
}

// Uses finer platform names than the other share calls: "wechat_friend" leads through "contacts"
// to scene 0 and "wechat_moment" through "friends" to scene 1. Unknown names are ignored.
void ITKAuthon::ShareGameScreen(const Dictionary& share)
{
    const std::string platform = Get(share, "platform");
    if (platform.empty())
        return;
    if (platform == "wechat_friend" || platform == "wechat_moment")
    {
        // The cast relies on Create building a PVAuthonTCWeiChat for this type; a change there
        // must be matched here.
        auto* wechat = static_cast<PVAuthonTCWeiChat*>(Create(kPlatformWeChat));
        wechat->SharePhoto(Get(share, "icon_path"), Get(share, "picture_path"), Get(share, "appname"),
                           platform == "wechat_friend" ? "contacts" : "friends", Get(share, "description"));
    }
    else if (platform == "qq" || platform == "qzone")
    {
        // A newly made adapter, not the shared one.
        auto qq = std::make_shared<PVAuthonTCQQ>();
        qq->SharePhoto(Get(share, "icon_path"), Get(share, "picture_path"), Get(share, "appname"),
                       Get(share, "description"));
    }
}

// Expects a plain platform name such as "wechat" and carries the target in "scene". The parameters
// are logged before the checks, so a rejected call still shows in the log.
void ITKAuthon::SharePicture(const Dictionary& share)
{
    const std::string platform = Get(share, "platform"), picture = Get(share, "picture_path"),
                      icon = Get(share, "icon_path"), description = Get(share, "description"),
                      appName = Get(share, "appname"), title = Get(share, "title"), scene = Get(share, "scene");
    ConsolePrintf("share picture params is : %s , %s , %s, %s, %s , %s ,%s\n", platform.c_str(), picture.c_str(),
                  icon.c_str(), description.c_str(), appName.c_str(), scene.c_str(), title.c_str());
    if (platform.empty() || picture.empty())
        return;
    // An unknown platform name yields no adapter, and the call ends quietly.
    if (ITKAuthon* adapter = Create(GetPlatformTypeByname(platform)))
        adapter->SharePicture(icon, picture, appName, description, title, scene);
}

void ITKAuthon::ShareGameApp(const Dictionary& share)
{
    if (ITKAuthon* adapter = Create(GetPlatformTypeByname(Get(share, "platform"))))
        adapter->InstanceShareGameApp(share);
}

// "PlatformType" holds a platform name such as "qq", not a number, despite its key.
void ITKAuthon::InviteUser(const Dictionary& dictionary)
{
    if (ITKAuthon* adapter = Create(GetPlatformTypeByname(Get(dictionary, "PlatformType"))))
        adapter->InstanceInviteUser(dictionary);
}

// Forgets the loaded table so that the next lookup reads from the new folder. Adapters that
// already exist keep the ids they copied from the old one.
void ITKAuthon::SetParameterBundleFolder(const std::string& folder)
{
    g_BundleFolder = folder;
    g_TableLoaded = false;
    g_Table.reset();
}

// Routes URLs opened by the system to application_openURL; its result tells the kit whether the
// current adapter took the URL.
void ITKAuthon::InstallURLHandler()
{
    SocialKits::SetApplicationURLHandler(
        [](const std::string& url) { return application_openURL("movra", url, std::string(), std::string()); });
}

void ITKAuthon::ResetForTesting()
{
    g_Current.reset();
    for (int i = 0; i < 3; ++i)
    {
        g_Adapters[i].reset();
        // A once_flag can be neither reset nor assigned, so a fresh one is built in its place. No
        // other thread may be inside Create meanwhile.
        new (&g_AdapterOnce[i]) std::once_flag();
    }
    g_TableLoaded = false;
    g_Table.reset();
    PVAuthonWB::s_ShareCount = 0;
}

// --- QQ ---

PVAuthonTCQQ::PVAuthonTCQQ() { MakeAuthon(); }

// Runs in the constructor and again at the first Login after a logout, so the id is read anew from
// the table and registered again.
void PVAuthonTCQQ::MakeAuthon()
{
    authon = Param(kPlatformQQ, "appid");
    SocialKits::Register(Kit::QQ, authon);
    ++authonGeneration;
    isInitedAuthon = true;
}

std::string PVAuthonTCQQ::UrlScheme() const { return SocialKits::SchemeOf(Kit::QQ); }

// The callback and the current adapter are set before the request goes out, so an answer finds
// both in place. The result concerns the request; the login's outcome comes through the callback.
bool PVAuthonTCQQ::Login(LoginCallBack callback)
{
    if (!isInitedAuthon)
        MakeAuthon();
    LoginCallBack_ = std::move(callback);
    BeginLogin(this);
    static const char* const kPermissions =
        "get_user_info,get_simple_userinfo,add_album,add_one_blog,add_share,add_topic,check_page_fans,get_info,"
        "get_other_info,list_album,upload_pic,get_vip_info,get_vip_rich_info";
    return SocialKits::SendAuthRequest(Kit::QQ, {{"appid", authon}, {"permissions", kPermissions}}, this);
}

// Clearing isInitedAuthon makes the next Login run MakeAuthon again. With the callback dropped, a
// late answer has nobody to call.
bool PVAuthonTCQQ::InstanceLogout()
{
    isInitedAuthon = false;
    Response.reset();
    LoginCallBack_ = nullptr;
    SocialKits::Logout(Kit::QQ, {{"appid", authon}});
    EndLogin();
    return true;
}

// A received answer is not enough: with an empty token or open id the adapter does not count as
// logged in and does not block another login.
bool PVAuthonTCQQ::isLoginSucc()
{
    return isInitedAuthon && Response != nullptr && !Response->Token.empty() && !Response->OpenId.empty();
}

bool PVAuthonTCQQ::ServericeAvailable() { return SocialKits::IsInstalled(Kit::QQ); }

bool PVAuthonTCQQ::OpenApplication(const std::string&, const std::string& url, const std::string&, const std::string&)
{
    return SocialKits::HandleOpenURL(Kit::QQ, url, this);
}

// An answer without "error" is taken as success, whatever its other fields hold. The numbers 4 and
// 0 separate network trouble from other errors, though OnLoginFailed here does not read them.
void PVAuthonTCQQ::OnAuthResponse(Kit, const SocialKits::Fields& answer)
{
    const std::string error = Get(answer, "error");
    if (error.empty())
        OnLoginSucced(std::make_shared<ITCQQResponse>(Get(answer, "access_token"), Get(answer, "openid")));
    else
        OnLoginFailed(error == "network" ? 4 : 0);
}

void PVAuthonTCQQ::OnLoginSucced(std::shared_ptr<IPVLoginResponse> response)
{
    // A response of another class turns into null and is reported as a failed login.
    Response = std::dynamic_pointer_cast<ITCQQResponse>(response);
    if (!Response)
        return OnLoginFailed(0);
    // Called through a copy, since the callback may log out or log in again and so replace
    // LoginCallBack_ while it runs.
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "qq"}, {"Token", Response->Token}, {"OpenId", Response->OpenId}});
}

// The caller recognises failure by what is missing: the dictionary has "Platform" but neither
// "Token" nor "OpenId".
void PVAuthonTCQQ::OnLoginFailed(int)
{
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "qq"}});
    EndLogin();
}

// Files that cannot be read are sent as empty bytes, so the share still goes out; SharePicture
// stops in that case.
void PVAuthonTCQQ::SharePhoto(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                              const std::string& descrip)
{
    SocialKits::SendShare(Kit::QQ,
                          {{"type", "image"}, {"image", ReadShareFile(imagePath).value_or("")},
                           {"preview", ReadShareFile(iconPath).value_or("")}, {"title", appName}, {"description", descrip}},
                          this);
}

void PVAuthonTCQQ::SharePicture(const std::string& iconPath, const std::string& imagePath, const std::string&,
                                const std::string& descrip, const std::string& title, const std::string&)
{
    // The picture is required, while the icon is optional and falls back to empty bytes. The
    // application name and the scene are not used for this platform.
    std::optional<std::string> image = ReadShareFile(imagePath);
    if (!image || image->empty())
    {
        ConsolePrintf("QQ image is null\n");
        return;
    }
    SocialKits::SendShare(Kit::QQ,
                          {{"type", "image"}, {"image", *image}, {"preview", ReadShareFile(iconPath).value_or("")},
                           {"title", title}, {"description", descrip}},
                          this);
}

// Shares a link; keys absent from the dictionary and an unreadable icon travel as empty text.
void PVAuthonTCQQ::InstanceShareGameApp(const Dictionary& share)
{
    SocialKits::SendShare(Kit::QQ,
                          {{"type", "url"}, {"url", Get(share, "link_url")}, {"title", Get(share, "title")},
                           {"description", Get(share, "description")},
                           {"preview", ReadShareFile(Get(share, "icon_path")).value_or("")}, {"targetContentType", "3"}},
                          this);
}

// --- WeChat ---

PVAuthonTCWeiChat::PVAuthonTCWeiChat()
{
    // Registration happens here alone, and InstanceLogout does not undo it, so a later Login can
    // send its request at once.
    SocialKits::Register(Kit::WeChat, Param(kPlatformWeChat, "appid"));
}

std::string PVAuthonTCWeiChat::UrlScheme() const { return SocialKits::SchemeOf(Kit::WeChat); }

// Maps the "scene" text of SharePicture and the application share. The match is exact, and
// anything unknown, empty text included, gives 2.
int PVAuthonTCWeiChat::SceneOfText(const std::string& scene)
{
    if (scene == "WXZone")
        return 0;
    if (scene == "Friends")
        return 1;
    return 2;
}

// Maps the recipient words of SharePhoto. Unlike SceneOfText it is lower case and turns empty text
// into 0, so the two are not interchangeable.
int PVAuthonTCWeiChat::SceneOfRecipient(const std::string& toWho)
{
    if (toWho == "friends")
        return 1;
    if (toWho == "contacts" || toWho.empty())
        return 0;
    return 2;
}

// "state" is read from the table at each login rather than kept in the adapter. The current view
// controller goes along so that the kit has a screen to present on.
bool PVAuthonTCWeiChat::Login(LoginCallBack callback)
{
    LoginCallBack_ = std::move(callback);
    SocialKits::Fields request{{"scope", "snsapi_message,snsapi_userinfo,snsapi_friend,snsapi_contact"},
                               {"state", Param(kPlatformWeChat, "state")},
                               {"openID", ""}};
    BeginLogin(this);
    return SocialKits::SendAuthRequest(Kit::WeChat, request, this, CurrentViewController());
}

// Drops the share handlers too, so an answer to an earlier share no longer calls back after
// logout.
bool PVAuthonTCWeiChat::InstanceLogout()
{
    LoginResponse.reset();
    Code.clear();
    LoginCallBack_ = nullptr;
    ShareSuccedHandler = nullptr;
    ShareFailedHandler = nullptr;
    EndLogin();
    return true;
}

bool PVAuthonTCWeiChat::ServericeAvailable() { return SocialKits::IsInstalled(Kit::WeChat); }

bool PVAuthonTCWeiChat::OpenApplication(const std::string&, const std::string& url, const std::string&,
                                        const std::string&)
{
    return SocialKits::HandleOpenURL(Kit::WeChat, url, this);
}

// The platform answers with a one-time code instead of a token, so token, refresh token and open
// id stay empty. The caller takes "Code" from the callback's dictionary.
void PVAuthonTCWeiChat::OnAuthResponse(Kit, const SocialKits::Fields& answer)
{
    if (!Get(answer, "error").empty())
        return OnLoginFailed(5);
    Code = Get(answer, "code");
    OnLoginSucced(std::make_shared<ITCWXResponse>("", "", Code, ""));
}

void PVAuthonTCWeiChat::OnShareResponse(Kit, const SocialKits::Fields&)
{
    if (ShareSuccedHandler)
        ShareSuccedHandler();
}

void PVAuthonTCWeiChat::OnLoginSucced(std::shared_ptr<IPVLoginResponse> response)
{
    LoginResponse = std::dynamic_pointer_cast<ITCWXResponse>(response);
    if (!LoginResponse)
        return OnLoginFailed(5);
    // The callback gets all five entries, empty ones included, so a present "Token" does not mean
    // there is a token.
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "wechat"},
                  {"Token", LoginResponse->Token},
                  {"RefreshToken", LoginResponse->RefreshToken},
                  {"Code", LoginResponse->Code},
                  {"OpenId", LoginResponse->OpenId}});
}

// As with QQ, a dictionary holding just "Platform" means failure. The code passed in is not used.
void PVAuthonTCWeiChat::OnLoginFailed(int)
{
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "wechat"}});
    EndLogin();
}

// Both ways return false, as the device does not perform the exchange; an empty "seceretKey"
// merely adds the log line.
bool PVAuthonTCWeiChat::FetchToken()
{
    if (Param(kPlatformWeChat, "seceretKey").empty())
    {
        ConsolePrintf("wechat: no platform secret on the device; the code goes to the SDK server\n");
        return false;
    }
    // A shipped secret would be readable by anyone: the exchange belongs on the SDK server.
    return false;
}

// Takes a recipient word and ignores the application name and description. Unreadable files are
// sent as empty bytes.
void PVAuthonTCWeiChat::SharePhoto(const std::string& iconPath, const std::string& imagePath, const std::string&,
                                   const std::string& toWho, const std::string&)
{
    SocialKits::SendShare(Kit::WeChat,
                          {{"type", "image"}, {"image", ReadShareFile(imagePath).value_or("")},
                           {"thumb", ReadShareFile(iconPath).value_or("")}, {"textOnly", "0"},
                           {"scene", std::to_string(SceneOfRecipient(toWho))}},
                          this);
}

void PVAuthonTCWeiChat::SharePicture(const std::string& iconPath, const std::string& imagePath, const std::string&,
                                     const std::string& descrip, const std::string& title, const std::string& scene)
{
    // A missing, unreadable or empty picture ends the share with a log line, before anything is
    // sent.
    std::optional<std::string> image = ReadShareFile(imagePath);
    if (!image || image->empty())
    {
        ConsolePrintf("Wechat image is null\n");
        return;
    }
    const bool sent = SocialKits::SendShare(Kit::WeChat,
                                            {{"type", "image"}, {"image", *image}, {"title", title},
                                             {"description", descrip}, {"thumb", ReadShareFile(iconPath).value_or("")},
                                             {"textOnly", "0"}, {"scene", std::to_string(SceneOfText(scene))}},
                                            this);
    ConsolePrintf("wx share res is : %d\n", sent ? 1 : 0);
}

// Copies the share into members, because ShareGameApp takes no arguments and reads them. The
// handlers are cleared first, so those of an earlier share are not called for this one.
void PVAuthonTCWeiChat::InstanceShareGameApp(const Dictionary& share)
{
    ShareFailedHandler = nullptr;
    ShareSuccedHandler = nullptr;
    AppName = Get(share, "appname");
    AppIconPath = Get(share, "icon_path");
    AppDescrip = Get(share, "description");
    AppUrl = Get(share, "link_url");
    AppTitle = Get(share, "title");
    ShareMode = SceneOfText(Get(share, "scene"));
    ShareGameApp();
}

// Depends on the App members and ShareMode filled by InstanceShareGameApp; called alone, it
// repeats the last share.
bool PVAuthonTCWeiChat::ShareGameApp()
{
    return SocialKits::SendShare(Kit::WeChat,
                                 {{"type", "webpage"}, {"url", AppUrl}, {"title", AppTitle}, {"description", AppDescrip},
                                  {"thumb", ReadShareFile(AppIconPath).value_or("")}, {"textOnly", "0"},
                                  {"scene", std::to_string(ShareMode)}},
                                 this);
}

// --- Weibo ---

unsigned PVAuthonWB::s_ShareCount = 0;

// The parameters are copied once here, so a table loaded later does not reach an existing adapter.
// RedirectURI then goes with logins and shares alike.
PVAuthonWB::PVAuthonWB()
{
    RedirectURI = Param(kPlatformSina, "redirecturi");
    AppKey = Param(kPlatformSina, "appid");
    SecretKey = Param(kPlatformSina, "secretkey");
    SocialKits::Register(Kit::Weibo, AppKey);
}

std::string PVAuthonWB::UrlScheme() const { return SocialKits::SchemeOf(Kit::Weibo); }

bool PVAuthonWB::Login(LoginCallBack callback)
{
    LoginCallBack_ = std::move(callback);
    BeginLogin(this);
    return SocialKits::SendAuthRequest(Kit::Weibo, {{"redirectURI", RedirectURI}, {"scope", "all"}}, this);
}

bool PVAuthonWB::InstanceLogout()
{
    // Runs before LoginResponse is released, since the kit is given the token to be logged out.
    // Without a login the length is "0" and the token is empty.
    SocialKits::Logout(Kit::Weibo, {{"token_length", std::to_string(LoginResponse ? LoginResponse->accessToken.size() : 0)},
                                    {"token", LoginResponse ? LoginResponse->accessToken : std::string()},
                                    {"tag", "logout"}});
    LoginResponse.reset();
    LoginCallBack_ = nullptr;
    EndLogin();
    return true;
}

// Needs both token and user id; OnAuthResponse accepts empty values, so this is where they stop
// counting as a login.
bool PVAuthonWB::isLoginSucc()
{
    return LoginResponse != nullptr && !LoginResponse->accessToken.empty() && !LoginResponse->userID.empty();
}

bool PVAuthonWB::ServericeAvailable() { return SocialKits::IsInstalled(Kit::Weibo); }

bool PVAuthonWB::OpenApplication(const std::string&, const std::string& url, const std::string&, const std::string&)
{
    return SocialKits::HandleOpenURL(Kit::Weibo, url, this);
}

void PVAuthonWB::OnAuthResponse(Kit, const SocialKits::Fields& answer)
{
    if (!Get(answer, "error").empty())
        return OnLoginFailed(5);
    auto token = answer.find("access_token"), uid = answer.find("uid"), refresh = answer.find("refresh_token");
    // All three fields must be present, though they may be empty. One missing field makes the
    // whole answer a failure, so no half-filled response is stored.
    if (token == answer.end() || uid == answer.end() || refresh == answer.end())
        return OnLoginFailed(5);
    OnLoginSucced(std::make_shared<IWBResponse>(token->second, uid->second, refresh->second));
}

// A share answer can carry renewed credentials. They update an existing login and never create
// one, and empty values leave the old ones in place; the refresh token is not touched.
void PVAuthonWB::OnShareResponse(Kit, const SocialKits::Fields& answer)
{
    if (!LoginResponse)
        return;
    if (auto token = answer.find("access_token"); token != answer.end() && !token->second.empty())
        LoginResponse->accessToken = token->second;
    if (auto uid = answer.find("uid"); uid != answer.end() && !uid->second.empty())
        LoginResponse->userID = uid->second;
}

// Stores the response before calling back, so isLoginSucc already gives the new state inside the
// callback.
void PVAuthonWB::OnLoginSucced(std::shared_ptr<IPVLoginResponse> response)
{
    LoginResponse = std::dynamic_pointer_cast<IWBResponse>(response);
    if (!LoginResponse)
        return OnLoginFailed(5);
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "sina"},
                  {"UserId", LoginResponse->userID},
                  {"Token", LoginResponse->accessToken},
                  {"RefreshToken", LoginResponse->refreshToken}});
}

void PVAuthonWB::OnLoginFailed(int)
{
    // The copy stays valid if the callback changes LoginCallBack_. A dictionary with "Platform"
    // alone tells the caller that the login failed.
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "sina"}});
    EndLogin();
}

// The description becomes the post's text; icon, application name, title and scene are unused.
// Without a picture nothing is sent and nothing is logged.
void PVAuthonWB::SharePicture(const std::string&, const std::string& imagePath, const std::string&,
                              const std::string& descrip, const std::string&, const std::string&)
{
    std::optional<std::string> image = ReadShareFile(imagePath);
    if (!image || image->empty())
        return;
    SocialKits::SendShare(Kit::Weibo,
                          {{"text", descrip}, {"image", *image}, {"redirectURI", RedirectURI}, {"scope", "all"},
                           {"token", LoginResponse ? LoginResponse->accessToken : std::string()}},
                          this);
}

// Each share gets its own object id from a counter common to all adapters of this class: "share
// info_0 to weibo", then "share info_1 to weibo". The token is empty when nobody is logged in.
void PVAuthonWB::InstanceShareGameApp(const Dictionary& share)
{
    char objectId[64];
    std::snprintf(objectId, sizeof objectId, "share info_%d to weibo", static_cast<int>(s_ShareCount));
    ++s_ShareCount;
    SocialKits::SendShare(Kit::Weibo,
                          {{"type", "webpage"}, {"title", Get(share, "title")}, {"webpageUrl", Get(share, "link_url")},
                           {"description", Get(share, "description")}, {"objectID", objectId},
                           {"thumb", ReadShareFile(Get(share, "icon_path")).value_or("")},
                           {"userInfo", R"({"ShareMessageFrom":"SendMessageToWeiboViewController","Other_Info_1":123,)"
                                        R"("Other_Info_2":["obj1","obj2"],"Other_Info_3":{"key1":"obj1","key2":"obj2"}})"},
                           {"redirectURI", RedirectURI}, {"scope", "all"},
                           {"token", LoginResponse ? LoginResponse->accessToken : std::string()}},
                          this);
}

// --- Game Center ---

bool PVAuthonGameCenter::ServericeAvailable()
{
    // Needs version 4.1 or later: "4.0" fails, "4.1" passes, and "9" passes with minor left at 0.
    // Text that cannot be parsed leaves both at 0 and fails.
    const std::string version = UIDevice::currentDevice().systemVersion();
    int major = 0, minor = 0;
    std::sscanf(version.c_str(), "%d.%d", &major, &minor);
    return GameKit::Available() && (major > 4 || (major == 4 && minor >= 1));
}

// Takes the quickest of three ways: the player this adapter already knows, one already signed in
// with GameKit, or a handler that waits for the sign-in. It returns true in all three, so the
// outcome comes later or through the callback.
bool PVAuthonGameCenter::Login(LoginCallBack callback)
{
    iPopedSet = 0;
    // Must be set before OnLoginSucced, which ignores calls made outside a requested login.
    isRequstingLogin = true;
    LoginCallBack_ = std::move(callback);
    BeginLogin(this);
    if (bAuthorized)
    {
        OnLoginSucced(LoginRespoinse);
        return true;
    }
    if (GameKit::LocalPlayer::isAuthenticated())
    {
        LoginRespoinse = std::make_shared<IGameCenterResponse>(
            GameKit::LocalPlayer::playerID(), GameKit::LocalPlayer::displayName(), GameKit::LocalPlayer::alias());
        bAuthorized = true;
        OnLoginSucced(LoginRespoinse);
        return true;
    }
    // The system's "gamecenter:" application is not opened here: the sign-in comes to the game.
    std::weak_ptr<ITKAuthon> self = weak_from_this();
    // The handler can outlive this adapter, so it holds a weak pointer and does nothing once the
    // adapter is gone.
    GameKit::LocalPlayer::setAuthenticateHandler([self](bool screen, const GameKit::Error&) {
        // GameKit calls on its worker; the adapter lives on the main thread.
        DispatchMainAsync([self, screen] {
            // The cast holds because the weak pointer was taken from this same class in Login.
            if (std::shared_ptr<ITKAuthon> adapter = self.lock())
                static_cast<PVAuthonGameCenter*>(adapter.get())->AuthenticateHandler(screen);
        });
    });
    return true;
}

// GameKit may call more than once for one login, and iPopedSet collects what happened: 1 for
// signed in, 2 for a sign-in screen offered, 4 for neither. Calls outside a requested login are
// ignored.
void PVAuthonGameCenter::AuthenticateHandler(bool signInScreen)
{
    if (!isRequstingLogin)
        return;
    if (GameKit::LocalPlayer::isAuthenticated())
    {
        iPopedSet |= 1;
        LoginRespoinse = std::make_shared<IGameCenterResponse>(
            GameKit::LocalPlayer::playerID(), GameKit::LocalPlayer::displayName(), GameKit::LocalPlayer::alias());
        bAuthorized = true;
        OnLoginSucced(LoginRespoinse);
    }
    else if (signInScreen)
    {
        iPopedSet |= 2;
        UIViewController* presenter = CurrentViewController();
        // The null test comes first, so presentViewController is not called without a presenter.
        // The request stays open while the player signs in.
        if (presenter == nullptr ||
            !presenter->presentViewController(GameKit::LocalPlayer::signInViewController(), true))
            ErrorString("Game Center sign-in screen not shown: no view controller to present it on");
    }
    else
    {
        // Closes the request, so further handler calls are ignored until the next Login.
        isRequstingLogin = false;
        iPopedSet |= 4;
    }
    // 4 means that GameKit offered no screen at all; 6 is 2 and 4 together, a screen offered and
    // then no sign-in. In both cases the player has to go to the system settings.
    if (iPopedSet == 4 || iPopedSet == 6)
        UIAlertView::Show("", "Please sign-in to Game Center in iOS Settings under Game Center section to use this feature",
                          "OK", {});
}

// The flag test lets the callback run at most once per Login, even if success is reported again.
void PVAuthonGameCenter::OnLoginSucced(std::shared_ptr<IPVLoginResponse> response)
{
    if (!isRequstingLogin)
        return;
    auto record = std::dynamic_pointer_cast<IGameCenterResponse>(response);
    if (!record)
    {
        isRequstingLogin = false;
        return OnLoginFailed(5);
    }
    LoginRespoinse = record;
    isRequstingLogin = false;
    Dictionary result{{"Platform", "gamecenter"}};
    // The dictionary ends at the first absent value.
    if (!record->playerId.empty())
    {
        // The nickname depends on the player id: id "p1" with alias "Ann" gives both entries,
        // while an empty id leaves out the alias as well.
        result["Token"] = record->playerId;
        if (!record->alias.empty())
            result["NickName"] = record->alias;
    }
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback(result);
}

// Failure differs from the other adapters: "Token" is present but empty, so callers must test its
// content and not just the key.
void PVAuthonGameCenter::OnLoginFailed(int)
{
    EndLogin();
    LoginCallBack callback = LoginCallBack_;
    if (callback)
        callback({{"Platform", "gamecenter"}, {"Token", ""}});
}

// With bAuthorized cleared, the next Login asks GameKit again instead of reusing the old record.
// Clearing isRequstingLogin makes a late handler call harmless.
bool PVAuthonGameCenter::InstanceLogout()
{
    bAuthorized = false;
    LoginRespoinse.reset();
    isRequstingLogin = false;
    LoginCallBack_ = nullptr;
    iPopedSet = 0;
    EndLogin();
    return true;
}

// Checks a GameKit identity signature: the signed bytes are player id, bundle id, timestamp and
// salt, in that order, hashed with SHA-256. The verdict says whether the signature fits the key in
// the given certificate, and each outcome is also logged.
std::string PVAuthonGameCenter::verifyPlayer(const std::string& playerId, const std::string& bundleId,
                                             const std::string& certificatePem, const std::string& signature,
                                             const std::string& salt, uint64_t timestamp)
{
    auto verdict = [](const char* text) {
        ConsolePrintf("%s\n", text);
        return std::string(text);
    };
    // The BIO reads certificatePem in place, without a copy. The parsed certificate is independent
    // of it, so the BIO is freed at once; BIO_free accepts null.
    BIO* bio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
    X509* certificate = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (certificate == nullptr)
        return verdict("could not create trust");
    // The key carries its own reference, so the certificate can be released before the key is
    // used.
    EVP_PKEY* key = X509_get_pubkey(certificate);
    X509_free(certificate);
    if (key == nullptr)
        return verdict("could not evaluate trust");
    std::string buffer = playerId + bundleId;
    // Appends the timestamp as eight bytes, highest first, whatever the machine's byte order: 258
    // becomes six zero bytes, then 01 and 02. A std::string keeps the zero bytes.
    for (int i = 7; i >= 0; --i)
        buffer += static_cast<char>((timestamp >> (8 * i)) & 0xff);
    buffer += salt;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Each call must return exactly 1, since OpenSSL reports errors with 0 or negative values, and
    // the chain stops at the first failure.
    const bool ok = context != nullptr && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size()) == 1;
    // Reached on success and failure alike; freeing a null context is allowed.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return verdict(ok ? "Verified" : "Danger!!!");
}
} // namespace TKSDKLib
