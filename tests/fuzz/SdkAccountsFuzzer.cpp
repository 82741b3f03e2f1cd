// The SDK's stored accounts: the input is the user defaults file the SDK keeps its accounts in
// (the ordered account list and one record per account). The account store reads it back as at
// a start, loads every listed account, hands their records out, moves one to the front and
// deletes one, and the file it writes must read back with the same accounts in order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace TKSDKLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        const std::string home = fuzzsupport::ScratchFolder();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        std::system(("mkdir -p '" + home + "/.config/movra'").c_str());
        TKSDK::instance().createKeychainItem(home + "/Keychains", "1001");
        return true;
    }();
    (void)initialized;
    const std::string path = NSUserDefaults::StandardPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::remove((path + ".damaged").c_str());

    NSUserDefaults::resetStandardUserDefaults();
    InnerObject& store = InnerObject::instance();
    store.ResetForTesting();
    store.gameAppId = "1001";
    store.load();
    const std::vector<std::string> users = store.users;
    for (const std::string& key : users)
    {
        store.load(key);
        if (auto record = store.getUserData(key))
            (void)PrettyJsonLine(*record);
        (void)store.isFastUser();
        (void)Utils::FetchHidenButtonTagSetByPlatform(0);
    }
    if (users.size() >= 2)
    {
        store.refreshUsersOrder(users.back());
        store.delUser(users[users.size() / 2]);
    }
    std::vector<std::string> kept = store.users;
    NSUserDefaults::standardUserDefaults().synchronize();

    // What was written reads back the same.
    NSUserDefaults::resetStandardUserDefaults();
    store.ResetForTesting();
    store.gameAppId = "1001";
    store.load();
    if (store.users != kept)
    {
        std::fprintf(stderr, "sdk accounts: %zu accounts kept, %zu read back\n", kept.size(), store.users.size());
        std::abort();
    }
    return 0;
}
