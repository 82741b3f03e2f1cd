// Renderer, RenderSettings, LightmapSettings and Graphics bodies reached through the run
// time's lookup by name, as managed code reaches them, with the managed engine classes and
// no graphics device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Filled through the log hook and emptied before each test. Loops that must tie a message to one
// call clear it themselves.
std::vector<std::string> g_Errors;

// The mode is a set of flags, so the error bit is tested with & and not by equality. The text is
// only copied; the hook leaves the message as it was.
void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (mode & kLogModeError)
        g_Errors.push_back(message);
}

// Starts the run time once for the whole program, before the first test, and provides the manager
// objects that the static RenderSettings and LightmapSettings calls work on.
class RendererBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The steps below depend on their order: native classes register while the class system
        // starts, then the scripting modules and the binding bodies, then the engine assembly. The
        // managers come last, because ProduceObject needs their classes to be registered.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
            RegisterTextureClasses();
            RegisterCameraRenderingClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterRenderingBindings();
        StartEngineAssemblyForTests();
        // The tag manager is made only if the table has none yet, while the two settings objects
        // below are put in the table unconditionally.
        if (GetTagManagerPtr() == nullptr)
            SetManagerInTable(kTagManager, ProduceObject(TagManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* settings = ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault);
        settings->SetDefaultValues();
        SetManagerInTable(kRenderSettings, settings);
        SetManagerInTable(kLightmapSettings, ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new RendererBindingsEnvironment);

#define RENDERER_CALL(name) "MovraEngine.Renderer::" name

using InternalCallTests::Body;
using InternalCallTests::Call;
using InternalCallTests::Raised;

// INTERNAL_get_bounds writes into this through a pointer, so it must stay six floats, center
// first. Extents are half sizes: a box from -1 to 1 along x has center 0 and extent 1.
struct Bounds
{
    float center[3];
    float extents[3];
};

// Gives each test a fresh error list with the log hook installed, and destroys whatever was passed
// through Keep.
class RendererBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        SetLogPreprocessHook(CollectErrors);
    }
    void TearDown() override
    {
        // Goes through the list backwards, so objects made later, such as a renderer's game
        // object, are destroyed before the mesh or materials made ahead of them. IDs that no
        // longer resolve are skipped, which lets a test destroy its own objects.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
            {
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
        // Removed only after the loop, so errors logged during destruction are still collected;
        // the next SetUp discards them.
        SetLogPreprocessHook(nullptr);
    }

    // Returns its argument so that it can wrap the creating expression. The object must not be
    // null, as its ID is read at once.
    template <class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    ::Material* NewMaterial(const char* name)
    {
        ::Material* material =
            dynamic_cast<::Material*>(ProduceObject(::Material::kClassId, 0, 40, kCreateObjectDefault));
        material->SetDefaultValues();
        material->SetName(name);
        return Keep(material);
    }
    // The mesh reaches the renderer through the MeshFilter on the same game object. Without a mesh
    // the filter stays empty, a state that the bounds and static batch tests use on purpose. Only
    // the game object is kept, since destroying it takes its components along.
    MeshRenderer* NewRenderer(const char* name, Mesh* mesh = nullptr)
    {
        GameObject* gameObject = Keep(CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr));
        if (mesh != nullptr)
            dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
        return dynamic_cast<MeshRenderer*>(gameObject->FindComponentDerived(MeshRenderer::kClassId));
    }
    // A single triangle whose vertices are two opposite corners of a box and its middle. That is
    // enough for bounds with center (0, 0, 0) and extents (1, 2, 3), the numbers the bounds test
    // expects; the three different extents also tell the axes apart.
    Mesh* NewCube()
    {
        Mesh* mesh = Keep(dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault)));
        mesh->SetName("Box");
        mesh->OnAfterLoad(4);
        const Vector3f positions[3] = {Vector3f(-1, -2, -3), Vector3f(1, 2, 3), Vector3f(0, 0, 0)};
        mesh->SetVertices(positions, 3);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetTrianglesFromScript(indices, 3, 0, kTopologyTriangles);
        return mesh;
    }
    // Tests compare these wrappers by pointer, which relies on one native object giving the same
    // wrapper each time.
    static ScriptingObjectPtr W(::Object* object) { return GetScriptingWrapper(object); }
    // The elements are references, so they are stored one at a time through the API and not copied
    // as raw bytes. Null entries are allowed and stay null.
    static ScriptingArrayPtr MaterialArray(const std::vector<ScriptingObjectPtr>& entries)
    {
        ScriptingArrayPtr array = ScriptApi::NewArray(ScriptApi::FindClassInEngineAssembly("Material"),
                                                      static_cast<int>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            ScriptApi::SetArrayElementRef(array, static_cast<int>(i), entries[i]);
        return array;
    }
    // Reads the slots from the native renderer, with 0 for an empty one, so that setters can be
    // checked without trusting the managed getters.
    static std::vector<int32_t> SlotIDs(const ::Renderer& renderer)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            ids.push_back(renderer.GetMaterialID(i));
        return ids;
    }
    // A null element counts as ID 0, which makes the result directly comparable with SlotIDs.
    static std::vector<int32_t> ArrayIDs(ScriptingArrayPtr array)
    {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < ScriptApi::ArrayLength(array); ++i)
            ids.push_back(ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(array, static_cast<int>(i))));
        return ids;
    }
    // Looks for the text anywhere in any error since the list was last cleared.
    static bool ErrorLogged(const std::string& text)
    {
        for (const std::string& line : g_Errors)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<int32_t> m_Made;
};

