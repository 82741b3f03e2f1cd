/*
 * Declares the scene objects that sit on top of a tile mesh and a crowd, with the state each keeps
 * to find its counterpart there. The mesh asset stores serialized bytes beside the runtime mesh
 * and its queries, and the scene's settings point to one such asset. Agents and obstacles hold
 * index numbers for their place in the crowd, while a link holds the handle of its connection.
 * Obstacles can also be entered, by raw pointer, in a tracker that keeps their shapes and a list
 * of boxes. Slot numbers are handed out by reference, so code outside the component can write
 * them.
 */
#pragma once
// The six engine classes of navigation: the NavMesh asset (with its height-mesh query),
// the NavMeshAgent, NavMeshObstacle and OffMeshLink components, the project's
// NavMeshLayers and the scene's NavMeshSettings; and the carving tracker.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/InPlaceArray.h"

// One terrain the height query can consult. The struct must stay trivially copyable and 16 bytes
// long, because records loaded from a resource image are used where they lie instead of being
// rebuilt one by one. A new field or a virtual method would break that layout.
struct HeightmapData
{
    Vector3f position;
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(terrainData, "terrainData");
    }
};
// The record's layout in a resource image: three floats and the terrain's instance identifier.
static_assert(sizeof(HeightmapData) == 16 && std::is_trivially_copyable_v<HeightmapData>);

// Plugs terrain heights into the mesh query through the nmHeightQuery interface. It borrows its
// records and owns nothing.
class HeightMeshQuery : public nmHeightQuery
{
public:
    // Stores the address of the array, not a copy, so the array must outlive this query and stay
    // where it is. Records changed later in that array are seen without another Init.
    void Init(const InPlaceArray<HeightmapData>* heightmaps, float offset)
    {
        m_Heightmaps = heightmaps;
        m_Offset = offset;
    }
    nmResult GetHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* height) const override;
    float GetOffset() const { return m_Offset; }

private:
    // Null until Init has run.
    const InPlaceArray<HeightmapData>* m_Heightmaps = nullptr;
    float m_Offset = 0.0f;
};

// Answers a terrain height under a point, or false; installed by the terrain module.
typedef bool (*TerrainSampleHeightFunction)(Object* terrainData, const Vector3f& origin, const Vector3f& point,
                                            float& height);
void SetTerrainSampleHeightFunction(TerrainSampleHeightFunction function);
TerrainSampleHeightFunction GetTerrainSampleHeightFunction();

// A loadable asset with two sides: the bytes and height records that are serialized, and the
// runtime objects behind three raw pointers. The two sides are changed separately, so code that
// alters the first must see to the second.
class NavMesh : public NamedObject
{
public:
    static constexpr int kClassId = 194;
    static const char* GetClassStringStatic() { return "NavMesh"; }
    NavMesh(MemoryLabel label, int mode);
    ~NavMesh() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CreateNavMesh();
    // Values of the loaded tiles that the queries take as finite (walkable sizes at least 0,
    // the grid origin, vertices): false, after one line naming the first bad one, when any is not.
    bool CheckTileValues() const;
    // The set's entries end where its bytes end: bytes past them are tiles that a damaged count
    // or entry size lost. False, after one line, when they do not.
    bool CheckSetLength() const;
    void DestroyRuntimeData();
    // Null as long as no runtime mesh has been created, since the member starts out null; test the
    // result before use.
    nmNavMesh* GetRuntimeMesh() const { return m_Mesh; }
    nmNavMeshQuery* GetQuery() const { return m_Query; }
    const HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }
    const std::vector<uint8_t>& GetMeshData() const { return m_MeshData; }
    // Copies the bytes and leaves the three runtime pointers alone. A runtime mesh that already
    // exists is not rebuilt by this call.
    void SetMeshData(const std::vector<uint8_t>& data) { m_MeshData = data; }
    // Gives write access to the asset's own array. A HeightMeshQuery initialised with this array
    // reads it through a pointer, so edits here reach that query directly.
    InPlaceArray<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }

private:
    std::vector<uint8_t> m_MeshData;
    // Read from a resource image, the records stay there in place.
    InPlaceArray<HeightmapData> m_Heightmaps;
    // The runtime pointers start as null, so an asset that was constructed but never built can be
    // told from one that is ready.
    nmNavMesh* m_Mesh = nullptr;
    nmNavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};

