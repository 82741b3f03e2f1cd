#pragma once
// What the login screens share: their controls by tag, a text field's text, the facade's
// delegate, and closing a screen (finiMe, then freed on a later turn). Main thread only.
#include <string>

#include "platform/uikit/UIView.h"

namespace TKSDKLib
{
class ITKSDKDelegate;
class TKView;

// The first view of that tag in the tree (the root included); null when none.
UIView* LoginTagged(UIView* root, int tag);
// A text field's text ("" for anything else or null); giving up the keyboard.
std::string LoginFieldText(UIView* field);
void LoginResign(UIView* field);
// The facade's delegate, when set.
ITKSDKDelegate* LoginDelegate();
// finiMe, then the view leaves its superview and is freed later; nothing for a freed view.
void CloseScreen(TKView* view);
// The registrations of the phone binding, guest tips and guest upgrade screens.
void RegisterPhoneScreens();
} // namespace TKSDKLib