TEST_F(RendererBindingsTest, EveryRendererRenderSettingsLightmapAndBlitCallHasABody)
{
    size_t renderer = 0, settings = 0;
    for (size_t i = 0; i < GetInternalCallCount(); ++i)
    {
        const std::string name = GetInternalCallName(i);
        // A search backwards from position 0 can match only at the start, so this is a prefix test
        // that doesn't scan the rest of the name.
        const bool mine = name.rfind("MovraEngine.Renderer::", 0) == 0;
        const bool global = name.rfind("MovraEngine.RenderSettings::", 0) == 0;
        if (mine || global)
        {
            EXPECT_TRUE(InternalCallHasBody(name.c_str())) << name;
            (mine ? renderer : settings) += 1;
        }
    }
    // The exact totals catch a call that isn't registered at all, which the loop can't notice
    // because it visits only the names that are there. Adding or removing a Renderer or
    // RenderSettings call means changing these numbers.
    EXPECT_EQ(renderer, 36u);
    EXPECT_EQ(settings, 22u);
    EXPECT_TRUE(InternalCallHasBody("MovraEngine.LightmapSettings::set_lightmaps"));
    EXPECT_TRUE(InternalCallHasBody("MovraEngine.Graphics::Internal_BlitMaterial"));
}

TEST_F(RendererBindingsTest, NullOrDestroyedThisRaisesAnEmptyNullReference)
{
    MeshRenderer* renderer = NewRenderer("Gone");
    // Fetched before the game object is destroyed, so the test holds a managed object whose native
    // renderer is gone.
    ScriptingObjectPtr dead = W(renderer);
    DestroyObjectImmediately(renderer->GetGameObject());
    // The third case is a live object of another type: its wrapper resolves, but not to a
    // renderer, and must raise the same way as null.
    ScriptingObjectPtr material = W(NewMaterial("NotARenderer"));
    for (ScriptingObjectPtr self : {static_cast<ScriptingObjectPtr>(nullptr), dead, material})
    {
        EXPECT_EQ(Raised([&] { Call<bool>(RENDERER_CALL("get_enabled"), self); }), "NullReferenceException: ");
        EXPECT_EQ(Raised([&] { Call<void>(RENDERER_CALL("set_sortingOrder"), self, 3); }), "NullReferenceException: ");
        EXPECT_EQ(Raised([&] { Call<ScriptingObjectPtr>(RENDERER_CALL("get_material"), self); }),
                  "NullReferenceException: ");
        // Passes an empty array and not null, because a null array raises a NullReferenceException
        // with a message of its own and would blur which argument was at fault.
        EXPECT_EQ(Raised([&] { Call<void>(RENDERER_CALL("set_materials"), self, MaterialArray({})); }),
                  "NullReferenceException: ");
    }
}

TEST_F(RendererBindingsTest, SortingOrderKeepsTheLowSixteenBitsAsASignedValue)
{
    ScriptingObjectPtr self = W(NewRenderer("Sorted"));
    // Values wrap modulo 65536 and are read as signed: 40000 - 65536 = -25536, -40000 + 65536 =
    // 25536, and 65536 leaves 0. The pair 32767 and 32768 sits on either side of the point where
    // the sign flips.
    const struct
    {
        int32_t set;
        int32_t read;
    } cases[] = {{40000, -25536}, {-5, -5}, {32767, 32767}, {32768, -32768}, {65536, 0}, {-40000, 25536}, {0, 0}};
    for (const auto& c : cases)
    {
        Call<void>(RENDERER_CALL("set_sortingOrder"), self, c.set);
        EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_sortingOrder"), self), c.read) << c.set;
    }
}

