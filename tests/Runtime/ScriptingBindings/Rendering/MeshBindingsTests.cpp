// Mesh, MeshFilter and StaticBatchingUtility bodies reached through the registry, as managed
// code reaches them.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "platform/tressel/Registration.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

namespace
{
// The bindings register while this constant is initialized, ahead of the test bodies, so no test
// has to do it in a set-up step. The comma expression drops whatever the call gives and yields
// true, which makes the call usable as an initializer.
const bool s_MeshBindingsLinked = (RegisterRenderingBindings(), true);

// Adjacent string literals are joined at compile time, so the argument must itself be a literal:
// MESH_CALL("get_uv") becomes "MovraEngine.Mesh::get_uv".
#define MESH_CALL(name) "MovraEngine.Mesh::" name

// Value classes of the managed combine records' layouts, for arrays the bodies read.
struct CombineRecord
{
    // Records of this type are copied into managed arrays as raw bytes, so field order and sizes
    // are part of the contract with the bodies that read them. Reordering or widening a field here
    // shifts everything after it.
    int32_t meshID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
struct MeshRecord
{
    int32_t meshID;
    Matrix4x4f transform;
    float lightmap[4];
};
struct SubMeshRecord
{
    // Brace initialization fills these in order: {id, 3, 0, 0, moved} means vertex offset 3 and
    // submesh 0, with the third integer present only to hold its place in the layout.
    int32_t meshID, vertexOffset, unused, subMeshIndex;
    Matrix4x4f transform;
};
// Each definition pairs a record type with an assembly, a namespace and a class name; RecordArray
// then asks for the class through ClassOf of the same type.
tressel::ClassDef<CombineRecord> s_CombineRecord("MovraEngine.dll", "MeshBindingsTests", "CombineRecord");
tressel::ClassDef<MeshRecord> s_MeshRecord("MovraEngine.dll", "MeshBindingsTests", "MeshRecord");
tressel::ClassDef<SubMeshRecord> s_SubMeshRecord("MovraEngine.dll", "MeshBindingsTests", "SubMeshRecord");

// Fills the managed array with one memcpy of the vector's storage, so T must be plain data without
// managed references, and the managed element size must equal sizeof(T). Two MeshRecords copy 2 *
// sizeof(MeshRecord) bytes, starting at element 0.
template <class T>
ScriptingArrayPtr RecordArray(const std::vector<T>& values)
{
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<T>(), static_cast<int>(values.size()));
    // An empty vector still gives an array, of length 0; the guard avoids asking for the address
    // of an element 0 that doesn't exist.
    if (!values.empty())
        memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    return array;
}

// Native objects are tracked by instance ID in m_Made and destroyed after each test, whether the
// fixture's helpers made them or a binding body did.
class MeshBindingsTest : public EngineBindingsTest
{
protected:
    // Works from IDs rather than pointers: an ID that no longer resolves is skipped, so nothing is
    // destroyed twice. The base class is torn down last, while the loop above it still needs the
    // object system.
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                // Game objects and other objects take different destruction calls; in these tests
                // the others are meshes.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
        EngineBindingsTest::TearDown();
    }
    // The name given here isn't decoration: the refusal messages quote it, as in mesh 'Locked',
    // and tests search for that text. The ID is recorded before the pointer is handed out, so
    // callers have no cleanup to do.
    Mesh* NewMesh(const char* name)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        mesh->SetName(name);
        mesh->OnAfterLoad(4);
        m_Made.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // Gives a mesh with one submesh, three vertices in the z = 0 plane and no optional channels
    // such as normals. Vertices go in before the indices 0, 1, 2 that refer to them.
    Mesh* Triangle(const char* name)
    {
        Mesh* mesh = NewMesh(name);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetTrianglesFromScript(indices, 3, 0, kTopologyTriangles);
        return mesh;
    }
    // Matches a substring in any line the console holds, including lines from earlier steps. Call
    // ClearConsole first when the message has to come from one particular call.
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : BindingTests::Console())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Same raw copy as RecordArray, for index lists; the literal 4 is the size of an int32_t in
    // both places.
    static ScriptingArrayPtr Ints(const std::vector<int32_t>& values)
    {
        ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<int32_t>(), static_cast<int>(values.size()));
        if (!values.empty())
            memcpy(ScriptApi::ArrayElementAddress(array, 0, 4), values.data(), values.size() * 4);
        return array;
    }
    // The reverse of Ints: it copies the elements out, so whole index lists compare with a single
    // EXPECT_EQ.
    static std::vector<int32_t> IntsOf(ScriptingArrayPtr array)
    {
        std::vector<int32_t> values(ScriptApi::ArrayLength(array));
        if (!values.empty())
            memcpy(values.data(), ScriptApi::ArrayElementAddress(array, 0, 4), values.size() * 4);
        return values;
    }
    // The element class is found by name, and nothing checks it against T, so the two must
    // describe the same layout: "Vector3" goes with Vector3f and "Color32" with ColorRGBA32. A
    // wrong pair would copy the wrong number of bytes.
    template <class T>
    static ScriptingArrayPtr ValuesArray(const char* className, const std::vector<T>& values)
    {
        ScriptingClassPtr klass = ScriptApi::FindClassInEngineAssembly(className);
        ScriptingArrayPtr array = ScriptApi::NewArray(klass, static_cast<int>(values.size()));
        if (!values.empty())
            memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
        return array;
    }
    // Helpers add what they create. A test must add objects made by a body, such as a combined
    // mesh or a filter's own copy, by itself.
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(MeshBindingsTest, EveryCallHasABody)
{
    // Six names sampled from three classes, not the whole list. A null lookup would leave managed
    // code with nothing to run under that name.
    const char* names[] = {MESH_CALL("Internal_Create"), MESH_CALL("get_vertices"), MESH_CALL("CombineMeshes"),
                           MESH_CALL("GetBlendShapeIndex"), "MovraEngine.MeshFilter::set_sharedMesh",
                           "MovraEngine.StaticBatchingUtility::InternalCombineIndices"};
    for (const char* name : names)
        EXPECT_NE(ScriptApi::LookupInternalCall(name), nullptr) << name;
}

