#pragma once
// The demo's choice controls (data/demo/ui/hud-choice.txt): a radio group, a check box kept in
// the player preferences, a language popup that sets the localisation's language, an image
// button and the tooltip shown while it is long-pressed. Every change is logged.

// Keeps the script classes in the program; call before the run time starts.
void RegisterDemoUIChoice();
