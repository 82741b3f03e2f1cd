// NavMeshObstacle, the carving tracker and OffMeshLink.
#include <algorithm>
#include <cmath>

#include "base/Logging.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Navigation/TileCarver.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Null when there is no manager or no loaded mesh; the callers treat both alike and skip the
// crowd.
nmAgentCrowd* ObstacleCrowd()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

// Angle in radians of the rotation that leads from a to b. The absolute value is needed because q
// and -q are the same rotation, and the clamp because rounding can push the dot product above 1,
// where acos gives NaN. A dot product of 0.7071 gives about 1.5708, a quarter turn.
float RotationAngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f));
}

void LogCarveError(const char* message)
{
    ErrorString(message);
}

// Boxes that merely touch count as overlapping, so an obstacle lying exactly on a tile border
// affects the tiles on both sides.
bool BoxesOverlap(const NavMeshCarving::Box& a, const NavMeshCarving::Box& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}
}

// NavMeshObstacle -----------------------------------------------------------------------------

IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Radius(0.5f), m_Height(2.0f), m_MoveThreshold(0.0f), m_Carve(false),
      m_ManagerIndex(-1), m_CrowdObstacle(-1), m_Velocity(0, 0, 0), m_CachedPosition(0, 0, 0),
      m_CachedRotation(0, 0, 0, 1), m_CachedScale(0, 0, 0), m_ExtentsLengthSqr(0), m_ChangeFlags(8),
      m_CarvingIndex(-1)
{
}

NavMeshObstacle::~NavMeshObstacle()
{
    // Leaving the manager and the carving tracker here keeps them from holding a pointer to a
    // freed obstacle.
    if (m_ManagerIndex >= 0 || m_CarvingIndex >= 0)
        RemoveFromManager();
}

// Only these four settings follow the base data. The indices, the velocity and the cached pose are
// runtime state and are not written. The names and their order form the stored layout.
template <class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}

void NavMeshObstacle::SetDefaultValues()
{
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_MoveThreshold = 0.0f;
    m_Carve = false;
}

// Written as "greater than, else the floor" so that a NaN from loaded data also ends up at the
// floor, since any comparison with NaN is false.
void NavMeshObstacle::CheckConsistency()
{
    m_Radius = m_Radius > 0.00001f ? m_Radius : 0.00001f;
    m_Height = m_Height > 0.00001f ? m_Height : 0.00001f;
    m_MoveThreshold = m_MoveThreshold > 0.0f ? m_MoveThreshold : 0.0f;
}

// Fits the shape to the object's local bounds, measured from the pivot. Bounds centred on the
// pivot with extents (0.5, 1, 0.25) give radius 0.5 and height 2. Without bounds the defaults are
// used. Going through the setters applies the minimum size and passes the shape on to the crowd.
void NavMeshObstacle::Reset()
{
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

Transform* NavMeshObstacle::GetTransformComponent()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
}

// The cylinder stays round, so the larger horizontal scale wins, and absolute values keep mirrored
// objects positive. Radius 0.5 and height 2 under scale (2, 1, -3) become 1.5 and 2. Without a
// transform the scale counts as 1.
void NavMeshObstacle::GetScaledShape(float& radius, float& height)
{
    Vector3f s(1, 1, 1);
    if (Transform* transform = GetTransformComponent())
        s = transform->GetWorldScaleLossy();
    radius = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    height = m_Height * std::fabs(s.y);
}

// Loaded values may differ from those in use, so a listed obstacle renews its carving registration
// and then passes position and shape to its crowd slot. The registration goes first because it can
// add or remove that slot.
void NavMeshObstacle::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    if (m_ManagerIndex >= 0)
        UpdateCarvingRegistration();
    nmAgentCrowd* crowd = ObstacleCrowd();
    if (crowd != nullptr && m_CrowdObstacle >= 0)
    {
        if (Transform* transform = GetTransformComponent())
        {
            const Vector3f p = transform->GetPosition();
            const float pos[3] = {p.x, p.y, p.z};
            crowd->setObstaclePosition(m_CrowdObstacle, pos);
        }
        float r, h;
        GetScaledShape(r, h);
        crowd->setObstacleShape(m_CrowdObstacle, r, h);
    }
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
    {
        if (m_ManagerIndex < 0)
            manager->AddObstacle(this, m_ManagerIndex);
    }
    AddCrowdObstacle();
    UpdateCarvingRegistration();
}

