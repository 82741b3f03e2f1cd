#pragma once
// The physics yard in the World level, back right (class Demo.DemoPhysics in "Game.dll"):
// every tap casts a ray from the main camera through the touch and logs what it hit, where
// and how far; on its first frame it casts RaycastAll down the row of crates and a SphereCast
// onto the capsule pillar and logs both.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPhysics();
