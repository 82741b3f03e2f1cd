#pragma once
// The tween services in the World level, right front (class Demo.DemoTweens in "Game.dll"):
// the frame fades in from black over its first second; a cart runs the loop of four points
// around (4, 0, 2) one way and back, facing along its way, over the loop a line renderer draws;
// a marker drifts after the cart and turns toward it; a sphere pulses and is kicked by a recoil
// every 3 s; a barrel shakes while the cart passes; a banner turns red; a lantern's colour
// follows a slow cycle; a custom value runs from 0 to 100, each quarter logged; a click made in
// code is heard at frame 60; every tween is paused at frame 200 and resumed at 230; each onfinish
// is logged. Logs the loop's length and point fractions once.

// Keeps the script's class (and the tween engine's) in the program; call before the run time
// starts.
void RegisterDemoTweens();
