// SystemInfo's graphics strings against glGetString of a surfaceless EGL context on Mesa.
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "platform/gles/GlesPlatform.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

using namespace BindingTests;

TEST_F(EngineBindingsTest, GraphicsStringsAreTheDriversOwn)
{
    std::string error;
    ASSERT_TRUE(gles::OpenDisplay(error)) << "surfaceless EGL display: " << error;
    gles::Context* context = gles::CreateContext(2, 16, 16, error);
    ASSERT_NE(context, nullptr) << "OpenGL ES 2.0 context: " << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    // The context has to be current before this: entry points are loaded and capabilities read for
    // the current context.
    LoadGLES20EntryPoints();
    DetectRendererGLES(GetDeviceCapabilities());
    typedef const unsigned char* (*GetString)(unsigned);
    // Looked up separately, so the expected text comes straight from the driver and not through
    // the engine's stored capabilities.
    GetString glGetString = reinterpret_cast<GetString>(gles::GetProcAddress("glGetString"));
    ASSERT_NE(glGetString, nullptr);
    struct
    {
        const char* call;
        // These are OpenGL's names for the renderer, vendor and version strings; the device name
        // is therefore the renderer string.
        unsigned name;
    } const rows[] = {
        {"MovraEngine.SystemInfo::get_graphicsDeviceName", 0x1F01},
        {"MovraEngine.SystemInfo::get_graphicsDeviceVendor", 0x1F00},
        {"MovraEngine.SystemInfo::get_graphicsDeviceVersion", 0x1F02},
    };
    for (const auto& row : rows)
    {
        // Copied into a string at once, because the characters belong to the driver.
        const std::string expected = reinterpret_cast<const char*>(glGetString(row.name));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>(row.call)), expected) << row.call;
    }
    // Released first, so the context is no longer current when it is destroyed.
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}
