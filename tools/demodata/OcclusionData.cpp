// A level's occlusion data:
//   SceneSettings occluders=<game object>,...
// Each named game object (a line before this one, drawn by a MeshRenderer with the cube mesh
// and turned only by whole quarter turns, so that its world bounds are solid) becomes a static
// renderer of the level and its world bounds an occluder box: the player culls what lies wholly
// behind it. One cell holds every place a camera can be and sees every static renderer.
#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/OcclusionClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "platform/occlusionkit/OcclusionKit.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// The cell's half size: far beyond any level's reach.
constexpr float kCellReach = 1.0e6f;

// Whether the matrix's linear part maps each axis onto one axis: a box stays a box.
bool KeepsBoxesAxisAligned(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        int major = 0;
        for (int row = 1; row < 3; ++row)
            if (std::fabs(m.Get(row, column)) > std::fabs(m.Get(major, column)))
                major = row;
        const float size = std::fabs(m.Get(major, column));
        for (int row = 0; row < 3; ++row)
            if (row != major && std::fabs(m.Get(row, column)) > 1e-5f * size)
                return false;
    }
    return true;
}

FieldResult ApplySceneSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "occluders")
        return Refuse(line.lineNumber, "unknown SceneSettings field " + key);
    auto* settings = &static_cast<SceneSettings&>(line.object);
    const std::vector<std::string> names = SplitList(value);
    if (names.empty())
        return Refuse(line.lineNumber, "occluders= names no game object");
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    builder.Defer([&builder, settings, names, lineNumber]() {
        occlusionkit::DataDescription description;
        occlusionkit::CellDescription cell;
        cell.bounds = {{-kCellReach, -kCellReach, -kCellReach}, {kCellReach, kCellReach, kCellReach}};
        for (const std::string& name : names)
        {
            GameObject* gameObject = FindNamed<GameObject>(builder, name);
            if (gameObject == nullptr)
                return Fail(lineNumber, "occluder " + name + " is not a game object");
            auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
            auto* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId));
            Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
            if (renderer == nullptr || mesh == nullptr || std::string(mesh->GetName()) != "Cube.fbx")
                return Fail(lineNumber, "occluder " + name +
                                            " needs a renderer of the cube mesh (Cube.fbx), on a line before this one");
            auto* transform = dynamic_cast<Transform*>(gameObject->GetTransform());
            const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
            if (!KeepsBoxesAxisAligned(toWorld))
                return Fail(lineNumber, "occluder " + name + " is turned off the axes: its bounds would not be solid");
            const AABB bounds = TransformAABB(mesh->GetLocalAABB(), toWorld);
            const Vector3f minimum = bounds.m_Center - bounds.m_Extent;
            const Vector3f maximum = bounds.m_Center + bounds.m_Extent;
            const int32_t index = static_cast<int32_t>(description.staticObjectIndices.size());
            description.staticObjectIndices.push_back(static_cast<uint32_t>(index));
            cell.visible.push_back(index);
            description.occluders.push_back({{minimum.x, minimum.y, minimum.z}, {maximum.x, maximum.y, maximum.z}});
            settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(renderer->GetInstanceID()));
        }
        description.cells.push_back(cell);
        settings->SetOcclusionBytes(occlusionkit::Encode(description));
        if (settings->GetOcclusionData() == nullptr)
            return Fail(lineNumber, "the occlusion data does not load back");
        return true;
    });
    return FieldResult::kApplied;
}

[[maybe_unused]] const bool s_OcclusionDataRegistered = RegisterObjectKind<SceneSettings>(ApplySceneSettingsField);
} // namespace
} // namespace demodata
