// Animator clips and controllers:
//   AnimatorClip name=N muscle=<file> [type=humanoid|generic]
//                                         an Animator clip over a muscle clip stream written by
//                                         movra-anim muscle build (relative to the folder that
//                                         holds the output Data folder); its bindings name each
//                                         curve as a muscle value; humanoid unless said otherwise
//   AnimatorController name=N parameters="<name>:float|int|bool|trigger[:<default>];..."
//       layers="<layer>[:weight=<w>][:mask=arms|all];..."   the first layer is the base
//       states="<layer>.<state>:clip=<clip>[:footik=0];<layer>.<state>:blend=<parameter>:<clip>@<threshold>,...[:footik=0];..."
//                                         a layer's first state is its default; footik=0 turns
//                                         the feet's IK off for clips that carry no foot goals
//       transitions="<from>><to>:duration=<s>[:if=<trigger or bool>][:exit=<normalised time>];..."
//                                         states by their full names; an any-state transition
//                                         starts from "*"
//   AnimatorOverrideController name=N controller=<controller> clips="<original>><override>;..."
//   gameobject ... components=Animator,... animator-setup="controller:<controller>[;avatar:<avatar>]
//       [;rootmotion:0|1][;culling:0|1][;update:0|1|2][;hierarchy:0|1]"
//                                         the Animator of the game object plays the controller
// Every leaf of every state takes one entry of the controller's clip list, in layer, state and
// leaf order; the strings table holds every parameter, layer and state name.
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
namespace K = Kelvo;

// Turns description lines into Animator clips, controllers, override controllers and Animator
// settings. A controller's texts are parked until its line ends, parsed into plain source records,
// and linked by BuildConstant into one constant inside the controller's own allocator. Parameters,
// layers and states refer to each other there by name hash or by index, and the readable names go
// into a table beside it. The build also yields an ordered list of clip names; a deferred step
// swaps them for instance IDs in the same order, since the blend trees hold indices into that
// list. Override and Animator lines defer their lookups by name too.
constexpr uint16_t kAnimatorClassForMuscles = 95;
constexpr uint8_t kMuscleCurveType = 8;
constexpr int kGenericClip = 2;
constexpr int kHumanoidClip = 3;
// The arm muscles (body degrees of freedom 34 to 51) and both hands.
constexpr int kFirstArmMuscle = 34;
// Inclusive, so the mask loop in BuildConstant covers 51 - 34 + 1 = 18 muscles.
constexpr int kLastArmMuscle = 51;

// The one hash used for parameters, conditions, layers, states and transitions. A condition finds
// its parameter only because both names pass through this same function.
uint32_t NameHash(const std::string& text) { return AnimationAttributeHash(text); }

// ---- Animator clips ----

bool ReadAnimatorClipLine(Builder& builder, const std::string&, std::map<std::string, std::string>& fields,
                          int lineNumber)
{
    auto name = fields.find("name");
    auto muscle = fields.find("muscle");
    if (name == fields.end() || muscle == fields.end())
        return Fail(lineNumber, "AnimatorClip needs name= and muscle=");
    // An id is accepted here and handed on to Place below; name and muscle are the two required
    // fields.
    for (const auto& entry : fields)
        if (entry.first != "name" && entry.first != "muscle" && entry.first != "id" && entry.first != "type")
            return Fail(lineNumber, "unknown AnimatorClip field " + entry.first);
    int type = kHumanoidClip;
    if (fields.count("type"))
    {
        const std::string& kind = fields.at("type");
        if (kind != "humanoid" && kind != "generic")
            return Fail(lineNumber, "AnimatorClip type must be humanoid or generic");
        type = kind == "generic" ? kGenericClip : kHumanoidClip;
    }
    const std::string path = RecordPath(builder, muscle->second);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(lineNumber, "cannot read the muscle clip " + path);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of reading the file.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    if (clip == nullptr)
        return Fail(lineNumber, "cannot produce an AnimationClip");
    clip->SetDefaultValues();
    // Place gets only the id, because the remaining fields are dealt with in this function.
    std::map<std::string, std::string> placement;
    if (fields.count("id"))
        placement["id"] = fields.at("id");
    if (!Place(builder, clip, placement, lineNumber))
        return false;
    clip->SetName(name->second.c_str());
    builder.byName[name->second] = clip;
    clip->SetAnimationType(type);
    // The stream has to be accepted and also leave a muscle clip behind, because the binding loop
    // below dereferences it.
    if (!clip->SetMuscleClipStream(bytes.data(), bytes.size()) || clip->GetMuscleClip() == nullptr)
        return Fail(lineNumber, "the muscle clip " + path + " is damaged");
    // One binding a curve, in curve order, naming the muscle value it animates.
    const K::ClipMuscleConstant& constant = *clip->GetMuscleClip();
    // A muscle clip without inner clip data gives a null array here, and the clip then ends up
    // with no bindings.
    const K::ValueArrayConstant* values = constant.m_Clip.Get() ? constant.m_Clip.Get()->m_Binding.Get() : nullptr;
    std::vector<GenericBinding>& bindings = clip->GetGenericBindings();
    // Cleared first so that binding i belongs to curve i; entries left in front would shift every
    // index.
    bindings.clear();
    for (uint32_t i = 0; values != nullptr && i < values->m_ValueArray.size(); ++i)
    {
        GenericBinding binding;
        binding.attribute = values->m_ValueArray[i].m_ID;
        binding.classID = kAnimatorClassForMuscles;
        binding.customType = kMuscleCurveType;
        bindings.push_back(binding);
    }
    return true;
}

