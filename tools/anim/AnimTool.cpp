// movra-anim: muscle clips from keyed text curves, their dumps, and the built-in value names.
//
// Usage:
//   movra-anim muscle build SRC OUT     encodes the curves of SRC (MuscleSource.h) into a muscle clip stream
//   movra-anim muscle dump FILE [--at T,...]
//                                        prints the clip's counts, its 134-slot index and the values of
//                                        every curve at each time T; reads the stream back and tells
//                                        whether writing it again gives the same bytes
//   movra-anim names                    the 103 built-in value names with their ids
//   movra-anim pose RIG [--values NODE=X,Y,Z]... [--ik END=X,Y,Z[,W]]
//                                        poses the rig (RigSource.h) from its bind pose: sets each
//                                        NODE's rotation from axis values, bends the limb that ends
//                                        in END onto the goal with weight W (default 1), and prints
//                                        every node's global position and the end's distance to the goal
//   movra-anim avatar build RIG OUT     writes the avatar of the rig (AvatarSource.h) as an object record
//   movra-anim avatar FILE NAME [--muscle "Name=v"]... [--goal GOAL=X,Y,Z,W] [--lookat X,Y,Z,W] [--mirror]...
//                                        reads the avatar NAME from a serialized file (or FILE is its
//                                        record), poses it from muscle values (a human or finger muscle
//                                        name), pulls the goal's limb (LeftFoot, RightFoot, LeftHand,
//                                        RightHand) to X,Y,Z with weight W, turns head and eyes towards
//                                        the look-at point with weight W, mirrors the pose once per
//                                        --mirror, then retargets, solves and spreads the twist, and
//                                        prints every human bone's global position and where each goal's
//                                        limb ends (a foot's far end, a hand's wrist) with its distance
// Errors are one line on standard error: status 2 for a command line the tool cannot take (a
// wrong count of arguments, a bad value, with where the usage is), status 1 for the rest.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tools/ObjectRecordFile.h"
#include "tools/anim/AvatarSource.h"
#include "tools/anim/ClipDump.h"
#include "tools/anim/ControllerTool.h"
#include "tools/anim/EvaluateTool.h"
#include "Runtime/Animator/Kelvo/ValueNames.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "tools/anim/MuscleSource.h"
#include "tools/anim/RigSource.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-anim muscle build SRC OUT | muscle dump FILE [--at T,...] | names | "
                          "pose RIG [--values NODE=X,Y,Z]... [--ik END=X,Y,Z[,W]] | avatar build RIG OUT | "
                          "avatar FILE NAME [--muscle \"Name=v\"]... [--goal GOAL=X,Y,Z,W] [--lookat X,Y,Z,W] [--mirror]... | "
                          "clip FILE NAME [--roundtrip] | "
                          "controller FILE NAME [--set P=v@F]... [--trigger P@F]... [--frames N] [--layout] [--clips] | "
                          "evaluate FILE CONTROLLER [--avatar NAME] [--set P=v@F]... [--trigger P@F]... [--frames N] "
                          "[--bind RIG]";

namespace
{
// A muscle clip file larger than this is refused before it is read.
constexpr size_t kLargestMuscleFile = 64u << 20;

int AnimFail(const std::string& message)
{
    fprintf(stderr, "movra-anim: %s\n", message.c_str());
    return 1;
}

// A command line the tool cannot take: one line with where the usage is, status 2.
int AnimRefuse(const std::string& what)
{
    return movra::tools::RefuseCommandLine("movra-anim", what);
}

// An option's value the tool cannot take, or its lack.
int AnimRefuseValue(const std::vector<std::string>& args, size_t at, const std::string& expected)
{
    if (at + 1 >= args.size())
        return AnimRefuse(args[at] + " needs " + expected);
    return AnimRefuse(args[at] + " takes " + expected + ", not " + args[at + 1]);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return error = "cannot read " + path, false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kLargestMuscleFile)
        return error = path + " is larger than 64 MiB", false;
    file.seekg(0);
    bytes.assign(static_cast<size_t>(size), '\0');
    file.read(bytes.data(), size);
    if (!file)
        return error = "cannot read " + path, false;
    return true;
}

