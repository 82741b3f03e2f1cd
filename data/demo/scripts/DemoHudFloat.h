#pragma once
// The demo's floating HUD text (class Demo.DemoHudFloat in "Game.dll", on the object of
// data/demo/ui/hud-float.txt): on start it adds +60 and +40 to the floating label text on its
// own object, which merge into one "+100" that holds, then rises over the level's sky, and
// logs the text shown.

// Keeps the script's class and the floating texts' classes in the program and adds the HUD
// texts' Lua bindings; call before the run time starts.
void RegisterDemoHudFloat();
