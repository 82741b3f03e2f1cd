#pragma once
// The demo's scroll corner (class Demo.DemoUIScroll in "Game.dll", data/demo/ui/hud-scroll.txt):
// gives the grid's items colliders and forwards their presses and drags to the scroll view,
// fills the progress bar in two seconds, binds the slider to the interface volume, glides the
// endless list on, fills the chat, and logs the grid's content position, momentum and bar value
// on every frame it moves, each item the list re-indexes and each volume change.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoUIScroll();
