#pragma once
// The platform audio layer: a small software mixer with sounds, channels and record
// drivers. Output goes to nothing, to a WAV file written at close, or to memory (tests).
// The one record driver reads a WAV file in place of a microphone, so recording works on
// machines without audio hardware. Time advances by Mix (a number of output frames) or by
// Update (the steady clock since the previous call).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
// Result codes; the values the engine tests for are fixed.
enum Result : int
{
    kOk = 0,
    kErrFileNotFound = 8,
    kErrFileBad = 9,
    kErrCannotSeek = 20,
    kErrFileEof = 22,
    kErrFormat = 25,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrNotReady = 54,
    kErrRecord = 58,
    kErrUninitialized = 77,
};
const char* ErrorText(int result);

// Mode bits of sounds and channels.
enum ModeBits : uint32_t
{
    kLoopOff = 0x1,
    kLoopNormal = 0x2,
    k2D = 0x8,
    k3D = 0x10,
    kSoftware = 0x40,
    kCreateStream = 0x80,
    kCreateSample = 0x100,
    kCreateCompressedSample = 0x200,
    kOpenUser = 0x400,
    kOpenMemory = 0x800,
    kOpenRaw = 0x1000,
};

// Sample formats of sounds.
enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPcm8 = 1,
    kFormatPcm16 = 2,
    kFormatPcm24 = 3,
    kFormatPcm32 = 4,
    kFormatPcmFloat = 5,
};
int BytesPerSample(int format);

// Output-format capability bits of a record driver.
enum Caps : uint32_t
{
    kCapsPcm8 = 0x08,
    kCapsPcm16 = 0x10,
    kCapsPcm24 = 0x20,
    kCapsPcm32 = 0x40,
    kCapsPcmFloat = 0x80,
};

// What a user sound is made of. Only sounds opened as user data are supported: an
// empty buffer of `length` bytes that the creator fills (locks) or a recording writes.
struct CreateInfo
{
    int32_t size = 216;
    uint32_t length = 0;
    int32_t channels = 0;
    int32_t defaultFrequency = 0;
    int32_t format = kFormatNone;
    void* userData = nullptr;
};

enum class OutputKind
{
    Null,   // mixed and dropped
    Wav,    // 16-bit PCM WAV file written when the system closes
    Memory, // kept as float samples for inspection
};

struct SystemSettings
{
    int32_t outputRate = 44100;
    int32_t outputChannels = 2;
    OutputKind output = OutputKind::Null;
    std::string outputPath;      // the WAV file of OutputKind::Wav
    std::string recordSource;    // the WAV file the record driver reads; empty: no driver
    std::string recordDriverName = "Default Microphone";
};

class Sound
{
public:
    int Format() const { return m_Format; }
    int Channels() const { return m_Channels; }
    int Bits() const { return BytesPerSample(m_Format) * 8; }
    float DefaultFrequency() const { return m_Frequency; }
    uint32_t Mode() const { return m_Mode; }
    void SetMode(uint32_t mode);
    void* UserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    // Length in sample frames and in milliseconds.
    uint32_t LengthFrames() const;
    uint32_t LengthMs() const;
    uint32_t LengthBytes() const { return static_cast<uint32_t>(m_Data.size()); }

    // A byte range of the data; a range that runs past the end wraps to the start and
    // comes back as a second region. Fails for an offset outside the data.
    int Lock(uint32_t offset, uint32_t length, uint8_t** p1, uint32_t* l1, uint8_t** p2, uint32_t* l2);
    int Unlock() { return kOk; }

    // One sample as a float in -1..1 (frame and channel inside the sound).
    float SampleAt(uint32_t frame, int channel) const;
    // Stores a float sample, saturated to the format's range (recordings).
    void StoreSample(uint32_t frame, int channel, float value);

private:
    friend class System;
    Sound(const CreateInfo& info, uint32_t mode);

    int m_Format;
    int m_Channels;
    float m_Frequency;
    uint32_t m_Mode;
    void* m_UserData;
    std::vector<uint8_t> m_Data;
};

