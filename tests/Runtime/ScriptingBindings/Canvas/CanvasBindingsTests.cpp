// The canvas classes' internal calls reached by name as managed code reaches them, on real
// canvases, groups, renderers and rect transforms of the canvas module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "base/ThreadId.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
using InternalCallTests::Call;
using InternalCallTests::Raised;
using Obj = ScriptingObjectPtr;

// Raised() gives the exception's type, a colon, a space and its message; with an empty message the
// text ends after the space.
const char* const kNullReference = "NullReferenceException: ";

// Runs once before the tests of the whole program: first the native classes, then the managed
// classes and the bodies of the internal calls, then the engine assembly, and last the managers
// and the screen the canvases need.
class CanvasBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Makes the thread that runs the tests count as the main thread before any class or object
        // is set up.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClass();
            RegisterShaderClass();
            RegisterMaterialClass();
            RegisterCameraClass();
            UI::RegisterCanvasClasses();
        });
        // The managed classes are registered before the bindings, and the assembly starts when
        // both are in place. Keep new registrations above StartEngineAssemblyForTests().
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::RegisterMovraEngineCanvas();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterCanvasBindings();
        StartEngineAssemblyForTests();
        // The managers are shared by the whole program, so each is made just when none is there
        // yet; one that another environment has made is kept.
        if (GetTagManagerPtr() == nullptr)
            SetManagerInTable(kTagManager, ProduceObject(TagManager::kClassId, 0, 40, kCreateObjectDefault));
        if (GetScreenManagerPtr() == nullptr)
            CreateScreenManager();
        // The overlay root takes its size from this screen, and the screen point test picks its
        // inside and outside points to suit 1136 by 640.
        UpdateScreenState(1136, 640, 3);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new CanvasBindingsEnvironment);

// Looks for exactly class T, so a component of a derived class does not count. The result is null
// when there is no match; `go` itself must not be null.
template <class T>
T* ComponentOf(GameObject* go)
{
    return dynamic_cast<T*>(go->FindComponentExact(T::kClassId));
}

// An overlay canvas "root" holding a nested canvas, a group and a renderer with a quad.
class CanvasBindingsTest : public ::testing::Test
{
protected:
    // Builds root with the children nested and group, and item below group. The nested canvas
    // serves the tests of values that live on the root, and item is the renderer whose `this` most
    // renderer calls use.
    void SetUp() override
    {
        root = Make("root", nullptr, "Canvas");
        canvas = ComponentOf<UI::Canvas>(root);
        canvas->SetRenderMode(UI::kScreenSpaceOverlay);
        nestedObject = Make("nested", root, "Canvas");
        nested = ComponentOf<UI::Canvas>(nestedObject);
        GameObject* groupObject = Make("group", root, "CanvasGroup");
        group = ComponentOf<UI::CanvasGroup>(groupObject);
        item = Make("item", groupObject, "CanvasRenderer");
        renderer = ComponentOf<UI::CanvasRenderer>(item);
        material = Material::Produce(kCreateObjectDefault);
    }
    void TearDown() override
    {
        // Roots go in reverse order of creation, each with its children. The material is destroyed
        // after them, when no renderer is left that could still name it.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            DestroyGameObjectHierarchy(**it);
        DestroyObjectNoChecks(material);
    }

    // Makes an object with a RectTransform and one more component. Just the parentless objects are
    // listed in `roots`; a child goes with its parent's hierarchy, so listing it too would destroy
    // it twice.
    GameObject* Make(const char* name, GameObject* parent, const char* component)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", component, nullptr);
        if (parent != nullptr)
            GetTransformOf(go)->SetParent(GetTransformOf(parent), kLocalPositionStays);
        else
            roots.push_back(go);
        return go;
    }
    // Null if the object has a plain Transform, as the camera objects in the tests below do.
    static UI::RectTransform* RT(GameObject* go) { return dynamic_cast<UI::RectTransform*>(GetTransformOf(go)); }
    // The managed object that stands for a native one, which is what the internal calls expect as
    // `this` and as object arguments.
    static Obj W(::Object* object) { return GetScriptingWrapper(object); }

    std::vector<GameObject*> roots;
    GameObject* root = nullptr;
    GameObject* nestedObject = nullptr;
    GameObject* item = nullptr;
    UI::Canvas* canvas = nullptr;
    UI::Canvas* nested = nullptr;
    UI::CanvasGroup* group = nullptr;
    UI::CanvasRenderer* renderer = nullptr;
    // Belongs to the fixture. Several tests also pass it as a live object of the wrong class, to
    // show that a binding checks the class and not just for null.
    Material* material = nullptr;
};

