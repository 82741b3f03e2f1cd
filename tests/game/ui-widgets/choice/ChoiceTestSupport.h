#pragma once
// What the choice-control suites share: a log of change reports (a recorder whose methods
// the controls' change lists call, a component that receives the old-style messages), and
// an atlas and a bitmap font for drop-downs and image buttons.
#include <string>
#include <vector>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/text/UIFont.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace ChoiceTests
{
tressel::String* Text(const char* text);
std::string Utf8(tressel::String* text);

// "name=1" or "name=0" per toggle report, "popup=<value>" per popup report, "message ..."
// per old-style message.
std::vector<std::string>& Log();
// A handler logging the current UIToggle, UIToggleEx or UIPopupList, whichever kind is asked.
XUI::EventDelegate::Handler* ToggleReport();
XUI::EventDelegate::Handler* ToggleExReport();
XUI::EventDelegate::Handler* PopupReport();
// A popup handler that sets the running popup's value to "again" (it must not recurse).
XUI::EventDelegate::Handler* PopupResetter();
// A handler that, while a toggle reports, turns another toggle on.
XUI::EventDelegate::Handler* ToggleSwitcher(MovraEngine::MovraBehaviour* toggleToTurnOn);

// A component logging "message OnSelectionChange <text>" and "message OnActivate <0|1>".
struct ChoiceReceiver : MovraEngine::MovraBehaviour
{
    void OnSelectionChange(tressel::String* text);
    void OnActivate(bool state);
};

// An atlas of a 64 x 64 white texture with sprites "back" (border 0), "light" (border 2 on
// every side), "normal", "hover", "pressed", "disabled" (8 x 8 each).
XUI::UIAtlas* MakeAtlas();
// A bitmap font of line size `size`, every printable glyph 8 x 12 advancing 10.
XUI::UIFont* MakeFont(int size);
// Destroys the textures the atlas and font makers made.
void ReleaseTextures();
} // namespace ChoiceTests
