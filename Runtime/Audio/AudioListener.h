#pragma once
// AudioListener: the component that marks where sound is heard. The mixer has no 3D
// attenuation yet, so this build carries only the component itself, which the interface
// tools look for and add to a camera before they play a sound.
#include "Runtime/Scene/Behaviour.h"

class AudioListener : public Behaviour
{
public:
    static constexpr int kClassId = 81;
    static constexpr int kAudioBehaviourClassId = 180;
    static const char* GetClassStringStatic() { return "AudioListener"; }
    AudioListener(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
};
