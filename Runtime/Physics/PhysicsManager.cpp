/*
 * Owns the physics kit's SDK and scenes and carries the project's physics settings into them.
 * InitializeClass makes the SDK, then the scenes, and registers ResetEmptyScene, which replaces
 * the main scene after a world unload if nothing is left in it. Setters store a value in the
 * manager and pass it on when a main scene exists; OnAfterLoad sends the stored gravity, layer
 * matrix, solver count and default material again. The SDK and scene pointers are shared globals,
 * null before InitializeClass and after CleanupClass, so code that can run at such times tests
 * them first.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <memory>
#include <string>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

namespace PhysicsManagerUnit
{
using physicskit::KitMaterialDesc;
using physicskit::PhysicsKitScene;
using physicskit::PhysicsKitSDK;

std::unique_ptr<PhysicsKitSDK> g_SDK;
std::unique_ptr<PhysicsKitScene> g_MainScene;
std::unique_ptr<PhysicsKitScene> g_HoldingScene;

// The manager's default count, which bodies solve with before a manager is loaded.
constexpr int kDefaultSolverIterations = 6;

// Contact-report flags of actor groups 0, 1 and 2: none, enter and exit, enter, stay and exit.
constexpr uint32_t kGroupReportFlags[3] = {0, 6, 14};

// The holding scene is made once and kept, while the main scene is replaced on each call. The
// gravity and solver count set here are starting values that a loaded manager overwrites through
// OnAfterLoad.
void CreatePhysicsScenes()
{
    if (!g_HoldingScene)
        g_HoldingScene = std::make_unique<PhysicsKitScene>();
    g_MainScene = std::make_unique<PhysicsKitScene>();
    g_MainScene->SetGravity({0.0f, -9.81f, 0.0f});
    g_MainScene->SetSolverIterationCount(kDefaultSolverIterations);
    // A pair reports what either group asks for, as the two masks are joined with OR. Groups 1 and
    // 2 give 6 | 14 = 14, groups 0 and 1 give 6, and two actors of group 0 report nothing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g_MainScene->SetActorGroupPairFlags(i, j, kGroupReportFlags[i] | kGroupReportFlags[j]);
    g_MainScene->SetGroupCollisionFlag(3, 3, false);
    KitMaterialDesc zero;
    g_MainScene->CreateMaterial(zero);
    KitMaterialDesc frictionless;
    frictionless.flags = physicskit::kKitMaterialDisableFriction;
    g_MainScene->CreateMaterial(frictionless);
}

KitMaterialDesc FallbackDefaultMaterial()
{
    KitMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    return desc;
}

std::vector<PhysicMaterial*> LoadedMaterials()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(PhysicMaterial::kClassId, &objects, false);
    std::vector<PhysicMaterial*> materials;
    for (Object* object : objects)
        if (auto* material = dynamic_cast<PhysicMaterial*>(object))
            materials.push_back(material);
    return materials;
}
} // namespace PhysicsManagerUnit

using namespace PhysicsManagerUnit;

// Undoes the encoding of ApplyKitParameters, which stores the bounce threshold negated and the two
// sleep speeds squared. A sleep velocity of 0.5 is held as 0.25 and read back as 0.5.
void ReadKitParameters(const PhysicsKitSDK& sdk, float& bounceThreshold, float& sleepVelocity,
                       float& sleepAngularVelocity, float& maxAngularVelocity, float& minPenetration)
{
    bounceThreshold = -sdk.GetParameter(PhysicsManager::kBounceThresholdNegated);
    sleepVelocity = std::sqrt(sdk.GetParameter(PhysicsManager::kSleepVelocitySquared));
    sleepAngularVelocity = std::sqrt(sdk.GetParameter(PhysicsManager::kSleepAngularVelocitySquared));
    maxAngularVelocity = sdk.GetParameter(PhysicsManager::kMaxAngularVelocity);
    minPenetration = sdk.GetParameter(PhysicsManager::kMinPenetrationForPenalty);
}

// Asked for by every collider and body on each transform change: the slot's class decides,
// without a cast through the hierarchy.
PhysicsManager* GetPhysicsManager()
{
    Object* object = GetManagerFromTable(kPhysicsManager);
    return object != nullptr && object->GetClassIdOfInstance() == PhysicsManager::kClassId
               ? static_cast<PhysicsManager*>(object)
               : nullptr;
}
PhysicsKitSDK* GetPhysicsSDK() { return g_SDK.get(); }
PhysicsKitScene* GetPhysicsKitScene() { return g_MainScene.get(); }
PhysicsKitScene* GetHoldingScene() { return g_HoldingScene.get(); }

Vector3f GetPhysicsGravity()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        return manager->GetGravity();
    if (g_MainScene)
    {
        const physicskit::KitVec3 g = g_MainScene->GetGravity();
        return Vector3f(g.x, g.y, g.z);
    }
    return Vector3f(0.0f, 0.0f, 0.0f);
}

PhysicsManager::PhysicsManager(MemoryLabel label, int mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f, 0.0f), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    if (g_SDK)
    {
        g_SDK->SetParameter(kMinPenetrationForPenalty, 0.01f);
        g_SDK->SetParameter(8, 1.0f);
        g_SDK->SetParameter(73, 0.01f);
    }
}

void PhysicsManager::SetDefaultValues()
{
    GlobalGameManager::SetDefaultValues();
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterations;
    m_MinPenetrationForPenalty = 0.01f;
    if (g_SDK)
        g_SDK->SetParameter(kMinPenetrationForPenalty, 0.01f);
    ApplySolverIterationCount();
}

// Only the manager in the global table may change the scene's count, so another PhysicsManager
// object leaves it alone. The value is clamped on its way to the kit, while the field keeps what
// was stored.
void PhysicsManager::ApplySolverIterationCount() const
{
    if (g_MainScene && GetManagerFromTable(kPhysicsManager) == this)
        g_MainScene->SetSolverIterationCount(ClampSolverIterations(m_SolverIterationCount));
}

void PhysicsManager::OnAfterLoad(int mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    PadLayerCollisionMatrix();
    if (!g_SDK)
        return;
    SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    ApplySolverIterationCount();
    if (GetManagerFromTable(kPhysicsManager) == this)
        UpdateDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (g_MainScene)
        g_MainScene->SetGravity({gravity.x, gravity.y, gravity.z});
}

// Rows missing from shorter data are added with all bits set. Methods that index the rows call
// this first.
void PhysicsManager::PadLayerCollisionMatrix()
{
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

void PhysicsManager::ApplyKitParameters()
{
    if (!g_SDK)
        return;
    g_SDK->SetParameter(kBounceThresholdNegated, -m_BounceThreshold);
    g_SDK->SetParameter(kSleepVelocitySquared, m_SleepVelocity * m_SleepVelocity);
    g_SDK->SetParameter(kSleepAngularVelocitySquared, m_SleepAngularVelocity * m_SleepAngularVelocity);
    g_SDK->SetParameter(kMaxAngularVelocity, m_MaxAngularVelocity);
    g_SDK->SetParameter(kMinPenetrationForPenalty, m_MinPenetrationForPenalty);
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    PadLayerCollisionMatrix();
    if (!g_MainScene)
        return;
    // The kit gets each pair once, from the upper triangle: layers 2 and 5 are decided by bit 5 of
    // row 2, and bit 2 of row 5 is not looked at.
    for (int i = 0; i < kLayerCount; ++i)
    {
        for (int j = i; j < kLayerCount; ++j)
        {
            g_MainScene->SetGroupCollisionFlag(i, j, ((m_LayerCollisionMatrix[i] >> j) & 1u) != 0);
        }
    }
}

// Layer numbers wrap to 0..31, so 33 means layer 1 and no shift runs past the row's bits. For
// layers 8 and 10, bit 10 of row 8 and bit 8 of row 10 change together, which keeps the pair
// symmetric.
void PhysicsManager::SetLayerCollision(int a, int b, bool collide)
{
    PadLayerCollisionMatrix();
    const unsigned i = static_cast<unsigned>(a) & 31u;
    const unsigned j = static_cast<unsigned>(b) & 31u;
    if (collide)
    {
        m_LayerCollisionMatrix[i] |= 1u << j;
        m_LayerCollisionMatrix[j] |= 1u << i;
    }
    else
    {
        m_LayerCollisionMatrix[i] &= ~(1u << j);
        m_LayerCollisionMatrix[j] &= ~(1u << i);
    }
    if (g_MainScene)
        g_MainScene->SetGroupCollisionFlag(static_cast<int>(i), static_cast<int>(j), collide);
}

void PhysicsManager::SetDefaultMaterialReference(int32_t instanceID)
{
    m_DefaultMaterial.instanceID = instanceID;
    UpdateDefaultMaterial();
}

void PhysicsManager::UpdateDefaultMaterial()
{
    m_DefaultMaterialCache = dynamic_cast<PhysicMaterial*>(FindObjectByInstanceId(m_DefaultMaterial.instanceID));
    if (!g_MainScene)
        return;
    if (m_DefaultMaterialCache != nullptr)
    {
        // MirrorToDefaultMaterial copies from the material's own kit slot, so one is made first if
        // it is missing; without it the default would keep its old settings.
        if (!m_DefaultMaterialCache->HasKitMaterial())
            m_DefaultMaterialCache->OnAfterLoad(0);
        m_DefaultMaterialCache->MirrorToDefaultMaterial();
    }
    else
    {
        g_MainScene->LoadMaterial(0, FallbackDefaultMaterial());
    }
}

namespace
{
// The kit's memory is the engine's, under the physics label.
constexpr MemoryLabel kPhysicsKitMemoryLabel = 27;

void* AllocatePhysicsKitMemory(size_t size)
{
    return AllocateWithLabel(size, 16, kPhysicsKitMemoryLabel, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreePhysicsKitMemory(void* block) { FreeWithLabel(block, kPhysicsKitMemoryLabel); }

const physicskit::KitAllocator kPhysicsKitAllocator{&AllocatePhysicsKitMemory, &FreePhysicsKitMemory};

// The kit's messages go to the engine's log at their level.
void PhysicsKitOutput(physicskit::KitMessageLevel level, const char* message)
{
    switch (level)
    {
    case physicskit::KitMessageLevel::Error:
        ErrorString(message);
        break;
    case physicskit::KitMessageLevel::Warning:
        WarningString(message);
        break;
    default:
        LogString(message);
        break;
    }
}
} // namespace

void PhysicsManager::InitializeClass()
{
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    g_SDK = PhysicsKitSDK::Create(PhysicsKitSDK::kVersion, &kPhysicsKitAllocator, &PhysicsKitOutput);
    if (!g_SDK)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    g_SDK->SetParameter(98, 0.0f);
    CreatePhysicsScenes();
    g_MainScene->LoadMaterial(0, FallbackDefaultMaterial());
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Register(&PhysicsManager::ResetEmptyScene);
}

void PhysicsManager::CleanupClass()
{
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Unregister(&PhysicsManager::ResetEmptyScene);
    if (!g_SDK)
        return;
    // Materials can outlive the scene, so they drop their slots first; a later
    // CleanupBeforeDestroy then has nothing to release. The scenes go before the SDK they were
    // made under.
    for (PhysicMaterial* material : LoadedMaterials())
        material->SetKitMaterial(-1, false);
    g_MainScene.reset();
    g_HoldingScene.reset();
    g_SDK.reset();
    // Blocks still out (other scenes) keep their way back; new ones come from the C heap.
    physicskit::SetKitAllocator(nullptr);
    physicskit::SetKitOutputStream(nullptr);
}

// A fresh scene can give materials new indices, which shapes holding old ones would not follow, so
// nothing happens while an actor or static shape remains. Otherwise material settings are saved,
// the scene is replaced, and the materials get slots in the new one.
void PhysicsManager::ResetEmptyScene()
{
    if (!g_SDK || !g_MainScene || g_MainScene->GetActorCount() != 0 || g_MainScene->GetStaticShapeCount() != 0)
        return;
    std::vector<PhysicMaterial*> materials = LoadedMaterials();
    std::vector<KitMaterialDesc> saved(materials.size());
    for (size_t k = 0; k < materials.size(); ++k)
    {
        // The kit's copy is preferred because it also holds the friction direction, which
        // BuildKitDesc leaves out. The fields serve when there is no slot to read.
        if (!materials[k]->HasKitMaterial() || !g_MainScene->SaveMaterial(materials[k]->GetMaterialIndex(), saved[k]))
            saved[k] = materials[k]->BuildKitDesc();
        materials[k]->SetKitMaterial(-1, false);
    }
    // Freeing the old scene first keeps two main scenes from existing at once, as the assignment
    // in CreatePhysicsScenes builds the new one before dropping the old.
    g_MainScene.reset();
    CreatePhysicsScenes();
    g_MainScene->LoadMaterial(0, FallbackDefaultMaterial());
    for (size_t k = 0; k < materials.size(); ++k)
    {
        const int index = g_MainScene->CreateMaterial(saved[k]);
        if (index < 0)
        {
            ErrorString(std::string("Invalid physics material ") + materials[k]->GetName());
            materials[k]->SetKitMaterial(0, false);
        }
        else
        {
            materials[k]->SetKitMaterial(index, true);
        }
        // Loads the current fields over the saved settings, or tries once more to make a slot for
        // a material that failed above.
        materials[k]->OnAfterLoad(0);
    }
    // The new scene has only starting values, so the manager sends its settings again. It runs
    // after the materials so that the default one can already have a slot to mirror.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->OnAfterLoad(0);
}
