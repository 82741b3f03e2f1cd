#pragma once
// The demo's interface script (class Demo.DemoUI in "Game.dll"): on start it looks texts up
// in the localisation table in the language the player preferences hold, switches to the
// other language (which the next run starts in), saves and loads a small file through the
// toolkit's object tools, lays out the rich-text notice and logs its size and link, and
// later logs the real-time clock's step while the game's time scale is 0 for one frame.

// Keeps the script's class and the toolkit's classes in the program; call before the run
// time starts.
void RegisterDemoUI();
