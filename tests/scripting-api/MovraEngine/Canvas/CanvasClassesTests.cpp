// The managed canvas classes over table-driven internal-call bodies: rect transforms are
// handles whose five values and children live in the table below (translation only), and
// the canvas renderer's bodies record what reached them.
#include <map>
#include <string>
#include <vector>

#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace CanvasClassesTests
{
using MovraEngine::CanvasRenderer;
using MovraEngine::Rect;
using MovraEngine::RectTransform;
using MovraEngine::RectTransformUtility;
using MovraEngine::Transform;
using MovraEngine::UIVertex;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Stands in for the native side of one rect transform. The defaults give a centred 100 by 100
// rectangle, which GetRect reports as running from -50 to 50 on both axes; the expected numbers in
// the tests rest on that.
struct RectRecord
{
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    // Used by the point conversions as a plain offset. It is independent of anchoredPosition, so
    // setting one leaves the other unchanged.
    Vector3 position{0, 0, 0};
    Transform* parent = nullptr;
    std::vector<Transform*> children;
};

struct State
{
    // Keyed by the address of the managed object. References into a std::map stay valid when other
    // entries are added, so a test may hold a record while more rects are created.
    std::map<tressel::Object*, RectRecord> rects;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // Receives one entry per call that reaches a vertex body, which lets a test check the number
    // of calls as well as the count passed.
    std::vector<int32_t> vertexCounts;
};

// The state is built on first use and shared by the installed bodies and the tests; the fixture
// replaces its contents before each test.
State& Fakes()
{
    static State state;
    return state;
}

// Only the address matters: it gives handles a non-null native pointer. All handles share it, so
// it cannot tell objects apart.
int g_NativeStandIn = 0;
int32_t g_NextInstanceID = 5000;

// Raises a managed null reference for a null object or one without a native pointer. Any other
// object gets its record, and a first access creates one with the default values.
RectRecord& RecordOf(tressel::Object* self)
{
    auto* object = static_cast<MovraEngine::Object*>(self);
    if (object == nullptr || object->m_CachedPtr == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return Fakes().rects[self];
}

template <class T>
T* MakeHandle()
{
    auto* object = static_cast<MovraEngine::Object*>(tressel::NewObject(tressel::ClassOf<T>()));
    tressel::NewGCHandle(object);
    object->m_InstanceID = g_NextInstanceID++;
    // Without this pointer the handle would count as destroyed: RecordOf would raise on it and
    // CompareObjects would treat it as null.
    object->m_CachedPtr = &g_NativeStandIn;
    return static_cast<T*>(object);
}

// Links both directions, since the parent lookup and the child lookups read different fields. A
// null parent makes a root.
RectTransform* MakeRect(RectTransform* parent)
{
    RectTransform* rect = MakeHandle<RectTransform>();
    RecordOf(rect).parent = parent;
    if (parent != nullptr)
        RecordOf(parent).children.push_back(rect);
    return rect;
}

// --- Bodies ---
bool CompareObjects(MovraEngine::Object* lhs, MovraEngine::Object* rhs)
{
    // An object without a native pointer counts as null. Two such operands are equal, one against
    // a live object is not, and two live ones are compared by identity.
    const bool lhsNull = lhs == nullptr || lhs->m_CachedPtr == nullptr;
    const bool rhsNull = rhs == nullptr || rhs->m_CachedPtr == nullptr;
    if (lhsNull || rhsNull)
        return lhsNull && rhsNull;
    return lhs == rhs;
}
// Level 2 is filed as an error and any other level as a warning.
void DebugLog(int32_t level, tressel::String* message, MovraEngine::Object*)
{
    (level == 2 ? Fakes().errors : Fakes().warnings).push_back(tressel::StringToUtf8(message));
}
// The member pointer is a template argument, so one body serves all five Vector2 properties and
// each instantiation is still a distinct function that can be installed.
template <Vector2 RectRecord::*Member>
void GetValue(RectTransform* self, Vector2& value)
{
    value = RecordOf(self).*Member;
}
template <Vector2 RectRecord::*Member>
void SetValue(RectTransform* self, Vector2& value)
{
    RecordOf(self).*Member = value;
}
// The rectangle is expressed relative to the pivot: with pivot 0.5 and size 100 it starts at -50.
// Its size is sizeDelta alone; anchors and parent size play no part.
void GetRect(RectTransform* self, Rect& value)
{
    const RectRecord& r = RecordOf(self);
    value = Rect(-r.pivot.x * r.sizeDelta.x, -r.pivot.y * r.sizeDelta.y, r.sizeDelta.x, r.sizeDelta.y);
}
Transform* GetParent(Transform* self) { return RecordOf(self).parent; }
int32_t ChildCount(Transform* self) { return static_cast<int32_t>(RecordOf(self).children.size()); }
// The checked access throws for an index out of range, including a negative one, which the cast
// turns into a very large value.
Transform* GetChild(Transform* self, int32_t index) { return RecordOf(self).children.at(static_cast<size_t>(index)); }
Vector3 TransformPoint(Transform* self, Vector3& p)
{
    const Vector3& o = RecordOf(self).position;
    return Vector3(p.x + o.x, p.y + o.y, p.z + o.z);
}
Vector3 InverseTransformPoint(Transform* self, Vector3& p)
{
    const Vector3& o = RecordOf(self).position;
    return Vector3(p.x - o.x, p.y - o.y, p.z - o.z);
}
void GetPosition(Transform* self, Vector3& value) { value = RecordOf(self).position; }
// The identity rotation keeps every rect's plane facing along z, which the ray test relies on.
void GetRotation(Transform*, MovraEngine::Quaternion& value) { value = MovraEngine::Quaternion(0, 0, 0, 1); }
void SetVerticesInternal(CanvasRenderer*, tressel::Object* list)
{
    Fakes().vertexCounts.push_back(tressel::ListCount(static_cast<tressel::List<UIVertex>*>(list)));
}
// Records the size argument, not the array's length, because the vertex test passes counts far
// larger than its four-element array.
void SetVerticesInternalArray(CanvasRenderer*, tressel::ArrayOf<UIVertex>*, int32_t size)
{
    Fakes().vertexCounts.push_back(size);
}

// Adjacent string literals join, so the name becomes "MovraEngine." plus the member; the body is
// wrapped as an internal call.
#define FAKE(name, body) {"MovraEngine." name, tressel::InternalCallOf<&body>()}
// Nothing reads the flag; its initialiser exists to run the registration and then install the
// bodies during static initialisation, ahead of the tests.
const bool s_Installed = [] {
    MovraEngine::RegisterMovraEngineCanvas();
    EngineApiTests::InstallBodiesBeforeStart({
        FAKE("Object::CompareBaseObjectsInternal", CompareObjects),
        FAKE("Debug::Internal_Log", DebugLog),
        FAKE("RectTransform::INTERNAL_get_anchorMin", GetValue<&RectRecord::anchorMin>),
        FAKE("RectTransform::INTERNAL_set_anchorMin", SetValue<&RectRecord::anchorMin>),
        FAKE("RectTransform::INTERNAL_get_anchorMax", GetValue<&RectRecord::anchorMax>),
        FAKE("RectTransform::INTERNAL_set_anchorMax", SetValue<&RectRecord::anchorMax>),
        FAKE("RectTransform::INTERNAL_get_anchoredPosition", GetValue<&RectRecord::anchoredPosition>),
        FAKE("RectTransform::INTERNAL_set_anchoredPosition", SetValue<&RectRecord::anchoredPosition>),
        FAKE("RectTransform::INTERNAL_get_sizeDelta", GetValue<&RectRecord::sizeDelta>),
        FAKE("RectTransform::INTERNAL_set_sizeDelta", SetValue<&RectRecord::sizeDelta>),
        FAKE("RectTransform::INTERNAL_get_pivot", GetValue<&RectRecord::pivot>),
        FAKE("RectTransform::INTERNAL_set_pivot", SetValue<&RectRecord::pivot>),
        FAKE("RectTransform::INTERNAL_get_rect", GetRect),
        FAKE("Transform::get_parentInternal", GetParent),
        FAKE("Transform::get_childCount", ChildCount),
        FAKE("Transform::GetChild", GetChild),
        FAKE("Transform::INTERNAL_CALL_TransformPoint", TransformPoint),
        FAKE("Transform::INTERNAL_CALL_InverseTransformPoint", InverseTransformPoint),
        FAKE("Transform::INTERNAL_get_position", GetPosition),
        FAKE("Transform::INTERNAL_get_rotation", GetRotation),
        FAKE("CanvasRenderer::SetVerticesInternal", SetVerticesInternal),
        FAKE("CanvasRenderer::SetVerticesInternalArray", SetVerticesInternalArray),
    });
    return true;
}();

class CanvasClassesTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // Clears records, logs and counts together, so no test sees what an earlier one left. This
        // follows the base set-up.
        Fakes() = State();
    }
};