// Can be called when only some of the registrations exist, or none: negative indices are ignored
// on the way. Both indices are reset even when the manager is already gone.
void NavMeshObstacle::RemoveFromManager()
{
    RemoveCrowdObstacle();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager != nullptr)
        manager->RemoveObstacle(m_ManagerIndex);
    m_ManagerIndex = -1;
    if (m_CarvingIndex >= 0 && manager != nullptr && manager->GetCarving() != nullptr)
        manager->GetCarving()->RemoveObstacle(m_CarvingIndex);
    m_CarvingIndex = -1;
}

// Collects changes in m_ChangeFlags for the next carving update and passes them to the crowd at
// once. The incoming bits are renumbered: 1 stays 1, 2 stays 2 and 8 becomes 4, because 8 in
// m_ChangeFlags means a forced recarve. Incoming flags of 9 are therefore stored as 5.
void NavMeshObstacle::OnTransformChanged(int flags)
{
    if (flags & 1)
        m_ChangeFlags |= 1;
    if (flags & 2)
        m_ChangeFlags |= 2;
    if (flags & 8)
        m_ChangeFlags |= 4;
    nmAgentCrowd* crowd = ObstacleCrowd();
    if (crowd == nullptr || m_CrowdObstacle < 0)
        return;
    Transform* transform = GetTransformComponent();
    if ((flags & 1) && transform != nullptr)
    {
        const Vector3f p = transform->GetPosition();
        const float pos[3] = {p.x, p.y, p.z};
        crowd->setObstaclePosition(m_CrowdObstacle, pos);
    }
    if (flags & 8)
    {
        float r, h;
        GetScaledShape(r, h);
        crowd->setObstacleShape(m_CrowdObstacle, r, h);
    }
}

// The velocity goes to the crowd only. It sets no change flag, so it never causes a recarve.
void NavMeshObstacle::OnDidVelocityChange(const Vector3f& velocity)
{
    m_Velocity = velocity;
    nmAgentCrowd* crowd = ObstacleCrowd();
    if (crowd != nullptr && m_CrowdObstacle >= 0)
    {
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        crowd->setObstacleVelocity(m_CrowdObstacle, v);
    }
}

void NavMeshObstacle::SetRadius(float r)
{
    m_Radius = std::max(r, 0.00001f);
    nmAgentCrowd* crowd = ObstacleCrowd();
    if (crowd != nullptr && m_CrowdObstacle >= 0)
    {
        float sr, sh;
        GetScaledShape(sr, sh);
        crowd->setObstacleShape(m_CrowdObstacle, sr, sh);
    }
}

void NavMeshObstacle::SetHeight(float h)
{
    m_Height = std::max(h, 0.00001f);
    nmAgentCrowd* crowd = ObstacleCrowd();
    if (crowd != nullptr && m_CrowdObstacle >= 0)
    {
        float sr, sh;
        GetScaledShape(sr, sh);
        crowd->setObstacleShape(m_CrowdObstacle, sr, sh);
    }
}

// An obstacle that is not listed only stores the setting; AddToManager applies it later.
void NavMeshObstacle::SetCarving(bool carve)
{
    m_Carve = carve;
    if (m_ManagerIndex >= 0)
        UpdateCarvingRegistration();
}

// Takes a crowd slot only while the world is playing and a mesh is loaded, and does nothing if a
// slot is already held, so repeated calls do no harm.
void NavMeshObstacle::AddCrowdObstacle()
{
    if (!IsWorldPlaying() || m_CrowdObstacle >= 0)
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    // A query that is not null also proves that the crowd exists, which is why the crowd is used
    // below without a test.
    if (manager == nullptr || manager->GetNavMeshQuery() == nullptr)
        return;
    nmAgentCrowd* crowd = manager->GetCrowd();
    if (!crowd->addObstacle(&m_CrowdObstacle))
    {
        m_CrowdObstacle = -1;
        return;
    }
    if (Transform* transform = GetTransformComponent())
    {
        const Vector3f p = transform->GetPosition();
        const float pos[3] = {p.x, p.y, p.z};
        crowd->setObstaclePosition(m_CrowdObstacle, pos);
    }
    float r, h;
    GetScaledShape(r, h);
    crowd->setObstacleShape(m_CrowdObstacle, r, h);
}

