#pragma once
// The demo's mesh script (class Demo.DemoMeshes in "Game.dll"): on start it builds a coloured
// pyramid from script, reads it back as a strip and sets it again, combines two pyramids into
// one mesh, shows both, puts eight crates into one static batch and twenty small cubes in a
// row for dynamic batching, and logs the vertex and index counts of each step.

#include "scripting-api/MovraEngine/Rendering/Material.h"

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoMeshes();

namespace Demo
{
// An unlit material of one colour, for demo objects that need no lighting.
MovraEngine::Material* UnlitMaterial(MovraEngine::Color color);
}
