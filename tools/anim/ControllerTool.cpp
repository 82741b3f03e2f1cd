/*
 * Looks up one named controller in a serialized file, prints its clips and value layout on
 * request, and steps its state machines without a scene. ControllerTool parses the arguments,
 * starts the class system, installs a persistent manager and reads controllers until the name
 * matches, then hands the match to PrintClips, PrintLayout and Step. Step keeps one value array
 * shared by the layers: parameter changes write to it before a frame, the machines get it as
 * input, and consumed triggers are cleared from it afterwards. Printing a clip's name resolves an
 * instance id, so the manager has to stay installed until the printing is over.
 */
#include "tools/anim/ControllerTool.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "base/Logging.h"
#include "tools/ToolCommandLine.h"

namespace
{
// Fixed time step, so the same arguments advance the machines by the same amounts on each run; the
// default 60 frames cover two seconds.
constexpr float kControllerFrameTime = 1.0f / 30.0f;

// Returns 1 so that a caller can report and leave in one statement; the message goes to stderr and
// stays out of the listing on stdout.
int ControllerFail(const std::string& message)
{
    fprintf(stderr, "movra-anim: %s\n", message.c_str());
    return 1;
}

// A command line the tool cannot take: one line with where the usage is, status 2.
int ControllerRefuse(const std::string& what)
{
    return movra::tools::RefuseCommandLine("movra-anim", what);
}

// One parsed --set or --trigger. Step counts frames from 1 and compares for equality, so a change
// acts once, just before its frame is evaluated.
struct ParameterChange
{
    std::string name;
    float value = 0.0f;
    int frame = 0;
    bool trigger = false;
};

// Reads a whole string as a decimal from 0 to 1000000, for the frame of a change and for the
// --frames count alike. On failure the output keeps its former value.
bool ParseFrame(const std::string& text, int& frame)
{
    char* end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    // An empty string also leaves end at a terminator, with value 0, so it is tested by itself.
    // The upper bound makes the cast to int lossless and catches overflow, where strtol returns
    // the largest long. "12x" fails because parsing stops at the x.
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000)
        return false;
    frame = static_cast<int>(value);
    return true;
}

// "P=v@F" or, for a trigger, "P@F".
bool ParseChange(const std::string& text, bool trigger, ParameterChange& change)
{
    // Splits at the last '@', so a parameter's own name may contain one: "a@b=1@5" gives the head
    // "a@b=1" and frame 5.
    const size_t at = text.rfind('@');
    if (at == std::string::npos || !ParseFrame(text.substr(at + 1), change.frame))
        return false;
    change.trigger = trigger;
    const std::string head = text.substr(0, at);
    if (trigger)
    {
        change.name = head;
        // A raised trigger is stored as a nonzero value, which Step turns into true in the bool
        // array.
        change.value = 1.0f;
        return !head.empty();
    }
    // Splits at the first '=': "Speed=1.5@30" becomes name Speed, value 1.5, frame 30. With
    // "a=b=1" the number would be "b=1", which is refused.
    const size_t equals = head.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    change.name = head.substr(0, equals);
    char* end = nullptr;
    const std::string number = head.substr(equals + 1);
    change.value = strtof(number.c_str(), &end);
    // strtof accepts an empty string as 0 with end at the terminator, so emptiness is checked
    // apart from trailing characters.
    return !number.empty() && *end == '\0';
}

// Tells an empty slot from a broken one: id 0 prints "(none)", while another id that resolves to
// no clip prints "(missing N)".
std::string ClipName(int instanceID)
{
    AnimationClip* clip = PPtr<AnimationClip>(instanceID);
    if (clip == nullptr)
        return instanceID == 0 ? "(none)" : "(missing " + std::to_string(instanceID) + ")";
    return clip->GetName();
}

