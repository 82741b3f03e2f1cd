/*
 * Sends the SDK's requests to the server: logins, account and captcha calls, bills, receipts,
 * statistics and log entries. Most calls come in pairs: an entry method hops to the global queue,
 * and its partner there copies the identity from InnerObject, gets a sig, builds the fields and
 * posts. The Post helpers turn the reply into a code, a message and sometimes a value, and login
 * replies update InnerObject before the caller's handler runs. The sig is cached in the user
 * defaults with its life and fetch time; a worker without a fresh one blocks until a new one
 * arrives.
 */
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"

namespace TKSDKLib
{
namespace
{
// Handed to callers in place of a server code when there is none to hand: the exchange failed, or
// the reply could not be used.
constexpr int kNoAnswer = -9999;
// A reply with this code still reaches the caller's handler as an ordinary failure. The follow-up
// comes on top of that, not instead of it.
constexpr int kSigInvalid = 10038;
constexpr int kForbidden = 10072;
// Only the receipt check looks at this code, to take the message from "rc_msg" instead of
// "errormsg".
constexpr int kReceiptRefused = 10089;

// What follows a reply with code 10038.
enum class FollowUp
{
    kFull,         // the cached sig is cleared, then the delegate is told
    kDelegateOnly, // only the delegate is told
    kNone,
};

bool OnMainThread()
{
    // On Linux the first thread of a process has a thread id equal to the process id, so no thread
    // has to be recorded at start-up.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

std::string FailureText(const Json& failure)
{
    // A JSON string is unwrapped, since dump would keep its quotes: the string timeout comes out
    // as timeout, not as "timeout". Other values, such as an object, come out as their JSON text.
    return failure.is_string() ? failure.get<std::string>() : failure.dump();
}

// What the client makes of a reply it cannot use (the transport's refusal of one).
constexpr const char* kUnusableReply = "NULL Response";

// A reply whose "retcode" is neither a number nor a numeric text is refused before any handler
// reads it: it must never pass for success.
bool HasUsableCode(const Json& reply)
{
    return JsonCode(reply, "retcode").has_value();
}

// Only read after HasUsableCode.
int Code(const Json& reply)
{
    return JsonCode(reply, "retcode").value_or(kNoAnswer);
}

std::string Message(const Json& reply)
{
    return JsonText(reply, "errormsg");
}

Text OptionalText(const Json& reply, const char* key)
{
    // Keeps an absent key apart from an empty text: without the key the caller gets nothing, with
    // an empty value it gets an empty string.
    if (!JsonHas(reply, key))
        return std::nullopt;
    return JsonText(reply, key);
}

std::string Dev(const char* key)
{
    return TKSDK::instance().deviceValue(key);
}

std::string IsoNow()
{
    std::time_t t = static_cast<std::time_t>(Utils::Now());
    std::tm tm{};
    // UTC, because ParseIso reads the text back as UTC. The reentrant call matters as workers can
    // get here at the same time. Time 0 gives 1970-01-01T00:00:00Z, 20 characters, well inside the
    // buffer.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

bool ParseIso(const std::string& text, int64_t& seconds)
{
    std::tm tm{};
    // Only the part up to the seconds is matched, and what follows, such as the Z, is ignored. On
    // a mismatch the function returns false and leaves the caller's seconds untouched.
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!end)
        return false;
    // timegm takes the fields as UTC. mktime would take them as local time and shift the age of a
    // stored sig by the zone's offset. For example, 1970-01-01T00:01:00Z gives 60.
    seconds = static_cast<int64_t>(timegm(&tm));
    return true;
}

void SigFollowUp(FollowUp follow)
{
    if (follow == FollowUp::kNone)
        return;
    // Queued on the main queue, so the delegate is called there and not inside the reply handler.
    // The sig is cleared before the delegate is told, so a request the delegate starts in response
    // does not pick up the refused one.
    DispatchMainAsync([follow] {
        if (follow == FollowUp::kFull)
            NetWorkRoute::instance().clearSig();
        // The delegate is looked up when the block runs, not when it is queued, so one that was
        // removed in between is not called.
        if (ITKSDKDelegate* delegate = TKSDK::instance().delegate())
            delegate->sigIsInvalid();
    });
}

// Posts "api/<call>"; the reply handler gets the reply object, the failure handler the
// transport's (or HttpManager's) message. 10038 is followed up after the reply handler.
void Post(const std::string& call, const SdkParams& params, std::function<void(const Json&)> onReply,
          std::function<void(const std::string&)> onFailure, FollowUp follow)
{
    HttpManager manager;
    manager.postHttpToNoCatcheJson(
        "api/" + call, false, &params,
        [onReply = std::move(onReply), onFailure, follow](const Json& reply) {
            // The check stands in front of the reply handler, so the handlers built on Post may
            // call Code without testing for a missing code. A refused reply takes the same path as
            // a failed exchange, and no follow-up is made for it.
            if (!HasUsableCode(reply))
            {
                if (onFailure)
                    onFailure(kUnusableReply);
                return;
            }
            // Called for each usable code, not just 0. Telling success from refusal is the
            // handler's job.
            if (onReply)
                onReply(reply);
            // Tested after the handler has returned, and also when there is no handler, so a
            // caller that ignores the answer still gets a stale sig cleared.
            if (Code(reply) == kSigInvalid)
                SigFollowUp(follow);
        },
        [onFailure](const Json& failure) {
            if (onFailure)
                onFailure(FailureText(failure));
        });
}

SdkParams DeviceFields()
{
    return {{"device_type", Dev("device_type")},
            {"device_model", Dev("device_model")},
            {"device_sys", Dev("device_sys")},
            {"device_carrier", Dev("device_carrier")}};
}

void Append(SdkParams& to, const SdkParams& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The reply of a login call: code 0 stores the account (store) and hands the token; others
// hand the message ("forbid_message" for a barred account). A code-0 reply that usable turns
// down stores nothing and fails as an unusable reply.
void PostLogin(const std::string& call, const SdkParams& params, std::function<Text(const Json&)> store,
               LoginSuccess success, MessageFailure failure, std::function<bool(const Json&)> usable = {})
{
    Post(
        call, params,
        [store = std::move(store), usable = std::move(usable), success, failure](const Json& reply) {
            int code = Code(reply);
            // The extra check applies to code 0 only, and an empty function means there is none.
            // It has to come before store, which changes the saved accounts. The caller sees the
            // same message and code as for a reply without a readable retcode.
            if (code == 0 && usable && !usable(reply))
            {
                if (failure)
                    failure(kUnusableReply, kNoAnswer);
                return;
            }
            if (code == 0)
            {
                // The account is stored first, so by the time the success handler runs InnerObject
                // already describes the new login. The token can be absent even on success, as
                // after a guest login that finds an upgraded account.
                Text token = store(reply);
                if (success)
                    success(token);
                return;
            }
            // A barred account has its explanation in a field of its own; each other code uses the
            // common "errormsg". The code goes along unchanged, so the caller can still tell the
            // cases apart.
            if (failure)
                failure(code == kForbidden ? JsonText(reply, "forbid_message") : Message(reply), code);
        },
        [failure](const std::string& message) {
            if (failure)
                failure(message, kNoAnswer);
        },
        FollowUp::kFull);
}

// The common store step for logins whose account key is the reply's "showname". The token handed
// back is read from the store after the update, through a copy taken under its lock, so the caller
// gets the one later requests will send.
Text StoreByShowname(const Json& reply)
{
    InnerObject& store = InnerObject::instance();
    store.updateUser(JsonText(reply, "showname"), &reply, true);
    return store.Identity().token;
}

// For calls where the caller needs only the number. The handler gets the server's code as it is, 0
// included, and -9999 when the exchange failed; the message text is dropped in both cases.
void PostCode(const std::string& call, const SdkParams& params, CodeHandler cb)
{
    Post(
        call, params,
        [cb](const Json& reply) {
            if (cb)
                cb(Code(reply));
        },
        [cb](const std::string&) {
            if (cb)
                cb(kNoAnswer);
        },
        FollowUp::kFull);
}

// Code and message; onSuccess runs before the handler on code 0. A failed exchange hands the
// transport's message, or the empty text when emptyOnFailure.
void PostCodeMessage(const std::string& call, const SdkParams& params, CodeMessageHandler cb,
                     std::function<void(const Json&)> onSuccess, bool emptyOnFailure)
{
    Post(
        call, params,
        [cb, onSuccess = std::move(onSuccess)](const Json& reply) {
            int code = Code(reply);
            if (code == 0)
            {
                if (onSuccess)
                    onSuccess(reply);
                // On code 0 the text is absent rather than empty, so a handler can tell success
                // from a refusal whose message is blank. onSuccess has already updated the store
                // here, so the handler may read the new state.
                if (cb)
                    cb(0, std::nullopt);
                return;
            }
            if (cb)
                cb(code, Message(reply));
        },
        [cb, emptyOnFailure](const std::string& message) {
            if (cb)
                cb(kNoAnswer, emptyOnFailure ? std::string() : message);
        },
        FollowUp::kFull);
}

// Three outcomes reach the handler. Code 0 brings the value, or nothing if the reply lacks the
// key, and no message. Another code brings no value and the server's message. A failed exchange
// brings valueOnFailure and the transport's message.
void PostCodeValue(const std::string& call, const SdkParams& params, const char* valueKey, Text valueOnFailure,
                   CodeValueHandler cb)
{
    // The key is copied into a string the reply handler owns, because the handler can run after
    // this function and its caller have returned.
    std::string key = valueKey;
    Post(
        call, params,
        [cb, key](const Json& reply) {
            int code = Code(reply);
            if (!cb)
                return;
            if (code == 0)
                cb(0, OptionalText(reply, key.c_str()), std::nullopt);
            else
                cb(code, std::nullopt, Message(reply));
        },
        [cb, valueOnFailure](const std::string& message) {
            if (cb)
                cb(kNoAnswer, valueOnFailure, message);
        },
        FollowUp::kFull);
}

// Shared by the payment calls for outside providers, which differ only in the call's name and the
// reply fields they need. It runs on the caller's thread, with no hop to a worker, so away from
// the main thread getSig can block here. On the main thread, with no fresh sig cached, the request
// goes out with an empty one.
void PostOutsideBill(const std::string& call, const NetWorkRoute::OutsideBill& bill,
                     std::vector<std::string> fields, FieldsSuccess success, MessageFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = NetWorkRoute::instance().getSig();
    SdkParams params = {{"appid", id.gameAppId},
                        {"username", id.username},
                        {"sig", sig},
                        {"token", id.token},
                        {"order_id", bill.orderId},
                        {"server_id", bill.serverId},
                        {"product_id", bill.productId},
                        {"amount", bill.amount},
                        {"currency", bill.currency},
                        {"callback_url", bill.callbackUrl},
                        {"pay_type", bill.payType},
                        {"device_uuid", id.tkuuid},
                        {"device_type", Dev("device_type")},
                        {"device_os", Dev("device_sys")},
                        {"ext_info", bill.extInfo.value_or("")}};
    Post(
        call, params,
        [fields = std::move(fields), success, failure](const Json& reply) {
            int code = Code(reply);
            if (code == 0)
            {
                std::vector<Json> values;
                // The values are handed over by position, in the order of fields, so a missing one
                // is filled with a JSON null to keep the rest in place. Asking for tn and mmode
                // from a reply that has only mmode gives null, then the mode.
                for (const std::string& f : fields)
                    values.push_back(reply.contains(f) ? reply.at(f) : Json());
                if (success)
                    success(values);
                return;
            }
            if (failure)
                failure(Message(reply), code);
        },
        [failure](const std::string& message) {
            if (failure)
                failure(message, kNoAnswer);
        },
        FollowUp::kDelegateOnly);
}

std::string BillIdText(const Json& reply)
{
    return JsonText(reply, "bill_id");
}
} // namespace

NetWorkRoute& NetWorkRoute::instance()
{
    // Made on first use and never deleted, so queued work and late replies that hold this pointer
    // stay valid while the process exits.
    static NetWorkRoute* s_route = new NetWorkRoute();
    return *s_route;
}

// ---- sig and headers ----------------------------------------------------------------------

void NetWorkRoute::accessSig(const std::string& appId, const std::string& appSecret, SigSuccess success,
                             MessageFailure failure)
{
    // The capture by value copies the strings themselves, not the references, so the caller's
    // texts may go away before the worker runs. The other entry methods that hop to the global
    // queue rely on the same copy.
    DispatchGlobalAsync([=, this] { toaccessSig(appId, appSecret, success, failure); });
}

// Fetches a sig and hands it over without storing it: hasSig stores what it gets, and other
// callers can use storeSig. It runs on the calling thread and must not call getSig, which would
// lead back here through hasSig.
void NetWorkRoute::toaccessSig(const std::string& appId, const std::string& appSecret, SigSuccess success,
                               MessageFailure failure)
{
    SdkParams params = {{"appid", appId},
                        {"appkey", appSecret},
                        {"device_uuid", InnerObject::instance().Identity().tkuuid},
                        {"version", kSdkVersion}};
    HttpManager manager;
    manager.getHttpToNoCatcheJson(
        "api/sig", false, &params,
        [success, failure](const Json& reply) {
            // This request goes out by GET and not through Post, so the check on the code is
            // repeated here. For the same reason a code of 10038 gets no follow-up and is handed
            // on as a plain failure.
            if (!HasUsableCode(reply))
            {
                if (failure)
                    failure(kUnusableReply, kNoAnswer);
                return;
            }
            int code = Code(reply);
            if (code != 0)
            {
                if (failure)
                    failure(Message(reply), code);
                return;
            }
            if (success)
                success(JsonText(reply, "sig"), JsonInteger(reply, "life"));
        },
        [failure](const Json& message) {
            if (failure)
                failure(FailureText(message), kNoAnswer);
        });
}

// Returns the cached sig while it is younger than its life. Otherwise a worker blocks in hasSig
// for a new one, and the main thread gets an empty text at once. With a sig stored at second 1000
// and a life of 3600, second 4599 still uses it (age 3599) and second 4600 does not.
std::string NetWorkRoute::getSig()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    PlistValue sig, life, time;
    if (defaults.objectForKey("current_sig", sig) && sig.AsString())
    {
        int64_t lifeSeconds = life.AsInteger() ? *life.AsInteger() : 0;
        // The life is accepted as an integer, a real or a text, so 7200, 7200.5 and "7200" all
        // give 7200. A text that does not start with a number gives 0, which makes a sig stored
        // now or earlier count as expired.
        if (defaults.objectForKey("sig_life", life))
        {
            if (life.AsInteger())
                lifeSeconds = *life.AsInteger();
            else if (life.AsReal())
                lifeSeconds = static_cast<int64_t>(*life.AsReal());
            else if (life.AsString())
                lifeSeconds = std::strtoll(life.AsString()->c_str(), nullptr, 10);
        }
        int64_t stored = 0;
        // A fetch time that is missing or unreadable falls through like an expired sig. The age
        // must be strictly below the life, so a sig is no longer used in the second its life ends.
        if (defaults.objectForKey("sig_get_time", time) && time.AsString() && ParseIso(*time.AsString(), stored) &&
            Utils::Now() - stored < lifeSeconds)
            return *sig.AsString();
    }
    // The main queue never waits for an answer that only it can deliver.
    if (OnMainThread())
        return std::string();
    return hasSig();
}

namespace
{
// Set when the process exits: a worker still waiting for a sig (its answer comes through the
// main queue, which no longer runs) gives up instead of keeping the global queue's threads, and
// so the exit, waiting for ever.
std::atomic<bool> g_SigWaitsAbandoned{false};
void AbandonSigWaits()
{
    g_SigWaitsAbandoned.store(true);
}
} // namespace

// Turns the asynchronous sig request into a blocking call for a worker. It returns an empty text
// if the request fails or the process is exiting. Workers that get here at the same time each send
// a request of their own, and the answer handled last stays in the cache.
std::string NetWorkRoute::hasSig()
{
    // Registered from a worker of the global queue, so after that queue was made: it runs
    // before the queue's threads are joined.
    static std::once_flag registered;
    // Once per process, however many workers arrive together, since each atexit call would
    // otherwise add another entry.
    std::call_once(registered, [] { std::atexit(&AbandonSigWaits); });
    struct Wait
    {
        // Guards done and result, which the reply handler writes and the waiting worker reads.
        std::mutex lock;
        std::condition_variable condition;
        bool done = false;
        std::string result;
    };
    // Shared with both handlers because this function can give up and return before the answer
    // arrives. A late answer then writes into an object that still exists, not into a stack frame
    // that has gone.
    auto wait = std::make_shared<Wait>();
    InnerIdentity id = InnerObject::instance().Identity();
    // Sent from this worker itself: queueing it behind the workers that wait for a sig could
    // leave it waiting for ever once every worker of the global queue waits.
    toaccessSig(
        id.gameAppId, id.appSecret,
        [wait](const std::string& sig, int64_t life) {
            NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
            // A reply without "sig" leaves no sig cached, so the next call fetches again.
            if (sig.empty())
                defaults.removeObjectForKey("current_sig");
            else
                defaults.setString("current_sig", sig);
            defaults.setInteger("sig_life", life);
            // The life is counted from the moment the answer is handled here, by this device's
            // clock, which is also the clock getSig compares against.
            defaults.setObject("sig_get_time", PlistValue::Date(IsoNow()));
            defaults.synchronize();
            // Taken after the defaults are written, so once the worker wakes, the sig it returns
            // is also the one other requests will find in the cache.
            std::lock_guard<std::mutex> lock(wait->lock);
            wait->result = sig;
            wait->done = true;
            wait->condition.notify_all();
        },
        [wait](const std::string&, int) {
            // The result stays empty and the stored values are not touched. The worker wakes and
            // its request goes out with an empty sig.
            std::lock_guard<std::mutex> lock(wait->lock);
            wait->done = true;
            wait->condition.notify_all();
        });
    std::unique_lock<std::mutex> lock(wait->lock);
    // The wait is cut into steps of 100 ms because the exit hook only sets a flag and notifies
    // nobody. The predicate also covers spurious wake-ups and an answer that came before the wait
    // began: done is then already true and the call returns at once.
    while (!wait->condition.wait_for(lock, std::chrono::milliseconds(100), [&] { return wait->done; }))
        if (g_SigWaitsAbandoned.load())
            return std::string();
    return wait->result;
}

// Writes the same three values as hasSig, for a sig obtained through accessSig. An empty sig
// removes the cached one, so getSig goes on to fetch instead of handing out an empty text as if it
// were valid.
void NetWorkRoute::storeSig(const std::string& sig, int64_t life)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    if (sig.empty())
        defaults.removeObjectForKey("current_sig");
    else
        defaults.setString("current_sig", sig);
    defaults.setInteger("sig_life", life);
    defaults.setObject("sig_get_time", PlistValue::Date(IsoNow()));
    defaults.synchronize();
}

void NetWorkRoute::clearSig()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The life and fetch time stay behind. They have no effect alone, since getSig looks for
    // current_sig first and reads the other two only if it is there.
    defaults.removeObjectForKey("current_sig");
    defaults.synchronize();
}

