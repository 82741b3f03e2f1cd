/*
 * Takes a purchase from a bill placed on the server, through the StoreKit payment, to the server's
 * check of the receipt. payForProducts saves a placed record before it queues the payment; the
 * queue's result goes to completeTransaction or failedTransaction; a purchase is written to the
 * paid list and checked by vericateOrder, and toStartReoder later checks again what is left there.
 * Both lists live in NSUserDefaults and are loaded afresh for each operation. m_PayingNow holds
 * off a second payment, and asynchronous replies compare their saved run number with m_Run before
 * they touch anything.
 */
#include "iOSTarnekSDK/TKSDKLib/PurchaseManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "platform/security/Base64.h"
#include "platform/security/KeychainItem.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"

namespace TKSDKLib
{
namespace
{
using StoreKit::SKPaymentQueue;
using StoreKit::SKPaymentTransaction;
using StoreKit::SKPaymentTransactionState;

// Orders the server has given a bill for, appended by saveSDKorderID. An entry leaves when it
// expires or when handleOrder settles its bill.
constexpr const char* kPlacedKey = "order_info2";
// Purchases StoreKit has reported as paid and the server has not yet settled, each with its
// receipt. An entry does not expire by age; only a server answer removes it.
constexpr const char* kPaidKey = "payed_order";
// 1 January 2001 00:00 UTC in seconds since 1970.
constexpr double kReferenceEpoch = 978307200.0;
// The keychain item of the paid orders' receipts, one attribute per receipt key.
constexpr const char* kReceiptItem = "TarnekReceipts";
// How much of a receipt the delegate gets.
constexpr size_t kReceiptPrefix = 25;

// Number of the current run, raised by RestartForTesting. Work started under an older number finds
// a mismatch with m_Run and returns. Atomic because the StoreKit callbacks read it before they
// move to the main queue.
std::atomic<uint64_t> g_Run{0};

// Gives a copy: a caller that changes the array must hand it to Store or the change is lost. A
// missing key and a value that is not an array both read as an empty list.
PlistValue::Array Load(const char* key)
{
    PlistValue value;
    if (NSUserDefaults::standardUserDefaults().objectForKey(key, value))
        if (const PlistValue::Array* items = value.AsArray())
            return *items;
    return {};
}

// Written back at once; an array left empty loses its key.
void Store(const char* key, const PlistValue::Array& items)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    if (items.empty())
        defaults.removeObjectForKey(key);
    else
        defaults.setObject(key, PlistValue::MakeArray(items));
    defaults.synchronize();
}

// An integer comes back as decimal text, so an identifier stored as 1024 still equals "1024".
// Absent for a missing field or another type, and an absent value equals no string, so comparisons
// such as TextOf(...) == billId fail for a record without the field, even when billId is empty.
std::optional<std::string> TextOf(const PlistValue& record, const char* key)
{
    const PlistValue* value = record.Find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const std::string* text = value->AsString())
        return *text;
    if (const int64_t* number = value->AsInteger())
        return std::to_string(*number);
    return std::nullopt;
}

bool Has(const PlistValue& record, const char* key)
{
    std::optional<std::string> text = TextOf(record, key);
    return text && !text->empty();
}

// A real is cut toward zero, 6.9 to 6. Text is not converted: a price stored as "648" counts as
// absent.
std::optional<int64_t> IntegerOf(const PlistValue& record, const char* key)
{
    const PlistValue* value = record.Find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const int64_t* number = value->AsInteger())
        return *number;
    if (const double* real = value->AsReal())
        return int64_t(*real);
    return std::nullopt;
}

// A record without a numeric order_time does not expire. The age must exceed kOrderLife, so a
// record exactly that old still counts, and so does one stamped in the future after the clock was
// set back. Both times are in seconds since the 2001 reference date.
bool Expired(const PlistValue& record, double now)
{
    const PlistValue* time = record.Find("order_time");
    if (time == nullptr)
        return false;
    double at = 0;
    if (const double* real = time->AsReal())
        at = *real;
    else if (const int64_t* number = time->AsInteger())
        at = double(*number);
    else
        return false;
    return now - at > double(PurchaseManager::kOrderLife);
}

std::string CurrentAccount()
{
    return InnerObject::instance().Identity().username;
}

