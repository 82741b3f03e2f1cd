// Purchases against the stand-in store and the stand-in SDK server: a guest is logged in, pays,
// and the delegate hears each stage; failures, a restart between payment and check, stored
// orders re-checked with the receipts stored beside them, and their expiry.
#include <cstdlib>
#include <fstream>
#include <functional>

#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/PurchaseManager.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "platform/security/Base64.h"
#include "platform/services/StoreKit.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkBundleFixture.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;

namespace purchasetest
{
// Each call is flattened to one string so that a test can compare a whole sequence at once. An
// absent text prints as "-" but a present, empty one prints nothing, which is why expected strings
// such as "placed 0  bill order-1" hold two spaces.
struct Buyer : ITKSDKDelegate
{
    std::vector<std::string> calls;
    // 1 stands for "nothing heard yet": LogIn puts it back to 1 and waits until it differs, then
    // wants 0.
    int initCode = 1;
    std::string receiptPrefix;
    uint64_t receiptLength = 0;
    // Runs when a bill has come, before the order is stored and paid for.
    std::function<void()> onPlaced;
    // Kept out of the list, so exact comparisons of the calls need no entry for the set-up.
    void onInit(int code, int, const std::string&, int) override { initCode = code; }
    void hasPaymentNotFinish() override { calls.push_back("notFinished"); }
    void placeTheOrderSucc(int code, const Text& info, const Text& bill, const Text& order) override
    {
        // Only the presence of a bill is noted, with absent and empty both read as "nobill"; its
        // value is not compared by these tests, while the order identifier is kept whole.
        calls.push_back("placed " + std::to_string(code) + " " + info.value_or("-") + " " +
                        (bill && !bill->empty() ? "bill" : "nobill") + " " + order.value_or("-"));
        // Called inside the callback, after the entry is recorded; a hook that needs the stored
        // order must therefore post its work for later.
        if (onPlaced)
            onPlaced();
    }
    void paymentSucc(int code, const Text& info, const Text& bill, const Text& order, const Text& receipt,
                     uint64_t length) override
    {
        // Both receipt fields describe the latest payment call only, and an absent receipt reads
        // the same as an empty one.
        receiptPrefix = receipt.value_or("");
        receiptLength = length;
        calls.push_back("paid " + std::to_string(code) + " " + info.value_or("-") + " " +
                        (bill && !bill->empty() ? "bill" : "nobill") + " " + order.value_or("-"));
    }
    // The text after the code is left out of the entry, so a "delivered" line has one field fewer
    // than a "paid" one.
    void deliverySucc(int code, const Text&, const Text& bill, const Text& order) override
    {
        calls.push_back("delivered " + std::to_string(code) + " " + (bill && !bill->empty() ? "bill" : "nobill") +
                        " " + order.value_or("-"));
    }
    void getCurrencyTypeBack(const Text& currency, const Text& product) override
    {
        calls.push_back("currency " + currency.value_or("-") + " " + product.value_or("-"));
    }
    bool Has(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match only at the start, so "paid" finds both
        // "paid 0 ..." and "paid 3 ...", and a longer prefix narrows the result to one code.
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

int Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    // The comparison adds 1 or 0. Given a path without a code it counts every outcome of that
    // call; with " 0" after the path, just the entries whose code begins with 0.
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

// Gives each test its own device folder, store catalogue and delegate around the process-wide
// singletons. The usual path is LogIn, then Pay, which merely starts the purchase, then
// PumpUntilCall, which runs the main loop until the delegate has heard the awaited stage.
class Purchase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name picks both the bundle and the device folder, keeping stored orders
        // of one test apart from those of another.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        SdkViewsTest::MakeBundle(name);
        home = SdkTest::FreshDevice(name);
        ::unsetenv("MOVRA_STOREKIT");
        // The stream is a temporary, closed at the end of this statement, so the catalogue is
        // completely written before Configure is given its path.
        std::ofstream(home + "/products.json")
            << R"({"products": [{"id": "demo.gems.10", "title": "10 gems", "price": 0.99, "currency": "USD"},
                               {"id": "demo.coins", "title": "coins", "price": 6, "currency": "CNY"},
                               {"id": "no.currency", "title": "free"}]})";
        StoreKit::Configure(home + "/products.json", home);
        TKSDK& sdk = TKSDK::instance();
        // The SDK object is a singleton that outlives a test, so state from the previous one has
        // to go before this test's keychain folder is set.
        sdk.ResetForTesting();
        sdk.setKeychainFolder(home + "/Library/Keychains");
        SdkAlertBox::ClearShown();
        HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        secret = SdkTest::Trim(SdkTest::ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt"));
        Restart();
    }
    void TearDown() override
    {
        // The order matters: the store finishes its work first, then the loop runs for 50 ms (the
        // condition is never true) to deliver what was posted. Only then is the delegate detached,
        // since it points at a member that dies with the fixture.
        StoreKit::SKPaymentQueue::defaultQueue().WaitUntilIdle();
        SdkTest::PumpUntil([] { return false; }, 50);
        TKSDK::instance().setDelegate(nullptr);
        PurchaseManager::shared().RestartForTesting();
        ::unsetenv("MOVRA_STOREKIT");
        SdkViewsTest::DrainMainQueue();
    }
    // As a new start of the process: the store's queue and the manager begin again.
    void Restart()
    {
        // Stored orders in the user defaults survive this, as the restart tests rely on. The
        // delegates are set again after the manager has been reset, and the old calls are dropped
        // so that later entries belong to the new start.
        PurchaseManager::shared().RestartForTesting();
        buyer.calls.clear();
        TKSDK::instance().setDelegate(&buyer);
        PurchaseManager::shared().setTheDelegate(&buyer);
    }
    // The facade's set-up against the server, then a guest's login; what the delegate heard
    // is forgotten unless it is kept (after a restart the set-up's re-check speaks).
    void LogIn(const SdkTest::Server& server, bool forget = true)
    {
        buyer.initCode = 1;
        iTK::SetBaseUrl({"https://127.0.0.1:" + std::to_string(server.Port()) + "/"}, {"sdk.test"});
        iTK::init("1001", secret, false, 1, &buyer);
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return buyer.initCode != 1; })) << "no onInit";
        ASSERT_EQ(buyer.initCode, 0);
        bool done = false;
        // Success and failure both end the wait, so a refused login does not run into the
        // time-out; the status check below tells the two apart.
        TKSDK::instance().fastLogin([&](Text) { done = true; }, [&](const std::string&, int) { done = true; });
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return done; }));
        ASSERT_EQ(TKSDK::instance().status(), 2);
        if (forget)
            buyer.calls.clear();
    }
    void Pay(const std::string& product = "demo.gems.10", const std::string& order = "order-1")
    {
        iTK::paymentForProducts(product, 10, order, 7, "https://game.test/cb", "applepay", "", "");
    }
    // An entry already in the list satisfies the wait at once, so a test that awaits the same
    // stage twice has to clear the calls in between.
    bool PumpUntilCall(const std::string& prefix, int ms = 15000)
    {
        return SdkTest::PumpUntil([&] { return buyer.Has(prefix); }, ms);
    }
    std::string Defaults() const { return SdkTest::ReadFile(NSUserDefaults::StandardPath()); }

    std::string home, secret;
    Buyer buyer;
};