// Lists the effective clips by slot and, for an override controller, compares each slot with the
// same slot of the base controller.
void PrintClips(RuntimeAnimatorController& controller)
{
    const std::vector<int> clips = controller.GetAnimationClips();
    printf("clips of %s: %zu\n", controller.GetName(), clips.size());
    // A plain controller fails this cast, which leaves the base list empty, so its lines carry no
    // "in place of" note.
    auto* override = dynamic_cast<AnimatorOverrideController*>(&controller);
    RuntimeAnimatorController* base = override != nullptr ? override->ResolveBase() : nullptr;
    const std::vector<int> baseClips = base != nullptr ? base->GetAnimationClips() : std::vector<int>();
    for (size_t i = 0; i < clips.size(); ++i)
    {
        printf("  %zu: %s", i, ClipName(clips[i]).c_str());
        // Equal ids mean the slot was not overridden. The bound check covers a base list shorter
        // than the effective one.
        if (i < baseClips.size() && baseClips[i] != clips[i])
            printf(" (in place of %s)", ClipName(baseClips[i]).c_str());
        printf("\n");
    }
}

// Keeps the hash beside a known name so that it can be matched with the raw hashes of other lines;
// without a name the hash stands alone.
std::string NameOrHash(const RuntimeAnimatorController& controller, uint32_t id)
{
    const std::string name = controller.StringFromID(id);
    // Eight hex digits and the terminator take 9 of the 16 bytes.
    char hash[16];
    snprintf(hash, sizeof(hash), "%08x", id);
    return name.empty() ? std::string(hash) : name + " (" + hash + ")";
}

void PrintLayout(RuntimeAnimatorController& controller)
{
    const Kelvo::AnimationSetBindings* set = controller.GetAnimationSetBindings();
    // The counts come from the set and the rest from its clip set, so both must exist before
    // anything is read.
    if (set == nullptr || set->m_ClipSet == nullptr)
    {
        printf("animation set of %s: none\n", controller.GetName());
        return;
    }
    const Kelvo::ClipBindingSet& clips = *set->m_ClipSet;
    printf("animation set of %s: %" PRIu64 " transforms (%" PRIu64 " animated, %" PRIu64
           " constant values), %" PRIu64 " floats, %" PRIu64 " references, %u values, blend slots %u\n",
           controller.GetName(), set->m_TransformCount, set->m_AnimatedTransformCount, set->m_ConstantValueCount,
           set->m_FloatCount, set->m_ReferenceCount, clips.m_ValueConstant ? clips.m_ValueConstant->m_ValueArray.size() : 0,
           clips.m_BlendSlotCount);
    // Entry 0 stands in for attributes above 3, which keeps the lookup below inside the table.
    static const char* const kAttributes[] = {"?", "position", "rotation", "scale"};
    for (uint64_t i = 0; i < set->m_TransformCount; ++i)
    {
        const Kelvo::TransformBinding& binding = set->m_TransformBindings[i];
        // The animated transforms come first in the array: with 10 transforms of which 7 are
        // animated, entries 7 to 9 are marked constant.
        printf("  transform %08x %s%s\n", binding.m_Path, kAttributes[binding.m_Attribute <= 3 ? binding.m_Attribute : 0],
               i < set->m_AnimatedTransformCount ? "" : " (constant)");
    }
    for (uint64_t i = 0; i < set->m_FloatCount; ++i)
    {
        const GenericBinding& binding = set->m_FloatBindings[i];
        printf("  float %" PRIu64 ": path %08x class %u attribute %s\n", i, binding.path, binding.classID,
               NameOrHash(controller, binding.attribute).c_str());
    }
    for (uint64_t i = 0; i < set->m_ReferenceCount; ++i)
    {
        const GenericBinding& binding = set->m_ReferenceBindings[i];
        printf("  reference %" PRIu64 ": path %08x class %u attribute %08x\n", i, binding.path, binding.classID,
               binding.attribute);
    }
    for (uint32_t i = 0; i < clips.m_ClipCount; ++i)
        printf("  clip %u: %s, %d curves sampled\n", i, clips.m_Clips[i].m_Clip ? "muscle clip" : "no muscle clip",
               clips.m_Clips[i].m_CurveCount);
    for (uint32_t i = 0; i < clips.m_ParameterCount; ++i)
        printf("  parameter %u: animated by float %d\n", i, clips.m_ParameterMap[i]);
    printf("  gravity weight: %d\n", clips.m_GravityWeightIndex);
}

// Gives a printable name in all cases: "?" for an index beyond the machine or an empty state slot,
// "state N" when the controller has no string for the state's path.
std::string StateName(const RuntimeAnimatorController& controller, const Kelvo::StateMachineConstant& machine,
                      uint32_t index)
{
    if (index >= machine.StateCount() || machine.State(index) == nullptr)
        return "?";
    const std::string name = controller.StringFromID(machine.State(index)->m_PathID);
    return name.empty() ? "state " + std::to_string(index) : name;
}