TEST_F(MeshBindingsTest, ChannelsRoundTripAndNullArraysRemoveThem)
{
    Mesh* mesh = Triangle("Tri");
    ScriptingObjectPtr managed = GetScriptingWrapper(mesh);
    ScriptingArrayPtr vertices = BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("get_vertices"), managed);
    ASSERT_EQ(ScriptApi::ArrayLength(vertices), 3u);
    // The address is that of element 0, with 12 bytes for three floats per element; the [1] then
    // steps by sizeof(Vector3f) to the second vertex.
    EXPECT_EQ(static_cast<Vector3f*>(ScriptApi::ArrayElementAddress(vertices, 0, 12))[1], Vector3f(1, 0, 0));
    // A channel the mesh lacks answers with an empty array instead of null, and the next check
    // shows that this isn't logged as an error.
    EXPECT_EQ(ScriptApi::ArrayLength(BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("get_normals"), managed)), 0u);
    EXPECT_TRUE(BindingTests::Console().empty());

    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    BindingTests::Call<void>(MESH_CALL("set_normals"), managed, ValuesArray("Vector3", normals));
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    ScriptingArrayPtr back = BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("get_normals"), managed);
    ASSERT_EQ(ScriptApi::ArrayLength(back), 3u);
    EXPECT_EQ(static_cast<Vector3f*>(ScriptApi::ArrayElementAddress(back, 0, 12))[2], Vector3f(0, 0, 1));
    // Of the channels these setters write, only normals exist at this point, so the loop also
    // shows that a null array is accepted for a channel that isn't there. Afterwards the vertex
    // bit alone remains.
    for (const char* setter : {MESH_CALL("set_normals"), MESH_CALL("set_tangents"), MESH_CALL("set_uv"),
                               MESH_CALL("set_uv2"), MESH_CALL("set_colors"), MESH_CALL("set_colors32")})
        BindingTests::Call<void>(setter, managed, ScriptingArrayPtr(nullptr));
    EXPECT_EQ(mesh->GetAvailableChannels(), uint32_t(kVertexMaskVertex));

    // Colors written as bytes are read back through the float getter: green 20 becomes 20 / 255,
    // about 0.078. Each float color takes 16 bytes, four floats.
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(10, 20, 30, 40));
    BindingTests::Call<void>(MESH_CALL("set_colors32"), managed, ValuesArray("Color32", colors));
    ScriptingArrayPtr floats = BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("get_colors"), managed);
    ASSERT_EQ(ScriptApi::ArrayLength(floats), 3u);
    EXPECT_FLOAT_EQ(static_cast<ColorRGBAf*>(ScriptApi::ArrayElementAddress(floats, 0, 16))[0].g, 20.0f / 255.0f);
}

