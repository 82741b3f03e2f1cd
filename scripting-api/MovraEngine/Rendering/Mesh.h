#pragma once
// MovraEngine.Mesh, MovraEngine.MeshFilter and the value types BoneWeight and
// CombineInstance. Mesh data lives in the native mesh: channel getters hand out new
// arrays, and a changed array changes nothing until it is set back.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// The skin of one vertex: four weights, then four bone indices.
struct BoneWeight
{
    float m_Weight0 = 0.0f;
    float m_Weight1 = 0.0f;
    float m_Weight2 = 0.0f;
    float m_Weight3 = 0.0f;
    int32_t m_BoneIndex0 = 0;
    int32_t m_BoneIndex1 = 0;
    int32_t m_BoneIndex2 = 0;
    int32_t m_BoneIndex3 = 0;

    float get_weight0() { return m_Weight0; }
    void set_weight0(float value) { m_Weight0 = value; }
    float get_weight1() { return m_Weight1; }
    void set_weight1(float value) { m_Weight1 = value; }
    float get_weight2() { return m_Weight2; }
    void set_weight2(float value) { m_Weight2 = value; }
    float get_weight3() { return m_Weight3; }
    void set_weight3(float value) { m_Weight3 = value; }
    int32_t get_boneIndex0() { return m_BoneIndex0; }
    void set_boneIndex0(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_boneIndex1() { return m_BoneIndex1; }
    void set_boneIndex1(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_boneIndex2() { return m_BoneIndex2; }
    void set_boneIndex2(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_boneIndex3() { return m_BoneIndex3; }
    void set_boneIndex3(int32_t value) { m_BoneIndex3 = value; }

    int32_t GetHashCode();
    // Exact: a boxed BoneWeight with equal indices and weights equal under float == (NaN never equal).
    bool Equals(tressel::Object* other);
    // Approximate: equal indices and weight vectors that compare equal as Vector4 values.
    static bool op_Equality(BoneWeight lhs, BoneWeight rhs);
    static bool op_Inequality(BoneWeight lhs, BoneWeight rhs);
};
static_assert(sizeof(BoneWeight) == 32, "the native skin record has 32 bytes");

// One source of Mesh.CombineMeshes, in the field order the native combine reads.
struct CombineInstance
{
    int32_t m_MeshInstanceID = 0;
    int32_t m_SubMeshIndex = 0;
    Matrix4x4 m_Transform;

    int32_t get_subMeshIndex() { return m_SubMeshIndex; }
    void set_subMeshIndex(int32_t value) { m_SubMeshIndex = value; }
    Matrix4x4 get_transform() { return m_Transform; }
    void set_transform(Matrix4x4 value) { m_Transform = value; }
};

struct Mesh : Object
{
    void Construct();
    static Mesh* New();
    static void Internal_Create(Mesh* mesh);

    void Clear(bool keepVertexLayout);
    void Clear();
    bool get_isReadable();
    bool get_canAccess();
    tressel::ArrayOf<Vector3>* get_vertices();
    void set_vertices(tressel::ArrayOf<Vector3>* value);
    tressel::ArrayOf<Vector3>* get_normals();
    void set_normals(tressel::ArrayOf<Vector3>* value);
    tressel::ArrayOf<Vector4>* get_tangents();
    void set_tangents(tressel::ArrayOf<Vector4>* value);
    tressel::ArrayOf<Vector2>* get_uv();
    void set_uv(tressel::ArrayOf<Vector2>* value);
    tressel::ArrayOf<Vector2>* get_uv2();
    void set_uv2(tressel::ArrayOf<Vector2>* value);
    // A second name of uv2: the same channel through the same calls.
    tressel::ArrayOf<Vector2>* get_uv2Alias();
    void set_uv2Alias(tressel::ArrayOf<Vector2>* value);
    Bounds get_bounds();
    void set_bounds(Bounds value);
    tressel::ArrayOf<Color>* get_colors();
    void set_colors(tressel::ArrayOf<Color>* value);
    tressel::ArrayOf<Color32>* get_colors32();
    void set_colors32(tressel::ArrayOf<Color32>* value);
    void RecalculateBounds();
    void RecalculateNormals();
    void Optimize();
    tressel::ArrayOf<int32_t>* get_triangles();
    void set_triangles(tressel::ArrayOf<int32_t>* value);
    tressel::ArrayOf<int32_t>* GetTriangles(int32_t submesh);
    void SetTriangles(tressel::ArrayOf<int32_t>* triangles, int32_t submesh);
    tressel::ArrayOf<int32_t>* GetIndices(int32_t submesh);
    void SetIndices(tressel::ArrayOf<int32_t>* indices, MeshTopology topology, int32_t submesh);
    MeshTopology GetTopology(int32_t submesh);
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t value);
    // Obsolete: strips become lists and back on the way.
    void SetTriangleStrip(tressel::ArrayOf<int32_t>* triangles, int32_t submesh);
    tressel::ArrayOf<int32_t>* GetTriangleStrip(int32_t submesh);
    void CombineMeshes(tressel::ArrayOf<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices);
    void CombineMeshes(tressel::ArrayOf<CombineInstance>* combine, bool mergeSubMeshes);
    void CombineMeshes(tressel::ArrayOf<CombineInstance>* combine);
    tressel::ArrayOf<BoneWeight>* get_boneWeights();
    void set_boneWeights(tressel::ArrayOf<BoneWeight>* value);
    tressel::ArrayOf<Matrix4x4>* get_bindposes();
    void set_bindposes(tressel::ArrayOf<Matrix4x4>* value);
    void MarkDynamic();
    void UploadMeshData(bool markNoLongerReadable);
    int32_t get_blendShapeCount();
    tressel::String* GetBlendShapeName(int32_t index);
    int32_t GetBlendShapeIndex(tressel::String* name);

    static void INTERNAL_get_bounds(Mesh* self, Bounds& value);
    static void INTERNAL_set_bounds(Mesh* self, Bounds& value);
};

struct MeshFilter : Component
{
    // The filter's own instance of its mesh (made natively on first access).
    Mesh* get_mesh();
    void set_mesh(Mesh* mesh);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* mesh);
};
} // namespace MovraEngine