// Needed only for records that hold a receipt_key; writeToReorderArray puts the receipt into the
// record itself. Without a configured folder it falls back to Library/Keychains under the home
// folder.
Security::KeychainItem ReceiptStore()
{
    std::string folder = TKSDK::instance().keychainFolder();
    if (folder.empty())
        folder = AppendPathName(AppendPathName(GetUserHomeFolder(), "Library"), "Keychains");
    return Security::KeychainItem(folder, kReceiptItem);
}

// The entry is dropped, not kept for later, when logging is off at this moment.
void SendLog(const char* type, const Json& data)
{
    LogUtils& logs = LogUtils::instance();
    if (logs.canSendLog())
        logs.sendSDKLog(type, LogUtils::getDicTionnaryToJson(data));
}

// Takes StoreKit's own error code, before failedTransaction adds 1 for the delegate and the
// server. An unlisted code gives empty text.
std::string FailureText(int code)
{
    switch (code)
    {
    case 0: return "unknown or unexpected error";
    case 1: return "client is not allowed to issue the request";
    case 2: return "the user cancled the payment request";
    case 3: return "purchase identifier was invalid";
    case 4: return "this device is not allowed to make the payment";
    case 5: return "Product is not available in the current storefront";
    case 6: return "user has not allowed access to cloud service information";
    case 7: return "the device could not connect to the nework";
    default: return std::string();
    }
}

// The transaction the bookkeeping is handling now (stamped on the paid order it writes).
std::string g_CurrentTransaction;
} // namespace

// The initializer runs once, even with several threads arriving. Expired orders go before Observe,
// so no transaction handed over at start can be matched with one of them. The manager is never
// deleted, which keeps the raw this captured by the network and queue callbacks valid.
PurchaseManager& PurchaseManager::shared()
{
    static PurchaseManager* s_Manager = [] {
        auto* manager = new PurchaseManager();
        manager->removeExpiredOrders();
        manager->Observe();
        return manager;
    }();
    return *s_Manager;
}

PurchaseManager::PurchaseManager() = default;

void PurchaseManager::Observe()
{
    m_PayingNow = false;
    // From now on the queue hands over the transactions earlier starts left unfinished too.
    SKPaymentQueue::defaultQueue().addTransactionObserver(this);
}

// True means the paid record must survive this answer so that reOrder can send the receipt again;
// for other codes the callers remove it as settled.
bool PurchaseManager::KeepsOrder(int code)
{
    // A stale sig and a busy server say nothing of the receipt: dropping the order on them
    // would lose a purchase the player has paid for.
    return code == -9999 || code == 10043 || code == 10038 || code == 10067;
}

// Gives both values or neither: a receipt of 24 characters yields an empty prefix and length 0,
// one of 5000 yields its first 25 characters and 5000.
void PurchaseManager::ReceiptCut(const std::string& receipt, std::string& prefix, uint64_t& length)
{
    const bool cut = receipt.size() >= kReceiptPrefix;
    prefix = cut ? receipt.substr(0, kReceiptPrefix) : std::string();
    length = cut ? uint64_t(receipt.size()) : 0;
}

// Seconds since the 2001 reference date, the scale of order_time: Unix time 978307260 gives 60.
// Writing and comparing must both use this scale, or Expired would be wrong by 31 years.
double PurchaseManager::ReferenceTimeNow()
{
    return double(std::time(nullptr)) - kReferenceEpoch;
}

PlistValue::Array PurchaseManager::PlacedOrders()
{
    return Load(kPlacedKey);
}

PlistValue::Array PurchaseManager::PaidOrders()
{
    return Load(kPaidKey);
}

// Empty when neither place has the receipt; reOrder then skips the record, since there is nothing
// to send.
std::string PurchaseManager::ReceiptOf(const PlistValue& paidOrder)
{
    if (std::optional<std::string> receipt = TextOf(paidOrder, "receipt"))
        return *receipt;
    // Records of earlier versions kept their receipt in the keychain: their purchase still counts.
    std::optional<std::string> key = TextOf(paidOrder, "receipt_key");
    return key && !key->empty() ? ReceiptStore().GetAttribute(*key) : std::string();
}