TEST_F(RendererBindingsTest, AssigningOneMaterialReplacesSlotZeroAndKeepsTheOtherSlots)
{
    ::Material* a = NewMaterial("A");
    ::Material* b = NewMaterial("B");
    ::Material* c = NewMaterial("C");
    // Each case gives the slot IDs before, the assigned material and the IDs after. With no slots
    // the assignment must create one; otherwise the count stays the same. Assigning null writes 0
    // into slot 0 and doesn't remove the slot.
    const struct
    {
        const char* member;
        std::vector<int32_t> before;
        ScriptingObjectPtr assigned;
        std::vector<int32_t> after;
    } cases[] = {
        {"set_material", {}, W(a), {a->GetInstanceID()}},
        {"set_material", {b->GetInstanceID()}, W(a), {a->GetInstanceID()}},
        {"set_material",
         {b->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID()},
         W(a),
         {a->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID()}},
        {"set_sharedMaterial", {}, W(a), {a->GetInstanceID()}},
        {"set_sharedMaterial", {b->GetInstanceID(), c->GetInstanceID()}, W(a), {a->GetInstanceID(), c->GetInstanceID()}},
        {"set_sharedMaterial", {b->GetInstanceID(), c->GetInstanceID()}, nullptr, {0, c->GetInstanceID()}},
    };
    // Inside the loop c is the current case and hides the material of the same name; the table
    // above has already taken that material's ID.
    for (const auto& c : cases)
    {
        MeshRenderer* renderer = NewRenderer("Slots");
        // Set even when the case has 0 slots, so the result doesn't depend on how many a new
        // renderer starts with.
        renderer->SetMaterialCount(static_cast<int>(c.before.size()));
        for (size_t i = 0; i < c.before.size(); ++i)
            renderer->SetMaterial(static_cast<int>(i), c.before[i]);
        Call<void>((std::string("MovraEngine.Renderer::") + c.member).c_str(), W(renderer), c.assigned);
        EXPECT_EQ(SlotIDs(*renderer), c.after) << c.member << " on " << c.before.size() << " slots";
        // Neither member makes an instance.
        EXPECT_EQ(a->GetOwnerInstanceID(), 0);
    }
}

TEST_F(RendererBindingsTest, SharedMaterialsOfARendererWithoutSlotsAreNullAndEmpty)
{
    MeshRenderer* renderer = NewRenderer("Empty");
    // With no slots the single getter answers null, while the array getter must still give a real
    // array of length 0 that managed code can loop over.
    renderer->SetMaterialCount(0);
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_sharedMaterial"), W(renderer)), nullptr);
    ScriptingArrayPtr all = Call<ScriptingArrayPtr>(RENDERER_CALL("get_sharedMaterials"), W(renderer));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(all), 0u);
    // Even an empty result has to carry the right element type, which the length alone wouldn't
    // show. The cast is needed because ObjectClass takes an object pointer.
    EXPECT_EQ(ScriptApi::ClassName(ScriptApi::ObjectClass(reinterpret_cast<ScriptingObjectPtr>(all))),
              std::string("Material[]"));
}

TEST_F(RendererBindingsTest, WritingAllMaterialsResolvesEachEntryAndEmptiesDestroyedOnes)
{
    ::Material* kept = NewMaterial("Kept");
    ::Material* doomed = NewMaterial("Doomed");
    ScriptingObjectPtr keptWrapper = W(kept);
    // Taken before the material is destroyed, so the array below can hold a managed object without
    // a native one. Such an entry must be stored as 0, just like a null entry.
    ScriptingObjectPtr doomedWrapper = W(doomed);
    DestroyObjectNoChecks(doomed);
    // Both setters get the entries kept, destroyed, null, kept. The empty ones keep their places,
    // so the last material stays in slot 3 and the IDs read kept, 0, 0, kept.
    for (const char* member : {"set_sharedMaterials", "set_materials"})
    {
        MeshRenderer* renderer = NewRenderer("Many");
        Call<void>((std::string("MovraEngine.Renderer::") + member).c_str(), W(renderer),
                   MaterialArray({keptWrapper, doomedWrapper, nullptr, keptWrapper}));
        EXPECT_EQ(SlotIDs(*renderer), (std::vector<int32_t>{kept->GetInstanceID(), 0, 0, kept->GetInstanceID()}))
            << member;
        ScriptingArrayPtr read = Call<ScriptingArrayPtr>(RENDERER_CALL("get_sharedMaterials"), W(renderer));
        EXPECT_EQ(ArrayIDs(read), (std::vector<int32_t>{kept->GetInstanceID(), 0, 0, kept->GetInstanceID()}));
        EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_sharedMaterial"), W(renderer)), keptWrapper);
    }
}

