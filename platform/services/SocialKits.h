#pragma once
// Stand-ins of the three external platforms' packages (QQ, WeChat, Weibo): registration, an
// "installed" answer, authorisation and share requests, and their URL handlers. A platform's
// application answers an authorisation by opening the game's URL (its registered scheme) a
// few frames later; what it answers comes from MOVRA_SOCIAL_KITS ("qq=grant,wechat=deny,
// sina=cancel"; "grant" when unnamed; "none" sends no answer) or from test code. The URL
// reaches the game through the application's URL handler, which hands it to the package's
// handler. Requests are recorded; nothing leaves the machine.
#include <functional>
#include <map>
#include <string>
#include <vector>

class UIViewController;

namespace SocialKits
{
enum class Kit
{
    QQ,
    WeChat,
    Weibo,
};

using Fields = std::map<std::string, std::string>;

// A recorded request: "register", "auth", "logout", "share".
struct Request
{
    Kit kit;
    std::string kind;
    Fields fields;
    // The controller an authorisation request was sent with (its package's screens go on it).
    UIViewController* viewController = nullptr;
};

// The package's receiver: the adapter that registered for its answers.
class Receiver
{
public:
    virtual ~Receiver() = default;
    // An authorisation answer: "error" empty on success (then the platform's own fields), else
    // "cancel", "denied" or "network".
    virtual void OnAuthResponse(Kit kit, const Fields& answer) = 0;
    // A share has finished (its fields, "error" as above).
    virtual void OnShareResponse(Kit kit, const Fields& answer) = 0;
};

// Registers the application id; the URL scheme follows ("tencent<id>", "<id>", "wb<id>").
void Register(Kit kit, const std::string& appId);
// The registered scheme, empty before registration (or with an empty id).
std::string SchemeOf(Kit kit);
bool IsInstalled(Kit kit);
void SetInstalled(Kit kit, bool installed);

// Sends an authorisation request (fields as the package takes them), with the controller the
// package may present its screens on; false when the kit is not registered. The answer opens
// the game's URL a few frames later on the main queue.
bool SendAuthRequest(Kit kit, const Fields& fields, Receiver* receiver, UIViewController* viewController = nullptr);
// Logs out (recorded).
void Logout(Kit kit, const Fields& fields);
// Sends a share request; the platform answers at once through the receiver when given.
bool SendShare(Kit kit, const Fields& fields, Receiver* receiver);
// The package's URL handler: false when the URL is not this kit's answer; else the receiver
// is called with the answer.
bool HandleOpenURL(Kit kit, const std::string& url, Receiver* receiver);

// The application's URL handler (the shell's open-URL entry): installed by the SDK.
void SetApplicationURLHandler(std::function<bool(const std::string& url)> handler);
bool HasApplicationURLHandler();
// Opens the URL in the game as the system would; false when nothing handled it.
bool OpenApplicationURL(const std::string& url);

// The answer scripted for the next authorisations: "grant", "deny", "cancel", "network", "none".
void SetAnswer(Kit kit, const std::string& answer);
// Frames (main-queue turns) before an answer arrives.
inline constexpr int kAnswerFrames = 3;

std::vector<Request> Requests();
// Forgets requests, registrations, answers and the installed flags (tests).
void Reset();
const char* KitName(Kit kit);
} // namespace SocialKits
