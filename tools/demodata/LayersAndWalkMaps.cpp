// The layer names of the game and the walk maps of its floors:
//   TagManager layers=<layer>:<name>;...
//     names user layers 8 to 31 (a scene's layer= may then give the name);
//   WalkMap file=<path> floor=<game object> [blocked=<game object>,...]
//     writes the walkable-area bitmap the game's "movemap" module loads: one cell per world
//     unit, centred on the origin; a cell is walkable when it lies wholly on the floor's box
//     (its transform's position and scale on the ground plane) and touches none of the
//     blocked objects' boxes. The path is relative to the folder that holds the Data folder
//     (the build packs it from there).
#include <algorithm>
#include <cmath>

#include "QuarnEngine/Quarn/SkillCollision/MoveMap.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
constexpr int32_t kFirstUserLayer = 8;
// A larger floor is a typing error, not a map (a 4096 x 4096 map is 2 MB).
constexpr float kMaxHalfExtent = 2048.0f;

FieldResult ApplyTagManagerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "layers")
        return Refuse(line.lineNumber, "unknown TagManager field " + key);
    for (const auto& [number, name] : SplitEntries(value))
    {
        int32_t layer = -1;
        if (!ParseWholeNumber(number, layer) || layer < kFirstUserLayer || layer >= kLayerCount)
            return Refuse(line.lineNumber, "a named layer must be 8 to 31, not \"" + number + "\"");
        if (name.empty())
            return Refuse(line.lineNumber, "layer " + number + " needs a name");
        if (!LayerIndexToName(static_cast<uint32_t>(layer)).empty())
            return Refuse(line.lineNumber, "layer " + number + " is named twice");
        if (LookupLayerIndex(name) >= 0)
            return Refuse(line.lineNumber, "the layer name " + name + " is taken");
        RegisterLayer(layer, name);
    }
    return FieldResult::kApplied;
}

struct GroundBox
{
    float minX, maxX, minZ, maxZ;
};

bool BoxOf(const Builder& builder, const std::string& name, GroundBox& box, int lineNumber)
{
    GameObject* gameObject = FindNamed<GameObject>(builder, name);
    Transform* transform = gameObject ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return Fail(lineNumber, "WalkMap names unknown game object " + name);
    const Vector3f centre = transform->GetPosition();
    const Vector3f scale = transform->GetWorldScaleLossy();
    const float halfX = std::fabs(scale.x) * 0.5f, halfZ = std::fabs(scale.z) * 0.5f;
    box = GroundBox{centre.x - halfX, centre.x + halfX, centre.z - halfZ, centre.z + halfZ};
    return true;
}

// Relative, without "." or ".." parts: the map stays under the build's folder.
bool IsPlainRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

bool WriteWalkMap(const Builder& builder, const std::string& file, const std::string& floorName,
                  const std::vector<std::string>& blockedNames, int lineNumber)
{
    GroundBox floor{};
    if (!BoxOf(builder, floorName, floor, lineNumber))
        return false;
    std::vector<GroundBox> blocked(blockedNames.size());
    for (size_t i = 0; i < blockedNames.size(); ++i)
        if (!BoxOf(builder, blockedNames[i], blocked[i], lineNumber))
            return false;
    const float half = std::max({std::fabs(floor.minX), std::fabs(floor.maxX), std::fabs(floor.minZ), std::fabs(floor.maxZ)});
    if (!(half <= kMaxHalfExtent))
        return Fail(lineNumber, "WalkMap's floor reaches beyond 2048 units from the origin");
    // The reader centres columns at bytesPerRow * 4 and rows at rows / 2.
    const int32_t bytesPerRow = std::max(1, static_cast<int32_t>(std::ceil(half / 4.0f)));
    const int32_t rows = bytesPerRow * 8;
    AutoMove::CBitImage* image = MoveMap_Create(bytesPerRow * 8, rows);
    if (image == nullptr)
        return Fail(lineNumber, "WalkMap cannot make its map");
    const int32_t columnOffset = bytesPerRow * 4, rowOffset = rows / 2;
    int32_t walkable = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < bytesPerRow * 8; ++c)
        {
            const float x0 = static_cast<float>(c - columnOffset), z0 = static_cast<float>(r - rowOffset);
            bool open = x0 >= floor.minX && x0 + 1.0f <= floor.maxX && z0 >= floor.minZ && z0 + 1.0f <= floor.maxZ;
            for (const GroundBox& b : blocked)
                if (open && x0 < b.maxX && x0 + 1.0f > b.minX && z0 < b.maxZ && z0 + 1.0f > b.minZ)
                    open = false;
            if (open)
            {
                MoveMap_SetBit(image, c, r, 1);
                ++walkable;
            }
        }
    const std::string path = AppendPathName(builder.recordFolder, file);
    const bool written = walkable > 0 && CreateDirectoryRecursive(DeleteLastPathNameComponent(path)) &&
                         MoveMap_Save(image, path.c_str());
    MoveMap_Free(image);
    if (walkable == 0)
        return Fail(lineNumber, "WalkMap's floor " + floorName + " covers no whole cell");
    if (!written)
        return Fail(lineNumber, "cannot write the walk map " + path);
    return true;
}

bool ReadWalkMapLine(Builder& builder, const std::string&, std::map<std::string, std::string>& fields, int lineNumber)
{
    for (const auto& field : fields)
        if (field.first != "file" && field.first != "floor" && field.first != "blocked")
            return Fail(lineNumber, "unknown WalkMap field " + field.first);
    const std::string file = fields["file"], floor = fields["floor"];
    if (!IsPlainRelativePath(file))
        return Fail(lineNumber, "WalkMap needs file=<relative path> without . or .. parts");
    if (floor.empty())
        return Fail(lineNumber, "WalkMap needs floor=<game object>");
    const std::vector<std::string> blocked = fields.count("blocked") ? SplitList(fields["blocked"]) : std::vector<std::string>();
    builder.Defer([&builder, file, floor, blocked, lineNumber]() {
        return WriteWalkMap(builder, file, floor, blocked, lineNumber);
    });
    return true;
}

[[maybe_unused]] const bool s_LayersAndWalkMapsRegistered =
    RegisterObjectKind<TagManager>(ApplyTagManagerField) && RegisterLineKeyword("WalkMap", ReadWalkMapLine);
} // namespace
} // namespace demodata