TEST_F(Purchase, APaymentGoesThroughEveryStageAndLeavesNothingStored)
{
    SdkTest::Server server;
    LogIn(server);
    Pay();
    // A second request while the first is under way is refused at once.
    Pay();
    ASSERT_TRUE(PumpUntilCall("delivered")) << ::testing::PrintToString(buyer.calls) << server.Log();
    // "notFinished" comes first because the second request is refused on the spot, while the first
    // still waits for the server to issue its bill.
    EXPECT_EQ(buyer.calls, (std::vector<std::string>{"notFinished", "placed 0  bill order-1", "paid 0  bill order-1",
                                                     "delivered 0 bill order-1"}));
    EXPECT_EQ(buyer.receiptPrefix.size(), 25u);
    // The length is that of the whole receipt, not of the 25 characters handed over.
    EXPECT_GT(buyer.receiptLength, 25u);
    EXPECT_FALSE(PurchaseManager::shared().payingNow());
    EXPECT_TRUE(PurchaseManager::PlacedOrders().empty());
    EXPECT_TRUE(PurchaseManager::PaidOrders().empty());
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
    const std::vector<std::string> calls = server.Calls();
    // One bill for two requests shows that the refused one never got as far as the server.
    EXPECT_EQ(Count(calls, "api/get_billid_with_openid 0"), 1);
    EXPECT_EQ(Count(calls, "api/check_receipt_with_openid 0"), 1);
}

