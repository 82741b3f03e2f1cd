#pragma once
// movra-anim clip FILE NAME [--roundtrip]: a stored clip's curves and events, and whether it
// writes back the bytes it was read from.
#include <string>
#include <vector>

int ClipTool(const std::vector<std::string>& args);
