// 2D queries over box colliders: ray hits in fraction order with each collider once, the
// start-inside rule, layer masks and depth ranges, point overlaps by depth, the stored
// form of the box, and random boxes checked against a slab test written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Googletest runs this SetUp before the first test of the program, so the classes are registered
// by the time a fixture creates an object. The environment added below belongs to googletest from
// then on, so nothing here deletes it.
class Physics2DEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            // Sprites and their renderers, for the polygon collider's reset from a sprite.
            RegisterTextureClasses();
            RegisterMeshClasses();
            Physics2DModule::RegisterClasses();
        });
    }
};
::testing::Environment* const g_Physics2DEnvironment = ::testing::AddGlobalTestEnvironment(new Physics2DEnvironment);

// Used in two ways: as a ray distance it asks for an unlimited ray, and as the pair -kInfinity to
// kInfinity it leaves depth unfiltered.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Minus one has all 32 bits set, so a test against 1 << layer passes for each layer number from 0
// to 31.
constexpr int32_t kAllLayers = -1;

// Tests build their scene through Place or by hand and record each game object's id in m_Made;
// TearDown then destroys those objects, so one test's boxes are not there for the next test's rays
// to hit.
class Physics2DQueryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Ids are kept instead of pointers, so an object that is already gone by now is looked up,
        // not found and skipped.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    // Makes a game object with one box collider. (x, y) is the centre, w and h are full side
    // lengths and z is the depth the queries filter and sort by, so Place("Near", 4, 0, 2, 2)
    // covers x from 3 to 5 and y from -1 to 1.
    BoxCollider2D* Place(const char* name, float x, float y, float w, float h, float z = 0.0f, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // Recorded straight after creation, so TearDown cleans up even if a later step here
        // reports a failure.
        m_Made.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(Vector3f(x, y, z));
        std::string error;
        auto* box = dynamic_cast<BoxCollider2D*>(
            AddComponentToGameObject(*gameObject, BoxCollider2D::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        box->SetSize(Vector2f(w, h));
        return box;
    }
    // Reduces hits to ids in their order, so that one vector comparison checks order, count and
    // repeated colliders together.
    static std::vector<int32_t> Ids(const std::vector<RayHit2D>& hits)
    {
        std::vector<int32_t> ids;
        for (const RayHit2D& hit : hits)
            ids.push_back(hit.colliderInstanceID);
        return ids;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(Physics2DQueryTest, ANewBoxIsOneByOneAndKeepsItsStoredFieldOrder)
{
    BoxCollider2D* box = Place("Box", 0, 0, 1, 1);
    box->SetDefaultValues();
    EXPECT_EQ(box->GetSize().x, 1.0f);
    EXPECT_EQ(box->GetSize().y, 1.0f);
    // Sizes are at least 0.0001 on each side, a NaN too.
    box->SetSize(Vector2f(-2.0f, std::nanf("")));
    // -2 lies below the floor, and NaN makes every ordered comparison false, so a clamp that only
    // asked whether the size is below 0.0001 would let NaN through. The exact comparison shows
    // that both sides land on the floor value itself.
    EXPECT_EQ(box->GetSize().x, 0.0001f);
    EXPECT_EQ(box->GetSize().y, 0.0001f);
    TypeTreeNode root;
    GenerateTypeTree(*box, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    // Types and names are compared as one ordered list, so a field that is added, renamed, retyped
    // or moved fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"PPtr<GameObject> m_GameObject", "UInt8 m_Enabled",
                                               "PPtr<PhysicsMaterial2D> m_Material", "bool m_IsTrigger",
                                               "Vector2f m_Size", "Vector2f m_Center"}));
}

TEST_F(Physics2DQueryTest, RayHitsComeInFractionOrderWithDistancesAndNormals)
{
    // The far box is made first, so a result in order of creation would differ from the expected
    // order by fraction.
    BoxCollider2D* far = Place("Far", 10, 0, 2, 2);
    BoxCollider2D* near = Place("Near", 4, 0, 2, 2);
    Place("Aside", 4, 10, 2, 2);
    std::vector<RayHit2D> hits;
    // The direction is 3 long but the distance is 20. The ray must end at x = 20, so only the
    // direction's heading counts: the first fraction is 3 / 20 = 0.15, where a ray scaled by the
    // direction's length would end at 60 and give 0.05.
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(3, 0), 20.0f, kAllLayers, -kInfinity, kInfinity,
                                           hits),
              2);
    EXPECT_EQ(Ids(hits), (std::vector<int32_t>{near->GetInstanceID(), far->GetInstanceID()}));
    // Near spans x from 3 to 5, so the ray enters at 3 through the left side, whose normal points
    // back along -x. Far spans 9 to 11 and is entered at 9.
    EXPECT_NEAR(hits[0].distance, 3.0f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 3.0f / 20.0f, 1e-5f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[1].point.x, 9.0f, 1e-4f);
    // Infinite distance: fractions read as distances along the ray.
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kInfinity, kAllLayers, -kInfinity,
                                           kInfinity, hits),
              2);
    // The tolerance is wider than above because the value is scaled up from a tiny fraction of a
    // very long ray, which enlarges the rounding error.
    EXPECT_NEAR(hits[0].fraction, 3.0f, 1e-2f);
    RayHit2D first;
    // With room for one hit the query must still give the nearest box, not the first one it
    // happens to meet.
    EXPECT_EQ(Physics2DQueries::Raycast(Vector2f(0, 0), Vector2f(1, 0), 20.0f, kAllLayers, -kInfinity, kInfinity,
                                        &first, 1),
              1);
    EXPECT_EQ(first.colliderInstanceID, near->GetInstanceID());
    // The return value counts hits written, so with no room it is 0 although two boxes lie on the
    // ray.
    EXPECT_EQ(Physics2DQueries::Raycast(Vector2f(0, 0), Vector2f(1, 0), 20.0f, kAllLayers, -kInfinity, kInfinity,
                                        &first, 0),
              0);
}

