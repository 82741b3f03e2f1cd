#pragma once
// One OpenGL ES 3.0 device on Mesa for the whole test program, over a 64 x 64 off-screen
// back buffer the tests may reinstall (also multisampled); helpers to count GL calls,
// capture log lines and read pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"

namespace gles3_test
{
const int kBackBufferSize = 64;

// The device; the first call makes the context and the device, failing the test with one
// line when Mesa's EGL display or an OpenGL ES 3 context cannot be had.
GfxDeviceGLES30* Device();
// Reinstalls the back buffer with that size and sample count (64 x 64, 1 sample restores).
bool InstallBackBuffer(int width, int height, int samples);
// Makes an OpenGL ES 2.0 context current and runs the function there with a fresh OpenGL
// ES 2.0 device, then restores the OpenGL ES 3.0 context, device and capabilities.
bool WithGLES2Device(int size, const std::function<void(GfxDevice&)>& run);

class CallCounter
{
public:
    CallCounter() : m_Start(gles_api::CallCount()) {}
    uint64_t Calls() const { return gles_api::CallCount() - m_Start; }

private:
    uint64_t m_Start;
};

class LogLines
{
public:
    LogLines();
    ~LogLines();
    // Reported errors (the log handler) and console notices, counted apart.
    int Count(const std::string& text) const;
    int ConsoleCount(const std::string& text) const;
    std::vector<std::string> lines;
    std::vector<std::string> console;
};

std::vector<uint8_t> Pixel(int x, int y);
GLint IntegerState(GLenum name);
// Clears the back buffer, sets an orthographic camera over (-1, 1) and plain states.
void BeginPlainPass(float r = 0.0f, float g = 0.0f, float b = 0.0f);
ShaderChannelBindings BindingsFor(uint32_t channelMask);
// Draws an immediate triangle of one colour covering the lower-left half of the target.
void DrawTriangle(float r, float g, float b);
}

#define REQUIRE_GLES3_DEVICE()                        \
    GfxDeviceGLES30* device = gles3_test::Device(); \
    ASSERT_NE(device, nullptr)