// ---- controllers ----

struct LayerSource
{
    // Matched exactly against the part of a state's name before its first dot.
    std::string name;
    float weight = 1.0f;
    // Either all or arms, since ParseLayers refuses other masks; BuildConstant turns it into body
    // mask bits.
    std::string mask = "all";
};

struct LeafSource
{
    std::string clip;
    // The blend parameter's value this clip stands at; it stays 0 and goes unused when the state
    // has a single clip.
    float threshold = 0.0f;
};

// One state as written. An empty blendParameter marks a state with exactly one leaf; otherwise the
// leaves keep their written order, which becomes the child order of the blend root.
struct StateSource
{
    std::string layer;
    std::string name; // without the layer
    std::string blendParameter; // empty for a single clip
    std::vector<LeafSource> leaves;
    bool ikOnFeet = true;
};

struct TransitionSource
{
    std::string from; // full name, or "*"
    std::string to;
    float duration = 0.0f;
    // Each if= adds one entry, and each entry becomes its own condition on the transition.
    std::vector<std::string> triggers;
    // Normalised time; a negative value means that there is no exit time condition.
    float exitTime = -1.0f;
};

// The raw texts of one controller. They are parsed together in FinishController, because states
// refer to layers and transitions to states, while the fields may come in any order.
struct PendingController
{
    std::string parameters;
    std::string layers;
    std::string states;
    std::string transitions;
};

std::map<Object*, PendingController>& PendingControllers()
{
    // Built on first use and keyed by the object's address, so FinishController has to remove the
    // entry once it has taken it.
    static std::map<Object*, PendingController> pending;
    return pending;
}

FieldResult ApplyControllerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    PendingController& pending = PendingControllers()[&line.object];
    if (key == "parameters")
        pending.parameters = value;
    else if (key == "layers")
        pending.layers = value;
    else if (key == "states")
        pending.states = value;
    else if (key == "transitions")
        pending.transitions = value;
    else
        return Refuse(line.lineNumber, "unknown AnimatorController field " + key);
    return FieldResult::kApplied;
}

// Empty text gives no parts at all, while non-empty text keeps its empty parts: "a;;b" gives a, an
// empty part and b, and "a;" gives a and an empty part.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t at = 0;
    while (true)
    {
        const size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return parts;
}

// Makes a record inside the allocator, which keeps ownership; nothing here deletes it or runs a
// destructor. The storage is aligned to at least 8 bytes and zeroed before construction. Null
// comes back when the allocator has no storage to give.
template <class T>
T* NewRecord(K::memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    if (storage == nullptr)
        return nullptr;
    memset(storage, 0, sizeof(T));
    return new (storage) T();
}

// Stores a list of records as a counted array of offset pointers. The pointer array comes from the
// allocator, but the records are referred to, not copied, so they must live as long as the array.
// An empty list sets the count to 0 and leaves the data pointer untouched.
template <class T>
void PointTo(K::OffsetPtrArray<K::OffsetPtr<T>>& array, const std::vector<T*>& items, K::memory::Allocator& allocator)
{
    array.m_Count = static_cast<uint32_t>(items.size());
    if (items.empty())
        return;
    K::OffsetPtr<T>* pointers = K::OffsetPtr<T>::NewArray(allocator, static_cast<uint32_t>(items.size()), 8);
    for (size_t i = 0; i < items.size(); ++i)
        pointers[i].Set(items[i]);
    array.m_Data.Set(pointers);
}

