#pragma once
// A humanoid test rig like the demo dancer: eighteen nodes under a root, standing on the
// origin with its left towards +x, the limbs, spine and head with rotation axes. Optional
// bones can be left out (the head then hangs under the chest).
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace HumanTestRig
{
struct RigNode
{
    const char* name;
    const char* parent;
    float x, y, z;
    int axes; // index into kAxes, -1 none
};

struct RigAxes
{
    Kelvo::float4 pre;
    float min[3];
    float max[3];
    float length;
};

constexpr float kS = 0.7071068f;
inline const RigAxes kAxes[] = {
    {{-0.5f, 0.5f, -0.5f, 0.5f}, {-0.6f, -0.6f, -1.6f}, {0.6f, 0.6f, 0.6f}, 0.45f},  // 0 upper leg
    {{-0.5f, 0.5f, -0.5f, 0.5f}, {-0.3f, -0.1f, -0.05f}, {0.3f, 0.1f, 2.4f}, 0.44f}, // 1 lower leg
    {{kS, 0, kS, 0}, {-0.3f, -0.3f, -0.6f}, {0.3f, 0.3f, 0.8f}, 0.15f},             // 2 foot
    {{0.5f, 0.5f, 0.5f, 0.5f}, {-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f}, 0.15f},    // 3 spine, chest
    {{0.5f, 0.5f, 0.5f, 0.5f}, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f}, 0.1f},     // 4 neck, head
    {{0, 0, 0, 1}, {-1.2f, -1.6f, -1.0f}, {1.2f, 1.6f, 1.6f}, 0.28f},                // 5 left upper arm
    {{kS, 0, 0, kS}, {-1.4f, -0.1f, -0.05f}, {1.4f, 0.1f, 2.5f}, 0.25f},             // 6 left lower arm
    {{kS, 0, 0, kS}, {-0.5f, -0.5f, -1.2f}, {0.5f, 0.5f, 1.2f}, 0.1f},               // 7 left hand
    {{0, 0, 1, 0}, {-1.2f, -1.6f, -1.0f}, {1.2f, 1.6f, 1.6f}, 0.28f},                // 8 right upper arm
    {{0, kS, kS, 0}, {-1.4f, -0.1f, -0.05f}, {1.4f, 0.1f, 2.5f}, 0.25f},             // 9 right lower arm
    {{0, kS, kS, 0}, {-0.5f, -0.5f, -1.2f}, {0.5f, 0.5f, 1.2f}, 0.1f},               // 10 right hand
};

inline const RigNode kNodes[] = {
    {"Dancer", nullptr, 0, 0, 0, -1},
    {"Hips", "Dancer", 0, 0.95f, 0, -1},
    {"LeftUpperLeg", "Hips", 0.1f, -0.05f, 0, 0},
    {"LeftLowerLeg", "LeftUpperLeg", 0, -0.45f, 0, 1},
    {"LeftFoot", "LeftLowerLeg", 0, -0.44f, 0, 2},
    {"RightUpperLeg", "Hips", -0.1f, -0.05f, 0, 0},
    {"RightLowerLeg", "RightUpperLeg", 0, -0.45f, 0, 1},
    {"RightFoot", "RightLowerLeg", 0, -0.44f, 0, 2},
    {"Spine", "Hips", 0, 0.1f, 0, 3},
    {"Chest", "Spine", 0, 0.15f, 0, 3},
    {"Neck", "Chest", 0, 0.2f, 0, 4},
    {"Head", "Neck", 0, 0.1f, 0, 4},
    {"LeftShoulder", "Chest", 0.05f, 0.15f, 0, 5},
    {"LeftUpperArm", "LeftShoulder", 0.13f, 0, 0, 5},
    {"LeftLowerArm", "LeftUpperArm", 0.28f, 0, 0, 6},
    {"LeftHand", "LeftLowerArm", 0.25f, 0, 0, 7},
    {"RightUpperArm", "Chest", -0.18f, 0.15f, 0, 8},
    {"RightLowerArm", "RightUpperArm", -0.28f, 0, 0, 9},
    {"RightHand", "RightLowerArm", -0.25f, 0, 0, 10},
};

// The rig's skeleton, bind pose and human, all from one allocator.
struct Rig
{
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::Skeleton* skeleton = nullptr;
    Kelvo::SkeletonPose* bind = nullptr;
    Kelvo::Human human;
    std::vector<std::string> names;

    int Node(const std::string& name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }
};

