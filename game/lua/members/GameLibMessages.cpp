// The binary message fast path: the inner little-endian message of a protocol's payload
// decoded straight into Lua numbers, booleans and reused tables for the known types, the
// rest handed to OnBinaryMessage with a reader; and the per-type message statistics.
#include <fstream>

#include "base/FormatString.h"
#include "game/lua/BinaryStreams.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "platform/tressel/Registration.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibState.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/data/TimeUtil.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// Decodes one binary protocol message per call from Lua and passes its fields to a global Lua
// handler. DispatchBinaryMessage unwraps the payload, reads the 16-bit type and picks a route: the
// generic handler for routed types, the clock sync for type 31, DecodeAndCall for the rest.
// DecodeAndCall reads all fields of a known type before it touches the Lua stack, so a short
// payload raises with nothing half pushed. Tables passed to handlers live in the Lua registry and
// are reused by later messages. When statistics are on, the dispatcher adds counts and times to
// GameLibState, which SetMessageStatistics later reports.
[[noreturn]] void RaiseEndOfStream()
{
    tressel::RaiseExceptionOfClass(tressel::ClassOf<EndOfStreamException>(),
                                   "Unable to read beyond the end of the stream.");
}

// Pushes the registry table of that name, created on first use.
void PushRegistryTable(lua_State* L, const char* name)
{
    ::lua_getfield(L, LUA_REGISTRYINDEX, name);
    // Either way exactly one table is left on top of the stack, which callers rely on when they
    // count arguments or use index -2.
    if (!lua_isnil(L, -1))
        return;
    // The nil has to go before the new table is pushed. The table is then duplicated because
    // lua_setfield pops the copy it stores, leaving the other one for the caller.
    lua_pop(L, 1);
    ::lua_createtable(L, 0, 0);
    ::lua_pushvalue(L, -1);
    ::lua_setfield(L, LUA_REGISTRYINDEX, name);
}

// Expects the target table on top of the stack. Once the value is pushed the table sits at -2, and
// lua_setfield pops the value, so the table is on top again for the next field.
void SetNumber(lua_State* L, const char* key, double value)
{
    ::lua_pushnumber(L, value);
    ::lua_setfield(L, -2, key);
}

// Same stack contract as SetNumber, but stores a real Lua boolean, since a number 0 would count as
// true in a Lua condition.
void SetBool(lua_State* L, const char* key, bool value)
{
    ::lua_pushboolean(L, value);
    ::lua_setfield(L, -2, key);
}

// Calls the global with the values pushed by push (which answers their count).
template <class Push>
void CallHandler(LuaVm& vm, const char* global, Push push)
{
    lua_State* L = vm.L;
    ::lua_getfield(L, LUA_GLOBALSINDEX, global);
    // The function must already lie below its arguments when push runs, and the count push returns
    // must equal the number of values it left on the stack, or the call would take the wrong slot
    // as the function.
    const int n = push(L);
    vm.PCallNoResults(n);
}

