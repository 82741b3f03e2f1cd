// Internal calls of Mesh, MeshFilter and StaticBatchingUtility: whole channels copied between
// managed arrays and the mesh, triangles, strips and indices per sub-mesh, skin and bind
// poses, bounds, blend-shape names, the filter's mesh, and the two steps of static batching.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"

namespace RenderingBindings
{
namespace
{
// Managed records of the combine calls, field for field.
struct ManagedCombineInstance
{
    // An instance ID, not a pointer: the managed side names its mesh by number, and CombinedMeshOf
    // turns the number into a mesh or null.
    int32_t meshID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
struct ManagedMeshInstance
{
    int32_t meshID;
    Matrix4x4f transform;
    // Copied as one block of four floats into lightmapScaleOffset by InternalCombineVertices, so
    // the order of the entries must match on both sides.
    float lightmapTilingOffset[4];
};
struct ManagedSubMeshInstance
{
    int32_t meshID;
    int32_t vertexOffset;
    // InternalCombineIndices never reads this field, but it has to stay: it keeps subMeshIndex at
    // byte 12 and transform at byte 16, where the managed record has them.
    int32_t unused;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// The combine calls read these records in place from the managed array, so a size that differs by
// even one int would shift every record after the first. Here 4 + 4 + 64 bytes make 72; the other
// two records add up to 4 + 64 + 16 = 84 and 4 * 4 + 64 = 80.
static_assert(sizeof(ManagedCombineInstance) == 72, "int, int, Matrix4x4");
static_assert(sizeof(ManagedMeshInstance) == 84, "int, Matrix4x4, Vector4");
static_assert(sizeof(ManagedSubMeshInstance) == 80, "four ints, Matrix4x4");
static_assert(sizeof(AABB) == 24, "Bounds: centre and extents");
// The skin is handed over as raw blocks in both directions, so the native and managed layouts must
// agree in size.
static_assert(sizeof(BoneInfluence) == 32, "BoneWeight as the mesh stores it");
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4, "Color and Color32");

// Strict this: null, dead or not a mesh raises System.NullReferenceException.
::Mesh& ThisMesh(ScriptingObjectPtr self)
{
    ::Mesh* mesh = dynamic_cast<::Mesh*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // The cast gives null for a live object of another class. The dereference below relies on the
    // raise not coming back.
    if (mesh == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *mesh;
}

::MeshFilter& ThisMeshFilter(ScriptingObjectPtr self)
{
    ::MeshFilter* filter = dynamic_cast<::MeshFilter*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (filter == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *filter;
}

// An identifier of a combine record: a mesh, or null for anything else.
::Mesh* CombinedMeshOf(int32_t instanceID)
{
    // A null result is stored in the CombineInstance as it is. The callers do not drop such
    // records, so instance i still belongs to record i.
    return dynamic_cast<::Mesh*>(ObjectIfDerived(PPtrDereference(instanceID), ::Mesh::kClassId));
}

// The pointer to member picks which cached class to read, so one function serves every entry type.
// The name is needed only when there is no manager yet or its slot is still empty.
ScriptingClassPtr MeshEntryClass(ScriptingClassPtr CommonScriptingClasses::*member, const char* name)
{
    if (ScriptingManager* manager = GetScriptingManager())
        if (ScriptingClassPtr klass = manager->GetCommonClasses().*member)
            return klass;
    // The slower path looks the class up by name, so the name passed in must be that of the same
    // class as the member.
    return ScriptApi::FindClassInEngineAssembly(name, true);
}

// The entry classes of the arrays these calls make.
enum MeshArrayKind
{
    kMeshArrayVector2,
    kMeshArrayVector3,
    kMeshArrayVector4,
    kMeshArrayColor,
    kMeshArrayColor32,
    kMeshArrayBoneWeight,
    kMeshArrayMatrix,
};

// The default branch serves kMeshArrayMatrix. A new kind added without its own case would silently
// give an array of Matrix4x4, whose entries are 64 bytes, so add the case together with the
// enumerator.
ScriptingClassPtr MeshArrayClass(MeshArrayKind kind)
{
    switch (kind)
    {
    case kMeshArrayVector2:
        return MeshEntryClass(&CommonScriptingClasses::vector2, "Vector2");
    case kMeshArrayVector3:
        return MeshEntryClass(&CommonScriptingClasses::vector3, "Vector3");
    case kMeshArrayVector4:
        return MeshEntryClass(&CommonScriptingClasses::vector4, "Vector4");
    case kMeshArrayColor:
        return MeshEntryClass(&CommonScriptingClasses::color, "Color");
    case kMeshArrayColor32:
        return MeshEntryClass(&CommonScriptingClasses::color32, "Color32");
    case kMeshArrayBoneWeight:
        return MeshEntryClass(&CommonScriptingClasses::boneWeight, "BoneWeight");
    default:
        return MeshEntryClass(&CommonScriptingClasses::matrix4x4, "Matrix4x4");
    }
}

// Gives null when the entry class cannot be found. Callers therefore test the array before they
// take the address of its first element.
ScriptingArrayPtr NewMeshArray(MeshArrayKind kind, size_t count)
{
    ScriptingClassPtr klass = MeshArrayClass(kind);
    return klass != nullptr ? ScriptApi::NewArray(klass, static_cast<int>(count)) : nullptr;
}

// The array's first entry and its length; null and 0 for a null or empty array.
template <class T>
const T* MeshArrayEntries(ScriptingArrayPtr array, size_t& count)
{
    // The count is written on every path, which is why the callers may declare theirs without a
    // value.
    count = ScriptApi::ArrayLength(array);
    // The test comes before the address is taken, because an empty array has no element 0 to point
    // at.
    if (count == 0)
        return nullptr;
    // The pointer leads straight into the managed array and nothing is copied. Use it within the
    // call and do not keep it.
    return static_cast<const T*>(ScriptApi::ArrayElementAddress(array, 0, sizeof(T)));
}

// Indices are unsigned in the mesh and int in managed code. Both are four bytes wide, so the bits
// are copied unchanged: six indices are one copy of 24 bytes. An empty list gives an array of
// length 0, not null.
ScriptingArrayPtr NewIntArray(const std::vector<uint32_t>& values)
{
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<int32_t>(), static_cast<int>(values.size()));
    if (!values.empty())
        memcpy(ScriptApi::ArrayElementAddress(array, 0, 4), values.data(), values.size() * 4);
    return array;
}

// Logged refusal of an unreadable mesh; true when the mesh may be used.
bool MeshReadable(const ::Mesh& mesh, const char* what)
{
    // A refusal is logged and not raised, so the caller carries on and has to choose its own
    // result: the getters hand back an empty array and the setters leave the mesh as it was.
    if (mesh.CanAccessFromScript())
        return true;
    // The text in `what` must be a verb phrase that fits the sentence: "access uv" gives "Not
    // allowed to access uv on mesh 'Rock'". The instance ID ties the log entry to the mesh.
    ErrorStringObject(FormatString("Not allowed to %s on mesh '%s'", what, mesh.GetName()), mesh.GetInstanceID());
    return false;
}

// A strided copy of one channel into a new array of entries of `bytes` each.
ScriptingArrayPtr GetChannel(ScriptingObjectPtr self, int channel, MeshArrayKind kind, size_t bytes, const char* what)
{
    ::Mesh& mesh = ThisMesh(self);
    // A refused mesh and a missing channel both end in an array of length 0 with the right entry
    // class, so scripts get the same type back in each case.
    if (!MeshReadable(mesh, what))
        return NewMeshArray(kind, 0);
    const VertexData& data = mesh.GetVertexData();
    if (!data.HasChannel(channel))
        return NewMeshArray(kind, 0);
    // The channel says which stream holds it, where it starts inside a vertex and how it is
    // encoded. The stream adds its own start and the distance between vertices.
    const ChannelInfo& info = data.GetChannel(channel);
    const StreamInfo& stream = data.GetStream(info.stream);
    // A mesh without a data block may still report a vertex count. Taking 0 here gives an empty
    // array and keeps the loop from reading through a null pointer.
    const size_t count = data.GetDataPtr() != nullptr ? data.GetVertexCount() : 0;
    ScriptingArrayPtr array = NewMeshArray(kind, count);
    if (array == nullptr || count == 0)
        return array;
    // Channels narrower than the entry (a compressed layout) are widened, never over-read.
    const size_t stored = size_t(GetVertexFormatSize(info.format)) * info.dimension;
    // Address of the channel in vertex 0. With a stream offset of 0, a channel offset of 12 and a
    // stride of 24, vertex 2 is read at byte 0 + 12 + 2 * 24 = 60.
    const uint8_t* from = data.GetDataPtr() + stream.offset + info.offset;
    uint8_t* to = static_cast<uint8_t*>(ScriptApi::ArrayElementAddress(array, 0, static_cast<int>(bytes)));
    // The two pointers advance by different amounts: the source by the whole interleaved vertex,
    // the target by one tightly packed entry.
    for (size_t i = 0; i < count; ++i, from += stream.stride, to += bytes)
    {
        // Plain floats that fill the entry are copied as they are. Three floats hold 12 bytes and
        // fill a Vector3, and a fourth would be left out. Four half floats hold only 8 bytes and
        // are not floats, so they take the branch below.
        if (info.format == kVertexFormatFloat && stored >= bytes)
            memcpy(to, from, bytes);
        else
        {
            // Starts at zero so that components the channel lacks have a defined value: a channel
            // with two components read as Vector4 gives z = 0 and w = 0.
            float values[4] = {};
            // Both limits are needed. The first stops at the size of the entry (8 bytes are two
            // floats), the second at what the channel stores. As the callers pass at most 16
            // bytes, k never goes past values[3].
            for (size_t k = 0; k < bytes / 4 && k < info.dimension; ++k)
            {
                // Each component is decoded by its format, and any format not named here is read
                // as an unsigned byte scaled to 0..1: 255 becomes 1.0 and 51 becomes 0.2. A new
                // vertex format needs its own branch before that last one.
                if (info.format == kVertexFormatFloat)
                    memcpy(values + k, from + 4 * k, 4);
                else if (info.format == kVertexFormatHalf)
                {
                    // Copied through a local because a packed vertex does not promise two-byte
                    // alignment. As a check on the conversion, the bits 0x3C00 stand for 1.0.
                    uint16_t half;
                    memcpy(&half, from + 2 * k, 2);
                    values[k] = HalfToFloat(half);
                }
                else if (info.format == kVertexFormatByte)
                    values[k] = SignedByteToFloat(static_cast<int8_t>(from[k]));
                else
                    values[k] = from[k] / 255.0f;
            }
            memcpy(to, values, bytes);
        }
    }
    return array;
}
} // namespace

// --- Mesh ---------------------------------------------------------------------------------

void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    ::Mesh* mesh = dynamic_cast<::Mesh*>(ProduceObject(::Mesh::kClassId, 0, 40, kCreateObjectDefault));
    // If no mesh could be made, the managed object stays unbound and nothing is raised here.
    if (mesh == nullptr)
        return;
    // Defaults go in before the wrapper is bound and before the load step runs, so neither meets a
    // mesh with unset fields.
    mesh->SetDefaultValues();
    // The managed object already exists when this call runs, so the new mesh is tied to it. Later
    // calls reach the mesh from `self` through this link.
    BindScriptingWrapper(self, mesh);
    mesh->OnAfterLoad(4);
}

void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout) { ThisMesh(self).Clear(keepVertexLayout); }
// Reports the stored flag alone. get_canAccess below asks CanAccessFromScript, the test
// MeshReadable applies before a channel is touched.
bool Mesh_get_isReadable(ScriptingObjectPtr self) { return ThisMesh(self).m_IsReadable; }
bool Mesh_get_canAccess(ScriptingObjectPtr self) { return ThisMesh(self).CanAccessFromScript(); }

ScriptingArrayPtr Mesh_get_vertices(ScriptingObjectPtr self)
{
    // The kind and the byte size must describe the same type, as the size is both the copy length
    // and the step through the new array: three floats are 12 bytes.
    return GetChannel(self, kVertexChannelVertex, kMeshArrayVector3, 12, "access vertices");
}
ScriptingArrayPtr Mesh_get_normals(ScriptingObjectPtr self)
{
    return GetChannel(self, kVertexChannelNormal, kMeshArrayVector3, 12, "access normals");
}
ScriptingArrayPtr Mesh_get_tangents(ScriptingObjectPtr self)
{
    // Tangents have four components, so the entry is 16 bytes and uses all of the four-float
    // buffer in GetChannel.
    return GetChannel(self, kVertexChannelTangent, kMeshArrayVector4, 16, "access tangents");
}
ScriptingArrayPtr Mesh_get_uv(ScriptingObjectPtr self)
{
    // Two floats per entry. If the channel stores more than two components, the rest are left out.
    return GetChannel(self, kVertexChannelTexCoord0, kMeshArrayVector2, 8, "access uv");
}
ScriptingArrayPtr Mesh_get_uv2(ScriptingObjectPtr self)
{
    return GetChannel(self, kVertexChannelTexCoord1, kMeshArrayVector2, 8, "access uv2");
}

void Mesh_set_vertices(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    // A null or empty managed array arrives as null with count 0 and is still passed on, so
    // SetVertices has to cope with that pair. The other channel setters work the same way.
    const Vector3f* entries = MeshArrayEntries<Vector3f>(values, count);
    if (MeshReadable(mesh, "access vertices"))
        mesh.SetVertices(entries, count);
}
void Mesh_set_normals(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const Vector3f* entries = MeshArrayEntries<Vector3f>(values, count);
    if (MeshReadable(mesh, "access normals"))
        mesh.SetNormals(entries, count);
}
void Mesh_set_tangents(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const Vector4f* entries = MeshArrayEntries<Vector4f>(values, count);
    if (MeshReadable(mesh, "access tangents"))
        mesh.SetTangents(entries, count);
}
void Mesh_set_uv(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const Vector2f* entries = MeshArrayEntries<Vector2f>(values, count);
    // The first argument of SetUV is the index of the set: 0 here, paired with
    // kVertexChannelTexCoord0 in the getter, and 1 for uv2.
    if (MeshReadable(mesh, "access uv"))
        mesh.SetUV(0, entries, count);
}
void Mesh_set_uv2(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const Vector2f* entries = MeshArrayEntries<Vector2f>(values, count);
    if (MeshReadable(mesh, "access uv2"))
        mesh.SetUV(1, entries, count);
}

void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    const AABB& bounds = ThisMesh(self).GetLocalAABB();
    // The mesh is unwrapped first, so a dead mesh raises before a null target does.
    if (out == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    *out = bounds;
}
void Mesh_INTERNAL_set_bounds(ScriptingObjectPtr self, const AABB* bounds)
{
    ::Mesh& mesh = ThisMesh(self);
    if (bounds == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    // The box is passed on as centre and extent, not as corners: one reaching from 0 to 2 on an
    // axis has centre 1 and extent 1.
    mesh.SetBounds(bounds->m_Center, bounds->m_Extent);
}

ScriptingArrayPtr Mesh_get_colors(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    // Colours do not go through GetChannel: the mesh converts them itself. The readable test
    // stands first, so a refused mesh is logged whether or not it has colours.
    if (!MeshReadable(mesh, "access colors") || !mesh.GetVertexData().HasChannel(kVertexChannelColor))
        return NewMeshArray(kMeshArrayColor, 0);
    // The array is sized by the vertex count because GetColors gets only a pointer, no length, and
    // has to find room for every vertex.
    const size_t count = static_cast<size_t>(mesh.GetVertexCount());
    ScriptingArrayPtr array = NewMeshArray(kMeshArrayColor, count);
    if (array != nullptr && count != 0)
        mesh.GetColors(static_cast<ColorRGBAf*>(ScriptApi::ArrayElementAddress(array, 0, sizeof(ColorRGBAf))));
    return array;
}
void Mesh_set_colors(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const ColorRGBAf* entries = MeshArrayEntries<ColorRGBAf>(values, count);
    if (MeshReadable(mesh, "access colors"))
        mesh.SetColors(entries, count);
}
ScriptingArrayPtr Mesh_get_colors32(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    // Reads the same channel as get_colors but asks for four-byte entries, so one set of stored
    // colours can be read in either form.
    if (!MeshReadable(mesh, "access colors") || !mesh.GetVertexData().HasChannel(kVertexChannelColor))
        return NewMeshArray(kMeshArrayColor32, 0);
    const size_t count = static_cast<size_t>(mesh.GetVertexCount());
    ScriptingArrayPtr array = NewMeshArray(kMeshArrayColor32, count);
    if (array != nullptr && count != 0)
        mesh.GetColors32(static_cast<ColorRGBA32*>(ScriptApi::ArrayElementAddress(array, 0, sizeof(ColorRGBA32))));
    return array;
}
void Mesh_set_colors32(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const ColorRGBA32* entries = MeshArrayEntries<ColorRGBA32>(values, count);
    if (MeshReadable(mesh, "access colors"))
        mesh.SetColors32(entries, count);
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    if (MeshReadable(mesh, "call RecalculateBounds()"))
        mesh.RecalculateBounds();
}
void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    if (MeshReadable(mesh, "call RecalculateNormals()"))
        mesh.RecalculateNormals();
}
void Mesh_Optimize(ScriptingObjectPtr) {}

ScriptingArrayPtr Mesh_get_triangles(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    // Stays empty when the mesh is refused, and NewIntArray turns that into an array of length 0.
    // The other index getters rely on the same thing.
    std::vector<uint32_t> triangles;
    if (MeshReadable(mesh, "access triangles"))
        mesh.GetTriangles(triangles);
    return NewIntArray(triangles);
}
void Mesh_set_triangles(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    // Managed ints are viewed as unsigned without a test here, so an entry of -1 arrives as
    // 4294967295.
    const uint32_t* entries = MeshArrayEntries<uint32_t>(values, count);
    // Returns before the sub-mesh count is touched, so a refused mesh keeps all its sub-meshes.
    if (!MeshReadable(mesh, "access triangles"))
        return;
    // The new list stands for the whole mesh. Cutting the count to one first means a mesh with
    // three sub-meshes ends up with only sub-mesh 0, instead of keeping the old indices of the
    // other two.
    mesh.SetSubMeshCount(1, true);
    mesh.SetTrianglesFromScript(entries, count, 0, kTopologyTriangles);
}
ScriptingArrayPtr Mesh_GetTriangles(ScriptingObjectPtr self, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    std::vector<uint32_t> triangles;
    if (MeshReadable(mesh, "call GetTriangles()"))
        mesh.GetSubMeshTriangles(subMesh, triangles);
    return NewIntArray(triangles);
}
void Mesh_SetTriangles(ScriptingObjectPtr self, ScriptingArrayPtr values, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const uint32_t* entries = MeshArrayEntries<uint32_t>(values, count);
    // Unlike set_triangles this leaves the number of sub-meshes alone and replaces the indices of
    // the one named.
    if (MeshReadable(mesh, "call SetTriangles()"))
        mesh.SetTrianglesFromScript(entries, count, subMesh, kTopologyTriangles);
}
ScriptingArrayPtr Mesh_GetIndices(ScriptingObjectPtr self, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    std::vector<uint32_t> indices;
    // Mind the argument order: GetIndices takes the output first and the sub-mesh second, the
    // reverse of GetSubMeshTriangles.
    if (MeshReadable(mesh, "call GetIndices()"))
        mesh.GetIndices(indices, subMesh);
    return NewIntArray(indices);
}
void Mesh_SetIndices(ScriptingObjectPtr self, ScriptingArrayPtr values, int32_t topology, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const uint32_t* entries = MeshArrayEntries<uint32_t>(values, count);
    // The topology number goes through as the script gave it, whereas the triangle calls fix it to
    // kTopologyTriangles.
    if (MeshReadable(mesh, "call SetIndices()"))
        mesh.SetTrianglesFromScript(entries, count, subMesh, topology);
}
int32_t Mesh_GetTopology(ScriptingObjectPtr self, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    // One unsigned comparison covers both ends: -1 becomes 4294967295, which is not below any
    // sub-mesh count.
    if (static_cast<uint32_t>(subMesh) >= static_cast<uint32_t>(mesh.GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting topology. Submesh index is out of bounds.", mesh.GetInstanceID());
        // A caller cannot tell this from a sub-mesh whose topology is 0; only the log entry shows
        // the difference.
        return 0;
    }
    return mesh.GetSubMesh(subMesh).topology;
}
int32_t Mesh_get_vertexCount(ScriptingObjectPtr self) { return ThisMesh(self).GetVertexCount(); }
int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self) { return ThisMesh(self).GetSubMeshCount(); }
void Mesh_set_subMeshCount(ScriptingObjectPtr self, int32_t count)
{
    // Tested before `self` is unwrapped, so a negative count is logged and ends the call even when
    // the mesh is dead.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    ThisMesh(self).SetSubMeshCount(count, true);
}

void Mesh_SetTriangleStrip(ScriptingObjectPtr self, ScriptingArrayPtr values, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const uint32_t* strip = MeshArrayEntries<uint32_t>(values, count);
    // The mesh stores no strips, so the strip is first spread into a plain triangle list. Four
    // strip indices describe two triangles, that is up to six list indices.
    std::vector<uint32_t> triangles;
    if (strip != nullptr)
        AppendTrianglesFromStrip(strip, count, triangles);
    // data() of an empty vector need not be null, so null is passed explicitly. That matches the
    // null and 0 pair the other setters send for an empty array.
    mesh.SetTrianglesFromScript(triangles.empty() ? nullptr : triangles.data(), triangles.size(), subMesh,
                                kTopologyTriangles);
}
ScriptingArrayPtr Mesh_GetTriangleStrip(ScriptingObjectPtr self, int32_t subMesh)
{
    ::Mesh& mesh = ThisMesh(self);
    std::vector<uint32_t> triangles;
    mesh.GetSubMeshTriangles(subMesh, triangles);
    std::vector<uint32_t> strip;
    // The strip is built afresh from the stored triangles, so it need not have the same order or
    // length as one given to SetTriangleStrip.
    StripifyTriangles(triangles.data(), triangles.size(), strip);
    return NewIntArray(strip);
}

void Mesh_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, bool mergeSubMeshes, bool useMatrices)
{
    ::Mesh& target = ThisMesh(self);
    size_t count;
    const ManagedCombineInstance* records = MeshArrayEntries<ManagedCombineInstance>(combine, count);
    // One instance per record. With an empty array `records` is null, but the count is then 0 and
    // the loop never touches it.
    std::vector<CombineInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Copied field by field because CombineInstance has further members, such as vertexOffset,
        // that this record does not carry.
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
        instances[i].mesh = CombinedMeshOf(records[i].meshID);
    }
    ::Mesh::CombineMeshes(instances, target, mergeSubMeshes, useMatrices);
}

ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    const auto& skin = mesh.GetSkin();
    // A skin shorter than the vertex count gives only the weights it holds, never reads past.
    const size_t count = skin.empty() ? 0 : std::min<size_t>(skin.size(), size_t(mesh.GetVertexCount()));
    // The smaller of the two sizes wins: 100 vertices with 80 weights give 80 entries, and with
    // 120 weights they give 100.
    ScriptingArrayPtr array = NewMeshArray(kMeshArrayBoneWeight, count);
    if (array != nullptr && count != 0)
        memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(BoneInfluence)), skin.data(), count * sizeof(BoneInfluence));
    return array;
}
void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const BoneInfluence* entries = MeshArrayEntries<BoneInfluence>(values, count);
    mesh.SetBoneWeights(entries, count);
}
ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    const auto& poses = ThisMesh(self).GetBindPose();
    ScriptingArrayPtr array = NewMeshArray(kMeshArrayMatrix, poses.size());
    // One block copy of 64 bytes per matrix, so two poses are 128 bytes. The empty case is skipped
    // because there is no element 0 to address.
    if (array != nullptr && !poses.empty())
        memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(Matrix4x4f)), poses.data(), poses.size() * sizeof(Matrix4x4f));
    return array;
}
void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = ThisMesh(self);
    size_t count;
    const Matrix4x4f* entries = MeshArrayEntries<Matrix4x4f>(values, count);
    mesh.SetBindposes(entries, count);
}