std::string NetWorkRoute::HeaderDataText(const std::string& systemVersion, const std::string& machine,
                                         const std::string& localVersion)
{
    // The server's layout (no blank after one comma). Values are escaped: a quote or backslash
    // inserted raw would make the header invalid JSON.
    return "{\"phoneSystemVersion\":" + JsonQuote(systemVersion) + ", \"deviceString\":" + JsonQuote(machine) +
           ",\"localVersion\":" + JsonQuote(localVersion) + ", \"sdk_version\":" + JsonQuote(kSdkVersion) + "}";
}

std::vector<std::pair<std::string, std::string>> NetWorkRoute::getHttpHeaderInfo()
{
    UIDevice& device = UIDevice::currentDevice();
    return {{"headerdata", HeaderDataText(device.systemVersion(), device.machine(), TKSDK::instance().localVersion())},
            {"Host", getHostName()}};
}

std::string NetWorkRoute::getHostName()
{
    TKSDK& sdk = TKSDK::instance();
    int type = sdk.getSDKReqType();
    int index = sdk.urlIndex();
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    // An index equal to the size is refused too: with two hosts, 0 and 1 give a name and 2 gives
    // an empty text. Types other than 1 and 2 also give an empty text, whatever the index.
    if ((type == 1 || type == 2) && index != -1 && index >= 0 && size_t(index) < sdk.hostSet().size())
        return sdk.hostSet()[size_t(index)];
    return std::string();
}

