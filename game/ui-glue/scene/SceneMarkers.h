#pragma once
// Scene markers: level-design objects placed in scenes. A SceneMarkerGroup on a parent object
// collects the SceneMarker components of its direct children by kind, numbers each kind from
// 1, names the marker objects from index, kind and label, and creates new markers at world
// positions. A marker carries one of three shape records (chosen by its shape mode) and one
// record per kind. Markers also take their index and texts from an XML element.
// Classes of "Game.dll", namespace Game.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct XmlNode;

enum class MarkerKind : int32_t
{
    Spawn = 0,
    Waypoint = 1,
    Gate = 2,
    Trigger = 3,
    Light = 4,
    Camera = 5,
    Prop = 6,
};
constexpr int32_t kMarkerKindCount = 7;
const char* MarkerKindName(int32_t kind);

// The fixed texts of the markers; entries 28, 29 and 30 name the attributes LoadFromXmlNode
// reads.
namespace MarkerNameTable
{
constexpr int32_t kCount = 66;
const char* Get(int32_t index);
constexpr int32_t kIndexAttribute = 28;
constexpr int32_t kLabelAttribute = 29;
constexpr int32_t kNoteAttribute = 30;
// The kind of a marker element in the demo's arena.
constexpr int32_t kKindAttribute = 31;
} // namespace MarkerNameTable

struct MarkerShape : tressel::Object
{
    int32_t settingA;
    int32_t settingB;
    MovraEngine::Vector3 offset;
};
struct MarkerShapeA : MarkerShape
{
    float width, depth, height;
    static MarkerShapeA* New();
};
struct MarkerShapeB : MarkerShape
{
    float radius, height;
    static MarkerShapeB* New();
};
struct MarkerPolygonShape : MarkerShape
{
    tressel::List<MovraEngine::Vector3>* points;
    static MarkerPolygonShape* New();
};

// One record class per kind.
struct MarkerKindData : tressel::Object
{
};
struct SpawnMarkerData : MarkerKindData
{
    tressel::ArrayOf<tressel::Object*>* entries;
};
struct WaypointMarkerData : MarkerKindData
{
    float wait;
};
struct GateMarkerData : MarkerKindData
{
    bool open;
    bool twoWay;
};
struct TriggerMarkerData : MarkerKindData
{
    int32_t eventId;
};
struct LightMarkerData : MarkerKindData
{
    float range;
    // Shared by every light marker.
    static MovraEngine::Color colour;
};
struct CameraMarkerData : MarkerKindData
{
    float fieldOfView;
};
struct PropMarkerData : MarkerKindData
{
    int32_t propId;
};
MarkerKindData* NewMarkerKindData(int32_t kind);

struct SceneMarker : MovraEngine::MovraBehaviour
{
    int32_t shapeMode;
    int32_t kind;
    MarkerShapeA* shapeA;
    MarkerShapeB* shapeB;
    MarkerPolygonShape* shapePolygon;
    int32_t index;
    tressel::String* label;
    tressel::String* note;
    // The kind slots, one per kind in kind order; scene data carries each with its own class.
    SpawnMarkerData* spawnData;
    WaypointMarkerData* waypointData;
    GateMarkerData* gateData;
    TriggerMarkerData* triggerData;
    LightMarkerData* lightData;
    CameraMarkerData* cameraData;
    PropMarkerData* propData;

    // The field defaults (the engine constructs the component with them).
    void Construct();

    int32_t get_shapeMode() { return shapeMode; }
    void set_shapeMode(int32_t value) { shapeMode = value; }
    int32_t get_kind() { return kind; }
    void set_kind(int32_t value);
    // Null for a mode outside 0..2.
    MarkerShape* GetShape();
    // Into the slot of the current mode; a record of another slot's class raises a cast error.
    void SetShape(MarkerShape* shape);
    void ResetShape();
    // Null for a kind outside 0..6.
    MarkerKindData* GetKindData();
    void SetKindData(MarkerKindData* data);
    // The game object's name: "<index> <kind> <label>".
    void UpdateName();
    // Index, label and note from the element's attributes; a missing attribute throws
    // std::invalid_argument and changes nothing.
    void LoadFromXmlNode(const XmlNode& node);
};

struct SceneMarkerGroup : MovraEngine::MovraBehaviour
{
    // Null until the first Rebuild; then one list per kind.
    tressel::ArrayOf<tressel::List<SceneMarker*>*>* groups;
    int32_t markerCount;

    void Rebuild();
    void Renumber();
    void EnsureBuilt();
    SceneMarker* CreateMarker(int32_t kind, float x, float y, float z);
    int32_t NextIndex(int32_t kind);
    tressel::List<SceneMarker*>* GetAllMarkers();
    tressel::List<SceneMarker*>* GetMarkersWithMode(int32_t mode);
    // Raises a null-reference error before the first Rebuild.
    tressel::List<SceneMarker*>* GetGroup(int32_t kind);

    // Engine messages: Start rebuilds; LateUpdate rebuilds when the child count changed.
    void Start() { Rebuild(); }
    void LateUpdate();
};

// Links the units with the class registrations into programs that use them.
void LinkSceneMarkers();
} // namespace Game
