#pragma once
// External platforms' login and sharing: the adapter base and its class side (the registry of
// one shared adapter per platform type, the current adapter, the URL hand-over, the enciphered
// parameter file and share routing), the response records, and the QQ, WeChat, Weibo and
// Game Center adapters over their packages (platform/services/SocialKits and GameKit).
// Everything runs on the main thread. C++ cannot have a static and a member function of one
// signature: the member forms of Logout, ShareGameApp: and InviteUser: are InstanceLogout,
// InstanceShareGameApp and InstanceInviteUser.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/SocialKits.h"

class UIViewController;

namespace TKSDKLib
{
using Dictionary = std::map<std::string, std::string>;
using LoginCallBack = std::function<void(const Dictionary&)>;

// Platform types.
enum : int
{
    kPlatformQQ = 0,
    kPlatformWeChat = 1,
    kPlatformSina = 2,
    kPlatformFacebook = 3,
    kPlatformVK = 4,
    kPlatformGameCenter = 5,
    kPlatformNone = 6,
};

// --- Response records ---
class IPVLoginResponse
{
public:
    virtual ~IPVLoginResponse() = default;
};

class ITCQQResponse : public IPVLoginResponse
{
public:
    ITCQQResponse(std::string token, std::string openId) : Token(std::move(token)), OpenId(std::move(openId)) {}
    std::string Token, OpenId;
};

class ITCWXResponse : public IPVLoginResponse
{
public:
    ITCWXResponse(std::string token, std::string refreshToken, std::string code, std::string openId)
        : Token(std::move(token)), RefreshToken(std::move(refreshToken)), Code(std::move(code)), OpenId(std::move(openId))
    {
    }
    std::string Token, RefreshToken, Code, OpenId;
};

class IWBResponse : public IPVLoginResponse
{
public:
    // The first argument is the access token, the second the user id.
    IWBResponse(std::string token, std::string userId, std::string refreshToken)
        : userID(std::move(userId)), accessToken(std::move(token)), refreshToken(std::move(refreshToken))
    {
    }
    std::string userID, accessToken, refreshToken;
};

class IGameCenterResponse : public IPVLoginResponse
{
public:
    IGameCenterResponse(std::string playId, std::string showName, std::string alias)
        : playerId(std::move(playId)), displayName(std::move(showName)), alias(std::move(alias))
    {
    }
    std::string playerId, displayName, alias;
};

class IFBResponse : public IPVLoginResponse
{
public:
    IFBResponse(std::string appId, std::string token, std::string userId)
        : AppId(std::move(appId)), Token(std::move(token)), UserId(std::move(userId))
    {
    }
    std::string AppId, Token, UserId;
};

class IVKResponse : public IPVLoginResponse
{
public:
    IVKResponse(std::string token, std::string userId, std::string secretKey)
        : Token(std::move(token)), UserId(std::move(userId)), SeceretKey(std::move(secretKey))
    {
    }
    std::string Token, UserId, SeceretKey;
};

class TKLoginDelegate
{
public:
    virtual ~TKLoginDelegate() = default;
    virtual void OnLoginFailed(int reason) = 0;
    virtual void OnLoginSucced(std::shared_ptr<IPVLoginResponse> response) = 0;
};

class ITKAuthon : public TKLoginDelegate, public std::enable_shared_from_this<ITKAuthon>
{
public:
    ~ITKAuthon() override = default;

    // --- Instance operations (the adapters override them) ---
    virtual bool Login(LoginCallBack callback);
    virtual bool InstanceLogout() { return false; }
    virtual bool CanShare() { return false; }
    virtual bool isLoginSucc() { return false; }
    virtual bool ServericeAvailable() { return false; }
    virtual bool ShareGameApp() { return false; }
    virtual bool OpenApplication(const std::string& /*application*/, const std::string& /*url*/,
                                 const std::string& /*sourceApplication*/, const std::string& /*annotation*/)
    {
        return false;
    }
    virtual void SharePicture(const std::string& /*iconPath*/, const std::string& /*imagePath*/,
                              const std::string& /*appName*/, const std::string& /*descrip*/,
                              const std::string& /*title*/, const std::string& /*scene*/)
    {
    }
    virtual void InstanceShareGameApp(const Dictionary& /*share*/) {}
    virtual void InstanceInviteUser(const Dictionary& /*dictionary*/) {}
    void OnLoginFailed(int) override {}
    void OnLoginSucced(std::shared_ptr<IPVLoginResponse>) override {}
    // The scheme of the URLs this adapter's platform answers with (empty: none).
    virtual std::string UrlScheme() const { return std::string(); }