// ---- logins -------------------------------------------------------------------------------

void NetWorkRoute::accessToken(LoginSuccess success, MessageFailure failure)
{
    DispatchGlobalAsync([=, this] { getTokenFromServer(success, failure); });
}

// Guest login, identified by the device identifier and the stored token. The server can answer
// that the guest has since become a full account; the stored guest is then removed and the success
// handler is called without a token.
void NetWorkRoute::getTokenFromServer(LoginSuccess success, MessageFailure failure)
{
    // Copied before getSig, which may block for a while. The fields sent are therefore those of
    // the account that was current when the worker started, even if another login finishes during
    // the wait. The other request methods that need a sig keep the same order.
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"device_uuid", id.tkuuid}, {"appid", id.gameAppId}, {"token", id.token}};
    Append(params, DeviceFields());
    params.emplace_back("extend_info", TKSDK::instance().GetBIInfo());
    params.emplace_back("sig", sig);
    PostLogin(
        "guestlogin", params,
        [](const Json& reply) -> Text {
            InnerObject& store = InnerObject::instance();
            // Held over the whole change, so a worker copying the identity sees the state before
            // it or after it, never a mix. The mutex is recursive, so store methods that lock it
            // again on this thread do not deadlock.
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            // "realname" wins when both names are present. The check passed to PostLogin below
            // makes sure that at least one of them is not empty.
            std::string name = JsonText(reply, "realname");
            if (name.empty())
                name = JsonText(reply, "username");
            // No longer a guest: the stored guest goes, and no token is handed back.
            bool upgraded = JsonInteger(reply, "showtype") != 4;
            // Has to run before guestName is assigned below, because guestName is what names the
            // record to delete.
            if (upgraded)
                store.delUser(store.guestName);
            store.guestName = store.username;
            store.updateUser(name, &reply, true);
            store.saveGuestToKeyChain();
            if (upgraded)
                return std::nullopt;
            return store.token;
        },
        success, failure,
        // A reply naming no account would delete the stored guest and store an account without a name.
        [](const Json& reply) { return !JsonText(reply, "realname").empty() || !JsonText(reply, "username").empty(); });
}