void NavMeshObstacle::RemoveCrowdObstacle()
{
    if (m_CrowdObstacle < 0)
        return;
    if (nmAgentCrowd* crowd = ObstacleCrowd())
        crowd->removeObstacle(&m_CrowdObstacle);
    // Reset even when the crowd is gone, so that a stale slot number is never used on a later
    // crowd.
    m_CrowdObstacle = -1;
}

// Moves the obstacle between the two ways of having an effect: cutting the mesh through the
// tracker, or being avoided as a crowd obstacle. The index tests make a repeated call with the
// same setting harmless.
void NavMeshObstacle::UpdateCarvingRegistration()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    NavMeshCarving* carving = manager != nullptr ? manager->GetCarving() : nullptr;
    if (carving == nullptr)
        return;
    if (m_Carve)
    {
        if (m_CarvingIndex < 0)
            carving->AddObstacle(this, m_CarvingIndex);
        RemoveCrowdObstacle();
    }
    else
    {
        // The tracker queues the obstacle's old box on removal, so the hole it cut is restored at
        // the next update.
        if (m_CarvingIndex >= 0)
            carving->RemoveObstacle(m_CarvingIndex);
        AddCrowdObstacle();
    }
    // Bit 8 makes NeedsRecarve answer true whatever the move threshold, as no movement may have
    // taken place.
    m_ChangeFlags |= 8;
}

void NavMeshObstacle::OnNavMeshLoaded()
{
    if (m_CrowdObstacle < 0)
        AddCrowdObstacle();
    // A newly loaded mesh has not been cut by this obstacle yet, so it must be carved even if it
    // stands still.
    m_ChangeFlags |= 8;
}

// Writes the 16 matrix values and the local half extents, and also records this pose as the last
// carved one. It clears the change flags, so calling it without carving afterwards would lose a
// pending change.
void NavMeshObstacle::GetCarveShape(float* matrix, Vector3f& extents)
{
    Transform* transform = GetTransformComponent();
    if (transform == nullptr)
    {
        // Every fifth element (0, 5, 10, 15) lies on the diagonal, which makes this the identity
        // matrix.
        for (int i = 0; i < 16; ++i)
            matrix[i] = (i % 5) == 0 ? 1.0f : 0.0f;
        extents = Vector3f(m_Radius, m_Height, m_Radius);
        m_ChangeFlags = 0;
        return;
    }
    const Matrix4x4f m = transform->GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        matrix[i] = m.GetPtr()[i];
    // What draws the object gives the box (its extent, around the pivot); without it, the box
    // of the radius and height.
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds))
        extents = bounds.GetExtent();
    else
        extents = Vector3f(m_Radius, m_Height, m_Radius);
    m_CachedPosition = transform->GetPosition();
    m_CachedRotation = transform->GetRotation();
    m_CachedScale = transform->GetWorldScaleLossy();
    // Taken from the unscaled local extents; NeedsRecarve multiplies the scale in.
    m_ExtentsLengthSqr = extents.x * extents.x + extents.y * extents.y + extents.z * extents.z;
    m_ChangeFlags = 0;
}

