// Wind zones: the pulsed strength of a directional zone, the reach of a spherical one, zones
// adding up, the manager's list, and the stored form. The class system is started by the
// light tests' environment of this executable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Builds a game object with a Transform and a WindZone and returns the zone. The mode is a plain
// number: the tests pass 0 for a directional zone and 1 for a spherical one. Each test pairs this
// with DestroyZone, because a zone left alive stays in the manager's shared list and would upset
// the sums and list checks of later tests.
WindZone* NewWindZone(const char* name, int mode, const Vector3f& position)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "WindZone", nullptr);
    EXPECT_NE(gameObject, nullptr);
    auto* zone = dynamic_cast<WindZone*>(gameObject->FindComponentExact(WindZone::kClassId));
    EXPECT_NE(zone, nullptr);
    zone->SetMode(mode);
    GetTransformOf(gameObject)->SetPosition(position);
    return zone;
}

// Destroys the whole game object, not just the component, so the zone pointer is dead afterwards.
// The immediate form matters because callers inspect the manager's list on the very next line.
void DestroyZone(WindZone* zone)
{
    DestroyObjectImmediately(zone->GetGameObject());
}
}

TEST(WindZone, NoZonesGiveNoWind)
{
    // Holds only while the manager's list is empty, so it relies on the other tests having
    // destroyed their zones.
    const WindForce f = WindManager::Get().ComputeWindForce(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), 4.0f);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.z, 0);
    EXPECT_EQ(f.turbulence, 0);
}

