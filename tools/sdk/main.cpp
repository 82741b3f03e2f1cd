// movra-sdk: one call of the account SDK through its request layer, against the stand-in
// server (or any SDK server). Prints the code, the message and the reply's fields (tokens
// by their length only) and keeps the accounts where the player keeps them (its user folders
// under $XDG_DATA_HOME/movra).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/security/SealedBox.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/ShellEnvironment.h"
#include "tools/ToolCommandLine.h"

using namespace TKSDKLib;

namespace
{
const char kUsage[] =
    "usage: movra-sdk [--server HOST:PORT] [--host NAME] [--keys DIR] [--appid ID] [--timeout MS] CALL [ARGS]\n"
    "calls:\n"
    "  sig                          fetch a sig\n"
    "  guestlogin                   log the device's guest in\n"
    "  loginwithtoken               log the stored current account in again by its token\n"
    "  loginwithpasswd NAME PASS    log in with a name and password\n"
    "  register NAME PASS [SMS]     register an account\n"
    "  check_name_available NAME    ask whether a name is free\n"
    "  thirdaccountlogin PLAT CODE  log in with an external platform's code\n"
    "  get_thirdplat_hide           the login platforms the server hides\n"
    "  upload_log TYPE DATA         send one SDK log entry\n"
    "  bill PRODUCT AMOUNT          place a bill\n"
    "  accounts                     list the stored accounts (no request)\n";

bool g_Done = false;

void Finish()
{
    g_Done = true;
}

std::string Shown(const std::string& key, const std::string& value)
{
    // Secrets are shown by their length only.
    if (key == "token" || key == "sig" || key == "passwd")
    {
        // Appended, not "(" + number: GCC 12 at -O3 takes the prepend for an overlapping copy.
        std::string shown = "(";
        shown += std::to_string(value.size());
        shown += " bytes)";
        return shown;
    }
    return value;
}

void PrintAccount()
{
    InnerObject& store = InnerObject::instance();
    std::printf("username %s\nopenid %s\nshowtype %lld\nusertype %lld\ntoken %s\n", store.username.c_str(),
                store.openid.c_str(), static_cast<long long>(store.showtype), static_cast<long long>(store.usertype),
                Shown("token", store.token).c_str());
}

std::string g_Call;

// The answer on standard output, for scripts; a refusal also on standard error, named.
void PrintCode(int code, const Text& message)
{
    std::printf("retcode %d\n", code);
    if (message)
        std::printf("message %s\n", message->c_str());
    if (code != 0)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "movra-sdk: %s failed: retcode %d%s%s\n", g_Call.c_str(), code, message ? ": " : "",
                     message ? message->c_str() : "");
    }
}

