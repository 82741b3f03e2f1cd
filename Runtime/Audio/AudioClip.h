#pragma once
// AudioClip: the asset that holds one piece of sound as a kit sound. Its data comes from
// encoded bytes held in memory (decoded, kept compressed or streamed from memory by its load
// mode and type), a range of a resource file, script-created sample data or a microphone
// recording. A streamed clip keeps one kit sound per playing channel.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "platform/audiokit/AudioKit.h"

class AudioDownload;
class AudioSource;

class AudioClip : public NamedObject
{
public:
    static constexpr int kClassId = 83;
    static const char* GetClassStringStatic() { return "AudioClip"; }
    AudioClip(MemoryLabel label, int mode);
    ~AudioClip() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    // The stored form (version 4): format, type, 3D, hardware, load mode and the bytes; a
    // streamed clip read from a file with a streaming resource image holds only the range.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A script-created clip: the argument checks of the managed creation (a non-positive
    // length, channel count or frequency throws std::invalid_argument), then a new clip
    // initialised by InitUserClip.
    static AudioClip* Create(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream);

    bool InitUserClip(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                      bool stream);
    // The managed clip's "InvokePCMReaderCallback_Internal" and
    // "InvokePCMSetPositionCallback_Internal", when the clip has a managed object.
    void FindManagedCallbacks();
    bool HasManagedReader() const { return m_PcmReaderMethod != nullptr; }
    // The kit's callbacks of a script clip: the calling thread is attached to the run time
    // for the call; a managed exception is logged and leaves the buffer as it was.
    static int PCMReadCallback(AudioKit::Sound* sound, void* buffer, uint32_t bytes);
    static int PCMSetPositionCallback(AudioKit::Sound* sound, int subsound, uint32_t position, int unit);
    // Copies the encoded bytes and loads them (load mode: 0 decode, 1 keep in memory, 2 stream).
    bool InitFromMemory(const uint8_t* bytes, size_t size, bool is3D, bool hardware, int stream, bool fed, int type,
                        int format);
    // The stored form's fields, without loading a sound (data builders).
    void SetStoredData(std::vector<uint8_t> bytes, int stream, int type, bool is3D);
    // The data is the range [offset, offset + size) of a resource file, streamed from disk.
    bool InitFromResourceFile(const std::string& path, uint64_t offset, uint64_t size, bool is3D, int type);

    uint32_t CalculateMode() const;
    AudioKit::CreateInfo BuildCreateInfo();
    // A new kit sound of the clip's data (not stored).
    AudioKit::Sound* CreateSound();
    bool LoadSound();
    // After the kit restarted: the sound again from the bytes held.
    void Reload();
    void Set3D(bool is3D);
    void OnAfterLoad(int mode) override;
    // Stored codes outside the kit's lists are told and replaced.
    void CheckStoredFields();

    // Type codes of download URLs' extensions (any letter case); 0 for unknown ones.
    static int GetTypeFromExtension(const std::string& extension);
    static bool IsSupportedDownloadType(const std::string& extension);
    // Adopts a sound made elsewhere (a recording).
    bool InitFromSound(AudioKit::Sound* sound);
    void ReleaseSound();
    // A clip fed by a download that is not loaded yet tries to load here.
    bool IsReadyToPlay();
    // Feeds the clip from a download (type 0: by the URL's extension); false with an error
    // for a type that cannot be told, a tracker file to stream, or Ogg Vorbis.
    bool InitStream(AudioDownload* download, bool stream, bool compressed, int type);
    int GetLoadState() const { return m_LoadState; }
    int GetType() const { return m_Type; }
    int GetStream() const { return m_Stream; }
    size_t GetAudioDataSize() const { return m_AudioData.size(); }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }
    // A new, paused channel of the clip's sound; 0 without one.
    AudioKit::ChannelHandle CreateChannel(AudioSource* source);

    // Floats of frames x channels values, interleaved, converted by the sample format.
    void SetData(const float* data, int frames, int offsetFrames);
    void GetData(float* out, int frames, int offsetFrames);

    uint32_t GetSampleCount();
    float GetLength();
    int GetChannels() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetFormat() const { return m_Format; }
    bool Is3D() const { return m_3D; }
    AudioKit::Sound* GetSound();

    bool IsWebStream() const { return m_Download != nullptr; }

private:
    void ReadFormat();
    bool IsStreamedMode() const { return (CalculateMode() & AudioKit::kCreateStream) != 0; }

    int32_t m_Frequency = 0;
    int32_t m_Type = 0;
    int32_t m_Format = 0;
    int32_t m_Channels = 0;
    bool m_3D = true;
    int32_t m_BitsPerSample = 0;
    bool m_IsUserClip = false;
    int32_t m_UserLengthSamples = 0;
    bool m_UserStream = true;
    AudioKit::Sound* m_Sound = nullptr;
    int32_t m_LoadState = 3;
    bool m_UseHardware = false;
    int32_t m_Stream = 0;
    bool m_IsFedClip = false;
    std::vector<uint8_t> m_AudioData;
    uint64_t m_StreamOffset = 0;
    uint64_t m_StreamSize = 0;
    std::string m_StreamPath;
    // Clips made from bytes at run time have no file to read them from again after a
    // restart of the kit, so they keep the encoded bytes.
    bool m_KeepDataAfterLoad = false;
    // A streamed sound feeds one channel at a time: each playing channel has its own.
    struct StreamInstance
    {
        AudioKit::Sound* sound = nullptr;
        AudioKit::ChannelHandle channel = 0;
        // The source the channel was made for (its instance ID): the kit forgets an ended
        // channel's user data, so this finds the source that may still hold it.
        int32_t owner = 0;
    };
    std::vector<StreamInstance> m_StreamInstances;
    AudioDownload* m_Download = nullptr;
    // Methods of the managed clip (run-time method records), null when there is none.
    void* m_PcmReaderMethod = nullptr;
    void* m_PcmSetPositionMethod = nullptr;
    bool m_DownloadStream = false;
    bool m_DownloadCompressed = false;
};
