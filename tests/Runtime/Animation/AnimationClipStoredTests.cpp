// Clip ranges, transform curves, events and the stored form.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeConversion.h"
#include "base/FormatString.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"
#include "tests/TestTempDir.h"

using namespace AnimationTests;

namespace
{
// Records what fired, in order.
std::vector<float>& FiredTimes()
{
    // One vector serves the whole test program, so what a test leaves in it stays for the next
    // one. Returning it by reference lets the tests clear it between calls.
    static std::vector<float> times;
    return times;
}

bool RecordFiring(AnimationEvent& event, AnimationState*, Object&)
{
    // Only the time is kept, so events that share a time can't be told apart here. The firing
    // tests therefore give each event of a clip a time of its own.
    FiredTimes().push_back(event.time);
    return true;
}

AnimationEvent MakeEvent(float time, const char* function)
{
    // Parameters not set here keep the defaults of AnimationEvent. The stored-form test relies on
    // this when it expects zero for the float parameter, the object reference and the message
    // options.
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

// Little-endian stream pieces, as the stored form lays them out.
struct Bytes
{
    // Alignment is counted from the start of this vector. A Bytes that stands for the end of a
    // stream must therefore start at a multiple of four in that stream, or its padding will
    // differ.
    MemoryStreamBytes data;
    void U8(uint8_t v) { data.push_back(v); }
    void U32(uint32_t v)
    {
        // Shifting instead of copying memory gives the low byte first on every host: 0x01020304
        // becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        // Copying the bits keeps the float exactly as it is and avoids reading it through a
        // pointer of another type. 1.0f is 0x3F800000 and ends up as 00 00 80 3F.
        memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Align()
    {
        // Adds nothing when the length is already a multiple of four; six bytes grow to eight.
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    void Str(const std::string& s)
    {
        // The count is the text's own length, without the padding and without a terminator. "up"
        // takes 4 + 2 + 2 = 8 bytes, "Beat" takes 4 + 4 = 8, and an empty string is just its zero
        // count.
        U32(static_cast<uint32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        Align();
    }
    // Adds no count and no padding, so the caller has to pass bytes that already have their final
    // form.
    void Raw(const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
};

Vector3Curve MakeBob(const char* path)
{
    // The first key keeps the default value and both keys keep the default slopes, which the
    // stored-form test expects to be zeros. The curve spans 0 to 2, and that is what gives the
    // "Beat" clip its range.
    Vector3Curve bob;
    bob.path = path;
    Vector3Keyframe a, b;
    a.time = 0.0f;
    b.time = 2.0f;
    b.value = Vector3f{0.0f, 1.0f, 0.0f};
    bob.curve.keys = {a, b};
    return bob;
}
// The clip's stored form, one node a line: type and name indented by depth, then "v<n>" for
// a version other than 1, "align" for the align flag and "[hex]" for meta bits that must be
// set. "..." ends a line whose subtree is another record's own (the muscle clip, the event).
const char* const kClipTree = R"(AnimationClip Base v4
  string m_Name
    Array Array align [1]
      int size
      char data
  int m_AnimationType
  bool m_Compressed [10]
  bool m_UseHighQualityCurve align [10]
  vector m_RotationCurves [1]
    Array Array
      int size
      QuaternionCurve data
        AnimationCurve curve v2
          vector m_Curve [1]
            Array Array
              int size
              Keyframe data
                float time
                Quaternionf value [200000]
                  float x
                  float y
                  float z
                  float w
                Quaternionf inSlope [200000]
                  float x
                  float y
                  float z
                  float w
                Quaternionf outSlope [200000]
                  float x
                  float y
                  float z
                  float w
          int m_PreInfinity [1]
          int m_PostInfinity [1]
        string path
          Array Array align [1]
            int size
            char data
  vector m_CompressedRotationCurves [1]
    Array Array
      int size
      CompressedAnimationCurve data
        string m_Path
          Array Array align [1]
            int size
            char data
        PackedBitVector m_Times
          unsigned int m_NumItems
          vector m_Data align
            Array Array
              int size
              UInt8 data
          UInt8 m_BitSize align
        PackedBitVector m_Values
          unsigned int m_NumItems
          vector m_Data align
            Array Array
              int size
              UInt8 data
        PackedBitVector m_Slopes
          unsigned int m_NumItems
          float m_Range
          float m_Start
          vector m_Data align
            Array Array
              int size
              UInt8 data
          UInt8 m_BitSize align
        int m_PreInfinity
        int m_PostInfinity
  vector m_PositionCurves [1]
    Array Array
      int size
      Vector3Curve data
        AnimationCurve curve v2
          vector m_Curve [1]
            Array Array
              int size
              Keyframe data
                float time
                Vector3f value [200000]
                  float x
                  float y
                  float z
                Vector3f inSlope [200000]
                  float x
                  float y
                  float z
                Vector3f outSlope [200000]
                  float x
                  float y
                  float z
          int m_PreInfinity [1]
          int m_PostInfinity [1]
        string path
          Array Array align [1]
            int size
            char data
  vector m_ScaleCurves [1]
    Array Array
      int size
      Vector3Curve data
        AnimationCurve curve v2
          vector m_Curve [1]
            Array Array
              int size
              Keyframe data
                float time
                Vector3f value [200000]
                  float x
                  float y
                  float z
                Vector3f inSlope [200000]
                  float x
                  float y
                  float z
                Vector3f outSlope [200000]
                  float x
                  float y
                  float z
          int m_PreInfinity [1]
          int m_PostInfinity [1]
        string path
          Array Array align [1]
            int size
            char data
  vector m_FloatCurves [1]
    Array Array
      int size
      FloatCurve data
        AnimationCurve curve v2
          vector m_Curve [1]
            Array Array
              int size
              Keyframe data
                float time
                float value
                float inSlope
                float outSlope
          int m_PreInfinity [1]
          int m_PostInfinity [1]
        string attribute
          Array Array align [1]
            int size
            char data
        string path
          Array Array align [1]
            int size
            char data
        int classID
        PPtr<MovraScript> script
          int m_FileID [1]
          int m_PathID [1]
  vector m_PPtrCurves [1]
    Array Array
      int size
      PPtrCurve data
        vector curve
          Array Array
            int size
            PPtrKeyframe data
              float time
              PPtr<Object> value
                int m_FileID [1]
                int m_PathID [1]
        string attribute
          Array Array align [1]
            int size
            char data
        string path
          Array Array align [1]
            int size
            char data
        int classID
        PPtr<MovraScript> script
          int m_FileID [1]
          int m_PathID [1]
  float m_SampleRate
  int m_WrapMode
  AABB m_Bounds
    Vector3f m_Center [200000]
      float x
      float y
      float z
    Vector3f m_Extent [200000]
      float x
      float y
      float z
  unsigned int m_MuscleClipSize
  ClipMuscleConstant m_MuscleClip v2 ...
  AnimationClipBindingConstant m_ClipBindingConstant
    vector genericBindings
      Array Array
        int size
        GenericBinding data
          unsigned int path
          unsigned int attribute
          PPtr<Object> script
            int m_FileID [1]
            int m_PathID [1]
          UInt16 classID
          UInt8 customType
          UInt8 isPPtrCurve
    vector pptrCurveMapping
      Array Array
        int size
        PPtr<Object> data
          int m_FileID [1]
          int m_PathID [1]
  vector m_Events [1]
    Array Array
      int size
      AnimationEvent data ...
)";

// One parsed line of kClipTree. The flags are a mask of bits that must be present, not the full
// meta value, while align is compared in both directions.
struct ExpectedNode
{
    int depth = 0;
    std::string type, name;
    int version = 1;
    bool align = false;
    uint32_t flags = 0;
    bool subtreeElsewhere = false;
};

std::vector<ExpectedNode> ParseExpectedTree(const std::string& text)
{
    std::vector<ExpectedNode> nodes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // An empty line yields no tokens, so reading the type below would index past the end.
        if (line.empty())
            continue;
        ExpectedNode node;
        // Two spaces make one level: "  string m_Name" has depth 1, and the root line, with no
        // indent, has depth 0.
        node.depth = static_cast<int>(line.find_first_not_of(' ') / 2);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        // Two-word types ("unsigned int") come before the name.
        size_t at = 0;
        // Types are split on white space, so a template type such as PPtr<MovraScript> has to stay
        // one word. "unsigned" is the one first word that pulls in a second.
        node.type = tokens[at++];
        if (node.type == "unsigned")
            node.type += " " + tokens[at++];
        node.name = tokens[at++];
        // The markers may come in any order. They are looked at only behind the name, so a node
        // called "value" or "vector" isn't taken for a version mark.
        for (; at < tokens.size(); ++at)
        {
            // "v4" gives version 4. "[200000]" loses its brackets and is read as hexadecimal,
            // giving 0x200000.
            const std::string& t = tokens[at];
            if (t == "align")
                node.align = true;
            else if (t == "...")
                node.subtreeElsewhere = true;
            else if (t[0] == 'v')
                node.version = std::stoi(t.substr(1));
            else if (t[0] == '[')
                node.flags = static_cast<uint32_t>(std::stoul(t.substr(1, t.size() - 2), nullptr, 16));
        }
        nodes.push_back(node);
    }
    return nodes;
}

// The generated tree in walk order; subtrees the expectation leaves to their own records are cut.
void FlattenTree(const TypeTreeNode& node, int depth, const std::vector<ExpectedNode>& expected,
                 std::vector<std::pair<int, const TypeTreeNode*>>& out)
{
    // The parent goes in before its children, which is the order of the lines in kClipTree. The
    // pointers refer into the tree itself, so the root must outlive the list.
    out.emplace_back(depth, &node);
    // The position in the output doubles as the position in the expectation. This holds only while
    // both walks agree; after a first difference a cut may fall on the wrong node, and the
    // comparison then fails anyway.
    const size_t index = out.size() - 1;
    // The node itself stays in the list, so its type, name and version are still compared; only
    // its children are left out. The bounds check covers a generated tree that is longer than the
    // expected one.
    if (index < expected.size() && expected[index].subtreeElsewhere)
        return;
    for (const TypeTreeNode& child : node.m_Children)
        FlattenTree(child, depth + 1, expected, out);
}
} // namespace

class AnimationClipStoredTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the event hook is only in place
        // while the base fixture is.
        AnimationTest::SetUp();
        FiredTimes().clear();
        SetFireAnimationEventFunction(&RecordFiring);
    }
    void TearDown() override
    {
        // The hook is set through a free function and not on an object of this test, so it would
        // stay installed for later tests if it weren't reset here.
        SetFireAnimationEventFunction(nullptr);
        AnimationTest::TearDown();
    }
};

TEST_F(AnimationClipStoredTest, RangeCoversCurvesReferenceKeysAndEvents)
{
    AnimationClip* clip = MakeClip("Range");
    // A clip with no curves and no events reports 0 to 1 rather than an empty range.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(clip->GetLength(), 1.0f);
    AnimationCurve line = MakeLine(1.0f, 0.0f, 3.0f, 1.0f);
    clip->SetCurve("", 114, 0, "value", &line);
    // The range was already asked for above, so this also shows that SetCurve makes it be worked
    // out again. It starts at the first key, 1, and not at 0.
    EXPECT_EQ(clip->GetRange(), std::make_pair(1.0f, 3.0f));
    EXPECT_FLOAT_EQ(clip->GetLength(), 3.0f); // the end time, not the span

    AnimationClip* swap = MakeClip("Swap");
    swap->SetSampleRate(30.0f);
    PPtrCurve sprites;
    sprites.attribute = "m_Sprite";
    sprites.curve = {{0.0f, 11}, {2.0f, 12}};
    swap->AddPPtrCurve(sprites);
    EXPECT_FLOAT_EQ(swap->GetRange().first, 0.0f);
    // A reference key holds its object for one more sample, so the end lies one frame behind the
    // last key: 2 + 1/30 is about 2.033 at 30 samples a second.
    EXPECT_FLOAT_EQ(swap->GetRange().second, 2.0f + 1.0f / 30.0f);

    // The event lies beyond the 2.033 returned just before, so a range kept from that call would
    // fail the next check.
    swap->AddEvent(MakeEvent(4.0f, "Late"));
    EXPECT_FLOAT_EQ(swap->GetRange().second, 4.0f); // the cache was dropped
}

TEST_F(AnimationClipStoredTest, EventsStaySortedAndFireAcrossWraps)
{
    AnimationClip* clip = MakeClip("Events");
    GameObject* target = MakeObject("Target");
    clip->AddEvent(MakeEvent(0.5f, "B"));
    clip->AddEvent(MakeEvent(1.0f, "C"));
    // This event has the same time as "B" but is added later. It goes in front of "B", so events
    // at equal times end up in reverse order of adding.
    clip->AddEvent(MakeEvent(0.5f, "A"));
    ASSERT_EQ(clip->GetEvents().size(), 3u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "A"); // ahead of the older event at its time
    EXPECT_EQ(clip->GetEvents()[1].functionName, "B");

    AnimationClip* ticks = MakeClip("Ticks");
    for (float t : {0.0f, 0.25f, 0.5f})
        ticks->AddEvent(MakeEvent(t, "Tick"));
    // Both ends of the interval count here: the events at exactly 0 and exactly 0.5 fire along
    // with the one between them.
    ticks->FireEvents(*target, 0.0f, 0.5f);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.0f, 0.25f, 0.5f}));
    // The list keeps growing over calls, so it has to be emptied before the next check.
    FiredTimes().clear();
    // An interval of no length fires nothing, even though an event sits exactly at 0.25. A clip
    // that stands still thus doesn't repeat its event.
    ticks->FireEvents(*target, 0.25f, 0.25f);
    EXPECT_TRUE(FiredTimes().empty());

    AnimationClip* loop = MakeClip("Loop");
    for (float t : {0.05f, 0.5f, 0.95f})
        loop->AddEvent(MakeEvent(t, "Tick"));
    // A start behind the end means that playback wrapped. The events from 0.9 onwards fire first,
    // then those up to 0.1, and the one at 0.5 lies in neither part.
    loop->FireEvents(*target, 0.9f, 0.1f);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.95f, 0.05f}));
}

