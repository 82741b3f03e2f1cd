#pragma once
// The demo's canvas-UI script (class Demo.DemoCanvas in "Game.dll"), on the overlay canvas at
// the bottom left: on start it places the panel and its children through the managed rect
// transforms, pushes their quads through the canvas renderers (a picture cut by a mask, a quad
// in a half-transparent group, one in a nested canvas, and the region's caption "Canvas UI"
// laid out in the built-in font) and logs what the managed canvas classes read back.

// Keeps the script's class and the managed canvas classes in the program; call before the run
// time starts.
void RegisterDemoCanvas();