void NetWorkRoute::accessTokenByAuthonCode(const std::string& code, const std::string& token,
                                           const std::string& platform, LoginSuccess success, MessageFailure failure)
{
    DispatchGlobalAsync([=, this] { hashTokenByAuthonCode(code, token, platform, success, failure); });
}

// Login through another platform: that platform's code and token are sent with its name, and the
// account comes back under its "showname".
void NetWorkRoute::hashTokenByAuthonCode(const std::string& code, const std::string& token,
                                         const std::string& platform, LoginSuccess success, MessageFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId},
                        {"third_plat", platform},
                        {"third_authcode", code},
                        {"third_token", token},
                        {"device_uuid", id.tkuuid}};
    Append(params, DeviceFields());
    params.emplace_back("extend_info", TKSDK::instance().GetBIInfo());
    params.emplace_back("sig", sig);
    PostLogin(
        "thirdaccountlogin", params,
        [](const Json& reply) -> Text {
            InnerObject& store = InnerObject::instance();
            // The user id is preferred, with the openid standing in when it is empty.
            std::string user = JsonText(reply, "userid");
            if (user.empty())
                user = JsonText(reply, "openid");
            // Done before the update, so it works on records kept from earlier logins and not on
            // the one this reply is about to write.
            store.RemoveOldUserInfoByUserId(user);
            store.updateUser(JsonText(reply, "showname"), &reply, true);
            return store.Identity().token;
        },
        success, failure);
}

void NetWorkRoute::accessTokenWithToken(const std::string& token, const std::string& openId, LoginSuccess success,
                                        MessageFailure failure, std::function<void()> beforeStore)
{
    DispatchGlobalAsync([=, this] { hashTokenByToken(token, openId, success, failure, beforeStore); });
}