// Copies the values themselves into the allocator, unlike PointTo. The items are assigned into raw
// storage that was never constructed, so this suits plain types such as the uint32_t indices and
// float thresholds it is used for.
template <class T>
void FillItems(K::OffsetPtrArray<T>& array, const std::vector<T>& items, K::memory::Allocator& allocator)
{
    array.m_Count = static_cast<uint32_t>(items.size());
    if (items.empty())
        return;
    T* data = static_cast<T*>(allocator.Allocate(sizeof(T) * items.size(), 8));
    for (size_t i = 0; i < items.size(); ++i)
        data[i] = items[i];
    array.m_Data.Set(data);
}

// Reads entries such as Upper:weight=0.5:mask=arms. Layers are kept in written order, which
// becomes the layer index. This is the one parser of the four that refuses an empty text, because
// a controller cannot do without a layer.
bool ParseLayers(const std::string& text, std::vector<LayerSource>& layers, int lineNumber)
{
    for (const std::string& entry : SplitOn(text, ';'))
    {
        const std::vector<std::string> parts = SplitOn(entry, ':');
        LayerSource layer;
        layer.name = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
        {
            // A weight that does not parse fails this test, misses the mask test as well and ends
            // in the error below.
            if (parts[i].rfind("weight=", 0) == 0 && ParseReal(parts[i].substr(7), layer.weight))
                continue;
            if (parts[i] == "mask=arms" || parts[i] == "mask=all")
            {
                layer.mask = parts[i].substr(5);
                continue;
            }
            return Fail(lineNumber, "bad layer setting " + parts[i]);
        }
        if (layer.name.empty())
            return Fail(lineNumber, "a layer needs a name");
        layers.push_back(layer);
    }
    return layers.empty() ? Fail(lineNumber, "a controller needs a layer") : true;
}

bool ParseStates(const std::string& text, std::vector<StateSource>& states, int lineNumber)
{
    for (const std::string& entry : SplitOn(text, ';'))
    {
        std::vector<std::string> parts = SplitOn(entry, ':');
        StateSource state;
        // Taken off the end before the part counts are tested, since those expect exactly two
        // parts for clip= and three for blend=. Base.Idle:clip=Idle:footik=0 has three parts and
        // is left with two.
        if (parts.size() > 2 && parts.back().rfind("footik=", 0) == 0)
        {
            const std::string value = parts.back().substr(7);
            if (value != "0" && value != "1")
                return Fail(lineNumber, "footik takes 0 or 1: " + entry);
            state.ikOnFeet = value == "1";
            parts.pop_back();
        }
        // The first dot divides layer from state: Base.Run.Fast is state Run.Fast in layer Base. A
        // layer whose own name holds a dot would therefore never match a state.
        const size_t point = parts[0].find('.');
        if (point == std::string::npos || parts.size() < 2)
            return Fail(lineNumber, "a state needs <layer>.<state>:clip=... or :blend=...: " + entry);
        state.layer = parts[0].substr(0, point);
        state.name = parts[0].substr(point + 1);
        if (parts[1].rfind("clip=", 0) == 0 && parts.size() == 2)
            state.leaves.push_back({parts[1].substr(5), 0.0f});
        else if (parts[1].rfind("blend=", 0) == 0 && parts.size() == 3)
        {
            state.blendParameter = parts[1].substr(6);
            for (const std::string& leaf : SplitOn(parts[2], ','))
            {
                const size_t at = leaf.find('@');
                LeafSource source;
                if (at == std::string::npos || !ParseReal(leaf.substr(at + 1), source.threshold))
                    return Fail(lineNumber, "a blended clip needs <clip>@<threshold>: " + leaf);
                source.clip = leaf.substr(0, at);
                state.leaves.push_back(source);
            }
        }
        else
            return Fail(lineNumber, "a state needs clip=<clip> or blend=<parameter>:<clips>: " + entry);
        // Reached by a blend with nothing after its last colon, as splitting empty text gives no
        // leaves.
        if (state.leaves.empty())
            return Fail(lineNumber, "a state needs a clip");
        states.push_back(state);
    }
    return true;
}

