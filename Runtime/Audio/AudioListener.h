#pragma once
// AudioListener: the component that places the ears of the scene. Every update it hands the
// kit its game object's position, velocity and orientation as listener 0; the sources
// measure their distance to the listener enabled last.
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Scene/Behaviour.h"

class AudioListener : public Behaviour
{
public:
    static constexpr int kClassId = 81;
    static constexpr int kAudioBehaviourClassId = 180;
    static const char* GetClassStringStatic() { return "AudioListener"; }
    AudioListener(MemoryLabel label, int mode);
    ~AudioListener() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateAttributes();
    // Puts the units of the filters on the game object into the listener-effects group.
    void ApplyFilters();
    void ReleaseFilterUnits();

    Vector3f GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
};
