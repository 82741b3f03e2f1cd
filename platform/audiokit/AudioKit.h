#pragma once
// The platform audio layer: a small software mixer with sounds (user data, or encoded bytes
// decoded on creation), channels, a tree of channel groups and record drivers. Output goes
// to nothing, to a WAV file written at close, or to memory (tests). The one record driver
// reads a WAV file in place of a microphone, so recording works on machines without audio
// hardware. Time advances by Mix (a number of output frames: runs that mix the same counts
// give the same samples) or by Update (the steady clock since the previous call).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audiokit/Decoders.h"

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
    kErrInitialized = 33,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrMemory = 44,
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
    kAccurateTime = 0x4000,
    kMpegSearch = 0x8000,
    kUnicodeName = 0x1000000,
    kIgnoreTags = 0x2000000,
    kCustom3DRolloff = 0x4000000,
    kOpenMemoryInPlace = 0x10000000,
};

// Memory of the kit: every sample buffer and mix buffer is allocated through these, with the
// memory type that says what it holds (1, 2 stream buffers, 4 sample data, 8 DSP buffers).
enum MemoryType : uint32_t
{
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDspBuffer = 8,
    kMemoryAll = 0xFFFFFFFF,
};
using MemoryAllocFn = void* (*)(uint32_t size, uint32_t type);
using MemoryReallocFn = void* (*)(void* pointer, uint32_t size, uint32_t type);
using MemoryFreeFn = void (*)(void* pointer, uint32_t type);
// Installs the callbacks (null: the C library's); the buffers allocated before keep the
// functions that allocated them.
int MemoryInitialize(MemoryAllocFn alloc, MemoryReallocFn realloc, MemoryFreeFn free, uint32_t typeMask = kMemoryAll);
// Whether callbacks are installed (else the C library allocates).
bool HasMemoryCallbacks();

// Speaker modes and the output channels each gives.
enum SpeakerMode : int
{
    kSpeakerRaw = 0,
    kSpeakerMono = 1,
    kSpeakerStereo = 2,
    kSpeakerQuad = 3,
    kSpeakerSurround = 4,
    kSpeaker5Point1 = 5,
    kSpeaker7Point1 = 6,
    kSpeakerPrologic = 7,
};
// 0 for a code that is no output layout (raw or unknown).
int SpeakerModeChannels(int mode);

// Outputs the system can be switched to before Init.
enum OutputType : int
{
    kOutputAuto = 0,
    kOutputNoSound = 2,
};

enum InitFlags : uint32_t
{
    kInitProfile = 0x20, // kept; no profiler connection is ever opened
};