tressel::ArrayOf<Vector3>* Corners(int n)
{
    return tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), n);
}

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// With the default rect the local corners lie at 50 on either side of the origin. After the move
// to (10, 20, 5) the lower left becomes (-50 + 10, -50 + 20, 0 + 5), which is (-40, -30, 5).
TEST_F(CanvasClassesTest, CornersRunFromLowerLeftClockwise)
{
    RectTransform* rect = MakeRect(nullptr);
    tressel::ArrayOf<Vector3>* corners = Corners(4);
    rect->FillLocalCorners(corners);
    ExpectVector(corners->Items()[0], -50, -50, 0);
    ExpectVector(corners->Items()[1], -50, 50, 0);
    ExpectVector(corners->Items()[2], 50, 50, 0);
    ExpectVector(corners->Items()[3], 50, -50, 0);
    RecordOf(rect).position = Vector3(10, 20, 5);
    rect->FillWorldCorners(corners);
    ExpectVector(corners->Items()[0], -40, -30, 5);
    ExpectVector(corners->Items()[2], 60, 70, 5);

    // Both unsuitable arguments, an array of three and a null, are refused with a logged error
    // rather than an exception. The two messages differ, and the short array keeps its zeros.
    tressel::ArrayOf<Vector3>* shortArray = Corners(3);
    rect->FillLocalCorners(shortArray);
    rect->FillWorldCorners(nullptr);
    EXPECT_EQ(Fakes().errors.size(), 2u);
    EXPECT_NE(Fakes().errors[0], Fakes().errors[1]);
    ExpectVector(shortArray->Items()[0], 0, 0, 0);
}