// The order matters: the observer leaves the old queue first, then the run number rises so that
// replies still under way are ignored, and only then does the manager observe again. The delegate
// is cleared and has to be set anew.
void PurchaseManager::RestartForTesting()
{
    SKPaymentQueue::defaultQueue().removeTransactionObserver(this);
    StoreKit::ResetForTesting();
    ++g_Run;
    m_Run = g_Run;
    m_Delegate = nullptr;
    removeExpiredOrders();
    Observe();
}

// ---- paying ---------------------------------------------------------------------------------

void PurchaseManager::payForProducts(const std::string& productId, int productCash, const std::string& orderId,
                                     int serverId, const std::string& callbackUrl, const std::string& payType,
                                     const std::string& currencyType, const std::string& extInfo)
{
    // The flag stays set from here through the bill request, the StoreKit payment and the receipt
    // check, and each path that ends the purchase clears it. A call in between starts nothing and
    // tells the delegate so.
    if (m_PayingNow)
    {
        if (m_Delegate)
            m_Delegate->hasPaymentNotFinish();
        return;
    }
    m_PayingNow = true;
    // Checked before the server is asked, so no bill is created for a device that cannot pay. The
    // delegate hears nothing on this path; the player sees the alert.
    if (!SKPaymentQueue::canMakePayments())
    {
        SendLog("log_pay_apple_pay_limit", Json{{"product_id", productId}, {"orderID", orderId}, {"username", CurrentAccount()}});
        m_PayingNow = false;
        SdkAlertBox::Show(SdkAlert{SdkText("alert_message"), SdkText("iap_not_surport"), SdkText("alert_ok"), {}});
        return;
    }
    const std::string currency = currencyType.empty() ? std::string("1") : currencyType;
    // Kept by both replies: one that arrives after a restart must not save an order or queue a
    // payment in the new run.
    const uint64_t run = m_Run;
    NetWorkRoute::instance().accessPaymentOrderID(
        orderId, serverId, productId, productCash, callbackUrl, payType, currency, extInfo,
        [this, run, orderId](const std::string& billId, const std::string& replyProduct, int64_t amount) {
            if (run != m_Run)
                return;
            if (m_Delegate)
                m_Delegate->placeTheOrderSucc(0, std::string(), billId, orderId);
            // Read when the reply arrives, not when the payment was asked for; the same value goes
            // into the saved record and the payment, so the two agree.
            const std::string account = CurrentAccount();
            // Must come before addPayment: completeTransaction and failedTransaction look the
            // order up in the placed list, and after a restart that record may be the only trace
            // of the bill.
            saveSDKorderID(replyProduct, billId, orderId, int(amount), account);
            StoreKit::SKPayment payment;
            payment.productIdentifier = replyProduct;
            payment.quantity = 1;
            // completeTransaction splits this at the first bar: "ann|B7" gives owner "ann" and
            // bill "B7". Changing the format here means changing it there.
            payment.applicationUsername = account + "|" + billId;
            SKPaymentQueue::defaultQueue().addPayment(payment);
            SendLog("log_pay_apple_pay_start", Json{{"product_id", replyProduct},
                                                    {"sdk_order", billId},
                                                    {"orderID", orderId},
                                                    {"cash", std::to_string(int(amount))},
                                                    {"username", account}});
        },
        [this, run, orderId](const std::string& message, int code) {
            if (run != m_Run)
                return;
            // No payment was queued, so no transaction will come to release the flag.
            m_PayingNow = false;
            if (m_Delegate)
                m_Delegate->placeTheOrderSucc(code, message, std::string(), orderId);
        });
}

void PurchaseManager::paymentQueueUpdatedTransactions(SKPaymentQueue& /*queue*/,
                                                      const std::vector<SKPaymentTransaction>& transactions)
{
    // The orders and the delegate belong to the main queue.
    const uint64_t run = g_Run;
    // The transactions are copied into the task because the caller's vector need not outlive this
    // call. The run number was taken before the hop, so a task left waiting across a restart does
    // nothing.
    DispatchMainAsync([this, run, transactions] {
        if (run != m_Run)
            return;
        for (const SKPaymentTransaction& t : transactions)
        {
            if (t.transactionState == SKPaymentTransactionState::kPurchased)
            {
                // Set here as well because a transaction left from an earlier start arrives
                // without payForProducts. It blocks new payments until this one has been checked.
                m_PayingNow = true;
                completeTransaction(t);
            }
            else if (t.transactionState == SKPaymentTransactionState::kFailed)
            {
                m_PayingNow = true;
                failedTransaction(t);
            }
            // Purchasing, restored and deferred transactions stay in the queue unfinished.
        }
    });
}