// Delay types of SetDelay.
enum DelayType : int
{
    kDelayDspClockStart = 1,
    kDelayDspClockEnd = 2,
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

// File callbacks through which the kit reads a sound's bytes instead of a file (downloads).
using FileOpenFn = int (*)(const char* name, uint32_t* fileSize, void** handle, void** userData);
using FileCloseFn = int (*)(void* handle, void* userData);
using FileReadFn = int (*)(void* handle, void* buffer, uint32_t requested, uint32_t* read, void* userData);
using FileSeekFn = int (*)(void* handle, uint32_t position, void* userData);

class Sound;
// Fills `bytes` bytes of a user sound's samples (the sound's own format); answers a kit result.
using PcmReadFn = int (*)(Sound* sound, void* data, uint32_t bytes);
// Told the position (in `unit`s, kTimeUnitPcm: sample frames) a user sound is read from next.
using PcmSetPositionFn = int (*)(Sound* sound, int subsound, uint32_t position, int unit);
constexpr int kTimeUnitPcm = 2;
// The block a reader fills at a time: 4096 floats.
constexpr uint32_t kPcmReadBlockBytes = 16384;

// What a sound is made of. Opened as user data: an empty buffer of `length` bytes that the
// creator fills (locks) or a recording writes. Opened from memory: `length` encoded bytes.
// Otherwise the name is a file path (`fileOffset`, and `length` bytes when not 0), read
// through the file callbacks when they are set.
struct CreateInfo
{
    int32_t size = 216;
    uint32_t length = 0;
    int32_t channels = 0;
    int32_t defaultFrequency = 0;
    int32_t format = kFormatNone;
    void* userData = nullptr;
    uint64_t fileOffset = 0;
    int32_t suggestedSoundType = 0;
    int32_t decodeBufferSize = 0;
    int32_t audioQueuePolicy = 0;
    FileOpenFn fileOpen = nullptr;
    FileCloseFn fileClose = nullptr;
    FileReadFn fileRead = nullptr;
    FileSeekFn fileSeek = nullptr;
    // A user sound with a reader has its samples read through it block by block from the
    // start: when it is created, or as it plays when it is opened as a stream (float samples
    // only). Its position callback hears each channel's start and seeks.
    PcmReadFn pcmReadCallback = nullptr;
    PcmSetPositionFn pcmSetPositionCallback = nullptr;
};

enum class OutputKind
{
    Null,   // mixed and dropped
    Wav,    // 16-bit PCM WAV file written when the system closes
    Memory, // kept as float samples for inspection
    Device, // SDL2's audio device (opened through the SDL loader); 16-bit PCM queued per mix
};

struct SystemSettings
{
    int32_t outputRate = 44100;
    int32_t outputChannels = 2;
    OutputKind output = OutputKind::Null;
    std::string outputPath;      // the WAV file of OutputKind::Wav
    std::string recordSource;    // the WAV file the record driver reads; empty: no driver
    std::string recordDriverName = "Default Microphone";
    // The sound device's capture inputs become record drivers too (after the file's driver);
    // asking for them opens SDL2's audio.
    bool captureDevices = false;
    // The simulated output device: how many drivers there are, their capability bits and
    // the speaker mode of their control panel.
    int32_t outputDrivers = 1;
    uint32_t driverCaps = 0;
    int32_t driverSpeakerMode = kSpeakerStereo;
};

// Kit memory: a buffer type allocated through the installed callbacks.
template <class T, uint32_t Type>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <class U>
    KitAllocator(const KitAllocator<U, Type>&) noexcept
    {
    }
    T* allocate(size_t n);
    void deallocate(T* p, size_t n) noexcept;
    template <class U>
    struct rebind
    {
        using other = KitAllocator<U, Type>;
    };
    bool operator==(const KitAllocator&) const { return true; }
};
void* KitAllocate(size_t bytes, uint32_t type);
void KitFree(void* pointer, uint32_t type);
template <class T, uint32_t Type>
T* KitAllocator<T, Type>::allocate(size_t n)
{
    return static_cast<T*>(KitAllocate(n * sizeof(T), Type));
}
template <class T, uint32_t Type>
void KitAllocator<T, Type>::deallocate(T* p, size_t) noexcept
{
    KitFree(p, Type);
}

class ChannelGroup;

// Effect unit types.
enum DspType : int
{
    kDspLowPass = 3,
    kDspHighPass = 5,
    kDspEcho = 6,
    kDspDistortion = 8,
    kDspChorus = 12,
    kDspSfxReverb = 17,
    // A unit whose samples a read callback makes (CreateDSP).
    kDspCustom = 100,
};

class DSP;
// A custom unit's work on one block: `in` holds the block, `out` (the same length,
// length x channels values) already holds a copy of it, so a callback that writes nothing
// passes the block through. Answers a kit result.
using DspReadFn = int (*)(DSP* unit, const float* in, float* out, uint32_t length, int channels);
struct DspDescription
{
    DspReadFn read = nullptr;
    void* userData = nullptr;
};

// An effect unit: numbered float parameters and a state that runs over the mixed block of
// the group whose chain holds it. A bypassed or inactive unit passes its input through.
class DSP
{
public:
    ~DSP();
    int Type() const { return m_Type; }
    int SetParameter(int index, float value);
    int GetParameter(int index, float* value) const;
    int SetBypass(bool bypass);
    bool Bypass() const { return m_Bypass; }
    int SetActive(bool active);
    bool Active() const { return m_Active; }
    void* UserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    // The group whose chain holds the unit; null outside any chain.
    ChannelGroup* Chain() const { return m_Chain; }
    // Leaves the chain it is in (nothing outside one).
    int Remove();
    // Runs the unit in place over interleaved frames.
    void Process(float* buffer, uint32_t frames, int channels, int rate);
    DspReadFn ReadCallback() const { return m_Read; }

private:
    friend class System;
    friend class ChannelGroup;
    friend class Reverb3D;
    explicit DSP(int type);
    struct State;

    int m_Type;
    float m_Parameters[16] = {};
    bool m_Bypass = false;
    bool m_Active = true;
    void* m_UserData = nullptr;
    DspReadFn m_Read = nullptr;
    ChannelGroup* m_Chain = nullptr;
    std::unique_ptr<State> m_State;
};

