/*
 * Starts the engine once for the whole test program through a global gtest environment, and wraps
 * each widget test in a fixture that captures log lines and destroys the objects the test made.
 * Three globals carry the state: the captured lines, the list of made objects and a flag that
 * drawing is set up. Picture tests call StartDrawing first, then MakeCamera, RenderFrame and
 * ReadFrame, and hand the frame to ExpectPicture or PixelAt. The back buffer stays installed
 * between tests and goes only when the environment is torn down.
 */
#include "tests/game/ui-widgets/WidgetsTestSupport.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

#include <gc/gc_allocator.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

namespace WidgetTests
{
namespace
{
std::vector<std::string> g_Console;
// The traceable allocator lets the garbage collector see the pointers in this vector, so an object
// that only this list refers to is not collected before TearDown destroys it.
std::vector<MovraEngine::GameObject*, traceable_allocator<MovraEngine::GameObject*>> g_Made;
// Turns true once StartDrawing has fully succeeded and is not reset between tests.
bool g_Drawing = false;

// Keeps the message, its first argument, and ignores the rest. It runs for lines logged while a
// WidgetTest holds the hook.
void CaptureLog(std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    g_Console.push_back(message);
}

// gtest takes ownership of the registered instance and runs SetUp before the first test and
// TearDown after the last.
class WidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here makes gtest skip the tests, so none runs on a half-started engine.
        ASSERT_TRUE(StartWidgetsEngine(error)) << error;
    }

    void TearDown() override
    {
        // The back buffer and the shaders are released while the device still exists; stopping the
        // device has to come last.
        if (g_Drawing)
            offscreen_gles3::RemoveBackBuffer();
        ::Shader::CleanupAll();
        prismel_device::Stop();
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);
} // namespace

const std::vector<std::string>& Console() { return g_Console; }
void ClearConsole() { g_Console.clear(); }
// Counts lines, not occurrences: a line that holds the part twice adds 1, and an empty part
// matches every line.
int ConsoleCount(const std::string& part)
{
    int count = 0;
    for (const std::string& line : g_Console)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

MovraEngine::GameObject* MakeObject(const char* name, MovraEngine::GameObject* parent)
{
    MovraEngine::GameObject* made = MovraEngine::GameObject::New(name);
    if (parent != nullptr)
        made->get_transform()->SetParent(parent->get_transform(), false);
    // Recorded in order of creation. A parent has to exist before its child, so walking the list
    // backwards meets children first.
    g_Made.push_back(made);
    return made;
}


std::string NamedShaderText(const std::string& name)
{
    std::string text = ShaderFileText("Unlit-Texture.shader");
    // The quotes are part of the search, so the match is the quoted shader name and not the same
    // words elsewhere in the text.
    const std::string from = "\"Unlit/Texture\"";
    const size_t at = text.find(from);
    // A function that returns a value cannot use ASSERT, so a missing name is recorded as a
    // failure and the text comes back unchanged.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, from.size(), "\"" + name + "\"");
    return text;
}

// The single program is for Metal and the fallback is off, so an OpenGL ES device has nothing to
// choose.
std::string UnsupportedShaderText(const std::string& name)
{
    return "Shader \"" + name +
           "\" {\nSubShader {\n  Pass {\n    Program \"vp\" {\n      SubProgram \"metal \" {\n\"!!METAL\n\"\n"
           "      }\n    }\n  }\n}\nFallback Off\n}\n";
}

MovraEngine::Shader* AddShader(const std::string& text)
{
    MovraEngine::Shader* shader = RegisterShaderText(text);
    // The failure is recorded but the test goes on, so a caller may still receive null.
    EXPECT_NE(shader, nullptr);
    return shader;
}

bool StartDrawing(std::string& error)
{
    // Later calls return at once. The flag is set at the very end, so a failed installation is
    // tried again by the next call.
    if (g_Drawing)
        return true;
    if (!offscreen_gles3::InstallBackBuffer(kFrameSize, kFrameSize, 1))
    {
        error = "the off-screen back buffer is incomplete";
        return false;
    }
    static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kFrameSize), float(kFrameSize)));
    BindBuiltinValuesForPasses();
    auto* settings = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
    settings->SetDefaultValues();
    // Black ambient light replaces the default, so it adds nothing to the colours of stored
    // pictures.
    settings->SetAmbientLight(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    SetManagerInTable(kRenderSettings, settings);
    // The quality manager is optional here; without one the level is left alone.
    if (auto* quality = GetManagerFromTable(kQualitySettings))
        static_cast<QualitySettings*>(quality)->SetCurrentLevelField(3);
    g_Drawing = true;
    return true;
}

