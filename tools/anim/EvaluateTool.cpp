/*
 * Plays one controller of a serialized file at a fixed rate and prints, per frame, its states,
 * root motion, muscles and, given a rig, the node transforms. EvaluateTool reads the controller,
 * an optional avatar and the clips through EvaluateFile, with LocalReferences resolving
 * references, and lays out the animated values from the clips. That layout is bound either to no
 * scene, through HeadlessBinding, or to game objects built by RigHierarchy. BoundRecords holds the
 * input, memory, workspace and output that the evaluation stages share, so the stages must keep
 * their order within a frame. The records are released before the bindings and the layout they
 * were created from.
 */
#include "tools/anim/EvaluateTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/AvatarStages.h"
#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/ControllerEvaluation.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tools/anim/RigSource.h"
#include "tools/ToolCommandLine.h"

namespace
{
using namespace Kelvo;

constexpr float kEvaluateFrameRate = 30.0f;
// Bounds both --frames and the frame of a change, which also keeps the cast from long to int
// lossless.
constexpr int kEvaluateMaxFrames = 100000;

int EvaluateFail(const std::string& message)
{
    fprintf(stderr, "movra-anim: %s\n", message.c_str());
    return 1;
}

// References inside one file: a local object's reference reads as its path id; references to
// other files read as none.
class LocalReferences final : public IPersistentManager
{
public:
    // Nothing is loaded through this manager: EvaluateFile creates the objects itself, and the
    // load calls here answer null.
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    // The inverse of LocalIdentifierToInstanceId for local objects: the id is handed back as the
    // path id in file 0.
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        pathID = instanceID;
        return true;
    }
    // Using the path id as the instance id lets a clip reference be looked up directly in the
    // file's object table: (file 0, path 57) reads as 57, while (file 2, path 57) reads as 0, no
    // object.
    int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID) override { return fileID == 0 ? pathID : 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};

// The objects of one serialized file that the evaluation needs, read on demand.
class EvaluateFile
{
public:
    // The error returns here and below use the comma operator: the message is assigned first, and
    // the value after the comma is what is returned.
    bool Open(const std::string& path, std::string& error)
    {
        m_Path = path;
        // Opens the path once just to see whether it can be read, so a missing file is reported
        // before the serialized file is set up.
        if (!std::ifstream(path, std::ios::binary))
            return error = "cannot read the serialized file " + path, false;
        m_File.SetInspectOnly(true);
        if (!m_File.InitFromFile(path, nullptr, 7168, 2, 0, 0))
            return error = "cannot read the serialized file " + path, false;
        return true;
    }

