#include "platform/services/StoreKit.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/Logging.h"
#include "platform/uikit/ShellEnvironment.h"

namespace StoreKit
{
using Json = nlohmann::json;

namespace
{
std::string ReadAll(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written beside, then renamed over: a crash leaves the old file or the new one.
bool WriteAtomically(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

Json TransactionJson(const SKPaymentTransaction& t)
{
    return Json{{"id", t.transactionIdentifier},
                {"product", t.payment.productIdentifier},
                {"quantity", t.payment.quantity},
                {"user", t.payment.applicationUsername},
                {"state", int(t.transactionState)},
                {"error", t.errorCode},
                {"message", t.errorDescription}};
}

bool TransactionFrom(const Json& j, SKPaymentTransaction& t)
{
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("product") ||
        !j["product"].is_string())
        return false;
    t.transactionIdentifier = j["id"].get<std::string>();
    t.payment.productIdentifier = j["product"].get<std::string>();
    t.payment.quantity = j.value("quantity", 1);
    t.payment.applicationUsername = j.value("user", std::string());
    const int state = j.value("state", 0);
    t.transactionState = state >= 0 && state <= 4 ? SKPaymentTransactionState(state) : SKPaymentTransactionState::kPurchasing;
    t.errorCode = j.value("error", 0);
    t.errorDescription = j.value("message", std::string());
    return true;
}

// The store's own wording of its error codes.
std::string ErrorText(int code)
{
    switch (code)
    {
    case 2: return "Cannot connect to the store: the payment was cancelled.";
    case 3: return "The payment is not valid.";
    case 5: return "The product is not available in this store.";
    default: return "The payment failed.";
    }
}

std::mutex g_ConfigLock;
std::string g_ProductsFile, g_StateFolder;
bool g_Configured = false;

void DefaultPaths(std::string& products, std::string& folder)
{
    std::lock_guard<std::mutex> hold(g_ConfigLock);
    if (!g_Configured)
    {
        const ShellFolders& shell = GetShellFolders();
        g_ProductsFile = shell.data + "/Raw/storekit/products.json";
        g_StateFolder = shell.library;
        g_Configured = true;
    }
    products = g_ProductsFile;
    folder = g_StateFolder;
}
} // namespace

struct SKPaymentQueue::State
{
    std::string productsFile, stateFolder;
    SKPaymentQueue* queue = nullptr;
    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool running = false, stopping = false;
    std::thread thread;
    std::vector<SKPaymentTransactionObserver*> observers;
    int delivering = 0;
    std::thread::id worker;
    std::vector<SKPaymentTransaction> unfinished;
    Json receipt;
    uint64_t next = 0;

    std::string QueuePath() const { return stateFolder + "/storekit-queue.json"; }
    std::string ReceiptPath() const { return stateFolder + "/storekit-receipt.json"; }

    void Load()
    {
        bool ok = false;
        const std::string text = ReadAll(QueuePath(), ok);
        if (ok)
        {
            Json j = Json::parse(text, nullptr, false);
            if (j.is_object() && j.contains("transactions") && j["transactions"].is_array())
            {
                for (const Json& item : j["transactions"])
                {
                    SKPaymentTransaction t;
                    if (TransactionFrom(item, t))
                        unfinished.push_back(t);
                }
                next = j.value("next", uint64_t(0));
            }
            else
                LogStringMsg("StoreKit: the queue's file %s is damaged; it starts empty", QueuePath().c_str());
        }
        const std::string receiptText = ReadAll(ReceiptPath(), ok);
        receipt = ok ? Json::parse(receiptText, nullptr, false) : Json();
        if (!receipt.is_object() || !receipt.contains("in_app") || !receipt["in_app"].is_array())
            receipt = Json{{"bundle_id", "org.movra.demo"}, {"in_app", Json::array()}};
    }

    // With the lock held.
    void Save()
    {
        if (stateFolder.empty())
        {
            LogStringMsg("StoreKit: no folder for the queue's state; unfinished transactions are not kept");
            return;
        }
        Json list = Json::array();
        for (const SKPaymentTransaction& t : unfinished)
            list.push_back(TransactionJson(t));
        if (!WriteAtomically(QueuePath(), Json{{"next", next}, {"transactions", list}}.dump()))
            LogStringMsg("StoreKit: cannot write %s", QueuePath().c_str());
    }

