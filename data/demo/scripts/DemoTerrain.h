#pragma once
// The hills behind the World level (class Demo.DemoTerrain in "Game.dll"): on its first frame
// it makes the terrain object of the level's terrain data (a terrain and its collider) beyond
// the floor, logs the terrain's height at three points and lets a ball drop onto a slope; once
// the ball has come to rest it logs where.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoTerrain();
