// Navigation meshes:
//   NavMesh name=N mesh="<tile set description>"   with ';' between its lines (see tools/navmesh)
//   NavMeshSettings navmesh=<NavMesh object>       one placed earlier
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
FieldResult ApplyNavMeshField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "mesh")
        return Refuse(line.lineNumber, "unknown NavMesh field " + key);
    std::string text = value;
    for (char& c : text)
        c = c == ';' ? '\n' : c;
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    if (!nmParseBuildDesc(text, desc, error) || !nmBuildTileSet(desc, set, error))
        return Refuse(line.lineNumber, "NavMesh: " + error);
    static_cast<NavMesh&>(line.object).SetMeshData(set);
    return FieldResult::kApplied;
}

FieldResult ApplyNavMeshSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "navmesh")
        return Refuse(line.lineNumber, "unknown NavMeshSettings field " + key);
    NavMesh* asset = FindNamed<NavMesh>(line.builder, value);
    if (asset == nullptr)
        return Refuse(line.lineNumber, "unknown NavMesh " + value);
    static_cast<NavMeshSettings&>(line.object).SetNavMeshAsset(asset);
    return FieldResult::kApplied;
}

[[maybe_unused]] const bool s_NavigationRegistered = RegisterObjectKind<NavMesh>(ApplyNavMeshField) &&
                                           RegisterObjectKind<NavMeshSettings>(ApplyNavMeshSettingsField);
} // namespace
} // namespace demodata