    // Reads the object `entry` into `object`; false when its bytes do not hold it whole.
    bool Read(const SerializedObjectEntry& entry, Object& object)
    {
        // Takes a private copy of the object's byte range, so the reader's limits are those of
        // this object and a read past its end shows up as out of range.
        std::vector<uint8_t> bytes(entry.byteSize);
        ReadThroughBlocks(*m_File.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        MemoryCacheReader source(bytes.data(), bytes.size(), m_Path);
        // The flag asks for stored references to be mapped to instance ids, which goes through the
        // installed persistent manager. LocalReferences therefore has to be in place before the
        // first read.
        BinaryReadTransfer read(kTransferNeedsInstanceIdRemapping);
        read.GetReader().InitRead(source, 0, bytes.size());
        object.VirtualRead(read);
        // The range state is taken before End finishes with the reader.
        const bool inside = !read.GetReader().IsOutOfRange();
        read.GetReader().End();
        return inside;
    }

    // Creates an object of class T and fills it from the entry's bytes. Null comes with the reason
    // in error, either because the class system made no T or because the data ran out.
    template <class T>
    T* Produce(const SerializedObjectEntry& entry, std::string& error)
    {
        T* object = dynamic_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
        if (!object)
            return error = std::string("cannot create a ") + T::GetClassStringStatic(), nullptr;
        if (!Read(entry, *object))
            return error = std::string("the ") + T::GetClassStringStatic() + " at path id " +
                           std::to_string(entry.pathID) + " of " + m_Path + " is damaged",
                   nullptr;
        return object;
    }

    // The object of class T named `name`, or null with the reason.
    template <class T>
    T* FindNamed(const std::string& name, std::string& error)
    {
        // Walks the objects in file order and reads those of class T until a name matches, so the
        // first of several equal names wins. A damaged object of that class met on the way ends
        // the search with its own error.
        for (const SerializedObjectEntry& entry : m_File.GetObjects())
        {
            if (entry.destroyed || entry.classID != T::kClassId)
                continue;
            T* object = Produce<T>(entry, error);
            if (!object)
                return nullptr;
            if (name == object->GetName())
                return object;
        }
        return error = std::string("no ") + T::GetClassStringStatic() + " named \"" + name + "\" in " + m_Path, nullptr;
    }

    // The clip at `pathID`, or null (missing, of another class, or damaged).
    AnimationClip* Clip(int32_t pathID)
    {
        for (const SerializedObjectEntry& entry : m_File.GetObjects())
            if (!entry.destroyed && entry.pathID == pathID && entry.classID == AnimationClip::kClassId)
            {
                // The reason is dropped because the caller wants a null slot for an unreadable
                // clip, not a failure of the whole run.
                std::string ignored;
                return Produce<AnimationClip>(entry, ignored);
            }
        return nullptr;
    }

private:
    std::string m_Path;
    SerializedFile m_File;
};

// One change asked for on the command line. The fields have no defaults; ParseChange fills all
// four when it succeeds.
struct ParameterChange
{
    int frame;
    std::string name;
    float value;
    bool trigger;
};

// "P=v@F" (or "P@F" for a trigger): false when malformed.
bool ParseChange(const std::string& text, bool trigger, ParameterChange& change)
{
    // The last '@' separates the frame, so names containing '@' still parse. At least one
    // character must follow it, as strtol would take an empty text for 0.
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at + 1 >= text.size())
        return false;
    char* end = nullptr;
    const long frame = strtol(text.c_str() + at + 1, &end, 10);
    if (*end != '\0' || frame < 0 || frame > kEvaluateMaxFrames)
        return false;
    change.frame = static_cast<int>(frame);
    change.trigger = trigger;
    std::string head = text.substr(0, at);
    if (trigger)
    {
        change.name = head;
        change.value = 1.0f;
        // An '=' in the head means a value was given to a trigger, so "Jump=1@5" is refused while
        // "Jump@5" passes.
        return !head.empty() && head.find('=') == std::string::npos;
    }
    const size_t equals = head.find('=');
    // Both sides of the '=' must be non-empty, which also means strtof below gets at least one
    // character.
    if (equals == std::string::npos || equals == 0 || equals + 1 >= head.size())
        return false;
    change.name = head.substr(0, equals);
    const std::string number = head.substr(equals + 1);
    change.value = strtof(number.c_str(), &end);
    // Besides trailing characters this refuses "nan", "inf" and numbers too large for a float,
    // such as "1e99", which strtof returns as infinity.
    return *end == '\0' && std::isfinite(change.value);
}

float YawDegrees(const float4& q)
{
    const float4 yaw = MotionYaw(q);
    // A turn by an angle about y has y = sin(angle/2) and w = cos(angle/2), so the arctangent
    // gives half the angle. With y = w = 0.7071 it is 0.7854; doubled and multiplied by 57.29578
    // degrees per radian it gives 90.
    return 2.0f * std::atan2(yaw.y, yaw.w) * 57.29578f;
}

// The layout the evaluation reads, bound to no scene: transform values drive the avatar's
// skeleton nodes of their paths, defaults come from the avatar's pose.
struct HeadlessBinding
{
    // Holds raw pointers to the members below and to the avatar, controller and clip set passed
    // in. They must outlive its use, and the struct should stay where it was built.
    AnimatorBindingConstant constant;
    // One entry per skeleton node, in node order; empty when the avatar has no skeleton.
    std::vector<NodeBindingIndices> nodeMap;
    // A plain bool array, because the binding constant takes a pointer to its first flag.
    std::unique_ptr<bool[]> rootFlags;
    // Comes from the caller's allocator and is not released by this struct; EvaluateTool destroys
    // it at its end.
    ValueArray* defaults = nullptr;
};

