#pragma once
// The demo's markup script (class Demo.DemoMarkup in "Game.dll"): once the Lua chat demo is
// running it makes a pick-up that homes in on the Player (its Lua function logs the end). The
// chat link's relay sits on the HUD's chat label (data/demo/ui/hud-scroll.txt), tapped by the
// UI tour.

// Keeps the script's classes in the program; call before the run time starts.
void RegisterDemoMarkup();