// The reader must stand just behind the 16-bit type. Each known case consumes its fields in wire
// order and returns; other types fall through to the generic call with the reader untouched.
void DecodeAndCall(LuaVm& vm, BinaryReader* r, uint16_t type)
{
    switch (type)
    {
    case 26:
    {
        const int32_t a = r->ReadInt32();
        // Declarators in one declaration are evaluated left to right, so x, y and z follow the
        // wire. Reads placed in one function call's arguments would have no such fixed order.
        const float x = r->ReadSingle(), y = r->ReadSingle(), z = r->ReadSingle();
        const uint16_t f = r->ReadUInt16(), g = r->ReadUInt16(), h = r->ReadUInt16();
        // Bit 0 of f tells whether a further 16-bit value follows. With f = 3 it is read; with f =
        // 2 nothing is consumed and k is 0.
        const uint16_t k = (f & 1) ? r->ReadUInt16() : 0;
        CallHandler(vm, "OnBinaryMessage26",
                    [&](lua_State* L)
                    {
                        // The handler gets k before h although h comes first on the wire. Integers
                        // need the casts because braces reject a narrowing conversion to double,
                        // while floats simply widen.
                        const double values[] = {0, double(a), x, y, z, double(f), double(g), double(k), double(h)};
                        for (double v : values)
                            ::lua_pushnumber(L, v);
                        return 9;
                    });
        return;
    }
    case 27:
    {
        const int32_t a = r->ReadInt32();
        const uint16_t b = r->ReadUInt16(), c = r->ReadUInt16();
        CallHandler(vm, "OnBinaryMessage27",
                    [&](lua_State* L)
                    {
                        ::lua_pushnumber(L, 0);
                        ::lua_pushnumber(L, a);
                        ::lua_pushnumber(L, b);
                        ::lua_pushnumber(L, c);
                        return 4;
                    });
        return;
    }
    case 36:
    {
        const int32_t a = r->ReadInt32();
        // The signed count is in pairs of bytes: n = 3 means six values, and 127 gives at most
        // 254. Zero or a negative count reads nothing more.
        const int8_t n = r->ReadSByte();
        std::vector<int8_t> values;
        if (n > 0)
        {
            // The count is bounded by the bytes the payload still holds.
            if (2 * int32_t(n) > r->get_Length() - r->get_Position())
                RaiseEndOfStream();
            for (int i = 0; i < 2 * n; ++i)
                values.push_back(r->ReadSByte());
        }
        CallHandler(vm, "OnBinaryMessage36",
                    [&](lua_State* L)
                    {
                        ::lua_pushnumber(L, 0);
                        ::lua_pushnumber(L, a);
                        ::lua_pushnumber(L, 2 * int32_t(n));
                        // The list is shared between messages of this type and is not emptied
                        // first. Entries beyond the count in the third argument may be left from a
                        // longer message, so the handler must go by that count.
                        PushRegistryTable(L, "BinaryMessage36List");
                        // Lua lists start at 1, so values[0] goes to index 1. The table stays at
                        // -2 because lua_rawseti pops the value.
                        for (size_t i = 0; i < values.size(); ++i)
                        {
                            ::lua_pushnumber(L, values[i]);
                            ::lua_rawseti(L, -2, int(i + 1));
                        }
                        return 4;
                    });
        return;
    }
    case 91:
    {
        const int32_t a = r->ReadInt32();
        const uint16_t b = r->ReadUInt16(), c = r->ReadUInt16(), d = r->ReadUInt16();
        CallHandler(vm, "OnBinaryMessage91",
                    [&](lua_State* L)
                    {
                        const double values[] = {0, double(a), double(b), double(c), double(d)};
                        for (double v : values)
                            ::lua_pushnumber(L, v);
                        return 5;
                    });
        return;
    }
    case 86:
    {
        const int32_t i1 = r->ReadInt32();
        const uint16_t w1 = r->ReadUInt16();
        // The flag byte decides which optional blocks follow, in the order list, first vector, w2,
        // second vector with i2. For example, flags = 70 (2 + 4 + 64) means 12 + 2 + 16 = 30 more
        // bytes and no list.
        const uint8_t b1 = r->ReadByte(), flags = r->ReadByte();
        std::vector<int32_t> list;
        uint8_t count = 0;
        if (flags & 1)
        {
            count = r->ReadByte();
            // Each entry takes four bytes, so a count of 5 needs 20 remaining. Testing this first
            // refuses a false count before any entry is read or stored.
            if (4 * int32_t(count) > r->get_Length() - r->get_Position())
                RaiseEndOfStream();
            for (int i = 0; i < count; ++i)
                list.push_back(r->ReadInt32());
        }
        float v1[3] = {0, 0, 0}, v2[3] = {0, 0, 0};
        const bool hasVec1 = (flags & 2) != 0;
        if (hasVec1)
            for (float& v : v1)
                v = r->ReadSingle();
        const bool hasW2 = (flags & 4) != 0;
        const uint16_t w2 = hasW2 ? r->ReadUInt16() : 0;
        const bool hasVec2 = (flags & 64) != 0;
        int32_t i2 = 0;
        if (hasVec2)
        {
            for (float& v : v2)
                v = r->ReadSingle();
            // i2 has no flag of its own: it follows the second vector and stays 0 when that is
            // absent.
            i2 = r->ReadInt32();
        }
        CallHandler(vm, "OnBinaryMessage86",
                    [&](lua_State* L)
                    {
                        ::lua_pushnumber(L, 0);
                        PushRegistryTable(L, "BinaryMessage86");
                        SetNumber(L, "i1", i1);
                        SetNumber(L, "w1", w1);
                        SetNumber(L, "b1", b1);
                        SetNumber(L, "flags", flags);
                        // The inner list is built on top of the outer table and then stored in it
                        // as "list", which pops it and leaves the outer table on top for the
                        // fields below.
                        PushRegistryTable(L, "BinaryMessage86List");
                        for (size_t i = 0; i < list.size(); ++i)
                        {
                            ::lua_pushnumber(L, list[i]);
                            ::lua_rawseti(L, -2, int(i + 1));
                        }
                        ::lua_setfield(L, -2, "list");
                        // Always written, so a message without a list sets it to 0 even though the
                        // reused list may still hold older entries.
                        SetNumber(L, "count", count);
                        SetBool(L, "hasVec1", hasVec1);
                        // Without the vector, the reused table keeps the coordinates of an earlier
                        // message, so a handler must test hasVec1 before it reads them. The same
                        // holds for hasVec2 below.
                        if (hasVec1)
                        {
                            SetNumber(L, "vec1X", v1[0]);
                            SetNumber(L, "vec1Y", v1[1]);
                            SetNumber(L, "vec1Z", v1[2]);
                        }
                        SetBool(L, "hasW2", hasW2);
                        SetNumber(L, "w2", w2);
                        // Passed through as a flag only; no payload field depends on this bit.
                        SetBool(L, "bit3", (flags & 8) != 0);
                        SetBool(L, "hasVec2", hasVec2);
                        SetNumber(L, "i2", i2);
                        if (hasVec2)
                        {
                            SetNumber(L, "vec2X", v2[0]);
                            SetNumber(L, "vec2Y", v2[1]);
                            SetNumber(L, "vec2Z", v2[2]);
                        }
                        return 2;
                    });
        return;
    }
    case 117:
    {
        const int32_t i1 = r->ReadInt32(), i2 = r->ReadInt32();
        const float f1 = r->ReadSingle();
        const uint32_t flags = r->ReadUInt32();
        auto bit = [flags](int n) { return ((flags >> n) & 1u) != 0; };
        // Bit 15 implies both the vector and the 16-bit value. Flags of 0x8000 alone therefore
        // read 12 + 2 bytes, while bit 18 alone reads just the 12.
        const bool hasVec = bit(18) || bit(15);
        float v[3] = {0, 0, 0};
        if (hasVec)
            for (float& c : v)
                c = r->ReadSingle();
        const bool hasW = bit(19) || bit(15);
        const uint16_t w = hasW ? r->ReadUInt16() : 0;
        const bool hasBytes = bit(16);
        uint8_t p = 0, q = 0, s = 0;
        uint16_t rr = 0;
        if (hasBytes)
        {
            p = r->ReadByte();
            q = r->ReadByte();
            rr = r->ReadUInt16();
            s = r->ReadByte();
        }
        CallHandler(vm, "OnBinaryMessage117",
                    [&](lua_State* L)
                    {
                        ::lua_pushnumber(L, 0);
                        PushRegistryTable(L, "BinaryMessage117");
                        SetNumber(L, "i1", i1);
                        SetNumber(L, "i2", i2);
                        SetNumber(L, "f1", f1);
                        // Every 32-bit unsigned value fits a double exactly, so no flag bit is
                        // lost in the Lua number.
                        SetNumber(L, "flags", flags);
                        SetBool(L, "bit15", bit(15));
                        SetBool(L, "bit19", bit(19));
                        SetBool(L, "hasVec", hasVec);
                        if (hasVec)
                        {
                            SetNumber(L, "vecX", v[0]);
                            SetNumber(L, "vecY", v[1]);
                            SetNumber(L, "vecZ", v[2]);
                        }
                        SetBool(L, "hasW", hasW);
                        // Written only when present, so hasW must be checked first. The byte
                        // fields below are always written and read 0 when their block is missing.
                        if (hasW)
                            SetNumber(L, "w", w);
                        SetBool(L, "hasBytes", hasBytes);
                        SetNumber(L, "b1", p);
                        SetNumber(L, "b2", q);
                        SetNumber(L, "w2", rr);
                        SetNumber(L, "b3", s);
                        SetBool(L, "bit22", bit(22));
                        SetBool(L, "bit10", bit(10));
                        SetBool(L, "bit12", bit(12));
                        SetBool(L, "bit13", bit(13));
                        return 2;
                    });
        return;
    }
    default:
        break;
    }
    CallHandler(vm, "OnBinaryMessage",
                [&](lua_State* L)
                {
                    ::lua_pushnumber(L, type);
                    // The handler receives the live reader, positioned behind the type, and
                    // decodes the rest itself.
                    LuaMarshal::PushManaged(L, r, "BinaryReader");
                    ::lua_pushnumber(L, 0);
                    return 3;
                });
}