TEST_F(AnimationClipStoredTest, PositionAndScaleCurvesFollowTheirClassAndProperty)
{
    AnimationClip* clip = MakeClip("Move");
    AnimationCurve line = MakeLine(0.0f, 0.0f, 1.0f, 2.0f);
    clip->SetCurve("Arm", 224, 0, "m_LocalPosition.x", &line); // a rect transform's position is a float curve
    // The path and property are the same as in the next calls and only the class differs, so it is
    // the class ID that selects the kind of curve.
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    clip->SetCurve("Arm", 4, 0, "m_LocalPosition.x", &line);
    // Both spellings of the property lead to the same curve of "Arm". Two separate curves would
    // break the count of one below.
    clip->SetCurve("Arm", 4, 0, "localPosition.y", &line);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    // Each line runs from 0 to 2 within a second, so x and y are 1 at the half. No z was ever set,
    // and it reads as 0.
    const Vector3f mid = EvaluateVector3Curve(clip->GetPositionCurves()[0].curve, 0.5f);
    EXPECT_NEAR(mid.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mid.z, 0.0f);

    // Unlike the position, the scale of class 224 does go to the vector curves. The later calls
    // with class 4 then meet this same curve.
    clip->SetCurve("Arm", 224, 0, "m_LocalScale.y", &line);
    ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
    // A null curve means removal. x, y and z share their keys in one vector curve, so a single
    // component can't be taken out; the request is logged and the curve stays.
    clip->SetCurve("Arm", 4, 0, "m_LocalScale.x", nullptr);
    EXPECT_TRUE(Logged("Can't remove individual scale animation curve m_LocalScale.x you must remove the entire "
                       "animation curve with m_LocalScale."));
    EXPECT_EQ(clip->GetScaleCurves().size(), 1u);
    clip->SetCurve("Arm", 4, 0, "m_LocalPosition.q", &line);
    EXPECT_TRUE(Logged("Can't assign curve because m_LocalPosition.q is not a valid Transform property."));
    // Naming the property without a component is the form that removes the whole curve.
    clip->SetCurve("Arm", 4, 0, "m_LocalPosition", nullptr);
    EXPECT_TRUE(clip->GetPositionCurves().empty());
}