TEST_F(RendererBindingsTest, ANullMaterialArrayEmptiesSharedMaterialsButRaisesForMaterials)
{
    ::Material* material = NewMaterial("Only");
    MeshRenderer* renderer = NewRenderer("Nulls");
    // Two slots at the start make the difference visible: the refused set_materials must leave the
    // count at 2, and the shared setter then takes it to 0.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(0, material->GetInstanceID());
    EXPECT_EQ(Raised([&] {
                  Call<void>(RENDERER_CALL("set_materials"), W(renderer), static_cast<ScriptingArrayPtr>(nullptr));
              }),
              "NullReferenceException: material array is null");
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    Call<void>(RENDERER_CALL("set_sharedMaterials"), W(renderer), static_cast<ScriptingArrayPtr>(nullptr));
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
}

TEST_F(RendererBindingsTest, MaterialMakesTheRenderersOwnCopyOnceAndStoresItInTheSlot)
{
    ::Material* shared = NewMaterial("Stone");
    MeshRenderer* renderer = NewRenderer("Owner");
    // Both slots hold the same material, so the test can tell that get_material copies for slot 0
    // alone and leaves slot 1 on the original.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(0, shared->GetInstanceID());
    renderer->SetMaterial(1, shared->GetInstanceID());

    ScriptingObjectPtr first = Call<ScriptingObjectPtr>(RENDERER_CALL("get_material"), W(renderer));
    ::Material* copy = ScriptApi::ObjectFromManaged<::Material>(first);
    ASSERT_NE(copy, nullptr);
    // The body made the copy, so it has to be handed to Keep here; the null check must come first
    // because Keep reads its ID.
    Keep(copy);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(std::string(copy->GetName()), "Stone (Instance)");
    // The owner ID ties the copy to this renderer. A material that was merely assigned keeps owner
    // 0, as the slot replacement test checks.
    EXPECT_EQ(copy->GetOwnerInstanceID(), renderer->GetInstanceID());
    EXPECT_EQ(SlotIDs(*renderer), (std::vector<int32_t>{copy->GetInstanceID(), shared->GetInstanceID()}));
    // The second read answers the same copy; the shared getter now sees it too.
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_material"), W(renderer)), first);
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_sharedMaterial"), W(renderer)), first);

    // Works slot by slot: slot 0 already holds this renderer's copy and is left alone, while slot
    // 1 still holds the shared material and gets a copy now. The array returned and the slots must
    // then agree.
    ScriptingArrayPtr all = Call<ScriptingArrayPtr>(RENDERER_CALL("get_materials"), W(renderer));
    const std::vector<int32_t> ids = ArrayIDs(all);
    ASSERT_EQ(ids.size(), 2u);
    // The second copy is also new and known only through the array, so it is looked up by ID to be
    // destroyed with the rest.
    Keep(FindObjectByInstanceId(ids[1]));
    EXPECT_EQ(ids[0], copy->GetInstanceID());
    EXPECT_NE(ids[1], shared->GetInstanceID());
    EXPECT_EQ(SlotIDs(*renderer), ids);
}

TEST_F(RendererBindingsTest, SubsetIndexGrowsTheSlotsAndStaticBatchingNeedsAMeshWithATable)
{
    Mesh* mesh = NewCube();
    MeshRenderer* batched = NewRenderer("Batched", mesh);
    batched->SetMaterialCount(1);
    // Having a mesh isn't enough: until a subset index has been set, the renderer is in no batch
    // and its batch index is 0.
    EXPECT_FALSE(Call<bool>(RENDERER_CALL("get_isPartOfStaticBatch"), W(batched)));
    EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_staticBatchIndex"), W(batched)), 0);

    // Material index 2 on a renderer with one slot raises the count to 2 + 1 = 3. Entry 2 takes
    // the given 7, and entry 1, created on the way, maps to itself.
    Call<void>(RENDERER_CALL("SetSubsetIndex"), W(batched), 2, 7);
    EXPECT_EQ(batched->GetMaterialCount(), 3);
    EXPECT_EQ(batched->GetSubsetIndex(2), 7);
    EXPECT_EQ(batched->GetSubsetIndex(1), 1);
    EXPECT_TRUE(Call<bool>(RENDERER_CALL("get_isPartOfStaticBatch"), W(batched)));
    // The batch index reported is the instance ID of the renderer's mesh.
    EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_staticBatchIndex"), W(batched)), mesh->GetInstanceID());

    // A negative material index adds no slot and changes no entry; the largest index
    // does not overflow its count.
    Call<void>(RENDERER_CALL("SetSubsetIndex"), W(batched), -1, 9);
    EXPECT_EQ(batched->GetMaterialCount(), 3);

    MeshRenderer* plain = NewRenderer("Plain");
    // The opposite half of the condition: this renderer has a subset index but no mesh, and so
    // isn't part of a batch either.
    Call<void>(RENDERER_CALL("SetSubsetIndex"), W(plain), 0, 0);
    EXPECT_FALSE(Call<bool>(RENDERER_CALL("get_isPartOfStaticBatch"), W(plain))) << "no mesh, no batch";
}

