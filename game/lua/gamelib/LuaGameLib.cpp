#include "game/lua/gamelib/LuaGameLib.h"

#include <array>
#include <utility>

#include "game/lua/LuaEntry.h"

namespace Game::LuaGameLib
{
namespace
{
constexpr const char* kNames[] = {
#define X(name) #name,
#include "game/lua/gamelib/LuaGameLibNames.inc"
#undef X
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kMemberCount, "GameLib has 204 entries");

// The player installs every member's body; a tool or test that installs only some groups
// gets a Lua error naming the member instead of a call into nothing.
template <size_t N>
int Pending(lua_State* L)
{
    LuaRaiseMessage(L, std::string("GameLib.") + kNames[N] + kNotInstalled);
}

template <size_t... N>
constexpr std::array<LuaCFunction, kMemberCount> MakePending(std::index_sequence<N...>)
{
    return {&Pending<N>...};
}

std::array<LuaCFunction, kMemberCount>& Functions()
{
    static std::array<LuaCFunction, kMemberCount> functions = MakePending(std::make_index_sequence<kMemberCount>());
    return functions;
}

std::vector<void (*)(lua_State*)>& Companions()
{
    static auto* companions = new std::vector<void (*)(lua_State*)>();
    return *companions;
}

std::vector<LuaRegEntry>& Stored()
{
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}
} // namespace

const char* MemberName(int index) { return index >= 0 && index < kMemberCount ? kNames[index] : nullptr; }

int MemberIndex(const std::string& name)
{
    for (int i = 0; i < kMemberCount; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

bool Implement(const std::string& name, LuaCFunction body)
{
    int index = MemberIndex(name);
    if (index < 0 || body == nullptr)
        return false;
    Functions()[static_cast<size_t>(index)] = body;
    return true;
}

LuaCFunction MemberFunction(int index) { return Functions()[static_cast<size_t>(index)]; }

bool IsImplemented(int index)
{
    static const std::array<LuaCFunction, kMemberCount> guards = MakePending(std::make_index_sequence<kMemberCount>());
    return index >= 0 && index < kMemberCount && Functions()[static_cast<size_t>(index)] != guards[static_cast<size_t>(index)];
}

void Register(lua_State* L)
{
    std::vector<LuaRegEntry> entries;
    entries.reserve(kMemberCount);
    for (int i = 0; i < kMemberCount; ++i)
        entries.emplace_back(kNames[i], Functions()[static_cast<size_t>(i)]);
    Stored() = std::move(entries);
    LuaVm::RegisterLibrary(L, "GameLib", Stored());
    for (void (*registerLibrary)(lua_State*) : Companions())
        registerLibrary(L);
}

void AddCompanionLibrary(void (*registerLibrary)(lua_State* L))
{
    for (void (*known)(lua_State*) : Companions())
        if (known == registerLibrary)
            return;
    if (registerLibrary != nullptr)
        Companions().push_back(registerLibrary);
}

const std::vector<LuaRegEntry>& Entries() { return Stored(); }
} // namespace Game::LuaGameLib
