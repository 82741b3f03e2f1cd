/*
 * Turns the text description of a humanoid clip into the binary clip constant that the Kelvo
 * runtime types hold. The parser reads lines into a source with curves tied to slots in a fixed
 * name table, and checks the rules the encoder counts on. The encoder then sorts the curves into
 * streamed, dense and constant groups, writes each group's data and derives the clip's reference
 * poses from the same curves. The position of a name in the table and the position of a curve in
 * the group order are the two numberings that all steps share.
 */
#include "tools/anim/MuscleSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace AnimTool
{
namespace
{
// Value type code of a float binding.
constexpr uint32_t kFloatValueType = 1;

// The order is the contract, since a name's position becomes the index into m_IndexArray and the
// encoder addresses slots by number. Motion takes 0 to 6, root 7 to 13, the four goals 14 to 41,
// the body muscles 42 to 93 and the fingers 94 to 133. Inserting or moving a name shifts every
// slot after it.
std::vector<std::string> BuildSlotNames()
{
    std::vector<std::string> names = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z",
                                      "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",
                                      "RootQ.z",   "RootQ.w"};
    // Each goal takes seven slots, so goal g begins at 14 + 7 * g: LeftFoot at 14, RightFoot at
    // 21, LeftHand at 28, RightHand at 35. Position comes before rotation, as slotX expects.
    for (const char* goal : {"LeftFoot", "RightFoot", "LeftHand", "RightHand"})
        for (const char* part : {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"})
            names.push_back(std::string(goal) + part);
    const char* const muscles[] = {
        "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
        "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
        "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
        "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
        "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
        "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
        "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
        "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
        "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up",
        "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out",
        "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back",
        "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch",
        "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
    for (const char* muscle : muscles)
        names.push_back(muscle);
    // Gives names such as "LeftHand.Thumb.1 Stretched". Four parts for five fingers on two hands
    // add 40 slots.
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : {"Thumb", "Index", "Middle", "Ring", "Little"})
            for (const char* part : {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"})
                names.push_back(std::string(hand) + finger + "." + part);
    return names;
}

// Every character that C counts as white space, as the words are split by.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// Blank text gives an empty string, which the parser treats as a line to skip. The carriage return
// of a CRLF line end is removed here too.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Succeeds only if the whole text is one finite number, so "1.5x", "nan", "inf" and an overflowing
// "1e999" fail. The output may be overwritten even on failure.
bool ParseDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

std::string LineError(int line, const std::string& message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// The Hermite segment from key a to key b as a cubic in d = t - a.time.
void SegmentCoefficients(const Key& a, const Key& b, float coefficients[4])
{
    // The times are rounded to float before subtracting because the frame times in the stream are
    // floats, so the cubic ends exactly where the next frame begins. The parser demands times that
    // still ascend as floats, which keeps dt above zero.
    const double dt = static_cast<double>(static_cast<float>(b.time)) - static_cast<float>(a.time);
    const double p0 = a.value;
    const double p1 = b.value;
    const double m0 = a.outSlope;
    const double m1 = b.inSlope;
    // Example: value 0 at time 0 and value 4 at time 2, both slopes 0, give -1, 3, 0, 0. At d = 1
    // that is -1 + 3 = 2, and at d = 2 it is -8 + 12 = 4, the second key's value.
    coefficients[0] = static_cast<float>((m0 + m1 - 2.0 * (p1 - p0) / dt) / (dt * dt));
    coefficients[1] = static_cast<float>((3.0 * (p1 - p0) / dt - 2.0 * m0 - m1) / dt);
    coefficients[2] = static_cast<float>(m0);
    coefficients[3] = static_cast<float>(p0);
}

// A cubic with only its constant term, used where a curve has no segment to follow: before its
// first key and from its last key on.
void HoldCoefficients(double value, float coefficients[4])
{
    coefficients[0] = coefficients[1] = coefficients[2] = 0.0f;
    coefficients[3] = static_cast<float>(value);
}

// Copies the bit pattern without converting the number, so floats can share one word array with
// counts and curve indices: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Copies the items bytewise into allocator memory, so T must be trivially copyable and the array
// lives no longer than the allocator's storage. Empty input counts as success with a null pointer.
// On failure the count is already set without data behind it, so the caller must abandon the clip.
template <class T>
bool NewBlobArray(Kelvo::memory::Allocator& allocator, Kelvo::OffsetPtrArray<T>& array, const std::vector<T>& items)
{
    array.m_Count = static_cast<uint32_t>(items.size());
    if (items.empty())
    {
        array.m_Data.Set(nullptr);
        return true;
    }
    T* storage = static_cast<T*>(allocator.Allocate(sizeof(T) * items.size(), alignof(T)));
    if (!storage)
        return false;
    memcpy(storage, items.data(), sizeof(T) * items.size());
    array.m_Data.Set(storage);
    return true;
}
} // namespace

const std::vector<std::string>& HumanClipSlotNames()
{
    static const std::vector<std::string> names = BuildSlotNames();
    return names;
}

// The match is exact, including case and spaces. An unknown name gives -1, which must be checked
// before the result is used as an index.
int FindHumanClipSlot(const std::string& name)
{
    const std::vector<std::string>& names = HumanClipSlotNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Reads line by line and stops at the first error, leaving in the source whatever was read so far.
// A key line belongs to the latest curve line, so order matters there, while clip, range and loop
// lines may stand anywhere and a repeated one replaces the earlier value.
bool ParseMuscleSource(const std::string& text, MuscleSource& source, std::string& error)
{
    source = MuscleSource();
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    // Points into source.curves, whose elements may move when one is added, so it is set again
    // right after each push_back.
    SourceCurve* current = nullptr;
    while (std::getline(lines, raw))
    {
        ++line;
        // A comment starts at the first # anywhere in the line, even between quotes. No slot name
        // contains that character.
        const size_t hash = raw.find('#');
        const std::string content = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (content.empty())
            continue;
        if (content.rfind("curve ", 0) == 0)
        {
            const size_t open = content.find('"');
            const size_t close = open == std::string::npos ? open : content.find('"', open + 1);
            // The comma expression assigns the message first and then yields false, so error is
            // filled on every failing return.
            if (close == std::string::npos)
                return error = LineError(line, "a curve names its slot in double quotes"), false;
            SourceCurve curve;
            curve.line = line;
            curve.name = content.substr(open + 1, close - open - 1);
            curve.slot = FindHumanClipSlot(curve.name);
            if (curve.slot < 0)
                return error = LineError(line, "\"" + curve.name + "\" is no human clip value"), false;
            // A slot has a single entry in the clip's index array, so a second curve for it would
            // replace the first one's index.
            for (const SourceCurve& other : source.curves)
                if (other.slot == curve.slot)
                    return error = LineError(line, "\"" + curve.name + "\" is animated twice"), false;
            // The encoding is read from the text after the closing quote, because slot names
            // contain spaces and would otherwise break into several words.
            const std::vector<std::string> words = SplitWords(content.substr(close + 1));
            if (words.size() == 1 && words[0] == "streamed")
                curve.encoding = Encoding::Streamed;
            else if (words.size() == 1 && words[0] == "constant")
                curve.encoding = Encoding::Constant;
            else if (words.size() == 2 && words[0] == "dense" && ParseDouble(words[1], curve.rate) && curve.rate > 0 &&
                     curve.rate <= 1000)
                curve.encoding = Encoding::Dense;
            else
                return error = LineError(line, "a curve is streamed, dense RATE (1000 at most) or constant"), false;
            source.curves.push_back(curve);
            current = &source.curves.back();
            continue;
        }
        const std::vector<std::string> words = SplitWords(content);
        if (words.empty())
            continue;
        if (words[0] == "clip" && words.size() == 2)
            source.clipName = words[1];
        else if (words[0] == "range" && words.size() == 3)
        {
            if (!ParseDouble(words[1], source.start) || !ParseDouble(words[2], source.stop) ||
                !(source.stop > source.start))
                return error = LineError(line, "range takes a start and a later stop time"), false;
        }
        else if (words[0] == "loop" && words.size() == 2 && (words[1] == "0" || words[1] == "1"))
            source.loop = words[1] == "1";
        else
        {
            // Whatever is no known directive is tried as a key, so a misspelt or malformed
            // directive ends in one of the key errors below. The slopes stay 0 when only time and
            // value are given, which makes the curve flat at that key.
            Key key{0, 0, 0, 0};
            if (!current)
                return error = LineError(line, "a key before any curve, or an unknown line"), false;
            if ((words.size() != 2 && words.size() != 4) || !ParseDouble(words[0], key.time) ||
                !ParseDouble(words[1], key.value) ||
                (words.size() == 4 && (!ParseDouble(words[2], key.inSlope) || !ParseDouble(words[3], key.outSlope))))
                return error = LineError(line, "a key is TIME VALUE [IN-SLOPE OUT-SLOPE]"), false;
            // Compared as floats because the encoder groups streamed keys by float time. Keys at
            // 1.0 and 1.00000001 differ as doubles but round to the same float, and would give one
            // curve two segments in one frame.
            if (!current->keys.empty() && !(static_cast<float>(key.time) > static_cast<float>(current->keys.back().time)))
                return error = LineError(line, "key times must ascend"), false;
            current->keys.push_back(key);
        }
    }
    if (source.clipName.empty())
        return error = "the source names no clip", false;
    // These checks need the complete curve, so they wait until all lines are read.
    // EvaluateSourceCurve and the encoder take the first and last key without testing, and rely on
    // there being one.
    for (const SourceCurve& curve : source.curves)
    {
        if (curve.keys.empty())
            return error = LineError(curve.line, "curve \"" + curve.name + "\" has no keys"), false;
        if (curve.encoding == Encoding::Constant && curve.keys.size() != 1)
            return error = LineError(curve.line, "a constant curve has exactly one key"), false;
    }
    return true;
}

// Evaluates the keys directly at time t, holding the first value before the first key and the last
// value after the last. It needs at least one key. The encoder takes dense samples, start and stop
// values and reference poses from it.
double EvaluateSourceCurve(const SourceCurve& curve, double t)
{
    const std::vector<Key>& keys = curve.keys;
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    size_t i = 0;
    // The last key's time is greater than t here, so the search ends before i + 1 leaves the
    // array. At a key's exact time the segment that starts there is chosen.
    while (keys[i + 1].time <= t)
        ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const double dt = b.time - a.time;
    const double s = (t - a.time) / dt;
    const double h00 = 2 * s * s * s - 3 * s * s + 1;
    const double h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s;
    const double h11 = s * s * s - s * s;
    // The slopes are per unit of time while s runs from 0 to 1, hence the factor dt. With keys 0
    // at time 0 and 4 at time 2 and flat slopes, t = 1 gives s = 0.5 and the value 2, as the
    // streamed cubic does.
    return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
}

// Expects a source that meets the parser's rules. The result and everything it points to lie in
// the given allocator, which is reset here, so the caller must keep that allocator for as long as
// it uses the clip. A null result comes with a message in error.
Kelvo::ClipMuscleConstant* EncodeMuscleSource(const MuscleSource& source, Kelvo::memory::ChainedAllocator& allocator,
                                              std::string& error)
{
    using namespace Kelvo;
    std::vector<const SourceCurve*> streamed, dense, constant;
    for (const SourceCurve& curve : source.curves)
        (curve.encoding == Encoding::Streamed ? streamed : curve.encoding == Encoding::Dense ? dense : constant)
            .push_back(&curve);
    // The dense block stores one sample rate for all its curves. This is tested before the reset,
    // so a mismatch leaves the allocator as it was.
    for (const SourceCurve* curve : dense)
        if (curve->rate != dense.front()->rate)
            return error = LineError(curve->line, "every dense curve of a clip has one sample rate"), nullptr;

    allocator.Reset();
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(allocator);
    Clip* clip = static_cast<Clip*>(allocator.Allocate(sizeof(Clip), alignof(Clip)));
    ValueArrayConstant* binding = static_cast<ValueArrayConstant*>(allocator.Allocate(sizeof(ValueArrayConstant), 8));
    if (!muscle || !clip || !binding)
        return error = "out of memory", nullptr;
    // Zeroed because a group without curves is skipped later: with no dense curve, for example,
    // its frame and curve counts must still read 0.
    memset(static_cast<void*>(clip), 0, sizeof(Clip));
    memset(static_cast<void*>(binding), 0, sizeof(ValueArrayConstant));
    muscle->m_Clip.Set(clip);
    clip->m_Binding.Set(binding);
    muscle->m_StartTime = static_cast<float>(source.start);
    muscle->m_StopTime = static_cast<float>(source.stop);
    muscle->m_LoopTime = source.loop;

    // Streamed: one key frame at every key time; each curve's first frame is the clip's
    // first, holding its first value until its own first key.
    std::map<float, std::vector<std::pair<uint32_t, const Key*>>> frames;
    // Keys of different curves at the same float time share one frame, and the map puts the frames
    // in ascending order. The key pointers lead into the source's own vectors, which stay
    // unchanged during the call.
    for (uint32_t c = 0; c < streamed.size(); ++c)
        for (const Key& key : streamed[c]->keys)
            frames[static_cast<float>(key.time)].push_back({c, &key});
    std::vector<uint32_t> words;
    bool firstFrame = true;
    for (const auto& [time, keys] : frames)
    {
        std::vector<std::pair<uint32_t, std::array<float, 4>>> segments;
        // Example: curve 0 has keys at 0 and 1, curve 1 at 0.5 and 1. Frame 0 holds curve 0's
        // segment and curve 1's held first value, frame 0.5 only curve 1's segment, and frame 1
        // both last values. A curve without a key in a later frame is left out, as its previous
        // segment still applies.
        for (uint32_t c = 0; c < streamed.size(); ++c)
        {
            const std::vector<Key>& curveKeys = streamed[c]->keys;
            const auto keyed = std::find_if(keys.begin(), keys.end(), [c](const auto& k) { return k.first == c; });
            std::array<float, 4> coefficients;
            if (keyed != keys.end())
            {
                // The stored pointer refers to an element of this same vector, so the difference
                // is the key's index and the next key can be found from it.
                const size_t index = static_cast<size_t>(keyed->second - curveKeys.data());
                if (index + 1 < curveKeys.size())
                    SegmentCoefficients(curveKeys[index], curveKeys[index + 1], coefficients.data());
                else
                    HoldCoefficients(curveKeys[index].value, coefficients.data());
            }
            else if (firstFrame)
                HoldCoefficients(curveKeys.front().value, coefficients.data());
            else
                continue;
            segments.push_back({c, coefficients});
        }
        // A frame is its time, its segment count and then five words per segment: the curve index
        // and four coefficients from cubic to constant. A frame with two curves takes 2 + 2 * 5 =
        // 12 words.
        words.push_back(FloatBits(time));
        words.push_back(static_cast<uint32_t>(segments.size()));
        for (const auto& [curve, coefficients] : segments)
        {
            words.push_back(curve);
            for (float value : coefficients)
                words.push_back(FloatBits(value));
        }
        firstFrame = false;
    }
    if (!streamed.empty())
    {
        // Closes the stream with an empty frame at infinity, a time that no finite sample time
        // reaches.
        words.push_back(FloatBits(INFINITY));
        words.push_back(0);
    }
    clip->m_StreamedClip.curveCount = static_cast<uint32_t>(streamed.size());

    // Dense: frames from the clip's start to its stop at the curves' rate.
    std::vector<float> samples;
    if (!dense.empty())
    {
        const double rate = dense.front()->rate;
        // Rounds to whole steps and adds one for the frame at the start: 0 to 1 at rate 30 gives
        // 31 frames, the last at time 1. If the length is no whole number of steps, the last frame
        // lies up to half a step before or after the stop.
        const double frameCount = std::floor((source.stop - source.start) * rate + 0.5) + 1;
        // Tested while still a double, because a very long range could exceed int32_t in the cast
        // below.
        if (frameCount > 100000)
            return error = "a dense clip of more than 100000 frames", nullptr;
        clip->m_DenseClip.m_FrameCount = static_cast<int32_t>(frameCount);
        clip->m_DenseClip.m_CurveCount = static_cast<uint32_t>(dense.size());
        clip->m_DenseClip.m_SampleRate = static_cast<float>(rate);
        clip->m_DenseClip.m_BeginTime = static_cast<float>(source.start);
        // Samples are stored frame by frame with the curves side by side, so curve c of frame f is
        // at f * curveCount + c.
        for (int32_t f = 0; f < clip->m_DenseClip.m_FrameCount; ++f)
            for (const SourceCurve* curve : dense)
                samples.push_back(static_cast<float>(EvaluateSourceCurve(*curve, source.start + f / rate)));
    }
    std::vector<float> constants;
    for (const SourceCurve* curve : constant)
        constants.push_back(static_cast<float>(curve->keys.front().value));

    // Bindings and the index, in curve order: streamed, dense, constant.
    std::vector<ValueConstant> values;
    // One index runs through all three groups. With two streamed, one dense and one constant
    // curve, the dense one gets 2 and the constant one 3. The index array maps a slot to this
    // number, so the order must match the order of the group data.
    uint32_t index = 0;
    for (const std::vector<const SourceCurve*>* group : {&streamed, &dense, &constant})
        for (const SourceCurve* curve : *group)
        {
            values.push_back({AnimationAttributeHash(curve->name), 0, kFloatValueType, index});
            muscle->m_IndexArray[static_cast<size_t>(curve->slot)] = static_cast<int32_t>(index);
            ++index;
        }
    if (!NewBlobArray(allocator, clip->m_StreamedClip.data, words) ||
        !NewBlobArray(allocator, clip->m_DenseClip.m_SampleArray, samples) ||
        !NewBlobArray(allocator, clip->m_ConstantClip.data, constants) ||
        !NewBlobArray(allocator, binding->m_ValueArray, values))
        return error = "out of memory", nullptr;
    // Runs only after all arrays are attached, since it checks the assembled clip.
    const std::string problem = ValidateClip(*clip);
    if (!problem.empty())
        return error = problem, nullptr;

    // The clip's references from its own curves: every curve's start and stop values, the
    // root, feet and motion at the start, and how the stop lies relative to the start, which
    // root motion across loop seams and target matching read.
    std::vector<ValueDelta> deltas;
    // Walks the groups in the same order as the bindings, so delta i belongs to the curve with
    // index i.
    for (const std::vector<const SourceCurve*>* group : {&streamed, &dense, &constant})
        for (const SourceCurve* curve : *group)
            deltas.push_back({static_cast<float>(EvaluateSourceCurve(*curve, source.start)),
                              static_cast<float>(EvaluateSourceCurve(*curve, source.stop))});
    if (!NewBlobArray(allocator, muscle->m_ValueArrayDelta, deltas))
        return error = "out of memory", nullptr;
    // Builds a transform from seven consecutive slots, three for position and four for rotation.
    // Slots without a curve keep the identity's values. The rotation is normalized because its
    // four components are interpolated separately and need not have unit length together.
    auto slotX = [&source](int first, double t) {
        float v[7] = {0, 0, 0, 0, 0, 0, 1};
        for (const SourceCurve& curve : source.curves)
            if (curve.slot >= first && curve.slot < first + 7)
                v[curve.slot - first] = static_cast<float>(EvaluateSourceCurve(curve, t));
        return xform{{v[0], v[1], v[2], 0}, Normalize({v[3], v[4], v[5], v[6]}), {1, 1, 1, 1}};
    };
    auto relative = [](const xform& from, const xform& to) {
        // inverse(to) composed with from: the start seen from the stop.
        return XformInvMul(to, from);
    };
    // Slot 7 is the first root slot, RootT.x.
    const xform rootStart = slotX(7, source.start), rootStop = slotX(7, source.stop);
    muscle->m_StartX = rootStart;
    muscle->m_DeltaPose.m_RootX = relative(rootStart, rootStop);
    muscle->m_LeftFootStartX = slotX(14, source.start);
    muscle->m_RightFootStartX = slotX(21, source.start);
    // Goal g of the array takes the slots from 14 + 7 * g, so the array follows the order left
    // foot, right foot, left hand, right hand of the name table.
    for (int g = 0; g < 4; ++g)
        muscle->m_DeltaPose.m_GoalArray[static_cast<size_t>(g)].m_X =
            relative(slotX(14 + 7 * g, source.start), slotX(14 + 7 * g, source.stop));
    muscle->m_MotionStartX = slotX(0, source.start);
    muscle->m_MotionStopX = slotX(0, source.stop);
    const double length = source.stop - source.start;
    // Guards the division below. The parser compares the two times only when it reads a range
    // line.
    if (length > 0)
    {
        // A curve in any of the motion slots 0 to 6 makes the motion transform the source of the
        // speed, and otherwise the root is used. A root going from z = 0 to z = 3 in 2 units of
        // time gives an average z speed of 1.5.
        const bool motion = std::any_of(source.curves.begin(), source.curves.end(),
                                        [](const SourceCurve& c) { return c.slot >= 0 && c.slot < 7; });
        const xform& a = motion ? muscle->m_MotionStartX : rootStart;
        const xform& b = motion ? muscle->m_MotionStopX : rootStop;
        const float k = static_cast<float>(1.0 / length);
        muscle->m_AverageSpeed = {(b.t.x - a.t.x) * k, (b.t.y - a.t.y) * k, (b.t.z - a.t.z) * k, 0};
    }
    return muscle;
}
} // namespace AnimTool