TEST_F(MeshBindingsTest, UnreadableMeshesLogAndAnswerEmpty)
{
    Mesh* mesh = Triangle("Locked");
    // The flag is cleared on a mesh that does hold vertices and indices, so their empty answers
    // can't come from missing data. For the channels the triangle lacks, the logged message is
    // what shows the refusal.
    mesh->m_IsReadable = false;
    ScriptingObjectPtr managed = GetScriptingWrapper(mesh);
    // Compares the two getters with each other, not with a fixed value: they must agree.
    EXPECT_EQ(BindingTests::Call<bool>(MESH_CALL("get_isReadable"), managed),
              BindingTests::Call<bool>(MESH_CALL("get_canAccess"), managed));
    struct Getter
    {
        const char* call;
        const char* message;
    };
    const Getter getters[] = {
        {MESH_CALL("get_vertices"), "Not allowed to access vertices on mesh 'Locked'"},
        {MESH_CALL("get_normals"), "Not allowed to access normals on mesh 'Locked'"},
        {MESH_CALL("get_tangents"), "Not allowed to access tangents on mesh 'Locked'"},
        {MESH_CALL("get_uv"), "Not allowed to access uv on mesh 'Locked'"},
        {MESH_CALL("get_uv2"), "Not allowed to access uv2 on mesh 'Locked'"},
        {MESH_CALL("get_colors"), "Not allowed to access colors on mesh 'Locked'"},
        {MESH_CALL("get_triangles"), "Not allowed to access triangles on mesh 'Locked'"},
    };
    for (const Getter& getter : getters)
    {
        // Cleared for each getter, so the message found below can only come from this call.
        BindingTests::ClearConsole();
        EXPECT_EQ(ScriptApi::ArrayLength(BindingTests::Call<ScriptingArrayPtr>(getter.call, managed)), 0u);
        EXPECT_TRUE(Logged(getter.message)) << getter.call;
    }
    BindingTests::ClearConsole();
    // The vertex count staying at 3 shows that the setter refuses before it touches the data.
    BindingTests::Call<void>(MESH_CALL("set_vertices"), managed, ScriptingArrayPtr(nullptr));
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    BindingTests::Call<void>(MESH_CALL("RecalculateNormals"), managed);
    EXPECT_TRUE(Logged("Not allowed to call RecalculateNormals() on mesh 'Locked'"));
    BindingTests::ClearConsole();
    // In contrast to RecalculateNormals, these two calls log nothing on an unreadable mesh.
    BindingTests::Call<void>(MESH_CALL("UploadMeshData"), managed, true);
    BindingTests::Call<void>(MESH_CALL("MarkDynamic"), managed);
    EXPECT_TRUE(BindingTests::Console().empty());
}

TEST_F(MeshBindingsTest, TopologySubMeshCountAndBlendShapeChecks)
{
    Mesh* mesh = Triangle("Tri");
    ScriptingObjectPtr managed = GetScriptingWrapper(mesh);
    // With one submesh, 0 is the only valid index, so -1 and 1 are its nearest invalid neighbours
    // on either side. Both log and answer 0.
    for (int32_t index : {-1, 1})
    {
        BindingTests::ClearConsole();
        EXPECT_EQ(BindingTests::Call<int32_t>(MESH_CALL("GetTopology"), managed, index), 0);
        EXPECT_TRUE(Logged("Failed getting topology. Submesh index is out of bounds."));
    }
    BindingTests::Call<void>(MESH_CALL("set_subMeshCount"), managed, int32_t(-1));
    EXPECT_TRUE(Logged("subMeshCount can't be set to negative value"));
    EXPECT_EQ(BindingTests::Call<int32_t>(MESH_CALL("get_subMeshCount"), managed), 1);
    // The negative count is refused before `this` is looked at.
    BindingTests::Call<void>(MESH_CALL("set_subMeshCount"), ScriptingObjectPtr(nullptr), int32_t(-1));
    // Here a null object does raise. Raised gives the class name, a colon, a space and the
    // message, so the trailing space with nothing after it means an empty message.
    EXPECT_EQ(BindingTests::Raised([] {
                  BindingTests::Call<int32_t>(MESH_CALL("get_vertexCount"), ScriptingObjectPtr(nullptr));
              }),
              "NullReferenceException: ");
    // The triangle has no blend shapes, so index 0 is already out of range and raises. The lookup
    // by name below is milder: an unknown name answers -1.
    EXPECT_EQ(BindingTests::Raised([&] {
                  BindingTests::Call<ScriptingStringPtr>(MESH_CALL("GetBlendShapeName"), managed, int32_t(0));
              }),
              "ArgumentException: Blend shape data index out of range.");
    EXPECT_EQ(BindingTests::Call<int32_t>(MESH_CALL("GetBlendShapeIndex"), managed, ScriptApi::NewString("none")), -1);
    // Made without Raised around it: Optimize must return quietly for a null object.
    BindingTests::Call<void>(MESH_CALL("Optimize"), ScriptingObjectPtr(nullptr));
}

