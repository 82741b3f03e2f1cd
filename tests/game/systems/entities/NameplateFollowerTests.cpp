// Nameplates over a UI of the test's own: plates from the pool, hidden off screen and behind
// the camera, world placement scaled by depth, and empty widgets going back to the pool.
#include <cmath>
#include <map>

#include "game/systems/entities/NameplateFollower.h"
#include "tests/game/systems/entities/EntityTestSupport.h"

using namespace Game;
using namespace EntityTests;

namespace
{
// What the test's UI remembers about one plate. The callbacks in SetUp write it and the tests read
// it back. Content is kept apart from text, because clearing a widget drops the flag and leaves
// the old text.
struct PlateState
{
    bool active = false;
    bool inPool = false;
    bool content = false;
    NameplateText text;
    ColorRGBAf titleColor, subtitleColor;
    Vector3f position{0, 0, 0};
    float scale = 0;
    bool onUi = false;
};
// Keyed by plate address. Looking up an unknown or null plate with operator[] adds a default,
// inactive record instead of failing, so a test asserts that the plate exists before it trusts the
// record.
std::map<tressel::Object*, PlateState> g_Plates;
int g_PlatesMade = 0;
// The answer uiViewportToWorld gives: true puts plates on the UI at scale 1, false leaves them in
// the world, scaled by depth.
bool g_UiCamera = false;

// A camera at the origin looking along +z over a 90-degree view: viewport x from x / z.
bool ToViewport(const Vector3f& p, Vector3f& v)
{
    // Dividing by the absolute depth keeps left and right for points behind the camera, while the
    // signed z goes out in v so the caller can reject them. For x = 10 and z = 10 this gives 0.5 +
    // 0.5 = 1, the right edge; z = 0 avoids the division.
    v = Vector3f(p.z != 0 ? 0.5f + 0.5f * p.x / std::fabs(p.z) : 0.5f, 0.5f, p.z);
    return true;
}

class NameplateTest : public EntityFixture
{
protected:
    void SetUp() override
    {
        EntityFixture::SetUp();
        g_Plates.clear();
        g_PlatesMade = 0;
        g_UiCamera = false;
        NameplateUi ui;
        ui.newPlate = [] {
            // Counted only when a plate is really made, so an unchanged count proves that a plate
            // was reused.
            ++g_PlatesMade;
            tressel::Object* plate = GameObjectStandIn::New("Nameplate");
            g_Plates[plate] = PlateState();
            return plate;
        };
        ui.reparent = [](tressel::Object* p, bool toPool) { g_Plates[p].inPool = toPool; };
        ui.setActive = [](tressel::Object* p, bool active) { g_Plates[p].active = active; };
        ui.hasContent = [](tressel::Object* p) { return g_Plates[p].content; };
        ui.clear = [](tressel::Object* p) { g_Plates[p].content = false; };
        ui.show = [](tressel::Object* p, const NameplateText& text) {
            g_Plates[p].text = text;
            // The title alone decides: a plate with just a subtitle counts as empty and would be
            // handed back.
            g_Plates[p].content = !text.title.empty();
        };
        ui.setup = [](tressel::Object* p, const NameplateSetup& setup) {
            g_Plates[p].text = setup.text;
            g_Plates[p].content = !setup.text.title.empty();
            g_Plates[p].titleColor = setup.titleColor;
            g_Plates[p].subtitleColor = setup.subtitleColor;
        };
        ui.worldToViewport = &ToViewport;
        ui.uiViewportToWorld = [](const Vector3f& v, Vector3f& w) {
            // The point is filled in either way; the returned flag tells the follower whether to
            // use it.
            w = Vector3f(v.x * 100, v.y * 100, 7);
            return g_UiCamera;
        };
        ui.place = [](tressel::Object* p, const Vector3f& at, bool onUi, float scale) {
            g_Plates[p].position = at;
            g_Plates[p].onUi = onUi;
            g_Plates[p].scale = scale;
        };
        NameplateFollower::SetUi(ui);
    }
    void TearDown() override
    {
        NameplateFollower::ResetForTests();
        EntityFixture::TearDown();
    }
    // Needs an entity that has a follower: Of gives null while nameplates are switched off, and
    // the result is dereferenced here.
    PlateState& PlateOf(tressel::Object* entity) { return g_Plates[NameplateFollower::Of(entity)->plate]; }
};
} // namespace

TEST_F(NameplateTest, APlateShowsOnScreenAndHidesBehindTheCameraOrOnTheEdge)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 20));
    EntityController* c = EntityController::Init(guard, -2, false, false);
    NameplateText text;
    text.title = "Guard";
    text.subtitle = "Lv 3";
    c->SetNameplate(text);
    ASSERT_NE(NameplateFollower::Of(guard)->plate, nullptr);
    EXPECT_FALSE(PlateOf(guard).active) << "shown by the next late update";
    EXPECT_EQ(PlateOf(guard).text.subtitle, "Lv 3");
    NameplateFollower::LateUpdateAll(1);
    EXPECT_TRUE(PlateOf(guard).active);
    EXPECT_EQ(NameplateFollower::LastFrame, 1);
    // x is still 0, so viewport x stays at the middle, 0.5; the negative depth alone must hide the
    // plate.
    guard->z = -5; // behind
    NameplateFollower::LateUpdateAll(2);
    EXPECT_FALSE(PlateOf(guard).active);
    guard->z = 10;
    guard->x = 10; // viewport x exactly 1
    NameplateFollower::LateUpdateAll(3);
    EXPECT_FALSE(PlateOf(guard).active);
    EXPECT_EQ(NameplateFollower::LastFrame, 1) << "only visible updates note their frame";
}