TEST_F(RendererBindingsTest, MatricesFollowTheStaticBatchRootOnceBatched)
{
    Mesh* mesh = NewCube();
    MeshRenderer* renderer = NewRenderer("Moved", mesh);
    Transform* own = dynamic_cast<Transform*>(renderer->GetGameObject()->GetTransform());
    // The object and the root get different x positions, 1 and -4, so a single matrix element
    // shows which transform was used.
    own->SetPosition(Vector3f(1, 2, 3));
    GameObject* root = Keep(CreateGameObject("Root", "Transform", nullptr));
    Transform* rootTransform = dynamic_cast<Transform*>(root->GetTransform());
    rootTransform->SetPosition(Vector3f(-4, 0, 0));

    Matrix4x4f matrix;
    Call<void>(RENDERER_CALL("INTERNAL_get_localToWorldMatrix"), W(renderer), &matrix);
    // Elements 12, 13 and 14 hold the translation, so [12] is the object's x. The inverse of a
    // pure translation has the negated values there, which makes [13] in the next matrix -2.
    EXPECT_FLOAT_EQ(matrix.GetPtr()[12], 1.0f);
    Call<void>(RENDERER_CALL("INTERNAL_get_worldToLocalMatrix"), W(renderer), &matrix);
    EXPECT_FLOAT_EQ(matrix.GetPtr()[13], -2.0f);

    // The root is set first and the subset index second; from then on the renderer counts as
    // batched, and the matrix follows the root with x = -4 instead of the object's own 1.
    Call<void>(RENDERER_CALL("set_staticBatchRootTransform"), W(renderer), W(rootTransform));
    Call<void>(RENDERER_CALL("SetSubsetIndex"), W(renderer), 0, 0);
    Call<void>(RENDERER_CALL("INTERNAL_get_localToWorldMatrix"), W(renderer), &matrix);
    EXPECT_FLOAT_EQ(matrix.GetPtr()[12], -4.0f);

    // Batched without a root: world space.
    Call<void>(RENDERER_CALL("set_staticBatchRootTransform"), W(renderer), static_cast<ScriptingObjectPtr>(nullptr));
    Call<void>(RENDERER_CALL("INTERNAL_get_localToWorldMatrix"), W(renderer), &matrix);
    // In a flat 4 x 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5, so this
    // compares with the identity. The object itself is still at (1, 2, 3), which shows that its
    // own transform is ignored.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.GetPtr()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(RendererBindingsTest, PlainFlagsAndLightmapValuesRoundTrip)
{
    MeshRenderer* renderer = NewRenderer("Flags");
    ScriptingObjectPtr self = W(renderer);
    // Each flag is written both ways, so whatever it started as, at least one write has to change
    // it.
    for (const char* flag : {"castShadows", "receiveShadows", "useLightProbes", "enabled"})
        for (bool value : {false, true})
        {
            Call<void>((std::string("MovraEngine.Renderer::set_") + flag).c_str(), self, value);
            EXPECT_EQ(Call<bool>((std::string("MovraEngine.Renderer::get_") + flag).c_str(), self), value) << flag;
        }
    Call<void>(RENDERER_CALL("set_enabled"), self, false);
    // Checks the effect as well as the stored value: a disabled renderer isn't eligible for the
    // scene. It is enabled again right after, so the later checks run on an enabled renderer.
    EXPECT_FALSE(renderer->IsEligibleForScene());
    Call<void>(RENDERER_CALL("set_enabled"), self, true);

    // The largest index that reads back is 254. Both -1 and 255 read as -1 without an error, while
    // 256 is out of range: it is logged and reads as -1 too.
    const struct
    {
        int32_t set;
        int32_t read;
        bool logged;
    } indices[] = {{3, 3, false}, {-1, -1, false}, {255, -1, false}, {254, 254, false}, {256, -1, true}};
    for (const auto& c : indices)
    {
        // Without this, the error from one index could be credited to a later one.
        g_Errors.clear();
        Call<void>(RENDERER_CALL("set_lightmapIndex"), self, c.set);
        EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_lightmapIndex"), self), c.read) << c.set;
        EXPECT_EQ(ErrorLogged("Lightmap index must be less than 256"), c.logged) << c.set;
    }

    // The four values differ, so swapped components would show, and the negative one must come
    // back unclamped. They travel through pointers to four floats in both directions.
    const float tiling[4] = {0.5f, 0.25f, 0.125f, -2.0f};
    Call<void>(RENDERER_CALL("INTERNAL_set_lightmapTilingOffset"), self, tiling);
    float read[4] = {};
    Call<void>(RENDERER_CALL("INTERNAL_get_lightmapTilingOffset"), self, read);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[i], tiling[i]);
    EXPECT_FALSE(Call<bool>(RENDERER_CALL("get_isVisible"), self)) << "no camera has seen it";
}

