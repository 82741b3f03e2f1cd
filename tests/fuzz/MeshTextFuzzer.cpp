// Bytes as the mesh text form (movra-mesh build, the demo's meshes): built into a fresh mesh or
// refused with a message; a built mesh is stored and read back as the tool writes its record.
#include <cstddef>
#include <cstdint>
#include <cstdarg>
#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/mesh/MeshText.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartClassSystem([] { RegisterMeshClass(); });
        SetConsoleOutputHook(Quiet);
        return true;
    }();
    (void)started;
    const std::string path = fuzzsupport::WriteScratchFile("mesh.txt", data, size);
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
        __builtin_trap();
    std::string error;
    if (mesh_text::BuildMeshFromText(path, *mesh, error))
    {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(sink);
        mesh->VirtualWrite(write);
        write.GetWriter().Finish();
        Mesh* copy = NewMesh();
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer read(0);
        read.GetReader().InitRead(source, 0, bytes.size());
        copy->VirtualRead(read);
        // What the mesh wrote it reads back whole.
        if (read.GetReader().IsOutOfRange() || read.GetReader().GetPosition() != bytes.size())
            __builtin_trap();
        read.GetReader().End();
        DestroyObjectNoChecks(copy);
    }
    else if (error.empty())
    {
        __builtin_trap();
    }
    DestroyObjectNoChecks(mesh);
    return 0;
}