// A distance whose end point is not finite casts the ray to 100,000 along the direction; only
// positive infinity turns the fractions into distances.
TEST_F(Physics2DQueryTest, ADistanceWithoutAFiniteEndCastsTheRayAHundredThousandFar)
{
    BoxCollider2D* near = Place("Near", 4, 0, 2, 2);
    // The box is entered at x = 3 in each case, so the fraction is 3 / 100000 = 0.00003 for NaN
    // and negative infinity, and 3 for positive infinity.
    const struct
    {
        float distance;
        float fraction;
    } cases[] = {{std::nanf(""), 3.0f / 100000.0f}, {kInfinity, 3.0f}, {-kInfinity, 3.0f / 100000.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance);
        std::vector<RayHit2D> hits;
        ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), c.distance, kAllLayers, -kInfinity,
                                               kInfinity, hits),
                  1);
        EXPECT_EQ(hits[0].colliderInstanceID, near->GetInstanceID());
        EXPECT_NEAR(hits[0].distance, 3.0f, 1e-2f);
        // The tolerance is one percent of the expected value. The expected fractions differ by a
        // factor of 100,000, and a fixed 0.01 would accept even 0 in place of 0.00003.
        EXPECT_NEAR(hits[0].fraction, c.fraction, c.fraction * 1e-2f);
        RayHit2D first;
        EXPECT_EQ(Physics2DQueries::Raycast(Vector2f(0, 0), Vector2f(1, 0), c.distance, kAllLayers, -kInfinity,
                                            kInfinity, &first, 1),
                  1);
        EXPECT_EQ(first.colliderInstanceID, near->GetInstanceID());
    }
}

// A box added beside a sprite renderer that has no sprite yet fits the renderer's zero box:
// it makes no fixture and no ray finds it. Once it has a size, the 2D projection of a camera
// ray towards it (the pointer raycaster's query) finds it at its depth.
TEST_F(Physics2DQueryTest, ABoxFittedToAnEmptySpriteRendererIsFoundOnlyOnceSized)
{
    // Built by hand because the renderer has to be there before the box is added, and Place would
    // size the box at once.
    GameObject* coin = CreateGameObject("Coin", "Transform", nullptr);
    m_Made.push_back(coin->GetInstanceID());
    auto* transform = dynamic_cast<Transform*>(coin->GetTransform());
    transform->SetPosition(Vector3f(1.0f, 0.55f, -2.0f));
    transform->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    std::string error;
    ASSERT_NE(AddComponentToGameObject(*coin, SpriteRenderer::kClassId, nullptr, &error), nullptr) << error;
    auto* box = dynamic_cast<BoxCollider2D*>(AddComponentToGameObject(*coin, BoxCollider2D::kClassId, nullptr, &error));
    ASSERT_NE(box, nullptr) << error;
    // The size is exactly zero, below the 0.0001 floor that SetSize keeps, so the fit to the
    // renderer does not pass through that floor.
    EXPECT_EQ(box->GetSize().x, 0.0f);
    EXPECT_EQ(box->GetSize().y, 0.0f);
    EXPECT_TRUE(box->GetFixtures().empty());

    const Vector2f origin(0.0909f, 0.9664f);
    const Vector2f towardsCoin(0.2884f, -0.1064f);
    std::vector<RayHit2D> hits;
    EXPECT_EQ(Physics2DQueries::RaycastAll(origin, towardsCoin, 999.7f, kAllLayers, -kInfinity, kInfinity, hits), 0);

    // The half scale turns this unit box into one 0.5 wide around (1, 0.55), covering x from 0.75
    // to 1.25 and y from 0.3 to 0.8. The ray reaches x = 0.75 at y of about 0.72, so it enters
    // through the left side, as the point below checks.
    box->SetSize(Vector2f(1.0f, 1.0f));
    ASSERT_EQ(Physics2DQueries::RaycastAll(origin, towardsCoin, 999.7f, kAllLayers, -kInfinity, kInfinity, hits), 1);
    EXPECT_EQ(hits[0].collider, box);
    EXPECT_NEAR(hits[0].point.x, 0.75f, 1e-3f);
    // The depth is the z position of the transform; the half scale leaves it alone.
    EXPECT_EQ(box->GetDepth(), -2.0f);
}

