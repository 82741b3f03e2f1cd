// The binder and its registry: tables per class, the inheritance chain, instance
// metatables, receiver and argument checks, results by runtime class, enumerations, and
// which of the exposed classes this library binds itself.

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/net/OctetsStream.h"
#include "tests/game/lua/ExposedClasses.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
// The gap between 0 and 4 lets EnumerationTables tell the declared values from mere positions in
// the list.
enum class TestMode
{
    A = 0,
    B = 4,
};

// SetUp runs before each test, but the enumeration is added to a list that outlives the VM. The
// static flag keeps it to one entry per process.
void AddTestEnumOnce()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    LuaEnum<TestMode>("TestMode", {{"A", TestMode::A}, {"B", TestMode::B}});
}

class LuaWrapTest : public LuaTest::Fixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base set-up comes before Vm() is used, and the enumeration is
        // added before RegisterWrapClasses so that its table exists when a test reads it. Clearing
        // the logs last drops what registration wrote, so a test sees only its own lines.
        Fixture::SetUp();
        AddTestEnumOnce();
        Vm().RegisterWrapClasses();
        ClearLogs();
    }
};

// Of the classes the scripts are promised, this library binds the device class, the boxed
// value types and the protocol client's; the running game binds the rest (the demo tour's
// listing checks the whole list).
TEST_F(LuaWrapTest, BindsItsShareOfTheExposedClasses)
{
    std::vector<std::string> bound;
    for (const char* name : LuaTest::kExposedClasses)
        if (LuaWrapRegistry::IsBound(name))
            bound.push_back(name);
    // The names were collected in the order of kExposedClasses, so this fixes both the set and its
    // order. Binding one more exposed class here, or moving one in that list, fails the test.
    EXPECT_EQ(bound, std::vector<std::string>(
                         {"Bounds", "Color", "Quaternion", "iPhone", "NetProtocol", "Octets", "OctetsStream"}));
    // These four are bound as well but are not on the exposed list, or the exact comparison above
    // would have held them.
    for (const char* name : {"Protocol", "ByteArrayHandle", "BinaryReader", "BinaryWriter"})
        EXPECT_TRUE(LuaWrapRegistry::IsBound(name)) << name;
}

TEST_F(LuaWrapTest, ClassTablesAndTheDeviceClass)
{
    // The type names are joined without separators: three times "table" for the class, base and
    // public tables, then "function" for the release member.
    EXPECT_EQ(Eval("return type(iPhoneClass) .. type(iPhoneBase) .. type(iPhone) .. type(iPhoneClass.__release)"),
              "tabletabletablefunction");
    EXPECT_EQ(Eval("return tostring(iPhoneBase.__index == iPhoneClass)"), "true");
    EXPECT_EQ(Eval("return iPhone.__typename"), "iPhone");
    EXPECT_EQ(Eval("return type(iPhone.get_generation())"), "number");
    // Read without a call, a property gives its value directly; the lines around it use the get_
    // function for the same kind of member.
    EXPECT_EQ(Eval("return type(iPhone.vendorIdentifier)"), "string");
    EXPECT_EQ(Eval("return tostring(iPhone.get_advertisingTrackingEnabled())"), "false");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaWrapTest, DerivedClassesFindTheirBaseMembers)
{
    // WriteInt32 adds 4 bytes and WriteInt16 adds 2, so the size is 6 both through the inherited
    // getter and as a property. The reads follow the order of the writes, -2 keeps its sign, and
    // Eos is true once all 6 bytes are read.
    EXPECT_EQ(Eval("local s = OctetsStream.New() s:WriteInt32(258) s:WriteInt16(-2) "
                   "return s:get_size() .. ' ' .. s.size .. ' ' .. s:ReadInt32() .. ' ' .. s:ReadShort() .. ' ' .. "
                   "tostring(s:Eos())"),
              "6 6 258 -2 true");
    EXPECT_EQ(Eval("return getmetatable(OctetsStream.New()).__typename"), "OctetsStream");
    // rawget skips metatables, so nil here proves that get_size is not copied into the derived
    // table. The plain look-up still finds it, which leaves the inheritance chain as its source.
    EXPECT_EQ(Eval("return tostring(rawget(OctetsStreamClass, 'get_size') == nil and OctetsStream.get_size ~= nil)"), "true");
    // Marshal is chosen by the argument: a Lua string and an Octets object take different forms,
    // and each is read back with its own reader in the order written.
    EXPECT_EQ(Eval("local s = OctetsStream.New() s:Marshal('hi') s:Marshal(Octets.New()) "
                   "return s:ReadString() .. ' ' .. s:ReadOctets():get_size()"),
              "hi 0");
}

