#pragma once
// Fixture of the Lua binding tests: starts the run time, captures engine log lines, owns
// a LuaVm published in LuaVmHolder, and builds file packages with the package tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/lua/LuaVm.h"
#include "platform/tressel/Exception.h"

namespace LuaTest
{
struct LogLine
{
    std::string text;
    int type; // 0 error, 2 warning, 3 message
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk (asserting it loads and runs) and answers its first result as text.
    std::string Eval(const std::string& chunk);
    // Runs a chunk through the VM's protected call; false on any failure.
    bool Run(const std::string& chunk);
    lua_State* L() const { return Game::LuaVmHolder::Get()->L; }
    Game::LuaVm& Vm() const { return *Game::LuaVmHolder::Get(); }

    std::vector<LogLine> Logs() const;
    std::vector<LogLine> LogsOfType(int type) const;
    void ClearLogs();

    // Writes the files into a new package under a temporary folder and opens it into
    // layer 0 under `folder`; the package is closed at tear-down.
    void MountPackage(const std::map<std::string, std::string>& files, const std::string& folder);

    std::filesystem::path m_Dir;
};

} // namespace LuaTest