// Finds bill, owner and game order for a paid transaction from the best source there is: its own
// paid record, then applicationUsername, then the saved orders of the same product. It stores the
// purchase before it asks the server, so a crash or a lost reply leaves a record to check again.
void PurchaseManager::completeTransaction(const SKPaymentTransaction& t)
{
    const std::vector<uint8_t> bytes = StoreKit::AppStoreReceipt();
    const std::string receipt = Security::Base64Encode(bytes);
    const std::string productId = t.payment.productIdentifier;
    std::optional<std::string> bill, owner, auOrder;
    // getSDKorderID stamps this on the paid record it writes, so it must be set before the lookups
    // below. The stamp is how paidOrderOfTransaction recognizes the purchase when the queue hands
    // it over again.
    g_CurrentTransaction = t.transactionIdentifier;
    const std::optional<PlistValue> stored = paidOrderOfTransaction(t.transactionIdentifier);
    const std::string& user = t.payment.applicationUsername;
    const size_t bar = user.find('|');
    if (stored)
    {
        // Handed over again after a restart: the order stored the first time holds the answer.
        bill = TextOf(*stored, "sdk_order");
        owner = TextOf(*stored, "username");
        auOrder = TextOf(*stored, "au_order");
    }
    else if (!user.empty() && bar != std::string::npos)
    {
        owner = user.substr(0, bar);
        bill = user.substr(bar + 1);
        // Called for what it writes, not for its result: it can turn a placed order into a paid
        // record, which getAUorderID then reads. The bill stays the one from applicationUsername.
        getSDKorderID(productId, receipt);
        auOrder = getAUorderID(productId, receipt);
    }
    else
    {
        // Must run before getOrderOwner, which searches only the paid list: the record it looks
        // for may be written by this very call.
        bill = getSDKorderID(productId, receipt);
        owner = getOrderOwner(productId, receipt);
        auOrder = getAUorderID(productId, receipt);
    }
    // From here on absent is the one form of "not known", so the tests below need not check for
    // empty text too.
    if (bill && bill->empty())
        bill.reset();
    if (owner && owner->empty())
        owner.reset();
    // Taken before the current account fills in for a missing owner. A guessed owner must not
    // count as known, because vericateOrder finishes such a transaction only on a definite answer.
    const bool complete = bill && owner;
    if (!owner)
        owner = CurrentAccount();
    // Whatever was found, the paid transaction is stored with its receipt until the server
    // has answered for it.
    if (!paidOrderOfTransaction(t.transactionIdentifier))
    {
        // The price comes from the placed order with the same bill and stays 0 when the bill is
        // unknown or its placed order is gone.
        int64_t cash = 0;
        for (const PlistValue& placed : Load(kPlacedKey))
            if (bill && TextOf(placed, "sdk_order") == bill)
                cash = IntegerOf(placed, "product_cash").value_or(0);
        writeToReorderArray(*owner, productId, receipt, bill.value_or(""), auOrder.value_or(""), cash,
                            t.transactionIdentifier);
    }
    // Cleared so that a later getSDKorderID call cannot stamp its record with this transaction.
    g_CurrentTransaction.clear();

    if (m_Delegate)
    {
        std::string prefix;
        uint64_t length = 0;
        ReceiptCut(receipt, prefix, length);
        m_Delegate->paymentSucc(0, std::string(), bill.value_or(""), auOrder, prefix, length);
    }
    if (!bill)
        orderInfoMiss(productId, receipt);
    if (owner->empty())
    {
        // Nobody to check it for: the transaction stays unfinished and comes back at the next start.
        SendLog("log_pay_apple_pay_success_data_error",
                Json{{"bill_id", bill.value_or("")}, {"productid", productId}, {"desc", "username is nil"}});
        // The paid record stays stored, but reOrder skips it for want of a username; it is the
        // queue that brings the purchase back. The flag is released here because no server reply
        // will do it.
        m_PayingNow = false;
        return;
    }
    iTK::TrackEvent("BuySucceed");
    vericateOrder(t, *owner, receipt, bill.value_or(""), auOrder.value_or(""), complete);
}