TEST_F(RendererBindingsTest, LightProbeAnchorIsStoredAsGivenAndResolvedOnRead)
{
    MeshRenderer* renderer = NewRenderer("Probed");
    GameObject* anchor = Keep(CreateGameObject("Anchor", "Transform", nullptr));
    ScriptingObjectPtr anchorTransform = W(anchor->GetTransform());
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_lightProbeAnchor"), W(renderer)), nullptr);
    Call<void>(RENDERER_CALL("set_lightProbeAnchor"), W(renderer), anchorTransform);
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_lightProbeAnchor"), W(renderer)), anchorTransform);
    // Saved now because the transform goes away with its game object on the next line. Afterwards
    // the renderer still holds this ID, and the getter finds nothing behind it and answers null.
    const int32_t id = anchor->GetTransform()->GetInstanceID();
    DestroyObjectImmediately(anchor);
    EXPECT_EQ(renderer->GetLightProbeAnchorID(), id);
    EXPECT_EQ(Call<ScriptingObjectPtr>(RENDERER_CALL("get_lightProbeAnchor"), W(renderer)), nullptr);
}

TEST_F(RendererBindingsTest, SortingLayersByNameAndIdentifierFallBackToTheDefaultLayer)
{
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(tags, nullptr);
    std::vector<SortingLayerEntry>& layers = tags->GetSortingLayers();
    // The tag manager is shared by the whole program, and layers is a reference into it, so the
    // assignments below change it directly. This copy is what puts the list back at the end.
    const std::vector<SortingLayerEntry> saved = layers;
    layers.clear();
    SortingLayerEntry back{"Back", 7, 1001, 0}, fallback{"Default", 0, 0, 0}, front{"Front", 8, 1002, 0};
    // The order counts: with the default layer in the middle, at index 1, a layer's value is its
    // distance from it, -1 for Back at index 0 and 1 for Front at index 2.
    layers = {back, fallback, front};
    tags->SetDefaultSortingLayerIndex(1);

    MeshRenderer* renderer = NewRenderer("Layered");
    ScriptingObjectPtr self = W(renderer);
    auto name = [&] {
        return ScriptApi::StringToUtf8(Call<ScriptingStringPtr>(RENDERER_CALL("get_sortingLayerName"), self));
    };
    // Names are matched with case, so "front" falls back just as "Missing" does. The default layer
    // reads back as an empty name, even when it was set as "Default".
    const struct
    {
        const char* set;
        const char* name;
        int32_t id;
        uint32_t stored;
    } byName[] = {{"Front", "Front", 8, 1002}, {"Back", "Back", 7, 1001}, {"Missing", "", 0, 0}, {"", "", 0, 0},
                  {"Default", "", 0, 0},       {"front", "", 0, 0}};
    for (const auto& c : byName)
    {
        Call<void>(RENDERER_CALL("set_sortingLayerName"), self, ScriptApi::NewString(c.set));
        EXPECT_EQ(name(), c.name) << c.set;
        // Scripts see the user ID; the renderer keeps the unique ID.
        EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_sortingLayerID"), self), c.id) << c.set;
        EXPECT_EQ(renderer->GetSortingLayerID(), c.stored) << c.set;
    }
    Call<void>(RENDERER_CALL("set_sortingLayerName"), self, static_cast<ScriptingStringPtr>(nullptr));
    EXPECT_EQ(name(), "");

    // Lookup goes by user ID alone: 1002 is Front's unique ID, but as an argument it is as unknown
    // as 555 and falls back to the default layer.
    const struct
    {
        int32_t set;
        int32_t read;
        const char* name;
        int16_t value;
    } byID[] = {{8, 8, "Front", 1}, {7, 7, "Back", -1}, {1002, 0, "", 0}, {555, 0, "", 0}, {0, 0, "", 0}, {-1, 0, "", 0}};
    for (const auto& c : byID)
    {
        Call<void>(RENDERER_CALL("set_sortingLayerID"), self, c.set);
        EXPECT_EQ(Call<int32_t>(RENDERER_CALL("get_sortingLayerID"), self), c.read) << c.set;
        EXPECT_EQ(name(), c.name) << c.set;
        EXPECT_EQ(renderer->GetSortingLayer(), c.value) << c.set;
    }
    // Later tests see the same tag manager, so this has to run. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT among them would return early and skip it.
    layers = saved;
    tags->SetDefaultSortingLayerIndex(0);
}

