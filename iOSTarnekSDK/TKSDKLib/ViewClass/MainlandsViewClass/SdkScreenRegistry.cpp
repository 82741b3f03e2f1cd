#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountScreens.h"

namespace TKSDKLib
{
void RegisterSdkScreen(const std::string& name, TKView::Factory factory)
{
    TKView::RegisterClass(name, std::move(factory));
}

bool HasSdkScreen(const std::string& name)
{
    EnsureSdkScreensRegistered();
    return TKView::HasClass(name);
}

TKView* OpenSdkScreen(const std::string& name, int offsetX, int offsetY, TKView* upLevelView)
{
    return TKView::Open(name, offsetX, offsetY, upLevelView);
}

void EnsureSdkScreensRegistered()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    // Every group of screens, once. A later registration of a name replaces an earlier one.
    RegisterLoginScreens();
    RegisterAccountScreens();
}
} // namespace TKSDKLib
