#pragma once
// The beacon in the World level, back centre (class Demo.DemoBeacon in "Game.dll"): its
// Animation plays the looping BeaconSpin clip by itself, which turns and bobs it and drives the
// script's `glow` field; the script tints the beacon's material from that field and logs the
// clip's "rise" and "fall" events with the frame they arrive in. Its twin (Demo.DemoBeaconPose)
// is posed from the same clip every frame by GameObject.SampleAnimation.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoBeacon();
