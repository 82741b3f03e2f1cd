#pragma once
// The demo's particle script (class Demo.DemoParticles in "Game.dll", on the World level's
// fountain): at frame 150 it stops the fountain's emission, at frame 210 it plays it again,
// and logs the system's state each time. Demo.DemoParticleCollisions, on the cube sparks, logs
// each "OnParticleCollision" with the name of the body hit.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoParticles();
