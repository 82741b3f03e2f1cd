// The demo's reminder and payment in the player: against the stand-in SDK server with a stored
// guest (the "sdk-guest" tour), the reminder scheduled 2 s ahead fires into the log, and the
// guest, once logged in, pays for "demo.gems.10" through the stand-in store; the server checks
// the receipt and the scripts hear the delivery. Without a server (the "demo" tour) only the
// reminder fires.
#include <string>

#include <gtest/gtest.h>

#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

namespace storeplayerrun
{
std::string Tour(const std::string& name, const std::string& file)
{
    return SdkTest::ReadFile(std::string(MOVRA_DEMO_TOURS) + "/" + name + "/" + file);
}

TEST(StorePlayerRun, TheGuestPaysAndTheReminderFires)
{
    const std::string text = Tour("sdk-guest", "log.txt");
    ASSERT_FALSE(text.empty()) << "no log of the sdk-guest tour";
    EXPECT_NE(text.find("store demo: reminder 0"), std::string::npos) << text;
    EXPECT_NE(text.find("notification: Demo reminder"), std::string::npos) << text;
    const size_t login = text.find("sdk: onLogin flag 0");
    const size_t paying = text.find("store demo: paying for demo.gems.10");
    const size_t delivery = text.find("sdk: onDelivery flag 0");
    ASSERT_NE(delivery, std::string::npos) << text;
    EXPECT_LT(login, paying);
    EXPECT_LT(paying, delivery);
    const std::string line = text.substr(delivery, text.find('\n', delivery) - delivery);
    EXPECT_NE(line.find("orderId demo-order-1"), std::string::npos) << line;
    const std::string server = Tour("sdk-guest", "sdkserver.txt");
    EXPECT_NE(server.find("api/get_billid_with_openid 0"), std::string::npos) << server;
    EXPECT_NE(server.find("api/check_receipt_with_openid 0"), std::string::npos) << server;
}

TEST(StorePlayerRun, WithoutAServerOnlyTheReminderFires)
{
    const std::string text = Tour("demo", "log.txt");
    ASSERT_FALSE(text.empty()) << "no log of the demo tour";
    EXPECT_NE(text.find("notification: Demo reminder"), std::string::npos);
    EXPECT_EQ(text.find("store demo: paying"), std::string::npos);
}
} // namespace storeplayerrun