using ChannelHandle = uint32_t;

class System
{
public:
    explicit System(const SystemSettings& settings = SystemSettings());
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const SystemSettings& Settings() const { return m_Settings; }
    // Writes the WAV output (when asked for) and releases everything; idempotent.
    int Close();

    int CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound);
    // Channels that play the sound stop first.
    int ReleaseSound(Sound* sound);
    bool IsSound(const Sound* sound) const;

    // A new channel for the sound at its start.
    int PlaySound(Sound* sound, bool paused, ChannelHandle* channel);
    int Stop(ChannelHandle channel);
    int SetPaused(ChannelHandle channel, bool paused);
    int GetPaused(ChannelHandle channel, bool* paused) const;
    int IsPlaying(ChannelHandle channel, bool* playing) const;
    int SetMode(ChannelHandle channel, uint32_t mode);
    int SetVolume(ChannelHandle channel, float volume);
    int SetPitch(ChannelHandle channel, float pitch);
    int SetPosition(ChannelHandle channel, uint32_t frames);
    int GetPosition(ChannelHandle channel, uint32_t* frames) const;
    // The channel starts after this many output frames.
    int SetStartDelay(ChannelHandle channel, uint64_t outputFrames);
    int SetUserData(ChannelHandle channel, void* data);
    int GetUserData(ChannelHandle channel, void** data) const;
    int GetSound(ChannelHandle channel, Sound** sound) const;
    int PlayingChannelCount() const;

    // Record drivers.
    int GetRecordNumDrivers(int* count) const;
    int GetRecordDriverInfo(int driver, std::string* name, uint32_t* caps) const;
    int RecordStart(int driver, Sound* sound, bool loop);
    int RecordStop(int driver);
    int IsRecording(int driver, bool* recording) const;
    int GetRecordPosition(int driver, uint32_t* position) const;

    // Mixes the next frames of output, advancing channels and recordings.
    void Mix(uint32_t frames);
    // Mixes the output time passed on the steady clock since the previous Update (at most
    // a quarter second per call; the first call only starts the clock).
    void Update();
    uint64_t MixedFrames() const { return m_Mixed; }
    // Interleaved output of OutputKind::Memory.
    const std::vector<float>& Captured() const { return m_Captured; }

private:
    struct Channel
    {
        Sound* sound = nullptr;
        double position = 0.0; // frames of the sound
        bool paused = false;
        uint32_t mode = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
        uint64_t delay = 0;
        void* userData = nullptr;
    };
    struct Recording
    {
        Sound* sound = nullptr;
        bool loop = false;
        bool active = false;
        uint32_t position = 0;
        double pending = 0.0;   // frames of the sound not yet written
        double sourceAt = 0.0;  // read position in the source, in source frames
    };

    Channel* Find(ChannelHandle channel);
    const Channel* Find(ChannelHandle channel) const;
    bool LoadRecordSource();
    void AdvanceRecording(uint32_t outputFrames);
    void WriteOutput();

    SystemSettings m_Settings;
    bool m_Open = true;
    std::vector<std::unique_ptr<Sound>> m_Sounds;
    std::map<ChannelHandle, Channel> m_Channels;
    ChannelHandle m_NextChannel = 1;
    Recording m_Recording;
    bool m_SourceLoaded = false;
    std::vector<float> m_Source; // mono samples of the record source
    int32_t m_SourceRate = 0;
    uint64_t m_Mixed = 0;
    std::vector<float> m_Captured;
    double m_LastUpdate = -1.0;
};

// WAV files: 8/16/24/32-bit PCM and 32-bit float, read as interleaved floats.
struct WavData
{
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> samples; // interleaved
};
// False with a reason for a missing, truncated or unsupported file.
bool ReadWavFile(const std::string& path, WavData& out, std::string* error = nullptr);
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error = nullptr);
// 16-bit PCM; samples saturate at +-32767.
bool WriteWavFile(const std::string& path, const WavData& data);
int16_t FloatToPcm16(float value);
} // namespace AudioKit
