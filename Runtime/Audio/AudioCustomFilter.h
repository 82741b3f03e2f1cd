#pragma once
// AudioCustomFilter: a script behaviour whose script has "OnAudioFilterRead(float[], int)"
// filters the sound of the sources on its game object. It owns one custom kit unit whose
// read callback hands each block to the script in a shared managed array and takes back
// what the script left in it. Filters are kept by their behaviour's instance ID, so a
// destroyed behaviour leaves no dangling pointer behind.
#include <cstdint>

#include "platform/audiokit/AudioKit.h"

class Behaviour;
class AudioSource;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(int32_t behaviourInstanceID);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Made bypassed: the behaviour's joining its managers lets it run.
    void CreateUnit();
    AudioKit::DSP* GetOrCreateUnit();
    AudioKit::DSP* GetUnit() const { return m_Unit; }
    void ReleaseUnit();
    bool InCallback() const { return m_InCallback != 0; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }

    static int ReadCallback(AudioKit::DSP* unit, const float* in, float* out, uint32_t length, int channels);

    // Whether the component is a script behaviour whose script filters sound.
    static bool IsScriptFilter(Behaviour* component);
    // The filter of such a behaviour, made when `create` is set; null for any other component.
    static AudioCustomFilter* ForBehaviour(Behaviour* component, bool create);
    // Releases the behaviour's filter (its unit with it), when it has one.
    static void ReleaseForBehaviour(int32_t behaviourInstanceID);
    // Releases every filter (the kit is going away).
    static void ReleaseAll();
    // Makes the process-wide list of filters if it is not there yet. A manager calls it before
    // anything else, so that the list, made first, is destroyed after every manager at exit.
    static void PrepareRegistry();

private:
    int32_t m_Behaviour;
    // The script's "OnAudioFilterRead" (a run-time method record), found when the filter is made.
    void* m_Method = nullptr;
    AudioKit::DSP* m_Unit = nullptr;
    int32_t m_InCallback = 0;
    AudioSource* m_PlayingSource = nullptr;
};

// The two reusable managed float arrays through which audio callbacks exchange samples with
// scripts: one for clip readers, one for filters. A request of another length gets a new
// array for that call that starts with the kept array's values. The audio manager owns one
// and destroys it when the kit closes, so the filter length follows the output.
class AudioScriptBufferManager
{
public:
    AudioScriptBufferManager(int pcmLength, int filterLength);
    ~AudioScriptBufferManager();
    AudioScriptBufferManager(const AudioScriptBufferManager&) = delete;
    AudioScriptBufferManager& operator=(const AudioScriptBufferManager&) = delete;

    void* GetPCMArray(int count);
    void* GetFilterArray(int count);
    int GetPCMLength() const { return m_PcmLength; }
    int GetFilterLength() const { return m_FilterLength; }

private:
    uint32_t m_PcmHandle = 0;
    uint32_t m_FilterHandle = 0;
    int m_PcmLength;
    int m_FilterLength;
};
