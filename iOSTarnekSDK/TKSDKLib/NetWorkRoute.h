#pragma once
// NetWorkRoute: the SDK's one client of its server. Every call has a dispatching message that
// queues its worker on the global queue and returns at once; the worker fills the call's
// parameters (the common ones from the account store, the facade's device record and the
// cached sig), posts them to "api/<call>" through a new HttpManager and hands the outcome to
// the caller's handlers on the main queue. A reply code 10038 (sig no longer valid) is
// followed, after the handler, by clearing the cached sig and telling the facade's delegate.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"

namespace TKSDKLib
{
using Text = std::optional<std::string>;
using LoginSuccess = std::function<void(Text token)>;
using MessageFailure = std::function<void(const std::string& message, int code)>;
using CodeHandler = std::function<void(int code)>;
using CodeMessageHandler = std::function<void(int code, Text message)>;
using CodeValueHandler = std::function<void(int code, Text value, Text message)>;
using SigSuccess = std::function<void(const std::string& sig, int64_t life)>;
using BillSuccess = std::function<void(const std::string& billId, const std::string& productId, int64_t amount)>;
using ReceiptSuccess = std::function<void(const std::string& billId, const std::string& productId, const std::string& orderId)>;
using ReceiptFailure = std::function<void(int code, const std::string& message, Text productId,
                                          const std::string& billId, const std::string& orderId)>;
// The outside payment services' reply fields, in the order of their call, as the reply holds
// them (a number stays a number; an absent field is null).
using FieldsSuccess = std::function<void(const std::vector<Json>& fields)>;

// The SDK's version as the server knows it.
inline constexpr const char* kSdkVersion = "2.3.6";
// Posted after the list of hidden login platforms was fetched.
inline constexpr const char* kThirdPlatformSetNotification = "{450023F8-6ABA-72FB-51C9-A712935EC039}";

class NetWorkRoute
{
public:
    static NetWorkRoute& instance();

    // The sig.
    void accessSig(const std::string& appId, const std::string& appSecret, SigSuccess success, MessageFailure failure);
    void toaccessSig(const std::string& appId, const std::string& appSecret, SigSuccess success, MessageFailure failure);
    std::string getSig();
    std::string hasSig();
    void clearSig();
    // Keeps a sig and its life, received now, in the user defaults.
    static void storeSig(const std::string& sig, int64_t life);
    std::vector<std::pair<std::string, std::string>> getHttpHeaderInfo();
    std::string getHostName();
    // The "headerdata" text: a JSON object of the four values, laid out as the server knows it.
    static std::string HeaderDataText(const std::string& systemVersion, const std::string& machine,
                                      const std::string& localVersion);

    // Logins.
    void accessToken(LoginSuccess success, MessageFailure failure);
    void getTokenFromServer(LoginSuccess success, MessageFailure failure);
    void accessTokenByAuthonCode(const std::string& code, const std::string& token, const std::string& platform,
                                 LoginSuccess success, MessageFailure failure);
    void hashTokenByAuthonCode(const std::string& code, const std::string& token, const std::string& platform,
                               LoginSuccess success, MessageFailure failure);
    // beforeStore runs on success just before the reply is stored as the current account.
    void accessTokenWithToken(const std::string& token, const std::string& openId, LoginSuccess success,
                              MessageFailure failure, std::function<void()> beforeStore = {});
    void hashTokenByToken(const std::string& token, const std::string& openId, LoginSuccess success,
                          MessageFailure failure, std::function<void()> beforeStore = {});
    void accessTokenUserName(const std::string& name, const std::string& password, LoginSuccess success,
                             MessageFailure failure);
    void hashTokenByUserName(const std::string& name, const std::string& password, LoginSuccess success,
                             MessageFailure failure);
    void accessTokenByID(const std::string& name, const std::string& password, LoginSuccess success,
                         MessageFailure failure);
    void hashTokenByID(const std::string& name, const std::string& password, LoginSuccess success,
                       MessageFailure failure);