// A spherical reverb region: full inside its minimum distance from the listener, none past
// its maximum. Every 3D channel whose reverb room is above -10000 sends into the regions.
// The full property record a region is given (environment -1: no predefined environment;
// flags: the kit's reverb flag bits).
struct ReverbProperties
{
    int instance = 0, environment = -1;
    float environmentDiffusion = 1.0f;
    int room = -10000, roomHF = 0, roomLF = 0;
    float decayTime = 1.0f, decayHFRatio = 0.5f, decayLFRatio = 1.0f;
    int reflections = -10000;
    float reflectionsDelay = 0.02f;
    int reverb = 0;
    float reverbDelay = 0.04f, modulationTime = 0.25f, modulationDepth = 0.0f;
    float hfReference = 5000.0f, lfReference = 250.0f, diffusion = 100.0f, density = 100.0f;
    uint32_t flags = 0x33F;
};
class Reverb3D
{
public:
    int Set3DAttributes(const float position[3], float minDistance, float maxDistance);
    int SetProperties(const ReverbProperties& properties);
    const ReverbProperties& Properties() const { return m_Properties; }
    int SetActive(bool active);
    bool Active() const { return m_Active; }
    // How much of the region the listener at `at` hears, 0..1.
    float Weight(const float at[3]) const;

private:
    friend class System;
    Reverb3D();
    ReverbProperties m_Properties;
    float m_Position[3] = {0, 0, 0};
    float m_Min = 10.0f, m_Max = 15.0f;
    bool m_Active = true;
    std::unique_ptr<DSP> m_Unit;
};

// A node of the group tree: channels and child groups mix into their group, whose volume
// scales everything under it, and its unit chain runs over the group's mix.
class ChannelGroup
{
public:
    const std::string& Name() const { return m_Name; }
    float Volume() const { return m_Volume; }
    int SetVolume(float volume);
    ChannelGroup* Parent() const { return m_Parent; }
    // Moves the child (with its subtree) under this group; a group cannot hold its ancestor.
    int AddGroup(ChannelGroup* child);
    const std::vector<ChannelGroup*>& Children() const { return m_Children; }
    // The product of the volumes from this group up to the root.
    float EffectiveVolume() const;
    // Channels under a paused group hold still (the DSP clock runs on).
    int SetPaused(bool paused);
    bool Paused() const { return m_Paused; }
    bool PausedInTree() const;
    // Appends the unit to this group's chain, taking it out of any other chain first.
    int AddDSP(DSP* unit);
    const std::vector<DSP*>& Units() const { return m_Units; }

private:
    friend class System;
    friend class DSP;
    explicit ChannelGroup(std::string name) : m_Name(std::move(name)) {}
    void Detach();
    std::vector<DSP*> m_Units;

    std::string m_Name;
    float m_Volume = 1.0f;
    bool m_Paused = false;
    ChannelGroup* m_Parent = nullptr;
    std::vector<ChannelGroup*> m_Children;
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
    // The sound type code (kit's SoundType, 0 for user sounds).
    int Type() const { return m_Type; }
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

    // One sample as a float in -1..1 (frame and channel inside the sound). A streamed sound
    // decodes the block that holds the frame when it does not have it in hand.
    float SampleAt(uint32_t frame, int channel) const;
    // Whether the sound is decoded as it plays (opened with kCreateStream from encoded data).
    bool IsStreamed() const { return m_Stream != nullptr; }
    // Frames a streamed sound keeps decoded at a time.
    static constexpr uint32_t kStreamBlockFrames = 4096;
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
    int m_Type = 0;
    PcmSetPositionFn m_SetPosition = nullptr;
    std::vector<uint8_t, KitAllocator<uint8_t, kMemorySampleData>> m_Data;
    // The frames held in memory around one frame, for the mixer to read in runs: an in-memory
    // sound's whole data in its own format, or the decoded block (floats) of a streamed sound
    // that holds the frame. False when the frame is past the end or cannot be decoded.
    struct FrameSpan
    {
        const uint8_t* data = nullptr;
        int format = kFormatNone;
        uint32_t first = 0;
        uint32_t end = 0;
    };
    bool SpanAt(uint32_t frame, FrameSpan* span) const;
    // A streamed sound: its decoder and the block of frames decoded last.
    bool DecodeBlockAt(uint32_t frame) const;
    // A channel starts or moves: the next sample read seeks the stream (which tells a user
    // stream's position callback where it reads from).
    void RestartStream() const;
    std::unique_ptr<StreamDecoder> m_Stream;
    uint32_t m_StreamFrames = 0;
    mutable std::vector<float, KitAllocator<float, kMemoryStreamDecode>> m_Block;
    mutable uint32_t m_BlockStart = 0;
    mutable uint32_t m_BlockFrames = 0;
    // The frame the decoder gives next.
    mutable uint64_t m_DecoderAt = 0;
};

