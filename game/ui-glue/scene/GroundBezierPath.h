#pragma once
// Paths of cubic Bezier curves joined end to end: handles around a joint stay mirrored, the
// path may close into a loop, and with snapping on every control point and sample is moved
// onto the ground layer by vertical ray casts. Sampling subdivides each curve until the
// polyline is straight enough. BezierPathSet lists the paths of its children so that a new
// path gets an id unique in the set. Classes of "Game.dll", namespace Game.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct BezierMath : tressel::Object
{
    static MovraEngine::Vector3 GetPoint(MovraEngine::Vector3 p0, MovraEngine::Vector3 p1, MovraEngine::Vector3 p2,
                                         MovraEngine::Vector3 p3, float t);
    static MovraEngine::Vector3 GetFirstDerivative(MovraEngine::Vector3 p0, MovraEngine::Vector3 p1,
                                                   MovraEngine::Vector3 p2, MovraEngine::Vector3 p3, float t);
};

struct GroundBezierPath : MovraEngine::MovraBehaviour
{
    int32_t pathId;
    tressel::String* pathName;
    tressel::ArrayOf<MovraEngine::Vector3>* points;
    bool loop;
    bool snapToGround;

    void Ctor() { snapToGround = true; }

    bool get_Loop() { return loop; }
    void set_Loop(bool value);
    bool get_SnapToGround() { return snapToGround; }
    void set_SnapToGround(bool value);
    int32_t get_ControlPointCount();
    int32_t get_CurveCount();

    MovraEngine::Vector3 GetControlPoint(int32_t index);
    void SetControlPoint(int32_t index, MovraEngine::Vector3 point);
    tressel::ArrayOf<MovraEngine::Vector3>* GetWorldControlPoints();
    MovraEngine::Vector3 GetPoint(int32_t curve, float t);
    MovraEngine::Vector3 GetVelocity(int32_t curve, float t);
    tressel::List<MovraEngine::Vector3>* SampleCurve(int32_t curve);
    tressel::List<MovraEngine::Vector3>* SampleAll();
    float GetCurveLength(int32_t curve);
    void AddCurve();
    void RemoveCurve();
    void SnapAllPoints();
    // The local point moved onto the ground found straight below it (else straight above it);
    // unchanged when the ray finds nothing or something off the ground layer. The move is
    // made in world space and taken back to local space.
    MovraEngine::Vector3 SnapPoint(MovraEngine::Vector3 point);
    void EnforceMirror(int32_t index);

    // Engine messages: Reset gives the defaults and a fresh id; Awake names the object and
    // Start snaps the points (the settings may have changed since they were stored).
    void Reset();
    void ApplyName();
    void Refresh();
    void Awake() { ApplyName(); }
    void Start() { Refresh(); }

private:
    void CheckPointIndex(int32_t index);
    void CheckCurveIndex(int32_t curve);
    MovraEngine::Vector3 SnappedSample(MovraEngine::Vector3 world);
};

struct BezierPathSet : MovraEngine::MovraBehaviour
{
    tressel::List<GroundBezierPath*>* paths;

    void Awake();
    void Update();
};

// The fixed texts: the ground layer's name, the default path name, the name of the object
// that holds the path set, and the format of a path object's name (id, then name).
inline constexpr const char* kGroundLayerName = "Default";
inline constexpr const char* kDefaultPathName = "Path";
inline constexpr const char* kPathSetObjectName = "Bezier Paths";
inline constexpr const char* kPathObjectNameFormat = "%d %s";

void LinkGroundBezierPath();
} // namespace Game
