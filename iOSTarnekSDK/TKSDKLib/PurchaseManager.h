#pragma once
// PurchaseManager: one store purchase from the game's request to the server's confirmation. It
// asks the SDK server for a bill, pays for the product through the store's payment queue,
// reads the store's receipt, has the server check the receipt against the bill, finishes the
// store's transaction and tells the SDK delegate at each stage. Placed orders ("order_info2")
// and paid orders ("payed_order", the re-check list, each with its "receipt") live in the user
// defaults. Every bookkeeping step runs on the main queue.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/StoreKit.h"
#include "platform/uikit/PropertyList.h"

namespace TKSDKLib
{
class ITKSDKDelegate;

class PurchaseManager : public StoreKit::SKPaymentTransactionObserver, public StoreKit::SKProductsRequestDelegate
{
public:
    // Placed orders expire this many seconds after their "order_time".
    static constexpr int64_t kOrderLife = 604800;

    // Made once; removes expired placed orders and starts observing the payment queue.
    static PurchaseManager& shared();
    static PurchaseManager& instance() { return shared(); }

    void setTheDelegate(ITKSDKDelegate* delegate) { m_Delegate = delegate; }
    ITKSDKDelegate* theDelegate() const { return m_Delegate; }
    bool payingNow() const { return m_PayingNow; }

    void payForProducts(const std::string& productId, int productCash, const std::string& orderId, int serverId,
                        const std::string& callbackUrl, const std::string& payType, const std::string& currencyType,
                        const std::string& extInfo);
    bool getProductInfoFromAppStore(const std::string& productId);
    // Re-checks the logged-in account's paid orders.
    void toStartReoder();
    // Re-checks the paid orders of an account, "*" every account.
    void reOrder(const std::string& account);
    void removeExpiredOrders();

    // The store's callbacks (its thread): the work moves to the main queue.
    void paymentQueueUpdatedTransactions(StoreKit::SKPaymentQueue& queue,
                                         const std::vector<StoreKit::SKPaymentTransaction>& transactions) override;
    void productsRequestDidReceiveResponse(const StoreKit::SKProductsResponse* response) override;

    // Whether a server code leaves a paid order stored for a later re-check: no answer, the
    // server's "check later" (10043), an expired sig (10038) or a busy server (10067).
    static bool KeepsOrder(int code);
    // What the delegate gets of a receipt: its first 25 characters and its length, or empty
    // text and 0 for a receipt shorter than that.
    static void ReceiptCut(const std::string& receipt, std::string& prefix, uint64_t& length);
    // Seconds since 1 January 2001 00:00 UTC, now.
    static double ReferenceTimeNow();

    // Tests: the stored arrays, and a restart (the store's queue and this object forget what a
    // process end would lose; answers of the old run arriving later are dropped).
    static PlistValue::Array PlacedOrders();
    static PlistValue::Array PaidOrders();
    // The receipt of a paid order, or empty.
    static std::string ReceiptOf(const PlistValue& paidOrder);
    void RestartForTesting();

private:
    PurchaseManager();
    void Observe();

    void saveSDKorderID(const std::string& productId, const std::string& billId, const std::string& auOrderId,
                        int cash, const std::string& user);
    std::optional<std::string> getSDKorderID(const std::string& productId, const std::string& receipt);
    std::optional<std::string> getAUorderID(const std::string& productId, const std::string& receipt);
    std::optional<std::string> getOrderOwner(const std::string& productId, const std::string& receipt);
    bool hasWriteToReorderArray(const std::string& billId);
    void writeToReorderArray(const std::string& user, const std::string& productId, const std::string& receipt,
                             const std::string& billId, const std::string& auOrderId, int64_t cash,
                             const std::string& transactionId = std::string());
    void handleOrder(const std::string& billId);
    void orderInfoMiss(const std::string& productId, const std::string& receipt);
    void completeTransaction(const StoreKit::SKPaymentTransaction& transaction);
    void failedTransaction(const StoreKit::SKPaymentTransaction& transaction);
    void vericateOrder(const StoreKit::SKPaymentTransaction& transaction, const std::string& owner,
                       const std::string& receipt, const std::string& billId, const std::string& auOrderId,
                       bool sure);
    void ReVericateOrder(const std::string& owner, const std::string& receipt, const std::string& billId,
                         const std::string& auOrderId);
    // Removes the paid order of a transaction (by its identifier), or the one of that receipt and bill.
    void dropPaidOrder(const std::string& transactionId, const std::string& receipt, const std::string& billId);
    // The paid order of a store transaction, when one was stored for it.
    std::optional<PlistValue> paidOrderOfTransaction(const std::string& transactionId);

    ITKSDKDelegate* m_Delegate = nullptr;
    bool m_PayingNow = false;
    // Bumped by a restart: work queued by the old run sees another value and stops.
    uint64_t m_Run = 0;
};
} // namespace TKSDKLib
