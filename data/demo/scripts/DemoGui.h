#pragma once
// The demo's immediate-mode GUI script (class Demo.DemoGui in "Game.dll"), in the top-left
// GUI region: every GUI pass draws a button "Tap me" and beside it a label "Taps: N" on a box,
// with the built-in skin; a click counts and logs "DemoGui: button clicked (N)".

// Keeps the script's class and the managed GUI classes in the program; call before the run
// time starts.
void RegisterDemoGui();
