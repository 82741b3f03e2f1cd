/*
 * Holds one global pointer per optional module behind plain getters and setters, and provides two
 * box routines that work on arrays from the caller. The setters only store the pointer: they
 * neither delete the previous implementation nor take ownership of the new one, so a module must
 * clear its entry with null before its object goes away.
 */
#include "Runtime/Core/ModuleInterfaces.h"

#include <cmath>
#include <limits>

namespace
{
// Written at start-up and shut-down on the main thread, read afterwards.
IPhysics* g_Physics = nullptr;
IRaycast* g_Raycast = nullptr;
ITerrainManager* g_TerrainManager = nullptr;
IAudio* g_Audio = nullptr;
IAnimation* g_Animation = nullptr;
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
IPhysics2D* g_Physics2D = nullptr;
}

IPhysics* GetPhysicsInterface() { return g_Physics; }
void SetPhysicsInterface(IPhysics* physics) { g_Physics = physics; }
IRaycast* GetRaycastInterface() { return g_Raycast; }
void SetRaycastInterface(IRaycast* raycast) { g_Raycast = raycast; }
ITerrainManager* GetTerrainManagerInterface() { return g_TerrainManager; }
void SetTerrainManagerInterface(ITerrainManager* terrain) { g_TerrainManager = terrain; }
IAudio* GetAudioInterface() { return g_Audio; }
void SetAudioInterface(IAudio* audio) { g_Audio = audio; }
IAnimation* GetAnimationInterface() { return g_Animation; }
void SetAnimationInterface(IAnimation* animation) { g_Animation = animation; }
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return g_AnimationStateNetworkProvider; }
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    g_AnimationStateNetworkProvider = provider;
}
IPhysics2D* GetPhysics2DInterface() { return g_Physics2D; }
void SetPhysics2DInterface(IPhysics2D* physics2D) { g_Physics2D = physics2D; }

void BoundsOfBoxRecords(const BoxRecord* records, size_t count, Vector3f& outMin, Vector3f& outMax)
{
    // Starting from inverted infinities lets the first ordinary coordinate replace both limits.
    const float inf = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        outMin[axis] = inf;
        outMax[axis] = -inf;
    }
    for (size_t i = 0; records && i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // Both corners are tested against both limits, so a record with swapped corners still
            // gives correct bounds. A NaN coordinate fails both comparisons and is passed over.
            const float corners[2] = {records[i].min[axis], records[i].max[axis]};
            for (float c : corners)
            {
                if (c < outMin[axis])
                    outMin[axis] = c;
                if (c > outMax[axis])
                    outMax[axis] = c;
            }
        }
    }
}

bool BoxOverlapsAnyBox(const BoxRecord& record, const CenterExtentBox* boxes, size_t count)
{
    float center[3];
    float extents[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Turns the corners into the centre and half-extent form of the boxes. Here min must not
        // exceed max, or the extents become negative and shrink the test.
        center[axis] = (record.min[axis] + record.max[axis]) * 0.5f;
        extents[axis] = (record.max[axis] - record.min[axis]) * 0.5f;
    }
    for (size_t i = 0; boxes && i < count; ++i)
    {
        bool overlaps = true;
        for (int axis = 0; axis < 3 && overlaps; ++axis)
        {
            const float distance = std::fabs(center[axis] - boxes[i].center[axis]);
            // Boxes overlap on an axis when their centres are no further apart than the summed
            // extents. A record from 0 to 2 has centre 1 and extent 1; a box with centre 3 and
            // extent 1 just touches it, as 2 <= 2.
            overlaps = distance <= extents[axis] + boxes[i].extents[axis];
        }
        if (overlaps)
            return true;
    }
    return false;
}