int Build(const std::string& sourcePath, const std::string& outPath)
{
    std::string text, error;
    if (!ReadWholeFile(sourcePath, text, error))
        return AnimFail(error);
    AnimTool::MuscleSource source;
    if (!AnimTool::ParseMuscleSource(text, source, error))
        return AnimFail(sourcePath + ": " + error);
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::ClipMuscleConstant* muscle = AnimTool::EncodeMuscleSource(source, allocator, error);
    if (!muscle)
        return AnimFail(sourcePath + ": " + error);
    const std::vector<uint8_t> bytes = Kelvo::WriteClipMuscleConstant(*muscle, allocator);
    movra::tools::MakeOutputFolder(outPath);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return AnimFail("cannot write " + outPath);
    printf("%s: clip %s, %zu curves, %zu bytes\n", outPath.c_str(), source.clipName.c_str(), source.curves.size(),
           bytes.size());
    return 0;
}

bool ParseTimes(const std::string& list, std::vector<float>& times)
{
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        char* end = nullptr;
        const float t = strtof(item.c_str(), &end);
        if (item.empty() || !end || *end != '\0' || !std::isfinite(t))
            return false;
        times.push_back(t);
    }
    return !times.empty();
}

int Dump(const std::string& path, const std::vector<float>& times)
{
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, error))
        return AnimFail(error);
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::ReadClipMuscleConstant(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size(), allocator, path, &error);
    if (!muscle)
        return AnimFail(error);
    const Kelvo::Clip& clip = *muscle->m_Clip;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    const uint32_t constant = clip.m_ConstantClip.data.size();
    const uint32_t total = streamed + dense + constant;
    printf("muscle clip %s: %zu bytes\n", path.c_str(), bytes.size());
    printf("time %g to %g, loop %d\n", muscle->m_StartTime, muscle->m_StopTime, muscle->m_LoopTime ? 1 : 0);
    printf("curves %u: streamed %u (%u words), dense %u (%d frames at %g per second from %g), constant %u, bound %u\n",
           total, streamed, clip.m_StreamedClip.data.size(), dense, clip.m_DenseClip.m_FrameCount,
           clip.m_DenseClip.m_SampleRate, clip.m_DenseClip.m_BeginTime, constant,
           clip.m_Binding.IsNull() ? 0u : clip.m_Binding->m_ValueArray.size());
    const std::vector<std::string>& slots = AnimTool::HumanClipSlotNames();
    printf("index (%zu slots):", Kelvo::ClipMuscleConstant::kIndexCount);
    for (size_t slot = 0; slot < Kelvo::ClipMuscleConstant::kIndexCount; ++slot)
        printf("%s%d", slot % 20 == 0 ? "\n " : " ", muscle->m_IndexArray[slot]);
    printf("\n");
    std::vector<std::string> curveNames(total, "-");
    for (size_t slot = 0; slot < Kelvo::ClipMuscleConstant::kIndexCount; ++slot)
    {
        const int32_t curve = muscle->m_IndexArray[slot];
        if (curve >= 0 && static_cast<uint32_t>(curve) < total)
        {
            curveNames[static_cast<size_t>(curve)] = slots[slot];
            printf("slot %zu \"%s\" curve %d\n", slot, slots[slot].c_str(), curve);
        }
    }

    Kelvo::memory::ChainedAllocator scratch;
    Kelvo::ClipMemory* memory = Kelvo::ClipMemory::Create(clip, total, scratch);
    Kelvo::ClipOutput* output = Kelvo::ClipOutput::Create(total, scratch);
    if (!memory || !output)
        return AnimFail("out of memory");
    for (float t : times)
    {
        Kelvo::KelvoEvaluateClip(clip, t, *memory, output->m_Values);
        for (uint32_t curve = 0; curve < total; ++curve)
            printf("at %g curve %u \"%s\" %.6f\n", t, curve, curveNames[curve].c_str(), output->m_Values[curve]);
    }

    const std::vector<uint8_t> again = Kelvo::WriteClipMuscleConstant(*muscle, allocator);
    const bool same = again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0;
    printf("round trip: %s\n", same ? "identical" : "differs");
    return same ? 0 : 1;
}

// "NODE=a,b,c[,d]": the node's name and 3 (or, when allowed, 4) finite numbers.
bool ParseNodeNumbers(const std::string& text, bool allowFourth, std::string& node, std::vector<float>& numbers)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    node = text.substr(0, equals);
    std::stringstream stream(text.substr(equals + 1));
    std::string item;
    numbers.clear();
    while (std::getline(stream, item, ','))
    {
        char* end = nullptr;
        const float value = strtof(item.c_str(), &end);
        if (item.empty() || !end || *end != '\0' || !std::isfinite(value))
            return false;
        numbers.push_back(value);
    }
    return numbers.size() == 3 || (allowFourth && numbers.size() == 4);
}

