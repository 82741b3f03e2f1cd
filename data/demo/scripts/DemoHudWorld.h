#pragma once
// The world seen from the demo's HUD (class Demo.DemoHudWorld in "Game.dll", on the object of
// data/demo/ui/hud-world.txt): a name plate following the Player (its one-shot Lua function
// comes from the Lua demo), a marker over the Walker, a model view of a turning cube cut by its
// clipped panel, a 3D coin between two HUD sprites through a render-target widget, and a path
// of three curves snapped onto the floor, drawn by a line renderer. The frame services' trail
// follows the Walker over the cell floor DemoPrimitives builds.

// Keeps the classes in the program; call before the run time starts.
void RegisterDemoHudWorld();
