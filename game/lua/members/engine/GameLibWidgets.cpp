// The widgets group: UI depths, the game's components on scene objects (cooldown sprites,
// jumps, the HUD follower's callback, floating texts, the fixed component), pooled UI and
// UI templates, path ribbons, mesh combining and textures with separate alpha.
#include <algorithm>
#include <limits>
#include <vector>

#include "game/app/SceneUtilEngine.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/systems/behaviours/RibbonMeshBuilder.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "game/systems/widgets/CooldownDisplay.h"
#include "game/systems/widgets/LeapMover.h"
#include "game/systems/widgets/UnitController.h"
#include "game/ui-glue/UiTemplateRegistry.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/services/EffectPool.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using namespace GameLibEngineMembers;
using MovraEngine::GameObject;
using MovraEngine::Transform;

// Raises a Lua error and doesn't return, so callers can use a pointer or value straight after the
// check that calls it. The member name is put in front of the text, as in "GameLib.SetHudCallback:
// the object has no HUD follower".
[[noreturn]] void Fail(lua_State* L, const char* member, const std::string& what)
{
    LuaRaiseMessage(L, std::string("GameLib.") + member + ": " + what);
}

// Returns only when the test held. The index is the 1-based Lua argument position, so a JumpTo
// call with a number in second place reads "GameLib.JumpTo: argument 2 must be a position table".
void Require(lua_State* L, bool ok, const char* member, int index, const char* what)
{
    if (!ok)
        Fail(L, member, "argument " + std::to_string(index) + " must be " + what);
}

// Compares the exact Lua type, without Lua's conversions: the number 5 isn't accepted where a
// string is asked for, nor the string "5" where a number is.
bool IsType(lua_State* L, int index, int type) { return ::lua_type(L, index) == type; }
// An argument left out has type LUA_TNONE (-1) and nil has LUA_TNIL (0), so the <= accepts both as
// "not given".
bool IsNilOr(lua_State* L, int index, int type) { return ::lua_type(L, index) <= LUA_TNIL || IsType(L, index, type); }

// nil, a userdata the store lacks, another class or a destroyed object: none.
GameObject* LiveGameObjectOrNull(lua_State* L, int index)
{
    if (!IsType(L, index, LUA_TUSERDATA))
        return nullptr;
    tressel::Object* object = nullptr;
    // The order matters: the class test needs a non-null object, and the cast below is valid only
    // once that test has passed. A destroyed object can still be in the store, hence the IsDead
    // test at the end.
    if (!LuaMarshal::TryGetObject(::lua_touserdata(L, index), object) || object == nullptr ||
        !tressel::IsInstanceOf(object, tressel::ClassOf<GameObject>()) || IsDead(object))
        return nullptr;
    return static_cast<GameObject*>(object);
}

// Depth first from the transform: its first widget, then each child by index.
template <class Visit>
void WalkWidgets(Transform* transform, Visit& visit)
{
    // Only one widget per transform is visited, and a transform without a widget still has its
    // children walked.
    if (auto* widget = transform->GetComponent<XUI::UIWidget>())
        visit(widget);
    // The child count is read once before the loop, so a visitor must not add, remove or reorder
    // children while the walk is running.
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        WalkWidgets(transform->GetChild(i), visit);
}

// Without a live object it returns no value at all instead of raising, which a script reads as
// nil. That sets "no object" apart from a depth of 0.
int GetMaxWidgetDepth(lua_State* L)
{
    GameObject* go = LiveGameObjectOrNull(L, 1);
    if (go == nullptr)
        return 0;
    // The search starts at 0, so 0 is also the answer when there are no widgets or when every
    // depth is negative: depths -5 and -2 give 0, while 3, 12 and 7 give 12.
    int32_t largest = 0;
    auto visit = [&](XUI::UIWidget* widget) { largest = std::max(largest, widget->get_depth()); };
    WalkWidgets(go->get_transform(), visit);
    ::lua_pushinteger(L, largest);
    return 1;
}

