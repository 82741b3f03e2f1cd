#pragma once
// The demo's engine UI graphics (class Demo.DemoEngineGraphics in "Game.dll"), on the overlay
// canvas "EngineGraphics" of data/demo/ui/engine-graphics.txt: it lays the column's graphics
// out at the right edge, sweeps the ring's radial fill, and at frame 20 taps the round icon's
// centre and then a transparent corner through the canvas's graphic raycaster; the icon's
// click trigger answers the first tap only.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoEngineGraphics();