TEST_F(Purchase, StoreFailuresReachTheDelegateWithTheCodePlusOne)
{
    SdkTest::Server server;
    LogIn(server);
    ::setenv("MOVRA_STOREKIT", "cancel", 1);
    Pay();
    ASSERT_TRUE(PumpUntilCall("paid")) << server.Log();
    // StoreKit's code for a cancelled payment is 2, so the delegate hears 3; the unavailable
    // product further down has code 5 and is heard as 6.
    EXPECT_EQ(buyer.calls.back(), "paid 3 the user cancled the payment request bill order-1");
    // The bill is cancelled on the server; its placed order stays until it expires.
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return Count(server.Calls(), "api/cancel_billid_with_openid 0") == 1; }));
    EXPECT_EQ(PurchaseManager::PlacedOrders().size(), 1u);
    EXPECT_FALSE(PurchaseManager::shared().payingNow());

    // A product the store does not sell.
    ::unsetenv("MOVRA_STOREKIT");
    // Without this the "paid 3" entry of the first payment would end the next wait immediately.
    buyer.calls.clear();
    Pay("not.sold", "order-2");
    ASSERT_TRUE(PumpUntilCall("paid"));
    EXPECT_EQ(buyer.calls.back(), "paid 6 Product is not available in the current storefront bill order-2");
    EXPECT_FALSE(buyer.Has("delivered"));
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(Purchase, AFailedPaymentWhoseOrderHasNoAmountIsLoggedInsteadOfCancelled)
{
    SdkTest::Server server;
    LogIn(server);
    // The entry awaited below reaches the server only through the log, so sending is switched on
    // here and off again at the end, the log object being shared by the whole process.
    LogUtils::instance().setSendLog(true);
    ::setenv("MOVRA_STOREKIT", "cancel", 1);
    // The stored order loses its amount before the store answers (the main queue runs in order).
    buyer.onPlaced = [] {
        // The hook runs before the order is stored, so editing the defaults directly would find no
        // record yet. The posted block runs once the current one is done and the record exists.
        DispatchMainAsync([] {
            NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
            PlistValue placed;
            ASSERT_TRUE(defaults.objectForKey("order_info2", placed));
            for (PlistValue& record : *placed.AsArray())
                record.AsDictionary()->erase("product_cash");
            defaults.setObject("order_info2", placed);
        });
    };
    Pay();
    ASSERT_TRUE(PumpUntilCall("paid")) << server.Log();
    EXPECT_EQ(buyer.calls.back(), "paid 3 the user cancled the payment request bill order-1");
    EXPECT_TRUE(SdkTest::PumpUntil(
        [&] { return server.Log().find("log entry log_pay_apple_pay_fail_not_info") != std::string::npos; },
        15000))
        << server.Log();
    // Asked after the log entry has arrived, when the choice between logging and cancelling has
    // been made; without a code in the prefix, a failed cancel request would count too.
    EXPECT_EQ(Count(server.Calls(), "api/cancel_billid_with_openid"), 0);
    buyer.onPlaced = nullptr;
    LogUtils::instance().setSendLog(false);
}

