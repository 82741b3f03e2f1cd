#pragma once
// MovraEngine audio classes: AudioClip (sample data, and clips that scripts make with a
// reader and a position callback), AudioSource (the playing component and PlayClipAtPosition's
// temporary speaker), Microphone (static recording control) and the DeviceDescription record.
// Every member ends in an internal call found once by name.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct AudioClip : Object
{
    // Asked to fill a sample buffer of a script-made clip.
    struct PCMReaderCallback : tressel::MulticastDelegate
    {
        void Invoke(tressel::ArrayOf<float>* data);
    };
    // Told the new read position (sample frames) of a script-made clip.
    struct PCMSetPositionCallback : tressel::MulticastDelegate
    {
        void Invoke(int32_t position);
    };

    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    float get_length();
    int32_t get_samples();
    int32_t get_channels();
    int32_t get_frequency();
    bool get_isReadyToPlay();
    void GetData(tressel::ArrayOf<float>* data, int32_t offsetSamples);
    void SetData(tressel::ArrayOf<float>* data, int32_t offsetSamples);

    static AudioClip* Create(tressel::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool is3D, bool stream);
    // The callbacks are stored before the clip is initialised: the audio module may call them
    // while it builds the clip's sound.
    static AudioClip* Create(tressel::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             bool is3D, bool stream, PCMReaderCallback* reader, PCMSetPositionCallback* setPosition);

    // Called by the audio module for script-made clips; without a callback nothing happens.
    void InvokePCMReaderCallback_Internal(tressel::ArrayOf<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    float get_time();
    void set_time(float value);
    int32_t get_timeSamples();
    void set_timeSamples(int32_t value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    bool get_loop();
    void set_loop(bool value);
    bool get_ignoreListenerVolume();
    void set_ignoreListenerVolume(bool value);
    bool get_playOnAwake();
    void set_playOnAwake(bool value);
    bool get_ignoreListenerPause();
    void set_ignoreListenerPause(bool value);
    int32_t get_velocityUpdateMode();
    void set_velocityUpdateMode(int32_t value);
    float get_panLevel();
    void set_panLevel(float value);
    bool get_bypassEffects();
    void set_bypassEffects(bool value);
    float get_dopplerLevel();
    void set_dopplerLevel(float value);
    float get_spread();
    void set_spread(float value);
    int32_t get_priority();
    void set_priority(int32_t value);
    bool get_mute();
    void set_mute(bool value);
    float get_minDistance();
    void set_minDistance(float value);
    float get_maxDistance();
    void set_maxDistance(float value);
    float get_pan();
    void set_pan(float value);
    int32_t get_rolloffMode();
    void set_rolloffMode(int32_t value);
    bool get_isPlaying();

    void Play() { Play(static_cast<uint64_t>(0)); }
    // A nonzero delay (samples at 44,100 Hz) is deprecated and warned about.
    void Play(uint64_t delay);
    void PlayDelayed(float delay);
    void PlayScheduled(double time);
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void Stop();
    void Pause();
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    void GetOutputData(tressel::ArrayOf<float>* samples, int32_t channel);
    void GetSpectrumData(tressel::ArrayOf<float>* samples, int32_t channel, int32_t window);

    // Name of the temporary game object that PlayClipAtPosition makes.
    static constexpr const char* kOneShotAudioName = "One shot audio";
    // Plays the clip on a new game object at the position, destroyed after the clip's length
    // (scaled by the time scale, at least 0.01 of it so the sound is heard). A null or
    // destroyed clip raises NullReferenceException before anything is made.
    static void PlayClipAtPosition(AudioClip* clip, Vector3 position, float volume);
    static void PlayClipAtPosition(AudioClip* clip, Vector3 position) { PlayClipAtPosition(clip, position, 1.0f); }
};

struct Microphone : tressel::Object
{
    static AudioClip* Start(tressel::String* deviceName, bool loop, int32_t lengthSec, int32_t frequency);
    static void End(tressel::String* deviceName);
    static bool IsRecording(tressel::String* deviceName);
    static int32_t GetPosition(tressel::String* deviceName);
};

// A device's name and flag word (bit 0 read as a bool).
struct DeviceDescription
{
    tressel::String* m_Name;
    int32_t m_Flags;
    tressel::String* get_name() { return m_Name; }
    bool get_flag() { return (m_Flags & 1) != 0; }
};

// Keeps the unit with these classes in the program; call before the run time starts.
void RegisterMovraEngineAudio();
} // namespace MovraEngine