TEST_F(CanvasClassesTest, PlacingAtAParentEdgeSetsAnchorsSizeAndPosition)
{
    struct Case
    {
        RectTransform::ParentEdge edge;
        int axis;
        float anchor, anchored;
    } cases[] = {{RectTransform::ParentEdge::Right, 0, 1, -50},
                 {RectTransform::ParentEdge::Left, 0, 0, 50},
                 {RectTransform::ParentEdge::Top, 1, 1, -50},
                 {RectTransform::ParentEdge::Bottom, 1, 0, 50}};
    for (const Case& c : cases)
    {
        RectTransform* rect = MakeRect(nullptr);
        // The inset is 10 and the size 80. With a centred pivot the left edge gives 10 + 80 * 0.5
        // = 50, and the right edge gives the same distance negated.
        rect->PlaceAtParentEdge(static_cast<int32_t>(c.edge), 10, 80);
        const RectRecord& r = RecordOf(rect);
        EXPECT_FLOAT_EQ(r.anchorMin.GetByIndex(c.axis), c.anchor);
        EXPECT_FLOAT_EQ(r.anchorMax.GetByIndex(c.axis), c.anchor);
        EXPECT_FLOAT_EQ(r.sizeDelta.GetByIndex(c.axis), 80);
        EXPECT_FLOAT_EQ(r.anchoredPosition.GetByIndex(c.axis), c.anchored);
        EXPECT_FLOAT_EQ(r.sizeDelta.GetByIndex(1 - c.axis), 100) << "the other axis is left alone";
    }
}

