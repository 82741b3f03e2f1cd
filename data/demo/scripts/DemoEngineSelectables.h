#pragma once
// The demo's engine UI selectables (class Demo.DemoEngineSelectables in "Game.dll"), on the
// overlay canvas "EngineSelectables" of data/demo/ui/engine-selectables.txt: it places the
// widgets in the strip below the layout panel, wires the button, the toggles of its group and the
// slider, makes the sprite-swap button non-interactable, and logs every click, toggle change and
// slider value as "DemoEngineUI: ...".

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoEngineSelectables();