TEST_F(Purchase, PaymentsNotAllowedShowTheAlertAndAskNoServer)
{
    SdkTest::Server server;
    LogIn(server);
    const size_t before = server.Calls().size();
    ::setenv("MOVRA_STOREKIT", "deny", 1);
    Pay();
    // There is no event to wait for, so the loop runs a fixed 200 ms to give a stray request or
    // delegate call time to show up.
    SdkTest::PumpUntil([] { return false; }, 200);
    ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
    EXPECT_EQ(SdkAlertBox::Shown()[0].message, SdkText("iap_not_surport"));
    EXPECT_EQ(server.Calls().size(), before);
    EXPECT_TRUE(buyer.calls.empty());
    EXPECT_FALSE(PurchaseManager::shared().payingNow());
}

TEST_F(Purchase, DeferredTransactionsStayInTheQueueUnfinished)
{
    SdkTest::Server server;
    LogIn(server);
    ::setenv("MOVRA_STOREKIT", "defer", 1);
    Pay();
    ASSERT_TRUE(PumpUntilCall("placed 0"));
    // First the store's own work ends, then the loop delivers what it posted; only after both does
    // the absence of "paid" mean anything.
    StoreKit::SKPaymentQueue::defaultQueue().WaitUntilIdle();
    SdkTest::PumpUntil([] { return false; }, 200);
    const auto left = StoreKit::SKPaymentQueue::defaultQueue().transactions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].transactionState, StoreKit::SKPaymentTransactionState::kDeferred);
    EXPECT_FALSE(buyer.Has("paid"));
}

TEST_F(Purchase, AServerFailureKeepsTheOrderWithItsReceiptForTheNextStart)
{
    // "once" limits the failure to the first check, so the check after the restart gets the
    // server's normal answer.
    SdkTest::Server server({"--reply", "check_receipt_with_openid=once:http503"});
    LogIn(server);
    // A keychain that refuses every write loses no purchase.
    std::ofstream(home + "/no-folder") << "a file";
    // The parent of this folder is a regular file, so no folder can be created below it and writes
    // fail. It is set after the login and put back before the next one.
    TKSDK::instance().setKeychainFolder(home + "/no-folder/Keychains");
    Pay();
    ASSERT_TRUE(PumpUntilCall("delivered")) << server.Log();
    // Without an answer the game's own order identifier names the order.
    EXPECT_EQ(buyer.calls.back(), "delivered -9999 bill order-1");
    // The transaction is finished; the paid order waits in the user defaults with the store's
    // receipt (a proof of purchase, no secret) and no keychain item.
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
    // -9999 is among the codes for which KeepsOrder answers true, so the record stays although the
    // transaction is finished.
    const PlistValue::Array paid = PurchaseManager::PaidOrders();
    ASSERT_EQ(paid.size(), 1u);
    const PlistValue* stored = paid[0].Find("receipt");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->AsString(), nullptr);
    EXPECT_EQ(*stored->AsString(), Security::Base64Encode(StoreKit::AppStoreReceipt()));
    EXPECT_EQ(paid[0].Find("receipt_key"), nullptr);
    TKSDK::instance().setKeychainFolder(home + "/Library/Keychains");

    // The next start's set-up checks it again (every account), and this time it is confirmed.
    Restart();
    // The calls are kept because the re-check may be answered while the login is still pumping the
    // loop; clearing them could lose the one "delivered" entry.
    LogIn(server, false);
    ASSERT_TRUE(PumpUntilCall("delivered")) << server.Log();
    // No second "paid" is heard: the transaction was finished before the restart, so the store has
    // nothing to hand over again.
    EXPECT_EQ(buyer.calls, (std::vector<std::string>{"delivered 0 bill order-1"}));
    EXPECT_TRUE(PurchaseManager::PaidOrders().empty());
    EXPECT_TRUE(PurchaseManager::PlacedOrders().empty());
}