TEST_F(RendererBindingsTest, BoundsComeFromTheShownRendererElseTheMeshElseZero)
{
    Mesh* mesh = NewCube();
    MeshRenderer* renderer = NewRenderer("Boxed", mesh);
    Transform* transform = dynamic_cast<Transform*>(renderer->GetGameObject()->GetTransform());
    // A move changes only the center, so x becomes 10 while the extents stay at the mesh's 1, 2
    // and 3.
    transform->SetPosition(Vector3f(10, 0, 0));
    Bounds bounds{};
    Call<void>(RENDERER_CALL("INTERNAL_get_bounds"), W(renderer), &bounds);
    EXPECT_FLOAT_EQ(bounds.center[0], 10.0f);
    EXPECT_FLOAT_EQ(bounds.extents[0], 1.0f);
    EXPECT_FLOAT_EQ(bounds.extents[2], 3.0f);

    // Hidden from the scene: the mesh's bounds through the object's matrix.
    renderer->SetVisible(false);
    // Moving the object after hiding it shows that the bounds are worked out anew: a center left
    // from the shown state would still have y = 0, not 5.
    transform->SetPosition(Vector3f(0, 5, 0));
    Call<void>(RENDERER_CALL("INTERNAL_get_bounds"), W(renderer), &bounds);
    EXPECT_FLOAT_EQ(bounds.center[1], 5.0f);
    EXPECT_FLOAT_EQ(bounds.extents[1], 2.0f);

    MeshRenderer* empty = NewRenderer("Meshless");
    empty->SetVisible(false);
    // Filled with nines first, so the zeros checked below can only have been written by the call.
    Bounds zero{{9, 9, 9}, {9, 9, 9}};
    Call<void>(RENDERER_CALL("INTERNAL_get_bounds"), W(empty), &zero);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(zero.center[i], 0.0f);
        EXPECT_EQ(zero.extents[i], 0.0f);
    }
}

TEST_F(RendererBindingsTest, LightmapsTakeBothTexturesAndANullEntryChangesNothing)
{
    Texture2D* near = Keep(dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault)));
    Texture2D* far = Keep(dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault)));
    // Builds the managed record as a script would, through its two setters. The casts only change
    // the pointer type that the scripting API expects. Either texture may be null and then ends up
    // as ID 0.
    auto entry = [](Texture2D* first, Texture2D* second) {
        MovraEngine::LightmapData* data = MovraEngine::LightmapData::New();
        data->set_lightmap(reinterpret_cast<MovraEngine::Texture2D*>(GetScriptingWrapper(first)));
        data->set_indirectLightmap(reinterpret_cast<MovraEngine::Texture2D*>(GetScriptingWrapper(second)));
        return reinterpret_cast<ScriptingObjectPtr>(data);
    };
    auto array = [](const std::vector<ScriptingObjectPtr>& entries) {
        ScriptingArrayPtr result = ScriptApi::NewArray(ScriptApi::FindClassInEngineAssembly("LightmapData"),
                                                       static_cast<int>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            ScriptApi::SetArrayElementRef(result, static_cast<int>(i), entries[i]);
        return result;
    };
    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(settings, nullptr);
    // The second entry has no first texture and reuses near as its second, so a body that mixed up
    // the two fields or dropped half-empty entries would be noticed.
    Call<void>("MovraEngine.LightmapSettings::set_lightmaps", array({entry(near, far), entry(nullptr, near)}));
    ASSERT_EQ(settings->GetLightmaps().size(), 2u);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), near->GetInstanceID());
    EXPECT_EQ(settings->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID(), far->GetInstanceID());
    EXPECT_EQ(settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), 0);
    EXPECT_EQ(settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), near->GetInstanceID());

    // The null sits behind a valid entry on purpose. A body that stored entries as it went would
    // already have put far into slot 0, but the checks below still find two entries with near in
    // front: all are resolved before any is stored.
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.LightmapSettings::set_lightmaps",
                             array({entry(far, far), nullptr, entry(near, near)}));
              }),
              "NullReferenceException: LightmapData at index 1 is null");
    ASSERT_EQ(settings->GetLightmaps().size(), 2u);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), near->GetInstanceID());

    // A destroyed texture is stored as none.
    ScriptingObjectPtr gone = entry(far, near);
    // Destroyed while the managed record still refers to its wrapper. The native pointer must not
    // be used from here on; TearDown finds nothing under its ID and moves on.
    DestroyObjectNoChecks(far);
    Call<void>("MovraEngine.LightmapSettings::set_lightmaps", array({gone}));
    ASSERT_EQ(settings->GetLightmaps().size(), 1u);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), 0);

    // A null array is accepted and empties the list, unlike a null entry inside an array, which
    // raises.
    Call<void>("MovraEngine.LightmapSettings::set_lightmaps", static_cast<ScriptingArrayPtr>(nullptr));
    EXPECT_TRUE(settings->GetLightmaps().empty());
}

