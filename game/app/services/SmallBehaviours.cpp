#include "game/app/services/SmallBehaviours.h"

#include "platform/services/AnalyticsService.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
void FollowMainCamera::Update()
{
    MovraEngine::Camera* camera = MovraEngine::Camera::get_main();
    if (!MovraEngine::Object::op_Implicit(camera) || !camera->get_enabled())
        return;
    const MovraEngine::Vector3 target = camera->get_transform()->get_position();
    MovraEngine::Transform* own = get_transform();
    MovraEngine::Vector3 position = own->get_position();
    position.x = target.x;
    position.z = target.z;
    own->set_position(position);
}

void AnalyticsStarter::Start() { Platform::AnalyticsService::Start(kApplicationId); }

namespace
{
tressel::ClassDef<FollowMainCamera, MovraEngine::MovraBehaviour> s_FollowMainCamera(
    "Game.dll", "Game", "FollowMainCamera",
    [](tressel::ClassBuilder<FollowMainCamera>& c) { c.Method<&FollowMainCamera::Update>("Update"); });
tressel::ClassDef<AnalyticsStarter, MovraEngine::MovraBehaviour> s_AnalyticsStarter(
    "Game.dll", "Game", "AnalyticsStarter",
    [](tressel::ClassBuilder<AnalyticsStarter>& c) { c.Method<&AnalyticsStarter::Start>("Start"); });
} // namespace
} // namespace Game