using ChannelHandle = uint32_t;

// The iOS output's extra driver data: session category 1 ambient (mixes with other audio),
// 2 solo ambient, 3 media playback, 4 play and record.
struct IosSessionData
{
    int32_t sessionCategory = 1;
    uint8_t forceSpeakerOutput = 0;
    uint8_t mixWithOtherAudio = 1;
};

class System
{
public:
    // A system made open is usable at once; one made closed waits for Init (after the
    // output, speaker mode and buffers are chosen).
    explicit System(const SystemSettings& settings = SystemSettings(), bool open = true);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const SystemSettings& Settings() const { return m_Settings; }
    // Why the device output did not open (the system then mixes to nothing); empty otherwise.
    const std::string& OutputError() const { return m_OutputError; }
    // Writes the WAV output (when asked for) and releases everything; idempotent. Init
    // opens the system again.
    int Close();

    // Set-up before Init: output, speaker mode, DSP buffers.
    int SetDebugLevel(int level);
    int GetNumDrivers(int* count) const;
    int GetDriver(int* driver) const;
    int SetDriver(int driver);
    int GetDriverCaps(int driver, uint32_t* caps, int* controlPanelSpeakerMode) const;
    int SetOutput(int outputType);
    int SetSpeakerMode(int mode);
    int GetSpeakerMode(int* mode) const;
    int SetDSPBufferSize(uint32_t length, int buffers);
    int GetDSPBufferSize(uint32_t* length, int* buffers) const;
    // Opens the output with the settings above; the WAV output starts anew. The extra data,
    // when given, is an IosSessionData record, kept for the device's audio session.
    int Init(int maxChannels, uint32_t flags, const void* extraDriverData);
    bool IsInitialized() const { return m_Initialized; }
    const IosSessionData& SessionData() const { return m_SessionData; }
    uint32_t InitFlags() const { return m_InitFlags; }
    int SetStreamBufferSize(uint32_t size, int unit);
    using DeviceCallback = int (*)(System* system, int type, void* data1, void* data2);
    int SetCallback(DeviceCallback callback);
    using RolloffCallback = float (*)(ChannelHandle channel, float distance);
    int Set3DRolloffCallback(RolloffCallback callback);
    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    int Set3DListenerAttributes(int listener, const float position[3], const float velocity[3],
                                const float forward[3], const float up[3]);
    int GetSoftwareFormat(int* rate, int* outputChannels, int* maxInputChannels) const;
    // The 64-bit count of output frames mixed so far, as two words.
    int GetDSPClock(uint32_t* high, uint32_t* low) const;

    // Channel groups: the master exists from the start; made groups go under it.
    int GetMasterChannelGroup(ChannelGroup** group);
    int CreateChannelGroup(const char* name, ChannelGroup** group);
    // Its channels and children move to the master group.
    int ReleaseChannelGroup(ChannelGroup* group);
    int SetChannelGroup(ChannelHandle channel, ChannelGroup* group);
    int GetChannelGroup(ChannelHandle channel, ChannelGroup** group) const;

    // Effect units of the types above; released units leave their chain.
    int CreateDSPByType(int type, DSP** unit);
    // A custom unit over the description's read callback (required), its user data set.
    int CreateDSP(const DspDescription& description, DSP** unit);
    int ReleaseDSP(DSP* unit);

    int CreateReverb3D(Reverb3D** reverb);
    int ReleaseReverb3D(Reverb3D* reverb);

