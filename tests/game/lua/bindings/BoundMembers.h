#pragma once
// Per bound class, the members the scripts are promised beyond what the managed class's own
// public members give (those come from its metadata): members of game classes whose managed
// class leaves them out, members under a Lua form of their own, and the whole member list of
// the classes bound without a managed class.
#include <string>
#include <vector>

namespace LuaTest
{
struct BoundClassRow
{
    const char* luaName;
    std::vector<std::string> members;
};

const std::vector<BoundClassRow>& BoundClassRows();
} // namespace LuaTest
