#pragma once
// Fixture of the markup tests: the run time, a Lua VM with the MarkupText library, the
// engine log captured, and UTF-8/UTF-16 helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/MarkupText.h"

namespace MarkupTest
{
std::u16string U(const std::string& utf8);
std::string S(const std::u16string& text);

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L() const { return Game::LuaVmHolder::Get()->L; }
    // Runs a chunk; asserts that it ran.
    void Run(const std::string& chunk);
    // Runs a chunk and answers its first result as text ("(nil)" for nil).
    std::string Eval(const std::string& chunk);
    // Registers the recording handler table of the fixture (see the source).
    void UseRecordingHandlers();
    std::vector<std::string> Errors() const;
    void ClearLogs();
};
} // namespace MarkupTest