// Settles a transaction by the server's answer. Success or a definite refusal removes the records
// and finishes it. On a code KeepsOrder accepts, the record stays: with sure the transaction is
// finished and reOrder carries on from the record, without it the transaction also stays in the
// queue.
void PurchaseManager::vericateOrder(const SKPaymentTransaction& t, const std::string& owner, const std::string& receipt,
                                    const std::string& billId, const std::string& auOrderId, bool sure)
{
    const uint64_t run = m_Run;
    // The game's order identifier is not sent. A transaction without its own bill and owner is
    // finished only on the server's word (sure is false).
    NetWorkRoute::instance().accessCheckReceipt(
        owner, receipt, billId,
        [this, run, t, billId](const std::string& replyBill, const std::string& /*product*/, const std::string& order) {
            if (run != m_Run)
                return;
            m_PayingNow = false;
            handleOrder(replyBill);
            // A reply naming another bill leaves ours behind otherwise, to be checked again forever.
            if (!billId.empty() && billId != replyBill)
                handleOrder(billId);
            // handleOrder finds records by bill only; this removes one stored without a bill, or
            // under a bill other than the two above. It comes before finishTransaction, while the
            // queue still holds the purchase.
            dropPaidOrder(t.transactionIdentifier, std::string(), std::string());
            SKPaymentQueue::defaultQueue().finishTransaction(t);
            if (m_Delegate)
                m_Delegate->deliverySucc(0, std::string(), replyBill, order);
        },
        [this, run, t, billId, auOrderId, sure](int code, const std::string& message, Text /*product*/,
                                                const std::string& replyBill, const std::string& order) {
            if (run != m_Run)
                return;
            m_PayingNow = false;
            const bool keep = KeepsOrder(code);
            if (!keep)
            {
                if (!billId.empty())
                    handleOrder(billId);
                dropPaidOrder(t.transactionIdentifier, std::string(), std::string());
            }
            // With sure the paid record already holds bill, owner and receipt, enough to repeat
            // the check without StoreKit.
            if (!keep || sure)
                SKPaymentQueue::defaultQueue().finishTransaction(t);
            if (m_Delegate)
                m_Delegate->deliverySucc(code, message, replyBill.empty() ? billId : replyBill,
                                         order.empty() ? auOrderId : order);
        });
}

// Matches the failure to a placed order by product, since it does not read applicationUsername.
// The order found is cancelled on the server; without an order or its price only a log entry is
// sent.
void PurchaseManager::failedTransaction(const SKPaymentTransaction& t)
{
    const int code = t.errorCode;
    const std::string message = FailureText(code);
    const std::string& productId = t.payment.productIdentifier;
    const PlistValue::Array placed = Load(kPlacedKey);
    const PlistValue* taken = nullptr;
    std::optional<std::string> lastAu;
    // Newest first, passing over bills already in the paid list, as those were paid for. With B1,
    // B2 and B3 placed and B3 paid, B2 is taken. lastAu keeps the game order of the last match
    // seen, for the delegate when none is taken.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    {
        if (TextOf(*it, "product_id") != productId)
            continue;
        lastAu = TextOf(*it, "au_order");
        const std::optional<std::string> bill = TextOf(*it, "sdk_order");
        if (bill && !bill->empty() && !hasWriteToReorderArray(*bill))
        {
            taken = &*it;
            break;
        }
    }
    std::optional<int64_t> cash = taken ? IntegerOf(*taken, "product_cash") : std::nullopt;
    // The bill can be dereferenced because the loop takes only records with a non-empty sdk_order.
    // The code goes out raised by 1, so StoreKit's 0 for an unknown error becomes 1 and cannot be
    // read as the 0 that completeTransaction reports for success.
    if (taken && cash)
        NetWorkRoute::instance().accessCancleBillId(*TextOf(*taken, "sdk_order"), productId, std::to_string(*cash),
                                                    std::to_string(code + 1), [](int) {});
    else
        SendLog("log_pay_apple_pay_fail_not_info",
                Json{{"username", CurrentAccount()}, {"productid", productId}, {"desc", "billid is nil"}});
    SKPaymentQueue::defaultQueue().finishTransaction(t);
    m_PayingNow = false;
    if (m_Delegate)
        m_Delegate->paymentSucc(code + 1, message, taken ? TextOf(*taken, "sdk_order").value_or("") : std::string(),
                                taken ? TextOf(*taken, "au_order") : lastAu, std::string(), 0);
}

