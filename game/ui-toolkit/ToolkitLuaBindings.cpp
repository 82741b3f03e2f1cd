// The toolkit members the game's Lua scripts use, bound with the template binder.
#include "game/lua/LuaBinderLists.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/PropertyBinding.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"

namespace XUI
{
namespace
{
// A null key (nil in Lua) answers false here and never reaches the UTF-8 conversion.
bool LocalizationExists(tressel::String* key)
{
    return key != nullptr && Localization::Exists(tressel::StringToUtf8(key));
}
// The known language names as a Lua array.
tressel::List<tressel::String*>* KnownLanguages()
{
    // Each call builds a new list of new managed strings, so a script that edits the result does
    // not change the names Localization holds.
    auto* names = tressel::NewList<tressel::String*>();
    for (const std::string& name : Localization::get_knownLanguages())
        tressel::ListAdd(names, tressel::NewString(name.c_str()));
    return names;
}
// The same lookup as the one-argument Get, bound under a second name.
tressel::String* LookUp(tressel::String* key) { return Localization::Get(key); }
// soundEnabled is a plain static variable, while the binder is given functions, so a getter and a
// setter wrap it. Both work on the one shared flag.
bool GetSoundEnabled() { return XUITools::soundEnabled; }
void SetSoundEnabled(bool value) { XUITools::soundEnabled = value; }
// GetActive is overloaded in XUITools. This wrapper and GetActiveBehaviour each fix one parameter
// type, so that both can be listed under one Lua name.
bool GetActiveObject(MovraEngine::GameObject* gameObject) { return XUITools::GetActive(gameObject); }
// A function pointer carries no default arguments, so each argument count a script may use needs a
// wrapper of its own. The shorter one leaves the missing argument to the C++ overload or default.
void BroadcastToRoots(tressel::String* name) { UIRoot::Broadcast(name); }
void BroadcastToRootsWith(tressel::String* name, tressel::Object* parameter) { UIRoot::Broadcast(name, parameter); }

// The tools' optional trailing arguments are read only when given.
void SetActiveTree(MovraEngine::GameObject* gameObject, bool state) { XUITools::SetActiveTree(gameObject, state); }
// Kept apart from SetActiveTree so that a two-argument call gets whatever XUITools uses for
// compatibility when it is left out, rather than a value chosen here.
void SetActiveTreeCompat(MovraEngine::GameObject* gameObject, bool state, bool compatibility)
{
    XUITools::SetActiveTree(gameObject, state, compatibility);
}
MovraEngine::GameObject* AddEmptyChild(MovraEngine::GameObject* parent) { return XUITools::AddEmptyChild(parent); }
MovraEngine::GameObject* AddEmptyChildUndo(MovraEngine::GameObject* parent, bool undo)
{
    return XUITools::AddEmptyChild(parent, undo);
}
bool GetActiveBehaviour(MovraEngine::Behaviour* behaviour) { return XUITools::GetActive(behaviour); }
void BroadcastToAll(tressel::String* message) { XUITools::Broadcast(message); }
void BroadcastToAllWith(tressel::String* message, tressel::Object* argument) { XUITools::Broadcast(message, argument); }
// The three PlaySound wrappers take one, two and three arguments. Volume comes before pitch, so a
// script that wants to set the pitch must pass a volume too.
MovraEngine::AudioSource* PlaySoundOnce(MovraEngine::Object* clip) { return XUITools::PlaySound(clip); }
MovraEngine::AudioSource* PlaySoundAt(MovraEngine::Object* clip, float volume) { return XUITools::PlaySound(clip, volume); }
MovraEngine::AudioSource* PlaySoundPitched(MovraEngine::Object* clip, float volume, float pitch)
{
    return XUITools::PlaySound(clip, volume, pitch);
}
tressel::String* HierarchyPath(MovraEngine::GameObject* gameObject)
{
    // The temporary std::string lives until the end of the full expression, so the pointer from
    // c_str() stays valid while NewString reads it.
    return tressel::NewString(XUITools::HierarchyPath(gameObject).c_str());
}
tressel::String* ShortTypeName(tressel::Object* object)
{
    return tressel::NewString(XUITools::ShortTypeName(object).c_str());
}
// A null method name is passed on as an empty string, because a std::string cannot be built from a
// null managed string; the object goes through as it is.
tressel::String* CallbackName(tressel::Object* object, tressel::String* methodName)
{
    return tressel::NewString(
        XUITools::CallbackName(object, methodName != nullptr ? tressel::StringToUtf8(methodName) : std::string()).c_str());
}

PropertyReference* NewReference() { return PropertyReference::New(); }
// Shares the Lua name New with the wrapper above: no arguments give an unbound reference, a
// component and a member name give a bound one.
PropertyReference* NewBoundReference(MovraEngine::Component* target, tressel::String* name)
{
    return PropertyReference::New(target, name);
}

// A type argument: a System.Type, or a type's name ("System.Int32"); anything else is an error.
tressel::Class* LuaTypeAt(lua_State* L, int i)
{
    // Stays null on every path that finds no type: an unknown name, userdata that is not a
    // System.Type, a nil or missing argument. One check at the end then reports them all with the
    // same error.
    tressel::Class* klass = nullptr;
    if (::lua_type(L, i) == LUA_TSTRING)
    {
        // The string lives only in this block, so it is already destroyed when the error below is
        // raised. A Lua error that leaves by longjmp would skip its destructor.
        std::string name;
        Game::LuaApi::ToUtf8(L, i, name);
        klass = tressel::FindClassByTypeName(name.c_str());
    }
    else if (::lua_type(L, i) == LUA_TUSERDATA)
    {
        tressel::Object* object = Game::LuaMarshal::ReadValue(L, i);
        if (object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<tressel::TypeObject>()))
            klass = tressel::ClassFromSystemType(object);
    }
    if (klass == nullptr)
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    return klass;
}

// Only asks, and raises no error of its own for a wrong type, unlike LuaTypeAt. A type given by
// name is a Lua string and answers false, which LuaConvert depends on to tell its two-argument
// forms apart.
bool IsTypeObject(lua_State* L, int i)
{
    if (::lua_type(L, i) != LUA_TUSERDATA)
        return false;
    tressel::Object* object = Game::LuaMarshal::ReadValue(L, i);
    return object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<tressel::TypeObject>());
}