// Adds the same amount to each widget found below the object, which keeps their order among
// themselves as long as no depth reaches a limit. A missing or dead object is ignored before the
// second argument is even checked.
int ShiftWidgetDepth(lua_State* L)
{
    GameObject* go = LiveGameObjectOrNull(L, 1);
    if (go == nullptr)
        return 0;
    Require(L, IsType(L, 2, LUA_TNUMBER), "ShiftWidgetDepth", 2, "a number");
    // Held in 64 bits so that the sum below is computed wide and clamped afterwards: depth
    // 2147483600 plus 100 gives 2147483700, which is stored as 2147483647.
    const int64_t delta = LuaApi::lua_tointeger(L, 2);
    auto visit = [&](XUI::UIWidget* widget)
    {
        // Clamped: a depth pushed past the int range would overflow.
        const int64_t shifted = std::clamp<int64_t>(widget->get_depth() + delta, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max());
        widget->set_depth(static_cast<int32_t>(shifted));
    };
    WalkWidgets(go->get_transform(), visit);
    return 0;
}

// The text in which names the object at fault, since a cooldown call can involve two: "the object"
// or "the tint object".
XUI::UISprite* SpriteOf(lua_State* L, GameObject* go, const char* member, const char* which)
{
    auto* sprite = go->GetComponent<XUI::UISprite>();
    if (sprite == nullptr)
        Fail(L, member, std::string(which) + " has no UISprite");
    return sprite;
}

// Steps 1 and 3 to 5 of both attach members; the callback (step 2) is the caller's.
CooldownDisplay* AttachCooldown(lua_State* L, const char* member, bool withCallback, bool tintGiven)
{
    GameObject* go = GameObjectAt(L, 1, member);
    // Called for its check alone; the sprite itself isn't used here. This and the tint lookup come
    // before any component is added or reference taken, so a call refused for a missing sprite
    // leaves the object as it was.
    SpriteOf(L, go, member, "the object");
    XUI::UISprite* tint = nullptr;
    if (tintGiven)
        tint = SpriteOf(L, GameObjectAt(L, 4, member), member, "the tint object");
    // An existing display is reused, so attaching again updates it in place instead of stacking a
    // second one on the object.
    auto* display = go->GetComponent<CooldownDisplay>();
    if (display == nullptr)
        display = go->AddComponent<CooldownDisplay>();
    // With nil or nothing in fifth place SetFinishedRef isn't called, so a reused display keeps
    // the callback it had.
    if (withCallback && IsType(L, 5, LUA_TFUNCTION))
    {
        ::lua_pushvalue(L, 5);
        // luaL_ref pops the copy pushed above, which leaves the arguments at their positions for
        // the reads below.
        display->SetFinishedRef(::luaL_ref(L, LUA_REGISTRYINDEX));
    }
    display->cooldownId = LuaApi::lua_tointeger(L, 2);
    display->countdownStyle = ::lua_toboolean(L, 3) != 0;
    // Without a tint the field is left alone, so a reused display keeps its earlier tint widget.
    if (tint != nullptr)
        display->tintWidget = tint;
    // Activation comes last, so that whatever it sets running finds the id, style and tint already
    // in place.
    go->SetActive(true);
    return display;
}

int AttachCooldownSprite(lua_State* L)
{
    constexpr const char* kMember = "AttachCooldownSprite";
    Require(L, IsType(L, 1, LUA_TUSERDATA), kMember, 1, "an object");
    Require(L, IsType(L, 2, LUA_TNUMBER), kMember, 2, "a number");
    Require(L, IsType(L, 3, LUA_TBOOLEAN), kMember, 3, "a boolean");
    // The tint counts only in a call of exactly four arguments.
    const bool tintGiven = ::lua_gettop(L) == 4;
    // An explicit nil in fourth place still makes the count four and is refused here. With five or
    // more arguments the fourth is neither checked nor used.
    Require(L, !tintGiven || IsType(L, 4, LUA_TUSERDATA), kMember, 4, "an object");
    AttachCooldown(L, kMember, false, tintGiven);
    return 0;
}

