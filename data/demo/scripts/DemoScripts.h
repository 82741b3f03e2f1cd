#pragma once
// The demo game's script classes, in the game's image ("Game.dll").

// Keeps the script classes in the program; call before the run time starts.
void RegisterDemoScripts();