// Fills the binding in place: default values first, then the map from nodes to values, the root
// flags by layer, and last the constant that points to them.
void BuildHeadlessBinding(HeadlessBinding& binding, const ClipBindingSet& set, const AvatarConstant& avatar,
                          const ControllerConstant& controller, memory::Allocator& allocator)
{
    const ValueArrayConstant& values = *set.m_ValueConstant;
    binding.defaults = ValueArray::CreateDefault(values, allocator);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton)
    {
        binding.nodeMap.assign(skeleton->m_Count, NodeBindingIndices());
        for (uint32_t i = 0; i < values.m_ValueArray.size(); ++i)
        {
            const ValueConstant& entry = values.m_ValueArray[i];
            // A value belongs to a node when their ids are equal. Values that match no node, such
            // as those not tied to the skeleton, are left out of the map.
            const int32_t node = Skeleton::FindNodeByID(*skeleton, entry.m_ID);
            if (node < 0)
                continue;
            // Position, rotation and scale of one node are separate values with the same id, told
            // apart by type. Each index counts within the array of its own type, so a node may
            // have position 4 and rotation 2.
            NodeBindingIndices& indices = binding.nodeMap[static_cast<size_t>(node)];
            if (entry.m_Type == ValueTypePosition)
                indices.m_Position = static_cast<int32_t>(entry.m_Index);
            else if (entry.m_Type == ValueTypeQuaternion)
                indices.m_Rotation = static_cast<int32_t>(entry.m_Index);
            else if (entry.m_Type == ValueTypeScale)
                indices.m_Scale = static_cast<int32_t>(entry.m_Index);
        }
        // The pose is walked with the node map, so it is used only when it has as many nodes as
        // the skeleton; otherwise the type defaults stay.
        if (!avatar.m_AvatarSkeletonPose.IsNull() && avatar.m_AvatarSkeletonPose->m_Count == skeleton->m_Count)
            SetSkeletonPoseValues(*avatar.m_AvatarSkeletonPose, binding.nodeMap.data(), *binding.defaults);
    }
    const uint32_t layers = controller.LayerCount();
    // The trailing parentheses set the flags to false, and a controller without layers still gets
    // one element, so the pointer is not null.
    binding.rootFlags.reset(new bool[layers ? layers : 1]());
    // The id of the root motion bone, or 0 when there is no skeleton or the bone index lies
    // outside it.
    const uint32_t rootID = skeleton && avatar.m_RootMotionBoneIndex >= 0 &&
                                    static_cast<uint32_t>(avatar.m_RootMotionBoneIndex) < skeleton->m_Count
                                ? skeleton->m_ID.Get()[avatar.m_RootMotionBoneIndex]
                                : 0;
    for (uint32_t i = 0; i < layers; ++i)
    {
        // A layer without a mask keeps its flag false.
        const SkeletonMask* mask = controller.Layer(i)->m_SkeletonMask.Get();
        if (!mask)
            continue;
        // The layer is flagged when its mask lists the root bone with a weight above zero; being
        // listed with weight 0 is not enough.
        for (const SkeletonMaskElement& element : mask->m_Data)
            if (element.m_Weight > 0.0f && element.m_PathHash == rootID)
                binding.rootFlags[i] = true;
    }
    AnimatorBindingConstant& c = binding.constant;
    c.m_ValueConstant = set.m_ValueConstant;
    c.m_DefaultValues = binding.defaults;
    c.m_NodeCount = static_cast<uint32_t>(binding.nodeMap.size());
    // An empty map is passed as null rather than as whatever data() returns for an empty vector.
    c.m_NodeValueMap = binding.nodeMap.empty() ? nullptr : binding.nodeMap.data();
    c.m_LayerCount = layers;
    c.m_LayerRootFlags = binding.rootFlags.get();
    c.m_Avatar = &avatar;
    c.m_Controller = &controller;
    c.m_ClipSet = &set;
}

// Every record one bound avatar and controller need, freed in unbinding order.
struct BoundRecords
{
    // Kept inside the struct so that the destructor frees the records with the same heap that Bind
    // created them on.
    memory::KelvoAllocator heap{memory::kAnimationLabel};
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    AnimationSetClipMemory* clipMemory = nullptr;

