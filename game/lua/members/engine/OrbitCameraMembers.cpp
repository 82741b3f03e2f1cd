// The orbit camera's view camera, distance limit and spherical placement as Lua reaches them:
// static members of the OrbitCamera class, each on the instance the frame services hold.
#include "game/lua/LuaBinder.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/frame/OrbitCamera.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace Game
{
namespace
{
OrbitCamera& Instance() { return FrameServices::get_Instance().camera; }

struct OrbitCameraStatics
{
    static tressel::Object* get_ViewCamera() { return OrbitCamera::GetViewCamera(); }
    // The camera or its game object; nil clears it.
    static void set_ViewCamera(MovraEngine::Object* camera) { OrbitCamera::SetViewCamera(camera); }
    static void SetSpherical(float distance, float yaw, float pitch) { Instance().SetSpherical(distance, yaw, pitch); }
};

// GetSpherical() -> distance, yaw, pitch (the out values as results).
int GetSpherical(lua_State* L)
{
    float distance = 0, yaw = 0, pitch = 0;
    Instance().GetSpherical(distance, yaw, pitch);
    ::lua_pushnumber(L, distance);
    ::lua_pushnumber(L, yaw);
    ::lua_pushnumber(L, pitch);
    return 3;
}
} // namespace

void GameLibEngineMembers::AddOrbitCameraMembers()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    LuaClass<OrbitCameraStatics>("OrbitCamera")
        .Static<&OrbitCameraStatics::get_ViewCamera>("get_ViewCamera")
        .Static<&OrbitCameraStatics::set_ViewCamera>("set_ViewCamera")
        .StaticField<&OrbitCamera::MaxDistance>("MaxDistance")
        .Static<&OrbitCameraStatics::SetSpherical>("SetSpherical")
        .Function("GetSpherical", &GetSpherical)
        .CommitMembers();
}
} // namespace Game