// Reads entries such as Base.Idle>Base.Run:duration=0.2:if=Go. Names are only cut apart here;
// whether the states exist is settled in BuildConstant, where the states of each layer are known.
bool ParseTransitions(const std::string& text, std::vector<TransitionSource>& transitions, int lineNumber)
{
    for (const std::string& entry : SplitOn(text, ';'))
    {
        const std::vector<std::string> parts = SplitOn(entry, ':');
        TransitionSource transition;
        const size_t arrow = parts[0].find('>');
        if (arrow == std::string::npos)
            return Fail(lineNumber, "a transition needs <from>><to>: " + entry);
        transition.from = parts[0].substr(0, arrow);
        transition.to = parts[0].substr(arrow + 1);
        for (size_t i = 1; i < parts.size(); ++i)
        {
            if (parts[i].rfind("duration=", 0) == 0 && ParseReal(parts[i].substr(9), transition.duration))
                continue;
            if (parts[i].rfind("exit=", 0) == 0 && ParseReal(parts[i].substr(5), transition.exitTime))
                continue;
            // The size test refuses a bare if= with no name after it.
            if (parts[i].rfind("if=", 0) == 0 && parts[i].size() > 3)
            {
                transition.triggers.push_back(parts[i].substr(3));
                continue;
            }
            return Fail(lineNumber, "bad transition setting " + parts[i]);
        }
        // A transition needs at least one condition. A negative exit time counts as none, so
        // exit=-1 without an if= is refused too.
        if (transition.triggers.empty() && transition.exitTime < 0.0f)
            return Fail(lineNumber, "a transition needs if= or exit=: " + entry);
        transitions.push_back(transition);
    }
    return true;
}

struct ParameterSource
{
    std::string name;
    uint32_t type = K::ValueTypeFloat;
    // Held as a float whatever the type; BuildConstant converts it when the parameter is an int.
    float value = 0.0f;
};

bool ParseParameters(const std::string& text, std::vector<ParameterSource>& parameters, int lineNumber)
{
    for (const std::string& entry : SplitOn(text, ';'))
    {
        const std::vector<std::string> parts = SplitOn(entry, ':');
        ParameterSource parameter;
        parameter.name = parts[0];
        // A missing type becomes an empty string, which matches none of the four names and ends in
        // the error below.
        const std::string type = parts.size() > 1 ? parts[1] : "";
        if (type == "float")
            parameter.type = K::ValueTypeFloat;
        else if (type == "int")
            parameter.type = K::ValueTypeInt;
        else if (type == "bool")
            parameter.type = K::ValueTypeBool;
        else if (type == "trigger")
            parameter.type = K::ValueTypeTrigger;
        else
            return Fail(lineNumber, "a parameter needs <name>:float|int|bool|trigger: " + entry);
        if (parts.size() > 2 && !ParseReal(parts[2], parameter.value))
            return Fail(lineNumber, "bad parameter default " + parts[2]);
        parameters.push_back(parameter);
    }
    return true;
}