// The receive stamp of type 31 re-synchronises the server clock; no Lua call.
void SyncServerClock(BinaryReader* r, QNET::Protocol* protocol);

int DispatchBinaryMessage(lua_State* L)
{
    tressel::Object* object = ObjectArg(L, 1);
    // The userdata address is kept because the wrapper is released by it once the message has been
    // handled.
    void* address = ::lua_touserdata(L, 1);
    // The class test comes first because the cast and the payload access are valid only for a
    // NetProtocol.
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<QNET::NetProtocol>()) ||
        static_cast<QNET::NetProtocol*>(object)->payload == nullptr)
        LuaMarshal::RaiseWithTraceback(L, std::string(kObjectError) + " (not a protocol with a payload)");
    auto* protocol = static_cast<QNET::NetProtocol*>(object);
    QNET::Octets* octets = protocol->payload->ReadOctets();
    BinaryReader* reader = BinaryReader::FromData(octets->buffer->Items(), octets->get_size());
    const uint16_t type = reader->ReadUInt16();

    GameLibState& state = GameLibState::Get();
    if (state.statisticsOn)
    {
        bool found = false;
        for (auto& [t, count] : state.messageCounts)
            if (t == type)
            {
                ++count;
                found = true;
            }
        if (!found)
            state.messageCounts.emplace_back(type, 1);
        // emplace leaves an existing total alone, so this only makes sure that the type has an
        // entry.
        state.messageTimes.emplace(type, 0.0);
    }
    // Taken after the counting above, so the measured span covers the decoding, the Lua handler
    // and the release of the wrapper.
    const double start = TimeUtil::NowSinceEpoch();
    LuaVm& vm = *LuaVmHolder::Get();
    // Routing is asked first, so a routed type goes to the generic handler even if DecodeAndCall
    // knows it or it is type 31.
    if (NetSession::Instance().IsRoutedMessageType(type))
        CallHandler(vm, "OnBinaryMessage",
                    [&](lua_State* state)
                    {
                        ::lua_pushnumber(state, type);
                        LuaMarshal::PushManaged(state, reader, "BinaryReader");
                        ::lua_pushnumber(state, 0);
                        return 3;
                    });
    else if (type == 31)
        SyncServerClock(reader, protocol);
    else
        DecodeAndCall(vm, reader, type);
    LuaMarshal::ReleaseObject(address);
    if (state.statisticsOn)
        state.messageTimes[type] += TimeUtil::NowSinceEpoch() - start;
    return 0;
}

