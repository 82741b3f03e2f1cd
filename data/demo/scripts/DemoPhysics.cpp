/*
 * Runs physics queries and watches bodies, with log lines as the result. Start makes two fixed
 * queries once; Update then does three separate jobs: a count of sleeping crates at one frame, a
 * single timed release and a ray for each new touch. DemoPhysicsBody answers trigger and collision
 * messages instead of polling. The two behaviours share no state: each instance holds one flag
 * that limits its event to a single time.
 */
#include "data/demo/scripts/DemoPhysics.h"
#include "data/demo/scripts/DemoJoints.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
using MovraEngine::Physics;
using MovraEngine::RaycastHit;
using MovraEngine::Vector3;

// The row of crates lies along +x at this height and depth; the pillar stands behind them.
const Vector3 kRowStart(3.0f, 0.5f, 7.0f);
// Swept along +z with radius 0.3, the sphere covers heights 1.2 to 1.8, so it passes 0.7 above the
// row's ray at height 0.5 instead of meeting that line.
const Vector3 kSphereCastStart(6.0f, 1.5f, 2.0f);
constexpr float kSphereCastRadius = 0.3f;
constexpr int32_t kPhysicsTapBegan = 0;

void LogPhysics(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Names the game object, not the collider, so two colliders on one object read the same; a hit
// without a collider reads "nothing".
std::string NameOf(RaycastHit& hit)
{
    MovraEngine::Collider* collider = hit.get_collider();
    return collider != nullptr ? tressel::StringToUtf8(collider->get_gameObject()->get_name()) : std::string("nothing");
}

std::string PointText(Vector3 p)
{
    return FormatString("(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                        static_cast<double>(p.z));
}

constexpr float kReleaseTime = 2.0f;
// The frame whose update counts the stacked crates that have come to rest.
constexpr int32_t kSleepCountFrame = 300;
// Also the highest number in the crates' names: Update looks for StackCrate1 to StackCrate6, so
// the level's names and this count have to change together.
constexpr int kStackCrates = 6;

// Update's jobs are ordered by what they need: the sleep count and the release come before the
// camera lookup, because that lookup leaves the method when there is no camera.
struct DemoPhysics : MovraEngine::MovraBehaviour
{
    // Set once the release time has passed, whether or not a ball was found.
    bool m_Released;

    void Start()
    {
        tressel::ArrayOf<RaycastHit>* row =
            Physics::RaycastAll(kRowStart, Vector3(1.0f, 0.0f, 0.0f), 20.0f, Physics::kDefaultRaycastLayers);
        // The kit reports hits in its own order: listed nearest first (the hits stay in the
        // managed array; only their indices are sorted).
        std::vector<int32_t> order(row->length);
        for (uint32_t k = 0; k < row->length; ++k)
            order[k] = static_cast<int32_t>(k);
        // Sorts indices by the distance of the hit they point to: distances 5.0, 1.5 and 3.0 give
        // the order 1, 2, 0. Hits at equal distance may come out in either order, since std::sort
        // is not stable.
        std::sort(order.begin(), order.end(),
                  [row](int32_t a, int32_t b) { return (*row)[a].m_Distance < (*row)[b].m_Distance; });
        std::string names;
        for (int32_t k : order)
            names += " " + NameOf((*row)[k]) + FormatString(" %.2f", static_cast<double>((*row)[k].get_distance()));
        // The names are appended after formatting, so a percent sign in an object's name is not
        // taken for a format.
        LogPhysics(FormatString("DemoPhysics: RaycastAll down the row hit %d:", static_cast<int>(row->length)) + names);

        RaycastHit sweep{};
        if (Physics::SphereCast(kSphereCastStart, kSphereCastRadius, Vector3(0.0f, 0.0f, 1.0f), sweep, 20.0f,
                                Physics::kDefaultRaycastLayers))
            LogPhysics("DemoPhysics: SphereCast hit " + NameOf(sweep) + " at " + PointText(sweep.get_point()) +
                       FormatString(" %.2f", static_cast<double>(sweep.get_distance())));
        else
            LogPhysics("DemoPhysics: SphereCast hit nothing");
    }

    void Update()
    {
        // Tested with ==, so the count is made in that frame alone, not from it onwards.
        if (MovraEngine::Time::get_frameCount() == kSleepCountFrame)
        {
            int asleep = 0;
            for (int k = 1; k <= kStackCrates; ++k)
            {
                MovraEngine::GameObject* crate =
                    MovraEngine::GameObject::Find(tressel::NewString(FormatString("StackCrate%d", k).c_str()));
                // A crate that is not found gives a null body, which IsAlive turns away before
                // IsSleeping is called. It then counts as not asleep while the total stays 6: with
                // two crates gone the line can read at most 4/6.
                auto* body = crate != nullptr ? static_cast<MovraEngine::Rigidbody*>(crate->get_rigidbody()) : nullptr;
                if (MovraEngine::Object::IsAlive(body) && body->IsSleeping())
                    ++asleep;
            }
            LogPhysics(FormatString("DemoPhysics: crates asleep %d/%d", asleep, kStackCrates));
        }
        // At 2 s the ball held on the ramp is let go.
        if (!m_Released && MovraEngine::Time::get_time() >= kReleaseTime)
        {
            // Set before the lookup, so a level without a ball is searched once and not again in
            // each later frame.
            m_Released = true;
            MovraEngine::GameObject* ball = MovraEngine::GameObject::Find(tressel::NewString("Ball"));
            auto* body = ball != nullptr ? static_cast<MovraEngine::Rigidbody*>(ball->get_rigidbody()) : nullptr;
            if (MovraEngine::Object::IsAlive(body))
            {
                // A kinematic body does not respond to forces; clearing the flag is what lets
                // gravity and the ball's constant force move it.
                body->set_isKinematic(false);
                LogPhysics("DemoPhysics: ball released");
            }
        }
        // The level's one camera carries no tag: the first enabled camera when there is no main one.
        MovraEngine::Camera* camera = MovraEngine::Camera::get_main();
        if (camera == nullptr)
        {
            // With no camera at all there is no ray to cast, so this frame's touches go
            // unreported.
            tressel::ArrayOf<MovraEngine::Camera*>* cameras = MovraEngine::Camera::get_allCameras();
            if (cameras == nullptr || cameras->length == 0)
                return;
            camera = (*cameras)[0];
        }
        const int32_t count = MovraEngine::Input::get_touchCount();
        for (int32_t i = 0; i < count; ++i)
        {
            MovraEngine::Touch touch = MovraEngine::Input::GetTouch(i);
            // Only the phase in which a touch begins casts a ray; a finger held or dragged adds no
            // further lines.
            if (touch.get_phase() != kPhysicsTapBegan)
                continue;
            const MovraEngine::Vector2 at = touch.get_position();
            // Made anew for each touch, so nothing of one tap's hit carries over to the next.
            RaycastHit hit{};
            if (Physics::Raycast(camera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f)), hit))
                LogPhysics("DemoPhysics: tap hit " + NameOf(hit) + " at " + PointText(hit.get_point()) +
                           FormatString(" %.2f", static_cast<double>(hit.get_distance())));
            else
                LogPhysics("DemoPhysics: tap hit nothing");
        }
    }
};

