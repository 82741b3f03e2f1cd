#pragma once
// Cut-scene camera paths: a path's child objects are its control points (pose from each
// child's transform, timing and field of view from an optional CameraPathPoint); the path
// derives each point's share of the length, a speed curve and a field-of-view curve. The
// CameraPathPlayer, an effect node, moves a camera (or its own target) along one.
#include <cstdint>

#include "game/systems/sequences/EffectChain.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct Transform;
}

namespace Game
{
struct CameraPathPoint : MovraEngine::MovraBehaviour
{
    float duration;
    float hold;
    float fieldOfView;

    void Construct();
    void OnDrawGizmos();
};

struct CameraPath : MovraEngine::MovraBehaviour
{
    static float defaultFieldOfView;

    float startSpeed;
    tressel::List<MovraEngine::Vector3>* positions;
    tressel::List<MovraEngine::Vector3>* forwards;
    tressel::List<MovraEngine::Vector3>* ups;
    tressel::List<float>* durations;
    tressel::List<float>* holds;
    tressel::List<float>* fieldsOfView;
    tressel::ArrayOf<float>* fractions;
    tressel::List<MovraEngine::Vector3>* speedCurve;
    tressel::List<MovraEngine::Vector3>* fovCurve;
    tressel::List<MovraEngine::Vector3>* segmentSpeeds;
    MovraEngine::Transform* pathTransform;
    bool built;

    void Construct();
    void Start();
    void Rebuild();
    void RebuildCurves();
    void PrependPoint(MovraEngine::Vector3 position, MovraEngine::Vector3 forward, MovraEngine::Vector3 up,
                      float fieldOfView);

    tressel::ArrayOf<MovraEngine::Vector3>* PositionArray();
    tressel::ArrayOf<MovraEngine::Vector3>* ForwardArray();
    tressel::ArrayOf<MovraEngine::Vector3>* UpArray();
    tressel::ArrayOf<MovraEngine::Vector3>* SpeedCurveArray();
    tressel::ArrayOf<MovraEngine::Vector3>* FovCurveArray();
    tressel::ArrayOf<MovraEngine::Vector3>* SegmentSpeedArray();
    tressel::ArrayOf<float>* HoldArray();
    tressel::ArrayOf<float>* FractionArray() { return fractions; }
};

struct CameraPathPlayer : EffectNode
{
    MovraEngine::GameObject* pathObject;
    bool useTarget;
    MovraEngine::Transform* target;
    int32_t lookMode;
    MovraEngine::GameObject* lookAt;
    float progress;
    float speed;
    bool firstStep;

    void Construct();
    void Start();
    void Play(bool forward);
    bool UpdateSpeed();
    void Tick(float delta);
    // Places and turns the camera at t in [0, 1]; false without two points or a camera.
    bool Apply(float t);
    void OnDrawGizmos();
    static tressel::String* get_TypeText();

private:
    CameraPath* Path();
};

void LinkCameraPath();
} // namespace Game
