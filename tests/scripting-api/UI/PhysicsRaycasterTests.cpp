// The physics raycasters over the real 3D and 2D queries, reached through the managed
// physics classes: hits nearest first with their indices, layer masks, 2D distances from
// the camera, and the managed collider properties the scenes set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Physics/Physics2DContacts.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;

// Passed below as a hook that runs before the engine starts, so the physics classes are registered
// by the time a test adds a collider by class id.
void RegisterPhysicsForUITests()
{
    PhysicsModule::RegisterClasses();
    Physics2DModule::RegisterClasses();
}
// The initializer runs during static initialization, ahead of main, which puts the hook in place
// early enough. The comma expression only gives the bool a value; nothing reads it.
[[maybe_unused]] const bool g_PhysicsRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterPhysicsForUITests), true);
// Taking the address makes this file refer to the bindings function, so a linker that pulls
// objects from a static library on demand can't leave it out.
[[maybe_unused]] void (*const g_KeepPhysicsBindings)() = &RegisterPhysicsBindings;

// Place and Box build native colliders and hand back their managed wrappers, so a test can set
// properties on the managed side and see the effect in the real queries. The tests that add a
// raycaster disable it before they end.
class UIPhysicsRaycasterTest : public EngineApiTest
{
protected:
    // A game object at the position with a native collider of the class; the managed wrapper.
    template <class Managed>
    Managed* Place(const char* name, MovraEngine::Vector3 position, int nativeClassId, uint32_t layer = 0)
    {
        MovraEngine::GameObject* gameObject = Make(name);
        // Position and layer are set before the component is added, so the collider is created
        // where, and on the layer on which, the test wants it.
        gameObject->get_transform()->set_position(position);
        ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(gameObject);
        native->SetLayer(layer);
        std::string error;
        // EXPECT is used because ASSERT macros return without a value and can't stand in a
        // function that returns one. After a failure the code runs on and GetComponent decides the
        // result.
        EXPECT_NE(AddComponentToGameObject(*native, nativeClassId, nullptr, &error), nullptr);
        EXPECT_EQ(error, "");
        return gameObject->GetComponent<Managed>();
    }
    // The box is centred on the z axis with edges of 1, so a ray along +z meets it half a unit
    // before z: a box at 5 is hit at 4.5.
    MovraEngine::BoxCollider* Box(const char* name, float z, uint32_t layer = 0)
    {
        auto* box = Place<MovraEngine::BoxCollider>(name, MovraEngine::Vector3(0, 0, z), 65, layer);
        box->set_size(MovraEngine::Vector3(1, 1, 1));
        return box;
    }
    // Besides collecting names it checks that each entry's index equals its place in the list. It
    // therefore suits a list filled by one cast from empty.
    static std::vector<std::string> Names(tressel::List<UI::RaycastEntry>* results)
    {
        std::vector<std::string> names;
        for (int32_t k = 0; k < tressel::ListCount(results); ++k)
        {
            UI::RaycastEntry entry = tressel::ListAt(results, k);
            names.push_back(tressel::StringToUtf8(entry.m_GameObject->get_name()));
            EXPECT_EQ(entry.index, static_cast<float>(k));
        }
        return names;
    }
};

