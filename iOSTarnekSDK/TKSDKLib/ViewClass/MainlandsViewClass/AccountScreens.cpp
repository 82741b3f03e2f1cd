#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountScreens.h"

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/BindViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RecoveryViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RegisterViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/UserCenterView.h"

namespace TKSDKLib
{
namespace
{
template <typename T>
void AddAccountScreen(const char* name)
{
    RegisterSdkScreen(name, [] { return SdkViews::Make<T>(); });
}
} // namespace

void RegisterAccountScreens()
{
    AddAccountScreen<RegisterView>("RegisterView");
    AddAccountScreen<RegisterPwdView>("RegisterPwdView");
    AddAccountScreen<RegisterPhoneSmsView>("RegisterPhoneSmsView");
    AddAccountScreen<FastRegisterView>("FastRegisterView");
    AddAccountScreen<FindPwd>("FindPwd");
    AddAccountScreen<ResetPwd>("ResetPwd");
    AddAccountScreen<BindView>("BindView");
    AddAccountScreen<BindPwdView>("BindPwdView");
    AddAccountScreen<BindPhoneView>("BindPhoneView");
    AddAccountScreen<UserCenterView>("UserCenterView");
}
} // namespace TKSDKLib
