/*
 * Pins down the class registry: which classes exist, how they derive from each other, how names
 * and identifiers map, and which classes can be produced. FindClassRecord gives the row for an
 * identifier, and the row's base pointer leads up to Object, which has none. Queries about
 * derivation and lists of derived classes are checked against that tree. Other tests in the same
 * executable can add a class of their own, so exact counts go through the two helpers that leave
 * it out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/Runtime/Objects/ObjectTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
class ClassRegistryTest : public ObjectTest
{
};

// The serialization tests of this program register their asset class on first use, so
// whether it is there depends on which tests ran before: the counts below are of the rest.
std::vector<int> WithoutTestClasses(std::vector<int> ids)
{
    // Erasing this way keeps the remaining order, so the front and back checks on the result still
    // mean lowest and highest identifier.
    ids.erase(std::remove(ids.begin(), ids.end(), SerializeTestSupport::SerializeTestAsset::kClassId), ids.end());
    return ids;
}

int RegisteredWithoutTestClasses()
{
    // Looks the class up rather than assuming it is there, so the count is right whichever tests
    // ran first.
    const bool testAsset = FindClassRecord(SerializeTestSupport::SerializeTestAsset::kClassId) != nullptr;
    return GetRegisteredClassCount() - (testAsset ? 1 : 0);
}
}

TEST_F(ClassRegistryTest, AllBuiltinClassesAreRegistered)
{
    EXPECT_EQ(RegisteredWithoutTestClasses(), 158);
    EXPECT_EQ(GetBuiltinClassCount(), 158);
    std::vector<int> all;
    // Starting from Object (0) with the last argument false lists the whole tree, the root and
    // abstract classes included.
    FindAllDerivedClasses(0, all, false);
    all = WithoutTestClasses(all);
    EXPECT_EQ(all.size(), 158u);
    EXPECT_EQ(all.front(), 0);
    EXPECT_EQ(all.back(), 235);
    // 7 is a gap in the numbering; later tests use it as the unregistered identifier.
    EXPECT_FALSE(IsClassRegistered(7));
    EXPECT_TRUE(IsClassRegistered(235));
}

// Every built-in class with its identifier, name, base (-1 for none) and abstract mark: the
// identifiers are stored in files, so none may move.
TEST_F(ClassRegistryTest, BuiltinClassTable)
{
    const struct
    {
        int id;
        const char* name;
        int base;
        bool isAbstract;
    } classes[] = {
        {0, "Object", -1, true}, {1, "GameObject", 18, false}, {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true}, {4, "Transform", 2, false}, {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true}, {8, "Behaviour", 2, true}, {9, "GameManager", 0, true},
        {11, "AudioManager", 6, false}, {12, "ParticleAnimator", 2, false}, {13, "InputManager", 6, false},
        {15, "EllipsoidParticleEmitter", 88, false}, {17, "Pipeline", 2, false}, {18, "EditorExtension", 0, false},
        {19, "Physics2DSettings", 6, false}, {20, "Camera", 8, false}, {21, "Material", 130, false},
        {23, "MeshRenderer", 25, false}, {25, "Renderer", 2, true}, {26, "ParticleRenderer", 25, false},
        {27, "Texture", 130, true}, {28, "Texture2D", 27, false}, {29, "SceneSettings", 3, false},
        {30, "GraphicsSettings", 6, false}, {33, "MeshFilter", 2, false}, {41, "OcclusionPortal", 2, false},
        {43, "Mesh", 130, false}, {45, "Skybox", 8, false}, {47, "QualitySettings", 6, false},
        {48, "Shader", 49, false}, {49, "TextAsset", 130, false}, {50, "Rigidbody2D", 2, false},
        {53, "Collider2D", 8, true}, {54, "Rigidbody", 2, false}, {55, "PhysicsManager", 6, false},
        {56, "Collider", 2, true}, {57, "Joint", 2, true}, {58, "CircleCollider2D", 53, false},
        {59, "HingeJoint", 57, false}, {60, "PolygonCollider2D", 69, false}, {61, "BoxCollider2D", 53, false},
        {62, "PhysicsMaterial2D", 130, false}, {64, "MeshCollider", 56, false}, {65, "BoxCollider", 56, false},
        {68, "EdgeCollider2D", 53, false}, {69, "PolygonColliderBase2D", 53, true}, {72, "ComputeShader", 130, false},
        {74, "AnimationClip", 207, false}, {75, "ConstantForce", 8, false}, {76, "WorldParticleCollider", 2, false},
        {78, "TagManager", 6, false}, {81, "AudioListener", 180, false}, {82, "AudioSource", 180, false},
        {83, "AudioClip", 130, false}, {84, "RenderTexture", 27, false}, {87, "MeshParticleEmitter", 88, false},
        {88, "ParticleEmitter", 2, true}, {89, "Cubemap", 28, false}, {90, "Avatar", 130, false},
        {91, "AnimatorController", 93, false}, {92, "GUILayer", 8, false}, {93, "RuntimeAnimatorController", 130, true},
        {94, "ScriptMapper", 6, false}, {95, "Animator", 8, false}, {96, "TrailRenderer", 25, false},
        {98, "DelayedCallManager", 6, false}, {102, "TextMesh", 2, false}, {104, "RenderSettings", 3, false},
        {108, "Light", 8, false}, {109, "ShaderProgramAsset", 49, false}, {111, "Animation", 8, false},
        {114, "MovraBehaviour", 8, false}, {115, "MovraScript", 49, false}, {116, "MovraManager", 6, false},
        {117, "Texture3D", 27, false}, {119, "Projector", 8, false}, {120, "LineRenderer", 25, false},
        {121, "Flare", 130, false}, {122, "Halo", 8, false}, {123, "LensFlare", 8, false},
        {124, "FlareLayer", 8, false}, {125, "HaloLayer", 8, false}, {126, "NavMeshLayers", 6, false},
        {127, "HaloManager", 3, false}, {128, "Font", 130, false}, {129, "PlayerSettings", 6, false},
        {130, "NamedObject", 18, true}, {131, "GUITexture", 133, false}, {132, "GUIText", 133, false},
        {133, "GUIElement", 8, true}, {134, "PhysicMaterial", 130, false}, {135, "SphereCollider", 56, false},
        {136, "CapsuleCollider", 56, false}, {137, "SkinnedMeshRenderer", 25, false}, {138, "FixedJoint", 57, false},
        {140, "RaycastCollider", 56, false}, {141, "BuildSettings", 6, false}, {142, "AssetBundle", 130, false},
        {143, "CharacterController", 56, false}, {144, "CharacterJoint", 57, false}, {145, "SpringJoint", 57, false},
        {146, "WheelCollider", 56, false}, {147, "ResourceManager", 6, false}, {148, "NetworkView", 8, false},
        {149, "NetworkManager", 6, false}, {150, "PreloadData", 130, false}, {153, "ConfigurableJoint", 57, false},
        {154, "TerrainCollider", 56, false}, {155, "MasterServerInterface", 6, false}, {156, "TerrainData", 130, false},
        {157, "LightmapSettings", 3, false}, {158, "WebCamTexture", 27, false}, {160, "InteractiveCloth", 183, false},
        {161, "ClothRenderer", 25, false}, {163, "SkinnedCloth", 183, false}, {164, "AudioReverbFilter", 181, false},
        {165, "AudioHighPassFilter", 181, false}, {166, "AudioChorusFilter", 181, false},
        {167, "AudioReverbZone", 8, false}, {168, "AudioEchoFilter", 181, false},
        {169, "AudioLowPassFilter", 181, false}, {170, "AudioDistortionFilter", 181, false},
        {171, "SparseTexture", 27, false}, {180, "AudioBehaviour", 8, true}, {181, "AudioFilter", 8, true},
        {182, "WindZone", 8, false}, {183, "Cloth", 8, true}, {184, "ProctexArchive", 130, false},
        {185, "ProceduralMaterial", 21, false}, {186, "ProceduralTexture", 27, false}, {191, "OffMeshLink", 8, false},
        {192, "OcclusionArea", 2, false}, {193, "Tree", 2, false}, {194, "NavMesh", 130, false},
        {195, "NavMeshAgent", 8, false}, {196, "NavMeshSettings", 3, false}, {197, "LightProbes", 130, false},
        {198, "ParticleSystem", 2, false}, {199, "ParticleSystemRenderer", 25, false}, {205, "LODGroup", 2, false},
        {207, "Motion", 130, true}, {208, "NavMeshObstacle", 8, false}, {212, "SpriteRenderer", 25, false},
        {213, "Sprite", 130, false}, {220, "LightProbeGroup", 8, false}, {221, "AnimatorOverrideController", 93, false},
        {222, "CanvasRenderer", 2, false}, {223, "Canvas", 8, false}, {224, "RectTransform", 4, false},
        {225, "CanvasGroup", 8, false}, {229, "AnchoredJoint2D", 230, true}, {230, "Joint2D", 8, true},
        {231, "SpringJoint2D", 229, false}, {232, "DistanceJoint2D", 229, false}, {233, "HingeJoint2D", 229, false},
        {234, "SliderJoint2D", 229, false}, {235, "WheelJoint2D", 229, false},
    };
    // Ties the table to the registry's count. Without it, a class added to the registry but not to
    // the table would go unnoticed, since the loop below looks at table rows alone.
    ASSERT_EQ(std::size(classes), 158u);
    for (const auto& c : classes)
    {
        const ClassRecord* record = FindClassRecord(c.id);
        ASSERT_NE(record, nullptr) << c.id << " " << c.name;
        EXPECT_EQ(record->name, c.name) << c.id;
        // Object has no base record, so its null pointer becomes the -1 used in the table. This
        // keeps it apart from GameManager and EditorExtension, whose base really is 0.
        EXPECT_EQ(record->base ? record->base->classID : -1, c.base) << c.name;
        EXPECT_EQ(record->isAbstract, c.isAbstract) << c.name;
        // Checks the way back as well: a name shared by two classes could lead to just one of them
        // and would fail here for the other.
        EXPECT_EQ(ClassNameToId(c.name), c.id) << c.name;
    }
}

TEST_F(ClassRegistryTest, NamesAndIdentifiers)
{
    // Matching is exact. A different case, an empty name or a trailing space gives -1, not the
    // nearest class.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        {"Object", 0},         {"GameObject", 1},      {"Component", 2},       {"Transform", 4},
        {"EditorExtension", 18}, {"NamedObject", 130}, {"BuildSettings", 141}, {"MovraBehaviour", 114},
        {"RectTransform", 224}, {"WheelJoint2D", 235}, {"transform", -1},      {"", -1},
        {"Transform ", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ClassNameToId(c.name), c.id) << c.name;
        // The std::string overload must agree with the one for plain C text on every row,
        // including the failing ones.
        EXPECT_EQ(ClassNameToId(std::string(c.name)), c.id) << c.name;
        // Rows with -1 have no class behind them, so there is no name to map back to.
        if (c.id >= 0)
        {
            EXPECT_STREQ(ClassIdToName(c.id), c.name);
        }
    }
    // An unknown identifier gives empty text and not null, so callers can print the result. 7 is a
    // gap and 4096 lies far past the highest built-in identifier.
    EXPECT_STREQ(ClassIdToName(7), "");
    EXPECT_STREQ(ClassIdToName(4096), "");
    // The string is 11 characters long with a null after "Transform". A lookup that stopped at the
    // null would wrongly find class 4.
    EXPECT_EQ(ClassNameToId(std::string("Transform\0x", 11)), -1);
}

TEST_F(ClassRegistryTest, BaseClasses)
{
    // The root answers 0 for its own base, and so does the unregistered 7 below. A result of 0
    // therefore does not prove that the class exists or that it derives from Object directly.
    EXPECT_EQ(GetBaseClassId(0), 0);
    EXPECT_EQ(GetBaseClassId(1), 18);
    EXPECT_EQ(GetBaseClassId(224), 4);
    EXPECT_EQ(GetBaseClassId(60), 69);
    EXPECT_EQ(GetBaseClassId(7), 0);
}

TEST_F(ClassRegistryTest, DerivationMatrix)
{
    // A class counts as derived from itself, and the test follows the whole chain: 224 goes to 4,
    // 2, 18 and 0. Siblings do not match, as with 1 and 2, which share base 18. An unregistered or
    // negative identifier gives false even against Object, although GetBaseClassId(7) is 0.
    const struct
    {
        int derived;
        int base;
        bool result;
    } cases[] = {
        {224, 4, true}, {224, 2, true},   {224, 0, true},  {4, 4, true},    {4, 224, false},
        {1, 18, true},  {1, 2, false},    {141, 6, true},  {141, 9, true},  {141, 3, false},
        {89, 28, true}, {89, 27, true},   {89, 130, true}, {231, 230, true}, {231, 8, true},
        {0, 0, true},   {0, 18, false},   {7, 0, false},   {235, 235, true}, {300, 0, false},
        {-1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.result) << c.derived << " from " << c.base;
}

TEST_F(ClassRegistryTest, DerivedClassLists)
{
    std::vector<int> concrete;
    // With the last argument true, abstract classes are left out, among them the starting class 8
    // itself.
    FindAllDerivedClasses(8, concrete, true);
    EXPECT_NE(std::find(concrete.begin(), concrete.end(), 20), concrete.end());
    // 53, 180, 181 and 230 derive directly from 8, so they would be in the list if the abstract
    // filter failed.
    for (int abstractId : {8, 180, 181, 53, 230})
        EXPECT_EQ(std::find(concrete.begin(), concrete.end(), abstractId), concrete.end()) << abstractId;
    std::vector<int> all;
    FindAllDerivedClasses(8, all, false);
    // The starting class comes first here because the list is sorted and the classes derived from
    // 8 have higher identifiers.
    EXPECT_EQ(all.front(), 8);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    std::vector<int> named;
    FindAllDerivedClasses(130, named, false);
    named = WithoutTestClasses(named);
    // 20 classes have 130 as their direct base and 14 more sit below those, for example 89, which
    // reaches it through 28 and 27.
    EXPECT_EQ(named.size(), 35u); // NamedObject and the 34 classes derived from it
}

TEST_F(ClassRegistryTest, EveryConcreteClassCanBeProducedAndAnswersItsIdentifier)
{
    std::vector<int> all;
    // Not filtered through WithoutTestClasses: a class registered by another test has to meet the
    // same rules.
    FindAllDerivedClasses(0, all, false);
    int produced = 0;
    for (int id : all)
    {
        const ClassRecord* record = FindClassRecord(id);
        ASSERT_NE(record, nullptr);
        Object* object = Make(id);
        if (record->isAbstract)
        {
            // Producing an abstract class must fail with null and not give a half-usable object,
            // so there is nothing more to check for it.
            EXPECT_EQ(object, nullptr) << id;
            continue;
        }
        ASSERT_NE(object, nullptr) << id;
        // Asks the object in two ways, and both must give the requested identifier. A placeholder
        // that reported its base class instead would fail here.
        EXPECT_EQ(object->GetClassIdOfInstance(), id);
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_STREQ(object->GetClassName(), record->name.c_str());
        EXPECT_GE(record->size, sizeof(Object));
        ++produced;
    }
    // Guards against a loop that passes by producing next to nothing. The built-in table has 21
    // abstract classes, which leaves 137 to produce.
    EXPECT_GT(produced, 100);
    // 9 and 130 are abstract and 7 is not registered; the three cases end in the same null.
    EXPECT_EQ(Make(9), nullptr);
    EXPECT_EQ(Make(130), nullptr);
    EXPECT_EQ(Make(7), nullptr);
}

// A class without code whose registered base has code elsewhere is built on that code's type,
// so an object that passes the class test for the base can be used as one.
TEST_F(ClassRegistryTest, PlaceholdersAreBuiltOnTheirNearestBaseWithCode)
{
    for (int id : {48, 109})
    {
        SCOPED_TRACE(id);
        // Checked first because the cast below makes sense only if the registry places these
        // classes under the text asset.
        ASSERT_TRUE(IsDerivedFrom(id, TestTextAsset::kClassId));
        Object* object = Make(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), id);
        // The dynamic cast looks at the real C++ type, so it fails if the placeholder was built on
        // a plain NamedObject and merely carries the right identifier.
        TestTextAsset* text = dynamic_cast<TestTextAsset*>(object);
        ASSERT_NE(text, nullptr);
        // Shows that the constructor of TestTextAsset ran, so the object's own fields are usable
        // and not just its type.
        EXPECT_EQ(text->script, "text");
        // The recorded size must be that of the placeholder built on the test type, or it would
        // not match the object that is really produced.
        EXPECT_EQ(FindClassRecord(id)->size, sizeof(ClassPlaceholderOf<TestTextAsset>));
    }
    // Without a base that has code elsewhere, the row's own base type is used.
    Object* material = Make(21);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(dynamic_cast<TestTextAsset*>(material), nullptr);
    EXPECT_NE(dynamic_cast<NamedObject*>(material), nullptr);
}

TEST_F(ClassRegistryTest, DuplicateRegistrationIsReportedAndReplaces)
{
    // Static, so the lambdas can use it without a capture; a lambda with a capture would not
    // convert to a plain function pointer.
    static int calls = 0;
    AddClassRegistration(500, [] { ++calls; });
    // 500 lies above the built-in identifiers, so the first registration has nothing to clash with
    // and prints nothing. That makes the message found below the work of the second call.
    EXPECT_EQ(Output(), "");
    AddClassRegistration(500, [] { calls += 10; });
    EXPECT_NE(Output().find("ClassID: 500 is already registered. ClassID's have to be unique"), std::string::npos);
    EXPECT_TRUE(HasClassRegistration(500));
}

TEST_F(ClassRegistryTest, FirstRegisterClassWinsSilently)
{
    // Identifier 4 is taken by Transform, so this call changes nothing: the old name stays, the
    // new one does not enter the name lookup and no message appears. AddClassRegistration, by
    // contrast, reports a repeated identifier.
    RegisterClass(4, 2, "SomethingElse", 8, nullptr, true);
    EXPECT_STREQ(ClassIdToName(4), "Transform");
    EXPECT_EQ(ClassNameToId("SomethingElse"), -1);
    EXPECT_EQ(Output(), "");
}