// Managed UIVertex records of a quad at the origin, 10 units wide.
std::vector<UIVertex> QuadVertices()
{
    // The corners run (0, 0), (0, 10), (10, 10), (10, 0), so vertex 2 is the corner at (10, 10)
    // that the vertex test reads back.
    std::vector<UIVertex> v(4);
    const float xs[4] = {0, 0, 10, 10};
    const float ys[4] = {0, 10, 10, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        v[i].position = Vector3f(xs[i], ys[i], 0);
        v[i].color = ColorRGBA32(255, 255, 255, 255);
    }
    return v;
}

// Fills a managed array with the bytes of native vertices, which works because both UIVertex types
// share one layout and size. Element i gets corner i % 4, so a length of 8 holds the same quad
// twice.
ScriptingArrayPtr ManagedVertices(int length)
{
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<MovraEngine::UIVertex>(), length);
    const std::vector<UIVertex> quad = QuadVertices();
    for (int i = 0; i < length; ++i)
        std::memcpy(ScriptApi::ArrayElementAddress(array, i, sizeof(UIVertex)), &quad[static_cast<size_t>(i % 4)],
                    sizeof(UIVertex));
    return array;
}
} // namespace

TEST(CanvasBindings, EveryCanvasInternalCallHasABody)
{
    // The closing "::" keeps "MovraEngine.Canvas::" from also matching CanvasGroup or
    // CanvasRenderer, so a name is counted under one prefix at most.
    const char* const prefixes[] = {"MovraEngine.Canvas::", "MovraEngine.CanvasGroup::", "MovraEngine.CanvasRenderer::",
                                    "MovraEngine.RectTransform::", "MovraEngine.RectTransformUtility::"};
    int names = 0;
    for (size_t i = 0; i < GetInternalCallCount(); ++i)
    {
        const std::string name = GetInternalCallName(i);
        for (const char* prefix : prefixes)
        {
            // With a start position of 0, rfind() can match only at the front, which makes this a
            // "starts with" test.
            if (name.rfind(prefix, 0) != 0)
                continue;
            ++names;
            // A failed EXPECT lets the loop run on, so one run lists every name that lacks a body.
            EXPECT_TRUE(InternalCallHasBody(name.c_str())) << name;
        }
    }
    // Catches calls that vanish from the registry, which the loop alone would not notice. Adding
    // or removing a canvas call means changing this number.
    EXPECT_EQ(names, 38);
}

TEST_F(CanvasBindingsTest, AMissingOrWrongClassThisRaisesANullReferenceWithAnEmptyMessage)
{
    // Targets and sources for the arguments passed by reference. The lambdas below capture them by
    // reference, so they have to live as long as `members`.
    Vector2f v(1, 1);
    Rectf r;
    const ColorRGBAf white(1, 1, 1, 1);
    // Each instance member with a null `this`, then with an object of another class.
    const std::vector<std::pair<const char*, std::function<void(Obj)>>> members = {
        {"Canvas::get_renderMode", [](Obj self) { Call<int32_t>("MovraEngine.Canvas::get_renderMode", self); }},
        {"Canvas::get_worldCamera", [](Obj self) { Call<Obj>("MovraEngine.Canvas::get_worldCamera", self); }},
        {"Canvas::set_scaleFactor", [](Obj self) { Call<void>("MovraEngine.Canvas::set_scaleFactor", self, 2.0f); }},
        {"Canvas::get_renderOrder", [](Obj self) { Call<int32_t>("MovraEngine.Canvas::get_renderOrder", self); }},
        {"CanvasGroup::get_blocksRaycasts",
         [](Obj self) { Call<bool>("MovraEngine.CanvasGroup::get_blocksRaycasts", self); }},
        {"CanvasRenderer::INTERNAL_CALL_SetColor",
         [&](Obj self) { Call<void>("MovraEngine.CanvasRenderer::INTERNAL_CALL_SetColor", self, &white); }},
        {"CanvasRenderer::SetVerticesInternalArray",
         [](Obj self) {
             // The array is null and the count is -1, yet the exception expected is the one about
             // the missing object.
             Call<void>("MovraEngine.CanvasRenderer::SetVerticesInternalArray", self, ScriptingArrayPtr(nullptr), -1);
         }},
        {"CanvasRenderer::Clear", [](Obj self) { Call<void>("MovraEngine.CanvasRenderer::Clear", self); }},
        {"RectTransform::INTERNAL_get_rect",
         [&](Obj self) { Call<void>("MovraEngine.RectTransform::INTERNAL_get_rect", self, &r); }},
        {"RectTransform::INTERNAL_set_pivot",
         [&](Obj self) { Call<void>("MovraEngine.RectTransform::INTERNAL_set_pivot", self, &v); }},
    };
    // A live wrapper of another class: the calls must refuse it the same way as null instead of
    // treating it as a canvas object.
    Obj wrongClass = W(material);
    for (const auto& member : members)
    {
        // A lambda may not capture a structured binding in clang 14.
        const auto& name = member.first;
        const auto& call = member.second;
        EXPECT_EQ(Raised([&] { call(nullptr); }), kNullReference) << name;
        EXPECT_EQ(Raised([&] { call(wrongClass); }), kNullReference) << name << " on a material";
    }
}

