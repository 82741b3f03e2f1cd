#pragma once
// One OpenGL ES 2.0 device on Mesa for the whole test program, over the off-screen shell's
// 64 x 64 back buffer; helpers to count GL calls, capture log lines and read pixels.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"

namespace gles2_test
{
const int kBackBufferSize = 64;

// The device; the first call starts the shell and creates it, failing the test with one
// line when Mesa's EGL display cannot be opened.
GfxDeviceGLES20* Device();

// GL calls the device made since the mark.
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
    int Count(const std::string& text) const;
    std::vector<std::string> lines;
    std::vector<std::string> console;
};

// Reads one pixel of the current target (RGBA).
std::vector<uint8_t> Pixel(int x, int y);
// Clears the back buffer, sets an orthographic camera over (-1, 1) and plain states.
void BeginPlainPass(float r = 0.0f, float g = 0.0f, float b = 0.0f);
ShaderChannelBindings BindingsFor(uint32_t channelMask);
}

#define REQUIRE_DEVICE()                  \
    GfxDeviceGLES20* device = gles2_test::Device(); \
    ASSERT_NE(device, nullptr)