std::string ReadText(const std::string& path)
{
    std::string text;
    Security::ReadWholeFile(path, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string ExecutableFolder()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-sdk", kUsage); status >= 0)
        return status;
    std::string server = "127.0.0.1:8443", host = "sdk.test", keys = ExecutableFolder() + "/../sdk", appId = "1001";
    int timeoutMs = 10000;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
            {
                std::exit(movra::tools::RefuseCommandLine("movra-sdk", a + " needs a value"));
            }
            out = argv[++i];
        };
        std::string number;
        if (a == "--server")
            value(server);
        else if (a == "--host")
            value(host);
        else if (a == "--keys")
            value(keys);
        else if (a == "--appid")
            value(appId);
        else if (a == "--timeout")
        {
            value(number);
            char* end = nullptr;
            const long ms = std::strtol(number.c_str(), &end, 10);
            if (number.empty() || *end != '\0' || ms < 1 || ms > 3600000)
                return movra::tools::RefuseCommandLine("movra-sdk",
                                                       "--timeout takes milliseconds from 1 to 3600000, not " + number);
            timeoutMs = static_cast<int>(ms);
        }
        else if (a == "--help" || a == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else
            args.push_back(a);
    }
    if (args.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string call = args[0];
    g_Call = call;
    auto need = [&](size_t n) {
        if (args.size() < n + 1)
        {
            movra::tools::RefuseCommandLine("movra-sdk", call + " needs " + std::to_string(n) + " argument" +
                                                             (n == 1 ? "" : "s"));
            std::exit(2);
        }
    };

    // The player's user folders, so that the player finds the accounts stored here.
    ShellFolders folders;
    std::string folderError;
    if (!ComputeShellFolders(ExecutableFolder() + "/Data", folders, folderError) ||
        !CreateShellFolders(folders, folderError))
    {
        std::fprintf(stderr, "movra-sdk: %s\n", folderError.c_str());
        return 1;
    }
    SetUserHomeFolder(folders.home);
    ::setenv("XDG_CONFIG_HOME", folders.documents.c_str(), 1);

    TKSDK& sdk = TKSDK::instance();
    if (!sdk.setBaseUrl("https://" + server + "/"))
    {
        std::fprintf(stderr, "movra-sdk: bad server address %s\n", server.c_str());
        return 2;
    }
    // The certificate names the host; the connection goes to the address given.
    sdk.setHostSet({host});
    sdk.setReqType(1);
    sdk.setUrlIndex(0);
    HttpManager::SetCaFile(keys + "/ca.crt");
    HttpManager::SetTimeoutMs(timeoutMs);
    sdk.createKeychainItem(AppendPathName(AppendPathName(GetUserHomeFolder(), "Library"), "Keychains"), appId);
    sdk.updateDeviceInfo();
    InnerObject& store = InnerObject::instance();
    store.gameAppId = appId;
    store.appSecret = ReadText(keys + "/app-secret.txt");
    store.load();

    NetWorkRoute& route = NetWorkRoute::instance();
    int exitCode = 0;
    auto loginDone = [&](Text token) {
        std::printf("retcode 0\n");
        if (!token)
            std::printf("token none (no longer a guest)\n");
        PrintAccount();
        Finish();
    };
    auto loginFailed = [&](const std::string& message, int code) {
        PrintCode(code, message);
        exitCode = 1;
        Finish();
    };
    auto codeMessage = [&](int code, Text message) {
        PrintCode(code, message);
        exitCode = code == 0 ? 0 : 1;
        Finish();
    };

    if (call == "accounts")
    {
        for (const std::string& key : store.users)
            std::printf("%s%s\n", key.c_str(), key == store.guestName ? " (guest)" : "");
        return 0;
    }
    if (call == "sig")
        route.accessSig(
            appId, store.appSecret,
            [&](const std::string& sig, int64_t life) {
                std::printf("retcode 0\nsig %s\nlife %lld\n", Shown("sig", sig).c_str(), static_cast<long long>(life));
                Finish();
            },
            loginFailed);
    else if (call == "guestlogin")
        route.accessToken(loginDone, loginFailed);
    else if (call == "loginwithtoken")
        route.accessTokenWithToken(store.token, store.openid, loginDone, loginFailed);
    else if (call == "loginwithpasswd" || call == "register")
    {
        need(2);
        auto sealed = Utils::PWDexporter(args[2], store.appSecret);
        if (!sealed)
        {
            std::fprintf(stderr, "movra-sdk: the password cannot be protected (no application key?)\n");
            return 1;
        }
        if (call == "loginwithpasswd")
            route.accessTokenUserName(args[1], *sealed, loginDone, loginFailed);
        else
            route.accessRegisterAccount(args[1], *sealed, args.size() > 3 ? args[3] : "", [&](int code, Text message) {
                PrintCode(code, message);
                if (code == 0)
                    PrintAccount();
                exitCode = code == 0 ? 0 : 1;
                Finish();
            });
    }
    else if (call == "check_name_available")
    {
        need(1);
        route.accessAvailableAccount(args[1], [&](int code) {
            PrintCode(code, std::nullopt);
            exitCode = code == 0 ? 0 : 1;
            Finish();
        });
    }
    else if (call == "thirdaccountlogin")
    {
        need(2);
        route.accessTokenByAuthonCode(args[2], "", args[1], loginDone, loginFailed);
    }
    else if (call == "get_thirdplat_hide")
    {
        // Answered through the platform set and its notification; sent from a worker, which
        // may wait for a sig.
        NSNotificationCenter::defaultCenter().addObserver(&g_Done, kThirdPlatformSetNotification, [&](const std::string&, void*) {
            const auto& set = store.thirdLoginablePlatformSet;
            std::printf("retcode %d\nhidden", set ? 0 : 1);
            if (set)
                for (const std::string& name : *set)
                    std::printf(" %s", name.c_str());
            std::printf("\n");
            exitCode = set ? 0 : 1;
            Finish();
        });
        DispatchGlobalAsync([&route] { route.Fetch3rdLoginablePlatformSet(false); });
    }
    else if (call == "upload_log")
    {
        need(2);
        route.accessSendLog(args[1], args[2], codeMessage);
    }
    else if (call == "bill")
    {
        need(2);
        route.accessPaymentOrderID(
            "order-1", 1, args[1], std::atoll(args[2].c_str()), "", "applepay", "1", std::nullopt,
            [&](const std::string& bill, const std::string& product, int64_t amount) {
                std::printf("retcode 0\nbill_id %s\nproduct_id %s\namount %lld\n", bill.c_str(), product.c_str(),
                            static_cast<long long>(amount));
                Finish();
            },
            loginFailed);
    }
    else
    {
        movra::tools::RefuseCommandLine("movra-sdk", "unknown call " + call);
        return 2;
    }

    while (!g_Done)
        RunLoop::Main().RunOnce();
    // The 10038 follow-up runs in a later main-queue turn.
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
    std::fflush(stdout);
    return exitCode;
}
