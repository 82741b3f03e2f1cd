/*
 * Reports 2D contacts and taps. One behaviour turns a collision message into a pair of names and
 * logs it if the shared set has not seen it; the other turns each new touch into a camera ray,
 * cuts it with the stage's plane and asks 2D physics which collider lies at that point. The set of
 * pairs is the only state kept, and all instances of the collision behaviour share it.
 */
#include "data/demo/scripts/DemoPhysics2D.h"

#include <set>
#include <string>
#include <utility>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Physics/Physics2DContacts.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// The stage's plane: the sprites and their colliders stand at this depth.
constexpr float kStage2DDepth = 12.0f;
constexpr int32_t kStageTouchBegan = 0;

void LogStage(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

std::string NameOfObject(MovraEngine::GameObject* gameObject)
{
    return MovraEngine::Object::IsAlive(gameObject) ? tressel::StringToUtf8(gameObject->get_name())
                                                    : std::string("nothing");
}

// Pairs already logged, the names in order: both sides of a pair of bodies log it once.
std::set<std::pair<std::string, std::string>>& LoggedPairs()
{
    // Built on first use and kept until the program ends, so pairs logged before a level is loaded
    // again stay silent afterwards. The keys are names: objects with the same name count as one.
    static std::set<std::pair<std::string, std::string>> pairs;
    return pairs;
}

struct DemoPhysics2D : MovraEngine::MovraBehaviour
{
    void OnCollisionEnter2D(MovraEngine::Collision2D* collision)
    {
        const std::string self = NameOfObject(get_gameObject());
        const std::string other = NameOfObject(collision != nullptr ? collision->get_gameObject() : nullptr);
        // Puts the smaller name first, so both sides build the same key: Crate touching Ball and
        // Ball touching Crate both give (Ball, Crate).
        const auto key = self < other ? std::make_pair(self, other) : std::make_pair(other, self);
        // Looks up and records in one step: insert reports false when the pair was already there.
        // The line below keeps the order of the side that came first.
        if (!LoggedPairs().insert(key).second)
            return;
        LogStage("DemoPhysics2D: OnCollisionEnter2D " + self + " " + other);
    }
};

struct DemoPhysics2DTaps : MovraEngine::MovraBehaviour
{
    void Update()
    {
        const int32_t count = MovraEngine::Input::get_touchCount();
        // Frames without touches leave before any camera is looked up.
        if (count == 0)
            return;
        MovraEngine::Camera* camera = MovraEngine::Camera::get_main();
        if (camera == nullptr)
        {
            // Without a main camera the first one listed serves; with none, this frame's taps are
            // dropped.
            tressel::ArrayOf<MovraEngine::Camera*>* cameras = MovraEngine::Camera::get_allCameras();
            if (cameras == nullptr || cameras->length == 0)
                return;
            camera = (*cameras)[0];
        }
        for (int32_t i = 0; i < count; ++i)
        {
            MovraEngine::Touch touch = MovraEngine::Input::GetTouch(i);
            if (touch.get_phase() != kStageTouchBegan)
                continue;
            const MovraEngine::Vector2 at = touch.get_position();
            const MovraEngine::Ray ray = camera->ScreenPointToRay(MovraEngine::Vector3(at.x, at.y, 0.0f));
            // The tap's point on the stage's plane names the collider there.
            if (!(ray.m_Direction.z > 1e-6f))
                continue;
            // Solves origin.z + t * direction.z = 12 for t: from z = -10 with a direction z of
            // 0.5, t is 22 / 0.5 = 44. The test above keeps the divisor above zero, and its
            // negated form turns away NaN as well.
            const float t = (kStage2DDepth - ray.m_Origin.z) / ray.m_Direction.z;
            const MovraEngine::Vector2 point(ray.m_Origin.x + t * ray.m_Direction.x,
                                             ray.m_Origin.y + t * ray.m_Direction.y);
            // The depth limits 11.5 and 12.5 keep colliders in front of or behind the stage out of
            // the answer.
            MovraEngine::Collider2D* under = MovraEngine::Physics2D::OverlapPoint(
                point, MovraEngine::Physics2D::kDefaultRaycastLayers, kStage2DDepth - 0.5f, kStage2DDepth + 0.5f);
            LogStage("DemoPhysics2D: tap over " +
                     (MovraEngine::Object::IsAlive(under) ? NameOfObject(under->get_gameObject()) : std::string("nothing")));
        }
    }
};

tressel::ClassDef<DemoPhysics2D, MovraEngine::MovraBehaviour> s_DemoPhysics2D(
    "Game.dll", "Demo", "DemoPhysics2D",
    [](tressel::ClassBuilder<DemoPhysics2D>& c) { c.Method<&DemoPhysics2D::OnCollisionEnter2D>("OnCollisionEnter2D"); });

tressel::ClassDef<DemoPhysics2DTaps, MovraEngine::MovraBehaviour> s_DemoPhysics2DTaps(
    "Game.dll", "Demo", "DemoPhysics2DTaps",
    [](tressel::ClassBuilder<DemoPhysics2DTaps>& c) { c.Method<&DemoPhysics2DTaps::Update>("Update"); });
} // namespace
} // namespace Demo

// Registers the physics classes itself, so these scripts do not depend on RegisterDemoPhysics
// having run.
void RegisterDemoPhysics2D() { MovraEngine::RegisterMovraEnginePhysics(); }
