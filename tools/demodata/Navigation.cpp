// Navigation meshes:
//   NavMesh name=N mesh="<tile set description>"   with ';' between its lines (see tools/navmesh)
//   NavMeshSettings navmesh=<NavMesh object>       one placed earlier
//   gameobject ... components=...,NavMeshObstacle [obstacle="radius:r;height:h;threshold:m;carve:0|1"]
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Builds the navigation mesh while the line is read: the description text is parsed, turned into
// tile set bytes and handed to the NavMesh object.
FieldResult ApplyNavMeshField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "mesh")
        return Refuse(line.lineNumber, "unknown NavMesh field " + key);
    std::string text = value;
    // The parser wants separate lines, but a field's value sits on one line, so "a;b" becomes two
    // lines here.
    for (char& c : text)
        c = c == ';' ? '\n' : c;
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    // The build runs only on a description that parsed. Whichever step fails, its error text goes
    // into the refusal, and the object's mesh data stays unset.
    if (!nmParseBuildDesc(text, desc, error) || !nmBuildTileSet(desc, set, error))
        return Refuse(line.lineNumber, "NavMesh: " + error);
    static_cast<NavMesh&>(line.object).SetMeshData(set);
    return FieldResult::kApplied;
}

FieldResult ApplyNavMeshSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "navmesh")
        return Refuse(line.lineNumber, "unknown NavMeshSettings field " + key);
    // Looked up at once, not deferred, so the NavMesh has to be defined before this line.
    NavMesh* asset = FindNamed<NavMesh>(line.builder, value);
    if (asset == nullptr)
        return Refuse(line.lineNumber, "unknown NavMesh " + value);
    static_cast<NavMeshSettings&>(line.object).SetNavMeshAsset(asset);
    return FieldResult::kApplied;
}

bool ApplyObstacle(GameObjectLine& line)
{
    auto* obstacle = dynamic_cast<NavMeshObstacle*>(line.gameObject.FindComponentExact(NavMeshObstacle::kClassId));
    if (obstacle == nullptr)
        return Fail(line.lineNumber, "obstacle= needs a NavMeshObstacle component");
    for (const auto& entry : SplitEntries(line.fields["obstacle"]))
    {
        // The number is parsed before the key is looked at, so each entry needs exactly one
        // number. A threshold below zero is stored as 0, so threshold:-2 gives 0, and carve is on
        // for any value but 0.
        float value = 0.0f;
        if (!ParseReals(entry.second, 1, &value))
            return Fail(line.lineNumber, "obstacle " + entry.first + " needs a number");
        if (entry.first == "radius")
            obstacle->SetRadius(value);
        else if (entry.first == "height")
            obstacle->SetHeight(value);
        else if (entry.first == "threshold")
            obstacle->m_MoveThreshold = value > 0.0f ? value : 0.0f;
        else if (entry.first == "carve")
            obstacle->m_Carve = value != 0.0f;
        else
            return Fail(line.lineNumber, "unknown obstacle value " + entry.first);
    }
    return true;
}

// Registers both object kinds and the obstacle field during static initialization; a false result
// skips the calls after it.
[[maybe_unused]] const bool s_NavigationRegistered =
    RegisterObjectKind<NavMesh>(ApplyNavMeshField) && RegisterObjectKind<NavMeshSettings>(ApplyNavMeshSettingsField) &&
    RegisterGameObjectFields({"obstacle"}, GameObjectStage::kPlaced, ApplyObstacle);
} // namespace
} // namespace demodata
