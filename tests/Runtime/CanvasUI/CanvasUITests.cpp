// The canvas UI without drawing: rect transform layout, renderer pending bits and syncs, the
// item list's depths, runs and meshes, canvases and their manager, groups and stencil copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasBatch.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/CanvasUI/RectTransformUtility.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

using namespace UI;

namespace
{
// Names of the game objects told "OnRectTransformDimensionsChange", in order.
std::vector<std::string>& DimensionMessages()
{
    // Built on first use and shared by every test of the process. Set-up steps add names too, so a
    // test clears the list just before the change it wants to observe.
    static std::vector<std::string> names;
    return names;
}

// The receiver can be cast to RectTransform because the handler is registered for that class
// identifier only. The name is copied into the list, so the entry outlives the object.
void RecordDimensionsChange(void* receiver, int, MessageData&)
{
    GameObject* go = static_cast<RectTransform*>(receiver)->GetGameObject();
    DimensionMessages().push_back(go != nullptr ? go->GetName() : "");
}

// The rectangle and world position a rect transform has when "OnTransformParentChanged" reaches it.
struct ParentChangeSeen
{
    // Tells one announcement from several; the two values below hold what the latest one saw.
    int count = 0;
    Rectf rect;
    Vector3f position;
};

ParentChangeSeen& ParentChangesSeen()
{
    static ParentChangeSeen seen;
    return seen;
}

// Queries the rectangle and position inside the handler, so the record shows the state at the
// moment of the announcement. Reading them after SetParent returned could not tell whether
// listeners had seen the final values.
void RecordParentChanged(void* receiver, int, MessageData&)
{
    RectTransform* rt = static_cast<RectTransform*>(receiver);
    ParentChangeSeen& seen = ParentChangesSeen();
    ++seen.count;
    seen.rect = rt->GetRect();
    seen.position = rt->GetPosition();
}

// Attaches both recorders to the RectTransform class. It is passed as a class start-up function in
// StartCanvasClasses, which is what places it after the messages were created.
void InstallDimensionSpy()
{
    RegisterMessageHandler(RectTransform::kClassId, kRectTransformDimensionsChange, &RecordDimensionsChange, 0);
    RegisterMessageHandler(RectTransform::kClassId, kTransformParentChanged, &RecordParentChanged, 0);
}

// Starts the class system once per process, however many tests call it; repeated calls return at
// the flag. Tests that build no CanvasWorld but do build meshes call it directly.
void StartCanvasClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystemForTests([] {
        RegisterSceneClasses();
        RegisterMeshClass();
        RegisterShaderClass();
        RegisterMaterialClass();
        RegisterCanvasClasses();
        RegisterRendererClass();
        RegisterSpriteClass();
        RegisterSpriteRendererClass();
        // A class identifier no class uses: only its start-up runs, after the messages exist.
        AddClassRegistration(1900, nullptr, &InstallDimensionSpy);
    });
    if (GetScreenManagerPtr() == nullptr)
        CreateScreenManager();
}

// Looks the component up by its exact class identifier. The cast passes a null on as null, so
// tests that expect the component to be there can check the result.
template <class T>
T* ComponentOf(GameObject* go)
{
    return dynamic_cast<T*>(go->FindComponentExact(T::kClassId));
}

// Owns the game objects of one test. Only roots are recorded, since destroying a root takes its
// children with it. A test may therefore destroy a child by hand, but a root destroyed by hand
// would leave a dead pointer for the destructor.
struct CanvasWorld
{
    std::vector<GameObject*> roots;
    CanvasWorld() { StartCanvasClasses(); }
    ~CanvasWorld()
    {
        // Newest root first, the reverse of creation.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            DestroyGameObjectHierarchy(**it);
    }
    // Creates an object with a RectTransform and up to two more components. The names form a list
    // ended by a null, so leaving out the second one ends the list there. A child keeps its local
    // position when it is attached, so it starts at the same offset from its parent whatever the
    // parent's place in the world.
    GameObject* Make(const char* name, GameObject* parent, const char* second = nullptr, const char* third = nullptr)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", second, third, nullptr);
        if (parent != nullptr)
            GetTransformOf(go)->SetParent(GetTransformOf(parent), kLocalPositionStays);
        else
            roots.push_back(go);
        return go;
    }
    // Gives null when the object's transform is a plain Transform.
    static RectTransform* RT(GameObject* go) { return dynamic_cast<RectTransform*>(GetTransformOf(go)); }
};

// Corners run bottom left, top left, top right, bottom right: Quad(0, 0, 10, 10) gives (0,0),
// (0,10), (10,10), (10,0). Four vertices in a row form one quad, the unit in which the mesh tests
// count.
std::vector<UIVertex> Quad(float x, float y, float w, float h, uint8_t gray = 255)
{
    std::vector<UIVertex> v(4);
    const float xs[4] = {x, x, x + w, x + w};
    const float ys[4] = {y, y + h, y + h, y};
    for (int i = 0; i < 4; ++i)
    {
        v[static_cast<size_t>(i)].position = Vector3f(xs[i], ys[i], 0);
        v[static_cast<size_t>(i)].color = ColorRGBA32(gray, gray, gray, 255);
        v[static_cast<size_t>(i)].tangent = Vector4f{1, 0, 0, -1};
        v[static_cast<size_t>(i)].normal = Vector3f(0, 0, -1);
    }
    return v;
}

// The item keeps the vertex pointer and does not copy the array, so the caller's vector has to
// outlive the item and must not reallocate. The rectangle is independent of the vertices, which
// lets the depth tests place many items while sharing a single quad.
CanvasItem ItemAt(float x, float y, float w, float h, int material, int texture, const UIVertex* vertices, int count)
{
    CanvasItem item;
    item.canvasRect = Rectf(x, y, w, h);
    item.material = material;
    item.texture = texture;
    item.vertices = vertices;
    item.vertexCount = count;
    return item;
}
} // namespace

// Rect transforms.

TEST(RectTransform, ANewItemWithoutParentIsCentredOnItsOrigin)
{
    CanvasWorld world;
    RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
    const Rectf r = rt->GetRect();
    // The default size is 100 x 100 with the pivot in the middle, so the origin is -0.5 * 100 =
    // -50 on both axes.
    EXPECT_EQ(r, Rectf(-50, -50, 100, 100));
    rt->SetAnchorMin(Vector2f(0.2f, 0.2f));
    EXPECT_EQ(rt->GetRect(), Rectf(-50, -50, 100, 100)) << "anchors have no effect without a rect parent";
}

TEST(RectTransform, AStretchedChildFillsItsParent)
{
    CanvasWorld world;
    GameObject* parent = world.Make("parent", nullptr);
    CanvasWorld::RT(parent)->SetSizeDelta(Vector2f(400, 300));
    RectTransform* child = CanvasWorld::RT(world.Make("child", parent));
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    EXPECT_EQ(CanvasWorld::RT(parent)->GetRect(), Rectf(-200, -150, 400, 300));
    // With anchors from 0 to 1 the child spans the whole parent and the size delta is added on
    // top: 400 * (1 - 0) + 0 = 400 wide, and 300 high in the same way.
    EXPECT_EQ(child->GetRect(), Rectf(-200, -150, 400, 300));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(0, 0, 0));
    // The parent growing reaches the child at once.
    CanvasWorld::RT(parent)->SetSizeDelta(Vector2f(500, 300));
    EXPECT_FLOAT_EQ(child->GetRect().width, 500.0f);
}