// Octets built from bytes, whole replacement from bytes, streams taking over octets, and
// 64-bit values crossing as 8-byte little-endian strings.
TEST_F(LuaWrapTest, OctetsAndStreamMembersOfTheScripts)
{
    EXPECT_EQ(Eval("local o = Octets.New('abc') return o:get_size() .. ' ' .. o:GetString()"), "3 abc");
    EXPECT_EQ(Eval("local o = Octets.New(ByteArrayHandle.New('xyz')) return o:GetString()"), "xyz");
    // A number passed to New is not content: after Replace('hi') the size is 2, not 16 or 18.
    // Replace also returns an object, so calls can be chained.
    EXPECT_EQ(Eval("local o = Octets.New(16) return o:Replace('hi'):GetString() .. ' ' .. o:get_size()"), "hi 2");
    EXPECT_EQ(Eval("local o = Octets.New() o:Replace(Octets.New('abc')) return o:GetString()"), "abc");
    // Wrap takes the bytes over instead of sharing them. The stream has all 3, the source is left
    // with size 0 and a capacity of 128, and the first byte read is 97, the letter a.
    EXPECT_EQ(Eval("local o = Octets.New('abc') local s = OctetsStream.Wrap(o) "
                   "return s:get_size() .. ' ' .. o:get_size() .. ' ' .. o:get_capacity() .. ' ' .. s:ReadByte()"),
              "3 0 128 97");

    // A double holds only 53 bits exactly, hence the string form. The string has its lowest byte
    // first, while the stream holds the highest first: bytes 1 to 7 and 0x88 read back as
    // 88070605, then 4030201. Going back to position 0 lets ReadInt64 read the same bytes, and the
    // set top bit shows that the sign bit survives.
    EXPECT_EQ(Eval("local v = string.char(1, 2, 3, 4, 5, 6, 7, 0x88) local s = OctetsStream.New() s:WriteInt64(v) "
                   "local hi, lo = s:ReadUInt32(), s:ReadUInt32() s:set_position(0) "
                   "return string.format('%x %x %s', hi, lo, tostring(s:ReadInt64() == v))"),
              "88070605 4030201 true");
    // A plain number is refused rather than converted, and the message names the form that is
    // expected.
    std::string error = Eval("local ok, e = pcall(function() OctetsStream.New():WriteInt64(5) end) return e");
    EXPECT_NE(error.find("8-byte string"), std::string::npos) << error;
    error = Eval("local ok, e = pcall(function() OctetsStream.New():ReadInt64() end) return e");
    EXPECT_NE(error.find("MarshalException"), std::string::npos) << error;
}

TEST_F(LuaWrapTest, ResultsUseTheirRuntimeClass)
{
    // Both type names are read from the metatables, so they show which class the binder chose for
    // each pushed object. The payload keeps its stream class when it comes back through the
    // getter.
    EXPECT_EQ(Eval("local p = NetProtocol.New(7, OctetsStream.New()) return getmetatable(p).__typename .. ' ' .. p:GetType() .. ' ' .. "
                   "getmetatable(p:get_payload()).__typename"),
              "NetProtocol 7 OctetsStream");
    EXPECT_EQ(Eval("local p = NetProtocol.New(7) p.priority = 3 return p.priority"), "3");
}

TEST_F(LuaWrapTest, InstancesAreReleasedWhenCollected)
{
    // The test compares with the count before the chunk, not with zero, because other objects may
    // already be stored.
    int32_t before = LuaMarshal::StoredObjectCount();
    // Clearing o drops the last reference, and the full collection then runs the release that
    // takes the object out of the store.
    ASSERT_TRUE(Run("local o = Octets.New(16) o = nil collectgarbage()"));
    EXPECT_EQ(LuaMarshal::StoredObjectCount(), before);
}

TEST_F(LuaWrapTest, InvalidReceiversAndArgumentsRaiseWithTraceback)
{
    // Calling through OctetsClass with a dot makes the receiver an ordinary argument. A wrong
    // class, no argument and nil must all end in the same text.
    std::string error = Eval("local ok, e = pcall(OctetsClass.get_size, NetProtocol.New(1)) return e");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos);
    EXPECT_NE(error.find("stack traceback"), std::string::npos);
    error = Eval("local ok, e = pcall(OctetsClass.get_size) return e");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos);
    error = Eval("local ok, e = pcall(OctetsClass.get_size, nil) return e");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos);
    error = Eval("local ok, e = pcall(function() return Octets.New():Swap('text') end) return e");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos);
    // For a table the message names the Lua type instead, unlike the string above, which gets the
    // invalid object text.
    error = Eval("local ok, e = pcall(function() return Octets.New():Swap({}) end) return e");
    EXPECT_NE(error.find("table"), std::string::npos);
}

