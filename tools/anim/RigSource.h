#pragma once
// Rig sources: a skeleton as text, one node a line in parent-first order with its bind
// position, and the limited rotation axes of some nodes (data/demo/anim/dancer.rig.txt
// describes the lines). A node's id is the CRC-32 of its path below the root.
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Skeleton.h"

namespace AnimTool
{
struct RigNode
{
    std::string name;
    int parent = -1;
    std::string path;
    uint32_t id = 0;
    Kelvo::xform bind = Kelvo::xform::Identity();
    bool hasAxes = false;
    Kelvo::Axes axes;
};

// "human KEY VALUE..." lines, kept for the avatar builder (AvatarSource.h), which reads them.
struct RigHumanLine
{
    int line = 0;
    std::vector<std::string> words;
};

struct Rig
{
    std::vector<RigNode> nodes;
    std::vector<RigHumanLine> human;
};

// Reads a rig; a malformed line, an unknown or later parent, a second root or a repeated
// name fails with the line's number in `error`.
bool ParseRig(const std::string& text, Rig& rig, std::string& error);
int FindRigNode(const Rig& rig, const std::string& name);
// The rig's skeleton and its bind pose (local form) from `allocator`; null when out of memory.
Kelvo::Skeleton* BuildRigSkeleton(const Rig& rig, Kelvo::memory::Allocator& allocator, Kelvo::SkeletonPose** bindPose);
} // namespace AnimTool