// The constant of the parsed controller in the controller's allocator; the clip names of its
// list come back in `clips`.
K::ControllerConstant* BuildConstant(AnimatorController& controller, const std::vector<ParameterSource>& parameters,
                                  const std::vector<LayerSource>& layers, const std::vector<StateSource>& states,
                                  const std::vector<TransitionSource>& transitions, std::vector<std::string>& clips,
                                  TOSMap& tos, int lineNumber)
{
    // Everything the constant consists of is allocated here, so the controller owns it. The reset
    // drops whatever the arena held before and must come ahead of the first allocation.
    K::memory::ChainedAllocator& arena = controller.GetAllocator();
    arena.Reset();
    K::ControllerConstant* constant = NewRecord<K::ControllerConstant>(arena);

    // Types go in parameter order, so value i of the array made from them belongs to parameter i.
    // The two loops below rely on that.
    std::vector<uint32_t> types;
    for (const ParameterSource& parameter : parameters)
        types.push_back(parameter.type);
    K::ValueArrayConstant* values = K::ValueArrayConstant::CreateFromTypes(types.data(), static_cast<uint32_t>(types.size()), arena);
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        values->m_ValueArray[static_cast<uint32_t>(i)].m_ID = NameHash(parameters[i].name);
        tos[NameHash(parameters[i].name)] = parameters[i].name;
    }
    K::ValueArray* defaults = K::ValueArray::CreateDefault(*values, arena);
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // The index in the entry is a slot in the array of its own type, not the parameter's
        // position, so floats and ints are each written to their own array. An int default loses
        // its fraction: 2.7 is stored as 2.
        const K::ValueConstant& entry = values->m_ValueArray[static_cast<uint32_t>(i)];
        if (entry.m_Type == K::ValueTypeFloat)
            defaults->m_FloatValues.Get()[entry.m_Index] = parameters[i].value;
        else if (entry.m_Type == K::ValueTypeInt)
            defaults->m_IntValues.Get()[entry.m_Index] = static_cast<int32_t>(parameters[i].value);
    }
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(defaults);

    // Both lists grow by one entry a layer, so a layer and its state machine share the same index.
    std::vector<K::LayerConstant*> layerRecords;
    std::vector<K::StateMachineConstant*> machines;
    for (const LayerSource& layer : layers)
    {
        tos[NameHash(layer.name)] = layer.name;
        // The states of this layer in written order. A position in this list is the state's index
        // in the machine, which transitions use as their destination. The pointers stay valid
        // because the list of states is not changed here.
        std::vector<const StateSource*> own;
        for (const StateSource& state : states)
            if (state.layer == layer.name)
                own.push_back(&state);
        if (own.empty())
        {
            Fail(lineNumber, "layer " + layer.name + " has no state");
            return nullptr;
        }
        // Compares full names among this layer's states only, so a state of another layer gives
        // -1. With two states of the same name the first one is found.
        auto indexOf = [&](const std::string& full) -> int {
            for (size_t i = 0; i < own.size(); ++i)
                if (own[i]->layer + "." + own[i]->name == full)
                    return static_cast<int>(i);
            return -1;
        };
        // Shared by any-state and ordinary transitions. The destination is cast to unsigned, so
        // callers first make sure that it is not -1.
        auto makeTransition = [&](const TransitionSource& source, int destination) {
            K::TransitionConstant* transition = NewRecord<K::TransitionConstant>(arena);
            std::vector<K::ConditionConstant*> conditions;
            for (const std::string& trigger : source.triggers)
            {
                K::ConditionConstant* condition = NewRecord<K::ConditionConstant>(arena);
                *condition = {K::ConditionModeIf, NameHash(trigger), 0.0f, 0.0f};
                conditions.push_back(condition);
            }
            // Added after the if= conditions. It names no parameter, hence the hash of 0, and
            // carries the time in its last field.
            if (source.exitTime >= 0.0f)
            {
                K::ConditionConstant* condition = NewRecord<K::ConditionConstant>(arena);
                *condition = {K::ConditionModeExitTime, 0, 0.0f, source.exitTime};
                conditions.push_back(condition);
            }
            PointTo(transition->m_ConditionConstantArray, conditions, arena);
            transition->m_DestinationState = static_cast<uint32_t>(destination);
            // The ID is the hash of a text such as "Base.Idle -> Base.Run", so two transitions
            // between the same pair of states share one ID.
            transition->m_ID = NameHash(source.from + " -> " + source.to);
            transition->m_TransitionDuration = source.duration;
            transition->m_TransitionOffset = 0.0f;
            transition->m_Atomic = true;
            return transition;
        };
        // The star names no layer, so the whole list is scanned for each layer and an any-state
        // transition goes to the layer that holds its target.
        std::vector<K::TransitionConstant*> anyState;
        for (const TransitionSource& source : transitions)
            if (source.from == "*" && indexOf(source.to) >= 0)
                anyState.push_back(makeTransition(source, indexOf(source.to)));
        std::vector<K::StateConstant*> stateRecords;
        for (const StateSource* state : own)
        {
            const std::string full = state->layer + "." + state->name;
            std::vector<K::TransitionConstant*> outgoing;
            for (const TransitionSource& source : transitions)
            {
                if (source.from != full)
                    continue;
                // The source state already fixes the layer here, so a target that is not found in
                // it is an error and not, as above, a transition to pass over.
                const int destination = indexOf(source.to);
                if (destination < 0)
                {
                    Fail(lineNumber, "no state " + source.to + " in layer " + layer.name);
                    return nullptr;
                }
                outgoing.push_back(makeTransition(source, destination));
            }
            // The leaves take the next entries of the clip list.
            const uint32_t offset = static_cast<uint32_t>(clips.size());
            K::BlendTreeConstant* tree = NewRecord<K::BlendTreeConstant>(arena);
            std::vector<K::BlendTreeNodeConstant*> nodes;
            // Only a blended state gets a root node in front of its leaves; a single clip's leaf
            // is itself node 0.
            if (!state->blendParameter.empty())
            {
                K::BlendTreeNodeConstant* root = K::NewBlendTreeNodeConstant(arena, 8);
                root->m_BlendType = K::Blend1D;
                root->m_BlendEventID = NameHash(state->blendParameter);
                std::vector<uint32_t> children;
                std::vector<float> thresholds;
                for (size_t i = 0; i < state->leaves.size(); ++i)
                {
                    // Node 0 is the root, so leaf i stands at node i + 1. Thresholds are pushed in
                    // the same step to stay parallel to the children.
                    children.push_back(static_cast<uint32_t>(i + 1));
                    thresholds.push_back(state->leaves[i].threshold);
                }
                FillItems(root->m_ChildIndices, children, arena);
                K::Blend1dDataConstant* data = NewRecord<K::Blend1dDataConstant>(arena);
                FillItems(data->m_ChildThresholdArray, thresholds, arena);
                root->m_Blend1dData.Set(data);
                nodes.push_back(root);
            }
            for (const LeafSource& leaf : state->leaves)
            {
                K::BlendTreeNodeConstant* node = K::NewBlendTreeNodeConstant(arena, 8);
                // Read before the name is appended below, so it is the index that name is about to
                // get. With three clips already listed, a blend of two leaves has offset 3, its
                // root at node 0, and nodes 1 and 2 with clip IDs 3 and 4.
                node->m_ClipID = static_cast<uint32_t>(clips.size());
                node->m_Duration = 1.0f;
                nodes.push_back(node);
                // Repeated names are kept. Each leaf owns its entry, even when two states play the
                // same clip.
                clips.push_back(leaf.clip);
            }
            PointTo(tree->m_NodeArray, nodes, arena);
            // Each state has one blend tree here, passed as the address of the local pointer with
            // a count of 1.
            K::StateConstant* record = K::StateConstant::Create(outgoing.data(), static_cast<uint32_t>(outgoing.size()), state->ikOnFeet,
                                                          false, &tree, 1, NameHash(state->name), NameHash(full), 1.0f,
                                                          0.0f, 0, false, arena);
            // The first leaf info entry is written right below, so both the record and that array
            // have to exist.
            if (record == nullptr || record->m_LeafInfoArray.IsNull())
            {
                Fail(lineNumber, "no room for state " + full);
                return nullptr;
            }
            record->m_LeafInfoArray.Get()[0].m_IndexOffset = offset;
            // The record was given the hash of the short name and that of the full name, so the
            // table needs an entry for both.
            tos[NameHash(state->name)] = state->name;
            tos[NameHash(full)] = full;
            stateRecords.push_back(record);
        }
        // The state records keep the order of the description, so the default index 0 picks the
        // state written first.
        K::StateMachineConstant* machine =
            K::StateMachineConstant::Create(stateRecords.data(), static_cast<uint32_t>(stateRecords.size()), 0,
                                         anyState.data(), static_cast<uint32_t>(anyState.size()), 1, arena);
        K::LayerConstant* record = NewRecord<K::LayerConstant>(arena);
        // Taken before the machine is appended below, so the size is exactly the index this
        // machine will get.
        record->m_StateMachineIndex = static_cast<uint32_t>(machines.size());
        record->m_StateMachineMotionSetIndex = 0;
        K::HumanPoseMask mask = K::HumanPoseMask::FromBits(K::HumanPoseMask::Full());
        if (layer.mask == "arms")
        {
            // The full mask is dropped for a default one, and only the arm muscles and the two
            // hand bits are switched on: 18 + 2 = 20 bits.
            mask = K::HumanPoseMask();
            for (int muscle = kFirstArmMuscle; muscle <= kLastArmMuscle; ++muscle)
                mask.Set(K::HumanPoseMask::kFirstMuscleBit + muscle, true);
            mask.Set(K::HumanPoseMask::kLeftHandBit, true);
            mask.Set(K::HumanPoseMask::kRightHandBit, true);
        }
        record->m_BodyMask = mask;
        record->m_SkeletonMask.Set(NewRecord<K::SkeletonMask>(arena));
        record->m_Binding = NameHash(layer.name);
        record->m_LayerBlendingMode = K::LayerBlendOverride;
        record->m_DefaultWeight = layer.weight;
        record->m_IKPass = false;
        machines.push_back(machine);
        layerRecords.push_back(record);
    }
    // The layer and machine arrays can be attached only now, because their final counts have to be
    // known when they are allocated.
    PointTo(constant->m_LayerArray, layerRecords, arena);
    PointTo(constant->m_StateMachineArray, machines, arena);
    // Runs once every state has added its clips, because the check takes the final length of the
    // clip list. An empty text means that no problem was found.
    const std::string problem = K::ValidateControllerConstant(*constant, static_cast<uint32_t>(clips.size()));
    if (!problem.empty())
    {
        Fail(lineNumber, "the controller " + std::string(controller.GetName()) + " is not sound: " + problem);
        return nullptr;
    }
    return constant;
}