// On the yard's falling things: the trigger box names what enters it, each crate tells its
// first touch.
struct DemoPhysicsBody : MovraEngine::MovraBehaviour
{
    // Never cleared here: a body that bounces or is knocked later stays silent after its first
    // collision. Trigger messages do not look at it.
    bool m_Touched;

    void OnTriggerEnter(MovraEngine::Collider* other)
    {
        const std::string name =
            other != nullptr ? tressel::StringToUtf8(other->get_gameObject()->get_name()) : std::string("nothing");
        LogPhysics("DemoPhysics: OnTriggerEnter " + name);
        // The trigger at the ramp's foot ends the ball's nudge: from here it rolls on its own.
        MovraEngine::GameObject* owner = other != nullptr ? other->get_gameObject() : nullptr;
        // The force is taken from the object that entered, not from the trigger's own. The enabled
        // test below keeps a second entry from logging the switch-off again, and objects without
        // such a force pass with just the entry line.
        auto* nudge = owner != nullptr ? static_cast<MovraEngine::Behaviour*>(owner->get_constantForce()) : nullptr;
        if (MovraEngine::Object::IsAlive(nudge) && nudge->get_enabled())
        {
            nudge->set_enabled(false);
            LogPhysics("DemoPhysics: " + name + "'s constant force off");
        }
    }

    void OnCollisionEnter(MovraEngine::Collision* collision)
    {
        if (m_Touched)
            return;
        // Set before the names are read, so even a first touch whose other side reads "nothing"
        // uses up the one report.
        m_Touched = true;
        MovraEngine::GameObject* other = collision != nullptr ? collision->get_gameObject() : nullptr;
        const std::string otherName =
            MovraEngine::Object::IsAlive(other) ? tressel::StringToUtf8(other->get_name()) : std::string("nothing");
        LogPhysics("DemoPhysics: OnCollisionEnter " + tressel::StringToUtf8(get_gameObject()->get_name()) +
                   " touching " + otherName);
    }
};

tressel::ClassDef<DemoPhysicsBody, MovraEngine::MovraBehaviour> s_DemoPhysicsBody(
    "Game.dll", "Demo", "DemoPhysicsBody",
    [](tressel::ClassBuilder<DemoPhysicsBody>& c)
    {
        c.Field("m_Touched", &DemoPhysicsBody::m_Touched, tressel::kFieldPrivate);
        c.Method<&DemoPhysicsBody::OnTriggerEnter>("OnTriggerEnter");
        c.Method<&DemoPhysicsBody::OnCollisionEnter>("OnCollisionEnter");
    });

tressel::ClassDef<DemoPhysics, MovraEngine::MovraBehaviour> s_DemoPhysics(
    "Game.dll", "Demo", "DemoPhysics",
    [](tressel::ClassBuilder<DemoPhysics>& c)
    {
        c.Field("m_Released", &DemoPhysics::m_Released, tressel::kFieldPrivate);
        c.Method<&DemoPhysics::Start>("Start");
        c.Method<&DemoPhysics::Update>("Update");
    });
} // namespace
} // namespace Demo

// Does work of its own besides keeping the classes: it registers the engine's physics classes and
// then the joint script, so one call covers both yards.
void RegisterDemoPhysics()
{
    MovraEngine::RegisterMovraEnginePhysics();
    // The joint yard's script shares the physics yard's start-up.
    RegisterDemoJoints();
}