    void Start()
    {
        running = true;
        thread = std::thread([this] { Work(); });
        worker = thread.get_id();
    }

    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(std::move(job));
        wake.notify_all();
    }

    void Work()
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            wake.wait(hold, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                break;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            ++delivering;
            hold.unlock();
            job();
            hold.lock();
            --delivering;
            idle.notify_all();
        }
    }

    void Deliver(const std::vector<SKPaymentTransaction>& list)
    {
        std::vector<SKPaymentTransactionObserver*> targets;
        {
            std::lock_guard<std::mutex> hold(lock);
            targets = observers;
        }
        for (SKPaymentTransactionObserver* o : targets)
            o->paymentQueueUpdatedTransactions(*queue, list);
    }

    std::vector<SKProduct> Catalogue(bool& ok) const
    {
        std::vector<SKProduct> products;
        const std::string text = ReadAll(productsFile, ok);
        if (!ok)
            return products;
        Json j = Json::parse(text, nullptr, false);
        ok = j.is_object() && j.contains("products") && j["products"].is_array();
        if (!ok)
            return products;
        for (const Json& item : j["products"])
        {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
                continue;
            SKProduct p;
            p.productIdentifier = item["id"].get<std::string>();
            p.localizedTitle = item.value("title", std::string());
            p.price = item.contains("price") && item["price"].is_number() ? item["price"].get<double>() : 0.0;
            p.currencyCode = item.value("currency", std::string());
            products.push_back(p);
        }
        return products;
    }
};

using State = SKPaymentQueue::State;

namespace
{
std::mutex g_QueueLock;
SKPaymentQueue* g_Queue = nullptr;
SKPaymentQueue::State* g_State = nullptr;

SKPaymentQueue::State& TheState()
{
    SKPaymentQueue::defaultQueue();
    return *g_State;
}

std::string Mode()
{
    const char* mode = std::getenv("MOVRA_STOREKIT");
    return mode != nullptr ? std::string(mode) : std::string();
}
} // namespace

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    std::lock_guard<std::mutex> hold(g_QueueLock);
    if (g_Queue == nullptr)
    {
        auto* state = new State();
        DefaultPaths(state->productsFile, state->stateFolder);
        state->Load();
        g_Queue = new SKPaymentQueue();
        state->queue = g_Queue;
        state->Start();
        g_State = state;
    }
    return *g_Queue;
}

bool SKPaymentQueue::canMakePayments()
{
    return Mode() != "deny";
}

void SKPaymentQueue::addTransactionObserver(SKPaymentTransactionObserver* observer)
{
    State& s = TheState();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        for (SKPaymentTransactionObserver* o : s.observers)
            if (o == observer)
                return;
        s.observers.push_back(observer);
    }
    // The transactions an earlier start left unfinished.
    s.Post([&s, observer] {
        std::vector<SKPaymentTransaction> left;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            left = s.unfinished;
            bool still = false;
            for (SKPaymentTransactionObserver* o : s.observers)
                still = still || o == observer;
            if (!still)
                return;
        }
        if (!left.empty())
            observer->paymentQueueUpdatedTransactions(*s.queue, left);
    });
}

void SKPaymentQueue::removeTransactionObserver(SKPaymentTransactionObserver* observer)
{
    State& s = TheState();
    std::unique_lock<std::mutex> hold(s.lock);
    std::erase(s.observers, observer);
    if (std::this_thread::get_id() != s.worker)
        s.idle.wait(hold, [&s] { return s.delivering == 0; });
}