// A setter compares the new value with the stored one and drops it when the two are nearly equal.
// At 100 a step of 0.00005 is dropped and one of 0.001 is taken.
TEST(RectTransform, SettersIgnoreChangesInsideTheTolerance)
{
    struct Case
    {
        float x;
        bool changes;
    } cases[] = {{100.00005f, false}, {100.001f, true}, {100.0f, false}, {99.9f, true}};
    for (const Case& c : cases)
    {
        // A new item for each case, so the comparison starts from the default size of 100 and not
        // from the value left by the case before.
        CanvasWorld world;
        RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
        rt->SetSizeDelta(Vector2f(c.x, 100));
        EXPECT_EQ(rt->GetSizeDelta().x != 100.0f, c.changes) << c.x;
    }
    // The tolerance grows with the values: half a unit is ignored at a million, while 0.0001
    // counts as a change next to zero.
    EXPECT_TRUE(RectTransform::ApproximatelyEqual(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(RectTransform::ApproximatelyEqual(0.0f, 1e-4f));
}

TEST(RectTransform, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    CanvasWorld world;
    RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
    rt->SetAnchoredPosition(Vector2f(0, 0));
    rt->SetLocalPosition(Vector3f(10, 0, 0));
    EXPECT_FLOAT_EQ(rt->GetAnchoredPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(rt->GetAnchoredPosition().y, 0.0f);
    // A change the system made (after loading) leaves it alone.
    rt->SetLocalPositionDeferred(Vector3f(30, 0, 0));
    rt->SendTransformChanged(kPositionChanged | kReloaded);
    EXPECT_FLOAT_EQ(rt->GetAnchoredPosition().x, 10.0f);
}

TEST(RectTransform, DimensionMessagesArriveDeepestFirst)
{
    CanvasWorld world;
    GameObject* top = world.Make("top", nullptr);
    GameObject* middle = world.Make("middle", top);
    GameObject* bottom = world.Make("bottom", middle);
    // Stretched anchors make each rectangle depend on the one above. With the default anchors a
    // child keeps its size when the parent grows, and there would be nothing to report.
    for (GameObject* go : {middle, bottom})
    {
        CanvasWorld::RT(go)->SetAnchorMin(Vector2f(0, 0));
        CanvasWorld::RT(go)->SetAnchorMax(Vector2f(1, 1));
    }
    // The creation and anchor changes above have already left names in the list.
    DimensionMessages().clear();
    CanvasWorld::RT(top)->SetSizeDelta(Vector2f(300, 200));
    EXPECT_EQ(DimensionMessages(), (std::vector<std::string>{"bottom", "middle", "top"}));
    // A child whose rectangle does not change is neither told nor descended into.
    GameObject* fixed = world.Make("fixed", top);
    world.Make("under fixed", fixed);
    DimensionMessages().clear();
    CanvasWorld::RT(top)->SetSizeDelta(Vector2f(310, 200));
    // Counts single names instead of comparing the whole list, because the stretched objects
    // rightly report this change as well.
    EXPECT_EQ(std::count(DimensionMessages().begin(), DimensionMessages().end(), "under fixed"), 0);
    EXPECT_EQ(std::count(DimensionMessages().begin(), DimensionMessages().end(), "fixed"), 0);
}

TEST(RectTransform, ReparentingKeepsWorldPositionAndSize)
{
    CanvasWorld world;
    GameObject* a = world.Make("a", nullptr);
    CanvasWorld::RT(a)->SetSizeDelta(Vector2f(400, 300));
    GameObject* b = world.Make("b", nullptr);
    CanvasWorld::RT(b)->SetSizeDelta(Vector2f(200, 100));
    CanvasWorld::RT(b)->SetAnchoredPosition(Vector2f(70, 30));
    GameObject* item = world.Make("item", a);
    RectTransform* rt = CanvasWorld::RT(item);
    rt->SetAnchorMin(Vector2f(0, 0));
    rt->SetAnchorMax(Vector2f(1, 0.5f));
    rt->SetSizeDelta(Vector2f(-100, 20));
    rt->SetAnchoredPosition(Vector2f(5, 6));
    // Inside a (400 x 300) the anchors span 400 x 150, so the rectangle is 400 - 100 = 300 wide
    // and 150 + 20 = 170 high. Inside b (200 x 100) the same anchors span 200 x 50, so keeping the
    // size needs a size delta of (100, 120).
    const Rectf before = rt->GetRect();
    const Vector3f worldBefore = rt->GetPosition();
    DimensionMessages().clear();
    // Resets the count as well as the values, so the single announcement expected below belongs to
    // this SetParent.
    ParentChangesSeen() = ParentChangeSeen();
    rt->SetParent(CanvasWorld::RT(b), kWorldPositionStays);
    EXPECT_FLOAT_EQ(rt->GetRect().width, before.width);
    EXPECT_FLOAT_EQ(rt->GetRect().height, before.height);
    EXPECT_NEAR(rt->GetPosition().x, worldBefore.x, 1e-4f);
    EXPECT_NEAR(rt->GetPosition().y, worldBefore.y, 1e-4f);
    // An unchanged size delta would mean that the rectangle had followed the new parent instead of
    // being kept.
    EXPECT_FALSE(rt->GetSizeDelta() == Vector2f(-100, 20));
    // The rectangle is re-applied before the change is announced: listeners see the kept
    // rectangle and position, and a size that never changed is not reported.
    const ParentChangeSeen& seen = ParentChangesSeen();
    EXPECT_EQ(seen.count, 1);
    EXPECT_FLOAT_EQ(seen.rect.width, before.width);
    EXPECT_FLOAT_EQ(seen.rect.height, before.height);
    EXPECT_NEAR(seen.position.x, worldBefore.x, 1e-4f);
    EXPECT_NEAR(seen.position.y, worldBefore.y, 1e-4f);
    EXPECT_EQ(std::count(DimensionMessages().begin(), DimensionMessages().end(), "item"), 0);
}

TEST(RectTransform, AZeroRectangleIsComputedOnEveryQuery)
{
    CanvasWorld world;
    RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
    rt->SetSizeDelta(Vector2f(0, 0));
    EXPECT_EQ(rt->GetRect(), Rectf(0, 0, 0, 0));
    // Computing the rectangle again gives the same zero result, so the change bit stays clear and
    // repeated queries cause no stream of dimension messages.
    EXPECT_EQ(rt->UpdateRect() & RectTransform::kRectChanged, 0);
}

TEST(RectTransform, ASpriteWithoutPixelsToUnitsCountsAsNoSprite)
{
    CanvasWorld world;
    RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
    // A null sprite gives a size of 1 x 1; the default of 100 x 100 is not kept.
    rt->ApplySpriteSize(nullptr);
    EXPECT_EQ(rt->GetSizeDelta(), Vector2f(1, 1));
}

TEST(RectTransform, ResetTakesTheSizeAndPivotOfTheSpriteRenderersSprite)
{
    CanvasWorld world;
    RectTransform* plain = CanvasWorld::RT(world.Make("plain", nullptr));
    plain->SetSizeDelta(Vector2f(7, 8));
    plain->Reset();
    EXPECT_EQ(plain->GetSizeDelta(), Vector2f(7, 8)) << "no sprite renderer: nothing changes";

    RectTransform* empty = CanvasWorld::RT(world.Make("empty", nullptr, "SpriteRenderer"));
    empty->SetSizeDelta(Vector2f(7, 8));
    empty->Reset();
    EXPECT_EQ(empty->GetSizeDelta(), Vector2f(1, 1)) << "a renderer without a sprite";

    // Created by the test itself and not recorded in the world, hence the explicit destruction at
    // the end.
    Sprite* sprite = dynamic_cast<Sprite*>(ProduceObject(Sprite::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(sprite, nullptr);
    sprite->SetRect(Rectf(0, 0, 200, 100));
    sprite->SetPixelsToUnits(50);
    sprite->SetOffset(SpriteVector2{20, 10}); // centre (-0.4, -0.2), extent (2, 1)
    GameObject* holder = world.Make("sprite", nullptr, "SpriteRenderer");
    auto* renderer = ComponentOf<SpriteRenderer>(holder);
    ASSERT_NE(renderer, nullptr);
    // The renderer refers to the sprite by instance identifier, not by pointer.
    renderer->SetSprite(sprite->GetInstanceID());
    RectTransform* rt = CanvasWorld::RT(holder);
    rt->Reset();
    // Pixels divided by pixels per unit: 200 / 50 = 4 and 100 / 50 = 2.
    EXPECT_EQ(rt->GetSizeDelta(), Vector2f(4, 2));
    // The pivot is the sprite's origin as a share of its size, measured from the lower left
    // corner: (extent - centre) / size. That is (2 + 0.4) / 4 = 0.6 across and (1 + 0.2) / 2 = 0.6
    // up.
    EXPECT_NEAR(rt->GetPivot().x, (2.0f + 0.4f) / 4.0f, 1e-5f);
    EXPECT_NEAR(rt->GetPivot().y, (1.0f + 0.2f) / 2.0f, 1e-5f);
    DestroyObjectNoChecks(sprite);
}

// Item lists.

TEST(CanvasBatch, DepthsFollowOverlapAndMaterial)
{
    // All items share this quad, as only the rectangles, materials, textures and vertex counts
    // decide the depth. An item starts at 0 and rises one above each earlier item it overlaps with
    // a different material or texture; over an equal one it can stay level and share a run. Items
    // that draw nothing get -1.
    const std::vector<UIVertex> q = Quad(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        std::vector<CanvasItem> items;
        // Expected depths by item index. The touching case has one item ending at x = 10 and the
        // next starting there, so a shared edge counts as overlap.
        std::vector<int> depths;
    } cases[] = {
        {"three apart",
         {ItemAt(0, 0, 10, 10, 1, 0, q.data(), 4), ItemAt(20, 0, 10, 10, 2, 0, q.data(), 4),
          ItemAt(40, 0, 10, 10, 1, 0, q.data(), 4)},
         {0, 0, 0}},
        {"overlap other material",
         {ItemAt(0, 0, 10, 10, 1, 0, q.data(), 4), ItemAt(5, 5, 10, 10, 2, 0, q.data(), 4)},
         {0, 1}},
        {"overlap same material",
         {ItemAt(0, 0, 10, 10, 1, 0, q.data(), 4), ItemAt(5, 5, 10, 10, 1, 0, q.data(), 4)},
         {0, 0}},
        {"touching edges overlap",
         {ItemAt(0, 0, 10, 10, 1, 0, q.data(), 4), ItemAt(10, 0, 10, 10, 2, 0, q.data(), 4)},
         {0, 1}},
        {"no material, no vertices",
         {ItemAt(0, 0, 10, 10, 0, 0, q.data(), 4), ItemAt(0, 0, 10, 10, 1, 0, nullptr, 0)},
         {-1, -1}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> depths;
        CanvasBatch::ComputeDepths(c.items.data(), static_cast<int>(c.items.size()), depths);
        EXPECT_EQ(depths, c.depths) << c.name;
    }
}

// The 40 small items fill blocks 0 to 2 and the wide item has index 40, in block 2 as well. It
// covers x from 0 to 800 and so overlaps all of them, yet lands only one level up because they all
// lie at depth 0.
TEST(CanvasBatch, DepthsReachAcrossBlocksOfSixteen)
{
    const std::vector<UIVertex> q = Quad(0, 0, 10, 10);
    std::vector<CanvasItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(ItemAt(static_cast<float>(i) * 20.0f, 0, 10, 10, 1 + (i % 2), 0, q.data(), 4));
    items.push_back(ItemAt(0, 0, 800, 10, 3, 0, q.data(), 4));
    std::vector<int> depths;
    CanvasBatch::ComputeDepths(items.data(), static_cast<int>(items.size()), depths);
    EXPECT_EQ(depths.back(), 1);
    EXPECT_EQ(depths[20], 0);
}

namespace
{
// Depths by walking every group of sixteen before each item: the plain search, for comparison.
std::vector<int> DepthsByScan(const std::vector<CanvasItem>& items)
{
    const int count = static_cast<int>(items.size());
    std::vector<int> depths(items.size(), -1);
    // Rounds up, so a part-filled last block has its own rectangle: 41 items give (41 + 15) / 16 =
    // 3 blocks.
    std::vector<Rectf> blocks(static_cast<size_t>((count + 15) / 16));
    for (int i = 0; i < count; ++i)
    {
        const CanvasItem& item = items[static_cast<size_t>(i)];
        Rectf& u = blocks[static_cast<size_t>(i / 16)];
        // The first item of a block sets the union and later ones widen it. This happens before
        // the geometry test below, so items that draw nothing still count towards their block's
        // bounds.
        if (i % 16 == 0)
            u = item.canvasRect;
        else
        {
            // The argument order matters for odd input. std::min and std::max return their first
            // argument when either one is not a number, so such a value in a later item leaves the
            // union alone, while one in the block's first item sticks. An x of minus infinity
            // gives an infinite width, and the next right edge becomes -inf + inf, which is not a
            // number.
            const float x0 = std::min(u.x, item.canvasRect.x);
            const float y0 = std::min(u.y, item.canvasRect.y);
            const float x1 = std::max(u.x + u.width, item.canvasRect.x + item.canvasRect.width);
            const float y1 = std::max(u.y + u.height, item.canvasRect.y + item.canvasRect.height);
            u = Rectf(x0, y0, x1 - x0, y1 - y0);
        }
        // The depth stays -1, and later items pass over it. A placeholder has no vertices but
        // takes a depth, so that it keeps its place among the items around it.
        if (!item.HasGeometry() && !item.placeholder)
            continue;
        int depth = 0;
        for (int j = 0; j < i; ++j)
        {
            const int dj = depths[static_cast<size_t>(j)];
            // The block test is part of the result and not just a shortcut. A rectangle of
            // negative width can stick out of its block's union: x = 10 with width -5 reaches down
            // to 5, while a union that starts with it begins at 10. The order of the two rectangle
            // tests does not matter, but leaving one out could.
            if (dj == -1 || !CanvasBatch::RectsOverlap(blocks[static_cast<size_t>(j / 16)], item.canvasRect) ||
                !CanvasBatch::RectsOverlap(items[static_cast<size_t>(j)].canvasRect, item.canvasRect))
                continue;
            const bool same = items[static_cast<size_t>(j)].material == item.material &&
                              items[static_cast<size_t>(j)].texture == item.texture;
            // Takes the highest demand of all overlapped items: one at depth 2 with the same
            // material and texture asks for 2, any other at depth 2 asks for 3.
            depth = std::max(depth, same ? dj : dj + 1);
        }
        depths[static_cast<size_t>(i)] = depth;
    }
    return depths;
}
} // namespace

// Compares the batch's own depth search with the plain walk above on generated lists. The walk is
// quadratic but easy to follow, so a mismatch points to the faster search or to a rule changed in
// only one of the two.
TEST(CanvasBatch, DepthsOfLargeListsMatchTheWalkOverEveryEarlierItem)
{
    const std::vector<UIVertex> q = Quad(0, 0, 10, 10);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // A fixed seed makes a failing list come back on the next run.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        // Unsigned arithmetic wraps, which this generator depends on. The shift drops the lowest
        // bits because they repeat after very few steps.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    struct Case
    {
        const char* name;
        int count;
        uint32_t span;     // positions fall in [0, span)
        uint32_t sizes;    // sizes fall in [0, sizes), negative ones included
        uint32_t oddOneIn; // one item in this many is huge, empty, a placeholder or not a number
    } cases[] = {
        {"sparse tiles", 3000, 2000, 12, 0},
        {"dense overlaps", 2000, 200, 30, 0},
        {"piles on one spot", 600, 3, 4, 0},
        {"mixed with odd items", 3000, 1000, 25, 7},
        {"mostly odd items", 800, 500, 40, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<CanvasItem> items;
        for (int i = 0; i < c.count; ++i)
        {
            // Whole-number coordinates make exactly touching edges and identical positions common,
            // which are the cases where two overlap tests are most likely to disagree.
            const float x = static_cast<float>(next(c.span));
            const float y = static_cast<float>(next(c.span));
            // About one width in eight is moved below zero: with sizes = 12 it falls between -12
            // and -1.
            const float w = static_cast<float>(next(c.sizes)) - (next(8) == 0 ? static_cast<float>(c.sizes) : 0.0f);
            const float h = static_cast<float>(next(c.sizes));
            CanvasItem item = ItemAt(x, y, w, h, 1 + static_cast<int>(next(3)), static_cast<int>(next(2)), q.data(), 4);
            // The zero test has to come first, since next(0) would divide by zero.
            if (c.oddOneIn != 0 && next(c.oddOneIn) == 0)
            {
                switch (next(6))
                {
                case 0: item.canvasRect = Rectf(-5000, -5000, 20000, 20000); break;
                case 1: item.vertexCount = 0; break;
                case 2: item.vertexCount = 0; item.placeholder = 1; break;
                case 3: item.canvasRect.width = nan; break;
                case 4: item.canvasRect.x = -inf; break;
                default: item.canvasRect.height = inf; break;
                }
            }
            items.push_back(item);
        }
        std::vector<int> depths;
        CanvasBatch::ComputeDepths(items.data(), c.count, depths);
        EXPECT_EQ(depths, DepthsByScan(items)) << c.name;
    }
}

// None of the three items overlap, so all have depth 0 and the sort is free to bring the two with
// material 5 together. The order becomes 0, 2, 1.
TEST(CanvasBatch, SortPutsSameMaterialNeighboursTogetherInOneRun)
{
    StartCanvasClasses();
    const std::vector<UIVertex> q = Quad(0, 0, 10, 10);
    std::vector<CanvasItem> items = {ItemAt(0, 0, 10, 10, 5, 0, q.data(), 4), ItemAt(20, 0, 10, 10, 9, 0, q.data(), 4),
                                     ItemAt(40, 0, 10, 10, 5, 0, q.data(), 4)};
    const std::vector<const CanvasItem*> sorted = CanvasBatch::SortItems(items.data(), 3);
    ASSERT_EQ(sorted.size(), 3u);
    // The sorted list points into the caller's array, so addresses can be compared, and the array
    // has to stay in place while the list is used.
    EXPECT_EQ(sorted[0], &items[0]);
    EXPECT_EQ(sorted[1], &items[2]);
    CanvasBatch batch;
    batch.RebuildMeshes(items.data(), 3, 1.0f);
    ASSERT_EQ(batch.GetMeshRecords().size(), 1u);
    const BatchedMeshRecord& record = batch.GetMeshRecords().begin()->second;
    EXPECT_EQ(record.runMaterials, (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(record.mesh->GetVertexCount(), 12);
    // Each quad takes six indices: two quads in the run of material 5 give 12, the single one of
    // material 9 gives 6.
    EXPECT_EQ(record.mesh->GetSubMesh(0).indexCount, 12u);
    EXPECT_EQ(record.mesh->GetSubMesh(1).indexCount, 6u);
}

namespace
{
std::vector<std::string> g_BatchLog;
// Console hook that formats each line and keeps it in g_BatchLog. Lines longer than 511 characters
// are cut by vsnprintf.
int CaptureBatchLog(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_BatchLog.push_back(buffer);
    return 0;
}
}

TEST(CanvasBatch, LargeRunsAreReportedAndSplitAcrossMeshesAtQuadBoundaries)
{
    StartCanvasClasses();
    // One vertex repeated: only the counts matter here, not the shape.
    std::vector<UIVertex> many(70000, Quad(0, 0, 1, 1)[0]);
    struct Case
    {
        const char* name;
        std::vector<CanvasItem> items;
        // Two runs of 35000 do not fit into one mesh together, but each fits alone, so the second
        // opens a new mesh without a report. A run of 70000 is cut at 65532, the largest multiple
        // of four not above 65535, which leaves 4468 for the second mesh and keeps every quad
        // whole.
        std::vector<std::vector<int>> vertexCounts; // per mesh, per run
        int errors;                                 // "more than 65535 vertices" reports
    } cases[] = {
        {"two runs of 35000",
         {ItemAt(0, 0, 10, 10, 1, 0, many.data(), 35000), ItemAt(20, 0, 10, 10, 2, 0, many.data(), 35000)},
         {{35000}, {35000}},
         0},
        {"one run of 70000", {ItemAt(0, 0, 10, 10, 1, 0, many.data(), 70000)}, {{65532}, {4468}}, 1},
    };
    for (const Case& c : cases)
    {
        CanvasBatch batch;
        g_BatchLog.clear();
        // Installed for the rebuild only, so the log holds nothing but the lines of this case.
        SetConsoleOutputHook(CaptureBatchLog);
        batch.RebuildMeshes(c.items.data(), static_cast<int>(c.items.size()), 1.0f);
        SetConsoleOutputHook(nullptr);
        int errors = 0;
        for (const std::string& line : g_BatchLog)
            if (line.find("Canvas element contains more than 65535 vertices. This is not supported") !=
                std::string::npos)
                ++errors;
        EXPECT_EQ(errors, c.errors) << c.name;
        std::vector<std::vector<int>> counts;
        for (auto& entry : batch.GetMeshRecords())
        {
            std::vector<int> runs;
            // Turns indices back into vertices, six indices standing for four vertices: 52500 / 6
            // * 4 = 35000.
            for (int r = 0; r < entry.second.GetRunCount(); ++r)
                runs.push_back(static_cast<int>(entry.second.mesh->GetSubMesh(r).indexCount / 6 * 4));
            EXPECT_LE(entry.second.mesh->GetVertexCount(), kCanvasMaxMeshVertices) << c.name;
            counts.push_back(runs);
        }
        EXPECT_EQ(counts, c.vertexCounts) << c.name;
    }
}

// Six vertices make one whole quad and two spare ones. The spare ones are still stored in the
// mesh, but no index refers to them.
TEST(CanvasBatch, ACountThatIsNoMultipleOfFourGetsWholeQuadsOnly)
{
    StartCanvasClasses();
    std::vector<UIVertex> v = Quad(0, 0, 10, 10);
    v.push_back(v[0]);
    v.push_back(v[1]);
    CanvasItem item = ItemAt(0, 0, 10, 10, 1, 0, v.data(), 6);
    CanvasBatch batch;
    batch.RebuildMeshes(&item, 1, 1.0f);
    const BatchedMeshRecord& record = batch.GetMeshRecords().begin()->second;
    EXPECT_EQ(record.mesh->GetVertexCount(), 6);
    EXPECT_EQ(record.mesh->GetSubMesh(0).indexCount, 6u);
}

TEST(CanvasBatch, AlphaIsQuantisedToBytes)
{
    // 0.5 * 255 = 127.5 is rounded up to 128, so the result is slightly above one half.
    EXPECT_FLOAT_EQ(CanvasBatch::QuantizeAlpha(0.5f), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(CanvasBatch::QuantizeAlpha(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(CanvasBatch::QuantizeAlpha(0.0f), 0.0f);
}

TEST(CanvasBatch, TheGammaTableEqualsTheFormula)
{
    for (int i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(i) / 255.0f;
        // The sRGB curve: a straight piece near black and a power above it. Byte 10 (0.0392) is
        // the last on the straight piece and byte 11 (0.0431) the first on the power.
        const float expected = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        EXPECT_FLOAT_EQ(CanvasBatch::GammaByteToLinear(static_cast<uint8_t>(i)), expected) << i;
    }
    EXPECT_NEAR(CanvasBatch::GammaByteToLinear(128), 0.2158f, 1e-4f);
    // 0.2158 * 255 + 0.5 is cut to 55, the value the linear colour test below expects in the mesh.
    EXPECT_EQ(static_cast<int>(CanvasBatch::GammaByteToLinear(128) * 255.0f + 0.5f), 55);
}

TEST(CanvasBatch, VertexColoursCarryItemColourAndAlpha)
{
    StartCanvasClasses();
    std::vector<UIVertex> v = Quad(0, 0, 10, 10, 200);
    CanvasItem item = ItemAt(0, 0, 10, 10, 1, 0, v.data(), 4);
    item.color = ColorRGBAf{0.5f, 1, 1, 1};
    item.alpha = 0.5f;
    CanvasBatch batch;
    batch.RebuildMeshes(&item, 1, 0.5f);
    std::vector<ColorRGBA32> colors(4);
    batch.GetMeshRecords().begin()->second.mesh->GetColors32(colors.data());
    // Red is 200 * 0.5 = 100, while green is multiplied by 1 and stays at 200.
    EXPECT_EQ(colors[0].r, 100);
    EXPECT_EQ(colors[0].g, 200);
    // The canvas alpha 0.5 multiplies the item alpha after that was rounded to 128 / 255: 0.5 *
    // 128 + 0.5 = 64.5, stored as 64.
    EXPECT_EQ(colors[0].a, static_cast<uint8_t>(0.5f * (128.0f / 255.0f) * 255.0f + 0.5f));
}

namespace
{
bool LinearSpaceQuery(int& space)
{
    space = 1;
    return true;
}
bool SRGBWriteOn()
{
    return true;
}
} // namespace

TEST(CanvasBatch, LinearColourSpaceConvertsVertexColours)
{
    StartCanvasClasses();
    std::vector<UIVertex> v = Quad(0, 0, 10, 10, 128);
    CanvasItem item = ItemAt(0, 0, 10, 10, 1, 0, v.data(), 4);
    // The queries are process-wide. They are set around the rebuild alone and removed before the
    // checks, so that other tests build their colours unconverted.
    SetActiveColorSpaceQueries(&LinearSpaceQuery, &SRGBWriteOn);
    CanvasBatch batch;
    batch.RebuildMeshes(&item, 1, 1.0f);
    SetActiveColorSpaceQueries(nullptr, nullptr);
    std::vector<ColorRGBA32> colors(4);
    batch.GetMeshRecords().begin()->second.mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[0].r, 55);
    EXPECT_EQ(colors[0].a, 255) << "alpha is not converted";
}

// Canvas renderers inside a canvas.

namespace
{
// A world with one overlay canvas on a 1136 x 640 screen and one material shared by its items.
// Several scenes can live side by side, as the moving and sorting tests do, but all of them use
// the same canvas manager.
struct OverlayScene : CanvasWorld
{
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
    Material* material = nullptr;
    OverlayScene()
    {
        // The screen size is set before the canvas exists, so the canvas meets a known screen from
        // the start.
        UpdateScreenState(1136, 640, 3);
        root = Make("canvas", nullptr, "Canvas");
        canvas = ComponentOf<Canvas>(root);
        canvas->SetRenderMode(kScreenSpaceOverlay);
        material = Material::Produce(kCreateObjectDefault);
    }
    // This body runs before the base destructor, so the material goes first and the game objects
    // after it.
    ~OverlayScene() { DestroyObjectNoChecks(material); }
    // Adds a child with a 10 x 10 quad. The position goes into the vertices, not into the
    // transform, so the object itself stays where its parent puts it. The world keeps ownership of
    // the returned renderer.
    CanvasRenderer* AddItem(const char* name, GameObject* parent, float x, float y)
    {
        GameObject* go = Make(name, parent, "CanvasRenderer");
        CanvasRenderer* r = ComponentOf<CanvasRenderer>(go);
        const std::vector<UIVertex> q = Quad(x, y, 10, 10);
        r->SetVertices(q.data(), 4);
        r->SetMaterial(material, nullptr);
        return r;
    }
};
} // namespace

TEST(CanvasRenderer, SameColourStillQueuesButChangesNothingElse)
{
    OverlayScene scene;
    CanvasRenderer* r = scene.AddItem("item", scene.root, 0, 0);
    // Applies what AddItem left pending; without it the bits of the set-up would mix with those
    // under test.
    scene.canvas->Prepare();
    EXPECT_EQ(r->GetPending(), 0);
    r->SetColor(ColorRGBAf{1, 1, 1, 1});
    // The colour setter marks its bits without comparing the values, unlike the material setter
    // below, which leaves the bits as they are when nothing differs.
    EXPECT_EQ(r->GetPending(), 0x440);
    r->SetMaterial(scene.material, nullptr);
    EXPECT_EQ(r->GetPending(), 0x440) << "the same material and texture change nothing";
    scene.canvas->Prepare();
    EXPECT_EQ(r->GetPending(), 0);
}

// An inactive item keeps its pending bits until it is active again, with clearing as the
// exception: otherwise its old geometry could stay in the canvas. Prepare returns true while there
// is something to draw, which the first and last calls show.
TEST(CanvasRenderer, ClearOnAnInactiveItemIsAppliedAtTheNextSync)
{
    OverlayScene scene;
    CanvasRenderer* r = scene.AddItem("item", scene.root, 0, 0);
    EXPECT_TRUE(scene.canvas->Prepare());
    r->GetGameObject()->SetActivation(false);
    r->SetColor(ColorRGBAf{1, 0, 0, 1});
    scene.canvas->Prepare();
    EXPECT_NE(r->GetPending(), 0) << "other changes wait while inactive";
    r->Clear();
    scene.canvas->Prepare();
    EXPECT_EQ(r->GetPending(), 0);
    EXPECT_FALSE(scene.canvas->Prepare()) << "the cleared item leaves no run";
}

TEST(CanvasRenderer, ReallocatedVerticesRepointItemsAtOnce)
{
    OverlayScene scene;
    CanvasRenderer* a = scene.AddItem("a", scene.root, 0, 0);
    CanvasRenderer* b = scene.AddItem("b", scene.root, 20, 0);
    scene.canvas->Prepare();
    b->GetGameObject()->SetActivation(false);
    // b reallocates while inactive: its sync waits, but a's change rebuilds the meshes.
    std::vector<UIVertex> big;
    for (int i = 0; i < 64; ++i)
    {
        const std::vector<UIVertex> q = Quad(20, 0, 10, 10);
        big.insert(big.end(), q.begin(), q.end());
    }
    b->SetVertices(big.data(), static_cast<int>(big.size()));
    a->SetColor(ColorRGBAf{0, 1, 0, 1});
    scene.canvas->Prepare();
    const CanvasItem& item = scene.canvas->GetBatch().GetItem(b->GetPrimary().itemIndex);
    // The item has to hold the renderer's present array although its sync is still waiting. A
    // pointer to the old array would be read by the rebuild that a's colour change sets off.
    EXPECT_EQ(item.vertices, b->GetVertices());
    EXPECT_EQ(item.vertexCount, 256);
}

// The renderer is queued in the first canvas, moves to the second, is queued there too and is then
// destroyed. Each step has to take it out of the queue it was in, since the queues outlive it.
TEST(CanvasRenderer, ARendererMovedToAnotherCanvasAndDestroyedLeavesNoQueuedEntry)
{
    OverlayScene a;
    OverlayScene b;
    CanvasRenderer* r = a.AddItem("moving", a.root, 0, 0);
    a.canvas->Prepare();
    r->SetColor(ColorRGBAf{1, 0, 0, 1});
    GetTransformOf(r->GetGameObject())->SetParent(GetTransformOf(b.root), kWorldPositionStays);
    EXPECT_EQ(r->GetCanvas(), b.canvas);
    r->SetColor(ColorRGBAf{0, 1, 0, 1});
    b.canvas->Prepare();
    EXPECT_EQ(r->GetPrimary().list, &b.canvas->GetBatch());
    r->SetColor(ColorRGBAf{0, 0, 1, 1});
    // Allowed although the world owns the objects: this one is a child, so no recorded root is
    // left dangling.
    DestroyGameObjectHierarchy(*r->GetGameObject());
    // Neither canvas may reach the destroyed renderer.
    EXPECT_FALSE(a.canvas->Prepare());
    EXPECT_FALSE(b.canvas->Prepare());
}

TEST(CanvasRenderer, GroupAlphasMultiplyUnlessAGroupIgnoresItsParents)
{
    // Both groups have alpha 0.5. Multiplied along the chain they give 0.5 * 0.5 = 0.25; when the
    // inner group ignores its parents, the walk ends there with 0.5.
    struct Case
    {
        bool ignore;
        float expected;
    } cases[] = {{false, 0.25f}, {true, 0.5f}};
    for (const Case& c : cases)
    {
        OverlayScene scene;
        GameObject* outer = scene.Make("outer", scene.root, "CanvasGroup");
        GameObject* inner = scene.Make("inner", outer, "CanvasGroup");
        ComponentOf<CanvasGroup>(outer)->SetAlpha(0.5f);
        ComponentOf<CanvasGroup>(inner)->SetAlpha(0.5f);
        ComponentOf<CanvasGroup>(inner)->SetIgnoreParentGroups(c.ignore);
        ComponentOf<CanvasGroup>(outer)->NotifyChanged();
        CanvasRenderer* r = scene.AddItem("item", inner, 0, 0);
        scene.canvas->Prepare();
        EXPECT_FLOAT_EQ(scene.canvas->GetBatch().GetItem(r->GetPrimary().itemIndex).alpha, c.expected) << c.ignore;
    }
    // Without a transform to start from there are no groups to apply, and the renderer's own alpha
    // comes back unchanged.
    EXPECT_FLOAT_EQ(CanvasGroup::GetInheritedAlpha(nullptr, nullptr, 0.5f), 0.5f);
}

TEST(CanvasGroup, LoadedAlphaIsClamped)
{
    CanvasWorld world;
    CanvasGroup* group = ComponentOf<CanvasGroup>(world.Make("g", nullptr, "CanvasGroup"));
    // The setter limits values to the range 0 to 1 at both ends: 1.5 is stored as 1 and -0.2 as 0.
    group->SetAlpha(1.5f);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 1.0f);
    group->SetAlpha(-0.2f);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.0f);
}

// Canvases.

TEST(Canvas, AnOverlayRootIsSizedToTheScreen)
{
    OverlayScene scene;
    scene.canvas->SetScaleFactor(2.0f);
    Canvas::UpdateCanvasRectTransform(*scene.canvas, true);
    RectTransform* rt = CanvasWorld::RT(scene.root);
    // The size is the screen divided by the scale factor: 1136 / 2 = 568 and 640 / 2 = 320. The
    // local scale of 2 brings it back to full screen size.
    EXPECT_EQ(rt->GetSizeDelta(), Vector2f(568, 320));
    EXPECT_EQ(rt->GetLocalScale(), Vector3f(2, 2, 2));
    // This is the middle of the screen in pixels. It equals the size above only because the scale
    // factor happens to be 2.
    EXPECT_EQ(rt->GetAnchoredPosition(), Vector2f(568, 320));
    scene.canvas->SetScaleFactor(0.0f);
    // A factor of 0 is raised to a small positive one, which keeps the division by it finite.
    EXPECT_FLOAT_EQ(scene.canvas->GetScaleFactor(), 1e-4f);
}

TEST(Canvas, ACameraCanvasWithoutCameraIsAnOverlay)
{
    OverlayScene scene;
    scene.canvas->SetRenderMode(kScreenSpaceCamera);
    // The getter reports the mode in effect, which can differ from the one that was set.
    EXPECT_EQ(scene.canvas->GetRenderMode(), kScreenSpaceOverlay);
}

// A mask adds two items: its own before its children and a pop after the last of them. Nested
// masks therefore close like brackets, the inner pop coming before the next child of the outer
// mask.
TEST(Canvas, NestedMasksCloseInnermostFirst)
{
    OverlayScene scene;
    CanvasRenderer* outer = scene.AddItem("outer", scene.root, 0, 0);
    CanvasRenderer* inner = scene.AddItem("inner", outer->GetGameObject(), 0, 0);
    CanvasRenderer* innerChild = scene.AddItem("innerChild", inner->GetGameObject(), 0, 0);
    CanvasRenderer* outerChild = scene.AddItem("outerChild", outer->GetGameObject(), 0, 0);
    outer->SetIsMask(true);
    inner->SetIsMask(true);
    scene.canvas->Prepare();
    // Items in collection order: outer, inner, innerChild, inner pop, outerChild, outer pop.
    EXPECT_EQ(outer->GetPrimary().itemIndex, 0);
    EXPECT_EQ(inner->GetPrimary().itemIndex, 1);
    EXPECT_EQ(innerChild->GetPrimary().itemIndex, 2);
    EXPECT_EQ(inner->GetPop().itemIndex, 3);
    EXPECT_EQ(outerChild->GetPrimary().itemIndex, 4);
    EXPECT_EQ(outer->GetPop().itemIndex, 5);
    EXPECT_EQ(scene.canvas->GetBatch().GetItem(5).stencilMode, kCanvasStencilPop);
    EXPECT_EQ(outerChild->GetAbsoluteDepth(), 4) << "pop items are numbered too";
    // Only the flag changes here; the pop item is dropped by the next Prepare.
    outer->SetIsMask(false);
    scene.canvas->Prepare();
    EXPECT_FALSE(outer->GetPop().IsRegistered());
}

// The outer canvas holds one placeholder where the nested canvas sits and does not list the nested
// items. Those go into the nested canvas's own batch, so each canvas can rebuild by itself.
TEST(Canvas, ANestedCanvasGetsAPlaceholderAndItsOwnItems)
{
    OverlayScene scene;
    scene.AddItem("before", scene.root, 0, 0);
    GameObject* nestedGo = scene.Make("nested", scene.root, "Canvas");
    Canvas* nested = ComponentOf<Canvas>(nestedGo);
    CanvasRenderer* inside = scene.AddItem("inside", nestedGo, 0, 0);
    ASSERT_EQ(nested->GetParentCanvas(), scene.canvas);
    scene.canvas->Prepare();
    nested->Prepare();
    EXPECT_EQ(scene.canvas->GetBatch().GetItemCount(), 2);
    EXPECT_EQ(scene.canvas->GetBatch().GetItem(1).placeholder, 1);
    EXPECT_EQ(inside->GetPrimary().list, &nested->GetBatch());
    // Numbering continues from the placeholder's place in the outer canvas: slot 1 plus index 0 in
    // the nested one.
    EXPECT_EQ(inside->GetAbsoluteDepth(), 1);
    // The number of listed canvases is the answer for a canvas that is not in the list, as a
    // nested one is not.
    EXPECT_EQ(GetCanvasManager()->GetRenderOrder(nested),
              static_cast<int>(GetCanvasManager()->GetCanvases().size()));
}

TEST(Canvas, ANestedCanvasPlaceholderBoundsItsRectWhicheverWayTheRectRuns)
{
    // Rects about a middle pivot: a negative size puts the rect's origin on its far side.
    struct Case
    {
        Vector2f size;
        Vector3f min, max;
    };
    // A width of -40 about a middle pivot puts the origin at -0.5 * -40 = 20 and runs back to -20.
    // Taking origin and origin plus size as minimum and maximum would swap them, so the bounds
    // have to be put in order first.
    const Case cases[] = {
        {Vector2f(40, 30), Vector3f(-20, -15, 0), Vector3f(20, 15, 0)},
        {Vector2f(-40, 30), Vector3f(-20, -15, 0), Vector3f(20, 15, 0)},
        {Vector2f(40, -30), Vector3f(-20, -15, 0), Vector3f(20, 15, 0)},
        {Vector2f(-40, -30), Vector3f(-20, -15, 0), Vector3f(20, 15, 0)},
    };
    for (const Case& c : cases)
    {
        OverlayScene scene;
        GameObject* nestedGo = scene.Make("nested", scene.root, "Canvas");
        CanvasWorld::RT(nestedGo)->SetSizeDelta(c.size);
        // Gives the nested canvas something to draw. It does not show up in the outer count, which
        // stays at the one placeholder.
        scene.AddItem("inside", nestedGo, 0, 0);
        scene.canvas->Prepare();
        ASSERT_EQ(scene.canvas->GetBatch().GetItemCount(), 1);
        const CanvasItem& placeholder = scene.canvas->GetBatch().GetItem(0);
        ASSERT_EQ(placeholder.placeholder, 1);
        EXPECT_EQ(placeholder.boundsMin, c.min) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(placeholder.boundsMax, c.max) << c.size.x << " x " << c.size.y;
    }
}

TEST(CanvasManager, OverlaysDrawBySortingOrderThenByArrival)
{
    OverlayScene a;
    a.canvas->SetSortingOrder(5);
    OverlayScene b;
    b.canvas->SetSortingOrder(-3);
    OverlayScene c;
    c.canvas->SetSortingOrder(5);
    CanvasManager& manager = *GetCanvasManager();
    // Taking all three out and adding them again fixes the arrival order as a, b, c, which decides
    // between a and c, both of sorting order 5.
    for (Canvas* canvas : {a.canvas, b.canvas, c.canvas})
        manager.RemoveCanvas(canvas);
    for (Canvas* canvas : {a.canvas, b.canvas, c.canvas})
        manager.AddCanvas(canvas);
    EXPECT_LT(b.canvas->GetRenderOrder(), a.canvas->GetRenderOrder());
    EXPECT_LT(a.canvas->GetRenderOrder(), c.canvas->GetRenderOrder());
    // Sorting a list of mixed modes keeps every canvas and orders each mode.
    c.canvas->SetRenderMode(kWorldSpace);
    manager.SortCanvases();
    // The list is shared by the process, so this count also relies on earlier tests having removed
    // their canvases.
    EXPECT_EQ(manager.GetCanvases().size(), 3u);
    EXPECT_LT(b.canvas->GetRenderOrder(), a.canvas->GetRenderOrder());
}

// Masks.

TEST(CanvasMask, StencilCopiesWriteAndClearTheNextBit)
{
    StartCanvasClasses();
    const char* text = "Shader \"Test/Stencil\" {\n"
                       "Properties {\n"
                       "  _Stencil (\"S\", Float) = 0\n"
                       "  _StencilOp (\"O\", Float) = 0\n"
                       "  _StencilReadMask (\"R\", Float) = 255\n"
                       "  _StencilWriteMask (\"W\", Float) = 255\n"
                       "  _ColorMask (\"C\", Float) = 15\n"
                       "}\n"
                       "SubShader { Pass { } }\n"
                       "}\n";
    struct Case
    {
        float s;
        // The next free bit is 1 for a stencil value of 0 and 2 for a value of 1. The mask copy
        // tests the bits already in use and writes the new one: for 1 the reference is 1 | 2 = 3,
        // read 1, write 2. The unmask copy also reads the new bit, 3 in all, and again writes just
        // that one.
        float maskRef, maskRead, maskWrite, unmaskRef, unmaskRead, unmaskWrite;
    } cases[] = {{0, 1, 0, 1, 1, 1, 1}, {1, 3, 1, 2, 3, 3, 2}};
    // Local statics, so the names are looked up on the first run of this test and not before main.
    static FastPropertyName s_Stencil("_Stencil"), s_Op("_StencilOp"), s_Read("_StencilReadMask"),
        s_Write("_StencilWriteMask"), s_Color("_ColorMask");
    for (const Case& c : cases)
    {
        OverlayScene scene;
        Material* base = Material::CreateMaterialFromShaderText(text, 0);
        ASSERT_NE(base, nullptr);
        base->SetFloat(s_Stencil.index, c.s);
        CanvasRenderer* r = scene.AddItem("mask", scene.root, 0, 0);
        r->SetMaterial(base, nullptr);
        r->SetIsMask(true);
        Material* mask = dynamic_cast<Material*>(PPtrResolve(r->GetMaskMaterialID()));
        Material* unmask = dynamic_cast<Material*>(PPtrResolve(r->GetUnmaskMaterialID()));
        ASSERT_NE(mask, nullptr);
        ASSERT_NE(unmask, nullptr);
        EXPECT_FLOAT_EQ(mask->GetFloat(s_Stencil.index), c.maskRef);
        EXPECT_FLOAT_EQ(mask->GetFloat(s_Read.index), c.maskRead);
        EXPECT_FLOAT_EQ(mask->GetFloat(s_Write.index), c.maskWrite);
        // The two copies differ in their stencil operation: 2 on the mask copy, 1 on the unmask
        // copy, which also has its colour mask set to 0.
        EXPECT_FLOAT_EQ(mask->GetFloat(s_Op.index), 2.0f);
        EXPECT_FLOAT_EQ(unmask->GetFloat(s_Stencil.index), c.unmaskRef);
        EXPECT_FLOAT_EQ(unmask->GetFloat(s_Read.index), c.unmaskRead);
        EXPECT_FLOAT_EQ(unmask->GetFloat(s_Write.index), c.unmaskWrite);
        EXPECT_FLOAT_EQ(unmask->GetFloat(s_Op.index), 1.0f);
        EXPECT_FLOAT_EQ(unmask->GetFloat(s_Color.index), 0.0f);
        // Saved before masking ends, because the getter returns 0 from then on and the check that
        // the copy is gone needs the old identifier.
        const int32_t maskID = r->GetMaskMaterialID();
        r->SetIsMask(false);
        EXPECT_EQ(PPtrResolve(maskID), nullptr);
        EXPECT_EQ(r->GetMaskMaterialID(), 0);
        // Detaches the renderer before the base material is destroyed.
        r->SetMaterial(nullptr, nullptr);
        DestroyObjectNoChecks(base);
    }
}

// Screen-point test and pixel snapping.

TEST(RectTransformUtility, PointsOnTheEdgeAreInsideWithoutCamera)
{
    CanvasWorld world;
    RectTransform* rt = CanvasWorld::RT(world.Make("item", nullptr));
    struct Case
    {
        Vector2f p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{50, 0}, true}, {{50, 50}, true}, {{51, 0}, false}, {{0, -51}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(c.p, rt, nullptr), c.inside) << c.p.x << "," << c.p.y;
    // Without a rectangle to limit it, any point is accepted, even one this far away.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(1e6f, 0), nullptr, nullptr));
}

TEST(RectTransformUtility, SnappingRoundsToWholePixelsOfTheScale)
{
    struct Case
    {
        // The position is rounded in scaled pixels and scaled back: 10.3 * 2 = 20.6 becomes 21,
        // and 21 / 2 = 10.5.
        float x, scale, expected;
    } cases[] = {{10.4f, 1, 10}, {10.6f, 1, 11}, {10.3f, 2, 10.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RectTransformUtility::SnapPoint(Vector3f(c.x, 0, 0), c.scale, Vector2f(-400, -300)).x, c.expected)
            << c.x << " at " << c.scale;
}

TEST(RectTransformUtility, AncestorOffsetsAddTheirSnapErrors)
{
    struct Case
    {
        // The result is snapped minus real position. 3.3 snaps to 3 and gives -0.3; the half case
        // 3.5 also goes down to 3 and gives -0.5.
        float x, expected;
    } cases[] = {{3.3f, -0.3f}, {3.5f, -0.5f}};
    for (const Case& c : cases)
    {
        CanvasWorld world;
        GameObject* parent = world.Make("parent", nullptr);
        GameObject* child = world.Make("child", parent);
        CanvasWorld::RT(parent)->SetAnchoredPosition(Vector2f(c.x, 0));
        const Vector3f o = RectTransformUtility::GetAncestorSnapOffset(CanvasWorld::RT(child), nullptr, 1.0f);
        EXPECT_NEAR(o.x, c.expected, 1e-5f) << c.x;
    }
}

TEST(RectTransformUtility, OverlayRectanglesSnapAndWorldSpaceStaysUnchanged)
{
    OverlayScene scene;
    // Sizes and places the root canvas first, since the item's world position depends on it.
    Canvas::UpdateCanvasRectTransform(*scene.canvas, true);
    GameObject* item = scene.Make("item", scene.root);
    RectTransform* rt = CanvasWorld::RT(item);
    rt->SetSizeDelta(Vector2f(10.6f, 10));
    rt->SetAnchoredPosition(Vector2f(0.2f, 0));
    const Rectf snapped = RectTransformUtility::PixelAdjustRect(rt, scene.canvas);
    EXPECT_FLOAT_EQ(snapped.width, 11.0f);
    // The left edge has to lie on a whole pixel in world space, so the item's position is added
    // before comparing with the rounded value.
    EXPECT_FLOAT_EQ(snapped.x + rt->GetPosition().x, std::floor(snapped.x + rt->GetPosition().x));
    scene.canvas->SetRenderMode(kWorldSpace);
    // In world space there is no pixel grid to snap to, so both functions hand back what they were
    // given.
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(rt, scene.canvas), rt->GetRect());
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(1.3f, 2.7f), rt, scene.canvas), Vector2f(1.3f, 2.7f));
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(nullptr, scene.canvas), Rectf(0, 0, 0, 0));
}

// Stored forms.

namespace
{
// Names of the direct children of the tree root, in stored order. Fields inside a child, such as
// the x and y of a vector, are left out.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    return names;
}

// Stores an object in memory through the same transfer code that files use. Finish has to run
// before the bytes are returned, as the writer works through a cache.
MemoryStreamBytes WriteBytes(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object.VirtualWrite(write);
    write.GetWriter().Finish();
    return bytes;
}

// Reads a record back into an existing object and tells whether it was long enough. The object has
// already taken values when false is returned, so a failed read does not leave it unchanged. The
// bytes come by value, giving each read its own copy.
bool ReadBytes(Object& object, MemoryStreamBytes bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(read);
    // Asked before End closes the reader.
    const bool ok = !read.GetReader().IsOutOfRange();
    read.GetReader().End();
    return ok;
}
} // namespace

TEST(CanvasSerialization, FieldsAreStoredInTheirOrder)
{
    CanvasWorld world;
    GameObject* go = world.Make("canvas", nullptr, "Canvas", "CanvasGroup");
    std::vector<std::string> canvas = FieldNames(*ComponentOf<Canvas>(go));
    const std::vector<std::string> canvasTail = {"m_RenderMode", "m_Camera", "m_PlaneDistance", "m_PixelPerfect",
                                                 "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect",
                                                 "m_SortingLayerID", "m_SortingOrder"};
    ASSERT_GE(canvas.size(), canvasTail.size());
    // Only the tail is compared, because the fields of the base classes precede the canvas's own.
    EXPECT_EQ(std::vector<std::string>(canvas.end() - static_cast<long>(canvasTail.size()), canvas.end()), canvasTail);
    std::vector<std::string> group = FieldNames(*ComponentOf<CanvasGroup>(go));
    const std::vector<std::string> groupTail = {"m_Alpha", "m_Interactable", "m_BlocksRaycasts", "m_IgnoreParentGroups"};
    EXPECT_EQ(std::vector<std::string>(group.end() - 4, group.end()), groupTail);

    TypeTreeNode root;
    GenerateTypeTree(*CanvasWorld::RT(go), root, 0);
    const TypeTreeNode* pivot = root.FindChildByPath("m_Pivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->m_Type, "Vector2f");
    ASSERT_EQ(pivot->m_Children.size(), 2u);
    EXPECT_EQ(pivot->m_Children.back().m_Name, "y");
}

TEST(CanvasSerialization, RectTransformAndGroupValuesSurviveARoundTrip)
{
    CanvasWorld world;
    GameObject* a = world.Make("a", nullptr, "CanvasGroup");
    GameObject* b = world.Make("b", nullptr, "CanvasGroup");
    RectTransform* from = CanvasWorld::RT(a);
    // Values that differ from the defaults of b, so a field that was not read back would be
    // noticed.
    from->SetAnchorMin(Vector2f(0.1f, 0.2f));
    from->SetAnchorMax(Vector2f(0.9f, 0.8f));
    from->SetAnchoredPosition(Vector2f(3, 4));
    from->SetSizeDelta(Vector2f(-20, 30));
    from->SetPivot(Vector2f(0, 1));
    ASSERT_TRUE(ReadBytes(*CanvasWorld::RT(b), WriteBytes(*from)));
    RectTransform* to = CanvasWorld::RT(b);
    EXPECT_EQ(to->GetAnchorMin(), Vector2f(0.1f, 0.2f));
    EXPECT_EQ(to->GetAnchorMax(), Vector2f(0.9f, 0.8f));
    EXPECT_EQ(to->GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(to->GetSizeDelta(), Vector2f(-20, 30));
    EXPECT_EQ(to->GetPivot(), Vector2f(0, 1));

    CanvasGroup* group = ComponentOf<CanvasGroup>(a);
    group->SetAlpha(0.25f);
    group->SetIgnoreParentGroups(true);
    const MemoryStreamBytes bytes = WriteBytes(*group);
    CanvasGroup* copy = ComponentOf<CanvasGroup>(b);
    ASSERT_TRUE(ReadBytes(*copy, bytes));
    EXPECT_FLOAT_EQ(copy->GetAlpha(), 0.25f);
    EXPECT_TRUE(copy->GetIgnoreParentGroups());
    // Not touched by the test, so it shows that a default which is true survives next to the
    // changed fields.
    EXPECT_TRUE(copy->GetBlocksRaycasts());
    // A truncated record reads out of range instead of past the end.
    MemoryStreamBytes cut(bytes.begin(), bytes.end() - 4);
    EXPECT_FALSE(ReadBytes(*copy, cut));
}

TEST(CanvasManager, TheTraceListsTheRunsOfACanvasThatRebuilt)
{
    OverlayScene scene;
    scene.canvas->SetRenderMode(kWorldSpace);
    scene.material->SetName("panel material");
    scene.AddItem("a", scene.root, 0, 0);
    scene.AddItem("b", scene.root, 20, 0);
    // The trace switch is process-wide, so it is turned off again as soon as the output has been
    // taken.
    SetCanvasTrace(true);
    testing::internal::CaptureStdout();
    GetCanvasManager()->SubmitWorldSpaceCanvases();
    // The second submission has no changes to apply and must not print another rebuild.
    GetCanvasManager()->SubmitWorldSpaceCanvases();
    const std::string out = testing::internal::GetCapturedStdout();
    SetCanvasTrace(false);
    EXPECT_NE(out.find("canvas 'canvas' rebuilt"), std::string::npos) << out;
    // Both items use the same material and do not overlap, so they form one run of 2 * 4 = 8
    // vertices.
    EXPECT_NE(out.find("run 0: material 'panel material' texture 0 vertices 8"), std::string::npos) << out;
    // Starts searching one character after the first match, so only a second occurrence can be
    // found.
    EXPECT_EQ(out.find("rebuilt", out.find("rebuilt") + 1), std::string::npos) << "the second frame rebuilt nothing";
    EXPECT_EQ(GetCanvasZTestMode(), 4.0f);
}

// More canvas hierarchies.

TEST(Canvas, ADisabledCanvasIsSkippedWhenADeeperOneLooksForItsParent)
{
    OverlayScene scene;
    GameObject* middle = scene.Make("middle", scene.root, "Canvas");
    // Disabled before the deeper canvas is created, so that one finds no active canvas in the
    // middle when it looks upwards.
    ComponentOf<Canvas>(middle)->SetEnabled(false);
    GameObject* deep = scene.Make("deep", middle, "Canvas");
    EXPECT_EQ(ComponentOf<Canvas>(deep)->GetParentCanvas(), scene.canvas);
    // A disabled canvas has no parent itself, even with an enabled canvas right above it.
    EXPECT_EQ(ComponentOf<Canvas>(middle)->GetParentCanvas(), nullptr);
}

TEST(Canvas, AnOverridingNestedCanvasIsListedAndGetsNoPlaceholder)
{
    OverlayScene scene;
    scene.AddItem("before", scene.root, 0, 0);
    GameObject* nestedGo = scene.Make("nested", scene.root);
    // Override sorting is set before the canvas joins, as loading would.
    AddComponentToGameObject(*nestedGo, Canvas::kClassId, {}, nullptr);
    Canvas* nested = ComponentOf<Canvas>(nestedGo);
    nested->SetEnabled(false);
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(7);
    nested->SetEnabled(true);
    scene.AddItem("inside", nestedGo, 0, 0);
    EXPECT_EQ(nested->GetParentCanvas(), scene.canvas) << "root-derived values still come from the parent";
    // A value below the count means that the canvas was found in the list, in contrast to a plain
    // nested canvas, which gets the count itself.
    EXPECT_LT(nested->GetRenderOrder(), static_cast<int>(GetCanvasManager()->GetCanvases().size()));
    scene.canvas->Prepare();
    EXPECT_EQ(scene.canvas->GetBatch().GetItemCount(), 1) << "no placeholder";
    EXPECT_TRUE(scene.canvas->GetNestedCanvases().empty());
}

TEST(Canvas, AGroupOfAlphaZeroOnTheCanvasBuildsEmptyMeshes)
{
    OverlayScene scene;
    scene.AddItem("item", scene.root, 0, 0);
    EXPECT_TRUE(scene.canvas->Prepare());
    AddComponentToGameObject(*scene.root, CanvasGroup::kClassId, {}, nullptr);
    CanvasGroup* group = ComponentOf<CanvasGroup>(scene.root);
    group->SetAlpha(0.0f);
    group->NotifyChanged();
    // Marks the items by hand so that the next Prepare goes through them again with the new alpha.
    scene.canvas->GetBatch().itemsDirty = true;
    EXPECT_FLOAT_EQ(scene.canvas->GetAlpha(), 0.0f);
    // With nothing visible there is nothing to draw, the same answer as for a canvas without
    // items.
    EXPECT_FALSE(scene.canvas->Prepare());
}

TEST(CanvasRenderer, DisabledGroupsDoNotScaleButGroupsOnInactiveObjectsDo)
{
    OverlayScene scene;
    GameObject* off = scene.Make("off", scene.root, "CanvasGroup");
    ComponentOf<CanvasGroup>(off)->SetAlpha(0.5f);
    ComponentOf<CanvasGroup>(off)->SetEnabled(false);
    GameObject* inactive = scene.Make("inactive", off, "CanvasGroup");
    ComponentOf<CanvasGroup>(inactive)->SetAlpha(0.25f);
    GameObject* leaf = scene.Make("leaf", inactive);
    inactive->SetActivation(false);
    // Only the disabled group is left out: 1 * 0.25 = 0.25. Counting it would give 0.125, and
    // leaving out the inactive one too would give 1.
    EXPECT_FLOAT_EQ(CanvasGroup::GetInheritedAlpha(GetTransformOf(leaf), nullptr, 1.0f), 0.25f);
}

TEST(CanvasRenderer, MovingAPlainOverlayRefreshesItemsWithoutARebuild)
{
    struct Case
    {
        bool pixelPerfect;
        bool rebuilds;
        // Messages expected for the item when the root moves. With pixel-perfect placement the
        // move can shift the snapping, so the item is told and its vertices are rebuilt; otherwise
        // new matrices and rectangles are enough.
        int dimensionMessages;
    } cases[] = {{false, false, 0}, {true, true, 1}};
    for (const Case& c : cases)
    {
        OverlayScene scene;
        scene.canvas->SetPixelPerfect(c.pixelPerfect);
        CanvasRenderer* r = scene.AddItem("item", scene.root, 0, 0);
        // Empties the pending bits, so those checked below come from the move alone.
        scene.canvas->Prepare();
        DimensionMessages().clear();
        GetTransformOf(scene.root)->SetLocalPosition(Vector3f(5, 0, 0));
        EXPECT_EQ(static_cast<int>(std::count(DimensionMessages().begin(), DimensionMessages().end(), "item")),
                  c.dimensionMessages)
            << c.pixelPerfect;
        EXPECT_NE(r->GetPending() & (kPendingCanvasRect | kPendingMatrix), 0);
        EXPECT_EQ((r->GetPending() & kPendingRebuild) != 0, c.rebuilds) << c.pixelPerfect;
    }
}

TEST(CanvasMask, ABaseWithoutStencilPropertiesGivesPlainCopies)
{
    StartCanvasClasses();
    const char* text = "Shader \"Test/Plain\" {\nProperties {\n  _Tint (\"T\", Float) = 3\n}\nSubShader { Pass { } }\n}\n";
    OverlayScene scene;
    Material* base = Material::CreateMaterialFromShaderText(text, 0);
    ASSERT_NE(base, nullptr);
    CanvasRenderer* r = scene.AddItem("mask", scene.root, 0, 0);
    r->SetMaterial(base, nullptr);
    r->SetIsMask(true);
    Material* mask = dynamic_cast<Material*>(PPtrResolve(r->GetMaskMaterialID()));
    Material* unmask = dynamic_cast<Material*>(PPtrResolve(r->GetUnmaskMaterialID()));
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(unmask, nullptr);
    static FastPropertyName s_Op("_StencilOp"), s_Color("_ColorMask"), s_Stencil("_Stencil");
    EXPECT_FALSE(mask->HasProperty(s_Op.index));
    EXPECT_FALSE(mask->HasProperty(s_Stencil.index));
    // The unmask copy receives these two values although the shader declares neither property,
    // while the mask copy gets no stencil property at all.
    EXPECT_FLOAT_EQ(unmask->GetFloat(s_Op.index), 1.0f);
    EXPECT_FLOAT_EQ(unmask->GetFloat(s_Color.index), 0.0f);
    EXPECT_FALSE(unmask->HasProperty(s_Stencil.index));
    // A new material while masking makes new copies.
    const int32_t oldMask = r->GetMaskMaterialID();
    Material* other = Material::CreateMaterialFromShaderText(text, 0);
    r->SetMaterial(other, nullptr);
    EXPECT_NE(r->GetMaskMaterialID(), oldMask);
    // The copies belong to the renderer: replacing the base destroys the old ones, so a kept
    // identifier no longer resolves.
    EXPECT_EQ(PPtrResolve(oldMask), nullptr);
    r->SetMaterial(nullptr, nullptr);
    EXPECT_EQ(r->GetMaskMaterialID(), 0) << "no live material, no copies";
    DestroyObjectNoChecks(base);
    DestroyObjectNoChecks(other);
}

// A nested canvas that does not override sorting uses the values of the canvas above it. Its own
// order of -2 must therefore not appear, and both runs carry the outer 5.
TEST(CanvasManager, WorldSpaceRunsCarryTheSortingValueOfTheCanvasThatSortsAsARoot)
{
    OverlayScene scene;
    scene.canvas->SetRenderMode(kWorldSpace);
    scene.canvas->SetSortingOrder(5);
    scene.AddItem("outer", scene.root, 0, 0);
    GameObject* nestedGo = scene.Make("nested", scene.root, "Canvas");
    ComponentOf<Canvas>(nestedGo)->SetSortingOrder(-2);
    scene.AddItem("inner", nestedGo, 30, 0);
    RendererScene& rendererScene = GetRendererScene();
    // The renderer scene is shared by the process. Nodes left by earlier tests would spoil the
    // count, and it is cleared again at the end for the tests that follow.
    rendererScene.ClearIntermediateRenderers();
    GetCanvasManager()->SubmitWorldSpaceCanvases();
    ASSERT_EQ(rendererScene.GetIntermediateNodes().size(), 2u);
    // The sorting order fills the upper 16 bits and the layer value the lower 16. The mask keeps a
    // negative layer value from spilling into the order.
    const uint32_t expected = (5u << 16) | (static_cast<uint32_t>(SortingLayerIdToValue(0)) & 0xFFFFu);
    for (const SceneNode& node : rendererScene.GetIntermediateNodes())
        EXPECT_EQ(node.renderer->GetOwnSortingData(), expected) << "a nested canvas sorts with its parent";
    rendererScene.ClearIntermediateRenderers();
}
