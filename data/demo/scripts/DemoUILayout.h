#pragma once
// The demo's layout corner (class Demo.DemoUILayout in "Game.dll", data/demo/ui/hud-layout.txt):
// gives the pager's pages colliders whose presses and drags go to the pager's scroll view, and
// hands the cycler its arrows. demo/ui_layout.lua does the rest.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoUILayout();
