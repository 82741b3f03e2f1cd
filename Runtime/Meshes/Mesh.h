#pragma once
// Mesh: the engine's geometry asset. Vertex channels in streams (VertexData), 16-bit indices
// cut into sub-meshes, blend shapes, a skin with bind poses and local bounds, with the
// bookkeeping that keeps its GPU buffer and the objects that use it up to date when it
// changes. Stored plain or compressed (CompressedMesh).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshCollisionCache.h"
#include "Runtime/Meshes/MeshUsers.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/InPlaceArray.h"

class VBO;
struct CombineInstance;
struct VertexBufferData;
struct IndexBufferData;
class MessageIdentifier;

// Topology codes of a sub-mesh.
enum SubMeshTopology
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
    kTopologyQuads = 2,
    kTopologyLines = 3,
    kTopologyLineStrip = 4,
    kTopologyPoints = 5,
};

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.BeginField("localAABB", "AABB", &localAABB, 0);
        TransferMeshVector3(transfer, localAABB.m_Center, "m_Center");
        TransferMeshVector3(transfer, localAABB.m_Extent, "m_Extent");
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.EndField();
    }
};

// The index bytes and the sub-mesh records live in the graphics allocator, under labels of
// their own (8 and 10), not in the general heap.
enum
{
    kMemoryLabelMeshIndices = 8,
    kMemoryLabelSubMeshes = 10,
};
typedef std::vector<uint8_t, STLAllocator<uint8_t>> MeshIndexBuffer;
typedef std::vector<SubMesh, STLAllocator<SubMesh>> MeshSubMeshes;

struct BoneInfluence
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is four weights and four indices");

struct BoneInfluence2
{
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;
};

// Flags of Mesh::SetSubMeshIndices.
enum SetIndicesFlags
{
    kIndices16Bit = 1,
    kIndicesMarkPhysicsStale = 4,
    kIndicesOnlyReserve = 8,
    kIndicesWholeRange = 16,
    kIndicesNoBoundsOrNotify = 32,
};

class Mesh : public NamedObject
{
public:
    static constexpr int kClassId = 43;
    static const char* GetClassStringStatic() { return "Mesh"; }
    Mesh(MemoryLabel label, int mode);
    ~Mesh() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    bool IsReferenceFree() const override { return true; }
    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    void OnAfterLoadThreaded() override;
    DECLARE_OBJECT_SERIALIZE()

