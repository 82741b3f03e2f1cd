#pragma once
// Installs the rendering side's player hooks: the global callback lists the player runs
// (0 after a level loaded, 2 after unloading, 5 after graphics start) and the modules'
// class registration, and the frame's renderer and camera steps: the became-invisible pass,
// the pending scene registrations, both camera loops and the end-of-frame clean-up.
void InstallRenderingPlayerHooks();
