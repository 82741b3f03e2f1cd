#pragma once
// The demo's texture script (class Demo.DemoTextures in "Game.dll"): a camera above the level
// renders into a 256 x 256 render texture shown on a quad, a 64 x 64 gradient made with
// SetPixels shows on a second quad, a PNG from the raw data folder is loaded, a temporary
// render texture is borrowed and returned every frame, and at frame 60 the top view is read
// back, written as a PNG into the persistent data folder and reported through Debug.Log.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoTextures();