TEST_F(CanvasBindingsTest, RectTransformSettersIgnoreChangesWithinTheTolerance)
{
    // `stored` tells whether the second value should replace the first or be dropped as too small
    // a change.
    struct Case
    {
        const char* setter;
        const char* getter;
        Vector2f start;
        Vector2f value;
        bool stored;
    };
    // Small values use a tolerance of about 0.0001: 0.5 to 0.50007 moves by 0.00007 and is
    // dropped, while 100 to 100.001 moves by 0.001 and is stored. A change in one component is
    // enough to store the pair, as 100 to 99.9 in y shows. At 200,000 a step of 0.1 is still below
    // the relative limit.
    const Case cases[] = {
        {"INTERNAL_set_sizeDelta", "INTERNAL_get_sizeDelta", {100, 100}, {100.00005f, 100}, false},
        {"INTERNAL_set_sizeDelta", "INTERNAL_get_sizeDelta", {100, 100}, {100.001f, 100}, true},
        {"INTERNAL_set_sizeDelta", "INTERNAL_get_sizeDelta", {100, 100}, {100, 99.9f}, true},
        {"INTERNAL_set_anchorMin", "INTERNAL_get_anchorMin", {0.5f, 0.5f}, {0.50007f, 0.5f}, false},
        {"INTERNAL_set_anchorMin", "INTERNAL_get_anchorMin", {0.5f, 0.5f}, {0.5f, 0.5001f}, true},
        {"INTERNAL_set_anchorMax", "INTERNAL_get_anchorMax", {0.5f, 0.5f}, {0.49993f, 0.5f}, false},
        {"INTERNAL_set_anchoredPosition", "INTERNAL_get_anchoredPosition", {0, 0}, {0.00007f, -0.00007f}, false},
        {"INTERNAL_set_anchoredPosition", "INTERNAL_get_anchoredPosition", {0, 0}, {0, 0.0001f}, true},
        // Relative tolerance for large values: 1e-6 of 200,000 is 0.2.
        {"INTERNAL_set_anchoredPosition", "INTERNAL_get_anchoredPosition", {200000, 0}, {200000.1f, 0}, false},
        {"INTERNAL_set_pivot", "INTERNAL_get_pivot", {0.5f, 0.5f}, {0, 1}, true},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so no value from the case before is left in the transform.
        GameObject* go = Make("placed", root, "CanvasRenderer");
        Obj self = W(RT(go));
        const std::string setter = std::string("MovraEngine.RectTransform::") + c.setter;
        const std::string getter = std::string("MovraEngine.RectTransform::") + c.getter;
        // The start value goes through the same tolerance, so it must equal the transform's
        // present value or lie clearly away from it. The ASSERT below stops the test if it did not
        // arrive.
        Call<void>(setter.c_str(), self, &c.start);
        Vector2f read;
        Call<void>(getter.c_str(), self, &read);
        ASSERT_EQ(read, c.start) << c.setter;
        Call<void>(setter.c_str(), self, &c.value);
        Call<void>(getter.c_str(), self, &read);
        // Compared exactly: a dropped change must leave the old value as it was, not blend the
        // two.
        EXPECT_EQ(read, c.stored ? c.value : c.start) << c.setter << " (" << c.value.x << ", " << c.value.y << ")";
    }
}