TEST_F(Physics2DQueryTest, ARayStartingInsideReportsThatColliderFirstEvenWithoutDirection)
{
    // Holder spans x from -2 to 2 and contains the start at 0.5; Ahead begins at 5.
    BoxCollider2D* holder = Place("Holder", 0, 0, 4, 4);
    BoxCollider2D* ahead = Place("Ahead", 6, 0, 2, 2);
    std::vector<RayHit2D> hits;
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0.5f, 0), Vector2f(1, 0), 20.0f, kAllLayers, -kInfinity,
                                           kInfinity, hits),
              2);
    EXPECT_EQ(Ids(hits), (std::vector<int32_t>{holder->GetInstanceID(), ahead->GetInstanceID()}));
    // No side is crossed at the start, so the hit has fraction 0 and its normal is the ray
    // direction reversed, here (-1, 0).
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].normal.x, -1.0f);
    // Without a direction the query acts as a point test: Holder is still reported, Ahead is never
    // reached, and the normal is zero because there is no direction to reverse.
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0.5f, 0), Vector2f(0, 0), 20.0f, kAllLayers, -kInfinity,
                                           kInfinity, hits),
              1);
    EXPECT_EQ(hits[0].normal.x, 0.0f);
}

TEST_F(Physics2DQueryTest, LayersDepthsAndSwitchedOffCollidersFilterHits)
{
    // Both boxes cover the same square and differ only in depth and layer, so each result below is
    // decided by a filter or by depth order.
    BoxCollider2D* front = Place("Front", 5, 0, 2, 2, -1.0f, 2);
    BoxCollider2D* back = Place("Back", 5, 0, 2, 2, 3.0f, 6);
    std::vector<int32_t> under;
    ASSERT_EQ(Physics2DQueries::OverlapPointAll(Vector2f(5, 0), kAllLayers, -kInfinity, kInfinity, under), 2);
    // Results come by rising depth: Front at -1, then Back at 3.
    EXPECT_EQ(under, (std::vector<int32_t>{front->GetInstanceID(), back->GetInstanceID()}));
    // The mask holds one bit per layer, so 1 << 6 lets only Back through although Front comes
    // first by depth.
    EXPECT_EQ(Physics2DQueries::OverlapPoint(Vector2f(5, 0), 1 << 6, -kInfinity, kInfinity), back->GetInstanceID());
    // A reversed range is swapped.
    EXPECT_EQ(Physics2DQueries::OverlapPoint(Vector2f(5, 0), kAllLayers, 5.0f, 0.0f), back->GetInstanceID());
    // The boxes end at x = 6, so nothing lies under 7.5, and an id of 0 stands for no collider.
    EXPECT_EQ(Physics2DQueries::OverlapPoint(Vector2f(7.5f, 0), kAllLayers, -kInfinity, kInfinity), 0);
    std::vector<RayHit2D> hits;
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20.0f, 1 << 2, -kInfinity, kInfinity, hits),
              1);
    // The same ray found Front just before, so the result of 0 comes from the disabled component
    // alone.
    front->SetEnabled(false);
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20.0f, 1 << 2, -kInfinity, kInfinity, hits),
              0);
    // Back is switched off through its game object while its collider stays enabled. With Front
    // disabled too, the point finds nothing even with all layers and depths allowed.
    back->GetGameObject()->SetActivation(false);
    EXPECT_EQ(Physics2DQueries::OverlapPointAll(Vector2f(5, 0), kAllLayers, -kInfinity, kInfinity, under), 0);
}

