// Avatars:
//   Avatar name=N record=<file>    an avatar record written by movra-anim avatar build, relative to
//                                  the folder that holds the output Data folder
//   Avatar name=N nodes="<node>:<parent>:<x>,<y>,<z>;..." rootmotion=<node>
//                                  a generic avatar of the listed nodes (parent-first, the first
//                                  the root with parent "-", positions relative to the parent)
//                                  whose root motion moves the root above the named node
#include <cmath>
#include <sstream>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// One parsed node. The root keeps parent -1 and an empty path.
struct GenericAvatarNode
{
    std::string name;
    int parent = -1;
    std::string path;
    Kelvo::float4 position = {0, 0, 0, 0};
};

// Turns the text into nodes whose parent index is always lower than their own.
// "Root:-:0,0,0;Hips:Root:0,1,0;Spine:Hips:0,0.5,0" gives parents -1, 0 and 1, and paths of
// nothing, "Hips" and "Hips/Spine". On failure, nodes may already hold the earlier entries.
bool ParseGenericAvatarNodes(const std::string& text, std::vector<GenericAvatarNode>& nodes, std::string& error)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ';'))
    {
        const size_t a = item.find(':'), b = a == std::string::npos ? a : item.find(':', a + 1);
        // The comma operator stores the message and then yields false, so one statement reports
        // and returns. The other refusals here use the same form.
        if (b == std::string::npos)
            return error = "the avatar node \"" + item + "\" is not <node>:<parent>:<x>,<y>,<z>", false;
        GenericAvatarNode node;
        node.name = item.substr(0, a);
        const std::string parent = item.substr(a + 1, b - a - 1);
        float xyz[3];
        std::stringstream numbers(item.substr(b + 1));
        std::string number;
        int count = 0;
        while (std::getline(numbers, number, ','))
        {
            char* end = nullptr;
            const float v = strtof(number.c_str(), &end);
            // Testing count before the store keeps a fourth number from being written past xyz. An
            // empty number needs its own test because strtof would stop at the terminator and look
            // successful.
            if (count == 3 || number.empty() || *end != '\0' || !std::isfinite(v))
                return error = "the avatar node \"" + item + "\" has no position x,y,z", false;
            xyz[count++] = v;
        }
        // With fewer than three numbers part of xyz is still unset, so this must come before
        // position is filled.
        if (count != 3 || node.name.empty())
            return error = "the avatar node \"" + item + "\" has no position x,y,z", false;
        node.position = {xyz[0], xyz[1], xyz[2], 0};
        // Names must be unique because parents and the root motion node are looked up by name.
        for (const GenericAvatarNode& n : nodes)
            if (n.name == node.name)
                return error = "the avatar node " + node.name + " is listed twice", false;
        // Refuses both a first node that has a parent and a later node that claims to be a root.
        if (nodes.empty() != (parent == "-"))
            return error = "the avatar's first node, and only it, is the root (parent -)", false;
        if (!nodes.empty())
        {
            // The node itself is not in the list yet, so naming itself or a later node as parent
            // finds nothing and is refused.
            for (size_t i = 0; i < nodes.size(); ++i)
                if (nodes[i].name == parent)
                    node.parent = static_cast<int>(i);
            if (node.parent < 0)
                return error = "the avatar node " + node.name + " names no earlier parent " + parent, false;
            // The root's own name never enters a path: its children start with their bare name,
            // and deeper nodes add theirs after a slash.
            const std::string& above = nodes[static_cast<size_t>(node.parent)].path;
            node.path = above.empty() ? node.name : above + "/" + node.name;
        }
        nodes.push_back(node);
    }
    if (nodes.empty())
        return error = "the avatar lists no nodes", false;
    return true;
}

