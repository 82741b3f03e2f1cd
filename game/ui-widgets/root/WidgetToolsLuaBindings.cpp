// The toolkit's widget and panel tools for the game's Lua scripts. The toolkit's own binding
// of XUITools finds these members through this class, so scripts call every tool on XUITools.
#include <cstdint>

#include "game/lua/LuaBinder.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
namespace
{
using Game::LuaBind::Arg;
using Game::LuaBind::Result;
using MovraEngine::Camera;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;

// Read from the screen at each call and not kept, so a script that stores the vector holds an old
// size once the window or orientation changes.
MovraEngine::Vector2 ToolScreenSize()
{
    return MovraEngine::Vector2(static_cast<float>(MovraEngine::Screen::get_width()),
                                static_cast<float>(MovraEngine::Screen::get_height()));
}

// The four points as a Lua array of vectors (the tools' shared array is not handed out).
int PushPoints(lua_State* L, tressel::ArrayOf<Vector3>* points)
{
    ::lua_createtable(L, 4, 0);
    // Lua arrays count from 1, so point 0 is stored at index 1 and point 3 at index 4.
    for (int i = 0; i < 4; ++i)
    {
        // The pushed vector lies on top of the stack and the table just under it, hence index -2
        // below. lua_rawseti pops the vector, so the table is on top again for the next round and
        // is the one result returned.
        Result<Vector3>::Push(L, points->Items()[i]);
        ::lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// (camera [, depth] [, relativeTo]): the depth defaults to halfway between the clip planes.
template <tressel::ArrayOf<Vector3>* (*Points)(Camera*, float, Transform*)>
int LuaViewPoints(lua_State* L)
{
    Camera* camera = Arg<Camera*>::Read(L, 1);
    if (camera == nullptr)
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    // The index of the next unread argument. With (camera, 5, t) the depth comes from slot 2 and
    // relativeTo from slot 3; with (camera, t) nothing is consumed as a depth and relativeTo comes
    // from slot 2.
    int next = 2;
    float depth = 0.0f;
    // The type is tested and not converted, so only a real Lua number counts as a depth. Without
    // one, clip planes at 1 and 101 give a depth of 51.
    if (::lua_type(L, next) == LUA_TNUMBER)
        depth = Arg<float>::Read(L, next++);
    else
        depth = MovraEngine::Mathf::Lerp(camera->get_nearClipPlane(), camera->get_farClipPlane(), 0.5f);
    Transform* relativeTo = Arg<Transform*>::Read(L, next);
    // Points returns scratch memory that the next sides or corners call overwrites, so its
    // contents go into a Lua table before anything else can run.
    return PushPoints(L, Points(camera, depth, relativeTo));
}

// (game object, box collider or 2D box collider [, considerInactive]).
int LuaUpdateWidgetCollider(lua_State* L)
{
    // The count is tested first, so a call with one argument means false and slot 2 is not read.
    const bool considerInactive = ::lua_gettop(L) >= 2 && Arg<bool>::Read(L, 2);
    // An absent argument has type LUA_TNONE (-1) and nil has LUA_TNIL (0), so the one comparison
    // covers both and the call ends without an error or a result.
    tressel::Object* target = ::lua_type(L, 1) <= LUA_TNIL ? nullptr : Game::LuaMarshal::ReadValue(L, 1);
    if (target == nullptr)
        return 0;
    // The object's runtime class picks the C++ overload, and slot 1 is then read again as that
    // type. Whatever is neither kind of box is read as a game object, so another accepted type
    // needs its own branch before the last one.
    if (tressel::IsInstanceOf(target, tressel::ClassOf<MovraEngine::BoxCollider>()))
        UIWidgetTools::UpdateWidgetCollider(Arg<MovraEngine::BoxCollider*>::Read(L, 1), considerInactive);
    else if (tressel::IsInstanceOf(target, tressel::ClassOf<MovraEngine::BoxCollider2D>()))
        UIWidgetTools::UpdateWidgetCollider(Arg<MovraEngine::BoxCollider2D*>::Read(L, 1), considerInactive);
    else
        UIWidgetTools::UpdateWidgetCollider(Arg<GameObject*>::Read(L, 1), considerInactive);
    return 0;
}

// (transform or nil, advanced3D), (advanced3D) or (advanced3D, int).
int LuaCreateUI(lua_State* L)
{
    UIPanel* panel = nullptr;
    // A boolean in slot 1 can only be advanced3D, so it selects the form without a transform. The
    // int of (advanced3D, int) is not read, just as the C++ overload ignores it. A nil transform
    // goes the other way, with advanced3D in slot 2.
    if (::lua_type(L, 1) == LUA_TBOOLEAN)
        panel = UIWidgetTools::CreateUI(Arg<bool>::Read(L, 1));
    else
        panel = UIWidgetTools::CreateUI(Arg<Transform*>::Read(L, 1), Arg<bool>::Read(L, 2));
    return Result<UIPanel*>::Push(L, panel);
}

// A function pointer carries no default arguments, so the one-argument form needs a function of
// its own beside the two-argument one.
void ToolAddWidgetCollider(GameObject* gameObject) { UIWidgetTools::AddWidgetCollider(gameObject); }
void AddWidgetColliderWith(GameObject* gameObject, bool considerInactive)
{
    UIWidgetTools::AddWidgetCollider(gameObject, considerInactive);
}
// NextWidgetDepth is overloaded in C++; a separately named function for each form gives the
// binding below an unambiguous address.
int32_t ToolNextWidgetDepth(GameObject* gameObject) { return UIWidgetTools::NextWidgetDepth(gameObject); }
int32_t NextWidgetDepthWith(GameObject* gameObject, bool ignoreChildrenWithColliders)
{
    return UIWidgetTools::NextWidgetDepth(gameObject, ignoreChildrenWithColliders);
}
} // namespace

// Entries added with Function receive the Lua state and read the stack themselves, which suits
// calls whose arguments vary in type or place. Static and Overloaded entries name typed C++
// functions instead. A new tool with optional arguments needs one of these two treatments.
void AddWidgetToolsLuaBindings()
{
    // Bound with void because there is no instance to hold: the entries are free functions or
    // static members.
    Game::LuaClass<void>("UIWidgetTools")
        .Static<&CameraRenderingLayer>("CameraRenderingLayer")
        .Static<&ToolScreenSize>("get_screenSize")
        .Function("GetSides", &LuaViewPoints<&UIWidgetTools::GetSides>)
        .Function("GetWorldCorners", &LuaViewPoints<&UIWidgetTools::GetWorldCorners>)
        .Overloaded<&ToolAddWidgetCollider, &AddWidgetColliderWith>("AddWidgetCollider")
        .Function("UpdateWidgetCollider", &LuaUpdateWidgetCollider)
        .Static<&UIWidgetTools::RaycastDepth>("RaycastDepth")
        .Overloaded<&ToolNextWidgetDepth, &NextWidgetDepthWith>("NextWidgetDepth")
        .Static<&UIWidgetTools::AdjustDepth>("AdjustDepth")
        .Static<&UIWidgetTools::BringForward>("BringForward")
        .Static<&UIWidgetTools::PushBack>("PushBack")
        .Static<&UIWidgetTools::NormalizeDepths>("NormalizeDepths")
        .Static<&UIWidgetTools::NormalizeWidgetDepths>("NormalizeWidgetDepths")
        .Static<&UIWidgetTools::NormalizePanelDepths>("NormalizePanelDepths")
        .Function("CreateUI", &LuaCreateUI)
        .Static<&UIWidgetTools::AddSprite>("AddSprite")
        .Static<&UIWidgetTools::MakePixelPerfect>("MakePixelPerfect")
        .Static<&UIWidgetTools::Round>("Round")
        .Static<&UIWidgetTools::MarkParentAsChanged>("MarkParentAsChanged")
        .Static<&UIWidgetTools::AttachWidgetsToPanels>("AttachWidgetsToPanels")
        .Static<&UIWidgetTools::RunTreeMessages>("RunTreeMessages")
        .Static<&UIWidgetTools::PremultiplyAlpha>("PremultiplyAlpha")
        .Release()
        .Commit();
}
} // namespace XUI
