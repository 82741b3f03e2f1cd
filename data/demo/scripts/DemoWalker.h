#pragma once
// The demo level's walker script (class Demo.DemoWalker in "Game.dll").

// Keeps the walker's class in the program; call before the run time starts.
void RegisterDemoWalker();
