#pragma once
// Scene record holders: data authored in scenes. The system only creates the records with
// their defaults, keeps SceneRecordGroup's list of its children's components up to date and
// copies a transform's pose into PoseRecorder's two records. Classes of "Game.dll".
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct SceneRecordPart : tressel::Object
{
};
struct SceneRecordExtra : tressel::Object
{
};
struct SceneRecordEntry : tressel::Object
{
    bool enabled;
    SceneRecordPart* first;
    SceneRecordPart* second;
    // The defaults, also for records the engine makes itself (scene data, managed new).
    void Construct();
    static SceneRecordEntry* New();
};
struct PoseRecordCounted : tressel::Object
{
    MovraEngine::Vector3 position;
    MovraEngine::Vector3 eulerAngles;
    bool active;
    int32_t count;
    // The defaults, also for records the engine makes itself (scene data, managed new).
    void Construct();
    static PoseRecordCounted* New();
};
struct PoseRecordFlagged : tressel::Object
{
    MovraEngine::Vector3 position;
    MovraEngine::Vector3 eulerAngles;
    int32_t flags;
    // The defaults, also for records the engine makes itself (scene data, managed new).
    void Construct();
    static PoseRecordFlagged* New();
};

// Collects the SceneRecordGroup components of its direct children (null for a child without
// one), so nested groups form a tree.
struct SceneRecordGroup : MovraEngine::MovraBehaviour
{
    tressel::List<SceneRecordEntry*>* entries;
    tressel::List<SceneRecordGroup*>* children;

    void Construct();
    void Awake();
    void Update();
};

struct PoseRecorder : MovraEngine::MovraBehaviour
{
    PoseRecordFlagged* flaggedPose;
    PoseRecordCounted* countedPose;

    void Construct();
    // The transform's world position and local Euler angles into both records (run by the
    // engine's Start message).
    void RecordPose();
    void Start() { RecordPose(); }
};

void LinkSceneRecords();
} // namespace Game