// Convert (from, to) -> ok; Convert (value, to) and Convert (value, from, to) -> ok, the
// converted value (the by-reference value comes back as a second result).
int LuaConvert(lua_State* L)
{
    // The argument count selects the form. With fewer than two arguments, LuaTypeAt finds nothing
    // at index 2 and raises the error.
    const int n = ::lua_gettop(L);
    // Two arguments can mean (from, to) or (value, to). Only a System.Type object in first place
    // selects the type question, so Convert("System.Int32", "System.String") treats the first text
    // as a value to convert, not as a type.
    if (n == 2 && IsTypeObject(L, 1))
    {
        ::lua_pushboolean(L, PropertyReference::Convert(LuaTypeAt(L, 1), LuaTypeAt(L, 2)) ? 1 : 0);
        // The type question has no converted value, so this form returns one result where the
        // others return two.
        return 1;
    }
    // Convert may replace this local through its by-reference parameter, so the code below must
    // look at value again after the call and not rely on its earlier class.
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, 1);
    // With three or more arguments the order is value, from, to; anything after the third is
    // ignored.
    const bool ok = n >= 3 ? PropertyReference::Convert(value, LuaTypeAt(L, 2), LuaTypeAt(L, 3))
                           : PropertyReference::Convert(value, LuaTypeAt(L, 2));
    ::lua_pushboolean(L, ok ? 1 : 0);
    // Texts and numbers come back as Lua values, as the binder passes them in.
    tressel::Class* klass = value != nullptr ? tressel::ObjectClass(value) : nullptr;
    // The class is taken after the conversion, so it is the result's type that picks the branch.
    // Null has no class and reaches the last branch. An int32 fits a double exactly; a float is
    // widened as it is, so 0.1f arrives in Lua as about 0.100000001.
    if (klass == tressel::ClassOf<tressel::String>())
        Game::LuaBind::Result<tressel::String*>::Push(L, static_cast<tressel::String*>(value));
    else if (klass == tressel::ClassOf<int32_t>())
        ::lua_pushnumber(L, static_cast<double>(*static_cast<int32_t*>(tressel::Unbox(value))));
    else if (klass == tressel::ClassOf<float>())
        ::lua_pushnumber(L, static_cast<double>(*static_cast<float*>(tressel::Unbox(value))));
    else
        Game::LuaBind::Result<tressel::Object*>::Push(L, value);
    // Two results even when ok is false; the second is then whatever Convert left in value.
    // Scripts should test the first result before using the second.
    return 2;
}
} // namespace