TEST_F(UIPhysicsRaycasterTest, ThreeDimensionalHitsComeNearestFirstOnTheMaskedLayers)
{
    // The far box is made first, so creation order can't produce the expected result by accident.
    Box("Far", 10.0f);
    MovraEngine::BoxCollider* near = Box("Near", 5.0f);
    Box("Other layer", 7.0f, 3);
    EXPECT_EQ(near->get_size().x, 1.0f);
    auto* raycaster = AddScript<UI::PhysicsRaycaster>(Make("Caster"));
    EXPECT_EQ(raycaster->get_eventMask(), -1);
    auto* results = tressel::NewList<UI::RaycastEntry>();
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    data->set_position(MovraEngine::Vector2(12, 34));
    const MovraEngine::Ray ray(MovraEngine::Vector3(0, 0, 0), MovraEngine::Vector3(0, 0, 1));
    // The mask has every bit but bit 3, which drops the box at z = 7 although it lies between the
    // other two.
    raycaster->AppendHits(data, results, ray, 100.0f, ~(1 << 3));
    EXPECT_EQ(Names(results), (std::vector<std::string>{"Near", "Far"}));
    UI::RaycastEntry first = tressel::ListAt(results, 0);
    EXPECT_EQ(first.module, raycaster);
    EXPECT_NEAR(first.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(first.worldPosition.z, 4.5f, 1e-4f);
    // The normal points back along the ray, out of the face that was hit.
    EXPECT_NEAR(first.worldNormal.z, -1.0f, 1e-4f);
    // The screen position is taken from the pointer data, not worked out from the ray.
    EXPECT_EQ(first.screenPosition.x, 12.0f);
    EXPECT_EQ(first.sortingOrder, 0);

    // The managed queries answer with the collider wrappers.
    MovraEngine::RaycastHit hit{};
    ASSERT_TRUE(MovraEngine::Physics::Raycast(ray, hit, 100.0f, -1));
    EXPECT_EQ(hit.get_collider(), near);
    // A mask of -1 has every bit set, so the box on layer 3 counts here too.
    EXPECT_EQ(MovraEngine::Physics::RaycastAll(ray, 100.0f, -1)->length, 3u);
    near->set_enabled(false);
    EXPECT_FALSE(near->get_enabled());
    // AppendHits adds to what is there. Without clearing, the two earlier entries would stay in
    // front and the names would not match.
    tressel::ListClear(results);
    raycaster->AppendHits(data, results, ray, 100.0f, -1);
    // The disabled collider is no longer found, and with all layers allowed the box at 7 now comes
    // before the one at 10.
    EXPECT_EQ(Names(results), (std::vector<std::string>{"Other layer", "Far"}));
    raycaster->set_enabled(false);
}

TEST_F(UIPhysicsRaycasterTest, TwoDimensionalHitsMeasureFromTheCameraAndKeepTheQueryOrder)
{
    auto* left = Place<MovraEngine::BoxCollider2D>("Left", MovraEngine::Vector3(3, 0, 2), 61);
    auto* right = Place<MovraEngine::BoxCollider2D>("Right", MovraEngine::Vector3(8, 0, 0), 61);
    // At 2 x 2 the box covers x from 7 to 9 and y from -1 to 1, so the point (8.5, 0.5) queried
    // below is well inside instead of on a corner.
    right->set_size(MovraEngine::Vector2(2, 2));
    auto* raycaster = AddScript<UI::Physics2DRaycaster>(Make("Caster2D"));
    auto* results = tressel::NewList<UI::RaycastEntry>();
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    const MovraEngine::Ray ray(MovraEngine::Vector3(0, 0, -10), MovraEngine::Vector3(1, 0, 0.01f));
    raycaster->AppendHits2D(data, results, ray, 100.0f, -1, MovraEngine::Vector3(0, 0, -10));
    EXPECT_EQ(Names(results), (std::vector<std::string>{"Left", "Right"}));
    UI::RaycastEntry first = tressel::ListAt(results, 0);
    // The distance runs from the camera position to the collider object's own position, depth
    // included: the square root of 9 + 144, about 12.37. It is not the length along the ray.
    EXPECT_NEAR(first.distance, MovraEngine::Vector3::Distance(MovraEngine::Vector3(0, 0, -10),
                                                               MovraEngine::Vector3(3, 0, 2)),
                1e-4f);
    // The hit point, unlike the distance, is on the edge: the default box is 1 wide, so its left
    // edge is at 3 - 0.5. It has no depth, hence z = 0.
    EXPECT_NEAR(first.worldPosition.x, 2.5f, 1e-4f);
    EXPECT_EQ(first.worldPosition.z, 0.0f);
    EXPECT_EQ(first.depth, 0);

    // Point queries answer with the managed colliders, nearest depth first.
    EXPECT_EQ(MovraEngine::Physics2D::OverlapPoint(MovraEngine::Vector2(8.5f, 0.5f), -1, -1e30f, 1e30f), right);
    // No hit gives an empty array, not null, so the length can be read without a check.
    EXPECT_EQ(MovraEngine::Physics2D::OverlapPointAll(MovraEngine::Vector2(0, 9), -1, -1e30f, 1e30f)->length, 0u);
    MovraEngine::RaycastHit2D hit =
        MovraEngine::Physics2D::Raycast(MovraEngine::Vector2(0, 0), MovraEngine::Vector2(1, 0), 100.0f, -1, -1e30f, 1e30f);
    EXPECT_EQ(hit.get_collider(), left);
    // The plain 2D query measures in the plane from its origin to the edge, in contrast to the
    // entry's distance above.
    EXPECT_NEAR(hit.m_Distance, 2.5f, 1e-4f);
    raycaster->set_enabled(false);
}

// Body and collider are given different depths so that the two possible distances differ: to the
// body at z = 6 it is the square root of 64 + 256, about 17.89, to the part at z = 0 about 12.81.
TEST_F(UIPhysicsRaycasterTest, ATwoDimensionalHitOnAColliderUnderABodyMeasuresToTheBody)
{
    MovraEngine::GameObject* bodyObject = Make("Body");
    bodyObject->get_transform()->set_position(MovraEngine::Vector3(8, 0, 6));
    std::string error;
    ASSERT_NE(AddComponentToGameObject(*ScriptApi::ObjectFromManaged<::GameObject>(bodyObject), 50, nullptr, &error),
              nullptr)
        << error;
    MovraEngine::GameObject* part = Make("Part");
    part->get_transform()->SetParent(bodyObject->get_transform());
    // Set after the parenting and in world space, so the part stays at z = 0 instead of taking on
    // the body's depth.
    part->get_transform()->set_position(MovraEngine::Vector3(8, 0, 0));
    ASSERT_NE(AddComponentToGameObject(*ScriptApi::ObjectFromManaged<::GameObject>(part), 61, nullptr, &error),
              nullptr)
        << error;
    auto* collider = part->GetComponent<MovraEngine::BoxCollider2D>();
    // The link must exist before the cast means anything: a collider without a body would be
    // measured to its own position, and the test would fail for the wrong reason.
    ASSERT_EQ(collider->get_attachedRigidbody(), bodyObject->GetComponent<MovraEngine::Rigidbody2D>());

    auto* raycaster = AddScript<UI::Physics2DRaycaster>(Make("Caster2D"));
    auto* results = tressel::NewList<UI::RaycastEntry>();
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    const MovraEngine::Ray ray(MovraEngine::Vector3(0, 0, -10), MovraEngine::Vector3(1, 0, 0.01f));
    raycaster->AppendHits2D(data, results, ray, 100.0f, -1, MovraEngine::Vector3(0, 0, -10));
    // ASSERT matters here, since the next check reads entry 0 and needs the list to be non-empty.
    ASSERT_EQ(Names(results), (std::vector<std::string>{"Part"}));
    EXPECT_NEAR(tressel::ListAt(results, 0).distance,
                MovraEngine::Vector3::Distance(MovraEngine::Vector3(0, 0, -10), MovraEngine::Vector3(8, 0, 6)), 1e-4f);
    raycaster->set_enabled(false);
}

TEST_F(UIPhysicsRaycasterTest, TheShortTwoDimensionalQueriesTakeEveryDepthAndHitsFindTheirBody)
{
    auto* left = Place<MovraEngine::BoxCollider2D>("Left", MovraEngine::Vector3(3, 0, 2), 61);
    auto* right = Place<MovraEngine::BoxCollider2D>("Right", MovraEngine::Vector3(8, 0, 0), 61);
    ::GameObject* rightObject = ScriptApi::ObjectFromManaged<::GameObject>(right->get_gameObject());
    std::string error;
    // The body is added after the collider on the same object, the reverse of the test above; the
    // collider must find it all the same.
    ASSERT_NE(AddComponentToGameObject(*rightObject, 50, nullptr, &error), nullptr) << error;
    MovraEngine::Rigidbody2D* body = right->get_gameObject()->GetComponent<MovraEngine::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(right->get_attachedRigidbody(), body);
    EXPECT_EQ(left->get_attachedRigidbody(), nullptr);

    // Right keeps its default size and covers x from 7.5 to 8.5, so 8.2 is inside.
    EXPECT_EQ(MovraEngine::Physics2D::OverlapPoint(MovraEngine::Vector2(8.2f, 0.2f), -1), right);
    EXPECT_EQ(MovraEngine::Physics2D::OverlapPointAll(MovraEngine::Vector2(3.2f, 0.2f), -1)->length, 1u);
    EXPECT_EQ(MovraEngine::Physics2D::RaycastAll(MovraEngine::Vector2(0, 0), MovraEngine::Vector2(1, 0), 100.0f, -1)->length,
              2u);
    // A hit's body and transform: the collider without a body gives its own transform.
    MovraEngine::RaycastHit2D first =
        MovraEngine::Physics2D::Raycast(MovraEngine::Vector2(0, 0), MovraEngine::Vector2(1, 0), 100.0f, -1);
    EXPECT_EQ(first.get_collider(), left);
    EXPECT_EQ(first.get_rigidbody(), nullptr);
    EXPECT_EQ(first.get_transform(), left->get_transform());
    // Starting at x = 5 puts the origin past Left, which ends at 3.5, so the first hit is Right.
    MovraEngine::RaycastHit2D second =
        MovraEngine::Physics2D::Raycast(MovraEngine::Vector2(5, 0), MovraEngine::Vector2(1, 0), 100.0f, -1);
    EXPECT_EQ(second.get_collider(), right);
    EXPECT_EQ(second.get_rigidbody(), body);
    EXPECT_EQ(second.get_transform(), body->get_transform());
    // A miss: no collider, point (0, 0), no transform.
    MovraEngine::RaycastHit2D miss =
        MovraEngine::Physics2D::Raycast(MovraEngine::Vector2(0, 9), MovraEngine::Vector2(1, 0), 100.0f, -1);
    EXPECT_EQ(miss.get_collider(), nullptr);
    EXPECT_EQ(miss.get_point().x, 0.0f);
    EXPECT_EQ(miss.get_point().y, 0.0f);
    EXPECT_EQ(miss.get_transform(), nullptr);

    // A 3D ray through the plane: the hits written into the caller's array, at most its length.
    auto* results = tressel::NewArrayOf<MovraEngine::RaycastHit2D>(tressel::ClassOf<MovraEngine::RaycastHit2D>(), 1);
    // At x = 3 this ray passes through Left alone; Right begins at 7.5. One hit fills the array of
    // length 1, and the return value is the number written.
    const MovraEngine::Ray down(MovraEngine::Vector3(3, 0, -10), MovraEngine::Vector3(0, 0, 1));
    EXPECT_EQ(MovraEngine::Physics2D::GetRayIntersectionNonAlloc(down, results, 100.0f, -1), 1);
    EXPECT_EQ(results->Items()[0].get_collider(), left);
    EXPECT_NE(MovraEngine::Physics2D::s_Unused, nullptr);
}

// Cameras at z = -10 looking along +z over a 400 x 300 screen; the pointer at its centre.
class UICameraRaycasterTest : public UIPhysicsRaycasterTest
{
protected:
    void SetUp() override
    {
        UIPhysicsRaycasterTest::SetUp();
        // The screen manager and window rectangle are global, so the old values are kept here and
        // put back in TearDown.
        m_PreviousScreen = GetScreenManagerPtr();
        // The global now points at a member of this fixture. TearDown must replace it before the
        // fixture is destroyed, or the pointer would dangle.
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenSize(400.0f, 300.0f);
        m_PreviousWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 400.0f, 300.0f));
        m_Data = UI::PointerEventInfo::New(nullptr);
        // Half of 400 x 300, so the ray runs along the z axis, where Box places its colliders.
        m_Data->set_position(MovraEngine::Vector2(200, 150));
    }
    void TearDown() override
    {
        // CastAll hands the event system no raycasters, so it finds the enabled ones by itself.
        // Those recorded here are switched off before the base fixture is torn down.
        for (UI::RaycasterBase* raycaster : m_Raycasters)
            raycaster->set_enabled(false);
        UIPhysicsRaycasterTest::TearDown();
        SetScreenManager(m_PreviousScreen);
        GetRenderManager().SetWindowRect(m_PreviousWindow);
    }
    // The camera is added before the raycaster, which is placed on the same object and takes its
    // event camera, depth and culling mask from there.
    template <class Raycaster>
    Raycaster* CameraWith(const char* name, float depth, int32_t cullingMask)
    {
        MovraEngine::GameObject* eye = Make(name);
        eye->get_transform()->set_position(MovraEngine::Vector3(0, 0, -10));
        ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(eye);
        std::string error;
        EXPECT_NE(AddComponentToGameObject(*native, 20, nullptr, &error), nullptr) << error;
        MovraEngine::Camera* camera = eye->GetComponent<MovraEngine::Camera>();
        camera->set_depth(depth);
        camera->set_cullingMask(cullingMask);
        auto* raycaster = AddScript<Raycaster>(eye);
        // Recorded for TearDown, so tests using this helper need not disable the raycaster
        // themselves.
        m_Raycasters.push_back(raycaster);
        return raycaster;
    }
    std::vector<std::string> CastAll(UI::EventSystem* system)
    {
        auto* results = tressel::NewList<UI::RaycastEntry>();
        system->RaycastAll(m_Data, results);
        std::vector<std::string> names;
        for (int32_t k = 0; k < tressel::ListCount(results); ++k)
        {
            UI::RaycastEntry entry = tressel::ListAt(results, k);
            // Written as hit@caster, because with two cameras the same box appears once for each
            // of them.
            names.push_back(tressel::StringToUtf8(entry.m_GameObject->get_name()) + "@" +
                            tressel::StringToUtf8(entry.module->get_gameObject()->get_name()));
        }
        return names;
    }
    ScreenManager m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    Rectf m_PreviousWindow;
    UI::PointerEventInfo* m_Data = nullptr;
    std::vector<UI::RaycasterBase*> m_Raycasters;
};