// Compares the current transform with the pose of the last carve, not with the previous frame. The
// flags stay set while a change is below the threshold, so small steps add up: with a threshold of
// 0.5, a move of 0.3 is ignored, but a second one makes 0.6, and 0.36 exceeds 0.25.
bool NavMeshObstacle::NeedsRecarve()
{
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & 8)
        return true;
    Transform* transform = GetTransformComponent();
    if (transform == nullptr)
        return false;
    // Everything is compared squared, which saves the roots. The tests are strict, so with a
    // threshold of 0 any measurable change counts but an unchanged pose does not.
    const float m2 = m_MoveThreshold * m_MoveThreshold;
    if (m_ChangeFlags & 1)
    {
        const Vector3f d = m_CachedPosition - transform->GetPosition();
        if (d.x * d.x + d.y * d.y + d.z * d.z > m2)
            return true;
    }
    const float scale2 = m_CachedScale.x * m_CachedScale.x + m_CachedScale.y * m_CachedScale.y +
                         m_CachedScale.z * m_CachedScale.z;
    if (m_ChangeFlags & 2)
    {
        // Angle times box size estimates how far a corner swings. Extents and scale of (1, 1, 1)
        // give 3 times 3, so a turn of 0.1 yields 0.09: above a threshold of 0.2 (0.04), below one
        // of 0.5 (0.25).
        const float a = RotationAngleBetween(m_CachedRotation, transform->GetRotation());
        if (a * a * m_ExtentsLengthSqr * scale2 > m2)
            return true;
    }
    if (m_ChangeFlags & 4)
    {
        // The scale difference times the box size bounds how far a corner moves, so small objects
        // tolerate larger changes of scale.
        const Vector3f d = m_CachedScale - transform->GetWorldScaleLossy();
        if (m_ExtentsLengthSqr * (d.x * d.x + d.y * d.y + d.z * d.z) > m2)
            return true;
    }
    return false;
}

// Carving tracker ------------------------------------------------------------------------------

void NavMeshCarving::AddObstacle(NavMeshObstacle* obstacle, int& carvingIndex)
{
    Entry entry = {};
    entry.obstacle = obstacle;
    // Not carved yet, so the zeroed bounds are ignored until Update fills them in.
    entry.carved = false;
    m_Entries.push_back(entry);
    carvingIndex = static_cast<int>(m_Entries.size()) - 1;
}

// Moves the last entry into the gap and corrects the index stored in its obstacle. The caller's
// index ends as -1, also when it was out of range.
void NavMeshCarving::RemoveObstacle(int& carvingIndex)
{
    if (carvingIndex < 0 || carvingIndex >= static_cast<int>(m_Entries.size()))
    {
        carvingIndex = -1;
        return;
    }
    const Entry& entry = m_Entries[carvingIndex];
    // Must happen before the entry is overwritten: the box tells the next update which tiles still
    // have this obstacle's hole.
    if (entry.carved)
        m_DirtyBounds.push_back({entry.boundsMin, entry.boundsMax});
    m_Entries[carvingIndex] = m_Entries.back();
    m_Entries.pop_back();
    if (carvingIndex < static_cast<int>(m_Entries.size()))
        m_Entries[carvingIndex].obstacle->CarvingIndex() = carvingIndex;
    carvingIndex = -1;
}

// Finds the obstacles that changed, refreshes their boxes and has the affected tiles rebuilt. True
// means that the mesh changed, upon which the manager resets the runtime links and notifies the
// agents.
bool NavMeshCarving::Update()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMesh* asset = settings != nullptr ? settings->GetNavMeshAsset() : nullptr;
    // Leaving before any obstacle is asked keeps the change flags and queued boxes for a later
    // call, when a runtime mesh is there.
    if (asset == nullptr || asset->GetRuntimeMesh() == nullptr)
        return false;
    std::vector<int> moved;
    for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i)
    {
        Entry& entry = m_Entries[i];
        if (!entry.obstacle->NeedsRecarve())
            continue;
        // The old box is queued before it is replaced. An obstacle that goes from x 0..1 to x
        // 10..11 must have the tiles at both places rebuilt.
        if (entry.carved)
            m_DirtyBounds.push_back({entry.boundsMin, entry.boundsMax});
        entry.obstacle->GetCarveShape(entry.matrix, entry.extents);
        // World box of the local box (centre 0, half extents) under the matrix.
        const float* m = entry.matrix;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float centre = m[12 + axis];
            // Each local half extent contributes by the size of its axis along this world axis,
            // which gives the smallest upright box around the turned one. Extents (2, 1, 0.5)
            // turned a quarter about y give (0.5, 1, 2).
            const float extent = std::fabs(m[axis]) * entry.extents.x + std::fabs(m[4 + axis]) * entry.extents.y +
                                 std::fabs(m[8 + axis]) * entry.extents.z;
            (&entry.boundsMin.x)[axis] = centre - extent;
            (&entry.boundsMax.x)[axis] = centre + extent;
        }
        entry.carved = true;
        moved.push_back(i);
    }
    if (moved.empty() && m_DirtyBounds.empty())
        return false;
    return CarveTiles(asset, moved);
}