TEST_F(CanvasClassesTest, SizingWithCurrentAnchorsSubtractsTheParentSpan)
{
    RectTransform* parent = MakeRect(nullptr);
    RecordOf(parent).sizeDelta = Vector2(400, 300);
    RectTransform* child = MakeRect(parent);
    RecordOf(child).anchorMin = Vector2(0, 0);
    RecordOf(child).anchorMax = Vector2(0.5f, 1);
    child->SetSizeWithCurrentAnchors(0, 250);
    child->SetSizeWithCurrentAnchors(1, 250);
    // The anchors span half of the parent's 400, so 250 - 200 leaves 50. On the other axis they
    // span all 300, and 250 - 300 gives -50; a negative size delta is valid.
    EXPECT_FLOAT_EQ(RecordOf(child).sizeDelta.x, 50);
    EXPECT_FLOAT_EQ(RecordOf(child).sizeDelta.y, -50);
    // Without a rect parent the span counts as nothing.
    RectTransform* lone = MakeRect(nullptr);
    lone->SetSizeWithCurrentAnchors(0, 70);
    EXPECT_FLOAT_EQ(RecordOf(lone).sizeDelta.x, 70);
    // Axis 2 does not exist on a Vector2, so the call has to raise.
    EXPECT_NE(EngineApiTests::Raised([&] { lone->SetSizeWithCurrentAnchors(2, 1); }), "");
}

TEST_F(CanvasClassesTest, FlippingWithKeptPositioningFlipsChildrenFully)
{
    RectTransform* top = MakeRect(nullptr);
    RectTransform* child = MakeRect(top);
    RecordOf(top).pivot = Vector2(0.2f, 0.5f);
    RecordOf(top).anchoredPosition = Vector2(30, 0);
    RecordOf(child).pivot = Vector2(0.25f, 0.5f);
    RecordOf(child).anchoredPosition = Vector2(12, 4);
    RecordOf(child).anchorMin = Vector2(0.1f, 0);
    RecordOf(child).anchorMax = Vector2(0.3f, 1);
    // The first flag keeps the position of the rect itself, while the second carries the flip to
    // its children, whose positions are mirrored in full.
    RectTransformUtility::FlipLayoutOnAxis(top, 0, true, true);
    EXPECT_FLOAT_EQ(RecordOf(top).pivot.x, 0.8f);
    EXPECT_FLOAT_EQ(RecordOf(top).anchoredPosition.x, 30) << "kept positioning";
    EXPECT_FLOAT_EQ(RecordOf(child).pivot.x, 0.75f);
    EXPECT_FLOAT_EQ(RecordOf(child).anchoredPosition.x, -12);
    // Mirroring also swaps the two anchors: the new minimum is 1 - 0.3 and the new maximum 1 -
    // 0.1, so the minimum stays the smaller one.
    EXPECT_FLOAT_EQ(RecordOf(child).anchorMin.x, 0.7f);
    EXPECT_FLOAT_EQ(RecordOf(child).anchorMax.x, 0.9f);

    // Swapping axes turns the child's pivot (0.75, 0.5) into (0.5, 0.75) and its position (-12, 4)
    // into (4, -12).
    RectTransformUtility::FlipLayoutAxes(child, false, false);
    EXPECT_FLOAT_EQ(RecordOf(child).pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(RecordOf(child).pivot.y, 0.75f);
    EXPECT_FLOAT_EQ(RecordOf(child).anchoredPosition.x, 4);
    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true);
}

