#pragma once
// The demo's sound script (class Demo.DemoAudio in "Game.dll", on the World level's speaker
// at the far left): on its first frame it logs each of the level's clips (tone, chime, step,
// loop) with rate, channels and length, and plays the tone (as a 2D source), then the chime
// after it; at 4 s it plays the step again, fetched through a web request (WWW) from a file:
// address in the raw data folder. Demo.DemoAudioOrbit moves its sphere around the pillar at the far right every 8 s,
// looping the tone in 3D. Demo.DemoSound makes a one-second 660 Hz clip through a reader
// callback and schedules it on the audio clock at 2.0 s. Demo.DemoHum's source has no clip and
// plays the script's filter, a quiet 330 Hz sine, until 1.0 s. Demo.DemoCameraScreen shows the
// first camera (MOVRA_CAMERA=pattern: the test pattern) on its quad beside the speaker.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoAudio();
