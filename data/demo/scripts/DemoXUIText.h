#pragma once
// The HUD's text callbacks (data/demo/ui/hud-text.txt): labels in the top band that show the
// scroll corner's loading bar as a value and as a percentage, and the language popup's choice,
// each subscribed to the change notices of its bar or popup.

// Keeps the script class in the program; call before the run time starts.
void RegisterDemoXUIText();