// Parses the parked texts, builds the constant, hands it to the controller together with the name
// table, and leaves the clips to a deferred step. On failure it returns false before the
// controller is given a constant; the parser or BuildConstant has then already reported the
// reason.
bool FinishController(ObjectLine& line)
{
    // Copied because the entry is erased on the next line, ahead of every failing return.
    const PendingController pending = PendingControllers()[&line.object];
    PendingControllers().erase(&line.object);
    std::vector<ParameterSource> parameters;
    std::vector<LayerSource> layers;
    std::vector<StateSource> states;
    std::vector<TransitionSource> transitions;
    // Stops at the first text that fails, so one error is reported and lists that are only partly
    // filled are never built from.
    if (!ParseParameters(pending.parameters, parameters, line.lineNumber) ||
        !ParseLayers(pending.layers, layers, line.lineNumber) || !ParseStates(pending.states, states, line.lineNumber) ||
        !ParseTransitions(pending.transitions, transitions, line.lineNumber))
        return false;
    auto& controller = static_cast<AnimatorController&>(line.object);
    std::vector<std::string> clips;
    TOSMap tos;
    K::ControllerConstant* constant =
        BuildConstant(controller, parameters, layers, states, transitions, clips, tos, line.lineNumber);
    if (constant == nullptr)
        return false;
    // The stored size reserves the reader's first block: all the blocks the constant took.
    size_t size = 0;
    // Adds up block capacities, not the bytes in use, so room left free at the end of a block
    // counts too.
    for (size_t i = 0; i < controller.GetAllocator().GetBlockCount(); ++i)
        size += controller.GetAllocator().GetBlockCapacity(i);
    controller.SetController(constant, static_cast<uint32_t>(size));
    controller.SetTOS(tos);
    // Clips may be described later in the description.
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    const int32_t controllerID = controller.GetInstanceID();
    // The clip names are captured by value, since the local list is gone when the step runs. The
    // controller is found again by its ID for the same reason.
    builder.Defer([&builder, clips, lineNumber, controllerID] {
        auto* target = dynamic_cast<AnimatorController*>(FindObjectByInstanceId(controllerID));
        if (target == nullptr)
            return Fail(lineNumber, "the controller went away");
        std::vector<int> ids;
        for (const std::string& name : clips)
        {
            AnimationClip* clip = FindNamed<AnimationClip>(builder, name);
            // A legacy clip carries no muscle clip, so finding the name alone is not enough here.
            if (clip == nullptr || clip->GetMuscleClip() == nullptr)
                return Fail(lineNumber, "no Animator clip named " + name);
            // One ID for each name, in the same order and with repeats kept. The clip IDs in the
            // blend trees are positions in this list, so sorting it or removing duplicates would
            // make states play the wrong clips.
            ids.push_back(clip->GetInstanceID());
        }
        // Set only after every name was found, so a missing clip leaves the controller's list as
        // it was.
        target->SetAnimationClips(ids);
        return true;
    });
    return true;
}