TEST_F(AnimationClipStoredTest, QuaternionContinuityFlipsKeysIntoOneHemisphere)
{
    AnimationClip* clip = MakeClip("Turn");
    QuaternionCurve turn;
    turn.path = "Head";
    QuaternionKeyframe a, b, c;
    a.time = 0.0f;
    a.value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    b.time = 1.0f;
    // The product with the first key is -0.707, so this key is negated to (0, 0, 0.707, 0.707). A
    // quaternion and its negative are the same rotation, so only the path of the blend changes.
    b.value = Quaternionf(0.0f, 0.0f, -0.7071068f, -0.7071068f); // the far side of the sphere
    c.time = 2.0f;
    // Against the middle key as given, the product would be negative; against the flipped one it
    // is +0.707. Keys must therefore be compared with their already corrected predecessor, and
    // this one keeps its sign.
    c.value = Quaternionf(0.0f, 0.0f, 1.0f, 0.0f);
    turn.curve.keys = {a, b, c};
    clip->AddRotationCurve(turn);
    clip->EnsureQuaternionContinuity();
    const std::vector<QuaternionKeyframe>& keys = clip->GetRotationCurves()[0].curve.keys;
    EXPECT_FLOAT_EQ(keys[1].value.w, 0.7071068f);
    EXPECT_FLOAT_EQ(keys[1].value.z, 0.7071068f);
    EXPECT_GT(Dot(keys[1].value, keys[2].value), 0.0f);
    EXPECT_NEAR(keys[0].outSlope.z, 0.7071068f, 1e-6f);           // first key: its one neighbour
    // The slopes on the two sides are 0.7071 - 0 and 1 - 0.7071, each over one second, and their
    // mean is 0.5. Slopes taken before the flip would give another result.
    EXPECT_NEAR(keys[1].inSlope.z, 0.5f * (1.0f - 0.0f), 1e-6f); // middle: the mean of both sides
}

TEST_F(AnimationClipStoredTest, CheckConsistencyDropsTheMuscleClipOfAnUnknownType)
{
    AnimationClip* clip = MakeClip("Odd");
    Kelvo::memory::ChainedAllocator scratch;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::CreateClipMuscleConstant(scratch);
    // The stop time lies away from the default end of 1, so the length check further down can tell
    // that it came from the muscle clip.
    muscle->m_StopTime = 2.5f;
    const std::vector<uint8_t> stream = Kelvo::WriteClipMuscleConstant(*muscle, scratch);
    // The clip receives the muscle clip as serialized bytes, so it has to be written out first.
    // The call reports whether the stream was accepted, and nothing below makes sense without it.
    ASSERT_TRUE(clip->SetMuscleClipStream(stream.data(), stream.size()));
    // With type 2 the clip counts as animator motion and takes its length from the muscle clip,
    // here 2.5, since it has no curves.
    clip->SetAnimationType(2);
    EXPECT_TRUE(clip->IsAnimatorMotion());
    EXPECT_FLOAT_EQ(clip->GetLength(), 2.5f);
    clip->SetAnimationType(7);
    // 7 isn't a known type. The clip falls back to the legacy one, and the muscle clip and its
    // size must go together so that neither describes something the other lacks.
    clip->CheckConsistency();
    EXPECT_EQ(clip->GetAnimationType(), AnimationClip::kLegacy);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetMuscleClipSize(), 0u);
}