void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    ::Mesh& mesh = ThisMesh(self);
    // Asks CanAccessFromScript directly and not through MeshReadable, so on a mesh scripts may not
    // use the call does nothing and logs nothing. UploadMeshData does the same.
    if (mesh.CanAccessFromScript())
        mesh.MarkDynamic();
}
void Mesh_UploadMeshData(ScriptingObjectPtr self, bool markNoLongerReadable)
{
    ::Mesh& mesh = ThisMesh(self);
    if (mesh.CanAccessFromScript())
        mesh.UploadMeshData(markNoLongerReadable);
}

int32_t Mesh_get_blendShapeCount(ScriptingObjectPtr self) { return ThisMesh(self).GetBlendShapeChannelCount(); }
ScriptingStringPtr Mesh_GetBlendShapeName(ScriptingObjectPtr self, int32_t index)
{
    ::Mesh& mesh = ThisMesh(self);
    // Both ends are checked before the name is fetched. With no blend shapes every index raises, 0
    // included. This raises an exception where GetTopology only logs.
    if (index < 0 || index >= mesh.GetBlendShapeChannelCount())
        ScriptApi::RaiseArgumentException("Blend shape data index out of range.");
    return ScriptApi::NewString(mesh.GetBlendShapeName(index).c_str());
}
int32_t Mesh_GetBlendShapeIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ::Mesh& mesh = ThisMesh(self);
    // A null name is searched for as an empty string and does not raise.
    return mesh.GetBlendShapeIndex(name != nullptr ? ScriptApi::StringToUtf8(name) : std::string());
}

