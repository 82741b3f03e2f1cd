// Values and objects across the boundary: the object store, reading values, the value
// types, argument errors with a traceback and failures inside Lua-callable bodies.
#include <gc/gc.h>

#include "game/lua/LuaEntry.h"
#include "game/lua/LuaMarshal.h"
#include "game/net/Octets.h"
#include "platform/tressel/CoreLibrary.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
// Follows managed objects and values into Lua and back through LuaMarshal. PushManaged adds an
// entry to an object store and leaves a userdata for it on the stack, ReadValue and ToObject lead
// from the stack back to the object, and the entry goes by ReleaseObject, by the class's __release
// or when Lua collects a bound userdata. The tests compare the store's count with one taken at
// their start, since it need not begin at zero. Small Lua-callable functions let the scripts reach
// the readers, whose failures must arrive as Lua errors.
class LuaMarshalTest : public LuaTest::Fixture
{
};

TEST_F(LuaMarshalTest, NullPushesNilAndAddsNothing)
{
    int32_t before = LuaMarshal::StoredObjectCount();
    EXPECT_EQ(LuaMarshal::PushManaged(L(), nullptr, "Octets"), 1);
    EXPECT_EQ(lua_type(L(), -1), LUA_TNIL);
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before);
}

TEST_F(LuaMarshalTest, TwoPushesAreTwoEntriesAndCollectingOneLeavesOne)
{
    int32_t before = LuaMarshal::StoredObjectCount();
    tressel::String* object = tressel::NewString("shared");
    LuaMarshal::PushManaged(L(), object, "Nothing");
    LuaMarshal::PushManaged(L(), object, "Nothing");
    // Pushing does not look for an earlier userdata of the same object, so Lua sees two unequal
    // values.
    EXPECT_EQ(lua_rawequal(L(), -1, -2), 0);
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before + 2);
    // Both entries still lead to the one managed object, compared here by pointer.
    EXPECT_EQ(LuaMarshal::ReadValue(L(), -1), LuaMarshal::ReadValue(L(), -2));
    // The class-less userdata has no finalizer: its release is explicit.
    LuaMarshal::ReleaseObject(lua_touserdata(L(), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before + 1);
    // Takes the remaining userdata off the stack but keeps it reachable as a global, so its entry
    // is still counted when the script asks.
    lua_setglobal(L(), "one");
    EXPECT_EQ(Eval("return LogLib.ObjectCount()"), std::to_string(before + 1));
}

TEST_F(LuaMarshalTest, CollectingABoundUserdataReleasesItsEntry)
{
    // Binds the Octets class in this state, which gives its userdata the finalizer that releases
    // the entry.
    Vm().RegisterWrapClasses();
    int32_t before = LuaMarshal::StoredObjectCount();
    LuaMarshal::PushManaged(L(), QNET::Common::Octets::New(), "Octets");
    LuaMarshal::PushManaged(L(), QNET::Common::Octets::New(), "Octets");
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before + 2);
    // The stack slot is the only reference, so after the pop a full collection finalizes this
    // userdata while the one below survives.
    lua_pop(L(), 1);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before + 1);
    lua_pop(L(), 1);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before);
}

