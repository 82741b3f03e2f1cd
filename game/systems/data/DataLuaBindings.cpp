/*
 * Binds the data tables, 64-bit values, device information and time functions to Lua. Small static
 * adapters stand between the script side and the C++ services: they turn std::string results into
 * script strings, byte arrays into handles and 64-bit integers into doubles. Time calls go to two
 * places, TimeUtil and the game clock owned by FrameServices, although scripts see them under one
 * class name. RegisterGameDataBindings puts everything in place, and repeated calls do nothing.
 */
#include "game/systems/data/DataLuaBindings.h"

#include "game/lua/LuaBinder.h"
#include "game/systems/data/ConfigTable.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/data/LongBytes.h"
#include "game/systems/data/SequenceTables.h"
#include "game/systems/data/TaskBridge.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/frame/FrameServices.h"

namespace Game
{
namespace
{
// Scripts hold 64-bit values as byte-array handles; their arguments may also be strings.
ByteArrayHandle* Handle(LuaByteArray* bytes) { return ByteArrayHandle::New(bytes); }
std::string TextOf(tressel::String* text) { return tressel::StringToUtf8(text); }

// One adapter for both 64-bit types: K supplies the arithmetic and the parsing, and this template
// only converts arguments and results. A function added here also needs a line in BindWide before
// scripts can see it, and K has to offer it for LongBytes and ULongBytes alike.
template <class K>
struct Wide
{
    static ByteArrayHandle* FromParts(int32_t high, int32_t low) { return Handle(K::FromParts(high, low)); }
    static ByteArrayHandle* Parse(tressel::String* text) { return Handle(K::Parse(TextOf(text))); }
    static ByteArrayHandle* And(LuaByteArray* a, LuaByteArray* b) { return Handle(K::And(a, b)); }
    static ByteArrayHandle* Or(LuaByteArray* a, LuaByteArray* b) { return Handle(K::Or(a, b)); }
    static ByteArrayHandle* Xor(LuaByteArray* a, LuaByteArray* b) { return Handle(K::Xor(a, b)); }
    static ByteArrayHandle* FromDouble(double value) { return Handle(K::FromDouble(value)); }
    static double ToDouble(LuaByteArray* value) { return K::ToDouble(value); }
    static tressel::String* ToText(LuaByteArray* value)
    {
        // The text is kept in a local because the new string is built from its data pointer and
        // length.
        const std::string text = K::ToText(value);
        return tressel::NewStringWithLength(text.data(), text.size());
    }
    // Lua numbers are doubles: FromLong takes one exactly representable, ToLong answers one.
    static ByteArrayHandle* FromLong(double value) { return Handle(K::FromDouble(value)); }
    // A double holds whole numbers exactly up to 9007199254740992 (2 to the power 53); beyond that
    // the result is rounded, so 9007199254740993 comes back as 9007199254740992. Scripts that need
    // every digit use ToText or keep the handle.
    static double ToLong(LuaByteArray* value) { return static_cast<double>(K::ToLong(value)); }
};

// The Lua class is registered for K itself, but its functions come from Wide<K>. The template
// keyword before Static is required because the type of LuaClass<K> depends on K.
template <class K>
void BindWide(const char* name)
{
    LuaClass<K>(name)
        .template Static<&Wide<K>::FromParts>("FromParts")
        .template Static<&Wide<K>::Parse>("Parse")
        .template Static<&Wide<K>::And>("And")
        .template Static<&Wide<K>::Or>("Or")
        .template Static<&Wide<K>::Xor>("Xor")
        .template Static<&Wide<K>::FromDouble>("FromDouble")
        .template Static<&Wide<K>::ToDouble>("ToDouble")
        .template Static<&Wide<K>::ToText>("ToText")
        .template Static<&Wide<K>::FromLong>("FromLong")
        .template Static<&Wide<K>::ToLong>("ToLong")
        .Commit();
}

tressel::String* NewText(const std::string& text) { return tressel::NewStringWithLength(text.data(), text.size()); }

// Has no state of its own; each call asks DeviceInfo again and copies the answer into a new script
// string.
struct DeviceInfoFace : tressel::Object
{
    static tressel::String* Describe() { return NewText(DeviceInfo::Describe()); }
    static tressel::String* GetHardwareAddress() { return NewText(DeviceInfo::GetHardwareAddress()); }
    static tressel::String* GetLocalIPv4() { return NewText(DeviceInfo::GetLocalIPv4()); }
};

// Fetched on each call and not stored, so the adapters below work on the clock that FrameServices
// holds at that moment.
GameClock& Clock() { return FrameServices::get_Instance().Clock(); }

// The functions up to StampIfSet forward to TimeUtil, the later ones to the game clock. Setting
// the server time through SetServerSeconds and synchronising through Synchronise are therefore
// separate calls into separate services.
struct TimeUtilFace : tressel::Object
{
    static double NowSeconds() { return static_cast<double>(TimeUtil::NowSeconds()); }
    static double NowSecondsExact() { return TimeUtil::NowSecondsExact(); }
    static double NowSinceEpoch() { return TimeUtil::NowSinceEpoch(); }
    static double SecondsSinceStart() { return TimeUtil::SecondsSinceStart(); }
    static double MillisecondsSinceStart() { return TimeUtil::MillisecondsSinceStart(); }
    // The cast drops any fraction toward zero, so 12.9 is passed on as 12. The value TimeUtil
    // answers goes back to the script as a double.
    static double SetServerSeconds(double s) { return static_cast<double>(TimeUtil::SetServerSeconds(static_cast<int64_t>(s))); }
    static double ServerSeconds() { return static_cast<double>(TimeUtil::ServerSeconds()); }
    static float GetTimeScale() { return TimeUtil::GetTimeScale(); }
    static void SetTimeScale(float scale) { TimeUtil::SetTimeScale(scale); }
    static double StampIfSet(double x) { return TimeUtil::StampIfSet(x); }
    static void Synchronise(int32_t serverSeconds, double sendMs) { Clock().Synchronise(serverSeconds, sendMs); }
    static void SynchroniseFromServer(int32_t serverSeconds, bool flag, double sendMs)
    {
        Clock().SynchroniseFromServer(serverSeconds, flag, sendMs);
    }
    static int32_t ServerNow() { return Clock().ServerNow(); }
    static int32_t ServerNowFromSync() { return Clock().ServerNowFromSync(); }
    static void SetTimeZoneBias(int32_t bias) { Clock().SetTimeZoneBias(bias); }
    static int32_t GetTimeZoneBias() { return Clock().GetTimeZoneBias(); }
    static void SetCountdown(int32_t id, float remaining, float total) { Clock().SetCountdown(id, remaining, total); }
    // (remaining, total) of the countdown, nil for an unknown id.
    static int GetCountdown(lua_State* L)
    {
        // lua_tonumber gives 0 for an argument that is not a number, so such a call asks for
        // countdown 0.
        const GameClock::Cooldown* record = Clock().GetCountdown(static_cast<int32_t>(::lua_tonumber(L, 1)));
        if (record == nullptr)
        {
            ::lua_pushnil(L);
            // With a single nil pushed, a script that assigns two variables gets nil in both and
            // can test the first.
            return 1;
        }
        ::lua_pushnumber(L, record->remaining);
        ::lua_pushnumber(L, record->total);
        // The push order is the result order: remaining first, then total.
        return 2;
    }
    static bool TickCountdowns(float dt) { return Clock().TickCountdowns(dt); }
};

// The adapter classes are defined under the names scripts use, without the Face ending. Their
// builders are empty because the classes have no fields.
tressel::ClassDef<DeviceInfoFace> s_DeviceInfoFaceClass("Game.dll", "", "DeviceInfo", [](tressel::ClassBuilder<DeviceInfoFace>&) {});
tressel::ClassDef<TimeUtilFace> s_TimeUtilFaceClass("Game.dll", "", "TimeUtil", [](tressel::ClassBuilder<TimeUtilFace>&) {});
} // namespace

void RegisterGameDataBindings()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the binding starts, so a call made while registration is still running also
    // returns at once.
    registered = true;
    RegisterConfigTableBindings();
    RegisterSequenceTablesBindings();
    RegisterTaskBridgeBindings();
    // Both calls go through the same adapter, so the signed and the unsigned class offer scripts
    // the same function names.
    BindWide<LongBytes>("LongBytes");
    BindWide<ULongBytes>("ULongBytes");
    LuaClass<DeviceInfoFace>("DeviceInfo")
        .Static<&DeviceInfoFace::Describe>("Describe")
        .Static<&DeviceInfoFace::GetHardwareAddress>("GetHardwareAddress")
        .Static<&DeviceInfoFace::GetLocalIPv4>("GetLocalIPv4")
        .Commit();
    // GetCountdown is bound with Function because it handles the Lua stack itself; the others use
    // Static, with their arguments and results taken from the C++ signature.
    LuaClass<TimeUtilFace>("TimeUtil")
        .Static<&TimeUtilFace::NowSeconds>("NowSeconds")
        .Static<&TimeUtilFace::NowSecondsExact>("NowSecondsExact")
        .Static<&TimeUtilFace::NowSinceEpoch>("NowSinceEpoch")
        .Static<&TimeUtilFace::SecondsSinceStart>("SecondsSinceStart")
        .Static<&TimeUtilFace::MillisecondsSinceStart>("MillisecondsSinceStart")
        .Static<&TimeUtilFace::SetServerSeconds>("SetServerSeconds")
        .Static<&TimeUtilFace::ServerSeconds>("ServerSeconds")
        .Static<&TimeUtilFace::GetTimeScale>("GetTimeScale")
        .Static<&TimeUtilFace::SetTimeScale>("SetTimeScale")
        .Static<&TimeUtilFace::StampIfSet>("StampIfSet")
        .Static<&TimeUtilFace::Synchronise>("Synchronise")
        .Static<&TimeUtilFace::SynchroniseFromServer>("SynchroniseFromServer")
        .Static<&TimeUtilFace::ServerNow>("ServerNow")
        .Static<&TimeUtilFace::ServerNowFromSync>("ServerNowFromSync")
        .Static<&TimeUtilFace::SetTimeZoneBias>("SetTimeZoneBias")
        .Static<&TimeUtilFace::GetTimeZoneBias>("GetTimeZoneBias")
        .Static<&TimeUtilFace::SetCountdown>("SetCountdown")
        .Function("GetCountdown", &TimeUtilFace::GetCountdown)
        .Static<&TimeUtilFace::TickCountdowns>("TickCountdowns")
        .Commit();
}
} // namespace Game