// --- MeshFilter ---------------------------------------------------------------------------

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    // Works on the mesh object GetMesh returns, while sharedMesh below reads only the stored
    // reference and finds the wrapper by its instance ID.
    return GetScriptingWrapper(ThisMeshFilter(self).GetMesh());
}
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ::MeshFilter& filter = ThisMeshFilter(self);
    // The lenient unwrap is used for the argument, so an object that is not a mesh ends as null
    // and is set as such; only `self` is strict.
    filter.SetMesh(dynamic_cast<::Mesh*>(ScriptApi::ObjectFromManaged<::Object>(mesh)));
}
ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    return GetScriptingWrapperForInstanceID(ThisMeshFilter(self).GetSharedMeshPPtr().GetInstanceID());
}
void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ::MeshFilter& filter = ThisMeshFilter(self);
    // Only the instance ID is stored, with 0 for no mesh. The class of the object is not checked
    // here, in contrast to set_mesh.
    filter.SetSharedMesh(mesh != nullptr ? ScriptApi::GetInstanceID(mesh) : 0);
}

// --- StaticBatchingUtility ----------------------------------------------------------------

ScriptingObjectPtr StaticBatchingUtility_InternalCombineVertices(ScriptingArrayPtr meshes, ScriptingStringPtr name)
{
    size_t count;
    const ManagedMeshInstance* records = MeshArrayEntries<ManagedMeshInstance>(meshes, count);
    std::vector<CombineInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        instances[i].mesh = CombinedMeshOf(records[i].meshID);
        instances[i].transform = records[i].transform;
        memcpy(instances[i].lightmapScaleOffset, records[i].lightmapTilingOffset, sizeof(float) * 4);
    }
    ::Mesh* combined = dynamic_cast<::Mesh*>(ProduceObject(::Mesh::kClassId, 0, 40, kCreateObjectDefault));
    // Leaves before anything is combined, and the managed caller receives null.
    if (combined == nullptr)
        return nullptr;
    // The fresh mesh gets its defaults and its load step before CombineVertices fills it.
    combined->SetDefaultValues();
    combined->OnAfterLoad(0);
    // Held in a local so that the pointer from c_str() stays valid for the whole combine call.
    const std::string text = name != nullptr ? ScriptApi::StringToUtf8(name) : std::string();
    StaticBatchingUtility::CombineVertices(instances, text.c_str(), *combined, true);
    // Unlike Internal_Create there is no managed object to bind, so the wrapper is obtained from
    // the new mesh. The script needs it for the second step, InternalCombineIndices, which takes
    // the combined mesh as an argument.
    return GetScriptingWrapper(combined);
}

