#pragma once
// movra-anim controller FILE NAME [--set P=v@F]... [--trigger P@F]... [--frames N] [--layout] [--clips]:
// a controller of a serialized file (an AnimatorController or an override controller), its
// effective clip list, the layout of its animation set, and its state machines stepped frame by
// frame at 30 frames a second with parameters set and triggers raised at given frames.
#include <string>
#include <vector>

int ControllerTool(const std::vector<std::string>& args);