TEST_F(CanvasBindingsTest, AStoredSizeReachesTheRectangle)
{
    GameObject* go = Make("sized", root, "CanvasRenderer");
    Obj self = W(RT(go));
    const Vector2f size(40, 20);
    Call<void>("MovraEngine.RectTransform::INTERNAL_set_sizeDelta", self, &size);
    Rectf rect;
    Call<void>("MovraEngine.RectTransform::INTERNAL_get_rect", self, &rect);
    // The rectangle is relative to the pivot, here in the middle: x is -0.5 * 40 = -20 and y is
    // -0.5 * 20 = -10.
    EXPECT_EQ(rect, Rectf(-20, -10, 40, 20));
    const Vector2f pivot(0, 0);
    Call<void>("MovraEngine.RectTransform::INTERNAL_set_pivot", self, &pivot);
    Call<void>("MovraEngine.RectTransform::INTERNAL_get_rect", self, &rect);
    // With the pivot in the corner both offsets become 0 and the size stays, which also shows that
    // the rectangle follows a pivot change without a new size.
    EXPECT_EQ(rect, Rectf(0, 0, 40, 20));
}

TEST_F(CanvasBindingsTest, ScaleFactorAndPixelsPerUnitGoToTheRootClampedAndNaNIgnored)
{
    struct Case
    {
        const char* value;
        float set;
        float expected;
    };
    // The order of the rows matters. NaN must leave the value alone, so its expected 0.0001 is
    // what the -3 row before it stored; moved behind the 2 row it would have to expect 2.
    const Case cases[] = {
        {"2", 2.0f, 2.0f},
        {"0", 0.0f, 0.0001f},
        {"-3", -3.0f, 0.0001f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0001f},
        {"0.5", 0.5f, 0.5f},
    };
    // Both properties follow the same rules, so one table serves the two pairs of calls.
    for (const char* property : {"scaleFactor", "referencePixelsPerUnit"})
    {
        const std::string set = std::string("MovraEngine.Canvas::set_") + property;
        const std::string get = std::string("MovraEngine.Canvas::get_") + property;
        for (const Case& c : cases)
        {
            // Set through the nested canvas: the root holds the value, the nested one reads it.
            Call<void>(set.c_str(), W(nested), c.set);
            // Checked on both canvases: the first read shows that the value went up to the root,
            // the second that the nested canvas does not keep one of its own.
            EXPECT_FLOAT_EQ(Call<float>(get.c_str(), W(canvas)), c.expected) << property << " " << c.value;
            EXPECT_FLOAT_EQ(Call<float>(get.c_str(), W(nested)), c.expected) << property << " " << c.value;
        }
    }
    EXPECT_TRUE(Call<bool>("MovraEngine.Canvas::get_isRootCanvas", W(canvas)));
    EXPECT_FALSE(Call<bool>("MovraEngine.Canvas::get_isRootCanvas", W(nested)));
}

TEST_F(CanvasBindingsTest, ACameraCanvasWhoseCameraWentAwayReportsOverlayAndNoCamera)
{
    GameObject* cameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    Camera* camera = ComponentOf<Camera>(cameraObject);
    canvas->SetRenderMode(UI::kScreenSpaceCamera);
    canvas->SetCamera(camera);
    // Mode and camera are set on the root but read through the nested canvas, so these getters
    // have to go up to the root.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Canvas::get_renderMode", W(nested)), UI::kScreenSpaceCamera);
    EXPECT_EQ(Call<Obj>("MovraEngine.Canvas::get_worldCamera", W(nested)), W(camera));
    // The canvas is not told to change its mode. The getters must notice by themselves that the
    // camera is gone.
    DestroyGameObjectHierarchy(*cameraObject);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Canvas::get_renderMode", W(nested)), UI::kScreenSpaceOverlay);
    EXPECT_EQ(Call<Obj>("MovraEngine.Canvas::get_worldCamera", W(canvas)), nullptr);
}