    // Accounts, codes and recovery.
    void accessAvailableAccount(const std::string& name, CodeHandler cb);
    void isAvailableAccount(const std::string& name, CodeHandler cb);
    void accessRegisterAccount(const std::string& name, const std::string& password, const std::string& sms,
                               CodeMessageHandler cb);
    void registerAccount(const std::string& name, const std::string& password, const std::string& sms,
                         CodeMessageHandler cb);
    void accessRequestSms(const std::string& phone, const std::string& user, const std::string& operation,
                          const std::string& randSign, CodeHandler cb);
    void requestSms(const std::string& phone, const std::string& user, const std::string& operation,
                    const std::string& randSign, CodeHandler cb);
    void accessRequestEmail(const std::string& email, const std::string& user, const std::string& operation,
                            const std::string& randSign, CodeHandler cb);
    void requestEmail(const std::string& email, const std::string& user, const std::string& operation,
                      const std::string& randSign, CodeHandler cb);
    void toCheckSms(const std::string& phone, const std::string& sms, CodeMessageHandler cb);
    void checkSms(const std::string& phone, const std::string& sms, CodeMessageHandler cb);
    void accessBindGuestAccount(const std::string& account, const std::string& password, const std::string& sms,
                                CodeMessageHandler cb);
    void bindGuestAccount(const std::string& account, const std::string& password, const std::string& sms,
                          CodeMessageHandler cb);
    void toAccountBindPhone(const std::string& phone, const std::string& sms, CodeMessageHandler cb);
    void accountBindPhone(const std::string& phone, const std::string& sms, CodeMessageHandler cb);
    void toUnbindCellPhone(const std::string& sms, CodeMessageHandler cb);
    void unbindPhone(const std::string& sms, CodeMessageHandler cb);
    void toGetbackPwdByCellphone(const std::string& phone, const std::string& sms, const std::string& password,
                                 CodeMessageHandler cb);
    void getbackPwdByPhone(const std::string& phone, const std::string& sms, const std::string& password,
                           CodeMessageHandler cb);
    void toGetbackPwdByEmail(const std::string& email, const std::string& code, const std::string& password,
                             CodeMessageHandler cb);
    void getbackPwdByEmail(const std::string& email, const std::string& code, const std::string& password,
                           CodeMessageHandler cb);
    void accessCheckCanBindOrUnbind(const std::string& user, const std::string& operation, CodeValueHandler cb);
    void toaccessCheckCanBindOrUnbind(const std::string& user, const std::string& operation, CodeValueHandler cb);
    void accessSmsRandSign(const std::string& user, const std::string& phone, const std::string& operation,
                           CodeValueHandler cb);
    void toaccessSmsRandSign(const std::string& user, const std::string& phone, const std::string& operation,
                             CodeValueHandler cb);
    void accessEmailRandSign(const std::string& user, const std::string& email, const std::string& operation,
                             CodeValueHandler cb);
    void toaccessEmailRandSign(const std::string& user, const std::string& email, const std::string& operation,
                               CodeValueHandler cb);
    // On the caller's thread; afterwards the notification is posted on the main queue.
    void Fetch3rdLoginablePlatformSet(bool evaluation);

    // Bills, statistics and the log.
    void accessPaymentOrderID(const std::string& orderId, int64_t serverId, const std::string& productId,
                              int64_t amount, const std::string& callbackUrl, const std::string& payType,
                              const std::string& currencyType, Text extInfo, BillSuccess success,
                              MessageFailure failure);
    void paymentOrderID(const std::string& orderId, int64_t serverId, const std::string& productId, int64_t amount,
                        const std::string& callbackUrl, const std::string& payType, const std::string& currencyType,
                        Text extInfo, BillSuccess success, MessageFailure failure);
    void accessCheckReceipt(const std::string& account, const std::string& receipt, const std::string& billId,
                            ReceiptSuccess success, ReceiptFailure failure);
    void tocheckReceipt(const std::string& account, const std::string& receipt, const std::string& billId,
                        ReceiptSuccess success, ReceiptFailure failure);
    void accessNotFoundBillId(const std::string& account, const std::string& receipt, const std::string& productId,
                              const std::string& amount, CodeHandler cb);
    void toAccessNotFoundBillId(const std::string& account, const std::string& receipt, const std::string& productId,
                                const std::string& amount, CodeHandler cb);
    void accessCancleBillId(const std::string& billId, const std::string& productId, const std::string& amount,
                            const std::string& cancelCode, CodeHandler cb);
    void toAccessCancleBillId(const std::string& billId, const std::string& productId, const std::string& amount,
                              const std::string& cancelCode, CodeHandler cb);
    // The three outside payment services (same arguments, texts).
    struct OutsideBill
    {
        std::string orderId, serverId, productId, amount, callbackUrl, payType, currency, username;
        Text extInfo;
    };
    void getAlipayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure);
    void getWechatPayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure);
    void getUnionPayBindInfo(const OutsideBill& bill, FieldsSuccess success, MessageFailure failure);
    void accessSendLog(const std::string& logType, const std::string& logData, CodeMessageHandler cb);
    void toaccessSendLog(const std::string& logType, const std::string& logData, CodeMessageHandler cb);
    void PostHttpDnsUseInfo(bool used);

private:
    NetWorkRoute() = default;
};
} // namespace TKSDKLib