// Decides what a tile needs: 0 to leave it alone, 1 to restore it only, 2 to restore it and carve
// it. For 2, collected holds the entries to cut, in carving order.
int NavMeshCarving::ClassifyTile(const Box& tileBox, const std::vector<int>& moved, std::vector<int>& collected)
{
    collected.clear();
    auto collect = [&]() {
        // Takes in every carved entry that overlaps the tile, not only the moved ones, because
        // restoring the tile also wipes out the holes of obstacles that stood still.
        for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i)
        {
            if (m_Entries[i].carved && BoxesOverlap({m_Entries[i].boundsMin, m_Entries[i].boundsMax}, tileBox))
                collected.push_back(i);
        }
        // Entry order changes with each swap removal, so the cuts are sorted by position (x, then
        // z, then y), and larger boxes come first at the same position. This keeps the carving
        // order from depending on who was added or removed first.
        std::sort(collected.begin(), collected.end(), [this](int a, int b) {
            const Entry& ea = m_Entries[a];
            const Entry& eb = m_Entries[b];
            if (ea.matrix[12] != eb.matrix[12])
                return ea.matrix[12] < eb.matrix[12];
            if (ea.matrix[14] != eb.matrix[14])
                return ea.matrix[14] < eb.matrix[14];
            if (ea.matrix[13] != eb.matrix[13])
                return ea.matrix[13] < eb.matrix[13];
            const float la = ea.extents.x * ea.extents.x + ea.extents.y * ea.extents.y + ea.extents.z * ea.extents.z;
            const float lb = eb.extents.x * eb.extents.x + eb.extents.y * eb.extents.y + eb.extents.z * eb.extents.z;
            return la > lb;
        });
    };
    for (int index : moved)
    {
        if (BoxesOverlap({m_Entries[index].boundsMin, m_Entries[index].boundsMax}, tileBox))
        {
            collect();
            return 2;
        }
    }
    for (const Box& dirty : m_DirtyBounds)
    {
        if (BoxesOverlap(dirty, tileBox))
        {
            collect();
            // An obstacle left this tile. If no other one reaches it, the restored tile is already
            // right and needs no cut.
            return collected.empty() ? 1 : 2;
        }
    }
    return 0;
}

