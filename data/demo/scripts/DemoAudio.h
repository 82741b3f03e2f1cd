#pragma once
// The demo's sound script (class Demo.DemoAudio in "Game.dll", on the World level's speaker
// at the far left): on its first frame it logs each of the level's clips (tone, chime, step,
// loop) with rate, channels and length, and plays the tone, then the chime after it.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoAudio();
