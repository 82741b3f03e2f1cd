#pragma once
// The demo's materials script (class Demo.DemoMaterials in "Game.dll"): on start it finds the
// "Diffuse" shader with Shader.Find, makes a material of it, sets a colour and a float,
// enables a keyword, reads them back and reports them through Debug.Log.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoMaterials();