// Appends to the frame's line without ending it; Step prints the separators and the newline.
void PrintLeaves(const Kelvo::StateOutput& state, const std::vector<int>& clips)
{
    const Kelvo::MotionLeafList* leaves = state.m_Leaves;
    if (leaves == nullptr)
        return;
    for (uint32_t i = 0; i < leaves->m_Count; ++i)
    {
        // The index is signed, so it is tested for negative values before the cast to size_t. An
        // index outside the clip list prints "?" but still shows its weight.
        const int32_t clip = leaves->m_ClipIndex[i];
        const std::string name = clip >= 0 && size_t(clip) < clips.size() ? ClipName(clips[size_t(clip)]) : "?";
        printf(" %s %.3f", name.c_str(), leaves->m_Weight[i]);
    }
}

// One layer's machine with its records.
struct LayerRun
{
    uint32_t layer = 0;
    // Borrowed from the controller's constant, unlike the three records below, which Step creates
    // and destroys with its allocator.
    const Kelvo::StateMachineConstant* machine = nullptr;
    Kelvo::StateMachineMemory* memory = nullptr;
    Kelvo::StateMachineWorkspace* workspace = nullptr;
    Kelvo::StateMachineOutput* output = nullptr;
    // One byte for each bool value. Plain bytes give a contiguous buffer that can be passed on as
    // a bool pointer, which std::vector<bool> does not offer.
    std::vector<uint8_t> resets;
    std::vector<float> weights;
    // Kept with the run since the input record is rebuilt for each evaluation and merely points
    // here.
    Kelvo::GotoStateInfo gotoInfo;
};