int Pose(const std::vector<std::string>& args)
{
    const std::string& rigPath = args[1];
    struct NodeValues
    {
        int node;
        Kelvo::float4 values;
    };
    std::string text, error;
    if (!ReadWholeFile(rigPath, text, error))
        return AnimFail(error);
    AnimTool::Rig rig;
    if (!AnimTool::ParseRig(text, rig, error))
        return AnimFail(rigPath + ": " + error);

    std::vector<NodeValues> settings;
    int ikEnd = -1;
    Kelvo::float4 goal = {0, 0, 0, 0};
    float weight = 1.0f;
    for (size_t i = 2; i < args.size(); i += 2)
    {
        const bool isValues = args[i] == "--values", isIk = args[i] == "--ik";
        if (!isValues && !isIk)
            return AnimRefuse("unexpected argument " + args[i]);
        std::string name;
        std::vector<float> numbers;
        if (i + 1 >= args.size() || !ParseNodeNumbers(args[i + 1], isIk, name, numbers))
            return AnimRefuseValue(args, i, isIk ? "END=X,Y,Z[,W]" : "NODE=X,Y,Z");
        const int node = AnimTool::FindRigNode(rig, name);
        if (node == -1)
            return AnimFail("the rig has no node \"" + name + "\"");
        if (isValues)
        {
            settings.push_back({node, {numbers[0], numbers[1], numbers[2], 0.0f}});
            continue;
        }
        if (ikEnd != -1)
            return AnimRefuse("--ik is given once");
        const int middle = rig.nodes[static_cast<size_t>(node)].parent;
        if (middle == -1 || rig.nodes[static_cast<size_t>(middle)].parent == -1)
            return AnimFail("\"" + name + "\" does not end a limb of two bones");
        ikEnd = node;
        goal = {numbers[0], numbers[1], numbers[2], 0.0f};
        if (numbers.size() == 4)
            weight = std::fmin(std::fmax(numbers[3], 0.0f), 1.0f);
    }

    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::SkeletonPose* local = nullptr;
    Kelvo::Skeleton* skeleton = AnimTool::BuildRigSkeleton(rig, allocator, &local);
    Kelvo::SkeletonPose* global = skeleton ? Kelvo::SkeletonPose::Create(*skeleton, allocator) : nullptr;
    if (!skeleton || !global)
        return AnimFail("out of memory");
    for (const NodeValues& setting : settings)
        Kelvo::Skeleton::SetNodeAxesValues(*skeleton, *local, setting.values, setting.node);
    Kelvo::SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    int middle = -1, top = -1;
    if (ikEnd != -1)
    {
        middle = rig.nodes[static_cast<size_t>(ikEnd)].parent;
        top = rig.nodes[static_cast<size_t>(middle)].parent;
        Kelvo::Skeleton::SolveTwoBoneIK(*skeleton, top, middle, ikEnd, goal, *local, *global, {weight, 0, 0, 0});
        Kelvo::SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    }

    printf("rig %s: %u nodes, %u axes\n", rigPath.c_str(), skeleton->m_Count, skeleton->m_AxesCount);
    bool finite = true;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const AnimTool::RigNode& node = rig.nodes[i];
        const Kelvo::float4& t = global->m_X.Get()[i].t;
        finite = finite && std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z);
        printf("node %u %s parent %d id %u at %.6f %.6f %.6f\n", i, node.name.c_str(), node.parent, node.id, t.x, t.y,
               t.z);
    }
    if (ikEnd != -1)
    {
        const Kelvo::float4& e = global->m_X.Get()[ikEnd].t;
        const double dx = e.x - goal.x, dy = e.y - goal.y, dz = e.z - goal.z;
        printf("ik %s over %s and %s: goal %.6f %.6f %.6f weight %g distance %.6g\n", rig.nodes[static_cast<size_t>(ikEnd)].name.c_str(),
               rig.nodes[static_cast<size_t>(top)].name.c_str(), rig.nodes[static_cast<size_t>(middle)].name.c_str(),
               goal.x, goal.y, goal.z, weight, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    if (!finite)
        return AnimFail("the pose has positions that are not numbers");
    return 0;
}

Avatar* NewAvatar() { return dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault)); }