TEST_F(UICameraRaycasterTest, TheHigherCameraDepthComesFirstWhateverTheDistances)
{
    Box("Near", 0.0f);
    Box("Far", 20.0f);
    CameraWith<UI::PhysicsRaycaster>("Low", 0.0f, -1);
    // This mask drops only layer 3, where no box stands, so both cameras hit the same two boxes
    // and the order depends on their depth alone.
    UI::PhysicsRaycaster* high = CameraWith<UI::PhysicsRaycaster>("High", 1.0f, ~(1 << 3));
    auto* system = AddScript<UI::EventSystem>(Make("Events"));
    // Far@High, 29.5 from its camera, comes before Near@Low at 9.5: distance decides only within
    // one camera.
    EXPECT_EQ(CastAll(system), (std::vector<std::string>{"Near@High", "Far@High", "Near@Low", "Far@Low"}));
    EXPECT_EQ(high->get_depth(), 1);
    // The event mask was left at all bits, so combining it with the culling mask leaves the
    // culling mask.
    EXPECT_EQ(high->get_finalEventMask(), ~(1 << 3));
    system->set_enabled(false);
}

TEST_F(UICameraRaycasterTest, LayersTheCameraDoesNotRenderAreNotHit)
{
    // The front face is at z = -0.5, which is 9.5 from the camera at -10. The near plane takes off
    // 0.3, which leaves the 9.2 checked at the end.
    Box("Seen", 0.0f);
    // The raycaster's own event mask isn't narrowed, so only the camera's culling mask can keep
    // this box out.
    Box("Unseen", 5.0f, 3);
    UI::PhysicsRaycaster* raycaster = CameraWith<UI::PhysicsRaycaster>("Eye", 0.0f, ~(1 << 3));
    auto* results = tressel::NewList<UI::RaycastEntry>();
    raycaster->CallRaycast(m_Data, results);
    ASSERT_EQ(tressel::ListCount(results), 1);
    EXPECT_EQ(tressel::StringToUtf8(tressel::ListAt(results, 0).m_GameObject->get_name()), "Seen");
    // The camera's ray starts on its near plane, 0.3 in front of it.
    EXPECT_NEAR(tressel::ListAt(results, 0).distance, 9.2f, 1e-3f);
}

