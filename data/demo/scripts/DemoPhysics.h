#pragma once
// The physics yard in the World level, back right (class Demo.DemoPhysics in "Game.dll"):
// every tap casts a ray from the main camera through the touch and logs what it hit, where
// and how far; on its first frame it casts RaycastAll down the row of crates and a SphereCast
// onto the capsule pillar and logs both; at 2 s it lets the ball on the ramp go. Class
// Demo.DemoPhysicsBody logs what enters the trigger box and each crate's first touch.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPhysics();