// Entry fraction of a segment into an axis-aligned box, or a negative number for a miss
// (segments starting inside are left out by the caller).
float SlabEntry2D(float ox, float oy, float dx, float dy, float x0, float y0, float x1, float y1)
{
    // t0 to t1 is the part of the segment that lies within the slabs handled so far. It starts as
    // the whole segment, and each axis can only narrow it.
    float t0 = 0.0f, t1 = 1.0f;
    const float o[2] = {ox, oy}, d[2] = {dx, dy}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int axis = 0; axis < 2; ++axis)
    {
        // The segment runs parallel to this slab, and dividing by such a small d would give huge
        // or undefined values. It either lies outside the slab for its whole length, which is a
        // miss, or this axis sets no limit.
        if (std::fabs(d[axis]) < 1e-9f)
        {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
                return -1.0f;
            continue;
        }
        float a = (lo[axis] - o[axis]) / d[axis], b = (hi[axis] - o[axis]) / d[axis];
        // When the segment runs towards lower values it meets the high side first. With o = 5, d =
        // -4 and a slab from 1 to 3, a is 1 and b is 0.5, and the swap makes the interval 0.5 to
        // 1.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // An empty interval means one slab is left before the other is entered: 0.2 to 0.4 on x
        // and 0.6 to 0.8 on y give t0 = 0.6 and t1 = 0.4.
        if (t0 > t1)
            return -1.0f;
    }
    return t0;
}

TEST_F(Physics2DQueryTest, RandomBoxesAgreeWithASlabTest)
{
    // The fixed seed repeats the same scene on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(777);
    std::uniform_real_distribution<float> place(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    struct Placed
    {
        int32_t id;
        float x0, y0, x1, y1;
    };
    std::vector<Placed> boxes;
    for (int i = 0; i < 40; ++i)
    {
        const float x = place(random), y = place(random), w = size(random), h = size(random);
        BoxCollider2D* box = Place("Random", x, y, w, h);
        // Place takes a centre and full sizes while the slab test takes corners, so half of each
        // size goes to either side.
        boxes.push_back({box->GetInstanceID(), x - w / 2, y - h / 2, x + w / 2, y + h / 2});
    }
    int compared = 0;
    std::vector<RayHit2D> hits;
    for (int ray = 0; ray < 200; ++ray)
    {
        // Ray ends range over -45 to 45 while box centres stay within -30 to 30, so many rays
        // start outside the crowded area.
        const float ox = place(random) * 1.5f, oy = place(random) * 1.5f;
        const float ex = place(random) * 1.5f, ey = place(random) * 1.5f;
        const float length = std::hypot(ex - ox, ey - oy);
        // A fraction is a position divided by the length, so a very short ray would magnify
        // rounding errors beyond the tolerances below.
        if (length < 1.0f)
            continue;
        bool startsInside = false;
        std::vector<std::pair<float, int32_t>> expected;
        for (const Placed& b : boxes)
        {
            if (ox >= b.x0 && ox <= b.x1 && oy >= b.y0 && oy <= b.y1)
                startsInside = true;
            const float t = SlabEntry2D(ox, oy, ex - ox, ey - oy, b.x0, b.y0, b.x1, b.y1);
            if (t >= 0.0f)
                expected.push_back({t, b.id});
        }
        // Such a ray reports its holding box at fraction 0, and boxes may overlap, so several hits
        // could tie there with no order to compare against.
        if (startsInside)
            continue;
        // The pairs sort by fraction first, which is the order the query promises.
        std::sort(expected.begin(), expected.end());
        // The distance passed is the segment's own length, so the query's fractions and those of
        // SlabEntry2D measure the same segment.
        Physics2DQueries::RaycastAll(Vector2f(ox, oy), Vector2f(ex - ox, ey - oy), length, kAllLayers, -kInfinity,
                                     kInfinity, hits);
        // This has to stop the test on a mismatch, because the loop below indexes expected by the
        // number of hits.
        ASSERT_EQ(hits.size(), expected.size()) << "ray " << ray;
        for (size_t k = 0; k < hits.size(); ++k)
        {
            EXPECT_EQ(hits[k].colliderInstanceID, expected[k].second) << "ray " << ray;
            EXPECT_NEAR(hits[k].fraction, expected[k].first, 1e-4f) << "ray " << ray;
            EXPECT_NEAR(hits[k].distance, expected[k].first * length, 1e-3f) << "ray " << ray;
        }
        compared += static_cast<int>(hits.size());
    }
    // Skipped rays and misses compare nothing, so this keeps the test from passing without having
    // checked a fair number of hits.
    EXPECT_GT(compared, 20);
}
} // namespace
