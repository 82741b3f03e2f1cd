#include "data/demo/scripts/DemoPlayGround.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Terrain/Terrain.h"

namespace Demo
{
namespace
{
struct DemoPlayGround : MovraEngine::MovraBehaviour
{
    // Set by the level's description.
    MovraEngine::TerrainData* ground;
    float basemapDistance;

    // On the first frame, not when it wakes: the data builder wakes scripts too, and the
    // terrain must not be stored.
    void Start()
    {
        if (!MovraEngine::Object::IsAlive(ground))
        {
            MovraEngine::Debug::LogWarning(tressel::NewString("DemoPlayGround: the ground has no terrain data"));
            return;
        }
        auto* terrain = get_gameObject()->AddComponent<MovraEngine::Terrain>();
        if (terrain == nullptr)
            return;
        terrain->set_terrainData(ground);
        if (basemapDistance > 0.0f)
            terrain->set_basemapDistance(basemapDistance);
    }
};

tressel::ClassDef<DemoPlayGround, MovraEngine::MovraBehaviour> s_DemoPlayGround(
    "Game.dll", "Demo", "DemoPlayGround",
    [](tressel::ClassBuilder<DemoPlayGround>& c)
    {
        c.Field("ground", &DemoPlayGround::ground);
        c.Field("basemapDistance", &DemoPlayGround::basemapDistance);
        c.Method<&DemoPlayGround::Start>("Start");
    });
} // namespace
} // namespace Demo

void RegisterDemoPlayGround() { MovraEngine::RegisterMovraEngineTerrain(); }
