// The built-in classes of this build: identifier, base, name, abstract mark and the
// module that registers them. Classes whose own code lives in later units are
// registered here with a placeholder of their nearest implemented base, so that
// they can be produced, named and stored; a unit that brings the real class
// registers it with AddClassRegistration before RegisterAllClasses runs, and its
// placeholder row is then skipped.
#include "Runtime/Objects/ClassRegistry.h"

#include <cstddef>

#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
// A registered class whose own code is not here yet: its base's state and walk, its own identifier.
template <int ClassId, class Base>
class ClassPlaceholder : public Base
{
public:
    ClassPlaceholder(MemoryLabel label, int mode) : Base(label, mode) {}
    int GetClassIdOfInstance() const override { return ClassId; }
};

enum ClassModule
{
    kCoreModule = 0,
    kNavigationModule,
    kAnimationModule,
    kPhysicsModule,
    kTerrainModule,
    kPhysics2DModule,
    kAudioModule,
    kCanvasModule,
    kModuleCount
};

struct BuiltinClass
{
    int classId;
    int baseClassId;
    const char* name;
    bool isAbstract;
    int module;
    ObjectFactory factory;
    size_t size;
    ClassCallback registerFunction;
    ClassCallback initFunction;
    ClassCallback cleanupFunction;
    bool isPlaceholder;
};

template <int ClassId>
void RegisterBuiltinClass();

#define REAL_CLASS(id, base, name, Class, module)                                                        \
    {id, base, name, false, module, &ProduceObjectOf<Class>, sizeof(Class), &RegisterBuiltinClass<id>, nullptr, \
     nullptr, false}
#define ABSTRACT_CLASS(id, base, name, Class, module) \
    {id, base, name, true, module, nullptr, sizeof(Class), &RegisterBuiltinClass<id>, nullptr, nullptr, false}
#define PLACEHOLDER_CLASS(id, base, name, Class, module)                                                              \
    {id, base, name, false, module, &ProduceObjectOf<ClassPlaceholder<id, Class>>, sizeof(ClassPlaceholder<id, Class>), \
     &RegisterBuiltinClass<id>, nullptr, nullptr, true}