// ---- re-checking ----------------------------------------------------------------------------

void PurchaseManager::toStartReoder()
{
    reOrder(CurrentAccount());
}

// Sends the stored receipts of one account again; "*" stands for all accounts. Records without a
// username or a receipt are skipped. It walks its own copy of the list, so replies that remove
// records do not disturb the loop.
void PurchaseManager::reOrder(const std::string& account)
{
    if (account.empty())
        return;
    const PlistValue::Array paid = Load(kPaidKey);
    if (paid.empty())
        return;
    // A transaction still in the queue is checked when the queue hands it over.
    std::vector<std::string> unfinished;
    // Such a purchase would otherwise be checked twice, here and by vericateOrder, which alone can
    // finish its transaction.
    for (const SKPaymentTransaction& t : SKPaymentQueue::defaultQueue().transactions())
        unfinished.push_back(t.transactionIdentifier);
    for (const PlistValue& record : paid)
    {
        const std::optional<std::string> user = TextOf(record, "username");
        const std::optional<std::string> transaction = TextOf(record, "transaction_id");
        if (!user || user->empty() || (account != "*" && *user != account))
            continue;
        if (transaction && std::find(unfinished.begin(), unfinished.end(), *transaction) != unfinished.end())
            continue;
        const std::string receipt = ReceiptOf(record);
        if (receipt.empty())
            continue;
        ReVericateOrder(*user, receipt, TextOf(record, "sdk_order").value_or(""), TextOf(record, "au_order").value_or(""));
    }
}

// Like vericateOrder but with no transaction to finish, as reOrder has left out those still in the
// queue. m_PayingNow is not touched, so these checks may run beside a payment.
void PurchaseManager::ReVericateOrder(const std::string& owner, const std::string& receipt, const std::string& billId,
                                      const std::string& auOrderId)
{
    const uint64_t run = m_Run;
    NetWorkRoute::instance().accessCheckReceipt(
        owner, receipt, billId,
        [this, run, receipt, billId, auOrderId](const std::string& replyBill, const std::string&, const std::string&) {
            if (run != m_Run)
                return;
            handleOrder(replyBill);
            if (!billId.empty() && billId != replyBill)
                handleOrder(billId);
            // Receipt and bill identify the record because this path carries no transaction
            // identifier.
            dropPaidOrder(std::string(), receipt, billId);
            if (m_Delegate)
                m_Delegate->deliverySucc(0, std::string(), replyBill, auOrderId);
        },
        [this, run, receipt, billId, auOrderId](int code, const std::string& message, Text, const std::string&,
                                                   const std::string&) {
            if (run != m_Run)
                return;
            // Only a definite answer drops the order.
            if (!KeepsOrder(code))
            {
                if (!billId.empty())
                    handleOrder(billId);
                dropPaidOrder(std::string(), receipt, billId);
            }
            if (m_Delegate)
                m_Delegate->deliverySucc(code, message, billId, auOrderId);
        });
}

// ---- the stored orders ----------------------------------------------------------------------

void PurchaseManager::removeExpiredOrders()
{
    PlistValue::Array placed = Load(kPlacedKey);
    const double now = ReferenceTimeNow();
    const size_t before = placed.size();
    std::erase_if(placed, [now](const PlistValue& record) { return Expired(record, now); });
    if (placed.size() != before)
        Store(kPlacedKey, placed);
}

void PurchaseManager::saveSDKorderID(const std::string& productId, const std::string& billId,
                                     const std::string& auOrderId, int cash, const std::string& user)
{
    // Appended at the end, which is why the searches walk the list backwards to meet the newest
    // order first. An empty account is left out, so TextOf reports it as absent.
    PlistValue::Dictionary record = {{"sdk_order", PlistValue::String(billId)},
                                     {"au_order", PlistValue::String(auOrderId)},
                                     {"product_cash", PlistValue::Integer(cash)},
                                     {"product_id", PlistValue::String(productId)},
                                     {"order_time", PlistValue::Real(ReferenceTimeNow())}};
    if (!user.empty())
        record["username"] = PlistValue::String(user);
    PlistValue::Array placed = Load(kPlacedKey);
    placed.push_back(PlistValue::MakeDictionary(std::move(record)));
    Store(kPlacedKey, placed);
}

