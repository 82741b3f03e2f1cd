// The graphic raycaster on an overlay canvas: hits topmost first, distance 0, graphics turned
// away, the pointer off the screen, `index` counted from the list passed in, and raycast
// filters (the image's alpha test, a canvas group).
#include <gtest/gtest.h>

#include <vector>

#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Copies by the list's size, not by the length of its backing array, which may hold spare slots.
std::vector<UI::RaycastEntry> Entries(tressel::List<UI::RaycastEntry>* list)
{
    std::vector<UI::RaycastEntry> out;
    for (int32_t i = 0; i < list->size; ++i)
        out.push_back(list->items->Items()[i]);
    return out;
}

class UIGraphicRaycasterTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        // The canvas comes first because the raycaster is a component on the canvas object.
        canvasObject = MakeCanvas("canvas");
        raycaster = Add<UI::GraphicRaycaster>(canvasObject);
        results = tressel::NewList<UI::RaycastEntry>();
        data = UI::PointerEventInfo::New(nullptr);
        // The fixture lives on the native heap, out of the collector's sight: pinned.
        pins[0] = tressel::NewGCHandle(results);
        pins[1] = tressel::NewGCHandle(data);
    }
    // The handles are released before the base TearDown, which takes down the scene and the engine
    // state they belong to.
    void TearDown() override
    {
        for (tressel::GCHandle pin : pins)
            tressel::FreeGCHandle(pin);
        UIGraphicTest::TearDown();
    }
    // Graphics are children of the canvas, and one made later is drawn over those made earlier.
    // The tests rely on this creation order for what counts as topmost.
    UITests::PlainGraphic* Graphic(const char* name, float width, float height)
    {
        return Add<UITests::PlainGraphic>(MakeUI(name, canvasObject, width, height));
    }
    // PlaceItems brings the canvas's geometry and draw order up to date before the cast, so
    // graphics just made or rotated are seen as they are now. The list is emptied because Raycast
    // appends to it.
    std::vector<UI::RaycastEntry> Cast(Vector2 point)
    {
        PlaceItems(canvasObject);
        tressel::ListClear(results);
        data->set_position(point);
        raycaster->Raycast(data, results);
        return Entries(results);
    }
    MovraEngine::GameObject* canvasObject = nullptr;
    UI::GraphicRaycaster* raycaster = nullptr;
    tressel::List<UI::RaycastEntry>* results = nullptr;
    UI::PointerEventInfo* data = nullptr;
    tressel::GCHandle pins[2] = {};
    // Half of the 1136 by 640 screen that the base SetUp establishes, so it is also where centred
    // graphics lie.
    const Vector2 centre{568, 320};
};

TEST_F(UIGraphicRaycasterTest, OverlappingGraphicsComeBackTopmostFirstAtDistanceZero)
{
    UITests::PlainGraphic* below = Graphic("below", 200, 200);
    UITests::PlainGraphic* above = Graphic("above", 100, 100);
    const std::vector<UI::RaycastEntry> hits = Cast(centre);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].m_GameObject, above->get_gameObject());
    EXPECT_EQ(hits[1].m_GameObject, below->get_gameObject());
    // The later sibling has the greater depth, and hits are sorted from the greatest depth down.
    EXPECT_GT(hits[0].depth, hits[1].depth);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].module, raycaster);
    EXPECT_EQ(hits[0].index, 0.0f);
    EXPECT_EQ(hits[1].index, 1.0f);
    EXPECT_EQ(hits[0].screenPosition.x, centre.x);
    // Only the larger one reaches out here.
    const std::vector<UI::RaycastEntry> edge = Cast(Vector2(centre.x + 80, centre.y));
    // The point is 80 to the right of the centre. The graphic of width 200 reaches 100 that way,
    // the one of width 100 only 50.
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0].m_GameObject, below->get_gameObject());
}

TEST_F(UIGraphicRaycasterTest, ThePointerOffTheScreenHitsNothingAndIndexCountsEarlierEntries)
{
    // Large enough to cover far more than the screen: x runs from -432 to 1568 and y from -680 to
    // 1320. The misses below therefore come from the screen check and not from the graphic's own
    // bounds.
    Graphic("only", 2000, 2000);
    EXPECT_TRUE(Cast(Vector2(-1, 320)).empty());
    EXPECT_TRUE(Cast(Vector2(568, 641)).empty());
    EXPECT_EQ(Cast(Vector2(0, 0)).size(), 1u); // the screen's edges are inside
    // These steps repeat Cast by hand, because Cast would leave the list empty and this test needs
    // two entries in it beforehand. The new hit takes the list's size at that moment, 2, as its
    // index.
    PlaceItems(canvasObject);
    tressel::ListClear(results);
    tressel::ListAdd(results, UI::RaycastEntry{});
    tressel::ListAdd(results, UI::RaycastEntry{});
    data->set_position(centre);
    raycaster->Raycast(data, results);
    ASSERT_EQ(results->size, 3);
    EXPECT_EQ(results->items->Items()[2].index, 2.0f);
}