TEST_F(AnimationClipStoredTest, StoredFormLaysOutEveryFieldInOrder)
{
    AnimationClip* clip = MakeClip("Beat");
    clip->AddPositionCurve(MakeBob("Body"));
    AnimationEvent rise = MakeEvent(0.25f, "OnRise");
    rise.data = "up";
    rise.intParameter = 3;
    clip->AddEvent(rise);
    clip->SetWrapMode(kWrapLoop);

    // Comparing with hand-built bytes pins the layout itself. A round trip alone would still pass
    // if the writer and the reader changed in the same way.
    MemoryStreamBytes written;
    WriteObjectToMemory(*clip, written, 0);

    Bytes expected;
    expected.Str("Beat");
    expected.U32(1);                  // m_AnimationType
    expected.U8(0);                   // m_Compressed
    expected.U8(1);                   // m_UseHighQualityCurve
    // The two flags take one byte each, and the two bytes of padding behind them bring the stream
    // back to a multiple of four.
    expected.Align();
    // An empty vector is just its zero count.
    expected.U32(0);                  // m_RotationCurves
    expected.U32(0);                  // m_CompressedRotationCurves
    expected.U32(1);                  // m_PositionCurves
    expected.U32(2);                  // keys
    // Ten floats make a key: the time, then value, in slope and out slope with three each. The
    // second key starts at the eleventh number with time 2 and has the value (0, 1, 0).
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 2.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f})
        expected.F32(f);
    expected.U32(2);
    expected.U32(2);                  // infinities
    expected.Str("Body");
    expected.U32(0);                  // m_ScaleCurves
    expected.U32(0);                  // m_FloatCurves
    expected.U32(0);                  // m_PPtrCurves
    expected.F32(60.0f);
    expected.U32(2);                  // m_WrapMode
    for (int i = 0; i < 6; ++i)
        expected.F32(0.0f);           // m_Bounds
    // A size of zero doesn't mean that the record is missing. The default muscle clip still
    // follows, and leaving it out would shift everything behind it.
    expected.U32(0);                  // m_MuscleClipSize
    Kelvo::memory::ChainedAllocator scratch;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::CreateClipMuscleConstant(scratch);
    expected.Raw(Kelvo::WriteClipMuscleConstant(*muscle, scratch));
    expected.U32(0);                  // genericBindings
    expected.U32(0);                  // pptrCurveMapping
    expected.U32(1);                  // m_Events
    expected.F32(0.25f);
    expected.Str("OnRise");
    expected.Str("up");
    expected.U32(0);
    // A reference is two integers, so the two zeros here and just above are one empty reference.
    expected.U32(0);                  // objectReferenceParameter
    expected.F32(0.0f);
    expected.U32(3);
    expected.U32(0);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
              std::vector<uint8_t>(expected.data.begin(), expected.data.end()));

    AnimationClip* copy = MakeClip("Copy");
    // The name "Copy" has to give way to the stored one, which the check of the name shows.
    ReadObjectFromMemory(*copy, written, 0);
    copy->OnAfterLoad(0);
    EXPECT_STREQ(copy->GetName(), "Beat");
    ASSERT_EQ(copy->GetPositionCurves().size(), 1u);
    EXPECT_EQ(copy->GetPositionCurves()[0].path, "Body");
    EXPECT_FLOAT_EQ(copy->GetPositionCurves()[0].curve.keys[1].value.y, 1.0f);
    ASSERT_EQ(copy->GetEvents().size(), 1u);
    EXPECT_EQ(copy->GetEvents()[0].data, "up");
    EXPECT_EQ(copy->GetWrapMode(), kWrapLoop);
    // The position curve ends at 2 and the event at 0.25 lies within it, so the event doesn't
    // widen the range.
    EXPECT_EQ(copy->GetRange(), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(copy->GetMuscleClipSize(), 0u); // a default muscle clip, still counted as none
    EXPECT_EQ(copy->GetMuscleClip(), nullptr);

    // Ending inside the clip: refused whole, named in the error.
    MemoryStreamBytes cut(written.begin(), written.begin() + static_cast<long>(written.size() / 2));
    AnimationClip* damaged = MakeClip("Damaged");
    // The target holds a curve before the failed read, so the checks below show that a refused
    // record leaves an empty clip and not the old content.
    damaged->AddPositionCurve(MakeBob("Old"));
    ReadObjectFromMemory(*damaged, cut, 0);
    // The error uses the stored name, "Beat", and not the target's "Damaged": the name is at the
    // front of the record and survives the cut.
    EXPECT_TRUE(Logged("AnimationClip 'Beat' could not be loaded: the stored data ends inside the clip."));
    EXPECT_TRUE(damaged->GetPositionCurves().empty());
    EXPECT_TRUE(damaged->GetEvents().empty());
}

TEST_F(AnimationClipStoredTest, CompressedRotationsRoundTripAndReportNegativeTimesOncePerWrite)
{
    AnimationClip* clip = MakeClip("Spin");
    clip->SetCompressed(true);
    // Two curves, so the test also covers where one packed curve ends and the next one starts.
    for (const char* path : {"A", "B"})
    {
        QuaternionCurve spin;
        spin.path = path;
        QuaternionKeyframe a, b;
        a.time = 0.0f;
        b.time = 1.234f;
        b.value = Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f);
        spin.curve.keys = {a, b};
        clip->AddRotationCurve(spin);
    }
    MemoryStreamBytes written;
    WriteObjectToMemory(*clip, written, 0);
    AnimationClip* copy = MakeClip("Copy");
    ReadObjectFromMemory(*copy, written, 0);
    ASSERT_EQ(copy->GetRotationCurves().size(), 2u);
    EXPECT_EQ(copy->GetRotationCurves()[1].path, "B");
    const QuaternionKeyframe& end = copy->GetRotationCurves()[0].curve.keys[1];
    EXPECT_NEAR(end.time, 1.23f, 1e-5f); // whole hundredths
    // Packed values are rounded, so the tolerance is wider than for the time above.
    EXPECT_NEAR(end.value.y, 0.7071068f, 1e-3f);

    AnimationClip* early = MakeClip("Early");
    early->SetCompressed(true);
    for (const char* path : {"A", "B"})
    {
        QuaternionCurve spin;
        spin.path = path;
        QuaternionKeyframe a, b;
        a.time = -0.5f;
        b.time = 1.0f;
        spin.curve.keys = {a, b};
        early->AddRotationCurve(spin);
    }
    // The console collects text from everything that ran before. It is emptied so that the count
    // below concerns this write only.
    TestConsoleText().clear();
    MemoryStreamBytes negative;
    WriteObjectToMemory(*early, negative, 0);
    const std::string message = "Animation Clip Early contains negative time keys.";
    const size_t first = TestConsoleText().find(message);
    ASSERT_NE(first, std::string::npos);
    // Both curves have a key at -0.5, yet the message may appear once. The second search starts
    // just behind the first hit and must find nothing.
    EXPECT_EQ(TestConsoleText().find(message, first + 1), std::string::npos);
    // Such curves are packed from their smallest time and come back starting at 0.
    AnimationClip* back = MakeClip("Back");
    ReadObjectFromMemory(*back, negative, 0);
    ASSERT_EQ(back->GetRotationCurves().size(), 2u);
    EXPECT_FLOAT_EQ(back->GetRotationCurves()[0].curve.keys[0].time, 0.0f);
    // Taking off the smallest time moves the key at 1 to 1 - (-0.5) = 1.5. The distance between
    // the keys is kept, but their place on the time line is not.
    EXPECT_FLOAT_EQ(back->GetRotationCurves()[1].curve.keys[1].time, 1.5f);
}

