// Legacy animation clips and the Animation component:
//   AnimationClip name=N [wrap=<wrap mode code>] [rate=<samples per second>]
//       curves="[<path>|]<property>=t:v,t:v,...;..."  a transform property (m_LocalPosition.y, ...)
//                                                      or script.<field> for a script behaviour's
//                                                      float field, or material.<property>[.x|.r...]
//                                                      for the renderer's material; slopes smooth,
//                                                      continued over the wrap when the curve ends
//                                                      where it began
//       events="<time>:<function>[:<string argument>];..."
//   gameobject ... components=Animation,... animation="clip:<clip>;culling:0|1;auto:0|1"
#include <cstdlib>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Reads legacy clip lines and the animation= field of game objects into runtime objects.
// ApplyClipField only parks the raw field texts under the object; FinishClip parses them later,
// because smoothing the curves needs the final wrap mode whatever the order of the fields. Each
// curve is built from its keys, given slopes by SmoothKeys and bound by path, class and attribute.
// ApplyAnimation sets the component's flags at once but leaves the clip lookup to a deferred step.
// The constants at the end register these handlers during static initialisation.
constexpr int kTransformClass = 4;
constexpr int kScriptBehaviourClass = 114;
constexpr int kMaterialClass = 21;

// Slopes through the neighbours; a looping curve takes the keys across the wrap for its ends.
void SmoothKeys(AnimationCurve& curve, bool loop)
{
    // The keys are copied out, given slopes and added to a fresh curve that replaces the old one.
    // With fewer than two keys there is no neighbour to take a slope from, so the curve stays as
    // it is.
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    std::vector<Keyframe> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back(curve.GetKey(i));
    const float length = keys.back().time - keys.front().time;
    for (int i = 0; i < n; ++i)
    {
        // An inner key takes the mean of its two segment slopes, not the slope between its
        // neighbours: for 0:0, 1:2, 3:2 the middle key gets (2 + 0) / 2 = 1.
        float slope;
        if (i > 0 && i < n - 1)
            slope = 0.5f * ((keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time) +
                            (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time));
        else if (loop && n > 2 && length > 0.0f)
        {
            // Across the wrap: the second key after the first, and the one before the last.
            const Keyframe& before = keys[size_t(n - 2)];
            const Keyframe& after = keys[1];
            // For 0:0, 1:2, 3:-2, 4:0 the time span is (4 - 3) + (1 - 0) = 2, so the slope is (2 -
            // -2) / 2 = 2. Both end keys run the same sum, which makes the slope continuous over
            // the wrap.
            const float dt = (keys.back().time - before.time) + (after.time - keys.front().time);
            slope = (after.value - before.value) / dt;
        }
        else
        {
            // One-sided slope: the first key uses its only following segment, the last key its
            // only preceding one. A two-key curve comes here even when it loops.
            const Keyframe& a = keys[size_t(i == 0 ? 0 : n - 2)];
            const Keyframe& b = keys[size_t(i == 0 ? 1 : n - 1)];
            slope = (b.value - a.value) / (b.time - a.time);
        }
        // Only times and values are read above, so writing slopes in place does not affect the
        // keys still to come.
        keys[size_t(i)].inSlope = keys[size_t(i)].outSlope = slope;
    }
    AnimationCurve smooth;
    for (const Keyframe& key : keys)
        smooth.AddKey(key);
    // The infinity modes belong to the curve, not to its keys, so the rebuilt curve has to be
    // given them separately.
    smooth.SetPreInfinity(curve.GetPreInfinity());
    smooth.SetPostInfinity(curve.GetPostInfinity());
    curve = smooth;
}

struct PendingClip
{
    int wrap = 0;
    float rate = 60.0f;
    std::string curves;
    std::string events;
};

std::map<Object*, PendingClip>& PendingClips()
{
    // A function-local static is built on first use, so it does not depend on the order of static
    // initialisation.
    static std::map<Object*, PendingClip> pending;
    return pending;
}

FieldResult ApplyClipField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // The first field of a line creates the entry with its defaults; later fields of the same
    // object fill it further.
    PendingClip& clip = PendingClips()[&line.object];
    if (key == "wrap")
    {
        int32_t wrap = 0;
        if (!ParseWholeNumber(value, wrap) || (wrap != 0 && wrap != 1 && wrap != 2 && wrap != 4 && wrap != 8))
            return Refuse(line.lineNumber, "wrap must be 0, 1, 2, 4 or 8");
        clip.wrap = wrap;
    }
    else if (key == "rate")
    {
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // rates.
        if (!ParseReal(value, clip.rate) || !(clip.rate > 0.0f))
            return Refuse(line.lineNumber, "rate must be a positive number");
    }
    else if (key == "curves")
        clip.curves = value;
    else if (key == "events")
        clip.events = value;
    else
        return Refuse(line.lineNumber, "unknown AnimationClip field " + key);
    return FieldResult::kApplied;
}