TEST_F(UIGraphicRaycasterTest, GraphicsTurnedAwayAreSkippedUnlessAllowed)
{
    UITests::PlainGraphic* turned = Graphic("turned", 100, 100);
    UITests::PlainGraphic* tilted = Graphic("tilted", 100, 100);
    // A half turn about y points the graphic's front directly away. At 60 degrees the front still
    // faces the viewer, since the cosine is 0.5 and above zero, so that graphic stays hittable.
    turned->get_transform()->set_rotation(MovraEngine::Quaternion::Euler(Vector3(0, 180, 0)));
    tilted->get_transform()->set_rotation(MovraEngine::Quaternion::Euler(Vector3(0, 60, 0)));
    std::vector<UI::RaycastEntry> hits = Cast(centre);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_GameObject, tilted->get_gameObject());
    // With the check off, the turned graphic counts as well, which makes two hits.
    raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(Cast(centre).size(), 2u);
}

// Opaque strictly inside a circle of radius 6 around pixel (8, 8), transparent elsewhere. Pixel
// (8, 8) gives 0 and is opaque; pixel (15, 15) gives 49 + 49 = 98 and is transparent.
uint32_t OpaqueCentre(int x, int y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 ? 0xFFFFFFFFu : 0u; }

TEST_F(UIGraphicRaycasterTest, AnImagesAlphaTestLetsOnlyOpaquePixelsTakeTheHit)
{
    MovraEngine::GameObject* go = MakeUI("icon", canvasObject, 160, 160);
    auto* icon = Add<UI::ImageGraphic>(go);
    // Sixteen pixels spread over 160 units make each pixel 10 units wide. The corner point 75 from
    // the centre lies 155 from the left edge, in pixel 15, where OpaqueCentre returns 0.
    icon->set_sprite(MakeSprite(16, 16, MovraEngine::Vector4(0, 0, 0, 0), 100.0f, &OpaqueCentre));
    icon->set_eventAlphaThreshold(0.5f);
    EXPECT_EQ(Cast(centre).size(), 1u);
    EXPECT_TRUE(Cast(Vector2(centre.x + 75, centre.y + 75)).empty()) << "a transparent corner";
}

TEST_F(UIGraphicRaycasterTest, PrioritiesComeFromAnOverlayCanvas)
{
    // An overlay canvas is drawn without a camera, so there is none to cast from, and the
    // priorities are the canvas's own orders. The world-space fixture below checks the opposite
    // case.
    EXPECT_EQ(raycaster->get_eventCamera(), nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), CanvasOf(canvasObject)->get_sortingOrder());
    EXPECT_EQ(raycaster->get_renderOrderPriority(), CanvasOf(canvasObject)->get_renderOrder());
}
} // namespace

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace
{
// A world-space canvas in front of its camera: hits measure the ray's distance to each
// graphic's plane, and 3D colliders between the camera and a graphic block it.
class UIWorldRaycasterTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        // Leaves the camera at z = -10 and a 10 by 10 canvas at the origin, so a graphic's
        // distance from the camera is its z plus 10.
        canvasObject = MakeWorldCanvas("world", &eye);
        raycaster = Add<UI::GraphicRaycaster>(canvasObject);
        results = tressel::NewList<UI::RaycastEntry>();
        data = UI::PointerEventInfo::New(nullptr);
        // The fixture lives on the native heap, out of the collector's sight: pinned.
        pins[0] = tressel::NewGCHandle(results);
        pins[1] = tressel::NewGCHandle(data);
    }
    void TearDown() override
    {
        for (tressel::GCHandle pin : pins)
            tressel::FreeGCHandle(pin);
        UIGraphicTest::TearDown();
    }
    // A 4 x 4 graphic centred on the canvas, moved along z (world units).
    MovraEngine::GameObject* GraphicAt(const char* name, float z)
    {
        MovraEngine::GameObject* go = MakeUI(name, canvasObject, 4, 4);
        // Sets the world position after parenting, so z is absolute: 0 lies on the canvas plane
        // and -8 is 2 units in front of the camera.
        go->get_transform()->set_position(Vector3(0, 0, z));
        Add<UITests::PlainGraphic>(go);
        return go;
    }
    // Casts through the middle of the view. The camera sits on the z axis, so this ray passes
    // through the centre of whatever GraphicAt placed in front of it.
    std::vector<UI::RaycastEntry> Cast()
    {
        PlaceItems(canvasObject);
        tressel::ListClear(results);
        // The middle of the camera's view, whatever size its target has here.
        const Vector3 middle = raycaster->get_eventCamera()->ViewportToScreenPoint(Vector3(0.5f, 0.5f, 0));
        data->set_position(Vector2(middle.x, middle.y));
        raycaster->Raycast(data, results);
        return Entries(results);
    }
    MovraEngine::GameObject* canvasObject = nullptr;
    MovraEngine::GameObject* eye = nullptr;
    UI::GraphicRaycaster* raycaster = nullptr;
    tressel::List<UI::RaycastEntry>* results = nullptr;
    UI::PointerEventInfo* data = nullptr;
    tressel::GCHandle pins[2] = {};
};

