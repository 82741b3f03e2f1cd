#pragma once
// The demo's primitives script (class Demo.DemoPrimitives in "Game.dll"): on start it
// creates a cube from the built-in meshes, tints the light it sits on and reports both
// through Debug.Log.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPrimitives();
