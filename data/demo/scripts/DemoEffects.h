#pragma once
// The demo's material effect (class Demo.DemoEffects in "Game.dll"): at frame 240 it has the
// Player's MaterialAnimator play an exclusive four-second clip that pulses the body's
// "_AnimColor1" from white to red and back (frames 240 to 360), and it logs the body's tint
// before, during and after the pulse.
// DemoOverlay (class Demo.DemoOverlay) puts DemoBox1 on the "Highlight" layer (8) and gives the
// main camera an OverlayCamera that draws that layer again in a flat highlight colour.

// Keeps the scripts' classes (and those of the material animator and the overlay camera) in
// the program; call before the run time starts.
void RegisterDemoEffects();
