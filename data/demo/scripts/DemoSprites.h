#pragma once
// The demo's sprites script (class Demo.DemoSprites in "Game.dll"): on start it logs the shield
// sprite's outer and inner UV, padding and minimum size as user-interface layout reads them
// (Sprites.DataUtility), turns the sixth coin of the row into the gem the row ends with, and
// gives the label's text mesh renderer the built-in font's material. Its companion class
// Demo.DemoCaption gives a caption's text mesh renderer that material.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoSprites();