int AttachCooldownSpriteWithCallback(lua_State* L)
{
    constexpr const char* kMember = "AttachCooldownSpriteWithCallback";
    Require(L, IsType(L, 1, LUA_TUSERDATA), kMember, 1, "an object");
    Require(L, IsType(L, 2, LUA_TNUMBER), kMember, 2, "a number");
    Require(L, IsType(L, 3, LUA_TBOOLEAN), kMember, 3, "a boolean");
    Require(L, IsNilOr(L, 4, LUA_TUSERDATA), kMember, 4, "nil or an object");
    Require(L, IsNilOr(L, 5, LUA_TFUNCTION), kMember, 5, "nil or a function");
    // Here the type of argument 4 decides on the tint, not the argument count, so a script can
    // pass nil there and still give a callback in fifth place.
    AttachCooldown(L, kMember, true, IsType(L, 4, LUA_TUSERDATA));
    return 0;
}

int JumpTo(lua_State* L)
{
    constexpr const char* kMember = "JumpTo";
    Require(L, IsType(L, 1, LUA_TUSERDATA), kMember, 1, "an object");
    Require(L, IsType(L, 2, LUA_TTABLE), kMember, 2, "a position table");
    Require(L, IsType(L, 3, LUA_TSTRING), kMember, 3, "a string");
    GameObject* go = GameObjectAt(L, 1, kMember);
    const Vector3f target = LuaMarshal::GetVector3(L, 2);
    tressel::String* animation = (LuaApi::lua_tostring)(L, 3);
    // One mover per object: a further jump calls StartLeap on the component added by the first.
    auto* mover = go->GetComponent<LeapMover>();
    if (mover == nullptr)
        mover = go->AddComponent<LeapMover>();
    mover->StartLeap(animation, target.x, target.y, target.z);
    return 0;
}

// The follower must already be on the object; none is added. Cutting the stack to two before
// luaL_ref makes argument 2 the value on top: extra arguments are dropped and an omitted callback
// becomes nil.
int SetHudCallback(lua_State* L)
{
    constexpr const char* kMember = "SetHudCallback";
    Require(L, IsType(L, 1, LUA_TUSERDATA), kMember, 1, "an object");
    Require(L, IsNilOr(L, 2, LUA_TFUNCTION), kMember, 2, "nil or a function");
    GameObject* go = GameObjectAt(L, 1, kMember);
    // The HUD follower is the world follower, its callback the one-shot show function.
    auto* follower = go->GetComponent<XUI::UIWorldFollower>();
    if (follower == nullptr)
        Fail(L, kMember, "the object has no HUD follower");
    ::lua_settop(L, 2);
    // nil stores as LUA_REFNIL; the follower's "none" is 0, so nil goes over as 0 and is
    // never released.
    const int32_t reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    follower->SetShowFunction(reference == LUA_REFNIL ? 0 : reference);
    return 0;
}