// Builds the rig without the nodes named in `leaveOut` (a child of a left-out node hangs
// under its grandparent, its position moved by the left-out offset). Without its left
// shoulder (the default) the rig is the demo dancer's.
inline void Build(Rig& rig, const std::vector<std::string>& leaveOut = {"LeftShoulder"})
{
    struct Kept
    {
        const RigNode* node;
        int parent;
        Kelvo::float4 t;
    };
    std::vector<Kept> kept;
    auto left = [&](const char* name) {
        for (const std::string& n : leaveOut)
            if (n == name)
                return true;
        return false;
    };
    std::vector<std::string> allNames;
    std::vector<Kelvo::float4> offsets;
    std::vector<int> keptIndex;
    for (const RigNode& node : kNodes)
    {
        int parentAll = -1;
        for (size_t i = 0; i < allNames.size(); ++i)
            if (node.parent && allNames[i] == node.parent)
                parentAll = static_cast<int>(i);
        Kelvo::float4 t = {node.x, node.y, node.z, 0};
        int parentKept = parentAll >= 0 ? keptIndex[static_cast<size_t>(parentAll)] : -1;
        // Walk past left-out parents, adding their offsets.
        int p = parentAll;
        while (p >= 0 && keptIndex[static_cast<size_t>(p)] < 0)
        {
            t = {t.x + offsets[static_cast<size_t>(p)].x, t.y + offsets[static_cast<size_t>(p)].y,
                 t.z + offsets[static_cast<size_t>(p)].z, 0};
            int grand = -1;
            for (size_t i = 0; i < allNames.size(); ++i)
                if (kNodes[p].parent && allNames[i] == kNodes[p].parent)
                    grand = static_cast<int>(i);
            p = grand;
            parentKept = p >= 0 ? keptIndex[static_cast<size_t>(p)] : -1;
        }
        allNames.push_back(node.name);
        offsets.push_back(t);
        if (left(node.name))
        {
            keptIndex.push_back(-1);
            continue;
        }
        keptIndex.push_back(static_cast<int>(kept.size()));
        kept.push_back({&node, parentKept, t});
    }
    uint32_t axesCount = 0;
    for (const Kept& k : kept)
        axesCount += k.node->axes >= 0 ? 1 : 0;
    rig.skeleton = Kelvo::Skeleton::Create(static_cast<uint32_t>(kept.size()), axesCount, rig.allocator);
    rig.bind = Kelvo::SkeletonPose::Create(*rig.skeleton, rig.allocator);
    Kelvo::Node* nodes = rig.skeleton->m_Node.Get();
    Kelvo::Axes* axes = rig.skeleton->m_AxesArray.Get();
    int next = 0;
    rig.names.clear();
    for (size_t i = 0; i < kept.size(); ++i)
    {
        nodes[i].m_ParentId = kept[i].parent;
        rig.skeleton->m_ID.Get()[i] = 1000 + static_cast<uint32_t>(i);
        rig.bind->m_X.Get()[i] = {kept[i].t, {0, 0, 0, 1}, {1, 1, 1, 1}};
        rig.names.push_back(kept[i].node->name);
        if (kept[i].node->axes >= 0)
        {
            const RigAxes& a = kAxes[kept[i].node->axes];
            Kelvo::Axes& out = axes[next];
            out.m_PreQ = out.m_PostQ = a.pre;
            out.m_Sgn = {1, 1, 1, 1};
            out.m_Limit.m_Min = {a.min[0], a.min[1], a.min[2], 0};
            out.m_Limit.m_Max = {a.max[0], a.max[1], a.max[2], 0};
            out.m_Length = a.length;
            out.m_Type = Kelvo::AxesTypeSwingTwist;
            nodes[i].m_AxesId = next++;
        }
    }
    Kelvo::Human::Init(rig.human);
    rig.human.m_Skeleton.Set(rig.skeleton);
    rig.human.m_SkeletonPose.Set(rig.bind);
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
        rig.human.m_HumanBoneIndex[static_cast<size_t>(bone)] = rig.Node(Kelvo::HumanBoneName(static_cast<unsigned>(bone)));
    // The root's rotation is the bind pose's body frame, so the bind pose reads as unturned.
    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(*rig.skeleton, rig.allocator);
    Kelvo::SkeletonPose::LocalToGlobal(*rig.skeleton, *rig.bind, *global);
    Kelvo::float4 frame = {0, 0, 0, 1};
    Kelvo::Human::BodyOrientation(rig.human, *global, frame);
    rig.human.m_RootX.q = frame;
}
} // namespace HumanTestRig