void StaticBatchingUtility_InternalCombineIndices(ScriptingArrayPtr subMeshes, ScriptingObjectPtr combinedMesh)
{
    size_t count;
    const ManagedSubMeshInstance* records = MeshArrayEntries<ManagedSubMeshInstance>(subMeshes, count);
    // A null or destroyed combined mesh raises like every other body's mesh.
    ::Mesh* combined = dynamic_cast<::Mesh*>(ScriptApi::ObjectFromManaged<::Object>(combinedMesh));
    // Raised before any record is turned into an instance, so a bad target costs no work and
    // changes nothing.
    if (combined == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    std::vector<CombineInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        instances[i].mesh = CombinedMeshOf(records[i].meshID);
        // The offset comes from the managed record and is passed on untouched; it has to fit the
        // vertex order that the first step produced.
        instances[i].vertexOffset = records[i].vertexOffset;
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
    }
    StaticBatchingUtility::CombineIndices(instances, *combined, false, true);
    // The flags change only after CombineIndices has written the mesh, and before OnAfterLoad, so
    // the load step already sees both of them.
    combined->m_IsReadable = false;
    combined->m_KeepIndices = true;
    combined->OnAfterLoad(0);
}

namespace
{
// One argument builds both the managed name and the function: get_uv gives
// "MovraEngine.Mesh::get_uv" and Mesh_get_uv. A body must therefore be called exactly Mesh_ plus
// its managed name, or the row will not compile.
#define MESH_BODY(name) {"MovraEngine.Mesh::" #name, tressel::InternalCallOf<&Mesh_##name>()}
#define MESH_FILTER_BODY(name) {"MovraEngine.MeshFilter::" #name, tressel::InternalCallOf<&MeshFilter_##name>()}
#define STATIC_BATCHING_BODY(name)                                                                                     \
    {"MovraEngine.StaticBatchingUtility::" #name, tressel::InternalCallOf<&StaticBatchingUtility_##name>()}
struct MeshBodyEntry
{
    // Points at a string literal, which lives as long as the program, so the registry may be given
    // the bare pointer.
    const char* name;
    tressel::InternalCall body;
};
const MeshBodyEntry kMeshBodies[] = {
    MESH_BODY(Internal_Create), MESH_BODY(Clear), MESH_BODY(get_isReadable), MESH_BODY(get_canAccess),
    MESH_BODY(get_vertices), MESH_BODY(set_vertices), MESH_BODY(get_normals), MESH_BODY(set_normals),
    MESH_BODY(get_tangents), MESH_BODY(set_tangents), MESH_BODY(get_uv), MESH_BODY(set_uv), MESH_BODY(get_uv2),
    MESH_BODY(set_uv2), MESH_BODY(INTERNAL_get_bounds), MESH_BODY(INTERNAL_set_bounds), MESH_BODY(get_colors),
    MESH_BODY(set_colors), MESH_BODY(get_colors32), MESH_BODY(set_colors32), MESH_BODY(RecalculateBounds),
    MESH_BODY(RecalculateNormals), MESH_BODY(Optimize), MESH_BODY(get_triangles), MESH_BODY(set_triangles),
    MESH_BODY(GetTriangles), MESH_BODY(SetTriangles), MESH_BODY(GetIndices), MESH_BODY(SetIndices),
    MESH_BODY(GetTopology), MESH_BODY(get_vertexCount), MESH_BODY(get_subMeshCount), MESH_BODY(set_subMeshCount),
    MESH_BODY(SetTriangleStrip), MESH_BODY(GetTriangleStrip), MESH_BODY(CombineMeshes), MESH_BODY(get_boneWeights),
    MESH_BODY(set_boneWeights), MESH_BODY(get_bindposes), MESH_BODY(set_bindposes), MESH_BODY(MarkDynamic),
    MESH_BODY(UploadMeshData), MESH_BODY(get_blendShapeCount), MESH_BODY(GetBlendShapeName),
    MESH_BODY(GetBlendShapeIndex), MESH_FILTER_BODY(get_mesh), MESH_FILTER_BODY(set_mesh),
    MESH_FILTER_BODY(get_sharedMesh), MESH_FILTER_BODY(set_sharedMesh),
    STATIC_BATCHING_BODY(InternalCombineVertices), STATIC_BATCHING_BODY(InternalCombineIndices),
};
#undef MESH_BODY
#undef MESH_FILTER_BODY
#undef STATIC_BATCHING_BODY
// 45 rows for Mesh, 4 for MeshFilter and 2 for StaticBatchingUtility. A row added or dropped
// without changing this number stops the build.
static_assert(sizeof(kMeshBodies) / sizeof(kMeshBodies[0]) == 51,
              "every internal call of Mesh, MeshFilter and StaticBatchingUtility has a body");

// The variable exists to run the lambda during static initialisation. The table stands above it in
// the same file and so is ready first; keep that order.
const bool s_MeshBodiesRegistered = [] {
    for (const MeshBodyEntry& entry : kMeshBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Empty on purpose of linking: a call to it from another unit makes the linker take this object
// file out of a static library, and the registration above comes with it.
void LinkMeshBindings() {}
} // namespace RenderingBindings