TEST_F(CanvasBindingsTest, OrderAndSortingValuesOfCanvases)
{
    canvas->SetSortingOrder(-5);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Canvas::get_sortingOrder", W(canvas)), -5);
    UI::CanvasManager* manager = UI::GetCanvasManager();
    ASSERT_NE(manager, nullptr);
    // Taken from the manager when the test runs, because the number of canvases depends on what
    // else is alive.
    const int listed = static_cast<int>(manager->GetCanvases().size());
    // A nested canvas does not draw on its own: it gets the list's length.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Canvas::get_renderOrder", W(nested)), listed);
    // A root canvas draws by itself, so its order is a place in the list and stays below the
    // length.
    EXPECT_LT(Call<int32_t>("MovraEngine.Canvas::get_renderOrder", W(canvas)), listed);
    canvas->SetPixelPerfect(true);
    EXPECT_TRUE(Call<bool>("MovraEngine.Canvas::get_pixelPerfect", W(nested))) << "inherited from the root";
    // With the override on, the nested canvas answers with its own setting, which nobody has
    // turned on, instead of the root's true.
    nested->SetOverridePixelPerfect(true);
    EXPECT_FALSE(Call<bool>("MovraEngine.Canvas::get_pixelPerfect", W(nested)));
}

TEST_F(CanvasBindingsTest, GroupFlagsReadBack)
{
    // The first three checks pin the state of a new group: interactable, blocking raycasts and not
    // ignoring its parents.
    EXPECT_TRUE(Call<bool>("MovraEngine.CanvasGroup::get_interactable", W(group)));
    EXPECT_TRUE(Call<bool>("MovraEngine.CanvasGroup::get_blocksRaycasts", W(group)));
    EXPECT_FALSE(Call<bool>("MovraEngine.CanvasGroup::get_ignoreParentGroups", W(group)));
    // Set on the native side and read through the internal call, so the getter is shown to follow
    // the object and not a fixed default.
    group->SetIgnoreParentGroups(true);
    EXPECT_TRUE(Call<bool>("MovraEngine.CanvasGroup::get_ignoreParentGroups", W(group)));
}

TEST_F(CanvasBindingsTest, VertexCountsFromArraysAndLists)
{
    Obj self = W(renderer);
    const char* const kArray = "MovraEngine.CanvasRenderer::SetVerticesInternalArray";
    ScriptingArrayPtr eight = ManagedVertices(8);
    // The count may be lower than the array's length: 4 of the 8 elements are taken.
    Call<void>(kArray, self, eight, 4);
    EXPECT_EQ(renderer->GetVertexCount(), 4);
    EXPECT_EQ(renderer->GetVertices()[2].position, Vector3f(10, 10, 0)) << "copied byte for byte";
    Call<void>(kArray, self, eight, 100);
    EXPECT_EQ(renderer->GetVertexCount(), 8) << "a size past the array uses its length";
    // The count is checked before anything is written, so the 8 vertices of the call before are
    // still there afterwards.
    EXPECT_EQ(Raised([&] { Call<void>(kArray, self, eight, -4); }),
              "ArgumentException: The vertex count cannot be negative (-4)");
    EXPECT_EQ(renderer->GetVertexCount(), 8) << "a refused size changes nothing";
    // Unlike a negative count, a null array is no error; it empties the renderer even though the
    // count says 4.
    Call<void>(kArray, self, ScriptingArrayPtr(nullptr), 4);
    EXPECT_EQ(renderer->GetVertexCount(), 0);

    const char* const kList = "MovraEngine.CanvasRenderer::SetVerticesInternal";
    auto* list = tressel::NewList<MovraEngine::UIVertex>();
    MovraEngine::UIVertex vertex{};
    // Added one at a time, so the list's backing array may have grown past the 6 elements in use.
    for (int i = 0; i < 6; ++i)
        tressel::ListAdd(list, vertex);
    Call<void>(kList, self, static_cast<Obj>(list));
    EXPECT_EQ(renderer->GetVertexCount(), 6) << "the list's count, not its backing array's length";
    Call<void>(kList, self, Obj(nullptr));
    EXPECT_EQ(renderer->GetVertexCount(), 0) << "a null list sets no vertices";
}

