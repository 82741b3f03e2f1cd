#pragma once
// LuaMarshal: the translator between Lua values and managed values (the object store,
// value types, argument errors with a traceback), the functions the state calls back
// into (panic, traceback, printing, safecall, script loading and the module searcher),
// and the managed operations that load and call Lua.
#include <cstdint>
#include <string>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaValueTypes.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"

namespace Game
{
// Pushes arguments for a call and answers how many it pushed.
typedef int (*LuaPushArgs)(lua_State* L, void* context);

namespace LuaMarshal
{
// Error texts of the object side.
inline constexpr const char* kUnreadableValuePrefix = "cannot pass a Lua value of type ";
inline constexpr const char* kUnknownUserdataText = "the userdata is not a live managed object (released or foreign)";
inline constexpr const char* kInvalidObjectText = "invalid object: null, destroyed or of another class";

// The managed value at the index: null, a boxed bool, a boxed native integer (light
// userdata), a boxed double, a string, or the store's object of a full userdata. Other
// kinds, and userdata the store does not know, raise a Lua error with a traceback.
tressel::Object* ReadValue(lua_State* L, int index);
// Pushes nil for null, else a new 1-byte userdata stored under its address, with the
// global of the class name as metatable when that global is not nil. Answers 1.
int PushManaged(lua_State* L, tressel::Object* object, const char* className);
inline int PushManaged(lua_State* L, tressel::Object* object, const std::string& className)
{
    return PushManaged(L, object, className.c_str());
}
bool TryGetObject(void* address, tressel::Object*& object);
void ReleaseObject(void* address);
int32_t StoredObjectCount();
// Drops every entry that userdata of this state put into the store (used when the state
// closes; Lua does not collect userdata without a finalizer at close).
void ReleaseObjectsOfState(lua_State* L);
void ReleaseObjectsOfOwner(void* owner);
// The owner key of a state's entries (shared by all its threads).
void* StoreOwnerOf(lua_State* L);
// The text table beside the store (by address); nothing here adds to it.
bool TryGetStoredText(void* address, std::string& text);
// Every stored object, and every value of the text table (the reports of the store).
void ForEachStoredObject(void (*visit)(tressel::Object* object, void* context), void* context);
void ForEachStoredText(void (*visit)(const std::string& text, void* context), void* context);
int32_t StoredTextCount();

// Lua-callable: release the userdata at argument 1.
int OnGc(lua_State* L);
int OnCollect(lua_State* L);
// Lua-callable: pushes the number of store entries.
int ObjectCount(lua_State* L);

// Value types through the Lua constructor globals; answer the constructor call's status.
int PushVector2(lua_State* L, float x, float y);
int PushVector3(lua_State* L, float x, float y, float z);
int PushVector4(lua_State* L, float x, float y, float z, float w);
int PushRect(lua_State* L, const Rectf& rect);
inline int PushVector2(lua_State* L, const Vector2f& v) { return PushVector2(L, v.x, v.y); }
inline int PushVector3(lua_State* L, const Vector3f& v) { return PushVector3(L, v.x, v.y, v.z); }
inline int PushVector4(lua_State* L, const Vector4f& v) { return PushVector4(L, v.x, v.y, v.z, v.w); }
Vector2f GetVector2(lua_State* L, int index);
Vector3f GetVector3(lua_State* L, int index);
Vector4f GetVector4(lua_State* L, int index);
Rectf GetRect(lua_State* L, int index);

// The message followed by a traceback from level 1, as the one value above the stack.
int PushErrorWithTraceback(lua_State* L, const std::string& message);
// The same text as a managed string; the stack is unchanged.
tressel::String* Traceback(lua_State* L, const std::string& message);
// Argument error of a body: PushErrorWithTraceback, then raised once the body unwound.
[[noreturn]] void RaiseWithTraceback(lua_State* L, const std::string& message);

// Is the engine object null in the engine's sense (a destroyed object counts as null)?
// The engine members' registration installs the engine's equality (RegisterEngineGameLibMembers);
// by default only null is null.
typedef bool (*EngineNullTest)(tressel::Object* object);
void SetEngineNullTest(EngineNullTest test);
bool IsNullEngineObject(tressel::Object* object);

// Services installed in the state (Lua-callable).
int OnPanic(lua_State* L);
int OnTraceback(lua_State* L);
int Print(lua_State* L);
int PrintWarning(lua_State* L);
int PCall(lua_State* L);
int LoadScript(lua_State* L);
int RunScript(lua_State* L);
int LoadModule(lua_State* L);
int LogError(lua_State* L);
int LogWarning(lua_State* L);
int LogInfo(lua_State* L);

// The text of OnPanic's LuaException for an error text.
std::string PanicMessage(const std::string& errorText);

// Script loading.
inline constexpr const char* kScriptExtension = ".lua";
inline constexpr const char* kChunkNamePrefix = "@";
const std::string& GetScriptRoot();
void SetScriptRoot(const std::string& root);
// One of two folder names when the native host enables its variant (never here): "".
std::string PrecompiledFolder();

int LoadString(lua_State* L, const std::string& text, const std::string& chunkName);
// The path is the value on the top; status 3 and a message when the file is missing.
int LoadFile(lua_State* L, std::string& path);
int RunFile(lua_State* L, const std::string& path, LuaPushArgs pushArgs, void* context = nullptr);
int DoString(lua_State* L, const std::string& text, LuaPushArgs pushArgs, void* context = nullptr);
// 0: success, results left above the old top; -1: missing function or failure (logged).
int CallGlobal(lua_State* L, const std::string& name, LuaPushArgs pushArgs, void* context = nullptr);
int CallRef(lua_State* L, int ref, LuaPushArgs pushArgs, void* context = nullptr);
int CallRefField(lua_State* L, int ref, const std::string& name, LuaPushArgs pushArgs, void* context = nullptr);
inline constexpr const char* kNotAStoredObjectText = "the argument is not an object the game handed to Lua";
// The store's object of the userdata at the index as a T. A value that is not a stored
// object, or one of another class, raises a Lua error with a traceback.
template <class T>
T* ToObject(lua_State* L, int index)
{
    tressel::Object* object = nullptr;
    if (::lua_type(L, index) != LUA_TUSERDATA || !TryGetObject(::lua_touserdata(L, index), object) ||
        object == nullptr || !tressel::IsInstanceOf(object, tressel::ClassOf<T>()))
        RaiseWithTraceback(L, kNotAStoredObjectText);
    return static_cast<T*>(object);
}
} // namespace LuaMarshal
} // namespace Game
