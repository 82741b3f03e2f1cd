#pragma once
// The demo's text script (class Demo.DemoText in "Game.dll"), on the logo's GUI texture in the
// top-right corner: on start it lays a rich text out with best fit in the built-in font
// through a managed TextGenerator and logs how many characters and lines it made at which
// size; a tap on the logo (found by the camera's GUI layer) logs that it arrived.

// Keeps the script's class and the managed text classes in the program; call before the run
// time starts.
void RegisterDemoText();
