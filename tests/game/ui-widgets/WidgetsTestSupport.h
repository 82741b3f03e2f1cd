#pragma once
// The engine, the managed run time ("Game.dll" with the widgets) and an OpenGL ES 3.0
// device on Mesa for the widget suites; shaders parsed from Prismel texts and registered
// by name; console capture and small object helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace WidgetTests
{
const std::vector<std::string>& Console();
void ClearConsole();
int ConsoleCount(const std::string& part);
// A new managed game object (destroyed by the fixture's tear-down).
MovraEngine::GameObject* MakeObject(const char* name, MovraEngine::GameObject* parent = nullptr);
// The texture shader's text under another shader name.
std::string NamedShaderText(const std::string& name);
// A shader of that name that parses but has no pass this device can run.
std::string UnsupportedShaderText(const std::string& name);
// Parses the text and registers the shader under its name (Shader.Find finds it); the
// managed handle of the new shader.
MovraEngine::Shader* AddShader(const std::string& text);

// Pictures drawn by the engine's cameras into a 64 x 64 off-screen back buffer.
constexpr int kFrameSize = 64;
// Installs the back buffer and the render settings once; false with the reason when the
// device cannot draw.
bool StartDrawing(std::string& error);
// An orthographic camera at the origin looking along +z, one unit per pixel, clearing to
// black (the caller's objects are destroyed by the fixture).
MovraEngine::GameObject* MakeCamera();
// Renders every camera once.
void RenderFrame();
// RGBA rows, top row first.
std::vector<uint8_t> ReadFrame();
// The frame against the stored picture in tests/game/ui-widgets/pictures (MOVRA_UPDATE_GOLDEN=1
// writes it); a failing frame is kept in the test's temporary folder.
void ExpectPicture(const std::vector<uint8_t>& frame, const char* name);
// RGBA of one pixel of a frame from ReadFrame (x from the left, y from the top).
std::vector<int> PixelAt(const std::vector<uint8_t>& frame, int x, int y);
// A white texture of the size with an optional pattern: colour of texel (x, y).
MovraEngine::Texture2D* MakeTexture(int width, int height, MovraEngine::Color (*texel)(int x, int y) = nullptr);
} // namespace WidgetTests

class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
