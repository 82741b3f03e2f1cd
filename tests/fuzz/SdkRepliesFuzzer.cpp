// The SDK's login replies: the input is a reply body. It is parsed as the request layer does,
// its result code and fields are read by the readers behind every call (code, integers, texts,
// presence), and a reply whose code is success is stored as a login stores it and read back
// from the store after a restart (its name, open identifier and token). A code the readers
// refuse is never stored.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace TKSDKLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        const std::string home = fuzzsupport::ScratchFolder();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        TKSDK::instance().createKeychainItem(home + "/Keychains", "1001");
        return true;
    }();
    (void)initialized;
    const Json reply = Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size,
                                   nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return 0;
    static const char* const kFields[] = {"retcode", "errormsg", "forbid_message", "rc_msg", "username",
                                          "showname", "realname", "userid", "openid", "token", "usertype",
                                          "showtype", "last_logintime", "sig", "life", "bill_id", "amount",
                                          "thirdplats", "code"};
    for (const char* key : kFields)
    {
        (void)JsonCode(reply, key);
        (void)JsonInteger(reply, key);
        (void)JsonText(reply, key);
        (void)JsonHas(reply, key);
    }
    (void)PrettyJsonLine(reply);
    (void)JsonFromPlist(PlistFromJson(reply));
    const std::optional<int> code = JsonCode(reply, "retcode");
    if (!code || *code != 0)
        return 0;
    std::string name = JsonText(reply, "showname");
    if (name.empty())
        name = JsonText(reply, "username");
    if (name.empty())
        return 0;

    NSUserDefaults::resetStandardUserDefaults();
    std::remove(NSUserDefaults::StandardPath().c_str());
    NSUserDefaults::resetStandardUserDefaults();
    InnerObject& store = InnerObject::instance();
    store.ResetForTesting();
    store.gameAppId = "1001";
    store.load();
    store.updateUser(name, &reply, true);
    const std::string token = store.token, openid = store.openid;
    NSUserDefaults::resetStandardUserDefaults();
    store.ResetForTesting();
    store.gameAppId = "1001";
    store.load();
    if (store.users.empty() || store.users.front() != name || store.token != token ||
        store.openid != openid)
    {
        std::fprintf(stderr, "sdk replies: the stored login of %s did not read back (%zu accounts, first %s; token %s / %s; openid %s / %s)\n", name.c_str(), store.users.size(), store.users.empty() ? "" : store.users.front().c_str(), token.c_str(), store.token.c_str(), openid.c_str(), store.openid.c_str());
        std::abort();
    }
    return 0;
}
