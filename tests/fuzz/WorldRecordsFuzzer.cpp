// Bytes as the stored record of a physics or terrain class, read as the loader reads an object
// from a file: VirtualRead, then CheckConsistency and the after-load step. The first byte
// chooses the class. The second chooses how it is woken: bit 0 from a level (mode 3) or as an
// asset (mode 1); for terrain data bit 1 has the loading thread see it first; a component is
// put on a game object of its own, active unless bit 1 is set, which first gets a body (bit 2)
// and a box collider (bit 3), as its file may hold beside it. The rest is the record. The
// objects are then destroyed, as unloading does.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Assets first; the rest are components.
const int kClasses[] = {TerrainData::kClassId,      PhysicMaterial::kClassId,    BoxCollider::kClassId,
                        SphereCollider::kClassId,   CapsuleCollider::kClassId,   MeshCollider::kClassId,
                        WheelCollider::kClassId,    CharacterController::kClassId, RaycastCollider::kClassId,
                        TerrainCollider::kClassId,  Rigidbody::kClassId,         HingeJoint::kClassId,
                        SpringJoint::kClassId,      FixedJoint::kClassId,        CharacterJoint::kClassId,
                        ConfigurableJoint::kClassId, InteractiveCloth::kClassId, SkinnedCloth::kClassId,
                        ClothRenderer::kClassId,    ConstantForce::kClassId};
constexpr size_t kRecordClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
constexpr size_t kAssetCount = 2;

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
    // References in the records resolve through the persistent manager, to nothing here.
    static PathNamePersistentManager manager(0, 2);
    SetPersistentManager(&manager);
    return true;
}

void Read(Object& object, const uint8_t* data, size_t size)
{
    MemoryCacheReader source(data, size);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size);
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

void AddBeside(GameObject& gameObject, int classId)
{
    std::string error;
    AddComponentToGameObject(gameObject, classId, nullptr, &error);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size < 2)
        return 0;
    const size_t pick = data[0] % kRecordClassCount;
    const uint8_t how = data[1];
    const int mode = (how & 1) != 0 ? 3 : 1;
    data += 2;
    size -= 2;
    if (pick < kAssetCount)
    {
        Object* object = ProduceObject(kClasses[pick], 0, 40, kCreateObjectDefault);
        if (object == nullptr)
            __builtin_trap();
        Read(*object, data, size);
        if ((how & 2) != 0)
            object->OnAfterLoadThreaded();
        object->CheckConsistency();
        object->OnAfterLoad(mode);
        // Alphamaps made for splats that had none are objects of their own, let go of with
        // the data as unloading the unused assets does.
        std::vector<int32_t> made;
        if (auto* terrain = dynamic_cast<TerrainData*>(object))
            for (const PPtr<Texture2D>& alphamap : terrain->GetSplatDatabase().GetAlphaTextures())
                made.push_back(alphamap.GetInstanceID());
        DestroyObjectNoChecks(object);
        for (int32_t id : made)
            if (Object* alphamap = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(alphamap);
        return 0;
    }
    GameObject* gameObject = CreateGameObjectWithHideFlags("Fuzz", (how & 2) == 0, 0, "Transform", nullptr);
    if (gameObject == nullptr)
        __builtin_trap();
    if ((how & 4) != 0)
        AddBeside(*gameObject, Rigidbody::kClassId);
    if ((how & 8) != 0)
        AddBeside(*gameObject, BoxCollider::kClassId);
    auto* component = dynamic_cast<Component*>(ProduceObject(kClasses[pick], 0, 40, kCreateObjectDefault));
    if (component == nullptr)
        __builtin_trap();
    Read(*component, data, size);
    // The game object's component list and the component's own reference name each other.
    gameObject->AddComponentPair(component);
    component->CheckConsistency();
    component->OnAfterLoad(mode);
    DestroyObjectImmediately(gameObject);
    return 0;
}