// Has no guard against a second run; the flag in RegisterToolkitClasses is what keeps it to one.
// The quoted names are what scripts call, so changing one breaks scripts without a compile error.
void detail::AddToolkitLuaBindings()
{
    using Game::LuaClass;
    // Bound with void because only static functions are listed and no instance is passed. The cast
    // picks the one-argument Get out of its overloads, as a bare address would be ambiguous.
    LuaClass<void>("Localization")
        .Static<static_cast<tressel::String* (*)(tressel::String*)>(&Localization::Get)>("Get")
        .Static<&LocalizationExists>("Exists")
        .Static<&Localization::GetLanguage>("get_language")
        .Static<&Localization::SetLanguage>("set_language")
        .Static<&KnownLanguages>("get_knownLanguages")
        .Static<&Localization::IsActive>("get_isActive")
        .Static<&LookUp>("LookUp")
        .Release()
        .Commit();
    // The widget and panel tools come from the widget library's class of that name.
    LuaClass<void>("XUITools")
        .Base("UIWidgetTools")
        .Static<&GetSoundEnabled>("get_soundEnabled")
        .Static<&SetSoundEnabled>("set_soundEnabled")
        .Static<&XUITools::get_soundVolume>("get_soundVolume")
        .Static<&XUITools::set_soundVolume>("set_soundVolume")
        .Managed(tressel::ClassOf<XUITools>())
        .Overloaded<&GetActiveObject, &GetActiveBehaviour>("GetActive")
        .Static<&XUITools::GetActiveSelf>("GetActiveSelf")
        .Static<&XUITools::IsEnabledAndActive>("IsEnabledAndActive")
        .Overloaded<&SetActiveTree, &SetActiveTreeCompat>("SetActiveTree")
        .Static<&XUITools::ActivateTransform>("ActivateTransform")
        .Static<&XUITools::DeactivateTransform>("DeactivateTransform")
        .Static<&XUITools::SetActiveSelf>("SetActiveSelf")
        .Static<&XUITools::SetActiveChildren>("SetActiveChildren")
        .Overloaded<&AddEmptyChild, &AddEmptyChildUndo>("AddEmptyChild")
        .Static<&XUITools::InstantiateChild>("InstantiateChild")
        .Static<&XUITools::RootObject>("RootObject")
        .Static<&XUITools::IsDescendant>("IsDescendant")
        .Static<&XUITools::SetLayer>("SetLayer")
        .Static<&XUITools::SetChildLayer>("SetChildLayer")
        .Static<&XUITools::DestroyUnparented>("DestroyUnparented")
        .Static<&XUITools::DestroyObject>("DestroyObject")
        .Overloaded<&BroadcastToAll, &BroadcastToAllWith>("Broadcast")
        .Static<&XUITools::RecordUndo>("RecordUndo")
        .Static<&XUITools::MarkDirty>("MarkDirty")
        .Static<&HierarchyPath>("HierarchyPath")
        .Static<&ShortTypeName>("ShortTypeName")
        .Static<&CallbackName>("CallbackName")
        .Overloaded<&PlaySoundOnce, &PlaySoundAt, &PlaySoundPitched>("PlaySound")
        .Static<&XUITools::get_fileAccess>("get_fileAccess")
        .Static<&XUITools::Save>("Save")
        .Static<&XUITools::Load>("Load")
        .Static<&XUITools::get_clipboard>("get_clipboard")
        .Static<&XUITools::set_clipboard>("set_clipboard")
        .Static<&XUITools::RandomRange>("RandomRange")
        .Static<&XUITools::StripSymbols>("StripSymbols")
        .Release()
        .Commit();
    // Both members are static, so scripts read the clock without holding an instance of it.
    LuaClass<UIRealTimeClock>("UIRealTimeClock")
        .Static<&UIRealTimeClock::get_time>("get_time")
        .Static<&UIRealTimeClock::get_deltaTime>("get_deltaTime")
        .Commit();
    // The static form of GetPixelSizeAdjustment is bound twice: under the shared name beside the
    // instance method, and alone as GetPixelSizeAdjustmentOf.
    LuaClass<UIRoot>("UIRoot")
        .Method<&UIRoot::get_layoutHeight>("get_layoutHeight")
        .Method<&UIRoot::get_pixelSizeAdjustment>("get_pixelSizeAdjustment")
        // root:GetPixelSizeAdjustment(height) and UIRoot.GetPixelSizeAdjustment(gameObject).
        .Overloaded<static_cast<float (UIRoot::*)(int32_t)>(&UIRoot::GetPixelSizeAdjustment),
                    static_cast<float (*)(MovraEngine::GameObject*)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustment")
        .Static<static_cast<float (*)(MovraEngine::GameObject*)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustmentOf")
        .Overloaded<&BroadcastToRoots, &BroadcastToRootsWith>("Broadcast")
        .Commit();
    // Lua's GetPropertyType maps to GetPropertyTypeObject in C++. Convert is added as a raw Lua
    // function because its number of results depends on its arguments.
    LuaClass<PropertyReference>("PropertyReference")
        .Overloaded<&NewReference, &NewBoundReference>("New")
        .Method<&PropertyReference::get_target>("get_target")
        .Method<&PropertyReference::set_target>("set_target")
        .Method<&PropertyReference::get_name>("get_name")
        .Method<&PropertyReference::set_name>("set_name")
        .Method<&PropertyReference::IsValid>("IsValid")
        .Method<&PropertyReference::IsEnabled>("IsEnabled")
        .Method<&PropertyReference::GetPropertyTypeObject>("GetPropertyType")
        .Method<&PropertyReference::Equals>("Equals")
        .Method<&PropertyReference::GetHashCode>("GetHashCode")
        .Method<&PropertyReference::Bind>("Bind")
        .Method<&PropertyReference::Clear>("Clear")
        .Method<&PropertyReference::Reset>("Reset")
        .Method<&PropertyReference::ToString>("ToString")
        .Static<&PropertyReference::Describe>("Describe")
        .Method<&PropertyReference::Get>("Get")
        .Method<&PropertyReference::Set>("Set")
        .Function("Convert", &LuaConvert)
        .Commit();
    // The text bindings are chained here, so RegisterToolkitClasses needs just one binding call
    // for both groups.
    detail::AddTextLuaBindings();
}
} // namespace XUI
