#pragma once
// The tween services in the World level, right front (class Demo.DemoTweens in "Game.dll"):
// a crate rides a loop of four points around (4, 0, 2), placed on the path each frame at
// t = (time / 8) mod 1; a line renderer draws the loop through sampled path points; a marker
// drifts after the crate and turns toward it; a lantern's colour follows a slow cycle; and the
// transparent screen-fade object waits in the camera's GUI layer. Logs the loop's length and
// point fractions once.

// Keeps the script's class (and the tween engine's) in the program; call before the run time
// starts.
void RegisterDemoTweens();