// More than a lookup: when no paid record fits, it claims the newest usable placed order for this
// receipt by writing it to the paid list.
std::optional<std::string> PurchaseManager::getSDKorderID(const std::string& productId, const std::string& receipt)
{
    for (const PlistValue& record : Load(kPaidKey))
    {
        if (TextOf(record, "product_id") == productId && ReceiptOf(record) == receipt)
        {
            std::optional<std::string> bill = TextOf(record, "sdk_order");
            // A paid record without a bill ends the search: the miss is reported and no placed
            // order is claimed, since this purchase is already recorded.
            if (!bill || bill->empty())
            {
                orderInfoMiss(productId, receipt);
                return std::nullopt;
            }
            return bill;
        }
    }
    const PlistValue::Array placed = Load(kPlacedKey);
    const double now = ReferenceTimeNow();
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    {
        if (TextOf(*it, "product_id") != productId || Expired(*it, now))
            continue;
        const std::optional<std::string> bill = TextOf(*it, "sdk_order");
        // An order whose bill is in the paid list belongs to another purchase. Without this check
        // two purchases of one product could both claim the same bill.
        if (!bill || bill->empty() || hasWriteToReorderArray(*bill))
            continue;
        writeToReorderArray(TextOf(*it, "username").value_or(""), productId, receipt, *bill,
                            TextOf(*it, "au_order").value_or(""), IntegerOf(*it, "product_cash").value_or(0),
                            g_CurrentTransaction);
        return bill;
    }
    return std::nullopt;
}

// Tries the paid record of this receipt, then the newest placed order of the product that names a
// game order. Unlike getSDKorderID it writes nothing and checks neither expiry nor whether the
// order is already paid.
std::optional<std::string> PurchaseManager::getAUorderID(const std::string& productId, const std::string& receipt)
{
    for (const PlistValue& record : Load(kPaidKey))
        if (TextOf(record, "product_id") == productId && ReceiptOf(record) == receipt && Has(record, "au_order"))
            return TextOf(record, "au_order");
    const PlistValue::Array placed = Load(kPlacedKey);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if (TextOf(*it, "product_id") == productId && Has(*it, "au_order"))
            return TextOf(*it, "au_order");
    return std::nullopt;
}

std::optional<std::string> PurchaseManager::getOrderOwner(const std::string& productId, const std::string& receipt)
{
    for (const PlistValue& record : Load(kPaidKey))
        if (TextOf(record, "product_id") == productId && ReceiptOf(record) == receipt)
            return TextOf(record, "username");
    return std::nullopt;
}

bool PurchaseManager::hasWriteToReorderArray(const std::string& billId)
{
    for (const PlistValue& record : Load(kPaidKey))
        if (TextOf(record, "sdk_order") == billId)
            return true;
    return false;
}

// Appends without looking for duplicates; the callers check first, by transaction or by bill.
// Empty user, bill and transaction are left out of the record, while au_order, product_cash and
// receipt are always written.
void PurchaseManager::writeToReorderArray(const std::string& user, const std::string& productId,
                                          const std::string& receipt, const std::string& billId,
                                          const std::string& auOrderId, int64_t cash, const std::string& transactionId)
{
    PlistValue::Dictionary record = {{"product_id", PlistValue::String(productId)},
                                     {"au_order", PlistValue::String(auOrderId)},
                                     {"product_cash", PlistValue::Integer(cash)}};
    if (!user.empty())
        record["username"] = PlistValue::String(user);
    if (!billId.empty())
        record["sdk_order"] = PlistValue::String(billId);
    if (!transactionId.empty())
        record["transaction_id"] = PlistValue::String(transactionId);
    record["receipt"] = PlistValue::String(receipt);
    PlistValue::Array paid = Load(kPaidKey);
    paid.push_back(PlistValue::MakeDictionary(std::move(record)));
    Store(kPaidKey, paid);
}