TEST(WindZone, ADirectionalZonePulsesAlongItsForwardAxis)
{
    WindZone* zone = NewWindZone("Directional", 0, Vector3f(5, 5, 5));
    ASSERT_TRUE(zone->IsListed());
    EXPECT_EQ(WindManager::Get().First(), zone);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    WindForce f = zone->ComputeWindForce(box, 0);
    EXPECT_NEAR(f.x, 0, 1e-6);
    EXPECT_NEAR(f.y, 0, 1e-6);
    // At time 0 all three cosines of the pulse are 1, so with main strength 1 and pulse magnitude
    // 0.5 the result is 1 * (1 + 0.5 * 3 * 0.333) = 1.4995. The distance between zone and box does
    // not weaken it.
    EXPECT_NEAR(f.z, 1.4995f, 1e-5);
    EXPECT_NEAR(f.turbulence, 1.4995f, 1e-5);
    // Turned a quarter about y, the zone blows along +x.
    const float h = std::sqrt(0.5f);
    // Both parts equal the sine and cosine of 45 degrees, half the angle of the 90 degree turn.
    GetTransformOf(zone->GetGameObject())->SetRotation(Quaternionf(0, h, 0, h));
    f = zone->ComputeWindForce(box, 0);
    EXPECT_NEAR(f.x, 1.4995f, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    DestroyZone(zone);
    EXPECT_EQ(WindManager::Get().First(), nullptr);
}

TEST(WindZone, ASphericalZoneReachesItsRadius)
{
    WindZone* zone = NewWindZone("Spherical", 1, Vector3f(0, 0, 0));
    // Without a pulse the strength is the main value 1, so the results below show the falloff
    // alone.
    zone->SetWindPulseMagnitude(0);
    struct Case
    {
        const char* name;
        Vector3f center;
        // Expected share of the full strength. At distance 10 the value 0.75 fits 1 - (10 / 20)^2
        // for a radius of 20, and at distance 20 the same formula gives 0.
        float q;
    };
    // Unit boxes: the nearest point is the centre's distance minus 1 along x.
    const Case cases[] = {
        {"10 units away", Vector3f(11, 0, 0), 0.75f},
        {"20 units away", Vector3f(21, 0, 0), 0.0f},
        {"30 units away", Vector3f(31, 0, 0), 0.0f},
        {"inside", Vector3f(0.5f, 0, 0), 1.0f},
    };
    for (const Case& c : cases)
    {
        const WindForce f = zone->ComputeWindForce(AABB(c.center, Vector3f(1, 1, 1)), 0);
        EXPECT_NEAR(f.turbulence, c.q, 1e-5) << c.name;
        const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        EXPECT_NEAR(length, c.q, 1e-5) << c.name;
        // Skips the cases with no force, where the ratio would be 0 / 0, and the box that
        // surrounds the zone.
        if (c.q > 0 && c.center.x > 1)
        {
            // Towards a point half the box's extent above its centre.
            EXPECT_NEAR(f.y / f.x, 0.5f / c.center.x, 1e-5) << c.name;
        }
    }
    // A zone without reach blows nothing.
    zone->SetRadius(0);
    // The box contains the zone's centre, so even distance 0 has to give nothing when the radius
    // is 0.
    EXPECT_EQ(zone->ComputeWindForce(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0).turbulence, 0);
    DestroyZone(zone);
}

TEST(WindZone, ZonesAddUpInTheManager)
{
    WindZone* a = NewWindZone("A", 0, Vector3f(0, 0, 0));
    // The box's nearest face is at z = -1, 10 units from this zone, so it is within reach and adds
    // a real share to the sum.
    WindZone* b = NewWindZone("B", 1, Vector3f(0, 0, -11));
    EXPECT_EQ(WindManager::Get().First(), a);
    EXPECT_EQ(a->m_ListNext, b);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const WindForce fa = a->ComputeWindForce(box, 2), fb = b->ComputeWindForce(box, 2);
    const WindForce sum = WindManager::Get().ComputeWindForce(box, 2);
    EXPECT_FLOAT_EQ(sum.x, fa.x + fb.x);
    EXPECT_FLOAT_EQ(sum.y, fa.y + fb.y);
    EXPECT_FLOAT_EQ(sum.z, fa.z + fb.z);
    EXPECT_FLOAT_EQ(sum.turbulence, fa.turbulence + fb.turbulence);
    EXPECT_GT(fb.turbulence, 0);
    // Disabled zones leave the list; enabled again they go to its end.
    a->SetEnabled(false);
    EXPECT_EQ(WindManager::Get().First(), b);
    a->SetEnabled(true);
    EXPECT_EQ(b->m_ListNext, a);
    DestroyZone(a);
    DestroyZone(b);
    EXPECT_EQ(WindManager::Get().First(), nullptr);
}

TEST(WindZone, TypeTreeListsTheFieldsInOrder)
{
    WindZone* zone = NewWindZone("Stored", 0, Vector3f(0, 0, 0));
    TypeTreeNode tree;
    GenerateTypeTree(*zone, tree, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name);
    ASSERT_GE(names.size(), 6u);
    // Compares the last six names only, since the fields of the base classes come first.
    const std::vector<std::string> last(names.end() - 6, names.end());
    EXPECT_EQ(last, (std::vector<std::string>{"m_Mode", "m_Radius", "m_WindMain", "m_WindTurbulence",
                                              "m_WindPulseMagnitude", "m_WindPulseFrequency"}));
    EXPECT_EQ(tree.m_Type, "WindZone");
    DestroyZone(zone);
}

TEST(WindZone, SnapshotsListEveryZoneWithItsAxisAndPulse)
{
    WindZone* a = NewWindZone("Directional", 0, Vector3f(1, 2, 3));
    WindZone* b = NewWindZone("Spherical", 1, Vector3f(-4, 0, 0));
    a->SetWindMain(2.0f);
    a->SetWindPulseMagnitude(1.0f);
    b->SetRadius(6.0f);
    b->SetWindPulseMagnitude(0.0f);
    // Stretches the forward axis only: (0, 0, 1) becomes (0, 0, 3) in the snapshot, which is not
    // normalised.
    GetTransformOf(a->GetGameObject())->SetLocalScale(Vector3f(1, 1, 3));
    std::vector<WindZoneSnapshot> zones;
    WindManager::Get().TakeSnapshots(0.0f, zones);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(WindManager::Get().GetZoneCount(), 2u);
    EXPECT_EQ(zones[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(zones[0].direction, Vector3f(0, 0, 3)) << "the Z axis keeps the transform's scale";
    EXPECT_EQ(zones[0].mode, 0);
    EXPECT_NEAR(zones[0].strength, 2.0f * 1.999f, 1e-5f) << "the three cosines at time 0, times 0.333";
    EXPECT_EQ(zones[1].mode, 1);
    EXPECT_EQ(zones[1].radius, 6.0f);
    EXPECT_EQ(zones[1].strength, 1.0f) << "no pulse: the main strength";
    // Later the pulse moves with time alone, wherever the zone stands.
    const float theta = 50.0f * 3.1415927f * 0.01f;
    const float pulse = 2.0f * (1.0f + (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f);
    EXPECT_NEAR(a->ComputePulsedStrength(50.0f), pulse, 1e-5f);
    DestroyZone(a);
    DestroyZone(b);
    // The vector still holds the two earlier entries, so this also shows that taking snapshots
    // replaces the old contents.
    WindManager::Get().TakeSnapshots(0.0f, zones);
    EXPECT_TRUE(zones.empty());
}