// A component that steers one crowd member. The public fields are its settings; the private ones
// are its state at run time, above all the index that ties it to the crowd.
class NavMeshAgent : public Behaviour
{
public:
    static constexpr int kClassId = 195;
    static const char* GetClassStringStatic() { return "NavMeshAgent"; }
    NavMeshAgent(MemoryLabel label, int mode);
    ~NavMeshAgent() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool SetDestination(const Vector3f& point);
    // Returns the stored point whatever m_HasDestination says, so the value alone does not prove
    // that a destination is set.
    const Vector3f& GetDestination() const { return m_Destination; }
    float GetRemainingDistance() const;
    void SetBaseOffset(float value);
    // The clamps of CheckConsistency; a stored value they would change (or one not finite) is
    // told first by CheckConsistency, which only a load runs with such values.
    void ClampParameters();
    void UpdateCrowdParams();
    void CreateCrowdAgent();
    void RemoveCrowdAgent();
    void OnNavMeshChanged();
    void UpdateState();
    void ApplyToTransform(float dt);
    void OnTransformChanged(int flags);
    nmPolyHandle GetTraversalLink() const;
    void SetTraversalLink(nmPolyHandle link);
    bool HasPath() const;
    bool IsPathPartial() const;
    bool IsOnOffMeshLink() const;
    bool IsPathStale() const;
    bool IsFollowingPath() const;
    // Index 0 is a valid member, which is why the test is for zero or more; a negative index means
    // the agent has no place in the crowd.
    bool IsInCrowd() const { return m_CrowdMember >= 0; }
    bool IsWithinStoppingDistance() const { return m_WithinStoppingDistance; }
    // Returned by reference so that the caller can store a slot number as well as read it.
    int& ManagerIndex() { return m_ManagerIndex; }
    int GetCrowdMember() const { return m_CrowdMember; }
    // Builds the parameter block by value and is const, so calling it changes nothing in the
    // agent.
    nmMemberParams FillCrowdParams() const;
    void GetScaleFactors(float& rs, float& hs) const;
    float GetYaw() const { return m_Yaw; }

    // None of these settings has an initializer here. The constructor, the defaults or a load has
    // to fill them before anything reads them.
    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_Acceleration;
    float m_StoppingDistance;
    int32_t m_ObstacleAvoidanceType;
    uint32_t m_WalkableMask;
    int32_t avoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;

private:
    void UpdateRotation(float dt);
    Vector3f FeetPosition();

    Vector3f m_Destination;
    float m_Yaw;
    // Negative while the agent is not in the crowd; IsInCrowd relies on this.
    int m_CrowdMember;
    int m_ManagerIndex;
    nmPolyHandle m_TargetPolygon;
    // A separate flag is needed because every vector, the origin included, can be a real
    // destination.
    bool m_HasDestination;
    bool m_WithinStoppingDistance;
};

// An obstacle can take part in two ways, each with its own index: as a crowd obstacle through
// m_CrowdObstacle, and as an entry of the carving tracker through m_CarvingIndex. One index says
// nothing about the other.
class NavMeshObstacle : public Behaviour
{
public:
    static constexpr int kClassId = 208;
    static const char* GetClassStringStatic() { return "NavMeshObstacle"; }
    NavMeshObstacle(MemoryLabel label, int mode);
    ~NavMeshObstacle() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The obstacle's interest (32): its game object's mask carries it, so the physics step
    // tells the obstacle of its body's velocity.
    uint32_t GetSupportedMessages() override { return 32; }
    void OnTransformChanged(int flags);
    void OnDidVelocityChange(const Vector3f& velocity);
    void SetRadius(float r);
    void SetHeight(float h);
    void SetCarving(bool carve);
    void AddCrowdObstacle();
    void RemoveCrowdObstacle();
    void UpdateCarvingRegistration();
    void OnNavMeshLoaded();
    // Hands back the shape through its arguments; NavMeshCarving::Entry has fields of the same
    // kind, a float[16] matrix and a vector of extents.
    void GetCarveShape(float* matrix, Vector3f& extents);
    bool NeedsRecarve();
    void GetScaledShape(float& radius, float& height);
    int& ManagerIndex() { return m_ManagerIndex; }
    // A reference, to suit NavMeshCarving::AddObstacle and RemoveObstacle, which take the index as
    // int& and can so update the obstacle's own copy.
    int& CarvingIndex() { return m_CarvingIndex; }
    int GetCrowdObstacle() const { return m_CrowdObstacle; }

    float m_Radius;
    float m_Height;
    float m_MoveThreshold;
    bool m_Carve;

private:
    Transform* GetTransformComponent();

