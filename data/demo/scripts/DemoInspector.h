#pragma once
// The demo level's inspector script (class Demo.DemoInspector in "Game.dll"): it walks
// its parent's children, finds a component by type, moves and turns its transform in a
// coroutine and reports through Debug.Log.

// Keeps the inspector's class in the program; call before the run time starts.
void RegisterDemoInspector();