TEST_F(CanvasBindingsTest, ColourMaterialClearAndDepth)
{
    Obj self = W(renderer);
    // A renderer has no depth until its canvas has been prepared, and -1 stands for that.
    EXPECT_EQ(Call<int32_t>("MovraEngine.CanvasRenderer::get_absoluteDepth", self), -1) << "not collected yet";
    const ColorRGBAf half(1, 0.5f, 0.25f, 0.5f);
    Call<void>("MovraEngine.CanvasRenderer::INTERNAL_CALL_SetColor", self, &half);
    EXPECT_EQ(Call<ColorRGBAf>("MovraEngine.CanvasRenderer::GetColor", self), half);
    Call<void>("MovraEngine.CanvasRenderer::SetMaterial", self, W(material), Obj(nullptr));
    EXPECT_EQ(renderer->GetMaterialID(), material->GetInstanceID());
    Call<void>("MovraEngine.CanvasRenderer::set_isMask", self, true);
    EXPECT_TRUE(renderer->GetIsMask());
    // Gives the renderer something to draw before Prepare() collects the renderers and hands out
    // depths. The check is for 0 or more, so it does not depend on the exact place in the order.
    Call<void>("MovraEngine.CanvasRenderer::SetVerticesInternalArray", self, ManagedVertices(4), 4);
    canvas->Prepare();
    EXPECT_GE(Call<int32_t>("MovraEngine.CanvasRenderer::get_absoluteDepth", self), 0);
    // A material passed where the texture goes is of the wrong class: it counts as none.
    Call<void>("MovraEngine.CanvasRenderer::SetMaterial", self, W(material), W(material));
    // An ID of 0 means no object. The wrong class raises nothing here, in contrast to a
    // wrong-class `this`.
    EXPECT_EQ(renderer->GetTextureID(), 0);
    // Clearing takes the colour back to opaque white and drops the material, so both values set
    // above have to be gone.
    Call<void>("MovraEngine.CanvasRenderer::Clear", self);
    EXPECT_EQ(Call<ColorRGBAf>("MovraEngine.CanvasRenderer::GetColor", self), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(renderer->GetMaterialID(), 0);
}

TEST_F(CanvasBindingsTest, ScreenPointTestAndPixelSnapping)
{
    const char* const kContains = "MovraEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint";
    const Vector2f anywhere(-5000, 7000);
    EXPECT_TRUE(Call<bool>(kContains, Obj(nullptr), &anywhere, Obj(nullptr))) << "a null rectangle holds every point";
    // The overlay root covers the 1136 x 640 screen once laid out.
    UI::Canvas::UpdateCanvasRectTransform(*canvas, true);
    // Against a root 1136 wide, x = 100 lies inside and x = 2000 beyond the right edge; y = 100
    // fits the height of 640 in both, so x alone decides.
    const Vector2f inside(100, 100);
    const Vector2f outside(2000, 100);
    EXPECT_TRUE(Call<bool>(kContains, W(RT(root)), &inside, Obj(nullptr)));
    EXPECT_FALSE(Call<bool>(kContains, W(RT(root)), &outside, Obj(nullptr)));
    // Both points are repeated with a material as the camera. The outside one is needed too, since
    // a call that gave up and returned true would pass the inside check.
    EXPECT_TRUE(Call<bool>(kContains, W(RT(root)), &inside, W(material))) << "a wrong-class camera is no camera";
    EXPECT_FALSE(Call<bool>(kContains, W(RT(root)), &outside, W(material)));

    // Both coordinates have a fraction, so any snapping to whole pixels would show.
    const Vector2f point(10.4f, 10.6f);
    // Starts with a value that differs from the point, so the equality below proves that the call
    // wrote its result.
    Vector2f adjusted(-1, -1);
    Call<void>("MovraEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &point, Obj(nullptr), Obj(nullptr),
               &adjusted);
    EXPECT_EQ(adjusted, point) << "no canvas, no snapping";
    const Rectf unsnapped = Call<Rectf>("MovraEngine.RectTransformUtility::PixelAdjustRect", Obj(nullptr), Obj(nullptr));
    EXPECT_EQ(unsnapped, Rectf());
    // A rectangle without a canvas comes back as it is, with nothing to snap it to.
    const Rectf own = Call<Rectf>("MovraEngine.RectTransformUtility::PixelAdjustRect", W(RT(item)), Obj(nullptr));
    EXPECT_EQ(own, RT(item)->GetRect());
}

// The managed classes reach these bodies under their full signatures, values by reference.
TEST_F(CanvasBindingsTest, TheManagedClassesReachTheBodies)
{
    // The wrapper is the managed object itself, so the cast gives the API that game scripts use.
    // This covers the signatures, which the calls by name above do not go through.
    auto* rect = static_cast<MovraEngine::RectTransform*>(W(RT(item)));
    rect->set_sizeDelta(MovraEngine::Vector2(30, 10));
    rect->set_pivot(MovraEngine::Vector2(0, 1));
    EXPECT_EQ(RT(item)->GetSizeDelta(), Vector2f(30, 10));
    const MovraEngine::Rect r = rect->get_rect();
    // The pivot (0, 1) sits on the top edge: x is 0 * 30 = 0 and y is -1 * 10 = -10. The managed
    // Rect is a type of its own and is compared field by field.
    EXPECT_EQ(Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height), Rectf(0, -10, 30, 10));
    auto* managedCanvas = static_cast<MovraEngine::Canvas*>(W(nested));
    managedCanvas->set_scaleFactor(0.0f);
    // Set to 0 on the nested canvas and read natively on the root, so it passes both the clamp and
    // the way up to the root.
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 0.0001f);
    EXPECT_FALSE(managedCanvas->get_isRootCanvas());
    auto* managedRenderer = static_cast<MovraEngine::CanvasRenderer*>(W(renderer));
    managedRenderer->SetColor(MovraEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(renderer->GetColor(), ColorRGBAf(0, 1, 0, 1));
    const MovraEngine::Color read = managedRenderer->GetColor();
    EXPECT_EQ(read.g, 1.0f);
    EXPECT_EQ(read.r, 0.0f);
    // The canvas is not prepared in this test, so the depth is still the -1 of a renderer that was
    // not collected.
    EXPECT_EQ(managedRenderer->get_absoluteDepth(), -1);
    const MovraEngine::Rect adjusted = MovraEngine::RectTransformUtility::PixelAdjustRect(rect, nullptr);
    EXPECT_EQ(Rectf(adjusted.m_XMin, adjusted.m_YMin, adjusted.m_Width, adjusted.m_Height), RT(item)->GetRect());
}