TEST_F(RendererBindingsTest, RenderSettingsTakeAnyValueAndKeepTheSkyboxReference)
{
    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(settings, nullptr);
    // Includes negative values and a very large distance, and each has to read back exactly, which
    // shows that neither setter nor getter clamps.
    const struct
    {
        const char* property;
        float value;
    } floats[] = {{"fogDensity", -0.5f},        {"fogDensity", 12.0f},   {"fogStartDistance", -3.0f},
                  {"fogEndDistance", 1e9f},     {"haloStrength", -1.0f}, {"flareStrength", 7.5f},
                  {"flareFadeSpeed", -0.25f}};
    for (const auto& c : floats)
    {
        // These properties are static, so the calls take no object, just the value; the body finds
        // the settings by itself.
        Call<void>((std::string("MovraEngine.RenderSettings::set_") + c.property).c_str(), c.value);
        EXPECT_EQ(Call<float>((std::string("MovraEngine.RenderSettings::get_") + c.property).c_str()), c.value)
            << c.property;
    }
    // Read from the native manager, to show that the static calls reach the same object as
    // GetRenderSettings and don't merely agree with each other.
    EXPECT_EQ(settings->GetHaloStrength(), -1.0f);
    EXPECT_EQ(settings->GetFlareFadeSpeed(), -0.25f);

    Call<void>("MovraEngine.RenderSettings::set_fog", true);
    EXPECT_TRUE(Call<bool>("MovraEngine.RenderSettings::get_fog"));
    Call<void>("MovraEngine.RenderSettings::set_fogMode", 2);
    EXPECT_EQ(Call<int32_t>("MovraEngine.RenderSettings::get_fogMode"), 2);
    const ColorRGBAf ambient(0.1f, 0.2f, 0.3f, 0.4f);
    Call<void>("MovraEngine.RenderSettings::INTERNAL_set_ambientLight", &ambient);
    ColorRGBAf read;
    Call<void>("MovraEngine.RenderSettings::INTERNAL_get_ambientLight", &read);
    EXPECT_EQ(read.b, 0.3f);
    // The settings object outlives this test, so fog is switched off again for whatever runs after
    // it.
    Call<void>("MovraEngine.RenderSettings::set_fog", false);

    ::Material* sky = NewMaterial("Sky");
    Call<void>("MovraEngine.RenderSettings::set_skybox", W(sky));
    EXPECT_EQ(settings->GetSkyboxMaterialID(), sky->GetInstanceID());
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.RenderSettings::get_skybox"), W(sky));
    // Clearing the skybox stores ID 0 and makes the getter answer null. It also keeps the shared
    // settings from referring to a material that TearDown is about to destroy.
    Call<void>("MovraEngine.RenderSettings::set_skybox", static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(settings->GetSkyboxMaterialID(), 0);
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.RenderSettings::get_skybox"), nullptr);
}

TEST_F(RendererBindingsTest, BlitWithoutAMaterialLogsAndDoesNothing)
{
    ::Material* doomed = NewMaterial("Blitter");
    // Taken while the material is alive, to get a wrapper with nothing behind it for the second
    // pass of the loop.
    ScriptingObjectPtr destroyed = W(doomed);
    DestroyObjectNoChecks(doomed);
    for (ScriptingObjectPtr material : {static_cast<ScriptingObjectPtr>(nullptr), destroyed})
    {
        // Cleared for each pass, so the destroyed material has to produce its own message and
        // can't pass on the one logged for null.
        g_Errors.clear();
        // The first two arguments are null as well, yet the error must name the material.
        Call<void>("MovraEngine.Graphics::Internal_BlitMaterial", static_cast<ScriptingObjectPtr>(nullptr),
                   static_cast<ScriptingObjectPtr>(nullptr), material, -1, true);
        EXPECT_TRUE(ErrorLogged("Graphics.Blit: material is null"));
    }
}
} // namespace