int ShowFloatingText(lua_State* L)
{
    constexpr const char* kMember = "ShowFloatingText";
    Require(L, IsType(L, 1, LUA_TUSERDATA), kMember, 1, "an object");
    Require(L, IsType(L, 2, LUA_TSTRING), kMember, 2, "a string");
    Require(L, IsType(L, 3, LUA_TSTRING), kMember, 3, "a string");
    Require(L, IsType(L, 4, LUA_TNUMBER), kMember, 4, "a number");
    Require(L, IsType(L, 5, LUA_TNUMBER), kMember, 5, "a number");
    Require(L, IsType(L, 6, LUA_TTABLE), kMember, 6, "a position table");
    Require(L, IsType(L, 7, LUA_TBOOLEAN), kMember, 7, "a boolean");
    Require(L, IsType(L, 8, LUA_TBOOLEAN), kMember, 8, "a boolean");
    GameObject* go = GameObjectAt(L, 1, kMember);
    auto* unit = go->GetComponent<UnitController>();
    if (unit == nullptr)
        LuaMarshal::RaiseWithTraceback(L, GameLibMembers::kObjectError);
    // Tested after the argument and component checks, so a faulty call raises even while floating
    // texts are switched off.
    if (!UnitController::floatingTextEnabled)
        return 0;
    const Vector3f offset = LuaMarshal::GetVector3(L, 6);
    // The order differs from the Lua call: argument 5 goes in after the two booleans, as a float,
    // followed by the offset's three parts.
    unit->ShowFloatingText((LuaApi::lua_tostring)(L, 2), (LuaApi::lua_tostring)(L, 3), LuaApi::lua_tointeger(L, 4),
                           ::lua_toboolean(L, 7) != 0, ::lua_toboolean(L, 8) != 0,
                           static_cast<float>(::lua_tonumber(L, 5)), offset.x, offset.y, offset.z);
    return 0;
}

// The switch is static and so holds for all units. It follows Lua's truth rules: nil, false or no
// argument turns the texts off, while the number 0 turns them on.
int SetFloatingTextEnabled(lua_State* L)
{
    UnitController::floatingTextEnabled = ::lua_toboolean(L, 1) != 0;
    return 0;
}

int AttachFixedComponent(lua_State* L)
{
    // Unlike the cooldown and jump members, this doesn't look for an existing component first.
    GameObjectAt(L, 1, "AttachFixedComponent")->AddComponent<MarkerBehaviour>();
    return 0;
}

// A missing pool manager, a failed spawn and a destroyed instance all give nil instead of an
// error, so the calling script has to test the result.
int SpawnPooledUi(lua_State* L)
{
    Require(L, IsType(L, 1, LUA_TSTRING), "SpawnPooledUi", 1, "a string");
    // The priority is optional and is 0 when only the name is passed.
    const int32_t priority = ::lua_gettop(L) >= 2 ? LuaApi::lua_tointeger(L, 2) : 0;
    EffectPoolManager* manager = EffectPoolManager::get_Instance();
    PooledEffect* instance = manager != nullptr ? manager->Spawn((LuaApi::lua_tostring)(L, 1), priority) : nullptr;
    GameObject* go = instance != nullptr ? instance->get_gameObject() : nullptr;
    if (go == nullptr || IsDead(go))
    {
        ::lua_pushnil(L);
        return 1;
    }
    return LuaMarshal::PushManaged(L, go, "GameObject");
}

int RegisterUiTemplate(lua_State* L)
{
    Require(L, IsType(L, 1, LUA_TSTRING), "RegisterUiTemplate", 1, "a string");
    Require(L, IsType(L, 2, LUA_TSTRING), "RegisterUiTemplate", 2, "a string");
    XUI::UiTemplateRegistry::RegisterTemplate(GameLibMembers::TextArg(L, 1), GameLibMembers::TextArg(L, 2));
    return 0;
}

int SetPathPoints(lua_State* L)
{
    constexpr const char* kMember = "SetPathPoints";
    GameObject* go = GameObjectAt(L, 1, kMember);
    // Anything but a table counts as zero points, and Build is then still called with an empty
    // list.
    const size_t n = IsType(L, 2, LUA_TTABLE) ? ::lua_objlen(L, 2) : 0;
    // Refused before anything is read or built: the mesh could not index the band.
    if (n > static_cast<size_t>(RibbonMeshBuilder::kMaxPoints))
        Fail(L, kMember, "more than " + std::to_string(RibbonMeshBuilder::kMaxPoints) + " points");
    std::vector<MovraEngine::Vector3> points;
    points.reserve(n);
    // Lua arrays start at 1, so the loop runs from 1 to n inclusive. Each entry is popped after it
    // is read, which keeps the stack level however many points there are.
    for (size_t i = 1; i <= n; ++i)
    {
        ::lua_rawgeti(L, 2, static_cast<int>(i));
        const Vector3f p = LuaMarshal::GetVector3(L, -1);
        ::lua_pop(L, 1);
        points.emplace_back(p.x, p.y, p.z);
    }
    RibbonMeshBuilder::Build(go, points);
    return 0;
}