// A stored camera reference that names an object of another class (a material here, as a
// damaged or hand-edited file can) reads as no camera, and the canvas as an overlay.
TEST_F(CanvasBindingsTest, ACameraReferenceToAnotherClassReadsAsNoCamera)
{
    // Not made with Make(), so TearDown() does not know it and the test destroys it at the end.
    GameObject* cameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    Camera* camera = ComponentOf<Camera>(cameraObject);
    canvas->SetRenderMode(UI::kScreenSpaceCamera);
    canvas->SetCamera(camera);

    // The canvas is written to memory, one ID in the bytes is swapped, and the same canvas reads
    // the bytes back. This puts a wrong reference into it that SetCamera(), which takes a Camera,
    // would not accept.
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    canvas->VirtualWrite(write);
    write.GetWriter().Finish();
    // Without remapping the reference is stored as the raw instance ID: swap in the material's.
    const int32_t cameraID = camera->GetInstanceID();
    const int32_t materialID = material->GetInstanceID();
    int replaced = 0;
    // Steps one byte at a time so that no alignment of the ID is assumed. The bound keeps the
    // four-byte compare inside the buffer.
    for (size_t i = 0; i + sizeof(int32_t) <= bytes.size(); ++i)
    {
        if (std::memcmp(&bytes[i], &cameraID, sizeof(int32_t)) != 0)
            continue;
        std::memcpy(&bytes[i], &materialID, sizeof(int32_t));
        ++replaced;
    }
    // More than one hit would mean that the same bytes occur in another field, which would then be
    // damaged too; none would mean that the camera was not stored as expected. Either way the
    // checks below would prove nothing.
    ASSERT_EQ(replaced, 1);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    canvas->VirtualRead(read);
    // The read must end within the bytes written; otherwise fields could hold leftovers and not
    // the stored values.
    ASSERT_FALSE(read.GetReader().IsOutOfRange());
    read.GetReader().End();

    // The canvas's own mode is still the camera mode, so the overlay reported below is worked out
    // from the unusable camera and not from a changed setting.
    EXPECT_EQ(canvas->GetOwnRenderMode(), UI::kScreenSpaceCamera);
    EXPECT_EQ(Call<Obj>("MovraEngine.Canvas::get_worldCamera", W(canvas)), nullptr);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Canvas::get_renderMode", W(canvas)), UI::kScreenSpaceOverlay);
    DestroyGameObjectHierarchy(*cameraObject);
}
