#pragma once
// The SDK's screens by the names they are opened with ("EntryView", "MainView2",
// "FastRegisterView", ...): a screen class registers a factory under its name, and every
// screen opens another by that name only, so no file needs another file's class. TKView::Open
// and TKView::Load make the registered class (a plain TKView for a name without one).
//
// Registration is explicit, never a static initialiser (an unreferenced object of a static
// archive would be dropped with its initialiser): each group of screens has one function that
// registers its classes, listed in SdkScreenRegistry.cpp; the first lookup runs them all once.
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"

namespace TKSDKLib
{
// Registers (or replaces) the class made for a name. Main thread only.
void RegisterSdkScreen(const std::string& name, TKView::Factory factory);
bool HasSdkScreen(const std::string& name);
// Opens the screen of that name from its layout above upLevelView (TKView::Open).
TKView* OpenSdkScreen(const std::string& name, int offsetX, int offsetY, TKView* upLevelView);
// Runs every group's registration once (TKView does before its first lookup).
void EnsureSdkScreensRegistered();

// The groups. The login screens: entry and account list, account login, guest login and its
// tips, the welcome tip, the floating button and its menu, the deletion confirmation, the
// agreement page, phone binding and the guest upgrade (LoginViews.cpp, PhoneViews.cpp).
void RegisterLoginScreens();
// The registration, recovery, binding and user-centre screens: AccountScreens.h.
} // namespace TKSDKLib