// A true argument clears the old figures and starts counting. False, nil or no argument writes the
// report and stops; the figures themselves stay until the next start.
int SetMessageStatistics(lua_State* L)
{
    GameLibState& state = GameLibState::Get();
    if (::lua_toboolean(L, 1))
    {
        state.messageCounts.clear();
        state.messageTimes.clear();
        state.statisticsOn = true;
        return 0;
    }
    // The report replaces an earlier one (no stale tail of a longer report).
    const std::string path = DataRoot() + kStatisticsReportName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        LuaRaiseMessage(L, "GameLib.SetMessageStatistics: cannot write " + path);
    LuaLog::Info("---- message statistics: type, count, average ms ----");
    for (const auto& [type, count] : state.messageCounts)
    {
        // An entry is created with a count of 1 and only grows from there, so the divisor is not
        // zero.
        const double average = state.messageTimes[type] / count;
        const std::string line = FormatString("%u, %d, %f", unsigned(type), count, average);
        LuaLog::Info(line);
        out << line << "\n";
    }
    LuaLog::Info("---- end of message statistics ----");
    // Buffered output can fail only when it reaches the file, so it is flushed before the stream
    // state is tested.
    out.flush();
    if (!out)
        LuaRaiseMessage(L, "GameLib.SetMessageStatistics: cannot write " + path);
    out.close();
    // Cleared last: when the report cannot be written, the error leaves counting on and the
    // figures in place, and the call can be repeated.
    state.statisticsOn = false;
    return 0;
}
} // namespace

namespace
{
// Reads two 32-bit values in wire order and hands them to the clock with the protocol's own
// receive time, not the time of this dispatch.
void SyncServerClock(BinaryReader* r, QNET::Protocol* protocol)
{
    const int32_t t = r->ReadInt32();
    const int32_t flag = r->ReadInt32();
    FrameServices::get_Instance().Clock().Sync(t, flag, protocol->receiveTime);
}
} // namespace

void GameLibMembers::InstallMessageMembers()
{
    LuaGameLib::Implement("DispatchBinaryMessage", &DispatchBinaryMessage);
    LuaGameLib::Implement("SetMessageStatistics", &SetMessageStatistics);
}
} // namespace Game