void SKPaymentQueue::addPayment(const SKPayment& payment)
{
    State& s = TheState();
    const std::string mode = Mode();
    s.Post([&s, payment, mode] {
        bool catalogueRead = false;
        bool known = false;
        for (const SKProduct& p : s.Catalogue(catalogueRead))
            known = known || p.productIdentifier == payment.productIdentifier;
        SKPaymentTransaction t;
        t.payment = payment;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
            t.transactionIdentifier = std::to_string(stamp) + "-" + std::to_string(++s.next);
        }
        // The purchasing update first, as the store sends it.
        s.Deliver({t});
        if (!known)
        {
            t.transactionState = SKPaymentTransactionState::kFailed;
            t.errorCode = 5;
        }
        else if (mode == "cancel")
        {
            t.transactionState = SKPaymentTransactionState::kFailed;
            t.errorCode = 2;
        }
        else if (mode.rfind("fail:", 0) == 0)
        {
            t.transactionState = SKPaymentTransactionState::kFailed;
            t.errorCode = std::atoi(mode.c_str() + 5);
        }
        else if (mode == "defer")
            t.transactionState = SKPaymentTransactionState::kDeferred;
        else if (mode == "restore")
            t.transactionState = SKPaymentTransactionState::kRestored;
        else
            t.transactionState = SKPaymentTransactionState::kPurchased;
        if (t.transactionState == SKPaymentTransactionState::kFailed)
            t.errorDescription = ErrorText(t.errorCode);
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (t.transactionState == SKPaymentTransactionState::kPurchased)
            {
                const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
                s.receipt["in_app"].push_back(Json{{"product_id", payment.productIdentifier},
                                                   {"transaction_id", t.transactionIdentifier},
                                                   {"quantity", payment.quantity},
                                                   {"purchase_date_ms", stamp}});
                if (s.stateFolder.empty() || !WriteAtomically(s.ReceiptPath(), s.receipt.dump()))
                    LogStringMsg("StoreKit: cannot write the receipt %s", s.ReceiptPath().c_str());
            }
            // Kept until the application finishes it, across starts.
            s.unfinished.push_back(t);
            s.Save();
        }
        s.Deliver({t});
    });
}

void SKPaymentQueue::finishTransaction(const SKPaymentTransaction& transaction)
{
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    const size_t before = s.unfinished.size();
    std::erase_if(s.unfinished, [&](const SKPaymentTransaction& t) {
        return t.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (s.unfinished.size() != before)
        s.Save();
}

std::vector<SKPaymentTransaction> SKPaymentQueue::transactions() const
{
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.unfinished;
}

void SKPaymentQueue::WaitUntilIdle()
{
    State& s = TheState();
    std::unique_lock<std::mutex> hold(s.lock);
    s.idle.wait(hold, [&s] { return s.jobs.empty() && s.delivering == 0; });
}

void StartProductsRequest(const std::set<std::string>& identifiers, SKProductsRequestDelegate* delegate)
{
    State& s = TheState();
    s.Post([&s, identifiers, delegate] {
        bool ok = false;
        std::vector<SKProduct> all = s.Catalogue(ok);
        if (!ok)
        {
            LogStringMsg("StoreKit: the product catalogue %s cannot be read", s.productsFile.c_str());
            delegate->productsRequestDidReceiveResponse(nullptr);
            return;
        }
        SKProductsResponse response;
        for (const std::string& id : identifiers)
        {
            bool found = false;
            for (const SKProduct& p : all)
            {
                if (p.productIdentifier == id)
                {
                    response.products.push_back(p);
                    found = true;
                    break;
                }
            }
            if (!found)
                response.invalidProductIdentifiers.push_back(id);
        }
        delegate->productsRequestDidReceiveResponse(&response);
    });
}

std::vector<uint8_t> AppStoreReceipt()
{
    bool ok = false;
    const std::string text = ReadAll(AppStoreReceiptPath(), ok);
    return ok ? std::vector<uint8_t>(text.begin(), text.end()) : std::vector<uint8_t>();
}

std::string AppStoreReceiptPath()
{
    return TheState().ReceiptPath();
}

void Configure(const std::string& productsFile, const std::string& stateFolder)
{
    std::lock_guard<std::mutex> hold(g_ConfigLock);
    g_ProductsFile = productsFile;
    g_StateFolder = stateFolder;
    g_Configured = true;
}

void ResetForTesting()
{
    SKPaymentQueue::State* state = nullptr;
    SKPaymentQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_QueueLock);
        state = g_State;
        queue = g_Queue;
        g_State = nullptr;
        g_Queue = nullptr;
    }
    if (state == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->stopping = true;
        state->jobs.clear();
        state->observers.clear();
        state->wake.notify_all();
    }
    if (state->thread.joinable())
        state->thread.join();
    delete state;
    delete queue;
}
} // namespace StoreKit
