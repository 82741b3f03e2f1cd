// movra-terrain's description: the text is read as the tool reads a description file, and a
// description it accepts is built into terrain data. The build keeps every setting but the
// sizes, which are cut down to what a fuzzing run can afford per input (levels, map and
// texture resolutions, grass patches, tree counts); the reading of every setting is whole.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/terrain/TerrainGenerator.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

bool Start()
{
    SetConsoleOutputHook(Quiet);
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterMeshClasses();
        RegisterTextureClasses();
        PhysicsModule::RegisterClasses();
        RegisterTerrainClasses();
    });
    return true;
}

void CutDown(terraingen::TerrainDescription& desc)
{
    desc.levels = std::min(desc.levels, 1);
    desc.alphamapResolution = std::min(desc.alphamapResolution, 32);
    desc.baseMapResolution = std::min(desc.baseMapResolution, 32);
    desc.textureResolution = std::min(desc.textureResolution, 16);
    desc.detailPatches = std::min(desc.detailPatches, 2);
    desc.splats.resize(std::min<size_t>(desc.splats.size(), 8));
    desc.details.resize(std::min<size_t>(desc.details.size(), 4));
    desc.trees.resize(std::min<size_t>(desc.trees.size(), 4));
    for (terraingen::TreeDescription& tree : desc.trees)
        tree.count = std::min(tree.count, 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    terraingen::TerrainDescription desc;
    std::string error;
    if (!terraingen::ParseTerrainDescription(text, desc, error))
        return 0;
    CutDown(desc);
    auto* terrain = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    if (terrain == nullptr)
        __builtin_trap();
    terraingen::BuiltTerrain built;
    terraingen::BuildTerrain(desc, "Fuzz", *terrain, built, error);
    DestroyObjectNoChecks(terrain);
    for (Texture2D* texture : built.textures)
        DestroyObjectNoChecks(texture);
    for (Mesh* mesh : built.meshes)
        DestroyObjectNoChecks(mesh);
    return 0;
}