TEST_F(UIWorldRaycasterTest, HitsCarryTheDistanceToTheGraphicsPlane)
{
    EXPECT_NE(raycaster->get_eventCamera(), nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), UI::RaycasterBase::kLowestPriority);
    MovraEngine::GameObject* onCanvas = GraphicAt("on canvas", 0);
    const std::vector<UI::RaycastEntry> hits = Cast();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_GameObject, onCanvas);
    // The ray starts on the near plane.
    const float nearPlane = raycaster->get_eventCamera()->get_nearClipPlane();
    // The camera is 10 units from the plane at z = 0, and the stretch before the near plane is not
    // counted.
    EXPECT_NEAR(hits[0].distance, 10.0f - nearPlane, 1e-3f);
}

TEST_F(UIWorldRaycasterTest, AColliderInFrontBlocksTheGraphicsBehindItOnly)
{
    GraphicAt("behind the box", 0);
    MovraEngine::GameObject* nearer = GraphicAt("before the box", -8);
    ::GameObject* box = CreateGameObject("box", "Transform", nullptr);
    // Along the ray from the camera at -10 come the nearer graphic at -8, the box at -5 and the
    // other graphic at 0, so only the last one is behind the box.
    GetTransformOf(box)->SetPosition(Vector3f(0, 0, -5));
    std::string error;
    ASSERT_NE(AddComponentToGameObject(*box, 65, nullptr, &error), nullptr) << error;
    EXPECT_EQ(Cast().size(), 2u) << "nothing blocks by default";
    raycaster->set_blockingObjects(UI::BlockingObjects::Objects3D);
    const std::vector<UI::RaycastEntry> hits = Cast();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_GameObject, nearer);
    EXPECT_NEAR(hits[0].distance, 2.0f - raycaster->get_eventCamera()->get_nearClipPlane(), 1e-3f);
    raycaster->set_blockingObjects(UI::BlockingObjects::Objects2D);
    EXPECT_EQ(Cast().size(), 2u) << "a 3D collider does not block 2D blocking";
    // The box was made directly and not through the fixture, so TearDown does not know about it
    // and the test has to remove it.
    DestroyObjectImmediately(box);
}

// Covers how the two kinds of blocker combine: with both enabled, the 2D hit's distance is the
// limit used when it is the larger, so a graphic behind the 3D wall can still be hit.
TEST_F(UIWorldRaycasterTest, WithAllA2DHitFartherThanThe3DHitSetsTheLimit)
{
    MovraEngine::GameObject* graphic = MakeUI("wide", canvasObject, 10, 10);
    Add<UITests::PlainGraphic>(graphic);
    // A wide 3D wall between the camera and the canvas, and a 2D box far along x.
    MovraEngine::GameObject* wall = MakeUI("wall", nullptr, 1, 1);
    wall->get_transform()->set_position(Vector3(0, 0, -5));
    std::string error;
    ASSERT_NE(AddComponentToGameObject(*ScriptApi::ObjectFromManaged<::GameObject>(wall), 65, nullptr, &error),
              nullptr)
        << error;
    // Widened to 20 by 20 so that the ray still meets the wall away from the middle of the view.
    wall->GetComponent<MovraEngine::BoxCollider>()->set_size(Vector3(20, 20, 1));
    MovraEngine::GameObject* far2D = MakeUI("far 2D", nullptr, 1, 1);
    far2D->get_transform()->set_position(Vector3(50, 0, 0));
    ASSERT_NE(AddComponentToGameObject(*ScriptApi::ObjectFromManaged<::GameObject>(far2D), 61, nullptr, &error),
              nullptr)
        << error;
    // A pointer right of the middle, so the ray's projection on the 2D plane runs along +x.
    PlaceItems(canvasObject);
    const Vector3 point = raycaster->get_eventCamera()->ViewportToScreenPoint(Vector3(0.75f, 0.5f, 0));
    // Unlike Cast, this aims at the off-centre point and does not place the items again, as
    // nothing moves between the three casts. The list is emptied each time so that its size is the
    // number of hits.
    auto cast = [&] {
        tressel::ListClear(results);
        data->set_position(Vector2(point.x, point.y));
        raycaster->Raycast(data, results);
        return results->size;
    };
    EXPECT_EQ(cast(), 1);
    raycaster->set_blockingObjects(UI::BlockingObjects::Objects3D);
    EXPECT_EQ(cast(), 0) << "behind the wall";
    raycaster->set_blockingObjects(UI::BlockingObjects::All);
    EXPECT_EQ(cast(), 1) << "the farther 2D hit replaces the wall's distance";
}

TEST_F(UIWorldRaycasterTest, AGraphicBehindTheCameraIsNotHit)
{
    // At z = -20 the graphic is 10 units behind the camera. Its plane still crosses the ray's
    // line, but only backwards, and that must not count as a hit.
    GraphicAt("behind the camera", -20);
    EXPECT_TRUE(Cast().empty());
}
} // namespace
