#pragma once
// The engine and managed run time for the toolkit's suites (the engine's image and
// "Game.dll"), console capture, and small scene helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/Runtime/Animator/NamedStateController.h"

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
// The mixer writing into memory (8000 Hz, one channel); MixAudio mixes the frames and
// answers everything captured so far.
void StartMemoryAudio();
std::vector<float> MixAudio(int frames);
void StopAudio();
// The managed handle of a new engine clip holding `frames` samples of the level.
MovraEngine::Object* MakeToneClip(float level, int frames);
// Adds the engine component of the class to the object behind the handle.
void AddNativeComponent(MovraEngine::GameObject* gameObject, const char* className);
// Gives the engine animator behind the handle the controller, which binds it.
void BindAnimator(MovraEngine::Component* animator, const AnimatorBindingTests::NamedStateController& controller);
// Runs the chunk in the held Lua state and answers its one result as text ("(nil)" when it
// is none); the stack is left as found.
std::string EvalLua(const std::string& chunk);
} // namespace ToolkitTests

class ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