    // --- Class operations ---
    static bool Login(int type, LoginCallBack callback);
    static bool Logout();
    static int CanShare(int type);
    static void BeginLogin(ITKAuthon* adapter);
    static void EndLogin();
    static ITKAuthon* CurrentAdapter();
    // Handed to the current adapter only when the URL's scheme is its platform's.
    static bool application_openURL(const std::string& application, const std::string& url,
                                    const std::string& sourceApplication, const std::string& annotation);
    static ITKAuthon* Create(int type);
    // The controller a platform presents its own screens on: the one whose root view is the
    // first subview of the key window (of the first normal-level window when the key window
    // is at another level), else that window's root view controller; null without windows.
    static UIViewController* CurrentViewController();
    static std::string GetPlatformNameByType(int type);
    static int GetPlatformTypeByname(const std::string& name);
    static std::optional<Dictionary> GetSDKParameterByType(int type);
    // The parsed parameter table, absent when unreadable; members are JSON objects of texts.
    static std::optional<std::map<std::string, Dictionary>> LoadDirectory(const std::string& fileName);
    static void ShareGameScreen(const Dictionary& share);
    static void SharePicture(const Dictionary& share);
    static void ShareGameApp(const Dictionary& share);
    static void InviteUser(const Dictionary& dictionary);
    static void FaceBookActivateApp() {}
    static void FaceBookLogEvent(const std::string&) {}
    static void FaceBookLogEvent(const std::string&, const Dictionary&) {}

    // The folder of the parameter bundle "TK3rdLoginBundle.bundle" (the application's bundle).
    static void SetParameterBundleFolder(const std::string& folder);
    // Installs the application's URL handler (SocialKits' open-URL entry).
    static void InstallURLHandler();
    // Forgets the adapters, the current one and the parameter table (tests).
    static void ResetForTesting();
};

// Reads a file whole; an absent or empty path, or an unreadable file, gives no data.
std::optional<std::string> ReadShareFile(const std::string& path);

class PVAuthonTCQQ : public ITKAuthon, public SocialKits::Receiver
{
public:
    PVAuthonTCQQ();
    bool Login(LoginCallBack callback) override;
    bool InstanceLogout() override;
    bool isLoginSucc() override;
    bool CanShare() override { return isLoginSucc(); }
    bool ServericeAvailable() override;
    bool OpenApplication(const std::string& application, const std::string& url, const std::string& source,
                         const std::string& annotation) override;
    void SharePicture(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                      const std::string& descrip, const std::string& title, const std::string& scene) override;
    void InstanceShareGameApp(const Dictionary& share) override;
    void SharePhoto(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                    const std::string& descrip);
    void OnLoginFailed(int reason) override;
    void OnLoginSucced(std::shared_ptr<IPVLoginResponse> response) override;
    std::string UrlScheme() const override;
    void OnAuthResponse(SocialKits::Kit kit, const SocialKits::Fields& answer) override;
    void OnShareResponse(SocialKits::Kit, const SocialKits::Fields&) override {}