TEST_F(UICameraRaycasterTest, WithoutACameraOrAMainCameraNothingIsCast)
{
    Box("Box", 0.0f);
    auto* raycaster = AddScript<UI::PhysicsRaycaster>(Make("NoCamera"));
    // Not made by CameraWith, so it has to be recorded by hand for TearDown.
    m_Raycasters.push_back(raycaster);
    EXPECT_EQ(raycaster->CallEventCamera(), nullptr);
    // Without a camera the depth is a fixed, very large number and the final mask has every bit
    // set, so both can be read at any time.
    EXPECT_EQ(raycaster->get_depth(), 0xFFFFFF);
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);
    auto* results = tressel::NewList<UI::RaycastEntry>();
    raycaster->CallRaycast(m_Data, results);
    EXPECT_EQ(tressel::ListCount(results), 0);
}

TEST_F(UICameraRaycasterTest, ASpriteOfSortingOrderFiveComesBeforeOneOfOrderZero)
{
    // No renderers here: the keys are set on the entries as the 2D raycaster would from them.
    UI::RaycastEntry front;
    front.sortingOrder = 5;
    // The front entry is given the larger distance on purpose: by distance alone the other would
    // win, so the result shows that sorting order is compared first.
    front.distance = 30.0f;
    UI::RaycastEntry back;
    back.sortingOrder = 0;
    back.distance = 1.0f;
    back.index = 1.0f;
    // A negative result places the first argument earlier. Both directions are checked because a
    // sort needs the sign to flip when the arguments are swapped.
    EXPECT_LT(UI::EventSystem::RaycastComparer(front, back), 0);
    EXPECT_GT(UI::EventSystem::RaycastComparer(back, front), 0);
}
} // namespace