TEST_F(Purchase, AStopBetweenPaymentAndCheckIsCheckedAfterTheRestart)
{
    SdkTest::Server server;
    LogIn(server);
    Pay();
    // "paid" is heard before the check is answered, so stopping here leaves the transaction
    // unfinished in the store's queue.
    ASSERT_TRUE(PumpUntilCall("paid 0"));
    // The process ends here: the check's answer never arrives.
    Restart();
    const auto left = StoreKit::SKPaymentQueue::defaultQueue().transactions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].transactionState, StoreKit::SKPaymentTransactionState::kPurchased);
    LogIn(server, false);
    ASSERT_TRUE(PumpUntilCall("delivered")) << server.Log();
    // The order could be confirmed by two routes, the stored record and the transaction the store
    // hands over again; the extra time lets a second confirmation appear if there is one.
    SdkTest::PumpUntil([] { return false; }, 300);
    // Handed over again by the store, checked once, confirmed once.
    EXPECT_EQ(Count(buyer.calls, "delivered 0 bill order-1"), 1) << ::testing::PrintToString(buyer.calls);
    // Together with the count above this rules out a further "delivered" with any other code.
    EXPECT_EQ(Count(buyer.calls, "delivered"), 1);
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
    EXPECT_TRUE(PurchaseManager::PaidOrders().empty());
}

TEST_F(Purchase, APaidTransactionWithoutABillIsStoredAndFinishedOnlyOnTheServersWord)
{
    SdkTest::Server server;
    LogIn(server);
    // A bill the server knows but this device never stored, and a payment that names nobody.
    bool billed = false;
    // Asking the route directly goes round the purchase manager, which therefore has no placed
    // order to match with the payment.
    NetWorkRoute::instance().accessPaymentOrderID(
        "order-9", 7, "demo.gems.10", 10, "", "applepay", "1", std::nullopt,
        [&](const std::string&, const std::string&, int64_t) { billed = true; },
        [&](const std::string&, int) { billed = true; });
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return billed; }));
    StoreKit::SKPayment payment;
    payment.productIdentifier = "demo.gems.10";
    StoreKit::SKPaymentQueue::defaultQueue().addPayment(payment);
    ASSERT_TRUE(PumpUntilCall("paid"));
    // The info is empty, the bill missing and the order absent, hence the double space and the
    // closing "-".
    EXPECT_EQ(buyer.calls.back(), "paid 0  nobill -");
    // Stored for the logged-in account while the server is asked.
    const PlistValue::Array paid = PurchaseManager::PaidOrders();
    ASSERT_EQ(paid.size(), 1u);
    ASSERT_NE(paid[0].Find("username"), nullptr);
    ASSERT_TRUE(PumpUntilCall("delivered")) << server.Log();
    // The device never stored "order-9", so this identifier can only have come from the server's
    // answer.
    EXPECT_EQ(buyer.calls.back(), "delivered 0 bill order-9");
    EXPECT_TRUE(PurchaseManager::PaidOrders().empty());
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
    EXPECT_EQ(Count(server.Calls(), "api/statistic_drop_bill_with_openid 0"), 1);
}

