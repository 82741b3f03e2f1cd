/*
 * Turns a parsed rig into the constant an avatar holds: two skeletons from the same nodes, the
 * human description, and index maps between them. BuildAvatarFromRig first matches human bones to
 * nodes by name, then lets the rig's human lines override that, and only then scales masses,
 * checks bones and derives the root from the bind pose. Every piece is allocated from the avatar's
 * own allocator, and the avatar receives the constant only after the last check passes. A failure
 * returns false with the reason in the error string.
 */
#include "tools/anim/AvatarSource.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace AnimTool
{
namespace
{
// The match is exact and case-sensitive; -1 means no human bone has that name, which callers test
// as a negative index.
int FindHumanBone(const std::string& name)
{
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
        if (name == Kelvo::HumanBoneName(static_cast<unsigned>(bone)))
            return bone;
    return -1;
}

// Parses `count` words starting at `from`, and the line must end right there: twist asks for 4
// numbers from word 1, so it needs exactly 5 words. On failure, `out` may already be partly
// overwritten.
bool HumanNumbers(const RigHumanLine& line, size_t from, size_t count, float* out)
{
    if (line.words.size() != from + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(line.words[from + i].c_str(), &end);
        // strtof stops at the first character it can't use, so a leftover such as the "x" in
        // "1.5x" fails the line. The finite test turns away "nan", "inf" and values too large for
        // a float.
        if (!end || *end != '\0' || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

std::string HumanLineError(const RigHumanLine& line, const std::string& message)
{
    return "line " + std::to_string(line.line) + ": " + message;
}

// Bytes the constant takes in the stream.
uint32_t ConstantStreamSize(Kelvo::AvatarConstant& constant, Kelvo::memory::ChainedAllocator& allocator)
{
    // The size is found by really writing the constant to a temporary memory stream and counting
    // the bytes, which are then dropped. It must therefore run once the constant is complete.
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&allocator);
    constant.Transfer(transfer);
    transfer.GetWriter().Finish();
    return static_cast<uint32_t>(bytes.size());
}
} // namespace

bool BuildAvatarFromRig(const Rig& rig, Avatar& avatar, std::string& error)
{
    Kelvo::memory::ChainedAllocator& allocator = avatar.GetAllocator();
    // Error returns below free nothing, because the pieces belong to this allocator and the next
    // build resets it. The avatar's constant is cleared along with the reset so that it can't
    // point at memory given back here.
    allocator.Reset();
    avatar.SetAvatarConstant(nullptr, 0);
    Kelvo::AvatarConstant* constant = Kelvo::AvatarConstant::Create(allocator);
    Kelvo::SkeletonPose* bind = nullptr;
    Kelvo::SkeletonPose* humanBind = nullptr;
    // Each step runs only if the one before it succeeded, so a non-null humanSkeleton later proves
    // that constant and skeleton exist too. Both skeletons come from the same rig, which is why
    // one node count sizes all the arrays.
    Kelvo::Skeleton* skeleton = constant ? BuildRigSkeleton(rig, allocator, &bind) : nullptr;
    Kelvo::Skeleton* humanSkeleton = skeleton ? BuildRigSkeleton(rig, allocator, &humanBind) : nullptr;
    Kelvo::SkeletonPose* defaultPose = skeleton ? Kelvo::SkeletonPose::Create(*skeleton, allocator) : nullptr;
    void* humanStorage = allocator.Allocate(sizeof(Kelvo::Human), 16);
    const uint32_t count = static_cast<uint32_t>(rig.nodes.size());
    uint32_t* nameIds = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * count, 4));
    int32_t* humanToAvatar = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4));
    int32_t* avatarToHuman = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4));
    // In returns of this form the assignment binds tighter than the comma: the message is stored
    // first, then false is returned.
    if (!humanSkeleton || !defaultPose || !humanStorage || !nameIds || !humanToAvatar || !avatarToHuman)
        return error = "out of memory", false;
    Kelvo::SkeletonPose::Copy(*bind, *defaultPose);

    // Constructed in place in allocator memory. The constructor's values matter: masses, scale,
    // twist and stretch keep them unless a human line replaces them.
    Kelvo::Human* human = new (humanStorage) Kelvo::Human();
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(humanBind);
    Kelvo::Human::EnsureHand(human->m_LeftHand, &allocator);
    Kelvo::Human::EnsureHand(human->m_RightHand, &allocator);
    // First pass, by name. A bone without a matching node gets a negative index here, which a bone
    // line may still replace before the bones are checked.
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
        human->m_HumanBoneIndex[static_cast<size_t>(bone)] = FindRigNode(rig, Kelvo::HumanBoneName(static_cast<unsigned>(bone)));

    // Masses are gathered in a local copy so that lines can replace single values in any order
    // before one scaling at the end.
    float masses[Kelvo::kHumanBoneCount];
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
        masses[bone] = human->m_HumanBoneMass[static_cast<size_t>(bone)];
    for (const RigHumanLine& line : rig.human)
    {
        // The words begin after "human": for "human bone Hips pelvis" they are "bone", "Hips",
        // "pelvis". Each line must hold at least one word.
        const std::string& key = line.words[0];
        float v[4] = {};
        if (key == "bone" || key == "mass")
        {
            // A wrong word count and an unknown bone name both give -1, so they share one message.
            const int bone = line.words.size() == 3 ? FindHumanBone(line.words[1]) : -1;
            if (bone < 0)
                return error = HumanLineError(line, "human " + key + " names a human bone and a " +
                                                        (key == "bone" ? "node" : "mass")),
                       false;
            if (key == "bone")
            {
                const int node = FindRigNode(rig, line.words[2]);
                if (node < 0)
                    return error = HumanLineError(line, "the rig has no node \"" + line.words[2] + "\""), false;
                // Replaces the match made by name; if several lines map the same bone, the last
                // one wins.
                human->m_HumanBoneIndex[static_cast<size_t>(bone)] = node;
            }
            else if (!HumanNumbers(line, 2, 1, v) || v[0] < 0.0f)
                return error = HumanLineError(line, "a mass is a number of at least 0"), false;
            else
                masses[bone] = v[0];
        }
        else if (key == "scale")
        {
            // The count and parse test comes first, so v[0] is compared only when it holds a
            // parsed number. Zero is refused as well as negatives.
            if (!HumanNumbers(line, 1, 1, v) || !(v[0] > 0.0f))
                return error = HumanLineError(line, "human scale takes one positive number"), false;
            human->m_Scale = v[0];
        }
        else if (key == "twist")
        {
            if (!HumanNumbers(line, 1, 4, v))
                return error = HumanLineError(line, "human twist takes ARM FOREARM UPPERLEG LEG"), false;
            human->m_ArmTwist = v[0];
            human->m_ForeArmTwist = v[1];
            human->m_UpperLegTwist = v[2];
            human->m_LegTwist = v[3];
        }
        else if (key == "stretch")
        {
            if (!HumanNumbers(line, 1, 2, v))
                return error = HumanLineError(line, "human stretch takes ARM LEG"), false;
            human->m_ArmStretch = v[0];
            human->m_LegStretch = v[1];
        }
        else
            return error = HumanLineError(line, "unknown human setting \"" + key + "\""), false;
    }
    float sum = 0.0f;
    for (float mass : masses)
        sum += mass;
    // Single masses may be 0 but not all of them, since the sum is the divisor below. With masses
    // 1 and 3 and the rest 0, the sum is 4 and the stored values are 0.25 and 0.75.
    if (!(sum > 0.0f))
        return error = "the human's masses sum to 0", false;
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
        human->m_HumanBoneMass[static_cast<size_t>(bone)] = masses[bone] / sum;
    // Has to follow the human lines, which may supply bones that the name match didn't find.
    const std::string missing = Kelvo::CheckHumanBones(*human);
    if (!missing.empty())
        return error = missing, false;

    // The human's root: the bind pose's centre of mass and body frame, so that the bind pose
    // reads as the body's own orientation.
    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(*humanSkeleton, allocator);
    if (!global)
        return error = "out of memory", false;
    // The bind pose is stored relative to parents, while the body frame and centre of mass are
    // taken from global transforms. Bone indices and masses are final by this point.
    Kelvo::SkeletonPose::LocalToGlobal(*humanSkeleton, *humanBind, *global);
    Kelvo::float4 frame;
    if (!Kelvo::Human::BodyOrientation(*human, *global, frame))
        return error = "the rig's bind pose has no body frame (shoulders over the hips)", false;
    human->m_RootX = {Kelvo::Human::CenterOfMass(*human, *global), frame, {1, 1, 1, 1}};

    TOSMap& tos = avatar.GetTOS();
    tos.clear();
    // Every node is entered under two keys, its id with the full path and the hash of its bare
    // name, so either can be turned back into text. The name hashes also fill the constant's name
    // array, in node order.
    for (uint32_t i = 0; i < count; ++i)
    {
        nameIds[i] = AnimationAttributeHash(rig.nodes[i].name);
        tos.emplace(rig.nodes[i].id, rig.nodes[i].path);
        tos.emplace(nameIds[i], rig.nodes[i].name);
    }
    Kelvo::Skeleton::BuildNodeIndexMap(humanToAvatar, *humanSkeleton, *skeleton);
    // Reads the map filled by the previous call, so the two can't be swapped.
    Kelvo::Skeleton::InvertNodeIndexMap(avatarToHuman, humanToAvatar, *humanSkeleton, *skeleton);

    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(bind);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_SkeletonNameIDArray.m_Count = count;
    constant->m_SkeletonNameIDArray.m_Data.Set(nameIds);
    constant->m_Human.Set(human);
    constant->m_HumanSkeletonIndexArray.m_Count = count;
    constant->m_HumanSkeletonIndexArray.m_Data.Set(humanToAvatar);
    constant->m_HumanSkeletonReverseIndexArray.m_Count = count;
    constant->m_HumanSkeletonReverseIndexArray.m_Data.Set(avatarToHuman);
    // Runs after every pointer and count is set, since it judges the constant as a whole.
    const std::string problem = Kelvo::CheckAvatarConstant(*constant);
    if (!problem.empty())
        return error = problem, false;
    avatar.SetAvatarConstant(constant, ConstantStreamSize(*constant, allocator));
    return true;
}
} // namespace AnimTool