TEST_F(AnimationClipStoredTest, RemappingVisitsEveryReferenceWithItsFieldsMetaFlags)
{
    AnimationClip* clip = MakeClip("Refs");
    FloatCurve field;
    // Each reference from here on gets a number of its own, 11 to 16, so the recorded list shows
    // both which fields were visited and in what order.
    field.script = 11;
    clip->GetFloatCurves().push_back(field);
    PPtrCurve swaps;
    swaps.curve = {PPtrKeyframe{0.0f, 12}};
    swaps.script = 13;
    clip->GetPPtrCurves().push_back(swaps);
    GenericBinding binding;
    binding.script = 14;
    clip->GetGenericBindings().push_back(binding);
    clip->GetPPtrCurveMapping().push_back(15);
    AnimationEvent event = MakeEvent(0.5f, "Hit");
    event.objectReferenceParameter = PPtr<Object>(16);
    clip->AddEvent(event);

    struct Recorder : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
        {
            // Just the lowest flag bit is recorded; the others don't take part in the comparison.
            seen.push_back(std::to_string(id) + ":" + std::to_string(flags & 1u));
            // Returning the same number leaves the references as they are, so the walk only
            // observes the clip.
            return id;
        }
        std::vector<std::string> seen;
    };
    Recorder recorder;
    PPtrRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&recorder);
    clip->VirtualRemapPPtrs(transfer);
    // The curve and event vectors carry meta flag 1; the binding constant's vectors do not.
    EXPECT_EQ(recorder.seen, std::vector<std::string>({"11:1", "12:1", "13:1", "14:0", "15:0", "16:1"}));
    // Flags set for one field must be taken back when the walk leaves it. Any remainder here would
    // leak into the fields visited next.
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
}

TEST_F(AnimationClipStoredTest, CurvesWithKeysThatAreNotFiniteNumbersAreDroppedOnReading)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Damage
    {
        const char* path;
        // A plain function pointer accepts only lambdas without captures, which is why both
        // special numbers are passed in as arguments.
        void (*apply)(QuaternionKeyframe&, float nan, float inf);
    };
    // The first two rows must survive. An infinite slope is the normal form of a step and is
    // allowed, while a NaN slope isn't, and times and values have to be finite.
    const Damage rotations[] = {
        {"Sound", [](QuaternionKeyframe&, float, float) {}},
        {"Stepped", [](QuaternionKeyframe& k, float, float inf) { k.outSlope = Quaternionf(inf, inf, inf, inf); }},
        {"NaNValue", [](QuaternionKeyframe& k, float nan, float) { k.value.y = nan; }},
        {"InfiniteValue", [](QuaternionKeyframe& k, float, float inf) { k.value.w = -inf; }},
        {"InfiniteTime", [](QuaternionKeyframe& k, float, float inf) { k.time = inf; }},
        {"NaNSlope", [](QuaternionKeyframe& k, float nan, float) { k.inSlope.z = nan; }},
    };
    AnimationClip* clip = MakeClip("Wave");
    for (const Damage& d : rotations)
    {
        QuaternionCurve curve;
        curve.path = d.path;
        QuaternionKeyframe a, b;
        b.time = 1.0f;
        b.value = Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f);
        // The damage goes in last, since the valid time and value set above would otherwise
        // overwrite it. One bad key out of two is enough to lose the curve.
        d.apply(b, nan, inf);
        curve.curve.keys = {a, b};
        clip->AddRotationCurve(curve);
    }
    Vector3Curve far = MakeBob("Far");
    far.curve.keys[1].value.x = nan;
    clip->AddPositionCurve(far);
    // An intact curve behind the damaged one shows that dropping removes single curves and keeps
    // the rest of the list.
    clip->AddPositionCurve(MakeBob("Near"));
    Vector3Curve big = MakeBob("Big");
    // Here the first key is the damaged one, so checking only the last key of a curve wouldn't be
    // enough.
    big.curve.keys[0].value.z = inf;
    clip->AddScaleCurve(big);

    MemoryStreamBytes written;
    // Writing doesn't filter anything: all the damaged curves go into the stream, and the rule
    // applies when they are read.
    WriteObjectToMemory(*clip, written, 0);
    AnimationClip* copy = MakeClip("Copy");
    TestConsoleText().clear();
    ReadObjectFromMemory(*copy, written, 0);
    // One message covers the whole clip and lists the curves by kind, rotations, positions, then
    // scales, in their stored order within each kind.
    EXPECT_TRUE(Logged("AnimationClip 'Wave': curves with a key that is not a finite number are dropped: rotation "
                       "'NaNValue', rotation 'InfiniteValue', rotation 'InfiniteTime', rotation 'NaNSlope', position "
                       "'Far', scale 'Big'."))
        << TestConsoleText();
    ASSERT_EQ(copy->GetRotationCurves().size(), 2u);
    EXPECT_EQ(copy->GetRotationCurves()[0].path, "Sound");
    EXPECT_EQ(copy->GetRotationCurves()[1].path, "Stepped");
    ASSERT_EQ(copy->GetPositionCurves().size(), 1u);
    EXPECT_EQ(copy->GetPositionCurves()[0].path, "Near");
    EXPECT_TRUE(copy->GetScaleCurves().empty());

    // What is left packs and restores as any clip. The step's infinite slope has no packed form
    // (its slopes come back as NaN), so the restored step is dropped by the same rule.
    copy->SetCompressed(true);
    MemoryStreamBytes compressed;
    WriteObjectToMemory(*copy, compressed, 0);
    AnimationClip* back = MakeClip("Back");
    TestConsoleText().clear();
    ReadObjectFromMemory(*back, compressed, 0);
    back->OnAfterLoad(0);
    EXPECT_TRUE(Logged("curves with a key that is not a finite number are dropped: rotation 'Stepped'."))
        << TestConsoleText();
    ASSERT_EQ(back->GetRotationCurves().size(), 1u);
    EXPECT_EQ(back->GetRotationCurves()[0].path, "Sound");
    for (const QuaternionCurve& curve : back->GetRotationCurves())
        for (const QuaternionKeyframe& key : curve.curve.keys)
            EXPECT_TRUE(std::isfinite(key.time) && std::isfinite(key.value.x) && std::isfinite(key.value.y) &&
                        std::isfinite(key.value.z) && std::isfinite(key.value.w))
                << curve.path;
    EXPECT_NEAR(back->GetRotationCurves()[0].curve.keys[1].value.y, 0.7071068f, 1e-3f);
}