    int CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound);
    // Why the last sound refused with kErrFormat was refused (a decoder's reason).
    const std::string& LastFormatError() const { return m_LastFormatError; }
    // Channels that play the sound stop first.
    int ReleaseSound(Sound* sound);
    bool IsSound(const Sound* sound) const;

    // A new channel for the sound at its start.
    int PlaySound(Sound* sound, bool paused, ChannelHandle* channel);
    // A new channel whose samples the unit makes: each block it runs over silence at the
    // output's rate and channel count, so a custom unit generates sound. The unit must be out
    // of every chain (kErrInvalidParam otherwise); the channel plays until stopped or its unit
    // is released.
    int PlayDSP(DSP* unit, bool paused, ChannelHandle* channel);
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
    // kDelayDspClockStart: the channel starts when the DSP clock reaches high:low.
    int SetDelay(ChannelHandle channel, int type, uint32_t high, uint32_t low);
    int GetDelay(ChannelHandle channel, int type, uint32_t* high, uint32_t* low) const;
    int SetPan(ChannelHandle channel, float pan);
    int SetMute(ChannelHandle channel, bool mute);
    int SetPriority(ChannelHandle channel, int priority);
    // 3D attributes, heard only while the channel is in 3D mode and has a position: gain
    // from the roll-off callback (else min / distance), pan from the listener's right-hand
    // side, blended with the 2D pan by the pan level, and Doppler pitch from both velocities.
    int Set3DAttributes(ChannelHandle channel, const float position[3], const float velocity[3]);
    int Get3DAttributes(ChannelHandle channel, float position[3], float velocity[3]) const;
    int Set3DMinMaxDistance(ChannelHandle channel, float minDistance, float maxDistance);
    int Set3DPanLevel(ChannelHandle channel, float level);
    int Set3DSpread(ChannelHandle channel, float angle);
    int Set3DDopplerLevel(ChannelHandle channel, float level);
    int Set3DConeSettings(ChannelHandle channel, float insideAngle, float outsideAngle, float outsideVolume);
    int Set3DConeOrientation(ChannelHandle channel, const float orientation[3]);
    // The room level (millibels) of the channel's reverb send.
    int SetReverbRoom(ChannelHandle channel, int room);
    // What the next mix gives the channel: gain (roll-off times volumes), the left and right
    // balance and the pitch factor; false for an unknown channel.
    struct ChannelMix
    {
        float gain = 1.0f;
        float left = 1.0f;
        float right = 1.0f;
        float pitch = 1.0f;
    };
    bool ComputeChannelMix(ChannelHandle channel, ChannelMix* out);
    // How many of the latest output frames a channel's wave data keeps.
    static constexpr int kWaveFrames = 16384;
    // The channel's latest `count` output values of one output channel, oldest first
    // (frames before it played are zeros); a count above kWaveFrames or an output channel
    // outside the output is refused.
    int GetWaveData(ChannelHandle channel, float* out, int count, int outputChannel) const;
    // The magnitude spectrum of the channel's latest 2 x count output values of one output
    // channel under a window (0 rectangular, 1 triangle, 2 Hamming, 3 Hann, 4 Blackman,
    // 5 Blackman-Harris): count bins from 0 Hz up to just below half the output rate, each
    // |X(k)| / count. The count is a power of two from 64 to 8192.
    int GetSpectrum(ChannelHandle channel, float* out, int count, int outputChannel, int window) const;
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
    // The WAV file the file microphone (driver 0) plays; refused while it records. Read when
    // the next recording starts.
    int SetRecordSource(const std::string& path);
    int GetRecordPosition(int driver, uint32_t* position) const;

    // Mixes the next frames of output, advancing channels and recordings.
    void Mix(uint32_t frames);
    // Mixes the output time passed on the steady clock since the previous Update (at most
    // a quarter second per call; the first call only starts the clock).
    void Update();
    // Calls of Update so far.
    uint64_t UpdateCount() const { return m_UpdateCount; }
    uint64_t MixedFrames() const { return m_Mixed; }
    // Interleaved output of OutputKind::Memory.
    const std::vector<float>& Captured() const { return m_Captured; }