bool NavMeshCarving::CarveTiles(NavMesh* asset, const std::vector<int>& moved)
{
    nmNavMesh* mesh = asset->GetRuntimeMesh();
    const std::vector<uint8_t>& set = asset->GetMeshData();
    std::vector<float> matrices, extents, bmins, bmaxs;
    matrices.reserve(m_Entries.size() * 16);
    bool changed = false;
    std::vector<int> collected;
    // Every slot, not only those below the loaded count: an empty set entry or a failed restore
    // empties a slot below later ones that still hold tiles, which would then never be carved.
    for (int i = 0; i < mesh->maxTiles(); ++i)
    {
        const nmMeshTile* tile = mesh->tileByIndex(i);
        if (tile->header == nullptr)
            continue;
        const nmTileHeader& h = *tile->header;
        const float r = h.walkableRadius;
        // Widened by the agent radius at the sides and the top, since an obstacle just outside a
        // tile can still take away room for agents inside it. With a radius of 0.5, a tile over x
        // 0..10 reacts to boxes reaching into -0.5..10.5. The values are copied before the restore
        // replaces the tile data.
        const Box tileBox = {Vector3f(h.bmin[0] - r, h.bmin[1], h.bmin[2] - r),
                             Vector3f(h.bmax[0] + r, h.bmax[1] + r, h.bmax[2] + r)};
        const int kind = ClassifyTile(tileBox, moved, collected);
        if (kind == 0)
            continue;
        // The restore unloads the slot first, so even a failed one has changed the mesh and its
        // agents must be placed again; the carve below refuses an empty slot.
        mesh->restoreTileFromSet(set.data(), set.size(), i);
        changed = true;
        if (kind != 2)
            continue;
        // The arrays run in parallel: the obstacle at position k starts at element 16k in matrices
        // and at 3k in the other three.
        matrices.clear();
        extents.clear();
        bmins.clear();
        bmaxs.clear();
        for (int index : collected)
        {
            const Entry& e = m_Entries[index];
            matrices.insert(matrices.end(), e.matrix, e.matrix + 16);
            extents.insert(extents.end(), {e.extents.x, e.extents.y, e.extents.z});
            bmins.insert(bmins.end(), {e.boundsMin.x, e.boundsMin.y, e.boundsMin.z});
            bmaxs.insert(bmaxs.end(), {e.boundsMax.x, e.boundsMax.y, e.boundsMax.z});
        }
        nmCarveTile(mesh, mesh->tileByIndex(i), static_cast<int>(collected.size()), matrices.data(), extents.data(),
                    bmins.data(), bmaxs.data(), &LogCarveError);
    }
    // Cleared only after the last tile, because one box can reach into several tiles.
    m_DirtyBounds.clear();
    return changed;
}

// OffMeshLink ---------------------------------------------------------------------------------

IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

OffMeshLink::OffMeshLink(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_NavMeshLayer(0), m_AutoUpdatePositions(false), m_DtPolyRef(0), m_CostOverride(-1.0f),
      m_BiDirectional(true), m_Activated(true), m_NeedsRebuild(false), m_Connection(0), m_ManagerIndex(-1)
{
}

// Takes the link off the manager's list and its connection out of the mesh, so that neither
// outlives the object.
OffMeshLink::~OffMeshLink()
{
    RemoveConnection(true);
}

template <class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", 1);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

// Splits links into two kinds. Those without a baked connection, or with automatic updates, are
// listed and get a runtime connection at the next update. The others use their baked connection
// and need no place in the list.
void OffMeshLink::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        m_NeedsRebuild = true;
        NavMeshManager* manager = GetNavMeshManagerPtr();
        if (manager != nullptr && m_ManagerIndex < 0)
            manager->AddOffMeshLink(this, m_ManagerIndex);
        return;
    }
    // A runtime connection from before the load would double the baked one.
    RemoveConnection(true);
    NavMeshSettings* settings = GetNavMeshSettings();
    // Stores this object's instance id in the baked connection; only if that works are cost and
    // activation applied.
    if (settings != nullptr && settings->SetConnectionUserId(m_DtPolyRef, static_cast<uint32_t>(GetInstanceID())))
    {
        settings->SetConnectionCost(m_DtPolyRef, m_CostOverride);
        settings->SetConnectionActive(m_DtPolyRef, m_Activated);
    }
}

void OffMeshLink::AddToManager()
{
    if (m_DtPolyRef == 0)
    {
        RebuildConnection();
        return;
    }
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetConnectionActive(m_DtPolyRef, m_Activated);
}

void OffMeshLink::RemoveFromManager()
{
    // A baked connection belongs to the mesh data: m_Activated alone switches it, enabled or not.
    if (m_DtPolyRef != 0)
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetConnectionActive(m_DtPolyRef, m_Activated);
    }
    RemoveConnection(true);
}

// With leaveList false the link keeps its place in the manager's list. Rebuilding depends on this:
// it runs while the manager loops over that list, and a swap removal there would make the loop
// skip an entry.
void OffMeshLink::RemoveConnection(bool leaveList)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (leaveList && m_ManagerIndex >= 0 && manager != nullptr)
        manager->RemoveOffMeshLink(m_ManagerIndex);
    if (m_Connection != 0)
    {
        NavMeshSettings* settings = GetNavMeshSettings();
        if (nmNavMesh* mesh = settings != nullptr ? settings->GetRuntimeMesh() : nullptr)
            mesh->removeDynamicConnection(m_Connection);
    }
    // Cleared even when the mesh is gone, because the handle means nothing to another mesh.
    m_Connection = 0;
}

