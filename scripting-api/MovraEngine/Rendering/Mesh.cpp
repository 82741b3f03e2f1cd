/*
 * Implements the managed mesh classes: BoneWeight, CombineInstance, Mesh and MeshFilter are
 * registered through static ClassDef objects, and most of the methods hand their arguments
 * straight to a native engine call. Whole-array mesh data such as vertices, normals and colours
 * goes through the Channel template, which ties a getter, a setter and an element type together.
 * BoneWeight is the exception, since its hash and comparisons are computed here. Mesh data itself
 * is not held in this file, so each get or set is a separate trip to the engine.
 */
#include "scripting-api/MovraEngine/Rendering/Mesh.h"

#include <cstring>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// Prefixes the class name by joining string literals, so MESH_CALL("Optimize()") yields
// "MovraEngine.Mesh::Optimize()". The argument has to be a literal.
#define MESH_CALL(name) "MovraEngine.Mesh::" name
#define MESH_FILTER_CALL(name) "MovraEngine.MeshFilter::" name

int32_t FloatBits(float value)
{
    int32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, which a pointer
    // cast would do. For example, 1.0f gives 0x3F800000, whereas a numeric conversion would give
    // 1.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The left shift that drops the high bits, without signed overflow.
int32_t ShiftLeft(int32_t value, int count)
{
    // Shifting as unsigned makes the lost high bits well defined: 0x3F800000 shifted by 5 becomes
    // 0xF0000000, a negative int32_t. The count must lie between 0 and 31; the callers use 2, 4
    // and 5.
    return static_cast<int32_t>(static_cast<uint32_t>(value) << count);
}

// Puts weights 0 to 3 into x, y, z, w, so that both comparisons below work on the same vector
// form.
Vector4 Weights(const BoneWeight& weight)
{
    return Vector4(weight.m_Weight0, weight.m_Weight1, weight.m_Weight2, weight.m_Weight3);
}

// Compares slot by slot. The same bones listed in another order, say 1, 2 against 2, 1, do not
// count as the same.
bool SameIndices(const BoneWeight& a, const BoneWeight& b)
{
    return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 && a.m_BoneIndex2 == b.m_BoneIndex2 &&
           a.m_BoneIndex3 == b.m_BoneIndex3;
}

ClassDef<MeshTopology> s_MeshTopology(kEngineImageName, "MovraEngine", "MeshTopology");

// The struct is registered with sequential layout and arrays of it are handed to the engine
// through the BoneWeights channel, so field order, types and sizes are part of the interface and
// must not be changed for convenience.
ClassDef<BoneWeight> s_BoneWeight(kEngineImageName, "MovraEngine", "BoneWeight", [](ClassBuilder<BoneWeight>& c) {
    c.Field("m_Weight0", &BoneWeight::m_Weight0, tressel::kFieldPrivate);
    c.Field("m_Weight1", &BoneWeight::m_Weight1, tressel::kFieldPrivate);
    c.Field("m_Weight2", &BoneWeight::m_Weight2, tressel::kFieldPrivate);
    c.Field("m_Weight3", &BoneWeight::m_Weight3, tressel::kFieldPrivate);
    c.Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, tressel::kFieldPrivate);
    c.Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, tressel::kFieldPrivate);
    c.Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, tressel::kFieldPrivate);
    c.Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, tressel::kFieldPrivate);
    c.Method<&BoneWeight::get_weight0>("get_weight0");
    c.Method<&BoneWeight::set_weight0>("set_weight0");
    c.Method<&BoneWeight::get_weight1>("get_weight1");
    c.Method<&BoneWeight::set_weight1>("set_weight1");
    c.Method<&BoneWeight::get_weight2>("get_weight2");
    c.Method<&BoneWeight::set_weight2>("set_weight2");
    c.Method<&BoneWeight::get_weight3>("get_weight3");
    c.Method<&BoneWeight::set_weight3>("set_weight3");
    c.Method<&BoneWeight::get_boneIndex0>("get_boneIndex0");
    c.Method<&BoneWeight::set_boneIndex0>("set_boneIndex0");
    c.Method<&BoneWeight::get_boneIndex1>("get_boneIndex1");
    c.Method<&BoneWeight::set_boneIndex1>("set_boneIndex1");
    c.Method<&BoneWeight::get_boneIndex2>("get_boneIndex2");
    c.Method<&BoneWeight::set_boneIndex2>("set_boneIndex2");
    c.Method<&BoneWeight::get_boneIndex3>("get_boneIndex3");
    c.Method<&BoneWeight::set_boneIndex3>("set_boneIndex3");
    // Registered as virtual because these two override the methods that managed code calls on a
    // boxed value.
    c.Virtual<&BoneWeight::GetHashCode>("GetHashCode");
    c.Virtual<&BoneWeight::Equals>("Equals");
    c.Method<&BoneWeight::op_Equality>("op_Equality");
    c.Method<&BoneWeight::op_Inequality>("op_Inequality");
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

