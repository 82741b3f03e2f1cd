#pragma once
// The demo's markup script (class Demo.DemoMarkup in "Game.dll"): once the Lua chat demo is
// running it makes a pick-up that homes in on the Player (its Lua function logs the end) and
// taps the chat link's relay once, in place of a touch on the shown link.

// Keeps the script's classes in the program; call before the run time starts.
void RegisterDemoMarkup();