    LoginCallBack LoginCallBack_;
    std::shared_ptr<ITCQQResponse> Response;
    bool isInitedAuthon = false;
    // The authorisation object: its application id (empty: none made).
    std::string authon;
    int authonGeneration = 0;

private:
    void MakeAuthon();
};

class PVAuthonTCWeiChat : public ITKAuthon, public SocialKits::Receiver
{
public:
    PVAuthonTCWeiChat();
    bool Login(LoginCallBack callback) override;
    bool InstanceLogout() override;
    bool isLoginSucc() override { return LoginResponse != nullptr; }
    bool CanShare() override { return isLoginSucc(); }
    bool ServericeAvailable() override;
    bool OpenApplication(const std::string& application, const std::string& url, const std::string& source,
                         const std::string& annotation) override;
    void SharePicture(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                      const std::string& descrip, const std::string& title, const std::string& scene) override;
    void InstanceShareGameApp(const Dictionary& share) override;
    bool ShareGameApp() override;
    void SharePhoto(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                    const std::string& toWho, const std::string& descrip);
    void OnLoginFailed(int reason) override;
    void OnLoginSucced(std::shared_ptr<IPVLoginResponse> response) override;
    std::string UrlScheme() const override;
    void OnAuthResponse(SocialKits::Kit kit, const SocialKits::Fields& answer) override;
    void OnShareResponse(SocialKits::Kit kit, const SocialKits::Fields& answer) override;
    // The token exchange on the device: refused, since the platform secret is not shipped.
    bool FetchToken();

    // Scene numbers: of a scene text (picture and link shares) and of a recipient (screen share).
    static int SceneOfText(const std::string& scene);
    static int SceneOfRecipient(const std::string& toWho);

    std::string Code;
    std::shared_ptr<ITCWXResponse> LoginResponse;
    std::string AppName, AppIconPath, AppUrl, AppDescrip, AppTitle;
    int ShareMode = 0;
    std::function<void()> ShareSuccedHandler, ShareFailedHandler;
    LoginCallBack LoginCallBack_;
};

class PVAuthonWB : public ITKAuthon, public SocialKits::Receiver
{
public:
    PVAuthonWB();
    bool Login(LoginCallBack callback) override;
    bool InstanceLogout() override;
    bool isLoginSucc() override;
    bool CanShare() override { return isLoginSucc(); }
    bool ServericeAvailable() override;
    bool OpenApplication(const std::string& application, const std::string& url, const std::string& source,
                         const std::string& annotation) override;
    void SharePicture(const std::string& iconPath, const std::string& imagePath, const std::string& appName,
                      const std::string& descrip, const std::string& title, const std::string& scene) override;
    void InstanceShareGameApp(const Dictionary& share) override;
    bool ShareGameApp() override { return true; }
    void OnLoginFailed(int reason) override;
    void OnLoginSucced(std::shared_ptr<IPVLoginResponse> response) override;
    std::string UrlScheme() const override;
    void OnAuthResponse(SocialKits::Kit kit, const SocialKits::Fields& answer) override;
    void OnShareResponse(SocialKits::Kit kit, const SocialKits::Fields& answer) override;

    std::shared_ptr<IWBResponse> LoginResponse;
    std::string RedirectURI, AppKey, SecretKey;
    LoginCallBack LoginCallBack_;
    // The process-wide share counter of the link shares' object ids.
    static unsigned s_ShareCount;
};

class PVAuthonGameCenter : public ITKAuthon
{
public:
    bool Login(LoginCallBack callback) override;
    bool InstanceLogout() override;
    bool isLoginSucc() override { return bAuthorized && LoginRespoinse != nullptr && !LoginRespoinse->playerId.empty(); }
    bool CanShare() override { return false; }
    bool ServericeAvailable() override;
    void OnLoginFailed(int reason) override;
    void OnLoginSucced(std::shared_ptr<IPVLoginResponse> response) override;
    // GameKit's authentication handler (on the main thread): a sign-in screen or none.
    void AuthenticateHandler(bool signInScreen);
    // Checks a server-side identity proof; only logs the verdict ("Verified", "Danger!!!", ...).
    static std::string verifyPlayer(const std::string& playerId, const std::string& bundleId,
                                    const std::string& certificatePem, const std::string& signature,
                                    const std::string& salt, uint64_t timestamp);

    int iPopedSet = 0;
    bool bAuthorized = false;
    std::shared_ptr<IGameCenterResponse> LoginRespoinse;
    LoginCallBack LoginCallBack_;
    bool isRequstingLogin = false;
};
} // namespace TKSDKLib
