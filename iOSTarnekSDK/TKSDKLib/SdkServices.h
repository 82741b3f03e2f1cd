#pragma once
// The services the facade reaches that this system has no backing for yet: the store
// purchase flow and the external login and sharing adapters. Each answers "not available":
// purchases report a failure to the delegate, external logins and shares do nothing but log.
#include <cstdint>
#include <map>
#include <string>

namespace TKSDKLib
{
class ITKSDKDelegate;

class PurchaseManager
{
public:
    static PurchaseManager& shared();
    void setTheDelegate(ITKSDKDelegate* delegate) { m_Delegate = delegate; }
    ITKSDKDelegate* theDelegate() const { return m_Delegate; }
    // Re-verifies the paid but unconfirmed orders of an account ("*" every account): none.
    void reOrder(const std::string& account);
    void payForProducts(const std::string& productId, int amount, const std::string& orderId, int serverId,
                        const std::string& callbackUrl, const std::string& payType, const std::string& currency,
                        const std::string& extInfo);
    bool getProductInfoFromAppStore(const std::string& productId);
    void toStartReoder();

private:
    ITKSDKDelegate* m_Delegate = nullptr;
};

// The external platforms' login and sharing adapters.
struct ITKAuthon
{
    static void Logout();
    static int GetPlatformTypeByname(const std::string& name);
    // 0 when the platform can share; no adapter here can (1).
    static int CanShare(int platformType);
    static void SharePicture(const std::map<std::string, std::string>& dict);
    static void ShareGameApp(const std::map<std::string, std::string>& dict);
};
} // namespace TKSDKLib
