#pragma once
// The demo's material effect (class Demo.DemoEffects in "Game.dll"): at frame 240 it has the
// Player's MaterialAnimator play an exclusive four-second clip that pulses the body's
// "_AnimColor1" from white to red and back (frames 240 to 360), and it logs the body's tint
// before, during and after the pulse.

// Keeps the script's class (and the material animator's) in the program; call before the
// run time starts.
void RegisterDemoEffects();
