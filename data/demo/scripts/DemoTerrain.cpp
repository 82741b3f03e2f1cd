#include "data/demo/scripts/DemoTerrain.h"
#include "data/demo/scripts/DemoPlayGround.h"

#include <cmath>
#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Terrain/Terrain.h"

namespace Demo
{
namespace
{
using MovraEngine::Vector3;

// The terrain's corner: its 200 m square lies beyond the floor's far edge.
const Vector3 kTerrainCorner(-100.0f, 0.0f, 20.0f);
const Vector3 kSamplePoints[3] = {Vector3(0.0f, 0.0f, 30.0f), Vector3(-40.0f, 0.0f, 80.0f), Vector3(35.0f, 0.0f, 60.0f)};
// A broadleaf of the hills near their front: a ray straight down onto it stops on its trunk's
// capsule, above the ground.
const Vector3 kTreeTop(-3.665f, 60.0f, 51.711f);
// The ball counts as stopped once it moves less than 3 mm a frame (9 cm a second at 30 frames a
// second) for this many frames in a row: in the hollow it only creeps on.
constexpr int32_t kStillFrames = 10;
constexpr float kBaseMapDistance = 80.0f;
constexpr float kStillDistance = 0.003f;

void LogDemoTerrain(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

std::string TerrainPointText(Vector3 p)
{
    return FormatString("(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                        static_cast<double>(p.z));
}

struct DemoTerrain : MovraEngine::MovraBehaviour
{
    // Set by the level's description.
    MovraEngine::TerrainData* hills;
    MovraEngine::GameObject* ball;
    Vector3 m_Last;
    int32_t m_Still;
    bool m_Reported;

    void Start()
    {
        MovraEngine::GameObject* terrainObject = MovraEngine::Terrain::CreateTerrainObject(hills);
        terrainObject->set_name(tressel::NewString("DemoHills"));
        terrainObject->get_transform()->set_position(kTerrainCorner);
        MovraEngine::Terrain* terrain = terrainObject->GetComponent<MovraEngine::Terrain>();
        // Blended splats on the near hills, the base map on the far ones.
        terrain->set_basemapDistance(kBaseMapDistance);
        for (const Vector3& point : kSamplePoints)
            LogDemoTerrain("DemoTerrain: SampleHeight at " + TerrainPointText(point) +
                       FormatString(" is %.3f", static_cast<double>(terrain->SampleHeight(point))));
        MovraEngine::RaycastHit hit;
        if (MovraEngine::Physics::Raycast(kTreeTop, Vector3(0.0f, -1.0f, 0.0f), hit, 100.0f,
                                          MovraEngine::Physics::kDefaultRaycastLayers))
        {
            const float above = hit.get_point().y - terrain->SampleHeight(kTreeTop);
            LogDemoTerrain("DemoTerrain: a ray down at the tree at " + TerrainPointText(kTreeTop) + " stops " +
                           FormatString("%.2f", static_cast<double>(above)) + " m above the ground");
        }
        else
            LogDemoTerrain("DemoTerrain: a ray down at the tree at " + TerrainPointText(kTreeTop) + " hits nothing");
        m_Still = 0;
        m_Reported = false;
        if (MovraEngine::Object::IsAlive(ball))
            m_Last = ball->get_transform()->get_position();
    }

    void Update()
    {
        if (m_Reported || !MovraEngine::Object::IsAlive(ball))
            return;
        const Vector3 now = ball->get_transform()->get_position();
        const float dx = now.x - m_Last.x;
        const float dy = now.y - m_Last.y;
        const float dz = now.z - m_Last.z;
        m_Last = now;
        m_Still = std::sqrt(dx * dx + dy * dy + dz * dz) < kStillDistance ? m_Still + 1 : 0;
        if (m_Still < kStillFrames)
            return;
        m_Reported = true;
        LogDemoTerrain("DemoTerrain: ball stopped at " + TerrainPointText(now));
    }
};

tressel::ClassDef<DemoTerrain, MovraEngine::MovraBehaviour> s_DemoTerrain(
    "Game.dll", "Demo", "DemoTerrain",
    [](tressel::ClassBuilder<DemoTerrain>& c)
    {
        c.Field("hills", &DemoTerrain::hills);
        c.Field("ball", &DemoTerrain::ball);
        c.Field("m_Last", &DemoTerrain::m_Last, tressel::kFieldPrivate);
        c.Field("m_Still", &DemoTerrain::m_Still, tressel::kFieldPrivate);
        c.Field("m_Reported", &DemoTerrain::m_Reported, tressel::kFieldPrivate);
        c.Method<&DemoTerrain::Start>("Start");
        c.Method<&DemoTerrain::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoTerrain()
{
    MovraEngine::RegisterMovraEngineTerrain();
    // The play-through level's ground, kept in the program with the World level's hills.
    RegisterDemoPlayGround();
}