MovraEngine::GameObject* MakeCamera()
{
    MovraEngine::GameObject* object = MakeObject("UI Camera");
    object->get_transform()->set_position(MovraEngine::Vector3(0, 0, -10));
    auto* camera = MovraEngine::AsInstance<MovraEngine::Camera>(object->AddComponent(tressel::NewString("Camera")));
    camera->set_orthographic(true);
    // The size is half the visible height: 64 / 2 = 32 units up and down, so 64 units cover 64
    // pixels.
    camera->set_orthographicSize(kFrameSize / 2.0f);
    // With the camera at z = -10, the planes at 0.3 and 100 show z from -9.7 to 90, so widgets at
    // z = 0 are inside.
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(100.0f);
    camera->set_clearFlags(2);
    camera->set_backgroundColor(MovraEngine::Color(0, 0, 0, 1));
    return object;
}

void RenderFrame()
{
    GfxDevice& device = GetGfxDevice();
    RenderManager::UpdateAllRenderers();
    device.BeginFrame();
    // No active render texture means that the cameras draw into the back buffer, which ReadFrame
    // then reads.
    RenderTexture::SetActive(nullptr);
    GetRenderManager().RenderCameras();
    device.EndFrame();
}

std::vector<uint8_t> ReadFrame()
{
    std::vector<uint8_t> bottomUp(kFrameSize * kFrameSize * 4);
    GetGfxDevice().CaptureScreenshot(0, 0, kFrameSize, kFrameSize, bottomUp.data());
    std::vector<uint8_t> frame(bottomUp.size());
    // The capture has its bottom row first, so the rows are swapped: row 0 of the result comes
    // from row 63, at byte 63 * 64 * 4 = 16128.
    for (int row = 0; row < kFrameSize; ++row)
        std::copy_n(bottomUp.begin() + (kFrameSize - 1 - row) * kFrameSize * 4, kFrameSize * 4,
                    frame.begin() + row * kFrameSize * 4);
    return frame;
}

void ExpectPicture(const std::vector<uint8_t>& frame, const char* name)
{
    using namespace MeshDrawingPictures;
    const std::string path = std::string(MOVRA_SOURCE_DIR "/tests/game/ui-widgets/pictures/") + name;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(WritePng(path, frame)) << path;
    }
    std::vector<uint8_t> golden;
    // An update run gets here too: it reads back the file it has just written and compares it with
    // the frame.
    ASSERT_TRUE(ReadPng(path, golden)) << "no stored picture " << path << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = DifferingPixels(frame, golden);
    // Up to 8 differing pixels pass. Beyond that the frame is saved under the same file name in
    // the temporary folder.
    if (differing > 8)
        WritePng(testing::TempDir() + name, frame);
    EXPECT_LE(differing, 8) << "pixels differ from " << path;
}

std::vector<int> PixelAt(const std::vector<uint8_t>& frame, int x, int y)
{
    // Four bytes per pixel: (3, 2) starts at (2 * 64 + 3) * 4 = 524. Both coordinates must lie in
    // 0 to 63, as there is no range check.
    const size_t at = (size_t(y) * kFrameSize + size_t(x)) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

MovraEngine::Texture2D* MakeTexture(int width, int height, MovraEngine::Color (*texel)(int x, int y))
{
    MovraEngine::Texture2D* texture = MovraEngine::Texture2D::New(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(x, y, texel != nullptr ? texel(x, y) : MovraEngine::Color(1, 1, 1, 1));
    texture->set_filterMode(0);
    // Apply follows the last SetPixel so that the texture takes on all the written texels.
    texture->Apply();
    return texture;
}
} // namespace WidgetTests

void WidgetTest::SetUp()
{
    // Lines logged by an earlier test must not count in this one.
    WidgetTests::g_Console.clear();
    SetLogPreprocessHook(&WidgetTests::CaptureLog);
}

void WidgetTest::TearDown()
{
    // Goes from newest to oldest, so children go before their parents. The check skips objects
    // that the test has already destroyed.
    for (auto it = WidgetTests::g_Made.rbegin(); it != WidgetTests::g_Made.rend(); ++it)
        if (MovraEngine::Object::op_Implicit(*it))
            MovraEngine::Object::DestroyImmediate(*it);
    WidgetTests::g_Made.clear();
    // Removed last, so messages logged while the objects are destroyed still reach the capture.
    SetLogPreprocessHook(nullptr);
}
