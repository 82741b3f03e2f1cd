#pragma once
// The demo's skinned limb script (class Demo.DemoSkin in "Game.dll"): over the first two
// seconds of the level it bends the upper bone of the cylinder
// "DemoCylinder" by 60 degrees, and a legacy animation clip it plays on the cylinder swells
// the blend shape "bulge" to full weight; it logs the start and the end of the bend.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoSkin();