// Logs in with a token and openid given by the caller, not those of the current account, which
// makes it fit for switching to a saved account.
void NetWorkRoute::hashTokenByToken(const std::string& token, const std::string& openId, LoginSuccess success,
                                    MessageFailure failure, std::function<void()> beforeStore)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId}, {"openid", openId}, {"token", token}, {"device_uuid", id.tkuuid}};
    Append(params, DeviceFields());
    params.emplace_back("extend_info", TKSDK::instance().GetBIInfo());
    params.emplace_back("sig", sig);
    PostLogin(
        "loginwithtoken", params,
        [beforeStore](const Json& reply) {
            // Runs only on code 0, and before the new account replaces the current one. It is the
            // caller's last chance to act on the old state; a refused login leaves that state
            // alone and does not call it.
            if (beforeStore)
                beforeStore();
            return StoreByShowname(reply);
        },
        success, failure);
}

void NetWorkRoute::accessTokenUserName(const std::string& name, const std::string& password, LoginSuccess success,
                                       MessageFailure failure)
{
    DispatchGlobalAsync([=, this] { hashTokenByUserName(name, password, success, failure); });
}

// Sends the name and password without the current account's token, which is what sets these fields
// apart from those of hashTokenByID.
void NetWorkRoute::hashTokenByUserName(const std::string& name, const std::string& password, LoginSuccess success,
                                       MessageFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId}, {"username", name}, {"passwd", password}, {"device_uuid", id.tkuuid}};
    Append(params, DeviceFields());
    params.emplace_back("extend_info", TKSDK::instance().GetBIInfo());
    params.emplace_back("sig", sig);
    PostLogin("loginwithpasswd", params, StoreByShowname, success, failure);
}

void NetWorkRoute::accessTokenByID(const std::string& name, const std::string& password, LoginSuccess success,
                                   MessageFailure failure)
{
    DispatchGlobalAsync([=, this] { hashTokenByID(name, password, success, failure); });
}

// Sends the current account's token next to the name and password, so the request also tells the
// server who was logged in when it was made.
void NetWorkRoute::hashTokenByID(const std::string& name, const std::string& password, LoginSuccess success,
                                 MessageFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId},
                        {"username", name},
                        {"passwd", password},
                        {"token", id.token},
                        {"device_uuid", id.tkuuid}};
    Append(params, DeviceFields());
    params.emplace_back("extend_info", TKSDK::instance().GetBIInfo());
    params.emplace_back("sig", sig);
    PostLogin("login", params, StoreByShowname, success, failure);
}

// ---- accounts, codes, recovery ------------------------------------------------------------

void NetWorkRoute::accessAvailableAccount(const std::string& name, CodeHandler cb)
{
    DispatchGlobalAsync([=, this] { isAvailableAccount(name, cb); });
}

// Changes nothing in the store. The handler has to interpret the server's code itself, and must
// treat -9999 as "not known" and not as "name taken".
void NetWorkRoute::isAvailableAccount(const std::string& name, CodeHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCode("check_name_available",
             {{"appid", id.gameAppId}, {"username", name}, {"sig", sig}, {"device_uuid", id.tkuuid}}, cb);
}

void NetWorkRoute::accessRegisterAccount(const std::string& name, const std::string& password, const std::string& sms,
                                         CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { registerAccount(name, password, sms, cb); });
}

void NetWorkRoute::registerAccount(const std::string& name, const std::string& password, const std::string& sms,
                                   CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId}, {"username", name},       {"passwd", password},
                        {"smscaptcha", sms},     {"device_uuid", id.tkuuid}, {"device_type", Dev("device_type")},
                        {"extend_info", ""},     {"sig", sig}};
    // On code 0 the new account is stored under the name the caller registered, not under a name
    // from the reply as the logins do, and this happens before the handler runs. If the exchange
    // fails, the handler gets -9999 with an empty text, so any wording shown is left to the
    // caller.
    PostCodeMessage(
        "register", params, cb, [name](const Json& reply) { InnerObject::instance().updateUser(name, &reply, true); },
        true);
}

void NetWorkRoute::accessRequestSms(const std::string& phone, const std::string& user, const std::string& operation,
                                    const std::string& randSign, CodeHandler cb)
{
    DispatchGlobalAsync([=, this] { requestSms(phone, user, operation, randSign, cb); });
}

// The user name and operation travel with the phone number, and randSign is passed on as given.
// Only the code comes back, so a refusal reaches the caller without the server's text.
void NetWorkRoute::requestSms(const std::string& phone, const std::string& user, const std::string& operation,
                              const std::string& randSign, CodeHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCode("get_sms_captcha",
             {{"appid", id.gameAppId},
              {"cellphone", phone},
              {"device_uuid", id.tkuuid},
              {"sig", sig},
              {"username", user},
              {"operation_name", operation},
              {"rand_sign", randSign}},
             cb);
}

void NetWorkRoute::accessRequestEmail(const std::string& email, const std::string& user, const std::string& operation,
                                      const std::string& randSign, CodeHandler cb)
{
    DispatchGlobalAsync([=, this] { requestEmail(email, user, operation, randSign, cb); });
}

// The counterpart of requestSms for an address: the number is replaced by "email" and the call has
// its own name, while the handling of the answer is the same.
void NetWorkRoute::requestEmail(const std::string& email, const std::string& user, const std::string& operation,
                                const std::string& randSign, CodeHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCode("get_email_captcha",
             {{"appid", id.gameAppId},
              {"email", email},
              {"device_uuid", id.tkuuid},
              {"sig", sig},
              {"username", user},
              {"operation_name", operation},
              {"rand_sign", randSign}},
             cb);
}

void NetWorkRoute::toCheckSms(const std::string& phone, const std::string& sms, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { checkSms(phone, sms, cb); });
}

// Only asks whether the captcha is right. No success step is passed, so the store stays as it was,
// and a failed exchange hands on the transport's own message.
void NetWorkRoute::checkSms(const std::string& phone, const std::string& sms, CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("check_sms_captcha",
                    {{"appid", id.gameAppId},
                     {"cellphone", phone},
                     {"smscaptcha", sms},
                     {"device_uuid", id.tkuuid},
                     {"sig", sig}},
                    cb, nullptr, false);
}

