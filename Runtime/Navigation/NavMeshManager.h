#pragma once
// The navigation module on the engine side: the NavMeshManager that owns the crowd and the
// carving tracker, lists the enabled agents, obstacles and off-mesh links and advances the
// whole navigation system once per frame, and the module's registration of its six classes.
#include <vector>

#include "Runtime/Navigation/Crowd.h"

class NavMeshAgent;
class NavMeshObstacle;
class OffMeshLink;
class NavMeshCarving;

// The profiler context the manager hands to the crowd; it measures nothing.
class CrowdProfiler : public nmContext
{
public:
    CrowdProfiler()
    {
        enabled = true;
        timersEnabled = true;
    }
    void StartTimer(int) override {}
    void StopTimer(int) override {}
    float GetTimerTotal(int) const override { return -1.0f; }
};

struct TraversalRecord
{
    int32_t agentIndex;
    int32_t tileIndex;
    int32_t connectionIndex;
    int32_t userId;
};

class NavMeshManager
{
public:
    NavMeshManager();
    virtual ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    virtual void Update();

    void AddAgent(NavMeshAgent* agent, int& index);
    void RemoveAgent(int& index);
    void AddObstacle(NavMeshObstacle* obstacle, int& index);
    void RemoveObstacle(int& index);
    void AddOffMeshLink(OffMeshLink* link, int& index);
    void RemoveOffMeshLink(int& index);

    void LoadNavMesh(const nmNavMesh* mesh, const nmHeightQuery* heightQuery);
    void UnloadNavMesh();
    void OnNavMeshDestroyed(const nmNavMesh* mesh);
    const nmNavMeshQuery* GetNavMeshQuery() const;
    const nmNavMesh* GetNavMesh() const;
    nmAgentCrowd* GetCrowd() { return m_Crowd; }
    NavMeshCarving* GetCarving() { return m_Carving; }

    const std::vector<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshObstacle*>& GetObstacles() const { return m_Obstacles; }
    const std::vector<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

private:
    void EnsureCarving();
    bool InitCrowd(const nmNavMesh* mesh, const nmHeightQuery* heightQuery, const nmTileHeader& header);
    void SetupAvoidanceQualities();
    void RegisterAll();
    void UnregisterAll();
    void CaptureTraversals(std::vector<TraversalRecord>& records);
    void UpdateCarving();
    void ResetRuntimeConnections();
    void UpdateOffMeshLinks();
    void RestoreTraversals(const std::vector<TraversalRecord>& records);

    std::vector<NavMeshAgent*> m_Agents;
    std::vector<NavMeshObstacle*> m_Obstacles;
    std::vector<OffMeshLink*> m_Links;
    NavMeshCarving* m_Carving = nullptr;
    nmAgentCrowd* m_Crowd = nullptr;
    CrowdProfiler* m_Profiler = nullptr;
    std::vector<TraversalRecord> m_Traversals;
};

void CreateNavMeshManager();
void DestroyNavMeshManager();
NavMeshManager* GetNavMeshManagerPtr();
NavMeshManager& GetNavMeshManager();

namespace NavigationModule
{
// Adds the navigation module to the engine's module table (its class registration runs when
// the engine registers its classes). Call before the engine starts.
void Register();
void RegisterClasses();
}

// The delta time the manager's update uses; tests set it when no time manager runs.
void SetNavigationDeltaTimeOverride(float dt);
