#pragma once
// The store's payment queue, product requests and receipt, standing in for a store this
// platform does not have. Products come from a JSON catalogue ({"products": [{"id", "title",
// "price", "currency"}]}); payments are answered on the queue's own thread as MOVRA_STOREKIT
// says, without a payment sheet:
//   unset or "purchase"  paid          "cancel"  failed, code 2 (the player cancelled)
//   "fail:N"             failed, code N "deny"   payments not allowed on this device
//   "defer"              deferred       "restore" restored
// A product missing from the catalogue fails with code 5. Every paid transaction adds an entry
// to the receipt (base64 of it is what the SDK's server checks). Unfinished transactions and
// the receipt are kept in the state folder, so the next start hands them over again.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace StoreKit
{
struct SKProduct
{
    std::string productIdentifier;
    std::string localizedTitle;
    double price = 0;
    // ISO 4217, from the product's price locale.
    std::string currencyCode;
};

enum class SKPaymentTransactionState
{
    kPurchasing = 0,
    kPurchased = 1,
    kFailed = 2,
    kRestored = 3,
    kDeferred = 4,
};

struct SKPayment
{
    std::string productIdentifier;
    int quantity = 1;
    std::string applicationUsername;
};

struct SKPaymentTransaction
{
    std::string transactionIdentifier;
    SKPayment payment;
    SKPaymentTransactionState transactionState = SKPaymentTransactionState::kPurchasing;
    // For a failed transaction: the store's error code and its description.
    int errorCode = 0;
    std::string errorDescription;
};

class SKPaymentQueue;

// Called on the queue's thread.
class SKPaymentTransactionObserver
{
public:
    virtual ~SKPaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(SKPaymentQueue& queue,
                                                 const std::vector<SKPaymentTransaction>& transactions) = 0;
};

struct SKProductsResponse
{
    std::vector<SKProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
};

// Called on the queue's thread; null when the catalogue could not be read.
class SKProductsRequestDelegate
{
public:
    virtual ~SKProductsRequestDelegate() = default;
    virtual void productsRequestDidReceiveResponse(const SKProductsResponse* response) = 0;
};

class SKPaymentQueue
{
public:
    // Made on first use over the configured files.
    static SKPaymentQueue& defaultQueue();
    static bool canMakePayments();

    // The observer gets the transactions left unfinished so far, then every update.
    void addTransactionObserver(SKPaymentTransactionObserver* observer);
    // Returns once no update is being handed to it.
    void removeTransactionObserver(SKPaymentTransactionObserver* observer);
    void addPayment(const SKPayment& payment);
    void finishTransaction(const SKPaymentTransaction& transaction);
    // The unfinished transactions.
    std::vector<SKPaymentTransaction> transactions() const;
    // Returns once the queue's thread has nothing left to do (tests).
    void WaitUntilIdle();

    struct State;

private:
    SKPaymentQueue() = default;
    friend void ResetForTesting();
};

// Starts a request for the products; the delegate must outlive the answer.
void StartProductsRequest(const std::set<std::string>& identifiers, SKProductsRequestDelegate* delegate);

// The bytes of the receipt (empty before the first purchase) and where it is kept.
std::vector<uint8_t> AppStoreReceipt();
std::string AppStoreReceiptPath();

// The catalogue and the folder of the queue's state. Unset, the player's: the data folder's
// "Raw/storekit/products.json" and the library folder.
void Configure(const std::string& productsFile, const std::string& stateFolder);
// Ends the queue as a process end would (its thread, observers, memory); the files stay, and
// the next use reads them again.
void ResetForTesting();
} // namespace StoreKit
