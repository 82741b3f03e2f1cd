#pragma once
// The demo's immediate-mode GUI script (class Demo.DemoGui in "Game.dll"), in the top-left
// GUI region: a window titled with the region's caption "Immediate-mode GUI", laid out
// automatically with the tap count "Taps: N", a wrapped paragraph and a button "Tap me" (a
// click counts and logs "DemoGui: button clicked (N)"), with the built-in skin. At start it asks for the camera and logs the answer
// ("DemoGui: camera allowed").

// Keeps the script's class and the managed GUI classes in the program; call before the run
// time starts.
void RegisterDemoGui();