    // Meant to be called once per object, since a second call would overwrite the pointers to the
    // first records. The avatar memory and workspace come first because the controller's memory
    // and workspace are attached to them.
    void Bind(const AnimatorBindingConstant& binding, const ClipBindingSet& set)
    {
        const AvatarConstant& avatar = *binding.m_Avatar;
        const ControllerConstant& controller = *binding.m_Controller;
        memory = CreateAvatarMemory(avatar, heap);
        input = CreateAvatarInput(heap);
        workspace = CreateAvatarWorkspace(avatar, heap);
        output = CreateAvatarOutput(avatar, true, heap);
        memory->m_ControllerMemory.Set(CreateControllerMemory(controller, avatar, set, *binding.m_ValueConstant, heap));
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(controller, avatar, set, *binding.m_ValueConstant, heap);
        // The output gets a value array of its own in the same layout, so evaluated values do not
        // overwrite the defaults of the binding.
        output->m_Values = ValueArray::CreateDefault(*binding.m_ValueConstant, heap);
        CreateGotoStateRequests(*input, controller.LayerCount(), heap);
        clipMemory = AnimationSetBindings::CreateClipMemory(set, false, heap);
    }
    ~BoundRecords()
    {
        // Memory is the first record Bind creates, so null here means that Bind has not run and
        // there is nothing to free.
        if (!memory)
            return;
        AnimationSetBindings::DestroyClipMemory(clipMemory, heap);
        // The controller's workspace and memory are reached through the avatar's records, so they
        // have to go before DestroyAvatarWorkspace and DestroyAvatarMemory release their holders.
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarInput(input, heap);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarWorkspace(workspace, heap);
    }
};

// Tries the state's path, then its own name, and falls back to the numeric name id, so a state can
// be told from others even when the controller lacks its strings.
std::string StateName(const AnimatorController& controller, const StateMachineConstant& machine, uint32_t index)
{
    if (index >= machine.StateCount() || !machine.State(index))
        return "?";
    const StateConstant& state = *machine.State(index);
    std::string name = controller.StringFromID(state.m_PathID);
    if (name.empty())
        name = controller.StringFromID(state.m_NameID);
    return name.empty() ? std::to_string(state.m_NameID) : name;
}

// The rig's nodes as a headless hierarchy of game objects in their bind pose.
struct RigHierarchy
{
    // The three lists run in the order of the rig's nodes, so one index refers to the same node in
    // each.
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    std::vector<std::string> names;

    bool Build(const std::string& path, std::string& error)
    {
        std::ifstream in(path);
        if (!in)
            return error = "cannot read the rig " + path, false;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        AnimTool::Rig rig;
        if (!AnimTool::ParseRig(text, rig, error))
            return error = path + ": " + error, false;
        for (const AnimTool::RigNode& node : rig.nodes)
        {
            GameObject* object = CreateGameObject(node.name, "Transform", nullptr);
            if (!object)
                return error = "cannot create the rig's game objects", false;
            Transform* transform = static_cast<Transform*>(object->GetTransform());
            // Nodes are created in file order and the parent is taken from the list built so far,
            // so a parent has to precede its children. The bind pose is set after parenting
            // because it is relative to the parent.
            if (node.parent >= 0)
                transform->SetParent(transforms[static_cast<size_t>(node.parent)], kLocalPositionStays);
            transform->SetLocalPosition(Vector3f(node.bind.t.x, node.bind.t.y, node.bind.t.z));
            Quaternionf q;
            q.x = node.bind.q.x;
            q.y = node.bind.q.y;
            q.z = node.bind.q.z;
            q.w = node.bind.q.w;
            transform->SetLocalRotation(q);
            objects.push_back(object);
            transforms.push_back(transform);
            names.push_back(node.name);
        }
        if (transforms.empty())
            return error = "the rig " + path + " has no nodes", false;
        return true;
    }
    ~RigHierarchy()
    {
        // Destruction goes through the first node alone, the same one EvaluateTool uses as the
        // root of the hierarchy; its descendants go with it.
        if (!objects.empty())
            DestroyObjectImmediately(objects.front());
    }
};
} // namespace