// Checks the controller and the requested changes, builds records for each layer that has a
// machine, then runs and prints the frames. The checks come before the first allocation, so their
// early returns have nothing to free.
int Step(RuntimeAnimatorController& controller, const std::vector<ParameterChange>& changes, int frames)
{
    const Kelvo::ControllerConstant* constant = controller.GetControllerConstant();
    const Kelvo::AnimationSetBindings* set = controller.GetAnimationSetBindings();
    if (constant == nullptr || set == nullptr || set->m_ClipSet == nullptr)
        return ControllerFail(std::string("the controller ") + controller.GetName() + " has nothing to evaluate");
    const Kelvo::ValueArrayConstant* parameters = constant->m_Values.Get();
    if (parameters == nullptr || constant->m_DefaultValues.Get() == nullptr)
        return ControllerFail(std::string("the controller ") + controller.GetName() + " has no parameters record");
    for (const ParameterChange& change : changes)
    {
        // Parameters are identified by the hash of their name. A successful lookup here lets the
        // frame loop repeat it without testing for a negative index.
        const int32_t index = Kelvo::ValueArrayConstant::FindValueIndex(parameters, AnimationAttributeHash(change.name));
        if (index < 0)
            return ControllerFail("the controller has no parameter " + change.name);
        const uint32_t type = parameters->m_ValueArray[uint32_t(index)].m_Type;
        // The option has to agree with the stored type both ways: --set refuses a trigger and
        // --trigger refuses a bool, int or float.
        if (change.trigger != (type == Kelvo::ValueTypeTrigger))
            return ControllerFail(change.name + (change.trigger ? " is not a trigger: use --set" : " is a trigger: use --trigger"));
    }
    Kelvo::memory::KelvoAllocator allocator(Kelvo::memory::kAnimationLabel);
    Kelvo::ValueArray* values = Kelvo::ValueArray::CreateDefault(*parameters, allocator);
    // CreateDefault lays the array out by the parameters' types; the controller's own defaults are
    // then copied in. Changes go to this copy and leave the constant as it was.
    Kelvo::ValueArray::Copy(*constant->m_DefaultValues.Get(), *values);
    const std::vector<int> clips = controller.GetAnimationClips();
    const Kelvo::AnimationSetClipList clipList = set->m_ClipSet->ClipList();
    const uint32_t slots = set->m_ClipSet->m_BlendSlotCount;

    std::vector<LayerRun> runs;
    for (uint32_t l = 0; l < constant->LayerCount(); ++l)
    {
        const Kelvo::LayerConstant* layer = constant->Layer(l);
        // A layer whose machine index is out of range gets no run. The stored layer number keeps
        // the printed numbering that of the controller, gaps included.
        if (layer == nullptr || layer->m_StateMachineIndex >= constant->StateMachineCount())
            continue;
        LayerRun run;
        run.layer = l;
        run.machine = constant->StateMachine(layer->m_StateMachineIndex);
        run.memory = Kelvo::StateMachineMemory::Create(*run.machine, allocator);
        run.workspace = Kelvo::StateMachineWorkspace::Create(*run.machine, slots, allocator);
        run.output = Kelvo::StateMachineOutput::Create(*run.machine, slots, allocator);
        run.workspace->m_ValuesConstant = parameters;
        run.resets.assign(values->m_BoolCount, 0);
        // At least one weight exists even when the machine counts no motion sets, so the pointer
        // given to the input refers to a real element.
        run.weights.assign(std::max<uint32_t>(1, run.machine->m_MotionSetCount), 1.0f);
        runs.push_back(std::move(run));
    }
    // Done after the last push_back: from here on runs no longer relocates its elements, so the
    // pointers into their resets buffers stay valid.
    for (LayerRun& run : runs)
    {
        run.workspace->m_TriggerResetFlags = reinterpret_cast<bool*>(run.resets.data());
        run.workspace->m_TriggerResetCount = values->m_BoolCount;
    }
    for (int frame = 1; frame <= frames; ++frame)
    {
        // Changes apply in command line order, so for the same parameter and frame the later one
        // wins.
        for (const ParameterChange& change : changes)
        {
            if (change.frame != frame)
                continue;
            const Kelvo::ValueConstant& entry =
                parameters->m_ValueArray[uint32_t(Kelvo::ValueArrayConstant::FindValueIndex(parameters, AnimationAttributeHash(change.name)))];
            // m_Index counts within the array of the entry's own type, not within m_ValueArray.
            switch (entry.m_Type)
            {
            case Kelvo::ValueTypeFloat: values->m_FloatValues.Get()[entry.m_Index] = change.value; break;
            // The cast drops the fraction, so "2.9" sets an int parameter to 2.
            case Kelvo::ValueTypeInt: values->m_IntValues.Get()[entry.m_Index] = static_cast<int32_t>(change.value); break;
            default: values->m_BoolValues.Get()[entry.m_Index] = change.value != 0.0f; break;
            }
        }
        for (LayerRun& run : runs)
        {
            Kelvo::StateMachineInput input;
            input.m_DeltaTime = kControllerFrameTime;
            input.m_Values = values;
            input.m_MotionSetWeights = run.weights.data();
            input.m_GotoInfo = &run.gotoInfo;
            Kelvo::StateMachine::Evaluate(*run.machine, input, *run.output, *run.memory, *run.workspace, clipList);
            const Kelvo::StateMachineMemory& memory = *run.memory;
            const std::string layerName = controller.StringFromID(constant->Layer(run.layer)->m_Binding);
            printf("frame %d layer %u %s: %s %.3f", frame, run.layer, layerName.c_str(),
                   StateName(controller, *run.machine, memory.m_CurrentStateIndex).c_str(), memory.m_CurrentStatePreviousTime);
            if (memory.m_InTransition)
                printf(" -> %s %.3f", StateName(controller, *run.machine, memory.m_NextStateIndex).c_str(),
                       memory.m_NextStatePreviousTime);
            // The leaves of this frame: the current state's, and the next state's while a
            // transition runs or in the frame it completes.
            printf(" |");
            PrintLeaves(run.output->m_Current, clips);
            if (run.output->m_Next.m_Leaves != nullptr && run.output->m_Next.m_Leaves->m_Count != 0)
            {
                printf(" ->");
                PrintLeaves(run.output->m_Next, clips);
                printf(" (%.3f)", run.output->m_TransitionWeight);
            }
            printf("\n");
        }
        // Triggers a transition consumed are cleared for the next frame.
        for (LayerRun& run : runs)
            for (size_t i = 0; i < run.resets.size(); ++i)
                if (run.resets[i])
                {
                    // Clearing waits until the layers have all been evaluated, so a trigger
                    // consumed by one layer is still raised for the layers after it in that frame.
                    // The flag is lowered too, or it would clear a trigger raised later.
                    values->m_BoolValues.Get()[i] = false;
                    run.resets[i] = 0;
                }
    }
    for (LayerRun& run : runs)
    {
        Kelvo::StateMachineOutput::Destroy(run.output, allocator);
        Kelvo::StateMachineWorkspace::Destroy(run.workspace, allocator);
        Kelvo::StateMachineMemory::Destroy(run.memory, allocator);
    }
    // The values are shared by the runs, so they are destroyed once, outside the loop.
    Kelvo::ValueArray::Destroy(values, allocator);
    return 0;
}

