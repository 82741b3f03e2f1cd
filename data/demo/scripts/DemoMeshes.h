#pragma once
// The demo's mesh script (class Demo.DemoMeshes in "Game.dll"): on start it builds a coloured
// pyramid from script, reads it back as a strip and sets it again, combines two pyramids into
// one mesh, shows both, puts eight crates into one static batch and twenty small cubes in a
// row for dynamic batching, and logs the vertex and index counts of each step.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoMeshes();
