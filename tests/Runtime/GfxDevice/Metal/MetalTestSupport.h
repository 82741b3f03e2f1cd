#pragma once
// Shared pieces of the Metal back end's suites: the syntax check of generated source with
// g++ against msl/metal_stdlib, and a fixture with the recording device installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "platform/metal/Metal.h"

// Compiles the source as C++ with only declarations behind it; the compiler's messages come
// back in diagnostics.
inline bool CheckMetalSyntax(const std::string& source, const std::string& name, std::string* diagnostics)
{
    char dir[] = "/tmp/movra-msl-XXXXXX";
    if (mkdtemp(dir) == nullptr)
    {
        *diagnostics = "cannot make a temporary folder";
        return false;
    }
    const std::string file = std::string(dir) + "/" + name + ".cpp";
    const std::string log = std::string(dir) + "/log.txt";
    std::ofstream(file) << source;
    const std::string command = "g++ -fsyntax-only -std=c++17 -w -x c++ -I " MOVRA_SOURCE_DIR
                                "/tests/Runtime/GfxDevice/Metal/msl " +
                                file + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    diagnostics->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (status != 0 && diagnostics->find("not found") != std::string::npos)
        *diagnostics = "g++ is needed for the syntax check of generated source: " + *diagnostics;
    std::remove(file.c_str());
    std::remove(log.c_str());
    rmdir(dir);
    return status == 0;
}

class MetalRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::EnableRecordingDevice("");
        mtl::Recorder::Get().Clear();
        SetMetalSystemDevice(mtl::CreateSystemDefaultDevice());
    }
    void TearDown() override
    {
        SetMetalSystemDevice(nullptr);
        mtl::DisableRecordingDevice();
        mtl::Recorder::Get().Clear();
    }
    static mtl::Recorder& Rec() { return mtl::Recorder::Get(); }
};