bool FinishClip(ObjectLine& line)
{
    // Copied and erased before any parsing, so a failing return leaves no entry behind under this
    // object's address. A clip without fields gets the defaults here.
    PendingClip pending = PendingClips()[&line.object];
    PendingClips().erase(&line.object);
    AnimationClip& clip = static_cast<AnimationClip&>(line.object);
    clip.SetWrapMode(pending.wrap);
    clip.SetSampleRate(pending.rate);
    size_t at = 0;
    const std::string& curves = pending.curves;
    while (at < curves.size())
    {
        size_t end = curves.find(';', at);
        // The last entry needs no closing semicolon, and a single trailing one simply ends the
        // loop.
        if (end == std::string::npos)
            end = curves.size();
        const std::string entry = curves.substr(at, end - at);
        at = end + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            return Fail(line.lineNumber, "a curve needs <property>=<keys>: " + entry);
        std::string property = entry.substr(0, equals);
        std::string path;
        const size_t bar = property.find('|');
        if (bar != std::string::npos)
        {
            path = property.substr(0, bar);
            property = property.substr(bar + 1);
        }
        AnimationCurve curve;
        size_t k = equals + 1;
        while (k < entry.size())
        {
            size_t comma = entry.find(',', k);
            if (comma == std::string::npos)
                comma = entry.size();
            const std::string pair = entry.substr(k, comma - k);
            k = comma + 1;
            const size_t colon = pair.find(':');
            float t = 0.0f, v = 0.0f;
            if (colon == std::string::npos || !ParseReal(pair.substr(0, colon), t) || !ParseReal(pair.substr(colon + 1), v))
                return Fail(line.lineNumber, "a key needs <time>:<value>: " + pair);
            curve.AddKey(Keyframe(t, v));
        }
        // The count is tested first, so no key is read from an empty curve. 0:1,1:3,2:1 closes, as
        // it begins and ends at 1.
        const bool closes = curve.GetKeyCount() > 1 &&
                            curve.GetKey(0).value == curve.GetKey(curve.GetKeyCount() - 1).value;
        SmoothKeys(curve, pending.wrap == kWrapLoop && closes);
        const bool scriptField = property.rfind("script.", 0) == 0;
        const bool materialValue = property.rfind("material.", 0) == 0;
        const int classID = scriptField ? kScriptBehaviourClass : materialValue ? kMaterialClass : kTransformClass;
        // 7 and 9 are the lengths of the two prefixes: script.speed becomes attribute speed on
        // class 114, while m_LocalPosition.y is kept whole on class 4.
        const std::string attribute = scriptField ? property.substr(7) : materialValue ? property.substr(9) : property;
        clip.SetCurve(path, classID, 0, attribute, &curve);
    }
    for (const auto& event : SplitEntries(pending.events))
    {
        // "time:function[:argument]" split at its first colon by SplitEntries.
        AnimationEvent record;
        if (!ParseReal(event.first, record.time))
            return Fail(line.lineNumber, "an event needs <time>:<function>: " + event.first);
        const size_t colon = event.second.find(':');
        // For 0.5:Step:left the second part is Step:left, giving function Step and data left.
        // Without a colon, substr takes the whole text.
        record.functionName = event.second.substr(0, colon);
        if (colon != std::string::npos)
            record.data = event.second.substr(colon + 1);
        if (record.functionName.empty())
            return Fail(line.lineNumber, "an event needs a function name");
        clip.AddEvent(record);
    }
    return true;
}

bool ApplyAnimation(GameObjectLine& line)
{
    Animation* animation = dynamic_cast<Animation*>(line.gameObject.FindComponentExact(Animation::kClassId));
    if (animation == nullptr)
        return Fail(line.lineNumber, "animation= needs an Animation component");
    const std::map<std::string, std::string> settings = SplitSettings(line.fields["animation"]);
    // All names are checked before the first setter runs, so an unknown one leaves the component
    // unchanged.
    for (const auto& entry : settings)
        if (entry.first != "clip" && entry.first != "culling" && entry.first != "auto")
            return Fail(line.lineNumber, "unknown animation value " + entry.first);
    auto culling = settings.find("culling");
    if (culling != settings.end())
        animation->SetCullingType(culling->second == "1" ? 1 : 0);
    auto automatic = settings.find("auto");
    if (automatic != settings.end())
        animation->SetPlayAutomatically(automatic->second != "0");
    auto clipName = settings.find("clip");
    if (clipName == settings.end())
        return true;
    // The clip may be described in a later file of the description.
    Builder& builder = line.builder;
    const std::string name = clipName->second;
    const int lineNumber = line.lineNumber;
    // The deferred step keeps the instance ID instead of a pointer and looks the component up
    // again, so a destroyed one is noticed. The builder is held by reference and must outlive the
    // step.
    const int32_t animationID = animation->GetInstanceID();
    builder.Defer([&builder, name, lineNumber, animationID] {
        AnimationClip* clip = FindNamed<AnimationClip>(builder, name);
        Animation* target = dynamic_cast<Animation*>(FindObjectByInstanceId(animationID));
        if (clip == nullptr || target == nullptr)
            return Fail(lineNumber, "no AnimationClip named " + name);
        target->AddClip(clip, name);
        target->SetDefaultClip(clip->GetInstanceID());
        return true;
    });
    return true;
}

[[maybe_unused]] const bool s_ClipKind = RegisterObjectKind<AnimationClip>(ApplyClipField, FinishClip);
[[maybe_unused]] const bool s_AnimationField =
    RegisterGameObjectFields({"animation"}, GameObjectStage::kPlaced, ApplyAnimation);
} // namespace
} // namespace demodata