int AvatarBuild(const std::string& rigPath, const std::string& outPath)
{
    std::string text, error;
    if (!ReadWholeFile(rigPath, text, error))
        return AnimFail(error);
    AnimTool::Rig rig;
    if (!AnimTool::ParseRig(text, rig, error))
        return AnimFail(rigPath + ": " + error);
    Avatar* avatar = NewAvatar();
    if (!avatar)
        return AnimFail("cannot create an avatar");
    if (!AnimTool::BuildAvatarFromRig(rig, *avatar, error))
        return AnimFail(rigPath + ": " + error);
    if (!WriteObjectRecordFile(*avatar, outPath))
        return AnimFail("cannot write " + outPath);
    const Kelvo::Human& human = *avatar->GetAvatarConstant()->m_Human;
    int mapped = 0;
    for (int32_t node : human.m_HumanBoneIndex)
        mapped += node >= 0 ? 1 : 0;
    printf("%s: avatar of %u nodes, %d human bones, %u bytes of constant\n", outPath.c_str(),
           human.m_Skeleton->m_Count, mapped, avatar->GetAvatarSize());
    return 0;
}

// The stored avatar record read into a new avatar; null (with the reason) when it is not one.
Avatar* ReadAvatarBytes(const uint8_t* bytes, size_t size, const std::string& name, std::string& error)
{
    Avatar* avatar = NewAvatar();
    if (!avatar)
        return error = "cannot create an avatar", nullptr;
    MemoryCacheReader source(bytes, size, name);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, size);
    SetConsoleOutputHook(&RecordMessages::Hook);
    RecordMessages::BeginRecord();
    avatar->VirtualRead(read);
    RecordMessages::EndRecord();
    SetConsoleOutputHook(nullptr);
    const bool inside = !read.GetReader().IsOutOfRange();
    read.GetReader().End();
    if (!inside || !avatar->GetAvatarConstant())
        return error = "the avatar " + name + " is damaged" + RecordMessages::Reason(), nullptr;
    avatar->CheckConsistency();
    return avatar;
}