int EvaluateTool(const std::vector<std::string>& args)
{
    const auto refuse = [](const std::string& what) { return movra::tools::RefuseCommandLine("movra-anim", what); };
    if (args.size() < 3)
        return movra::tools::RefuseForms("movra-anim", args);
    std::string avatarName, rigPath;
    int frames = 60;
    std::vector<ParameterChange> changes;
    for (size_t i = 3; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        // The option is checked before its value, so an unknown last argument is reported as
        // unexpected and not as lacking a value.
        const bool known = option == "--avatar" || option == "--bind" || option == "--frames" || option == "--set" ||
                           option == "--trigger";
        if (!known)
            return refuse("unexpected argument " + option);
        if (i + 1 >= args.size())
            return refuse(option + " needs " +
                          (option == "--avatar"   ? "NAME"
                           : option == "--bind"   ? "RIG"
                           : option == "--frames" ? "a count from 1 to " + std::to_string(kEvaluateMaxFrames)
                           : option == "--set"    ? "P=v@F"
                                                  : "P@F"));
        // Moves past the value as well, so the loop continues with the next option.
        const std::string& value = args[++i];
        ParameterChange change;
        if (option == "--avatar")
            avatarName = value;
        else if (option == "--bind")
            rigPath = value;
        else if (option == "--frames")
        {
            char* end = nullptr;
            const long n = strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > kEvaluateMaxFrames)
                return refuse("--frames takes a count from 1 to " + std::to_string(kEvaluateMaxFrames) + ", not " + value);
            frames = static_cast<int>(n);
        }
        else if (option == "--set" || option == "--trigger")
        {
            if (!ParseChange(value, option == "--trigger", change))
                return refuse(option + " takes " + (option == "--set" ? "P=v@F" : "P@F") + ", not " + value);
            changes.push_back(change);
        }
    }
    // The classes must be registered before EvaluateFile can create their objects. The scene
    // classes are needed for the game objects of a rig.
    StartClassSystem([] {
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        RegisterAvatarClass();
        RegisterSceneClasses();
    });
    // The Animator class builds the human name tables; the tool works without it.
    Kelvo::InitHumanClipValueNames();
    InitializeHumanNames();
    LocalReferences references;
    // Installed ahead of the first object read, because references are mapped while the bytes are
    // read.
    SetPersistentManager(&references);
    // Clears the global manager pointer on every return from here on. Being declared after
    // references, it is destroyed first, so the pointer does not outlast the object it refers to.
    struct Restore
    {
        ~Restore() { SetPersistentManager(nullptr); }
    } restore;

    std::string error;
    EvaluateFile file;
    if (!file.Open(args[1], error))
        return EvaluateFail(error);
    AnimatorController* controller = file.FindNamed<AnimatorController>(args[2], error);
    if (!controller)
        return EvaluateFail(error);
    const ControllerConstant* constant = controller->GetControllerConstant();
    if (!constant)
        return EvaluateFail("the controller " + args[2] + " holds no sound constant");
    Avatar* avatar = nullptr;
    // The assignment runs only when a name was given, so without --avatar the pointer stays null
    // and that is no error.
    if (!avatarName.empty() && !(avatar = file.FindNamed<Avatar>(avatarName, error)))
        return EvaluateFail(error);
    if (avatar && !avatar->GetAvatarConstant())
        return EvaluateFail("the avatar " + avatarName + " holds no sound constant");

    std::vector<AnimationClip*> clips;
    // A clip that cannot be read still takes its place as null, so positions in this list stay
    // those of the controller's clip list.
    for (int pathID : controller->GetAnimationClips())
        clips.push_back(file.Clip(pathID));

    memory::KelvoAllocator allocator(memory::kAnimationLabel);
    AnimationSetBindings* set =
        AnimationSetBindings::BuildFromClips(constant, clips.data(), static_cast<uint32_t>(clips.size()), allocator);
    if (!set || !set->m_ClipSet)
        return EvaluateFail("cannot lay out the values of " + args[2]);
    const ClipBindingSet& clipSet = *set->m_ClipSet;

    // Set only when an avatar constant is created here. A loaded avatar keeps its own constant, so
    // the cleanup must not be given avatarConstant instead.
    AvatarConstant* ownAvatar = nullptr;
    const AvatarConstant* avatarConstant = avatar ? avatar->GetAvatarConstant() : nullptr;
    // Without an avatar the evaluation runs on one with no skeleton and no human, so the code
    // below can dereference the constant in either case.
    if (!avatarConstant)
        avatarConstant = ownAvatar =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform::Identity(), allocator);
    HeadlessBinding binding;
    BuildHeadlessBinding(binding, clipSet, *avatarConstant, *constant, allocator);
    // Bound to the rig's hierarchy, the layout and defaults are those of the scene bindings.
    RigHierarchy hierarchy;
    AnimatorGenericBindings* generic = nullptr;
    AvatarBindings* avatarBindings = nullptr;
    SkeletonPose* globalPose = nullptr;
    if (!rigPath.empty())
    {
        if (!hierarchy.Build(rigPath, error))
            return EvaluateFail(error);
        // The first node of the rig serves as the animator's root, the transform the bindings are
        // made under.
        Transform& root = *hierarchy.transforms.front();
        generic = AnimatorGenericBindings::Create(*set, root, avatarConstant, constant, false, allocator);
        if (!generic || !generic->m_BindingConstant)
            return EvaluateFail("cannot bind " + args[2] + " to the rig " + rigPath);
        // Skeleton transforms and the scratch pose make sense only for an avatar with a skeleton;
        // otherwise both stay null and the frame loop skips what depends on them.
        if (!avatarConstant->m_AvatarSkeleton.IsNull())
        {
            avatarBindings = AvatarBindings::CreateSkeletonTransforms(root, avatarConstant, allocator);
            globalPose = SkeletonPose::Create(*avatarConstant->m_AvatarSkeleton, allocator);
        }
    }
    // With a rig the scene's binding is used and the headless one is ignored, though it was built.
    // Both live until the end of the function, so the reference stays valid.
    const AnimatorBindingConstant& bindingConstant = generic ? *generic->m_BindingConstant : binding.constant;

    // Parameters by name through the controller's strings.
    std::map<std::string, int32_t> parameters;
    const ValueArrayConstant& parameterConstant = *constant->m_Values;
    for (uint32_t i = 0; i < parameterConstant.m_ValueArray.size(); ++i)
    {
        const std::string name = controller->StringFromID(parameterConstant.m_ValueArray[i].m_ID);
        // A parameter whose string the controller does not have cannot be addressed by name and is
        // left out.
        if (!name.empty())
            parameters[name] = static_cast<int32_t>(i);
    }
    // Checked before the first frame, so an unknown name fails without partial output and the
    // indexing in the frame loop does not insert new entries.
    for (const ParameterChange& change : changes)
        if (!parameters.count(change.name))
            return EvaluateFail("the controller " + args[2] + " has no parameter " + change.name);

    const bool humanoid = IsHumanoid(*avatarConstant);
    // The muscles that at least one clip animates, without duplicates. Sorting them gives the
    // printed columns the same order in each frame.
    std::vector<int> muscles;
    for (uint32_t c = 0; c < clipSet.m_ClipCount && humanoid; ++c)
        if (const ClipMuscleConstant* clip = clipSet.m_Clips[c].m_Clip)
            for (int j = 0; j < kHumanMuscleCount; ++j)
                if (clip->m_IndexArray[static_cast<size_t>(42 + j)] != -1 &&
                    std::find(muscles.begin(), muscles.end(), j) == muscles.end())
                    muscles.push_back(j);
    std::sort(muscles.begin(), muscles.end());

    printf("controller %s: %u layers, %u state machines, %u clips; avatar %s (%s)\n", args[2].c_str(),
           constant->LayerCount(), constant->StateMachineCount(), clipSet.m_ClipCount,
           avatar ? avatarName.c_str() : "none",
           humanoid ? "humanoid" : (HasRootMotion(*avatarConstant) ? "generic, root motion" : "generic"));

    int status = 0;
    {
        // The records live in this block so that their destructor runs before the bindings and the
        // value layout are destroyed below.
        BoundRecords records;
        records.Bind(bindingConstant, clipSet);
        // Parameters are written into the controller's memory itself, so a value set at one frame
        // stays until another change or the evaluation alters it.
        ValueArray& values = *records.memory->m_ControllerMemory->m_Values;
        const float dt = 1.0f / kEvaluateFrameRate;
        for (int frame = 1; frame <= frames; ++frame)
        {
            // Changes are applied before the frame is evaluated and in command line order, so the
            // last one for a parameter and frame wins.
            for (const ParameterChange& change : changes)
            {
                if (change.frame != frame)
                    continue;
                const ValueConstant& entry = parameterConstant.m_ValueArray[static_cast<uint32_t>(parameters[change.name])];
                switch (entry.m_Type)
                {
                // Each type has its own array and m_Index is the position in it. Ints lose their
                // fraction, and for bools and triggers a nonzero value means true.
                case ValueTypeFloat: values.m_FloatValues.Get()[entry.m_Index] = change.value; break;
                case ValueTypeInt: values.m_IntValues.Get()[entry.m_Index] = static_cast<int32_t>(change.value); break;
                case ValueTypeBool:
                case ValueTypeTrigger: values.m_BoolValues.Get()[entry.m_Index] = change.value != 0.0f; break;
                default: break;
                }
            }
            AvatarInput& input = *records.input;
            input.m_DeltaTime = dt;
            // The stages hand their results on through the shared memory, workspace and output:
            // state machines, controller values, root motion, then the human stages. Reordering
            // them would make a stage work on the results of the previous frame.
            EvaluateStateMachines(bindingConstant, input, *records.memory, *records.workspace);
            EvaluateController(bindingConstant, input, *records.output, *records.memory, *records.workspace,
                               *records.clipMemory);
            ApplyRootMotion(*avatarConstant, input, *records.output, *records.memory, *records.workspace);
            // The human skeleton is evaluated, corrected by IK and then written to the avatar's
            // skeleton, so the final pose includes the IK result.
            if (humanoid)
            {
                EvaluateHumanSkeleton(*avatarConstant, input, *records.output, *records.memory, *records.workspace,
                                      constant);
                EvaluateHumanIK(*avatarConstant, input, *records.output, *records.memory, *records.workspace, constant);
                WriteHumanSkeletonToAvatar(*avatarConstant, input, *records.output, *records.memory,
                                           *records.workspace, constant);
            }

            // Layers and their states.
            const ControllerWorkspace& cw = *records.workspace->m_ControllerWorkspace;
            for (uint32_t l = 0; l < constant->LayerCount(); ++l)
            {
                const LayerConstant& layer = *constant->Layer(l);
                // Layers without a state machine have no state to print, and the marker must not
                // be used as an index.
                if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
                    continue;
                const StateMachineConstant& machine = *constant->StateMachine(layer.m_StateMachineIndex);
                // Memory and output are indexed by state machine, not by layer; the two numbers
                // can differ.
                const StateMachineMemory& memory = *records.memory->m_ControllerMemory->StateMachine(layer.m_StateMachineIndex);
                const StateMachineOutput& out = *cw.m_StateMachineOutputs[layer.m_StateMachineIndex];
                printf("frame %d layer %u state %s time %.4f", frame, l,
                       StateName(*controller, machine, memory.m_CurrentStateIndex).c_str(), memory.m_CurrentStatePreviousTime);
                if (memory.m_InTransition)
                    printf(" to %s weight %.4f", StateName(*controller, machine, memory.m_NextStateIndex).c_str(),
                           out.m_TransitionWeight);
                printf("\n");
            }
            // The first numbers are the motion of this frame, the ones after "root" the place of
            // the avatar kept in memory from frame to frame.
            if (const MotionOutput* motion = records.output->m_Motion)
            {
                const xform& dx = motion->m_DX;
                const xform& root = records.memory->m_AvatarX;
                printf("frame %d motion %.6f %.6f %.6f yaw %.5f root %.6f %.6f %.6f yaw %.4f\n", frame, dx.t.x, dx.t.y,
                       dx.t.z, YawDegrees(dx.q), root.t.x, root.t.y, root.t.z, YawDegrees(root.q));
            }
            if (humanoid && records.output->m_HumanPose)
            {
                const HumanPose& pose = *records.output->m_HumanPose;
                printf("frame %d muscles", frame);
                for (int j : muscles)
                    printf(" \"%s\"=%.4f", HumanMuscleName(static_cast<unsigned>(j)), pose.m_DoFArray[static_cast<size_t>(j)]);
                const float4& pivot = records.memory->m_Pivot;
                printf("\nframe %d pivot %.5f %.5f %.5f weight %.4f\n", frame, pivot.x, pivot.y, pivot.z,
                       records.memory->m_PivotWeight);
            }
            // Without a rig there are no transforms to write, so the frame's output ends with the
            // lines above.
            if (generic)
            {
                // Into the hierarchy: transform values, and the skeleton pose for an avatar.
                GenericBindings::WriteTransformValues(*generic, *records.output->m_Values, nullptr);
                SkeletonPose* pose = records.output->m_SkeletonPose;
                if (avatarBindings && pose && !avatarConstant->m_AvatarSkeleton.IsNull())
                {
                    // Fills in the nodes the human stages do not cover, from the animated values.
                    // The reverse index array tells the human nodes apart; a generic avatar has
                    // none to leave out and passes null.
                    WriteNonHumanNodes(*avatarConstant->m_AvatarSkeleton, *avatarConstant->m_AvatarSkeletonPose,
                                       *records.output->m_Values, bindingConstant.m_NodeValueMap, *pose,
                                       humanoid ? avatarConstant->m_HumanSkeletonReverseIndexArray.data() : nullptr, 1);
                    SkeletonBindings::WritePositions(*avatarBindings, *pose);
                }
                // The writes above go through the bindings, so the hierarchy is told about them
                // before world positions are read from it below.
                GenericBindings::NotifyTransformsChanged(*hierarchy.transforms.front(), *generic, avatarBindings);
                // The skeleton pose's own forward kinematics, from the root the rig stands on.
                const Skeleton* skeleton = avatarConstant->m_AvatarSkeleton.Get();
                // The pose is printed beside the transform with the same index, so the comparison
                // is made only when the skeleton and the rig have the same number of nodes.
                const bool kinematics = pose && skeleton && globalPose && skeleton->m_Count == hierarchy.transforms.size();
                if (kinematics)
                {
                    // Works on a copy, because the conversion replaces local transforms with
                    // global ones and the output pose should stay local.
                    SkeletonPose::Copy(*pose, *globalPose);
                    // With the root at identity the pose positions are relative to the root node,
                    // so they differ from the world positions by wherever the root has moved.
                    globalPose->m_X.Get()[0] = xform::Identity();
                    // Source and destination are the same pose, so the local values are replaced
                    // as the globals are computed.
                    SkeletonPose::LocalToGlobal(*skeleton, *globalPose, *globalPose);
                }
                for (size_t n = 0; n < hierarchy.transforms.size(); ++n)
                {
                    const Transform& t = *hierarchy.transforms[n];
                    const Vector3f p = t.GetLocalPosition();
                    const Quaternionf q = t.GetLocalRotation();
                    // Reading the world position from the transform tests the whole parent chain,
                    // while the local values show what was written to this node.
                    const Vector3f w = t.GetPosition();
                    printf("frame %d node %s local %.6f %.6f %.6f %.6f %.6f %.6f %.6f world %.6f %.6f %.6f", frame,
                           hierarchy.names[n].c_str(), p.x, p.y, p.z, q.x, q.y, q.z, q.w, w.x, w.y, w.z);
                    if (kinematics)
                    {
                        const float4& k = globalPose->m_X.Get()[n].t;
                        printf(" pose %.6f %.6f %.6f", k.x, k.y, k.z);
                    }
                    printf("\n");
                }
            }
            // Lowered at the end of the frame so that all stages of frame 1 still see it as the
            // first evaluation.
            records.memory->m_FirstEval = false;
        }
    }
    // Cleanup runs backwards from what was built: the scratch pose and the bindings first, then
    // the avatar constant and defaults they were made with, and the value layout last, since the
    // bindings were created from it.
    SkeletonPose::Destroy(globalPose, allocator);
    AvatarBindings::Destroy(avatarBindings, allocator);
    AnimatorGenericBindings::Destroy(generic, allocator);
    DestroyAvatarConstant(ownAvatar, allocator);
    ValueArray::Destroy(binding.defaults, allocator);
    AnimationSetBindings::Free(set, allocator);
    return status;
}
