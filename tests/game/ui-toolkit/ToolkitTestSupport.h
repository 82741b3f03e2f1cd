#pragma once
// The engine and managed run time for the toolkit's suites (the engine's image and
// "Game.dll"), console capture, and small scene helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace ToolkitTests
{
// Console lines since the fixture's set-up.
const std::vector<std::string>& Console();
void ClearConsole();
// Lines that contain the text.
int ConsoleCount(const std::string& part);
// The folder the user defaults and persistent data of this run live in.
const std::string& TestHome();
// A new managed game object with the name (destroyed by the fixture's tear-down).
MovraEngine::GameObject* MakeObject(const char* name, MovraEngine::GameObject* parent = nullptr);
} // namespace ToolkitTests

class ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
