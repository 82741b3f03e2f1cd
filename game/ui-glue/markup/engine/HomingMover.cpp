/*
 * Runs the Homing flight functions on live engine objects and lets Lua start a flight. Lua's Start
 * checks its arguments and picks a flight to an object or to a point; after that Update advances
 * the state each frame through a hooks object built for that one call. The flight's step comes
 * back through those hooks to CallStep, so a subclass's own Step can take over. A separate relay
 * hands link texts to the markup's click handler, and the static definitions at the end register
 * the classes with the runtime.
 */
#include "game/ui-glue/markup/engine/HomingMover.h"

#include <vector>

#include "base/UnicodeText.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
namespace
{
MovraEngine::Vector3 ToEngine(const Vector3f& v) { return MovraEngine::Vector3(v.x, v.y, v.z); }
Vector3f FromEngine(const MovraEngine::Vector3& v) { return Vector3f(v.x, v.y, v.z); }

// The engine objects of one mover behind the flight's questions.
class MoverHooks : public HomingHooks
{
public:
    explicit MoverHooks(HomingMover* owner) : mover(owner) {}
    Vector3f MoverPosition() override { return FromEngine(mover->get_transform()->get_position()); }
    void MoveMoverTo(const Vector3f& position) override { mover->get_transform()->set_position(ToEngine(position)); }
    void FaceTowards(const Vector3f& point, const Vector3f& up) override
    {
        mover->get_transform()->LookAt(ToEngine(point), ToEngine(up));
    }
    // Asks the engine's own object-to-bool conversion instead of comparing the pointer with null.
    bool TargetAlive() override { return MovraEngine::Object::op_Implicit(mover->target); }
    // Reads through target without a check of its own, so TargetAlive has to be true first.
    Vector3f TargetPosition() override { return FromEngine(mover->target->get_position()); }
    void SendEndToChildren() override
    {
        MovraEngine::Transform* transform = mover->get_transform();
        // The children are collected before any message goes out: a receiver may run code that
        // adds, moves or destroys children, which would shift the indexes of a loop that sends as
        // it counts. For the same reason each child is tested again just before its message.
        std::vector<MovraEngine::Transform*> children;
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            children.push_back(transform->GetChild(i));
        tressel::String* message = tressel::NewString(HomingMover::kEndMessage);
        for (MovraEngine::Transform* child : children)
            if (MovraEngine::Object::op_Implicit(child))
                child->get_gameObject()->SendMessage(message, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
    void PushMoverObject(lua_State* L) override
    {
        LuaMarshal::PushManaged(L, mover->get_gameObject(), MarkupText::GameObjectClassName);
    }
    // Goes through CallStep, not Step, so that an override is reached. The state argument is
    // unused because the mover owns that state.
    bool StepMover(HomingState&, float deltaTime) override { return mover->CallStep(deltaTime); }

private:
    HomingMover* mover;
};

// Every check here comes before luaL_ref: a raised error leaves the function at once, and a
// reference already taken would then never be released.
int LuaStartHoming(lua_State* L)
{
    if (::lua_type(L, 7) != LUA_TFUNCTION)
        LuaRaiseMessage(L, "HomingMover.Start: argument 7 must be the function to call at the end");
    tressel::Object* object = nullptr;
    // The order of the tests matters: the Lua type before the userdata is read, null before the
    // class test, and the class test before the static_cast below.
    if (::lua_type(L, 1) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(::lua_touserdata(L, 1), object) ||
        object == nullptr || !tressel::IsInstanceOf(object, tressel::ClassOf<HomingMover>()))
        LuaRaiseMessage(L, "HomingMover.Start: argument 1 must be a homing mover");
    auto* mover = static_cast<HomingMover*>(object);
    MovraEngine::Transform* targetTransform = nullptr;
    // A table means a vector; anything else has to be a userdata holding a game object.
    bool toPoint = ::lua_type(L, 3) == LUA_TTABLE;
    if (!toPoint)
    {
        tressel::Object* target = nullptr;
        if (::lua_type(L, 3) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(::lua_touserdata(L, 3), target) ||
            target == nullptr || !tressel::IsInstanceOf(target, tressel::ClassOf<MovraEngine::GameObject>()))
            LuaRaiseMessage(L, "HomingMover.Start: argument 3 must be a vector or a game object");
        targetTransform = static_cast<MovraEngine::GameObject*>(target)->get_transform();
    }
    Vector3f launch = LuaMarshal::GetVector3(L, 2);
    Vector3f point = toPoint ? LuaMarshal::GetVector3(L, 3) : Vector3f(0.0f, 0.0f, 0.0f);
    // lua_tonumber does not raise: a missing or non-numeric speed, lifetime or arrive distance
    // becomes 0.
    float speed = static_cast<float>(::lua_tonumber(L, 4));
    float lifetime = static_cast<float>(::lua_tonumber(L, 5));
    float arrive = static_cast<float>(::lua_tonumber(L, 6));
    ::lua_pushvalue(L, 7);
    // luaL_ref pops the copy pushed above and keeps the function alive in the registry; the
    // integer passes to the flight, which from here on holds the reference.
    int32_t callback = ::luaL_ref(L, LUA_REGISTRYINDEX);
    if (toPoint)
        mover->StartTowardsPoint(callback, launch, point, speed, lifetime, arrive);
    else
        mover->StartTowardsObject(targetTransform, callback, launch, speed, lifetime, arrive);
    return 0;
}
} // namespace

void HomingMover::Update() { Advance(MovraEngine::Time::get_deltaTime()); }

void HomingMover::Advance(float deltaTime)
{
    MoverHooks hooks(this);
    Homing::Update(state, hooks, deltaTime);
}

void HomingMover::StartTowardsObject(MovraEngine::Transform* targetTransform, int32_t callback, Vector3f launchVector,
                                     float speed, float lifetime, float arriveDistance)
{
    MoverHooks hooks(this);
    bool given = MovraEngine::Object::op_Implicit(targetTransform);
    // Set before the flight starts, because the hooks read this field and not the parameter;
    // otherwise they would answer for the previous flight's target. A null target still goes on,
    // with given false.
    target = targetTransform;
    Homing::StartTowardsObject(state, hooks, given, callback, launchVector, speed, lifetime, arriveDistance);
}

void HomingMover::StartTowardsPoint(int32_t callback, Vector3f launchVector, Vector3f point, float speed, float lifetime,
                                    float arriveDistance)
{
    // Drops the object of an earlier flight, so the hooks no longer report it as a target.
    target = nullptr;
    Homing::StartTowardsPoint(state, callback, launchVector, point, speed, lifetime, arriveDistance);
}

bool HomingMover::Step(float deltaTime)
{
    MoverHooks hooks(this);
    return Homing::Step(state, hooks, deltaTime);
}

// Calls the Step that belongs to the mover's actual class. The base slot is looked up once and
// resolved against this object: a class that registers no Step of its own, such as HomingPickup,
// resolves to the slot itself and takes the direct call.
bool HomingMover::CallStep(float deltaTime)
{
    // The name and the argument count must match the Virtual registration at the end of the file.
    static tressel::Method* const slot =
        tressel::FindMethod(tressel::ClassOf<HomingMover>(), "Step", 1,
                            tressel::kFindInstanceOnly | tressel::kFindThisClassOnly)
            .method;
    const tressel::MethodHandle handle = tressel::VirtualMethodFor(this, tressel::MethodHandle{slot, nullptr});
    // Not overridden: called directly, without boxing the argument or the result.
    if (handle.method == nullptr || handle.method == slot)
        return Step(deltaTime);
    // An override's result arrives boxed and is read as a bool without a type check, so an
    // override has to return exactly that type.
    return *static_cast<bool*>(tressel::Unbox(tressel::Call(handle.method, this, deltaTime)));
}

Vector3f HomingMover::GetTargetPosition()
{
    MoverHooks hooks(this);
    return Homing::GetTargetPosition(state, hooks);
}

void UIMarkupLinkRelay::Notify()
{
    // The component found here supplies just the game object for the handler; the text sent is the
    // relay's own.
    TextValueBehaviour* linked = get_gameObject()->GetComponent<TextValueBehaviour>();
    if (!MovraEngine::Object::op_Implicit(linked))
    {
        MovraEngine::Debug::LogWarning(tressel::NewString("UIMarkupLinkRelay: no linked text component on this object"));
        return;
    }
    std::string utf8 = tressel::StringToUtf8(text);
    MarkupText::NotifyLinkClicked(linked->get_gameObject(), Utf8ToUtf16(utf8.data(), utf8.size()));
}

void RegisterMarkupEngineLuaBindings()
{
    // Makes a repeated call harmless: the Lua class is committed once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    LuaClass<void>("HomingMover").Function("Start", &LuaStartHoming).Commit();
}

namespace
{
// Statics in one file are constructed in the order they are written, so each base class here comes
// before the class derived from it. Keep that order when adding a class.
tressel::ClassDef<HomingMover, MovraEngine::MovraBehaviour> s_HomingMover(
    "Game.dll", "Game", "HomingMover", [](tressel::ClassBuilder<HomingMover>& c) {
        c.Field("target", &HomingMover::target);
        c.Method<&HomingMover::Awake>("Awake");
        c.Method<&HomingMover::Update>("Update");
        // Registered as a virtual so that a subclass can replace it; CallStep finds it under this
        // name.
        c.Virtual<&HomingMover::Step>("Step");
    });
tressel::ClassDef<HomingPickup, HomingMover> s_HomingPickup("Game.dll", "Game", "HomingPickup",
                                                            [](tressel::ClassBuilder<HomingPickup>&) {});
tressel::ClassDef<TextValueBehaviour, MovraEngine::MovraBehaviour> s_TextValueBehaviour(
    "Game.dll", "Game", "TextValueBehaviour", [](tressel::ClassBuilder<TextValueBehaviour>& c) {
        c.Field("text", &TextValueBehaviour::text);
        c.Method<&TextValueBehaviour::get_text>("get_text");
    });
tressel::ClassDef<UIMarkupLinkRelay, TextValueBehaviour> s_UIMarkupLinkRelay(
    "Game.dll", "Game", "UIMarkupLinkRelay",
    [](tressel::ClassBuilder<UIMarkupLinkRelay>& c) { c.Method<&UIMarkupLinkRelay::Notify>("Notify"); });
} // namespace
} // namespace Game
