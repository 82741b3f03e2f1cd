#include "Runtime/Audio/AudioListener.h"

AudioListener::AudioListener(MemoryLabel label, int mode) : Behaviour(label, mode) {}