// Replaces the runtime connection with one at the current endpoints. The old one must go first,
// since CreateConnection does nothing while a handle is set.
void OffMeshLink::RebuildConnection()
{
    GameObject* gameObject = GetGameObject();
    // Returns without clearing m_NeedsRebuild, so a request made while the object is inactive
    // stays pending.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // The baked connection is switched off because the runtime one takes its place; both together
    // would offer the same link twice.
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetConnectionActive(m_DtPolyRef, false);
    RemoveConnection(false);
    CreateConnection();
    m_NeedsRebuild = false;
}

// Joins the list before any of the checks, so a link that cannot connect yet is still reached by
// later updates. It then stays without a connection if it is deactivated, lacks an endpoint, is on
// layer 1 or has no runtime mesh to go into.
void OffMeshLink::CreateConnection()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager != nullptr && m_ManagerIndex < 0)
        manager->AddOffMeshLink(this, m_ManagerIndex);
    if (m_Connection != 0 || !m_Activated)
        return;
    Transform* start = m_Start.Get();
    Transform* end = m_End.Get();
    if (start == nullptr || end == nullptr || m_NavMeshLayer == 1)
        return;
    NavMeshSettings* settings = GetNavMeshSettings();
    nmNavMesh* mesh = settings != nullptr ? settings->GetRuntimeMesh() : nullptr;
    if (mesh == nullptr)
        return;
    const Vector3f s = start->GetPosition();
    const Vector3f e = end->GetPosition();
    const float sp[3] = {s.x, s.y, s.z}, ep[3] = {e.x, e.y, e.z};
    // The instance id goes along as user id; it is what RestoreTraversals resolves to find this
    // link again and read its new handle.
    m_Connection = mesh->addDynamicConnection(sp, ep, static_cast<uint32_t>(GetInstanceID()), m_BiDirectional,
                                              static_cast<uint8_t>(m_NavMeshLayer));
    if (m_Connection != 0)
        settings->SetConnectionCost(m_Connection, m_CostOverride);
}

// Tells whether the connection no longer fits the endpoints. With an endpoint missing the answer
// is false, as a rebuild could not connect anything.
bool OffMeshLink::NeedsRebuild()
{
    Transform* start = m_Start.Get();
    Transform* end = m_End.Get();
    if (start == nullptr || end == nullptr)
        return false;
    if (m_Connection != 0)
    {
        NavMeshSettings* settings = GetNavMeshSettings();
        nmNavMesh* mesh = settings != nullptr ? settings->GetRuntimeMesh() : nullptr;
        if (mesh == nullptr)
            return false;
        if (const nmRuntimeConnection* con = mesh->dynamicConnection(m_Connection))
        {
            const Vector3f s = start->GetPosition();
            const Vector3f e = end->GetPosition();
            const float sp[3] = {s.x, s.y, s.z}, ep[3] = {e.x, e.y, e.z};
            // Both endpoints must lie closer than the connection radius to where they were
            // connected. With a radius of 0.5 (squared 0.25), a shift of 0.3 (0.09) is tolerated,
            // while one of exactly 0.5 at either end calls for a rebuild.
            const float r2 = con->radius * con->radius;
            if (nmVdistSqr(sp, con->start) < r2)
                return nmVdistSqr(ep, con->end) >= r2;
            return true;
        }
    }
    // Reached when there is no connection, or when the mesh does not know the handle any more.
    return true;
}

// An explicit request is served first and skips the distance check; endpoints are watched only
// with automatic updates on.
void OffMeshLink::UpdateIfNeeded()
{
    if (m_NeedsRebuild)
    {
        RebuildConnection();
        return;
    }
    if (m_AutoUpdatePositions)
    {
        // Kept in the member rather than a local, so the request survives if RebuildConnection
        // returns early for an inactive object.
        m_NeedsRebuild = NeedsRebuild();
        if (m_NeedsRebuild)
            RebuildConnection();
    }
}