TEST_F(MeshBindingsTest, TrianglesStripsAndIndices)
{
    Mesh* mesh = NewMesh("Quad");
    ScriptingObjectPtr managed = GetScriptingWrapper(mesh);
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    BindingTests::Call<void>(MESH_CALL("set_vertices"), managed, ValuesArray("Vector3", positions));
    // Starts from three submeshes so that the count of 1 below means something: set_triangles
    // assigns the whole mesh and doesn't just replace submesh 0.
    mesh->SetSubMeshCount(3, true);
    BindingTests::Call<void>(MESH_CALL("set_triangles"), managed, Ints({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(IntsOf(BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("GetTriangles"), managed, int32_t(0))),
              (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    // A strip of n indices holds n - 2 triangles, so the quad's two triangles, which share the
    // edge 0-2, fit in 4 indices. Written back and read as a list, they give 2 * 3 = 6 again.
    ScriptingArrayPtr strip = BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("GetTriangleStrip"), managed, int32_t(0));
    EXPECT_EQ(ScriptApi::ArrayLength(strip), 4u);
    BindingTests::Call<void>(MESH_CALL("SetTriangleStrip"), managed, strip, int32_t(0));
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    EXPECT_EQ(triangles.size(), 6u);
    // Lines take their indices in pairs, so these are the segments 0-1 and 1-2. The call changes
    // the submesh's topology along with its indices.
    BindingTests::Call<void>(MESH_CALL("SetIndices"), managed, Ints({0, 1, 1, 2}), int32_t(kTopologyLines), int32_t(0));
    EXPECT_EQ(BindingTests::Call<int32_t>(MESH_CALL("GetTopology"), managed, int32_t(0)), int32_t(kTopologyLines));
    EXPECT_EQ(IntsOf(BindingTests::Call<ScriptingArrayPtr>(MESH_CALL("GetIndices"), managed, int32_t(0))),
              (std::vector<int32_t>{0, 1, 1, 2}));
}

TEST_F(MeshBindingsTest, CombineRecordsTreatNonMeshesAsNull)
{
    Mesh* source = Triangle("Source");
    Mesh* target = NewMesh("Target");
    GameObject* holder = CreateGameObject("NotAMesh", "Transform", nullptr);
    m_Made.push_back(holder->GetInstanceID());
    // The middle ID belongs to a live game object. It resolves, but not to a mesh, so the body has
    // to check the type and not only whether the object exists.
    const std::vector<CombineRecord> records = {{source->GetInstanceID(), 0, Matrix4x4f()},
                                         {holder->GetInstanceID(), 0, Matrix4x4f()},
                                         {source->GetInstanceID(), 0, Matrix4x4f()}};
    ScriptingArrayPtr array = RecordArray(records);
    BindingTests::Call<void>(MESH_CALL("CombineMeshes"), GetScriptingWrapper(target), array, false, true);
    EXPECT_TRUE(Logged("Combine mesh instance 1 is null."));
    // Two usable records give 2 * 3 = 6 vertices, while the refused one still keeps a submesh, for
    // 3 in all. Submesh numbers therefore stay in step with the record numbers.
    EXPECT_EQ(target->GetVertexCount(), 6);
    EXPECT_EQ(target->GetSubMeshCount(), 3);
}

TEST_F(MeshBindingsTest, StaticBatchingCombinesAndLocksTheMesh)
{
    Mesh* source = Triangle("Crate");
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0, 0, 5));
    // The same source twice, the second time moved by 5 along z. Its vertices follow the first
    // three, so vertex 4 of the result is source vertex 1, (1, 0, 0), moved to (1, 0, 5).
    const std::vector<MeshRecord> meshes = {{source->GetInstanceID(), Matrix4x4f(), {1, 1, 0, 0}},
                                            {source->GetInstanceID(), moved, {1, 1, 0, 0}}};
    ScriptingObjectPtr combined = BindingTests::Call<ScriptingObjectPtr>(
        "MovraEngine.StaticBatchingUtility::InternalCombineVertices",
        RecordArray(meshes), ScriptApi::NewString("Batch"));
    Mesh* native = ScriptApi::ObjectFromManaged<Mesh>(combined);
    ASSERT_NE(native, nullptr);
    // The body created this mesh, so no helper has recorded it; without this line it would outlive
    // the test.
    m_Made.push_back(native->GetInstanceID());
    EXPECT_STREQ(native->GetName(), "Batch");
    EXPECT_EQ(native->GetVertices()[4], Vector3f(1, 0, 5));

    // The second part starts at vertex 3, where the second copy begins, so its source indices 0,
    // 1, 2 come out as 3, 4, 5 in submesh 1.
    const std::vector<SubMeshRecord> parts = {{source->GetInstanceID(), 0, 0, 0, Matrix4x4f()},
                                              {source->GetInstanceID(), 3, 0, 0, moved}};
    ScriptingArrayPtr partArray = RecordArray(parts);
    EXPECT_EQ(BindingTests::Raised([&] {
                  BindingTests::Call<void>("MovraEngine.StaticBatchingUtility::InternalCombineIndices", partArray,
                                           ScriptingObjectPtr(nullptr));
              }),
              "NullReferenceException: ");
    BindingTests::Call<void>("MovraEngine.StaticBatchingUtility::InternalCombineIndices", partArray, combined);
    // Combining the indices ends script access to the mesh, which is why the submesh is read below
    // through the native object and not through a managed getter.
    EXPECT_FALSE(BindingTests::Call<bool>(MESH_CALL("get_canAccess"), combined));
    ASSERT_EQ(native->GetSubMeshCount(), 2);
    std::vector<uint32_t> second;
    native->GetIndices(second, 1);
    EXPECT_EQ(second, (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_TRUE(native->m_KeepIndices);
}

TEST_F(MeshBindingsTest, FilterMeshReferences)
{
    GameObject* holder = CreateGameObject("Filtered", "MeshFilter", nullptr);
    m_Made.push_back(holder->GetInstanceID());
    // The calls take the wrapper of the MeshFilter component, not of the game object that holds
    // it.
    ScriptingObjectPtr filter = GetScriptingWrapper(holder->FindComponentExact(MeshFilter::kClassId));
    Mesh* mesh = Triangle("Shared");
    BindingTests::Call<void>("MovraEngine.MeshFilter::set_sharedMesh", filter, GetScriptingWrapper(mesh));
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Mesh>(
                  BindingTests::Call<ScriptingObjectPtr>("MovraEngine.MeshFilter::get_sharedMesh", filter)),
              mesh);
    // The filter's own mesh: a copy made once, then the filter's shared mesh.
    Mesh* own = ScriptApi::ObjectFromManaged<Mesh>(
        BindingTests::Call<ScriptingObjectPtr>("MovraEngine.MeshFilter::get_mesh", filter));
    ASSERT_NE(own, nullptr);
    // The copy is a new object made by get_mesh, so the test has to record it; the null check
    // comes first because the ID is read from it.
    m_Made.push_back(own->GetInstanceID());
    EXPECT_NE(own, mesh);
    EXPECT_EQ(own->GetVertexCount(), 3);
    // Asking again gives the same object, not a second copy, and get_sharedMesh now answers it
    // too: the copy has replaced the original in the filter.
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Mesh>(
                  BindingTests::Call<ScriptingObjectPtr>("MovraEngine.MeshFilter::get_mesh", filter)),
              own);
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Mesh>(
                  BindingTests::Call<ScriptingObjectPtr>("MovraEngine.MeshFilter::get_sharedMesh", filter)),
              own);
    // Clearing through set_mesh shows up in get_sharedMesh, since both properties work on the same
    // reference.
    BindingTests::Call<void>("MovraEngine.MeshFilter::set_mesh", filter, ScriptingObjectPtr(nullptr));
    EXPECT_EQ(BindingTests::Call<ScriptingObjectPtr>("MovraEngine.MeshFilter::get_sharedMesh", filter), nullptr);
}
