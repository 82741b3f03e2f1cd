#pragma once
// The demo's dragging corner (class Demo.DemoUIDrag in "Game.dll", on the object of
// data/demo/ui/hud-drag.txt): it builds, under the buttons' HUD panel, a small grid of two item
// buttons that can be dragged into a "Bag" (the second drags a clone), the touch joystick and
// a scratch card on a quad drawn by the HUD camera, and logs the drop, the stick's direction
// and the scratched ratio.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoUIDrag();
