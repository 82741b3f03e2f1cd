#pragma once
// The demo's buttons and designer components (class Demo.DemoUIButtons in "Game.dll", on the
// object of data/demo/ui/hud-buttons.txt): it wires the event button's message target and
// trigger list, disables the second button, switches on the two stand-ins of the check box and
// the second radio button that the badge's link (stored in the scene) reads, starts the global
// flag switch that shows the ribbon once the start-up has set the flag, and logs each reaction
// with its frame.

// Keeps the script's class and the interaction classes in the program; call before the run
// time starts.
void RegisterDemoUIButtons();