// Plays the engine's check for destroyed objects, with a negative count as the mark. The class
// test must come before the cast, since the binder may ask about objects of other classes.
bool NegativeCountIsDestroyed(tressel::Object* object)
{
    return tressel::IsInstanceOf(object, tressel::ClassOf<QNET::Common::Octets>()) &&
           static_cast<QNET::Common::Octets*>(object)->count < 0;
}

TEST_F(LuaWrapTest, DestroyedEngineObjectsAreInvalid)
{
    LuaMarshal::SetEngineNullTest(&NegativeCountIsDestroyed);
    auto* octets = QNET::Common::Octets::New();
    LuaMarshal::PushManaged(L(), octets, "Octets");
    lua_setglobal(L(), "doomed");
    // A count of 0 is still alive for the null test, so this call shows that the later failure
    // comes from the count and not from the way the object was pushed.
    EXPECT_EQ(Eval("return doomed:get_size()"), "0");
    octets->count = -1;
    std::string error = Eval("local ok, e = pcall(function() return doomed:get_size() end) return e");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos);
    EXPECT_NE(error.find("stack traceback"), std::string::npos);
    // The global doomed still holds the object, so its count goes back to a value that the null
    // test takes as alive.
    octets->count = 0;
}

TEST_F(LuaWrapTest, ManagedFailuresOfMembersAreLuaErrors)
{
    std::string error = Eval("local ok, e = pcall(function() return OctetsStream.New():ReadInt32() end) return e");
    EXPECT_NE(error.find("MarshalException"), std::string::npos);
    // A second chunk must run as usual, which shows that the managed exception ended as a Lua
    // error and left the state usable.
    EXPECT_EQ(Eval("return 'still running'"), "still running");
}

TEST_F(LuaWrapTest, NullResultsPushNil)
{
    // Push returns the number of Lua results. A null still counts as one value, nil, so a script
    // gets a result and not an empty list.
    EXPECT_EQ(LuaBind::Result<tressel::String*>::Push(L(), nullptr), 1);
    EXPECT_EQ(lua_type(L(), -1), LUA_TNIL);
    EXPECT_EQ(LuaBind::Result<QNET::Common::Octets*>::Push(L(), nullptr), 1);
    EXPECT_EQ(lua_type(L(), -1), LUA_TNIL);
    // The same rule through a real member: tostring raises an error when it gets no argument at
    // all, so "nil" proves that one value was pushed.
    EXPECT_EQ(Eval("return tostring(NetProtocol.New(3):get_payload())"), "nil");
}

TEST_F(LuaWrapTest, EnumerationTables)
{
    EXPECT_EQ(Eval("return TestMode.A .. ' ' .. TestMode.B"), "0 4");
}

TEST_F(LuaWrapTest, ByteHandlesTakeStringsAndHandles)
{
    // The doubled backslash leaves the escape to Lua, which makes a zero byte. A length of 3 shows
    // that the string's own length is used and that nothing stops at the zero; copying from a
    // handle keeps it.
    EXPECT_EQ(Eval("local h = ByteArrayHandle.New('a\\0b') return h:get_Length() .. ' ' .. "
                   "ByteArrayHandle.New(h):get_Length() .. ' ' .. getmetatable(h).__typename"),
              "3 3 ByteArrayHandle");
}

TEST_F(LuaWrapTest, FailingSetupClassMetaLeavesAnEmptyMetaMetatable)
{
    // This VM's start-up script defines Vector3 but no SetupClassMeta, so registration meets a
    // failing call. The logs are cleared after the swap so that the first error line comes from
    // RegisterWrapClasses.
    LuaVmHolder::Set(std::make_unique<LuaVm>("Vector3 = function(x, y, z) return {x = x, y = y, z = z} end"));
    ClearLogs();
    Vm().RegisterWrapClasses();
    EXPECT_FALSE(LogsOfType(0).empty());
    EXPECT_NE(LogsOfType(0)[0].text.find("SetupClassMeta"), std::string::npos);
    // next gives nil for an empty table, so the second word tells an empty meta-metatable from a
    // filled one.
    EXPECT_EQ(Eval("local mm = getmetatable(iPhone) return type(mm) .. ' ' .. tostring(next(mm))"), "table nil");
    // The failure is confined to the meta step: the functions in the class table can still be
    // called.
    EXPECT_EQ(Eval("return type(iPhoneClass.get_generation())"), "number");
}
} // namespace
