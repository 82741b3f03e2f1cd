// Shared set-up of the mesh tests: the class system with Mesh registered, console capture,
// meshes made and destroyed per test, and the record written to and read from bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace mesh_test
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] { RegisterMeshClass(); });
    }
};
inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new Environment);

inline Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}

inline MemoryStreamBytes WriteMesh(Mesh& mesh, int flags = 0)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(flags);
    transfer.GetWriter().InitWrite(sink);
    mesh.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// True when the read stayed inside the bytes.
inline bool ReadMesh(Mesh& mesh, const uint8_t* data, size_t size, int flags = 0)
{
    MemoryCacheReader source(data, size);
    BinaryReadTransfer transfer(flags);
    transfer.GetReader().InitRead(source, 0, size);
    mesh.VirtualRead(transfer);
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

inline std::vector<uint8_t> Bytes(const MemoryStreamBytes& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Meshes made by a test are destroyed at its end; console text is captured.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Made)
            DestroyObjectNoChecks(mesh);
        SetConsoleOutputHook(nullptr);
    }
    Mesh* Make()
    {
        Mesh* mesh = NewMesh();
        m_Made.push_back(mesh);
        return mesh;
    }
    static std::string Console() { return TestConsoleText(); }
    static bool Logged(const std::string& text) { return TestConsoleText().find(text) != std::string::npos; }

    std::vector<Mesh*> m_Made;
};

// Runs a Python program with the repository's test helpers; its standard output, or a
// failure naming what is missing.
inline bool RunPython(const std::string& program, std::string& output)
{
    const std::string command = std::string(MESH_TEST_PYTHON) + " -c '" + program + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    return pclose(pipe) == 0;
}
} // namespace mesh_test
