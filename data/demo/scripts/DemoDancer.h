#pragma once
// The dancer in the World level, beside the beacon (class Demo.DemoDancer in "Game.dll"): a
// humanoid of primitives whose Animator plays DancerController with root motion. The script
// sets Speed 1 at frame 30 and 0 at frame 120 and triggers Wave at frame 150; it logs
// "dancer state NAME frame=F" whenever the base layer's state changes and, at frame 150,
// "dancer moved D" with the distance its root motion carried it over the ground.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoDancer();
