/*
 * Declares the service that runs script actions and the delegate that reports SDK results to it.
 * The service owns its delegates, while each delegate only points back at the service, so a
 * delegate must not raise events once its service is gone.
 */
#pragma once
// The bridge's service over the account SDK's class interface, and the SDK delegate that turns
// each SDK result into an event for the scripts.
#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/SDK/GateSDK/GateSDK.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"

class TKSDKDelegate : public TKSDKLib::ITKSDKDelegate
{
public:
    // init: the service that receives the events.
    explicit TKSDKDelegate(GateSDK* service);
    GateSDK* unisdk() const { return m_Unisdk; }

    void onRegister(const TKSDKLib::Text& username, int code, const TKSDKLib::Text& message) override;
    void onFastLogin(const TKSDKLib::Text& token, const TKSDKLib::Text& message, int code) override;
    void onLogin(const TKSDKLib::Text& token, const TKSDKLib::Text& message, int code) override;
    void onInit(int code, int reqType, const std::string& message, int stopIndex) override;
    // Not part of the SDK interface: the "showNote" action calls it directly.
    void onShowNote();
    void sigIsInvalid() override;
    void hasPaymentNotFinish() override;
    void placeTheOrderSucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& billId,
                           const TKSDKLib::Text& orderId) override;
    void paymentSucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& billId, const TKSDKLib::Text& orderId,
                     const TKSDKLib::Text& receipt, uint64_t receiptLength) override;
    void deliverySucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& billId,
                      const TKSDKLib::Text& orderId) override;
    void getCurrencyTypeBack(const TKSDKLib::Text& currency, const TKSDKLib::Text& productId) override;

private:
    void Raise(const std::string& name, const ParamMap& fields);
    std::string Token(const TKSDKLib::Text& token) const;
    // Borrowed, never deleted here; null means events are dropped.
    GateSDK* m_Unisdk;
};

class GateSDKiOS : public GateSDK
{
public:
    // The way to make an instance, as the constructor is private. The caller takes ownership.
    static GateSDKiOS* Create();
    ~GateSDKiOS() override;
    void Init() override;
    void Fini() override {}
    std::string DoAction(const std::string& name, const ParamMap& params) override;
    std::string GetInitParamByName(const std::string& key) const;
    static std::string GetPackageName();

    TKSDKDelegate* Delegate() const { return m_Delegate; }
    const std::string& AppId() const { return m_AppId; }
    // The "channelIdenfy" value from "setParma", not the channel id of the settings, which AppId
    // returns.
    const std::string& ChannelFromScripts() const { return m_ChannelId; }

private:
    GateSDKiOS() = default;
    void SetParma(const ParamMap& params);

    // Owned: created by Init, deleted by the destructor, and null before the first Init.
    TKSDKDelegate* m_Delegate = nullptr;
    // Empty until the "setParma" action fills them, so getters called earlier return empty texts.
    std::string m_AppId, m_AppSecret, m_BaseUrl, m_ChannelId;
    // Delegates replaced by a later Init: the SDK may still hold them and call them.
    std::vector<std::unique_ptr<TKSDKDelegate>> m_Retired;
};
