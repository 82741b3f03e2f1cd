/*
 * Steps the navigation system once per frame and holds the lists of agents, obstacles and off-mesh
 * links it serves. A player-loop hook calls Update, which notes the agents that are on a link,
 * recarves tiles, rebuilds links, puts those agents back, then steps the crowd and moves the
 * agents. Each listed object stores its own list index, and removal keeps those indices current.
 * LoadNavMesh creates the crowd and UnloadNavMesh deletes it, so a null crowd means that no mesh
 * is in use. The class registration at the end ties the manager's lifetime to that of the settings
 * class.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include <new>

#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "base/Logging.h"

namespace
{
NavMeshManager* g_NavMeshManager = nullptr;
// Negative means no override, so Update asks the time manager. Zero is a valid override: links and
// carving are still updated, but the crowd does not step.
float g_DeltaTimeOverride = -1.0f;

// Pairs with DeleteNav: the memory comes from nmAllocNav, so a plain delete would hand it to the
// wrong allocator. The result is null when the allocation fails.
template <class T>
T* NewNav()
{
    void* memory = nmAllocNav(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void DeleteNav(T* object)
{
    if (object == nullptr)
        return;
    // nmFreeNav only takes back raw memory, so the destructor has to be run by hand first.
    object->~T();
    nmFreeNav(object);
}

void NavigationUpdateHook()
{
    if (g_NavMeshManager != nullptr)
        g_NavMeshManager->Update();
}

// Removes without shifting the list by moving the last element into the gap, so list order is not
// kept. With five entries and index 1, entry 4 moves to slot 1 and its stored index becomes 1. The
// caller's index is passed by reference and ends as -1, which means not listed; an index out of
// range changes nothing else.
template <class T>
void SwapRemove(std::vector<T*>& list, int& index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
    {
        index = -1;
        return;
    }
    list[index] = list.back();
    list.pop_back();
    // If the removed entry was the last one, nothing moved and list[index] would lie past the end.
    if (index < static_cast<int>(list.size()))
        list[index]->ManagerIndex() = index;
    index = -1;
}
}

void SetNavigationDeltaTimeOverride(float dt)
{
    g_DeltaTimeOverride = dt;
}

NavMeshManager::NavMeshManager()
{
    m_Profiler = NewNav<CrowdProfiler>();
}

// Only the crowd, the profiler and the carving tracker are owned here. The listed agents,
// obstacles and links are plain pointers and are left alone.
NavMeshManager::~NavMeshManager()
{
    if (m_Crowd != nullptr)
        DeleteNav(m_Crowd);
    DeleteNav(m_Profiler);
    DeleteNav(m_Carving);
}

// The position is written back through index, which must be the same storage that ManagerIndex()
// exposes, or a later SwapRemove would update the wrong value. Duplicates are not checked, so the
// caller must not add an agent that is already listed.
void NavMeshManager::AddAgent(NavMeshAgent* agent, int& index)
{
    m_Agents.push_back(agent);
    index = static_cast<int>(m_Agents.size()) - 1;
}

void NavMeshManager::RemoveAgent(int& index)
{
    SwapRemove(m_Agents, index);
}

void NavMeshManager::AddObstacle(NavMeshObstacle* obstacle, int& index)
{
    m_Obstacles.push_back(obstacle);
    index = static_cast<int>(m_Obstacles.size()) - 1;
}

void NavMeshManager::RemoveObstacle(int& index)
{
    SwapRemove(m_Obstacles, index);
}

void NavMeshManager::AddOffMeshLink(OffMeshLink* link, int& index)
{
    m_Links.push_back(link);
    index = static_cast<int>(m_Links.size()) - 1;
}

void NavMeshManager::RemoveOffMeshLink(int& index)
{
    SwapRemove(m_Links, index);
}

// Once created, the tracker stays until the manager is destroyed, so its entries outlive a change
// of mesh.
void NavMeshManager::EnsureCarving()
{
    if (m_Carving == nullptr)
        m_Carving = NewNav<NavMeshCarving>();
}

// An existing crowd is kept and attached to the new mesh. On failure m_Crowd may still be set;
// LoadNavMesh then falls through to UnloadNavMesh, which deletes it.
bool NavMeshManager::InitCrowd(const nmNavMesh* mesh, const nmHeightQuery* heightQuery, const nmTileHeader& header)
{
    if (m_Crowd == nullptr)
    {
        m_Crowd = NewNav<nmAgentCrowd>();
        if (m_Crowd == nullptr)
            return false;
        // A crowd that cannot be set up is not attached to anything.
        if (!m_Crowd->init(4, 100))
        {
            ErrorString("Failed to create the navigation crowd");
            return false;
        }
    }
    // The second argument follows the tile's agent radius: 0.5 gives 5.0.
    if (!m_Crowd->attachMesh(mesh, header.walkableRadius * 10.0f))
        return false;
    m_Crowd->setHeightQuery(heightQuery);
    return true;
}

// Fills slots 1 to 4 from slot 0, changing three fields in each; quality 3, for instance, takes
// row 2 with 7 divisions, 2 rings and depth 3. Slot 0 is never written here, so running this again
// on a kept crowd starts from the same base.
void NavMeshManager::SetupAvoidanceQualities()
{
    const nmAvoidanceParams base = m_Crowd->avoidanceParams(0);
    const uint8_t table[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        nmAvoidanceParams p = base;
        p.divisions = table[i][0];
        p.rings = table[i][1];
        p.depth = table[i][2];
        m_Crowd->setAvoidanceParams(i + 1, p);
    }
}

void NavMeshManager::RegisterAll()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshChanged();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->OnNavMeshLoaded();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->MarkForRebuild();
}

void NavMeshManager::UnregisterAll()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveCrowdAgent();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->RemoveCrowdObstacle();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->ForgetConnection();
}

// The header of tile 0 supplies the radius for the crowd, so a mesh whose first slot is empty
// counts as not loadable. Any failure ends in UnloadNavMesh, leaving no half-built crowd behind.
void NavMeshManager::LoadNavMesh(const nmNavMesh* mesh, const nmHeightQuery* heightQuery)
{
    EnsureCarving();
    if (mesh != nullptr && mesh->tileCount() > 0 && mesh->maxTiles() > 0 && mesh->tileByIndex(0)->header != nullptr)
    {
        if (InitCrowd(mesh, heightQuery, *mesh->tileByIndex(0)->header))
        {
            SetupAvoidanceQualities();
            RegisterAll();
            return;
        }
    }
    UnloadNavMesh();
}

void NavMeshManager::UnloadNavMesh()
{
    // Must come before the crowd is deleted: obstacles give back their crowd slots through the
    // manager's crowd pointer.
    UnregisterAll();
    if (m_Crowd != nullptr)
    {
        DeleteNav(m_Crowd);
        m_Crowd = nullptr;
    }
}

void NavMeshManager::OnNavMeshDestroyed(const nmNavMesh* mesh)
{
    if (mesh != nullptr && GetNavMesh() == mesh)
        UnloadNavMesh();
}

const nmNavMeshQuery* NavMeshManager::GetNavMeshQuery() const
{
    return m_Crowd != nullptr ? m_Crowd->navQuery() : nullptr;
}

const nmNavMesh* NavMeshManager::GetNavMesh() const
{
    const nmNavMeshQuery* query = GetNavMeshQuery();
    return query != nullptr ? query->mesh() : nullptr;
}

// Link handles do not survive the carving and link rebuilding that follow, so each traversal is
// stored in a form that can be looked up again: tile and connection index for a static connection,
// the owner's user id for any other.
void NavMeshManager::CaptureTraversals(std::vector<TraversalRecord>& records)
{
    records.clear();
    const nmNavMesh* mesh = GetNavMesh();
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const nmPolyHandle handle = m_Agents[i]->GetTraversalLink();
        if (handle == 0)
            continue;
        TraversalRecord record;
        record.agentIndex = static_cast<int32_t>(i);
        record.tileIndex = static_cast<int32_t>(mesh->decodeTile(handle));
        record.connectionIndex = mesh->staticConnectionIndex(handle);
        record.userId = 0;
        if (record.connectionIndex == -1)
        {
            uint32_t user = 0;
            if (!nmStatusFailed(mesh->connectionUserId(handle, &user)))
                record.userId = static_cast<int32_t>(user);
        }
        // With neither a static index nor a user id there is nothing to find the link by later, so
        // the agent is left out.
        if (record.connectionIndex != -1 || record.userId != 0)
            records.push_back(record);
    }
}

// The mesh drops its runtime links here, so each listed link is marked and gets rebuilt by
// UpdateOffMeshLinks later in the same Update.
void NavMeshManager::ResetRuntimeConnections()
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
    {
        if (nmNavMesh* mesh = settings->GetRuntimeMesh())
            mesh->resetRuntimeLinks();
    }
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->MarkForRebuild();
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carving == nullptr || !m_Carving->Update())
        return;
    ResetRuntimeConnections();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshChanged();
}

// While playing, a link is rebuilt only on request or when its endpoints moved. Otherwise each
// link is rebuilt on every call, so moved endpoints are followed without a flag.
void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsWorldPlaying();
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        if (playing)
            m_Links[i]->UpdateIfNeeded();
        else
            m_Links[i]->RebuildConnection();
    }
}

void NavMeshManager::RestoreTraversals(const std::vector<TraversalRecord>& records)
{
    const nmNavMesh* mesh = GetNavMesh();
    for (const TraversalRecord& record : records)
    {
        if (record.agentIndex >= static_cast<int>(m_Agents.size()) || mesh == nullptr)
            continue;
        nmPolyHandle handle = 0;
        // The id is the link's instance id, set when the connection was made. The object may be
        // gone or of another class by now, so the class is checked before the cast.
        Object* object = record.userId != 0 ? PPtrResolve(record.userId) : nullptr;
        if (OffMeshLink* link = object != nullptr && IsDerivedFrom(object->GetClassID(), OffMeshLink::kClassId)
                                    ? static_cast<OffMeshLink*>(object)
                                    : nullptr)
            handle = link->GetConnection();
        else if (record.connectionIndex != -1 && record.tileIndex < mesh->maxTiles())
            handle = mesh->staticConnectionHandle(record.tileIndex, record.connectionIndex);
        else
            continue;
        if (handle != 0)
            m_Agents[record.agentIndex]->SetTraversalLink(handle);
    }
}

// The traversal capture must precede carving and link rebuilding, and the restore must follow
// both, so that the crowd steps with valid handles.
void NavMeshManager::Update()
{
    if (m_Crowd == nullptr || m_Crowd->navQuery() == nullptr)
        return;
    CaptureTraversals(m_Traversals);
    UpdateCarving();
    UpdateOffMeshLinks();
    RestoreTraversals(m_Traversals);
    float dt = g_DeltaTimeOverride;
    if (dt < 0.0f)
    {
        TimeManager* time = GetTimeManagerPtr();
        dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    }
    // Carving and links are already up to date at this point, so a zero delta skips only the
    // simulation. The crowd is tested again in case a call above unloaded the mesh.
    if (dt == 0.0f || m_Crowd == nullptr)
        return;
    m_Crowd->update(m_Profiler, dt);
    // Two passes: no agent moves its transform until each of them has taken its state from the
    // finished crowd step.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateState();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->ApplyToTransform(dt);
}

void CreateNavMeshManager()
{
    if (g_NavMeshManager == nullptr)
        g_NavMeshManager = NewNav<NavMeshManager>();
    GetPlayerLoopModuleHooks().navigationUpdate = &NavigationUpdateHook;
}

void DestroyNavMeshManager()
{
    // The hook is cleared before the manager is deleted, so the player loop has nothing left to
    // call.
    GetPlayerLoopModuleHooks().navigationUpdate = nullptr;
    DeleteNav(g_NavMeshManager);
    g_NavMeshManager = nullptr;
}

NavMeshManager* GetNavMeshManagerPtr()
{
    return g_NavMeshManager;
}

// Valid only between CreateNavMeshManager and DestroyNavMeshManager; where the manager may be
// absent, use GetNavMeshManagerPtr and test the result.
NavMeshManager& GetNavMeshManager()
{
    return *g_NavMeshManager;
}

// The table yields a plain Object, so the exact class is checked before the cast; a missing or
// different object gives null.
NavMeshSettings* GetNavMeshSettings()
{
    Object* object = GetManagerFromTable(kNavMeshSettings);
    return object != nullptr && object->GetClassID() == NavMeshSettings::kClassId ? static_cast<NavMeshSettings*>(object)
                                                                                  : nullptr;
}

NavMeshLayers* GetNavMeshLayers()
{
    Object* object = GetManagerFromTable(kNavMeshLayers);
    return object != nullptr && object->GetClassID() == NavMeshLayers::kClassId ? static_cast<NavMeshLayers*>(object)
                                                                                : nullptr;
}

// Module registration ---------------------------------------------------------------------

namespace
{
// The void pointer is cast to Object first and only then to the agent, because a static_cast from
// void* must name the type the pointer was made from.
void AgentTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(static_cast<Object*>(receiver))->OnTransformChanged(data.data.intValue);
}

void ObstacleTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(static_cast<Object*>(receiver))->OnTransformChanged(data.data.intValue);
}

void ObstacleVelocityChanged(void* receiver, int, MessageData& data)
{
    const Vector3f* velocity = static_cast<const Vector3f*>(data.data.pointer);
    if (velocity != nullptr)
        static_cast<NavMeshObstacle*>(static_cast<Object*>(receiver))->OnDidVelocityChange(*velocity);
}

void AgentInit()
{
    RegisterMessageHandler(NavMeshAgent::kClassId, kTransformChanged, &AgentTransformChanged, kMessageParameterInt);
}

void ObstacleInit()
{
    RegisterMessageHandler(NavMeshObstacle::kClassId, kTransformChanged, &ObstacleTransformChanged,
                           kMessageParameterInt);
    RegisterMessageHandler(NavMeshObstacle::kClassId, kDidVelocityChange, &ObstacleVelocityChanged,
                           kDidVelocityChange.parameterType);
}

void EmptyCleanup() {}

// The base class must be on record before the derived class refers to it, so it is registered
// first if needed.
template <class T, class Base>
void RegisterOne()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}
}

// The settings entry carries the manager's creation and destruction as its callbacks; the agent
// and obstacle entries use theirs to install message handlers.
void NavigationModule::RegisterClasses()
{
    AddClassRegistration(NavMeshLayers::kClassId, &RegisterOne<NavMeshLayers, GlobalGameManager>);
    AddClassRegistration(NavMesh::kClassId, &RegisterOne<NavMesh, NamedObject>);
    AddClassRegistration(NavMeshAgent::kClassId, &RegisterOne<NavMeshAgent, Behaviour>, &AgentInit, nullptr,
                         &EmptyCleanup);
    AddClassRegistration(NavMeshSettings::kClassId, &RegisterOne<NavMeshSettings, LevelGameManager>,
                         &CreateNavMeshManager, nullptr, &DestroyNavMeshManager);
    AddClassRegistration(OffMeshLink::kClassId, &RegisterOne<OffMeshLink, Behaviour>);
    AddClassRegistration(NavMeshObstacle::kClassId, &RegisterOne<NavMeshObstacle, Behaviour>, &ObstacleInit, nullptr,
                         &EmptyCleanup);
}

void NavigationModule::Register()
{
    AddNativeClassRegistrar(&NavigationModule::RegisterClasses);
}