TEST_F(NameplateTest, SetupTakesAPlateAndHandsTheWholeSetUpToItsWidget)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 20));
    NameplateFollower* follower = NameplateFollower::Of(guard);
    ASSERT_NE(follower, nullptr);
    NameplateSetup setup;
    setup.text.title = "Guard";
    setup.text.subtitle = "Lv 3";
    setup.text.level = 3;
    setup.titleColor = ColorRGBAf(1, 0, 0, 1);
    setup.subtitleColor = ColorRGBAf(0, 0, 1, 0.5f);
    follower->Setup(setup);
    ASSERT_NE(follower->plate, nullptr);
    EXPECT_EQ(g_PlatesMade, 1);
    // The reference stays good while more plates are added, since a std::map does not move its
    // elements.
    const PlateState& plate = g_Plates[follower->plate];
    EXPECT_FALSE(plate.active) << "shown by the next late update";
    EXPECT_EQ(plate.text.subtitle, "Lv 3");
    EXPECT_EQ(plate.text.level, 3);
    EXPECT_EQ(plate.titleColor.r, 1.0f);
    EXPECT_EQ(plate.subtitleColor.b, 1.0f);
    EXPECT_EQ(plate.subtitleColor.a, 0.5f);
    follower->Setup(setup);
    EXPECT_EQ(g_PlatesMade, 1) << "a follower with a plate keeps it";
    NameplateFollower::LateUpdateAll(1);
    EXPECT_TRUE(g_Plates[follower->plate].active);
}

TEST_F(NameplateTest, WorldPlacedPlatesScaleWithDepth)
{
    // The samples do not lie on one line: 0.12 at depth 20 and 0.15 at 30 would give 0.078 at 6,
    // but 0.06 is expected there.
    EXPECT_FLOAT_EQ(NameplateFollower::DepthScale(20) * 60, 7.2f);
    EXPECT_FLOAT_EQ(NameplateFollower::DepthScale(30) * 60, 9.0f);
    EXPECT_FLOAT_EQ(NameplateFollower::DepthScale(6), 0.06f);
    auto* guard = Object("Guard", Vector3f(0, 0, 20));
    // Must be set before the late update, which adds it to the entity's position: (0, 0, 20)
    // becomes (0, 2, 20).
    NameplateFollower::HeadOffset = Vector3f(0, 2, 0);
    NameplateText text;
    text.title = "Guard";
    EntityController::Init(guard, -2, false, false)->SetNameplate(text);
    NameplateFollower::LateUpdateAll(1);
    EXPECT_FALSE(PlateOf(guard).onUi);
    EXPECT_FLOAT_EQ(PlateOf(guard).scale, 7.2f);
    EXPECT_EQ(PlateOf(guard).position, Vector3f(0, 2, 20));
    // The same plate changes over at the next late update, so the choice between UI and world is
    // made again on each pass and not fixed when the plate is taken.
    g_UiCamera = true;
    NameplateFollower::LateUpdateAll(2);
    EXPECT_TRUE(PlateOf(guard).onUi);
    EXPECT_EQ(PlateOf(guard).scale, 1.0f);
}

TEST_F(NameplateTest, AnEmptiedWidgetGoesBackToThePoolAndThePoolIsReused)
{
    auto* a = Object("A", Vector3f(0, 0, 10));
    auto* b = Object("B", Vector3f(0, 0, 10));
    NameplateText text;
    text.title = "A";
    EntityController::Init(a, -2, false, false)->SetNameplate(text);
    NameplateFollower::LateUpdateAll(1);
    tressel::Object* plate = NameplateFollower::Of(a)->plate;
    // Emptied in the record, without telling the follower. It has to find out by asking hasContent
    // during the late update.
    g_Plates[plate].content = false;
    NameplateFollower::LateUpdateAll(2);
    EXPECT_EQ(NameplateFollower::Of(a)->plate, nullptr);
    EXPECT_EQ(NameplateFollower::PoolSize(), 1u);
    EXPECT_TRUE(g_Plates[plate].inPool);
    text.title = "B";
    EntityController::Init(b, -2, false, false)->SetNameplate(text);
    EXPECT_EQ(NameplateFollower::Of(b)->plate, plate) << "taken from the pool";
    EXPECT_EQ(g_PlatesMade, 1);
    // A static switch, so it must be put back before the test ends. The check between is an
    // EXPECT, which lets the test run on to the restore even when it fails.
    EntityController::NameplatesEnabled = false;
    EXPECT_EQ(NameplateFollower::Of(Object("C", Vector3f(0, 0, 1))), nullptr);
    EntityController::NameplatesEnabled = true;
    // Nothing tells the follower about this either; the late update has to notice. The pool's one
    // plate went to b, so a size of 1 means that it came back.
    b->Destroy();
    NameplateFollower::LateUpdateAll(3);
    EXPECT_EQ(NameplateFollower::PoolSize(), 1u) << "a destroyed entity's plate returns to the pool";
}
