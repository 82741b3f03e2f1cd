#pragma once
// The demo's floating HUD text (class Demo.DemoHudFloat in "Game.dll", on the object of
// data/demo/ui/hud-float.txt): on start it adds +5 and +7 to the floating label text on its
// own object, which merge into one "+12", and -3 to the one beside it; they hold, then rise
// over the level's sky. It logs the texts shown.

// Keeps the script's class and the floating texts' classes in the program and adds the HUD
// texts' Lua bindings; call before the run time starts.
void RegisterDemoHudFloat();