void NetWorkRoute::accessBindGuestAccount(const std::string& account, const std::string& password,
                                          const std::string& sms, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { bindGuestAccount(account, password, sms, cb); });
}

// Turns the guest into a full account. The name to bind is read from toBindAccount in the store
// when the worker runs, so it must be set before the call and left alone until then.
void NetWorkRoute::bindGuestAccount(const std::string&, const std::string& password, const std::string& sms,
                                    CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId},
                        {"token", id.token},
                        {"device_uuid", id.tkuuid},
                        {"new_username", id.toBindAccount},
                        {"passwd", password},
                        {"smscaptcha", sms},
                        {"extend_info", ""},
                        {"sig", sig},
                        {"ext_from_zizur", TKSDK::instance().GetUserServerInfo()}};
    PostCodeMessage(
        "guestupgrade", params, cb,
        [](const Json& reply) {
            InnerObject& store = InnerObject::instance();
            // The guest's record goes first and the upgraded account is then stored under the
            // reply's "username". Both happen before the caller's handler, which therefore sees
            // the new account as current.
            store.delUser(store.guestName);
            store.updateUser(JsonText(reply, "username"), &reply, true);
        },
        true);
}

void NetWorkRoute::toAccountBindPhone(const std::string& phone, const std::string& sms, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { accountBindPhone(phone, sms, cb); });
}

namespace
{
// Takes over the whole binding state from a reply, so binding and unbinding can share it. The bits
// of usertype decide what isBindCellPhone (2) and isBindEmail (4) answer: a reply with 6 means
// both are bound, and one with 4 means the phone is not.
void TakeBindState(const Json& reply)
{
    InnerObject& store = InnerObject::instance();
    // The two fields change together under the lock, because other threads read them. Only the
    // memory is updated here; nothing is saved.
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    store.usertype = JsonInteger(reply, "usertype");
    store.showtype = JsonInteger(reply, "showtype");
}
} // namespace

// Binds the number to the current account, named by its username and token. TakeBindState runs
// before the handler, so a screen refreshed from the handler already shows the new binding.
void NetWorkRoute::accountBindPhone(const std::string& phone, const std::string& sms, CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("bind_cellphone",
                    {{"appid", id.gameAppId},
                     {"sig", sig},
                     {"username", id.username},
                     {"cellphone", phone},
                     {"smscaptcha", sms},
                     {"token", id.token},
                     {"device_uuid", id.tkuuid}},
                    cb, TakeBindState, false);
}

void NetWorkRoute::toUnbindCellPhone(const std::string& sms, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { unbindPhone(sms, cb); });
}

// No phone number is sent: the server has to find it from the account, and the captcha confirms
// the request. The reply's usertype replaces the old one, so the phone bit goes only when the
// server says so.
void NetWorkRoute::unbindPhone(const std::string& sms, CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("unbind_cellphone",
                    {{"appid", id.gameAppId},
                     {"username", id.username},
                     {"smscaptcha", sms},
                     {"device_uuid", id.tkuuid},
                     {"token", id.token},
                     {"sig", sig}},
                    cb, TakeBindState, false);
}

void NetWorkRoute::toGetbackPwdByCellphone(const std::string& phone, const std::string& sms,
                                           const std::string& password, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { getbackPwdByPhone(phone, sms, password, cb); });
}

// Sets a new password with a phone captcha as proof. Neither the token nor the username is sent,
// and the store is not changed, so the user still has to log in afterwards.
void NetWorkRoute::getbackPwdByPhone(const std::string& phone, const std::string& sms, const std::string& password,
                                     CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("findpasswd_by_cellphone",
                    {{"appid", id.gameAppId},
                     {"cellphone", phone},
                     {"smscaptcha", sms},
                     {"passwd", password},
                     {"device_uuid", id.tkuuid},
                     {"sig", sig}},
                    cb, nullptr, false);
}

void NetWorkRoute::toGetbackPwdByEmail(const std::string& email, const std::string& code, const std::string& password,
                                       CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { getbackPwdByEmail(email, code, password, cb); });
}

// The same recovery with an address, where the captcha goes in "emailcaptcha" and not in
// "smscaptcha".
void NetWorkRoute::getbackPwdByEmail(const std::string& email, const std::string& code, const std::string& password,
                                     CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("findpasswd_by_email",
                    {{"appid", id.gameAppId},
                     {"email", email},
                     {"emailcaptcha", code},
                     {"passwd", password},
                     {"device_uuid", id.tkuuid},
                     {"sig", sig}},
                    cb, nullptr, false);
}

void NetWorkRoute::accessCheckCanBindOrUnbind(const std::string& user, const std::string& operation,
                                              CodeValueHandler cb)
{
    DispatchGlobalAsync([=, this] { toaccessCheckCanBindOrUnbind(user, operation, cb); });
}

// On code 0 the value is the reply's "cellphone", absent if the server names none. After a failed
// exchange it is an empty text and not absent, so a handler must go by the code and not by whether
// there is a value.
void NetWorkRoute::toaccessCheckCanBindOrUnbind(const std::string& user, const std::string& operation,
                                                CodeValueHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeValue("check_user_bindstate",
                  {{"appid", id.gameAppId},
                   {"device_uuid", id.tkuuid},
                   {"username", user},
                   {"operation_name", operation},
                   {"sig", sig}},
                  "cellphone", std::string(), cb);
}

void NetWorkRoute::accessSmsRandSign(const std::string& user, const std::string& phone, const std::string& operation,
                                     CodeValueHandler cb)
{
    DispatchGlobalAsync([=, this] { toaccessSmsRandSign(user, phone, operation, cb); });
}

// On code 0 the value is the reply's "rand". Unlike the bind check, a failed exchange leaves the
// value absent, the same as a refusal does.
void NetWorkRoute::toaccessSmsRandSign(const std::string& user, const std::string& phone,
                                       const std::string& operation, CodeValueHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeValue("get_rand_for_captcha",
                  {{"appid", id.gameAppId},
                   {"device_uuid", id.tkuuid},
                   {"username", user},
                   {"cellphone", phone},
                   {"operation_name", operation},
                   {"sig", sig}},
                  "rand", std::nullopt, cb);
}

