#pragma once
// The velocity sampler: scores candidate velocities against the moving circles (members,
// obstacles) and walls around one crowd member, with a ring pattern around the desired
// velocity refined over several levels. Everything is in x/z; y of the result is 0.
#include "Runtime/Navigation/NavMeshTypes.h"

struct nmAvoidanceParams
{
    float velocityBias = 0.7f;
    float desiredWeight = 0.2f;
    float currentWeight = 0.1f;
    float sideWeight = 0.8f;
    float impactWeight = 1.0f;
    float reserved = 0.0f;
    float horizon = 2.0f;
    uint8_t gridSize = 0;
    uint8_t divisions = 7;
    uint8_t rings = 3;
    uint8_t depth = 3;
};

class nmVelocitySampler
{
public:
    static constexpr int kMaxCircles = 8;
    static constexpr int kMaxSegments = 8;

    static nmVelocitySampler* create();
    static void destroy(nmVelocitySampler* sampler);
    void clear();
    void addCircle(const float* p, const float* vel, const float* dvel, float rad, float weight);
    void addSegment(const float* p, const float* q);
    int sampleAdaptive(const float* pos, const float* vel, const float* dvel, const nmAvoidanceParams& params,
                       float radius, float maxSpeed, float* newVelocity);
    int circleCount() const { return m_circleCount; }
    int segmentCount() const { return m_segmentCount; }

private:
    struct Circle
    {
        float p[3], vel[3];
        float rad, weight;
        float dvel[3], dp[3], np[3];
    };
    struct Segment
    {
        float p[3], q[3];
        uint8_t touch;
    };
    void prepare(const float* pos, const float* dvel);
    float scoreSample(const float* v, const float* pos, const float* vel, const float* dvel, float radius) const;

    nmAvoidanceParams m_params;
    float m_invHorizon = 0.5f;
    float m_invMaxSpeed = 1.0f;
    Circle m_circles[kMaxCircles];
    Segment m_segments[kMaxSegments];
    int m_circleCount = 0;
    int m_segmentCount = 0;
};