TEST_F(CanvasClassesTest, WithoutACameraTheRayStartsAtMinusOneHundred)
{
    const MovraEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2(3, 4));
    ExpectVector(ray.m_Origin, 3, 4, -100);
    ExpectVector(ray.m_Direction, 0, 0, 1);
    RectTransform* rect = MakeRect(nullptr);
    RecordOf(rect).position = Vector3(10, 10, 0);
    Vector3 world;
    // The ray runs along z and meets the plane z = 0 at (3, 4, 0). The rect's own x and y do not
    // matter here, but they are subtracted for the local point: 3 - 10 = -7 and 4 - 10 = -6.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2(3, 4), nullptr, world));
    ExpectVector(world, 3, 4, 0);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(3, 4), nullptr, local));
    EXPECT_FLOAT_EQ(local.x, -7);
    EXPECT_FLOAT_EQ(local.y, -6);
    // A plane behind the ray's origin is missed.
    RecordOf(rect).position = Vector3(0, 0, -200);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2(3, 4), nullptr, world));
    // A miss also resets the output, which still held (3, 4, 0) from the earlier hit.
    ExpectVector(world, 0, 0, 0);
    const Vector2 swapped = RectTransformUtility::SwapXY(Vector2(1, 2));
    EXPECT_FLOAT_EQ(swapped.x, 2);
}

TEST_F(CanvasClassesTest, MoreThan65535VerticesAreRefusedWithAWarning)
{
    CanvasRenderer* renderer = MakeHandle<CanvasRenderer>();
    struct Case
    {
        int32_t count;
        int32_t sent;
    } cases[] = {{65536, 0}, {65535, 65535}, {4, 4}};
    // The rows lie on both sides of the limit: 65535 passes whole and 65536 is refused.
    for (const Case& c : cases)
    {
        auto* list = tressel::NewList<UIVertex>();
        for (int32_t i = 0; i < c.count; ++i)
            tressel::ListAdd(list, MovraEngine::UIVertexDefaults::SimpleVert());
        Fakes().vertexCounts.clear();
        renderer->SetVertices(list);
        // A refused list still makes exactly one native call, with a count of zero, and the
        // caller's own list is emptied.
        ASSERT_EQ(Fakes().vertexCounts.size(), 1u);
        EXPECT_EQ(Fakes().vertexCounts[0], c.sent) << c.count;
        EXPECT_EQ(tressel::ListCount(list), c.sent) << "the caller's list";

        Fakes().vertexCounts.clear();
        renderer->SetVertices(tressel::NewArrayOf<UIVertex>(tressel::ClassOf<UIVertex>(), 4), c.count);
        EXPECT_EQ(Fakes().vertexCounts.at(0), c.sent) << c.count;
    }
    // Only the 65536 row warns, once through the list and once through the array.
    ASSERT_EQ(Fakes().warnings.size(), 2u);
    EXPECT_NE(Fakes().warnings[0].find("65535"), std::string::npos) << Fakes().warnings[0];
    EXPECT_NE(EngineApiTests::Raised([&] { renderer->SetVertices(static_cast<tressel::List<UIVertex>*>(nullptr)); }),
              "");
}

struct CanvasListener : tressel::Object
{
    // Lives outside the fixture's state, so the test that uses it clears it first.
    static inline std::vector<int> s_Calls;
    static void First() { s_Calls.push_back(1); }
    static void Second() { s_Calls.push_back(2); }
};
tressel::ClassDef<CanvasListener> s_CanvasListener(EngineApiTests::kGameImage, "Game", "CanvasListener",
                                                   [](tressel::ClassBuilder<CanvasListener>& c) {
    c.Method<&CanvasListener::First>("First");
    c.Method<&CanvasListener::Second>("Second");
});

// The delegate has no target object because the listener methods are static; the name must match
// one registered above.
MovraEngine::Canvas::WillRenderCanvases* ListenerDelegate(const char* name)
{
    tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<CanvasListener>(), name, 0);
    return static_cast<MovraEngine::Canvas::WillRenderCanvases*>(
        tressel::CreateDelegate(tressel::ClassOf<MovraEngine::Canvas::WillRenderCanvases>(), nullptr, method.method));
}