TEST_F(LuaMarshalTest, CollectionBetweenPushAndReadKeepsTheObject)
{
    {
        // The local pointer ends with this block, leaving the store's entry to keep the object
        // alive through the collections below.
        auto* octets = QNET::Common::Octets::New();
        octets->PushByte(42);
        LuaMarshal::PushManaged(L(), octets, "Octets");
    }
    for (int i = 0; i < 3; ++i)
    {
        // Garbage that would reuse the object's memory if the store did not hold it.
        for (int k = 0; k < 1000; ++k)
            QNET::Common::Octets::New(64);
        tressel::CollectGarbage();
    }
    auto* back = static_cast<QNET::Common::Octets*>(LuaMarshal::ReadValue(L(), -1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_size(), 1);
    EXPECT_EQ(back->GetByte(0), 42);
}

// Reports the managed class that ReadValue chose for the first argument, or "null" when it gave no
// object.
int ReadArgument(lua_State* L)
{
    tressel::Object* value = LuaMarshal::ReadValue(L, 1);
    if (value == nullptr)
        lua_pushstring(L, "null");
    else
        lua_pushstring(L, tressel::ClassFullName(tressel::ObjectClass(value)).c_str());
    return 1;
}

TEST_F(LuaMarshalTest, ReadValueByLuaType)
{
    LuaApi::PushManagedFunction(L(), &ReadArgument);
    lua_setglobal(L(), "kind");
    EXPECT_EQ(Eval("return kind(nil)"), "null");
    EXPECT_EQ(Eval("return kind(3)"), "System.Double");
    EXPECT_EQ(Eval("return kind(true)"), "System.Boolean");
    EXPECT_EQ(Eval("return kind('s')"), "System.String");

    lua_pushnumber(L(), 3);
    tressel::Object* boxed = LuaMarshal::ReadValue(L(), -1);
    // Lua numbers arrive boxed as doubles even when whole, so the box must be read through a
    // double pointer.
    EXPECT_EQ(*static_cast<double*>(tressel::Unbox(boxed)), 3.0);
    lua_pop(L(), 1);

    // Tables and functions have no managed counterpart in ReadValue; the error names the Lua type
    // and carries a traceback.
    std::string error = Eval("local ok, e = pcall(kind, {}) return e");
    EXPECT_NE(error.find("table"), std::string::npos);
    EXPECT_NE(error.find("stack traceback"), std::string::npos);
    error = Eval("local ok, e = pcall(kind, print) return e");
    EXPECT_NE(error.find("function"), std::string::npos);
}

TEST_F(LuaMarshalTest, ReleasedUserdataIsNoLongerReadable)
{
    Vm().RegisterWrapClasses();
    LuaApi::PushManagedFunction(L(), &ReadArgument);
    lua_setglobal(L(), "kind");
    LuaMarshal::PushManaged(L(), QNET::Common::Octets::New(), "Octets");
    lua_setglobal(L(), "o");
    EXPECT_EQ(Eval("return kind(o)"), "QNET.Common.Octets");
    // The variable o still holds the userdata after __release, so this is a live Lua value whose
    // store entry is gone. Reading it must raise an error instead of returning an old object.
    std::string error = Eval("OctetsClass.__release(o) local ok, e = pcall(kind, o) return e");
    EXPECT_NE(error.find(LuaMarshal::kUnknownUserdataText), std::string::npos);
    EXPECT_NE(error.find("stack traceback"), std::string::npos);
}

TEST_F(LuaMarshalTest, ObjectWithoutBindingHasNoMetatableAndReadsBack)
{
    tressel::String* object = tressel::NewString("plain");
    LuaMarshal::PushManaged(L(), object, "NoBindingOfThisName");
    // lua_getmetatable pushes nothing when it returns 0, so index -1 below is still the userdata.
    EXPECT_EQ(lua_getmetatable(L(), -1), 0);
    EXPECT_EQ(LuaMarshal::ReadValue(L(), -1), object);
    LuaMarshal::ReleaseObject(lua_touserdata(L(), -1));
}

TEST_F(LuaMarshalTest, VectorReadersAndConstructors)
{
    // Only x is set; the missing y and z must read as 0, and the reader must pop the fields it
    // fetched.
    ASSERT_TRUE(Run("partial = {x = 1}"));
    lua_getglobal(L(), "partial");
    Vector3f v = LuaMarshal::GetVector3(L(), -1);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    lua_pop(L(), 1);

    // The push functions return a status, not a count: 0 means that the value is on top of the
    // stack.
    EXPECT_EQ(LuaMarshal::PushVector3(L(), 1, 2, 3), 0);
    Vector3f back = LuaMarshal::GetVector3(L(), -1);
    EXPECT_EQ(back.z, 3.0f);
    lua_pop(L(), 1);
    Rectf rect{1, 2, 3, 4};
    EXPECT_EQ(LuaMarshal::PushRect(L(), rect), 0);
    Rectf r = LuaMarshal::GetRect(L(), -1);
    EXPECT_EQ(r.width, 3.0f);
    EXPECT_EQ(r.height, 4.0f);
    lua_pop(L(), 1);

    // With the global Vector2 gone the push fails: the status is nonzero and the single new slot
    // holds an error text in place of the vector. A caller that ignores the status would take that
    // text for its value.
    ASSERT_TRUE(Run("Vector2 = nil"));
    EXPECT_NE(LuaMarshal::PushVector2(L(), 1, 2), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);
}

TEST_F(LuaMarshalTest, TracebackLeavesTheStackAsItWas)
{
    lua_pushinteger(L(), 1);
    std::string text = tressel::StringToUtf8(LuaMarshal::Traceback(L(), "where"));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the given message.
    EXPECT_EQ(text.rfind("where", 0), 0u);
    EXPECT_NE(text.find("stack traceback"), std::string::npos);
    EXPECT_EQ(lua_gettop(L()), 1);
}

int ThrowManaged(lua_State*) { tressel::RaiseArgumentException("managed failure inside a body"); }
int ThrowNative(lua_State*) { throw std::runtime_error("native failure inside a body"); }

TEST_F(LuaMarshalTest, ExceptionsFromBodiesBecomeLuaErrors)
{
    // Both bodies throw C++ exceptions. The wrapper that PushManagedFunction puts around them must
    // turn these into Lua errors that pcall can catch, with the class name kept for a managed one.
    LuaApi::PushManagedFunction(L(), &ThrowManaged);
    lua_setglobal(L(), "throwsManaged");
    LuaApi::PushManagedFunction(L(), &ThrowNative);
    lua_setglobal(L(), "throwsNative");
    std::string error = Eval("local ok, e = pcall(throwsManaged) return tostring(ok) .. ' ' .. e");
    EXPECT_NE(error.find("false"), std::string::npos);
    EXPECT_NE(error.find("managed failure inside a body"), std::string::npos);
    EXPECT_NE(error.find("ArgumentException"), std::string::npos);
    error = Eval("local ok, e = pcall(throwsNative) return e");
    EXPECT_NE(error.find("native failure inside a body"), std::string::npos);
    // The state goes on working.
    EXPECT_EQ(Eval("return 1 + 1"), "2");
}
// The typed object of an argument: the store's object of its class, else a Lua error with a
// traceback for anything else (a number, a foreign userdata, an object of another class).
int OctetsSize(lua_State* L)
{
    // ToObject raises the Lua error itself, so the next line runs only with an object of the right
    // class.
    Game::QNET::Common::Octets* octets = LuaMarshal::ToObject<Game::QNET::Common::Octets>(L, 1);
    lua_pushinteger(L, octets->get_size());
    return 1;
}

TEST_F(LuaMarshalTest, ToObjectTakesOnlyStoredObjectsOfItsClass)
{
    LuaApi::PushManagedFunction(L(), &OctetsSize);
    lua_setglobal(L(), "size");
    LuaMarshal::PushManaged(L(), Game::QNET::Common::Octets::New("abc", 3), "Octets");
    lua_setglobal(L(), "octets");
    LuaMarshal::PushManaged(L(), tressel::NewString("text"), "Nothing");
    lua_setglobal(L(), "text");
    ASSERT_EQ(luaL_dostring(L(), "n = size(octets)"), 0) << lua_tostring(L(), -1);
    lua_getglobal(L(), "n");
    EXPECT_EQ(lua_tointeger(L(), -1), 3);
    lua_pop(L(), 1);
    // Four ways to miss: a stored object of another class, a number, nil, and a userdata that the
    // store did not create. All must give the same text.
    for (const char* call : {"size(text)", "size(4)", "size(nil)", "size(newproxy())"})
    {
        ASSERT_NE(luaL_dostring(L(), call), 0) << call;
        const std::string message = lua_tostring(L(), -1);
        EXPECT_NE(message.find(LuaMarshal::kNotAStoredObjectText), std::string::npos) << call << ": " << message;
        EXPECT_NE(message.find("stack traceback"), std::string::npos) << call;
        // Each failed chunk leaves its message behind; popping it keeps the final stack check at
        // 0.
        lua_pop(L(), 1);
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}
} // namespace
