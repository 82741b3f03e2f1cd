#pragma once
// Installs the rendering side's player hooks: the global callback lists the player runs
// (0 after a level loaded, 2 after unloading, 5 after graphics start) and the modules'
// class registration.
void InstallRenderingPlayerHooks();
