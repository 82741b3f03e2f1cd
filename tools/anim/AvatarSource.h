#pragma once
// Avatars from rig sources: the rig's skeleton becomes both the avatar skeleton and the human
// skeleton; nodes named after human bones ("Hips", "LeftUpperLeg", ...) are those bones unless
// the rig maps them otherwise. The rig's "human" lines set the human's description:
//   human bone BONE NODE              maps the human bone BONE to the node NODE
//   human scale S                     the human's size (positions of poses are in units of it)
//   human twist ARM FOREARM UPPERLEG LEG   the twist factors
//   human stretch ARM LEG             the limb stretch factors
//   human mass BONE M                 a bone's mass before the masses are scaled to sum to one
#include <string>

#include "Runtime/Animator/Avatar.h"
#include "tools/anim/RigSource.h"

namespace AnimTool
{
// Builds the avatar's constant (and its table of strings) from the rig; false with the
// reason in `error` (a malformed human line, a missing required bone).
bool BuildAvatarFromRig(const Rig& rig, Avatar& avatar, std::string& error);
} // namespace AnimTool