TEST_F(AnimationClipStoredTest, FewerStoredCurvesReplaceTheOldOnes)
{
    AnimationClip* empty = MakeClip("Empty");
    MemoryStreamBytes written;
    WriteObjectToMemory(*empty, written, 0);
    AnimationClip* full = MakeClip("Full");
    AnimationCurve line = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    for (const char* name : {"a", "b", "c"})
        full->SetCurve("", 114, 0, name, &line);
    // The stored record holds zero counts, so this read must take away three curves and not just
    // leave them untouched.
    ReadObjectFromMemory(*full, written, 0);
    EXPECT_TRUE(full->GetFloatCurves().empty());
    // The memory has to be released too. Clearing the vector alone would leave its capacity above
    // zero.
    EXPECT_EQ(full->GetFloatCurves().capacity(), 0u);
}

TEST_F(AnimationClipStoredTest, AnimationComponentStoresItsClipsAndSettings)
{
    GameObject* holder = MakeObject("Holder");
    Animation* animation = dynamic_cast<Animation*>(AddComponentByClassName(*holder, "Animation", nullptr));
    ASSERT_NE(animation, nullptr);
    AnimationClip* a = MakeClip("A");
    AnimationClip* b = MakeClip("B");
    animation->AddClip(a, "A");
    animation->AddClip(b, "B");
    animation->SetDefaultClip(b->GetInstanceID());
    animation->SetWrapMode(kWrapPingPong);
    animation->SetPlayAutomatically(false);
    animation->SetAnimatePhysics(true);
    animation->SetCullingType(1);

    MemoryStreamBytes written;
    WriteObjectToMemory(*animation, written, 0);
    Bytes tail;
    // A reference takes two integers. In this stream the first one holds the instance ID and the
    // second one is zero.
    tail.U32(static_cast<uint32_t>(b->GetInstanceID()));
    tail.U32(0);
    tail.U32(2);
    for (AnimationClip* clip : {a, b})
    {
        tail.U32(static_cast<uint32_t>(clip->GetInstanceID()));
        tail.U32(0);
    }
    tail.U32(kWrapPingPong);
    tail.U8(0); // m_PlayAutomatically
    tail.U8(1); // m_AnimatePhysics
    tail.Align();
    tail.U32(1);
    // Without this, the subtraction below could point ahead of the start of the stream.
    ASSERT_GE(written.size(), tail.data.size());
    // Only the last 40 bytes are compared: 12 for the default clip and the count, 16 for two
    // clips, 4 for the wrap mode, 4 for the padded flags and 4 for the culling type. What the
    // component stores ahead of them isn't covered here.
    EXPECT_EQ(std::vector<uint8_t>(written.end() - static_cast<long>(tail.data.size()), written.end()),
              std::vector<uint8_t>(tail.data.begin(), tail.data.end()));

    // Older culling codes read as "when visible".
    MemoryStreamBytes older = written;
    // The culling type is the last integer and its low byte comes first, so the fourth byte from
    // the end turns the stored 1 into 3.
    older[older.size() - 4] = 3;
    GameObject* other = MakeObject("Other");
    Animation* copy = dynamic_cast<Animation*>(AddComponentByClassName(*other, "Animation", nullptr));
    ASSERT_NE(copy, nullptr);
    ReadObjectFromMemory(*copy, older, 0);
    EXPECT_EQ(copy->GetCullingType(), 1);
    EXPECT_EQ(copy->GetClipIDs(), (std::vector<int32_t>{a->GetInstanceID(), b->GetInstanceID()}));
    EXPECT_EQ(copy->GetWrapMode(), kWrapPingPong);
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_FALSE(copy->GetPlayAutomatically());
}

TEST_F(AnimationClipStoredTest, ComponentsKeyedAtOtherTimesKeepTheirValues)
{
    AnimationClip* clip = MakeClip("Bob");
    AnimationCurve x = MakeCurve({{0.0f, -2.0f}, {2.0f, -2.0f}});
    AnimationCurve y = MakeLine(0.0f, 0.0f, 2.0f, 1.0f);
    // The point lies on the line from 0 to 1, so y keeps its shape and merely gains a key that x
    // doesn't have.
    y.AddKey(Keyframe(1.0f, 0.5f));
    clip->SetCurve("", 4, 0, "m_LocalPosition.x", &x);
    clip->SetCurve("", 4, 0, "m_LocalPosition.y", &y);
    // This refers to the keys inside the clip, so the z values set further down show through it.
    // Adding another position curve in between could move the curves and leave it dangling.
    const std::vector<Vector3Keyframe>& keys = clip->GetPositionCurves()[0].curve.keys;
    ASSERT_EQ(keys.size(), 3u); // the y key at 1 splits the x curve there
    // x has no key at 1, so its value there must be sampled from its own curve. A component left
    // at zero would make the motion jump between -2 and 0.
    EXPECT_FLOAT_EQ(keys[1].value.x, -2.0f);
    EXPECT_FLOAT_EQ(keys[1].value.y, 0.5f);
    const Vector3f at = EvaluateVector3Curve(clip->GetPositionCurves()[0].curve, 1.5f);
    EXPECT_NEAR(at.x, -2.0f, 1e-5f);

    // Later keys of a new component are read from it at the curve's own key times as well.
    AnimationCurve z = MakeLine(0.0f, 8.0f, 2.0f, 10.0f);
    clip->SetCurve("", 4, 0, "m_LocalPosition.z", &z);
    // z climbs from 8 to 10 in two seconds and has no key at 1, so the shared key there takes the
    // sampled value 9.
    EXPECT_NEAR(keys[1].value.z, 9.0f, 1e-5f);
}