// A skeleton of the first `count` nodes (a chain prefix keeps parents before children).
Kelvo::Skeleton* GenericAvatarSkeleton(const std::vector<GenericAvatarNode>& nodes, const std::vector<int>& order,
                                       Kelvo::memory::Allocator& allocator, Kelvo::SkeletonPose** pose)
{
    // order lists, for each slot of the new skeleton, the index of its node in nodes.
    // BuildGenericAvatar passes every node for the avatar skeleton and only the chain for the root
    // motion one.
    const uint32_t count = static_cast<uint32_t>(order.size());
    Kelvo::Skeleton* skeleton = Kelvo::Skeleton::Create(count, 0, allocator);
    if (!skeleton)
        return nullptr;
    *pose = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    if (!*pose)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GenericAvatarNode& node = nodes[static_cast<size_t>(order[i])];
        int parent = -1;
        // Translates the parent from an index in nodes to a slot in this skeleton. With order {0,
        // 2, 5}, node 5 under node 2 gets parent 1. Looking at earlier slots is enough since
        // parents come first, and the root's -1 matches none.
        for (uint32_t j = 0; j < i; ++j)
            if (order[j] == node.parent)
                parent = static_cast<int>(j);
        skeleton->m_Node.Get()[i].m_ParentId = parent;
        // Hashes the full path in both skeletons, so a node has the same ID in each.
        skeleton->m_ID.Get()[i] = AnimationAttributeHash(node.path);
        (*pose)->m_X.Get()[i] = {node.position, {0, 0, 0, 1}, {1, 1, 1, 1}};
    }
    return skeleton;
}

// Checks the text and the root motion node before touching the avatar, then builds the constant in
// the avatar's own allocator and attaches it as the last step.
bool BuildGenericAvatar(Avatar& avatar, const std::string& nodeText, const std::string& rootMotionNode,
                        std::string& error)
{
    std::vector<GenericAvatarNode> nodes;
    if (!ParseGenericAvatarNodes(nodeText, nodes, error))
        return false;
    int bone = -1;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == rootMotionNode)
            bone = static_cast<int>(i);
    if (bone < 0)
        return error = "the root motion node " + rootMotionNode + " is not one of the avatar's nodes", false;

    Kelvo::memory::ChainedAllocator& allocator = avatar.GetAllocator();
    allocator.Reset();
    // The new constant is set only at the very end, so a failure below leaves the avatar with
    // none.
    avatar.SetAvatarConstant(nullptr, 0);
    Kelvo::AvatarConstant* constant = Kelvo::AvatarConstant::Create(allocator);
    std::vector<int> all(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        all[i] = static_cast<int>(i);
    // The root motion skeleton: the root down to the root motion node.
    std::vector<int> chain;
    // Climbs from the root motion node to the root, whose parent -1 ends the loop. Inserting at
    // the front puts the root first: in the three-node example, rootmotion=Spine gives {0, 1, 2}
    // and rootmotion=Hips gives {0, 1}.
    for (int n = bone; n >= 0; n = nodes[static_cast<size_t>(n)].parent)
        chain.insert(chain.begin(), n);
    Kelvo::SkeletonPose* bind = nullptr;
    Kelvo::SkeletonPose* chainBind = nullptr;
    // Each allocation from here on is tried only if the one before it succeeded, so the single
    // test of chainToAvatar covers them all.
    Kelvo::Skeleton* skeleton = constant ? GenericAvatarSkeleton(nodes, all, allocator, &bind) : nullptr;
    Kelvo::Skeleton* rootMotion = skeleton ? GenericAvatarSkeleton(nodes, chain, allocator, &chainBind) : nullptr;
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    uint32_t* nameIds = rootMotion ? static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * count, 4)) : nullptr;
    int32_t* chainToAvatar =
        nameIds ? static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * chain.size(), 4)) : nullptr;
    if (!chainToAvatar)
        return error = "out of memory", false;
    TOSMap& tos = avatar.GetTOS();
    tos.clear();
    // Records the text behind both hashes of a node, its path and its plain name. For a direct
    // child of the root the two are the same.
    for (uint32_t i = 0; i < count; ++i)
    {
        nameIds[i] = AnimationAttributeHash(nodes[i].name);
        tos.emplace(skeleton->m_ID.Get()[i], nodes[i].path);
        tos.emplace(nameIds[i], nodes[i].name);
    }
    // Maps a slot of the root motion skeleton to its slot in the avatar skeleton, which equals the
    // node index because `all` is the identity order.
    for (size_t i = 0; i < chain.size(); ++i)
        chainToAvatar[i] = chain[i];
    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    if (!global)
        return error = "out of memory", false;
    // bind holds positions relative to the parent, but the root motion bone needs its place in the
    // whole skeleton: in the example, Spine at 0.5 under Hips at 1 ends up at height 1.5.
    Kelvo::SkeletonPose::LocalToGlobal(*skeleton, *bind, *global);

    constant->m_AvatarSkeleton.Set(skeleton);
    // One pose object serves as both the skeleton pose and the default pose.
    constant->m_AvatarSkeletonPose.Set(bind);
    constant->m_DefaultPose.Set(bind);
    constant->m_SkeletonNameIDArray.m_Count = count;
    constant->m_SkeletonNameIDArray.m_Data.Set(nameIds);
    // An index into the avatar skeleton, not into the root motion chain.
    constant->m_RootMotionBoneIndex = bone;
    constant->m_RootMotionBoneX = global->m_X.Get()[bone];
    constant->m_RootMotionSkeleton.Set(rootMotion);
    constant->m_RootMotionSkeletonPose.Set(chainBind);
    constant->m_RootMotionSkeletonIndexArray.m_Count = static_cast<uint32_t>(chain.size());
    constant->m_RootMotionSkeletonIndexArray.m_Data.Set(chainToAvatar);
    const std::string problem = Kelvo::CheckAvatarConstant(*constant);
    if (!problem.empty())
        return error = problem, false;

    // The constant is written to memory only to learn its serialized size, which SetAvatarConstant
    // takes; the bytes themselves are dropped. The size is read after Finish has ended the write.
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&allocator);
    constant->Transfer(transfer);
    transfer.GetWriter().Finish();
    avatar.SetAvatarConstant(constant, static_cast<uint32_t>(bytes.size()));
    return true;
}