// ---- override controllers ----

FieldResult ApplyOverrideField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // The key is checked now, while the line is being read; the names in the value are looked up
    // later. Nothing has to be parked, because each field defers a complete step of its own.
    if (key != "controller" && key != "clips")
        return Refuse(line.lineNumber, "unknown AnimatorOverrideController field " + key);
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    const int32_t overrideID = line.object.GetInstanceID();
    builder.Defer([&builder, key, value, lineNumber, overrideID] {
        auto* target = dynamic_cast<AnimatorOverrideController*>(FindObjectByInstanceId(overrideID));
        if (target == nullptr)
            return Fail(lineNumber, "the override controller went away");
        // The same lambda serves both fields, and the captured key decides which half runs.
        if (key == "controller")
        {
            RuntimeAnimatorController* base = FindNamed<RuntimeAnimatorController>(builder, value);
            if (base == nullptr)
                return Fail(lineNumber, "no controller named " + value);
            target->SetController(base->GetInstanceID());
            return true;
        }
        // Walk>Run;Idle>Wait makes two pairs, each with the original first and its replacement
        // second. Pairs are added one at a time, so those ahead of a failing entry have already
        // been stored.
        for (const std::string& entry : SplitOn(value, ';'))
        {
            const size_t arrow = entry.find('>');
            AnimationClip* original = arrow == std::string::npos ? nullptr : FindNamed<AnimationClip>(builder, entry.substr(0, arrow));
            AnimationClip* replacement = arrow == std::string::npos ? nullptr : FindNamed<AnimationClip>(builder, entry.substr(arrow + 1));
            if (original == nullptr || replacement == nullptr)
                return Fail(lineNumber, "an override needs <clip>><clip> of known clips: " + entry);
            target->GetClips().push_back({original->GetInstanceID(), replacement->GetInstanceID()});
        }
        return true;
    });
    return FieldResult::kApplied;
}

