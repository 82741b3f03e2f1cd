#pragma once
// The demo's camera scripts (classes Demo.DemoCameras, Demo.DemoVisibility and
// Demo.DemoOcclusion in "Game.dll"). DemoCameras sits on the corner camera: on start it moves
// the camera into the bottom-right corner above the main camera, logs the camera count, where
// the cube at the origin lands on the main camera's screen and the main camera's centre ray;
// then it turns the corner camera away and back. DemoVisibility logs its renderer's became-visible and
// became-invisible messages. DemoOcclusion turns World Camera's occlusion culling off for ten
// frames and logs each switch.

// Keeps the scripts' classes in the program; call before the run time starts.
void RegisterDemoCameras();
