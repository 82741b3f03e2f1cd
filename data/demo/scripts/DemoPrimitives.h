#pragma once
// The demo's primitives script (class Demo.DemoPrimitives in "Game.dll"): on start it
// creates a cube from the built-in meshes (reporting its mesh and default material), tints
// the light it sits on and reports both through Debug.Log. It also colours the cube's own
// material, shows a script-made checker texture on a quad and writes it as
// "demo-checker.png" in the persistent folder, borrows a temporary render texture and
// statically batches four small cubes.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPrimitives();