int CombineMeshes(lua_State* L)
{
    SceneUtil::CombineByMaterial(GameObjectAt(L, 1, "CombineMeshes"));
    return 0;
}

// A userdata must be a byte handle of the store; other values count as no bytes.
tressel::ArrayOf<uint8_t>* HandleBytes(lua_State* L, int index)
{
    if (!IsType(L, index, LUA_TUSERDATA))
        return nullptr;
    tressel::Object* object = nullptr;
    // Failures are thrown as C++ exceptions here, not raised as Lua errors, because the caller
    // collects them in its catch block.
    if (!LuaMarshal::TryGetObject(::lua_touserdata(L, index), object) || object == nullptr)
        throw std::runtime_error("argument " + std::to_string(index) + " is not a live object");
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<ByteArrayHandle>()))
        throw std::runtime_error("argument " + std::to_string(index) + " is not a byte handle");
    // A handle without an array gives null as well, so the caller can't tell it from an argument
    // that wasn't a userdata.
    return static_cast<ByteArrayHandle*>(object)->bytes;
}

int LoadTextureWithAlpha(lua_State* L)
{
    MovraEngine::Texture2D* texture = nullptr;
    std::string failure;
    // Failures are only noted as text inside the handler. The Lua error is raised after it has
    // ended, so that control never jumps out of an active catch block.
    try
    {
        tressel::ArrayOf<uint8_t>* image = HandleBytes(L, 1);
        tressel::ArrayOf<uint8_t>* alpha = HandleBytes(L, 2);
        texture = SceneUtil::TextureWithAlpha(image, alpha);
    }
    catch (...)
    {
        failure = DescribeCurrentException();
    }
    if (!failure.empty())
        LuaMarshal::RaiseWithTraceback(L, failure);
    // No texture without an exception is an ordinary result, handed to the script as nil.
    if (texture == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    return LuaMarshal::PushManaged(L, texture, "Texture2D");
}
} // namespace

// Scripts find the members under the names given here. The error texts carry their own copies of
// these names, so a renamed member needs both changed.
void GameLibEngineMembers::InstallWidgetMembers()
{
    LuaGameLib::Implement("GetMaxWidgetDepth", &GetMaxWidgetDepth);
    LuaGameLib::Implement("ShiftWidgetDepth", &ShiftWidgetDepth);
    LuaGameLib::Implement("AttachCooldownSprite", &AttachCooldownSprite);
    LuaGameLib::Implement("AttachCooldownSpriteWithCallback", &AttachCooldownSpriteWithCallback);
    LuaGameLib::Implement("JumpTo", &JumpTo);
    LuaGameLib::Implement("SetHudCallback", &SetHudCallback);
    LuaGameLib::Implement("ShowFloatingText", &ShowFloatingText);
    LuaGameLib::Implement("SetFloatingTextEnabled", &SetFloatingTextEnabled);
    LuaGameLib::Implement("AttachFixedComponent", &AttachFixedComponent);
    LuaGameLib::Implement("SpawnPooledUi", &SpawnPooledUi);
    LuaGameLib::Implement("RegisterUiTemplate", &RegisterUiTemplate);
    LuaGameLib::Implement("SetPathPoints", &SetPathPoints);
    LuaGameLib::Implement("CombineMeshes", &CombineMeshes);
    LuaGameLib::Implement("LoadTextureWithAlpha", &LoadTextureWithAlpha);
}
} // namespace Game