// Removes a settled bill from both lists: the first paid record and the newest placed one that
// carry it. An empty or unknown bill changes nothing, so calling it twice is harmless.
void PurchaseManager::handleOrder(const std::string& billId)
{
    if (billId.empty())
        return;
    PlistValue::Array paid = Load(kPaidKey);
    for (auto it = paid.begin(); it != paid.end(); ++it)
    {
        if (TextOf(*it, "sdk_order") == billId)
        {
            // Done before the erase because the key's name is held only in the record itself.
            if (std::optional<std::string> key = TextOf(*it, "receipt_key"))
                ReceiptStore().SetAttribute(*key, std::string());
            paid.erase(it);
            Store(kPaidKey, paid);
            break;
        }
    }
    PlistValue::Array placed = Load(kPlacedKey);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    {
        if (TextOf(*it, "sdk_order") == billId)
        {
            // A reverse iterator's base() points one element past the one it refers to, so
            // stepping on by one first gives the forward iterator of this very record. The erase
            // invalidates the iterators, hence the break.
            placed.erase(std::next(it).base());
            Store(kPlacedKey, placed);
            break;
        }
    }
}

void PurchaseManager::dropPaidOrder(const std::string& transactionId, const std::string& receipt,
                                   const std::string& billId)
{
    PlistValue::Array paid = Load(kPaidKey);
    for (auto it = paid.begin(); it != paid.end(); ++it)
    {
        // Two ways to match: by transaction, or by receipt together with bill. Requiring the bill
        // keeps a record that has the same receipt but another order; a record without a bill
        // matches an empty billId.
        const bool match = (!transactionId.empty() && TextOf(*it, "transaction_id") == transactionId) ||
                           (!receipt.empty() && ReceiptOf(*it) == receipt &&
                            TextOf(*it, "sdk_order").value_or("") == billId);
        if (match)
        {
            if (std::optional<std::string> key = TextOf(*it, "receipt_key"))
                ReceiptStore().SetAttribute(*key, std::string());
            paid.erase(it);
            Store(kPaidKey, paid);
            return;
        }
    }
}

std::optional<PlistValue> PurchaseManager::paidOrderOfTransaction(const std::string& transactionId)
{
    // Without this an empty identifier could match a record that holds an empty one.
    if (transactionId.empty())
        return std::nullopt;
    for (const PlistValue& record : Load(kPaidKey))
        if (TextOf(record, "transaction_id") == transactionId)
            return record;
    return std::nullopt;
}

void PurchaseManager::orderInfoMiss(const std::string& productId, const std::string& receipt)
{
    NetWorkRoute::instance().accessNotFoundBillId(CurrentAccount(), receipt, productId, "0", [](int) {});
}

// ---- products -------------------------------------------------------------------------------

bool PurchaseManager::getProductInfoFromAppStore(const std::string& productId)
{
    if (productId.empty())
    {
        ConsolePrintf("PurchaseManager getProductInfoFromAppStore error! : proudctId error!\n");
        return false;
    }
    // True means only that the request was started; the result arrives in
    // productsRequestDidReceiveResponse.
    StoreKit::StartProductsRequest({productId}, this);
    return true;
}

void PurchaseManager::productsRequestDidReceiveResponse(const StoreKit::SKProductsResponse* response)
{
    if (response == nullptr)
    {
        ConsolePrintf("productsRequest the response is invalid !\n");
        return;
    }
    if (response->products.empty())
        return;
    // One identifier was requested, so the first product is the one wanted. An empty list,
    // returned above, means the store did not recognize it, and the delegate is not told.
    const StoreKit::SKProduct& product = response->products.front();
    if (product.currencyCode.empty())
    {
        ConsolePrintf("productsRequest get currencyCode is error!\n");
        return;
    }
    const uint64_t run = g_Run;
    // Code and identifier are copied because product refers into the response, which need not
    // outlive this call. The delegate is tested inside the task, as it may be cleared before the
    // task runs.
    DispatchMainAsync([this, run, code = product.currencyCode, id = product.productIdentifier] {
        if (run != m_Run || !m_Delegate)
            return;
        ConsolePrintf("productsRequest get currencyCode is  ~~~~~~ %s ~~~\n", code.c_str());
        m_Delegate->getCurrencyTypeBack(code, id);
    });
}
} // namespace TKSDKLib