void NetWorkRoute::accessEmailRandSign(const std::string& user, const std::string& email, const std::string& operation,
                                       CodeValueHandler cb)
{
    DispatchGlobalAsync([=, this] { toaccessEmailRandSign(user, email, operation, cb); });
}

// Reads the same "rand" field as the phone variant, but asks through a separate call that takes an
// address.
void NetWorkRoute::toaccessEmailRandSign(const std::string& user, const std::string& email,
                                         const std::string& operation, CodeValueHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeValue("get_rand_for_emailcaptcha",
                  {{"appid", id.gameAppId},
                   {"device_uuid", id.tkuuid},
                   {"username", user},
                   {"email", email},
                   {"operation_name", operation},
                   {"sig", sig}},
                  "rand", std::nullopt, cb);
}

// Refreshes the list of login platforms to hide. It runs on the caller's thread, so getSig can
// block a worker here and gives the main thread an empty text when no fresh sig is cached. The
// notification is posted after each outcome, so an observer waiting for it is not left hanging by
// a refusal or a failed exchange.
void NetWorkRoute::Fetch3rdLoginablePlatformSet(bool evaluation)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    auto notify = [] {
        NSNotificationCenter::defaultCenter().postNotification(kThirdPlatformSetNotification, &TKSDK::instance());
    };
    Post(
        "get_thirdplat_hide",
        {{"appid", id.gameAppId}, {"device_uuid", id.tkuuid}, {"sig", sig}, {"version_flag", evaluation ? "1" : "0"}},
        [notify](const Json& reply) {
            InnerObject& store = InnerObject::instance();
            // A refusal leaves the previous list as it was, while a failed exchange clears it in
            // the handler below.
            if (Code(reply) == 0)
            {
                std::lock_guard<std::recursive_mutex> lock(store.Lock());
                // Cleared before parsing, so a list that cannot be read leaves the set unset and
                // not filled with old names.
                store.thirdLoginablePlatformSet.reset();
                // "thirdplats" is a text that itself holds JSON, so it needs a second parse. With
                // exceptions turned off, bad text gives a discarded value, which is tested next.
                Json list = Json::parse(JsonText(reply, "thirdplats"), nullptr, false);
                if (!list.is_discarded() && list.is_array())
                {
                    // Entries that are not strings are skipped: ["a", 3, "b"] gives a and b. An
                    // empty array gives a set that exists but has no names, which is not the same
                    // as an unset one.
                    std::vector<std::string> names;
                    for (const Json& item : list)
                        if (item.is_string())
                            names.push_back(item.get<std::string>());
                    store.thirdLoginablePlatformSet = std::move(names);
                }
            }
            // Posted after the lock's scope has ended, so observers do not run while this function
            // holds the store's lock.
            notify();
        },
        [notify](const std::string&) {
            InnerObject& store = InnerObject::instance();
            {
                std::lock_guard<std::recursive_mutex> lock(store.Lock());
                store.thirdLoginablePlatformSet.reset();
            }
            notify();
        },
        FollowUp::kNone);
}

// ---- bills, statistics, log ---------------------------------------------------------------

void NetWorkRoute::accessPaymentOrderID(const std::string& orderId, int64_t serverId, const std::string& productId,
                                        int64_t amount, const std::string& callbackUrl, const std::string& payType,
                                        const std::string& currencyType, Text extInfo, BillSuccess success,
                                        MessageFailure failure)
{
    DispatchGlobalAsync([=, this] {
        paymentOrderID(orderId, serverId, productId, amount, callbackUrl, payType, currencyType, extInfo, success,
                       failure);
    });
}

// Asks the server for a bill before a purchase, for the current account's openid and token. The
// server id and amount are sent as decimal text, and a missing extInfo becomes an empty text, so
// the field is present either way.
void NetWorkRoute::paymentOrderID(const std::string& orderId, int64_t serverId, const std::string& productId,
                                  int64_t amount, const std::string& callbackUrl, const std::string& payType,
                                  const std::string& currencyType, Text extInfo, BillSuccess success,
                                  MessageFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId},
                        {"openid", id.openid},
                        {"sig", sig},
                        {"pay_type", payType},
                        {"currency", currencyType},
                        {"token", id.token},
                        {"order_id", orderId},
                        {"server_id", std::to_string(serverId)},
                        {"product_id", productId},
                        {"amount", std::to_string(amount)},
                        {"callback_url", callbackUrl},
                        {"device_uuid", id.tkuuid},
                        {"device_type", Dev("device_type")},
                        {"device_os", Dev("device_sys")},
                        {"ext_info", extInfo.value_or("")}};
    Post(
        "get_billid_with_openid", params,
        [success, failure](const Json& reply) {
            int code = Code(reply);
            if (code == 0)
            {
                // The product and amount come from the reply, not from the arguments, so the
                // caller goes on with what the server recorded.
                if (success)
                    success(BillIdText(reply), JsonText(reply, "product_id"), JsonInteger(reply, "amount"));
                return;
            }
            if (failure)
                failure(Message(reply), code);
        },
        [failure](const std::string& message) {
            if (failure)
                failure(message, kNoAnswer);
        },
        FollowUp::kFull);
}

void NetWorkRoute::accessCheckReceipt(const std::string& account, const std::string& receipt,
                                      const std::string& billId, ReceiptSuccess success, ReceiptFailure failure)
{
    DispatchGlobalAsync([=, this] { tocheckReceipt(account, receipt, billId, success, failure); });
}

