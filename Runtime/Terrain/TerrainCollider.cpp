/*
 * Builds the physics shapes of a terrain and keeps them in step with loading, enabling, movement
 * and changes of data. Create clears what was there, has the base collider make the height field
 * that DescribeShape describes, enters this collider in the heightmap's list and then adds the
 * tree capsules. The base class knows only the one height-field shape, so the capsules are tracked
 * here along with the scene that holds them. The link is remembered by the instance ID of the data
 * and must be undone whenever the shape goes.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsHeightField.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

TerrainCollider::~TerrainCollider()
{
    // The base destructor releases only the height field's shape.
    ReleaseTreeShapes();
    // The heightmap was given this object's address, which must not stay in its list after
    // destruction.
    Unlink();
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(m_TerrainData.instanceID), TerrainData::kClassId));
}

// Teardown paths may call this more than once; the ID of 0 makes the later calls do nothing.
void TerrainCollider::Unlink()
{
    if (m_LinkedTerrainData == 0)
        return;
    // Looks up the data that was linked, not m_TerrainData, which SetTerrainData may already have
    // pointed elsewhere. If that object is gone, only the ID is cleared.
    auto* data = static_cast<TerrainData*>(ObjectIfDerived(InstanceIdToObject(m_LinkedTerrainData), TerrainData::kClassId));
    if (data != nullptr)
        data->GetHeightmap().UnlinkCollider(this);
    m_LinkedTerrainData = 0;
}

void TerrainCollider::ReleaseEverything()
{
    DestroyShape();
    Unlink();
}

// Returns false, with nothing to build, while the data, the terrain manager or the kit's height
// field is missing.
bool TerrainCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrain = GetTerrainManagerInterface();
    if (data == nullptr || terrain == nullptr)
        return false;
    auto* field = static_cast<PhysicsHeightField*>(terrain->GetHeightField(data));
    if (field == nullptr || field->kit == nullptr)
        return false;
    const Vector3f size = terrain->GetTerrainSize(data);
    // Kept for TexCoordAtPoint, which relies on the size found when the shape was last described.
    m_InverseTerrainSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f& scale = data->GetHeightmap().GetScale();
    auto shape = std::make_shared<physicskit::KitHeightFieldShape>();
    shape->field = field->kit;
    // Scaled so that a sample of kMaxHeight comes to scale.y.
    shape->heightScale = scale.y / Heightmap::kMaxHeight;
    shape->rowScale = scale.x;
    shape->columnScale = scale.z;
    // Only the bits above the lowest seven go here: an index of 300 gives 2.
    shape->materialIndexHighBits = terrain->GetMaterialIndex(data) >> 7;
    desc.kind = physicskit::KitShapeKind::HeightField;
    desc.heightField = shape;
    GameObject* owner = GetGameObject();
    auto* transform = owner != nullptr ? static_cast<Transform*>(owner->GetTransform()) : nullptr;
    position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void TerrainCollider::Create() { Create(nullptr); }

// With the corner at x 100 and a terrain 500 wide, a point at x 225 gives 0.25. Nothing is
// clamped, so a point beyond the edge gives a value outside 0 to 1. Until a shape has been
// described the inverse size is 1 and the result is the plain distance from the corner.
bool TerrainCollider::TexCoordAtPoint(const Vector3f& point, Vector2f& uv)
{
    GameObject* owner = GetGameObject();
    auto* transform = owner != nullptr ? static_cast<Transform*>(owner->GetTransform()) : nullptr;
    const Vector3f corner = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    uv = Vector2f((point.x - corner.x) * m_InverseTerrainSize.x, (point.z - corner.z) * m_InverseTerrainSize.z);
    return true;
}

void TerrainCollider::Create(const void*)
{
    // Comes first so that the old link and capsules are gone before new ones are made.
    ReleaseEverything();
    // The qualified call is needed: a plain Create() would lead back into this function without
    // end.
    Collider::Create();
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrain = GetTerrainManagerInterface();
    if (data == nullptr || terrain == nullptr || terrain->GetHeightField(data) == nullptr)
        return;
    if (HasShape())
    {
        data->GetHeightmap().LinkCollider(this);
        // Remembers which data holds the link, so that Unlink still finds it after the reference
        // has changed.
        m_LinkedTerrainData = data->GetInstanceID();
    }
    // Trees stand even where the height field's own shape could not be made.
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

// Also run when the terrain moves, so it replaces the capsules of an earlier run instead of adding
// to them.
void TerrainCollider::CreateTreeColliders()
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrain = GetTerrainManagerInterface();
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    GameObject* owner = GetGameObject();
    if (data == nullptr || terrain == nullptr || scene == nullptr || owner == nullptr)
        return;
    ReleaseTreeShapes();
    TreeDatabase& trees = data->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetPrototypes();
    const int material = GetMaterialIndex();
    const uint32_t mask = owner->GetSupportedMessages();
    // Bit 0 takes precedence over bit 1: masks 1 and 3 give 2, mask 2 gives 1, and a mask with
    // neither bit gives 0.
    const int actorGroup = (mask & 1u) != 0 ? 2 : ((mask & 2u) != 0 ? 1 : 0);
    auto* transform = static_cast<Transform*>(owner->GetTransform());
    const Vector3f origin = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f size = terrain->GetTerrainSize(data);
    constexpr float kSmallest = 1e-5f;
    // Set after the release above, which clears it, and before the first capsule, so that a
    // failure midway can still release those already made.
    m_TreeScene = scene;
    for (const TreeInstance& tree : trees.GetInstances())
    {
        if (tree.index < 0 || static_cast<size_t>(tree.index) >= prototypes.size())
            continue;
        GameObject* prefab = prototypes[static_cast<size_t>(tree.index)].prefab.Get();
        auto* capsule = prefab != nullptr ? dynamic_cast<CapsuleCollider*>(
                                                prefab->FindComponentDerived(CapsuleCollider::kClassId))
                                          : nullptr;
        // Skipped trees leave no entry, so a position in m_TreeShapes is not an index into the
        // tree instances.
        if (capsule == nullptr)
            continue;
        const float w = tree.widthScale;
        const float h = tree.heightScale;
        // The prefab's rotation and the capsule's direction are not used: trees stand upright.
        const float scaledRadius = std::fabs(w) * capsule->GetRadius();
        // The straight part between the caps. Radius 0.5 and height 4 with scales 2 and 1.5 give a
        // scaled radius of 1 and a height of 6, leaving 4. Where the caps alone exceed the height
        // the difference is negative and is raised to kSmallest, so the capsule is nearly a
        // sphere.
        const float cylinder =
            std::max(std::max(std::fabs(capsule->GetHeight() * h), kSmallest) - 2.0f * scaledRadius, kSmallest);
        const float radius = std::max(scaledRadius, kSmallest);
        physicskit::KitShapeDesc desc;
        desc.kind = physicskit::KitShapeKind::Capsule;
        desc.radius = radius;
        // The kit's capsule length takes in both caps.
        desc.height = cylinder + 2.0f * radius;
        desc.axis = 1;
        const Vector3f& center = capsule->GetCenter();
        // Tree positions are fractions of the terrain size, while the capsule's centre is scaled
        // like the tree. With the origin at 100, a size of 1000, a position of 0.25, a centre of
        // 0.2 and a width scale of 2, x is 100 + 250 + 0.4 = 350.4.
        const Vector3f position(origin.x + size.x * tree.position.x + center.x * w,
                                origin.y + size.y * tree.position.y + center.y * h,
                                origin.z + size.z * tree.position.z + center.z * w);
        physicskit::KitRefusal refusal = physicskit::KitRefusal::None;
        // The layer comes from the tree's prefab, but the instance ID is this collider's.
        const int32_t shape = scene->CreateShape(desc, {position.x, position.y, position.z}, {0, 0, 0, 1},
                                                 static_cast<int>(prefab->GetLayer() & 31u), GetInstanceID(), 0,
                                                 material, physicskit::kNoKitActor, &refusal);
        if (shape == physicskit::kNoKitShape)
        {
            ErrorStringObject("Could not create tree colliders. Maybe there are more Trees then the physics kit can "
                              "handle?",
                              GetInstanceID());
            // Only the trees are given up; the height field stays.
            ReleaseTreeShapes();
            return;
        }
        scene->SetStaticShapeActorGroup(shape, actorGroup);
        m_TreeShapes.push_back(shape);
    }
}

void TerrainCollider::ReleaseTreeShapes()
{
    // Shapes of a scene that has since been replaced went with it.
    if (m_TreeScene != nullptr && m_TreeScene == GetPhysicsKitScene())
        for (int32_t shape : m_TreeShapes)
            m_TreeScene->ReleaseShape(shape);
    // The numbers are dropped even when the scene has changed, since they mean nothing in another
    // one.
    m_TreeShapes.clear();
    m_TreeScene = nullptr;
}

void TerrainCollider::DestroyShape()
{
    Collider::DestroyShape();
    ReleaseTreeShapes();
    Unlink();
}

// An inactive collider must not stay in the heightmap's list.
void TerrainCollider::Deactivate(int operation)
{
    Collider::Deactivate(operation);
    Unlink();
}

// Only disabling is handled here, since Create makes the link again together with the shape.
void TerrainCollider::SetEnabled(bool enabled)
{
    Collider::SetEnabled(enabled);
    if (!enabled)
        Unlink();
}

// The tree test uses the unmasked flags and rebuilds only where capsules already stand, so a move
// never creates the first ones.
void TerrainCollider::TransformChanged(int flags)
{
    // The terrain ignores its transform's rotation and scale: only the position moves it.
    Collider::TransformChanged(flags & ~8);
    // Each tree's capsule stands where the terrain put it: a moved terrain takes its trees along.
    if ((flags & 1) != 0 && !m_TreeShapes.empty())
        CreateTreeColliders();
}

void TerrainCollider::SetTerrainData(int32_t instanceID)
{
    if (instanceID == m_TerrainData.instanceID)
        return;
    // Changed before the rebuild, so that Create reads the new data while Unlink still leaves the
    // old through its remembered ID.
    m_TerrainData.instanceID = instanceID;
    GameObject* owner = GetGameObject();
    // A disabled or inactive collider keeps no shape: it is built when the collider is enabled.
    if (owner != nullptr && owner->IsActive() && GetEnabled())
        Create(nullptr);
    else
        ReleaseEverything();
}

void TerrainCollider::OnTerrainChanged(int flags)
{
    // Other changes are ignored here. The data sends this flag from its destructor body, while its
    // heightmap member still exists.
    if (flags == kTerrainWillBeDestroyed)
        ReleaseEverything();
}

namespace
{
void OnTerrainColliderTerrainChanged(void* receiver, int, MessageData& data)
{
    // The receiver arrives untyped, so it is read as an Object first and its class is checked
    // before it is used as a collider.
    auto* collider = static_cast<TerrainCollider*>(ObjectIfDerived(static_cast<Object*>(receiver), TerrainCollider::kClassId));
    if (collider != nullptr)
        collider->OnTerrainChanged(data.data.intValue);
}
} // namespace

// Registered with an int parameter, to match the flags that TerrainData sends and the handler
// reads as intValue.
void RegisterTerrainColliderMessages()
{
    RegisterMessageHandler(TerrainCollider::kClassId, kTerrainChanged, &OnTerrainColliderTerrainChanged,
                           kMessageParameterInt);
}