private:
    struct Channel
    {
        Sound* sound = nullptr;
        DSP* generator = nullptr; // set instead of the sound on a channel of PlayDSP
        double position = 0.0; // frames of the sound
        bool paused = false;
        uint32_t mode = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
        uint64_t startClock = 0; // DSP clock at which it starts
        uint64_t endClock = UINT64_MAX; // DSP clock at which it stops
        float pan = 0.0f;
        bool mute = false;
        int priority = 128;
        bool has3D = false;
        float position3D[3] = {0, 0, 0};
        float velocity3D[3] = {0, 0, 0};
        float minDistance = 1.0f;
        float maxDistance = 10000.0f;
        float panLevel = 1.0f;
        float spread = 0.0f;
        float dopplerLevel = 1.0f;
        float cone[3] = {360.0f, 360.0f, 1.0f};
        float coneOrientation[3] = {0, 0, 1};
        int reverbRoom = 0;
        void* userData = nullptr;
        ChannelGroup* group = nullptr;
        // The latest output frames the channel added to the mix (kWaveFrames x output
        // channels, a ring whose oldest frame is at waveAt).
        std::vector<float> wave;
        size_t waveAt = 0;
    };
    struct Recording
    {
        Sound* sound = nullptr;
        uint32_t device = 0; // the SDL capture device it reads; 0: the file's driver
        int driver = 0;
        bool loop = false;
        bool active = false;
        uint32_t position = 0;
        double pending = 0.0;   // frames of the sound not yet written
        double sourceAt = 0.0;  // read position in the source, in source frames
    };

    Channel* Find(ChannelHandle channel);
    const Channel* Find(ChannelHandle channel) const;
    bool LoadRecordSource();
    int CreateDecodedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound);
    int CreateStreamedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound);
    int ReadSoundBytes(const char* name, uint32_t mode, const CreateInfo& info, std::vector<uint8_t>& bytes);
    void AdvanceRecording(uint32_t outputFrames);
    void AdvanceCapture();
    void ListCaptureDevices();
    void CloseCapture();
    int FileDriverCount() const { return m_Settings.recordSource.empty() ? 0 : 1; }
    // The driver the recording runs on (-1 when none); a capture device's is found by its
    // place among the devices, kept when it started.
    int DriverOfRecording() const { return m_Recording.sound ? m_Recording.driver : -1; }
    void WriteOutput();
    bool OpenDevice();
    void CloseDevice();

    SystemSettings m_Settings;
    bool m_Open = true;
    bool m_Initialized = false;
    uint32_t m_InitFlags = 0;
    IosSessionData m_SessionData;
    int m_SpeakerMode = kSpeakerStereo;
    int m_DebugLevel = 0;
    uint32_t m_DspBufferLength = 1024;
    int m_DspBuffers = 4;
    uint32_t m_StreamBufferSize = 16384;
    DeviceCallback m_DeviceCallback = nullptr;
    RolloffCallback m_RolloffCallback = nullptr;
    float m_DopplerScale = 1.0f, m_DistanceFactor = 1.0f, m_RolloffScale = 1.0f;
    float m_ListenerPosition[3] = {0, 0, 0};
    float m_ListenerVelocity[3] = {0, 0, 0};
    float m_ListenerForward[3] = {0, 0, 1};
    float m_ListenerUp[3] = {0, 1, 0};
    ChannelMix MixOf(ChannelHandle handle, const Channel& c);
    // Mixes a PlayDSP channel's block into `block` (and its reverb send); true when it ended.
    bool MixGenerated(ChannelHandle handle, Channel& c, float* block, float* send, uint32_t frames);
    // Mixes a sound channel's block into `block` (and its reverb send), reading the sound with
    // linear interpolation at the channel's rate; true when it ended.
    bool MixSampled(ChannelHandle handle, Channel& c, float* block, float* send, uint32_t frames);
    std::vector<std::unique_ptr<ChannelGroup>> m_Groups; // [0] is the master
    std::vector<std::unique_ptr<DSP>> m_Units;
    std::vector<std::unique_ptr<Reverb3D>> m_Reverbs;
    void MixReverbs(const std::vector<float>& send, std::vector<float>& out, uint32_t frames);
    void MixGroup(ChannelGroup* group, std::map<ChannelGroup*, std::vector<float>>& buffers, std::vector<float>& out,
                  uint32_t frames);
    std::vector<std::unique_ptr<Sound>> m_Sounds;
    std::map<ChannelHandle, Channel> m_Channels;
    ChannelHandle m_NextChannel = 1;
    Recording m_Recording;
    bool m_SourceLoaded = false;
    std::vector<float> m_Source; // mono samples of the record source
    int32_t m_SourceRate = 0;
    std::vector<std::string> m_CaptureNames; // SDL's capture devices, listed once
    bool m_CaptureAudioInit = false;         // SDL's audio was started for them
    uint64_t m_Mixed = 0;
    std::vector<float> m_Captured;
    double m_LastUpdate = -1.0;
    uint64_t m_UpdateCount = 0;
    uint32_t m_Device = 0;
    bool m_DeviceRunning = false;
    std::string m_OutputError;
    std::string m_LastFormatError;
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