// The avatar named `name` of a serialized file, or the avatar record that `path` is.
Avatar* FindAvatar(const std::string& path, const std::string& name, std::string& error)
{
    SerializedFile file;
    file.SetInspectOnly(true);
    if (file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
    {
        for (const SerializedObjectEntry& entry : file.GetObjects())
        {
            if (entry.destroyed || entry.classID != Avatar::kClassId)
                continue;
            std::vector<uint8_t> bytes(entry.byteSize);
            ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
            Avatar* avatar = ReadAvatarBytes(bytes.data(), bytes.size(), path, error);
            if (!avatar)
                return nullptr;
            if (name == avatar->GetName())
                return avatar;
        }
        return error = "no avatar named \"" + name + "\" in " + path, nullptr;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return nullptr;
    return ReadAvatarBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path, error);
}

int FindMuscle(const std::string& name)
{
    const std::vector<std::string>& names = *GetHumanMuscleNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

int FindGoal(const std::string& name)
{
    for (int goal = 0; goal < Kelvo::kHumanGoalCount; ++goal)
        if (name == Kelvo::HumanBoneName(static_cast<unsigned>(Kelvo::HumanGoalChain(static_cast<unsigned>(goal))[0])))
            return goal;
    return -1;
}

// "X,Y,Z,W": four finite numbers.
bool ParseFour(const std::string& text, float* out)
{
    std::stringstream stream(text);
    std::string item;
    int count = 0;
    while (std::getline(stream, item, ','))
    {
        char* end = nullptr;
        const float value = strtof(item.c_str(), &end);
        if (item.empty() || !end || *end != '\0' || !std::isfinite(value) || count == 4)
            return false;
        out[count++] = value;
    }
    return count == 4;
}

int AvatarPose(const std::vector<std::string>& args)
{
    std::string error;
    Avatar* avatar = FindAvatar(args[1], args[2], error);
    if (!avatar)
        return AnimFail(error);
    if (!avatar->IsHuman())
        return AnimFail("the avatar " + args[2] + " is not humanoid");
    const Kelvo::Human& human = *avatar->GetAvatarConstant()->m_Human;
    const std::string missing = Kelvo::CheckHumanBones(human);
    if (!missing.empty())
        return AnimFail("the avatar " + args[2] + ": " + missing);
    const Kelvo::Skeleton& skeleton = *human.m_Skeleton;

    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::SkeletonPose* local = Kelvo::SkeletonPose::Create(skeleton, allocator);
    Kelvo::SkeletonPose* global = Kelvo::SkeletonPose::Create(skeleton, allocator);
    Kelvo::SkeletonPose* work = Kelvo::SkeletonPose::Create(skeleton, allocator);
    if (!local || !global || !work || global->m_Count != skeleton.m_Count)
        return AnimFail("out of memory");
    Kelvo::SkeletonPose::LocalToGlobal(skeleton, *human.m_SkeletonPose, *global);
    const Kelvo::xform* bind = global->m_X.Get();

    // The body stands where the bind pose has its centre of mass, turned as in the bind pose.
    Kelvo::HumanPose pose;
    const float s = human.m_Scale;
    const Kelvo::float4 center = Kelvo::Human::CenterOfMass(human, *global);
    pose.m_RootX.t = {center.x / s, center.y / s, center.z / s, 0.0f};
    struct Target
    {
        int goal;
        Kelvo::float4 at;
    };
    std::vector<Target> targets;
    int mirrors = 0;
    for (size_t i = 3; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        if (option == "--mirror")
        {
            ++mirrors;
            continue;
        }
        if (option != "--muscle" && option != "--goal" && option != "--lookat")
            return AnimRefuse("unexpected argument " + option);
        if (i + 1 >= args.size())
            return AnimRefuseValue(args, i,
                                   option == "--muscle" ? "\"Name=value\""
                                   : option == "--goal" ? "GOAL=X,Y,Z,W"
                                                        : "X,Y,Z,W");
        const std::string value = args[++i];
        if (option == "--muscle")
        {
            const size_t equals = value.rfind('=');
            char* end = nullptr;
            const float v = equals == std::string::npos ? 0.0f : strtof(value.c_str() + equals + 1, &end);
            if (equals == std::string::npos || equals + 1 == value.size() || !end || *end != '\0' || !std::isfinite(v))
                return AnimRefuseValue(args, i - 1, "\"Name=value\"");
            const int muscle = FindMuscle(value.substr(0, equals));
            if (muscle < 0)
                return AnimRefuse("no muscle is named \"" + value.substr(0, equals) + "\"");
            if (muscle < Kelvo::kHumanMuscleCount)
                pose.m_DoFArray[static_cast<size_t>(muscle)] = v;
            else if (muscle < Kelvo::kHumanMuscleCount + 20)
                pose.m_LeftHandPose.m_DoFArray[static_cast<size_t>(muscle - Kelvo::kHumanMuscleCount)] = v;
            else
                pose.m_RightHandPose.m_DoFArray[static_cast<size_t>(muscle - Kelvo::kHumanMuscleCount - 20)] = v;
            continue;
        }
        float v[4];
        if (option == "--lookat")
        {
            if (!ParseFour(value, v))
                return AnimRefuseValue(args, i - 1, "X,Y,Z,W");
            pose.m_LookAtPosition = {v[0], v[1], v[2], 0.0f};
            pose.m_LookAtWeight = {0.0f, 0.0f, v[3], v[3]};
            continue;
        }
        const size_t equals = value.find('=');
        const int goal = equals == std::string::npos ? -1 : FindGoal(value.substr(0, equals));
        if (goal < 0 || !ParseFour(value.substr(equals + 1), v))
            return AnimRefuseValue(args, i - 1, "GOAL=X,Y,Z,W with GOAL LeftFoot, RightFoot, LeftHand or RightHand");
        // The goal keeps the limb's end turned as in the bind pose, with the position's weight;
        // a foot goal names the foot's far end (the ankle stays one foot length behind it).
        const int32_t end = human.m_HumanBoneIndex[static_cast<size_t>(Kelvo::HumanGoalChain(static_cast<unsigned>(goal))[0])];
        Kelvo::HumanGoal& hg = pose.m_GoalArray[static_cast<size_t>(goal)];
        hg.m_X.q = Kelvo::Human::BoneFrameRotation(human, end, bind[end].q);
        hg.m_X.t = {v[0] / s, v[1] / s, v[2] / s, 0.0f};
        hg.m_WeightT = hg.m_WeightR = v[3];
        targets.push_back({goal, {v[0], v[1], v[2], 0.0f}});
    }
    for (int i = 0; i < mirrors; ++i)
        Kelvo::HumanPose::Mirror(pose);

    Kelvo::HumanPose out = pose;
    Kelvo::Human::RetargetPose(human, pose, nullptr, Kelvo::xform::Identity(), out, *local, *global);
    Kelvo::SkeletonPose::LocalToGlobal(skeleton, *local, *global);
    Kelvo::Human::SolveIK(human, out, *local, *global, *work);
    Kelvo::Human::DistributeTwist(human, *local, *work);
    Kelvo::SkeletonPose::LocalToGlobal(skeleton, *local, *global);

    printf("avatar %s: %u nodes, scale %g, mirrored %d times\n", args[2].c_str(), skeleton.m_Count, s, mirrors);
    bool finite = true;
    const Kelvo::xform* g = global->m_X.Get();
    for (int bone = 0; bone < Kelvo::kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[static_cast<size_t>(bone)];
        if (node < 0)
            continue;
        const Kelvo::float4& t = g[node].t;
        finite = finite && std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z);
        printf("bone %d %s node %d at %.6f %.6f %.6f\n", bone, Kelvo::HumanBoneName(static_cast<unsigned>(bone)), node,
               t.x, t.y, t.z);
    }
    for (const Target& target : targets)
    {
        const int bone = Kelvo::HumanGoalChain(static_cast<unsigned>(target.goal))[0];
        const int32_t node = human.m_HumanBoneIndex[static_cast<size_t>(bone)];
        Kelvo::float4 e = g[node].t;
        if (target.goal < 2)
        {
            const Kelvo::Axes& axes = skeleton.m_AxesArray.Get()[skeleton.m_Node.Get()[node].m_AxesId];
            const Kelvo::float4 along =
                Kelvo::QuatRotate(Kelvo::Human::BoneFrameRotation(human, node, g[node].q), {axes.m_Length * g[node].s.x, 0, 0, 0});
            e = {e.x + along.x, e.y + along.y, e.z + along.z, 0.0f};
        }
        const double dx = e.x - target.at.x, dy = e.y - target.at.y, dz = e.z - target.at.z;
        printf("goal %s at %.6f %.6f %.6f: reached %.6f %.6f %.6f distance %.6f\n",
               Kelvo::HumanBoneName(static_cast<unsigned>(bone)), target.at.x, target.at.y, target.at.z, e.x, e.y, e.z,
               std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    if (!finite)
        return AnimFail("the pose has positions that are not numbers");
    return 0;
}

int Names()
{
    const Kelvo::ValueNameEntry* table = Kelvo::KelvoValueNameTable();
    for (int i = 0; i < Kelvo::kBuiltinValueCount; ++i)
        printf("%d %u %s\n", i, table[i].id, table[i].name);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-anim", kUsage); status >= 0)
        return status;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "names")
        return Names();
    if (args.size() == 4 && args[0] == "muscle" && args[1] == "build")
        return Build(args[2], args[3]);
    if ((args.size() == 3 || args.size() == 5) && args[0] == "muscle" && args[1] == "dump")
    {
        std::vector<float> times;
        if (args.size() == 5 && args[3] != "--at")
            return AnimRefuse("unexpected argument " + args[3]);
        if (args.size() == 5 && !ParseTimes(args[4], times))
            return AnimRefuseValue(args, 3, "a comma-separated list of times");
        return Dump(args[2], times);
    }
    if (args.size() >= 1 && args[0] == "clip")
        return ClipTool(args);
    if (args.size() >= 1 && args[0] == "controller")
        return ControllerTool(args);
    if (args.size() >= 1 && args[0] == "evaluate")
        return EvaluateTool(args);
    if (args.size() >= 2 && args[0] == "pose")
        return Pose(args);
    if (args.size() >= 3 && args[0] == "avatar")
    {
        StartClassSystem([] { RegisterAvatarClass(); });
        // The Animator class builds the human name tables; the tool works without it.
        Kelvo::InitHumanClipValueNames();
        InitializeHumanNames();
        if (args[1] == "build")
            return args.size() == 4 ? AvatarBuild(args[2], args[3]) : movra::tools::RefuseForms("movra-anim", args);
        return AvatarPose(args);
    }
    static const char* const kCommands[] = {"muscle", "names", "pose", "avatar", "clip", "controller", "evaluate"};
    if (args.empty())
        return movra::tools::RefuseCommand("movra-anim", kUsage, argc, argv);
    if (std::find(std::begin(kCommands), std::end(kCommands), args[0]) == std::end(kCommands))
        return movra::tools::RefuseCommandLine("movra-anim", "unknown command " + args[0]);
    return movra::tools::RefuseForms("movra-anim", args);
}
