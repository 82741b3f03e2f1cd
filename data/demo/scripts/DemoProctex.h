#pragma once
// The demo's procedural-material script (class Demo.DemoProctex in "Game.dll"): at frame 100
// it sets the colour input of the crate's "DemoBricks" material to a green and asks for new
// textures; it logs both steps, and at frame 99 how many outputs the kit computed so far. There is no managed procedural-material class yet, so the
// script reaches the native material by its name.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoProctex();