// Also a sequential-layout struct, since CombineMeshes passes arrays of it to the engine as they
// are. Keep the field order in step with the managed definition.
ClassDef<CombineInstance> s_CombineInstance(kEngineImageName, "MovraEngine", "CombineInstance",
                                            [](ClassBuilder<CombineInstance>& c) {
    c.Field("m_MeshInstanceID", &CombineInstance::m_MeshInstanceID, tressel::kFieldPrivate);
    c.Field("m_SubMeshIndex", &CombineInstance::m_SubMeshIndex, tressel::kFieldPrivate);
    c.Field("m_Transform", &CombineInstance::m_Transform, tressel::kFieldPrivate);
    c.Method<&CombineInstance::get_subMeshIndex>("get_subMeshIndex");
    c.Method<&CombineInstance::set_subMeshIndex>("set_subMeshIndex");
    c.Method<&CombineInstance::get_transform>("get_transform");
    c.Method<&CombineInstance::set_transform>("set_transform");
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

ClassDef<Mesh, Object> s_Mesh(kEngineImageName, "MovraEngine", "Mesh", [](ClassBuilder<Mesh>& c) {
    c.Constructor<&Mesh::Construct>();
    c.Method<&Mesh::Internal_Create>("Internal_Create", kPrivateMethod);
    // The cast selects one of the two Clear overloads; without it the name would be ambiguous as a
    // template argument. CombineMeshes needs the same for its three forms.
    c.Method<static_cast<void (Mesh::*)(bool)>(&Mesh::Clear)>("Clear");
    c.Method<static_cast<void (Mesh::*)()>(&Mesh::Clear)>("Clear");
    c.Method<&Mesh::get_isReadable>("get_isReadable");
    c.Method<&Mesh::get_canAccess>("get_canAccess");
    c.Method<&Mesh::get_vertices>("get_vertices");
    c.Method<&Mesh::set_vertices>("set_vertices");
    c.Method<&Mesh::get_normals>("get_normals");
    c.Method<&Mesh::set_normals>("set_normals");
    c.Method<&Mesh::get_tangents>("get_tangents");
    c.Method<&Mesh::set_tangents>("set_tangents");
    c.Method<&Mesh::get_uv>("get_uv");
    c.Method<&Mesh::set_uv>("set_uv");
    c.Method<&Mesh::get_uv2>("get_uv2");
    c.Method<&Mesh::set_uv2>("set_uv2");
    // A second managed property over the same data as uv2: both pairs of accessors end in the Uv2
    // channel.
    c.Method<&Mesh::get_uv2Alias>("get_uv2Alias");
    c.Method<&Mesh::set_uv2Alias>("set_uv2Alias");
    c.Method<&Mesh::get_bounds>("get_bounds");
    c.Method<&Mesh::set_bounds>("set_bounds");
    // The by-reference helpers are private; managed callers use the bounds property, which works
    // with values.
    c.Method<&Mesh::INTERNAL_get_bounds>("INTERNAL_get_bounds", kPrivateMethod);
    c.Method<&Mesh::INTERNAL_set_bounds>("INTERNAL_set_bounds", kPrivateMethod);
    c.Method<&Mesh::get_colors>("get_colors");
    c.Method<&Mesh::set_colors>("set_colors");
    c.Method<&Mesh::get_colors32>("get_colors32");
    c.Method<&Mesh::set_colors32>("set_colors32");
    c.Method<&Mesh::RecalculateBounds>("RecalculateBounds");
    c.Method<&Mesh::RecalculateNormals>("RecalculateNormals");
    c.Method<&Mesh::Optimize>("Optimize");
    c.Method<&Mesh::get_triangles>("get_triangles");
    c.Method<&Mesh::set_triangles>("set_triangles");
    c.Method<&Mesh::GetTriangles>("GetTriangles");
    c.Method<&Mesh::SetTriangles>("SetTriangles");
    c.Method<&Mesh::GetIndices>("GetIndices");
    c.Method<&Mesh::SetIndices>("SetIndices");
    c.Method<&Mesh::GetTopology>("GetTopology");
    c.Method<&Mesh::get_vertexCount>("get_vertexCount");
    c.Method<&Mesh::get_subMeshCount>("get_subMeshCount");
    c.Method<&Mesh::set_subMeshCount>("set_subMeshCount");
    c.Method<&Mesh::SetTriangleStrip>("SetTriangleStrip");
    c.Method<&Mesh::GetTriangleStrip>("GetTriangleStrip");
    // Marks the method by its text name, so the string must match the registration above. The
    // methods stay registered and callable; the marker carries advice for callers.
    DeclareObsolete(c.GetClass(), "SetTriangleStrip",
                    "Use SetTriangles instead. Internally this function will convert the triangle strip to a list of "
                    "triangles anyway.");
    DeclareObsolete(c.GetClass(), "GetTriangleStrip",
                    "Use GetTriangles instead. Internally this function converts a list of triangles to a strip, so it "
                    "might be slow, it might be a mess.");
    c.Method<static_cast<void (Mesh::*)(ArrayOf<CombineInstance>*, bool, bool)>(&Mesh::CombineMeshes)>("CombineMeshes");
    c.Method<static_cast<void (Mesh::*)(ArrayOf<CombineInstance>*, bool)>(&Mesh::CombineMeshes)>("CombineMeshes");
    c.Method<static_cast<void (Mesh::*)(ArrayOf<CombineInstance>*)>(&Mesh::CombineMeshes)>("CombineMeshes");
    c.Method<&Mesh::get_boneWeights>("get_boneWeights");
    c.Method<&Mesh::set_boneWeights>("set_boneWeights");
    c.Method<&Mesh::get_bindposes>("get_bindposes");
    c.Method<&Mesh::set_bindposes>("set_bindposes");
    c.Method<&Mesh::MarkDynamic>("MarkDynamic");
    c.Method<&Mesh::UploadMeshData>("UploadMeshData");
    c.Method<&Mesh::get_blendShapeCount>("get_blendShapeCount");
    c.Method<&Mesh::GetBlendShapeName>("GetBlendShapeName");
    c.Method<&Mesh::GetBlendShapeIndex>("GetBlendShapeIndex");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Derives from Component, not directly from Object as Mesh does, and no constructor is registered
// for it here.
ClassDef<MeshFilter, Component> s_MeshFilter(kEngineImageName, "MovraEngine", "MeshFilter",
                                              [](ClassBuilder<MeshFilter>& c) {
    c.Method<&MeshFilter::get_mesh>("get_mesh");
    c.Method<&MeshFilter::set_mesh>("set_mesh");
    c.Method<&MeshFilter::get_sharedMesh>("get_sharedMesh");
    c.Method<&MeshFilter::set_sharedMesh>("set_sharedMesh");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Getter and setter of one array channel: "get_<name>()" and "set_<name>(<type>[])".
template <CallName Getter, CallName Setter, class Item>
struct Channel
{
    // The signature text is a template argument, so each alias below gets its own pair of
    // functions: Vertices::Get issues "MovraEngine.Mesh::get_vertices()". The mesh is passed first
    // as the receiver and does not appear in the text.
    static ArrayOf<Item>* Get(Mesh* mesh) { return InternalCall<Getter, ArrayOf<Item>*(Mesh*)>(mesh); }
    // Item must agree with the element type written in the setter text, for example Vector3 with
    // "MovraEngine.Vector3[]". The compiler cannot check this, because the text is just a string
    // to it. The array pointer is forwarded without looking at its length or testing for null.
    static void Set(Mesh* mesh, ArrayOf<Item>* value) { InternalCall<Setter, void(Mesh*, ArrayOf<Item>*)>(mesh, value); }
};
using Vertices = Channel<MESH_CALL("get_vertices()"), MESH_CALL("set_vertices(MovraEngine.Vector3[])"), Vector3>;
using Normals = Channel<MESH_CALL("get_normals()"), MESH_CALL("set_normals(MovraEngine.Vector3[])"), Vector3>;
using Tangents = Channel<MESH_CALL("get_tangents()"), MESH_CALL("set_tangents(MovraEngine.Vector4[])"), Vector4>;
using Uv = Channel<MESH_CALL("get_uv()"), MESH_CALL("set_uv(MovraEngine.Vector2[])"), Vector2>;
using Uv2 = Channel<MESH_CALL("get_uv2()"), MESH_CALL("set_uv2(MovraEngine.Vector2[])"), Vector2>;
using Colors = Channel<MESH_CALL("get_colors()"), MESH_CALL("set_colors(MovraEngine.Color[])"), Color>;
using Colors32 = Channel<MESH_CALL("get_colors32()"), MESH_CALL("set_colors32(MovraEngine.Color32[])"), Color32>;
using Triangles = Channel<MESH_CALL("get_triangles()"), MESH_CALL("set_triangles(System.Int32[])"), int32_t>;
using BoneWeights =
    Channel<MESH_CALL("get_boneWeights()"), MESH_CALL("set_boneWeights(MovraEngine.BoneWeight[])"), BoneWeight>;
using Bindposes = Channel<MESH_CALL("get_bindposes()"), MESH_CALL("set_bindposes(MovraEngine.Matrix4x4[])"), Matrix4x4>;
} // namespace

// --- BoneWeight ---

int32_t BoneWeight::GetHashCode()
{
    // Shifts the eight fields by different amounts and combines them with exclusive or, so equal
    // numbers in different slots tend not to cancel out. The right shifts act on signed values and
    // keep the sign. With indices 1, 2, 8, 4, weight 0 of 1.0 and the other weights 0, the indices
    // give 1 ^ 8 ^ 2 ^ 2 = 9, the weight gives 0xF0000000, and the result is 0xF0000009, or
    // -268435447.
    return m_BoneIndex0 ^ ShiftLeft(m_BoneIndex1, 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
           ShiftLeft(FloatBits(m_Weight0), 5) ^ ShiftLeft(FloatBits(m_Weight1), 4) ^ (FloatBits(m_Weight2) >> 4) ^
           (FloatBits(m_Weight3) >> 3);
}

bool BoneWeight::Equals(tressel::Object* other)
{
    // The null test has to come first because the class is read from the object. The class must
    // match exactly, and that check is what makes the unboxing and cast below valid; an object of
    // another class simply compares as unequal.
    if (other == nullptr || tressel::ObjectClass(other) != tressel::ClassOf<BoneWeight>())
        return false;
    // Refers to the value inside the box and does not copy it, so the reference is good only while
    // the boxed object is.
    const BoneWeight& rhs = *static_cast<const BoneWeight*>(tressel::Unbox(other));
    const Vector4 a = Weights(*this);
    const Vector4 b = Weights(rhs);
    // Indices are tested first, and the weights are compared component by component with the float
    // operator.
    return SameIndices(*this, rhs) && a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool BoneWeight::op_Equality(BoneWeight lhs, BoneWeight rhs)
{
    // Unlike Equals, this leaves the weights to the == operator of Vector4, so its result follows
    // whatever rule that operator defines. Do not replace one comparison with the other on the
    // assumption that they are interchangeable.
    return SameIndices(lhs, rhs) && Weights(lhs) == Weights(rhs);
}

// Defined as the negation, so the two operators cannot drift apart.
bool BoneWeight::op_Inequality(BoneWeight lhs, BoneWeight rhs) { return !op_Equality(lhs, rhs); }

// --- Mesh ---

void Mesh::Construct()
{
    // The base constructor runs first, then the engine creates the native mesh for this object.
    // The other members pass this to the engine and so rely on both steps having been done.
    Object::Construct();
    Internal_Create(this);
}

Mesh* Mesh::New()
{
    // NewObject only provides the managed object; the native mesh comes with Construct. Return the
    // pointer after both steps, as a mesh in between has nothing native created for it yet.
    auto* mesh = static_cast<Mesh*>(tressel::NewObject(tressel::ClassOf<Mesh>()));
    mesh->Construct();
    return mesh;
}

void Mesh::Internal_Create(Mesh* mesh)
{
    InternalCall<MESH_CALL("Internal_Create(MovraEngine.Mesh)"), void(Mesh*)>(mesh);
}
void Mesh::Clear(bool keepVertexLayout)
{
    InternalCall<MESH_CALL("Clear(System.Boolean)"), void(Mesh*, bool)>(this, keepVertexLayout);
}
// The short form keeps the vertex layout; pass false explicitly to the other overload to give it
// up.
void Mesh::Clear() { Clear(true); }
bool Mesh::get_isReadable() { return InternalCall<MESH_CALL("get_isReadable()"), bool(Mesh*)>(this); }
bool Mesh::get_canAccess() { return InternalCall<MESH_CALL("get_canAccess()"), bool(Mesh*)>(this); }
ArrayOf<Vector3>* Mesh::get_vertices() { return Vertices::Get(this); }
void Mesh::set_vertices(ArrayOf<Vector3>* value) { Vertices::Set(this, value); }
ArrayOf<Vector3>* Mesh::get_normals() { return Normals::Get(this); }
void Mesh::set_normals(ArrayOf<Vector3>* value) { Normals::Set(this, value); }
ArrayOf<Vector4>* Mesh::get_tangents() { return Tangents::Get(this); }
void Mesh::set_tangents(ArrayOf<Vector4>* value) { Tangents::Set(this, value); }
ArrayOf<Vector2>* Mesh::get_uv() { return Uv::Get(this); }
void Mesh::set_uv(ArrayOf<Vector2>* value) { Uv::Set(this, value); }
ArrayOf<Vector2>* Mesh::get_uv2() { return Uv2::Get(this); }
void Mesh::set_uv2(ArrayOf<Vector2>* value) { Uv2::Set(this, value); }
// Uses the Uv2 channel, so reading the alias after writing uv2 asks the engine for the same data.
ArrayOf<Vector2>* Mesh::get_uv2Alias() { return Uv2::Get(this); }
void Mesh::set_uv2Alias(ArrayOf<Vector2>* value) { Uv2::Set(this, value); }
Bounds Mesh::get_bounds()
{
    Bounds value;
    // The engine fills the local through the reference, and the result is returned by value.
    // Changing the returned bounds does not affect the mesh; it has to be written back through
    // set_bounds.
    INTERNAL_get_bounds(this, value);
    return value;
}
// The parameter is the caller's value copied, which gives the helper an lvalue whose address can
// go to the engine.
void Mesh::set_bounds(Bounds value) { INTERNAL_set_bounds(this, value); }
void Mesh::INTERNAL_get_bounds(Mesh* self, Bounds& value)
{
    // Although the helper is static in C++, its signature text lists only the bounds; the mesh is
    // passed as the leading receiver, as for an instance method.
    InternalCall<MESH_CALL("INTERNAL_get_bounds(MovraEngine.Bounds&)"), void(Mesh*, Bounds*)>(self, &value);
}
void Mesh::INTERNAL_set_bounds(Mesh* self, Bounds& value)
{
    InternalCall<MESH_CALL("INTERNAL_set_bounds(MovraEngine.Bounds&)"), void(Mesh*, Bounds*)>(self, &value);
}
ArrayOf<Color>* Mesh::get_colors() { return Colors::Get(this); }
void Mesh::set_colors(ArrayOf<Color>* value) { Colors::Set(this, value); }
ArrayOf<Color32>* Mesh::get_colors32() { return Colors32::Get(this); }
void Mesh::set_colors32(ArrayOf<Color32>* value) { Colors32::Set(this, value); }
void Mesh::RecalculateBounds() { InternalCall<MESH_CALL("RecalculateBounds()"), void(Mesh*)>(this); }
void Mesh::RecalculateNormals() { InternalCall<MESH_CALL("RecalculateNormals()"), void(Mesh*)>(this); }
void Mesh::Optimize() { InternalCall<MESH_CALL("Optimize()"), void(Mesh*)>(this); }
ArrayOf<int32_t>* Mesh::get_triangles() { return Triangles::Get(this); }
void Mesh::set_triangles(ArrayOf<int32_t>* value) { Triangles::Set(this, value); }
ArrayOf<int32_t>* Mesh::GetTriangles(int32_t submesh)
{
    return InternalCall<MESH_CALL("GetTriangles(System.Int32)"), ArrayOf<int32_t>*(Mesh*, int32_t)>(this, submesh);
}
void Mesh::SetTriangles(ArrayOf<int32_t>* triangles, int32_t submesh)
{
    // The order is array first, then submesh index. Neither is checked here, so range and null
    // handling are up to the engine.
    InternalCall<MESH_CALL("SetTriangles(System.Int32[],System.Int32)"), void(Mesh*, ArrayOf<int32_t>*, int32_t)>(
        this, triangles, submesh);
}
ArrayOf<int32_t>* Mesh::GetIndices(int32_t submesh)
{
    return InternalCall<MESH_CALL("GetIndices(System.Int32)"), ArrayOf<int32_t>*(Mesh*, int32_t)>(this, submesh);
}
void Mesh::SetIndices(ArrayOf<int32_t>* indices, MeshTopology topology, int32_t submesh)
{
    // Topology comes before submesh, and both cross as int32_t. Swapping them would still compile,
    // because after the cast they have the same type.
    InternalCall<MESH_CALL("SetIndices(System.Int32[],MovraEngine.MeshTopology,System.Int32)"),
                 void(Mesh*, ArrayOf<int32_t>*, int32_t, int32_t)>(this, indices, static_cast<int32_t>(topology),
                                                                   submesh);
}
MeshTopology Mesh::GetTopology(int32_t submesh)
{
    // The engine's number is cast back to the enum without a range check, so the enumerator values
    // have to agree with those the engine uses.
    return static_cast<MeshTopology>(
        InternalCall<MESH_CALL("GetTopology(System.Int32)"), int32_t(Mesh*, int32_t)>(this, submesh));
}
int32_t Mesh::get_vertexCount() { return InternalCall<MESH_CALL("get_vertexCount()"), int32_t(Mesh*)>(this); }
int32_t Mesh::get_subMeshCount() { return InternalCall<MESH_CALL("get_subMeshCount()"), int32_t(Mesh*)>(this); }
void Mesh::set_subMeshCount(int32_t value)
{
    InternalCall<MESH_CALL("set_subMeshCount(System.Int32)"), void(Mesh*, int32_t)>(this, value);
}
void Mesh::SetTriangleStrip(ArrayOf<int32_t>* triangles, int32_t submesh)
{
    // Same parameter list as SetTriangles, but a separate native call: the indices are passed as a
    // strip and nothing is converted on this side.
    InternalCall<MESH_CALL("SetTriangleStrip(System.Int32[],System.Int32)"), void(Mesh*, ArrayOf<int32_t>*, int32_t)>(
        this, triangles, submesh);
}
ArrayOf<int32_t>* Mesh::GetTriangleStrip(int32_t submesh)
{
    return InternalCall<MESH_CALL("GetTriangleStrip(System.Int32)"), ArrayOf<int32_t>*(Mesh*, int32_t)>(this,
                                                                                                      submesh);
}
void Mesh::CombineMeshes(ArrayOf<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices)
{
    // The two flags are adjacent and both bool, so keep them in the order of the signature text:
    // mergeSubMeshes, then useMatrices.
    InternalCall<MESH_CALL("CombineMeshes(MovraEngine.CombineInstance[],System.Boolean,System.Boolean)"),
                 void(Mesh*, ArrayOf<CombineInstance>*, bool, bool)>(this, combine, mergeSubMeshes, useMatrices);
}
void Mesh::CombineMeshes(ArrayOf<CombineInstance>* combine, bool mergeSubMeshes)
{
    // Fills in true for useMatrices, so CombineMeshes(parts, false) runs as (parts, false, true).
    // The one-argument form below sets both flags to true.
    CombineMeshes(combine, mergeSubMeshes, true);
}
void Mesh::CombineMeshes(ArrayOf<CombineInstance>* combine) { CombineMeshes(combine, true, true); }
ArrayOf<BoneWeight>* Mesh::get_boneWeights() { return BoneWeights::Get(this); }
void Mesh::set_boneWeights(ArrayOf<BoneWeight>* value) { BoneWeights::Set(this, value); }
ArrayOf<Matrix4x4>* Mesh::get_bindposes() { return Bindposes::Get(this); }
void Mesh::set_bindposes(ArrayOf<Matrix4x4>* value) { Bindposes::Set(this, value); }
void Mesh::MarkDynamic() { InternalCall<MESH_CALL("MarkDynamic()"), void(Mesh*)>(this); }
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // The flag is forwarded as given. get_isReadable and get_canAccess ask the engine afresh, so
    // no state needs updating here after the call.
    InternalCall<MESH_CALL("UploadMeshData(System.Boolean)"), void(Mesh*, bool)>(this, markNoLongerReadable);
}
int32_t Mesh::get_blendShapeCount()
{
    return InternalCall<MESH_CALL("get_blendShapeCount()"), int32_t(Mesh*)>(this);
}
String* Mesh::GetBlendShapeName(int32_t index)
{
    return InternalCall<MESH_CALL("GetBlendShapeName(System.Int32)"), String*(Mesh*, int32_t)>(this, index);
}
int32_t Mesh::GetBlendShapeIndex(String* name)
{
    // Goes from name to index, the reverse of GetBlendShapeName. The engine's answer is returned
    // as it is, including whatever it gives for an unknown name.
    return InternalCall<MESH_CALL("GetBlendShapeIndex(System.String)"), int32_t(Mesh*, String*)>(this, name);
}

// --- MeshFilter ---

Mesh* MeshFilter::get_mesh() { return InternalCall<MESH_FILTER_CALL("get_mesh()"), Mesh*(MeshFilter*)>(this); }
void MeshFilter::set_mesh(Mesh* mesh)
{
    InternalCall<MESH_FILTER_CALL("set_mesh(MovraEngine.Mesh)"), void(MeshFilter*, Mesh*)>(this, mesh);
}
Mesh* MeshFilter::get_sharedMesh()
{
    // Kept apart from get_mesh: the two properties use different native calls, so one accessor
    // must not be rewritten in terms of the other.
    return InternalCall<MESH_FILTER_CALL("get_sharedMesh()"), Mesh*(MeshFilter*)>(this);
}
void MeshFilter::set_sharedMesh(Mesh* mesh)
{
    InternalCall<MESH_FILTER_CALL("set_sharedMesh(MovraEngine.Mesh)"), void(MeshFilter*, Mesh*)>(this, mesh);
}

namespace detail
{
// Does nothing when called. Referring to it from another file is enough to make the linker keep
// this object file from a static library, along with the ClassDef statics that register the mesh
// classes.
void LinkMesh() {}
} // namespace detail
} // namespace MovraEngine
