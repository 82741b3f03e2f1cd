#pragma once
// movra-anim evaluate FILE CONTROLLER [--avatar NAME] [--set P=v@F]... [--trigger P@F]...
//                     [--frames N] [--bind RIG]
// Runs a stored controller on an avatar (or on none) headless at 30 frames a second and
// prints each frame's layer states and transition weights, the root motion (position and
// yaw) with the avatar's accumulated root, the muscles the clips animate and the feet pivot.
// --set sets parameter P to v before frame F (a float, an integer or a bool as 0 or 1);
// --trigger sets a trigger before frame F. --bind builds the rig's hierarchy (RigSource.h),
// binds the controller's values to it and prints its local transforms every frame.
#include <string>
#include <vector>

int EvaluateTool(const std::vector<std::string>& args);
