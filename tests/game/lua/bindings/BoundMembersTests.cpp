// Every class the running game binds to Lua, walked from Lua: its class table and the chain of
// inheritance tables behind it must hold a function for each public member of its managed
// class (methods under their names, constructors as New, fields as get_/set_ pairs) and for
// each member its row in BoundMembers.cpp adds. Every bound class has its row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "game/lua/LuaWrapRegistry.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "tests/game/lua/LuaTestSupport.h"
#include "tests/game/lua/bindings/BoundMembers.h"
#include "tests/game/lua/bindings/PlayerRegistration.h"

using namespace Game;

namespace
{
bool IsCoreLibraryClass(const tressel::Class* klass) { return tressel::ClassImage(klass) == tressel::CoreLibraryImage(); }

const LuaClassBinding* BindingNamed(const std::string& luaName)
{
    const LuaClassBinding* found = nullptr;
    for (const LuaClassBinding& b : LuaWrapRegistry::Classes())
        if (b.luaName == luaName)
            found = &b;
    return found;
}

// The public members of the class and of all its managed ancestors (bound or not; the core
// library's own classes aside), as Lua names: inherited members must be reachable through the
// chain of inheritance tables.
std::set<std::string> MetadataMembers(const LuaClassBinding& binding)
{
    std::set<std::string> names;
    for (tressel::Class* c = binding.klass; c != nullptr && !IsCoreLibraryClass(c); c = tressel::ClassParent(c))
    {
        for (const tressel::Method& m : c->methods)
        {
            if ((m.flags & 0x7) != tressel::kMethodPublic || m.genericDefinition || m.name == ".cctor" ||
                m.name == "Finalize")
                continue;
            if (m.name == ".ctor")
            {
                if (!tressel::ClassIsAbstract(c) && c == binding.klass)
                    names.insert("New");
                continue;
            }
            names.insert(m.name);
        }
        for (const tressel::Field& f : c->fields)
        {
            if (!tressel::IsFieldPublic(f.attributes) || (f.attributes & tressel::kFieldLiteral) != 0)
                continue;
            names.insert("get_" + f.name);
            if ((f.attributes & tressel::kFieldInitOnly) == 0)
                names.insert("set_" + f.name);
        }
    }
    return names;
}

class BoundMembersTest : public LuaTest::Fixture
{
protected:
    void SetUp() override
    {
        LuaTest::RegisterAsThePlayerDoes();
        Fixture::SetUp();
        Vm().RegisterWrapClasses();
        ClearLogs();
    }

    // The member names a script reaches from the class table, through the inheritance chain.
    std::set<std::string> Reachable(const std::string& luaName)
    {
        const std::string text = Eval("local names, t, seen = {}, rawget(_G, '" + luaName +
                                      "Class'), {} "
                                      "while type(t) == 'table' and not seen[t] do seen[t] = true "
                                      "  for k, v in pairs(t) do if type(v) == 'function' then names[#names + 1] = k end end "
                                      "  local mt = getmetatable(t) t = mt and rawget(mt, '__index') end "
                                      "return table.concat(names, '\\n')");
        std::set<std::string> names;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            names.insert(line);
        return names;
    }
};
} // namespace

TEST_F(BoundMembersTest, EveryBoundClassReachesItsMembersFromLua)
{
    std::map<std::string, const LuaTest::BoundClassRow*> rows;
    for (const LuaTest::BoundClassRow& row : LuaTest::BoundClassRows())
        rows[row.luaName] = &row;
    std::set<std::string> done;
    std::ostringstream missing;
    size_t classes = 0, members = 0;
    for (const LuaClassBinding& b : LuaWrapRegistry::Classes())
    {
        if (!done.insert(b.luaName).second)
            continue;
        const LuaClassBinding& binding = *BindingNamed(b.luaName);
        std::set<std::string> expected = binding.klass != nullptr ? MetadataMembers(binding) : std::set<std::string>();
        auto row = rows.find(binding.luaName);
        if (row == rows.end())
            missing << binding.luaName << " has no row in BoundMembers.cpp\n";
        else
            expected.insert(row->second->members.begin(), row->second->members.end());
        const std::set<std::string> reachable = Reachable(binding.luaName);
        ++classes;
        for (const std::string& name : expected)
        {
            ++members;
            if (reachable.count(name) == 0)
                missing << binding.luaName << "." << name << " is not reachable from Lua\n";
        }
    }
    for (const auto& [name, row] : rows)
        if (done.count(name) == 0)
            missing << name << " has a row but the player does not bind it\n";
    EXPECT_EQ(missing.str(), "");
    std::cout << classes << " bound classes, " << members << " members\n";
}