    // Layout and vertices.
    VertexStreamLayout GetStreamLayout() const;
    const VertexChannelLayout& GetChannelLayout() const;
    uint32_t ResizeVertices(uint32_t count, uint32_t channelMask, const VertexStreamLayout& streams,
                            const VertexChannelLayout& channels);
    uint32_t ResizeVerticesDefault(uint32_t count, uint32_t channelMask);
    void RefreshVertexLayout();
    void InitChannelsToDefault(uint32_t first, uint32_t count, uint32_t channelMask);
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    int GetVertexCount() const { return static_cast<int>(m_VertexData.GetVertexCount()); }
    void GetVertices(Vector3f* destination) const;
    // Positions as a list (empty without a position channel).
    std::vector<Vector3f> GetVertices() const;
    void GetUV(int set, Vector2f* destination) const;
    bool CanAccessFromScript() const { return m_IsReadable; }
    // Replaces the positions: count vertices, other channels kept (new vertices get defaults).
    // Refused with an error above 65535 vertices or below a vertex the indices still use.
    void SetVertices(const Vector3f* vertices, size_t count);
    // Whole-channel setters: one value per vertex; a null array or a count of 0 removes the
    // channel; any other count than the vertex count is refused with an error.
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUV(int set, const Vector2f* uv, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    // One value per vertex; nothing for a mesh without colours.
    void GetColors(ColorRGBAf* destination) const;
    void GetColors32(ColorRGBA32* destination) const;
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* poses, size_t count);
    // Strips and quads as triangles; false with an error for a bad index or lines and points.
    bool AppendSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const;
    // The sub-mesh's stored indices whatever its topology (emptied, with an error, for a bad index).
    void GetIndices(std::vector<uint32_t>& out, int subMesh) const;
    bool SetTrianglesFromScript(const uint32_t* indices, size_t count, int subMesh, int topology);
    void RecalculateNormals();
    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }

    // Sub-meshes and indices.
    int GetSubMeshCount() const { return static_cast<int>(m_SubMeshes.size()); }
    void SetSubMeshCount(int count, bool recalculateBounds);
    bool SetSubMeshIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags);
    // One sub-mesh of the topology holding exactly these indices; false (nothing changed)
    // when one is at or past the vertex count.
    bool SetIndices(const uint16_t* indices, size_t count, int topology);
    const uint16_t* GetSubMeshIndexPointer(int subMesh) const;
    uint32_t GetTotalIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }
    std::vector<uint16_t> GetIndices() const;
    const MeshIndexBuffer& GetIndexBuffer() const { return m_IndexBuffer; }
    void GetTriangles(std::vector<uint32_t>& out) const;
    void GetSubMeshTriangles(int subMesh, std::vector<uint32_t>& out) const;
    bool GetTriangle(uint32_t triangle, uint32_t* outIndices) const;
    int GetPrimitiveCount() const;
    const MeshSubMeshes& GetSubMeshes() const { return m_SubMeshes; }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[static_cast<size_t>(index)]; }

    // Bounds and change.
    void RecalculateBounds();
    void UpdateLocalBounds();
    void UpdateSubMeshBounds(int subMesh);
    void SetBounds(const Vector3f& center, const Vector3f& extent);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetChannelsDirty(uint32_t channels, bool indices);
    void NotifyObjectUsers(const MessageIdentifier& message);
    // The draw-now renderers drawing this mesh.
    MeshUsers& GetMeshUsers() { return m_MeshUsers; }
    void AddObjectUser(Object* object);
    void RemoveObjectUser(Object* object);
    void WaitOnRenderThreadUse();
    void SetRenderFence(uint32_t fence);
    void Clear(bool keepVertexLayout);

    // Merges the instances' meshes into target (errors leave it unchanged).
    static void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& target, bool mergeSubMeshes,
                              bool useMatrices);

    // Skin and blend shapes.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    InPlaceArray<BoneInfluence>& GetSkin() { return m_Skin; }
    const InPlaceArray<BoneInfluence>& GetSkin() const { return m_Skin; }
    void SetSkin(const std::vector<BoneInfluence>& skin);
    InPlaceArray<Matrix4x4f>& GetBindPose() { return m_BindPose; }
    const InPlaceArray<Matrix4x4f>& GetBindPose() const { return m_BindPose; }
    const std::vector<MinMaxAABB>& GetCachedBoneBounds();
    int GetMaxBoneIndex();
    const void* GetBoneInfluences(int bonesPerVertex);
    void FreeDerivedSkinData();
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    std::string GetBlendShapeName(int index) const;
    int GetBlendShapeIndex(const std::string& name) const;
    int GetBlendShapeChannelCount() const { return static_cast<int>(m_Shapes.channels.size()); }

    // GPU buffer.
    VBO* GetMeshBuffer(uint32_t wantedChannels);
    VBO* UpdateVertexBuffer(uint32_t channels);
    void UploadMeshData(bool noLongerReadable);
    void MarkDynamic() { m_Dynamic = true; }
    bool UploadToVBO(uint32_t channels, VBO* vbo);
    void GetVertexBufferData(VertexBufferData& out, uint32_t channels);
    void GetIndexBufferData(IndexBufferData& out) const;
    void EnsureColorChannel(uint32_t channels);
    VBO* GetExistingBuffer() const { return m_VBO; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }
    void SetBufferFlag(bool flag) { m_BufferFlag = flag; }

    // The physics meshes of its mesh colliders.
    MeshCollisionCache& GetCollisionCache() { return m_CollisionCache; }
    bool IsPhysicsStale() const { return m_CollisionCache.IsDirty(); }

    uint32_t GetMeshID() const { return m_MeshID; }
    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t owner) { m_Owner = owner; }

    // Stored fields.
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    int32_t m_MeshUsageFlags = 0;
    InPlaceArray<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;

    // Checks what reading left: a layout that does not fit its bytes empties the mesh, an
    // index or sub-mesh range outside the data empties that sub-mesh; each with an error
    // naming the mesh. False when anything was cut.
    bool ValidateAfterRead();

    // The stored record: plain, or compressed at m_MeshCompression unless the transfer
    // clones (kTransferIgnorePPtrs).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SetIndexData(int subMesh, uint32_t count, const void* indices, int flags);
    void UpdateSubMeshVertexRange(int subMesh);
    void ComputeBoneBounds();
    void MarkPhysicsStale() { m_CollisionCache.MarkDirty(); }
    void NotifyBoundsChanged();

    VertexData m_VertexData;
    uint32_t m_MeshID = 0;
    MeshIndexBuffer m_IndexBuffer{STLAllocator<uint8_t>(kMemoryLabelMeshIndices)};
    MeshSubMeshes m_SubMeshes{STLAllocator<SubMesh>(kMemoryLabelSubMeshes)};
    // The skin, bind poses, bone hashes and blend shapes' plain arrays may refer to a resource
    // image in place (read so); the first change copies them.
    InPlaceArray<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    std::vector<MinMaxAABB> m_CachedBonesAABB;
    InPlaceArray<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_CachedSkin2;
    std::vector<int32_t> m_CachedSkin1;
    int32_t m_MaxBoneIndex = -1;
    AABB m_LocalAABB;
    MeshCollisionCache m_CollisionCache;
    std::vector<Object*> m_ObjectUsers;
    MeshUsers m_MeshUsers;
    uint32_t m_RenderFence = 0;
    bool m_RenderFencePending = false;
    int32_t m_Owner = 0;
    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_Dynamic = false;
    bool m_BufferFlag = false;
};

// The owner's own mesh for a mesh filter's mesh property.
Mesh* InstantiateMeshForOwner(Mesh* shared, Object* owner);

// Adds the class registration of Mesh (class ID 43).
void RegisterMeshClass();