const BuiltinClass kBuiltinClasses[] = {
    REAL_CLASS(1, 18, "GameObject", GameObject, 0),
    REAL_CLASS(2, 18, "Component", Component, 0),
    ABSTRACT_CLASS(3, 9, "LevelGameManager", LevelGameManager, 0),
    PLACEHOLDER_CLASS(4, 2, "Transform", Component, 0),
    PLACEHOLDER_CLASS(5, 6, "TimeManager", GlobalGameManager, 0),
    ABSTRACT_CLASS(6, 9, "GlobalGameManager", GlobalGameManager, 0),
    ABSTRACT_CLASS(8, 2, "Behaviour", Component, 0),
    ABSTRACT_CLASS(9, 0, "GameManager", GameManager, 0),
    PLACEHOLDER_CLASS(11, 6, "AudioManager", GlobalGameManager, 6),
    PLACEHOLDER_CLASS(12, 2, "ParticleAnimator", Component, 0),
    PLACEHOLDER_CLASS(13, 6, "InputManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(15, 88, "EllipsoidParticleEmitter", Component, 0),
    PLACEHOLDER_CLASS(17, 2, "Pipeline", Component, 0),
    REAL_CLASS(18, 0, "EditorExtension", EditorExtension, 0),
    PLACEHOLDER_CLASS(19, 6, "Physics2DSettings", GlobalGameManager, 5),
    PLACEHOLDER_CLASS(20, 8, "Camera", Component, 0),
    PLACEHOLDER_CLASS(21, 130, "Material", NamedObject, 0),
    PLACEHOLDER_CLASS(23, 25, "MeshRenderer", Component, 0),
    ABSTRACT_CLASS(25, 2, "Renderer", Component, 0),
    PLACEHOLDER_CLASS(26, 25, "ParticleRenderer", Component, 0),
    ABSTRACT_CLASS(27, 130, "Texture", NamedObject, 0),
    PLACEHOLDER_CLASS(28, 27, "Texture2D", NamedObject, 0),
    PLACEHOLDER_CLASS(29, 3, "SceneSettings", LevelGameManager, 0),
    PLACEHOLDER_CLASS(30, 6, "GraphicsSettings", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(33, 2, "MeshFilter", Component, 0),
    PLACEHOLDER_CLASS(41, 2, "OcclusionPortal", Component, 0),
    PLACEHOLDER_CLASS(43, 130, "Mesh", NamedObject, 0),
    PLACEHOLDER_CLASS(45, 8, "Skybox", Component, 0),
    PLACEHOLDER_CLASS(47, 6, "QualitySettings", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(48, 49, "Shader", NamedObject, 0),
    PLACEHOLDER_CLASS(49, 130, "TextAsset", NamedObject, 0),
    PLACEHOLDER_CLASS(50, 2, "Rigidbody2D", Component, 5),
    ABSTRACT_CLASS(53, 8, "Collider2D", Component, 5),
    PLACEHOLDER_CLASS(54, 2, "Rigidbody", Component, 3),
    PLACEHOLDER_CLASS(55, 6, "PhysicsManager", GlobalGameManager, 3),
    ABSTRACT_CLASS(56, 2, "Collider", Component, 3),
    ABSTRACT_CLASS(57, 2, "Joint", Component, 3),
    PLACEHOLDER_CLASS(58, 53, "CircleCollider2D", Component, 5),
    PLACEHOLDER_CLASS(59, 57, "HingeJoint", Component, 3),
    PLACEHOLDER_CLASS(60, 69, "PolygonCollider2D", Component, 5),
    PLACEHOLDER_CLASS(61, 53, "BoxCollider2D", Component, 5),
    PLACEHOLDER_CLASS(62, 130, "PhysicsMaterial2D", NamedObject, 5),
    PLACEHOLDER_CLASS(64, 56, "MeshCollider", Component, 3),
    PLACEHOLDER_CLASS(65, 56, "BoxCollider", Component, 3),
    PLACEHOLDER_CLASS(68, 53, "EdgeCollider2D", Component, 5),
    ABSTRACT_CLASS(69, 53, "PolygonColliderBase2D", Component, 5),
    PLACEHOLDER_CLASS(72, 130, "ComputeShader", NamedObject, 0),
    PLACEHOLDER_CLASS(74, 207, "AnimationClip", NamedObject, 2),
    PLACEHOLDER_CLASS(75, 8, "ConstantForce", Component, 3),
    PLACEHOLDER_CLASS(76, 2, "WorldParticleCollider", Component, 0),
    PLACEHOLDER_CLASS(78, 6, "TagManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(81, 180, "AudioListener", Component, 6),
    PLACEHOLDER_CLASS(82, 180, "AudioSource", Component, 6),
    PLACEHOLDER_CLASS(83, 130, "AudioClip", NamedObject, 6),
    PLACEHOLDER_CLASS(84, 27, "RenderTexture", NamedObject, 0),
    PLACEHOLDER_CLASS(87, 88, "MeshParticleEmitter", Component, 0),
    ABSTRACT_CLASS(88, 2, "ParticleEmitter", Component, 0),
    PLACEHOLDER_CLASS(89, 28, "Cubemap", NamedObject, 0),
    PLACEHOLDER_CLASS(90, 130, "Avatar", NamedObject, 2),
    PLACEHOLDER_CLASS(91, 93, "AnimatorController", NamedObject, 2),
    PLACEHOLDER_CLASS(92, 8, "GUILayer", Component, 0),
    ABSTRACT_CLASS(93, 130, "RuntimeAnimatorController", NamedObject, 2),
    PLACEHOLDER_CLASS(94, 6, "ScriptMapper", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(95, 8, "Animator", Component, 2),
    PLACEHOLDER_CLASS(96, 25, "TrailRenderer", Component, 0),
    PLACEHOLDER_CLASS(98, 6, "DelayedCallManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(102, 2, "TextMesh", Component, 0),
    PLACEHOLDER_CLASS(104, 3, "RenderSettings", LevelGameManager, 0),
    PLACEHOLDER_CLASS(108, 8, "Light", Component, 0),
    PLACEHOLDER_CLASS(109, 49, "ShaderProgramAsset", NamedObject, 0),
    PLACEHOLDER_CLASS(111, 8, "Animation", Component, 2),
    PLACEHOLDER_CLASS(114, 8, "MovraBehaviour", Component, 0),
    PLACEHOLDER_CLASS(115, 49, "MovraScript", NamedObject, 0),
    PLACEHOLDER_CLASS(116, 6, "MovraManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(117, 27, "Texture3D", NamedObject, 0),
    PLACEHOLDER_CLASS(119, 8, "Projector", Component, 0),
    PLACEHOLDER_CLASS(120, 25, "LineRenderer", Component, 0),
    PLACEHOLDER_CLASS(121, 130, "Flare", NamedObject, 0),
    PLACEHOLDER_CLASS(122, 8, "Halo", Component, 0),
    PLACEHOLDER_CLASS(123, 8, "LensFlare", Component, 0),
    PLACEHOLDER_CLASS(124, 8, "FlareLayer", Component, 0),
    PLACEHOLDER_CLASS(125, 8, "HaloLayer", Component, 0),
    PLACEHOLDER_CLASS(126, 6, "NavMeshLayers", GlobalGameManager, 1),
    PLACEHOLDER_CLASS(127, 3, "HaloManager", LevelGameManager, 0),
    PLACEHOLDER_CLASS(128, 130, "Font", NamedObject, 0),
    PLACEHOLDER_CLASS(129, 6, "PlayerSettings", GlobalGameManager, 0),
    ABSTRACT_CLASS(130, 18, "NamedObject", NamedObject, 0),
    PLACEHOLDER_CLASS(131, 133, "GUITexture", Component, 0),
    PLACEHOLDER_CLASS(132, 133, "GUIText", Component, 0),
    ABSTRACT_CLASS(133, 8, "GUIElement", Component, 0),
    PLACEHOLDER_CLASS(134, 130, "PhysicMaterial", NamedObject, 3),
    PLACEHOLDER_CLASS(135, 56, "SphereCollider", Component, 3),
    PLACEHOLDER_CLASS(136, 56, "CapsuleCollider", Component, 3),
    PLACEHOLDER_CLASS(137, 25, "SkinnedMeshRenderer", Component, 0),
    PLACEHOLDER_CLASS(138, 57, "FixedJoint", Component, 3),
    PLACEHOLDER_CLASS(140, 56, "RaycastCollider", Component, 3),
    REAL_CLASS(141, 6, "BuildSettings", BuildSettings, 0),
    PLACEHOLDER_CLASS(142, 130, "AssetBundle", NamedObject, 0),
    PLACEHOLDER_CLASS(143, 56, "CharacterController", Component, 3),
    PLACEHOLDER_CLASS(144, 57, "CharacterJoint", Component, 3),
    PLACEHOLDER_CLASS(145, 57, "SpringJoint", Component, 3),
    PLACEHOLDER_CLASS(146, 56, "WheelCollider", Component, 3),
    PLACEHOLDER_CLASS(147, 6, "ResourceManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(148, 8, "NetworkView", Component, 0),
    PLACEHOLDER_CLASS(149, 6, "NetworkManager", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(150, 130, "PreloadData", NamedObject, 0),
    PLACEHOLDER_CLASS(153, 57, "ConfigurableJoint", Component, 3),
    PLACEHOLDER_CLASS(154, 56, "TerrainCollider", Component, 3),
    PLACEHOLDER_CLASS(155, 6, "MasterServerInterface", GlobalGameManager, 0),
    PLACEHOLDER_CLASS(156, 130, "TerrainData", NamedObject, 4),
    PLACEHOLDER_CLASS(157, 3, "LightmapSettings", LevelGameManager, 0),
    PLACEHOLDER_CLASS(158, 27, "WebCamTexture", NamedObject, 6),
    PLACEHOLDER_CLASS(160, 183, "InteractiveCloth", Component, 3),
    PLACEHOLDER_CLASS(161, 25, "ClothRenderer", Component, 3),
    PLACEHOLDER_CLASS(163, 183, "SkinnedCloth", Component, 3),
    PLACEHOLDER_CLASS(164, 181, "AudioReverbFilter", Component, 6),
    PLACEHOLDER_CLASS(165, 181, "AudioHighPassFilter", Component, 6),
    PLACEHOLDER_CLASS(166, 181, "AudioChorusFilter", Component, 6),
    PLACEHOLDER_CLASS(167, 8, "AudioReverbZone", Component, 6),
    PLACEHOLDER_CLASS(168, 181, "AudioEchoFilter", Component, 6),
    PLACEHOLDER_CLASS(169, 181, "AudioLowPassFilter", Component, 6),
    PLACEHOLDER_CLASS(170, 181, "AudioDistortionFilter", Component, 6),
    PLACEHOLDER_CLASS(171, 27, "SparseTexture", NamedObject, 0),
    ABSTRACT_CLASS(180, 8, "AudioBehaviour", Component, 6),
    ABSTRACT_CLASS(181, 8, "AudioFilter", Component, 6),
    PLACEHOLDER_CLASS(182, 8, "WindZone", Component, 0),
    ABSTRACT_CLASS(183, 8, "Cloth", Component, 3),
    PLACEHOLDER_CLASS(184, 130, "ProctexArchive", NamedObject, 0),
    PLACEHOLDER_CLASS(185, 21, "ProceduralMaterial", NamedObject, 0),
    PLACEHOLDER_CLASS(186, 27, "ProceduralTexture", NamedObject, 0),
    PLACEHOLDER_CLASS(191, 8, "OffMeshLink", Component, 1),
    PLACEHOLDER_CLASS(192, 2, "OcclusionArea", Component, 0),
    PLACEHOLDER_CLASS(193, 2, "Tree", Component, 4),
    PLACEHOLDER_CLASS(194, 130, "NavMesh", NamedObject, 1),
    PLACEHOLDER_CLASS(195, 8, "NavMeshAgent", Component, 1),
    PLACEHOLDER_CLASS(196, 3, "NavMeshSettings", LevelGameManager, 1),
    PLACEHOLDER_CLASS(197, 130, "LightProbes", NamedObject, 0),
    PLACEHOLDER_CLASS(198, 2, "ParticleSystem", Component, 0),
    PLACEHOLDER_CLASS(199, 25, "ParticleSystemRenderer", Component, 0),
    PLACEHOLDER_CLASS(205, 2, "LODGroup", Component, 0),
    ABSTRACT_CLASS(207, 130, "Motion", NamedObject, 2),
    PLACEHOLDER_CLASS(208, 8, "NavMeshObstacle", Component, 1),
    PLACEHOLDER_CLASS(212, 25, "SpriteRenderer", Component, 0),
    PLACEHOLDER_CLASS(213, 130, "Sprite", NamedObject, 0),
    PLACEHOLDER_CLASS(220, 8, "LightProbeGroup", Component, 0),
    PLACEHOLDER_CLASS(221, 93, "AnimatorOverrideController", NamedObject, 2),
    PLACEHOLDER_CLASS(222, 2, "CanvasRenderer", Component, 7),
    PLACEHOLDER_CLASS(223, 8, "Canvas", Component, 7),
    PLACEHOLDER_CLASS(224, 4, "RectTransform", Component, 7),
    PLACEHOLDER_CLASS(225, 8, "CanvasGroup", Component, 7),
    ABSTRACT_CLASS(229, 230, "AnchoredJoint2D", Component, 5),
    ABSTRACT_CLASS(230, 8, "Joint2D", Component, 5),
    PLACEHOLDER_CLASS(231, 229, "SpringJoint2D", Component, 5),
    PLACEHOLDER_CLASS(232, 229, "DistanceJoint2D", Component, 5),
    PLACEHOLDER_CLASS(233, 229, "HingeJoint2D", Component, 5),
    PLACEHOLDER_CLASS(234, 229, "SliderJoint2D", Component, 5),
    PLACEHOLDER_CLASS(235, 229, "WheelJoint2D", Component, 5),
};

#undef REAL_CLASS
#undef ABSTRACT_CLASS
#undef PLACEHOLDER_CLASS

const BuiltinClass* FindBuiltinClass(int classId)
{
    for (const BuiltinClass& entry : kBuiltinClasses)
    {
        if (entry.classId == classId)
            return &entry;
    }
    return nullptr;
}

template <int ClassId>
void RegisterBuiltinClass()
{
    const BuiltinClass* entry = FindBuiltinClass(ClassId);
    if (entry == nullptr)
        return;
    if (entry->baseClassId == 0)
        RegisterClass(0, -1, "Object", sizeof(Object), nullptr, true);
    else if (FindClassRecord(entry->baseClassId) == nullptr)
        EnsureClassRegistered(entry->baseClassId);
    RegisterClass(entry->classId, entry->baseClassId, entry->name, entry->size, entry->factory, entry->isAbstract);
    if (!entry->isPlaceholder)
        return;
    // A base with code elsewhere (a behaviour, a transform, a text asset) hands out the type the
    // placeholder is built on; otherwise the row's own base type here is the nearest with code.
    for (const BuiltinClass* base = FindBuiltinClass(entry->baseClassId); base != nullptr;
         base = base->baseClassId != 0 ? FindBuiltinClass(base->baseClassId) : nullptr)
    {
        size_t size = 0;
        if (PlaceholderFactory factory = GetPlaceholderFactory(base->classId, &size))
        {
            SetClassPlaceholderFactory(entry->classId, factory, size);
            return;
        }
    }
}

void AddBuiltinRegistration(const BuiltinClass& entry)
{
    // A unit that brought the real class has registered it already.
    if (HasClassRegistration(entry.classId))
        return;
    ClassCallback init = nullptr;
    ClassCallback cleanup = nullptr;
    if (entry.classId == Movra::GameObject::kClassId)
    {
        init = &Movra::GameObjectClassInit;
        cleanup = &Movra::GameObjectClassCleanup;
    }
    AddClassRegistration(entry.classId, entry.registerFunction, init, nullptr, cleanup);
}
}

int GetBuiltinClassCount()
{
    return static_cast<int>(sizeof(kBuiltinClasses) / sizeof(kBuiltinClasses[0])) + 1;
}

void RegisterAllClasses()
{
    for (const BuiltinClass& entry : kBuiltinClasses)
    {
        if (entry.module == kCoreModule)
            AddBuiltinRegistration(entry);
    }
    // The engine modules register theirs in module order: navigation, animation, physics,
    // terrain, 2D physics, audio, canvas UI.
    for (int module = kNavigationModule; module < kModuleCount; ++module)
    {
        for (const BuiltinClass& entry : kBuiltinClasses)
        {
            if (entry.module == module)
                AddBuiltinRegistration(entry);
        }
    }
}