namespace
{
MemoryStreamBytes ReadFixture(const std::string& path)
{
    // Binary mode keeps line-end translation away from the bytes. A file that can't be opened
    // gives an empty result and no error here; callers notice it when they compare sizes or
    // contents.
    std::ifstream in(path, std::ios::binary);
    return MemoryStreamBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(AnimationClipStoredTest, StoredFormsMatchStreamsWrittenWithPythonStruct)
{
    ASSERT_TRUE(KelvoTests::PythonHas("struct"));
    GameObject* holder = MakeObject("Holder");
    GameObject* target = MakeObject("Target");
    Animation* animation = dynamic_cast<Animation*>(AddComponentByClassName(*holder, "Animation", nullptr));
    ASSERT_NE(animation, nullptr);
    AnimationClip* a = MakeClip("A");
    AnimationClip* clip = MakeClip("Beacon");

    // The script only receives a directory and four instance IDs, so the values set from here on
    // must agree with those it writes itself. A change on one side needs the same change on the
    // other.
    QuaternionCurve spin;
    spin.path = "Spin";
    QuaternionKeyframe r0, r1;
    r1.time = 2.0f;
    r1.value = Quaternionf(0.0f, 1.0f, 0.0f, 0.0f);
    spin.curve.keys = {r0, r1};
    clip->AddRotationCurve(spin);
    Vector3Curve bob;
    Vector3Keyframe p0, p1;
    p0.value = Vector3f{-2.0f, 0.6f, 8.0f};
    p1.time = 1.0f;
    p1.value = Vector3f{-2.0f, 1.1f, 8.0f};
    // The slope matches the keys: y rises from 0.6 to 1.1 within one second, which is 0.5.
    p1.inSlope = p1.outSlope = Vector3f{0.0f, 0.5f, 0.0f};
    bob.curve.keys = {p0, p1};
    clip->AddPositionCurve(bob);
    AnimationCurve red;
    Keyframe k0(0.0f, 0.25f), k1(1.0f, 1.0f);
    k0.inSlope = 0.0f;
    k0.outSlope = 1.5f;
    k1.inSlope = 1.5f;
    k1.outSlope = 0.0f;
    red.AddKey(k0);
    red.AddKey(k1);
    // The two ends get different modes, so a swap of the two fields would show in the bytes.
    red.SetPreInfinity(kCurveWrapModeClamp);
    red.SetPostInfinity(kCurveWrapModeRepeat);
    clip->SetCurve("", 21, 0, "_Color.r", &red);
    PPtrCurve icon;
    icon.attribute = "m_Sprite";
    icon.path = "Icon";
    icon.classID = 212;
    icon.curve = {{0.5f, target->GetInstanceID()}};
    clip->AddPPtrCurve(icon);
    clip->SetSampleRate(30.0f);
    clip->SetWrapMode(kWrapLoop);
    AABBf bounds;
    bounds.m_Center = Vector3f{0.0f, 1.0f, 0.0f};
    bounds.m_Extent = Vector3f{0.5f, 1.0f, 0.5f};
    clip->SetBounds(bounds);
    AnimationEvent rise = MakeEvent(0.25f, "OnBeaconEvent");
    rise.data = "rise";
    AnimationEvent fall = MakeEvent(1.25f, "OnBeaconEvent");
    fall.data = "fall";
    fall.objectReferenceParameter = PPtr<Object>(target->GetInstanceID());
    // The float, integer and option fields hold different nonzero numbers, so fields that trade
    // places would change the stream.
    fall.floatParameter = 2.5f;
    fall.intParameter = 7;
    fall.messageOptions = 1;
    // The later event is added first. The stream is expected in order of time, so this also
    // depends on AddEvent sorting.
    clip->AddEvent(fall);
    clip->AddEvent(rise);

    animation->AddClip(a, "A");
    animation->AddClip(clip, "Beacon");
    animation->SetDefaultClip(clip->GetInstanceID());
    animation->SetWrapMode(kWrapPingPong);
    animation->SetPlayAutomatically(false);
    animation->SetAnimatePhysics(true);
    animation->SetCullingType(1);

    TestTempDir dir("movra-clip-streams");
    // The script is run through exec on its text, and the arguments follow as a list. Their order
    // is directory, holder, clip A, this clip, target.
    const KelvoTests::PythonResult made = KelvoTests::RunPython(
        "exec(open(\"" + std::string(MOVRA_SOURCE_DIR) +
            "/tests/Runtime/Animation/fixtures/clip_streams.py\").read())",
        {dir.Path(), std::to_string(holder->GetInstanceID()), std::to_string(a->GetInstanceID()),
         std::to_string(clip->GetInstanceID()), std::to_string(target->GetInstanceID())});
    ASSERT_EQ(made.status, 0) << made.output;

    MemoryStreamBytes written;
    WriteObjectToMemory(*clip, written, 0);
    const MemoryStreamBytes head = ReadFixture(dir / "clip-head.bytes");
    const MemoryStreamBytes tail = ReadFixture(dir / "clip-tail.bytes");
    Kelvo::memory::ChainedAllocator scratch;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::CreateClipMuscleConstant(scratch);
    const std::vector<uint8_t> muscleBytes = Kelvo::WriteClipMuscleConstant(*muscle, scratch);
    // With the sizes adding up, the ranges taken from both ends below stay inside the stream, and
    // exactly the muscle clip's length is left between them.
    ASSERT_EQ(written.size(), head.size() + muscleBytes.size() + tail.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(head.size())),
              std::vector<uint8_t>(head.begin(), head.end()));
    EXPECT_EQ(std::vector<uint8_t>(written.end() - static_cast<long>(tail.size()), written.end()),
              std::vector<uint8_t>(tail.begin(), tail.end()));

    // Python's stream (with the default muscle clip between its parts) reads back as the clip.
    MemoryStreamBytes stream = head;
    stream.insert(stream.end(), muscleBytes.begin(), muscleBytes.end());
    stream.insert(stream.end(), tail.begin(), tail.end());
    AnimationClip* read = MakeClip("Read");
    ReadObjectFromMemory(*read, stream, 0);
    read->OnAfterLoad(0);
    EXPECT_STREQ(read->GetName(), "Beacon");
    ASSERT_EQ(read->GetFloatCurves().size(), 1u);
    EXPECT_EQ(read->GetFloatCurves()[0].classID, 21);
    EXPECT_EQ(read->GetFloatCurves()[0].curve.GetPostInfinity(), kCurveWrapModeRepeat);
    ASSERT_EQ(read->GetEvents().size(), 2u);
    EXPECT_EQ(read->GetEvents()[1].intParameter, 7);
    // The rotation curve ends last, at 2. The event at 1.25 and the reference key at 0.5 both lie
    // before it.
    EXPECT_EQ(read->GetRange(), std::make_pair(0.0f, 2.0f));

    // A stream that ends inside the curves is refused whole.
    ReadObjectFromMemory(*read, ReadFixture(dir / "clip-truncated.bytes"), 0);
    EXPECT_TRUE(Logged("AnimationClip 'Beacon' could not be loaded: the stored data ends inside the clip."));
    EXPECT_TRUE(read->GetFloatCurves().empty());

    MemoryStreamBytes component;
    WriteObjectToMemory(*animation, component, 0);
    const MemoryStreamBytes expected = ReadFixture(dir / "animation.bytes");
    // Unlike the component test above, this compares the entire stream, including what comes ahead
    // of the animation settings.
    EXPECT_EQ(std::vector<uint8_t>(component.begin(), component.end()),
              std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST_F(AnimationClipStoredTest, AMuscleClipSizeBeyondTheRestOfTheRecordIsRefused)
{
    AnimationClip* clip = MakeClip("Wave");
    Kelvo::memory::ChainedAllocator scratch;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::CreateClipMuscleConstant(scratch);
    const std::vector<uint8_t> muscleBytes = Kelvo::WriteClipMuscleConstant(*muscle, scratch);
    ASSERT_TRUE(clip->SetMuscleClipStream(muscleBytes.data(), muscleBytes.size()));
    MemoryStreamBytes written;
    WriteObjectToMemory(*clip, written, 0);
    // Behind the name: type, flags, six curve counts, sample rate, wrap mode and bounds.
    const size_t at = 8 + 64;
    uint32_t stored;
    memcpy(&stored, written.data() + at, 4);
    // Proves that the offset points at the size field before anything is patched there.
    ASSERT_EQ(stored, muscleBytes.size());
    // Everything behind the size field, which is more than the muscle clip itself, because the
    // counts of the bindings and events follow it.
    const uint32_t left = static_cast<uint32_t>(written.size() - at - 4);

    const struct
    {
        uint32_t size;
        bool accepted;
    } cases[] = {{left, true}, {left + 1, false}, {0xFFFFFFF0u, false}};
    for (const auto& c : cases)
    {
        // The console is shared by the rounds, so a refusal from an earlier one could otherwise
        // count for this one.
        TestConsoleText().clear();
        MemoryStreamBytes patched = written;
        memcpy(patched.data() + at, &c.size, 4);
        AnimationClip* read = MakeClip("Read");
        ReadObjectFromMemory(*read, patched, 0);
        const std::string refusal = FormatString(
            "AnimationClip 'Wave' could not be loaded: its muscle clip of %u bytes is larger than the record.", c.size);
        // Comparing the two booleans checks both directions: a refused size must be reported, and
        // an accepted one must not be.
        EXPECT_EQ(Logged(refusal), !c.accepted) << c.size << ": " << TestConsoleText();
        // An accepted clip keeps the size as stored in the record, here the patched one, while a
        // refused one ends with zero and no muscle clip.
        EXPECT_EQ(read->GetMuscleClipSize(), c.accepted ? c.size : 0u) << c.size;
        EXPECT_EQ(read->GetMuscleClip() != nullptr, c.accepted) << c.size;
    }
}

TEST_F(AnimationClipStoredTest, TheTypeTreeIsTheStoredFormNodeForNode)
{
    AnimationClip* clip = MakeClip("Full");
    TypeTreeNode root;
    GenerateTypeTree(*clip, root, 0);
    const std::vector<ExpectedNode> expected = ParseExpectedTree(kClipTree);
    std::vector<std::pair<int, const TypeTreeNode*>> actual;
    FlattenTree(root, 0, expected, actual);
    // Equal lengths are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ExpectedNode& e = expected[i];
        const TypeTreeNode& n = *actual[i].second;
        SCOPED_TRACE("node " + std::to_string(i) + ": " + e.type + " " + e.name);
        EXPECT_EQ(actual[i].first, e.depth);
        EXPECT_EQ(n.m_Type, e.type);
        EXPECT_EQ(n.m_Name, e.name);
        EXPECT_EQ(n.m_Version, e.version);
        // 0x4000 is the align bit. It is checked both ways, so an align flag that the expectation
        // doesn't list fails as well.
        EXPECT_EQ((n.m_MetaFlag & 0x4000u) != 0, e.align);
        // Only the listed bits are required; further meta bits on the node go unnoticed.
        EXPECT_EQ(n.m_MetaFlag & e.flags, e.flags);
        EXPECT_EQ(n.m_IsArray != 0, n.m_Name == "Array");
    }

    // The tree walks a written clip with something in every vector to its last byte, and for
    // a compressed one too.
    clip->AddPositionCurve(MakeBob("Body"));
    clip->AddScaleCurve(MakeBob("Body"));
    QuaternionCurve turn;
    turn.path = "Head";
    QuaternionKeyframe a, b;
    b.time = 1.0f;
    turn.curve.keys = {a, b};
    clip->AddRotationCurve(turn);
    AnimationCurve line = MakeLine(0.0f, 0.0f, 1.0f, 1.0f);
    clip->SetCurve("Body", 23, 0, "m_Enabled", &line);
    PPtrCurve swap;
    swap.path = "Body";
    swap.attribute = "m_Sprite";
    swap.classID = 212;
    // An empty reference is enough, since what matters here is the number of bytes and not the
    // object.
    swap.curve.push_back(PPtrKeyframe{0.5f, 0});
    clip->AddPPtrCurve(swap);
    GenericBinding binding;
    binding.path = 7;
    binding.classID = 4;
    // Two elements show that the array repeats without gaps: 4 + 4 + 8 + 2 + 1 + 1 makes 20 bytes
    // each, already a multiple of four.
    clip->GetGenericBindings() = {binding, binding};
    clip->GetPPtrCurveMapping() = {0};
    clip->AddEvent(MakeEvent(0.5f, "OnStep"));
    for (bool compressed : {false, true})
    {
        clip->SetCompressed(compressed);
        MemoryStreamBytes written;
        WriteObjectToMemory(*clip, written, 0);
        std::vector<uint8_t> rewritten;
        std::string error;
        // The same tree is both source and target, so the conversion should change nothing. A node
        // that is missing, has the wrong width or lacks its align flag would shift the walk and
        // show up as an error or as different bytes.
        ASSERT_TRUE(ConvertToCurrentLayout(root, written.data(), written.size(), root, nullptr, 0, rewritten, error))
            << error;
        EXPECT_EQ(rewritten, std::vector<uint8_t>(written.begin(), written.end())) << "compressed " << compressed;
    }
}
