/*
 * Turns text files, script output and serialized objects into strings and byte vectors that tests
 * can compare, and gives the tests a base fixture that cleans up after them. A record can travel
 * from PythonRecord through ReadObject into an object and back out through WriteObject, so equal
 * vectors show that reading and writing both agree with the script. The fixture remembers instance
 * ids instead of pointers, which lets a test destroy an object itself before teardown.
 */
#pragma once
// Shared by the shader asset suites: one object system with the shader asset classes, an
// OpenGL ES 3.0 device on Mesa with the error shader installed, the records written by
// fixtures/shader_records.py, and binary write and read of an object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Shaders/Shader.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

namespace shader_asset_test
{
// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string and
// no failure here.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string DemoShaderText(const char* file)
{
    return ReadText(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file);
}

inline bool RunPython(const std::string& program, std::string& output)
{
    // The shell sees the program inside single quotes, so it must contain none itself;
    // PythonRecord quotes with double quotes for that reason. Joining stderr to the pipe puts a
    // Python traceback into the failure message.
    const std::string command = "python3 -c '" + program + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    return pclose(pipe) == 0;
}

// The record's bytes as the independent writer makes them.
inline std::vector<uint8_t> PythonRecord(const char* name)
{
    std::string output;
    const std::string program = std::string("import runpy, sys; sys.argv = [\"x\", \"") + name +
                                "\"]; runpy.run_path(\"" MOVRA_SOURCE_DIR
                                "/tests/Runtime/Shaders/Assets/fixtures/shader_records.py\", run_name=\"__main__\")";
    EXPECT_TRUE(RunPython(program, output)) << "python3 is needed for the record fixtures: " << output;
    std::vector<uint8_t> out;
    // Two hex digits make one byte, so "0aff" gives 10 and 255. The bound on i + 1 leaves out a
    // lone last character such as a line break.
    for (size_t i = 0; i + 1 < output.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(output.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> WriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void ReadObject(Object& object, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(read);
}

inline int CountOf(const std::string& text, const std::string& piece)
{
    int count = 0;
    // The search goes on behind each match, so "aa" is found once in "aaa". The piece must not be
    // empty, or the position would not advance.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// Objects made by a test are destroyed after it; the console is captured meanwhile.
class AssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Last made goes first. Looking up the id skips an object the test has already destroyed.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectNoChecks(object);
        }
        SetConsoleOutputHook(nullptr);
    }
    template <class T>
    T* Make()
    {
        Object* object = ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        // Recorded before the cast, so an object of the wrong type is still destroyed although the
        // caller gets null.
        m_Made.push_back(object->GetInstanceID());
        return dynamic_cast<T*>(object);
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = Make<Shader>();
        shader->SetScript(text, true);
        return shader;
    }
    std::vector<int32_t> m_Made;
};
} // namespace shader_asset_test
