#pragma once
// The service the facade reaches that this system has no backing for yet: the store purchase
// flow. It answers "not available": purchases report a failure to the delegate. The external
// platforms' adapters are ITKAuthon.h.
#include <cstdint>
#include <map>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"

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
} // namespace TKSDKLib