    int m_ManagerIndex;
    int m_CrowdObstacle;
    Vector3f m_Velocity;
    // The cached position, rotation and scale are copies held by the obstacle, so they keep their
    // values when the transform moves on.
    Vector3f m_CachedPosition;
    Quaternionf m_CachedRotation;
    Vector3f m_CachedScale;
    float m_ExtentsLengthSqr;
    int m_ChangeFlags;
    int m_CarvingIndex;
};

// Tracks carving obstacles in a plain vector. Positions in it are what the carving indices refer
// to, so entries must not be reordered without updating the obstacles' indices.
class NavMeshCarving
{
public:
    struct Entry
    {
        float matrix[16];
        Vector3f extents;
        Vector3f boundsMin;
        Vector3f boundsMax;
        // A raw pointer that keeps nothing alive: the obstacle must be taken out of the tracker
        // before it is destroyed.
        NavMeshObstacle* obstacle;
        bool carved;
    };
    struct Box
    {
        Vector3f min;
        Vector3f max;
    };

    void AddObstacle(NavMeshObstacle* obstacle, int& carvingIndex);
    void RemoveObstacle(int& carvingIndex);
    bool Update();
    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }

private:
    bool CarveTiles(NavMesh* asset, const std::vector<int>& moved);
    int ClassifyTile(const Box& tileBox, const std::vector<int>& moved, std::vector<int>& collected);

    std::vector<Entry> m_Entries;
    // Boxes are stored by value and apart from the entries, so a box can outlast the entry it was
    // made from.
    std::vector<Box> m_DirtyBounds;
};

// A component that joins two transforms by a connection in the mesh. It remembers the connection
// only as a handle, where 0 stands for none.
class OffMeshLink : public Behaviour
{
public:
    static constexpr int kClassId = 191;
    static const char* GetClassStringStatic() { return "OffMeshLink"; }
    OffMeshLink(MemoryLabel label, int mode);
    ~OffMeshLink() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RemoveConnection(bool leaveList);
    void RebuildConnection();
    void CreateConnection();
    bool NeedsRebuild();
    void UpdateIfNeeded();
    // Clears the handle without a call to the mesh. Use it when the connection no longer exists
    // there; to take out a live one, the handle is still needed.
    void ForgetConnection() { m_Connection = 0; }
    // Does what ForgetConnection does and also raises the flag, so the link is known to want a new
    // connection and not merely to lack one.
    void MarkForRebuild()
    {
        m_Connection = 0;
        m_NeedsRebuild = true;
    }
    nmPolyHandle GetConnection() const { return m_Connection; }
    int& ManagerIndex() { return m_ManagerIndex; }

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer;
    bool m_AutoUpdatePositions;
    uint32_t m_DtPolyRef;
    float m_CostOverride;
    bool m_BiDirectional;
    bool m_Activated;

private:
    bool m_NeedsRebuild;
    nmPolyHandle m_Connection;
    int m_ManagerIndex;
};

// The project's table of layers, held by value in a fixed array, so a layer's index is its
// identity.
class NavMeshLayers : public GlobalGameManager
{
public:
    static constexpr int kClassId = 126;
    static const char* GetClassStringStatic() { return "NavMeshLayers"; }
    struct Layer
    {
        std::string name;
        float cost;
        int32_t editType;
    };
    NavMeshLayers(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    void SetDefaultValues() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetLayerCost(int index) const;
    // The index is used as it comes and must lie from 0 to 31. The reference is to the stored
    // layer, so writing to it changes the table.
    Layer& GetLayer(int index) { return m_Layers[index]; }

private:
    Layer m_Layers[32];
};

// Ties a scene to its mesh asset and offers access to single connections by handle, the same
// handle type that OffMeshLink::GetConnection returns.
class NavMeshSettings : public LevelGameManager
{
public:
    static constexpr int kClassId = 196;
    static const char* GetClassStringStatic() { return "NavMeshSettings"; }
    NavMeshSettings(MemoryLabel label, int mode);
    ~NavMeshSettings() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    nmNavMesh* GetRuntimeMesh() const;
    NavMesh* GetNavMeshAsset() const { return m_NavMesh.Get(); }
    // Changes only the stored reference; it neither builds nor destroys runtime data of the old or
    // the new asset.
    void SetNavMeshAsset(NavMesh* mesh) { m_NavMesh = PPtr<NavMesh>(mesh); }
    bool SetConnectionUserId(nmPolyHandle handle, uint32_t id);
    void SetConnectionCost(nmPolyHandle handle, float cost);
    void SetConnectionActive(nmPolyHandle handle, bool active);

private:
    PPtr<NavMesh> m_NavMesh;
};

NavMeshSettings* GetNavMeshSettings();
NavMeshLayers* GetNavMeshLayers();