TEST_F(Purchase, ARefusedReceiptDropsTheOrderAndFinishes)
{
    SdkTest::Server server({"--reply", "check_receipt_with_openid=10037"});
    LogIn(server);
    Pay();
    ASSERT_TRUE(PumpUntilCall("delivered"));
    // 10037 is a definite refusal, unlike the -9999 of a missing answer, so the order is dropped.
    // Only the start is compared, leaving the bill and order fields open.
    EXPECT_EQ(buyer.calls.back().rfind("delivered 10037", 0), 0u);
    EXPECT_TRUE(PurchaseManager::PaidOrders().empty());
    EXPECT_TRUE(PurchaseManager::PlacedOrders().empty());
    EXPECT_TRUE(StoreKit::SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST(PurchaseRules, OnlyDefiniteAnswersDropAnOrder)
{
    // Codes listed here leave the paid order stored for another check. Those in the second list
    // settle it, whether as a success (0) or as a refusal.
    for (int code : {-9999, 10043, 10038, 10067})
        EXPECT_TRUE(PurchaseManager::KeepsOrder(code)) << code;
    for (int code : {0, 1, 10037, 10004, 10089})
        EXPECT_FALSE(PurchaseManager::KeepsOrder(code)) << code;
}

TEST(PurchaseRules, TheDelegateGetsTheFirst25CharactersOfAReceipt)
{
    struct Case
    {
        std::string receipt, prefix;
        uint64_t length;
    };
    const std::string r24(24, 'a'), r25 = std::string(24, 'a') + "b", r30 = r25 + "ccccc";
    // The cases sit on both sides of the limit: 24 characters give an empty prefix and length 0
    // rather than a shorter prefix, 25 come back whole, and 30 give the first 25 with length 30.
    for (const Case& c : {Case{"", "", 0}, Case{r24, "", 0}, Case{r25, r25, 25}, Case{r30, r25, 30}})
    {
        // Both outputs start with values no case expects, so the function has to write them even
        // for an empty receipt.
        std::string prefix = "x";
        uint64_t length = 99;
        PurchaseManager::ReceiptCut(c.receipt, prefix, length);
        EXPECT_EQ(prefix, c.prefix) << c.receipt.size();
        EXPECT_EQ(length, c.length) << c.receipt.size();
    }
}

TEST_F(Purchase, ExpiredPlacedOrdersGoAtTheNextStart)
{
    const double now = PurchaseManager::ReferenceTimeNow();
    auto order = [](const std::string& bill, std::optional<double> time) {
        PlistValue::Dictionary d = {{"sdk_order", PlistValue::String(bill)},
                                    {"product_id", PlistValue::String("demo.gems.10")}};
        if (time)
            d["order_time"] = PlistValue::Real(*time);
        return PlistValue::MakeDictionary(d);
    };
    // A week is 604800 seconds. "old" is 691200 seconds back and goes; "week" is 604700 back, with
    // 100 seconds to spare for a slow run, and stays.
    NSUserDefaults::standardUserDefaults().setObject(
        "order_info2", PlistValue::MakeArray({order("old", now - 8 * 86400), order("week", now - 604700),
                                              order("timeless", std::nullopt)}));
    NSUserDefaults::standardUserDefaults().synchronize();
    Restart();
    const PlistValue::Array left = PurchaseManager::PlacedOrders();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(*left[0].Find("sdk_order")->AsString(), "week");
    // An order without a time cannot be aged, so it is kept, and the survivors hold their stored
    // sequence.
    EXPECT_EQ(*left[1].Find("sdk_order")->AsString(), "timeless");
}

TEST_F(Purchase, CurrencyCodesComeFromTheStoresCatalogue)
{
    EXPECT_FALSE(PurchaseManager::shared().getProductInfoFromAppStore(""));
    EXPECT_TRUE(PurchaseManager::shared().getProductInfoFromAppStore("demo.coins"));
    EXPECT_TRUE(PurchaseManager::shared().getProductInfoFromAppStore("no.currency"));
    // The result says that a request was made, not that the product exists; only the empty
    // identifier is turned down.
    EXPECT_TRUE(PurchaseManager::shared().getProductInfoFromAppStore("unknown"));
    ASSERT_TRUE(PumpUntilCall("currency"));
    StoreKit::SKPaymentQueue::defaultQueue().WaitUntilIdle();
    SdkTest::PumpUntil([] { return false; }, 100);
    // Exactly one entry, so neither the product without a currency nor the unknown one leads to a
    // call.
    EXPECT_EQ(buyer.calls, (std::vector<std::string>{"currency CNY demo.coins"}));
}
} // namespace purchasetest