// nodes= and rootmotion= form one request, carried out when the nodes key comes up; the other
// value is taken from line.fields, so their order on the line does not matter.
FieldResult ApplyAvatarField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& avatar = static_cast<Avatar&>(line.object);
    auto name = line.fields.find("name");
    // Nothing to do beyond checking that nodes= is there to use the value.
    if (key == "rootmotion")
        return line.fields.count("nodes") ? FieldResult::kApplied
                                           : Refuse(line.lineNumber, "rootmotion= goes with nodes=");
    if (key == "nodes")
    {
        auto bone = line.fields.find("rootmotion");
        if (bone == line.fields.end() || line.fields.count("record"))
            return Refuse(line.lineNumber, "a generic Avatar takes nodes= and rootmotion=, and no record=");
        std::string error;
        if (!BuildGenericAvatar(avatar, value, bone->second, error))
            return Refuse(line.lineNumber, "the avatar " + (name != line.fields.end() ? name->second : "") + ": " + error);
        if (name != line.fields.end())
            avatar.SetName(name->second.c_str());
        return FieldResult::kApplied;
    }
    if (key != "record")
        return Refuse(line.lineNumber, "unknown Avatar field " + key);
    // ReadObjectRecord has already printed the reason, so only the result is passed on.
    if (!ReadObjectRecord(line.builder, avatar, value, "avatar", line.lineNumber))
        return FieldResult::kFailed;
    // A record whose constant fails its checks loads without one: not an avatar to ship.
    if (avatar.GetAvatarConstant() == nullptr)
        return Refuse(line.lineNumber, "the avatar record " + value + " holds no sound avatar");
    // Set after the read, so that the name on the line has the last word over anything the record
    // brought.
    if (name != line.fields.end())
        avatar.SetName(name->second.c_str());
    return FieldResult::kApplied;
}

// Needs no finishing function, unlike the audio clips: no state is held between fields.
[[maybe_unused]] const bool s_AvatarsRegistered = RegisterObjectKind<Avatar>(ApplyAvatarField);
} // namespace
} // namespace demodata
