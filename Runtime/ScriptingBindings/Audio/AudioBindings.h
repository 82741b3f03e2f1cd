#pragma once
// Native bodies of the managed AudioClip, AudioSource and Microphone classes: the clip's
// sample data and script-made clips, every source property and play form, and recording
// control. Sample data checks and pitch refusals happen here, before the audio module.

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterAudioBindings();
