#pragma once
// The World level's 2D stage above the front plot (classes Demo.DemoPhysics2D and
// Demo.DemoPhysics2DTaps in "Game.dll"): every crate and ball logs the first touch of each
// pair of objects once; the stage names the 2D collider under each tap.

// Keeps the script's classes in the program; call before the run time starts.
void RegisterDemoPhysics2D();