// Console hook that drops the message; installed when the results have been printed and the
// process is about to end.
int Quiet(int, const char*, va_list) { return 0; }
} // namespace

int ControllerTool(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return movra::tools::RefuseForms("movra-anim", args);
    const std::string& path = args[1];
    const std::string& name = args[2];
    std::vector<ParameterChange> changes;
    // Negative means the option was not given, which an explicit "--frames 0" must be told apart
    // from.
    int frames = -1;
    bool layout = false;
    bool listClips = false;
    for (size_t i = 3; i < args.size(); ++i)
    {
        ParameterChange change;
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--set" || args[i] == "--trigger")
        {
            const std::string expected = args[i] == "--trigger" ? "P@F" : "P=v@F";
            if (!hasValue)
                return ControllerRefuse(args[i] + " needs " + expected);
            if (!ParseChange(args[i + 1], args[i] == "--trigger", change))
                return ControllerRefuse(args[i] + " takes " + expected + ", not " + args[i + 1]);
            changes.push_back(change);
            ++i;
        }
        else if (args[i] == "--frames")
        {
            if (!hasValue)
                return ControllerRefuse("--frames needs a count of frames");
            if (!ParseFrame(args[i + 1], frames))
                return ControllerRefuse("--frames takes a count of frames, not " + args[i + 1]);
            ++i;
        }
        else if (args[i] == "--layout")
            layout = true;
        else if (args[i] == "--clips")
            listClips = true;
        else
            return ControllerRefuse("unexpected argument " + args[i]);
    }
    // Asking for a listing turns stepping off unless --frames is given: "--layout" alone steps
    // nothing, while "--layout --frames 10" does both.
    if (frames < 0)
        frames = layout || listClips ? 0 : 60;

    StartClassSystem([] {
        RegisterAnimationClipClass();
        RegisterAnimatorClass();
    });
    PathNamePersistentManager manager(0, 2);
    // The global pointer refers to a local object, so the early return below resets it before the
    // manager goes out of scope.
    SetPersistentManager(&manager);
    int status = 1;
    {
        if (!manager.AddSerializedFileFromPath(path, path, 0, 0))
        {
            SetPersistentManager(nullptr);
            return ControllerFail("cannot read " + path + " as a serialized file");
        }
        SerializedFile* file = manager.GetSerializedFileForPath(path);
        std::vector<int32_t> pathIDs;
        if (file != nullptr)
            file->ListLoadableObjectIds(pathIDs);
        RuntimeAnimatorController* found = nullptr;
        for (int32_t pathID : pathIDs)
        {
            // Filtering by class id first means that objects of other classes are not read just to
            // compare a name.
            const int classID = file->ClassIdOfObject(pathID);
            if (classID != AnimatorController::kClassId && classID != AnimatorOverrideController::kClassId)
                continue;
            Object* object = manager.ReadObject(manager.GetInstanceIdForPath(path, pathID));
            auto* controller = dynamic_cast<RuntimeAnimatorController*>(object);
            if (controller != nullptr && name == controller->GetName())
            {
                // The first controller with the name wins; later ones of the same name are not
                // looked at.
                found = controller;
                break;
            }
        }
        if (found == nullptr)
            status = ControllerFail("no controller named \"" + name + "\" in " + path);
        else
        {
            status = 0;
            if (listClips)
                PrintClips(*found);
            if (layout)
                PrintLayout(*found);
            if (frames > 0)
                status = Step(*found, changes, frames);
        }
    }
    // The objects go with the process; the manager is not torn down under them.
    SetConsoleOutputHook(Quiet);
    // _Exit does not flush stdio buffers, so output still held there would be lost without this
    // call. It also skips destructors and exit handlers, and control does not return to the
    // caller.
    fflush(stdout);
    _Exit(status);
}