// Applies the plain settings to the Animator at once and defers the two that name assets. The
// Animator must already be among the game object's components, as nothing here adds one.
bool ApplyAnimatorSetup(GameObjectLine& line)
{
    Animator* animator = dynamic_cast<Animator*>(line.gameObject.FindComponentExact(Animator::kClassId));
    if (animator == nullptr)
        return Fail(line.lineNumber, "animator-setup= needs an Animator component");
    const std::map<std::string, std::string> settings = SplitSettings(line.fields["animator-setup"]);
    for (const auto& [key, value] : settings)
    {
        // The three on/off settings share one check, so the branches below need only compare with
        // 1.
        const bool flag = key == "rootmotion" || key == "culling" || key == "hierarchy";
        if (flag && value != "0" && value != "1")
            return Fail(line.lineNumber, key + " takes 0 or 1");
        if (key == "rootmotion")
            animator->SetApplyRootMotion(value == "1");
        else if (key == "culling")
            animator->SetCullingMode(value == "1" ? Animator::kCullBasedOnRenderers : Animator::kCullAlwaysAnimate);
        else if (key == "hierarchy")
            animator->SetHasTransformHierarchy(value == "1");
        else if (key == "update")
        {
            if (value != "0" && value != "1" && value != "2")
                return Fail(line.lineNumber, "update takes 0, 1 or 2");
            // The check above leaves just the single characters 0, 1 and 2, so subtracting '0'
            // gives the number: '2' becomes 2.
            animator->SetUpdateMode(value[0] - '0');
        }
        else if (key != "controller" && key != "avatar")
            return Fail(line.lineNumber, "unknown animator-setup value " + key);
    }
    // The assets may be described in a later file of the description.
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    const int32_t animatorID = animator->GetInstanceID();
    auto controller = settings.find("controller");
    auto avatar = settings.find("avatar");
    // The names are copied into strings because the settings map is local and gone when the
    // deferred step runs. An empty string stands for a setting that was not given, and the step
    // skips it.
    const std::string controllerName = controller != settings.end() ? controller->second : std::string();
    const std::string avatarName = avatar != settings.end() ? avatar->second : std::string();
    builder.Defer([&builder, controllerName, avatarName, lineNumber, animatorID] {
        Animator* target = dynamic_cast<Animator*>(FindObjectByInstanceId(animatorID));
        if (target == nullptr)
            return Fail(lineNumber, "the Animator went away");
        // The avatar comes first, so an unknown avatar ends the step before a controller is set.
        if (!avatarName.empty())
        {
            Avatar* avatar = FindNamed<Avatar>(builder, avatarName);
            if (avatar == nullptr)
                return Fail(lineNumber, "no Avatar named " + avatarName);
            target->SetAvatar(avatar);
        }
        if (!controllerName.empty())
        {
            RuntimeAnimatorController* controller = FindNamed<RuntimeAnimatorController>(builder, controllerName);
            if (controller == nullptr)
                return Fail(lineNumber, "no controller named " + controllerName);
            target->SetRuntimeAnimatorController(controller);
        }
        return true;
    });
    return true;
}

// Evaluated for its side effects during static initialisation; the value itself is not needed. The
// && chain registers from left to right and stops at the first call that returns false. Animator
// clips use a line keyword because their reader produces and places the object itself, and
// override controllers need no finishing handler because their fields defer their own work.
[[maybe_unused]] const bool s_AnimatorControllersRegistered =
    RegisterGameObjectFields({"animator-setup"}, GameObjectStage::kPlaced, ApplyAnimatorSetup) &&
    RegisterLineKeyword("AnimatorClip", ReadAnimatorClipLine) &&
    RegisterObjectKind<AnimatorController>(ApplyControllerField, FinishController) &&
    RegisterObjectKind<AnimatorOverrideController>(ApplyOverrideField);
} // namespace
} // namespace demodata