TEST_F(CanvasClassesTest, WillRenderCallsSubscribersInOrder)
{
    using MovraEngine::Canvas;
    CanvasListener::s_Calls.clear();
    Canvas::UpdateCanvasesNow();
    EXPECT_TRUE(CanvasListener::s_Calls.empty());
    Canvas::WillRenderCanvases* first = ListenerDelegate("First");
    Canvas::WillRenderCanvases* second = ListenerDelegate("Second");
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(CanvasListener::s_Calls, (std::vector<int>{1, 2}));
    Canvas::remove_willRenderCanvases(first);
    // The immediate update raises the same event, so the remaining subscriber adds one more 2.
    Canvas::UpdateCanvasesNow();
    EXPECT_EQ(CanvasListener::s_Calls, (std::vector<int>{1, 2, 2}));
    Canvas::remove_willRenderCanvases(second);
    // Removing the last subscriber leaves a null delegate, the same state in which the first
    // update ran without calling anything.
    EXPECT_EQ(Canvas::willRenderCanvases, nullptr);
}

TEST(UIVertexDefaults, ThePlainVertexIsWhiteFacingTheViewer)
{
    const UIVertex v = MovraEngine::UIVertexDefaults::SimpleVert();
    EXPECT_EQ(v.color.r, 255);
    EXPECT_EQ(v.color.a, 255);
    EXPECT_FLOAT_EQ(v.normal.z, -1);
    EXPECT_FLOAT_EQ(v.tangent.x, 1);
    EXPECT_FLOAT_EQ(v.tangent.w, -1);
    static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes");
}

TEST(UIVertexDefaults, TheManagedStaticsAreSetByTheStaticConstructor)
{
    tressel::Class* vertexClass = tressel::ClassOf<UIVertex>();
    const struct
    {
        const char* name;
        bool isPublic;
    } kFields[] = {{"s_DefaultColor", false}, {"s_DefaultTangent", false}, {"simpleVert", true}};
    for (const auto& f : kFields)
    {
        const tressel::Field* field = tressel::FieldByName(vertexClass, f.name);
        ASSERT_NE(field, nullptr) << f.name;
        EXPECT_NE(field->attributes & tressel::kFieldStatic, 0) << f.name;
        // The masked bits are compared with the whole constant rather than with zero, so sharing
        // just some of its bits does not count as public.
        EXPECT_EQ((field->attributes & tressel::kFieldPublic) == tressel::kFieldPublic, f.isPublic) << f.name;
    }
    // These point at the live statics. The test overwrites them and then runs the static
    // constructor again, so the values checked afterwards must come from that call.
    auto* color = static_cast<MovraEngine::Color32*>(tressel::FieldByName(vertexClass, "s_DefaultColor")->staticAddress);
    auto* tangent = static_cast<MovraEngine::Vector4*>(tressel::FieldByName(vertexClass, "s_DefaultTangent")->staticAddress);
    auto* plain = static_cast<UIVertex*>(tressel::FieldByName(vertexClass, "simpleVert")->staticAddress);
    *color = MovraEngine::Color32(1, 2, 3, 4);
    *tangent = MovraEngine::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    *plain = UIVertex{};
    const tressel::Method* initialiser = tressel::FindMethod(vertexClass, ".cctor", 0).method;
    ASSERT_NE(initialiser, nullptr);
    tressel::Call(initialiser, nullptr);
    EXPECT_EQ(color->r, 255);
    EXPECT_EQ(color->a, 255);
    EXPECT_EQ(tangent->x, 1.0f);
    EXPECT_EQ(tangent->w, -1.0f);
    EXPECT_EQ(plain->normal.z, -1.0f);
    EXPECT_EQ(plain->color.g, 255);
    EXPECT_EQ(plain->tangent.w, -1.0f);
    EXPECT_EQ(plain->position.x, 0.0f);
    EXPECT_EQ(MovraEngine::UIVertexDefaults::SimpleVert().tangent.x, 1.0f) << "the native helpers read the statics";
}
} // namespace CanvasClassesTests