// The application and device come from the current identity, but the openid and token come from
// the stored record of the given account. If there is no such record both are empty and the
// request is still sent, leaving the refusal to the server.
void NetWorkRoute::tocheckReceipt(const std::string& account, const std::string& receipt, const std::string& billId,
                                  ReceiptSuccess success, ReceiptFailure failure)
{
    InnerIdentity id = InnerObject::instance().Identity();
    // The receipt is checked for the account that paid, not the one logged in now.
    std::optional<Json> payer = InnerObject::instance().getUserData(account);
    std::string openid = payer ? JsonText(*payer, "openid") : std::string();
    std::string token = payer ? JsonText(*payer, "token") : std::string();
    std::string sig = getSig();
    SdkParams params = {{"appid", id.gameAppId}, {"openid", openid},   {"token", token},    {"device_uuid", id.tkuuid},
                        {"sig", sig},            {"receipt", receipt}, {"bill_id", billId}};
    Post(
        "check_receipt_with_openid", params,
        [success, failure](const Json& reply) {
            int code = Code(reply);
            // Read before the code is tested, because success and refusal both hand over the bill
            // and the order, which the caller needs to match the answer to its purchase.
            std::string bill = BillIdText(reply);
            std::string order = JsonText(reply, "order_id");
            Text product = OptionalText(reply, "product_id");
            if (code == 0)
            {
                if (success)
                    success(bill, product.value_or(""), order);
                return;
            }
            if (failure)
                failure(code, code == kReceiptRefused ? JsonText(reply, "rc_msg") : Message(reply), product, bill,
                        order);
        },
        [failure, billId](const std::string& message) {
            // There is no reply to read, so the bill id from the request is handed back. The
            // caller can still find its purchase and try again, but the order stays empty and the
            // product absent.
            if (failure)
                failure(kNoAnswer, message, std::nullopt, billId, std::string());
        },
        FollowUp::kFull);
}

void NetWorkRoute::accessNotFoundBillId(const std::string& account, const std::string& receipt,
                                        const std::string& productId, const std::string& amount, CodeHandler cb)
{
    DispatchGlobalAsync([=, this] { toAccessNotFoundBillId(account, receipt, productId, amount, cb); });
}

// Reports a receipt for which no bill is known. It is sent for the current account, unlike
// tocheckReceipt, which looks up the payer, and the currency is left empty.
void NetWorkRoute::toAccessNotFoundBillId(const std::string&, const std::string& receipt,
                                          const std::string& productId, const std::string& amount, CodeHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCode("statistic_drop_bill_with_openid",
             {{"appid", id.gameAppId},
              {"token", id.token},
              {"openid", id.openid},
              {"sig", sig},
              {"product_id", productId},
              {"amount", amount},
              {"receipt", receipt},
              {"currency", ""},
              {"pay_type", "applepay"},
              {"device_uuid", id.tkuuid},
              {"device_os", Dev("device_sys")},
              {"device_type", Dev("device_type")},
              {"ext_info", ""}},
             cb);
}

void NetWorkRoute::accessCancleBillId(const std::string& billId, const std::string& productId,
                                      const std::string& amount, const std::string& cancelCode, CodeHandler cb)
{
    DispatchGlobalAsync([=, this] { toAccessCancleBillId(billId, productId, amount, cancelCode, cb); });
}

// Tells the server that a bill was given up, with the caller's cancel code in "cancel_type". The
// code is passed through without being checked here.
void NetWorkRoute::toAccessCancleBillId(const std::string& billId, const std::string& productId,
                                        const std::string& amount, const std::string& cancelCode, CodeHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCode("cancel_billid_with_openid",
             {{"appid", id.gameAppId},
              {"token", id.token},
              {"openid", id.openid},
              {"sig", sig},
              {"product_id", productId},
              {"bill_id", billId},
              {"amount", amount},
              {"currency", ""},
              {"pay_type", "applepay"},
              {"cancel_type", cancelCode},
              {"device_uuid", id.tkuuid},
              {"device_os", Dev("device_sys")},
              {"device_type", Dev("device_type")},
              {"ext_info", ""}},
             cb);
}

void NetWorkRoute::getAlipayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure)
{
    // The order of this list is the order in which the success handler receives the values, so
    // changing it means changing the handlers too. The same holds for the two calls below.
    PostOutsideBill("get_alipay_billid", bill, {"sign", "notifyinfo", "sign_type"}, std::move(success),
                    std::move(failure));
}

void NetWorkRoute::getWechatPayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure)
{
    PostOutsideBill("get_wxpay_billid", bill,
                    {"appid", "partnerId", "prepayId", "packageValue", "nonceStr", "timeStamp", "sign"},
                    std::move(success), std::move(failure));
}

void NetWorkRoute::getUnionPayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure)
{
    PostOutsideBill("get_unionpay_billid", bill, {"tn", "mmode"}, std::move(success), std::move(failure));
}

void NetWorkRoute::accessSendLog(const std::string& logType, const std::string& logData, CodeMessageHandler cb)
{
    DispatchGlobalAsync([=, this] { toaccessSendLog(logType, logData, cb); });
}

// Does not look at the log switch: LogUtils tests it before calling, so other callers have to
// decide for themselves. The entry carries the identity that is current when the worker runs, not
// when it was logged.
void NetWorkRoute::toaccessSendLog(const std::string& logType, const std::string& logData, CodeMessageHandler cb)
{
    InnerIdentity id = InnerObject::instance().Identity();
    std::string sig = getSig();
    PostCodeMessage("upload_log_with_openid",
                    {{"appid", id.gameAppId},
                     {"openid", id.openid},
                     {"sig", sig},
                     {"token", id.token},
                     {"logtype", logType},
                     {"logdata", logData},
                     {"device_uuid", id.tkuuid},
                     {"device_type", Dev("device_type")},
                     {"device_os", Dev("device_sys")},
                     {"ext_info", ""}},
                    cb, nullptr, false);
}

// Reports use only, so a call with false sends nothing. No sig is included, so the call never
// waits in getSig, and the answer is ignored: Post accepts empty handlers, and a code of 10038 has
// no follow-up.
void NetWorkRoute::PostHttpDnsUseInfo(bool used)
{
    if (!used)
        return;
    InnerIdentity id = InnerObject::instance().Identity();
    Post("statistic_httpdns",
         {{"appid", id.gameAppId},
          {"device_uuid", id.tkuuid},
          {"device_type", Dev("device_type")},
          {"device_os", Dev("device_sys")},
          {"ext_info", ""}},
         nullptr, nullptr, FollowUp::kNone);
}
} // namespace TKSDKLib
